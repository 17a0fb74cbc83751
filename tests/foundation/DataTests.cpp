/*
 * Exercises byte buffers through two interfaces to the same objects: the px::Data methods and the
 * CFData functions. The tests follow a buffer from creation, by copy or in place, through editing,
 * copying and release, and check who frees the memory. Misuse is tested on both sides, since the
 * C++ methods raise an exception where the C functions leave the data alone or return null or
 * zero. Objects from a CF Create or Copy call are released by hand, while those from the C++
 * factories are held in Ref.
 */
#include <PXCore/foundation/CFData.h>
#include <PXCore/foundation/Data.h>
#include <PXCore/foundation/Exception.h>
#include <PXCore/foundation/String.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using px::Data;
using px::Ref;

// Builds the string from pointer and length, so zero bytes inside the data are kept and take part
// in the comparison.
std::string bytesOf(const Data* data)
{
    return std::string(reinterpret_cast<const char*>(data->bytes()), static_cast<size_t>(data->length()));
}

// Passes only if the body throws a px::Exception with the given name. ADD_FAILURE records the
// failure without throwing, so a body that raises nothing does not end up in the catch block.
void expectRaises(const char* name, const std::function<void()>& body)
{
    try {
        body();
        ADD_FAILURE() << "nothing raised; expected " << name;
    } catch (const px::Exception& exception) {
        EXPECT_TRUE(exception.isNamed(name)) << exception.name()->utf8();
    }
}

// Counts what it frees, so a test can see whether no-copy data gave its
// buffer back.
class CountingAllocator final : public px::Allocator {
public:
    // The test keeps this object on the stack, so its lifetime is set by scope and must not depend
    // on a reference count reaching zero.
    CountingAllocator()
        : Allocator(ImmortalTag {})
    {
    }
    void* allocate(CFIndex size) const override { return std::malloc(static_cast<size_t>(size)); }
    void deallocate(void* pointer) const override
    {
        ++deallocations;
        lastPointer = pointer;
        std::free(pointer);
    }
    // Both records are mutable because deallocate is const in the interface and still has to write
    // them.
    mutable int deallocations = 0;
    mutable void* lastPointer = nullptr;
};

TEST(DataTest, CreationCopiesTheBytes)
{
    char source[] = "abc";
    Ref<Data> data = Data::withBytes(source, 3);
    // Changing the source after creation would show through if the data had kept the pointer
    // instead of copying.
    source[0] = 'X';
    EXPECT_EQ(bytesOf(data.get()), "abc");
    EXPECT_FALSE(data->isMutable());
    EXPECT_EQ(data->mutableBytes(), nullptr);
    EXPECT_EQ(Data::data()->length(), 0);
}

TEST(DataTest, NoCopyDataReadsInPlaceAndFreesAsToldTo)
{
    // kCFAllocatorNull: the caller's (here: stack) buffer is read in place,
    // never written and never freed. ASan reports a free of stack memory.
    const uint8_t stackBytes[] = { 1, 2, 3 };
    // The first argument is the allocator for the data object; the last one decides what happens
    // to the buffer. Mixing them up would free stack memory or leak heap memory.
    CFDataRef borrowed = CFDataCreateWithBytesNoCopy(nullptr, stackBytes, 3, kCFAllocatorNull);
    ASSERT_TRUE(borrowed);
    EXPECT_EQ(CFDataGetBytePtr(borrowed), stackBytes);
    CFRelease(borrowed);

    // A deallocator of the caller's frees the buffer exactly once, when the
    // data goes away.
    CountingAllocator allocator;
    auto* heapBytes = static_cast<uint8_t*>(std::malloc(4));
    std::memcpy(heapBytes, "wxyz", 4);
    CFDataRef owned = CFDataCreateWithBytesNoCopy(nullptr, heapBytes, 4, &allocator);
    EXPECT_EQ(CFDataGetBytePtr(owned), heapBytes);
    // Creating the data must not free anything; the count may move only on the release below. The
    // allocator has to live until then, which its place in the same scope ensures.
    EXPECT_EQ(allocator.deallocations, 0);
    CFRelease(owned);
    EXPECT_EQ(allocator.deallocations, 1);
    EXPECT_EQ(allocator.lastPointer, heapBytes);

    // The default deallocator (and freeWhenDone) is free(); LeakSanitizer
    // notices when it does not happen.
    auto* mallocBytes = static_cast<uint8_t*>(std::malloc(2));
    CFRelease(CFDataCreateWithBytesNoCopy(nullptr, mallocBytes, 2, kCFAllocatorDefault));
    // Passing true hands the malloc block to the data, so the test must not free it itself.
    Ref<Data> freed = Data::withBytesNoCopy(std::malloc(8), 8, true);
    EXPECT_EQ(freed->length(), 8);
}

