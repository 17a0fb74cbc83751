/*
 * Checks the helper functions that extend strings, data, dictionaries and arrays: a whitespace
 * search, hexadecimal text to and from bytes, a dictionary lookup by expected class, and a test
 * whether all elements of an array equal one object. Most tests walk a table of named rows and
 * print the row's name on failure. Two rules recur: a null argument gives false or null, and an
 * empty result is kept apart from no result. Collections made without callbacks get tests of their
 * own, because their values are bare pointers that must not be treated as objects.
 */
#include <PXCore/platform/FoundationExtensions.h>

#include <PXCore/foundation/Boolean.h>
#include <PXCore/foundation/Number.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

using namespace pellix_NSArrayCreation;
using namespace pellix_NSDataCreation;
using namespace pellix_NSDictionarySecureStructure;
using namespace pellix_NSStringContent;
using namespace pellix_NSStringCreation;

namespace {

// Takes UTF-16 so that rows can hold characters outside ASCII and outside the 16-bit range, given
// as surrogate pairs.
px::Ref<px::String> utf16(std::u16string_view text) { return px::String::withUTF16(text); }

px::Ref<px::Data> bytes(const std::vector<uint8_t>& values)
{
    return px::Data::withBytes(values.data(), static_cast<px::Index>(values.size()));
}

// Copies the contents into a vector, so that whole byte sequences can be compared and printed by
// one EXPECT_EQ. The data must not be null; empty data gives an empty vector.
std::vector<uint8_t> bytesOf(const px::Data* data)
{
    return std::vector<uint8_t>(data->bytes(), data->bytes() + data->length());
}

// ---- pellix_containsWhitespace ------------------------------------------------------

TEST(FoundationExtensions, ContainsWhitespaceCountsSpaceSeparatorsAndTabOnly)
{
    // The set is Unicode category Zs plus U+0009; line breaks and the other
    // control characters are not in it.
    struct Case {
        const char* row;
        std::u16string_view text;
        bool contains;
    };
    // The rows that look like white space but expect false matter most: line breaks, U+0085 and
    // U+2028 count as white space elsewhere, but are neither in category Zs nor a tab. In the last
    // row the symbol takes two UTF-16 units, so the space is the third unit and a search that
    // miscounts would miss it.
    const Case cases[] = {
        { "empty", u"", false },
        { "letters only", u"PXCore", false },
        { "space in the middle", u"Letter Plain", true },
        { "space at the end", u"Letter ", true },
        { "tab alone", u"\t", true },
        { "line feed alone", u"\n", false },
        { "carriage return and line feed", u"a\r\nb", false },
        { "vertical tab and form feed", u"\v\f", false },
        { "next line U+0085", u"\u0085", false },
        { "line separator U+2028 (Zl)", u"a\u2028b", false },
        { "no-break space U+00A0 (Zs)", u"10\u00A0pt", true },
        { "ideographic space U+3000 (Zs)", u"\u7D19\u3000A4", true },
        { "zero-width space U+200B (Cf, not Zs)", u"a\u200Bb", false },
        { "space after a surrogate pair", u"\U0001F5A8 ", true },
    };
    for (const Case& row : cases)
        EXPECT_EQ(pellix_containsWhitespace(utf16(row.text).get()), row.contains) << row.row;
}

TEST(FoundationExtensions, ContainsWhitespaceOnMutableAndNullStrings)
{
    // The same object is asked before and after it grows, so the answer has to follow the current
    // contents.
    px::Ref<px::String> text = px::String::mutableWithUTF8("Duplex");
    EXPECT_FALSE(pellix_containsWhitespace(text.get()));
    text->appendUTF8(" On");
    EXPECT_TRUE(pellix_containsWhitespace(text.get()));
    EXPECT_FALSE(pellix_containsWhitespace(nullptr));
}

// ---- pellix_hexadecimalStringWithData -----------------------------------------------

TEST(FoundationExtensions, HexadecimalStringOfData)
{
    struct Case {
        const char* row;
        std::vector<uint8_t> data;
        const char* text;
    };
    // Each byte gives exactly two upper-case digits, high half first, with a leading zero where
    // needed: 0x0F becomes "0F", not "F". The text is therefore always twice as long as the data,
    // so 16 bytes give 32 characters.
    const Case cases[] = {
        { "the three bytes 0x00 0xAB 0x0F", { 0x00, 0xAB, 0x0F }, "00AB0F" },
        { "one zero byte keeps both digits", { 0x00 }, "00" },
        { "high bit set", { 0x80, 0xFF, 0x7F }, "80FF7F" },
        { "an MD5-sized digest",
            { 0xD4, 0x1D, 0x8C, 0xD9, 0x8F, 0x00, 0xB2, 0x04, 0xE9, 0x80, 0x09, 0x98, 0xEC, 0xF8, 0x42, 0x7E },
            "D41D8CD98F00B204E9800998ECF8427E" },
    };
    for (const Case& row : cases) {
        px::Ref<px::String> text = pellix_hexadecimalStringWithData(bytes(row.data).get());
        ASSERT_TRUE(text) << row.row;
        EXPECT_EQ(text->utf8(), row.text) << row.row;
    }
}

TEST(FoundationExtensions, HexadecimalStringOfEveryByteMatchesPrintf)
{
    // Every byte value against the C format the text is defined by.
    std::vector<uint8_t> all(256);
    std::string expected;
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end.
    for (int value = 0; value < 256; ++value) {
        all[static_cast<size_t>(value)] = static_cast<uint8_t>(value);
        // Room for two digits and the terminating null that snprintf writes.
        char pair[3];
        // The format pads to two places with a zero and prints upper-case letters, so 10 gives
        // "0A".
        std::snprintf(pair, sizeof pair, "%02hhX", static_cast<unsigned char>(value));
        expected += pair;
    }
    px::Ref<px::String> text = pellix_hexadecimalStringWithData(bytes(all).get());
    ASSERT_TRUE(text);
    // 256 bytes at two digits each.
    EXPECT_EQ(text->length(), 512);
    EXPECT_EQ(text->utf8(), expected);
}

TEST(FoundationExtensions, HexadecimalStringOfNoDataIsNothing)
{
    // Empty data gives nothing, not the empty string.
    EXPECT_FALSE(pellix_hexadecimalStringWithData(nullptr));
    EXPECT_FALSE(pellix_hexadecimalStringWithData(px::Data::data().get()));
    EXPECT_FALSE(pellix_hexadecimalStringWithData(px::Data::mutableData().get()));

    // Starts from the same kind of empty mutable data that gave null above. One byte is enough to
    // get text, so the null depends on the length and not on the data being mutable.
    px::Ref<px::Data> growing = px::Data::mutableData();
    uint8_t byte = 0x5A;
    growing->appendBytes(&byte, 1);
    px::Ref<px::String> text = pellix_hexadecimalStringWithData(growing.get());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->utf8(), "5A");
}

