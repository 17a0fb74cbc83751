// Storage, creation, conversion and editing of px::String.
#include <PXCore/foundation/String.h>

#include <PXCore/foundation/CFBase.h>
#include <PXCore/foundation/Data.h>
#include <PXCore/foundation/Exception.h>

#include "StringEncoding.h"
#include "TypeIDs.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <typeinfo>

namespace px {
namespace {

// The length is compared with the room left after the location, because adding location and length
// could overflow. In a string of 10, location 5 leaves 5, so any length above 5 fails. Location 10
// with length 0 is still valid.
bool isValidRange(Range range, Index length)
{
    return range.location >= 0 && range.length >= 0 && range.location <= length
        && range.length <= length - range.location;
}

// Kept apart from checkRange for callers that test an index themselves and report it in the form
// of a range.
void raiseRange(const char* operation, Range range, Index length)
{
    Exception::raise(NSRangeException, "-[__NSCFString %s]: Range {%ld, %ld} out of bounds; string length %ld",
        operation, range.location, range.length, length);
}

void checkRange(const char* operation, Range range, Index length)
{
    if (!isValidRange(range, length))
        raiseRange(operation, range, length);
}

// Callers use the pointer right after their null test, so they rely on raise not returning.
void raiseNullArgument(const char* operation)
{
    Exception::raise(NSInvalidArgumentException, "-[__NSCFString %s]: nil argument", operation);
}

// Frees a buffer that a string was given with its deallocator, for the cases
// in which the buffer does not end up inside a string.
void freeContents(const void* buffer, const Allocator* contentsDeallocator)
{
    if (buffer && contentsDeallocator)
        contentsDeallocator->deallocate(const_cast<void*>(buffer));
}

} // namespace

String::String(bool isMutable)
    : m_mutable(isMutable)
{
}

String::~String()
{
    // Without a deallocator the buffer belongs to somebody else and is left alone.
    if (m_contentsToFree && m_contentsDeallocator)
        m_contentsDeallocator->deallocate(const_cast<void*>(m_contentsToFree));
}

// allocate takes a block larger than sizeof(String) when there are inline characters. This unsized
// form keeps a delete expression from passing the object's size, which would not match the block.
void String::operator delete(void* pointer) { ::operator delete(pointer); }

// Puts the object and room for its characters into one block. Returns null for a negative or
// oversized capacity and when memory runs out. The characters start out uninitialised and m_length
// is left to the caller, which sets it after filling them.
Ref<String> String::allocate(bool isMutable, Index inlineCapacity)
{
    constexpr size_t maxCapacity = (std::numeric_limits<size_t>::max() - sizeof(String)) / sizeof(char16_t);
    // The limit keeps the byte count below from wrapping around to a small number.
    if (inlineCapacity < 0 || static_cast<size_t>(inlineCapacity) > maxCapacity)
        return nullptr;
    void* memory
        = ::operator new(sizeof(String) + static_cast<size_t>(inlineCapacity) * sizeof(char16_t), std::nothrow);
    if (!memory)
        return nullptr;
    Ref<String> string = adopt(new (memory) String(isMutable));
    // Readers go through m_characters wherever the text lives: in m_storage for a mutable string,
    // behind the object for an immutable one, or in a buffer given to withCharactersNoCopy.
    string->m_characters = isMutable ? string->m_storage.data() : string->inlineCharacters();
    return string;
}

// One shared immortal string stands for empty immutable results. Initialising a local static is
// thread-safe, so concurrent first calls still create a single object. withBorrowedBytes
// recognises it by its address, and since it is shared, no caller may attach a buffer to it.
String* String::empty()
{
    static String* const emptyString = [] {
        String* string = allocate(false, 0).leakRef();
        string->makeImmortal();
        return string;
    }();
    return emptyString;
}

// The result keeps a pointer to the literal and is never freed, so the literal has to last as long
// as the program. Null and empty literals give the shared empty string.
String* String::makeConstant(const char* utf8Literal)
{
    size_t length = utf8Literal ? std::strlen(utf8Literal) : 0;
    if (!length)
        return empty();
    // The byte count is enough room, since UTF-8 text never has fewer bytes than it has UTF-16
    // units: one to three bytes give one unit, four bytes give two.
    Ref<String> string = allocate(false, static_cast<Index>(length));
    Index count = string
        ? StringCodec::decodeUTF8(reinterpret_cast<const uint8_t*>(utf8Literal), length, string->inlineCharacters())
        : -1;
    // Literals are the program's own text; a malformed one is a bug, not input.
    if (count < 0)
        return empty();
    string->m_length = count;
    string->m_cString = utf8Literal;
    string->m_cStringEncoding = Encoding::UTF8;
    // The counts agree just for pure ASCII, as other characters take more bytes than units. "é!"
    // has 3 bytes but 2 units, so the flag is false.
    string->m_cStringIsASCII = static_cast<size_t>(count) == length;
    string->makeImmortal();
    return string.leakRef();
}

// ---- Creation ------------------------------------------------------------------

Ref<String> String::withCharacters(const char16_t* characters, Index length)
{
    // A null pointer is accepted together with length 0, which gives the empty string.
    if (length < 0 || (!characters && length))
        return nullptr;
    if (!length)
        return empty();
    Ref<String> string = allocate(false, length);
    if (!string)
        return nullptr;
    std::memcpy(string->inlineCharacters(), characters, static_cast<size_t>(length) * sizeof(char16_t));
    string->m_length = length;
    return string;
}

// A null result leaves the buffer with the caller. Otherwise a given deallocator frees it, at once
// for an empty string and in the destructor for others. Without a deallocator the buffer is
// borrowed and must outlive the string.
Ref<String> String::withCharactersNoCopy(const char16_t* characters, Index length, const Allocator* contentsDeallocator)
{
    if (length < 0 || (!characters && length))
        return nullptr;
    if (!length) {
        freeContents(characters, contentsDeallocator);
        return empty();
    }
    Ref<String> string = allocate(false, 0);
    if (!string)
        return nullptr;
    // Replaces the pointer to the inline characters, for which no room was allocated.
    string->m_characters = characters;
    string->m_length = length;
    if (contentsDeallocator) {
        string->m_contentsToFree = characters;
        string->m_contentsDeallocator = contentsDeallocator;
    }
    return string;
}

Ref<String> String::withUTF16(std::u16string_view characters)
{
    return withCharacters(characters.data(), static_cast<Index>(characters.size()));
}

Ref<String> String::decodeImmutable(
    const uint8_t* bytes, size_t length, StringEncoding encoding, bool isExternalRepresentation)
{
    // Tested before the length, so an unavailable encoding gives null even for empty input.
    if (!StringCodec::isAvailable(encoding))
        return nullptr;
    if (!length)
        return empty();
    size_t capacity = StringCodec::maxDecodedLength(length, encoding);
    // Every encoding needs at least a whole code unit's worth of bytes.
    if (!capacity || capacity > static_cast<size_t>(std::numeric_limits<Index>::max()))
        return nullptr;
    // Sized for the longest possible result; when fewer units come out, m_length is smaller and
    // the rest of the block stays unused.
    Ref<String> string = allocate(false, static_cast<Index>(capacity));
    if (!string)
        return nullptr;
    Index count = StringCodec::decode(bytes, length, encoding, isExternalRepresentation, string->inlineCharacters());
    // A negative count means the bytes could not be decoded. A count of zero is a success, and
    // returning the shared empty string here lets withBorrowedBytes compare by address.
    if (count <= 0)
        return count < 0 ? nullptr : Ref<String>(empty());
    string->m_length = count;
    return string;
}

Ref<String> String::withUTF8(std::string_view utf8)
{
    return decodeImmutable(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size(), Encoding::UTF8, false);
}

Ref<String> String::withBytes(const void* bytes, Index length, StringEncoding encoding, bool isExternalRepresentation)
{
    if (length < 0 || (!bytes && length))
        return nullptr;
    return decodeImmutable(
        static_cast<const uint8_t*>(bytes), static_cast<size_t>(length), encoding, isExternalRepresentation);
}

Ref<String> String::withCString(const char* cString, StringEncoding encoding)
{
    if (!cString)
        return nullptr;
    return decodeImmutable(reinterpret_cast<const uint8_t*>(cString), std::strlen(cString), encoding, false);
}

Ref<String> String::withPascalString(const unsigned char* pascalString, StringEncoding encoding)
{
    if (!pascalString)
        return nullptr;
    // The first byte holds the length, so the text has at most 255 bytes: the bytes 3, 'a', 'b',
    // 'c' give "abc".
    return decodeImmutable(pascalString + 1, pascalString[0], encoding, false);
}

// bytes is the text to decode and buffer is the allocation to free; they differ for Pascal
// strings. A null result leaves the buffer with the caller, as in withCharactersNoCopy.
Ref<String> String::withBorrowedBytes(const char* bytes, size_t length, StringEncoding encoding, const void* buffer,
    const Allocator* contentsDeallocator, bool isCString)
{
    Ref<String> string = decodeImmutable(reinterpret_cast<const uint8_t*>(bytes), length, encoding, false);
    if (!string)
        return nullptr;
    // The empty string is shared and immortal, so it can't take over a buffer. The buffer is freed
    // now, because no later destructor would do it.
    if (string.get() == empty()) {
        freeContents(buffer, contentsDeallocator);
        return string;
    }
    // The characters were decoded into the string; the caller's buffer is
    // kept for its 8-bit form and freed with the string.
    if (isCString) {
        // From here on cStringPtr can return the caller's bytes without converting, so they must
        // stay unchanged for the life of the string.
        string->m_cString = bytes;
        string->m_cStringEncoding = encoding;
        string->m_cStringIsASCII = StringCodec::isASCII(bytes, length);
    }
    if (contentsDeallocator) {
        string->m_contentsToFree = buffer;
        string->m_contentsDeallocator = contentsDeallocator;
    }
    return string;
}

Ref<String> String::withCStringNoCopy(
    const char* cString, StringEncoding encoding, const Allocator* contentsDeallocator)
{
    if (!cString)
        return nullptr;
    return withBorrowedBytes(cString, std::strlen(cString), encoding, cString, contentsDeallocator, true);
}

Ref<String> String::withPascalStringNoCopy(
    const unsigned char* pascalString, StringEncoding encoding, const Allocator* contentsDeallocator)
{
    if (!pascalString)
        return nullptr;
    // The text starts after the length byte, while the buffer to free starts with it. The last
    // argument is false because a Pascal string needs no terminating zero, so its bytes must not
    // be offered as a C string.
    return withBorrowedBytes(reinterpret_cast<const char*>(pascalString + 1), pascalString[0], encoding, pascalString,
        contentsDeallocator, false);
}

Ref<String> String::mutableString()
{
    Ref<String> string = allocate(true, 0);
    // Throws where the immutable factories return null, so callers can use the result without a
    // test.
    if (!string)
        throw std::bad_alloc();
    return string;
}

Ref<String> String::mutableWithUTF8(std::string_view utf8)
{
    Ref<String> string = mutableString();
    // Malformed input gives null instead of a partly filled string.
    if (!string->appendUTF8(utf8))
        return nullptr;
    return string;
}

Ref<String> String::copy() const
{
    // An immutable string can serve as its own copy. A mutable one is copied so that later edits
    // don't show in the result.
    if (!m_mutable)
        return Ref<String>(const_cast<String*>(this));
    return withCharacters(m_characters, m_length);
}

Ref<String> String::mutableCopy() const
{
    Ref<String> string = mutableString();
    string->m_storage.assign(m_characters, static_cast<size_t>(m_length));
    // Needed after the direct change to m_storage, as m_characters and m_length still describe the
    // empty string.
    string->storageDidChange();
    return string;
}

// ---- Contents ------------------------------------------------------------------

char16_t String::characterAtIndex(Index index) const
{
    // The length itself is out of range here, unlike in range checks, because a character has to
    // be there.
    if (index < 0 || index >= m_length)
        Exception::raise(NSRangeException, "-[__NSCFString characterAtIndex:]: Range or index out of bounds");
    return m_characters[index];
}

void String::getCharacters(char16_t* buffer, Range range) const
{
    checkRange("getCharacters:range:", range, m_length);
    // An empty range returns before the buffer is looked at, so the buffer may then be null.
    if (!range.length)
        return;
    if (!buffer)
        raiseNullArgument("getCharacters:range:");
    std::memcpy(buffer, m_characters + range.location, static_cast<size_t>(range.length) * sizeof(char16_t));
}

const char16_t* String::charactersPtr() const { return m_characters; }

// Returns kept 8-bit text or null, and never converts, so callers need another way, such as
// getCString, when it gives null.
const char* String::cStringPtr(StringEncoding encoding) const
{
    if (!m_cString)
        return nullptr;
    if (encoding == m_cStringEncoding)
        return m_cString;
    // Pure ASCII has the same bytes in every ASCII-based encoding.
    if (m_cStringIsASCII && StringCodec::isASCIICompatible(encoding)
        && StringCodec::isASCIICompatible(m_cStringEncoding))
        return m_cString;
    return nullptr;
}

std::string String::utf8() const
{
    std::string result;
    StringCodec::appendUTF8(result, m_characters, m_length);
    return result;
}

// Returns the number of characters converted, which can be less than the range holds. A null
// buffer is allowed and measures the bytes needed, the way dataUsingEncoding calls the same
// encoder.
Index String::getBytes(Range range, StringEncoding encoding, uint8_t lossByte, bool isExternalRepresentation,
    uint8_t* buffer, Index maxBufferLength, Index* usedBufferLength) const
{
    // Cleared first, so a refused call also reports zero bytes.
    if (usedBufferLength)
        *usedBufferLength = 0;
    if (!isValidRange(range, m_length) || !StringCodec::isAvailable(encoding) || (buffer && maxBufferLength <= 0))
        return 0;
    StringCodec::EncodeResult result = StringCodec::encode(m_characters + range.location, range.length, encoding,
        lossByte, isExternalRepresentation, buffer, maxBufferLength);
    if (usedBufferLength)
        *usedBufferLength = result.bytesUsed;
    return result.charactersConverted;
}

Ref<Data> String::dataUsingEncoding(StringEncoding encoding, uint8_t lossByte, bool isExternalRepresentation) const
{
    if (!StringCodec::isAvailable(encoding))
        return nullptr;
    // The first pass has no buffer and only measures; the second writes into a block of exactly
    // that size. Both must get the same arguments, or the size would not fit.
    StringCodec::EncodeResult measured
        = StringCodec::encode(m_characters, m_length, encoding, lossByte, isExternalRepresentation, nullptr, 0);
    // Text that can't be converted completely gives null, never a shortened result.
    if (measured.charactersConverted != m_length)
        return nullptr;
    if (!measured.bytesUsed)
        return Data::data();
    auto* buffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(measured.bytesUsed)));
    if (!buffer)
        return nullptr;
    StringCodec::encode(
        m_characters, m_length, encoding, lossByte, isExternalRepresentation, buffer, measured.bytesUsed);
    Ref<Data> data = Data::withBytesNoCopy(buffer, measured.bytesUsed, true);
    // On success the data object has taken over the buffer; if none was created, it still has to
    // be freed here.
    if (!data)
        std::free(buffer);
    return data;
}

