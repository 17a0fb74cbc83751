// Reads arbitrary bytes with the old-style text reader directly (UTF-8, or
// UTF-16 after a byte-order mark).
#include <PXCore/foundation/PropertyList.h>

#include "PropertyListRoundTrip.h"
#include "foundation/OldStylePropertyList.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto mutability = size % 2 ? px::PropertyListMutability::MutableContainersAndLeaves
                               : px::PropertyListMutability::Immutable;
    px::Ref<px::Object> plist = px::parseOldStylePropertyList(data, size, mutability);
    fuzzing::checkBinaryRoundTrip(plist.get());
    return 0;
}
