/*
 * Reads and writes property lists through C calls, from data objects or from in-memory streams
 * that are defined here as well. Reading goes through createFromBytes and writing through
 * dataInFormat; both turn a failed allocation into null plus an error string. The streams share
 * the open and closed state of MemoryStream, and a stream must be opened before bytes can pass
 * through it. Calls with an errorString parameter clear it first, so it is non-null afterwards
 * only if something failed and the message could be made.
 */
#include <PXCore/foundation/CFPropertyList.h>

#include <PXCore/foundation/Data.h>
#include <PXCore/foundation/PropertyList.h>
#include <PXCore/foundation/String.h>

#include "TypeIDs.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace px {

// What the memory streams share: each opens once, and reads or writes only
// while open; a closed stream stays closed.
class MemoryStream : public Object {
public:
    // Succeeds once per stream. A second open, or an open after close(), returns false and leaves
    // the state as it was.
    bool open()
    {
        if (m_state != State::NotOpen)
            return false;
        m_state = State::Open;
        return true;
    }

    // Closing needs no earlier open: a stream closed while still NotOpen can no longer be opened,
    // because open() accepts NotOpen alone.
    void close() { m_state = State::Closed; }
    bool isOpen() const { return m_state == State::Open; }

private:
    enum class State { NotOpen, Open, Closed };

    State m_state = State::NotOpen;
};

// A read stream over a caller's bytes, which it never copies or writes.
class ReadStream final : public MemoryStream {
public:
    // Takes charge of the bytes, which the destructor hands to the deallocator. A null deallocator
    // resolves to the malloc one, so the bytes must then have come from malloc; kCFAllocatorNull
    // leaves them to the caller, who must keep them alive as long as the stream.
    ReadStream(const uint8_t* bytes, Index length, const Allocator* deallocator)
        : m_bytes(bytes)
        , m_length(length)
        , m_deallocator(Allocator::resolve(deallocator))
    {
    }

    ~ReadStream() override
    {
        if (m_bytes)
            m_deallocator->deallocate(const_cast<uint8_t*>(m_bytes));
    }

    // Copies at most bufferLength bytes and advances the position. Returns -1 for a stream that is
    // not open or for bad arguments, and 0 at the end of the bytes. With 10 bytes and a buffer of
    // 4, successive calls return 4, 4, 2 and then 0.
    Index read(uint8_t* buffer, Index bufferLength)
    {
        if (!isOpen() || bufferLength < 0 || (!buffer && bufferLength))
            return -1;
        Index count = std::min(bufferLength, m_length - m_position);
        // Skips memcpy for an empty read, where buffer or m_bytes may be null; memcpy requires
        // valid pointers even for a size of zero.
        if (count > 0)
            std::memcpy(buffer, m_bytes + m_position, static_cast<size_t>(count));
        m_position += count;
        return count;
    }

    // The unread bytes, for reading in place; consume() moves past them.
    const uint8_t* unreadBytes() const { return m_bytes + m_position; }
    Index unreadLength() const { return m_length - m_position; }
    // Clamped at the end of the bytes but not below zero, so count must not be negative or the
    // position would move backwards.
    void consume(Index count) { m_position += std::min(count, unreadLength()); }

    TypeID typeID() const override { return TypeIDs::ReadStream; }
    const char* className() const override { return "__NSCFInputStream"; }

private:
    const uint8_t* m_bytes;
    Index m_length;
    Index m_position = 0;
    // Holds a reference so that the allocator is still there when the destructor needs it.
    Ref<const Allocator> m_deallocator;
};

// A write stream that keeps what is written in memory.
class WriteStream final : public MemoryStream {
public:
    // Appends the bytes and returns length, or -1 if the stream is not open or the arguments are
    // bad. Growing the vector can throw std::bad_alloc, which the C calls catch.
    Index write(const uint8_t* bytes, Index length)
    {
        if (!isOpen() || length < 0 || (!bytes && length))
            return -1;
        m_bytes.insert(m_bytes.end(), bytes, bytes + length);
        return length;
    }

    Ref<Data> dataWritten() const { return Data::withBytes(m_bytes.data(), static_cast<Index>(m_bytes.size())); }

    TypeID typeID() const override { return TypeIDs::WriteStream; }
    const char* className() const override { return "__NSCFOutputStream"; }

private:
    std::vector<uint8_t> m_bytes;
};

