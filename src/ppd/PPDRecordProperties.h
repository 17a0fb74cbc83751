// What the PPD record classes share: making a property dictionary from
// libcups texts, reading typed entries back, and comparing, hashing and
// describing a record by its dictionary.
#pragma once

#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/String.h>

#include <cstddef>
#include <vector>

namespace PPDRecordProperties {

// Collects entries in order and makes the immutable property dictionary. The
// first text that is not valid UTF-8 ends the dictionary: that entry and
// every later one are left out, so a record holds only what came before.
class Builder {
public:
    explicit Builder(size_t capacity) { m_entries.reserve(capacity); }

    // A libcups text field of `fieldSize` bytes, NUL-terminated within it
    // (a field without a NUL is read to its end). A null `text` gives no
    // string and ends the dictionary too.
    void addText(px::String* key, const char* text, size_t fieldSize);
    // A NUL-terminated libcups text of any length.
    void addText(px::String* key, const char* text);
    void addObject(px::String* key, px::Object* value);
    // Whether an entry was left out so far.
    bool ended() const { return m_ended; }

    px::Ref<px::Dictionary> makeDictionary() const;

private:
    void addString(px::String* key, px::Ref<px::String> string);

    std::vector<std::pair<px::String*, px::Ref<px::Object>>> m_entries;
    bool m_ended = false;
};

// The entry under `key` when it is of kind T, else null; null for null
// properties.
template <typename T> T* entry(const px::Dictionary* properties, const px::String* key)
{
    return properties ? dynamic_cast<T*>(properties->objectForKey(key)) : nullptr;
}

// Equality of two property dictionaries; two absent ones are equal.
bool equal(const px::Dictionary* a, const px::Dictionary* b);
// 0 for absent properties.
px::HashCode hash(const px::Dictionary* properties);
// "<base description> <properties' description>".
px::Ref<px::String> describe(const px::String* baseDescription, const px::Dictionary* properties);

} // namespace PPDRecordProperties
