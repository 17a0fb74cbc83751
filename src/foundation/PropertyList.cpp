#include <PXCore/foundation/PropertyList.h>

#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/Boolean.h>
#include <PXCore/foundation/Data.h>
#include <PXCore/foundation/Date.h>
#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/Number.h>
#include <PXCore/foundation/String.h>

#include "BinaryPropertyListReader.h"
#include "OldStylePropertyList.h"
#include "PropertyListContainers.h"
#include "StringEncoding.h"
#include "TypeIDs.h"
#include "XMLPropertyListReader.h"

#include <plist/plist.h>

#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace px {
namespace {

struct PlistFree {
    void operator()(void* node) const { plist_free(node); }
};
// Owns a libplist node and everything below it.
using PlistNode = std::unique_ptr<void, PlistFree>;

void writeBigEndian(uint64_t value, uint8_t* bytes, size_t size)
{
    for (size_t i = size; i-- > 0; value >>= 8)
        bytes[i] = static_cast<uint8_t>(value);
}

// ---- Binary form -----------------------------------------------------------------
//
// A binary property list: the header "bplist00", the objects, a table of
// their offsets, and a 32-byte trailer (offset size, reference size, object
// count, top object, table offset). A container holds references (object
// numbers) to its elements, so one object may be referenced many times.

constexpr uint8_t BinaryHeader[8] = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
constexpr size_t BinaryTrailerSize = 32;

bool hasBinaryHeader(const uint8_t* bytes, size_t length)
{
    return length >= sizeof(BinaryHeader) && std::memcmp(bytes, BinaryHeader, sizeof(BinaryHeader)) == 0;
}

// libplist has no public way to make a date from any time, nor an integer
// above INT64_MAX, but its binary reader makes both: a one-object binary
// property list holds the value.
PlistNode nodeFromBinaryObject(uint8_t marker, const uint8_t* payload, size_t payloadLength)
{
    std::array<uint8_t, sizeof(BinaryHeader) + 1 + 16 + 1 + BinaryTrailerSize> bytes {};
    std::memcpy(bytes.data(), BinaryHeader, sizeof(BinaryHeader));
    size_t position = sizeof(BinaryHeader);
    bytes[position++] = marker;
    std::memcpy(bytes.data() + position, payload, payloadLength);
    position += payloadLength;
    size_t offsetTable = position;
    bytes[position++] = sizeof(BinaryHeader); // the one object's offset
    uint8_t* trailer = bytes.data() + position;
    trailer[6] = 1; // offset size
    trailer[7] = 1; // reference size
    writeBigEndian(1, trailer + 8, 8); // one object, the top object 0
    writeBigEndian(offsetTable, trailer + 24, 8);
    plist_t node = nullptr;
    plist_from_bin(reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(position + BinaryTrailerSize),
        &node);
    return PlistNode(node);
}

PlistNode dateNodeFromBits(double seconds)
{
    uint8_t payload[8];
    writeBigEndian(std::bit_cast<uint64_t>(seconds), payload, sizeof(payload));
    return nodeFromBinaryObject(0x33, payload, sizeof(payload));
}

PlistNode unsignedNode(uint64_t value)
{
    uint8_t payload[16] = {};
    writeBigEndian(value, payload + 8, 8);
    return nodeFromBinaryObject(0x14, payload, sizeof(payload)); // a 16-byte integer
}

// The time libplist stores for (seconds, microseconds), computed as it
// computes it.
double dateFromParts(int32_t seconds, int32_t microseconds)
{
    return static_cast<double>(seconds) + static_cast<double>(microseconds) / 1000000;
}

// ---- Reading ------------------------------------------------------------------------

enum class InputKind { Binary, XML, OldStyle };

// The UTF-8 byte-order mark, skipped before XML and old-style text.
constexpr uint8_t UTF8ByteOrderMark[3] = {0xef, 0xbb, 0xbf};

InputKind inputKind(const uint8_t* bytes, size_t length)
{
    if (hasBinaryHeader(bytes, length))
        return InputKind::Binary;
    size_t position = 0;
    if (length >= 3 && std::memcmp(bytes, UTF8ByteOrderMark, 3) == 0)
        position = 3;
    while (position < length
        && (bytes[position] == ' ' || bytes[position] == '\t' || bytes[position] == '\r' || bytes[position] == '\n'))
        ++position;
    // Old-style data also begins with "<", but with a hexadecimal digit or
    // white space after it.
    std::string_view rest(reinterpret_cast<const char*>(bytes + position), length - position);
    if (rest.starts_with("<?xml") || rest.starts_with("<!") || rest.starts_with("<plist"))
        return InputKind::XML;
    return InputKind::OldStyle;
}

// ---- Writing ------------------------------------------------------------------------

// Turns objects into a libplist tree; null for anything the format cannot
// hold.
class TreeWriter {
public:
    explicit TreeWriter(PropertyListFormat format) : m_format(format) {}

