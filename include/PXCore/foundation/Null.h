// px::Null: the null object, an immortal singleton that stands for "no value"
// where a container needs an object. Its description is "<null>".
#pragma once

#include <PXCore/foundation/Object.h>

namespace px {

class Null final : public Object {
public:
    static constexpr Null* null() { return &s_null; }

    Ref<String> description() const override;
    const char* className() const override;
    TypeID typeID() const override;
    static TypeID staticTypeID();

private:
    constexpr Null()
        : Object(ImmortalTag {})
    {
    }

    static Null s_null;
};

} // namespace px
