/*
 * Exercises loggers: how they are made from a configuration, what they fall back to, and which
 * events they write. A default logger is made on a thread's first request and stays in that
 * thread's dictionary until it is reset, so tests write the configuration file first and mostly
 * ask on a fresh thread. Others are made directly from a dictionary. File destinations write into
 * files named after the thread, which the tests read back as evidence. Enabling and disabling is
 * one switch shared by the threads, so the fixture turns it on again after a test.
 */
#include <PXCore/logging/APXLogger.h>

#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/Boolean.h>
#include <PXCore/foundation/Date.h>
#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/Number.h>
#include <PXCore/foundation/Predicate.h>
#include <PXCore/foundation/PropertyList.h>
#include <PXCore/foundation/Set.h>
#include <PXCore/foundation/String.h>
#include <PXCore/foundation/Thread.h>
#include <PXCore/logging/APXLogDestination.h>
#include <PXCore/logging/APXLogEvent.h>
#include <PXCore/logging/APXLogTransformerNames.h>

#include "LoggerTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace loggertest;

px::Ref<px::String> text(std::string_view utf8) { return px::String::withUTF8(utf8); }

px::Ref<APXLogEvent> event(std::string_view message, const char* functionName = nullptr, uint32_t indentLevel = 0)
{
    px::Ref<px::String> name = functionName ? text(functionName) : nullptr;
    return APXLogEvent::eventWithMessage(text(message).get(), name.get(), indentLevel);
}

// The logger is looked up on the calling thread at each call, so the same line of code writes to
// another file when run on another thread, and to a new logger after a reset.
void logToDefault(std::string_view message) { APXLogger::defaultLogger()->logEvent(event(message).get()); }

// A destination writing bare messages into the thread's file in `directory`,
// so that every line the test reads is exactly one message.
px::Ref<px::Dictionary> bareFileDestination(const TemporaryDirectory& directory)
{
    return px::Dictionary::dictionaryWithEntries({
        {PX_STR("directory"), directory.string().get()},
        {PX_STR("transformer"), const_cast<px::String*>(kPXSimplifiedTransformerName)},
    });
}

px::Ref<px::Dictionary> configurationWritingTo(std::initializer_list<const TemporaryDirectory*> directories)
{
    // One entry per directory. The result has no "filter" and no "respectsDisabling"; tests that
    // need these add them to a mutableCopy().
    px::Ref<px::Array> destinations = px::Array::mutableArray();
    for (const TemporaryDirectory* directory : directories)
        destinations->addObject(bareFileDestination(*directory).get());
    return px::Dictionary::dictionaryWithEntries({{PX_STR("destinations"), destinations.get()}});
}

// A thread's log file name is derived from the thread's name, so a test can tell which thread
// wrote a line by the file it is in.
std::vector<std::string> linesIn(const TemporaryDirectory& directory, const std::string& threadName)
{
    return linesOf(readFile(directory.path(logFileName(threadName))));
}

using Lines = std::vector<std::string>;

class APXLoggerTest : public ::testing::Test {
protected:
    // The switch outlives a test, and the error logger test ends with logging disabled; left that
    // way, it would silence the loggers of tests that run later.
    void TearDown() override { APXLogger::enableLogging(); }

    TemporaryDirectory home;
    TemporaryDirectory logs;
    // home has to be declared before this member, whose initialiser reads its path. Members go in
    // reverse order, so this one is destroyed while the directory object still exists.
    ScopedHome scopedHome {home.path()};
};

