/*
 * Checks that a Thread object and its dictionary follow the life of the system thread they stand
 * for, including threads started without the library. Worker bodies write what they observe into
 * variables of the test, which reads most of them only after joining, so the join both orders the
 * accesses and waits for the thread's teardown. Small objects with telling destructors are stored
 * in the dictionary to show when it lets go and what may still be used at that moment. The
 * remaining tests cover the main thread's identity, names passed on to the system, and call
 * stacks.
 */
#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/String.h>
#include <PXCore/foundation/Thread.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <latch>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using px::Ref;
using px::String;
using px::Thread;

// Flips a flag when it goes, to show when a thread dictionary lets go of it.
class DestructionFlag : public px::Object {
public:
    // Only a reference is kept, so the flag has to outlive the object; the tests declare their
    // flags outside the thread body.
    explicit DestructionFlag(std::atomic<bool>& destroyed)
        : m_destroyed(destroyed)
    {
    }
    ~DestructionFlag() override { m_destroyed = true; }

private:
    std::atomic<bool>& m_destroyed;
};

// As the thread ends and its dictionary lets go of this object, it looks up
// the current thread and stores a new object in the thread's dictionary,
// as a logger that logs while it goes would.
class DictionaryUserOnDestruction : public px::Object {
public:
    DictionaryUserOnDestruction(std::atomic<Thread*>& seenThread, std::atomic<bool>& laterObjectDestroyed)
        : m_seenThread(seenThread)
        , m_laterObjectDestroyed(laterObjectDestroyed)
    {
    }
    // Runs on the ending thread while its dictionary is being released, so both calls below need
    // the thread object to be usable still.
    ~DictionaryUserOnDestruction() override
    {
        Thread* current = Thread::currentThread();
        m_seenThread = current;
        // The Ref from make goes at the end of this statement, leaving the dictionary as the
        // holder. The later flag therefore turns true only if the dictionary releases this late
        // entry too.
        current->threadDictionary()->setObject(
            px::make<DestructionFlag>(m_laterObjectDestroyed).get(), PX_STR("stored while the thread ends"));
    }

private:
    std::atomic<Thread*>& m_seenThread;
    std::atomic<bool>& m_laterObjectDestroyed;
};

// The ways a thread can start; the library must treat them all alike.
struct ThreadStarter {
    const char* name;
    // Must not return before the thread has been joined: the bodies capture the caller's locals by
    // reference, and the caller reads them right afterwards.
    void (*runAndJoin)(const std::function<void()>& body);
};

void runOnStdThread(const std::function<void()>& body) { std::thread(body).join(); }

