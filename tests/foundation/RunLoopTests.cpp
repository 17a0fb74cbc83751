/*
 * Exercises the run loop through its C functions and its C++ class. A typical test puts a source
 * over a counting probe into a mode of the current thread's loop, signals it, runs that mode with
 * a zero timeout, and compares the run's result and the probe's counters. The main thread's loop
 * outlasts each test, so a probe is declared before its source: the source goes first and leaves
 * the loop while its probe still exists. Where a sleeping loop is needed, a second thread waits
 * until the loop reports that it is waiting, then acts. The stress test combines these paths
 * across threads.
 */
#include <PXCore/foundation/CFRunLoop.h>
#include <PXCore/foundation/Date.h>
#include <PXCore/foundation/RunLoop.h>
#include <PXCore/foundation/String.h>

#include "RunLoopTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using px::Ref;
using px::RunLoop;
using px::RunLoopSource;
using runlooptest::LoopThread;
using runlooptest::SourceProbe;
using runlooptest::TestSource;
using runlooptest::waitUntil;

// Private mode names, apart from the default mode, so that a run in one of them meets just the
// sources a test put there. ModeNamesCompareByContent spells this text out again, so the two must
// change together.
CFStringRef const OtherMode = CFSTR("RunLoopTestsOtherMode");
CFStringRef const ThirdMode = CFSTR("RunLoopTestsThirdMode");

// ---- Loops and threads ----------------------------------------------------

TEST(RunLoop, OneLoopPerThreadMadeOnFirstUse)
{
    // The loop comes into being on the first request, and later requests on the same thread must
    // give the same pointer. The C reference and the C++ object are one and the same, which is why
    // the pointers compare directly.
    CFRunLoopRef here = CFRunLoopGetCurrent();
    ASSERT_NE(here, nullptr);
    EXPECT_EQ(CFRunLoopGetCurrent(), here);
    EXPECT_EQ(here, RunLoop::currentRunLoop());
    EXPECT_EQ(here->getCFRunLoop(), here);
    EXPECT_EQ(CFGetTypeID(here), CFRunLoopGetTypeID());
    EXPECT_NE(CFRunLoopGetTypeID(), CFRunLoopSourceGetTypeID());

    CFRunLoopRef there = nullptr;
    CFRunLoopRef mainSeenThere = nullptr;
    // The join comes before the comparisons, so both pointers are written by then. The other
    // thread's loop may be gone with its thread, so `there` is compared as an address and not used
    // as an object.
    std::thread([&] {
        there = CFRunLoopGetCurrent();
        mainSeenThere = CFRunLoopGetMain();
    }).join();
    EXPECT_NE(there, nullptr);
    EXPECT_NE(there, here);
    // The tests run on the process's main thread.
    EXPECT_EQ(mainSeenThere, here);
    EXPECT_EQ(CFRunLoopGetMain(), here);
}

// A client's own run-loop object that has no platform run loop.
class LoopWithoutPlatformLoop : public RunLoop {
public:
    // Code that asks a loop for its platform loop has to cope with null, since a derived class may
    // answer so.
    RunLoop* getCFRunLoop() override { return nullptr; }
};

TEST(RunLoop, DerivedLoopMayYieldNoPlatformLoop)
{
    // Making a loop object by hand must not install it as the thread's current loop.
    Ref<RunLoop> loop = px::make<LoopWithoutPlatformLoop>();
    EXPECT_EQ(loop->getCFRunLoop(), nullptr);
    EXPECT_NE(loop.get(), RunLoop::currentRunLoop());
}

TEST(RunLoop, EndedThreadsLoopLetsGoOfItsSources)
{
    SourceProbe probe;
    TestSource source(probe);
    CFRunLoopRef ended = nullptr;
    std::thread([&] {
        ended = CFRunLoopGetCurrent();
        // The thread's end drops its own reference to the loop. This extra one keeps `ended`
        // usable after the join and is given back by the CFRelease at the end of the test.
        CFRetain(ended);
        CFRunLoopAddSource(ended, source, kCFRunLoopDefaultMode);
        CFRunLoopAddSource(ended, source, OtherMode);
    }).join();
    // Both modes were left as the thread ended, each with its cancel callback.
    EXPECT_EQ(probe.schedules, 2);
    // Two additions gave two schedule calls, and the thread's end balances them with two cancels.
    // The source itself stays valid: leaving a loop that ended is a removal, not an invalidation.
    EXPECT_EQ(probe.cancels, 2);
    EXPECT_FALSE(CFRunLoopContainsSource(ended, source, kCFRunLoopDefaultMode));
    EXPECT_TRUE(CFRunLoopSourceIsValid(source));
    // The object outlives its thread harmlessly.
    CFRunLoopAddSource(ended, source, kCFRunLoopDefaultMode);
    // An ended loop takes no new sources, so the addition just above is ignored and the schedule
    // count below stays at 2.
    EXPECT_FALSE(CFRunLoopContainsSource(ended, source, kCFRunLoopDefaultMode));
    CFRunLoopWakeUp(ended);
    EXPECT_FALSE(CFRunLoopIsWaiting(ended));
    EXPECT_EQ(probe.schedules, 2);
    CFRelease(ended);
}

// ---- Running ----------------------------------------------------------------

