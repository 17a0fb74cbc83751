/*
 * Exercises the array type through its two faces, the CFArray C functions and the px::Array
 * methods, which work on the same objects, so tests pass one array freely between them. The faces
 * answer misuse differently: the C calls leave the array alone or return null, zero or
 * kCFNotFound, while the methods raise named exceptions that expectRaises checks. Ownership is
 * watched from outside, through retain counts and through CallbackLog, whose event list is shared
 * and has to be cleared before use. Contents are mostly compared as comma-joined text.
 */
#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/CFArray.h>
#include <PXCore/foundation/CFNumber.h>
#include <PXCore/foundation/CFString.h>
#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/Exception.h>
#include <PXCore/foundation/Number.h>
#include <PXCore/foundation/String.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using px::Array;
using px::Number;
using px::Object;
using px::Ref;
using px::String;

// The Ref owns the string. In a call such as addObject(text("b").get()) the temporary lives until
// the end of the full expression, long enough for the array to take its own reference; a raw
// pointer kept past that would dangle.
Ref<String> text(const char* utf8) { return String::withUTF8(utf8); }

// Fails when the body returns normally and when the exception has another name. Both failures are
// non-fatal, so the test goes on with its next check. Exceptions of other types are not caught
// here.
void expectRaises(const char* name, const std::function<void()>& body)
{
    try {
        body();
        ADD_FAILURE() << "nothing raised; expected " << name;
    } catch (const px::Exception& exception) {
        EXPECT_TRUE(exception.isNamed(name)) << exception.name()->utf8();
    }
}

// Returns a std::string so that the result outlives the temporary separator and the joined string.
// It serves arrays of numbers as well as of strings.
std::string joined(const Array* array) { return array->componentsJoinedByString(text(",").get())->utf8(); }

// ---- Ownership --------------------------------------------------------------------------

TEST(ArrayTest, RetainCountsThroughCopies)
{
    Ref<String> element = text("element");
    // Every count below builds on this 1, so the test stops if the string starts with another
    // owner.
    ASSERT_EQ(CFGetRetainCount(element.get()), 1);
    const void* values[] = { element.get() };

    CFArrayRef immutable = CFArrayCreate(nullptr, values, 1, &kCFTypeArrayCallBacks);
    // One reference is held by `element`, the other by the array, because kCFTypeArrayCallBacks
    // retains what it stores.
    EXPECT_EQ(CFGetRetainCount(element.get()), 2);

    // The copy of an immutable array is the array itself.
    CFArrayRef copy = CFArrayCreateCopy(nullptr, immutable);
    EXPECT_EQ(copy, immutable);
    // The copy shows up as a second reference to the array, not to its element. Both `immutable`
    // and `copy` must therefore be released.
    EXPECT_EQ(CFGetRetainCount(immutable), 2);
    EXPECT_EQ(CFGetRetainCount(element.get()), 2);

    // A mutable copy holds references of its own.
    CFMutableArrayRef mutableCopy = CFArrayCreateMutableCopy(nullptr, 0, immutable);
    // The three owners are `element`, `immutable` and `mutableCopy`.
    EXPECT_EQ(CFGetRetainCount(element.get()), 3);
    // And an immutable copy of that is a new array with its own, too.
    CFArrayRef frozen = CFArrayCreateCopy(nullptr, mutableCopy);
    EXPECT_NE(frozen, static_cast<CFArrayRef>(mutableCopy));
    EXPECT_EQ(CFGetRetainCount(element.get()), 4);

    // Emptying the mutable array drops its own reference, 4 to 3, and leaves `frozen` untouched.
    CFArrayRemoveAllValues(mutableCopy);
    EXPECT_EQ(CFGetRetainCount(element.get()), 3);
    // Releasing `frozen` takes the count from 3 to 2, and the emptied `mutableCopy` has nothing
    // left to give back. `copy` and `immutable` are one object, so only the second of their
    // releases destroys it and brings the count to 1.
    CFRelease(frozen);
    CFRelease(mutableCopy);
    CFRelease(copy);
    CFRelease(immutable);
    EXPECT_EQ(CFGetRetainCount(element.get()), 1);
}

