/*
 * Turns bytes in a supported encoding into UTF-16 and back, working on caller-supplied buffers.
 * decode() strips a byte-order mark where one applies and passes the bytes to a per-encoding
 * routine, which writes to a buffer sized by maxDecodedLength() without checking its bounds.
 * encode() copies runs of plain 8-bit text directly and sends the remaining characters one at a
 * time through characterAt(), encodeCharacter() and put(), so it stops on a character boundary.
 * Encodings with no case of their own reach ICU through converters cached per thread, the one
 * piece of shared state here.
 */
#include "StringEncoding.h"

#include <PXCore/foundation/String.h>

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <bit>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace px::StringCodec {
namespace {

// Known at compile time. It settles the byte order of the neutral UTF-16 and UTF-32 forms when no
// mark does, and tells decodeUTF16() when it can copy units unchanged.
constexpr bool hostIsBigEndian = std::endian::native == std::endian::big;

// The mask keeps the top six bits, so this matches D800 to DBFF; the low test below matches DC00
// to DFFF.
bool isHighSurrogate(char16_t c) { return (c & 0xFC00) == 0xD800; }
bool isLowSurrogate(char16_t c) { return (c & 0xFC00) == 0xDC00; }

// The ICU converter names of the encodings that are not converted here.
const char* icuConverterName(StringEncoding encoding)
{
    switch (encoding) {
    case Encoding::MacRoman:
        return "macintosh";
    case Encoding::WindowsLatin1:
        return "windows-1252";
    // A null name is how the ICU paths learn that an encoding is unsupported; decoding then
    // returns -1 and encoding treats each character as unrepresentable.
    default:
        return nullptr;
    }
}

// Converters are not thread-safe and cost a lookup to open, so each thread
// keeps one per encoding for its lifetime.
class ThreadConverters {
public:
    // Runs at thread exit for the thread_local instance, so a converter pointer must not outlive
    // the thread that obtained it.
    ~ThreadConverters()
    {
        for (auto& entry : m_entries) {
            if (entry.converter)
                ucnv_close(entry.converter);
        }
    }

    UConverter* converter(StringEncoding encoding)
    {
        for (auto& entry : m_entries) {
            if (entry.converter && entry.encoding == encoding) {
                // A conversion that stopped on an error can leave pending input in the converter.
                // Resetting it here keeps that state out of the next, unrelated call.
                ucnv_reset(entry.converter);
                return entry.converter;
            }
        }
        const char* name = icuConverterName(encoding);
        if (!name)
            return nullptr;
        UErrorCode status = U_ZERO_ERROR;
        UConverter* converter = ucnv_open(name, &status);
        if (U_FAILURE(status))
            return nullptr;
        // Unmappable characters and invalid bytes stop the conversion; the
        // callers decide what a stop means.
        ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        // Slots fill from the front and are not released before the thread ends. The table needs
        // at least as many slots as icuConverterName() has names.
        for (auto& entry : m_entries) {
            if (!entry.converter) {
                entry = { encoding, converter };
                return converter;
            }
        }
        // With no free slot nothing would own the new converter, so it is closed rather than
        // leaked and the encoding is reported as unavailable.
        ucnv_close(converter);
        return nullptr;
    }

private:
    struct Entry {
        StringEncoding encoding = Encoding::Invalid;
        UConverter* converter = nullptr;
    };
    Entry m_entries[4];
};

UConverter* threadConverter(StringEncoding encoding)
{
    // Constructed on a thread's first call. Since the instance is never shared between threads,
    // the lookup and the converters need no lock.
    thread_local ThreadConverters converters;
    return converters.converter(encoding);
}

// Builds the unit from single bytes, so `bytes` needs no alignment. The bytes 00 41 give 0x0041
// when read big-endian and 0x4100 otherwise.
uint16_t readUnit(const uint8_t* bytes, bool bigEndian)
{
    return bigEndian ? static_cast<uint16_t>(bytes[0] << 8 | bytes[1])
                     : static_cast<uint16_t>(bytes[1] << 8 | bytes[0]);
}

uint32_t readUnit32(const uint8_t* bytes, bool bigEndian)
{
    // The casts come before the shifts because a plain uint8_t promotes to int, where shifting
    // 0x80 or more by 24 bits would not fit.
    if (bigEndian)
        return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    return uint32_t(bytes[3]) << 24 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[1]) << 8 | bytes[0];
}

// Surrogates are not checked for pairing, so an unpaired one passes through to the output. An odd
// byte count is refused before anything is written.
Index decodeUTF16(
    const uint8_t* bytes, size_t length, StringEncoding encoding, bool externalRepresentation, char16_t* output)
{
    if (length % 2)
        return -1;
    bool bigEndian = encoding == Encoding::UTF16BE || (encoding == Encoding::UTF16 && hostIsBigEndian);
    // For UTF16BE and UTF16LE a mark counts only in an external representation; there it overrides
    // the order the encoding names. Otherwise FE FF stays in the text as U+FEFF.
    if (encoding == Encoding::UTF16 || externalRepresentation) {
        if (length >= 2 && ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0xFF && bytes[1] == 0xFE))) {
            bigEndian = bytes[0] == 0xFE;
            bytes += 2;
            length -= 2;
        }
    }
    size_t count = length / 2;
    // Units already in host order are copied as a block; memcpy also copes with input that is not
    // aligned for char16_t.
    if (bigEndian == hostIsBigEndian) {
        std::memcpy(output, bytes, length);
    } else {
        for (size_t i = 0; i < count; ++i)
            output[i] = readUnit(bytes + 2 * i, bigEndian);
    }
    return static_cast<Index>(count);
}

