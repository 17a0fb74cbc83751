/*
 * Runs a private cupsd for tests, inside a temporary directory that holds its configuration,
 * spool, logs and program links. Starting goes through fixed stages: build the directory, fork and
 * exec the daemon, point libcups and child programs at its socket, then poll until it answers a
 * request. Queues and filters are added to the running scheduler afterwards. The process id, the
 * directory and the saved client settings are the shared state, and teardown undoes them in the
 * order daemon, client settings, directory. Failures are reported through an optional error
 * string, usually with log text, because the directory vanishes with the object.
 */
#include "CupsScheduler.h"

#include <cups/cups.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <spawn.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace pxtest {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Where the system keeps its filters and backends (cups-config --serverbin).
#ifndef PXCORE_CUPS_SERVERBIN
#define PXCORE_CUPS_SERVERBIN "/usr/lib/cups"
#endif

// The timeout message in waitUntilAnswering spells out 30 s, so change the two together.
constexpr auto startTimeout = std::chrono::seconds(30);
constexpr auto stopTimeout = std::chrono::seconds(10);
constexpr auto pollInterval = std::chrono::milliseconds(10);

void setError(std::string* error, std::string message)
{
    // Callers may pass null when they do not want the message.
    if (error)
        *error = std::move(message);
}

// A program of the CUPS packages: cupsd lives in sbin, which is not on every
// user's PATH.
std::string findProgram(const char* name)
{
    // PATH entries come first, so a user's own installation wins over the fixed folders added
    // below. Empty entries are skipped.
    std::vector<std::string> directories;
    if (const char* path = std::getenv("PATH")) {
        std::stringstream entries(path);
        for (std::string entry; std::getline(entries, entry, ':');) {
            if (!entry.empty())
                directories.push_back(entry);
        }
    }
    directories.insert(directories.end(), { "/usr/sbin", "/usr/bin", "/sbin", "/bin" });
    for (const std::string& directory : directories) {
        std::string candidate = directory + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    // An empty string means not found; callers test for it before running anything.
    return {};
}

bool writeFile(const std::string& path, const std::string& contents, std::string* error)
{
    std::ofstream file(path, std::ios::trunc);
    file << contents;
    file.close();
    // Tested after close(), because buffered text may reach the disk only then and a full disk
    // would show up no earlier.
    if (!file) {
        setError(error, "cannot write " + path);
        return false;
    }
    return true;
}

std::string readFile(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, so error messages can include a log
    // that was never written.
    std::ifstream file(path);
    std::stringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

std::string groupName(gid_t gid)
{
    // A group without an entry in the database is given by number: gid 1234 becomes "1234".
    if (const group* entry = getgrgid(gid))
        return entry->gr_name;
    return std::to_string(gid);
}

} // namespace

// Blocks until the program ends. Returns its exit code, or -1 when it could not be started, could
// not be waited for or was ended by a signal.
int runProgram(const std::vector<std::string>& arguments, const std::string& outputPath)
{
    std::vector<char*> argv;
    // The pointers borrow the caller's strings, which outlive the spawn. The list needs at least
    // the program's name, since argv[0] is what gets looked up.
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in this order in the child: stdout is opened on the file first, then stderr
    // becomes a copy of it. The other way round, stderr would go to the parent's stdout.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::unique_ptr<CupsScheduler> CupsScheduler::start(std::string* error)
{
    std::unique_ptr<CupsScheduler> scheduler(new CupsScheduler);
    // An early return destroys the half-built scheduler, so the destructor has to cope with every
    // stage, including one where no process or directory exists.
    if (!scheduler->prepareDirectory(error) || !scheduler->launch(error))
        return nullptr;
    // From here on the destructor cleans up whatever fails.
    scheduler->pointClientsAtSocket();
    if (!scheduler->waitUntilAnswering(error))
        return nullptr;
    return scheduler;
}

CupsScheduler::~CupsScheduler()
{
    // The daemon goes first, as it would otherwise still be writing into the directory while that
    // is removed.
    stop();
    restoreClients();
    if (!m_directory.empty()) {
        // The overload with an error code is used so that a failed removal does not throw out of
        // the destructor.
        std::error_code ignored;
        fs::remove_all(m_directory, ignored);
    }
}

bool CupsScheduler::prepareDirectory(std::string* error)
{
    std::error_code failure;
    fs::path base = fs::temp_directory_path(failure);
    if (failure)
        base = "/tmp";
    std::string pattern = (base / "pxcore-cupsd.XXXXXX").string();
    // mkdtemp fills in the X's in place, so afterwards the pattern is the real path. It creates
    // the folder with mode 0700, which is why the mode is widened below.
    if (!mkdtemp(pattern.data())) {
        setError(error, "cannot make a directory from " + pattern + ": " + std::strerror(errno));
        return false;
    }
    // Set only once the folder exists, so the destructor never removes a path that was not made
    // here.
    m_directory = pattern;
    // Filters and backends run as another user (lp when root starts the
    // scheduler) and must reach the programs and the queue's files.
    chmod(m_directory.c_str(), 0755);
    // mkdir makes one level at a time, so "bin" has to come before "bin/filter".
    for (const char* subdirectory : { "spool", "cache", "state", "tmp", "log", "bin", "bin/filter" }) {
        std::string path = m_directory + "/" + subdirectory;
        if (mkdir(path.c_str(), 0755) != 0) {
            setError(error, "cannot make " + path + ": " + std::strerror(errno));
            return false;
        }
    }

    // The system's programs, through links: whole folders, except the filter
    // folder, which is a real one so that tests can add their own filters.
    const fs::path systemServerBin = PXCORE_CUPS_SERVERBIN;
    for (const fs::directory_entry& entry : fs::directory_iterator(systemServerBin, failure)) {
        std::string name = entry.path().filename().string();
        // For example, "backend" becomes one link to the whole system folder, while each program
        // within "filter" gets its own link in the real filter folder.
        fs::path target = name == "filter" ? fs::path(filterDirectory()) : fs::path(serverBinDirectory()) / name;
        if (name == "filter") {
            for (const fs::directory_entry& filter : fs::directory_iterator(entry.path(), failure))
                fs::create_symlink(filter.path(), target / filter.path().filename(), failure);
        } else {
            fs::create_symlink(entry.path(), target, failure);
        }
    }

    // Root may not run it as root: jobs then run as lp. Any other user runs
    // it, and its jobs, as itself and is its own administrator.
    bool isRoot = geteuid() == 0;
    std::string users = isRoot ? "User lp\nGroup lp\nSystemGroup root\n" : "SystemGroup " + groupName(getegid()) + "\n";
    const std::string& d = m_directory;
    std::ostringstream files;
    // What the daemon writes is directed below the temporary directory; only the data files are
    // read from the system's folder. FileDevice allows queues with file: device URIs.
    files << "ServerRoot " << d << "\n"
          << "RequestRoot " << d << "/spool\n"
          << "CacheDir " << d << "/cache\n"
          << "StateDir " << d << "/state\n"
          << "TempDir " << d << "/tmp\n"
          << "DataDir /usr/share/cups\n"
          << "ServerBin " << serverBinDirectory() << "\n"
          << "ServerKeychain " << d << "/ssl\n"
          << "ErrorLog " << errorLogPath() << "\n"
          << "AccessLog " << d << "/log/access_log\n"
          << "PageLog " << d << "/log/page_log\n"
          << "Printcap " << d << "/printcap\n"
          << "CreateSelfSignedCerts no\n"
          << "FileDevice Yes\n"
          << users;
    std::ostringstream scheduler;
    // MaxLogSize 0 turns log rotation off, so errorLogTail finds the whole history in one file.
    // Listen names a socket path instead of a port, so schedulers running side by side do not
    // compete for one.
    scheduler << "LogLevel debug\n"
              << "MaxLogSize 0\n"
              << "Listen " << socketPath() << "\n"
              << "Browsing No\n"
              << "BrowseLocalProtocols none\n"
              << "DefaultShared No\n"
              << "WebInterface No\n"
              << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
              << "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n";
    return writeFile(d + "/cups-files.conf", files.str(), error)
        && writeFile(d + "/cupsd.conf", scheduler.str(), error);
}

// Success means only that the fork worked. A failed exec shows up later, when waitUntilAnswering
// finds the child ended.
bool CupsScheduler::launch(std::string* error)
{
    std::string cupsd = findProgram("cupsd");
    if (cupsd.empty()) {
        setError(error, "cupsd is not installed (package cups-daemon)");
        return false;
    }
    std::string schedulerConfiguration = m_directory + "/cupsd.conf";
    std::string filesConfiguration = m_directory + "/cups-files.conf";
    std::string outputPath = m_directory + "/log/cupsd.out";
    // With -f cupsd stays in the foreground, so m_pid remains the daemon's own id for waitpid and
    // kill. The strings and this array are built before the fork because the child may not
    // allocate memory.
    std::vector<char*> argv = { cupsd.data(), const_cast<char*>("-f"), const_cast<char*>("-c"),
        schedulerConfiguration.data(), const_cast<char*>("-s"), filesConfiguration.data(), nullptr };

    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        setError(error, std::string("fork: ") + std::strerror(errno));
        return false;
    }
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec. Its own process
        // group, so that stop() can reach whatever it started; ended by the
        // kernel if the test process dies first.
        setpgid(0, 0);
        // Linux ties this signal to the thread that forked, so the thread calling start() has to
        // outlive the scheduler.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, no signal would ever come; a changed parent
        // id reveals that case.
        if (getppid() != parent)
            _exit(127);
        int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (output >= 0) {
            dup2(output, STDOUT_FILENO);
            dup2(output, STDERR_FILENO);
            close(output);
        }
        execv(argv[0], argv.data());
        // _exit skips the exit handlers and stdio buffers copied from the test process, which
        // would otherwise run or be flushed twice.
        _exit(127);
    }
    m_pid = pid;
    return true;
}

