#include <PXCore/foundation/Set.h>

#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/String.h>

#include "HashTable.h"
#include "TypeIDs.h"

namespace px {

Set::Set(bool isMutable) : m_mutable(isMutable) {}
Set::~Set() = default;
Ref<Set> Set::set() { return adopt(new Set(false)); }
Ref<Set> Set::setWithObjects(std::initializer_list<Object*>) { return set(); }
Ref<Set> Set::setWithArray(const Array*) { return set(); }
Ref<Set> Set::mutableSet(Index) { return adopt(new Set(true)); }
Ref<Set> Set::copy() const { return nullptr; }
Ref<Set> Set::mutableCopy() const { return nullptr; }
Index Set::count() const { return 0; }
Object* Set::member(const Object*) const { return nullptr; }
Object* Set::anyObject() const { return nullptr; }
Ref<Array> Set::allObjects() const { return nullptr; }
void Set::forEach(const std::function<void(Object*)>&) const {}
bool Set::isSubsetOfSet(const Set*) const { return false; }
void Set::addObject(Object*) {}
void Set::addObjectsFromArray(const Array*) {}
void Set::removeObject(const Object*) {}
void Set::removeAllObjects() {}
Ref<String> Set::description() const { return nullptr; }
Ref<String> Set::descriptionWithIndent(unsigned) const { return nullptr; }
bool Set::isEqual(const Object*) const { return false; }
bool Set::isEqualToSet(const Set*) const { return false; }
HashCode Set::hash() const { return 0; }
const char* Set::className() const { return "Set"; }
TypeID Set::typeID() const { return TypeIDs::Set; }
TypeID Set::staticTypeID() { return TypeIDs::Set; }

} // namespace px
