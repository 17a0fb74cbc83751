/*
 * Holds a number as a signed 64-bit integer, an unsigned one or a double, and converts, compares,
 * prints and hashes it. The factories choose the kind and a sized CFNumberType; they use the
 * unsigned kind only for values above the int64_t maximum, and compare() and boolValue() depend on
 * that. Narrowing getters such as intValue() go through getValue(), which also reports whether the
 * result is exact. Equality is defined by compare(), so compare() and hash() must change together.
 * The C functions at the end wrap the class and accept null numbers.
 */
#include <PXCore/foundation/Number.h>

#include <PXCore/foundation/CFNumber.h>
#include <PXCore/foundation/Exception.h>
#include <PXCore/foundation/String.h>

#include "TypeIDs.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace px {
namespace {

// Both bounds are exact as doubles. The largest int64_t and uint64_t are not and would round up to
// them, so the range checks use >= against these.
constexpr double TwoTo63 = 9223372036854775808.0;
constexpr double TwoTo64 = 18446744073709551616.0;

// NaN would come out as OrderedSame here, so callers deal with it first.
template <typename T> ComparisonResult order(T a, T b)
{
    if (a < b)
        return OrderedAscending;
    if (b < a)
        return OrderedDescending;
    return OrderedSame;
}

// Relies on ascending and descending being negatives of each other, with same as zero.
ComparisonResult reverse(ComparisonResult result) { return static_cast<ComparisonResult>(-result); }

// NaN sorts below everything else and equals itself.
ComparisonResult compareDoubles(double a, double b)
{
    bool aIsNaN = std::isnan(a);
    bool bIsNaN = std::isnan(b);
    if (aIsNaN || bIsNaN)
        return aIsNaN && bIsNaN ? OrderedSame : aIsNaN ? OrderedAscending : OrderedDescending;
    return order(a, b);
}

// Exact: the integer is never rounded to a double.
ComparisonResult compareSignedWithDouble(int64_t integer, double value)
{
    if (std::isnan(value))
        return OrderedDescending;
    // The range checks must come before the cast below, since converting an out-of-range double to
    // an integer is undefined. The lower check uses < because -2^63 itself fits.
    if (value >= TwoTo63)
        return OrderedAscending;
    if (value < -TwoTo63)
        return OrderedDescending;
    double whole = std::trunc(value);
    ComparisonResult result = order(integer, static_cast<int64_t>(whole));
    if (result != OrderedSame)
        return result;
    // The whole parts are equal, so the fraction decides: 3 against 3.5 gives order(0, 0.5),
    // ascending, and -3 against -3.5 gives order(0, -0.5), descending.
    return order(0.0, value - whole);
}

ComparisonResult compareUnsignedWithDouble(uint64_t integer, double value)
{
    if (std::isnan(value))
        return OrderedDescending;
    if (value >= TwoTo64)
        return OrderedAscending;
    // Any negative value, even -0.5, is below every unsigned integer. -0.0 passes this check and
    // compares as zero.
    if (value < 0)
        return OrderedDescending;
    double whole = std::trunc(value);
    ComparisonResult result = order(integer, static_cast<uint64_t>(whole));
    if (result != OrderedSame)
        return result;
    return order(0.0, value - whole);
}

// Floating to integer: towards zero, saturating, NaN to 0. Sets `exact`
// when the value was an integer inside the target's range.
template <typename Integer> Integer integerFromDouble(double value, bool& exact)
{
    using Limits = std::numeric_limits<Integer>;
    exact = false;
    if (std::isnan(value))
        return 0;
    double whole = std::trunc(value);
    // The limits as doubles: the minimum exactly (a power of two or zero),
    // the maximum as the power of two just above it.
    double minimum = static_cast<double>(Limits::min());
    // `digits` leaves out the sign bit: 7 for int8_t gives 128, and 64 for uint64_t gives 2^64.
    double aboveMaximum = std::ldexp(1.0, Limits::digits);
    if (whole < minimum)
        return Limits::min();
    if (whole >= aboveMaximum)
        return Limits::max();
    // For int8_t, 127.0 is exact, 127.9 gives 127 but is not exact, and 128.0 has already
    // saturated to 127 with `exact` still false.
    exact = whole == value;
    return static_cast<Integer>(whole);
}

// Describes one CFNumberType: the form its values are kept in and the size reported for it.
struct NumberTypeInfo {
    CFNumberType storageType; // the sized type a value of this type is kept as
    Index byteSize;
};

// Indexed by CFNumberType; entry 0 is unused.
constexpr NumberTypeInfo typeInfo[] = {
    { kCFNumberSInt32Type, 0 },
    { kCFNumberSInt8Type, 1 },
    { kCFNumberSInt16Type, 2 },
    { kCFNumberSInt32Type, 4 },
    { kCFNumberSInt64Type, 8 },
    { kCFNumberFloat32Type, 4 },
    { kCFNumberFloat64Type, 8 },
    { kCFNumberSInt8Type, sizeof(char) },
    { kCFNumberSInt16Type, sizeof(short) },
    { kCFNumberSInt32Type, sizeof(int) },
    { kCFNumberSInt64Type, sizeof(long) },
    { kCFNumberSInt64Type, sizeof(long long) },
    { kCFNumberFloat32Type, sizeof(float) },
    { kCFNumberFloat64Type, sizeof(double) },
    { kCFNumberSInt64Type, sizeof(CFIndex) },
    { kCFNumberSInt64Type, sizeof(long) },
    { kCFNumberFloat64Type, sizeof(double) },
};

// Guards the table lookup, so it must run before typeInfo is indexed with a caller's type.
bool isKnownType(CFNumberType type) { return type >= kCFNumberSInt8Type && type <= kCFNumberMaxType; }

HashCode hashInteger(uint64_t bits) { return static_cast<HashCode>(bits); }

} // namespace

