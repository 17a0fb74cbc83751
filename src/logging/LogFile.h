// Log files live in a shared directory (such as "/var/tmp") under names that
// anyone can predict, so every access here refuses to follow a symbolic link
// in the last component and accepts only a regular file: a link or a named
// pipe planted at the path can neither redirect the lines nor have its
// target's mode changed.
//
// Private to the logging sources.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace pxlogging {

// Owns a descriptor and closes it when it goes.
class ScopedDescriptor {
public:
    explicit ScopedDescriptor(int descriptor = -1)
        : m_descriptor(descriptor)
    {
    }
    ScopedDescriptor(ScopedDescriptor&& other) noexcept
        : m_descriptor(std::exchange(other.m_descriptor, -1))
    {
    }
    ScopedDescriptor& operator=(ScopedDescriptor&& other) noexcept
    {
        std::swap(m_descriptor, other.m_descriptor);
        return *this;
    }
    ~ScopedDescriptor();

    int get() const { return m_descriptor; }
    explicit operator bool() const { return m_descriptor >= 0; }
    // Gives the descriptor up; the caller closes it.
    [[nodiscard]] int release() { return std::exchange(m_descriptor, -1); }

private:
    int m_descriptor;
};

// Creates the file at `path` when nothing is there (never truncating an
// existing one) and sets its mode to 0777 on the open descriptor; a failure
// of the mode change is ignored. False when no regular file can be had at
// `path` (a symbolic link, a directory, a pipe, no permission).
bool prepareLogFile(const std::string& path);

// A descriptor that writes at the end of the existing regular file at
// `path`, and the file's length at opening in `length` (may be null). None
// when the file is gone or is no regular file. Never creates a file.
ScopedDescriptor openLogFile(const std::string& path, int64_t* length);

} // namespace pxlogging
