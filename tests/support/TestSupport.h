// Real surroundings that tests of several areas set up the same way: a
// private temporary directory, whole files written and read with plain
// standard streams (not through the code under test), and standard error
// sent into a file.
#pragma once

#include <PXCore/foundation/String.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

namespace pxtest {

// A directory made fresh for one test below $TMPDIR (or "/tmp"), named
// "pxcore-<purpose>-XXXXXX", and removed with all it holds. When it could not
// be made, isValid() is false and path() is empty.
class TemporaryDirectory {
public:
    explicit TemporaryDirectory(std::string_view purpose)
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern
            = std::string(base && *base ? base : "/tmp") + "/pxcore-" + std::string(purpose) + "-XXXXXX";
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
    px::Ref<px::String> string() const { return px::String::withUTF8(m_path); }
    px::Ref<px::String> string(std::string_view name) const { return px::String::withUTF8(path(name)); }

private:
    std::string m_path;
};

// Replaces the file at `path` with `contents`; a failure to write fails the
// test where it is called.
inline void writeFile(const std::string& path, std::string_view contents)
{
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    stream.close();
    ASSERT_TRUE(stream.good()) << "could not write " << path;
}

// The whole file at `path`; empty when it cannot be read.
inline std::string readFile(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// Standard error sent into "stderr.txt" of `directory` while the object
// lives; the original standard error is put back when it goes.
class CapturedStandardError {
public:
    explicit CapturedStandardError(const TemporaryDirectory& directory)
        : m_path(directory.path("stderr.txt"))
        , m_saved(::dup(STDERR_FILENO))
    {
        int file = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(file, STDERR_FILENO);
        ::close(file);
    }
    ~CapturedStandardError()
    {
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
    }
    CapturedStandardError(const CapturedStandardError&) = delete;
    CapturedStandardError& operator=(const CapturedStandardError&) = delete;

    // What has been written so far.
    std::string contents() const { return readFile(m_path); }

private:
    std::string m_path;
    int m_saved;
};

} // namespace pxtest
