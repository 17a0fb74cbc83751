/*
 * Exercises String from creation through comparison, copying, editing and conversion back to C
 * strings. Failures come in different forms that the tests keep apart: unusable creation arguments
 * give a null Ref, while a bad range or an edit of an immutable string raises a px::Exception,
 * whose name raisedName hands back for comparison. Sharing and ownership are observed from
 * outside. Pointer comparisons show when two results are one object, retain counts show who holds
 * it, and a recording allocator logs the buffers that no-copy strings give back.
 */
#include <PXCore/foundation/CFBase.h>
#include <PXCore/foundation/Exception.h>
#include <PXCore/foundation/String.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using px::Index;
using px::Ref;
using px::String;
namespace Encoding = px::Encoding;

// The name of the px::Exception `action` raises, or "" when it raises none.
std::string raisedName(const std::function<void()>& action)
{
    // Only px::Exception is turned into a name; anything else thrown passes through to the test
    // framework.
    try {
        action();
    } catch (const px::Exception& exception) {
        // The name is copied into a std::string because the exception goes away when the handler
        // ends.
        return exception.name()->utf8();
    }
    return "";
}

// An allocator that records what it is asked to free, to watch the no-copy
// strings hand their buffers back.
class RecordingAllocator final : public px::Allocator {
public:
    // The allocator lives on a test's stack, so reference counting must not delete it; the
    // immortal tag is there for that.
    RecordingAllocator()
        : Allocator(ImmortalTag {})
    {
    }
    // The tests pass this allocator only as the deallocator of no-copy strings, so it has no
    // memory to offer.
    void* allocate(CFIndex) const override { return nullptr; }
    // Records the pointer and frees nothing, since the buffers handed back are static arrays.
    void deallocate(void* pointer) const override { freed.push_back(pointer); }
    // Mutable because deallocate is const. The order of entries is the order in which buffers came
    // back.
    mutable std::vector<void*> freed;
};

TEST(StringTest, CreationCountsUTF16Units)
{
    Ref<String> string = String::withUTF8("a\u00e9\u20ac\U0001D11E");
    ASSERT_TRUE(string);
    EXPECT_FALSE(string->isMutable());
    // One unit each for the BMP characters, a surrogate pair for U+1D11E.
    EXPECT_EQ(string->length(), 5);
    EXPECT_EQ(string->characterAtIndex(2), u'\u20ac');
    // U+1D11E less 0x10000 is 0xD11E. Its upper ten bits, 0x34, added to 0xD800 give 0xD834, and
    // its lower ten bits, 0x11E, added to 0xDC00 give 0xDD1E.
    EXPECT_EQ(string->characterAtIndex(3), 0xD834);
    EXPECT_EQ(string->characterAtIndex(4), 0xDD1E);
    EXPECT_EQ(string->utf8(), "a\u00e9\u20ac\U0001D11E");

    char16_t buffer[3] = {};
    // The range is a location and a length, so { 1, 2 } copies units 1 and 2. The view below gets
    // an explicit length and does not rely on a terminator.
    string->getCharacters(buffer, { 1, 2 });
    EXPECT_EQ(std::u16string_view(buffer, 2), u"\u00e9\u20ac");
}

TEST(StringTest, CreationFromEachSourceKind)
{
    // The first byte is the length. The 'z' after the three counted characters would show up in
    // the result if a reader went past that length, as "def" would in the withBytes case below.
    const unsigned char pascal[] = { 3, 'a', 'b', 'c', 'z' };
    const char16_t units[] = { u'a', u'b', u'c' };
    Ref<String> expected = String::withUTF8("abc");
    // The text is plain ASCII, so each of these encodings must decode it to the same units. A
    // mutable string and a constant are in the list because equality and hash may not depend on
    // how a string is stored.
    Ref<String> made[] = {
        String::withCharacters(units, 3),
        String::withCharactersNoCopy(units, 3),
        String::withUTF16(u"abc"),
        String::withBytes("abcdef", 3, Encoding::ASCII),
        String::withCString("abc"),
        String::withCString("abc", Encoding::MacRoman),
        String::withCStringNoCopy("abc", Encoding::ISOLatin1),
        String::withPascalString(pascal, Encoding::UTF8),
        String::withPascalStringNoCopy(pascal, Encoding::WindowsLatin1),
        String::mutableWithUTF8("abc"),
        PX_STR("abc"),
    };
    for (size_t i = 0; i < std::size(made); ++i) {
        // The number is the position in the list above, counted from zero.
        SCOPED_TRACE(testing::Message() << "source " << i);
        ASSERT_TRUE(made[i]);
        EXPECT_TRUE(made[i]->isEqual(expected.get()));
        // Equality is asked in both directions because the two sides may hold their characters
        // differently.
        EXPECT_TRUE(expected->isEqual(made[i].get()));
        EXPECT_EQ(made[i]->hash(), expected->hash());
    }
}

