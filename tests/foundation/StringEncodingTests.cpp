/*
 * Checks the conversion of px::String to and from bytes in each supported encoding, including
 * malformed input, short buffers, loss bytes and byte order marks. Most tests walk a table: they
 * build a string from UTF-16 units or bytes, convert it and compare the result with literal bytes
 * or text. The helper encoded calls getBytes twice, first to measure and then to write, so the
 * tests that use it also check that both passes agree. One test calls the UTF-8 decoder directly
 * and compares it with ICU on random, partly damaged input. Host-order encodings get their
 * expected bytes from the machine's own byte order.
 */
#include <PXCore/foundation/Data.h>
#include <PXCore/foundation/String.h>

#include "foundation/StringEncoding.h"

#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <bit>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using px::Index;
using px::Ref;
using px::String;
using px::StringEncoding;
namespace Encoding = px::Encoding;

using Bytes = std::vector<uint8_t>;

// Copies the characters as bytes, so it suits expected values made of ASCII text.
Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Returns the bytes that getBytes produces for the whole string. Where a character cannot be
// converted and there is no loss byte, this is the part before it, not an error.
Bytes encoded(const String* string, StringEncoding encoding, uint8_t lossByte = 0, bool external = false)
{
    Index used = 0;
    // With a null buffer nothing is written, but used still receives the size needed. The return
    // value counts UTF-16 units of the string consumed, not bytes.
    Index converted = string->getBytes({ 0, string->length() }, encoding, lossByte, external, nullptr, 0, &used);
    Bytes bytes(static_cast<size_t>(used));
    Index written = 0;
    // The buffer has exactly the measured size, so a first pass that counted too few bytes would
    // make this one convert fewer units.
    EXPECT_EQ(string->getBytes({ 0, string->length() }, encoding, lossByte, external, bytes.data(), used, &written),
        converted);
    EXPECT_EQ(written, used);
    return bytes;
}

// Copies the units as they lie in memory, which gives the host's byte order without testing for
// it.
Bytes hostUTF16(std::u16string_view units)
{
    Bytes bytes(units.size() * 2);
    std::memcpy(bytes.data(), units.data(), bytes.size());
    return bytes;
}

// Every encoding, each with a text it can represent and that text's bytes.
// Byte values come from the published code charts: ISO 8859-1 and
// Windows-1252 put é at 0xE9, Mac OS Roman at 0x8E; the euro sign is 0x80 in
// Windows-1252 and 0xDB in Mac OS Roman. U+1D11E is F0 9D 84 9E in UTF-8 and
// D834 DD1E in UTF-16.
struct RoundTripCase {
    const char* name;
    StringEncoding encoding;
    std::u16string text;
    // The bytes without a byte order mark, because the round trip does not ask for the external
    // representation.
    Bytes bytes;
};

std::vector<RoundTripCase> roundTripCases()
{
    const std::u16string latin = u"Caf\u00e9 \u00fc!";
    // One character of each UTF-8 length: A takes 1 byte, U+00E9 takes 2, the euro sign 3 and
    // U+1D11E 4, together 10. In UTF-16 the same text has five units.
    const std::u16string wide = u"A\u00e9\u20ac\U0001D11E";
    return {
        { "UTF-8", Encoding::UTF8, wide, { 'A', 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9D, 0x84, 0x9E } },
        { "ASCII", Encoding::ASCII, u"Plain text~", bytesOf("Plain text~") },
        { "ISO Latin 1", Encoding::ISOLatin1, latin, { 'C', 'a', 'f', 0xE9, ' ', 0xFC, '!' } },
        { "Mac Roman", Encoding::MacRoman, u"Caf\u00e9 \u20ac", { 'C', 'a', 'f', 0x8E, ' ', 0xDB } },
        { "Windows Latin 1", Encoding::WindowsLatin1, u"Caf\u00e9 \u20ac", { 'C', 'a', 'f', 0xE9, ' ', 0x80 } },
        { "UTF-16 host", Encoding::UTF16, wide, hostUTF16(wide) },
        { "UTF-16BE", Encoding::UTF16BE, wide, { 0x00, 'A', 0x00, 0xE9, 0x20, 0xAC, 0xD8, 0x34, 0xDD, 0x1E } },
        { "UTF-16LE", Encoding::UTF16LE, wide, { 'A', 0x00, 0xE9, 0x00, 0xAC, 0x20, 0x34, 0xD8, 0x1E, 0xDD } },
        { "UTF-32 host", Encoding::UTF32, u"A\U0001D11E",
            std::endian::native == std::endian::little ? Bytes { 'A', 0, 0, 0, 0x1E, 0xD1, 0x01, 0 }
                                                       : Bytes { 0, 0, 0, 'A', 0, 0x01, 0xD1, 0x1E } },
    };
}

