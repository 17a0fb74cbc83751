/*
 * Describes the running process: its executable path, name, arguments, environment, identifier and
 * home directory. The constructor reads the path, name and arguments once from the system, and one
 * shared instance keeps them. The environment, identifier and home directory are asked for anew on
 * each call. Text from the system passes through one helper that copes with bytes that aren't
 * valid UTF-8.
 */
#include <PXCore/foundation/ProcessInfo.h>

#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/String.h>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace px {
namespace {

// Text from the system, as UTF-8 when it is valid and as ISO Latin 1
// otherwise (every byte sequence is valid Latin 1).
Ref<String> systemText(std::string_view bytes)
{
    if (Ref<String> text = String::withUTF8(bytes))
        return text;
    return String::withBytes(bytes.data(), static_cast<Index>(bytes.size()), Encoding::ISOLatin1);
}

// Reads until end of file instead of asking for the size, since files under /proc report a size of
// zero. On a read error it returns false and `contents` may hold a part.
bool readWholeFile(const char* path, std::string& contents)
{
    int descriptor = open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    contents.clear();
    char buffer[4096];
    for (;;) {
        ssize_t count = read(descriptor, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            close(descriptor);
            return count == 0;
        }
        contents.append(buffer, static_cast<size_t>(count));
    }
}

std::string executablePathBytes()
{
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return {};
        // readlink() neither terminates the text nor reports truncation, so a result that fills
        // the buffer may be cut short. Only a shorter one is accepted; otherwise the buffer
        // doubles and the link is read again.
        if (static_cast<size_t>(length) < buffer.size()) {
            std::string path(buffer.data(), static_cast<size_t>(length));
            // The system marks an executable that was removed since it started.
            constexpr std::string_view deleted = " (deleted)";
            // For example, "/bin/app (deleted)" has 18 characters and is cut by 10 to "/bin/app".
            if (path.size() > deleted.size() && path.ends_with(deleted))
                path.resize(path.size() - deleted.size());
            return path;
        }
        buffer.resize(buffer.size() * 2);
    }
}

Ref<Array> argumentsOfProcess()
{
    Ref<Array> arguments = Array::mutableArray();
    std::string commandLine;
    if (!readWholeFile("/proc/self/cmdline", commandLine) || commandLine.empty()) {
        // Without a readable command line, the name the program was started with stands as the
        // only argument.
        arguments->addObject(systemText(program_invocation_name).get());
        return arguments->copy();
    }
    // Each argument ends with a NUL; a process that rewrote its argument
    // area may leave the last one without.
    size_t start = 0;
    // For "ls\0-l\0" (6 bytes) the ends are found at 2 and 5, and the loop stops when start
    // reaches 6. Two NULs in a row give an empty argument, which is kept.
    while (start < commandLine.size()) {
        size_t end = commandLine.find('\0', start);
        if (end == std::string::npos)
            end = commandLine.size();
        arguments->addObject(systemText(std::string_view(commandLine).substr(start, end - start)).get());
        start = end + 1;
    }
    return arguments->copy();
}

} // namespace

ProcessInfo::ProcessInfo()
{
    // `name` may point into this string below, so it must live until m_processName is made.
    std::string path = executablePathBytes();
    if (!path.empty())
        m_executablePath = systemText(path);
    std::string_view name = program_invocation_short_name;
    // "/usr/bin/env" has its last slash at 8, so the name starts at 9: "env". Without a slash,
    // npos + 1 wraps to 0 and the whole path is the name.
    if (!path.empty())
        name = std::string_view(path).substr(path.rfind('/') + 1);
    m_processName = systemText(name);
    m_arguments = argumentsOfProcess();
}

ProcessInfo::~ProcessInfo() = default;

ProcessInfo* ProcessInfo::processInfo()
{
    // The lambda runs once, on the first call, even when several threads arrive together.
    static ProcessInfo* const instance = [] {
        ProcessInfo* info = new ProcessInfo;
        info->makeImmortal();
        return info;
    }();
    return instance;
}

Ref<Dictionary> ProcessInfo::environment() const
{
    Ref<Dictionary> variables = Dictionary::mutableDictionary();
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view text = *entry;
        // Splits at the first equals sign, so "A=b=c" gives the name "A" and the value "b=c".
        size_t equals = text.find('=');
        if (equals == std::string_view::npos)
            continue;
        Ref<String> name = systemText(text.substr(0, equals));
        // The first entry for a repeated name wins: "A=1" before "A=2" gives "1".
        if (!name || variables->objectForKey(name.get()))
            continue;
        Ref<String> value = systemText(text.substr(equals + 1));
        if (value)
            variables->setObject(value.get(), name.get());
    }
    return variables->copy();
}

// Not cached, so a child made by fork() gets its own identifier.
pid_t ProcessInfo::processIdentifier() const { return getpid(); }

// A non-empty HOME wins over the user database; null means that neither gave a directory.
Ref<String> ProcessInfo::homeDirectory()
{
    const char* home = getenv("HOME");
    if (home && *home)
        return systemText(home);
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf() returns -1 when the system sets no limit, hence the fallback size.
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
    for (;;) {
        passwd entry;
        passwd* found = nullptr;
        int error = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
        // Doubling stops at 1 MiB: from 16384 that takes six steps, and a further ERANGE ends in
        // the null return below.
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error || !found || !found->pw_dir || !*found->pw_dir)
            return nullptr;
        // pw_dir points into `buffer`, so the string is made while the buffer still exists.
        return systemText(found->pw_dir);
    }
}

String* ProcessInfo::systemCoreServicesDirectory() { return PX_STR("/System/Library/CoreServices"); }

} // namespace px
