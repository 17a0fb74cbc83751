/*
 * Checks how an option record is built from a CUPS option and how its choices are then found by
 * keyword. The choices sit in a dictionary keyed by keyword, so duplicates collapse, and
 * choiceForName sends custom values to the entry for Custom before looking them up. Some cases
 * come straight from the fixture's PPD; others alter a local copy of a CUPS structure to reach
 * states the file does not give. The last tests cover equality and records made without a CUPS
 * option.
 */
#include <PXCore/ppd/APXPPDOption.h>

#include "ppd/RecordsFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::string utf8Of(const px::Object* object) { return object ? object->description()->utf8() : "(null)"; }

TEST(APXPPDOption, CopiesKeywordDefaultAndChoices)
{
    RecordsPPD ppd;
    ASSERT_NE(ppd.get(), nullptr);
    // Everything below is read after close(), so the record must own its strings and choices.
    px::Ref<APXPPDOption> option = APXPPDOption::PPDOptionWithCUPSOption(ppd.option("PageSize"));
    ppd.close();
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(utf8Of(option->name()), "PageSize");
    EXPECT_EQ(utf8Of(option->defaultChoiceName()), "Letter");
    auto* choices = dynamic_cast<px::Dictionary*>(option->properties()->objectForKey(PX_STR("choices")));
    ASSERT_NE(choices, nullptr);
    EXPECT_TRUE(choices->isMutable());
    // Letter and ThinMargins from the file, Custom added by libcups for the
    // custom page size.
    EXPECT_EQ(choices->count(), 3) << utf8Of(choices);
    for (const char* keyword : { "Letter", "ThinMargins", "Custom" }) {
        // The keyword is both the dictionary key and the choice's own name, so each choice found
        // must report the keyword it was looked up by.
        APXPPDChoice* choice = option->choiceForName(px::String::withUTF8(keyword).get());
        ASSERT_NE(choice, nullptr) << keyword;
        EXPECT_EQ(utf8Of(choice->name()), keyword);
    }
    EXPECT_EQ(utf8Of(option->choiceForName(PX_STR("Letter"))->text()), "US Letter");
}

TEST(APXPPDOption, ChoiceForNameFindsCustomValuesUnderCustom)
{
    RecordsPPD ppd;
    ASSERT_NE(ppd.get(), nullptr);
    // These references own the records; the table below keeps bare pointers to them and must not
    // outlive them.
    px::Ref<APXPPDOption> pageSize = APXPPDOption::PPDOptionWithCUPSOption(ppd.option("PageSize"));
    px::Ref<APXPPDOption> inputSlot = APXPPDOption::PPDOptionWithCUPSOption(ppd.option("InputSlot"));
    ASSERT_TRUE(pageSize && inputSlot);
    struct Case {
        const char* row;
        APXPPDOption* option;
        // A null reference is a valid value here and stands for a lookup without a keyword.
        px::Ref<px::String> keyword;
        const char* found; // the keyword of the choice found, or null
    };
    // A keyword that starts with "Custom." or "{" is replaced by Custom before the lookup,
    // whatever follows, so "Custom.8.5x11in" and a lone "{" both find Custom. Anything else is
    // looked up as it stands: "A{4}" has its brace at index 1 and finds nothing. InputSlot has no
    // Custom choice, so there even the replaced keyword gives null.
    const Case cases[] = {
        { "a plain keyword", pageSize.get(), PX_STR("ThinMargins"), "ThinMargins" },
        { "Custom itself", pageSize.get(), PX_STR("Custom"), "Custom" },
        { "a custom size", pageSize.get(), PX_STR("Custom.8.5x11in"), "Custom" },
        { "Custom. alone", pageSize.get(), PX_STR("Custom."), "Custom" },
        { "custom parameters", pageSize.get(), PX_STR("{Width=612 Height=792}"), "Custom" },
        { "a lone brace", pageSize.get(), PX_STR("{"), "Custom" },
        { "lower-case custom is looked up unchanged", pageSize.get(), PX_STR("custom.8x10"), nullptr },
        { "the lookup is case-sensitive", pageSize.get(), PX_STR("letter"), nullptr },
        { "Custom without the point is a keyword", pageSize.get(), PX_STR("Custom8x10"), nullptr },
        { "a brace later in the keyword", pageSize.get(), PX_STR("A{4}"), nullptr },
        { "unknown", pageSize.get(), PX_STR("A4"), nullptr },
        { "empty", pageSize.get(), px::String::empty(), nullptr },
        { "no keyword", pageSize.get(), nullptr, nullptr },
        { "a custom size for an option without Custom", inputSlot.get(), PX_STR("Custom.8.5x11in"), nullptr },
        { "parameters for an option without Custom", inputSlot.get(), PX_STR("{Tray=1}"), nullptr },
    };
    for (const Case& row : cases) {
        APXPPDChoice* choice = row.option->choiceForName(row.keyword.get());
        if (row.found)
            EXPECT_EQ(utf8Of(choice ? choice->name() : nullptr), row.found) << row.row;
        else
            EXPECT_EQ(choice, nullptr) << row.row << ": " << utf8Of(choice);
    }
}