TEST(ArrayTest, ReplacingAValueByItselfKeepsItAlive)
{
    // The array holds the only reference: a release before the retain would
    // destroy the value (ASan reports the use after free).
    Ref<Array> array = Array::mutableArray();
    // The temporary string gives up its reference at the end of this statement.
    array->addObject(text("only here").get());
    CFArraySetValueAtIndex(array.get(), 0, array->valueAtIndex(0));
    EXPECT_EQ(CFGetRetainCount(array->objectAtIndex(0)), 1);
    EXPECT_EQ(static_cast<String*>(array->objectAtIndex(0))->utf8(), "only here");

    array->replaceObjectAtIndex(0, text("other").get());
    // The argument is borrowed from the array that is about to grow. The same object then sits in
    // two slots, and each slot counts its own reference, which gives the 2 checked below.
    array->addObject(array->objectAtIndex(0));
    EXPECT_EQ(joined(array.get()), "other,other");
    EXPECT_EQ(CFGetRetainCount(array->objectAtIndex(0)), 2);
}

// Records every callback, to check what the array does with values it does
// not own and that it calls retain and release exactly in pairs.
struct CallbackLog {
    // A function-local static, because the callbacks are plain functions with no context argument
    // to carry a log in.
    static std::vector<std::string>& events()
    {
        static std::vector<std::string> log;
        return log;
    }
    // Hands the value back unchanged, since a CFArray stores what its retain callback returns.
    static const void* retain(CFAllocatorRef, const void* value)
    {
        events().push_back("retain " + std::to_string(reinterpret_cast<intptr_t>(value)));
        return value;
    }
    static void release(CFAllocatorRef, const void* value)
    {
        events().push_back("release " + std::to_string(reinterpret_cast<intptr_t>(value)));
    }
    // Values are equal when they agree modulo 10.
    static Boolean equal(const void* a, const void* b)
    {
        // For example 24 equals 14, as both leave 4. The pointers are compared as numbers and
        // never dereferenced.
        return reinterpret_cast<intptr_t>(a) % 10 == reinterpret_cast<intptr_t>(b) % 10;
    }
};

// Such a value points to nothing, so it may only go into arrays whose callbacks do not dereference
// it, or that have no callbacks.
const void* integer(intptr_t value) { return reinterpret_cast<const void*>(value); }

TEST(ArrayTest, CustomCallbacksSeeEveryRetainAndRelease)
{
    // The log lasts as long as the process, so events from an earlier run of the callbacks would
    // spoil the comparison.
    CallbackLog::events().clear();
    CFArrayCallBacks callBacks = { 0, CallbackLog::retain, CallbackLog::release, nullptr, CallbackLog::equal };
    CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &callBacks);
    // The contents go through 1; then 1,2; then 3,2; then 3,14,2; and end as 3,14.
    CFArrayAppendValue(array, integer(1));
    CFArrayAppendValue(array, integer(2));
    CFArraySetValueAtIndex(array, 0, integer(3));
    CFArrayInsertValueAtIndex(array, 1, integer(14));
    CFArrayRemoveValueAtIndex(array, 2);
    // The search uses the equal callback: 24 matches 14 at index 1 and 13 matches 3 at index 0.
    // The last range covers index 0 only, so 4 does not reach the 14 that it would match.
    EXPECT_EQ(CFArrayGetFirstIndexOfValue(array, CFRangeMake(0, 2), integer(24)), 1);
    EXPECT_TRUE(CFArrayContainsValue(array, CFRangeMake(0, 2), integer(13)));
    EXPECT_FALSE(CFArrayContainsValue(array, CFRangeMake(0, 1), integer(4)));
    CFRelease(array);

    // The searches above add no events, and the values left at the end are released from front to
    // back.
    const std::vector<std::string> expected = {
        "retain 1",
        "retain 2",
        "retain 3", // the new value first,
        "release 1", // then the one it replaced
        "retain 14",
        "release 2",
        "release 3", // the array goes away
        "release 14",
    };
    EXPECT_EQ(CallbackLog::events(), expected);
}

