/*
 * Checks how px::String orders, searches, maps case, trims, replaces and splits text. The larger
 * tests walk a table of rows, build their strings through the short helpers S and U, call one
 * operation and report a failure under the row's name or text. Two others feed random text both to
 * px::String and to a reference, ICU for comparison and std::u16string for literal search, and
 * require the same answer. Positions and lengths count UTF-16 units throughout, so a supplementary
 * character takes two. The tests share no mutable state and can run in any order.
 */
#include <PXCore/foundation/String.h>

#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/CharacterSet.h>
#include <PXCore/foundation/Exception.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace {

using px::Range;
using px::Ref;
using px::String;

Ref<String> S(const char* utf8) { return String::withUTF8(utf8); }
// Takes raw code units, so a row can hold an unpaired surrogate such as 0xDE00, which well-formed
// UTF-8 cannot express. A temporary Ref lives to the end of the full expression, which keeps the
// pointer in compare(U(b).get()) valid during the call.
Ref<String> U(std::u16string_view units) { return String::withUTF16(units); }

// Reduces a result to -1, 0 or 1 so that it can be set against a ComparisonResult: 5 gives 1 - 0 =
// 1, and -3 gives 0 - 1 = -1.
int sign(int value) { return (value > 0) - (value < 0); }

// ---- Comparison ----------------------------------------------------------------

struct CompareCase {
    const char* name;
    std::u16string a;
    std::u16string b;
    // Zero asks for a plain comparison by code unit; flags combine with a bitwise or, as in Num |
    // CI.
    CFOptionFlags options;
    // The order of a relative to b. The loop also expects its negation with the operands swapped,
    // so one row covers both directions.
    px::ComparisonResult expected;
};

// Case folding rows follow Unicode's CaseFolding.txt (status C and F, not T);
// numeric rows follow the platform's documented "file2" < "file10" order.
TEST(StringCompare, OrdersByOptions)
{
    constexpr CFOptionFlags CI = px::CaseInsensitiveSearch;
    constexpr CFOptionFlags Num = px::NumericSearch;
    // The row 105 against 15 catches a comparison that skips the shared 1 and then reads 05
    // against 5, which would come out equal once leading zeros are ignored. U+1F600 begins with
    // the unit 0xD83D, which is below 0xFFFF, so it sorts first although its code point is higher.
    // The longest numbers do not fit a 64-bit integer, so their order cannot come from parsing
    // them into one.
    const CompareCase cases[] = {
        { "equal", u"apple", u"apple", 0, px::OrderedSame },
        { "first unit decides", u"a", u"b", 0, px::OrderedAscending },
        { "longer after its prefix", u"abc", u"ab", 0, px::OrderedDescending },
        { "empty first", u"", u"a", 0, px::OrderedAscending },
        { "upper before lower by code unit", u"B", u"a", 0, px::OrderedAscending },
        { "case-insensitive ignores case", u"B", u"a", CI, px::OrderedDescending },
        { "case-insensitive long ASCII", u"Content-Type: Text/HTML; charset=UTF-8",
            u"content-type: text/html; CHARSET=utf-8", CI, px::OrderedSame },
        { "literal option changes nothing", u"B", u"a", px::LiteralSearch, px::OrderedAscending },
        { "sharp s folds to ss", u"stra\u00DFe", u"STRASSE", CI, px::OrderedSame },
        { "capital sharp s folds to ss", u"\u1E9E", u"ss", CI, px::OrderedSame },
        { "sharp s is not s", u"\u00DF", u"s", CI, px::OrderedDescending },
        { "umlaut", u"\u00C4", u"\u00E4", CI, px::OrderedSame },
        { "umlaut then order", u"\u00C4b", u"\u00E4c", CI, px::OrderedAscending },
        { "umlaut differs without folding", u"\u00C4", u"\u00E4", 0, px::OrderedAscending },
        { "titlecase digraph", u"\u01C5", u"\u01C6", CI, px::OrderedSame },
        { "final sigma", u"\u03A3", u"\u03C2", CI, px::OrderedSame },
        { "ligature fi", u"\uFB01le", u"FILE", CI, px::OrderedSame },
        { "dotted capital I, no Turkish rule", u"\u0130", u"i\u0307", CI, px::OrderedSame },
        { "dotted capital I is not i", u"\u0130", u"i", CI, px::OrderedDescending },
        { "Kelvin sign", u"\u212A", u"k", CI, px::OrderedSame },
        { "Deseret (supplementary)", u"\U00010400", u"\U00010428", CI, px::OrderedSame },
        { "surrogates order as code units", u"\U0001F600", u"\uFFFF", 0, px::OrderedAscending },
        { "precomposed is not decomposed", u"\u00E9", u"e\u0301", 0, px::OrderedDescending },
        { "digits by value", u"9", u"10", Num, px::OrderedAscending },
        { "digits as text", u"9", u"10", 0, px::OrderedDescending },
        { "file names", u"file2", u"file10", Num, px::OrderedAscending },
        { "leading zeros ignored", u"007", u"7", Num, px::OrderedSame },
        { "shared leading digit", u"105", u"15", Num, px::OrderedDescending },
        { "digits inside text", u"a19b", u"a123b", Num, px::OrderedAscending },
        { "equal numbers, text decides", u"v2a", u"v2b", Num, px::OrderedAscending },
        { "beyond 64 bits", u"x99999999999999999999999", u"x100000000000000000000000", Num, px::OrderedAscending },
        { "numeric and case-insensitive", u"File2", u"file10", Num | CI, px::OrderedAscending },
        { "numeric after folding", u"STRASSE9", u"stra\u00DFe10", Num | CI, px::OrderedAscending },
    };
    for (const auto& row : cases) {
        EXPECT_EQ(U(row.a)->compare(U(row.b).get(), row.options), row.expected) << row.name;
        // Negating the expected value works because ascending and descending are -1 and 1 and same
        // is 0. A fault that treats the receiver and the argument differently shows up here even
        // when the first direction passes.
        EXPECT_EQ(U(row.b)->compare(U(row.a).get(), row.options), -row.expected) << row.name << " (reversed)";
    }
}

