// px::Bundle: a directory that holds an executable, resources, localizations
// and an information dictionary (the platform's bundle), in this layout:
//
//     Name.bundle/Contents/Info.plist          the information dictionary
//     Name.bundle/Contents/MacOS/<executable>  a shared object
//     Name.bundle/Contents/Resources/          resources; <name>.lproj/ folders
//                                              hold the localized ones
//     Name.bundle/Contents/Frameworks/         private frameworks
//     Name.bundle/Contents/PlugIns/            built-in plug-ins
//
// A directory without a "Contents" folder is a flat bundle: Info.plist, the
// executable, Resources/, Frameworks/ and PlugIns/ lie in the directory
// itself. That is the main bundle of a program that is not inside a bundle.
//
// Bundles are made once per directory and kept for the rest of the process
// in a process-wide list: asking again for the same directory gives the same
// object, and a bundle never goes away while the list holds it. The
// information dictionary is read when the bundle is made; the list of
// localizations and the strings tables are read on first use and kept.
//
// Every operation is safe from any thread. Operations that choose a
// localization read the process's "AppleLanguages" preference and the
// locale environment variables, which no other thread may change (setenv)
// meanwhile.
#pragma once

#include <PXCore/foundation/Lock.h>
#include <PXCore/foundation/Object.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace px {

class Array;
class Dictionary;
class String;
class URL;

class Bundle final : public Object {
public:
    ~Bundle() override;

    // ---- Finding bundles ------------------------------------------------------------
    // The bundle for the directory at `path` (relative paths are read against
    // the working directory, a leading "~" is expanded, "." and ".."
    // components are removed lexically). Every path that comes out the same
    // gives the same object; symbolic links are not resolved, so a link and
    // its target give two bundles. Null for a null or empty path or when no
    // directory exists there.
    [[nodiscard]] static Ref<Bundle> bundleWithPath(const String* path);
    // The same for a file URL; null for a null URL or one of another scheme.
    [[nodiscard]] static Ref<Bundle> bundleWithURL(const URL* url);
    // The first bundle made in this process (the main bundle included) whose
    // identifier is `identifier`; null when none has it.
    [[nodiscard]] static Ref<Bundle> bundleWithIdentifier(const String* identifier);
    // The bundle around the running executable: the directory three levels
    // up when the executable lies in `<bundle>/Contents/MacOS/`, else the
    // executable's own directory. Made on first use and kept for the life of
    // the process; null only when the system does not tell the executable's
    // path.
    static Bundle* mainBundle();

    // ---- Where it is ------------------------------------------------------------------
    // The bundle directory's absolute path, without a trailing "/".
    String* bundlePath() const { return m_path.get(); }
    // The same as a directory URL.
    URL* bundleURL() const { return m_url.get(); }
    // The directory URLs of Resources/, Frameworks/ and PlugIns/, whether or
    // not the folders exist.
    [[nodiscard]] Ref<URL> resourcesDirectoryURL() const;
    [[nodiscard]] Ref<URL> privateFrameworksURL() const;
    [[nodiscard]] Ref<URL> builtInPlugInsURL() const;
    // The URL of the executable file: the running program for the main
    // bundle; otherwise the file named by "CFBundleExecutable" (the bundle's
    // name without its extension when the key is absent) in the executables
    // folder, Contents/MacOS/ (a flat bundle's own directory). Null when that
    // is not a regular file.
    [[nodiscard]] Ref<URL> executableURL() const;
    // The URL of another executable file called `name` in the executables
    // folder; null for a null, empty or "/"-holding name or when that is not
    // a regular file.
    [[nodiscard]] Ref<URL> auxiliaryExecutableURL(const String* name) const;

    // ---- Information dictionary ---------------------------------------------------------
    // The dictionary read from Info.plist (XML, binary or old-style); an empty
    // dictionary when there is none or it does not read as a dictionary.
    // Borrowed for the bundle's lifetime.
    Dictionary* infoDictionary() const { return m_info.get(); }
    // The value under `key`, borrowed; null for a null key or none.
    Object* objectForInfoDictionaryKey(const String* key) const;
    // "CFBundleIdentifier", or null when it is absent or not a string.
    String* bundleIdentifier() const;
    // "CFBundleDevelopmentRegion", or null when absent or not a string.
    String* developmentRegion() const;
    // "CFBundleVersion" in packed form (see packedVersionNumber); 0 when it
    // is absent or not a version string.
    uint32_t versionNumber() const;

    // A version string "major[.minor[.bug]][stage nonRelease]" packed into 32
    // bits as 0xMMmbSSNN: MM the major version (0 to 99) as a binary byte, m
    // and b the minor and bug versions (one digit each) as nibbles, SS the
    // stage (0x20 development "d", 0x40 alpha "a", 0x60 beta "b", 0x80 final
    // "f" or "fc", and final when no stage is written) and NN the non-release
    // revision (0 to 255, one to three digits, required after a stage
    // letter). "1.2.3" gives 0x01238000, "1.0d5" 0x01002005. 0 for null and
    // for any text that does not follow this form (a three-digit major, a
    // two-digit minor, a fourth component, trailing text, white space).
    static uint32_t packedVersionNumber(const String* version);

