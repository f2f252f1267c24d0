// Routing data sent to the units: the frames, their order and their bytes, to one unit and to all units.
#include "database/RoutingDataTestSupport.h"

#include <algorithm>
#include <functional>
#include <future>
#include <gtest/gtest.h>

namespace {

using namespace routingtest;

class RoutingDataSenders : public ::testing::Test {
protected:
    void SetUp() override { db = std::make_unique<CRoutingTblIterator>(); }
    void TearDown() override { db.reset(); }

    // A unit with one resource in territory n (region, county, PSAP and agency ids n).
    void AddUnitInTerritory(WORD unitHost, WORD n, int resources = 1)
    {
        db->AddRegion(Head(Id(n), Format("Region%d", n).c_str()));
        db->AddCounty(Head(Id(n), Format("County%d", n).c_str(), Id(n)));
        db->AddPsap(Head(Id(n), Format("Psap%d", n).c_str(), Id(n)));
        db->AddAgency(Head(Id(n), Format("Agency%d", n).c_str()));
        const std::string ip = Format("127.1.%d.%d", unitHost / 200, unitHost % 200 + 1);
        ASSERT_TRUE(db->InsertGuIntoGUDB(Unit(unitHost, ip.c_str())).second);
        for (int i = 0; i < resources; ++i) {
            const WORD id = static_cast<WORD>(unitHost * 100 + i);
            ASSERT_TRUE(db->AddResourceRecord(Resource(id, unitHost, Format("Res%d", id).c_str(), ip.c_str(),
                                                       RESOURCE_TYPE_RADIO, Territory(n, n, n, n)))
                            .second);
        }
    }
    GuDBIter UnitAt(WORD unitHost) { return db->FindGUById(Id(unitHost)).first; }

    static int MsgId(const SentToUnits::Frame& frame) { return static_cast<BYTE>(frame.bytes[1]); }

    std::unique_ptr<CRoutingTblIterator> db;
    SentToUnits sent;
};

TEST_F(RoutingDataSenders, DefaultGroupMessageToOneUnit)
{
    AddUnitInTerritory(1, 1);
    ASSERT_EQ(db->SendDefaultGroupToGUs(1, UnitAt(1)), 0);
    auto frames = sent.Frames();
    ASSERT_EQ(frames.size(), 1u);
    const std::string expected = Header(3) + std::string(20, '\0') + Be32(1) + Be32(0xFFFFFFFF) +
                                 Field("default_group", 40) + std::string(1, '\1');
    ASSERT_EQ(expected.size(), 77u);
    EXPECT_EQ(frames[0].bytes, expected);
}

TEST_F(RoutingDataSenders, ProfileToOneUnitInFrameOrder)
{
    AddUnitInTerritory(1, 5);
    ASSERT_EQ(db->SendProfileToGUs(1, UnitAt(1)), 0);
    auto frames = sent.Frames();
    ASSERT_EQ(frames.size(), 7u);
    const int ids[] = {12, 9, 6, 17, 3, 0, 22};
    const std::size_t lengths[] = {55, 55, 55, 55, 77, 189, 8};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(MsgId(frames[i]), ids[i]) << i;
        EXPECT_EQ(frames[i].bytes.size(), lengths[i]) << i;
        EXPECT_EQ(frames[i].bytes.substr(0, 4), std::string({3, static_cast<char>(ids[i]), 3, 0})) << i;
    }
    // The region message: zero date, count 1, the 41-byte head.
    EXPECT_EQ(frames[0].bytes.substr(8), Be32(0) + Be16(1) + TerritoryEntry(5, "Region5"));
    // The county carries its region, the PSAP its county.
    EXPECT_EQ(frames[1].bytes.substr(14), TerritoryEntry(5, "County5", 5));
    EXPECT_EQ(frames[2].bytes.substr(14, 24), TerritoryEntry(5, "Psap5", 5).substr(0, 24));
    // The routing entry: bytes 20-92 of the routing record, one group, the default group, zeros.
    auto record = Resource(100, 1, "Res100", "127.1.0.2", RESOURCE_TYPE_RADIO, Territory(5, 5, 5, 5));
    const std::string entry = frames[5].bytes.substr(32);
    EXPECT_EQ(frames[5].bytes.substr(28, 4), Be32(1));
    EXPECT_EQ(entry.substr(0, 73), Raw(&record, sizeof record).substr(20, 73));
    EXPECT_EQ(entry.substr(73, 8), Be32(1) + Be32(0xFFFFFFFF));
    EXPECT_EQ(entry.substr(81), std::string(76, '\0'));
}