TEST(APXPPDOption, LaterChoiceWithTheSameKeywordWins)
{
    // records.ppd lists InputSlot Tray1 twice, "First Tray" then "Tray One Again".
    RecordsPPD ppd;
    ASSERT_NE(ppd.get(), nullptr);
    // Confirms that libcups keeps both Tray1 entries; otherwise the count of 2 below would say
    // nothing about how the record treats duplicates.
    ASSERT_EQ(ppd.option("InputSlot")->num_choices, 3);
    px::Ref<APXPPDOption> option = APXPPDOption::initWithCUPSOption(ppd.option("InputSlot"));
    ASSERT_NE(option, nullptr);
    auto* choices = dynamic_cast<px::Dictionary*>(option->properties()->objectForKey(PX_STR("choices")));
    ASSERT_NE(choices, nullptr);
    // Three choices with two distinct keywords leave two entries, because the second Tray1
    // replaces the first under the same key.
    EXPECT_EQ(choices->count(), 2);
    EXPECT_EQ(utf8Of(option->choiceForName(PX_STR("Tray1"))->text()), "Tray One Again");
}

TEST(APXPPDOption, InvalidTextsEndThePropertiesOrDropTheChoice)
{
    RecordsPPD ppd;
    ASSERT_NE(ppd.get(), nullptr);

    // *DefaultResolution carries a Latin-1 byte: the option ends after its
    // name and so has no choices.
    px::Ref<APXPPDOption> resolution = APXPPDOption::initWithCUPSOption(ppd.option("Resolution"));
    ASSERT_NE(resolution, nullptr);
    // Only the name is stored, since it comes before the default choice; the choices come later
    // and are never reached.
    EXPECT_EQ(resolution->properties()->count(), 1) << utf8Of(resolution->properties());
    EXPECT_EQ(utf8Of(resolution->name()), "Resolution");
    EXPECT_EQ(resolution->defaultChoiceName(), nullptr);
    // Without a choice dictionary the lookup returns null instead of failing.
    EXPECT_EQ(resolution->choiceForName(PX_STR("600dpi")), nullptr);

    // A choice text that is not UTF-8 still leaves the choice findable.
    px::Ref<APXPPDOption> mediaType = APXPPDOption::initWithCUPSOption(ppd.option("MediaType"));
    ASSERT_NE(mediaType, nullptr);
    ASSERT_NE(mediaType->choiceForName(PX_STR("Glossy")), nullptr);
    EXPECT_EQ(mediaType->choiceForName(PX_STR("Glossy"))->text(), nullptr);

    // A choice keyword that is not UTF-8 (libcups does not read one from a
    // file, so it is put into a copy of the real option) is left out; the
    // option and its other choices are made.
    ppd_option_t option = *ppd.option("InputSlot");
    std::vector<ppd_choice_t> choices(option.choices, option.choices + option.num_choices);
    // The byte 0xff never occurs in UTF-8. Index 2 is the Manual choice, as the two entries before
    // it are both Tray1.
    choices[2].choice[0] = '\xff';
    // The vector has to stay alive until the record has been made from this pointer.
    option.choices = choices.data();
    px::Ref<APXPPDOption> record = APXPPDOption::initWithCUPSOption(&option);
    ASSERT_NE(record, nullptr);
    auto* stored = dynamic_cast<px::Dictionary*>(record->properties()->objectForKey(PX_STR("choices")));
    ASSERT_NE(stored, nullptr);
    // Of the three choices the two Tray1 entries collapse into one and the altered one is skipped,
    // which leaves 1.
    EXPECT_EQ(stored->count(), 1) << utf8Of(stored);
    EXPECT_NE(record->choiceForName(PX_STR("Tray1")), nullptr);
    EXPECT_EQ(utf8Of(record->defaultChoiceName()), "Tray1");
}

