#include "BinaryPropertyListReader.h"

#include <PXCore/foundation/Boolean.h>
#include <PXCore/foundation/Data.h>
#include <PXCore/foundation/Date.h>
#include <PXCore/foundation/Number.h>
#include <PXCore/foundation/String.h>

#include "PropertyListContainers.h"

#include <bit>
#include <cstring>
#include <limits>
#include <string_view>

namespace px {

uint64_t readBigEndian(const uint8_t* bytes, size_t size)
{
    // Offsets and references are mostly one or two bytes; integers, reals
    // and dates four or eight.
    switch (size) {
    case 1:
        return bytes[0];
    case 2:
        return static_cast<uint64_t>(bytes[0]) << 8 | bytes[1];
    case 4: {
        uint32_t value;
        std::memcpy(&value, bytes, sizeof(value));
        return std::endian::native == std::endian::little ? __builtin_bswap32(value) : value;
    }
    case 8: {
        uint64_t value;
        std::memcpy(&value, bytes, sizeof(value));
        return std::endian::native == std::endian::little ? __builtin_bswap64(value) : value;
    }
    default: {
        uint64_t value = 0;
        for (size_t i = 0; i < size; ++i)
            value = (value << 8) | bytes[i];
        return value;
    }
    }
}

namespace {

constexpr size_t HeaderSize = 8; // "bplist00"
constexpr size_t TrailerSize = 32;

// The form: the header, the objects, a table of their offsets, and a
// trailer (offset size, reference size, object count, top object, table
// offset). Each object opens with a marker byte: the type in the high four
// bits, and in the low four a size or a count (15: the count follows as an
// integer object). A container holds references (object numbers) to its
// elements, so one object may be referred to many times; each reference
// becomes an object of its own here.
class BinaryReader {
public:
    BinaryReader(const uint8_t* bytes, size_t length, PropertyListMutability mutability)
        : m_bytes(bytes)
        , m_length(length)
        , m_containers(mutability != PropertyListMutability::Immutable)
        , m_mutableLeaves(mutability == PropertyListMutability::MutableContainersAndLeaves)
        // As many objects as the input could hold if no container shared an
        // element, with room for one-byte objects referred to by one-byte
        // references.
        , m_objectsLeft(4 * static_cast<uint64_t>(length) + 16)
    {
    }

    Ref<Object> read()
    {
        if (m_length < HeaderSize + 1 + TrailerSize || std::memcmp(m_bytes, "bplist00", HeaderSize) != 0)
            return nullptr;
        const uint8_t* trailer = m_bytes + m_length - TrailerSize;
        m_offsetSize = trailer[6];
        m_referenceSize = trailer[7];
        m_objectCount = readBigEndian(trailer + 8, 8);
        uint64_t topObject = readBigEndian(trailer + 16, 8);
        m_offsetTable = readBigEndian(trailer + 24, 8);
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_referenceSize < 1 || m_referenceSize > 8)
            return nullptr;
        uint64_t tableEnd = m_length - TrailerSize;
        if (m_objectCount == 0 || topObject >= m_objectCount || m_offsetTable < HeaderSize
            || m_offsetTable > tableEnd || (tableEnd - m_offsetTable) / m_offsetSize < m_objectCount)
            return nullptr;
        return readObject(topObject, 0);
    }

private:
    // The marker's position of object `reference`, or 0 when there is no
    // such object or its offset lies outside the objects.
    uint64_t objectOffset(uint64_t reference)
    {
        if (reference >= m_objectCount || m_objectsLeft == 0)
            return 0;
        --m_objectsLeft;
        uint64_t offset = readBigEndian(m_bytes + m_offsetTable + reference * m_offsetSize, m_offsetSize);
        return offset >= HeaderSize && offset < m_offsetTable ? offset : 0;
    }

