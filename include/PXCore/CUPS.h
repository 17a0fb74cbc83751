// The CUPS area of the library: the filter environment and option strings of
// CUPS jobs.
#pragma once

#include <PXCore/cups/APXCUPSEnvironment.h>
#include <PXCore/cups/APXCUPSOptions.h>
