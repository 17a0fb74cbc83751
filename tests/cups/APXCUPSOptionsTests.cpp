/*
 * Checks how an option set is read from a string, held in a dictionary and written back. The usual
 * path takes a string through optionsWithString, looks at the resulting dictionary entry by entry,
 * and compares stringRepresentation with the exact text expected. One table of cases feeds both
 * the parsing test and the round-trip test, so a new row has to satisfy both. The other tests
 * build sets with addOptionWithName or initWithDictionary to pin down name folding, null input,
 * copying, equality and the written form of each kind of value. No test changes anything another
 * one uses, so their order does not matter.
 */
#include <PXCore/cups/APXCUPSOptions.h>

#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/Boolean.h>
#include <PXCore/foundation/Data.h>
#include <PXCore/foundation/Null.h>
#include <PXCore/foundation/Number.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using px::Ref;
using px::String;

// The result owns the string. Callers write text(...).get() inside one full expression, which
// keeps the temporary alive until the call returns; a bare pointer saved from it could dangle.
Ref<String> text(const char* utf8) { return String::withUTF8(utf8); }

// Accepts null so that it can be used in failure messages before a value has been checked.
// Comparisons with plain text, such as "Letter", rely on a string's description being its bare
// characters.
std::string utf8Of(const px::Object* object)
{
    if (!object)
        return "(null)";
    return object->description()->utf8();
}

// What one option of a parsed set must hold.
struct Expected {
    // Selects the class expectHolds casts to and which of the two value members it reads.
    enum Kind { Text, Integer, Double, Bool };
    // The key as stored, after a typing suffix has been removed: "copies" for the input
    // "copies..n.=2".
    const char* name;
    Kind kind;
    const char* text = nullptr;
    // Holds the expected value of integers and doubles, and of booleans as 1 or 0.
    double number = 0;
};

Expected textOption(const char* name, const char* value) { return { name, Expected::Text, value }; }
// Any 32-bit integer fits a double exactly, so the later comparison needs no tolerance.
Expected integerOption(const char* name, int value) { return { name, Expected::Integer, nullptr, double(value) }; }
Expected doubleOption(const char* name, double value) { return { name, Expected::Double, nullptr, value }; }
Expected boolOption(const char* name, bool value) { return { name, Expected::Bool, nullptr, value ? 1.0 : 0.0 }; }

// Looks the option up by name, then checks its class before its value, so that the text "2" cannot
// pass for the number 2. The function returns void because the ASSERT macros need that; a failed
// one leaves just this function, and the calling test goes on with its next option.
void expectHolds(const px::Dictionary* dictionary, const Expected& expected, const std::string& row)
{
    px::Object* value = dictionary->objectForKey(text(expected.name).get());
    // Built before the null check, so a missing option is reported by name with "(null)" as its
    // value.
    SCOPED_TRACE(row + ", option " + expected.name + " = " + utf8Of(value));
    ASSERT_NE(value, nullptr);
    switch (expected.kind) {
    case Expected::Text: {
        auto* string = dynamic_cast<px::String*>(value);
        ASSERT_NE(string, nullptr);
        EXPECT_EQ(string->utf8(), expected.text);
        break;
    }
    case Expected::Integer:
    case Expected::Double: {
        auto* number = dynamic_cast<px::Number*>(value);
        ASSERT_NE(number, nullptr);
        // The value is compared as a double further down, where 3 and 3.0 are equal; the stored
        // kind therefore needs a check of its own.
        EXPECT_EQ(number->isFloatType(), expected.kind == Expected::Double);
        // Parsed integers are held to 32 bits. This width is why a larger number does not survive
        // being written and read again.
        if (expected.kind == Expected::Integer) {
            EXPECT_EQ(number->type(), kCFNumberSInt32Type);
        }
        EXPECT_EQ(number->doubleValue(), expected.number);
        break;
    }
    case Expected::Bool: {
        // A bare word such as "collate" yields the text "true", which fails this cast; a boolean
        // object comes from the "..b." suffix.
        auto* boolean = dynamic_cast<px::Boolean*>(value);
        ASSERT_NE(boolean, nullptr);
        EXPECT_EQ(boolean->value(), expected.number != 0);
        break;
    }
    }
}