    // ---- Resources and localizations -------------------------------------------------
    // The names of the localizations the bundle has: one per Resources/*.lproj
    // folder, the name without ".lproj", sorted. Read once.
    [[nodiscard]] Ref<Array> localizations() const;
    // The localization strings are read from, chosen among localizations():
    // first for each language of the "AppleLanguages" preference (an array
    // of language IDs such as "de", "zh-Hans", "en-US") in order, then for
    // the locale of the environment (the first of LC_ALL, LC_MESSAGES and
    // LANG that is set and not empty, as the C library reads them; "C" and
    // "POSIX" name no language), then for the development region, then "en",
    // "English" and "Base".
    // Null when none of them matches. See matchLocalization for what matches.
    [[nodiscard]] Ref<String> preferredLocalization() const;
    // The localization among `available` (an array of names; others are
    // skipped) that serves the language ID `language` best, of those for the
    // same language: the one equal to it; else one with only the same script
    // or only the same region; else the language alone; else one whose
    // script does not differ; else any. The first in `available` wins a tie.
    // Language IDs are compared without regard to case, with "_" read as "-",
    // a ".charset" or "@modifier" suffix ignored ("de_DE.UTF-8" is "de-DE"),
    // the English names of languages that old bundles use read as their codes
    // ("German" is "de") and Chinese regions read as scripts ("zh_CN" is
    // "zh-Hans-CN", "zh_TW" "zh-Hant-TW"). Null when none serves it, or for a
    // null `language` or one that names no language ("", "C", "POSIX").
    [[nodiscard]] static Ref<String> matchLocalization(const Array* available, const String* language);

    // The URL of the resource file `name` with the extension `type` (null or
    // empty: `name` is the whole file name; a leading "." is allowed) in the
    // folder `subdirectory` (null or empty: none) of Resources/: first among
    // the resources every localization shares, then in the preferred
    // localization's folder. Null for a null or empty name or a file that
    // does not exist.
    [[nodiscard]] Ref<URL> resourceURL(const String* name, const String* type, const String* subdirectory) const;
    // The same, looking first in the folder of `localization` (matched as by
    // matchLocalization), then among the shared resources.
    [[nodiscard]] Ref<URL> resourceURLForLocalization(
        const String* name, const String* type, const String* subdirectory, const String* localization) const;

    // The translation of `key` in the strings table `table` (null or empty:
    // "Localizable"), the file `<table>.strings` of the preferred
    // localization, in the old-style text form (UTF-8 or UTF-16), XML or
    // binary. When the table or the key is missing (or its value is not a
    // string): an immutable copy of `value`, or of `key` when `value` is
    // null. Null for a null key.
    // Tables are read once per localization and kept.
    [[nodiscard]] Ref<String> localizedString(const String* key, const String* value, const String* table) const;

    // ---- Executable ---------------------------------------------------------------------
    // Loads the executable as a shared object (dlopen), once; true when it is
    // loaded. The main bundle's executable is the running program, always
    // loaded.
    bool load();
    // Unloads it (dlclose), so that a later load() maps it again. Nothing for
    // the main bundle or an executable that is not loaded.
    void unload();
    bool isLoaded() const;
    // The address of the function or data symbol `name` in the executable,
    // which is loaded first when it is not; null for a null name, a symbol the
    // executable does not define, or an executable that cannot be loaded.
    void* functionPointerForName(const String* name);
    void* dataPointerForName(const String* name);

    // ---- Object ---------------------------------------------------------------------------
    // "<Bundle: 0x…> path (loaded|not loaded)".
    Ref<String> description() const override;
    const char* className() const override;
    TypeID typeID() const override;
    static TypeID staticTypeID();

private:
    class Registry;

    Bundle(Ref<String> path, Ref<URL> url, bool hasContentsFolder, Ref<Dictionary> info, Ref<String> mainExecutable);
    // Makes the bundle for the standardized absolute `path` of an existing
    // directory; `mainExecutable` is the running program for the main bundle.
    static Ref<Bundle> make(Ref<String> path, Ref<String> mainExecutable);

    // The folder that holds Info.plist and the others: Contents/, or the
    // bundle directory itself for a flat bundle.
    Ref<String> contentsPath() const;
    // Where executables lie: Contents/MacOS/, or the bundle directory.
    Ref<String> executablesPath() const;
    Ref<String> executablePath() const;
    Ref<String> resourcesPath() const;
    Ref<String> localizationPath(const String* localization) const;
    Ref<URL> directoryURL(const String* name) const;
    // The URL of what exists at `folder`/`subdirectory`/`fileName`, or null.
    static Ref<URL> existingResource(const String* folder, const String* subdirectory, const String* fileName);
    // The strings table `table` of `localization`; null when it is missing.
    Ref<Dictionary> stringsTable(const String* table, const String* localization) const;
    // The loaded executable's handle, loading it when it is not; null when
    // it cannot be loaded.
    void* handle() PX_REQUIRES(m_lock);
    void* symbol(const String* name);

    Ref<String> m_path;
    Ref<URL> m_url;
    bool m_hasContentsFolder;
    Ref<Dictionary> m_info;
    // The running program's path, for the main bundle only.
    Ref<String> m_mainExecutable;

    mutable Lock m_lock;
    mutable Ref<Array> m_localizations PX_GUARDED_BY(m_lock);
    // (table, localization) to the table read, null for a missing one.
    mutable std::map<std::pair<std::u16string, std::u16string>, Ref<Dictionary>> m_tables PX_GUARDED_BY(m_lock);
    void* m_handle PX_GUARDED_BY(m_lock) = nullptr;
};

} // namespace px
