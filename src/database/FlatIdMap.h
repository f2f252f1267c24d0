// A map from 16-bit ids (network order) to small values, kept as one sorted array: the member sets of PSAPs and
// groups. It offers the part of the ordered map's interface that the database uses (walk in key order, count,
// find, emplace, erase, clear), at 16 bytes an entry instead of a tree node each.
// Positions are plain array positions: any insertion or erasure moves them, so no caller keeps one.
#pragma once

#include "platform/WinTypes.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

template <typename Value> class FlatIdMap {
public:
    using key_type = WORD;
    using mapped_type = Value;
    using value_type = std::pair<WORD, Value>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    iterator begin() { return m_entries.begin(); }
    iterator end() { return m_entries.end(); }
    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }
    bool empty() const { return m_entries.empty(); }
    std::size_t size() const { return m_entries.size(); }
    void clear() { m_entries.clear(); }
    // Room for a known number of entries, and back the room that growth left unused (after a bulk load).
    void reserve(std::size_t entries) { m_entries.reserve(entries); }
    void shrink_to_fit() { m_entries.shrink_to_fit(); }

    iterator lower_bound(WORD key)
    {
        return std::lower_bound(m_entries.begin(), m_entries.end(), key,
                                [](const value_type& entry, WORD id) { return entry.first < id; });
    }
    const_iterator lower_bound(WORD key) const
    {
        return std::lower_bound(m_entries.begin(), m_entries.end(), key,
                                [](const value_type& entry, WORD id) { return entry.first < id; });
    }
    iterator find(WORD key)
    {
        auto position = lower_bound(key);
        return position != end() && position->first == key ? position : end();
    }
    const_iterator find(WORD key) const
    {
        auto position = lower_bound(key);
        return position != end() && position->first == key ? position : end();
    }
    std::size_t count(WORD key) const { return find(key) != end() ? 1 : 0; }

    // As the ordered map: an existing entry is left as it is.
    std::pair<iterator, bool> emplace(WORD key, const Value& value)
    {
        if (m_entries.empty() || m_entries.back().first < key) {
            m_entries.emplace_back(key, value);
            return {std::prev(m_entries.end()), true};
        }
        auto position = lower_bound(key);
        if (position != end() && position->first == key)
            return {position, false};
        return {m_entries.emplace(position, key, value), true};
    }
    // Emplaces the entries of [first, last), given in key order, in one pass: as emplace of each in turn would, an
    // entry whose key is already there (or came before in the range) is left out.
    template <typename Iterator> void EmplaceSorted(Iterator first, Iterator last)
    {
        if (first == last)
            return;
        if (m_entries.empty() || m_entries.back().first < first->first) {
            m_entries.reserve(m_entries.size() + static_cast<std::size_t>(std::distance(first, last)));
            for (; first != last; ++first)
                if (m_entries.empty() || m_entries.back().first < first->first)
                    m_entries.emplace_back(first->first, first->second);
            return;
        }
        std::vector<value_type> merged;
        merged.reserve(m_entries.size() + static_cast<std::size_t>(std::distance(first, last)));
        auto kept = m_entries.begin();
        for (; first != last; ++first) {
            for (; kept != m_entries.end() && !(first->first < kept->first); ++kept)
                merged.push_back(*kept);
            if (merged.empty() || merged.back().first < first->first)
                merged.emplace_back(first->first, first->second);
        }
        merged.insert(merged.end(), kept, m_entries.end());
        m_entries = std::move(merged);
    }
    // The hint is only a hint: the entry goes where its key belongs.
    iterator emplace_hint(const_iterator /*hint*/, WORD key, const Value& value) { return emplace(key, value).first; }

    std::size_t erase(WORD key)
    {
        auto position = find(key);
        if (position == end())
            return 0;
        m_entries.erase(position);
        return 1;
    }

    bool operator==(const FlatIdMap& other) const { return m_entries == other.m_entries; }

private:
    std::vector<value_type> m_entries;
};
