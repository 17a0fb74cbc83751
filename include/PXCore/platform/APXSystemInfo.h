// APXSystemInfo: which operating-system release the process runs on, as a
// compact code, and the printing features that depend on it.
//
// The platform code holds the product version as four hexadecimal digits
// read as one number: two for the major version, one for the minor, one for
// the patch, so release 10.5.8 is 0x1058. A two-digit patch version becomes
// 9 (10.4.11 is 0x1049). Wherever no usable version is found the code is
// 0x1050, release 10.5.0.
//
// The product version is read from "SystemVersion.plist" in the system
// domain's core-services folder (px::ProcessInfo::systemCoreServicesDirectory()).
// A system without that file has no product version, so its code is 0x1050
// and every feature question answers false.
//
// Every operation is a class operation and may be called from any thread.
// The code of the running system is computed on first use and kept for the
// life of the process; threads that ask first at the same time may each
// compute it, and they compute the same value.
#pragma once

#include <PXCore/foundation/Object.h>
#include <PXCore/foundation/String.h>

#include <cstdint>

class APXSystemInfo : public px::Object {
public:
    APXSystemInfo() = delete;

    // The "ProductVersion" string of the system version file; null when the
    // file is missing or unreadable, has no such key, or its value is not a
    // string. Reads the file on every call.
    [[nodiscard]] static px::Ref<px::String> versionString();

    // The code for a product version such as "10.6.3": the dots are removed;
    // three characters left get a "0" appended, five have their last two
    // replaced by "9"; four characters then read as a hexadecimal number by
    // strtol() with base 16, up to the first character that is not a
    // hexadecimal digit ("10X5" reads as 0x10; strtol also takes leading
    // white space, a sign and "0x"), and the result is kept in 32 bits. Null,
    // empty and every other length give 0x1050. Reads no file.
    static uint32_t platformForVersionString(const px::String* versionString);

    // The code of the running system: platformForVersionString(versionString()),
    // computed once and then kept. A code of 0 is never kept; it is computed
    // again on the next call.
    static uint32_t platform();

    // platform() > 0x105F: release 10.6 and later.
    static bool isSystemDuplexSupported();
    // platform() > 0x105F: release 10.6 and later.
    static bool isSystemMirrorFlipSupported();
    // platform() > 0x1062: release 10.6.3 and later.
    static bool isStatusRetrievingForBluetoothConnectionSupported();
};
