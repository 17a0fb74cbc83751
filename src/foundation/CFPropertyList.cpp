#include <PXCore/foundation/CFPropertyList.h>

#include "TypeIDs.h"

extern "C" {

CFDataRef CFPropertyListCreateXMLData(CFAllocatorRef, CFPropertyListRef) { return nullptr; }

CFPropertyListRef CFPropertyListCreateFromXMLData(CFAllocatorRef, CFDataRef, CFOptionFlags, CFStringRef* errorString)
{
    if (errorString)
        *errorString = nullptr;
    return nullptr;
}

CFPropertyListRef CFPropertyListCreateFromStream(CFAllocatorRef, CFReadStreamRef, CFIndex, CFOptionFlags,
    CFPropertyListFormat*, CFStringRef* errorString)
{
    if (errorString)
        *errorString = nullptr;
    return nullptr;
}

CFIndex CFPropertyListWriteToStream(CFPropertyListRef, CFWriteStreamRef, CFPropertyListFormat, CFStringRef* errorString)
{
    if (errorString)
        *errorString = nullptr;
    return 0;
}

Boolean CFPropertyListIsValid(CFPropertyListRef, CFPropertyListFormat) { return false; }

CFTypeID CFReadStreamGetTypeID(void) { return px::TypeIDs::ReadStream; }

CFTypeID CFWriteStreamGetTypeID(void) { return px::TypeIDs::WriteStream; }

CFReadStreamRef CFReadStreamCreateWithBytesNoCopy(CFAllocatorRef, const UInt8*, CFIndex, CFAllocatorRef)
{
    return nullptr;
}

Boolean CFReadStreamOpen(CFReadStreamRef) { return false; }

void CFReadStreamClose(CFReadStreamRef) {}

CFIndex CFReadStreamRead(CFReadStreamRef, UInt8*, CFIndex) { return -1; }

CFWriteStreamRef CFWriteStreamCreateWithAllocatedBuffers(CFAllocatorRef, CFAllocatorRef) { return nullptr; }

Boolean CFWriteStreamOpen(CFWriteStreamRef) { return false; }

void CFWriteStreamClose(CFWriteStreamRef) {}

CFIndex CFWriteStreamWrite(CFWriteStreamRef, const UInt8*, CFIndex) { return -1; }

CFTypeRef CFWriteStreamCopyProperty(CFWriteStreamRef, CFStringRef) { return nullptr; }

const CFStringRef kCFStreamPropertyDataWritten = nullptr;

} // extern "C"
