#include <PXCore/logging/PXLog.h>

#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/Boolean.h>
#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/Exception.h>
#include <PXCore/foundation/String.h>
#include <PXCore/logging/APXLogger.h>
#include <PXCore/logging/APXLogTransformerNames.h>

#include "LoggerTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

// Outside the anonymous namespace, so that the function's pretty name is
// the plain "void assertcheck::requirePositive(int)".
namespace assertcheck {

const int failingLine = __LINE__ + 4;
void requirePositive(int value, bool withDetail)
{
    if (withDetail)
        PX_ASSERT(value > 0, CFSTR("value is %d"), value);
    PX_ASSERT(value > 0);
}

} // namespace assertcheck

namespace {

using namespace loggertest;
using Lines = std::vector<std::string>;

px::Ref<px::String> text(std::string_view utf8) { return px::String::withUTF8(utf8); }

// A configuration whose default loggers write into the thread's file in
// `directory`, with the default line format unless `bare`.
px::Ref<px::Dictionary> configurationWritingTo(const TemporaryDirectory& directory, bool bare = false)
{
    px::Ref<px::Dictionary> destination = px::Dictionary::mutableDictionary();
    destination->setObject(directory.string().get(), PX_STR("directory"));
    if (bare)
        destination->setObject(const_cast<px::String*>(kPXSimplifiedTransformerName), PX_STR("transformer"));
    px::Ref<px::Dictionary> configuration = px::Dictionary::mutableDictionary();
    configuration->setObject(px::Array::arrayWithObjects({destination.get()}).get(), PX_STR("destinations"));
    return configuration;
}

// Whether `work` ends within a few seconds. It runs on a thread of its own,
// which is left behind when it hangs, so that a hang fails the test instead
// of stopping the whole run.
bool finishesInTime(std::function<void()> work)
{
    struct State {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
    };
    auto state = std::make_shared<State>();
    std::thread([state, work = std::move(work)] {
        work();
        std::lock_guard lock(state->mutex);
        state->finished = true;
        state->done.notify_all();
    }).detach();
    std::unique_lock lock(state->mutex);
    return state->done.wait_for(lock, std::chrono::seconds(10), [&] { return state->finished; });
}

class PXLogTest : public ::testing::Test {
protected:
    void TearDown() override { PXEnableLogging(); }

    TemporaryDirectory home;
    TemporaryDirectory logs;
    ScopedHome scopedHome {home.path()};
};

// ---- Indentation by call depth ----------------------------------------------------------

// Calls itself `extraFrames` times, then logs. Not inlined, and the barrier
// after each call keeps it out of tail position, so every level is one real
// frame.
__attribute__((noinline)) void logAtDepth(int extraFrames, bool throughPXLog, const char* message)
{
    if (extraFrames > 0)
        logAtDepth(extraFrames - 1, throughPXLog, message);
    else if (throughPXLog)
        PXLog("depthProbe", CFSTR("%s"), message);
    else
        PXLogMessage("depthProbe", text(message).get());
    asm volatile("" ::: "memory");
}

// The indent level of a default-format line: its leading spaces, which are
// the level itself from level 1 on.
size_t indentOf(const std::string& line) { return line.find_first_not_of(' '); }

TEST_F(PXLogTest, DeeperCallsLogDeeper)
{
    writeConfiguration(home.path(), configurationWritingTo(logs).get());
    LoggingThread thread;
    thread.run([] {
        logAtDepth(0, false, "base");
        logAtDepth(1, false, "one deeper");
        logAtDepth(5, false, "five deeper");
        logAtDepth(0, true, "through PXLog");
        // Keeps the last call out of tail position: a tail call would drop
        // this lambda's frame and shift that line's base level.
        asm volatile("" ::: "memory");
    });
    Lines lines = linesOf(readFile(logs.path(logFileName(thread.name()))));
    ASSERT_EQ(lines.size(), 4u);
    size_t base = indentOf(lines[0]);
    ASSERT_GE(base, 1u); // a thread's frames below the test code are several
    EXPECT_EQ(lines[0], std::string(base, ' ') + "depthProbe: base");
    EXPECT_EQ(lines[1], std::string(base + 1, ' ') + "depthProbe: one deeper");
    EXPECT_EQ(lines[2], std::string(base + 5, ' ') + "depthProbe: five deeper");
    // PXLog calls PXLogMessage: one frame more than calling it directly.
    EXPECT_EQ(lines[3], std::string(base + 1, ' ') + "depthProbe: through PXLog");
}

// ---- The switch ---------------------------------------------------------------------------

// An object that counts how often it is formatted.
class CountingObject : public px::Object {
public:
    px::Ref<px::String> description() const override
    {
        ++descriptions;
        return PX_STR("described");
    }
    mutable std::atomic<int> descriptions {0};
};

TEST_F(PXLogTest, PXLogWhileDisabledFormatsNothing)
{
    // A logger that ignores the switch: only PXLog's own test keeps the line out.
    px::Ref<px::Dictionary> configuration = configurationWritingTo(logs, true);
    configuration->setObject(px::Boolean::falseValue(), PX_STR("respectsDisabling"));
    writeConfiguration(home.path(), configuration.get());
    px::Ref<CountingObject> counted = px::make<CountingObject>();
    LoggingThread thread;
    thread.run([&] {
        PXDisableLogging();
        EXPECT_FALSE(PXIsLoggingEnabled());
        PXLog("f", CFSTR("value %@"), counted.get());
        EXPECT_EQ(counted->descriptions.load(), 0);
        PXLogMessage("f", CFSTR("PXLogMessage while disabled"));
        PXEnableLogging();
        EXPECT_TRUE(PXIsLoggingEnabled());
        PXLog("f", CFSTR("value %@"), counted.get());
        EXPECT_EQ(counted->descriptions.load(), 1);
        PXLog("f", nullptr); // no format: an event without a message, which the bare format describes
    });
    Lines lines = linesOf(readFile(logs.path(logFileName(thread.name()))));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "PXLogMessage while disabled");
    EXPECT_EQ(lines[1], "value described");
    EXPECT_NE(lines[2].find("message=\"(null)\""), std::string::npos) << lines[2];
}

