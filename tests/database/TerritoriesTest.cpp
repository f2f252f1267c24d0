// Territories and groups: parents made on demand, default and reserved PSAPs, moves, deletes, clears.
#include "support/LogCapture.h"
#include "DbTestRecords.h"

#include "database/RoutingTbl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class TerritoriesTest : public ::testing::Test {
protected:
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

TEST_F(TerritoriesTest, AResourceInAPsapWithoutCountyRebuildsThePsapWithItsCounty)
{
    ASSERT_EQ(db.AddPsap(Head(Id(20), "psap-20", NO_COUNTY_ID_RAW)), 0);
    EXPECT_EQ(db.GetTerritoryParentId(Id(20), 0), NO_COUNTY_ID_RAW);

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

TEST_F(TerritoriesTest, ReservedPsapIdsComeFromThePoolAndAreReusedWhenUnused)
{
    EXPECT_EQ(db.InsertPsapWithReservedId("default_psap_3"), DEFAULT_PSAP_3_ID_RAW);
    EXPECT_TRUE(CBaseRoutingTbl::IsDefaultPsapId(DEFAULT_PSAP_3_ID_RAW));

    const std::vector<WORD> expected = {0xFFF8, 0xFFF7, 0xFFF6, 0xFFF5, 0xFFF4, 0xFFFF};
    std::vector<WORD> ids;
    for (int i = 0; i < 6; ++i) {
        const WORD id = db.InsertPsapWithReservedId(Format("unit-psap-%d", i).c_str());
        ids.push_back(id);
        if (id != 0xFFFF) {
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
    db.RemoveResourceFromPsap(resource.first);
    EXPECT_EQ(db.InsertPsapWithReservedId("unit-psap-newer"), 0xFFF6);
    EXPECT_STREQ(db.GetPsapName(0xFFF6), "unit-psap-newer");

    // Releasing is only for pool ids.
    EXPECT_EQ(db.ReleaseReservedPsapId(Id(5)), 0xFFFF);
    EXPECT_TRUE(CBaseRoutingTbl::IsReservedPsapId(0xFFF4));
    EXPECT_FALSE(CBaseRoutingTbl::IsReservedPsapId(0xFFF9));
}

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

    EXPECT_EQ(db.MovePsapToCounty(Id(10), Id(1), Id(2)), -1);   // not in the old county
    EXPECT_EQ(db.MovePsapToCounty(Id(99), Id(2), Id(1)), -1);   // no such PSAP
    EXPECT_EQ(db.MovePsapToCounty(Id(11), Id(1), Id(3)), -1);   // no new county: only leaves the old one
    EXPECT_EQ(db.GetCountyById(Id(1))->psaps.count(Id(11)), 0u);

    db.AddRegion(Head(Id(8), "region-8"));
    EXPECT_EQ(db.MoveCountyToRegion(Id(1), Id(7), Id(8)), 0);
    EXPECT_EQ(db.GetRegionById(Id(8))->counties.count(Id(1)), 1u);
    EXPECT_EQ(db.GetRegionById(Id(7))->counties.count(Id(1)), 0u);
    EXPECT_EQ(db.GetTerritoryParentId(Id(1), 1), Id(8));
    EXPECT_EQ(db.MoveCountyToRegion(Id(2), Id(7), Id(9)), -1);
}

TEST_F(TerritoriesTest, EditDeleteAndAgencies)
{
    db.AddPsap(Head(0xFFF8, "reserved", NO_COUNTY_ID_RAW));
    db.AddPsap(Head(Id(10), "psap-10", Id(1)));
    EXPECT_EQ(db.EditPsap(Head(Id(10), "renamed")), 0);
    EXPECT_STREQ(db.GetPsapName(Id(10)), "renamed");
    EXPECT_EQ(db.EditCounty(Head(Id(5), "x")), -1);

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
    db.AddPsap(Head(Id(10), "psap-10", Id(1)));
    EXPECT_EQ(db.MovePsapToCounty(Id(10), Id(1), Id(2)), 0);
    EXPECT_EQ(db.GetTerritoryParentId(Id(10), 0), Id(2));

    db.ClearCountyDB();
    EXPECT_TRUE(db.GetRegionById(Id(7))->counties.empty());
    db.AddCounty(Head(Id(1), "county-1", Id(7)));
    db.AddRegion(Head(Id(8), "region-8"));
    EXPECT_EQ(db.MoveCountyToRegion(Id(1), Id(7), Id(8)), 0);
}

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
    set_map_left_upper_latitude(90.0);
    set_map_right_lower_latitude(-90.0);
    set_map_left_upper_longitude(-180.0);
    set_map_right_lower_longitude(180.0);
}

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

    db.AddGroup(HostToNet32(1), "renamed", 2);
    EXPECT_EQ(db.GetGroupById(HostToNet32(1))->members.size(), 1u);
    std::string name;
    EXPECT_EQ(db.GetGroupName(HostToNet32(1), name), 0);
    EXPECT_EQ(name, "renamed");
    EXPECT_EQ(db.GetGroupName(HostToNet32(99), name), -1);
    EXPECT_EQ(name, "Unknown");
    db.AddGroup(HostToNet32(2), "renamed", 2);
    EXPECT_EQ(db.FindOtherGroupWithName(HostToNet32(1), "renamed").first->first, HostToNet32(2));

    EXPECT_EQ(db.DeleteGroup(HostToNet32(1), "renamed"), 0);
    EXPECT_EQ(db.DeleteGroup(HostToNet32(1), "renamed"), -1);
    EXPECT_TRUE(log.Has("Group [1 - renamed] deleted from Group DB"));
}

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

}  // namespace
