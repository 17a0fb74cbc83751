// Reading the binary property-list form straight into objects. Private to
// PropertyList.cpp.
#pragma once

#include <PXCore/foundation/PropertyList.h>

#include <cstddef>
#include <cstdint>

namespace px {

// The unsigned big-endian integer of `size` (1 to 8) bytes at `bytes`.
uint64_t readBigEndian(const uint8_t* bytes, size_t size);

// The property list in the `length` bytes at `bytes`, which begin with the
// binary header "bplist00"; the bytes are only read during the call.
//
// Null for anything that is not a whole, well-formed binary property list
// of property-list values: a trailer, offset or reference outside the input,
// an object that runs past the offset table, a type that is no property-list
// value (null, fill, UID, ordered set), an integer beyond 64 bits, a
// dictionary key that is not a string or holds U+0000, nesting deeper than
// PropertyList::MaximumDepth (which also stops containers that contain
// themselves), or more objects than the input could describe without shared
// containers (which stops a few bytes of containers referring to one
// another from expanding into billions of objects).
[[nodiscard]] Ref<Object> readBinaryPropertyList(const uint8_t* bytes, size_t length, PropertyListMutability mutability);

} // namespace px