// Even the empty string sorts after null, so null and empty are not equal. The range selects part
// of the receiver, while the argument is compared whole.
TEST(StringCompare, NullOrdersFirstAndRangesAreChecked)
{
    EXPECT_EQ(S("a")->compare(nullptr), px::OrderedDescending);
    EXPECT_EQ(S("")->compare(nullptr), px::OrderedDescending);
    // Units 2 to 4 of the receiver are "Abc", so the surrounding x characters must not take part.
    EXPECT_EQ(S("xxAbcxx")->compare(S("abc").get(), px::CaseInsensitiveSearch, Range { 2, 3 }), px::OrderedSame);
    // One unit more makes the slice "abcx", which sorts after its own prefix "abc".
    EXPECT_EQ(S("xxabcxx")->compare(S("abc").get(), 0, Range { 2, 4 }), px::OrderedDescending);
    // The range ends at 2 + 2 = 4, past the length of 3, and throws instead of being cut short.
    EXPECT_THROW(S("abc")->compare(S("abc").get(), 0, Range { 2, 2 }), px::Exception);
    EXPECT_THROW(S("abc")->compare(S("abc").get(), 0, Range { -1, 1 }), px::Exception);
}

// A differential check against ICU on random text mixing ASCII, letters with
// multi-unit foldings, Greek and supplementary characters: the sign of the
// result must agree with UnicodeString::compare and ::caseCompare.
TEST(StringCompare, AgreesWithICUOnRandomText)
{
    // The entries are strings rather than single units because the supplementary letters take two.
    // U+FFFD lies above the surrogates as a code unit but below U+10400 as a code point, so
    // ordering by code point would disagree with ICU here.
    const std::u16string alphabet[]
        = { u"a", u"A", u"b", u"s", u"S", u"\u00DF", u"\u1E9E", u"\u00E4", u"\u00C4", u"\u03A3", u"\u03C3", u"\u03C2",
              u"\uFB01", u"f", u"i", u"\u0130", u"\u0307", u"\U00010400", u"\U00010428", u"\uFFFD", u"0", u"9" };
    // A fixed seed gives the same engine output on each run, so a failing round can be repeated
    // with the same standard library.
    std::mt19937 random(20240601);
    auto randomText = [&] {
        std::u16string text;
        // The length is drawn once, when the loop starts, and counts alphabet entries. Zero is
        // possible, so empty strings are compared too, and six supplementary letters make twelve
        // units.
        for (int n = std::uniform_int_distribution<int>(0, 6)(random); n > 0; --n)
            text += alphabet[std::uniform_int_distribution<size_t>(0, std::size(alphabet) - 1)(random)];
        return text;
    };
    for (int i = 0; i < 20000; ++i) {
        std::u16string a = randomText(), b = randomText();
        // This constructor aliases the buffer without copying it, so a and b must stay alive and
        // unchanged while ia and ib are in use. The false says that no terminating NUL is
        // promised.
        icu::UnicodeString ia(false, a.data(), static_cast<int32_t>(a.size()));
        icu::UnicodeString ib(false, b.data(), static_cast<int32_t>(b.size()));
        ASSERT_EQ(U(a)->compare(U(b).get()), sign(ia.compare(ib))) << i;
        // The default folding leaves out the Turkic mappings, so U+0130 folds to i followed by
        // U+0307, as the table in OrdersByOptions expects.
        ASSERT_EQ(U(a)->compare(U(b).get(), px::CaseInsensitiveSearch), sign(ia.caseCompare(ib, U_FOLD_CASE_DEFAULT)))
            << i;
    }
}

