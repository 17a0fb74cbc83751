#include <PXCore/foundation/SortDescriptor.h>

#include <PXCore/foundation/String.h>

#if __has_include(<PXCore/foundation/Array.h>)
#include <PXCore/foundation/Array.h>
#define PXCORE_HAVE_ARRAY 1
#endif

namespace px {

SortDescriptor::SortDescriptor(Ref<String> keyPath, bool ascending, Comparison comparison)
    : m_keyPath(std::move(keyPath))
    , m_ascending(ascending)
    , m_comparison(comparison)
{
}

SortDescriptor::~SortDescriptor() = default;

Ref<SortDescriptor> SortDescriptor::sortDescriptorWithKey(const String*, bool, Comparison) { return nullptr; }
Ref<SortDescriptor> SortDescriptor::reversedSortDescriptor() const { return nullptr; }
ComparisonResult SortDescriptor::compareObject(const Object*, const Object*) const { return OrderedSame; }
Ref<String> SortDescriptor::description() const { return nullptr; }
bool SortDescriptor::isEqual(const Object* other) const { return other == this; }
HashCode SortDescriptor::hash() const { return 0; }
const char* SortDescriptor::className() const { return "SortDescriptor"; }

#if PXCORE_HAVE_ARRAY
Ref<Array> sortedArrayUsingDescriptors(const Array*, const Array*) { return nullptr; }
#endif

} // namespace px
