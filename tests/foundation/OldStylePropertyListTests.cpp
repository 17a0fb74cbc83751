/*
 * Feeds texts in the old-style property list syntax to the parser and checks what comes back.
 * Tables of rows go through parse: accepted texts are compared in the notation that canonical
 * writes, refused ones must give a null Ref. The strings fixture is checked in three encodings
 * against one list of expected entries. The last tests cut texts at each length to look for reads
 * past the end, and check which strings of a mutable result can be changed.
 */
#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/PropertyList.h>
#include <PXCore/foundation/String.h>

#include "FileTestSupport.h"
#include "PropertyListTestSupport.h"
#include "foundation/OldStylePropertyList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using plisttest::canonical;
using px::Dictionary;
using px::Object;
using px::PropertyList;
using px::PropertyListMutability;
using px::Ref;
using px::String;

// The byte copy is gone when this returns, so the objects in the result must own their text and
// data. A null Ref means that the text was refused. An empty text is passed on with size 0, and
// then the pointer may be null.
Ref<Object> parse(std::string_view text, PropertyListMutability mutability = PropertyListMutability::Immutable)
{
    // A copy of exactly the text's size, so that a read past its end shows
    // under AddressSanitizer.
    std::vector<uint8_t> bytes(text.begin(), text.end());
    return px::parseOldStylePropertyList(bytes.data(), bytes.size(), mutability);
}

