// The routing-table iterator: the one object, walks, resource removal and privileges.
#include "DbTestRecords.h"
#include "support/LogCapture.h"
#include "support/UpwardServiceDoubles.h"

#include "baselib/log_core.h"
#include "database/RoutingTblIterator.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(RoutingTblIteratorTest, BothAccessorsGiveTheOneObject)
{
    EXPECT_EQ(GetRoutingTbl(), nullptr);
    {
        CRoutingTblIterator db;
        EXPECT_EQ(GetRoutingTblIterator(), &db);
        EXPECT_EQ(GetRoutingTbl(), &db);
    }
    EXPECT_EQ(GetRoutingTblIterator(), nullptr);
}

TEST(RoutingTblIteratorTest, PrivilegesComeFromTheGroupsAndResourcesInNoGroupAreDeleted)
{
    struct Case {
        const char* name;
        std::vector<std::pair<DWORD, BYTE>> groups;  // group id (host), privilege (255: unknown, made on demand)
        bool kept;
        BYTE privilege;
    };
    const std::vector<Case> cases = {
        {"the last group in key order decides", {{5, 3}, {9, 2}}, true, 2},
        {"privilege 1 wins", {{5, 1}, {9, 3}}, true, 1},
        {"no group: deleted", {}, false, 0},
        // A group made on demand carries no privilege: a known group's privilege wins over it, whatever the order.
        {"known group before one made on demand", {{5, 3}, {9, 255}}, true, 3},
        {"known group after one made on demand", {{2, 255}, {5, 3}}, true, 3},
        {"only groups made on demand: deleted", {{2, 255}, {9, 255}}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRoutingTblIterator db;
        ResourceDBIter resource = db.InsertResourceRecord(Resource(1, 1, "radio-1", "127.5.0.1")).first;
        for (const auto& [id, privilege] : c.groups) {
            const DWORD idNet = HostToNet32(id);
            if (privilege != 255)
                db.AddGroup(idNet, Format("group-%u", id).c_str(), privilege);
            db.AddResourceToGroups(resource, 1, &idNet);
        }
        db.CalculatePrivileges();
        auto found = db.FindResourceById(Id(1));
        ASSERT_EQ(found.second, c.kept);
        if (c.kept) {
            EXPECT_EQ(db.GetResourcePriv(found.first), c.privilege);
        } else {
            EXPECT_EQ(db.GetGUResourcesBegin(), db.GetGUResourcesEnd());
            EXPECT_TRUE(db.GetPsapById(Id(1))->resources.empty());
        }
    }
}

TEST(RoutingTblIteratorTest, DeleteResourceLeavesTheUnitIndexEntryOnlyWithFlagZero)
{
    CRoutingTblIterator db;
    ResourceDBIter first = db.InsertResourceRecord(Resource(1, 1, "radio-1", "127.5.0.1")).first;
    ResourceDBIter second = db.InsertResourceRecord(Resource(2, 1, "radio-2", "127.5.0.1")).first;
    db.DeleteResource(first, 1);
    EXPECT_EQ(db.GetGUResources(Id(1)).first->second, second);
    EXPECT_EQ(std::distance(db.GetGUResourcesBegin(), db.GetGUResourcesEnd()), 1);

    GUResourcesIter entry = db.GetGUResources(Id(1)).first;
    db.DeleteResource(second, 0);
    EXPECT_EQ(std::distance(db.GetGUResourcesBegin(), db.GetGUResourcesEnd()), 1);
    EXPECT_EQ(db.GetGUResources(Id(1)).first, entry);
    EXPECT_EQ(db.GetResourceDBSize(), 0u);
}

TEST(RoutingTblIteratorTest, RemoveUnitResourceEntryTellsTheViewsWhileTheResourceExists)
{
    CRoutingTblIterator db;
    db.InsertResourceRecord(Resource(1, 1, "radio-1", "127.5.0.1"));
    std::vector<TerritoryViewOwner> told;
    auto window = std::make_shared<ScriptedMainWindowState>();
    window->resourceRemoved = [&](TerritoryViewOwner owner, ResourceDBIter resource, WORD resIdNet) {
        told.push_back(owner);
        EXPECT_EQ(resIdNet, Id(1));
        EXPECT_EQ(db.GetResourceTerritory(resource).psapIdNet, Id(1));
    };
    {
        ScopedService<IMainWindowState> installed(window);
        EXPECT_EQ(db.RemoveUnitResourceEntry(db.GetGUResources(Id(1)).first), 0);
    }
    EXPECT_EQ(told,
              (std::vector<TerritoryViewOwner>{TerritoryViewOwner::SystemTreeDialog, TerritoryViewOwner::MainWindow}));
    EXPECT_EQ(db.GetResourceDBSize(), 0u);
    EXPECT_EQ(db.GetGUResourcesBegin(), db.GetGUResourcesEnd());
}

TEST(RoutingTblIteratorTest, WalksMayDeleteTheEntryTheyAreGiven)
{
    CRoutingTblIterator db;
    for (WORD id = 1; id <= 5; ++id) {
        db.InsertResourceRecord(Resource(id, 1, Format("radio-%d", id).c_str(), "127.5.0.1"));
        db.InsertGuIntoGUDB(Unit(id, Format("127.5.1.%d", id).c_str()));
    }
    std::vector<WORD> visited;
    db.ForEachResource(
        [&visited](CRoutingTblIterator& walker, ResourceDBIter resource, void*) {
            visited.push_back(NetToHost16(resource->first));
            if (NetToHost16(resource->first) % 2 == 0) {
                walker.DeleteResource(resource, 1);
            }
            return 0;
        },
        nullptr);
    EXPECT_EQ(visited, (std::vector<WORD>{1, 2, 3, 4, 5}));
    EXPECT_EQ(db.GetResourceDBSize(), 3u);

    const int sum = db.ForEachGU(
        [](CRoutingTblIterator& walker, GuDBIter unit, void*, void*) -> BYTE {
            walker.RemoveGUFromGUDB({unit, true});
            return 1;
        },
        nullptr, nullptr);
    EXPECT_EQ(sum, 5);
    EXPECT_EQ(db.GetGUDBSize(), 0u);
}

TEST(RoutingTblIteratorTest, TerritoryWalksAndLookUps)
{
    CRoutingTblIterator db;
    db.AddPsap(Head(Id(10), "psap-10", Id(2)));
    db.AddPsap(Head(Id(11), "psap-11", Id(2)));
    db.AddCounty(Head(Id(3), "county-3", Id(7)));
    std::vector<std::string> names;
    db.ForEachPsapOfCounty(
        Id(2),
        [&names](CRoutingTblIterator&, sPsapRecord& psap, void*, void*) {
            names.push_back(psap.head.name);
            return 0;
        },
        nullptr, nullptr);
    db.ForEachCountyOfRegion(
        Id(7),
        [&names](CRoutingTblIterator&, sCountyRecord& county, void*, void*) {
            names.push_back(county.head.name);
            return 0;
        },
        nullptr, nullptr);
    db.ForEachCountyOfRegion(
        Id(8), [&names](CRoutingTblIterator&, sCountyRecord&, void*, void*) { return names.push_back("x"), 0; },
        nullptr, nullptr);
    EXPECT_EQ(names, (std::vector<std::string>{"psap-10", "psap-11", "county-3"}));

    // A unit's region comes from its first resource; a unit without resources does not count.
    db.InsertGuIntoGUDB(Unit(1, "127.5.0.1"));
    db.InsertGuIntoGUDB(Unit(2, "127.5.0.2"));
    db.InsertResourceRecord(Resource(21, 2, "radio-21", "127.5.0.2", RESOURCE_TYPE_RADIO, Territory(10, 2, 7, 1)));
    EXPECT_TRUE(db.IsRegionUsedByGUs(Id(7)));
    EXPECT_FALSE(db.IsRegionUsedByGUs(Id(8)));

    WORD unit = 0;
    EXPECT_EQ(db.FindGUIdByResourceIp(Ip("127.5.0.2"), unit), 1);
    EXPECT_EQ(unit, Id(2));
    EXPECT_EQ(db.FindGUIdByResourceIp(Ip("127.5.0.9"), unit), 0);
    EXPECT_EQ(unit, 0xFFFF);
    EXPECT_EQ(db.GetResourceGUIdByName("radio-21"), Id(2));
    EXPECT_EQ(db.GetResourceGUIdByName("none"), 0xFFFF);

    double location[2] = {1, 1};
    db.GetPsapLocation(Id(99), location);
    EXPECT_EQ(location[0], 0.0);
    EXPECT_EQ(location[1], 0.0);
}

TEST(RoutingTblIteratorTest, PrivilegeCalculationAndUnitsWithoutTerritoryAreLogged)
{
    LogCapture log;
    CRoutingTblIterator db;
    db.InsertGuIntoGUDB(Unit(1, "127.5.0.1"));
    set_window_debug_level(2);
    log.Clear();
    EXPECT_FALSE(db.IsRegionUsedByGUs(Id(7)));
    db.CalculatePrivileges();
    set_window_debug_level(4);
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "ERROR: Territory data for GU with ip 127.5.0.1 doesn't exist");
    EXPECT_EQ(lines[1].rfind("Start calculate priviledges at ", 0), 0u);
    EXPECT_EQ(lines[2].rfind("End calculate priviledges at ", 0), 0u);
}

}  // namespace