TEST(RunLoop, RunResults)
{
    SourceProbe probe;
    TestSource source(probe);
    CFRunLoopRef here = CFRunLoopGetCurrent();
    CFRunLoopAddSource(here, source, kCFRunLoopDefaultMode);

    // One way for a run to end. `signal` and `stopFirst` prepare the state before the run, and
    // `performs` is how often the source must have fired by the time the run returns, not counting
    // the clean-up run after it.
    struct Case {
        const char* name;
        CFRunLoopMode mode;
        bool signal;
        bool stopFirst;
        Boolean returnAfterSourceHandled;
        CFRunLoopRunResult expected;
        int performs;
    };
    // Expected values: the platform's result codes for each way a run ends.
    const Case cases[] = {
        { "mode without sources", ThirdMode, false, false, false, kCFRunLoopRunFinished, 0 },
        { "null mode", nullptr, false, false, false, kCFRunLoopRunFinished, 0 },
        { "common modes cannot be run", kCFRunLoopCommonModes, true, false, true, kCFRunLoopRunFinished, 0 },
        { "nothing to do", kCFRunLoopDefaultMode, false, false, true, kCFRunLoopRunTimedOut, 0 },
        { "one source, returning after it", kCFRunLoopDefaultMode, true, false, true, kCFRunLoopRunHandledSource, 1 },
        { "one source, running out the time", kCFRunLoopDefaultMode, true, false, false, kCFRunLoopRunTimedOut, 1 },
        { "stopped before the run", kCFRunLoopDefaultMode, true, true, true, kCFRunLoopRunStopped, 0 },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The probe is shared by the cases, and the clean-up run of the previous case may have
        // fired it. After "common modes cannot be run", for example, the signal is still pending
        // and is performed by that clean-up run.
        probe.performs = 0;
        if (testCase.signal)
            CFRunLoopSourceSignal(source);
        // A stop given while the loop is not running is remembered and ends the next run before it
        // fires anything, so the signalled source in that case still has 0 performs.
        if (testCase.stopFirst)
            CFRunLoopStop(here);
        // A timeout of zero still lets a pass service what is signalled: with
        // `returnAfterSourceHandled` false the source fires once and the result is a time-out;
        // with true the same firing is reported as a handled source.
        EXPECT_EQ(CFRunLoopRunInMode(testCase.mode, 0, testCase.returnAfterSourceHandled), testCase.expected);
        EXPECT_EQ(probe.performs, testCase.performs);
        // Leave no signal behind for the next case.
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
    }
}

TEST(RunLoop, RunningAnotherThreadsLoopFinishesAtOnce)
{
    SourceProbe probe;
    TestSource source(probe);
    // Declared after the source, so its thread is stopped and joined before the source is
    // invalidated.
    LoopThread loopThread;
    // The loop thread runs its loop in the default mode, so a source in OtherMode cannot be fired
    // by it. Any firing would have to come from the call made on this thread.
    CFRunLoopAddSource(loopThread.runLoop(), source, OtherMode);
    CFRunLoopSourceSignal(source);
    // A loop can be run just by its own thread. From elsewhere the call reports Finished, as for
    // an empty mode, and leaves the signalled source alone.
    EXPECT_EQ(loopThread.runLoop()->runInMode(OtherMode, 0, true), RunLoop::RunResult::Finished);
    EXPECT_EQ(probe.performs, 0);
}

TEST(RunLoop, TimeoutIsKept)
{
    SourceProbe probe;
    TestSource source(probe);
    // The source is not signalled; it is there because a mode without sources would finish at once
    // instead of waiting for the timeout.
    CFRunLoopAddSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
    const CFTimeInterval seconds = 0.05;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, seconds, false), kCFRunLoopRunTimedOut);
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // The lower bound is exact, since a run must not time out early. The upper bound is loose so
    // that a busy machine does not fail the test.
    EXPECT_GE(elapsed.count(), seconds);
    EXPECT_LT(elapsed.count(), runlooptest::PatienceSeconds);
}

TEST(RunLoop, RunModeAndRunUntilDate)
{
    SourceProbe probe;
    TestSource source(probe);
    RunLoop* here = RunLoop::currentRunLoop();
    EXPECT_FALSE(here->runMode(ThirdMode, px::Date::now().get())) << "a mode without sources does not run";

    here->addSource(source.get(), RunLoop::defaultMode());
    CFRunLoopSourceSignal(source);
    // Zero on the reference-date scale is long past, yet the run still makes one pass: runMode
    // reports true and the signalled source fires.
    Ref<px::Date> past = px::Date::dateWithTimeIntervalSinceReferenceDate(0);
    EXPECT_TRUE(here->runMode(RunLoop::defaultMode(), past.get()));
    EXPECT_EQ(probe.performs, 1);

    CFRunLoopSourceSignal(source);
    const double seconds = 0.05;
    Ref<px::Date> limit
        = px::Date::dateWithTimeIntervalSinceReferenceDate(px::Date::currentTimeIntervalSinceReferenceDate() + seconds);
    // Unlike runMode, this goes on after a firing until the limit is reached. The pending signal
    // brings the count from 1 to 2, and the loop then waits out the rest of the time.
    here->runUntilDate(limit.get());
    EXPECT_GE(px::Date::currentTimeIntervalSinceReferenceDate(), limit->timeIntervalSinceReferenceDate());
    EXPECT_EQ(probe.performs, 2);
}

TEST(RunLoop, StopEndsTheInnermostRun)
{
    CFRunLoopRef here = CFRunLoopGetCurrent();
    SourceProbe innerProbe;
    TestSource inner(innerProbe);
    // Called from inside the nested run, so that run is the innermost one when the stop arrives.
    innerProbe.onPerform = [here] { CFRunLoopStop(here); };
    SourceProbe outerProbe;
    TestSource outer(outerProbe);
    std::vector<CFRunLoopRunResult> nestedResults;
    // Runs while the outer run is in the middle of its pass and starts a second run of the same
    // loop in another mode. The long timeout means that a nested run that missed the stop would
    // end as timed out, not stopped.
    outerProbe.onPerform = [&] {
        CFRunLoopSourceSignal(inner);
        nestedResults.push_back(CFRunLoopRunInMode(OtherMode, runlooptest::PatienceSeconds, false));
    };
    CFRunLoopAddSource(here, outer, kCFRunLoopDefaultMode);
    CFRunLoopAddSource(here, inner, OtherMode);

    CFRunLoopSourceSignal(outer);
    // If the stop were left over or ended both runs, this outer run would report Stopped. It
    // reports a time-out, so the nested run consumed the stop and the outer run carried on to its
    // own end.
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false), kCFRunLoopRunTimedOut)
        << "the stop was used up by the nested run";
    EXPECT_EQ(nestedResults, std::vector<CFRunLoopRunResult> { kCFRunLoopRunStopped });
    EXPECT_EQ(innerProbe.performs, 1);
}

