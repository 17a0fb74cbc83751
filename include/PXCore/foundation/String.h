// px::String: the platform's string, one class for immutable and mutable
// strings (a flag set at creation). Contents are UTF-16; every length and
// position counts UTF-16 code units.
//
// Creation functions return null when the input cannot be decoded; nothing is
// ever partly decoded. A no-copy string reads the caller's buffer in place
// where it can and never writes it; the buffer must outlive the string and
// stay unchanged. Editing an immutable string raises
// "NSInvalidArgumentException", as does a null string argument to an edit;
// an index or range outside the string raises "NSRangeException".
//
// A string is not synchronised: a mutable string is used by one thread at a
// time; an immutable one may be read from any number of threads.
#pragma once

#include <PXCore/foundation/Object.h>

#include <cstdarg>
#include <string>
#include <string_view>

namespace px {

class Allocator;
class Array;
class CharacterSet;
class Data;

// String encodings, with the platform's values.
namespace Encoding {
inline constexpr StringEncoding MacRoman = 0;
inline constexpr StringEncoding UTF16 = 0x0100; // host byte order on output; a BOM is honoured on input
inline constexpr StringEncoding ISOLatin1 = 0x0201;
inline constexpr StringEncoding WindowsLatin1 = 0x0500;
inline constexpr StringEncoding ASCII = 0x0600;
inline constexpr StringEncoding UTF8 = 0x08000100;
inline constexpr StringEncoding UTF32 = 0x0c000100;
inline constexpr StringEncoding UTF16BE = 0x10000100;
inline constexpr StringEncoding UTF16LE = 0x14000100;
inline constexpr StringEncoding Invalid = 0xffffffffU;
} // namespace Encoding

class String final : public Object {
public:
    ~String() override;

    // ---- Creation -------------------------------------------------------
    // The one empty immutable string, immortal. Creation functions return it
    // for every empty immutable result.
    static String* empty();
    // An immortal string made once from a UTF-8 literal; see PX_STR below.
    static String* makeConstant(const char* utf8Literal);

    // The no-copy forms keep the caller's buffer. With a `contentsDeallocator`
    // the string takes the buffer over and frees it with that allocator when
    // it goes; without one the buffer is never freed. When creation fails
    // (null result) the buffer stays the caller's.
    static Ref<String> withCharacters(const char16_t* characters, Index length);
    static Ref<String> withCharactersNoCopy(const char16_t* characters, Index length,
        const Allocator* contentsDeallocator = nullptr);
    static Ref<String> withUTF16(std::u16string_view characters);
    static Ref<String> withUTF8(std::string_view utf8);
    // `bytes` in `encoding`. A leading byte-order mark chooses the byte order
    // of UTF-16 and UTF-32 (and is dropped); with `isExternalRepresentation`
    // also for UTF-16BE/LE, and a UTF-8 mark is dropped.
    static Ref<String> withBytes(const void* bytes, Index length, StringEncoding encoding,
        bool isExternalRepresentation = false);
    static Ref<String> withCString(const char* cString, StringEncoding encoding = Encoding::UTF8);
    static Ref<String> withCStringNoCopy(const char* cString, StringEncoding encoding = Encoding::UTF8,
        const Allocator* contentsDeallocator = nullptr);
    // A Pascal string: the first byte counts the bytes that follow.
    static Ref<String> withPascalString(const unsigned char* pascalString, StringEncoding encoding);
    static Ref<String> withPascalStringNoCopy(const unsigned char* pascalString, StringEncoding encoding,
        const Allocator* contentsDeallocator = nullptr);

    // A new empty mutable string; raises std::bad_alloc when memory runs out.
    static Ref<String> mutableString();
    static Ref<String> mutableWithUTF8(std::string_view utf8);

