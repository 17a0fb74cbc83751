// Comparison, search, case mapping, trimming and splitting of px::String.
//
// Ordering is by UTF-16 code units, as the platform's literal comparison
// orders: no canonical equivalence is applied, so a precomposed "é" and "e"
// followed by a combining accent are different strings (the literal option
// is therefore accepted and changes nothing). Case-insensitive comparison
// and search use Unicode full case folding without a locale ("ß" matches
// "SS", "Ä" matches "ä") and order the folded code units.
//
// compare() and rangeOfString() sit on hot paths (dictionary keys, option
// names), so they fold on the fly and never allocate, except to fold a
// search target longer than a small stack buffer.
#include <PXCore/foundation/String.h>

#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/CharacterSet.h>
#include <PXCore/foundation/Exception.h>

#include "CharacterSetRuns.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

namespace px {

namespace {

constexpr char16_t asciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? c | 0x20 : c; }
constexpr char16_t asciiUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? c & ~0x20 : c; }
constexpr bool isASCIIDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// ---- Full case folding -------------------------------------------------------

// Most code points fold to one code point, which u_foldCase answers. About a
// hundred (ß, ŉ, the ligatures, Greek with iota subscript, İ) fold to two or
// three; their foldings are taken once from u_strFoldCase into this table.
class MultipleFoldings {
public:
    static const MultipleFoldings& shared()
    {
        static const MultipleFoldings table;
        return table;
    }

    // The folding of `c` when it folds to several code units, else null.
    const char16_t* lookup(UChar32 c, uint8_t* length) const
    {
        if (c <= 0xFFFF && !(m_bmpBits[c >> 6] >> (c & 63) & 1))
            return nullptr;
        auto it = std::lower_bound(m_entries.begin(), m_entries.end(), c,
            [](const Entry& entry, UChar32 value) { return entry.codePoint < value; });
        if (it == m_entries.end() || it->codePoint != c)
            return nullptr;
        *length = it->length;
        return it->units;
    }

private:
    struct Entry {
        UChar32 codePoint;
        uint8_t length;
        char16_t units[4];
    };

    MultipleFoldings()
    {
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeSet changing(u"[:Changes_When_Casefolded:]", status);
        if (U_FAILURE(status))
            return;
        for (int32_t range = 0; range < changing.getRangeCount(); ++range) {
            for (UChar32 c = changing.getRangeStart(range); c <= changing.getRangeEnd(range); ++c) {
                char16_t source[2];
                int32_t sourceLength = 0;
                U16_APPEND_UNSAFE(source, sourceLength, c);
                Entry entry { c, 0, {} };
                UErrorCode foldStatus = U_ZERO_ERROR;
                int32_t length = u_strFoldCase(entry.units, 4, source, sourceLength, U_FOLD_CASE_DEFAULT, &foldStatus);
                if (U_FAILURE(foldStatus) || length > 4)
                    continue;
                char16_t simple[2];
                int32_t simpleLength = 0;
                U16_APPEND_UNSAFE(simple, simpleLength, u_foldCase(c, U_FOLD_CASE_DEFAULT));
                if (length == simpleLength && std::equal(simple, simple + length, entry.units))
                    continue;
                entry.length = static_cast<uint8_t>(length);
                m_entries.push_back(entry);
                if (c <= 0xFFFF)
                    m_bmpBits[c >> 6] |= uint64_t(1) << (c & 63);
            }
        }
    }

    uint64_t m_bmpBits[0x10000 / 64] = {};
    std::vector<Entry> m_entries;
};

// Reads text as the code units of its full case folding, one at a time. A
// code point that folds to several units leaves the rest pending; the cursor
// is "at a boundary" when nothing is pending, i.e. between source code points.
class FoldingCursor {
public:
    FoldingCursor(const char16_t* begin, const char16_t* end)
        : m_position(begin)
        , m_end(end)
    {
    }

    bool atEnd() const { return m_pendingIndex == m_pendingLength && m_position == m_end; }
    bool atBoundary() const { return m_pendingIndex == m_pendingLength; }
    // The source position after the last code point read.
    const char16_t* position() const { return m_position; }

    // Precondition: !atEnd().
    char16_t next()
    {
        if (m_pendingIndex < m_pendingLength)
            return m_pending[m_pendingIndex++];
        char16_t unit = *m_position;
        if (unit < 0x80) {
            ++m_position;
            return asciiLower(unit);
        }
        return foldNext();
    }