TEST(RunLoop, StopFromAnotherThreadEndsASleepingRun)
{
    SourceProbe probe;
    TestSource source(probe);
    CFRunLoopRef here = CFRunLoopGetCurrent();
    CFRunLoopAddSource(here, source, kCFRunLoopDefaultMode);
    std::thread stopper([here] {
        // Waiting for the loop to sleep first makes this differ from a stop that is pending before
        // the run: here the stop itself has to wake the loop.
        EXPECT_TRUE(waitUntil([here] { return CFRunLoopIsWaiting(here); }));
        CFRunLoopStop(here);
    });
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, runlooptest::PatienceSeconds, false), kCFRunLoopRunStopped);
    stopper.join();
    EXPECT_EQ(probe.performs, 0);
}

// ---- Signalling ---------------------------------------------------------------

TEST(RunLoop, SeveralSignalsBeforeAPassGiveOneFiring)
{
    SourceProbe probe;
    TestSource source(probe);
    CFRunLoopAddSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
    for (int i = 0; i < 3; ++i)
        CFRunLoopSourceSignal(source);
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false), kCFRunLoopRunTimedOut);
    EXPECT_EQ(probe.performs, 1);
    // A second run shows that signals are a flag and not a count. Three signals gave one firing,
    // and the other two are not left over for later.
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false), kCFRunLoopRunTimedOut);
    EXPECT_EQ(probe.performs, 1);
}

TEST(RunLoop, NeverScheduledSourceDoesNotFire)
{
    SourceProbe probe;
    TestSource source(probe);
    SourceProbe keeperProbe;
    TestSource keeper(keeperProbe);
    // With this idle source the mode is not empty, so the run really makes a pass. Otherwise it
    // would report Finished, and the missing firing would prove nothing.
    CFRunLoopAddSource(CFRunLoopGetCurrent(), keeper, kCFRunLoopDefaultMode);
    CFRunLoopSourceSignal(source);
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false), kCFRunLoopRunTimedOut);
    EXPECT_EQ(probe.performs, 0);
}

TEST(RunLoop, SignalDuringFiringFiresAgainOnALaterPass)
{
    SourceProbe probe;
    TestSource source(probe);
    // The probe raises `performs` before it calls this, so the firings numbered 1 and 2 signal
    // again and number 3 does not: three firings in all, and a fourth run that times out.
    probe.onPerform = [&] {
        if (probe.performs < 3)
            CFRunLoopSourceSignal(source);
    };
    CFRunLoopAddSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
    CFRunLoopSourceSignal(source);
    // Each run returns after one firing, so each later firing is on a later
    // pass; the signal given during a firing is not lost in between.
    for (int expected = 1; expected <= 3; ++expected) {
        EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, true), kCFRunLoopRunHandledSource);
        EXPECT_EQ(probe.performs, expected);
    }
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, true), kCFRunLoopRunTimedOut);
    EXPECT_EQ(probe.performs, 3);
}

TEST(RunLoop, SourcesFireInOrderThenInArrival)
{
    std::vector<std::string> fired;
    struct Entry {
        const char* name;
        CFIndex order;
    };
    // The orders are neither sorted nor distinct. Ascending order gives a (-1), zero (0), b (5),
    // and then the two with 7, where c1 comes before c2 because it was added first.
    const Entry entries[] = { { "b", 5 }, { "a", -1 }, { "c1", 7 }, { "c2", 7 }, { "zero", 0 } };
    // Held by pointer because a probe cannot be moved and its address is the source's info.
    // `sources` is declared after `probes`, so the sources are invalidated before their probes go.
    std::vector<std::unique_ptr<SourceProbe>> probes;
    std::vector<std::unique_ptr<TestSource>> sources;
    for (const Entry& entry : entries) {
        probes.push_back(std::make_unique<SourceProbe>());
        std::string name = entry.name;
        probes.back()->onPerform = [&fired, name] { fired.push_back(name); };
        sources.push_back(std::make_unique<TestSource>(*probes.back(), entry.order));
        EXPECT_EQ(CFRunLoopSourceGetOrder(*sources.back()), entry.order);
        CFRunLoopAddSource(CFRunLoopGetCurrent(), *sources.back(), kCFRunLoopDefaultMode);
    }
    // Signalled last to first, so that neither the order of signalling nor its reverse can pass
    // for the expected result: it would put c2 ahead of c1.
    for (auto it = sources.rbegin(); it != sources.rend(); ++it)
        CFRunLoopSourceSignal(**it);
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
    EXPECT_EQ(fired, (std::vector<std::string> { "a", "zero", "b", "c1", "c2" }));
}

TEST(RunLoop, SignalFromAnotherThreadWakesTheSleepingLoop)
{
    SourceProbe probe;
    TestSource source(probe);
    CFRunLoopRef here = CFRunLoopGetCurrent();
    CFRunLoopAddSource(here, source, kCFRunLoopDefaultMode);
    std::atomic<bool> sawWaiting { false };
    std::thread signaller([&] {
        sawWaiting = waitUntil([here] { return CFRunLoopIsWaiting(here); });
        // A signal alone does not wake a sleeping loop, so the wake-up follows it. The signal has
        // to come first: a loop that is not yet waiting at the check below will still find it
        // before it sleeps.
        CFRunLoopSourceSignal(source);
        if (CFRunLoopIsWaiting(here))
            CFRunLoopWakeUp(here);
    });
    EXPECT_EQ(
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, runlooptest::PatienceSeconds, true), kCFRunLoopRunHandledSource);
    signaller.join();
    EXPECT_TRUE(sawWaiting);
    EXPECT_EQ(probe.performs, 1);
    // The source is performed on the thread that runs the loop, not on the one that signalled it.
    EXPECT_EQ(probe.performThread.load(), std::this_thread::get_id());
    EXPECT_FALSE(probe.waitingDuringPerform) << "the loop reported waiting while it worked";
    EXPECT_FALSE(CFRunLoopIsWaiting(here));
}

