/*
 * Keeps entries in a dense vector and finds them through a power-of-two array of slots, probed
 * linearly from a hash's home slot. Slots refer to entries by position plus one, so a change to
 * the vector needs a matching change to the slots. Callers run reserve() before insert(), because
 * insert() does not grow the index.
 */
#include "HashTable.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <limits>
#include <new>

namespace px {
namespace {

constexpr size_t MinimumCapacity = 8;

// The slots needed for `count` entries at a load of at most one half.
size_t capacityFor(size_t count) { return std::bit_ceil(std::max(MinimumCapacity, count * 2)); }

} // namespace

void HashTable::reserve(Index count)
{
    if (count <= 0)
        return;
    // Slots hold index + 1 in 32 bits, so larger counts could not be numbered.
    if (static_cast<uint64_t>(count) >= std::numeric_limits<uint32_t>::max())
        throw std::bad_alloc();
    // Geometric growth: callers reserve one more entry before each insert.
    if (static_cast<size_t>(count) > m_entries.capacity())
        m_entries.reserve(std::max(static_cast<size_t>(count), m_entries.capacity() * 2));
    // Five entries ask for 10 slots and get 16, enough for eight; a ninth moves the index to 32.
    size_t capacity = capacityFor(static_cast<size_t>(count));
    if (capacity > m_mask + 1 || !m_slots)
        rebuild(capacity);
}

void HashTable::insert(const void* key, const void* value, HashCode hash)
{
    assert(m_slots && m_entries.size() * 2 < m_mask + 1 && "insert() without reserve()");
    m_entries.push_back({ key, value, hash });
    size_t slot = homeSlot(hash);
    while (m_slots[slot].entry)
        slot = (slot + 1) & m_mask;
    m_slots[slot] = { static_cast<uint32_t>(hash), static_cast<uint32_t>(m_entries.size()) };
}

HashTable::Entry HashTable::remove(Index index)
{
    Entry removed = m_entries[static_cast<size_t>(index)];
    uint32_t removedEntry = static_cast<uint32_t>(index + 1);

    // Backward-shift deletion: pull later members of the probe run into the
    // hole unless their home lies cyclically within (hole, position].
    size_t hole = slotOfEntry(removedEntry);
    for (size_t position = (hole + 1) & m_mask; m_slots[position].entry; position = (position + 1) & m_mask) {
        size_t home = homeSlot(m_entries[m_slots[position].entry - 1].hash);
        // With 8 slots, hole 6 and position 1, the range wraps: homes 7, 0 and 1 stay, while home
        // 6 moves into the hole.
        bool staysPut = hole <= position ? (hole < home && home <= position) : (hole < home || home <= position);
        if (staysPut)
            continue;
        m_slots[hole] = m_slots[position];
        hole = position;
    }
    m_slots[hole] = { 0, 0 };

    // Keep the entries dense: the last one moves into the gap.
    uint32_t lastEntry = static_cast<uint32_t>(m_entries.size());
    if (removedEntry != lastEntry) {
        // This must precede the overwrite and pop_back(), because slotOfEntry() reads the last
        // entry's hash from its old place.
        m_slots[slotOfEntry(lastEntry)].entry = removedEntry;
        m_entries[static_cast<size_t>(index)] = m_entries.back();
    }
    m_entries.pop_back();
    return removed;
}

std::vector<HashTable::Entry> HashTable::takeAll()
{
    std::vector<Entry> entries;
    entries.swap(m_entries);
    if (m_slots)
        std::fill_n(m_slots.get(), m_mask + 1, Slot { 0, 0 });
    return entries;
}

size_t HashTable::slotOfEntry(uint32_t entry) const
{
    // The entry must be in the index, or the loop never ends.
    size_t slot = homeSlot(m_entries[entry - 1].hash);
    while (m_slots[slot].entry != entry)
        slot = (slot + 1) & m_mask;
    return slot;
}

void HashTable::rebuild(size_t capacity)
{
    // Allocating first leaves the old index intact if memory runs out. The new slots start zeroed,
    // hence empty.
    auto slots = std::make_unique<Slot[]>(capacity);
    m_slots = std::move(slots);
    m_mask = capacity - 1;
    m_shift = 64 - static_cast<unsigned>(std::countr_zero(capacity));
    for (size_t index = 0; index < m_entries.size(); ++index) {
        size_t slot = homeSlot(m_entries[index].hash);
        while (m_slots[slot].entry)
            slot = (slot + 1) & m_mask;
        m_slots[slot] = { static_cast<uint32_t>(m_entries[index].hash), static_cast<uint32_t>(index + 1) };
    }
}

} // namespace px