bool String::getCString(char* buffer, Index bufferSize, StringEncoding encoding) const
{
    if (!buffer || bufferSize <= 0 || !StringCodec::isAvailable(encoding))
        return false;
    // One byte is held back for the terminator, so "abc" in ASCII needs a buffer of 4.
    StringCodec::EncodeResult result = StringCodec::encode(
        m_characters, m_length, encoding, 0, false, reinterpret_cast<uint8_t*>(buffer), bufferSize - 1);
    // Everything fits or the call fails. A failed conversion leaves an empty C string, so the
    // caller doesn't see part of the text.
    if (result.charactersConverted != m_length) {
        buffer[0] = '\0';
        return false;
    }
    buffer[result.bytesUsed] = '\0';
    return true;
}

bool String::isEncodingAvailable(StringEncoding encoding) { return StringCodec::isAvailable(encoding); }

// ---- Editing -------------------------------------------------------------------

void String::raiseIfImmutable() const
{
    if (!m_mutable)
        Exception::raise(NSInvalidArgumentException, "Attempt to mutate immutable object");
}

// Must follow each change to m_storage, which may have moved its characters. The 8-bit text no
// longer matches and is dropped; its ASCII flag can stay, because cStringPtr tests the pointer
// first. No cached hash needs clearing, since hash stores none for a mutable string.
void String::storageDidChange()
{
    m_characters = m_storage.data();
    m_length = static_cast<Index>(m_storage.size());
    m_cString = nullptr;
    m_cStringEncoding = Encoding::Invalid;
}

