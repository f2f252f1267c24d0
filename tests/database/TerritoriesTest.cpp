// Territories and groups: parents made on demand, default and reserved PSAPs, moves, deletes, clears.
#include "DbTestRecords.h"
#include "support/LogCapture.h"

#include "database/RoutingTbl.h"

#include "baselib/log_core.h"
#include "database/RoutingTblIterator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Gives each test a fresh store and a captured log. Ids go in through Id, which puts them in
// network order; a bare constant such as 0x0500 is already the stored form.
class TerritoriesTest : public ::testing::Test {
protected:
    // Inserts a radio whose name comes from its id, with a territory that names its PSAP, county,
    // region and agency. Inserting links the resource into its PSAP, and tests use that to mark a
    // PSAP as used.
    ResourceDBIter AddResource(WORD idHost, WORD guIdHost, sResourceTerritory territory)
    {
        auto resource = db.InsertResourceRecord(
            Resource(idHost, guIdHost, Format("res-%d", idHost).c_str(), "127.3.0.1", RESOURCE_TYPE_RADIO, territory));
        EXPECT_TRUE(resource.second);
        return resource.first;
    }

    LogCapture log;
    CRoutingTbl db;
};

// Adding a PSAP under an unknown county makes the county, and making the county in turn makes its
// region. The made names show the raw stored id: 0x0500 is county 5 in network order and prints as
// 1280.
TEST_F(TerritoriesTest, MissingParentsAreMadeOnDemand)
{
    // A county that is missing is made as "unknown(raw id)", in a region "unknown(65535)".
    ASSERT_EQ(db.AddPsap(Head(Id(10), "psap-10", 0x0500)), 0);
    const sCountyRecord* county = db.GetCountyById(0x0500);
    ASSERT_NE(county, nullptr);
    EXPECT_STREQ(county->head.name, "unknown(1280)");
    EXPECT_EQ(county->head.parentIdNet, 0xFFFF);
    EXPECT_EQ(county->psaps.count(Id(10)), 1u);
    const sRegionRecord* region = db.GetRegionById(0xFFFF);
    ASSERT_NE(region, nullptr);
    EXPECT_STREQ(region->head.name, "unknown(65535)");
    EXPECT_EQ(region->counties.count(0x0500), 1u);

    // The default county and region come under their default names.
    ASSERT_EQ(db.AddPsap(Head(Id(11), "psap-11", DEFAULT_COUNTY_ID_RAW)), 0);
    ASSERT_NE(db.GetCountyById(DEFAULT_COUNTY_ID_RAW), nullptr);
    EXPECT_STREQ(db.GetCountyById(DEFAULT_COUNTY_ID_RAW)->head.name, "default_county");
    EXPECT_EQ(db.GetCountyById(DEFAULT_COUNTY_ID_RAW)->head.parentIdNet, DEFAULT_REGION_ID_RAW);
    ASSERT_NE(db.GetRegionById(DEFAULT_REGION_ID_RAW), nullptr);
    EXPECT_STREQ(db.GetRegionById(DEFAULT_REGION_ID_RAW)->head.name, "default_region");

    // Refusals: an empty name, a taken id.
    EXPECT_EQ(db.AddPsap(Head(Id(12), "")), -1);
    EXPECT_EQ(db.AddPsap(Head(Id(10), "again", 0x0500)), -1);
    EXPECT_STREQ(db.GetPsapName(Id(10)), "psap-10");
    EXPECT_EQ(db.AddCounty(Head(0x0500, "again")), -1);
    EXPECT_EQ(db.AddRegion(Head(0xFFFF, "again")), -1);
}

