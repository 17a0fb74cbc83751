/*
 * Checks px::Bundle from finding a directory through its information, resources and translated
 * strings to loading its shared object, using the bundle laid out by the build and small ones
 * written into temporary directories. There is one Bundle object per directory in the process, so
 * its loaded state carries over from test to test, and tests that load code unload it again. Tests
 * that depend on the language hold a LocaleScope, which starts with nothing set. One test starts a
 * copy of this program inside a bundle and has it run another test from here, with the expected
 * values passed in environment variables.
 */
#include <PXCore/foundation/Bundle.h>

#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/Data.h>
#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/Number.h>
#include <PXCore/foundation/ProcessInfo.h>
#include <PXCore/foundation/PropertyList.h>
#include <PXCore/foundation/String.h>
#include <PXCore/foundation/URL.h>

#include "BundleTestSupport.h"
#include "FileTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using bundletest::LocaleScope;
using bundletest::testBundlePath;
using bundletest::text;
using filetest::TemporaryDirectory;
using px::Bundle;
using px::Ref;
using px::String;

namespace {

// Passes null through, so the tables below can use a null pointer for an argument that is not
// given.
Ref<String> str(const char* utf8) { return utf8 ? String::withUTF8(utf8) : nullptr; }
Ref<String> str(const std::string& utf8) { return String::withUTF8(utf8); }

// Uses EXPECT because gtest's ASSERT macros need a function returning void. The Ref may thus be
// null, and callers must assert it before use.
Ref<Bundle> testBundle()
{
    Ref<Bundle> bundle = Bundle::bundleWithPath(str(testBundlePath()).get());
    EXPECT_TRUE(bundle) << "the build lays out " << testBundlePath();
    return bundle;
}

// Gives "<null>" both for a missing URL and for one without a file path, so a table can expect it
// like any other text.
std::string pathOf(const px::URL* url) { return url ? text(url->fileSystemPath().get()) : "<null>"; }

// A null array gives an empty list. An element that is not a string fails the cast and becomes
// "<null>", which shows up as a mismatch instead of a crash.
std::vector<std::string> texts(const px::Array* array)
{
    std::vector<std::string> result;
    if (array) {
        for (px::Object* object : *array)
            result.push_back(text(dynamic_cast<String*>(object)));
    }
    return result;
}

// Writes an Info.plist (XML) holding `entries` into `folder`.
void writeInfo(const std::string& folder, std::initializer_list<std::pair<const char*, const char*>> entries)
{
    Ref<px::Dictionary> info = px::Dictionary::mutableDictionary();
    for (auto& [key, value] : entries)
        info->setObject(str(value).get(), str(key).get());
    // A failed assertion leaves only this helper, and the calling test goes on. The callers create
    // the folder beforehand.
    ASSERT_TRUE(px::PropertyList::writeToFile(
        info.get(), str(folder + "/Info.plist").get(), px::PropertyListFormat::XML, false));
}

void makeDirectories(const std::string& path) { std::filesystem::create_directories(path); }

} // namespace

// ---- Finding bundles ---------------------------------------------------------------------

TEST(BundleTest, OneObjectPerDirectoryWhicheverWayItIsNamed)
{
    // The checks below compare object addresses, not paths, so equal but separate bundles would
    // fail.
    Ref<Bundle> bundle = testBundle();
    ASSERT_TRUE(bundle);
    EXPECT_EQ(text(bundle->bundlePath()), testBundlePath());

    struct Case {
        const char* name;
        Ref<Bundle> found;
    };
    Ref<px::URL> url = px::URL::fileURLWithPath(str(testBundlePath()).get(), true);
    // Every row has to lead back to the object made above, so the spellings must be reduced to one
    // path before the lookup. The identifier row relies on that object already existing.
    const Case cases[] = {
        { "the same path again", Bundle::bundleWithPath(str(testBundlePath()).get()) },
        { "a trailing slash", Bundle::bundleWithPath(str(testBundlePath() + "/").get()) },
        { "dot and dot-dot components",
            Bundle::bundleWithPath(str(PXCORE_BINARY_DIR "/./fixtures/../fixtures/Test.bundle").get()) },
        { "a file URL", Bundle::bundleWithURL(url.get()) },
        { "the identifier", Bundle::bundleWithIdentifier(str(bundletest::testBundleIdentifier).get()) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.found.get(), bundle.get()) << c.name;
}

TEST(BundleTest, NoBundleWithoutADirectory)
{
    TemporaryDirectory directory;
    ASSERT_TRUE(directory.isValid());
    // Something does exist at this path, so the lookup has to check that it is a directory.
    filetest::writeFile(directory.path("file"), "not a directory");
    Ref<px::URL> httpURL = px::URL::withString(str("http://example.com/Test.bundle/").get());
    struct Case {
        const char* name;
        Ref<Bundle> found;
    };
    // All the lookups run while this table is filled, before Missing.bundle is created further
    // down.
    const Case cases[] = {
        { "a missing directory", Bundle::bundleWithPath(directory.string("Missing.bundle").get()) },
        { "a regular file", Bundle::bundleWithPath(directory.string("file").get()) },
        { "an empty path", Bundle::bundleWithPath(String::empty()) },
        { "a null path", Bundle::bundleWithPath(nullptr) },
        { "a null URL", Bundle::bundleWithURL(nullptr) },
        { "a URL that names no file", Bundle::bundleWithURL(httpURL.get()) },
        { "an unknown identifier", Bundle::bundleWithIdentifier(str("com.zorpellix.NoSuchBundle").get()) },
        { "a null identifier", Bundle::bundleWithIdentifier(nullptr) },
    };
    for (const Case& c : cases)
        EXPECT_FALSE(c.found) << c.name;

    // A directory made later at the same place does get a bundle.
    makeDirectories(directory.path("Missing.bundle"));
    // Succeeds only if the failed lookup of the same path was not remembered.
    EXPECT_TRUE(Bundle::bundleWithPath(directory.string("Missing.bundle").get()));
}

TEST(BundleTest, TheListKeepsEachBundleAndFindsItByIdentifier)
{
    TemporaryDirectory directory;
    ASSERT_TRUE(directory.isValid());
    // The path belongs to this test alone, so no other holder can disturb the exact reference
    // counts.
    std::string path = directory.path("Kept.bundle");
    makeDirectories(path + "/Contents");
    writeInfo(path + "/Contents", { { "CFBundleIdentifier", "com.zorpellix.test.Kept" } });

    Bundle* made = nullptr;
    {
        Ref<Bundle> bundle = Bundle::bundleWithPath(str(path).get());
        ASSERT_TRUE(bundle);
        // This raw pointer is used after the Ref is gone, which works only because the list holds
        // a reference of its own.
        made = bundle.get();
        EXPECT_EQ(bundle->retainCount(), 2u) << "the caller's reference and the list's";
    }
    // The count went from 2 to 1 when the Ref left its scope.
    EXPECT_EQ(made->retainCount(), 1u) << "the list still holds the bundle";
    EXPECT_EQ(Bundle::bundleWithIdentifier(str("com.zorpellix.test.Kept").get()).get(), made);
}

TEST(BundleTest, ThreadsAskingForOneDirectoryGetOneBundle)
{
    TemporaryDirectory directory;
    ASSERT_TRUE(directory.isValid());
    Ref<String> path = directory.string("Raced.bundle");
    makeDirectories(directory.path("Raced.bundle"));

    constexpr int threadCount = 8;
    // Each thread writes only its own slot, so the vector needs no lock. The slots hold plain
    // pointers: each Ref is gone by the end of its statement and the list keeps the bundle alive.
    std::vector<Bundle*> found(threadCount);
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i)
        threads.emplace_back([&, i] { found[i] = Bundle::bundleWithPath(path.get()).get(); });
    for (std::thread& thread : threads)
        thread.join();
    // If every lookup failed, the comparisons below would pass on null pointers.
    ASSERT_TRUE(found[0]);
    for (int i = 1; i < threadCount; ++i)
        EXPECT_EQ(found[i], found[0]) << "thread " << i;
}

