#include <PXCore/logging/PXLog.h>

#include <PXCore/foundation/Exception.h>

#include <cstdlib>

bool PXIsLoggingEnabled(void) { return true; }
void PXEnableLogging(void) {}
void PXDisableLogging(void) {}
void PXLogMessage(const char*, CFStringRef) {}
void PXLog(const char*, CFStringRef, ...) {}
void PXLogException(const px::Exception*) {}
void PXAssert(const char*, const char*, const char*, int32_t, CFStringRef, ...)
{
    throw px::Exception(px::NSInternalInconsistencyException, "assertion failure");
}
void PXCUPSLog(CFStringRef, CFStringRef, ...) {}
void PXCUPSLogException(const px::Exception*) {}
