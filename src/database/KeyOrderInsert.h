// Insertion into the database's ordered maps when keys mostly come in ascending order, as they do from the files
// (written in key order): an entry above every key already there goes to the end without a walk of the tree.
#pragma once

#include <iterator>
#include <utility>

// As map.emplace(key, args...) for a map with unique keys: the position of the entry with that key, and whether it
// was inserted (an existing entry is left as it is).
template <typename Map, typename Key, typename... Args>
std::pair<typename Map::iterator, bool> EmplaceInKeyOrder(Map& map, const Key& key, Args&&... args)
{
    if (map.empty() || std::prev(map.end())->first < key)
        return {map.emplace_hint(map.end(), key, std::forward<Args>(args)...), true};
    auto position = map.lower_bound(key);
    if (position != map.end() && !(key < position->first))
        return {position, false};
    return {map.emplace_hint(position, key, std::forward<Args>(args)...), true};
}