// The common path for replacing, appending, inserting and setting. All checks come before the
// change, so a call they reject leaves the string as it was.
void String::replaceCharacters(Range range, const char16_t* characters, Index length)
{
    raiseIfImmutable();
    checkRange("replaceCharactersInRange:withString:", range, m_length);
    if (length < 0 || (!characters && length))
        raiseNullArgument("replaceCharactersInRange:withString:");
    // std::u16string::replace copes with `characters` pointing into this string.
    m_storage.replace(static_cast<size_t>(range.location), static_cast<size_t>(range.length), characters,
        static_cast<size_t>(length));
    storageDidChange();
}

void String::replaceCharacters(Range range, const String* replacement)
{
    raiseIfImmutable();
    if (!replacement)
        raiseNullArgument("replaceCharactersInRange:withString:");
    replaceCharacters(range, replacement->m_characters, replacement->m_length);
}

void String::appendCharacters(const char16_t* characters, Index length)
{
    // An empty range at the end makes the replacement an append.
    replaceCharacters({ m_length, 0 }, characters, length);
}

void String::appendString(const String* string)
{
    // Repeats the check in replaceCharacters so that an immutable string is reported ahead of a
    // null argument.
    raiseIfImmutable();
    if (!string)
        raiseNullArgument("appendString:");
    replaceCharacters({ m_length, 0 }, string->m_characters, string->m_length);
}

