// px::RunLoopSource: what a run loop performs (a CFRunLoopSourceRef is the
// address of one). A source is signalled from any thread and performed on
// the thread of a loop that holds it in the mode the loop runs in.
//
// Two kinds: version-0 sources made from a CFRunLoopSourceContext
// (RunLoopSource::create), and the sources of file-descriptor monitors
// (FileDescriptor.h), whose descriptor the loops also watch in their epoll
// sets.
//
// Ownership: a loop retains the sources in its modes; a source retains the
// loops it is in (one registration per loop and mode). The two let go of each
// other when the source leaves the mode: removal, invalidation, or the end of
// the loop's thread.
//
// Locks, in the only order in which they are nested: a monitor's lock, a run
// loop's lock, a source's lock. No lock is held while a client callback runs,
// and no reference to a source or a loop is dropped while one of these locks
// is held (dropping the last one may take a lock that comes earlier).
#pragma once

#include <PXCore/foundation/CFRunLoop.h>
#include <PXCore/foundation/Lock.h>
#include <PXCore/foundation/Object.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace px {

class RunLoop;
class String;

class RunLoopSource : public Object {
public:
    ~RunLoopSource() override;

    // A version-0 source over a copy of `context` (its retain callback is
    // applied to the info). Null for a version other than 0 or without a
    // perform callback.
    [[nodiscard]] static Ref<RunLoopSource> create(Index order, const CFRunLoopSourceContext& context);

    Index order() const { return m_order; }
    bool isValid() const { return m_valid.load(std::memory_order_seq_cst); }

    // Marks the source for one firing. Safe from any thread; does nothing
    // for an invalid source. Wakes no loop.
    void signal();
    bool isSignalled() const { return m_signalled.load(std::memory_order_seq_cst); }

    // Takes the source out of every loop and mode (the cancel callbacks run
    // on the calling thread) and makes it invalid for good. The caller holds
    // a reference.
    void invalidate();

    virtual void getContext(CFRunLoopSourceContext* context) const = 0;

    Ref<String> description() const override;
    const char* className() const override;
    TypeID typeID() const override;
    static TypeID staticTypeID();

protected:
    explicit RunLoopSource(Index order);

    // Called on a loop's thread, with no lock held, when the source's signal
    // was taken for a firing. True when a client callback ran.
    virtual bool perform() = 0;
    // Told after the source entered or left a loop's mode, with no lock held.
    virtual void didSchedule(RunLoop*, const String*) { }
    virtual void didCancel(RunLoop*, const String*) { }

    // ---- Descriptor watching, for the sources of monitors ----
    // The descriptor the loops watch for this source; -1 for none.
    virtual int watchedDescriptor() const { return -1; }
    // The epoll events wanted now (0: none).
    virtual uint32_t wantedEvents() const { return 0; }
    // Has every loop's epoll set the source is in watch the descriptor for
    // wantedEvents().
    void updateWatches();
    // The epoll events the loops reported and no firing has taken yet.
    uint32_t takeReadyEvents() { return m_readyEvents.exchange(0, std::memory_order_acq_rel); }
    void forgetReadyEvents(uint32_t events) { m_readyEvents.fetch_and(~events, std::memory_order_acq_rel); }

public:
    // The loops and modes a source has just left.
    class Departure {
    public:
        Departure() = default;
        Departure(Departure&&) = default;
        Departure& operator=(Departure&&) = default;
        // Lets the loops drop the invalid source from those modes. Call with
        // no lock held; the source may go away during the call.
        void leaveLoops();

    private:
        friend class RunLoopSource;
        struct Entry {
            Ref<RunLoop> runLoop;
            Ref<String> mode;
        };
        std::vector<Entry> m_entries;
    };

protected:
    // Makes the source invalid and stops every loop watching its descriptor,
    // without taking a loop's lock (so it may be called under a monitor's
    // lock). The loops drop the source when the result's leaveLoops() runs.
    [[nodiscard]] Departure detach();

private:
    friend class RunLoop;

    // One mode of one loop the source is in.
    struct Registration {
        Ref<RunLoop> runLoop;
        Ref<String> mode;
        // For a watched descriptor: the loop's epoll set for the mode, the
        // duplicate descriptor it watches (-1: none), the key of its events
        // and the events it is in the set for (0: not in the set).
        int epollDescriptor = -1;
        int watchDescriptor = -1;
        uint64_t watchKey = 0;
        uint32_t armedEvents = 0;
    };

    // For RunLoop, under its lock. `mode` is the loop's own name object.
    // False (nothing recorded) for an invalid source or when the descriptor
    // cannot be watched.
    bool registerIn(RunLoop* runLoop, String* mode, int epollDescriptor, uint64_t watchKey);
    // Moves the registration for `runLoop` and `mode`, if any, into
    // `removed`; the caller drops it after unlocking. False when there was
    // none.
    bool unregisterFrom(const RunLoop* runLoop, const String* mode, std::vector<Registration>& removed);
    // Notes `events` as ready and signals the source.
    void descriptorBecameReady(uint32_t events);
    // Takes the pending signal for a firing; false when there was none.
    bool takeSignal() { return m_signalled.exchange(false, std::memory_order_seq_cst); }

    void applyWatch(Registration& registration, uint32_t events) PX_REQUIRES(m_lock);
    static void stopWatching(Registration& registration);

    const Index m_order;
    std::atomic<bool> m_valid { true };
    std::atomic<bool> m_signalled { false };
    std::atomic<uint32_t> m_readyEvents { 0 };

    mutable Lock m_lock;
    std::vector<Registration> m_registrations PX_GUARDED_BY(m_lock);
};

} // namespace px
