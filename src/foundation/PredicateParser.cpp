/*
 * Turns a predicate format string and its arguments into a tree of nodes. parse() first runs the
 * Lexer over the whole format, which takes the arguments from an ArgumentSource in the order of
 * their substitutions, and then gives the tokens to the Parser, a recursive descent from OR
 * through AND and NOT down to single comparisons. Both report errors by throwing a SyntaxError
 * with an offset, which parse() turns into an exception that quotes the format. The two argument
 * sources read from a variadic call and from an array; appendKey() writes a key back, escaped
 * where it would read as a keyword.
 */
#include "PredicateParser.h"

#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/Boolean.h>
#include <PXCore/foundation/Date.h>
#include <PXCore/foundation/Exception.h>
#include <PXCore/foundation/Null.h>
#include <PXCore/foundation/Number.h>
#include <PXCore/foundation/Set.h>
#include <PXCore/foundation/String.h>

#include "NumberText.h"
#include "PredicateTree.h"
#include "TypeIDs.h"

#include <charconv>
#include <cstddef>
#include <limits>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/utf16.h>

namespace px::predicate {

// ---- Arguments of a variadic call ------------------------------------------------------

VariadicArguments::VariadicArguments(va_list arguments) { va_copy(m_arguments, arguments); }

// Ends the copy made by the constructor; the caller still has to end its own list.
VariadicArguments::~VariadicArguments() { va_end(m_arguments); }

const Object* VariadicArguments::nextObject() { return va_arg(m_arguments, const Object*); }

long long VariadicArguments::nextSigned(Length length)
{
    switch (length) {
    case Length::Char:
        // Arguments shorter than int arrive promoted to int, so they are read as int and then cut
        // down: %hhd with 300 gives 44.
        return static_cast<signed char>(va_arg(m_arguments, int));
    case Length::Short:
        return static_cast<short>(va_arg(m_arguments, int));
    case Length::Default:
        return va_arg(m_arguments, int);
    case Length::Long:
        return va_arg(m_arguments, long);
    case Length::LongLong:
        return va_arg(m_arguments, long long);
    case Length::Size:
        // Standard C++ has no name for the signed form of size_t; ptrdiff_t takes its place.
        return va_arg(m_arguments, ptrdiff_t);
    case Length::IntMax:
        return va_arg(m_arguments, intmax_t);
    case Length::PointerDifference:
        return va_arg(m_arguments, ptrdiff_t);
    }
    return 0;
}

unsigned long long VariadicArguments::nextUnsigned(Length length)
{
    switch (length) {
    case Length::Char:
        // Same promotion as in nextSigned(), cut down without a sign: %hhu with -1 gives 255.
        return static_cast<unsigned char>(va_arg(m_arguments, unsigned));
    case Length::Short:
        return static_cast<unsigned short>(va_arg(m_arguments, unsigned));
    case Length::Default:
        return va_arg(m_arguments, unsigned);
    case Length::Long:
        return va_arg(m_arguments, unsigned long);
    case Length::LongLong:
        return va_arg(m_arguments, unsigned long long);
    case Length::Size:
        return va_arg(m_arguments, size_t);
    case Length::IntMax:
        return va_arg(m_arguments, uintmax_t);
    case Length::PointerDifference:
        // A negative difference wraps round: -1 becomes the largest 64-bit value.
        return static_cast<unsigned long long>(va_arg(m_arguments, ptrdiff_t));
    }
    return 0;
}

// A float argument is promoted to double by the call, so this serves both.
double VariadicArguments::nextDouble() { return va_arg(m_arguments, double); }

const char* VariadicArguments::nextCString() { return va_arg(m_arguments, const char*); }

// ---- Arguments from an array ------------------------------------------------------------

const Object* ArrayArguments::next()
{
    // No array counts as no arguments, which also means that m_arguments is not null past the
    // check.
    Index count = m_arguments ? m_arguments->count() : 0;
    if (m_position >= count)
        Exception::raise(NSInvalidArgumentException, "The format has more substitutions than the %ld arguments given",
            count);
    // Moves on after the fetch, so the error messages of the callers can print m_position as a
    // number counted from 1.
    const Object* argument = m_arguments->objectAtIndex(m_position++);
    // An array cannot hold a null pointer, so the null object stands for nil.
    return argument == Null::null() ? nullptr : argument;
}

const Number* ArrayArguments::nextNumber()
{
    const Object* argument = next();
    // A nil argument is refused here as well; only nextObject() and nextCString() let it through.
    if (!argument || argument->typeID() != TypeIDs::Number)
        Exception::raise(NSInvalidArgumentException, "Argument %ld of the format is not a number", m_position);
    return static_cast<const Number*>(argument);
}

const Object* ArrayArguments::nextObject() { return next(); }

// The length matters only for reading a variadic list; here the Number converts itself.
long long ArrayArguments::nextSigned(Length) { return nextNumber()->longLongValue(); }

unsigned long long ArrayArguments::nextUnsigned(Length) { return nextNumber()->unsignedLongLongValue(); }

double ArrayArguments::nextDouble() { return nextNumber()->doubleValue(); }

const char* ArrayArguments::nextCString()
{
    const Object* argument = next();
    if (!argument)
        return nullptr;
    if (argument->typeID() != TypeIDs::String)
        Exception::raise(NSInvalidArgumentException, "Argument %ld of the format is not a string", m_position);
    // The member keeps the bytes alive after the return; the next call overwrites them, so the
    // caller has to copy the string first.
    m_cString = static_cast<const String*>(argument)->utf8();
    return m_cString.c_str();
}

namespace {

// ---- Words ---------------------------------------------------------------------------------

enum class Keyword : uint8_t {
    // The word is not in the table and is an ordinary key.
    None,
    And,
    Or,
    Not,
    TruePredicate,
    FalsePredicate,
    BeginsWith,
    EndsWith,
    Contains,
    Like,
    Matches,
    In,
    Between,
    True,
    False,
    Yes,
    No,
    Nil,
    Null,
    Self,
    Cast,
};

struct KeywordSpelling {
    const char* spelling;
    Keyword keyword;
};

// Spellings must be ASCII capitals, because keywordOf() turns only the word it looks up into
// capitals. Whole words are compared, so the order of the entries does not matter.
constexpr KeywordSpelling keywords[] = {
    {"AND", Keyword::And},
    {"OR", Keyword::Or},
    {"NOT", Keyword::Not},
    {"TRUEPREDICATE", Keyword::TruePredicate},
    {"FALSEPREDICATE", Keyword::FalsePredicate},
    {"BEGINSWITH", Keyword::BeginsWith},
    {"ENDSWITH", Keyword::EndsWith},
    {"CONTAINS", Keyword::Contains},
    {"LIKE", Keyword::Like},
    {"MATCHES", Keyword::Matches},
    {"IN", Keyword::In},
    {"BETWEEN", Keyword::Between},
    {"TRUE", Keyword::True},
    {"FALSE", Keyword::False},
    {"YES", Keyword::Yes},
    {"NO", Keyword::No},
    {"NIL", Keyword::Nil},
    {"NULL", Keyword::Null},
    {"SELF", Keyword::Self},
    {"CAST", Keyword::Cast},
};

Keyword keywordOf(std::u16string_view word)
{
    for (const KeywordSpelling& entry : keywords) {
        std::string_view spelling = entry.spelling;
        // Equal lengths keep the index below within both strings.
        if (spelling.size() != word.size())
            continue;
        bool same = true;
        for (size_t index = 0; same && index < word.size(); ++index) {
            char16_t unit = word[index];
            // Only a to z are folded, by clearing bit 0x20: "c" (0x63) becomes "C" (0x43). Letters
            // outside ASCII never match a spelling.
            if (unit >= u'a' && unit <= u'z')
                unit &= ~0x20;
            same = unit == static_cast<char16_t>(spelling[index]);
        }
        if (same)
            return entry.keyword;
    }
    return Keyword::None;
}

bool isASCIIDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

bool isIdentifierStart(UChar32 c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
    // Beyond ASCII, ICU's Unicode identifier properties decide.
    return u_hasBinaryProperty(c, UCHAR_ID_START);
}

bool isIdentifierPart(UChar32 c)
{
    if (c < 0x80)
        return isIdentifierStart(c) || (c >= '0' && c <= '9');
    return u_hasBinaryProperty(c, UCHAR_ID_CONTINUE);
}

// The code point at `index` and the index after it; a lone surrogate stands
// for itself.
UChar32 codePointAt(std::u16string_view text, size_t index, size_t* next)
{
    // `index` must lie inside the text.
    UChar32 c = text[index];
    *next = index + 1;
    if (U16_IS_LEAD(c) && index + 1 < text.size() && U16_IS_TRAIL(text[index + 1])) {
        c = U16_GET_SUPPLEMENTARY(c, text[index + 1]);
        *next = index + 2;
    }
    return c;
}

// The length of the identifier at the start of `text`, 0 if there is none.
size_t identifierLength(std::u16string_view text)
{
    // Counts UTF-16 units, not characters, so the result can be used with substr(): "a1.b" gives
    // 2.
    size_t index = 0;
    while (index < text.size()) {
        size_t next;
        UChar32 c = codePointAt(text, index, &next);
        if (!(index == 0 ? isIdentifierStart(c) : isIdentifierPart(c)))
            break;
        index = next;
    }
    return index;
}

// ---- Tokens ----------------------------------------------------------------------------------

struct SyntaxError {
    // Thrown by the Lexer and the Parser and caught in parse(); the offset counts UTF-16 units
    // from the start of the format.
    std::string message;
    size_t offset;
};

enum class TokenType : uint8_t {
    End,
    Identifier, // text
    Keyword, // keyword
    Value, // value (null for nil)
    KeyPath, // keys, from %K
    LeftParenthesis,
    RightParenthesis,
    LeftBrace,
    RightBrace,
    Comma,
    Dot,
    Modifier, // modifiers
    Operator, // op
    // The words AND, OR and NOT and the signs &&, || and ! give the same tokens.
    And,
    Or,
    Not,
};

struct Token {
    // The type tells which of the fields after the offset has meaning; the others keep their
    // defaults.
    TokenType type = TokenType::End;
    size_t offset = 0;
    Keyword keyword = Keyword::None;
    Operator op = Operator::EqualTo;
    uint8_t modifiers = 0;
    std::u16string text;
    Ref<Object> value;
    std::vector<Ref<String>> keys;
};

// A value substituted into the predicate is kept as an immutable copy where
// the value could change later, so that the predicate itself never changes.
Ref<Object> constantFromArgument(const Object* argument)
{
    if (!argument)
        return nullptr;
    switch (argument->typeID()) {
    case TypeIDs::String:
        return static_cast<const String*>(argument)->copy();
    case TypeIDs::Array:
        return static_cast<const Array*>(argument)->copy();
    case TypeIDs::Set:
        return static_cast<const Set*>(argument)->copy();
    default:
        // Other types are kept as the object itself, not as a copy.
        return Ref<Object>(const_cast<Object*>(argument));
    }
}

class Lexer {
public:
    // Keeps a view and a reference, so the text and the arguments must outlive the Lexer.
    Lexer(std::u16string_view text, ArgumentSource& arguments) : m_text(text), m_arguments(arguments) {}

