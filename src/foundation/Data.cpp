/*
 * A byte buffer that either owns its bytes in m_storage or points at outside bytes it was given.
 * Readers use m_bytes and m_length in both cases, so each change to m_storage has to be followed
 * by syncFromStorage. Edits come down to setLength or replaceBytes, which raise on immutable data.
 * The C functions at the end test their arguments first and return null or do nothing where the
 * methods would raise.
 */
#include <PXCore/foundation/Data.h>

#include <PXCore/foundation/CFData.h>
#include <PXCore/foundation/Exception.h>
#include <PXCore/foundation/String.h>

#include "TypeIDs.h"

#include <algorithm>
#include <cstring>

namespace px {
namespace {

// Bytes that the hash looks at: enough to tell data apart in practice
// without making hashing a large buffer cost its whole length.
constexpr Index HashedPrefixLength = 80;

// A null pointer is accepted as long as the length is 0.
void checkBytes(const void* bytes, Index length)
{
    if (length < 0)
        Exception::raise(NSInvalidArgumentException, "Data: negative length %ld", length);
    if (!bytes && length > 0)
        Exception::raise(NSInvalidArgumentException, "Data: null bytes with length %ld", length);
}

// Subtracts instead of adding location and length, a sum that could overflow. With 10 bytes,
// location 4 leaves room for a length of up to 6. An empty range at the very end passes, which
// appendBytes depends on.
bool rangeInside(Range range, Index length)
{
    return range.location >= 0 && range.length >= 0 && range.location <= length
        && range.length <= length - range.location;
}

} // namespace

// m_deallocator is set only for outside bytes that were handed over; bytes in m_storage go with
// the vector.
Data::~Data()
{
    if (m_deallocator)
        m_deallocator->deallocate(const_cast<uint8_t*>(m_bytes));
}

Ref<Data> Data::data() { return adopt(new Data(false)); }

Ref<Data> Data::withBytes(const void* bytes, Index length)
{
    checkBytes(bytes, length);
    Ref<Data> data = adopt(new Data(false));
    if (length > 0)
        data->m_storage.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + length);
    data->syncFromStorage();
    return data;
}

// With freeWhenDone the bytes must come from malloc. Otherwise they stay the caller's and must
// outlive the data.
Ref<Data> Data::withBytesNoCopy(void* bytes, Index length, bool freeWhenDone)
{
    return withBytesNoCopyDeallocator(bytes, length, freeWhenDone ? kCFAllocatorMalloc : kCFAllocatorNull);
}

// m_storage stays empty here and m_bytes points straight at the caller's memory, so later changes
// to that memory show through.
Ref<Data> Data::withBytesNoCopyDeallocator(const void* bytes, Index length, const Allocator* deallocator)
{
    checkBytes(bytes, length);
    Ref<Data> data = adopt(new Data(false));
    data->m_bytes = static_cast<const uint8_t*>(bytes);
    data->m_length = length;
    const Allocator* resolved = Allocator::resolve(deallocator);
    // With kCFAllocatorNull no deallocator is recorded, and the destructor then leaves the bytes
    // alone.
    if (bytes && resolved != kCFAllocatorNull)
        data->m_deallocator = resolved;
    return data;
}

Ref<Data> Data::mutableData(Index capacity)
{
    Ref<Data> data = adopt(new Data(true));
    // Capacity only reserves room: the length stays 0, and zero or negative values are ignored.
    if (capacity > 0)
        data->m_storage.reserve(static_cast<size_t>(capacity));
    data->syncFromStorage();
    return data;
}

Ref<Data> Data::mutableDataWithLength(Index length)
{
    Ref<Data> data = mutableData();
    data->setLength(length);
    return data;
}

// Immutable data can be shared, so it returns itself with one more reference; only mutable data is
// really copied.
Ref<Data> Data::copy() const
{
    if (!m_mutable)
        return const_cast<Data*>(this);
    return withBytes(m_bytes, m_length);
}

Ref<Data> Data::mutableCopy() const
{
    // Reserving the full length first lets the append fill the storage without moving it.
    Ref<Data> data = mutableData(m_length);
    data->appendBytes(m_bytes, m_length);
    return data;
}

// The pointer holds only until an edit moves the storage, so fetch it again after changing the
// length.
uint8_t* Data::mutableBytes() { return m_mutable ? m_storage.data() : nullptr; }