// Equality, prefix, suffix and containment are all case-sensitive here; only
// caseInsensitiveCompare folds, and it does so in full, with sharp s equal to SS.
TEST(StringCompare, EqualityPrefixAndSuffix)
{
    Ref<String> text = S("Hello, World");
    EXPECT_TRUE(text->isEqualToString(S("Hello, World").get()));
    EXPECT_FALSE(text->isEqualToString(S("hello, world").get()));
    EXPECT_FALSE(text->isEqualToString(nullptr));
    EXPECT_TRUE(text->hasPrefix(S("Hello").get()));
    EXPECT_FALSE(text->hasPrefix(S("hello").get()));
    EXPECT_TRUE(text->hasSuffix(S("World").get()));
    // The suffix has 13 units and the text 12, so the check must fail without reading before the
    // start of the text.
    EXPECT_FALSE(text->hasSuffix(S("Hello, World!").get()));
    // The platform answers NO for an empty prefix or suffix.
    EXPECT_FALSE(text->hasPrefix(String::empty()));
    EXPECT_FALSE(text->hasSuffix(String::empty()));
    EXPECT_FALSE(text->hasPrefix(nullptr));
    EXPECT_TRUE(text->containsString(S(", W").get()));
    EXPECT_FALSE(text->containsString(S(", w").get()));
    EXPECT_EQ(S("Stra\u00DFe")->caseInsensitiveCompare(S("STRASSE").get()), px::OrderedSame);
}

// ---- Search ------------------------------------------------------------------------

struct SearchCase {
    const char* name;
    std::u16string text;
    std::u16string target;
    CFOptionFlags options;
    Range searchRange; // {-1, 0}: the whole text
    Range expected;
};