// ---- The main bundle ----------------------------------------------------------------------

// Run as it is, the program lies outside any bundle. The next test runs a
// copy of it inside a bundle, with this test alone, telling it where its main
// bundle is to be.
TEST(BundleTest, MainBundleIsAroundTheRunningExecutable)
{
    Bundle* main = Bundle::mainBundle();
    ASSERT_TRUE(main);
    std::string executable = text(px::ProcessInfo::processInfo()->executablePath());
    // Both variables are unset in an ordinary run. The copy started by the next test gets them on
    // its command line.
    const char* expectedPath = std::getenv("PXCORE_EXPECTED_MAIN_BUNDLE");
    const char* expectedIdentifier = std::getenv("PXCORE_EXPECTED_MAIN_BUNDLE_IDENTIFIER");
    // Without the variable, the main bundle is the folder that holds the program: for
    // /build/tests/run it would be /build/tests.
    EXPECT_EQ(text(main->bundlePath()),
        expectedPath ? expectedPath : std::filesystem::path(executable).parent_path().string());
    EXPECT_EQ(text(main->bundleIdentifier()), expectedIdentifier ? expectedIdentifier : "<null>");
    EXPECT_EQ(pathOf(main->executableURL().get()), executable);
    // The main bundle takes part in the rule of one object per directory, so an ordinary lookup of
    // its path must not make a second one.
    EXPECT_EQ(Bundle::bundleWithPath(main->bundlePath()).get(), main);

    // Several threads ask at once, each writing to its own slot, and all must get the object found
    // above.
    std::vector<Bundle*> seen(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = Bundle::mainBundle(); });
    for (std::thread& thread : threads)
        thread.join();
    for (Bundle* bundle : seen)
        EXPECT_EQ(bundle, main);

    // The running program is its executable: always loaded.
    EXPECT_TRUE(main->isLoaded());
    // Unloading has to do nothing here, as the code making the call belongs to this very
    // executable.
    main->unload();
    EXPECT_TRUE(main->isLoaded());
    EXPECT_TRUE(main->load());
}

TEST(BundleTest, MainBundleOfAProgramInContentsMacOSIsTheBundleAroundIt)
{
    TemporaryDirectory directory;
    ASSERT_TRUE(directory.isValid());
    std::string bundlePath = directory.path("Tool.bundle");
    makeDirectories(bundlePath + "/Contents/MacOS");
    writeInfo(bundlePath + "/Contents", { { "CFBundleIdentifier", "com.zorpellix.test.Tool" } });
    // The information names no executable, so the copy has the bundle's own name, Tool.
    std::string program = bundlePath + "/Contents/MacOS/Tool";
    std::filesystem::copy_file(text(px::ProcessInfo::processInfo()->executablePath()), program);

    // The assignments in front of the program set the variables for the child process alone. The
    // filter matters: without it the copy would run this test too and start yet another copy. 2>&1
    // puts error output into the same pipe, so a failure message shows everything the child wrote.
    std::string command = "PXCORE_EXPECTED_MAIN_BUNDLE='" + bundlePath
        + "' PXCORE_EXPECTED_MAIN_BUNDLE_IDENTIFIER=com.zorpellix.test.Tool '" + program
        + "' --gtest_filter=BundleTest.MainBundleIsAroundTheRunningExecutable 2>&1";
    FILE* output = ::popen(command.c_str(), "r");
    ASSERT_TRUE(output);
    std::string printed;
    char buffer[512];
    // Reads up to the end of the output before closing, so that the child can finish writing and
    // the whole text is there for the messages below.
    while (std::fgets(buffer, sizeof buffer, output))
        printed += buffer;
    EXPECT_EQ(::pclose(output), 0) << printed;
    // An exit status of 0 is not enough, as a filter that matches no test can give it too. The
    // summary line proves that exactly one test ran and passed.
    EXPECT_NE(printed.find("[  PASSED  ] 1 test."), std::string::npos) << printed;
}

// ---- Information dictionary ----------------------------------------------------------------

