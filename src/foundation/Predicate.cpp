#include <PXCore/foundation/Predicate.h>

#include <PXCore/foundation/String.h>

#if __has_include(<PXCore/foundation/Array.h>)
#include <PXCore/foundation/Array.h>
#define PXCORE_HAVE_ARRAY 1
#endif

namespace px {

namespace predicate {
class Node {
public:
    virtual ~Node() = default;
};
} // namespace predicate

Predicate::Predicate(std::unique_ptr<predicate::Node> root) : m_root(std::move(root)) {}
Predicate::~Predicate() = default;

Ref<Predicate> Predicate::predicateWithFormat(const String*, ...) { return nullptr; }
Ref<Predicate> Predicate::predicateWithFormat(const char*, ...) { return nullptr; }
Ref<Predicate> Predicate::predicateWithFormatArguments(const String*, va_list) { return nullptr; }
Ref<Predicate> Predicate::predicateWithFormatArguments(const char*, va_list) { return nullptr; }
Ref<Predicate> Predicate::predicateWithValue(bool) { return nullptr; }
bool Predicate::evaluateWithObject(const Object*) const { return false; }
Ref<String> Predicate::description() const { return nullptr; }
const char* Predicate::className() const { return "Predicate"; }

#if PXCORE_HAVE_ARRAY
Ref<Array> filteredArrayUsingPredicate(const Array*, const Predicate*) { return nullptr; }
#endif

} // namespace px