// Each row goes through three paths that must agree: getBytes, by way of encoded, then withBytes
// back to text, then dataUsingEncoding.
TEST(StringEncodingTest, RoundTripsEveryEncoding)
{
    for (const auto& row : roundTripCases()) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(String::isEncodingAvailable(row.encoding));
        Ref<String> string = String::withUTF16(row.text);
        ASSERT_TRUE(string);
        EXPECT_EQ(encoded(string.get(), row.encoding), row.bytes);

        Ref<String> decoded = String::withBytes(row.bytes.data(), static_cast<Index>(row.bytes.size()), row.encoding);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->view(), row.text);

        Ref<px::Data> data = string->dataUsingEncoding(row.encoding);
        ASSERT_TRUE(data);
        EXPECT_EQ(Bytes(data->bytes(), data->bytes() + data->length()), row.bytes);
    }
}

// Conversion with no loss byte stops before the first character the target
// cannot represent; with a loss byte that byte stands in for it.
TEST(StringEncodingTest, StopsBeforeUnrepresentableCharacter)
{
    struct Case {
        const char* name;
        StringEncoding encoding;
        std::u16string text;
        // Counted in UTF-16 units from the start of the text, so it is also the length of the
        // prefix that survives.
        Index convertedWithoutLossByte;
        Bytes bytesWithLossByte; // loss byte '?'
    };
    const Case cases[] = {
        { "ASCII, é third", Encoding::ASCII, u"ab\u00e9de", 2, bytesOf("ab?de") },
        { "Latin 1, euro sign", Encoding::ISOLatin1, u"x\u20acy", 1, bytesOf("x?y") },
        { "Mac Roman, A with macron", Encoding::MacRoman, u"\u00e9\u0100", 1, { 0x8E, '?' } },
        { "Windows Latin 1, Greek alpha", Encoding::WindowsLatin1, u"a\u03b1", 1, { 'a', '?' } },
        // A supplementary character is one character: one loss byte for its two units.
        { "ASCII, surrogate pair", Encoding::ASCII, u"a\U0001D11Eb", 1, bytesOf("a?b") },
        { "UTF-8, unpaired surrogate", Encoding::UTF8, std::u16string(u"ab") + char16_t(0xD800) + u"c", 2,
            bytesOf("ab?c") },
        // In UTF-32 the loss byte stands as a whole character.
        { "UTF-32, unpaired low surrogate", Encoding::UTF32, std::u16string(u"a") + char16_t(0xDC00), 1,
            std::endian::native == std::endian::little ? Bytes { 'a', 0, 0, 0, '?', 0, 0, 0 }
                                                       : Bytes { 0, 0, 0, 'a', 0, 0, 0, '?' } },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Ref<String> string = String::withUTF16(row.text);
        // Starts at -1, a size no conversion can report, so a call that left it untouched would
        // fail the comparison with the prefix size.
        Index used = -1;
        EXPECT_EQ(string->getBytes({ 0, string->length() }, row.encoding, 0, false, nullptr, 0, &used),
            row.convertedWithoutLossByte);
        // The bytes written before the stop must themselves be valid in the target encoding and
        // decode to exactly the units reported as converted.
        Bytes prefix = encoded(string.get(), row.encoding);
        EXPECT_EQ(static_cast<Index>(prefix.size()), used);
        Ref<String> decodedPrefix = String::withBytes(prefix.data(), static_cast<Index>(prefix.size()), row.encoding);
        ASSERT_TRUE(decodedPrefix);
        EXPECT_EQ(decodedPrefix->view(), std::u16string_view(row.text).substr(0, row.convertedWithoutLossByte));

        EXPECT_EQ(encoded(string.get(), row.encoding, '?'), row.bytesWithLossByte);
        // Unlike getBytes, dataUsingEncoding gives nothing at all when part of the text cannot be
        // converted, and getCString fails in the same way.
        EXPECT_FALSE(string->dataUsingEncoding(row.encoding));
        // With 32 bytes there is room for each row's text and its terminator, so the failure below
        // comes from the character and not from the size.
        char buffer[32];
        EXPECT_FALSE(string->getCString(buffer, sizeof buffer, row.encoding));
    }
}

