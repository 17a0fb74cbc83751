// px::Array: an ordered run of values, one class for immutable and mutable
// arrays (a flag set at creation), as the platform has it.
//
// The values are `const void*`, handled by the array's callbacks
// (CFArrayCallBacks): `retain` when a value is stored, `release` when it is
// removed or the array goes away, `equal` for searching and comparison,
// `copyDescription` for the description. Null callbacks (or a null callback
// record) mean raw pointers: not retained, compared by address. The standard
// record for objects is kCFTypeArrayCallBacks; the C++ face below (the
// …Object… operations) assumes values are px::Object pointers and every array
// it creates uses that record.
//
// Errors on the C++ face: an index outside the array raises
// "NSRangeException"; editing an immutable array or storing a null object
// raises "NSInvalidArgumentException". (The C face, CFArray.h, never raises:
// it does nothing and returns 0 or null instead.)
//
// An array is not synchronised: a mutable array is used by one thread at a
// time; an immutable one may be read from any number of threads. Editing an
// array invalidates its iterators.
#pragma once

#include <PXCore/foundation/CFBase.h>
#include <PXCore/foundation/Object.h>

#include <functional>
#include <initializer_list>
#include <vector>

extern "C" {

typedef const void* (*CFArrayRetainCallBack)(CFAllocatorRef allocator, const void* value);
typedef void (*CFArrayReleaseCallBack)(CFAllocatorRef allocator, const void* value);
typedef const px::String* (*CFArrayCopyDescriptionCallBack)(const void* value);
typedef Boolean (*CFArrayEqualCallBack)(const void* value1, const void* value2);

typedef struct {
    CFIndex version;
    CFArrayRetainCallBack retain;
    CFArrayReleaseCallBack release;
    CFArrayCopyDescriptionCallBack copyDescription;
    CFArrayEqualCallBack equal;
} CFArrayCallBacks;

typedef void (*CFArrayApplierFunction)(const void* value, void* context);
typedef CFComparisonResult (*CFComparatorFunction)(const void* value1, const void* value2, void* context);

// Values are objects: CFRetain, CFRelease, CFCopyDescription, CFEqual.
extern const CFArrayCallBacks kCFTypeArrayCallBacks;

} // extern "C"

namespace px {

class Array : public Object {
public:
    ~Array() override;

    // ---- Creation (objects) -----------------------------------------------------
    // The empty immutable array.
    static Ref<Array> array();
    // Immutable arrays of the given objects. A null object raises
    // "NSInvalidArgumentException".
    static Ref<Array> arrayWithObjects(std::initializer_list<Object*> objects);
    static Ref<Array> arrayWithObjects(Object* const* objects, Index count);
    static Ref<Array> arrayWithArray(const Array* other);
    // A new empty mutable array; `capacity` is a hint (0: none), not a limit.
    static Ref<Array> mutableArray(Index capacity = 0);

    // ---- Creation (values) ---------------------------------------------------------
    // The callback record is copied; null means raw pointers.
    static Ref<Array> arrayWithValues(const void* const* values, Index count, const CFArrayCallBacks* callBacks);
    static Ref<Array> mutableArrayWithCallBacks(const CFArrayCallBacks* callBacks, Index capacity = 0);

    // An immutable copy (this array itself when it is immutable) and a
    // mutable copy; both keep the callbacks and hold their own references
    // to the values.
    Ref<Array> copy() const;
    Ref<Array> mutableCopy() const;

    bool isMutable() const { return m_mutable; }
    const CFArrayCallBacks& callBacks() const { return m_callBacks; }

    Index count() const { return static_cast<Index>(m_values.size()); }
    bool isEmpty() const { return m_values.empty(); }

    // ---- Objects ---------------------------------------------------------------------
    // The object at `index`, borrowed while the array holds it.
    Object* objectAtIndex(Index index) const;
    // Null when the array is empty.
    Object* firstObject() const;
    Object* lastObject() const;
    // The first index of an object equal to `object` (isEqual), or NotFound.
    Index indexOfObject(const Object* object) const;
    // The first index of `object` itself, or NotFound.
    Index indexOfObjectIdenticalTo(const Object* object) const;
    bool containsObject(const Object* object) const;