TEST(ArrayTest, NullCallbacksHoldRawIntegers)
{
    // Without callbacks nothing is retained or released, and values are equal only when the
    // pointers are.
    CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, nullptr);
    // Stores 0, 7, 14, 21 and 28. The first is a null pointer, which has to count as an ordinary
    // element.
    for (intptr_t value = 0; value < 5; ++value)
        CFArrayAppendValue(array, integer(value * 7));
    EXPECT_EQ(CFArrayGetCount(array), 5);
    EXPECT_EQ(CFArrayGetValueAtIndex(array, 3), integer(21));
    EXPECT_EQ(CFArrayGetFirstIndexOfValue(array, CFRangeMake(0, 5), integer(0)), 0);
    // The range is a start and a length, so it covers indexes 1 to 4 and leaves out the null at
    // index 0.
    EXPECT_EQ(CFArrayGetFirstIndexOfValue(array, CFRangeMake(1, 4), integer(0)), kCFNotFound);
    CFArrayRef copy = CFArrayCreateCopy(nullptr, array);
    EXPECT_TRUE(CFEqual(copy, array));
    CFRelease(copy);
    CFRelease(array);
}

// ---- Bad arguments --------------------------------------------------------------------

TEST(ArrayTest, CFaceIgnoresBadArgumentsAndImmutableArrays)
{
    Ref<Array> immutable = Array::arrayWithObjects({ text("a").get() });
    // The cast gets past the compiler, so the array itself must notice at run time that it cannot
    // be changed.
    CFMutableArrayRef asMutable = const_cast<CFMutableArrayRef>(static_cast<CFArrayRef>(immutable.get()));
    CFArrayAppendValue(asMutable, CFSTR("b"));
    CFArraySetValueAtIndex(asMutable, 0, CFSTR("b"));
    CFArrayRemoveAllValues(asMutable);
    EXPECT_EQ(joined(immutable.get()), "a");

    CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    // In an empty array 0 is the only valid place to insert, so 1 and -1 are both refused.
    CFArrayInsertValueAtIndex(array, 1, CFSTR("x"));
    CFArrayInsertValueAtIndex(array, -1, CFSTR("x"));
    CFArrayRemoveValueAtIndex(array, 0);
    EXPECT_EQ(CFArrayGetCount(array), 0);
    EXPECT_EQ(CFArrayGetValueAtIndex(array, 0), nullptr);
    EXPECT_EQ(CFArrayGetValueAtIndex(array, -1), nullptr);
    // Setting at the count appends, as the platform does.
    CFArraySetValueAtIndex(array, 0, CFSTR("first"));
    EXPECT_EQ(CFArrayGetCount(array), 1);
    // With one element, index 0 replaces and index 1 appends. Index 2 would leave a gap and is
    // ignored.
    CFArraySetValueAtIndex(array, 2, CFSTR("beyond"));
    EXPECT_EQ(CFArrayGetCount(array), 1);
    // A range that runs past the end is refused as a whole, even though the match lies at index 0.
    EXPECT_EQ(CFArrayGetFirstIndexOfValue(array, CFRangeMake(0, 2), CFSTR("first")), kCFNotFound);
    CFArrayAppendArray(array, nullptr, CFRangeMake(0, 1));
    // Two elements are asked of an array that has one, so nothing is appended, not even the one
    // that exists.
    CFArrayAppendArray(array, array, CFRangeMake(0, 2));
    EXPECT_EQ(CFArrayGetCount(array), 1);
    // Here the source is also the array that grows, and its one element is added once.
    CFArrayAppendArray(array, array, CFRangeMake(0, 1));
    EXPECT_EQ(CFArrayGetCount(array), 2);
    CFRelease(array);

    EXPECT_EQ(CFArrayGetCount(nullptr), 0);
    EXPECT_EQ(CFArrayCreate(nullptr, nullptr, 2, &kCFTypeArrayCallBacks), nullptr);
    EXPECT_EQ(CFArrayCreateCopy(nullptr, nullptr), nullptr);
}

