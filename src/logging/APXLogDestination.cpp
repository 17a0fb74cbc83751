#include <PXCore/logging/APXLogDestination.h>

#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/FileHandle.h>
#include <PXCore/foundation/String.h>
#include <PXCore/foundation/ValueTransformer.h>
#include <PXCore/logging/APXLogEvent.h>

APXLogDestination::APXLogDestination() = default;
APXLogDestination::~APXLogDestination() = default;

px::Ref<APXLogDestination> APXLogDestination::destinationWithDictionary(const px::Dictionary*) { return nullptr; }
px::Ref<px::String> APXLogDestination::URLForAttributes(const px::Dictionary*) { return nullptr; }
px::Ref<px::String> APXLogDestination::streamURLForAttributes(const px::Dictionary*) { return nullptr; }
px::Ref<px::String> APXLogDestination::fileURLForAttributes(const px::Dictionary*) { return nullptr; }
px::Ref<px::Dictionary> APXLogDestination::errorDestinationDictionary() { return nullptr; }
px::Ref<px::Dictionary> APXLogDestination::defaultDestinationDictionary() { return nullptr; }
px::Ref<APXLogDestination> APXLogDestination::initWithDictionary(const px::Dictionary*) { return nullptr; }
void APXLogDestination::sendEvent(APXLogEvent*) { }
px::Ref<px::ValueTransformer> APXLogDestination::transformer() const { return nullptr; }
px::Ref<px::FileHandle> APXLogDestination::newFileHandle() { return nullptr; }
void APXLogDestination::setFileHandle(px::FileHandle* fileHandle) { m_fileHandle = fileHandle; }
px::Ref<px::String> APXLogDestination::description() const { return px::Object::description(); }
bool APXLogDestination::isEqual(const px::Object* other) const { return px::Object::isEqual(other); }
px::HashCode APXLogDestination::hash() const { return px::Object::hash(); }
bool APXLogDestination::initialize(const px::Dictionary*) { return false; }
px::Ref<px::String> APXLogDestination::URLForAttributesOfClass(const px::Dictionary* attributes) const { return URLForAttributes(attributes); }
void APXLogDestination::writeLine(APXLogEvent*) { }
