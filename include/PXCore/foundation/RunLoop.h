// px::RunLoop: the event loop of one thread (the platform's run loop, both
// its object and its CF… face: a CFRunLoopRef is the address of a
// px::RunLoop).
//
// Every thread has one run loop, made the first time something asks for it
// (currentRunLoop() on the thread, or mainRunLoop() for the main thread from
// any thread). A thread's run loop is torn down as the thread ends: its
// sources leave it (their cancel callbacks run) and it runs no more; the
// object lives on while someone holds a reference, and then waking it or
// asking whether it waits stays harmless. The main thread's run loop lasts
// until the process ends.
//
// A run loop runs in a mode, a name. Sources are added to a loop in a mode and
// are serviced only while the loop runs in that mode. kCFRunLoopCommonModes
// stands for the set of common modes, which is the default mode alone:
// adding to, removing from or asking about the common modes is doing so for
// the default mode, and running in the common modes finishes at once.
//
// A run is one call of runInMode() (or of the calls built on it). Each pass
// of a run performs the signalled sources of the mode, in their order (ties:
// the order in which they were added), and then sleeps in epoll_wait until a
// source is signalled and the loop woken, a monitored descriptor becomes
// ready, the loop is woken or stopped, or the run's time is up. Sources are
// performed with no lock of the layer held, so a callback may add, remove,
// signal and invalidate sources (its own included), release them, and run
// the loop again (a nested run).
//
// Threads: runInMode() and the calls built on it run the loop on the calling
// thread, which must be the loop's own; from any other thread they return at
// once (Finished, false). addSource, removeSource, containsSource, stop,
// wakeUp and isWaiting are safe from any thread.
#pragma once

#include <PXCore/foundation/Lock.h>
#include <PXCore/foundation/Object.h>

#include <atomic>
#include <memory>
#include <sys/types.h>
#include <vector>

namespace px {

class Date;
class RunLoopSource;
class String;

using TimeInterval = double;

class RunLoop : public Object {
public:
    // What a run ended with; the values are the platform's.
    enum class RunResult : int32_t {
        // The mode has no sources (or is not a mode one can run in), or the
        // calling thread is not the loop's.
        Finished = 1,
        // stop() ended the run.
        Stopped = 2,
        // The run's time was up.
        TimedOut = 3,
        // A source was performed and the run was asked to return after one.
        HandledSource = 4,
    };

    ~RunLoop() override;

    // The calling thread's run loop, made on first use; never null. Lent: it
    // lives at least as long as the thread. A loop made while the process
    // had no descriptors left cannot hold sources (adding does nothing), so
    // its runs finish at once.
    static RunLoop* currentRunLoop();
    // The main thread's run loop, from any thread. Lent: it lives until the
    // process ends.
    static RunLoop* mainRunLoop();

    // The mode names: "kCFRunLoopDefaultMode" and "kCFRunLoopCommonModes".
    static String* defaultMode();
    static String* commonModes();

    // The platform run loop of this object: the object itself. A class
    // derived from RunLoop (a client's own run-loop object) may answer null
    // to say that it has none; then the run-loop sources, message queues and
    // file-descriptor watchers built on run loops leave it alone.
    virtual RunLoop* getCFRunLoop();

    // Runs the loop in `mode` for at most `seconds` (0 or less, or NaN: one
    // pass that does not sleep). With `returnAfterSourceHandled` the run
    // returns after the first source it performs. Timed with the monotonic
    // clock. A null mode, the common modes, a mode without sources and a call
    // from another thread finish at once.
    RunResult runInMode(const String* mode, TimeInterval seconds, bool returnAfterSourceHandled);
    // Runs once in `mode` until `limitDate` (a moment of the system clock;
    // null: now), returning after the first source performed. False when the
    // loop did not run (RunResult::Finished), true otherwise.
    bool runMode(const String* mode, const Date* limitDate);
    // Runs in the default mode until `limitDate` (null: now) or until the
    // mode has no sources. A stop() ends only the current pass: the loop runs
    // on until the date.
    void runUntilDate(const Date* limitDate);

    // Ends the innermost run in progress; when the loop is not running, the
    // next run ends as soon as it starts. Wakes the loop.
    void stop();
    // Ends the loop's current sleep, or its next one when it is not asleep
    // (the wake-up is counted by the loop's eventfd, so none is lost).
    void wakeUp();
    // True only while the loop sleeps waiting for work.
    bool isWaiting() const;

    // Adds `source` to `mode` (no effect when it is already there, invalid,
    // or null, or the loop has been torn down); the source's schedule
    // callback runs, on the calling thread. A signalled source added to a
    // sleeping loop wakes it.
    void addSource(RunLoopSource* source, const String* mode);
    // Takes `source` out of `mode`; its cancel callback runs, on the calling
    // thread. No effect when it is not there.
    void removeSource(RunLoopSource* source, const String* mode);
    bool containsSource(const RunLoopSource* source, const String* mode) const;

    Ref<String> description() const override;
    const char* className() const override;
    TypeID typeID() const override;
    static TypeID staticTypeID();

protected:
    // A run loop of the calling thread that no thread lookup answers: it is
    // run only by its maker's thread, and it keeps its sources until they
    // are removed or invalidated.
    RunLoop();

private:
    friend class RunLoopSource;
    friend struct RunLoopThreadSlot;
    struct Mode;

    explicit RunLoop(pid_t ownerThreadID);

    Mode* findMode(const String* name) const PX_REQUIRES(m_lock);
    Mode* findOrMakeMode(const String* name) PX_REQUIRES(m_lock);
    // Drops the invalidated sources from `mode`; called by an invalidated
    // source for every loop and mode it was in.
    void purgeInvalidSources(const String* mode);
    // Removes every source and stops the loop for good; runs on the loop's
    // thread as it ends.
    void tearDown();

    bool isOwnedByCallingThread() const;
    // Performs the signalled sources of `mode` once each; the number
    // performed (at most one with `justOne`). `due` is scratch space, left
    // empty.
    int performSignalledSources(Mode* mode, bool justOne, std::vector<Ref<RunLoopSource>>& due);
    bool hasSignalledSource(Mode* mode) const;
    bool hasValidSource(Mode* mode) const;
    // Sleeps until there is something to do or `deadline` (monotonic
    // nanoseconds; negative: forever) passes; handles what woke it.
    void sleep(Mode* mode, int64_t deadline);

    const pid_t m_ownerThreadID;
    // The loop's eventfd, counting wake-ups; in every mode's epoll set.
    const int m_wakeDescriptor;
    std::atomic<bool> m_waiting { false };
    std::atomic<bool> m_stopRequested { false };

    mutable Lock m_lock;
    std::vector<std::unique_ptr<Mode>> m_modes PX_GUARDED_BY(m_lock);
    bool m_tornDown PX_GUARDED_BY(m_lock) = false;
};

} // namespace px
