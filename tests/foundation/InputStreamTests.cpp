/*
 * Tests a stream that reads from a Data object: the sizes of the pieces it hands out, its status
 * from creation to close, and its independence from later changes to the data. A stream must be
 * opened before it yields bytes, and closing it is final. The pattern helper supplies recognisable
 * bytes, and the reading loop drains a stream the way a caller with a fixed buffer would.
 */
#include <PXCore/foundation/Data.h>
#include <PXCore/foundation/InputStream.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using px::Data;
using px::Index;
using px::InputStream;
using px::Ref;
using Status = px::InputStream::Status;

// The quotient term shifts the pattern from one 256-byte block to the next: byte 0 is 0, byte 256
// is 1 and byte 1024 is 4. A repeated or swapped 1024-byte piece therefore does not match.
Ref<Data> patternData(size_t length)
{
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<uint8_t>(i * 13 + i / 256);
    return Data::withBytes(bytes.data(), static_cast<Index>(length));
}

// The crypto service's loop: while bytes are available, read at most 1024
// into a buffer; a read of 0 goes straight back to the availability test.
// Answers the pieces' sizes and appends the bytes to `out`.
std::vector<Index> readInPieces(InputStream* stream, std::vector<uint8_t>& out)
{
    std::vector<Index> pieces;
    uint8_t buffer[1024];
    int guard = 0;
    // The guard ends the loop if a stream keeps claiming bytes but delivers none; the test then
    // fails on the pieces instead of hanging.
    while (stream->hasBytesAvailable() && ++guard < 100000) {
        Index count = stream->read(buffer, sizeof buffer);
        if (count <= 0)
            continue;
        pieces.push_back(count);
        out.insert(out.end(), buffer, buffer + count);
    }
    return pieces;
}

TEST(InputStreamTest, ReadsDataInPiecesOfTheBufferSize)
{
    // Piece sizes follow from the 1024-byte buffer: a full piece for every
    // 1024 bytes and the remainder last.
    struct Row {
        size_t length;
        std::vector<Index> pieces;
    };
    const Row rows[] = {
        { 0, {} },
        { 1, { 1 } },
        { 1023, { 1023 } },
        { 1024, { 1024 } },
        { 1025, { 1024, 1 } },
        { 3000, { 1024, 1024, 952 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("length " + std::to_string(row.length));
        Ref<Data> data = patternData(row.length);
        Ref<InputStream> stream = InputStream::inputStreamWithData(data.get());
        ASSERT_TRUE(stream);
        // Without this the stream reports no bytes available, and the loop would return no pieces
        // at all.
        stream->open();
        std::vector<uint8_t> bytes;
        EXPECT_EQ(readInPieces(stream.get(), bytes), row.pieces);
        EXPECT_EQ(bytes, std::vector<uint8_t>(data->bytes(), data->bytes() + data->length()));
        EXPECT_FALSE(stream->hasBytesAvailable());
        uint8_t spare[4];
        EXPECT_EQ(stream->read(spare, sizeof spare), 0) << "0 at the end";
        EXPECT_EQ(stream->streamStatus(), Status::AtEnd);
        stream->close();
    }
}

TEST(InputStreamTest, StatusFollowsOpenReadAndClose)
{
    // The Data's Ref is a temporary that ends with this statement, so the stream has to keep the
    // bytes alive itself.
    Ref<InputStream> stream = InputStream::inputStreamWithData(patternData(10).get());
    uint8_t buffer[8];
    EXPECT_EQ(stream->streamStatus(), Status::NotOpen);
    EXPECT_FALSE(stream->hasBytesAvailable()) << "not open yet";
    EXPECT_EQ(stream->read(buffer, 8), -1) << "not open yet";

    stream->open();
    EXPECT_EQ(stream->streamStatus(), Status::Open);
    EXPECT_TRUE(stream->hasBytesAvailable());
    EXPECT_EQ(stream->read(buffer, 0), 0) << "a zero-length read takes nothing";
    EXPECT_EQ(stream->read(buffer, 8), 8);
    EXPECT_EQ(stream->streamStatus(), Status::Open);
    EXPECT_EQ(stream->read(buffer, 8), 2) << "the rest";
    // The second read starts at offset 8, where the pattern gives 8 * 13 + 8 / 256 = 104.
    EXPECT_EQ(buffer[0], static_cast<uint8_t>(8 * 13));
    // The read that takes the last byte already moves the status on; no further read returning 0
    // is needed.
    EXPECT_EQ(stream->streamStatus(), Status::AtEnd);
    EXPECT_FALSE(stream->hasBytesAvailable());

    // Bad arguments give -1 even at the end, where a valid read gives 0.
    EXPECT_EQ(stream->read(nullptr, 8), -1) << "no buffer";
    EXPECT_EQ(stream->read(buffer, -1), -1) << "a negative length";

    stream->close();
    EXPECT_EQ(stream->streamStatus(), Status::Closed);
    EXPECT_EQ(stream->read(buffer, 8), -1);
    stream->open();
    EXPECT_EQ(stream->streamStatus(), Status::Closed) << "a closed stream stays closed";
    EXPECT_FALSE(stream->hasBytesAvailable());
}

TEST(InputStreamTest, ReadsTheDataAsItWasWhenTheStreamWasMade)
{
    Ref<Data> data = Data::mutableData();
    data->appendBytes("abc", 3);
    Ref<InputStream> stream = InputStream::inputStreamWithData(data.get());
    // Changes the source in two ways: a stream sharing it would deliver more than 3 bytes, or an
    // 'X' first. The 16-byte buffer leaves room for the extra bytes to show.
    data->appendBytes("def", 3);
    data->mutableBytes()[0] = 'X';
    stream->open();
    uint8_t buffer[16];
    ASSERT_EQ(stream->read(buffer, sizeof buffer), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "abc");
}

// Null data gives a null Ref, while zero-length data, the first row of the pieces test, does give
// a stream.
TEST(InputStreamTest, NoDataGivesNoStream) { EXPECT_FALSE(InputStream::inputStreamWithData(nullptr)); }

} // namespace
