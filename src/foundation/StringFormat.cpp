// The formatting engine behind String::withFormat, withFormatArguments and
// appendFormat (and so behind every format of the C face and the logging
// functions).
//
// One pass over the format writes the result into a UTF-16 buffer on the
// stack (on the heap only for long results), which then becomes the string's
// own storage in one allocation. Literal text is copied (a UTF-8 format is
// decoded on the way); each conversion is parsed, its arguments are taken,
// and its text is appended. Strings, characters, objects and integers without
// precision, '#' or "'" are laid out here, and %f %e %g without sign or '0'
// flags come from std::to_chars, which prints what printf prints. Every other
// numeric conversion is handed to snprintf as a rebuilt format of that
// one conversion, so flags, width and precision behave exactly as the C
// library defines them.
//
// Numbered arguments ("%2$d") cannot be read as the format goes, since a
// va_list only reads forwards and each argument must be read with its own
// type. A format that numbers its arguments is therefore scanned first for
// the type of every argument index, the arguments are read once in index
// order, and the formatting pass takes them from that table.
#include <PXCore/foundation/String.h>

#include "TypeIDs.h"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <locale.h>
#include <memory>
#include <string>
#include <sys/types.h>
#include <type_traits>
#include <vector>

namespace px {

namespace {

// Padding and numeric precision beyond this many characters make the whole
// format fail instead of building a string of gigabytes from a stray value.
constexpr int MaxFieldLength = 1 << 20;
// The largest argument number of "%n$" (the C library's NL_ARGMAX is 4096; a
// format of this library never comes near either).
constexpr int MaxArgumentIndex = 256;

constexpr std::u16string_view NullText = u"(null)";

enum class Length : uint8_t { None, Char, Short, Long, LongLong, IntMax, Size, PtrDiff, LongDouble };

// The C type an argument is read as.
enum class ArgumentType : uint8_t {
    None, // no conversion uses the index (a gap in the numbering)
    Int,
    UInt,
    Long,
    ULong,
    LongLong,
    ULongLong,
    IntMax,
    UIntMax,
    SSize,
    Size,
    PtrDiff,
    UPtrDiff,
    Double,
    LongDouble,
    CString, // const char*, UTF-8
    WideString, // const wchar_t*
    UTF16String, // const char16_t*
    Object, // const px::Object*
    Pointer, // %p and %n: any pointer, only its address is used
    Conflict, // two conversions read the index as different types
};

static_assert(std::is_same_v<wint_t, unsigned>, "%lc is read as unsigned int");

union ArgumentValue {
    uintmax_t integer; // signed values sign-extended
    double real;
    long double longReal;
    const void* pointer;
};

// One parsed conversion. Indices are 1-based; 0 means "the next argument".
struct Conversion {
    char conversion = 0;
    Length length = Length::None;
    bool leftAlign = false;
    bool plusSign = false;
    bool spaceSign = false;
    bool alternate = false;
    bool zeroPad = false;
    bool grouping = false;
    bool widthFromArgument = false;
    bool precisionFromArgument = false;
    int width = -1; // -1: none given
    int precision = -1;
    int argumentIndex = 0;
    int widthIndex = 0;
    int precisionIndex = 0;

