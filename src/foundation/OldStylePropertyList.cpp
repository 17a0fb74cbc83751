/*
 * Turns the bytes of an old-style property list into objects. parseOldStylePropertyList() decodes
 * them to UTF-16 and hands the text to a recursive-descent Parser, where parseDocument() reads the
 * root and parseValue() chooses by the first character between dictionary, array, data and string.
 * The methods share one read position that moves forward, except for a single rewind when a string
 * turns out to be the first key of a braceless table. Elements wait on a common container stack
 * until their dictionary or array closes. Numbers have no form of their own and come back as
 * strings.
 */
#include "OldStylePropertyList.h"

#include <PXCore/foundation/Data.h>

#include "NumberText.h"
#include "PropertyListContainers.h"
#include "StringEncoding.h"

#include <cstring>
#include <string>
#include <vector>

namespace px {
namespace {

bool isUnquotedCharacter(char16_t c)
{
    // The slash is in the set, so parseString() has to look for comment openers itself while it
    // reads a word.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'$'
        || c == u'/' || c == u':' || c == u'.' || c == u'-';
}

bool isWhitespace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == 0x2028
        || c == 0x2029;
}

// A recursive-descent parser over UTF-16 text. Every function that fails
// returns null; the parse stops at the first failure.
class Parser {
public:
    Parser(std::u16string_view text, PropertyListMutability mutability)
        : m_text(text)
        , m_containers(mutability != PropertyListMutability::Immutable)
        , m_mutableLeaves(mutability == PropertyListMutability::MutableContainersAndLeaves)
    {
    }

    Ref<Object> parseDocument()
    {
        if (!skipSpace())
            return nullptr;
        // Nothing was pushed since the mark, so this yields an empty dictionary.
        if (atEnd())
            return m_containers.popDictionary(m_containers.mark());
        size_t start = m_position;
        // Noted before parseValue() moves on; afterwards the current character is the one behind
        // the value.
        bool startsWithString = current() == u'"' || current() == u'\'' || isUnquotedCharacter(current());
        Ref<Object> root = parseValue(0);
        if (!root || !skipSpace())
            return nullptr;
        if (atEnd())
            return root;
        // A .strings table: entries without the enclosing braces.
        if (startsWithString && (current() == u'=' || current() == u';')) {
            // For `a = b;` the first pass reads "a" as the root and stops at "=". Going back to
            // the start reads it again as a key, which is always immutable, whereas the root may
            // have been made mutable.
            m_position = start;
            return parseDictionaryEntries(false, 1);
        }
        return nullptr;
    }

private:
    bool atEnd() const { return m_position >= m_text.size(); }
    char16_t current() const { return m_text[m_position]; }
    bool startsWith(char16_t first, char16_t second) const
    {
        // The subtraction is unsigned and relies on m_position never passing the end of the text.
        return m_text.size() - m_position >= 2 && m_text[m_position] == first && m_text[m_position + 1] == second;
    }

    // Skips white space and comments; false for an unterminated /* comment.
    bool skipSpace()
    {
        while (!atEnd()) {
            if (isWhitespace(current())) {
                ++m_position;
            } else if (startsWith(u'/', u'/')) {
                // Stops in front of the line end, which the next turn of the loop skips as white
                // space.
                while (!atEnd() && current() != u'\n' && current() != u'\r')
                    ++m_position;
            } else if (startsWith(u'/', u'*')) {
                // The search begins behind the opener, so the star that opens the comment cannot
                // also serve to close it.
                size_t end = m_text.find(u"*/", m_position + 2);
                if (end == std::u16string_view::npos)
                    return false;
                m_position = end + 2;
            } else {
                break;
            }
        }
        return true;
    }

    Ref<Object> parseValue(unsigned depth)
    {
        if (atEnd())
            return nullptr;
        switch (current()) {
        case u'{':
            // `depth` is the number of containers already open, 0 at the root, so at most
            // MaximumDepth of them nest. This also bounds the recursion.
            if (depth >= PropertyList::MaximumDepth)
                return nullptr;
            ++m_position;
            return parseDictionaryEntries(true, depth + 1);
        case u'(':
            if (depth >= PropertyList::MaximumDepth)
                return nullptr;
            ++m_position;
            return parseArray(depth + 1);
        case u'<':
            ++m_position;
            return parseData();
        default:
            // Stray punctuation such as `)` or `,` ends up here too and fails, because
            // parseString() finds no character it accepts.
            return parseString(m_mutableLeaves);
        }
    }

