/*
 * Exercises px::FileHandle against real files, pipes, socket pairs and devices, and checks the
 * results through direct system calls, so the class is not judged by its own answers alone. The
 * tests share a fixture that gives them a temporary directory and a time limit, while small
 * helpers open, fill and close the raw descriptors. They go from opening at a path, through who
 * closes a descriptor, to reading, writing, positions, and finally the standard streams, the null
 * device and descriptions. Where a thread feeds or drains the other end, the test joins it before
 * looking at what the thread produced.
 */
#include <PXCore/foundation/Data.h>
#include <PXCore/foundation/FileHandle.h>
#include <PXCore/foundation/String.h>

#include "FileTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using filetest::dataOf;
using filetest::patternBytes;
using filetest::readFile;
using filetest::textOf;
using filetest::writeFile;
using px::Data;
using px::FileHandle;
using px::Ref;
using px::String;

// F_GETFD reads the descriptor's flags and changes nothing; it fails when the number is not open.
// The answer is about the number, not about what once stood behind it, so ask before anything else
// can open a descriptor and be given the same number.
bool isOpenDescriptor(int descriptor) { return ::fcntl(descriptor, F_GETFD) != -1; }

// Both ends of a pipe, closed at the end of the test unless taken.
struct Pipe {
    // EXPECT rather than ASSERT, because ASSERT returns from the enclosing function in a way a
    // constructor does not allow. After a failure the test goes on.
    Pipe() { EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0); }
    ~Pipe()
    {
        closeReader();
        closeWriter();
    }
    // Setting the end to -1 makes a second call, including the one from the destructor, do
    // nothing. Without it the same number would be closed twice, and by then it could belong to
    // another descriptor.
    void closeReader()
    {
        if (ends[0] >= 0)
            ::close(ends[0]);
        ends[0] = -1;
    }
    void closeWriter()
    {
        if (ends[1] >= 0)
            ::close(ends[1]);
        ends[1] = -1;
    }
    int reader() const { return ends[0]; }
    int writer() const { return ends[1]; }
    // Index 0 is the end to read from and 1 the end to write to, as pipe2 fills them. A test that
    // lets a handle close one of them must set it to -1 itself, since the handle knows nothing of
    // this array.
    int ends[2] = { -1, -1 };
};

// Puts the bytes in without going through FileHandle. A single write may take just a part, so it
// goes on from what was done. The ASSERT leaves this function alone: the caller carries on after a
// failure, though the test is marked as failed.
void writeAllRaw(int descriptor, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t count = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        ASSERT_GT(count, 0) << "raw write failed: " << errno;
        done += static_cast<size_t>(count);
    }
}

class FileHandleTest : public ::testing::Test {
protected:
    // Several faults show as a read or write that never returns. The alarm's
    // default action ends the process, so such a test fails (named as the
    // last one started) instead of hanging the run.
    void SetUp() override
    {
        ::alarm(WatchdogSeconds);
        // A fatal failure here keeps the test body from running, so the tests can use the
        // directory without checking it again.
        ASSERT_TRUE(directory.isValid());
    }
    void TearDown() override { ::alarm(0); }

    // Counted in seconds and started afresh for each test, because SetUp runs before each one. A
    // test with many rows or threads has to finish all of them within this one limit.
    static constexpr unsigned WatchdogSeconds = 30;
    filetest::TemporaryDirectory directory;
};

// ---- Opening at a path ------------------------------------------------------------------

enum class Opener { Reading, Writing, Updating };

// Lets the table below choose an opener by value. All three take the same path and link rule, and
// a null path is handed on as it is.
Ref<FileHandle> openWith(Opener opener, const String* path, FileHandle::SymbolicLinks links)
{
    switch (opener) {
    case Opener::Reading:
        return FileHandle::fileHandleForReadingAtPath(path, links);
    case Opener::Writing:
        return FileHandle::fileHandleForWritingAtPath(path, links);
    case Opener::Updating:
        return FileHandle::fileHandleForUpdatingAtPath(path, links);
    }
    // Reached just for a value outside the enumeration. The switch has no default, so a compiler
    // can still warn when a new Opener is added without a case.
    return nullptr;
}

