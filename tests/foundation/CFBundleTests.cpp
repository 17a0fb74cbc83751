/*
 * Checks the C functions for bundles against real directories on disk, the running program and
 * null arguments. A test that needs a bundle turns a path into a CFURLRef, hands that to
 * CFBundleCreate and queries the result. What Create and Copy calls return must be released, which
 * Owned does at scope end, while what Get calls return is borrowed and stays a raw pointer. The
 * bundle list keeps its own reference, so a bundle and its load state can outlast the handles of
 * the test that made it.
 */
#include <PXCore/foundation/CFBundle.h>

#include <PXCore/foundation/CFNumber.h>

#include "BundleTestSupport.h"
#include "FileTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

using bundletest::LocaleScope;
using bundletest::testBundlePath;
using bundletest::text;

namespace {

// Owns one +1 reference from the C face.
template <typename T> class Owned {
public:
    // Adopts the reference without retaining it, so pass only the result of a Create or Copy call.
    // Wrapping a borrowed Get result would release a reference nobody here holds.
    explicit Owned(T object)
        : m_object(object)
    {
    }
    ~Owned()
    {
        // CFRelease crashes on null, and a failed Create or Copy leaves null here.
        if (m_object)
            CFRelease(m_object);
    }
    // A copy would hold the same single reference and release it a second time.
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    T get() const { return m_object; }
    // Lets ASSERT_TRUE take the wrapper itself; being explicit, it can't slip into arithmetic or
    // comparisons.
    explicit operator bool() const { return m_object != nullptr; }

private:
    T m_object;
};

// Returns a +1 reference that the caller must release. The final true marks the URL as a directory
// without regard to what is on disk, so a path to a plain file gets a directory URL too.
CFURLRef createDirectoryURL(const std::string& path)
{
    return CFURLCreateWithFileSystemPath(
        kCFAllocatorDefault, px::String::withUTF8(path).get(), kCFURLPOSIXPathStyle, true);
}

// Borrows the URL and leaves its ownership alone. Null becomes the text "<null>", so a table of
// expected paths can state "no URL" as an ordinary string.
std::string pathOf(CFURLRef url)
{
    if (!url)
        return "<null>";
    Owned<CFStringRef> path(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle));
    // The returned string is built before the wrapper's destructor releases the CFString.
    return text(path.get());
}

} // namespace

TEST(CFBundleTest, CreateGivesTheListedBundleWithOneMoreReference)
{
    filetest::TemporaryDirectory directory;
    ASSERT_TRUE(directory.isValid());
    std::string path = directory.path("Counted.bundle");
    std::filesystem::create_directories(path);
    Owned<CFURLRef> url(createDirectoryURL(path));

    // Held as raw pointers, not in Owned, because the test counts references and has to decide
    // itself when each one goes.
    CFBundleRef first = CFBundleCreate(kCFAllocatorDefault, url.get());
    ASSERT_TRUE(first);
    EXPECT_EQ(CFGetTypeID(first), CFBundleGetTypeID());
    EXPECT_EQ(CFGetRetainCount(first), 2) << "the caller's reference and the bundle list's";
    CFBundleRef second = CFBundleCreate(kCFAllocatorDefault, url.get());
    // A second Create for the same directory gives back the same object, adding only the new
    // caller's reference: 2 becomes 3.
    EXPECT_EQ(second, first);
    EXPECT_EQ(CFGetRetainCount(first), 3);

    // A handle that shares the bundle retains it; Get calls borrow.
    CFRetain(first);
    EXPECT_EQ(CFGetRetainCount(first), 4);
    CFRelease(first);
    CFRelease(second);
    // Third release, matching two Creates and one CFRetain: 4 - 3 = 1. From here on the pointer is
    // valid only through the list's reference.
    CFRelease(first);
    EXPECT_EQ(CFGetRetainCount(first), 1) << "the list keeps the bundle after the callers let go";
    Owned<CFURLRef> bundleURL(CFBundleCopyBundleURL(first));
    EXPECT_EQ(pathOf(bundleURL.get()), path);
}

