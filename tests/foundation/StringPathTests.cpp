/*
 * Checks the path operations of String against tables of literal expected results. Most tests walk
 * their rows, build the receiver from UTF-8, call the operations and compare the results as
 * std::string, naming the row's path when one differs. Tilde expansion and standardizing depend on
 * HOME, so their tests run in a fixture that saves the variable beforehand and restores it
 * afterwards, whatever the test did to it.
 */
#include <PXCore/foundation/String.h>

#include <PXCore/foundation/Array.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace {

using px::Ref;
using px::String;

// Callers dereference the result unchecked, so pass only valid UTF-8 here.
Ref<String> S(const char* utf8) { return String::withUTF8(utf8); }

// A null result becomes the text "(null)", so a table row can expect one and a failed comparison
// can print it without a crash.
std::string text(const String* string) { return string ? string->utf8() : std::string("(null)"); }

// One input and the results of four separate operations on it. The rows are filled by position, so
// reordering these fields silently changes what each column means.
struct ComponentCase {
    const char* path;
    const char* lastPathComponent;
    const char* pathExtension;
    const char* deletingLastPathComponent;
    const char* deletingPathExtension;
};

// Most rows are the examples of the platform's documentation of these
// operations ("/tmp/scratch.tiff", "/tmp/lock/", "scratch..tiff", "/");
// the hidden-file rows (".tiff") follow the rule that a leading dot starts
// a name, not an extension.
TEST(StringPath, SplitsComponentsAndExtensions)
{
    // Only the last dot counts: "/tmp/scratch..tiff" loses ".tiff" and keeps "/tmp/scratch.". A
    // final dot gives an empty extension but is still removed, so "file." becomes "file". Trailing
    // slashes are ignored, which is why "scratch.bundle/" has the extension "bundle". Slashes
    // inside the path stay when there is no extension to delete: "a//b" comes back unchanged.
    const ComponentCase cases[] = {
        { "/tmp/scratch.tiff", "scratch.tiff", "tiff", "/tmp", "/tmp/scratch" },
        { "/tmp/scratch", "scratch", "", "/tmp", "/tmp/scratch" },
        { "/tmp/lock/", "lock", "", "/tmp", "/tmp/lock" },
        { "/tmp/", "tmp", "", "/", "/tmp" },
        { "/tmp", "tmp", "", "/", "/tmp" },
        { "/", "/", "", "/", "/" },
        { "//", "/", "", "/", "/" },
        { "", "", "", "", "" },
        { "scratch.tiff", "scratch.tiff", "tiff", "", "scratch" },
        { "scratch///", "scratch", "", "", "scratch" },
        { "scratch.bundle/", "scratch.bundle", "bundle", "", "scratch" },
        { "/tmp/scratch..tiff", "scratch..tiff", "tiff", "/tmp", "/tmp/scratch." },
        { ".scratch.tiff", ".scratch.tiff", "tiff", "", ".scratch" },
        { ".tiff", ".tiff", "", "", ".tiff" },
        { "/tmp/.tiff", ".tiff", "", "/tmp", "/tmp/.tiff" },
        { "file.", "file.", "", "", "file" },
        { "a.b/c", "c", "", "a.b", "a.b/c" },
        { "a//b", "b", "", "a", "a//b" },
        { "//a", "a", "", "/", "//a" },
        { "/a/b.tar.gz", "b.tar.gz", "gz", "/a", "/a/b.tar" },
    };
    for (const auto& row : cases) {
        Ref<String> path = S(row.path);
        // The temporary Ref lives until the end of the statement, so text() can copy the
        // characters before the result is released.
        EXPECT_EQ(text(path->lastPathComponent().get()), row.lastPathComponent) << '"' << row.path << '"';
        EXPECT_EQ(text(path->pathExtension().get()), row.pathExtension) << '"' << row.path << '"';
        EXPECT_EQ(text(path->stringByDeletingLastPathComponent().get()), row.deletingLastPathComponent)
            << '"' << row.path << '"';
        EXPECT_EQ(text(path->stringByDeletingPathExtension().get()), row.deletingPathExtension)
            << '"' << row.path << '"';
    }
}

