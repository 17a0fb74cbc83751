// The example filter as the scheduler runs it: a private cupsd with the
// filter in its server folder, a queue whose PPD file names the filter and
// whose device is a file, and a job submitted with lp.
#include "CupsScheduler.h"
#include "support/TestSupport.h"

#include <cups/cups.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using pxtest::readFile;
using pxtest::runProgram;
using pxtest::writeFile;

const char* const queueName = "PXCoreExample";
// How long a job of a few hundred kilobytes may take through one filter;
// it usually takes a fraction of a second.
constexpr auto jobTimeout = std::chrono::seconds(60);

// The state of job `jobID` once it has reached a final one, or 0 when it has
// not within the timeout.
int waitForJob(int jobID)
{
    auto deadline = std::chrono::steady_clock::now() + jobTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        cups_job_t* jobs = nullptr;
        int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queueName, 0, CUPS_WHICHJOBS_ALL);
        int state = 0;
        for (int i = 0; i < count; ++i) {
            if (jobs[i].id == jobID)
                state = jobs[i].state;
        }
        cupsFreeJobs(count, jobs);
        if (state >= IPP_JSTATE_STOPPED)
            return state;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}

// The lines of the scheduler's error log about job `jobID`.
std::vector<std::string> jobLogLines(const std::string& log, int jobID)
{
    std::vector<std::string> lines;
    std::string tag = "[Job " + std::to_string(jobID) + "] ";
    std::istringstream stream(log);
    for (std::string line; std::getline(stream, line);) {
        size_t at = line.find(tag);
        if (at != std::string::npos)
            lines.push_back(line.substr(0, 1) + " " + line.substr(at + tag.size()));
    }
    return lines;
}

bool containsLine(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool hasLineStartingWith(const std::vector<std::string>& lines, const std::string& prefix)
{
    return std::any_of(
        lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
}

class ExampleFilterJob : public testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        m_scheduler = pxtest::CupsScheduler::start(&error);
        ASSERT_TRUE(m_scheduler) << error;

        // A started-by-root scheduler runs only filters that root owns and
        // nobody else may write, and passes no library path: the filter and
        // a copy of the library go into its filter folder, where the
        // filter's run path ($ORIGIN) finds the library.
        ASSERT_TRUE(m_scheduler->installFilter(PXCORE_EXAMPLE_FILTER, &error)) << error;
        std::string library = m_scheduler->filterDirectory() + "/" PXCORE_LIBRARY_SONAME;
        std::error_code failure;
        fs::copy_file(PXCORE_LIBRARY, library, fs::copy_options::overwrite_existing, failure);
        ASSERT_FALSE(failure) << "cannot copy " << PXCORE_LIBRARY << ": " << failure.message();
        fs::permissions(library, fs::perms(0644), failure);

        // Filters run with HOME set to the scheduler's temporary folder:
        // a logging configuration there sends the filter's log file into a
        // folder of this test instead of "/var/tmp".
        std::string home = m_scheduler->directory() + "/tmp";
        m_logDirectory = m_scheduler->directory() + "/filter-logs";
        fs::create_directories(home + "/Library/Logs");
        fs::create_directories(m_logDirectory);
        fs::permissions(m_logDirectory, fs::perms(0777), failure);
        ASSERT_NO_FATAL_FAILURE(writeFile(home + "/Library/Logs/ZorPellixLogging.plist",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<plist version=\"1.0\"><dict><key>destinations</key><array><dict>"
            "<key>directory</key><string>"
                + m_logDirectory + "</string></dict></array></dict></plist>\n"));

        m_outputPath = m_scheduler->directory() + "/job-output";
        ASSERT_TRUE(
            m_scheduler->addQueue(queueName, PXCORE_EXAMPLES_DIR "/pxcore-example.ppd", &error, "file:" + m_outputPath))
            << error;
    }

    // Submits `path` with lp and `options`; the job's identifier, or 0.
    int submit(const std::string& path, const std::string& title, const std::vector<std::string>& options)
    {
        std::vector<std::string> arguments = { "lp", "-d", queueName, "-t", title };
        for (const std::string& option : options) {
            arguments.push_back("-o");
            arguments.push_back(option);
        }
        arguments.push_back(path);
        std::string outputPath = m_scheduler->directory() + "/lp.out";
        int status = runProgram(arguments, outputPath);
        std::string output = readFile(outputPath);
        std::smatch match;
        std::regex requestID(std::string("request id is ") + queueName + "-([0-9]+)");
        if (status != 0 || !std::regex_search(output, match, requestID)) {
            ADD_FAILURE() << "lp exited with " << status << ":\n" << output;
            return 0;
        }
        return std::stoi(match[1].str());
    }

    std::unique_ptr<pxtest::CupsScheduler> m_scheduler;
    std::string m_outputPath;
    std::string m_logDirectory;
};

