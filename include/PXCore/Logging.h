// PXCore logging: log events and their line formats, stream and file
// destinations, per-thread loggers and the C logging functions.
#pragma once

#include <PXCore/logging/APXLogDestination.h>
#include <PXCore/logging/APXLogEvent.h>
#include <PXCore/logging/APXLogEventTransformer.h>
#include <PXCore/logging/APXLogTransformerNames.h>
#include <PXCore/logging/APXLogger.h>
#include <PXCore/logging/APXSimplifiedLogEventTransformer.h>
#include <PXCore/logging/PXLog.h>
