// Latency from one thread to a callback on a run loop's thread, beside the
// bare eventfd round trip and libuv's loop in the same run.
//
// Every case is a round trip: the benchmark thread triggers (signals a
// source, writes a pipe, writes an eventfd), the callback on the other thread
// answers by writing an eventfd, and the benchmark thread blocks reading it.
// The eventfd ping-pong is two eventfd wake-ups; each other case is its own
// wake-up plus one eventfd wake-up, so it compares with the ping-pong
// directly.
#include <PXCore/foundation/CFFileDescriptor.h>
#include <PXCore/foundation/CFRunLoop.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

#if PXCORE_HAVE_LIBUV
#include <uv.h>
#endif

namespace {

// A blocking eventfd that one side writes and the other waits on.
class Doorbell {
public:
    Doorbell()
        : m_descriptor(eventfd(0, EFD_CLOEXEC))
    {
        if (m_descriptor < 0)
            std::abort();
    }
    ~Doorbell() { close(m_descriptor); }
    Doorbell(const Doorbell&) = delete;
    Doorbell& operator=(const Doorbell&) = delete;

    void ring() const
    {
        uint64_t one = 1;
        if (write(m_descriptor, &one, sizeof one) != sizeof one)
            std::abort();
    }
    void wait() const
    {
        uint64_t count;
        if (read(m_descriptor, &count, sizeof count) != sizeof count)
            std::abort();
    }

private:
    int m_descriptor;
};

// A pipe whose read end the loops watch (non-blocking, as a watched
// descriptor is).
class Pipe {
public:
    Pipe()
    {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            std::abort();
        readEnd = ends[0];
        writeEnd = ends[1];
        fcntl(readEnd, F_SETFL, fcntl(readEnd, F_GETFL) | O_NONBLOCK);
    }
    ~Pipe()
    {
        close(readEnd);
        close(writeEnd);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    void put() const
    {
        if (write(writeEnd, "x", 1) != 1)
            std::abort();
    }
    void take() const
    {
        char byte;
        while (read(readEnd, &byte, 1) == 1) { }
    }

    int readEnd;
    int writeEnd;
};

void BM_Eventfd_PingPong(benchmark::State& state)
{
    Doorbell ping;
    Doorbell pong;
    std::atomic<bool> done { false };
    std::thread partner([&] {
        for (;;) {
            ping.wait();
            if (done.load(std::memory_order_acquire))
                return;
            pong.ring();
        }
    });
    for (auto _ : state) {
        ping.ring();
        pong.wait();
    }
    done.store(true, std::memory_order_release);
    ping.ring();
    partner.join();
}
BENCHMARK(BM_Eventfd_PingPong)->UseRealTime();

// A thread running its run loop in the default mode, with `setUp` called on
// the loop's thread first and `tearDown` after the loop stopped.
template <typename SetUp, typename TearDown> class LoopThread {
public:
    LoopThread(SetUp setUp, TearDown tearDown)
    {
        std::atomic<CFRunLoopRef> started { nullptr };
        m_thread = std::thread([&, setUp, tearDown] {
            CFRunLoopRef loop = CFRunLoopGetCurrent();
            setUp(loop);
            started.store(loop, std::memory_order_release);
            while (!m_done.load(std::memory_order_acquire))
                CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1e10, false);
            tearDown(loop);
        });
        while (!(m_loop = started.load(std::memory_order_acquire)))
            std::this_thread::yield();
        CFRetain(m_loop);
    }
    ~LoopThread()
    {
        m_done.store(true, std::memory_order_release);
        CFRunLoopStop(m_loop);
        m_thread.join();
        CFRelease(m_loop);
    }
    CFRunLoopRef loop() const { return m_loop; }

private:
    std::atomic<bool> m_done { false };
    CFRunLoopRef m_loop = nullptr;
    std::thread m_thread;
};

void BM_RunLoop_SourceSignal(benchmark::State& state)
{
    Doorbell answer;
    CFRunLoopSourceContext context {};
    context.info = &answer;
    context.perform = [](void* info) { static_cast<Doorbell*>(info)->ring(); };
    CFRunLoopSourceRef source = CFRunLoopSourceCreate(kCFAllocatorDefault, 0, &context);
    {
        LoopThread loopThread([source](CFRunLoopRef loop) { CFRunLoopAddSource(loop, source, kCFRunLoopDefaultMode); },
            [source](CFRunLoopRef) { CFRunLoopSourceInvalidate(source); });
        CFRunLoopRef loop = loopThread.loop();
        for (auto _ : state) {
            // What a run-loop source's signal does: mark, then wake a
            // sleeping loop.
            CFRunLoopSourceSignal(source);
            if (CFRunLoopIsWaiting(loop))
                CFRunLoopWakeUp(loop);
            answer.wait();
        }
    }
    CFRelease(source);
}
BENCHMARK(BM_RunLoop_SourceSignal)->UseRealTime();

void BM_RunLoop_PipeReadable(benchmark::State& state)
{
    Doorbell answer;
    Pipe pipe;
    struct Watch {
        Doorbell* answer;
        Pipe* pipe;
    } watch { &answer, &pipe };
    CFFileDescriptorContext context {};
    context.info = &watch;
    CFFileDescriptorRef monitor = CFFileDescriptorCreate(
        kCFAllocatorDefault, pipe.readEnd, false,
        [](CFFileDescriptorRef monitor, CFOptionFlags, void* info) {
            auto* watch = static_cast<Watch*>(info);
            watch->pipe->take();
            CFFileDescriptorEnableCallBacks(monitor, kCFFileDescriptorReadCallBack);
            watch->answer->ring();
        },
        &context);
    CFRunLoopSourceRef source = CFFileDescriptorCreateRunLoopSource(kCFAllocatorDefault, monitor, 0);
    {
        LoopThread loopThread(
            [&](CFRunLoopRef loop) {
                CFRunLoopAddSource(loop, source, kCFRunLoopDefaultMode);
                CFFileDescriptorEnableCallBacks(monitor, kCFFileDescriptorReadCallBack);
            },
            [&](CFRunLoopRef) { CFFileDescriptorInvalidate(monitor); });
        for (auto _ : state) {
            pipe.put();
            answer.wait();
        }
    }
    CFRelease(source);
    CFRelease(monitor);
}
BENCHMARK(BM_RunLoop_PipeReadable)->UseRealTime();

#if PXCORE_HAVE_LIBUV

// A thread running a libuv loop; `start` runs on it first.
template <typename Start> class UvLoopThread {
public:
    explicit UvLoopThread(Start start)
    {
        uv_loop_init(&m_loop);
        uv_async_init(&m_loop, &m_stop, [](uv_async_t* stop) { uv_stop(stop->loop); });
        std::atomic<bool> started { false };
        m_thread = std::thread([&, start] {
            start(&m_loop);
            started.store(true, std::memory_order_release);
            uv_run(&m_loop, UV_RUN_DEFAULT);
        });
        while (!started.load(std::memory_order_acquire))
            std::this_thread::yield();
    }
    ~UvLoopThread()
    {
        uv_async_send(&m_stop);
        m_thread.join();
        uv_walk(
            &m_loop, [](uv_handle_t* handle, void*) { uv_close(handle, nullptr); }, nullptr);
        uv_run(&m_loop, UV_RUN_DEFAULT);
        uv_loop_close(&m_loop);
    }

private:
    uv_loop_t m_loop;
    uv_async_t m_stop;
    std::thread m_thread;
};

void BM_Libuv_AsyncSend(benchmark::State& state)
{
    Doorbell answer;
    uv_async_t async;
    async.data = &answer;
    UvLoopThread loopThread([&](uv_loop_t* loop) {
        uv_async_init(loop, &async, [](uv_async_t* handle) { static_cast<Doorbell*>(handle->data)->ring(); });
    });
    for (auto _ : state) {
        uv_async_send(&async);
        answer.wait();
    }
}
BENCHMARK(BM_Libuv_AsyncSend)->UseRealTime();

void BM_Libuv_PollReadable(benchmark::State& state)
{
    Doorbell answer;
    Pipe pipe;
    struct Watch {
        Doorbell* answer;
        Pipe* pipe;
    } watch { &answer, &pipe };
    uv_poll_t poll;
    poll.data = &watch;
    UvLoopThread loopThread([&](uv_loop_t* loop) {
        uv_poll_init(loop, &poll, pipe.readEnd);
        uv_poll_start(&poll, UV_READABLE, [](uv_poll_t* handle, int, int) {
            auto* watch = static_cast<Watch*>(handle->data);
            watch->pipe->take();
            watch->answer->ring();
        });
    });
    for (auto _ : state) {
        pipe.put();
        answer.wait();
    }
}
BENCHMARK(BM_Libuv_PollReadable)->UseRealTime();

#endif

} // namespace
