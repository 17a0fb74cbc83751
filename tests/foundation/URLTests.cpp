#include <PXCore/foundation/FileManager.h>
#include <PXCore/foundation/String.h>
#include <PXCore/foundation/URL.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using px::Ref;
using px::String;
using px::URL;

// A part as text, "<null>" when it is absent, so that a missing part and an
// empty one read differently in a failure message.
std::string text(const String* string) { return string ? string->utf8() : "<null>"; }

Ref<String> str(const std::string& utf8) { return String::withUTF8(utf8); }

Ref<URL> urlFrom(const std::string& string, const URL* base = nullptr) { return URL::withString(str(string), base); }

std::string workingDirectory() { return px::FileManager::defaultManager()->currentDirectoryPath()->utf8(); }

// ---- Validity ---------------------------------------------------------------------------------

TEST(URLTest, AcceptsOnlyTextThatRFC3986Allows)
{
    // Expected values from the RFC 3986 grammar (sections 2 to 4).
    struct Case {
        const char* name;
        const char* text;
        bool valid;
    } cases[] = {
        { "stream destination", "stdout:reserved", true },
        { "standard error stream", "stderr:reserved", true },
        { "http with every authority part", "http://user:secret@www.example.com:8080/a/b?q=1#top", true },
        { "file URL with an escape", "file:///tmp/a%20b", true },
        { "IPv6 host", "http://[::1]:631/printers/Q", true },
        { "mailto", "mailto:someone@example.com", true },
        { "relative path", "relative/path.txt", true },
        { "relative with query", "?x=1", true },
        { "lower-case escape", "a%2fb", true },
        { "space", "file:///tmp/a b", false },
        { "leading space", " http://h/", false },
        { "tab", "http://h/\tx", false },
        { "raw non-ASCII", "file:///tmp/\xC3\xA9", false },
        { "lone percent", "100%", false },
        { "short escape", "a%2", false },
        { "non-hex escape", "a%zz", false },
        { "half-hex escape", "http://h/%G0", false },
        { "letters in the port", "http://h:80x/", false },
        { "unclosed IPv6 literal", "http://[::1/", false },
        { "angle brackets", "http://h/<tag>", false },
        { "double quote", "a\"b", false },
        { "brace", "a{b}", false },
        { "colon in the first segment without a scheme", ":x", false },
        { "scheme starting with a digit", "1http://h/", false },
        { "empty text without a base", "", false },
    };
    for (const Case& c : cases) {
        Ref<URL> url = urlFrom(c.text);
        EXPECT_EQ(url != nullptr, c.valid) << c.name << ": " << c.text;
        if (url) {
            EXPECT_EQ(text(url->string()), c.text) << c.name;
        }
    }
    EXPECT_EQ(URL::withString(nullptr), nullptr);
}

TEST(URLTest, KeepsItsTextWhenTheSourceStringChangesLater)
{
    Ref<String> source = String::mutableWithUTF8("http://h/a");
    Ref<URL> url = URL::withString(source);
    ASSERT_TRUE(url);
    source->appendUTF8("b");
    EXPECT_EQ(text(url->string()), "http://h/a");
    EXPECT_EQ(text(url->path()), "/a");
}

TEST(URLTest, RejectsNonASCIIOutsideTheLatinRange)
{
    // A character above U+00FF must not slip through as its low byte.
    const char16_t withCJK[] = u"http://h/\u6587";
    EXPECT_EQ(URL::withString(String::withCharacters(withCJK, 10)), nullptr);
    const char16_t withNul[] = { u'a', 0, u'b' };
    EXPECT_EQ(URL::withString(String::withCharacters(withNul, 3)), nullptr);
}

// ---- Parts ------------------------------------------------------------------------------------

