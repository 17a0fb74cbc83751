/*
 * Stores a target, a selector and raw argument bytes, then makes the call through the selector's
 * adapter, which supplies argument sizes and handles object arguments.
 */
#include <PXCore/foundation/Invocation.h>

namespace px {

Invocation::Invocation(Object* target, Selector selector)
    : m_target(target)
    , m_selector(selector)
{
}

Invocation::~Invocation() = default;

Ref<Invocation> Invocation::invocationWithTarget(Object* target, Selector selector)
{
    if (!selector)
        return nullptr;
    return adopt(new Invocation(target, selector));
}

// Explicit arguments start at index 2, as in NSInvocation, so index 3 maps to m_arguments[1].
// Indices outside the range give null, which the setters turn into false.
unsigned char* Invocation::argumentStorage(unsigned index)
{
    if (index < 2 || index >= numberOfArguments())
        return nullptr;
    return m_arguments[index - 2];
}

bool Invocation::setArgument(const void* bytes, unsigned index)
{
    unsigned char* storage = argumentStorage(index);
    if (!bytes || !storage)
        return false;
    // The adapter sets the length, so `bytes` must point to at least that many readable bytes.
    std::memcpy(storage, bytes, m_selector.adapter()->argumentSizes[index - 2]);
    return true;
}

bool Invocation::setArgument(Object* object, unsigned index)
{
    unsigned char* storage = argumentStorage(index);
    if (!storage)
        return false;
    return m_selector.adapter()->storeObject(index - 2, object, storage);
}

bool Invocation::setArgument(std::nullptr_t, unsigned index)
{
    unsigned char* storage = argumentStorage(index);
    if (!storage)
        return false;
    // Clears the full slot, whatever the argument's size.
    std::memset(storage, 0, Selector::MaxArgumentSize);
    return true;
}

bool Invocation::invoke() const
{
    if (!m_target)
        return false;
    const void* arguments[Selector::MaxExplicitArguments] = { m_arguments[0], m_arguments[1] };
    return m_selector.adapter()->call(m_target, arguments);
}

} // namespace px
