/*
 * Turns UTF-8 XML into a tree of property-list objects in one forward pass. The reader holds one
 * position in the input; a method expects it at the construct it reads and leaves it just past
 * that on success. Failure comes back as false or null and is passed up to the top, ending the
 * read. Containers recurse through readValue(), and finished elements wait on a shared stack until
 * their container closes. Scalar text goes to the free functions for integers, reals, dates and
 * base64. The text buffers are reused from element to element.
 */
#include "XMLPropertyListReader.h"

#include <PXCore/foundation/Boolean.h>
#include <PXCore/foundation/Data.h>
#include <PXCore/foundation/Date.h>
#include <PXCore/foundation/Number.h>
#include <PXCore/foundation/String.h>

#include "PropertyListContainers.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <string_view>
#include <vector>

namespace px {
namespace {

bool isXMLSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isXMLSpace(static_cast<uint8_t>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && isXMLSpace(static_cast<uint8_t>(text.back())))
        text.remove_suffix(1);
    return text;
}

// Bytes that stand for themselves in text: printable ASCII but for the two
// that open markup, and tab and line feed. Carriage returns, markup and
// everything else take the slow path of readText().
constexpr std::array<bool, 256> plainTextBytes = [] {
    std::array<bool, 256> table {};
    for (int c = 0x20; c < 0x7f; ++c)
        table[c] = c != '<' && c != '&';
    table['\t'] = table['\n'] = true;
    return table;
}();

// Whether XML allows `c` as a character of a document.
bool isXMLCharacter(uint32_t c)
{
    if (c < 0x20)
        return c == '\t' || c == '\n' || c == '\r';
    // The gaps are the surrogates, 0xd800 to 0xdfff, and 0xfffe and 0xffff. The upper bound also
    // stops what four bytes can spell beyond Unicode: f4 90 80 80 decodes to 0x110000.
    return (c < 0xd800 || (c >= 0xe000 && c <= 0xfffd)) || (c >= 0x10000 && c <= 0x10ffff);
}

// The character of the UTF-8 sequence at `p`, which moves past it; false
// for a sequence that is not valid UTF-8 (overlong forms and surrogates
// included) or a character XML does not allow.
bool decodeUTF8(const uint8_t*& p, const uint8_t* end, uint32_t& character)
{
    // The caller must make sure that a byte is left. After a failure `p` may have moved (past a
    // forbidden ASCII character) or not (at a bad longer sequence), so it is no place to go on
    // from.
    uint8_t lead = *p;
    size_t size;
    uint32_t minimum;
    if (lead < 0x80) {
        character = lead;
        ++p;
        return isXMLCharacter(character);
    }
    // 0xc0 and 0xc1 are missing because they could only begin overlong forms of ASCII; 0x80 to
    // 0xbf only continue a sequence.
    if (lead >= 0xc2 && lead <= 0xdf) {
        size = 2;
        character = lead & 0x1f;
        minimum = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        size = 3;
        character = lead & 0x0f;
        minimum = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        size = 4;
        character = lead & 0x07;
        minimum = 0x10000;
    } else {
        return false;
    }
    if (static_cast<size_t>(end - p) < size)
        return false;
    // Each further byte adds six bits. For e2 82 ac the lead leaves 0x2, the second byte makes it
    // 0x82 and the third 0x20ac.
    for (size_t i = 1; i < size; ++i) {
        if ((p[i] & 0xc0) != 0x80)
            return false;
        character = (character << 6) | (p[i] & 0x3f);
    }
    p += size;
    // The minimum catches overlong forms that the lead byte does not give away: e0 80 80 decodes
    // to 0, below the 0x800 where three bytes begin.
    return character >= minimum && isXMLCharacter(character);
}

void appendUTF16(std::vector<char16_t>& text, uint32_t character)
{
    if (character < 0x10000) {
        text.push_back(static_cast<char16_t>(character));
        return;
    }
    // What is left fits 20 bits, ten for each surrogate. U+1F600 leaves 0xf600, whose halves 0x3d
    // and 0x200 give 0xd83d and 0xde00.
    character -= 0x10000;
    text.push_back(static_cast<char16_t>(0xd800 + (character >> 10)));
    text.push_back(static_cast<char16_t>(0xdc00 + (character & 0x3ff)));
}

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar.
int64_t daysFromCivil(int64_t year, unsigned month, unsigned day)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last, where it shifts no other month.
    year -= month <= 2;
    // Eras are 400 years long. Division truncates towards zero, so negative years are lowered
    // first to land in the era below, which keeps yearOfEra within 0 to 399.
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    auto yearOfEra = static_cast<unsigned>(year - era * 400);
    // The month becomes 0 for March up to 11 for February; adding -3 wraps in unsigned arithmetic
    // and still comes out right. (153 * m + 2) / 5 is the number of days before month m: 0 for
    // March, 31 for April, 61 for May.
    unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era has 146097 days, and 719468 is the count at 1970-01-01. That day has era 4, yearOfEra
    // 369 and dayOfEra 135080, and 584388 + 135080 - 719468 is 0.
    return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

bool isLeapYear(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Seconds from 1970-01-01 to the reference date, 2001-01-01 UTC.
constexpr double ReferenceDateInUnixTime = 978307200;

// The form plistlib reads: YYYY-MM-DD[THH[:MM[:SS]]]Z, the parts of the
// time left out counting as zero.
bool parseDate(std::string_view text, double& seconds)
{
    size_t position = 0;
    // Reads exactly `digits` decimal digits and moves only if all are there, so the fields must be
    // zero-padded: "2001-1-1Z" fails at the month.
    auto number = [&](size_t digits, unsigned& value) {
        if (text.size() - position < digits)
            return false;
        value = 0;
        for (size_t i = 0; i < digits; ++i) {
            char c = text[position + i];
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        position += digits;
        return true;
    };
    // Moves past `c` if it comes next. A false result consumes nothing, which lets the optional
    // parts below be tried in turn.
    auto separator = [&](char c) {
        if (position < text.size() && text[position] == c) {
            ++position;
            return true;
        }
        return false;
    };
    unsigned year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    if (!number(4, year) || !separator('-') || !number(2, month) || !separator('-') || !number(2, day))
        return false;
    // Each part of the time can appear only after the one before it, and a separator that is
    // present promises its digits: "T12Z" passes, "T12:Z" does not.
    if (separator('T')) {
        if (!number(2, hour))
            return false;
        if (separator(':')) {
            if (!number(2, minute))
                return false;
            if (separator(':') && !number(2, second))
                return false;
        }
    }
    // The text is not trimmed, so white space around a date fails here or at the first digit.
    if (!separator('Z') || position != text.size())
        return false;
    static constexpr unsigned daysInMonth[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    // This must come before the table lookup, which relies on a month from 1 to 12. A second of 60
    // is refused, so leap seconds cannot be written.
    if (year == 0 || month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59)
        return false;
    // The comparison adds one day for February of a leap year: 2024-02-29 is within 28 + 1, while
    // 2023-02-29 is beyond 28.
    if (day > daysInMonth[month - 1] + (month == 2 && isLeapYear(year)))
        return false;
    // The product is 64-bit because daysFromCivil() returns int64_t. For 2001-01-01Z it is 11323 *
    // 86400 = 978307200, which makes the result 0; earlier dates come out negative.
    int64_t unixSeconds = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    seconds = static_cast<double>(unixSeconds) - ReferenceDateInUnixTime;
    return true;
}

// Decimal with an optional sign, or 0x hexadecimal without one (as plistlib
// reads them: a leading zero makes no octal number), from INT64_MIN to
// UINT64_MAX.
Ref<Object> parseInteger(std::string_view text)
{
    text = trimmed(text);
    bool negative = false;
    int base = 10;
    // The prefix counts only at the very start and with something after it. "0x" alone and "+0x10"
    // are read as decimal, where parsing stops at the x and the text is refused.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    } else if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // One sign or prefix is already gone, so a sign here is a second one, as in "--5" or "0x-5".
    if (text.empty() || text[0] == '-' || text[0] == '+')
        return nullptr;
    uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    // from_chars stops quietly at the first character that is no digit, so "12a" is caught only by
    // comparing the end.
    if (error != std::errc() || end != text.data() + text.size())
        return nullptr;
    constexpr uint64_t int64Limit = uint64_t(1) << 63;
    if (negative) {
        // The negative range reaches one further than the positive, so a magnitude of exactly 2^63
        // is allowed. Negating in unsigned arithmetic avoids signed overflow: 0 - 2^63 wraps to
        // 2^63, which converts to INT64_MIN.
        if (magnitude > int64Limit)
            return nullptr;
        return Number::numberWithLongLong(static_cast<long long>(0 - magnitude));
    }
    // Whatever fits a signed number is made one; only 9223372036854775808 and above take the
    // unsigned form.
    if (magnitude < int64Limit)
        return Number::numberWithLongLong(static_cast<long long>(magnitude));
    return Number::numberWithUnsignedLongLong(magnitude);
}

// A decimal real, "nan", "inf" or "infinity" (any case), with an optional
// sign. Values beyond the range of a double read as infinity or zero, as
// strtod reads them.
Ref<Object> parseReal(std::string_view text)
{
    text = trimmed(text);
    bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        text.remove_prefix(1);
    // from_chars would itself take a minus, so "+-1" has to be stopped here. The parenthesis rules
    // out the "nan(...)" spelling, which it also accepts.
    if (text.empty() || text[0] == '-' || text[0] == '+' || text.find('(') != std::string_view::npos)
        return nullptr;
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Checked before the error, because a number out of range still has its whole text consumed.
    // "1e999" passes on to the next step, and "1e999x" ends here.
    if (end != text.data() + text.size())
        return nullptr;
    // from_chars leaves `value` untouched in this case and does not tell which end of the range
    // was missed; strtod gives infinity for "1e999" and zero for "1e-999".
    if (error == std::errc::result_out_of_range) {
        // Rare: strtod in the C locale tells overflow from underflow.
        static locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
        if (!cLocale)
            return nullptr;
        // strtod needs a terminating zero, which a view into the input does not have.
        std::string copy(text);
        value = strtod_l(copy.c_str(), nullptr, cLocale);
    } else if (error != std::errc()) {
        return nullptr;
    }
    // The sign was taken off at the start and is put back last, so it also holds for infinity and
    // zero: "-0" gives negative zero.
    return Number::numberWithDouble(negative ? -value : value);
}

// Base64 with white space anywhere and the padding the length needs.
bool decodeBase64(std::string_view text, std::vector<uint8_t>& bytes)
{
    // Maps a byte to its six-bit value, with -1 for bytes outside the alphabet. The index must be
    // unsigned, as char may be negative.
    static constexpr std::array<int8_t, 256> values = [] {
        std::array<int8_t, 256> table {};
        table.fill(-1);
        const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i)
            table[static_cast<uint8_t>(alphabet[i])] = static_cast<int8_t>(i);
        return table;
    }();
    bytes.clear();
    bytes.reserve(text.size() / 4 * 3);
    uint32_t group = 0;
    unsigned digits = 0;
    unsigned padding = 0;
    for (char c : text) {
        auto byte = static_cast<uint8_t>(c);
        if (isXMLSpace(byte))
            continue;
        if (byte == '=') {
            // Padding ends a group of two or three digits.
            if (digits + padding < 2 || digits + padding >= 4)
                return false;
            ++padding;
            continue;
        }
        int8_t value = values[byte];
        // Once padding has begun only more padding or white space may follow, so two padded runs
        // cannot be joined.
        if (value < 0 || padding)
            return false;
        group = (group << 6) | static_cast<uint32_t>(value);
        if (++digits == 4) {
            bytes.push_back(static_cast<uint8_t>(group >> 16));
            bytes.push_back(static_cast<uint8_t>(group >> 8));
            bytes.push_back(static_cast<uint8_t>(group));
            digits = 0;
            group = 0;
        }
    }
    if (digits == 0 && padding == 0)
        return true;
    // A group left open must be filled up: "TQ=" has two digits and one sign, which makes 3, and
    // fails.
    if (digits + padding != 4)
        return false;
    // Two digits hold 12 bits, the last 4 dropped; three hold 18, the last 2 dropped. "TQ==" is 19
    // and 16, so the group is 1232, and 1232 >> 4 is 77, the letter M.
    if (digits == 2) {
        bytes.push_back(static_cast<uint8_t>(group >> 4));
    } else {
        bytes.push_back(static_cast<uint8_t>(group >> 10));
        bytes.push_back(static_cast<uint8_t>(group >> 2));
    }
    return true;
}

// One pass over the bytes, recursing once per container. Text is decoded
// into a buffer of UTF-16 code units kept across elements, so a string
// costs only its object.
class XMLReader {
public:
    XMLReader(const uint8_t* bytes, size_t length, PropertyListMutability mutability)
        : m_position(bytes)
        , m_end(bytes + length)
        , m_containers(mutability != PropertyListMutability::Immutable)
        , m_mutableLeaves(mutability == PropertyListMutability::MutableContainersAndLeaves)
    {
    }

    Ref<Object> read()
    {
        // The mark is only recognised here; anywhere later these bytes are an ordinary character.
        if (m_end - m_position >= 3 && std::memcmp(m_position, "\xef\xbb\xbf", 3) == 0)
            m_position += 3;
        if (!skipMisc(true))
            return nullptr;
        StartTag tag;
        if (!readStartTag(tag))
            return nullptr;
        Ref<Object> root;
        if (tag.name == "plist") {
            // An empty <plist/> holds no value and is refused. The tag is then reused for the
            // value inside, which is why the end tag below is named by a literal.
            if (tag.isEmpty || !skipMisc(false) || !readStartTag(tag))
                return nullptr;
            root = readValue(tag, 0);
            if (!root || !skipMisc(false) || !readEndTag("plist"))
                return nullptr;
        } else {
            root = readValue(tag, 0);
        }
        // Only white space, comments and processing instructions may follow the root; a second
        // element stops skipMisc() short of the end.
        if (!root || !skipMisc(false) || m_position != m_end)
            return nullptr;
        return root;
    }

private:
    struct StartTag {
        // A view into the input, so it stays good while nested elements are read.
        std::string_view name;
        bool isEmpty = false; // <name/>
    };

    bool startsWith(std::string_view prefix) const
    {
        return static_cast<size_t>(m_end - m_position) >= prefix.size()
            && std::memcmp(m_position, prefix.data(), prefix.size()) == 0;
    }

    void skipSpace()
    {
        while (m_position < m_end && isXMLSpace(*m_position))
            ++m_position;
    }

    // Moves past the next `terminator`, checking the bytes before it are
    // characters.
    bool skipPast(std::string_view terminator)
    {
        while (m_position < m_end) {
            // The first byte is compared before the whole terminator to keep the common case
            // cheap. Running out of input without finding it is a failure.
            if (*m_position == static_cast<uint8_t>(terminator[0]) && startsWith(terminator)) {
                m_position += terminator.size();
                return true;
            }
            uint32_t character;
            if (!decodeUTF8(m_position, m_end, character))
                return false;
        }
        return false;
    }

    bool skipQuoted()
    {
        // The view points at this local, which outlives the call.
        auto quote = static_cast<char>(*m_position++);
        return skipPast(std::string_view(&quote, 1));
    }

    // <!DOCTYPE ...>, with an internal subset in brackets skipped whole:
    // none of its declarations is honoured.
    bool skipDocumentType()
    {
        bool inSubset = false;
        while (m_position < m_end) {
            uint8_t c = *m_position;
            // Quoted literals are passed whole, because a '>' or ']' inside one must not end the
            // declaration or its subset.
            if (c == '"' || c == '\'') {
                if (!skipQuoted())
                    return false;
            } else if (inSubset && startsWith("<!--")) {
                m_position += 4;
                if (!skipPast("-->"))
                    return false;
            } else if (inSubset && startsWith("<?")) {
                m_position += 2;
                if (!skipPast("?>"))
                    return false;
            } else if (c == '[' && !inSubset) {
                inSubset = true;
                ++m_position;
            } else if (c == ']' && inSubset) {
                inSubset = false;
                ++m_position;
            } else if (c == '>' && !inSubset) {
                // Inside the subset a '>' only closes an inner declaration and falls to the last
                // branch, so the type declaration ends at the first one outside it.
                ++m_position;
                return true;
            } else {
                uint32_t character;
                if (!decodeUTF8(m_position, m_end, character))
                    return false;
            }
        }
        return false;
    }

    // White space, comments and processing instructions (and in the prolog
    // one document type declaration) up to the next other markup or the end.
    bool skipMisc(bool inProlog)
    {
        bool sawDocumentType = false;
        for (;;) {
            skipSpace();
            if (startsWith("<!--")) {
                m_position += 4;
                if (!skipPast("-->"))
                    return false;
            } else if (startsWith("<?")) {
                // The XML declaration goes this way too. The encoding it names is not looked at:
                // the bytes are read as UTF-8 regardless.
                m_position += 2;
                if (!skipPast("?>"))
                    return false;
            } else if (inProlog && !sawDocumentType && startsWith("<!DOCTYPE")) {
                m_position += 9;
                sawDocumentType = true;
                if (!skipDocumentType())
                    return false;
            } else {
                // Other markup is not judged here. A second document type declaration is left in
                // place, and readStartTag() refuses it because '!' begins no name.
                return true;
            }
        }
    }

    static bool isNameByte(uint8_t c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':'
            || c == '-' || c == '.';
    }

    std::string_view readName()
    {
        const uint8_t* start = m_position;
        while (m_position < m_end && isNameByte(*m_position))
            ++m_position;
        return std::string_view(reinterpret_cast<const char*>(start), static_cast<size_t>(m_position - start));
    }

    // <name attribute="value" ...> or <name .../>; attributes are skipped.
    bool readStartTag(StartTag& tag)
    {
        if (m_position == m_end || *m_position != '<')
            return false;
        ++m_position;
        tag.name = readName();
        if (tag.name.empty())
            return false;
        for (;;) {
            // Remembered so that an attribute without white space before it can be told: <a
            // b="1"c="2"> fails at c.
            const uint8_t* beforeSpace = m_position;
            skipSpace();
            if (m_position == m_end)
                return false;
            if (*m_position == '>') {
                ++m_position;
                tag.isEmpty = false;
                return true;
            }
            if (startsWith("/>")) {
                m_position += 2;
                tag.isEmpty = true;
                return true;
            }
            if (m_position == beforeSpace || readName().empty())
                return false;
            skipSpace();
            if (m_position == m_end || *m_position != '=')
                return false;
            ++m_position;
            skipSpace();
            if (m_position == m_end || (*m_position != '"' && *m_position != '\''))
                return false;
            uint8_t quote = *m_position++;
            // XML allows no bare '<' in an attribute value. The loop stops there, and the check
            // after it fails because the byte is not the quote.
            while (m_position < m_end && *m_position != quote && *m_position != '<') {
                uint32_t character;
                if (!decodeUTF8(m_position, m_end, character))
                    return false;
            }
            if (m_position == m_end || *m_position != quote)
                return false;
            ++m_position;
        }
    }

    // </name>, at the position.
    bool readEndTag(std::string_view name)
    {
        if (!startsWith("</"))
            return false;
        m_position += 2;
        // readName() takes the longest name it can, so </dictionary> does not pass for </dict>.
        if (readName() != name)
            return false;
        skipSpace();
        if (m_position == m_end || *m_position != '>')
            return false;
        ++m_position;
        return true;
    }

    bool readReference()
    {
        ++m_position; // '&'
        // Looking at no more than 12 bytes keeps a stray '&' from searching the rest of the input.
        const uint8_t* semicolon = static_cast<const uint8_t*>(
            std::memchr(m_position, ';', std::min<size_t>(static_cast<size_t>(m_end - m_position), 12)));
        if (!semicolon)
            return false;
        std::string_view name(reinterpret_cast<const char*>(m_position), static_cast<size_t>(semicolon - m_position));
        m_position = semicolon + 1;
        if (name.size() >= 2 && name[0] == '#') {
            bool hexadecimal = name[1] == 'x';
            std::string_view digits = name.substr(hexadecimal ? 2 : 1);
            uint32_t character = 0;
            if (digits.empty() || !std::isxdigit(static_cast<unsigned char>(digits[0])))
                return false;
            auto [end, error]
                = std::from_chars(digits.data(), digits.data() + digits.size(), character, hexadecimal ? 16 : 10);
            if (error != std::errc() || end != digits.data() + digits.size() || !isXMLCharacter(character))
                return false;
            // A referenced character goes in as it is: "&#13;" stays a carriage return, though one
            // written directly becomes a line feed. U+1F600 adds two code units.
            appendUTF16(m_text, character);
            return true;
        }
        char16_t character;
        if (name == "lt")
            character = u'<';
        else if (name == "gt")
            character = u'>';
        else if (name == "amp")
            character = u'&';
        else if (name == "quot")
            character = u'"';
        else if (name == "apos")
            character = u'\'';
        else
            return false; // no other entity is defined
        m_text.push_back(character);
        return true;
    }

    void appendPlain(const uint8_t* start, const uint8_t* end)
    {
        size_t old = m_text.size();
        // Growing once for the whole run and writing through a pointer spares a capacity check per
        // character; ASCII bytes widen to UTF-16 unchanged.
        m_text.resize(old + static_cast<size_t>(end - start));
        char16_t* out = m_text.data() + old;
        while (start < end)
            *out++ = *start++;
    }

    // The text of the element `name`, whose start tag was just read, up to
    // and past its end tag, into m_text. Comments and processing
    // instructions inside are skipped; no element may be.
    bool readText(std::string_view name)
    {
        m_text.clear();
        for (;;) {
            const uint8_t* run = m_position;
            while (m_position < m_end && plainTextBytes[*m_position])
                ++m_position;
            appendPlain(run, m_position);
            if (m_position == m_end)
                return false;
            uint8_t c = *m_position;
            if (c == '<') {
                // The end tag is tested first and is the only way out with success. Any '<' that
                // matches none of these forms would open a child element or is broken markup.
                if (startsWith("</"))
                    return readEndTag(name);
                if (startsWith("<!--")) {
                    m_position += 4;
                    if (!skipPast("-->"))
                        return false;
                } else if (startsWith("<![CDATA[")) {
                    m_position += 9;
                    if (!readCharacterData())
                        return false;
                } else if (startsWith("<?")) {
                    m_position += 2;
                    if (!skipPast("?>"))
                        return false;
                } else {
                    return false;
                }
            } else if (c == '&') {
                if (!readReference())
                    return false;
            } else if (c == '\r') {
                readLineEnd();
            } else {
                uint32_t character;
                if (!decodeUTF8(m_position, m_end, character))
                    return false;
                appendUTF16(m_text, character);
            }
        }
    }

    // "\r\n" and a lone "\r" read as "\n", as in any XML text.
    void readLineEnd()
    {
        ++m_position;
        if (m_position < m_end && *m_position == '\n')
            ++m_position;
        m_text.push_back(u'\n');
    }

    // The inside of <![CDATA[ ... ]]>, taken as it is.
    bool readCharacterData()
    {
        // '<' and '&' have no meaning here, and a ']' not followed by "]>" is an ordinary
        // character.
        while (m_position < m_end) {
            uint8_t c = *m_position;
            if (c == ']' && startsWith("]]>")) {
                m_position += 3;
                return true;
            }
            if (c == '\r') {
                readLineEnd();
                continue;
            }
            uint32_t character;
            if (!decodeUTF8(m_position, m_end, character))
                return false;
            appendUTF16(m_text, character);
        }
        return false;
    }

    // The ASCII text of a scalar element (a number, a date, data): the
    // bytes themselves when they hold no markup, else the decoded text.
    bool readScalarText(std::string_view name, std::string_view& text)
    {
        // When the end tag follows the plain run directly, the result is a view into the input and
        // nothing is copied. Carriage returns are not plain, so base64 with "\r\n" line ends takes
        // the slower way.
        const uint8_t* start = m_position;
        while (m_position < m_end && plainTextBytes[*m_position])
            ++m_position;
        if (startsWith("</")) {
            text = std::string_view(reinterpret_cast<const char*>(start), static_cast<size_t>(m_position - start));
            return readEndTag(name);
        }
        // Starts again from the beginning, since readText() clears its buffer and needs the whole
        // text. The result then lives in m_scalar until the next such scalar.
        m_position = start;
        if (!readText(name))
            return false;
        m_scalar.clear();
        for (char16_t c : m_text) {
            if (c >= 0x80)
                return false;
            m_scalar.push_back(static_cast<char>(c));
        }
        text = m_scalar;
        return true;
    }

    Ref<String> readString(const StartTag& tag)
    {
        // Without the clearing, <string/> would take over the text of the element before it.
        if (tag.isEmpty)
            m_text.clear();
        else if (!readText(tag.name))
            return nullptr;
        return String::withCharacters(m_text.data(), static_cast<Index>(m_text.size()));
    }

    Ref<Object> readValue(const StartTag& tag, unsigned depth)
    {
        std::string_view name = tag.name;
        if (name == "string") {
            Ref<String> string = readString(tag);
            // Only values get a mutable copy. Dictionary keys come from readString() directly and
            // skip this step.
            if (string && m_mutableLeaves)
                return string->mutableCopy();
            return string;
        }
        if (name == "dict")
            return depth < PropertyList::MaximumDepth ? readDictionary(tag, depth + 1) : nullptr;
        if (name == "array")
            return depth < PropertyList::MaximumDepth ? readArray(tag, depth + 1) : nullptr;
        if (name == "true" || name == "false") {
            std::string_view text;
            // The long form <true></true> is also accepted, with white space or comments inside
            // but no other text.
            if (!tag.isEmpty && (!readScalarText(name, text) || !trimmed(text).empty()))
                return nullptr;
            return Boolean::withValue(name == "true");
        }
        if (name == "data")
            return readData(tag);
        std::string_view text;
        // An empty tag is refused for numbers and dates, whereas <data/> was handled above. An
        // unknown element also has its text read here before it is turned down at the end.
        if (tag.isEmpty || !readScalarText(name, text))
            return nullptr;
        if (name == "integer")
            return parseInteger(text);
        if (name == "real")
            return parseReal(text);
        if (name == "date") {
            double seconds = 0;
            return parseDate(text, seconds) ? Date::dateWithTimeIntervalSinceReferenceDate(seconds) : nullptr;
        }
        return nullptr;
    }

    Ref<Object> readData(const StartTag& tag)
    {
        std::string_view text;
        // For an empty tag the view stays empty, which decodes to zero bytes and gives an empty
        // data object.
        if (!tag.isEmpty && !readScalarText(tag.name, text))
            return nullptr;
        if (!decodeBase64(text, m_bytes))
            return nullptr;
        auto length = static_cast<Index>(m_bytes.size());
        if (!m_mutableLeaves)
            return Data::withBytes(m_bytes.data(), length);
        Ref<Data> data = Data::mutableData(length);
        data->appendBytes(m_bytes.data(), length);
        return data;
    }

    // Moves to the next start tag inside the container `name`, or past its
    // end tag (`ended`); only white space, comments and processing
    // instructions may come between.
    bool nextElement(std::string_view name, StartTag& tag, bool& ended)
    {
        if (!skipMisc(false))
            return false;
        ended = startsWith("</");
        // An end tag of another name fails, so a container cannot be closed by its parent's tag.
        return ended ? readEndTag(name) : readStartTag(tag);
    }

    Ref<Object> readArray(const StartTag& tag, unsigned depth)
    {
        // The stack is shared by all open containers; the mark notes where this one's elements
        // begin. A nested container is popped before its result is pushed, so what lies above the
        // mark at the end belongs to this array.
        PropertyListContainerStack::Mark mark = m_containers.mark();
        if (!tag.isEmpty) {
            for (;;) {
                StartTag element;
                bool ended = false;
                if (!nextElement("array", element, ended))
                    return nullptr;
                if (ended)
                    break;
                Ref<Object> value = readValue(element, depth);
                if (!value)
                    return nullptr;
                m_containers.push(std::move(value));
            }
        }
        return m_containers.popArray(mark);
    }

    Ref<Object> readDictionary(const StartTag& tag, unsigned depth)
    {
        PropertyListContainerStack::Mark mark = m_containers.mark();
        if (!tag.isEmpty) {
            for (;;) {
                StartTag element;
                bool ended = false;
                if (!nextElement("dict", element, ended))
                    return nullptr;
                if (ended)
                    break;
                if (element.name != "key")
                    return nullptr;
                Ref<String> key = readString(element);
                // The value's tag overwrites the key's in `element`. Meeting the end tag instead
                // means a key without a value, which fails the whole read.
                if (!key || !nextElement("dict", element, ended) || ended)
                    return nullptr;
                Ref<Object> value = readValue(element, depth);
                if (!value)
                    return nullptr;
                // Pushed as a pair only once the value is complete, so a nested container finds no
                // half entry below its mark.
                m_containers.push(std::move(key), std::move(value));
            }
        }
        return m_containers.popDictionary(mark);
    }

    const uint8_t* m_position;
    const uint8_t* m_end;
    // Elements read but not yet in their container; released by a failed read.
    PropertyListContainerStack m_containers;
    bool m_mutableLeaves;
    std::vector<char16_t> m_text; // the text of the current element
    std::string m_scalar; // the same, narrowed, for scalars with markup in their text
    std::vector<uint8_t> m_bytes; // decoded data
};

} // namespace

Ref<Object> readXMLPropertyList(const uint8_t* bytes, size_t length, PropertyListMutability mutability)
{
    if (!bytes)
        return nullptr;
    return XMLReader(bytes, length, mutability).read();
}

} // namespace px