TEST(URLTest, PartsOfAbsoluteURLs)
{
    // Expected values: the URL's text split by RFC 3986 appendix B; user,
    // password, host and file-system path with escapes decoded.
    struct Case {
        const char* text;
        const char* scheme;
        const char* resourceSpecifier;
        const char* netLocation;
        const char* user;
        const char* password;
        const char* host;
        long port;
        const char* path;
        const char* fileSystemPath;
        const char* lastComponent;
        const char* extension;
        bool directory;
        bool file;
    } cases[] = {
        { "http://us%65r:pa%20ss@www.example.com:8080/dir/file.txt?q=1#frag", "http", "?q=1#frag",
            "us%65r:pa%20ss@www.example.com:8080", "user", "pa ss", "www.example.com", 8080, "/dir/file.txt",
            "/dir/file.txt", "file.txt", "txt", false, false },
        { "http://user@host/", "http", "<null>", "user@host", "user", "<null>", "host", -1, "/", "/", "/", "<null>",
            true, false },
        { "http://host", "http", "<null>", "host", "<null>", "<null>", "host", -1, "", "", "", "<null>", false, false },
        { "http://host:/x#f", "http", "#f", "host:", "<null>", "<null>", "host", -1, "/x", "/x", "x", "<null>", false,
            false },
        { "http://[::1]:631/printers/Q", "http", "<null>", "[::1]:631", "<null>", "<null>", "::1", 631, "/printers/Q",
            "/printers/Q", "Q", "<null>", false, false },
        { "http://h:0000000000080/", "http", "<null>", "h:0000000000080", "<null>", "<null>", "h", 80, "/", "/", "/",
            "<null>", true, false },
        { "http://h:99999999999/", "http", "<null>", "h:99999999999", "<null>", "<null>", "h", -1, "/", "/", "/",
            "<null>", true, false },
        { "file:///tmp/a%20b/", "file", "<null>", "<null>", "<null>", "<null>", "<null>", -1, "/tmp/a%20b/", "/tmp/a b",
            "a b", "<null>", true, true },
        { "file://localhost/etc/hosts", "file", "<null>", "localhost", "<null>", "<null>", "localhost", -1,
            "/etc/hosts", "/etc/hosts", "hosts", "<null>", false, true },
        { "FILE:///tmp/archive.tar.gz", "FILE", "<null>", "<null>", "<null>", "<null>", "<null>", -1,
            "/tmp/archive.tar.gz", "/tmp/archive.tar.gz", "archive.tar.gz", "gz", false, true },
        { "file:///", "file", "<null>", "<null>", "<null>", "<null>", "<null>", -1, "/", "/", "/", "<null>", true,
            true },
        { "file:///home/.profile", "file", "<null>", "<null>", "<null>", "<null>", "<null>", -1, "/home/.profile",
            "/home/.profile", ".profile", "<null>", false, true },
        { "file:///tmp/Gr%C3%BC%C3%9Fe.pdf", "file", "<null>", "<null>", "<null>", "<null>", "<null>", -1,
            "/tmp/Gr%C3%BC%C3%9Fe.pdf", "/tmp/Grüße.pdf", "Grüße.pdf", "pdf", false, true },
        // Stream destinations and other opaque URLs have no path.
        { "stderr:reserved", "stderr", "reserved", "<null>", "<null>", "<null>", "<null>", -1, "<null>", "<null>",
            "<null>", "<null>", false, false },
        { "mailto:someone@example.com", "mailto", "someone@example.com", "<null>", "<null>", "<null>", "<null>", -1,
            "<null>", "<null>", "<null>", "<null>", false, false },
    };
    for (const Case& c : cases) {
        Ref<URL> url = urlFrom(c.text);
        ASSERT_TRUE(url) << c.text;
        EXPECT_EQ(text(url->scheme()), c.scheme) << c.text;
        EXPECT_EQ(text(url->resourceSpecifier()), c.resourceSpecifier) << c.text;
        EXPECT_EQ(text(url->netLocation()), c.netLocation) << c.text;
        EXPECT_EQ(text(url->user()), c.user) << c.text;
        EXPECT_EQ(text(url->password()), c.password) << c.text;
        EXPECT_EQ(text(url->host()), c.host) << c.text;
        EXPECT_EQ(url->port(), c.port) << c.text;
        EXPECT_EQ(text(url->path()), c.path) << c.text;
        EXPECT_EQ(text(url->fileSystemPath()), c.fileSystemPath) << c.text;
        EXPECT_EQ(text(url->lastPathComponent()), c.lastComponent) << c.text;
        EXPECT_EQ(text(url->pathExtension()), c.extension) << c.text;
        EXPECT_EQ(url->hasDirectoryPath(), c.directory) << c.text;
        EXPECT_EQ(url->isFileURL(), c.file) << c.text;
        EXPECT_EQ(text(url->absoluteString()), c.text) << c.text;
        EXPECT_EQ(url->baseURL(), nullptr) << c.text;
    }
}

