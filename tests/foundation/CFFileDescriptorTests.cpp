/*
 * Drives the CFFileDescriptor functions on a live run loop, with pipes, a socket pair and
 * temporary files as descriptors. The usual path is that a Monitor attaches a descriptor to the
 * current thread's loop, a test enables callback types and makes the descriptor ready, a short run
 * delivers the report, and a CallbackLog records it. The run's result tells a handled source from
 * a plain timeout, so tests check both it and the log. The log travels as a raw info pointer, so
 * it has to be declared before the monitor and outlive it. An enable call buys one report, and
 * much of the checking rests on that.
 */
#include <PXCore/foundation/CFFileDescriptor.h>
#include <PXCore/foundation/CFRunLoop.h>

#include "RunLoopTestSupport.h"
#include "foundation/FileDescriptor.h"
#include "foundation/RunLoopSource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using px::Ref;
using px::RunLoopSource;
using runlooptest::waitUntil;

// Kept apart from the default mode, so that a run in one of the two does not service a source
// added to the other.
CFStringRef const MonitorMode = CFSTR("CFFileDescriptorTestsMode");

// Both ends of a pipe, closed when the test ends (unless a test closed them).
struct Pipe {
    // O_NONBLOCK is what lets drain() stop at an empty pipe; with a blocking read end its last
    // read would hang the test.
    Pipe()
    {
        int ends[2];
        EXPECT_EQ(pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
        readEnd = ends[0];
        writeEnd = ends[1];
    }
    ~Pipe()
    {
        closeEnd(readEnd);
        closeEnd(writeEnd);
    }
    // Takes the end by reference and sets it to -1, so closing twice does nothing. Without that
    // the destructor would close the number again, and by then it could belong to another
    // descriptor.
    static void closeEnd(int& end)
    {
        if (end >= 0)
            close(end);
        end = -1;
    }
    // Writes one byte however long the text is, so one call leaves exactly one unread byte in the
    // pipe.
    void put(const char* bytes = "x") const { EXPECT_EQ(write(writeEnd, bytes, 1), 1); }
    void drain() const
    {
        // Reads until read() returns 0 or -1. With the writer still open, the empty pipe gives -1
        // (EAGAIN) and ends the loop.
        char buffer[64];
        while (read(readEnd, buffer, sizeof buffer) > 0) { }
    }
    int readEnd;
    int writeEnd;
};

// F_GETFD fails for a number that is not open. Success says only that the number is in use, not
// which file it refers to.
bool isOpen(int descriptor) { return fcntl(descriptor, F_GETFD) != -1; }

// What a monitor's callback saw.
struct CallbackLog {
    // One entry per callback: the size counts the calls, and an entry holds the types that came
    // together in that call.
    std::vector<CFOptionFlags> types;
    std::vector<std::thread::id> threads;
    // An optional further step, run inside the callback. It is empty unless a test sets it, which
    // it must do before the loop runs.
    std::function<void(CFFileDescriptorRef, CFOptionFlags)> then;
    int retains = 0;
    int releases = 0;

    // A static function, since the C interface takes a plain function pointer; info leads back to
    // the log. The entry is recorded before `then` runs, so a nested run or a release in that step
    // finds the call already counted.
    static void callout(CFFileDescriptorRef descriptor, CFOptionFlags types, void* info)
    {
        auto* log = static_cast<CallbackLog*>(info);
        log->types.push_back(types);
        log->threads.push_back(std::this_thread::get_id());
        if (log->then)
            log->then(descriptor, types);
    }
    // Counts the call and hands back the same pointer, because what retain returns is what the
    // monitor keeps as its info.
    static void* retain(void* info)
    {
        static_cast<CallbackLog*>(info)->retains++;
        return info;
    }
    static void release(void* info) { static_cast<CallbackLog*>(info)->releases++; }

