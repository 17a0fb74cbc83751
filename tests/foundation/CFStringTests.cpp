#include <PXCore/foundation/CFArray.h>
#include <PXCore/foundation/CFData.h>
#include <PXCore/foundation/CFString.h>
#include <PXCore/foundation/Exception.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Holds a +1 reference from a Create or Copy call.
struct Owned {
    explicit Owned(CFTypeRef object)
        : object(object)
    {
    }
    Owned(const Owned&) = delete;
    ~Owned()
    {
        if (object)
            CFRelease(object);
    }
    CFTypeRef object;
};

std::string utf8Of(CFStringRef string)
{
    char buffer[256];
    return CFStringGetCString(string, buffer, sizeof buffer, kCFStringEncodingUTF8) ? buffer : "<no C string>";
}

TEST(CFStringTest, OneObjectTwoFaces)
{
    CFStringRef string = CFStringCreateWithCString(nullptr, "both", kCFStringEncodingUTF8);
    Owned owned(string);
    const px::String* object = string;
    EXPECT_EQ(object->utf8(), "both");
    EXPECT_EQ(CFGetTypeID(string), CFStringGetTypeID());
    EXPECT_TRUE(CFEqual(string, CFSTR("both")));
    EXPECT_EQ(CFHash(string), CFHash(CFSTR("both")));
}

TEST(CFStringTest, ConstantStrings)
{
    auto make = [] { return CFSTR("constant"); };
    CFStringRef constant = make();
    EXPECT_EQ(make(), constant);
    EXPECT_EQ(CFGetRetainCount(constant), LONG_MAX);
    CFRelease(constant);
    EXPECT_EQ(CFStringGetLength(constant), 8);
    EXPECT_STREQ(CFStringGetCStringPtr(constant, kCFStringEncodingUTF8), "constant");
}

TEST(CFStringTest, RetainCountsThroughCopies)
{
    CFStringRef immutable = CFStringCreateWithCString(nullptr, "value", kCFStringEncodingASCII);
    ASSERT_TRUE(immutable);
    EXPECT_EQ(CFGetRetainCount(immutable), 1);

    // The copy of an immutable string is the same object, one more reference.
    CFStringRef copy = CFStringCreateCopy(nullptr, immutable);
    EXPECT_EQ(copy, immutable);
    EXPECT_EQ(CFGetRetainCount(immutable), 2);
    CFRelease(copy);
    EXPECT_EQ(CFGetRetainCount(immutable), 1);

    CFMutableStringRef mutableCopy = CFStringCreateMutableCopy(nullptr, 0, immutable);
    EXPECT_NE(mutableCopy, immutable);
    EXPECT_EQ(CFGetRetainCount(mutableCopy), 1);
    EXPECT_EQ(CFGetRetainCount(immutable), 1);

    // The copy of a mutable string is a new string that its edits do not reach.
    CFStringRef snapshot = CFStringCreateCopy(nullptr, mutableCopy);
    EXPECT_NE(snapshot, mutableCopy);
    EXPECT_EQ(CFGetRetainCount(mutableCopy), 1);
    CFStringAppend(mutableCopy, CFSTR("!"));
    EXPECT_EQ(utf8Of(snapshot), "value");
    EXPECT_EQ(utf8Of(mutableCopy), "value!");

    CFRetain(mutableCopy);
    EXPECT_EQ(CFGetRetainCount(mutableCopy), 2);
    CFRelease(mutableCopy);
    CFRelease(mutableCopy);
    CFRelease(snapshot);
    CFRelease(immutable);
}

TEST(CFStringTest, NoCopyStringsNeverTouchTheCallersBuffer)
{
    UniChar units[] = { 's', 'h', 'a', 'r', 'e', 'd' };
    UniChar pristine[std::size(units)];
    std::memcpy(pristine, units, sizeof units);
    CFStringRef string = CFStringCreateWithCharactersNoCopy(nullptr, units, std::size(units), kCFAllocatorNull);
    ASSERT_TRUE(string);
    EXPECT_EQ(CFStringGetCharactersPtr(string), units);

    // Every editing call on the no-copy string itself is refused ...
    CFMutableStringRef asMutable = const_cast<CFMutableStringRef>(string);
    CFStringAppend(asMutable, CFSTR("x"));
    CFStringReplace(asMutable, CFRangeMake(0, 1), CFSTR("S"));
    CFStringUppercase(asMutable, nullptr);
    // ... and the edits of a mutable copy go to the copy's own storage.
    CFMutableStringRef copy = CFStringCreateMutableCopy(nullptr, 0, string);
    CFStringReplace(copy, CFRangeMake(0, 1), CFSTR("S"));
    CFStringDelete(copy, CFRangeMake(1, 2));
    CFStringAppendCString(copy, "-edited", kCFStringEncodingUTF8);
    CFStringReplaceAll(copy, CFSTR("gone"));
    EXPECT_EQ(utf8Of(copy), "gone");
    CFRelease(copy);
    EXPECT_EQ(utf8Of(string), "shared");
    CFRelease(string);
    EXPECT_EQ(std::memcmp(units, pristine, sizeof units), 0);
}