// The only UTF-32 form is byte-order neutral, so a mark is always honoured.
Index decodeUTF32(const uint8_t* bytes, size_t length, char16_t* output)
{
    if (length % 4)
        return -1;
    bool bigEndian = hostIsBigEndian;
    if (length >= 4) {
        // Reading big-endian whatever the host makes the two marks distinct constants: 00 00 FE FF
        // reads as 0x0000FEFF and FF FE 00 00 as 0xFFFE0000.
        uint32_t first = readUnit32(bytes, true);
        if (first == 0x0000FEFF || first == 0xFFFE0000) {
            bigEndian = first == 0x0000FEFF;
            bytes += 4;
            length -= 4;
        }
    }
    char16_t* out = output;
    for (size_t i = 0; i < length; i += 4) {
        uint32_t value = readUnit32(bytes + i, bigEndian);
        // Surrogate values are refused because written as single units they could not be told from
        // halves of a real pair. Units stored before the failure stay in `output`, so its content
        // means nothing after -1.
        if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return -1;
        if (value < 0x10000) {
            *out++ = static_cast<char16_t>(value);
        } else {
            // Subtracting 0x10000 leaves at most 20 bits, ten for each half. U+1F600 becomes
            // 0xF600, whose upper bits 0x3D give D83D and lower bits 0x200 give DE00.
            value -= 0x10000;
            *out++ = static_cast<char16_t>(0xD800 | (value >> 10));
            *out++ = static_cast<char16_t>(0xDC00 | (value & 0x3FF));
        }
    }
    return out - output;
}

Index decodeWithICU(const uint8_t* bytes, size_t length, StringEncoding encoding, char16_t* output)
{
    UConverter* converter = threadConverter(encoding);
    if (!converter)
        return -1;
    const char* source = reinterpret_cast<const char*>(bytes);
    UChar* target = output;
    UErrorCode status = U_ZERO_ERROR;
    // The flush argument is true because the whole input is given at once, so a sequence cut off
    // at the end is an error instead of being held for a later call. ICU advances `target`, which
    // yields the count returned below.
    ucnv_toUnicode(converter, &target, output + maxDecodedLength(length, encoding), &source, source + length, nullptr,
        true, &status);
    if (U_FAILURE(status))
        return -1;
    return target - output;
}

// Writes `count` bytes of one character if they fit; false when they do not.
bool put(uint8_t* buffer, Index maxBufferLength, EncodeResult& result, const uint8_t* bytes, Index count)
{
    if (buffer) {
        // Comparing against the remaining room, rather than adding first, keeps the sum from
        // overflowing. A refused character leaves `result` untouched, so no partial character is
        // ever counted or written.
        if (maxBufferLength - result.bytesUsed < count)
            return false;
        std::memcpy(buffer + result.bytesUsed, bytes, static_cast<size_t>(count));
    }
    result.bytesUsed += count;
    return true;
}

