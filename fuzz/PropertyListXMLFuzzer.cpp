// Reads arbitrary bytes as a property list; the seeds are XML, so most
// inputs take the layer's own XML reader.
#include <PXCore/foundation/PropertyList.h>

#include "PropertyListRoundTrip.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto mutability = size % 2 ? px::PropertyListMutability::MutableContainersAndLeaves
                               : px::PropertyListMutability::Immutable;
    px::Ref<px::Object> plist = px::PropertyList::propertyListWithBytes(data, size, mutability);
    fuzzing::checkBinaryRoundTrip(plist.get());
    return 0;
}
