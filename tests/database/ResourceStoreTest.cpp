// The resource store: insertion with its refusals, the look-ups by id, name, address and unit, the
// neutral values of the accessors, and the update from a received resource entry.
#include "DbTestRecords.h"
#include "support/LogCapture.h"

#include "database/DataFileIO.h"
#include "database/RoutingTbl.h"
#include "database/RoutingTblFileNames.h"
#include "database/RoutingTblFiles.h"
#include "database/RoutingTblIterator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

class ResourceStoreTest : public ::testing::Test {
protected:
    // Gives the names in the order in which the store is walked, so a comparison with it checks
    // content and order together.
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (auto resource = db.GetResourceDBBegin(); resource != db.GetResourceDBEnd(); ++resource) {
            std::string name;
            db.GetResourceName(resource, name);
            names.push_back(name);
        }
        return names;
    }

    // GoogleTest builds a new fixture for each test, so every test here starts with an empty
    // store.
    CRoutingTbl db;
};

// The refusals differ in the position they return. A taken id gives the position of the resource
// that holds it, while a taken name, a missing id and a missing address give the end, so a caller
// must look at the flag before using the position.
TEST_F(ResourceStoreTest, InsertRefusesNoIdNoAddressAndDuplicates)
{
    struct Case {
        const char* name;
        sRoutingTblBinRecord record;
        bool inserted;
        bool positionIsEnd;
    };
    ASSERT_TRUE(db.InsertResourceRecord(Resource(10, 1, "radio-10", "127.2.0.1")).second);
    // The new resource has the same address as radio-10 and is accepted: an address need not be
    // unique, unlike the id and the name. The cases share one store, and only the first of them
    // adds to it.
    const std::vector<Case> cases = {
        {"new resource", Resource(11, 1, "radio-11", "127.2.0.1"), true, false},
        {"no resource id", Resource(0xFFFF, 1, "radio-x", "127.2.0.1"), false, true},
        {"no unit address", Resource(12, 1, "radio-12", "0.0.0.0"), false, true},
        {"name taken", Resource(13, 2, "radio-10", "127.2.0.2"), false, true},
        {"id taken", Resource(10, 2, "radio-other", "127.2.0.2"), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = db.InsertResourceRecord(c.record);
        EXPECT_EQ(result.second, c.inserted);
        EXPECT_EQ(result.first == db.GetResourceDBEnd(), c.positionIsEnd);
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"radio-10", "radio-11"}));
    // The id-taken refusal gives the stored resource, unchanged.
    auto stored = db.FindResourceById(Id(10));
    EXPECT_EQ(db.GetResourceGUId(stored.first), Id(1));
    // The name from the refused record must not have entered the name index either.
    EXPECT_FALSE(db.FindResourceByName("radio-other").second);
}

// Resource 22 goes in before 21 and belongs to the same unit as 20, so the look-ups have to cope
// with ids that arrive out of order and with two resources on one address.
TEST_F(ResourceStoreTest, LookUpsByIdNameAddressAndUnit)
{
    db.InsertResourceRecord(Resource(20, 2, "radio-20", "127.2.0.20"));
    db.InsertResourceRecord(Resource(22, 2, "ws-22", "127.2.0.20", RESOURCE_TYPE_WS));
    db.InsertResourceRecord(Resource(21, 3, "radio-21", "127.2.0.21"));

    auto byId = db.FindResourceById(Id(22));
    ASSERT_TRUE(byId.second);
    EXPECT_EQ(CBaseRoutingTbl::GetResIdFromIter(byId.first), Id(22));
    auto byName = db.FindResourceByName("radio-21");
    ASSERT_TRUE(byName.second);
    EXPECT_EQ(byName.first->first, Id(21));
    auto byIp = db.FindResourceByIp(Ip("127.2.0.20"));
    ASSERT_TRUE(byIp.second);
    EXPECT_EQ(byIp.first->first, Id(20));  // the first in id order

    std::vector<WORD> unitResources;
    GUResourcesRange range = db.GetGUResources(Id(2));
    for (auto position = range.first; position != range.second; ++position) {
        unitResources.push_back(NetToHost16(CBaseRoutingTbl::GetResIdFromGUIndexIter(position)));
    }
    EXPECT_EQ(unitResources, (std::vector<WORD>{20, 22}));  // insertion order
    // A unit without resources gives an empty range and not an error, so callers can loop over it
    // without a check.
    EXPECT_EQ(CBaseRoutingTbl::IsGUResourcesRangeEmpty(db.GetGUResources(Id(9))), 1);

    auto first = db.GetGUFirstResource(Id(2));
    ASSERT_TRUE(first.second);
    EXPECT_EQ(first.first->first, Id(20));
    std::string ipText;
    EXPECT_EQ(db.GetGUIpByGUId(Id(2), ipText), Ip("127.2.0.20"));
    EXPECT_EQ(ipText, "127.2.0.20");
    // A failed look-up also overwrites the text left by the successful one above, so no old
    // address stays in it.
    EXPECT_EQ(db.GetGUIpByGUId(Id(9), ipText), 0u);
    EXPECT_EQ(ipText, "N/A");
    std::string region;
    std::string psap;
    db.GetGURegionAndPsapNames(Id(9), region, psap);
    EXPECT_EQ(region, "N/A");
    EXPECT_EQ(psap, "N/A");

    // The unit to leave out is passed in host order, but the answer is the owning unit's id in
    // network order. Radio-21 is on unit 3: asking for unit 2 finds that unit, and asking for unit
    // 3 itself gives 0xFFFF.
    EXPECT_EQ(db.FindResourceNameOnOtherGU("radio-21", 2), Id(3));
    EXPECT_EQ(db.FindResourceNameOnOtherGU("radio-21", 3), 0xFFFF);
    EXPECT_FALSE(db.FindResourceById(Id(5)).second);
    EXPECT_FALSE(db.GetResourceById(Id(5)).second);

    std::string name;
    // Even when the call fails, the text is filled and names the id in host order, so it can be
    // shown as it is.
    EXPECT_EQ(db.GetResourceNameById(Id(5), name), -1);
    EXPECT_EQ(name, "Unknown(5)");
    EXPECT_EQ(db.GetResourceNameById(Id(22), name), 0);
    EXPECT_EQ(name, "ws-22");
}

