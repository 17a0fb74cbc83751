#include <PXCore/foundation/ValueTransformer.h>

#include <PXCore/foundation/Lock.h>
#include <PXCore/foundation/String.h>

#include <atomic>
#include <functional>
#include <map>
#include <shared_mutex>
#include <string>

namespace px {
namespace {

// Names map to transformers by the names' UTF-16 contents. Many threads look
// up (every log line names its formatter), few register, so readers share
// the lock.
class Registry {
public:
    Ref<ValueTransformer> find(std::u16string_view name)
    {
        std::shared_lock reading(m_lock);
        auto entry = m_transformers.find(name);
        return entry != m_transformers.end() ? entry->second : nullptr;
    }

    void set(std::u16string_view name, ValueTransformer* transformer)
    {
        Ref<ValueTransformer> previous;
        {
            Locker writing(m_lock);
            auto entry = m_transformers.find(name);
            if (entry == m_transformers.end()) {
                if (transformer) {
                    m_transformers.emplace(std::u16string(name), transformer);
                    m_generation.fetch_add(1, std::memory_order_release);
                }
                return;
            }
            previous = std::move(entry->second);
            if (transformer)
                entry->second = transformer;
            else
                m_transformers.erase(entry);
            m_generation.fetch_add(1, std::memory_order_release);
        }
        // The replaced transformer may go now; its destructor runs outside
        // the lock.
    }

    uint64_t generation() const { return m_generation.load(std::memory_order_acquire); }

private:
    std::shared_mutex m_lock;
    // Changed under the lock, read without it.
    std::atomic<uint64_t> m_generation {0};
    std::map<std::u16string, Ref<ValueTransformer>, std::less<>> m_transformers;
};

Registry& registry()
{
    // Lives until the process ends, past static destructors that may log.
    static Registry* const instance = new Registry;
    return *instance;
}

} // namespace

ValueTransformer::~ValueTransformer() = default;

const std::type_info& ValueTransformer::transformedValueClass() const { return typeid(Object); }

bool ValueTransformer::allowsReverseTransformation() const { return false; }

Ref<Object> ValueTransformer::transformedValue(Object* value) const { return value; }

Ref<Object> ValueTransformer::reverseTransformedValue(Object* value) const
{
    if (!allowsReverseTransformation())
        return nullptr;
    return transformedValue(value);
}

Ref<ValueTransformer> ValueTransformer::valueTransformerForName(const String* name)
{
    if (!name)
        return nullptr;
    return registry().find(name->view());
}

void ValueTransformer::setValueTransformer(ValueTransformer* transformer, const String* name)
{
    if (!name)
        return;
    registry().set(name->view(), transformer);
}

uint64_t ValueTransformer::registryGeneration() { return registry().generation(); }

} // namespace px