    PlistNode write(const Object* object, unsigned depth)
    {
        switch (object->typeID()) {
        case TypeIDs::String: {
            const char* text = utf8Text(static_cast<const String*>(object));
            return text ? PlistNode(plist_new_string(text)) : nullptr;
        }
        case TypeIDs::Number:
            return writeNumber(static_cast<const Number*>(object));
        case TypeIDs::Boolean:
            return PlistNode(plist_new_bool(static_cast<const Boolean*>(object)->value()));
        case TypeIDs::Data: {
            const auto* data = static_cast<const Data*>(object);
            static const char noBytes = 0;
            const char* bytes = data->length() ? reinterpret_cast<const char*>(data->bytes()) : &noBytes;
            return PlistNode(plist_new_data(bytes, static_cast<uint64_t>(data->length())));
        }
        case TypeIDs::Date:
            return writeDate(static_cast<const Date*>(object)->timeIntervalSinceReferenceDate());
        case TypeIDs::Array: {
            const auto* array = static_cast<const Array*>(object);
            // Without a retain callback the values are raw pointers, not objects.
            if (depth >= PropertyList::MaximumDepth || !array->callBacks().retain)
                return nullptr;
            return writeArray(array, depth + 1);
        }
        case TypeIDs::Dictionary: {
            const auto* dictionary = static_cast<const Dictionary*>(object);
            if (depth >= PropertyList::MaximumDepth || !dictionary->keyCallBacks().retain
                || !dictionary->valueCallBacks().retain)
                return nullptr;
            return writeDictionary(dictionary, depth + 1);
        }
        default:
            return nullptr;
        }
    }

private:
    // The NUL-terminated UTF-8 form, valid until the next call. Null for a
    // string that UTF-8 cannot carry to libplist whole: one holding U+0000
    // (libplist would cut it there) or an unpaired surrogate (it would
    // become U+FFFD).
    const char* utf8Text(const String* string)
    {
        if (const char* direct = string->cStringPtr(Encoding::UTF8))
            return direct;
        std::u16string_view characters = string->view();
        for (size_t i = 0; i < characters.size(); ++i) {
            char16_t c = characters[i];
            if (c == 0)
                return nullptr;
            if (c >= 0xd800 && c <= 0xdfff) {
                bool paired = c <= 0xdbff && i + 1 < characters.size() && characters[i + 1] >= 0xdc00
                    && characters[i + 1] <= 0xdfff;
                if (!paired)
                    return nullptr;
                ++i;
            }
        }
        m_utf8.clear();
        StringCodec::appendUTF8(m_utf8, characters.data(), static_cast<Index>(characters.size()));
        return m_utf8.c_str();
    }

