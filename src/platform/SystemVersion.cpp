/*
 * Reads the product version out of a property-list file and holds the one platform-code cache that
 * the whole process shares.
 */
#include "SystemVersion.h"

#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/PropertyList.h>
#include <PXCore/platform/FoundationExtensions.h>

namespace pxplatform {

px::Ref<px::String> productVersionInFile(const px::String* path)
{
    if (!path)
        return nullptr;
    px::Ref<px::Dictionary> systemVersion = px::PropertyList::dictionaryWithContentsOfFile(path);
    if (!systemVersion)
        return nullptr;
    return pellix_NSDictionarySecureStructure::pellix_objectForKey<px::String>(
        systemVersion.get(), PX_STR("ProductVersion"));
}

PlatformCodeCache& runningSystemPlatform()
{
    // Built on the first call, and only once even when several threads arrive together.
    static PlatformCodeCache cache;
    return cache;
}

} // namespace pxplatform
