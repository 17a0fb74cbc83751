/*
 * Checks the C property list functions by round trips: a small dictionary is written as XML data
 * or through a memory stream, read back from data or a read stream, and compared. The comparison
 * uses a canonical text form, so lists from different formats can be held against one expected
 * string. The streams are also taken through their states, unopened, open and closed, since reads
 * and writes work only in the middle one. Results of Create and Copy calls belong to the test,
 * error strings included, and are released by it.
 */
#include <PXCore/foundation/CFDictionary.h>
#include <PXCore/foundation/CFNumber.h>
#include <PXCore/foundation/CFPropertyList.h>
#include <PXCore/foundation/CFString.h>
#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/PropertyList.h>

#include "PropertyListTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using plisttest::canonical;

// A property list through the C face: {"media" = "A4"; "copies" = 2; "trays" = ("upper");}.
CFDictionaryRef createSettings()
{
    int copies = 2;
    CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, kCFNumberIntType, &copies);
    const void* trayValues[] = {CFSTR("upper")};
    CFArrayRef trays = CFArrayCreate(kCFAllocatorDefault, trayValues, 1, &kCFTypeArrayCallBacks);
    const void* keys[] = {CFSTR("media"), CFSTR("copies"), CFSTR("trays")};
    const void* values[] = {CFSTR("A4"), number, trays};
    CFDictionaryRef settings = CFDictionaryCreate(kCFAllocatorDefault, keys, values, 3,
        &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    // The dictionary retains its values through the callbacks given above, so the local references
    // can go. The caller owns the returned dictionary.
    CFRelease(number);
    CFRelease(trays);
    return settings;
}

// The letter before a value gives its type, so the number i:2 and the text s:"2" do not compare
// equal. Keys stand in alphabetical order, not in the order createSettings adds them.
const char* const SettingsCanonical = R"({"copies":i:2,"media":s:"A4","trays":[s:"upper"]})";

std::string textOf(CFDataRef data)
{
    // The length is passed explicitly, because binary data may contain zero bytes that would cut a
    // C string short. Null data becomes a readable text, so a failed comparison prints instead of
    // crashing.
    return data ? std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(data)),
                      static_cast<size_t>(CFDataGetLength(data)))
                : "(null)";
}

CFDataRef createData(const std::string& bytes)
{
    // CFDataCreate copies the bytes, so the string may be a temporary. The caller releases the
    // result.
    return CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const uint8_t*>(bytes.data()),
        static_cast<CFIndex>(bytes.size()));
}

// Writes through a memory stream the way a caller does: create, open,
// write, copy the data written, close.
CFDataRef createWrittenThroughStream(CFPropertyListRef plist, CFPropertyListFormat format, CFIndex* written)
{
    CFWriteStreamRef stream = CFWriteStreamCreateWithAllocatedBuffers(kCFAllocatorDefault, kCFAllocatorDefault);
    EXPECT_TRUE(CFWriteStreamOpen(stream));
    *written = CFPropertyListWriteToStream(plist, stream, format, nullptr);
    // Copy gives a reference of its own, so the data outlives the stream released below and the
    // caller has to release it.
    auto data = static_cast<CFDataRef>(CFWriteStreamCopyProperty(stream, kCFStreamPropertyDataWritten));
    CFWriteStreamClose(stream);
    CFRelease(stream);
    return data;
}

TEST(CFPropertyListTest, XMLDataReadsBackInAnyMutability)
{
    CFDictionaryRef settings = createSettings();
    CFDataRef xml = CFPropertyListCreateXMLData(kCFAllocatorDefault, settings);
    ASSERT_TRUE(xml);
    EXPECT_EQ(CFGetRetainCount(xml), 1);
    EXPECT_EQ(textOf(xml).rfind("<?xml", 0), 0u);
    for (CFOptionFlags option :
        {kCFPropertyListImmutable, kCFPropertyListMutableContainers, kCFPropertyListMutableContainersAndLeaves}) {
        // Starts as a non-null string, so that a successful read has to clear it visibly. A
        // constant string needs no release, so overwriting it loses nothing.
        CFStringRef error = CFSTR("untouched");
        CFPropertyListRef read = CFPropertyListCreateFromXMLData(kCFAllocatorDefault, xml, option, &error);
        EXPECT_FALSE(error) << "cleared on success";
        EXPECT_EQ(canonical(px::objectFromCF(read)), SettingsCanonical);
        EXPECT_EQ(CFGetRetainCount(read), 1);
        auto* dictionary = static_cast<const px::Dictionary*>(px::objectFromCF(read));
        // Looks at the outermost dictionary only: immutable for the first option, mutable for both
        // of the others.
        EXPECT_EQ(dictionary->isMutable(), option != kCFPropertyListImmutable);
        CFRelease(read);
    }
    CFRelease(xml);
    CFRelease(settings);
}