// The length of the character starting at `index` (2 for a surrogate pair)
// and its code point; an unpaired surrogate is returned as itself.
Index characterAt(const char16_t* characters, Index length, Index index, char32_t& codePoint)
{
    char16_t c = characters[index];
    // The bounds test comes before the read of the next unit, so a high surrogate at the very end
    // is treated as unpaired.
    if (isHighSurrogate(c) && index + 1 < length && isLowSurrogate(characters[index + 1])) {
        // Inverse of the split used when decoding: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
        // = 0x1F600.
        codePoint = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (characters[index + 1] - 0xDC00);
        return 2;
    }
    codePoint = c;
    return 1;
}

bool isSurrogate(char32_t codePoint) { return codePoint >= 0xD800 && codePoint <= 0xDFFF; }

// Needs room for four bytes and a code point up to U+10FFFF. It does not reject surrogates, so
// callers filter or replace them first. U+20AC takes the three-byte branch and gives E2 82 AC.
Index utf8Bytes(char32_t codePoint, uint8_t* out)
{
    if (codePoint < 0x80) {
        out[0] = static_cast<uint8_t>(codePoint);
        return 1;
    }
    if (codePoint < 0x800) {
        out[0] = static_cast<uint8_t>(0xC0 | (codePoint >> 6));
        out[1] = static_cast<uint8_t>(0x80 | (codePoint & 0x3F));
        return 2;
    }
    if (codePoint < 0x10000) {
        out[0] = static_cast<uint8_t>(0xE0 | (codePoint >> 12));
        out[1] = static_cast<uint8_t>(0x80 | ((codePoint >> 6) & 0x3F));
        out[2] = static_cast<uint8_t>(0x80 | (codePoint & 0x3F));
        return 3;
    }
    out[0] = static_cast<uint8_t>(0xF0 | (codePoint >> 18));
    out[1] = static_cast<uint8_t>(0x80 | ((codePoint >> 12) & 0x3F));
    out[2] = static_cast<uint8_t>(0x80 | ((codePoint >> 6) & 0x3F));
    out[3] = static_cast<uint8_t>(0x80 | (codePoint & 0x3F));
    return 4;
}

// The bytes of one character in `encoding`; 0 when it cannot be represented.
Index encodeCharacter(char32_t codePoint, StringEncoding encoding, uint8_t* out)
{
    switch (encoding) {
    case Encoding::ASCII:
    case Encoding::ISOLatin1:
        // Surrogates lie above both limits, so this one comparison rejects them too.
        if (codePoint >= (encoding == Encoding::ASCII ? 0x80u : 0x100u))
            return 0;
        out[0] = static_cast<uint8_t>(codePoint);
        return 1;
    case Encoding::UTF8:
        return isSurrogate(codePoint) ? 0 : utf8Bytes(codePoint, out);
    case Encoding::UTF16:
    case Encoding::UTF16BE:
    case Encoding::UTF16LE: {
        // Unlike the UTF-8 and UTF-32 cases, an unpaired surrogate is accepted here and written as
        // its own unit, which mirrors decodeUTF16() and lets such text survive a round trip.
        bool bigEndian = encoding == Encoding::UTF16BE || (encoding == Encoding::UTF16 && hostIsBigEndian);
        char16_t units[2];
        Index count = 1;
        if (codePoint < 0x10000) {
            units[0] = static_cast<char16_t>(codePoint);
        } else {
            units[0] = static_cast<char16_t>(0xD800 | ((codePoint - 0x10000) >> 10));
            units[1] = static_cast<char16_t>(0xDC00 | ((codePoint - 0x10000) & 0x3FF));
            count = 2;
        }
        for (Index i = 0; i < count; ++i) {
            out[2 * i] = static_cast<uint8_t>(bigEndian ? units[i] >> 8 : units[i] & 0xFF);
            out[2 * i + 1] = static_cast<uint8_t>(bigEndian ? units[i] & 0xFF : units[i] >> 8);
        }
        return 2 * count;
    }
    case Encoding::UTF32: {
        if (isSurrogate(codePoint))
            return 0;
        uint32_t value = codePoint;
        // Copied in host byte order, which is what decodeUTF32() assumes when it finds no mark.
        std::memcpy(out, &value, 4);
        return 4;
    }
    default: {
        UConverter* converter = threadConverter(encoding);
        if (!converter || isSurrogate(codePoint))
            return 0;
        UChar source[2];
        int32_t sourceLength = 0;
        if (codePoint < 0x10000) {
            source[sourceLength++] = static_cast<UChar>(codePoint);
        } else {
            source[sourceLength++] = static_cast<UChar>(0xD800 | ((codePoint - 0x10000) >> 10));
            source[sourceLength++] = static_cast<UChar>(0xDC00 | ((codePoint - 0x10000) & 0x3FF));
        }
        char* target = reinterpret_cast<char*>(out);
        const UChar* sourcePointer = source;
        UErrorCode status = U_ZERO_ERROR;
        // The limit of 8 must match the size of the array encode() passes as `out`. The stop
        // callback turns an unmappable character into a failure status, reported as 0 like in the
        // other cases.
        ucnv_fromUnicode(converter, &target, target + 8, &sourcePointer, source + sourceLength, nullptr, true, &status);
        if (U_FAILURE(status))
            return 0;
        return target - reinterpret_cast<char*>(out);
    }
    }
}

