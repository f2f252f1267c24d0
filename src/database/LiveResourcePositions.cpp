// The live positions of the resource DB: linear probing over a power-of-two table of resource ids; an erased
// slot is filled by moving later entries of its probe run back, so no tombstones accumulate.
#include "database/LivePositions.h"

std::size_t LiveResourcePositions::Home(ResourceDBIter position) const
{
    // Nodes are 16-byte aligned: the low bits say nothing; the multiply spreads the rest over the high bits.
    const std::uint64_t mixed = (NodeOfPosition(position) >> 4) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(mixed >> 32) & Mask();
}

bool LiveResourcePositions::Contains(ResourceDBIter position) const
{
    if (m_slots.empty()) {
        return false;
    }
    for (std::size_t slot = Home(position); m_slots[slot] != EMPTY; slot = (slot + 1) & Mask()) {
        if (m_byId[m_slots[slot]] == position) {
            return true;
        }
    }
    return false;
}

void LiveResourcePositions::Place(WORD resIdNet)
{
    std::size_t slot = Home(m_byId[resIdNet]);
    while (m_slots[slot] != EMPTY) {
        slot = (slot + 1) & Mask();
    }
    m_slots[slot] = resIdNet;
    ++m_used;
}

void LiveResourcePositions::Grow()
{
    std::vector<WORD> old(m_slots.empty() ? MIN_SLOTS : m_slots.size() * 2, EMPTY);
    old.swap(m_slots);
    m_used = 0;
    for (WORD resIdNet : old) {
        if (resIdNet != EMPTY) {
            Place(resIdNet);
        }
    }
}

void LiveResourcePositions::Reserve(std::size_t entries)
{
    while (entries * 8 > m_slots.size() * 7) {
        Grow();
    }
}

void LiveResourcePositions::Add(WORD resIdNet)
{
    if ((m_used + 1) * 8 > m_slots.size() * 7) {
        Grow();
    }
    Place(resIdNet);
}

std::size_t LiveResourcePositions::SlotOf(WORD resIdNet) const
{
    for (std::size_t slot = Home(m_byId[resIdNet]); m_slots[slot] != EMPTY; slot = (slot + 1) & Mask()) {
        if (m_slots[slot] == resIdNet) {
            return slot;
        }
    }
    return m_slots.size();
}

void LiveResourcePositions::Remove(WORD resIdNet)
{
    if (m_slots.empty()) {
        return;
    }
    std::size_t hole = SlotOf(resIdNet);
    if (hole == m_slots.size()) {
        return;
    }
    // An entry further on may move back into the hole unless its home lies after the hole in the run.
    for (std::size_t slot = (hole + 1) & Mask(); m_slots[slot] != EMPTY; slot = (slot + 1) & Mask()) {
        const std::size_t home = Home(m_byId[m_slots[slot]]);
        if (((slot - home) & Mask()) >= ((slot - hole) & Mask())) {
            m_slots[hole] = m_slots[slot];
            hole = slot;
        }
    }
    m_slots[hole] = EMPTY;
    --m_used;
}

void LiveResourcePositions::Clear()
{
    m_slots.clear();
    m_used = 0;
}
