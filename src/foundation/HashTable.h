// The hash table behind px::Dictionary and px::Set.
#pragma once

#include <PXCore/foundation/Base.h>

namespace px {

class HashTable {
public:
    Index count() const { return 0; }
};

} // namespace px
