// The C face of bundles: the platform's CFBundle… calls over px::Bundle, one
// object with two faces (a CFBundleRef is the address of a px::Bundle).
//
// Ownership follows CFBase.h: Create and Copy results are +1 and are released
// with CFRelease; Get results are borrowed. Bundles are kept in a
// process-wide list for the rest of the process (see Bundle.h), so a borrowed
// bundle stays valid, and CFBundleCreate for a directory that already has a
// bundle returns that bundle with one more reference. Allocator arguments are
// accepted and ignored.
//
// The functions never raise. A null bundle or a null required argument gives
// null, false or 0.
#pragma once

#include <PXCore/foundation/Bundle.h>
#include <PXCore/foundation/CFArray.h>
#include <PXCore/foundation/CFBase.h>
#include <PXCore/foundation/CFDictionary.h>
#include <PXCore/foundation/CFString.h>
#include <PXCore/foundation/CFURL.h>

#include <cstdint>

typedef px::Bundle __CFBundle;
typedef __CFBundle* CFBundleRef;
typedef uint32_t UInt32;

extern "C" {

CFTypeID CFBundleGetTypeID(void);

// ---- Finding bundles ------------------------------------------------------------------
// +1: the bundle for the directory that `bundleURL` names; null when there is
// no such directory.
CFBundleRef CFBundleCreate(CFAllocatorRef allocator, CFURLRef bundleURL);
// Borrowed: the first bundle made in this process, or the main bundle, whose
// identifier is `bundleID`; null when none has it.
CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef bundleID);
// Borrowed: the bundle around the running executable.
CFBundleRef CFBundleGetMainBundle(void);

// ---- Information dictionary (borrowed values) --------------------------------------------
CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef bundle, CFStringRef key);
CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef bundle);
CFStringRef CFBundleGetIdentifier(CFBundleRef bundle);
// "CFBundleVersion" packed as px::Bundle::packedVersionNumber describes.
UInt32 CFBundleGetVersionNumber(CFBundleRef bundle);

// ---- Locations (+1 URLs) --------------------------------------------------------------------
CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle);
CFURLRef CFBundleCopyExecutableURL(CFBundleRef bundle);
CFURLRef CFBundleCopyAuxiliaryExecutableURL(CFBundleRef bundle, CFStringRef executableName);
CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef bundle);
CFURLRef CFBundleCopyPrivateFrameworksURL(CFBundleRef bundle);
CFURLRef CFBundleCopyBuiltInPlugInsURL(CFBundleRef bundle);
CFURLRef CFBundleCopyResourceURL(
    CFBundleRef bundle, CFStringRef resourceName, CFStringRef resourceType, CFStringRef subDirName);
CFURLRef CFBundleCopyResourceURLForLocalization(CFBundleRef bundle, CFStringRef resourceName, CFStringRef resourceType,
    CFStringRef subDirName, CFStringRef localizationName);

// ---- Localizations -----------------------------------------------------------------------------
// +1: the names of the bundle's localizations, sorted.
CFArrayRef CFBundleCopyBundleLocalizations(CFBundleRef bundle);
// +1: the translation of `key` in `tableName` (null: "Localizable") for the
// preferred localization; `value` when there is none, or `key` when `value`
// is null.
CFStringRef CFBundleCopyLocalizedString(CFBundleRef bundle, CFStringRef key, CFStringRef value, CFStringRef tableName);

// ---- Executable ----------------------------------------------------------------------------------
Boolean CFBundleLoadExecutable(CFBundleRef bundle);
void CFBundleUnloadExecutable(CFBundleRef bundle);
Boolean CFBundleIsExecutableLoaded(CFBundleRef bundle);
// The symbol's address, the executable being loaded first when it is not;
// null when it cannot be loaded or does not define the symbol.
void* CFBundleGetFunctionPointerForName(CFBundleRef bundle, CFStringRef functionName);
void* CFBundleGetDataPointerForName(CFBundleRef bundle, CFStringRef symbolName);

} // extern "C"
