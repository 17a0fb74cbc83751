/*
 * Tests dictionaries through the CFDictionary functions and the px::Dictionary methods, which act
 * on the same objects. The first tests supply custom key callbacks and watch how keys are
 * compared, copied and retained. The churn tests then run long random sequences of insertions and
 * removals against a std::map that serves as the model, with hash functions chosen to cause
 * collisions. The rest covers enumeration, equality, printed text, misuse and merging. Many checks
 * read retain counts, so the number of references a test itself holds is part of the expected
 * value.
 */
#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/CFDictionary.h>
#include <PXCore/foundation/CFNumber.h>
#include <PXCore/foundation/CFString.h>
#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/Exception.h>
#include <PXCore/foundation/Number.h>
#include <PXCore/foundation/String.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>

namespace {

using px::Array;
using px::Dictionary;
using px::Number;
using px::Object;
using px::Ref;
using px::String;

// The result owns the string. Where a test writes text(...).get(), the Ref lasts until the end of
// that statement, so whatever should outlive it must be retained or copied by the dictionary.
Ref<String> text(const char* utf8) { return String::withUTF8(utf8); }

// The cast is unchecked: the pointer must refer to a String and must not be null, so callers test
// for a missing value first where one is possible.
std::string utf8Of(const void* string) { return static_cast<const String*>(string)->utf8(); }

// Fails if the body returns normally or raises a px::Exception under another name. Exceptions of
// other types are not caught here and pass on to the test framework.
void expectRaises(const char* name, const std::function<void()>& body)
{
    try {
        body();
        ADD_FAILURE() << "nothing raised; expected " << name;
    } catch (const px::Exception& exception) {
        EXPECT_TRUE(exception.isNamed(name)) << exception.name()->utf8();
    }
}

// Packs a number into a pointer that must not be dereferenced. It suits only dictionaries whose
// callbacks treat keys and values as plain bits; integer(0) is a null pointer.
const void* integer(intptr_t value) { return reinterpret_cast<const void*>(value); }

// ---- A dictionary whose keys ignore case ------------------------------------------------

// Built the way option sets build theirs: the copying string key callbacks,
// with equality by caseInsensitiveCompare and the hash of the lower-case form.
Boolean namesEqual(const void* a, const void* b)
{
    return static_cast<const String*>(a)->caseInsensitiveCompare(static_cast<const String*>(b)) == px::OrderedSame;
}

// Keys that namesEqual accepts must hash alike, or a lookup would search in the wrong place.
// "MEDIA" and "Media" both hash as "media".
CFHashCode nameHash(const void* name) { return static_cast<const String*>(name)->lowercaseString()->hash(); }

CFMutableDictionaryRef makeCaseInsensitiveDictionary()
{
    // Works on a local copy of the callbacks, so the shared constant keeps its own equal and hash.
    // The remaining entries, including the copying retain, stay as they were. The local struct is
    // gone after the return, so the dictionary needs its own copy of it. The caller releases the
    // result.
    CFDictionaryKeyCallBacks keyCallBacks = kCFCopyStringDictionaryKeyCallBacks;
    keyCallBacks.equal = namesEqual;
    keyCallBacks.hash = nameHash;
    return CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &keyCallBacks, &kCFTypeDictionaryValueCallBacks);
}