// Pins what the accessors answer for the end position. Callers rely on these values instead of
// checking first, so changing one changes what they show or store.
TEST_F(ResourceStoreTest, InvalidHandleGivesNeutralValues)
{
    const ResourceDBIter end = db.GetResourceDBEnd();
    std::string text;
    EXPECT_EQ(db.GetResourceName(end, text), -1);
    EXPECT_EQ(text, "Unknown");
    EXPECT_EQ(db.GetResourceIpText(end, text), -1);
    EXPECT_EQ(text, "Vorn IP");
    EXPECT_EQ(db.GetResourceNameOrNull(end), nullptr);
    // 0 is also the type whose text is "Radio", so the type alone does not reveal an invalid
    // position; the name call with its -1 does.
    EXPECT_EQ(db.GetResourceType(end), 0);
    EXPECT_EQ(db.GetResourceIp(end), 0u);
    EXPECT_EQ(db.GetResourceGUId(end), 0);
    EXPECT_EQ(db.GetResourcePriority(end), 0xFF);
    EXPECT_EQ(db.SetResourcePriority(end, 3), -1);
    EXPECT_STREQ(db.GetResourceProxyName(end), "unknown");
    EXPECT_EQ(db.GetResourceMode(end), 0xFF);
    EXPECT_EQ(db.StoreResourceMode(end, 1), -1);
    EXPECT_EQ(db.GetResourceRadioType(end), 0xFF);
    EXPECT_EQ(db.GetResourceRadioSettingsByte1(end), 0xFF);
    EXPECT_EQ(db.IsResourceSecured(end), 0);
    EXPECT_EQ(db.GetResourceBinRecord(end), nullptr);
    // This setter fails with -3, where the other setters here fail with -1.
    EXPECT_EQ(db.SetResourceBinRecord(end, Resource(1, 1, "x", "127.2.0.1")), -3);
    EXPECT_EQ(db.GetTargetVersions(end), nullptr);
    BYTE versions[TARGET_VERSIONS_SIZE] = {};
    EXPECT_EQ(db.SetTargetVersions(end, versions), -1);
    EXPECT_EQ(db.GetResourcePsapId(end), 0xFFFF);
    EXPECT_STREQ(db.GetResourcePsapName(end), "unknown");
    EXPECT_EQ(db.SetResourceName(end, "x"), -1);
    EXPECT_EQ(db.SetResourceTerritory(end, Territory(1, 2, 3, 4)), -1);
}

TEST_F(ResourceStoreTest, TypeTextsNamesAndTerritoryNames)
{
    sRoutingTblBinRecord record = Resource(30, 3, "a-name-of-more-than-twenty", "127.2.0.30");
    // Copies A to T, the size of the field, and so overwrites the terminator that was there.
    std::memcpy(record.resourceName, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", sizeof record.resourceName);  // no terminator
    record.resourceType = 7;
    auto resource = db.InsertResourceRecord(record);
    ASSERT_TRUE(resource.second);
    std::string text;
    db.GetResourceName(resource.first, text);
    // The store keeps 19 of the 20 characters, because the last byte is needed for the terminator.
    // The name index holds the shortened name too, as the next look-up shows.
    EXPECT_EQ(text, "ABCDEFGHIJKLMNOPQRS");
    EXPECT_TRUE(db.FindResourceByName("ABCDEFGHIJKLMNOPQRS").second);
    db.GetResourceTypeText(resource.first, text);
    EXPECT_EQ(text, "Error");
    EXPECT_EQ(CBaseRoutingTbl::ResourceTypeFromText("WS-GU"), RESOURCE_TYPE_WS);
    // A text that is not known gives 2, a type that GetResourceTypeText turns into "Error".
    EXPECT_EQ(CBaseRoutingTbl::ResourceTypeFromText("Other"), 2);

    // Unknown county and region give "unknown (%d)" with the raw id; the PSAP and agency were made on demand.
    EXPECT_EQ(db.GetResourceRegionName(resource.first, text), 1);  // made with the county
    EXPECT_STREQ(db.GetResourcePsapName(resource.first), "unknown");
    // The result is the length of the text, 13. The number in it is agency id 4 as held: the bytes
    // 00 04 read on a little-endian host as 0x0400, which is 1024.
    EXPECT_EQ(db.GetResourceAgencyName(resource.first, text), static_cast<int>(std::strlen("unknown(1024)")));
    EXPECT_EQ(text, "unknown(1024)");
    // County 77 is in no record, so the result is 0 and the text is made for this call. 77 is
    // 0x4D, held as 0x4D00, which is 19712. This text has a blank before the bracket; the agency's
    // has none.
    EXPECT_EQ(db.GetCountyName(Id(77), text), 0);
    EXPECT_EQ(text, "unknown (19712)");  // id 77 as held, in network byte order
}

TEST_F(ResourceStoreTest, PositionsOutsideTheMapAreReplaced)
{
    // The map now spans latitudes 20 to 30 and longitudes -90 to -70, so its centre is 25, -80.
    set_map_left_upper_latitude(30.0);
    set_map_right_lower_latitude(20.0);
    set_map_left_upper_longitude(-90.0);
    set_map_right_lower_longitude(-70.0);
    struct Case {
        double latitude, longitude, storedLatitude, storedLongitude;
    };
    // Each coordinate is judged by itself, and one that is outside is replaced by the centre's. In
    // the first case 90 becomes 25 while -80.5 stays. Values on the edge, such as 30 and -90,
    // count as inside.
    const std::vector<Case> cases = {
        {90.0, -80.5, 25.0, -80.5}, {30.0, -90.0, 30.0, -90.0}, {19.9, -69.9, 25.0, -80.0}, {20.0, -95.0, 20.0, -80.0}};
    WORD id = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(id);
        sRoutingTblBinRecord record = Resource(id, 4, Format("radio-%d", id).c_str(), "127.2.0.40");
        record.latitude = c.latitude;
        record.longitude = c.longitude;
        auto resource = db.InsertResourceRecord(record);
        double latitude = 0;
        double longitude = 0;
        db.GetResourceLatLong(resource.first, latitude, longitude);
        EXPECT_EQ(latitude, c.storedLatitude);
        EXPECT_EQ(longitude, c.storedLongitude);
        ++id;
    }
    // The limits are not part of the store and outlive this test, so they are opened to the whole
    // world again. Otherwise the positions of resources in later tests could be moved.
    set_map_left_upper_latitude(90.0);
    set_map_right_lower_latitude(-90.0);
    set_map_left_upper_longitude(-180.0);
    set_map_right_lower_longitude(180.0);
}