TEST(StringTest, BadCreationArgumentsGiveNothing)
{
    // A null pointer is refused only because the count is not zero; with a count of zero it gives
    // the empty string, as the next test shows.
    EXPECT_FALSE(String::withCharacters(nullptr, 2));
    EXPECT_FALSE(String::withCharacters(u"ab", -1));
    EXPECT_FALSE(String::withCharactersNoCopy(nullptr, 1));
    EXPECT_FALSE(String::withBytes(nullptr, 4, Encoding::UTF8));
    EXPECT_FALSE(String::withBytes("abc", -3, Encoding::UTF8));
    EXPECT_FALSE(String::withCString(nullptr));
    EXPECT_FALSE(String::withCStringNoCopy(nullptr));
    EXPECT_FALSE(String::withPascalString(nullptr, Encoding::UTF8));
    EXPECT_FALSE(String::withCString("abc", Encoding::Invalid));
    // A length whose size in bytes overflows is a failure, not a crash.
    EXPECT_FALSE(String::withCharacters(u"a", PTRDIFF_MAX));
}

TEST(StringTest, EmptyResultsShareTheEmptyString)
{
    String* empty = String::empty();
    EXPECT_TRUE(empty->isImmortal());
    EXPECT_EQ(empty->length(), 0);
    EXPECT_EQ(String::withUTF8("").get(), empty);
    EXPECT_EQ(String::withCharacters(nullptr, 0).get(), empty);
    EXPECT_EQ(String::withCString("").get(), empty);
    // A range of length zero inside a longer string also ends up at the shared object.
    EXPECT_EQ(String::withUTF8("abc")->substring({ 1, 0 }).get(), empty);
    // A mutable string is never the shared one.
    Ref<String> mutableEmpty = String::mutableString();
    // If a mutable string were the shared one, editing it would change the empty string for
    // everyone who holds it.
    EXPECT_NE(mutableEmpty.get(), empty);
    EXPECT_TRUE(mutableEmpty->isEqual(empty));
}

TEST(StringTest, ConstantsAreMadeOnceAndNeverFreed)
{
    // Both calls run the same PX_STR expression, so equal pointers show that it builds its string
    // once and not on each pass.
    auto constant = [] { return PX_STR("Constant \u00e9"); };
    String* first = constant();
    EXPECT_EQ(constant(), first);
    EXPECT_TRUE(first->isImmortal());
    // These releases match no retain. A counted object would be destroyed by them, and the checks
    // that follow would read freed memory.
    first->release();
    first->release();
    EXPECT_EQ(first->retainCount(), px::Object::ImmortalCount);
    EXPECT_EQ(first->utf8(), "Constant \u00e9");
    // Its 8-bit form is the literal, in UTF-8 only since it is not ASCII.
    EXPECT_STREQ(first->cStringPtr(Encoding::UTF8), "Constant \u00e9");
    // The literal stores é as two bytes, while ISO Latin-1 needs one, so there is no stored form
    // to point at.
    EXPECT_EQ(first->cStringPtr(Encoding::ISOLatin1), nullptr);
    // An ASCII literal is the same bytes in every ASCII-based encoding.
    String* ascii = PX_STR("plain");
    // This compares the pointers, not the text: both encodings must be served from the same bytes.
    EXPECT_EQ(ascii->cStringPtr(Encoding::MacRoman), ascii->cStringPtr(Encoding::UTF8));
    EXPECT_EQ(ascii->cStringPtr(Encoding::UTF16), nullptr);
}

