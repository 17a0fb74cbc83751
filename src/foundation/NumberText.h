// Reading numbers from UTF-16 text, shared by String's number accessors and
// the Scanner. Only ASCII digits count; nothing depends on the C locale.
//
// Each reader starts exactly at `begin` (skipping white space is the
// caller's business) and returns the end of what it read, or `begin` when
// there is no number there, in which case `*value` is left alone.
#pragma once

#include <cstdint>

namespace px::NumberText {

// The value of the hexadecimal digit `c`, either case; -1 when `c` is not one.
constexpr int hexDigitValue(char32_t c)
{
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A' + 10);
    return -1;
}

// An optional "+" or "-" and at least one decimal digit. The value
// saturates to [minimum, maximum]; all digits are read even then.
const char16_t* readInteger(
    const char16_t* begin, const char16_t* end, long long minimum, long long maximum, long long* value);

// An optional "0x" or "0X" and at least one hexadecimal digit, either case.
// A prefix without a digit after it reads as the single digit "0". The
// value saturates to `maximum`.
const char16_t* readHexInteger(
    const char16_t* begin, const char16_t* end, unsigned long long maximum, unsigned long long* value);

// An optional sign, digits with an optional "." (at least one digit in
// all), and an optional exponent ("e" or "E", an optional sign, digits).
// Overflow gives ±HUGE_VAL and underflow 0, as strtod does.
const char16_t* readDouble(const char16_t* begin, const char16_t* end, double* value);

} // namespace px::NumberText
