// The C face of strings: the platform's CFString… calls over px::String, one
// object with two faces (a CFStringRef is the address of a px::String).
//
// Ownership follows CFBase.h: Create and Copy results are +1 and are
// released with CFRelease; Get results are borrowed from the string.
// Allocator arguments are accepted and ignored: strings always use the
// default heap.
//
// The functions never raise. Bad arguments (a null string, an index or range
// outside the string, an undecodable byte string) make them do nothing and
// return 0, false or null; an editing call on an immutable string does
// nothing.
#pragma once

#include <PXCore/foundation/CFArray.h>
#include <PXCore/foundation/CFBase.h>
#include <PXCore/foundation/CFData.h>
#include <PXCore/foundation/CFDictionary.h>
#include <PXCore/foundation/String.h>

#include <cstdarg>
#include <cstdint>

typedef px::String __CFString;
typedef const __CFString* CFStringRef;
typedef __CFString* CFMutableStringRef;

// Locales are accepted by the case-mapping calls and ignored: case mapping
// never depends on a locale here.
typedef const struct __CFLocale* CFLocaleRef;

typedef CFOptionFlags CFStringCompareFlags;

// An immortal string made once from a UTF-8 literal.
#define CFSTR(literal) PX_STR(literal)

extern "C" {

enum : CFStringEncoding {
    kCFStringEncodingMacRoman = px::Encoding::MacRoman,
    kCFStringEncodingWindowsLatin1 = px::Encoding::WindowsLatin1,
    kCFStringEncodingISOLatin1 = px::Encoding::ISOLatin1,
    kCFStringEncodingASCII = px::Encoding::ASCII,
    kCFStringEncodingUnicode = px::Encoding::UTF16,
    kCFStringEncodingUTF8 = px::Encoding::UTF8,
    kCFStringEncodingUTF16 = px::Encoding::UTF16,
    kCFStringEncodingUTF16BE = px::Encoding::UTF16BE,
    kCFStringEncodingUTF16LE = px::Encoding::UTF16LE,
    kCFStringEncodingUTF32 = px::Encoding::UTF32,
    kCFStringEncodingInvalidId = px::Encoding::Invalid,
};

enum : CFStringCompareFlags {
    kCFCompareCaseInsensitive = px::CaseInsensitiveSearch,
    kCFCompareBackwards = px::BackwardsSearch,
    kCFCompareAnchored = px::AnchoredSearch,
    kCFCompareNumerically = px::NumericSearch,
};

CFTypeID CFStringGetTypeID(void);

// ---- Creation (+1) ----------------------------------------------------------
// Null when the input is null, a length is negative, or the bytes are not
// valid in the encoding.
CFStringRef CFStringCreateWithCharacters(CFAllocatorRef allocator, const UniChar* characters, CFIndex length);
CFStringRef CFStringCreateWithPascalString(
    CFAllocatorRef allocator, const unsigned char* pascalString, CFStringEncoding encoding);
CFStringRef CFStringCreateWithCString(CFAllocatorRef allocator, const char* cString, CFStringEncoding encoding);
// With `isExternalRepresentation`, a byte-order mark at the start of UTF-16
// or UTF-32 bytes chooses the byte order.
CFStringRef CFStringCreateWithBytes(CFAllocatorRef allocator, const uint8_t* bytes, CFIndex length,
    CFStringEncoding encoding, Boolean isExternalRepresentation);

// The no-copy forms keep the caller's buffer, which they never write. When the
// string goes it frees the buffer with `contentsDeallocator`: null means the
// default allocator, kCFAllocatorNull never to free it. The buffer must stay
// unchanged while the string lives. When creation fails the buffer stays the
// caller's.
CFStringRef CFStringCreateWithCharactersNoCopy(
    CFAllocatorRef allocator, const UniChar* characters, CFIndex length, CFAllocatorRef contentsDeallocator);
CFStringRef CFStringCreateWithPascalStringNoCopy(CFAllocatorRef allocator, const unsigned char* pascalString,
    CFStringEncoding encoding, CFAllocatorRef contentsDeallocator);
CFStringRef CFStringCreateWithCStringNoCopy(
    CFAllocatorRef allocator, const char* cString, CFStringEncoding encoding, CFAllocatorRef contentsDeallocator);

// Null when `range` is not inside the string.
CFStringRef CFStringCreateWithSubstring(CFAllocatorRef allocator, CFStringRef string, CFRange range);
// The platform's format conversions (see String.h). `formatOptions` is
// ignored.
CFStringRef CFStringCreateWithFormat(CFAllocatorRef allocator, CFDictionaryRef formatOptions, CFStringRef format, ...);
CFStringRef CFStringCreateWithFormatAndArguments(
    CFAllocatorRef allocator, CFDictionaryRef formatOptions, CFStringRef format, va_list arguments);

// A new empty mutable string. `maxLength` is a hint (0: no limit); it is not
// enforced.
CFMutableStringRef CFStringCreateMutable(CFAllocatorRef allocator, CFIndex maxLength);
CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef allocator, CFIndex maxLength, CFStringRef string);
// An immutable copy: the string itself, retained, when it is immutable.
CFStringRef CFStringCreateCopy(CFAllocatorRef allocator, CFStringRef string);
// The whole string in `encoding`, with a byte-order mark for UTF-16 and
// UTF-32. `lossByte` stands in for characters the encoding cannot represent;
// with 0 such a character makes the result null.
CFDataRef CFStringCreateExternalRepresentation(
    CFAllocatorRef allocator, CFStringRef string, CFStringEncoding encoding, uint8_t lossByte);
