#include <PXCore/logging/APXLogEventTransformer.h>

#include <PXCore/foundation/String.h>

APXLogEventTransformer::~APXLogEventTransformer() = default;
const std::type_info& APXLogEventTransformer::transformedValueClass() const { return typeid(px::String); }
px::Ref<px::Object> APXLogEventTransformer::transformedValue(px::Object*) const { return nullptr; }
