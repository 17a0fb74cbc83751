/*
 * Pins down how numbers and booleans are created, compared, converted and printed, through both
 * the CFNumber C functions and the Number class. Both work on the same objects: a number from
 * Number's factories can go to CFNumberGetValue, and a CFNumberRef answers Number's methods.
 * Comparison, equality and hash are checked together because dictionary keys depend on their
 * agreement. The table-driven tests name their rows so that a failure shows which case broke.
 * Numbers from CFNumberCreate are released by hand, while Ref looks after those from the
 * factories.
 */
#include <PXCore/foundation/CFNumber.h>
#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/Exception.h>
#include <PXCore/foundation/Number.h>
#include <PXCore/foundation/String.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

using px::Number;
using px::Ref;

// ---- Creation: every platform number type ------------------------------------------

TEST(NumberTest, CreationFromEveryNumberTypeKeepsTheValueAndReportsItsSizedType)
{
    // The value 100 (or 100.5) of each type, stored raw as CFNumberCreate
    // receives it. Expected types: each C type maps to the sized type of its
    // width on this LP64 platform.
    struct Row {
        const char* name;
        CFNumberType type;
        // Also decides how the raw bytes are written below: Int, for example, has the same layout
        // as SInt32 and so shares its case.
        CFNumberType reportedType;
        CFIndex byteSize;
        // One double can hold each row's value without loss. Even -9e15 lies within 2^53, about
        // 9.007e15, and the Float32 rows use binary fractions such as 100.5, so the final
        // comparison can be exact.
        double value;
    };
    const Row rows[] = {
        { "SInt8", kCFNumberSInt8Type, kCFNumberSInt8Type, 1, -100 },
        { "SInt16", kCFNumberSInt16Type, kCFNumberSInt16Type, 2, -30000 },
        { "SInt32", kCFNumberSInt32Type, kCFNumberSInt32Type, 4, -2000000000 },
        { "SInt64", kCFNumberSInt64Type, kCFNumberSInt64Type, 8, -9e15 },
        { "Float32", kCFNumberFloat32Type, kCFNumberFloat32Type, 4, 100.5 },
        { "Float64", kCFNumberFloat64Type, kCFNumberFloat64Type, 8, 0.1 },
        { "Char", kCFNumberCharType, kCFNumberSInt8Type, 1, 100 },
        { "Short", kCFNumberShortType, kCFNumberSInt16Type, 2, 1000 },
        { "Int", kCFNumberIntType, kCFNumberSInt32Type, 4, 100000 },
        { "Long", kCFNumberLongType, kCFNumberSInt64Type, 8, 5e12 },
        { "LongLong", kCFNumberLongLongType, kCFNumberSInt64Type, 8, -5e12 },
        { "Float", kCFNumberFloatType, kCFNumberFloat32Type, 4, -0.25 },
        { "Double", kCFNumberDoubleType, kCFNumberFloat64Type, 8, 1e300 },
        { "CFIndex", kCFNumberCFIndexType, kCFNumberSInt64Type, 8, 42 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Eight bytes cover the widest type. Copying with memcpy puts a value of the exact width
        // at the start, where CFNumberCreate reads it.
        unsigned char raw[8] = {};
        switch (row.reportedType) {
        case kCFNumberSInt8Type: {
            int8_t value = static_cast<int8_t>(row.value);
            std::memcpy(raw, &value, sizeof value);
            break;
        }
        case kCFNumberSInt16Type: {
            int16_t value = static_cast<int16_t>(row.value);
            std::memcpy(raw, &value, sizeof value);
            break;
        }
        case kCFNumberSInt32Type: {
            int32_t value = static_cast<int32_t>(row.value);
            std::memcpy(raw, &value, sizeof value);
            break;
        }
        case kCFNumberSInt64Type: {
            int64_t value = static_cast<int64_t>(row.value);
            std::memcpy(raw, &value, sizeof value);
            break;
        }
        case kCFNumberFloat32Type: {
            float value = static_cast<float>(row.value);
            std::memcpy(raw, &value, sizeof value);
            break;
        }
        // Only Float64 and Double rows arrive here, and their value already is a double.
        default: {
            std::memcpy(raw, &row.value, sizeof row.value);
            break;
        }
        }
        CFNumberRef number = CFNumberCreate(nullptr, row.type, raw);
        ASSERT_TRUE(number);
        EXPECT_EQ(CFNumberGetType(number), row.reportedType);
        EXPECT_EQ(CFNumberGetByteSize(number), row.byteSize);
        EXPECT_EQ(CFNumberIsFloatType(number),
            row.reportedType == kCFNumberFloat32Type || row.reportedType == kCFNumberFloat64Type);
        double back = 0;
        // The result is true only for a lossless conversion, so this line checks exactness as well
        // as success.
        EXPECT_TRUE(CFNumberGetValue(number, kCFNumberFloat64Type, &back));
        EXPECT_EQ(back, row.value);
        CFRelease(number);
    }
}

TEST(NumberTest, UnsignedValuesStayPositiveAndExact)
{
    // Read as a signed char, the byte 255 would be -1, so the value has to be widened and not just
    // copied. The same holds for 65535 and 4294967295 at their widths.
    EXPECT_EQ(Number::numberWithUnsignedChar(255)->intValue(), 255);
    EXPECT_EQ(Number::numberWithUnsignedShort(65535)->intValue(), 65535);
    EXPECT_EQ(Number::numberWithUnsignedInt(4294967295U)->longLongValue(), 4294967295LL);

    // Above the signed 64-bit range: kept exactly, as property lists need.
    Ref<Number> largest = Number::numberWithUnsignedLongLong(UINT64_MAX);
    EXPECT_EQ(largest->unsignedLongLongValue(), UINT64_MAX);
    // The reported type is the signed one although the value does not fit it. Code that switches
    // on type() cannot conclude that longLongValue() gives the true value.
    EXPECT_EQ(largest->type(), kCFNumberSInt64Type);
    EXPECT_EQ(largest->stringValue()->utf8(), "18446744073709551615");
    EXPECT_GT(largest->compare(Number::numberWithLongLong(INT64_MAX).get()), 0);
    // Taken as signed, the bits of UINT64_MAX are those of -1, and this comparison would come out
    // as equal.
    EXPECT_GT(largest->compare(Number::numberWithLongLong(-1).get()), 0);
}

TEST(NumberTest, CFaceRejectsBadArguments)
{
    int value = 7;
    EXPECT_EQ(CFNumberCreate(nullptr, kCFNumberIntType, nullptr), nullptr);
    // The platform's number types run from 1 to 16, so 0 and 17 are the nearest values outside the
    // range.
    EXPECT_EQ(CFNumberCreate(nullptr, static_cast<CFNumberType>(0), &value), nullptr);
    EXPECT_EQ(CFNumberCreate(nullptr, static_cast<CFNumberType>(17), &value), nullptr);

    CFNumberRef number = CFNumberCreate(nullptr, kCFNumberIntType, &value);
    // Differs from the stored 7, so a refused read that still wrote to the target would be noticed
    // below.
    int out = -1;
    EXPECT_FALSE(CFNumberGetValue(nullptr, kCFNumberIntType, &out));
    EXPECT_FALSE(CFNumberGetValue(number, kCFNumberIntType, nullptr));
    EXPECT_FALSE(CFNumberGetValue(number, static_cast<CFNumberType>(99), &out));
    EXPECT_EQ(out, -1);
    // The C function answers "equal" for a null operand, whereas Number::compare() raises for it.
    EXPECT_EQ(CFNumberCompare(number, nullptr, nullptr), kCFCompareEqualTo);
    EXPECT_EQ(CFNumberGetByteSize(nullptr), 0);
    EXPECT_FALSE(CFNumberIsFloatType(nullptr));
    CFRelease(number);
}

// ---- Numbers versus booleans ---------------------------------------------------------

TEST(NumberTest, BooleansAreNotNumbers)
{
    Ref<Number> one = Number::numberWithInt(1);
    Ref<Number> zero = Number::numberWithInt(0);
    // Held as plain Object pointers, so that the casts below are decided by the dynamic type at
    // run time.
    const px::Object* trueObject = kCFBooleanTrue;
    const px::Object* falseObject = kCFBooleanFalse;

    EXPECT_EQ(dynamic_cast<const Number*>(trueObject), nullptr);
    EXPECT_EQ(dynamic_cast<const Number*>(falseObject), nullptr);
    EXPECT_NE(dynamic_cast<const px::Boolean*>(trueObject), nullptr);
    EXPECT_EQ(dynamic_cast<const px::Boolean*>(static_cast<const px::Object*>(one.get())), nullptr);

    // The C side tells the two kinds apart by type ID, and that has to agree with what the C++
    // casts say.
    EXPECT_NE(CFGetTypeID(kCFBooleanTrue), CFGetTypeID(one.get()));
    EXPECT_EQ(CFGetTypeID(kCFBooleanTrue), CFBooleanGetTypeID());
    EXPECT_EQ(CFGetTypeID(one.get()), CFNumberGetTypeID());

    // Same truth, different kinds: never equal, in either direction.
    EXPECT_FALSE(CFEqual(one.get(), kCFBooleanTrue));
    EXPECT_FALSE(CFEqual(kCFBooleanTrue, one.get()));
    EXPECT_FALSE(CFEqual(zero.get(), kCFBooleanFalse));
    EXPECT_FALSE(CFEqual(kCFBooleanTrue, kCFBooleanFalse));

    // So a dictionary keeps them apart.
    Ref<px::Dictionary> dictionary = px::Dictionary::mutableDictionary();
    // The value comes first and the key second. The keys are the number 1 and the boolean true,
    // which would collapse into one entry if they compared equal.
    dictionary->setObject(px::String::withUTF8("number"), one.get());
    dictionary->setObject(px::String::withUTF8("boolean"), px::Boolean::trueValue());
    EXPECT_EQ(dictionary->count(), 2);
}

TEST(NumberTest, BooleanConstants)
{
    EXPECT_TRUE(CFBooleanGetValue(kCFBooleanTrue));
    EXPECT_FALSE(CFBooleanGetValue(kCFBooleanFalse));
    EXPECT_FALSE(CFBooleanGetValue(nullptr));
    // Compares pointers: withValue() hands out the shared constants and creates no new object, so
    // identity is enough to test a boolean.
    EXPECT_EQ(px::Boolean::withValue(true), kCFBooleanTrue);
    EXPECT_EQ(px::Boolean::withValue(false), kCFBooleanFalse);
    // The shared constant reports a fixed huge count here, not the number of its current holders.
    EXPECT_EQ(CFGetRetainCount(kCFBooleanTrue), LONG_MAX);
    // Booleans describe themselves as the containers' text form shows them.
    EXPECT_EQ(px::Boolean::trueValue()->description()->utf8(), "1");
    EXPECT_EQ(px::Boolean::falseValue()->description()->utf8(), "0");
    EXPECT_EQ(px::Null::null(), kCFNull);
    EXPECT_EQ(px::Null::null()->description()->utf8(), "<null>");
    EXPECT_EQ(CFGetTypeID(kCFNull), CFNullGetTypeID());
}

// ---- Exact comparison and hashing across types -----------------------------------------

TEST(NumberTest, EqualityAndOrderAreExactAcrossTypes)
{
    // Expected orders worked out by hand; the traps are values whose
    // conversion to double rounds (2^63 - 1 becomes 2^63, 2^53 + 1 becomes
    // 2^53), and float values that are not the double of the same text.
    const double twoTo63 = 9223372036854775808.0;
    struct Row {
        const char* name;
        Ref<Number> a;
        Ref<Number> b;
        // The order of a relative to b. The loop derives the order of b relative to a from it.
        CFComparisonResult order;
    };
    // Converting both sides to double would make INT64_MAX equal to 2^63 and UINT64_MAX equal to
    // 2^64, so those rows expect "less than". The float 0.1 widens to about 0.10000000149, which
    // is above the double 0.1. NaN equals itself and sorts below all other values, even minus
    // infinity, which gives sorting and dictionary keys a total order.
    const Row rows[] = {
        { "int 1 vs double 1.0", Number::numberWithInt(1), Number::numberWithDouble(1.0), kCFCompareEqualTo },
        { "char 1 vs float 1", Number::numberWithChar(1), Number::numberWithFloat(1.0f), kCFCompareEqualTo },
        { "int 0 vs double -0.0", Number::numberWithInt(0), Number::numberWithDouble(-0.0), kCFCompareEqualTo },
        { "int 1 vs double 1.5", Number::numberWithInt(1), Number::numberWithDouble(1.5), kCFCompareLessThan },
        { "int -2 vs double -1.5", Number::numberWithInt(-2), Number::numberWithDouble(-1.5), kCFCompareLessThan },
        { "int64 max vs double 2^63", Number::numberWithLongLong(INT64_MAX), Number::numberWithDouble(twoTo63),
            kCFCompareLessThan },
        { "int64 min vs double -2^63", Number::numberWithLongLong(INT64_MIN), Number::numberWithDouble(-twoTo63),
            kCFCompareEqualTo },
        { "2^53+1 vs double 2^53", Number::numberWithLongLong((1LL << 53) + 1),
            Number::numberWithDouble(9007199254740992.0), kCFCompareGreaterThan },
        { "uint64 2^63 vs double 2^63", Number::numberWithUnsignedLongLong(1ULL << 63),
            Number::numberWithDouble(twoTo63), kCFCompareEqualTo },
        { "uint64 max vs double 2^64", Number::numberWithUnsignedLongLong(UINT64_MAX),
            Number::numberWithDouble(18446744073709551616.0), kCFCompareLessThan },
        { "int64 max vs uint64 2^63", Number::numberWithLongLong(INT64_MAX),
            Number::numberWithUnsignedLongLong(1ULL << 63), kCFCompareLessThan },
        { "float 0.1 vs double 0.1", Number::numberWithFloat(0.1f), Number::numberWithDouble(0.1),
            kCFCompareGreaterThan },
        { "float 0.5 vs double 0.5", Number::numberWithFloat(0.5f), Number::numberWithDouble(0.5), kCFCompareEqualTo },
        { "NaN vs NaN", Number::numberWithDouble(NAN), Number::numberWithDouble(NAN), kCFCompareEqualTo },
        { "NaN vs -inf", Number::numberWithDouble(NAN), Number::numberWithDouble(-INFINITY), kCFCompareLessThan },
        { "NaN vs int64 min", Number::numberWithDouble(NAN), Number::numberWithLongLong(INT64_MIN),
            kCFCompareLessThan },
        { "inf vs uint64 max", Number::numberWithDouble(INFINITY), Number::numberWithUnsignedLongLong(UINT64_MAX),
            kCFCompareGreaterThan },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.a->compare(row.b.get()), row.order);
        // The comparison results are -1, 0 and 1, so negating one gives the order with the
        // operands swapped.
        EXPECT_EQ(row.b->compare(row.a.get()), -row.order);
        EXPECT_EQ(CFNumberCompare(row.a.get(), row.b.get(), nullptr), row.order);
        bool equal = row.order == kCFCompareEqualTo;
        EXPECT_EQ(row.a->isEqual(row.b.get()), equal);
        EXPECT_EQ(CFEqual(row.b.get(), row.a.get()), equal);
        // Equal numbers need equal hashes, or a dictionary would look for them in different
        // places. Unequal numbers may share a hash, so nothing is claimed about them.
        if (equal) {
            EXPECT_EQ(row.a->hash(), row.b->hash());
        }
    }
}

