// px::Lock, px::RecursiveLock and px::Locker<T>: mutual exclusion for the
// library's locked sections (the platform's NSLock, NSRecursiveLock and the
// synchronized section on an object).
//
// Every locked section takes its lock through a Locker, so the lock is
// released on every way out of the section, an exception passing through
// included:
//
//     px::Locker locker(m_lock);
//     m_entries.append(entry); // may raise; the lock is released all the same
//
// Both locks know the thread that holds them. Unlocking from a thread that
// does not hold the lock does nothing (the lock stays with its holder), and
// relocking a px::Lock on the thread that holds it raises
// "NSInternalInconsistencyException" instead of hanging. Neither lock is a
// px::Object: a lock is a member of the object whose state it guards.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

// Clang's thread-safety analysis (-Wthread-safety) checks that members marked
// PX_GUARDED_BY(lock) are only touched with the lock held. Other compilers
// ignore the annotations.
#if defined(__clang__)
#define PX_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define PX_THREAD_ANNOTATION(x)
#endif

#define PX_CAPABILITY(name) PX_THREAD_ANNOTATION(capability(name))
#define PX_SCOPED_CAPABILITY PX_THREAD_ANNOTATION(scoped_lockable)
#define PX_GUARDED_BY(lock) PX_THREAD_ANNOTATION(guarded_by(lock))
#define PX_REQUIRES(...) PX_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define PX_ACQUIRE(...) PX_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define PX_RELEASE(...) PX_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define PX_TRY_ACQUIRE(...) PX_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define PX_EXCLUDES(...) PX_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))

namespace px {

// A non-recursive lock. Safe to use from any thread.
class PX_CAPABILITY("mutex") Lock {
public:
    Lock() = default;
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    // Waits until the lock is free and takes it. Raises
    // "NSInternalInconsistencyException" when the calling thread already
    // holds it.
    void lock() PX_ACQUIRE();
    // Takes the lock if it is free; false (nothing taken) otherwise, also
    // when the calling thread already holds it.
    [[nodiscard]] bool tryLock() PX_TRY_ACQUIRE(true);
    // Releases the lock. Does nothing unless the calling thread holds it.
    void unlock() PX_RELEASE();

    bool isHeldByCurrentThread() const;

private:
    std::mutex m_mutex;
    // The holder, or the default id when free. Written only by the holder.
    std::atomic<std::thread::id> m_holder {};
};

// A lock that its holder may take again; it is free once every lock() and
// successful tryLock() has been matched by an unlock(). Safe to use from any
// thread.
class PX_CAPABILITY("mutex") RecursiveLock {
public:
    RecursiveLock() = default;
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;

    void lock() PX_ACQUIRE();
    // Takes the lock if it is free or already held by the calling thread.
    [[nodiscard]] bool tryLock() PX_TRY_ACQUIRE(true);
    // Undoes one lock(). Does nothing unless the calling thread holds it.
    void unlock() PX_RELEASE();

    bool isHeldByCurrentThread() const;

private:
    std::mutex m_mutex;
    std::atomic<std::thread::id> m_holder {};
    // How often the holder has taken the lock; touched only by the holder.
    unsigned m_depth = 0;
};

// Holds `lock` from construction to the end of the scope. Works with any
// type that has lock() and unlock() (px::Lock, px::RecursiveLock,
// std::mutex).
template <typename LockType> class PX_SCOPED_CAPABILITY Locker {
public:
    explicit Locker(LockType& lock) PX_ACQUIRE(lock)
        : m_lock(lock)
    {
        m_lock.lock();
    }
    ~Locker() PX_RELEASE() { m_lock.unlock(); }

    Locker(const Locker&) = delete;
    Locker& operator=(const Locker&) = delete;

private:
    LockType& m_lock;
};

} // namespace px
