#include <PXCore/cups/APXCUPSEnvironment.h>

#include <PXCore/foundation/CFPreferences.h>
#include <PXCore/foundation/Data.h>
#include <PXCore/foundation/Number.h>
#include <PXCore/foundation/ProcessInfo.h>

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using px::Ref;
using px::String;
using pxtest::CapturedStandardError;
using pxtest::writeFile;

std::string text(const px::String* string) { return string ? string->utf8() : "<null>"; }
Ref<String> str(const char* utf8) { return String::withUTF8(utf8); }

const std::string fixtures = PXCORE_FIXTURES_DIR;
// Laid out by the test build from fixtures/bundle/Test.bundle.
const std::string testBundlePath = PXCORE_BINARY_DIR "/fixtures/Test.bundle";

Ref<px::Array> argumentsOf(const std::vector<const char*>& arguments)
{
    Ref<px::Array> array = px::Array::mutableArray();
    for (const char* argument : arguments)
        array->addObject(str(argument).get());
    return array;
}

// The six arguments cupsd gives a filter that reads the job on standard
// input, and the seventh that names the job file.
std::vector<const char*> filterArguments(const char* options = "")
{
    return { "Queue", "17", "alice", "Report", "1", options };
}

// A mutable dictionary of variables, so that a test can change one after the
// environment was made.
Ref<px::Dictionary> variablesOf(std::initializer_list<std::pair<const char*, const char*>> variables)
{
    Ref<px::Dictionary> dictionary = px::Dictionary::mutableDictionary();
    for (const auto& [name, value] : variables)
        dictionary->setObject(str(value).get(), str(name).get());
    return dictionary;
}

Ref<APXCUPSEnvironment> environmentWith(const std::vector<const char*>& arguments,
    std::initializer_list<std::pair<const char*, const char*>> variables = {})
{
    return APXCUPSEnvironment::initWithArguments(argumentsOf(arguments).get(), variablesOf(variables).get());
}

bool isOpen(int descriptor)
{
    return ::fcntl(descriptor, F_GETFD) != -1;
}

std::string readAll(int descriptor)
{
    std::string contents;
    char buffer[256];
    ssize_t count;
    while ((count = ::read(descriptor, buffer, sizeof(buffer))) > 0)
        contents.append(buffer, static_cast<size_t>(count));
    return contents;
}

// Puts descriptor `descriptor` back as it was (open on the same file, or
// closed) when the object goes.
class SavedDescriptor {
public:
    explicit SavedDescriptor(int descriptor)
        : m_descriptor(descriptor)
        , m_saved(::fcntl(descriptor, F_DUPFD_CLOEXEC, 10))
    {
    }
    ~SavedDescriptor()
    {
        if (m_saved >= 0) {
            ::dup2(m_saved, m_descriptor);
            ::close(m_saved);
        } else {
            ::close(m_descriptor);
        }
    }
    SavedDescriptor(const SavedDescriptor&) = delete;
    SavedDescriptor& operator=(const SavedDescriptor&) = delete;

private:
    int m_descriptor;
    int m_saved;
};

CFStringRef appleLanguagesKey() { return CFSTR("AppleLanguages"); }

Ref<px::Object> appleLanguages()
{
    return px::adoptCF(px::objectFromCF(CFPreferencesCopyValue(
        appleLanguagesKey(), kCFPreferencesCurrentApplication, kCFPreferencesAnyUser, kCFPreferencesAnyHost)));
}

void setAppleLanguages(const px::Object* value)
{
    CFPreferencesSetValue(
        appleLanguagesKey(), value, kCFPreferencesCurrentApplication, kCFPreferencesAnyUser, kCFPreferencesAnyHost);
}

// Making an environment changes the process's preferred language and message
// locale; every test leaves both as it found them.
class APXCUPSEnvironmentTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_savedLanguages = appleLanguages();
        m_savedMessagesLocale = std::setlocale(LC_MESSAGES, nullptr);
    }
    void TearDown() override
    {
        setAppleLanguages(m_savedLanguages.get());
        std::setlocale(LC_MESSAGES, m_savedMessagesLocale.c_str());
    }

private:
    Ref<px::Object> m_savedLanguages;
    std::string m_savedMessagesLocale;
};

// ---- Handles ----------------------------------------------------------------------