TEST(NumberTest, EqualNumbersOfDifferentTypesAreOneDictionaryKey)
{
    Ref<px::Dictionary> dictionary = px::Dictionary::mutableDictionary();
    // The integer, double and unsigned 3 are one key, so each later call replaces the value stored
    // before it. The lookup with a float 3 then finds "unsigned", the last one written.
    dictionary->setObject(px::String::withUTF8("integer"), Number::numberWithInt(3));
    dictionary->setObject(px::String::withUTF8("double"), Number::numberWithDouble(3.0));
    dictionary->setObject(px::String::withUTF8("unsigned"), Number::numberWithUnsignedLongLong(3));
    EXPECT_EQ(dictionary->count(), 1);
    EXPECT_EQ(dictionary->objectForKey(Number::numberWithFloat(3.0f).get())->description()->utf8(), "unsigned");
}

TEST(NumberTest, CompareRaisesForNull)
{
    try {
        (void)Number::numberWithInt(1)->compare(nullptr);
        // Reached only if compare() returns normally, which would mean that null had been given
        // some place in the order.
        FAIL() << "compare(nullptr) returned";
    } catch (const px::Exception& exception) {
        EXPECT_TRUE(exception.isNamed(px::NSInvalidArgumentException));
    }
}

// ---- Conversions ------------------------------------------------------------------------