    // The value-initialised struct has version 0, the one version that creation accepts. Retain
    // and release only count, so the context does not keep the log alive.
    CFFileDescriptorContext context()
    {
        CFFileDescriptorContext context {};
        context.info = this;
        context.retain = retain;
        context.release = release;
        return context;
    }
};

// A monitor of `descriptor` and its source in the current thread's loop, in
// `mode`; both invalidated when the test ends.
class Monitor {
public:
    // The source goes into the loop of the constructing thread, so that same thread has to run the
    // loop for reports to arrive.
    Monitor(
        int descriptor, CallbackLog& log, CFRunLoopMode mode = kCFRunLoopDefaultMode, bool closeOnInvalidate = false)
    {
        CFFileDescriptorContext context = log.context();
        // adopt takes over the reference that the Create call returns, so no CFRelease is needed
        // for it.
        m_monitor = px::adopt(
            CFFileDescriptorCreate(kCFAllocatorDefault, descriptor, closeOnInvalidate, CallbackLog::callout, &context));
        // A refused descriptor leaves both references empty, and get() then returns null for the
        // test to assert on.
        if (!m_monitor)
            return;
        m_source = px::adopt(CFFileDescriptorCreateRunLoopSource(kCFAllocatorDefault, m_monitor.get(), 0));
        CFRunLoopAddSource(CFRunLoopGetCurrent(), m_source.get(), mode);
    }
    // Dropping the references would not be enough: the loop retains the source, and the source
    // refers to the monitor. Invalidating takes the source out of the loop, which later tests on
    // this thread use too.
    ~Monitor()
    {
        if (m_monitor)
            CFFileDescriptorInvalidate(m_monitor.get());
    }
    CFFileDescriptorRef get() const { return m_monitor.get(); }
    // Lets a Monitor be passed straight to the C functions. The reference is borrowed and must not
    // be released by the caller.
    operator CFFileDescriptorRef() const { return m_monitor.get(); }
    CFRunLoopSourceRef source() const { return m_source.get(); }

private:
    Ref<px::FileDescriptor> m_monitor;
    Ref<RunLoopSource> m_source;
};

constexpr CFOptionFlags Read = kCFFileDescriptorReadCallBack;
constexpr CFOptionFlags Write = kCFFileDescriptorWriteCallBack;
constexpr CFOptionFlags Both = Read | Write;

// A short run: long enough for a ready descriptor to be seen, and the
// expected result when nothing is.
CFRunLoopRunResult runBriefly(CFRunLoopMode mode = kCFRunLoopDefaultMode)
{
    // The last argument makes the run return after the first handled source, so a ready descriptor
    // gives HandledSource early and an idle one gives TimedOut after 0.02 seconds. A mode without
    // sources or timers would give Finished instead.
    return CFRunLoopRunInMode(mode, 0.02, true);
}

TEST(CFFileDescriptor, PipeReadabilityIsReportedOncePerEnable)
{
    Pipe pipe;
    CallbackLog log;
    Monitor monitor(pipe.readEnd, log);
    ASSERT_TRUE(monitor.get());

    // The byte is written before anything is enabled, so the pipe is readable during the first run
    // and only the missing request holds the report back.
    pipe.put();
    EXPECT_EQ(runBriefly(), kCFRunLoopRunTimedOut) << "nothing is reported before the callback is enabled";
    CFFileDescriptorEnableCallBacks(monitor, Read);
    EXPECT_EQ(runBriefly(), kCFRunLoopRunHandledSource);
    EXPECT_EQ(log.types, std::vector<CFOptionFlags> { Read });
    EXPECT_EQ(log.threads.back(), std::this_thread::get_id());

    // The byte is still unread, but the report used up the request.
    pipe.put();
    // Two bytes are waiting now, and still nothing arrives: neither old nor new data renews a
    // request that has been used.
    EXPECT_EQ(runBriefly(), kCFRunLoopRunTimedOut);
    EXPECT_EQ(log.types.size(), 1u);

    // No new byte is needed here. Enabling looks at the present state of the descriptor, so data
    // that arrived earlier is reported at once.
    CFFileDescriptorEnableCallBacks(monitor, Read);
    EXPECT_EQ(runBriefly(), kCFRunLoopRunHandledSource);
    EXPECT_EQ(log.types.size(), 2u);

    pipe.drain();
    CFFileDescriptorEnableCallBacks(monitor, Read);
    EXPECT_EQ(runBriefly(), kCFRunLoopRunTimedOut) << "an empty pipe is not readable";
    // The request made on the empty pipe outlived the timed-out run, so this byte is reported
    // without another enable call. That makes three reports for three requests that met data.
    pipe.put();
    EXPECT_EQ(runBriefly(), kCFRunLoopRunHandledSource);
    EXPECT_EQ(log.types, (std::vector<CFOptionFlags> { Read, Read, Read }));
}

TEST(CFFileDescriptor, ReadyTypesArriveTogetherAndOnlyWhenEnabled)
{
    // A socket pair is used because one end can be readable and writable at once, which an end of
    // a pipe cannot.
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends), 0);
    // The watched end is writable (its buffer is empty) and readable.
    ASSERT_EQ(write(ends[1], "x", 1), 1);
    struct Case {
        const char* name;
        CFOptionFlags enabled;
        CFOptionFlags reported;
    };
    // Expected: exactly the enabled subset of {read, write}, in one call.
    const Case cases[] = {
        { "read and write", Both, Both },
        { "read alone", Read, Read },
        { "write alone", Write, Write },
        { "other bits are ignored", Write | 0x100, Write },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CallbackLog log;
        // Each case gets a new monitor on the same end. The previous one was invalidated when its
        // scope ended and, not owning the descriptor, left it open for this one.
        Monitor monitor(ends[0], log);
        CFFileDescriptorEnableCallBacks(monitor, testCase.enabled);
        EXPECT_EQ(runBriefly(), kCFRunLoopRunHandledSource);
        // Comparing with a one-element vector checks two things: the types, and that they came in
        // a single call. For the last case, Write with the bit 0x100 added must come back as Write
        // alone.
        EXPECT_EQ(log.types, std::vector<CFOptionFlags> { testCase.reported });
        // The byte is never read, so the end is still ready for both types; the timeout shows that
        // the request was used up and that the types left out stay silent.
        EXPECT_EQ(runBriefly(), kCFRunLoopRunTimedOut);
    }
    close(ends[0]);
    close(ends[1]);
}

