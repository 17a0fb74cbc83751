// The hash table behind px::Dictionary and px::Set: entries in a dense
// array, in insertion order, found through an open-addressing index with
// linear probing. Private to the foundation layer.
//
// Each index slot caches the low bits of its key's hash, and every entry its
// full hash, so a lookup touches a key only when the hashes agree, and
// compares the pointers before it calls `equal`. Removal swaps the last entry
// into the hole and closes the probe run by shifting back (no tombstones), so
// lookups never slow down as entries come and go. The load stays at or below
// one half.
//
// The table knows nothing about retaining: its owner retains and releases
// keys and values around insert() and remove().
#pragma once

#include <PXCore/foundation/Base.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace px {

struct HashTableEntry {
    const void* key;
    const void* value;
    HashCode hash;
};

class HashTable {
public:
    using HashFunction = CFHashCode (*)(const void* key);
    using EqualFunction = ::Boolean (*)(const void* key1, const void* key2);

    using Entry = HashTableEntry;

    // Null functions mean pointer hashing and pointer equality.
    HashTable(HashFunction hash, EqualFunction equal)
        : m_hashFunction(hash)
        , m_equalFunction(equal)
    {
    }

    Index count() const { return static_cast<Index>(m_entries.size()); }
    // The entries in enumeration order; valid until the table changes.
    const Entry* entries() const { return m_entries.data(); }
    Entry& entryAt(Index index) { return m_entries[static_cast<size_t>(index)]; }
    const Entry& entryAt(Index index) const { return m_entries[static_cast<size_t>(index)]; }

    HashCode hashOf(const void* key) const
    {
        return m_hashFunction ? m_hashFunction(key) : static_cast<HashCode>(reinterpret_cast<uintptr_t>(key));
    }

    // The index of the entry whose key equals `key` (of hash `hash`), or
    // NotFound.
    Index find(const void* key, HashCode hash) const
    {
        if (m_entries.empty())
            return NotFound;
        uint32_t fragment = static_cast<uint32_t>(hash);
        for (size_t slot = homeSlot(hash);; slot = (slot + 1) & m_mask) {
            const Slot& candidate = m_slots[slot];
            if (!candidate.entry)
                return NotFound;
            if (candidate.fragment != fragment)
                continue;
            const Entry& entry = m_entries[candidate.entry - 1];
            if (entry.key == key || (entry.hash == hash && m_equalFunction && m_equalFunction(entry.key, key)))
                return static_cast<Index>(candidate.entry - 1);
        }
    }

    // Makes room for `count` entries, so that inserting up to that many
    // cannot fail for want of memory.
    void reserve(Index count);
    // Appends an entry; its key must not be present, and room must have
    // been reserved for it.
    void insert(const void* key, const void* value, HashCode hash);
    // Removes the entry at `index`; the last entry takes its place.
    Entry remove(Index index);
    // Empties the table and hands its entries over.
    std::vector<Entry> takeAll();

private:
    struct Slot {
        uint32_t fragment; // the low 32 bits of the hash
        uint32_t entry; // index + 1 into m_entries; 0 for an empty slot
    };

    // Fibonacci hashing: the high bits of the product depend on every bit of
    // the hash, so pointer and integer hashes spread as well as string hashes.
    size_t homeSlot(HashCode hash) const
    {
        return static_cast<size_t>((static_cast<uint64_t>(hash) * 0x9E3779B97F4A7C15ULL) >> m_shift);
    }
    size_t slotOfEntry(uint32_t entry) const;
    void rebuild(size_t capacity);

    std::vector<Entry> m_entries;
    std::unique_ptr<Slot[]> m_slots;
    size_t m_mask = 0;
    unsigned m_shift = 64;
    HashFunction m_hashFunction;
    EqualFunction m_equalFunction;
};

} // namespace px
