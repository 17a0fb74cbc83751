/*
 * Implements a set of distinct objects as a hash table whose keys are the members and whose values
 * stay null. The set holds one reference per member, taken with CFRetain on insertion and given
 * back with CFRelease on removal, clearing or destruction. Hashing and equality go through CFHash
 * and CFEqual. One class serves both mutable and immutable sets: m_mutable tells them apart, and
 * the public editing methods check it before anything else.
 */
#include <PXCore/foundation/Set.h>

#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/CFBase.h>
#include <PXCore/foundation/Exception.h>
#include <PXCore/foundation/String.h>

#include "ContainerSupport.h"
#include "HashTable.h"
#include "TypeIDs.h"

#include <vector>

namespace px {

Set::Set(bool isMutable)
    : m_table(std::make_unique<HashTable>(CFHash, CFEqual))
    , m_mutable(isMutable)
{
}

Set::~Set()
{
    for (const HashTable::Entry& entry : m_table->takeAll())
        CFRelease(entry.key);
}

Ref<Set> Set::set() { return adopt(new Set(false)); }

Ref<Set> Set::setWithObjects(std::initializer_list<Object*> objects)
{
    Ref<Set> set = mutableSet(static_cast<Index>(objects.size()));
    for (Object* object : objects)
        set->addObject(object);
    // addObject raises on an immutable set, so the set is filled as a mutable one and frozen here.
    // Of several equal objects in the list the first is kept.
    set->m_mutable = false;
    return set;
}

Ref<Set> Set::setWithArray(const Array* array)
{
    // A null array gives an empty set, since addObjectsFromArray ignores null.
    Ref<Set> set = mutableSet(array ? array->count() : 0);
    set->addObjectsFromArray(array);
    set->m_mutable = false;
    return set;
}

Ref<Set> Set::mutableSet(Index capacity)
{
    Ref<Set> set = adopt(new Set(true));
    set->m_table->reserve(capacity);
    return set;
}

Ref<Set> Set::copy() const
{
    // An immutable set can't change any more, so sharing it serves as a copy.
    if (!m_mutable)
        return const_cast<Set*>(this);
    return cloneWithMutability(false);
}

Ref<Set> Set::mutableCopy() const { return cloneWithMutability(true); }

Ref<Set> Set::cloneWithMutability(bool isMutable) const
{
    Ref<Set> clone = adopt(new Set(isMutable));
    clone->m_table->reserve(count());
    for (Index index = 0; index < count(); ++index) {
        const HashTable::Entry& entry = m_table->entryAt(index);
        // The entries are distinct already and carry their hashes, so they go in without a lookup
        // or another hash call. Writing to the table directly also bypasses the mutability check,
        // which would stop addObject on an immutable clone.
        clone->m_table->insert(CFRetain(entry.key), nullptr, entry.hash);
    }
    return clone;
}

Index Set::count() const { return m_table->count(); }

// Returns the stored member, which may be another object than the argument, merely equal to it.
Object* Set::member(const Object* object) const
{
    if (!object)
        return nullptr;
    Index index = m_table->find(object, m_table->hashOf(object));
    return index == NotFound ? nullptr : objectAt(index);
}

Object* Set::anyObject() const { return count() ? objectAt(0) : nullptr; }

Ref<Array> Set::allObjects() const
{
    std::vector<const void*> objects;
    objects.reserve(static_cast<size_t>(count()));
    for (Index index = 0; index < count(); ++index)
        objects.push_back(m_table->entryAt(index).key);
    return Array::arrayWithValues(objects.data(), count(), &kCFTypeArrayCallBacks);
}

void Set::forEach(const std::function<void(Object* object)>& visitor) const
{
    for (Index index = 0; index < count(); ++index)
        visitor(objectAt(index));
}

bool Set::isSubsetOfSet(const Set* other) const
{
    // Members are distinct, so a set with more of them than other can't be contained in it. A null
    // other gives false even for an empty set.
    if (!other || other->count() < count())
        return false;
    for (Index index = 0; index < count(); ++index) {
        if (!other->containsObject(objectAt(index)))
            return false;
    }
    return true;
}

void Set::addObject(Object* object)
{
    raiseIfImmutable();
    if (!object)
        Exception::raise(NSInvalidArgumentException, "Set: attempt to insert a nil object");
    HashCode hash = m_table->hashOf(object);
    // An equal member that is already present stays, and the new object is not retained.
    if (m_table->find(object, hash) != NotFound)
        return;
    // Room is made before CFRetain, so if growing the table throws here, no reference has been
    // taken that would then be lost.
    m_table->reserve(count() + 1);
    m_table->insert(CFRetain(object), nullptr, hash);
}

void Set::addObjectsFromArray(const Array* array)
{
    // Checked ahead of the null test, so an immutable set raises even when there is nothing to
    // add.
    raiseIfImmutable();
    if (!array)
        return;
    for (Object* object : *array)
        addObject(object);
}

void Set::removeObject(const Object* object)
{
    raiseIfImmutable();
    if (!object)
        return;
    Index index = m_table->find(object, m_table->hashOf(object));
    // The entry leaves the table before its reference is dropped, so a member destroyed by this
    // release is no longer in the set.
    if (index != NotFound)
        CFRelease(m_table->remove(index).key);
}

void Set::removeAllObjects()
{
    raiseIfImmutable();
    for (const HashTable::Entry& entry : m_table->takeAll())
        CFRelease(entry.key);
}

Ref<String> Set::description() const { return descriptionWithIndent(0); }

Ref<String> Set::descriptionWithIndent(unsigned level) const
{
    std::u16string text = u"{(\n";
    for (Index index = 0; index < count(); ++index) {
        ContainerSupport::appendIndent(text, level + 1);
        ContainerSupport::appendValue(text, m_table->entryAt(index).key, CFCopyDescription, level + 1);
        // With two members, index 0 gets a comma because 1 < 2, and index 1 gets the bare line
        // break.
        text += index + 1 < count() ? u",\n" : u"\n";
    }
    ContainerSupport::appendIndent(text, level);
    text += u")}";
    return String::withUTF16(text);
}

bool Set::isEqual(const Object* other) const { return isEqualToSet(dynamic_cast<const Set*>(other)); }

bool Set::isEqualToSet(const Set* other) const
{
    if (!other)
        return false;
    // With equal counts and distinct members, a subset leaves nothing over on the other side, so
    // testing one direction is enough. Mutability plays no part.
    return other == this || (other->count() == count() && isSubsetOfSet(other));
}

// Equal sets have equal counts, so this agrees with isEqual whatever the order of the entries.
// Sets of the same size collide, and the hash of a mutable set changes as members come and go.
HashCode Set::hash() const { return static_cast<HashCode>(count()); }

const char* Set::className() const { return "Set"; }

TypeID Set::typeID() const { return TypeIDs::Set; }

TypeID Set::staticTypeID() { return TypeIDs::Set; }

// Callers go on to change the table right after this, so they rely on raise not returning.
void Set::raiseIfImmutable() const
{
    if (!m_mutable)
        Exception::raise(NSInvalidArgumentException, "Set: attempt to mutate an immutable set");
}

Object* Set::objectAt(Index index) const { return const_cast<Object*>(objectFromCF(m_table->entryAt(index).key)); }

} // namespace px
