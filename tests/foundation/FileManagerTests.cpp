/*
 * Exercises the file manager's operations and the whole-file data functions on real files, and
 * checks the outcome mainly through POSIX and std::filesystem calls, so that a fault in the tested
 * code cannot hide itself. The fixture hands each test the default manager and a fresh temporary
 * directory, in which the test first builds files, links and pipes, then calls the manager and
 * inspects what is left on disk. Permission checks depend on the process umask, so the tests
 * concerned pin it for their scope. Several tests run a table of rows through one loop, with
 * SCOPED_TRACE naming the row in a failure.
 */
#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/Data.h>
#include <PXCore/foundation/Date.h>
#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/FileManager.h>
#include <PXCore/foundation/Number.h>
#include <PXCore/foundation/String.h>

#include "FileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using filetest::dataOf;
using filetest::pathString;
using filetest::permissionsOf;
using filetest::readFile;
using filetest::textOf;
using filetest::writeFile;
using px::Array;
using px::Data;
using px::Dictionary;
using px::FileManager;
using px::Number;
using px::Ref;
using px::String;

namespace FileAttribute = px::FileAttribute;
namespace FileType = px::FileType;

// Takes a plain Object rather than a Number so that tests can also pass values of the wrong class.
// Rows of a table use the dictionary after the Ref that made the value is gone, so they rely on
// the dictionary holding its own reference.
Ref<Dictionary> permissionsAttributes(px::Object* value)
{
    return Dictionary::dictionaryWithEntries({ { FileAttribute::posixPermissions(), value } });
}

// A null array gives an empty vector, the same answer as an empty array, so a test that must tell
// the two apart has to check the Ref as well. The cast to String is unchecked: pass only arrays of
// strings.
std::vector<std::string> namesIn(const Array* array)
{
    std::vector<std::string> names;
    if (array) {
        for (px::Object* object : *array)
            names.push_back(static_cast<String*>(object)->utf8());
    }
    return names;
}

// Sets the process's umask for the life of the object.
class ScopedUmask {
public:
    // umask() installs the new mask and returns the old one, so a single call both sets and saves.
    // The mask belongs to the whole process, not to the thread.
    explicit ScopedUmask(mode_t mask)
        : m_previous(::umask(mask))
    {
    }
    // Runs on an early return too, so a failed ASSERT in the test body does not leak the mask into
    // later tests.
    ~ScopedUmask() { ::umask(m_previous); }

private:
    mode_t m_previous;
};

// gtest constructs a new fixture object for each test, so items made by one test are not seen by
// the next, and names such as "file" and "link" can be reused freely.
class FileManagerTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, which keeps the tests from working
    // with paths below a directory that was not made.
    void SetUp() override { ASSERT_TRUE(directory.isValid()); }
    FileManager* manager = FileManager::defaultManager();
    filetest::TemporaryDirectory directory;
};

TEST_F(FileManagerTest, TheDefaultManagerIsOneObject)
{
    ASSERT_NE(manager, nullptr);
    // The fixture fetched its pointer earlier, so this second call shows that repeated calls give
    // the same object.
    EXPECT_EQ(FileManager::defaultManager(), manager);
}

