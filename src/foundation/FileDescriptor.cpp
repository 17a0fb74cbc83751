#include "FileDescriptor.h"

#include <PXCore/foundation/String.h>

#include "RunLoopSource.h"
#include "TypeIDs.h"

#include <algorithm>
#include <sys/epoll.h>
#include <unistd.h>

namespace px {

namespace {

constexpr uint32_t AllTypes = kCFFileDescriptorReadCallBack | kCFFileDescriptorWriteCallBack;

// The events that stand for each callback type. A hang-up counts as
// readable (the read sees the end) and, with an error, as writable (the
// write sees the failure); epoll reports both without being asked.
constexpr uint32_t ReadEvents = EPOLLIN | EPOLLRDHUP;
constexpr uint32_t WriteEvents = EPOLLOUT;
constexpr uint32_t FailureEvents = EPOLLHUP | EPOLLERR;

uint32_t eventsForTypes(uint32_t types)
{
    uint32_t events = 0;
    if (types & kCFFileDescriptorReadCallBack)
        events |= ReadEvents;
    if (types & kCFFileDescriptorWriteCallBack)
        events |= WriteEvents;
    return events;
}

uint32_t typesForEvents(uint32_t events)
{
    uint32_t types = 0;
    if (events & (ReadEvents | FailureEvents))
        types |= kCFFileDescriptorReadCallBack;
    if (events & (WriteEvents | FailureEvents))
        types |= kCFFileDescriptorWriteCallBack;
    return types;
}

// Whether epoll takes the descriptor: it refuses regular files and
// directories (EPERM) and closed descriptors (EBADF).
bool canWatch(int descriptor)
{
    int probe = epoll_create1(EPOLL_CLOEXEC);
    if (probe < 0)
        return false;
    epoll_event event {};
    event.events = EPOLLIN;
    bool watchable = epoll_ctl(probe, EPOLL_CTL_ADD, descriptor, &event) == 0;
    close(probe);
    return watchable;
}

} // namespace

// A monitor's run-loop source: the loops watch the monitor's descriptor for
// it, and its firing reports the ready types to the monitor's callout.
class FileDescriptorSource final : public RunLoopSource {
public:
    FileDescriptorSource(FileDescriptor* monitor, Index order)
        : RunLoopSource(order)
        , m_monitor(monitor)
    {
    }

    ~FileDescriptorSource() override
    {
        Locker locker(m_monitor->m_lock);
        std::erase(m_monitor->m_sources, this);
    }

    void getContext(CFRunLoopSourceContext* context) const override
    {
        *context = CFRunLoopSourceContext {};
        context->info = m_monitor.get();
    }

    Ref<String> description() const override
    {
        return String::withFormat(
            "%@{monitor = %@}", RunLoopSource::description().get(), m_monitor->description().get());
    }

    // For the monitor, under its lock.
    void enabledTypesChanged() { updateWatches(); }
    void typesDisabled(uint32_t types) { forgetReadyEvents(eventsForTypes(types)); }
    [[nodiscard]] Departure monitorInvalidated() { return detach(); }

protected:
    int watchedDescriptor() const override { return m_monitor->m_descriptor; }

    uint32_t wantedEvents() const override
    {
        return eventsForTypes(m_monitor->m_enabledTypes.load(std::memory_order_acquire));
    }