bool String::appendUTF8(std::string_view utf8)
{
    raiseIfImmutable();
    size_t oldLength = m_storage.size();
    // Decodes straight into the string. The byte count is the most units that can come out, and
    // the surplus is cut off below: 3 units plus the 2 bytes of "é" grow to 5, decoding gives 1,
    // and 4 remain.
    m_storage.resize(oldLength + utf8.size());
    Index count = StringCodec::decodeUTF8(
        reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size(), m_storage.data() + oldLength);
    // Malformed input cuts the string back to its old length, so a false result means nothing was
    // appended.
    m_storage.resize(oldLength + static_cast<size_t>(count < 0 ? 0 : count));
    // Needed after a failure as well, because growing may have moved the characters.
    storageDidChange();
    return count >= 0;
}

void String::insertString(const String* string, Index index)
{
    raiseIfImmutable();
    if (!string)
        raiseNullArgument("insertString:atIndex:");
    // Tested here, although replaceCharacters would catch it too, so that the message names this
    // operation. An index equal to the length appends.
    if (index < 0 || index > m_length)
        raiseRange("insertString:atIndex:", { index, 0 }, m_length);
    replaceCharacters({ index, 0 }, string->m_characters, string->m_length);
}

void String::deleteCharacters(Range range)
{
    raiseIfImmutable();
    checkRange("deleteCharactersInRange:", range, m_length);
    m_storage.erase(static_cast<size_t>(range.location), static_cast<size_t>(range.length));
    storageDidChange();
}