// One input string with all the options it must yield and the text the set must then write.
struct ParseCase {
    const char* row;
    const char* input;
    // The order here is free, since options are looked up by name, but the list must be complete
    // because its size is the expected count.
    std::vector<Expected> options;
    // The exact normal form: names sorted without regard to case, suffixes put back according to
    // the value's kind, and quotes around values with white space. The input "copies..n.=2
    // collate..b.=True" is thus written "collate..b.=true copies..n.=2".
    const char* written;
};

// Expected values follow the typing and writing rules of option sets; where
// libcups itself decides (splitting, quotes, "noX"), its behaviour as seen
// with cupsParseOptions of libcups 2.4 is noted.
const std::vector<ParseCase>& parseCases()
{
    // Built once, on first use, and shared by reference. For suffix removal, take "x..b...n.=4":
    // dropping the final "..n." leaves the name "x..b.", which is not stripped a second time
    // although it ends in a suffix too. Writing the integer 4 appends "..n." again and gives back
    // the input.
    static const std::vector<ParseCase> cases = {
        { "typed and quoted job options", "copies..n.=2 collate..b.=True title='My Doc'",
            { integerOption("copies", 2), boolOption("collate", true), textOption("title", "My Doc") },
            "collate..b.=true copies..n.=2 title='My Doc'" },
        { "a number with a point is a double", "scale..n.=1.50", { doubleOption("scale", 1.5) }, "scale..n.=1.5" },
        { "a number that does not parse is the integer 0", "scale..n.=abc", { integerOption("scale", 0) },
            "scale..n.=0" },
        { "an integer is read up to its first non-digit", "copies..n.=12abc", { integerOption("copies", 12) },
            "copies..n.=12" },
        { "a negative integer", "offset..n.=-7", { integerOption("offset", -7) }, "offset..n.=-7" },
        { "an integral double keeps its point when written", "gamma..n.=3.", { doubleOption("gamma", 3.0) },
            "gamma..n.=3.0" },
        { "an upper-case suffix is part of the name", "Media..N.=A4", { textOption("Media..N.", "A4") },
            "Media..N.=A4" },
        { "upper-case boolean suffix is part of the name", "duplex..B.=true", { textOption("duplex..B.", "true") },
            "duplex..B.=true" },
        { "booleans are true exactly for a leading t in any case",
            "a..b.=true b..b.=TRUE c..b.=t d..b.=tomato e..b.=yes f..b.=1 g..b.=on h..b.=",
            { boolOption("a", true), boolOption("b", true), boolOption("c", true), boolOption("d", true),
                boolOption("e", false), boolOption("f", false), boolOption("g", false), boolOption("h", false) },
            "a..b.=true b..b.=true c..b.=true d..b.=true e..b.=false f..b.=false g..b.=false h..b.=false" },
        { "names are sorted without regard to case", "b=1 A=2 c=3",
            { textOption("b", "1"), textOption("A", "2"), textOption("c", "3") }, "A=2 b=1 c=3" },
        { "a tab inside a value is quoted", "note='a\tb'", { textOption("note", "a\tb") }, "note='a\tb'" },
        { "a newline inside a value is quoted", "note='a\nb'", { textOption("note", "a\nb") }, "note='a\nb'" },
        { "a single quote without white space is written bare", "title=\"it's\"", { textOption("title", "it's") },
            "title=it's" },
        { "an empty value", "label=", { textOption("label", "") }, "label=" },
        { "libcups: a bare word is true, noWord is false", "collate noduplex",
            { textOption("collate", "true"), textOption("duplex", "false") }, "collate=true duplex=false" },
        { "a name that is only the suffix", "..n.=5", { integerOption("", 5) }, "..n.=5" },
        { "only the last suffix is removed", "x..b...n.=4", { integerOption("x..b.", 4) }, "x..b...n.=4" },
        { "non-ASCII text", "title='Grüße aus Köln'", { textOption("title", "Grüße aus Köln") },
            "title='Grüße aus Köln'" },
    };
    return cases;
}

