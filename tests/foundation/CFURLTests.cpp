#include <PXCore/foundation/CFArray.h>
#include <PXCore/foundation/CFData.h>
#include <PXCore/foundation/CFDictionary.h>
#include <PXCore/foundation/CFNumber.h>
#include <PXCore/foundation/CFString.h>
#include <PXCore/foundation/CFURL.h>

#include "FileTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using filetest::exists;
using filetest::permissionsOf;
using filetest::readFile;
using filetest::writeFile;

// Takes over a +1 result for the length of a test.
class Owned {
public:
    explicit Owned(CFTypeRef object = nullptr)
        : m_object(object)
    {
    }
    ~Owned() { reset(); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    void reset(CFTypeRef object = nullptr)
    {
        if (m_object)
            CFRelease(m_object);
        m_object = object;
    }
    CFTypeRef get() const { return m_object; }
    CFURLRef url() const { return static_cast<CFURLRef>(m_object); }
    CFStringRef string() const { return static_cast<CFStringRef>(m_object); }
    CFDataRef data() const { return static_cast<CFDataRef>(m_object); }
    CFArrayRef array() const { return static_cast<CFArrayRef>(m_object); }
    CFDictionaryRef dictionary() const { return static_cast<CFDictionaryRef>(m_object); }
    CFNumberRef number() const { return static_cast<CFNumberRef>(m_object); }
    CFBooleanRef boolean() const { return static_cast<CFBooleanRef>(m_object); }

private:
    CFTypeRef m_object;
};

CFStringRef makeString(const std::string& utf8)
{
    return CFStringCreateWithCString(nullptr, utf8.c_str(), kCFStringEncodingUTF8);
}

std::string text(CFStringRef string) { return string ? string->utf8() : "<null>"; }

// Text of a +1 string, released here.
std::string consume(CFStringRef string)
{
    std::string result = text(string);
    if (string)
        CFRelease(string);
    return result;
}

CFURLRef fileURL(const std::string& path, bool isDirectory = false)
{
    Owned string(makeString(path));
    return CFURLCreateWithFileSystemPath(nullptr, string.string(), kCFURLPOSIXPathStyle, isDirectory);
}

SInt32 int32Of(CFTypeRef number)
{
    SInt32 value = 0;
    EXPECT_TRUE(number && CFNumberGetValue(static_cast<CFNumberRef>(number), kCFNumberSInt32Type, &value));
    return value;
}

// ---- Ownership and arguments -------------------------------------------------------------------

TEST(CFURLTest, CreateAndCopyResultsAreOwnedGetResultsBorrowed)
{
    Owned base(CFURLCreateWithString(nullptr, CFSTR("http://h/a/"), nullptr));
    Owned url(CFURLCreateWithString(nullptr, CFSTR("b?q"), base.url()));
    ASSERT_TRUE(url.get());
    EXPECT_EQ(CFGetTypeID(url.get()), CFURLGetTypeID());
    EXPECT_EQ(CFGetRetainCount(url.get()), 1);
    // The URL keeps its base.
    EXPECT_EQ(CFGetRetainCount(base.get()), 2);
    EXPECT_EQ(CFURLGetBaseURL(url.url()), base.url());
    EXPECT_EQ(text(CFURLGetString(url.url())), "b?q");

    Owned absolute(CFURLCopyAbsoluteURL(url.url()));
    EXPECT_EQ(CFURLGetBaseURL(absolute.url()), nullptr);
    EXPECT_EQ(text(CFURLGetString(absolute.url())), "http://h/a/b?q");
    // An absolute URL is its own absolute form: one more reference to it.
    Owned same(CFURLCopyAbsoluteURL(base.url()));
    EXPECT_EQ(same.get(), base.get());
    EXPECT_EQ(CFGetRetainCount(base.get()), 3);

    Owned copyOfPath(CFURLCopyPath(url.url()));
    EXPECT_EQ(CFGetRetainCount(copyOfPath.get()), 1);
    EXPECT_EQ(text(copyOfPath.string()), "b");
}

TEST(CFURLTest, PartsThroughTheCFace)
{
    Owned url(CFURLCreateWithString(nullptr, CFSTR("ipp://op:pw%21@printer.local:631/printers/Q%201?x#y"), nullptr));
    ASSERT_TRUE(url.get());
    EXPECT_EQ(consume(CFURLCopyScheme(url.url())), "ipp");
    EXPECT_EQ(consume(CFURLCopyResourceSpecifier(url.url())), "?x#y");
    EXPECT_EQ(consume(CFURLCopyNetLocation(url.url())), "op:pw%21@printer.local:631");
    EXPECT_EQ(consume(CFURLCopyUserName(url.url())), "op");
    EXPECT_EQ(consume(CFURLCopyPassword(url.url())), "pw!");
    EXPECT_EQ(consume(CFURLCopyHostName(url.url())), "printer.local");
    EXPECT_EQ(CFURLGetPortNumber(url.url()), 631);
    EXPECT_EQ(consume(CFURLCopyPath(url.url())), "/printers/Q%201");
    EXPECT_EQ(consume(CFURLCopyFileSystemPath(url.url(), kCFURLPOSIXPathStyle)), "/printers/Q 1");
    EXPECT_EQ(consume(CFURLCopyLastPathComponent(url.url())), "Q 1");
    EXPECT_EQ(consume(CFURLCopyPathExtension(url.url())), "<null>");
    EXPECT_FALSE(CFURLHasDirectoryPath(url.url()));

    Owned stream(CFURLCreateWithString(nullptr, CFSTR("stderr:reserved"), nullptr));
    ASSERT_TRUE(stream.get());
    EXPECT_EQ(consume(CFURLCopyScheme(stream.url())), "stderr");
    EXPECT_EQ(consume(CFURLCopyResourceSpecifier(stream.url())), "reserved");
    EXPECT_EQ(CFURLGetPortNumber(stream.url()), -1);
    EXPECT_EQ(consume(CFURLCopyPath(stream.url())), "<null>");

    EXPECT_EQ(CFURLCreateWithString(nullptr, CFSTR("file:///a b"), nullptr), nullptr);
}

TEST(CFURLTest, NullArgumentsGiveEmptyResults)
{
    EXPECT_EQ(CFURLCreateWithString(nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(CFURLCreateWithFileSystemPath(nullptr, nullptr, kCFURLPOSIXPathStyle, false), nullptr);
    EXPECT_EQ(CFURLCreateWithFileSystemPath(nullptr, CFSTR("/tmp"), kCFURLWindowsPathStyle, false), nullptr);
    EXPECT_EQ(CFURLCreateFromFileSystemRepresentation(nullptr, nullptr, 4, false), nullptr);
    EXPECT_EQ(CFURLCopyAbsoluteURL(nullptr), nullptr);
    EXPECT_EQ(CFURLGetString(nullptr), nullptr);
    EXPECT_EQ(CFURLGetBaseURL(nullptr), nullptr);
    EXPECT_EQ(CFURLCopyScheme(nullptr), nullptr);
    EXPECT_EQ(CFURLCopyResourceSpecifier(nullptr), nullptr);
    EXPECT_EQ(CFURLCopyNetLocation(nullptr), nullptr);
    EXPECT_EQ(CFURLCopyUserName(nullptr), nullptr);
    EXPECT_EQ(CFURLCopyPassword(nullptr), nullptr);
    EXPECT_EQ(CFURLCopyHostName(nullptr), nullptr);
    EXPECT_EQ(CFURLGetPortNumber(nullptr), -1);
    EXPECT_EQ(CFURLCopyPath(nullptr), nullptr);
    EXPECT_EQ(CFURLCopyFileSystemPath(nullptr, kCFURLPOSIXPathStyle), nullptr);
    EXPECT_EQ(CFURLCopyLastPathComponent(nullptr), nullptr);
    EXPECT_EQ(CFURLCopyPathExtension(nullptr), nullptr);
    EXPECT_FALSE(CFURLHasDirectoryPath(nullptr));
    EXPECT_EQ(CFURLCreateCopyAppendingPathComponent(nullptr, nullptr, CFSTR("x"), false), nullptr);
    EXPECT_EQ(CFURLCreateCopyDeletingLastPathComponent(nullptr, nullptr), nullptr);
    EXPECT_EQ(CFURLCreateCopyAppendingPathExtension(nullptr, nullptr, CFSTR("x")), nullptr);
    EXPECT_EQ(CFURLCreateCopyDeletingPathExtension(nullptr, nullptr), nullptr);
    EXPECT_EQ(
        CFURLCreateStringByAddingPercentEscapes(nullptr, nullptr, nullptr, nullptr, kCFStringEncodingUTF8), nullptr);
    EXPECT_EQ(CFURLCreateStringByReplacingPercentEscapes(nullptr, nullptr, CFSTR("")), nullptr);
    UInt8 buffer[8];
    EXPECT_FALSE(CFURLGetFileSystemRepresentation(nullptr, true, buffer, sizeof buffer));

    SInt32 error = 0;
    EXPECT_EQ(CFURLCreatePropertyFromResource(nullptr, nullptr, kCFURLFileExists, &error), nullptr);
    EXPECT_EQ(error, kCFURLImproperArgumentsError);
    CFDataRef data = reinterpret_cast<CFDataRef>(1);
    EXPECT_FALSE(CFURLCreateDataAndPropertiesFromResource(nullptr, nullptr, &data, nullptr, nullptr, &error));
    EXPECT_EQ(data, nullptr);
    EXPECT_FALSE(CFURLWriteDataAndPropertiesToResource(nullptr, nullptr, nullptr, &error));
    EXPECT_FALSE(CFURLDestroyResource(nullptr, nullptr));
}

// ---- File-system representations --------------------------------------------------------------

TEST(CFURLTest, FileSystemRepresentationFillsTheCallersBuffer)
{
    const char path[] = "/tmp/caf\xC3\xA9 dir";
    Owned url(
        CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path), sizeof path - 1, true));
    ASSERT_TRUE(url.get());
    EXPECT_EQ(text(CFURLGetString(url.url())), "file:///tmp/caf%C3%A9%20dir/");

    UInt8 exact[sizeof path];
    ASSERT_TRUE(CFURLGetFileSystemRepresentation(url.url(), true, exact, sizeof exact));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(exact)), path);
    // One byte short: no room for the NUL.
    UInt8 tooSmall[sizeof path - 1];
    EXPECT_FALSE(CFURLGetFileSystemRepresentation(url.url(), true, tooSmall, sizeof tooSmall));

    // Without resolving, a relative URL gives its own relative path.
    Owned relative(CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>("a/b"), 3, false));
    ASSERT_TRUE(relative.get());
    UInt8 buffer[4096];
    ASSERT_TRUE(CFURLGetFileSystemRepresentation(relative.url(), false, buffer, sizeof buffer));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer)), "a/b");
    ASSERT_TRUE(CFURLGetFileSystemRepresentation(relative.url(), true, buffer, sizeof buffer));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer)), std::filesystem::current_path().string() + "/a/b");
}

