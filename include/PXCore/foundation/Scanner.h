// px::Scanner: reads tokens (literals, runs of characters, numbers) from the
// front of a string, as the platform's NSScanner does.
//
// Before each scan the scanner skips the characters of its skip set (by
// default whitespaceAndNewlineCharacterSet()). A scan that succeeds moves the
// scan location past what it read; a scan that fails leaves the location
// where it was, the skipped characters included. Literals are matched without
// regard to case unless caseSensitive is set.
//
// A scanner is used by one thread at a time. It keeps its string and its skip
// set alive.
#pragma once

#include <PXCore/foundation/Object.h>

namespace px {

class CharacterSet;
class String;

class Scanner : public Object {
public:
    ~Scanner() override;

    // Null when `string` is null.
    static Ref<Scanner> scannerWithString(const String* string);

    String* string() const { return m_string.get(); }

    // Null means nothing is skipped.
    CharacterSet* charactersToBeSkipped() const { return m_skipSet.get(); }
    void setCharactersToBeSkipped(const CharacterSet* set);

    bool caseSensitive() const { return m_caseSensitive; }
    void setCaseSensitive(bool caseSensitive) { m_caseSensitive = caseSensitive; }

    // A position in UTF-16 units. setScanLocation() raises
    // "NSRangeException" for a location beyond the end or negative.
    Index scanLocation() const { return m_location; }
    void setScanLocation(Index location);

    // True when only characters of the skip set remain.
    bool isAtEnd() const;

    // In every scan, `into` may be null; it is left alone when the scan fails.

    // Reads `literal` (case-insensitively unless caseSensitive()). False for
    // a null or empty literal.
    bool scanString(const String* literal, Ref<String>* into);
    // Reads the longest non-empty run of characters of `set`.
    bool scanCharactersFromSet(const CharacterSet* set, Ref<String>* into);
    // Reads up to, not including, `stop` or the end of the string; fails
    // when it reads nothing.
    bool scanUpToString(const String* stop, Ref<String>* into);
    // Reads everything up to the first character of `set` or the end.
    bool scanUpToCharactersFromSet(const CharacterSet* set, Ref<String>* into);

    // A decimal integer with an optional sign; out-of-range values saturate
    // to the type's limits but the digits are still consumed.
    bool scanInt(int* into);
    bool scanInteger(Index* into);
    bool scanLongLong(long long* into);
    // An optional "0x"/"0X", then the longest run of hexadecimal digits of
    // either case; out of range saturates to UINT_MAX. A "0x" not followed
    // by a digit reads as the single digit 0.
    bool scanHexInt(unsigned* into);
    bool scanHexLongLong(unsigned long long* into);
    // A decimal floating-point number ("1.5", "-2e3", ".5"), read without
    // regard to the locale.
    bool scanDouble(double* into);

    const char* className() const override;

private:
    explicit Scanner(const String* string);

    // Moves past the skip set from the current location; returns the new
    // position without storing it.
    Index skippedLocation() const;
    // The number readers behind the typed scans.
    bool scanSignedInteger(long long minimum, long long maximum, long long* value);
    bool scanUnsignedHexInteger(unsigned long long maximum, unsigned long long* value);
    // Moves the location to `end` when something was read (end != begin).
    bool advancePast(const char16_t* begin, const char16_t* end);

    Ref<String> m_string;
    Ref<CharacterSet> m_skipSet;
    Index m_location = 0;
    bool m_caseSensitive = false;
};

} // namespace px
