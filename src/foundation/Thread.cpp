#include <PXCore/foundation/Thread.h>

#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/String.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <unistd.h>

// ThreadSanitizer ends its record of a thread before the thread's key
// destructors run, and libunwind's destructor for its per-thread cache then
// takes a lock TSan can no longer track, which crashes. TSan builds walk the
// stack with the C++ runtime's unwinder instead: slower, same frames.
#if defined(__SANITIZE_THREAD__)
#define PXCORE_UNWINDS_WITH_LIBUNWIND 0
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PXCORE_UNWINDS_WITH_LIBUNWIND 0
#endif
#endif
#ifndef PXCORE_UNWINDS_WITH_LIBUNWIND
#define PXCORE_UNWINDS_WITH_LIBUNWIND 1
#endif

#if PXCORE_UNWINDS_WITH_LIBUNWIND
#define UNW_LOCAL_ONLY
#include <dlfcn.h>
#include <libunwind.h>
#endif
#include <unwind.h>

namespace px {

// A thread's object is kept under a pthread key rather than in a C++
// thread_local: the system runs key destructors after the destructors of all
// thread_local variables, so those destructors (a cache that logs as it goes,
// say) still find the current thread and its dictionary. A key destructor
// that leaves a new value behind is run again, which covers a thread object
// made while the thread ends.
struct CurrentThreadSlot {
    static pthread_key_t key()
    {
        static const pthread_key_t key = [] {
            pthread_key_t newKey;
            if (pthread_key_create(&newKey, &CurrentThreadSlot::threadDidEnd) != 0)
                std::abort();
            return newKey;
        }();
        return key;
    }