TEST(CFBundleTest, FoundByIdentifierWithoutAReference)
{
    Owned<CFURLRef> url(createDirectoryURL(testBundlePath()));
    Owned<CFBundleRef> created(CFBundleCreate(kCFAllocatorDefault, url.get()));
    ASSERT_TRUE(created);
    // Read beforehand instead of assuming a fixed number, so the later comparison shows just
    // whether the lookup added a reference, however many others exist.
    CFIndex count = CFGetRetainCount(created.get());
    CFBundleRef found = CFBundleGetBundleWithIdentifier(CFSTR("com.zorpellix.PXCore.TestBundle"));
    EXPECT_EQ(found, created.get());
    EXPECT_EQ(CFGetRetainCount(created.get()), count);
    EXPECT_EQ(text(CFBundleGetIdentifier(found)), bundletest::testBundleIdentifier);

    EXPECT_FALSE(CFBundleGetBundleWithIdentifier(CFSTR("com.zorpellix.NoSuchBundle")));
    EXPECT_FALSE(CFBundleGetBundleWithIdentifier(nullptr));
}

TEST(CFBundleTest, CreateForWhatIsNoDirectoryGivesNothing)
{
    filetest::TemporaryDirectory directory;
    ASSERT_TRUE(directory.isValid());
    filetest::writeFile(directory.path("file"), "x");
    Owned<CFURLRef> missing(createDirectoryURL(directory.path("Missing.bundle")));
    // The path exists but is a regular file, although its URL claims a directory; creation has to
    // fail all the same.
    Owned<CFURLRef> file(createDirectoryURL(directory.path("file")));
    Owned<CFURLRef> http(CFURLCreateWithString(kCFAllocatorDefault, CFSTR("http://example.com/A.bundle/"), nullptr));
    // The results are not wrapped because null is expected, which leaves nothing to release.
    EXPECT_FALSE(CFBundleCreate(kCFAllocatorDefault, missing.get()));
    EXPECT_FALSE(CFBundleCreate(kCFAllocatorDefault, file.get()));
    EXPECT_FALSE(CFBundleCreate(kCFAllocatorDefault, http.get()));
    EXPECT_FALSE(CFBundleCreate(kCFAllocatorDefault, nullptr));
}

TEST(CFBundleTest, MainBundleIsLentAndAlwaysLoaded)
{
    // Borrowed, so it must not go into Owned or be released here.
    CFBundleRef main = CFBundleGetMainBundle();
    ASSERT_TRUE(main);
    EXPECT_EQ(CFBundleGetMainBundle(), main);
    EXPECT_TRUE(CFBundleIsExecutableLoaded(main));
    // Loading what is already loaded counts as success.
    EXPECT_TRUE(CFBundleLoadExecutable(main));
    // The running program's own symbols, and those of the libraries it uses.
    EXPECT_EQ(CFBundleGetFunctionPointerForName(main, CFSTR("CFBundleGetMainBundle")),
        reinterpret_cast<void*>(&CFBundleGetMainBundle));
}

