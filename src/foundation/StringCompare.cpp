// Comparison, search, case mapping, trimming and splitting of px::String.
#include <PXCore/foundation/String.h>

#if __has_include(<PXCore/foundation/Array.h>)
#include <PXCore/foundation/Array.h>
#define PXCORE_HAVE_ARRAY 1
#endif

#include <PXCore/foundation/CharacterSet.h>

namespace px {

ComparisonResult String::compare(const String*, CFOptionFlags) const { return OrderedSame; }
ComparisonResult String::compare(const String*, CFOptionFlags, Range) const { return OrderedSame; }
ComparisonResult String::caseInsensitiveCompare(const String*) const { return OrderedSame; }
bool String::isEqualToString(const String*) const { return false; }
bool String::hasPrefix(const String*) const { return false; }
bool String::hasSuffix(const String*) const { return false; }
Range String::rangeOfString(const String*, CFOptionFlags) const { return {NotFound, 0}; }
Range String::rangeOfString(const String*, CFOptionFlags, Range) const { return {NotFound, 0}; }
bool String::containsString(const String*) const { return false; }
Range String::rangeOfCharacterFromSet(const CharacterSet*, CFOptionFlags) const { return {NotFound, 0}; }
Ref<String> String::lowercaseString() const { return nullptr; }
Ref<String> String::uppercaseString() const { return nullptr; }
Ref<String> String::stringByTrimmingCharactersInSet(const CharacterSet*) const { return nullptr; }
Ref<String> String::stringByReplacingOccurrencesOfString(const String*, const String*) const { return nullptr; }
#if PXCORE_HAVE_ARRAY
Ref<Array> String::componentsSeparatedByString(const String*) const { return nullptr; }
#endif
Index String::replaceOccurrencesOfString(const String*, const String*, CFOptionFlags, Range) { return 0; }
void String::trimWhitespace() {}
void String::lowercase() {}
void String::uppercase() {}

} // namespace px