    // The key's destructor: runs on the thread as it ends.
    static void threadDidEnd(void* value)
    {
        Thread* thread = static_cast<Thread*>(value);
        // The system has already cleared the key; put the object back while
        // the dictionary's contents go, so their destructors find this same
        // thread.
        pthread_setspecific(key(), thread);
        thread->threadWillExit();
        pthread_setspecific(key(), nullptr);
        thread->release();
    }
};

namespace {

// How often a thread's dictionary is released again when releasing its
// contents made a new one, as the system bounds its key destructor passes.
constexpr int DictionaryReleasePasses = 4;

// The system's limit for a thread name, without the terminating NUL.
constexpr size_t SystemThreadNameLimit = 15;

std::string systemThreadName(const String* name)
{
    std::string text = name ? name->utf8() : std::string();
    if (text.size() <= SystemThreadNameLimit)
        return text;
    size_t cut = SystemThreadNameLimit;
    // Back up over UTF-8 continuation bytes so no character is split.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    text.resize(cut);
    return text;
}

// Names a thread of this process by its system identifier. The calling thread
// is named directly; another one through its entry in /proc, which is what
// the C library does too.
void setSystemThreadName(pid_t systemThreadID, const std::string& name)
{
    if (systemThreadID == gettid()) {
        pthread_setname_np(pthread_self(), name.c_str());
        return;
    }
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/comm", static_cast<int>(systemThreadID));
    int descriptor = open(path, O_WRONLY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    ssize_t written = write(descriptor, name.data(), name.size());
    (void)written;
    close(descriptor);
}

} // namespace

Thread::Thread(pid_t systemThreadID, bool isMain)
    : m_systemThreadID(systemThreadID)
    , m_isMain(isMain)
{
}

Thread::~Thread() = default;

Thread* Thread::mainThread()
{
    // Made once, from whichever thread asks first, and never released.
    static Thread* const main = new Thread(getpid(), true);
    return main;
}

bool Thread::isMainThread() { return gettid() == getpid(); }

Thread* Thread::currentThread()
{
    pthread_key_t key = CurrentThreadSlot::key();
    if (void* current = pthread_getspecific(key))
        return static_cast<Thread*>(current);
    // The key holds one reference. The main thread's object is shared with
    // mainThread(), which may have made it on another thread.
    Thread* thread;
    if (isMainThread()) {
        thread = mainThread();
        thread->retain();
    } else {
        thread = new Thread(gettid(), false);
    }
    pthread_setspecific(key, thread);
    return thread;
}

void Thread::threadWillExit()
{
    for (int pass = 0; pass < DictionaryReleasePasses; ++pass) {
        Ref<Dictionary> dictionary;
        {
            Locker locker(m_lock);
            dictionary = std::move(m_dictionary);
        }
        if (!dictionary)
            break;
        // Releasing outside the lock: the contents' destructors may use this
        // thread's name or dictionary.
        dictionary = nullptr;
    }
    Locker locker(m_lock);
    m_running = false;
}

Ref<String> Thread::name() const
{
    Locker locker(m_lock);
    if (m_name)
        return m_name;
    return String::empty();
}

void Thread::setName(const String* name)
{
    Ref<String> copy = name && !name->isEmpty() ? name->copy() : nullptr;
    std::string systemName = systemThreadName(copy.get());
    Locker locker(m_lock);
    m_name = std::move(copy);
    // Under the lock, so the thread cannot finish ending meanwhile and leave
    // its identifier to a new thread.
    if (m_running)
        setSystemThreadName(m_systemThreadID, systemName);
}

Dictionary* Thread::threadDictionary()
{
    Locker locker(m_lock);
    if (!m_dictionary)
        m_dictionary = Dictionary::mutableDictionary();
    return m_dictionary.get();
}

#if PXCORE_UNWINDS_WITH_LIBUNWIND
namespace {

// libunwind's walker, loaded privately (RTLD_LOCAL). Linked normally it would
// put its own _Unwind_* functions, which every C++ throw goes through, and a
// weak backtrace() ahead of the C++ runtime's and the C library's in the
// process's symbol search; loaded this way only this file calls into it.
// Null when the library is not there: the C++ runtime's unwinder is used.
using BacktraceFunction = int (*)(void** addresses, int capacity);

// libunwind's header maps its names onto per-architecture symbols.
#define PXCORE_SYMBOL_NAME(name) PXCORE_SYMBOL_TEXT(name)
#define PXCORE_SYMBOL_TEXT(name) #name

BacktraceFunction libunwindBacktrace()
{
    static const BacktraceFunction function = []() -> BacktraceFunction {
        void* library = dlopen("libunwind.so.8", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return nullptr;
        using SetCachingPolicy = int (*)(unw_addr_space_t, unw_caching_policy_t);
        auto setCachingPolicy = reinterpret_cast<SetCachingPolicy>(dlsym(library, PXCORE_SYMBOL_NAME(unw_set_caching_policy)));
        auto* localAddressSpace = static_cast<unw_addr_space_t*>(dlsym(library, PXCORE_SYMBOL_NAME(unw_local_addr_space)));
        auto backtrace = reinterpret_cast<BacktraceFunction>(dlsym(library, "unw_backtrace"));
        if (!setCachingPolicy || !localAddressSpace || !backtrace)
            return nullptr;
        // libunwind keeps what it learnt about each code address, so a walk
        // past known frames costs a few memory reads per frame instead of
        // interpreting their unwind rules again. The cache is per thread, so
        // a walk takes no lock and masks no signals.
        setCachingPolicy(*localAddressSpace, UNW_CACHE_PER_THREAD);
        return backtrace;
    }();
    return function;
}

} // namespace
#endif

std::vector<void*> Thread::callStackReturnAddresses()
{
    // Both unwinders walk the frames from the unwind tables, as exceptions
    // do, so frames without frame pointers count too. (Not the C library's
    // backtrace(): sanitizers replace it with an unwinder of their own that
    // may drop or add frames.)
    std::vector<void*> addresses;
#if PXCORE_UNWINDS_WITH_LIBUNWIND
    if (BacktraceFunction backtrace = libunwindBacktrace()) {
        // Most stacks fit the first buffer; a deeper one is walked again into
        // a buffer twice the size until the walk stops short of its end.
        addresses.resize(128);
        for (;;) {
            int capacity = static_cast<int>(addresses.size());
            int count = backtrace(addresses.data(), capacity);
            if (count < capacity) {
                addresses.resize(static_cast<size_t>(std::max(count, 0)));
                break;
            }
            addresses.resize(addresses.size() * 2);
        }
    }
#endif
    if (addresses.empty()) {
        addresses.reserve(64);
        auto collect = [](_Unwind_Context* context, void* target) -> _Unwind_Reason_Code {
            if (uintptr_t address = _Unwind_GetIP(context))
                static_cast<std::vector<void*>*>(target)->push_back(reinterpret_cast<void*>(address));
            return _URC_NO_REASON;
        };
        _Unwind_Backtrace(collect, &addresses);
    }
    // The first address is in this function itself.
    if (!addresses.empty())
        addresses.erase(addresses.begin());
    return addresses;
}

Ref<String> Thread::description() const
{
    Ref<String> base = Object::description();
    Ref<String> threadName = name();
    return String::withFormat("%@{tid = %d, name = %@%s}", base.get(), static_cast<int>(m_systemThreadID),
        threadName.get(), m_isMain ? ", main" : "");
}

} // namespace px