    // Numeric comparison reads digit runs straight from the source; digits
    // fold to themselves, and no other character folds to an ASCII digit.
    bool atDigit() const { return atBoundary() && m_position != m_end && isASCIIDigit(*m_position); }
    const char16_t* takeDigitRun()
    {
        const char16_t* start = m_position;
        while (m_position != m_end && isASCIIDigit(*m_position))
            ++m_position;
        return start;
    }

private:
    char16_t foldNext()
    {
        UChar32 c = *m_position++;
        if (U16_IS_LEAD(c) && m_position != m_end && U16_IS_TRAIL(*m_position))
            c = U16_GET_SUPPLEMENTARY(c, *m_position++);
        uint8_t length = 0;
        if (const char16_t* units = MultipleFoldings::shared().lookup(c, &length)) {
            std::memcpy(m_pending, units, length * sizeof(char16_t));
            m_pendingLength = length;
        } else {
            UChar32 folded = u_foldCase(c, U_FOLD_CASE_DEFAULT);
            m_pendingLength = 0;
            U16_APPEND_UNSAFE(m_pending, m_pendingLength, folded);
        }
        m_pendingIndex = 1;
        return m_pending[0];
    }

    const char16_t* m_position;
    const char16_t* m_end;
    char16_t m_pending[4];
    int32_t m_pendingLength = 0;
    int32_t m_pendingIndex = 0;
};

// A cursor over the text as it stands, with the same interface, so that one
// comparison loop serves both cases.
class LiteralCursor {
public:
    LiteralCursor(const char16_t* begin, const char16_t* end)
        : m_position(begin)
        , m_end(end)
    {
    }
    bool atEnd() const { return m_position == m_end; }
    const char16_t* position() const { return m_position; }
    char16_t next() { return *m_position++; }
    bool atDigit() const { return m_position != m_end && isASCIIDigit(*m_position); }
    const char16_t* takeDigitRun()
    {
        const char16_t* start = m_position;
        while (m_position != m_end && isASCIIDigit(*m_position))
            ++m_position;
        return start;
    }

private:
    const char16_t* m_position;
    const char16_t* m_end;
};

// ---- Comparison -----------------------------------------------------------------

ComparisonResult orderOf(int difference)
{
    return difference < 0 ? OrderedAscending : difference > 0 ? OrderedDescending : OrderedSame;
}

// The length of the common prefix of two runs of code units.
size_t commonPrefixLength(const char16_t* a, const char16_t* b, size_t length)
{
    size_t i = 0;
    // Four units at a time: equal words are skipped without looking inside.
    for (; i + 4 <= length; i += 4) {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y)
            break;
    }
    while (i < length && a[i] == b[i])
        ++i;
    return i;
}

// Orders two runs of decimal digits by value: leading zeros are ignored,
// so "007" and "7" are equal.
int compareDigitRuns(const char16_t* a, const char16_t* aEnd, const char16_t* b, const char16_t* bEnd)
{
    while (a != aEnd && *a == u'0')
        ++a;
    while (b != bEnd && *b == u'0')
        ++b;
    if (aEnd - a != bEnd - b)
        return aEnd - a < bEnd - b ? -1 : 1;
    for (; a != aEnd; ++a, ++b) {
        if (*a != *b)
            return *a < *b ? -1 : 1;
    }
    return 0;
}

template <typename Cursor, bool Numeric> ComparisonResult compareWithCursors(Cursor a, Cursor b)
{
    while (!a.atEnd() && !b.atEnd()) {
        if (Numeric && a.atDigit() && b.atDigit()) {
            const char16_t* aStart = a.takeDigitRun();
            const char16_t* bStart = b.takeDigitRun();
            if (int order = compareDigitRuns(aStart, a.position(), bStart, b.position()))
                return orderOf(order);
            continue;
        }
        char16_t x = a.next();
        char16_t y = b.next();
        if (x != y)
            return x < y ? OrderedAscending : OrderedDescending;
    }
    if (a.atEnd() && b.atEnd())
        return OrderedSame;
    return a.atEnd() ? OrderedAscending : OrderedDescending;
}