    bool perform() override
    {
        FileDescriptor* monitor = m_monitor.get();
        uint32_t types;
        uint32_t enabled;
        {
            Locker locker(monitor->m_lock);
            uint32_t events = takeReadyEvents();
            if (!monitor->isValid() || !isValid())
                return false;
            enabled = monitor->m_enabledTypes.load(std::memory_order_relaxed);
            types = typesForEvents(events) & enabled;
            // A report that finds its types off (a nested run's, or another
            // loop's during a callout) takes the watches down to what is on.
            if (!types) {
                updateWatches();
                return false;
            }
            // One-shot: what is reported is off before the callout hears of
            // it. The watches are left as they are until the callout returns,
            // so a callout that asks again (the usual case) changes nothing
            // in the epoll sets.
            monitor->m_enabledTypes.store(enabled & ~types, std::memory_order_release);
        }
        // The source (held by the loop's pass) keeps the monitor alive even
        // if the callout lets go of both.
        if (monitor->m_callout)
            monitor->m_callout(monitor, types, monitor->m_context.info);
        // Every other change of the types updates the watches itself; only
        // the types taken above are not yet off in them. Back to what they
        // were, they are what the watches already follow.
        if (monitor->m_enabledTypes.load(std::memory_order_acquire) != enabled) {
            Locker locker(monitor->m_lock);
            monitor->updateSourcesWatches();
        }
        return true;
    }

private:
    const Ref<FileDescriptor> m_monitor;
};

FileDescriptor::FileDescriptor(
    int descriptor, bool closeOnInvalidate, CFFileDescriptorCallBack callout, const CFFileDescriptorContext& context)
    : m_descriptor(descriptor)
    , m_closeOnInvalidate(closeOnInvalidate)
    , m_callout(callout)
    , m_context(context)
{
    if (m_context.retain)
        m_context.info = m_context.retain(m_context.info);
}

FileDescriptor::~FileDescriptor()
{
    // No source is left: each one retains its monitor.
    invalidate();
    if (m_context.release)
        m_context.release(m_context.info);
}

Ref<FileDescriptor> FileDescriptor::create(
    int descriptor, bool closeOnInvalidate, CFFileDescriptorCallBack callout, const CFFileDescriptorContext* context)
{
    if (descriptor < 0 || (context && context->version != 0) || !canWatch(descriptor))
        return nullptr;
    return adopt(
        new FileDescriptor(descriptor, closeOnInvalidate, callout, context ? *context : CFFileDescriptorContext {}));
}

void FileDescriptor::getContext(CFFileDescriptorContext* context) const { *context = m_context; }

void FileDescriptor::setEnabledTypes(uint32_t types)
{
    m_enabledTypes.store(types, std::memory_order_release);
    updateSourcesWatches();
}

void FileDescriptor::updateSourcesWatches()
{
    for (FileDescriptorSource* source : m_sources)
        source->enabledTypesChanged();
}

void FileDescriptor::enableCallBacks(CFOptionFlags callBackTypes)
{
    uint32_t types = static_cast<uint32_t>(callBackTypes & AllTypes);
    Locker locker(m_lock);
    if (!types || !isValid())
        return;
    setEnabledTypes(m_enabledTypes.load(std::memory_order_relaxed) | types);
}

void FileDescriptor::disableCallBacks(CFOptionFlags callBackTypes)
{
    uint32_t types = static_cast<uint32_t>(callBackTypes & AllTypes);
    Locker locker(m_lock);
    if (!types || !isValid())
        return;
    // Readiness seen before the disabling is stale once the types are back.
    for (FileDescriptorSource* source : m_sources)
        source->typesDisabled(types);
    setEnabledTypes(m_enabledTypes.load(std::memory_order_relaxed) & ~types);
}

void FileDescriptor::invalidate()
{
    std::vector<RunLoopSource::Departure> departures;
    {
        Locker locker(m_lock);
        if (!m_valid.exchange(false, std::memory_order_acq_rel))
            return;
        m_enabledTypes.store(0, std::memory_order_release);
        departures.reserve(m_sources.size());
        // The sources stop being watched here, before the descriptor may be
        // closed; the loops drop them below, without this lock, since a
        // source that goes away takes it.
        for (FileDescriptorSource* source : m_sources)
            departures.push_back(source->monitorInvalidated());
        if (m_closeOnInvalidate)
            close(m_descriptor);
    }
    for (RunLoopSource::Departure& departure : departures)
        departure.leaveLoops();
}

Ref<RunLoopSource> FileDescriptor::createRunLoopSource(Index order)
{
    Locker locker(m_lock);
    if (!isValid())
        return nullptr;
    m_sources.reserve(m_sources.size() + 1);
    Ref<FileDescriptorSource> source = adopt(new FileDescriptorSource(this, order));
    m_sources.push_back(source.get());
    return Ref<RunLoopSource>(std::move(source));
}

Ref<String> FileDescriptor::description() const
{
    uint32_t types = m_enabledTypes.load(std::memory_order_acquire);
    return String::withFormat("%@{descriptor = %d, valid = %s, callbacks = %s%s}", Object::description().get(),
        m_descriptor, isValid() ? "Yes" : "No", types & kCFFileDescriptorReadCallBack ? "read " : "",
        types & kCFFileDescriptorWriteCallBack ? "write" : "");
}

const char* FileDescriptor::className() const { return "FileDescriptor"; }

TypeID FileDescriptor::typeID() const { return TypeIDs::FileDescriptor; }

TypeID FileDescriptor::staticTypeID() { return TypeIDs::FileDescriptor; }

} // namespace px