TEST(StringEncodingTest, BufferLimitNeverSplitsACharacter)
{
    Ref<String> string = String::withUTF8("a\u00e9\U0001D11E");
    // One byte more than the largest room in the table, so the limit under test is the number
    // passed in and not the end of the array.
    uint8_t buffer[8] = {};
    struct Case {
        StringEncoding encoding;
        Index room;
        // In UTF-16 units, so the supplementary character counts as two: going from 6 to 7 bytes
        // of room raises the UTF-8 result from 2 to 4.
        Index converted;
        Index bytes;
    };
    // In UTF-8 the text needs 1 + 2 + 4 = 7 bytes. UTF-32 with room for 7 fits one character of 4
    // bytes, and UTF-16BE with room for 5 fits two units, with the last byte left over.
    const Case cases[] = {
        { Encoding::UTF8, 2, 1, 1 }, // é needs two bytes
        { Encoding::UTF8, 3, 2, 3 },
        { Encoding::UTF8, 6, 2, 3 }, // the pair needs four
        { Encoding::UTF8, 7, 4, 7 },
        { Encoding::UTF32, 7, 1, 4 },
        { Encoding::UTF16BE, 5, 2, 4 },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << "encoding " << row.encoding << ", room " << row.room);
        Index used = -1;
        EXPECT_EQ(
            string->getBytes({ 0, string->length() }, row.encoding, 0, false, buffer, row.room, &used), row.converted);
        EXPECT_EQ(used, row.bytes);
    }
}

TEST(StringEncodingTest, ConvertsOnlyTheRange)
{
    Ref<String> string = String::withUTF8("hello world");
    uint8_t buffer[16] = {};
    Index used = 0;
    EXPECT_EQ(string->getBytes({ 6, 5 }, Encoding::ASCII, 0, false, buffer, sizeof buffer, &used), 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), static_cast<size_t>(used)), "world");
    // The range ends at 12 in a text of 11. getBytes answers with 0 instead of throwing, and must
    // also clear used, which still holds 5 from the call above.
    EXPECT_EQ(string->getBytes({ 6, 6 }, Encoding::ASCII, 0, false, buffer, sizeof buffer, &used), 0);
    EXPECT_EQ(used, 0);
    EXPECT_EQ(string->getBytes({ 0, 1 }, Encoding::Invalid, 0, false, buffer, sizeof buffer, &used), 0);
}