TEST(CFPropertyListTest, CreateFromXMLDataReadsEveryFormatAndReportsFailures)
{
    CFDictionaryRef settings = createSettings();
    CFIndex written = 0;
    // Despite the function's name, the reader gets no hint of the format. Binary data and
    // old-style text go through the same call and have to be recognised from their bytes.
    CFDataRef binary = createWrittenThroughStream(settings, kCFPropertyListBinaryFormat_v1_0, &written);
    CFDataRef oldStyle = createData("{ media = A4; copies = 2; trays = (upper); }");
    CFPropertyListRef fromBinary = CFPropertyListCreateFromXMLData(nullptr, binary, kCFPropertyListImmutable, nullptr);
    CFPropertyListRef fromText = CFPropertyListCreateFromXMLData(nullptr, oldStyle, kCFPropertyListImmutable, nullptr);
    EXPECT_EQ(canonical(px::objectFromCF(fromBinary)), SettingsCanonical);
    // Old-style text has strings only.
    EXPECT_EQ(canonical(px::objectFromCF(fromText)), R"({"copies":s:"2","media":s:"A4","trays":[s:"upper"]})");

    CFDataRef garbage = createData("\x01 not a property list");
    // Unreadable bytes and missing data must fail alike: no list, and a non-empty message that the
    // caller has to release.
    for (CFDataRef input : {garbage, static_cast<CFDataRef>(nullptr)}) {
        CFStringRef error = nullptr;
        EXPECT_FALSE(CFPropertyListCreateFromXMLData(nullptr, input, kCFPropertyListImmutable, &error));
        ASSERT_TRUE(error);
        EXPECT_GT(CFStringGetLength(error), 0);
        CFRelease(error);
    }
    // A caller that does not want the message may pass null, and the failure must not write
    // through it.
    EXPECT_FALSE(CFPropertyListCreateFromXMLData(nullptr, garbage, kCFPropertyListImmutable, nullptr));
    CFRelease(fromBinary);
    CFRelease(fromText);
    CFRelease(garbage);
    CFRelease(oldStyle);
    CFRelease(binary);
    CFRelease(settings);
}

TEST(CFPropertyListTest, WriteStreamCollectsWhatIsWritten)
{
    CFDictionaryRef settings = createSettings();
    for (CFPropertyListFormat format : {kCFPropertyListXMLFormat_v1_0, kCFPropertyListBinaryFormat_v1_0}) {
        SCOPED_TRACE(format);
        CFIndex written = 0;
        CFDataRef data = createWrittenThroughStream(settings, format, &written);
        ASSERT_TRUE(data);
        // The count returned by the write call must match the bytes that reached the stream.
        EXPECT_EQ(written, CFDataGetLength(data));
        // The cast passes the C constant on as the C++ one, so it relies on both enumerations
        // using the same values.
        px::Ref<px::Data> direct =
            px::PropertyList::dataWithPropertyList(px::objectFromCF(settings), static_cast<px::PropertyListFormat>(format));
        EXPECT_EQ(textOf(data), textOf(direct.get()));
        CFRelease(data);
    }

    CFWriteStreamRef stream = CFWriteStreamCreateWithAllocatedBuffers(nullptr, nullptr);
    EXPECT_EQ(CFGetTypeID(stream), CFWriteStreamGetTypeID());
    const UInt8 bytes[] = {'a', 'b', 'c'};
    EXPECT_EQ(CFWriteStreamWrite(stream, bytes, 3), -1) << "not open yet";
    CFStringRef error = nullptr;
    // Failure is 0 bytes plus an error here, while the plain write above returns -1 on the same
    // unopened stream.
    EXPECT_EQ(CFPropertyListWriteToStream(settings, stream, kCFPropertyListXMLFormat_v1_0, &error), 0);
    ASSERT_TRUE(error);
    CFRelease(error);
    ASSERT_TRUE(CFWriteStreamOpen(stream));
    EXPECT_FALSE(CFWriteStreamOpen(stream)) << "a stream opens once";
    EXPECT_EQ(CFWriteStreamWrite(stream, bytes, 3), 3);
    // Writes append: "abc" and then "ab" make the "abcab" expected at the end, which also shows
    // that the refused writes that follow add nothing.
    EXPECT_EQ(CFWriteStreamWrite(stream, bytes, 2), 2);
    // The old-style format and objects that are no property list write nothing.
    error = nullptr;
    EXPECT_EQ(CFPropertyListWriteToStream(settings, stream, kCFPropertyListOpenStepFormat, &error), 0);
    ASSERT_TRUE(error);
    CFRelease(error);
    error = nullptr;
    // The null object is a valid CF object but has no property list form, so it is refused before
    // a byte is written.
    EXPECT_EQ(CFPropertyListWriteToStream(kCFNull, stream, kCFPropertyListXMLFormat_v1_0, &error), 0);
    ASSERT_TRUE(error);
    CFRelease(error);
    CFWriteStreamClose(stream);
    EXPECT_EQ(CFWriteStreamWrite(stream, bytes, 3), -1) << "closed";
    // The data written stays available after Close; the property is found
    // by its name, and other properties give nothing.
    auto data = static_cast<CFDataRef>(CFWriteStreamCopyProperty(stream, CFSTR("kCFStreamPropertyDataWritten")));
    EXPECT_EQ(textOf(data), "abcab");
    EXPECT_FALSE(CFWriteStreamCopyProperty(stream, CFSTR("kCFStreamPropertyFileCurrentOffset")));
    EXPECT_FALSE(CFWriteStreamCopyProperty(stream, nullptr));
    CFRelease(data);
    CFRelease(stream);
    CFRelease(settings);
}