TEST(DictionaryTest, CaseInsensitiveKeysCollapse)
{
    CFMutableDictionaryRef options = makeCaseInsensitiveDictionary();
    CFDictionarySetValue(options, CFSTR("Media"), CFSTR("A4"));
    CFDictionarySetValue(options, CFSTR("media"), CFSTR("Letter"));
    // The second call found the entry stored as "Media" and replaced its value instead of adding
    // an entry.
    EXPECT_EQ(CFDictionaryGetCount(options), 1);
    EXPECT_EQ(utf8Of(CFDictionaryGetValue(options, CFSTR("MEDIA"))), "Letter");
    EXPECT_TRUE(CFDictionaryContainsKey(options, CFSTR("mEdIa")));
    // Beyond ASCII too.
    CFDictionarySetValue(options, CFSTR("Éclat"), CFSTR("1"));
    // Folding ASCII letters alone would leave the two accented forms different, and this lookup
    // would find nothing.
    EXPECT_EQ(utf8Of(CFDictionaryGetValue(options, CFSTR("éCLAT"))), "1");

    // The C++ face reaches the same entries.
    Dictionary* dictionary = options;
    dictionary->setObject(text("Legal").get(), text("MeDiA").get());
    // "MeDiA" matched the existing entry, so the two entries are still that one and the accented
    // one.
    EXPECT_EQ(dictionary->count(), 2);
    EXPECT_EQ(utf8Of(dictionary->objectForKey(text("media").get())), "Legal");
    dictionary->removeObjectForKey(text("MEDIA").get());
    EXPECT_EQ(dictionary->objectForKey(text("Media").get()), nullptr);
    EXPECT_EQ(dictionary->count(), 1);

    // A mutable copy keeps the callbacks, so it still ignores case.
    CFMutableDictionaryRef copy = CFDictionaryCreateMutableCopy(nullptr, 0, options);
    // With the standard key callbacks the lookup would be case-sensitive and miss this spelling.
    EXPECT_TRUE(CFDictionaryContainsKey(copy, CFSTR("ÉCLAT")));
    CFRelease(copy);
    CFRelease(options);
}

