/*
 * Reads numbers, literal strings and runs of characters one after another from a string, keeping a
 * cursor that moves past what was read. A scan starts at skippedLocation, which steps over the
 * skip set, and tries to read there. On success it hands the result out through an optional
 * pointer and moves m_location behind the text; on failure it returns false and leaves m_location
 * where it was, before the skipped characters. The number scans leave parsing to NumberText and
 * share advancePast, which turns the end pointer they get back into a location.
 */
#include <PXCore/foundation/Scanner.h>

#include <PXCore/foundation/CharacterSet.h>
#include <PXCore/foundation/Exception.h>
#include <PXCore/foundation/String.h>

#include "CharacterSetRuns.h"
#include "NumberText.h"

#include <climits>
#include <limits>

namespace px {

// Works on a copy, so later edits to a mutable argument can't shift the text under m_location. The
// string must not be null, which scannerWithString checks beforehand.
Scanner::Scanner(const String* string)
    : m_string(string->copy())
    , m_skipSet(CharacterSet::whitespaceAndNewlineCharacterSet())
{
}

Scanner::~Scanner() = default;

Ref<Scanner> Scanner::scannerWithString(const String* string)
{
    if (!string)
        return nullptr;
    return adopt(new Scanner(string));
}

// A null set turns skipping off, as skippedLocation then returns m_location unchanged.
void Scanner::setCharactersToBeSkipped(const CharacterSet* set) { m_skipSet = const_cast<CharacterSet*>(set); }

void Scanner::setScanLocation(Index location)
{
    // The length itself is a valid location, the position after the last character: a string of 5
    // characters accepts 0 through 5.
    if (location < 0 || location > m_string->length())
        Exception::raise(NSRangeException, "scan location %ld beyond the end of a string of length %ld", location,
            m_string->length());
    m_location = location;
}

// Works out where the next read starts without storing it, so neither a failed scan nor isAtEnd
// moves the scanner.
Index Scanner::skippedLocation() const
{
    int32_t location = static_cast<int32_t>(m_location);
    if (!m_skipSet)
        return location;
    return endOfMemberRun(
        m_string->characters(), location, static_cast<int32_t>(m_string->length()), m_skipSet.get());
}

// Trailing skip characters count as the end. With the default set, "12  " is at its end once 12
// has been read, because location 2 skips on to 4, the length.
bool Scanner::isAtEnd() const { return skippedLocation() >= m_string->length(); }

bool Scanner::scanString(const String* literal, Ref<String>* into)
{
    if (!literal || literal->isEmpty())
        return false;
    Index start = skippedLocation();
    // The anchor lets the literal match at the start of the range and nowhere further on.
    CFOptionFlags options = m_caseSensitive ? AnchoredSearch : AnchoredSearch | CaseInsensitiveSearch;
    Range match = m_string->rangeOfString(literal, options, Range { start, m_string->length() - start });
    if (match.location == NotFound)
        return false;
    // The result is cut from the scanned text and not taken from literal, so a case-insensitive
    // match keeps the text's own case.
    if (into)
        *into = m_string->substring(match);
    // For the text "  abc" and the literal "ab", start is 2, the match is {2, 2} and the location
    // becomes 4.
    m_location = match.location + match.length;
    return true;
}

bool Scanner::scanCharactersFromSet(const CharacterSet* set, Ref<String>* into)
{
    if (!set)
        return false;
    const int32_t start = static_cast<int32_t>(skippedLocation());
    const int32_t end
        = endOfMemberRun(m_string->characters(), start, static_cast<int32_t>(m_string->length()), set);
    if (end == start)
        return false;
    if (into)
        *into = m_string->substring(Range { start, end - start });
    m_location = end;
    return true;
}

bool Scanner::scanUpToString(const String* stop, Ref<String>* into)
{
    if (!stop || stop->isEmpty())
        return false;
    const Index length = m_string->length();
    Index start = skippedLocation();
    CFOptionFlags options = m_caseSensitive ? CFOptionFlags(0) : CaseInsensitiveSearch;
    Range match = m_string->rangeOfString(stop, options, Range { start, length - start });
    // Without a match the scan takes the rest of the string. A stop string right at the start
    // makes end equal start, which counts as failure because nothing was read.
    Index end = match.location == NotFound ? length : match.location;
    if (end == start)
        return false;
    if (into)
        *into = m_string->substring(Range { start, end - start });
    m_location = end;
    return true;
}

bool Scanner::scanUpToCharactersFromSet(const CharacterSet* set, Ref<String>* into)
{
    if (!set)
        return false;
    // Reading up to a member of the set is the same as reading a run of characters from its
    // complement.
    Ref<CharacterSet> others = set->invertedSet();
    Index start = skippedLocation();
    // Reading the complement from the skipped location, with nothing
    // skipped in between.
    Ref<CharacterSet> skipSet = m_skipSet;
    Index saved = m_location;
    m_location = start;
    m_skipSet = nullptr;
    bool scanned = scanCharactersFromSet(others.get(), into);
    m_skipSet = skipSet;
    // scanCharactersFromSet leaves the location alone when it fails, but start was stored above,
    // so the position before the skipping has to be put back.
    if (!scanned)
        m_location = saved;
    return scanned;
}

// The bounds are those of the type the caller stores into. Callers narrow the result without a
// further check, so the reader has to keep value within them.
bool Scanner::scanSignedInteger(long long minimum, long long maximum, long long* value)
{
    const char16_t* begin = m_string->characters() + skippedLocation();
    const char16_t* end
        = NumberText::readInteger(begin, m_string->characters() + m_string->length(), minimum, maximum, value);
    return advancePast(begin, end);
}

bool Scanner::scanUnsignedHexInteger(unsigned long long maximum, unsigned long long* value)
{
    const char16_t* begin = m_string->characters() + skippedLocation();
    const char16_t* end
        = NumberText::readHexInteger(begin, m_string->characters() + m_string->length(), maximum, value);
    return advancePast(begin, end);
}

// begin must point into m_string. An end that hasn't moved from it means no number was read, and
// the location then stays before the skipped characters.
bool Scanner::advancePast(const char16_t* begin, const char16_t* end)
{
    if (end == begin)
        return false;
    m_location = end - m_string->characters();
    return true;
}

bool Scanner::scanInt(int* into)
{
    long long value = 0;
    if (!scanSignedInteger(INT_MIN, INT_MAX, &value))
        return false;
    if (into)
        *into = static_cast<int>(value);
    return true;
}

bool Scanner::scanInteger(Index* into)
{
    long long value = 0;
    if (!scanSignedInteger(std::numeric_limits<Index>::min(), std::numeric_limits<Index>::max(), &value))
        return false;
    if (into)
        *into = static_cast<Index>(value);
    return true;
}

bool Scanner::scanLongLong(long long* into)
{
    long long value = 0;
    if (!scanSignedInteger(LLONG_MIN, LLONG_MAX, &value))
        return false;
    if (into)
        *into = value;
    return true;
}

bool Scanner::scanHexInt(unsigned* into)
{
    unsigned long long value = 0;
    if (!scanUnsignedHexInteger(UINT_MAX, &value))
        return false;
    if (into)
        *into = static_cast<unsigned>(value);
    return true;
}

bool Scanner::scanHexLongLong(unsigned long long* into)
{
    unsigned long long value = 0;
    if (!scanUnsignedHexInteger(ULLONG_MAX, &value))
        return false;
    if (into)
        *into = value;
    return true;
}

bool Scanner::scanDouble(double* into)
{
    double value = 0;
    const char16_t* begin = m_string->characters() + skippedLocation();
    // readDouble runs while the arguments are evaluated, before advancePast is entered, so value
    // is filled by the time the test has passed.
    if (!advancePast(begin, NumberText::readDouble(begin, m_string->characters() + m_string->length(), &value)))
        return false;
    if (into)
        *into = value;
    return true;
}

const char* Scanner::className() const { return "Scanner"; }

} // namespace px