// Malformed UTF-8 as the Unicode standard defines it (chapter 3, table 3-7 of
// well-formed byte sequences): every one must give no string at all.
TEST(StringEncodingTest, InvalidUTF8GivesNothing)
{
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // The values show why each row is invalid. C0 AF would decode to 0x2F, which fits in one byte;
    // ED A0 80 would give the surrogate 0xD800; F4 90 80 80 would give 0x110000, one past the last
    // code point.
    const Case cases[] = {
        { "lone continuation byte", { 'a', 0x80 } },
        { "overlong slash, two bytes", { 0xC0, 0xAF } },
        { "overlong, C1 lead", { 0xC1, 0xBF } },
        { "overlong, three bytes", { 0xE0, 0x80, 0xAF } },
        { "overlong, four bytes", { 0xF0, 0x8F, 0xBF, 0xBF } },
        { "encoded surrogate", { 0xED, 0xA0, 0x80 } },
        { "above U+10FFFF", { 0xF4, 0x90, 0x80, 0x80 } },
        { "F5 lead", { 0xF5, 0x80, 0x80, 0x80 } },
        { "FF byte", { 0xFF } },
        { "truncated three-byte sequence", { 'x', 0xE2, 0x82 } },
        { "truncated at the end after ASCII", { 'a', 'b', 'c', 0xC3 } },
        { "lead followed by ASCII", { 0xC3, 'a' } },
        { "bad byte after a long ASCII run",
            { '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 0x80 } },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The length is passed explicitly because the row's bytes have no terminator.
        std::string_view text(reinterpret_cast<const char*>(row.bytes.data()), row.bytes.size());
        EXPECT_FALSE(String::withUTF8(text));
        EXPECT_FALSE(String::withBytes(row.bytes.data(), static_cast<Index>(row.bytes.size()), Encoding::UTF8));
        EXPECT_FALSE(String::mutableWithUTF8(text));
        // withCString needs a terminator, which std::string adds. None of the rows contains a zero
        // byte, so the whole sequence is read.
        std::string terminated(text);
        EXPECT_FALSE(String::withCString(terminated.c_str(), Encoding::UTF8));
    }
}

TEST(StringEncodingTest, DecodesUTF8Boundaries)
{
    // The first and last code point of each sequence length.
    const std::u16string expected = u"\u007f\u0080\u07ff\u0800\uffff\U00010000\U0010FFFF";
    Ref<String> string
        = String::withUTF8("\x7f\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf");
    ASSERT_TRUE(string);
    EXPECT_EQ(string->view(), expected);
    // Embedded NULs are characters when the length is given.
    Ref<String> withNul = String::withUTF8(std::string_view("a\0b", 3));
    ASSERT_TRUE(withNul);
    // The NUL counts as a character; reading the same literal as a C string would stop after the
    // a.
    EXPECT_EQ(withNul->length(), 3);
}

// Well-formed UTF-8 of random code points, half of it then damaged by one
// random byte, decoded both here and by ICU's strict u_strFromUTF8: the two
// must agree on validity and on the code units.
TEST(StringEncodingTest, UTF8DecodingAgreesWithICU)
{
    std::mt19937 random(20240611);
    // Code points near every boundary of the encoding's forms.
    const char32_t starts[] = { 0x0, 0x70, 0x7F0, 0xD7F0, 0xDFF0, 0xFFF0, 0x10FFF0 };
    const uint8_t damage[] = { 0x80, 0xBF, 0xC0, 0xC2, 0xE0, 0xED, 0xF0, 0xF4, 0xF5, 0xFF, 'a' };
    // Even rounds are never damaged and supply 10,000 valid texts, so passing the lower bound at
    // the end takes some damaged texts that stay valid. The upper bound of 18,000 requires more
    // than 2,000 rejected ones.
    int validCount = 0;
    const int rounds = 20000;
    for (int round = 0; round < rounds; ++round) {
        std::u32string codePoints(random() % 12, U'\0');
        for (auto& codePoint : codePoints) {
            codePoint = starts[random() % std::size(starts)] + random() % 0x20;
            // Adding the offset can reach a surrogate, as 0xD7F0 + 0x10 does, or pass 0x10FFFF.
            // Such values have no well-formed encoding, so they become x and the text is valid
            // until it is damaged.
            if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF)
                codePoint = U'x';
        }
        std::u16string units;
        for (char32_t codePoint : codePoints) {
            if (codePoint >= 0x10000) {
                // Splits the 20 bits above 0x10000 into two halves of ten: 0x10FFFF leaves
                // 0xFFFFF, which gives 0xDBFF and 0xDFFF.
                units += static_cast<char16_t>(0xD800 | ((codePoint - 0x10000) >> 10));
                units += static_cast<char16_t>(0xDC00 | ((codePoint - 0x10000) & 0x3FF));
            } else {
                units += static_cast<char16_t>(codePoint);
            }
        }
        // Three bytes per unit are enough: a single unit needs at most three, and a surrogate pair
        // needs four for its two units.
        std::string text(units.size() * 3, '\0');
        int32_t textLength = 0;
        UErrorCode toStatus = U_ZERO_ERROR;
        u_strToUTF8(text.data(), static_cast<int32_t>(text.size()), &textLength,
            reinterpret_cast<const UChar*>(units.data()), static_cast<int32_t>(units.size()), &toStatus);
        // Text that fills the buffer exactly leaves no room for a terminator. ICU reports that as
        // a warning, which U_SUCCESS accepts, and the length is still right.
        ASSERT_TRUE(U_SUCCESS(toStatus));
        text.resize(static_cast<size_t>(textLength));
        // Long ASCII runs take the decoder's block-at-a-time path.
        if (round % 4 == 1)
            text.insert(random() % (text.size() + 1), "0123456789abcdefghij");
        // Odd rounds overwrite a byte, insert one or cut the text off. The result may still be
        // valid, for example when an a replaces another ASCII letter, so ICU and not this code
        // decides what to expect.
        if (round % 2 && !text.empty()) {
            size_t position = random() % text.size();
            switch (random() % 3) {
            case 0:
                text[position] = static_cast<char>(damage[random() % std::size(damage)]);
                break;
            case 1:
                text.insert(position, 1, static_cast<char>(damage[random() % std::size(damage)]));
                break;
            default:
                text.resize(position);
            }
        }
        // UTF-8 never decodes to more units than it has bytes: sequences of one to three bytes
        // give one unit and four bytes give two. The byte count is therefore always enough room.
        std::u16string ours(text.size(), u'\0');
        Index count
            = px::StringCodec::decodeUTF8(reinterpret_cast<const uint8_t*>(text.data()), text.size(), ours.data());

        // One unit more than the text can need, so ICU has room for its terminator.
        std::u16string icu(text.size() + 1, u'\0');
        int32_t icuLength = 0;
        UErrorCode status = U_ZERO_ERROR;
        u_strFromUTF8(reinterpret_cast<UChar*>(icu.data()), static_cast<int32_t>(icu.size()), &icuLength, text.data(),
            static_cast<int32_t>(text.size()), &status);

        SCOPED_TRACE(testing::Message() << "round " << round);
        // A negative count is the decoder's sign for malformed input, and zero is a valid result
        // for empty text.
        ASSERT_EQ(count >= 0, U_SUCCESS(status));
        if (count >= 0) {
            ++validCount;
            ASSERT_EQ(count, icuLength);
            ASSERT_EQ(ours.substr(0, static_cast<size_t>(count)), icu.substr(0, static_cast<size_t>(icuLength)));
        }
    }
    // The generator must exercise both outcomes.
    EXPECT_GT(validCount, rounds / 2);
    EXPECT_LT(validCount, rounds * 9 / 10);
}

TEST(StringEncodingTest, InvalidBytesInOtherEncodings)
{
    struct Case {
        const char* name;
        StringEncoding encoding;
        Bytes bytes;
    };
    // Read in host order, the UTF-32 rows hold 0x110000, one past the last code point, and the
    // surrogate 0xD800. The incomplete inputs must be refused whole, without keeping the units
    // before the break: the odd UTF-16 row starts with a complete a.
    const Case cases[] = {
        { "ASCII above 0x7F", Encoding::ASCII, { 'a', 0x80 } },
        { "UTF-16 with an odd length", Encoding::UTF16BE, { 0x00, 'a', 0x00 } },
        { "UTF-32 above U+10FFFF", Encoding::UTF32,
            std::endian::native == std::endian::little ? Bytes { 0x00, 0x00, 0x11, 0x00 }
                                                       : Bytes { 0x00, 0x11, 0x00, 0x00 } },
        { "UTF-32 surrogate", Encoding::UTF32,
            std::endian::native == std::endian::little ? Bytes { 0x00, 0xD8, 0x00, 0x00 }
                                                       : Bytes { 0x00, 0x00, 0xD8, 0x00 } },
        { "UTF-32 with a partial unit", Encoding::UTF32, { 0x41, 0x00 } },
        { "invalid encoding", Encoding::Invalid, bytesOf("abc") },
        { "unknown encoding", 0x7777, bytesOf("abc") },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(String::withBytes(row.bytes.data(), static_cast<Index>(row.bytes.size()), row.encoding));
    }
    EXPECT_FALSE(String::isEncodingAvailable(Encoding::Invalid));
}

TEST(StringEncodingTest, ByteOrderMarks)
{
    Ref<String> text = String::withUTF8("A\u00e9");
    // On output the external representation of the byte-order-neutral forms
    // opens with a mark in host order; the marked forms have none.
    Bytes utf16 = encoded(text.get(), Encoding::UTF16, 0, true);
    EXPECT_EQ(utf16, hostUTF16(u"\ufeffA\u00e9"));
    Bytes utf32 = encoded(text.get(), Encoding::UTF32, 0, true);
    // The mark and two characters at 4 bytes each. The test stops here on another size, because
    // the copy below reads the first 4 bytes.
    ASSERT_EQ(utf32.size(), 12u);
    uint32_t mark;
    std::memcpy(&mark, utf32.data(), 4);
    // Copied into an integer of the host, the mark reads 0xFEFF only if it was written in host
    // order; swapped bytes would read 0xFFFE0000.
    EXPECT_EQ(mark, 0xFEFFu);
    // The parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(encoded(text.get(), Encoding::UTF16BE, 0, true), (Bytes { 0x00, 'A', 0x00, 0xE9 }));

    struct Case {
        const char* name;
        StringEncoding encoding;
        // Decides what a leading mark means where the encoding already fixes the byte order.
        // Without it the mark stays in the text as U+FEFF; with it the mark is removed and may
        // even reverse the named order.
        bool external;
        Bytes bytes;
        std::u16string expected;
    };
    // The mark outranks the host's order, so these rows expect the same text on any machine. A
    // mark with nothing after it gives an empty string, not a failure.
    const Case cases[] = {
        { "UTF-16, big-endian mark", Encoding::UTF16, false, { 0xFE, 0xFF, 0x00, 'A' }, u"A" },
        { "UTF-16, little-endian mark", Encoding::UTF16, false, { 0xFF, 0xFE, 'A', 0x00 }, u"A" },
        { "UTF-16, mark only", Encoding::UTF16, false, { 0xFE, 0xFF }, u"" },
        { "UTF-16BE, mark kept as a character", Encoding::UTF16BE, false, { 0xFE, 0xFF, 0x00, 'A' }, u"\ufeffA" },
        { "UTF-16BE external, mark chooses the order", Encoding::UTF16BE, true, { 0xFF, 0xFE, 'A', 0x00 }, u"A" },
        { "UTF-32, big-endian mark", Encoding::UTF32, false, { 0x00, 0x00, 0xFE, 0xFF, 0x00, 0x01, 0xD1, 0x1E },
            u"\U0001D11E" },
        { "UTF-32, little-endian mark", Encoding::UTF32, false, { 0xFF, 0xFE, 0x00, 0x00, 'A', 0x00, 0x00, 0x00 },
            u"A" },
        { "UTF-8 external, mark skipped", Encoding::UTF8, true, { 0xEF, 0xBB, 0xBF, 'A' }, u"A" },
        { "UTF-8, mark kept", Encoding::UTF8, false, { 0xEF, 0xBB, 0xBF, 'A' }, u"\ufeffA" },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Ref<String> string
            = String::withBytes(row.bytes.data(), static_cast<Index>(row.bytes.size()), row.encoding, row.external);
        ASSERT_TRUE(string);
        EXPECT_EQ(string->view(), row.expected);
    }

    // What the external representation writes, creation with the flag reads.
    for (StringEncoding encoding : { Encoding::UTF16, Encoding::UTF32, Encoding::UTF8 }) {
        // The zero means no loss byte, and the final flag asks for the external representation.
        Ref<px::Data> data = text->dataUsingEncoding(encoding, 0, true);
        ASSERT_TRUE(data);
        Ref<String> back = String::withBytes(data->bytes(), data->length(), encoding, true);
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->isEqual(text.get())) << "encoding " << encoding;
    }
}

TEST(StringEncodingTest, UTF8OutputReplacesUnpairedSurrogates)
{
    // One low surrogate with no high one before it and one high surrogate at the very end, where
    // the encoder must not look for a partner past the last unit.
    const char16_t units[] = { u'a', 0xDC00, u'b', 0xD800 };
    Ref<String> string = String::withCharacters(units, 4);
    // EF BF BD is U+FFFD in UTF-8, so utf8() replaces where getBytes without a loss byte stops.
    // The literal is split before each b because b is a hexadecimal digit and would otherwise join
    // the \xBD escape.
    EXPECT_EQ(string->utf8(),
        "a\xEF\xBF\xBD"
        "b\xEF\xBF\xBD");
    Ref<String> pair = String::withUTF8("\U0001F600");
    // A complete pair is left alone and comes out as one sequence of four bytes.
    EXPECT_EQ(pair->utf8(), "\U0001F600");
}

} // namespace