TEST(StringCompare, FindsByOptions)
{
    constexpr CFOptionFlags CI = px::CaseInsensitiveSearch;
    constexpr CFOptionFlags Back = px::BackwardsSearch;
    constexpr CFOptionFlags Anchor = px::AnchoredSearch;
    // A marker only. The loop replaces a negative location with the full range before it calls
    // rangeOfString.
    constexpr Range Whole { -1, 0 };
    // A miss must also report length 0, because the loop checks both fields.
    constexpr Range None { px::NotFound, 0 };
    // The last row searches x, 150 times Q and y for 150 times q, so folding has to work across a
    // long target and the match is { 1, 150 }.
    const std::u16string longTarget(150, u'Q');
    const SearchCase cases[] = {
        { "first occurrence", u"hello world", u"o", 0, Whole, { 4, 1 } },
        { "last occurrence", u"hello world", u"o", Back, Whole, { 7, 1 } },
        { "absent", u"hello world", u"x", 0, Whole, None },
        { "anchored at the start", u"hello world", u"hello", Anchor, Whole, { 0, 5 } },
        { "anchored, not at the start", u"hello world", u"o", Anchor, Whole, None },
        { "anchored backwards at the end", u"hello world", u"world", Anchor | Back, Whole, { 6, 5 } },
        { "anchored backwards, not at the end", u"hello world", u"hello", Anchor | Back, Whole, None },
        { "overlapping, last", u"aaaa", u"aa", Back, Whole, { 2, 2 } },
        { "target longer than text", u"ab", u"abc", 0, Whole, None },
        { "whole text", u"abc", u"abc", 0, Whole, { 0, 3 } },
        { "within a range", u"abcabc", u"abc", 0, { 1, 5 }, { 3, 3 } },
        { "range too short", u"abcabc", u"abc", 0, { 1, 4 }, None },
        { "backwards within a range", u"abcabcabc", u"abc", Back, { 0, 8 }, { 3, 3 } },
        { "anchored to the range start", u"xxabc", u"abc", Anchor, { 2, 3 }, { 2, 3 } },
        { "case-insensitive", u"Hello World", u"WORLD", CI, Whole, { 6, 5 } },
        { "case-insensitive backwards", u"Ab aB", u"ab", CI | Back, Whole, { 3, 2 } },
        { "case-insensitive anchored", u"Ab aB", u"aB", CI | Anchor, Whole, { 0, 2 } },
        { "case-sensitive misses other case", u"Hello World", u"WORLD", 0, Whole, None },
        { "ss finds sharp s", u"Stra\u00DFe", u"SS", CI, Whole, { 4, 1 } },
        { "sharp s finds ss", u"STRASSE", u"\u00DF", CI, Whole, { 4, 2 } },
        { "half of a sharp s never matches", u"Stra\u00DFe", u"s", CI | Back, Whole, { 0, 1 } },
        { "anchored backwards through a folding", u"xstra\u00DFe", u"SSE", CI | Anchor | Back, Whole, { 5, 2 } },
        { "Kelvin sign matches k", u"5 \u212A", u"k", CI, Whole, { 2, 1 } },
        { "umlaut", u"GR\u00DCN", u"\u00FCn", CI, Whole, { 2, 2 } },
        { "supplementary folding", u"x\U00010400y", u"\U00010428Y", CI, Whole, { 1, 3 } },
        { "no match in the middle of a pair", u"\U0001F600", std::u16string(1, char16_t(0xDE00)), 0, Whole, None },
        { "no match ending in the middle of a pair", u"\U0001F600", std::u16string(1, char16_t(0xD83D)), 0, Whole,
            None },
        { "pair matches whole", u"a\U0001F600b", u"\U0001F600", 0, Whole, { 1, 2 } },
        { "target beyond the stack buffer", u"x" + longTarget + u"y", std::u16string(150, u'q'), CI, Whole,
            { 1, 150 } },
    };
    for (const auto& row : cases) {
        Ref<String> text = U(row.text);
        // The full range depends on each row's length, so it can be built only after the string
        // exists.
        Range searchRange = row.searchRange.location < 0 ? Range { 0, text->length() } : row.searchRange;
        Range found = text->rangeOfString(U(row.target).get(), row.options, searchRange);
        EXPECT_EQ(found.location, row.expected.location) << row.name;
        EXPECT_EQ(found.length, row.expected.length) << row.name;
    }
}

// An empty target counts as not found instead of matching at position 0, and a null target gives
// the same answer without an exception. A range past the end still throws: { 1, 3 } ends at 4 in a
// text of 3.
TEST(StringCompare, EmptyOrNullTargetIsNeverFound)
{
    EXPECT_EQ(S("abc")->rangeOfString(String::empty()).location, px::NotFound);
    EXPECT_EQ(S("abc")->rangeOfString(nullptr, px::CaseInsensitiveSearch).location, px::NotFound);
    EXPECT_EQ(S("")->rangeOfString(S("a").get()).location, px::NotFound);
    EXPECT_EQ(
        S("")->rangeOfString(S("a").get(), px::CaseInsensitiveSearch | px::BackwardsSearch).location, px::NotFound);
    EXPECT_THROW(S("abc")->rangeOfString(S("a").get(), 0, Range { 1, 3 }), px::Exception);
}

