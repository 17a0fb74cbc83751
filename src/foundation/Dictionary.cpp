/*
 * Maps keys to values through a hash table, with the callbacks given at creation deciding how
 * entries are hashed, compared, retained, released and described. Adding, setting and replacing
 * share store(), which checks mutability, looks the key up and pairs each retain with a later
 * release. Immutable dictionaries built from lists of entries start out mutable, are filled, and
 * are then frozen. The C functions at the end work on the same objects, but those that change a
 * dictionary ignore a null or immutable one where the methods raise.
 */
#include <PXCore/foundation/Dictionary.h>

#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/CFDictionary.h>
#include <PXCore/foundation/Exception.h>
#include <PXCore/foundation/String.h>

#include "ContainerSupport.h"
#include "HashTable.h"
#include "TypeIDs.h"

#include <algorithm>
#include <vector>

namespace {

// Stores an immutable copy of a string key; other keys are retained.
const void* retainCopyingString(CFAllocatorRef, const void* value)
{
    // The key's hash is cached at insertion, so a mutable string edited later would no longer be
    // found under it; the copy prevents that. leakRef() hands its reference to the table, and the
    // release callback gives it back.
    if (auto string = dynamic_cast<const px::String*>(px::objectFromCF(value)))
        return string->copy().leakRef();
    return CFRetain(value);
}

} // namespace

extern "C" {

// Differs from the string-copying set below only in its retain callback.
const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = {
    0,
    px::ContainerSupport::retainObject,
    px::ContainerSupport::releaseObject,
    CFCopyDescription,
    CFEqual,
    CFHash,
};

const CFDictionaryKeyCallBacks kCFCopyStringDictionaryKeyCallBacks = {
    0,
    retainCopyingString,
    px::ContainerSupport::releaseObject,
    CFCopyDescription,
    CFEqual,
    CFHash,
};

// There is no hash callback here because values are never hashed: searches by value compare entry
// after entry.
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {
    0,
    px::ContainerSupport::retainObject,
    px::ContainerSupport::releaseObject,
    CFCopyDescription,
    CFEqual,
};

} // extern "C"