TEST(CFStringTest, NoCopyOwnershipOfTheBuffer)
{
    // With the default deallocator the string frees the malloc'd buffer (a
    // leak here would fail the sanitizer run); with kCFAllocatorNull it never
    // does, and the caller frees it afterwards.
    auto* owned = static_cast<char*>(std::malloc(6));
    std::memcpy(owned, "taken", 6);
    CFStringRef taking = CFStringCreateWithCStringNoCopy(nullptr, owned, kCFStringEncodingASCII, kCFAllocatorDefault);
    ASSERT_TRUE(taking);
    EXPECT_EQ(CFStringGetCStringPtr(taking, kCFStringEncodingASCII), owned);
    CFRelease(taking);

    auto* lent = static_cast<unsigned char*>(std::malloc(4));
    std::memcpy(lent, "\003abc", 4);
    CFStringRef borrowing
        = CFStringCreateWithPascalStringNoCopy(nullptr, lent, kCFStringEncodingMacRoman, kCFAllocatorNull);
    EXPECT_EQ(utf8Of(borrowing), "abc");
    CFRelease(borrowing);
    EXPECT_EQ(std::memcmp(lent, "\003abc", 4), 0);
    std::free(lent);

    auto* units = static_cast<UniChar*>(std::malloc(2 * sizeof(UniChar)));
    units[0] = 'o';
    units[1] = 'k';
    CFStringRef characters = CFStringCreateWithCharactersNoCopy(nullptr, units, 2, kCFAllocatorMalloc);
    EXPECT_EQ(utf8Of(characters), "ok");
    CFRelease(characters);
}

