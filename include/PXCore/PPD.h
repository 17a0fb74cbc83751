// The PPD area of the library: records copied out of libcups PPD structures
// and media rectangles.
#pragma once

#include <PXCore/ppd/APXMediaSizeRect.h>
#include <PXCore/ppd/APXPPDAttribute.h>
#include <PXCore/ppd/APXPPDChoice.h>
#include <PXCore/ppd/APXPPDConstraint.h>
#include <PXCore/ppd/APXPPDFile.h>
#include <PXCore/ppd/APXPPDGroup.h>
#include <PXCore/ppd/APXPPDOption.h>
#include <PXCore/ppd/APXPPDSize.h>