    // The count in the low bits of `marker`, or (for 15) in the integer
    // object at `position`, just after the marker, which `position` then
    // moves past. False when that integer does not fit in the objects.
    bool readCount(uint8_t marker, uint64_t& position, uint64_t& count) const
    {
        count = marker & 0x0f;
        if (count != 0x0f)
            return true;
        if (position >= m_offsetTable)
            return false;
        uint8_t countMarker = m_bytes[position];
        if ((countMarker >> 4) != 0x1 || (countMarker & 0x0f) > 3)
            return false;
        size_t size = size_t(1) << (countMarker & 0x0f);
        if (m_offsetTable - position - 1 < size)
            return false;
        count = readBigEndian(m_bytes + position + 1, size);
        position += 1 + size;
        return true;
    }

    // Whether `count` items of `itemSize` bytes fit between `position` and
    // the offset table.
    bool fits(uint64_t position, uint64_t count, size_t itemSize) const
    {
        return (m_offsetTable - position) / itemSize >= count;
    }

    Ref<Object> readObject(uint64_t reference, unsigned depth)
    {
        uint64_t offset = objectOffset(reference);
        if (!offset)
            return nullptr;
        uint8_t marker = m_bytes[offset];
        uint64_t position = offset + 1;
        switch (marker >> 4) {
        case 0x0:
            if (marker == 0x08 || marker == 0x09)
                return Boolean::withValue(marker == 0x09);
            return nullptr; // null and fill are no property-list values
        case 0x1:
            return readInteger(marker, position);
        case 0x2: {
            size_t size = size_t(1) << (marker & 0x0f);
            if ((size != 4 && size != 8) || !fits(position, size, 1))
                return nullptr;
            uint64_t bits = readBigEndian(m_bytes + position, size);
            double value = size == 4 ? std::bit_cast<float>(static_cast<uint32_t>(bits)) : std::bit_cast<double>(bits);
            return Number::numberWithDouble(value);
        }
        case 0x3:
            if (marker != 0x33 || !fits(position, 8, 1))
                return nullptr;
            return Date::dateWithTimeIntervalSinceReferenceDate(
                std::bit_cast<double>(readBigEndian(m_bytes + position, 8)));
        case 0x4:
            return readData(marker, position);
        case 0x5:
        case 0x6: {
            Ref<String> string = readString(marker, position);
            if (string && m_mutableLeaves)
                return string->mutableCopy();
            return string;
        }
        case 0xA:
        case 0xC: // a set, read as an array
            return readArray(marker, position, depth);
        case 0xD:
            return readDictionary(marker, position, depth);
        default:
            return nullptr; // UIDs, ordered sets and unassigned types
        }
    }

    // Integers of one, two and four bytes are unsigned, of eight bytes
    // signed, and of sixteen bytes a signed 128-bit value, written for
    // unsigned 64-bit values above INT64_MAX.
    Ref<Object> readInteger(uint8_t marker, uint64_t position) const
    {
        if ((marker & 0x0f) > 4)
            return nullptr;
        size_t size = size_t(1) << (marker & 0x0f);
        if (!fits(position, size, 1))
            return nullptr;
        if (size <= 8)
            return Number::numberWithLongLong(static_cast<long long>(readBigEndian(m_bytes + position, size)));
        uint64_t high = readBigEndian(m_bytes + position, 8);
        uint64_t low = readBigEndian(m_bytes + position + 8, 8);
        if (high == 0)
            return Number::numberWithUnsignedLongLong(low);
        if (high == std::numeric_limits<uint64_t>::max() && low >> 63)
            return Number::numberWithLongLong(static_cast<long long>(low));
        return nullptr; // beyond 64 bits
    }

    Ref<Object> readData(uint8_t marker, uint64_t position) const
    {
        uint64_t count = 0;
        if (!readCount(marker, position, count) || !fits(position, count, 1))
            return nullptr;
        const uint8_t* bytes = m_bytes + position;
        auto length = static_cast<Index>(count);
        if (!m_mutableLeaves)
            return Data::withBytes(bytes, length);
        Ref<Data> data = Data::mutableData(length);
        data->appendBytes(bytes, length);
        return data;
    }

