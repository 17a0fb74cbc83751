#include <PXCore/foundation/Dictionary.h>

#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/CFDictionary.h>
#include <PXCore/foundation/String.h>

#include "HashTable.h"
#include "TypeIDs.h"

extern "C" {
const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = {0, nullptr, nullptr, nullptr, nullptr, nullptr};
const CFDictionaryKeyCallBacks kCFCopyStringDictionaryKeyCallBacks = {0, nullptr, nullptr, nullptr, nullptr, nullptr};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {0, nullptr, nullptr, nullptr, nullptr};
}

namespace px {

Dictionary::Dictionary(bool isMutable, const CFDictionaryKeyCallBacks* keyCallBacks,
    const CFDictionaryValueCallBacks* valueCallBacks)
    : m_keyCallBacks(keyCallBacks ? *keyCallBacks : CFDictionaryKeyCallBacks {})
    , m_valueCallBacks(valueCallBacks ? *valueCallBacks : CFDictionaryValueCallBacks {})
    , m_mutable(isMutable)
{
}
Dictionary::~Dictionary() = default;
Ref<Dictionary> Dictionary::dictionary() { return adopt(new Dictionary(false, nullptr, nullptr)); }
Ref<Dictionary> Dictionary::dictionaryWithEntries(std::initializer_list<std::pair<const Object*, Object*>>)
{
    return dictionary();
}
Ref<Dictionary> Dictionary::dictionaryWithDictionary(const Dictionary*) { return dictionary(); }
Ref<Dictionary> Dictionary::mutableDictionary(Index) { return adopt(new Dictionary(true, nullptr, nullptr)); }
Ref<Dictionary> Dictionary::dictionaryWithValues(const void* const*, const void* const*, Index,
    const CFDictionaryKeyCallBacks* keyCallBacks, const CFDictionaryValueCallBacks* valueCallBacks)
{
    return adopt(new Dictionary(false, keyCallBacks, valueCallBacks));
}
Ref<Dictionary> Dictionary::mutableDictionaryWithCallBacks(const CFDictionaryKeyCallBacks* keyCallBacks,
    const CFDictionaryValueCallBacks* valueCallBacks, Index)
{
    return adopt(new Dictionary(true, keyCallBacks, valueCallBacks));
}
Ref<Dictionary> Dictionary::copy() const { return nullptr; }
Ref<Dictionary> Dictionary::mutableCopy() const { return nullptr; }
Index Dictionary::count() const { return 0; }
Object* Dictionary::objectForKey(const Object*) const { return nullptr; }
void Dictionary::setObject(Object*, const Object*) {}
void Dictionary::removeObjectForKey(const Object*) {}
void Dictionary::removeAllObjects() {}
void Dictionary::addEntriesFromDictionary(const Dictionary*) {}
Ref<Array> Dictionary::allKeys() const { return nullptr; }
Ref<Array> Dictionary::allValues() const { return nullptr; }
Ref<Array> Dictionary::allKeysForObject(const Object*) const { return nullptr; }
void Dictionary::forEach(const std::function<void(Object*, Object*)>&) const {}
Ref<Object> Dictionary::valueForKey(const String*) const { return nullptr; }
bool Dictionary::getValue(const void*, const void**) const { return false; }
bool Dictionary::containsValue(const void*) const { return false; }
Index Dictionary::countOfValue(const void*) const { return 0; }
void Dictionary::getKeysAndValues(const void**, const void**) const {}
void Dictionary::applyFunction(CFDictionaryApplierFunction, void*) const {}
void Dictionary::addValue(const void*, const void*) {}
void Dictionary::setValue(const void*, const void*) {}
void Dictionary::replaceValue(const void*, const void*) {}
void Dictionary::removeValue(const void*) {}
void Dictionary::removeAllValues() {}
Ref<String> Dictionary::description() const { return nullptr; }
Ref<String> Dictionary::descriptionWithIndent(unsigned) const { return nullptr; }
bool Dictionary::isEqual(const Object*) const { return false; }
bool Dictionary::isEqualToDictionary(const Dictionary*) const { return false; }
HashCode Dictionary::hash() const { return 0; }
const char* Dictionary::className() const { return "Dictionary"; }
TypeID Dictionary::typeID() const { return TypeIDs::Dictionary; }
TypeID Dictionary::staticTypeID() { return TypeIDs::Dictionary; }

} // namespace px

extern "C" {

CFDictionaryRef CFDictionaryCreate(CFAllocatorRef, const void**, const void**, CFIndex,
    const CFDictionaryKeyCallBacks*, const CFDictionaryValueCallBacks*)
{
    return nullptr;
}
CFDictionaryRef CFDictionaryCreateCopy(CFAllocatorRef, CFDictionaryRef) { return nullptr; }
CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex, const CFDictionaryKeyCallBacks*,
    const CFDictionaryValueCallBacks*)
{
    return nullptr;
}
CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef, CFIndex, CFDictionaryRef) { return nullptr; }
CFIndex CFDictionaryGetCount(CFDictionaryRef) { return 0; }
CFIndex CFDictionaryGetCountOfKey(CFDictionaryRef, const void*) { return 0; }
CFIndex CFDictionaryGetCountOfValue(CFDictionaryRef, const void*) { return 0; }
const void* CFDictionaryGetValue(CFDictionaryRef, const void*) { return nullptr; }
Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef, const void*, const void**) { return false; }
Boolean CFDictionaryContainsKey(CFDictionaryRef, const void*) { return false; }
Boolean CFDictionaryContainsValue(CFDictionaryRef, const void*) { return false; }
void CFDictionaryGetKeysAndValues(CFDictionaryRef, const void**, const void**) {}
void CFDictionaryApplyFunction(CFDictionaryRef, CFDictionaryApplierFunction, void*) {}
void CFDictionaryAddValue(CFMutableDictionaryRef, const void*, const void*) {}
void CFDictionarySetValue(CFMutableDictionaryRef, const void*, const void*) {}
void CFDictionaryReplaceValue(CFMutableDictionaryRef, const void*, const void*) {}
void CFDictionaryRemoveValue(CFMutableDictionaryRef, const void*) {}
void CFDictionaryRemoveAllValues(CFMutableDictionaryRef) {}
CFTypeID CFDictionaryGetTypeID(void) { return px::TypeIDs::Dictionary; }

} // extern "C"
