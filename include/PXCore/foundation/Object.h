// px::Object: the root of every object of the library, the foundation's own
// values and containers as well as the library's classes, so that any object
// can live in an array or a dictionary and cross the C face as a CFTypeRef.
//
// Every class derived from px::Object keeps it as its first (primary) base:
// the C face passes objects around as `const void*` and relies on the object
// and its px::Object part having the same address.
#pragma once

#include <PXCore/foundation/Base.h>
#include <PXCore/foundation/Ref.h>

#include <atomic>
#include <cstdint>

namespace px {

class String;

class Object {
public:
    constexpr Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    // Reference counting. Safe from any thread. An immortal object (a
    // constant) ignores retain and release.
    void retain() const noexcept;
    void release() const noexcept;
    // The current number of references (a very large value for immortal
    // objects). Reading it is exact only while no other thread retains or
    // releases the object.
    uint32_t retainCount() const noexcept;

    // Makes this object immortal: retain and release stop counting. Used for
    // process-wide constants made once.
    void makeImmortal() const noexcept;
    bool isImmortal() const noexcept;

    // The object's text form. The default is "<ClassName: 0x…>".
    virtual Ref<String> description() const;

    // Content equality. The default is identity. An override answers false
    // unless `other` is an instance of the receiver's class or a subclass.
    virtual bool isEqual(const Object* other) const;

    // Consistent with isEqual(): equal objects have equal hashes.
    virtual HashCode hash() const;

    // The class name as written in the source, e.g. "APXLogEvent" or
    // "px::String" ("String" for the foundation's own classes).
    virtual const char* className() const;

    // Key-value reading, used by predicates and sort descriptors. The default
    // raises "NSUndefinedKeyException"; classes answer their own keys and
    // defer to the base for the rest.
    virtual Ref<Object> valueForKey(const String* key) const;

    // The C face's type identifier (CFGetTypeID). Foundation classes answer
    // their own; every other class shares the generic object type.
    virtual TypeID typeID() const;

    // A value every immortal object reports as its retain count.
    static constexpr uint32_t ImmortalCount = UINT32_MAX;

protected:
    // For constants with static storage: born immortal, so they can be
    // constant-initialised and are valid before any code runs.
    struct ImmortalTag {};
    explicit constexpr Object(ImmortalTag) : m_refCount(ImmortalCount) {}

private:
    mutable std::atomic<uint32_t> m_refCount {1};
};

// Equality that accepts null on either side: two nulls are equal.
bool objectsEqual(const Object* a, const Object* b);

} // namespace px