TEST(CFFileDescriptor, CallbackMayAskForTheNextReport)
{
    Pipe pipe;
    CallbackLog log;
    // The byte is read before the next request is made. In the other order nothing would be lost,
    // but without the read the waiting byte would answer the new request and the final run could
    // not time out.
    log.then = [&](CFFileDescriptorRef descriptor, CFOptionFlags) {
        char byte;
        EXPECT_EQ(read(CFFileDescriptorGetNativeDescriptor(descriptor), &byte, 1), 1);
        CFFileDescriptorEnableCallBacks(descriptor, Read);
    };
    Monitor monitor(pipe.readEnd, log);
    CFFileDescriptorEnableCallBacks(monitor, Read);
    // The only enable call outside the callback is the one above, so rounds 2 and 3 get their
    // report from the request that the callback made in the round before.
    for (int round = 1; round <= 3; ++round) {
        pipe.put();
        EXPECT_EQ(runBriefly(), kCFRunLoopRunHandledSource);
        EXPECT_EQ(static_cast<int>(log.types.size()), round);
    }
    EXPECT_EQ(runBriefly(), kCFRunLoopRunTimedOut);
}

TEST(CFFileDescriptor, DisabledTypesAreNotReported)
{
    Pipe pipe;
    CallbackLog log;
    Monitor monitor(pipe.readEnd, log);
    CFFileDescriptorEnableCallBacks(monitor, Read);
    // Withdraws the request before the loop has run, so the byte written next finds nothing
    // enabled.
    CFFileDescriptorDisableCallBacks(monitor, Read);
    pipe.put();
    EXPECT_EQ(runBriefly(), kCFRunLoopRunTimedOut);
    EXPECT_TRUE(log.types.empty());
    CFFileDescriptorEnableCallBacks(monitor, Read);
    EXPECT_EQ(runBriefly(), kCFRunLoopRunHandledSource) << "enabled again, the waiting byte is reported";
}

