#include "OldStylePropertyList.h"

namespace px {

Ref<Object> parseOldStylePropertyList(const uint8_t*, size_t, PropertyListMutability) { return nullptr; }

} // namespace px