// The byte-order mark of the external representation, in host order.
Index byteOrderMark(StringEncoding encoding, uint8_t* out)
{
    if (encoding == Encoding::UTF16) {
        char16_t mark = 0xFEFF;
        std::memcpy(out, &mark, 2);
        return 2;
    }
    if (encoding == Encoding::UTF32) {
        uint32_t mark = 0xFEFF;
        std::memcpy(out, &mark, 4);
        return 4;
    }
    // UTF-8 and the forms with a fixed byte order get no mark, even in an external representation.
    return 0;
}

} // namespace

bool isAvailable(StringEncoding encoding)
{
    switch (encoding) {
    case Encoding::UTF8:
    case Encoding::ASCII:
    case Encoding::ISOLatin1:
    case Encoding::UTF16:
    case Encoding::UTF16BE:
    case Encoding::UTF16LE:
    case Encoding::UTF32:
        return true;
    default:
        // This may open the converter and leave it in the calling thread's cache, where a later
        // conversion on the same thread finds it.
        return icuConverterName(encoding) && threadConverter(encoding);
    }
}

bool isASCIICompatible(StringEncoding encoding)
{
    switch (encoding) {
    case Encoding::UTF8:
    case Encoding::ASCII:
    case Encoding::ISOLatin1:
    case Encoding::MacRoman:
    case Encoding::WindowsLatin1:
        return true;
    // UTF-16 and UTF-32 land here because they store an ASCII character in two or four bytes, as
    // do encodings this switch does not know.
    default:
        return false;
    }
}

size_t maxDecodedLength(size_t byteLength, StringEncoding encoding)
{
    switch (encoding) {
    case Encoding::UTF8:
    case Encoding::ASCII:
    case Encoding::ISOLatin1:
        // UTF-8 never yields more units than bytes: its longest form, four bytes, becomes a pair
        // of two units.
        return byteLength;
    case Encoding::UTF16:
    case Encoding::UTF16BE:
    case Encoding::UTF16LE:
        return byteLength / 2;
    case Encoding::UTF32:
        // Each four-byte value may need a surrogate pair, so 8 bytes allow for 4 units.
        return byteLength / 4 * 2;
    default:
        // An 8-bit encoding gives at most a surrogate pair per byte.
        return byteLength * 2;
    }
}

