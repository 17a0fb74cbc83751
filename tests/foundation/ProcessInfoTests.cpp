/*
 * Checks the process facts that ProcessInfo reports, mainly by starting this same test program
 * again with a chosen argument vector and environment. runChild() sets up a pipe and spawns the
 * program, and in the child a static initializer sees ChildVariable and registers the reporting
 * test. That test writes its facts to the pipe as lines, which the parent compares with the list
 * it expects. The child needs both the variable, so that the test exists, and the filter argument,
 * so that it alone runs. The remaining tests call ProcessInfo directly in the parent.
 */
#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/ProcessInfo.h>
#include <PXCore/foundation/String.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using px::ProcessInfo;
using px::Ref;
using px::String;

// The process facts are fixed when a process starts, so the tests start this
// test program again with an argument vector and environment of their own.
// In that child, this variable registers one more test, which writes what
// ProcessInfo reports to descriptor 3, one fact per line.
constexpr const char* ChildVariable = "PXCORE_PROCESS_INFO_CHILD";
// The first descriptor after standard input, output and error. runChild() places the writing end
// of its pipe at this number in the child.
constexpr int ReportDescriptor = 3;

// A null string reads "(none)", which keeps it apart from an empty one: an empty argument gives
// "arg=", a null one "arg=(none)".
std::string textOf(const String* string) { return string ? string->utf8() : "(none)"; }

// Runs only in the child, as the body of the registered test. The order of the facts is part of
// the agreement with the parent, which compares whole lists of lines: name, path, pid, home, the
// arguments in their own order, then the sorted variables.
class ChildReport : public testing::Test {
    void TestBody() override
    {
        ProcessInfo* info = ProcessInfo::processInfo();
        std::string report;
        report += "name=" + textOf(info->processName()) + "\n";
        report += "path=" + textOf(info->executablePath()) + "\n";
        report += "pid=" + std::to_string(info->processIdentifier()) + "\n";
        report += "home=" + textOf(ProcessInfo::homeDirectory().get()) + "\n";
        for (px::Object* argument : *info->arguments())
            report += "arg=" + textOf(dynamic_cast<String*>(argument)) + "\n";
        std::vector<std::string> variables;
        info->environment()->forEach([&](px::Object* name, px::Object* value) {
            variables.push_back(
                "env=" + textOf(dynamic_cast<String*>(name)) + "=" + textOf(dynamic_cast<String*>(value)) + "\n");
        });
        // Sorting the finished lines makes the report independent of the order in which the
        // dictionary is walked. The parent's expected lists must therefore be in the same byte
        // order.
        std::sort(variables.begin(), variables.end());
        for (const std::string& line : variables)
            report += line;
        // The whole report goes out in one call, and a failed or short write fails this test. The
        // parent notices that through the child's exit status.
        ASSERT_EQ(write(ReportDescriptor, report.data(), report.size()), static_cast<ssize_t>(report.size()));
    }
};

// The initializer runs before main(), and GoogleTest needs tests to be registered before
// RUN_ALL_TESTS(). In an ordinary run the variable is not set, so the extra test does not exist
// there. The constant itself is not read; only the side effect of its initializer counts.
[[maybe_unused]] const bool childTestRegistered = [] {
    if (!getenv(ChildVariable))
        return false;
    // The lambda spells out testing::Test* as its return type because GoogleTest takes the fixture
    // class from it. The framework deletes the object after the run.
    testing::RegisterTest("ProcessInfoChild", "Report", nullptr, nullptr, __FILE__, __LINE__,
        []() -> testing::Test* { return new ChildReport; });
    return true;
}();