// Builds an entry as it is received: group ids are passed in host order and stored in network
// order. The memset has to come before the routing record is copied in, and it leaves the unused
// id slots zero.
sResourceGroupsEntry Entry(const sRoutingTblBinRecord& routing, std::vector<DWORD> groupsHost)
{
    sResourceGroupsEntry entry;
    std::memset(&entry, 0, sizeof entry);
    entry.routing = routing;
    entry.groups.groupCountNet = HostToNet32(static_cast<DWORD>(groupsHost.size()));
    for (std::size_t i = 0; i < groupsHost.size() && i < MAX_GROUPS_PER_RESOURCE; ++i) {
        entry.groups.groupIdsNet[i] = HostToNet32(groupsHost[i]);
    }
    return entry;
}

TEST_F(ResourceStoreTest, UpdateOrAddResourceAddsRenamesRefusesTakenNamesAndKeepsTheUnit)
{
    db.AddGroup(HostToNet32(5), "group-5", 3);
    // Starts at 1, so that the 0 expected after the first update must have been written by the
    // call.
    signed char error = 1;
    int nameChanged = 0;

    // A new resource joins its groups; a group that is not known is made with privilege 255.
    auto added = db.UpdateOrAddResource(Entry(Resource(50, 5, "radio-50", "127.2.0.50"), {5, 6}), error, nameChanged);
    ASSERT_TRUE(added.second);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(db.GetGroupById(HostToNet32(5))->members.count(Id(50)), 1u);
    const sGroupRecord* unknown = db.GetGroupById(HostToNet32(6));
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->head.privilege, 255);
    // Group 6 held in network order reads on a little-endian host as 0x06000000, which is
    // 100663296.
    EXPECT_STREQ(unknown->head.groupName, "unknown(100663296)");  // group 6 as held, in network byte order

    // A new resource that cannot be stored.
    db.UpdateOrAddResource(Entry(Resource(51, 5, "radio-51", "0.0.0.0"), {}), error, nameChanged);
    EXPECT_EQ(error, RESOURCE_DATA_ILLEGAL);

    // Stored so that its name is taken when resource 50 asks for it at the end of the test.
    db.InsertResourceRecord(Resource(52, 5, "radio-52", "127.2.0.50"));
    db.SetResourceOnLineStatus(added.first, RESOURCE_ON_LINE);

    // Renamed, moved to another PSAP, another unit id refused, groups replaced, on-line status kept.
    sRoutingTblBinRecord renamed =
        Resource(50, 9, "radio-50b", "127.2.0.50", RESOURCE_TYPE_RADIO, Territory(8, 2, 3, 4));
    auto updated = db.UpdateOrAddResource(Entry(renamed, {6}), error, nameChanged);
    EXPECT_EQ(error, 0);
    // The flag is raised for the changed name. It is not checked after the earlier calls, and it
    // is reset by hand before the next one.
    EXPECT_EQ(nameChanged, 1);
    // The record is updated in place, so positions kept by callers remain usable across a rename.
    EXPECT_EQ(updated.first, added.first);
    EXPECT_TRUE(db.FindResourceByName("radio-50b").second);
    EXPECT_FALSE(db.FindResourceByName("radio-50").second);
    // A different unit id in the entry is not an error: the resource stays on unit 5 and the other
    // changes are applied.
    EXPECT_EQ(db.GetResourceGUId(updated.first), Id(5));
    EXPECT_EQ(db.GetResourceBinRecord(updated.first)->onLineStatus, RESOURCE_ON_LINE);
    // The PSAP member sets follow the territory: 50 leaves PSAP 1 and joins PSAP 8. The groups are
    // replaced and not added to, so it also leaves group 5.
    EXPECT_EQ(db.GetPsapById(Id(1))->resources.count(Id(50)), 0u);
    EXPECT_EQ(db.GetPsapById(Id(8))->resources.count(Id(50)), 1u);
    EXPECT_EQ(db.GetGroupById(HostToNet32(5))->members.count(Id(50)), 0u);
    EXPECT_EQ(db.GetGroupById(HostToNet32(6))->members.count(Id(50)), 1u);
    // Equal ends mean an empty range: the refused unit got no entry in the unit index.
    EXPECT_EQ(db.GetGUResources(Id(9)).first, db.GetGUResources(Id(9)).second);

    // A taken name is refused and the record stays as it was.
    nameChanged = 0;
    // The address differs as well, which shows that a refused name stops the whole update and not
    // just the rename.
    db.UpdateOrAddResource(Entry(Resource(50, 5, "radio-52", "127.2.0.77"), {}), error, nameChanged);
    EXPECT_EQ(error, RESOURCE_NAME_EXISTS);
    EXPECT_EQ(nameChanged, 0);
    std::string name;
    db.GetResourceName(updated.first, name);
    EXPECT_EQ(name, "radio-50b");
    EXPECT_EQ(db.GetResourceIp(updated.first), Ip("127.2.0.50"));
    EXPECT_EQ(db.FindResourceByName("radio-52").first->first, Id(52));
}

