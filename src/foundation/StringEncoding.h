// Conversion between UTF-16 and the string encodings the library supports.
// UTF-8, ASCII, ISO Latin 1, UTF-16 and UTF-32 are converted here directly;
// the other 8-bit encodings go through ICU converters.
//
// All functions are safe to call from any thread (ICU converters are kept per
// thread).
#pragma once

#include <PXCore/foundation/Base.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace px::StringCodec {

bool isAvailable(StringEncoding encoding);

// The most UTF-16 code units that decoding `byteLength` bytes in `encoding`
// can produce: the size of the buffer decode() needs.
size_t maxDecodedLength(size_t byteLength, StringEncoding encoding);

// Decodes `bytes` into `output`, which has room for maxDecodedLength() code
// units. Returns the number of code units written, or -1 when the bytes are
// not valid in `encoding` or the encoding is not available. With
// `externalRepresentation`, or always for the byte-order-neutral UTF-16 and
// UTF-32 forms, a leading byte-order mark chooses the byte order and is not
// part of the result.
Index decode(
    const uint8_t* bytes, size_t length, StringEncoding encoding, bool externalRepresentation, char16_t* output);

// Decodes UTF-8 strictly (no overlong forms, surrogates or values above
// U+10FFFF); `output` has room for `length` code units. -1 when invalid.
Index decodeUTF8(const uint8_t* bytes, size_t length, char16_t* output);

struct EncodeResult {
    Index charactersConverted = 0; // UTF-16 code units consumed
    Index bytesUsed = 0; // bytes written, or needed when measuring
};

// Encodes `characters` into `encoding`. Stops before the first character the
// encoding cannot represent when `lossByte` is 0, and otherwise writes
// `lossByte` in its place. Stops before a character that does not fit in
// `maxBufferLength`; with a null `buffer` it only measures and has no limit.
// With `externalRepresentation` the UTF-16 and UTF-32 forms begin with a
// byte-order mark in host order.
EncodeResult encode(const char16_t* characters, Index length, StringEncoding encoding, uint8_t lossByte,
    bool externalRepresentation, uint8_t* buffer, Index maxBufferLength);

// Appends the UTF-8 form of `characters`; an unpaired surrogate becomes U+FFFD.
void appendUTF8(std::string& output, const char16_t* characters, Index length);

// Whether every byte (or code unit) is below 0x80.
bool isASCII(const char* bytes, size_t length);
bool isASCII(const char16_t* characters, size_t length);

// Whether a pure-ASCII text has the same bytes in `encoding` (the 8-bit
// encodings and UTF-8).
bool isASCIICompatible(StringEncoding encoding);

} // namespace px::StringCodec
