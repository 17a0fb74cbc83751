/*
 * Exercises a text scanner that walks a string from a moving location. Each scan method returns
 * whether it matched, hands its result back through a pointer that in several calls is null, and
 * moves the location only on success. The scans in a test therefore depend on each other: each
 * starts where the last successful one stopped, so reordering them changes what they read.
 * Characters in the skip set are passed over before a scan, and further tests cover number
 * overflow, case folding and ownership of the text.
 */
#include <PXCore/foundation/Scanner.h>

#include <PXCore/foundation/CharacterSet.h>
#include <PXCore/foundation/Exception.h>
#include <PXCore/foundation/String.h>

#include <gtest/gtest.h>

#include <climits>
#include <optional>

namespace {

using px::Ref;
using px::Scanner;
using px::String;

// The temporary String is released when this statement ends, so the scanner returned here has to
// keep its text alive by itself.
Ref<Scanner> scannerFor(const char* utf8) { return Scanner::scannerWithString(String::withUTF8(utf8).get()); }

// The CUPS version text is read as "CUPS/", an integer, ".", an integer,
// ".", an integer, with the default settings.
TEST(Scanner, ReadsAVersionWithDefaultSettings)
{
    Ref<Scanner> scanner = scannerFor("  cups/2.4.12 extra");
    int major = 0, minor = 0, patch = 0;
    // The two leading spaces are skipped before matching. The null second argument means the
    // matched text is not wanted.
    ASSERT_TRUE(scanner->scanString(PX_STR("CUPS/"), nullptr)) << "literals match without regard to case";
    ASSERT_TRUE(scanner->scanInt(&major));
    ASSERT_TRUE(scanner->scanString(PX_STR("."), nullptr));
    ASSERT_TRUE(scanner->scanInt(&minor));
    ASSERT_TRUE(scanner->scanString(PX_STR("."), nullptr));
    ASSERT_TRUE(scanner->scanInt(&patch));
    // Packs the three parts into one number, 512 + 64 + 12 = 588, so a single comparison checks
    // them all.
    EXPECT_EQ(major * 256 + minor * 16 + patch, 2 * 256 + 4 * 16 + 12);
    EXPECT_FALSE(scanner->isAtEnd());
    Ref<String> rest;
    // The stop string never occurs, so the scan succeeds with everything up to the end. The space
    // before "extra" is skipped first and is not part of the result.
    EXPECT_TRUE(scanner->scanUpToString(PX_STR("nothing"), &rest));
    EXPECT_EQ(rest->view(), u"extra");
    EXPECT_TRUE(scanner->isAtEnd());
}

TEST(Scanner, DefaultsAndSettings)
{
    Ref<Scanner> scanner = scannerFor("Abc");
    EXPECT_EQ(scanner->charactersToBeSkipped(), px::CharacterSet::whitespaceAndNewlineCharacterSet());
    EXPECT_FALSE(scanner->caseSensitive());
    EXPECT_EQ(scanner->scanLocation(), 0);
    scanner->setCaseSensitive(true);
    // The failed match leaves the location at 0, which lets the next scan match "Ab" from the
    // start of the text.
    EXPECT_FALSE(scanner->scanString(PX_STR("abc"), nullptr));
    Ref<String> matched;
    EXPECT_TRUE(scanner->scanString(PX_STR("Ab"), &matched));
    EXPECT_EQ(matched->view(), u"Ab");
    // The text has three characters, so 0 to 3 are valid locations. 3 is the end position, while 4
    // and -1 raise.
    EXPECT_THROW(scanner->setScanLocation(4), px::Exception);
    EXPECT_THROW(scanner->setScanLocation(-1), px::Exception);
    scanner->setScanLocation(3);
    EXPECT_TRUE(scanner->isAtEnd());
    // A null string gives a null scanner, not an exception.
    EXPECT_FALSE(Scanner::scannerWithString(nullptr));
}

TEST(Scanner, ReportsTheTextAsItStandsForCaseInsensitiveMatches)
{
    Ref<Scanner> scanner = scannerFor("STRASSE 5");
    Ref<String> matched;
    // The pattern has six characters but matches seven, because the sharp s folds to "ss". The
    // result and the location must come from the scanned text, so adding the pattern's length
    // would stop one character short.
    ASSERT_TRUE(scanner->scanString(String::withUTF8("stra\u00DFe").get(), &matched));
    EXPECT_EQ(matched->view(), u"STRASSE");
    EXPECT_EQ(scanner->scanLocation(), 7);
}

TEST(Scanner, FailedScansLeaveTheLocation)
{
    Ref<Scanner> scanner = scannerFor("   word");
    // The starting value 99 would reveal any write to the results by a failing scan.
    int number = 99;
    double real = 99;
    unsigned hex = 99;
    EXPECT_FALSE(scanner->scanInt(&number));
    EXPECT_FALSE(scanner->scanDouble(&real));
    EXPECT_FALSE(scanner->scanString(PX_STR("x"), nullptr));
    EXPECT_FALSE(scanner->scanCharactersFromSet(px::CharacterSet::decimalDigitCharacterSet(), nullptr));
    // After the spaces the scanner already stands at "word", so there is nothing to collect and
    // the scan fails.
    EXPECT_FALSE(scanner->scanUpToString(PX_STR("word"), nullptr));
    EXPECT_FALSE(scanner->scanHexInt(&hex));
    EXPECT_EQ(scanner->scanLocation(), 0) << "the skipped white space is not consumed either";
    EXPECT_EQ(number, 99);
    EXPECT_EQ(real, 99);
    EXPECT_EQ(hex, 99u);
}

// Each row: the text, whether a hexadecimal number is read, its value, and
// the scan location afterwards. The "G1" and "1G" rows are the pairs a
// hexadecimal conversion of bytes relies on.
TEST(Scanner, ScansHexadecimalIntegers)
{
    struct Row {
        const char* text;
        bool scanned;
        unsigned value;
        px::Index location;
    };
    // A prefix counts only when a hexadecimal digit follows it: "0x" and "0xG" read the lone zero
    // and stop at 1. Nine digits overflow 32 bits, so the value sticks at UINT_MAX, yet all nine
    // are consumed. "1G" succeeds with one digit, so code decoding two-digit pairs must check the
    // location as well as the return value.
    const Row rows[] = {
        { "ab", true, 0xAB, 2 },
        { "AB", true, 0xAB, 2 },
        { "0f", true, 0x0F, 2 },
        { "1G", true, 0x1, 1 },
        { "G1", false, 0, 0 },
        { " 7", true, 0x7, 2 },
        { "\n7", true, 0x7, 2 },
        { "0x1F", true, 0x1F, 4 },
        { "0XfF", true, 0xFF, 4 },
        { "0x", true, 0, 1 },
        { "0xG", true, 0, 1 },
        { "ffffffff", true, UINT_MAX, 8 },
        { "100000000", true, UINT_MAX, 9 },
        { "-1", false, 0, 0 },
        { "", false, 0, 0 },
    };
    for (const auto& row : rows) {
        Ref<Scanner> scanner = scannerFor(row.text);
        // Reset for each row, since the rows that fail expect the value to be still 0.
        unsigned value = 0;
        EXPECT_EQ(scanner->scanHexInt(&value), row.scanned) << '"' << row.text << '"';
        EXPECT_EQ(value, row.value) << '"' << row.text << '"';
        EXPECT_EQ(scanner->scanLocation(), row.location) << '"' << row.text << '"';
    }
}

TEST(Scanner, ScansDecimalNumbers)
{
    Ref<Scanner> scanner = scannerFor("12 -7 +3 99999999999 -99999999999 1.5e2 .25 -x");
    int first = 0, second = 0, third = 0, big = 0, small = 0;
    ASSERT_TRUE(scanner->scanInt(&first));
    ASSERT_TRUE(scanner->scanInt(&second));
    ASSERT_TRUE(scanner->scanInt(&third));
    // Overflow still counts as success and consumes all the digits. If it stopped early, the next
    // scan would read leftover digits instead of the negative number.
    ASSERT_TRUE(scanner->scanInt(&big));
    ASSERT_TRUE(scanner->scanInt(&small));
    EXPECT_EQ(first, 12);
    EXPECT_EQ(second, -7);
    EXPECT_EQ(third, 3);
    EXPECT_EQ(big, INT_MAX) << "saturates";
    EXPECT_EQ(small, INT_MIN) << "saturates";
    double value = 0;
    ASSERT_TRUE(scanner->scanDouble(&value));
    // 150 and 0.25 have exact binary representations, so comparing doubles for equality is
    // reliable here.
    EXPECT_EQ(value, 150.0);
    ASSERT_TRUE(scanner->scanDouble(&value));
    EXPECT_EQ(value, 0.25);
    px::Index location = scanner->scanLocation();
    // Only " -x" is left. Neither the space nor the sign may be consumed by the failure.
    EXPECT_FALSE(scanner->scanDouble(&value)) << "a sign alone is no number";
    EXPECT_EQ(scanner->scanLocation(), location);

    // The first number is 2^63 - 1, the largest 64-bit signed value, and the second is too large
    // for a 32-bit int.
    Ref<Scanner> wide = scannerFor("9223372036854775807 12345678901");
    px::Index integer = 0;
    long long longLong = 0;
    ASSERT_TRUE(wide->scanInteger(&integer));
    EXPECT_EQ(integer, LONG_MAX);
    ASSERT_TRUE(wide->scanLongLong(&longLong));
    EXPECT_EQ(longLong, 12345678901LL);
}

TEST(Scanner, SkipSetCanBeChangedOrRemoved)
{
    Ref<Scanner> scanner = scannerFor(" 1,2");
    // With no skip set the leading space blocks the number, and the location stays in front of it.
    scanner->setCharactersToBeSkipped(nullptr);
    int value = 0;
    EXPECT_FALSE(scanner->scanInt(&value)) << "nothing is skipped";
    EXPECT_FALSE(scanner->isAtEnd());

    Ref<px::CharacterSet> separators = px::CharacterSet::characterSetWithCharactersInString(PX_STR(" ,"));
    scanner->setCharactersToBeSkipped(separators.get());
    ASSERT_TRUE(scanner->scanInt(&value));
    EXPECT_EQ(value, 1);
    // The comma is now in the skip set, so it is passed over like white space and the scan reaches
    // 2.
    ASSERT_TRUE(scanner->scanInt(&value));
    EXPECT_EQ(value, 2);
    EXPECT_TRUE(scanner->isAtEnd());
}

TEST(Scanner, ScansRunsOfCharacters)
{
    Ref<Scanner> scanner = scannerFor("abc123 def,ghi");
    Ref<String> token;
    ASSERT_TRUE(scanner->scanUpToCharactersFromSet(px::CharacterSet::decimalDigitCharacterSet(), &token));
    EXPECT_EQ(token->view(), u"abc");
    ASSERT_TRUE(scanner->scanCharactersFromSet(px::CharacterSet::decimalDigitCharacterSet(), &token));
    EXPECT_EQ(token->view(), u"123");
    ASSERT_TRUE(scanner->scanUpToString(PX_STR(","), &token));
    EXPECT_EQ(token->view(), u"def");
    // The scan before stopped in front of the comma without consuming it. A loop over separated
    // fields must scan the separator itself, or it would stay stuck here.
    EXPECT_FALSE(scanner->scanUpToString(PX_STR(","), &token)) << "already at the stop string";
    EXPECT_TRUE(scanner->scanString(PX_STR(","), nullptr));
    ASSERT_TRUE(scanner->scanUpToString(PX_STR(","), &token));
    EXPECT_EQ(token->view(), u"ghi");
    EXPECT_TRUE(scanner->isAtEnd());
    EXPECT_FALSE(scanner->scanUpToString(PX_STR(","), &token));
}

TEST(Scanner, KeepsItsOwnCopyOfAMutableString)
{
    Ref<String> text = String::mutableWithUTF8("42");
    Ref<Scanner> scanner = Scanner::scannerWithString(text.get());
    // Changing the string after the scanner was made must not affect it: the scan below still
    // reads 42, not "x".
    text->setString(PX_STR("x"));
    int value = 0;
    ASSERT_TRUE(scanner->scanInt(&value));
    EXPECT_EQ(value, 42);
}

} // namespace
