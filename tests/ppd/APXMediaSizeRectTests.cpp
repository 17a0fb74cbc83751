/*
 * Checks the rectangle functions of PXCore with tables of cases: a test loops over its rows, calls
 * the function under test and compares the answer with the row's expectation, and the row text
 * names the case in a failure. The tables build their rectangles with rect(), so the first test,
 * which pins the field order top, left, bottom, right, carries the others. Results that are
 * rectangles go through expectSameFields, which compares exactly, whereas equality and emptiness
 * are tested around a tolerance of 0.0001.
 */
#include <PXCore/ppd/APXMediaSizeRect.h>

#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/Boolean.h>
#include <PXCore/foundation/Number.h>
#include <PXCore/foundation/String.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

// Failure messages show rectangles as (top, left, bottom, right).
static std::ostream& operator<<(std::ostream& stream, const APXMediaSizeRect& rect)
{
    // The message templates of gtest find this operator through the type of the argument, so it
    // has to stand outside the unnamed namespace below; in there the lookup would miss it.
    return stream << "(" << rect.top << ", " << rect.left << ", " << rect.bottom << ", " << rect.right << ")";
}

namespace {

// A short name for the tables. The vertical pair is first and third and the horizontal pair second
// and fourth: rect(0, 0, 792, 612) is 612 wide and 792 high.
APXMediaSizeRect rect(double top, double left, double bottom, double right)
{
    return PXMediaSizeRectMake(top, left, bottom, right);
}

// Field by field and exactly: the functions other than equality compute
// exactly, so their results are checked without tolerance.
void expectSameFields(const APXMediaSizeRect& actual, const APXMediaSizeRect& expected, const char* row)
{
    // These compare with ==, so -0.0 passes for 0.0, and a NaN field would fail even against NaN.
    // They are EXPECT checks, so one call reports all the fields that differ.
    EXPECT_EQ(actual.top, expected.top) << row << ": " << actual;
    EXPECT_EQ(actual.left, expected.left) << row << ": " << actual;
    EXPECT_EQ(actual.bottom, expected.bottom) << row << ": " << actual;
    EXPECT_EQ(actual.right, expected.right) << row << ": " << actual;
}

TEST(APXMediaSizeRect, MakeKeepsTheFieldsInOrder)
{
    // Four different values, so that two swapped fields cannot go unnoticed. All are exact in
    // binary, which lets == compare them.
    APXMediaSizeRect made = PXMediaSizeRectMake(1.25, -2.5, 3.75, 4.0);
    EXPECT_EQ(made.top, 1.25);
    EXPECT_EQ(made.left, -2.5);
    EXPECT_EQ(made.bottom, 3.75);
    EXPECT_EQ(made.right, 4.0);
    expectSameFields(kPXMediaSizeRectZero, rect(0, 0, 0, 0), "the zero rectangle");
}

TEST(APXMediaSizeRect, WidthAndHeight)
{
    struct Case {
        const char* row;
        APXMediaSizeRect rect;
        double width;
        double height;
    };
    // Width is right minus left and height is bottom minus top, with the sign kept: the third row
    // gives 0 - 40 = -40 and 10 - 50 = -40, the letter row 594 - (-18) = 612 and 756 - (-36) =
    // 792.
    const Case cases[] = {
        { "ordinary", rect(10, 20, 110, 220), 200, 100 },
        { "zero", kPXMediaSizeRectZero, 0, 0 },
        { "not normalised: bottom above top, right left of left", rect(50, 40, 10, 0), -40, -40 },
        { "letter media rectangle", rect(-36, -18, 756, 594), 612, 792 },
    };
    for (const Case& row : cases) {
        EXPECT_EQ(PXMediaSizeRectGetWidth(row.rect), row.width) << row.row;
        EXPECT_EQ(PXMediaSizeRectGetHeight(row.rect), row.height) << row.row;
    }
}

TEST(APXMediaSizeRect, EqualityAllowsLessThanTheTolerance)
{
    // Offsets from 0 so that the differences are exactly the ones named
    // (1.0001 - 1 is not exactly 0.0001 in binary).
    struct Case {
        const char* row;
        APXMediaSizeRect a;
        APXMediaSizeRect b;
        bool equal;
    };
    // The limit itself counts as different: 0.00005 passes and 0.0001 does not, whichever field it
    // is in. The differences occur with both signs, so the size of a difference matters and not
    // its direction. NaN fails because no comparison with it is true.
    const Case cases[] = {
        { "identical", rect(1, 2, 3, 4), rect(1, 2, 3, 4), true },
        { "0.00005 apart in every field", rect(0, 0, 0, 0), rect(0.00005, 0.00005, 0.00005, 0.00005), true },
        { "0.00005 apart the other way", rect(0.00005, 0, 0, -0.00005), rect(0, 0.00005, -0.00005, 0), true },
        { "0.0001 apart in top", rect(0, 0, 0, 0), rect(0.0001, 0, 0, 0), false },
        { "0.0001 apart in left", rect(0, 0, 0, 0), rect(0, 0.0001, 0, 0), false },
        { "0.0001 apart in bottom", rect(0, 0, 0, 0), rect(0, 0, -0.0001, 0), false },
        { "0.0001 apart in right", rect(0, 0, 0, 0), rect(0, 0, 0, 0.0001), false },
        { "far apart", rect(1, 2, 3, 4), rect(4, 3, 2, 1), false },
        { "NaN is equal to nothing", rect(NAN, 0, 0, 0), rect(NAN, 0, 0, 0), false },
    };
    for (const Case& row : cases) {
        EXPECT_EQ(PXMediaSizeRectIsEqualToRect(row.a, row.b), row.equal) << row.row;
        EXPECT_EQ(PXMediaSizeRectIsEqualToRect(row.b, row.a), row.equal) << row.row << " (swapped)";
    }
}

// The order is exact while equality has a tolerance, so two rectangles can be equal to
// PXMediaSizeRectIsEqualToRect and still have an order: left 0 comes before left 0.00001.
TEST(APXMediaSizeRect, OrderIsLeftThenRightThenTopThenBottom)
{
    struct Case {
        const char* row;
        APXMediaSizeRect a;
        APXMediaSizeRect b;
        bool aBeforeB;
        bool bBeforeA;
    };
    // In the first three rows the fields ranked below the deciding one point the other way. With
    // left 1 on both sides, right 2 against 3 puts a first although its top and bottom are 9
    // against 0. An order that took the fields in another sequence would fail here.
    const Case cases[] = {
        { "left decides whatever the other fields", rect(9, 1, 9, 9), rect(0, 2, 0, 0), true, false },
        { "equal left: right decides", rect(9, 1, 9, 2), rect(0, 1, 0, 3), true, false },
        { "equal left and right: top decides", rect(1, 1, 9, 1), rect(2, 1, 0, 1), true, false },
        { "equal but bottom: bottom decides", rect(1, 1, 1, 1), rect(1, 1, 2, 1), true, false },
        { "four equal fields: neither", rect(1, 2, 3, 4), rect(1, 2, 3, 4), false, false },
        { "exact, no tolerance", rect(0, 0, 0, 0), rect(0, 0.00001, 0, 0), true, false },
        { "negative coordinates", rect(0, -5, 0, 0), rect(0, -4, 0, 0), true, false },
    };
    for (const Case& row : cases) {
        EXPECT_EQ(PXMediaSizeRectIsLessThanRect(row.a, row.b), row.aBeforeB) << row.row;
        // No row expects true both ways, and equal rectangles expect false both ways, as a strict
        // ordering for sorting requires.
        EXPECT_EQ(PXMediaSizeRectIsLessThanRect(row.b, row.a), row.bBeforeA) << row.row << " (swapped)";
    }
}

TEST(APXMediaSizeRect, EmptyMeansAllFieldsNearZero)
{
    struct Case {
        const char* row;
        APXMediaSizeRect rect;
        bool empty;
    };
    // Emptiness is nearness to the zero rectangle and not lack of area: (5, 5, 5, 5) encloses
    // nothing and still is not empty. As with equality, 0.0001 itself is outside the tolerance,
    // and -0.00009 counts as zero.
    const Case cases[] = {
        { "the zero rectangle", kPXMediaSizeRectZero, true },
        { "a field below the tolerance", rect(0, 0, 0.00001, 0), true },
        { "negative fields below the tolerance", rect(-0.00009, 0, 0, -0.00009), true },
        { "zero area away from the origin", rect(5, 5, 5, 5), false },
        { "one field at the tolerance", rect(0, 0, 0, 0.0001), false },
        { "an ordinary rectangle", rect(0, 0, 10, 10), false },
    };
    for (const Case& row : cases)
        EXPECT_EQ(PXMediaSizeRectIsEmpty(row.rect), row.empty) << row.row << ": " << row.rect;
}

TEST(APXMediaSizeRect, ScaleMultipliesHorizontalAndVerticalFieldsApart)
{
    struct Case {
        const char* row;
        APXMediaSizeRect rect;
        double x;
        double y;
        APXMediaSizeRect expected;
    };
    // x scales left and right, y scales top and bottom, so 2 and 3 turn four ones into (3, 2, 3,
    // 2). In the inches row 792 / 72 is 11 and 612 / 72 is 8.5; the check is exact, so scaling by
    // 1.0 / 72 has to arrive at the same doubles.
    const Case cases[] = {
        { "x by 2, y by 3", rect(1, 1, 1, 1), 2, 3, rect(3, 2, 3, 2) },
        { "points to inches", rect(0, 0, 792, 612), 1.0 / 72, 1.0 / 72, rect(0, 0, 792.0 / 72, 612.0 / 72) },
        { "by zero", rect(1, 2, 3, 4), 0, 0, rect(0, 0, 0, 0) },
        { "mirrored", rect(1, 2, 3, 4), -1, -1, rect(-1, -2, -3, -4) },
    };
    for (const Case& row : cases)
        expectSameFields(PXMediaSizeRectScale(row.rect, row.x, row.y), row.expected, row.row);
}

TEST(APXMediaSizeRect, OffsetMovesHorizontalAndVerticalFieldsApart)
{
    struct Case {
        const char* row;
        APXMediaSizeRect rect;
        double x;
        double y;
        APXMediaSizeRect expected;
    };
    // x is added to left and right, y to top and bottom, and the second row undoes the first. In
    // the last row -36 + 36 and -18 + 18 give 0, 756 + 36 gives 792 and 594 + 18 gives 612, which
    // puts the corner of the media at the origin.
    const Case cases[] = {
        { "x by 2, y by 3", rect(1, 1, 1, 1), 2, 3, rect(4, 3, 4, 3) },
        { "back by negative offsets", rect(4, 3, 4, 3), -2, -3, rect(1, 1, 1, 1) },
        { "none", rect(1, 2, 3, 4), 0, 0, rect(1, 2, 3, 4) },
        { "into the imageable area", rect(-36, -18, 756, 594), 18, 36, rect(0, 0, 792, 612) },
    };
    for (const Case& row : cases)
        expectSameFields(PXMediaSizeRectOffset(row.rect, row.x, row.y), row.expected, row.row);
}

TEST(APXMediaSizeRect, IntersectionIsTheCommonArea)
{
    struct Case {
        const char* row;
        APXMediaSizeRect a;
        APXMediaSizeRect b;
        APXMediaSizeRect expected;
    };
    // The common area has the larger top and left and the smaller bottom and right of the two. At
    // a shared corner that is 10 to 10 both ways, and it is kept. In the row apart vertically, top
    // would be 11 and bottom 10; edges that cross like this give the zero rectangle instead.
    const Case cases[] = {
        { "overlapping", rect(0, 0, 10, 10), rect(5, 5, 15, 15), rect(5, 5, 10, 10) },
        { "one inside the other", rect(0, 0, 100, 100), rect(10, 20, 30, 40), rect(10, 20, 30, 40) },
        { "touching at a corner: degenerate, not zero", rect(0, 0, 10, 10), rect(10, 10, 20, 20),
            rect(10, 10, 10, 10) },
        { "touching along an edge", rect(0, 0, 10, 10), rect(10, 0, 20, 10), rect(10, 0, 10, 10) },
        { "apart vertically", rect(0, 0, 10, 10), rect(11, 0, 20, 10), kPXMediaSizeRectZero },
        { "b above a", rect(11, 0, 20, 10), rect(0, 0, 10, 10), kPXMediaSizeRectZero },
        { "apart horizontally", rect(0, 0, 10, 10), rect(0, 11, 10, 20), kPXMediaSizeRectZero },
        { "b left of a", rect(0, 11, 10, 20), rect(0, 0, 10, 10), kPXMediaSizeRectZero },
        { "page inside letter media", rect(-36, -18, 756, 594), rect(0, 0, 720, 576), rect(0, 0, 720, 576) },
    };
    for (const Case& row : cases) {
        expectSameFields(PXMediaSizeRectIntersection(row.a, row.b), row.expected, row.row);
        // The arguments are swapped here because the result must not depend on their order.
        expectSameFields(PXMediaSizeRectIntersection(row.b, row.a), row.expected, row.row);
    }
}

TEST(APXMediaSizeRect, DictionaryFormHoldsFourDoubles)
{
    // Values that a detour through float or short decimal text would damage: 0.1 and 1/3 have no
    // finite binary form, 5e-324 is the smallest positive double, and the last rectangle holds the
    // largest one.
    const APXMediaSizeRect rects[] = {
        kPXMediaSizeRectZero,
        rect(-36, -18, 756, 594),
        rect(0.1, 1.0 / 3, -1e300, 5e-324),
        rect(-0.0, std::numeric_limits<double>::max(), 123456789.123456789, -7),
    };
    for (const APXMediaSizeRect& original : rects) {
        px::Ref<px::Dictionary> dictionary = PXDictionaryFromPXMediaSizeRect(original);
        ASSERT_NE(dictionary, nullptr);
        EXPECT_FALSE(dictionary->isMutable());
        EXPECT_EQ(dictionary->count(), 4);
        for (const char* key : { "top", "left", "bottom", "right" }) {
            // The cast gives null both for an absent entry and for one that is not a number, so
            // the check below covers the two. The pointer is used only while the dictionary is
            // held.
            auto* number = dynamic_cast<px::Number*>(dictionary->objectForKey(px::String::withUTF8(key).get()));
            ASSERT_NE(number, nullptr) << key;
            // A dictionary that stored whole values such as 756 as integers would fail here.
            EXPECT_TRUE(number->isFloatType()) << key;
        }
        expectSameFields(PXMediaSizeRectFromDictionary(dictionary.get()), original, "read back exactly");
    }
}

TEST(APXMediaSizeRect, FromDictionaryReadsEachFieldByItsValue)
{
    // Named references keep these objects alive while the table, which is given plain pointers to
    // them, is built and read.
    px::Ref<px::Number> five = px::Number::numberWithInt(5);
    px::Ref<px::Number> half = px::Number::numberWithDouble(0.5);
    px::Ref<px::Array> array = px::Array::arrayWithObjects({ five.get() });
    struct Case {
        const char* row;
        px::Ref<px::Dictionary> dictionary;
        APXMediaSizeRect expected;
    };
    // A field whose key is absent, whose text has no number or whose object has no numeric value
    // becomes 0, and the other fields are still read: "12.5" gives 12.5, " -3" gives -3 past its
    // leading space, "x" gives 0. True counts as 1. Keys match exactly, so "Top" and "width"
    // change nothing and the last row sets right alone.
    const Case cases[] = {
        { "only top", px::Dictionary::dictionaryWithEntries({ { PX_STR("top"), five.get() } }), rect(5, 0, 0, 0) },
        { "empty", px::Dictionary::dictionary(), kPXMediaSizeRectZero },
        { "no dictionary", nullptr, kPXMediaSizeRectZero },
        { "numeric strings",
            px::Dictionary::dictionaryWithEntries({ { PX_STR("left"), PX_STR("12.5") },
                { PX_STR("bottom"), PX_STR(" -3") }, { PX_STR("right"), PX_STR("x") } }),
            rect(0, 12.5, -3, 0) },
        { "booleans and kinds without a number",
            px::Dictionary::dictionaryWithEntries(
                { { PX_STR("top"), px::Boolean::trueValue() }, { PX_STR("left"), array.get() } }),
            rect(1, 0, 0, 0) },
        { "extra entries and keys in another case",
            px::Dictionary::dictionaryWithEntries(
                { { PX_STR("right"), half.get() }, { PX_STR("width"), five.get() }, { PX_STR("Top"), five.get() } }),
            rect(0, 0, 0, 0.5) },
    };
    for (const Case& row : cases)
        expectSameFields(PXMediaSizeRectFromDictionary(row.dictionary.get()), row.expected, row.row);
}

} // namespace