TEST(RunLoop, SignalledSourceAddedToASleepingLoopWakesIt)
{
    CFRunLoopRef here = CFRunLoopGetCurrent();
    SourceProbe keeperProbe;
    TestSource keeper(keeperProbe);
    // Keeps the mode from being empty, so that the run goes to sleep instead of finishing before
    // the other source is added.
    CFRunLoopAddSource(here, keeper, kCFRunLoopDefaultMode);
    SourceProbe probe;
    TestSource source(probe);
    CFRunLoopSourceSignal(source);
    std::thread adder([&] {
        EXPECT_TRUE(waitUntil([here] { return CFRunLoopIsWaiting(here); }));
        // No wake-up is given here on purpose: adding a source that is already signalled has to
        // wake the loop by itself. Otherwise the run would sleep on until its timeout.
        CFRunLoopAddSource(here, source, kCFRunLoopDefaultMode);
    });
    EXPECT_EQ(
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, runlooptest::PatienceSeconds, true), kCFRunLoopRunHandledSource);
    adder.join();
    EXPECT_EQ(probe.performs, 1);
    EXPECT_EQ(keeperProbe.performs, 0);
}

// Busy work of about `iterations` nanoseconds that the compiler keeps.
void spin(unsigned iterations)
{
    // The empty assembly statement claims to touch memory, so the compiler may not drop the loop
    // although it computes nothing.
    for (unsigned i = 0; i < iterations; ++i)
        asm volatile("" ::: "memory");
}

// The loop may be anywhere between its last look at the sources and
// epoll_wait when the signal comes; it must never sleep through it. The
// signaller spins instead of sleeping and signals after a random short delay,
// so that its signals land all along the loop's way to sleep.
TEST(RunLoop, NoSignalIsLostWhileTheLoopGoesToSleep)
{
    SourceProbe probe;
    TestSource source(probe);
    CFRunLoopRef here = CFRunLoopGetCurrent();
    CFRunLoopAddSource(here, source, kCFRunLoopDefaultMode);
    constexpr int Rounds = 5000;
    // The handshake between the threads: the loop thread publishes the round it is about to run,
    // and the signaller answers each round with one signal. Without it signals could merge, and
    // rounds would be left with nothing to wait for.
    std::atomic<int> round { 0 };
    std::atomic<bool> gaveUp { false };
    std::thread signaller([&] {
        // A fixed seed gives the same series of delays each time; where the signals land still
        // depends on how the threads are scheduled.
        std::mt19937 random(7);
        for (int expected = 1; expected <= Rounds; ++expected) {
            if (!waitUntil([&] { return round.load() >= expected; })) {
                gaveUp = true;
                return;
            }
            spin(random() % 4000);
            CFRunLoopSourceSignal(source);
            if (CFRunLoopIsWaiting(here))
                CFRunLoopWakeUp(here);
        }
    });
    // A run that slept through its signal would still perform it in the
    // pass after its timeout; only the time it took tells.
    constexpr CFTimeInterval RunSeconds = 5;
    // Lies below the 5 second timeout of a run. A round whose signal was slept through takes about
    // 5 seconds and fails this limit even if it ends as a handled source, while a good round is
    // far quicker.
    constexpr std::chrono::seconds SleptThrough { 4 };
    int handled = 0;
    for (int current = 1; current <= Rounds; ++current) {
        round = current;
        auto start = std::chrono::steady_clock::now();
        CFRunLoopRunResult result = CFRunLoopRunInMode(kCFRunLoopDefaultMode, RunSeconds, true);
        if (result != kCFRunLoopRunHandledSource || std::chrono::steady_clock::now() - start >= SleptThrough)
            break;
        ++handled;
    }
    // After an early break the signaller may be waiting for a round that will not come. Publishing
    // the last round lets it run through the rest, so that the join does not wait for its patience
    // to run out.
    round = Rounds;
    signaller.join();
    EXPECT_FALSE(gaveUp);
    EXPECT_EQ(handled, Rounds) << "the loop slept through a signal";
}

// ---- Modes --------------------------------------------------------------------

TEST(RunLoop, SourceFiresOnlyInTheModeTheLoopRunsIn)
{
    CFRunLoopRef here = CFRunLoopGetCurrent();
    SourceProbe twoModesProbe;
    TestSource twoModes(twoModesProbe);
    SourceProbe thirdProbe;
    TestSource third(thirdProbe);
    CFRunLoopAddSource(here, twoModes, kCFRunLoopDefaultMode);
    CFRunLoopAddSource(here, twoModes, OtherMode);
    CFRunLoopAddSource(here, third, ThirdMode);
    EXPECT_EQ(twoModesProbe.schedules, 2);
    EXPECT_TRUE(CFRunLoopContainsSource(here, twoModes, kCFRunLoopDefaultMode));
    EXPECT_TRUE(CFRunLoopContainsSource(here, twoModes, OtherMode));
    EXPECT_FALSE(CFRunLoopContainsSource(here, twoModes, ThirdMode));

    CFRunLoopSourceSignal(twoModes);
    CFRunLoopSourceSignal(third);
    // The signal of `twoModes` is not used up by a run in a mode it does not belong to. It stays
    // pending until the OtherMode run below performs it, and the default-mode run after that finds
    // nothing.
    EXPECT_EQ(CFRunLoopRunInMode(ThirdMode, 0, false), kCFRunLoopRunTimedOut);
    EXPECT_EQ(twoModesProbe.performs, 0);
    EXPECT_EQ(thirdProbe.performs, 1);
    EXPECT_EQ(CFRunLoopRunInMode(OtherMode, 0, false), kCFRunLoopRunTimedOut);
    EXPECT_EQ(twoModesProbe.performs, 1);
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false), kCFRunLoopRunTimedOut);
    EXPECT_EQ(twoModesProbe.performs, 1) << "one signal, one firing, whichever mode serviced it";

    // Leaving one mode keeps the other.
    CFRunLoopRemoveSource(here, twoModes, OtherMode);
    EXPECT_EQ(twoModesProbe.cancels, 1);
    EXPECT_FALSE(CFRunLoopContainsSource(here, twoModes, OtherMode));
    CFRunLoopSourceSignal(twoModes);
    // OtherMode has lost its one source, so this run finishes without a pass and leaves the signal
    // pending. The default-mode run then performs it, which makes the second firing.
    EXPECT_EQ(CFRunLoopRunInMode(OtherMode, 0, false), kCFRunLoopRunFinished);
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false), kCFRunLoopRunTimedOut);
    EXPECT_EQ(twoModesProbe.performs, 2);
}

