// px::ValueTransformer: turns one value into another (the platform's
// NSValueTransformer), and the process-wide registry that finds transformers
// by name.
//
// Subclasses override transformedValue() and, to say what they make,
// transformedValueClass(). Only the forward transformation exists unless a
// subclass allows and implements the reverse one.
//
// A transformer's own operations must be safe to call from any thread (the
// registry hands the same instance to every thread that asks); the base class
// keeps no state.
#pragma once

#include <PXCore/foundation/Object.h>

#include <cstdint>
#include <typeinfo>

namespace px {

class String;

class ValueTransformer : public Object {
public:
    ValueTransformer() = default;
    ~ValueTransformer() override;

    // The class of the values transformedValue() makes, as the platform's
    // class operation transformedValueClass answers it. The base class
    // answers px::Object: any object.
    virtual const std::type_info& transformedValueClass() const;

    // Whether reverseTransformedValue() undoes transformedValue(). The base
    // class answers false.
    virtual bool allowsReverseTransformation() const;

    // The transformed value, or null for nothing. `value` may be null. The
    // base class answers `value` itself.
    virtual Ref<Object> transformedValue(Object* value) const;

    // The value that transformedValue() would have made `value` from. The
    // base class answers null (nothing) unless a subclass allows the
    // reverse transformation, when it applies transformedValue().
    virtual Ref<Object> reverseTransformedValue(Object* value) const;

    // ---- Registry (safe from any thread) ------------------------------------------
    // The transformer registered under `name` (compared by content), or null
    // when none is or `name` is null.
    static Ref<ValueTransformer> valueTransformerForName(const String* name);
    // Registers `transformer` (retained) under a copy of `name`, replacing
    // any earlier one; a null transformer removes the name. A null name does
    // nothing. Registrations last until replaced or until the process ends.
    static void setValueTransformer(ValueTransformer* transformer, const String* name);
    // A count of the registry's changes: it grows with every registration
    // or removal that changes what a name finds. A caller that keeps a
    // transformer it looked up may keep using it while the count is the one
    // it read before the lookup.
    static uint64_t registryGeneration();
};

} // namespace px