// Clearing removes resources, groups and PSAPs but leaves the unit records, so the unit inserted
// first must still be counted at the end.
TEST_F(ResourceStoreTest, ClearAllDBsKeepsTheUnits)
{
    db.InsertGuIntoGUDB(Unit(5, "127.2.0.50"));
    auto resource = db.InsertResourceRecord(Resource(50, 5, "radio-50", "127.2.0.50"));
    const DWORD group = HostToNet32(5);
    db.AddResourceToGroups(resource.first, 1, &group);
    db.ClearAllDBs();
    EXPECT_EQ(db.GetResourceDBSize(), 0u);
    EXPECT_EQ(db.GetGroupDBSize(), 0u);
    EXPECT_EQ(db.GetPsapDBBegin(), db.GetPsapDBEnd());
    EXPECT_EQ(db.GetGUDBSize(), 1u);
    // The name index has to be emptied along with the store, or the name would still be found and
    // would count as taken.
    EXPECT_FALSE(db.FindResourceByName("radio-50").second);
}

// A position kept across operations (list item data, tree items): valid while its resource lives; once the
// resource is deleted or the store cleared, the check and the accessors answer without reading the freed entry.
TEST(KeptResourcePositionTest, AnErasedEntryIsToldFromALiveOne)
{
    struct Case {
        const char* name;
        WORD keptId;  // 99 is not in the store: the kept position is the end
        // Runs between taking the kept position and checking it, and gets that position so that a
        // case can delete through it.
        std::function<void(CRoutingTblIterator&, ResourceDBIter)> after;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"live", 60, [](CRoutingTblIterator&, ResourceDBIter) {}, true},
        {"another resource deleted", 60,
         [](CRoutingTblIterator& db, ResourceDBIter) { db.DeleteResource(db.FindResourceById(Id(61)).first, 1); },
         true},
        {"deleted", 60, [](CRoutingTblIterator& db, ResourceDBIter kept) { db.DeleteResource(kept, 1); }, false},
        {"store cleared", 60, [](CRoutingTblIterator& db, ResourceDBIter) { db.ClearResourceDB(); }, false},
        {"all stores cleared", 61, [](CRoutingTblIterator& db, ResourceDBIter) { db.ClearAllDBs(); }, false},
        {"end of the store", 99, [](CRoutingTblIterator&, ResourceDBIter) {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a store of its own, because most of the actions remove resources.
        CRoutingTblIterator db;
        db.InsertResourceRecord(Resource(60, 6, "radio-60", "127.2.0.60"));
        db.InsertResourceRecord(Resource(61, 6, "radio-61", "127.2.0.60"));
        // Taken before the action, as list items and tree items do, and not looked up again
        // afterwards.
        const ResourceDBIter kept = db.FindResourceById(Id(c.keptId)).first;
        c.after(db, kept);
        EXPECT_EQ(db.IsResourceIterValid(kept), c.valid);
        std::string name;
        EXPECT_EQ(db.GetResourceName(kept, name), c.valid ? 0 : -1);
        EXPECT_EQ(name, c.valid ? "radio-" + std::to_string(c.keptId) : "Unknown");
        EXPECT_EQ(db.GetResourceGUId(kept), c.valid ? Id(6) : 0);
        // Deleting through a position that is no longer valid does nothing.
        const std::size_t size = db.GetResourceDBSize();
        db.DeleteResource(kept, 1);
        EXPECT_EQ(db.GetResourceDBSize(), c.valid ? size - 1 : size);
    }
}

// An erased entry's memory may hold a later resource. A kept position is then valid exactly when it names a live
// entry, and that entry is the new resource, told by its id.
TEST(KeptResourcePositionTest, AfterTheStoreIsRefilledAPositionNamesALiveEntryOrNone)
{
    CRoutingTblIterator db;
    db.InsertResourceRecord(Resource(70, 7, "radio-70", "127.2.0.70"));
    const ResourceDBIter kept = db.FindResourceById(Id(70)).first;
    db.DeleteResource(kept, 1);
    // 64 insertions give the allocator many chances to hand out the freed memory again. Whether it
    // does so is not certain, so the test accepts both outcomes.
    for (WORD id = 100; id < 164; ++id)
        ASSERT_TRUE(
            db.InsertResourceRecord(Resource(id, 7, ("refill-" + std::to_string(id)).c_str(), "127.2.0.70")).second);

    bool namesLiveEntry = false;
    // Finds out by a full walk whether the kept position now names a stored entry, without using
    // the check that is being tested.
    for (auto resource = db.GetResourceDBBegin(); resource != db.GetResourceDBEnd(); ++resource)
        namesLiveEntry = namesLiveEntry || resource == kept;
    EXPECT_EQ(db.IsResourceIterValid(kept), namesLiveEntry);
    if (namesLiveEntry) {
        // Id 70 was not inserted again, the refill uses 100 to 163, so a live entry at this
        // position must have another id.
        EXPECT_NE(CBaseRoutingTbl::GetResIdFromIter(kept), Id(70));
    }
    for (auto resource = db.GetResourceDBBegin(); resource != db.GetResourceDBEnd(); ++resource)
        EXPECT_TRUE(db.IsResourceIterValid(resource));
}

// Thousands of resources, every third deleted in a scattered order: each kept position of a live resource stays
// valid and each of a deleted one is invalid, through the growth of the record of live entries and its refills.
TEST(KeptResourcePositionTest, ManyDeletionsLeaveEveryLivePositionValid)
{
    CRoutingTblIterator db;
    constexpr WORD count = 3000;
    std::vector<ResourceDBIter> kept;
    for (WORD id = 1; id <= count; ++id) {
        const std::string name = "many-" + std::to_string(id);
        // The ids are spread over units 1 to 7, so the deletions also reach into the resource
        // lists of several units.
        auto inserted = db.InsertResourceRecord(Resource(id, 1 + id % 7, name.c_str(), "127.2.0.90"));
        ASSERT_TRUE(inserted.second) << id;
        kept.push_back(inserted.first);
    }
    std::vector<bool> deleted(count, false);
    for (std::size_t step = 0; step < count; step += 3) {
        // Scatters the order without hitting an index twice. 7919 shares no factor with 3000, so
        // the 1000 multiples of 3 map onto themselves in another order: step 3 gives 23757 % 3000
        // = 2757, step 6 gives 2514.
        const std::size_t index = (step * 7919) % count;
        db.DeleteResource(kept[index], 1);
        deleted[index] = true;
    }
    std::size_t live = 0;
    for (std::size_t index = 0; index < count; ++index) {
        // An assertion that ends the test, because the id below may only be read through a
        // position known to be live. Index 0 holds id 1, hence the + 1.
        ASSERT_EQ(db.IsResourceIterValid(kept[index]), !deleted[index]) << index;
        if (!deleted[index]) {
            ++live;
            EXPECT_EQ(CBaseRoutingTbl::GetResIdFromIter(kept[index]), Id(static_cast<WORD>(index + 1)));
        }
    }
    // 1000 of the 3000 are deleted, so 2000 must be left.
    EXPECT_EQ(db.GetResourceDBSize(), live);
}

// The id look-up after deletions and clearing, and a routing file whose units interleave: each unit's resources
// stay in file order behind those it already had.
TEST(ResourceIdLookUpTest, FollowsDeletionClearingAndAFileLoad)
{
    CRoutingTblIterator db;
    for (WORD id : {30, 31, 32})
        db.InsertResourceRecord(Resource(id, 3, ("radio-" + std::to_string(id)).c_str(), "127.2.0.30"));
    db.DeleteResource(db.FindResourceById(Id(31)).first, 1);
    EXPECT_FALSE(db.FindResourceById(Id(31)).second);
    EXPECT_TRUE(db.FindResourceById(Id(32)).second);
    // A deleted id can be used again, and the look-up must then give the new record and not
    // remember the old one.
    ASSERT_TRUE(db.InsertResourceRecord(Resource(31, 3, "radio-31b", "127.2.0.30")).second);
    EXPECT_STREQ(db.FindResourceById(Id(31)).first->second.routing.resourceName, "radio-31b");
    db.ClearResourceDB();
    for (WORD id : {30, 31, 32})
        EXPECT_FALSE(db.FindResourceById(Id(id)).second) << id;

    db.InsertResourceRecord(Resource(1, 7, "first-of-7", "127.2.0.7"));
    db.InsertResourceRecord(Resource(2, 9, "first-of-9", "127.2.0.9"));  // a unit above those the file adds to
    // Units 8, 7 and 9 alternate, and within unit 7 id 5 comes before id 3, so neither sorting by
    // id nor expecting a unit's records in one block would give the right order. The last record
    // repeats the name "a" of resource 40.
    const std::vector<sRoutingTblBinRecord> records = {
        Resource(40, 8, "a", "127.2.0.8"), Resource(5, 7, "b", "127.2.0.7"),  Resource(41, 8, "c", "127.2.0.8"),
        Resource(3, 7, "d", "127.2.0.7"),  Resource(42, 9, "e", "127.2.0.9"), Resource(6, 7, "a", "127.2.0.7")};
    const std::filesystem::path folder = std::filesystem::path(KORLA_TEST_OUTPUT_DIR) / "resource-id-look-up";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "RoutingTBL.bin";
    ASSERT_TRUE(WriteDataFile(file.c_str(), EncodeRoutingTblBin(records)));
    // The reader takes its path from this slot of the active files table, so the slot has to be
    // set before the read.
    ASSERT_TRUE(SetFileSlotPath(db.GetActiveFilesTable().slot[ROUTING_BIN_SLOT], file.string()));
    // A refused record does not fail the load: the result is 0 although resource 6 is left out.
    ASSERT_EQ(db.ReadRoutingTblBinFile(), 0);

    auto unitResources = [&db](WORD unit) {
        std::vector<WORD> ids;
        GUResourcesRange range = db.GetGUResources(Id(unit));
        for (auto position = range.first; position != range.second; ++position)
            ids.push_back(NetToHost16(CBaseRoutingTbl::GetResIdFromGUIndexIter(position)));
        return ids;
    };
    // Resource 1 was there before the load and stays first; 5 and 3 follow in file order.
    EXPECT_EQ(unitResources(7), (std::vector<WORD>{1, 5, 3}));  // 6 is refused: its name is taken
    EXPECT_EQ(unitResources(8), (std::vector<WORD>{40, 41}));
    EXPECT_EQ(unitResources(9), (std::vector<WORD>{2, 42}));
    EXPECT_FALSE(db.FindResourceById(Id(6)).second);
    for (WORD id : {1, 2, 3, 5, 40, 41, 42})
        EXPECT_TRUE(db.FindResourceById(Id(id)).second) << id;
}

}  // namespace

