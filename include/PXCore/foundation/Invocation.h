// px::Selector and px::Invocation: calling a target with a selector, as the
// platform's selectors and NSInvocation do.
//
// A selector names a member function of some class derived from px::Object
// and calls it without the caller knowing the class:
//
//     Selector fired = Selector::make<&APXQueueClient::messageArrived>("messageArrived:");
//     fired.respondsTo(target);   // target's dynamic type is an APXQueueClient
//
// A target implements a selector when its dynamic type is (or derives from)
// the member function's class, so "the target does not implement the
// selector" stays a real answer. Member functions take 0, 1 or 2 arguments;
// each argument is taken by value and is trivially copyable and at most
// Selector::MaxArgumentSize bytes (object pointers, integers, enums,
// doubles). The result of the member function is discarded.
//
// The argument count follows the platform's: the receiver and the selector
// count as arguments 0 and 1, so a member function with one argument has 3
// and its argument is at index 2.
#pragma once

#include <PXCore/foundation/Object.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

namespace px {

namespace detail {

inline constexpr unsigned maxExplicitArguments = 2;
inline constexpr size_t maxArgumentSize = 16;

// What a selector knows of its member function, made once per function by
// Selector::make().
struct SelectorAdapter {
    unsigned explicitArguments;
    std::array<size_t, maxExplicitArguments> argumentSizes;
    bool (*respondsTo)(const Object* target);
    // Calls the member function; `arguments[i]` holds the bytes of explicit
    // argument i. False, calling nothing, when `target` is not of the class.
    bool (*call)(Object* target, const void* const* arguments);
    // Writes `object`, converted to the type of explicit argument `position`,
    // into `storage`. False when that argument is not an object pointer or
    // `object` is not of its class.
    bool (*storeObject)(unsigned position, Object* object, void* storage);
};

// Whether a member function's parameter can live in an argument slot: taken
// by value, trivially copyable and small enough.
template <typename T>
inline constexpr bool fitsArgumentSlot = std::conjunction_v<std::negation<std::is_reference<T>>,
    std::is_trivially_copyable<std::remove_cv_t<T>>, std::bool_constant<sizeof(T) <= maxArgumentSize>>;

template <typename T>
inline constexpr bool isObjectPointer
    = std::conjunction_v<std::is_pointer<T>, std::is_base_of<Object, std::remove_cv_t<std::remove_pointer_t<T>>>>;

template <typename Method> struct MethodTraits;
template <typename C, typename R, typename... A> struct MethodTraits<R (C::*)(A...)> {
    using Class = C;
    using Arguments = std::tuple<A...>;
    static constexpr bool argumentsFit = (fitsArgumentSlot<A> && ...);
};
template <typename C, typename R, typename... A>
struct MethodTraits<R (C::*)(A...) const> : MethodTraits<R (C::*)(A...)> {
};
template <typename C, typename R, typename... A>
struct MethodTraits<R (C::*)(A...) noexcept> : MethodTraits<R (C::*)(A...)> {
};
template <typename C, typename R, typename... A>
struct MethodTraits<R (C::*)(A...) const noexcept> : MethodTraits<R (C::*)(A...)> {
};

template <auto Method> struct SelectorAdapterFor {
    using Traits = MethodTraits<decltype(Method)>;
    using Class = typename Traits::Class;
    using Arguments = typename Traits::Arguments;
    template <size_t I> using Argument = std::remove_cv_t<std::tuple_element_t<I, Arguments>>;
    static constexpr size_t count = std::tuple_size_v<Arguments>;

    static_assert(std::is_base_of_v<Object, Class>, "a selector names a member function of a px::Object class");
    static_assert(count <= maxExplicitArguments, "a selector's member function takes at most two arguments");
    static_assert(
        Traits::argumentsFit, "selector arguments are taken by value, trivially copyable and at most 16 bytes");

    template <size_t I> static Argument<I> load(const void* bytes)
    {
        std::array<unsigned char, sizeof(Argument<I>)> raw;
        std::memcpy(raw.data(), bytes, raw.size());
        return std::bit_cast<Argument<I>>(raw);
    }

    template <size_t... I>
    static void callWith(Class* receiver, const void* const* arguments, std::index_sequence<I...>)
    {
        (receiver->*Method)(load<I>(arguments[I])...);
    }

    static bool respondsTo(const Object* target) { return dynamic_cast<const Class*>(target) != nullptr; }

    static bool call(Object* target, const void* const* arguments)
    {
        Class* receiver = dynamic_cast<Class*>(target);
        if (!receiver)
            return false;
        callWith(receiver, arguments, std::make_index_sequence<count>());
        return true;
    }

    template <size_t I> static bool storeObjectAt(Object* object, void* storage)
    {
        if constexpr (isObjectPointer<Argument<I>>) {
            Argument<I> converted = dynamic_cast<Argument<I>>(object);
            if (object && !converted)
                return false;
            std::memcpy(storage, &converted, sizeof converted);
            return true;
        } else {
            return false;
        }
    }

    static bool storeObject(unsigned position, Object* object, void* storage)
    {
        if constexpr (count >= 1) {
            if (position == 0)
                return storeObjectAt<0>(object, storage);
        }
        if constexpr (count >= 2) {
            if (position == 1)
                return storeObjectAt<1>(object, storage);
        }
        return false;
    }

    static constexpr std::array<size_t, maxExplicitArguments> argumentSizes()
    {
        std::array<size_t, maxExplicitArguments> sizes {};
        if constexpr (count >= 1)
            sizes[0] = sizeof(Argument<0>);
        if constexpr (count >= 2)
            sizes[1] = sizeof(Argument<1>);
        return sizes;
    }

    static constexpr SelectorAdapter adapter { static_cast<unsigned>(count), argumentSizes(), &respondsTo, &call,
        &storeObject };
};

} // namespace detail

// A selector: a name and a member function, or the null selector. A small
// value, cheap to copy; safe to use from any thread.
class Selector {
public:
    static constexpr unsigned MaxExplicitArguments = detail::maxExplicitArguments;
    static constexpr size_t MaxArgumentSize = detail::maxArgumentSize;

