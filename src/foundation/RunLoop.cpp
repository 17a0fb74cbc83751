#include <PXCore/foundation/RunLoop.h>

#include <PXCore/foundation/Date.h>
#include <PXCore/foundation/String.h>
#include <PXCore/foundation/Thread.h>

#include "RunLoopSource.h"
#include "TypeIDs.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <unordered_map>

namespace px {

namespace {

// The epoll key of the loop's own eventfd; monitors' watches get keys from 1.
constexpr uint64_t WakeKey = 0;
constexpr int EventsPerWait = 32;
constexpr int64_t NanosecondsPerSecond = 1'000'000'000;
// Runs longer than this (about 31 years) never time out.
constexpr TimeInterval ForeverSeconds = 1e9;

uint64_t nextWatchKey()
{
    static std::atomic<uint64_t> lastKey { WakeKey };
    return lastKey.fetch_add(1, std::memory_order_relaxed) + 1;
}

int64_t monotonicNow()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * NanosecondsPerSecond + now.tv_nsec;
}

// The monotonic moment `seconds` from now; -1 for never.
int64_t deadlineAfter(TimeInterval seconds)
{
    int64_t now = monotonicNow();
    if (!(seconds > 0))
        return now;
    if (seconds >= ForeverSeconds)
        return -1;
    return now + static_cast<int64_t>(std::ceil(seconds * NanosecondsPerSecond));
}

// epoll_wait with a timeout in nanoseconds (-1: none). epoll_pwait2 keeps the
// precision; kernels before 5.11 lack it, and then the timeout is rounded up
// to whole milliseconds, so a run never ends before its time.
int waitForEvents(int epollDescriptor, epoll_event* events, int64_t timeout)
{
    if (timeout < 0)
        return epoll_wait(epollDescriptor, events, EventsPerWait, -1);
    static std::atomic<bool> lacksPreciseWait { false };
    if (!lacksPreciseWait.load(std::memory_order_relaxed)) {
        timespec interval { static_cast<time_t>(timeout / NanosecondsPerSecond),
            static_cast<long>(timeout % NanosecondsPerSecond) };
        int count = epoll_pwait2(epollDescriptor, events, EventsPerWait, &interval, nullptr);
        if (count >= 0 || errno != ENOSYS)
            return count;
        lacksPreciseWait.store(true, std::memory_order_relaxed);
    }
    int64_t milliseconds = (timeout + 999'999) / 1'000'000;
    return epoll_wait(
        epollDescriptor, events, EventsPerWait, static_cast<int>(std::min<int64_t>(milliseconds, INT_MAX)));
}

bool isCommonModes(const String* mode)
{
    return mode == RunLoop::commonModes() || mode->isEqualToString(RunLoop::commonModes());
}

} // namespace

struct RunLoop::Mode {
    Mode(Ref<String> modeName, int epoll)
        : name(std::move(modeName))
        , epollDescriptor(epoll)
    {
    }
    ~Mode() { close(epollDescriptor); }

    bool contains(const RunLoopSource* source) const
    {
        return std::any_of(
            sources.begin(), sources.end(), [source](const auto& entry) { return entry.get() == source; });
    }

    const Ref<String> name;
    const int epollDescriptor;
    // Ordered by the sources' order, then by arrival.
    std::vector<Ref<RunLoopSource>> sources;
    // The sources whose descriptors the epoll set watches, by event key.
    std::unordered_map<uint64_t, RunLoopSource*> watches;
};

// The current thread's loop. A thread other than the main one owns its loop
// through a pthread key, whose destructor tears the loop down as the thread
// ends (after the thread_local destructors, which may still use the loop).
struct RunLoopThreadSlot {
    static inline thread_local RunLoop* current = nullptr;

    static pthread_key_t key()
    {
        static const pthread_key_t key = [] {
            pthread_key_t newKey;
            if (pthread_key_create(&newKey, &RunLoopThreadSlot::threadDidEnd) != 0)
                std::abort();
            return newKey;
        }();
        return key;
    }

