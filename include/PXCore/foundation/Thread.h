// px::Thread: the object of one operating-system thread (the platform's
// NSThread), for every thread of the process, whoever started it: the main
// thread, std::thread, pthread_create.
//
// A thread's object is made the first time something asks for it on that
// thread (or, for the main thread, from any thread through mainThread()) and
// stays the same object for the thread's whole life. When a thread other than
// the main thread ends, its object lets go of its thread dictionary, so what
// the dictionary holds goes with the thread; the object itself lives on while
// someone still holds a reference. The main thread's object and dictionary
// last until the process ends.
//
// currentThread() keeps working while a thread ends: destructors of
// thread_local variables and of objects in the thread dictionary may ask for
// the current thread and its dictionary (to log, for instance). What they put
// into the dictionary then is released before the thread is gone.
#pragma once

#include <PXCore/foundation/Lock.h>
#include <PXCore/foundation/Object.h>

#include <sys/types.h>
#include <vector>

namespace px {

class Dictionary;
class String;

class Thread : public Object {
public:
    ~Thread() override;

    // The calling thread's object, made on first use. Lent: it lives at
    // least as long as the calling thread.
    static Thread* currentThread();
    // The object of the process's initial thread, from any thread. Lent: it
    // lives until the process ends.
    static Thread* mainThread();
    // Whether the calling thread is the process's initial thread. Asks the
    // system, so it is cheap and makes no thread object.
    static bool isMainThread();
    // Whether this object is the main thread's.
    bool isMain() const { return m_isMain; }

    // The name; the empty string when the thread has none (a name set to
    // null or to the empty string counts as none). Safe from any thread.
    Ref<String> name() const;
    // Keeps an immutable copy of `name` and also names the system thread
    // (what ps, top and debuggers show), cut to the system's limit of 15
    // bytes of UTF-8 at a character boundary. Safe from any thread; the
    // system name is set only while the thread runs.
    void setName(const String* name);

    // The thread's mutable dictionary, made on first use and owned by the
    // thread. It is not synchronised: only the thread itself should use it
    // (another thread may read it only while the owner leaves it alone).
    Dictionary* threadDictionary();

    // The return addresses of the calling thread's stack, innermost first:
    // the first is the address in the function that called this one, the
    // last is in the thread's start routine. Each call level that is really
    // made (not inlined or turned into a jump) adds one address.
    static std::vector<void*> callStackReturnAddresses();

    Ref<String> description() const override;

private:
    friend struct CurrentThreadSlot;

    Thread(pid_t systemThreadID, bool isMain);

    // Runs on the thread itself as it ends: releases the dictionary (again
    // if releasing its contents made a new one) and stops naming the system
    // thread.
    void threadWillExit();

    // What gettid() answers on the thread.
    const pid_t m_systemThreadID;
    const bool m_isMain;

    mutable Lock m_lock;
    Ref<String> m_name PX_GUARDED_BY(m_lock);
    bool m_running PX_GUARDED_BY(m_lock) = true;
    // Made and released on the thread itself; m_lock only lets another
    // thread's description() or teardown read it safely.
    Ref<Dictionary> m_dictionary PX_GUARDED_BY(m_lock);
};

} // namespace px
