/*
 * Checks sorting an array by a list of descriptors, each made of a key path, a direction and a
 * comparison. The first descriptor decides, later ones break ties, and elements that still tie
 * keep their input order. The helpers build small records and turn results into strings or pointer
 * lists for comparison. Other tests cover mixed kinds of values, malformed key paths, and keys an
 * object does not answer.
 */
#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/Boolean.h>
#include <PXCore/foundation/Date.h>
#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/Exception.h>
#include <PXCore/foundation/Null.h>
#include <PXCore/foundation/Number.h>
#include <PXCore/foundation/SortDescriptor.h>
#include <PXCore/foundation/String.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using px::Array;
using px::Dictionary;
using px::Object;
using px::Ref;
using px::SortDescriptor;
using px::String;

Ref<Array> arrayOf(std::initializer_list<Object*> objects) { return Array::arrayWithObjects(objects); }

// The descriptors are often temporaries in the caller's statement, so the returned array must hold
// its own references to them.
Ref<Array> descriptors(std::initializer_list<Ref<SortDescriptor>> list)
{
    Ref<Array> array = Array::mutableArray();
    for (const Ref<SortDescriptor>& descriptor : list)
        array->addObject(descriptor.get());
    return array;
}

// Collects plain pointers, so that results are compared by identity and in order. They own nothing
// and are valid only while something else keeps the elements alive.
std::vector<Object*> elements(const Array* array)
{
    std::vector<Object*> objects;
    for (Object* element : *array)
        objects.push_back(element);
    return objects;
}

// The elements' descriptions, joined by spaces.
std::string describe(const Array* array)
{
    std::string text;
    for (Object* element : *array) {
        if (!text.empty())
            text += ' ';
        text += element->description()->utf8();
    }
    return text;
}

// Makes an element with a string key and a numeric key, so a test can sort by either or by both.
Ref<Dictionary> record(const char* name, int level)
{
    return Dictionary::dictionaryWithEntries(
        {{PX_STR("name"), String::withUTF8(name).get()}, {PX_STR("level"), px::Number::numberWithInt(level).get()}});
}

