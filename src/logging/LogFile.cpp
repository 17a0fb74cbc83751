#include "LogFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pxlogging {
namespace {

// O_NOFOLLOW: a symbolic link at the path fails with ELOOP. O_NONBLOCK: a
// named pipe at the path fails at once (ENXIO) or opens without waiting,
// and is then refused by the type check; it changes nothing for regular
// files.
constexpr int SafeOpenFlags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// The mode a log file gets: anyone may write it, so that another user's
// process of the same name can go on logging into it.
constexpr mode_t LogFileMode = 0777;

int openRetryingInterrupts(const char* path, int flags, mode_t mode)
{
    int descriptor;
    do
        descriptor = ::open(path, flags, mode);
    while (descriptor < 0 && errno == EINTR);
    // With a standard stream closed, the file would get its number, and lines
    // meant for that stream from other threads would land in the log file
    // while it is open. Move it above them.
    if (descriptor >= 0 && descriptor <= STDERR_FILENO) {
        int moved = ::fcntl(descriptor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        ::close(descriptor);
        descriptor = moved;
    }
    return descriptor;
}

// The descriptor's length when it is a regular file, else -1.
int64_t regularFileLength(int descriptor)
{
    struct stat status;
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return -1;
    return status.st_size;
}

} // namespace

ScopedDescriptor::~ScopedDescriptor()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

bool prepareLogFile(const std::string& path)
{
    if (path.empty())
        return false;
    ScopedDescriptor file(openRetryingInterrupts(path.c_str(), SafeOpenFlags | O_CREAT, 0666));
    if (!file || regularFileLength(file.get()) < 0)
        return false;
    (void)::fchmod(file.get(), LogFileMode);
    return true;
}

ScopedDescriptor openLogFile(const std::string& path, int64_t* length)
{
    if (path.empty())
        return ScopedDescriptor();
    // Appending: every write lands at the end of the file, also when another
    // process of the same name writes to it at the same time.
    ScopedDescriptor file(openRetryingInterrupts(path.c_str(), SafeOpenFlags | O_APPEND, 0));
    if (!file)
        return file;
    int64_t fileLength = regularFileLength(file.get());
    if (fileLength < 0)
        return ScopedDescriptor();
    if (length)
        *length = fileLength;
    return file;
}

} // namespace pxlogging
