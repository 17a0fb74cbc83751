/*
 * Keeps the source's side of the link between run loops and what they perform: a list of
 * registrations under the source's lock, plus atomic flags for validity, a pending signal and
 * ready epoll events. A loop enters itself through registerIn, and when its epoll set reports a
 * descriptor, descriptorBecameReady turns that into the same pending signal that signal() sets by
 * hand. The loop later takes the signal and calls perform, which for a context source runs the
 * client's callback. A registration ends through unregisterFrom for one mode or detach for all of
 * them, and both hand it to the caller so that its references are dropped after unlocking.
 */
#include "RunLoopSource.h"

#include <PXCore/foundation/RunLoop.h>
#include <PXCore/foundation/String.h>

#include "TypeIDs.h"

#include <cassert>
#include <fcntl.h>
#include <sys/epoll.h>
#include <unistd.h>

namespace px {

namespace {

// A version-0 source: its callbacks and info come from the client's context.
class ContextRunLoopSource final : public RunLoopSource {
public:
    ContextRunLoopSource(Index order, const CFRunLoopSourceContext& context)
        : RunLoopSource(order)
        , m_context(context)
    {
        // The value that retain returns replaces the info, so the later callbacks, release
        // included, get that value and not the one the client passed in.
        if (m_context.retain)
            m_context.info = const_cast<void*>(m_context.retain(m_context.info));
    }

    ~ContextRunLoopSource() override
    {
        if (m_context.release)
            m_context.release(m_context.info);
    }

    void getContext(CFRunLoopSourceContext* context) const override { *context = m_context; }

    bool isEqual(const Object* other) const override
    {
        if (other == this)
            return true;
        // The cast gives null for a null object or another kind of source. Both sides must share
        // the same equal callback before it is called, since it is handed the infos of both.
        auto* source = dynamic_cast<const ContextRunLoopSource*>(other);
        if (!source || source->order() != order() || source->m_context.perform != m_context.perform
            || source->m_context.equal != m_context.equal)
            return false;
        if (m_context.equal)
            return m_context.equal(m_context.info, source->m_context.info);
        return m_context.info == source->m_context.info;
    }

    HashCode hash() const override
    {
        if (m_context.hash)
            return m_context.hash(m_context.info);
        // Matches isEqual without an equal callback, where the info pointers themselves are
        // compared.
        return reinterpret_cast<HashCode>(m_context.info);
    }

    Ref<String> description() const override
    {
        Ref<String> base = RunLoopSource::description();
        if (m_context.copyDescription) {
            if (Ref<String> info = adoptCF(m_context.copyDescription(m_context.info)))
                return String::withFormat("%@{info = %@}", base.get(), info.get());
        }
        return String::withFormat("%@{info = %p}", base.get(), m_context.info);
    }

protected:
    bool perform() override
    {
        // The loop takes the signal before it calls this, and another thread may invalidate the
        // source in between.
        if (!isValid())
            return false;
        // Needs no null check, because create refuses a context without a perform callback.
        m_context.perform(m_context.info);
        return true;
    }

    void didSchedule(RunLoop* runLoop, const String* mode) override
    {
        if (m_context.schedule)
            m_context.schedule(m_context.info, runLoop, mode);
    }