TEST_F(FileHandleTest, OpeningAtPathGivesAHandleOnlyForAnExistingFile)
{
    // Each row prepares the item named "item" (or nothing) and says whether
    // the opener must give a handle. None of the openers may create, replace
    // or truncate anything: the item is compared before and after.
    using Prepare = void (*)(const filetest::TemporaryDirectory&);
    // One combination of item, opener and link rule. The prepare step is a plain function pointer,
    // which works because the lambdas below capture nothing and get their directory as an
    // argument.
    struct Row {
        const char* name;
        Prepare prepare;
        Opener opener;
        FileHandle::SymbolicLinks links;
        bool expectHandle;
        // Set for rows whose outcome depends on permission bits; these are skipped when the tests
        // run as root.
        bool needsUnprivilegedUser;
    };
    constexpr auto follow = FileHandle::SymbolicLinks::Follow;
    constexpr auto noFollow = FileHandle::SymbolicLinks::DoNotFollow;
    Prepare nothing = [](const filetest::TemporaryDirectory&) {};
    Prepare regularFile = [](const filetest::TemporaryDirectory& d) { writeFile(d.path("item"), "contents"); };
    // This local name hides the fixture's directory for the rest of the test, so the rows work in
    // the scratch directory made inside the loop.
    Prepare directory = [](const filetest::TemporaryDirectory& d) { ::mkdir(d.path("item").c_str(), 0755); };
    Prepare linkToFile = [](const filetest::TemporaryDirectory& d) {
        writeFile(d.path("target"), "contents");
        // A failed ASSERT in a lambda returns from the lambda, not from the test, so the row would
        // still run, with the failure recorded.
        ASSERT_EQ(::symlink(d.path("target").c_str(), d.path("item").c_str()), 0);
    };
    // The link points at "nowhere", which is not created. A write open that created missing files
    // would make the target through the link, and the loop checks that name after the opener has
    // run.
    Prepare danglingLink = [](const filetest::TemporaryDirectory& d) {
        ASSERT_EQ(::symlink(d.path("nowhere").c_str(), d.path("item").c_str()), 0);
    };
    Prepare unreadableFile = [](const filetest::TemporaryDirectory& d) {
        writeFile(d.path("item"), "contents");
        ::chmod(d.path("item").c_str(), 0);
    };
    Prepare namedPipe = [](const filetest::TemporaryDirectory& d) { ::mkfifo(d.path("item").c_str(), 0600); };
    const Row rows[] = {
        { "reading a missing file", nothing, Opener::Reading, follow, false, false },
        { "writing a missing file", nothing, Opener::Writing, follow, false, false },
        { "updating a missing file", nothing, Opener::Updating, follow, false, false },
        { "reading a regular file", regularFile, Opener::Reading, follow, true, false },
        { "writing a regular file", regularFile, Opener::Writing, follow, true, false },
        { "updating a regular file", regularFile, Opener::Updating, follow, true, false },
        { "reading a directory", directory, Opener::Reading, follow, false, false },
        { "writing a directory", directory, Opener::Writing, follow, false, false },
        { "reading through a link", linkToFile, Opener::Reading, follow, true, false },
        { "reading a link, not following", linkToFile, Opener::Reading, noFollow, false, false },
        { "writing a link, not following", linkToFile, Opener::Writing, noFollow, false, false },
        { "updating a link, not following", linkToFile, Opener::Updating, noFollow, false, false },
        { "writing through a dangling link", danglingLink, Opener::Writing, follow, false, false },
        { "reading an unreadable file", unreadableFile, Opener::Reading, follow, false, true },
        { "writing an unwritable file", unreadableFile, Opener::Writing, follow, false, true },
        // A named pipe without a reader would make a plain write-only open
        // wait forever.
        { "writing a named pipe without a reader", namedPipe, Opener::Writing, follow, false, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.needsUnprivilegedUser && ::geteuid() == 0)
            continue; // Permission bits do not stop root.
        // A fresh directory for each row: the rows all use the name "item", and a leftover from
        // the row before would change what the opener finds.
        filetest::TemporaryDirectory scratch;
        ASSERT_TRUE(scratch.isValid());
        row.prepare(scratch);
        // Reading a named pipe here would wait for a writer: only files are
        // compared by contents.
        bool isFile = std::filesystem::is_regular_file(scratch.path("item"));
        // The regular-file test follows links, so for a link to a file the target's contents are
        // compared. A dangling link, a directory and a named pipe get an empty string, which is
        // not compared later.
        std::string before = isFile ? readFile(scratch.path("item")) : std::string();
        bool existedBefore = filetest::exists(scratch.path("item"));

        Ref<FileHandle> handle = openWith(row.opener, scratch.string("item").get(), row.links);
        // The cast turns the reference into a plain bool, so a missing handle and an unexpected
        // one are both reported by the same line.
        EXPECT_EQ(static_cast<bool>(handle), row.expectHandle);
        if (handle) {
            EXPECT_GE(handle->fileDescriptor(), 0);
        }
        // Released before the checks below, so that whatever happens while the handle goes away is
        // covered by them too.
        handle = nullptr;

        EXPECT_EQ(filetest::exists(scratch.path("item")), existedBefore) << "the opener created or removed the item";
        EXPECT_EQ(filetest::exists(scratch.path("nowhere")), false) << "a dangling link's target was created";
        if (isFile) {
            EXPECT_EQ(readFile(scratch.path("item")), before) << "the opener changed the file";
        }
        ::chmod(scratch.path("item").c_str(), 0600);
    }
}