TEST_F(APXCUPSEnvironmentTest, TheNumberOfArgumentsChoosesTheHandles)
{
    pxtest::TemporaryDirectory directory("environment");
    std::string jobFile = directory.path("job.txt");
    writeFile(jobFile, "the job's data\n");

    std::vector<const char*> five = { "Queue", "17", "alice", "Report", "1" };
    std::vector<const char*> six = filterArguments();
    std::vector<const char*> seven = filterArguments();
    seven.push_back(jobFile.c_str());
    std::vector<const char*> eight = seven;
    eight.push_back("extra");

    px::FileHandle* standardInput = px::FileHandle::fileHandleWithStandardInput().get();
    px::FileHandle* standardOutput = px::FileHandle::fileHandleWithStandardOutput().get();
    px::FileHandle* standardError = px::FileHandle::fileHandleWithStandardError().get();

    // The CUPS filter convention: 6 arguments read the job on standard input,
    // 7 from the file of argument 6; any other count opens nothing.
    struct Case {
        const char* row;
        const std::vector<const char*>& arguments;
        bool hasStandardInput;
        bool readsJobFile;
        bool hasOutputAndStatus;
        const char* jobFilePath;
    } cases[] = {
        { "five arguments", five, false, false, false, nullptr },
        { "six arguments", six, true, false, true, nullptr },
        { "seven arguments", seven, false, true, true, jobFile.c_str() },
        { "eight arguments", eight, false, false, false, jobFile.c_str() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        Ref<APXCUPSEnvironment> environment = environmentWith(c.arguments);
        ASSERT_TRUE(environment);
        if (c.readsJobFile) {
            ASSERT_NE(environment->inputHandle(), nullptr);
            EXPECT_NE(environment->inputHandle(), standardInput);
            Ref<px::Data> data = environment->inputHandle()->readDataToEndOfFile();
            ASSERT_TRUE(data);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(data->bytes()), static_cast<size_t>(data->length())), "the job's data\n");
        } else {
            EXPECT_EQ(environment->inputHandle(), c.hasStandardInput ? standardInput : nullptr);
        }
        EXPECT_EQ(environment->outputHandle(), c.hasOutputAndStatus ? standardOutput : nullptr);
        EXPECT_EQ(environment->statusReportHandle(), c.hasOutputAndStatus ? standardError : nullptr);
        EXPECT_EQ(text(environment->jobFilePath()), c.jobFilePath ? c.jobFilePath : "<null>");
    }
}

TEST_F(APXCUPSEnvironmentTest, GivenHandlesAreUsedWhateverTheNumberOfArguments)
{
    Ref<px::FileHandle> input = px::FileHandle::fileHandleWithNullDevice();
    Ref<px::FileHandle> output = px::FileHandle::fileHandleWithNullDevice();
    Ref<px::FileHandle> status = px::FileHandle::fileHandleWithNullDevice();

    // Seven arguments naming a missing file: a given input handle means the
    // file is never opened.
    std::vector<const char*> seven = filterArguments();
    seven.push_back("/nonexistent/job");
    std::vector<const char*> five = { "Queue", "17", "alice", "Report", "1" };
    for (const auto* arguments : { &seven, &five }) {
        SCOPED_TRACE(std::to_string(arguments->size()) + " arguments");
        Ref<APXCUPSEnvironment> environment = APXCUPSEnvironment::initWithArguments(
            argumentsOf(*arguments).get(), variablesOf({}).get(), input.get(), output.get(), status.get());
        ASSERT_TRUE(environment);
        EXPECT_EQ(environment->inputHandle(), input.get());
        EXPECT_EQ(environment->outputHandle(), output.get());
        EXPECT_EQ(environment->statusReportHandle(), status.get());
    }

    // One handle given, the others from the convention.
    Ref<APXCUPSEnvironment> environment = APXCUPSEnvironment::initWithArguments(
        argumentsOf(filterArguments()).get(), variablesOf({}).get(), nullptr, output.get(), nullptr);
    ASSERT_TRUE(environment);
    EXPECT_EQ(environment->inputHandle(), px::FileHandle::fileHandleWithStandardInput().get());
    EXPECT_EQ(environment->outputHandle(), output.get());
    EXPECT_EQ(environment->statusReportHandle(), px::FileHandle::fileHandleWithStandardError().get());
}

TEST_F(APXCUPSEnvironmentTest, NoEnvironmentWithoutItsContainersOrItsJobFile)
{
    pxtest::TemporaryDirectory directory("environment");
    std::string unreadable = directory.path("unreadable");
    writeFile(unreadable, "x");
    ::chmod(unreadable.c_str(), 0);

    struct Case {
        const char* row;
        const char* jobFile;
    } cases[] = {
        { "missing job file", "/nonexistent/job" },
        { "job file is a directory", "/" },
        { "empty job file path", "" },
    };
    for (const Case& c : cases) {
        std::vector<const char*> seven = filterArguments();
        seven.push_back(c.jobFile);
        EXPECT_FALSE(environmentWith(seven)) << c.row;
    }
    // Root reads any file whatever its mode, so this row counts only for
    // other users.
    if (::geteuid() != 0) {
        std::vector<const char*> seven = filterArguments();
        seven.push_back(unreadable.c_str());
        EXPECT_FALSE(environmentWith(seven)) << "job file without read permission";
    }
    // Argument 6 that is no string at all.
    Ref<px::Array> arguments = argumentsOf(filterArguments());
    arguments->addObject(px::Number::numberWithInt(6).get());
    EXPECT_FALSE(APXCUPSEnvironment::initWithArguments(arguments.get(), variablesOf({}).get()));

    EXPECT_FALSE(APXCUPSEnvironment::initWithArguments(nullptr, variablesOf({}).get()));
    EXPECT_FALSE(APXCUPSEnvironment::initWithArguments(argumentsOf(filterArguments()).get(), nullptr));
}