ComparisonResult compareCharacters(
    const char16_t* a, size_t aLength, const char16_t* b, size_t bLength, CFOptionFlags options)
{
    bool numeric = options & NumericSearch;
    bool folding = options & CaseInsensitiveSearch;

    // Identical leading units compare equal under every option, so they are
    // skipped first; the restart must not split a surrogate pair (folding
    // reads code points) nor a run of digits (numeric reads whole runs).
    size_t prefix = commonPrefixLength(a, b, std::min(aLength, bLength));
    if (!numeric && !folding) {
        if (prefix == aLength || prefix == bLength)
            return orderOf(aLength == bLength ? 0 : aLength < bLength ? -1 : 1);
        return a[prefix] < b[prefix] ? OrderedAscending : OrderedDescending;
    }
    if (prefix > 0 && U16_IS_LEAD(a[prefix - 1]))
        --prefix;
    if (numeric) {
        while (prefix > 0 && isASCIIDigit(a[prefix - 1]))
            --prefix;
    }
    a += prefix;
    b += prefix;
    aLength -= prefix;
    bLength -= prefix;

    if (folding && !numeric) {
        // ASCII folds to ASCII one unit at a time: no cursor is needed until
        // the first non-ASCII unit.
        size_t common = std::min(aLength, bLength), i = 0;
        for (; i < common && (a[i] | b[i]) < 0x80; ++i) {
            char16_t x = asciiLower(a[i]), y = asciiLower(b[i]);
            if (x != y)
                return x < y ? OrderedAscending : OrderedDescending;
        }
        a += i;
        b += i;
        aLength -= i;
        bLength -= i;
    }
    if (folding) {
        FoldingCursor x(a, a + aLength), y(b, b + bLength);
        return numeric ? compareWithCursors<FoldingCursor, true>(x, y) : compareWithCursors<FoldingCursor, false>(x, y);
    }
    return compareWithCursors<LiteralCursor, true>(LiteralCursor(a, a + aLength), LiteralCursor(b, b + bLength));
}

void checkRange(Range range, Index length)
{
    if (range.location < 0 || range.length < 0 || range.location > length || range.length > length - range.location)
        Exception::raise(NSRangeException, "range {%ld, %ld} out of bounds; string length %ld", range.location,
            range.length, length);
}

// ---- Search -----------------------------------------------------------------------

// The first position in [p, end) holding `unit`, or end.
const char16_t* findUnit(const char16_t* p, const char16_t* end, char16_t unit)
{
    if constexpr (std::endian::native == std::endian::little) {
        // Four units per step: a zero 16-bit lane in (word ^ pattern) marks a
        // match; the lowest flagged lane is always a real one.
        const uint64_t pattern = uint64_t(unit) * 0x0001000100010001ULL;
        for (; end - p >= 4; p += 4) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            uint64_t x = word ^ pattern;
            uint64_t zeroLanes = (x - 0x0001000100010001ULL) & ~x & 0x8000800080008000ULL;
            if (zeroLanes)
                return p + std::countr_zero(zeroLanes) / 16;
        }
    }
    for (; p != end; ++p) {
        if (*p == unit)
            return p;
    }
    return end;
}

// A match must not begin or end inside a surrogate pair of the text.
bool splitsSurrogatePair(const char16_t* text, Index textLength, Index start, Index end)
{
    if (start > 0 && U16_IS_TRAIL(text[start]) && U16_IS_LEAD(text[start - 1]))
        return true;
    return end < textLength && U16_IS_TRAIL(text[end]) && U16_IS_LEAD(text[end - 1]);
}

Range findLiteral(const char16_t* text, Index textLength, Range range, const char16_t* target, Index targetLength,
    CFOptionFlags options)
{
    if (targetLength > range.length)
        return { NotFound, 0 };
    const Index first = range.location;
    const Index last = range.location + range.length - targetLength; // last possible start
    const size_t tailBytes = static_cast<size_t>(targetLength - 1) * sizeof(char16_t);
    auto matchesAt = [&](Index start) {
        return text[start] == target[0] && std::memcmp(text + start + 1, target + 1, tailBytes) == 0
            && !splitsSurrogatePair(text, textLength, start, start + targetLength);
    };

    const bool backwards = options & BackwardsSearch;
    if (options & AnchoredSearch) {
        Index start = backwards ? last : first;
        return matchesAt(start) ? Range { start, targetLength } : Range { NotFound, 0 };
    }
    if (backwards) {
        for (Index start = last; start >= first; --start) {
            if (matchesAt(start))
                return { start, targetLength };
        }
        return { NotFound, 0 };
    }
    const char16_t* limit = text + last + 1;
    for (const char16_t* p = text + first; (p = findUnit(p, limit, target[0])) != limit; ++p) {
        Index start = p - text;
        if (matchesAt(start))
            return { start, targetLength };
    }
    return { NotFound, 0 };
}

