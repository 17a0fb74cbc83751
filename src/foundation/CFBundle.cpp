/*
 * Exposes px::Bundle as flat C calls that test the bundle for null and forward the rest of the
 * arguments as they come. A null bundle gives null, zero or false, depending on the return type.
 * Ownership follows the names: Create and Copy calls detach a +1 reference with leakRef(),
 * directly or through give(), while Get calls return a pointer the caller does not own.
 */
#include <PXCore/foundation/CFBundle.h>

using px::Bundle;
using px::Ref;

namespace {

// A +1 URL for the C face, or null.
CFURLRef give(Ref<px::URL> url) { return url.leakRef(); }

} // namespace

CFTypeID CFBundleGetTypeID(void) { return Bundle::staticTypeID(); }

// ---- Finding bundles ---------------------------------------------------------------------

CFBundleRef CFBundleCreate(CFAllocatorRef, CFURLRef bundleURL) { return Bundle::bundleWithURL(bundleURL).leakRef(); }

// The process-wide list keeps every bundle, so lending one out is safe.
CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef bundleID)
{
    // The Ref returned here dies at the end of the statement, so the raw pointer stays valid only
    // because the list holds its own reference. The caller must not release it.
    return Bundle::bundleWithIdentifier(bundleID).get();
}

// Lent like the other Get results: a caller that wants its own reference has to retain it.
CFBundleRef CFBundleGetMainBundle(void) { return Bundle::mainBundle(); }

// ---- Information dictionary ------------------------------------------------------------------

CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef bundle, CFStringRef key)
{
    // No reference is added for the caller, so a value that must outlive the bundle's own hold on
    // it has to be retained. A null result can mean a null bundle as well as no value for the key.
    return bundle ? bundle->objectForInfoDictionaryKey(key) : nullptr;
}

CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef bundle) { return bundle ? bundle->infoDictionary() : nullptr; }

CFStringRef CFBundleGetIdentifier(CFBundleRef bundle) { return bundle ? bundle->bundleIdentifier() : nullptr; }

// Zero stands for a null bundle here, so the result alone does not tell that case from a bundle
// whose version number is zero.
UInt32 CFBundleGetVersionNumber(CFBundleRef bundle) { return bundle ? bundle->versionNumber() : 0; }

// ---- Locations -----------------------------------------------------------------------------------

CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle) { return bundle ? give(bundle->bundleURL()) : nullptr; }

CFURLRef CFBundleCopyExecutableURL(CFBundleRef bundle) { return bundle ? give(bundle->executableURL()) : nullptr; }

CFURLRef CFBundleCopyAuxiliaryExecutableURL(CFBundleRef bundle, CFStringRef executableName)
{
    // When the bundle finds nothing, the Ref is null and give() passes that on as null, so callers
    // test one result for both a null bundle and a missing file. The same holds for the other URL
    // calls.
    return bundle ? give(bundle->auxiliaryExecutableURL(executableName)) : nullptr;
}

CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef bundle)
{
    return bundle ? give(bundle->resourcesDirectoryURL()) : nullptr;
}

CFURLRef CFBundleCopyPrivateFrameworksURL(CFBundleRef bundle)
{
    return bundle ? give(bundle->privateFrameworksURL()) : nullptr;
}

CFURLRef CFBundleCopyBuiltInPlugInsURL(CFBundleRef bundle)
{
    return bundle ? give(bundle->builtInPlugInsURL()) : nullptr;
}

CFURLRef CFBundleCopyResourceURL(
    CFBundleRef bundle, CFStringRef resourceName, CFStringRef resourceType, CFStringRef subDirName)
{
    return bundle ? give(bundle->resourceURL(resourceName, resourceType, subDirName)) : nullptr;
}

CFURLRef CFBundleCopyResourceURLForLocalization(CFBundleRef bundle, CFStringRef resourceName, CFStringRef resourceType,
    CFStringRef subDirName, CFStringRef localizationName)
{
    if (!bundle)
        return nullptr;
    // The localization is named by the caller here, whereas CFBundleCopyResourceURL passes none
    // and leaves that choice to the bundle.
    return give(bundle->resourceURLForLocalization(resourceName, resourceType, subDirName, localizationName));
}

// ---- Localizations ---------------------------------------------------------------------------------

CFArrayRef CFBundleCopyBundleLocalizations(CFBundleRef bundle)
{
    return bundle ? bundle->localizations().leakRef() : nullptr;
}

CFStringRef CFBundleCopyLocalizedString(CFBundleRef bundle, CFStringRef key, CFStringRef value, CFStringRef tableName)
{
    // A null bundle gives null and not the fallback in value, because the fallback is handled
    // inside localizedString().
    return bundle ? bundle->localizedString(key, value, tableName).leakRef() : nullptr;
}

// ---- Executable ------------------------------------------------------------------------------------

Boolean CFBundleLoadExecutable(CFBundleRef bundle) { return bundle && bundle->load(); }

void CFBundleUnloadExecutable(CFBundleRef bundle)
{
    if (bundle)
        bundle->unload();
}

// The && tests the pointer before the call and turns a null bundle into false.
Boolean CFBundleIsExecutableLoaded(CFBundleRef bundle) { return bundle && bundle->isLoaded(); }

void* CFBundleGetFunctionPointerForName(CFBundleRef bundle, CFStringRef functionName)
{
    // The pointer refers into the bundle's executable, so it must not be used once that code has
    // been unloaded.
    return bundle ? bundle->functionPointerForName(functionName) : nullptr;
}

void* CFBundleGetDataPointerForName(CFBundleRef bundle, CFStringRef symbolName)
{
    return bundle ? bundle->dataPointerForName(symbolName) : nullptr;
}