TEST(APXPPDOption, OptionWithoutChoices)
{
    RecordsPPD ppd;
    ASSERT_NE(ppd.get(), nullptr);
    ppd_option_t option = *ppd.option("Staple");
    // The count and the pointer are cleared together, so a null array goes with a count of zero.
    option.num_choices = 0;
    option.choices = nullptr;
    px::Ref<APXPPDOption> record = APXPPDOption::initWithCUPSOption(&option);
    ASSERT_NE(record, nullptr);
    auto* stored = dynamic_cast<px::Dictionary*>(record->properties()->objectForKey(PX_STR("choices")));
    // The dictionary exists even when empty, unlike in an option whose properties ended early.
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->count(), 0);
    EXPECT_EQ(record->choiceForName(PX_STR("True")), nullptr);
}

TEST(APXPPDOption, EqualStructuresGiveEqualRecords)
{
    RecordsPPD first;
    RecordsPPD second;
    ASSERT_TRUE(first.get() && second.get());
    px::Ref<APXPPDOption> a = APXPPDOption::PPDOptionWithCUPSOption(first.option("InputSlot"));
    px::Ref<APXPPDOption> b = APXPPDOption::PPDOptionWithCUPSOption(second.option("InputSlot"));
    px::Ref<APXPPDOption> other = APXPPDOption::PPDOptionWithCUPSOption(first.option("MediaType"));
    first.close();
    second.close();
    EXPECT_TRUE(a->isEqual(b.get()));
    // Equal records must have equal hashes; this is checked before the dictionary of b is changed
    // below.
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_FALSE(a->isEqual(other.get()));

    // The choice dictionary is shared, so changing it changes the record.
    auto* choices = dynamic_cast<px::Dictionary*>(b->properties()->objectForKey(PX_STR("choices")));
    ASSERT_NE(choices, nullptr);
    // Removes one of the two entries, Manual and Tray1, from b only; a keeps both, so the records
    // stop being equal.
    choices->removeObjectForKey(PX_STR("Manual"));
    EXPECT_FALSE(a->isEqual(b.get()));
    EXPECT_EQ(b->choiceForName(PX_STR("Manual")), nullptr);
}

TEST(APXPPDOption, PlainRecordHasNothing)
{
    px::Ref<APXPPDOption> option = APXPPDOption::init();
    EXPECT_EQ(option->name(), nullptr);
    EXPECT_EQ(option->defaultChoiceName(), nullptr);
    // The keyword is redirected to Custom, but a plain record has no choices to search, so the
    // result is still null.
    EXPECT_EQ(option->choiceForName(PX_STR("Custom.1x1")), nullptr);
    EXPECT_EQ(APXPPDOption::PPDOptionWithCUPSOption(nullptr), nullptr);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and ignores the address, which varies between runs.
    EXPECT_EQ(option->description()->utf8().rfind("<APXPPDOption: 0x", 0), 0u);
}

} // namespace
