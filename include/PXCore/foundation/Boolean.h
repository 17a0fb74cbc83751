// px::Boolean: the two boolean objects, true and false. They are immortal
// constants made once; every boolean is one of them, so booleans compare by
// identity and may be shared between threads.
//
// A boolean is not a Number: dynamic_cast<const Number*> fails on it and it is
// never equal to a number, so code that stores booleans and numbers side by
// side can tell them apart. Its description is "1" or "0", the way the
// containers' old-style text form shows booleans.
//
// Inside namespace px the name Boolean means this class; the C face's
// `Boolean` (an unsigned char, Base.h) is ::Boolean.
#pragma once

#include <PXCore/foundation/Object.h>

namespace px {

class Boolean final : public Object {
public:
    static constexpr Boolean* trueValue() { return &s_true; }
    static constexpr Boolean* falseValue() { return &s_false; }
    static constexpr Boolean* withValue(bool value) { return value ? trueValue() : falseValue(); }

    bool value() const { return m_value; }
    bool boolValue() const { return m_value; }
    int intValue() const { return m_value ? 1 : 0; }

    Ref<String> description() const override;
    bool isEqual(const Object* other) const override;
    HashCode hash() const override;
    const char* className() const override;
    TypeID typeID() const override;
    static TypeID staticTypeID();

private:
    explicit constexpr Boolean(bool value)
        : Object(ImmortalTag {})
        , m_value(value)
    {
    }

    static Boolean s_true;
    static Boolean s_false;

    bool m_value;
};

} // namespace px
