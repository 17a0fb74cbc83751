/*
 * Turns a libcups page size into a record with a name and two rectangles, one for the whole sheet
 * and one for its imageable area, in a shared coordinate system. The rectangles are stored as
 * dictionaries inside m_properties and turned back into structures on each call. Comparison and
 * hash work on the stored dictionaries, not on the rectangle functions and their tolerance.
 */
#include <PXCore/ppd/APXPPDSize.h>

#include "ppd/PPDRecordProperties.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

APXPPDSize::APXPPDSize() = default;

APXPPDSize::~APXPPDSize() = default;

px::Ref<APXPPDSize> APXPPDSize::PPDSizeWithCUPSSize(const ppd_size_s* size) { return initWithCUPSSize(size); }

px::Ref<APXPPDSize> APXPPDSize::init() { return px::adopt(new APXPPDSize()); }

px::Ref<APXPPDSize> APXPPDSize::initWithCUPSSize(const ppd_size_s* size)
{
    if (!size)
        return nullptr;
    // libcups measures the imageable area from the bottom-left corner of the
    // sheet; the rectangles put the origin at the imageable area's top-left
    // corner with y growing downwards. The differences are taken in single
    // precision, as libcups holds the values, and widened afterwards.
    const float mediaTop = size->top - size->length;
    // The sheet starts left of the origin by the width of the left margin, so this edge is
    // negative whenever there is a margin.
    const float mediaLeft = -size->left;
    const float mediaRight = size->width - size->left;
    const float pageBottom = size->top - size->bottom;
    const float pageRight = size->right - size->left;
    // For a 612 by 792 sheet with left 18, bottom 36, right 594 and top 756, mediaRect is { -36,
    // -18, 756, 594 } and pageRect is { 0, 0, 720, 576 }. The sheet's bottom edge is size->top
    // because libcups measures that distance up from the sheet's lower edge.
    APXMediaSizeRect mediaRect = PXMediaSizeRectMake(mediaTop, mediaLeft, size->top, mediaRight);
    APXMediaSizeRect pageRect = PXMediaSizeRectMake(0, 0, pageBottom, pageRight);

    PPDRecordProperties::Builder builder(3);
    // The rectangles go in before the name, so a name that is not valid UTF-8 leaves the geometry
    // intact.
    builder.addObject(PX_STR("mediaRect"), PXDictionaryFromPXMediaSizeRect(mediaRect).get());
    builder.addObject(PX_STR("pageRect"), PXDictionaryFromPXMediaSizeRect(pageRect).get());
    builder.addText(PX_STR("name"), size->name, sizeof(size->name));
    px::Ref<APXPPDSize> record = init();
    record->m_properties = builder.makeDictionary();
    return record;
}

#pragma GCC diagnostic pop

void APXPPDSize::setProperties(px::Dictionary* properties) { m_properties = properties; }

px::String* APXPPDSize::name() const
{
    return PPDRecordProperties::entry<px::String>(m_properties.get(), PX_STR("name"));
}

APXMediaSizeRect APXPPDSize::pageRect() const
{
    // A missing entry arrives as null and comes back as the zero rectangle, so callers cannot tell
    // it from a stored one with zero edges.
    return PXMediaSizeRectFromDictionary(
        PPDRecordProperties::entry<px::Dictionary>(m_properties.get(), PX_STR("pageRect")));
}

APXMediaSizeRect APXPPDSize::mediaRect() const
{
    return PXMediaSizeRectFromDictionary(
        PPDRecordProperties::entry<px::Dictionary>(m_properties.get(), PX_STR("mediaRect")));
}

bool APXPPDSize::isEqual(const px::Object* other) const
{
    auto* size = dynamic_cast<const APXPPDSize*>(other);
    return size && PPDRecordProperties::equal(m_properties.get(), size->m_properties.get());
}

px::HashCode APXPPDSize::hash() const { return PPDRecordProperties::hash(m_properties.get()); }

px::Ref<px::String> APXPPDSize::description() const
{
    return PPDRecordProperties::describe(px::Object::description().get(), m_properties.get());
}

const char* APXPPDSize::className() const { return "APXPPDSize"; }