TEST(CFFileDescriptor, HangUpCountsAsReadable)
{
    Pipe pipe;
    CallbackLog log;
    Monitor monitor(pipe.readEnd, log);
    CFFileDescriptorEnableCallBacks(monitor, Read);
    // The pipe is empty when its writer goes, so the report comes from the hang-up alone. A reader
    // then learns of it by read() returning 0.
    Pipe::closeEnd(pipe.writeEnd);
    EXPECT_EQ(runBriefly(), kCFRunLoopRunHandledSource);
    EXPECT_EQ(log.types, std::vector<CFOptionFlags> { Read });
    EXPECT_EQ(runBriefly(), kCFRunLoopRunTimedOut) << "a hang-up is reported once per enable too";
}

// CPU time the calling thread has used, in seconds.
double threadCPUSeconds()
{
    timespec used;
    // This clock advances only while the calling thread executes, so time slept in the loop does
    // not count.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    // Joins the two parts into one number: 1 second and 500000000 nanoseconds give 1.5.
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

// A descriptor that stays ready while nothing is enabled for it must not
// keep the loop busy: the loop sleeps out its run instead of spinning.
TEST(CFFileDescriptor, ReadyDescriptorWithNothingEnabledLetsTheLoopSleep)
{
    constexpr CFTimeInterval RunSeconds = 0.2;
    // A spinning loop would use about all of the run's time.
    constexpr double BusyLimit = RunSeconds / 4;
    struct Case {
        const char* name;
        bool hangUp;
        bool nestedRun;
    };
    const Case cases[] = {
        { "unread data after the report", false, false },
        { "hang-up after the report", true, false },
        { "unread data during a nested run in the callback", false, true },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Pipe pipe;
        CallbackLog log;
        // Stays 0 in the cases without a nested run, so the check against the limit below holds
        // for them without a measurement.
        double nestedCPU = 0;
        if (testCase.nestedRun) {
            // Runs the loop again from inside the callback, while the byte is unread and the
            // request already used. The nested run must sleep until its time is up and must not
            // call back a second time.
            log.then = [&](CFFileDescriptorRef, CFOptionFlags) {
                double start = threadCPUSeconds();
                EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, RunSeconds, false), kCFRunLoopRunTimedOut);
                nestedCPU = threadCPUSeconds() - start;
            };
        }
        Monitor monitor(pipe.readEnd, log);
        CFFileDescriptorEnableCallBacks(monitor, Read);
        if (testCase.hangUp)
            Pipe::closeEnd(pipe.writeEnd);
        else
            pipe.put();
        // In the nested case this call lasts at least 0.2 seconds despite its 0.02 limit, since
        // the callback contains a whole run.
        EXPECT_EQ(runBriefly(), kCFRunLoopRunHandledSource);
        double start = threadCPUSeconds();
        // Passing false lets the loop go on after a handled source, so it stays for the full time
        // and a needless wake-up would show as CPU time.
        EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, RunSeconds, false), kCFRunLoopRunTimedOut);
        EXPECT_LT(threadCPUSeconds() - start, BusyLimit);
        EXPECT_LT(nestedCPU, BusyLimit);
        EXPECT_EQ(log.types.size(), 1u);
    }
}

TEST(CFFileDescriptor, ReadinessIsServicedOnlyInTheSourcesMode)
{
    Pipe pipe;
    CallbackLog log;
    Monitor monitor(pipe.readEnd, log, MonitorMode);
    // Keeps the default mode from being empty. The monitor's source is in another mode, and a run
    // of an empty mode returns at once with Finished, which would prove nothing about the waiting
    // byte.
    runlooptest::SourceProbe keeperProbe;
    runlooptest::TestSource keeper(keeperProbe);
    CFRunLoopAddSource(CFRunLoopGetCurrent(), keeper, kCFRunLoopDefaultMode);
    CFFileDescriptorEnableCallBacks(monitor, Read);
    pipe.put();
    EXPECT_EQ(runBriefly(kCFRunLoopDefaultMode), kCFRunLoopRunTimedOut);
    EXPECT_TRUE(log.types.empty());
    // The request was not used up by the run in the other mode, so the same byte is reported now
    // without enabling again.
    EXPECT_EQ(runBriefly(MonitorMode), kCFRunLoopRunHandledSource);
    EXPECT_EQ(log.types, std::vector<CFOptionFlags> { Read });
}