TEST(StringTest, EqualityAndHash)
{
    Ref<String> a = String::withUTF8("key-\u00e9");
    Ref<String> mutableA = a->mutableCopy();
    EXPECT_TRUE(a->isEqual(mutableA.get()));
    // Strings that compare equal must hash alike, or a dictionary could miss a key when looked up
    // with a mutable string.
    EXPECT_EQ(a->hash(), mutableA->hash());
    EXPECT_FALSE(a->isEqual(nullptr));
    EXPECT_FALSE(a->isEqual(kCFAllocatorMalloc));
    EXPECT_FALSE(a->isEqual(String::withUTF8("key-e").get()));
    EXPECT_FALSE(a->isEqual(String::withUTF8("key-\u00e9 ").get()));

    // The hash is cached for an immutable string but follows a mutable one.
    a->hash();
    // mutableA was already hashed above, so a value remembered from then would fail the comparison
    // below.
    mutableA->appendUTF8("!");
    EXPECT_FALSE(a->isEqual(mutableA.get()));
    EXPECT_EQ(mutableA->hash(), String::withUTF8("key-\u00e9!")->hash());
}

// A hash that skipped any code unit, or any byte of one, would collide here:
// strings that differ in exactly one unit, at every position and length.
TEST(StringTest, HashDependsOnEveryUnit)
{
    std::set<px::HashCode> hashes;
    size_t made = 0;
    // Each length adds the base string and two variants per position, 1 + 2 * length strings. Over
    // lengths 1 to 70 that makes 70 + 2 * 2485 = 5040.
    for (size_t length = 1; length <= 70; ++length) {
        std::u16string base(length, u'x');
        hashes.insert(String::withUTF16(base)->hash());
        ++made;
        for (size_t position = 0; position < length; ++position) {
            // u'y' differs from u'x' in the low byte only, so a hash of the high bytes alone would
            // collide. 0x7800 is u'x' (0x0078) with its bytes swapped, so a hash that merely added
            // up bytes would collide too.
            for (char16_t replacement : { u'y', char16_t(0x7800) }) {
                std::u16string changed = base;
                changed[position] = replacement;
                hashes.insert(String::withUTF16(changed)->hash());
                ++made;
            }
        }
    }
    // The set drops duplicates, so a single collision makes it smaller than the number of strings
    // made.
    EXPECT_EQ(hashes.size(), made);
}

TEST(StringTest, CharacterAtIndexOutOfRangeRaises)
{
    Ref<String> string = String::withUTF8("ab");
    // Index 2 equals the length and is already out of range.
    EXPECT_EQ(raisedName([&] { string->characterAtIndex(2); }), px::NSRangeException);
    EXPECT_EQ(raisedName([&] { string->characterAtIndex(-1); }), px::NSRangeException);
    char16_t buffer[4];
    // The start is valid, but 1 + 2 = 3 lies past the length of 2.
    EXPECT_EQ(raisedName([&] { string->getCharacters(buffer, { 1, 2 }); }), px::NSRangeException);
    // A location past the end raises even when the range is empty. A location equal to the length
    // does not, as DerivedStrings shows with substringFromIndex(10) on ten units.
    EXPECT_EQ(raisedName([&] { string->substring({ 3, 0 }); }), px::NSRangeException);
    EXPECT_EQ(raisedName([&] { string->substringFromIndex(3); }), px::NSRangeException);
    EXPECT_EQ(raisedName([&] { string->substringToIndex(-1); }), px::NSRangeException);
}

TEST(StringTest, EditingAnImmutableStringRaises)
{
    Ref<String> immutable = String::withUTF8("fixed");
    Ref<String> other = String::withUTF8("x");
    // The closures capture by reference and all act on the same string, so a change made by one
    // edit would also be noticed in the rows after it.
    const std::pair<const char*, std::function<void()>> edits[] = {
        { "replaceCharacters(chars)",
            [&] {
                immutable->replaceCharacters({ 0, 1 }, u"y", 1);
            } },
        { "replaceCharacters(string)",
            [&] {
                immutable->replaceCharacters({ 0, 1 }, other.get());
            } },
        { "appendCharacters", [&] { immutable->appendCharacters(u"y", 1); } },
        { "appendString", [&] { immutable->appendString(other.get()); } },
        { "appendUTF8", [&] { immutable->appendUTF8("y"); } },
        { "insertString", [&] { immutable->insertString(other.get(), 0); } },
        { "deleteCharacters",
            [&] {
                immutable->deleteCharacters({ 0, 1 });
            } },
        { "setString", [&] { immutable->setString(other.get()); } },
    };
    for (const auto& [name, edit] : edits) {
        EXPECT_EQ(raisedName(edit), px::NSInvalidArgumentException) << name;
        // Raising is not enough: the contents must be intact afterwards.
        EXPECT_EQ(immutable->utf8(), "fixed") << name;
    }
    EXPECT_EQ(raisedName([] { PX_STR("constant")->appendUTF8("!"); }), px::NSInvalidArgumentException);
}

