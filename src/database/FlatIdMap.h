// A map from 16-bit ids (network order) to small values, kept as one sorted array: the member sets of PSAPs and
// groups. It offers the part of the ordered map's interface that the database uses (walk in key order, count,
// find, emplace, erase, clear), at 16 bytes an entry instead of a tree node each.
// Positions are plain array positions: any insertion or erasure moves them, so no caller keeps one.
// Insert adds an entry without placing it: entries that come out of key order (resource ids in network order come
// so, one by one, from a download) wait in a side list and are put in place many in one pass, instead of moving the
// array's tail once for each. Every read first places the waiting ones, const reads too: a map shared between
// threads is read under the same lock as it is written (the database's lock).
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

    iterator begin() { return Settled().begin(); }
    iterator end() { return Settled().end(); }
    const_iterator begin() const { return Settled().begin(); }
    const_iterator end() const { return Settled().end(); }
    bool empty() const { return Settled().empty(); }
    std::size_t size() const { return Settled().size(); }
    void clear()
    {
        m_entries.clear();
        m_unplaced.clear();
    }
    // Room for a known number of entries, and back the room that growth left unused (after a bulk load).
    void reserve(std::size_t entries) { m_entries.reserve(entries); }
    void shrink_to_fit() { Settled().shrink_to_fit(); }

    iterator lower_bound(WORD key)
    {
        Settled();
        return std::lower_bound(m_entries.begin(), m_entries.end(), key,
                                [](const value_type& entry, WORD id) { return entry.first < id; });
    }
    const_iterator lower_bound(WORD key) const
    {
        Settled();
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
        Settled();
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
        Settled();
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

    // As emplace, for a caller that needs no position: an entry past the last key goes in at once, any other one
    // when the map is next read (an existing key, or one inserted before, keeps its entry then), or once an eighth
    // of the map's size waits: the array then grows as the inserts come, and a read finds little to place.
    void Insert(WORD key, const Value& value)
    {
        if (m_unplaced.empty() && (m_entries.empty() || m_entries.back().first < key)) {
            m_entries.emplace_back(key, value);
            return;
        }
        m_unplaced.emplace_back(key, value);
        if (m_unplaced.size() >= std::max<std::size_t>(MIN_WAITING, m_entries.size() / 8))
            PlaceUnplaced();
    }

    std::size_t erase(WORD key)
    {
        auto position = find(key);
        if (position == end())
            return 0;
        m_entries.erase(position);
        return 1;
    }

    bool operator==(const FlatIdMap& other) const { return Settled() == other.Settled(); }

private:
    static constexpr std::size_t MIN_WAITING = 64;

    // The entries in key order, the inserted ones that wait included.
    std::vector<value_type>& Settled() const
    {
        if (!m_unplaced.empty())
            PlaceUnplaced();
        return m_entries;
    }

    // Merges the waiting entries into the array in one pass from its end. Of equal keys the entry that was there
    // first stays: one in the array, else the earliest inserted.
    void PlaceUnplaced() const
    {
        const auto byKey = [](const value_type& left, const value_type& right) { return left.first < right.first; };
        std::stable_sort(m_unplaced.begin(), m_unplaced.end(), byKey);
        std::size_t kept = 0;
        for (std::size_t i = 0; i < m_unplaced.size(); ++i) {
            const WORD key = m_unplaced[i].first;
            if (kept > 0 && m_unplaced[kept - 1].first == key)
                continue;
            auto present = std::lower_bound(m_entries.begin(), m_entries.end(), m_unplaced[i], byKey);
            if (present != m_entries.end() && present->first == key)
                continue;
            m_unplaced[kept++] = m_unplaced[i];
        }
        std::size_t from = m_entries.size();
        std::size_t to = from + kept;
        m_entries.resize(to);
        while (kept > 0) {
            if (from > 0 && m_unplaced[kept - 1].first < m_entries[from - 1].first)
                m_entries[--to] = m_entries[--from];
            else
                m_entries[--to] = m_unplaced[--kept];
        }
        m_unplaced.clear();
    }

    mutable std::vector<value_type> m_entries;
    mutable std::vector<value_type> m_unplaced;  // inserted, not yet in key order
};