TEST(CFStringTest, CreationFailures)
{
    const uint8_t invalidUTF8[] = { 'a', 0xC0, 0x80 };
    EXPECT_EQ(CFStringCreateWithBytes(nullptr, invalidUTF8, 3, kCFStringEncodingUTF8, false), nullptr);
    EXPECT_EQ(CFStringCreateWithCString(nullptr, "\xE2\x82", kCFStringEncodingUTF8), nullptr);
    EXPECT_EQ(CFStringCreateWithCString(nullptr, "abc", kCFStringEncodingInvalidId), nullptr);
    EXPECT_EQ(CFStringCreateWithCString(nullptr, nullptr, kCFStringEncodingUTF8), nullptr);
    EXPECT_EQ(CFStringCreateWithCharacters(nullptr, nullptr, 3), nullptr);
    EXPECT_EQ(CFStringCreateWithPascalString(nullptr, nullptr, kCFStringEncodingUTF8), nullptr);
    EXPECT_EQ(CFStringCreateWithSubstring(nullptr, CFSTR("abc"), CFRangeMake(2, 2)), nullptr);
    EXPECT_EQ(CFStringCreateWithSubstring(nullptr, nullptr, CFRangeMake(0, 0)), nullptr);
    EXPECT_EQ(CFStringCreateMutableCopy(nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(CFStringCreateCopy(nullptr, nullptr), nullptr);
    EXPECT_EQ(CFStringCreateExternalRepresentation(nullptr, nullptr, kCFStringEncodingUTF8, 0), nullptr);

    Owned substring(CFStringCreateWithSubstring(nullptr, CFSTR("abcdef"), CFRangeMake(2, 3)));
    EXPECT_EQ(utf8Of(static_cast<CFStringRef>(substring.object)), "cde");
}

// The C face never raises: an editing call on an immutable string, or with a
// null argument or a range outside the string, changes nothing.
TEST(CFStringTest, RefusedEditsChangeNothing)
{
    CFStringRef immutable = CFStringCreateWithCString(nullptr, "Keep Me ", kCFStringEncodingUTF8);
    Owned owned(immutable);
    CFMutableStringRef target = const_cast<CFMutableStringRef>(immutable);
    const UniChar units[] = { 'x' };
    const unsigned char pascal[] = { 1, 'x' };
    const std::pair<const char*, std::function<void()>> edits[] = {
        { "CFStringAppend", [&] { CFStringAppend(target, CFSTR("x")); } },
        { "CFStringAppendCharacters", [&] { CFStringAppendCharacters(target, units, 1); } },
        { "CFStringAppendCString", [&] { CFStringAppendCString(target, "x", kCFStringEncodingUTF8); } },
        { "CFStringAppendCString Latin 1", [&] { CFStringAppendCString(target, "x", kCFStringEncodingISOLatin1); } },
        { "CFStringAppendPascalString", [&] { CFStringAppendPascalString(target, pascal, kCFStringEncodingUTF8); } },
        { "CFStringAppendFormat", [&] { CFStringAppendFormat(target, nullptr, CFSTR("%d"), 1); } },
        { "CFStringInsert", [&] { CFStringInsert(target, 0, CFSTR("x")); } },
        { "CFStringDelete", [&] { CFStringDelete(target, CFRangeMake(0, 1)); } },
        { "CFStringReplace", [&] { CFStringReplace(target, CFRangeMake(0, 1), CFSTR("x")); } },
        { "CFStringReplaceAll", [&] { CFStringReplaceAll(target, CFSTR("x")); } },
        { "CFStringFindAndReplace",
            [&] { EXPECT_EQ(CFStringFindAndReplace(target, CFSTR("e"), CFSTR("x"), CFRangeMake(0, 8), 0), 0); } },
        { "CFStringTrimWhitespace", [&] { CFStringTrimWhitespace(target); } },
        { "CFStringUppercase", [&] { CFStringUppercase(target, nullptr); } },
        { "CFStringLowercase", [&] { CFStringLowercase(target, nullptr); } },
    };
    for (const auto& [name, edit] : edits) {
        EXPECT_NO_THROW(edit()) << name;
        EXPECT_EQ(utf8Of(immutable), "Keep Me ") << name;
    }

    CFMutableStringRef mutableString = CFStringCreateMutableCopy(nullptr, 0, immutable);
    Owned ownedMutable(mutableString);
    const std::pair<const char*, std::function<void()>> badArguments[] = {
        { "append null", [&] { CFStringAppend(mutableString, nullptr); } },
        { "append null characters", [&] { CFStringAppendCharacters(mutableString, nullptr, 2); } },
        { "append negative count", [&] { CFStringAppendCharacters(mutableString, units, -1); } },
        { "append invalid UTF-8", [&] { CFStringAppendCString(mutableString, "\xFF", kCFStringEncodingUTF8); } },
        { "append invalid ASCII", [&] { CFStringAppendCString(mutableString, "\xE9", kCFStringEncodingASCII); } },
        { "insert past the end", [&] { CFStringInsert(mutableString, 9, CFSTR("x")); } },
        { "delete past the end", [&] { CFStringDelete(mutableString, CFRangeMake(7, 2)); } },
        { "replace negative range", [&] { CFStringReplace(mutableString, CFRangeMake(-1, 1), CFSTR("x")); } },
        { "replace all with null", [&] { CFStringReplaceAll(mutableString, nullptr); } },
        { "find and replace outside",
            [&] {
                EXPECT_EQ(CFStringFindAndReplace(mutableString, CFSTR("e"), CFSTR("x"), CFRangeMake(4, 5), 0), 0);
            } },
        { "null target", [&] { CFStringAppend(nullptr, CFSTR("x")); } },
    };
    for (const auto& [name, edit] : badArguments) {
        EXPECT_NO_THROW(edit()) << name;
        EXPECT_EQ(utf8Of(mutableString), "Keep Me ") << name;
    }
}

TEST(CFStringTest, ReadingWithBadArguments)
{
    CFStringRef string = CFSTR("abc");
    UniChar buffer[4] = { '-', '-', '-', '-' };
    EXPECT_EQ(CFStringGetLength(nullptr), 0);
    EXPECT_EQ(CFStringGetCharacterAtIndex(string, 3), 0);
    EXPECT_EQ(CFStringGetCharacterAtIndex(string, -1), 0);
    EXPECT_EQ(CFStringGetCharacterAtIndex(nullptr, 0), 0);
    CFStringGetCharacters(string, CFRangeMake(1, 3), buffer);
    CFStringGetCharacters(nullptr, CFRangeMake(0, 1), buffer);
    EXPECT_EQ(buffer[0], '-');
    EXPECT_EQ(CFStringGetCharactersPtr(nullptr), nullptr);
    EXPECT_EQ(CFStringGetCStringPtr(nullptr, kCFStringEncodingUTF8), nullptr);
    char text[4];
    EXPECT_FALSE(CFStringGetCString(nullptr, text, sizeof text, kCFStringEncodingUTF8));
    CFIndex used = -1;
    EXPECT_EQ(CFStringGetBytes(nullptr, CFRangeMake(0, 1), kCFStringEncodingUTF8, 0, false, nullptr, 0, &used), 0);
    EXPECT_EQ(used, 0);
    EXPECT_EQ(CFStringGetBytes(string, CFRangeMake(2, 2), kCFStringEncodingUTF8, 0, false, nullptr, 0, &used), 0);
    EXPECT_EQ(CFStringGetIntValue(nullptr), 0);
    EXPECT_EQ(CFStringGetDoubleValue(nullptr), 0.0);
    EXPECT_FALSE(CFStringHasPrefix(nullptr, string));
    EXPECT_FALSE(CFStringHasSuffix(string, nullptr));
    CFRange found = CFStringFind(nullptr, string, 0);
    EXPECT_EQ(found.location, kCFNotFound);
    EXPECT_FALSE(CFStringFindWithOptions(string, CFSTR("c"), CFRangeMake(1, 3), 0, &found));
    EXPECT_EQ(CFStringCompare(nullptr, string, 0), kCFCompareLessThan);
    EXPECT_EQ(CFStringCompare(string, nullptr, 0), kCFCompareGreaterThan);
    EXPECT_EQ(CFStringCreateArrayBySeparatingStrings(nullptr, string, nullptr), nullptr);
    EXPECT_EQ(CFStringCreateWithFormat(nullptr, nullptr, nullptr), nullptr);
}

TEST(CFStringTest, Editing)
{
    CFMutableStringRef string = CFStringCreateMutable(nullptr, 0);
    Owned owned(string);
    const UniChar units[] = { 0xD834, 0xDD1E };
    const unsigned char pascal[] = { 2, 0x8E, '!' }; // Mac OS Roman 0x8E is é
    CFStringAppendCString(string, "caf\xE9", kCFStringEncodingISOLatin1);
    CFStringAppendPascalString(string, pascal, kCFStringEncodingMacRoman);
    CFStringAppendCharacters(string, units, 2);
    CFStringInsert(string, 0, CFSTR("<"));
    EXPECT_EQ(utf8Of(string), "<caf\u00e9\u00e9!\U0001D11E");
    EXPECT_EQ(CFStringGetLength(string), 9);
    CFStringDelete(string, CFRangeMake(5, 2));
    CFStringReplace(string, CFRangeMake(1, 3), CFSTR("CAF"));
    EXPECT_EQ(utf8Of(string), "<CAF\u00e9\U0001D11E");
    CFStringReplaceAll(string, CFSTR("new"));
    EXPECT_EQ(utf8Of(string), "new");
    CFStringAppend(string, string);
    EXPECT_EQ(utf8Of(string), "newnew");
    EXPECT_EQ(CFStringGetCharacterAtIndex(string, 3), 'n');
}

TEST(CFStringTest, Conversions)
{
    // Five characters, the third of which ASCII cannot hold: the conversion
    // stops after two, and the measured byte count is theirs.
    CFStringRef string = CFStringCreateWithCString(nullptr, "ab\u20accd", kCFStringEncodingUTF8);
    Owned owned(string);
    CFIndex used = 0;
    EXPECT_EQ(CFStringGetBytes(string, CFRangeMake(0, 5), kCFStringEncodingASCII, 0, false, nullptr, 0, &used), 2);
    EXPECT_EQ(used, 2);
    uint8_t buffer[16];
    EXPECT_EQ(
        CFStringGetBytes(string, CFRangeMake(0, 5), kCFStringEncodingASCII, '?', false, buffer, sizeof buffer, &used),
        5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), static_cast<size_t>(used)), "ab?cd");
    EXPECT_EQ(CFStringGetBytes(
                  string, CFRangeMake(0, 5), kCFStringEncodingWindowsLatin1, 0, false, buffer, sizeof buffer, nullptr),
        5);
    EXPECT_EQ(buffer[2], 0x80);
    char cString[8];
    EXPECT_FALSE(CFStringGetCString(string, cString, sizeof cString, kCFStringEncodingASCII));
    EXPECT_TRUE(CFStringGetCString(string, cString, sizeof cString, kCFStringEncodingMacRoman));
    EXPECT_STREQ(cString,
        "ab\xDB"
        "cd");

    // The external representation carries a byte-order mark and reads back.
    Owned external(CFStringCreateExternalRepresentation(nullptr, string, kCFStringEncodingUTF16, 0));
    auto data = static_cast<CFDataRef>(external.object);
    ASSERT_TRUE(data);
    ASSERT_EQ(CFDataGetLength(data), 12);
    UniChar mark;
    std::memcpy(&mark, CFDataGetBytePtr(data), 2);
    EXPECT_EQ(mark, 0xFEFF);
    Owned back(
        CFStringCreateWithBytes(nullptr, CFDataGetBytePtr(data), CFDataGetLength(data), kCFStringEncodingUTF16, true));
    EXPECT_TRUE(CFEqual(back.object, string));
    EXPECT_EQ(CFStringCreateExternalRepresentation(nullptr, string, kCFStringEncodingISOLatin1, 0), nullptr);
    Owned lossy(CFStringCreateExternalRepresentation(nullptr, string, kCFStringEncodingISOLatin1, '_'));
    ASSERT_TRUE(lossy.object);
    EXPECT_EQ(std::memcmp(CFDataGetBytePtr(static_cast<CFDataRef>(lossy.object)), "ab_cd", 5), 0);
}