TEST_F(FileHandleTest, PathsThatNameNothingGiveNoHandle)
{
    // Six characters with a zero at index 4. Code that stopped at the zero would see "/tmp" and
    // act on a path that the caller did not give.
    const char16_t withNul[] = { u'/', u't', u'm', u'p', 0, u'x' };
    // The length is passed explicitly, so the zero and the "x" after it are part of the string.
    Ref<String> nulInside = String::withCharacters(withNul, 6);
    const String* paths[] = { nullptr, String::empty(), nulInside.get() };
    for (const String* path : paths) {
        EXPECT_FALSE(FileHandle::fileHandleForReadingAtPath(path));
        EXPECT_FALSE(FileHandle::fileHandleForWritingAtPath(path));
        EXPECT_FALSE(FileHandle::fileHandleForUpdatingAtPath(path));
    }
}

TEST_F(FileHandleTest, WritingAtAPathOverwritesFromTheStartWithoutTruncating)
{
    writeFile(directory.path("log"), "hello world");
    Ref<FileHandle> handle = FileHandle::fileHandleForWritingAtPath(directory.string("log").get());
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->offsetInFile(), 0);
    EXPECT_TRUE(handle->writeData(dataOf("HELLO").get()));
    // Five bytes replace the first five and the other six stay, so the file is still 11 bytes
    // long. An open that truncated would leave just "HELLO".
    EXPECT_EQ(readFile(directory.path("log")), "HELLO world");
    // The logger's pattern: move to the end, learn the length, append.
    EXPECT_EQ(handle->seekToEndOfFile(), 11);
    // Goes in at offset 11, where the seek left the position. Without that seek the two bytes
    // would land at offset 5, right after the first write.
    EXPECT_TRUE(handle->writeData(dataOf("!\n").get()));
    EXPECT_EQ(readFile(directory.path("log")), "HELLO world!\n");
}

// ---- Who closes the descriptor ----------------------------------------------------------------

