// The C face's type identifiers (CFGetTypeID) of the foundation's classes.
// One list, so that no two classes share a value.
#pragma once

#include <PXCore/foundation/Base.h>

namespace px::TypeIDs {

enum : TypeID {
    Object = 1,
    Allocator,
    String,
    Data,
    Number,
    Boolean,
    Null,
    Date,
    Value,
    Array,
    Dictionary,
    Set,
    CharacterSet,
    URL,
    Bundle,
    RunLoop,
    RunLoopSource,
    FileDescriptor,
    ReadStream,
    WriteStream,
};

} // namespace px::TypeIDs