TEST(CFBundleTest, InformationAndLocations)
{
    Owned<CFURLRef> url(createDirectoryURL(testBundlePath()));
    Owned<CFBundleRef> bundle(CFBundleCreate(kCFAllocatorDefault, url.get()));
    ASSERT_TRUE(bundle);
    EXPECT_EQ(CFBundleGetVersionNumber(bundle.get()), 0x01238000u);
    CFDictionaryRef info = CFBundleGetInfoDictionary(bundle.get());
    ASSERT_TRUE(info);
    // Tied to the test bundle's property list: adding or removing a key there changes this count.
    EXPECT_EQ(CFDictionaryGetCount(info), 6);
    auto pages = static_cast<CFNumberRef>(CFBundleGetValueForInfoDictionaryKey(bundle.get(), CFSTR("PXTestPageCount")));
    // The width must match kCFNumberSInt32Type, since CFNumberGetValue writes that many bytes
    // through the pointer. Starting from 0 makes a missed write show up against 12.
    int32_t pageCount = 0;
    ASSERT_TRUE(pages);
    EXPECT_TRUE(CFNumberGetValue(pages, kCFNumberSInt32Type, &pageCount));
    EXPECT_EQ(pageCount, 12);

    std::string contents = testBundlePath() + "/Contents";
    struct Case {
        const char* name;
        CFURLRef url;
        std::string expected;
    };
    // The Copy calls run while the table is built, so each row holds a raw reference until the
    // loop wraps it. Leaving the test between the two, for example through an ASSERT, would leak
    // them.
    const Case cases[] = {
        { "bundle", CFBundleCopyBundleURL(bundle.get()), testBundlePath() },
        { "executable", CFBundleCopyExecutableURL(bundle.get()), contents + "/MacOS/Test" },
        { "auxiliary executable", CFBundleCopyAuxiliaryExecutableURL(bundle.get(), CFSTR("Converter")),
            contents + "/MacOS/Converter" },
        { "missing auxiliary executable", CFBundleCopyAuxiliaryExecutableURL(bundle.get(), CFSTR("Nope")), "<null>" },
        { "resources", CFBundleCopyResourcesDirectoryURL(bundle.get()), contents + "/Resources" },
        { "frameworks", CFBundleCopyPrivateFrameworksURL(bundle.get()), contents + "/Frameworks" },
        { "plug-ins", CFBundleCopyBuiltInPlugInsURL(bundle.get()), contents + "/PlugIns" },
        { "shared resource", CFBundleCopyResourceURL(bundle.get(), CFSTR("Shared"), CFSTR("txt"), nullptr),
            contents + "/Resources/Shared.txt" },
        { "resource for a localization",
            CFBundleCopyResourceURLForLocalization(bundle.get(), CFSTR("Greeting"), CFSTR("txt"), nullptr, CFSTR("de")),
            contents + "/Resources/de.lproj/Greeting.txt" },
        { "resource a localization lacks",
            CFBundleCopyResourceURLForLocalization(bundle.get(), CFSTR("Greeting"), CFSTR("txt"), nullptr, CFSTR("ja")),
            "<null>" },
    };
    for (const Case& c : cases) {
        // Takes over the row's reference. The check below is an EXPECT so that a mismatch doesn't
        // end the loop before the remaining rows are wrapped.
        Owned<CFURLRef> owned(c.url);
        EXPECT_EQ(pathOf(owned.get()), c.expected) << c.name;
    }

    Owned<CFArrayRef> localizations(CFBundleCopyBundleLocalizations(bundle.get()));
    ASSERT_TRUE(localizations);
    // Fatal on purpose: indexes 0 and 1 below are valid only with two entries. The checks also fix
    // the order, "de" before "en".
    ASSERT_EQ(CFArrayGetCount(localizations.get()), 2);
    EXPECT_EQ(text(static_cast<CFStringRef>(CFArrayGetValueAtIndex(localizations.get(), 0))), "de");
    EXPECT_EQ(text(static_cast<CFStringRef>(CFArrayGetValueAtIndex(localizations.get(), 1))), "en");
}

TEST(CFBundleTest, LocalizedStringsAsAFilterSetsThemUp)
{
    LocaleScope locale;
    Owned<CFURLRef> url(createDirectoryURL(testBundlePath()));
    Owned<CFBundleRef> bundle(CFBundleCreate(kCFAllocatorDefault, url.get()));
    ASSERT_TRUE(bundle);

    // The language changes while the same bundle object stays alive, so a lookup has to follow the
    // current setting. A null table name means the default table, Localizable, which the English
    // lookup names outright.
    locale.setAppleLanguages({ "de" });
    Owned<CFStringRef> german(CFBundleCopyLocalizedString(bundle.get(), CFSTR("Hello"), nullptr, nullptr));
    EXPECT_EQ(text(german.get()), "Hallo");
    locale.setAppleLanguages({ "en-US" });
    Owned<CFStringRef> english(
        CFBundleCopyLocalizedString(bundle.get(), CFSTR("Hello"), nullptr, CFSTR("Localizable")));
    EXPECT_EQ(text(english.get()), "Hello");
    // For a key with no entry, the supplied value comes back; without one, as in the next lookup,
    // the key itself does. A null key gives nothing even when a value is supplied.
    Owned<CFStringRef> fallback(CFBundleCopyLocalizedString(bundle.get(), CFSTR("Missing"), CFSTR("Default"), nullptr));
    EXPECT_EQ(text(fallback.get()), "Default");
    Owned<CFStringRef> key(CFBundleCopyLocalizedString(bundle.get(), CFSTR("Missing"), nullptr, nullptr));
    EXPECT_EQ(text(key.get()), "Missing");
    EXPECT_FALSE(CFBundleCopyLocalizedString(bundle.get(), nullptr, CFSTR("Default"), nullptr));
}