TEST_F(FileHandleTest, AHandleFromAPathClosesItsDescriptorWhenItGoes)
{
    writeFile(directory.path("file"), "x");
    Ref<FileHandle> handle = FileHandle::fileHandleForReadingAtPath(directory.string("file").get());
    ASSERT_TRUE(handle);
    // The number is kept aside because the handle can no longer be asked once it is released.
    int descriptor = handle->fileDescriptor();
    ASSERT_TRUE(isOpenDescriptor(descriptor));
    EXPECT_EQ(::fcntl(descriptor, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC) << "a path handle's descriptor is close-on-exec";
    handle = nullptr;
    // Nothing opens a descriptor between the release and this check, so the number cannot have
    // been reused.
    EXPECT_FALSE(isOpenDescriptor(descriptor));
}

TEST_F(FileHandleTest, AHandleOverADescriptorClosesItOnlyWhenAsked)
{
    // Each row makes a handle over a descriptor that the test opened, and says whether that
    // descriptor must still be open once the handle is gone.
    struct Row {
        const char* name;
        Ref<FileHandle> (*make)(int);
        bool expectOpenAfterRelease;
    };
    const Row rows[] = {
        { "initWithFileDescriptor", [](int d) { return FileHandle::initWithFileDescriptor(d); }, true },
        { "closeOnDealloc false", [](int d) { return FileHandle::initWithFileDescriptor(d, false); }, true },
        { "closeOnDealloc true", [](int d) { return FileHandle::initWithFileDescriptor(d, true); }, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Pipe pipe;
        Ref<FileHandle> handle = row.make(pipe.writer());
        ASSERT_TRUE(handle);
        EXPECT_EQ(handle->fileDescriptor(), pipe.writer());
        handle = nullptr;
        // The Pipe still holds the number, so it can be checked after the handle has been
        // released. Where the handle did close it, the entry is then cleared to keep the
        // destructor from closing it again.
        EXPECT_EQ(isOpenDescriptor(pipe.writer()), row.expectOpenAfterRelease);
        if (!row.expectOpenAfterRelease)
            pipe.ends[1] = -1; // Already closed by the handle.
    }
    // Negative numbers are refused when the handle is made, whatever is asked about closing.
    EXPECT_FALSE(FileHandle::initWithFileDescriptor(-1));
    EXPECT_FALSE(FileHandle::initWithFileDescriptor(-5, true));
}

TEST_F(FileHandleTest, CloseFileClosesTheDescriptorAndEndsTheHandle)
{
    Pipe pipe;
    Ref<FileHandle> handle = FileHandle::initWithFileDescriptor(pipe.writer());
    ASSERT_TRUE(handle);
    EXPECT_TRUE(handle->closeFile());
    EXPECT_FALSE(isOpenDescriptor(pipe.writer())) << "closeFile closes even a descriptor it does not own";
    // The descriptor went with closeFile; clearing the entry stops the destructor from closing
    // that number again.
    pipe.ends[1] = -1;
    Ref<FileHandle> reader = FileHandle::initWithFileDescriptor(pipe.reader());
    // The pipe had just this one write end, so its closing is what ends the read. Had closeFile
    // left it open, this call would wait until the alarm.
    EXPECT_EQ(textOf(reader->readDataToEndOfFile().get()), "") << "the reader sees the end";

    // From here the closed handle is asked for one thing after another. It must answer each with
    // its failure value (-1, false or no data) and must not fall back on the old descriptor
    // number.
    EXPECT_EQ(handle->fileDescriptor(), -1);
    EXPECT_FALSE(handle->closeFile()) << "a second close";
    EXPECT_FALSE(handle->writeData(dataOf("x").get()));
    EXPECT_FALSE(handle->writeData(Data::data().get())) << "even empty data fails on a closed handle";
    EXPECT_FALSE(handle->readDataToEndOfFile());
    EXPECT_FALSE(handle->availableData());
    EXPECT_EQ(handle->seekToEndOfFile(), -1);
    EXPECT_EQ(handle->offsetInFile(), -1);
}

// ---- Reading --------------------------------------------------------------------------------

TEST_F(FileHandleTest, ReadDataToEndOfFileOnAPipeWaitsForTheWriterToClose)
{
    Pipe pipe;
    // 307217 bytes, which the loop below cuts at steps of 102400: three full pieces and a last one
    // of 17 bytes.
    const std::string expected = patternBytes(300 * 1024 + 17);
    std::thread writer([&] {
        // Pieces with pauses between them, each bigger than the pipe's buffer.
        for (size_t start = 0; start < expected.size(); start += 100 * 1024) {
            writeAllRaw(pipe.writer(), expected.substr(start, 100 * 1024));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // The read in the main thread has no other way to learn that the data is complete. It must
        // come after the last piece, or the end of the data would be lost.
        pipe.closeWriter();
    });
    Ref<FileHandle> handle = FileHandle::initWithFileDescriptor(pipe.reader());
    Ref<Data> data = handle->readDataToEndOfFile();
    // Joined before the ASSERT below, because returning from the test with a running, unjoined
    // thread would end the whole process.
    writer.join();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->length(), static_cast<px::Index>(expected.size()));
    // Compared inside EXPECT_TRUE so that a failure prints the short message and not two strings
    // of 300 KiB.
    EXPECT_TRUE(textOf(data.get()) == expected) << "bytes lost or reordered";
}

TEST_F(FileHandleTest, ReadDataOfLengthStopsAtTheLengthOrTheEnd)
{
    writeFile(directory.path("digits"), "0123456789");
    Ref<FileHandle> handle = FileHandle::fileHandleForReadingAtPath(directory.string("digits").get());
    ASSERT_TRUE(handle);
    // Asking for nothing must not move the position: the next read still starts at "0".
    EXPECT_EQ(textOf(handle->readDataOfLength(0).get()), "");
    EXPECT_EQ(textOf(handle->readDataOfLength(4).get()), "0123");
    EXPECT_EQ(handle->offsetInFile(), 4);
    // The position is 4 and the file has 10 bytes, so 100 asked for gives the remaining 6.
    EXPECT_EQ(textOf(handle->readDataOfLength(100).get()), "456789") << "short only at the end";
    EXPECT_EQ(textOf(handle->readDataOfLength(100).get()), "") << "empty at the end";
    EXPECT_FALSE(handle->readDataOfLength(-1)) << "a negative length";
    // A length far beyond the file must not be allocated up front.
    ASSERT_TRUE(handle->seekToFileOffset(8));
    // Offset 8 of 10 leaves two bytes. The result is bounded by what the file holds, not by the
    // length asked for.
    EXPECT_EQ(textOf(handle->readDataOfLength(INTPTR_MAX).get()), "89");
}

TEST_F(FileHandleTest, ReadDataOfLengthOnAPipeWaitsAcrossWrites)
{
    Pipe pipe;
    std::thread writer([&] {
        writeAllRaw(pipe.writer(), "ab");
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        writeAllRaw(pipe.writer(), "cdefgh");
    });
    Ref<FileHandle> handle = FileHandle::initWithFileDescriptor(pipe.reader());
    // The first write gives two of the five bytes, so the call has to wait for the second and take
    // "cde" from it. The "fgh" that is left must stay in the pipe for the next read.
    EXPECT_EQ(textOf(handle->readDataOfLength(5).get()), "abcde");
    writer.join();
    // Three bytes are left and five are asked for next, so without this close that read would wait
    // for two more. The thread is joined first because it uses the same write end.
    pipe.closeWriter();
    EXPECT_EQ(textOf(handle->readDataOfLength(5).get()), "fgh");
}

TEST_F(FileHandleTest, AvailableDataAnswersWhatIsThereWithoutWaitingForMore)
{
    Pipe pipe;
    Ref<FileHandle> handle = FileHandle::initWithFileDescriptor(pipe.reader());
    writeAllRaw(pipe.writer(), "first");
    // The writer stays open: waiting for more would never end.
    EXPECT_EQ(textOf(handle->availableData().get()), "first");

    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        writeAllRaw(pipe.writer(), "second");
    });
    EXPECT_EQ(textOf(handle->availableData().get()), "second") << "waits for the first bytes";
    writer.join();

    // More than the pipe takes at once by default, so the writer needs its own thread and the loop
    // has to collect the data in several pieces.
    const std::string big = patternBytes(200 * 1024);
    std::thread bigWriter([&] { writeAllRaw(pipe.writer(), big); });
    std::string received;
    while (received.size() < big.size()) {
        Ref<Data> piece = handle->availableData();
        ASSERT_TRUE(piece);
        // Empty data stands for the end, which cannot come while the write end is open. An empty
        // answer here would also keep the loop from making progress.
        ASSERT_FALSE(piece->isEmpty());
        received += textOf(piece.get());
    }
    bigWriter.join();
    EXPECT_TRUE(received == big);

    pipe.closeWriter();
    EXPECT_EQ(textOf(handle->availableData().get()), "") << "empty at the end";

    writeFile(directory.path("file"), "the whole rest");
    Ref<FileHandle> file = FileHandle::fileHandleForReadingAtPath(directory.string("file").get());
    // Skips the four bytes of "the ", so what follows also shows that availableData starts at the
    // current position of a file.
    ASSERT_TRUE(file->seekToFileOffset(4));
    EXPECT_EQ(textOf(file->availableData().get()), "whole rest") << "a file gives the rest of it";
}