TEST_F(APXCUPSEnvironmentTest, TheJobFileHandleClosesItsFileAndStandardStreamsStayOpen)
{
    pxtest::TemporaryDirectory directory("environment");
    std::string jobFile = directory.path("job.txt");
    writeFile(jobFile, "data");
    std::vector<const char*> seven = filterArguments();
    seven.push_back(jobFile.c_str());

    Ref<APXCUPSEnvironment> environment = environmentWith(seven);
    ASSERT_TRUE(environment);
    int descriptor = environment->inputHandle()->fileDescriptor();
    ASSERT_GE(descriptor, 0);
    ASSERT_TRUE(isOpen(descriptor));
    environment = nullptr;
    EXPECT_FALSE(isOpen(descriptor)) << "the job file's descriptor outlived the environment";

    environment = environmentWith(filterArguments());
    ASSERT_TRUE(environment);
    environment = nullptr;
    for (int standard : { STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO })
        EXPECT_TRUE(isOpen(standard)) << "descriptor " << standard;
}

TEST_F(APXCUPSEnvironmentTest, BackAndSideChannelHandlesUseDescriptorsThreeAndFourAndNeverCloseThem)
{
    struct Case {
        const char* row;
        int descriptor;
        px::FileHandle* (APXCUPSEnvironment::*handle)();
    } cases[] = {
        { "back channel", 3, &APXCUPSEnvironment::backChannelHandle },
        { "side channel", 4, &APXCUPSEnvironment::sideChannelHandle },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        SavedDescriptor saved(c.descriptor);
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        // Ends above the channels, which pipe() may otherwise hand out.
        for (int& end : pipeEnds) {
            int moved = ::fcntl(end, F_DUPFD_CLOEXEC, 10);
            ::close(end);
            end = moved;
        }
        ASSERT_EQ(::dup2(pipeEnds[1], c.descriptor), c.descriptor);
        ::close(pipeEnds[1]);

        Ref<APXCUPSEnvironment> environment = environmentWith(filterArguments());
        ASSERT_TRUE(environment);
        px::FileHandle* handle = (environment.get()->*c.handle)();
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(handle->fileDescriptor(), c.descriptor);
        EXPECT_EQ((environment.get()->*c.handle)(), handle) << "made once and kept";
        EXPECT_TRUE(handle->writeData(px::Data::withBytes("ping", 4).get()));
        environment = nullptr;

        EXPECT_TRUE(isOpen(c.descriptor)) << "the environment closed the scheduler's channel";
        ::close(c.descriptor);
        EXPECT_EQ(readAll(pipeEnds[0]), "ping");
        ::close(pipeEnds[0]);
    }
}

TEST_F(APXCUPSEnvironmentTest, ChannelHandlesExistWhenTheDescriptorIsNotOpen)
{
    SavedDescriptor saved(4);
    ::close(4);
    Ref<APXCUPSEnvironment> environment = environmentWith(filterArguments());
    ASSERT_TRUE(environment);
    px::FileHandle* handle = environment->sideChannelHandle();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->fileDescriptor(), 4);
    errno = 0;
    EXPECT_FALSE(handle->writeData(px::Data::withBytes("x", 1).get()));
    EXPECT_EQ(errno, EBADF);
}

// ---- Arguments ------------------------------------------------------------------------

TEST_F(APXCUPSEnvironmentTest, ArgumentAtIndexStaysInsideTheVector)
{
    Ref<px::Array> arguments = argumentsOf(filterArguments("Duplex=None"));
    arguments->replaceObjectAtIndex(2, px::Number::numberWithInt(7).get());
    Ref<APXCUPSEnvironment> environment = APXCUPSEnvironment::initWithArguments(arguments.get(), variablesOf({}).get());
    ASSERT_TRUE(environment);

    struct Case {
        int32_t index;
        const char* expected;
    } cases[] = {
        { 0, "Queue" },
        { 5, "Duplex=None" },
        { 6, "<null>" }, // equal to the number of arguments
        { 7, "<null>" },
        { -1, "<null>" },
        { INT32_MIN, "<null>" },
        { INT32_MAX, "<null>" },
        { 2, "<null>" }, // an element that is no string
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(environment->argumentAtIndex(c.index)), c.expected) << "index " << c.index;

    EXPECT_EQ(environment->arguments(), arguments.get()) << "retained, not copied";
    EXPECT_EQ(text(environment->jobTitle()), "Report");
    EXPECT_EQ(text(environmentWith({ "Queue", "17", "alice" })->jobTitle()), "<null>");
}

