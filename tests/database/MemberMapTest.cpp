// The member sets of PSAPs and groups: entries inserted out of key order wait and are placed at the next read, with
// the ordered map's results at every read in between.
#include "database/FlatIdMap.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <utility>
#include <vector>

namespace {

using Entries = std::vector<std::pair<WORD, int>>;

Entries Walk(const FlatIdMap<int>& map)
{
    return Entries(map.begin(), map.end());
}

Entries Walk(const std::map<WORD, int>& map)
{
    return Entries(map.begin(), map.end());
}

// Keys as a download brings them: ids counted up, stored in network order, so most land before earlier ones.
WORD NetworkOrderKey(unsigned id)
{
    return static_cast<WORD>(((id & 0xFF) << 8) | ((id >> 8) & 0xFF));
}

TEST(MemberMapTest, InsertsAndReadsInAnyMixMatchTheOrderedMap)
{
    // Each case: how many operations, and one read (or other change) in how many operations on average.
    struct Case {
        const char* what;
        int operations;
        int readEvery;
    } cases[] = {
        {"a long run of inserts before the first read", 3000, 3000},
        {"reads now and then", 3000, 40},
        {"a read after almost every insert", 1000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::mt19937 random(7);
        FlatIdMap<int> map;
        std::map<WORD, int> model;
        unsigned nextId = 1;
        for (int step = 0; step < c.operations; ++step) {
            const int value = step;
            if (random() % static_cast<unsigned>(c.readEvery) != 0) {
                // Mostly new ids in download order; now and then one that is there already or waits already (the
                // first entry of a key stays).
                WORD key = random() % 8 == 0 && nextId > 1 ? NetworkOrderKey(1 + random() % (nextId - 1))
                                                           : NetworkOrderKey(nextId++);
                map.Insert(key, value);
                model.emplace(key, value);
                continue;
            }
            const WORD probe = NetworkOrderKey(1 + random() % nextId);
            switch (random() % 5) {
            case 0:
                EXPECT_EQ(map.size(), model.size());
                EXPECT_EQ(map.empty(), model.empty());
                break;
            case 1:
                EXPECT_EQ(map.count(probe), model.count(probe));
                if (auto found = map.find(probe); found != map.end()) {
                    EXPECT_EQ(found->second, model.at(probe));
                }
                break;
            case 2:
                EXPECT_EQ(map.erase(probe), model.erase(probe));
                break;
            case 3:
                EXPECT_EQ(map.emplace(probe, value).second, model.emplace(probe, value).second);
                break;
            default: {
                const FlatIdMap<int> copy = map;  // a copy settles as the original does
                EXPECT_EQ(Walk(copy), Walk(model));
                EXPECT_TRUE(copy == map);
                break;
            }
            }
        }
        EXPECT_EQ(Walk(map), Walk(model));
        map.clear();
        EXPECT_TRUE(map.empty());
        EXPECT_EQ(map.begin(), map.end());
    }
}

TEST(MemberMapTest, WaitingEntriesAreSeenThroughConstReadsAndBulkInserts)
{
    FlatIdMap<int> map;
    map.Insert(0x0300, 1);
    map.Insert(0x0100, 2);  // waits: it belongs before the first
    map.Insert(0x0100, 3);  // a second entry of a waiting key is dropped
    const FlatIdMap<int>& reader = map;
    EXPECT_EQ(reader.size(), 2u);
    EXPECT_EQ(reader.find(0x0100)->second, 2);
    map.Insert(0x0200, 4);
    const Entries more = {{0x0050, 5}, {0x0200, 6}, {0x0400, 7}};
    map.EmplaceSorted(more.begin(), more.end());  // the waiting 0x0200 was there first
    EXPECT_EQ(Walk(map), (Entries{{0x0050, 5}, {0x0100, 2}, {0x0200, 4}, {0x0300, 1}, {0x0400, 7}}));
}

}  // namespace
