// CupsScheduler: a private CUPS scheduler for tests.
//
// start() runs the system's cupsd in the foreground (`cupsd -f -c cupsd.conf
// -s cups-files.conf`) with everything in a fresh temporary directory of its
// own: configuration, spool, cache, state, temporary files and logs. It
// listens only on a Unix socket in that directory, and client calls of this
// process (libcups: CUPS_SERVER and cupsSetServer) and programs it starts
// (lpadmin, lp: CUPS_SERVER) are pointed at that socket until the scheduler
// object is destroyed. Its ServerBin is a directory of its own that carries
// the system's filters, backends and other programs through symbolic links and
// takes extra filters (installFilter).
//
// Lifetime: the object owns the cupsd process and the directory. stop() ends
// the process (SIGTERM, then SIGKILL if it lingers) and reaps it; the
// destructor stops it, restores the client settings and removes the
// directory, so a failing test leaves nothing behind. If the test process
// itself dies, the kernel ends cupsd too (parent-death signal): start it from
// the thread that outlives it (the test's own).
//
// Threads: one thread at a time. cupsSetServer() sets libcups's server for
// the calling thread only; other threads follow CUPS_SERVER when they first
// ask for a server.
#pragma once

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace pxtest {

// Runs `arguments` (a program name is looked up on PATH) with standard output
// and error going to `outputPath`; the exit status, or -1 when the program
// could not be run or did not exit normally.
int runProgram(const std::vector<std::string>& arguments, const std::string& outputPath);

class CupsScheduler {
public:
    // Starts a scheduler and waits until it answers IPP requests. Null when
    // it cannot be started; `error` (may be null) then says why, with the
    // end of the scheduler's error log when it got that far.
    [[nodiscard]] static std::unique_ptr<CupsScheduler> start(std::string* error = nullptr);

    ~CupsScheduler();
    CupsScheduler(const CupsScheduler&) = delete;
    CupsScheduler& operator=(const CupsScheduler&) = delete;

    // Adds and enables the queue `name` with the PPD file `ppdPath`, printing
    // to `deviceURI` (`lpadmin -p name -E -v deviceURI -P ppdPath`). False,
    // with lpadmin's output in `error`, when lpadmin fails.
    bool addQueue(const std::string& name, const std::string& ppdPath, std::string* error = nullptr,
        const std::string& deviceURI = "file:/dev/null");

    // Copies the program at `path` into the filter directory (under its own
    // file name, mode 0755), where PPD files of queues added later find it.
    bool installFilter(const std::string& path, std::string* error = nullptr);

    // Ends cupsd and whatever it started and waits for it. The client
    // settings keep pointing at the now silent socket, so clients see a
    // scheduler that is not running. Does nothing when already stopped.
    void stop();
    bool isRunning() const { return m_pid > 0; }

    // The scheduler's directory (its ServerRoot) and what lies in it.
    const std::string& directory() const { return m_directory; }
    std::string socketPath() const { return m_directory + "/cupsd.sock"; }
    std::string serverBinDirectory() const { return m_directory + "/bin"; }
    std::string filterDirectory() const { return m_directory + "/bin/filter"; }
    std::string errorLogPath() const { return m_directory + "/log/error_log"; }
    // The scheduler's own copy of a queue's PPD file.
    std::string ppdPathForQueue(const std::string& name) const { return m_directory + "/ppd/" + name + ".ppd"; }

    // The last `lines` lines of the error log, for failure messages.
    std::string errorLogTail(size_t lines = 20) const;

private:
    CupsScheduler() = default;

    bool prepareDirectory(std::string* error);
    bool launch(std::string* error);
    bool waitUntilAnswering(std::string* error);
    void pointClientsAtSocket();
    void restoreClients();

    std::string m_directory;
    pid_t m_pid = -1;
    bool m_clientsPointed = false;
    bool m_hadServerVariable = false;
    std::string m_savedServerVariable;
};

} // namespace pxtest
