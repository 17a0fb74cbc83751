// The C face of numbers, booleans and the null object. Functions accept null
// arguments and then do nothing and return 0, false or null.
#pragma once

#include <PXCore/foundation/Boolean.h>
#include <PXCore/foundation/CFBase.h>
#include <PXCore/foundation/Null.h>
#include <PXCore/foundation/Number.h>

typedef px::Number __CFNumber;
typedef const __CFNumber* CFNumberRef;
typedef px::Boolean __CFBoolean;
typedef const __CFBoolean* CFBooleanRef;
typedef px::Null __CFNull;
typedef const __CFNull* CFNullRef;

extern "C" {

// +1. Null for a null pointer or an unknown type.
CFNumberRef CFNumberCreate(CFAllocatorRef allocator, CFNumberType type, const void* value);
// The sized type that holds the value (see Number.h).
CFNumberType CFNumberGetType(CFNumberRef number);
CFIndex CFNumberGetByteSize(CFNumberRef number);
Boolean CFNumberIsFloatType(CFNumberRef number);
// Converts the value to `type` into *value; a lossy conversion is still
// made. Returns whether it was exact (false, nothing written, for null
// arguments or an unknown type).
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* value);
// Exact comparison across types; kCFCompareEqualTo when either is null.
CFComparisonResult CFNumberCompare(CFNumberRef number, CFNumberRef otherNumber, void* context);
CFTypeID CFNumberGetTypeID(void);

extern const CFBooleanRef kCFBooleanTrue;
extern const CFBooleanRef kCFBooleanFalse;
Boolean CFBooleanGetValue(CFBooleanRef boolean);
CFTypeID CFBooleanGetTypeID(void);

extern const CFNullRef kCFNull;
CFTypeID CFNullGetTypeID(void);

} // extern "C"
