// System calls that a signal may interrupt before they do anything.
#pragma once

#include <cerrno>

namespace px {

// Makes `call` (a system call answering a negative number on failure) again
// for as long as it fails with EINTR; answers its last result, with errno as
// that call left it. Not for close(), which must not be retried on Linux.
template <typename Call> auto retryOnInterrupt(Call&& call)
{
    decltype(call()) result;
    do
        result = call();
    while (result < 0 && errno == EINTR);
    return result;
}

} // namespace px
