#include <PXCore/logging/APXLogEvent.h>

#include <PXCore/foundation/Date.h>
#include <PXCore/foundation/Exception.h>
#include <PXCore/foundation/Number.h>
#include <PXCore/foundation/String.h>

#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr size_t npos = std::u16string_view::npos;

// Template arguments directly in a qualified name: "ns::Box<int>::size"
// becomes "ns::Box::size". Each pass removes the text from the first "<" to
// the first ">"; a "<" without a ">" after it ends the removal, so
// "operator<" keeps its "<".
std::u16string withoutTemplateArguments(std::u16string_view name)
{
    std::u16string result(name);
    for (;;) {
        size_t open = result.find(u'<');
        size_t close = result.find(u'>');
        if (open == npos || close == npos || close < open)
            return result;
        result.erase(open, close - open + 1);
    }
}

// The normalisation on the characters; nullopt means "the name unchanged".
std::optional<std::u16string> normalize(std::u16string_view name)
{
    size_t firstParenthesis = name.find(u'(');
    if (firstParenthesis == npos)
        return std::nullopt;

    // Where the name ends and its parameter list begins. A method name in
    // brackets may hold parentheses of its own (a category), so only a "("
    // after the closing bracket starts a parameter list.
    size_t firstBracket = name.find(u']');
    size_t cut;
    if (firstBracket == npos || firstParenthesis > firstBracket) {
        cut = firstParenthesis;
    } else {
        size_t lastParenthesis = name.rfind(u'(');
        if (lastParenthesis > firstBracket)
            cut = lastParenthesis;
        else if (name.find(u'<') == npos)
            return std::nullopt;
        else
            cut = lastParenthesis;
    }

    std::u16string stem = withoutTemplateArguments(name.substr(0, cut));
    for (std::u16string_view method : { std::u16string_view(u"-["), std::u16string_view(u"+[") }) {
        size_t start = stem.find(method);
        if (start != npos)
            return stem.substr(start);
    }
    // The return type and qualifiers end at the last space.
    size_t space = stem.rfind(u' ');
    if (space != npos)
        return stem.substr(space + 1);
    return stem;
}

} // namespace

APXLogEvent::APXLogEvent() = default;

APXLogEvent::~APXLogEvent()
{
    if (px::Date* date = m_date.load(std::memory_order_acquire))
        date->release();
}

px::Ref<APXLogEvent> APXLogEvent::eventWithMessage(
    const px::String* message, const px::String* functionName, uint32_t indentLevel)
{
    return initWithMessage(message, functionName, indentLevel);
}

px::Ref<APXLogEvent> APXLogEvent::eventWithMessage(const px::String* message)
{
    return eventWithMessage(message, nullptr, 0);
}

px::Ref<APXLogEvent> APXLogEvent::eventWithException(const px::Exception& exception)
{
    return eventWithMessage(px::String::withFormat("Exception: %@ -- %@", exception.name(), exception.reason()).get());
}

px::Ref<px::String> APXLogEvent::functionNameForFunctionName(const px::String* functionName)
{
    if (!functionName)
        return nullptr;
    std::optional<std::u16string> normalized = normalize(functionName->view());
    if (!normalized)
        return functionName->copy();
    return px::String::withUTF16(*normalized);
}

px::Ref<APXLogEvent> APXLogEvent::initWithMessage(
    const px::String* message, const px::String* functionName, uint32_t indentLevel)
{
    px::Ref<APXLogEvent> event = px::adopt(new APXLogEvent);
    event->initialize(message, functionName, indentLevel);
    return event;
}

void APXLogEvent::initialize(const px::String* message, const px::String* functionName, uint32_t indentLevel)
{
    if (functionName)
        m_functionName = normalizedFunctionName(functionName);
    m_indentLevel = indentLevel;
    // Kept as given: the event only reads it.
    m_message = const_cast<px::String*>(message);
    m_seconds = px::Date::currentTimeIntervalSinceReferenceDate();
}

px::Date* APXLogEvent::date() const
{
    if (px::Date* date = m_date.load(std::memory_order_acquire))
        return date;
    // Threads that ask at once may each make one; the first one stored
    // stays and the others are released.
    px::Ref<px::Date> made = px::Date::dateWithTimeIntervalSinceReferenceDate(m_seconds);
    px::Date* expected = nullptr;
    if (m_date.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel, std::memory_order_acquire))
        return made.leakRef();
    return expected;
}

px::Ref<px::String> APXLogEvent::normalizedFunctionName(const px::String* functionName) const
{
    return functionNameForFunctionName(functionName);
}

px::Ref<px::String> APXLogEvent::description() const
{
    return px::String::withFormat("%@ { functionName=%@, indentLevel=%d, message=\"%@\", date=%@ }",
        px::Object::description().get(), m_functionName.get(), static_cast<int>(m_indentLevel), m_message.get(),
        date());
}

px::Ref<px::Object> APXLogEvent::valueForKey(const px::String* key) const
{
    if (key) {
        if (key->isEqualToString(PX_STR("functionName")))
            return m_functionName;
        if (key->isEqualToString(PX_STR("indentLevel")))
            return px::Number::numberWithUnsignedInt(m_indentLevel);
        if (key->isEqualToString(PX_STR("message")))
            return m_message;
        if (key->isEqualToString(PX_STR("date")))
            return date();
    }
    return px::Object::valueForKey(key);
}
