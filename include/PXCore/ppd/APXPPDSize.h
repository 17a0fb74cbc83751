// APXPPDSize: one page size of a PPD file, copied out of libcups into a
// property dictionary: "mediaRect" (the whole sheet) and "pageRect" (the
// imageable area), both rectangles in dictionary form
// (PXDictionaryFromPXMediaSizeRect), and "name", the page-size keyword.
//
// Both rectangles are in points, with the origin at the top-left corner of
// the imageable area, x growing to the right and y downwards: the page
// rectangle is (0, 0, top - bottom, right - left) and the media rectangle
// (top - length, -left, top, width - left), computed in single precision
// like the libcups values. See APXPPDChoice.h for what all PPD records share.
#pragma once

#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/String.h>
#include <PXCore/ppd/APXMediaSizeRect.h>

struct ppd_size_s;

class APXPPDSize : public px::Object {
public:
    ~APXPPDSize() override;

    [[nodiscard]] static px::Ref<APXPPDSize> PPDSizeWithCUPSSize(const ppd_size_s* size);

    // A record without properties: its accessors give nothing.
    [[nodiscard]] static px::Ref<APXPPDSize> init();
    // Null for a null size.
    [[nodiscard]] static px::Ref<APXPPDSize> initWithCUPSSize(const ppd_size_s* size);

    px::Dictionary* properties() const { return m_properties.get(); }
    void setProperties(px::Dictionary* properties);

    px::String* name() const;
    // The rectangles read back from the properties; kPXMediaSizeRectZero
    // when the entry is missing.
    APXMediaSizeRect pageRect() const;
    APXMediaSizeRect mediaRect() const;

    bool isEqual(const px::Object* other) const override;
    px::HashCode hash() const override;
    px::Ref<px::String> description() const override;
    const char* className() const override;

protected:
    APXPPDSize();

private:
    px::Ref<px::Dictionary> m_properties;
};