// The zero is a placeholder: each factory then writes the member that matches the kind, and
// readers must check m_kind before choosing a member.
Number::Number(Kind kind, CFNumberType type)
    : m_signed(0)
    , m_kind(kind)
    , m_type(type)
{
}

Ref<Number> Number::withSigned(int64_t value, CFNumberType type)
{
    Ref<Number> number = adopt(new Number(Kind::Signed, type));
    number->m_signed = value;
    return number;
}

// 2^63 - 1 becomes a Signed number and 2^63 an Unsigned one. Both report SInt64 as their type, so
// only the kind tells them apart.
Ref<Number> Number::withUnsigned(uint64_t value)
{
    if (value <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return withSigned(static_cast<int64_t>(value), kCFNumberSInt64Type);
    Ref<Number> number = adopt(new Number(Kind::Unsigned, kCFNumberSInt64Type));
    number->m_unsigned = value;
    return number;
}

Ref<Number> Number::withFloating(double value, CFNumberType type)
{
    Ref<Number> number = adopt(new Number(Kind::Float, type));
    number->m_double = value;
    return number;
}

// Unsigned types are kept in the next wider signed type, so that every
// value stays positive.
Ref<Number> Number::numberWithChar(char value) { return withSigned(value, kCFNumberSInt8Type); }
// For example, 200 does not fit SInt8, so it is kept as SInt16.
Ref<Number> Number::numberWithUnsignedChar(unsigned char value) { return withSigned(value, kCFNumberSInt16Type); }
Ref<Number> Number::numberWithShort(short value) { return withSigned(value, kCFNumberSInt16Type); }
Ref<Number> Number::numberWithUnsignedShort(unsigned short value) { return withSigned(value, kCFNumberSInt32Type); }
Ref<Number> Number::numberWithInt(int value) { return withSigned(value, kCFNumberSInt32Type); }
Ref<Number> Number::numberWithUnsignedInt(unsigned int value) { return withSigned(value, kCFNumberSInt64Type); }
Ref<Number> Number::numberWithLong(long value) { return withSigned(value, kCFNumberSInt64Type); }
// No wider signed type is available for 64 bits, so withUnsigned() picks the kind by value.
Ref<Number> Number::numberWithUnsignedLong(unsigned long value) { return withUnsigned(value); }
Ref<Number> Number::numberWithLongLong(long long value) { return withSigned(value, kCFNumberSInt64Type); }
Ref<Number> Number::numberWithUnsignedLongLong(unsigned long long value) { return withUnsigned(value); }
Ref<Number> Number::numberWithInteger(Index value) { return withSigned(value, kCFNumberSInt64Type); }
Ref<Number> Number::numberWithFloat(float value) { return withFloating(value, kCFNumberFloat32Type); }
Ref<Number> Number::numberWithDouble(double value) { return withFloating(value, kCFNumberFloat64Type); }

Ref<Number> Number::numberWithValue(CFNumberType type, const void* value)
{
    if (!value || !isKnownType(type))
        return nullptr;
    // memcpy: the caller's value need not be aligned.
    auto read = [value]<typename T>(T) {
        T result;
        std::memcpy(&result, value, sizeof result);
        return result;
    };
    // The argument given to read() only carries the type. The number keeps the sized type, so one
    // created as kCFNumberIntType reports kCFNumberSInt32Type.
    switch (typeInfo[type].storageType) {
    case kCFNumberSInt8Type:
        return withSigned(read(int8_t()), kCFNumberSInt8Type);
    case kCFNumberSInt16Type:
        return withSigned(read(int16_t()), kCFNumberSInt16Type);
    case kCFNumberSInt32Type:
        return withSigned(read(int32_t()), kCFNumberSInt32Type);
    case kCFNumberFloat32Type:
        return withFloating(read(float()), kCFNumberFloat32Type);
    case kCFNumberFloat64Type:
        return withFloating(read(double()), kCFNumberFloat64Type);
    // Only SInt64 gets here, as the table has no other storage type left.
    default:
        return withSigned(read(int64_t()), kCFNumberSInt64Type);
    }
}

// The index needs no check because the factories pass only sized types that are in the table.
Index Number::byteSize() const { return typeInfo[m_type].byteSize; }

// Returns true only if the stored result equals the number. A lossy conversion still writes its
// result and returns false; a null pointer or unknown type returns false and writes nothing.
bool Number::getValue(CFNumberType type, void* value) const
{
    if (!value || !isKnownType(type))
        return false;
    bool exact = true;
    auto store = [value]<typename T>(T result) { std::memcpy(value, &result, sizeof result); };
    auto storeInteger = [&]<typename T>(T) {
        if (m_kind == Kind::Float) {
            store(integerFromDouble<T>(m_double, exact));
            return;
        }
        // Integers keep their low bits, as a C conversion does.
        T result = m_kind == Kind::Signed ? static_cast<T>(m_signed) : static_cast<T>(m_unsigned);
        // Reading 300 as int8_t stores 44 and is not exact. An Unsigned 2^63 read as int64_t
        // stores the minimum, also not exact.
        exact = m_kind == Kind::Signed ? std::in_range<T>(m_signed) : std::in_range<T>(m_unsigned);
        store(result);
    };
    switch (typeInfo[type].storageType) {
    case kCFNumberSInt8Type:
        storeInteger(int8_t());
        break;
    case kCFNumberSInt16Type:
        storeInteger(int16_t());
        break;
    case kCFNumberSInt32Type:
        storeInteger(int32_t());
        break;
    case kCFNumberSInt64Type:
        storeInteger(int64_t());
        break;
    case kCFNumberFloat32Type: {
        float result = static_cast<float>(doubleValue());
        // 16777217 becomes 16777216 as a float, so this reports false. A NaN stays NaN and counts
        // as exact.
        exact = isExactly(result);
        store(result);
        break;
    }
    default: {
        double result = doubleValue();
        exact = isExactly(result);
        store(result);
        break;
    }
    }
    return exact;
}

// Compares against the original integer, not its double form. 2^53 + 1 rounds to 2^53 as a double,
// and the difference is still noticed.
bool Number::isExactly(double value) const
{
    switch (m_kind) {
    case Kind::Signed:
        return compareSignedWithDouble(m_signed, value) == OrderedSame;
    case Kind::Unsigned:
        return compareUnsignedWithDouble(m_unsigned, value) == OrderedSame;
    case Kind::Float:
        break;
    }
    return compareDoubles(m_double, value) == OrderedSame;
}

char Number::charValue() const
{
    // The exactness flag is dropped here and in the getters below. An integer 300 gives 44 because
    // low bits are kept, while 300.0 saturates to 127.
    int8_t result = 0;
    getValue(kCFNumberSInt8Type, &result);
    return static_cast<char>(result);
}

short Number::shortValue() const
{
    int16_t result = 0;
    getValue(kCFNumberSInt16Type, &result);
    return result;
}

int Number::intValue() const
{
    int32_t result = 0;
    getValue(kCFNumberSInt32Type, &result);
    return result;
}

// Keeps the low 32 bits of the 64-bit value: -1 gives 4294967295, and 5e9 gives 705032704 instead
// of saturating.
unsigned int Number::unsignedIntValue() const { return static_cast<unsigned int>(longLongValue()); }

Index Number::integerValue() const { return static_cast<Index>(longLongValue()); }

long long Number::longLongValue() const
{
    int64_t result = 0;
    getValue(kCFNumberSInt64Type, &result);
    return result;
}

unsigned long long Number::unsignedLongLongValue() const
{
    if (m_kind == Kind::Unsigned)
        return m_unsigned;
    // longLongValue() would saturate doubles from 2^63 up at the int64_t maximum, so they convert
    // straight to uint64_t. Smaller ones take the signed path, where -1.0 wraps to 2^64 - 1.
    if (m_kind == Kind::Float && m_double >= TwoTo63) {
        bool exact;
        return integerFromDouble<uint64_t>(m_double, exact);
    }
    return static_cast<unsigned long long>(longLongValue());
}

float Number::floatValue() const { return static_cast<float>(doubleValue()); }

// Integers beyond 2^53 in magnitude may be rounded, so comparisons of integers do not go through
// this.
double Number::doubleValue() const
{
    switch (m_kind) {
    case Kind::Signed:
        return static_cast<double>(m_signed);
    case Kind::Unsigned:
        return static_cast<double>(m_unsigned);
    case Kind::Float:
        break;
    }
    return m_double;
}

bool Number::boolValue() const
{
    switch (m_kind) {
    case Kind::Signed:
        return m_signed != 0;
    case Kind::Unsigned:
        // An Unsigned number is above the int64_t maximum, so it cannot be zero.
        return true;
    case Kind::Float:
        break;
    }
    // -0.0 is false; NaN is true, because it differs from zero.
    return m_double != 0;
}

ComparisonResult Number::compare(const Number* other) const
{
    // A null argument is an error here, so isEqualToNumber() and CFNumberCompare() test for null
    // before they call.
    if (!other)
        Exception::raise(NSInvalidArgumentException, "-[Number compare:]: nil argument");
    switch (m_kind) {
    case Kind::Signed:
        switch (other->m_kind) {
        case Kind::Signed:
            return order(m_signed, other->m_signed);
        case Kind::Unsigned:
            // Every Unsigned value exceeds every Signed one, so the kinds alone settle the order.
            return OrderedAscending;
        case Kind::Float:
            return compareSignedWithDouble(m_signed, other->m_double);
        }
        break;
    case Kind::Unsigned:
        switch (other->m_kind) {
        case Kind::Signed:
            return OrderedDescending;
        case Kind::Unsigned:
            return order(m_unsigned, other->m_unsigned);
        case Kind::Float:
            return compareUnsignedWithDouble(m_unsigned, other->m_double);
        }
        break;
    case Kind::Float:
        switch (other->m_kind) {
        case Kind::Signed:
            // The helper takes the integer first, so the operands are swapped and the result is
            // turned round.
            return reverse(compareSignedWithDouble(other->m_signed, m_double));
        case Kind::Unsigned:
            return reverse(compareUnsignedWithDouble(other->m_unsigned, m_double));
        case Kind::Float:
            return compareDoubles(m_double, other->m_double);
        }
        break;
    }
    return OrderedSame;
}

bool Number::isEqualToNumber(const Number* other) const { return other && compare(other) == OrderedSame; }

Ref<String> Number::stringValue() const
{
    // Large enough for any result: a 64-bit integer needs at most 20 characters and a
    // shortest-form double 24. That is why result.ec is not checked.
    char buffer[64];
    std::to_chars_result result {};
    switch (m_kind) {
    case Kind::Signed:
        result = std::to_chars(buffer, buffer + sizeof buffer, m_signed);
        break;
    case Kind::Unsigned:
        result = std::to_chars(buffer, buffer + sizeof buffer, m_unsigned);
        break;
    case Kind::Float:
        // One spelling for all NaNs, since to_chars may add a sign or other detail.
        if (std::isnan(m_double))
            return String::withUTF8("nan");
        // The shortest form that reads back to the same value; a Float32
        // number needs only as many digits as a float holds.
        if (m_type == kCFNumberFloat32Type)
            result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(m_double));
        else
            result = std::to_chars(buffer, buffer + sizeof buffer, m_double);
        break;
    }
    return String::withUTF8(std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
}

Ref<String> Number::description() const { return stringValue(); }

// The cast yields null for an object of another class, which then compares as unequal.
bool Number::isEqual(const Object* other) const { return isEqualToNumber(dynamic_cast<const Number*>(other)); }

// Equal numbers hash alike whatever their kinds: an integral double hashes
// as the integer it equals.
HashCode Number::hash() const
{
    switch (m_kind) {
    case Kind::Signed:
        return hashInteger(static_cast<uint64_t>(m_signed));
    case Kind::Unsigned:
        return hashInteger(m_unsigned);
    case Kind::Float:
        break;
    }
    // All NaNs compare equal, so they share one hash whatever their bits.
    if (std::isnan(m_double))
        return static_cast<HashCode>(0x7ff8000000000000ULL);
    // The range checks keep the casts defined. -0.0 passes through the integer 0, so it hashes
    // like 0.0, which it equals. -5.0 gives the same bits as the integer -5.
    if (std::trunc(m_double) == m_double) {
        if (m_double >= -TwoTo63 && m_double < TwoTo63)
            return hashInteger(static_cast<uint64_t>(static_cast<int64_t>(m_double)));
        if (m_double >= TwoTo63 && m_double < TwoTo64)
            return hashInteger(static_cast<uint64_t>(m_double));
    }
    // Fractions, infinities and integral values outside the 64-bit ranges equal no stored integer,
    // so their own bits are enough.
    return static_cast<HashCode>(std::bit_cast<uint64_t>(m_double));
}

const char* Number::className() const { return "Number"; }

TypeID Number::typeID() const { return TypeIDs::Number; }

TypeID Number::staticTypeID() { return TypeIDs::Number; }

} // namespace px

extern "C" {

// The allocator is ignored. leakRef() hands the new reference to the caller, who must release it.
CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType type, const void* value)
{
    return px::Number::numberWithValue(type, value).leakRef();
}

// A null number reports SInt32, although its byte size is reported as 0.
CFNumberType CFNumberGetType(CFNumberRef number) { return number ? number->type() : kCFNumberSInt32Type; }

CFIndex CFNumberGetByteSize(CFNumberRef number) { return number ? number->byteSize() : 0; }

Boolean CFNumberIsFloatType(CFNumberRef number) { return number && number->isFloatType(); }

// False can mean a lossy conversion whose result was still written, not just a failed call.
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* value)
{
    return number && number->getValue(type, value);
}

// Answers equal if either number is null, so compare() never raises from here. The context
// argument is ignored.
CFComparisonResult CFNumberCompare(CFNumberRef number, CFNumberRef otherNumber, void*)
{
    return number && otherNumber ? number->compare(otherNumber) : kCFCompareEqualTo;
}

CFTypeID CFNumberGetTypeID(void) { return px::TypeIDs::Number; }

} // extern "C"
