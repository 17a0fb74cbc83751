/*
 * Implements the base C calls for object lifetime, identity and memory, and defines the two
 * built-in allocators behind the kCFAllocator constants. The calls that take a single object test
 * it for null first, then convert it with objectFromCF and forward to the object's own method. The
 * memory calls go through Allocator::resolve, which turns a null allocator into the malloc one, so
 * kCFAllocatorDefault can simply be null.
 */
#include <PXCore/foundation/CFBase.h>

#include <PXCore/foundation/String.h>

#include "TypeIDs.h"

#include <cstdlib>

namespace px {
namespace {

class MallocAllocator final : public Allocator {
public:
    constexpr MallocAllocator() : Allocator(ImmortalTag {}) {}
    // Zero and negative sizes give null without reaching malloc. A negative size cast to size_t
    // would otherwise become an enormous request.
    void* allocate(CFIndex size) const override { return size > 0 ? std::malloc(static_cast<size_t>(size)) : nullptr; }
    void deallocate(void* pointer) const override { std::free(pointer); }
};

class NullAllocator final : public Allocator {
public:
    constexpr NullAllocator() : Allocator(ImmortalTag {}) {}
    void* allocate(CFIndex) const override { return nullptr; }
    void deallocate(void*) const override {}
};

// constinit makes the compiler reject any dynamic initialization here, so static initializers in
// other files can use both allocators whatever order they run in.
constinit MallocAllocator gMallocAllocator;
constinit NullAllocator gNullAllocator;

} // namespace

const Allocator* Allocator::resolve(const Allocator* allocator) { return allocator ? allocator : &gMallocAllocator; }

TypeID Allocator::typeID() const { return TypeIDs::Allocator; }

const char* Allocator::className() const { return "__NSCFAllocator"; }

} // namespace px

extern "C" {

const CFAllocatorRef kCFAllocatorDefault = nullptr;
const CFAllocatorRef kCFAllocatorSystemDefault = &px::gMallocAllocator;
const CFAllocatorRef kCFAllocatorMalloc = &px::gMallocAllocator;
const CFAllocatorRef kCFAllocatorNull = &px::gNullAllocator;

void* CFAllocatorAllocate(CFAllocatorRef allocator, CFIndex size, CFOptionFlags)
{
    return px::Allocator::resolve(allocator)->allocate(size);
}

void CFAllocatorDeallocate(CFAllocatorRef allocator, void* pointer)
{
    // Null is filtered out before the allocator is called, so an allocator's deallocate() does not
    // see it from here.
    if (pointer)
        px::Allocator::resolve(allocator)->deallocate(pointer);
}

CFTypeRef CFRetain(CFTypeRef object)
{
    if (object)
        px::objectFromCF(object)->retain();
    return object;
}

void CFRelease(CFTypeRef object)
{
    if (object)
        px::objectFromCF(object)->release();
}

CFIndex CFGetRetainCount(CFTypeRef object)
{
    if (!object)
        return 0;
    uint32_t count = px::objectFromCF(object)->retainCount();
    // ImmortalCount is a marker and not a real count, so it is reported as LONG_MAX; other counts
    // are widened unchanged.
    return count == px::Object::ImmortalCount ? LONG_MAX : static_cast<CFIndex>(count);
}

CFTypeID CFGetTypeID(CFTypeRef object) { return object ? px::objectFromCF(object)->typeID() : 0; }

Boolean CFEqual(CFTypeRef a, CFTypeRef b)
{
    return px::objectsEqual(px::objectFromCF(a), px::objectFromCF(b));
}

CFHashCode CFHash(CFTypeRef object) { return object ? px::objectFromCF(object)->hash() : 0; }

const px::String* CFCopyDescription(CFTypeRef object)
{
    if (!object)
        return nullptr;
    // leakRef() gives up the Ref's ownership without releasing, so the caller receives a reference
    // it must balance with CFRelease.
    return px::objectFromCF(object)->description().leakRef();
}

} // extern "C"
