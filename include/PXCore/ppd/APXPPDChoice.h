// APXPPDChoice: one choice of a PPD option, copied out of libcups.
//
// Like every PPD record (APXPPDOption, APXPPDGroup, APXPPDAttribute,
// APXPPDConstraint, APXPPDSize) it keeps everything it knows in its property
// dictionary, made at creation from the libcups structure, which needs to stay
// valid during the call only: the record never refers back to libcups and
// stays valid after its PPD file is closed. A libcups text that is not valid
// UTF-8 gives no string, and the dictionary then ends before that entry.
// Records compare, hash and describe themselves by that dictionary.
//
// Accessors lend what the dictionary holds (null when the key is absent or
// holds another kind of value), valid while the record keeps that dictionary.
// No locks: a record may be read from several threads once made, as long as
// nobody changes its dictionary.
#pragma once

#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/String.h>

struct ppd_choice_s;

class APXPPDChoice : public px::Object {
public:
    ~APXPPDChoice() override;

    // A record without properties: its accessors give nothing.
    [[nodiscard]] static px::Ref<APXPPDChoice> init();
    // "name" (the choice keyword) and "text" (its human-readable text). Null
    // for a null choice.
    [[nodiscard]] static px::Ref<APXPPDChoice> initWithCUPSChoice(const ppd_choice_s* choice);

    // The dictionary, lent; null until set for a record made with init().
    px::Dictionary* properties() const { return m_properties.get(); }
    // Keeps `properties` itself (retained, not copied); null clears them.
    void setProperties(px::Dictionary* properties);

    px::String* name() const;
    px::String* text() const;

    // Equal to an APXPPDChoice (or subclass) with equal properties.
    bool isEqual(const px::Object* other) const override;
    px::HashCode hash() const override;
    // The object's own description, a space and the properties' description.
    px::Ref<px::String> description() const override;
    const char* className() const override;

protected:
    APXPPDChoice();

private:
    px::Ref<px::Dictionary> m_properties;
};