Index decodeUTF8(const uint8_t* bytes, size_t length, char16_t* output)
{
    const uint8_t* s = bytes;
    const uint8_t* end = bytes + length;
    char16_t* out = output;
    while (s < end) {
#if defined(__SSE2__)
        // Widens 16 ASCII bytes at a time. Storing 16 units stays within `output` because the
        // units written so far never exceed the bytes consumed. After a non-ASCII sequence is
        // decoded below, the outer loop tries this path again.
        while (end - s >= 16) {
            __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
            // The mask collects the top bit of each byte, so a nonzero value means at least one
            // byte is not ASCII and the chunk is left to the scalar code.
            if (_mm_movemask_epi8(chunk))
                break;
            __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(chunk, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(chunk, zero));
            s += 16;
            out += 16;
        }
        // The inner loop can consume the input exactly; without this test the read of the lead
        // byte would go past the end.
        if (s == end)
            break;
#endif
        uint8_t lead = *s;
        if (lead < 0x80) {
            *out++ = lead;
            ++s;
            continue;
        }
        size_t left = static_cast<size_t>(end - s);
        if (lead < 0xC2) // a continuation byte, or an overlong two-byte form
            return -1;
        if (lead < 0xE0) {
            // The remaining length is tested first, so a sequence cut off by the end of input
            // fails without reading beyond it. The longer forms below rely on the same order.
            if (left < 2 || (s[1] & 0xC0) != 0x80)
                return -1;
            *out++ = static_cast<char16_t>((lead & 0x1F) << 6 | (s[1] & 0x3F));
            s += 2;
            continue;
        }
        if (lead < 0xF0) {
            // E0 must not be overlong; ED must not encode a surrogate.
            uint8_t low = lead == 0xE0 ? 0xA0 : 0x80;
            // The second byte's range does the checking: E0 A0 80 is U+0800, the first value
            // needing three bytes, and ED 9F BF is U+D7FF, the last before the surrogates.
            uint8_t high = lead == 0xED ? 0x9F : 0xBF;
            if (left < 3 || s[1] < low || s[1] > high || (s[2] & 0xC0) != 0x80)
                return -1;
            *out++ = static_cast<char16_t>((lead & 0x0F) << 12 | (s[1] & 0x3F) << 6 | (s[2] & 0x3F));
            s += 3;
            continue;
        }
        if (lead < 0xF5) {
            // F0 must not be overlong; F4 must stay at or below U+10FFFF.
            uint8_t low = lead == 0xF0 ? 0x90 : 0x80;
            // F0 90 80 80 is U+10000, the first value needing four bytes, and F4 8F BF BF is
            // U+10FFFF, the last code point.
            uint8_t high = lead == 0xF4 ? 0x8F : 0xBF;
            if (left < 4 || s[1] < low || s[1] > high || (s[2] & 0xC0) != 0x80 || (s[3] & 0xC0) != 0x80)
                return -1;
            char32_t codePoint = char32_t(lead & 0x07) << 18 | char32_t(s[1] & 0x3F) << 12 | char32_t(s[2] & 0x3F) << 6
                | (s[3] & 0x3F);
            codePoint -= 0x10000;
            *out++ = static_cast<char16_t>(0xD800 | (codePoint >> 10));
            *out++ = static_cast<char16_t>(0xDC00 | (codePoint & 0x3FF));
            s += 4;
            continue;
        }
        return -1;
    }
    return out - output;
}

Index decode(
    const uint8_t* bytes, size_t length, StringEncoding encoding, bool externalRepresentation, char16_t* output)
{
    switch (encoding) {
    case Encoding::UTF8:
        // Without `externalRepresentation` these three bytes are decoded like others and appear in
        // the result as U+FEFF.
        if (externalRepresentation && length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
            bytes += 3;
            length -= 3;
        }
        return decodeUTF8(bytes, length, output);
    case Encoding::ASCII:
        for (size_t i = 0; i < length; ++i) {
            // Characters before the offending byte have already been stored, so after -1 the
            // caller must disregard `output`.
            if (bytes[i] >= 0x80)
                return -1;
            output[i] = bytes[i];
        }
        return static_cast<Index>(length);
    case Encoding::ISOLatin1:
        for (size_t i = 0; i < length; ++i)
            output[i] = bytes[i];
        return static_cast<Index>(length);
    case Encoding::UTF16:
    case Encoding::UTF16BE:
    case Encoding::UTF16LE:
        return decodeUTF16(bytes, length, encoding, externalRepresentation, output);
    case Encoding::UTF32:
        return decodeUTF32(bytes, length, output);
    default:
        return decodeWithICU(bytes, length, encoding, output);
    }
}