namespace px {

// The callback structs are copied, so the caller's need not outlive this call. A null struct
// becomes one with all members null; retain, release and equal are tested before use, so such keys
// or values are held as bare pointers without ownership.
Dictionary::Dictionary(
    bool isMutable, const CFDictionaryKeyCallBacks* keyCallBacks, const CFDictionaryValueCallBacks* valueCallBacks)
    : m_table(std::make_unique<HashTable>(
        keyCallBacks ? keyCallBacks->hash : nullptr, keyCallBacks ? keyCallBacks->equal : nullptr))
    , m_keyCallBacks(keyCallBacks ? *keyCallBacks : CFDictionaryKeyCallBacks {})
    , m_valueCallBacks(valueCallBacks ? *valueCallBacks : CFDictionaryValueCallBacks {})
    , m_mutable(isMutable)
{
}

Dictionary::~Dictionary()
{
    // Gives back the one key reference and one value reference that store() or
    // cloneWithMutability() took for each entry.
    for (const HashTable::Entry& entry : m_table->takeAll())
        releaseEntry(entry);
}

// ---- Creation -----------------------------------------------------------------------

Ref<Dictionary> Dictionary::dictionary()
{
    return adopt(new Dictionary(false, &kCFCopyStringDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
}

Ref<Dictionary> Dictionary::dictionaryWithEntries(std::initializer_list<std::pair<const Object*, Object*>> entries)
{
    // Filled while still mutable, since setObject() raises otherwise, and frozen at the end. If a
    // key occurs twice the later value wins: a = 1 followed by a = 2 leaves one entry holding 2.
    Ref<Dictionary> dictionary = mutableDictionary(static_cast<Index>(entries.size()));
    for (const auto& [key, value] : entries)
        dictionary->setObject(value, key);
    dictionary->m_mutable = false;
    return dictionary;
}

Ref<Dictionary> Dictionary::dictionaryWithDictionary(const Dictionary* other)
{
    // The clone keeps the callbacks of the source, which need not be the default ones. A null
    // source gives an empty dictionary.
    return other ? other->cloneWithMutability(false) : dictionary();
}

Ref<Dictionary> Dictionary::mutableDictionary(Index capacity)
{
    return mutableDictionaryWithCallBacks(
        &kCFCopyStringDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks, capacity);
}

Ref<Dictionary> Dictionary::dictionaryWithValues(const void* const* keys, const void* const* values, Index count,
    const CFDictionaryKeyCallBacks* keyCallBacks, const CFDictionaryValueCallBacks* valueCallBacks)
{
    // A count of 0 may come with null arrays and makes an empty dictionary; a count of 2 with
    // either array null raises.
    if (count < 0 || ((!keys || !values) && count > 0))
        Exception::raise(NSInvalidArgumentException, "Dictionary: no keys or values for count %ld", count);
    Ref<Dictionary> dictionary = mutableDictionaryWithCallBacks(keyCallBacks, valueCallBacks, count);
    // setValue() makes no null check of its own, unlike setObject(), so null keys and values reach
    // the callbacks as they are. For repeated keys the last value stays.
    for (Index index = 0; index < count; ++index)
        dictionary->setValue(keys[index], values[index]);
    dictionary->m_mutable = false;
    return dictionary;
}

Ref<Dictionary> Dictionary::mutableDictionaryWithCallBacks(
    const CFDictionaryKeyCallBacks* keyCallBacks, const CFDictionaryValueCallBacks* valueCallBacks, Index capacity)
{
    Ref<Dictionary> dictionary = adopt(new Dictionary(true, keyCallBacks, valueCallBacks));
    // The capacity is no limit: store() makes room again before each new entry.
    dictionary->m_table->reserve(capacity);
    return dictionary;
}

Ref<Dictionary> Dictionary::copy() const
{
    // An immutable dictionary can stand as its own copy, so no entry is cloned. The cast only
    // satisfies Ref; m_mutable still bars changes.
    if (!m_mutable)
        return const_cast<Dictionary*>(this);
    return cloneWithMutability(false);
}

Ref<Dictionary> Dictionary::mutableCopy() const { return cloneWithMutability(true); }

// The keys are already distinct and their hashes cached: the clone takes
// them over without a single hash or equality call.
Ref<Dictionary> Dictionary::cloneWithMutability(bool isMutable) const
{
    Ref<Dictionary> clone = adopt(new Dictionary(isMutable, &m_keyCallBacks, &m_valueCallBacks));
    clone->m_table->reserve(count());
    for (Index index = 0; index < count(); ++index) {
        const HashTable::Entry& entry = m_table->entryAt(index);
        // The clone takes its own references through the same callbacks, so either dictionary can
        // be destroyed first.
        clone->m_table->insert(retainKey(entry.key), retainValue(entry.value), entry.hash);
    }
    return clone;
}

Index Dictionary::count() const { return m_table->count(); }

// ---- Objects ------------------------------------------------------------------------

Object* Dictionary::objectForKey(const Object* key) const
{
    const void* value = nullptr;
    // The result is not retained for the caller and is good only while the dictionary or someone
    // else holds it. Null can mean a missing key or a stored null value.
    if (!key || !getValue(key, &value))
        return nullptr;
    return const_cast<Object*>(objectFromCF(value));
}

void Dictionary::setObject(Object* value, const Object* key)
{
    // The key is checked before the value because the message about a missing value prints the
    // key.
    if (!key)
        Exception::raise(NSInvalidArgumentException, "Dictionary: attempt to insert a nil key");
    if (!value)
        Exception::raise(NSInvalidArgumentException, "Dictionary: attempt to insert a nil value for key %@", key);
    setValue(key, value);
}

void Dictionary::removeObjectForKey(const Object* key)
{
    // Checked here as well as in removeValue(), so that an immutable dictionary raises even when
    // the key is null and nothing would be removed.
    raiseIfImmutable();
    if (key)
        removeValue(key);
}

void Dictionary::removeAllObjects() { removeAllValues(); }

void Dictionary::addEntriesFromDictionary(const Dictionary* other)
{
    raiseIfImmutable();
    if (!other || other == this)
        return;
    // Room for the largest possible result; keys present in both make it smaller. Merging b = 3, c
    // = 4 into a = 1, b = 2 reserves 4 and ends with three entries, b being 3.
    m_table->reserve(count() + other->count());
    for (Index index = 0; index < other->count(); ++index) {
        const HashTable::Entry& entry = other->m_table->entryAt(index);
        // The other dictionary may use different callbacks, so its cached hash is not reused:
        // setValue() hashes the key by this dictionary's rules and retains by them too.
        setValue(entry.key, entry.value);
    }
}

// Keys and values that the callbacks retain are objects; others are raw
// pointers and go into arrays that treat them so.
static const CFArrayCallBacks* arrayCallBacksFor(bool retained) { return retained ? &kCFTypeArrayCallBacks : nullptr; }

Ref<Array> Dictionary::allKeys() const
{
    std::vector<const void*> keys(static_cast<size_t>(count()));
    getKeysAndValues(keys.data(), nullptr);
    return Array::arrayWithValues(keys.data(), count(), arrayCallBacksFor(m_keyCallBacks.retain));
}

// Walks the table in the same order as allKeys(), so as long as nothing changes in between, item 3
// here belongs to item 3 there.
Ref<Array> Dictionary::allValues() const
{
    std::vector<const void*> values(static_cast<size_t>(count()));
    getKeysAndValues(nullptr, values.data());
    return Array::arrayWithValues(values.data(), count(), arrayCallBacksFor(m_valueCallBacks.retain));
}

Ref<Array> Dictionary::allKeysForObject(const Object* object) const
{
    std::vector<const void*> keys;
    for (Index index = 0; index < count(); ++index) {
        const HashTable::Entry& entry = m_table->entryAt(index);
        // A null object matches nothing, even where null values are stored, and the result is then
        // an empty array.
        if (object && valuesEqual(entry.value, object))
            keys.push_back(entry.key);
    }
    return Array::arrayWithValues(
        keys.data(), static_cast<Index>(keys.size()), arrayCallBacksFor(m_keyCallBacks.retain));
}

void Dictionary::forEach(const std::function<void(Object* key, Object* value)>& visitor) const
{
    // Goes by position in the live table, so the visitor must not add or remove entries.
    for (Index index = 0; index < count(); ++index) {
        const HashTable::Entry& entry = m_table->entryAt(index);
        visitor(const_cast<Object*>(objectFromCF(entry.key)), const_cast<Object*>(objectFromCF(entry.value)));
    }
}

Ref<Object> Dictionary::valueForKey(const String* key) const { return objectForKey(key); }

// ---- Values -----------------------------------------------------------------------------

bool Dictionary::getValue(const void* key, const void** value) const
{
    Index index = m_table->find(key, m_table->hashOf(key));
    if (index == NotFound)
        return false;
    // The caller's variable is written only when the key is found, so callers that read it
    // regardless set it to null beforehand.
    if (value)
        *value = m_table->entryAt(index).value;
    return true;
}

bool Dictionary::containsValue(const void* value) const { return countOfValue(value) > 0; }

Index Dictionary::countOfValue(const void* value) const
{
    // A linear scan that may call the equality callback for every entry, so its cost grows with
    // the dictionary, unlike a lookup by key.
    const HashTable::Entry* entries = m_table->entries();
    return std::count_if(
        entries, entries + count(), [&](const HashTable::Entry& entry) { return valuesEqual(entry.value, value); });
}

void Dictionary::getKeysAndValues(const void** keys, const void** values) const
{
    // Each array that is given must have room for count() pointers; either may be null when only
    // the other is wanted. The pointers are handed out without being retained.
    for (Index index = 0; index < count(); ++index) {
        const HashTable::Entry& entry = m_table->entryAt(index);
        if (keys)
            keys[index] = entry.key;
        if (values)
            values[index] = entry.value;
    }
}

void Dictionary::applyFunction(CFDictionaryApplierFunction applier, void* context) const
{
    if (!applier)
        return;
    for (Index index = 0; index < count(); ++index) {
        const HashTable::Entry& entry = m_table->entryAt(index);
        applier(entry.key, entry.value, context);
    }
}

void Dictionary::addValue(const void* key, const void* value) { store(key, value, Store::Add); }

void Dictionary::setValue(const void* key, const void* value) { store(key, value, Store::Set); }

void Dictionary::replaceValue(const void* key, const void* value) { store(key, value, Store::Replace); }

void Dictionary::removeValue(const void* key)
{
    raiseIfImmutable();
    Index index = m_table->find(key, m_table->hashOf(key));
    // The entry leaves the table before its references are released, so a destructor run by the
    // release no longer finds it here.
    if (index != NotFound)
        releaseEntry(m_table->remove(index));
}

void Dictionary::removeAllValues()
{
    raiseIfImmutable();
    // The loop walks what takeAll() returns instead of indexing the table, since a release may run
    // a destructor that calls back into this dictionary.
    for (const HashTable::Entry& entry : m_table->takeAll())
        releaseEntry(entry);
}

// The modes differ in what they do when the key is found or missing. Starting from a = 1, storing
// a = 2 leaves 1 with Add but gives 2 with Set and Replace; storing b = 5 inserts it with Add and
// Set and does nothing with Replace.
void Dictionary::store(const void* key, const void* value, Store mode)
{
    raiseIfImmutable();
    // Computed once, then used for the lookup and cached with a new entry.
    HashCode hash = m_table->hashOf(key);
    Index index = m_table->find(key, hash);
    if (index != NotFound) {
        if (mode == Store::Add)
            return;
        // The new value is retained before the old one goes: they may be the
        // same object, and a release may run a destructor that looks here.
        const void* retained = retainValue(value);
        // Only the value changes hands; the key stays the one first inserted, even if the caller
        // passed an equal but different object.
        const void* previous = std::exchange(m_table->entryAt(index).value, retained);
        releaseValue(previous);
        return;
    }
    if (mode == Store::Replace)
        return;
    // Growing may throw, so room is made before anything is retained; a failure then leaves no
    // reference without an owner.
    m_table->reserve(count() + 1);
    m_table->insert(retainKey(key), retainValue(value), hash);
}

// ---- Object ---------------------------------------------------------------------------

Ref<String> Dictionary::description() const { return descriptionWithIndent(0); }

Ref<String> Dictionary::descriptionWithIndent(unsigned level) const
{
    // Keys are rendered ahead of the sort because their text may decide the order; values stay
    // pointers until they are written straight into the result.
    struct Line {
        Ref<String> sortKey;
        std::u16string key;
        const void* value;
    };
    std::vector<Line> lines;
    lines.reserve(static_cast<size_t>(count()));
    // This callback marks the keys as objects, which is what makes calling description() on them
    // valid. Other keys sort by their rendered text.
    bool objectKeys = m_keyCallBacks.copyDescription == &CFCopyDescription;
    for (Index index = 0; index < count(); ++index) {
        const HashTable::Entry& entry = m_table->entryAt(index);
        Line line { nullptr, {}, entry.value };
        ContainerSupport::appendValue(line.key, entry.key, m_keyCallBacks.copyDescription, level + 1);
        // Keys sort by their own text, not by the quoted form.
        line.sortKey = objectKeys && entry.key ? objectFromCF(entry.key)->description() : String::withUTF16(line.key);
        lines.push_back(std::move(line));
    }
    // Sorting makes the output independent of table order. The comparison goes by UTF-16 code
    // units, so "Z" comes before "a", and keys with the same text keep their table order.
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
        std::u16string_view aText = a.sortKey ? a.sortKey->view() : std::u16string_view();
        std::u16string_view bText = b.sortKey ? b.sortKey->view() : std::u16string_view();
        return aText < bText;
    });

    std::u16string text = u"{\n";
    for (const Line& line : lines) {
        ContainerSupport::appendIndent(text, level + 1);
        text += line.key;
        text += u" = ";
        // The deeper level lets a nested container line up its own entries and closing brace below
        // this one.
        ContainerSupport::appendValue(text, line.value, m_valueCallBacks.copyDescription, level + 1);
        text += u";\n";
    }
    ContainerSupport::appendIndent(text, level);
    text += u'}';
    return String::withUTF16(text);
}

bool Dictionary::isEqual(const Object* other) const
{
    return isEqualToDictionary(dynamic_cast<const Dictionary*>(other));
}

bool Dictionary::isEqualToDictionary(const Dictionary* other) const
{
    if (!other)
        return false;
    if (other == this)
        return true;
    // With equal counts and distinct keys, finding each key of this dictionary in the other is
    // enough, and no second pass is needed. Comparing a = 1, b = 2 with a = 1, c = 2 passes this
    // test and fails at b.
    if (other->count() != count())
        return false;
    for (Index index = 0; index < count(); ++index) {
        const HashTable::Entry& entry = m_table->entryAt(index);
        const void* otherValue = nullptr;
        // The key is looked up by the other dictionary's callbacks, while the values are compared
        // by this one's.
        if (!other->getValue(entry.key, &otherValue) || !valuesEqual(entry.value, otherValue))
            return false;
    }
    return true;
}

// Equal dictionaries have equal counts, so they hash alike as isEqual() requires. Dictionaries of
// the same size all collide, and equality has to tell them apart.
HashCode Dictionary::hash() const { return static_cast<HashCode>(count()); }

const char* Dictionary::className() const { return "Dictionary"; }

TypeID Dictionary::typeID() const { return TypeIDs::Dictionary; }

TypeID Dictionary::staticTypeID() { return TypeIDs::Dictionary; }

// ---- Private ------------------------------------------------------------------------------

void Dictionary::raiseIfImmutable() const
{
    if (!m_mutable)
        Exception::raise(NSInvalidArgumentException, "Dictionary: attempt to mutate an immutable dictionary");
}

const void* Dictionary::retainKey(const void* key) const
{
    // The callback may return a different pointer, as it does when it copies a string, so callers
    // must store the result and not the key they passed.
    return m_keyCallBacks.retain ? m_keyCallBacks.retain(nullptr, key) : key;
}

const void* Dictionary::retainValue(const void* value) const
{
    return m_valueCallBacks.retain ? m_valueCallBacks.retain(nullptr, value) : value;
}

void Dictionary::releaseValue(const void* value) const
{
    if (m_valueCallBacks.release)
        m_valueCallBacks.release(nullptr, value);
}

void Dictionary::releaseEntry(const HashTable::Entry& entry) const
{
    if (m_keyCallBacks.release)
        m_keyCallBacks.release(nullptr, entry.key);
    releaseValue(entry.value);
}

bool Dictionary::valuesEqual(const void* a, const void* b) const
{
    // Identical pointers match without a call; where no equality callback was given, identity is
    // the whole test.
    return a == b || (m_valueCallBacks.equal && m_valueCallBacks.equal(a, b));
}

} // namespace px

