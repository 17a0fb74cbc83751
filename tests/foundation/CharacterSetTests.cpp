/*
 * Checks which code points belong to the standard character sets, then how sets built from a
 * string behave, invert and compare. A table of code points with expected answers drives the
 * membership test, which asks four shared sets about each row. The shared sets come back as plain
 * pointers and outlive a release, while sets made from strings are held in Ref. The string test
 * works on UTF-16 units, so it also covers how surrogates turn into code points.
 */
#include <PXCore/foundation/CharacterSet.h>

#include <PXCore/foundation/String.h>

#include "foundation/TypeIDs.h"

#include <gtest/gtest.h>

namespace {

using px::CharacterSet;

// One code point with its expected membership. There is no field for the newline set, because the
// loop derives that answer from the two whitespace flags.
struct MembershipCase {
    char32_t character;
    const char* name;
    bool whitespace;
    bool whitespaceAndNewline;
    bool decimalDigit;
};

// Zs members and line breaks from UnicodeData.txt; the tab belongs to the
// whitespace set, line feed and carriage return only to the newline one.
TEST(CharacterSet, StandardSetsHoldThePlatformsCharacters)
{
    const MembershipCase cases[] = {
        { U' ', "space", true, true, false },
        { U'\t', "tab", true, true, false },
        { U'\n', "line feed", false, true, false },
        { U'\v', "vertical tab", false, true, false },
        { U'\f', "form feed", false, true, false },
        { U'\r', "carriage return", false, true, false },
        { 0x85, "next line", false, true, false },
        { 0xA0, "no-break space (Zs)", true, true, false },
        { 0x1680, "ogham space mark (Zs)", true, true, false },
        { 0x2003, "em space (Zs)", true, true, false },
        { 0x200B, "zero width space (Cf, not Zs)", false, false, false },
        { 0x2028, "line separator", false, true, false },
        { 0x2029, "paragraph separator", false, true, false },
        { 0x3000, "ideographic space (Zs)", true, true, false },
        { 0xFEFF, "byte order mark", false, false, false },
        { U'a', "letter", false, false, false },
        { U'0', "digit zero", false, false, true },
        { U'9', "digit nine", false, false, true },
        { 0x0661, "Arabic-Indic one (Nd)", false, false, true },
        { 0x1D7CE, "mathematical bold zero (Nd, supplementary)", false, false, true },
        { 0x00B2, "superscript two (No, not Nd)", false, false, false },
        { 0x110000, "beyond Unicode", false, false, false },
    };
    for (const auto& row : cases) {
        EXPECT_EQ(CharacterSet::whitespaceCharacterSet()->characterIsMember(row.character), row.whitespace) << row.name;
        EXPECT_EQ(CharacterSet::whitespaceAndNewlineCharacterSet()->characterIsMember(row.character),
            row.whitespaceAndNewline)
            << row.name;
        EXPECT_EQ(CharacterSet::decimalDigitCharacterSet()->characterIsMember(row.character), row.decimalDigit)
            << row.name;
        // Newlines are what the larger set adds to the plain whitespace set. Line feed has false
        // and true, so it must be a newline; tab has true and true, so it must not be one.
        EXPECT_EQ(CharacterSet::newlineCharacterSet()->characterIsMember(row.character),
            row.whitespaceAndNewline && !row.whitespace)
            << row.name;
    }
}

TEST(CharacterSet, StandardSetsAreImmortalSingletons)
{
    CharacterSet* set = CharacterSet::whitespaceCharacterSet();
    EXPECT_EQ(set, CharacterSet::whitespaceCharacterSet());
    EXPECT_TRUE(set->isImmortal());
    // This release has no matching retain. The count must still read ImmortalCount afterwards, or
    // one stray release could destroy a set that other callers share.
    set->release();
    EXPECT_EQ(set->retainCount(), px::Object::ImmortalCount);
    EXPECT_EQ(set->typeID(), px::TypeIDs::CharacterSet);
    EXPECT_EQ(CharacterSet::staticTypeID(), px::TypeIDs::CharacterSet);
    // The relation holds in one direction only: line feed is in the larger set and missing from
    // the smaller one.
    EXPECT_TRUE(CharacterSet::whitespaceAndNewlineCharacterSet()->isSupersetOfSet(set));
    EXPECT_FALSE(set->isSupersetOfSet(CharacterSet::whitespaceAndNewlineCharacterSet()));
}

TEST(CharacterSet, SetFromStringAndItsInverse)
{
    // "a", U+1F600 as a surrogate pair, and an unpaired trail surrogate.
    const char16_t units[] = { u'a', 0xD83D, 0xDE00, 0xDC00 };
    // The source string is a temporary that may die at the end of this statement, so the set must
    // hold its own record of the characters. The pair decodes as 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600.
    px::Ref<CharacterSet> set
        = CharacterSet::characterSetWithCharactersInString(px::String::withCharacters(units, 4).get());
    ASSERT_TRUE(set);
    EXPECT_TRUE(set->characterIsMember(U'a'));
    EXPECT_TRUE(set->characterIsMember(0x1F600));
    EXPECT_FALSE(set->characterIsMember(0xD83D)) << "a pair is one code point, not its halves";
    EXPECT_TRUE(set->characterIsMember(0xDC00)) << "an unpaired surrogate stands for itself";
    EXPECT_FALSE(set->characterIsMember(U'b'));

    px::Ref<CharacterSet> inverted = set->invertedSet();
    EXPECT_FALSE(inverted->characterIsMember(U'a'));
    EXPECT_FALSE(inverted->characterIsMember(0x1F600));
    EXPECT_TRUE(inverted->characterIsMember(U'b'));
    // 0x10FFFF is the last Unicode code point, so this shows that the inverse reaches the upper
    // end of the range.
    EXPECT_TRUE(inverted->characterIsMember(0x10FFFF));
    EXPECT_TRUE(inverted->invertedSet()->isEqual(set.get()));
    // Equal sets must hash alike even when one of them was reached by inverting twice.
    EXPECT_EQ(inverted->invertedSet()->hash(), set->hash());
    EXPECT_FALSE(inverted->isEqual(set.get()));

    // A null string gives a real, empty set, not a null result, and that set equals the one made
    // from an empty string.
    px::Ref<CharacterSet> none = CharacterSet::characterSetWithCharactersInString(nullptr);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->characterIsMember(U'a'));
    EXPECT_TRUE(none->isEqual(CharacterSet::characterSetWithCharactersInString(px::String::empty()).get()));
    // Comparing with an object of another type must answer false, even though both are empty.
    EXPECT_FALSE(none->isEqual(px::String::empty()));
}

} // namespace
