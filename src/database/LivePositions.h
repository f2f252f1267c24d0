// The positions of the live entries of the resource DB and the GU DB, so that a position kept across operations
// can be told from one whose entry was erased without reading through it.
//
// A position is known by the map node it names: an iterator of these maps is one node pointer, and its bits are
// what the check hashes and compares, so it never dereferences the position (an erased node is freed memory).
// The owner records every entry its map inserts and forgets every one it erases.
//
// The allocator may give an erased node's memory to a later insert of the same map. A kept position then names
// that new entry and the check answers true: a live entry at that position is a live entry. A caller that must
// know it is still the same resource or unit compares its id.
#pragma once

#include "database/RoutingTblRecords.h"
#include "platform/WinTypes.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <unordered_set>
#include <vector>

// The bits of a position: the address of the node it names.
template <typename Iter> std::uintptr_t NodeOfPosition(Iter position)
{
    static_assert(sizeof(Iter) == sizeof(std::uintptr_t) && std::is_trivially_copyable_v<Iter>,
                  "a position of the map must be a bare node pointer");
    return std::bit_cast<std::uintptr_t>(position);
}

// The live positions of a small map (the GU DB): a hashed set of node addresses.
template <typename Iter> class LivePositions {
public:
    void Add(Iter position) { m_nodes.insert(NodeOfPosition(position)); }
    void Remove(Iter position) { m_nodes.erase(NodeOfPosition(position)); }
    void Clear() { m_nodes.clear(); }
    bool Contains(Iter position) const { return m_nodes.contains(NodeOfPosition(position)); }

private:
    std::unordered_set<std::uintptr_t> m_nodes;
};

// The live positions of the resource DB at two bytes a resource: an open-addressed table of resource ids, each
// placed by the node address of its position and matched through the store's id table (id to position).
class LiveResourcePositions {
public:
    // byId: every resource id (network order) to its position in the store, end() for none.
    explicit LiveResourcePositions(const std::vector<ResourceDBIter>& byId) : m_byId(byId) {}

    // After byId holds the new resource's position.
    void Add(WORD resIdNet);
    // While byId still holds the erased resource's position.
    void Remove(WORD resIdNet);
    void Clear();
    // Room for that many resources without a rebuild on the way (before a bulk load).
    void Reserve(std::size_t entries);
    bool Contains(ResourceDBIter position) const;

private:
    static constexpr WORD EMPTY = 0xFFFF;  // the refused resource id: never in the store
    static constexpr std::size_t MIN_SLOTS = 1024;

    std::size_t Mask() const { return m_slots.size() - 1; }
    std::size_t Home(ResourceDBIter position) const;
    std::size_t SlotOf(WORD resIdNet) const;
    void Place(WORD resIdNet);
    void Grow();

    const std::vector<ResourceDBIter>& m_byId;
    std::vector<WORD> m_slots;  // a power of two of slots, EMPTY or a resource id; at most 7/8 used
    std::size_t m_used = 0;
};