// ---- The C face -----------------------------------------------------------------------------

namespace {

// The C functions that change a dictionary ask this first, so null and immutable ones are left
// alone quietly and raiseIfImmutable() is not reached with an exception.
bool isMutable(CFMutableDictionaryRef dictionary) { return dictionary && dictionary->isMutable(); }

} // namespace

extern "C" {

CFDictionaryRef CFDictionaryCreate(CFAllocatorRef, const void** keys, const void** values, CFIndex count,
    const CFDictionaryKeyCallBacks* keyCallBacks, const CFDictionaryValueCallBacks* valueCallBacks)
{
    // Repeats the test in dictionaryWithValues() so that bad arguments give a C caller null
    // instead of an exception.
    if (count < 0 || ((!keys || !values) && count > 0))
        return nullptr;
    return px::Dictionary::dictionaryWithValues(keys, values, count, keyCallBacks, valueCallBacks).leakRef();
}

CFDictionaryRef CFDictionaryCreateCopy(CFAllocatorRef, CFDictionaryRef dictionary)
{
    // The caller owns a reference and must release it, even when an immutable source comes back as
    // the very same object.
    return dictionary ? dictionary->copy().leakRef() : nullptr;
}

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex capacity,
    const CFDictionaryKeyCallBacks* keyCallBacks, const CFDictionaryValueCallBacks* valueCallBacks)
{
    return px::Dictionary::mutableDictionaryWithCallBacks(keyCallBacks, valueCallBacks, capacity).leakRef();
}

CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef, CFIndex, CFDictionaryRef dictionary)
{
    // The capacity argument is ignored; the copy takes its size and callbacks from the source and
    // can grow freely.
    return dictionary ? dictionary->mutableCopy().leakRef() : nullptr;
}

CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary) { return dictionary ? dictionary->count() : 0; }

CFIndex CFDictionaryGetCountOfKey(CFDictionaryRef dictionary, const void* key)
{
    // Keys are distinct, so the count can only be 0 or 1.
    return dictionary && dictionary->containsKey(key) ? 1 : 0;
}

CFIndex CFDictionaryGetCountOfValue(CFDictionaryRef dictionary, const void* value)
{
    return dictionary ? dictionary->countOfValue(value) : 0;
}

const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key)
{
    // Stays null if the dictionary is null or the key is missing. A stored null looks the same;
    // CFDictionaryGetValueIfPresent tells them apart by its result.
    const void* value = nullptr;
    if (dictionary)
        dictionary->getValue(key, &value);
    return value;
}

Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef dictionary, const void* key, const void** value)
{
    return dictionary && dictionary->getValue(key, value);
}

Boolean CFDictionaryContainsKey(CFDictionaryRef dictionary, const void* key)
{
    return dictionary && dictionary->containsKey(key);
}

Boolean CFDictionaryContainsValue(CFDictionaryRef dictionary, const void* value)
{
    return dictionary && dictionary->containsValue(value);
}

