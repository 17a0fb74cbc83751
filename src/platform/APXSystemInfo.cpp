#include <PXCore/platform/APXSystemInfo.h>

px::Ref<px::String> APXSystemInfo::versionString() { return nullptr; }

uint32_t APXSystemInfo::platformForVersionString(const px::String*) { return 0; }

uint32_t APXSystemInfo::platform() { return 0; }

bool APXSystemInfo::isSystemDuplexSupported() { return false; }

bool APXSystemInfo::isSystemMirrorFlipSupported() { return false; }

bool APXSystemInfo::isStatusRetrievingForBluetoothConnectionSupported() { return false; }