// Literal search, forward and backward, against the standard library's
// find and rfind over random text from a small alphabet (many near misses).
TEST(StringCompare, LiteralSearchAgreesWithStandardFind)
{
    std::mt19937 random(7);
    // The shortest length is 1 on purpose. std::u16string::find reports an empty target at 0,
    // while rangeOfString reports NotFound, so an empty target would make the two disagree.
    auto randomText = [&](int maximum) {
        std::u16string text;
        for (int n = std::uniform_int_distribution<int>(1, maximum)(random); n > 0; --n)
            text += static_cast<char16_t>(u'a' + std::uniform_int_distribution<int>(0, 2)(random));
        return text;
    };
    for (int i = 0; i < 5000; ++i) {
        // The target can come out longer than the text, in which case both sides must report a
        // miss.
        std::u16string text = randomText(40), target = randomText(4);
        Ref<String> string = U(text);
        Ref<String> needle = U(target);
        // rfind gives the last starting position even when matches overlap: "aa" in "aaaa" is at
        // 2, the same answer the backwards search has to give.
        size_t forward = text.find(target), backward = text.rfind(target);
        // The two libraries mark a miss with different values, so npos is translated to NotFound
        // before the comparison.
        ASSERT_EQ(string->rangeOfString(needle.get()).location,
            forward == std::u16string::npos ? px::NotFound : static_cast<px::Index>(forward))
            << i;
        ASSERT_EQ(string->rangeOfString(needle.get(), px::BackwardsSearch).location,
            backward == std::u16string::npos ? px::NotFound : static_cast<px::Index>(backward))
            << i;
    }
}

// The units are a, b, space, 1 at 3, 2 at 4, space, the emoji's pair at 6 and 7, space, c and d.
// Anchored at the start, the search sees just the a, so it finds no digit.
TEST(StringCompare, FindsCharactersFromSets)
{
    Ref<String> text = U(u"ab 12 \U0001F600 cd");
    px::CharacterSet* digits = px::CharacterSet::decimalDigitCharacterSet();
    Range first = text->rangeOfCharacterFromSet(digits);
    EXPECT_EQ(first.location, 3);
    EXPECT_EQ(first.length, 1);
    EXPECT_EQ(text->rangeOfCharacterFromSet(digits, px::BackwardsSearch).location, 4);
    EXPECT_EQ(text->rangeOfCharacterFromSet(digits, px::AnchoredSearch).location, px::NotFound);

    Ref<px::CharacterSet> emoji = px::CharacterSet::characterSetWithCharactersInString(U(u"\U0001F600").get());
    // Going backwards, the scan reaches the low surrogate at 7 first and has to join it with the
    // high one at 6 before it can test the set.
    Range pair = text->rangeOfCharacterFromSet(emoji.get(), px::BackwardsSearch);
    EXPECT_EQ(pair.location, 6);
    EXPECT_EQ(pair.length, 2) << "a surrogate pair is one character";
    EXPECT_EQ(text->rangeOfCharacterFromSet(nullptr).location, px::NotFound);
}

// ---- Case mapping and trimming --------------------------------------------------------

struct MappingCase {
    const char* name;
    std::u16string text;
    // A mapping can change the length: U+0130 lowers to i and U+0307, and the fi ligature becomes
    // the two letters FI in upper case.
    std::u16string lower;
    std::u16string upper;
};

