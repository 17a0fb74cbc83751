// APXPPDOption: one option of a PPD file with its choices, copied out of
// libcups into a property dictionary ("name", "defaultChoiceName" and
// "choices", a mutable dictionary of choice keywords to APXPPDChoice). The
// option's text, user-interface type, section, order and conflict flag are
// not copied. See APXPPDChoice.h for what all PPD records share.
#pragma once

#include <PXCore/ppd/APXPPDChoice.h>

struct ppd_option_s;

class APXPPDOption : public px::Object {
public:
    ~APXPPDOption() override;

    [[nodiscard]] static px::Ref<APXPPDOption> PPDOptionWithCUPSOption(const ppd_option_s* option);

    // A record without properties: its accessors give nothing.
    [[nodiscard]] static px::Ref<APXPPDOption> init();
    // One APXPPDChoice per choice, stored under its keyword: a later choice
    // with the same keyword replaces an earlier one, and a choice whose
    // keyword is not valid UTF-8 is left out. Null for a null option.
    [[nodiscard]] static px::Ref<APXPPDOption> initWithCUPSOption(const ppd_option_s* option);

    px::Dictionary* properties() const { return m_properties.get(); }
    void setProperties(px::Dictionary* properties);

    px::String* name() const;
    px::String* defaultChoiceName() const;
    // The choice stored under `choiceName` (case-sensitive), lent. A keyword
    // beginning with "Custom." or "{" (a custom value, such as a custom page
    // size) finds the "Custom" choice. Null when there is none or
    // `choiceName` is null.
    APXPPDChoice* choiceForName(const px::String* choiceName) const;

    bool isEqual(const px::Object* other) const override;
    px::HashCode hash() const override;
    px::Ref<px::String> description() const override;
    const char* className() const override;

protected:
    APXPPDOption();

private:
    px::Ref<px::Dictionary> m_properties;
};
