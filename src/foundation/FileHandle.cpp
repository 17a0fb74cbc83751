#include <PXCore/foundation/FileHandle.h>

#include <PXCore/foundation/Data.h>
#include <PXCore/foundation/FileManager.h>
#include <PXCore/foundation/String.h>

#include "RetryOnInterrupt.h"
#include "SavedErrno.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

static_assert(sizeof(off_t) == sizeof(int64_t), "file offsets must be 64-bit");

namespace px {

namespace {

// Keeps SIGPIPE blocked on the calling thread while it lives. A write to a
// pipe or socket without a reader raises SIGPIPE at the writing thread,
// whose default action ends the process; pipes have no MSG_NOSIGNAL, so the
// signal is held blocked around the write and, if the write raised it, taken
// off before the old mask comes back. A SIGPIPE that was already pending
// when the guard began is not ours and is left alone.
class SigpipeGuard {
public:
    SigpipeGuard()
    {
        sigemptyset(&m_pipeSignal);
        sigaddset(&m_pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &m_pipeSignal, &m_previousMask);
        sigset_t pending;
        sigemptyset(&pending);
        m_wasPending = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    }

    ~SigpipeGuard()
    {
        SavedErrno savedErrno;
        pthread_sigmask(SIG_SETMASK, &m_previousMask, nullptr);
    }

    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;

    // Call after a write failed with EPIPE.
    void discardRaisedSignal()
    {
        if (m_wasPending)
            return;
        SavedErrno savedErrno;
        timespec noWait {};
        while (sigtimedwait(&m_pipeSignal, nullptr, &noWait) < 0 && errno == EINTR) { }
    }

private:
    sigset_t m_pipeSignal;
    sigset_t m_previousMask;
    bool m_wasPending = false;
};

// Waits until `descriptor` is ready for `events`; false when it cannot be
// waited on (errno set).
bool waitUntilReady(int descriptor, short events)
{
    pollfd request { descriptor, events, 0 };
    for (;;) {
        int result = ::poll(&request, 1, -1);
        if (result < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (request.revents & POLLNVAL) {
            errno = EBADF;
            return false;
        }
        // Readiness, an error or a hang-up: the next read or write reports
        // which.
        return true;
    }
}

// Whether `offset` fits in an off_t; EINVAL when it does not.
bool isFileOffset(uint64_t offset)
{
    if (offset > static_cast<uint64_t>(INT64_MAX)) {
        errno = EINVAL;
        return false;
    }
    return true;
}

bool isReadableNow(int descriptor)
{
    pollfd request { descriptor, POLLIN, 0 };
    int result = retryOnInterrupt([&] { return ::poll(&request, 1, 0); });
    return result > 0 && (request.revents & (POLLIN | POLLHUP)) && !(request.revents & POLLNVAL);
}

// One read(2) of up to `length` bytes that is retried when interrupted and
// waits when the descriptor is non-blocking and has nothing yet. Answers the
// bytes read (0 at the end) or -1.
ssize_t readOnce(int descriptor, uint8_t* buffer, size_t length)
{
    for (;;) {
        ssize_t result = ::read(descriptor, buffer, std::min<size_t>(length, SSIZE_MAX));
        if (result >= 0)
            return result;
        if (errno == EINTR)
            continue;
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && waitUntilReady(descriptor, POLLIN))
            continue;
        return -1;
    }
}

// Writes all `length` bytes; see the header for the rules.
bool writeAll(int descriptor, const uint8_t* bytes, size_t length)
{
    SigpipeGuard sigpipeGuard;
    while (length > 0) {
        ssize_t result = ::write(descriptor, bytes, std::min<size_t>(length, SSIZE_MAX));
        if (result > 0) {
            bytes += result;
            length -= static_cast<size_t>(result);
            continue;
        }
        if (result == 0) {
            // A device that takes nothing would make the loop spin forever.
            errno = EIO;
            return false;
        }
        if (errno == EINTR)
            continue;
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && waitUntilReady(descriptor, POLLOUT))
            continue;
        if (errno == EPIPE)
            sigpipeGuard.discardRaisedSignal();
        return false;
    }
    return true;
}

// Bytes being read, in a malloc buffer that becomes the data's own storage
// at the end, so the bytes are never copied after reading.
class ReadBuffer {
public:
    ReadBuffer() = default;
    ~ReadBuffer() { std::free(m_bytes); }
    ReadBuffer(const ReadBuffer&) = delete;
    ReadBuffer& operator=(const ReadBuffer&) = delete;