#include "database/DBConfigUpdate.h"

namespace {

// A unit's configuration against its stored resources: the same, a changed port, a resource the
// configuration no longer has.
TEST(UnitConfigComparisonTest, ConfigurationIsComparedWithTheStoredResources)
{
    CRoutingTbl db;
    // The configuration gives the PSAP by name while the resources hold its id, so the name has to
    // be known to the store for the two to match.
    db.AddPsap(Head(Id(1), "psap-1", Id(2)));
    sRoutingTblBinRecord radio = Resource(70, 7, "radio-70", "127.2.0.70");
    // The configuration has one proxy for the whole unit, so both stored resources need the same
    // proxy text to count as unchanged.
    CopyText(radio.proxyName, sizeof radio.proxyName, "proxy");
    radio.priority = 3;
    radio.radioSettings.radioType = 5;
    sRoutingTblBinRecord ws = Resource(71, 7, "ws-71", "127.2.0.70", RESOURCE_TYPE_WS);
    CopyText(ws.proxyName, sizeof ws.proxyName, "proxy");
    db.InsertResourceRecord(radio);
    db.InsertResourceRecord(ws);

    // Static storage keeps the record off the stack. The memset leaves the other ports switched
    // off.
    static DBConfigUpdate config;
    std::memset(&config, 0, sizeof config);
    config.unitId = Id(7);
    CopyText(config.sipProxy, sizeof config.sipProxy, "proxy");
    CopyText(config.psapName, sizeof config.psapName, "psap-1");
    config.countyIdNet = Id(2);
    config.regionIdNet = Id(3);
    config.agencyIdNet = Id(4);
    config.workstation.wsOn = 1;
    config.workstation.resourceId = Id(71);
    CopyText(config.workstation.name, sizeof config.workstation.name, "ws-71");
    sResourceDbConfig& port = config.radioPorts[0];
    port.portOn = 1;
    port.resourceId = Id(70);
    CopyText(port.name, sizeof port.name, "radio-70");
    port.pttPriority = 3;
    port.radioType = 5;
    // The unchanged configuration must compare as equal first; otherwise the differences below
    // would prove nothing.
    EXPECT_FALSE(db.IsGUDBConfigChanged(config));

    port.radioType = 6;
    EXPECT_TRUE(db.IsGUDBConfigChanged(config));
    // Each changed value is put back before the next one is tried, so a result of true can be
    // traced to a single difference.
    port.radioType = 5;
    CopyText(config.psapName, sizeof config.psapName, "psap-2");
    EXPECT_TRUE(db.IsGUDBConfigChanged(config));
    CopyText(config.psapName, sizeof config.psapName, "psap-1");

    // A stored radio that the configuration no longer lists (the walk ends at the unit's own
    // workstation, so this configuration names none).
    db.InsertResourceRecord(Resource(72, 7, "radio-72", "127.2.0.70"));
    config.workstation.wsOn = 0;
    config.workstation.resourceId = 0;
    EXPECT_TRUE(db.IsGUDBConfigChanged(config));
}

}  // namespace

