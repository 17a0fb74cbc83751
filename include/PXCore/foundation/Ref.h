// px::Ref<T>: a nullable owning pointer to a reference-counted object.
//
// Ownership rule for the whole library:
//   - a function that hands over a reference returns Ref<T>; the caller holds it;
//   - a function that lends an object returns or takes T*; the object lives as
//     long as its owner keeps it;
//   - to keep an object you were lent, construct a Ref<T> from the pointer
//     (this retains); to take over a +1 reference (a C-face Create/Copy
//     result, or a fresh `new`), use px::adopt().
#pragma once

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

namespace px {

template <typename T> class Ref;
template <typename T> Ref<T> adopt(T* object);

template <typename T> class Ref {
public:
    constexpr Ref() noexcept = default;
    constexpr Ref(std::nullptr_t) noexcept {}

    // Retains `object` (may be null).
    Ref(T* object) noexcept : m_ptr(object)
    {
        if (m_ptr)
            m_ptr->retain();
    }

    Ref(const Ref& other) noexcept : Ref(other.m_ptr) {}
    Ref(Ref&& other) noexcept : m_ptr(std::exchange(other.m_ptr, nullptr)) {}

    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) noexcept : Ref(other.get())
    {
    }

    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(Ref<U>&& other) noexcept : m_ptr(other.leakRef())
    {
    }

    ~Ref()
    {
        if (m_ptr)
            m_ptr->release();
    }

    Ref& operator=(Ref other) noexcept
    {
        swap(other);
        return *this;
    }

    void swap(Ref& other) noexcept { std::swap(m_ptr, other.m_ptr); }

    T* get() const noexcept { return m_ptr; }
    T* operator->() const noexcept { return m_ptr; }
    T& operator*() const noexcept { return *m_ptr; }
    explicit operator bool() const noexcept { return m_ptr != nullptr; }
    operator T*() const noexcept { return m_ptr; }

    // Gives up the reference without releasing it; the caller now owns +1.
    [[nodiscard]] T* leakRef() noexcept { return std::exchange(m_ptr, nullptr); }

private:
    friend Ref adopt<T>(T*);
    struct AdoptTag {};
    Ref(T* object, AdoptTag) noexcept : m_ptr(object) {}

    T* m_ptr = nullptr;
};

// Takes over a reference the caller already owns (+1), without retaining.
template <typename T> [[nodiscard]] Ref<T> adopt(T* object)
{
    return Ref<T>(object, typename Ref<T>::AdoptTag {});
}

// Makes a new object; the result holds the only reference.
template <typename T, typename... Args> [[nodiscard]] Ref<T> make(Args&&... args)
{
    return adopt(new T(std::forward<Args>(args)...));
}

// Kind test that keeps the reference: null when `object` is not a T.
template <typename T, typename U> Ref<T> dynamicRefCast(const Ref<U>& object)
{
    return Ref<T>(dynamic_cast<T*>(object.get()));
}

} // namespace px

template <typename T> struct std::hash<px::Ref<T>> {
    size_t operator()(const px::Ref<T>& ref) const noexcept { return std::hash<T*>()(ref.get()); }
};
