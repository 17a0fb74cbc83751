/*
 * Builds predicates from format strings and evaluates them. Each format factory wraps its
 * arguments in an argument source, has predicate::parse() turn the format into a tree of nodes,
 * and gives that tree to a new Predicate, which owns it and forwards evaluation and description to
 * the root. A malformed format raises an exception, so no factory returns null for it.
 * filteredArrayUsingPredicate() applies a predicate to each element of an array.
 */
#include <PXCore/foundation/Predicate.h>

#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/Exception.h>
#include <PXCore/foundation/String.h>

#include "PredicateParser.h"
#include "PredicateTree.h"

#include <vector>

namespace px {

Predicate::Predicate(std::unique_ptr<predicate::Node> root) : m_root(std::move(root)) {}

Predicate::~Predicate() = default;

Ref<Predicate> Predicate::predicateWithFormat(const String* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // The source copies the list, so the original can be ended at once, before parse() gets a
    // chance to raise.
    predicate::VariadicArguments source(arguments);
    va_end(arguments);
    return adopt(new Predicate(predicate::parse(format, source)));
}

Ref<Predicate> Predicate::predicateWithFormat(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    predicate::VariadicArguments source(arguments);
    va_end(arguments);
    Ref<String> text = format ? String::withUTF8(format) : nullptr;
    // A null format is let through: parse() raises its own error for it.
    if (format && !text)
        Exception::raise(NSInvalidArgumentException, "Unable to parse a format string that is not valid UTF-8");
    return adopt(new Predicate(predicate::parse(text.get(), source)));
}

Ref<Predicate> Predicate::predicateWithFormatArguments(const String* format, va_list arguments)
{
    // Reads from a copy, so the caller's list is not advanced.
    predicate::VariadicArguments source(arguments);
    return adopt(new Predicate(predicate::parse(format, source)));
}

Ref<Predicate> Predicate::predicateWithFormatArguments(const char* format, va_list arguments)
{
    predicate::VariadicArguments source(arguments);
    Ref<String> text = format ? String::withUTF8(format) : nullptr;
    if (format && !text)
        Exception::raise(NSInvalidArgumentException, "Unable to parse a format string that is not valid UTF-8");
    return adopt(new Predicate(predicate::parse(text.get(), source)));
}

Ref<Predicate> Predicate::predicateWithFormatArgumentArray(const String* format, const Array* arguments)
{
    predicate::ArrayArguments source(arguments);
    return adopt(new Predicate(predicate::parse(format, source)));
}

Ref<Predicate> Predicate::predicateWithValue(bool value)
{
    return adopt(new Predicate(std::make_unique<predicate::ConstantNode>(value)));
}

bool Predicate::evaluateWithObject(const Object* object) const { return m_root->evaluate(object); }

Ref<String> Predicate::description() const
{
    std::u16string text;
    m_root->appendDescription(text);
    return String::withUTF16(text);
}

const char* Predicate::className() const { return "Predicate"; }

Ref<Array> filteredArrayUsingPredicate(const Array* array, const Predicate* predicate)
{
    if (!array || !predicate)
        return nullptr;
    // Plain pointers without a retain; `array` has to keep its elements until the result is built.
    std::vector<Object*> kept;
    for (Object* element : *array) {
        if (predicate->evaluateWithObject(element))
            kept.push_back(element);
    }
    return Array::arrayWithObjects(kept.data(), static_cast<Index>(kept.size()));
}

} // namespace px
