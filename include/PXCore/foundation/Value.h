// px::Value: a boxed scalar that is not a number in the containers' sense:
// either a pointer (compared by address, never dereferenced or retained) or an
// unsigned 64-bit integer (the platform's "Q" type, used for handles).
// Equality is by kind and content, so a Value can key a dictionary by an
// object's address without retaining the object. Immutable.
#pragma once

#include <PXCore/foundation/Object.h>

#include <cstdint>

namespace px {

class Value : public Object {
public:
    static Ref<Value> valueWithPointer(const void* pointer);
    static Ref<Value> valueWithUnsignedLongLong(uint64_t value);

    // The boxed pointer; null for a "Q" value.
    const void* pointerValue() const { return m_isPointer ? reinterpret_cast<const void*>(m_bits) : nullptr; }
    // The boxed integer, or the pointer's address as an integer.
    uint64_t unsignedLongLongValue() const { return m_bits; }
    bool isPointer() const { return m_isPointer; }
    // The platform's type encoding: "^v" for a pointer, "Q" for the integer.
    const char* objCType() const { return m_isPointer ? "^v" : "Q"; }

    bool isEqualToValue(const Value* other) const;

    // "<0x…>" for a pointer (the platform's form), the decimal number for "Q".
    Ref<String> description() const override;
    bool isEqual(const Object* other) const override;
    HashCode hash() const override;
    const char* className() const override;
    TypeID typeID() const override;
    static TypeID staticTypeID();

private:
    Value(uint64_t bits, bool isPointer)
        : m_bits(bits)
        , m_isPointer(isPointer)
    {
    }

    uint64_t m_bits;
    bool m_isPointer;
};

} // namespace px
