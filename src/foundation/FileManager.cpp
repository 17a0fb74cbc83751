#include <PXCore/foundation/FileManager.h>

#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/Data.h>
#include <PXCore/foundation/Date.h>
#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/FileHandle.h>
#include <PXCore/foundation/Number.h>
#include <PXCore/foundation/String.h>

#include "RetryOnInterrupt.h"
#include "SavedErrno.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace px {

namespace FileAttribute {
String* posixPermissions() { return PX_STR("NSFilePosixPermissions"); }
String* size() { return PX_STR("NSFileSize"); }
String* type() { return PX_STR("NSFileType"); }
String* modificationDate() { return PX_STR("NSFileModificationDate"); }
} // namespace FileAttribute

namespace FileType {
String* regular() { return PX_STR("NSFileTypeRegular"); }
String* directory() { return PX_STR("NSFileTypeDirectory"); }
String* symbolicLink() { return PX_STR("NSFileTypeSymbolicLink"); }
String* socket() { return PX_STR("NSFileTypeSocket"); }
String* characterSpecial() { return PX_STR("NSFileTypeCharacterSpecial"); }
String* blockSpecial() { return PX_STR("NSFileTypeBlockSpecial"); }
String* unknown() { return PX_STR("NSFileTypeUnknown"); }
} // namespace FileType

namespace {

constexpr mode_t PermissionBits = 07777;

// The permissions that `attributes` asks for: nothing when it asks for none,
// false when the value is no number or outside the permission bits.
bool requestedPermissions(const Dictionary* attributes, std::optional<mode_t>& permissions)
{
    permissions.reset();
    if (!attributes)
        return true;
    Object* value = attributes->objectForKey(FileAttribute::posixPermissions());
    if (!value)
        return true;
    auto* number = dynamic_cast<Number*>(value);
    if (!number || number->isFloatType()) {
        errno = EINVAL;
        return false;
    }
    long long bits = number->longLongValue();
    if (bits < 0 || bits > static_cast<long long>(PermissionBits)) {
        errno = EINVAL;
        return false;
    }
    permissions = static_cast<mode_t>(bits);
    return true;
}

// Sets the permission bits of the item itself: a symbolic link is refused
// (EOPNOTSUPP) rather than followed, so a link planted in a shared directory
// cannot redirect the change to another file.
bool applyPermissions(const std::string& path, mode_t permissions)
{
    return ::fchmodat(AT_FDCWD, path.c_str(), permissions, AT_SYMLINK_NOFOLLOW) == 0;
}

int openRetrying(const char* path, int flags, mode_t mode = 0)
{
    return retryOnInterrupt([&] { return ::open(path, flags, mode); });
}

// Adds the names in directory `stream` other than "." and ".." to `names`;
// false when reading the directory failed (errno set).
bool readEntryNames(DIR* stream, std::vector<std::string>& names)
{
    errno = 0;
    while (dirent* entry = ::readdir(stream)) {
        std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    return errno == 0;
}

// Writes `contents` (may be null) to `descriptor`, which this closes. A
// close that fails counts: some file systems report write errors only there.
bool writeAndClose(int descriptor, const Data* contents)
{
    bool written = true;
    if (contents && !contents->isEmpty()) {
        Ref<FileHandle> handle = FileHandle::initWithFileDescriptor(descriptor, false);
        written = handle->writeData(contents);
    }
    if (!written) {
        SavedErrno savedErrno;
        ::close(descriptor);
        return false;
    }
    return ::close(descriptor) == 0 || errno == EINTR;
}

// Writes the file under a fresh name beside `path` and renames it into
// place. The fresh name is made with O_EXCL and O_NOFOLLOW, so nothing that
// someone else put in the directory is opened or overwritten on the way.
bool writeFileAtomically(const std::string& path, const Data* contents, std::optional<mode_t> permissions)
{
    if (path.back() == '/') {
        errno = EISDIR;
        return false;
    }
    size_t slash = path.find_last_of('/');
    std::string directoryPrefix = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    // Shortened so that the fresh name stays within the system's limit on
    // names (255 bytes) whatever the length of the real one.
    std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1, 200);

    std::string temporaryPath;
    int descriptor = -1;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        uint64_t random = 0;
        if (::getrandom(&random, sizeof random, 0) != sizeof random)
            random = (static_cast<uint64_t>(::getpid()) << 32) ^ static_cast<uint64_t>(::clock()) ^ attempt;
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%016llx", static_cast<unsigned long long>(random));
        temporaryPath = directoryPrefix + "." + name + suffix;
        descriptor = openRetrying(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST)
            return false;
    }
    if (descriptor < 0)
        return false;

