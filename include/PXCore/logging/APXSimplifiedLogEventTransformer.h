// APXSimplifiedLogEventTransformer: the formatter for lines that CUPS reads
// from standard error. The line is the event's message unchanged: no prefix,
// no indentation, its own line breaks kept. Registered for destinations under
// kPXSimplifiedTransformerName (APXLogTransformerNames.h). Holds no state:
// one instance may serve every thread at once.
//
// Not a kind of APXLogEventTransformer: the two formatters share nothing.
#pragma once

#include <PXCore/foundation/ValueTransformer.h>

class APXSimplifiedLogEventTransformer : public px::ValueTransformer {
public:
    APXSimplifiedLogEventTransformer() = default;
    ~APXSimplifiedLogEventTransformer() override;

    // px::String.
    const std::type_info& transformedValueClass() const override;
    // The message of an APXLogEvent (or subclass); null for anything else,
    // for null, and for an event without a message.
    px::Ref<px::Object> transformedValue(px::Object* value) const override;
};