    static void threadDidEnd(void* value)
    {
        RunLoop* runLoop = static_cast<RunLoop*>(value);
        // Cancel callbacks that ask for the current loop get this one, torn
        // down, rather than a new one.
        current = runLoop;
        runLoop->tearDown();
        current = nullptr;
        runLoop->release();
    }
};

RunLoop::RunLoop()
    : RunLoop(gettid())
{
}

RunLoop::RunLoop(pid_t ownerThreadID)
    : m_ownerThreadID(ownerThreadID)
    , m_wakeDescriptor(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

RunLoop::~RunLoop()
{
    {
        Locker locker(m_lock);
        m_modes.clear();
    }
    if (m_wakeDescriptor >= 0)
        close(m_wakeDescriptor);
}

RunLoop* RunLoop::currentRunLoop()
{
    if (RunLoop* runLoop = RunLoopThreadSlot::current)
        return runLoop;
    RunLoop* runLoop;
    if (Thread::isMainThread()) {
        runLoop = mainRunLoop();
    } else {
        runLoop = new RunLoop(gettid());
        pthread_setspecific(RunLoopThreadSlot::key(), runLoop);
    }
    RunLoopThreadSlot::current = runLoop;
    return runLoop;
}

RunLoop* RunLoop::mainRunLoop()
{
    // Made once, from whichever thread asks first, and never released.
    static RunLoop* const main = new RunLoop(getpid());
    return main;
}

String* RunLoop::defaultMode() { return PX_STR("kCFRunLoopDefaultMode"); }

String* RunLoop::commonModes() { return PX_STR("kCFRunLoopCommonModes"); }

RunLoop* RunLoop::getCFRunLoop() { return this; }

bool RunLoop::isOwnedByCallingThread() const { return gettid() == m_ownerThreadID; }

RunLoop::Mode* RunLoop::findMode(const String* name) const
{
    for (const auto& mode : m_modes) {
        if (mode->name.get() == name || mode->name->isEqualToString(name))
            return mode.get();
    }
    return nullptr;
}

RunLoop::Mode* RunLoop::findOrMakeMode(const String* name)
{
    if (Mode* mode = findMode(name))
        return mode;
    if (m_tornDown || m_wakeDescriptor < 0)
        return nullptr;
    Ref<String> modeName = name->copy();
    m_modes.reserve(m_modes.size() + 1);
    int epollDescriptor = epoll_create1(EPOLL_CLOEXEC);
    if (epollDescriptor < 0)
        return nullptr;
    auto mode = std::make_unique<Mode>(std::move(modeName), epollDescriptor);
    epoll_event event {};
    event.events = EPOLLIN;
    event.data.u64 = WakeKey;
    if (epoll_ctl(epollDescriptor, EPOLL_CTL_ADD, m_wakeDescriptor, &event) != 0)
        return nullptr;
    m_modes.push_back(std::move(mode));
    return m_modes.back().get();
}

void RunLoop::addSource(RunLoopSource* source, const String* modeName)
{
    if (!source || !modeName)
        return;
    if (isCommonModes(modeName))
        modeName = defaultMode();
    Ref<String> scheduledMode;
    {
        Locker locker(m_lock);
        if (m_tornDown || !source->isValid())
            return;
        Mode* mode = findOrMakeMode(modeName);
        if (!mode || mode->contains(source))
            return;
        uint64_t watchKey = source->watchedDescriptor() >= 0 ? nextWatchKey() : WakeKey;
        mode->sources.reserve(mode->sources.size() + 1);
        if (watchKey != WakeKey)
            mode->watches.emplace(watchKey, source);
        if (!source->registerIn(this, mode->name.get(), mode->epollDescriptor, watchKey)) {
            mode->watches.erase(watchKey);
            return;
        }
        auto position = std::upper_bound(mode->sources.begin(), mode->sources.end(), source->order(),
            [](Index order, const Ref<RunLoopSource>& entry) { return order < entry->order(); });
        mode->sources.insert(position, Ref<RunLoopSource>(source));
        scheduledMode = mode->name;
    }
    source->didSchedule(this, scheduledMode.get());
    // Whoever signalled the source before it came here woke no one.
    if (source->isSignalled() && isWaiting())
        wakeUp();
}

void RunLoop::removeSource(RunLoopSource* source, const String* modeName)
{
    if (!source || !modeName)
        return;
    if (isCommonModes(modeName))
        modeName = defaultMode();
    std::vector<RunLoopSource::Registration> registrations;
    Ref<RunLoopSource> removed;
    Ref<String> cancelledMode;
    {
        Locker locker(m_lock);
        Mode* mode = findMode(modeName);
        if (!mode)
            return;
        auto it = std::find_if(
            mode->sources.begin(), mode->sources.end(), [source](const auto& entry) { return entry.get() == source; });
        if (it == mode->sources.end())
            return;
        // An invalidated source has already left its registrations and been
        // told; it is only waiting to be dropped.
        if (source->unregisterFrom(this, mode->name.get(), registrations)) {
            mode->watches.erase(registrations.back().watchKey);
            cancelledMode = mode->name;
        }
        removed = std::move(*it);
        mode->sources.erase(it);
    }
    if (cancelledMode)
        source->didCancel(this, cancelledMode.get());
}

bool RunLoop::containsSource(const RunLoopSource* source, const String* modeName) const
{
    if (!source || !modeName)
        return false;
    if (isCommonModes(modeName))
        modeName = defaultMode();
    Locker locker(m_lock);
    Mode* mode = findMode(modeName);
    return mode && source->isValid() && mode->contains(source);
}

void RunLoop::purgeInvalidSources(const String* modeName)
{
    std::vector<Ref<RunLoopSource>> dropped;
    {
        Locker locker(m_lock);
        Mode* mode = findMode(modeName);
        if (!mode)
            return;
        std::erase_if(mode->watches, [](const auto& entry) { return !entry.second->isValid(); });
        auto invalid = std::stable_partition(
            mode->sources.begin(), mode->sources.end(), [](const auto& entry) { return entry->isValid(); });
        dropped.assign(std::make_move_iterator(invalid), std::make_move_iterator(mode->sources.end()));
        mode->sources.erase(invalid, mode->sources.end());
    }
}

void RunLoop::tearDown()
{
    struct Removal {
        Ref<RunLoopSource> source;
        Ref<String> mode;
        // False for an invalidated source, which has been told already.
        bool cancels;
    };
    std::vector<Removal> removals;
    std::vector<RunLoopSource::Registration> registrations;
    std::vector<std::unique_ptr<Mode>> modes;
    {
        Locker locker(m_lock);
        m_tornDown = true;
        for (const auto& mode : m_modes) {
            removals.reserve(removals.size() + mode->sources.size());
            for (Ref<RunLoopSource>& source : mode->sources) {
                bool cancels = source->unregisterFrom(this, mode->name.get(), registrations);
                removals.push_back({ std::move(source), mode->name, cancels });
            }
            mode->sources.clear();
            mode->watches.clear();
        }
        modes.swap(m_modes);
    }
    for (const Removal& removal : removals) {
        if (removal.cancels)
            removal.source->didCancel(this, removal.mode.get());
    }
}

RunLoop::RunResult RunLoop::runInMode(const String* modeName, TimeInterval seconds, bool returnAfterSourceHandled)
{
    if (!modeName || isCommonModes(modeName) || !isOwnedByCallingThread())
        return RunResult::Finished;
    Ref<RunLoop> protect(this);
    Mode* mode;
    {
        Locker locker(m_lock);
        // Modes live as long as the loop (until its thread ends, which
        // cannot happen during a run), so the run may keep this pointer.
        mode = findMode(modeName);
    }
    if (!mode || !hasValidSource(mode))
        return RunResult::Finished;
    int64_t deadline = deadlineAfter(seconds);
    if (m_stopRequested.exchange(false, std::memory_order_acq_rel))
        return RunResult::Stopped;
    bool timedOut = false;
    // Kept across the passes of the run, so a pass allocates nothing.
    std::vector<Ref<RunLoopSource>> due;
    for (;;) {
        int performed = performSignalledSources(mode, returnAfterSourceHandled, due);
        if (m_stopRequested.exchange(false, std::memory_order_acq_rel))
            return RunResult::Stopped;
        if (returnAfterSourceHandled && performed)
            return RunResult::HandledSource;
        if (timedOut)
            return RunResult::TimedOut;
        if (!hasValidSource(mode))
            return RunResult::Finished;
        // Past the deadline this only polls, so that descriptors that are
        // ready get their pass before the run times out.
        sleep(mode, deadline);
        timedOut = deadline >= 0 && monotonicNow() >= deadline;
    }
}

int RunLoop::performSignalledSources(Mode* mode, bool justOne, std::vector<Ref<RunLoopSource>>& due)
{
    {
        Locker locker(m_lock);
        for (const Ref<RunLoopSource>& source : mode->sources) {
            if (source->isSignalled() && source->isValid())
                due.push_back(source);
        }
    }
    int performed = 0;
    for (size_t index = 0; index < due.size(); ++index) {
        RunLoopSource* source = due[index].get();
        // An earlier callback of this pass may have taken it out.
        if (index > 0) {
            Locker locker(m_lock);
            if (!mode->contains(source))
                continue;
        }
        if (!source->isValid() || !source->takeSignal())
            continue;
        if (source->perform()) {
            ++performed;
            if (justOne)
                break;
        }
    }
    // With no lock held: this may let go of the last reference to a source.
    due.clear();
    return performed;
}

bool RunLoop::hasSignalledSource(Mode* mode) const
{
    Locker locker(m_lock);
    return std::any_of(mode->sources.begin(), mode->sources.end(),
        [](const auto& source) { return source->isSignalled() && source->isValid(); });
}

bool RunLoop::hasValidSource(Mode* mode) const
{
    Locker locker(m_lock);
    return std::any_of(
        mode->sources.begin(), mode->sources.end(), [](const auto& source) { return source->isValid(); });
}

void RunLoop::sleep(Mode* mode, int64_t deadline)
{
    int64_t timeout = deadline < 0 ? -1 : std::max<int64_t>(0, deadline - monotonicNow());
    bool blocks = timeout != 0;
    if (blocks) {
        // Announce the sleep, then look once more: a signaller stores its
        // signal and then asks isWaiting() (both sequentially consistent), so
        // either this look sees the signal or the signaller sees the loop
        // waiting and wakes it through the eventfd, whose count outlives the
        // gap before epoll_wait.
        m_waiting.store(true, std::memory_order_seq_cst);
        if (hasSignalledSource(mode)) {
            m_waiting.store(false, std::memory_order_seq_cst);
            return;
        }
    }
    epoll_event events[EventsPerWait];
    int count = waitForEvents(mode->epollDescriptor, events, timeout);
    if (blocks)
        m_waiting.store(false, std::memory_order_seq_cst);
    if (count <= 0)
        return;
    bool watchesReady = false;
    for (int index = 0; index < count; ++index) {
        if (events[index].data.u64 == WakeKey) {
            uint64_t wakeUps;
            ssize_t done = read(m_wakeDescriptor, &wakeUps, sizeof wakeUps);
            (void)done;
        } else {
            watchesReady = true;
        }
    }
    if (!watchesReady)
        return;
    Locker locker(m_lock);
    for (int index = 0; index < count; ++index) {
        auto watch = mode->watches.find(events[index].data.u64);
        if (watch != mode->watches.end() && watch->second->isValid())
            watch->second->descriptorBecameReady(events[index].events);
    }
}

bool RunLoop::runMode(const String* mode, const Date* limitDate)
{
    TimeInterval seconds
        = limitDate ? limitDate->timeIntervalSinceReferenceDate() - Date::currentTimeIntervalSinceReferenceDate() : 0;
    return runInMode(mode, seconds, true) != RunResult::Finished;
}

void RunLoop::runUntilDate(const Date* limitDate)
{
    do {
        if (!runMode(defaultMode(), limitDate))
            return;
    } while (limitDate && Date::currentTimeIntervalSinceReferenceDate() < limitDate->timeIntervalSinceReferenceDate());
}

void RunLoop::stop()
{
    m_stopRequested.store(true, std::memory_order_release);
    wakeUp();
}

void RunLoop::wakeUp()
{
    if (m_wakeDescriptor < 0)
        return;
    uint64_t one = 1;
    // A full counter (EAGAIN) still wakes the loop.
    ssize_t done = write(m_wakeDescriptor, &one, sizeof one);
    (void)done;
}

bool RunLoop::isWaiting() const { return m_waiting.load(std::memory_order_seq_cst); }

Ref<String> RunLoop::description() const
{
    return String::withFormat("%@{thread = %d, waiting = %s}", Object::description().get(),
        static_cast<int>(m_ownerThreadID), isWaiting() ? "Yes" : "No");
}

const char* RunLoop::className() const { return "RunLoop"; }

TypeID RunLoop::typeID() const { return TypeIDs::RunLoop; }

TypeID RunLoop::staticTypeID() { return TypeIDs::RunLoop; }

} // namespace px
