/*
 * Checks that a choice record holds keyword and text in a properties dictionary of its own,
 * independent of the libcups file it was made from. The tests take choices from RecordsPPD, turn
 * them into records and read these through name(), text() and properties(). The keyword is entered
 * before the text and the first string that is not UTF-8 ends the dictionary, so a record has two,
 * one or no entries. Equality needs the same class as well as equal properties, while the hash
 * follows the properties alone.
 */
#include <PXCore/foundation/Number.h>
#include <PXCore/ppd/APXPPDAttribute.h>
#include <PXCore/ppd/APXPPDChoice.h>

#include "ppd/RecordsFixture.h"

#include <gtest/gtest.h>

namespace {

// Gives "(null)" for no object, so a failed lookup shows up as a readable difference and not as a
// crash.
std::string utf8Of(const px::Object* object) { return object ? object->description()->utf8() : "(null)"; }

TEST(APXPPDChoice, CopiesKeywordAndText)
{
    RecordsPPD ppd;
    ASSERT_NE(ppd.get(), nullptr);
    px::Ref<APXPPDChoice> choice = APXPPDChoice::initWithCUPSChoice(ppd.choice("InputSlot", "Manual"));
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(utf8Of(choice->name()), "Manual");
    EXPECT_EQ(utf8Of(choice->text()), "Manual Feed");
    EXPECT_EQ(choice->properties()->count(), 2);
    EXPECT_FALSE(choice->properties()->isMutable());
}

TEST(APXPPDChoice, StaysValidAfterItsFileIsClosed)
{
    RecordsPPD ppd;
    ASSERT_NE(ppd.get(), nullptr);
    // The record has to be made before close(), since the choice it is copied from belongs to the
    // open file.
    px::Ref<APXPPDChoice> choice = APXPPDChoice::initWithCUPSChoice(ppd.choice("MediaType", "Plain"));
    ppd.close();
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(utf8Of(choice->name()), "Plain");
    EXPECT_EQ(utf8Of(choice->text()), "Plain Paper");
}

TEST(APXPPDChoice, TextThatIsNotUTF8EndsTheProperties)
{
    // records.ppd gives MediaType Glossy the text "Gl\xe4nzend" in a file
    // declared UTF-8: the dictionary holds the name only.
    RecordsPPD ppd;
    ASSERT_NE(ppd.get(), nullptr);
    px::Ref<APXPPDChoice> choice = APXPPDChoice::initWithCUPSChoice(ppd.choice("MediaType", "Glossy"));
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->properties()->count(), 1) << utf8Of(choice->properties());
    EXPECT_EQ(utf8Of(choice->name()), "Glossy");
    EXPECT_EQ(choice->text(), nullptr);
}

TEST(APXPPDChoice, KeywordThatIsNotUTF8LeavesNoProperties)
{
    // libcups accepts only printable ASCII in choice keywords when it reads a
    // file, so the byte is put into a copy of a real choice, as a caller's own
    // handle might hold it.
    RecordsPPD ppd;
    ASSERT_NE(ppd.get(), nullptr);
    // The keyword is an array inside the struct, so this copy has its own bytes and the file's
    // choice is not touched.
    ppd_choice_t choice = *ppd.choice("InputSlot", "Manual");
    // Turns "Manual" into "Ma", the byte E4 and "ual". In UTF-8 that byte opens a sequence of
    // three, and the "u" after it cannot continue one, so the keyword is invalid.
    choice.choice[2] = '\xe4';
    px::Ref<APXPPDChoice> record = APXPPDChoice::initWithCUPSChoice(&choice);
    ASSERT_NE(record, nullptr);
    // The dictionary exists and is empty. The keyword comes first, so its failure also keeps out
    // the text, although "Manual Feed" itself is valid.
    EXPECT_EQ(record->properties()->count(), 0) << utf8Of(record->properties());
    EXPECT_EQ(record->name(), nullptr);
    EXPECT_EQ(record->text(), nullptr);
}