// ---- pellix_dataWithHexadecimalRepresentation -----------------------------------------

TEST(FoundationExtensions, DataFromHexadecimalText)
{
    // Each pair is read by a scanner of its own: white space and line breaks
    // before the digits are skipped, reading stops at the first non-digit,
    // and a pair with no digit to read makes the whole result nothing.
    struct Case {
        const char* row;
        std::u16string_view text;
        // Tells two outcomes apart: nullopt expects a null result, while an empty vector expects a
        // data object of length 0.
        std::optional<std::vector<uint8_t>> data; // nullopt: nothing
    };
    // The text is cut into pairs from the start and an odd last character is dropped before
    // anything is read. "AB1GCD" splits into AB, 1G and CD and gives AB 01 CD; "F 0A" splits into
    // "F " and "0A" and gives 0F 0A. "ABZ" succeeds because Z is never read, while "G1" fails as
    // its pair starts with no digit. A single character leaves no pair and gives empty data, but
    // an empty string gives null.
    const Case cases[] = {
        { "upper case", u"00AB0F", std::vector<uint8_t> { 0x00, 0xAB, 0x0F } },
        { "lower case", u"00ab0f", std::vector<uint8_t> { 0x00, 0xAB, 0x0F } },
        { "mixed case", u"fFaA", std::vector<uint8_t> { 0xFF, 0xAA } },
        { "G1: first character no digit", u"G1", std::nullopt },
        { "1G: reading stops at G", u"1G", std::vector<uint8_t> { 0x01 } },
        { "1G between good pairs", u"AB1GCD", std::vector<uint8_t> { 0xAB, 0x01, 0xCD } },
        { "G1 after good pairs", u"ABCDG1", std::nullopt },
        { "three digits: one byte from the first two", u"ABC", std::vector<uint8_t> { 0xAB } },
        { "odd last character ignored even when no digit", u"ABZ", std::vector<uint8_t> { 0xAB } },
        { "one character: empty data", u"A", std::vector<uint8_t> {} },
        { "one character that is no digit: empty data", u"Z", std::vector<uint8_t> {} },
        { "empty", u"", std::nullopt },
        { "leading space skipped", u" F", std::vector<uint8_t> { 0x0F } },
        { "leading line feed skipped", u"\nF", std::vector<uint8_t> { 0x0F } },
        { "trailing space ends the number", u"F 0A", std::vector<uint8_t> { 0x0F, 0x0A } },
        { "pair of spaces", u"  ", std::nullopt },
        { "a sign is no digit", u"-1", std::nullopt },
        { "fullwidth digits are no hexadecimal digits", u"\uFF11\uFF12", std::nullopt },
        { "a pair that splits a surrogate pair", u"AB\U0001F5A8", std::nullopt },
    };
    for (const Case& row : cases) {
        px::Ref<px::Data> data = pellix_dataWithHexadecimalRepresentation(utf16(row.text).get());
        if (!row.data) {
            // If data comes back after all, its description goes into the message; the check for
            // null keeps the message itself from using a null pointer.
            EXPECT_FALSE(data) << row.row << ": got " << (data ? data->description()->utf8() : "");
            // Rows that expect null end here, since the checks below read the data and the
            // expected bytes.
            continue;
        }
        ASSERT_TRUE(data) << row.row;
        // Compares length and contents together, so a missing or surplus byte fails as well.
        EXPECT_EQ(bytesOf(data.get()), *row.data) << row.row;
    }
}

