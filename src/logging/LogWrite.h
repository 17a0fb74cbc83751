// Writing a whole line to a descriptor for the log destinations: retried
// after interruptions and partial writes, waiting on a non-blocking
// descriptor, and never raising SIGPIPE when asked not to.
//
// Private to the logging sources.
#pragma once

#include <string_view>

namespace pxlogging {

// Whether a write may meet a pipe or socket whose reader has gone. Regular
// files never raise SIGPIPE, so their writes skip the signal-mask calls.
enum class PipeSignal { CannotOccur, MustBeSuppressed };

// Writes all of `bytes` to `descriptor`. False on failure (ENOSPC, EBADF,
// EPIPE, …), after which part of the bytes may have been written; errno
// holds the reason.
bool writeWhole(int descriptor, std::string_view bytes, PipeSignal pipeSignal);

} // namespace pxlogging
