// The OMC's routing data through the real program: the simulated OMC logs the user in and sends the territory
// tables, the groups, a full routing table of 2,000 resources in many messages, updates, removals, territory and
// group changes and its end of update data. The main window's real handlers apply what the OMC client hands
// over; the test then checks the database against what the OMC sent, the saved profile read back into a second
// database, the unit tree, and the profile that a connected simulated unit receives.
//
// Every message is written byte by byte from the OMC message layouts (offsets, sizes, network byte order), not
// from the program's structures.
#include "MainWindowFixture.h"

#include "app/TreeMultiColumnDlg.h"
#include "comm/LoginData.h"
#include "comm/OmcConnection.h"
#include "comm/ProfileManager.h"
#include "peers/SimulatedOmc.h"
#include "peers/SimulatedUnit.h"
#include "platform/GuiWait.h"
#include "support/ScriptedMessageBoxes.h"

#include "database/RoutingDataTestSupport.h"

#include <arpa/inet.h>
#include <cstring>
#include <map>
#include <set>

namespace mainwindowtest {
namespace {

using routingtest::Be16;
using routingtest::Be32;
using routingtest::Field;
using routingtest::GroupEntry;
using routingtest::GroupsMsg;
using routingtest::Header;
using routingtest::RemoveGroupsMsg;
using routingtest::TerritoryDeleteMsg;
using routingtest::TerritoryEntry;
using routingtest::TerritoryMsg;

// Message ids of the routing-data group (3), as the OMC numbers them.
enum : int {
    kSetRoutingTable = 0,
    kUpdateRoutingEntity = 1,
    kRemoveRoutingEntity = 2,
    kSetAllGroups = 3,
    kUpdateGroups = 4,
    kRemoveGroups = 5,
    kSetPsapTable = 6,
    kDeleteFromPsapTable = 8,
    kSetCountyTable = 9,
    kUpdateCountyTable = 10,
    kSetRegionTable = 12,
    kSetOrganizationTable = 17,
    kEndUpdateData = 22,
};

constexpr int kUnitId = 7;
constexpr int kResources = 2000;
constexpr int kPerMessage = 15;

// A place in the territory: PSAP, county, region and agency ids (host order).
struct Place {
    unsigned psap, county, region, agency;
};

const Place kPlaces[] = {{101, 11, 1, 1}, {102, 12, 1, 2}, {201, 21, 2, 1}};

// What the OMC says about one resource.
struct SentResource {
    std::string name;
    int type = 0;  // 0 radio port, 1 workstation
    Place place{};
    std::set<unsigned long> groups;
};

// The 93-byte routing record: unit id, on-line status, latitude, longitude, a carried byte, unit address, type,
// resource id, name (20), proxy name (24), priority, privilege, territory (PSAP, county, region, agency), radio
// settings (12). The resources are off line, as a profile read from its files holds them.
std::string RoutingRecord(unsigned idHost, const SentResource& r, std::uint32_t unitIpNet)
{
    std::string record = Be16(kUnitId) + std::string(1, '\0') + std::string(16, '\0') + std::string(1, '\0');
    record += std::string(reinterpret_cast<const char*>(&unitIpNet), 4);  // already in network order
    record += std::string(1, static_cast<char>(r.type)) + Be16(idHost) + Field(r.name, 20) + Field("proxy", 24);
    record += std::string(1, '\3') + std::string(1, '\0');
    record += Be16(r.place.psap) + Be16(r.place.county) + Be16(r.place.region) + Be16(r.place.agency);
    record += std::string(12, '\0');
    return record;
}

// The 177-byte resource entry: routing record, group count (4), 20 group ids (4 each).
std::string ResourceEntry(unsigned idHost, const SentResource& r, std::uint32_t unitIpNet)
{
    std::string entry = RoutingRecord(idHost, r, unitIpNet) + Be32(r.groups.size());
    for (unsigned long group : r.groups)
        entry += Be32(group);
    entry.resize(177, '\0');
    return entry;
}

// Resource message: header, date (4), a 16-byte text, count (4) at 28, entries from 32.
std::string ResourceMessage(int id, unsigned long date, const std::vector<std::string>& entries)
{
    std::string message = Header(id) + Be32(date) + Field("routing", 16) + Be32(entries.size());
    for (const std::string& entry : entries)
        message += entry;
    return message;
}

// Resource removal: the same head, then 16-bit ids.
std::string RemoveResourcesMessage(unsigned long date, const std::vector<unsigned>& idsHost)
{
    std::string message = Header(kRemoveRoutingEntity) + Be32(date) + Field("routing", 16) + Be32(idsHost.size());
    for (unsigned id : idsHost)
        message += Be16(id);
    return message;
}

std::string Name(const char* stem, unsigned id)
{
    char text[32];
    std::snprintf(text, sizeof text, "%s%04u", stem, id);
    return text;
}

std::string Text(const char* field, std::size_t size)
{
    return std::string(field, strnlen(field, size));
}

class OmcRoutingDataRoadTest : public MainWindowFixture {
protected:
    // The OMC's download after the login: the territory tables, the groups and the full routing table, in the order
    // the OMC sends them; `sent` becomes what the database must hold.
    std::vector<std::string> Download(std::uint32_t unitIpNet)
    {
        std::vector<std::string> messages = {
            TerritoryMsg(kSetRegionTable, 0x5F000001, {TerritoryEntry(1, "North Region"), TerritoryEntry(2, "South")}),
            TerritoryMsg(kSetCountyTable, 0x5F000002,
                         {TerritoryEntry(11, "Lake County", 1), TerritoryEntry(12, "Hill County", 1),
                          TerritoryEntry(21, "Bay County", 2)}),
            TerritoryMsg(kSetPsapTable, 0x5F000003,
                         {TerritoryEntry(101, "Harbour", 11), TerritoryEntry(102, "Ridge", 12),
                          TerritoryEntry(201, "Shore", 21), TerritoryEntry(299, "Spare", 21)}),
            TerritoryMsg(kSetOrganizationTable, 0x5F000004, {TerritoryEntry(1, "Fire"), TerritoryEntry(2, "Police")}),
        };
        std::vector<std::string> groups;
        for (unsigned long g = 1; g <= 5; ++g)
            groups.push_back(GroupEntry(g, "Group " + std::to_string(g), static_cast<int>(g)));
        messages.push_back(GroupsMsg(kSetAllGroups, 0x5F000005, groups));

        // The full routing table, 15 resources a message: the first a set, the others updates.
        std::vector<std::string> entries;
        for (unsigned id = 1; id <= kResources; ++id) {
            SentResource r{Name("Res", id), static_cast<int>(id % 2), kPlaces[id % 3], {1 + id % 5, 1 + id % 3}};
            sent[id] = r;
            entries.push_back(ResourceEntry(id, r, unitIpNet));
            if (entries.size() == kPerMessage || id == kResources) {
                messages.push_back(ResourceMessage(messages.size() == 5 ? kSetRoutingTable : kUpdateRoutingEntity,
                                                   0x5F000010, entries));
                entries.clear();
            }
        }
        return messages;
    }

