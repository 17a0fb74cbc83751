// The C face of strings. Every call checks its arguments, so that nothing the
// C++ face would raise for can reach it, and then delegates.
#include <PXCore/foundation/CFString.h>

#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/Data.h>

#include <cstring>

namespace {

using px::Ref;
using px::String;

// Tells whether range lies within length units. The last test subtracts instead of adding location
// and length, because a huge range.length could overflow the sum; the earlier tests guarantee that
// the subtraction is not negative. For length 5, {3, 2} and the empty {5, 0} pass, while {3, 3}
// fails because 3 > 5 - 3.
bool isInside(CFRange range, CFIndex length)
{
    return range.location >= 0 && range.length >= 0 && range.location <= length
        && range.length <= length - range.location;
}

// The no-copy calls' deallocator as the C++ face takes it: null (the default)
// frees with the C heap, kCFAllocatorNull means the buffer is not ours.
const px::Allocator* contentsOwner(CFAllocatorRef contentsDeallocator)
{
    // This must come before resolve(): for the C++ face null means that nothing is freed, whereas
    // in the C call null means the default allocator. Passing the caller's null straight through
    // would therefore turn an owned buffer into an unowned one.
    if (contentsDeallocator == kCFAllocatorNull)
        return nullptr;
    return px::Allocator::resolve(contentsDeallocator);
}

// Returns the string if it may be edited, otherwise null. The editing calls test this first, so
// null strings and immutable strings cast to the mutable type are ignored silently, and the tests
// that follow can use string->length().
CFMutableStringRef editable(CFMutableStringRef string) { return string && string->isMutable() ? string : nullptr; }

// UniChar and char16_t are both 16-bit units but distinct types, so the pointer is reinterpreted
// and the characters are not converted.
const char16_t* utf16(const UniChar* characters) { return reinterpret_cast<const char16_t*>(characters); }

} // namespace

extern "C" {

CFTypeID CFStringGetTypeID(void) { return String::staticTypeID(); }

CFStringRef CFStringCreateWithCharacters(CFAllocatorRef, const UniChar* characters, CFIndex length)
{
    return String::withCharacters(utf16(characters), length).leakRef();
}

CFStringRef CFStringCreateWithPascalString(CFAllocatorRef, const unsigned char* pascalString, CFStringEncoding encoding)
{
    return String::withPascalString(pascalString, encoding).leakRef();
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* cString, CFStringEncoding encoding)
{
    return String::withCString(cString, encoding).leakRef();
}

CFStringRef CFStringCreateWithBytes(
    CFAllocatorRef, const uint8_t* bytes, CFIndex length, CFStringEncoding encoding, Boolean isExternalRepresentation)
{
    return String::withBytes(bytes, length, encoding, isExternalRepresentation).leakRef();
}

CFStringRef CFStringCreateWithCharactersNoCopy(
    CFAllocatorRef, const UniChar* characters, CFIndex length, CFAllocatorRef contentsDeallocator)
{
    // With the default deallocator the string becomes responsible for freeing the buffer, so the
    // caller must not free it too. With kCFAllocatorNull the buffer stays the caller's and has to
    // outlive its use by the string.
    return String::withCharactersNoCopy(utf16(characters), length, contentsOwner(contentsDeallocator)).leakRef();
}

CFStringRef CFStringCreateWithPascalStringNoCopy(
    CFAllocatorRef, const unsigned char* pascalString, CFStringEncoding encoding, CFAllocatorRef contentsDeallocator)
{
    return String::withPascalStringNoCopy(pascalString, encoding, contentsOwner(contentsDeallocator)).leakRef();
}

CFStringRef CFStringCreateWithCStringNoCopy(
    CFAllocatorRef, const char* cString, CFStringEncoding encoding, CFAllocatorRef contentsDeallocator)
{
    return String::withCStringNoCopy(cString, encoding, contentsOwner(contentsDeallocator)).leakRef();
}

CFStringRef CFStringCreateWithSubstring(CFAllocatorRef, CFStringRef string, CFRange range)
{
    // The null test has to come first, because the range is checked against the string's length.
    if (!string || !isInside(range, string->length()))
        return nullptr;
    return string->substring(range).leakRef();
}

CFStringRef CFStringCreateWithFormat(CFAllocatorRef allocator, CFDictionaryRef formatOptions, CFStringRef format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // Variadic arguments cannot be forwarded directly, so they are packed into a va_list for the
    // other call. That call lets no exception escape, so va_end is reached on failure too.
    CFStringRef result = CFStringCreateWithFormatAndArguments(allocator, formatOptions, format, arguments);
    va_end(arguments);
    return result;
}

CFStringRef CFStringCreateWithFormatAndArguments(CFAllocatorRef, CFDictionaryRef, CFStringRef format, va_list arguments)
{
    // The allocator and the format options are ignored; just the format and its arguments matter.
    if (!format)
        return nullptr;
    // A %@ argument's description() is the caller's code and may raise; the
    // C face reports that as no string.
    try {
        return String::withFormatArguments(format, arguments).leakRef();
    } catch (...) {
        return nullptr;
    }
}

CFMutableStringRef CFStringCreateMutable(CFAllocatorRef, CFIndex maxLength)
{
    // maxLength is checked for its sign and then dropped, so it sets no limit on how long the
    // string may grow.
    if (maxLength < 0)
        return nullptr;
    return String::mutableString().leakRef();
}

CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef, CFIndex maxLength, CFStringRef string)
{
    // As in CFStringCreateMutable, maxLength is not enforced: a copy of a 10-character string made
    // with maxLength 4 is not cut short here.
    if (!string || maxLength < 0)
        return nullptr;
    return string->mutableCopy().leakRef();
}