    std::vector<Token> tokenize()
    {
        std::vector<Token> tokens;
        for (;;) {
            skipWhitespace();
            Token token;
            token.offset = m_position;
            // The list always ends with an End token, and the Parser relies on it to stop.
            if (m_position == m_text.size()) {
                tokens.push_back(std::move(token));
                return tokens;
            }
            lexToken(token);
            tokens.push_back(std::move(token));
        }
    }

private:
    [[noreturn]] void fail(std::string message, size_t offset) const { throw SyntaxError {std::move(message), offset}; }

    char16_t peek(size_t ahead = 0) const
    {
        // Past the end this is U+0000, which matches no syntax, so callers can look ahead without
        // checking bounds.
        return m_position + ahead < m_text.size() ? m_text[m_position + ahead] : u'\0';
    }

    void skipWhitespace()
    {
        while (m_position < m_text.size()) {
            size_t next;
            UChar32 c = codePointAt(m_text, m_position, &next);
            // Within ASCII only these four count, so a form feed is an unexpected character.
            if (!(c == ' ' || c == '\t' || c == '\n' || c == '\r' || (c >= 0x80 && u_isUWhiteSpace(c))))
                return;
            m_position = next;
        }
    }

    void setOperator(Token& token, Operator op, size_t length)
    {
        token.type = TokenType::Operator;
        token.op = op;
        m_position += length;
    }

