#include <PXCore/ppd/APXPPDFile.h>

#include <PXCore/cups/APXCUPSOptions.h>

#include <cups/cups.h>
#include <cups/ppd.h>

#include <cstring>
#include <optional>
#include <string>
#include <unistd.h>

// libcups 2.4 marks its whole PPD interface deprecated (libcups 3 drops it),
// and this file exists to call it; the warning is silenced for this file's
// calls only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

// The UTF-8 text libcups is given for a name or keyword. Nothing for a null
// string and for one with an unpaired surrogate, which has no UTF-8 form
// (and could never equal a text libcups read from a file).
std::optional<std::string> utf8Text(const px::String* string)
{
    if (!string)
        return std::nullopt;
    std::u16string_view units = string->view();
    for (size_t i = 0; i < units.size(); ++i) {
        char16_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 == units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
                return std::nullopt;
            ++i;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return std::nullopt;
        }
    }
    return string->utf8();
}

// Whether a constraint field may equal `wanted`: a cheap test on the bytes
// before a record is made. An absent argument matches anything.
bool mayMatch(const std::optional<std::string>& wanted, const char* field)
{
    return !wanted || std::strcmp(wanted->c_str(), field) == 0;
}

// The exact test on the record: an absent argument matches anything; a
// present one equals the record's field (which is absent when the field, or
// one before it, was not valid UTF-8).
bool matches(const px::String* wanted, const px::String* field) { return !wanted || wanted->isEqualToString(field); }

} // namespace

APXPPDFile::APXPPDFile(ppd_file_s* handle)
    : m_impl(handle)
{
}

APXPPDFile::~APXPPDFile()
{
    if (m_cleansUpImpl && m_impl)
        ppdClose(m_impl);
}

px::Ref<APXPPDFile> APXPPDFile::PPDFileWithContentsOfFile(const px::String* path)
{
    return initWithContentsOfFile(path);
}

px::Ref<APXPPDFile> APXPPDFile::PPDFileForQueueWithName(const px::String* queueName)
{
    return initWithQueueName(queueName);
}

px::Ref<APXPPDFile> APXPPDFile::PPDFileWithCUPSPPDFile(ppd_file_s* handle) { return initWithCUPSPPDFile(handle); }

px::Ref<APXPPDFile> APXPPDFile::initWithCUPSPPDFile(ppd_file_s* handle)
{
    if (!handle)
        return nullptr;
    return px::adopt(new APXPPDFile(handle));
}

px::Ref<APXPPDFile> APXPPDFile::initWithContentsOfFile(const px::String* path)
{
    std::optional<std::string> text = utf8Text(path);
    if (!text)
        return nullptr;
    ppd_file_t* handle = ppdOpenFile(text->c_str());
    if (!handle)
        return nullptr;
    px::Ref<APXPPDFile> file = initWithCUPSPPDFile(handle);
    file->setCleansUpImpl(true);
    return file;
}

px::Ref<APXPPDFile> APXPPDFile::initWithQueueName(const px::String* queueName)
{
    std::optional<std::string> name = utf8Text(queueName);
    if (!name)
        return nullptr;
    // cupsGetPPD answers in a buffer of the calling thread's libcups state;
    // keep the path apart from it.
    const char* fetched = cupsGetPPD(name->c_str());
    if (!fetched)
        return nullptr;
    std::string temporaryPath = fetched;
    ppd_file_t* handle = ppdOpenFile(temporaryPath.c_str());
    // The handle holds everything it read; the temporary file (or the link
    // to the scheduler's own copy that libcups makes for a local scheduler)
    // goes now, whether the open worked or not.
    unlink(temporaryPath.c_str());
    if (!handle)
        return nullptr;
    px::Ref<APXPPDFile> file = initWithCUPSPPDFile(handle);
    file->setCleansUpImpl(true);
    return file;
}

px::Ref<APXPPDOption> APXPPDFile::optionForName(const px::String* name) const
{
    std::optional<std::string> keyword = utf8Text(name);
    if (!keyword)
        return nullptr;
    ppd_option_t* option = ppdFindOption(m_impl, keyword->c_str());
    if (!option)
        return nullptr;
    return APXPPDOption::PPDOptionWithCUPSOption(option);
}

px::Ref<px::Array> APXPPDFile::attributesForName(const px::String* name, const px::String* spec) const
{
    std::optional<std::string> keyword = utf8Text(name);
    if (!keyword)
        return nullptr;
    std::optional<std::string> specifier = utf8Text(spec);
    if (spec && !specifier)
        return nullptr;
    const char* specifierText = specifier ? specifier->c_str() : nullptr;

    px::Ref<px::Array> attributes = px::Array::mutableArray();
    for (ppd_attr_t* attribute = ppdFindAttr(m_impl, keyword->c_str(), specifierText); attribute;
         attribute = ppdFindNextAttr(m_impl, keyword->c_str(), specifierText)) {
        if (px::Ref<APXPPDAttribute> record = APXPPDAttribute::PPDAttributeWithCUPSAttribute(attribute))
            attributes->addObject(record.get());
    }
    if (attributes->isEmpty())
        return nullptr;
    return attributes;
}

px::Ref<px::Array> APXPPDFile::attributesForName(const px::String* name) const
{
    return attributesForName(name, nullptr);
}

