/*
 * Turns a libcups constraint, two option and choice pairs, into a record backed by the dictionary
 * m_properties. APXPPDFile makes these records when it filters a file's constraints, and compares
 * the accessors' results with the wanted names. A field that could not be read shows up there as
 * null, so it fails to match a name that was asked for.
 */
#include <PXCore/ppd/APXPPDConstraint.h>

#include "ppd/PPDRecordProperties.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

APXPPDConstraint::APXPPDConstraint() = default;

APXPPDConstraint::~APXPPDConstraint() = default;

px::Ref<APXPPDConstraint> APXPPDConstraint::PPDConstraintWithCUPSConstraint(const ppd_const_s* constraint)
{
    return initWithCUPSConstraint(constraint);
}

px::Ref<APXPPDConstraint> APXPPDConstraint::init() { return px::adopt(new APXPPDConstraint()); }

px::Ref<APXPPDConstraint> APXPPDConstraint::initWithCUPSConstraint(const ppd_const_s* constraint)
{
    if (!constraint)
        return nullptr;
    PPDRecordProperties::Builder builder(4);
    // The pairs go in field by field, and the first text that is not valid UTF-8 ends the record:
    // with a bad choice1, only option1 remains, even if option2 and choice2 are sound.
    builder.addText(PX_STR("option1"), constraint->option1, sizeof(constraint->option1));
    builder.addText(PX_STR("choice1"), constraint->choice1, sizeof(constraint->choice1));
    builder.addText(PX_STR("option2"), constraint->option2, sizeof(constraint->option2));
    builder.addText(PX_STR("choice2"), constraint->choice2, sizeof(constraint->choice2));
    px::Ref<APXPPDConstraint> record = init();
    record->m_properties = builder.makeDictionary();
    return record;
}

#pragma GCC diagnostic pop

void APXPPDConstraint::setProperties(px::Dictionary* properties) { m_properties = properties; }

px::String* APXPPDConstraint::option1() const
{
    // Null when the entry was left out or is not a string, which differs from an empty string: a
    // field holding no characters is still valid text and keeps its entry.
    return PPDRecordProperties::entry<px::String>(m_properties.get(), PX_STR("option1"));
}

px::String* APXPPDConstraint::choice1() const
{
    return PPDRecordProperties::entry<px::String>(m_properties.get(), PX_STR("choice1"));
}

px::String* APXPPDConstraint::option2() const
{
    return PPDRecordProperties::entry<px::String>(m_properties.get(), PX_STR("option2"));
}

px::String* APXPPDConstraint::choice2() const
{
    return PPDRecordProperties::entry<px::String>(m_properties.get(), PX_STR("choice2"));
}

bool APXPPDConstraint::isEqual(const px::Object* other) const
{
    auto* constraint = dynamic_cast<const APXPPDConstraint*>(other);
    // The pairs are compared by position, so A with B and B with A are different constraints here.
    return constraint && PPDRecordProperties::equal(m_properties.get(), constraint->m_properties.get());
}

// Built from the same dictionary that isEqual compares, so equal records have equal hashes, as
// hashed collections need.
px::HashCode APXPPDConstraint::hash() const { return PPDRecordProperties::hash(m_properties.get()); }

px::Ref<px::String> APXPPDConstraint::description() const
{
    return PPDRecordProperties::describe(px::Object::description().get(), m_properties.get());
}

const char* APXPPDConstraint::className() const { return "APXPPDConstraint"; }