TEST(CFPropertyListTest, ReadStreamReadsInPlaceAndConsumesWhatItReads)
{
    CFDictionaryRef settings = createSettings();
    CFDataRef xml = CFPropertyListCreateXMLData(nullptr, settings);
    // Two property lists back to back; a length reads only the first.
    std::string bytes = textOf(xml) + "(second, list)";
    // The stream reads straight from the string's memory, so the string must stay alive and
    // unchanged until the stream is released. kCFAllocatorNull keeps the stream from freeing
    // memory it does not own.
    CFReadStreamRef stream = CFReadStreamCreateWithBytesNoCopy(nullptr,
        reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size()), kCFAllocatorNull);
    ASSERT_TRUE(stream);
    EXPECT_EQ(CFGetTypeID(stream), CFReadStreamGetTypeID());
    UInt8 buffer[16];
    EXPECT_EQ(CFReadStreamRead(stream, buffer, sizeof(buffer)), -1) << "not open yet";
    // Fails quietly on the unopened stream, with neither a format nor an error pointer to write
    // to.
    EXPECT_FALSE(CFPropertyListCreateFromStream(nullptr, stream, 0, 0, nullptr, nullptr));
    ASSERT_TRUE(CFReadStreamOpen(stream));

    // Set to a format that neither list has, so the XML value found later must have been written
    // by the call.
    CFPropertyListFormat format = kCFPropertyListBinaryFormat_v1_0;
    // The length stops the read at the end of the XML. What follows stays in the stream for the
    // next call.
    CFPropertyListRef first = CFPropertyListCreateFromStream(nullptr, stream, CFDataGetLength(xml),
        kCFPropertyListMutableContainersAndLeaves, &format, nullptr);
    EXPECT_EQ(canonical(px::objectFromCF(first)), SettingsCanonical);
    EXPECT_EQ(format, kCFPropertyListXMLFormat_v1_0);
    // A length of 0 means to read up to the end of the stream, here the remaining "(second,
    // list)".
    CFPropertyListRef second = CFPropertyListCreateFromStream(nullptr, stream, 0, 0, &format, nullptr);
    EXPECT_EQ(canonical(px::objectFromCF(second)), R"([s:"second",s:"list"])");
    EXPECT_EQ(format, kCFPropertyListOpenStepFormat);
    // Tells the end of an open stream, 0, from a stream that is not open, -1.
    EXPECT_EQ(CFReadStreamRead(stream, buffer, sizeof(buffer)), 0) << "everything was consumed";
    CFStringRef error = nullptr;
    EXPECT_FALSE(CFPropertyListCreateFromStream(nullptr, stream, 0, 0, nullptr, &error)) << "nothing is left";
    ASSERT_TRUE(error);
    CFRelease(error);
    CFReadStreamClose(stream);
    EXPECT_EQ(CFReadStreamRead(stream, buffer, sizeof(buffer)), -1) << "closed";
    EXPECT_FALSE(CFReadStreamOpen(stream)) << "closed for good";
    CFRelease(stream);
    CFRelease(first);
    CFRelease(second);

    // Plain reads, in pieces.
    stream = CFReadStreamCreateWithBytesNoCopy(nullptr, reinterpret_cast<const UInt8*>("abcdefg"), 7, kCFAllocatorNull);
    ASSERT_TRUE(CFReadStreamOpen(stream));
    // Of 7 bytes the first read takes the 4 it asks for. The second asks for 16 and gets the 3
    // left, and the third gets 0.
    EXPECT_EQ(CFReadStreamRead(stream, buffer, 4), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "abcd");
    EXPECT_EQ(CFReadStreamRead(stream, buffer, sizeof(buffer)), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "efg");
    EXPECT_EQ(CFReadStreamRead(stream, buffer, sizeof(buffer)), 0);
    CFRelease(stream);
    CFRelease(xml);
    CFRelease(settings);
}