    size_t length() const { return m_length; }
    size_t room() const { return m_capacity - m_length; }
    uint8_t* end() { return m_bytes + m_length; }
    void didAppend(size_t count) { m_length += count; }

    // Grows the room to at least `minimumRoom` bytes (and by doubling, so a
    // long read costs amortised linear time), but to no more than `limit`
    // bytes in all.
    bool grow(size_t minimumRoom, size_t limit)
    {
        size_t wanted = std::max(m_length + minimumRoom, m_capacity * 2);
        size_t capacity = std::min(wanted, limit);
        if (capacity <= m_capacity)
            return true;
        void* bytes = std::realloc(m_bytes, capacity);
        if (!bytes) {
            errno = ENOMEM;
            return false;
        }
        m_bytes = static_cast<uint8_t*>(bytes);
        m_capacity = capacity;
        return true;
    }

    Ref<Data> takeData()
    {
        if (!m_length)
            return Data::data();
        uint8_t* bytes = std::exchange(m_bytes, nullptr);
        if (m_length < m_capacity) {
            // Give back the unused tail; keep the larger block if that fails.
            if (void* shrunk = std::realloc(bytes, m_length))
                bytes = static_cast<uint8_t*>(shrunk);
        }
        Index length = static_cast<Index>(std::exchange(m_length, 0));
        m_capacity = 0;
        return Data::withBytesNoCopy(bytes, length, true);
    }

private:
    uint8_t* m_bytes = nullptr;
    size_t m_length = 0;
    size_t m_capacity = 0;
};

constexpr size_t ReadChunk = 64 * 1024;

// Reads until `limit` bytes or the end. `expected` is how much the caller
// thinks is there (0: unknown), so a regular file is read into a buffer of
// the right size at once.
Ref<Data> readUpTo(int descriptor, size_t limit, size_t expected)
{
    ReadBuffer buffer;
    while (buffer.length() < limit) {
        if (!buffer.room()) {
            // One byte more than expected, so the read that finds the end
            // needs no second block.
            size_t first = expected && !buffer.length() ? expected + 1 : ReadChunk;
            if (!buffer.grow(first, limit))
                return nullptr;
        }
        ssize_t count = readOnce(descriptor, buffer.end(), buffer.room());
        if (count < 0)
            return nullptr;
        if (!count)
            break;
        buffer.didAppend(static_cast<size_t>(count));
    }
    return buffer.takeData();
}

// The bytes left between the position and the end of a regular file; 0 for
// anything else or when unknown.
size_t bytesLeftInRegularFile(int descriptor)
{
    struct stat status;
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return 0;
    off_t position = ::lseek(descriptor, 0, SEEK_CUR);
    if (position < 0 || position >= status.st_size)
        return 0;
    return static_cast<size_t>(status.st_size - position);
}

bool isRegularFile(int descriptor)
{
    struct stat status;
    return ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

FileHandle::FileHandle(int descriptor, bool closesDescriptor)
    : m_descriptor(descriptor)
    , m_closesDescriptor(closesDescriptor)
{
}

FileHandle::~FileHandle()
{
    int descriptor = m_descriptor.load(std::memory_order_relaxed);
    if (m_closesDescriptor && descriptor >= 0) {
        SavedErrno savedErrno;
        ::close(descriptor);
    }
}

// ---- Standard streams and the null device -----------------------------------------

FileHandle* FileHandle::makeStandardStream(int descriptor)
{
    auto* handle = new FileHandle(descriptor, false);
    handle->makeImmortal();
    return handle;
}

Ref<FileHandle> FileHandle::fileHandleWithStandardInput()
{
    static FileHandle* const handle = makeStandardStream(STDIN_FILENO);
    return handle;
}

Ref<FileHandle> FileHandle::fileHandleWithStandardOutput()
{
    static FileHandle* const handle = makeStandardStream(STDOUT_FILENO);
    return handle;
}

Ref<FileHandle> FileHandle::fileHandleWithStandardError()
{
    static FileHandle* const handle = makeStandardStream(STDERR_FILENO);
    return handle;
}

Ref<FileHandle> FileHandle::fileHandleWithNullDevice() { return adopt(new FileHandle(NullDevice, false)); }

// ---- Opening ------------------------------------------------------------------------

Ref<FileHandle> FileHandle::openAtPath(const String* path, int accessMode, SymbolicLinks symbolicLinks)
{
    std::optional<std::string> fileSystemPath = FileManager::fileSystemRepresentation(path);
    if (!fileSystemPath)
        return nullptr;

    int flags = accessMode | O_CLOEXEC | O_NOCTTY;
    if (symbolicLinks == SymbolicLinks::DoNotFollow)
        flags |= O_NOFOLLOW;
    // Opening a named pipe write-only waits for a reader; non-blocking, the
    // open fails at once instead (ENXIO). The flag is cleared again below.
    bool openedNonBlocking = accessMode == O_WRONLY;
    if (openedNonBlocking)
        flags |= O_NONBLOCK;

    int descriptor = retryOnInterrupt([&] { return ::open(fileSystemPath->c_str(), flags); });
    if (descriptor < 0)
        return nullptr;

    auto fail = [descriptor](int error) -> Ref<FileHandle> {
        ::close(descriptor);
        errno = error;
        return nullptr;
    };
    // Reading-only opens succeed on directories; a directory is no file.
    struct stat status;
    if (::fstat(descriptor, &status) != 0)
        return fail(errno);
    if (S_ISDIR(status.st_mode))
        return fail(EISDIR);
    if (openedNonBlocking) {
        int statusFlags = ::fcntl(descriptor, F_GETFL);
        if (statusFlags < 0 || ::fcntl(descriptor, F_SETFL, statusFlags & ~O_NONBLOCK) < 0)
            return fail(errno);
    }
    return adopt(new FileHandle(descriptor, true));
}

Ref<FileHandle> FileHandle::fileHandleForReadingAtPath(const String* path, SymbolicLinks symbolicLinks)
{
    return openAtPath(path, O_RDONLY, symbolicLinks);
}

Ref<FileHandle> FileHandle::fileHandleForWritingAtPath(const String* path, SymbolicLinks symbolicLinks)
{
    return openAtPath(path, O_WRONLY, symbolicLinks);
}

Ref<FileHandle> FileHandle::fileHandleForUpdatingAtPath(const String* path, SymbolicLinks symbolicLinks)
{
    return openAtPath(path, O_RDWR, symbolicLinks);
}

Ref<FileHandle> FileHandle::initWithFileDescriptor(int fileDescriptor)
{
    return initWithFileDescriptor(fileDescriptor, false);
}

Ref<FileHandle> FileHandle::initWithFileDescriptor(int fileDescriptor, bool closeOnDealloc)
{
    if (fileDescriptor < 0)
        return nullptr;
    return adopt(new FileHandle(fileDescriptor, closeOnDealloc));
}

int FileHandle::descriptorForOperation() const
{
    int descriptor = m_descriptor.load(std::memory_order_acquire);
    if (descriptor == Closed)
        errno = EBADF;
    return descriptor;
}

// ---- Reading ----------------------------------------------------------------------

Ref<Data> FileHandle::readDataToEndOfFile()
{
    int descriptor = descriptorForOperation();
    if (descriptor == NullDevice)
        return Data::data();
    if (descriptor < 0)
        return nullptr;
    return readUpTo(descriptor, SIZE_MAX, bytesLeftInRegularFile(descriptor));
}

Ref<Data> FileHandle::readDataOfLength(Index length)
{
    if (length < 0) {
        errno = EINVAL;
        return nullptr;
    }
    int descriptor = descriptorForOperation();
    if (descriptor == NullDevice)
        return Data::data();
    if (descriptor < 0)
        return nullptr;
    size_t limit = static_cast<size_t>(length);
    return readUpTo(descriptor, limit, std::min(limit, bytesLeftInRegularFile(descriptor)));
}

Ref<Data> FileHandle::availableData()
{
    int descriptor = descriptorForOperation();
    if (descriptor == NullDevice)
        return Data::data();
    if (descriptor < 0)
        return nullptr;
    if (isRegularFile(descriptor))
        return readUpTo(descriptor, SIZE_MAX, bytesLeftInRegularFile(descriptor));

    // A pipe, socket or device: wait for the first bytes, then take what
    // else is already there without waiting again.
    ReadBuffer buffer;
    do {
        if (!buffer.grow(ReadChunk, SIZE_MAX))
            return nullptr;
        ssize_t count = readOnce(descriptor, buffer.end(), buffer.room());
        if (count < 0)
            return nullptr;
        if (!count)
            break;
        buffer.didAppend(static_cast<size_t>(count));
    } while (!buffer.room() && isReadableNow(descriptor));
    return buffer.takeData();
}

// ---- Writing ----------------------------------------------------------------------

bool FileHandle::writeData(const Data* data)
{
    if (!data) {
        errno = EINVAL;
        return false;
    }
    int descriptor = descriptorForOperation();
    if (descriptor == NullDevice)
        return true;
    if (descriptor < 0)
        return false;
    return writeAll(descriptor, data->bytes(), static_cast<size_t>(data->length()));
}

// ---- Position and size -----------------------------------------------------------------

int64_t FileHandle::seekToEndOfFile()
{
    int descriptor = descriptorForOperation();
    if (descriptor == NullDevice)
        return 0;
    if (descriptor < 0)
        return -1;
    return ::lseek(descriptor, 0, SEEK_END);
}

int64_t FileHandle::offsetInFile() const
{
    int descriptor = descriptorForOperation();
    if (descriptor == NullDevice)
        return 0;
    if (descriptor < 0)
        return -1;
    return ::lseek(descriptor, 0, SEEK_CUR);
}

bool FileHandle::seekToFileOffset(uint64_t offset)
{
    int descriptor = descriptorForOperation();
    if (descriptor == NullDevice)
        return true;
    if (descriptor < 0)
        return false;
    if (!isFileOffset(offset))
        return false;
    return ::lseek(descriptor, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

bool FileHandle::truncateFileAtOffset(uint64_t offset)
{
    int descriptor = descriptorForOperation();
    if (descriptor == NullDevice)
        return true;
    if (descriptor < 0)
        return false;
    if (!isFileOffset(offset))
        return false;
    int result = retryOnInterrupt([&] { return ::ftruncate(descriptor, static_cast<off_t>(offset)); });
    return result == 0 && ::lseek(descriptor, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

bool FileHandle::synchronizeFile()
{
    int descriptor = descriptorForOperation();
    if (descriptor == NullDevice)
        return true;
    if (descriptor < 0)
        return false;
    return retryOnInterrupt([&] { return ::fsync(descriptor); }) == 0;
}

// ---- Closing ------------------------------------------------------------------------

bool FileHandle::closeFile()
{
    // Taking the descriptor out first means two closes (on two threads, or
    // one after the other) never close a number twice.
    int descriptor = m_descriptor.exchange(Closed, std::memory_order_acq_rel);
    if (descriptor == Closed) {
        errno = EBADF;
        return false;
    }
    if (descriptor == NullDevice)
        return true;
    // Linux releases the number even when close() is interrupted, so an
    // interrupted close is not retried (a retry could close a reused number).
    return ::close(descriptor) == 0 || errno == EINTR;
}

int FileHandle::fileDescriptor() const
{
    int descriptor = m_descriptor.load(std::memory_order_acquire);
    return descriptor >= 0 ? descriptor : -1;
}

// ---- Object ---------------------------------------------------------------------------

Ref<String> FileHandle::description() const
{
    Ref<String> base = Object::description();
    int descriptor = m_descriptor.load(std::memory_order_acquire);
    if (descriptor == NullDevice)
        return String::withFormat("%@ { nullDevice }", base.get());
    if (descriptor < 0)
        return String::withFormat("%@ { closed }", base.get());
    return String::withFormat("%@ { fileDescriptor = %d }", base.get(), descriptor);
}

const char* FileHandle::className() const { return "FileHandle"; }

} // namespace px