void String::setString(const String* string)
{
    raiseIfImmutable();
    if (!string)
        raiseNullArgument("setString:");
    replaceCharacters({ 0, m_length }, string->m_characters, string->m_length);
}

// ---- Derived strings -------------------------------------------------------------

Ref<String> String::substring(Range range) const
{
    checkRange("substringWithRange:", range, m_length);
    // A valid range as long as the string has to start at 0, so it covers everything, and an
    // immutable string can stand for itself. Other ranges are copied and don't keep the original
    // alive.
    if (!m_mutable && range.length == m_length)
        return Ref<String>(const_cast<String*>(this));
    return withCharacters(m_characters + range.location, range.length);
}

Ref<String> String::substringFromIndex(Index index) const
{
    // Has to come before the subtraction below, so that a bad index is reported as given and not
    // as a computed range.
    if (index < 0 || index > m_length)
        raiseRange("substringFromIndex:", { index, 0 }, m_length);
    return substring({ index, m_length - index });
}

Ref<String> String::substringToIndex(Index index) const
{
    if (index < 0 || index > m_length)
        raiseRange("substringToIndex:", { 0, index }, m_length);
    return substring({ 0, index });
}

Ref<String> String::stringByAppendingString(const String* other) const
{
    if (!other)
        raiseNullArgument("stringByAppendingString:");
    // Goes through copy and doesn't return this directly, since either string may be mutable and
    // the result must not change with it.
    if (!other->m_length)
        return copy();
    if (!m_length)
        return other->copy();
    // Written as a subtraction because the sum of the two lengths could overflow.
    if (m_length > std::numeric_limits<Index>::max() - other->m_length)
        return nullptr;
    Ref<String> string = allocate(false, m_length + other->m_length);
    if (!string)
        return nullptr;
    std::memcpy(string->inlineCharacters(), m_characters, static_cast<size_t>(m_length) * sizeof(char16_t));
    std::memcpy(string->inlineCharacters() + m_length, other->m_characters,
        static_cast<size_t>(other->m_length) * sizeof(char16_t));
    string->m_length = m_length + other->m_length;
    return string;
}

