#include <PXCore/foundation/Bundle.h>

#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/String.h>
#include <PXCore/foundation/URL.h>

#include "TypeIDs.h"

namespace px {

Bundle::Bundle(Ref<String> path, Ref<URL> url, bool hasContentsFolder, Ref<Dictionary> info, Ref<String> mainExecutable)
    : m_path(std::move(path))
    , m_url(std::move(url))
    , m_hasContentsFolder(hasContentsFolder)
    , m_info(std::move(info))
    , m_mainExecutable(std::move(mainExecutable))
{
}

Bundle::~Bundle() = default;

Ref<Bundle> Bundle::bundleWithPath(const String*) { return nullptr; }
Ref<Bundle> Bundle::bundleWithURL(const URL*) { return nullptr; }
Ref<Bundle> Bundle::bundleWithIdentifier(const String*) { return nullptr; }
Bundle* Bundle::mainBundle() { return nullptr; }
Ref<URL> Bundle::resourcesDirectoryURL() const { return nullptr; }
Ref<URL> Bundle::privateFrameworksURL() const { return nullptr; }
Ref<URL> Bundle::builtInPlugInsURL() const { return nullptr; }
Ref<URL> Bundle::executableURL() const { return nullptr; }
Ref<URL> Bundle::auxiliaryExecutableURL(const String*) const { return nullptr; }
Object* Bundle::objectForInfoDictionaryKey(const String*) const { return nullptr; }
String* Bundle::bundleIdentifier() const { return nullptr; }
String* Bundle::developmentRegion() const { return nullptr; }
uint32_t Bundle::versionNumber() const { return 0; }
uint32_t Bundle::packedVersionNumber(const String*) { return 0; }
Ref<Array> Bundle::localizations() const { return nullptr; }
Ref<String> Bundle::preferredLocalization() const { return nullptr; }
Ref<String> Bundle::matchLocalization(const Array*, const String*) { return nullptr; }
Ref<URL> Bundle::resourceURL(const String*, const String*, const String*) const { return nullptr; }
Ref<URL> Bundle::resourceURLForLocalization(const String*, const String*, const String*, const String*) const
{
    return nullptr;
}
Ref<String> Bundle::localizedString(const String*, const String*, const String*) const { return nullptr; }
bool Bundle::load() { return false; }
void Bundle::unload() { }
bool Bundle::isLoaded() const { return false; }
void* Bundle::functionPointerForName(const String*) { return nullptr; }
void* Bundle::dataPointerForName(const String*) { return nullptr; }
Ref<String> Bundle::description() const { return Object::description(); }
const char* Bundle::className() const { return "Bundle"; }
TypeID Bundle::typeID() const { return staticTypeID(); }
TypeID Bundle::staticTypeID() { return TypeIDs::Bundle; }

} // namespace px