TEST(BundleTest, InformationDictionaryValues)
{
    Ref<Bundle> bundle = testBundle();
    ASSERT_TRUE(bundle);
    EXPECT_EQ(text(bundle->bundleIdentifier()), bundletest::testBundleIdentifier);
    EXPECT_EQ(text(bundle->developmentRegion()), "en");
    // Major 1 gives the byte 01, minor 2 and bug 3 give the digits 23, a release gives 80, and
    // there is no revision, hence 00.
    EXPECT_EQ(bundle->versionNumber(), 0x01238000u) << "CFBundleVersion 1.2.3";
    // The count covers the whole Info.plist of the test bundle, so adding a key there means
    // changing this number.
    EXPECT_EQ(bundle->infoDictionary()->count(), 6);
    // The cast gives null both for a missing key and for a value that is not a number.
    auto* pages = dynamic_cast<px::Number*>(bundle->objectForInfoDictionaryKey(str("PXTestPageCount").get()));
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->integerValue(), 12);
    EXPECT_FALSE(bundle->objectForInfoDictionaryKey(str("NoSuchKey").get()));
    EXPECT_FALSE(bundle->objectForInfoDictionaryKey(nullptr));
}

TEST(BundleTest, InfoPlistInAnyFormatOrNone)
{
    TemporaryDirectory directory;
    ASSERT_TRUE(directory.isValid());
    Ref<px::Dictionary> info = px::Dictionary::mutableDictionary();
    info->setObject(str("com.zorpellix.test.Binary").get(), str("CFBundleIdentifier").get());

    struct Case {
        const char* name;
        // An empty optional differs from an empty string, which would stand for a file with
        // nothing in it.
        std::optional<std::string> contents; // nothing: no Info.plist at all
        const char* identifier;
    };
    Ref<px::Data> binary = px::PropertyList::dataWithPropertyList(info.get(), px::PropertyListFormat::Binary);
    // Reading a property list is not enough: "( a, b )" is well formed, but its top level is no
    // dictionary, so it counts as no information, like the text that does not parse.
    const Case cases[] = {
        { "binary", filetest::textOf(binary.get()), "com.zorpellix.test.Binary" },
        { "old-style", "{ CFBundleIdentifier = com.zorpellix.test.OldStyle; }", "com.zorpellix.test.OldStyle" },
        { "not a property list", "<plist>", nullptr },
        { "an array", "( a, b )", nullptr },
        { "missing", std::nullopt, nullptr },
    };
    for (const Case& c : cases) {
        // The case name becomes the folder name, which gives each case a bundle object of its own.
        // Names must therefore be unique and contain no slash.
        std::string path = directory.path(c.name);
        makeDirectories(path + "/Contents");
        if (c.contents)
            filetest::writeFile(path + "/Contents/Info.plist", *c.contents);
        Ref<Bundle> bundle = Bundle::bundleWithPath(str(path).get());
        ASSERT_TRUE(bundle) << c.name;
        EXPECT_EQ(text(bundle->bundleIdentifier()), c.identifier ? c.identifier : "<null>") << c.name;
        // The dictionary is there even when nothing could be read; it is just empty, so callers
        // get no null from it.
        ASSERT_TRUE(bundle->infoDictionary()) << c.name;
        EXPECT_EQ(bundle->infoDictionary()->isEmpty(), c.identifier == nullptr) << c.name;
        // None of the cases has a CFBundleVersion, and a missing version packs to 0.
        EXPECT_EQ(bundle->versionNumber(), 0u) << c.name;
    }
}

// Packed as major (binary byte), minor and bug (nibbles), stage, non-release
// revision; values worked out by hand from that layout.
TEST(BundleTest, PackedVersionNumbers)
{
    struct Case {
        const char* version;
        uint32_t packed;
    };
    // Worked through: 99.9.9 is 63 in hexadecimal, then 9 and 9, then 80 for a release and 00, so
    // 0x63998000. In 2.1b12 the parts are 02, 10, 60 for b and 0c for 12. The rows give d as 20, a
    // as 40, and f, fc or no letter as 80. Limits show in the refused rows: 100 is too large for
    // the major number, 10 for minor or bug, and 256 for the revision.
    const Case cases[] = {
        { "1.2.3", 0x01238000 },
        { "1", 0x01008000 },
        { "1.2", 0x01208000 },
        { "0.0.0", 0x00008000 },
        { "12.3", 0x0c308000 },
        { "99.9.9", 0x63998000 },
        { "1.0d5", 0x01002005 },
        { "1.0a1", 0x01004001 },
        { "2.1b12", 0x0210600c },
        { "1.2.3b1", 0x01236001 },
        { "3b2", 0x03006002 },
        { "1.0f3", 0x01008003 },
        { "1.0fc2", 0x01008002 },
        { "1.0b255", 0x010060ff },
        // Not in the form: 0.
        { "1.0b256", 0 },
        { "1.0b", 0 },
        { "1.0b1234", 0 },
        { "1.0e1", 0 },
        { "1.0fd1", 0 },
        { "100", 0 },
        { "1.10", 0 },
        { "10.4.11", 0 },
        { "1.2.3.4", 0 },
        { "1..2", 0 },
        { "1.", 0 },
        { ".1", 0 },
        { "1.x", 0 },
        { "v1", 0 },
        { " 1.2", 0 },
        { "1.2 ", 0 },
        { "1.2.3 (build 5)", 0 },
        { "", 0 },
    };
    // 0 can stand for a malformed version because even 0.0.0 packs to 0x00008000, with its release
    // stage set.
    for (const Case& c : cases)
        EXPECT_EQ(Bundle::packedVersionNumber(str(c.version).get()), c.packed) << '"' << c.version << '"';
    EXPECT_EQ(Bundle::packedVersionNumber(nullptr), 0u);
}

// ---- Locations ----------------------------------------------------------------------------------