TEST(NumberTest, GetValueConvertsLossilyAndSaysWhetherItWasExact)
{
    // Integer targets keep an integer's low bits (C conversion; the boolean
    // reading of dictionaries relies on it) and truncate floating values
    // towards zero with saturation.
    struct Row {
        const char* name;
        Ref<Number> number;
        CFNumberType target;
        // Kept as a double for all targets. The 0.1f entry is the float widened to double, which
        // matches what the float result becomes when it is assigned to got.
        double expected;
        // The return value expected from CFNumberGetValue. False does not mean that nothing was
        // written: these rows still expect the rounded, wrapped or saturated value.
        bool exact;
    };
    // Integers wrap: 300 is 256 + 44, so its low byte is 44, and 256 leaves 0. Floating values
    // saturate: 1e20 becomes INT32_MAX, and NaN becomes 0. For Float32, 2^24 + 1 = 16777217 needs
    // 25 bits and rounds to 16777216, while 1e300 is beyond the range and becomes infinity.
    const Row rows[] = {
        { "2.5 to SInt32", Number::numberWithDouble(2.5), kCFNumberSInt32Type, 2, false },
        { "-2.5 to SInt32", Number::numberWithDouble(-2.5), kCFNumberSInt32Type, -2, false },
        { "2.0 to SInt32", Number::numberWithDouble(2.0), kCFNumberSInt32Type, 2, true },
        { "300 to SInt8", Number::numberWithInt(300), kCFNumberSInt8Type, 44, false },
        { "256 to SInt8", Number::numberWithInt(256), kCFNumberSInt8Type, 0, false },
        { "-1 to SInt16", Number::numberWithInt(-1), kCFNumberSInt16Type, -1, true },
        { "1e20 to SInt32", Number::numberWithDouble(1e20), kCFNumberSInt32Type, INT32_MAX, false },
        { "-1e20 to SInt64", Number::numberWithDouble(-1e20), kCFNumberSInt64Type, -9223372036854775808.0, false },
        { "NaN to SInt32", Number::numberWithDouble(NAN), kCFNumberSInt32Type, 0, false },
        { "2^24+1 to Float32", Number::numberWithInt((1 << 24) + 1), kCFNumberFloat32Type, 16777216, false },
        { "0.5 to Float32", Number::numberWithDouble(0.5), kCFNumberFloat32Type, 0.5, true },
        { "0.1 to Float32", Number::numberWithDouble(0.1), kCFNumberFloat32Type, 0.1f, false },
        { "2^53+1 to Float64", Number::numberWithLongLong((1LL << 53) + 1), kCFNumberFloat64Type, 9007199254740992.0,
            false },
        { "3 to Double", Number::numberWithShort(3), kCFNumberDoubleType, 3, true },
        { "1e300 to Float32", Number::numberWithDouble(1e300), kCFNumberFloat32Type, INFINITY, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        double got = 0;
        bool exact = false;
        // CFNumberGetValue writes as many bytes as the target type has, so each case needs a
        // variable of just that width.
        switch (row.target) {
        case kCFNumberSInt8Type: {
            // No row expects 99, so a target that was never written shows up as a wrong value.
            int8_t value = 99;
            exact = CFNumberGetValue(row.number.get(), row.target, &value);
            got = value;
            break;
        }
        case kCFNumberSInt16Type: {
            int16_t value = 99;
            exact = CFNumberGetValue(row.number.get(), row.target, &value);
            got = value;
            break;
        }
        case kCFNumberSInt32Type: {
            int32_t value = 99;
            exact = CFNumberGetValue(row.number.get(), row.target, &value);
            got = value;
            break;
        }
        case kCFNumberSInt64Type: {
            int64_t value = 99;
            exact = CFNumberGetValue(row.number.get(), row.target, &value);
            // A double cannot hold all 64-bit integers, but the one row that comes here yields
            // -2^63, a power of two, which converts exactly.
            got = static_cast<double>(value);
            break;
        }
        case kCFNumberFloat32Type: {
            float value = 99;
            exact = CFNumberGetValue(row.number.get(), row.target, &value);
            got = value;
            break;
        }
        // Takes both the Float64 and the Double rows, which share the 8-byte layout.
        default: {
            double value = 99;
            exact = CFNumberGetValue(row.number.get(), row.target, &value);
            got = value;
            break;
        }
        }
        EXPECT_EQ(got, row.expected);
        EXPECT_EQ(exact, row.exact);
    }
}

TEST(NumberTest, UnsignedBitsSurviveASignedRoundTrip)
{
    // An unsigned 32-bit value above the signed range, stored as a signed
    // 32-bit number, reads back with its bits unchanged.
    uint32_t original = 0x80000005U;
    // 0x80000005 is 2147483653. As a signed 32-bit value the same bits read 2147483653 -
    // 4294967296 = -2147483643.
    int32_t stored = static_cast<int32_t>(original);
    CFNumberRef number = CFNumberCreate(nullptr, kCFNumberSInt32Type, &stored);
    // An unsigned variable may receive an SInt32 because the width is the same, and the bytes
    // arrive unchanged.
    uint32_t back = 0;
    EXPECT_TRUE(CFNumberGetValue(number, kCFNumberSInt32Type, &back));
    EXPECT_EQ(back, original);
    EXPECT_EQ(number->longLongValue(), static_cast<long long>(original) - (1LL << 32));
    CFRelease(number);
}

TEST(NumberTest, AccessorsConvertAsGetValueDoes)
{
    Ref<Number> number = Number::numberWithDouble(-3.75);
    // Truncation goes towards zero, so -3.75 gives -3 and not the -4 that rounding down would
    // give.
    EXPECT_EQ(number->intValue(), -3);
    EXPECT_EQ(number->integerValue(), -3);
    EXPECT_EQ(number->longLongValue(), -3);
    EXPECT_EQ(number->doubleValue(), -3.75);
    // -3.75 is a sum of powers of two, so float holds it exactly and the comparison needs no
    // tolerance.
    EXPECT_EQ(number->floatValue(), -3.75f);
    EXPECT_TRUE(number->boolValue());
    EXPECT_FALSE(Number::numberWithDouble(-0.0)->boolValue());
    // Truncated to an integer, 0.25 would be 0. The truth value therefore has to come from
    // comparing the number itself with zero, which also makes -0.0 false.
    EXPECT_TRUE(Number::numberWithDouble(0.25)->boolValue());
    // 1e30 is far above 2^64, about 1.8e19, so the floating value saturates at the top of the
    // unsigned range.
    EXPECT_EQ(Number::numberWithDouble(1e30)->unsignedLongLongValue(), UINT64_MAX);
    // An integer source wraps where a floating one saturates: the low 32 bits of 2^40 are all
    // zero.
    EXPECT_EQ(Number::numberWithLongLong(1LL << 40)->intValue(), 0);
}

// ---- Text -----------------------------------------------------------------------------

TEST(NumberTest, StringValueIsShortestTextThatReadsBack)
{
    // Expected texts: the shortest digits that round-trip (as printf("%.17g")
    // would give too many: 0.1 prints 0.10000000000000001 there).
    struct Row {
        const char* name;
        Ref<Number> number;
        const char* text;
    };
    // The float 0.1 prints as "0.1" only if digits are chosen for float precision; widened to
    // double first, it would need 0.10000000149011612. An integral double prints without a decimal
    // point, so the text does not reveal the number's type. The sign survives for zero and
    // infinity but is dropped for NaN.
    const Row rows[] = {
        { "1.5", Number::numberWithDouble(1.5), "1.5" },
        { "0.1", Number::numberWithDouble(0.1), "0.1" },
        { "0.1 + 0.2", Number::numberWithDouble(0.1 + 0.2), "0.30000000000000004" },
        { "integral double", Number::numberWithDouble(100.0), "100" },
        { "negative zero", Number::numberWithDouble(-0.0), "-0" },
        { "float 0.1", Number::numberWithFloat(0.1f), "0.1" },
        { "int", Number::numberWithInt(-7), "-7" },
        { "int64 min", Number::numberWithLongLong(INT64_MIN), "-9223372036854775808" },
        { "1e100", Number::numberWithDouble(1e100), "1e+100" },
        { "NaN", Number::numberWithDouble(-NAN), "nan" },
        { "infinity", Number::numberWithDouble(-INFINITY), "-inf" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.number->stringValue()->utf8(), row.text);
        // Both methods must give the same text, since containers show their numbers through
        // description().
        EXPECT_EQ(row.number->description()->utf8(), row.text);
    }
}

TEST(NumberTest, StringValueOfAwkwardDoublesReadsBackExactly)
{
    // NaN cannot join this list, because it never compares equal to itself and the checks below
    // would fail.
    const double values[] = {
        1.0 / 3.0,
        2.0 / 3.0,
        0.1 + 0.2,
        1e-300,
        5e-324, // the smallest subnormal
        2.2250738585072014e-308, // the smallest normal
        DBL_MAX,
        123456789012345678.0,
        9007199254740993.0, // rounds to 2^53 when written
        -1.7976931348623157e308,
        4.35,
        1e21,
        0.000001,
    };
    for (double value : values) {
        Ref<px::String> text = Number::numberWithDouble(value)->stringValue();
        SCOPED_TRACE(text->utf8());
        // Exact equality on purpose: one missing digit would read back as a neighbouring double.
        // The text is parsed by String and then by the C library, so a mistake shared by the
        // project's own writer and reader cannot hide.
        EXPECT_EQ(text->doubleValue(), value);
        EXPECT_EQ(std::strtod(text->utf8().c_str(), nullptr), value);
    }
}

} // namespace