    bool takesValue() const { return conversion != '%'; }
    bool mentionsIndex() const { return argumentIndex || widthIndex || precisionIndex; }
    // Every argument it takes is numbered (what a numbered format requires).
    bool fullyNumbered() const
    {
        if (!takesValue())
            return true;
        return argumentIndex && (!widthFromArgument || widthIndex) && (!precisionFromArgument || precisionIndex);
    }
};

bool isSignedIntegerConversion(char conversion) { return conversion == 'd' || conversion == 'i'; }

bool isUnsignedIntegerConversion(char conversion)
{
    return conversion == 'u' || conversion == 'o' || conversion == 'x' || conversion == 'X';
}

bool isFloatConversion(char conversion)
{
    switch (conversion) {
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        return true;
    default:
        return false;
    }
}

ArgumentType integerArgumentType(Length length, bool isSigned)
{
    switch (length) {
    case Length::None:
    case Length::Char:
    case Length::Short:
        return isSigned ? ArgumentType::Int : ArgumentType::UInt;
    case Length::Long:
        return isSigned ? ArgumentType::Long : ArgumentType::ULong;
    case Length::LongLong:
    case Length::LongDouble: // "%Ld" is read as long long, as the C library does
        return isSigned ? ArgumentType::LongLong : ArgumentType::ULongLong;
    case Length::IntMax:
        return isSigned ? ArgumentType::IntMax : ArgumentType::UIntMax;
    case Length::Size:
        return isSigned ? ArgumentType::SSize : ArgumentType::Size;
    case Length::PtrDiff:
        return isSigned ? ArgumentType::PtrDiff : ArgumentType::UPtrDiff;
    }
    return ArgumentType::Int;
}

ArgumentType valueArgumentType(const Conversion& conversion)
{
    char c = conversion.conversion;
    if (isSignedIntegerConversion(c))
        return integerArgumentType(conversion.length, true);
    if (isUnsignedIntegerConversion(c))
        return integerArgumentType(conversion.length, false);
    if (isFloatConversion(c))
        return conversion.length == Length::LongDouble ? ArgumentType::LongDouble : ArgumentType::Double;
    switch (c) {
    case 'c':
        return conversion.length == Length::Long ? ArgumentType::UInt : ArgumentType::Int;
    case 'C':
        return ArgumentType::Int; // a UniChar, promoted to int
    case 's':
        return conversion.length == Length::Long ? ArgumentType::WideString : ArgumentType::CString;
    case 'S':
        return ArgumentType::UTF16String;
    case '@':
        return ArgumentType::Object;
    default: // 'p', 'n'
        return ArgumentType::Pointer;
    }
}

// Signed and unsigned forms of one integer type read alike; %p and %n accept
// whatever pointer another conversion reads at the same index.
bool isPointerType(ArgumentType type) { return type >= ArgumentType::CString && type <= ArgumentType::Pointer; }

ArgumentType signedForm(ArgumentType type)
{
    switch (type) {
    case ArgumentType::UInt:
        return ArgumentType::Int;
    case ArgumentType::ULong:
        return ArgumentType::Long;
    case ArgumentType::ULongLong:
        return ArgumentType::LongLong;
    case ArgumentType::UIntMax:
        return ArgumentType::IntMax;
    case ArgumentType::Size:
        return ArgumentType::SSize;
    case ArgumentType::UPtrDiff:
        return ArgumentType::PtrDiff;
    default:
        return type;
    }
}

ArgumentType mergeArgumentTypes(ArgumentType recorded, ArgumentType added)
{
    if (recorded == ArgumentType::None || recorded == added)
        return added;
    if (recorded == ArgumentType::Conflict)
        return recorded;
    if (signedForm(recorded) == signedForm(added))
        return recorded;
    if (isPointerType(recorded) && isPointerType(added))
        return recorded == ArgumentType::Pointer ? added
            : added == ArgumentType::Pointer     ? recorded
                                                 : ArgumentType::Conflict;
    return ArgumentType::Conflict;
}

// (The value is an out parameter: a union holding a long double is passed
// differently by different compiler versions.)
void readArgument(va_list* arguments, ArgumentType type, ArgumentValue& value)
{
    value = {};
    switch (type) {
    case ArgumentType::Int:
        value.integer = static_cast<uintmax_t>(static_cast<intmax_t>(va_arg(*arguments, int)));
        break;
    case ArgumentType::UInt:
        value.integer = va_arg(*arguments, unsigned);
        break;
    case ArgumentType::Long:
        value.integer = static_cast<uintmax_t>(static_cast<intmax_t>(va_arg(*arguments, long)));
        break;
    case ArgumentType::ULong:
        value.integer = va_arg(*arguments, unsigned long);
        break;
    case ArgumentType::LongLong:
        value.integer = static_cast<uintmax_t>(static_cast<intmax_t>(va_arg(*arguments, long long)));
        break;
    case ArgumentType::ULongLong:
        value.integer = va_arg(*arguments, unsigned long long);
        break;
    case ArgumentType::IntMax:
        value.integer = static_cast<uintmax_t>(va_arg(*arguments, intmax_t));
        break;
    case ArgumentType::UIntMax:
        value.integer = va_arg(*arguments, uintmax_t);
        break;
    case ArgumentType::SSize:
        value.integer = static_cast<uintmax_t>(static_cast<intmax_t>(va_arg(*arguments, ssize_t)));
        break;
    case ArgumentType::Size:
        value.integer = va_arg(*arguments, size_t);
        break;
    case ArgumentType::PtrDiff:
        value.integer = static_cast<uintmax_t>(static_cast<intmax_t>(va_arg(*arguments, ptrdiff_t)));
        break;
    case ArgumentType::UPtrDiff:
        value.integer = static_cast<uintmax_t>(va_arg(*arguments, std::make_unsigned_t<ptrdiff_t>));
        break;
    case ArgumentType::Double:
        value.real = va_arg(*arguments, double);
        break;
    case ArgumentType::LongDouble:
        value.longReal = va_arg(*arguments, long double);
        break;
    case ArgumentType::CString:
    case ArgumentType::WideString:
    case ArgumentType::UTF16String:
    case ArgumentType::Object:
    case ArgumentType::Pointer:
        value.pointer = va_arg(*arguments, const void*);
        break;
    case ArgumentType::None:
    case ArgumentType::Conflict:
        break;
    }
}

// The value of an integer conversion after the conversion its length
// modifier asks for ("%hhd" of 300 is 44).
intmax_t signedValue(uintmax_t bits, Length length)
{
    auto value = static_cast<intmax_t>(bits);
    switch (length) {
    case Length::Char:
        return static_cast<signed char>(value);
    case Length::Short:
        return static_cast<short>(value);
    case Length::None:
        return static_cast<int>(value);
    case Length::Long:
        return static_cast<long>(value);
    case Length::LongLong:
    case Length::LongDouble:
        return static_cast<long long>(value);
    case Length::IntMax:
        return value;
    case Length::Size:
        return static_cast<ssize_t>(value);
    case Length::PtrDiff:
        return static_cast<ptrdiff_t>(value);
    }
    return value;
}

uintmax_t unsignedValue(uintmax_t bits, Length length)
{
    switch (length) {
    case Length::Char:
        return static_cast<unsigned char>(bits);
    case Length::Short:
        return static_cast<unsigned short>(bits);
    case Length::None:
        return static_cast<unsigned>(bits);
    case Length::Long:
        return static_cast<unsigned long>(bits);
    case Length::LongLong:
    case Length::LongDouble:
        return static_cast<unsigned long long>(bits);
    case Length::IntMax:
        return bits;
    case Length::Size:
        return static_cast<size_t>(bits);
    case Length::PtrDiff:
        return static_cast<std::make_unsigned_t<ptrdiff_t>>(bits);
    }
    return bits;
}

// Reads a run of decimal digits; false when the value exceeds INT_MAX (the
// digits are consumed all the same).
template <typename CharT> bool readNumber(const CharT*& cursor, const CharT* end, int& value)
{
    long long number = 0;
    bool fits = true;
    for (; cursor != end && *cursor >= '0' && *cursor <= '9'; ++cursor) {
        number = number * 10 + (*cursor - '0');
        if (number > INT_MAX) {
            fits = false;
            number = INT_MAX;
        }
    }
    value = static_cast<int>(number);
    return fits;
}

template <typename CharT> bool isDigit(const CharT* cursor, const CharT* end)
{
    return cursor != end && *cursor >= '0' && *cursor <= '9';
}

// "n$" at `cursor`: consumes it and stores n, or leaves `cursor` alone.
// False for a number that is no valid argument index.
template <typename CharT> bool readArgumentIndex(const CharT*& cursor, const CharT* end, int& index)
{
    const CharT* start = cursor;
    int number = 0;
    bool fits = readNumber(cursor, end, number);
    if (cursor == end || *cursor != '$') {
        cursor = start;
        return true;
    }
    ++cursor;
    index = number;
    return fits && number >= 1 && number <= MaxArgumentIndex;
}

// "*" or "*n$" (`fromArgument`, `index`), or a number.
template <typename CharT>
bool readFieldLength(const CharT*& cursor, const CharT* end, bool& fromArgument, int& index, int& value)
{
    if (cursor != end && *cursor == '*') {
        ++cursor;
        fromArgument = true;
        if (!isDigit(cursor, end))
            return true;
        if (!readArgumentIndex(cursor, end, index))
            return false;
        return index != 0; // digits after '*' must be an argument number
    }
    if (isDigit(cursor, end))
        return readNumber(cursor, end, value);
    return true;
}

// Parses one conversion; `cursor` points just after its '%'. On return
// `cursor` points after the conversion, or, when it is malformed (false),
// after the character that made it so (before it when it is not ASCII, so
// that a multi-byte character stays whole) or at the end of the format.
template <typename CharT> bool parseConversion(const CharT*& cursor, const CharT* end, Conversion& conversion)
{
    if (!readArgumentIndex(cursor, end, conversion.argumentIndex))
        return false;

    for (; cursor != end; ++cursor) {
        CharT c = *cursor;
        if (c == '-')
            conversion.leftAlign = true;
        else if (c == '+')
            conversion.plusSign = true;
        else if (c == ' ')
            conversion.spaceSign = true;
        else if (c == '#')
            conversion.alternate = true;
        else if (c == '0')
            conversion.zeroPad = true;
        else if (c == '\'')
            conversion.grouping = true;
        else
            break;
    }

    if (!readFieldLength(cursor, end, conversion.widthFromArgument, conversion.widthIndex, conversion.width))
        return false;
    if (cursor != end && *cursor == '.') {
        ++cursor;
        conversion.precision = 0;
        if (!readFieldLength(
                cursor, end, conversion.precisionFromArgument, conversion.precisionIndex, conversion.precision))
            return false;
    }

    if (cursor != end) {
        switch (*cursor) {
        case 'h':
            ++cursor;
            conversion.length = Length::Short;
            if (cursor != end && *cursor == 'h') {
                ++cursor;
                conversion.length = Length::Char;
            }
            break;
        case 'l':
            ++cursor;
            conversion.length = Length::Long;
            if (cursor != end && *cursor == 'l') {
                ++cursor;
                conversion.length = Length::LongLong;
            }
            break;
        case 'q':
            ++cursor;
            conversion.length = Length::LongLong;
            break;
        case 'j':
            ++cursor;
            conversion.length = Length::IntMax;
            break;
        case 'z':
            ++cursor;
            conversion.length = Length::Size;
            break;
        case 't':
            ++cursor;
            conversion.length = Length::PtrDiff;
            break;
        case 'L':
            ++cursor;
            conversion.length = Length::LongDouble;
            break;
        }
    }

    if (cursor == end)
        return false;
    CharT c = *cursor;
    if (static_cast<std::make_unsigned_t<CharT>>(c) >= 0x80)
        return false;
    ++cursor;
    switch (c) {
    case 'D': // the long forms of d, u and o that the platform keeps
    case 'U':
    case 'O':
        conversion.conversion = static_cast<char>(c - 'A' + 'a');
        conversion.length = Length::Long;
        return true;
    case 'd':
    case 'i':
    case 'u':
    case 'o':
    case 'x':
    case 'X':
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
    case 'c':
    case 'C':
    case 's':
    case 'S':
    case 'p':
    case '@':
    case 'n':
    case '%':
        conversion.conversion = static_cast<char>(c);
        return true;
    default:
        return false;
    }
}

template <typename CharT> const CharT* findPercent(const CharT* cursor, const CharT* end)
{
    if constexpr (sizeof(CharT) == 1) {
        const void* found = std::memchr(cursor, '%', static_cast<size_t>(end - cursor));
        return found ? static_cast<const CharT*>(found) : end;
    } else {
        return std::find(cursor, end, CharT('%'));
    }
}

// The UTF-16 text being built: on the stack up to InlineCapacity units, which
// covers nearly every log line, and on the heap beyond.
class FormatBuffer {
public:
    FormatBuffer() = default;
    FormatBuffer(const FormatBuffer&) = delete;
    FormatBuffer& operator=(const FormatBuffer&) = delete;