TEST(DictionaryTest, CopyingKeyCallbacksStoreAnImmutableCopyOfAMutableKey)
{
    CFMutableDictionaryRef options = makeCaseInsensitiveDictionary();
    CFMutableStringRef key = CFStringCreateMutableCopy(nullptr, 0, CFSTR("copies"));
    CFDictionarySetValue(options, key, CFSTR("2"));
    // The dictionary did not keep the mutable string itself.
    EXPECT_EQ(CFGetRetainCount(key), 1);
    // The caller's key now reads "copies-changed" while the stored one still reads "copies". Had
    // the dictionary kept the mutable string, its text would no longer match the hash it was filed
    // under.
    CFStringAppend(key, CFSTR("-changed"));
    EXPECT_EQ(utf8Of(CFDictionaryGetValue(options, CFSTR("Copies"))), "2");
    EXPECT_EQ(CFDictionaryGetValue(options, key), nullptr);
    const void* storedKey = nullptr;
    // One pointer is enough room because the dictionary has one entry; null says that the values
    // are not wanted.
    CFDictionaryGetKeysAndValues(options, &storedKey, nullptr);
    EXPECT_NE(storedKey, static_cast<const void*>(key));
    EXPECT_FALSE(static_cast<const String*>(storedKey)->isMutable());
    CFRelease(key);
    CFRelease(options);

    // An immutable key needs no copy: the key itself is retained.
    Ref<String> immutableKey = text("shared");
    CFMutableDictionaryRef plain
        = CFDictionaryCreateMutable(nullptr, 0, &kCFCopyStringDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFDictionarySetValue(plain, immutableKey.get(), kCFBooleanTrue);
    // One reference belongs to the test's Ref and one to the dictionary; releasing the dictionary
    // must give its own back.
    EXPECT_EQ(CFGetRetainCount(immutableKey.get()), 2);
    CFRelease(plain);
    EXPECT_EQ(CFGetRetainCount(immutableKey.get()), 1);
}

// ---- Add, set, replace ---------------------------------------------------------------

TEST(DictionaryTest, AddSetAndReplaceSemantics)
{
    // What each call does with an absent and with a present key.
    struct Row {
        const char* name;
        // The three functions share a signature, so one loop can run them all and the rows differ
        // only in the expected results.
        void (*call)(CFMutableDictionaryRef, const void*, const void*);
        const char* afterAbsent; // value under "new", or "" for none
        const char* afterPresent; // value under "old" (initially "before")
    };
    const Row rows[] = {
        { "Add", CFDictionaryAddValue, "value", "before" },
        { "Set", CFDictionarySetValue, "value", "value" },
        { "Replace", CFDictionaryReplaceValue, "", "value" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CFMutableDictionaryRef dictionary
            = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
        // Each row starts with a new dictionary holding just "old", so no result carries over from
        // the previous call.
        CFDictionarySetValue(dictionary, CFSTR("old"), CFSTR("before"));
        row.call(dictionary, CFSTR("new"), CFSTR("value"));
        row.call(dictionary, CFSTR("old"), CFSTR("value"));
        const void* added = CFDictionaryGetValue(dictionary, CFSTR("new"));
        // Replace leaves the absent key absent, so the value can be null here and must not reach
        // utf8Of.
        EXPECT_EQ(added ? utf8Of(added) : "", row.afterAbsent);
        EXPECT_EQ(utf8Of(CFDictionaryGetValue(dictionary, CFSTR("old"))), row.afterPresent);
        CFRelease(dictionary);
    }
}

TEST(DictionaryTest, ValuesAreRetainedAndReleasedInPairs)
{
    Ref<String> value = text("value");
    Ref<String> other = text("other");
    Ref<Dictionary> dictionary = Dictionary::mutableDictionary();
    dictionary->setObject(value.get(), text("a").get());
    dictionary->setObject(value.get(), text("b").get());
    // One reference from the test and one for each of the two entries.
    EXPECT_EQ(CFGetRetainCount(value.get()), 3);
    // Replacing a value by itself keeps it; replacing it by another releases it.
    dictionary->setObject(value.get(), text("a").get());
    EXPECT_EQ(CFGetRetainCount(value.get()), 3);
    dictionary->setObject(other.get(), text("a").get());
    EXPECT_EQ(CFGetRetainCount(value.get()), 2);
    // The replacement goes through the C function and must balance in the same way: value drops to
    // the test's own reference, while other is held by the test, "a" and "b", which makes 3.
    CFDictionaryReplaceValue(dictionary.get(), CFSTR("b"), other.get());
    EXPECT_EQ(CFGetRetainCount(value.get()), 1);
    EXPECT_EQ(CFGetRetainCount(other.get()), 3);
    dictionary->removeObjectForKey(text("a").get());
    EXPECT_EQ(CFGetRetainCount(other.get()), 2);
    dictionary->removeAllObjects();
    EXPECT_EQ(CFGetRetainCount(other.get()), 1);
}

TEST(DictionaryTest, RetainCountsThroughCopies)
{
    Ref<String> value = text("value");
    const void* keys[] = { CFSTR("key") };
    const void* values[] = { value.get() };
    CFDictionaryRef immutable = CFDictionaryCreate(
        nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    EXPECT_EQ(CFGetRetainCount(value.get()), 2);

    CFDictionaryRef copy = CFDictionaryCreateCopy(nullptr, immutable);
    // Copying an immutable dictionary only retains it. That is why its own count becomes 2 while
    // the value's count stays at 2.
    EXPECT_EQ(copy, immutable);
    EXPECT_EQ(CFGetRetainCount(immutable), 2);
    EXPECT_EQ(CFGetRetainCount(value.get()), 2);

    // A mutable copy is a separate table and retains the values for itself, which takes the count
    // to 3. Removing the key from it gives back that one reference and leaves the original entry
    // in place.
    CFMutableDictionaryRef mutableCopy = CFDictionaryCreateMutableCopy(nullptr, 0, immutable);
    EXPECT_EQ(CFGetRetainCount(value.get()), 3);
    CFDictionaryRemoveValue(mutableCopy, CFSTR("key"));
    EXPECT_EQ(CFGetRetainCount(value.get()), 2);
    EXPECT_EQ(CFDictionaryGetCount(immutable), 1);

    CFRelease(mutableCopy);
    CFRelease(copy);
    CFRelease(immutable);
    // The two references to the immutable dictionary are both gone, so its entry has been released
    // and the test's Ref is the last holder.
    EXPECT_EQ(CFGetRetainCount(value.get()), 1);
}

// ---- The table under churn ---------------------------------------------------------------

// Keys are raw integers (0 included); values are the key times 3. A model
// map says what must be there after every step.
void churn(const CFDictionaryKeyCallBacks* keyCallBacks, int steps, int keyRange)
{
    // Null value callbacks mean that values are stored as bare pointers, without retain or
    // release, which these packed integers require.
    CFMutableDictionaryRef dictionary = CFDictionaryCreateMutable(nullptr, 0, keyCallBacks, nullptr);
    std::map<intptr_t, intptr_t> model;
    std::mt19937 random(20240229); // fixed: the run is reproducible
    for (int step = 0; step < steps; ++step) {
        // Keys fall in 0 to keyRange - 1, so keyRange must be positive. With far more steps than
        // keys, many steps overwrite a present key or remove an absent one.
        intptr_t key = static_cast<intptr_t>(random() % static_cast<unsigned>(keyRange));
        // Two inserts for each removal: the table grows while it loses entries.
        if (random() % 3) {
            CFDictionarySetValue(dictionary, integer(key), integer(key * 3));
            model[key] = key * 3;
        } else {
            // The key may be absent; then neither the dictionary nor the model may change, and the
            // counts below still agree.
            CFDictionaryRemoveValue(dictionary, integer(key));
            model.erase(key);
        }
        // Checking after each step stops the run at the first operation that goes wrong instead of
        // at the end.
        ASSERT_EQ(CFDictionaryGetCount(dictionary), static_cast<CFIndex>(model.size())) << "step " << step;
    }
    // Goes through the whole key range, not just the model's keys, so entries that should have
    // been removed are noticed too.
    for (intptr_t key = 0; key < keyRange; ++key) {
        const void* value = nullptr;
        // Key 0 carries the value 0, which is a null pointer. A plain lookup could not tell that
        // from a missing key, so presence is asked for separately.
        bool present = CFDictionaryGetValueIfPresent(dictionary, integer(key), &value);
        auto expected = model.find(key);
        ASSERT_EQ(present, expected != model.end()) << "key " << key;
        if (present) {
            ASSERT_EQ(value, integer(expected->second)) << "key " << key;
        }
    }
    // Every entry enumerates once, keys and values in matching order.
    std::vector<const void*> keys(model.size()), values(model.size());
    // Both arrays are sized from the model. The count check in the loop has shown that this equals
    // the dictionary's count, so the call has room for all the entries.
    CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
    std::map<intptr_t, intptr_t> enumerated;
    for (size_t index = 0; index < keys.size(); ++index)
        enumerated[reinterpret_cast<intptr_t>(keys[index])] = reinterpret_cast<intptr_t>(values[index]);
    // An entry listed twice would take the place of another, since the number of slots is fixed,
    // and the rebuilt map would then lack a key. A value out of step with its key would differ as
    // well.
    EXPECT_EQ(enumerated, model);
    CFRelease(dictionary);
}

// With null callbacks a key is compared and hashed by its pointer value alone. This is the largest
// run: 20000 steps over 3000 possible keys.
TEST(DictionaryTest, RemovalDuringGrowthWithNullCallbacks) { churn(nullptr, 20000, 3000); }

TEST(DictionaryTest, RemovalDuringGrowthWhenEveryHashCollides)
{
    // One hash for all keys: every lookup walks one long probe run, and every
    // removal must close the gap it leaves in it.
    CFDictionaryKeyCallBacks colliding
        = { 0, nullptr, nullptr, nullptr, nullptr, [](const void*) -> CFHashCode { return 42; } };
    // Fewer steps and keys than in the other runs, because with a single hash value the cost of a
    // lookup grows with the number of entries.
    churn(&colliding, 3000, 200);
}

TEST(DictionaryTest, RemovalDuringGrowthWithFewHashValues)
{
    // Runs of neighbouring home slots that wrap around the end of the table.
    CFDictionaryKeyCallBacks clustered = { 0, nullptr, nullptr, nullptr, nullptr,
        [](const void* key) -> CFHashCode { return static_cast<CFHashCode>(reinterpret_cast<intptr_t>(key) % 7); } };
    // The hash is the key modulo 7, so 500 keys share seven values, about 71 keys for each; 7, 14
    // and 21 all hash to 0.
    churn(&clustered, 6000, 500);
}

TEST(DictionaryTest, EnumerationOrderIsStableAndMatched)
{
    Ref<Dictionary> dictionary = Dictionary::mutableDictionary();
    for (int value = 0; value < 50; ++value)
        dictionary->setObject(Number::numberWithInt(value).get(), String::withFormat("key%d", value).get());
    // Removing from the middle leaves 49 entries and may disturb the table, so the order is
    // examined after a deletion and not just after insertions.
    dictionary->removeObjectForKey(text("key7").get());
    Ref<Array> keys = dictionary->allKeys();
    Ref<Array> values = dictionary->allValues();
    ASSERT_EQ(keys->count(), 49);
    // Arrays compare element by element, so equality here means that two enumerations without a
    // change between them gave the same order.
    EXPECT_TRUE(keys->isEqual(dictionary->allKeys().get()));
    for (px::Index index = 0; index < keys->count(); ++index) {
        EXPECT_EQ(dictionary->objectForKey(keys->objectAtIndex(index)), values->objectAtIndex(index));
    }
    int visits = 0;
    // The callback looks up keys in the dictionary being enumerated. That is fine because it only
    // reads; it does not add or remove entries.
    dictionary->forEach([&](Object* key, Object* value) {
        EXPECT_EQ(dictionary->objectForKey(key), value);
        ++visits;
    });
    EXPECT_EQ(visits, 49);
}

// ---- Equality and text ---------------------------------------------------------------

TEST(DictionaryTest, EqualityIsByContent)
{
    Ref<Dictionary> a = Dictionary::dictionaryWithEntries({
        { text("one").get(), Number::numberWithInt(1).get() },
        { text("two").get(), text("2").get() },
    });
    Ref<Dictionary> b = Dictionary::mutableDictionary();
    b->setObject(text("2").get(), text("two").get());
    // The entries go in the opposite order, and the number is a double where the other dictionary
    // has an integer. Both dictionaries must still be equal and hash alike, so neither insertion
    // order, number type nor mutability may count.
    b->setObject(Number::numberWithDouble(1.0).get(), text("one").get());
    EXPECT_TRUE(a->isEqual(b.get()));
    EXPECT_TRUE(CFEqual(b.get(), a.get()));
    EXPECT_EQ(a->hash(), b->hash());

    b->setObject(text("3").get(), text("two").get());
    EXPECT_FALSE(a->isEqual(b.get()));
    b->removeObjectForKey(text("two").get());
    // The counts match again and the value is the same, but the key differs in case. With the
    // standard callbacks that makes it another key.
    b->setObject(text("2").get(), text("TWO").get());
    EXPECT_FALSE(a->isEqual(b.get()));
    EXPECT_FALSE(a->isEqual(a->allValues().get()));
    EXPECT_TRUE(Dictionary::dictionary()->isEqual(Dictionary::mutableDictionary().get()));
}

TEST(DictionaryTest, DescriptionIsSortedOldStyleText)
{
    // The keys in the order they print: sorted by their text, quoted ones
    // by their text too (not by the quote mark).
    Ref<Dictionary> dictionary = Dictionary::mutableDictionary();
    // The keys are inserted out of order, so the sorted output cannot come from insertion order.
    dictionary->setObject(text("last").get(), text("zeta").get());
    dictionary->setObject(
        Array::arrayWithObjects({ Number::numberWithInt(1).get(), text("two words").get() }).get(), text("list").get());
    dictionary->setObject(
        Dictionary::dictionaryWithEntries({ { text("inner").get(), px::Boolean::falseValue() } }).get(),
        text("nested").get());
    dictionary->setObject(text("spaced value").get(), text("b key").get());
    dictionary->setObject(Number::numberWithDouble(0.5).get(), text("alpha").get());
    // Nested containers indent by four more spaces, false prints as 0, and text containing a space
    // is quoted. Sorted with its quote mark, "b key" would come before alpha, because the mark has
    // a lower code than any letter.
    EXPECT_EQ(dictionary->description()->utf8(),
        "{\n"
        "    alpha = 0.5;\n"
        "    \"b key\" = \"spaced value\";\n"
        "    list = (\n"
        "        1,\n"
        "        \"two words\"\n"
        "    );\n"
        "    nested = {\n"
        "        inner = 0;\n"
        "    };\n"
        "    zeta = last;\n"
        "}");
    // An empty dictionary still prints its line break between the braces.
    EXPECT_EQ(Dictionary::dictionary()->description()->utf8(), "{\n}");
}

// ---- Misuse ---------------------------------------------------------------------------

TEST(DictionaryTest, CFaceIgnoresBadArgumentsAndImmutableDictionaries)
{
    const void* keys[] = { CFSTR("k") };
    const void* values[] = { CFSTR("v") };
    CFDictionaryRef immutable = CFDictionaryCreate(
        nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    // The cast lets the mutating calls compile on an immutable object, so refusing them is left to
    // the functions themselves.
    auto asMutable = const_cast<CFMutableDictionaryRef>(immutable);
    CFDictionarySetValue(asMutable, CFSTR("k"), CFSTR("changed"));
    CFDictionaryAddValue(asMutable, CFSTR("new"), CFSTR("v"));
    CFDictionaryRemoveValue(asMutable, CFSTR("k"));
    CFDictionaryRemoveAllValues(asMutable);
    // The one original entry with its old value rules out all four calls above: a set, an add, a
    // removal and a removal of everything.
    EXPECT_EQ(CFDictionaryGetCount(immutable), 1);
    EXPECT_EQ(utf8Of(CFDictionaryGetValue(immutable, CFSTR("k"))), "v");
    CFRelease(immutable);

    EXPECT_EQ(CFDictionaryGetCount(nullptr), 0);
    EXPECT_EQ(CFDictionaryGetValue(nullptr, CFSTR("k")), nullptr);
    EXPECT_FALSE(CFDictionaryGetValueIfPresent(nullptr, CFSTR("k"), nullptr));
    // A count of 1 with no key array cannot be honoured, so the result is null instead of a partly
    // filled dictionary.
    EXPECT_EQ(CFDictionaryCreate(nullptr, nullptr, values, 1, nullptr, nullptr), nullptr);
    // Neither call returns anything to check; the test passes if they come back without crashing.
    CFDictionarySetValue(nullptr, CFSTR("k"), CFSTR("v"));
    CFDictionaryApplyFunction(nullptr, nullptr, nullptr);
}

TEST(DictionaryTest, CxxFaceRaisesForMisuse)
{
    Ref<Dictionary> immutable = Dictionary::dictionaryWithEntries({ { text("k").get(), text("v").get() } });
    expectRaises(px::NSInvalidArgumentException, [&] { immutable->setObject(text("x").get(), text("k").get()); });
    expectRaises(px::NSInvalidArgumentException, [&] { immutable->removeObjectForKey(text("k").get()); });
    Ref<Dictionary> dictionary = Dictionary::mutableDictionary();
    // A null value and a null key are both refused when writing, while looking up a null key below
    // simply finds nothing.
    expectRaises(px::NSInvalidArgumentException, [&] { dictionary->setObject(nullptr, text("k").get()); });
    expectRaises(px::NSInvalidArgumentException, [&] { dictionary->setObject(text("v").get(), nullptr); });
    EXPECT_EQ(dictionary->objectForKey(nullptr), nullptr);
    // Key-value reading of a dictionary is lookup, never an unknown key.
    EXPECT_EQ(utf8Of(immutable->valueForKey(text("k").get()).get()), "v");
    // An absent key gives null here rather than raising.
    EXPECT_EQ(immutable->valueForKey(text("absent").get()), nullptr);
}

TEST(DictionaryTest, MergingAndLookupHelpers)
{
    Ref<Dictionary> target = Dictionary::mutableDictionary();
    target->setObject(text("kept").get(), text("a").get());
    target->setObject(text("old").get(), text("b").get());
    Ref<Dictionary> source = Dictionary::dictionaryWithEntries({
        { text("b").get(), text("new").get() },
        { text("c").get(), text("kept").get() },
    });
    // Three cases in one merge: "a" exists only in the target and stays, "b" is in both and takes
    // the source's value, and "c" is added.
    target->addEntriesFromDictionary(source.get());
    EXPECT_EQ(target->count(), 3);
    EXPECT_EQ(utf8Of(target->objectForKey(text("b").get())), "new");
    // The two "kept" values are separate String objects, and so is the one passed in, so the
    // search has to compare by content and not by pointer.
    EXPECT_EQ(target->allKeysForObject(text("kept").get())->count(), 2);
    EXPECT_TRUE(CFDictionaryContainsValue(target.get(), CFSTR("new")));
    EXPECT_EQ(CFDictionaryGetCountOfValue(target.get(), CFSTR("kept")), 2);
    // The dictionary is both source and target, so it is written while it is being read. All its
    // keys are present already, and the count must stay at 3.
    target->addEntriesFromDictionary(target.get());
    EXPECT_EQ(target->count(), 3);

    // Copying the mutable dictionary gives a new immutable object, while copying that one returns
    // the same object again.
    Ref<Dictionary> frozen = target->copy();
    EXPECT_NE(frozen.get(), target.get());
    EXPECT_EQ(frozen->copy().get(), frozen.get());
    EXPECT_TRUE(frozen->isEqual(target.get()));
}

} // namespace
