/*
 * Turns one choice of a PPD option into a record backed by the dictionary m_properties.
 * APXPPDOption makes these records and files them under the name read here, so a choice without a
 * name cannot be looked up there.
 */
#include <PXCore/ppd/APXPPDChoice.h>

#include "ppd/PPDRecordProperties.h"

// libcups marks its whole PPD interface deprecated; these records exist to
// read its structures.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

APXPPDChoice::APXPPDChoice() = default;

APXPPDChoice::~APXPPDChoice() = default;

px::Ref<APXPPDChoice> APXPPDChoice::init() { return px::adopt(new APXPPDChoice()); }

px::Ref<APXPPDChoice> APXPPDChoice::initWithCUPSChoice(const ppd_choice_s* choice)
{
    if (!choice)
        return nullptr;
    PPDRecordProperties::Builder builder(2);
    // The name goes in first, so an unusable text leaves the name in place, while an unusable name
    // leaves the record with neither.
    builder.addText(PX_STR("name"), choice->choice, sizeof(choice->choice));
    builder.addText(PX_STR("text"), choice->text, sizeof(choice->text));
    px::Ref<APXPPDChoice> record = init();
    record->m_properties = builder.makeDictionary();
    return record;
}

#pragma GCC diagnostic pop

// The accessors look entries up on each call, so new properties take effect at once.
void APXPPDChoice::setProperties(px::Dictionary* properties) { m_properties = properties; }

px::String* APXPPDChoice::name() const
{
    return PPDRecordProperties::entry<px::String>(m_properties.get(), PX_STR("name"));
}

px::String* APXPPDChoice::text() const
{
    return PPDRecordProperties::entry<px::String>(m_properties.get(), PX_STR("text"));
}

bool APXPPDChoice::isEqual(const px::Object* other) const
{
    auto* choice = dynamic_cast<const APXPPDChoice*>(other);
    // Compares the whole dictionaries: two choices with the same name but different texts are not
    // equal.
    return choice && PPDRecordProperties::equal(m_properties.get(), choice->m_properties.get());
}

px::HashCode APXPPDChoice::hash() const { return PPDRecordProperties::hash(m_properties.get()); }

px::Ref<px::String> APXPPDChoice::description() const
{
    return PPDRecordProperties::describe(px::Object::description().get(), m_properties.get());
}

const char* APXPPDChoice::className() const { return "APXPPDChoice"; }