TEST(RunLoop, CommonModesAreTheDefaultMode)
{
    CFRunLoopRef here = CFRunLoopGetCurrent();
    SourceProbe probe;
    TestSource source(probe);
    // The common modes act as another name for the default mode when adding, asking and removing,
    // though RunResults shows that they cannot be run under that name.
    CFRunLoopAddSource(here, source, kCFRunLoopCommonModes);
    EXPECT_TRUE(CFRunLoopContainsSource(here, source, kCFRunLoopCommonModes));
    EXPECT_TRUE(CFRunLoopContainsSource(here, source, kCFRunLoopDefaultMode));
    CFRunLoopSourceSignal(source);
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, true), kCFRunLoopRunHandledSource);
    CFRunLoopRemoveSource(here, source, kCFRunLoopCommonModes);
    EXPECT_FALSE(CFRunLoopContainsSource(here, source, kCFRunLoopDefaultMode));
    EXPECT_EQ(probe.cancels, 1);
}

TEST(RunLoop, ModeNamesCompareByContent)
{
    CFRunLoopRef here = CFRunLoopGetCurrent();
    SourceProbe probe;
    TestSource source(probe);
    // Built separately from the OtherMode constant but with the same characters. Sources added
    // under one must be found and run under the other, so modes cannot be told apart by pointer.
    Ref<px::String> name = px::String::withUTF8("RunLoopTestsOtherMode");
    CFRunLoopAddSource(here, source, name.get());
    EXPECT_TRUE(CFRunLoopContainsSource(here, source, OtherMode));
    CFRunLoopSourceSignal(source);
    EXPECT_EQ(CFRunLoopRunInMode(OtherMode, 0, true), kCFRunLoopRunHandledSource);
    EXPECT_EQ(px::String::withUTF8("kCFRunLoopDefaultMode")->isEqualToString(kCFRunLoopDefaultMode), true);
}

// ---- Removing and invalidating --------------------------------------------------

TEST(RunLoop, RemovedSourceNoLongerFires)
{
    CFRunLoopRef here = CFRunLoopGetCurrent();
    SourceProbe probe;
    TestSource source(probe);
    SourceProbe keeperProbe;
    TestSource keeper(keeperProbe);
    CFRunLoopAddSource(here, keeper, kCFRunLoopDefaultMode);
    CFRunLoopAddSource(here, source, kCFRunLoopDefaultMode);
    CFRunLoopAddSource(here, source, kCFRunLoopDefaultMode);
    EXPECT_EQ(probe.schedules, 1) << "a second addition to the same mode changes nothing";
    CFRunLoopSourceSignal(source);
    // The source leaves with its signal still pending, and that signal must not fire it
    // afterwards. The second removal finds nothing and gives no second cancel.
    CFRunLoopRemoveSource(here, source, kCFRunLoopDefaultMode);
    CFRunLoopRemoveSource(here, source, kCFRunLoopDefaultMode);
    EXPECT_EQ(probe.cancels, 1);
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false), kCFRunLoopRunTimedOut);
    EXPECT_EQ(probe.performs, 0);
    // Removal, unlike invalidation, leaves the source fit to be added again.
    EXPECT_TRUE(CFRunLoopSourceIsValid(source));
}

TEST(RunLoop, InvalidatedSourceLeavesEveryLoopAndModeForGood)
{
    CFRunLoopRef here = CFRunLoopGetCurrent();
    LoopThread loopThread;
    SourceProbe probe;
    TestSource source(probe);
    CFRunLoopAddSource(here, source, kCFRunLoopDefaultMode);
    CFRunLoopAddSource(here, source, OtherMode);
    CFRunLoopAddSource(loopThread.runLoop(), source, OtherMode);
    CFRunLoopSourceSignal(source);

    CFRunLoopSourceInvalidate(source);
    EXPECT_FALSE(CFRunLoopSourceIsValid(source));
    // One cancel for each place the source was in: two modes of this loop and one of the other
    // thread's loop, even though the call was made on this thread.
    EXPECT_EQ(probe.cancels, 3);
    EXPECT_FALSE(CFRunLoopContainsSource(here, source, kCFRunLoopDefaultMode));
    EXPECT_FALSE(CFRunLoopContainsSource(here, source, OtherMode));
    EXPECT_FALSE(CFRunLoopContainsSource(loopThread.runLoop(), source, OtherMode));
    EXPECT_EQ(CFRunLoopRunInMode(OtherMode, 0, false), kCFRunLoopRunFinished) << "the mode has no source left";

    CFRunLoopSourceSignal(source);
    // An invalid source cannot come back. Signalling and adding it have no effect, and a second
    // invalidation gives no further cancels, so the count stays at 3.
    CFRunLoopAddSource(here, source, kCFRunLoopDefaultMode);
    EXPECT_FALSE(CFRunLoopContainsSource(here, source, kCFRunLoopDefaultMode));
    CFRunLoopSourceInvalidate(source);
    EXPECT_EQ(probe.cancels, 3);
    EXPECT_EQ(probe.performs, 0);
}