void Data::getBytes(void* buffer, Range range) const
{
    if (!rangeInside(range, m_length))
        Exception::raise(
            NSRangeException, "Data: range {%ld, %ld} outside length %ld", range.location, range.length, m_length);
    checkBytes(buffer, range.length);
    if (range.length > 0)
        std::memcpy(buffer, m_bytes + range.location, static_cast<size_t>(range.length));
}

bool Data::isEqualToData(const Data* other) const
{
    if (!other)
        return false;
    if (other == this)
        return true;
    // Empty data may have null m_bytes, so memcmp is skipped when the length is 0.
    return other->m_length == m_length && (m_length == 0 || !std::memcmp(m_bytes, other->m_bytes, m_length));
}

// An empty range at the end makes the replacement a pure insertion; replaceBytes does the checks.
void Data::appendBytes(const void* bytes, Index length) { replaceBytes(Range { m_length, 0 }, bytes, length); }

void Data::appendData(const Data* other)
{
    // Appending data to itself works, because replaceBytes copies a source that lies in its own
    // storage.
    if (other)
        appendBytes(other->m_bytes, other->m_length);
}

void Data::setLength(Index length)
{
    raiseIfImmutable();
    if (length < 0)
        Exception::raise(NSInvalidArgumentException, "Data: negative length %ld", length);
    // Growth is filled with zeros, and shrinking drops bytes from the end.
    m_storage.resize(static_cast<size_t>(length), 0);
    syncFromStorage();
}

void Data::increaseLength(Index extraLength)
{
    if (extraLength < 0)
        Exception::raise(NSInvalidArgumentException, "Data: negative length %ld", extraLength);
    setLength(m_length + extraLength);
}

// Overwrites the part both lengths share, then inserts or erases the difference. Replacing {1, 3}
// of "abcdef" with "XY" writes XY over bc and erases d, giving "aXYef". Replacing {1, 1} with
// "XYZ" writes X over b and inserts YZ after it, giving "aXYZcdef".
void Data::replaceBytes(Range range, const void* bytes, Index length)
{
    raiseIfImmutable();
    checkBytes(bytes, length);
    if (!rangeInside(range, m_length))
        Exception::raise(
            NSRangeException, "Data: range {%ld, %ld} outside length %ld", range.location, range.length, m_length);
    // The new bytes may lie inside this data: copy them out before the
    // storage moves.
    const uint8_t* source = static_cast<const uint8_t*>(bytes);
    std::vector<uint8_t> ownCopy;
    if (length > 0 && source >= m_storage.data() && source < m_storage.data() + m_storage.size()) {
        ownCopy.assign(source, source + length);
        source = ownCopy.data();
    }
    auto first = m_storage.begin() + range.location;
    auto common = std::min(range.length, length);
    // With nothing in common, first may be the end of the storage, which must not be dereferenced,
    // and source may be null.
    if (common > 0)
        std::memcpy(&*first, source, static_cast<size_t>(common));
    if (length > range.length)
        m_storage.insert(first + common, source + common, source + length);
    else if (length < range.length)
        m_storage.erase(first + common, first + range.length);
    syncFromStorage();
}

// Null with length 0 passes checkBytes, so the whole range is erased.
void Data::deleteBytes(Range range) { replaceBytes(range, nullptr, 0); }

Ref<String> Data::description() const
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    // Two digits per byte, a space between groups of four and two brackets: 6 bytes need 12 + 1 +
    // 2 = 15 characters, as in <01020304 0506>.
    text.reserve(static_cast<size_t>(m_length * 2 + m_length / 4 + 2));
    text += '<';
    for (Index index = 0; index < m_length; ++index) {
        if (index > 0 && index % 4 == 0)
            text += ' ';
        text += digits[m_bytes[index] >> 4];
        text += digits[m_bytes[index] & 0xf];
    }
    text += '>';
    return String::withUTF8(text);
}

// An object of another type casts to null and compares unequal. Mutability plays no part.
bool Data::isEqual(const Object* other) const { return isEqualToData(dynamic_cast<const Data*>(other)); }

// Equal data hash alike, but so do data of one length that differ only after the first 80 bytes,
// so isEqual must decide. Editing mutable data can change its hash, which matters while it serves
// as a key.
HashCode Data::hash() const
{
    // FNV-1a over the length and the first bytes.
    uint64_t hash = 0xcbf29ce484222325ULL ^ static_cast<uint64_t>(m_length);
    Index count = std::min(m_length, HashedPrefixLength);
    for (Index index = 0; index < count; ++index) {
        hash ^= m_bytes[index];
        hash *= 0x100000001b3ULL;
    }
    return static_cast<HashCode>(hash);
}

