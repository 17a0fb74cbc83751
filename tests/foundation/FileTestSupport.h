// Real files for the file tests: a private temporary directory per test,
// and plain POSIX helpers to set up and inspect files without going through
// the code under test.
#pragma once

#include <PXCore/foundation/Data.h>
#include <PXCore/foundation/String.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

namespace filetest {

// A directory made fresh for one test and removed with all it holds.
class TemporaryDirectory {
public:
    TemporaryDirectory()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/pxcore-files-XXXXXX";
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~TemporaryDirectory()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    bool isValid() const { return !m_path.empty(); }
    const std::string& path() const { return m_path; }
    std::string path(std::string_view name) const { return m_path + "/" + std::string(name); }
    px::Ref<px::String> string(std::string_view name) const { return px::String::withUTF8(path(name)); }

private:
    std::string m_path;
};

inline px::Ref<px::String> pathString(const std::string& path) { return px::String::withUTF8(path); }

inline void writeFile(const std::string& path, std::string_view contents)
{
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    ASSERT_TRUE(stream.good()) << "could not write " << path;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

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