TEST(APXCUPSOptions, ParsesTypesAndWritesTheTableOfOptionStrings)
{
    for (const ParseCase& row : parseCases()) {
        SCOPED_TRACE(row.row);
        Ref<APXCUPSOptions> options = APXCUPSOptions::optionsWithString(text(row.input).get());
        // A null set ends the whole test, so the rows after it are not run.
        ASSERT_NE(options, nullptr);
        // A plain pointer into the set, so options has to stay in scope while it is read.
        px::Dictionary* dictionary = options->dictionaryRepresentation();
        // The loop below looks just for expected names; the count is what reveals an extra option.
        EXPECT_EQ(dictionary->count(), static_cast<px::Index>(row.options.size())) << utf8Of(dictionary);
        for (const Expected& expected : row.options)
            expectHolds(dictionary, expected, row.row);
        EXPECT_EQ(options->stringRepresentation()->utf8(), row.written);
    }
}

// The second set is compared with the first one, not with the input, because writing normalises:
// "copies..n.=12abc" is written "copies..n.=12", which reads back as the same 12.
TEST(APXCUPSOptions, WrittenFormOfEveryTableStringParsesBackToAnEqualSet)
{
    for (const ParseCase& row : parseCases()) {
        SCOPED_TRACE(row.row);
        Ref<APXCUPSOptions> options = APXCUPSOptions::optionsWithString(text(row.input).get());
        ASSERT_NE(options, nullptr);
        Ref<String> written = options->stringRepresentation();
        Ref<APXCUPSOptions> reread = APXCUPSOptions::optionsWithString(written.get());
        ASSERT_NE(reread, nullptr) << written->utf8();
        EXPECT_TRUE(reread->isEqual(options.get())) << utf8Of(options.get()) << " vs " << utf8Of(reread.get());
        // Equality ignores the case of names, so comparing the text as well catches a name whose
        // spelling changed on the way.
        EXPECT_EQ(reread->stringRepresentation()->utf8(), written->utf8());
    }
}

// Nothing here means a null result, not an empty set, so callers must check before using it.
TEST(APXCUPSOptions, StringsWithoutOptionsGiveNothing)
{
    struct Case {
        const char* row;
        // May itself be null, which keeps the missing string apart from the empty one.
        Ref<String> input;
    };
    const Case cases[] = {
        { "no string", nullptr },
        { "the empty string (a filter's empty options argument)", text("") },
        { "white space only", text(" \t\n ") },
        { "libcups finds no name before the =", text("=value") },
    };
    for (const Case& row : cases) {
        EXPECT_EQ(APXCUPSOptions::optionsWithString(row.input.get()), nullptr) << row.row;
        EXPECT_EQ(APXCUPSOptions::initWithString(row.input.get()), nullptr) << row.row;
    }
}

TEST(APXCUPSOptions, LongOptionStringsAreParsedWhole)
{
    // Well beyond a few kilobytes of text, with non-ASCII names and values.
    std::string input;
    // Each value contains spaces and therefore needs its quotes. Appending the index at run time
    // also keeps its digits out of the hex escapes.
    for (int index = 0; index < 400; ++index)
        input += "opt\xc3\xa9" + std::to_string(index) + "='value \xe2\x82\xac " + std::to_string(index) + "' ";
    // Placed last, so that finding this option shows the end of the text was reached.
    input += "copies..n.=3";
    // The loop gives 9780 bytes and the last option 12 more, 9792 in all; the check guards the
    // test's purpose should the entries be shortened.
    ASSERT_GT(input.size(), 8000u);
    Ref<APXCUPSOptions> options = APXCUPSOptions::optionsWithString(text(input.c_str()).get());
    ASSERT_NE(options, nullptr);
    px::Dictionary* dictionary = options->dictionaryRepresentation();
    // 400 generated options plus "copies".
    EXPECT_EQ(dictionary->count(), 401);
    // Looks up the last generated name in upper case, so the accented letter has to fold as well.
    // The literal is split because the digits 399 would otherwise be read as part of the hex
    // escape.
    EXPECT_EQ(utf8Of(dictionary->objectForKey(text("OPT\xc3\x89"
                                                   "399")
                                                  .get())),
        "value \xe2\x82\xac 399");
    expectHolds(dictionary, integerOption("copies", 3), "long string");
    Ref<APXCUPSOptions> reread = APXCUPSOptions::optionsWithString(options->stringRepresentation().get());
    ASSERT_NE(reread, nullptr);
    EXPECT_TRUE(reread->isEqual(options.get()));
}