    static PlistNode writeNumber(const Number* number)
    {
        if (number->isFloatType())
            return PlistNode(plist_new_real(number->doubleValue()));
        long long value = 0;
        if (number->getValue(kCFNumberSInt64Type, &value))
            return PlistNode(plist_new_uint(static_cast<uint64_t>(value)));
        // An integer that is not exact as a signed 64-bit one is an unsigned
        // one above INT64_MAX.
        return unsignedNode(number->unsignedLongLongValue());
    }

    PlistNode writeDate(double seconds) const
    {
        if (!std::isfinite(seconds))
            return nullptr;
        // XML holds whole seconds; keep the second the time falls in.
        if (m_format == PropertyListFormat::XML)
            seconds = std::floor(seconds);
        if (std::fabs(seconds) < 2147483647.0) {
            auto wholeSeconds = static_cast<int32_t>(seconds);
            auto microseconds = static_cast<int32_t>(std::lround((seconds - wholeSeconds) * 1000000));
            if (dateFromParts(wholeSeconds, microseconds) == seconds)
                return PlistNode(plist_new_date(wholeSeconds, microseconds));
        }
        return dateNodeFromBits(seconds);
    }

    PlistNode writeArray(const Array* array, unsigned depth)
    {
        PlistNode node(plist_new_array());
        for (Object* element : *array) {
            PlistNode item = element ? write(element, depth) : nullptr;
            if (!item)
                return nullptr;
            plist_array_append_item(node.get(), item.release());
        }
        return node;
    }

    PlistNode writeDictionary(const Dictionary* dictionary, unsigned depth)
    {
        struct Visit {
            TreeWriter& writer;
            plist_t node;
            unsigned depth;
            bool failed = false;
        } visit {*this, plist_new_dict(), depth};
        PlistNode node(visit.node);
        dictionary->applyFunction(
            [](const void* key, const void* value, void* context) {
                auto& visit = *static_cast<Visit*>(context);
                if (!visit.failed)
                    visit.failed = !visit.writer.addEntry(visit.node, key, value, visit.depth);
            },
            &visit);
        return visit.failed ? nullptr : std::move(node);
    }

    bool addEntry(plist_t node, const void* key, const void* value, unsigned depth)
    {
        const auto* keyObject = static_cast<const Object*>(key);
        if (!keyObject || !value || keyObject->typeID() != TypeIDs::String)
            return false;
        // The value first: writing it may reuse the buffer of utf8Text().
        PlistNode item = write(static_cast<const Object*>(value), depth);
        const char* keyText = item ? utf8Text(static_cast<const String*>(keyObject)) : nullptr;
        if (!keyText)
            return false;
        plist_dict_set_item(node, keyText, item.release());
        return true;
    }

