// The names under which log destinations find their two formatters in the
// value-transformer registry (px::ValueTransformer::valueTransformerForName).
// Logging configuration files name formatters by these texts (the
// "transformer" key of a destination), so they never change:
//
//   kPXDefaultTransformerName     "com.zorpellix.pxcore.log-event-transformer"
//   kPXSimplifiedTransformerName  "com.zorpellix.pxcore.simplified-log-event-transformer"
//
// The destinations register an APXLogEventTransformer and an
// APXSimplifiedLogEventTransformer under them on first use; a client may
// register a formatter of its own under either name (or any other) first.
// The constants are immortal strings, valid once the library's static
// initialisation has run.
#pragma once

#include <PXCore/foundation/CFString.h>

extern "C" {

extern const CFStringRef kPXDefaultTransformerName;
extern const CFStringRef kPXSimplifiedTransformerName;

} // extern "C"
