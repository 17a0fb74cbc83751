#include <PXCore/foundation/Number.h>

#include <PXCore/foundation/CFNumber.h>
#include <PXCore/foundation/String.h>

#include "TypeIDs.h"

namespace px {

Number::Number(Kind kind, CFNumberType type) : m_signed(0), m_kind(kind), m_type(type) {}

Ref<Number> Number::withSigned(int64_t value, CFNumberType type)
{
    Ref<Number> number = adopt(new Number(Kind::Signed, type));
    number->m_signed = value;
    return number;
}

Ref<Number> Number::withUnsigned(uint64_t value) { return withSigned(static_cast<int64_t>(value), kCFNumberSInt64Type); }

Ref<Number> Number::withFloating(double value, CFNumberType type)
{
    Ref<Number> number = adopt(new Number(Kind::Float, type));
    number->m_double = value;
    return number;
}

Ref<Number> Number::numberWithChar(char value) { return withSigned(value, kCFNumberSInt8Type); }
Ref<Number> Number::numberWithUnsignedChar(unsigned char value) { return withSigned(value, kCFNumberSInt16Type); }
Ref<Number> Number::numberWithShort(short value) { return withSigned(value, kCFNumberSInt16Type); }
Ref<Number> Number::numberWithUnsignedShort(unsigned short value) { return withSigned(value, kCFNumberSInt32Type); }
Ref<Number> Number::numberWithInt(int value) { return withSigned(value, kCFNumberSInt32Type); }
Ref<Number> Number::numberWithUnsignedInt(unsigned int value) { return withSigned(value, kCFNumberSInt64Type); }
Ref<Number> Number::numberWithLong(long value) { return withSigned(value, kCFNumberSInt64Type); }
Ref<Number> Number::numberWithUnsignedLong(unsigned long value) { return withUnsigned(value); }
Ref<Number> Number::numberWithLongLong(long long value) { return withSigned(value, kCFNumberSInt64Type); }
Ref<Number> Number::numberWithUnsignedLongLong(unsigned long long value) { return withUnsigned(value); }
Ref<Number> Number::numberWithInteger(Index value) { return withSigned(value, kCFNumberSInt64Type); }
Ref<Number> Number::numberWithFloat(float value) { return withFloating(value, kCFNumberFloat32Type); }
Ref<Number> Number::numberWithDouble(double value) { return withFloating(value, kCFNumberFloat64Type); }
Ref<Number> Number::numberWithValue(CFNumberType, const void*) { return nullptr; }

Index Number::byteSize() const { return 0; }
bool Number::getValue(CFNumberType, void*) const { return false; }
char Number::charValue() const { return 0; }
short Number::shortValue() const { return 0; }
int Number::intValue() const { return 0; }
unsigned int Number::unsignedIntValue() const { return 0; }
Index Number::integerValue() const { return 0; }
long long Number::longLongValue() const { return 0; }
unsigned long long Number::unsignedLongLongValue() const { return 0; }
float Number::floatValue() const { return 0; }
double Number::doubleValue() const { return 0; }
bool Number::boolValue() const { return false; }
ComparisonResult Number::compare(const Number*) const { return OrderedSame; }
bool Number::isEqualToNumber(const Number*) const { return false; }
Ref<String> Number::stringValue() const { return nullptr; }
Ref<String> Number::description() const { return stringValue(); }
bool Number::isEqual(const Object*) const { return false; }
HashCode Number::hash() const { return 0; }
const char* Number::className() const { return "Number"; }
TypeID Number::typeID() const { return TypeIDs::Number; }
TypeID Number::staticTypeID() { return TypeIDs::Number; }

} // namespace px

extern "C" {

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType type, const void* value)
{
    return px::Number::numberWithValue(type, value).leakRef();
}
CFNumberType CFNumberGetType(CFNumberRef number) { return number ? number->type() : kCFNumberSInt32Type; }
CFIndex CFNumberGetByteSize(CFNumberRef number) { return number ? number->byteSize() : 0; }
Boolean CFNumberIsFloatType(CFNumberRef number) { return number && number->isFloatType(); }
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* value)
{
    return number && number->getValue(type, value);
}
CFComparisonResult CFNumberCompare(CFNumberRef number, CFNumberRef otherNumber, void*)
{
    return number && otherNumber ? number->compare(otherNumber) : kCFCompareEqualTo;
}
CFTypeID CFNumberGetTypeID(void) { return px::TypeIDs::Number; }

} // extern "C"
