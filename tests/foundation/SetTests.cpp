/*
 * Checks a set whose membership goes by equality of value, not by identity. The tests build equal
 * but separately made strings and numbers, then look at which object the set keeps, how reference
 * counts change on adding, copying and removing, and how sets compare and print.
 */
#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/Exception.h>
#include <PXCore/foundation/Number.h>
#include <PXCore/foundation/Set.h>
#include <PXCore/foundation/String.h>

#include <gtest/gtest.h>

namespace {

using px::Array;
using px::Number;
using px::Ref;
using px::Set;
using px::String;

Ref<String> text(const char* utf8) { return String::withUTF8(utf8); }

TEST(SetTest, EqualObjectsCollapseIntoTheFirst)
{
    Ref<Number> integer = Number::numberWithInt(1);
    // The number 1.0 equals the integer 1 and the second "a" equals the first, so five objects
    // leave three members.
    Ref<Array> array = Array::arrayWithObjects(
        { integer.get(), Number::numberWithDouble(1.0).get(), text("a").get(), text("a").get(), text("b").get() });
    Ref<Set> set = Set::setWithArray(array.get());
    EXPECT_EQ(set->count(), 3);
    // The lookup uses a third number type and gets back the stored object, not the one passed in.
    EXPECT_EQ(set->member(Number::numberWithUnsignedLongLong(1).get()), integer.get());
    EXPECT_TRUE(set->containsObject(text("b").get()));
    EXPECT_FALSE(set->containsObject(text("c").get()));
    EXPECT_EQ(set->member(nullptr), nullptr);
    EXPECT_EQ(set->allObjects()->count(), 3);
    EXPECT_EQ(Set::setWithArray(nullptr)->count(), 0);
}

TEST(SetTest, EditingAndOwnership)
{
    Ref<String> element = text("element");
    Ref<Set> set = Set::mutableSet();
    set->addObject(element.get());
    set->addObject(text("element").get());
    EXPECT_EQ(set->count(), 1);
    // One reference belongs to the variable and one to the set. The equal string added second
    // neither replaced the first nor retained it again.
    EXPECT_EQ(CFGetRetainCount(element.get()), 2);

    Ref<Set> copy = set->mutableCopy();
    EXPECT_EQ(CFGetRetainCount(element.get()), 3);
    // Removal by an equal string drops this set's reference only. The copy keeps its own, so the
    // count goes from 3 to 2.
    set->removeObject(text("element").get());
    EXPECT_EQ(set->count(), 0);
    EXPECT_EQ(CFGetRetainCount(element.get()), 2);
    EXPECT_EQ(copy->anyObject(), element.get());

    Ref<Set> frozen = copy->copy();
    // Copying an immutable set gives back the same object.
    EXPECT_EQ(frozen->copy().get(), frozen.get());
    try {
        frozen->addObject(text("x").get());
        ADD_FAILURE() << "an immutable set took an object";
    } catch (const px::Exception& exception) {
        EXPECT_TRUE(exception.isNamed(px::NSInvalidArgumentException));
    }
    EXPECT_THROW(set->addObject(nullptr), px::Exception);
}

TEST(SetTest, EqualityIgnoresOrder)
{
    // The two sets differ in order and in number type, 2 against 2.0. As they are equal, their
    // hashes must agree too.
    Ref<Set> a = Set::setWithObjects({ text("x").get(), text("y").get(), Number::numberWithInt(2).get() });
    Ref<Set> b = Set::setWithObjects({ Number::numberWithDouble(2.0).get(), text("y").get(), text("x").get() });
    EXPECT_TRUE(a->isEqual(b.get()));
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_TRUE(a->isSubsetOfSet(b.get()));
    Ref<Set> smaller = Set::setWithObjects({ text("x").get() });
    EXPECT_TRUE(smaller->isSubsetOfSet(a.get()));
    EXPECT_FALSE(a->isEqual(smaller.get()));
    // A set is not equal to an array, even one holding the same members.
    EXPECT_FALSE(a->isEqual(a->allObjects().get()));
}

TEST(SetTest, Description)
{
    Ref<Set> set = Set::setWithObjects({ text("one").get(), text("two words").get() });
    // The string with a space is printed in quotes, the plain word without.
    EXPECT_EQ(set->description()->utf8(), "{(\n    one,\n    \"two words\"\n)}");
    Ref<Array> nested = Array::arrayWithObjects({ Set::setWithObjects({ text("x").get() }).get() });
    // A nested set is indented one level deeper, so its member stands eight spaces in.
    EXPECT_EQ(nested->description()->utf8(), "(\n    {(\n        x\n    )}\n)");
}

} // namespace
