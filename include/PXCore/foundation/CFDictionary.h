// The C face of dictionaries. Functions accept bad arguments (null
// dictionaries, null output pointers) and then do nothing and return 0, false
// or null; editing an immutable dictionary through them does nothing. Null
// callback records mean raw pointers (see Dictionary.h).
#pragma once

#include <PXCore/foundation/CFBase.h>
#include <PXCore/foundation/Dictionary.h>

typedef px::Dictionary __CFDictionary;
typedef const __CFDictionary* CFDictionaryRef;
typedef __CFDictionary* CFMutableDictionaryRef;

extern "C" {

// +1, immutable, holding `count` pairs; a later pair replaces an earlier one
// under an equal key.
CFDictionaryRef CFDictionaryCreate(CFAllocatorRef allocator, const void** keys, const void** values, CFIndex count,
    const CFDictionaryKeyCallBacks* keyCallBacks, const CFDictionaryValueCallBacks* valueCallBacks);
// +1, immutable; the dictionary itself (retained) when it is immutable.
CFDictionaryRef CFDictionaryCreateCopy(CFAllocatorRef allocator, CFDictionaryRef dictionary);
// +1, mutable and empty; `capacity` is a hint, not a limit.
CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef allocator, CFIndex capacity,
    const CFDictionaryKeyCallBacks* keyCallBacks, const CFDictionaryValueCallBacks* valueCallBacks);
// +1, mutable, with the dictionary's callbacks and entries (retained again).
CFMutableDictionaryRef CFDictionaryCreateMutableCopy(
    CFAllocatorRef allocator, CFIndex capacity, CFDictionaryRef dictionary);

CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary);
CFIndex CFDictionaryGetCountOfKey(CFDictionaryRef dictionary, const void* key);
CFIndex CFDictionaryGetCountOfValue(CFDictionaryRef dictionary, const void* value);
// Borrowed; null when absent.
const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key);
// Whether the key is present; if so *value (when given) gets the value.
Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef dictionary, const void* key, const void** value);
Boolean CFDictionaryContainsKey(CFDictionaryRef dictionary, const void* key);
Boolean CFDictionaryContainsValue(CFDictionaryRef dictionary, const void* value);
// Fills `keys` and `values` (either may be null) with the count's pointers,
// in matching order.
void CFDictionaryGetKeysAndValues(CFDictionaryRef dictionary, const void** keys, const void** values);
void CFDictionaryApplyFunction(CFDictionaryRef dictionary, CFDictionaryApplierFunction applier, void* context);

// Adds the pair only when the key is absent.
void CFDictionaryAddValue(CFMutableDictionaryRef dictionary, const void* key, const void* value);
// Adds the pair or replaces the value of a present key.
void CFDictionarySetValue(CFMutableDictionaryRef dictionary, const void* key, const void* value);
// Replaces the value only when the key is present.
void CFDictionaryReplaceValue(CFMutableDictionaryRef dictionary, const void* key, const void* value);
void CFDictionaryRemoveValue(CFMutableDictionaryRef dictionary, const void* key);
void CFDictionaryRemoveAllValues(CFMutableDictionaryRef dictionary);

CFTypeID CFDictionaryGetTypeID(void);

} // extern "C"