TEST(CFFileDescriptor, TwoMonitorsOfOneDescriptorBothHear)
{
    Pipe pipe;
    CallbackLog first;
    CallbackLog second;
    Monitor firstMonitor(pipe.readEnd, first);
    Monitor secondMonitor(pipe.readEnd, second);
    CFFileDescriptorEnableCallBacks(firstMonitor, Read);
    CFFileDescriptorEnableCallBacks(secondMonitor, Read);
    pipe.put();
    // Unlike runBriefly, this run does not stop after the first handled source, which leaves time
    // for the second monitor too. Neither callback reads the byte, so the descriptor stays
    // readable for both.
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.02, false);
    EXPECT_EQ(first.types, std::vector<CFOptionFlags> { Read });
    EXPECT_EQ(second.types, std::vector<CFOptionFlags> { Read });
}

TEST(CFFileDescriptor, ReadinessFromAnotherThreadWakesTheSleepingLoop)
{
    Pipe pipe;
    CallbackLog log;
    Monitor monitor(pipe.readEnd, log);
    CFFileDescriptorEnableCallBacks(monitor, Read);
    // Taken on this thread, because asking for the current loop inside the writer would give the
    // writer's own.
    CFRunLoopRef here = CFRunLoopGetCurrent();
    std::atomic<bool> sawWaiting { false };
    std::thread writer([&] {
        // Holding the byte back until the loop sleeps makes this a test of waking. The byte is
        // written even if the wait gives up, so the run still ends, and sawWaiting then tells that
        // the loop was not seen asleep.
        sawWaiting = waitUntil([here] { return CFRunLoopIsWaiting(here); });
        pipe.put();
    });
    EXPECT_EQ(
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, runlooptest::PatienceSeconds, true), kCFRunLoopRunHandledSource);
    // The writer uses locals of this test, so it has to finish before they are checked or
    // destroyed.
    writer.join();
    EXPECT_TRUE(sawWaiting);
    ASSERT_EQ(log.threads.size(), 1u);
    EXPECT_EQ(log.threads[0], std::this_thread::get_id());
}

TEST(CFFileDescriptor, InvalidatingClosesTheDescriptorOnlyWhenAsked)
{
    struct Case {
        const char* name;
        bool closeOnInvalidate;
        bool byRelease;
        bool staysOpen;
    };
    // Expected: the monitor owns the descriptor only with closeOnInvalidate,
    // whether it ends by invalidation or by its last release.
    const Case cases[] = {
        { "invalidated, not owning", false, false, true },
        { "invalidated, owning", true, false, false },
        { "released, not owning", false, true, true },
        { "released, owning", true, true, false },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Pipe pipe;
        CallbackLog log;
        CFFileDescriptorContext context = log.context();
        // Plain references are used instead of Monitor, because the test itself chooses when and
        // how the monitor ends.
        CFFileDescriptorRef monitor = CFFileDescriptorCreate(
            kCFAllocatorDefault, pipe.readEnd, testCase.closeOnInvalidate, CallbackLog::callout, &context);
        ASSERT_NE(monitor, nullptr);
        CFRunLoopSourceRef source = CFFileDescriptorCreateRunLoopSource(kCFAllocatorDefault, monitor, 0);
        CFRunLoopAddSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
        CFFileDescriptorEnableCallBacks(monitor, Read);
        // A request and a waiting byte are both in place before the end, so a report would be due
        // if anything of the monitor were still active.
        pipe.put();
        if (testCase.byRelease) {
            // The source goes first, since it holds on to the monitor. Only after the loop and the
            // test have let go of it is the last CFRelease really the end, with the context
            // released at that point.
            CFRunLoopSourceInvalidate(source);
            CFRelease(source);
            CFRelease(monitor);
            EXPECT_EQ(log.releases, 1);
        } else {
            CFFileDescriptorInvalidate(monitor);
            EXPECT_FALSE(CFFileDescriptorIsValid(monitor));
            EXPECT_FALSE(CFRunLoopSourceIsValid(source)) << "the monitor's source goes with it";
            EXPECT_FALSE(CFRunLoopContainsSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode));
            // An invalid monitor can still be called while it is referenced: it gives no new
            // source, ignores the request and keeps reporting its descriptor number, even where
            // that number has just been closed.
            EXPECT_EQ(CFFileDescriptorCreateRunLoopSource(kCFAllocatorDefault, monitor, 0), nullptr);
            CFFileDescriptorEnableCallBacks(monitor, Read);
            EXPECT_EQ(CFFileDescriptorGetNativeDescriptor(monitor), pipe.readEnd);
            CFRelease(source);
            CFRelease(monitor);
        }
        // Zero seconds means one pass without waiting. The result is not checked, because the mode
        // may hold no source by now.
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
        EXPECT_TRUE(log.types.empty()) << "no report after the end";
        EXPECT_EQ(isOpen(pipe.readEnd), testCase.staysOpen);
        if (testCase.staysOpen) {
            char byte;
            EXPECT_EQ(read(pipe.readEnd, &byte, 1), 1) << "the descriptor still reads";
        } else {
            // The monitor has closed this end, so the number is forgotten here to keep Pipe from
            // closing it a second time.
            pipe.readEnd = -1;
        }
    }
}