TEST(StringTest, Editing)
{
    // The steps give "hello world", ">hello world", ">HELLO world" and, after removing the six
    // units from index 6, ">HELLO".
    Ref<String> string = String::mutableWithUTF8("hello");
    string->appendUTF8(" world");
    string->insertString(PX_STR(">"), 0);
    string->replaceCharacters({ 1, 5 }, PX_STR("HELLO"));
    string->deleteCharacters({ 6, 6 });
    // The count is in UTF-16 units, so this single character needs 2.
    string->appendCharacters(u"\U0001D11E", 2);
    EXPECT_EQ(string->utf8(), ">HELLO\U0001D11E");

    // Appending or inserting a string into itself uses its previous contents.
    string->setString(PX_STR("ab"));
    // "ab" appended to itself is "abab". Inserting that at index 1 gives "a" + "abab" + "bab",
    // which is "aababbab".
    string->appendString(string.get());
    string->insertString(string.get(), 1);
    EXPECT_EQ(string->utf8(), "aababbab");
    // The source points into the buffer being edited. Units 4 and 5 are "bb" and replace the
    // leading "aa", so the edit has to take them from the contents as they were before the call.
    string->replaceCharacters({ 0, 2 }, string->characters() + 4, 2);
    EXPECT_EQ(string->utf8(), "bbbabbab");

    // 0xC3 starts a two-byte sequence that never ends. Undecodable bytes make the call return
    // false, with no exception and no change.
    EXPECT_FALSE(string->appendUTF8("\xC3"));
    EXPECT_EQ(string->utf8(), "bbbabbab");

    // The string has 8 units: { 6, 3 } would end at 9, and an insertion at 9 is past the end as
    // well. A null argument raises a different exception from a bad range.
    EXPECT_EQ(raisedName([&] { string->deleteCharacters({ 6, 3 }); }), px::NSRangeException);
    EXPECT_EQ(raisedName([&] { string->insertString(PX_STR("x"), 9); }), px::NSRangeException);
    EXPECT_EQ(raisedName([&] { string->replaceCharacters({ -1, 1 }, u"x", 1); }), px::NSRangeException);
    EXPECT_EQ(raisedName([&] { string->appendString(nullptr); }), px::NSInvalidArgumentException);
    EXPECT_EQ(string->utf8(), "bbbabbab");
}

TEST(StringTest, CopiesAndRetainCounts)
{
    Ref<String> immutable = String::withUTF8("shared");
    EXPECT_EQ(immutable->retainCount(), 1u);
    {
        // An immutable copy of an immutable string is the string itself.
        Ref<String> copy = immutable->copy();
        EXPECT_EQ(copy.get(), immutable.get());
        // The second count belongs to the Ref named copy. The temporaries in the lines below take
        // and drop theirs within their own statements.
        EXPECT_EQ(immutable->retainCount(), 2u);
        EXPECT_EQ(immutable->description().get(), immutable.get());
        // A range covering the whole immutable string gives back the string itself.
        EXPECT_EQ(immutable->substring({ 0, 6 }).get(), immutable.get());
    }
    EXPECT_EQ(immutable->retainCount(), 1u);

    Ref<String> mutableCopy = immutable->mutableCopy();
    EXPECT_NE(mutableCopy.get(), immutable.get());
    EXPECT_TRUE(mutableCopy->isMutable());
    // The mutable copy has its own contents and keeps no reference to its source.
    EXPECT_EQ(immutable->retainCount(), 1u);
    EXPECT_EQ(mutableCopy->retainCount(), 1u);

    // A copy of a mutable string is a new immutable string that later edits
    // of the original do not reach.
    Ref<String> frozen = mutableCopy->copy();
    EXPECT_NE(frozen.get(), mutableCopy.get());
    EXPECT_FALSE(frozen->isMutable());
    mutableCopy->appendUTF8("!");
    EXPECT_EQ(frozen->utf8(), "shared");
    EXPECT_EQ(immutable->utf8(), "shared");
    EXPECT_EQ(mutableCopy->utf8(), "shared!");
}