// The main thread of a process without a configuration file writes the
// default lines into "<process>-main.log" in "/var/tmp", a file everyone may
// write (mode 0777).
TEST_F(APXLoggerTest, WithoutConfigurationTheMainThreadLogsIntoVarTmp)
{
    ASSERT_TRUE(px::Thread::isMainThread());
    // An earlier test may have left a default logger on the main thread. Without the reset it
    // would be used again and this test's home would not be looked at.
    APXLogger::resetLogger();
    std::string path = "/var/tmp/" + logFileName("main");
    // The file may already hold lines from other runs, so the message carries the process id and
    // the check below searches for it instead of comparing the whole file.
    std::string message = "no configuration, process " + std::to_string(::getpid());

    APXLogger* logger = APXLogger::defaultLogger();
    EXPECT_EQ(logger->attributes(), nullptr);
    EXPECT_EQ(logger->filter(), nullptr);
    EXPECT_TRUE(logger->respectsDisabling());
    ASSERT_NE(logger->destinations(), nullptr);
    ASSERT_EQ(logger->destinations()->count(), 1);
    auto* destination = dynamic_cast<APXLogDestination*>(logger->destinations()->anyObject());
    ASSERT_NE(destination, nullptr);
    EXPECT_TRUE(destination->isFileDestination());
    EXPECT_FLOAT_EQ(destination->maxSize(), 15.0f);
    EXPECT_EQ(destination->transformerName(), nullptr);

    logger->logEvent(event(message, "void ns::Filter::run(int)", 3).get());
    EXPECT_NE(readFile(path).find("   ns::Filter::run: " + message + "\n"), std::string::npos) << path;
    struct stat status;
    // lstat() looks at the path itself and doesn't follow a symbolic link. The mask keeps the
    // permission bits together with the set-id and sticky bits, so none of those may be set
    // either.
    ASSERT_EQ(::lstat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0777u);

    // The logger goes before its file, so a later test on the main thread makes a new one instead
    // of going on with one whose file has been removed.
    APXLogger::resetLogger();
    ::unlink(path.c_str());
}

// Configurations that leave the default setup: no filter, the switch
// respected, one default file destination in "/var/tmp". Each row runs on a
// thread of its own, so that its logger is made from that row's file.
TEST_F(APXLoggerTest, ConfigurationsThatFallBackToTheDefaultSetup)
{
    std::string randomBytes(4096, '\0');
    std::mt19937 generator(20240611); // fixed seed: the same bytes every run
    for (char& byte : randomBytes)
        byte = static_cast<char>(generator());

    // The three values have types these keys cannot use, and the row that holds them still ends
    // with a file in "/var/tmp" in the default format.
    px::Ref<px::Dictionary> wrongTypeInside = px::Dictionary::dictionaryWithEntries({
        {PX_STR("directory"), px::Number::numberWithInt(5).get()},
        {PX_STR("maxSize"), px::Date::now().get()},
        {PX_STR("transformer"), px::Array::array().get()},
    });
    // A row fills in either bytes or plist. With neither, no configuration file exists during that
    // row.
    struct Case {
        const char* name;
        std::optional<std::string> bytes; // written as they are
        px::Ref<px::Object> plist; // written as XML
    } cases[] = {
        {"no configuration file", std::nullopt, nullptr},
        {"random bytes", randomBytes, nullptr},
        {"a root that is no dictionary", std::nullopt, px::Array::arrayWithObjects({PX_STR("destinations")})},
        {"an empty destinations array", std::nullopt,
            px::Dictionary::dictionaryWithEntries({{PX_STR("destinations"), px::Array::array().get()}})},
        {"destinations that are no dictionaries", std::nullopt,
            px::Dictionary::dictionaryWithEntries({{PX_STR("destinations"),
                px::Array::arrayWithObjects({px::Number::numberWithInt(42).get(), PX_STR("stderr")}).get()}})},
        {"a destination dictionary that gives no destination", std::nullopt,
            px::Dictionary::dictionaryWithEntries({{PX_STR("destinations"),
                px::Array::arrayWithObjects({px::Dictionary::dictionaryWithEntries(
                    {{PX_STR("stream"), px::Number::numberWithInt(7).get()}})
                        .get()})
                    .get()}})},
        {"every key of the wrong type", std::nullopt,
            px::Dictionary::dictionaryWithEntries({
                {PX_STR("filter"), px::Number::numberWithInt(42).get()},
                {PX_STR("destinations"), bareFileDestination(logs).get()},
                {PX_STR("respectsDisabling"), px::Date::now().get()},
            })},
        {"every destination key of the wrong type", std::nullopt,
            px::Dictionary::dictionaryWithEntries(
                {{PX_STR("destinations"), px::Array::arrayWithObjects({wrongTypeInside.get()}).get()}})},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ::unlink(configurationPath(home.path()).c_str());
        if (row.bytes)
            writeConfigurationBytes(home.path(), *row.bytes);
        if (row.plist)
            writeConfiguration(home.path(), row.plist.get());
        if (row.bytes) {
            // Makes sure the random bytes don't happen to form a readable dictionary; otherwise
            // the row would test something else than its name says.
            ASSERT_EQ(px::PropertyList::dictionaryWithContentsOfFile(text(configurationPath(home.path())).get()),
                nullptr);
        }

        LoggingThread thread;
        std::string path = "/var/tmp/" + logFileName(thread.name());
        thread.run([&] {
            APXLogger* logger = APXLogger::defaultLogger();
            EXPECT_EQ(logger->filter(), nullptr);
            EXPECT_TRUE(logger->respectsDisabling());
            ASSERT_NE(logger->destinations(), nullptr);
            ASSERT_EQ(logger->destinations()->count(), 1);
            auto* destination = dynamic_cast<APXLogDestination*>(logger->destinations()->anyObject());
            ASSERT_NE(destination, nullptr);
            EXPECT_TRUE(destination->isFileDestination());
            logger->logEvent(event(row.name, "fallback", 0).get());
        });
        // Equality with the whole file also shows that the event was written exactly once. It
        // needs a path nothing wrote to before, and the file is removed again after the row.
        EXPECT_EQ(readFile(path), std::string(" fallback: ") + row.name + "\n");
        ::unlink(path.c_str());
    }
}