TEST(BundleTest, LocationsInTheContentsLayout)
{
    Ref<Bundle> bundle = testBundle();
    ASSERT_TRUE(bundle);
    std::string contents = testBundlePath() + "/Contents";
    // The URL ends in a slash although the path does not, which marks it as a directory.
    EXPECT_EQ(text(bundle->bundleURL()->string()), "file://" + testBundlePath() + "/");
    EXPECT_EQ(pathOf(bundle->executableURL().get()), contents + "/MacOS/Test");
    // Other programs are looked up in the folder of the main executable, by plain file name.
    EXPECT_EQ(pathOf(bundle->auxiliaryExecutableURL(str("Converter").get()).get()), contents + "/MacOS/Converter");

    // Directory URLs, whether or not the folders exist.
    EXPECT_EQ(text(bundle->resourcesDirectoryURL()->string()), "file://" + contents + "/Resources/");
    // The layout listed for the test bundle has no Frameworks or PlugIns folder, so these URLs are
    // put together from the layout without looking at the disk.
    EXPECT_EQ(text(bundle->privateFrameworksURL()->string()), "file://" + contents + "/Frameworks/");
    EXPECT_EQ(text(bundle->builtInPlugInsURL()->string()), "file://" + contents + "/PlugIns/");

    // The second name would climb out of the folder, the empty one would name the folder itself,
    // and the last is the folder's own name, which nothing inside it has.
    for (const char* name : { "Missing", "../Info.plist", "", "MacOS" })
        EXPECT_FALSE(bundle->auxiliaryExecutableURL(str(name).get())) << '"' << name << '"';
    EXPECT_FALSE(bundle->auxiliaryExecutableURL(nullptr));
}

TEST(BundleTest, FlatBundleKeepsEverythingInItsDirectory)
{
    TemporaryDirectory directory;
    ASSERT_TRUE(directory.isValid());
    std::string path = directory.path("Flat");
    // There is no Contents folder, so Info.plist, the executable and Resources lie directly in the
    // bundle's directory.
    makeDirectories(path + "/Resources/en.lproj");
    writeInfo(path, { { "CFBundleIdentifier", "com.zorpellix.test.Flat" }, { "CFBundleExecutable", "Tool" } });
    // A real shared object under another name, so load() below has something to map and finds it
    // only through CFBundleExecutable.
    std::filesystem::copy_file(testBundlePath() + "/Contents/MacOS/Test", path + "/Tool");
    filetest::writeFile(path + "/Resources/en.lproj/Localizable.strings", "\"Hello\" = \"Hello, flat\";");

    Ref<Bundle> bundle = Bundle::bundleWithPath(str(path).get());
    ASSERT_TRUE(bundle);
    EXPECT_EQ(text(bundle->bundleIdentifier()), "com.zorpellix.test.Flat");
    EXPECT_EQ(pathOf(bundle->executableURL().get()), path + "/Tool");
    EXPECT_EQ(text(bundle->resourcesDirectoryURL()->string()), "file://" + path + "/Resources/");
    EXPECT_EQ(texts(bundle->localizations().get()), std::vector<std::string>({ "en" }));
    // No LocaleScope is needed: en is the only localization, and English is also the fallback when
    // the user's languages do not match.
    EXPECT_EQ(text(bundle->localizedString(str("Hello").get(), nullptr, nullptr).get()), "Hello, flat");
    EXPECT_TRUE(bundle->load());
    EXPECT_TRUE(bundle->functionPointerForName(str("PXTestBundleAdd").get()));
    // The list keeps the bundle beyond this test, so dropping the Ref would not unload the code.
    bundle->unload();
}

TEST(BundleTest, ExecutableNamedAfterTheBundleWhenInfoNamesNone)
{
    TemporaryDirectory directory;
    ASSERT_TRUE(directory.isValid());
    // There is no Info.plist, and the executable is looked for under the folder's name without its
    // extension, so Filter.plugin leads to Filter.
    std::string path = directory.path("Filter.plugin");
    makeDirectories(path + "/Contents/MacOS");
    std::filesystem::copy_file(testBundlePath() + "/Contents/MacOS/Test", path + "/Contents/MacOS/Filter");

    Ref<Bundle> bundle = Bundle::bundleWithPath(str(path).get());
    ASSERT_TRUE(bundle);
    EXPECT_EQ(pathOf(bundle->executableURL().get()), path + "/Contents/MacOS/Filter");
}

TEST(BundleTest, ResourcesSharedAndLocalized)
{
    LocaleScope locale;
    // Settles which folder is used by the rows that name no localization: with German preferred,
    // Greeting.txt comes from de.lproj.
    locale.setAppleLanguages({ "de" });
    Ref<Bundle> bundle = testBundle();
    ASSERT_TRUE(bundle);
    std::string resources = testBundlePath() + "/Contents/Resources";

    struct Case {
        const char* name;
        const char* type;
        const char* subdirectory;
        const char* localization; // "-": resourceURL without a localization
        std::string expected;
    };
    // The type may carry its dot or be part of the name, and an empty subdirectory means the same
    // as none. A folder such as de.lproj can be found as a resource too. A named localization is
    // matched by language, so en_GB.UTF-8 leads to en, but it does not fall back to another one:
    // fr finds no Greeting.txt although German is preferred. With a null localization the shared
    // file is still found.
    const Case cases[] = {
        { "Shared", "txt", nullptr, "-", resources + "/Shared.txt" },
        { "Shared.txt", nullptr, nullptr, "-", resources + "/Shared.txt" },
        { "Shared", ".txt", "", "-", resources + "/Shared.txt" },
        { "Greeting", "txt", nullptr, "-", resources + "/de.lproj/Greeting.txt" },
        { "de.lproj", nullptr, nullptr, "-", resources + "/de.lproj" },
        { "Greeting", "txt", "de.lproj", "-", resources + "/de.lproj/Greeting.txt" },
        { "Greeting", "txt", nullptr, "en", resources + "/en.lproj/Greeting.txt" },
        { "Greeting", "txt", nullptr, "en_GB.UTF-8", resources + "/en.lproj/Greeting.txt" },
        { "Greeting", "txt", nullptr, "de", resources + "/de.lproj/Greeting.txt" },
        { "Greeting", "txt", nullptr, "fr", "<null>" },
        { "Shared", "txt", nullptr, "en", resources + "/Shared.txt" },
        { "Shared", "txt", nullptr, nullptr, resources + "/Shared.txt" },
        { "Missing", "txt", nullptr, "-", "<null>" },
        { "Greeting", "png", nullptr, "-", "<null>" },
        { "", "txt", nullptr, "-", "<null>" },
        { nullptr, "txt", nullptr, "-", "<null>" },
    };
    for (const Case& c : cases) {
        // The marker "-" selects the method without a localization argument, which leaves null
        // free to be tested as a real argument of the other method.
        bool anyLocalization = c.localization && std::string(c.localization) == "-";
        Ref<px::URL> url = anyLocalization
            ? bundle->resourceURL(str(c.name).get(), str(c.type).get(), str(c.subdirectory).get())
            : bundle->resourceURLForLocalization(
                str(c.name).get(), str(c.type).get(), str(c.subdirectory).get(), str(c.localization).get());
        // Null fields are replaced by text here, because a null char pointer must not be streamed.
        EXPECT_EQ(pathOf(url.get()), c.expected) << (c.name ? c.name : "null") << " . " << (c.type ? c.type : "null")
                                                 << " in " << (c.localization ? c.localization : "null");
    }
}