TEST(FoundationExtensions, DataFromHexadecimalTextIsMutable)
{
    px::Ref<px::Data> data = pellix_dataWithHexadecimalRepresentation(PX_STR("0102"));
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->isMutable());
    // The length of 1 leaves out the null that ends the literal, so just the byte 0x03 is added.
    data->appendBytes("\x03", 1);
    EXPECT_EQ(bytesOf(data.get()), (std::vector<uint8_t> { 0x01, 0x02, 0x03 }));

    // A single digit makes no pair, so the result is empty, yet it must be as mutable as a filled
    // one.
    px::Ref<px::Data> empty = pellix_dataWithHexadecimalRepresentation(PX_STR("7"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isMutable());
    EXPECT_EQ(empty->length(), 0);

    EXPECT_FALSE(pellix_dataWithHexadecimalRepresentation(nullptr));
}

TEST(FoundationExtensions, HexadecimalRoundTripOfEveryByte)
{
    std::vector<uint8_t> all(256);
    // Runs downwards from 255 to 0, so every value occurs once and none sits at the position equal
    // to itself.
    for (size_t value = 0; value < all.size(); ++value)
        all[value] = static_cast<uint8_t>(255 - value);
    px::Ref<px::String> text = pellix_hexadecimalStringWithData(bytes(all).get());
    ASSERT_TRUE(text);
    px::Ref<px::Data> back = pellix_dataWithHexadecimalRepresentation(text.get());
    ASSERT_TRUE(back);
    EXPECT_EQ(bytesOf(back.get()), all);
    // Lower-casing changes only the digits A to F, and the reader must take both forms for the
    // same bytes.
    px::Ref<px::Data> fromLowerCase = pellix_dataWithHexadecimalRepresentation(text->lowercaseString().get());
    ASSERT_TRUE(fromLowerCase);
    EXPECT_EQ(bytesOf(fromLowerCase.get()), all);
}

// ---- pellix_objectForKey ----------------------------------------------------------

// A small class hierarchy of the test's own, for the subclass rule.
class Medium : public px::Object { };
// Adds nothing to its base, so only the class itself can decide whether a lookup accepts the
// object.
class Transparency : public Medium { };

