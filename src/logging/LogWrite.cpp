#include "LogWrite.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <poll.h>
#include <pthread.h>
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
    SuppressedPipeSignal guard;
    return writeLoop(descriptor, bytes.data(), bytes.size(), &guard);
}

} // namespace pxlogging
