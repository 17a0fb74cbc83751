#include <PXCore/logging/APXLogEventTransformer.h>

#include <PXCore/foundation/String.h>
#include <PXCore/logging/APXLogEvent.h>

#include "LogCast.h"

#include <algorithm>
#include <string>

namespace {

// Indentation beyond this many spaces is not written out: a level can be any
// 32-bit value, and a line must stay a line.
constexpr uint32_t MaximumIndentation = 1u << 20;

} // namespace

APXLogEventTransformer::~APXLogEventTransformer() = default;

const std::type_info& APXLogEventTransformer::transformedValueClass() const { return typeid(px::String); }

px::Ref<px::Object> APXLogEventTransformer::transformedValue(px::Object* value) const
{
    auto* event = pxlogging::fastDowncast<APXLogEvent>(value);
    if (!event)
        return nullptr;

    // The prefix: a field of N characters holding one space (so N spaces, and
    // one for levels 0 and 1), then the function name.
    std::u16string line(std::clamp<uint32_t>(event->indentLevel(), 1, MaximumIndentation), u' ');
    if (px::String* functionName = event->functionName())
        line.append(functionName->view());
    else
        line.append(u"(null)");
    size_t prefixLength = line.size();
    line.append(u": ");

    // Every further line of the message starts with a colon under the first
    // line's colon: each "\n" becomes a line break, the prefix's width of
    // spaces, a colon and a space.
    if (px::String* message = event->message()) {
        std::u16string_view text = message->view();
        size_t start = 0;
        for (size_t lineBreak; (lineBreak = text.find(u'\n', start)) != std::u16string_view::npos;
             start = lineBreak + 1) {
            line.append(text.substr(start, lineBreak - start));
            line.push_back(u'\n');
            line.append(prefixLength, u' ');
            line.append(u": ");
        }
        line.append(text.substr(start));
    }
    return px::String::withUTF16(line);
}
