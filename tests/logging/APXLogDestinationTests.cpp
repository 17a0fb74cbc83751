/*
 * Checks how log destinations are built from attribute dictionaries and what they write, using
 * real descriptors, threads and files. Most tests fill a dictionary, pass it to
 * destinationWithDictionary, send an event and compare the bytes that arrive with text written out
 * in the test. The fixture gives a test its own directory and the log path for the thread that
 * runs it; helpers redirect a standard descriptor or run code on a named thread. Descriptors,
 * HOME, the umask and the formatter registry belong to the whole process, so a test that changes
 * one puts it back before it ends.
 */
#include <PXCore/logging/APXLogDestination.h>

#include <PXCore/foundation/Boolean.h>
#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/Exception.h>
#include <PXCore/foundation/FileHandle.h>
#include <PXCore/foundation/Lock.h>
#include <PXCore/foundation/Number.h>
#include <PXCore/foundation/ProcessInfo.h>
#include <PXCore/foundation/Set.h>
#include <PXCore/foundation/String.h>
#include <PXCore/foundation/Thread.h>
#include <PXCore/foundation/URL.h>
#include <PXCore/foundation/ValueTransformer.h>
#include <PXCore/logging/APXLogEvent.h>
#include <PXCore/logging/APXLogEventTransformer.h>
#include <PXCore/logging/APXLogTransformerNames.h>
#include <PXCore/logging/APXSimplifiedLogEventTransformer.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

px::Ref<px::String> text(const std::string& utf8) { return px::String::withUTF8(utf8); }

// A null string becomes "<null>", so a missing value shows up as a readable mismatch in an
// EXPECT_EQ instead of a null dereference.
std::string utf8(const px::String* string) { return string ? string->utf8() : std::string("<null>"); }
// A URL's own text.
std::string utf8(const px::URL* url) { return url ? utf8(url->string()) : std::string("<null>"); }

// Builds the dictionaries that destinations are made from. Keys come in as C strings and are
// converted here; values are already objects, so a table row can deliberately hold a number where
// a string is expected.
px::Ref<px::Dictionary> attributes(std::initializer_list<std::pair<const char*, px::Ref<px::Object>>> entries)
{
    px::Ref<px::Dictionary> dictionary = px::Dictionary::mutableDictionary();
    for (const auto& [key, value] : entries)
        dictionary->setObject(value.get(), text(key).get());
    return dictionary;
}

// Returns the text as a plain object reference, the value type that attributes() and the table
// rows take, so strings, numbers and booleans can stand in the same column.
px::Ref<px::Object> object(const std::string& utf8) { return text(utf8); }

px::Ref<APXLogEvent> event(const char* message, const char* functionName = "Foo", uint32_t indentLevel = 0)
{
    return APXLogEvent::eventWithMessage(text(message).get(), text(functionName).get(), indentLevel);
}

// A file that cannot be opened reads as an empty string. Comparisons with non-empty text therefore
// also fail when the file is missing, while a test about absence has to ask fs::exists instead.
std::string readFile(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream contents;
    contents << stream.rdbuf();
    return contents.str();
}

// Replaces whatever the file held. The stream is closed on return, so the contents are in place
// before the caller makes a destination or reads the file back.
void writeFile(const std::string& path, const std::string& contents)
{
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream << contents;
}

// What the calling thread's log file is called: the process name, the
// thread's part and ".log".
std::string logFileName()
{
    // The result depends on the calling thread, so it has to be worked out on the same thread that
    // creates the destination. A thread named "spooler" in a process "tests" gives
    // "tests-spooler.log". Without a name the main thread gives "main" and another thread gives
    // the address of its thread object. Slashes in a name are not replaced here, so the test for
    // such names spells out its own expectation.
    px::Thread* thread = px::Thread::currentThread();
    std::string threadPart = thread->name()->utf8();
    if (threadPart.empty()) {
        char address[32];
        std::snprintf(address, sizeof address, "%p", static_cast<const void*>(thread));
        threadPart = thread->isMain() ? "main" : address;
    }
    return px::ProcessInfo::processInfo()->processName()->utf8() + "-" + threadPart + ".log";
}

// Runs `body` on a new thread named `name` (unnamed when null) and waits.
void onThread(const char* name, const std::function<void()>& body)
{
    // Capturing by reference is sound because join() comes before the return, so the caller's
    // variables outlive the thread. An ASSERT inside `body` would leave only the lambda, and an
    // exception escaping it would end the process; callers therefore carry results out in captured
    // variables and check them after the join.
    std::thread thread([&] {
        if (name)
            px::Thread::currentThread()->setName(text(name).get());
        body();
    });
    thread.join();
}

// A unique name for threads whose log files land in the shared "/var/tmp".
std::string uniqueThreadName(const char* purpose)
{
    // The process id separates test runs that overlap and the counter separates calls within one
    // run, for example "logdest-fallback-4321-1" and then "logdest-fallback-4321-2". The counter
    // is atomic, so calls from several threads still get different numbers.
    static std::atomic<int> counter { 0 };
    return "logdest-" + std::string(purpose) + "-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

// Points a standard descriptor somewhere else for the life of the object.
class RedirectedDescriptor {
public:
    // The original is duplicated in the initialiser list, before the body replaces it; otherwise
    // there would be nothing left to restore. A replacement of zero or more is copied onto the
    // descriptor and stays the caller's to close. A negative one leaves the descriptor closed. The
    // change is seen by the whole process, so threads that write to the descriptor must be joined
    // before this object goes.
    RedirectedDescriptor(int descriptor, int replacement)
        : m_descriptor(descriptor)
        , m_saved(dup(descriptor))
    {
        // Text still buffered by stdio belongs to the old target. Flushing it first keeps earlier
        // test output from turning up in a capture file or pipe.
        std::fflush(stdout);
        std::fflush(stderr);
        if (replacement >= 0)
            dup2(replacement, descriptor);
        else
            close(descriptor);
    }
    ~RedirectedDescriptor()
    {
        // dup2 closes whatever stands on the descriptor and puts the original back in one step.
        // When a pipe's last write end was there, this is the moment its reader sees the end of
        // the file.
        dup2(m_saved, m_descriptor);
        close(m_saved);
    }
    // A copy would restore the descriptor and close the saved duplicate a second time, by when
    // that number could belong to something else.
    RedirectedDescriptor(const RedirectedDescriptor&) = delete;
    RedirectedDescriptor& operator=(const RedirectedDescriptor&) = delete;

private:
    int m_descriptor;
    int m_saved;
};

// Each test gets a directory of its own for its log files.
class APXLogDestinationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the generated name over the X characters, so the pattern has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/logdest-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_directory = pattern;
        // Holds for the thread that runs the test. Code run through onThread gets a different file
        // name and calls logFileName() for itself.
        m_logPath = m_directory + "/" + logFileName();
    }
    void TearDown() override
    {
        // The error_code overload reports failure without throwing, so a directory that is already
        // gone or cannot be emptied does not disturb the test's result.
        std::error_code ignored;
        fs::remove_all(m_directory, ignored);
    }

    // Attributes for a file destination inside the test's own directory, plus whatever the test
    // adds. Without "directory" the log file would land in "/var/tmp", which is shared.
    px::Ref<px::Dictionary> fileAttributes(std::initializer_list<std::pair<const char*, px::Ref<px::Object>>> more = {})
    {
        px::Ref<px::Dictionary> dictionary = attributes(more);
        dictionary->setObject(text(m_directory).get(), PX_STR("directory"));
        return dictionary;
    }

    std::string m_directory;
    std::string m_logPath;
};

