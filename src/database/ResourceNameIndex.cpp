// The resource name index: linear probing over a power-of-two table, erased slots marked until the next rebuild.
// A used slot holds the resource id in its low 16 bits and 15 bits of the name's hash above them, so that a probe
// reads a resource's entry only when those bits match.
#include "database/ResourceNameIndex.h"

#include <cstring>
#include <functional>

namespace {

constexpr std::size_t MIN_CAPACITY = 64;

std::size_t HashOf(std::string_view name)
{
    return std::hash<std::string_view>{}(name);
}

// The slot of a resource id under a name hash (never negative: the tag has 15 bits).
std::int32_t SlotOf(WORD resIdNet, std::size_t hash)
{
    return static_cast<std::int32_t>(((hash >> 49) << 16) | resIdNet);
}

WORD IdOf(std::int32_t slot)
{
    return static_cast<WORD>(slot & 0xFFFF);
}

}  // namespace

std::string_view ResourceNameIndex::StoredName(const sResourceRecord& resource)
{
    const char* name = resource.routing.resourceName;
    return {name, strnlen(name, sizeof resource.routing.resourceName)};
}

bool ResourceNameIndex::IsNameOf(std::int32_t slot, std::string_view name) const
{
    // The stored field holds the name and a terminator (or is full): no length count needed.
    const char* stored = m_byId[IdOf(slot)]->second.routing.resourceName;
    constexpr std::size_t fieldSize = sizeof(sRoutingTblBinRecord::resourceName);
    return std::memcmp(stored, name.data(), name.size()) == 0 &&
           (name.size() == fieldSize || stored[name.size()] == '\0');
}

std::size_t ResourceNameIndex::Probe(std::string_view name, std::size_t hash, bool& found) const
{
    found = false;
    const std::size_t mask = m_slots.size() - 1;
    const std::int32_t tag = SlotOf(0, hash);
    std::size_t firstFree = SIZE_MAX;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::int32_t slot = m_slots[i];
        if (slot == EMPTY)
            return firstFree != SIZE_MAX ? firstFree : i;
        if (slot == ERASED) {
            if (firstFree == SIZE_MAX)
                firstFree = i;
        } else if ((slot & ~0xFFFF) == tag && IsNameOf(slot, name)) {
            found = true;
            return i;
        }
    }
}

bool ResourceNameIndex::Find(std::string_view name, WORD& resIdNet) const
{
    if (m_slots.empty())
        return false;
    bool found = false;
    const std::size_t i = Probe(name, HashOf(name), found);
    if (found)
        resIdNet = IdOf(m_slots[i]);
    return found;
}

void ResourceNameIndex::Reserve(std::size_t entries)
{
    if (entries * 2 > m_slots.size())
        Rebuild(entries);
}

bool ResourceNameIndex::Insert(WORD resIdNet)
{
    // At most half of the slots in use or erased, so that every probe meets an empty slot soon.
    if ((m_used + m_erased + 1) * 2 > m_slots.size())
        Rebuild(m_used + 1);
    const std::string_view name = StoredName(m_byId[resIdNet]->second);
    const std::size_t hash = HashOf(name);
    bool found = false;
    const std::size_t i = Probe(name, hash, found);
    if (found)
        return false;
    if (m_slots[i] == ERASED)
        --m_erased;
    m_slots[i] = SlotOf(resIdNet, hash);
    ++m_used;
    return true;
}

bool ResourceNameIndex::Erase(std::string_view name, WORD resIdNet)
{
    if (m_slots.empty())
        return false;
    bool found = false;
    const std::size_t i = Probe(name, HashOf(name), found);
    if (!found || IdOf(m_slots[i]) != resIdNet)
        return false;
    m_slots[i] = ERASED;
    --m_used;
    ++m_erased;
    return true;
}

void ResourceNameIndex::Clear()
{
    m_slots.clear();
    m_slots.shrink_to_fit();
    m_used = 0;
    m_erased = 0;
}

void ResourceNameIndex::Rebuild(std::size_t entries)
{
    // Room for twice the entries, so that the table is at most half full after the rebuild.
    std::size_t capacity = MIN_CAPACITY;
    while (capacity < entries * 2)
        capacity *= 2;
    std::vector<std::int32_t> old(capacity, EMPTY);
    old.swap(m_slots);
    m_erased = 0;
    const std::size_t mask = capacity - 1;
    for (std::int32_t slot : old) {
        if (slot < 0)
            continue;
        const std::size_t hash = HashOf(StoredName(m_byId[IdOf(slot)]->second));
        std::size_t i = hash & mask;
        while (m_slots[i] != EMPTY)
            i = (i + 1) & mask;
        m_slots[i] = SlotOf(IdOf(slot), hash);
    }
}