TEST(StringTest, NoCopyStringsNeverTouchTheCallersBuffer)
{
    char16_t buffer[] = { u'n', u'o', u'-', u'c', u'o', u'p', u'y' };
    char16_t pristine[std::size(buffer)];
    std::memcpy(pristine, buffer, sizeof buffer);
    Ref<String> string = String::withCharactersNoCopy(buffer, std::size(buffer));
    // Read in place.
    EXPECT_EQ(string->charactersPtr(), buffer);
    EXPECT_EQ(string->characters(), buffer);

    Ref<String> edited = string->mutableCopy();
    // These edits act on a copy, yet would reach the caller's array if the copy went on sharing
    // it.
    edited->replaceCharacters({ 0, 2 }, u"NO", 2);
    edited->deleteCharacters({ 2, 1 });
    edited->appendUTF8("!!!");
    edited->setString(PX_STR(""));
    Ref<String> joined = string->stringByAppendingString(PX_STR("+"));
    EXPECT_EQ(joined->utf8(), "no-copy+");
    EXPECT_EQ(string->substring({ 3, 4 })->utf8(), "copy");
    EXPECT_EQ(raisedName([&] { string->appendUTF8("x"); }), px::NSInvalidArgumentException);
    // The string is released before the comparison, so the check also covers what its destruction
    // does to the buffer.
    string = nullptr;
    EXPECT_EQ(std::memcmp(buffer, pristine, sizeof buffer), 0);
}

TEST(StringTest, NoCopyStringsFreeTheirBufferWithTheDeallocator)
{
    RecordingAllocator allocator;
    // No-copy strings read these arrays in place, so the arrays must outlive the strings; static
    // storage ensures that.
    static const char16_t units[] = { u'a', u'b' };
    static const char cString[] = "c-string";
    static const unsigned char pascal[] = { 2, 'p', 's' };
    {
        Ref<String> a = String::withCharactersNoCopy(units, 2, &allocator);
        Ref<String> b = String::withCStringNoCopy(cString, Encoding::ASCII, &allocator);
        Ref<String> c = String::withPascalStringNoCopy(pascal, Encoding::UTF8, &allocator);
        // A copy of an immutable string is the same object, so kept and b hold one buffer between
        // them, and it must come back once, not twice.
        Ref<String> kept = b->copy();
        a = nullptr;
        EXPECT_EQ(allocator.freed, std::vector<void*>({ const_cast<char16_t*>(units) }));
    }
    // Locals go in reverse order: the Pascal string's buffer, then the C string's.
    EXPECT_EQ(allocator.freed,
        (std::vector<void*>(
            { const_cast<char16_t*>(units), const_cast<unsigned char*>(pascal), const_cast<char*>(cString) })));

    // An empty buffer gives the shared empty string, which cannot keep it:
    // it is freed at once. A failed creation leaves it with the caller.
    allocator.freed.clear();
    static const char emptyCString[] = "";
    EXPECT_EQ(String::withCStringNoCopy(emptyCString, Encoding::UTF8, &allocator).get(), String::empty());
    EXPECT_EQ(allocator.freed, std::vector<void*>({ const_cast<char*>(emptyCString) }));
    static const char invalid[] = "\xFF";
    // 0xFF cannot occur in UTF-8, so creation fails. The count of one below is still the entry
    // from the empty string.
    EXPECT_FALSE(String::withCStringNoCopy(invalid, Encoding::UTF8, &allocator));
    EXPECT_EQ(allocator.freed.size(), 1u);
}

