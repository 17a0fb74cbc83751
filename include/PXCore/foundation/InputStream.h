// px::InputStream: a stream that reads the bytes of a data object from the
// first to the last, as the platform's input stream over data.
//
// Life of a stream: made NotOpen; open() makes it Open; reads move through
// the bytes; once every byte has been read, or a read finds none left, it is
// AtEnd; close() makes it Closed for good (a closed stream cannot be opened
// again). The stream keeps its own immutable copy of the data, so later edits
// of mutable data given to it do not change what it reads.
//
// A stream is used by one thread at a time.
#pragma once

#include <PXCore/foundation/Object.h>

#include <cstdint>

namespace px {

class Data;

class InputStream : public Object {
public:
    // The platform's stream states, with its values.
    enum class Status : CFIndex {
        NotOpen = 0,
        Opening = 1,
        Open = 2,
        Reading = 3,
        Writing = 4,
        AtEnd = 5,
        Closed = 6,
        Error = 7,
    };

    ~InputStream() override;

    // A stream over the bytes of `data`; null for null data.
    static Ref<InputStream> initWithData(const Data* data);
    static Ref<InputStream> inputStreamWithData(const Data* data) { return initWithData(data); }

    // Opens a stream that is NotOpen; does nothing in any other state.
    void open();
    // Closes the stream; reading is over. Does nothing when it is Closed.
    void close();
    Status streamStatus() const { return m_status; }

    // True while the stream is open and bytes remain to be read.
    bool hasBytesAvailable() const;
    // Copies up to `maxLength` of the next bytes into `buffer` and answers
    // how many: 0 at the end (or for a `maxLength` of 0), -1 when the stream
    // is not open (NotOpen or Closed), `buffer` is null, or `maxLength` is
    // negative.
    Index read(uint8_t* buffer, Index maxLength);

    // The root description followed by the status and the position:
    // "{ status = 2, offset = 10, length = 40 }".
    Ref<String> description() const override;
    const char* className() const override;
    // The C face's read-stream type: one object is both.
    TypeID typeID() const override;

private:
    explicit InputStream(Ref<Data> data);

    Ref<Data> m_data;
    Index m_offset = 0;
    Status m_status = Status::NotOpen;
};

} // namespace px