TEST_F(APXCUPSEnvironmentTest, JobIDIsTheLeadingNumberOfArgumentOne)
{
    // The leading integer as px::String::integerValue reads it (white space
    // skipped, digits up to the first other character); values a job
    // identifier cannot have give 0.
    struct Case {
        const char* argument;
        uint32_t expected;
    } cases[] = {
        { "17", 17 },
        { "  42 copies", 42 },
        { "007", 7 },
        { "4294967295", 4294967295u },
        { "4294967296", 0 },
        { "-3", 0 },
        { "job", 0 },
        { "", 0 },
    };
    for (const Case& c : cases) {
        Ref<APXCUPSEnvironment> environment = environmentWith({ "Queue", c.argument, "alice", "Report", "1", "" });
        ASSERT_TRUE(environment);
        EXPECT_EQ(environment->jobID(), c.expected) << "argument 1 \"" << c.argument << "\"";
    }
    EXPECT_EQ(environmentWith({ "Queue" })->jobID(), 0u) << "no argument 1";
}

TEST_F(APXCUPSEnvironmentTest, CUPSOptionsIsNothingForAnAbsentEmptyOrBlankArgumentFive)
{
    struct Case {
        const char* row;
        std::vector<const char*> arguments;
    } cases[] = {
        { "no argument 5", { "Queue", "17", "alice", "Report", "1" } },
        { "empty argument 5", filterArguments("") },
        { "blank argument 5", filterArguments("  \t \n") },
    };
    for (const Case& c : cases) {
        Ref<APXCUPSEnvironment> environment = environmentWith(c.arguments);
        ASSERT_TRUE(environment) << c.row;
        EXPECT_EQ(environment->CUPSOptions(), nullptr) << c.row << ", first call";
        EXPECT_EQ(environment->CUPSOptions(), nullptr) << c.row << ", second call";
    }
}

TEST_F(APXCUPSEnvironmentTest, CUPSOptionsParsesArgumentFiveOnceAndKeepsIt)
{
    Ref<APXCUPSEnvironment> environment = environmentWith(filterArguments("copies..n.=2 Duplex=DuplexNoTumble"));
    ASSERT_TRUE(environment);
    APXCUPSOptions* options = environment->CUPSOptions();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(text(options->stringRepresentation().get()), "copies..n.=2 Duplex=DuplexNoTumble");
    EXPECT_EQ(environment->CUPSOptions(), options);
}

// ---- Environment variables ----------------------------------------------------------------

TEST_F(APXCUPSEnvironmentTest, CUPSVersionReadsSoftware)
{
    // The first rows are the documented examples; the others follow the
    // scanner's rules (literal without regard to case, white space between
    // tokens skipped, text after the patch number ignored).
    struct Case {
        const char* software;
        uint32_t expected;
    } cases[] = {
        { "CUPS/1.3.9", 0x139 },
        { "CUPS/1.4.2", 0x142 },
        { "CUPS/1.4", 0x120 },
        { "cups/1.5.0", 0x150 },
        { nullptr, 0x120 },
        { "CUPS/2.4.2", 0x242 }, // what Debian 12's scheduler sets
        { "CUPS/1.3.0", 0x130 },
        { "  CUPS/ 1 . 4 . 1", 0x141 },
        { "CUPS/1.4.2rc1 (Linux)", 0x142 },
        { "CUPS/1.10.0", 0x1a0 }, // a minor version beyond one digit spills over
        { "CUPS 1.4.2", 0x120 },
        { "LPRng/1.4.2", 0x120 },
        { "CUPS/", 0x120 },
        { "CUPS/1..2", 0x120 },
        { "", 0x120 },
    };
    for (const Case& c : cases) {
        Ref<APXCUPSEnvironment> environment = c.software
            ? environmentWith(filterArguments(), { { "SOFTWARE", c.software } })
            : environmentWith(filterArguments());
        ASSERT_TRUE(environment);
        EXPECT_EQ(environment->CUPSVersion(), c.expected) << "SOFTWARE \"" << (c.software ? c.software : "<absent>")
                                                          << "\"";
    }

    // A value that is no string reads as absent.
    Ref<px::Dictionary> variables = variablesOf({});
    variables->setObject(px::Number::numberWithInt(0x142).get(), str("SOFTWARE").get());
    EXPECT_EQ(APXCUPSEnvironment::initWithArguments(argumentsOf(filterArguments()).get(), variables.get())
                  ->CUPSVersion(),
        0x120u);

    EXPECT_EQ(kPXCUPSVersion_1_3, 0x130u);
    EXPECT_EQ(kPXCUPSVersion_1_4, 0x140u);
    EXPECT_EQ(kPXCUPSVersion_1_5, 0x150u);
}