TEST_F(FileHandleTest, AReadInterruptedBySignalsCarriesOn)
{
    // A handler without SA_RESTART makes a blocked read return EINTR.
    struct sigaction interrupting { };
    // The handler does nothing but must exist: an ignored signal would not interrupt the read, and
    // the default action of SIGUSR1 would end the process.
    interrupting.sa_handler = [](int) {};
    sigemptyset(&interrupting.sa_mask);
    struct sigaction previous { };
    ASSERT_EQ(::sigaction(SIGUSR1, &interrupting, &previous), 0);

    Pipe pipe;
    // Written by the reader thread and looked at after the join, which is what makes the unguarded
    // sharing correct.
    Ref<Data> result;
    std::atomic<bool> started { false };
    std::thread reader([&] {
        started = true;
        result = FileHandle::initWithFileDescriptor(pipe.reader())->readDataOfLength(6);
    });
    while (!started)
        std::this_thread::yield();
    // These signals arrive while the pipe is empty, so the interrupted read has nothing to show
    // yet. Giving up at that point would return no data or empty data.
    for (int i = 0; i < 5; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ::pthread_kill(reader.native_handle(), SIGUSR1);
    }
    // Half of the six bytes, followed by one more signal. This covers an interruption after some
    // bytes have been read: they must be kept and the rest added to them.
    writeAllRaw(pipe.writer(), "abc");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::pthread_kill(reader.native_handle(), SIGUSR1);
    writeAllRaw(pipe.writer(), "def");
    reader.join();
    ::sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_EQ(textOf(result.get()), "abcdef");
}

// ---- Writing ------------------------------------------------------------------------------

TEST_F(FileHandleTest, AWriteToAFullDeviceIsReportedAtOnce)
{
    Ref<FileHandle> full = FileHandle::fileHandleForWritingAtPath(String::withUTF8("/dev/full").get());
    ASSERT_TRUE(full) << "/dev/full is missing";
    // Cleared first so that the value checked below comes from this write and not from an earlier
    // call.
    errno = 0;
    EXPECT_FALSE(full->writeData(dataOf("x").get()));
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_FALSE(full->writeData(dataOf(patternBytes(1 << 20)).get())) << "a large write fails too, without looping";
    // The same empty data is refused by a closed handle; here the handle is open and the device is
    // never asked to store a byte.
    EXPECT_TRUE(full->writeData(Data::data().get())) << "nothing to write is no failure";
}

