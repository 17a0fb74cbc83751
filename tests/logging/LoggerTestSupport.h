// Real surroundings for the logger tests: a home directory of the test's own
// with a configuration file in it, log directories, threads whose loggers
// live across several steps, and the standard error stream sent into a file.
#pragma once

#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/ProcessInfo.h>
#include <PXCore/foundation/PropertyList.h>
#include <PXCore/foundation/String.h>
#include <PXCore/foundation/Thread.h>

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace loggertest {

// The logger tests' directories are named after them, so that one left
// behind by a crashed run says where it came from.
class TemporaryDirectory : public pxtest::TemporaryDirectory {
public:
    TemporaryDirectory()
        : pxtest::TemporaryDirectory("logger")
    {
    }
};

using pxtest::CapturedStandardError;
using pxtest::readFile;
using pxtest::writeFile;

inline bool exists(const std::string& path)
{
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

// The lines of `text`, each without its "\n"; a last line without one is
// kept too.
inline std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream stream(text);
    while (std::getline(stream, line))
        lines.push_back(line);
    return lines;
}

inline std::string processName() { return px::ProcessInfo::processInfo()->processName()->utf8(); }

// "<process>-<thread>.log", the name of a thread's log file.
inline std::string logFileName(std::string_view threadName)
{
    return processName() + "-" + std::string(threadName) + ".log";
}

// A thread name that no other test, and no other copy of this program
// running at the same time, uses: log files in "/var/tmp" are named after
// it.
inline std::string uniqueThreadName(std::string_view purpose)
{
    static std::atomic<int> counter {0};
    return std::string(purpose) + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

// Points HOME at `directory` for the life of the object. Set it before the
// first logger of a thread is made: that is when the configuration is read.
class ScopedHome {
public:
    explicit ScopedHome(const std::string& directory)
    {
        if (const char* previous = std::getenv("HOME"))
            m_previous = previous;
        ::setenv("HOME", directory.c_str(), 1);
    }
    ~ScopedHome()
    {
        if (m_previous)
            ::setenv("HOME", m_previous->c_str(), 1);
        else
            ::unsetenv("HOME");
    }
    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;

private:
    std::optional<std::string> m_previous;
};

// Where the loggers look for their configuration below `home`.
inline std::string configurationPath(const std::string& home)
{
    return home + "/Library/Logs/ZorPellixLogging.plist";
}

inline void writeConfigurationBytes(const std::string& home, std::string_view bytes)
{
    std::filesystem::create_directories(home + "/Library/Logs");
    writeFile(configurationPath(home), bytes);
}

inline void writeConfiguration(const std::string& home, const px::Object* configuration)
{
    std::filesystem::create_directories(home + "/Library/Logs");
    px::Ref<px::String> path = px::String::withUTF8(configurationPath(home));
    ASSERT_TRUE(px::PropertyList::writeToFile(configuration, path.get(), px::PropertyListFormat::XML, true));
}

// A thread of its own that runs one piece of work after another, so that
// the loggers it makes on its first logging call stay for the later pieces.
// An empty name leaves the thread unnamed.
class LoggingThread {
public:
    explicit LoggingThread(std::string name = uniqueThreadName("pxlog"))
        : m_name(std::move(name))
        , m_thread([this] { loop(); })
    {
    }
    ~LoggingThread()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    LoggingThread(const LoggingThread&) = delete;
    LoggingThread& operator=(const LoggingThread&) = delete;

    const std::string& name() const { return m_name; }

    // Runs `work` on the thread and waits until it is done.
    void run(std::function<void()> work)
    {
        std::unique_lock lock(m_mutex);
        m_work = std::move(work);
        m_wake.notify_all();
        m_wake.wait(lock, [this] { return !m_work; });
    }

private:
    void loop()
    {
        if (!m_name.empty())
            px::Thread::currentThread()->setName(px::String::withUTF8(m_name).get());
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stopping || m_work; });
            if (m_work) {
                m_work();
                m_work = nullptr;
                m_wake.notify_all();
            } else if (m_stopping) {
                return;
            }
        }
    }

    std::string m_name;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::function<void()> m_work;
    bool m_stopping = false;
    std::thread m_thread;
};

// Sends descriptor `stream` (2 for standard error) into `target` (-1: leaves
// it closed) for the life of the object, then puts the original back.
class StreamRedirection {
public:
    StreamRedirection(int stream, int target)
        : m_stream(stream)
        , m_saved(::dup(stream))
    {
        if (target >= 0)
            ::dup2(target, stream);
        else
            ::close(stream);
    }
    ~StreamRedirection()
    {
        ::dup2(m_saved, m_stream);
        ::close(m_saved);
    }
    StreamRedirection(const StreamRedirection&) = delete;
    StreamRedirection& operator=(const StreamRedirection&) = delete;

private:
    int m_stream;
    int m_saved;
};

} // namespace loggertest
