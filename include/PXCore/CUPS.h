// The CUPS area of the library: option strings of CUPS jobs.
#pragma once

#include <PXCore/cups/APXCUPSOptions.h>