TEST_F(FileHandleTest, AWriteToAPipeWithoutReaderFailsWithoutSigpipe)
{
    // The default action of SIGPIPE ends the process: if the handle let the
    // signal through, this test would not finish.
    struct sigaction defaultAction { };
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    struct sigaction previous { };
    ASSERT_EQ(::sigaction(SIGPIPE, &defaultAction, &previous), 0);

    // Run once for a pipe and once for a socket, whose other end is already closed. It checks
    // three things after the failed write: the error code, that no SIGPIPE is left pending, and
    // that the signal is not left blocked in this thread.
    auto expectEpipeAndCleanState = [](int writeEnd, const char* what) {
        SCOPED_TRACE(what);
        // Made without ownership, so the descriptor stays open when the handle goes and the caller
        // closes it.
        Ref<FileHandle> handle = FileHandle::initWithFileDescriptor(writeEnd);
        errno = 0;
        EXPECT_FALSE(handle->writeData(dataOf("lost line\n").get()));
        EXPECT_EQ(errno, EPIPE);
        sigset_t pending;
        sigemptyset(&pending);
        ::sigpending(&pending);
        EXPECT_FALSE(sigismember(&pending, SIGPIPE)) << "the raised signal was left pending";
        // With a null set the call changes nothing and just reports the current mask.
        sigset_t mask;
        ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
        EXPECT_FALSE(sigismember(&mask, SIGPIPE)) << "the signal mask was not restored";
    };

    Pipe pipe;
    pipe.closeReader();
    expectEpipeAndCleanState(pipe.writer(), "pipe");

    int sockets[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets), 0);
    ::close(sockets[1]);
    expectEpipeAndCleanState(sockets[0], "socketpair");
    ::close(sockets[0]);

    ::sigaction(SIGPIPE, &previous, nullptr);
}

TEST_F(FileHandleTest, ASigpipeThatWasPendingBeforeTheWriteIsLeftPending)
{
    // Someone else's SIGPIPE, held blocked by the caller, is not the
    // handle's to take away.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t previousMask;
    // The order matters: blocked first, the signal sent on the next line stays pending. Sent
    // before the block, it would be delivered at once with whatever action is in force.
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &pipeSignal, &previousMask), 0);
    ASSERT_EQ(::pthread_kill(::pthread_self(), SIGPIPE), 0);

    Pipe pipe;
    pipe.closeReader();
    // This write raises a SIGPIPE of its own while one is already pending. A second one of the
    // same kind does not queue in the thread, so a handle that simply took the signal away would
    // remove the caller's.
    EXPECT_FALSE(FileHandle::initWithFileDescriptor(pipe.writer())->writeData(dataOf("x").get()));

    sigset_t pending;
    sigemptyset(&pending);
    ::sigpending(&pending);
    EXPECT_TRUE(sigismember(&pending, SIGPIPE));
    sigset_t mask;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    EXPECT_TRUE(sigismember(&mask, SIGPIPE)) << "the caller's own mask is kept";

    timespec noWait {};
    // Takes the pending signal away before the old mask returns; unblocked while pending, it would
    // be delivered and could end the process. The zero timeout makes the call return at once when
    // none is left.
    while (::sigtimedwait(&pipeSignal, nullptr, &noWait) == SIGPIPE) { }
    ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
}

TEST_F(FileHandleTest, AWriteToAClosedDescriptorFailsWithoutHanging)
{
    Pipe pipe;
    // Copied before the close, because closeWriter replaces the entry with -1, and -1 would give
    // no handle at all.
    int stale = pipe.writer();
    pipe.closeWriter();
    pipe.closeReader();
    ASSERT_FALSE(isOpenDescriptor(stale));
    Ref<FileHandle> handle = FileHandle::initWithFileDescriptor(stale);
    ASSERT_TRUE(handle) << "the descriptor is not checked when the handle is made";
    errno = 0;
    EXPECT_FALSE(handle->writeData(dataOf("x").get()));
    // The error must be the one for a bad descriptor, which shows that the write reached the
    // system call and gave up after it. The calls below must fail in the same way and not retry.
    EXPECT_EQ(errno, EBADF);
    EXPECT_FALSE(handle->readDataToEndOfFile());
    EXPECT_FALSE(handle->readDataOfLength(3));
    EXPECT_FALSE(handle->availableData());
    EXPECT_EQ(handle->seekToEndOfFile(), -1);
    EXPECT_FALSE(handle->synchronizeFile());
}