TEST_F(APXCUPSEnvironmentTest, SupportsIPPReasonsNeedsANewSchedulerAndAPPDForCUPSOnePointFour)
{
    const std::string cups14 = fixtures + "/ppd/env-cups14.ppd";
    const std::string cups15 = fixtures + "/ppd/env-cups15.ppd";
    const std::string withoutVersion = fixtures + "/ppd/minimal.ppd";
    struct Case {
        const char* row;
        const char* software;
        const std::string* ppd;
        bool expected;
    } cases[] = {
        { "CUPS 1.3.0 whatever the PPD file says", "CUPS/1.3.0", &cups14, false },
        { "CUPS 1.2.0 assumed", nullptr, &cups14, false },
        { "CUPS 1.3.1, last cupsVersion 1.4", "CUPS/1.3.1", &cups14, true },
        { "CUPS 1.3.1, last cupsVersion 1.5 after a 1.4", "CUPS/1.3.1", &cups15, false },
        { "CUPS 2.4.2, last cupsVersion 1.4", "CUPS/2.4.2", &cups14, true },
        { "no cupsVersion attribute", "CUPS/1.4.0", &withoutVersion, false },
        { "no PPD variable", "CUPS/1.4.0", nullptr, false },
    };
    for (const Case& c : cases) {
        Ref<px::Dictionary> variables = variablesOf({});
        if (c.software)
            variables->setObject(str(c.software).get(), str("SOFTWARE").get());
        if (c.ppd)
            variables->setObject(str(c.ppd->c_str()).get(), str("PPD").get());
        Ref<APXCUPSEnvironment> environment
            = APXCUPSEnvironment::initWithArguments(argumentsOf(filterArguments()).get(), variables.get());
        ASSERT_TRUE(environment);
        EXPECT_EQ(environment->supportsIPPReasons(), c.expected) << c.row;
    }
    Ref<APXCUPSEnvironment> missing = environmentWith(
        filterArguments(), { { "SOFTWARE", "CUPS/1.4.0" }, { "PPD", "/nonexistent/queue.ppd" } });
    EXPECT_FALSE(missing->supportsIPPReasons()) << "a PPD file that does not open";
}

TEST_F(APXCUPSEnvironmentTest, PPDFileIsOpenedOnFirstUseKeptAndRetriedAfterAFailure)
{
    Ref<px::Dictionary> variables = variablesOf({ { "PPD", "/nonexistent/queue.ppd" } });
    Ref<APXCUPSEnvironment> environment
        = APXCUPSEnvironment::initWithArguments(argumentsOf(filterArguments()).get(), variables.get());
    ASSERT_TRUE(environment);
    EXPECT_EQ(environment->PPDFile(), nullptr);

    // The variables are the caller's dictionary, not a copy: a PPD file that
    // appears later is opened at the next call.
    variables->setObject(str((fixtures + "/ppd/minimal.ppd").c_str()).get(), str("PPD").get());
    APXPPDFile* ppd = environment->PPDFile();
    ASSERT_NE(ppd, nullptr);
    EXPECT_TRUE(ppd->optionForName(PX_STR("PageSize")));
    EXPECT_EQ(environment->PPDFile(), ppd) << "kept";

    EXPECT_EQ(environmentWith(filterArguments())->PPDFile(), nullptr) << "no PPD variable";
    EXPECT_EQ(environmentWith(filterArguments(), { { "PPD", (fixtures + "/ppd/not-a-ppd.txt").c_str() } })->PPDFile(),
        nullptr)
        << "a file that is no PPD file";
}

TEST_F(APXCUPSEnvironmentTest, QueueNameAndDeviceURI)
{
    Ref<APXCUPSEnvironment> environment = environmentWith(
        filterArguments(), { { "PRINTER", "Office" }, { "DEVICE_URI", "ipp://printer.example:631/ipp/print" } });
    ASSERT_TRUE(environment);
    EXPECT_EQ(text(environment->queueName()), "Office");
    Ref<px::URL> uri = environment->deviceURI();
    ASSERT_TRUE(uri);
    EXPECT_EQ(text(uri->host().get()), "printer.example");
    EXPECT_EQ(text(uri->path().get()), "/ipp/print");

    Ref<APXCUPSEnvironment> bare = environmentWith(filterArguments(), { { "DEVICE_URI", "not a URI" } });
    EXPECT_FALSE(bare->deviceURI()) << "no valid URL";
    EXPECT_EQ(bare->queueName(), nullptr);
    EXPECT_FALSE(environmentWith(filterArguments())->deviceURI()) << "no variable";
}

