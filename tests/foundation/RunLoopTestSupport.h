// Helpers for the run-loop tests: version-0 sources that record what the
// loop does with them, bounded waits, and a thread that runs its own loop.
#pragma once

#include <PXCore/foundation/CFRunLoop.h>

#include "foundation/RunLoopSource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace runlooptest {

using Clock = std::chrono::steady_clock;

// Long enough never to be reached by a working loop, short enough that a
// lost wake-up fails the test instead of hanging it.
constexpr std::chrono::seconds Patience { 20 };
constexpr CFTimeInterval PatienceSeconds = 20;

// Spins (yielding) until `condition` holds or `Patience` runs out; whether it
// held. For states that no callback announces, such as a loop's sleep.
inline bool waitUntil(const std::function<bool()>& condition)
{
    auto deadline = Clock::now() + Patience;
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// What happened to one source, for the assertions. `onPerform` runs inside
// the perform callback.
struct SourceProbe {
    std::atomic<int> performs { 0 };
    std::atomic<int> schedules { 0 };
    std::atomic<int> cancels { 0 };
    std::atomic<int> retains { 0 };
    std::atomic<int> releases { 0 };
    std::atomic<std::thread::id> performThread {};
    std::atomic<bool> waitingDuringPerform { false };
    std::function<void()> onPerform;

    std::mutex eventsLock;
    std::vector<std::string> events;
    void record(std::string event)
    {
        std::lock_guard<std::mutex> lock(eventsLock);
        events.push_back(std::move(event));
    }
    std::vector<std::string> recorded()
    {
        std::lock_guard<std::mutex> lock(eventsLock);
        return events;
    }

    static SourceProbe* of(const void* info) { return static_cast<SourceProbe*>(const_cast<void*>(info)); }

    static const void* retain(const void* info)
    {
        of(info)->retains++;
        return info;
    }
    static void release(const void* info)
    {
        of(info)->releases++;
        of(info)->record("release");
    }
    static void schedule(void* info, CFRunLoopRef, CFRunLoopMode) { of(info)->schedules++; }
    static void cancel(void* info, CFRunLoopRef, CFRunLoopMode) { of(info)->cancels++; }
    static void perform(void* info)
    {
        SourceProbe* probe = of(info);
        probe->performThread = std::this_thread::get_id();
        probe->waitingDuringPerform = CFRunLoopIsWaiting(CFRunLoopGetCurrent());
        probe->performs++;
        if (probe->onPerform)
            probe->onPerform();
    }

    CFRunLoopSourceContext context()
    {
        CFRunLoopSourceContext context {};
        context.info = this;
        context.retain = retain;
        context.release = release;
        context.schedule = schedule;
        context.cancel = cancel;
        context.perform = perform;
        return context;
    }
};

// A source over a probe. The test holds it; when the test ends it is
// invalidated, so no loop (the main thread's lasts) keeps it.
class TestSource {
public:
    explicit TestSource(SourceProbe& probe, CFIndex order = 0)
    {
        CFRunLoopSourceContext context = probe.context();
        m_source = px::adopt(CFRunLoopSourceCreate(kCFAllocatorDefault, order, &context));
    }
    ~TestSource()
    {
        if (m_source)
            CFRunLoopSourceInvalidate(m_source.get());
    }
    TestSource(const TestSource&) = delete;
    TestSource& operator=(const TestSource&) = delete;

    CFRunLoopSourceRef get() const { return m_source.get(); }
    operator CFRunLoopSourceRef() const { return m_source.get(); }

private:
    px::Ref<px::RunLoopSource> m_source;
};

// A thread that runs its run loop in the default mode until the object goes.
// Work given to run() is done on that thread, during a pass of its loop.
class LoopThread {
public:
    LoopThread()
    {
        CFRunLoopSourceContext context {};
        context.info = this;
        context.perform = [](void* info) { static_cast<LoopThread*>(info)->runQueuedWork(); };
        m_workSource = px::adopt(CFRunLoopSourceCreate(kCFAllocatorDefault, 0, &context));
        std::atomic<CFRunLoopRef> started { nullptr };
        m_thread = std::thread([this, &started] {
            CFRunLoopRef runLoop = CFRunLoopGetCurrent();
            CFRunLoopAddSource(runLoop, m_workSource.get(), kCFRunLoopDefaultMode);
            started = runLoop;
            while (!m_quit.load())
                CFRunLoopRunInMode(kCFRunLoopDefaultMode, PatienceSeconds, false);
            CFRunLoopSourceInvalidate(m_workSource.get());
        });
        EXPECT_TRUE(waitUntil([&] { return started.load() != nullptr; }));
        // Held, since the thread's end lets go of its loop.
        m_runLoop = started.load();
    }

    ~LoopThread()
    {
        m_quit = true;
        CFRunLoopStop(m_runLoop.get());
        m_thread.join();
    }

    CFRunLoopRef runLoop() const { return m_runLoop.get(); }
    std::thread::id threadID() const { return m_thread.get_id(); }

    // Does `work` on the loop's thread and waits (boundedly) until it is done.
    void run(std::function<void()> work)
    {
        std::atomic<bool> done { false };
        {
            std::lock_guard<std::mutex> lock(m_workLock);
            m_work.push_back([&] {
                work();
                done = true;
            });
        }
        CFRunLoopSourceSignal(m_workSource.get());
        CFRunLoopWakeUp(m_runLoop.get());
        EXPECT_TRUE(waitUntil([&] { return done.load(); })) << "the loop thread did not do the work";
    }

private:
    void runQueuedWork()
    {
        std::vector<std::function<void()>> work;
        {
            std::lock_guard<std::mutex> lock(m_workLock);
            work.swap(m_work);
        }
        for (auto& item : work)
            item();
    }

    px::Ref<px::RunLoopSource> m_workSource;
    std::atomic<bool> m_quit { false };
    px::Ref<px::RunLoop> m_runLoop;
    std::mutex m_workLock;
    std::vector<std::function<void()>> m_work;
    std::thread m_thread;
};

} // namespace runlooptest