    void didCancel(RunLoop* runLoop, const String* mode) override
    {
        if (m_context.cancel)
            m_context.cancel(m_context.info, runLoop, mode);
    }

private:
    CFRunLoopSourceContext m_context;
};

} // namespace

RunLoopSource::RunLoopSource(Index order)
    : m_order(order)
{
}

RunLoopSource::~RunLoopSource()
{
    // A loop that holds the source keeps it alive, so none is left.
    assert(m_registrations.empty());
}

Ref<RunLoopSource> RunLoopSource::create(Index order, const CFRunLoopSourceContext& context)
{
    if (context.version != 0 || !context.perform)
        return nullptr;
    return adopt(new ContextRunLoopSource(order, context));
}

// Signals do not add up: two calls before the loop takes the flag give one firing.
void RunLoopSource::signal()
{
    if (isValid())
        m_signalled.store(true, std::memory_order_seq_cst);
}

void RunLoopSource::invalidate()
{
    // The loops drop their references in leaveLoops, yet didCancel is still called on this object
    // afterwards. On a second call detach returns no entries, so no cancel callback runs twice.
    Ref<RunLoopSource> protect(this);
    Departure departure = detach();
    departure.leaveLoops();
    for (const Departure::Entry& entry : departure.m_entries)
        didCancel(entry.runLoop.get(), entry.mode.get());
}

RunLoopSource::Departure RunLoopSource::detach()
{
    Departure departure;
    std::vector<Registration> registrations;
    {
        Locker locker(m_lock);
        // The flag flips under the lock that registerIn holds while it checks it, so no
        // registration can be added once the list has been emptied. Of several concurrent callers
        // only one gets past this line.
        if (!m_valid.exchange(false, std::memory_order_seq_cst))
            return departure;
        m_signalled.store(false, std::memory_order_seq_cst);
        m_readyEvents.store(0, std::memory_order_release);
        for (Registration& registration : m_registrations)
            stopWatching(registration);
        registrations.swap(m_registrations);
    }
    departure.m_entries.reserve(registrations.size());
    for (Registration& registration : registrations)
        departure.m_entries.push_back({ std::move(registration.runLoop), std::move(registration.mode) });
    return departure;
}

void RunLoopSource::Departure::leaveLoops()
{
    for (const Entry& entry : m_entries)
        entry.runLoop->purgeInvalidSources(entry.mode.get());
}

bool RunLoopSource::registerIn(RunLoop* runLoop, String* mode, int epollDescriptor, uint64_t watchKey)
{
    Locker locker(m_lock);
    if (!isValid())
        return false;
    // Room is made before the descriptor is duplicated, so the push_back below cannot fail on
    // allocation and leave the duplicate open.
    m_registrations.reserve(m_registrations.size() + 1);
    Registration registration { runLoop, mode };
    int descriptor = watchedDescriptor();
    if (descriptor >= 0) {
        // A duplicate of its own per loop and mode: epoll keeps one entry per
        // descriptor number, so two monitors of one descriptor (or two
        // sources of one monitor) in one set still each get their events,
        // and the number cannot be reused under the loop's feet.
        registration.watchDescriptor = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
        if (registration.watchDescriptor < 0)
            return false;
        registration.epollDescriptor = epollDescriptor;
        registration.watchKey = watchKey;
        // With no events wanted this does nothing: the duplicate stays outside the epoll set until
        // updateWatches finds some.
        applyWatch(registration, wantedEvents());
    }
    m_registrations.push_back(std::move(registration));
    return true;
}

bool RunLoopSource::unregisterFrom(const RunLoop* runLoop, const String* mode, std::vector<Registration>& removed)
{
    Locker locker(m_lock);
    for (auto it = m_registrations.begin(); it != m_registrations.end(); ++it) {
        // Modes are compared by address, which works because the loop passes the same name object
        // it registered with. After detach the list is empty, and the false result tells the loop
        // not to cancel again.
        if (it->runLoop.get() == runLoop && it->mode.get() == mode) {
            stopWatching(*it);
            removed.push_back(std::move(*it));
            m_registrations.erase(it);
            return true;
        }
    }
    return false;
}

void RunLoopSource::updateWatches()
{
    Locker locker(m_lock);
    uint32_t events = wantedEvents();
    for (Registration& registration : m_registrations)
        applyWatch(registration, events);
}

// Moves one registration from its armed events to the wanted ones. Going from 0 to EPOLLIN adds
// the descriptor, from EPOLLIN to EPOLLIN | EPOLLOUT modifies the entry, and back to 0 deletes it.
// armedEvents changes only when an add or modify succeeds, so after a failure the next call tries
// again.
void RunLoopSource::applyWatch(Registration& registration, uint32_t events)
{
    if (registration.watchDescriptor < 0 || registration.armedEvents == events)
        return;
    // A descriptor no one waits for leaves the set: epoll would report a
    // hang-up or an error even for an empty event mask, again and again.
    if (!events) {
        epoll_ctl(registration.epollDescriptor, EPOLL_CTL_DEL, registration.watchDescriptor, nullptr);
        registration.armedEvents = 0;
        return;
    }
    epoll_event event {};
    event.events = events;
    event.data.u64 = registration.watchKey;
    int operation = registration.armedEvents ? EPOLL_CTL_MOD : EPOLL_CTL_ADD;
    if (epoll_ctl(registration.epollDescriptor, operation, registration.watchDescriptor, &event) == 0)
        registration.armedEvents = events;
}

void RunLoopSource::stopWatching(Registration& registration)
{
    if (registration.watchDescriptor < 0)
        return;
    // Closing the duplicate would not be enough: epoll keeps an entry while any descriptor of the
    // same open file remains, and the original is still open.
    if (registration.armedEvents)
        epoll_ctl(registration.epollDescriptor, EPOLL_CTL_DEL, registration.watchDescriptor, nullptr);
    close(registration.watchDescriptor);
    registration.watchDescriptor = -1;
    registration.armedEvents = 0;
}

void RunLoopSource::descriptorBecameReady(uint32_t events)
{
    // Events gather until a firing takes them: EPOLLIN (1) followed by EPOLLOUT (4) leaves 5. They
    // are stored before the signal, so whoever takes the signal finds them.
    m_readyEvents.fetch_or(events, std::memory_order_acq_rel);
    m_signalled.store(true, std::memory_order_seq_cst);
}

Ref<String> RunLoopSource::description() const
{
    return String::withFormat("%@{order = %ld, valid = %s, signalled = %s}", Object::description().get(),
        static_cast<long>(m_order), isValid() ? "Yes" : "No", isSignalled() ? "Yes" : "No");
}

const char* RunLoopSource::className() const { return "RunLoopSource"; }

TypeID RunLoopSource::typeID() const { return TypeIDs::RunLoopSource; }

TypeID RunLoopSource::staticTypeID() { return TypeIDs::RunLoopSource; }

} // namespace px