TEST(APXCUPSOptions, NamesDifferingOnlyInCaseAreOneOption)
{
    Ref<APXCUPSOptions> options = APXCUPSOptions::init();
    options->addOptionWithName(PX_STR("Media"), PX_STR("A4"));
    // Replaces the value stored under "Media" instead of adding a second entry.
    options->addOptionWithName(PX_STR("media"), PX_STR("Letter"));
    px::Dictionary* dictionary = options->dictionaryRepresentation();
    EXPECT_EQ(dictionary->count(), 1);
    for (const char* spelling : { "Media", "media", "MEDIA", "mEdIa" })
        EXPECT_EQ(utf8Of(dictionary->objectForKey(text(spelling).get())), "Letter") << spelling;

    // Typed names fold together with their plain spelling once the suffix is gone.
    options->addOptionWithName(PX_STR("COPIES..n."), PX_STR("3"));
    // The suffix goes first, then "Copies" meets the stored "COPIES" and its value 3 becomes 4.
    options->addOptionWithName(PX_STR("Copies..n."), PX_STR("4"));
    // The pointer was fetched before these additions and still shows them.
    EXPECT_EQ(dictionary->count(), 2);
    EXPECT_EQ(utf8Of(dictionary->objectForKey(PX_STR("copies"))), "4");

    // The dictionary is live: editing it changes the option set.
    dictionary->setObject(PX_STR("Legal"), PX_STR("MEDIA"));
    EXPECT_EQ(dictionary->count(), 2);
    std::string written = options->stringRepresentation()->utf8();
    // Searches for the value alone, so the test does not depend on which spelling of the name is
    // kept.
    EXPECT_NE(written.find("=Legal"), std::string::npos) << written;
}

TEST(APXCUPSOptions, LongAndNonASCIINamesFoldToo)
{
    // Names past the short ASCII names that are hashed inline.
    const std::string lower(80, 'x');
    const std::string upper(80, 'X');
    struct Case {
        const char* row;
        std::string first;
        std::string second;
    };
    // The ß is the same in both spellings, so the non-ASCII rows need just one accented pair to
    // fold. Literals are split before "e" and "E" because these are hex digits and would extend
    // the escape.
    const Case cases[] = {
        { "long ASCII", lower, upper },
        { "non-ASCII",
            "Gr\xc3\xb6\xc3\x9f"
            "e",
            "GR\xc3\x96\xc3\x9f"
            "E" },
        { "long non-ASCII", "\xc3\xa9" + lower, "\xc3\x89" + upper },
    };
    for (const Case& row : cases) {
        Ref<APXCUPSOptions> options = APXCUPSOptions::init();
        options->addOptionWithName(text(row.first.c_str()).get(), PX_STR("1"));
        options->addOptionWithName(text(row.second.c_str()).get(), PX_STR("2"));
        px::Dictionary* dictionary = options->dictionaryRepresentation();
        EXPECT_EQ(dictionary->count(), 1) << row.row;
        // Uses the first spelling to find the value added under the second, so both must lead to
        // the same entry.
        EXPECT_EQ(utf8Of(dictionary->objectForKey(text(row.first.c_str()).get())), "2") << row.row;
    }
}

TEST(APXCUPSOptions, StoredNamesAreCopiesOfTheGivenStrings)
{
    Ref<String> name = String::mutableWithUTF8("Resolution");
    Ref<APXCUPSOptions> options = APXCUPSOptions::init();
    options->addOptionWithName(name.get(), PX_STR("600dpi"));
    // Changes the caller's string after the option was added; a set that kept the same object
    // would now hold "Duplex" as its key.
    name->setString(PX_STR("Duplex"));
    px::Dictionary* dictionary = options->dictionaryRepresentation();
    EXPECT_NE(dictionary->objectForKey(PX_STR("resolution")), nullptr);
    EXPECT_EQ(dictionary->objectForKey(PX_STR("duplex")), nullptr);
}