// The folding of a search target, on the stack when it is short.
class FoldedTarget {
public:
    FoldedTarget(const char16_t* target, Index length)
    {
        // Full folding at most triples the length of a code point.
        if (length * 3 > StackCapacity)
            m_heap.resize(static_cast<size_t>(length) * 3);
        char16_t* out = m_heap.empty() ? m_stack : m_heap.data();
        FoldingCursor cursor(target, target + length);
        while (!cursor.atEnd())
            out[m_length++] = cursor.next();
        m_units = out;
    }
    const char16_t* units() const { return m_units; }
    Index length() const { return m_length; }

private:
    static constexpr Index StackCapacity = 96;
    char16_t m_stack[StackCapacity];
    std::u16string m_heap;
    const char16_t* m_units = nullptr;
    Index m_length = 0;
};

Range findFolded(const char16_t* text, Range range, const char16_t* target, Index targetLength, CFOptionFlags options)
{
    FoldedTarget folded(target, targetLength);
    const char16_t* units = folded.units();
    const Index foldedLength = folded.length();
    const char16_t* const begin = text + range.location;
    const char16_t* const end = begin + range.length;
    const char16_t firstUnit = units[0];

    // Where a match starting at `start` ends in the text, or null. A match
    // ends between code points: it may not take half of the folding of "ß".
    auto matchEnd = [&](const char16_t* start) -> const char16_t* {
        if (*start < 0x80 && asciiLower(*start) != firstUnit)
            return nullptr;
        FoldingCursor cursor(start, end);
        for (Index i = 0; i < foldedLength; ++i) {
            if (cursor.atEnd() || cursor.next() != units[i])
                return nullptr;
        }
        return cursor.atBoundary() ? cursor.position() : nullptr;
    };
    // Matches start on code point boundaries.
    auto insidePair = [&](const char16_t* p) { return p > text && U16_IS_TRAIL(*p) && U16_IS_LEAD(p[-1]); };
    auto found = [&](const char16_t* start, const char16_t* stop) { return Range { start - text, stop - start }; };

    const bool backwards = options & BackwardsSearch;
    const bool anchored = options & AnchoredSearch;
    if (range.length == 0)
        return { NotFound, 0 };
    if (anchored && !backwards) {
        const char16_t* stop = insidePair(begin) ? nullptr : matchEnd(begin);
        return stop ? found(begin, stop) : Range { NotFound, 0 };
    }
    if (backwards) {
        // Every source unit folds to at least one unit, so an anchored match
        // (one that ends at the end) starts at most foldedLength units back.
        const char16_t* lowest = anchored && end - begin > foldedLength ? end - foldedLength : begin;
        for (const char16_t* start = end - 1; start >= lowest; --start) {
            if (insidePair(start))
                continue;
            const char16_t* stop = matchEnd(start);
            if (stop && (!anchored || stop == end))
                return found(start, stop);
        }
        return { NotFound, 0 };
    }
    for (const char16_t* start = begin; start != end; ++start) {
        if (insidePair(start))
            continue;
        if (const char16_t* stop = matchEnd(start))
            return found(start, stop);
    }
    return { NotFound, 0 };
}

// ---- Case mapping ------------------------------------------------------------------

using CaseMapFunction = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

// Maps the text to lower or upper case into `mapped`; false when the text
// is unchanged (or ICU fails, which leaves it unchanged too).
// Without a locale (ICU's root locale): no Turkish dotless i, but the
// context rules that are not language-specific (final sigma) apply.
bool mapCase(const String* string, bool upper, std::u16string* mapped)
{
    const char16_t* characters = string->characters();
    const Index length = string->length();
    Index firstChange = 0;
    for (; firstChange < length; ++firstChange) {
        char16_t c = characters[firstChange];
        if (c >= 0x80 || (upper ? asciiUpper(c) : asciiLower(c)) != c)
            break;
    }
    if (firstChange == length)
        return false;

    bool ascii = std::all_of(characters + firstChange, characters + length, [](char16_t c) { return c < 0x80; });
    if (ascii) {
        mapped->assign(characters, static_cast<size_t>(length));
        for (Index i = firstChange; i < length; ++i)
            (*mapped)[i] = upper ? asciiUpper((*mapped)[i]) : asciiLower((*mapped)[i]);
        return true;
    }

    CaseMapFunction map = upper ? u_strToUpper : u_strToLower;
    mapped->resize(static_cast<size_t>(length) + 16);
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = map(
        mapped->data(), static_cast<int32_t>(mapped->size()), characters, static_cast<int32_t>(length), "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        mapped->resize(static_cast<size_t>(needed));
        status = U_ZERO_ERROR;
        needed = map(mapped->data(), needed, characters, static_cast<int32_t>(length), "", &status);
    }
    if (U_FAILURE(status))
        return false;
    mapped->resize(static_cast<size_t>(needed));
    return true;
}

