#include <PXCore/foundation/CFURL.h>

const CFStringRef kCFURLFileExists = px::URLProperty::fileExists();
const CFStringRef kCFURLFileLength = px::URLProperty::fileLength();
const CFStringRef kCFURLFilePOSIXMode = px::URLProperty::filePOSIXMode();
const CFStringRef kCFURLFileDirectoryContents = px::URLProperty::fileDirectoryContents();

CFTypeID CFURLGetTypeID(void) { return px::URL::staticTypeID(); }
CFURLRef CFURLCreateWithString(CFAllocatorRef, CFStringRef, CFURLRef) { return nullptr; }
CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef, CFStringRef, CFURLPathStyle, Boolean) { return nullptr; }
CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef, const UInt8*, CFIndex, Boolean) { return nullptr; }
Boolean CFURLGetFileSystemRepresentation(CFURLRef, Boolean, UInt8*, CFIndex) { return false; }
CFURLRef CFURLCopyAbsoluteURL(CFURLRef) { return nullptr; }
CFStringRef CFURLGetString(CFURLRef) { return nullptr; }
CFURLRef CFURLGetBaseURL(CFURLRef) { return nullptr; }
CFStringRef CFURLCopyScheme(CFURLRef) { return nullptr; }
CFStringRef CFURLCopyResourceSpecifier(CFURLRef) { return nullptr; }
CFStringRef CFURLCopyNetLocation(CFURLRef) { return nullptr; }
CFStringRef CFURLCopyUserName(CFURLRef) { return nullptr; }
CFStringRef CFURLCopyPassword(CFURLRef) { return nullptr; }
CFStringRef CFURLCopyHostName(CFURLRef) { return nullptr; }
SInt32 CFURLGetPortNumber(CFURLRef) { return -1; }
CFStringRef CFURLCopyPath(CFURLRef) { return nullptr; }
CFStringRef CFURLCopyFileSystemPath(CFURLRef, CFURLPathStyle) { return nullptr; }
CFStringRef CFURLCopyLastPathComponent(CFURLRef) { return nullptr; }
CFStringRef CFURLCopyPathExtension(CFURLRef) { return nullptr; }
Boolean CFURLHasDirectoryPath(CFURLRef) { return false; }
CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef, CFURLRef, CFStringRef, Boolean) { return nullptr; }
CFURLRef CFURLCreateCopyDeletingLastPathComponent(CFAllocatorRef, CFURLRef) { return nullptr; }
CFURLRef CFURLCreateCopyAppendingPathExtension(CFAllocatorRef, CFURLRef, CFStringRef) { return nullptr; }
CFURLRef CFURLCreateCopyDeletingPathExtension(CFAllocatorRef, CFURLRef) { return nullptr; }
CFStringRef CFURLCreateStringByAddingPercentEscapes(
    CFAllocatorRef, CFStringRef, CFStringRef, CFStringRef, CFStringEncoding)
{
    return nullptr;
}
CFStringRef CFURLCreateStringByReplacingPercentEscapes(CFAllocatorRef, CFStringRef, CFStringRef) { return nullptr; }
CFTypeRef CFURLCreatePropertyFromResource(CFAllocatorRef, CFURLRef, CFStringRef, SInt32*) { return nullptr; }
Boolean CFURLCreateDataAndPropertiesFromResource(
    CFAllocatorRef, CFURLRef, CFDataRef*, CFDictionaryRef*, CFArrayRef, SInt32*)
{
    return false;
}
Boolean CFURLWriteDataAndPropertiesToResource(CFURLRef, CFDataRef, CFDictionaryRef, SInt32*) { return false; }
Boolean CFURLDestroyResource(CFURLRef, SInt32*) { return false; }
