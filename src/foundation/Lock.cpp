#include <PXCore/foundation/Lock.h>

#include <PXCore/foundation/Exception.h>

namespace px {

// The holder id is written by the thread that holds the mutex, just after
// taking it and just before giving it up. A thread compares it only with its
// own id, which no other thread can write there, so relaxed order suffices.

void Lock::lock()
{
    std::thread::id self = std::this_thread::get_id();
    if (m_holder.load(std::memory_order_relaxed) == self)
        Exception::raise(NSInternalInconsistencyException,
            "-[Lock lock]: deadlock: the calling thread already holds %p", static_cast<const void*>(this));
    m_mutex.lock();
    m_holder.store(self, std::memory_order_relaxed);
}

bool Lock::tryLock()
{
    if (!m_mutex.try_lock())
        return false;
    m_holder.store(std::this_thread::get_id(), std::memory_order_relaxed);
    return true;
}

void Lock::unlock()
{
    if (!isHeldByCurrentThread())
        return;
    m_holder.store(std::thread::id(), std::memory_order_relaxed);
    m_mutex.unlock();
}

bool Lock::isHeldByCurrentThread() const
{
    return m_holder.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void RecursiveLock::lock()
{
    std::thread::id self = std::this_thread::get_id();
    if (m_holder.load(std::memory_order_relaxed) != self) {
        m_mutex.lock();
        m_holder.store(self, std::memory_order_relaxed);
    }
    ++m_depth;
}

bool RecursiveLock::tryLock()
{
    std::thread::id self = std::this_thread::get_id();
    if (m_holder.load(std::memory_order_relaxed) != self) {
        if (!m_mutex.try_lock())
            return false;
        m_holder.store(self, std::memory_order_relaxed);
    }
    ++m_depth;
    return true;
}

void RecursiveLock::unlock()
{
    if (!isHeldByCurrentThread())
        return;
    if (--m_depth > 0)
        return;
    m_holder.store(std::thread::id(), std::memory_order_relaxed);
    m_mutex.unlock();
}

bool RecursiveLock::isHeldByCurrentThread() const
{
    return m_holder.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

} // namespace px