TEST(APXCUPSOptions, AddingWithANullNameOrValueDoesNothing)
{
    Ref<APXCUPSOptions> options = APXCUPSOptions::init();
    options->addOptionWithName(nullptr, PX_STR("x"));
    options->addOptionWithName(PX_STR("a"), nullptr);
    // A missing value must not be treated like unreadable text, which would store the integer 0.
    options->addOptionWithName(PX_STR("a..n."), nullptr);
    EXPECT_EQ(options->dictionaryRepresentation()->count(), 0);
}

// An empty set is a valid object and its written form is an empty string, not null. Reading that
// string gives null, so an empty set does not survive the round trip. A null dictionary yields an
// empty set, whereas a null string yields none.
TEST(APXCUPSOptions, EmptySetWritesTheEmptyString)
{
    EXPECT_EQ(APXCUPSOptions::init()->stringRepresentation()->length(), 0);
    EXPECT_EQ(APXCUPSOptions::initWithDictionary(nullptr)->stringRepresentation()->length(), 0);
}

TEST(APXCUPSOptions, DictionaryEntriesAreTakenAsTheyAre)
{
    // No suffix is looked at and no value converted.
    Ref<px::Dictionary> given = px::Dictionary::dictionaryWithEntries(
        { { PX_STR("copies..n."), PX_STR("2") }, { PX_STR("Media"), PX_STR("A4") } });
    Ref<APXCUPSOptions> options = APXCUPSOptions::initWithDictionary(given.get());
    px::Dictionary* dictionary = options->dictionaryRepresentation();
    // The set keeps a dictionary of its own, which also makes its names ignore case.
    EXPECT_NE(dictionary, given.get());
    EXPECT_EQ(dictionary->count(), 2);
    // The suffix is an ordinary part of the name here and folds with the rest of it.
    EXPECT_EQ(utf8Of(dictionary->objectForKey(PX_STR("COPIES..N."))), "2");
    EXPECT_NE(dynamic_cast<px::String*>(dictionary->objectForKey(PX_STR("copies..n."))), nullptr);
    EXPECT_EQ(dictionary->objectForKey(PX_STR("copies")), nullptr);

    // An ordinary dictionary may hold two spellings of one name: they collapse.
    Ref<px::Dictionary> twoSpellings = px::Dictionary::dictionaryWithEntries(
        { { PX_STR("Media"), PX_STR("A4") }, { PX_STR("MEDIA"), PX_STR("A4") } });
    // Both spellings carry the same value and just the count is checked, so the test leaves open
    // which entry is kept.
    EXPECT_EQ(APXCUPSOptions::initWithDictionary(twoSpellings.get())->dictionaryRepresentation()->count(), 1);
}

// Strings, numbers and booleans have a written form; an entry of another class is skipped together
// with its separator.
TEST(APXCUPSOptions, ValuesOfOtherKindsAreLeftOutOfTheWrittenForm)
{
    Ref<px::Data> data = px::Data::withBytes("\x01\x02", 2);
    Ref<px::Array> array = px::Array::arrayWithObjects({ PX_STR("x") });
    Ref<px::Number> copies = px::Number::numberWithInt(2);
    struct Case {
        const char* row;
        Ref<px::Dictionary> entries;
        const char* written;
    };
    // The position of the skipped entry matters: in the middle it must not leave two spaces, and
    // at either end no leading or trailing one. With nothing left to write the result is the empty
    // string.
    const Case cases[] = {
        { "in the middle",
            px::Dictionary::dictionaryWithEntries(
                { { PX_STR("a"), PX_STR("1") }, { PX_STR("b"), data.get() }, { PX_STR("c"), PX_STR("3") } }),
            "a=1 c=3" },
        { "first and last",
            px::Dictionary::dictionaryWithEntries({ { PX_STR("a"), array.get() }, { PX_STR("b"), PX_STR("1") },
                { PX_STR("c"), copies.get() }, { PX_STR("d"), data.get() } }),
            "b=1 c..n.=2" },
        { "only such values", px::Dictionary::dictionaryWithEntries({ { PX_STR("a"), array.get() } }), "" },
        { "the null object",
            px::Dictionary::dictionaryWithEntries(
                { { PX_STR("a"), px::Null::null() }, { PX_STR("b"), px::Boolean::falseValue() } }),
            "b..b.=false" },
    };
    for (const Case& row : cases) {
        Ref<APXCUPSOptions> options = APXCUPSOptions::initWithDictionary(row.entries.get());
        EXPECT_EQ(options->stringRepresentation()->utf8(), row.written) << row.row;
    }
}