// A callback may end and let go of everything, its own monitor and source
// included: they live until it has returned.
TEST(CFFileDescriptor, CallbackMayInvalidateAndReleaseItsMonitor)
{
    Pipe pipe;
    CallbackLog log;
    CFFileDescriptorContext context = log.context();
    CFFileDescriptorRef monitor
        = CFFileDescriptorCreate(kCFAllocatorDefault, pipe.readEnd, false, CallbackLog::callout, &context);
    CFRunLoopSourceRef source = CFFileDescriptorCreateRunLoopSource(kCFAllocatorDefault, monitor, 0);
    CFRunLoopAddSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
    // The loop retains the source it was given, so the test can drop its own reference right away.
    CFRelease(source);
    // Starts at -1, so that a callback that never ran cannot pass for one that saw no releases.
    int releasesDuringCallback = -1;
    log.then = [&](CFFileDescriptorRef descriptor, CFOptionFlags) {
        CFFileDescriptorInvalidate(descriptor);
        // Gives up the reference from the Create call, the only one this test holds. What keeps
        // the monitor alive for the next lines is the delivery in progress.
        CFRelease(descriptor);
        // Still usable here.
        EXPECT_EQ(CFFileDescriptorGetNativeDescriptor(descriptor), pipe.readEnd);
        releasesDuringCallback = log.releases;
    };
    CFFileDescriptorEnableCallBacks(monitor, Read);
    pipe.put();
    EXPECT_EQ(runBriefly(), kCFRunLoopRunHandledSource);
    EXPECT_EQ(releasesDuringCallback, 0);
    EXPECT_EQ(log.releases, 1) << "the monitor went once the callback returned";
    EXPECT_TRUE(isOpen(pipe.readEnd));
}

