/*
 * The C functions for URLs, thin covers over px::URL that forward their arguments and adapt the
 * result. Strings and URLs that come back as a Ref pass through give, which hands the caller a
 * reference to release, while the Get functions return plain pointers without one. A null url is
 * caught here and answered with null, false, -1 or, in the resource functions,
 * kCFURLImproperArgumentsError. Allocator arguments are unnamed and play no part.
 */
#include <PXCore/foundation/CFURL.h>

#include <cstring>

using px::Ref;
using px::URL;

// These four are filled by function calls during static initialization, so a static initializer in
// another source file can't count on them being set yet.
const CFStringRef kCFURLFileExists = px::URLProperty::fileExists();
const CFStringRef kCFURLFileLength = px::URLProperty::fileLength();
const CFStringRef kCFURLFilePOSIXMode = px::URLProperty::filePOSIXMode();
const CFStringRef kCFURLFileDirectoryContents = px::URLProperty::fileDirectoryContents();

namespace {

// The cast relies on both enums giving the same number to the same style, so a change to one has
// to be made in the other. Values are not range-checked here.
px::URLPathStyle pathStyle(CFURLPathStyle style) { return static_cast<px::URLPathStyle>(style); }

// A +1 string for the C face, or null.
CFStringRef give(Ref<px::String> string) { return string.leakRef(); }
// Taking the Ref by value lets leakRef empty the parameter, so its destructor has nothing to
// release and the caller ends up with the reference.
CFURLRef give(Ref<URL> url) { return url.leakRef(); }

} // namespace

CFTypeID CFURLGetTypeID(void) { return URL::staticTypeID(); }

// ---- Creation ---------------------------------------------------------------------------

CFURLRef CFURLCreateWithString(CFAllocatorRef, CFStringRef string, CFURLRef baseURL)
{
    // Neither pointer is checked here; withString receives a null string or base as it is.
    return give(URL::withString(string, baseURL));
}

CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef, CFStringRef filePath, CFURLPathStyle style, Boolean isDirectory)
{
    return give(URL::fileURLWithPath(filePath, isDirectory, pathStyle(style)));
}

CFURLRef CFURLCreateFromFileSystemRepresentation(
    CFAllocatorRef, const UInt8* buffer, CFIndex length, Boolean isDirectory)
{
    return give(URL::fileURLWithFileSystemRepresentation(reinterpret_cast<const char*>(buffer), length, isDirectory));
}

// Writes the path bytes and a closing zero, or returns false and leaves the buffer untouched. A
// path that doesn't fit is refused, not cut short.
Boolean CFURLGetFileSystemRepresentation(
    CFURLRef url, Boolean resolveAgainstBase, UInt8* buffer, CFIndex maxBufferLength)
{
    // Ruling out lengths of zero and below first keeps the cast to size_t further down from
    // turning a negative length into a huge one.
    if (!url || !buffer || maxBufferLength <= 0)
        return false;
    std::optional<std::string> bytes = url->fileSystemRepresentation(resolveAgainstBase);
    // Equality fails too because the closing zero needs a byte: a path of 4 bytes needs a
    // maxBufferLength of at least 5.
    if (!bytes || bytes->size() >= static_cast<size_t>(maxBufferLength))
        return false;
    std::memcpy(buffer, bytes->data(), bytes->size());
    buffer[bytes->size()] = 0;
    return true;
}

// ---- Text and base ----------------------------------------------------------------------

CFURLRef CFURLCopyAbsoluteURL(CFURLRef relativeURL) { return relativeURL ? give(relativeURL->absoluteURL()) : nullptr; }

// Returned without give, so the caller gets no reference of its own and must not release the
// string.
CFStringRef CFURLGetString(CFURLRef url) { return url ? url->string() : nullptr; }

// Borrowed in the same way as the string above; a caller that keeps the base has to retain it.
CFURLRef CFURLGetBaseURL(CFURLRef url) { return url ? url->baseURL() : nullptr; }

// ---- Parts --------------------------------------------------------------------------------

CFStringRef CFURLCopyScheme(CFURLRef url) { return url ? give(url->scheme()) : nullptr; }

CFStringRef CFURLCopyResourceSpecifier(CFURLRef url) { return url ? give(url->resourceSpecifier()) : nullptr; }

CFStringRef CFURLCopyNetLocation(CFURLRef url) { return url ? give(url->netLocation()) : nullptr; }

CFStringRef CFURLCopyUserName(CFURLRef url) { return url ? give(url->user()) : nullptr; }

CFStringRef CFURLCopyPassword(CFURLRef url) { return url ? give(url->password()) : nullptr; }

CFStringRef CFURLCopyHostName(CFURLRef url) { return url ? give(url->host()) : nullptr; }

