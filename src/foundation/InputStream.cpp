#include <PXCore/foundation/InputStream.h>

#include <PXCore/foundation/Data.h>
#include <PXCore/foundation/String.h>

#include "TypeIDs.h"

namespace px {

InputStream::InputStream(Ref<Data> data)
    : m_data(std::move(data))
{
}

InputStream::~InputStream() = default;

Ref<InputStream> InputStream::initWithData(const Data*) { return nullptr; }
void InputStream::open() { }
void InputStream::close() { }
bool InputStream::hasBytesAvailable() const { return false; }
Index InputStream::read(uint8_t*, Index) { return -1; }
Ref<String> InputStream::description() const { return Object::description(); }
const char* InputStream::className() const { return "InputStream"; }
TypeID InputStream::typeID() const { return TypeIDs::ReadStream; }

} // namespace px