TEST_F(RoutingDataSenders, TerritoriesAndResourcesSplitAtTheirLimits)
{
    // 121 units in 121 regions: 120 regions and then 1; the 121 resources: 15 per routing message.
    for (WORD n = 1; n <= 121; ++n)
        AddUnitInTerritory(n, n);
    ASSERT_EQ(db->SendRegionsToGUs(1, UnitAt(1)), 0);
    auto frames = sent.Frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(MsgId(frames[0]), 12);
    EXPECT_EQ(frames[0].bytes.size(), 4934u);
    EXPECT_EQ(frames[0].bytes.substr(12, 2), Be16(120));
    EXPECT_EQ(MsgId(frames[1]), 13);
    EXPECT_EQ(frames[1].bytes.size(), 55u);
    EXPECT_EQ(frames[1].bytes.substr(12, 2), Be16(1));
}

TEST_F(RoutingDataSenders, SixteenResourcesGiveTwoRoutingMessages)
{
    AddUnitInTerritory(1, 1, 16);
    ASSERT_EQ(db->SendRoutingTableToGUs(1, UnitAt(1)), 0);
    auto frames = sent.Frames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(MsgId(frames[0]), 0);
    EXPECT_EQ(frames[0].bytes.size(), 2387u);
    EXPECT_EQ(frames[0].bytes.substr(28, 4), Be32(15));
    EXPECT_EQ(MsgId(frames[1]), 1);
    EXPECT_EQ(frames[1].bytes.size(), 189u);
    EXPECT_EQ(frames[1].bytes.substr(28, 4), Be32(1));
    EXPECT_EQ(frames[2].bytes, Header(22));
}

TEST_F(RoutingDataSenders, UnitsWithoutResourcesAndSharedRegions)
{
    // Two units in one region send it once; a unit without resources sends no territory.
    AddUnitInTerritory(1, 1);
    AddUnitInTerritory(2, 1);
    ASSERT_EQ(db->SendRegionsToGUs(1, UnitAt(2)), 0);
    ASSERT_EQ(sent.Frames().size(), 1u);
    EXPECT_EQ(sent.Frames()[0].bytes.substr(12, 2), Be16(1));

    db.reset();
    db = std::make_unique<CRoutingTblIterator>();
    SentToUnits empty;
    ASSERT_TRUE(db->InsertGuIntoGUDB(Unit(1, "127.1.0.9")).second);
    ASSERT_EQ(db->SendProfileToGUs(1, UnitAt(1)), 0);
    auto frames = empty.Frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(MsgId(frames[0]), 3);
    EXPECT_EQ(MsgId(frames[1]), 22);
}

TEST_F(RoutingDataSenders, AllUnitsGetFullBuffersAndFailuresAreCounted)
{
    AddUnitInTerritory(1, 1);
    AddUnitInTerritory(2, 2);
    sent.failing = {Id(2)};
    // Seven messages to each unit; every send to unit 2 fails.
    EXPECT_EQ(db->SendProfileToGUs(0, db->GetGUDBEnd()), 7);
    auto frames = sent.Frames();
    ASSERT_EQ(frames.size(), 7u);
    const std::size_t lengths[] = {4934, 4934, 4934, 4934, 4532, 2387, 8};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(frames[i].bytes.size(), lengths[i]) << i;
    // One unit whose link is down: a negative sum.
    EXPECT_LT(db->SendProfileToGUs(1, UnitAt(2)), 0);
}