    const char16_t* data() const { return m_data; }
    size_t size() const { return m_size; }

    // Room for `count` more units, counted as written; the caller fills it.
    char16_t* extend(size_t count)
    {
        if (count > m_capacity - m_size)
            grow(count);
        char16_t* room = m_data + m_size;
        m_size += count;
        return room;
    }

    void push_back(char16_t character) { *extend(1) = character; }
    void append(const char16_t* characters, size_t count)
    {
        if (count)
            std::memcpy(extend(count), characters, count * sizeof(char16_t));
    }
    void append(std::u16string_view characters) { append(characters.data(), characters.size()); }
    void append(size_t count, char16_t character) { std::fill_n(extend(count), count, character); }
    void insert(size_t position, size_t count, char16_t character)
    {
        size_t tail = m_size - position;
        extend(count);
        std::memmove(m_data + position + count, m_data + position, tail * sizeof(char16_t));
        std::fill_n(m_data + position, count, character);
    }

private:
    static constexpr size_t InlineCapacity = 512;

    void grow(size_t count)
    {
        size_t capacity = std::max(m_capacity * 2, m_size + count);
        auto larger = std::make_unique<char16_t[]>(capacity);
        std::memcpy(larger.get(), m_data, m_size * sizeof(char16_t));
        m_heap = std::move(larger);
        m_data = m_heap.get();
        m_capacity = capacity;
    }