bool CupsScheduler::waitUntilAnswering(std::string* error)
{
    std::string socket = socketPath();
    Clock::time_point deadline = Clock::now() + startTimeout;
    while (Clock::now() < deadline) {
        int status = 0;
        // Checked before each connection attempt, so a daemon that rejects its configuration is
        // reported at once instead of after the timeout. The status in the message is the raw wait
        // value: exit code 1 appears as 256.
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            // The child has been reaped and its id may be reused, so stop() must not signal it.
            m_pid = -1;
            setError(error,
                "cupsd ended while starting (status " + std::to_string(status) + "):\n"
                    + readFile(m_directory + "/log/cupsd.out") + errorLogTail());
            return false;
        }
        if (http_t* http
            = httpConnect2(socket.c_str(), 0, nullptr, AF_LOCAL, HTTP_ENCRYPTION_NEVER, 1, 1000, nullptr)) {
            // A connection alone does not prove that requests are served. Any response counts,
            // even an IPP error such as the one for having no default printer. cupsDoRequest frees
            // the request; the response is freed here.
            ipp_t* response = cupsDoRequest(http, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
            httpClose(http);
            if (response) {
                ippDelete(response);
                return true;
            }
        }
        std::this_thread::sleep_for(pollInterval);
    }
    setError(error, "cupsd did not answer on " + socket + " within 30 s:\n" + errorLogTail());
    return false;
}

