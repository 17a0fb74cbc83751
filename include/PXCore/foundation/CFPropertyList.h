// The C face of property lists and of the memory streams they are read from
// and written to.
//
// Ownership follows the platform's rule: Create and Copy results are +1 and
// the caller CFReleases them; an error string handed back through
// `errorString` is +1 as well. Every `errorString` pointer may be null; when
// given it is set to null first and receives a description on failure.
// Null arguments give the failure result (null, false, 0, -1 for the stream
// calls) and never crash; no C++ exception leaves these functions.
//
// A stream is used by one thread at a time.
#pragma once

#include <PXCore/foundation/CFBase.h>
#include <PXCore/foundation/CFData.h>
#include <PXCore/foundation/CFString.h>

#include <cstdint>

namespace px {
class ReadStream;
class WriteStream;
} // namespace px

typedef uint8_t UInt8;
typedef px::ReadStream __CFReadStream;
typedef __CFReadStream* CFReadStreamRef;
typedef px::WriteStream __CFWriteStream;
typedef __CFWriteStream* CFWriteStreamRef;

typedef CFTypeRef CFPropertyListRef;

extern "C" {

typedef enum : CFIndex {
    kCFPropertyListOpenStepFormat = 1,
    kCFPropertyListXMLFormat_v1_0 = 100,
    kCFPropertyListBinaryFormat_v1_0 = 200,
} CFPropertyListFormat;

typedef enum : CFOptionFlags {
    kCFPropertyListImmutable = 0,
    kCFPropertyListMutableContainers = 1,
    kCFPropertyListMutableContainersAndLeaves = 2,
} CFPropertyListMutabilityOptions;

// ---- Property lists ------------------------------------------------------------

// `propertyList` as XML data (+1), or null when it is not a property list.
CFDataRef CFPropertyListCreateXMLData(CFAllocatorRef allocator, CFPropertyListRef propertyList);

// Reads a property list in any format (XML, binary or old-style text), not
// only XML. `mutabilityOption` is one of the kCFPropertyList… mutability
// values. The result is +1, or null on failure.
CFPropertyListRef CFPropertyListCreateFromXMLData(CFAllocatorRef allocator, CFDataRef xmlData,
    CFOptionFlags mutabilityOption, CFStringRef* errorString);

// Reads one property list from an open read stream: `streamLength` bytes, or
// everything up to the end for 0. The bytes are consumed whether or not they
// read as a property list. `format`, when given, receives the format read.
CFPropertyListRef CFPropertyListCreateFromStream(CFAllocatorRef allocator, CFReadStreamRef stream,
    CFIndex streamLength, CFOptionFlags mutabilityOption, CFPropertyListFormat* format, CFStringRef* errorString);

// Writes `propertyList` to an open write stream in XML or binary form.
// Returns the number of bytes written, 0 on failure (the old-style format
// cannot be written).
CFIndex CFPropertyListWriteToStream(CFPropertyListRef propertyList, CFWriteStreamRef stream,
    CFPropertyListFormat format, CFStringRef* errorString);

// Whether `propertyList` can be written in `format`.
Boolean CFPropertyListIsValid(CFPropertyListRef propertyList, CFPropertyListFormat format);

// ---- Streams over memory -------------------------------------------------------
// A stream is made closed; Open opens it once, Close ends it for good. Read
// and Write return -1 unless the stream is open.

CFTypeID CFReadStreamGetTypeID(void);
CFTypeID CFWriteStreamGetTypeID(void);

// A stream over `length` bytes at `bytes`, not copied: they must stay valid
// while the stream lives. When the stream goes, `bytesDeallocator` frees
// them; kCFAllocatorNull never does, and null means the default allocator.
CFReadStreamRef CFReadStreamCreateWithBytesNoCopy(CFAllocatorRef allocator, const UInt8* bytes, CFIndex length,
    CFAllocatorRef bytesDeallocator);
Boolean CFReadStreamOpen(CFReadStreamRef stream);
void CFReadStreamClose(CFReadStreamRef stream);
// Copies up to `bufferLength` bytes into `buffer`; 0 at the end.
CFIndex CFReadStreamRead(CFReadStreamRef stream, UInt8* buffer, CFIndex bufferLength);

// A stream that collects what is written to it in memory. The buffers come
// from the stream's own storage whatever `bufferAllocator` is.
CFWriteStreamRef CFWriteStreamCreateWithAllocatedBuffers(CFAllocatorRef allocator, CFAllocatorRef bufferAllocator);
Boolean CFWriteStreamOpen(CFWriteStreamRef stream);
void CFWriteStreamClose(CFWriteStreamRef stream);
// Appends `bufferLength` bytes; returns the number written.
CFIndex CFWriteStreamWrite(CFWriteStreamRef stream, const UInt8* buffer, CFIndex bufferLength);

// kCFStreamPropertyDataWritten gives new data (+1) holding every byte
// written so far, before or after Close. Other properties give null.
CFTypeRef CFWriteStreamCopyProperty(CFWriteStreamRef stream, CFStringRef propertyName);

extern const CFStringRef kCFStreamPropertyDataWritten;

} // extern "C"