TEST_F(ExampleFilterJob, AJobGoesThroughTheFilterUnchangedAndTheSchedulerHearsIt)
{
    // The sample job and enough lines after it that the filter copies it in
    // several blocks.
    std::string job = readFile(PXCORE_EXAMPLES_DIR "/sample-job.txt");
    ASSERT_FALSE(job.empty());
    for (int line = 1; job.size() < 300 * 1024; ++line)
        job += "Line " + std::to_string(line) + " of the end-to-end job, passed on as it is.\n";
    std::string inputPath = m_scheduler->directory() + "/input.txt";
    ASSERT_NO_FATAL_FAILURE(writeFile(inputPath, job));

    int jobID = submit(inputPath, "End-to-end job",
        { "document-format=text/plain", "media=A4", "Duplex=DuplexNoTumble", "MediaType=Transparency" });
    ASSERT_GT(jobID, 0);
    int state = waitForJob(jobID);
    ASSERT_EQ(state, IPP_JSTATE_COMPLETED) << "job state " << state << "\n" << m_scheduler->errorLogTail(60);

    std::string output = readFile(m_outputPath);
    EXPECT_EQ(output.size(), job.size());
    EXPECT_TRUE(output == job) << "the device file differs from the job";

    // The scheduler logs what a filter says without its prefix; an "INFO: "
    // line also becomes the job's printer-state message.
    std::vector<std::string> lines = jobLogLines(readFile(m_scheduler->errorLogPath()), jobID);
    std::string id = std::to_string(jobID);
    auto trace = [&] {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        return text;
    };
    SCOPED_TRACE("the scheduler's lines about the job:\n" + trace());
    // The first filter gets the job file, so seven arguments.
    EXPECT_TRUE(hasLineStartingWith(lines, "D argv[6]="));
    // The scheduler writes quotes of a message as \".
    EXPECT_TRUE(hasLineStartingWith(
        lines, "D pxcore-example-filter: job " + id + " \\\"End-to-end job\\\" for queue PXCoreExample, CUPS 0x"));
    EXPECT_TRUE(containsLine(lines, "D pxcore-example-filter: IPP printer-state reasons supported"));
    EXPECT_TRUE(containsLine(lines, "D Preparing job " + id));
    EXPECT_TRUE(containsLine(lines, "D Set job-printer-state-message to \"Preparing job " + id + "\", current level=INFO"));
    // The job's options reached the PPD file: A4 instead of the default
    // Letter, and the conflict of duplex transparencies.
    EXPECT_TRUE(containsLine(lines, "D Page size A4, 595 x 842 points, printable 559 x 770 points"));
    EXPECT_TRUE(containsLine(lines, "W Duplex=DuplexNoTumble conflicts with MediaType=Transparency"));
    EXPECT_TRUE(containsLine(lines, "D Job " + id + " passed on, " + std::to_string(job.size()) + " bytes"));
    EXPECT_TRUE(containsLine(lines, "D STATE: +com.zorpellix.pxcore-example-filtering"));
    EXPECT_TRUE(containsLine(lines, "D ATTR: job-media-progress=100"));
    EXPECT_TRUE(hasLineStartingWith(lines, "D PID ")
        && std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
               return line.find("/pxcore-example-filter) exited with no errors.") != std::string::npos;
           }));

    // The filter's own log file, where its configuration sent it. Its
    // description of the environment masks the scheduler's "AUTH_…" values.
    std::string log = readFile(m_logDirectory + "/pxcore-example-filter-main.log");
    EXPECT_NE(log.find("main: <APXCUPSEnvironment: 0x"), std::string::npos) << log;
    EXPECT_NE(log.find("passed on " + std::to_string(job.size()) + " bytes"), std::string::npos) << log;
    EXPECT_NE(log.find("AUTH_INFO_REQUIRED = \"****\";"), std::string::npos) << log;
}

} // namespace