TEST(SortDescriptorTest, NamesSortByTheChosenStringComparison)
{
    // The option writer sorts option names on themselves with
    // caseInsensitiveCompare:; plain compare: puts capitals first (code units).
    Ref<Array> names = arrayOf({PX_STR("beta"), PX_STR("Gamma"), PX_STR("alpha"), PX_STR("Äpfel"), PX_STR("ALPHA")});
    struct Row {
        const char* name;
        Ref<SortDescriptor> descriptor;
        const char* expected;
    };
    // A null key and "self" both sort the elements themselves. Without regard to case "alpha" and
    // "ALPHA" tie, and "alpha" comes first in both directions because it is first in the input:
    // descending order reverses the comparison, not the finished array. In plain order the code
    // units decide: A (0x41), G (0x47), a (0x61), b (0x62), then Ä (0xC4).
    const Row rows[] = {
        {"case-insensitive, on the objects themselves",
            SortDescriptor::sortDescriptorWithKey(nullptr, true, SortDescriptor::Comparison::CaseInsensitiveCompare),
            "alpha ALPHA beta Gamma Äpfel"},
        {"plain compare, key \"self\"", SortDescriptor::sortDescriptorWithKey(PX_STR("self"), true),
            "ALPHA Gamma alpha beta Äpfel"},
        {"case-insensitive, descending",
            SortDescriptor::sortDescriptorWithKey(PX_STR(""), false, SortDescriptor::Comparison::CaseInsensitiveCompare),
            "Äpfel Gamma beta alpha ALPHA"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Ref<Array> sorted = px::sortedArrayUsingDescriptors(names.get(), descriptors({row.descriptor}).get());
        EXPECT_EQ(describe(sorted.get()), row.expected);
    }
}

TEST(SortDescriptorTest, KeyPathsNumbersByValueAndTieBreaking)
{
    // Records a and d share level 10 but differ in name, which gives the tests below their tie.
    Ref<Dictionary> a = record("b", 10), b = record("a", 9), c = record("c", 2), d = record("a", 10);
    Ref<Array> records = arrayOf({a.get(), b.get(), c.get(), d.get()});

    Ref<Array> byLevel = px::sortedArrayUsingDescriptors(records.get(),
        descriptors({SortDescriptor::sortDescriptorWithKey(PX_STR("level"), true)}).get());
    // 2, 9, 10, 10: numbers by value (not "10" before "2"), equal keys keep
    // their order (a before d).
    std::vector<Object*> expected = {c.get(), b.get(), a.get(), d.get()};
    EXPECT_EQ(elements(byLevel.get()), expected);

    // Level descending puts a and d, both 10, in front. The name then decides between them, "a"
    // before "b", so d overtakes a. The records with 9 and 2 follow.
    Ref<Array> byLevelThenName = px::sortedArrayUsingDescriptors(records.get(),
        descriptors({SortDescriptor::sortDescriptorWithKey(PX_STR("level"), false),
            SortDescriptor::sortDescriptorWithKey(PX_STR("name"), true)})
            .get());
    expected = {d.get(), a.get(), b.get(), c.get()};
    EXPECT_EQ(elements(byLevelThenName.get()), expected);

    // A dotted path reads through nested dictionaries.
    Ref<Dictionary> outerA = Dictionary::dictionaryWithEntries({{PX_STR("inner"), a.get()}});
    Ref<Dictionary> outerC = Dictionary::dictionaryWithEntries({{PX_STR("inner"), c.get()}});
    Ref<Array> nested = px::sortedArrayUsingDescriptors(arrayOf({outerA.get(), outerC.get()}).get(),
        descriptors({SortDescriptor::sortDescriptorWithKey(PX_STR("inner.level"), true)}).get());
    // The inner levels are 10 and 2, so the second dictionary moves to the front.
    EXPECT_EQ(nested->objectAtIndex(0), outerC.get());
}

TEST(SortDescriptorTest, MixedKindsOrderByKindThenValue)
{
    // nil first, then numbers and booleans (as 0 and 1) by value, strings,
    // dates; the kinds never compare as contradictions, so the sort is sound.
    Ref<px::Date> date = px::Date::dateWithTimeIntervalSinceReferenceDate(0);
    Ref<px::Number> three = px::Number::numberWithInt(3);
    Ref<px::Number> half = px::Number::numberWithDouble(0.5);
    // The input is shuffled so that each kind has to move. True sorts as 1, between 0.5 and 3, and
    // is also described as "1".
    Ref<Array> values = arrayOf({date.get(), PX_STR("x"), three.get(), px::Null::null(), px::Boolean::trueValue(),
        half.get(), PX_STR("a")});
    Ref<Array> sorted = px::sortedArrayUsingDescriptors(values.get(),
        descriptors({SortDescriptor::sortDescriptorWithKey(nullptr, true)}).get());
    // The date's text is taken from the object itself, so the expectation does not depend on how
    // dates are formatted.
    EXPECT_EQ(describe(sorted.get()), "<null> 0.5 1 3 a x " + date->description()->utf8());
}

TEST(SortDescriptorTest, ContractsOfTheDescriptor)
{
    // A key path with an empty component, in the middle or at the end, gives no descriptor instead
    // of raising.
    EXPECT_FALSE(SortDescriptor::sortDescriptorWithKey(PX_STR("a..b"), true));
    EXPECT_FALSE(SortDescriptor::sortDescriptorWithKey(PX_STR("a."), true));
    // A null array gives a null result, not an empty array.
    EXPECT_FALSE(px::sortedArrayUsingDescriptors(nullptr, nullptr));

    Ref<SortDescriptor> descriptor
        = SortDescriptor::sortDescriptorWithKey(PX_STR("name"), true, SortDescriptor::Comparison::CaseInsensitiveCompare);
    EXPECT_EQ(descriptor->description()->utf8(), "(name, ascending, caseInsensitiveCompare:)");
    Ref<SortDescriptor> reversed = descriptor->reversedSortDescriptor();
    EXPECT_FALSE(reversed->ascending());
    // Equality takes the direction into account. Reversing twice gives a descriptor equal to the
    // first, and equal descriptors need equal hashes.
    EXPECT_FALSE(reversed->isEqual(descriptor.get()));
    EXPECT_TRUE(reversed->reversedSortDescriptor()->isEqual(descriptor.get()));
    EXPECT_EQ(reversed->reversedSortDescriptor()->hash(), descriptor->hash());

    // The names differ in case on purpose: ignoring case "a" comes before "B", while by code units
    // "B" (0x42) would come before "a" (0x61). The levels are equal and play no part.
    Ref<Dictionary> lower = record("a", 1), upper = record("B", 1);
    EXPECT_EQ(descriptor->compareObject(lower.get(), upper.get()), px::OrderedAscending);
    EXPECT_EQ(reversed->compareObject(lower.get(), upper.get()), px::OrderedDescending);

    // No descriptors (or none that are descriptors) keep the order.
    Ref<Array> records = arrayOf({upper.get(), lower.get()});
    // The list holds a string where a descriptor belongs, and it is ignored. Had it been used as a
    // key, the record named "a" would have moved to the front.
    Ref<Array> unchanged = px::sortedArrayUsingDescriptors(records.get(), arrayOf({PX_STR("name")}).get());
    EXPECT_EQ(unchanged->objectAtIndex(0), upper.get());
    // The result is immutable even when nothing was reordered.
    EXPECT_FALSE(unchanged->isMutable());
}

TEST(SortDescriptorTest, MissingKeysRaiseUndefinedKey)
{
    // Strings answer no keys, so a key path into them raises.
    Ref<Array> names = arrayOf({PX_STR("b"), PX_STR("a")});
    // The key is looked up while sorting, not when the descriptor is made, so the exception comes
    // out of the sort call. The failure line after it is reached only if nothing was raised.
    try {
        (void)px::sortedArrayUsingDescriptors(names.get(),
            descriptors({SortDescriptor::sortDescriptorWithKey(PX_STR("length"), true)}).get());
        ADD_FAILURE() << "no exception";
    } catch (const px::Exception& exception) {
        EXPECT_TRUE(exception.isNamed(px::NSUndefinedKeyException)) << exception.what();
    }
}

} // namespace