TEST(APXPPDChoice, EqualityFollowsThePropertiesWithinTheClass)
{
    RecordsPPD first;
    RecordsPPD second;
    ASSERT_TRUE(first.get() && second.get());
    px::Ref<APXPPDChoice> manual = APXPPDChoice::initWithCUPSChoice(first.choice("InputSlot", "Manual"));
    px::Ref<APXPPDChoice> sameManual = APXPPDChoice::initWithCUPSChoice(second.choice("InputSlot", "Manual"));
    px::Ref<APXPPDChoice> plain = APXPPDChoice::initWithCUPSChoice(first.choice("MediaType", "Plain"));
    EXPECT_TRUE(manual->isEqual(sameManual.get()));
    EXPECT_EQ(manual->hash(), sameManual->hash());
    EXPECT_FALSE(manual->isEqual(plain.get()));
    EXPECT_FALSE(manual->isEqual(nullptr));
    // The dictionary has the same contents as the record but is an object of another class, which
    // is enough to differ.
    EXPECT_FALSE(manual->isEqual(manual->properties()));

    // An attribute holding the very same dictionary is still not a choice,
    // either way round.
    px::Ref<APXPPDAttribute> attribute = APXPPDAttribute::init();
    // Both records now share one dictionary. Their hashes agree and isEqual still says no, which
    // is allowed: equal objects need equal hashes, but equal hashes do not make objects equal.
    attribute->setProperties(manual->properties());
    EXPECT_EQ(utf8Of(attribute->name()), "Manual");
    EXPECT_EQ(utf8Of(attribute->text()), "Manual Feed");
    EXPECT_FALSE(manual->isEqual(attribute.get()));
    EXPECT_FALSE(attribute->isEqual(manual.get()));
    EXPECT_EQ(attribute->hash(), manual->hash());
}

TEST(APXPPDChoice, PlainRecordHasNothingUntilPropertiesAreSet)
{
    px::Ref<APXPPDChoice> choice = APXPPDChoice::init();
    // A record from init() has no dictionary at all, unlike one made from an invalid keyword. The
    // accessors must cope with that and give null, the hash is 0, and two such records are equal.
    EXPECT_EQ(choice->properties(), nullptr);
    EXPECT_EQ(choice->name(), nullptr);
    EXPECT_EQ(choice->text(), nullptr);
    EXPECT_EQ(choice->hash(), 0u);
    EXPECT_TRUE(choice->isEqual(APXPPDChoice::init().get()));
    EXPECT_EQ(APXPPDChoice::initWithCUPSChoice(nullptr), nullptr);

    // Properties are kept as given, not copied; entries of another kind give
    // nothing.
    px::Ref<px::Dictionary> properties = px::Dictionary::mutableDictionary();
    properties->setObject(PX_STR("Tray9"), PX_STR("name"));
    // A number under "text" is not a string, so text() gives null and does not convert the 7.
    properties->setObject(px::Number::numberWithInt(7).get(), PX_STR("text"));
    choice->setProperties(properties.get());
    EXPECT_EQ(choice->properties(), properties.get());
    EXPECT_EQ(utf8Of(choice->name()), "Tray9");
    EXPECT_EQ(choice->text(), nullptr);
    // The change is made through the caller's own reference and must be visible in the record,
    // which a copied dictionary would not show.
    properties->setObject(PX_STR("Tray8"), PX_STR("name"));
    EXPECT_EQ(utf8Of(choice->name()), "Tray8");
    choice->setProperties(nullptr);
    EXPECT_EQ(choice->name(), nullptr);
}

TEST(APXPPDChoice, DescriptionIsTheObjectFollowedByTheProperties)
{
    RecordsPPD ppd;
    ASSERT_NE(ppd.get(), nullptr);
    px::Ref<APXPPDChoice> choice = APXPPDChoice::initWithCUPSChoice(ppd.choice("InputSlot", "Manual"));
    std::string description = choice->description()->utf8();
    // The qualified call skips the override and runs the base class description, which yields the
    // object part with class name and address. The full text must be that part, a space and the
    // description of the dictionary.
    std::string prefix = choice->px::Object::description()->utf8() + " ";
    EXPECT_EQ(description.rfind("<APXPPDChoice: 0x", 0), 0u) << description;
    EXPECT_EQ(description, prefix + choice->properties()->description()->utf8());
    EXPECT_NE(description.find("\"Manual Feed\""), std::string::npos) << description;
}

} // namespace