namespace {

void setError(CFStringRef* errorString, const char* text)
{
    // The string is stored at +1 and the caller must release it. With a null errorString no
    // message is built at all.
    if (errorString)
        *errorString = String::withUTF8(text).leakRef();
}

PropertyListMutability mutabilityFromOptions(CFOptionFlags options)
{
    // The wider option is tested first, so it wins when both bits are set.
    if (options & kCFPropertyListMutableContainersAndLeaves)
        return PropertyListMutability::MutableContainersAndLeaves;
    if (options & kCFPropertyListMutableContainers)
        return PropertyListMutability::MutableContainers;
    return PropertyListMutability::Immutable;
}

bool isWritableFormat(CFPropertyListFormat format)
{
    // Checked before a format is cast to PropertyListFormat, so the writer and the validator
    // receive just these two values from the C calls.
    return format == kCFPropertyListXMLFormat_v1_0 || format == kCFPropertyListBinaryFormat_v1_0;
}

// Reads a property list; the result is +1. A failure to allocate counts as
// unreadable input rather than leaving the C face as an exception.
CFPropertyListRef createFromBytes(const uint8_t* bytes, size_t length, CFOptionFlags options,
    CFPropertyListFormat* format, CFStringRef* errorString)
{
    // Kept in a local so that the caller's format is left untouched when reading fails.
    PropertyListFormat formatRead = PropertyListFormat::XML;
    Ref<Object> plist;
    try {
        plist = PropertyList::propertyListWithBytes(bytes, length, mutabilityFromOptions(options), &formatRead);
    } catch (const std::bad_alloc&) {
        plist = nullptr;
    }
    if (!plist) {
        setError(errorString, "The data is not a property list in a format that can be read");
        return nullptr;
    }
    // The cast relies on both enumerations using the same numbers for the same formats.
    if (format)
        *format = static_cast<CFPropertyListFormat>(formatRead);
    return plist.leakRef();
}

// The property list in `format`, or null with an error string.
Ref<Data> dataInFormat(CFPropertyListRef propertyList, CFPropertyListFormat format, CFStringRef* errorString)
{
    // Refused before any serializing starts, which also gives a wrong format its own message,
    // apart from that of an object that cannot be written.
    if (!isWritableFormat(format)) {
        setError(errorString, "Property lists can be written only in the XML and binary formats");
        return nullptr;
    }
    Ref<Data> data;
    try {
        data = PropertyList::dataWithPropertyList(objectFromCF(propertyList), static_cast<PropertyListFormat>(format));
    } catch (const std::bad_alloc&) {
        data = nullptr;
    }
    // Reached both for an object the format cannot hold and for memory running out, so the message
    // does not tell the two apart.
    if (!data)
        setError(errorString, "The object is not a property list that the format can hold");
    return data;
}

} // namespace

} // namespace px

using namespace px;