// ---- Localizations --------------------------------------------------------------------------------

TEST(BundleTest, LocalizationsAreTheLprojFolders)
{
    Ref<Bundle> bundle = testBundle();
    ASSERT_TRUE(bundle);
    // The names come without their .lproj ending and in sorted order.
    EXPECT_EQ(texts(bundle->localizations().get()), std::vector<std::string>({ "de", "en" }));

    TemporaryDirectory directory;
    ASSERT_TRUE(directory.isValid());
    std::string resources = directory.path("L.bundle/Contents/Resources");
    // Created out of order, so the sorted result below cannot come from the order of creation. The
    // images folder lacks the ending and must be left out.
    for (const char* folder : { "fr.lproj", "Base.lproj", "de-AT.lproj", "de.lproj", "images" })
        makeDirectories(resources + "/" + folder);
    filetest::writeFile(resources + "/it.lproj", "a file, not a folder");
    Ref<Bundle> other = Bundle::bundleWithPath(directory.string("L.bundle").get());
    ASSERT_TRUE(other);
    // Capitals sort before small letters, which puts Base first, and de comes before the longer
    // de-AT. The file it.lproj is missing because only folders count.
    EXPECT_EQ(texts(other->localizations().get()), std::vector<std::string>({ "Base", "de", "de-AT", "fr" }));
}

// Expected choices follow the order documented in Bundle.h.
TEST(BundleTest, MatchLocalizationTable)
{
    struct Case {
        const char* name;
        // The order can matter: when only other regions are left, as with de-AT and de-CH for de,
        // the first one listed is chosen.
        std::vector<const char*> available;
        const char* language;
        const char* expected;
    };
    // The choice goes from closer to looser. For de-AT, plain de is taken even when de-CH stands
    // before it, and another region is used only when plain de is missing. Encoding and modifier
    // are cut off first, so de_DE.UTF-8 ends at de. For Chinese the region stands for a script:
    // zh_CN leads to zh-Hans and zh-TW to zh-Hant. Another script comes last, so zh-Hans takes zh
    // before zh-Hant.
    const Case cases[] = {
        { "equal", { "de", "en" }, "de", "de" },
        { "locale variable form", { "de", "en" }, "de_DE.UTF-8", "de" },
        { "with a modifier", { "de", "en" }, "de_DE@euro", "de" },
        { "equal with region", { "de", "de-AT", "en" }, "de-AT", "de-AT" },
        { "case and separator ignored", { "de", "de_AT" }, "DE-at", "de_AT" },
        { "language alone before another region", { "de-CH", "de" }, "de-AT", "de" },
        { "another region when nothing closer", { "de-AT", "de-CH" }, "de", "de-AT" },
        { "region equal", { "en-GB", "en-US" }, "en_US", "en-US" },
        { "numeric region", { "es", "es-419" }, "es-419", "es-419" },
        { "script equal", { "sr-Cyrl", "sr-Latn" }, "sr-Latn-RS", "sr-Latn" },
        { "Chinese region read as script", { "zh-Hans", "zh-Hant" }, "zh_CN", "zh-Hans" },
        { "Taiwan is traditional", { "zh-Hans", "zh-Hant" }, "zh-TW", "zh-Hant" },
        { "script served by region", { "zh_CN", "zh_TW" }, "zh-Hans", "zh_CN" },
        { "language alone before another script", { "zh-Hant", "zh" }, "zh-Hans", "zh" },
        { "another script as a last resort", { "zh-Hant" }, "zh-Hans", "zh-Hant" },
        { "English names of old bundles", { "English", "German" }, "de-DE", "German" },
        { "old name asked for", { "de", "en" }, "English", "en" },
        { "no such language", { "en", "fr" }, "de", nullptr },
        { "C locale", { "en" }, "C", nullptr },
        { "POSIX locale", { "en" }, "POSIX.UTF-8", nullptr },
        { "empty", { "en" }, "", nullptr },
        { "not a language", { "en" }, "-en", nullptr },
        { "null", { "en" }, nullptr, nullptr },
        { "nothing available", {}, "en", nullptr },
    };
    for (const Case& c : cases) {
        Ref<px::Array> available = px::Array::mutableArray();
        for (const char* name : c.available)
            available->addObject(str(name).get());
        // The result keeps the spelling of the available name, not of the request: asking for
        // DE-at gives de_AT.
        Ref<String> match = Bundle::matchLocalization(available.get(), str(c.language).get());
        EXPECT_EQ(text(match.get()), c.expected ? c.expected : "<null>") << c.name;
    }
    EXPECT_FALSE(Bundle::matchLocalization(nullptr, str("en").get()));
}

