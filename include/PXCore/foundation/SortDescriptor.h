// px::SortDescriptor: one sort key of a list of objects, as the platform's
// sort descriptors describe it: a key path read from each object, a
// direction, and the comparison used on the values.
//
// Values order as follows: nil (null or px::Null) before everything; then
// numbers and booleans (as 0 and 1) by value, NaN first; then strings with
// the descriptor's comparison; then dates by time; objects of other kinds
// compare as the same. Mixed kinds thus still order consistently, so a sort
// never meets a contradiction.
//
// A descriptor never changes once made and may be used from any thread.
#pragma once

#include <PXCore/foundation/Object.h>
#include <PXCore/foundation/String.h>

#include <vector>

namespace px {

class Array;

class SortDescriptor final : public Object {
public:
    // How two strings are compared; numbers and dates always compare by value.
    enum class Comparison {
        Compare, // String::compare with no options
        CaseInsensitiveCompare, // String::caseInsensitiveCompare
    };

    ~SortDescriptor() override;

    // `keyPath` is a dotted key path read with Object::valueForKey on each
    // step; null, empty or "self" sorts the objects themselves. Null when the
    // key path has an empty step ("a..b").
    [[nodiscard]] static Ref<SortDescriptor> sortDescriptorWithKey(const String* keyPath, bool ascending,
        Comparison comparison = Comparison::Compare);

    // The key path as given (null for the objects themselves).
    String* key() const { return m_keyPath.get(); }
    bool ascending() const { return m_ascending; }
    Comparison comparison() const { return m_comparison; }

    // The same descriptor with the other direction.
    [[nodiscard]] Ref<SortDescriptor> reversedSortDescriptor() const;

    // The order of two objects under this descriptor, direction included.
    // Exceptions raised by valueForKey pass through.
    ComparisonResult compareObject(const Object* first, const Object* second) const;
    // The value the descriptor sorts `object` by (null for nil).
    Ref<Object> valueOf(const Object* object) const;
    // The order of two such values, direction included.
    ComparisonResult compareValues(const Object* first, const Object* second) const;

    Ref<String> description() const override;
    bool isEqual(const Object* other) const override;
    HashCode hash() const override;
    const char* className() const override;

private:
    SortDescriptor(Ref<String> keyPath, std::vector<Ref<String>> keys, bool ascending, Comparison comparison);

    Ref<String> m_keyPath;
    std::vector<Ref<String>> m_keys;
    bool m_ascending;
    Comparison m_comparison;
};

// A new immutable array of the elements of `array` sorted by `descriptors`
// (an array of SortDescriptor: the first decides, the next breaks its ties,
// and so on; equal elements keep their order). Each element's keys are read
// once. Null when `array` is null; elements of `descriptors` that are not
// sort descriptors are ignored. Exceptions raised by valueForKey pass through.
[[nodiscard]] Ref<Array> sortedArrayUsingDescriptors(const Array* array, const Array* descriptors);

} // namespace px
