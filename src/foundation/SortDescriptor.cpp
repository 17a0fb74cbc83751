/*
 * Orders objects by the value found at a key path, and sorts arrays by a list of such orderings. A
 * descriptor splits its path into keys once, on creation; valueOf follows them with valueForKey,
 * and compareValues orders two values that have already been read. Values of different kinds are
 * ordered by kind, so mixed contents still sort. sortedArrayUsingDescriptors reads the values up
 * front, sorts indices instead of objects and builds a new array from the result.
 */
#include <PXCore/foundation/SortDescriptor.h>

#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/Boolean.h>
#include <PXCore/foundation/Date.h>
#include <PXCore/foundation/Number.h>
#include <PXCore/foundation/String.h>

#include "TypeIDs.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace px {

namespace {

// The groups that values of different kinds sort into, in their order.
enum class Rank : uint8_t { Nil, Numeric, String, Date, Other };

// A null pointer and a Null object rank alike, so a missing value and an explicit null compare as
// the same.
Rank rankOf(const Object* value)
{
    if (!value)
        return Rank::Nil;
    switch (value->typeID()) {
    case TypeIDs::Null:
        return Rank::Nil;
    case TypeIDs::Number:
    case TypeIDs::Boolean:
        return Rank::Numeric;
    case TypeIDs::String:
        return Rank::String;
    case TypeIDs::Date:
        return Rank::Date;
    default:
        return Rank::Other;
    }
}

// A boolean sorts as the number 0 or 1.
Ref<Number> numericValue(const Object* value)
{
    if (value->typeID() == TypeIDs::Boolean)
        return Number::numberWithInt(static_cast<const Boolean*>(value)->intValue());
    return Ref<Number>(const_cast<Number*>(static_cast<const Number*>(value)));
}

// Unequal ranks settle the order alone: the number 2 comes before the string "1". Past that test
// both values are of one kind, which the static casts below depend on.
ComparisonResult orderValues(const Object* a, const Object* b, SortDescriptor::Comparison comparison)
{
    Rank aRank = rankOf(a);
    Rank bRank = rankOf(b);
    if (aRank != bRank)
        return aRank < bRank ? OrderedAscending : OrderedDescending;
    switch (aRank) {
    case Rank::Numeric:
        // Two numbers are compared directly, without the references or converted objects that
        // numericValue would create.
        if (a->typeID() == TypeIDs::Number && b->typeID() == TypeIDs::Number)
            return static_cast<const Number*>(a)->compare(static_cast<const Number*>(b));
        // The temporary references live to the end of this statement, so the raw pointer from
        // get() stays valid during compare.
        return numericValue(a)->compare(numericValue(b).get());
    case Rank::String: {
        const String* x = static_cast<const String*>(a);
        const String* y = static_cast<const String*>(b);
        return comparison == SortDescriptor::Comparison::CaseInsensitiveCompare ? x->caseInsensitiveCompare(y)
                                                                               : x->compare(y);
    }
    case Rank::Date:
        return static_cast<const Date*>(a)->compare(static_cast<const Date*>(b));
    // Nulls, and kinds without an ordering here, count as equal. The next descriptor then decides,
    // or else the original order.
    case Rank::Nil:
    case Rank::Other:
        return OrderedSame;
    }
    return OrderedSame;
}

ComparisonResult reversed(ComparisonResult order)
{
    return order == OrderedAscending ? OrderedDescending : order == OrderedDescending ? OrderedAscending : OrderedSame;
}

} // namespace

SortDescriptor::SortDescriptor(Ref<String> keyPath, std::vector<Ref<String>> keys, bool ascending,
    Comparison comparison)
    : m_keyPath(std::move(keyPath))
    , m_keys(std::move(keys))
    , m_ascending(ascending)
    , m_comparison(comparison)
{
}

SortDescriptor::~SortDescriptor() = default;

Ref<SortDescriptor> SortDescriptor::sortDescriptorWithKey(const String* keyPath, bool ascending, Comparison comparison)
{
    Ref<String> path;
    std::vector<Ref<String>> keys;
    // A null path, an empty one and "self" leave the keys empty, so the objects themselves are
    // compared.
    if (keyPath && !keyPath->isEmpty() && keyPath->view() != u"self") {
        // The copy keeps the path fixed even if the caller's string is mutable. text is a view
        // into this copy, which outlives the loop.
        path = keyPath->copy();
        std::u16string_view text = path->view();
        size_t begin = 0;
        for (;;) {
            size_t dot = text.find(u'.', begin);
            // For "a.b" the first round finds the dot at 1 and takes "a"; the second starts at 2,
            // finds no dot and takes the rest, "b".
            std::u16string_view key = text.substr(begin, dot == std::u16string_view::npos ? dot : dot - begin);
            // An empty key, as in ".a", "a..b" or "a.", makes the whole path invalid. In the last
            // case begin equals the length, where substr still gives an empty view and doesn't
            // throw.
            if (key.empty())
                return nullptr;
            keys.push_back(String::withUTF16(key));
            if (dot == std::u16string_view::npos)
                break;
            begin = dot + 1;
        }
    }
    return adopt(new SortDescriptor(std::move(path), std::move(keys), ascending, comparison));
}