// Expected values from Unicode's full case mappings (SpecialCasing.txt
// without language-specific rules).
TEST(StringCompare, MapsCaseWithoutLocale)
{
    // The last sigma of the Greek word lowers to the final form U+03C2, so the mapping has to look
    // at the neighbouring letters and not at one character alone.
    const MappingCase cases[] = {
        { "ASCII", u"HeLLo 42", u"hello 42", u"HELLO 42" },
        { "German", u"\u00C4pfel Stra\u00DFe", u"\u00E4pfel stra\u00DFe", u"\u00C4PFEL STRASSE" },
        { "Greek final sigma", u"\u039F\u0394\u039F\u03A3", u"\u03BF\u03B4\u03BF\u03C2", u"\u039F\u0394\u039F\u03A3" },
        { "no Turkish rules", u"I\u0130", u"ii\u0307", u"I\u0130" },
        { "ligature", u"\uFB01", u"\uFB01", u"FI" },
        { "supplementary", u"\U00010400\U00010428", u"\U00010428\U00010428", u"\U00010400\U00010400" },
        { "empty", u"", u"", u"" },
    };
    for (const auto& row : cases) {
        Ref<String> text = U(row.text);
        EXPECT_EQ(text->lowercaseString()->view(), row.lower) << row.name;
        EXPECT_EQ(text->uppercaseString()->view(), row.upper) << row.name;

        Ref<String> lowered = text->mutableCopy();
        lowered->lowercase();
        EXPECT_EQ(lowered->view(), row.lower) << row.name << " (in place)";
        Ref<String> uppered = text->mutableCopy();
        uppered->uppercase();
        EXPECT_EQ(uppered->view(), row.upper) << row.name << " (in place)";
    }
    EXPECT_THROW(S("abc")->lowercase(), px::Exception) << "an immutable string is not edited";
}

// Trimming by set returns a new string, takes characters from both ends and leaves the inner ones.
// trimWhitespace edits the string itself and so needs a mutable one.
TEST(StringCompare, Trims)
{
    px::CharacterSet* whitespace = px::CharacterSet::whitespaceCharacterSet();
    EXPECT_EQ(U(u" \t a b \u00A0")->stringByTrimmingCharactersInSet(whitespace)->view(), u"a b");
    // Line breaks are not in the whitespace set.
    EXPECT_EQ(U(u"\n a \n")->stringByTrimmingCharactersInSet(whitespace)->view(), u"\n a \n");
    // A string trimmed away completely is empty, not null, so view() can still be called on it.
    EXPECT_EQ(U(u"  ")->stringByTrimmingCharactersInSet(whitespace)->view(), u"");
    Ref<px::CharacterSet> emoji = px::CharacterSet::characterSetWithCharactersInString(U(u"\U0001F600").get());
    // Both units of each pair must go together; trimming by single units could leave half a pair
    // behind.
    EXPECT_EQ(U(u"\U0001F600a\U0001F600")->stringByTrimmingCharactersInSet(emoji.get())->view(), u"a");
    // A null set trims nothing and gives the text back unchanged.
    EXPECT_EQ(S("abc")->stringByTrimmingCharactersInSet(nullptr)->view(), u"abc");

    // In place, white space and line breaks of every kind go.
    Ref<String> text = String::mutableString();
    // Besides CR, LF and tab this holds the line separator U+2028, the next-line control U+0085
    // and the ideographic space U+3000.
    text->setString(U(u"\r\n\t a b \u2028\u0085\u3000").get());
    text->trimWhitespace();
    EXPECT_EQ(text->view(), u"a b");
    Ref<String> blank = String::mutableWithUTF8(" \n ");
    blank->trimWhitespace();
    EXPECT_EQ(blank->view(), u"");
    EXPECT_THROW(S(" a ")->trimWhitespace(), px::Exception);
}

// ---- Replacing and splitting ------------------------------------------------------------