px::Ref<APXPPDGroup> APXPPDFile::groupForName(const px::String* name) const
{
    if (!name)
        return nullptr;
    for (int i = 0; i < m_impl->num_groups; ++i) {
        const ppd_group_t& group = m_impl->groups[i];
        px::Ref<px::String> groupName = px::String::withCString(group.name, px::Encoding::UTF8);
        if (groupName && groupName->isEqualToString(name))
            return APXPPDGroup::PPDGroupWithCUPSGroup(&group);
    }
    return nullptr;
}

px::Ref<APXPPDSize> APXPPDFile::pageSizeForName(const px::String* name) const
{
    std::optional<std::string> keyword = utf8Text(name);
    if (name && !keyword)
        return nullptr;
    ppd_size_t* size = ppdPageSize(m_impl, keyword ? keyword->c_str() : nullptr);
    if (!size)
        return nullptr;
    return APXPPDSize::PPDSizeWithCUPSSize(size);
}

px::Ref<px::Array> APXPPDFile::constraintsForOption1(
    const px::String* option1, const px::String* choice1, const px::String* option2, const px::String* choice2) const
{
    std::optional<std::string> option1Text = utf8Text(option1);
    std::optional<std::string> choice1Text = utf8Text(choice1);
    std::optional<std::string> option2Text = utf8Text(option2);
    std::optional<std::string> choice2Text = utf8Text(choice2);
    // An argument without a UTF-8 form can equal no field.
    if ((option1 && !option1Text) || (choice1 && !choice1Text) || (option2 && !option2Text)
        || (choice2 && !choice2Text))
        return nullptr;

    px::Ref<px::Array> constraints = px::Array::mutableArray();
    for (int i = 0; i < m_impl->num_consts; ++i) {
        const ppd_const_t& constraint = m_impl->consts[i];
        // Records are made only for constraints whose bytes match; a large
        // file has thousands of constraints and a filter keeps a few.
        if (!mayMatch(option1Text, constraint.option1) || !mayMatch(choice1Text, constraint.choice1)
            || !mayMatch(option2Text, constraint.option2) || !mayMatch(choice2Text, constraint.choice2))
            continue;
        px::Ref<APXPPDConstraint> record = APXPPDConstraint::PPDConstraintWithCUPSConstraint(&constraint);
        if (record && matches(option1, record->option1()) && matches(choice1, record->choice1())
            && matches(option2, record->option2()) && matches(choice2, record->choice2()))
            constraints->addObject(record.get());
    }
    if (constraints->isEmpty())
        return nullptr;
    return constraints;
}

px::Ref<px::Array> APXPPDFile::filters() const
{
    px::Ref<px::Array> lines = px::Array::mutableArray(m_impl->num_filters);
    for (int i = 0; i < m_impl->num_filters; ++i) {
        if (px::Ref<px::String> line = px::String::withCString(m_impl->filters[i], px::Encoding::UTF8))
            lines->addObject(line.get());
    }
    return lines;
}

void APXPPDFile::markDefaults() { ppdMarkDefaults(m_impl); }

bool APXPPDFile::markOptions(const px::Dictionary* options)
{
    if (!options || options->isEmpty())
        return false;
    px::Ref<APXCUPSOptions> optionSet = APXCUPSOptions::init();
    if (!optionSet)
        return false;
    optionSet->dictionaryRepresentation()->addEntriesFromDictionary(options);
    std::optional<std::string> text = utf8Text(optionSet->stringRepresentation().get());
    if (!text)
        return false;

    cups_option_t* parsed = nullptr;
    int count = cupsParseOptions(text->c_str(), 0, &parsed);
    if (count == 0) {
        cupsFreeOptions(count, parsed);
        return false;
    }
    int conflicts = cupsMarkOptions(m_impl, count, parsed);
    cupsFreeOptions(count, parsed);
    return conflicts == 0;
}

uint32_t APXPPDFile::markChoiceWithName(const px::String* choiceName, const px::String* optionName)
{
    std::optional<std::string> choice = utf8Text(choiceName);
    std::optional<std::string> option = utf8Text(optionName);
    if (!choice || !option)
        return 0;
    return static_cast<uint32_t>(ppdMarkOption(m_impl, option->c_str(), choice->c_str()));
}

px::Ref<px::String> APXPPDFile::markedChoiceNameForOptionWithName(const px::String* optionName) const
{
    std::optional<std::string> option = utf8Text(optionName);
    if (!option)
        return nullptr;
    ppd_choice_t* choice = ppdFindMarkedChoice(m_impl, option->c_str());
    if (!choice)
        return nullptr;
    return px::String::withCString(choice->choice, px::Encoding::UTF8);
}

uint32_t APXPPDFile::numberOfConflicts() const { return static_cast<uint32_t>(ppdConflicts(m_impl)); }

bool APXPPDFile::containsLocalizationForIPPReasonWithCodeName(const px::String* codeName) const
{
    std::optional<std::string> reason = utf8Text(codeName);
    if (!reason)
        return false;
    char localization[255];
    return ppdLocalizeIPPReason(m_impl, reason->c_str(), nullptr, localization, sizeof localization) != nullptr;
}

const char* APXPPDFile::className() const { return "APXPPDFile"; }

#pragma GCC diagnostic pop