TEST(APXCUPSOptions, NumbersAndBooleansAreWrittenByTheirKind)
{
    // A boolean is never written as a number, and a double keeps its point so
    // that it reads back as a double.
    struct Case {
        const char* row;
        Ref<px::Object> value;
        const char* written;
        // False for a value that reading cannot restore: 1LL << 40 is 1099511627776, far above the
        // 32-bit limit of 2147483647.
        bool readsBackEqual = true;
    };
    // The point in "1.0e+100" decides the kind: without it the text would be read as an integer
    // and stop at the "e", giving 1. "1.0e999" lies beyond the range of a double and so reads back
    // as infinity. The text "2" gets no suffix and stays text.
    const Case cases[] = {
        { "true", px::Boolean::trueValue(), "v..b.=true" },
        { "false", px::Boolean::falseValue(), "v..b.=false" },
        { "integer", px::Number::numberWithInt(-3), "v..n.=-3" },
        // Integers are read back as 32-bit values, so a larger one saturates.
        { "64-bit integer", px::Number::numberWithLongLong(1LL << 40), "v..n.=1099511627776", false },
        { "fraction", px::Number::numberWithDouble(0.25), "v..n.=0.25" },
        { "integral double", px::Number::numberWithDouble(-2.0), "v..n.=-2.0" },
        { "large double", px::Number::numberWithDouble(1e100), "v..n.=1.0e+100" },
        { "small double", px::Number::numberWithDouble(1e-7), "v..n.=1.0e-07" },
        { "infinity", px::Number::numberWithDouble(1.0 / 0.0), "v..n.=1.0e999" },
        { "text that looks like a number", PX_STR("2"), "v=2" },
    };
    for (const Case& row : cases) {
        Ref<px::Dictionary> entries = px::Dictionary::dictionaryWithEntries({ { PX_STR("v"), row.value.get() } });
        Ref<APXCUPSOptions> options = APXCUPSOptions::initWithDictionary(entries.get());
        Ref<String> written = options->stringRepresentation();
        EXPECT_EQ(written->utf8(), row.written) << row.row;
        Ref<APXCUPSOptions> reread = APXCUPSOptions::optionsWithString(written.get());
        ASSERT_NE(reread, nullptr) << row.row;
        // Compares with the flag instead of expecting true, so the 64-bit row also fails if it
        // unexpectedly reads back equal.
        EXPECT_EQ(reread->isEqual(options.get()), row.readsBackEqual) << row.row << ": " << utf8Of(reread.get());
    }
}

// A subclass, to show that equality admits subclasses.
class JobOptions : public APXCUPSOptions {
public:
    // Gives an empty set of the subclass, which the test then fills through its dictionary, as
    // optionsWithString returns the base type.
    static Ref<JobOptions> make() { return px::adopt(new JobOptions()); }
};