TEST(DataTest, EditingMutableData)
{
    Ref<Data> data = Data::mutableData();
    data->appendBytes("hello", 5);
    data->appendData(Data::withBytes(" world", 6).get());
    EXPECT_EQ(bytesOf(data.get()), "hello world");

    // A range is location and length. Replacing 5 bytes by 7 grows the data from 11 to 13 bytes,
    // so the tail must move up by two.
    data->replaceBytes(px::Range { 0, 5 }, "goodbye", 7);
    EXPECT_EQ(bytesOf(data.get()), "goodbye world");
    // The shrinking case: 13 bytes, less the 6 of " world", plus 1, leaves 8.
    data->replaceBytes(px::Range { 7, 6 }, "!", 1);
    EXPECT_EQ(bytesOf(data.get()), "goodbye!");
    data->deleteBytes(px::Range { 0, 4 });
    EXPECT_EQ(bytesOf(data.get()), "bye!");

    // Bytes taken from the data itself, while it grows and moves.
    data->replaceBytes(px::Range { 4, 0 }, data->bytes(), 4);
    EXPECT_EQ(bytesOf(data.get()), "bye!bye!");

    // Growing from 8 to 10 must fill the two new bytes with zero rather than expose whatever the
    // storage held.
    data->setLength(10);
    EXPECT_EQ(data->length(), 10);
    EXPECT_EQ(data->bytes()[8], 0);
    EXPECT_EQ(data->bytes()[9], 0);
    data->setLength(3);
    EXPECT_EQ(bytesOf(data.get()), "bye");
    data->mutableBytes()[0] = 'B';
    EXPECT_EQ(bytesOf(data.get()), "Bye");
}

TEST(DataTest, MisuseRaisesOnTheCxxFaceAndIsIgnoredOnTheCFace)
{
    Ref<Data> immutable = Data::withBytes("abc", 3);
    expectRaises(px::NSInvalidArgumentException, [&] { immutable->appendBytes("d", 1); });
    expectRaises(px::NSInvalidArgumentException, [&] { immutable->setLength(0); });
    Ref<Data> data = Data::mutableData();
    // The data is empty, so location 1 is past the end and must raise although the range has
    // length 0.
    expectRaises(px::NSRangeException, [&] { data->replaceBytes(px::Range { 1, 0 }, "x", 1); });
    expectRaises(px::NSInvalidArgumentException, [&] { data->appendBytes(nullptr, 1); });
    expectRaises(px::NSInvalidArgumentException, [&] { data->setLength(-1); });

    // The cast gets an immutable object past the type check, so the functions below have to detect
    // immutability at run time.
    CFMutableDataRef immutableRef = const_cast<CFMutableDataRef>(static_cast<CFDataRef>(immutable.get()));
    CFDataAppendBytes(immutableRef, reinterpret_cast<const uint8_t*>("d"), 1);
    CFDataSetLength(immutableRef, 0);
    EXPECT_EQ(bytesOf(immutable.get()), "abc");
    EXPECT_EQ(CFDataGetMutableBytePtr(immutableRef), nullptr);

    CFMutableDataRef mutableRef = CFDataCreateMutable(nullptr, 0);
    // Four bad calls in a row: null bytes with a positive length, a negative length, a range
    // outside the empty data, and a negative new length. Any one taking effect could leave a
    // length other than 0.
    CFDataAppendBytes(mutableRef, nullptr, 4);
    CFDataAppendBytes(mutableRef, reinterpret_cast<const uint8_t*>("xy"), -1);
    CFDataReplaceBytes(mutableRef, CFRangeMake(1, 1), reinterpret_cast<const uint8_t*>("z"), 1);
    CFDataSetLength(mutableRef, -5);
    EXPECT_EQ(CFDataGetLength(mutableRef), 0);
    // The sevens are markers. The requested range lies outside the empty data, so the buffer must
    // come back untouched.
    uint8_t buffer[2] = { 7, 7 };
    CFDataGetBytes(mutableRef, CFRangeMake(0, 2), buffer);
    EXPECT_EQ(buffer[0], 7);
    CFRelease(mutableRef);

    EXPECT_EQ(CFDataCreate(nullptr, nullptr, 3), nullptr);
    EXPECT_EQ(CFDataGetLength(nullptr), 0);
    EXPECT_EQ(CFDataGetBytePtr(nullptr), nullptr);
}