// ---- Percent escapes ---------------------------------------------------------------------------

TEST(CFURLTest, AddingPercentEscapes)
{
    // Escapes are the bytes of each character in the given encoding, in
    // upper-case hexadecimal. Characters outside RFC 3986's unreserved and
    // reserved sets are always escaped, "%" among them.
    struct Case {
        const char* name;
        const char* original;
        const char* leaveUnescaped;
        const char* toEscape;
        CFStringEncoding encoding;
        const char* expected;
    } cases[] = {
        { "illegal characters", "a b<>\"{}|\\^`", nullptr, nullptr, kCFStringEncodingUTF8,
            "a%20b%3C%3E%22%7B%7D%7C%5C%5E%60" },
        { "percent is always escaped", "100%", nullptr, nullptr, kCFStringEncodingUTF8, "100%25" },
        { "reserved characters are legal", "a/b?c=d&e#f[g]@h:i;j", nullptr, nullptr, kCFStringEncodingUTF8,
            "a/b?c=d&e#f[g]@h:i;j" },
        { "legal characters asked for", "a/b?c", nullptr, "/?", kCFStringEncodingUTF8, "a%2Fb%3Fc" },
        { "leaving unescaped wins", "a b/c", " /", "/", kCFStringEncodingUTF8, "a b/c" },
        { "non-ASCII in UTF-8", "é", nullptr, nullptr, kCFStringEncodingUTF8, "%C3%A9" },
        { "non-ASCII in Latin-1", "é", nullptr, nullptr, kCFStringEncodingISOLatin1, "%E9" },
        { "a surrogate pair is one character", "😀", nullptr, nullptr, kCFStringEncodingUTF8, "%F0%9F%98%80" },
        { "unrepresentable", "é", nullptr, nullptr, kCFStringEncodingASCII, "<null>" },
        { "empty", "", nullptr, nullptr, kCFStringEncodingUTF8, "" },
    };
    for (const Case& c : cases) {
        Owned original(makeString(c.original));
        Owned leave(c.leaveUnescaped ? makeString(c.leaveUnescaped) : nullptr);
        Owned escape(c.toEscape ? makeString(c.toEscape) : nullptr);
        EXPECT_EQ(consume(CFURLCreateStringByAddingPercentEscapes(
                      nullptr, original.string(), leave.string(), escape.string(), c.encoding)),
            c.expected)
            << c.name;
    }
}