    auto discard = [&temporaryPath]() {
        SavedErrno savedErrno;
        ::unlink(temporaryPath.c_str());
        return false;
    };
    // Set on the descriptor, before the file has its real name, and exactly
    // as asked: fchmod is not subject to the umask.
    if (permissions && ::fchmod(descriptor, *permissions) != 0) {
        SavedErrno savedErrno;
        ::close(descriptor);
        return discard();
    }
    if (!writeAndClose(descriptor, contents))
        return discard();
    if (::rename(temporaryPath.c_str(), path.c_str()) != 0)
        return discard();
    return true;
}

bool writeFileInPlace(const std::string& path, const Data* contents)
{
    int descriptor = openRetrying(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (descriptor < 0)
        return false;
    return writeAndClose(descriptor, contents);
}

bool makeDirectory(const std::string& path, bool existingIsSuccess)
{
    if (::mkdir(path.c_str(), 0777) == 0)
        return true;
    if (errno != EEXIST || !existingIsSuccess)
        return false;
    struct stat status;
    if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        return true;
    errno = EEXIST;
    return false;
}

// Removes everything inside the directory open at `directory` (which this
// closes), never following a link: entries are examined with lstat
// semantics and subdirectories opened relative to their parent with
// O_NOFOLLOW, so swapping a directory for a link during the walk cannot send
// the removal elsewhere.
bool removeDirectoryContents(int directory)
{
    DIR* stream = ::fdopendir(directory);
    if (!stream) {
        SavedErrno savedErrno;
        ::close(directory);
        return false;
    }
    // Names first, removal after: the directory does not change while it is
    // being read.
    std::vector<std::string> names;
    if (!readEntryNames(stream, names)) {
        SavedErrno savedErrno;
        ::closedir(stream);
        return false;
    }

    bool removed = true;
    for (const std::string& name : names) {
        struct stat status;
        if (::fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue; // Someone else removed it already.
            removed = false;
            break;
        }
        if (S_ISDIR(status.st_mode)) {
            int child = ::openat(directory, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0 || !removeDirectoryContents(child)
                || ::unlinkat(directory, name.c_str(), AT_REMOVEDIR) != 0) {
                removed = false;
                break;
            }
        } else if (::unlinkat(directory, name.c_str(), 0) != 0 && errno != ENOENT) {
            removed = false;
            break;
        }
    }
    SavedErrno savedErrno;
    ::closedir(stream);
    return removed;
}

String* typeForMode(mode_t mode)
{
    switch (mode & S_IFMT) {
    case S_IFREG:
        return FileType::regular();
    case S_IFDIR:
        return FileType::directory();
    case S_IFLNK:
        return FileType::symbolicLink();
    case S_IFSOCK:
        return FileType::socket();
    case S_IFCHR:
        return FileType::characterSpecial();
    case S_IFBLK:
        return FileType::blockSpecial();
    default:
        return FileType::unknown();
    }
}

} // namespace

FileManager* FileManager::defaultManager()
{
    static FileManager* const manager = [] {
        auto* made = new FileManager;
        made->makeImmortal();
        return made;
    }();
    return manager;
}

std::optional<std::string> FileManager::fileSystemRepresentation(const String* path)
{
    if (!path || path->isEmpty())
        return std::nullopt;
    std::string representation = path->utf8();
    // A NUL would end the path early for the system and name another file.
    if (representation.find('\0') != std::string::npos)
        return std::nullopt;
    return representation;
}

// ---- Existence ------------------------------------------------------------------------

bool FileManager::fileExistsAtPath(const String* path) const { return fileExistsAtPath(path, nullptr); }

bool FileManager::fileExistsAtPath(const String* path, bool* isDirectory) const
{
    if (isDirectory)
        *isDirectory = false;
    std::optional<std::string> fileSystemPath = fileSystemRepresentation(path);
    if (!fileSystemPath)
        return false;
    struct stat status;
    if (::stat(fileSystemPath->c_str(), &status) != 0)
        return false;
    if (isDirectory)
        *isDirectory = S_ISDIR(status.st_mode);
    return true;
}

bool FileManager::isDirectoryAtPath(const String* path) const
{
    bool isDirectory = false;
    return fileExistsAtPath(path, &isDirectory) && isDirectory;
}

// ---- Creating ---------------------------------------------------------------------------

bool FileManager::createFileAtPath(const String* path, const Data* contents, const Dictionary* attributes) const
{
    std::optional<std::string> fileSystemPath = fileSystemRepresentation(path);
    if (!fileSystemPath)
        return false;
    std::optional<mode_t> permissions;
    if (!requestedPermissions(attributes, permissions))
        return false;
    return writeFileAtomically(*fileSystemPath, contents, permissions);
}

