// Keeps errno across clean-up calls on a failure path, so the caller sees
// the error of the call that failed, not that of a close() or unlink() made
// afterwards.
#pragma once

#include <cerrno>

namespace px {

class SavedErrno {
public:
    SavedErrno()
        : m_saved(errno)
    {
    }
    ~SavedErrno() { errno = m_saved; }
    SavedErrno(const SavedErrno&) = delete;
    SavedErrno& operator=(const SavedErrno&) = delete;

private:
    int m_saved;
};

} // namespace px
