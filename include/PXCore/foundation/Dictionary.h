// px::Dictionary: a hash table from keys to values, one class for immutable
// and mutable dictionaries (a flag set at creation), as the platform has it.
//
// Keys and values are `const void*`, handled by the dictionary's callbacks:
// CFDictionaryKeyCallBacks (retain, release, copyDescription, equal, hash)
// and CFDictionaryValueCallBacks (retain, release, copyDescription, equal).
// A key's `retain` may return a different pointer (kCFCopyStringDictionary-
// KeyCallBacks stores a copy of a string key); that pointer is what the
// dictionary keeps. Null callbacks (or a null record) mean raw pointers: not
// retained, compared and hashed by address, so small integers cast to
// pointers can be keys and values. The C++ face below (the …Object…
// operations) assumes keys and values are px::Object pointers; the
// dictionaries it creates copy string keys and retain everything else.
//
// Enumeration order (allKeys, allValues, forEach, getKeysAndValues) is the
// order of insertion, except that removing an entry moves the last entry
// into its place; it is the same for every enumeration while the dictionary
// is unchanged, and keys and values enumerate in matching order.
//
// Errors on the C++ face: editing an immutable dictionary, or storing a null
// key or value, raises "NSInvalidArgumentException". (The C face,
// CFDictionary.h, never raises.) A dictionary is not synchronised: a mutable
// one is used by one thread at a time; an immutable one may be read from any
// number of threads. The dictionary must not be edited during forEach or
// applyFunction, nor from inside its own callbacks.
#pragma once

#include <PXCore/foundation/CFBase.h>
#include <PXCore/foundation/Object.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

extern "C" {

typedef const void* (*CFDictionaryRetainCallBack)(CFAllocatorRef allocator, const void* value);
typedef void (*CFDictionaryReleaseCallBack)(CFAllocatorRef allocator, const void* value);
typedef const px::String* (*CFDictionaryCopyDescriptionCallBack)(const void* value);
typedef Boolean (*CFDictionaryEqualCallBack)(const void* value1, const void* value2);
typedef CFHashCode (*CFDictionaryHashCallBack)(const void* value);

typedef struct {
    CFIndex version;
    CFDictionaryRetainCallBack retain;
    CFDictionaryReleaseCallBack release;
    CFDictionaryCopyDescriptionCallBack copyDescription;
    CFDictionaryEqualCallBack equal;
    CFDictionaryHashCallBack hash;
} CFDictionaryKeyCallBacks;

typedef struct {
    CFIndex version;
    CFDictionaryRetainCallBack retain;
    CFDictionaryReleaseCallBack release;
    CFDictionaryCopyDescriptionCallBack copyDescription;
    CFDictionaryEqualCallBack equal;
} CFDictionaryValueCallBacks;

typedef void (*CFDictionaryApplierFunction)(const void* key, const void* value, void* context);

// Keys are objects: CFRetain, CFRelease, CFCopyDescription, CFEqual, CFHash.
extern const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks;
// As kCFTypeDictionaryKeyCallBacks, except that a string key is stored as an
// immutable copy (String::copy(): the key itself when it is immutable), so
// later edits of a mutable string do not change the key.
extern const CFDictionaryKeyCallBacks kCFCopyStringDictionaryKeyCallBacks;
// Values are objects: CFRetain, CFRelease, CFCopyDescription, CFEqual.
extern const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks;

} // extern "C"

namespace px {

class Array;
class HashTable;
struct HashTableEntry;

class Dictionary : public Object {
public:
    ~Dictionary() override;

    // ---- Creation (objects) -------------------------------------------------------
    // The empty immutable dictionary.
    static Ref<Dictionary> dictionary();
    // An immutable dictionary of {key, value} pairs; a later pair replaces an
    // earlier one under an equal key. A null key or value raises
    // "NSInvalidArgumentException".
    static Ref<Dictionary> dictionaryWithEntries(std::initializer_list<std::pair<const Object*, Object*>> entries);
    static Ref<Dictionary> dictionaryWithDictionary(const Dictionary* other);
    // A new empty mutable dictionary; `capacity` is a hint (0: none).
    static Ref<Dictionary> mutableDictionary(Index capacity = 0);