// ---- Object ----------------------------------------------------------------------

Ref<String> String::description() const { return Ref<String>(const_cast<String*>(this)); }

bool String::isEqual(const Object* other) const
{
    if (other == this)
        return true;
    // The exact type is required, so an instance of a String subclass is unequal even with the
    // same text. The test also makes the cast below valid.
    if (!other || typeid(*other) != typeid(String))
        return false;
    auto* string = static_cast<const String*>(other);
    if (string->m_length != m_length)
        return false;
    // Two cached hashes that differ settle it without reading the characters.
    HashCode hash = m_hash.load(std::memory_order_relaxed);
    HashCode otherHash = string->m_hash.load(std::memory_order_relaxed);
    // Zero means that no hash is cached, which holds for a mutable string at all times, so the
    // characters then have to decide.
    if (hash && otherHash && hash != otherHash)
        return false;
    // Compares code units without normalising, so a precomposed "é" differs from "e" followed by a
    // combining accent.
    return !std::memcmp(m_characters, string->m_characters, static_cast<size_t>(m_length) * sizeof(char16_t));
}

HashCode String::hash() const
{
    // The text can change between calls, so the hash is worked out anew and not stored. Mutable
    // and immutable strings with the same text still hash alike.
    if (m_mutable)
        return hashCharacters(m_characters, m_length);
    HashCode hash = m_hash.load(std::memory_order_relaxed);
    if (!hash) {
        // Racing threads compute the same value; either store is fine.
        hash = hashCharacters(m_characters, m_length);
        m_hash.store(hash, std::memory_order_relaxed);
    }
    return hash;
}

const char* String::className() const { return "__NSCFString"; }

TypeID String::typeID() const { return TypeIDs::String; }

TypeID String::staticTypeID() { return TypeIDs::String; }

