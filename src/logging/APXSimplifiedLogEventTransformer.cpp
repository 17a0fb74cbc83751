#include <PXCore/logging/APXSimplifiedLogEventTransformer.h>

#include <PXCore/foundation/String.h>
#include <PXCore/logging/APXLogEvent.h>

APXSimplifiedLogEventTransformer::~APXSimplifiedLogEventTransformer() = default;

const std::type_info& APXSimplifiedLogEventTransformer::transformedValueClass() const { return typeid(px::String); }

px::Ref<px::Object> APXSimplifiedLogEventTransformer::transformedValue(px::Object* value) const
{
    auto* event = dynamic_cast<APXLogEvent*>(value);
    if (!event)
        return nullptr;
    return event->message();
}