    // Formatting with the platform's conversions. A char* format is UTF-8.
    //   %@  a const px::Object* (a CFTypeRef; pass ref.get(), never a Ref):
    //       its description(), "(null)" for null
    //   %d %i %u %o %x %X %f %F %e %E %g %G %a %A with the flags - + space
    //       # 0 ', width, precision and the length modifiers hh h l ll q j z t
    //       L, exactly as snprintf prints them, but always in the C locale;
    //       %D %U %O are %ld %lu %lo
    //   %s  a NUL-terminated UTF-8 C string (invalid bytes become U+FFFD);
    //       precision counts bytes read, and a sequence it cuts is dropped
    //   %S  a NUL-terminated UTF-16 string (const char16_t*); %ls a wchar_t*
    //   %C  one UTF-16 unit passed as int; %lc a wint_t code point; %c one
    //       ASCII byte (a byte above 0x7f alone is U+FFFD)
    //   %p  "0x" and lowercase hexadecimal digits ("0x0" for null)
    //   %n  reads its pointer and writes nothing through it; %% is '%'
    // Widths of text conversions count UTF-16 units; a null %s %S %@ prints
    // "(null)". Width and precision may come from int arguments (%*d, %.*f).
    // Numbered arguments (%2$@, %1$*2$d) are read in index order: a format
    // that numbers any argument reads only numbered ones, up to the first
    // index that no conversion names or that two conversions read as
    // different types; conversions past that, unnumbered ones and malformed
    // ones (an unknown conversion character, a '%' at the end) are written
    // out as they stand and read no argument.
    // Null when the format is null or not valid UTF-8, or when a width or a
    // numeric precision exceeds 2^20. An exception from a description()
    // passes through. Safe from any thread.
    static Ref<String> withFormat(const char* format, ...);
    static Ref<String> withFormat(const String* format, ...);
    static Ref<String> withFormatArguments(const String* format, va_list arguments);
    static Ref<String> withFormatArguments(const char* format, va_list arguments);

    // An immutable copy (this string itself when it is immutable) and a
    // mutable copy.
    Ref<String> copy() const;
    Ref<String> mutableCopy() const;

    bool isMutable() const { return m_mutable; }

    // ---- Contents -------------------------------------------------------
    Index length() const { return m_length; }
    bool isEmpty() const { return m_length == 0; }
    // `index` must be below length(); raises "NSRangeException" otherwise.
    char16_t characterAtIndex(Index index) const;
    // The contents, contiguous; valid until the string is edited or released.
    const char16_t* characters() const { return m_characters; }
    std::u16string_view view() const { return {m_characters, static_cast<size_t>(m_length)}; }
    void getCharacters(char16_t* buffer, Range range) const;

    // Direct pointers, as the platform answers them: the UTF-16 contents
    // (always available here), and an 8-bit form in `encoding` when the
    // string was made from one that is still valid (constants, no-copy C
    // strings; pure ASCII answers for every ASCII-based encoding); null
    // otherwise. Valid until the string is edited or released.
    const char16_t* charactersPtr() const;
    const char* cStringPtr(StringEncoding encoding) const;

    // The contents as UTF-8 (unpaired surrogates become U+FFFD).
    std::string utf8() const;

    // Converts the characters of `range` into `encoding`. Stops before the
    // first character the encoding cannot represent, unless `lossByte` is
    // nonzero, which then stands in for it. With a null buffer only measures.
    // Returns the number of characters converted; `usedBufferLength` (may be
    // null) gets the bytes written (or needed). A range outside the string or
    // an unavailable encoding converts nothing. With
    // `isExternalRepresentation` UTF-16 and UTF-32 open with a byte-order mark.
    Index getBytes(Range range, StringEncoding encoding, uint8_t lossByte, bool isExternalRepresentation,
        uint8_t* buffer, Index maxBufferLength, Index* usedBufferLength) const;
    // The whole string in `encoding`; null when a character cannot be
    // represented and `lossByte` is 0.
    Ref<Data> dataUsingEncoding(StringEncoding encoding, uint8_t lossByte = 0,
        bool isExternalRepresentation = false) const;
    // Copies a NUL-terminated conversion into `buffer`; false when it does
    // not fit or a character cannot be represented.
    bool getCString(char* buffer, Index bufferSize, StringEncoding encoding) const;

    static bool isEncodingAvailable(StringEncoding encoding);

    // ---- Editing (mutable strings only) ----------------------------------
    // A replacement may be this string itself or point into its characters.
    void replaceCharacters(Range range, const char16_t* characters, Index length);
    void replaceCharacters(Range range, const String* replacement);
    void appendCharacters(const char16_t* characters, Index length);
    void appendString(const String* string);
    // Returns false, appending nothing, when `utf8` is not valid UTF-8.
    bool appendUTF8(std::string_view utf8);
    // Appends the formatted text (see withFormat); appends nothing when
    // formatting gives null. An argument may be this string itself.
    void appendFormat(const char* format, ...);
    void appendFormat(const String* format, ...);
    void insertString(const String* string, Index index);
    void deleteCharacters(Range range);
    void setString(const String* string);