TEST_F(FileManagerTest, ExistenceFollowsLinksAndTellsDirectories)
{
    writeFile(directory.path("file"), "x");
    ASSERT_EQ(::mkdir(directory.path("dir").c_str(), 0755), 0);
    ASSERT_EQ(::symlink(directory.path("file").c_str(), directory.path("linkToFile").c_str()), 0);
    ASSERT_EQ(::symlink(directory.path("dir").c_str(), directory.path("linkToDir").c_str()), 0);
    // Nothing named "gone" is created, so the link itself exists while following it fails.
    ASSERT_EQ(::symlink(directory.path("gone").c_str(), directory.path("dangling").c_str()), 0);
    ASSERT_EQ(::mkfifo(directory.path("fifo").c_str(), 0600), 0);

    struct Row {
        const char* name;
        // Holding a Ref keeps the path alive for the loop, long after the expression that made it
        // has ended.
        Ref<String> path;
        bool exists;
        bool isDirectory;
    };
    // The count of 5 passed with this array takes in the NUL. Cut short at the NUL, the path would
    // read "/tmp", which normally exists, so a false answer shows that the path is refused rather
    // than truncated.
    const char16_t withNul[] = { u'/', u't', u'm', u'p', 0 };
    const Row rows[] = {
        { "a file", directory.string("file"), true, false },
        { "a directory", directory.string("dir"), true, true },
        { "a directory with a trailing slash", directory.string("dir/"), true, true },
        { "a link to a file", directory.string("linkToFile"), true, false },
        { "a link to a directory", directory.string("linkToDir"), true, true },
        { "a link to nothing", directory.string("dangling"), false, false },
        { "a named pipe", directory.string("fifo"), true, false },
        { "a missing item", directory.string("missing"), false, false },
        { "below a file", directory.string("file/inside"), false, false },
        { "the empty path", String::empty(), false, false },
        { "a path with a NUL", String::withCharacters(withNul, 5), false, false },
        { "no path", nullptr, false, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        bool isDirectory = !row.isDirectory; // Must be overwritten either way.
        EXPECT_EQ(manager->fileExistsAtPath(row.path.get(), &isDirectory), row.exists);
        EXPECT_EQ(isDirectory, row.isDirectory);
        // The out parameter may be left off; the answer must be the same without it.
        EXPECT_EQ(manager->fileExistsAtPath(row.path.get()), row.exists);
        EXPECT_EQ(manager->isDirectoryAtPath(row.path.get()), row.isDirectory);
    }
}

// ---- Creating files --------------------------------------------------------------------------

TEST_F(FileManagerTest, CreateFileWritesContentsWithExactPermissions)
{
    // A strict umask would take bits away from a plain open(); the asked-for
    // permissions are set exactly.
    ScopedUmask umask(077);
    // The explicit length is needed because a string built from the bare literal would stop at the
    // NUL after 9 bytes. It counts 9 for the text line with its newline, 1 for the NUL, 6 for
    // "binary" and 1 for 0xff: 17.
    const std::string contents("line one\n\0binary\xff", 17);
    EXPECT_TRUE(manager->createFileAtPath(directory.string("log").get(), dataOf(contents).get(),
        permissionsAttributes(Number::numberWithInt(0777)).get()));
    EXPECT_EQ(readFile(directory.path("log")), contents);
    // Under the 077 mask an ordinary open() asking for 0777 would give 0700, so this value shows
    // that the mask was bypassed.
    EXPECT_EQ(permissionsOf(directory.path("log")), 0777u);

    EXPECT_TRUE(manager->createFileAtPath(directory.string("plain").get(), nullptr, nullptr));
    EXPECT_EQ(readFile(directory.path("plain")), "") << "no contents make an empty file";
    // With no attributes the umask does apply: 0666 & ~077 is 0600.
    EXPECT_EQ(permissionsOf(directory.path("plain")), 0600u) << "0666 less the umask";

    // Only the new file is left in the directory: no temporary names.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(directory.path()))
        left.push_back(entry.path().filename().string());
    // directory_iterator gives entries in no specified order, so they are sorted before the
    // comparison.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string> { "log", "plain" }));
}

TEST_F(FileManagerTest, CreateFileReplacesAFileAndALinkWithoutFollowingIt)
{
    writeFile(directory.path("existing"), "old and longer contents");
    // The new contents are 3 bytes against the old 23, so a write that failed to drop the old tail
    // would show in the comparison.
    EXPECT_TRUE(manager->createFileAtPath(directory.string("existing").get(), dataOf("new").get(), nullptr));
    EXPECT_EQ(readFile(directory.path("existing")), "new");

    // A link planted where the file is to be made must not redirect the
    // write (or the permissions) to its target.
    writeFile(directory.path("precious"), "keep me");
    // These bits differ from the 0777 asked for below, so a permission change that went through
    // the link would be noticed.
    ASSERT_EQ(::chmod(directory.path("precious").c_str(), 0600), 0);
    ASSERT_EQ(::symlink(directory.path("precious").c_str(), directory.path("planted").c_str()), 0);
    EXPECT_TRUE(manager->createFileAtPath(directory.string("planted").get(), dataOf("log").get(),
        permissionsAttributes(Number::numberWithInt(0777)).get()));
    EXPECT_EQ(readFile(directory.path("precious")), "keep me");
    EXPECT_EQ(permissionsOf(directory.path("precious")), 0600u);
    // symlink_status() does not follow links, so this holds only if the link itself was replaced
    // by a regular file. Reading the contents alone could not tell, since a read follows a link.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(directory.path("planted"))));
    EXPECT_EQ(readFile(directory.path("planted")), "log");
}

TEST_F(FileManagerTest, CreateFileFailsCleanly)
{
    struct Row {
        const char* name;
        Ref<String> path;
        Ref<Dictionary> attributes;
    };
    ASSERT_EQ(::mkdir(directory.path("dir").c_str(), 0755), 0);
    // Octal 010000 is the first bit above the 07777 permission range, and -1 covers the other
    // side. The bad attributes come with paths that could otherwise be created, so the attributes
    // alone must cause the failure.
    const Row rows[] = {
        { "a missing parent directory", directory.string("missing/file"), nullptr },
        { "a directory in the way", directory.string("dir"), nullptr },
        { "permissions that are not a number", directory.string("a"),
            permissionsAttributes(String::withUTF8("0644").get()) },
        { "permissions outside the permission bits", directory.string("b"),
            permissionsAttributes(Number::numberWithInt(010000)) },
        { "negative permissions", directory.string("c"), permissionsAttributes(Number::numberWithInt(-1)) },
        { "no path", nullptr, nullptr },
        { "the empty path", String::empty(), nullptr },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(manager->createFileAtPath(row.path.get(), dataOf("x").get(), row.attributes.get()));
    }
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(directory.path()))
        left.push_back(entry.path().filename().string());
    // With a single expected entry no sorting is needed: a stray file would make the vectors
    // differ in length whatever the order.
    EXPECT_EQ(left, (std::vector<std::string> { "dir" })) << "nothing created, no temporary file left";
    // Covers the "directory in the way" row from the inside: the refused write must not have left
    // anything within the directory either.
    EXPECT_TRUE(std::filesystem::is_empty(directory.path("dir")));
}