// ---- Assertions -----------------------------------------------------------------------------

// Expected reasons built by hand from "*** Assertion failure: (%s) in %@,
// %s:%d" and " -- <detail>", with the function names normalised as log lines
// show them.
TEST_F(PXLogTest, AssertionReasonsAndTheirLogLine)
{
    writeConfiguration(home.path(), configurationWritingTo(logs).get());
    struct Case {
        const char* name;
        const char* condition;
        const char* functionName;
        const char* fileName;
        int32_t line;
        CFStringRef format;
        const char* reason;
    } cases[] = {
        {"no detail", "x > 0", "void ns::K::f(int)", "k.src", 12, nullptr,
            "*** Assertion failure: (x > 0) in ns::K::f, k.src:12"},
        {"a detail", "x > 0", "void ns::K::f(int)", "k.src", 12, CFSTR("bad x"),
            "*** Assertion failure: (x > 0) in ns::K::f, k.src:12 -- bad x"},
        {"a detail with an argument", "n < 4", "int count()", "c.cpp", 7, CFSTR("n is %d"),
            "*** Assertion failure: (n < 4) in count, c.cpp:7 -- n is 41"},
        {"a bracketed method name stays whole", "ok", "-[Klass(Cat) run:]", "m.m", 1, nullptr,
            "*** Assertion failure: (ok) in -[Klass(Cat) run:], m.m:1"},
        {"a negative line", "ok", "f", "f.c", -3, nullptr, "*** Assertion failure: (ok) in f, f.c:-3"},
        {"null texts", nullptr, nullptr, nullptr, 0, nullptr, "*** Assertion failure: ((null)) in (null), (null):0"},
    };
    LoggingThread thread;
    for (const Case& row : cases) {
        thread.run([&] {
            try {
                PXAssert(row.condition, row.functionName, row.fileName, row.line, row.format, 41);
                ADD_FAILURE() << row.name << ": PXAssert returned";
            } catch (const px::Exception& exception) {
                EXPECT_TRUE(exception.isNamed("NSInternalInconsistencyException")) << row.name;
                EXPECT_EQ(exception.reason()->utf8(), row.reason) << row.name;
                EXPECT_EQ(exception.userInfo(), nullptr) << row.name;
            }
        });
        // On record before it was raised.
        Lines lines = linesOf(readFile(logs.path(logFileName(thread.name()))));
        ASSERT_FALSE(lines.empty()) << row.name;
        EXPECT_EQ(lines.back(), std::string(" (null): Exception: NSInternalInconsistencyException -- ") + row.reason)
            << row.name;
    }
}

TEST_F(PXLogTest, TheAssertionMacroPassesItsConditionFunctionFileAndLine)
{
    writeConfiguration(home.path(), configurationWritingTo(logs).get());
    std::string where = std::string(" in assertcheck::requirePositive, ") + __FILE__ + ":";
    LoggingThread thread;
    thread.run([&] {
        EXPECT_NO_THROW(assertcheck::requirePositive(1, true));
        try {
            assertcheck::requirePositive(-3, true);
            ADD_FAILURE() << "no exception";
        } catch (const px::Exception& exception) {
            EXPECT_EQ(exception.reason()->utf8(), "*** Assertion failure: (value > 0)" + where
                    + std::to_string(assertcheck::failingLine) + " -- value is -3");
        }
        try {
            assertcheck::requirePositive(-3, false);
            ADD_FAILURE() << "no exception";
        } catch (const px::Exception& exception) {
            EXPECT_EQ(exception.reason()->utf8(),
                "*** Assertion failure: (value > 0)" + where + std::to_string(assertcheck::failingLine + 1));
        }
    });
    // Only the two failures were logged.
    EXPECT_EQ(linesOf(readFile(logs.path(logFileName(thread.name())))).size(), 2u);
}