// ---- Locale -----------------------------------------------------------------------------------

TEST_F(APXCUPSEnvironmentTest, LocaleIDComesFromAppleLanguageThenLang)
{
    struct Case {
        const char* row;
        const char* appleLanguage;
        const char* lang;
        const char* expected;
    } cases[] = {
        { "neither variable", nullptr, nullptr, "en-US" },
        { "LANG kept as it is", nullptr, "en_US.UTF-8", "en_US.UTF-8" },
        { "APPLE_LANGUAGE first", "de", "fr_FR.UTF-8", "de" },
        { "Simplified Chinese in LANG", nullptr, "zh_CN.UTF-8", "zh-Hans" },
        { "Simplified Chinese in APPLE_LANGUAGE", "zh-CN", "en_US.UTF-8", "zh-Hans" },
        { "APPLE_LANGUAGE hides a Chinese LANG", "en", "zh_CN.UTF-8", "en" },
        { "the search is case-sensitive", "ZH_CN", nullptr, "ZH_CN" },
        { "Traditional Chinese untouched", nullptr, "zh_TW.UTF-8", "zh_TW.UTF-8" },
    };
    pxtest::TemporaryDirectory directory("environment");
    for (const Case& c : cases) {
        Ref<px::Dictionary> variables = variablesOf({});
        if (c.appleLanguage)
            variables->setObject(str(c.appleLanguage).get(), str("APPLE_LANGUAGE").get());
        if (c.lang)
            variables->setObject(str(c.lang).get(), str("LANG").get());
        CapturedStandardError standardError(directory);
        Ref<APXCUPSEnvironment> environment
            = APXCUPSEnvironment::initWithArguments(argumentsOf(filterArguments()).get(), variables.get());
        ASSERT_TRUE(environment) << c.row;
        EXPECT_EQ(text(environment->localeID().get()), c.expected) << c.row;
    }

    CapturedStandardError standardError(directory);
    EXPECT_EQ(text(APXCUPSEnvironment::adjustedLocaleIDForLocaleID(nullptr).get()), "en-US");
    EXPECT_EQ(text(APXCUPSEnvironment::adjustedLocaleIDForLocaleID(PX_STR("xx_zh-CN")).get()), "zh-Hans")
        << "found anywhere in the identifier";
}

TEST_F(APXCUPSEnvironmentTest, TheChineseWorkaroundWritesOneCUPSLinePerLocaleIDCall)
{
    const std::string line = "DEBUG: Working around zh_CN and absent APPLE_LANGUAGE\n";
    pxtest::TemporaryDirectory directory("environment");
    CapturedStandardError standardError(directory);

    Ref<APXCUPSEnvironment> environment = environmentWith(filterArguments(), { { "LANG", "zh_CN.UTF-8" } });
    ASSERT_TRUE(environment);
    EXPECT_EQ(standardError.contents(), line) << "initialisation asks for the locale once";

    EXPECT_EQ(text(environment->localeID().get()), "zh-Hans");
    EXPECT_EQ(text(environment->localeID().get()), "zh-Hans");
    EXPECT_EQ(standardError.contents(), line + line + line);

    Ref<APXCUPSEnvironment> english = environmentWith(filterArguments(), { { "LANG", "en_US.UTF-8" } });
    EXPECT_EQ(text(english->localeID().get()), "en_US.UTF-8");
    EXPECT_EQ(standardError.contents(), line + line + line) << "no line for other locales";
}

TEST_F(APXCUPSEnvironmentTest, InitialisationSetsAppleLanguagesAndTheMessageLocale)
{
    setAppleLanguages(nullptr);
    Ref<APXCUPSEnvironment> environment = environmentWith(filterArguments(), { { "APPLE_LANGUAGE", "de-DE" } });
    ASSERT_TRUE(environment);
    Ref<px::Object> languages = appleLanguages();
    auto* array = dynamic_cast<px::Array*>(languages.get());
    ASSERT_NE(array, nullptr) << "AppleLanguages is " << (languages ? text(languages->description().get()) : "absent");
    ASSERT_EQ(array->count(), 1);
    EXPECT_EQ(text(dynamic_cast<px::String*>(array->objectAtIndex(0))), "de-DE");
    // The application's search list finds it too, as the bundles read it.
    Ref<px::Object> found = px::adoptCF(
        px::objectFromCF(CFPreferencesCopyAppValue(appleLanguagesKey(), kCFPreferencesCurrentApplication)));
    EXPECT_TRUE(px::objectsEqual(found.get(), array));

    environment = environmentWith(filterArguments());
    languages = appleLanguages();
    array = dynamic_cast<px::Array*>(languages.get());
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(text(dynamic_cast<px::String*>(array->objectAtIndex(0))), "en-US") << "neither variable";

    // The message locale comes from the process's own environment, not from
    // the environment's variables.
    const char* savedAll = std::getenv("LC_ALL");
    const char* savedMessages = std::getenv("LC_MESSAGES");
    std::optional<std::string> all = savedAll ? std::optional<std::string>(savedAll) : std::nullopt;
    std::optional<std::string> messages = savedMessages ? std::optional<std::string>(savedMessages) : std::nullopt;
    ::unsetenv("LC_ALL");
    ::setenv("LC_MESSAGES", "C.UTF-8", 1);
    std::setlocale(LC_MESSAGES, "C");
    environment = environmentWith(filterArguments(), { { "LANG", "de_DE.UTF-8" }, { "LC_MESSAGES", "POSIX" } });
    std::string locale = std::setlocale(LC_MESSAGES, nullptr);
    if (all)
        ::setenv("LC_ALL", all->c_str(), 1);
    if (messages)
        ::setenv("LC_MESSAGES", messages->c_str(), 1);
    else
        ::unsetenv("LC_MESSAGES");
    EXPECT_EQ(locale, "C.UTF-8");
}