    // The changes the OMC sends later: resource updates and removals, territory and group changes, the end of data.
    std::vector<std::string> Changes(std::uint32_t unitIpNet)
    {
        std::vector<std::string> messages;
        std::vector<std::string> entries;
        // Updates: fifteen resources renamed, moved to the shore and into group 2 alone.
        for (unsigned id = 100; id < 115; ++id) {
            sent[id] = SentResource{Name("Changed", id), sent[id].type, kPlaces[2], {2}};
            entries.push_back(ResourceEntry(id, sent[id], unitIpNet));
        }
        messages.push_back(ResourceMessage(kUpdateRoutingEntity, 0x5F000011, entries));
        // Removals: a hundred resources, and an id the OMC never sent.
        std::vector<unsigned> removed = {4000};
        for (unsigned id = 1500; id < 1600; ++id) {
            removed.push_back(id);
            sent.erase(id);
        }
        messages.push_back(RemoveResourcesMessage(0x5F000012, removed));
        // Territory and group changes, then the end of the data.
        messages.push_back(TerritoryMsg(kUpdateCountyTable, 0x5F000013, {TerritoryEntry(12, "Hill County West", 2)}));
        messages.push_back(TerritoryDeleteMsg(kDeleteFromPsapTable, 0x5F000014, {299}));
        messages.push_back(GroupsMsg(kUpdateGroups, 0x5F000015, {GroupEntry(3, "Dispatch Three", 7)}));
        messages.push_back(RemoveGroupsMsg(0x5F000016, {5}));
        for (auto& [id, r] : sent)
            r.groups.erase(5);
        messages.push_back(Header(kEndUpdateData));
        return messages;
    }

