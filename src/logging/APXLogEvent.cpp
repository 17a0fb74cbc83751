#include <PXCore/logging/APXLogEvent.h>

#include <PXCore/foundation/Date.h>
#include <PXCore/foundation/Exception.h>
#include <PXCore/foundation/String.h>

APXLogEvent::APXLogEvent() = default;
APXLogEvent::~APXLogEvent() = default;

px::Ref<APXLogEvent> APXLogEvent::eventWithMessage(const px::String*, const px::String*, uint32_t) { return nullptr; }
px::Ref<APXLogEvent> APXLogEvent::eventWithMessage(const px::String*) { return nullptr; }
px::Ref<APXLogEvent> APXLogEvent::eventWithException(const px::Exception&) { return nullptr; }
px::Ref<px::String> APXLogEvent::functionNameForFunctionName(const px::String*) { return nullptr; }
px::Ref<APXLogEvent> APXLogEvent::initWithMessage(const px::String*, const px::String*, uint32_t) { return nullptr; }
void APXLogEvent::initialize(const px::String*, const px::String*, uint32_t) { }
px::Ref<px::String> APXLogEvent::normalizedFunctionName(const px::String*) const { return nullptr; }
px::Ref<px::String> APXLogEvent::description() const { return px::Object::description(); }
px::Ref<px::Object> APXLogEvent::valueForKey(const px::String* key) const { return px::Object::valueForKey(key); }