TEST(ArrayTest, CxxFaceRaisesForMisuse)
{
    Ref<Array> immutable = Array::arrayWithObjects({ text("a").get() });
    // The argument is valid, so the exception can only come from the array being immutable.
    expectRaises(px::NSInvalidArgumentException, [&] { immutable->addObject(text("b").get()); });
    expectRaises(px::NSInvalidArgumentException, [&] { immutable->removeAllObjects(); });
    expectRaises(px::NSRangeException, [&] { (void)immutable->objectAtIndex(1); });
    expectRaises(px::NSRangeException, [&] { (void)immutable->objectAtIndex(-1); });

    Ref<Array> array = Array::mutableArray();
    expectRaises(px::NSInvalidArgumentException, [&] { array->addObject(nullptr); });
    expectRaises(px::NSRangeException, [&] { array->insertObject(text("x").get(), 1); });
    expectRaises(px::NSRangeException, [&] { array->removeObjectAtIndex(0); });
    // Unlike CFArraySetValueAtIndex, this method does not append when the index equals the count.
    expectRaises(px::NSRangeException, [&] { array->replaceObjectAtIndex(0, text("x").get()); });
    // An empty array has no first or last object, and asking for one gives null instead of
    // raising. The count then shows that none of the refused calls changed the array.
    EXPECT_EQ(array->firstObject(), nullptr);
    EXPECT_EQ(array->lastObject(), nullptr);
    EXPECT_EQ(array->count(), 0);
}

// ---- Operations ---------------------------------------------------------------------

TEST(ArrayTest, ObjectOperations)
{
    Ref<Array> array = Array::mutableArray();
    // Builds b; then a,b; then a,b,d, as inserting at the count appends; then a,b,c,d, with d
    // moved up by one.
    array->addObject(text("b").get());
    array->insertObject(text("a").get(), 0);
    array->insertObject(text("d").get(), 2);
    array->insertObject(text("c").get(), 2);
    EXPECT_EQ(joined(array.get()), "a,b,c,d");
    // Each search passes a newly made string, so a match has to come from equality and not from
    // the pointer.
    EXPECT_EQ(array->indexOfObject(text("c").get()), 2);
    EXPECT_EQ(array->indexOfObject(text("z").get()), px::NotFound);
    EXPECT_TRUE(array->containsObject(text("d").get()));
    EXPECT_EQ(static_cast<String*>(array->firstObject())->utf8(), "a");
    EXPECT_EQ(static_cast<String*>(array->lastObject())->utf8(), "d");

    array->removeObjectAtIndex(1);
    array->addObject(text("a").get());
    // The array is a,c,d,a at this point, and both equal elements go, not just the first.
    array->removeObject(text("a").get());
    EXPECT_EQ(joined(array.get()), "c,d");

    std::string visited;
    for (Object* object : *array)
        visited += static_cast<String*>(object)->utf8();
    EXPECT_EQ(visited, "cd");

    // Copying a mutable array makes a separate immutable one, so the removal below does not reach
    // it. Copying that copy gives the same object back.
    Ref<Array> frozen = array->copy();
    EXPECT_FALSE(frozen->isMutable());
    EXPECT_EQ(frozen->copy().get(), frozen.get());
    array->removeLastObject();
    EXPECT_EQ(joined(frozen.get()), "c,d");
    EXPECT_EQ(joined(array.get()), "c");
}