TEST(OldStylePropertyListTest, ReadsTheGrammar)
{
    struct Row {
        const char* name;
        std::string_view text;
        const char* expected;
    } rows[] = {
        {"a dictionary", R"({ a = b; "c d" = "e f"; })", R"({"a":s:"b","c d":s:"e f"})"},
        {"nested containers and data", "{ list = (one, \"two\", <0a0B 0c>, { k = v; }, ()); empty = {}; }",
            R"({"empty":{},"list":[s:"one",s:"two",d:0a0b0c,{"k":s:"v"},[]]})"},
        {"a trailing comma", "(a, b,)", R"([s:"a",s:"b"])"},
        {"a .strings table", "\"a\" = \"1\";\n\"b\" = \"2\";\n", R"({"a":s:"1","b":s:"2"})"},
        {"a key alone stands for itself", "\"Cancel\";\n\"OK\" = \"Okay\";", R"({"Cancel":s:"Cancel","OK":s:"Okay"})"},
        {"comments between all tokens", "/* c */ { // line\n a /* x */ = /**/ b ; } // end", R"({"a":s:"b"})"},
        {"a comment right after a word", "{ a = b// comment\n; }", R"({"a":s:"b"})"},
        // Expected: the C meanings of the escapes, octal 101 = 'A' and 60 =
        // '0', \U as a UTF-16 unit; an unknown escape stands for the letter.
        {"escapes", R"("\a\b\f\n\r\t\v\"\'\\\101\60\U00e9\U20ac\z")",
            R"(s:"\u0007\b\f\n\r\t\u000b\"'\\A0\u00e9\u20acz")"},
        {"single quotes", R"('a "b" c')", R"(s:"a \"b\" c")"},
        {"unquoted characters", "{ path = /usr/lib:$HOME/x.y-z_1; }", R"({"path":s:"/usr/lib:$HOME/x.y-z_1"})"},
        {"a later key replaces an earlier one", "{ a = 1; a = 2; }", R"({"a":s:"2"})"},
        {"only comments is an empty table", "// nothing\n/* here */", "{}"},
        {"only white space is an empty table", "  \n\t", "{}"},
        {"UTF-8 text", "{ \"cl\xc3\xa9\" = \"\xe6\x97\xa5\xf0\x9f\x98\x80\"; }",
            R"({"cl\u00e9":s:"\u65e5\ud83d\ude00"})"},
        {"a UTF-8 byte-order mark", "\xef\xbb\xbf{ a = b; }", R"({"a":s:"b"})"},
        {"a word at the root", "word", R"(s:"word")"},
        {"data at the root", "< 00 ff >", "d:00ff"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(canonical(parse(row.text).get()), row.expected) << row.name;
}

// A refused text has to give nothing at all, not the part read before the error. "(a) b", for
// example, holds a complete array but must still fail.
TEST(OldStylePropertyListTest, RejectsWhatIsNotInTheGrammar)
{
    // The parentheses are balanced, so the depth, one level above the limit, is the one reason to
    // refuse this text. The row below keeps just a view of it, so the string has to outlive the
    // table.
    std::string tooDeep(PropertyList::MaximumDepth + 1, '(');
    tooDeep += std::string(PropertyList::MaximumDepth + 1, ')');
    // The row with the NUL gives its length of 10 explicitly. A view made from the bare literal
    // would end before the NUL, at "{ a = ", and would be refused as an unfinished dictionary
    // instead.
    struct Row {
        const char* name;
        std::string_view text;
    } rows[] = {
        {"an unterminated string", "\"abc"},
        {"an escape at the end", "\"abc\\"},
        {"\\U without digits", R"("\Uxyz")"},
        {"an unterminated comment", "{ a = b; } /* open"},
        {"a missing semicolon", "{ a = b }"},
        {"a missing value", "{ a = ; }"},
        {"a missing equals sign", "{ a b; }"},
        {"an unclosed dictionary", "{ a = b;"},
        {"an unclosed array", "(a, b"},
        {"two elements without a comma", "(a b)"},
        {"a missing element", "(a, , b)"},
        {"an odd number of hexadecimal digits", "<abc>"},
        {"a digit that is not hexadecimal", "<0g>"},
        {"unclosed data", "<00"},
        {"text after the root", "(a) b"},
        {"a stray closing brace", "}"},
        {"a key that is not a string", "{ (a) = b; }"},
        {"a table entry without its semicolon", "\"a\" = \"b\""},
        {"a character outside every token", "{ a = b; } #"},
        {"a NUL character", std::string_view("{ a = \0; }", 10)},
        {"invalid UTF-8", "\"\xff\""},
        {"UTF-16 of an odd length", "\xff\xfe\x22\x00\x61"},
        {"nesting deeper than the limit", tooDeep},
    };
    // The message is built only when the check fails, so canonical is not called for a row that is
    // refused as expected.
    for (const auto& row : rows)
        EXPECT_FALSE(parse(row.text)) << row.name << " read as " << canonical(parse(row.text).get());
    // A null pointer with a size other than zero has to be refused before any byte is read.
    EXPECT_FALSE(px::parseOldStylePropertyList(nullptr, 4, PropertyListMutability::Immutable));

    // Exactly MaximumDepth levels must still parse. Together with the row one level deeper this
    // fixes the limit as inclusive.
    std::string deepest(PropertyList::MaximumDepth, '(');
    deepest += std::string(PropertyList::MaximumDepth, ')');
    EXPECT_TRUE(parse(deepest));
}

// The fixture is UTF-16 little-endian with a byte-order mark, with block
// and line comments, every kind of escape, an unquoted entry, a key without
// a value, non-BMP characters.
std::string stringsFixture() { return filetest::readFile(PXCORE_FIXTURES_DIR "/Localizable.strings"); }

// A failed ASSERT leaves this helper but not the test that called it, so the other encodings are
// still checked. The source text tells in the messages which encoding went wrong.
void expectFixtureEntries(const Object* table, const std::string& source)
{
    // The cast gives null for a null table as well as for a root of another type, so a failed
    // parse ends here and not in a null dereference.
    auto* dictionary = dynamic_cast<const Dictionary*>(table);
    ASSERT_TRUE(dictionary) << source;
    struct Entry {
        const char* key;
        const char* value;
    } entries[] = {
        {"Paper Size", "Taille du papier"},
        {"Quality", "Qualité"},
        {"Tab\tand\nnewline", "Tabulation\tet\nligne"},
        {"Quote \"mark\"", "Guillemets \"«»\""},
        {"Octal AB", "AB"},
        {"Backslash \\", "Barre oblique \\"},
        {"Unquoted_Key-1.0", "unquoted/value:$"},
        {"Cancel", "Cancel"},
        {"Euro", "€ 5"},
        {"日本語", "Japonais"},
        {"Emoji", "😀"},
    };
    // The lookups below would not notice an entry too many, such as a comment read as a key; the
    // count does.
    EXPECT_EQ(dictionary->count(), static_cast<px::Index>(std::size(entries))) << source;
    for (const auto& entry : entries) {
        auto* value = dynamic_cast<String*>(dictionary->objectForKey(String::withUTF8(entry.key).get()));
        EXPECT_EQ(value ? value->utf8() : "(missing)", entry.value) << entry.key << " in " << source;
    }
}

TEST(OldStylePropertyListTest, ReadsAStringsTableInUTF16WithAByteOrderMark)
{
    std::string littleEndian = stringsFixture();
    // The mark takes two bytes. Without this check the subtraction of 2 further down could wrap
    // around on an empty or truncated file.
    ASSERT_GT(littleEndian.size(), 2u);
    expectFixtureEntries(PropertyList::dictionaryWithContentsOfFile(
                             String::withUTF8(PXCORE_FIXTURES_DIR "/Localizable.strings").get())
                             .get(),
        "the fixture file");

    // The same text big-endian, and as UTF-8.
    std::string bigEndian = littleEndian;
    // Swapping each pair of bytes also turns the mark FF FE into FE FF, so the text announces its
    // new byte order itself.
    for (size_t i = 0; i + 1 < bigEndian.size(); i += 2)
        std::swap(bigEndian[i], bigEndian[i + 1]);
    expectFixtureEntries(parse(bigEndian).get(), "big-endian UTF-16");
    // Decoding starts after the two-byte mark, so the UTF-8 text begins with the table itself and
    // has no mark to tell its encoding.
    Ref<String> decoded = String::withBytes(littleEndian.data() + 2, static_cast<px::Index>(littleEndian.size() - 2),
        px::Encoding::UTF16LE);
    ASSERT_TRUE(decoded);
    expectFixtureEntries(parse(decoded->utf8()).get(), "UTF-8");
}

TEST(OldStylePropertyListTest, NoPrefixOfATextReadsPastItsEnd)
{
    // Every cut of a text through every token; what reads is never more than
    // the whole text holds.
    std::string texts[] = {
        stringsFixture(),
        R"({ list = (one, "t\"w\\o", <0a0b>, { k = v; }, ()); /* c */ e = {}; // x
 "\U00e9\101" = '\U0041'; })",
    };
    for (const auto& text : texts) {
        // The whole text must parse; otherwise cuts behind its first error would stop at that
        // error and the later tokens would go untested. In the UTF-16 fixture every odd length
        // also splits a code unit in half.
        EXPECT_TRUE(parse(text));
        // A cut text reads as nothing or as something; under AddressSanitizer
        // any read beyond the cut stops the test.
        for (size_t length = 0; length < text.size(); ++length)
            parse(std::string_view(text).substr(0, length));
    }
}

TEST(OldStylePropertyListTest, KeysStayImmutableWhileValuesFollowTheMutabilityOption)
{
    // The two entries cover both ways a value comes about: "Cancel" takes it from its key, "OK"
    // has one written out.
    Ref<Object> read = parse("\"Cancel\";\n\"OK\" = \"Okay\";", PropertyListMutability::MutableContainersAndLeaves);
    auto* table = dynamic_cast<Dictionary*>(read.get());
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->isMutable());
    // The unchecked cast of the key relies on the grammar, which accepts nothing but strings as
    // keys. An ASSERT that fails in here leaves the lambda for that entry only. If key and value
    // were one object, changing the value would also change the key it is stored under.
    table->forEach([](Object* key, Object* value) {
        EXPECT_FALSE(static_cast<String*>(key)->isMutable());
        auto* string = dynamic_cast<String*>(value);
        ASSERT_TRUE(string);
        EXPECT_TRUE(string->isMutable()) << string->utf8();
        // The value of a key alone is a string of its own, not the key.
        EXPECT_NE(static_cast<Object*>(string), key);
    });
}

} // namespace
