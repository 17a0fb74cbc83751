// px::FileHandle: a channel over a file descriptor (a file, a pipe, a socket,
// a device) or over the null device, as the platform's file handle.
//
// Ownership of the descriptor: a handle opened at a path owns its descriptor
// and closes it when the handle goes away. A handle over a given descriptor
// (initWithFileDescriptor) leaves it open when it goes away, unless it was
// made with closeOnDealloc. closeFile() is an explicit request and closes the
// descriptor in every case, as the platform does; afterwards the handle has
// no descriptor (fileDescriptor() is -1) and every operation fails.
//
// Errors: no operation raises. Each one reports failure through its result,
// so that callers such as the loggers are never stopped by a failed write:
// reads answer null, writes and positioning answer false, offsets answer -1.
// A handle that has been closed fails the same way. errno holds the reason
// after a failure with a descriptor behind it.
//
// Blocking: reads and writes block as the descriptor does. On a descriptor
// in non-blocking mode they wait for it to become ready (poll), so a read or
// a write always does the whole of what it was asked or fails; it never
// answers "try again". Signals interrupting a call are retried. A write to a
// pipe or socket whose reader has gone fails with EPIPE and never raises
// SIGPIPE: the signal is held blocked on the calling thread for the write
// and one that the write raised is taken off again before it is unblocked.
//
// Threads: distinct handles are independent. One handle may be read and
// written from several threads (each call is one or more system calls on
// the descriptor, not serialised against the others), but closeFile() must
// not race with other operations on the same handle: the descriptor number
// may be reused by the system as soon as it is closed.
//
// Equality is identity (the root object's): two handles over one descriptor
// are still two channels, either of which may be closed on its own.
#pragma once

#include <PXCore/foundation/Object.h>

#include <atomic>
#include <cstdint>

namespace px {

class Data;
class String;

class FileHandle : public Object {
public:
    ~FileHandle() override;

    // Whether opening at a path follows a symbolic link in the last
    // component of the path. DoNotFollow makes opening a link fail (no
    // handle), for files in shared directories whose names others can
    // predict.
    enum class SymbolicLinks { Follow, DoNotFollow };

    // ---- The process's standard streams and the null device ------------------
    // Shared handles over descriptors 0, 1 and 2, made on first use and kept
    // for the life of the process (the same object at every call). They
    // never close their descriptor when released; closeFile() on one of them
    // closes the descriptor for the whole process, as the platform does.
    static Ref<FileHandle> fileHandleWithStandardInput();
    static Ref<FileHandle> fileHandleWithStandardOutput();
    static Ref<FileHandle> fileHandleWithStandardError();
    // A new handle with no descriptor behind it: reads answer empty data,
    // writes succeed and the bytes are dropped, offsets are 0, and
    // fileDescriptor() is -1. Such a handle cannot fail until it is closed.
    static Ref<FileHandle> fileHandleWithNullDevice();

    // ---- Opening at a path ------------------------------------------------------
    // Null for a null or empty path, a path holding a NUL character, a
    // missing file, a directory, or a file the process may not open that
    // way. Descriptors are opened close-on-exec. None of these creates or
    // truncates a file. Opening for writing does not wait for a reader of a
    // named pipe: a pipe without one gives no handle.
    static Ref<FileHandle> fileHandleForReadingAtPath(
        const String* path, SymbolicLinks symbolicLinks = SymbolicLinks::Follow);
    static Ref<FileHandle> fileHandleForWritingAtPath(
        const String* path, SymbolicLinks symbolicLinks = SymbolicLinks::Follow);
    static Ref<FileHandle> fileHandleForUpdatingAtPath(
        const String* path, SymbolicLinks symbolicLinks = SymbolicLinks::Follow);

    // ---- Over a descriptor --------------------------------------------------------
    // A handle over `fileDescriptor`, which is not checked: the handle exists
    // even when nothing is open under that number (its operations then fail
    // with EBADF). Null for a negative descriptor. The first form never
    // closes the descriptor when the handle goes away; the second does so
    // when `closeOnDealloc` is true.
    static Ref<FileHandle> initWithFileDescriptor(int fileDescriptor);
    static Ref<FileHandle> initWithFileDescriptor(int fileDescriptor, bool closeOnDealloc);

    // ---- Reading ------------------------------------------------------------------
    // Reads from the current position until the end of the file (for a pipe
    // or socket, until every writer has closed it). Empty data at the end;
    // null on a read error (what was read before it is dropped).
    [[nodiscard]] Ref<Data> readDataToEndOfFile();
    // Reads until `length` bytes or the end of the file, whichever comes
    // first: shorter data only at the end. Empty data for a length of 0 or
    // at the end; null for a negative length or on a read error.
    [[nodiscard]] Ref<Data> readDataOfLength(Index length);
    // For a regular file, the rest of the file. For a pipe, socket or
    // device, what can be read now: waits until at least one byte arrives or
    // the end is reached, then answers what is there without waiting again.
    // Empty data at the end; null on a read error.
    [[nodiscard]] Ref<Data> availableData();

    // ---- Writing ------------------------------------------------------------------
    // Writes all of `data` at the current position, continuing after partial
    // writes. False for null data, a closed handle, or a failed write (EPIPE,
    // ENOSPC, EBADF, …), after which part of the data may have been written.
    // Empty data writes nothing and succeeds on an open handle.
    bool writeData(const Data* data);

    // ---- Position and size ----------------------------------------------------------
    // Moves to the end of the file and answers the new offset (the file's
    // length); -1 when the descriptor cannot seek (a pipe) or on failure.
    int64_t seekToEndOfFile();
    // The current offset; -1 when the descriptor cannot seek or on failure.
    int64_t offsetInFile() const;
    // False when the descriptor cannot seek, the offset is beyond what the
    // system can represent, or on failure.
    bool seekToFileOffset(uint64_t offset);
    // Cuts or extends the file to `offset` bytes and moves there. False for
    // a descriptor that is no regular file opened for writing.
    bool truncateFileAtOffset(uint64_t offset);
    // Flushes the file's data and metadata to the device (fsync). False for
    // descriptors that cannot be flushed (pipes, terminals) or on failure.
    bool synchronizeFile();

    // ---- Closing ------------------------------------------------------------------
    // Closes the descriptor (whoever owns it) and detaches the handle from
    // it. False when the handle was closed already. Closing the null device
    // handle makes it fail like any closed handle.
    bool closeFile();
    // The descriptor, or -1 for a closed handle and for the null device.
    int fileDescriptor() const;

    // ---- Object ---------------------------------------------------------------------
    // The root description followed by "{ fileDescriptor = N }", or
    // "{ nullDevice }", or "{ closed }".
    Ref<String> description() const override;
    const char* className() const override;

private:
    // Values of m_descriptor besides an open descriptor (>= 0).
    static constexpr int Closed = -1;
    static constexpr int NullDevice = -2;

    FileHandle(int descriptor, bool closesDescriptor);
    static Ref<FileHandle> openAtPath(const String* path, int accessMode, SymbolicLinks symbolicLinks);
    // An immortal handle over a standard stream.
    static FileHandle* makeStandardStream(int descriptor);
    // The descriptor for an operation, NullDevice, or Closed with errno set
    // to EBADF.
    int descriptorForOperation() const;

    std::atomic<int> m_descriptor;
    const bool m_closesDescriptor;
};

} // namespace px
