#include <PXCore/foundation/Array.h>

#include <PXCore/foundation/CFArray.h>
#include <PXCore/foundation/String.h>

#include "TypeIDs.h"

extern "C" const CFArrayCallBacks kCFTypeArrayCallBacks = {0, nullptr, nullptr, nullptr, nullptr};

namespace px {

Array::Array(bool isMutable, const CFArrayCallBacks* callBacks)
    : m_callBacks(callBacks ? *callBacks : CFArrayCallBacks {}), m_mutable(isMutable)
{
}
Array::~Array() = default;
Ref<Array> Array::array() { return adopt(new Array(false, &kCFTypeArrayCallBacks)); }
Ref<Array> Array::arrayWithObjects(std::initializer_list<Object*>) { return array(); }
Ref<Array> Array::arrayWithObjects(Object* const*, Index) { return array(); }
Ref<Array> Array::arrayWithArray(const Array*) { return array(); }
Ref<Array> Array::mutableArray(Index) { return adopt(new Array(true, &kCFTypeArrayCallBacks)); }
Ref<Array> Array::arrayWithValues(const void* const*, Index, const CFArrayCallBacks* callBacks)
{
    return adopt(new Array(false, callBacks));
}
Ref<Array> Array::mutableArrayWithCallBacks(const CFArrayCallBacks* callBacks, Index)
{
    return adopt(new Array(true, callBacks));
}
Ref<Array> Array::copy() const { return nullptr; }
Ref<Array> Array::mutableCopy() const { return nullptr; }
Object* Array::objectAtIndex(Index) const { return nullptr; }
Object* Array::firstObject() const { return nullptr; }
Object* Array::lastObject() const { return nullptr; }
Index Array::indexOfObject(const Object*) const { return NotFound; }
Index Array::indexOfObjectIdenticalTo(const Object*) const { return NotFound; }
bool Array::containsObject(const Object*) const { return false; }
void Array::addObject(Object*) {}
void Array::addObjectsFromArray(const Array*) {}
void Array::insertObject(Object*, Index) {}
void Array::replaceObjectAtIndex(Index, Object*) {}
void Array::removeObjectAtIndex(Index) {}
void Array::removeLastObject() {}
void Array::removeObject(const Object*) {}
void Array::removeAllObjects() {}
void Array::sortUsingComparator(const Comparator&) {}
Ref<Array> Array::sortedArrayUsingComparator(const Comparator&) const { return nullptr; }
Ref<Array> Array::sortedArrayUsingCompare() const { return nullptr; }
Ref<Array> Array::sortedArrayUsingCaseInsensitiveCompare() const { return nullptr; }
Ref<String> Array::componentsJoinedByString(const String*) const { return nullptr; }
const void* Array::valueAtIndex(Index) const { return nullptr; }
void Array::getValues(Range, const void**) const {}
Index Array::firstIndexOfValue(Range, const void*) const { return NotFound; }
Index Array::lastIndexOfValue(Range, const void*) const { return NotFound; }
bool Array::containsValue(Range, const void*) const { return false; }
Index Array::countOfValue(Range, const void*) const { return 0; }
void Array::applyFunction(Range, CFArrayApplierFunction, void*) const {}
void Array::appendValue(const void*) {}
void Array::insertValueAtIndex(Index, const void*) {}
void Array::setValueAtIndex(Index, const void*) {}
void Array::removeValueAtIndex(Index) {}
void Array::removeAllValues() {}
void Array::replaceValues(Range, const void* const*, Index) {}
void Array::appendArray(const Array*, Range) {}
void Array::exchangeValuesAtIndices(Index, Index) {}
void Array::sortValues(Range, CFComparatorFunction, void*) {}
Ref<String> Array::description() const { return nullptr; }
Ref<String> Array::descriptionWithIndent(unsigned) const { return nullptr; }
bool Array::isEqual(const Object*) const { return false; }
bool Array::isEqualToArray(const Array*) const { return false; }
HashCode Array::hash() const { return count(); }
const char* Array::className() const { return "Array"; }
TypeID Array::typeID() const { return TypeIDs::Array; }
TypeID Array::staticTypeID() { return TypeIDs::Array; }

} // namespace px

extern "C" {

CFArrayRef CFArrayCreate(CFAllocatorRef, const void**, CFIndex, const CFArrayCallBacks*) { return nullptr; }
CFArrayRef CFArrayCreateCopy(CFAllocatorRef, CFArrayRef) { return nullptr; }
CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef, CFIndex, const CFArrayCallBacks*) { return nullptr; }
CFMutableArrayRef CFArrayCreateMutableCopy(CFAllocatorRef, CFIndex, CFArrayRef) { return nullptr; }
CFIndex CFArrayGetCount(CFArrayRef) { return 0; }
const void* CFArrayGetValueAtIndex(CFArrayRef, CFIndex) { return nullptr; }
void CFArrayGetValues(CFArrayRef, CFRange, const void**) {}
Boolean CFArrayContainsValue(CFArrayRef, CFRange, const void*) { return false; }
CFIndex CFArrayGetFirstIndexOfValue(CFArrayRef, CFRange, const void*) { return kCFNotFound; }
CFIndex CFArrayGetLastIndexOfValue(CFArrayRef, CFRange, const void*) { return kCFNotFound; }
CFIndex CFArrayGetCountOfValue(CFArrayRef, CFRange, const void*) { return 0; }
void CFArrayApplyFunction(CFArrayRef, CFRange, CFArrayApplierFunction, void*) {}
void CFArrayAppendValue(CFMutableArrayRef, const void*) {}
void CFArrayInsertValueAtIndex(CFMutableArrayRef, CFIndex, const void*) {}
void CFArraySetValueAtIndex(CFMutableArrayRef, CFIndex, const void*) {}
void CFArrayRemoveValueAtIndex(CFMutableArrayRef, CFIndex) {}
void CFArrayRemoveAllValues(CFMutableArrayRef) {}
void CFArrayReplaceValues(CFMutableArrayRef, CFRange, const void**, CFIndex) {}
void CFArrayAppendArray(CFMutableArrayRef, CFArrayRef, CFRange) {}
void CFArrayExchangeValuesAtIndices(CFMutableArrayRef, CFIndex, CFIndex) {}
void CFArraySortValues(CFMutableArrayRef, CFRange, CFComparatorFunction, void*) {}
CFTypeID CFArrayGetTypeID(void) { return px::TypeIDs::Array; }

} // extern "C"