namespace {

// The refusals of the insert and update paths write exactly their error line, or none.
TEST(ResourceStoreLogTest, RefusalsWriteTheirErrorLines)
{
    // Created before the store, so that it is already capturing when the first lines are written.
    LogCapture log;
    CRoutingTbl db;
    db.InsertResourceRecord(Resource(10, 1, "radio-10", "127.2.0.1"));
    db.InsertResourceRecord(Resource(11, 1, "radio-11", "127.2.0.1"));
    struct Case {
        const char* name;
        std::function<void()> action;
        std::vector<std::string> errors;
    };
    signed char error = 0;
    int nameChanged = 0;
    // Sends a routing record through the update path with no groups. The error code is not looked
    // at here, since these cases judge the log only.
    auto update = [&db, &error, &nameChanged](const sRoutingTblBinRecord& routing) {
        sResourceGroupsEntry entry;
        std::memset(&entry, 0, sizeof entry);
        entry.routing = routing;
        db.UpdateOrAddResource(entry, error, nameChanged);
    };
    // The refusals leave the store as it was, so the cases can share it. The messages show ids in
    // host order. A missing id or address is refused without an error line, so the inserting
    // caller learns of it from the result alone.
    const std::vector<Case> cases = {
        {"no resource id", [&db] { db.InsertResourceRecord(Resource(0xFFFF, 1, "radio-x", "127.2.0.1")); }, {}},
        {"no unit address", [&db] { db.InsertResourceRecord(Resource(12, 1, "radio-12", "0.0.0.0")); }, {}},
        {"name taken",
         [&db] { db.InsertResourceRecord(Resource(13, 2, "radio-10", "127.2.0.2")); },
         {"Resource Name radio-10 Already exists"}},
        {"id taken",
         [&db] { db.InsertResourceRecord(Resource(10, 2, "radio-new", "127.2.0.2")); },
         {"ResrcId 10 Already exists"}},
        {"missing id", [&db] { db.GetResourceById(Id(300)); }, {"Resource with id 300 doesn't exist!"}},
        {"update to a taken name",
         [&update] { update(Resource(10, 1, "radio-11", "127.2.0.1")); },
         {"Name radio-11 Already exists Fail Update Resrc 10 record"}},
        {"update to another unit",
         [&update] { update(Resource(10, 7, "radio-10", "127.2.0.1")); },
         {"Can't change ID for resource [radio-10] from 1 to 7"}},
        {"plain update", [&update] { update(Resource(11, 1, "radio-11", "127.2.0.1")); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the lines of the insertions and of the cases before, so the comparison sees only
        // what this action wrote.
        log.Clear();
        c.action();
        // The whole list is compared, so an extra error line fails the case, and an empty list
        // demands silence.
        EXPECT_EQ(log.Errors(), c.errors);
    }
}

TEST(ResourceStoreLogTest, OnLineStatusOfAUnitsResources)
{
    LogCapture log;
    CRoutingTbl db;
    db.InsertResourceRecord(Resource(60, 6, "radio-60", "127.2.0.60"));
    db.InsertResourceRecord(Resource(61, 6, "radio-61", "127.2.0.60"));
    // The result is not a count: two resources are changed and it is 1. An empty range, as for
    // unit 7, gives 0.
    EXPECT_EQ(db.SetResourcesOnLineStatus(db.GetGUResources(Id(6)), RESOURCE_ON_LINE), 1);
    EXPECT_EQ(db.SetResourcesOnLineStatus(db.GetGUResources(Id(7)), RESOURCE_ON_LINE), 0);
    for (WORD id : {60, 61}) {
        EXPECT_EQ(db.GetResourceBinRecord(db.FindResourceById(Id(id)).first)->onLineStatus, RESOURCE_ON_LINE);
        // One line is written for each resource, with its id, the status before (0) and the new
        // one (1).
        EXPECT_TRUE(log.Has(Format("id = %d priv = 0 SetResourceOnLineStatus = 1", id)));
    }
}

// A unit's report against its stored resources: each field that is compared, a listed resource that
// is not stored and a stored resource that is not listed.
TEST(ResourceStoreReportTest, UnitReportIsComparedWithTheStoredResources)
{
    CRoutingTbl db;
    const sResourceTerritory territory = Territory(1, 2, 3, 4);
    sRoutingTblBinRecord radio = Resource(80, 8, "radio-80", "127.2.0.80", RESOURCE_TYPE_RADIO, territory);
    CopyText(radio.proxyName, sizeof radio.proxyName, "proxy");
    radio.radioSettings.radioType = 5;
    radio.radioSettings.rfEncrypted = 1;
    sRoutingTblBinRecord ws = Resource(81, 8, "ws-81", "127.2.0.80", RESOURCE_TYPE_WS, territory);
    CopyText(ws.proxyName, sizeof ws.proxyName, "proxy");
    // The workstation gets the same radio settings, because the settings are compared for both
    // entries of the report.
    ws.radioSettings = radio.radioSettings;
    ASSERT_TRUE(db.InsertResourceRecord(radio).second);
    ASSERT_TRUE(db.InsertResourceRecord(ws).second);

    auto report = std::make_unique<sAddDeviceRecord>();
    std::memset(report.get(), 0, sizeof *report);
    // The unit id chooses which stored resources the report is compared with; the last case
    // changes it to a unit that has none.
    report->guIdNet = Id(8);
    CopyText(report->sipProxy, sizeof report->sipProxy, "proxy");
    report->territory = territory;
    report->entriesNum = 2;
    report->entries[0].kind = DEVICE_ENTRY_RADIO;
    report->entries[0].resourceIdNet = Id(80);
    CopyText(report->entries[0].name, sizeof report->entries[0].name, "radio-80");
    report->entries[0].radioSettings = radio.radioSettings;
    report->entries[1].kind = DEVICE_ENTRY_WS;
    report->entries[1].resourceIdNet = Id(81);
    CopyText(report->entries[1].name, sizeof report->entries[1].name, "ws-81");
    report->entries[1].radioSettings = radio.radioSettings;

    struct Case {
        const char* name;
        // Makes one change to a copy of the matching report, so a case shows the effect of that
        // change alone.
        std::function<void(sAddDeviceRecord&)> change;
        bool changed;
    };
    // Entries are matched by id and not by place, so swapping them is no change. The last carried
    // byte has index 11, three named bytes plus carried[8]. With entriesNum set to 1 the second
    // entry's data is still there but is no longer listed, so resource 81 counts as missing from
    // the report.
    const std::vector<Case> cases = {
        {"the same", [](sAddDeviceRecord&) {}, false},
        {"listed in another order", [](sAddDeviceRecord& r) { std::swap(r.entries[0], r.entries[1]); }, false},
        {"name", [](sAddDeviceRecord& r) { CopyText(r.entries[1].name, sizeof r.entries[1].name, "ws-x"); }, true},
        {"type", [](sAddDeviceRecord& r) { r.entries[0].kind = DEVICE_ENTRY_WS; }, true},
        {"proxy", [](sAddDeviceRecord& r) { CopyText(r.sipProxy, sizeof r.sipProxy, "other"); }, true},
        {"agency", [](sAddDeviceRecord& r) { r.territory = Territory(1, 2, 3, 5); }, true},
        {"radio settings byte 11", [](sAddDeviceRecord& r) { r.entries[0].radioSettings.carried[8] = 1; }, true},
        {"a listed resource not stored", [](sAddDeviceRecord& r) { r.entries[1].resourceIdNet = Id(99); }, true},
        {"a stored resource not listed", [](sAddDeviceRecord& r) { r.entriesNum = 1; }, true},
        {"a unit with nothing stored or listed",
         [](sAddDeviceRecord& r) {
             r.guIdNet = Id(9);
             r.entriesNum = 0;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new copy for each case keeps the changes from adding up.
        auto changedReport = std::make_unique<sAddDeviceRecord>(*report);
        c.change(*changedReport);
        EXPECT_EQ(db.IsGUResourcesDataChanged(*changedReport), c.changed);
    }
}

TEST(ResourceNameLookUp, NamesFollowInsertionsRenamesAndDeletionsOfManyResources)
{
    // Enough resources for the name index to grow several times, renames that free names for others, deletions that
    // leave erased slots behind, and names of 19 characters that differ only in their last one.
    CRoutingTblIterator db;
    // A plain model of the names that should exist. Each step below changes the store and this map
    // alike, and at the end the two are compared.
    std::map<std::string, WORD> expected;  // name -> id (host order)
    // 17 characters and the suffix: "a" gives 18 and "ab" gives 19, the longest name the store
    // keeps without cutting it.
    auto nameOf = [](int i, const char* suffix) { return Format("unit-radio-%06d%s", i, suffix); };
    for (int i = 1; i <= 3000; ++i) {
        const std::string name = nameOf(i, "a");  // 18 characters
        ASSERT_TRUE(db.InsertResourceRecord(Resource(static_cast<WORD>(i), 1, name.c_str(), "127.2.0.1")).second);
        expected[name] = static_cast<WORD>(i);
    }
    signed char error = 0;
    int nameChanged = 0;
    // Renames ids 1, 4, 7 and so on, which frees their 18-character names for the next loop.
    for (int i = 1; i <= 3000; i += 3) {
        const std::string name = nameOf(i, "ab");  // 19 characters
        db.UpdateOrAddResource(Entry(Resource(static_cast<WORD>(i), 1, name.c_str(), "127.2.0.1"), {}), error,
                               nameChanged);
        ASSERT_EQ(error, 0);
        expected.erase(nameOf(i, "a"));
        expected[name] = static_cast<WORD>(i);
    }
    // The freed names go to others; a taken one is refused.
    for (int i = 2; i <= 3000; i += 3) {
        // Resource 2 takes the name that resource 1 gave up, 5 takes that of 4, and so on. The
        // order of the two loops matters: before the first one these names are still taken and
        // would be refused.
        const std::string name = nameOf(i - 1, "a");
        db.UpdateOrAddResource(Entry(Resource(static_cast<WORD>(i), 1, name.c_str(), "127.2.0.1"), {}), error,
                               nameChanged);
        ASSERT_EQ(error, 0);
        expected.erase(nameOf(i, "a"));
        expected[name] = static_cast<WORD>(i);
    }
    // Resource 1 now holds this name, so the request of resource 3 must fail and leave 3 with its
    // own name, which the model still expects.
    db.UpdateOrAddResource(Entry(Resource(3, 1, nameOf(1, "ab").c_str(), "127.2.0.1"), {}), error, nameChanged);
    EXPECT_EQ(error, RESOURCE_NAME_EXISTS);
    // Deletes 3, 9, 15 and so on up to 2997, 500 resources that were not renamed, so their names
    // still end in "a".
    for (int i = 3; i <= 3000; i += 6) {
        auto resource = db.FindResourceById(Id(static_cast<WORD>(i)));
        ASSERT_TRUE(resource.second);
        db.DeleteResource(resource.first, 1);
        expected.erase(nameOf(i, "a"));
    }
    // A deleted resource's name is free again.
    ASSERT_TRUE(db.InsertResourceRecord(Resource(4000, 1, nameOf(3, "a").c_str(), "127.2.0.1")).second);
    expected[nameOf(3, "a")] = 4000;

    // 3000 - 500 + 1 = 2501. With equal sizes, finding every expected name below also means that
    // the store holds no others.
    ASSERT_EQ(db.GetResourceDBSize(), expected.size());
    for (const auto& [name, idHost] : expected) {
        auto found = db.FindResourceByName(name);
        ASSERT_TRUE(found.second) << name;
        EXPECT_EQ(found.first->first, Id(idHost)) << name;
    }
    // One name given up by a rename, one of a deleted resource, then the beginning of existing
    // names and an existing name with a blank behind it: a look-up has to match the full text and
    // length.
    for (const char* gone : {"unit-radio-000002a", "unit-radio-000009a", "unit-radio-00000", "unit-radio-000001ab "}) {
        EXPECT_FALSE(db.FindResourceByName(gone).second) << gone;
    }
    // The name belongs to resource 1 on unit 1. Seen from unit 7 the answer is that unit, and seen
    // from unit 1 itself there is no other owner.
    EXPECT_EQ(db.FindResourceNameOnOtherGU("unit-radio-000001ab", 7), Id(1));
    EXPECT_EQ(db.FindResourceNameOnOtherGU("unit-radio-000001ab", 1), NO_RESOURCE_ID_RAW);
}

}  // namespace
