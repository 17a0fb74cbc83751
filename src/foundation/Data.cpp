#include <PXCore/foundation/Data.h>

#include <PXCore/foundation/CFData.h>
#include <PXCore/foundation/String.h>

#include "TypeIDs.h"

namespace px {

Data::~Data() = default;
Ref<Data> Data::data() { return adopt(new Data(false)); }
Ref<Data> Data::withBytes(const void*, Index) { return nullptr; }
Ref<Data> Data::withBytesNoCopy(void*, Index, bool) { return nullptr; }
Ref<Data> Data::withBytesNoCopy(const void*, Index, const Allocator*) { return nullptr; }
Ref<Data> Data::mutableData(Index) { return adopt(new Data(true)); }
Ref<Data> Data::mutableDataWithLength(Index) { return nullptr; }
Ref<Data> Data::copy() const { return nullptr; }
Ref<Data> Data::mutableCopy() const { return nullptr; }
uint8_t* Data::mutableBytes() { return nullptr; }
void Data::getBytes(void*, Range) const {}
bool Data::isEqualToData(const Data*) const { return false; }
void Data::appendBytes(const void*, Index) {}
void Data::appendData(const Data*) {}
void Data::setLength(Index) {}
void Data::increaseLength(Index) {}
void Data::replaceBytes(Range, const void*, Index) {}
void Data::deleteBytes(Range) {}
Ref<String> Data::description() const { return nullptr; }
bool Data::isEqual(const Object*) const { return false; }
HashCode Data::hash() const { return 0; }
const char* Data::className() const { return "Data"; }
TypeID Data::typeID() const { return TypeIDs::Data; }
TypeID Data::staticTypeID() { return TypeIDs::Data; }
void Data::raiseIfImmutable() const {}
void Data::syncFromStorage() {}

} // namespace px

extern "C" {

CFDataRef CFDataCreate(CFAllocatorRef, const uint8_t*, CFIndex) { return nullptr; }
CFDataRef CFDataCreateWithBytesNoCopy(CFAllocatorRef, const uint8_t*, CFIndex, CFAllocatorRef) { return nullptr; }
CFDataRef CFDataCreateCopy(CFAllocatorRef, CFDataRef) { return nullptr; }
CFMutableDataRef CFDataCreateMutable(CFAllocatorRef, CFIndex) { return nullptr; }
CFMutableDataRef CFDataCreateMutableCopy(CFAllocatorRef, CFIndex, CFDataRef) { return nullptr; }
CFIndex CFDataGetLength(CFDataRef) { return 0; }
const uint8_t* CFDataGetBytePtr(CFDataRef) { return nullptr; }
uint8_t* CFDataGetMutableBytePtr(CFMutableDataRef) { return nullptr; }
void CFDataGetBytes(CFDataRef, CFRange, uint8_t*) {}
void CFDataAppendBytes(CFMutableDataRef, const uint8_t*, CFIndex) {}
void CFDataSetLength(CFMutableDataRef, CFIndex) {}
void CFDataIncreaseLength(CFMutableDataRef, CFIndex) {}
void CFDataReplaceBytes(CFMutableDataRef, CFRange, const uint8_t*, CFIndex) {}
void CFDataDeleteBytes(CFMutableDataRef, CFRange) {}
CFTypeID CFDataGetTypeID(void) { return px::TypeIDs::Data; }

} // extern "C"