    char16_t m_inline[InlineCapacity];
    std::unique_ptr<char16_t[]> m_heap;
    char16_t* m_data = m_inline;
    size_t m_size = 0;
    size_t m_capacity = InlineCapacity;
};

// The most digits an integer has in any base the conversions use (octal).
constexpr size_t MaxDigits = (sizeof(uintmax_t) * 8 + 2) / 3;

// Writes the digits of `value` backwards, ending at `end`; returns the first.
char* writeDigits(char* end, uintmax_t value, unsigned base, bool uppercase)
{
    const char* digitSet = uppercase ? "0123456789ABCDEF" : "0123456789abcdef";
    char* first = end;
    do {
        *--first = digitSet[value % base];
        value /= base;
    } while (value);
    return first;
}

// Writes the decimal digits of `value` at `destination`; returns their end.
char* appendDecimal(char* destination, int value)
{
    char digits[MaxDigits];
    char* first = writeDigits(digits + sizeof(digits), static_cast<uintmax_t>(value), 10, false);
    size_t count = static_cast<size_t>(digits + sizeof(digits) - first);
    std::memcpy(destination, first, count);
    return destination + count;
}

void appendASCII(FormatBuffer& output, const char* text, size_t length)
{
    char16_t* destination = output.extend(length);
    for (size_t i = 0; i < length; ++i)
        destination[i] = static_cast<unsigned char>(text[i]);
}

void appendCodePoint(FormatBuffer& output, UChar32 codePoint)
{
    if (codePoint <= 0xffff) {
        output.push_back(static_cast<char16_t>(codePoint));
    } else {
        output.push_back(static_cast<char16_t>(U16_LEAD(codePoint)));
        output.push_back(static_cast<char16_t>(U16_TRAIL(codePoint)));
    }
}

// Decodes UTF-8. Invalid sequences become U+FFFD when `strict` is false and
// make the call fail when it is true.
bool appendUTF8(FormatBuffer& output, const char* text, size_t length, bool strict)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    size_t index = 0;
    while (index < length) {
        size_t asciiEnd = index;
        while (asciiEnd < length && bytes[asciiEnd] < 0x80)
            ++asciiEnd;
        appendASCII(output, text + index, asciiEnd - index);
        index = asciiEnd;
        while (index < length && bytes[index] >= 0x80) {
            UChar32 codePoint;
            if (strict) {
                U8_NEXT(bytes, index, length, codePoint);
                if (codePoint < 0)
                    return false;
            } else {
                U8_NEXT_OR_FFFD(bytes, index, length, codePoint);
            }
            appendCodePoint(output, codePoint);
        }
    }
    return true;
}

// The length of `text` up to its NUL, or at most `limit` units when `limit`
// is not negative (the precision of %s and %S bounds how far they read).
template <typename CharT> size_t boundedLength(const CharT* text, int limit)
{
    if (limit < 0)
        return std::char_traits<CharT>::length(text);
    size_t length = 0;
    while (length < static_cast<size_t>(limit) && text[length])
        ++length;
    return length;
}

// A precision that cuts a UTF-8 sequence short drops the whole sequence.
size_t withoutCutSequence(const char* text, size_t length)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    size_t lead = length;
    for (int back = 0; back < 4 && lead > 0; ++back) {
        --lead;
        if (!U8_IS_TRAIL(bytes[lead]))
            break;
    }
    if (lead == length || bytes[lead] < 0xc0)
        return length;
    size_t needed = 1 + U8_COUNT_TRAIL_BYTES(bytes[lead]);
    return lead + needed > length ? lead : length;
}