CFStringRef CFStringCreateCopy(CFAllocatorRef, CFStringRef string)
{
    if (!string)
        return nullptr;
    // The result must be released whether or not copy() makes a new object, since leakRef() hands
    // over a reference either way.
    return string->copy().leakRef();
}

CFDataRef CFStringCreateExternalRepresentation(
    CFAllocatorRef, CFStringRef string, CFStringEncoding encoding, uint8_t lossByte)
{
    if (!string)
        return nullptr;
    return string->dataUsingEncoding(encoding, lossByte, true).leakRef();
}

CFArrayRef CFStringCreateArrayBySeparatingStrings(CFAllocatorRef, CFStringRef string, CFStringRef separator)
{
    if (!string || !separator)
        return nullptr;
    return string->componentsSeparatedByString(separator).leakRef();
}

CFIndex CFStringGetLength(CFStringRef string) { return string ? string->length() : 0; }

UniChar CFStringGetCharacterAtIndex(CFStringRef string, CFIndex index)
{
    // An index equal to the length is already outside. The 0 returned then is also a valid UTF-16
    // unit, so callers that need to tell them apart must check the length themselves.
    if (!string || index < 0 || index >= string->length())
        return 0;
    return string->characters()[index];
}

void CFStringGetCharacters(CFStringRef string, CFRange range, UniChar* buffer)
{
    // A range that is not fully inside copies nothing at all, and the buffer keeps its old
    // contents. For a valid range the buffer needs room for range.length units.
    if (!string || !buffer || !isInside(range, string->length()))
        return;
    string->getCharacters(reinterpret_cast<char16_t*>(buffer), range);
}

const UniChar* CFStringGetCharactersPtr(CFStringRef string)
{
    // The pointer is lent by the string and must not be freed. Null is a possible answer, in which
    // case CFStringGetCharacters does the copying.
    return string ? reinterpret_cast<const UniChar*>(string->charactersPtr()) : nullptr;
}

const char* CFStringGetCStringPtr(CFStringRef string, CFStringEncoding encoding)
{
    return string ? string->cStringPtr(encoding) : nullptr;
}

Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding)
{
    return string && string->getCString(buffer, bufferSize, encoding);
}

CFIndex CFStringGetBytes(CFStringRef string, CFRange range, CFStringEncoding encoding, uint8_t lossByte,
    Boolean isExternalRepresentation, uint8_t* buffer, CFIndex maxBufferLength, CFIndex* usedBufferLength)
{
    if (!string) {
        // The used length is set even for a null string, so the caller does not read an
        // uninitialized value.
        if (usedBufferLength)
            *usedBufferLength = 0;
        return 0;
    }
    return string->getBytes(
        range, encoding, lossByte, isExternalRepresentation, buffer, maxBufferLength, usedBufferLength);
}

CFComparisonResult CFStringCompare(CFStringRef string1, CFStringRef string2, CFStringCompareFlags options)
{
    // Gives nulls a consistent order: two nulls are equal, and a null sorts before a string. Null
    // against "a" is less than, and "a" against null is greater than.
    if (!string1 || !string2)
        return string1 == string2 ? kCFCompareEqualTo : !string1 ? kCFCompareLessThan : kCFCompareGreaterThan;
    return string1->compare(string2, options);
}

CFComparisonResult CFStringCompareWithOptions(
    CFStringRef string1, CFStringRef string2, CFRange range, CFStringCompareFlags options)
{
    if (!string1 || !string2)
        return string1 == string2 ? kCFCompareEqualTo : !string1 ? kCFCompareLessThan : kCFCompareGreaterThan;
    // The range applies to string1. One that does not fit gives the same answer as a match, so
    // callers should make sure of the range before relying on equality.
    if (!isInside(range, string1->length()))
        return kCFCompareEqualTo;
    return string1->compare(string2, options, range);
}

CFRange CFStringFind(CFStringRef string, CFStringRef stringToFind, CFStringCompareFlags options)
{
    // Reports a null argument the same way as a failed search, with location kCFNotFound and
    // length 0.
    if (!string || !stringToFind)
        return { kCFNotFound, 0 };
    return string->rangeOfString(stringToFind, options);
}

Boolean CFStringFindWithOptions(
    CFStringRef string, CFStringRef stringToFind, CFRange range, CFStringCompareFlags options, CFRange* result)
{
    if (!string || !stringToFind || !isInside(range, string->length()))
        return false;
    CFRange found = string->rangeOfString(stringToFind, options, range);
    // result is written only after a match, so on false it still holds what the caller put there.
    if (found.location == kCFNotFound)
        return false;
    if (result)
        *result = found;
    return true;
}