const char* Data::className() const { return "Data"; }

TypeID Data::typeID() const { return TypeIDs::Data; }

TypeID Data::staticTypeID() { return TypeIDs::Data; }

void Data::raiseIfImmutable() const
{
    if (!m_mutable)
        Exception::raise(NSInvalidArgumentException, "Data: attempt to mutate immutable data");
}

// Call it only on data that keeps its bytes in m_storage: with outside bytes the vector is empty,
// and the length would drop to 0.
void Data::syncFromStorage()
{
    m_bytes = m_storage.data();
    m_length = static_cast<Index>(m_storage.size());
}

} // namespace px

namespace {

// Dereferences data, so callers test for null first.
bool rangeInside(CFDataRef data, CFRange range)
{
    return range.location >= 0 && range.length >= 0 && range.location <= data->length()
        && range.length <= data->length() - range.location;
}

bool isMutable(CFMutableDataRef data) { return data && data->isMutable(); }

} // namespace

extern "C" {

CFDataRef CFDataCreate(CFAllocatorRef, const uint8_t* bytes, CFIndex length)
{
    if (length < 0 || (!bytes && length > 0))
        return nullptr;
    return px::Data::withBytes(bytes, length).leakRef();
}

CFDataRef CFDataCreateWithBytesNoCopy(
    CFAllocatorRef, const uint8_t* bytes, CFIndex length, CFAllocatorRef bytesDeallocator)
{
    // On this early return the deallocator is not used, and the bytes remain the caller's.
    if (length < 0 || (!bytes && length > 0))
        return nullptr;
    return px::Data::withBytesNoCopyDeallocator(bytes, length, bytesDeallocator).leakRef();
}

CFDataRef CFDataCreateCopy(CFAllocatorRef, CFDataRef data) { return data ? data->copy().leakRef() : nullptr; }

CFMutableDataRef CFDataCreateMutable(CFAllocatorRef, CFIndex capacity)
{
    return px::Data::mutableData(capacity).leakRef();
}

// The capacity argument is ignored; the copy reserves the length of the source.
CFMutableDataRef CFDataCreateMutableCopy(CFAllocatorRef, CFIndex, CFDataRef data)
{
    return data ? data->mutableCopy().leakRef() : nullptr;
}

CFIndex CFDataGetLength(CFDataRef data) { return data ? data->length() : 0; }

const uint8_t* CFDataGetBytePtr(CFDataRef data) { return data ? data->bytes() : nullptr; }

uint8_t* CFDataGetMutableBytePtr(CFMutableDataRef data) { return data ? data->mutableBytes() : nullptr; }

void CFDataGetBytes(CFDataRef data, CFRange range, uint8_t* buffer)
{
    // A bad range leaves the buffer untouched, and the caller isn't told.
    if (data && buffer && rangeInside(data, range))
        data->getBytes(buffer, range);
}

void CFDataAppendBytes(CFMutableDataRef data, const uint8_t* bytes, CFIndex length)
{
    if (isMutable(data) && length >= 0 && (bytes || length == 0))
        data->appendBytes(bytes, length);
}

void CFDataSetLength(CFMutableDataRef data, CFIndex length)
{
    if (isMutable(data) && length >= 0)
        data->setLength(length);
}

void CFDataIncreaseLength(CFMutableDataRef data, CFIndex extraLength)
{
    if (isMutable(data) && extraLength >= 0)
        data->increaseLength(extraLength);
}

void CFDataReplaceBytes(CFMutableDataRef data, CFRange range, const uint8_t* newBytes, CFIndex newLength)
{
    // isMutable comes first because it also rejects null, which rangeInside can't take.
    if (isMutable(data) && rangeInside(data, range) && newLength >= 0 && (newBytes || newLength == 0))
        data->replaceBytes(range, newBytes, newLength);
}

void CFDataDeleteBytes(CFMutableDataRef data, CFRange range)
{
    if (isMutable(data) && rangeInside(data, range))
        data->deleteBytes(range);
}

CFTypeID CFDataGetTypeID(void) { return px::TypeIDs::Data; }

} // extern "C"
