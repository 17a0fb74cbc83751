// The logging functions beside the system calls they end in:
//   - PXLog into the default log file (a file in /var/tmp, opened, sized,
//     written and closed for every line) beside a loop of open, fstat, one
//     write and close of the same line: the limit of a design that reopens
//     the file for every line;
//   - PXCUPSLog to standard error beside one bare write(2) of the same line,
//     both into the same regular file and both into /dev/null;
//   - PXLog while logging is disabled.
// Goals: at least 0.8 of the anchor's line rate for the first two, under 20 ns
// per disabled call.
#include <PXCore/Logging.h>
#include <PXCore/foundation/ProcessInfo.h>
#include <PXCore/foundation/String.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A home directory without a configuration file, so that the default logger
// writes the default line into the default file.
class BenchmarkHome {
public:
    BenchmarkHome()
    {
        std::string pattern = "/tmp/pxcore-logging-bench-XXXXXX";
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
        ::setenv("HOME", m_path.c_str(), 1);
    }
    ~BenchmarkHome()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

private:
    std::string m_path;
};

BenchmarkHome& benchmarkHome()
{
    static BenchmarkHome home;
    return home;
}

// The default log file of the calling (main) thread.
std::string defaultLogFilePath()
{
    return "/var/tmp/" + px::ProcessInfo::processInfo()->processName()->utf8() + "-main.log";
}

// The last line PXLog wrote in its benchmark, which the anchor then writes;
// until then, the same line at indent level 1.
std::string& logLine()
{
    static std::string line = "  BM_Logging: page 7 of 12, media A4, tray 2\n";
    return line;
}

std::string lastLineOf(const std::string& path)
{
    std::ifstream file(path);
    std::string line, last;
    while (std::getline(file, line))
        last = line;
    return last;
}

void BM_PXLog_DefaultFile(benchmark::State& state)
{
    benchmarkHome();
    APXLogger::resetLogger();
    int page = 7;
    for (auto _ : state)
        PXLog("BM_Logging", CFSTR("page %d of %d, media %@, tray %d"), page, 12, CFSTR("A4"), 2);
    APXLogger::resetLogger();
    if (std::string last = lastLineOf(defaultLogFilePath()); !last.empty())
        logLine() = last + "\n";
    ::unlink(defaultLogFilePath().c_str());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PXLog_DefaultFile);

void BM_Anchor_OpenFstatWriteClose(benchmark::State& state)
{
    std::string path = "/var/tmp/pxcore-logging-bench-anchor-" + std::to_string(::getpid()) + ".log";
    int created = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    ::close(created);
    const std::string& line = logLine();
    for (auto _ : state) {
        int descriptor = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat status;
        ::fstat(descriptor, &status);
        benchmark::DoNotOptimize(status.st_size);
        benchmark::DoNotOptimize(::write(descriptor, line.data(), line.size()));
        ::close(descriptor);
    }
    ::unlink(path.c_str());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Anchor_OpenFstatWriteClose);

// Standard error sent into a regular file (argument 0) or /dev/null
// (argument 1) while the benchmark runs.
class RedirectedStandardError {
public:
    explicit RedirectedStandardError(bool toNullDevice)
        : m_saved(::dup(2))
    {
        m_path = "/var/tmp/pxcore-logging-bench-stderr-" + std::to_string(::getpid()) + ".txt";
        const char* target = toNullDevice ? "/dev/null" : m_path.c_str();
        m_descriptor = ::open(target, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
        ::dup2(m_descriptor, 2);
    }
    ~RedirectedStandardError()
    {
        ::dup2(m_saved, 2);
        ::close(m_saved);
        ::close(m_descriptor);
        ::unlink(m_path.c_str());
    }

private:
    int m_saved;
    int m_descriptor;
    std::string m_path;
};

constexpr const char* CUPSLine = "DEBUG: page 7 of 12, media A4, tray 2\n";

void BM_PXCUPSLog(benchmark::State& state)
{
    RedirectedStandardError standardError(state.range(0) != 0);
    int page = 7;
    for (auto _ : state)
        PXCUPSLog(CFSTR("DEBUG: "), CFSTR("page %d of %d, media %@, tray %d"), page, 12, CFSTR("A4"), 2);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PXCUPSLog)->ArgName("nullDevice")->Arg(0)->Arg(1);

void BM_Anchor_Write(benchmark::State& state)
{
    RedirectedStandardError standardError(state.range(0) != 0);
    size_t length = std::char_traits<char>::length(CUPSLine);
    for (auto _ : state)
        benchmark::DoNotOptimize(::write(2, CUPSLine, length));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Anchor_Write)->ArgName("nullDevice")->Arg(0)->Arg(1);

void BM_PXLog_Disabled(benchmark::State& state)
{
    PXDisableLogging();
    int page = 7;
    for (auto _ : state) {
        PXLog("BM_Logging", CFSTR("page %d of %d, media %@, tray %d"), page, 12, CFSTR("A4"), 2);
        benchmark::ClobberMemory();
    }
    PXEnableLogging();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PXLog_Disabled);

} // namespace