extern "C" {

CFDataRef CFPropertyListCreateXMLData(CFAllocatorRef, CFPropertyListRef propertyList)
{
    // This call has no way to report an error, so null is passed and the caller sees just a null
    // result.
    return dataInFormat(propertyList, kCFPropertyListXMLFormat_v1_0, nullptr).leakRef();
}

CFPropertyListRef CFPropertyListCreateFromXMLData(CFAllocatorRef, CFDataRef xmlData, CFOptionFlags mutabilityOption,
    CFStringRef* errorString)
{
    if (errorString)
        *errorString = nullptr;
    if (!xmlData) {
        setError(errorString, "No data to read a property list from");
        return nullptr;
    }
    return createFromBytes(xmlData->bytes(), static_cast<size_t>(xmlData->length()), mutabilityOption, nullptr,
        errorString);
}

CFPropertyListRef CFPropertyListCreateFromStream(CFAllocatorRef, CFReadStreamRef stream, CFIndex streamLength,
    CFOptionFlags mutabilityOption, CFPropertyListFormat* format, CFStringRef* errorString)
{
    if (errorString)
        *errorString = nullptr;
    // Testing isOpen() here matters because the bytes are then taken directly, without read() and
    // its own check.
    if (!stream || !stream->isOpen() || streamLength < 0) {
        setError(errorString, "The stream is not open for reading");
        return nullptr;
    }
    // Every stream here is over memory, so the bytes are read in place.
    Index length = streamLength == 0 ? stream->unreadLength() : std::min(streamLength, stream->unreadLength());
    // Must be taken before consume(), since unreadBytes() is computed from the current position. A
    // streamLength of 0 means the rest of the stream: with 10 bytes unread, 0 takes 10, 4 takes 4
    // and 50 takes 10.
    const uint8_t* bytes = stream->unreadBytes();
    // The bytes are consumed before parsing, so the position has moved on even if they turn out
    // not to be a property list.
    stream->consume(length);
    return createFromBytes(bytes, static_cast<size_t>(length), mutabilityOption, format, errorString);
}

CFIndex CFPropertyListWriteToStream(CFPropertyListRef propertyList, CFWriteStreamRef stream,
    CFPropertyListFormat format, CFStringRef* errorString)
{
    if (errorString)
        *errorString = nullptr;
    if (!stream || !stream->isOpen()) {
        setError(errorString, "The stream is not open for writing");
        return 0;
    }
    // The whole list is serialized before anything is written, so an object that cannot be written
    // leaves the stream unchanged.
    Ref<Data> data = dataInFormat(propertyList, format, errorString);
    if (!data)
        return 0;
    try {
        // write() reports failure as -1, while this call reports it as 0, hence the clamp.
        return std::max<CFIndex>(stream->write(data->bytes(), data->length()), 0);
    } catch (const std::bad_alloc&) {
        setError(errorString, "The stream could not hold the property list");
        return 0;
    }
}

Boolean CFPropertyListIsValid(CFPropertyListRef propertyList, CFPropertyListFormat format)
{
    return isWritableFormat(format)
        && PropertyList::isValid(objectFromCF(propertyList), static_cast<PropertyListFormat>(format));
}

CFTypeID CFReadStreamGetTypeID(void) { return TypeIDs::ReadStream; }

CFTypeID CFWriteStreamGetTypeID(void) { return TypeIDs::WriteStream; }

CFReadStreamRef CFReadStreamCreateWithBytesNoCopy(CFAllocatorRef, const UInt8* bytes, CFIndex length,
    CFAllocatorRef bytesDeallocator)
{
    // A null pointer is accepted for an empty stream, with a length of 0.
    if (length < 0 || (!bytes && length))
        return nullptr;
    // The nothrow form gives null when memory runs out. No stream exists in that case, nor after
    // the refusal above, so the bytes are not deallocated and still belong to the caller.
    return new (std::nothrow) ReadStream(bytes, length, bytesDeallocator);
}

Boolean CFReadStreamOpen(CFReadStreamRef stream) { return stream && stream->open(); }

void CFReadStreamClose(CFReadStreamRef stream)
{
    if (stream)
        stream->close();
}

CFIndex CFReadStreamRead(CFReadStreamRef stream, UInt8* buffer, CFIndex bufferLength)
{
    return stream ? stream->read(buffer, bufferLength) : -1;
}

CFWriteStreamRef CFWriteStreamCreateWithAllocatedBuffers(CFAllocatorRef, CFAllocatorRef)
{
    // Both allocator arguments are ignored; the buffer is a std::vector with its standard
    // allocator.
    return new (std::nothrow) WriteStream();
}

Boolean CFWriteStreamOpen(CFWriteStreamRef stream) { return stream && stream->open(); }

void CFWriteStreamClose(CFWriteStreamRef stream)
{
    if (stream)
        stream->close();
}

CFIndex CFWriteStreamWrite(CFWriteStreamRef stream, const UInt8* buffer, CFIndex bufferLength)
{
    if (!stream)
        return -1;
    try {
        return stream->write(buffer, bufferLength);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

CFTypeRef CFWriteStreamCopyProperty(CFWriteStreamRef stream, CFStringRef propertyName)
{
    // The property name is compared by content, so an equal string works as well as the constant
    // itself. Other names give null.
    if (!stream || !propertyName || !propertyName->isEqualToString(kCFStreamPropertyDataWritten))
        return nullptr;
    // Does not depend on the stream's state, so the data can be fetched after closing; an
    // unwritten stream is treated as holding zero bytes.
    return stream->dataWritten().leakRef();
}

const CFStringRef kCFStreamPropertyDataWritten = String::makeConstant("kCFStreamPropertyDataWritten");

} // extern "C"