    // The null selector: no target implements it.
    constexpr Selector() = default;

    // The selector of `Method`, a member function of a class derived from
    // px::Object. `name` (the platform's name, such as "signal:") must have
    // static storage; it is kept, not copied.
    template <auto Method> static Selector make(const char* name)
    {
        return Selector(name, &detail::SelectorAdapterFor<Method>::adapter);
    }

    explicit operator bool() const { return m_adapter != nullptr; }
    // The name given to make(); "" for the null selector.
    const char* name() const { return m_name ? m_name : ""; }

    // The platform's count: 2 (receiver and selector) plus the member
    // function's arguments; 0 for the null selector.
    unsigned numberOfArguments() const { return m_adapter ? 2 + m_adapter->explicitArguments : 0; }

    // Whether `target` implements this selector: its dynamic type is the
    // member function's class or derives from it. False for a null target or
    // the null selector.
    bool respondsTo(const Object* target) const { return m_adapter && target && m_adapter->respondsTo(target); }

    const detail::SelectorAdapter* adapter() const { return m_adapter; }

private:
    constexpr Selector(const char* name, const detail::SelectorAdapter* adapter)
        : m_name(name)
        , m_adapter(adapter)
    {
    }

    const char* m_name = nullptr;
    const detail::SelectorAdapter* m_adapter = nullptr;
};

// A call of a selector on a target, with its arguments, ready to be made
// (again and again) later. The target is not retained: whoever sets it keeps
// it alive as long as the invocation may be invoked. Object arguments are
// not retained either.
//
// Not synchronised: set the target and arguments before handing the
// invocation to other threads; after that, invoke() may run on any thread.
class Invocation : public Object {
public:
    ~Invocation() override;

    // An invocation of `selector` on `target` (may be null, to be set
    // later), with every argument zero. Null for the null selector.
    static Ref<Invocation> invocationWithTarget(Object* target, Selector selector);

    Object* target() const { return m_target; }
    void setTarget(Object* target) { m_target = target; }
    const Selector& selector() const { return m_selector; }

    // The selector's count: 2 plus the member function's arguments.
    unsigned numberOfArguments() const { return m_selector.numberOfArguments(); }

    // Copies the argument at `index` from `bytes`, which holds a value of
    // that argument's type (the platform's setArgument:atIndex:). False, and
    // nothing stored, when `bytes` is null or the member function has no
    // argument at `index` (valid indexes run from 2 to
    // numberOfArguments() - 1).
    bool setArgument(const void* bytes, unsigned index);
    // Stores `object` as the argument at `index`, converted to that
    // argument's pointer type. False, and nothing stored, when that argument
    // is not an object pointer or `object` is not of its class. Null is
    // always accepted.
    bool setArgument(Object* object, unsigned index);
    // Stores a zero argument at `index`.
    bool setArgument(std::nullptr_t, unsigned index);

    // Calls the member function on the target with the stored arguments.
    // False, and nothing called, when there is no target or it does not
    // implement the selector. Exceptions of the member function pass on.
    bool invoke() const;

private:
    explicit Invocation(Object* target, Selector selector);

    // The storage of the explicit argument at platform index `index`, or
    // null when there is none.
    unsigned char* argumentStorage(unsigned index);

    Object* m_target;
    Selector m_selector;
    alignas(std::max_align_t) unsigned char m_arguments[Selector::MaxExplicitArguments][Selector::MaxArgumentSize] {};
};

} // namespace px