    // ---- Creation (values) -----------------------------------------------------------
    // The callback records are copied; null means raw pointers.
    static Ref<Dictionary> dictionaryWithValues(const void* const* keys, const void* const* values, Index count,
        const CFDictionaryKeyCallBacks* keyCallBacks, const CFDictionaryValueCallBacks* valueCallBacks);
    static Ref<Dictionary> mutableDictionaryWithCallBacks(const CFDictionaryKeyCallBacks* keyCallBacks,
        const CFDictionaryValueCallBacks* valueCallBacks, Index capacity = 0);

    // An immutable copy (this dictionary itself when it is immutable) and a
    // mutable copy; both keep the callbacks and hold their own references to
    // the keys and values.
    Ref<Dictionary> copy() const;
    Ref<Dictionary> mutableCopy() const;

    bool isMutable() const { return m_mutable; }
    const CFDictionaryKeyCallBacks& keyCallBacks() const { return m_keyCallBacks; }
    const CFDictionaryValueCallBacks& valueCallBacks() const { return m_valueCallBacks; }

    Index count() const;
    bool isEmpty() const { return count() == 0; }

    // ---- Objects ---------------------------------------------------------------------
    // The value under `key`, borrowed while the dictionary holds it; null when
    // absent or when `key` is null.
    Object* objectForKey(const Object* key) const;
    // Adds the pair or replaces the value under an equal key (whose stored
    // key is kept).
    void setObject(Object* value, const Object* key);
    // Nothing happens when the key is absent or null.
    void removeObjectForKey(const Object* key);
    void removeAllObjects();
    // Sets every entry of `other` (null: none) into this dictionary.
    void addEntriesFromDictionary(const Dictionary* other);

    // New arrays of the keys and of the values, in enumeration order.
    Ref<Array> allKeys() const;
    Ref<Array> allValues() const;
    // The keys whose values are equal to `object`, in enumeration order.
    Ref<Array> allKeysForObject(const Object* object) const;
    void forEach(const std::function<void(Object* key, Object* value)>& visitor) const;

    // Key-value reading: the value under `key`, or null. Never raises.
    Ref<Object> valueForKey(const String* key) const override;

    // ---- Values, as the C face sees them ----------------------------------------------
    // Whether `key` is present; if so and `value` is not null, *value gets
    // the value.
    bool getValue(const void* key, const void** value) const;
    bool containsKey(const void* key) const { return getValue(key, nullptr); }
    bool containsValue(const void* value) const;
    Index countOfValue(const void* value) const;
    // `keys` and `values` (either may be null) receive count() pointers in
    // enumeration order.
    void getKeysAndValues(const void** keys, const void** values) const;
    void applyFunction(CFDictionaryApplierFunction applier, void* context) const;

    // Adds the pair only when the key is absent.
    void addValue(const void* key, const void* value);
    // Adds the pair or replaces the value of a present key.
    void setValue(const void* key, const void* value);
    // Replaces the value only when the key is present.
    void replaceValue(const void* key, const void* value);
    void removeValue(const void* key);
    void removeAllValues();

    // ---- Object ------------------------------------------------------------------
    // The old-style text form: "{\n    key = value;\n}", entries sorted by the
    // keys' descriptions, strings quoted when they hold anything but
    // letters, digits and _$/:.-, nested containers indented by four spaces
    // per level.
    Ref<String> description() const override;
    Ref<String> descriptionWithIndent(unsigned level) const;
    // Equal to another Dictionary of the same count in which every key of
    // this one is present (by the other's key callbacks) with an equal value
    // (by this one's value callbacks).
    bool isEqual(const Object* other) const override;
    bool isEqualToDictionary(const Dictionary* other) const;
    // The count.
    HashCode hash() const override;
    const char* className() const override;
    TypeID typeID() const override;
    static TypeID staticTypeID();

private:
    Dictionary(
        bool isMutable, const CFDictionaryKeyCallBacks* keyCallBacks, const CFDictionaryValueCallBacks* valueCallBacks);

    enum class Store { Add, Set, Replace };
    void store(const void* key, const void* value, Store mode);
    Ref<Dictionary> cloneWithMutability(bool isMutable) const;
    void raiseIfImmutable() const;
    const void* retainKey(const void* key) const;
    const void* retainValue(const void* value) const;
    void releaseValue(const void* value) const;
    void releaseEntry(const HashTableEntry& entry) const;
    bool valuesEqual(const void* a, const void* b) const;

    std::unique_ptr<HashTable> m_table;
    CFDictionaryKeyCallBacks m_keyCallBacks;
    CFDictionaryValueCallBacks m_valueCallBacks;
    bool m_mutable;
};

} // namespace px
