// The positions of the live entries of a node-based map (the resource DB, the GU DB), so that a position kept
// across operations can be told from one whose entry was erased without reading through it.
//
// A position is known by the map node it names: an iterator of these maps is one node pointer, and its bits are
// the key here, so the check never dereferences the position (an erased node is freed memory). The owner adds
// every position its map inserts and removes every one it erases, before the erase.
//
// The allocator may give an erased node's memory to a later insert of the same map. A kept position then names
// that new entry and Contains answers true: a live entry at that position is a live entry. A caller that must
// know it is still the same resource or unit compares its id.
#pragma once

#include <bit>
#include <cstdint>
#include <type_traits>
#include <unordered_set>

template <typename Iter>
class LivePositions {
public:
    void Add(Iter position) { m_nodes.insert(NodeOf(position)); }
    void Remove(Iter position) { m_nodes.erase(NodeOf(position)); }
    void Clear() { m_nodes.clear(); }
    bool Contains(Iter position) const { return m_nodes.contains(NodeOf(position)); }

private:
    static_assert(sizeof(Iter) == sizeof(std::uintptr_t) && std::is_trivially_copyable_v<Iter>,
                  "a position of the map must be a bare node pointer");
    static std::uintptr_t NodeOf(Iter position) { return std::bit_cast<std::uintptr_t>(position); }

    std::unordered_set<std::uintptr_t> m_nodes;
};