    void lexToken(Token& token)
    {
        // Where signs share a beginning the longer one is tried first, so "<=" is not read as "<"
        // and "=".
        char16_t c = peek();
        switch (c) {
        case u'(':
            return single(token, TokenType::LeftParenthesis);
        case u')':
            return single(token, TokenType::RightParenthesis);
        case u'{':
            return single(token, TokenType::LeftBrace);
        case u'}':
            return single(token, TokenType::RightBrace);
        case u',':
            return single(token, TokenType::Comma);
        case u'.':
            // A dot followed by a digit is a number, as in ".5"; a key that starts with a digit
            // can therefore come only from %K.
            if (isASCIIDigit(peek(1)))
                return lexNumber(token);
            return single(token, TokenType::Dot);
        case u'[':
            return lexModifier(token);
        case u'=':
            if (peek(1) == u'=')
                return setOperator(token, Operator::EqualTo, 2);
            // Both orders are accepted: "=<" means the same as "<=", and "=>" the same as ">=".
            if (peek(1) == u'<')
                return setOperator(token, Operator::LessThanOrEqualTo, 2);
            if (peek(1) == u'>')
                return setOperator(token, Operator::GreaterThanOrEqualTo, 2);
            return setOperator(token, Operator::EqualTo, 1);
        case u'!':
            if (peek(1) == u'=')
                return setOperator(token, Operator::NotEqualTo, 2);
            return single(token, TokenType::Not);
        case u'<':
            if (peek(1) == u'=')
                return setOperator(token, Operator::LessThanOrEqualTo, 2);
            if (peek(1) == u'>')
                return setOperator(token, Operator::NotEqualTo, 2);
            return setOperator(token, Operator::LessThan, 1);
        case u'>':
            if (peek(1) == u'=')
                return setOperator(token, Operator::GreaterThanOrEqualTo, 2);
            return setOperator(token, Operator::GreaterThan, 1);
        case u'&':
            // A single "&" has no meaning; the same goes for "|" below.
            if (peek(1) != u'&')
                fail("expected \"&&\"", m_position);
            token.type = TokenType::And;
            m_position += 2;
            return;
        case u'|':
            if (peek(1) != u'|')
                fail("expected \"||\"", m_position);
            token.type = TokenType::Or;
            m_position += 2;
            return;
        case u'\'':
        case u'"':
            return lexString(token);
        case u'%':
            return lexSubstitution(token);
        case u'#':
            return lexEscapedIdentifier(token);
        case u'-':
            // Covers "-5" and "-.5"; there is no arithmetic, so a minus sign has no other use.
            if (isASCIIDigit(peek(1)) || (peek(1) == u'.' && isASCIIDigit(peek(2))))
                return lexNumber(token);
            fail("unexpected \"-\" (only numbers may be negative)", m_position);
        default:
            break;
        }
        if (isASCIIDigit(c))
            return lexNumber(token);
        // Digits were handled above, so what is left must start an identifier.
        size_t length = identifierLength(m_text.substr(m_position));
        if (!length)
            fail("unexpected character", m_position);
        lexWord(token, length);
    }

