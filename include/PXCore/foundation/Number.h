// px::Number: a number of one of the platform's number types, boxed as an
// object so that it can live in containers and property lists.
//
// A number keeps its value exactly: signed integers up to 64 bits, unsigned
// 64-bit integers above the signed range (property lists carry them), and
// floating-point values. Numbers compare and hash by value across types, so
// the integer 1 and the double 1.0 are equal and hash alike. A number is
// immutable and may be shared between threads.
//
// Booleans are not numbers (see Boolean.h): a kind test tells them apart and
// a number is never equal to a boolean.
#pragma once

#include <PXCore/foundation/Object.h>

#include <cstdint>

extern "C" {

// The platform's number types. Creation accepts all of them; a number reports
// the sized type that holds its value (kCFNumberIntType gives
// kCFNumberSInt32Type, kCFNumberDoubleType gives kCFNumberFloat64Type, …).
typedef enum : CFIndex {
    kCFNumberSInt8Type = 1,
    kCFNumberSInt16Type = 2,
    kCFNumberSInt32Type = 3,
    kCFNumberSInt64Type = 4,
    kCFNumberFloat32Type = 5,
    kCFNumberFloat64Type = 6,
    kCFNumberCharType = 7,
    kCFNumberShortType = 8,
    kCFNumberIntType = 9,
    kCFNumberLongType = 10,
    kCFNumberLongLongType = 11,
    kCFNumberFloatType = 12,
    kCFNumberDoubleType = 13,
    kCFNumberCFIndexType = 14,
    kCFNumberNSIntegerType = 15,
    kCFNumberCGFloatType = 16,
    kCFNumberMaxType = 16,
} CFNumberType;

} // extern "C"

namespace px {

class Number : public Object {
public:
    // ---- Creation ------------------------------------------------------------
    static Ref<Number> numberWithChar(char value);
    static Ref<Number> numberWithUnsignedChar(unsigned char value);
    static Ref<Number> numberWithShort(short value);
    static Ref<Number> numberWithUnsignedShort(unsigned short value);
    static Ref<Number> numberWithInt(int value);
    static Ref<Number> numberWithUnsignedInt(unsigned int value);
    static Ref<Number> numberWithLong(long value);
    static Ref<Number> numberWithUnsignedLong(unsigned long value);
    static Ref<Number> numberWithLongLong(long long value);
    static Ref<Number> numberWithUnsignedLongLong(unsigned long long value);
    static Ref<Number> numberWithInteger(Index value);
    static Ref<Number> numberWithFloat(float value);
    static Ref<Number> numberWithDouble(double value);
    // From a value of `type` stored at `value` (what CFNumberCreate takes).
    // Null for a null pointer or a type outside 1…16.
    static Ref<Number> numberWithValue(CFNumberType type, const void* value);

    // ---- Reading ---------------------------------------------------------------
    // The sized type that holds the value: kCFNumberSInt8Type … SInt64Type,
    // Float32Type or Float64Type. An unsigned 64-bit value above the signed
    // range reports kCFNumberSInt64Type and still reads back exactly through
    // unsignedLongLongValue().
    CFNumberType type() const { return m_type; }
    bool isFloatType() const { return m_kind == Kind::Float; }
    // The byte size of type().
    Index byteSize() const;

    // Converts the value to `type` and stores it at `value`. Integer targets
    // keep the low bits of an integer (C conversion) and truncate a floating
    // value towards zero, saturating at the target's limits (NaN gives 0).
    // The conversion is always made; the result says whether it was exact.
    // False, and nothing written, for a null pointer or an unknown type.
    bool getValue(CFNumberType type, void* value) const;

    // The value in C types, converted as getValue() converts.
    char charValue() const;
    short shortValue() const;
    int intValue() const;
    unsigned int unsignedIntValue() const;
    Index integerValue() const;
    long long longLongValue() const;
    unsigned long long unsignedLongLongValue() const;
    float floatValue() const;
    double doubleValue() const;
    // True for any value other than zero (NaN counts as nonzero).
    bool boolValue() const;

    // ---- Comparison --------------------------------------------------------------
    // Exact comparison of the values, whatever their types: no rounding of
    // large integers to double. NaN is ordered below every other value and
    // equal to itself, so that equality and hashing stay consistent. Raises
    // "NSInvalidArgumentException" for a null `other`.
    ComparisonResult compare(const Number* other) const;
    bool isEqualToNumber(const Number* other) const;

    // ---- Text ------------------------------------------------------------------
    // Integers in decimal; floating values in the fewest digits that read
    // back to the same value ("1.5", "0.1", "1e+100"), integral ones without
    // a fraction ("3"); Float32 numbers in the fewest digits that read back
    // to the same float. Infinities and NaN are "inf", "-inf" and "nan".
    Ref<String> stringValue() const;

    // ---- Object ------------------------------------------------------------------
    Ref<String> description() const override;
    // Equal to another Number of the same value; never equal to a Boolean.
    bool isEqual(const Object* other) const override;
    HashCode hash() const override;
    const char* className() const override;
    TypeID typeID() const override;
    static TypeID staticTypeID();

private:
    enum class Kind : uint8_t { Signed, Unsigned, Float };
    Number(Kind, CFNumberType);

    static Ref<Number> withSigned(int64_t value, CFNumberType type);
    static Ref<Number> withUnsigned(uint64_t value);
    static Ref<Number> withFloating(double value, CFNumberType type);
    // Whether `value` is this number's value exactly.
    bool isExactly(double value) const;

    union {
        int64_t m_signed;
        uint64_t m_unsigned; // only above INT64_MAX
        double m_double;
    };
    Kind m_kind;
    CFNumberType m_type;
};

} // namespace px