TEST(URLTest, FileSystemPathIsNullWhenEscapesDoNotDecodeToAPath)
{
    // A NUL cannot be part of a path; %FF alone is not UTF-8.
    Ref<URL> withNul = urlFrom("file:///tmp/a%00b");
    ASSERT_TRUE(withNul);
    EXPECT_EQ(withNul->fileSystemPath(), nullptr);
    EXPECT_FALSE(withNul->fileSystemRepresentation());

    Ref<URL> notUTF8 = urlFrom("file:///tmp/%FF");
    ASSERT_TRUE(notUTF8);
    EXPECT_EQ(notUTF8->fileSystemPath(), nullptr);
    EXPECT_EQ(notUTF8->fileSystemRepresentation(), std::string("/tmp/\xFF"));
    EXPECT_EQ(notUTF8->fileSystemPath(px::URLPathStyle::Windows), nullptr);
}

TEST(URLTest, ARelativeURLTakesItsMissingPartsFromTheBase)
{
    Ref<URL> base = urlFrom("http://u:p@h:81/a/b?bq");
    ASSERT_TRUE(base);
    Ref<URL> url = urlFrom("c%20d.txt?x", base);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->baseURL(), base.get());
    // Own text: the string, the path and what follows the path.
    EXPECT_EQ(text(url->string()), "c%20d.txt?x");
    EXPECT_EQ(text(url->path()), "c%20d.txt");
    EXPECT_EQ(text(url->resourceSpecifier()), "?x");
    // Everything else from the absolute form.
    EXPECT_EQ(text(url->absoluteString()), "http://u:p@h:81/a/c%20d.txt?x");
    EXPECT_EQ(text(url->scheme()), "http");
    EXPECT_EQ(text(url->netLocation()), "u:p@h:81");
    EXPECT_EQ(text(url->user()), "u");
    EXPECT_EQ(text(url->password()), "p");
    EXPECT_EQ(text(url->host()), "h");
    EXPECT_EQ(url->port(), 81);
    EXPECT_EQ(text(url->fileSystemPath()), "/a/c d.txt");
    EXPECT_EQ(url->fileSystemRepresentation(false), std::string("c d.txt"));
    EXPECT_EQ(text(url->lastPathComponent()), "c d.txt");
    EXPECT_EQ(text(url->pathExtension()), "txt");

    Ref<URL> absolute = url->absoluteURL();
    ASSERT_TRUE(absolute);
    EXPECT_EQ(absolute->baseURL(), nullptr);
    EXPECT_EQ(text(absolute->string()), "http://u:p@h:81/a/c%20d.txt?x");
    // An absolute URL is its own absolute form.
    EXPECT_EQ(base->absoluteURL().get(), base.get());
}

TEST(URLTest, ResolvesReferencesAsRFC3986Section5Does)
{
    // Every example of RFC 3986 sections 5.4.1 (normal) and 5.4.2
    // (abnormal), with the strict reading of "http:g".
    Ref<URL> base = urlFrom("http://a/b/c/d;p?q");
    ASSERT_TRUE(base);
    struct Case {
        const char* reference;
        const char* expected;
    } cases[] = {
        { "g:h", "g:h" },
        { "g", "http://a/b/c/g" },
        { "./g", "http://a/b/c/g" },
        { "g/", "http://a/b/c/g/" },
        { "/g", "http://a/g" },
        { "//g", "http://g" },
        { "?y", "http://a/b/c/d;p?y" },
        { "g?y", "http://a/b/c/g?y" },
        { "#s", "http://a/b/c/d;p?q#s" },
        { "g#s", "http://a/b/c/g#s" },
        { "g?y#s", "http://a/b/c/g?y#s" },
        { ";x", "http://a/b/c/;x" },
        { "g;x", "http://a/b/c/g;x" },
        { "g;x?y#s", "http://a/b/c/g;x?y#s" },
        { "", "http://a/b/c/d;p?q" },
        { ".", "http://a/b/c/" },
        { "./", "http://a/b/c/" },
        { "..", "http://a/b/" },
        { "../", "http://a/b/" },
        { "../g", "http://a/b/g" },
        { "../..", "http://a/" },
        { "../../", "http://a/" },
        { "../../g", "http://a/g" },
        { "../../../g", "http://a/g" },
        { "../../../../g", "http://a/g" },
        { "/./g", "http://a/g" },
        { "/../g", "http://a/g" },
        { "g.", "http://a/b/c/g." },
        { ".g", "http://a/b/c/.g" },
        { "g..", "http://a/b/c/g.." },
        { "..g", "http://a/b/c/..g" },
        { "./../g", "http://a/b/g" },
        { "./g/.", "http://a/b/c/g/" },
        { "g/./h", "http://a/b/c/g/h" },
        { "g/../h", "http://a/b/c/h" },
        { "g;x=1/./y", "http://a/b/c/g;x=1/y" },
        { "g;x=1/../y", "http://a/b/c/y" },
        { "g?y/./x", "http://a/b/c/g?y/./x" },
        { "g?y/../x", "http://a/b/c/g?y/../x" },
        { "g#s/./x", "http://a/b/c/g#s/./x" },
        { "g#s/../x", "http://a/b/c/g#s/../x" },
        { "http:g", "http:g" },
    };
    for (const Case& c : cases) {
        Ref<URL> url = urlFrom(c.reference, base);
        ASSERT_TRUE(url) << "reference \"" << c.reference << "\"";
        EXPECT_EQ(text(url->absoluteString()), c.expected) << "reference \"" << c.reference << "\"";
        EXPECT_EQ(text(url->string()), c.reference);
    }
}

