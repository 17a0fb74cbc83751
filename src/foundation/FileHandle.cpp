#include <PXCore/foundation/FileHandle.h>

#include <PXCore/foundation/Data.h>
#include <PXCore/foundation/String.h>

namespace px {

FileHandle::FileHandle(int descriptor, bool closesDescriptor)
    : m_descriptor(descriptor)
    , m_closesDescriptor(closesDescriptor)
{
}

FileHandle::~FileHandle() = default;

Ref<FileHandle> FileHandle::fileHandleWithStandardInput() { return nullptr; }
Ref<FileHandle> FileHandle::fileHandleWithStandardOutput() { return nullptr; }
Ref<FileHandle> FileHandle::fileHandleWithStandardError() { return nullptr; }
Ref<FileHandle> FileHandle::fileHandleWithNullDevice() { return nullptr; }
Ref<FileHandle> FileHandle::fileHandleForReadingAtPath(const String*, SymbolicLinks) { return nullptr; }
Ref<FileHandle> FileHandle::fileHandleForWritingAtPath(const String*, SymbolicLinks) { return nullptr; }
Ref<FileHandle> FileHandle::fileHandleForUpdatingAtPath(const String*, SymbolicLinks) { return nullptr; }
Ref<FileHandle> FileHandle::initWithFileDescriptor(int) { return nullptr; }
Ref<FileHandle> FileHandle::initWithFileDescriptor(int, bool) { return nullptr; }
Ref<Data> FileHandle::readDataToEndOfFile() { return nullptr; }
Ref<Data> FileHandle::readDataOfLength(Index) { return nullptr; }
Ref<Data> FileHandle::availableData() { return nullptr; }
bool FileHandle::writeData(const Data*) { return false; }
int64_t FileHandle::seekToEndOfFile() { return -1; }
int64_t FileHandle::offsetInFile() const { return -1; }
bool FileHandle::seekToFileOffset(uint64_t) { return false; }
bool FileHandle::truncateFileAtOffset(uint64_t) { return false; }
bool FileHandle::synchronizeFile() { return false; }
bool FileHandle::closeFile() { return false; }
int FileHandle::fileDescriptor() const { return -1; }
Ref<String> FileHandle::description() const { return Object::description(); }
const char* FileHandle::className() const { return "FileHandle"; }

} // namespace px
