// Updates from the OMC applied to the system database: resource messages, deletes and the talk-path table, and a
// unit's resources from the OMC's add or modify answer and from the unit's own configuration. Every refused message
// leaves the saved database files byte-identical.
#include "database/ProfileTestSupport.h"
#include "database/RoutingDataTestSupport.h"

#include "database/DBConfigUpdate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace routingtest;

// Messages and records are built byte by byte or field by field and applied to a small routing
// database, whose live state and saved files are then checked. Each test starts with one region,
// county, PSAP and agency, two groups, and three resources spread over two units. Has, Name and
// InGroup query the live tables, while Saved writes the database out and returns its content, so
// comparing it before and after a call reveals changes that single lookups would miss. The first
// tests cover resource messages and talk paths, the later ones whole units with their resources.
class OmcUpdates : public filetest::ProfileFolders {
protected:
    void SetUp() override
    {
        filetest::ProfileFolders::SetUp();
        MakeDatabase();
    }
    // Kept apart from SetUp so that a test can start again from the same content midway. The
    // assignment destroys the former database, and with it every record pointer or iterator taken
    // from it.
    void MakeDatabase()
    {
        db = std::make_unique<CRoutingTblIterator>();
        // The tree is built from the top down: County2 names region 3 as its parent and Psap1
        // names county 2.
        db->AddRegion(Head(Id(3), "Region3"));
        db->AddCounty(Head(Id(2), "County2", Id(3)));
        db->AddPsap(Head(Id(1), "Psap1", Id(2)));
        db->AddAgency(Head(Id(4), "Agency4"));
        // The last argument is the privilege the group gives: 2 for Low and 5 for High. The
        // privilege tests below count on these two values.
        db->AddGroup(HostToNet32(1), "Low", 2);
        db->AddGroup(HostToNet32(2), "High", 5);
        AddResource(10, 1, "R10", "127.0.0.10", {1});
        AddResource(11, 1, "R11", "127.0.0.10", {1, 2});
        AddResource(20, 2, "R20", "127.0.0.20", {2});
        ASSERT_TRUE(db->InsertGuIntoGUDB(Unit(1, "127.0.0.10")).second);
        ASSERT_TRUE(db->InsertGuIntoGUDB(Unit(2, "127.0.0.20")).second);
    }
    void TearDown() override
    {
        // The database is destroyed before the base fixture runs its own teardown.
        db.reset();
        filetest::ProfileFolders::TearDown();
    }

    // Builds the entry with the same helper as the resource messages, then enters it directly. An
    // ASSERT that fails here ends only this helper, not the calling test.
    void AddResource(WORD id, WORD unit, const char* name, const char* ip, std::vector<unsigned long> groups,
                     BYTE type = RESOURCE_TYPE_RADIO)
    {
        sResourceGroupsEntry entry{};
        std::string bytes = ResourceEntry(Resource(id, unit, name, ip, type), groups);
        // The copy takes sizeof entry bytes, so ResourceEntry has to deliver at least that many.
        std::memcpy(&entry, bytes.data(), sizeof entry);
        signed char error = 0;
        ASSERT_EQ(db->AddOrUpdateResourceFromEntry(entry, 0, error), 0);
    }

    // Each call uses the same folder, so only the returned string can be kept for a later
    // comparison.
    std::string Saved() { return SavedDatabase(*db, root / "saved"); }
    bool Has(WORD id) { return db->FindResourceById(Id(id)).second; }
    // The result of the lookup is dropped, so use this for ids that are known to exist.
    std::string Name(WORD id)
    {
        std::string name;
        db->GetResourceNameById(Id(id), name);
        return name;
    }
    bool InGroup(WORD id, unsigned long group)
    {
        // A missing group gives false just as a missing member does. Members are keyed by the
        // resource id as stored, in network order.
        sGroupRecord* record = db->GetGroupById(HostToNet32(group));
        return record != nullptr && record->members.count(Id(id)) == 1;
    }

    std::unique_ptr<CRoutingTblIterator> db;
};

