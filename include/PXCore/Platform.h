// PXCore platform extensions: operations added to the foundation's string,
// data, dictionary and array classes, and operating-system information.
#pragma once

#include <PXCore/platform/APXSystemInfo.h>
#include <PXCore/platform/FoundationExtensions.h>