    void addObject(Object* object);
    void addObjectsFromArray(const Array* other);
    // `index` may equal count() (appends).
    void insertObject(Object* object, Index index);
    void replaceObjectAtIndex(Index index, Object* object);
    void removeObjectAtIndex(Index index);
    void removeLastObject();
    // Removes every object equal to `object`.
    void removeObject(const Object* object);
    void removeAllObjects();

    // Stable sorts: equal elements keep their order.
    using Comparator = std::function<ComparisonResult(Object* a, Object* b)>;
    void sortUsingComparator(const Comparator& comparator);
    Ref<Array> sortedArrayUsingComparator(const Comparator& comparator) const;
    // Sorts strings by String::compare and numbers by Number::compare; any
    // other pair of objects by their descriptions.
    Ref<Array> sortedArrayUsingCompare() const;
    // Sorts strings by String::caseInsensitiveCompare; any other pair of
    // objects by their descriptions, compared the same way.
    Ref<Array> sortedArrayUsingCaseInsensitiveCompare() const;

    // The descriptions of the elements joined by `separator` (null: none).
    Ref<String> componentsJoinedByString(const String* separator) const;

    // Iteration over the objects: `for (Object* object : *array)`.
    class Iterator {
    public:
        explicit Iterator(const void* const* position)
            : m_position(position)
        {
        }
        Object* operator*() const { return const_cast<Object*>(static_cast<const Object*>(*m_position)); }
        Iterator& operator++()
        {
            ++m_position;
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_position == other.m_position; }
        bool operator!=(const Iterator& other) const { return m_position != other.m_position; }

    private:
        const void* const* m_position;
    };
    Iterator begin() const { return Iterator(m_values.data()); }
    Iterator end() const { return Iterator(m_values.data() + m_values.size()); }

    // ---- Values, as the C face sees them ------------------------------------------------
    // Ranges must lie inside the array and indexes below count() (insertion:
    // up to count()); otherwise "NSRangeException".
    const void* valueAtIndex(Index index) const;
    void getValues(Range range, const void** values) const;
    Index firstIndexOfValue(Range range, const void* value) const;
    Index lastIndexOfValue(Range range, const void* value) const;
    bool containsValue(Range range, const void* value) const;
    Index countOfValue(Range range, const void* value) const;
    void applyFunction(Range range, CFArrayApplierFunction applier, void* context) const;

    void appendValue(const void* value);
    void insertValueAtIndex(Index index, const void* value);
    void setValueAtIndex(Index index, const void* value);
    void removeValueAtIndex(Index index);
    void removeAllValues();
    // Replaces the values of `range` with `newCount` values (retained).
    void replaceValues(Range range, const void* const* newValues, Index newCount);
    void appendArray(const Array* other, Range otherRange);
    void exchangeValuesAtIndices(Index index1, Index index2);
    // A stable sort of `range` by `comparator`.
    void sortValues(Range range, CFComparatorFunction comparator, void* context);

    // ---- Object ------------------------------------------------------------------
    // The old-style text form: "(\n    a,\n    \"b c\"\n)", strings quoted
    // when they hold anything but letters, digits and _$/:.-, nested
    // containers indented by four spaces per level.
    Ref<String> description() const override;
    // The same, for an array nested `level` deep.
    Ref<String> descriptionWithIndent(unsigned level) const;
    // Equal to another Array of the same count whose values are pairwise
    // equal by this array's `equal` callback.
    bool isEqual(const Object* other) const override;
    bool isEqualToArray(const Array* other) const;
    // The count.
    HashCode hash() const override;
    const char* className() const override;
    TypeID typeID() const override;
    static TypeID staticTypeID();

private:
    Array(bool isMutable, const CFArrayCallBacks* callBacks);

    void raiseIfImmutable() const;
    void checkIndex(Index index, Index limit) const;
    void checkRange(Range range) const;
    static void raiseIfNull(const Object* object);
    const void* retainValue(const void* value) const;
    void releaseValue(const void* value) const;
    bool valuesEqual(const void* a, const void* b) const;

    std::vector<const void*> m_values;
    CFArrayCallBacks m_callBacks;
    bool m_mutable;
};

} // namespace px