    // ---- Comparison and search --------------------------------------------
    // Options are px::CompareOptions bits. Without options strings order by
    // UTF-16 code units (the platform's literal order; canonically
    // equivalent spellings such as "é" and "e" + U+0301 stay different, so
    // LiteralSearch changes nothing). CaseInsensitiveSearch compares the
    // full Unicode case foldings without a locale ("ß" = "SS", "Ä" = "ä").
    // NumericSearch compares runs of ASCII digits by value, leading zeros
    // ignored ("file2" < "file10", "007" = "7"). compare() ignores
    // BackwardsSearch and AnchoredSearch.
    // A null `other` orders before every string (the receiver is greater).
    // `range` (of the receiver) must lie inside it, else "NSRangeException".
    ComparisonResult compare(const String* other, CFOptionFlags options = 0) const;
    ComparisonResult compare(const String* other, CFOptionFlags options, Range range) const;
    ComparisonResult caseInsensitiveCompare(const String* other) const;
    // False for null.
    bool isEqualToString(const String* other) const;
    // Exact code units; false for a null or empty prefix or suffix.
    bool hasPrefix(const String* prefix) const;
    bool hasSuffix(const String* suffix) const;
    // The first match, or with BackwardsSearch the last; AnchoredSearch
    // accepts only a match at the start of the range (at its end when
    // searching backwards). A case-insensitive match may differ in length
    // from the target ("ß" found for "ss") and never covers part of one
    // character's folding. Matches never split a surrogate pair.
    // {NotFound, 0} when absent or when `target` is null or empty;
    // `searchRange` must lie inside the string, else "NSRangeException".
    Range rangeOfString(const String* target, CFOptionFlags options = 0) const;
    Range rangeOfString(const String* target, CFOptionFlags options, Range searchRange) const;
    bool containsString(const String* target) const;
    // The first (BackwardsSearch: last) code point in `set`, a surrogate pair
    // counting as one; AnchoredSearch looks only at the first (last) one.
    // {NotFound, 0} for a null set.
    Range rangeOfCharacterFromSet(const CharacterSet* set, CFOptionFlags options = 0) const;

    // Full Unicode case mapping without a locale (no Turkish dotless i; the
    // final-sigma rule applies). Immutable results.
    Ref<String> lowercaseString() const;
    Ref<String> uppercaseString() const;
    // The string without leading and trailing members of `set` (a copy for
    // a null set).
    Ref<String> stringByTrimmingCharactersInSet(const CharacterSet* set) const;
    // Immutable results (the receiver itself when it is immutable and the
    // result would be all of it). A range or index outside the string raises
    // "NSRangeException", a null `other` "NSInvalidArgumentException".
    Ref<String> stringByAppendingString(const String* other) const;
    Ref<String> substring(Range range) const;
    Ref<String> substringFromIndex(Index index) const;
    Ref<String> substringToIndex(Index index) const;
    // Every literal occurrence replaced; null when either argument is null.
    Ref<String> stringByReplacingOccurrencesOfString(const String* target, const String* replacement) const;
    // An immutable array of the pieces between occurrences of `separator`:
    // adjacent separators and separators at either end give empty pieces; a
    // string without the separator (or an empty separator) gives one piece,
    // the empty string included. Null for a null separator.
    Ref<Array> componentsSeparatedByString(const String* separator) const;

    // In-place forms: an immutable receiver raises "NSInvalidArgumentException".
    // replaceOccurrencesOfString() searches `searchRange` (which must lie
    // inside the string) with the search options and replaces the
    // non-overlapping matches found in the search direction (only one with
    // AnchoredSearch); returns the number of replacements, 0 for a null or
    // empty target or a null replacement.
    Index replaceOccurrencesOfString(const String* target, const String* replacement,
        CFOptionFlags options, Range searchRange);
    // Removes leading and trailing white space and line breaks
    // (CharacterSet::whitespaceAndNewlineCharacterSet()).
    void trimWhitespace();
    void lowercase();
    void uppercase();

    // ---- Numbers from text, as the platform reads them ---------------------
    // Leading white space and line breaks are skipped, then an optional sign
    // and ASCII decimal digits are read; a missing number reads as 0; values
    // out of range saturate (INT_MAX and INT_MIN for intValue()).
    int intValue() const;
    Index integerValue() const;
    long long longLongValue() const;
    // A leading decimal number with optional fraction and exponent ("1.50",
    // ".5", "1e3"), read the same way whatever the process's locale; no
    // "inf", "nan" or hexadecimal forms. Overflow gives ±infinity.
    double doubleValue() const;
    float floatValue() const;
    // True for a leading "Y", "y", "T", "t" or a nonzero digit (after white
    // space and an optional sign and zeros).
    bool boolValue() const;

