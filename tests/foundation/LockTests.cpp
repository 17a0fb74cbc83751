/*
 * Checks mutual exclusion, ownership by thread and release during unwinding for the plain and the
 * recursive lock. The typed suite runs the rules both locks share, and the separate tests cover
 * where they differ: relocking on the holding thread. A short-lived second thread probes whether a
 * lock is free, since the holder's own tryLock() would succeed on a recursive lock.
 */
#include <PXCore/foundation/Exception.h>
#include <PXCore/foundation/Lock.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using px::Locker;

// Whether another thread finds the lock free. The lock is given back at once.
template <typename LockType> bool freeForAnotherThread(LockType& lock)
{
    // Written on the helper thread and read only after join(), which orders the two accesses.
    bool taken = false;
    std::thread([&] {
        taken = lock.tryLock();
        // The thread that took the lock must also give it back, as an unlock from another thread
        // has no effect.
        if (taken)
            lock.unlock();
    }).join();
    return taken;
}

template <typename LockType> class AnyLockTest : public testing::Test {
protected:
    LockType m_lock;
};

using LockTypes = testing::Types<px::Lock, px::RecursiveLock>;
TYPED_TEST_SUITE(AnyLockTest, LockTypes);

TYPED_TEST(AnyLockTest, ExceptionThroughALockerReleasesTheLock)
{
    // The lambda gives the Locker a scope that ends by unwinding, before the checks below look at
    // the lock.
    auto lockedSection = [&] {
        Locker locker(this->m_lock);
        EXPECT_FALSE(freeForAnotherThread(this->m_lock));
        px::Exception::raise(px::NSInvalidArgumentException, "raised inside the locked section");
    };
    EXPECT_THROW(lockedSection(), px::Exception);
    EXPECT_FALSE(this->m_lock.isHeldByCurrentThread());
    EXPECT_TRUE(freeForAnotherThread(this->m_lock));
}

TYPED_TEST(AnyLockTest, UnlockFromAThreadThatDoesNotHoldTheLockDoesNothing)
{
    this->m_lock.lock();
    std::thread([&] { this->m_lock.unlock(); }).join();
    EXPECT_TRUE(this->m_lock.isHeldByCurrentThread());
    EXPECT_FALSE(freeForAnotherThread(this->m_lock));
    this->m_lock.unlock();
    EXPECT_TRUE(freeForAnotherThread(this->m_lock));
    // Unlocking a free lock does nothing either.
    this->m_lock.unlock();
    EXPECT_TRUE(freeForAnotherThread(this->m_lock));
}

TYPED_TEST(AnyLockTest, LockersOnManyThreadsExcludeEachOther)
{
    // A plain counter: ThreadSanitizer and the total both notice a section
    // that is not exclusive.
    long counter = 0;
    constexpr int threads = 8;
    constexpr int rounds = 2000;
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i) {
        workers.emplace_back([&] {
            for (int round = 0; round < rounds; ++round) {
                Locker locker(this->m_lock);
                // Read and write are separate steps, so overlapping sections would lose increments
                // and miss the total of 8 * 2000 = 16000.
                long seen = counter;
                counter = seen + 1;
            }
        });
    }
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(counter, threads * rounds);
}

TEST(LockTest, RelockingOnTheHoldingThreadRaisesInsteadOfHanging)
{
    px::Lock lock;
    lock.lock();
    try {
        lock.lock();
        ADD_FAILURE() << "relocking did not raise";
    } catch (const px::Exception& exception) {
        EXPECT_TRUE(exception.isNamed(px::NSInternalInconsistencyException));
    }
    // The lock is still held once, by this thread.
    EXPECT_TRUE(lock.isHeldByCurrentThread());
    // Unlike lock(), tryLock() reports the holder's second attempt as false and does not raise.
    EXPECT_FALSE(lock.tryLock());
    lock.unlock();
    EXPECT_TRUE(freeForAnotherThread(lock));
}

TEST(LockTest, LockIsNotRecursive)
{
    px::Lock lock;
    ASSERT_TRUE(lock.tryLock());
    EXPECT_FALSE(lock.tryLock());
    lock.unlock();
    EXPECT_FALSE(lock.isHeldByCurrentThread());
}

TEST(RecursiveLockTest, HolderMayRelockAndFreesItAfterAsManyUnlocks)
{
    px::RecursiveLock lock;
    lock.lock();
    // The depth is now 2. The Locker makes it 3 and returns it to 2, so two plain unlocks remain.
    ASSERT_TRUE(lock.tryLock());
    {
        Locker locker(lock);
        EXPECT_FALSE(freeForAnotherThread(lock));
    }
    // Taken three times, given back once.
    lock.unlock();
    EXPECT_FALSE(freeForAnotherThread(lock));
    lock.unlock();
    EXPECT_FALSE(lock.isHeldByCurrentThread());
    EXPECT_TRUE(freeForAnotherThread(lock));
}

TEST(RecursiveLockTest, NestedLockersReleaseEveryLevelWhenAnExceptionPassesThrough)
{
    px::RecursiveLock lock;
    // A lambda cannot name itself, so it receives itself as an argument. Starting at 3, it holds
    // the lock at levels 3, 2, 1 and 0, and the throw must undo all four.
    auto nested = [&](int levels, auto& self) -> void {
        Locker locker(lock);
        if (levels == 0)
            throw std::runtime_error("innermost");
        self(levels - 1, self);
    };
    EXPECT_THROW(nested(3, nested), std::runtime_error);
    EXPECT_FALSE(lock.isHeldByCurrentThread());
    EXPECT_TRUE(freeForAnotherThread(lock));
}

} // namespace
