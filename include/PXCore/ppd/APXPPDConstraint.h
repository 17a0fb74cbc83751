// APXPPDConstraint: one constraint (two option/choice pairs that may not be
// marked together) of a PPD file, copied out of libcups into a property
// dictionary ("option1", "choice1", "option2", "choice2"; a choice is empty
// when the constraint covers every choice of its option). See
// APXPPDChoice.h for what all PPD records share.
#pragma once

#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/String.h>

struct ppd_const_s;

class APXPPDConstraint : public px::Object {
public:
    ~APXPPDConstraint() override;

    [[nodiscard]] static px::Ref<APXPPDConstraint> PPDConstraintWithCUPSConstraint(const ppd_const_s* constraint);

    // A record without properties: its accessors give nothing.
    [[nodiscard]] static px::Ref<APXPPDConstraint> init();
    // Null for a null constraint.
    [[nodiscard]] static px::Ref<APXPPDConstraint> initWithCUPSConstraint(const ppd_const_s* constraint);

    px::Dictionary* properties() const { return m_properties.get(); }
    void setProperties(px::Dictionary* properties);

    px::String* option1() const;
    px::String* choice1() const;
    px::String* option2() const;
    px::String* choice2() const;

    bool isEqual(const px::Object* other) const override;
    px::HashCode hash() const override;
    px::Ref<px::String> description() const override;
    const char* className() const override;

protected:
    APXPPDConstraint();

private:
    px::Ref<px::Dictionary> m_properties;
};