// ---- Bundle, temporary files, time ------------------------------------------------------------

TEST_F(APXCUPSEnvironmentTest, FilterBundleIsThreeComponentsAboveTheExecutable)
{
    std::string executable = testBundlePath + "/Contents/MacOS/Test";
    ASSERT_TRUE(std::filesystem::exists(executable)) << "the test build lays out " << testBundlePath;

    Ref<APXCUPSEnvironment> environment = environmentWith(
        filterArguments(), { { "CFProcessPath", executable.c_str() }, { "APPLE_LANGUAGE", "de" } });
    ASSERT_TRUE(environment);
    Ref<px::Bundle> bundle = environment->filterBundle();
    ASSERT_TRUE(bundle);
    EXPECT_EQ(text(bundle->bundlePath()), std::filesystem::canonical(testBundlePath).string());
    EXPECT_EQ(text(bundle->bundleIdentifier()), "com.zorpellix.PXCore.TestBundle");
    // The environment's language is the one the bundle localizes in.
    EXPECT_EQ(text(bundle->preferredLocalization().get()), "de");

    EXPECT_FALSE(environmentWith(filterArguments(), { { "CFProcessPath", "/nonexistent/F.bundle/Contents/MacOS/F" } })
                     ->filterBundle())
        << "no directory at the bundle's path";
    EXPECT_FALSE(environmentWith(filterArguments(), { { "CFProcessPath", "F" } })->filterBundle())
        << "a path with too few components";

    // Linux's scheduler sets no CFProcessPath: the running executable's path
    // stands in for it.
    px::String* running = px::ProcessInfo::processInfo()->executablePath();
    ASSERT_NE(running, nullptr);
    std::filesystem::path expected = std::filesystem::path(running->utf8()).parent_path().parent_path().parent_path();
    Ref<px::Bundle> fallback = environmentWith(filterArguments())->filterBundle();
    ASSERT_TRUE(fallback);
    EXPECT_EQ(text(fallback->bundlePath()), expected.string());
}

TEST_F(APXCUPSEnvironmentTest, TemporaryFilePathNamesANewEmptyFileLeftOnDisk)
{
    pxtest::TemporaryDirectory directory("environment");
    const char* savedTemporary = std::getenv("TMPDIR");
    std::optional<std::string> saved = savedTemporary ? std::optional<std::string>(savedTemporary) : std::nullopt;
    ::setenv("TMPDIR", directory.path().c_str(), 1);
    Ref<String> first = APXCUPSEnvironment::temporaryFilePath();
    Ref<String> second = APXCUPSEnvironment::temporaryFilePath();
    // libcups cannot make a file in a folder that does not exist; the call
    // still answers a string and leaves nothing behind.
    ::setenv("TMPDIR", directory.path("missing").c_str(), 1);
    Ref<String> failed = APXCUPSEnvironment::temporaryFilePath();
    if (saved)
        ::setenv("TMPDIR", saved->c_str(), 1);
    else
        ::unsetenv("TMPDIR");

    for (const Ref<String>& path : { first, second }) {
        ASSERT_TRUE(path);
        std::string file = path->utf8();
        EXPECT_EQ(file.rfind(directory.path() + "/", 0), 0u) << file << " lies in libcups's temporary folder";
        struct stat status;
        ASSERT_EQ(::stat(file.c_str(), &status), 0) << file;
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(status.st_size, 0);
    }
    EXPECT_NE(text(first.get()), text(second.get()));
    ASSERT_TRUE(failed);
    EXPECT_FALSE(std::filesystem::exists(directory.path("missing")));
}

