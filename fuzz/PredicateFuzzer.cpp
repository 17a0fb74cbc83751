// Parses arbitrary bytes as a predicate format and evaluates the result
// against a small log-event-like dictionary, then parses its normal form
// again. Substitutions take their values from a fixed rotation of arguments
// of the right kinds, so that no C variadic argument is ever read.
#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/Date.h>
#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/Exception.h>
#include <PXCore/foundation/Null.h>
#include <PXCore/foundation/Number.h>
#include <PXCore/foundation/Predicate.h>
#include <PXCore/foundation/String.h>

#include "foundation/PredicateParser.h"
#include "foundation/PredicateTree.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

class RotatingArguments final : public px::predicate::ArgumentSource {
public:
    const px::Object* nextObject() override
    {
        static px::Object* const objects[] = {
            PX_STR("functionName"),
            px::Number::numberWithInt(2).leakRef(),
            nullptr,
            PX_STR("info.level"),
            px::Array::arrayWithObjects({PX_STR("a"), px::Number::numberWithDouble(NAN).get()}).leakRef(),
            px::Date::dateWithTimeIntervalSinceReferenceDate(1000).leakRef(),
            PX_STR("PX*"),
        };
        return objects[m_count++ % std::size(objects)];
    }
    long long nextSigned(Length) override { return static_cast<long long>(m_count++) - 3; }
    unsigned long long nextUnsigned(Length) override { return UINT64_MAX - m_count++; }
    double nextDouble() override { return m_count++ % 2 ? 2.5 : -INFINITY; }
    const char* nextCString() override { return m_count++ % 2 ? "Gr\xc3\xb6\xc3\x9f" "e" : nullptr; }

private:
    size_t m_count = 0;
};

const px::Object* sampleObject()
{
    static px::Dictionary* const object = [] {
        px::Ref<px::Dictionary> info = px::Dictionary::dictionaryWithEntries({{PX_STR("level"), px::Number::numberWithInt(7).get()}});
        return px::Dictionary::dictionaryWithEntries({
                   {PX_STR("functionName"), PX_STR("PXLogger::logEvent")},
                   {PX_STR("message"), PX_STR("Gr\u00f6\u00dfe: 5 Bl\u00e4tter, caf\u00e9")},
                   {PX_STR("indentLevel"), px::Number::numberWithUnsignedInt(2).get()},
                   {PX_STR("date"), px::Date::dateWithTimeIntervalSinceReferenceDate(1000).get()},
                   {PX_STR("tags"), px::Array::arrayWithObjects({PX_STR("x"), PX_STR("y")}).get()},
                   {PX_STR("info"), info.get()},
               })
            .leakRef();
    }();
    return object;
}

void parseAndEvaluate(const px::String* format)
{
    RotatingArguments arguments;
    std::unique_ptr<px::predicate::Node> tree;
    try {
        tree = px::predicate::parse(format, arguments);
    } catch (const px::Exception&) {
        return;
    }
    try {
        (void)tree->evaluate(sampleObject());
        (void)tree->evaluate(nullptr);
    } catch (const px::Exception&) {
        // Key paths into strings and numbers raise: a defined outcome.
    }
    std::u16string description;
    tree->appendDescription(description);
    px::Ref<px::String> normalForm = px::String::withUTF16(description);
    RotatingArguments again;
    try {
        (void)px::predicate::parse(normalForm.get(), again);
    } catch (const px::Exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    px::Ref<px::String> format = px::String::withUTF8(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!format)
        format = px::String::withBytes(data, static_cast<px::Index>(size), px::Encoding::ISOLatin1);
    if (!format)
        return 0;
    parseAndEvaluate(format.get());

    // The public entry point as well, with its arguments from an array, so
    // that a format with too many substitutions or the wrong kinds fails.
    static px::Array* const arguments
        = px::Array::arrayWithObjects({PX_STR("message"), px::Number::numberWithInt(-1).get(), px::Null::null()})
              .leakRef();
    try {
        px::Ref<px::Predicate> predicate = px::Predicate::predicateWithFormatArgumentArray(format.get(), arguments);
        (void)predicate->evaluateWithObject(sampleObject());
        (void)predicate->description();
    } catch (const px::Exception&) {
    }
    return 0;
}
