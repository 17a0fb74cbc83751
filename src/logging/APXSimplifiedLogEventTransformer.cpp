#include <PXCore/logging/APXSimplifiedLogEventTransformer.h>

#include <PXCore/foundation/String.h>

APXSimplifiedLogEventTransformer::~APXSimplifiedLogEventTransformer() = default;
const std::type_info& APXSimplifiedLogEventTransformer::transformedValueClass() const { return typeid(px::String); }
px::Ref<px::Object> APXSimplifiedLogEventTransformer::transformedValue(px::Object*) const { return nullptr; }