// ---- Attributes ----------------------------------------------------------------------------------

TEST_F(FileManagerTest, AttributesReportTypeSizeAndPermissions)
{
    writeFile(directory.path("file"), "12345");
    ASSERT_EQ(::chmod(directory.path("file").c_str(), 0640), 0);
    ASSERT_EQ(::mkdir(directory.path("dir").c_str(), 0750), 0);
    // The target is the relative text "file" rather than a full path, which fixes the link's size
    // at 4 bytes wherever the temporary directory lies.
    ASSERT_EQ(::symlink("file", directory.path("link").c_str()), 0);
    ASSERT_EQ(::mkfifo(directory.path("fifo").c_str(), 0600), 0);

    struct Row {
        const char* name;
        const char* item;
        String* type;
        long long permissions; // -1: not checked (a link's own bits)
        long long size; // -1: not checked
    };
    // The pipe is expected to report the unknown type, as opposed to failing. The device row has
    // no item name, since the loop takes /dev/null for it.
    const Row rows[] = {
        { "a regular file", "file", FileType::regular(), 0640, 5 },
        { "a directory", "dir", FileType::directory(), 0750, -1 },
        // The link itself, whose size is the length of its text "file".
        { "a symbolic link", "link", FileType::symbolicLink(), -1, 4 },
        { "a named pipe", "fifo", FileType::unknown(), 0600, 0 },
        { "a character device", nullptr, FileType::characterSpecial(), -1, -1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A null item stands for /dev/null, a character device that exists without the test having
        // to create one, which would take privileges.
        Ref<String> path = row.item ? directory.string(row.item) : String::withUTF8("/dev/null");
        Ref<Dictionary> attributes = manager->attributesOfItemAtPath(path.get());
        // Must be fatal, because the lines below dereference the dictionary.
        ASSERT_TRUE(attributes);
        EXPECT_TRUE(px::objectsEqual(attributes->objectForKey(FileAttribute::type()), row.type));
        // dynamic_cast yields null when the value is of another class, so the assertion below
        // checks the class of both values before they are used.
        auto* permissions = dynamic_cast<Number*>(attributes->objectForKey(FileAttribute::posixPermissions()));
        auto* size = dynamic_cast<Number*>(attributes->objectForKey(FileAttribute::size()));
        ASSERT_TRUE(permissions && size);
        if (row.permissions >= 0) {
            EXPECT_EQ(permissions->longLongValue(), row.permissions);
        }
        if (row.size >= 0) {
            EXPECT_EQ(size->longLongValue(), row.size);
        }
        auto* modified = dynamic_cast<px::Date*>(attributes->objectForKey(FileAttribute::modificationDate()));
        ASSERT_TRUE(modified);
        if (row.item) { // Made by this test, so modified a moment ago.
            // The 60-second tolerance absorbs the whole-second steps of time() and a slow run, yet
            // still rejects a date counted from a different epoch.
            EXPECT_NEAR(modified->timeIntervalSince1970(), static_cast<double>(std::time(nullptr)), 60.0);
        }
    }
    EXPECT_FALSE(manager->attributesOfItemAtPath(directory.string("missing").get()));
    EXPECT_FALSE(manager->attributesOfItemAtPath(nullptr));
}

TEST_F(FileManagerTest, SetAttributesChangesPermissionsOfTheItemItself)
{
    writeFile(directory.path("file"), "x");
    ASSERT_EQ(::chmod(directory.path("file").c_str(), 0600), 0);
    // The logging pattern: made, then opened to everyone, then read back.
    EXPECT_TRUE(manager->setAttributes(
        permissionsAttributes(Number::numberWithInt(0777)).get(), directory.string("file").get()));
    EXPECT_EQ(permissionsOf(directory.path("file")), 0777u);
    Ref<Dictionary> attributes = manager->attributesOfItemAtPath(directory.string("file").get());
    // Reads the bits back through the manager as well, so setting and reporting must agree on the
    // same number.
    EXPECT_EQ(static_cast<Number*>(attributes->objectForKey(FileAttribute::posixPermissions()))->intValue(), 0777);

    ASSERT_EQ(::mkdir(directory.path("dir").c_str(), 0700), 0);
    EXPECT_TRUE(manager->setAttributes(
        permissionsAttributes(Number::numberWithInt(0755)).get(), directory.string("dir").get()));
    EXPECT_EQ(permissionsOf(directory.path("dir")), 0755u);

    // A link is refused, and its target keeps its bits.
    ASSERT_EQ(::chmod(directory.path("file").c_str(), 0600), 0);
    ASSERT_EQ(::symlink(directory.path("file").c_str(), directory.path("link").c_str()), 0);
    EXPECT_FALSE(manager->setAttributes(
        permissionsAttributes(Number::numberWithInt(0777)).get(), directory.string("link").get()));
    EXPECT_EQ(permissionsOf(directory.path("file")), 0600u);

    EXPECT_FALSE(manager->setAttributes(
        permissionsAttributes(Number::numberWithInt(0644)).get(), directory.string("missing").get()));
    // The value here is a Data object, so the key is present but its class is wrong.
    EXPECT_FALSE(
        manager->setAttributes(permissionsAttributes(px::Data::data().get()).get(), directory.string("file").get()))
        << "a value that is no number";
    // A null dictionary is a failure, whereas the empty one further down succeeds. The check
    // between them confirms that the refused calls left the file's bits at 0600.
    EXPECT_FALSE(manager->setAttributes(nullptr, directory.string("file").get()));
    EXPECT_EQ(permissionsOf(directory.path("file")), 0600u);
    EXPECT_TRUE(manager->setAttributes(Dictionary::dictionary().get(), directory.string("file").get()))
        << "nothing asked of an existing item";
}

// ---- Removing -------------------------------------------------------------------------------------

TEST_F(FileManagerTest, RemoveDeletesFilesLinksAndWholeTreesButNothingOutside)
{
    // Outside the tree: a directory that a link inside the tree points at.
    ASSERT_EQ(::mkdir(directory.path("outside").c_str(), 0755), 0);
    // This file is the witness: a removal that descended through the link would delete it.
    writeFile(directory.path("outside/keep"), "keep");

    // The tree mixes the cases a recursive removal has to handle: nested and empty directories, a
    // hidden file, a link to a directory and a pipe. Missing one of them would leave its parent
    // non-empty, and rmdir() refuses a non-empty directory.
    ASSERT_EQ(::mkdir(directory.path("tree").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(directory.path("tree/a").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(directory.path("tree/a/b").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(directory.path("tree/empty").c_str(), 0755), 0);
    writeFile(directory.path("tree/top"), "1");
    writeFile(directory.path("tree/a/b/deep"), "2");
    writeFile(directory.path("tree/a/.hidden"), "3");
    ASSERT_EQ(::symlink(directory.path("outside").c_str(), directory.path("tree/a/toOutside").c_str()), 0);
    ASSERT_EQ(::mkfifo(directory.path("tree/fifo").c_str(), 0600), 0);

    EXPECT_TRUE(manager->removeItemAtPath(directory.string("tree").get()));
    // The helper uses lstat(), so a leftover link would count as existing even if its target were
    // gone.
    EXPECT_FALSE(filetest::exists(directory.path("tree")));
    EXPECT_EQ(readFile(directory.path("outside/keep")), "keep") << "the removal followed a link";

    // The same question at the top level: here the path handed to the manager is itself a link to
    // a directory.
    ASSERT_EQ(::symlink(directory.path("outside").c_str(), directory.path("link").c_str()), 0);
    EXPECT_TRUE(manager->removeItemAtPath(directory.string("link").get()));
    EXPECT_FALSE(filetest::exists(directory.path("link")));
    EXPECT_TRUE(filetest::exists(directory.path("outside/keep"))) << "removing a link leaves its target";

    EXPECT_TRUE(manager->removeItemAtPath(directory.string("outside/keep").get()));
    EXPECT_FALSE(filetest::exists(directory.path("outside/keep")));
    // Removing the same path again reports failure, so callers cannot treat a missing item as
    // successfully removed.
    EXPECT_FALSE(manager->removeItemAtPath(directory.string("outside/keep").get())) << "nothing left to remove";
    EXPECT_FALSE(manager->removeItemAtPath(nullptr));
}

// ---- Directories ------------------------------------------------------------------------------------

TEST_F(FileManagerTest, DirectoryContentsAreSortedNamesWithoutDotEntries)
{
    // The names are created out of order, so a sorted listing is not simply the order of creation.
    for (const char* name : { "b", "a", "C", ".hidden", "a b", "\xc3\xa9t\xc3\xa9" })
        writeFile(directory.path(name), "");
    ASSERT_EQ(::mkdir(directory.path("sub").c_str(), 0755), 0);
    Ref<Array> contents = manager->contentsOfDirectoryAtPath(pathString(directory.path()).get());
    ASSERT_TRUE(contents);
    // Byte order of the UTF-8 names: upper case before lower, "é" (0xc3…) last.
    EXPECT_EQ(namesIn(contents.get()),
        (std::vector<std::string> { ".hidden", "C", "a", "a b", "b", "sub", "\xc3\xa9t\xc3\xa9" }));

    // namesIn() would also give an empty vector for a null listing, so the next line checks the
    // Ref itself.
    EXPECT_TRUE(namesIn(manager->contentsOfDirectoryAtPath(directory.string("sub").get()).get()).empty());
    EXPECT_TRUE(manager->contentsOfDirectoryAtPath(directory.string("sub").get())) << "empty, not null";
    EXPECT_FALSE(manager->contentsOfDirectoryAtPath(directory.string("a").get())) << "a file";
    EXPECT_FALSE(manager->contentsOfDirectoryAtPath(directory.string("missing").get()));
    EXPECT_FALSE(manager->contentsOfDirectoryAtPath(nullptr));
}

TEST_F(FileManagerTest, CreateDirectoryWithAndWithoutIntermediates)
{
    EXPECT_FALSE(manager->createDirectoryAtPath(directory.string("x/y/z").get(), false)) << "parents missing";
    // The refused call must not leave the first part of the path behind.
    EXPECT_FALSE(filetest::exists(directory.path("x")));

    EXPECT_TRUE(manager->createDirectoryAtPath(directory.string("x/y/z").get(), true));
    EXPECT_TRUE(std::filesystem::is_directory(directory.path("x/y/z")));
    EXPECT_TRUE(manager->createDirectoryAtPath(directory.string("x/y/z").get(), true)) << "existing counts as made";
    // The flag changes more than the handling of parents: without it an existing directory is an
    // error, with it a success.
    EXPECT_FALSE(manager->createDirectoryAtPath(directory.string("x/y/z").get(), false)) << "must not exist";
    // Here x and x/y already exist, so w is the one directory to be made.
    EXPECT_TRUE(manager->createDirectoryAtPath(directory.string("x//y/w/").get(), true))
        << "repeated and trailing slashes";
    EXPECT_TRUE(std::filesystem::is_directory(directory.path("x/y/w")));

    writeFile(directory.path("file"), "");
    EXPECT_FALSE(manager->createDirectoryAtPath(directory.string("file").get(), true)) << "a file in the way";
    // The obstacle is now a parent instead of the last component; asking for intermediates must
    // not replace the file.
    EXPECT_FALSE(manager->createDirectoryAtPath(directory.string("file/sub").get(), true));

    // With this mask a plain mkdir() asking for 0777 would give 0755, so the 0777 found below
    // shows that the requested bits were set exactly.
    ScopedUmask umask(022);
    EXPECT_TRUE(manager->createDirectoryAtPath(
        directory.string("shared").get(), false, permissionsAttributes(Number::numberWithInt(0777)).get()));
    EXPECT_EQ(permissionsOf(directory.path("shared")), 0777u);
}

TEST_F(FileManagerTest, CurrentDirectoryIsTheProcessWorkingDirectory)
{
    Ref<String> current = manager->currentDirectoryPath();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->utf8(), std::filesystem::current_path().string());
}

// ---- Whole files as data ----------------------------------------------------------------------------

TEST_F(FileManagerTest, WholeFilesRoundTripAsData)
{
    // 196613 bytes, which is no multiple of 65536: code that works in blocks of that size has to
    // deal with a last piece of 5 bytes.
    const std::string bytes = filetest::patternBytes(3 * 65536 + 5);
    for (bool atomically : { true, false }) {
        SCOPED_TRACE(atomically ? "atomically" : "in place");
        Ref<String> path = directory.string(atomically ? "atomic" : "inPlace");
        EXPECT_TRUE(px::writeDataToFile(dataOf(bytes).get(), path.get(), atomically));
        Ref<Data> read = px::dataWithContentsOfFile(path.get());
        ASSERT_TRUE(read);
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings on failure,
        // nearly 200 KB each.
        EXPECT_TRUE(textOf(read.get()) == bytes);
        // Writes to the same path again, so the long contents must vanish entirely in both modes.
        EXPECT_TRUE(px::writeDataToFile(Data::data().get(), path.get(), atomically));
        // textOf() answers "<null>" for null data, so an empty text also proves that reading an
        // empty file gives a Data object.
        EXPECT_EQ(textOf(px::dataWithContentsOfFile(path.get()).get()), "") << "replaced by empty data";
    }
    EXPECT_FALSE(px::dataWithContentsOfFile(directory.string("missing").get()));
    EXPECT_FALSE(px::dataWithContentsOfFile(pathString(directory.path()).get())) << "a directory";
    EXPECT_FALSE(px::dataWithContentsOfFile(nullptr));
    // Null data is an error, unlike the empty data above, and must not create the file.
    EXPECT_FALSE(px::writeDataToFile(nullptr, directory.string("none").get(), true));
    EXPECT_FALSE(filetest::exists(directory.path("none")));
    EXPECT_FALSE(px::writeDataToFile(dataOf("x").get(), directory.string("missing/file").get(), false));
}

TEST_F(FileManagerTest, AtomicWritingReplacesTheFileInPlaceWritingDoesNot)
{
    // A second name for the same file shows the difference: writing in place
    // changes what both names see; an atomic write puts a new file under one
    // name and leaves the other with the old contents.
    writeFile(directory.path("file"), "old");
    // link() makes a hard link: both names refer to one inode until one of them is replaced.
    ASSERT_EQ(::link(directory.path("file").c_str(), directory.path("otherName").c_str()), 0);

    EXPECT_TRUE(px::writeDataToFile(dataOf("in place").get(), directory.string("file").get(), false));
    EXPECT_EQ(readFile(directory.path("otherName")), "in place");

    EXPECT_TRUE(px::writeDataToFile(dataOf("atomic").get(), directory.string("file").get(), true));
    EXPECT_EQ(readFile(directory.path("file")), "atomic");
    // The other name keeps what the in-place step wrote, not "old", because the two names parted
    // at the atomic write.
    EXPECT_EQ(readFile(directory.path("otherName")), "in place");
}

} // namespace