// A callback may do anything to its own source, including letting go of the
// last reference; the source lives until the callback has returned.
TEST(RunLoop, CallbackMayChangeItsOwnSource)
{
    CFRunLoopRef here = CFRunLoopGetCurrent();
    struct Case {
        const char* name;
        // Plain function pointers, so the cases cannot capture anything; the loop and the source
        // are passed in.
        void (*action)(CFRunLoopRef, CFRunLoopSourceRef);
        bool staysInLoop;
    };
    const Case cases[] = {
        { "removes itself",
            [](CFRunLoopRef loop, CFRunLoopSourceRef self) {
                CFRunLoopRemoveSource(loop, self, kCFRunLoopDefaultMode);
            },
            false },
        { "invalidates itself", [](CFRunLoopRef, CFRunLoopSourceRef self) { CFRunLoopSourceInvalidate(self); }, false },
        { "signals itself and adds itself again",
            [](CFRunLoopRef loop, CFRunLoopSourceRef self) {
                CFRunLoopSourceSignal(self);
                // The source is already in the default mode, so this changes nothing, while the
                // next line adds a new mode. The signal given just before must survive both and
                // lead to the second firing.
                CFRunLoopAddSource(loop, self, kCFRunLoopDefaultMode);
                CFRunLoopAddSource(loop, self, OtherMode);
            },
            true },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        SourceProbe probe;
        CFRunLoopSourceContext context = probe.context();
        CFRunLoopSourceRef source = CFRunLoopSourceCreate(kCFAllocatorDefault, 0, &context);
        probe.onPerform = [&] {
            probe.record("perform begins");
            testCase.action(here, source);
            probe.record("perform ends");
        };
        CFRunLoopAddSource(here, source, kCFRunLoopDefaultMode);
        // The loop now holds the only reference.
        CFRelease(source);
        CFRunLoopSourceSignal(source);
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, true);
        // In the other cases the source may be destroyed by now, so the pointer is used again just
        // where the loop still holds it. The invalidation here takes it out of both modes and
        // drops that last hold.
        if (testCase.staysInLoop) {
            EXPECT_TRUE(CFRunLoopContainsSource(here, source, OtherMode));
            EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, true), kCFRunLoopRunHandledSource);
            EXPECT_EQ(probe.performs, 2);
            CFRunLoopSourceInvalidate(source);
        }
        std::vector<std::string> events = probe.recorded();
        ASSERT_GE(events.size(), 3u);
        EXPECT_EQ(events[0], "perform begins");
        // A release recorded between the two perform events would mean that the source was
        // destroyed while its callback still ran.
        EXPECT_EQ(events[1], "perform ends");
        EXPECT_EQ(events.back(), "release") << "the info is released last, after the callback";
        EXPECT_EQ(probe.releases, 1);
    }
}

TEST(RunLoop, CallbackMayAddSignalAndInvalidateOtherSources)
{
    CFRunLoopRef here = CFRunLoopGetCurrent();
    SourceProbe laterProbe;
    TestSource later(laterProbe);
    SourceProbe doomedProbe;
    TestSource doomed(doomedProbe, 10);
    SourceProbe firstProbe;
    TestSource first(firstProbe, -10);
    // With orders -10, 0 and 10, `first` fires before `doomed` in the same pass, so `doomed` is
    // already signalled and due when it is invalidated. `later` was not in the loop when the run
    // began and still has to fire before it ends.
    firstProbe.onPerform = [&] {
        CFRunLoopAddSource(here, later, kCFRunLoopDefaultMode);
        CFRunLoopSourceSignal(later);
        // Signalled and due later in this pass: invalidation must win.
        CFRunLoopSourceInvalidate(doomed);
    };
    CFRunLoopAddSource(here, first, kCFRunLoopDefaultMode);
    CFRunLoopAddSource(here, doomed, kCFRunLoopDefaultMode);
    CFRunLoopSourceSignal(doomed);
    CFRunLoopSourceSignal(first);
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
    EXPECT_EQ(firstProbe.performs, 1);
    EXPECT_EQ(doomedProbe.performs, 0);
    EXPECT_EQ(laterProbe.performs, 1);
}

// ---- The source object ------------------------------------------------------------

CFStringRef describeProbe(const void*) { return CFSTR("a probe"); }
// Looks at the lowest bit of the info pointer as a number and does not follow it, so plain
// integers can serve as infos: 2 and 4 are equal, 2 and 3 are not.
Boolean sameParity(const void* a, const void* b)
{
    return (reinterpret_cast<uintptr_t>(a) & 1) == (reinterpret_cast<uintptr_t>(b) & 1);
}
// Gives 0 or 1, in step with sameParity: infos that compare equal must also hash alike.
CFHashCode parityHash(const void* info) { return reinterpret_cast<uintptr_t>(info) & 1; }
void doNothing(void*) { }

TEST(RunLoopSource, ContextCallbacksAndAccessors)
{
    SourceProbe probe;
    {
        CFRunLoopSourceContext context = probe.context();
        context.copyDescription = describeProbe;
        Ref<RunLoopSource> source = px::adopt(CFRunLoopSourceCreate(kCFAllocatorDefault, 3, &context));
        ASSERT_TRUE(source);
        // Creating the source retains the info once. The matching release comes when the last
        // reference to the source goes, at the end of this block, and not earlier.
        EXPECT_EQ(probe.retains, 1);
        EXPECT_EQ(CFGetTypeID(source.get()), CFRunLoopSourceGetTypeID());
        EXPECT_EQ(CFRunLoopSourceGetOrder(source.get()), 3);
        CFRunLoopSourceContext copy {};
        // Hands back the info and callbacks the source was made with, filled into the caller's own
        // struct.
        CFRunLoopSourceGetContext(source.get(), &copy);
        EXPECT_EQ(copy.info, &probe);
        EXPECT_EQ(copy.perform, context.perform);
        Ref<px::String> description = source->description();
        EXPECT_NE(description->utf8().find("a probe"), std::string::npos) << description->utf8();
        EXPECT_EQ(probe.releases, 0);
    }
    EXPECT_EQ(probe.releases, 1);
}

TEST(RunLoopSource, EqualityAndHashGoThroughTheInfo)
{
    // The context has no retain or release callback, so the made-up pointers are carried along and
    // not followed.
    auto make = [](uintptr_t info, CFIndex order, bool withCallbacks) {
        CFRunLoopSourceContext context {};
        context.info = reinterpret_cast<void*>(info);
        context.perform = doNothing;
        if (withCallbacks) {
            context.equal = sameParity;
            context.hash = parityHash;
        }
        return px::adopt(CFRunLoopSourceCreate(kCFAllocatorDefault, order, &context));
    };
    struct Case {
        const char* name;
        Ref<RunLoopSource> a, b;
        bool equal;
    };
    // Expected: with an equality callback, the callback decides; without,
    // the info pointers; sources of different orders are never equal.
    const Case cases[] = {
        { "same parity through the callback", make(2, 0, true), make(4, 0, true), true },
        { "different parity through the callback", make(2, 0, true), make(3, 0, true), false },
        { "different orders", make(2, 0, true), make(4, 1, true), false },
        { "same info without callbacks", make(8, 0, false), make(8, 0, false), true },
        { "different info without callbacks", make(8, 0, false), make(10, 0, false), false },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Both orders are compared before the infos matter: 2 and 4 have the same parity, yet with
        // orders 0 and 1 the sources differ.
        EXPECT_EQ(bool(CFEqual(testCase.a.get(), testCase.b.get())), testCase.equal);
        if (testCase.equal) {
            // Asked just for equal pairs, since unequal sources may share a hash.
            EXPECT_EQ(CFHash(testCase.a.get()), CFHash(testCase.b.get()));
        }
    }
}