void CupsScheduler::pointClientsAtSocket()
{
    // The flag keeps an unset variable apart from an empty one, so that restoreClients can bring
    // back either.
    if (const char* server = std::getenv("CUPS_SERVER")) {
        m_hadServerVariable = true;
        m_savedServerVariable = server;
    }
    std::string socket = socketPath();
    // The variable reaches child programs such as lpadmin, while cupsSetServer covers libcups in
    // this process. The variable is process-wide, so overlapping schedulers must end in reverse
    // order of starting to bring the first value back.
    setenv("CUPS_SERVER", socket.c_str(), 1);
    cupsSetServer(socket.c_str());
    m_clientsPointed = true;
}

void CupsScheduler::restoreClients()
{
    // A scheduler that failed before its clients were pointed has saved nothing, and restoring
    // would wipe the caller's CUPS_SERVER.
    if (!m_clientsPointed)
        return;
    if (m_hadServerVariable)
        setenv("CUPS_SERVER", m_savedServerVariable.c_str(), 1);
    else
        unsetenv("CUPS_SERVER");
    // Back to libcups's own choice, made from the environment again.
    cupsSetServer(nullptr);
    m_clientsPointed = false;
}

bool CupsScheduler::addQueue(
    const std::string& name, const std::string& ppdPath, std::string* error, const std::string& deviceURI)
{
    std::string lpadmin = findProgram("lpadmin");
    if (lpadmin.empty()) {
        setError(error, "lpadmin is not installed (package cups-client)");
        return false;
    }
    std::string outputPath = m_directory + "/log/lpadmin.out";
    // The position of -E matters: after -p it enables the queue and lets it accept jobs, before it
    // would ask for encryption. lpadmin finds this scheduler through CUPS_SERVER in the inherited
    // environment.
    int status = runProgram({ lpadmin, "-p", name, "-E", "-v", deviceURI, "-P", ppdPath }, outputPath);
    if (status != 0) {
        setError(
            error, "lpadmin exited with " + std::to_string(status) + ":\n" + readFile(outputPath) + errorLogTail());
        return false;
    }
    return true;
}