TEST(ArrayTest, SortsAreStable)
{
    // Sorted by the first letter only: words with the same first letter
    // must keep their order.
    Ref<Array> array = Array::mutableArray();
    for (const char* word : { "banana", "apple", "blueberry", "avocado", "cherry", "apricot", "beet" })
        array->addObject(text(word).get());
    Ref<Array> sorted = array->sortedArrayUsingComparator([](Object* a, Object* b) {
        char16_t first = static_cast<String*>(a)->characterAtIndex(0);
        char16_t second = static_cast<String*>(b)->characterAtIndex(0);
        return first < second ? px::OrderedAscending : first > second ? px::OrderedDescending : px::OrderedSame;
    });
    // The words with a keep the order apple, avocado, apricot, and those with b the order banana,
    // blueberry, beet. Comparing whole words would put apricot before avocado.
    EXPECT_EQ(joined(sorted.get()), "apple,avocado,apricot,banana,blueberry,beet,cherry");
    EXPECT_FALSE(sorted->isMutable());
    EXPECT_EQ(joined(array.get()), "banana,apple,blueberry,avocado,cherry,apricot,beet");

    // The C face sorts a range only.
    CFArraySortValues(
        array.get(), CFRangeMake(1, 3),
        [](const void* a, const void* b, void*) {
            // The range covers indexes 1 to 3, so apple, blueberry, avocado becomes apple,
            // avocado, blueberry while the four words outside it stay where they are.
            return static_cast<const String*>(a)->compare(static_cast<const String*>(b));
        },
        nullptr);
    EXPECT_EQ(joined(array.get()), "banana,apple,avocado,blueberry,cherry,apricot,beet");

    Ref<Array> mixedCase = Array::arrayWithObjects({ text("b").get(), text("C").get(), text("a").get() });
    // The plain comparison puts capitals before small letters, as their character codes are lower.
    EXPECT_EQ(joined(mixedCase->sortedArrayUsingCompare().get()), "C,a,b");
    EXPECT_EQ(joined(mixedCase->sortedArrayUsingCaseInsensitiveCompare().get()), "a,b,C");
}

TEST(ArrayTest, ARaisingComparatorLeavesTheArrayIntact)
{
    Ref<Array> array = Array::mutableArray();
    for (int value : { 5, 3, 9, 1, 7, 2, 8 })
        array->addObject(Number::numberWithInt(value).get());
    int calls = 0;
    expectRaises(px::NSInternalInconsistencyException, [&] {
        array->sortUsingComparator([&](Object* a, Object* b) {
            // Ordering seven values takes at least six comparisons, so the sixth call is reached
            // whatever the sorting method, and it comes in the middle of the work.
            if (++calls == 6)
                px::Exception::raise(px::NSInternalInconsistencyException, "comparator gave up");
            return static_cast<Number*>(a)->compare(static_cast<Number*>(b));
        });
    });
    EXPECT_EQ(joined(array.get()), "5,3,9,1,7,2,8");
    // A count other than 1 would mean that the abandoned sort kept or dropped a reference.
    for (Object* object : *array)
        EXPECT_EQ(CFGetRetainCount(object), 1);
}

TEST(ArrayTest, EqualityIsElementWise)
{
    Ref<Array> integers = Array::arrayWithObjects({ Number::numberWithInt(1).get(), text("x").get() });
    Ref<Array> doubles = Array::mutableArray();
    doubles->addObject(Number::numberWithDouble(1.0).get());
    doubles->addObject(text("x").get());
    // The number 1 equals 1.0, so arrays of different number types can be equal, and their hashes
    // must then agree too. The expected hash, 2, is the element count here.
    EXPECT_TRUE(integers->isEqual(doubles.get()));
    EXPECT_TRUE(CFEqual(doubles.get(), integers.get()));
    EXPECT_EQ(integers->hash(), doubles->hash());
    EXPECT_EQ(integers->hash(), 2U);

    doubles->addObject(text("y").get());
    EXPECT_FALSE(integers->isEqual(doubles.get()));
    doubles->removeLastObject();
    // Same length again, but the second elements differ in case, which is enough to make the
    // arrays unequal.
    doubles->replaceObjectAtIndex(1, text("X").get());
    EXPECT_FALSE(integers->isEqual(doubles.get()));
    EXPECT_FALSE(integers->isEqual(text("x").get()));
    EXPECT_TRUE(Array::array()->isEqual(Array::mutableArray().get()));
}

