// The C face of URLs: the platform's CFURL… calls over px::URL, one object
// with two faces (a CFURLRef is the address of a px::URL).
//
// Ownership follows CFBase.h: Create and Copy results are +1 and are released
// with CFRelease; Get results are borrowed from the URL. Allocator arguments
// are accepted and ignored.
//
// The functions never raise. Bad arguments (a null URL or string, a text that
// is not a valid URL, a path style other than kCFURLPOSIXPathStyle) give null,
// false, 0 or -1. Which parts come from the URL's own text and which from its
// absolute form is described in URL.h.
//
// Resource access works on file URLs. Each call reports, through an optional
// SInt32 out-argument, 0 when it succeeded or one of the kCFURL…Error codes.
#pragma once

#include <PXCore/foundation/CFArray.h>
#include <PXCore/foundation/CFBase.h>
#include <PXCore/foundation/CFData.h>
#include <PXCore/foundation/CFDictionary.h>
#include <PXCore/foundation/CFString.h>
#include <PXCore/foundation/URL.h>

#include <cstdint>

typedef px::URL __CFURL;
typedef const __CFURL* CFURLRef;
typedef int32_t SInt32;
typedef uint8_t UInt8;

extern "C" {

typedef enum : CFIndex {
    kCFURLPOSIXPathStyle = 0,
    kCFURLHFSPathStyle = 1,
    kCFURLWindowsPathStyle = 2,
} CFURLPathStyle;

typedef enum : SInt32 {
    kCFURLUnknownError = px::URLErrorUnknown,
    kCFURLUnknownSchemeError = px::URLErrorUnknownScheme,
    kCFURLResourceNotFoundError = px::URLErrorResourceNotFound,
    kCFURLResourceAccessViolationError = px::URLErrorResourceAccessViolation,
    kCFURLRemoteHostUnavailableError = px::URLErrorRemoteHostUnavailable,
    kCFURLImproperArgumentsError = px::URLErrorImproperArguments,
    kCFURLUnknownPropertyKeyError = px::URLErrorUnknownPropertyKey,
    kCFURLPropertyKeyUnavailableError = px::URLErrorPropertyKeyUnavailable,
    kCFURLTimeoutError = px::URLErrorTimeout,
} CFURLError;

// Resource property keys (see px::URLProperty for their values).
extern const CFStringRef kCFURLFileExists;
extern const CFStringRef kCFURLFileLength;
extern const CFStringRef kCFURLFilePOSIXMode;
extern const CFStringRef kCFURLFileDirectoryContents;

CFTypeID CFURLGetTypeID(void);

// ---- Creation ----------------------------------------------------------------------------
// +1: the URL written by `string`, read against `baseURL` (may be null).
CFURLRef CFURLCreateWithString(CFAllocatorRef allocator, CFStringRef string, CFURLRef baseURL);
// +1: the file URL of a path; a relative path is read against the working
// directory.
CFURLRef CFURLCreateWithFileSystemPath(
    CFAllocatorRef allocator, CFStringRef filePath, CFURLPathStyle pathStyle, Boolean isDirectory);
// +1: the same from the path's bytes (`length` of them, any but NUL).
CFURLRef CFURLCreateFromFileSystemRepresentation(
    CFAllocatorRef allocator, const UInt8* buffer, CFIndex length, Boolean isDirectory);
// Writes the path's bytes and a NUL into `buffer` (`maxBufferLength` bytes);
// false when there is no path or it does not fit.
Boolean CFURLGetFileSystemRepresentation(
    CFURLRef url, Boolean resolveAgainstBase, UInt8* buffer, CFIndex maxBufferLength);

// ---- Text and base -----------------------------------------------------------------------
CFURLRef CFURLCopyAbsoluteURL(CFURLRef relativeURL);
CFStringRef CFURLGetString(CFURLRef url);
CFURLRef CFURLGetBaseURL(CFURLRef url);

// ---- Parts (+1 strings; null when the URL lacks the part) ----------------------------------
CFStringRef CFURLCopyScheme(CFURLRef url);
CFStringRef CFURLCopyResourceSpecifier(CFURLRef url);
CFStringRef CFURLCopyNetLocation(CFURLRef url);
CFStringRef CFURLCopyUserName(CFURLRef url);
CFStringRef CFURLCopyPassword(CFURLRef url);
CFStringRef CFURLCopyHostName(CFURLRef url);
// -1 when the URL names no port.
SInt32 CFURLGetPortNumber(CFURLRef url);
CFStringRef CFURLCopyPath(CFURLRef url);
CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle pathStyle);
CFStringRef CFURLCopyLastPathComponent(CFURLRef url);
CFStringRef CFURLCopyPathExtension(CFURLRef url);
Boolean CFURLHasDirectoryPath(CFURLRef url);

// ---- Path edits (+1 new URLs) ----------------------------------------------------------------
CFURLRef CFURLCreateCopyAppendingPathComponent(
    CFAllocatorRef allocator, CFURLRef url, CFStringRef pathComponent, Boolean isDirectory);
CFURLRef CFURLCreateCopyDeletingLastPathComponent(CFAllocatorRef allocator, CFURLRef url);
CFURLRef CFURLCreateCopyAppendingPathExtension(CFAllocatorRef allocator, CFURLRef url, CFStringRef extension);
CFURLRef CFURLCreateCopyDeletingPathExtension(CFAllocatorRef allocator, CFURLRef url);

// ---- Percent escapes (+1 strings) -------------------------------------------------------------
CFStringRef CFURLCreateStringByAddingPercentEscapes(CFAllocatorRef allocator, CFStringRef originalString,
    CFStringRef charactersToLeaveUnescaped, CFStringRef legalURLCharactersToBeEscaped, CFStringEncoding encoding);
CFStringRef CFURLCreateStringByReplacingPercentEscapes(
    CFAllocatorRef allocator, CFStringRef originalString, CFStringRef charactersToLeaveEscaped);

// ---- Resource access ----------------------------------------------------------------------------
// +1: one property's value; null when it cannot be read.
CFTypeRef CFURLCreatePropertyFromResource(
    CFAllocatorRef allocator, CFURLRef url, CFStringRef property, SInt32* errorCode);
// Reads the contents (+1 data into *resourceData, when not null) and the
// properties in `desiredProperties` (null: all) as a +1 dictionary into
// *properties (when not null). Out-arguments not filled are set to null.
Boolean CFURLCreateDataAndPropertiesFromResource(CFAllocatorRef allocator, CFURLRef url, CFDataRef* resourceData,
    CFDictionaryRef* properties, CFArrayRef desiredProperties, SInt32* errorCode);
// Writes the data, the properties, or both (see px::URL::writeResource).
Boolean CFURLWriteDataAndPropertiesToResource(
    CFURLRef url, CFDataRef dataToWrite, CFDictionaryRef propertiesToWrite, SInt32* errorCode);
Boolean CFURLDestroyResource(CFURLRef url, SInt32* errorCode);

} // extern "C"