TEST(CFPropertyListTest, ReadStreamFreesItsBytesWithTheDeallocatorGiven)
{
    // The default deallocator frees the bytes when the stream goes (a leak
    // would show under AddressSanitizer); kCFAllocatorNull leaves them.
    auto* owned = static_cast<UInt8*>(std::malloc(4));
    // Copies the terminator as well, 4 bytes in all, but the stream is told of 3, so the parser
    // sees just "(a)".
    std::memcpy(owned, "(a)", 4);
    // From here the block belongs to the stream, so the test must not free it.
    CFReadStreamRef stream = CFReadStreamCreateWithBytesNoCopy(nullptr, owned, 3, kCFAllocatorDefault);
    ASSERT_TRUE(CFReadStreamOpen(stream));
    CFPropertyListRef read = CFPropertyListCreateFromStream(nullptr, stream, 0, 0, nullptr, nullptr);
    EXPECT_EQ(canonical(px::objectFromCF(read)), R"([s:"a"])");
    CFRelease(read);
    CFRelease(stream);

    UInt8 kept[] = {'(', 'b', ')'};
    stream = CFReadStreamCreateWithBytesNoCopy(nullptr, kept, 3, kCFAllocatorNull);
    CFRelease(stream);
    // The array lives on the stack, so a stream that tried to free it would corrupt memory; the
    // bytes must simply still be there.
    EXPECT_EQ(kept[1], 'b');

    // A null pointer with a length above zero and a negative length both give no stream, so there
    // is nothing to release.
    EXPECT_FALSE(CFReadStreamCreateWithBytesNoCopy(nullptr, nullptr, 3, kCFAllocatorNull));
    EXPECT_FALSE(CFReadStreamCreateWithBytesNoCopy(nullptr, kept, -1, kCFAllocatorNull));
}

TEST(CFPropertyListTest, IsValidAnswersPerFormat)
{
    CFDictionaryRef settings = createSettings();
    const void* keys[] = {CFSTR("key")};
    const void* values[] = {kCFNull};
    // Creating this dictionary succeeds, since a dictionary may hold the null object. It only
    // fails to be a property list, which shows that validity looks into the values and not just at
    // the outer type.
    CFDictionaryRef withNull = CFDictionaryCreate(nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks,
        &kCFTypeDictionaryValueCallBacks);
    struct Row {
        const char* name;
        CFPropertyListRef plist;
        CFPropertyListFormat format;
        bool valid;
    } rows[] = {
        {"a dictionary in XML", settings, kCFPropertyListXMLFormat_v1_0, true},
        {"a dictionary in binary", settings, kCFPropertyListBinaryFormat_v1_0, true},
        {"a dictionary in the read-only old-style format", settings, kCFPropertyListOpenStepFormat, false},
        {"a dictionary holding the null object", withNull, kCFPropertyListXMLFormat_v1_0, false},
        {"a boolean", kCFBooleanTrue, kCFPropertyListBinaryFormat_v1_0, true},
        {"no object", nullptr, kCFPropertyListXMLFormat_v1_0, false},
        {"an unknown format", settings, static_cast<CFPropertyListFormat>(7), false},
    };
    // The row's name is added to a failure, since the loop would otherwise not tell which
    // combination was wrong.
    for (const auto& row : rows)
        EXPECT_EQ(static_cast<bool>(CFPropertyListIsValid(row.plist, row.format)), row.valid) << row.name;
    // Writing agrees with the validity check: the dictionary refused above gives no data rather
    // than partial XML.
    EXPECT_FALSE(CFPropertyListCreateXMLData(nullptr, withNull));
    CFRelease(withNull);
    CFRelease(settings);
}

} // namespace
