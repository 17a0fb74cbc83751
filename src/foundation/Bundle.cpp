/*
 * Turns a folder on disk into one shared object per path, through which callers find its
 * information dictionary, resources, translations and executable code. A path is first made
 * absolute and standardized, then looked up in a process-wide registry, which makes the bundle on
 * first request and keeps it from then on. Resource and string lookups choose a localization by
 * comparing parsed language tags with the .lproj folders present. Localizations, string tables and
 * the library handle are filled in on demand under the bundle's own lock, while the registry has a
 * separate lock for its lists.
 */
#include <PXCore/foundation/Bundle.h>

#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/CFPreferences.h>
#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/FileManager.h>
#include <PXCore/foundation/ProcessInfo.h>
#include <PXCore/foundation/PropertyList.h>
#include <PXCore/foundation/String.h>
#include <PXCore/foundation/URL.h>

#include "TypeIDs.h"

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace px {

namespace {

// ---- Language IDs ---------------------------------------------------------------------

// A language ID taken apart, every part in lower case; empty parts are absent.
struct LanguageTag {
    // "zh_Hant_TW" becomes language "zh", script "hant" and region "tw".
    std::string language;
    std::string script;
    std::string region;
};

bool isASCIILetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isASCIIDigit(char c) { return c >= '0' && c <= '9'; }

// True for empty text, so callers test the length as well.
bool allOf(std::string_view text, bool (*predicate)(char))
{
    for (char c : text) {
        if (!predicate(c))
            return false;
    }
    return true;
}

// Old bundles name their localizations in English.
std::string_view codeForLanguageName(std::string_view name)
{
    // The names are in lower case because parseLanguageTag lowers its text before asking.
    static constexpr std::pair<std::string_view, std::string_view> names[] = {
        { "english", "en" },
        { "french", "fr" },
        { "german", "de" },
        { "italian", "it" },
        { "japanese", "ja" },
        { "spanish", "es" },
        { "dutch", "nl" },
    };
    for (auto& [languageName, code] : names) {
        if (name == languageName)
            return code;
    }
    return name;
}

// "de_DE.UTF-8", "zh-Hans", "English": nothing for text that names no
// language (empty, "C", "POSIX", or not starting with letters).
std::optional<LanguageTag> parseLanguageTag(const String* identifier)
{
    if (!identifier)
        return std::nullopt;
    std::string text = identifier->utf8();
    // find_first_of gives npos when neither character occurs, and min turns that into the full
    // size, so the text stays whole. "de_DE.UTF-8" is cut to "de_DE" here and becomes "de-de"
    // below.
    text.resize(std::min(text.find_first_of(".@"), text.size()));
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        else if (c == '_')
            c = '-';
    }

    LanguageTag tag;
    // These views point into `text`, which must not change from here on; the tag's own strings are
    // copies and outlive it.
    std::string_view rest = text;
    size_t dash = rest.find('-');
    std::string_view language = rest.substr(0, dash);
    // Eight letters is the longest language accepted, which still lets "japanese" through to the
    // table of names.
    if (language.empty() || language.size() > 8 || !allOf(language, isASCIILetter) || language == "c"
        || language == "posix")
        return std::nullopt;
    tag.language = codeForLanguageName(language);
    // Each round drops everything up to the last dash found and takes the next part. A script
    // counts only before a region, the first of each wins, and parts of any other shape are
    // skipped, so "en-us-posix" is read as "en" and "us".
    while (dash != std::string_view::npos) {
        rest.remove_prefix(dash + 1);
        dash = rest.find('-');
        std::string_view part = rest.substr(0, dash);
        if (part.size() == 4 && allOf(part, isASCIILetter) && tag.script.empty() && tag.region.empty())
            tag.script = part;
        else if (((part.size() == 2 && allOf(part, isASCIILetter)) || (part.size() == 3 && allOf(part, isASCIIDigit)))
            && tag.region.empty())
            tag.region = part;
    }
    // Chinese is written in two scripts; the region tells which.
    if (tag.language == "zh" && tag.script.empty()) {
        // "zh_TW" thus equals "zh-Hant-TW" when matched, while a plain "zh" keeps an empty script.
        if (tag.region == "cn" || tag.region == "sg")
            tag.script = "hans";
        else if (tag.region == "tw" || tag.region == "hk" || tag.region == "mo")
            tag.script = "hant";
    }
    return tag;
}

// How well a localization `have` serves a request for `want`: higher is
// better, -1 for another language.
int matchQuality(const LanguageTag& want, const LanguageTag& have)
{
    if (have.language != want.language)
        return -1;
    // Two absent parts count as the same, so "en" against "en" is a full match.
    bool sameScript = have.script == want.script;
    bool sameRegion = have.region == want.region;
    if (sameScript && sameRegion)
        return 5;
    // The localization names just one of script and region, and that one agrees: "zh-Hant" for a
    // request of "zh-Hant-TW", or "pt-BR" for "pt-Latn-BR".
    if ((have.region.empty() && !have.script.empty() && sameScript)
        || (have.script.empty() && !have.region.empty() && sameRegion))
        return 4;
    // The bare language, such as "en" for "en-US", ranks above another region's variant.
    if (have.script.empty() && have.region.empty())
        return 3;
    // The regions differ but the scripts do not conflict, as with "en-GB" for "en-US".
    if (have.script.empty() || want.script.empty() || sameScript)
        return 2;
    // Only the language agrees and the scripts conflict: "zh-Hans" for "zh-Hant" is still better
    // than nothing.
    return 1;
}

// ---- Version strings --------------------------------------------------------------------

// Reads one to `maxDigits` decimal digits at `text[position]`; nothing when
// there are none.
std::optional<unsigned> readNumber(std::string_view text, size_t& position, size_t maxDigits)
{
    // `position` ends just after the last digit taken. Digits beyond `maxDigits` stay in the text
    // for the caller to deal with; the small limits callers pass also keep `value` from
    // overflowing.
    size_t start = position;
    unsigned value = 0;
    while (position < text.size() && isASCIIDigit(text[position]) && position - start < maxDigits)
        value = value * 10 + static_cast<unsigned>(text[position++] - '0');
    if (position == start)
        return std::nullopt;
    return value;
}

// ---- Files ---------------------------------------------------------------------------------

bool isRegularFile(const String* path)
{
    // stat follows symbolic links, so a link to a regular file counts. A path with no file-system
    // form counts as no file.
    std::optional<std::string> bytes = FileManager::fileSystemRepresentation(path);
    struct stat status;
    return bytes && ::stat(bytes->c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// A path made absolute against the working directory, with "." and ".."
// components and a trailing "/" removed; null when that cannot be done.
Ref<String> standardizedAbsolutePath(const String* path)
{
    if (!path || path->isEmpty())
        return nullptr;
    // The cast only lets a Ref hold the string; it is not modified.
    Ref<String> absolute = const_cast<String*>(path);
    if (!path->isAbsolutePath()) {
        Ref<String> workingDirectory = FileManager::defaultManager()->currentDirectoryPath();
        if (!workingDirectory)
            return nullptr;
        absolute = workingDirectory->stringByAppendingPathComponent(path);
    }
    absolute = absolute->stringByStandardizingPath();
    // Callers use the result as the registry's key, so anything still not starting at the root is
    // refused.
    if (!absolute || !absolute->hasPrefix(PX_STR("/")))
        return nullptr;
    return absolute;
}

// The file name of a resource: `name`, with `type` as its extension when
// given ("strings" and ".strings" alike).
Ref<String> resourceFileName(const String* name, const String* type)
{
    if (!name || name->isEmpty())
        return nullptr;
    // Just one leading dot is dropped. A null type stays null, and a null or empty extension
    // leaves the name as it is.
    Ref<String> extension
        = type && type->hasPrefix(PX_STR(".")) ? type->substringFromIndex(1) : Ref<String>(const_cast<String*>(type));
    if (!extension || extension->isEmpty())
        return const_cast<String*>(name);
    return name->stringByAppendingString(PX_STR("."))->stringByAppendingString(extension.get());
}

Ref<URL> existingItemURL(const String* path)
{
    // The lookup also reports whether the item is a folder, which the URL has to be told.
    bool isDirectory = false;
    if (!path || !FileManager::defaultManager()->fileExistsAtPath(path, &isDirectory))
        return nullptr;
    return URL::fileURLWithPath(path, isDirectory);
}

String* stringValue(const Dictionary* dictionary, const String* key)
{
    // The cast gives null both for a missing key and for a value of another type, so a number
    // where a string belongs is treated as absent.
    return dynamic_cast<String*>(dictionary->objectForKey(key));
}

} // namespace

// ---- The process-wide list of bundles ---------------------------------------------------------

class Bundle::Registry {
public:
    // Made on first use and never destroyed: bundles last as long as the
    // process, and so may be used from other objects' destructors at exit.
    static Registry& shared()
    {
        // The static's initialization runs the constructor, so nothing that the constructor calls
        // may come back to shared(): re-entering it is undefined behaviour.
        static Registry* const registry = new Registry;
        return *registry;
    }

    // `path` must already be standardized, since it is compared as plain text; two spellings of
    // one folder would otherwise yield two bundles.
    Ref<Bundle> bundleForPath(Ref<String> path) PX_EXCLUDES(m_lock)
    {
        if (!path)
            return nullptr;
        Locker locker(m_lock);
        return findOrMake(std::move(path), nullptr);
    }

    // Searches only bundles already made; nothing is looked for on disk. When two share an
    // identifier, the one made first is returned, and the main bundle precedes all others.
    Ref<Bundle> bundleWithIdentifier(const String* identifier) PX_EXCLUDES(m_lock)
    {
        Locker locker(m_lock);
        for (Bundle* bundle : m_bundlesInOrder) {
            if (objectsEqual(bundle->bundleIdentifier(), identifier))
                return bundle;
        }
        return nullptr;
    }

    // Needs no lock, because the pointer is set before shared() first returns and does not change
    // afterwards.
    Bundle* mainBundle() const { return m_mainBundle; }

private:
    // Finds the main bundle from the program's own path. "/Apps/Player.app/Contents/MacOS/Player"
    // leads to "/Apps/Player.app"; when the executable is not in Contents/MacOS, as with
    // "/usr/bin/tool", the folder holding it is the bundle.
    Registry()
    {
        String* executable = ProcessInfo::processInfo()->executablePath();
        if (!executable)
            return;
        Ref<String> path = executable->stringByDeletingLastPathComponent();
        if (path->lastPathComponent()->isEqualToString(PX_STR("MacOS"))) {
            Ref<String> contents = path->stringByDeletingLastPathComponent();
            if (contents->lastPathComponent()->isEqualToString(PX_STR("Contents")))
                path = contents->stringByDeletingLastPathComponent();
        }
        Locker locker(m_lock);
        // The raw pointer stays valid after the temporary Ref is gone because the map holds its
        // own reference. It is null when no bundle could be made.
        m_mainBundle = findOrMake(standardizedAbsolutePath(path.get()), executable).get();
    }

    // The lock is held from the lookup to the insertion, so two threads asking for one path get
    // the same bundle. Failures are not recorded, and a folder created later can still be found.
    // `mainExecutable` matters only when the bundle is made here, and is null for all but the main
    // one.
    Ref<Bundle> findOrMake(Ref<String> path, String* mainExecutable) PX_REQUIRES(m_lock)
    {
        if (!path)
            return nullptr;
        // Copied now because `path` is moved into the new bundle below, before the key is stored.
        std::u16string key(path->view());
        auto found = m_bundlesByPath.find(key);
        if (found != m_bundlesByPath.end())
            return found->second;
        if (!FileManager::defaultManager()->isDirectoryAtPath(path.get()))
            return nullptr;
        Ref<Bundle> bundle = Bundle::make(std::move(path), mainExecutable);
        if (!bundle)
            return nullptr;
        m_bundlesByPath.emplace(std::move(key), bundle);
        m_bundlesInOrder.push_back(bundle.get());
        return bundle;
    }

    // Guards the map and the vector, which must change together so that both list the same
    // bundles.
    Lock m_lock;
    // Holds the one reference that keeps each bundle for the process's life.
    std::map<std::u16string, Ref<Bundle>> m_bundlesByPath PX_GUARDED_BY(m_lock);
    // The same bundles in the order they were made, for identifier lookups.
    std::vector<Bundle*> m_bundlesInOrder PX_GUARDED_BY(m_lock);
    // Set once, in the constructor.
    Bundle* m_mainBundle = nullptr;
};

// ---- Bundle ---------------------------------------------------------------------------------

Bundle::Bundle(Ref<String> path, Ref<URL> url, bool hasContentsFolder, Ref<Dictionary> info, Ref<String> mainExecutable)
    : m_path(std::move(path))
    , m_url(std::move(url))
    , m_hasContentsFolder(hasContentsFolder)
    , m_info(std::move(info))
    , m_mainExecutable(std::move(mainExecutable))
{
}

// A handle to the program itself is not closed, matching unload(), which leaves the main bundle
// alone.
Bundle::~Bundle()
{
    if (m_handle && !m_mainExecutable)
        dlclose(m_handle);
}

// Reads what stays fixed for the bundle's life: its layout and its information dictionary.
// Info.plist is taken from Contents when that folder exists, otherwise from the bundle folder
// itself.
Ref<Bundle> Bundle::make(Ref<String> path, Ref<String> mainExecutable)
{
    Ref<URL> url = URL::fileURLWithPath(path.get(), true);
    if (!url)
        return nullptr;
    Ref<String> contents = path->stringByAppendingPathComponent(PX_STR("Contents"));
    bool hasContentsFolder = FileManager::defaultManager()->isDirectoryAtPath(contents.get());
    Ref<String> infoPath = (hasContentsFolder ? contents : path)->stringByAppendingPathComponent(PX_STR("Info.plist"));
    Ref<Dictionary> info = PropertyList::dictionaryWithContentsOfFile(infoPath.get());
    // A missing or unreadable Info.plist gives an empty dictionary, so m_info is not null and the
    // methods that query it need no check.
    if (!info)
        info = Dictionary::dictionary();
    return adopt(
        new Bundle(std::move(path), std::move(url), hasContentsFolder, std::move(info), std::move(mainExecutable)));
}

// Standardizing first makes "a/../b" and "b" resolve to the same shared object; a null result is
// passed on and ends in null.
Ref<Bundle> Bundle::bundleWithPath(const String* path)
{
    return Registry::shared().bundleForPath(standardizedAbsolutePath(path));
}

Ref<Bundle> Bundle::bundleWithURL(const URL* url)
{
    if (!url || !url->isFileURL())
        return nullptr;
    return bundleWithPath(url->fileSystemPath().get());
}

Ref<Bundle> Bundle::bundleWithIdentifier(const String* identifier)
{
    if (!identifier)
        return nullptr;
    return Registry::shared().bundleWithIdentifier(identifier);
}

Bundle* Bundle::mainBundle() { return Registry::shared().mainBundle(); }

// ---- Where it is ----------------------------------------------------------------------------

Ref<String> Bundle::contentsPath() const
{
    // Without a Contents folder the bundle is flat, and its own folder plays that part.
    return m_hasContentsFolder ? m_path->stringByAppendingPathComponent(PX_STR("Contents")) : m_path;
}

Ref<String> Bundle::executablesPath() const
{
    // The MacOS folder belongs to the Contents layout only; a flat bundle keeps its executable at
    // the top.
    return m_hasContentsFolder ? contentsPath()->stringByAppendingPathComponent(PX_STR("MacOS")) : m_path;
}

Ref<String> Bundle::resourcesPath() const
{
    return contentsPath()->stringByAppendingPathComponent(PX_STR("Resources"));
}

Ref<URL> Bundle::directoryURL(const String* name) const
{
    // Builds the URL without looking at the disk, so the folder may not exist.
    return URL::fileURLWithPath(contentsPath()->stringByAppendingPathComponent(name).get(), true);
}

Ref<URL> Bundle::resourcesDirectoryURL() const { return directoryURL(PX_STR("Resources")); }

Ref<URL> Bundle::privateFrameworksURL() const { return directoryURL(PX_STR("Frameworks")); }

Ref<URL> Bundle::builtInPlugInsURL() const { return directoryURL(PX_STR("PlugIns")); }

Ref<String> Bundle::executablePath() const
{
    // The main bundle reports the path the process was started from, whatever its Info.plist says.
    if (m_mainExecutable)
        return m_mainExecutable;
    Ref<String> name = stringValue(m_info.get(), PX_STR("CFBundleExecutable"));
    // A name with a "/" would be a path rather than a file name. The fallback is the folder's name
    // without its extension: "Player.app" gives "Player".
    if (!name || name->isEmpty() || name->containsString(PX_STR("/")))
        name = m_path->lastPathComponent()->stringByDeletingPathExtension();
    return executablesPath()->stringByAppendingPathComponent(name.get());
}

Ref<URL> Bundle::executableURL() const
{
    Ref<String> path = executablePath();
    // executablePath() merely works out where the file should be; this is the check that it is
    // there.
    return isRegularFile(path.get()) ? URL::fileURLWithPath(path.get(), false) : nullptr;
}

Ref<URL> Bundle::auxiliaryExecutableURL(const String* name) const
{
    // Refusing "/" keeps the result directly inside the executables folder.
    if (!name || name->isEmpty() || name->containsString(PX_STR("/")))
        return nullptr;
    Ref<String> path = executablesPath()->stringByAppendingPathComponent(name);
    return isRegularFile(path.get()) ? URL::fileURLWithPath(path.get(), false) : nullptr;
}

// ---- Information dictionary ---------------------------------------------------------------------

Object* Bundle::objectForInfoDictionaryKey(const String* key) const
{
    return key ? m_info->objectForKey(key) : nullptr;
}

String* Bundle::bundleIdentifier() const { return stringValue(m_info.get(), PX_STR("CFBundleIdentifier")); }

String* Bundle::developmentRegion() const { return stringValue(m_info.get(), PX_STR("CFBundleDevelopmentRegion")); }

uint32_t Bundle::versionNumber() const
{
    return packedVersionNumber(stringValue(m_info.get(), PX_STR("CFBundleVersion")));
}

// Packs a version into 32 bits: major in the top byte, minor and bug in four bits each, then a
// byte of stage and a byte of build number. "1.2.3b4" gives 0x01236004. Text that does not fit the
// form gives 0, the same as a missing version.
uint32_t Bundle::packedVersionNumber(const String* version)
{
    if (!version)
        return 0;
    std::string text = version->utf8();
    size_t position = 0;
    std::optional<unsigned> major = readNumber(text, position, 2);
    if (!major)
        return 0;
    unsigned minor = 0;
    unsigned bug = 0;
    if (position < text.size() && text[position] == '.') {
        ++position;
        // Minor and bug take one digit each, to fit their four bits. In "1.10" the second "0" is
        // left over, is no stage letter, and makes the result 0.
        std::optional<unsigned> number = readNumber(text, position, 1);
        if (!number)
            return 0;
        minor = *number;
        if (position < text.size() && text[position] == '.') {
            ++position;
            number = readNumber(text, position, 1);
            if (!number)
                return 0;
            bug = *number;
        }
    }
    // A version without a stage letter is a release. The stages rise from 'd' through 'a' and 'b'
    // to this value, so packed numbers compare in order of development.
    unsigned stage = 0x80;
    unsigned nonRelease = 0;
    if (position < text.size()) {
        switch (text[position++]) {
        case 'd':
            stage = 0x20;
            break;
        case 'a':
            stage = 0x40;
            break;
        case 'b':
            stage = 0x60;
            break;
        // "f" and "fc" both keep the release stage and differ from a plain version only by the
        // number after them.
        case 'f':
            if (position < text.size() && text[position] == 'c')
                ++position;
            break;
        default:
            return 0;
        }
        // A stage letter needs a number, so "1.0b" gives 0, and the number has to fit in one byte:
        // "1.0b255" is accepted, "1.0b256" is not.
        std::optional<unsigned> number = readNumber(text, position, 3);
        if (!number || *number > 255)
            return 0;
        nonRelease = *number;
    }
    // Rejects leftover text, such as the "4" of "1.0b1234" after three digits were read.
    if (position != text.size())
        return 0;
    return *major << 24 | minor << 20 | bug << 16 | stage << 8 | nonRelease;
}

// ---- Resources and localizations -------------------------------------------------------------

Ref<Array> Bundle::localizations() const
{
    {
        // The lock covers only the cached array, not the directory scan below. Two threads may
        // therefore both scan; the first to store its result wins, and both return that one.
        Locker locker(m_lock);
        if (m_localizations)
            return m_localizations;
    }
    Ref<String> resources = resourcesPath();
    Ref<Array> names = Array::mutableArray();
    // With no readable Resources folder the list stays empty, and that empty list is cached too.
    if (Ref<Array> entries = FileManager::defaultManager()->contentsOfDirectoryAtPath(resources.get())) {
        for (Object* entry : *entries) {
            auto* name = dynamic_cast<String*>(entry);
            if (!name || !name->pathExtension()->isEqualToString(PX_STR("lproj")))
                continue;
            // A plain file that happens to end in ".lproj" is no localization.
            if (!FileManager::defaultManager()->isDirectoryAtPath(
                    resources->stringByAppendingPathComponent(name).get()))
                continue;
            names->addObject(name->stringByDeletingPathExtension().get());
        }
    }
    // Sorting matters beyond looks: matchLocalization keeps the first of equally good names, so
    // the choice does not depend on the order of the directory listing.
    Ref<Array> sorted = names->sortedArrayUsingCompare();
    Locker locker(m_lock);
    if (!m_localizations)
        m_localizations = std::move(sorted);
    return m_localizations;
}

// Returns the entry as spelled in `available`, not its parsed form, because callers build the
// folder name from it: a request for "en" may return "English".
Ref<String> Bundle::matchLocalization(const Array* available, const String* language)
{
    std::optional<LanguageTag> want = parseLanguageTag(language);
    if (!available || !want)
        return nullptr;
    String* best = nullptr;
    int bestQuality = -1;
    for (Object* entry : *available) {
        auto* name = dynamic_cast<String*>(entry);
        std::optional<LanguageTag> have = parseLanguageTag(name);
        if (!have)
            continue;
        int quality = matchQuality(*want, *have);
        // Starting from -1 leaves out other languages, which also score -1, and the strict
        // comparison keeps the earlier of two equal matches.
        if (quality > bestQuality) {
            best = name;
            bestQuality = quality;
        }
    }
    return best;
}

// Tries the sources in turn: the user's preferred languages, the environment, the bundle's
// development region, then fixed fallbacks. The first source with any match ends the search, and
// null means that none of them fits a folder.
Ref<String> Bundle::preferredLocalization() const
{
    Ref<Array> available = localizations();
    if (available->isEmpty())
        return nullptr;

    // The Copy function hands over a reference that the caller owns, and adoptCF takes charge of
    // releasing it.
    auto preferences
        = adoptCF(objectFromCF(CFPreferencesCopyAppValue(PX_STR("AppleLanguages"), kCFPreferencesCurrentApplication)));
    if (auto* languages = dynamic_cast<const Array*>(preferences.get())) {
        // The user's order outranks match quality: with "fr-CA" before "en", a bundle holding "fr"
        // and "en" gives "fr". An entry that is no string becomes null and matches nothing.
        for (Object* language : *languages) {
            if (Ref<String> match = matchLocalization(available.get(), dynamic_cast<String*>(language)))
                return match;
        }
    } else if (auto* language = dynamic_cast<const String*>(preferences.get())) {
        if (Ref<String> match = matchLocalization(available.get(), language))
            return match;
    }

    // The environment's message locale, in the order the C library reads it.
    for (const char* variable : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        const char* value = std::getenv(variable);
        if (!value || !*value)
            continue;
        if (Ref<String> match = matchLocalization(available.get(), String::withUTF8(value).get()))
            return match;
        // Only the first variable that is set and not empty counts, even when it matches nothing:
        // LC_ALL=C keeps LANG from being consulted.
        break;
    }

    if (Ref<String> match = matchLocalization(available.get(), developmentRegion()))
        return match;
    // "Base" parses as a language of its own, "base", so a Base.lproj folder is found only by
    // asking for it by name.
    for (String* fallback : { PX_STR("en"), PX_STR("English"), PX_STR("Base") }) {
        if (Ref<String> match = matchLocalization(available.get(), fallback))
            return match;
    }
    return nullptr;
}

// `localization` must not be null and should be a name from localizations(), since it is used as
// the folder's exact name.
Ref<String> Bundle::localizationPath(const String* localization) const
{
    return resourcesPath()->stringByAppendingPathComponent(
        localization->stringByAppendingString(PX_STR(".lproj")).get());
}

// Null when nothing exists at the combined path, which lets callers try one folder after another.
Ref<URL> Bundle::existingResource(const String* folder, const String* subdirectory, const String* fileName)
{
    Ref<String> path = const_cast<String*>(folder);
    if (subdirectory && !subdirectory->isEmpty())
        path = path->stringByAppendingPathComponent(subdirectory);
    return existingItemURL(path->stringByAppendingPathComponent(fileName).get());
}

// A shared file in Resources hides a localized one of the same name; the preferred localization is
// worked out only when the shared file is missing.
Ref<URL> Bundle::resourceURL(const String* name, const String* type, const String* subdirectory) const
{
    Ref<String> fileName = resourceFileName(name, type);
    if (!fileName)
        return nullptr;
    if (Ref<URL> shared = existingResource(resourcesPath().get(), subdirectory, fileName.get()))
        return shared;
    Ref<String> localization = preferredLocalization();
    if (!localization)
        return nullptr;
    return existingResource(localizationPath(localization.get()).get(), subdirectory, fileName.get());
}

// Looks in the opposite order to resourceURL: the localized file first, the shared one as
// fallback. The localization is matched rather than used literally, so "en_GB" can find
// English.lproj.
Ref<URL> Bundle::resourceURLForLocalization(
    const String* name, const String* type, const String* subdirectory, const String* localization) const
{
    Ref<String> fileName = resourceFileName(name, type);
    if (!fileName)
        return nullptr;
    if (Ref<String> match = matchLocalization(localizations().get(), localization)) {
        if (Ref<URL> localized = existingResource(localizationPath(match.get()).get(), subdirectory, fileName.get()))
            return localized;
    }
    return existingResource(resourcesPath().get(), subdirectory, fileName.get());
}

Ref<Dictionary> Bundle::stringsTable(const String* table, const String* localization) const
{
    // The localization is part of the key because the same table name stands for a different file
    // in each .lproj folder.
    auto key = std::make_pair(std::u16string(table->view()), std::u16string(localization->view()));
    {
        Locker locker(m_lock);
        auto found = m_tables.find(key);
        if (found != m_tables.end())
            return found->second;
    }
    // Read without the lock; a thread that read the same table meanwhile
    // has stored an equal one, which is kept.
    Ref<String> fileName = table->stringByAppendingString(PX_STR(".strings"));
    Ref<Dictionary> contents = PropertyList::dictionaryWithContentsOfFile(
        localizationPath(localization)->stringByAppendingPathComponent(fileName.get()).get());
    Locker locker(m_lock);
    // A table that could not be read is stored as null, so its file is not looked for again on
    // later lookups.
    return m_tables.emplace(std::move(key), std::move(contents)).first->second;
}

Ref<String> Bundle::localizedString(const String* key, const String* value, const String* table) const
{
    if (!key)
        return nullptr;
    // Without a table name, strings come from Localizable.strings.
    if (!table || table->isEmpty())
        table = PX_STR("Localizable");
    if (Ref<String> localization = preferredLocalization()) {
        if (Ref<Dictionary> strings = stringsTable(table, localization.get())) {
            if (auto* translation = dynamic_cast<String*>(strings->objectForKey(key)))
                return translation;
        }
    }
    // Reached when there is no localization, no table or no string for the key: the caller's
    // default is used, or else the key itself.
    return (value ? value : key)->copy();
}

// ---- Executable ---------------------------------------------------------------------------------

void* Bundle::handle()
{
    if (m_handle)
        return m_handle;
    if (m_mainExecutable) {
        // A null name makes dlopen return a handle for the running program itself.
        m_handle = dlopen(nullptr, RTLD_NOW);
        return m_handle;
    }
    Ref<String> path = executablePath();
    if (!isRegularFile(path.get()))
        return nullptr;
    std::optional<std::string> bytes = FileManager::fileSystemRepresentation(path.get());
    // RTLD_NOW makes an unresolved symbol fail here rather than at a later call, and RTLD_LOCAL
    // keeps this library's symbols from resolving references in libraries loaded afterwards.
    if (bytes)
        m_handle = dlopen(bytes->c_str(), RTLD_NOW | RTLD_LOCAL);
    return m_handle;
}

bool Bundle::load()
{
    Locker locker(m_lock);
    return handle() != nullptr;
}

// Pointers obtained from symbol() must not be used after this, since closing the handle may unmap
// the library.
void Bundle::unload()
{
    if (m_mainExecutable)
        return;
    Locker locker(m_lock);
    // The handle is cleared as it is closed, so a later load() or symbol() opens the library
    // afresh.
    if (m_handle)
        dlclose(std::exchange(m_handle, nullptr));
}

bool Bundle::isLoaded() const
{
    // The program is running already, even if handle() has not yet been asked for it and m_handle
    // is still null.
    if (m_mainExecutable)
        return true;
    Locker locker(m_lock);
    return m_handle != nullptr;
}

// Loads the bundle if necessary, so a lookup needs no load() before it.
void* Bundle::symbol(const String* name)
{
    if (!name || name->isEmpty())
        return nullptr;
    std::string symbolName = name->utf8();
    // c_str() would end at an embedded null character, and dlsym would look up a different,
    // shorter name.
    if (symbolName.find('\0') != std::string::npos)
        return nullptr;
    // Held across both the opening and the lookup, so that unload() on another thread cannot close
    // the library in between.
    Locker locker(m_lock);
    void* library = handle();
    return library ? dlsym(library, symbolName.c_str()) : nullptr;
}

void* Bundle::functionPointerForName(const String* name) { return symbol(name); }

void* Bundle::dataPointerForName(const String* name) { return symbol(name); }

// ---- Object -------------------------------------------------------------------------------------

Ref<String> Bundle::description() const
{
    // The temporary strings live until the end of this statement, which covers the formatting that
    // reads their raw pointers.
    return String::withFormat(
        "%@ %@ (%s)", Object::description().get(), m_path.get(), isLoaded() ? "loaded" : "not loaded");
}

const char* Bundle::className() const { return "Bundle"; }

TypeID Bundle::typeID() const { return staticTypeID(); }

TypeID Bundle::staticTypeID() { return TypeIDs::Bundle; }

} // namespace px