TEST_F(OmcUpdates, ResourceMessagesAddChangeAndDelete)
{
    // Added with its groups; an existing resource is replaced with the groups of the entry.
    auto message = ResourceMsg(1, 0x11223344,
                               {ResourceEntry(Resource(12, 1, "R12", "127.0.0.10"), {1}),
                                ResourceEntry(Resource(10, 1, "Alpha", "127.0.0.10"), {2})});
    // The call gets a pointer and no length. The temporary copy lives until the end of the full
    // expression, which covers the call.
    db->UpdateResourcesFromOMC(WindowCopy(message, RESOURCE_MSG_SIZE).data());
    EXPECT_TRUE(Has(12));
    EXPECT_TRUE(InGroup(12, 1));
    EXPECT_EQ(Name(10), "Alpha");
    // R10 began in group 1 and the entry names only group 2, so the groups are replaced and not
    // merged.
    EXPECT_FALSE(InGroup(10, 1));
    EXPECT_TRUE(InGroup(10, 2));

    // Delete: the listed ids that exist; others are skipped.
    std::string remove = Header(2) + Be32(0) + Field("", 16) + Be32(2) + Be16(11) + Be16(99);
    db->DeleteResrcRecord(WindowCopy(remove, RESOURCE_DELETE_MSG_SIZE).data());
    EXPECT_FALSE(Has(11));
    // Deleting the resource must also take it out of its groups; R11 was a member of both.
    EXPECT_FALSE(InGroup(11, 2));
    EXPECT_TRUE(Has(20));
}

TEST_F(OmcUpdates, ADownloadInIdOrderFillsGroupsAndPsapAsOneResourceAtATimeDoes)
{
    // Ids counted up sit out of key order (network order); even ids name group 1 twice, and one read of the groups
    // falls mid-way. Nothing else is read until the files are written.
    auto groupsOf = [](WORD id) { return std::vector<unsigned long>{1, id % 2 == 0 ? 1ul : 2ul}; };
    auto nameOf = [](WORD id) { return "D" + std::to_string(id); };
    const WORD first = 100;
    const WORD last = 699;
    // 600 ids in batches of 15, the largest entry count a message may carry, give 40 messages, the
    // last starting at id 685. Id 256 is stored as 0x0001 and id 255 as 0xFF00 on this platform,
    // so counting up does not give ascending keys.
    for (WORD id = first; id <= last; id = static_cast<WORD>(id + 15)) {
        std::vector<std::string> entries;
        for (WORD e = id; e < id + 15; ++e)
            entries.push_back(ResourceEntry(Resource(e, 1, nameOf(e).c_str(), "127.0.0.10"), groupsOf(e)));
        db->UpdateResourcesFromOMC(WindowCopy(ResourceMsg(1, 0x11223344, entries), RESOURCE_MSG_SIZE).data());
        // The batches start at 100 and step by 15, so the 21st starts exactly at 400. Another
        // first id or batch size could skip this value and silently drop the read in the middle.
        if (id == 400) {
            EXPECT_TRUE(InGroup(400, 1));
            EXPECT_FALSE(InGroup(400, 2));
            EXPECT_TRUE(InGroup(401, 2));
        }
    }
    const std::string streamed = Saved();
    sGroupRecord* low = db->GetGroupById(HostToNet32(1));
    ASSERT_NE(low, nullptr);
    // Even and odd ids both name group 1, so it holds 2 + 600 = 602 members. Naming the group
    // twice must not count twice.
    EXPECT_EQ(low->members.size(), 2u + (last - first + 1)) << "R10 and R11, and each new resource once";
    // The order compared is that of the stored keys, not of the ids as people read them.
    EXPECT_TRUE(std::is_sorted(low->members.begin(), low->members.end(),
                               [](const auto& left, const auto& right) { return left.first < right.first; }));

    // The same resources added one at a time, each add followed by a read of its groups.
    MakeDatabase();
    // The pointer in low belonged to the database just replaced and must not be used from here on.
    for (WORD id = first; id <= last; ++id) {
        AddResource(id, 1, nameOf(id).c_str(), "127.0.0.10", groupsOf(id));
        ASSERT_TRUE(InGroup(id, 1));
    }
    // The way the resources arrived, in batches or singly, must leave no trace in the files.
    EXPECT_EQ(Saved(), streamed);
}

