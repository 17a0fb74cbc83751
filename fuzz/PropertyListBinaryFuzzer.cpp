// Reads arbitrary bytes as a binary property list: the input always starts
// with the binary header, so every input reaches the layer's structure check
// and, when that passes, libplist's binary reader.
#include <PXCore/foundation/PropertyList.h>

#include "PropertyListRoundTrip.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char header[] = "bplist00";
    std::vector<uint8_t> input(data, data + size);
    if (size < 8 || std::memcmp(data, header, 8) != 0)
        input.insert(input.begin(), header, header + 8);
    px::Ref<px::Object> plist = px::PropertyList::propertyListWithBytes(input.data(), input.size());
    fuzzing::checkBinaryRoundTrip(plist.get());
    return 0;
}