// Fills one dictionary with values of different classes for the lookup tests. The members keep
// their own references to the stored objects, so a test can compare the address a lookup returns
// with the object that went in.
class TypedLookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Member initializers have already run when SetUp is called, so all the objects stored
        // below exist.
        m_dictionary = px::Dictionary::mutableDictionary();
        m_dictionary->setObject(m_name.get(), PX_STR("name"));
        m_dictionary->setObject(m_editableName.get(), PX_STR("editableName"));
        m_dictionary->setObject(m_count.get(), PX_STR("count"));
        m_dictionary->setObject(m_medium.get(), PX_STR("medium"));
        m_dictionary->setObject(m_transparency.get(), PX_STR("transparency"));
        m_dictionary->setObject(px::Boolean::trueValue(), PX_STR("flag"));
    }

    px::Ref<px::Dictionary> m_dictionary;
    px::Ref<px::String> m_name = px::String::withUTF8("Plain Paper");
    px::Ref<px::String> m_editableName = px::String::mutableWithUTF8("Glossy");
    px::Ref<px::Number> m_count = px::Number::numberWithInt(2);
    px::Ref<Medium> m_medium = px::make<Medium>();
    px::Ref<Transparency> m_transparency = px::make<Transparency>();
};

TEST_F(TypedLookup, ValueOnlyOfTheExpectedClassOrASubclass)
{
    const px::Dictionary* dictionary = m_dictionary.get();
    struct Case {
        const char* row;
        // Plain pointers, so found and expected are compared by address: the lookup must return
        // the stored object itself and not an equal copy. The fixture keeps these objects alive
        // while the table is in use.
        const px::Object* found;
        const px::Object* expected;
    };
    // The class rule works in one direction: a Transparency is found when a Medium is asked for,
    // but a Medium is not found when a Transparency is asked for. A value of the wrong class gives
    // null, the same as a missing key, so a caller cannot tell the two apart.
    const Case cases[] = {
        { "string as string", pellix_objectForKey<px::String>(dictionary, PX_STR("name")), m_name.get() },
        { "mutable string as string", pellix_objectForKey<px::String>(dictionary, PX_STR("editableName")),
            m_editableName.get() },
        { "number as string", pellix_objectForKey<px::String>(dictionary, PX_STR("count")), nullptr },
        { "number as number", pellix_objectForKey<px::Number>(dictionary, PX_STR("count")), m_count.get() },
        { "string as number", pellix_objectForKey<px::Number>(dictionary, PX_STR("name")), nullptr },
        { "boolean as string", pellix_objectForKey<px::String>(dictionary, PX_STR("flag")), nullptr },
        { "subclass as its base", pellix_objectForKey<Medium>(dictionary, PX_STR("transparency")),
            m_transparency.get() },
        { "base as itself", pellix_objectForKey<Medium>(dictionary, PX_STR("medium")), m_medium.get() },
        { "base as its subclass", pellix_objectForKey<Transparency>(dictionary, PX_STR("medium")), nullptr },
        { "anything as the root class", pellix_objectForKey<px::Object>(dictionary, PX_STR("count")), m_count.get() },
        { "missing key", pellix_objectForKey<px::String>(dictionary, PX_STR("missing")), nullptr },
        { "null key", pellix_objectForKey<px::String>(dictionary, nullptr), nullptr },
        { "null dictionary", pellix_objectForKey<px::String>(nullptr, PX_STR("name")), nullptr },
    };
    for (const Case& row : cases)
        EXPECT_EQ(row.found, row.expected) << row.row;
}

TEST_F(TypedLookup, KeysMatchByEqualityAndTheValueIsLent)
{
    // Built in two steps, so the key is a different object from the one the value was stored under
    // and can match only by its text.
    px::Ref<px::String> key = px::String::mutableWithUTF8("na");
    key->appendUTF8("me");
    // Taken just before the lookup, because the dictionary and the fixture already hold
    // references; only an unchanged count matters, not its value.
    uint32_t countBefore = m_name->retainCount();
    px::String* found = pellix_objectForKey<px::String>(m_dictionary.get(), key.get());
    EXPECT_EQ(found, m_name.get());
    EXPECT_EQ(m_name->retainCount(), countBefore) << "the lookup must not hand over a reference";
}

TEST(FoundationExtensions, TypedLookupInADictionaryOfRawPointers)
{
    // Without value callbacks the values are plain integers, not objects:
    // they must not be asked for their class.
    // Raw keys match by address, so the one key object is used throughout.
    px::String* width = PX_STR("width");
    const void* keys[] = { width };
    // The number 612 is stored in the pointer itself. It is not the address of an object, so
    // following it to find a class would be an invalid memory access.
    const void* values[] = { reinterpret_cast<const void*>(uintptr_t { 612 }) };
    // The two null arguments leave out the key and value callbacks, which makes both keys and
    // values raw pointers.
    px::Ref<px::Dictionary> raw = px::Dictionary::dictionaryWithValues(keys, values, 1, nullptr, nullptr);
    // Shows that the entry can be found, so the null results below come from refusing the value
    // and not from a missing key.
    ASSERT_TRUE(raw->containsKey(width));
    EXPECT_EQ(pellix_objectForKey<px::Number>(raw.get(), width), nullptr);
    // Even the root class is refused here, although it accepts any object stored in an ordinary
    // dictionary.
    EXPECT_EQ(pellix_objectForKey<px::Object>(raw.get(), width), nullptr);
}