TEST_F(OmcUpdates, MalformedResourceMessagesChangeNothing)
{
    const std::string before = Saved();
    // Guards the comparisons below: two empty or failed saves would also be equal.
    ASSERT_NE(before.find("Psap1"), std::string::npos);
    ASSERT_NE(before.find("R10"), std::string::npos);
    // Resource 12 is valid and new. In the first case it stands before the faulty entry, so
    // unchanged files prove that entries are not applied before the whole message has passed.
    const std::string good = ResourceEntry(Resource(12, 1, "R12", "127.0.0.10"), {1});
    std::vector<std::string> sixteen(16, good);
    struct Case {
        const char* what;
        std::string message;
    } cases[] = {
        {"one entry with 21 groups",
         ResourceMsg(1, 1, {good, ResourceEntry(Resource(10, 1, "R10", "127.0.0.10"), {1}, 21)})},
        {"16 entries", ResourceMsg(1, 1, sixteen)},
        {"count above the limit", ResourceMsg(1, 1, {good}, 0xFFFFFFFF)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        db->UpdateResourcesFromOMC(WindowCopy(c.message, RESOURCE_MSG_SIZE).data());
        EXPECT_EQ(Saved(), before);
        EXPECT_TRUE(Has(10));
    }
    // The count is refused as a whole, so resource 10, which exists and is the one id listed, must
    // stay.
    std::string remove = Header(2) + Be32(0) + Field("", 16) + Be32(2401) + Be16(10);
    db->DeleteResrcRecord(WindowCopy(remove, RESOURCE_DELETE_MSG_SIZE).data());
    EXPECT_EQ(Saved(), before);
}

// Runs without the fixture, since the checks need only the bytes and their length.
TEST(ResourceMessageCheck, HeadCountEntriesAndGroupsAgainstTheLength)
{
    const std::string good = ResourceEntry(Resource(12, 1, "R12", "127.0.0.10"), {1});
    // Two complete entries, so that cutting the last byte damages only the second one.
    const std::string two = ResourceMsg(1, 1, {good, good});
    struct Case {
        std::string message;
        bool valid;
    } cases[] = {
        {two, true},
        {two.substr(0, two.size() - 1), false},  // the second entry is cut
        {two.substr(0, 31), false},              // shorter than its head
        {ResourceMsg(1, 1, {}), true},           // no entries
        {ResourceMsg(1, 1, {good}, 16), false},  // count over 15
        {ResourceMsg(1, 1, {ResourceEntry(Resource(12, 1, "R12", "127.0.0.10"), {}, 20)}), true},
        {ResourceMsg(1, 1, {ResourceEntry(Resource(12, 1, "R12", "127.0.0.10"), {}, 21)}), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsResourceMessageValid(reinterpret_cast<const BYTE*>(c.message.data()),
                                         static_cast<int>(c.message.size()), "test"),
                  c.valid)
            << c.message.size();
    }
    // Three ids are announced, but only two follow, 4 bytes instead of 6. Adding the third id
    // below makes the same message valid.
    std::string remove = Header(2) + Be32(0) + Field("", 16) + Be32(3) + Be16(1) + Be16(2);
    EXPECT_FALSE(IsResourceDeleteMessageValid(reinterpret_cast<const BYTE*>(remove.data()),
                                              static_cast<int>(remove.size()), "test"));
    remove += Be16(3);
    EXPECT_TRUE(IsResourceDeleteMessageValid(reinterpret_cast<const BYTE*>(remove.data()),
                                             static_cast<int>(remove.size()), "test"));
}

// Builds one entry of the connection table. A negative countOverride writes the true number of
// paths; zero or more writes that number, whatever the list holds.
std::string ConnectionEntry(unsigned idHost, int online, int mode, const std::vector<std::pair<unsigned, int>>& paths,
                            int countOverride = -1)
{
    std::string entry = Be16(idHost) + std::string(1, static_cast<char>(online)) +
                        std::string(1, static_cast<char>(mode)) +
                        std::string(1, static_cast<char>(countOverride >= 0 ? countOverride : paths.size()));
    for (const auto& [peer, type] : paths)
        entry += Be16(peer) + std::string(1, static_cast<char>(type));
    // Entries have a fixed size. After 5 bytes of id, status, mode and count, 60 paths of 3 bytes
    // fill it exactly: 5 + 60 * 3 = 185. A longer list would be cut here.
    entry.resize(185, '\0');
    return entry;
}

TEST_F(OmcUpdates, ConnectionTableSetsTalkPathsModeAndStatus)
{
    AddResource(30, 1, "WS30", "127.0.0.10", {1}, RESOURCE_TYPE_WS);
    // This iterator is used again after the table has been applied, so the update must not remove
    // or reinsert the resource.
    auto ws = db->FindResourceById(Id(30)).first;
    // A talk path of type 1 puts the workstation into bridge mode; 60 talk paths set none.
    std::string table = Header(20) + Be16(3) + ConnectionEntry(30, 1, 0, {{10, 1}, {11, 0}}) +
                        ConnectionEntry(20, 1, 0, {{10, 0}}, 60) + ConnectionEntry(77, 1, 0, {});
    // The result is 0 although resource 77 does not exist and the talk paths of 20 are not taken:
    // such entries do not fail the table.
    EXPECT_EQ(db->UpdateConnectionTableMsg(reinterpret_cast<const BYTE*>(table.data()), static_cast<int>(table.size())),
              0);
    EXPECT_TRUE(db->FindResourceConnection(ws, Id(10)).second);
    EXPECT_TRUE(db->FindResourceConnection(ws, Id(11)).second);
    // The mode byte sent was 0, so bridge mode can come only from the type 1 talk path to resource
    // 10.
    EXPECT_EQ(db->GetResourceMode(ws), RESOURCE_MODE_BRIDGE);
    EXPECT_EQ(db->GetResourceBinRecord(ws)->onLineStatus, 1);
    auto r20 = db->FindResourceById(Id(20)).first;
    // An empty range means no talk paths: the one real path behind the count of 60 is not taken
    // either.
    EXPECT_EQ(db->GetResourceConnectionsBegin(r20), db->GetResourceConnectionsEnd(r20));

    // One direction only is removed.
    EXPECT_EQ(db->RemoveConnBetweenTwoResIds(Id(30), Id(10)), 0);
    EXPECT_FALSE(db->FindResourceConnection(ws, Id(10)).second);
    // Resource 99 was never a peer of 30, and the call reports this with -3.
    EXPECT_EQ(db->RemoveConnBetweenTwoResIds(Id(30), Id(99)), -3);

    // A table whose entries run past its length is dropped whole: the offline entry would clear nothing, but
    // the first entry of this table would have reset the workstation's talk paths.
    std::string cut = Header(20) + Be16(2) + ConnectionEntry(30, 1, 0, {});
    // A dropped table also returns 0, so only the surviving talk path to 11 shows that it was not
    // applied.
    EXPECT_EQ(db->UpdateConnectionTableMsg(reinterpret_cast<const BYTE*>(cut.data()), static_cast<int>(cut.size())), 0);
    EXPECT_TRUE(db->FindResourceConnection(ws, Id(11)).second);
}

// ---- Units and their resources ----

sAddDeviceRecord DeviceRecord(WORD unitHost, const char* ip,
                              std::vector<std::tuple<WORD, const char*, std::vector<unsigned long>, int>> resources)
{
    sAddDeviceRecord record;
    // Clears the whole record, so unused entries and fields not set below are zero.
    std::memset(&record, 0, sizeof record);
    record.guIdNet = Id(unitHost);
    record.guIpNet = Ip(ip);
    record.territory = Territory(1, 2, 3, 4);
    CopyText(record.sipProxy, sizeof record.sipProxy, "proxy");
    // The full number is stored even when the loop below stops at MAX_DEVICE_ENTRIES, which lets a
    // test announce more resources than the record can hold.
    record.entriesNum = static_cast<BYTE>(resources.size());
    for (std::size_t i = 0; i < resources.size() && i < MAX_DEVICE_ENTRIES; ++i) {
        auto& [id, name, groups, error] = resources[i];
        sAddDeviceEntry& entry = record.entries[i];
        entry.resourceIdNet = Id(id);
        CopyText(entry.name, sizeof entry.name, name);
        entry.groups.groupCountNet = HostToNet32(static_cast<DWORD>(groups.size()));
        // Nothing limits this loop, so callers must pass no more groups than groupIdsNet has room
        // for.
        for (std::size_t g = 0; g < groups.size(); ++g)
            entry.groups.groupIdsNet[g] = HostToNet32(static_cast<DWORD>(groups[g]));
        // A negative result is stored as its low byte: -14 becomes 242 and -22 becomes 234.
        entry.result = static_cast<BYTE>(error);
    }
    return record;
}

TEST_F(OmcUpdates, AddNewDeviceRefusalsChangeNothing)
{
    const std::string before = Saved();
    WORD holder = 0;
    // Ten resources; a record shorter than its resources; a name held by another unit.
    std::vector<std::tuple<WORD, const char*, std::vector<unsigned long>, int>> ten;
    for (WORD i = 0; i < 10; ++i)
        ten.emplace_back(static_cast<WORD>(40 + i), "N", std::vector<unsigned long>{1}, 0);
    sAddDeviceRecord tooMany = DeviceRecord(3, "127.0.0.30", ten);
    // The length passed covers the entire record, so a short length cannot be the reason for this
    // refusal.
    EXPECT_FALSE(db->AddNewDevice(tooMany, sizeof tooMany, holder));
    EXPECT_EQ(Saved(), before);

    sAddDeviceRecord two = DeviceRecord(3, "127.0.0.30", {{40, "A", {1}, 0}, {41, "B", {1}, 0}});
    // One byte less than two resources need.
    EXPECT_FALSE(db->AddNewDevice(two, AddDeviceRecordSendLength(2) - 1, holder));
    EXPECT_EQ(Saved(), before);

    // Unit 1 modified: its resource 11 would go, 12 is new, but 10 takes the name of unit 2's resource; the
    // resource the OMC refused is still reported.
    sAddDeviceRecord conflict =
        DeviceRecord(1, "127.0.0.10", {{12, "New", {1}, 0}, {10, "R20", {1}, 0}, {14, "Bad", {1}, -22}});
    EXPECT_FALSE(db->AddNewDevice(conflict, AddDeviceRecordSendLength(3), holder));
    // R20 belongs to unit 2, and holder reports that unit so the caller can name it.
    EXPECT_EQ(holder, Id(2));
    EXPECT_EQ(Saved(), before);
    EXPECT_TRUE(Has(11));
    // Counts the boxes of the whole test: the first two refusals show none, and this one shows a
    // single box for resource 14.
    ASSERT_EQ(boxes->Requests().size(), 1u);
    EXPECT_NE(boxes->Requests()[0].text.find("Add/Modify resource ID <14> with name <Bad> error."), std::string::npos);
}

TEST_F(OmcUpdates, AddNewDeviceModifiesAUnitAndReportsRefusedResources)
{
    // Resource 11 is no longer listed; 10 is renamed; 12 is refused by the OMC (-14), 13 added.
    sAddDeviceRecord record =
        DeviceRecord(1, "127.0.0.10", {{10, "Renamed", {2}, 0}, {12, "Refused", {1}, -14}, {13, "R13", {1, 2}, 0}});
    WORD holder = 0;
    // The unit is accepted even though one of its resources was refused; that resource is left out
    // and reported.
    EXPECT_TRUE(db->AddNewDevice(record, AddDeviceRecordSendLength(3), holder));
    EXPECT_FALSE(Has(11));
    EXPECT_FALSE(InGroup(11, 1));
    EXPECT_EQ(Name(10), "Renamed");
    EXPECT_FALSE(Has(12));
    EXPECT_TRUE(Has(13));
    // R13 is in groups 1 and 2, with privileges 2 and 5, and gets the higher one.
    EXPECT_EQ(db->GetResourcePriv(db->FindResourceById(Id(13)).first), 5);
    // The local copy hides the fixture member of the same name, hence the explicit this.
    auto boxes = this->boxes->Requests();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Add/Modify GU Error");
    EXPECT_NE(
        boxes[0].text.find("Add/Modify GU Error Occured.\nAdd/Modify resource ID <12> with name <Refused> error."),
        std::string::npos);
    EXPECT_TRUE(db->FindGUById(Id(1)).second);

    std::string text;
    EXPECT_EQ(db->GetGUResourcesText(text, Id(1)), 0);
    // Only the resources now held by unit 1 are listed, one line each, with ids in readable host
    // order.
    EXPECT_EQ(text, "\t10 Renamed\n\t13 R13\n");
}

TEST_F(OmcUpdates, AddNewDeviceThroughTheLocalConnectionKeepsTenZeroZeroOne)
{
    DWORD stored = 0;
    auto window = std::make_shared<ScriptedMainWindowState>();
    window->selectedUnitIp = [] { return GuDirectLocalIpNet(); };
    // The callback writes to a local variable by reference, so it must not be called after this
    // test ends.
    window->localConnectionUnitIp = [&](DWORD ip) { stored = ip; };
    sAddDeviceRecord record = DeviceRecord(5, "127.0.0.50", {{50, "R50", {1}, 0}});
    WORD holder = 0;
    {
        // The block ends the life of the installed service before the results are checked.
        ScopedService<IMainWindowState> installed(window);
        EXPECT_TRUE(db->AddNewDevice(record, AddDeviceRecordSendLength(1), holder));
    }
    // The two addresses part ways: the main window is told the unit's own address from the record,
    // while the unit and its resource are stored with the local one.
    EXPECT_EQ(stored, Ip("127.0.0.50"));
    auto unit = db->FindGUById(Id(5));
    ASSERT_TRUE(unit.second);
    EXPECT_EQ(db->GetGUIp(unit.first), GuDirectLocalIpNet());
    EXPECT_EQ(db->GetResourceIp(db->FindResourceById(Id(50)).first), GuDirectLocalIpNet());
}

TEST_F(OmcUpdates, PrivilegeIsTheHighestOfTheGroups)
{
    sResourceGroupList groups{};
    groups.groupCountNet = HostToNet32(3);
    groups.groupIdsNet[0] = HostToNet32(1);
    groups.groupIdsNet[1] = HostToNet32(2);
    groups.groupIdsNet[2] = HostToNet32(77);  // not found: skipped
    EXPECT_EQ(db->GetResPriv(groups), 5);
    // The first ids still name valid groups, so 0 shows that a count of 21 rejects the list
    // instead of shortening it.
    groups.groupCountNet = HostToNet32(21);
    EXPECT_EQ(db->GetResPriv(groups), 0);
}

// Each pair in ports is a port index and a resource id; ports not listed stay off. A wsId of 0
// leaves the workstation off.
std::vector<BYTE> UnitConfigMessage(WORD unitHost, const char* psap, std::vector<std::pair<int, WORD>> ports, WORD wsId,
                                    const char* wsName)
{
    // The configuration starts after 12 bytes, which stay zero here.
    std::vector<BYTE> message(12 + sizeof(DBConfigUpdate), 0);
    DBConfigUpdate config;
    std::memset(&config, 0, sizeof config);
    config.unitFlags = GU_FLAG_STAND_ALONE;
    config.unitId = Id(unitHost);
    CopyText(config.psapName, sizeof config.psapName, psap);
    config.countyIdNet = Id(2);
    config.regionIdNet = Id(3);
    config.agencyIdNet = Id(4);
    for (auto [port, id] : ports) {
        config.radioPorts[port].portOn = 1;
        config.radioPorts[port].resourceId = Id(id);
        CopyText(config.radioPorts[port].name, 20, Format("Port%d", port).c_str());
        // Ports join group 1 and the workstation joins group 2, both of which exist in the
        // fixture.
        config.radioPorts[port].groupCount = HostToNet32(1);
        config.radioPorts[port].groupIdsNet[0] = HostToNet32(1);
    }
    if (wsId != 0) {
        config.workstation.wsOn = 1;
        config.workstation.resourceId = Id(wsId);
        CopyText(config.workstation.name, 20, wsName);
        config.workstation.groupCount = HostToNet32(1);
        config.workstation.groupIdsNet[0] = HostToNet32(2);
    }
    // Filled as a local object and then copied, because offset 12 in a byte buffer need not suit
    // the alignment of the structure.
    std::memcpy(message.data() + 12, &config, sizeof config);
    return message;
}

TEST_F(OmcUpdates, UnitConfigurationEntersTheUnitWithItsResources)
{
    auto message = UnitConfigMessage(7, "NewPsap", {{0, 70}, {3, 73}}, 79, "WS79");
    sResourceGroupsEntry entries[9];
    DBConfigUpdate config;
    std::memcpy(&config, message.data() + 12, sizeof config);
    // Ports that are off leave no gaps: ports 0 and 3 become entries 0 and 1, and the workstation
    // comes last.
    ASSERT_EQ(db->FillEntriesFromUnitConfig(config, Ip("127.0.0.70"), entries), 3);
    // The braces make a copy, so EXPECT_EQ does not bind a reference to the field inside the
    // record.
    EXPECT_EQ(WORD{entries[0].routing.resourceIdNet}, Id(70));
    EXPECT_EQ(WORD{entries[1].routing.resourceIdNet}, Id(73));
    EXPECT_EQ(WORD{entries[2].routing.resourceIdNet}, Id(79));
    EXPECT_EQ(BYTE{entries[2].routing.resourceType}, RESOURCE_TYPE_WS);

    auto inserted = db->TreskInsertGuIntoRoutingTbl(message.data(), message.size(), Ip("127.0.0.70"));
    ASSERT_TRUE(inserted.second);
    // The stand-alone flag in the configuration is what puts the unit into local area mode.
    EXPECT_EQ(db->GetGULocalAreaFlag(inserted.first), GU_LOCAL_AREA_MODE);
    // The fixture has no PSAP of this name, so the insert must have created it, with an id from
    // the reserved range.
    const WORD psap = db->GetPsapIdByName("NewPsap");
    EXPECT_TRUE(CBaseRoutingTbl::IsReservedPsapId(psap));
    for (WORD id : {70, 73, 79})
        EXPECT_EQ(db->GetResourcePsapId(db->FindResourceById(Id(id)).first), psap) << id;

    // A later configuration without port 3 removes it; a short message changes nothing.
    auto again = UnitConfigMessage(7, "NewPsap", {{0, 70}}, 79, "WS79");
    ASSERT_TRUE(db->TreskInsertGuIntoRoutingTbl(again.data(), again.size(), Ip("127.0.0.70")).second);
    EXPECT_FALSE(Has(73));
    // Taken once for both refusals below, so neither may change the files.
    const std::string before = Saved();
    // Only the stated length is short; the buffer itself is complete, so the length must be
    // checked before the content is used.
    EXPECT_FALSE(db->TreskInsertGuIntoRoutingTbl(again.data(), 12 + 571, Ip("127.0.0.70")).second);
    // A port named like another unit's resource refuses the whole configuration.
    auto taken = UnitConfigMessage(7, "NewPsap", {{0, 70}}, 79, "R20");
    EXPECT_FALSE(db->TreskInsertGuIntoRoutingTbl(taken.data(), taken.size(), Ip("127.0.0.70")).second);
    EXPECT_EQ(Saved(), before);
}

TEST_F(OmcUpdates, RemovingAUnitRemovesItsResources)
{
    // R10 and R11 belong to unit 1 and go with it, including their group membership; R20 of unit 2
    // must stay.
    EXPECT_EQ(db->RemoveGUWithResources(Id(1)), 0);
    EXPECT_FALSE(db->FindGUById(Id(1)).second);
    EXPECT_FALSE(Has(10));
    EXPECT_FALSE(Has(11));
    EXPECT_FALSE(InGroup(10, 1));
    EXPECT_TRUE(Has(20));
}

}  // namespace