TEST(RunLoopSource, BadArgumentsDoNothing)
{
    // Zeroed, so it is a version-0 context whose one defect is the missing perform callback.
    // `versionOne` has a callback and is refused for its version alone.
    CFRunLoopSourceContext noPerform {};
    CFRunLoopSourceContext versionOne {};
    versionOne.version = 1;
    versionOne.perform = doNothing;
    EXPECT_EQ(CFRunLoopSourceCreate(kCFAllocatorDefault, 0, nullptr), nullptr);
    EXPECT_EQ(CFRunLoopSourceCreate(kCFAllocatorDefault, 0, &noPerform), nullptr);
    EXPECT_EQ(CFRunLoopSourceCreate(kCFAllocatorDefault, 0, &versionOne), nullptr);

    SourceProbe probe;
    TestSource source(probe);
    CFRunLoopRef here = CFRunLoopGetCurrent();
    CFRunLoopAddSource(nullptr, source, kCFRunLoopDefaultMode);
    CFRunLoopAddSource(here, nullptr, kCFRunLoopDefaultMode);
    CFRunLoopAddSource(here, source, nullptr);
    CFRunLoopRemoveSource(nullptr, source, kCFRunLoopDefaultMode);
    CFRunLoopRemoveSource(here, nullptr, kCFRunLoopDefaultMode);
    CFRunLoopRemoveSource(here, source, nullptr);
    // None of the calls with a null loop, source or mode reached the schedule callback. The calls
    // further down mainly have to return; those with a result give false or 0 for null.
    EXPECT_EQ(probe.schedules, 0);
    EXPECT_FALSE(CFRunLoopContainsSource(nullptr, source, kCFRunLoopDefaultMode));
    EXPECT_FALSE(CFRunLoopContainsSource(here, nullptr, kCFRunLoopDefaultMode));
    EXPECT_FALSE(CFRunLoopContainsSource(here, source, nullptr));
    CFRunLoopSourceSignal(nullptr);
    CFRunLoopSourceInvalidate(nullptr);
    EXPECT_FALSE(CFRunLoopSourceIsValid(nullptr));
    EXPECT_EQ(CFRunLoopSourceGetOrder(nullptr), 0);
    CFRunLoopSourceGetContext(nullptr, nullptr);
    CFRunLoopSourceGetContext(source, nullptr);
    CFRunLoopStop(nullptr);
    CFRunLoopWakeUp(nullptr);
    EXPECT_FALSE(CFRunLoopIsWaiting(nullptr));
}

// ---- Under load -------------------------------------------------------------------

