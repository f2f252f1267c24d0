// The routing-table iterator: the one object, walks, resource removal and privileges.
#include "DbTestRecords.h"
#include "support/LogCapture.h"
#include "support/UpwardServiceDoubles.h"

#include "baselib/log_core.h"
#include "database/RoutingTblIterator.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <vector>

namespace {

// Neither accessor creates the object: GetRoutingTbl is null before the iterator is built, both
// give its address while it lives, and GetRoutingTblIterator is null once the inner scope has
// destroyed it.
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

// Each case gets a fresh database with one resource, so neither a group nor a deletion from one
// case can affect the next.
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
    // For {5, 3}, {9, 2} group 9 comes last and its 2 stands. For {5, 1}, {9, 3} the 1 is final,
    // so the later 3 is ignored.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRoutingTblIterator db;
        ResourceDBIter resource = db.InsertResourceRecord(Resource(1, 1, "radio-1", "127.5.0.1")).first;
        for (const auto& [id, privilege] : c.groups) {
            // The database takes group ids in network byte order, while the cases list them in
            // host order to stay readable.
            const DWORD idNet = HostToNet32(id);
            if (privilege != 255)
                db.AddGroup(idNet, Format("group-%u", id).c_str(), privilege);
            // With privilege 255 AddGroup was skipped, so this call meets an id that has no group
            // yet. That is how the case gets a group made on demand.
            db.AddResourceToGroups(resource, 1, &idNet);
        }
        db.CalculatePrivileges();
        auto found = db.FindResourceById(Id(1));
        // This has to be an ASSERT: the branch below uses the found handle, which is meaningful
        // only when the resource is really there.
        ASSERT_EQ(found.second, c.kept);
        if (c.kept) {
            EXPECT_EQ(db.GetResourcePriv(found.first), c.privilege);
        } else {
            // A deleted resource must also leave the unit index and the member list of its psap.
            // The psap record itself stays, which is why it can still be looked up and
            // dereferenced here.
            EXPECT_EQ(db.GetGUResourcesBegin(), db.GetGUResourcesEnd());
            EXPECT_TRUE(db.GetPsapById(Id(1))->resources.empty());
        }
    }
}

// The privilege each resource should get, by the per-resource rule: every group in key order that holds the
// resource and carries a privilege (not 255) sets it, unless it is already 1; 255 means the resource goes.
std::map<WORD, BYTE> PrivilegesByTheResourceRule(CRoutingTblIterator& db)
{
    // Call this before CalculatePrivileges, which deletes the resources that end at 255 and would
    // leave them out of the map. A resource in groups of privilege 3, 1 and 4, in key order, goes
    // 255, 3, 1 and stays at 1.
    std::map<WORD, BYTE> expected;
    for (auto resource = db.GetResourceDBBegin(); resource != db.GetResourceDBEnd(); ++resource) {
        BYTE privilege = 255;
        // The groups are walked in the database's own order, so the expected values assume nothing
        // about how network-order keys sort.
        for (auto group = db.GetGroupDBBegin(); group != db.GetGroupDBEnd(); ++group) {
            if (group->second.members.count(resource->first) != 0 && privilege != 1 &&
                group->second.head.privilege != 255)
                privilege = group->second.head.privilege;
        }
        expected[resource->first] = privilege;
    }
    return expected;
}