TEST(StringCompare, ReplacesOccurrences)
{
    EXPECT_EQ(S("a.b.c")->stringByReplacingOccurrencesOfString(S(".").get(), S("::").get())->view(), u"a::b::c");
    EXPECT_EQ(S("abc")->stringByReplacingOccurrencesOfString(S("x").get(), S("y").get())->view(), u"abc");
    // Matches do not overlap: the first takes units 0 and 1, and the single a that remains is too
    // short for another.
    EXPECT_EQ(S("aaa")->stringByReplacingOccurrencesOfString(S("aa").get(), String::empty())->view(), u"a");
    // A null target gives a null result, unlike a target that is absent, which gives the text
    // unchanged.
    EXPECT_FALSE(S("abc")->stringByReplacingOccurrencesOfString(nullptr, S("y").get()));

    struct Row {
        const char* name;
        const char* text;
        const char* target;
        const char* replacement;
        CFOptionFlags options;
        // The number of replacements made, which is what the call returns.
        px::Index count;
        const char16_t* result;
    };
    // Replacing "aa" in "aaa" shows the direction: forward takes units 0 and 1 and leaves "ba",
    // backwards takes 1 and 2 and leaves "ab". In the folded row one match is a single unit and
    // the other two, yet each is replaced by one s.
    const Row rows[] = {
        { "forward takes matches from the start", "aaa", "aa", "b", 0, 1, u"ba" },
        { "backwards takes matches from the end", "aaa", "aa", "b", px::BackwardsSearch, 1, u"ab" },
        { "case-insensitive", "Ab ab AB", "ab", "x", px::CaseInsensitiveSearch, 3, u"x x x" },
        { "folded lengths", "Stra\u00DFe strasse", "SS", "s", px::CaseInsensitiveSearch, 2, u"Strase strase" },
        { "anchored replaces once", "abab", "ab", "x", px::AnchoredSearch, 1, u"xab" },
        { "nothing to replace", "abc", "d", "x", 0, 0, u"abc" },
    };
    for (const auto& row : rows) {
        Ref<String> text = String::mutableWithUTF8(row.text);
        // The range uses the length in UTF-16 units, not in bytes: the folded row has 14 units but
        // 15 bytes of UTF-8.
        px::Index count = text->replaceOccurrencesOfString(
            S(row.target).get(), S(row.replacement).get(), row.options, Range { 0, text->length() });
        EXPECT_EQ(count, row.count) << row.name;
        EXPECT_EQ(text->view(), row.result) << row.name;
    }

    // The string may be its own replacement.
    Ref<String> doubled = String::mutableWithUTF8("ab");
    // The replacement must be read as it was before the edit: the b of "ab" becomes "ab", which
    // gives "aab". Reading it while the string changes could insert altered text.
    EXPECT_EQ(doubled->replaceOccurrencesOfString(S("b").get(), doubled.get(), 0, Range { 0, 2 }), 1);
    EXPECT_EQ(doubled->view(), u"aab");
    EXPECT_THROW(S("ab")->replaceOccurrencesOfString(S("a").get(), S("b").get(), 0, Range { 0, 2 }), px::Exception);
}

TEST(StringCompare, SeparatesComponents)
{
    struct Row {
        const char* text;
        const char* separator;
        std::vector<std::u16string> pieces;
    };
    // A text with n separators gives n + 1 pieces, so neighbouring, leading and trailing
    // separators produce empty ones and ",a," gives three. An empty text still gives one empty
    // piece, and an empty separator leaves the text whole.
    const Row rows[] = {
        { "a,b", ",", { u"a", u"b" } },
        { "a,,b", ",", { u"a", u"", u"b" } },
        { ",a,", ",", { u"", u"a", u"" } },
        { "abc", ",", { u"abc" } },
        { "", ",", { u"" } },
        { "a::b:c", "::", { u"a", u"b:c" } },
        { "abc", "", { u"abc" } },
    };
    for (const auto& row : rows) {
        // The source string is a temporary that is released at the end of this statement, so the
        // pieces must stay valid without it.
        Ref<px::Array> pieces = S(row.text)->componentsSeparatedByString(S(row.separator).get());
        ASSERT_TRUE(pieces) << row.text;
        // Stops the test on a wrong count, because the loop below indexes the array by the
        // expected number of pieces.
        ASSERT_EQ(pieces->count(), static_cast<px::Index>(row.pieces.size())) << row.text;
        for (size_t i = 0; i < row.pieces.size(); ++i) {
            // The array hands out general objects, so the cast also checks that each element is a
            // String; another type gives null and stops the test.
            auto* piece = dynamic_cast<String*>(pieces->objectAtIndex(static_cast<px::Index>(i)));
            ASSERT_TRUE(piece);
            EXPECT_EQ(piece->view(), row.pieces[i]) << row.text << " piece " << i;
        }
    }
    EXPECT_FALSE(S("a")->componentsSeparatedByString(nullptr));
}

} // namespace