    // ---- Paths -------------------------------------------------------------
    // "/" separates components; trailing slashes are not a component and a
    // run of slashes counts as one; "/" alone stays "/". A leading "." names
    // a hidden file, not an extension (".tiff" has none). No operation looks
    // at the file system. Results are immutable.
    Ref<String> lastPathComponent() const;
    // The text after the last "." of the last component, or "".
    Ref<String> pathExtension() const;
    Ref<String> stringByDeletingLastPathComponent() const;
    Ref<String> stringByDeletingPathExtension() const;
    // Joined with one "/", slashes collapsed, no trailing "/"; null for a
    // null component.
    Ref<String> stringByAppendingPathComponent(const String* component) const;
    // Null when the extension is not a valid one (null, contains "/", or the
    // receiver has no last component to extend: "" and "/").
    Ref<String> stringByAppendingPathExtension(const String* extension) const;
    // An absolute path begins with a "/" component; a trailing slash adds a
    // last "/" component ("/tmp/" gives "/", "tmp", "/"); "" gives none.
    Ref<Array> pathComponents() const;
    // Tilde expanded, empty and "." components removed, no trailing "/";
    // in an absolute path ".." removes the component before it (lexically;
    // symbolic links are not resolved); a relative path keeps its "..".
    Ref<String> stringByStandardizingPath() const;
    // A leading "~" or "~user" replaced by the home folder ($HOME, else the
    // password database; for "~user" the password database); the string
    // unchanged when the user is unknown or there is no leading "~".
    Ref<String> stringByExpandingTildeInPath() const;
    // True for a leading "/" or "~".
    bool isAbsolutePath() const;

    // ---- Object ------------------------------------------------------------
    // The string itself.
    Ref<String> description() const override;
    // Equal to any string with the same UTF-16 contents, mutable or not.
    bool isEqual(const Object* other) const override;
    // Computed once for an immutable string; never 0.
    HashCode hash() const override;
    const char* className() const override;
    TypeID typeID() const override;
    static TypeID staticTypeID();

private:
    explicit String(bool isMutable);
    // Every string is made here: a new string with room for `inlineCapacity`
    // code units right after the object, so that an immutable string costs
    // one allocation. Its length is 0 until the caller has filled the room
    // and set it. Null when memory runs out.
    static Ref<String> allocate(bool isMutable, Index inlineCapacity);
    // Frees what allocate() made (larger than a String) as it was allocated.
    static void operator delete(void* pointer);
    char16_t* inlineCharacters() { return reinterpret_cast<char16_t*>(this + 1); }

    static Ref<String> decodeImmutable(const uint8_t* bytes, size_t length, StringEncoding encoding,
        bool isExternalRepresentation);
    static Ref<String> withBorrowedBytes(const char* bytes, size_t length, StringEncoding encoding,
        const void* buffer, const Allocator* contentsDeallocator, bool isCString);

    void raiseIfImmutable() const;
    // Called after every edit of m_storage.
    void storageDidChange();

    // Characters live in one of three places: right after the object
    // (immutable strings), in m_storage (mutable strings, which always own
    // their characters, so an edit never writes a caller's buffer), or in a
    // caller's buffer (no-copy UTF-16 strings). m_characters points at them
    // and is never null.
    std::u16string m_storage;
    const char16_t* m_characters = u"";
    Index m_length = 0;
    // A NUL-terminated 8-bit form of the same contents in m_cStringEncoding
    // (a constant's literal, a no-copy C string), for cStringPtr().
    const char* m_cString = nullptr;
    StringEncoding m_cStringEncoding = Encoding::Invalid;
    bool m_cStringIsASCII = false;
    bool m_mutable = false;
    // The caller's buffer that this string frees when it goes, and how.
    const void* m_contentsToFree = nullptr;
    Ref<const Allocator> m_contentsDeallocator;
    // Immutable strings cache their hash (0: not yet computed).
    mutable std::atomic<HashCode> m_hash {0};
};

// The hash of a run of UTF-16 code units, as String::hash() computes it.
HashCode hashCharacters(const char16_t* characters, Index length);

} // namespace px

// An immortal string made once, at first use, from a UTF-8 literal.
#define PX_STR(literal)                                                                                  \
    ([]() -> ::px::String* {                                                                             \
        static ::px::String* const constantString = ::px::String::makeConstant("" literal);              \
        return constantString;                                                                           \
    }())
