/*
 * Collects a record's entries in a builder, makes the dictionary from them, and compares, hashes
 * and describes records through it. Once m_ended is set it is never cleared, so each add method
 * checks it first and a builder serves one record.
 */
#include "ppd/PPDRecordProperties.h"

#include <cstring>

namespace PPDRecordProperties {

void Builder::addText(px::String* key, const char* text, size_t fieldSize)
{
    if (m_ended)
        return;
    if (!text) {
        m_ended = true;
        return;
    }
    // strnlen stops at the NUL or at fieldSize, whichever comes first, so a full field is not read
    // past its end.
    addString(key, px::String::withUTF8(std::string_view(text, strnlen(text, fieldSize))));
}

void Builder::addText(px::String* key, const char* text)
{
    if (m_ended)
        return;
    if (!text) {
        m_ended = true;
        return;
    }
    addString(key, px::String::withUTF8(text));
}

void Builder::addString(px::String* key, px::Ref<px::String> string)
{
    // A null string here means the bytes were not valid UTF-8.
    if (!string) {
        m_ended = true;
        return;
    }
    m_entries.emplace_back(key, std::move(string));
}

void Builder::addObject(px::String* key, px::Object* value)
{
    if (m_ended)
        return;
    m_entries.emplace_back(key, value);
}

px::Ref<px::Dictionary> Builder::makeDictionary() const
{
    // Parallel arrays of borrowed pointers: m_entries owns the values and must stay unchanged
    // until the dictionary is made.
    std::vector<const void*> keys;
    std::vector<const void*> values;
    keys.reserve(m_entries.size());
    values.reserve(m_entries.size());
    for (const auto& [key, value] : m_entries) {
        keys.push_back(key);
        values.push_back(value.get());
    }
    // These callbacks copy the keys and retain the values, so the dictionary outlives the builder.
    return px::Dictionary::dictionaryWithValues(keys.data(), values.data(), static_cast<px::Index>(keys.size()),
        &kCFCopyStringDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
}

bool equal(const px::Dictionary* a, const px::Dictionary* b) { return px::objectsEqual(a, b); }

px::HashCode hash(const px::Dictionary* properties) { return properties ? properties->hash() : 0; }

px::Ref<px::String> describe(const px::String* baseDescription, const px::Dictionary* properties)
{
    return px::String::withFormat("%@ %@", baseDescription, properties);
}

} // namespace PPDRecordProperties
