/*
 * Checks how px::String reads numbers and truth values from the start of a text. Each table pairs
 * a text with the value expected, and the loop below it builds a string from the UTF-8 and asks
 * the accessors. Text that cannot be read gives 0 or false, and what follows a valid start is
 * ignored. One test switches the process locale and must put it back, since that setting is shared
 * with the tests that run later.
 */
#include <PXCore/foundation/String.h>

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <limits>

namespace {

using px::String;

struct IntegerCase {
    const char* text;
    int intValue;
    long long longLongValue;
};

// The platform's reading: leading white space, an optional sign, the leading
// decimal digits; anything else reads as 0; out of range saturates.
TEST(StringNumbers, ReadsLeadingIntegers)
{
    // The int and long long limits apply separately: 2147483648 saturates as int but is exact as
    // long long. The row with 27 digits is worth only 12, so overflow has to be judged by value
    // and not by the number of digits.
    const IntegerCase cases[] = {
        { "42", 42, 42 },
        { "  -17 apples", -17, -17 },
        { "+8", 8, 8 },
        { "\n\t 5", 5, 5 },
        { "\u3000"
          "7",
            7, 7 }, // an ideographic space is white space
        { "12abc", 12, 12 },
        { "3.99", 3, 3 },
        { "abc", 0, 0 },
        { "", 0, 0 },
        { "-", 0, 0 },
        { "- 5", 0, 0 },
        { "0x1F", 0, 0 },
        { "\u0661", 0, 0 }, // only ASCII digits count
        { "2147483647", INT_MAX, 2147483647LL },
        { "2147483648", INT_MAX, 2147483648LL },
        { "-2147483648", INT_MIN, -2147483648LL },
        { "-2147483649", INT_MIN, -2147483649LL },
        { "99999999999999999999", INT_MAX, LLONG_MAX },
        { "-9223372036854775808", INT_MIN, LLONG_MIN },
        { "-99999999999999999999", INT_MIN, LLONG_MIN },
        { "000000000000000000000000012", 12, 12 },
    };
    for (const auto& row : cases) {
        px::Ref<String> text = String::withUTF8(row.text);
        EXPECT_EQ(text->intValue(), row.intValue) << '"' << row.text << '"';
        EXPECT_EQ(text->longLongValue(), row.longLongValue) << '"' << row.text << '"';
        // integerValue() has no column of its own; it must equal the long long value converted to
        // px::Index.
        EXPECT_EQ(text->integerValue(), static_cast<px::Index>(row.longLongValue)) << '"' << row.text << '"';
    }
}

struct DoubleCase {
    const char* text;
    double value;
};

TEST(StringNumbers, ReadsLeadingDoubles)
{
    const double infinity = std::numeric_limits<double>::infinity();
    // An exponent without digits does not belong to the number, so "2e+" is 2. The words inf and
    // nan and the hexadecimal "0x10", which C's strtod would accept, read as 0 here. Overflow
    // gives a signed infinity and underflow 0.
    const DoubleCase cases[] = {
        { "1.50", 1.5 },
        { "  -2.25xyz", -2.25 },
        { "1e3", 1000 },
        { "1E-2", 0.01 },
        { "2e", 2 },
        { "2e+", 2 },
        { ".5", 0.5 },
        { "5.", 5 },
        { ".", 0 },
        { "abc", 0 },
        { "", 0 },
        { "1,5", 1 },
        { "+7", 7 },
        { "inf", 0 },
        { "nan", 0 },
        { "0x10", 0 },
        { "1e400", infinity },
        { "-1e400", -infinity },
        { "1e-400", 0 },
        { "0.1", 0.1 },
        { "123456789012345678901234567890", 123456789012345678901234567890.0 },
    };
    for (const auto& row : cases) {
        px::Ref<String> text = String::withUTF8(row.text);
        // The comparison is exact, so the reading must give the same double as the compiler does
        // for the literal.
        EXPECT_EQ(text->doubleValue(), row.value) << '"' << row.text << '"';
        EXPECT_EQ(text->floatValue(), static_cast<float>(row.value)) << '"' << row.text << '"';
    }
}

// A locale with a decimal comma must not change how text is read.
TEST(StringNumbers, DoubleIgnoresTheProcessLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale() call may overwrite the string that the pointer refers to.
    std::string saved = previous ? previous : "C";
    // The French locale is tried only if the German one is not installed.
    bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    EXPECT_EQ(String::withUTF8("1.5")->doubleValue(), 1.5);
    EXPECT_EQ(String::withUTF8("1,5")->doubleValue(), 1.0);
    // Restored before the skip, which returns from the test.
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!switched)
        GTEST_SKIP() << "no locale with a decimal comma is installed";
}

struct BoolCase {
    const char* text;
    bool value;
};

TEST(StringNumbers, ReadsBooleans)
{
    // The first character after white space, a sign and zeros decides: y or t in either case, or a
    // digit from 1 to 9, means true. "+0005" gets to the 5 and is true, while "000" runs out of
    // characters and is false.
    const BoolCase cases[] = {
        { "YES", true }, { "yes", true }, { "true", true }, { "T", true }, { "  y", true }, { "1", true },
        { "-1", true }, { "+0005", true }, { "007", true }, { "NO", false }, { "false", false }, { "0", false },
        { "000", false }, { "-0", false }, { "", false }, { "  ", false }, { "on", false }, { "x1", false },
        { "0.5", false }, // the first non-zero character is ".", not a digit
    };
    for (const auto& row : cases)
        EXPECT_EQ(String::withUTF8(row.text)->boolValue(), row.value) << '"' << row.text << '"';
}

} // namespace