// A multiply-and-fold hash over the code units' bytes, 16 bytes per step.
HashCode hashCharacters(const char16_t* characters, Index length)
{
    constexpr uint64_t secret0 = 0xa0761d6478bd642full;
    constexpr uint64_t secret1 = 0xe7037ed1a0b428dbull;
    constexpr uint64_t secret2 = 0x8ebc6af09c88c6e3ull;
    constexpr uint64_t secret3 = 0x589965cc75374cc3ull;
    // Multiplies to 128 bits and XORs the two halves, so the high bits of the product also reach
    // the result: for 2^32 times 2^32 the low half is 0, the high half is 1, and the result is 1.
    auto fold = [](uint64_t a, uint64_t b) {
        unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
        return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
    };
    // memcpy is used because the characters needn't be aligned for a 64-bit load. Bytes are taken
    // in the machine's own order, so hashes can differ between platforms and shouldn't be stored
    // or exchanged.
    auto read64 = [](const uint8_t* p) {
        uint64_t value;
        std::memcpy(&value, p, 8);
        return value;
    };
    auto read32 = [](const uint8_t* p) {
        uint32_t value;
        std::memcpy(&value, p, 4);
        return static_cast<uint64_t>(value);
    };

    // Null and empty input share one nonzero value, which can therefore be cached like any other
    // hash.
    if (!characters || length <= 0)
        return secret3;
    const auto* p = reinterpret_cast<const uint8_t*>(characters);
    size_t byteLength = static_cast<size_t>(length) * sizeof(char16_t);
    uint64_t seed = fold(secret0, secret1);
    uint64_t a;
    uint64_t b;
    if (byteLength <= 16) {
        if (byteLength >= 4) {
            // Four reads, overlapping where needed, cover 4 to 16 bytes without reading outside
            // them. For 10 bytes middle is 4: a takes bytes 0-3 and 4-7, b takes 6-9 and 2-5. For
            // 6 bytes middle is 0, and the reads at 0 and 2 cover everything.
            size_t middle = (byteLength >> 3) << 2;
            a = read32(p) << 32 | read32(p + middle);
            b = read32(p + byteLength - 4) << 32 | read32(p + byteLength - 4 - middle);
        } else {
            // A single code unit.
            a = static_cast<uint64_t>(p[0]) | static_cast<uint64_t>(p[1]) << 8;
            b = 0;
        }
    } else {
        size_t left = byteLength;
        // Long input runs through three independent seeds, 16 bytes each per round, which are
        // merged afterwards. The loop needs more than 48 bytes to go round again, so at least one
        // code unit is left for the steps below.
        if (left > 48) {
            uint64_t seed1 = seed;
            uint64_t seed2 = seed;
            do {
                seed = fold(read64(p) ^ secret1, read64(p + 8) ^ seed);
                seed1 = fold(read64(p + 16) ^ secret2, read64(p + 24) ^ seed1);
                seed2 = fold(read64(p + 32) ^ secret3, read64(p + 40) ^ seed2);
                p += 48;
                left -= 48;
            } while (left > 48);
            seed ^= seed1 ^ seed2;
        }
        // Leaves 1 to 16 bytes for the final reads. Those may reach back before p, which is within
        // the input because this branch has more than 16 bytes. For 100 bytes, two long rounds
        // leave p at 96 with 4 left, and the final reads cover bytes 84 to 99.
        while (left > 16) {
            seed = fold(read64(p) ^ secret1, read64(p + 8) ^ seed);
            p += 16;
            left -= 16;
        }
        // The last 16 bytes, overlapping what came before when fewer are left.
        a = read64(p + left - 16);
        b = read64(p + left - 8);
    }
    unsigned __int128 product = static_cast<unsigned __int128>(a ^ secret1) * (b ^ seed);
    // The byte length is mixed in because different lengths can give the same a and b: one zero
    // unit and two zero units both read as 0, but enter here with 2 and 4.
    uint64_t hash
        = fold(static_cast<uint64_t>(product) ^ secret0 ^ byteLength, static_cast<uint64_t>(product >> 64) ^ secret1);
    // 0 marks an uncached hash.
    return hash ? hash : 1;
}

} // namespace px
