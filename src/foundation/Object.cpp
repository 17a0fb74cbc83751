/*
 * Implements the base of the reference-counted objects: an atomic count that deletes the object
 * when it reaches zero, and default answers for equality, hash, description, class name and keyed
 * access. retain() and release() leave an object alone once its count holds ImmortalCount.
 * className() gets its text from the dynamic type through a table shared by all objects, and
 * description() builds on it.
 */
#include <PXCore/foundation/Object.h>

#include <PXCore/foundation/Exception.h>
#include <PXCore/foundation/String.h>

#include "TypeIDs.h"

#include <cassert>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>

namespace px {

Object::~Object()
{
    // A count above 1 here means someone deleted an object they did not own.
    assert(m_refCount.load(std::memory_order_relaxed) <= 1 || isImmortal());
}

void Object::retain() const noexcept
{
    uint32_t count = m_refCount.load(std::memory_order_relaxed);
    if (count == ImmortalCount)
        return;
    m_refCount.fetch_add(1, std::memory_order_relaxed);
}

void Object::release() const noexcept
{
    uint32_t count = m_refCount.load(std::memory_order_relaxed);
    if (count == ImmortalCount)
        return;
    // Acquire-release, so that what other threads wrote to the object before their own release is
    // visible to the thread that runs the destructor.
    uint32_t previous = m_refCount.fetch_sub(1, std::memory_order_acq_rel);
    assert(previous > 0 && "released more often than retained");
    if (previous == 1)
        delete this;
}

uint32_t Object::retainCount() const noexcept { return m_refCount.load(std::memory_order_acquire); }

void Object::makeImmortal() const noexcept { m_refCount.store(ImmortalCount, std::memory_order_release); }

bool Object::isImmortal() const noexcept { return m_refCount.load(std::memory_order_relaxed) == ImmortalCount; }

Ref<String> Object::description() const
{
    return String::withFormat("<%s: %p>", className(), static_cast<const void*>(this));
}

bool Object::isEqual(const Object* other) const { return other == this; }

// The address agrees with isEqual() above, which compares identity; a class that compares by
// content needs a hash by content too.
HashCode Object::hash() const { return reinterpret_cast<HashCode>(this); }

const char* Object::className() const
{
    // Demangled once per dynamic type; the foundation's classes drop "px::".
    static std::mutex lock;
    static std::unordered_map<std::type_index, std::unique_ptr<std::string>> names;
    std::type_index type(typeid(*this));
    std::lock_guard<std::mutex> guard(lock);
    // Entries are never removed, so the pointer returned below outlives the call.
    auto& name = names[type];
    if (!name) {
        int status = 0;
        char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
        std::string text = status == 0 && demangled ? demangled : type.name();
        std::free(demangled);
        // Only a leading prefix goes: "px::String" becomes "String".
        if (text.rfind("px::", 0) == 0)
            text.erase(0, 4);
        name = std::make_unique<std::string>(std::move(text));
    }
    return name->c_str();
}

Ref<Object> Object::valueForKey(const String* key) const
{
    Exception::raise(NSUndefinedKeyException, "[<%s %p> valueForKey:]: this class is not key value coding-compliant for the key %@.",
        className(), static_cast<const void*>(this), key);
}

TypeID Object::typeID() const { return TypeIDs::Object; }

bool objectsEqual(const Object* a, const Object* b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    // Here both are non-null and distinct; the type of `a` decides what equal means.
    return a->isEqual(b);
}

} // namespace px