TEST(URLTest, ResolvesAgainstABaseThatIsItselfRelative)
{
    Ref<URL> root = urlFrom("file:///srv/");
    Ref<URL> middle = urlFrom("data/", root);
    Ref<URL> leaf = urlFrom("../logs/a.log", middle);
    ASSERT_TRUE(leaf);
    EXPECT_EQ(text(leaf->absoluteString()), "file:///srv/logs/a.log");
    EXPECT_EQ(leaf->baseURL(), middle.get());
    // A text without a base never gets one, and a bad reference stays bad.
    EXPECT_EQ(urlFrom("a b", root), nullptr);
}

TEST(URLTest, ResolutionNeverYieldsTextThatReadsBackDifferently)
{
    // Removing "." from "./a:b" leaves "a:b", which would read as a scheme;
    // a relative base keeps the result relative, so it must stay "./a:b".
    Ref<URL> relativeBase = urlFrom("x");
    ASSERT_TRUE(relativeBase);
    Ref<URL> url = urlFrom("./a:b", relativeBase);
    ASSERT_TRUE(url);
    EXPECT_EQ(text(url->absoluteString()), "./a:b");
    EXPECT_EQ(url->absoluteURL()->scheme(), nullptr);
    EXPECT_EQ(text(url->lastPathComponent()), "a:b");

    // "/.//x" would lose its "/." and turn "x" into a host; the "/." stays,
    // naming the same file as "//x".
    Ref<URL> doubleSlash = urlFrom("/.//x", urlFrom("file:/a"));
    ASSERT_TRUE(doubleSlash);
    EXPECT_EQ(text(doubleSlash->absoluteString()), "file:/.//x");
    EXPECT_EQ(doubleSlash->host(), nullptr);
    EXPECT_EQ(text(doubleSlash->lastPathComponent()), "x");
}

// ---- File-system paths ------------------------------------------------------------------------

