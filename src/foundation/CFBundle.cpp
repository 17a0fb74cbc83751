#include <PXCore/foundation/CFBundle.h>

CFTypeID CFBundleGetTypeID(void) { return px::Bundle::staticTypeID(); }
CFBundleRef CFBundleCreate(CFAllocatorRef, CFURLRef) { return nullptr; }
CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef) { return nullptr; }
CFBundleRef CFBundleGetMainBundle(void) { return nullptr; }
CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef, CFStringRef) { return nullptr; }
CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef) { return nullptr; }
CFStringRef CFBundleGetIdentifier(CFBundleRef) { return nullptr; }
UInt32 CFBundleGetVersionNumber(CFBundleRef) { return 0; }
CFURLRef CFBundleCopyBundleURL(CFBundleRef) { return nullptr; }
CFURLRef CFBundleCopyExecutableURL(CFBundleRef) { return nullptr; }
CFURLRef CFBundleCopyAuxiliaryExecutableURL(CFBundleRef, CFStringRef) { return nullptr; }
CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef) { return nullptr; }
CFURLRef CFBundleCopyPrivateFrameworksURL(CFBundleRef) { return nullptr; }
CFURLRef CFBundleCopyBuiltInPlugInsURL(CFBundleRef) { return nullptr; }
CFURLRef CFBundleCopyResourceURL(CFBundleRef, CFStringRef, CFStringRef, CFStringRef) { return nullptr; }
CFURLRef CFBundleCopyResourceURLForLocalization(CFBundleRef, CFStringRef, CFStringRef, CFStringRef, CFStringRef)
{
    return nullptr;
}
CFArrayRef CFBundleCopyBundleLocalizations(CFBundleRef) { return nullptr; }
CFStringRef CFBundleCopyLocalizedString(CFBundleRef, CFStringRef, CFStringRef, CFStringRef) { return nullptr; }
Boolean CFBundleLoadExecutable(CFBundleRef) { return false; }
void CFBundleUnloadExecutable(CFBundleRef) { }
Boolean CFBundleIsExecutableLoaded(CFBundleRef) { return false; }
void* CFBundleGetFunctionPointerForName(CFBundleRef, CFStringRef) { return nullptr; }
void* CFBundleGetDataPointerForName(CFBundleRef, CFStringRef) { return nullptr; }
