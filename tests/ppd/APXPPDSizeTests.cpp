/*
 * Checks how a CUPS page size becomes a record with two rectangles and a name. CUPS measures from
 * the sheet's bottom-left corner, while the record measures downwards from the top-left corner of
 * the imageable area, so the sheet's own top and left edges are usually negative. The tests cover
 * this conversion, its float arithmetic, sizes without dimensions, an invalid name, equality and
 * plain records.
 */
#include <PXCore/ppd/APXPPDSize.h>

#include "ppd/RecordsFixture.h"

#include <gtest/gtest.h>

#include <ostream>

// Prints the fields in the argument order of PXMediaSizeRectMake, so a failure message can be
// compared directly with the expected call.
static std::ostream& operator<<(std::ostream& stream, const APXMediaSizeRect& rect)
{
    return stream << "(" << rect.top << ", " << rect.left << ", " << rect.bottom << ", " << rect.right << ")";
}

namespace {

std::string utf8Of(const px::Object* object) { return object ? object->description()->utf8() : "(null)"; }

// Compares exactly, without a tolerance, so that a difference in rounding shows up as a failure.
void expectSameFields(const APXMediaSizeRect& actual, const APXMediaSizeRect& expected, const std::string& row)
{
    EXPECT_EQ(actual.top, expected.top) << row << ": " << actual;
    EXPECT_EQ(actual.left, expected.left) << row << ": " << actual;
    EXPECT_EQ(actual.bottom, expected.bottom) << row << ": " << actual;
    EXPECT_EQ(actual.right, expected.right) << row << ": " << actual;
}

TEST(APXPPDSize, LetterGivesTheSheetAndTheImageableArea)
{
    // 612 x 792 points with the imageable area 18 36 594 756 (left, bottom,
    // right, top from the sheet's bottom-left corner), in the origin of the
    // imageable area's top-left corner.
    RecordsPPD ppd;
    ASSERT_NE(ppd.get(), nullptr);
    px::Ref<APXPPDSize> size = APXPPDSize::PPDSizeWithCUPSSize(ppd.size("Letter"));
    ppd.close();
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(utf8Of(size->name()), "Letter");
    // The sheet's top is 756 - 792 = -36, its left -18, its bottom 756 and its right 612 - 18 =
    // 594. The page is 756 - 36 = 720 high and 594 - 18 = 576 wide.
    expectSameFields(size->mediaRect(), PXMediaSizeRectMake(-36, -18, 756, 594), "media");
    expectSameFields(size->pageRect(), PXMediaSizeRectMake(0, 0, 720, 576), "page");
    EXPECT_EQ(PXMediaSizeRectGetWidth(size->mediaRect()), 612);
    EXPECT_EQ(PXMediaSizeRectGetHeight(size->mediaRect()), 792);

    // The dictionary form is what the record holds.
    auto* media = dynamic_cast<px::Dictionary*>(size->properties()->objectForKey(PX_STR("mediaRect")));
    ASSERT_NE(media, nullptr);
    EXPECT_TRUE(media->isEqual(PXDictionaryFromPXMediaSizeRect(size->mediaRect()).get()));
    EXPECT_EQ(size->properties()->count(), 3);
}

TEST(APXPPDSize, DifferencesAreTakenInSinglePrecision)
{
    // ThinMargins: 612 x 792 with 0.1-point margins (0.1 0.1 611.9 791.9).
    // 612 - 0.1 rounds differently in float than in double, so the fixture
    // tells the two apart.
    RecordsPPD ppd;
    ASSERT_NE(ppd.get(), nullptr);
    px::Ref<APXPPDSize> size = APXPPDSize::initWithCUPSSize(ppd.size("ThinMargins"));
    ASSERT_NE(size, nullptr);
    const float width = 612, length = 792, left = 0.1f, bottom = 0.1f, right = 611.9f, top = 791.9f;
    // Makes sure the chosen numbers really separate the two precisions; if they agreed, the checks
    // below would pass with either arithmetic.
    ASSERT_NE(double(width - left), double(width) - double(left));
    // Each difference is taken in float and only then widened. Widening the operands first would
    // give a different right edge.
    expectSameFields(size->mediaRect(),
        PXMediaSizeRectMake(double(top - length), double(-left), double(top), double(width - left)), "media");
    expectSameFields(size->pageRect(), PXMediaSizeRectMake(0, 0, double(top - bottom), double(right - left)), "page");
}

TEST(APXPPDSize, CustomSizeWithoutDimensions)
{
    // libcups lists the custom page size with all dimensions 0.
    RecordsPPD ppd;
    ASSERT_NE(ppd.get(), nullptr);
    px::Ref<APXPPDSize> size = APXPPDSize::initWithCUPSSize(ppd.size("Custom"));
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(utf8Of(size->name()), "Custom");
    EXPECT_TRUE(PXMediaSizeRectIsEmpty(size->mediaRect()));
    EXPECT_TRUE(PXMediaSizeRectIsEmpty(size->pageRect()));
}

TEST(APXPPDSize, NameThatIsNotUTF8IsTheLastEntryLeftOut)
{
    RecordsPPD ppd;
    ASSERT_NE(ppd.get(), nullptr);
    // The name is an array inside the structure, so this copy can be altered without touching the
    // open PPD.
    ppd_size_t size = *ppd.size("Letter");
    // In UTF-8, 0xc3 must be followed by a continuation byte, and the "t" after it is not one.
    size.name[1] = '\xc3';
    px::Ref<APXPPDSize> record = APXPPDSize::initWithCUPSSize(&size);
    ASSERT_NE(record, nullptr);
    // Both rectangles are stored before the name, so they remain when it is rejected.
    EXPECT_EQ(record->properties()->count(), 2);
    EXPECT_EQ(record->name(), nullptr);
    expectSameFields(record->pageRect(), PXMediaSizeRectMake(0, 0, 720, 576), "page");
}

TEST(APXPPDSize, EqualityAndPlainRecords)
{
    RecordsPPD first;
    RecordsPPD second;
    ASSERT_TRUE(first.get() && second.get());
    px::Ref<APXPPDSize> a = APXPPDSize::initWithCUPSSize(first.size("Letter"));
    px::Ref<APXPPDSize> b = APXPPDSize::initWithCUPSSize(second.size("Letter"));
    px::Ref<APXPPDSize> thin = APXPPDSize::initWithCUPSSize(first.size("ThinMargins"));
    EXPECT_TRUE(a->isEqual(b.get()));
    EXPECT_EQ(a->hash(), b->hash());
    // Both sheets are 612 x 792, so the margins and the name make the difference.
    EXPECT_FALSE(a->isEqual(thin.get()));

    px::Ref<APXPPDSize> plain = APXPPDSize::init();
    // Without properties the rectangles read as zero, while the name reads as null.
    expectSameFields(plain->mediaRect(), kPXMediaSizeRectZero, "plain media");
    expectSameFields(plain->pageRect(), kPXMediaSizeRectZero, "plain page");
    EXPECT_EQ(plain->name(), nullptr);
    EXPECT_EQ(APXPPDSize::PPDSizeWithCUPSSize(nullptr), nullptr);
    EXPECT_EQ(a->description()->utf8().rfind("<APXPPDSize: 0x", 0), 0u);
}

} // namespace