// ---- Built-in attributes ----------------------------------------------------------------

TEST_F(APXLogDestinationTest, BuiltInDictionaries)
{
    px::Ref<px::Dictionary> error = APXLogDestination::errorDestinationDictionary();
    ASSERT_TRUE(error);
    // The count is checked as well as the values, so an extra key in either built-in dictionary
    // fails the test too.
    EXPECT_EQ(error->count(), 2);
    EXPECT_EQ(utf8(dynamic_cast<px::String*>(error->objectForKey(PX_STR("stream")))), "stderr");
    EXPECT_TRUE(objectsEqual(error->objectForKey(PX_STR("transformer")), kPXSimplifiedTransformerName));

    px::Ref<px::Dictionary> standard = APXLogDestination::defaultDestinationDictionary();
    ASSERT_TRUE(standard);
    EXPECT_EQ(standard->count(), 2);
    EXPECT_EQ(utf8(dynamic_cast<px::String*>(standard->objectForKey(PX_STR("directory")))), "/var/tmp");
    auto* maxSize = dynamic_cast<px::Number*>(standard->objectForKey(PX_STR("maxSize")));
    ASSERT_TRUE(maxSize);
    // The limit has to be stored as an integer number; a floating 15.0 would pass the intValue()
    // check below but not this one.
    EXPECT_FALSE(maxSize->isFloatType());
    EXPECT_EQ(maxSize->intValue(), 15);
}

TEST_F(APXLogDestinationTest, FormatterNamesAreFixedReverseDNSTexts)
{
    // Configuration files name formatters by these texts: they must not change.
    EXPECT_EQ(utf8(kPXDefaultTransformerName), "com.zorpellix.pxcore.log-event-transformer");
    EXPECT_EQ(utf8(kPXSimplifiedTransformerName), "com.zorpellix.pxcore.simplified-log-event-transformer");
}

// ---- Stream destinations ----------------------------------------------------------------

TEST_F(APXLogDestinationTest, StreamURLs)
{
    // Each row runs through both URLForAttributes and destinationWithDictionary, which have to
    // agree: a stream name that forms a valid URL scheme gives "name:reserved" and a destination,
    // anything else gives null from both. The name need not be a known stream, so "custom" gets a
    // destination although it has no handle to write to.
    struct Case {
        const char* name;
        px::Ref<px::Object> stream;
        const char* expectedURL; // null: no URL, no destination
    } cases[] = {
        { "standard output", object("stdout"), "stdout:reserved" },
        { "standard error", object("stderr"), "stderr:reserved" },
        { "null device", object("null"), "null:reserved" },
        { "another valid scheme", object("custom"), "custom:reserved" },
        { "letter case kept", object("STDERR"), "STDERR:reserved" },
        { "a space is no URL", object("std err"), nullptr },
        { "empty name is no scheme", object(""), nullptr },
        { "scheme must start with a letter", object("1abc"), nullptr },
        { "raw non-ASCII is no URL", object("ström"), nullptr },
        { "a path is no scheme", object("/dev/stderr"), nullptr },
        { "not a string", px::Number::numberWithInt(2), nullptr },
    };
    for (const Case& row : cases) {
        px::Ref<px::Dictionary> dictionary = attributes({ { "stream", row.stream } });
        px::Ref<px::URL> url = APXLogDestination::URLForAttributes(dictionary.get());
        px::Ref<APXLogDestination> destination = APXLogDestination::destinationWithDictionary(dictionary.get());
        if (!row.expectedURL) {
            EXPECT_EQ(url, nullptr) << row.name;
            EXPECT_EQ(destination, nullptr) << row.name;
            continue;
        }
        EXPECT_EQ(utf8(url.get()), row.expectedURL) << row.name;
        ASSERT_TRUE(destination) << row.name;
        EXPECT_EQ(utf8(destination->URL()), row.expectedURL) << row.name;
        EXPECT_FALSE(destination->isFileDestination()) << row.name;
        // A stream has no size limit, reported as -1. A file destination without the attribute
        // reports 0 instead, so the two cases can be told apart.
        EXPECT_EQ(destination->maxSize(), -1.0f) << row.name;
        EXPECT_NE(destination->lock(), nullptr) << row.name;
    }
}

TEST_F(APXLogDestinationTest, StreamDestinationsShareOneLockAndIgnoreFileAttributes)
{
    // "maxSize" is set to 1 here only to show that it is ignored next to "stream": the limit still
    // reads -1 below.
    px::Ref<APXLogDestination> first = APXLogDestination::destinationWithDictionary(
        attributes({ { "stream", object("stdout") }, { "maxSize", px::Number::numberWithInt(1) } }).get());
    px::Ref<APXLogDestination> second
        = APXLogDestination::destinationWithDictionary(APXLogDestination::errorDestinationDictionary().get());
    ASSERT_TRUE(first && second);
    // One lock serves standard output and standard error alike, so lines sent to different streams
    // also wait for each other.
    EXPECT_EQ(first->lock(), second->lock());
    EXPECT_EQ(first->maxSize(), -1.0f);
    EXPECT_EQ(utf8(second->transformerName()), utf8(kPXSimplifiedTransformerName));
    EXPECT_EQ(first->transformerName(), nullptr);
    // Neither destination may have created a log file as a side effect of being built.
    EXPECT_FALSE(fs::exists(m_logPath));
}

TEST_F(APXLogDestinationTest, NullAttributesGiveNothing)
{
    EXPECT_EQ(APXLogDestination::destinationWithDictionary(nullptr), nullptr);
    EXPECT_EQ(APXLogDestination::URLForAttributes(nullptr), nullptr);
    EXPECT_EQ(APXLogDestination::streamURLForAttributes(nullptr), nullptr);
    EXPECT_EQ(APXLogDestination::fileURLForAttributes(nullptr), nullptr);
}

