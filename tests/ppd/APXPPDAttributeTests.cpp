/*
 * Checks that an attribute record copies name, spec, text and value from a libcups attribute into
 * a properties dictionary and reads them back from there. The entries are made in that order, and
 * the first text that is not UTF-8 ends the dictionary, so a record may hold fewer than four.
 * RecordsPPD supplies the open file, and its handle must be checked before attributes are taken
 * from it. Equality and hash follow the contents of the dictionary.
 */
#include <PXCore/ppd/APXPPDAttribute.h>

#include "ppd/RecordsFixture.h"

#include <gtest/gtest.h>

namespace {

// Keeps an absent entry apart from an empty one: no object gives "(null)", an empty string gives
// "".
std::string utf8Of(const px::Object* object) { return object ? object->description()->utf8() : "(null)"; }

TEST(APXPPDAttribute, CopiesTheFourFields)
{
    RecordsPPD ppd;
    ASSERT_NE(ppd.get(), nullptr);
    struct Case {
        const char* row;
        const char* name;
        const char* spec;
        // Expected entries; null where the dictionary has ended.
        const char* expectedSpec;
        const char* expectedText;
        const char* expectedValue;
    };
    const Case cases[] = {
        { "every field", "zpxFinish", "Matte", "Matte", "Matte Finish", "matte" },
        { "no specifier and no text: empty strings", "FormatVersion", nullptr, "", "", "4.3" },
        { "a specifier without text", "ParamCustomPageSize", "Width", "Width", "", "1 points 36 1008" },
        { "text that is not UTF-8 ends the dictionary", "zpxFinish", "Satin", "Satin", nullptr, nullptr },
    };
    // The records are collected first and checked after close(), so one that kept a pointer into
    // the file would show it here.
    std::vector<px::Ref<APXPPDAttribute>> records;
    for (const Case& row : cases)
        records.push_back(APXPPDAttribute::PPDAttributeWithCUPSAttribute(ppd.attribute(row.name, row.spec)));
    ppd.close();
    for (size_t index = 0; index < records.size(); ++index) {
        const Case& row = cases[index];
        const px::Ref<APXPPDAttribute>& attribute = records[index];
        ASSERT_NE(attribute, nullptr) << row.row;
        EXPECT_EQ(utf8Of(attribute->name()), row.name) << row.row;
        EXPECT_EQ(utf8Of(attribute->spec()), row.expectedSpec ? row.expectedSpec : "(null)") << row.row;
        EXPECT_EQ(utf8Of(attribute->text()), row.expectedText ? row.expectedText : "(null)") << row.row;
        EXPECT_EQ(utf8Of(attribute->value()), row.expectedValue ? row.expectedValue : "(null)") << row.row;
        // The name is expected in all rows and each further entry adds one. Satin stops at its
        // text, which gives 1 + 1 + 0 + 0 = 2, so the value is left out as well.
        px::Index entries
            = 1 + (row.expectedSpec != nullptr) + (row.expectedText != nullptr) + (row.expectedValue != nullptr);
        EXPECT_EQ(attribute->properties()->count(), entries) << row.row;
    }
}

TEST(APXPPDAttribute, AttributeWithoutValueText)
{
    RecordsPPD ppd;
    ASSERT_NE(ppd.get(), nullptr);
    // The struct is copied so that clearing value leaves the file's own attribute as it was. Name,
    // spec and text remain, hence three entries.
    ppd_attr_t attribute = *ppd.attribute("zpxFinish", "Matte");
    attribute.value = nullptr;
    px::Ref<APXPPDAttribute> record = APXPPDAttribute::initWithCUPSAttribute(&attribute);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->properties()->count(), 3);
    EXPECT_EQ(record->value(), nullptr);
}

TEST(APXPPDAttribute, EqualityFollowsTheProperties)
{
    RecordsPPD first;
    RecordsPPD second;
    ASSERT_TRUE(first.get() && second.get());
    // The two files are opened separately, so a and b come from different libcups structs and can
    // be equal only by their contents.
    px::Ref<APXPPDAttribute> a = APXPPDAttribute::initWithCUPSAttribute(first.attribute("zpxFinish", "Matte"));
    px::Ref<APXPPDAttribute> b = APXPPDAttribute::initWithCUPSAttribute(second.attribute("zpxFinish", "Matte"));
    px::Ref<APXPPDAttribute> satin = APXPPDAttribute::initWithCUPSAttribute(first.attribute("zpxFinish", "Satin"));
    EXPECT_TRUE(a->isEqual(b.get()));
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_FALSE(a->isEqual(satin.get()));
    EXPECT_EQ(APXPPDAttribute::initWithCUPSAttribute(nullptr), nullptr);
    // A search with rfind from position 0 can match only at the start, so this asks whether the
    // description begins with the text. The address after 0x varies from run to run.
    EXPECT_EQ(a->description()->utf8().rfind("<APXPPDAttribute: 0x", 0), 0u);
}

} // namespace