TEST(CFURLTest, AnElementGivenAsItsOwnLegalCharactersIsEscapedWhole)
{
    // How string escaping of a list of elements calls it: no characters left
    // unescaped, the element itself as the legal characters to escape, UTF-8.
    struct Case {
        const char* element;
        const char* expected;
    } cases[] = {
        { " ", "%20" },
        { "%", "%25" },
        { "/", "%2F" },
        { "ab", "%61%62" },
        { "&amp;", "%26%61%6D%70%3B" },
        { "ü", "%C3%BC" },
    };
    for (const Case& c : cases) {
        Owned element(makeString(c.element));
        EXPECT_EQ(consume(CFURLCreateStringByAddingPercentEscapes(
                      nullptr, element.string(), nullptr, element.string(), kCFStringEncodingUTF8)),
            c.expected)
            << "element \"" << c.element << "\"";
    }
}

TEST(CFURLTest, ReplacingPercentEscapes)
{
    // Escapes decode as UTF-8; a null set leaves every escape, an empty set
    // none.
    struct Case {
        const char* name;
        const char* original;
        const char* leaveEscaped;
        const char* expected;
    } cases[] = {
        { "all escapes", "a%20b%2Fc", "", "a b/c" },
        { "null set decodes nothing", "a%20b", nullptr, "a%20b" },
        { "chosen escapes stay", "a%2Fb%20c%2f", "/", "a%2Fb c%2f" },
        { "UTF-8 sequence", "%C3%A9t%C3%A9", "", "été" },
        { "lower-case hexadecimal", "%c3%a9", "", "é" },
        { "four-byte sequence", "%F0%9F%98%80", "", "😀" },
        { "a sequence left escaped whole", "%C3%A9", "é", "%C3%A9" },
        { "non-ASCII text passes", "é%20", "", "é " },
        { "lone percent", "100%", "", "<null>" },
        { "short escape", "%2", "", "<null>" },
        { "non-hex escape", "%zz", "", "<null>" },
        { "cut sequence", "%C3", "", "<null>" },
        { "continuation byte alone", "%A9", "", "<null>" },
        { "overlong form", "%C0%AF", "", "<null>" },
        { "encoded surrogate", "%ED%A0%80", "", "<null>" },
        { "beyond U+10FFFF", "%F4%90%80%80", "", "<null>" },
        { "sequence broken by a raw character", "%C3x%A9", "", "<null>" },
    };
    for (const Case& c : cases) {
        Owned original(makeString(c.original));
        Owned leave(c.leaveEscaped ? makeString(c.leaveEscaped) : nullptr);
        EXPECT_EQ(
            consume(CFURLCreateStringByReplacingPercentEscapes(nullptr, original.string(), leave.string())), c.expected)
            << c.name;
    }
}