// The filter bundle is found by removing three components of the
// executable's path (…/Name.bundle/Contents/MacOS/Name).
TEST(StringPath, RemovingThreeComponentsFindsTheBundle)
{
    Ref<String> path = S("/a/F.bundle/Contents/MacOS/F");
    // Each pass drops one component: first F, then MacOS, then Contents, which leaves
    // "/a/F.bundle".
    for (int i = 0; i < 3; ++i)
        path = path->stringByDeletingLastPathComponent();
    EXPECT_EQ(text(path.get()), "/a/F.bundle");
}

// The same argument is used twice, once as a component and once as an extension, so one row shows
// how differently the two operations treat it.
struct AppendCase {
    const char* path;
    const char* argument;
    const char* appendingComponent;
    const char* appendingExtension; // "(null)": not a valid extension
};

TEST(StringPath, AppendsComponentsAndExtensions)
{
    // Slashes at the joint and inside the argument collapse for a component: "/tmp//" plus
    // "/scratch/" gives "/tmp/scratch". An extension is attached after the path's trailing slashes
    // are dropped, so "/tmp/" plus "scratch" gives "/tmp.scratch", and an empty extension adds
    // just the dot. The extension is refused with null when the path is "/" or empty, or when the
    // argument contains a slash.
    const AppendCase cases[] = {
        { "/tmp", "scratch.tiff", "/tmp/scratch.tiff", "/tmp.scratch.tiff" },
        { "/tmp/", "scratch", "/tmp/scratch", "/tmp.scratch" },
        { "/", "scratch", "/scratch", "(null)" },
        { "", "scratch", "scratch", "(null)" },
        { "/tmp", "", "/tmp", "/tmp." },
        { "/tmp//", "/scratch/", "/tmp/scratch", "(null)" },
        { "a", "b//c", "a/b/c", "(null)" },
        { "/tmp/scratch.old", "tiff", "/tmp/scratch.old/tiff", "/tmp/scratch.old.tiff" },
        { "/tmp/scratch.", "tiff", "/tmp/scratch./tiff", "/tmp/scratch..tiff" },
        { "", "", "", "(null)" },
    };
    for (const auto& row : cases) {
        Ref<String> path = S(row.path);
        Ref<String> argument = S(row.argument);
        EXPECT_EQ(text(path->stringByAppendingPathComponent(argument.get()).get()), row.appendingComponent)
            << '"' << row.path << "\" + \"" << row.argument << '"';
        EXPECT_EQ(text(path->stringByAppendingPathExtension(argument.get()).get()), row.appendingExtension)
            << '"' << row.path << "\" + \"" << row.argument << '"';
    }
    // A null argument gives a null result in both operations and raises nothing.
    EXPECT_FALSE(S("/tmp")->stringByAppendingPathComponent(nullptr));
    EXPECT_FALSE(S("/tmp")->stringByAppendingPathExtension(nullptr));
}

TEST(StringPath, ListsComponents)
{
    struct Row {
        const char* path;
        std::vector<std::string> components;
    };
    // Leading slashes count as a single "/" component, and a slash after the last name adds
    // another, so "/tmp/" lists "/", "tmp", "/". A path of slashes alone gives just one, and runs
    // between names add nothing.
    const Row rows[] = {
        { "tmp/scratch", { "tmp", "scratch" } },
        { "/tmp/scratch", { "/", "tmp", "scratch" } },
        { "/tmp/", { "/", "tmp", "/" } },
        { "/", { "/" } },
        { "///", { "/" } },
        { "a//b", { "a", "b" } },
        { "//a", { "/", "a" } },
        { "", {} },
    };
    for (const auto& row : rows) {
        Ref<px::Array> components = S(row.path)->pathComponents();
        // The empty path must give an empty array, not null. The loop below dereferences the
        // result, so a null has to stop the test here.
        ASSERT_TRUE(components) << row.path;
        std::vector<std::string> got;
        // An element that is not a String casts to null and shows up as "(null)" in the
        // comparison.
        for (px::Object* component : *components)
            got.push_back(text(dynamic_cast<String*>(component)));
        EXPECT_EQ(got, row.components) << '"' << row.path << '"';
    }
}

