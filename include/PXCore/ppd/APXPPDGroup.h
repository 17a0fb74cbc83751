// APXPPDGroup: one top-level group of a PPD file, copied out of libcups into
// a property dictionary ("text", "name" and "options", a mutable array of
// APXPPDOption in PPD order). Subgroups are not copied. See APXPPDChoice.h
// for what all PPD records share.
#pragma once

#include <PXCore/foundation/Array.h>
#include <PXCore/ppd/APXPPDOption.h>

#include <cstdint>

struct ppd_group_s;

class APXPPDGroup : public px::Object {
public:
    ~APXPPDGroup() override;

    [[nodiscard]] static px::Ref<APXPPDGroup> PPDGroupWithCUPSGroup(const ppd_group_s* group);

    // A record without properties: its accessors give nothing.
    [[nodiscard]] static px::Ref<APXPPDGroup> init();
    // Null for a null group.
    [[nodiscard]] static px::Ref<APXPPDGroup> initWithCUPSGroup(const ppd_group_s* group);

    px::Dictionary* properties() const { return m_properties.get(); }
    void setProperties(px::Dictionary* properties);

    px::String* name() const;
    px::String* text() const;
    // The options, lent; null when there is no "options" array.
    px::Array* options() const;
    // The number of options; 0 without an "options" array.
    uint32_t optionCount() const;

    bool isEqual(const px::Object* other) const override;
    px::HashCode hash() const override;
    px::Ref<px::String> description() const override;
    const char* className() const override;

protected:
    APXPPDGroup();

private:
    px::Ref<px::Dictionary> m_properties;
};
