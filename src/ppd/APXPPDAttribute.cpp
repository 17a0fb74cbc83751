/*
 * Turns a libcups PPD attribute into a record whose content is one property dictionary,
 * m_properties. The factory fills a builder from the structure's fields and stores the result; the
 * accessors, comparison, hash and description then work from that dictionary alone and do not go
 * back to the libcups structure.
 */
#include <PXCore/ppd/APXPPDAttribute.h>

#include "ppd/PPDRecordProperties.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

APXPPDAttribute::APXPPDAttribute() = default;

APXPPDAttribute::~APXPPDAttribute() = default;

px::Ref<APXPPDAttribute> APXPPDAttribute::PPDAttributeWithCUPSAttribute(const ppd_attr_s* attribute)
{
    return initWithCUPSAttribute(attribute);
}

px::Ref<APXPPDAttribute> APXPPDAttribute::init() { return px::adopt(new APXPPDAttribute()); }

px::Ref<APXPPDAttribute> APXPPDAttribute::initWithCUPSAttribute(const ppd_attr_s* attribute)
{
    if (!attribute)
        return nullptr;
    PPDRecordProperties::Builder builder(4);
    // The order matters, because the builder stops at the first text it cannot use. If spec is not
    // valid UTF-8, the record keeps name but has no spec, text or value.
    builder.addText(PX_STR("name"), attribute->name, sizeof(attribute->name));
    builder.addText(PX_STR("spec"), attribute->spec, sizeof(attribute->spec));
    builder.addText(PX_STR("text"), attribute->text, sizeof(attribute->text));
    // Unlike the three fixed arrays above, value is a pointer, so there is no field size to bound
    // the read. It comes last, so a null value costs no other entry.
    builder.addText(PX_STR("value"), attribute->value);
    px::Ref<APXPPDAttribute> record = init();
    record->m_properties = builder.makeDictionary();
    return record;
}

#pragma GCC diagnostic pop

// Replaces the whole content at once; with null, the accessors return null and the hash is 0.
void APXPPDAttribute::setProperties(px::Dictionary* properties) { m_properties = properties; }

px::String* APXPPDAttribute::name() const
{
    return PPDRecordProperties::entry<px::String>(m_properties.get(), PX_STR("name"));
}

px::String* APXPPDAttribute::spec() const
{
    return PPDRecordProperties::entry<px::String>(m_properties.get(), PX_STR("spec"));
}

px::String* APXPPDAttribute::text() const
{
    return PPDRecordProperties::entry<px::String>(m_properties.get(), PX_STR("text"));
}

px::String* APXPPDAttribute::value() const
{
    return PPDRecordProperties::entry<px::String>(m_properties.get(), PX_STR("value"));
}

bool APXPPDAttribute::isEqual(const px::Object* other) const
{
    // The cast gives null both for a null argument and for an object of another class, so either
    // compares unequal.
    auto* attribute = dynamic_cast<const APXPPDAttribute*>(other);
    return attribute && PPDRecordProperties::equal(m_properties.get(), attribute->m_properties.get());
}

px::HashCode APXPPDAttribute::hash() const { return PPDRecordProperties::hash(m_properties.get()); }

px::Ref<px::String> APXPPDAttribute::description() const
{
    return PPDRecordProperties::describe(px::Object::description().get(), m_properties.get());
}

const char* APXPPDAttribute::className() const { return "APXPPDAttribute"; }