// ---- Trimming ------------------------------------------------------------------------

Range trimmedRange(const String* string, const CharacterSet* set)
{
    const char16_t* characters = string->characters();
    const int32_t length = static_cast<int32_t>(string->length());
    int32_t start = endOfMemberRun(characters, 0, length, set);
    int32_t end = length;
    while (end > start) {
        int32_t previous = end;
        UChar32 c;
        U16_PREV(characters, start, previous, c);
        if (!set->characterIsMember(static_cast<char32_t>(c)))
            break;
        end = previous;
    }
    return { start, end - start };
}

} // namespace

// ---- Comparison ------------------------------------------------------------------------

ComparisonResult String::compare(const String* other, CFOptionFlags options) const
{
    return compare(other, options, Range { 0, m_length });
}

ComparisonResult String::compare(const String* other, CFOptionFlags options, Range range) const
{
    checkRange(range, m_length);
    // Nothing orders before something.
    if (!other)
        return OrderedDescending;
    return compareCharacters(m_characters + range.location, static_cast<size_t>(range.length), other->m_characters,
        static_cast<size_t>(other->m_length), options);
}

ComparisonResult String::caseInsensitiveCompare(const String* other) const
{
    return compare(other, CaseInsensitiveSearch);
}

bool String::isEqualToString(const String* other) const
{
    if (!other)
        return false;
    if (other == this)
        return true;
    return m_length == other->m_length
        && std::memcmp(m_characters, other->m_characters, static_cast<size_t>(m_length) * sizeof(char16_t)) == 0;
}

bool String::hasPrefix(const String* prefix) const
{
    return prefix && prefix->m_length > 0 && prefix->m_length <= m_length
        && std::memcmp(m_characters, prefix->m_characters, static_cast<size_t>(prefix->m_length) * sizeof(char16_t))
        == 0;
}

bool String::hasSuffix(const String* suffix) const
{
    return suffix && suffix->m_length > 0 && suffix->m_length <= m_length
        && std::memcmp(m_characters + (m_length - suffix->m_length), suffix->m_characters,
               static_cast<size_t>(suffix->m_length) * sizeof(char16_t))
        == 0;
}

// ---- Search ----------------------------------------------------------------------------

Range String::rangeOfString(const String* target, CFOptionFlags options) const
{
    return rangeOfString(target, options, Range { 0, m_length });
}

Range String::rangeOfString(const String* target, CFOptionFlags options, Range searchRange) const
{
    checkRange(searchRange, m_length);
    if (!target || target->m_length == 0)
        return { NotFound, 0 };
    if (options & CaseInsensitiveSearch)
        return findFolded(m_characters, searchRange, target->m_characters, target->m_length, options);
    return findLiteral(m_characters, m_length, searchRange, target->m_characters, target->m_length, options);
}

bool String::containsString(const String* target) const { return rangeOfString(target).location != NotFound; }

Range String::rangeOfCharacterFromSet(const CharacterSet* set, CFOptionFlags options) const
{
    if (!set || m_length == 0)
        return { NotFound, 0 };
    const int32_t length = static_cast<int32_t>(m_length);
    const bool anchored = options & AnchoredSearch;
    if (options & BackwardsSearch) {
        for (int32_t end = length; end > 0;) {
            int32_t start = end;
            UChar32 c;
            U16_PREV(m_characters, 0, start, c);
            if (set->characterIsMember(static_cast<char32_t>(c)))
                return { start, end - start };
            if (anchored)
                break;
            end = start;
        }
        return { NotFound, 0 };
    }
    for (int32_t start = 0; start < length;) {
        int32_t end = start;
        UChar32 c;
        U16_NEXT(m_characters, end, length, c);
        if (set->characterIsMember(static_cast<char32_t>(c)))
            return { start, end - start };
        if (anchored)
            break;
        start = end;
    }
    return { NotFound, 0 };
}

// ---- Derived strings -------------------------------------------------------------------

Ref<String> String::lowercaseString() const
{
    std::u16string mapped;
    if (!mapCase(this, false, &mapped))
        return copy();
    return withCharacters(mapped.data(), static_cast<Index>(mapped.size()));
}

