#pragma once

#include <QtGlobal>

#include <bit>
#include <vector>

// The items of a list found by a key through open addressing, without a copy of the keys: each
// slot holds an item's position + 1, 0 when free. The caller hashes a key and tells whether the
// item at a position has it.
class ItemIndex
{
public:
    // Room for items; at most two thirds full, so that a miss ends after a few probes.
    void reset(size_t items)
    {
        m_slots.assign(items == 0 ? 0 : std::bit_ceil(items + items / 2 + 1), 0);
    }

    // The slot of the item that has the key (its position + 1), or the free slot to put one in.
    template <typename HasKey> qint32& slotOf(size_t hash, HasKey hasKey)
    {
        const size_t mask = m_slots.size() - 1;
        size_t slot = hash & mask;
        while (m_slots[slot] != 0 && !hasKey(qsizetype(m_slots[slot] - 1)))
            slot = (slot + 1) & mask;
        return m_slots[slot];
    }

    // The position of the item that has the key; -1 when none has.
    template <typename HasKey> qsizetype find(size_t hash, HasKey hasKey) const
    {
        if (m_slots.empty())
            return -1;
        const size_t mask = m_slots.size() - 1;
        for (size_t slot = hash & mask; m_slots[slot] != 0; slot = (slot + 1) & mask) {
            if (hasKey(qsizetype(m_slots[slot] - 1)))
                return m_slots[slot] - 1;
        }
        return -1;
    }

private:
    std::vector<qint32> m_slots;
};