    void single(Token& token, TokenType type)
    {
        token.type = type;
        ++m_position;
    }

    void lexWord(Token& token, size_t length)
    {
        std::u16string_view word = m_text.substr(m_position, length);
        m_position += length;
        // Keywords win over keys, so a key named "in" has to be written "#in".
        switch (Keyword keyword = keywordOf(word)) {
        case Keyword::None:
            token.type = TokenType::Identifier;
            token.text = word;
            return;
        case Keyword::And:
            token.type = TokenType::And;
            return;
        case Keyword::Or:
            token.type = TokenType::Or;
            return;
        case Keyword::Not:
            token.type = TokenType::Not;
            return;
        case Keyword::BeginsWith:
            token.type = TokenType::Operator;
            token.op = Operator::BeginsWith;
            return;
        case Keyword::EndsWith:
            token.type = TokenType::Operator;
            token.op = Operator::EndsWith;
            return;
        case Keyword::Contains:
            token.type = TokenType::Operator;
            token.op = Operator::Contains;
            return;
        case Keyword::Like:
            token.type = TokenType::Operator;
            token.op = Operator::Like;
            return;
        case Keyword::Matches:
            token.type = TokenType::Operator;
            token.op = Operator::Matches;
            return;
        case Keyword::In:
            token.type = TokenType::Operator;
            token.op = Operator::In;
            return;
        case Keyword::Between:
            token.type = TokenType::Operator;
            token.op = Operator::Between;
            return;
        // Literals, SELF, CAST and the two constant predicates stay keywords; the Parser tells
        // them apart.
        default:
            token.type = TokenType::Keyword;
            token.keyword = keyword;
            return;
        }
    }

    void lexEscapedIdentifier(Token& token)
    {
        size_t length = identifierLength(m_text.substr(m_position + 1));
        if (!length)
            fail("expected a key after \"#\"", m_position);
        token.type = TokenType::Identifier;
        // No keyword lookup here; that is the purpose of the "#", which is left out of the text.
        token.text = m_text.substr(m_position + 1, length);
        m_position += 1 + length;
    }

    void lexModifier(Token& token)
    {
        size_t start = m_position++;
        token.type = TokenType::Modifier;
        while (m_position < m_text.size() && m_text[m_position] != u']') {
            switch (m_text[m_position]) {
            case u'c':
            case u'C':
                // Flags are or-ed together, so order and repetition do not matter: "[dc]" equals
                // "[cd]".
                token.modifiers |= CaseInsensitive;
                break;
            case u'd':
            case u'D':
                token.modifiers |= DiacriticInsensitive;
                break;
            default:
                fail("unknown modifier (expected c or d)", m_position);
            }
            ++m_position;
        }
        if (m_position == m_text.size())
            fail("unterminated modifier", start);
        if (!token.modifiers)
            fail("empty modifier", start);
        ++m_position;
    }