TEST(URLTest, FileURLsFromAbsolutePathsRoundTrip)
{
    // Escapes as the platform writes file URLs: "file:///" and the path's
    // UTF-8 bytes, escaping everything a path segment may not hold, and ";".
    struct Case {
        const char* path;
        bool directory;
        const char* expected;
        const char* pathBack;
        const char* lastComponent;
    } cases[] = {
        { "/tmp/a b", false, "file:///tmp/a%20b", "/tmp/a b", "a b" },
        { "/tmp/a b", true, "file:///tmp/a%20b/", "/tmp/a b", "a b" },
        { "/tmp/dir/", false, "file:///tmp/dir", "/tmp/dir", "dir" },
        { "/tmp/100%", false, "file:///tmp/100%25", "/tmp/100%", "100%" },
        { "/tmp/%20", false, "file:///tmp/%2520", "/tmp/%20", "%20" },
        { "/tmp/Grüße.txt", false, "file:///tmp/Gr%C3%BC%C3%9Fe.txt", "/tmp/Grüße.txt", "Grüße.txt" },
        { "/tmp/日本/", true, "file:///tmp/%E6%97%A5%E6%9C%AC/", "/tmp/日本", "日本" },
        { "/tmp/emoji😀", false, "file:///tmp/emoji%F0%9F%98%80", "/tmp/emoji😀", "emoji😀" },
        { "/tmp/a;b?c#d", false, "file:///tmp/a%3Bb%3Fc%23d", "/tmp/a;b?c#d", "a;b?c#d" },
        { "/tmp/[x]{y}|\\^`\"<>", false, "file:///tmp/%5Bx%5D%7By%7D%7C%5C%5E%60%22%3C%3E", "/tmp/[x]{y}|\\^`\"<>",
            "[x]{y}|\\^`\"<>" },
        { "/tmp/x:y@z+&=$,!'()*~-._", false, "file:///tmp/x:y@z+&=$,!'()*~-._", "/tmp/x:y@z+&=$,!'()*~-._",
            "x:y@z+&=$,!'()*~-._" },
        { "/", true, "file:///", "/", "/" },
        { "/", false, "file:///", "/", "/" },
    };
    for (const Case& c : cases) {
        Ref<URL> url = URL::fileURLWithPath(str(c.path), c.directory);
        ASSERT_TRUE(url) << c.path;
        EXPECT_EQ(text(url->string()), c.expected) << c.path;
        EXPECT_EQ(url->baseURL(), nullptr) << c.path;
        EXPECT_EQ(text(url->fileSystemPath()), c.pathBack) << c.path;
        EXPECT_EQ(text(url->lastPathComponent()), c.lastComponent) << c.path;
        EXPECT_EQ(url->hasDirectoryPath(), c.directory || std::string(c.path) == "/") << c.path;
        EXPECT_TRUE(url->isFileURL()) << c.path;
        // The URL's text reads back as the same URL.
        Ref<URL> reread = URL::withString(url->string());
        ASSERT_TRUE(reread) << c.path;
        EXPECT_TRUE(reread->isEqual(url.get())) << c.path;
    }
}

TEST(URLTest, ARelativePathIsReadAgainstTheWorkingDirectory)
{
    std::string cwd = workingDirectory();
    Ref<URL> directory = URL::fileURLWithPath(str(cwd), true);
    ASSERT_TRUE(directory);

    Ref<URL> url = URL::fileURLWithPath(str("sub dir/file:1"), false);
    ASSERT_TRUE(url);
    // The relative text keeps ":" escaped so that "file" cannot read as a scheme.
    EXPECT_EQ(text(url->string()), "sub%20dir/file%3A1");
    ASSERT_TRUE(url->baseURL());
    EXPECT_TRUE(url->baseURL()->isEqual(directory.get()));
    EXPECT_EQ(text(url->absoluteString()), text(directory->string()) + "sub%20dir/file%3A1");
    EXPECT_EQ(text(url->fileSystemPath()), (cwd == "/" ? "" : cwd) + "/sub dir/file:1");
    EXPECT_TRUE(url->isFileURL());

    Ref<URL> here = URL::fileURLWithPath(str("."), true);
    ASSERT_TRUE(here);
    EXPECT_EQ(text(here->absoluteString()), text(directory->string()));

    Ref<URL> explicitBase = urlFrom("file:///opt/");
    Ref<URL> againstBase = URL::fileURLWithPath(str("lib/x.so"), false, px::URLPathStyle::POSIX, explicitBase);
    ASSERT_TRUE(againstBase);
    EXPECT_EQ(againstBase->baseURL(), explicitBase.get());
    EXPECT_EQ(text(againstBase->absoluteString()), "file:///opt/lib/x.so");
}

TEST(URLTest, PathsThatNameNothingGiveNoURL)
{
    EXPECT_EQ(URL::fileURLWithPath(nullptr, false), nullptr);
    EXPECT_EQ(URL::fileURLWithPath(String::empty(), false), nullptr);
    const char16_t withNul[] = { u'/', u'a', 0, u'b' };
    EXPECT_EQ(URL::fileURLWithPath(String::withCharacters(withNul, 4), false), nullptr);
    const char16_t loneSurrogate[] = { u'/', 0xd800 };
    EXPECT_EQ(URL::fileURLWithPath(String::withCharacters(loneSurrogate, 2), false), nullptr);
    EXPECT_EQ(URL::fileURLWithPath(str("/tmp"), false, px::URLPathStyle::HFS), nullptr);
    EXPECT_EQ(URL::fileURLWithFileSystemRepresentation(nullptr, 3, false), nullptr);
    EXPECT_EQ(URL::fileURLWithFileSystemRepresentation("/tmp", -1, false), nullptr);
    EXPECT_EQ(URL::fileURLWithFileSystemRepresentation("/a\0b", 4, false), nullptr);
}

