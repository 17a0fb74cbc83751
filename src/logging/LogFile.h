// Log files live in a shared directory (such as "/var/tmp") under names that
// anyone can predict, so every access here refuses to follow a symbolic link
// in the last component and accepts only a regular file: a link or a named
// pipe planted at the path can neither redirect the lines nor have its
// target's mode changed.
//
// Private to the logging sources.
#pragma once

#include <PXCore/foundation/Ref.h>

#include <cstdint>
#include <string>

namespace px {
class FileHandle;
} // namespace px

namespace pxlogging {

// Creates the file at `path` when nothing is there (never truncating an
// existing one) and sets its mode to 0777 on the open descriptor; a failure
// of the mode change is ignored. False when no regular file can be had at
// `path` (a symbolic link, a directory, a pipe, no permission).
bool prepareLogFile(const std::string& path);

// A new handle (owning its descriptor) that writes at the end of the
// existing regular file at `path`, and the file's length at opening in
// `length` (may be null). Null when the file is gone or is no regular file.
// Never creates a file.
px::Ref<px::FileHandle> openLogFile(const std::string& path, int64_t* length);

} // namespace pxlogging