// When not even the default log file can be had (here a directory stands at
// its path), the logger has no destinations, drops its events, and is kept
// for the thread all the same.
TEST_F(APXLoggerTest, WithoutAnyDestinationTheLoggerDropsEventsAndStays)
{
    LoggingThread thread;
    std::string path = "/var/tmp/" + logFileName(thread.name());
    // With a directory at the path, opening it for writing as a file fails, so the last resort is
    // gone as well.
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
    thread.run([] {
        APXLogger* logger = APXLogger::defaultLogger();
        EXPECT_EQ(logger->destinations(), nullptr);
        logger->logEvent(event("nowhere to go").get());
        // The same object comes back, so a failed setup isn't tried again at the next request.
        EXPECT_EQ(APXLogger::defaultLogger(), logger);
    });
    ::rmdir(path.c_str());
}

// "respectsDisabling" read as a boolean. Expected values: booleans as they
// are, numbers nonzero, strings by their leading character
// (px::String::boolValue); anything else counts as absent, which is true.
TEST(APXLoggerRespectsDisabling, ValuesOfEachType)
{
    // 0.5 must count as true; turning it into an integer first would give 0 and so false.
    struct Case {
        const char* name;
        px::Ref<px::Object> value;
        bool expected;
    } cases[] = {
        {"absent", nullptr, true},
        {"true", px::Boolean::trueValue(), true},
        {"false", px::Boolean::falseValue(), false},
        {"number 0", px::Number::numberWithInt(0), false},
        {"number 1", px::Number::numberWithInt(1), true},
        {"number 0.5", px::Number::numberWithDouble(0.5), true},
        {"string NO", PX_STR("NO"), false},
        {"string YES", PX_STR("YES"), true},
        {"string 0", PX_STR("0"), false},
        {"string 1", PX_STR("1"), true},
        {"a date (wrong type)", px::Date::now(), true},
        {"an array (wrong type)", px::Array::array(), true},
    };
    // The "null" stream gives the logger a destination of its own. With none, the logger would
    // fall back to the default file in "/var/tmp".
    px::Ref<px::Array> nowhere = px::Array::arrayWithObjects(
        {px::Dictionary::dictionaryWithEntries({{PX_STR("stream"), PX_STR("null")}}).get()});
    for (const Case& row : cases) {
        px::Ref<px::Dictionary> attributes = px::Dictionary::mutableDictionary();
        attributes->setObject(nowhere.get(), PX_STR("destinations"));
        if (row.value)
            attributes->setObject(row.value.get(), PX_STR("respectsDisabling"));
        px::Ref<APXLogger> logger = APXLogger::initWithDictionary(attributes.get());
        EXPECT_EQ(logger->respectsDisabling(), row.expected) << row.name;
    }
}