Ref<String> String::uppercaseString() const
{
    std::u16string mapped;
    if (!mapCase(this, true, &mapped))
        return copy();
    return withCharacters(mapped.data(), static_cast<Index>(mapped.size()));
}

Ref<String> String::stringByTrimmingCharactersInSet(const CharacterSet* set) const
{
    if (!set)
        return copy();
    Range kept = trimmedRange(this, set);
    if (kept.length == m_length)
        return copy();
    return withCharacters(m_characters + kept.location, kept.length);
}

namespace {

// The text of `range` in `string` with each occurrence of `target` replaced;
// returns the number of replacements (0: `replaced` untouched).
Index replaceInRange(const String* string, const String* target, const String* replacement, CFOptionFlags options,
    Range range, std::u16string* replaced)
{
    // Search first, edit after: the target or the replacement may be the
    // string itself.
    std::vector<Range> matches;
    Range remaining = range;
    const bool backwards = options & BackwardsSearch;
    while (remaining.length > 0) {
        Range match = string->rangeOfString(target, options, remaining);
        if (match.location == NotFound || match.length == 0)
            break;
        matches.push_back(match);
        if (options & AnchoredSearch)
            break;
        if (backwards) {
            remaining.length = match.location - remaining.location;
        } else {
            Index end = match.location + match.length;
            remaining.length -= end - remaining.location;
            remaining.location = end;
        }
    }
    if (matches.empty())
        return 0;
    if (backwards)
        std::reverse(matches.begin(), matches.end());

    const char16_t* characters = string->characters();
    const std::u16string_view with = replacement->view();
    replaced->clear();
    Index position = range.location;
    for (const Range& match : matches) {
        replaced->append(characters + position, static_cast<size_t>(match.location - position));
        replaced->append(with);
        position = match.location + match.length;
    }
    replaced->append(characters + position, static_cast<size_t>(range.location + range.length - position));
    return static_cast<Index>(matches.size());
}

} // namespace

Ref<String> String::stringByReplacingOccurrencesOfString(const String* target, const String* replacement) const
{
    if (!target || !replacement)
        return nullptr;
    std::u16string replaced;
    if (!replaceInRange(this, target, replacement, 0, Range { 0, m_length }, &replaced))
        return copy();
    return withCharacters(replaced.data(), static_cast<Index>(replaced.size()));
}

Ref<Array> String::componentsSeparatedByString(const String* separator) const
{
    if (!separator)
        return nullptr;
    Ref<Array> pieces = Array::mutableArray();
    Range remaining { 0, m_length };
    while (true) {
        Range match = separator->m_length ? rangeOfString(separator, 0, remaining) : Range { NotFound, 0 };
        Index pieceEnd = match.location == NotFound ? m_length : match.location;
        Ref<String> piece = withCharacters(m_characters + remaining.location, pieceEnd - remaining.location);
        pieces->addObject(piece.get());
        if (match.location == NotFound)
            break;
        remaining.location = match.location + match.length;
        remaining.length = m_length - remaining.location;
    }
    return pieces->copy();
}

// ---- In-place edits ----------------------------------------------------------------------

Index String::replaceOccurrencesOfString(
    const String* target, const String* replacement, CFOptionFlags options, Range searchRange)
{
    raiseIfImmutable();
    checkRange(searchRange, m_length);
    if (!target || !replacement || target->m_length == 0)
        return 0;
    std::u16string replaced;
    Index count = replaceInRange(this, target, replacement, options, searchRange, &replaced);
    if (count)
        replaceCharacters(searchRange, replaced.data(), static_cast<Index>(replaced.size()));
    return count;
}

void String::trimWhitespace()
{
    raiseIfImmutable();
    // The platform's whitespace trimming removes line breaks as well.
    Range kept = trimmedRange(this, CharacterSet::whitespaceAndNewlineCharacterSet());
    if (kept.length == m_length)
        return;
    deleteCharacters(Range { kept.location + kept.length, m_length - kept.location - kept.length });
    deleteCharacters(Range { 0, kept.location });
}

void String::lowercase()
{
    raiseIfImmutable();
    std::u16string mapped;
    if (mapCase(this, false, &mapped))
        replaceCharacters(Range { 0, m_length }, mapped.data(), static_cast<Index>(mapped.size()));
}

void String::uppercase()
{
    raiseIfImmutable();
    std::u16string mapped;
    if (mapCase(this, true, &mapped))
        replaceCharacters(Range { 0, m_length }, mapped.data(), static_cast<Index>(mapped.size()));
}

} // namespace px