TEST_F(APXLogDestinationTest, StreamHandlesByScheme)
{
    // Schemes are matched with their letter case: "stdout" gets descriptor 1, while "STDOUT" is a
    // valid URL but gets no handle. The null device answers -1 as its descriptor, which is why "no
    // handle" needs a different marker, -2.
    struct Case {
        const char* stream;
        int expectedDescriptor; // -1: the null device; -2: no handle
    } cases[] = { { "stdout", 1 }, { "stderr", 2 }, { "null", -1 }, { "custom", -2 }, { "STDOUT", -2 } };
    for (const Case& row : cases) {
        px::Ref<APXLogDestination> destination
            = APXLogDestination::destinationWithDictionary(attributes({ { "stream", object(row.stream) } }).get());
        ASSERT_TRUE(destination) << row.stream;
        px::Ref<px::FileHandle> handle = destination->newFileHandle();
        if (row.expectedDescriptor == -2) {
            EXPECT_EQ(handle, nullptr) << row.stream;
            destination->sendEvent(event("dropped").get()); // writes nowhere, quietly
            continue;
        }
        ASSERT_TRUE(handle) << row.stream;
        EXPECT_EQ(handle->fileDescriptor(), row.expectedDescriptor) << row.stream;
        // Kept: the same handle for every write.
        EXPECT_EQ(destination->fileHandle(), handle.get()) << row.stream;
        EXPECT_EQ(destination->newFileHandle(), handle) << row.stream;
    }
}

// The error destination writes the message and one line break, nothing else,
// to standard error; the default formatter on standard output gives the full
// line.
TEST_F(APXLogDestinationTest, StandardStreamLines)
{
    // Shows both formatters on a message with a line break. The simplified one passes "a\nb"
    // through as it is. The default one indents by the level, 2, and starts the second line with
    // five spaces, the two of the indent and three for the width of "Foo", so that the colons line
    // up.
    struct Case {
        const char* name;
        int descriptor;
        px::Ref<px::Dictionary> attributes;
        px::Ref<APXLogEvent> event;
        const char* expected;
    } cases[] = {
        { "error destination", 2, APXLogDestination::errorDestinationDictionary(), event("DEBUG: a\nb"),
            "DEBUG: a\nb\n" },
        { "standard output, default formatter", 1, attributes({ { "stream", object("stdout") } }),
            event("a\nb", "Foo", 2), "  Foo: a\n     : b\n" },
    };
    for (const Case& row : cases) {
        px::Ref<APXLogDestination> destination = APXLogDestination::destinationWithDictionary(row.attributes.get());
        ASSERT_TRUE(destination) << row.name;
        std::string capturePath = m_directory + "/capture";
        int capture = open(capturePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(capture, 0);
        {
            // The inner scope puts the standard descriptor back before the comparison, so a
            // failure message from the test framework is not written into the capture file.
            RedirectedDescriptor redirected(row.descriptor, capture);
            destination->sendEvent(row.event.get());
        }
        close(capture);
        EXPECT_EQ(readFile(capturePath), row.expected) << row.name;
    }
}

TEST_F(APXLogDestinationTest, ReplacedStreamHandle)
{
    px::Ref<APXLogDestination> destination
        = APXLogDestination::destinationWithDictionary(APXLogDestination::errorDestinationDictionary().get());
    int pipeEnds[2];
    ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
    // From here the handle owns the write end, so the test never closes pipeEnds[1] itself; the
    // same holds for the read end below.
    px::Ref<px::FileHandle> writeEnd = px::FileHandle::initWithFileDescriptor(pipeEnds[1], true);
    destination->setFileHandle(writeEnd.get());
    EXPECT_EQ(destination->fileHandle(), writeEnd.get());
    destination->sendEvent(event("to the pipe").get());
    // Both references to the write end have to go before the read. readDataToEndOfFile() waits for
    // the end of the file, which a pipe reports only when no write end is open, so a handle still
    // held here would block the test.
    destination->setFileHandle(nullptr);
    writeEnd = nullptr; // closes the write end

    px::Ref<px::FileHandle> readEnd = px::FileHandle::initWithFileDescriptor(pipeEnds[0], true);
    px::Ref<px::Data> received = readEnd->readDataToEndOfFile();
    ASSERT_TRUE(received);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(received->bytes()), received->length()), "to the pipe\n");
}

// ---- Failed writes ----------------------------------------------------------------------

// A formatter that raises: the exception reaches the caller, the lock does not
// stay held.
class RaisingTransformer : public px::ValueTransformer {
public:
    px::Ref<px::Object> transformedValue(px::Object*) const override
    {
        px::Exception::raise(px::NSInternalInconsistencyException, "formatter failed");
    }
};

TEST_F(APXLogDestinationTest, StreamLockIsReleasedOnEveryPath)
{
    px::Ref<px::String> name = text(uniqueThreadName("raising"));
    px::ValueTransformer::setValueTransformer(px::make<RaisingTransformer>().get(), name.get());
    px::Ref<APXLogDestination> raising = APXLogDestination::destinationWithDictionary(
        attributes({ { "stream", object("null") }, { "transformer", name } }).get());
    ASSERT_TRUE(raising);
    EXPECT_THROW(raising->sendEvent(event("m").get()), px::Exception);
    // The registry is shared by the process, so the name is removed before the assertions that
    // follow, which could otherwise leave the test with the raising formatter still registered.
    px::ValueTransformer::setValueTransformer(nullptr, name.get());

    // tryLock() returns at once where lock() would hang if the exception had left the lock held.
    // When it succeeds the test owns the lock and has to release it, because the other stream
    // destinations use the same one.
    ASSERT_TRUE(raising->lock()->tryLock()) << "an exception kept the stream lock";
    raising->lock()->unlock();
}