TEST_F(APXLoggerTest, TheSwitchSilencesOnlyLoggersThatRespectIt)
{
    px::Ref<px::Dictionary> respecting = configurationWritingTo({&logs});
    // A copy is changed, so the first dictionary goes on without the key and its logger respects
    // the switch by default.
    px::Ref<px::Dictionary> deaf = respecting->mutableCopy();
    deaf->setObject(px::Boolean::falseValue(), PX_STR("respectsDisabling"));
    px::Ref<APXLogger> respectingLogger = APXLogger::initWithDictionary(respecting.get());
    px::Ref<APXLogger> deafLogger = APXLogger::initWithDictionary(deaf.get());

    APXLogger::disableLogging();
    APXLogger::disableLogging(); // the switch has no count
    EXPECT_FALSE(APXLogger::isLoggingEnabled());
    respectingLogger->logEvent(event("dropped").get());
    deafLogger->logEvent(event("written while disabled").get());
    APXLogger::enableLogging();
    EXPECT_TRUE(APXLogger::isLoggingEnabled());
    respectingLogger->logEvent(event("written after enabling").get());

    // Both loggers run on the main thread and write to the same file, so the lines show the order.
    // "dropped" is missing after enabling too: events are discarded while disabled, not held back.
    EXPECT_EQ(linesIn(logs, "main"), (Lines {"written while disabled", "written after enabling"}));
}

TEST_F(APXLoggerTest, TheErrorLoggerWritesBareLinesToStandardErrorWhileDisabled)
{
    // Capturing starts before the thread asks for its error logger, so whatever that logger writes
    // is seen.
    CapturedStandardError standardError(logs);
    APXLogger::disableLogging();
    LoggingThread thread;
    thread.run([] {
        APXLogger* logger = APXLogger::errorLogger();
        EXPECT_EQ(logger, APXLogger::errorLogger());
        EXPECT_EQ(logger, px::Thread::currentThread()->threadDictionary()->objectForKey(kPXErrorLoggerName));
        EXPECT_FALSE(logger->respectsDisabling());
        EXPECT_EQ(logger->filter(), nullptr);
        logger->logEvent(event("ERROR: line one\n  and two", "ignored by the bare format", 4).get());
    });
    // One line break is added after the message. The two spaces belong to the message, as neither
    // the name nor the level of 4 leaves a trace.
    EXPECT_EQ(standardError.contents(), "ERROR: line one\n  and two\n");
}

TEST_F(APXLoggerTest, DisablingOnOneThreadSilencesTheLoggersOfEveryThread)
{
    writeConfiguration(home.path(), configurationWritingTo({&logs}).get());
    LoggingThread first;
    LoggingThread second;
    // Both loggers exist before the switch changes.
    first.run([] { logToDefault("first before"); });
    second.run([] { logToDefault("second before"); });

    // The switch is turned off on one thread and on again on the other; both loggers lose exactly
    // the event sent in between, and neither has to be made anew.
    first.run([] { APXLogger::disableLogging(); });
    second.run([] { logToDefault("second while disabled"); });
    first.run([] { logToDefault("first while disabled"); });
    second.run([] { APXLogger::enableLogging(); });
    first.run([] { logToDefault("first after"); });
    second.run([] { logToDefault("second after"); });

    EXPECT_EQ(linesIn(logs, first.name()), (Lines {"first before", "first after"}));
    EXPECT_EQ(linesIn(logs, second.name()), (Lines {"second before", "second after"}));
}

TEST_F(APXLoggerTest, ResetLoggerRereadsTheConfigurationForItsThreadOnly)
{
    TemporaryDirectory laterLogs;
    writeConfiguration(home.path(), configurationWritingTo({&logs}).get());
    LoggingThread thread;
    LoggingThread otherThread;
    // Holding a reference keeps the old logger alive after the reset. Were it freed, the new
    // logger could get the same address and the comparison below would fail by chance.
    px::Ref<APXLogger> firstLogger;
    APXLogger* errorLogger = nullptr;
    APXLogger* otherLogger = nullptr;
    thread.run([&] {
        firstLogger = APXLogger::defaultLogger();
        errorLogger = APXLogger::errorLogger();
        logToDefault("one");
    });
    otherThread.run([&] { otherLogger = APXLogger::defaultLogger(); });

    writeConfiguration(home.path(), configurationWritingTo({&laterLogs}).get());
    // The file is read once per logger: the change waits for a new one.
    thread.run([] { logToDefault("two"); });
    thread.run([&] {
        // Only the default logger of the calling thread is dropped; the next request reads the
        // file again. The error logger stays, and so does the other thread's default logger.
        APXLogger::resetLogger();
        EXPECT_NE(APXLogger::defaultLogger(), firstLogger.get());
        EXPECT_EQ(APXLogger::errorLogger(), errorLogger);
        logToDefault("three");
    });
    otherThread.run([&] { EXPECT_EQ(APXLogger::defaultLogger(), otherLogger); });

    EXPECT_EQ(linesIn(logs, thread.name()), (Lines {"one", "two"}));
    EXPECT_EQ(linesIn(laterLogs, thread.name()), (Lines {"three"}));
}