    void ExpectDatabaseHoldsWhatWasSent()
    {
        CRoutingTblIterator& db = Db();
        RoutingTblLock lock(db);
        ASSERT_EQ(db.GetResourceDBSize(), sent.size());
        for (auto resource = db.GetResourceDBBegin(); resource != db.GetResourceDBEnd(); ++resource) {
            const unsigned id = ntohs(resource->first);
            auto expected = sent.find(id);
            ASSERT_NE(expected, sent.end()) << id;
            const SentResource& r = expected->second;
            const sRoutingTblBinRecord& routing = resource->second.routing;
            EXPECT_EQ(Text(routing.resourceName, sizeof routing.resourceName), r.name) << id;
            EXPECT_EQ(routing.resourceType, r.type) << id;
            const sResourceTerritory territory = routing.territory;
            EXPECT_EQ(ntohs(territory.psapIdNet), r.place.psap) << id;
            EXPECT_EQ(ntohs(territory.agencyIdNet), r.place.agency) << id;
        }
        std::map<unsigned long, std::set<unsigned>> members;
        for (const auto& [id, r] : sent)
            for (unsigned long group : r.groups)
                members[group].insert(id);
        ASSERT_EQ(db.GetGroupDBSize(), 5u);
        EXPECT_NE(db.GetGroupById(0xFFFFFFFF), nullptr) << "the default group stays";
        for (unsigned long g = 1; g <= 4; ++g) {
            sGroupRecord* group = db.GetGroupById(htonl(static_cast<DWORD>(g)));
            ASSERT_NE(group, nullptr) << g;
            std::set<unsigned> held;
            for (const auto& member : group->members)
                held.insert(ntohs(member.first));
            EXPECT_EQ(held, members[g]) << "group " << g;
        }
        std::string name;
        db.GetGroupName(htonl(3), name);
        EXPECT_EQ(name, "Dispatch Three");
        EXPECT_EQ(db.GetGroupById(htonl(5)), nullptr);
        db.GetCountyName(htons(12), name);
        EXPECT_EQ(name, "Hill County West");
        EXPECT_EQ(db.GetTerritoryParentId(htons(12), 1), htons(2));
        EXPECT_EQ(db.GetPsapById(htons(299)), nullptr);
        EXPECT_NE(db.GetAgencyById(htons(2)), nullptr);
    }

