/*
 * Turns a libcups option group into a record holding its name, its text and an array of option
 * records. The options are converted first, each with its own choices, and the finished array goes
 * into the dictionary m_properties, which the accessors, comparison and hash read. Building a
 * group therefore walks the whole tree below it.
 */
#include <PXCore/ppd/APXPPDGroup.h>

#include "ppd/PPDRecordProperties.h"

#include <algorithm>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

APXPPDGroup::APXPPDGroup() = default;

APXPPDGroup::~APXPPDGroup() = default;

px::Ref<APXPPDGroup> APXPPDGroup::PPDGroupWithCUPSGroup(const ppd_group_s* group) { return initWithCUPSGroup(group); }

px::Ref<APXPPDGroup> APXPPDGroup::init() { return px::adopt(new APXPPDGroup()); }

px::Ref<APXPPDGroup> APXPPDGroup::initWithCUPSGroup(const ppd_group_s* group)
{
    if (!group)
        return nullptr;
    // Guards the loop below: a null array or a negative count gives 0, so the group ends up with
    // an empty array instead of a bad read.
    int optionCount = group->options ? std::max(group->num_options, 0) : 0;
    px::Ref<px::Array> options = px::Array::mutableArray(optionCount);
    // The element's address is never null, so the option factory returns a record each time and
    // the array keeps the libcups order.
    for (int index = 0; index < optionCount; ++index)
        options->addObject(APXPPDOption::PPDOptionWithCUPSOption(&group->options[index]).get());

    PPDRecordProperties::Builder builder(3);
    // Text comes before name here, so a text that is not valid UTF-8 also costs the record its
    // name and its options.
    builder.addText(PX_STR("text"), group->text, sizeof(group->text));
    builder.addText(PX_STR("name"), group->name, sizeof(group->name));
    builder.addObject(PX_STR("options"), options.get());
    px::Ref<APXPPDGroup> record = init();
    record->m_properties = builder.makeDictionary();
    return record;
}

#pragma GCC diagnostic pop

void APXPPDGroup::setProperties(px::Dictionary* properties) { m_properties = properties; }

px::String* APXPPDGroup::name() const
{
    return PPDRecordProperties::entry<px::String>(m_properties.get(), PX_STR("name"));
}

px::String* APXPPDGroup::text() const
{
    return PPDRecordProperties::entry<px::String>(m_properties.get(), PX_STR("text"));
}

px::Array* APXPPDGroup::options() const
{
    return PPDRecordProperties::entry<px::Array>(m_properties.get(), PX_STR("options"));
}

uint32_t APXPPDGroup::optionCount() const
{
    // Gives 0 both for an empty array and for a record whose options entry was left out; options()
    // tells them apart by returning null for the latter.
    px::Array* array = options();
    return array ? static_cast<uint32_t>(array->count()) : 0;
}

bool APXPPDGroup::isEqual(const px::Object* other) const
{
    auto* group = dynamic_cast<const APXPPDGroup*>(other);
    return group && PPDRecordProperties::equal(m_properties.get(), group->m_properties.get());
}

px::HashCode APXPPDGroup::hash() const { return PPDRecordProperties::hash(m_properties.get()); }

px::Ref<px::String> APXPPDGroup::description() const
{
    return PPDRecordProperties::describe(px::Object::description().get(), m_properties.get());
}

const char* APXPPDGroup::className() const { return "APXPPDGroup"; }