TEST_F(APXLoggerTest, EachThreadHasItsOwnLoggerAndLogFile)
{
    writeConfiguration(home.path(), configurationWritingTo({&logs}).get());
    LoggingThread first;
    LoggingThread second;
    px::Ref<APXLogger> loggers[2];
    LoggingThread* threads[2] = {&first, &second};
    for (int index = 0; index < 2; ++index) {
        // index is captured by value and the rest by reference. References to locals, here and in
        // the other tests, hold only if run() finishes the block before it returns, which the
        // checks after it count on as well.
        threads[index]->run([&, index] {
            loggers[index] = APXLogger::defaultLogger();
            EXPECT_EQ(loggers[index].get(), APXLogger::defaultLogger());
            EXPECT_EQ(loggers[index].get(),
                px::Thread::currentThread()->threadDictionary()->objectForKey(kPXDefaultLoggerName));
            logToDefault(threads[index]->name());
        });
    }
    EXPECT_NE(loggers[0].get(), loggers[1].get());
    EXPECT_EQ(linesIn(logs, first.name()), (Lines {first.name()}));
    EXPECT_EQ(linesIn(logs, second.name()), (Lines {second.name()}));
}

TEST_F(APXLoggerTest, AFilterDropsAnEventForEveryDestination)
{
    TemporaryDirectory otherLogs;
    px::Ref<px::Dictionary> configuration = configurationWritingTo({&logs, &otherLogs})->mutableCopy();
    // The filter belongs to the logger, not to a destination, so an event goes to both files or to
    // neither.
    configuration->setObject(PX_STR("message BEGINSWITH 'keep'"), PX_STR("filter"));
    writeConfiguration(home.path(), configuration.get());
    LoggingThread thread;
    thread.run([] {
        ASSERT_NE(APXLogger::defaultLogger()->filter(), nullptr);
        EXPECT_EQ(APXLogger::defaultLogger()->destinations()->count(), 2);
        logToDefault("keep one");
        logToDefault("drop two");
        logToDefault("keep three");
    });
    EXPECT_EQ(linesIn(logs, thread.name()), (Lines {"keep one", "keep three"}));
    EXPECT_EQ(linesIn(otherLogs, thread.name()), (Lines {"keep one", "keep three"}));
}

// Filters over each of the event's keys, and filter entries the predicate
// language cannot use: those count as no filter when they do not parse (or
// are no string), and drop the event when they fail on it. Logging itself
// never fails.
TEST_F(APXLoggerTest, FilterTexts)
{
    // hasFilter and written are separate because no filter lets an event through, whereas a filter
    // that fails drops it: "message ==" gives false and true, "noSuchKey == 1" gives true and
    // false.
    struct Case {
        const char* name;
        px::Ref<px::Object> filter;
        bool hasFilter;
        const char* functionName;
        uint32_t indentLevel;
        bool written;
    } cases[] = {
        {"message holds", PX_STR("message CONTAINS[c] 'row'"), true, nullptr, 0, true},
        {"message does not hold", PX_STR("message ENDSWITH 'nothing'"), true, nullptr, 0, false},
        {"normalised function name", PX_STR("functionName == 'ns::K::run'"), true, "void ns::K::run(int)", 0, true},
        {"absent function name is nil", PX_STR("functionName == nil"), true, nullptr, 0, true},
        {"indent level holds", PX_STR("indentLevel >= 3"), true, nullptr, 3, true},
        {"indent level does not hold", PX_STR("indentLevel >= 3"), true, nullptr, 2, false},
        {"date after 2001", PX_STR("date > CAST(0, 'NSDate')"), true, nullptr, 0, true},
        {"text that does not parse", PX_STR("message =="), false, nullptr, 0, true},
        {"a substitution without an argument", PX_STR("message == %@"), false, nullptr, 0, true},
        {"a filter entry of another type", px::Number::numberWithInt(1), false, nullptr, 0, true},
        {"a key events do not have", PX_STR("noSuchKey == 1"), true, nullptr, 0, false},
    };
    int row = 0;
    for (const Case& testCase : cases) {
        px::Ref<px::Dictionary> attributes = configurationWritingTo({&logs})->mutableCopy();
        attributes->setObject(testCase.filter.get(), PX_STR("filter"));
        px::Ref<APXLogger> logger = APXLogger::initWithDictionary(attributes.get());
        EXPECT_EQ(logger->filter() != nullptr, testCase.hasFilter) << testCase.name;
        EXPECT_EQ(APXLogger::filterFromDictionary(attributes.get()) != nullptr, testCase.hasFilter) << testCase.name;

        // The rows append to one file, so a row is judged by the growth of its line count: level 3
        // against "indentLevel >= 3" adds one line, level 2 adds none.
        size_t before = linesIn(logs, "main").size();
        std::string message = "row " + std::to_string(++row);
        logger->logEvent(event(message, testCase.functionName, testCase.indentLevel).get());
        EXPECT_EQ(linesIn(logs, "main").size(), before + (testCase.written ? 1 : 0)) << testCase.name;
    }
}