    // `key = value;` entries up to a closing brace (`braced`) or the end of
    // the text; `key;` stands for `key = key;`.
    Ref<Object> parseDictionaryEntries(bool braced, unsigned depth)
    {
        // Everything pushed after the mark belongs to this dictionary: a nested container removes
        // its own elements before it is pushed as one value.
        PropertyListContainerStack::Mark mark = m_containers.mark();
        for (;;) {
            if (!skipSpace())
                return nullptr;
            if (atEnd()) {
                if (braced)
                    return nullptr;
                break;
            }
            // Without braces a `}` is not an end; it reaches parseString() and fails.
            if (braced && current() == u'}') {
                ++m_position;
                break;
            }
            Ref<String> key = parseString(false);
            if (!key || !skipSpace() || atEnd())
                return nullptr;
            Ref<Object> value;
            if (current() == u'=') {
                ++m_position;
                if (!skipSpace())
                    return nullptr;
                value = parseValue(depth);
                // The semicolon is required after the last entry as well: `{ a = b }` is refused.
                if (!value || !skipSpace() || atEnd() || current() != u';')
                    return nullptr;
            } else if (current() == u';') {
                // A separate copy, so that changing the value later does not change the key.
                value = m_mutableLeaves ? key->mutableCopy() : key;
            } else {
                return nullptr;
            }
            ++m_position; // the ';'
            m_containers.push(std::move(key), std::move(value));
        }
        return m_containers.popDictionary(mark);
    }

    // `( value, value, … )`; the opening parenthesis is consumed.
    Ref<Object> parseArray(unsigned depth)
    {
        PropertyListContainerStack::Mark mark = m_containers.mark();
        for (;;) {
            if (!skipSpace() || atEnd())
                return nullptr;
            if (current() == u')') {
                ++m_position;
                break;
            }
            Ref<Object> element = parseValue(depth);
            if (!element || !skipSpace() || atEnd())
                return nullptr;
            m_containers.push(std::move(element));
            // After a comma the loop may meet `)`, which lets `( a, )` through; `( a b )` fails
            // here for lack of a comma.
            if (current() == u',') {
                ++m_position;
            } else if (current() != u')') {
                return nullptr;
            }
        }
        return m_containers.popArray(mark);
    }

    // `<0fbd 77>`: pairs of hexadecimal digits; the `<` is consumed.
    Ref<Object> parseData()
    {
        std::vector<uint8_t> bytes;
        for (;;) {
            // Only white space is skipped here; a comment inside the angle brackets fails as a
            // non-digit.
            while (!atEnd() && isWhitespace(current()))
                ++m_position;
            if (atEnd())
                return nullptr;
            if (current() == u'>') {
                ++m_position;
                break;
            }
            int high = NumberText::hexDigitValue(current());
            // The two digits must be adjacent: `<0 f>` fails, and so does an odd count such as
            // `<0fb>`, where `>` is taken as the low digit.
            int low = m_position + 1 < m_text.size() ? NumberText::hexDigitValue(m_text[m_position + 1]) : -1;
            if (high < 0 || low < 0)
                return nullptr;
            // `7f` gives 7 << 4 | 15, which is 127.
            bytes.push_back(static_cast<uint8_t>(high << 4 | low));
            m_position += 2;
        }
        auto length = static_cast<Index>(bytes.size());
        if (!m_mutableLeaves)
            return Data::withBytes(bytes.data(), length);
        Ref<Data> data = Data::mutableData(length);
        data->appendBytes(bytes.data(), length);
        return data;
    }

    Ref<String> parseString(bool isMutable)
    {
        if (atEnd())
            return nullptr;
        std::u16string characters;
        if (current() == u'"' || current() == u'\'') {
            if (!parseQuoted(characters))
                return nullptr;
        } else {
            size_t start = m_position;
            // "//" and "/*" open comments even right after a word.
            while (!atEnd() && isUnquotedCharacter(current()) && !startsWith(u'/', u'/') && !startsWith(u'/', u'*'))
                ++m_position;
            // A word needs at least one character; an empty string has to be written with quotes.
            if (m_position == start)
                return nullptr;
            characters.assign(m_text.substr(start, m_position - start));
        }
        if (isMutable) {
            Ref<String> string = String::mutableString();
            string->appendCharacters(characters.data(), static_cast<Index>(characters.size()));
            return string;
        }
        return String::withUTF16(characters);
    }