// Compares one set with variants that differ in order, spelling, value or kind. Equal sets must
// also have equal hashes; for unequal sets no hash is checked, since hashes may collide.
TEST(APXCUPSOptions, EqualityAndHashFollowTheEntries)
{
    Ref<APXCUPSOptions> first = APXCUPSOptions::optionsWithString(PX_STR("Media=A4 copies..n.=2 collate..b.=t"));
    // Another order, and "TRUE" for "t"; both read as the boolean true.
    Ref<APXCUPSOptions> sameEntries
        = APXCUPSOptions::optionsWithString(PX_STR("collate..b.=TRUE copies..n.=2 Media=A4"));
    Ref<APXCUPSOptions> otherSpelling
        = APXCUPSOptions::optionsWithString(PX_STR("MEDIA=A4 Copies..n.=2 COLLATE..b.=true"));
    Ref<APXCUPSOptions> otherValue = APXCUPSOptions::optionsWithString(PX_STR("Media=A4 copies..n.=3 collate..b.=t"));
    // Without the suffix "copies" holds the text "2", which must differ from the integer 2.
    Ref<APXCUPSOptions> textNotNumber = APXCUPSOptions::optionsWithString(PX_STR("Media=A4 copies=2 collate..b.=t"));
    ASSERT_TRUE(first && sameEntries && otherSpelling && otherValue && textNotNumber);

    EXPECT_TRUE(first->isEqual(sameEntries.get()));
    EXPECT_EQ(first->hash(), sameEntries->hash());
    EXPECT_TRUE(first->isEqual(otherSpelling.get()));
    // The hash has to ignore the case of names just as equality does, or equal sets could be lost
    // in hashed collections.
    EXPECT_EQ(first->hash(), otherSpelling->hash());
    EXPECT_FALSE(first->isEqual(otherValue.get()));
    EXPECT_FALSE(first->isEqual(textNotNumber.get()));
    EXPECT_FALSE(first->isEqual(nullptr));
    // Never equal to its own dictionary, although the content is the same.
    EXPECT_FALSE(first->isEqual(first->dictionaryRepresentation()));
    EXPECT_TRUE(first->dictionaryRepresentation()->isEqual(sameEntries->dictionaryRepresentation()));

    Ref<JobOptions> subclassed = JobOptions::make();
    subclassed->dictionaryRepresentation()->addEntriesFromDictionary(first->dictionaryRepresentation());
    EXPECT_TRUE(first->isEqual(subclassed.get()));
    // Checked in both directions, since each call runs on a different receiver and equality has to
    // be symmetric.
    EXPECT_TRUE(subclassed->isEqual(first.get()));
}

TEST(APXCUPSOptions, CopiesHaveTheirOwnDictionaryAndShareValues)
{
    Ref<APXCUPSOptions> original = APXCUPSOptions::optionsWithString(PX_STR("Media=A4 copies..n.=2"));
    ASSERT_NE(original, nullptr);
    Ref<APXCUPSOptions> copy = original->copy();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy.get(), original.get());
    EXPECT_NE(copy->dictionaryRepresentation(), original->dictionaryRepresentation());
    EXPECT_TRUE(copy->isEqual(original.get()));
    EXPECT_EQ(copy->hash(), original->hash());
    // Compares pointers: copy and original refer to the same value object, though their
    // dictionaries differ.
    EXPECT_EQ(copy->dictionaryRepresentation()->objectForKey(PX_STR("copies")),
        original->dictionaryRepresentation()->objectForKey(PX_STR("copies")));

    // The copy's names still ignore case, and editing it leaves the original alone.
    copy->addOptionWithName(PX_STR("MEDIA"), PX_STR("Letter"));
    // Had the copy received a dictionary with case-sensitive names, "MEDIA" would have become a
    // third entry.
    EXPECT_EQ(copy->dictionaryRepresentation()->count(), 2);
    EXPECT_EQ(utf8Of(original->dictionaryRepresentation()->objectForKey(PX_STR("media"))), "A4");
    EXPECT_FALSE(copy->isEqual(original.get()));
}

TEST(APXCUPSOptions, DescriptionIsTheObjectFollowedByTheDictionary)
{
    Ref<APXCUPSOptions> options = APXCUPSOptions::optionsWithString(PX_STR("Media=A4"));
    ASSERT_NE(options, nullptr);
    std::string description = options->description()->utf8();
    // The qualified call skips the override and gets the base class text. It is taken from the
    // same object because it contains the address, which changes from run to run.
    std::string prefix = options->px::Object::description()->utf8() + " ";
    // rfind with position 0 can match at the start alone, which makes this a test for the prefix.
    EXPECT_EQ(description.rfind(prefix, 0), 0u) << description;
    EXPECT_EQ(description.substr(prefix.size()), options->dictionaryRepresentation()->description()->utf8());
    EXPECT_EQ(description.rfind("<APXCUPSOptions: 0x", 0), 0u) << description;
}

} // namespace