void runOnPthread(const std::function<void()>& body)
{
    pthread_t thread;
    // pthread_create wants a plain function pointer, which a lambda without captures converts to;
    // the body travels through the void pointer instead.
    auto start = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    // The const_cast only gets the address through void*, and start restores the const. The body
    // stays alive in the caller until the join below. A failed ASSERT leaves this helper only, so
    // the calling test goes on.
    ASSERT_EQ(pthread_create(&thread, nullptr, start, const_cast<std::function<void()>*>(&body)), 0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
}

const ThreadStarter threadStarters[] = {
    { "std::thread", runOnStdThread },
    { "pthread_create", runOnPthread },
};

TEST(ThreadTest, DictionaryIsReleasedWhenTheThreadEnds)
{
    for (const ThreadStarter& starter : threadStarters) {
        SCOPED_TRACE(starter.name);
        std::atomic<bool> heldObjectDestroyed = false;
        std::atomic<bool> heldWhileRunning = false;
        // Declared outside the body so that this reference keeps the Thread object past the end of
        // its thread.
        Ref<Thread> thread;
        starter.runAndJoin([&] {
            thread = Thread::currentThread();
            thread->threadDictionary()->setObject(px::make<DestructionFlag>(heldObjectDestroyed).get(), PX_STR("held"));
            // Read while the thread runs. It guards against an object that was released at once,
            // which would also satisfy the check after the join.
            heldWhileRunning = !heldObjectDestroyed;
        });
        EXPECT_TRUE(heldWhileRunning);
        // The Ref above still holds the Thread object here, so it is the end of the thread, not of
        // the object, that must empty the dictionary.
        EXPECT_TRUE(heldObjectDestroyed);
        // The object outlives its thread while someone holds it.
        ASSERT_TRUE(thread);
        EXPECT_FALSE(thread->isMain());
    }
}

TEST(ThreadTest, ObjectsLeavingTheDictionaryMayUseTheThreadAsItEnds)
{
    for (const ThreadStarter& starter : threadStarters) {
        SCOPED_TRACE(starter.name);
        std::atomic<Thread*> seenThread = nullptr;
        std::atomic<bool> laterObjectDestroyed = false;
        Ref<Thread> thread;
        starter.runAndJoin([&] {
            thread = Thread::currentThread();
            thread->threadDictionary()->setObject(
                px::make<DictionaryUserOnDestruction>(seenThread, laterObjectDestroyed).get(), PX_STR("user"));
        });
        // The destructor saw the same thread object, and what it stored went
        // with the thread as well.
        EXPECT_EQ(seenThread.load(), thread.get());
        // True only if entries added while the dictionary is being released are released in their
        // turn.
        EXPECT_TRUE(laterObjectDestroyed);
    }
}

// A thread_local whose destructor looks at the current thread, as a
// per-thread cache that logs as it goes would.
struct ThreadLocalProbe {
    std::atomic<Thread*>* seenThread = nullptr;
    std::atomic<bool>* dictionaryStillHeldValue = nullptr;
    ~ThreadLocalProbe()
    {
        // A probe that no test has set up has nowhere to report to.
        if (!seenThread)
            return;
        Thread* current = Thread::currentThread();
        *seenThread = current;
        *dictionaryStillHeldValue = current->threadDictionary()->objectForKey(PX_STR("held")) != nullptr;
    }
};
// Each thread has its own probe, so setting it in one thread leaves the others inactive.
thread_local ThreadLocalProbe threadLocalProbe;

TEST(ThreadTest, CurrentThreadOutlivesThreadLocalDestructors)
{
    std::atomic<Thread*> seenThread = nullptr;
    std::atomic<bool> dictionaryStillHeldValue = false;
    std::atomic<bool> heldObjectDestroyed = false;
    Ref<Thread> thread;
    std::thread([&] {
        // The probe is touched before the first currentThread call, and that order matters. A
        // thread's thread_local objects are destroyed in reverse order of construction, so library
        // state kept in one constructed later would already be gone when the probe looks.
        threadLocalProbe.seenThread = &seenThread;
        threadLocalProbe.dictionaryStillHeldValue = &dictionaryStillHeldValue;
        thread = Thread::currentThread();
        thread->threadDictionary()->setObject(px::make<DestructionFlag>(heldObjectDestroyed).get(), PX_STR("held"));
    }).join();
    EXPECT_EQ(seenThread.load(), thread.get());
    // The two flags belong together: the value was still there when the probe ran, yet it was
    // released by the time the join returned.
    EXPECT_TRUE(dictionaryStillHeldValue);
    EXPECT_TRUE(heldObjectDestroyed);
}

TEST(ThreadTest, EachThreadHasItsOwnObjectAndDictionary)
{
    Thread* here = Thread::currentThread();
    EXPECT_EQ(Thread::currentThread(), here);
    EXPECT_EQ(here->threadDictionary(), here->threadDictionary());
    // After the join these raw pointers are only compared, not dereferenced, since nothing here
    // keeps the worker's objects alive.
    Thread* there = nullptr;
    px::Dictionary* thereDictionary = nullptr;
    std::thread([&] {
        there = Thread::currentThread();
        thereDictionary = there->threadDictionary();
        EXPECT_EQ(Thread::currentThread(), there);
    }).join();
    EXPECT_NE(there, here);
    EXPECT_NE(thereDictionary, here->threadDictionary());
}

TEST(ThreadTest, MainThreadIsTheProcessInitialThread)
{
    // GoogleTest runs test bodies on the process's initial thread.
    EXPECT_TRUE(Thread::isMainThread());
    EXPECT_EQ(Thread::currentThread(), Thread::mainThread());
    EXPECT_TRUE(Thread::mainThread()->isMain());

    // Both flags start with the opposite of the expected value, so a body that failed to set them
    // would be noticed.
    bool workerIsMain = true;
    bool workerObjectIsMain = true;
    Thread* worker = nullptr;
    Thread* mainSeenFromWorker = nullptr;
    std::thread([&] {
        workerIsMain = Thread::isMainThread();
        worker = Thread::currentThread();
        // Asked on the worker itself, because the test holds no reference that would keep its
        // object alive after the join.
        workerObjectIsMain = worker->isMain();
        mainSeenFromWorker = Thread::mainThread();
    }).join();
    EXPECT_FALSE(workerIsMain);
    EXPECT_FALSE(workerObjectIsMain);
    EXPECT_NE(worker, Thread::mainThread());
    EXPECT_EQ(mainSeenFromWorker, Thread::mainThread());
}

std::string systemNameOfCallingThread()
{
    // Room for 15 bytes and the terminator. Zero-filled, so a failed call yields an empty name and
    // not stray bytes.
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

TEST(ThreadTest, NamesAreKeptAndGivenToTheSystemThread)
{
    // The system keeps 15 bytes of a name; a cut never splits a UTF-8
    // character (é is two bytes, so 14 ASCII letters and é cut before é).
    struct NameCase {
        const char* name;
        const char* given;
        const char* systemName;
    } cases[] = {
        { "short", "worker", "worker" },
        { "exactly fifteen bytes", "abcdefghijklmno", "abcdefghijklmno" },
        { "longer than the limit", "abcdefghijklmnopqrstuvwxyz", "abcdefghijklmno" },
        { "two-byte character across the limit", "abcdefghijklmn\u00e9z", "abcdefghijklmn" },
        { "two-byte character within the limit", "abcdefghijklm\u00e9z", "abcdefghijklm\u00e9" },
    };
    // In the last case 13 letters and the two bytes of é make exactly 15, so the character is kept
    // and only the z is cut.
    for (const NameCase& row : cases) {
        SCOPED_TRACE(row.name);
        std::string keptName;
        std::string systemName;
        std::thread([&] {
            Thread* thread = Thread::currentThread();
            thread->setName(String::withUTF8(row.given).get());
            // The Thread object must keep the full name even when the system's copy is cut, so
            // keptName is compared with the given text and not with the short form.
            keptName = thread->name()->utf8();
            systemName = systemNameOfCallingThread();
        }).join();
        EXPECT_EQ(keptName, row.given);
        EXPECT_EQ(systemName, row.systemName);
    }
}

TEST(ThreadTest, EmptyOrNullNameCountsAsUnnamed)
{
    std::thread([] {
        Thread* thread = Thread::currentThread();
        // A thread without a name returns an empty string, not null.
        EXPECT_TRUE(thread->name()->isEmpty());
        thread->setName(PX_STR("named"));
        thread->setName(String::empty());
        EXPECT_TRUE(thread->name()->isEmpty());
        // Named again so that the null case has something to clear and does not pass on the
        // strength of the empty one.
        thread->setName(PX_STR("named"));
        thread->setName(nullptr);
        EXPECT_TRUE(thread->name()->isEmpty());
    }).join();
}

TEST(ThreadTest, NameSetFromAnotherThreadReachesTheSystemThread)
{
    // Holds the worker until it has been renamed, which also keeps its thread running while
    // setName acts on it.
    std::latch named(1);
    Thread* worker = nullptr;
    std::latch started(1);
    std::string systemName;
    std::thread thread([&] {
        worker = Thread::currentThread();
        started.count_down();
        named.wait();
        systemName = systemNameOfCallingThread();
    });
    // Waiting here ensures that the worker pointer has been written before it is read on the next
    // line.
    started.wait();
    worker->setName(PX_STR("renamed"));
    named.count_down();
    thread.join();
    EXPECT_EQ(systemName, "renamed");
}

TEST(ThreadTest, NameIsKeptAsACopy)
{
    // Mutable on purpose: if the thread kept this very object, the append below would change the
    // thread's name to "before and after".
    Ref<String> name = String::mutableWithUTF8("before");
    std::thread([&] {
        Thread* thread = Thread::currentThread();
        thread->setName(name.get());
        name->appendUTF8(" and after");
        EXPECT_EQ(thread->name()->utf8(), "before");
    }).join();
}

// Records the stack depth at each of `levels` nested calls. The empty asm
// statement after the call keeps the compiler from turning it into a jump.
__attribute__((noinline)) void recordDepths(int levels, std::vector<size_t>& depths)
{
    // Recorded before going deeper, so depths[0] belongs to the outermost call. Inlining is off
    // for this function so that each level has a frame of its own.
    depths.push_back(Thread::callStackReturnAddresses().size());
    if (levels > 1)
        recordDepths(levels - 1, depths);
    asm volatile("" ::: "memory");
}

TEST(ThreadTest, CallStackGrowsByOneAddressPerNestedCall)
{
    // A lambda so that the same check can run on both threads. A failed ASSERT inside it ends only
    // that run.
    auto check = [] {
        std::vector<size_t> depths;
        recordDepths(6, depths);
        ASSERT_EQ(depths.size(), 6u);
        // Neighbouring levels are compared, not absolute depths, because the frames beneath the
        // first call differ between the two threads. Six levels give five comparisons.
        for (size_t level = 1; level < depths.size(); ++level)
            EXPECT_EQ(depths[level], depths[level - 1] + 1) << "level " << level;
    };
    {
        SCOPED_TRACE("main thread");
        check();
    }
    {
        SCOPED_TRACE("std::thread");
        std::thread(check).join();
    }
}

__attribute__((noinline)) void recordStack(std::vector<void*>& addresses, void*& returnAddress)
{
    addresses = Thread::callStackReturnAddresses();
    // The compiler's own view of where this function returns to, used to judge the library's
    // result. With inlining the function would have no return address of its own, hence the
    // noinline.
    returnAddress = __builtin_return_address(0);
    asm volatile("" ::: "memory");
}

TEST(ThreadTest, CallStackHoldsTheRealReturnAddresses)
{
    std::vector<void*> addresses;
    void* returnAddress = nullptr;
    recordStack(addresses, returnAddress);
    // The first address lies in recordStack itself, the second is where
    // recordStack returns to.
    ASSERT_GE(addresses.size(), 2u);
    // Only the second address is compared, since the test has no exact value to expect for the
    // first.
    EXPECT_EQ(addresses[1], returnAddress);
}

} // namespace