    // An immutable string of ASCII (marker 0x5; other bytes are read as
    // UTF-8) or UTF-16BE (0x6) characters.
    Ref<String> readString(uint8_t marker, uint64_t position) const
    {
        uint64_t count = 0;
        bool isASCII = (marker >> 4) == 0x5;
        if (!readCount(marker, position, count) || !fits(position, count, isASCII ? 1 : 2))
            return nullptr;
        const uint8_t* characters = m_bytes + position;
        if (isASCII)
            return String::withUTF8(std::string_view(reinterpret_cast<const char*>(characters), count));
        return String::withBytes(characters, static_cast<Index>(2 * count), Encoding::UTF16BE);
    }

    // A dictionary key: a string without U+0000.
    Ref<String> readKey(uint64_t reference)
    {
        uint64_t offset = objectOffset(reference);
        if (!offset)
            return nullptr;
        uint8_t marker = m_bytes[offset];
        if ((marker >> 4) != 0x5 && (marker >> 4) != 0x6)
            return nullptr;
        Ref<String> key = readString(marker, offset + 1);
        if (!key || key->view().find(u'\0') != std::u16string_view::npos)
            return nullptr;
        return key;
    }

    Ref<Object> readArray(uint8_t marker, uint64_t position, unsigned depth)
    {
        uint64_t count = 0;
        if (depth >= PropertyList::MaximumDepth || !readCount(marker, position, count)
            || !fits(position, count, m_referenceSize))
            return nullptr;
        PropertyListContainerStack::Mark mark = m_containers.mark();
        m_containers.reserveElements(static_cast<size_t>(count));
        const uint8_t* references = m_bytes + position;
        for (uint64_t i = 0; i < count; ++i) {
            Ref<Object> element
                = readObject(readBigEndian(references + i * m_referenceSize, m_referenceSize), depth + 1);
            if (!element)
                return nullptr;
            m_containers.push(std::move(element));
        }
        return m_containers.popArray(mark);
    }

    // The references of all keys, then those of all values.
    Ref<Object> readDictionary(uint8_t marker, uint64_t position, unsigned depth)
    {
        uint64_t count = 0;
        if (depth >= PropertyList::MaximumDepth || !readCount(marker, position, count)
            || !fits(position, count, 2 * m_referenceSize))
            return nullptr;
        PropertyListContainerStack::Mark mark = m_containers.mark();
        m_containers.reserveEntries(static_cast<size_t>(count));
        const uint8_t* keyReferences = m_bytes + position;
        const uint8_t* valueReferences = keyReferences + count * m_referenceSize;
        for (uint64_t i = 0; i < count; ++i) {
            Ref<String> key = readKey(readBigEndian(keyReferences + i * m_referenceSize, m_referenceSize));
            Ref<Object> value = key
                ? readObject(readBigEndian(valueReferences + i * m_referenceSize, m_referenceSize), depth + 1)
                : nullptr;
            if (!value)
                return nullptr;
            m_containers.push(std::move(key), std::move(value));
        }
        return m_containers.popDictionary(mark);
    }

    const uint8_t* m_bytes;
    size_t m_length;
    // Elements read but not yet in their container; released by a failed read.
    PropertyListContainerStack m_containers;
    bool m_mutableLeaves;
    uint64_t m_objectsLeft;
    size_t m_offsetSize = 0;
    size_t m_referenceSize = 0;
    uint64_t m_objectCount = 0;
    uint64_t m_offsetTable = 0; // also the end of the objects
};

} // namespace

Ref<Object> readBinaryPropertyList(const uint8_t* bytes, size_t length, PropertyListMutability mutability)
{
    if (!bytes)
        return nullptr;
    return BinaryReader(bytes, length, mutability).read();
}

} // namespace px