// Makes C-library number conversions independent of the process's locale:
// the decimal point is always '.', and "'" groups nothing.
class CLocaleScope {
public:
    // Integers without the "'" flag do not depend on the locale.
    explicit CLocaleScope(bool needed)
    {
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        if (needed && cLocale)
            m_previous = uselocale(cLocale);
    }
    ~CLocaleScope()
    {
        if (m_previous)
            uselocale(m_previous);
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t m_previous = nullptr;
};

class ArgumentSource {
public:
    explicit ArgumentSource(va_list* arguments)
        : m_arguments(arguments)
    {
    }

    bool isNumbered() const { return m_numbered; }

    // Reads, in index order, every argument of a numbered format up to the
    // first index no conversion names or two conversions read differently.
    // Nothing past such a gap can be read safely.
    void readNumbered(const std::vector<ArgumentType>& types)
    {
        m_numbered = true;
        m_values.reserve(types.size());
        for (ArgumentType type : types) {
            if (type == ArgumentType::None || type == ArgumentType::Conflict)
                break;
            readArgument(m_arguments, type, m_values.emplace_back());
        }
    }

    // The argument `index` (0: the next one of an unnumbered format).
    bool take(int index, ArgumentType type, ArgumentValue& value)
    {
        if (!m_numbered) {
            readArgument(m_arguments, type, value);
            return true;
        }
        if (index < 1 || static_cast<size_t>(index) > m_values.size())
            return false;
        value = m_values[static_cast<size_t>(index) - 1];
        return true;
    }

private:
    va_list* m_arguments;
    bool m_numbered = false;
    std::vector<ArgumentValue> m_values;
};

template <typename CharT> class Formatter {
public:
    Formatter(FormatBuffer& output, const CharT* format, size_t length, va_list* arguments)
        : m_output(output)
        , m_begin(format)
        , m_end(format + length)
        , m_arguments(arguments)
    {
    }

    // False when the format is not valid UTF-8 or a field is too long.
    bool run()
    {
        if (std::find(m_begin, m_end, CharT('$')) != m_end)
            prepareNumberedArguments();

        const CharT* cursor = m_begin;
        while (cursor != m_end) {
            const CharT* percent = findPercent(cursor, m_end);
            if (!appendLiteral(cursor, percent))
                return false;
            if (percent == m_end)
                break;
            cursor = percent + 1;
            Conversion conversion;
            Outcome outcome
                = parseConversion(cursor, m_end, conversion) ? appendConversion(conversion) : Outcome::Literal;
            if (outcome == Outcome::Failed)
                return false;
            if (outcome == Outcome::Literal && !appendLiteral(percent, cursor))
                return false;
        }
        return true;
    }

private:
    enum class Outcome { Written, Literal, Failed };

    bool appendLiteral(const CharT* begin, const CharT* end)
    {
        if constexpr (sizeof(CharT) == 1)
            return appendUTF8(m_output, begin, static_cast<size_t>(end - begin), true);
        else
            m_output.append(begin, static_cast<size_t>(end - begin));
        return true;
    }

    // Records the type of every argument index the format names. A format
    // with no numbered conversion stays unnumbered (its '$' was text).
    void prepareNumberedArguments()
    {
        std::vector<ArgumentType> types;
        auto record = [&types](int index, ArgumentType type) {
            if (static_cast<size_t>(index) > types.size())
                types.resize(static_cast<size_t>(index), ArgumentType::None);
            ArgumentType& slot = types[static_cast<size_t>(index) - 1];
            slot = mergeArgumentTypes(slot, type);
        };
        bool numbered = false;
        const CharT* cursor = m_begin;
        while ((cursor = findPercent(cursor, m_end)) != m_end) {
            ++cursor;
            Conversion conversion;
            if (!parseConversion(cursor, m_end, conversion))
                continue;
            numbered |= conversion.mentionsIndex();
            if (!conversion.fullyNumbered())
                continue;
            if (conversion.widthFromArgument)
                record(conversion.widthIndex, ArgumentType::Int);
            if (conversion.precisionFromArgument)
                record(conversion.precisionIndex, ArgumentType::Int);
            if (conversion.takesValue())
                record(conversion.argumentIndex, valueArgumentType(conversion));
        }
        if (numbered)
            m_source.readNumbered(types);
    }

    Outcome appendConversion(Conversion& conversion)
    {
        if (!conversion.takesValue()) {
            m_output.push_back(u'%');
            return Outcome::Written;
        }
        // A numbered format takes numbered arguments only; an unnumbered
        // conversion in it would read an argument of unknown type.
        if (m_source.isNumbered() && !conversion.fullyNumbered())
            return Outcome::Literal;

        ArgumentValue width {};
        ArgumentValue precision {};
        ArgumentValue value {};
        if (conversion.widthFromArgument && !m_source.take(conversion.widthIndex, ArgumentType::Int, width))
            return Outcome::Literal;
        if (conversion.precisionFromArgument && !m_source.take(conversion.precisionIndex, ArgumentType::Int, precision))
            return Outcome::Literal;
        if (!m_source.take(conversion.argumentIndex, valueArgumentType(conversion), value))
            return Outcome::Literal;

        if (conversion.widthFromArgument) {
            // A negative width from an argument is a '-' flag and a width.
            long long fieldWidth = static_cast<int>(signedValue(width.integer, Length::None));
            if (fieldWidth < 0) {
                conversion.leftAlign = true;
                fieldWidth = -fieldWidth;
            }
            conversion.width = static_cast<int>(std::min<long long>(fieldWidth, INT_MAX));
        }
        if (conversion.precisionFromArgument) {
            // A negative precision from an argument counts as none.
            int fieldPrecision = static_cast<int>(signedValue(precision.integer, Length::None));
            conversion.precision = fieldPrecision < 0 ? -1 : fieldPrecision;
        }
        if (conversion.width > MaxFieldLength)
            return Outcome::Failed;
        return appendValue(conversion, value);
    }

    Outcome appendValue(const Conversion& conversion, const ArgumentValue& value)
    {
        char c = conversion.conversion;
        size_t start = m_output.size();
        if (isSignedIntegerConversion(c) || isUnsignedIntegerConversion(c) || isFloatConversion(c))
            return appendNumber(conversion, value);
        switch (c) {
        case '@':
            appendObject(static_cast<const Object*>(value.pointer), conversion.precision);
            break;
        case 's':
            if (conversion.length == Length::Long)
                appendWideString(static_cast<const wchar_t*>(value.pointer), conversion.precision);
            else
                appendCString(static_cast<const char*>(value.pointer), conversion.precision);
            break;
        case 'S':
            appendUTF16String(static_cast<const char16_t*>(value.pointer), conversion.precision);
            break;
        case 'c':
            if (conversion.length == Length::Long)
                appendScalar(static_cast<UChar32>(unsignedValue(value.integer, Length::None)));
            else
                appendByteCharacter(static_cast<unsigned char>(value.integer));
            break;
        case 'C':
            m_output.push_back(static_cast<char16_t>(value.integer));
            break;
        case 'p':
            return appendPointer(conversion, reinterpret_cast<uintptr_t>(value.pointer));
        case 'n':
            // Writing through the argument is never done: a format must not
            // be able to store into the caller's memory.
            return Outcome::Written;
        }
        padField(start, conversion);
        return Outcome::Written;
    }

    // Pads the text appended since `start` with spaces to the field width.
    void padField(size_t start, const Conversion& conversion)
    {
        size_t written = m_output.size() - start;
        if (conversion.width < 0 || written >= static_cast<size_t>(conversion.width))
            return;
        size_t padding = static_cast<size_t>(conversion.width) - written;
        if (conversion.leftAlign)
            m_output.append(padding, u' ');
        else
            m_output.insert(start, padding, u' ');
    }

    void appendObject(const Object* object, int precision)
    {
        if (!object) {
            m_output.append(NullText);
            return;
        }
        if (object->typeID() == TypeIDs::String) {
            appendCharacters(static_cast<const String*>(object)->view(), precision);
            return;
        }
        Ref<String> description = object->description();
        if (description)
            appendCharacters(description->view(), precision);
        else
            m_output.append(NullText);
    }

    // Appends at most `precision` units (all when negative), never the first
    // half of a surrogate pair without the second.
    void appendCharacters(std::u16string_view characters, int precision)
    {
        size_t length = characters.size();
        if (precision >= 0 && static_cast<size_t>(precision) < length) {
            length = static_cast<size_t>(precision);
            if (length > 0 && U16_IS_LEAD(characters[length - 1]) && U16_IS_TRAIL(characters[length]))
                --length;
        }
        m_output.append(characters.substr(0, length));
    }

    void appendCString(const char* text, int precision)
    {
        if (!text) {
            m_output.append(NullText);
            return;
        }
        size_t length = boundedLength(text, precision);
        if (precision >= 0 && length == static_cast<size_t>(precision))
            length = withoutCutSequence(text, length);
        appendUTF8(m_output, text, length, false);
    }

    void appendUTF16String(const char16_t* text, int precision)
    {
        if (!text) {
            m_output.append(NullText);
            return;
        }
        size_t length = boundedLength(text, precision);
        // The unit after the precision may not be read: a lead surrogate at
        // the cut is dropped rather than left unpaired.
        if (precision >= 0 && length == static_cast<size_t>(precision) && length > 0 && U16_IS_LEAD(text[length - 1]))
            --length;
        m_output.append(text, length);
    }

    void appendWideString(const wchar_t* text, int precision)
    {
        if (!text) {
            m_output.append(NullText);
            return;
        }
        size_t length = boundedLength(text, precision);
        for (size_t i = 0; i < length; ++i)
            appendScalar(static_cast<UChar32>(text[i]));
    }

    void appendScalar(UChar32 codePoint)
    {
        bool valid = codePoint >= 0 && codePoint <= 0x10ffff && !U_IS_SURROGATE(codePoint);
        appendCodePoint(m_output, valid ? codePoint : 0xfffd);
    }

    // %c is one byte of UTF-8 text: a byte above 0x7f is no character alone.
    void appendByteCharacter(unsigned char byte) { m_output.push_back(byte < 0x80 ? byte : u'\xfffd'); }

    // The platform's pointer form: "0x" and lowercase hexadecimal digits,
    // "0x0" for null; precision is the least number of digits, and the '0'
    // flag pads with zeros between "0x" and the digits.
    Outcome appendPointer(const Conversion& conversion, uintptr_t address)
    {
        if (conversion.precision > MaxFieldLength)
            return Outcome::Failed;
        char digits[MaxDigits];
        char* digitsEnd = digits + sizeof(digits);
        char* first = writeDigits(digitsEnd, address, 16, false);
        size_t digitCount = static_cast<size_t>(digitsEnd - first);
        size_t zeros = conversion.precision > 0 && static_cast<size_t>(conversion.precision) > digitCount
            ? static_cast<size_t>(conversion.precision) - digitCount
            : 0;
        if (conversion.zeroPad && !conversion.leftAlign && conversion.precision < 0 && conversion.width > 0) {
            size_t used = 2 + digitCount;
            zeros = static_cast<size_t>(conversion.width) > used ? static_cast<size_t>(conversion.width) - used : 0;
        }
        size_t start = m_output.size();
        m_output.append(u"0x", 2);
        m_output.append(zeros, u'0');
        appendASCII(m_output, first, digitCount);
        padField(start, conversion);
        return Outcome::Written;
    }

    Outcome appendNumber(const Conversion& conversion, const ArgumentValue& value)
    {
        if (conversion.precision > MaxFieldLength)
            return Outcome::Failed;
        char c = conversion.conversion;
        if (isSignedIntegerConversion(c)) {
            intmax_t number = signedValue(value.integer, conversion.length);
            if (!isQuickInteger(conversion))
                return appendPrinted(conversion, number);
            auto magnitude
                = number < 0 ? uintmax_t(0) - static_cast<uintmax_t>(number) : static_cast<uintmax_t>(number);
            char sign = number < 0 ? '-' : conversion.plusSign ? '+' : conversion.spaceSign ? ' ' : '\0';
            appendIntegerField(conversion, magnitude, sign, 10, false);
            return Outcome::Written;
        }
        if (isUnsignedIntegerConversion(c)) {
            uintmax_t number = unsignedValue(value.integer, conversion.length);
            if (!isQuickInteger(conversion))
                return appendPrinted(conversion, number);
            appendIntegerField(conversion, number, '\0', c == 'u' ? 10 : c == 'o' ? 8 : 16, c == 'X');
            return Outcome::Written;
        }
        if (conversion.length == Length::LongDouble)
            return appendReal(conversion, value.longReal);
        return appendReal(conversion, value.real);
    }

    // %f %e %g and their capitals with no flag but '-': std::to_chars gives
    // the very text printf gives in the C locale, without printf's set-up
    // cost. Everything else (and %a, whose digits to_chars lays out another
    // way) goes to snprintf.
    template <typename Real> Outcome appendReal(const Conversion& conversion, Real number)
    {
        char c = conversion.conversion;
        bool quick = !conversion.plusSign && !conversion.spaceSign && !conversion.alternate && !conversion.zeroPad
            && !conversion.grouping && c != 'a' && c != 'A';
        if (!quick)
            return appendPrinted(conversion, number);
        char lower = static_cast<char>(c | 0x20);
        auto style = lower == 'f' ? std::chars_format::fixed
            : lower == 'e'        ? std::chars_format::scientific
                                  : std::chars_format::general;
        char buffer[512];
        auto [end, error] = std::to_chars(
            buffer, buffer + sizeof(buffer), number, style, conversion.precision < 0 ? 6 : conversion.precision);
        if (error != std::errc())
            return appendPrinted(conversion, number);
        if (c != lower) {
            for (char* cursor = buffer; cursor != end; ++cursor)
                *cursor = static_cast<char>(*cursor >= 'a' && *cursor <= 'z' ? *cursor - 'a' + 'A' : *cursor);
        }
        size_t start = m_output.size();
        appendASCII(m_output, buffer, static_cast<size_t>(end - buffer));
        padField(start, conversion);
        return Outcome::Written;
    }

    // Integers without precision, '#' or "'" are laid out here, as printf
    // lays them out: padding with spaces, or with zeros after the sign for
    // the '0' flag, or spaces after the digits for '-'.
    static bool isQuickInteger(const Conversion& conversion)
    {
        return conversion.precision < 0 && !conversion.alternate && !conversion.grouping;
    }

    void appendIntegerField(const Conversion& conversion, uintmax_t magnitude, char sign, unsigned base, bool uppercase)
    {
        char buffer[MaxDigits];
        char* end = buffer + sizeof(buffer);
        char* first = writeDigits(end, magnitude, base, uppercase);
        auto digitCount = static_cast<size_t>(end - first);
        size_t used = digitCount + (sign ? 1 : 0);
        size_t width = conversion.width > 0 ? static_cast<size_t>(conversion.width) : 0;
        size_t padding = width > used ? width - used : 0;
        if (!conversion.leftAlign && !conversion.zeroPad)
            m_output.append(padding, u' ');
        if (sign)
            m_output.push_back(static_cast<char16_t>(sign));
        if (!conversion.leftAlign && conversion.zeroPad)
            m_output.append(padding, u'0');
        appendASCII(m_output, first, digitCount);
        if (conversion.leftAlign)
            m_output.append(padding, u' ');
    }

    // Hands one conversion to snprintf: the same flags, width and precision,
    // with the length modifier of the type `number` is passed as.
    template <typename Number> Outcome appendPrinted(const Conversion& conversion, Number number)
    {
        char conversionFormat[48];
        char* cursor = conversionFormat;
        *cursor++ = '%';
        if (conversion.leftAlign)
            *cursor++ = '-';
        if (conversion.plusSign)
            *cursor++ = '+';
        if (conversion.spaceSign)
            *cursor++ = ' ';
        if (conversion.alternate)
            *cursor++ = '#';
        if (conversion.zeroPad)
            *cursor++ = '0';
        if (conversion.grouping)
            *cursor++ = '\'';
        if (conversion.width >= 0)
            cursor = appendDecimal(cursor, conversion.width);
        if (conversion.precision >= 0) {
            *cursor++ = '.';
            cursor = appendDecimal(cursor, conversion.precision);
        }
        if constexpr (std::is_integral_v<Number>)
            *cursor++ = 'j';
        else if constexpr (std::is_same_v<Number, long double>)
            *cursor++ = 'L';
        *cursor++ = conversion.conversion == 'i' ? 'd' : conversion.conversion;
        *cursor = '\0';

        CLocaleScope locale(std::is_floating_point_v<Number> || conversion.grouping);
        char buffer[256];
        int length = std::snprintf(buffer, sizeof(buffer), conversionFormat, number);
        if (length < 0)
            return Outcome::Failed;
        if (static_cast<size_t>(length) < sizeof(buffer)) {
            appendASCII(m_output, buffer, static_cast<size_t>(length));
            return Outcome::Written;
        }
        std::string large(static_cast<size_t>(length) + 1, '\0');
        std::snprintf(large.data(), large.size(), conversionFormat, number);
        appendASCII(m_output, large.data(), static_cast<size_t>(length));
        return Outcome::Written;
    }

    FormatBuffer& m_output;
    const CharT* m_begin;
    const CharT* m_end;
    va_list* m_arguments;
    ArgumentSource m_source { m_arguments };
};

template <typename CharT> bool formatInto(FormatBuffer& output, const CharT* format, size_t length, va_list arguments)
{
    va_list copy;
    va_copy(copy, arguments);
    try {
        bool formatted = Formatter<CharT>(output, format, length, &copy).run();
        va_end(copy);
        return formatted;
    } catch (...) {
        // An object's description() may raise; the exception passes on.
        va_end(copy);
        throw;
    }
}

template <typename CharT> Ref<String> makeFormatted(const CharT* format, size_t length, va_list arguments)
{
    FormatBuffer text;
    if (!formatInto(text, format, length, arguments))
        return nullptr;
    return String::withCharacters(text.data(), static_cast<Index>(text.size()));
}

// Formats aside and then appends: an argument may be the string itself.
template <typename CharT> void appendFormatted(String& string, const CharT* format, size_t length, va_list arguments)
{
    FormatBuffer text;
    if (formatInto(text, format, length, arguments))
        string.appendCharacters(text.data(), static_cast<Index>(text.size()));
}

} // namespace

