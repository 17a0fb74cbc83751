#include <PXCore/foundation/PropertyList.h>

#include <PXCore/foundation/Data.h>
#include <PXCore/foundation/Dictionary.h>

namespace px {

bool PropertyList::isValid(const Object*, PropertyListFormat) { return false; }

Ref<Data> PropertyList::dataWithPropertyList(const Object*, PropertyListFormat) { return nullptr; }

Ref<Object> PropertyList::propertyListWithData(const Data*, PropertyListMutability, PropertyListFormat*)
{
    return nullptr;
}

Ref<Object> PropertyList::propertyListWithBytes(const void*, size_t, PropertyListMutability, PropertyListFormat*)
{
    return nullptr;
}

Ref<Dictionary> PropertyList::dictionaryWithContentsOfFile(const String*) { return nullptr; }

bool PropertyList::writeToFile(const Object*, const String*, PropertyListFormat, bool) { return false; }

} // namespace px
