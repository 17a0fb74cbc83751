// Real files for the file tests: a private temporary directory per test,
// and plain POSIX helpers to set up and inspect files without going through
// the code under test.
#pragma once

#include <PXCore/foundation/Data.h>
#include <PXCore/foundation/String.h>

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include <sys/stat.h>

namespace filetest {

// The file tests' directories are named after them, so that one left behind
// by a crashed run says where it came from.
class TemporaryDirectory : public pxtest::TemporaryDirectory {
public:
    TemporaryDirectory()
        : pxtest::TemporaryDirectory("files")
    {
    }
};

inline px::Ref<px::String> pathString(const std::string& path) { return px::String::withUTF8(path); }

using pxtest::readFile;
using pxtest::writeFile;

inline bool exists(const std::string& path)
{
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

inline mode_t permissionsOf(const std::string& path)
{
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0 ? (status.st_mode & 07777) : static_cast<mode_t>(-1);
}

inline px::Ref<px::Data> dataOf(std::string_view bytes)
{
    return px::Data::withBytes(bytes.data(), static_cast<px::Index>(bytes.size()));
}

inline std::string textOf(const px::Data* data)
{
    if (!data)
        return "<null>";
    return std::string(reinterpret_cast<const char*>(data->bytes()), static_cast<size_t>(data->length()));
}

// Bytes that differ from position to position, so a lost, repeated or
// reordered piece shows.
inline std::string patternBytes(size_t length)
{
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return bytes;
}

} // namespace filetest