// These calls hand their arguments to the string operations; the checks are
// on the order and meaning of the arguments.
TEST(CFStringTest, DelegatesComparisonSearchAndFormatting)
{
    CFStringRef text = CFSTR("one Two one");
    EXPECT_EQ(CFStringCompare(CFSTR("abc"), CFSTR("ABD"), kCFCompareCaseInsensitive), kCFCompareLessThan);
    EXPECT_EQ(CFStringCompare(CFSTR("file9"), CFSTR("file10"), kCFCompareNumerically), kCFCompareLessThan);
    EXPECT_EQ(CFStringCompareWithOptions(text, CFSTR("two"), CFRangeMake(4, 3), kCFCompareCaseInsensitive),
        kCFCompareEqualTo);

    CFRange range = CFStringFind(text, CFSTR("one"), kCFCompareBackwards);
    EXPECT_EQ(range.location, 8);
    CFRange found = {};
    EXPECT_TRUE(CFStringFindWithOptions(text, CFSTR("ONE"), CFRangeMake(1, 10), kCFCompareCaseInsensitive, &found));
    EXPECT_EQ(found.location, 8);
    EXPECT_EQ(found.length, 3);
    EXPECT_TRUE(CFStringHasPrefix(text, CFSTR("one ")));
    EXPECT_TRUE(CFStringHasSuffix(text, CFSTR(" one")));

    Owned formatted(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%d-%@"), 7, CFSTR("x")));
    EXPECT_EQ(utf8Of(static_cast<CFStringRef>(formatted.object)), "7-x");
    CFMutableStringRef edited = CFStringCreateMutableCopy(nullptr, 0, text);
    Owned ownedEdited(edited);
    CFStringAppendFormat(edited, nullptr, CFSTR(" %s"), "end");
    EXPECT_EQ(
        CFStringFindAndReplace(edited, CFSTR("one"), CFSTR("1"), CFRangeMake(0, CFStringGetLength(edited)), 0), 2);
    EXPECT_EQ(utf8Of(edited), "1 Two 1 end");
    CFStringUppercase(edited, nullptr);
    EXPECT_EQ(utf8Of(edited), "1 TWO 1 END");

    Owned pieces(CFStringCreateArrayBySeparatingStrings(nullptr, CFSTR("a,,b"), CFSTR(",")));
    auto array = static_cast<CFArrayRef>(pieces.object);
    ASSERT_TRUE(array);
    EXPECT_EQ(CFArrayGetCount(array), 3);
    EXPECT_EQ(CFStringGetIntValue(CFSTR("  42abc")), 42);
    EXPECT_EQ(CFStringGetDoubleValue(CFSTR("2.5")), 2.5);
}

} // namespace

namespace {

// An object whose description raises, as a caller's class may.
class RaisingDescription final : public px::Object {
public:
    px::Ref<px::String> description() const override
    {
        px::Exception::raise(px::NSInternalInconsistencyException, "no description");
    }
};

} // namespace

TEST(CFStringTest, FormattingNeverLetsAnExceptionOut)
{
    RaisingDescription object;
    EXPECT_EQ(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("value %@"), &object), nullptr);

    CFMutableStringRef text = CFStringCreateMutableCopy(nullptr, 0, CFSTR("kept"));
    CFStringAppendFormat(text, nullptr, CFSTR(" %@"), &object);
    EXPECT_TRUE(CFEqual(text, CFSTR("kept")));
    CFRelease(text);
}