TEST(BundleTest, PreferredLocalizationFallsBackInOrder)
{
    LocaleScope locale;
    // No case has a French folder, so the preference cannot decide and only the fallbacks are
    // seen.
    locale.setAppleLanguages({ "fr" });
    struct Case {
        const char* name;
        std::vector<const char*> folders;
        const char* developmentRegion;
        const char* expected;
    };
    // The order is the development region, then English under either name, then Base. With ja and
    // ko alone none of these applies, and the answer is null instead of the first folder. A
    // development region without a folder, such as ko in the third row, is passed over.
    const Case cases[] = {
        { "the development region", { "Base", "en", "ja" }, "ja", "ja" },
        { "English without a development region", { "Base", "en", "ja" }, nullptr, "en" },
        { "an unknown development region", { "Base", "en" }, "ko", "en" },
        { "English by its old name", { "Base", "English", "ja" }, nullptr, "English" },
        { "Base last", { "Base", "ja" }, nullptr, "Base" },
        { "none of them", { "ja", "ko" }, nullptr, nullptr },
        { "no localizations", {}, "en", nullptr },
    };
    TemporaryDirectory directory;
    ASSERT_TRUE(directory.isValid());
    for (const Case& c : cases) {
        std::string path = directory.path(c.name);
        makeDirectories(path + "/Contents/Resources");
        for (const char* folder : c.folders)
            makeDirectories(path + "/Contents/Resources/" + folder + ".lproj");
        // Without a region no Info.plist is written at all, so these cases also cover a bundle
        // with no information.
        if (c.developmentRegion)
            writeInfo(path + "/Contents", { { "CFBundleDevelopmentRegion", c.developmentRegion } });
        Ref<Bundle> bundle = Bundle::bundleWithPath(str(path).get());
        ASSERT_TRUE(bundle) << c.name;
        EXPECT_EQ(text(bundle->preferredLocalization().get()), c.expected ? c.expected : "<null>") << c.name;
    }
}

// ---- Localized strings --------------------------------------------------------------------------

// The preference comes first, then the first locale variable that is set,
// then the development region ("en").
TEST(BundleTest, LocalizedStringsFollowThePreferenceThenTheEnvironment)
{
    struct Case {
        const char* name;
        // An empty optional leaves the preference unset, while an empty list stores one that names
        // no language. Both must lead on to the variables.
        std::optional<std::vector<const char*>> appleLanguages;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* expected;
    };
    // A preference is a list tried in order: with fr, ja, de, en the first one the bundle has is
    // de. If none fits, the variables are still asked. Among those, the first one set to a
    // non-empty value decides alone: LC_ALL=C hides a German LANG, matches no folder and so ends
    // at the development region.
    const Case cases[] = {
        { "preference over LANG", { { "de" } }, nullptr, nullptr, "en_US.UTF-8", "Hallo" },
        { "preference over LANG, the other way", { { "en" } }, nullptr, nullptr, "de_DE.UTF-8", "Hello" },
        { "first preferred language the bundle has", { { "fr", "ja", "de", "en" } }, nullptr, nullptr, nullptr,
            "Hallo" },
        { "preference with a region", { { "de-AT" } }, nullptr, nullptr, nullptr, "Hallo" },
        { "preference in locale form", { { "de_CH" } }, nullptr, nullptr, nullptr, "Hallo" },
        { "preference the bundle lacks, then LANG", { { "fr" } }, nullptr, nullptr, "de_DE.UTF-8", "Hallo" },
        { "empty preference, then LANG", { {} }, nullptr, nullptr, "de_DE.UTF-8", "Hallo" },
        { "LANG alone", std::nullopt, nullptr, nullptr, "de_DE.UTF-8", "Hallo" },
        { "LANG with a modifier", std::nullopt, nullptr, nullptr, "de_DE@euro", "Hallo" },
        { "LC_ALL before LANG", std::nullopt, "de_DE.UTF-8", nullptr, "en_US.UTF-8", "Hallo" },
        { "LC_MESSAGES before LANG", std::nullopt, nullptr, "de", "en_GB", "Hallo" },
        { "empty LC_ALL is not set", std::nullopt, "", nullptr, "de_DE.UTF-8", "Hallo" },
        { "LC_ALL=C decides: the development region", std::nullopt, "C", nullptr, "de_DE.UTF-8", "Hello" },
        { "a language the bundle lacks: the development region", std::nullopt, nullptr, nullptr, "fr_FR.UTF-8",
            "Hello" },
        { "nothing set: the development region", std::nullopt, nullptr, nullptr, nullptr, "Hello" },
    };
    // One bundle object serves all the rows, so a language remembered from an earlier call would
    // make a later row fail.
    Ref<Bundle> bundle = testBundle();
    ASSERT_TRUE(bundle);
    for (const Case& c : cases) {
        // A new scope for each row clears the preference and the variables at the start and puts
        // the old values back at the end, so rows do not influence each other.
        LocaleScope locale;
        if (c.appleLanguages)
            locale.setAppleLanguages(*c.appleLanguages);
        LocaleScope::setVariable("LC_ALL", c.lcAll);
        LocaleScope::setVariable("LC_MESSAGES", c.lcMessages);
        LocaleScope::setVariable("LANG", c.lang);
        EXPECT_EQ(text(bundle->localizedString(str("Hello").get(), nullptr, nullptr).get()), c.expected) << c.name;
    }
}

TEST(BundleTest, LocalizedStringsSwitchWhileTablesAreKept)
{
    LocaleScope locale;
    Ref<Bundle> bundle = testBundle();
    ASSERT_TRUE(bundle);
    // The key differs from both translations, so a lookup that failed and returned the key would
    // be noticed.
    Ref<String> key = str("Paper jam");
    // German comes up twice, so the last step returns to a table that was already read, after
    // another was used in between.
    const char* expected[][2] = {
        { "de", "Papierstau in Fach %d" },
        { "en", "Paper jam in tray %d" },
        { "de", "Papierstau in Fach %d" },
    };
    for (auto& [language, translation] : expected) {
        locale.setAppleLanguages({ language });
        EXPECT_EQ(text(bundle->localizedString(key.get(), nullptr, nullptr).get()), translation) << language;
    }
    // With the preference gone, LANG decides, and a change to it has to be seen by the very next
    // call.
    locale.clearAppleLanguages();
    LocaleScope::setVariable("LANG", "de_DE.UTF-8");
    EXPECT_EQ(text(bundle->localizedString(key.get(), nullptr, nullptr).get()), "Papierstau in Fach %d");
    LocaleScope::setVariable("LANG", "en_US.UTF-8");
    EXPECT_EQ(text(bundle->localizedString(key.get(), nullptr, nullptr).get()), "Paper jam in tray %d");
}