// Standard error on a full device, closed, or a pipe whose reader has gone:
// the write fails, the event is dropped, nothing hangs, no SIGPIPE ends or
// stays with the process, and later writes from other threads go through.
TEST_F(APXLogDestinationTest, FailedStreamWritesAreDropped)
{
    struct Case {
        const char* name;
        std::function<int()> replacement; // the descriptor put on 2; -1 closes it
    } cases[] = {
        { "full device", [] { return open("/dev/full", O_WRONLY | O_CLOEXEC); } },
        { "closed descriptor", [] { return -1; } },
        { "pipe without a reader",
            [] {
                // The read end is closed straight away, so a write to the returned end fails with
                // EPIPE and raises SIGPIPE, whose default action ends the process.
                int pipeEnds[2];
                if (pipe2(pipeEnds, O_CLOEXEC) != 0)
                    return -1;
                close(pipeEnds[0]);
                return pipeEnds[1];
            } },
    };
    for (const Case& row : cases) {
        int replacement = row.replacement();
        {
            // The scope spans the writers and their joins: descriptor 2 is shared by all threads,
            // and restoring it earlier would send the remaining lines to the real standard error.
            RedirectedDescriptor redirected(2, replacement);
            std::vector<std::thread> writers;
            for (int index = 0; index < 4; ++index) {
                // Each thread builds its own destination, so what the four writers have in common
                // is the stream lock and descriptor 2. A lock left held after one failed write
                // would stop the others and the joins would never return.
                writers.emplace_back([] {
                    px::Ref<APXLogDestination> destination = APXLogDestination::destinationWithDictionary(
                        APXLogDestination::errorDestinationDictionary().get());
                    for (int line = 0; line < 100; ++line)
                        destination->sendEvent(event("lost").get());
                });
            }
            for (std::thread& writer : writers)
                writer.join();
            // Also sends from the test's own thread. sigpending() below reports signals pending
            // for the calling thread or for the whole process, so a SIGPIPE left pending on one of
            // the joined writers would not be seen there.
            APXLogDestination::destinationWithDictionary(APXLogDestination::errorDestinationDictionary().get())
                ->sendEvent(event("lost on this thread").get());
        }
        if (replacement >= 0)
            close(replacement);
        sigset_t pending;
        sigemptyset(&pending);
        ASSERT_EQ(sigpending(&pending), 0);
        EXPECT_FALSE(sigismember(&pending, SIGPIPE)) << row.name;

        // Another thread's destination now writes through the same lock.
        std::string capturePath = m_directory + "/capture";
        int capture = open(capturePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(capture, 0);
        {
            // Proves recovery after the failures above: the lock can be taken again and descriptor
            // 2 is looked at afresh, so exactly one line arrives and none of the lost ones follows
            // late.
            RedirectedDescriptor redirected(2, capture);
            onThread(nullptr, [] {
                APXLogDestination::destinationWithDictionary(APXLogDestination::errorDestinationDictionary().get())
                    ->sendEvent(event("after").get());
            });
        }
        close(capture);
        EXPECT_EQ(readFile(capturePath), "after\n") << row.name;
    }
}

// Lines longer than a pipe holds are written in several pieces; the stream
// lock keeps the pieces of one line together while many threads write.
TEST_F(APXLogDestinationTest, StreamLinesNeverMix)
{
    constexpr int threadCount = 8;
    constexpr int linesPerThread = 40;
    // 102,400 bytes is more than the usual 64 KiB capacity of a Linux pipe, so one line cannot go
    // through in a single piece. With 8 threads of 40 lines each, 320 lines are expected.
    constexpr size_t lineLength = 100 * 1024;
    int pipeEnds[2];
    ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);

    std::string received;
    // The reader has to run alongside the writers; once the pipe is full they block until someone
    // drains it, and reading only after the joins would deadlock.
    std::thread reader([&] {
        char buffer[65536];
        // A count of 0 means that the last write end has closed and ends the loop. An interrupted
        // read is tried again; another error stops the reader, and the line count then shows the
        // loss.
        for (ssize_t count; (count = read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
                break;
            received.append(buffer, static_cast<size_t>(count));
        }
    });
    {
        RedirectedDescriptor redirected(2, pipeEnds[1]);
        // Descriptor 2 is now a second copy of the write end. Closing this one leaves it as the
        // last, so restoring standard error is enough to end the reader's loop.
        close(pipeEnds[1]);
        std::vector<std::thread> writers;
        for (int index = 0; index < threadCount; ++index) {
            writers.emplace_back([index] {
                px::Ref<APXLogDestination> destination = APXLogDestination::destinationWithDictionary(
                    APXLogDestination::errorDestinationDictionary().get());
                // Each thread writes one letter of its own, 'a' to 'h', so a line with two
                // different letters proves that two writes were mixed.
                px::Ref<APXLogEvent> line = event(std::string(lineLength, static_cast<char>('a' + index)).c_str());
                for (int count = 0; count < linesPerThread; ++count)
                    destination->sendEvent(line.get());
            });
        }
        for (std::thread& writer : writers)
            writer.join();
    } // the redirection ends: the last write end closes and the reader stops
    reader.join();
    close(pipeEnds[0]);

    std::istringstream lines(received);
    int lineCount = 0;
    for (std::string line; std::getline(lines, line); ++lineCount) {
        // The length check runs first: it catches a lost or doubled piece and an empty line, which
        // makes line[0] valid in the check for foreign letters.
        ASSERT_EQ(line.size(), lineLength) << "line " << lineCount;
        ASSERT_EQ(line.find_first_not_of(line[0]), std::string::npos) << "line " << lineCount << " is mixed";
    }
    EXPECT_EQ(lineCount, threadCount * linesPerThread);
}

// ---- File destinations ------------------------------------------------------------------

TEST_F(APXLogDestinationTest, FileIsCreatedWithModeSevenSevenSeven)
{
    // With this mask a plain creation with mode 0777 would end up as 0755. Expecting exactly 0777
    // shows that the mode is set whatever the umask. The old mask returns before the first
    // assertion that could leave the test.
    mode_t previousMask = umask(022);
    px::Ref<APXLogDestination> destination = APXLogDestination::destinationWithDictionary(fileAttributes().get());
    umask(previousMask);
    ASSERT_TRUE(destination);
    EXPECT_TRUE(destination->isFileDestination());
    // A file destination has no lock to offer, unlike the stream destinations, so callers cannot
    // assume that lock() is non-null.
    EXPECT_EQ(destination->lock(), nullptr);
    EXPECT_EQ(utf8(destination->URL()), "file://" + m_logPath);

    struct stat status;
    // lstat looks at the path itself, so a symbolic link would not pass for the regular file. The
    // file already exists at this point, empty, although no event has been sent.
    ASSERT_EQ(lstat(m_logPath.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, 0777u);
    EXPECT_EQ(status.st_size, 0);
}

TEST_F(APXLogDestinationTest, ExistingFileKeepsItsContentsAndGetsTheMode)
{
    writeFile(m_logPath, "earlier\n");
    chmod(m_logPath.c_str(), 0600);
    px::Ref<APXLogDestination> destination = APXLogDestination::destinationWithDictionary(fileAttributes().get());
    ASSERT_TRUE(destination);
    struct stat status;
    ASSERT_EQ(stat(m_logPath.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0777u);

    destination->sendEvent(event("a\nb", "Foo", 2).get());
    destination->sendEvent(event("c").get());
    // Both events are appended after the old contents. Level 2 indents by two spaces, and level 0
    // still puts one space before the function name.
    EXPECT_EQ(readFile(m_logPath), "earlier\n  Foo: a\n     : b\n Foo: c\n");
}

TEST_F(APXLogDestinationTest, FileURLEscapesThePath)
{
    std::string directory = m_directory + "/with space%and#hash";
    fs::create_directory(directory);
    px::Ref<px::URL> url
        = APXLogDestination::fileURLForAttributes(attributes({ { "directory", object(directory) } }).get());
    // The space becomes %20, the percent sign %25 and the hash %23. Left as it is, the hash would
    // start a fragment and cut the path short.
    std::string escapedDirectory = m_directory + "/with%20space%25and%23hash";
    EXPECT_EQ(utf8(url.get()), "file://" + escapedDirectory + "/" + logFileName());

    // The destination finds its file again through the URL.
    px::Ref<APXLogDestination> destination
        = APXLogDestination::destinationWithDictionary(attributes({ { "directory", object(directory) } }).get());
    ASSERT_TRUE(destination);
    destination->sendEvent(event("found").get());
    EXPECT_EQ(readFile(directory + "/" + logFileName()), " Foo: found\n");
}

TEST_F(APXLogDestinationTest, DirectoryIsStandardised)
{
    fs::create_directory(m_directory + "/sub");
    std::string savedHome = getenv("HOME") ? getenv("HOME") : "";
    // HOME decides what "~" stands for and is shared by the process. The loop uses EXPECT and not
    // ASSERT, so a failing row still reaches the line that puts the old value back.
    setenv("HOME", m_directory.c_str(), 1);
    // All rows name the same directory, so all have to give the same file URL. "sub" exists so
    // that the rows going through "sub/.." are real paths and do not trigger the fallback for
    // missing directories.
    struct Case {
        const char* name;
        std::string directory;
    } cases[] = {
        { "as it is", m_directory },
        { "trailing slash", m_directory + "/" },
        { "dot and dot-dot components", m_directory + "/./sub/.." },
        { "doubled slashes", m_directory + "//sub//..//" },
        { "leading tilde", "~" },
    };
    for (const Case& row : cases) {
        px::Ref<px::URL> url
            = APXLogDestination::fileURLForAttributes(attributes({ { "directory", object(row.directory) } }).get());
        EXPECT_EQ(utf8(url.get()), "file://" + m_logPath) << row.name;
    }
    setenv("HOME", savedHome.c_str(), 1);
}

// A directory that is missing (or no string) falls back to "/var/tmp". The
// thread gets a name of its own so that nothing else in "/var/tmp" is touched,
// and the file is removed afterwards.
TEST_F(APXLogDestinationTest, MissingDirectoryFallsBackToVarTmp)
{
    struct Case {
        const char* name;
        px::Ref<px::Object> directory;
    } cases[] = {
        { "missing directory", object(m_directory + "/missing") },
        { "not a string", px::Number::numberWithInt(5) },
        { "empty text", object("") },
        { "absent", nullptr },
    };
    for (const Case& row : cases) {
        std::string threadName = uniqueThreadName("fallback");
        std::string expectedPath;
        px::Ref<px::URL> url;
        onThread(threadName.c_str(), [&] {
            // Worked out on the new thread because the file name contains that thread's name.
            expectedPath = "/var/tmp/" + logFileName();
            px::Ref<px::Dictionary> dictionary = attributes({});
            // For the "absent" row the key is left out altogether, which differs from a key with
            // an unsuitable value.
            if (row.directory)
                dictionary->setObject(row.directory.get(), PX_STR("directory"));
            url = APXLogDestination::fileURLForAttributes(dictionary.get());
        });
        EXPECT_EQ(utf8(url.get()), "file://" + expectedPath) << row.name;
        // No destination was made here: asking for the file URL is enough to create the file,
        // which is why each row has something to remove.
        EXPECT_TRUE(fs::is_regular_file(expectedPath)) << row.name;
        std::remove(expectedPath.c_str());
    }
}

TEST_F(APXLogDestinationTest, ThreadPartOfTheFileName)
{
    std::string process = px::ProcessInfo::processInfo()->processName()->utf8();
    // Slashes become underscores and dots stay, so "../../etc/x" turns into ".._.._etc_x", a
    // single file name inside the directory. An empty name is treated like none at all.
    struct Case {
        const char* name;
        const char* threadName; // null: unnamed
        std::string expectedThreadPart; // empty: the thread object's address
    } cases[] = {
        { "named thread", "spooler", "spooler" },
        { "slashes cannot leave the directory", "../../etc/x", ".._.._etc_x" },
        { "empty name counts as unnamed", "", "" },
        { "unnamed thread", nullptr, "" },
    };
    for (const Case& row : cases) {
        std::string expected;
        px::Ref<px::URL> url;
        onThread(row.threadName, [&] {
            std::string threadPart = row.expectedThreadPart;
            if (threadPart.empty()) {
                char address[32];
                std::snprintf(address, sizeof address, "%p", static_cast<const void*>(px::Thread::currentThread()));
                threadPart = address;
            }
            expected = "file://" + m_directory + "/" + process + "-" + threadPart + ".log";
            url = APXLogDestination::fileURLForAttributes(fileAttributes().get());
        });
        EXPECT_EQ(utf8(url.get()), expected) << row.name;
    }
    // Nothing was written outside the directory.
    EXPECT_FALSE(fs::exists("/etc/x.log"));
}

TEST_F(APXLogDestinationTest, MaxSizeAttribute)
{
    // Strings are read as numbers, with leading spaces skipped; text that is no number, a boolean
    // and a missing value give 0. Negative values are kept as they are. The expected values have
    // exact float representations, so comparing with == is reliable.
    struct Case {
        const char* name;
        px::Ref<px::Object> maxSize;
        float expected;
    } cases[] = {
        { "integer number", px::Number::numberWithInt(15), 15.0f },
        { "floating number", px::Number::numberWithDouble(0.5), 0.5f },
        { "numeric string", object("2.5"), 2.5f },
        { "numeric string with leading space", object("  7"), 7.0f },
        { "text that is no number", object("big"), 0.0f },
        { "negative", px::Number::numberWithInt(-3), -3.0f },
        { "a boolean is no number", px::Boolean::trueValue(), 0.0f },
        { "absent", nullptr, 0.0f },
    };
    for (const Case& row : cases) {
        px::Ref<px::Dictionary> dictionary = fileAttributes();
        if (row.maxSize)
            dictionary->setObject(row.maxSize.get(), PX_STR("maxSize"));
        px::Ref<APXLogDestination> destination = APXLogDestination::destinationWithDictionary(dictionary.get());
        ASSERT_TRUE(destination) << row.name;
        EXPECT_EQ(destination->maxSize(), row.expected) << row.name;
    }
}

// The size test before each line: a file longer than the limit is emptied
// and gets the banner, then the line. Files are made at exact lengths with
// truncate(), so even the 15-mebibyte rows cost nothing.
TEST_F(APXLogDestinationTest, TruncationBoundary)
{
    // Three lines of 65 characters, each with a line break: 3 * 66 = 198 bytes. The middle line is
    // 27 + 11 + 27 characters, counting the spaces around the word.
    const std::string banner = std::string(65, '=') + "\n" + std::string(27, '=') + " TRUNCATED " + std::string(27, '=')
        + "\n" + std::string(65, '=') + "\n";
    ASSERT_EQ(banner.size(), 198u);
    const std::string line = " Foo: next\n";

    // The limit counts mebibytes: 15 * 1,048,576 = 15,728,640 bytes, 2.5 gives 2,621,440 and
    // 1/1024 gives 1,024. Only a length above the limit truncates, so the exact length keeps the
    // file. Zero, a negative value or no value switches the test off.
    struct Case {
        const char* name;
        px::Ref<px::Object> maxSize; // null: no limit
        off_t length;
        bool truncated;
    } cases[] = {
        { "1 KiB limit, exactly at it", px::Number::numberWithDouble(1.0 / 1024), 1024, false },
        { "1 KiB limit, one byte over", px::Number::numberWithDouble(1.0 / 1024), 1025, true },
        { "15 MiB, exactly 15,728,640 bytes", px::Number::numberWithInt(15), 15728640, false },
        { "15 MiB, one byte more", px::Number::numberWithInt(15), 15728641, true },
        { "\"2.5\" as text, at the limit", object("2.5"), 2621440, false },
        { "\"2.5\" as text, one byte over", object("2.5"), 2621441, true },
        { "no limit", nullptr, 15728641, false },
        { "zero is no limit", px::Number::numberWithInt(0), 4096, false },
        { "negative is no limit", px::Number::numberWithInt(-1), 4096, false },
    };
    for (const Case& row : cases) {
        std::remove(m_logPath.c_str());
        px::Ref<px::Dictionary> dictionary = fileAttributes();
        if (row.maxSize)
            dictionary->setObject(row.maxSize.get(), PX_STR("maxSize"));
        px::Ref<APXLogDestination> destination = APXLogDestination::destinationWithDictionary(dictionary.get());
        ASSERT_TRUE(destination) << row.name;
        // The file is stretched after the destination was built, so the length has to be measured
        // when the event is sent; a size remembered from creation would still be 0.
        ASSERT_EQ(truncate(m_logPath.c_str(), row.length), 0) << row.name;

        destination->sendEvent(event("next").get());
        if (row.truncated) {
            EXPECT_EQ(readFile(m_logPath), banner + line) << row.name;
            continue;
        }
        // An untruncated file has to grow by exactly the 11 bytes of the line. Only the tail is
        // read back, which avoids loading 15 MiB of zero bytes.
        ASSERT_EQ(fs::file_size(m_logPath), static_cast<uintmax_t>(row.length) + line.size()) << row.name;
        std::ifstream stream(m_logPath, std::ios::binary);
        stream.seekg(row.length);
        std::string tail(line.size(), '\0');
        stream.read(tail.data(), static_cast<std::streamsize>(tail.size()));
        EXPECT_EQ(tail, line) << row.name;
    }
}

TEST_F(APXLogDestinationTest, RemovedLogFileIsNotCreatedAgain)
{
    px::Ref<APXLogDestination> destination = APXLogDestination::destinationWithDictionary(fileAttributes().get());
    ASSERT_TRUE(destination);
    ASSERT_EQ(std::remove(m_logPath.c_str()), 0);
    // The file is created when the destination is built, not when an event is sent. Once it is
    // gone the event is dropped without an exception and a new handle cannot be had.
    destination->sendEvent(event("lost").get());
    EXPECT_FALSE(fs::exists(m_logPath));
    EXPECT_EQ(destination->newFileHandle(), nullptr);
}

TEST_F(APXLogDestinationTest, NewFileHandleEachTime)
{
    px::Ref<APXLogDestination> destination = APXLogDestination::destinationWithDictionary(fileAttributes().get());
    ASSERT_TRUE(destination);
    px::Ref<px::FileHandle> first = destination->newFileHandle();
    px::Ref<px::FileHandle> second = destination->newFileHandle();
    // Both handles are alive at once, so their descriptors have to differ. A stream destination
    // keeps one handle and returns it again; a file destination keeps none, hence the null
    // fileHandle().
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_NE(first->fileDescriptor(), second->fileDescriptor());
    EXPECT_EQ(destination->fileHandle(), nullptr);
}

// With standard error closed, the log file must not take descriptor 2:
// stream lines from other threads would land in it.
TEST_F(APXLogDestinationTest, LogFileNeverTakesAStandardStreamNumber)
{
    px::Ref<APXLogDestination> destination;
    int handleDescriptor = -1;
    bool standardErrorStayedClosed = false;
    {
        // open() hands out the lowest free number, so with descriptor 2 closed a plain open of the
        // log file could receive exactly 2. The handle therefore has to end up above 2.
        RedirectedDescriptor closed(2, -1);
        destination = APXLogDestination::destinationWithDictionary(fileAttributes().get());
        if (destination) {
            px::Ref<px::FileHandle> handle = destination->newFileHandle();
            handleDescriptor = handle ? handle->fileDescriptor() : -1;
            handle = nullptr;
            destination->sendEvent(event("written").get());
        }
        // Has to be asked inside the scope, because afterwards descriptor 2 is open again. EBADF
        // means that neither creating the destination nor writing the event left anything on that
        // number.
        standardErrorStayedClosed = fcntl(2, F_GETFD) < 0 && errno == EBADF;
    }
    ASSERT_TRUE(destination);
    EXPECT_GT(handleDescriptor, 2);
    EXPECT_TRUE(standardErrorStayedClosed);
    EXPECT_EQ(readFile(m_logPath), " Foo: written\n");
}

// Something planted at the log file's path in the shared directory is never
// followed, written or given a new mode.
TEST_F(APXLogDestinationTest, PlantedPathsAreNotFollowed)
{
    const std::string target = m_directory + "/target";
    // The target starts with known contents and mode 0600, so a write or a mode change through the
    // link would show. For the dangling link the sign would be a new file called "nothing".
    // Opening a named pipe for writing can block when nobody reads it, so that row also shows that
    // creation returns.
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> plant;
    } cases[] = {
        { "symbolic link to a file", [&](const std::string& path) { symlink(target.c_str(), path.c_str()); } },
        { "dangling symbolic link",
            [&](const std::string& path) { symlink((m_directory + "/nothing").c_str(), path.c_str()); } },
        { "named pipe", [](const std::string& path) { mkfifo(path.c_str(), 0666); } },
        { "directory", [](const std::string& path) { fs::create_directory(path); } },
    };
    for (const Case& row : cases) {
        writeFile(target, "secret\n");
        chmod(target.c_str(), 0600);
        row.plant(m_logPath);

        EXPECT_EQ(APXLogDestination::destinationWithDictionary(fileAttributes().get()), nullptr) << row.name;
        EXPECT_EQ(readFile(target), "secret\n") << row.name;
        struct stat status;
        ASSERT_EQ(stat(target.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0600u) << row.name;
        EXPECT_FALSE(fs::exists(m_directory + "/nothing")) << row.name;

        std::error_code ignored;
        // Removes what was planted, be it a link, a pipe or a directory, so the next row can use
        // the same path. For a symbolic link only the link goes and the target stays.
        fs::remove_all(m_logPath, ignored);
    }
}

TEST_F(APXLogDestinationTest, LinkPlantedAfterCreationIsNotFollowed)
{
    const std::string target = m_directory + "/target";
    writeFile(target, "secret\n");
    px::Ref<APXLogDestination> destination = APXLogDestination::destinationWithDictionary(fileAttributes().get());
    ASSERT_TRUE(destination);
    // The path is exchanged while the destination lives, so the check made at creation cannot
    // help: the path has to be examined again for the write and for a new handle.
    std::remove(m_logPath.c_str());
    ASSERT_EQ(symlink(target.c_str(), m_logPath.c_str()), 0);

    destination->sendEvent(event("redirected?").get());
    EXPECT_EQ(readFile(target), "secret\n");
    EXPECT_EQ(destination->newFileHandle(), nullptr);
}

// ---- Formatters -------------------------------------------------------------------------

TEST_F(APXLogDestinationTest, BuiltInFormattersRegisterOnFirstUse)
{
    struct Case {
        const CFStringRef name;
        const std::type_info& expectedClass;
    } cases[] = {
        { kPXDefaultTransformerName, typeid(APXLogEventTransformer) },
        { kPXSimplifiedTransformerName, typeid(APXSimplifiedLogEventTransformer) },
    };
    // transformer() is called before the registry is asked, so the lookup by name has to find the
    // very object the destination uses. typeid compares the exact class, where a dynamic_cast
    // would also accept a subclass.
    for (const Case& row : cases) {
        px::Ref<APXLogDestination> destination = APXLogDestination::destinationWithDictionary(
            attributes({ { "stream", object("null") }, { "transformer", const_cast<px::String*>(row.name) } }).get());
        ASSERT_TRUE(destination);
        px::Ref<px::ValueTransformer> formatter = destination->transformer();
        ASSERT_TRUE(formatter) << utf8(row.name);
        EXPECT_TRUE(typeid(*formatter) == row.expectedClass) << utf8(row.name);
        EXPECT_EQ(px::ValueTransformer::valueTransformerForName(row.name), formatter) << utf8(row.name);
    }
    // An absent name means the default formatter.
    px::Ref<APXLogDestination> unnamed
        = APXLogDestination::destinationWithDictionary(attributes({ { "stream", object("null") } }).get());
    EXPECT_EQ(unnamed->transformer(), px::ValueTransformer::valueTransformerForName(kPXDefaultTransformerName));
}

// A formatter that gives something other than a string.
class NumberTransformer : public px::ValueTransformer {
public:
    px::Ref<px::Object> transformedValue(px::Object*) const override { return px::Number::numberWithInt(42); }
};

// A client's formatter, registered under a name of its own.
class ShoutingTransformer : public px::ValueTransformer {
public:
    // Returns null for a value that is not an event or has no message; otherwise the whole message
    // in capitals, without function name or indentation.
    px::Ref<px::Object> transformedValue(px::Object* value) const override
    {
        auto* event = dynamic_cast<APXLogEvent*>(value);
        return event && event->message() ? event->message()->uppercaseString() : nullptr;
    }
};

TEST_F(APXLogDestinationTest, LineComesFromTheNamedFormatter)
{
    std::string pid = std::to_string(getpid());
    px::Ref<px::String> shouting = text("com.example.shouting-" + pid);
    px::Ref<px::String> number = text("com.example.number-" + pid);
    px::ValueTransformer::setValueTransformer(px::make<ShoutingTransformer>().get(), shouting.get());
    px::ValueTransformer::setValueTransformer(px::make<NumberTransformer>().get(), number.get());

    // `expected` is null in the rows that fall back to the event's description, since that text is
    // known only once the event exists. The flag decides which one is used, so the null pointer is
    // never turned into a string.
    struct Case {
        const char* name;
        px::Ref<px::Object> transformer;
        bool expectDescription;
        const char* expected;
    } cases[] = {
        { "client formatter", shouting, false, "HELLO\nWORLD\n" },
        { "simplified formatter keeps line breaks", const_cast<px::String*>(kPXSimplifiedTransformerName), false,
            "hello\nworld\n" },
        { "unregistered name writes the description", object("com.example.unregistered-" + pid), true, nullptr },
        { "formatter giving no string writes the description", number, true, nullptr },
        { "a name that is no string counts as absent", px::Number::numberWithInt(1), false,
            "  Foo: hello\n     : world\n" },
    };
    for (const Case& row : cases) {
        std::remove(m_logPath.c_str());
        px::Ref<APXLogDestination> destination = APXLogDestination::destinationWithDictionary(
            fileAttributes({ { "transformer", row.transformer } }).get());
        ASSERT_TRUE(destination) << row.name;
        px::Ref<APXLogEvent> logged = event("hello\nworld", "Foo", 2);
        destination->sendEvent(logged.get());
        std::string expected = row.expectDescription ? logged->description()->utf8() + "\n" : row.expected;
        EXPECT_EQ(readFile(m_logPath), expected) << row.name;
    }
    px::ValueTransformer::setValueTransformer(nullptr, shouting.get());
    px::ValueTransformer::setValueTransformer(nullptr, number.get());
}

// Lines reach the file as the UTF-8 of the formatted text, whatever its
// characters and length: the expected bytes are worked out by hand from the
// UTF-8 encoding (RFC 3629), with U+FFFD (EF BF BD) for an unpaired surrogate.
TEST_F(APXLogDestinationTest, LinesAreWrittenAsUTF8)
{
    // 600 repeats of three UTF-16 units, 1,800 units in all, which take 2,400 bytes in UTF-8
    // because the accented letter needs two. The unit count and the byte count differ, so a length
    // taken from the wrong one would cut the line.
    std::u16string longMixed;
    std::string longMixedUTF8;
    for (int index = 0; index < 600; ++index) {
        longMixed += u"ab\u00e9";
        longMixedUTF8 += "ab\xc3\xa9";
    }
    struct Case {
        const char* name;
        std::u16string message;
        std::string expected;
    } cases[] = {
        { "empty", u"", "" },
        { "seven ASCII units", u"abcdefg", "abcdefg" },
        { "eight ASCII units", u"abcdefgh", "abcdefgh" },
        { "seventeen ASCII units", u"abcdefghijklmnopq", "abcdefghijklmnopq" },
        { "two-byte character after a full chunk", u"abcdefgh\u00fc", "abcdefgh\xc3\xbc" },
        { "three-byte character inside a chunk", u"abc\u20acdefghij", "abc\xe2\x82\xac" "defghij" },
        { "surrogate pair", u"x\U0001F600y", "x\xf0\x9f\x98\x80y" },
        { "lone high surrogate at the end", std::u16string(u"ab") + char16_t(0xD83D), "ab\xef\xbf\xbd" },
        { "lone low surrogate", std::u16string(u"a") + char16_t(0xDE00) + u"b", "a\xef\xbf\xbd" "b" },
        { "high surrogate before a letter", std::u16string(1, char16_t(0xD83D)) + u"abcdefgh",
            "\xef\xbf\xbd" "abcdefgh" },
        { "line longer than the inline buffer", longMixed, longMixedUTF8 },
    };
    px::Ref<APXLogDestination> destination = APXLogDestination::destinationWithDictionary(
        fileAttributes({ { "transformer", const_cast<px::String*>(kPXSimplifiedTransformerName) } }).get());
    ASSERT_TRUE(destination);
    for (const Case& row : cases) {
        // Empties the file but keeps it, because the destination, built once for all rows, does
        // not create its file again.
        std::ofstream(m_logPath, std::ios::trunc).close();
        px::Ref<px::String> message = px::String::withUTF16(row.message);
        destination->sendEvent(APXLogEvent::eventWithMessage(message.get()).get());
        EXPECT_EQ(readFile(m_logPath), row.expected + "\n") << row.name;
    }
}

// A destination keeps using the formatter it found only while the registry
// is unchanged: a registration, a replacement or a removal made between two
// lines decides the next line.
TEST_F(APXLogDestinationTest, RegistryChangesReachTheNextLine)
{
    px::Ref<px::String> name = text("com.example.changing-" + std::to_string(getpid()));
    // One destination serves all the steps. Making a new one for each step would look up the
    // formatter afresh and hide one that is kept too long.
    px::Ref<APXLogDestination> destination
        = APXLogDestination::destinationWithDictionary(fileAttributes({ { "transformer", name } }).get());
    ASSERT_TRUE(destination);
    px::Ref<APXLogEvent> logged = event("hello", "Foo", 1);
    std::string description = logged->description()->utf8() + "\n";

    struct Step {
        const char* name;
        px::Ref<px::ValueTransformer> registered;
        std::string expected;
    } steps[] = {
        { "not yet registered", nullptr, description },
        { "registered", px::make<ShoutingTransformer>(), "HELLO\n" },
        { "replaced", px::make<APXSimplifiedLogEventTransformer>(), "hello\n" },
        { "removed", nullptr, description },
    };
    for (const Step& step : steps) {
        // A null formatter takes the name out of the registry, so the first and last steps both
        // fall back to the event's description.
        px::ValueTransformer::setValueTransformer(step.registered.get(), name.get());
        std::remove(m_logPath.c_str());
        // The test makes the empty file itself, since sendEvent() drops the event when the file is
        // missing.
        std::ofstream(m_logPath).close();
        destination->sendEvent(logged.get());
        EXPECT_EQ(readFile(m_logPath), step.expected) << step.name;
    }
}

// ---- Identity ---------------------------------------------------------------------------

TEST_F(APXLogDestinationTest, EqualityFollowsTheURL)
{
    px::Ref<APXLogDestination> stderrPlain
        = APXLogDestination::destinationWithDictionary(attributes({ { "stream", object("stderr") } }).get());
    px::Ref<APXLogDestination> stderrSimplified
        = APXLogDestination::destinationWithDictionary(APXLogDestination::errorDestinationDictionary().get());
    px::Ref<APXLogDestination> standardOutput
        = APXLogDestination::destinationWithDictionary(attributes({ { "stream", object("stdout") } }).get());
    px::Ref<APXLogDestination> fileSmall = APXLogDestination::destinationWithDictionary(
        fileAttributes({ { "maxSize", px::Number::numberWithInt(1) } }).get());
    px::Ref<APXLogDestination> fileLarge = APXLogDestination::destinationWithDictionary(
        fileAttributes({ { "maxSize", px::Number::numberWithInt(9) } }).get());
    ASSERT_TRUE(stderrPlain && stderrSimplified && standardOutput && fileSmall && fileLarge);

    // Transformer and size limit play no part in equality; the URL alone decides. Equal
    // destinations have to return equal hashes as well, or a hashed set could hold both.
    EXPECT_TRUE(stderrPlain->isEqual(stderrSimplified.get()));
    EXPECT_EQ(stderrPlain->hash(), stderrSimplified->hash());
    EXPECT_TRUE(fileSmall->isEqual(fileLarge.get()));
    EXPECT_EQ(fileSmall->hash(), fileLarge->hash());
    EXPECT_FALSE(stderrPlain->isEqual(standardOutput.get()));
    EXPECT_FALSE(stderrPlain->isEqual(fileSmall.get()));
    // A destination is not equal to its own URL object, although the two lead to the same URL: the
    // other object has to be a destination too.
    EXPECT_FALSE(stderrPlain->isEqual(stderrPlain->URL()));
    EXPECT_FALSE(stderrPlain->isEqual(nullptr));

    // In a set, the first of two equal destinations stays.
    px::Ref<px::Set> set = px::Set::mutableSet();
    for (APXLogDestination* destination :
        { stderrPlain.get(), stderrSimplified.get(), standardOutput.get(), fileSmall.get(), fileLarge.get() })
        set->addObject(destination);
    // Five destinations with three URLs: standard error twice, standard output once and the log
    // file twice.
    EXPECT_EQ(set->count(), 3);
}

TEST_F(APXLogDestinationTest, Description)
{
    px::Ref<APXLogDestination> destination
        = APXLogDestination::destinationWithDictionary(APXLogDestination::errorDestinationDictionary().get());
    // The address is printed with the same %p format that the description is expected to use, so
    // the two texts can be compared directly.
    char expected[96];
    std::snprintf(expected, sizeof expected, "<APXLogDestination: %p> stderr:reserved",
        static_cast<const void*>(destination.get()));
    EXPECT_EQ(utf8(destination->description().get()), expected);
}

} // namespace
