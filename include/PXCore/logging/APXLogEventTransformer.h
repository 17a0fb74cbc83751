// APXLogEventTransformer: the default log-line formatter. It turns an
// APXLogEvent into one line of text: the indentation (as many spaces as the
// event's indent level, at least one and at most 2^20), the function name ("(null)" when
// absent), a colon, a space and the message. A message of several lines
// continues on lines that start with a colon directly under the first line's
// colon:
//
//       Foo: first line
//          : second line
//
// The text carries no final line break; destinations add it. Registered for
// destinations under kPXDefaultTransformerName (APXLogTransformerNames.h).
// Holds no state: one instance may serve every thread at once.
#pragma once

#include <PXCore/foundation/ValueTransformer.h>

class APXLogEventTransformer : public px::ValueTransformer {
public:
    APXLogEventTransformer() = default;
    ~APXLogEventTransformer() override;

    // px::String.
    const std::type_info& transformedValueClass() const override;
    // The line for an APXLogEvent (or subclass); null for anything else and
    // for null. An event without a message has no lines to join, so its text
    // is the prefix, the colon and the space alone.
    px::Ref<px::Object> transformedValue(px::Object* value) const override;
};