    PropertyListFormat m_format;
    std::string m_utf8;
};

// ---- Files --------------------------------------------------------------------------

bool writeAll(int descriptor, const uint8_t* bytes, size_t length)
{
    while (length > 0) {
        ssize_t written = ::write(descriptor, bytes, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

bool readWholeFile(const std::string& path, std::vector<uint8_t>& contents)
{
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct stat status {};
    bool ok = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)
        && static_cast<uint64_t>(status.st_size) <= std::numeric_limits<uint32_t>::max();
    if (ok) {
        contents.resize(static_cast<size_t>(status.st_size));
        size_t filled = 0;
        while (ok && filled < contents.size()) {
            ssize_t count = ::read(descriptor, contents.data() + filled, contents.size() - filled);
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
                ok = false;
            if (count <= 0)
                break; // an error, or the file shrank: keep what was read
            filled += static_cast<size_t>(count);
        }
        contents.resize(filled);
    }
    ::close(descriptor);
    return ok;
}

// A new file beside `path` for an atomic write, created with mode 0666 so
// that the umask applies as it would to `path` itself.
int createTemporaryBeside(const std::string& path, std::string& temporaryPath)
{
    static std::atomic<unsigned> counter {0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryPath = path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
        int descriptor = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }
    return -1;
}

bool writeFile(const std::string& path, const Data* data, bool atomically)
{
    const uint8_t* bytes = data->bytes();
    auto length = static_cast<size_t>(data->length());
    if (!atomically) {
        int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (descriptor < 0)
            return false;
        bool written = writeAll(descriptor, bytes, length);
        return ::close(descriptor) == 0 && written;
    }
    std::string temporaryPath;
    int descriptor = createTemporaryBeside(path, temporaryPath);
    if (descriptor < 0)
        return false;
    bool written = writeAll(descriptor, bytes, length) && ::fsync(descriptor) == 0;
    written = ::close(descriptor) == 0 && written;
    if (written && ::rename(temporaryPath.c_str(), path.c_str()) == 0)
        return true;
    ::unlink(temporaryPath.c_str());
    return false;
}

} // namespace

bool PropertyList::isValid(const Object* plist, PropertyListFormat format)
{
    if (!plist || (format != PropertyListFormat::XML && format != PropertyListFormat::Binary))
        return false;
    return TreeWriter(format).write(plist, 0) != nullptr;
}

Ref<Data> PropertyList::dataWithPropertyList(const Object* plist, PropertyListFormat format)
{
    if (!plist || (format != PropertyListFormat::XML && format != PropertyListFormat::Binary))
        return nullptr;
    PlistNode root = TreeWriter(format).write(plist, 0);
    if (!root)
        return nullptr;
    char* bytes = nullptr;
    uint32_t length = 0;
    if (format == PropertyListFormat::XML)
        plist_to_xml(root.get(), &bytes, &length);
    else
        plist_to_bin(root.get(), &bytes, &length);
    if (!bytes)
        return nullptr;
    // libplist hands out malloc'd buffers (its *_free functions call free),
    // so the data takes the buffer over instead of copying it.
    return Data::withBytesNoCopy(bytes, static_cast<Index>(length), true);
}

Ref<Object> PropertyList::propertyListWithData(const Data* data, PropertyListMutability mutability,
    PropertyListFormat* format)
{
    if (!data)
        return nullptr;
    return propertyListWithBytes(data->bytes(), static_cast<size_t>(data->length()), mutability, format);
}

Ref<Object> PropertyList::propertyListWithBytes(const void* bytes, size_t length, PropertyListMutability mutability,
    PropertyListFormat* format)
{
    if (!bytes || length == 0 || length > std::numeric_limits<uint32_t>::max())
        return nullptr;
    const auto* input = static_cast<const uint8_t*>(bytes);
    Ref<Object> result;
    PropertyListFormat formatRead;
    switch (inputKind(input, length)) {
    case InputKind::Binary: {
        result = readBinaryPropertyList(input, length, mutability);
        formatRead = PropertyListFormat::Binary;
        break;
    }
    case InputKind::XML: {
        result = readXMLPropertyList(input, length, mutability);
        formatRead = PropertyListFormat::XML;
        break;
    }
    case InputKind::OldStyle:
        result = parseOldStylePropertyList(input, length, mutability);
        formatRead = PropertyListFormat::OpenStep;
        break;
    }
    if (result && format)
        *format = formatRead;
    return result;
}

Ref<Dictionary> PropertyList::dictionaryWithContentsOfFile(const String* path)
{
    if (!path || path->isEmpty())
        return nullptr;
    std::vector<uint8_t> contents;
    if (!readWholeFile(path->utf8(), contents))
        return nullptr;
    Ref<Object> root = propertyListWithBytes(contents.data(), contents.size());
    if (!root || root->typeID() != TypeIDs::Dictionary)
        return nullptr;
    return Ref<Dictionary>(static_cast<Dictionary*>(root.get()));
}

bool PropertyList::writeToFile(const Object* plist, const String* path, PropertyListFormat format, bool atomically)
{
    if (!path || path->isEmpty())
        return false;
    Ref<Data> data = dataWithPropertyList(plist, format);
    return data && writeFile(path->utf8(), data.get(), atomically);
}

} // namespace px
