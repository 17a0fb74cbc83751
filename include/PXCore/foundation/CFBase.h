// The C face of the object core: the platform's CF… names over px::Object.
//
// Ownership follows the platform's rule: a function whose name contains
// Create or Copy returns a reference the caller owns (+1) and must CFRelease;
// a Get function lends the object, which stays alive while its owner keeps it.
// A CFTypeRef is the address of a px::Object (see Object.h).
#pragma once

#include <PXCore/foundation/Base.h>
#include <PXCore/foundation/Object.h>

namespace px {

// An allocator, as the C face passes them. The default allocator uses the C
// heap; the null allocator neither allocates nor frees (used to say "do not
// free this buffer" to the no-copy creation functions).
class Allocator : public Object {
public:
    explicit constexpr Allocator(ImmortalTag tag) : Object(tag) {}
    virtual void* allocate(CFIndex size) const = 0;
    virtual void deallocate(void* pointer) const = 0;
    // The allocator that `allocator` stands for: null means the default.
    static const Allocator* resolve(const Allocator* allocator);
    TypeID typeID() const override;
    const char* className() const override;
};

} // namespace px

typedef const void* CFTypeRef;
typedef px::Object __CFType;
typedef px::Allocator __CFAllocator;
typedef const __CFAllocator* CFAllocatorRef;

extern "C" {

// kCFAllocatorDefault is null, as on the platform: it means the default.
extern const CFAllocatorRef kCFAllocatorDefault;
extern const CFAllocatorRef kCFAllocatorSystemDefault;
extern const CFAllocatorRef kCFAllocatorMalloc;
extern const CFAllocatorRef kCFAllocatorNull;

void* CFAllocatorAllocate(CFAllocatorRef allocator, CFIndex size, CFOptionFlags hint);
void CFAllocatorDeallocate(CFAllocatorRef allocator, void* pointer);

// Null arguments are accepted and do nothing (CFRetain returns null).
CFTypeRef CFRetain(CFTypeRef object);
void CFRelease(CFTypeRef object);
CFIndex CFGetRetainCount(CFTypeRef object);
CFTypeID CFGetTypeID(CFTypeRef object);
Boolean CFEqual(CFTypeRef a, CFTypeRef b);
CFHashCode CFHash(CFTypeRef object);
// A new string (+1), or null for a null object.
const px::String* CFCopyDescription(CFTypeRef object);

} // extern "C"

namespace px {

// The object behind a CFTypeRef.
inline const Object* objectFromCF(CFTypeRef object) { return static_cast<const Object*>(object); }

// Takes over a C-face Create/Copy result (+1) as a Ref.
template <typename T> Ref<T> adoptCF(const T* object) { return adopt(const_cast<T*>(object)); }

} // namespace px