TEST(CFFileDescriptor, UnwatchableDescriptorsGiveNoMonitor)
{
    char path[] = "/tmp/pxcore-monitor-XXXXXX";
    int regularFile = mkstemp(path);
    ASSERT_GE(regularFile, 0);
    // The file has no name from here on and disappears with its descriptor, so nothing is left
    // behind if a later assertion ends the test.
    unlink(path);
    int directory = open("/tmp", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(directory, 0);
    // High enough not to be handed out again during the test.
    int closed = fcntl(regularFile, F_DUPFD_CLOEXEC, 900);
    ASSERT_GE(closed, 900);
    // The duplicate was given the lowest free number from 900 up; closing it leaves a number that
    // was valid a moment ago.
    close(closed);
    Pipe pipe;
    // Paired with a pipe end that could be watched, so the version is the only ground for refusing
    // it.
    CFFileDescriptorContext versionOne {};
    versionOne.version = 1;
    struct Case {
        const char* name;
        int descriptor;
        const CFFileDescriptorContext* context;
    };
    // Expected null for each: epoll refuses regular files and directories
    // (EPERM) and closed descriptors (EBADF); only version-0 contexts exist.
    const Case cases[] = {
        { "regular file", regularFile, nullptr },
        { "directory", directory, nullptr },
        { "closed descriptor", closed, nullptr },
        { "negative descriptor", -1, nullptr },
        { "context of another version", pipe.readEnd, &versionOne },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Asks for closing on invalidation in each case, so that a failed creation that closed the
        // descriptor would be noticed below.
        EXPECT_EQ(CFFileDescriptorCreate(
                      kCFAllocatorDefault, testCase.descriptor, true, CallbackLog::callout, testCase.context),
            nullptr);
    }
    EXPECT_TRUE(isOpen(regularFile)) << "a refused descriptor is left alone";
    close(regularFile);
    close(directory);
}

TEST(CFFileDescriptor, AccessorsAndContext)
{
    Pipe pipe;
    CallbackLog log;
    {
        CFFileDescriptorContext context = log.context();
        // Watches the write end, which is ready at once because the pipe is empty, and passes no
        // callout.
        Ref<px::FileDescriptor> monitor
            = px::adopt(CFFileDescriptorCreate(kCFAllocatorDefault, pipe.writeEnd, false, nullptr, &context));
        ASSERT_TRUE(monitor);
        EXPECT_EQ(log.retains, 1);
        EXPECT_EQ(CFGetTypeID(monitor.get()), CFFileDescriptorGetTypeID());
        EXPECT_EQ(CFFileDescriptorGetNativeDescriptor(monitor.get()), pipe.writeEnd);
        EXPECT_TRUE(CFFileDescriptorIsValid(monitor.get()));
        CFFileDescriptorContext copy {};
        CFFileDescriptorGetContext(monitor.get(), &copy);
        EXPECT_EQ(copy.info, &log);

        Ref<RunLoopSource> source
            = px::adopt(CFFileDescriptorCreateRunLoopSource(kCFAllocatorDefault, monitor.get(), 4));
        ASSERT_TRUE(source);
        EXPECT_EQ(CFGetTypeID(source.get()), CFRunLoopSourceGetTypeID());
        EXPECT_EQ(CFRunLoopSourceGetOrder(source.get()), 4);
        CFRunLoopSourceContext sourceContext {};
        CFRunLoopSourceGetContext(source.get(), &sourceContext);
        // The source carries its monitor as info, which is how the source finds it when the loop
        // services it.
        EXPECT_EQ(sourceContext.info, monitor.get());

        // Without a callout the request is used up silently.
        CFRunLoopAddSource(CFRunLoopGetCurrent(), source.get(), kCFRunLoopDefaultMode);
        CFFileDescriptorEnableCallBacks(monitor.get(), Write);
        EXPECT_EQ(runBriefly(), kCFRunLoopRunHandledSource);
        EXPECT_EQ(runBriefly(), kCFRunLoopRunTimedOut);
        // Takes the source out of the loop, so that the references dropped at the end of this
        // block are the last and the release count below is exactly 1.
        CFRunLoopSourceInvalidate(source.get());
        EXPECT_TRUE(CFFileDescriptorIsValid(monitor.get())) << "the source's end is not the monitor's";
    }
    EXPECT_EQ(log.releases, 1);
    EXPECT_TRUE(isOpen(pipe.writeEnd));

    EXPECT_EQ(CFFileDescriptorGetNativeDescriptor(nullptr), -1);
    EXPECT_FALSE(CFFileDescriptorIsValid(nullptr));
    EXPECT_EQ(CFFileDescriptorCreateRunLoopSource(kCFAllocatorDefault, nullptr, 0), nullptr);
    // The remaining calls have no result to check; the test passes if they return on a null
    // monitor.
    CFFileDescriptorEnableCallBacks(nullptr, Read);
    CFFileDescriptorDisableCallBacks(nullptr, Read);
    CFFileDescriptorInvalidate(nullptr);
    CFFileDescriptorGetContext(nullptr, nullptr);
}

} // namespace