    void lexString(Token& token)
    {
        size_t start = m_position;
        char16_t quote = m_text[m_position++];
        std::u16string text;
        for (;;) {
            if (m_position == m_text.size())
                fail("unterminated string", start);
            char16_t unit = m_text[m_position++];
            // The other quote character is ordinary text inside the string.
            if (unit == quote)
                break;
            if (unit != u'\\') {
                text.push_back(unit);
                continue;
            }
            if (m_position == m_text.size())
                fail("unterminated string", start);
            char16_t escaped = m_text[m_position++];
            switch (escaped) {
            case u'n':
                text.push_back(u'\n');
                break;
            case u't':
                text.push_back(u'\t');
                break;
            case u'r':
                text.push_back(u'\r');
                break;
            // A doubled backslash becomes one, so '\\*' and '\*' both reach the matcher as \*.
            case u'\\':
            case u'\'':
            case u'"':
                text.push_back(escaped);
                break;
            case u'u': {
                int value = 0;
                for (int digit = 0; digit < 4; ++digit) {
                    int nibble = m_position < m_text.size() ? NumberText::hexDigitValue(m_text[m_position]) : -1;
                    if (nibble < 0)
                        fail("\\u needs four hexadecimal digits", m_position);
                    value = value * 16 + nibble;
                    ++m_position;
                }
                text.push_back(static_cast<char16_t>(value));
                break;
            }
            default:
                // Kept as written, so that patterns such as '\d+' for
                // MATCHES and '\*' for LIKE reach their matcher.
                text.push_back(u'\\');
                text.push_back(escaped);
                break;
            }
        }
        token.type = TokenType::Value;
        token.value = String::withUTF16(text);
    }

    void lexNumber(Token& token)
    {
        size_t start = m_position;
        // The sign is held apart because a prefix may follow it, as in "-0x10", which is -16.
        bool negative = peek() == u'-';
        if (negative)
            ++m_position;

        int radix = 10;
        if (peek() == u'0') {
            char16_t prefix = peek(1) | 0x20;
            // Setting bit 0x20 lets capital prefixes match. A plain leading zero keeps radix 10:
            // "010" is ten, and octal is written "0o10".
            radix = prefix == u'x' ? 16 : prefix == u'b' ? 2 : prefix == u'o' ? 8 : 10;
            if (radix != 10)
                m_position += 2;
        }

        std::string digits;
        bool integral = true;
        if (radix != 10) {
            // Stops at the first character that is not a digit in this radix; in "0b12" that is
            // the "2", which the check below refuses.
            while (m_position < m_text.size() && NumberText::hexDigitValue(m_text[m_position]) >= 0
                && NumberText::hexDigitValue(m_text[m_position]) < radix)
                digits.push_back(static_cast<char>(m_text[m_position++]));
        } else {
            if (negative)
                digits.push_back('-');
            // Appends a run of digits and returns its length, 0 if there is none.
            auto takeDigits = [&] {
                size_t count = 0;
                while (isASCIIDigit(peek())) {
                    digits.push_back(static_cast<char>(m_text[m_position++]));
                    ++count;
                }
                return count;
            };
            size_t mantissa = takeDigits();
            if (peek() == u'.') {
                // A point makes it a double even without a fraction: "3." is 3.0.
                integral = false;
                digits.push_back('.');
                ++m_position;
                mantissa += takeDigits();
            }
            // The exponent is taken only when a digit follows. In "1e" the letter stays behind and
            // makes the number malformed.
            if (mantissa && (peek() | 0x20) == u'e'
                && (isASCIIDigit(peek(1)) || ((peek(1) == u'+' || peek(1) == u'-') && isASCIIDigit(peek(2))))) {
                integral = false;
                digits.push_back('e');
                ++m_position;
                if (peek() == u'+' || peek() == u'-')
                    digits.push_back(static_cast<char>(m_text[m_position++]));
                takeDigits();
            }
            if (!mantissa)
                fail("malformed number", start);
        }
        // A number must not run into a word: "12abc" is an error, not two tokens.
        if (m_position < m_text.size() && isIdentifierPart(m_text[m_position]))
            fail("malformed number", start);
        // Catches a prefix with nothing behind it, such as "0x".
        if (digits.empty() || digits == "-")
            fail("malformed number", start);

        token.type = TokenType::Value;
        const char* first = digits.data();
        const char* last = digits.data() + digits.size();
        if (integral) {
            // Integers keep their exact value: signed where it fits, else
            // unsigned 64-bit, else (decimal only) the nearest double.
            if (radix == 10 && negative)
                ++first;
            // The sign is skipped above and the magnitude is read unsigned, which leaves room for
            // values past the signed range: 9223372036854775808 becomes an unsigned number.
            unsigned long long magnitude = 0;
            auto [end, error] = std::from_chars(first, last, magnitude, radix);
            if (error == std::errc() && end == last) {
                // The negative side reaches one further than the positive: a magnitude of
                // signedLimit + 1 is -9223372036854775808, and subtracting from 0 wraps to its
                // bits without signed overflow.
                constexpr unsigned long long signedLimit = std::numeric_limits<long long>::max();
                if (!negative)
                    token.value = magnitude <= signedLimit ? Number::numberWithLongLong(static_cast<long long>(magnitude))
                                                           : Number::numberWithUnsignedLongLong(magnitude);
                else if (magnitude <= signedLimit + 1)
                    token.value = Number::numberWithLongLong(static_cast<long long>(0 - magnitude));
                // Still null for a negative number below that limit, which then goes on to the
                // double.
                if (token.value)
                    return;
            }
            // Digits in another radix have no double form here, so too large a value is an error.
            if (radix != 10)
                fail("number out of range", start);
            // Back to the minus sign, which the double needs.
            first = digits.data();
        }
        double value = 0;
        // from_chars() ignores the locale. A value beyond double, such as "1e999", is an error
        // rather than infinity.
        auto [end, error] = std::from_chars(first, last, value);
        if (error != std::errc() || end != last)
            fail("number out of range", start);
        token.value = Number::numberWithDouble(value);
    }