// To one unit a failed send ends only its own sender: every other sender still runs, and the result is the sum of
// the six (-1 for each sender that failed).
TEST_F(RoutingDataSenders, OneUnitProfileTriesEverySender)
{
    AddUnitInTerritory(1, 1, 16);  // 16 resources: two routing messages before END_UPDATE_DATA
    struct Case {
        const char* name;
        std::vector<int> failingIds;  // the message ids whose sends fail
        int result;
        std::vector<int> attempted;  // the ids of the sends tried, in order
    };
    const Case cases[] = {
        {"all sends go", {}, 0, {12, 9, 6, 17, 3, 0, 1, 22}},
        {"the region and the first routing message fail", {12, 0}, -2, {12, 9, 6, 17, 3, 0}},
        {"only END_UPDATE_DATA fails", {22}, -1, {12, 9, 6, 17, 3, 0, 1, 22}},
        {"the link is down", {12, 9, 6, 17, 3, 0, 1, 22}, -6, {12, 9, 6, 17, 3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> attempted;
        auto links = std::make_shared<ScriptedUnitLinks>();
        links->send = [&](WORD, const BYTE* message, std::size_t) {
            attempted.push_back(message[1]);
            return std::find(c.failingIds.begin(), c.failingIds.end(), message[1]) != c.failingIds.end() ? 1 : 0;
        };
        ScopedService<IUnitLinks> installed(links);
        EXPECT_EQ(db->SendProfileToGUs(1, UnitAt(1)), c.result);
        EXPECT_EQ(attempted, c.attempted);
    }
}

TEST_F(RoutingDataSenders, OneUnitsOwnTerritoryAndGroups)
{
    AddUnitInTerritory(1, 1, 2);
    AddUnitInTerritory(2, 2);
    // 21 groups hold resource 100 of unit 1; group 999 only unit 2's resource.
    for (DWORD g = 1; g <= 21; ++g) {
        db->AddGroup(HostToNet32(g), Format("G%u", g).c_str(), 1);
        db->GetGroupById(HostToNet32(g))->members.emplace(Id(100), db->FindResourceById(Id(100)).first);
    }
    db->AddGroup(HostToNet32(999), "Other", 1);
    db->GetGroupById(HostToNet32(999))->members.emplace(Id(200), db->FindResourceById(Id(200)).first);
    db->AddGroup(HostToNet32(1000), "Empty", 1);
    EXPECT_EQ(db->IsGroupUsedByGUs(*db->GetGroupById(HostToNet32(999))), 1);
    EXPECT_EQ(db->IsGroupUsedByGUs(*db->GetGroupById(HostToNet32(1000))), 0);

    ASSERT_EQ(db->SendGUTerritoryAndGroups(UnitAt(1)), 0);
    auto frames = sent.Frames();
    ASSERT_EQ(frames.size(), 6u);
    const int ids[] = {12, 9, 6, 17, 3, 4};
    const std::size_t lengths[] = {4934, 4934, 4934, 4934, 4532, 4532};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(MsgId(frames[i]), ids[i]) << i;
        EXPECT_EQ(frames[i].bytes.size(), lengths[i]) << i;
    }
    EXPECT_EQ(frames[0].bytes.substr(12, 2 + 41), Be16(1) + TerritoryEntry(1, "Region1"));
    EXPECT_EQ(frames[4].bytes.substr(28, 4), Be32(20));
    EXPECT_EQ(frames[4].bytes.substr(32, 45), GroupEntry(1, "G1", 1));
    EXPECT_EQ(frames[5].bytes.substr(28, 4 + 45), Be32(1) + GroupEntry(21, "G21", 1));
}

// Every send runs with the database lock released: a send that blocks on a slow unit, or a failed send that reports
// the loss to the main window, never holds up the other users of the database.
TEST_F(RoutingDataSenders, SendsRunOutsideTheDatabaseLock)
{
    AddUnitInTerritory(1, 1);
    AddUnitInTerritory(2, 2);
    int sends = 0;
    int underLock = 0;
    auto links = std::make_shared<ScriptedUnitLinks>();
    links->send = [&](WORD, const BYTE*, std::size_t) {
        ++sends;
        bool free = std::async(std::launch::async, [&] {
                        if (!TryEnterCriticalSection(&db->GetDBLock()))
                            return false;
                        LeaveCriticalSection(&db->GetDBLock());
                        return true;
                    }).get();
        underLock += free ? 0 : 1;
        return 0;
    };
    ScopedService<IUnitLinks> installed(links);
    const BYTE message[8] = {3, 22, 3};
    struct Case {
        const char* name;
        std::function<int()> send;
    };
    const Case cases[] = {
        {"profile to all units", [&] { return db->SendProfileToGUs(0, db->GetGUDBEnd()); }},
        {"profile to one unit", [&] { return db->SendProfileToGUs(1, UnitAt(2)); }},
        {"one unit's territory and groups", [&] { return db->SendGUTerritoryAndGroups(UnitAt(1)); }},
        {"a message to all units", [&] { return db->SendTcpMsgToAllGUs(message, sizeof message); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sends = underLock = 0;
        EXPECT_EQ(c.send(), 0);
        EXPECT_GT(sends, 0);
        EXPECT_EQ(underLock, 0);
    }
}

}  // namespace