// A PSAP stored without a county is replaced when a resource arrives that names one: the store
// builds it anew under that county with its old name and links the resource to it.
TEST_F(TerritoriesTest, AResourceInAPsapWithoutCountyRebuildsThePsapWithItsCounty)
{
    ASSERT_EQ(db.AddPsap(Head(Id(20), "psap-20", NO_COUNTY_ID_RAW)), 0);
    // The second argument picks the level: 0 asks for the county of a PSAP, 1 for the region of a
    // county. An unknown PSAP id gives 0xFFFF.
    EXPECT_EQ(db.GetTerritoryParentId(Id(20), 0), NO_COUNTY_ID_RAW);

    // The territory reads PSAP 20, county 21, region 22, agency 23. The county and region do not
    // exist yet, so they are made on the way.
    ResourceDBIter resource = AddResource(200, 2, Territory(20, 21, 22, 23));
    const sPsapRecord* psap = db.GetPsapById(Id(20));
    ASSERT_NE(psap, nullptr);
    EXPECT_STREQ(psap->head.name, "psap-20");
    EXPECT_EQ(psap->head.parentIdNet, Id(21));
    EXPECT_EQ(psap->head.bandwidth, 128);
    EXPECT_EQ(psap->resources.count(resource->first), 1u);
    EXPECT_EQ(db.GetCountyById(Id(21))->psaps.count(Id(20)), 1u);
    EXPECT_EQ(db.GetCountyById(Id(21))->head.parentIdNet, Id(22));
    EXPECT_EQ(db.GetTerritoryParentId(Id(21), 1), Id(22));
    EXPECT_EQ(db.GetTerritoryParentId(Id(99), 0), 0xFFFF);
    EXPECT_TRUE(log.Has(Format("PSAP %d wasn't found in PSAP DB", 20)));
}

// The pool has five ids, given out from 0xFFF8 down to 0xFFF4. An id is taken for as long as its
// PSAP has resources; a PSAP without any may be deleted and its id given to the next caller.
TEST_F(TerritoriesTest, ReservedPsapIdsComeFromThePoolAndAreReusedWhenUnused)
{
    EXPECT_EQ(db.InsertPsapWithReservedId("default_psap_3"), DEFAULT_PSAP_3_ID_RAW);
    EXPECT_TRUE(CBaseRoutingTbl::IsDefaultPsapId(DEFAULT_PSAP_3_ID_RAW));

    // The sixth request finds every slot in use and gets 0xFFFF, which means that no PSAP was
    // made.
    const std::vector<WORD> expected = {0xFFF8, 0xFFF7, 0xFFF6, 0xFFF5, 0xFFF4, 0xFFFF};
    std::vector<WORD> ids;
    for (int i = 0; i < 6; ++i) {
        const WORD id = db.InsertPsapWithReservedId(Format("unit-psap-%d", i).c_str());
        ids.push_back(id);
        if (id != 0xFFFF) {
            // Each PSAP gets a resource at once, since an empty one would be replaced by the next
            // request, which would then get the same id again.
            AddResource(static_cast<WORD>(300 + i), static_cast<WORD>(30 + i), {id, NO_COUNTY_ID_RAW, Id(1), Id(1)});
        }
    }
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(db.GetPsapIdByName("unit-psap-5"), 0xFFFF);

    // The unit of the second PSAP moves to another PSAP: its reserved PSAP is deleted and its slot reused.
    db.RemoveUnusedReservedPsapOfGU(Id(31), Id(1));
    EXPECT_EQ(db.GetPsapById(0xFFF7), nullptr);
    EXPECT_EQ(db.InsertPsapWithReservedId("unit-psap-new"), 0xFFF7);
    AddResource(310, 50, {0xFFF7, NO_COUNTY_ID_RAW, Id(1), Id(1)});

    // A slot whose PSAP lost its resources is taken again, its old PSAP deleted.
    auto resource = db.FindResourceById(Id(302));
    // Resource 302 is the only one in 0xFFF6, the third id given out, so this leaves the PSAP
    // empty while it is still stored.
    db.RemoveResourceFromPsap(resource.first);
    EXPECT_EQ(db.InsertPsapWithReservedId("unit-psap-newer"), 0xFFF6);
    EXPECT_STREQ(db.GetPsapName(0xFFF6), "unit-psap-newer");

    // Releasing is only for pool ids.
    EXPECT_EQ(db.ReleaseReservedPsapId(Id(5)), 0xFFFF);
    EXPECT_TRUE(CBaseRoutingTbl::IsReservedPsapId(0xFFF4));
    EXPECT_FALSE(CBaseRoutingTbl::IsReservedPsapId(0xFFF9));
}