// A null url gives -1, since 0 could be read as a number taken from the URL.
SInt32 CFURLGetPortNumber(CFURLRef url) { return url ? static_cast<SInt32>(url->port()) : -1; }

CFStringRef CFURLCopyPath(CFURLRef url) { return url ? give(url->path()) : nullptr; }

CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle style)
{
    return url ? give(url->fileSystemPath(pathStyle(style))) : nullptr;
}

CFStringRef CFURLCopyLastPathComponent(CFURLRef url) { return url ? give(url->lastPathComponent()) : nullptr; }

CFStringRef CFURLCopyPathExtension(CFURLRef url) { return url ? give(url->pathExtension()) : nullptr; }

Boolean CFURLHasDirectoryPath(CFURLRef url) { return url && url->hasDirectoryPath(); }

// ---- Path edits ---------------------------------------------------------------------------

CFURLRef CFURLCreateCopyAppendingPathComponent(
    CFAllocatorRef, CFURLRef url, CFStringRef pathComponent, Boolean isDirectory)
{
    return url ? give(url->appendingPathComponent(pathComponent, isDirectory)) : nullptr;
}

CFURLRef CFURLCreateCopyDeletingLastPathComponent(CFAllocatorRef, CFURLRef url)
{
    return url ? give(url->deletingLastPathComponent()) : nullptr;
}

CFURLRef CFURLCreateCopyAppendingPathExtension(CFAllocatorRef, CFURLRef url, CFStringRef extension)
{
    return url ? give(url->appendingPathExtension(extension)) : nullptr;
}

CFURLRef CFURLCreateCopyDeletingPathExtension(CFAllocatorRef, CFURLRef url)
{
    return url ? give(url->deletingPathExtension()) : nullptr;
}

// ---- Percent escapes ---------------------------------------------------------------------

CFStringRef CFURLCreateStringByAddingPercentEscapes(CFAllocatorRef, CFStringRef originalString,
    CFStringRef charactersToLeaveUnescaped, CFStringRef legalURLCharactersToBeEscaped, CFStringEncoding encoding)
{
    return give(URL::stringByAddingPercentEscapes(
        originalString, charactersToLeaveUnescaped, legalURLCharactersToBeEscaped, encoding));
}

CFStringRef CFURLCreateStringByReplacingPercentEscapes(
    CFAllocatorRef, CFStringRef originalString, CFStringRef charactersToLeaveEscaped)
{
    // Unlike the adding direction, this one takes no encoding from the caller.
    return give(URL::stringByReplacingPercentEscapes(originalString, charactersToLeaveEscaped));
}

// ---- Resource access ---------------------------------------------------------------------

CFTypeRef CFURLCreatePropertyFromResource(CFAllocatorRef, CFURLRef url, CFStringRef property, SInt32* errorCode)
{
    if (!url) {
        if (errorCode)
            *errorCode = kCFURLImproperArgumentsError;
        return nullptr;
    }
    // The method fills errorCode itself. leakRef is called directly because give is overloaded for
    // strings and URLs only.
    return url->resourceProperty(property, errorCode).leakRef();
}

Boolean CFURLCreateDataAndPropertiesFromResource(CFAllocatorRef, CFURLRef url, CFDataRef* resourceData,
    CFDictionaryRef* properties, CFArrayRef desiredProperties, SInt32* errorCode)
{
    // Both results are cleared before any early return, so the caller finds null there and not an
    // old pointer.
    if (resourceData)
        *resourceData = nullptr;
    if (properties)
        *properties = nullptr;
    if (!url) {
        if (errorCode)
            *errorCode = kCFURLImproperArgumentsError;
        return false;
    }
    Ref<px::Data> data;
    Ref<px::Dictionary> values;
    // A null pointer in place of data or values passes on that the caller didn't ask for that
    // part.
    bool succeeded = url->readResource(
        resourceData ? &data : nullptr, properties ? &values : nullptr, desiredProperties, errorCode);
    // Results are handed over whatever succeeded says, so the caller must release each non-null
    // one even when the function returns false.
    if (resourceData)
        *resourceData = data.leakRef();
    if (properties)
        *properties = values.leakRef();
    return succeeded;
}

Boolean CFURLWriteDataAndPropertiesToResource(
    CFURLRef url, CFDataRef dataToWrite, CFDictionaryRef propertiesToWrite, SInt32* errorCode)
{
    if (!url) {
        if (errorCode)
            *errorCode = kCFURLImproperArgumentsError;
        return false;
    }
    return url->writeResource(dataToWrite, propertiesToWrite, errorCode);
}

Boolean CFURLDestroyResource(CFURLRef url, SInt32* errorCode)
{
    // errorCode is optional, and is written here only for a null url; otherwise destroyResource
    // receives it.
    if (!url) {
        if (errorCode)
            *errorCode = kCFURLImproperArgumentsError;
        return false;
    }
    return url->destroyResource(errorCode);
}