TEST(CFURLTest, EscapingThenReplacingGivesTheOriginalBack)
{
    Owned original(makeString("Grüße % 100/ok? #1 😀"));
    Owned escaped(CFURLCreateStringByAddingPercentEscapes(
        nullptr, original.string(), nullptr, CFSTR("/?#"), kCFStringEncodingUTF8));
    ASSERT_TRUE(escaped.get());
    EXPECT_EQ(consume(CFURLCreateStringByReplacingPercentEscapes(nullptr, escaped.string(), CFSTR(""))),
        text(original.string()));
}

// ---- Resource access ---------------------------------------------------------------------------

class CFURLResourceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(directory.isValid()); }

    // The property `key` of the file at `path`; the error code is kept.
    CFTypeRef property(const std::string& path, CFStringRef key, bool isDirectory = false)
    {
        Owned url(fileURL(path, isDirectory));
        error = 99;
        return CFURLCreatePropertyFromResource(nullptr, url.url(), key, &error);
    }

    filetest::TemporaryDirectory directory;
    SInt32 error = 99;
};

TEST_F(CFURLResourceTest, WritesAndReadsTheContents)
{
    std::string path = directory.path("a file.bin");
    std::string bytes = filetest::patternBytes(70000);
    Owned url(fileURL(path));
    Owned data(CFDataCreate(nullptr, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(CFURLWriteDataAndPropertiesToResource(url.url(), data.data(), nullptr, &error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(readFile(path), bytes);

    CFDataRef read = nullptr;
    CFDictionaryRef properties = reinterpret_cast<CFDictionaryRef>(1);
    ASSERT_TRUE(CFURLCreateDataAndPropertiesFromResource(nullptr, url.url(), &read, &properties, nullptr, &error));
    Owned readOwned(read);
    Owned propertiesOwned(properties);
    EXPECT_EQ(error, 0);
    ASSERT_TRUE(read);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(read)), CFDataGetLength(read)), bytes);
    // With no list asked for, every property of a file comes along.
    ASSERT_TRUE(properties);
    EXPECT_EQ(CFDictionaryGetValue(properties, kCFURLFileExists), kCFBooleanTrue);
    EXPECT_EQ(int32Of(CFDictionaryGetValue(properties, kCFURLFileLength)), 70000);
    EXPECT_TRUE(S_ISREG(int32Of(CFDictionaryGetValue(properties, kCFURLFilePOSIXMode))));
    EXPECT_EQ(CFDictionaryGetValue(properties, kCFURLFileDirectoryContents), nullptr);

    // Writing again truncates in place.
    Owned shorter(CFDataCreate(nullptr, reinterpret_cast<const uint8_t*>("xy"), 2));
    ASSERT_TRUE(CFURLWriteDataAndPropertiesToResource(url.url(), shorter.data(), nullptr, &error));
    EXPECT_EQ(readFile(path), "xy");
}

TEST_F(CFURLResourceTest, PropertiesOfAFile)
{
    std::string path = directory.path("p.txt");
    writeFile(path, "12345");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

    Owned existence(property(path, kCFURLFileExists));
    EXPECT_EQ(existence.get(), kCFBooleanTrue);
    EXPECT_EQ(error, 0);
    Owned length(property(path, kCFURLFileLength));
    EXPECT_EQ(int32Of(length.get()), 5);
    EXPECT_EQ(error, 0);
    Owned mode(property(path, kCFURLFilePOSIXMode));
    EXPECT_EQ(int32Of(mode.get()) & 07777, 0640);
    EXPECT_TRUE(S_ISREG(int32Of(mode.get())));

    Owned unknown(property(path, CFSTR("kCFURLFileOwnerName")));
    EXPECT_EQ(unknown.get(), nullptr);
    EXPECT_EQ(error, kCFURLUnknownPropertyKeyError);
}

TEST_F(CFURLResourceTest, AMissingFile)
{
    std::string path = directory.path("missing");

    // Existence is an answer, not a failure.
    Owned existence(property(path, kCFURLFileExists));
    EXPECT_EQ(existence.get(), kCFBooleanFalse);
    EXPECT_EQ(error, 0);

    for (CFStringRef key : { kCFURLFileLength, kCFURLFilePOSIXMode, kCFURLFileDirectoryContents }) {
        Owned value(property(path, key));
        EXPECT_EQ(value.get(), nullptr) << text(key);
        EXPECT_EQ(error, kCFURLResourceNotFoundError) << text(key);
    }

    Owned url(fileURL(path));
    CFDataRef data = nullptr;
    EXPECT_FALSE(CFURLCreateDataAndPropertiesFromResource(nullptr, url.url(), &data, nullptr, nullptr, &error));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(error, kCFURLResourceNotFoundError);

    // Only the mode, with no data: nothing to apply it to.
    short mode = 0600;
    Owned number(CFNumberCreate(nullptr, kCFNumberSInt16Type, &mode));
    const void* keys[] = { kCFURLFilePOSIXMode };
    const void* values[] = { number.get() };
    Owned properties(
        CFDictionaryCreate(nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    EXPECT_FALSE(CFURLWriteDataAndPropertiesToResource(url.url(), nullptr, properties.dictionary(), &error));
    EXPECT_EQ(error, kCFURLResourceNotFoundError);
    EXPECT_FALSE(exists(path));

    EXPECT_FALSE(CFURLDestroyResource(url.url(), &error));
    EXPECT_EQ(error, kCFURLResourceNotFoundError);

    // A missing parent directory stops a write.
    Owned deep(fileURL(directory.path("no/such/file")));
    Owned data1(CFDataCreate(nullptr, reinterpret_cast<const uint8_t*>("x"), 1));
    EXPECT_FALSE(CFURLWriteDataAndPropertiesToResource(deep.url(), data1.data(), nullptr, &error));
    EXPECT_EQ(error, kCFURLResourceNotFoundError);
}

TEST_F(CFURLResourceTest, WritesThePOSIXModeAlone)
{
    std::string path = directory.path("m");
    writeFile(path, "contents");
    Owned url(fileURL(path));

    // As a 16-bit number, the way a mode read back with its type bits is
    // stored: 0100640 does not fit and turns negative.
    struct Case {
        const char* name;
        int value;
        mode_t expected;
    } cases[] = {
        { "plain permissions", 0600, 0600 },
        { "with the type bits", static_cast<short>(0100640), 0640 },
        { "set-group-id", 02750, 02750 },
    };
    for (const Case& c : cases) {
        short value = static_cast<short>(c.value);
        Owned number(CFNumberCreate(nullptr, kCFNumberSInt16Type, &value));
        const void* keys[] = { kCFURLFilePOSIXMode };
        const void* values[] = { number.get() };
        Owned properties(CFDictionaryCreate(
            nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        EXPECT_TRUE(CFURLWriteDataAndPropertiesToResource(url.url(), nullptr, properties.dictionary(), &error))
            << c.name;
        EXPECT_EQ(error, 0) << c.name;
        EXPECT_EQ(permissionsOf(path), c.expected) << c.name;
    }
    // The data was left alone.
    EXPECT_EQ(readFile(path), "contents");
}

TEST_F(CFURLResourceTest, OnlyTheModeCanBeWritten)
{
    std::string path = directory.path("ro");
    writeFile(path, "x");
    Owned url(fileURL(path));
    int length = 10;
    Owned number(CFNumberCreate(nullptr, kCFNumberSInt32Type, &length));
    struct Case {
        const char* name;
        CFStringRef key;
        CFTypeRef value;
        SInt32 expected;
    } cases[] = {
        { "a readable property", kCFURLFileLength, number.get(), kCFURLPropertyKeyUnavailableError },
        { "existence", kCFURLFileExists, kCFBooleanTrue, kCFURLPropertyKeyUnavailableError },
        { "an unknown key", CFSTR("kCFURLFileOwnerID"), number.get(), kCFURLUnknownPropertyKeyError },
        { "a mode that is no number", kCFURLFilePOSIXMode, CFSTR("0644"), kCFURLImproperArgumentsError },
    };
    for (const Case& c : cases) {
        const void* keys[] = { c.key };
        const void* values[] = { c.value };
        Owned properties(CFDictionaryCreate(
            nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        EXPECT_FALSE(CFURLWriteDataAndPropertiesToResource(url.url(), nullptr, properties.dictionary(), &error))
            << c.name;
        EXPECT_EQ(error, c.expected) << c.name;
    }
    EXPECT_EQ(readFile(path), "x");
    // Neither data nor properties: nothing to write.
    EXPECT_FALSE(CFURLWriteDataAndPropertiesToResource(url.url(), nullptr, nullptr, &error));
    EXPECT_EQ(error, kCFURLImproperArgumentsError);
}

TEST_F(CFURLResourceTest, ListsADirectory)
{
    writeFile(directory.path("b.txt"), "b");
    writeFile(directory.path("a b"), "a");
    writeFile(directory.path("ünï"), "u");
    ASSERT_EQ(::mkdir(directory.path("sub").c_str(), 0755), 0);
    writeFile(directory.path("sub/inner"), "not listed");

    Owned contents(property(directory.path(), kCFURLFileDirectoryContents, true));
    ASSERT_TRUE(contents.get());
    EXPECT_EQ(error, 0);
    ASSERT_EQ(CFGetTypeID(contents.get()), CFArrayGetTypeID());

    Owned directoryURL(fileURL(directory.path(), true));
    std::string prefix = text(CFURLGetString(directoryURL.url()));
    std::vector<std::string> found;
    for (CFIndex i = 0; i < CFArrayGetCount(contents.array()); ++i) {
        auto entry = static_cast<CFURLRef>(CFArrayGetValueAtIndex(contents.array(), i));
        ASSERT_EQ(CFGetTypeID(entry), CFURLGetTypeID());
        EXPECT_EQ(CFURLGetBaseURL(entry), nullptr);
        found.push_back(text(CFURLGetString(entry)));
    }
    // Sorted by name; directories as directory URLs.
    std::vector<std::string> expected
        = { prefix + "a%20b", prefix + "b.txt", prefix + "sub/", prefix + "%C3%BCn%C3%AF" };
    EXPECT_EQ(found, expected);

    // The same without a trailing "/" on the directory's URL.
    Owned again(property(directory.path(), kCFURLFileDirectoryContents, false));
    ASSERT_TRUE(again.get());
    EXPECT_EQ(CFArrayGetCount(again.array()), 4);

    // A file is not a directory.
    Owned ofFile(property(directory.path("b.txt"), kCFURLFileDirectoryContents));
    EXPECT_EQ(ofFile.get(), nullptr);
    EXPECT_EQ(error, kCFURLResourceNotFoundError);

    // All properties of a directory include its contents.
    CFDictionaryRef properties = nullptr;
    EXPECT_TRUE(
        CFURLCreateDataAndPropertiesFromResource(nullptr, directoryURL.url(), nullptr, &properties, nullptr, &error));
    Owned propertiesOwned(properties);
    ASSERT_TRUE(properties);
    EXPECT_TRUE(CFDictionaryGetValue(properties, kCFURLFileDirectoryContents));
    EXPECT_TRUE(S_ISDIR(int32Of(CFDictionaryGetValue(properties, kCFURLFilePOSIXMode))));
}

TEST_F(CFURLResourceTest, ReadsTheAskedPropertiesAndReportsTheFirstFailure)
{
    std::string path = directory.path("f");
    writeFile(path, "abc");
    Owned url(fileURL(path));
    const void* wanted[] = { kCFURLFileLength, CFSTR("kCFURLNoSuchProperty"), kCFURLFileDirectoryContents };
    Owned desired(CFArrayCreate(nullptr, wanted, 3, &kCFTypeArrayCallBacks));
    CFDictionaryRef properties = nullptr;
    EXPECT_FALSE(
        CFURLCreateDataAndPropertiesFromResource(nullptr, url.url(), nullptr, &properties, desired.array(), &error));
    Owned propertiesOwned(properties);
    EXPECT_EQ(error, kCFURLUnknownPropertyKeyError);
    // What could be read is there; nothing else.
    ASSERT_TRUE(properties);
    EXPECT_EQ(CFDictionaryGetCount(properties), 1);
    EXPECT_EQ(int32Of(CFDictionaryGetValue(properties, kCFURLFileLength)), 3);
}

TEST_F(CFURLResourceTest, MakesAndDestroysResources)
{
    // A directory URL with no data makes the directory; again is no error.
    std::string newDirectory = directory.path("new dir");
    Owned directoryURL(fileURL(newDirectory, true));
    Owned empty(CFDictionaryCreate(
        nullptr, nullptr, nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    ASSERT_TRUE(CFURLWriteDataAndPropertiesToResource(directoryURL.url(), nullptr, empty.dictionary(), &error));
    EXPECT_EQ(error, 0);
    struct stat status;
    ASSERT_EQ(::stat(newDirectory.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_TRUE(CFURLWriteDataAndPropertiesToResource(directoryURL.url(), nullptr, empty.dictionary(), &error));

    writeFile(newDirectory + "/inside", "x");
    std::string file = directory.path("100% file");
    writeFile(file, "y");

    Owned fileOwned(fileURL(file));
    EXPECT_TRUE(CFURLDestroyResource(fileOwned.url(), &error));
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(exists(file));

    // A directory goes with what it holds.
    EXPECT_TRUE(CFURLDestroyResource(directoryURL.url(), &error));
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(exists(newDirectory));

    // A symbolic link goes, not what it points at.
    std::string target = directory.path("target");
    std::string link = directory.path("link");
    writeFile(target, "t");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    Owned linkURL(fileURL(link));
    EXPECT_TRUE(CFURLDestroyResource(linkURL.url(), &error));
    EXPECT_FALSE(exists(link));
    EXPECT_TRUE(exists(target));
}

TEST_F(CFURLResourceTest, OnlyFileURLsNameResources)
{
    struct Case {
        const char* text;
        SInt32 expected;
    } cases[] = {
        { "http://localhost/x", kCFURLUnknownSchemeError },
        { "stdout:reserved", kCFURLUnknownSchemeError },
        // A file URL whose path decodes to no usable path.
        { "file:///tmp/%00", kCFURLImproperArgumentsError },
    };
    for (const Case& c : cases) {
        Owned string(makeString(c.text));
        Owned url(CFURLCreateWithString(nullptr, string.string(), nullptr));
        ASSERT_TRUE(url.get()) << c.text;
        Owned value(CFURLCreatePropertyFromResource(nullptr, url.url(), kCFURLFileExists, &error));
        EXPECT_EQ(value.get(), nullptr) << c.text;
        EXPECT_EQ(error, c.expected) << c.text;
        CFDataRef data = nullptr;
        EXPECT_FALSE(CFURLCreateDataAndPropertiesFromResource(nullptr, url.url(), &data, nullptr, nullptr, &error));
        EXPECT_EQ(error, c.expected) << c.text;
        EXPECT_FALSE(CFURLDestroyResource(url.url(), &error)) << c.text;
        EXPECT_EQ(error, c.expected) << c.text;
    }
}

TEST_F(CFURLResourceTest, ARelativeFileURLActsOnItsAbsolutePath)
{
    Owned base(fileURL(directory.path(), true));
    Owned url(CFURLCreateWithString(nullptr, CFSTR("rel%20name.txt"), base.url()));
    ASSERT_TRUE(url.get());
    Owned data(CFDataCreate(nullptr, reinterpret_cast<const uint8_t*>("r"), 1));
    ASSERT_TRUE(CFURLWriteDataAndPropertiesToResource(url.url(), data.data(), nullptr, &error));
    EXPECT_EQ(readFile(directory.path("rel name.txt")), "r");
}

} // namespace