// Units 40 and 41 share the first PSAP, so unit 40 leaving must not take it from unit 41. The
// second PSAP has one unit but a default id, which is outside the pool, and stays.
TEST_F(TerritoriesTest, RemoveUnusedReservedPsapLeavesSharedAndDefaultPsaps)
{
    const WORD shared = db.InsertPsapWithReservedId("shared");
    AddResource(401, 40, {shared, NO_COUNTY_ID_RAW, Id(1), Id(1)});
    AddResource(402, 41, {shared, NO_COUNTY_ID_RAW, Id(1), Id(1)});
    db.RemoveUnusedReservedPsapOfGU(Id(40), Id(1));
    EXPECT_NE(db.GetPsapById(shared), nullptr);

    const WORD defaultPsap = db.InsertPsapWithReservedId("default_psap_1");
    AddResource(403, 42, {defaultPsap, DEFAULT_COUNTY_ID_RAW, Id(1), Id(1)});
    db.RemoveUnusedReservedPsapOfGU(Id(42), Id(1));
    EXPECT_NE(db.GetPsapById(defaultPsap), nullptr);
}

// A move takes the entry, the parent it is in and the parent it goes to. A successful one changes
// both member lists and the entry's own parent id, and the checks read all three.
TEST_F(TerritoriesTest, MovesReportSuccessAsZero)
{
    db.AddCounty(Head(Id(1), "county-1", Id(7)));
    db.AddCounty(Head(Id(2), "county-2", Id(7)));
    db.AddPsap(Head(Id(10), "psap-10", Id(1)));
    db.AddPsap(Head(Id(11), "psap-11", Id(1)));

    EXPECT_EQ(db.MovePsapToCounty(Id(10), Id(1), Id(2)), 0);
    EXPECT_EQ(db.GetCountyById(Id(1))->psaps.count(Id(10)), 0u);
    EXPECT_EQ(db.GetCountyById(Id(2))->psaps.count(Id(10)), 1u);
    EXPECT_EQ(db.GetTerritoryParentId(Id(10), 0), Id(2));
    EXPECT_TRUE(log.Has("PSAP [10 - psap-10] moved to County DB [2 - county-2]"));

    EXPECT_EQ(db.MovePsapToCounty(Id(10), Id(1), Id(2)), -1);  // not in the old county
    EXPECT_EQ(db.MovePsapToCounty(Id(99), Id(2), Id(1)), -1);  // no such PSAP
    EXPECT_EQ(db.MovePsapToCounty(Id(11), Id(1), Id(3)), -1);  // no new county: stays where it was
    EXPECT_EQ(db.GetCountyById(Id(1))->psaps.count(Id(11)), 1u);
    EXPECT_EQ(db.GetTerritoryParentId(Id(11), 0), Id(1));

    db.AddRegion(Head(Id(8), "region-8"));
    EXPECT_EQ(db.MoveCountyToRegion(Id(1), Id(7), Id(8)), 0);
    EXPECT_EQ(db.GetRegionById(Id(8))->counties.count(Id(1)), 1u);
    EXPECT_EQ(db.GetRegionById(Id(7))->counties.count(Id(1)), 0u);
    EXPECT_EQ(db.GetTerritoryParentId(Id(1), 1), Id(8));
    EXPECT_EQ(db.MoveCountyToRegion(Id(2), Id(7), Id(9)), -1);
}