    std::map<unsigned, SentResource> sent;
};

TEST_F(OmcRoutingDataRoadTest, TheOmcsDownloadReachesTheDatabaseTheFilesTheTreeAndAUnit)
{
    const std::uint32_t omcNet = peers::LoopbackAddressFor(TestName() + ".omc");
    const std::uint32_t unitNet = peers::LoopbackAddressFor(TestName() + ".unit");
    peers::SimulatedOmc omc(omcNet);
    peers::SimulatedUnit unit(unitNet);
    ASSERT_TRUE(omc.Listening());
    ASSERT_TRUE(unit.Listening());
    MakeWindow();
    AddUnit(kUnitId, unitNet);
    OpenWindow();
    ASSERT_TRUE(unit.WaitForConnections(1, 10000)) << "a known unit is connected at start";
    LogIn(omcNet);

    // The changes follow once the main window has applied the full table: territory and group messages are applied
    // on the link's thread, resource messages later on the main window's.
    for (const std::string& message : Download(unitNet))
        ASSERT_TRUE(omc.SendRaw(peers::Frame(message)));
    ASSERT_TRUE(PumpUntil([&] { return Db().GetResourceDBSize() == kResources; }, 30000));
    for (const std::string& message : Changes(unitNet))
        ASSERT_TRUE(omc.SendRaw(peers::Frame(message)));
    ASSERT_TRUE(PumpUntil([&] { return window->GetStatusText(PANE_OMC) == "User alice connected to OMC"; }, 30000));
    ASSERT_TRUE(PumpUntil([&] { return Db().GetResourceDBSize() == sent.size(); }, 10000));
    PumpEvents(50);

    // The database holds exactly what the OMC sent.
    ExpectDatabaseHoldsWhatWasSent();

    // The profile saved at the end of the data (on the profile manager's save thread) reads back into a second
    // database as the same tables.
    window->GetProfileManagerObject().WaitForProfileSaves();
    {
        CRoutingTblIterator readBack;
        ASSERT_EQ(readBack.LoadDataFiles(Db().GetActiveFilesTable()), 0);
        EXPECT_EQ(readBack.GetResourceDBSize(), sent.size());
        EXPECT_EQ(routingtest::SavedDatabase(readBack, root / "read-back"),
                  routingtest::SavedDatabase(Db(), root / "live"));
    }

    // The unit tree shows every resource of the unit under its PSAP, renamed ones by their new names.
    CTreeMultiColumnCtrl& tree = window->GetUnitTreeDlg()->Tree();
    std::set<std::string> shown;
    for (int row = 0; row < tree.GetVisibleItemCount(); ++row)
        shown.insert(tree.GetItemText(row, 0));
    for (const auto& [id, r] : sent)
        EXPECT_EQ(shown.count("0:" + r.name), 1u) << r.name;
    EXPECT_EQ(shown.count("0:Res0100"), 0u);
    EXPECT_EQ(shown.count("0:Res1500"), 0u);

    // Send Profile To GUs: the connected unit receives its territory, the default group, its resources and the end.
    unit.ClearRecords();
    boxes->Clear();
    Command(cmd::SendProfile);
    const std::size_t routingMessages = (sent.size() + kPerMessage - 1) / kPerMessage;
    ASSERT_TRUE(unit.WaitForFrames(5 + routingMessages + 1, 20000));
    ASSERT_FALSE(boxes->Requests().empty());
    EXPECT_EQ(boxes->Requests().back().request.text, "Profile was successfully sent to GUs!");
    std::vector<peers::ReceivedFrame> frames = unit.Frames();
    const int heads[] = {kSetRegionTable, kSetCountyTable, kSetPsapTable, kSetOrganizationTable, kSetAllGroups};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(frames[i].Group(), 3) << i;
        EXPECT_EQ(frames[i].Id(), heads[i]) << i;
    }
    std::map<unsigned, std::string> profile;
    for (std::size_t i = 5; i < 5 + routingMessages; ++i) {
        const std::string& body = frames[i].body;
        ASSERT_EQ(frames[i].Group(), 3);
        EXPECT_EQ(frames[i].Id(), i == 5 ? kSetRoutingTable : kUpdateRoutingEntity);
        ASSERT_EQ(body.size(), 2387u);
        const unsigned count = ntohl(LoadRaw32(body.data() + 28));
        ASSERT_LE(count, 15u);
        for (unsigned e = 0; e < count; ++e) {
            const std::string entry = body.substr(32 + 157 * e, 157);
            const unsigned id = ntohs(LoadRaw16(entry.data() + 5));
            profile[id] = Text(entry.data() + 7, 20);
            EXPECT_EQ(entry.substr(73, 8), Be32(1) + Be32(0xFFFFFFFF)) << "the default group alone";
        }
    }
    EXPECT_EQ(frames[5 + routingMessages].Id(), kEndUpdateData);
    ASSERT_EQ(profile.size(), sent.size());
    for (const auto& [id, r] : sent)
        EXPECT_EQ(profile[id], r.name) << id;
}

// A resource message that fails its check in the main window changes nothing: a set of the routing table does not
// empty the database first, a removal cut short removes nothing.
TEST_F(OmcRoutingDataRoadTest, RefusedResourceMessagesLeaveTheDatabaseAsItWas)
{
    const std::uint32_t omcNet = peers::LoopbackAddressFor(TestName() + ".omc");
    peers::SimulatedOmc omc(omcNet);
    ASSERT_TRUE(omc.Listening());
    MakeWindow();
    OpenWindow();
    LogIn(omcNet);
    const std::uint32_t someUnit = peers::LoopbackAddressFor(TestName() + ".unit");
    std::vector<std::string> first;
    for (unsigned id = 1; id <= 3; ++id) {
        sent[id] = SentResource{Name("Res", id), 0, kPlaces[0], {1}};
        first.push_back(ResourceEntry(id, sent[id], someUnit));
    }
    ASSERT_TRUE(omc.SendRaw(peers::Frame(GroupsMsg(kSetAllGroups, 1, {GroupEntry(1, "Group 1", 1)}))));
    ASSERT_TRUE(omc.SendRaw(peers::Frame(ResourceMessage(kSetRoutingTable, 1, first))));
    ASSERT_TRUE(PumpUntil([&] { return Db().GetResourceDBSize() == 3; }, 10000));

    SentResource manyGroups{"Many", 0, kPlaces[0], {}};
    std::string tooManyGroups = ResourceEntry(9, manyGroups, someUnit);
    tooManyGroups.replace(93, 4, Be32(21));
    const std::string cutSet = ResourceMessage(kSetRoutingTable, 2, {ResourceEntry(8, sent[1], someUnit)});
    const std::string cutRemoval = RemoveResourcesMessage(3, {1, 2, 3});
    const std::string refused[] = {
        ResourceMessage(kSetRoutingTable, 2, {ResourceEntry(8, sent[1], someUnit), tooManyGroups}),
        cutSet.substr(0, cutSet.size() - 1),
        cutRemoval.substr(0, cutRemoval.size() - 1),
    };
    for (const std::string& message : refused)
        ASSERT_TRUE(omc.SendRaw(peers::Frame(message)));
    // A last good update shows that everything before it was handled.
    sent[4] = SentResource{"Res0004", 1, kPlaces[1], {1}};
    ASSERT_TRUE(
        omc.SendRaw(peers::Frame(ResourceMessage(kUpdateRoutingEntity, 4, {ResourceEntry(4, sent[4], someUnit)}))));
    ASSERT_TRUE(PumpUntil([&] { return Db().GetResourceDBSize() == 4; }, 10000));
    RoutingTblLock lock(Db());
    for (unsigned id = 1; id <= 4; ++id)
        EXPECT_TRUE(Db().FindResourceById(htons(static_cast<WORD>(id))).second) << id;
    EXPECT_EQ(Db().GetGroupById(htonl(1))->members.size(), 4u);
}

}  // namespace
}  // namespace mainwindowtest