TEST(StringPath, AbsolutePaths)
{
    EXPECT_TRUE(S("/tmp")->isAbsolutePath());
    // A leading tilde counts as absolute even before it is expanded.
    EXPECT_TRUE(S("~/x")->isAbsolutePath());
    EXPECT_FALSE(S("tmp")->isAbsolutePath());
    EXPECT_FALSE(S("")->isAbsolutePath());
}

// Sets HOME for one test and puts the old value back.
class StringPathWithHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The value is copied because the pointer from getenv may not survive the setenv calls in
        // the tests.
        if (const char* home = std::getenv("HOME"))
            m_saved = home;
    }
    void TearDown() override
    {
        if (m_saved)
            setenv("HOME", m_saved->c_str(), 1);
        else
            unsetenv("HOME");
    }

private:
    // Empty means HOME was not set at all, which differs from being set to an empty string:
    // TearDown then removes the variable.
    std::optional<std::string> m_saved;
};

TEST_F(StringPathWithHome, ExpandsTilde)
{
    // The trailing slash is deliberate: expanding "~" must still give "/home/tester" without it.
    setenv("HOME", "/home/tester/", 1);
    struct Row {
        const char* path;
        const char* expanded;
    };
    // Only a tilde at the start is expanded, and one naming an unknown user leaves the path as it
    // is. An expanded path also has its slashes tidied: "~/Library//Logs/" loses the double and
    // the final slash.
    const Row rows[] = {
        { "~", "/home/tester" },
        { "~/", "/home/tester" },
        { "~/Library//Logs/", "/home/tester/Library/Logs" },
        { "/tmp/~", "/tmp/~" },
        { "a~", "a~" },
        { "~no-such-user-px/x", "~no-such-user-px/x" },
        { "", "" },
    };
    for (const auto& row : rows)
        EXPECT_EQ(text(S(row.path)->stringByExpandingTildeInPath().get()), row.expanded) << '"' << row.path << '"';

    // "~user" and, without HOME, "~" come from the password database.
    passwd* root = getpwnam("root");
    ASSERT_TRUE(root);
    EXPECT_EQ(text(S("~root/x")->stringByExpandingTildeInPath().get()), std::string(root->pw_dir) + "/x");
    unsetenv("HOME");
    // getpwuid may reuse the storage that root points into, so root must not be read from here on.
    passwd* me = getpwuid(getuid());
    ASSERT_TRUE(me);
    EXPECT_EQ(text(S("~")->stringByExpandingTildeInPath().get()), me->pw_dir);
}

// The tilde is resolved along with the dots: "~/x/../y" is absolute once expanded, so ".." removes
// x and "/home/tester/y" remains. At the root ".." has nothing to remove, so "/../a" becomes "/a".
// A leading "./" is dropped, but "." alone stays because nothing else would be left.
TEST_F(StringPathWithHome, StandardizesPaths)
{
    setenv("HOME", "/home/tester", 1);
    struct Row {
        const char* path;
        const char* standardized;
    };
    // Only absolute paths resolve ".."; a relative path keeps it, since what
    // it refers to is not known without the current directory.
    const Row rows[] = {
        { "/a/./b//c/", "/a/b/c" },
        { "/a/b/../c", "/a/c" },
        { "/../a", "/a" },
        { "/a/..", "/" },
        { "/.", "/" },
        { "a/../b", "a/../b" },
        { "./a", "a" },
        { ".", "." },
        { "~/x/../y", "/home/tester/y" },
        { "", "" },
    };
    for (const auto& row : rows)
        EXPECT_EQ(text(S(row.path)->stringByStandardizingPath().get()), row.standardized) << '"' << row.path << '"';
}

} // namespace