// The expected values are worked out resource by resource and then compared with what one
// CalculatePrivileges call leaves in the resource table, the unit index and the groups.
TEST(RoutingTblIteratorTest, PrivilegesOfManyResourcesInManyGroupsFollowThePerResourceRule)
{
    // 60 resources, 12 groups added out of key order with privileges 1 to 5 and 255 (made on demand), each
    // resource in 0 to 3 groups; some resources are in no group, some only in groups without a privilege.
    CRoutingTblIterator db;
    std::vector<ResourceDBIter> resources;
    for (WORD i = 1; i <= 60; ++i)
        resources.push_back(
            db.InsertResourceRecord(Resource(i, static_cast<WORD>(1 + i % 3), Format("res-%u", i).c_str(), "127.5.0.1"))
                .first);
    // The two arrays pair up by index: group 40 has privilege 3, group 7 has 1, group 300 has 255.
    // Ids wider than one byte matter because conversion changes their order: on a little-endian
    // host 0x01000000 becomes 1, while 2 becomes 0x02000000.
    const DWORD groupIds[] = {40, 7, 300, 12, 0x01000000, 5, 77, 2, 0xFFFFFFFE, 150, 9, 31};
    const BYTE groupPrivileges[] = {3, 1, 255, 4, 2, 5, 1, 255, 3, 2, 4, 5};
    for (std::size_t g = 0; g < std::size(groupIds); ++g) {
        // Groups 300 and 2 are left out here and come into being only when a resource is joined to
        // them below.
        if (groupPrivileges[g] != 255)
            db.AddGroup(HostToNet32(groupIds[g]), Format("group-%zu", g).c_str(), groupPrivileges[g]);
    }
    // A fixed seed gives the same memberships on every run, so a failure can be repeated. Unsigned
    // overflow wraps by definition, and the high half is used because the low bits of such a
    // generator repeat quickly.
    unsigned seed = 12345;
    for (ResourceDBIter resource : resources) {
        seed = seed * 1103515245u + 12345u;
        // With a 32-bit unsigned the first step gives 3554416254, whose high half is 54236; 54236
        // % 4 is 0, so the first resource joins no group.
        const int count = static_cast<int>((seed >> 16) % 4);
        DWORD ids[3];
        for (int k = 0; k < count; ++k) {
            // The same group may be drawn twice for one resource, so the list can hold duplicates
            // and the resource can end up in fewer groups than count.
            seed = seed * 1103515245u + 12345u;
            ids[k] = HostToNet32(groupIds[(seed >> 16) % std::size(groupIds)]);
        }
        db.AddResourceToGroups(resource, count, ids);
    }
    const std::map<WORD, BYTE> expected = PrivilegesByTheResourceRule(db);
    int deleted = 0;
    for (const auto& [idNet, privilege] : expected)
        deleted += privilege == 255 ? 1 : 0;
    // These two checks guard the test data: without both deleted and kept resources, one branch of
    // the loop below would never run.
    ASSERT_GT(deleted, 0);
    ASSERT_LT(deleted, 60);

    db.CalculatePrivileges();

    EXPECT_EQ(db.GetResourceDBSize(), expected.size() - static_cast<std::size_t>(deleted));
    // The unit index holds one entry for each resource, so after the deletions its length must
    // equal the size of the resource table.
    EXPECT_EQ(static_cast<std::size_t>(std::distance(db.GetGUResourcesBegin(), db.GetGUResourcesEnd())),
              db.GetResourceDBSize());
    for (const auto& [idNet, privilege] : expected) {
        auto found = db.FindResourceById(idNet);
        ASSERT_EQ(found.second, privilege != 255) << NetToHost16(idNet);
        if (found.second) {
            EXPECT_EQ(db.GetResourcePriv(found.first), privilege) << NetToHost16(idNet);
            continue;
        }
        // A deleted resource must not remain a member of any group, including the groups without a
        // privilege that it was in.
        for (auto group = db.GetGroupDBBegin(); group != db.GetGroupDBEnd(); ++group) {
            EXPECT_EQ(group->second.members.count(idNet), 0u) << NetToHost16(idNet);
        }
    }
}

// Flag 1 removes the resource together with its index entry, so the unit's range then starts at
// the second resource. Flag 0 leaves that entry to the caller.
TEST(RoutingTblIteratorTest, DeleteResourceLeavesTheUnitIndexEntryOnlyWithFlagZero)
{
    CRoutingTblIterator db;
    ResourceDBIter first = db.InsertResourceRecord(Resource(1, 1, "radio-1", "127.5.0.1")).first;
    ResourceDBIter second = db.InsertResourceRecord(Resource(2, 1, "radio-2", "127.5.0.1")).first;
    db.DeleteResource(first, 1);
    EXPECT_EQ(db.GetGUResources(Id(1)).first->second, second);
    EXPECT_EQ(std::distance(db.GetGUResourcesBegin(), db.GetGUResourcesEnd()), 1);

    // The entry is taken before the deletion so that it can be compared afterwards. It then still
    // holds the handle of an erased resource, so the checks compare only the entry's position and
    // the count, and never follow the handle.
    GUResourcesIter entry = db.GetGUResources(Id(1)).first;
    db.DeleteResource(second, 0);
    EXPECT_EQ(std::distance(db.GetGUResourcesBegin(), db.GetGUResourcesEnd()), 1);
    EXPECT_EQ(db.GetGUResources(Id(1)).first, entry);
    EXPECT_EQ(db.GetResourceDBSize(), 0u);
}

