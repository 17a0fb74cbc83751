/*
 * Reduces a log event to its message string; a null value, or an object that is neither an
 * APXLogEvent nor a subclass of it, gives null.
 */
#include <PXCore/logging/APXSimplifiedLogEventTransformer.h>

#include <PXCore/foundation/String.h>
#include <PXCore/logging/APXLogEvent.h>

#include "LogCast.h"

APXSimplifiedLogEventTransformer::~APXSimplifiedLogEventTransformer() = default;

const std::type_info& APXSimplifiedLogEventTransformer::transformedValueClass() const { return typeid(px::String); }

px::Ref<px::Object> APXSimplifiedLogEventTransformer::transformedValue(px::Object* value) const
{
    auto* event = pxlogging::fastDowncast<APXLogEvent>(value);
    if (!event)
        return nullptr;
    return event->message();
}