TEST_F(APXLoggerTest, DestinationsWithOneURLKeepTheFirstEntry)
{
    px::Ref<px::Dictionary> fileOne = bareFileDestination(logs)->mutableCopy();
    // The sizes differ only to show which of the two entries for one file was kept; the
    // transformer name does the same for the streams.
    fileOne->setObject(px::Number::numberWithInt(1).get(), PX_STR("maxSize"));
    px::Ref<px::Dictionary> fileTwo = bareFileDestination(logs)->mutableCopy();
    fileTwo->setObject(px::Number::numberWithInt(2).get(), PX_STR("maxSize"));
    px::Ref<px::Dictionary> streamOne = px::Dictionary::dictionaryWithEntries({{PX_STR("stream"), PX_STR("null")}});
    px::Ref<px::Dictionary> streamTwo = px::Dictionary::dictionaryWithEntries(
        {{PX_STR("stream"), PX_STR("null")}, {PX_STR("transformer"), PX_STR("com.example.unregistered")}});
    px::Ref<px::Dictionary> attributes = px::Dictionary::dictionaryWithEntries({{PX_STR("destinations"),
        px::Array::arrayWithObjects({fileOne.get(), streamOne.get(), fileTwo.get(), streamTwo.get()}).get()}});

    px::Ref<px::Set> destinations = APXLogger::destinationsFromDictionary(attributes.get());
    ASSERT_NE(destinations, nullptr);
    EXPECT_FALSE(destinations->isMutable());
    // Four entries name two targets, so two destinations remain: fileOne with size 1 and streamOne
    // without a transformer.
    ASSERT_EQ(destinations->count(), 2);
    destinations->forEach([](px::Object* object) {
        auto* destination = dynamic_cast<APXLogDestination*>(object);
        ASSERT_NE(destination, nullptr);
        // A set promises no order, so the two are told apart by kind.
        if (destination->isFileDestination())
            EXPECT_FLOAT_EQ(destination->maxSize(), 1.0f);
        else
            EXPECT_EQ(destination->transformerName(), nullptr);
    });
}

// A subclass replaces how the filter is made; initialize() asks the
// receiver's class, not APXLogger.
class WarningsOnlyLogger : public APXLogger {
public:
    static px::Ref<WarningsOnlyLogger> loggerWithDictionary(const px::Dictionary* attributes)
    {
        px::Ref<WarningsOnlyLogger> logger = px::adopt(new WarningsOnlyLogger);
        // The object is complete when initialize() asks for the filter, so the virtual call
        // reaches the override below. From the base constructor it would reach the base version.
        logger->initialize(attributes);
        return logger;
    }

protected:
    // The dictionary is ignored: the filter is fixed for this class, whatever a "filter" entry
    // says.
    px::Ref<px::Predicate> filterFromDictionaryOfClass(const px::Dictionary*) const override
    {
        return px::Predicate::predicateWithFormat("message BEGINSWITH 'WARNING'");
    }
};

TEST_F(APXLoggerTest, ASubclassMakesItsOwnFilter)
{
    // This configuration has no "filter" entry, so only the override can explain that the INFO
    // event is missing.
    px::Ref<WarningsOnlyLogger> logger = WarningsOnlyLogger::loggerWithDictionary(configurationWritingTo({&logs}).get());
    logger->logEvent(event("INFO: dropped").get());
    logger->logEvent(event("WARNING: kept").get());
    EXPECT_EQ(linesIn(logs, "main"), (Lines {"WARNING: kept"}));
}

} // namespace