    ArgumentSource::Length lexLengthModifier()
    {
        using Length = ArgumentSource::Length;
        switch (peek()) {
        case u'h':
            ++m_position;
            // A second "h" or "l" changes the length, so it is looked for before the shorter one
            // is returned.
            if (peek() == u'h') {
                ++m_position;
                return Length::Char;
            }
            return Length::Short;
        case u'l':
            ++m_position;
            if (peek() == u'l') {
                ++m_position;
                return Length::LongLong;
            }
            return Length::Long;
        case u'q':
            ++m_position;
            return Length::LongLong;
        case u'z':
            ++m_position;
            return Length::Size;
        case u'j':
            ++m_position;
            return Length::IntMax;
        case u't':
            ++m_position;
            return Length::PointerDifference;
        default:
            // Nothing is consumed, so the conversion character is read next.
            return Length::Default;
        }
    }

    void lexSubstitution(Token& token)
    {
        using Length = ArgumentSource::Length;
        size_t start = m_position++;
        Length length = lexLengthModifier();
        if (m_position == m_text.size())
            fail("incomplete substitution", start);
        char16_t conversion = m_text[m_position++];
        // The usual result; %K replaces the type in lexKeyPathArgument(). A value left null stands
        // for nil, as for a null %@ or %s argument.
        token.type = TokenType::Value;
        switch (conversion) {
        case u'@':
        case u'K':
        case u's':
            // Only numbers have lengths; "%l@" is an error.
            if (length != Length::Default)
                fail("a length modifier does not apply to this substitution", start);
            // %@ inserts a value and never syntax: a string argument stays a string constant, even
            // if it reads like a key or an operator.
            if (conversion == u'@')
                token.value = constantFromArgument(m_arguments.nextObject());
            else if (conversion == u'K')
                lexKeyPathArgument(token, start);
            else if (const char* cString = m_arguments.nextCString()) {
                token.value = String::withUTF8(cString);
                if (!token.value)
                    fail("the %s argument is not valid UTF-8", start);
            }
            return;
        case u'd':
        case u'i':
            token.value = Number::numberWithLongLong(m_arguments.nextSigned(length));
            return;
        case u'u':
        case u'x':
        case u'X':
        case u'o':
            // The radix of %x or %o has no meaning here; the number itself becomes the constant.
            token.value = Number::numberWithUnsignedLongLong(m_arguments.nextUnsigned(length));
            return;
        case u'f':
        case u'F':
        case u'e':
        case u'E':
        case u'g':
        case u'G':
        case u'a':
        case u'A':
            // %lf is a double as well; no other length applies.
            if (length != Length::Default && length != Length::Long)
                fail("a length modifier does not apply to this substitution", start);
            token.value = Number::numberWithDouble(m_arguments.nextDouble());
            return;
        default:
            // This includes "%%" and "%c", which printf accepts.
            fail("unknown substitution", start);
        }
    }

    void lexKeyPathArgument(Token& token, size_t start)
    {
        // %K draws its argument the same way as %@, but the string is read as a key path, not as a
        // constant.
        const Object* argument = m_arguments.nextObject();
        if (!argument || argument->typeID() != TypeIDs::String)
            fail("the %K argument is not a string", start);
        // The argument is split at dots: "a.b" gives the keys "a" and "b". The keys are not
        // checked against the identifier rules, so keywords and spaces are allowed in them.
        std::u16string_view path = static_cast<const String*>(argument)->view();
        token.type = TokenType::KeyPath;
        size_t begin = 0;
        for (;;) {
            size_t dot = path.find(u'.', begin);
            std::u16string_view key = path.substr(begin, dot == std::u16string_view::npos ? dot : dot - begin);
            // Refuses an empty argument, "a..b" and a dot at either end.
            if (key.empty())
                fail("the %K argument has an empty key", start);
            token.keys.push_back(String::withUTF16(key));
            if (dot == std::u16string_view::npos)
                return;
            begin = dot + 1;
        }
    }

    std::u16string_view m_text;
    ArgumentSource& m_arguments;
    size_t m_position = 0;
};

// ---- Grammar --------------------------------------------------------------------------------

class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : m_tokens(std::move(tokens)) {}