// A move into the parent an entry is in changes nothing and succeeds; a move to a missing parent fails and changes
// nothing; linking an entry elsewhere takes it out of its old parent, so a later delete leaves no position of it in
// any parent (AddressSanitizer reports the walk below otherwise).
TEST_F(TerritoriesTest, MovesAndLinksKeepEachEntryInItsOwnParentOnly)
{
    db.AddRegion(Head(Id(7), "region-7"));
    db.AddRegion(Head(Id(8), "region-8"));
    db.AddCounty(Head(Id(1), "county-1", Id(7)));
    db.AddCounty(Head(Id(2), "county-2", Id(7)));
    db.AddPsap(Head(Id(10), "psap-10", Id(1)));

    struct Case {
        const char* what;
        std::function<int()> move;
        int result;
        WORD psapParent;
        WORD countyParent;
    };
    // The cases run one after another on the same store. That works because each of them has to
    // leave the parents as they were, so the next one starts from the same state.
    const Case cases[] = {
        {"PSAP into its own county", [this] { return db.MovePsapToCounty(Id(10), Id(1), Id(1)); }, 0, Id(1), Id(7)},
        {"PSAP to a missing county", [this] { return db.MovePsapToCounty(Id(10), Id(1), Id(3)); }, -1, Id(1), Id(7)},
        {"county into its own region", [this] { return db.MoveCountyToRegion(Id(1), Id(7), Id(7)); }, 0, Id(1), Id(7)},
        {"county to a missing region", [this] { return db.MoveCountyToRegion(Id(1), Id(7), Id(9)); }, -1, Id(1), Id(7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.move(), c.result);
        EXPECT_EQ(db.GetCountyById(Id(1))->psaps.count(Id(10)), 1u);
        EXPECT_EQ(db.GetTerritoryParentId(Id(10), 0), c.psapParent);
        EXPECT_EQ(db.GetRegionById(Id(7))->counties.count(Id(1)), 1u);
        EXPECT_EQ(db.GetTerritoryParentId(Id(1), 1), c.countyParent);
    }

    // PSAP 10 is the only one in the store, so the begin iterator is the entry that the id
    // argument names. The call does not name the old county, so the store has to find it and take
    // the PSAP out by itself.
    db.LinkPsapToCounty(db.GetPsapDBBegin(), Id(2), Id(10), nullptr);
    EXPECT_EQ(db.GetCountyById(Id(1))->psaps.count(Id(10)), 0u);
    EXPECT_EQ(db.GetCountyById(Id(2))->psaps.count(Id(10)), 1u);
    db.LinkCountyToRegion(db.GetCountyDBBegin(), Id(8), Id(1));
    EXPECT_EQ(db.GetRegionById(Id(7))->counties.count(Id(1)), 0u);
    EXPECT_EQ(db.GetRegionById(Id(8))->counties.count(Id(1)), 1u);

    // DeletePsap fills in the name of the head it is given, so it gets a variable, unlike
    // DeleteCounty.
    sTerritoryHead psap = Head(Id(10), "");
    ASSERT_EQ(db.DeletePsap(psap), 0);
    ASSERT_EQ(db.DeleteCounty(Head(Id(1), "")), 0);
    int members = 0;
    // The walk reads each member through its stored position and counts those whose id matches
    // their key. County 1 and PSAP 10 are deleted, so county 2 under region 7 is the one that
    // remains.
    for (CountyDBIter county = db.GetCountyDBBegin(); county != db.GetCountyDBEnd(); ++county)
        for (const auto& member : county->second.psaps)
            members += member.second->second.head.idNet == member.first ? 1 : 0;
    for (RegionDBIter region = db.GetRegionDBBegin(); region != db.GetRegionDBEnd(); ++region)
        for (const auto& member : region->second.counties)
            members += member.second->second.head.idNet == member.first ? 1 : 0;
    EXPECT_EQ(members, 1);  // county 2 in region 7
}

// Edits and deletes find their entry by id and return -1 for an unknown one. The agency calls
// differ: adding an agency that exists returns -1 too, but still takes over the new name.
TEST_F(TerritoriesTest, EditDeleteAndAgencies)
{
    db.AddPsap(Head(0xFFF8, "reserved", NO_COUNTY_ID_RAW));
    db.AddPsap(Head(Id(10), "psap-10", Id(1)));
    EXPECT_EQ(db.EditPsap(Head(Id(10), "renamed")), 0);
    EXPECT_STREQ(db.GetPsapName(Id(10)), "renamed");
    EXPECT_EQ(db.EditCounty(Head(Id(5), "x")), -1);

    // The name is left empty, as the call looks the PSAP up by id and writes the stored name back
    // into head.
    sTerritoryHead head = Head(Id(10), "");
    EXPECT_EQ(db.DeletePsap(head), 0);
    EXPECT_STREQ(head.name, "renamed");
    EXPECT_EQ(db.GetCountyById(Id(1))->psaps.count(Id(10)), 0u);
    EXPECT_EQ(db.DeletePsap(head), -1);
    EXPECT_STREQ(db.GetPsapName(Id(10)), "unknown");

    // Deleting a reserved PSAP frees its slot.
    sTerritoryHead reserved = Head(0xFFF8, "");
    db.DeletePsap(reserved);
    EXPECT_EQ(db.InsertPsapWithReservedId("again"), 0xFFF8);

    EXPECT_EQ(db.AddAgency(Head(Id(4), "agency-4")), 0);
    EXPECT_EQ(db.AddAgency(Head(Id(4), "agency-four")), -1);
    std::string name = "untouched";
    // The result is the length of the name, 11 for agency-four. For an unknown id it is 0 and the
    // string keeps its old contents, so a caller must check the result.
    EXPECT_EQ(db.GetAgencyName(Id(4), name), 11);
    EXPECT_EQ(name, "agency-four");
    name = "untouched";
    EXPECT_EQ(db.GetAgencyName(Id(5), name), 0);
    EXPECT_EQ(name, "untouched");
    EXPECT_EQ(db.DeleteAgency(Head(Id(4), "agency-four")), 0);
    EXPECT_EQ(db.DeleteAgency(Head(Id(4), "agency-four")), -1);

    EXPECT_EQ(db.DeleteCounty(Head(Id(1), "county")), 0);
    EXPECT_EQ(db.GetRegionById(0xFFFF)->counties.count(Id(1)), 0u);
    EXPECT_EQ(db.DeleteRegion(Head(0xFFFF, "r")), 0);
    EXPECT_EQ(db.DeleteRegion(Head(0xFFFF, "r")), -1);
}

// Clearing a store also empties the member positions that point into it, so that later moves and
// links never follow a position of an erased entry.
TEST_F(TerritoriesTest, ClearingPsapsAndCountiesLeavesNoStalePositions)
{
    db.AddCounty(Head(Id(1), "county-1", Id(7)));
    db.AddCounty(Head(Id(2), "county-2", Id(7)));
    db.AddPsap(Head(Id(10), "psap-10", Id(1)));
    db.ClearPsapDB();
    EXPECT_TRUE(db.GetCountyById(Id(1))->psaps.empty());
    // The same id goes back under the same county. Had the old member stayed there after the
    // clear, the move below could follow it to an erased entry.
    db.AddPsap(Head(Id(10), "psap-10", Id(1)));
    EXPECT_EQ(db.MovePsapToCounty(Id(10), Id(1), Id(2)), 0);
    EXPECT_EQ(db.GetTerritoryParentId(Id(10), 0), Id(2));

    // Regions outlive this clear in the same way, so region 7 takes county 1 again without being
    // added anew.
    db.ClearCountyDB();
    EXPECT_TRUE(db.GetRegionById(Id(7))->counties.empty());
    db.AddCounty(Head(Id(1), "county-1", Id(7)));
    db.AddRegion(Head(Id(8), "region-8"));
    EXPECT_EQ(db.MoveCountyToRegion(Id(1), Id(7), Id(8)), 0);
}

// A position counts as outside when either coordinate is. Here latitude 50 is above 30 while
// longitude -80 is within range, yet both are replaced, by the lower latitude 20 and the left
// longitude -90.
TEST_F(TerritoriesTest, PsapOutsideTheMapIsMovedToItsCorner)
{
    set_map_left_upper_latitude(30.0);
    set_map_right_lower_latitude(20.0);
    set_map_left_upper_longitude(-90.0);
    set_map_right_lower_longitude(-70.0);
    sTerritoryHead head = Head(Id(10), "far", NO_COUNTY_ID_RAW);
    head.latitude = 50.0;
    head.longitude = -80.0;
    db.AddPsap(head);
    double location[2] = {};
    location[0] = db.GetPsapById(Id(10))->head.latitude;
    location[1] = db.GetPsapById(Id(10))->head.longitude;
    EXPECT_EQ(location[0], 20.0);
    EXPECT_EQ(location[1], -90.0);
    EXPECT_TRUE(log.Has("PSAP [10 - far] - invalid location latitude=50.000000, longitude=-80.000000"));
    // The map bounds are set through free functions and outlast the fixture, so the whole-world
    // values are put back for the tests that follow.
    set_map_left_upper_latitude(90.0);
    set_map_right_lower_latitude(-90.0);
    set_map_left_upper_longitude(-180.0);
    set_map_right_lower_longitude(180.0);
}

// NaN passes no bounds test: a PSAP or a resource placed at NaN or at an infinity is put where any position outside
// the map goes.
TEST_F(TerritoriesTest, NanAndInfinitiesAreOutsideTheMap)
{
    const double nan = std::nan("");
    // Each pair spoils one coordinate and keeps the other in range, so the test also shows that
    // one bad value is enough to replace both. Ordered comparisons with NaN are false, so a check
    // for being below or above the bounds would let it through.
    const double positions[][2] = {{nan, -80.0}, {25.0, nan}, {HUGE_VAL, -80.0}, {25.0, -HUGE_VAL}};
    WORD id = 10;
    for (const auto& position : positions) {
        SCOPED_TRACE(id);
        sTerritoryHead head = Head(Id(id), "odd", NO_COUNTY_ID_RAW);
        head.latitude = position[0];
        head.longitude = position[1];
        ASSERT_EQ(db.AddPsap(head), 0);
        const sTerritoryHead& stored = db.GetPsapById(Id(id))->head;
        EXPECT_EQ(double{stored.latitude}, get_map_right_lower_latitude());
        EXPECT_EQ(double{stored.longitude}, get_map_left_upper_longitude());

        sRoutingTblBinRecord record =
            Resource(id, 1, Format("res-%d", id).c_str(), "127.3.0.1", RESOURCE_TYPE_RADIO, Territory(1, 2, 3, 4));
        record.latitude = position[0];
        record.longitude = position[1];
        auto resource = db.InsertResourceRecord(record);
        ASSERT_TRUE(resource.second);
        double latitude = 0;
        double longitude = 0;
        db.GetResourceLatLong(resource.first, latitude, longitude);
        EXPECT_FALSE(std::isnan(latitude) || std::isnan(longitude));
        EXPECT_TRUE(std::isfinite(latitude) && std::isfinite(longitude));
        ++id;
    }
}

// Twenty is the limit for one call. A count of 21 or a negative one is refused before anything is
// made, which the group count of 0 confirms; with 20 unknown ids the groups are made on demand.
TEST_F(TerritoriesTest, GroupsTakeAtMostTwentyAndKeepMembersOnRename)
{
    ResourceDBIter resource = AddResource(500, 5, Territory(1, 2, 3, 4));
    std::vector<DWORD> ids;
    for (DWORD i = 1; i <= 21; ++i) {
        ids.push_back(HostToNet32(i));
    }
    EXPECT_EQ(db.AddResourceToGroups(resource, 21, ids.data()), -1);
    // A count from a peer of 0x80000000 or more arrives here negative.
    EXPECT_EQ(db.AddResourceToGroups(resource, static_cast<int>(0x80000000u), ids.data()), -1);
    EXPECT_EQ(db.GetGroupDBSize(), 0u);
    EXPECT_EQ(db.AddResourceToGroups(resource, 20, ids.data()), 0);
    EXPECT_EQ(db.GetGroupDBSize(), 20u);

    // Adding a group that exists takes over the new name and leaves the member list alone.
    db.AddGroup(HostToNet32(1), "renamed", 2);
    EXPECT_EQ(db.GetGroupById(HostToNet32(1))->members.size(), 1u);
    std::string name;
    EXPECT_EQ(db.GetGroupName(HostToNet32(1), name), 0);
    EXPECT_EQ(name, "renamed");
    EXPECT_EQ(db.GetGroupName(HostToNet32(99), name), -1);
    EXPECT_EQ(name, "Unknown");
    // Two groups may share a name. The search skips the id it is given, so asking for group 1
    // finds group 2.
    db.AddGroup(HostToNet32(2), "renamed", 2);
    EXPECT_EQ(db.FindOtherGroupWithName(HostToNet32(1), "renamed").first->first, HostToNet32(2));

    EXPECT_EQ(db.DeleteGroup(HostToNet32(1), "renamed"), 0);
    EXPECT_EQ(db.DeleteGroup(HostToNet32(1), "renamed"), -1);
    EXPECT_TRUE(log.Has("Group [1 - renamed] deleted from Group DB"));
}

// The check wants the default group, the default agency and all four default PSAPs, so it still
// fails with three PSAPs stored and passes with the fourth.
TEST_F(TerritoriesTest, DefaultEntitiesExistOnlyWhenAllAreThere)
{
    EXPECT_FALSE(db.DefaultEntitiesExist());
    db.AddGroup(DEFAULT_GROUP_ID_RAW, "default_group", 1);
    db.AddAgency(Head(DEFAULT_AGENCY_ID_RAW, "default_agency"));
    for (const char* name : {"default_psap_1", "default_psap_2", "default_psap_3"}) {
        db.InsertPsapWithReservedId(name);
    }
    EXPECT_FALSE(db.DefaultEntitiesExist());
    EXPECT_EQ(db.InsertPsapWithReservedId("default_psap_4"), DEFAULT_PSAP_4_ID_RAW);
    EXPECT_TRUE(db.DefaultEntitiesExist());
    db.DeleteDefaultEntities();
    EXPECT_FALSE(db.DefaultEntitiesExist());
    EXPECT_EQ(db.GetGroupDBSize(), 0u);
    EXPECT_EQ(db.GetCountyDBBegin(), db.GetCountyDBEnd());
}

// The lines of the territory and group operations, in their order and at their levels: each case
// runs once per printout level and must show exactly its lines of that level or lower.
TEST(TerritoryLogTest, OperationsWriteTheirLinesAtTheirLevels)
{
    using Setup = std::function<void(CRoutingTblIterator&)>;
    // Region 7 holds counties 1 and 2, county 1 holds PSAP 10, and region 8 is empty as a target
    // for moves.
    auto regionsAndCounties = [](CRoutingTblIterator& db) {
        db.AddRegion(Head(Id(7), "region-7"));
        db.AddRegion(Head(Id(8), "region-8"));
        db.AddCounty(Head(Id(1), "county-1", Id(7)));
        db.AddCounty(Head(Id(2), "county-2", Id(7)));
        db.AddPsap(Head(Id(10), "psap-10", Id(1)));
    };
    auto resourceInGroup = [regionsAndCounties](CRoutingTblIterator& db) {
        regionsAndCounties(db);
        db.AddGroup(HostToNet32(5), "group-5", 3);
        auto resource =
            db.InsertResourceRecord(Resource(1, 1, "res-1", "127.3.0.1", RESOURCE_TYPE_RADIO, Territory(10, 1, 7, 4)));
        const DWORD group = HostToNet32(5);
        db.AddResourceToGroups(resource.first, 1, &group);
    };
    // setup runs first and its lines are thrown away; lines holds the level and text of what
    // action alone writes, in order.
    struct Case {
        const char* name;
        Setup setup;
        Setup action;
        std::vector<std::pair<int, std::string>> lines;
    };
    // Lines of a parent come before those of its child, because the parent is made while the child
    // is being added: region, county, PSAP in the first case. A text can show an id in host order
    // or as stored: agency 23 is stored as 0x1700 and its made name prints 5888, while group 6 is
    // 0x06000000 and prints 100663296.
    const std::vector<Case> cases = {
        {"a PSAP whose county and region are missing",
         [](CRoutingTblIterator&) {},
         [](CRoutingTblIterator& db) { db.AddPsap(Head(Id(10), "psap-10", Id(5))); },
         {{4, "County 5 not exist in County DB"},
          {3, "Region 65535 does not exist in Region DB"},
          {4, "New Region [65535 - unknown(65535)] added to Region DB"},
          {4, "New County 5 added to Region 65535 DB"},
          {4, "New County [5 - unknown(1280)] added to County DB"},
          {4, "New PSAP 10 added to County 5 DB"},
          {4, "New PSAP [10 - psap-10] added to PSAP DB"}}},
        {"a resource whose PSAP and agency are missing",
         regionsAndCounties,
         [](CRoutingTblIterator& db) {
             // County 2 and region 7 exist already, so only PSAP 20 and agency 23 are made; the
             // made PSAP is linked to its county before its own line is written.
             db.InsertResourceRecord(
                 Resource(1, 1, "res-1", "127.3.0.1", RESOURCE_TYPE_RADIO, Territory(20, 2, 7, 23)));
         },
         {{2, "PSAP 20 wasn't found in PSAP DB"},
          {4, "New PSAP 20 added to County 2 DB"},
          {4, "InsertNewPsapToPsapsDBForBackwardInsertion : New PSAP [20 - unknown] added to PSAP DB"},
          {4, "New Resource res-1 added to PSAP 20 DB"},
          {4, "New Agency [23 - unknown(5888)] added to Agency DB"}}},
        {"a PSAP moved",
         regionsAndCounties,
         [](CRoutingTblIterator& db) { db.MovePsapToCounty(Id(10), Id(1), Id(2)); },
         {{4, "New PSAP 10 added to County 2 DB"},
          {3, "PSAP [10 - psap-10] moved to County DB [2 - county-2]"},
          {3, "PSAP [10 - psap-10] was deleted from County DB [1 - county-1]"}}},
        {"a county moved",
         regionsAndCounties,
         [](CRoutingTblIterator& db) { db.MoveCountyToRegion(Id(1), Id(7), Id(8)); },
         {{4, "New County 1 added to Region 8 DB"},
          {2, "COUNTY [1 - county-1] moved to Region DB [8 - region-8]"},
          {2, "COUNTY [1 - county-1] was deleted from Region DB [7 - region-7]"}}},
        {"a county linked again",
         regionsAndCounties,
         [](CRoutingTblIterator& db) { db.LinkCountyToRegion(db.GetCountyDBBegin(), Id(7), Id(1)); },
         {{4, "County [256-county-1] exists in Region 7 DB"}}},
        {"a PSAP linked again",
         regionsAndCounties,
         [](CRoutingTblIterator& db) { db.LinkPsapToCounty(db.GetPsapDBBegin(), Id(1), Id(10), nullptr); },
         {{4, "PSAP 10 exists in County 1 DB"}}},
        {"a PSAP deleted",
         regionsAndCounties,
         [](CRoutingTblIterator& db) {
             sTerritoryHead head = Head(Id(10), "");
             db.DeletePsap(head);
         },
         {{4, "PSAP [10 - psap-10] deleted from County DB [1 - county-1]"},
          {4, "PSAP [10 - psap-10] deleted from PSAP DB"}}},
        {"edits",
         regionsAndCounties,
         [](CRoutingTblIterator& db) {
             db.EditPsap(Head(Id(10), "psap-x"));
             db.EditCounty(Head(Id(1), "county-x"));
             db.EditRegion(Head(Id(7), "region-x"));
             db.AddAgency(Head(Id(4), "agency-4"));
             db.AddAgency(Head(Id(4), "agency-x"));
         },
         {{4, "PSAP [10 - psap-x] edited in PSAP DB"},
          {4, "County [1 - county-x] edited in County DB"},
          {4, "Region [7 - region-x] edited in Region DB"},
          {4, "New Agency [4 - agency-4] added to Agency DB"},
          {4, "Agency [4 - agency-x] edited in Agency DB"}}},
        {"deletes",
         regionsAndCounties,
         [](CRoutingTblIterator& db) {
             db.DeleteCounty(Head(Id(2), "county-2"));
             db.DeleteRegion(Head(Id(8), "region-8"));
             db.AddAgency(Head(Id(4), "agency-4"));
             db.DeleteAgency(Head(Id(4), "agency-4"));
         },
         {{4, "County [2 - county-2] deleted from County DB"},
          {4, "Region [8 - region-8] deleted from Region DB"},
          {4, "New Agency [4 - agency-4] added to Agency DB"},
          {4, "Agency [4 - agency-4] deleted from Agency DB"}}},
        {"groups, known and made on demand",
         resourceInGroup,
         [](CRoutingTblIterator& db) {
             // Resource 1 is already in group 5 after the setup, and adding it again still writes
             // the line; group 6 is unknown and is made by this call.
             const DWORD groups[] = {HostToNet32(5), HostToNet32(6)};
             db.AddResourceToGroups(db.FindResourceById(Id(1)).first, 2, groups);
         },
         {{4, "Resource res-1 added to group group-5"},
          {4, "VELDRAN Korla CT: Resource res-1 added to group unknown(100663296)"}}},
        {"a resource leaves its PSAP and its groups",
         resourceInGroup,
         [](CRoutingTblIterator& db) {
             auto resource = db.FindResourceById(Id(1)).first;
             db.RemoveResourceFromPsap(resource);
             db.RemoveResourceFromAllGroups(resource);
             db.DeleteGroup(HostToNet32(5), "group-5");
         },
         {{2, "Resource 1 removed from PSAP 10 DB"},
          {4, "Resource 1 removed from group group-5"},
          {4, "Group [5 - group-5] deleted from Group DB"}}},
    };
    LogCapture log;
    for (const Case& c : cases) {
        // At level 2 a moved PSAP writes nothing, at level 3 its two level-3 lines, and at level 4
        // all three.
        for (SHORT level : {2, 3, 4}) {
            SCOPED_TRACE(std::string(c.name) + ", level " + std::to_string(level));
            CRoutingTblIterator db;
            c.setup(db);
            set_window_debug_level(level);
            // One capture serves all runs, so it is cleared between the setup and the action;
            // without that the lines of the setup would be compared too.
            log.Clear();
            c.action(db);
            std::vector<std::string> expected;
            for (const auto& [lineLevel, text] : c.lines) {
                if (lineLevel <= level) {
                    expected.push_back(text);
                }
            }
            EXPECT_EQ(log.Lines(), expected);
            // The printout level is global state; 4 is put back so that a later setup or test does
            // not run at a lower one.
            set_window_debug_level(4);
        }
    }
}

}  // namespace