Boolean CFStringHasPrefix(CFStringRef string, CFStringRef prefix)
{
    // A null on either side gives false, never a match.
    return string && prefix && string->hasPrefix(prefix);
}

Boolean CFStringHasSuffix(CFStringRef string, CFStringRef suffix)
{
    return string && suffix && string->hasSuffix(suffix);
}

void CFStringAppend(CFMutableStringRef string, CFStringRef appended)
{
    // The result of editable() serves just as a test; the edit itself goes through string, which
    // is the same pointer.
    if (editable(string) && appended)
        string->appendString(appended);
}

void CFStringAppendCharacters(CFMutableStringRef string, const UniChar* characters, CFIndex length)
{
    // Null characters are accepted together with a length of 0, which appends nothing; a negative
    // length is refused.
    if (editable(string) && length >= 0 && (characters || !length))
        string->appendCharacters(utf16(characters), length);
}

void CFStringAppendPascalString(CFMutableStringRef string, const unsigned char* pascalString, CFStringEncoding encoding)
{
    if (!editable(string) || !pascalString)
        return;
    // If the bytes cannot be decoded in this encoding the Ref is null and the string stays
    // unchanged. Otherwise the temporary string is released at the end of the if.
    if (Ref<String> appended = String::withPascalString(pascalString, encoding))
        string->appendString(appended.get());
}

void CFStringAppendCString(CFMutableStringRef string, const char* cString, CFStringEncoding encoding)
{
    if (!editable(string) || !cString)
        return;
    if (encoding == kCFStringEncodingUTF8) {
        // Decodes straight into the string; invalid bytes append nothing.
        string->appendUTF8(cString);
        return;
    }
    // Other encodings are decoded into a temporary string first, which leaves the target untouched
    // when decoding fails.
    if (Ref<String> appended = String::withCString(cString, encoding))
        string->appendString(appended.get());
}

void CFStringAppendFormat(CFMutableStringRef string, CFDictionaryRef, CFStringRef format, ...)
{
    if (!editable(string) || !format)
        return;
    va_list arguments;
    va_start(arguments, format);
    // The text is formatted completely before anything is appended, so the target string may
    // itself be one of the %@ arguments. If formatting fails, nothing is appended.
    CFStringRef formatted = CFStringCreateWithFormatAndArguments(nullptr, nullptr, format, arguments);
    va_end(arguments);
    if (formatted) {
        string->appendString(formatted);
        // Balances the +1 reference from the create call above.
        CFRelease(formatted);
    }
}

void CFStringInsert(CFMutableStringRef string, CFIndex index, CFStringRef inserted)
{
    // An index equal to the length is allowed and inserts at the end: for "abc", indexes 0 to 3
    // are valid and 4 is ignored.
    if (editable(string) && inserted && index >= 0 && index <= string->length())
        string->insertString(inserted, index);
}

void CFStringDelete(CFMutableStringRef string, CFRange range)
{
    // A range that sticks out past the end is ignored as a whole and not clipped: for "abcd", {2,
    // 5} deletes nothing, while {2, 2} leaves "ab".
    if (editable(string) && isInside(range, string->length()))
        string->deleteCharacters(range);
}

void CFStringReplace(CFMutableStringRef string, CFRange range, CFStringRef replacement)
{
    // An empty range is valid, so {2, 0} in "abcd" inserts the replacement between "b" and "c"
    // without removing anything.
    if (editable(string) && replacement && isInside(range, string->length()))
        string->replaceCharacters(range, replacement);
}

void CFStringReplaceAll(CFMutableStringRef string, CFStringRef replacement)
{
    // No range is needed because the whole contents are replaced; a null replacement leaves the
    // string as it is and does not empty it.
    if (editable(string) && replacement)
        string->setString(replacement);
}

CFIndex CFStringFindAndReplace(CFMutableStringRef string, CFStringRef stringToFind, CFStringRef replacement,
    CFRange range, CFStringCompareFlags options)
{
    // Returns 0 for unusable arguments, the same answer as when nothing was found to replace.
    if (!editable(string) || !stringToFind || !replacement || !isInside(range, string->length()))
        return 0;
    return string->replaceOccurrencesOfString(stringToFind, replacement, options, range);
}

void CFStringTrimWhitespace(CFMutableStringRef string)
{
    if (editable(string))
        string->trimWhitespace();
}

void CFStringUppercase(CFMutableStringRef string, CFLocaleRef)
{
    // The locale argument is ignored, so passing one does not change the mapping;
    // CFStringLowercase treats it the same way.
    if (editable(string))
        string->uppercase();
}

void CFStringLowercase(CFMutableStringRef string, CFLocaleRef)
{
    if (editable(string))
        string->lowercase();
}

// A null string reads as 0, just like a string whose value is 0, so the result does not show which
// it was.
int32_t CFStringGetIntValue(CFStringRef string) { return string ? string->intValue() : 0; }

double CFStringGetDoubleValue(CFStringRef string) { return string ? string->doubleValue() : 0; }

} // extern "C"
