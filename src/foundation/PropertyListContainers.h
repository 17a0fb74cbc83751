// Building the containers of a property list that is being read, immutable
// or mutable, from the elements read so far. Private to the property-list
// readers.
#pragma once

#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/String.h>

#include <vector>

namespace px::PropertyListContainers {

inline Ref<Array> makeArray(const std::vector<Ref<Object>>& elements, bool isMutable)
{
    auto count = static_cast<Index>(elements.size());
    if (isMutable) {
        Ref<Array> array = Array::mutableArray(count);
        for (const auto& element : elements)
            array->addObject(element.get());
        return array;
    }
    std::vector<Object*> pointers;
    pointers.reserve(elements.size());
    for (const auto& element : elements)
        pointers.push_back(element.get());
    return Array::arrayWithObjects(pointers.data(), count);
}

// `keys` and `values` pair up by index; a later key replaces an equal
// earlier one.
inline Ref<Dictionary> makeDictionary(const std::vector<Ref<String>>& keys, const std::vector<Ref<Object>>& values,
    bool isMutable)
{
    auto count = static_cast<Index>(keys.size());
    if (isMutable) {
        Ref<Dictionary> dictionary = Dictionary::mutableDictionary(count);
        for (size_t i = 0; i < keys.size(); ++i)
            dictionary->setObject(values[i].get(), keys[i].get());
        return dictionary;
    }
    std::vector<const void*> keyPointers;
    std::vector<const void*> valuePointers;
    keyPointers.reserve(keys.size());
    valuePointers.reserve(values.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        keyPointers.push_back(keys[i].get());
        valuePointers.push_back(values[i].get());
    }
    return Dictionary::dictionaryWithValues(keyPointers.data(), valuePointers.data(), count,
        &kCFCopyStringDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
}

} // namespace px::PropertyListContainers
