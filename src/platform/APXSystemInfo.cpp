/*
 * Turns the system's product version into a hexadecimal platform code and answers feature
 * questions by comparing that code with thresholds. platform() reads the version file only while
 * the process-wide cache holds no code. A missing or unusable version gives the 10.5.0 code, for
 * which each feature query here answers false.
 */
#include <PXCore/platform/APXSystemInfo.h>

#include <PXCore/foundation/ProcessInfo.h>

#include "SystemVersion.h"

#include <cstdlib>
#include <string>

namespace {

// Release 10.5.0: the code wherever no usable version is found.
constexpr uint32_t fallbackPlatform = 0x1050;
// Release 10.6.0 and later.
constexpr uint32_t lastPlatformWithoutDuplex = 0x105F;
// Release 10.6.3 and later.
constexpr uint32_t lastPlatformWithoutBluetoothStatus = 0x1062;

} // namespace

px::Ref<px::String> APXSystemInfo::versionString()
{
    px::Ref<px::String> path
        = px::ProcessInfo::systemCoreServicesDirectory()->stringByAppendingPathComponent(PX_STR("SystemVersion.plist"));
    return pxplatform::productVersionInFile(path.get());
}

uint32_t APXSystemInfo::platformForVersionString(const px::String* versionString)
{
    if (!versionString || versionString->isEmpty())
        return fallbackPlatform;

    std::u16string digits;
    for (char16_t character : versionString->view()) {
        if (character != u'.')
            digits.push_back(character);
    }
    // Brings the digits to four: "10.6" gives "106", then "1060"; "10.4.11" gives "10411", whose
    // last two digits become a single 9, so "1049".
    if (digits.size() == 3)
        digits.push_back(u'0');
    else if (digits.size() == 5)
        digits.replace(3, 2, u"9");
    if (digits.size() != 4)
        return fallbackPlatform;

    // strtol reads bytes: a character outside ASCII becomes one that ends the
    // number, as its first UTF-8 byte would.
    char text[5] = {};
    for (size_t index = 0; index < 4; ++index)
        text[index] = digits[index] < 0x80 ? static_cast<char>(digits[index]) : '?';
    // The decimal digits are read as hexadecimal, so "10.6.3" becomes 0x1063, just above the
    // Bluetooth threshold.
    return static_cast<uint32_t>(std::strtol(text, nullptr, 16));
}

uint32_t APXSystemInfo::platform()
{
    return pxplatform::runningSystemPlatform().get([] { return platformForVersionString(versionString().get()); });
}

bool APXSystemInfo::isSystemDuplexSupported() { return platform() > lastPlatformWithoutDuplex; }

bool APXSystemInfo::isSystemMirrorFlipSupported() { return platform() > lastPlatformWithoutDuplex; }

bool APXSystemInfo::isStatusRetrievingForBluetoothConnectionSupported()
{
    return platform() > lastPlatformWithoutBluetoothStatus;
}