TEST(BundleTest, MissingKeysAndDefaultValues)
{
    LocaleScope locale;
    Ref<Bundle> bundle = testBundle();
    ASSERT_TRUE(bundle);
    struct Case {
        const char* language;
        const char* key;
        const char* value;
        const char* table;
        const char* expected;
    };
    // A translation that is found wins over the default value. If none is found the default is
    // returned, even when it is an empty string, and only a null default gives the key back. A
    // null or empty table name means Localizable. A table that does not exist behaves like one
    // without the key.
    const Case cases[] = {
        { "de", "Hello", "ignored", nullptr, "Hallo" },
        { "de", "Hello", nullptr, "Localizable", "Hallo" },
        { "de", "Hello", nullptr, "", "Hallo" },
        { "de", "Missing", "Default", nullptr, "Default" },
        { "de", "Missing", nullptr, nullptr, "Missing" },
        { "de", "Missing", "", nullptr, "" },
        // Only the chosen localization's table is read.
        { "de", "OnlyInEnglish", nullptr, nullptr, "OnlyInEnglish" },
        { "en", "OnlyInEnglish", nullptr, nullptr, "Only in English" },
        { "de", "Hello", nullptr, "NoSuchTable", "Hello" },
        { "de", "Hello", "Fallback", "NoSuchTable", "Fallback" },
        // Old-style escapes and XML text outside ASCII.
        { "en", "Quote", nullptr, nullptr, "Say \"cheese\" \u00e9" },
        { "de", "Quote", nullptr, nullptr, "Sag \u201eK\u00e4se\u201c" },
    };
    for (const Case& c : cases) {
        locale.setAppleLanguages({ c.language });
        Ref<String> result = bundle->localizedString(str(c.key).get(), str(c.value).get(), str(c.table).get());
        EXPECT_EQ(text(result.get()), c.expected)
            << c.language << ": " << c.key << ", value " << (c.value ? c.value : "null") << ", table "
            << (c.table ? c.table : "null");
    }
    // Without a key there is nothing to look up, and the default value is not used in its place.
    EXPECT_FALSE(bundle->localizedString(nullptr, str("value").get(), nullptr));

    // What comes back is the caller's own and does not change with the key.
    Ref<String> key = String::mutableWithUTF8("Missing");
    // No translation and no default exist, so the key's text comes back. Returning the key object
    // itself would let the change on the next line show through in the result.
    Ref<String> result = bundle->localizedString(key.get(), nullptr, nullptr);
    key->appendString(str("!").get());
    EXPECT_FALSE(result->isMutable());
    EXPECT_EQ(text(result.get()), "Missing");
}

TEST(BundleTest, StringsTablesInEveryFormat)
{
    LocaleScope locale;
    TemporaryDirectory directory;
    ASSERT_TRUE(directory.isValid());
    std::string resources = directory.path("Formats.bundle/Contents/Resources");
    for (const char* folder : { "fr", "it", "nl", "sv" })
        makeDirectories(resources + "/" + folder + ".lproj");

    Ref<px::Dictionary> french = px::Dictionary::mutableDictionary();
    // The object comes first and the key second, so this maps Hello to Bonjour.
    french->setObject(str("Bonjour").get(), str("Hello").get());
    Ref<px::Data> binary = px::PropertyList::dataWithPropertyList(french.get(), px::PropertyListFormat::Binary);
    // The std::string serves as a plain byte buffer here, since a binary property list is not
    // text.
    filetest::writeFile(resources + "/fr.lproj/Localizable.strings", filetest::textOf(binary.get()));
    // Old-style text in UTF-16, little-endian after its byte-order mark.
    std::u16string italian = u"\ufeff/* Italiano */\n\"Hello\" = \"Ciao\";\n";
    // Copies the bytes in the order the host keeps them, with the byte-order mark in front. Each
    // UTF-16 unit takes two bytes, hence the size times 2.
    filetest::writeFile(resources + "/it.lproj/Localizable.strings",
        std::string(reinterpret_cast<const char*>(italian.data()), italian.size() * 2));
    // The three bytes in front are the UTF-8 byte-order mark, which must not be taken for part of
    // the first key.
    filetest::writeFile(resources + "/nl.lproj/Localizable.strings", "\xef\xbb\xbf\"Hello\" = \"Hallo\";");
    // A table whose value is not a string, and one that does not read.
    filetest::writeFile(resources + "/sv.lproj/Localizable.strings", "\"Hello\" = ( \"Hej\" );");
    // The text stops before the value, so the whole table fails to read.
    filetest::writeFile(resources + "/sv.lproj/Broken.strings", "\"Hello\" = ");

    Ref<Bundle> bundle = Bundle::bundleWithPath(directory.string("Formats.bundle").get());
    ASSERT_TRUE(bundle);
    struct Case {
        const char* language;
        const char* table;
        const char* expected;
    };
    // Both Swedish rows end with the key itself: in one the value is an array and not a string, in
    // the other there is no readable table.
    const Case cases[] = {
        { "fr", nullptr, "Bonjour" },
        { "it", nullptr, "Ciao" },
        { "nl", nullptr, "Hallo" },
        { "sv", nullptr, "Hello" },
        { "sv", "Broken", "Hello" },
    };
    for (const Case& c : cases) {
        locale.setAppleLanguages({ c.language });
        EXPECT_EQ(text(bundle->localizedString(str("Hello").get(), nullptr, str(c.table).get()).get()), c.expected)
            << c.language << (c.table ? c.table : "");
    }
}