std::string ownExecutable()
{
    char path[PATH_MAX];
    // readlink() does not end the text with a zero byte, so the returned length is what delimits
    // it. A result of 0 or -1 gives an empty string.
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

std::string passwordDatabaseHome()
{
    passwd entry;
    passwd* found = nullptr;
    // The strings that entry points to live in this buffer, so the home directory has to be copied
    // into the returned string before the function ends. When there is no entry for the user,
    // found stays null.
    std::vector<char> buffer(1 << 16);
    getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
    return found ? found->pw_dir : "(none)";
}

// A pid of -1 means that no child was started. The status is the raw value from waitpid() and has
// to be read with WIFEXITED and its companions.
struct ChildRun {
    pid_t pid = -1;
    int status = -1;
    std::vector<std::string> lines;
};

// Runs this program with `arguments` (argv[0] first) and exactly `environment`.
ChildRun runChild(const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
{
    ChildRun run;
    int report[2];
    // Close-on-exec keeps the pipe's original descriptors out of the new program. The duplicate
    // made for the child does not carry that flag and so survives the exec.
    if (pipe2(report, O_CLOEXEC) != 0)
        return run;
    // The pointers refer to the caller's strings, which must stay unchanged until posix_spawn()
    // returns. The const_cast only satisfies the parameter type.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // posix_spawn() takes no counts; a null pointer marks the end of each vector.
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& variable : environment)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, report[1], ReportDescriptor);
    // GoogleTest's own output of the child is not wanted; its standard error
    // (sanitizer reports included) stays with ours.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // The path is looked up separately because argv[0] is free for the test to choose and need not
    // name the program.
    std::string executable = ownExecutable();
    // Reports an error through its return value and not through errno. The content of run.pid is
    // unspecified after a failure, which is why it is set back to -1 below.
    int spawned = posix_spawn(&run.pid, executable.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own writing end before it reads. While that end stayed open, read()
    // would never report the end of the data and the loop below would hang.
    close(report[1]);
    if (spawned != 0) {
        close(report[0]);
        run.pid = -1;
        return run;
    }
    std::string text;
    char buffer[4096];
    ssize_t count;
    // Reads until the child's writing end is closed, and only then waits for the child. In the
    // opposite order a report larger than the pipe's capacity would leave the child blocked in
    // write() and the parent in waitpid().
    while ((count = read(report[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(count));
    close(report[0]);
    waitpid(run.pid, &run.status, 0);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        run.lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return run;
}

TEST(ProcessInfoTest, ReportsTheArgumentsAndEnvironmentTheProcessStartedWith)
{
    // Limits the child to the reporting test. Without the filter the child would run the whole
    // program's tests, this one included, and start children of its own.
    const std::string filter = "--gtest_filter=ProcessInfoChild.Report";
    const std::string child = std::string(ChildVariable) + "=1";
    const std::string executable = ownExecutable();
    // Takes what follows the last slash: "/build/tests" gives "tests". Without a slash, rfind()
    // gives npos, and npos + 1 wraps to 0, so the whole text is kept.
    const std::string executableName = executable.substr(executable.rfind('/') + 1);
    // argv[0] is a queue name, as the print system starts its filters; the
    // process is still named after its executable. "caf\xe9" is Latin 1, not
    // UTF-8, and reads as "café".
    const std::vector<std::string> arguments = { "print-queue", filter, "job title with spaces", "", "caf\xe9" };
    // InitGoogleTest() removes the flags it recognizes from the argv of main(). That the filter is
    // still expected here means the arguments must be those the process was started with.
    const std::vector<std::string> argumentLines
        = { "arg=print-queue", "arg=" + filter, "arg=job title with spaces", "arg=", "arg=caf\u00e9" };

    struct EnvironmentCase {
        const char* name;
        std::vector<std::string> environment;
        // In the first row the earlier of two DUP entries wins, NOEQUALS yields no variable, and
        // WITH_EQUALS=a=b is split at its first equals sign into the value "a=b". A new entry must
        // be placed in byte order, since the child sorts its lines.
        std::vector<std::string> expectedVariables; // sorted
        // A missing HOME and an empty one both lead to the home directory in the password
        // database, although the empty variable itself is still reported as "env=HOME=".
        std::string expectedHome;
    } cases[] = {
        { "HOME set, with awkward entries",
            { child, "HOME=/home/elsewhere", "EMPTY=", "WITH_EQUALS=a=b", "DUP=first", "DUP=second", "NOEQUALS",
                "LATIN=caf\xe9" },
            { "env=DUP=first", "env=EMPTY=", "env=HOME=/home/elsewhere", "env=LATIN=caf\u00e9", "env=" + child,
                "env=WITH_EQUALS=a=b" },
            "/home/elsewhere" },
        { "no HOME", { child }, { "env=" + child }, passwordDatabaseHome() },
        { "empty HOME", { child, "HOME=" }, { "env=HOME=", "env=" + child }, passwordDatabaseHome() },
    };
    for (const EnvironmentCase& row : cases) {
        SCOPED_TRACE(row.name);
        ChildRun run = runChild(arguments, row.environment);
        // Ends the test before the status and lines of a child that never started are looked at.
        ASSERT_GT(run.pid, 0);
        ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "child status " << run.status;
        // Built in the order in which ChildReport writes. The pid comes from posix_spawn(), so the
        // child's own idea of its number is checked against the system's.
        std::vector<std::string> expected = { "name=" + executableName, "path=" + executable,
            "pid=" + std::to_string(run.pid), "home=" + row.expectedHome };
        expected.insert(expected.end(), argumentLines.begin(), argumentLines.end());
        expected.insert(expected.end(), row.expectedVariables.begin(), row.expectedVariables.end());
        EXPECT_EQ(run.lines, expected);
    }
}

// Takes three dictionaries around changes to one variable and looks into them only afterwards.
// Each must show the state at its own call: "first", "second", and no entry at all.
TEST(ProcessInfoTest, EnvironmentIsReadAtTheTimeOfTheCall)
{
    const char* name = "PXCORE_PROCESS_INFO_TEST_VARIABLE";
    ProcessInfo* info = ProcessInfo::processInfo();
    ASSERT_EQ(info, ProcessInfo::processInfo());
    setenv(name, "first", 1);
    Ref<px::Dictionary> before = info->environment();
    setenv(name, "second", 1);
    Ref<px::Dictionary> after = info->environment();
    // Besides setting up the third reading, this keeps the variable from leaking into the tests
    // that run later in this process.
    unsetenv(name);
    Ref<px::Dictionary> gone = info->environment();

    Ref<String> key = String::withUTF8(name);
    EXPECT_EQ(textOf(dynamic_cast<String*>(before->objectForKey(key.get()))), "first");
    EXPECT_EQ(textOf(dynamic_cast<String*>(after->objectForKey(key.get()))), "second");
    EXPECT_EQ(gone->objectForKey(key.get()), nullptr);
    // What was handed out does not change afterwards.
    EXPECT_FALSE(before->isMutable());
}

TEST(ProcessInfoTest, SystemCoreServicesDirectoryIsTheSystemDomainsOne)
{
    String* directory = ProcessInfo::systemCoreServicesDirectory();
    ASSERT_TRUE(directory);
    EXPECT_EQ(directory->utf8(), "/System/Library/CoreServices");
    // The same pointer must come back on the second call, so the result is one shared object and
    // not a new string each time.
    EXPECT_EQ(ProcessInfo::systemCoreServicesDirectory(), directory);
}

} // namespace