void CFDictionaryGetKeysAndValues(CFDictionaryRef dictionary, const void** keys, const void** values)
{
    if (dictionary)
        dictionary->getKeysAndValues(keys, values);
}

void CFDictionaryApplyFunction(CFDictionaryRef dictionary, CFDictionaryApplierFunction applier, void* context)
{
    if (dictionary && applier)
        dictionary->applyFunction(applier, context);
}

void CFDictionaryAddValue(CFMutableDictionaryRef dictionary, const void* key, const void* value)
{
    if (isMutable(dictionary))
        dictionary->addValue(key, value);
}

void CFDictionarySetValue(CFMutableDictionaryRef dictionary, const void* key, const void* value)
{
    if (isMutable(dictionary))
        dictionary->setValue(key, value);
}

void CFDictionaryReplaceValue(CFMutableDictionaryRef dictionary, const void* key, const void* value)
{
    if (isMutable(dictionary))
        dictionary->replaceValue(key, value);
}

void CFDictionaryRemoveValue(CFMutableDictionaryRef dictionary, const void* key)
{
    if (isMutable(dictionary))
        dictionary->removeValue(key);
}

void CFDictionaryRemoveAllValues(CFMutableDictionaryRef dictionary)
{
    if (isMutable(dictionary))
        dictionary->removeAllValues();
}

CFTypeID CFDictionaryGetTypeID(void) { return px::TypeIDs::Dictionary; }

} // extern "C"
