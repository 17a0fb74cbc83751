/*
 * Reads bytes in sequence from the Data that copy() returned, tracking an offset and a status.
 * Reads fail before open() and after close(); closing is final, since open() acts only on a stream
 * not yet opened.
 */
#include <PXCore/foundation/InputStream.h>

#include <PXCore/foundation/Data.h>
#include <PXCore/foundation/String.h>

#include "TypeIDs.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace px {

InputStream::InputStream(Ref<Data> data)
    : m_data(std::move(data))
{
}

InputStream::~InputStream() = default;

Ref<InputStream> InputStream::initWithData(const Data* data)
{
    if (!data)
        return nullptr;
    return adopt(new InputStream(data->copy()));
}

void InputStream::open()
{
    if (m_status == Status::NotOpen)
        m_status = Status::Open;
}

void InputStream::close() { m_status = Status::Closed; }

bool InputStream::hasBytesAvailable() const { return m_status == Status::Open && m_offset < m_data->length(); }

// Returns -1 for bad arguments or a stream that is not open, and 0 at the end or when maxLength is
// 0.
Index InputStream::read(uint8_t* buffer, Index maxLength)
{
    if (!buffer || maxLength < 0)
        return -1;
    if (m_status != Status::Open && m_status != Status::AtEnd)
        return -1;
    Index count = std::min(maxLength, m_data->length() - m_offset);
    if (count > 0) {
        std::memcpy(buffer, m_data->bytes() + m_offset, static_cast<size_t>(count));
        m_offset += count;
    }
    // Taking all 10 of 10 bytes sets AtEnd at once, and the next read returns 0. An empty stream
    // gets there on its first nonzero request.
    if (m_offset == m_data->length() && (count > 0 || maxLength > 0))
        m_status = Status::AtEnd;
    return count;
}

Ref<String> InputStream::description() const
{
    return String::withFormat("%@ { status = %ld, offset = %ld, length = %ld }", Object::description().get(),
        static_cast<long>(m_status), static_cast<long>(m_offset), static_cast<long>(m_data->length()));
}

const char* InputStream::className() const { return "InputStream"; }

TypeID InputStream::typeID() const { return TypeIDs::ReadStream; }

} // namespace px
