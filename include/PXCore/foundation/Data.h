// px::Data: a run of bytes, one class for immutable and mutable data (a flag
// set at creation), as the platform has it.
//
// Immutable data may wrap a caller's buffer without copying it
// (withBytesNoCopy); it then frees the buffer with the given deallocator when
// it goes away, or never for the null allocator (kCFAllocatorNull). Mutable
// data always owns its bytes. Editing immutable data raises
// "NSInvalidArgumentException"; a length or range outside the data raises
// "NSRangeException"; a negative length or a null pointer with a nonzero
// length raises "NSInvalidArgumentException".
//
// Data is not synchronised: mutable data is used by one thread at a time;
// immutable data may be read from any number of threads.
#pragma once

#include <PXCore/foundation/CFBase.h>
#include <PXCore/foundation/Object.h>

#include <cstdint>
#include <vector>

namespace px {

class Data : public Object {
public:
    ~Data() override;

    // ---- Creation ------------------------------------------------------------
    // Empty immutable data.
    static Ref<Data> data();
    // Immutable data holding a copy of `length` bytes at `bytes`.
    static Ref<Data> withBytes(const void* bytes, Index length);
    // Immutable data over the caller's `bytes`, which it never writes.
    // With `freeWhenDone` the buffer (from malloc) is freed with free() when
    // the data goes away; without it the caller keeps ownership and the
    // buffer must outlive the data.
    static Ref<Data> withBytesNoCopy(void* bytes, Index length, bool freeWhenDone = true);
    // The same with a deallocator: null means the default allocator (free),
    // kCFAllocatorNull means never free. The data retains the deallocator.
    static Ref<Data> withBytesNoCopyDeallocator(const void* bytes, Index length, const Allocator* deallocator);
    // New empty mutable data; `capacity` is a hint (0: none).
    static Ref<Data> mutableData(Index capacity = 0);
    // New mutable data of `length` zero bytes.
    static Ref<Data> mutableDataWithLength(Index length);

    // An immutable copy (this data itself when it is immutable) and a
    // mutable copy.
    Ref<Data> copy() const;
    Ref<Data> mutableCopy() const;

    bool isMutable() const { return m_mutable; }

    // ---- Contents ------------------------------------------------------------
    Index length() const { return m_length; }
    bool isEmpty() const { return m_length == 0; }
    // The bytes; valid until the data is edited or released. Null or not
    // when the length is 0.
    const uint8_t* bytes() const { return m_bytes; }
    // The bytes for writing in place; null for immutable data.
    uint8_t* mutableBytes();
    // Copies the bytes of `range` into `buffer`. Raises "NSRangeException"
    // when the range is not inside the data.
    void getBytes(void* buffer, Range range) const;
    bool isEqualToData(const Data* other) const;

    // ---- Editing (mutable data only) -------------------------------------------
    void appendBytes(const void* bytes, Index length);
    void appendData(const Data* other);
    // Truncates, or extends with zero bytes.
    void setLength(Index length);
    void increaseLength(Index extraLength);
    // Replaces the bytes of `range` with `length` bytes from `bytes`, which
    // may lie inside this data.
    void replaceBytes(Range range, const void* bytes, Index length);
    void deleteBytes(Range range);

    // ---- Object ----------------------------------------------------------------
    // "<0a1b2c3d 4e>": lower-case hexadecimal, a space after every four bytes.
    Ref<String> description() const override;
    // Equal to another Data with the same bytes.
    bool isEqual(const Object* other) const override;
    // From the length and the first 80 bytes.
    HashCode hash() const override;
    const char* className() const override;
    TypeID typeID() const override;
    static TypeID staticTypeID();

private:
    explicit Data(bool isMutable)
        : m_mutable(isMutable)
    {
    }

    void raiseIfImmutable() const;
    void syncFromStorage();

    // The bytes live either in m_storage (owned) or in a caller's buffer
    // (no-copy data); m_bytes points at whichever holds them.
    std::vector<uint8_t> m_storage;
    const uint8_t* m_bytes = nullptr;
    Index m_length = 0;
    // For no-copy data: frees the caller's buffer; null when it is not ours.
    Ref<const Allocator> m_deallocator;
    bool m_mutable = false;
};

} // namespace px