// The pieces between occurrences of `separator`, empty pieces included.
CFArrayRef CFStringCreateArrayBySeparatingStrings(CFAllocatorRef allocator, CFStringRef string, CFStringRef separator);

// ---- Contents -------------------------------------------------------------------
CFIndex CFStringGetLength(CFStringRef string);
// 0 when `index` is outside the string.
UniChar CFStringGetCharacterAtIndex(CFStringRef string, CFIndex index);
void CFStringGetCharacters(CFStringRef string, CFRange range, UniChar* buffer);
// Direct pointers, valid while the string is unchanged; null when the
// storage offers none (then use CFStringGetCharacters or CFStringGetCString).
const UniChar* CFStringGetCharactersPtr(CFStringRef string);
const char* CFStringGetCStringPtr(CFStringRef string, CFStringEncoding encoding);
// A NUL-terminated conversion of the whole string; false when it does not
// fit or a character cannot be represented.
Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding);
// Converts the characters of `range`, stopping before the first one that the
// encoding cannot represent when `lossByte` is 0, or before one that does not
// fit. A null `buffer` measures. Returns the characters converted;
// `usedBufferLength` (may be null) gets the bytes.
CFIndex CFStringGetBytes(CFStringRef string, CFRange range, CFStringEncoding encoding, uint8_t lossByte,
    Boolean isExternalRepresentation, uint8_t* buffer, CFIndex maxBufferLength, CFIndex* usedBufferLength);

// ---- Comparison and search -------------------------------------------------------
// A null string orders before every string.
CFComparisonResult CFStringCompare(CFStringRef string1, CFStringRef string2, CFStringCompareFlags options);
// Compares the characters of `range` in string1 with string2; kCFCompareEqualTo
// for a range outside string1.
CFComparisonResult CFStringCompareWithOptions(
    CFStringRef string1, CFStringRef string2, CFRange range, CFStringCompareFlags options);
// {kCFNotFound, 0} when absent.
CFRange CFStringFind(CFStringRef string, CFStringRef stringToFind, CFStringCompareFlags options);
// True when found within `range`; `result` (may be null) gets the match.
Boolean CFStringFindWithOptions(
    CFStringRef string, CFStringRef stringToFind, CFRange range, CFStringCompareFlags options, CFRange* result);
Boolean CFStringHasPrefix(CFStringRef string, CFStringRef prefix);
Boolean CFStringHasSuffix(CFStringRef string, CFStringRef suffix);

// ---- Editing (mutable strings) ----------------------------------------------------
void CFStringAppend(CFMutableStringRef string, CFStringRef appended);
void CFStringAppendCharacters(CFMutableStringRef string, const UniChar* characters, CFIndex length);
// Bytes that are not valid in the encoding append nothing.
void CFStringAppendPascalString(
    CFMutableStringRef string, const unsigned char* pascalString, CFStringEncoding encoding);
void CFStringAppendCString(CFMutableStringRef string, const char* cString, CFStringEncoding encoding);
void CFStringAppendFormat(CFMutableStringRef string, CFDictionaryRef formatOptions, CFStringRef format, ...);
void CFStringInsert(CFMutableStringRef string, CFIndex index, CFStringRef inserted);
void CFStringDelete(CFMutableStringRef string, CFRange range);
void CFStringReplace(CFMutableStringRef string, CFRange range, CFStringRef replacement);
void CFStringReplaceAll(CFMutableStringRef string, CFStringRef replacement);
// Replaces every occurrence within `range`; returns how many.
CFIndex CFStringFindAndReplace(CFMutableStringRef string, CFStringRef stringToFind, CFStringRef replacement,
    CFRange range, CFStringCompareFlags options);
void CFStringTrimWhitespace(CFMutableStringRef string);
void CFStringUppercase(CFMutableStringRef string, CFLocaleRef locale);
void CFStringLowercase(CFMutableStringRef string, CFLocaleRef locale);

// ---- Numbers from text ---------------------------------------------------------------
// As String::intValue() and doubleValue(); 0 for a null string.
int32_t CFStringGetIntValue(CFStringRef string);
double CFStringGetDoubleValue(CFStringRef string);

} // extern "C"
