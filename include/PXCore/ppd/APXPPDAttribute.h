// APXPPDAttribute: one attribute line of a PPD file, copied out of libcups
// into a property dictionary ("name", the keyword without its asterisk;
// "spec", the specifier; "text", the specifier's human-readable text;
// "value"). See APXPPDChoice.h for what all PPD records share.
#pragma once

#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/String.h>

struct ppd_attr_s;

class APXPPDAttribute : public px::Object {
public:
    ~APXPPDAttribute() override;

    [[nodiscard]] static px::Ref<APXPPDAttribute> PPDAttributeWithCUPSAttribute(const ppd_attr_s* attribute);

    // A record without properties: its accessors give nothing.
    [[nodiscard]] static px::Ref<APXPPDAttribute> init();
    // Null for a null attribute. An attribute without a value text gets no
    // "value" entry.
    [[nodiscard]] static px::Ref<APXPPDAttribute> initWithCUPSAttribute(const ppd_attr_s* attribute);

    px::Dictionary* properties() const { return m_properties.get(); }
    void setProperties(px::Dictionary* properties);

    px::String* name() const;
    px::String* spec() const;
    px::String* text() const;
    px::String* value() const;

    bool isEqual(const px::Object* other) const override;
    px::HashCode hash() const override;
    px::Ref<px::String> description() const override;
    const char* className() const override;

protected:
    APXPPDAttribute();

private:
    px::Ref<px::Dictionary> m_properties;
};