    std::unique_ptr<Node> parseFormat()
    {
        std::unique_ptr<Node> node = parseOr();
        // Everything up to the End token has to be used, so `a == 1 b == 2` fails at "b".
        if (peek().type != TokenType::End)
            fail("expected AND, OR or the end of the format", peek());
        return node;
    }

private:
    // Counts one level of nesting for as long as it lives.
    class Nesting {
    public:
        Nesting(Parser& parser, const Token& token) : m_parser(parser)
        {
            // NOT, parentheses, braces and CAST share one count, which bounds the recursion of the
            // Parser.
            if (++m_parser.m_depth > MaximumNestingDepth)
                m_parser.fail("nested too deeply", token);
        }
        ~Nesting() { --m_parser.m_depth; }

    private:
        Parser& m_parser;
    };

    [[noreturn]] void fail(std::string message, const Token& token) const
    {
        throw SyntaxError {std::move(message), token.offset};
    }

    const Token& peek() const { return m_tokens[m_position]; }

    Token& take()
    {
        // End is never passed, so peek() stays inside the list. The reference remains good after
        // later calls, because the list does not change size, and callers may move the contents
        // out.
        Token& token = m_tokens[m_position];
        if (token.type != TokenType::End)
            ++m_position;
        return token;
    }

    void expect(TokenType type, const char* what)
    {
        if (peek().type != type)
            fail(std::string("expected ") + what, peek());
        take();
    }

    std::unique_ptr<Node> parseOr() { return parseChain(TokenType::Or, CompoundNode::Type::Or); }

    std::unique_ptr<Node> parseChain(TokenType separator, CompoundNode::Type type)
    {
        std::vector<std::unique_ptr<Node>> children;
        // The operands of OR are AND chains and those of AND come from parseNot(), so AND binds
        // tighter: "a OR b AND c" groups as a OR (b AND c).
        children.push_back(type == CompoundNode::Type::Or ? parseChain(TokenType::And, CompoundNode::Type::And)
                                                          : parseNot());
        while (peek().type == separator) {
            take();
            children.push_back(type == CompoundNode::Type::Or ? parseChain(TokenType::And, CompoundNode::Type::And)
                                                              : parseNot());
        }
        // One operand needs no node of its own. A longer chain becomes one flat node: three terms
        // joined by AND are three children.
        if (children.size() == 1)
            return std::move(children.front());
        return std::make_unique<CompoundNode>(type, std::move(children));
    }

    std::unique_ptr<Node> parseNot()
    {
        if (peek().type != TokenType::Not)
            return parsePrimary();
        Nesting nesting(*this, take());
        // NOT takes what parsePrimary() reads, a whole comparison, so "NOT a == 1 AND b == 2"
        // negates only the first one.
        return std::make_unique<NotNode>(parseNot());
    }

    std::unique_ptr<Node> parsePrimary()
    {
        const Token& token = peek();
        // Parentheses group predicates, not operands: "(a) == 1" fails at the ")", where an
        // operator is expected.
        if (token.type == TokenType::LeftParenthesis) {
            Nesting nesting(*this, take());
            std::unique_ptr<Node> node = parseOr();
            expect(TokenType::RightParenthesis, "\")\"");
            return node;
        }
        if (token.type == TokenType::Keyword
            && (token.keyword == Keyword::TruePredicate || token.keyword == Keyword::FalsePredicate)) {
            take();
            return std::make_unique<ConstantNode>(token.keyword == Keyword::TruePredicate);
        }
        return parseComparison();
    }

    std::unique_ptr<Node> parseComparison()
    {
        Expression left = parseExpression();
        const Token& op = peek();
        if (op.type != TokenType::Operator)
            fail("expected a comparison operator", op);
        take();
        uint8_t modifiers = 0;
        // Modifiers stand right after the operator, as in "CONTAINS[cd]".
        if (peek().type == TokenType::Modifier)
            modifiers = take().modifiers;
        Expression right = parseExpression();
        std::string error;
        std::unique_ptr<ComparisonNode> node
            = ComparisonNode::make(std::move(left), op.op, modifiers, std::move(right), error);
        // A null result means that the comparison was refused; `error` then holds the message,
        // reported at the operator.
        if (!node)
            fail(error, op);
        return node;
    }

    Expression parseExpression()
    {
        Token& token = take();
        switch (token.type) {
        case TokenType::Value:
            // Moved out of the token, which is taken only once.
            return Expression::constant(std::move(token.value));
        case TokenType::Identifier: {
            std::vector<Ref<String>> keys;
            keys.push_back(String::withUTF16(token.text));
            return parseKeyPathRest(std::move(keys));
        }
        case TokenType::KeyPath:
            return parseKeyPathRest(std::move(token.keys));
        case TokenType::LeftBrace:
            return parseAggregate(token);
        case TokenType::Keyword:
            switch (token.keyword) {
            case Keyword::True:
            case Keyword::Yes:
                return Expression::constant(Ref<Object>(Boolean::trueValue()));
            case Keyword::False:
            case Keyword::No:
                return Expression::constant(Ref<Object>(Boolean::falseValue()));
            case Keyword::Nil:
            case Keyword::Null:
                return Expression::constant(nullptr);
            case Keyword::Self:
                // SELF is the key path without keys; "SELF.name" adds "name" and so equals plain
                // "name".
                return parseKeyPathRest({});
            case Keyword::Cast:
                return parseCast(token);
            default:
                break;
            }
            break;
        default:
            break;
        }
        // Also reached at the end of the format, since take() returns the End token.
        fail("expected a value or a key path", token);
    }