EncodeResult encode(const char16_t* characters, Index length, StringEncoding encoding, uint8_t lossByte,
    bool externalRepresentation, uint8_t* buffer, Index maxBufferLength)
{
    EncodeResult result;
    if (!buffer)
        maxBufferLength = 0;
    // Holds one encoded character or mark; 8 is also the limit encodeCharacter() gives ICU.
    uint8_t bytes[8];
    if (externalRepresentation) {
        Index markLength = byteOrderMark(encoding, bytes);
        // If the mark does not fit, the result reports zero characters and zero bytes.
        if (markLength && !put(buffer, maxBufferLength, result, bytes, markLength))
            return result;
    }
    bool latin = encoding == Encoding::ASCII || encoding == Encoding::ISOLatin1;
    char16_t latinLimit = encoding == Encoding::ASCII ? 0x80 : 0x100;
    bool wideUnits = encoding == Encoding::UTF16 || encoding == Encoding::UTF16BE || encoding == Encoding::UTF16LE
        || encoding == Encoding::UTF32;
    Index index = 0;
    while (index < length) {
        // The common case of 8-bit text, one byte per code unit.
        if (latin || encoding == Encoding::UTF8) {
            char16_t limit = latin ? latinLimit : 0x80;
            // When measuring there is no buffer to fill, so the room is simply the rest of the
            // text.
            Index room = buffer ? maxBufferLength - result.bytesUsed : length - index;
            Index end = index + std::min(room, length - index);
            Index start = index;
            while (index < end && characters[index] < limit)
                ++index;
            if (buffer) {
                for (Index i = start; i < index; ++i)
                    buffer[result.bytesUsed + i - start] = static_cast<uint8_t>(characters[i]);
            }
            result.bytesUsed += index - start;
            if (index == length)
                break;
        }
        // Reached when the run above stopped at a character over the limit or at a full buffer. In
        // the second case put() refuses the character below and the loop ends.
        char32_t codePoint;
        Index units = characterAt(characters, length, index, codePoint);
        Index count = encodeCharacter(codePoint, encoding, bytes);
        // A zero count means unrepresentable. One loss byte replaces the whole character, so a
        // surrogate pair also gives a single one: "a€b" in ASCII with '?' becomes "a?b", with 3
        // units converted and 3 bytes used. In little-endian UTF-16 the '?' would be 3F 00.
        if (!count) {
            if (!lossByte)
                break;
            // In the multi-byte Unicode forms the loss byte stands as a
            // character of its own, keeping the output aligned to whole units.
            count = wideUnits ? encodeCharacter(lossByte, encoding, bytes) : 1;
            if (!wideUnits)
                bytes[0] = lossByte;
        }
        if (!put(buffer, maxBufferLength, result, bytes, count))
            break;
        // Advances only after the bytes were accepted, by 2 for a pair, so `charactersConverted`
        // is an index from which the caller can resume.
        index += units;
    }
    result.charactersConverted = index;
    return result;
}

void appendUTF8(std::string& output, const char16_t* characters, Index length)
{
    size_t start = output.size();
    // Three bytes per code unit is the most UTF-8 needs (a pair takes four
    // bytes for two units).
    output.resize(start + 3 * static_cast<size_t>(length));
    // Taken after the resize, which may move the string's storage.
    uint8_t* out = reinterpret_cast<uint8_t*>(output.data()) + start;
    uint8_t* begin = out;
    Index index = 0;
    while (index < length) {
        char16_t c = characters[index];
        if (c < 0x80) {
            *out++ = static_cast<uint8_t>(c);
            ++index;
            continue;
        }
        char32_t codePoint;
        index += characterAt(characters, length, index, codePoint);
        // The substitution has to happen before utf8Bytes(), which would otherwise encode the
        // surrogate as three bytes that decodeUTF8() rejects. U+FFFD also takes three bytes, so it
        // stays within the space reserved per unit.
        out += utf8Bytes(isSurrogate(codePoint) ? U'\uFFFD' : codePoint, out);
    }
    // Cuts off the unused part of the worst-case reservation; text already in `output` before
    // `start` is kept.
    output.resize(start + static_cast<size_t>(out - begin));
}

bool isASCII(const char* bytes, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        // Plain char may be signed, in which case a byte such as 0xC3 would be negative and pass
        // the comparison without the cast. Empty input counts as ASCII.
        if (static_cast<unsigned char>(bytes[i]) >= 0x80)
            return false;
    }
    return true;
}

bool isASCII(const char16_t* characters, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        if (characters[i] >= 0x80)
            return false;
    }
    return true;
}

} // namespace px::StringCodec