// ---- Description -------------------------------------------------------------------------

TEST(ArrayTest, DescriptionQuotesStringsOnlyWhenNeeded)
{
    // Bare: ASCII letters, digits and _$/:.- only. Escapes as the old-style
    // property-list text form writes them.
    struct Row {
        const char* value;
        const char* written;
    };
    // `written` is a C++ literal, so its backslashes are doubled once more than in the output.
    // Character 1 is written as three octal digits, \001, and the accented e as \U00e9. The empty
    // string is quoted, or nothing would show.
    const Row rows[] = {
        { "plain", "plain" },
        { "path/to:file-1.0_$", "path/to:file-1.0_$" },
        { "two words", "\"two words\"" },
        { "", "\"\"" },
        { "say \"hi\"", "\"say \\\"hi\\\"\"" },
        { "back\\slash", "\"back\\\\slash\"" },
        { "tab\tnew\nline", "\"tab\\tnew\\nline\"" },
        { "bell\x01", "\"bell\\001\"" },
        { "caf\xc3\xa9", "\"caf\\U00e9\"" },
        { "semi;colon", "\"semi;colon\"" },
        { "comma,", "\"comma,\"" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        Ref<Array> array = Array::arrayWithObjects({ text(row.value).get() });
        // The element stands on its own line, indented by four spaces, with no comma because it is
        // the last.
        EXPECT_EQ(array->description()->utf8(), std::string("(\n    ") + row.written + "\n)");
    }
}

TEST(ArrayTest, DescriptionNestsContainers)
{
    Ref<px::Dictionary> inner = px::Dictionary::dictionaryWithEntries({ { text("key").get(), text("value").get() } });
    Ref<Array> array = Array::arrayWithObjects({
        Number::numberWithInt(1).get(),
        Array::arrayWithObjects({ text("a b").get(), Number::numberWithDouble(2.5).get() }).get(),
        inner.get(),
        Array::array().get(),
        px::Boolean::trueValue(),
    });
    // Each level adds four spaces. Array elements are separated by commas, dictionary entries end
    // in a semicolon, the true value prints as 1, and an empty array still takes two lines.
    EXPECT_EQ(array->description()->utf8(),
        "(\n"
        "    1,\n"
        "    (\n"
        "        \"a b\",\n"
        "        2.5\n"
        "    ),\n"
        "    {\n"
        "        key = value;\n"
        "    },\n"
        "    (\n"
        "    ),\n"
        "    1\n"
        ")");
    EXPECT_EQ(Array::array()->description()->utf8(), "(\n)");
}

TEST(ArrayTest, DescriptionOfRawValuesUsesTheCallbacks)
{
    CFArrayCallBacks described = { 0, nullptr, nullptr,
        [](const void* value) -> const px::String* {
            // leakRef() hands the string's reference to the caller, which owns what a
            // copy-description callback returns.
            return px::String::withFormat("#%ld", reinterpret_cast<long>(value)).leakRef();
        },
        nullptr };
    const void* values[] = { integer(4), integer(2) };
    CFArrayRef array = CFArrayCreate(nullptr, values, 2, &described);
    // The callback's text goes in as it is: #4 stays unquoted, although # is not among the bare
    // characters.
    EXPECT_EQ(array->description()->utf8(), "(\n    #4,\n    #2\n)");
    CFRelease(array);

    // With no callback to ask, the value is shown as a hexadecimal pointer in angle brackets.
    CFArrayRef raw = CFArrayCreate(nullptr, values, 1, nullptr);
    EXPECT_EQ(raw->description()->utf8(), "(\n    <0x4>\n)");
    CFRelease(raw);
}

} // namespace
