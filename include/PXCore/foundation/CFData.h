// The C face of data. Functions accept bad arguments (null, negative lengths,
// ranges outside the data) and then do nothing and return 0 or null; editing
// immutable data through them does nothing.
#pragma once

#include <PXCore/foundation/CFBase.h>
#include <PXCore/foundation/Data.h>

#include <cstdint>

typedef px::Data __CFData;
typedef const __CFData* CFDataRef;
typedef __CFData* CFMutableDataRef;

extern "C" {

// +1, immutable: a copy of `length` bytes.
CFDataRef CFDataCreate(CFAllocatorRef allocator, const uint8_t* bytes, CFIndex length);
// +1, immutable, over the caller's bytes without copying them. When the data
// goes away it frees them with `bytesDeallocator` (null: the default
// allocator; kCFAllocatorNull: never).
CFDataRef CFDataCreateWithBytesNoCopy(
    CFAllocatorRef allocator, const uint8_t* bytes, CFIndex length, CFAllocatorRef bytesDeallocator);
CFDataRef CFDataCreateCopy(CFAllocatorRef allocator, CFDataRef data);
// +1, mutable and empty; `capacity` is a hint.
CFMutableDataRef CFDataCreateMutable(CFAllocatorRef allocator, CFIndex capacity);
CFMutableDataRef CFDataCreateMutableCopy(CFAllocatorRef allocator, CFIndex capacity, CFDataRef data);

CFIndex CFDataGetLength(CFDataRef data);
const uint8_t* CFDataGetBytePtr(CFDataRef data);
// Null for immutable data.
uint8_t* CFDataGetMutableBytePtr(CFMutableDataRef data);
void CFDataGetBytes(CFDataRef data, CFRange range, uint8_t* buffer);

void CFDataAppendBytes(CFMutableDataRef data, const uint8_t* bytes, CFIndex length);
void CFDataSetLength(CFMutableDataRef data, CFIndex length);
void CFDataIncreaseLength(CFMutableDataRef data, CFIndex extraLength);
void CFDataReplaceBytes(CFMutableDataRef data, CFRange range, const uint8_t* newBytes, CFIndex newLength);
void CFDataDeleteBytes(CFMutableDataRef data, CFRange range);

CFTypeID CFDataGetTypeID(void);

} // extern "C"