    bool parseQuoted(std::u16string& characters)
    {
        char16_t quote = current();
        ++m_position;
        for (;;) {
            size_t runStart = m_position;
            // The other kind of quote is ordinary text here, so "it's" needs no escape.
            while (!atEnd() && current() != quote && current() != u'\\')
                ++m_position;
            characters.append(m_text.substr(runStart, m_position - runStart));
            if (atEnd())
                return false;
            if (current() == quote) {
                ++m_position;
                return true;
            }
            ++m_position; // the backslash
            if (atEnd() || !parseEscape(characters))
                return false;
        }
    }

    // The escape after a backslash.
    bool parseEscape(std::u16string& characters)
    {
        char16_t c = current();
        ++m_position;
        switch (c) {
        case u'a':
            characters += u'\a';
            return true;
        case u'b':
            characters += u'\b';
            return true;
        case u'f':
            characters += u'\f';
            return true;
        case u'n':
            characters += u'\n';
            return true;
        case u'r':
            characters += u'\r';
            return true;
        case u't':
            characters += u'\t';
            return true;
        case u'v':
            characters += u'\v';
            return true;
        case u'U': {
            // One to four hexadecimal digits: a UTF-16 code unit.
            unsigned value = 0;
            int digits = 0;
            // Stops after four digits, so `\U00412` is "A" (0x41) followed by the character "2". A
            // character outside the BMP takes two escapes, one for each surrogate.
            for (; digits < 4 && !atEnd() && NumberText::hexDigitValue(current()) >= 0; ++digits, ++m_position)
                value = value << 4 | static_cast<unsigned>(NumberText::hexDigitValue(current()));
            if (digits == 0)
                return false;
            characters += static_cast<char16_t>(value);
            return true;
        }
        default:
            break;
        }
        if (c >= u'0' && c <= u'7') {
            // One to three octal digits, taken as a Latin-1 character.
            unsigned value = c - u'0';
            // `\101` gives 1, then 8, then 65, the letter "A".
            for (int digits = 1; digits < 3 && !atEnd() && current() >= u'0' && current() <= u'7'; ++digits) {
                value = value << 3 | static_cast<unsigned>(current() - u'0');
                ++m_position;
            }
            characters += static_cast<char16_t>(value);
            return true;
        }
        // Any other character stands for itself: \" \' \\ and the rest.
        characters += c;
        return true;
    }

    // A view only: the text must outlive the parser.
    std::u16string_view m_text;
    size_t m_position = 0;
    // Elements read but not yet in their container; released by a failed parse.
    PropertyListContainerStack m_containers;
    bool m_mutableLeaves;
};

// The text as UTF-16, by its byte-order mark (UTF-8 without one).
bool decodeText(const uint8_t* bytes, size_t length, std::u16string& text)
{
    StringEncoding encoding = Encoding::UTF8;
    if (length >= 2 && bytes[0] == 0xff && bytes[1] == 0xfe) {
        encoding = Encoding::UTF16LE;
        bytes += 2;
        length -= 2;
    } else if (length >= 2 && bytes[0] == 0xfe && bytes[1] == 0xff) {
        encoding = Encoding::UTF16BE;
        bytes += 2;
        length -= 2;
    } else if (length >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf) {
        bytes += 3;
        length -= 3;
    }
    // Room for the longest possible result; the resize below trims it to the units written.
    text.resize(StringCodec::maxDecodedLength(length, encoding));
    Index decoded = StringCodec::decode(bytes, length, encoding, false, text.data());
    if (decoded < 0)
        return false;
    text.resize(static_cast<size_t>(decoded));
    return true;
}

} // namespace

Ref<Object> parseOldStylePropertyList(const uint8_t* bytes, size_t length, PropertyListMutability mutability)
{
    // A null pointer with length 0 is let through as an empty text.
    if (!bytes && length)
        return nullptr;
    std::u16string text;
    if (!decodeText(bytes, length, text))
        return nullptr;
    return Parser(text, mutability).parseDocument();
}

} // namespace px