// The order matters to the views: they read the resource through the handle they are given, so
// they must be told before it is erased. The callback proves this by reading the territory.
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

// A callback may erase its own entry, so a walk must not depend on that handle to find the next
// one. Resources 2 and 4 are deleted, yet all five are visited and three remain.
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

    // ForEachGU adds up what the callback returns: five units answering 1 give 5, even though each
    // one is removed on the way.
    const int sum = db.ForEachGU(
        [](CRoutingTblIterator& walker, GuDBIter unit, void*, void*) -> BYTE {
            // RemoveGUFromGUDB takes a handle paired with a found flag, the form a lookup returns,
            // so the bare handle is wrapped with true.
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
    // The match is on the parent id in the psap's head. County 2 is not added in this test, and
    // both its psaps are still found.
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
    // Region 8 has no county, so the callback must not run; if it did, an "x" would turn up in
    // names.
    db.ForEachCountyOfRegion(
        Id(8), [&names](CRoutingTblIterator&, sCountyRecord&, void*, void*) { return names.push_back("x"), 0; },
        nullptr, nullptr);
    EXPECT_EQ(names, (std::vector<std::string>{"psap-10", "psap-11", "county-3"}));

    // A unit's region comes from its first resource; a unit without resources does not count.
    db.InsertGuIntoGUDB(Unit(1, "127.5.0.1"));
    db.InsertGuIntoGUDB(Unit(2, "127.5.0.2"));
    // The third number of the territory is region 7, which makes unit 2 the one that answers for
    // it; unit 1 is passed over.
    db.InsertResourceRecord(Resource(21, 2, "radio-21", "127.5.0.2", RESOURCE_TYPE_RADIO, Territory(10, 2, 7, 1)));
    EXPECT_TRUE(db.IsRegionUsedByGUs(Id(7)));
    EXPECT_FALSE(db.IsRegionUsedByGUs(Id(8)));

    WORD unit = 0;
    EXPECT_EQ(db.FindGUIdByResourceIp(Ip("127.5.0.2"), unit), 1);
    EXPECT_EQ(unit, Id(2));
    // A failed lookup also writes its output: unit changes from the id found before to 0xFFFF, so
    // callers can't rely on keeping the old value.
    EXPECT_EQ(db.FindGUIdByResourceIp(Ip("127.5.0.9"), unit), 0);
    EXPECT_EQ(unit, 0xFFFF);
    EXPECT_EQ(db.GetResourceGUIdByName("radio-21"), Id(2));
    EXPECT_EQ(db.GetResourceGUIdByName("none"), 0xFFFF);

    // Starting from 1 shows that an unknown psap gets zeros written, rather than the array being
    // left alone.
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
    // Clearing after the setup leaves only the lines of the two calls below, which is what makes
    // the exact count of 3 possible.
    log.Clear();
    EXPECT_FALSE(db.IsRegionUsedByGUs(Id(7)));
    db.CalculatePrivileges();
    // The level is set back before the first ASSERT, since a failing ASSERT leaves the test at
    // once and later tests would run at level 2.
    set_window_debug_level(4);
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "ERROR: Territory data for GU with ip 127.5.0.1 doesn't exist");
    // A result of 0 from rfind with position 0 means that the line starts with this text; what
    // follows "at" is not compared. The spelling has to match the logged text.
    EXPECT_EQ(lines[1].rfind("Start calculate priviledges at ", 0), 0u);
    EXPECT_EQ(lines[2].rfind("End calculate priviledges at ", 0), 0u);
}

}  // namespace