Ref<SortDescriptor> SortDescriptor::reversedSortDescriptor() const
{
    return adopt(new SortDescriptor(m_keyPath, m_keys, !m_ascending, m_comparison));
}

Ref<Object> SortDescriptor::valueOf(const Object* object) const
{
    Ref<Object> value(const_cast<Object*>(object));
    for (const Ref<String>& key : m_keys) {
        // A null on the way ends the walk, which keeps valueForKey from being called through a
        // null pointer. The value of the last key isn't tested here, because rankOf copes with
        // null.
        if (rankOf(value.get()) == Rank::Nil)
            return nullptr;
        value = value->valueForKey(key.get());
    }
    return value;
}

ComparisonResult SortDescriptor::compareValues(const Object* first, const Object* second) const
{
    ComparisonResult order = orderValues(first, second, m_comparison);
    // Reversing the finished result also reverses the ranks, so nulls come first in ascending
    // order and last in descending order.
    return m_ascending ? order : reversed(order);
}

ComparisonResult SortDescriptor::compareObject(const Object* first, const Object* second) const
{
    return compareValues(valueOf(first).get(), valueOf(second).get());
}

Ref<String> SortDescriptor::description() const
{
    // A descriptor for the path "name" reads "(name, ascending, compare:)".
    return String::withFormat("(%@, %s, %s)", m_keyPath ? m_keyPath.get() : PX_STR("self"),
        m_ascending ? "ascending" : "descending",
        m_comparison == Comparison::CaseInsensitiveCompare ? "caseInsensitiveCompare:" : "compare:");
}

bool SortDescriptor::isEqual(const Object* other) const
{
    auto* descriptor = dynamic_cast<const SortDescriptor*>(other);
    // m_keys is not compared, because it follows entirely from m_keyPath.
    return descriptor && objectsEqual(m_keyPath.get(), descriptor->m_keyPath.get())
        && m_ascending == descriptor->m_ascending && m_comparison == descriptor->m_comparison;
}

HashCode SortDescriptor::hash() const
{
    // Built from the same three fields as isEqual, so equal descriptors hash alike. The shift
    // keeps the comparison out of bit 0, where the direction goes.
    return (m_keyPath ? m_keyPath->hash() : 0) ^ (m_ascending ? 1 : 0) ^ (static_cast<HashCode>(m_comparison) << 1);
}

const char* SortDescriptor::className() const { return "SortDescriptor"; }

Ref<Array> sortedArrayUsingDescriptors(const Array* array, const Array* descriptors)
{
    if (!array)
        return nullptr;
    // These pointers are borrowed from the descriptors array. Elements that aren't sort
    // descriptors are passed over, and if none remain the elements keep their order.
    std::vector<const SortDescriptor*> keys;
    if (descriptors) {
        for (Object* element : *descriptors) {
            if (auto* descriptor = dynamic_cast<const SortDescriptor*>(element))
                keys.push_back(descriptor);
        }
    }

    // Every key of every element is read once, before sorting, so that a
    // comparison costs no key-value reads and an exception leaves nothing
    // half done.
    size_t count = static_cast<size_t>(array->count());
    // One flat table with a row per element: with two keys, the second key of element 3 is at 3 *
    // 2 + 1 = 7.
    std::vector<Ref<Object>> values(count * keys.size());
    for (size_t index = 0; index < count; ++index) {
        for (size_t key = 0; key < keys.size(); ++key)
            values[index * keys.size() + key] = keys[key]->valueOf(array->objectAtIndex(static_cast<Index>(index)));
    }

    std::vector<size_t> order(count);
    // Sorting the indices 0 to count - 1 leaves the table in place, so an index still leads to its
    // row after it has moved.
    std::iota(order.begin(), order.end(), 0);
    // The first descriptor that tells two elements apart decides. Elements that are equal under
    // all of them give false both ways, as a strict ordering requires, and stable_sort keeps them
    // in input order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        for (size_t key = 0; key < keys.size(); ++key) {
            ComparisonResult result = keys[key]->compareValues(values[a * keys.size() + key].get(),
                values[b * keys.size() + key].get());
            if (result != OrderedSame)
                return result == OrderedAscending;
        }
        return false;
    });

    std::vector<Object*> sorted;
    sorted.reserve(count);
    for (size_t index : order)
        sorted.push_back(array->objectAtIndex(static_cast<Index>(index)));
    return Array::arrayWithObjects(sorted.data(), static_cast<Index>(sorted.size()));
}

} // namespace px
