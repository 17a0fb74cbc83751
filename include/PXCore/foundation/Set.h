// px::Set: an unordered collection of distinct objects (by isEqual and
// hash), one class for immutable and mutable sets (a flag set at creation).
// Objects are retained while the set holds them.
//
// Errors: editing an immutable set, or adding a null object, raises
// "NSInvalidArgumentException". A set is not synchronised: a mutable one is
// used by one thread at a time; an immutable one may be read from any number
// of threads. Enumeration order is that of insertion, except that removing
// an object moves the last object into its place.
#pragma once

#include <PXCore/foundation/Object.h>

#include <functional>
#include <initializer_list>
#include <memory>

namespace px {

class Array;
class HashTable;

class Set : public Object {
public:
    ~Set() override;

    // The empty immutable set.
    static Ref<Set> set();
    // Immutable sets; duplicates collapse into the first of them. A null
    // object raises "NSInvalidArgumentException"; a null array gives the
    // empty set.
    static Ref<Set> setWithObjects(std::initializer_list<Object*> objects);
    static Ref<Set> setWithArray(const Array* array);
    static Ref<Set> mutableSet(Index capacity = 0);

    // An immutable copy (this set itself when it is immutable) and a
    // mutable copy.
    Ref<Set> copy() const;
    Ref<Set> mutableCopy() const;

    bool isMutable() const { return m_mutable; }
    Index count() const;
    bool isEmpty() const { return count() == 0; }

    bool containsObject(const Object* object) const { return member(object) != nullptr; }
    // The object of the set equal to `object`, borrowed; null when none.
    Object* member(const Object* object) const;
    // Some object of the set; null when it is empty.
    Object* anyObject() const;
    // A new array of the objects, in enumeration order.
    Ref<Array> allObjects() const;
    void forEach(const std::function<void(Object* object)>& visitor) const;
    bool isSubsetOfSet(const Set* other) const;

    // Adding an object equal to one already present keeps the present one.
    void addObject(Object* object);
    void addObjectsFromArray(const Array* array);
    void removeObject(const Object* object);
    void removeAllObjects();

    // "{(\n    a,\n    b\n)}", in enumeration order, elements described as
    // in an array.
    Ref<String> description() const override;
    Ref<String> descriptionWithIndent(unsigned level) const;
    // Equal to another Set with the same count whose every object is a
    // member of this one.
    bool isEqual(const Object* other) const override;
    bool isEqualToSet(const Set* other) const;
    // The count.
    HashCode hash() const override;
    const char* className() const override;
    TypeID typeID() const override;
    static TypeID staticTypeID();

private:
    explicit Set(bool isMutable);

    void raiseIfImmutable() const;
    Ref<Set> cloneWithMutability(bool isMutable) const;
    Object* objectAt(Index index) const;

    std::unique_ptr<HashTable> m_table;
    bool m_mutable;
};

} // namespace px
