// Reading numbers from the text of px::String, as the platform reads them:
// leading white space (line breaks included) is skipped, then the number at
// the front is read; text that does not begin with a number reads as 0.
#include <PXCore/foundation/String.h>

#include <PXCore/foundation/CharacterSet.h>

#include "NumberText.h"

#include <climits>
#include <cstdlib>
#include <limits>
#include <string>

#include <locale.h>

namespace px {

namespace NumberText {

namespace {

constexpr bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// strtod in the "C" locale, whatever the process's locale says about the
// decimal separator.
double parseInCLocale(const char* text)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    return cLocale ? strtod_l(text, nullptr, cLocale) : std::strtod(text, nullptr);
}

} // namespace

const char16_t* readInteger(
    const char16_t* begin, const char16_t* end, long long minimum, long long maximum, long long* value)
{
    const char16_t* p = begin;
    bool negative = false;
    if (p != end && (*p == u'+' || *p == u'-'))
        negative = *p++ == u'-';
    if (p == end || !isDigit(*p))
        return begin;
    // The magnitude, stopped just past the largest one that can matter.
    const unsigned long long limit
        = negative ? 0ULL - static_cast<unsigned long long>(minimum) : static_cast<unsigned long long>(maximum);
    unsigned long long magnitude = 0;
    bool saturated = false;
    for (; p != end && isDigit(*p); ++p) {
        unsigned digit = *p - u'0';
        if (saturated || magnitude > (limit - digit) / 10)
            saturated = true;
        else
            magnitude = magnitude * 10 + digit;
    }
    if (saturated)
        *value = negative ? minimum : maximum;
    else
        *value = negative ? static_cast<long long>(0ULL - magnitude) : static_cast<long long>(magnitude);
    return p;
}

const char16_t* readHexInteger(
    const char16_t* begin, const char16_t* end, unsigned long long maximum, unsigned long long* value)
{
    const char16_t* p = begin;
    if (end - p >= 3 && p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') && hexDigitValue(p[2]) >= 0)
        p += 2;
    if (p == end || hexDigitValue(*p) < 0)
        return begin;
    unsigned long long result = 0;
    bool saturated = false;
    for (int digit; p != end && (digit = hexDigitValue(*p)) >= 0; ++p) {
        if (saturated || result > (maximum - static_cast<unsigned>(digit)) / 16)
            saturated = true;
        else
            result = result * 16 + static_cast<unsigned>(digit);
    }
    *value = saturated ? maximum : result;
    return p;
}

const char16_t* readDouble(const char16_t* begin, const char16_t* end, double* value)
{
    const char16_t* p = begin;
    if (p != end && (*p == u'+' || *p == u'-'))
        ++p;
    const char16_t* digitsStart = p;
    while (p != end && isDigit(*p))
        ++p;
    bool hasDigits = p != digitsStart;
    if (p != end && *p == u'.') {
        const char16_t* fractionStart = ++p;
        while (p != end && isDigit(*p))
            ++p;
        hasDigits = hasDigits || p != fractionStart;
    }
    if (!hasDigits)
        return begin;
    if (p != end && (*p == u'e' || *p == u'E')) {
        const char16_t* exponent = p + 1;
        if (exponent != end && (*exponent == u'+' || *exponent == u'-'))
            ++exponent;
        if (exponent != end && isDigit(*exponent)) {
            p = exponent;
            while (p != end && isDigit(*p))
                ++p;
        }
    }
    // Everything read is ASCII, so it narrows to a C string as it is.
    std::string text(begin, p);
    *value = parseInCLocale(text.c_str());
    return p;
}

} // namespace NumberText

namespace {

// The first character that is not white space or a line break.
const char16_t* skipWhitespace(const String* string)
{
    const CharacterSet* whitespace = CharacterSet::whitespaceAndNewlineCharacterSet();
    const char16_t* p = string->characters();
    const char16_t* end = p + string->length();
    // Every white-space character lies in the BMP.
    while (p != end && whitespace->characterIsMember(*p))
        ++p;
    return p;
}

long long readLeadingInteger(const String* string, long long minimum, long long maximum)
{
    long long value = 0;
    NumberText::readInteger(skipWhitespace(string), string->characters() + string->length(), minimum, maximum, &value);
    return value;
}

} // namespace

int String::intValue() const { return static_cast<int>(readLeadingInteger(this, INT_MIN, INT_MAX)); }

Index String::integerValue() const
{
    return static_cast<Index>(
        readLeadingInteger(this, std::numeric_limits<Index>::min(), std::numeric_limits<Index>::max()));
}

long long String::longLongValue() const { return readLeadingInteger(this, LLONG_MIN, LLONG_MAX); }

double String::doubleValue() const
{
    double value = 0;
    NumberText::readDouble(skipWhitespace(this), m_characters + m_length, &value);
    return value;
}

float String::floatValue() const { return static_cast<float>(doubleValue()); }

bool String::boolValue() const
{
    const char16_t* p = skipWhitespace(this);
    const char16_t* end = m_characters + m_length;
    if (p == end)
        return false;
    if (*p == u'Y' || *p == u'y' || *p == u'T' || *p == u't')
        return true;
    if (*p == u'+' || *p == u'-')
        ++p;
    while (p != end && *p == u'0')
        ++p;
    return p != end && *p >= u'1' && *p <= u'9';
}

} // namespace px
