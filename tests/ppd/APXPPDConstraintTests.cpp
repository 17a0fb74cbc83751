/*
 * Checks that a constraint record copies option1, choice1, option2 and choice2, in that order,
 * from an entry of the libcups constraint table. As the first string that is not UTF-8 ends the
 * properties dictionary, the number of entries tells how far the copy got. The records are made
 * while RecordsPPD is open and read after it is closed. Equality and hash follow the copied
 * strings.
 */
#include <PXCore/ppd/APXPPDConstraint.h>

#include "ppd/RecordsFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An absent choice reads "(null)" and an omitted one "", which the table below has to tell apart.
std::string utf8Of(const px::Object* object) { return object ? object->description()->utf8() : "(null)"; }

TEST(APXPPDConstraint, CopiesTheTwoPairsInTableOrder)
{
    RecordsPPD ppd;
    ASSERT_NE(ppd.get(), nullptr);
    // The rows of the case table are matched to the constraints by index, so another count would
    // pair them wrongly or run past the table. The test stops here instead.
    ASSERT_EQ(ppd.get()->num_consts, 3);
    std::vector<px::Ref<APXPPDConstraint>> records;
    for (int index = 0; index < ppd.get()->num_consts; ++index)
        records.push_back(APXPPDConstraint::PPDConstraintWithCUPSConstraint(&ppd.get()->consts[index]));
    ppd.close();

    struct Case {
        const char* row;
        // Expected fields; null where the dictionary has ended.
        const char* option1;
        const char* choice1;
        const char* option2;
        const char* choice2;
        px::Index entries;
    };
    // An omitted choice is still an entry, an empty string, so the second row has four. In the
    // third row choice2 cannot be converted, which leaves option1, choice1 and option2: three
    // entries.
    const Case cases[] = {
        { "two choices", "InputSlot", "Manual", "MediaType", "Glossy", 4 },
        { "every choice of the second option: empty", "MediaType", "Glossy", "InputSlot", "", 4 },
        { "a choice that is not UTF-8 ends the dictionary", "Staple", "True", "InputSlot", nullptr, 3 },
    };
    for (size_t index = 0; index < records.size(); ++index) {
        const Case& row = cases[index];
        const px::Ref<APXPPDConstraint>& constraint = records[index];
        ASSERT_NE(constraint, nullptr) << row.row;
        EXPECT_EQ(utf8Of(constraint->option1()), row.option1) << row.row;
        EXPECT_EQ(utf8Of(constraint->choice1()), row.choice1) << row.row;
        EXPECT_EQ(utf8Of(constraint->option2()), row.option2) << row.row;
        EXPECT_EQ(utf8Of(constraint->choice2()), row.choice2 ? row.choice2 : "(null)") << row.row;
        EXPECT_EQ(constraint->properties()->count(), row.entries) << row.row;
    }
}

TEST(APXPPDConstraint, EqualityFollowsTheProperties)
{
    RecordsPPD first;
    RecordsPPD second;
    ASSERT_TRUE(first.get() && second.get());
    // The same constraint is taken from two separately opened files, so a and b can be equal only
    // by their contents.
    px::Ref<APXPPDConstraint> a = APXPPDConstraint::initWithCUPSConstraint(&first.get()->consts[0]);
    px::Ref<APXPPDConstraint> b = APXPPDConstraint::initWithCUPSConstraint(&second.get()->consts[0]);
    px::Ref<APXPPDConstraint> other = APXPPDConstraint::initWithCUPSConstraint(&first.get()->consts[1]);
    EXPECT_TRUE(a->isEqual(b.get()));
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_FALSE(a->isEqual(other.get()));
    EXPECT_EQ(APXPPDConstraint::PPDConstraintWithCUPSConstraint(nullptr), nullptr);
    // A record without properties answers null and does not fail.
    EXPECT_EQ(APXPPDConstraint::init()->option1(), nullptr);
}

} // namespace
