// The name index of the resource store: resource name to resource id, one hashed table of 32-bit slots. The names
// are not copied: each slot holds a resource id, and the name is read from the resource's entry in the store through
// the store's id table. A resource's entry therefore leaves the index before its name changes and comes back after.
#pragma once

#include "database/RoutingTblRecords.h"
#include "platform/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class ResourceNameIndex {
public:
    // byId: every resource id (network order) to its position in the store; an id that is in the index must be
    // in the store.
    explicit ResourceNameIndex(const std::vector<ResourceDBIter>& byId) : m_byId(byId) {}

    // The id of the resource with that name; false when no resource has it.
    bool Find(std::string_view name, WORD& resIdNet) const;
    // Adds the stored resource under its stored name. False, and nothing changes, when the name is taken.
    bool Insert(WORD resIdNet);
    // Removes the entry of that name when it is the given resource's. True when it was removed.
    bool Erase(std::string_view name, WORD resIdNet);
    // Room for that many entries without a rebuild on the way (before a bulk load).
    void Reserve(std::size_t entries);
    void Clear();
    std::size_t Size() const { return m_used; }

    // The name of a stored resource as the index reads it.
    static std::string_view StoredName(const sResourceRecord& resource);

private:
    static constexpr std::int32_t EMPTY = -1;
    static constexpr std::int32_t ERASED = -2;

    bool IsNameOf(std::int32_t slot, std::string_view name) const;
    // The slot of the name, or the first free slot of its probe sequence when it is not there. The table has slots.
    std::size_t Probe(std::string_view name, std::size_t hash, bool& found) const;
    void Rebuild(std::size_t entries);

    const std::vector<ResourceDBIter>& m_byId;
    std::vector<std::int32_t> m_slots;  // EMPTY, ERASED or a resource id under 15 bits of its name's hash
    std::size_t m_used = 0;
    std::size_t m_erased = 0;
};
