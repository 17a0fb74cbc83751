// The C face of arrays. Functions accept bad arguments (null arrays, indexes
// or ranges outside the array) and then do nothing and return 0, false or
// null; editing an immutable array through them does nothing. A null
// callback record means raw pointers (see Array.h).
#pragma once

#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/CFBase.h>

typedef px::Array __CFArray;
typedef const __CFArray* CFArrayRef;
typedef __CFArray* CFMutableArrayRef;

extern "C" {

// +1, immutable, holding the `count` values (retained by the callbacks).
CFArrayRef CFArrayCreate(
    CFAllocatorRef allocator, const void** values, CFIndex count, const CFArrayCallBacks* callBacks);
// +1, immutable; the array itself (retained) when it is immutable.
CFArrayRef CFArrayCreateCopy(CFAllocatorRef allocator, CFArrayRef array);
// +1, mutable and empty; `capacity` is a hint, not a limit.
CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef allocator, CFIndex capacity, const CFArrayCallBacks* callBacks);
// +1, mutable, with the array's callbacks and values (retained again).
CFMutableArrayRef CFArrayCreateMutableCopy(CFAllocatorRef allocator, CFIndex capacity, CFArrayRef array);

CFIndex CFArrayGetCount(CFArrayRef array);
// Borrowed; null when the index is outside the array.
const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index);
void CFArrayGetValues(CFArrayRef array, CFRange range, const void** values);
Boolean CFArrayContainsValue(CFArrayRef array, CFRange range, const void* value);
CFIndex CFArrayGetFirstIndexOfValue(CFArrayRef array, CFRange range, const void* value);
CFIndex CFArrayGetLastIndexOfValue(CFArrayRef array, CFRange range, const void* value);
CFIndex CFArrayGetCountOfValue(CFArrayRef array, CFRange range, const void* value);
void CFArrayApplyFunction(CFArrayRef array, CFRange range, CFArrayApplierFunction applier, void* context);

void CFArrayAppendValue(CFMutableArrayRef array, const void* value);
// `index` may equal the count (appends).
void CFArrayInsertValueAtIndex(CFMutableArrayRef array, CFIndex index, const void* value);
// Replaces the value at `index`; `index` equal to the count appends.
void CFArraySetValueAtIndex(CFMutableArrayRef array, CFIndex index, const void* value);
void CFArrayRemoveValueAtIndex(CFMutableArrayRef array, CFIndex index);
void CFArrayRemoveAllValues(CFMutableArrayRef array);
void CFArrayReplaceValues(CFMutableArrayRef array, CFRange range, const void** newValues, CFIndex newCount);
void CFArrayAppendArray(CFMutableArrayRef array, CFArrayRef otherArray, CFRange otherRange);
void CFArrayExchangeValuesAtIndices(CFMutableArrayRef array, CFIndex index1, CFIndex index2);
// A stable sort of `range`.
void CFArraySortValues(CFMutableArrayRef array, CFRange range, CFComparatorFunction comparator, void* context);

CFTypeID CFArrayGetTypeID(void);

} // extern "C"