TEST(CFBundleTest, ExecutableAndSymbols)
{
    Owned<CFURLRef> url(createDirectoryURL(testBundlePath()));
    Owned<CFBundleRef> bundle(CFBundleCreate(kCFAllocatorDefault, url.get()));
    ASSERT_TRUE(bundle);
    // Starts from a known state, since the listed bundle may still be loaded from earlier in the
    // process.
    CFBundleUnloadExecutable(bundle.get());
    EXPECT_FALSE(CFBundleIsExecutableLoaded(bundle.get()));
    // Fatal on failure because the symbol lookups and the call below need the executable's code in
    // memory.
    ASSERT_TRUE(CFBundleLoadExecutable(bundle.get()));
    EXPECT_TRUE(CFBundleIsExecutableLoaded(bundle.get()));

    // The lookup returns an untyped pointer, so nothing checks this signature; it has to match the
    // function in the test bundle or the call is undefined.
    auto add = reinterpret_cast<int (*)(int, int)>(
        CFBundleGetFunctionPointerForName(bundle.get(), CFSTR("PXTestBundleAdd")));
    ASSERT_TRUE(add);
    EXPECT_EQ(add(40, 2), 42);
    auto* counter = static_cast<int*>(CFBundleGetDataPointerForName(bundle.get(), CFSTR("PXTestBundleCounter")));
    ASSERT_TRUE(counter);
    EXPECT_EQ(*counter, 42);
    EXPECT_FALSE(CFBundleGetFunctionPointerForName(bundle.get(), CFSTR("PXTestBundleMissing")));
    EXPECT_FALSE(CFBundleGetDataPointerForName(bundle.get(), nullptr));

    // Comes after the last use of add and counter, which point into the executable and must not be
    // used once it is unloaded.
    CFBundleUnloadExecutable(bundle.get());
    EXPECT_FALSE(CFBundleIsExecutableLoaded(bundle.get()));
}

// Passes a null bundle to each listed function and expects the empty answer for its return type:
// null, 0 or false. Wrapping each call in a lambda reduces these to one bool and delays the call
// until the loop, where the row's name labels a failure.
TEST(CFBundleTest, NullBundleGivesNothing)
{
    struct Case {
        const char* call;
        std::function<bool()> givesNothing;
    };
    const Case cases[] = {
        { "CFBundleGetValueForInfoDictionaryKey",
            [] { return !CFBundleGetValueForInfoDictionaryKey(nullptr, CFSTR("CFBundleIdentifier")); } },
        { "CFBundleGetInfoDictionary", [] { return !CFBundleGetInfoDictionary(nullptr); } },
        { "CFBundleGetIdentifier", [] { return !CFBundleGetIdentifier(nullptr); } },
        { "CFBundleGetVersionNumber", [] { return CFBundleGetVersionNumber(nullptr) == 0; } },
        { "CFBundleCopyBundleURL", [] { return !CFBundleCopyBundleURL(nullptr); } },
        { "CFBundleCopyExecutableURL", [] { return !CFBundleCopyExecutableURL(nullptr); } },
        { "CFBundleCopyAuxiliaryExecutableURL",
            [] { return !CFBundleCopyAuxiliaryExecutableURL(nullptr, CFSTR("a")); } },
        { "CFBundleCopyResourcesDirectoryURL", [] { return !CFBundleCopyResourcesDirectoryURL(nullptr); } },
        { "CFBundleCopyPrivateFrameworksURL", [] { return !CFBundleCopyPrivateFrameworksURL(nullptr); } },
        { "CFBundleCopyBuiltInPlugInsURL", [] { return !CFBundleCopyBuiltInPlugInsURL(nullptr); } },
        { "CFBundleCopyResourceURL",
            [] { return !CFBundleCopyResourceURL(nullptr, CFSTR("Shared"), CFSTR("txt"), nullptr); } },
        { "CFBundleCopyResourceURLForLocalization",
            [] {
                return !CFBundleCopyResourceURLForLocalization(
                    nullptr, CFSTR("Greeting"), CFSTR("txt"), nullptr, CFSTR("en"));
            } },
        { "CFBundleCopyBundleLocalizations", [] { return !CFBundleCopyBundleLocalizations(nullptr); } },
        { "CFBundleCopyLocalizedString",
            [] { return !CFBundleCopyLocalizedString(nullptr, CFSTR("Hello"), nullptr, nullptr); } },
        { "CFBundleLoadExecutable", [] { return !CFBundleLoadExecutable(nullptr); } },
        { "CFBundleUnloadExecutable",
            [] {
                CFBundleUnloadExecutable(nullptr);
                // Unloading returns no value, so this row checks only that the call comes back.
                return true;
            } },
        { "CFBundleIsExecutableLoaded", [] { return !CFBundleIsExecutableLoaded(nullptr); } },
        { "CFBundleGetFunctionPointerForName",
            [] { return !CFBundleGetFunctionPointerForName(nullptr, CFSTR("PXTestBundleAdd")); } },
        { "CFBundleGetDataPointerForName",
            [] { return !CFBundleGetDataPointerForName(nullptr, CFSTR("PXTestBundleCounter")); } },
    };
    for (const Case& c : cases)
        EXPECT_TRUE(c.givesNothing()) << c.call;
}