// Several threads signal their own sources and wake the loop while the loop
// thread keeps adding, removing, signalling and invalidating sources of its
// own (which the other threads signal too). Every signal given after a
// source's last firing must lead to one more firing; no source fires after
// the loop thread invalidated it; and it all ends in bounded time.
TEST(RunLoopStress, SignalsWakeUpsAndChurn)
{
    constexpr int Signallers = 4;
    constexpr int Wakers = 2;
    constexpr int Rounds = 4000;
    constexpr int ChurnPool = 8;

    // One signalling thread's source and its bookkeeping. `given` is the number of the latest
    // signal, written by the signaller; `seen` is the value of `given` that the latest firing
    // read. Signals may merge: if rounds 1 to 8 are given before a pass, one firing reads 8 and
    // answers them all.
    struct Lane {
        SourceProbe probe;
        std::unique_ptr<TestSource> source;
        std::atomic<int> given { 0 };
        std::atomic<int> seen { 0 };
        std::mutex lock;
        std::condition_variable seenChanged;
    };
    std::vector<std::unique_ptr<Lane>> lanes;
    for (int i = 0; i < Signallers; ++i) {
        auto lane = std::make_unique<Lane>();
        Lane* raw = lane.get();
        raw->probe.onPerform = [raw] {
            // Read after the signal was taken: a signal given later fires
            // again.
            int given = raw->given.load();
            // The waiting signaller checks `seen` under this lock. Storing and notifying under it
            // as well means that a firing cannot slip in between that check and the start of the
            // wait.
            std::lock_guard<std::mutex> lock(raw->lock);
            raw->seen = given;
            raw->seenChanged.notify_all();
        };
        lane->source = std::make_unique<TestSource>(lane->probe);
        lanes.push_back(std::move(lane));
    }

    std::atomic<int> firingsAfterInvalidation { 0 };
    // The info of a churned source, reached from its perform callback by raw pointer. The source
    // does not own it, as the context has no retain or release.
    struct ChurnInfo {
        std::atomic<bool> invalidated { false };
        std::atomic<int>* firingsAfterInvalidation;
    };
    // Keeps a source together with its info, so that the info lasts as long as the source can
    // fire. An entry is dropped after its source has left both modes or been invalidated.
    struct Churned {
        Ref<RunLoopSource> source;
        std::shared_ptr<ChurnInfo> info;
    };
    std::mutex poolLock;
    // Starts as null references that are filled at random, so a reader has to check what it takes.
    // The pool shares the source but not its info, and may hold on to one that was already removed
    // or invalidated.
    std::vector<Ref<RunLoopSource>> pool(ChurnPool);
    std::atomic<bool> finished { false };
    std::atomic<CFRunLoopRef> loopRef { nullptr };

    std::thread loopThread([&] {
        CFRunLoopRef loop = CFRunLoopGetCurrent();
        for (auto& lane : lanes)
            CFRunLoopAddSource(loop, *lane->source, kCFRunLoopDefaultMode);
        // Published after the lanes' sources are in the loop. The signalling threads are started
        // once this is set, so their first signals already have a loop to go to.
        loopRef = loop;
        std::mt19937 random(12345);
        std::vector<Churned> mine;
        while (!finished.load()) {
            // Churn: make a source, put it in one or two modes, and take one
            // out, or invalidate it, at random.
            auto info = std::make_shared<ChurnInfo>();
            info->firingsAfterInvalidation = &firingsAfterInvalidation;
            CFRunLoopSourceContext context {};
            context.info = info.get();
            context.perform = [](void* info) {
                auto* churnInfo = static_cast<ChurnInfo*>(info);
                if (churnInfo->invalidated.load())
                    (*churnInfo->firingsAfterInvalidation)++;
            };
            // Orders 0 to 2 put the churned sources at, or after, the lanes' order of 0.
            Churned churned { px::adopt(CFRunLoopSourceCreate(kCFAllocatorDefault, random() % 3, &context)), info };
            CFRunLoopAddSource(loop, churned.source.get(), kCFRunLoopDefaultMode);
            if (random() % 2)
                CFRunLoopAddSource(loop, churned.source.get(), OtherMode);
            if (random() % 2)
                CFRunLoopSourceSignal(churned.source.get());
            {
                std::lock_guard<std::mutex> lock(poolLock);
                pool[random() % ChurnPool] = churned.source;
            }
            mine.push_back(std::move(churned));
            // From the 17th source on, each turn adds one and drops one, so the list stays at 16
            // while the sources in the loop keep changing.
            if (mine.size() > 16) {
                size_t victim = random() % mine.size();
                // One case in three just removes the source, which stays valid; the other two
                // invalidate it. Removing it from OtherMode does no harm if it was not put there.
                switch (random() % 3) {
                case 0:
                    CFRunLoopRemoveSource(loop, mine[victim].source.get(), kCFRunLoopDefaultMode);
                    CFRunLoopRemoveSource(loop, mine[victim].source.get(), OtherMode);
                    break;
                default:
                    CFRunLoopSourceInvalidate(mine[victim].source.get());
                    // Set after the invalidation has returned, on the same thread that performs
                    // the sources, so a firing that finds the flag set came after it. Other
                    // threads can still signal the source through the pool and must not bring it
                    // back.
                    mine[victim].info->invalidated = true;
                    break;
                }
                mine.erase(mine.begin() + static_cast<long>(victim));
            }
            // Returns after one firing, or sleeps until another thread's
            // signal or wake-up (or the final stop) comes.
            CFRunLoopRunInMode(kCFRunLoopDefaultMode, runlooptest::PatienceSeconds, true);
        }
        // Sources still in the list are invalidated while their infos are alive, before the list
        // is destroyed at the thread's end.
        for (Churned& churned : mine) {
            CFRunLoopSourceInvalidate(churned.source.get());
            churned.info->invalidated = true;
        }
    });
    ASSERT_TRUE(waitUntil([&] { return loopRef.load() != nullptr; }));
    // Held: the loop thread's end lets go of its loop.
    Ref<RunLoop> heldLoop = loopRef.load();
    CFRunLoopRef loop = heldLoop.get();

    std::vector<std::thread> threads;
    std::atomic<int> unanswered { 0 };
    for (int i = 0; i < Signallers; ++i) {
        threads.emplace_back([&, lane = lanes[i].get(), i] {
            std::mt19937 random(i);
            for (int round = 1; round <= Rounds; ++round) {
                // Stored before the signal, so the firing that takes this signal reads at least
                // this round. The other way round, a firing could read the older number and the
                // wait below would have no later firing to count on.
                lane->given = round;
                CFRunLoopSourceSignal(*lane->source);
                if (CFRunLoopIsWaiting(loop))
                    CFRunLoopWakeUp(loop);
                if (random() % 4 == 0) {
                    Ref<RunLoopSource> other;
                    {
                        std::lock_guard<std::mutex> lock(poolLock);
                        // Takes a reference under the lock and signals outside it, so the source
                        // stays alive even if the loop thread replaces the slot meanwhile.
                        other = pool[random() % ChurnPool];
                    }
                    if (other) {
                        CFRunLoopSourceSignal(other.get());
                        if (CFRunLoopIsWaiting(loop))
                            CFRunLoopWakeUp(loop);
                    }
                }
                // Every so often, and after the last signal, wait for the
                // firing that answers it.
                if (round % 8 == 0 || round == Rounds) {
                    std::unique_lock<std::mutex> lock(lane->lock);
                    if (!lane->seenChanged.wait_for(
                            lock, runlooptest::Patience, [&] { return lane->seen.load() >= round; })) {
                        // Giving up ends this thread instead of hanging the test, and the count
                        // makes the test fail at the end.
                        unanswered++;
                        return;
                    }
                }
            }
        });
    }
    for (int i = 0; i < Wakers; ++i) {
        threads.emplace_back([loop] {
            for (int wake = 0; wake < Rounds; ++wake) {
                // Wake-ups without a signal. They may cut short the loop's sleep but must not
                // swallow another thread's signal or count as a firing.
                CFRunLoopWakeUp(loop);
                std::this_thread::yield();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Set before the stop, so that the loop thread sees it once its run has ended. If that thread
    // has just checked the flag and is about to run, the stop stays pending and ends that run.
    finished = true;
    // Read before the join, because a joined thread no longer has an id.
    std::thread::id loopThreadID = loopThread.get_id();
    CFRunLoopStop(loop);
    loopThread.join();

    EXPECT_EQ(unanswered, 0) << "a signal was never answered by a firing";
    EXPECT_EQ(firingsAfterInvalidation, 0);
    for (auto& lane : lanes) {
        // The last firing has read the last signal's number. Merged signals allow fewer firings
        // than the 4000 rounds, but no more, since a lane's source is signalled by its own thread
        // alone.
        EXPECT_EQ(lane->seen, Rounds);
        EXPECT_LE(lane->probe.performs, Rounds) << "more firings than signals";
        EXPECT_EQ(lane->probe.performThread.load(), loopThreadID);
    }
}

} // namespace