TEST(URLTest, FileSystemRepresentationsNeedNotBeUTF8)
{
    const char bytes[] = "/tmp/\xFF\xFE name";
    Ref<URL> url = URL::fileURLWithFileSystemRepresentation(bytes, sizeof bytes - 1, false);
    ASSERT_TRUE(url);
    EXPECT_EQ(text(url->string()), "file:///tmp/%FF%FE%20name");
    EXPECT_EQ(url->fileSystemRepresentation(), std::string(bytes));
    EXPECT_EQ(url->fileSystemPath(), nullptr);
}

// ---- Path edits ---------------------------------------------------------------------------------

TEST(URLTest, PathEditsMakeNewURLs)
{
    enum Edit { Append, AppendDirectory, DeleteLast, AppendExtension, DeleteExtension };
    // Components and extensions are given unescaped; expected values follow
    // the platform's path edits on URL text.
    struct Case {
        const char* start;
        Edit edit;
        const char* argument;
        const char* expected;
    } cases[] = {
        { "file:///tmp", Append, "a b", "file:///tmp/a%20b" },
        { "file:///tmp/", AppendDirectory, "a b", "file:///tmp/a%20b/" },
        { "file:///tmp", Append, "100%", "file:///tmp/100%25" },
        { "file:///tmp", Append, "é", "file:///tmp/%C3%A9" },
        { "file:///tmp", Append, "a:b", "file:///tmp/a:b" },
        { "file:///tmp", Append, "x/y", "file:///tmp/x/y" },
        { "http://h", Append, "x", "http://h/x" },
        { "http://h/p?q=1#f", Append, "x", "http://h/p/x?q=1#f" },
        { "dir", Append, "a:b", "dir/a:b" },
        { "?q", Append, "a:b", "a%3Ab?q" },
        { "stdout:reserved", Append, "x", "<null>" },
        { "file:///tmp/a/b", DeleteLast, "", "file:///tmp/a/" },
        { "file:///tmp/a/b/", DeleteLast, "", "file:///tmp/a/" },
        { "file:///tmp", DeleteLast, "", "file:///" },
        { "file:///", DeleteLast, "", "file:///../" },
        { "http://h", DeleteLast, "", "http://h/../" },
        { "file:///a/..", DeleteLast, "", "file:///a/../../" },
        { "http://h/a/b?q", DeleteLast, "", "http://h/a/?q" },
        { "b", DeleteLast, "", "./" },
        { "stdout:reserved", DeleteLast, "", "<null>" },
        { "file:///tmp/a", AppendExtension, "txt", "file:///tmp/a.txt" },
        { "file:///tmp/dir/", AppendExtension, "bundle", "file:///tmp/dir.bundle/" },
        { "file:///tmp/a", AppendExtension, "t g", "file:///tmp/a.t%20g" },
        { "http://h/a?x", AppendExtension, "html", "http://h/a.html?x" },
        { "file:///", AppendExtension, "x", "<null>" },
        { "file:///tmp/a", AppendExtension, "", "<null>" },
        { "file:///tmp/a", AppendExtension, "x/y", "<null>" },
        { "file:///tmp/a.tar.gz", DeleteExtension, "", "file:///tmp/a.tar" },
        { "file:///tmp/a.bundle/", DeleteExtension, "", "file:///tmp/a/" },
        { "file:///tmp/.profile", DeleteExtension, "", "file:///tmp/.profile" },
        { "file:///tmp/a.", DeleteExtension, "", "file:///tmp/a." },
        { "file:///tmp.d/a", DeleteExtension, "", "file:///tmp.d/a" },
        { "http://h/a.html?x=1.2", DeleteExtension, "", "http://h/a?x=1.2" },
        { "stdout:reserved", DeleteExtension, "", "<null>" },
    };
    for (const Case& c : cases) {
        Ref<URL> start = urlFrom(c.start);
        ASSERT_TRUE(start) << c.start;
        Ref<URL> result;
        switch (c.edit) {
        case Append:
            result = start->appendingPathComponent(str(c.argument), false);
            break;
        case AppendDirectory:
            result = start->appendingPathComponent(str(c.argument), true);
            break;
        case DeleteLast:
            result = start->deletingLastPathComponent();
            break;
        case AppendExtension:
            result = start->appendingPathExtension(str(c.argument));
            break;
        case DeleteExtension:
            result = start->deletingPathExtension();
            break;
        }
        EXPECT_EQ(result ? text(result->string()) : "<null>", c.expected)
            << c.start << " edit " << c.edit << " \"" << c.argument << "\"";
        // Edits never change the URL they start from.
        EXPECT_EQ(text(start->string()), c.start);
    }
    Ref<URL> url = urlFrom("file:///tmp");
    EXPECT_EQ(url->appendingPathComponent(nullptr, false), nullptr);
    EXPECT_EQ(url->appendingPathExtension(nullptr), nullptr);
}