bool FileManager::createDirectoryAtPath(
    const String* path, bool withIntermediateDirectories, const Dictionary* attributes) const
{
    std::optional<std::string> fileSystemPath = fileSystemRepresentation(path);
    if (!fileSystemPath)
        return false;
    std::optional<mode_t> permissions;
    if (!requestedPermissions(attributes, permissions))
        return false;

    const std::string& target = *fileSystemPath;
    if (withIntermediateDirectories) {
        // Each parent in turn, from the top; the root and repeated slashes
        // give empty or existing prefixes, which count as made.
        for (size_t slash = target.find('/', 1); slash != std::string::npos; slash = target.find('/', slash + 1)) {
            if (target[slash - 1] == '/')
                continue;
            if (!makeDirectory(target.substr(0, slash), true))
                return false;
        }
    }
    if (!makeDirectory(target, withIntermediateDirectories))
        return false;
    return !permissions || applyPermissions(target, *permissions);
}

// ---- Attributes ---------------------------------------------------------------------------

Ref<Dictionary> FileManager::attributesOfItemAtPath(const String* path) const
{
    std::optional<std::string> fileSystemPath = fileSystemRepresentation(path);
    if (!fileSystemPath)
        return nullptr;
    struct stat status;
    if (::lstat(fileSystemPath->c_str(), &status) != 0)
        return nullptr;

    Ref<Dictionary> attributes = Dictionary::mutableDictionary(4);
    attributes->setObject(typeForMode(status.st_mode), FileAttribute::type());
    attributes->setObject(
        Number::numberWithUnsignedLongLong(static_cast<unsigned long long>(status.st_size)), FileAttribute::size());
    attributes->setObject(Number::numberWithUnsignedShort(static_cast<unsigned short>(status.st_mode & PermissionBits)),
        FileAttribute::posixPermissions());
    double modified = static_cast<double>(status.st_mtim.tv_sec) + static_cast<double>(status.st_mtim.tv_nsec) / 1e9;
    attributes->setObject(Date::dateWithTimeIntervalSince1970(modified), FileAttribute::modificationDate());
    return attributes->copy();
}

bool FileManager::setAttributes(const Dictionary* attributes, const String* path) const
{
    std::optional<std::string> fileSystemPath = fileSystemRepresentation(path);
    if (!attributes || !fileSystemPath) {
        errno = EINVAL;
        return false;
    }
    std::optional<mode_t> permissions;
    if (!requestedPermissions(attributes, permissions))
        return false;
    if (permissions)
        return applyPermissions(*fileSystemPath, *permissions);
    struct stat status;
    return ::lstat(fileSystemPath->c_str(), &status) == 0;
}

// ---- Removing -------------------------------------------------------------------------------

bool FileManager::removeItemAtPath(const String* path) const
{
    std::optional<std::string> fileSystemPath = fileSystemRepresentation(path);
    if (!fileSystemPath)
        return false;
    const char* target = fileSystemPath->c_str();
    struct stat status;
    if (::lstat(target, &status) != 0)
        return false;
    if (!S_ISDIR(status.st_mode))
        return ::unlink(target) == 0;
    int directory = openRetrying(target, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (directory < 0 || !removeDirectoryContents(directory))
        return false;
    return ::rmdir(target) == 0;
}

// ---- Directories ------------------------------------------------------------------------------

Ref<Array> FileManager::contentsOfDirectoryAtPath(const String* path) const
{
    std::optional<std::string> fileSystemPath = fileSystemRepresentation(path);
    if (!fileSystemPath)
        return nullptr;
    DIR* stream = ::opendir(fileSystemPath->c_str());
    if (!stream)
        return nullptr;
    std::vector<std::string> names;
    bool complete = readEntryNames(stream, names);
    ::closedir(stream);
    if (!complete)
        return nullptr;

    std::sort(names.begin(), names.end());
    Ref<Array> contents = Array::mutableArray(static_cast<Index>(names.size()));
    for (const std::string& name : names) {
        if (Ref<String> string = String::withUTF8(name))
            contents->addObject(string.get());
    }
    return contents->copy();
}

Ref<String> FileManager::currentDirectoryPath() const
{
    char* path = ::getcwd(nullptr, 0);
    if (!path)
        return nullptr;
    Ref<String> result = String::withUTF8(path);
    std::free(path);
    return result;
}

const char* FileManager::className() const { return "FileManager"; }

// ---- Whole files as data ---------------------------------------------------------------------

Ref<Data> dataWithContentsOfFile(const String* path)
{
    Ref<FileHandle> handle = FileHandle::fileHandleForReadingAtPath(path);
    return handle ? handle->readDataToEndOfFile() : nullptr;
}

bool writeDataToFile(const Data* data, const String* path, bool atomically)
{
    std::optional<std::string> fileSystemPath = FileManager::fileSystemRepresentation(path);
    if (!data || !fileSystemPath) {
        errno = EINVAL;
        return false;
    }
    if (atomically)
        return writeFileAtomically(*fileSystemPath, data, std::nullopt);
    return writeFileInPlace(*fileSystemPath, data);
}

} // namespace px