TEST(StringTest, DirectPointers)
{
    const char* text = "direct";
    Ref<String> noCopy = String::withCStringNoCopy(text, Encoding::ASCII);
    EXPECT_EQ(noCopy->cStringPtr(Encoding::ASCII), text);
    // ASCII bytes are valid UTF-8 as they stand, so the same pointer serves both.
    EXPECT_EQ(noCopy->cStringPtr(Encoding::UTF8), text);
    EXPECT_EQ(noCopy->cStringPtr(Encoding::UTF16), nullptr);

    // 0xE9 is é in ISO Latin-1 but is not valid UTF-8 here, so the buffer can be handed out for
    // the first encoding and not for the second.
    const char latin[] = "caf\xE9";
    Ref<String> latinNoCopy = String::withCStringNoCopy(latin, Encoding::ISOLatin1);
    EXPECT_EQ(latinNoCopy->utf8(), "caf\u00e9");
    EXPECT_EQ(latinNoCopy->cStringPtr(Encoding::ISOLatin1), latin);
    EXPECT_EQ(latinNoCopy->cStringPtr(Encoding::UTF8), nullptr);

    // A copied C string keeps no 8-bit form, and edits drop one.
    EXPECT_EQ(String::withCString(text)->cStringPtr(Encoding::UTF8), nullptr);
    Ref<String> edited = noCopy->mutableCopy();
    EXPECT_EQ(edited->cStringPtr(Encoding::ASCII), nullptr);
    EXPECT_NE(edited->charactersPtr(), nullptr);
}

TEST(StringTest, GetCString)
{
    Ref<String> string = String::withUTF8("na\u00efve");
    char buffer[16];
    ASSERT_TRUE(string->getCString(buffer, sizeof buffer, Encoding::UTF8));
    EXPECT_STREQ(buffer, "na\u00efve");
    ASSERT_TRUE(string->getCString(buffer, sizeof buffer, Encoding::ISOLatin1));
    EXPECT_STREQ(buffer, "na\xEFve");
    // Six bytes and the terminator need seven.
    EXPECT_FALSE(string->getCString(buffer, 6, Encoding::UTF8));
    EXPECT_TRUE(string->getCString(buffer, 7, Encoding::UTF8));
    // ASCII has no ï, and the call fails instead of substituting another character.
    EXPECT_FALSE(string->getCString(buffer, sizeof buffer, Encoding::ASCII));
    EXPECT_FALSE(string->getCString(nullptr, 8, Encoding::UTF8));
    // The empty string still needs one byte for its terminator.
    EXPECT_TRUE(String::empty()->getCString(buffer, 1, Encoding::ASCII));
    EXPECT_STREQ(buffer, "");
}

TEST(StringTest, DerivedStrings)
{
    Ref<String> string = String::withUTF8("left|right");
    // The bar is at index 4, so the right half starts at 5 and is 5 units long.
    EXPECT_EQ(string->substring({ 5, 5 })->utf8(), "right");
    EXPECT_EQ(string->substringFromIndex(5)->utf8(), "right");
    EXPECT_EQ(string->substringToIndex(4)->utf8(), "left");
    EXPECT_EQ(string->substringFromIndex(10).get(), String::empty());
    Ref<String> joined = string->stringByAppendingString(PX_STR("+\u00e9"));
    EXPECT_EQ(joined->utf8(), "left|right+\u00e9");
    EXPECT_FALSE(joined->isMutable());
    // Appending nothing to an immutable string returns the receiver itself, with no new object.
    EXPECT_EQ(string->stringByAppendingString(String::empty()).get(), string.get());
    EXPECT_EQ(raisedName([&] { string->stringByAppendingString(nullptr); }), px::NSInvalidArgumentException);
    // Derived strings of a mutable string are immutable snapshots.
    Ref<String> mutableString = string->mutableCopy();
    // The same whole range on an immutable string returns the receiver. Here it must not, or later
    // edits would show through the result.
    Ref<String> whole = mutableString->substring({ 0, mutableString->length() });
    EXPECT_NE(whole.get(), mutableString.get());
    EXPECT_FALSE(whole->isMutable());
}

TEST(StringTest, ObjectIdentity)
{
    Ref<String> string = String::withUTF8("x");
    EXPECT_EQ(string->typeID(), String::staticTypeID());
    EXPECT_NE(String::staticTypeID(), kCFAllocatorMalloc->typeID());
    // The reported name is separate from the C++ class name.
    EXPECT_STREQ(string->className(), "__NSCFString");
}

} // namespace