TEST(URLTest, EditsOfARelativeURLKeepTheBase)
{
    Ref<URL> base = urlFrom("file:///srv/");
    Ref<URL> url = URL::fileURLWithPath(str("rel/f.txt"), false, px::URLPathStyle::POSIX, base);
    ASSERT_TRUE(url);
    Ref<URL> edited = url->deletingPathExtension()->appendingPathExtension(str("pdf"));
    ASSERT_TRUE(edited);
    EXPECT_EQ(text(edited->string()), "rel/f.pdf");
    EXPECT_EQ(edited->baseURL(), base.get());
    EXPECT_EQ(text(edited->fileSystemPath()), "/srv/rel/f.pdf");
}

TEST(URLTest, DeletingThreeComponentsOfABundleExecutableGivesTheBundle)
{
    Ref<URL> executable = URL::fileURLWithPath(str("/Library/Printers/Z Pellix.bundle/Contents/MacOS/ZPellix"), false);
    ASSERT_TRUE(executable);
    Ref<URL> bundle = executable->deletingLastPathComponent()->deletingLastPathComponent()->deletingLastPathComponent();
    ASSERT_TRUE(bundle);
    EXPECT_EQ(text(bundle->string()), "file:///Library/Printers/Z%20Pellix.bundle/");
    EXPECT_EQ(text(bundle->fileSystemPath()), "/Library/Printers/Z Pellix.bundle");
}

// ---- Object -----------------------------------------------------------------------------------

TEST(URLTest, EqualityIsByTextAndBase)
{
    Ref<URL> base = urlFrom("file:///srv/");
    Ref<URL> otherBase = urlFrom("file:///opt/");
    Ref<URL> a = urlFrom("x/y", base);
    Ref<URL> sameAsA = urlFrom("x/y", urlFrom("file:///srv/"));
    Ref<URL> otherBaseA = urlFrom("x/y", otherBase);
    Ref<URL> absolute = urlFrom("file:///srv/x/y");
    Ref<URL> upperCase = urlFrom("FILE:///srv/x/y");

    EXPECT_TRUE(a->isEqual(sameAsA.get()));
    EXPECT_EQ(a->hash(), sameAsA->hash());
    EXPECT_FALSE(a->isEqual(otherBaseA.get()));
    // The same resource written two ways: equal absolute strings, unequal URLs.
    EXPECT_FALSE(a->isEqual(absolute.get()));
    EXPECT_TRUE(a->absoluteString()->isEqual(absolute->string()));
    EXPECT_FALSE(absolute->isEqual(upperCase.get()));
    EXPECT_FALSE(absolute->isEqual(absolute->string()));
    EXPECT_FALSE(absolute->isEqual(nullptr));
}

TEST(URLTest, DescriptionShowsTheText)
{
    EXPECT_EQ(text(urlFrom("stdout:reserved")->description()), "stdout:reserved");
    Ref<URL> relative = urlFrom("a%20b", urlFrom("file:///tmp/"));
    EXPECT_EQ(text(relative->description()), "a%20b -- file:///tmp/");
    EXPECT_EQ(urlFrom("http://h/")->typeID(), URL::staticTypeID());
}

} // namespace