// ---- CUPS lines -----------------------------------------------------------------------------

// Lines on standard error as a CUPS scheduler reads them: the prefix, the
// message with its own line breaks, one "\n"; written whatever the switch
// says.
TEST_F(PXLogTest, CUPSLinesOnStandardError)
{
    px::Exception rangeFailure("NSRangeException", "index 9 beyond 3");
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* written;
    } cases[] = {
        {"prefix and message", [] { PXCUPSLog(CFSTR("DEBUG: "), CFSTR("page %d of %@"), 2, CFSTR("5")); },
            "DEBUG: page 2 of 5\n"},
        {"an absent format writes the prefix alone", [] { PXCUPSLog(CFSTR("DEBUG: "), nullptr); }, "DEBUG: \n"},
        {"line breaks stay, continuation lines have no prefix", [] { PXCUPSLog(CFSTR("INFO: "), CFSTR("a\nb")); },
            "INFO: a\nb\n"},
        {"an absent prefix", [] { PXCUPSLog(nullptr, CFSTR("bare")); }, "bare\n"},
        {"an exception", [&] { PXCUPSLogException(&rangeFailure); },
            "Exception: NSRangeException -- index 9 beyond 3\n"},
        {"a null exception", [] { PXCUPSLogException(nullptr); }, ""},
    };
    CapturedStandardError standardError(logs);
    for (bool disabled : {false, true}) {
        if (disabled)
            PXDisableLogging();
        for (const Case& row : cases) {
            size_t before = standardError.contents().size();
            row.call();
            EXPECT_EQ(standardError.contents().substr(before), row.written)
                << row.name << (disabled ? " (disabled)" : "");
        }
    }
}

// Every line is written whole under the stream lock: lines of 16 threads
// never mix, none is lost, and each thread's lines keep their order.
TEST_F(PXLogTest, SixteenThreadsWriteWholeCUPSLines)
{
    constexpr int threadCount = 16;
    constexpr int linesPerThread = 10000;
    // Long enough that a line split between writes would show.
    CFStringRef padding = CFSTR("................................................................");
    std::string standardErrorText;
    {
        CapturedStandardError standardError(logs);
        std::vector<std::thread> threads;
        for (int thread = 0; thread < threadCount; ++thread) {
            threads.emplace_back([thread, padding] {
                for (int line = 0; line < linesPerThread; ++line)
                    PXCUPSLog(CFSTR("DEBUG: "), CFSTR("thread %d line %d %@"), thread, line, padding);
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        standardErrorText = standardError.contents();
    }

    Lines lines = linesOf(standardErrorText);
    ASSERT_EQ(lines.size(), static_cast<size_t>(threadCount * linesPerThread));
    std::vector<int> nextLine(threadCount, 0);
    std::string suffix = " " + padding->utf8();
    size_t malformed = 0;
    for (const std::string& line : lines) {
        int thread = -1;
        int number = -1;
        int consumed = 0;
        bool parsed = std::sscanf(line.c_str(), "DEBUG: thread %d line %d%n", &thread, &number, &consumed) == 2
            && thread >= 0 && thread < threadCount && line.substr(static_cast<size_t>(consumed)) == suffix;
        if (!parsed || number != nextLine[static_cast<size_t>(thread)]) {
            if (++malformed <= 5)
                ADD_FAILURE() << "mixed or out-of-order line: " << line;
            continue;
        }
        ++nextLine[static_cast<size_t>(thread)];
    }
    EXPECT_EQ(malformed, 0u);
    for (int thread = 0; thread < threadCount; ++thread)
        EXPECT_EQ(nextLine[static_cast<size_t>(thread)], linesPerThread) << "thread " << thread;
}

// A standard error that cannot be written (a full device, a closed
// descriptor) drops the line; the call returns, and the stream lock is free
// for the next writer on another thread.
TEST_F(PXLogTest, AFailingStandardErrorNeitherHangsNorKeepsTheLock)
{
    struct Case {
        const char* name;
        const char* device; // null: the descriptor is closed
    } cases[] = {
        {"/dev/full", "/dev/full"},
        {"a closed descriptor", nullptr},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        int target = row.device ? ::open(row.device, O_WRONLY | O_CLOEXEC) : -1;
        if (row.device) {
            ASSERT_GE(target, 0);
        }
        {
            StreamRedirection failing(2, target);
            EXPECT_TRUE(finishesInTime([] { PXCUPSLog(CFSTR("ERROR: "), CFSTR("lost")); }));
            EXPECT_TRUE(finishesInTime([] { PXCUPSLog(CFSTR("ERROR: "), CFSTR("lost again")); }));
        }
        if (target >= 0)
            ::close(target);

        CapturedStandardError standardError(logs);
        EXPECT_TRUE(finishesInTime([] { PXCUPSLog(CFSTR("INFO: "), CFSTR("after the failure")); }));
        EXPECT_EQ(standardError.contents(), "INFO: after the failure\n");
    }
}

} // namespace
