// Building the containers of a property list that is being read. Private to
// the property-list readers.
#pragma once

#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/String.h>

#include <vector>

namespace px {

// The elements of the containers being read, innermost last. A reader
// pushes a container's elements as it reads them and pops them all at once
// into the container when it ends, so that one pair of buffers serves every
// container of a read, however nested. Each element is held with one
// reference until its container takes it; whatever is still held when the
// stack goes (after a failed read) is released.
class PropertyListContainerStack {
public:
    struct Mark {
        size_t keys;
        size_t values;
    };

    explicit PropertyListContainerStack(bool mutableContainers) : m_mutableContainers(mutableContainers) {}
    PropertyListContainerStack(const PropertyListContainerStack&) = delete;
    PropertyListContainerStack& operator=(const PropertyListContainerStack&) = delete;
    ~PropertyListContainerStack()
    {
        for (const void* key : m_keys)
            static_cast<const Object*>(key)->release();
        for (const void* value : m_values)
            static_cast<const Object*>(value)->release();
    }

    Mark mark() const { return {m_keys.size(), m_values.size()}; }

    // Room for `count` more elements or entries, when the count is known:
    // growing the buffers piecemeal costs more than the conversion itself.
    void reserveElements(size_t count) { m_values.reserve(m_values.size() + count); }
    void reserveEntries(size_t count)
    {
        m_keys.reserve(m_keys.size() + count);
        m_values.reserve(m_values.size() + count);
    }

    // An array element.
    void push(Ref<Object> value)
    {
        m_values.push_back(value.get());
        (void)value.leakRef();
    }

    // A dictionary entry.
    void push(Ref<String> key, Ref<Object> value)
    {
        if (m_keys.size() == m_keys.capacity())
            m_keys.reserve(2 * m_keys.size() + 16); // so that the second push_back cannot throw
        m_values.push_back(value.get());
        m_keys.push_back(key.get());
        (void)value.leakRef();
        (void)key.leakRef();
    }

    // The array of the elements pushed since `mark`, which are popped.
    Ref<Array> popArray(Mark mark)
    {
        auto count = static_cast<Index>(m_values.size() - mark.values);
        const void* const* values = m_values.data() + mark.values;
        Ref<Array> array;
        if (m_mutableContainers) {
            array = Array::mutableArray(count);
            for (Index i = 0; i < count; ++i)
                array->appendValue(values[i]);
        } else {
            array = Array::arrayWithValues(values, count, &kCFTypeArrayCallBacks);
        }
        releaseFrom(m_values, mark.values);
        return array;
    }

    // The dictionary of the entries pushed since `mark`, which are popped; a
    // later key replaces an equal earlier one.
    Ref<Dictionary> popDictionary(Mark mark)
    {
        auto count = static_cast<Index>(m_keys.size() - mark.keys);
        const void* const* keys = m_keys.data() + mark.keys;
        const void* const* values = m_values.data() + mark.values;
        Ref<Dictionary> dictionary;
        if (m_mutableContainers) {
            dictionary = Dictionary::mutableDictionary(count);
            for (Index i = 0; i < count; ++i)
                dictionary->setValue(keys[i], values[i]);
        } else {
            dictionary = Dictionary::dictionaryWithValues(keys, values, count, &kCFCopyStringDictionaryKeyCallBacks,
                &kCFTypeDictionaryValueCallBacks);
        }
        releaseFrom(m_keys, mark.keys);
        releaseFrom(m_values, mark.values);
        return dictionary;
    }

private:
    static void releaseFrom(std::vector<const void*>& objects, size_t start)
    {
        for (size_t i = start; i < objects.size(); ++i)
            static_cast<const Object*>(objects[i])->release();
        objects.resize(start);
    }

    std::vector<const void*> m_keys;
    std::vector<const void*> m_values; // array elements and dictionary values
    bool m_mutableContainers;
};

} // namespace px