TEST_F(APXCUPSEnvironmentTest, TimeIntervalSince1970IsTheSystemClock)
{
    Ref<APXCUPSEnvironment> environment = environmentWith(filterArguments());
    auto seconds = [] {
        return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    };
    double before = seconds();
    double now = environment->timeIntervalSince1970();
    double after = seconds();
    EXPECT_GE(now, before - 0.001);
    EXPECT_LE(now, after + 0.001);
}

TEST_F(APXCUPSEnvironmentTest, EnvironmentReadsTheProcessItself)
{
    Ref<APXCUPSEnvironment> environment = APXCUPSEnvironment::environment();
    px::ProcessInfo* process = px::ProcessInfo::processInfo();
    // The test program has neither six nor seven arguments under CTest, so
    // making it opens nothing; were it run with seven, the seventh would
    // have to name a readable file.
    ASSERT_TRUE(environment);
    EXPECT_TRUE(px::objectsEqual(environment->arguments(), process->arguments()));
    const char* path = std::getenv("PATH");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(text(dynamic_cast<px::String*>(environment->environmentVariables()->objectForKey(PX_STR("PATH")))),
        path);
}

// ---- Description -------------------------------------------------------------------------------

TEST_F(APXCUPSEnvironmentTest, DescriptionShowsArgumentsAndVariablesWithCredentialsMasked)
{
    Ref<APXCUPSEnvironment> environment = environmentWith(filterArguments("Duplex=None"),
        { { "PRINTER", "Office" }, { "AUTH_USERNAME", "alice" }, { "AUTH_PASSWORD", "s3cret" },
            { "AUTH_DOMAIN", "CORP" }, { "DEVICE_URI", "ipp://alice:s3cret@printer.example/ipp/print" } });
    ASSERT_TRUE(environment);
    std::string description = text(environment->description().get());
    SCOPED_TRACE(description);

    EXPECT_EQ(description.rfind("<APXCUPSEnvironment: 0x", 0), 0u);
    EXPECT_NE(description.find("> { arguments = (\n    Queue,\n    17,\n"), std::string::npos);
    EXPECT_NE(description.find("\"Duplex=None\""), std::string::npos);
    EXPECT_NE(description.find("), environmentVariables = {\n"), std::string::npos);
    EXPECT_NE(description.find("PRINTER = Office;"), std::string::npos);
    EXPECT_NE(description.find("AUTH_PASSWORD = \"****\";"), std::string::npos);
    EXPECT_NE(description.find("AUTH_USERNAME = \"****\";"), std::string::npos);
    EXPECT_NE(description.find("AUTH_DOMAIN = \"****\";"), std::string::npos);
    EXPECT_NE(description.find("DEVICE_URI = \"ipp://alice:****@printer.example/ipp/print\";"), std::string::npos);
    EXPECT_EQ(description.find("s3cret"), std::string::npos);
    EXPECT_EQ(description.find("CORP"), std::string::npos);
    EXPECT_EQ(description.back(), '}') << "ends with the variables, no closing brace of its own";
    EXPECT_EQ(description.find("}}"), std::string::npos);

    // The environment's own variables are left as they were.
    EXPECT_EQ(text(dynamic_cast<px::String*>(environment->environmentVariables()->objectForKey(PX_STR("AUTH_PASSWORD")))),
        "s3cret");
}

TEST_F(APXCUPSEnvironmentTest, DescriptionMasksEveryPasswordOfADeviceURI)
{
    // Device URIs of the CUPS backends and what the description shows of
    // them.
    struct Case {
        const char* uri;
        const char* shown;
    } cases[] = {
        { "ipp://alice:s3cret@printer.example:631/ipp/print", "ipp://alice:****@printer.example:631/ipp/print" },
        { "smb://CORP;alice:s3cret@server/queue", "smb://CORP;alice:****@server/queue" },
        { "ipp://alice:s3c@ret@printer/ipp", "ipp://alice:****@printer/ipp" }, // "@" in the password, unescaped
        { "ipp://alice:s3/cret@printer/ipp", "ipp://alice:****@printer/ipp" }, // "/" in the password, unescaped
        { "ipp://alice:@printer/ipp", "ipp://alice:****@printer/ipp" }, // an empty password is masked too
        { "ipp://alice@printer/ipp", "ipp://alice@printer/ipp" }, // no password
        { "socket://printer:9100", "socket://printer:9100" },
        { "file:/dev/null", "file:/dev/null" },
    };
    for (const Case& c : cases) {
        Ref<APXCUPSEnvironment> environment = environmentWith(filterArguments(), { { "DEVICE_URI", c.uri } });
        ASSERT_TRUE(environment);
        std::string description = text(environment->description().get());
        EXPECT_NE(description.find(std::string("DEVICE_URI = ")), std::string::npos);
        EXPECT_NE(description.find(c.shown), std::string::npos)
            << c.uri << " shows in\n"
            << description;
        EXPECT_EQ(description.find("s3"), std::string::npos) << c.uri;
    }
}

} // namespace
