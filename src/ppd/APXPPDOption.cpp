/*
 * Turns a libcups option into a record with its keyword, its default choice and a dictionary of
 * choice records keyed by choice name. The choices are converted first, and the result is stored
 * in m_properties, which the other methods read. Looking up a choice goes through that inner
 * dictionary, so the libcups order of the choices plays no part.
 */
#include <PXCore/ppd/APXPPDOption.h>

#include "ppd/PPDRecordProperties.h"

#include <algorithm>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

APXPPDOption::APXPPDOption() = default;

APXPPDOption::~APXPPDOption() = default;

px::Ref<APXPPDOption> APXPPDOption::PPDOptionWithCUPSOption(const ppd_option_s* option)
{
    return initWithCUPSOption(option);
}

px::Ref<APXPPDOption> APXPPDOption::init() { return px::adopt(new APXPPDOption()); }

px::Ref<APXPPDOption> APXPPDOption::initWithCUPSOption(const ppd_option_s* option)
{
    if (!option)
        return nullptr;
    // A null array or a negative count becomes 0, so the loop is skipped and the option has an
    // empty choices dictionary.
    int choiceCount = option->choices ? std::max(option->num_choices, 0) : 0;
    px::Ref<px::Dictionary> choices = px::Dictionary::mutableDictionary(choiceCount);
    for (int index = 0; index < choiceCount; ++index) {
        // The address passed is never null, so the result can be used without a check; only its
        // name may be missing.
        px::Ref<APXPPDChoice> choice = APXPPDChoice::initWithCUPSChoice(&option->choices[index]);
        // A choice whose keyword is not valid UTF-8 has no name to be found
        // by, so it is left out rather than failing the whole option.
        if (px::String* choiceName = choice->name())
            choices->setObject(choice.get(), choiceName);
    }

    PPDRecordProperties::Builder builder(3);
    builder.addText(PX_STR("name"), option->keyword, sizeof(option->keyword));
    builder.addText(PX_STR("defaultChoiceName"), option->defchoice, sizeof(option->defchoice));
    // Added last, so an unusable keyword or default choice also leaves the choices out, and
    // choiceForName then finds nothing.
    builder.addObject(PX_STR("choices"), choices.get());
    px::Ref<APXPPDOption> record = init();
    record->m_properties = builder.makeDictionary();
    return record;
}

#pragma GCC diagnostic pop

void APXPPDOption::setProperties(px::Dictionary* properties) { m_properties = properties; }

px::String* APXPPDOption::name() const
{
    return PPDRecordProperties::entry<px::String>(m_properties.get(), PX_STR("name"));
}

px::String* APXPPDOption::defaultChoiceName() const
{
    return PPDRecordProperties::entry<px::String>(m_properties.get(), PX_STR("defaultChoiceName"));
}

// The result is a plain pointer to a record held by the choices dictionary; a caller that keeps it
// longer than this option must take its own reference.
APXPPDChoice* APXPPDOption::choiceForName(const px::String* choiceName) const
{
    if (!choiceName)
        return nullptr;
    // A custom value ("Custom.8.5x11in", or "{…}" for several parameters) is
    // represented by the option's "Custom" choice.
    if (choiceName->hasPrefix(PX_STR("Custom.")) || choiceName->hasPrefix(PX_STR("{")))
        choiceName = PX_STR("Custom");
    auto* choices = PPDRecordProperties::entry<px::Dictionary>(m_properties.get(), PX_STR("choices"));
    // "Letter" is looked up as it stands, while "Custom.8.5x11in" has become "Custom" by now.
    // Either gives null if the option lists no such choice.
    return choices ? dynamic_cast<APXPPDChoice*>(choices->objectForKey(choiceName)) : nullptr;
}

bool APXPPDOption::isEqual(const px::Object* other) const
{
    auto* option = dynamic_cast<const APXPPDOption*>(other);
    return option && PPDRecordProperties::equal(m_properties.get(), option->m_properties.get());
}

px::HashCode APXPPDOption::hash() const { return PPDRecordProperties::hash(m_properties.get()); }

px::Ref<px::String> APXPPDOption::description() const
{
    return PPDRecordProperties::describe(px::Object::description().get(), m_properties.get());
}

const char* APXPPDOption::className() const { return "APXPPDOption"; }
