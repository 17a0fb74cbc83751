#include "LogWrite.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/uio.h>
#include <unistd.h>

namespace pxlogging {
namespace {

// Holds SIGPIPE blocked on the calling thread while it lives, so that a write
// to a pipe without a reader fails with EPIPE instead of ending the process.
// Two system calls in all: when the write raised the signal it is taken off
// again before the old mask returns. When the thread already blocked SIGPIPE
// the guard does nothing, and a pending signal stays the thread's own.
class SuppressedPipeSignal {
public:
    SuppressedPipeSignal()
    {
        sigemptyset(&m_pipeSignal);
        sigaddset(&m_pipeSignal, SIGPIPE);
        sigset_t previous;
        if (pthread_sigmask(SIG_BLOCK, &m_pipeSignal, &previous) == 0 && !sigismember(&previous, SIGPIPE))
            m_blocked = true;
    }

    ~SuppressedPipeSignal()
    {
        if (!m_blocked)
            return;
        int savedErrno = errno;
        pthread_sigmask(SIG_UNBLOCK, &m_pipeSignal, nullptr);
        errno = savedErrno;
    }

    SuppressedPipeSignal(const SuppressedPipeSignal&) = delete;
    SuppressedPipeSignal& operator=(const SuppressedPipeSignal&) = delete;

    // After a write failed with EPIPE.
    void discardRaisedSignal()
    {
        if (!m_blocked)
            return;
        int savedErrno = errno;
        timespec noWait {};
        while (sigtimedwait(&m_pipeSignal, nullptr, &noWait) < 0 && errno == EINTR) { }
        errno = savedErrno;
    }

private:
    sigset_t m_pipeSignal;
    bool m_blocked = false;
};

bool waitUntilWritable(int descriptor)
{
    pollfd request { descriptor, POLLOUT, 0 };
    for (;;) {
        int result = ::poll(&request, 1, -1);
        if (result >= 0)
            return !(request.revents & POLLNVAL);
        if (errno != EINTR)
            return false;
    }
}

// The write flag (Linux 6.18 on) that turns the SIGPIPE of a pipe or socket
// without a reader into a plain EPIPE for that one write. It holds whatever
// the descriptor is at the moment of the call, so nothing needs to know its
// type beforehand: another thread may dup2 a pipe onto standard error at
// any time, and a type learnt earlier (or an fstat just before the write)
// could be stale by the time the write runs.
#ifndef RWF_NOSIGNAL
#define RWF_NOSIGNAL 0x00000100
#endif

// Whether the kernel takes RWF_NOSIGNAL; learnt from the first write that
// tries it. An older kernel (or one without pwritev2) refuses the flag with
// EOPNOTSUPP before it writes anything; so does a device whose driver has
// no vectored write, for that one descriptor only, which is why a refusal
// counts as the kernel's only when a pipe refuses it too.
enum class NoSignalSupport : int { Unknown, Supported, Unsupported };
constinit std::atomic<NoSignalSupport> noSignalSupport {NoSignalSupport::Unknown};

bool kernelTakesNoSignalFlag()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    char byte = 0;
    iovec vector { &byte, 1 };
    bool supported = ::pwritev2(ends[1], &vector, 1, -1, RWF_NOSIGNAL) == 1;
    ::close(ends[0]);
    ::close(ends[1]);
    return supported;
}

// One write(2) of `bytes` that never raises SIGPIPE: -1 with errno EPIPE
// where a plain write would raise it. Returns -2 (errno untouched) when the
// flag cannot be used here, and the caller falls back to masking the signal.
ssize_t writeWithoutPipeSignal(int descriptor, const char* bytes, size_t length)
{
    if (noSignalSupport.load(std::memory_order_relaxed) == NoSignalSupport::Unsupported)
        return -2;
    int savedErrno = errno;
    iovec vector { const_cast<char*>(bytes), length };
    // Offset -1: the descriptor's own position, exactly as write(2).
    ssize_t written = ::pwritev2(descriptor, &vector, 1, -1, RWF_NOSIGNAL);
    if (written >= 0 || errno != EOPNOTSUPP) {
        noSignalSupport.store(NoSignalSupport::Supported, std::memory_order_relaxed);
        return written;
    }
    if (noSignalSupport.load(std::memory_order_relaxed) == NoSignalSupport::Unknown)
        noSignalSupport.store(kernelTakesNoSignalFlag() ? NoSignalSupport::Supported : NoSignalSupport::Unsupported,
            std::memory_order_relaxed);
    errno = savedErrno;
    return -2;
}

// Writes with plain write(2) when `guard` is null (the caller knows the
// descriptor cannot raise SIGPIPE) or when it holds SIGPIPE blocked.
bool writeLoop(int descriptor, const char* bytes, size_t length, SuppressedPipeSignal* guard)
{
    while (length > 0) {
        ssize_t written = ::write(descriptor, bytes, length);
        if (written > 0) {
            bytes += written;
            length -= static_cast<size_t>(written);
            continue;
        }
        if (written == 0) {
            // A device that takes nothing would keep the loop going forever.
            errno = EIO;
            return false;
        }
        if (errno == EINTR)
            continue;
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && waitUntilWritable(descriptor))
            continue;
        if (errno == EPIPE && guard)
            guard->discardRaisedSignal();
        return false;
    }
    return true;
}

} // namespace

bool writeWhole(int descriptor, std::string_view bytes, PipeSignal pipeSignal)
{
    if (descriptor < 0) {
        errno = EBADF;
        return false;
    }
    if (pipeSignal == PipeSignal::CannotOccur)
        return writeLoop(descriptor, bytes.data(), bytes.size(), nullptr);
    // A line usually goes out in one write; a partial write, an interruption
    // or a full non-blocking descriptor continue in the loop below with the
    // signal masked, which is rare enough not to matter.
    ssize_t written = writeWithoutPipeSignal(descriptor, bytes.data(), bytes.size());
    if (written == -2)
        written = 0;
    else if (written < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
        return false;
    size_t done = written > 0 ? static_cast<size_t>(written) : 0;
    if (done == bytes.size())
        return true;
    SuppressedPipeSignal guard;
    return writeLoop(descriptor, bytes.data() + done, bytes.size() - done, &guard);
}

} // namespace pxlogging