    Expression parseKeyPathRest(std::vector<Ref<String>> keys)
    {
        // "a.%K.b" with the argument "x.y" gives the keys a, x, y and b. After a dot a keyword is
        // refused like any other token, so it needs the "#" there too.
        while (peek().type == TokenType::Dot) {
            take();
            Token& token = take();
            if (token.type == TokenType::Identifier)
                keys.push_back(String::withUTF16(token.text));
            else if (token.type == TokenType::KeyPath)
                keys.insert(keys.end(), token.keys.begin(), token.keys.end());
            else
                fail("expected a key after \".\"", token);
        }
        return Expression::keyPath(std::move(keys));
    }

    // A constant operand, for the elements of aggregates and casts.
    Ref<Object> parseConstant()
    {
        // Kept for the message, which should point at the start of the operand.
        const Token& token = peek();
        Expression expression = parseExpression();
        // Nested braces and CAST are constants too, so they may stand inside an aggregate; a key
        // path may not.
        if (!expression.isConstant())
            fail("expected a constant value", token);
        return Ref<Object>(const_cast<Object*>(expression.constantValue()));
    }

    Expression parseAggregate(const Token& open)
    {
        Nesting nesting(*this, open);
        std::vector<Ref<Object>> elements;
        // "{}" is an empty array. A comma has to be followed by another element, so "{1,}" fails.
        if (peek().type != TokenType::RightBrace) {
            for (;;) {
                Ref<Object> element = parseConstant();
                // Arrays hold no nulls: nil is stored as the null object.
                elements.push_back(element ? std::move(element) : Ref<Object>(px::Null::null()));
                if (peek().type != TokenType::Comma)
                    break;
                take();
            }
        }
        expect(TokenType::RightBrace, "\",\" or \"}\"");
        // Plain pointers for the call below; `elements` holds the references until the array
        // exists.
        std::vector<Object*> objects;
        objects.reserve(elements.size());
        for (const Ref<Object>& element : elements)
            objects.push_back(element.get());
        return Expression::constant(Array::arrayWithObjects(objects.data(), static_cast<Index>(objects.size())));
    }

    Expression parseCast(const Token& cast)
    {
        Nesting nesting(*this, cast);
        expect(TokenType::LeftParenthesis, "\"(\" after CAST");
        const Token& valueToken = peek();
        Ref<Object> value = parseConstant();
        expect(TokenType::Comma, "\",\"");
        const Token& typeToken = peek();
        Ref<Object> type = parseConstant();
        expect(TokenType::RightParenthesis, "\")\"");
        // The type operand may be any constant, so it is parsed in full before it is checked.
        if (!type || type->typeID() != TypeIDs::String || static_cast<String*>(type.get())->view() != u"NSDate")
            fail("CAST converts only to \"NSDate\"", typeToken);
        // A date passes unchanged, as a date argument given by %@ would.
        if (value && value->typeID() == TypeIDs::Date)
            return Expression::constant(std::move(value));
        if (!value || value->typeID() != TypeIDs::Number)
            fail("CAST to \"NSDate\" needs a number of seconds", valueToken);
        // CAST(3600, "NSDate") is one hour after the reference date.
        double seconds = static_cast<Number*>(value.get())->doubleValue();
        return Expression::constant(Date::dateWithTimeIntervalSinceReferenceDate(seconds));
    }

    std::vector<Token> m_tokens;
    size_t m_position = 0;
    // Nesting levels now open; changed only by Nesting.
    int m_depth = 0;
};

} // namespace

std::unique_ptr<Node> parse(const String* format, ArgumentSource& arguments)
{
    if (!format)
        Exception::raise(NSInvalidArgumentException, "Unable to parse a null format string");
    try {
        // The whole format is read, and its arguments used up, before any grammar is checked.
        Parser parser(Lexer(format->view(), arguments).tokenize());
        return parser.parseFormat();
    } catch (const SyntaxError& error) {
        // Errors raised by the argument sources are not SyntaxErrors and are not caught here.
        Exception::raise(NSInvalidArgumentException, "Unable to parse the format string \"%@\": %s at offset %zu",
            format, error.message.c_str(), error.offset);
    }
}

void appendKey(std::u16string& text, std::u16string_view key)
{
    // "in" is written "#in", which lexEscapedIdentifier() reads back as the same key. A key that
    // is not an identifier is written as it is.
    if (!key.empty() && identifierLength(key) == key.size() && keywordOf(key) != Keyword::None)
        text.push_back(u'#');
    text.append(key);
}

} // namespace px::predicate
