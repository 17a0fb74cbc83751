/*
 * Holds one integer's worth of bits, either an address or an unsigned number, with a flag that
 * tells which; the flag chooses the printed form and keeps the two kinds unequal, while the hash
 * looks at the bits alone.
 */
#include <PXCore/foundation/Value.h>

#include <PXCore/foundation/String.h>

#include "TypeIDs.h"

namespace px {

Ref<Value> Value::valueWithPointer(const void* pointer)
{
    return adopt(new Value(reinterpret_cast<uintptr_t>(pointer), true));
}

Ref<Value> Value::valueWithUnsignedLongLong(uint64_t value) { return adopt(new Value(value, false)); }

bool Value::isEqualToValue(const Value* other) const
{
    return other && other->m_isPointer == m_isPointer && other->m_bits == m_bits;
}

Ref<String> Value::description() const
{
    if (m_isPointer)
        return String::withFormat("<%p>", pointerValue());
    return String::withFormat("%llu", static_cast<unsigned long long>(m_bits));
}

// The cast yields null for null and for an object of another class, which isEqualToValue() answers
// with false.
bool Value::isEqual(const Object* other) const { return isEqualToValue(dynamic_cast<const Value*>(other)); }

HashCode Value::hash() const
{
    // Addresses are aligned: fold the high bits in so that neighbouring
    // objects spread over a hash table.
    return static_cast<HashCode>(m_bits ^ (m_bits >> 17) ^ (m_bits >> 31));
}

const char* Value::className() const { return "Value"; }

TypeID Value::typeID() const { return TypeIDs::Value; }

TypeID Value::staticTypeID() { return TypeIDs::Value; }

} // namespace px