// ---- pellix_containsAllObjectsIdenticalTo ----------------------------------------------

TEST(FoundationExtensions, ContainsAllObjectsIdenticalToComparesByEquality)
{
    px::Ref<px::String> letter = px::String::withUTF8("Letter");
    // Equal to `letter` but a different object.
    px::Ref<px::String> otherLetter = px::String::mutableWithUTF8("Letter");
    // The equality rows would prove nothing if both names stood for one object, so the test stops
    // in that case.
    ASSERT_NE(letter.get(), otherLetter.get());
    px::Ref<px::String> thirdLetter = px::String::withUTF8("Letter");
    px::Ref<px::String> a4 = px::String::withUTF8("A4");
    // The number 1 and the text "1" read alike but belong to different classes, and must not count
    // as equal.
    px::Ref<px::Number> one = px::Number::numberWithInt(1);
    px::Ref<px::String> oneText = px::String::withUTF8("1");

    struct Case {
        const char* row;
        px::Ref<px::Array> array;
        const px::Object* object;
        bool all;
    };
    // An empty array gives false, unlike the usual rule that a statement about all elements holds
    // when there are none. The equality row asks for a third string while the array holds two
    // others, so no address matches and only equal text can make it true. The rows with A4 first
    // and last make sure that neither end of the array is skipped.
    const Case cases[] = {
        { "empty array", px::Array::array(), letter.get(), false },
        { "empty array, null object", px::Array::array(), nullptr, false },
        { "one element, the object itself", px::Array::arrayWithObjects({ letter.get() }), letter.get(), true },
        { "the object three times", px::Array::arrayWithObjects({ letter.get(), letter.get(), letter.get() }),
            letter.get(), true },
        { "equal but distinct objects", px::Array::arrayWithObjects({ otherLetter.get(), letter.get() }),
            thirdLetter.get(), true },
        { "first element differs", px::Array::arrayWithObjects({ a4.get(), letter.get() }), letter.get(), false },
        { "last element differs", px::Array::arrayWithObjects({ letter.get(), letter.get(), a4.get() }), letter.get(),
            false },
        { "same text, other class", px::Array::arrayWithObjects({ oneText.get() }), one.get(), false },
        { "non-empty array, null object", px::Array::arrayWithObjects({ letter.get() }), nullptr, false },
    };
    for (const Case& row : cases)
        EXPECT_EQ(pellix_containsAllObjectsIdenticalTo(row.array.get(), row.object), row.all) << row.row;

    EXPECT_FALSE(pellix_containsAllObjectsIdenticalTo(nullptr, letter.get()));
}

TEST(FoundationExtensions, ContainsAllObjectsIdenticalToInAnArrayOfRawPointers)
{
    // An array made without callbacks compares its values by address only.
    px::Ref<px::String> letter = px::String::withUTF8("Letter");
    px::Ref<px::String> otherLetter = px::String::withUTF8("Letter");
    // The false result expected below needs two distinct objects with the same text.
    ASSERT_NE(letter.get(), otherLetter.get());
    const void* same[] = { letter.get(), letter.get() };
    const void* equal[] = { letter.get(), otherLetter.get() };
    // The null argument leaves out the callbacks, so the array has no way to ask its values
    // whether they are equal.
    px::Ref<px::Array> sameArray = px::Array::arrayWithValues(same, 2, nullptr);
    px::Ref<px::Array> equalArray = px::Array::arrayWithValues(equal, 2, nullptr);
    EXPECT_TRUE(pellix_containsAllObjectsIdenticalTo(sameArray.get(), letter.get()));
    // The texts are equal, and an array of objects with these contents would give true; here the
    // second address differs, so the answer is false.
    EXPECT_FALSE(pellix_containsAllObjectsIdenticalTo(equalArray.get(), letter.get()));
}

} // namespace
