// px::FileManager: questions and changes about items in the file system, and
// whole files read and written as data.
//
// Paths are strings used as they are (no tilde expansion, no
// standardisation); they reach the system as UTF-8. A null or empty path, or
// one holding a NUL character, names nothing: queries answer false or null
// and changes fail. No operation raises; failures answer false or null and
// leave errno set by the system call that failed.
//
// Symbolic links: existence tests follow them (a link to nothing does not
// exist); attributes, permission changes and removal act on a link itself,
// never on what it points at.
//
// Threads: the manager holds no state; any thread may use it at any time.
// The system's view may change between two calls (another process may
// create or remove the same item).
#pragma once

#include <PXCore/foundation/Object.h>

#include <optional>
#include <string>

namespace px {

class Array;
class Data;
class Dictionary;
class String;

// Keys of attribute dictionaries, with the platform's texts.
namespace FileAttribute {
// "NSFilePosixPermissions": a number, the permission bits (07777 at most).
String* posixPermissions();
// "NSFileSize": a number, the size in bytes.
String* size();
// "NSFileType": one of the FileType strings.
String* type();
// "NSFileModificationDate": a date.
String* modificationDate();
} // namespace FileAttribute

// Values of FileAttribute::type(), with the platform's texts. Named pipes
// have no type of their own on the platform and report unknown().
namespace FileType {
String* regular(); // "NSFileTypeRegular"
String* directory(); // "NSFileTypeDirectory"
String* symbolicLink(); // "NSFileTypeSymbolicLink"
String* socket(); // "NSFileTypeSocket"
String* characterSpecial(); // "NSFileTypeCharacterSpecial"
String* blockSpecial(); // "NSFileTypeBlockSpecial"
String* unknown(); // "NSFileTypeUnknown"
} // namespace FileType

class FileManager : public Object {
public:
    // The process's manager, made on first use and never released.
    static FileManager* defaultManager();

    // The path as the system takes it (UTF-8); nothing for a null or empty
    // path or one holding a NUL character.
    static std::optional<std::string> fileSystemRepresentation(const String* path);

    // ---- Existence ------------------------------------------------------------------
    // True when a file, directory or other item exists at `path`, following
    // symbolic links. With `isDirectory` (may be null), *isDirectory is set
    // to whether that item is a directory (false when nothing exists).
    bool fileExistsAtPath(const String* path) const;
    bool fileExistsAtPath(const String* path, bool* isDirectory) const;
    // True when a directory exists at `path`, following symbolic links.
    bool isDirectoryAtPath(const String* path) const;

    // ---- Creating -------------------------------------------------------------------
    // Writes a file holding `contents` (null: empty) at `path`, replacing any
    // file there. The file is written under a temporary name in the same
    // directory and renamed into place, so no reader sees it half written and
    // a symbolic link at `path` is replaced, not followed. `attributes` (may
    // be null) may hold FileAttribute::posixPermissions(), set exactly (not
    // masked by the umask) on the new file before it is renamed; without it
    // the file gets 0666 less the umask (whatever a replaced file had).
    // Other keys are ignored. False when the file cannot be written or the
    // permissions value is not an integer number within 07777.
    bool createFileAtPath(const String* path, const Data* contents, const Dictionary* attributes) const;
    // Makes a directory (mode 0777 less the umask, or the permissions in
    // `attributes`, which may be null). With `withIntermediateDirectories`
    // missing parents are made too and an existing directory counts as
    // success; without it the parent must exist and `path` must not.
    bool createDirectoryAtPath(
        const String* path, bool withIntermediateDirectories, const Dictionary* attributes = nullptr) const;

    // ---- Attributes ----------------------------------------------------------------
    // The item's type, size, permissions and modification date, for the item
    // itself when it is a symbolic link. Null when nothing is at `path`.
    [[nodiscard]] Ref<Dictionary> attributesOfItemAtPath(const String* path) const;
    // Applies FileAttribute::posixPermissions() from `attributes`; other keys
    // are ignored. False for null attributes, a permissions value that is not
    // an integer number within 07777, a missing item, a symbolic link (whose
    // target is left alone), or an item whose permissions the process may not
    // change.
    bool setAttributes(const Dictionary* attributes, const String* path) const;

    // ---- Removing ------------------------------------------------------------------
    // Removes a file, a symbolic link (not its target) or a directory with
    // everything inside it; links inside are removed, never followed. False
    // when nothing is at `path` or something could not be removed (what could
    // be removed before that is gone).
    bool removeItemAtPath(const String* path) const;

    // ---- Directories ----------------------------------------------------------------
    // The names of the entries of the directory at `path`, without "." and
    // "..", sorted by their UTF-8 bytes. Names that are not valid UTF-8 are
    // left out. Null when `path` is not a directory that can be read.
    [[nodiscard]] Ref<Array> contentsOfDirectoryAtPath(const String* path) const;
    // The process's working directory; null when it cannot be read.
    [[nodiscard]] Ref<String> currentDirectoryPath() const;

    const char* className() const override;

private:
    FileManager() = default;
};

// ---- Whole files as data ---------------------------------------------------------------
// What the platform's data class reads and writes at a path.

// The whole contents of the file at `path`, following symbolic links. Null
// for a missing or unreadable file, a directory, or a path that names
// nothing (see above).
[[nodiscard]] Ref<Data> dataWithContentsOfFile(const String* path);
// Writes `data` to the file at `path`. Atomically: as createFileAtPath
// (a temporary file renamed into place, with 0666 less the umask).
// Otherwise the file is opened in place, created when missing (0666 less the
// umask) and truncated, so a failed write can leave it partly written. False
// for null data or a failed write.
bool writeDataToFile(const Data* data, const String* path, bool atomically);

} // namespace px