TEST(DataTest, CopiesAndRetainCounts)
{
    CFDataRef immutable = CFDataCreate(nullptr, reinterpret_cast<const uint8_t*>("abc"), 3);
    CFDataRef copy = CFDataCreateCopy(nullptr, immutable);
    // Copying immutable data returns the same object with one more retain, so the copy and the
    // original each need their own release.
    EXPECT_EQ(copy, immutable);
    EXPECT_EQ(CFGetRetainCount(immutable), 2);
    CFRelease(copy);

    // Capacity 0 sets no limit here: the copy holds three bytes and still accepts a fourth.
    CFMutableDataRef mutableCopy = CFDataCreateMutableCopy(nullptr, 0, immutable);
    CFDataAppendBytes(mutableCopy, reinterpret_cast<const uint8_t*>("d"), 1);
    EXPECT_EQ(CFDataGetLength(immutable), 3);
    EXPECT_EQ(CFDataGetLength(mutableCopy), 4);
    // An immutable copy of mutable data is a new object that later edits
    // do not reach.
    CFDataRef frozen = CFDataCreateCopy(nullptr, mutableCopy);
    EXPECT_NE(frozen, mutableCopy);
    // Emptying the source after the copy proves that the frozen object has its own four bytes.
    CFDataSetLength(mutableCopy, 0);
    EXPECT_EQ(CFDataGetLength(frozen), 4);
    CFRelease(frozen);
    CFRelease(mutableCopy);
    CFRelease(immutable);
}

TEST(DataTest, EqualityAndHashFollowTheBytes)
{
    Ref<Data> a = Data::withBytes("same", 4);
    Ref<Data> b = Data::mutableData();
    b->appendBytes("same", 4);
    EXPECT_TRUE(a->isEqual(b.get()));
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_FALSE(a->isEqual(Data::withBytes("samE", 4).get()));
    // The fifth byte is a zero, so the two differ in length alone. A comparison that stopped at a
    // terminator would wrongly call them equal.
    EXPECT_FALSE(a->isEqual(Data::withBytes("same\0", 5).get()));
    EXPECT_FALSE(a->isEqual(px::String::withUTF8("same").get()));
    EXPECT_TRUE(Data::data()->isEqual(Data::mutableData().get()));
}

TEST(DataTest, DescriptionIsHexInGroupsOfFourBytes)
{
    // The platform's form: lower-case hex, a space after every fourth byte.
    struct Row {
        std::vector<uint8_t> bytes;
        const char* text;
    };
    const Row rows[] = {
        { {}, "<>" },
        { { 0x0a }, "<0a>" },
        { { 0x0a, 0x1b, 0x2c, 0x3d }, "<0a1b2c3d>" },
        { { 0x0a, 0x1b, 0x2c, 0x3d, 0x4e }, "<0a1b2c3d 4e>" },
        { { 0, 0xff, 0, 0xff, 0xde, 0xad, 0xbe, 0xef, 1 }, "<00ff00ff deadbeef 01>" },
    };
    // For the first row the vector is empty and its data() may be null; with length 0 that must
    // still produce valid, empty data.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Data::withBytes(row.bytes.data(), static_cast<px::Index>(row.bytes.size()))->description()->utf8(),
            row.text);
    }
}

} // namespace