Ref<String> String::withFormatArguments(const char* format, va_list arguments)
{
    if (!format)
        return nullptr;
    return makeFormatted(format, std::strlen(format), arguments);
}

Ref<String> String::withFormatArguments(const String* format, va_list arguments)
{
    if (!format)
        return nullptr;
    return makeFormatted(format->characters(), static_cast<size_t>(format->length()), arguments);
}

// The variadic forms end their argument list on every path, an exception
// from an object's description() included.

Ref<String> String::withFormat(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    try {
        Ref<String> result = withFormatArguments(format, arguments);
        va_end(arguments);
        return result;
    } catch (...) {
        va_end(arguments);
        throw;
    }
}

Ref<String> String::withFormat(const String* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    try {
        Ref<String> result = withFormatArguments(format, arguments);
        va_end(arguments);
        return result;
    } catch (...) {
        va_end(arguments);
        throw;
    }
}

void String::appendFormat(const char* format, ...)
{
    raiseIfImmutable();
    if (!format)
        return;
    va_list arguments;
    va_start(arguments, format);
    try {
        appendFormatted(*this, format, std::strlen(format), arguments);
    } catch (...) {
        va_end(arguments);
        throw;
    }
    va_end(arguments);
}

void String::appendFormat(const String* format, ...)
{
    raiseIfImmutable();
    if (!format)
        return;
    va_list arguments;
    va_start(arguments, format);
    try {
        appendFormatted(*this, format->characters(), static_cast<size_t>(format->length()), arguments);
    } catch (...) {
        va_end(arguments);
        throw;
    }
    va_end(arguments);
}

} // namespace px