TEST_F(FileHandleTest, ALargeWriteToANonBlockingPipeArrivesWholeAndInOrder)
{
    // 1 MiB into a pipe that holds 64 KiB: the write is partial or refused
    // (EAGAIN) many times while a slow reader drains it.
    for (bool socket : { false, true }) {
        SCOPED_TRACE(socket ? "socketpair" : "pipe");
        int ends[2];
        if (socket)
            ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        else
            ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        // Either end of a socket pair can write, while a pipe writes at index 1 and reads at index
        // 0.
        int writeEnd = socket ? ends[0] : ends[1];
        int readEnd = socket ? ends[1] : ends[0];
        // Added to the flags already set, on the writing side alone. The reader's end stays
        // blocking, so its loop waits for data instead of stopping at a moment when there is none.
        ASSERT_EQ(::fcntl(writeEnd, F_SETFL, ::fcntl(writeEnd, F_GETFL) | O_NONBLOCK), 0);

        // 1048579 bytes. The three extra ones keep the total from being a multiple of the reader's
        // 8192-byte buffer, so a lost tail would show.
        const std::string expected = patternBytes((1 << 20) + 3);
        std::string received;
        std::thread reader([&] {
            char buffer[8192];
            for (;;) {
                ssize_t count = ::read(readEnd, buffer, sizeof buffer);
                if (count <= 0)
                    break;
                received.append(buffer, static_cast<size_t>(count));
                // Pauses for a moment about once per 128 KiB. With full reads the size reaches
                // 131072, the remainder is 0 and it sleeps; at 139264 the remainder is 8192, which
                // is not below the buffer size, so it goes on.
                if (received.size() % (128 * 1024) < sizeof buffer)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        Ref<FileHandle> handle = FileHandle::initWithFileDescriptor(writeEnd, true);
        EXPECT_TRUE(handle->writeData(dataOf(expected).get()));
        // Ends the stream for the reader, whose loop stops when read returns 0. It has to come
        // before the join, which would otherwise wait forever.
        EXPECT_TRUE(handle->closeFile());
        reader.join();
        ::close(readEnd);
        // Checked apart from the contents, so a failure tells lost bytes from changed or reordered
        // ones.
        EXPECT_EQ(received.size(), expected.size());
        EXPECT_TRUE(received == expected);
    }
}

// ---- Position and size ----------------------------------------------------------------------

TEST_F(FileHandleTest, SeekingAndTruncatingMoveThePositionAndTheEnd)
{
    writeFile(directory.path("file"), "hello world");
    Ref<FileHandle> handle = FileHandle::fileHandleForUpdatingAtPath(directory.string("file").get());
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->seekToEndOfFile(), 11);
    EXPECT_EQ(handle->offsetInFile(), 11);

    EXPECT_TRUE(handle->truncateFileAtOffset(5));
    EXPECT_EQ(handle->offsetInFile(), 5) << "truncation moves to the new end";
    // Written at offset 5 behind "hello". Had the position stayed at 11, the file would have a gap
    // of zero bytes in the middle.
    EXPECT_TRUE(handle->writeData(dataOf(" there").get()));
    EXPECT_EQ(readFile(directory.path("file")), "hello there");

    EXPECT_TRUE(handle->truncateFileAtOffset(0));
    EXPECT_EQ(readFile(directory.path("file")), "");
    EXPECT_TRUE(handle->truncateFileAtOffset(4));
    EXPECT_EQ(readFile(directory.path("file")), std::string(4, '\0')) << "extending fills with zero bytes";

    // Extending moved the position to the new end, 4. Going back to 1 puts "ab" on the two middle
    // zeros and leaves one on either side.
    EXPECT_TRUE(handle->seekToFileOffset(1));
    EXPECT_TRUE(handle->writeData(dataOf("ab").get()));
    ASSERT_TRUE(handle->seekToFileOffset(0));
    // The length is given because the literal begins with a zero byte; without it the string would
    // be empty.
    EXPECT_EQ(textOf(handle->readDataToEndOfFile().get()), std::string("\0ab\0", 4));
    EXPECT_TRUE(handle->synchronizeFile());

    // File offsets are signed 64-bit values, so this number has no valid counterpart; converted
    // blindly it would turn into -1.
    EXPECT_FALSE(handle->seekToFileOffset(UINT64_MAX)) << "beyond what an offset can hold";
    EXPECT_FALSE(handle->truncateFileAtOffset(UINT64_MAX));
}

TEST_F(FileHandleTest, APipeCannotSeekOrTruncate)
{
    Pipe pipe;
    Ref<FileHandle> handle = FileHandle::initWithFileDescriptor(pipe.writer());
    EXPECT_EQ(handle->seekToEndOfFile(), -1);
    EXPECT_EQ(handle->offsetInFile(), -1);
    EXPECT_FALSE(handle->seekToFileOffset(0));
    EXPECT_FALSE(handle->truncateFileAtOffset(0));
    EXPECT_FALSE(handle->synchronizeFile());
    // The refused calls must leave the handle usable. The read end is still open and the text fits
    // in the pipe, so this neither fails nor waits.
    EXPECT_TRUE(handle->writeData(dataOf("still writable").get()));
}

TEST_F(FileHandleTest, AReadingHandleCannotTruncate)
{
    writeFile(directory.path("file"), "keep");
    Ref<FileHandle> handle = FileHandle::fileHandleForReadingAtPath(directory.string("file").get());
    EXPECT_FALSE(handle->truncateFileAtOffset(0));
    // The file was opened for reading, so the write is refused by the system, and the contents
    // below must be untouched.
    EXPECT_FALSE(handle->writeData(dataOf("x").get()));
    EXPECT_EQ(readFile(directory.path("file")), "keep");
}

// ---- Standard streams and the null device -------------------------------------------------------

TEST_F(FileHandleTest, StandardStreamsAreSharedHandlesThatNeverCloseTheirDescriptor)
{
    struct Row {
        const char* name;
        Ref<FileHandle> (*get)();
        int descriptor;
    };
    const Row rows[] = {
        { "standard input", FileHandle::fileHandleWithStandardInput, 0 },
        { "standard output", FileHandle::fileHandleWithStandardOutput, 1 },
        { "standard error", FileHandle::fileHandleWithStandardError, 2 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Remembered, not assumed: the tests may be started with one of the standard streams
        // closed, and then it must simply stay as it was.
        bool wasOpen = isOpenDescriptor(row.descriptor);
        Ref<FileHandle> first = row.get();
        ASSERT_TRUE(first);
        EXPECT_EQ(first->fileDescriptor(), row.descriptor);
        // The first reference is still held, so equal pointers mean one shared object and not a
        // new one at a reused address.
        EXPECT_EQ(row.get().get(), first.get()) << "the same handle at every call";
        // However many references come and go, the stream stays open.
        for (int i = 0; i < 3; ++i)
            Ref<FileHandle> extra = row.get();
        first = nullptr;
        EXPECT_EQ(isOpenDescriptor(row.descriptor), wasOpen);
        EXPECT_EQ(row.get()->fileDescriptor(), row.descriptor);
    }
}

TEST_F(FileHandleTest, TheNullDeviceSwallowsWritesAndReadsNothing)
{
    Ref<FileHandle> null = FileHandle::fileHandleWithNullDevice();
    ASSERT_TRUE(null);
    // The first handle is alive during the comparison, so two separate objects cannot have the
    // same address.
    EXPECT_NE(FileHandle::fileHandleWithNullDevice().get(), null.get()) << "each call makes its own";
    EXPECT_EQ(null->fileDescriptor(), -1) << "no descriptor behind it";
    EXPECT_TRUE(null->writeData(dataOf(patternBytes(100000)).get()));
    EXPECT_EQ(textOf(null->readDataToEndOfFile().get()), "");
    EXPECT_EQ(textOf(null->readDataOfLength(10).get()), "");
    EXPECT_EQ(textOf(null->availableData().get()), "");
    EXPECT_EQ(null->seekToEndOfFile(), 0);
    EXPECT_EQ(null->offsetInFile(), 0);
    EXPECT_TRUE(null->synchronizeFile());

    // Closing succeeds once even without a descriptor. From then on the handle must fail as a
    // closed one does, although it had been swallowing everything before.
    EXPECT_TRUE(null->closeFile());
    EXPECT_FALSE(null->writeData(dataOf("x").get())) << "closed like any other handle";
    EXPECT_FALSE(null->readDataToEndOfFile());
    EXPECT_FALSE(null->closeFile());
}

TEST_F(FileHandleTest, DescriptionsNameTheDescriptor)
{
    Pipe pipe;
    Ref<FileHandle> overPipe = FileHandle::initWithFileDescriptor(pipe.writer());
    Ref<FileHandle> closed = FileHandle::initWithFileDescriptor(pipe.reader());
    ASSERT_TRUE(closed->closeFile());
    pipe.ends[0] = -1;
    Ref<FileHandle> nullDevice = FileHandle::fileHandleWithNullDevice();
    struct Row {
        const char* name;
        // A bare pointer: the references declared above keep the handles alive for as long as the
        // rows are used.
        FileHandle* handle;
        std::string suffix;
    };
    const Row rows[] = {
        { "over a pipe", overPipe.get(), " { fileDescriptor = " + std::to_string(pipe.writer()) + " }" },
        { "closed", closed.get(), " { closed }" },
        { "null device", nullDevice.get(), " { nullDevice }" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Ref<String> description = row.handle->description();
        ASSERT_TRUE(description);
        std::string text = description->utf8();
        // Searching backwards from position 0 can match just at the start, so this is a test for
        // the prefix. The address after it differs from run to run and is not compared.
        EXPECT_EQ(text.rfind("<FileHandle: 0x", 0), 0u) << text;
        // Must be fatal: with a shorter text the subtraction below would wrap around to a huge
        // position and substr would throw.
        ASSERT_GE(text.size(), row.suffix.size());
        EXPECT_EQ(text.substr(text.size() - row.suffix.size()), row.suffix);
    }
    // Equality goes by the handle and not by the descriptor number; the next check makes a second
    // handle over the same number to show it.
    EXPECT_TRUE(overPipe->isEqual(overPipe.get()));
    EXPECT_FALSE(overPipe->isEqual(FileHandle::initWithFileDescriptor(pipe.writer()).get()))
        << "two handles over one descriptor are two channels";
}

} // namespace