TEST(BundleTest, LocalizedStringsFromManyThreads)
{
    // Declared before the threads start and destroyed after they are joined, so the environment
    // does not change while they read it.
    LocaleScope locale;
    locale.setAppleLanguages({ "de" });
    TemporaryDirectory directory;
    ASSERT_TRUE(directory.isValid());
    // The copy has a path of its own and therefore a Bundle object of its own, with no tables read
    // yet. The bundle laid out by the build may have been used by earlier tests.
    std::filesystem::copy(testBundlePath(), directory.path("Copy.bundle"), std::filesystem::copy_options::recursive);
    // A fresh bundle, so that the threads race to read its tables.
    Ref<Bundle> bundle = Bundle::bundleWithPath(directory.string("Copy.bundle").get());
    ASSERT_TRUE(bundle);

    constexpr int threadCount = 8;
    std::vector<std::string> results(threadCount);
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i) {
        threads.emplace_back([&, i] {
            // Odd threads ask for one key and even threads for another, so the same table is read
            // for different keys at the same time.
            Ref<String> key = str(i % 2 ? "Hello" : "Quote");
            // Repeats the lookup so that later rounds meet a table that is already kept. Only this
            // thread writes to results[i], and the last round's value stays.
            for (int round = 0; round < 50; ++round)
                results[i] = text(bundle->localizedString(key.get(), nullptr, nullptr).get());
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Both expected texts are German, and each thread has to end with the translation of its own
    // key.
    for (int i = 0; i < threadCount; ++i)
        EXPECT_EQ(results[i], i % 2 ? "Hallo" : "Sag \u201eK\u00e4se\u201c") << "thread " << i;
}

// ---- Executable -------------------------------------------------------------------------------------

TEST(BundleTest, LoadsItsExecutableAndFindsItsSymbols)
{
    Ref<Bundle> bundle = testBundle();
    ASSERT_TRUE(bundle);
    // The object is shared by the whole process, so an earlier test may have left the executable
    // loaded. This sets a known starting point.
    bundle->unload();
    EXPECT_FALSE(bundle->isLoaded());
    EXPECT_NE(text(bundle->description().get()).find(testBundlePath() + " (not loaded)"), std::string::npos);

    ASSERT_TRUE(bundle->load());
    EXPECT_TRUE(bundle->isLoaded());
    EXPECT_NE(text(bundle->description().get()).find(" (loaded)"), std::string::npos);
    // The lookup returns an untyped address, so the cast has to match the function's real
    // signature.
    auto add = reinterpret_cast<int (*)(int, int)>(bundle->functionPointerForName(str("PXTestBundleAdd").get()));
    ASSERT_TRUE(add);
    EXPECT_EQ(add(2, 3), 5);
    auto* counter = static_cast<int*>(bundle->dataPointerForName(str("PXTestBundleCounter").get()));
    ASSERT_TRUE(counter);
    // This is the variable's initial value in the shared object. It shows below whether the
    // mapping is a new one.
    EXPECT_EQ(*counter, 42);
    auto* greeting = static_cast<const char*>(bundle->dataPointerForName(str("PXTestBundleGreeting").get()));
    ASSERT_TRUE(greeting);
    EXPECT_STREQ(greeting, "Hello from the test bundle");

    for (const char* name : { "PXTestBundleMissing", "" })
        EXPECT_FALSE(bundle->functionPointerForName(str(name).get())) << name;
    EXPECT_FALSE(bundle->dataPointerForName(nullptr));
    // The name is PXTestBundleAdd with a null character as its sixteenth unit. A C string would
    // end there and find the function, so the lookup has to reject the name as a whole.
    EXPECT_FALSE(bundle->functionPointerForName(String::withCharacters(u"PXTestBundleAdd\0", 16).get()));

    // Loading again keeps the one mapping; unloading drops it, so the next
    // load starts from the file's own data.
    *counter = 7;
    // The 7 written just before is still there afterwards, which shows that the data was not
    // mapped afresh.
    EXPECT_TRUE(bundle->load());
    EXPECT_EQ(*static_cast<int*>(bundle->dataPointerForName(str("PXTestBundleCounter").get())), 7);
    // From here on `add`, `counter` and `greeting` point into code and data that are gone, so a
    // symbol has to be looked up again before use.
    bundle->unload();
    EXPECT_FALSE(bundle->isLoaded());
    // Asking for a symbol loads the executable first.
    counter = static_cast<int*>(bundle->dataPointerForName(str("PXTestBundleCounter").get()));
    EXPECT_TRUE(bundle->isLoaded());
    ASSERT_TRUE(counter);
    // Back at the initial value, where 7 would mean that the old mapping had survived the
    // unloading.
    EXPECT_EQ(*counter, 42);
    bundle->unload();
}

TEST(BundleTest, NothingToLoadWithoutAnExecutable)
{
    TemporaryDirectory directory;
    ASSERT_TRUE(directory.isValid());
    std::string path = directory.path("Empty.bundle");
    makeDirectories(path + "/Contents/MacOS");
    // The first case: the information names an executable, but the folder is empty.
    writeInfo(path + "/Contents", { { "CFBundleExecutable", "NotThere" } });
    std::string notShared = directory.path("NotShared.bundle");
    makeDirectories(notShared + "/Contents/MacOS");
    // The second case: a file with the bundle's own name exists, but it is a script and not a
    // shared object, so finding it works and loading it must fail.
    filetest::writeFile(notShared + "/Contents/MacOS/NotShared", "#!/bin/sh\n");

    for (const std::string& bundlePath : { path, notShared }) {
        Ref<Bundle> bundle = Bundle::bundleWithPath(str(bundlePath).get());
        ASSERT_TRUE(bundle) << bundlePath;
        EXPECT_FALSE(bundle->load()) << bundlePath;
        EXPECT_FALSE(bundle->isLoaded()) << bundlePath;
        // Asking for a symbol tries to load first. That fails again here, and the answer is null.
        EXPECT_FALSE(bundle->functionPointerForName(str("PXTestBundleAdd").get())) << bundlePath;
        // Unloading a bundle that was never loaded has to be harmless.
        bundle->unload();
    }
    // A name in the information is not enough for a URL: the file itself has to exist.
    EXPECT_FALSE(Bundle::bundleWithPath(str(path).get())->executableURL()) << "no file called NotThere";
}