bool CupsScheduler::installFilter(const std::string& path, std::string* error)
{
    // A copy, not a link: the scheduler runs only programs that sit in
    // folders it trusts, and a build folder need not be one.
    fs::path target = fs::path(filterDirectory()) / fs::path(path).filename();
    std::error_code failure;
    fs::copy_file(path, target, fs::copy_options::overwrite_existing, failure);
    // Runs only if the copy succeeded, so the first failure is the one reported. Mode 0755 lets
    // the job's user run the filter and keeps it unwritable for others, which cupsd demands.
    if (!failure)
        fs::permissions(target, fs::perms(0755), failure);
    if (failure) {
        setError(error, "cannot install " + path + ": " + failure.message());
        return false;
    }
    return true;
}

void CupsScheduler::stop()
{
    // Covers a daemon that was already reaped or stopped. It also matters for the group kill
    // below, where an id of -1 would turn into the wrong target.
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    Clock::time_point deadline = Clock::now() + stopTimeout;
    int status = 0;
    bool reaped = false;
    while (!reaped && Clock::now() < deadline) {
        pid_t result = waitpid(m_pid, &status, WNOHANG);
        // waitpid gives 0 while the daemon still runs. An error other than EINTR means there is no
        // child left to wait for, so it ends the loop too.
        reaped = result == m_pid || (result < 0 && errno != EINTR);
        if (!reaped)
            std::this_thread::sleep_for(pollInterval);
    }
    if (!reaped) {
        kill(m_pid, SIGKILL);
        // SIGKILL cannot be ignored, so this wait needs no deadline; it repeats only when a signal
        // interrupts it.
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) { }
    }
    // Filters or backends that outlived it are still in its process group.
    kill(-m_pid, SIGKILL);
    m_pid = -1;
}

std::string CupsScheduler::errorLogTail(size_t lines) const
{
    std::ifstream log(errorLogPath());
    std::deque<std::string> tail;
    for (std::string line; std::getline(log, line);) {
        tail.push_back(std::move(line));
        if (tail.size() > lines)
            tail.pop_front();
    }
    std::string text;
    for (const std::string& line : tail)
        text += line + "\n";
    return text;
}

} // namespace pxtest
