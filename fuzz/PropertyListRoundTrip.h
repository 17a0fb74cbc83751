// What every property-list fuzz target checks after a successful read: the
// value writes in binary form (which holds every value exactly), and reading
// that back gives an equal value. A mismatch stops the fuzzer.
#pragma once

#include <PXCore/foundation/Data.h>
#include <PXCore/foundation/PropertyList.h>

#include <cstdlib>

namespace fuzzing {

inline void checkBinaryRoundTrip(const px::Object* plist)
{
    if (!plist)
        return;
    // XML output is exercised too, but holds dates to the second only.
    (void)px::PropertyList::dataWithPropertyList(plist, px::PropertyListFormat::XML);
    px::Ref<px::Data> binary = px::PropertyList::dataWithPropertyList(plist, px::PropertyListFormat::Binary);
    if (!binary)
        return; // for example a string holding U+0000
    px::Ref<px::Object> again = px::PropertyList::propertyListWithData(binary.get());
    if (!again || !again->isEqual(plist))
        std::abort();
}

} // namespace fuzzing
