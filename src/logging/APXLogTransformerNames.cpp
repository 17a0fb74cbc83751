/*
 * Defines the keys under which log destinations look up and register the built-in formatters.
 */
#include <PXCore/logging/APXLogTransformerNames.h>

const CFStringRef kPXDefaultTransformerName = CFSTR("com.zorpellix.pxcore.log-event-transformer");
const CFStringRef kPXSimplifiedTransformerName = CFSTR("com.zorpellix.pxcore.simplified-log-event-transformer");
