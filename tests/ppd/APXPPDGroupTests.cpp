/*
 * Builds group records from the CUPS groups of a PPD fixture and checks what the records keep.
 * Both ways of making one from a CUPS group are used, and the results are read through the
 * accessors and the property dictionary. Entries are filled in a fixed order and filling stops at
 * the first invalid text, so the order decides what survives. The options inside are option
 * records with their own choices.
 */
#include <PXCore/ppd/APXPPDGroup.h>

#include "ppd/RecordsFixture.h"

#include <gtest/gtest.h>

namespace {

std::string utf8Of(const px::Object* object) { return object ? object->description()->utf8() : "(null)"; }

TEST(APXPPDGroup, CopiesTextNameAndOptionsInFileOrder)
{
    RecordsPPD ppd;
    ASSERT_NE(ppd.get(), nullptr);
    // The record is made before the PPD is closed and read only afterwards, so the checks below
    // depend on copied data rather than on libcups memory.
    px::Ref<APXPPDGroup> group = APXPPDGroup::PPDGroupWithCUPSGroup(ppd.group("General"));
    ppd.close();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(utf8Of(group->name()), "General");
    EXPECT_EQ(utf8Of(group->text()), "General Options");
    ASSERT_EQ(group->optionCount(), 4u);
    ASSERT_NE(group->options(), nullptr);
    EXPECT_TRUE(group->options()->isMutable());
    const char* expected[] = { "PageSize", "InputSlot", "MediaType", "Resolution" };
    for (uint32_t index = 0; index < group->optionCount(); ++index) {
        // The checked cast proves the class of every element, which is what allows the unchecked
        // cast of element 0 below.
        auto* option = dynamic_cast<APXPPDOption*>(group->options()->objectAtIndex(index));
        ASSERT_NE(option, nullptr) << index;
        EXPECT_EQ(utf8Of(option->name()), expected[index]);
    }
    // The options inside are full records, choices included.
    auto* pageSize = static_cast<APXPPDOption*>(group->options()->objectAtIndex(0));
    EXPECT_NE(pageSize->choiceForName(PX_STR("Custom.4x6in")), nullptr);
}

TEST(APXPPDGroup, GroupWithoutOptions)
{
    RecordsPPD ppd;
    ASSERT_NE(ppd.get(), nullptr);
    px::Ref<APXPPDGroup> group = APXPPDGroup::initWithCUPSGroup(ppd.group("Empty"));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(utf8Of(group->text()), "Nothing Here");
    ASSERT_NE(group->options(), nullptr);
    // A group with no options still holds an empty array, whereas a plain record returns null from
    // options(); optionCount() is 0 for both.
    EXPECT_EQ(group->options()->count(), 0);
    EXPECT_EQ(group->optionCount(), 0u);
}

TEST(APXPPDGroup, TextThatIsNotUTF8LeavesNoProperties)
{
    // The Finishing group's text is "Fin\xe4shing"; text comes first, so the
    // dictionary is empty although the name and the options are valid.
    RecordsPPD ppd;
    ASSERT_NE(ppd.get(), nullptr);
    px::Ref<APXPPDGroup> group = APXPPDGroup::initWithCUPSGroup(ppd.group("Finishing"));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->properties()->count(), 0) << utf8Of(group->properties());
    EXPECT_EQ(group->name(), nullptr);
    EXPECT_EQ(group->options(), nullptr);
    EXPECT_EQ(group->optionCount(), 0u);
}

TEST(APXPPDGroup, EqualityAcrossFilesAndAgainstOtherRecords)
{
    RecordsPPD first;
    RecordsPPD second;
    // Two separate opens give distinct CUPS structures, so equality has to come from the contents
    // and not from addresses.
    ASSERT_TRUE(first.get() && second.get());
    px::Ref<APXPPDGroup> a = APXPPDGroup::initWithCUPSGroup(first.group("General"));
    px::Ref<APXPPDGroup> b = APXPPDGroup::initWithCUPSGroup(second.group("General"));
    px::Ref<APXPPDGroup> empty = APXPPDGroup::initWithCUPSGroup(first.group("Empty"));
    EXPECT_TRUE(a->isEqual(b.get()));
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_FALSE(a->isEqual(empty.get()));
    px::Ref<APXPPDOption> option = APXPPDOption::init();
    // Both records now hold the same property dictionary, so only their classes differ. Each
    // direction is checked because the receiver decides the comparison.
    option->setProperties(a->properties());
    EXPECT_FALSE(a->isEqual(option.get()));
    EXPECT_FALSE(option->isEqual(a.get()));
}

TEST(APXPPDGroup, PlainRecordHasNothing)
{
    px::Ref<APXPPDGroup> group = APXPPDGroup::init();
    EXPECT_EQ(group->options(), nullptr);
    EXPECT_EQ(group->optionCount(), 0u);
    EXPECT_EQ(group->name(), nullptr);
    // A null group gives a null record, not an empty one like init().
    EXPECT_EQ(APXPPDGroup::PPDGroupWithCUPSGroup(nullptr), nullptr);
}

} // namespace
