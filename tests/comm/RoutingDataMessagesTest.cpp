// The routing-data group of the OMC link: territory and group tables written into the database, resources and
// talk paths handed to the main window as the bytes received, whole-message checks that leave the database
// byte-identical, and the reconnecting state. The way through the real main window is the app's road test.
#include "UnitTestSupport.h"

#include "baselib/install_folders.h"
#include "baselib/profile_folders.h"
#include "comm/LoginData.h"
#include "comm/OmcConnection.h"
#include "comm/ProfileManager.h"
#include "comm/RoutingDataMessages.h"
#include "database/RoutingDataTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using namespace routingtest;
using namespace unittest;

// Every test starts from the same small database: region 3 holds county 2, which holds PSAP 1;
// region 6 is empty; agency 4 stands alone; and group 1 has resource 10 as its member. Messages go
// straight into HandleRoutingDataGrpMsg, and the tests look at the database, the stored dates and
// the messages the window received.
class RoutingDataTest : public UnitLinkFixture {
protected:
    void SetUp() override
    {
        UnitLinkFixture::SetUp();
        // The process id in the name keeps test programs that run at the same time out of each
        // other's folders.
        folder = std::filesystem::temp_directory_path() / ("korla-routing-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "install");
        // Both readers hold their own copy of the path, so they stay valid whatever happens to
        // `folder`. They keep profile and install files inside the temporary folder.
        SetProfileFolderReader([dir = (folder / "profile").string()] { return dir; });
        SetInstallFolderReader([dir = (folder / "install").string()] { return dir; });
        // Tables are applied only in this state; while reconnecting, a group table is ignored, as
        // the last test shows.
        SetOMCConnectionState(OMC_STATE_CONNECTED);
        db->AddRegion(Head(Id(3), "Region3"));
        db->AddRegion(Head(Id(6), "Region6"));
        db->AddCounty(Head(Id(2), "County2", Id(3)));
        db->AddPsap(Head(Id(1), "Psap1", Id(2)));
        db->AddAgency(Head(Id(4), "Agency4"));
        db->AddGroup(HostToNet32(1), "Group1", 2);
        // Asserted because the group member added below is taken from this record.
        ASSERT_TRUE(db->AddResourceRecord(Resource(10, 1, "R10", "127.0.0.10")).second);
        sGroupRecord* group = db->GetGroupById(HostToNet32(1));
        group->members.emplace(Id(10), db->FindResourceById(Id(10)).first);
    }
    void TearDown() override
    {
        // An OMC client task a test started ends and is joined before the test's objects go.
        EXPECT_TRUE(StopOMCClientTasks(5000));
        // The table dates are kept in the login data, outside the fixture, and would otherwise be
        // seen by the next test.
        ResetLoginData();
        // The readers are withdrawn before the folder they point to is removed.
        SetProfileFolderReader(nullptr);
        SetInstallFolderReader(nullptr);
        // With an error code given, remove_all does not throw, so a file that cannot be deleted
        // does not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        UnitLinkFixture::TearDown();
    }

    static void Handle(const std::string& message)
    {
        HandleRoutingDataGrpMsg(message.data(), static_cast<int>(message.size()));
    }
    // The whole database as one string, so a single comparison shows whether a message changed
    // anything in it.
    std::string Saved() { return SavedDatabase(*db, folder / "saved"); }
    // The four bytes as they lie in memory. Comparing them with Be32 shows that a date is kept in
    // network order, whatever the byte order of the host.
    static std::string Stored(DWORD dateNet) { return std::string(reinterpret_cast<const char*>(&dateNet), 4); }

    std::filesystem::path folder;
};

TEST_F(RoutingDataTest, TerritoryTablesSetUpdateAndDelete)
{
    // A PSAP table of no entries empties the PSAP DB and stores its date.
    Handle(TerritoryMsg(SET_PSAP_TABLE_MSG, 0x01020304, {}));
    // PSAP 1 came from SetUp, so its absence shows that the empty table replaced the old content.
    EXPECT_EQ(db->GetPsapById(Id(1)), nullptr);
    EXPECT_EQ(Stored(GetLoggedInUserData().signature.psapDateNet), Be32(0x01020304));

    // An update of an existing county renames it and moves it to the entry's region; a new one is added.
    Handle(TerritoryMsg(UPDATE_COUNTY_TABLE_MSG, 0x0A0B0C0D,
                        {TerritoryEntry(2, "Renamed", 6), TerritoryEntry(8, "County8", 3)}));
    std::string name;
    db->GetCountyName(Id(2), name);
    EXPECT_EQ(name, "Renamed");
    // County 2 was created under region 3; the entry names region 6, so the update has to move it
    // as well as rename it.
    EXPECT_EQ(db->GetTerritoryParentId(Id(2), 1), Id(6));
    EXPECT_NE(db->GetCountyById(Id(8)), nullptr);
    EXPECT_EQ(Stored(GetLoggedInUserData().signature.countyDateNet), Be32(0x0A0B0C0D));

    // Deletes store their table's date; unknown ids are skipped.
    Handle(TerritoryDeleteMsg(DELETE_FROM_REGION_TABLE_MSG, 0x11111111, {3, 99}));
    Handle(TerritoryDeleteMsg(DELETE_FROM_ORGANIZATION_TABLE_MSG, 0x22222222, {4}));
    // Region 3 goes even though county 8, added above, names it as its parent. The unknown 99 in
    // the same message did not stop the deletion.
    EXPECT_EQ(db->GetRegionById(Id(3)), nullptr);
    EXPECT_EQ(db->GetAgencyById(Id(4)), nullptr);
    // Each table has a date of its own: the two deletions carried different values, and each must
    // end up in its own field.
    EXPECT_EQ(Stored(GetLoggedInUserData().signature.regionDateNet), Be32(0x11111111));
    EXPECT_EQ(Stored(GetLoggedInUserData().signature.agencyDateNet), Be32(0x22222222));

    // Agencies: set and update add or rename.
    Handle(TerritoryMsg(UPDATE_ORGANIZATION_TABLE_MSG, 1, {TerritoryEntry(5, "Agency5")}));
    ASSERT_NE(db->GetAgencyById(Id(5)), nullptr);
}

TEST_F(RoutingDataTest, GroupTablesWithinTheirLimits)
{
    std::vector<std::string> twentyOne, hundred;
    // Builds ids 100 to 120 for the table that is too long and 200 to 299 for the administrator's
    // table. The ranges do not overlap, so the ids show which message took effect.
    for (unsigned long i = 0; i < 100; ++i) {
        if (i < 21)
            twentyOne.push_back(GroupEntry(100 + i, "G", 1));
        hundred.push_back(GroupEntry(200 + i, "A" + std::to_string(i), 3));
    }
    Handle(GroupsMsg(UPDATE_GROUPS, 0x33333333, twentyOne));
    // 21 entries are too many for UPDATE_GROUPS, and the message is refused as a whole: not even
    // its first group, 100, is added.
    EXPECT_EQ(db->GetGroupById(HostToNet32(100)), nullptr);
    Handle(GroupsMsg(ADMIN_UPDATE_GROUPS, 0x44444444, hundred));
    // Group 1 from SetUp and the 100 new ones; the refused 21 would have made it 122.
    EXPECT_EQ(db->GetGroupDBSize(), 101u);
    EXPECT_EQ(Stored(GetLoggedInUserData().signature.groupDateNet), Be32(0x44444444));

    // An existing id gets the new name and privilege; removal by id.
    Handle(GroupsMsg(SET_ALL_GROUPS, 5, {GroupEntry(1, "NewName", 7)}));
    // The privilege of group 1 changes from its first value to 7 without a second group being
    // created.
    EXPECT_EQ(db->GetGroupById(HostToNet32(1))->head.privilege, 7);
    Handle(RemoveGroupsMsg(6, {200, 201}));
    EXPECT_EQ(db->GetGroupById(HostToNet32(200)), nullptr);
    // 101 less the two removed. It also shows that SET_ALL_GROUPS with a single entry left the
    // other groups in place.
    EXPECT_EQ(db->GetGroupDBSize(), 99u);
}

TEST_F(RoutingDataTest, FewerGroupsAtTheOmcAreReported)
{
    LogCapture log;
    // The database holds one group, so a count of 1 is no change: the result is false and nothing
    // is logged.
    EXPECT_FALSE(CheckGroupsDatabaseChanged(1, "Main"));
    EXPECT_FALSE(log.Has("Groups database changed"));
    // 0 is below the one group stored, which has to be reported with both numbers.
    EXPECT_TRUE(CheckGroupsDatabaseChanged(0, "Main"));
    EXPECT_TRUE(log.Has("VELDRAN Main Groups database changed."));
    EXPECT_TRUE(log.Has("Old groups number is 1, new groups number is 0."));
    EXPECT_TRUE(log.Has(std::string(56, '*')));
}

TEST_F(RoutingDataTest, RefusedMessagesLeaveTheDatabaseAndTheDatesAsTheyWere)
{
    // The entry itself is well formed, so the rows that use it are refused for their count or
    // length and not for its content.
    const std::string good = ResourceEntry(Resource(11, 1, "R11", "127.0.0.10"), {1});
    std::vector<std::string> territories121(121, TerritoryEntry(50, "T"));
    std::vector<std::string> groups21(21, GroupEntry(7, "G", 1));
    // The last byte is cut off below, which leaves the first entry complete. It must still not be
    // written: the length of the whole message has to be checked before the first change.
    const std::string twoPsaps =
        TerritoryMsg(SET_PSAP_TABLE_MSG, 9, {TerritoryEntry(50, "A"), TerritoryEntry(51, "B")});
    // Each row breaks one thing, either a count that is too high or a message shorter than its
    // count calls for. Many of them name records that exist, such as county 2 or group 1, so an
    // entry applied too early would show.
    struct Case {
        const char* what;
        std::string message;
    } cases[] = {
        {"121 PSAPs", TerritoryMsg(SET_PSAP_TABLE_MSG, 9, territories121)},
        {"PSAP table cut inside its second entry", twoPsaps.substr(0, twoPsaps.size() - 1)},
        {"county update count 2, one entry", TerritoryMsg(UPDATE_COUNTY_TABLE_MSG, 9, {TerritoryEntry(2, "X", 6)}, 2)},
        {"region table without its count", Header(SET_REGION_TABLE_MSG) + Be32(9)},
        {"2001 ids to delete", TerritoryDeleteMsg(DELETE_FROM_PSAP_TABLE_MSG, 9, std::vector<unsigned>(2001, 1))},
        {"delete of 3 ids holding 2", TerritoryDeleteMsg(DELETE_FROM_COUNTY_TABLE_MSG, 9, {2, 2, 2}).substr(0, 18)},
        {"21 groups", GroupsMsg(SET_ALL_GROUPS, 9, groups21)},
        {"group table cut", GroupsMsg(UPDATE_GROUPS, 9, {GroupEntry(1, "X", 9)}).substr(0, 60)},
        {"group removal cut", RemoveGroupsMsg(9, {1}).substr(0, 16)},
        {"set routing table of 16 resources", ResourceMsg(SET_ROUTING_TABLE, 9, std::vector<std::string>(16, good))},
        {"set routing table without its count", ResourceMsg(SET_ROUTING_TABLE, 9, {good}).substr(0, 30)},
        {"removal of 2401 resources", ResourceMsg(REMOVE_ROUTING_ENTITY, 9, {}, 2401)},
    };
    // Taken once for all rows. Each message must leave this state untouched, so nothing has to be
    // restored between them.
    const std::string before = Saved();
    // Makes sure that the saved text really holds the records; two empty saves would compare equal
    // and prove nothing.
    ASSERT_NE(before.find("Psap1"), std::string::npos);
    ASSERT_NE(before.find("R10"), std::string::npos);
    const LoginData login = GetLoggedInUserData();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each row, so that the error line of an earlier message cannot stand in
        // for a missing one.
        LogCapture log;
        Handle(c.message);
        EXPECT_EQ(Saved(), before);
        const LoginData now = GetLoggedInUserData();
        // Compares the complete signature, so a date stored in the wrong field is noticed too.
        EXPECT_EQ(std::memcmp(&now.signature, &login.signature, sizeof login.signature), 0);
        EXPECT_TRUE(log.Has("ERROR: "));
    }
    // Messages to the window are posted, so they need some pumping before a count of 0 means
    // anything.
    PumpFor(20);
    EXPECT_EQ(window.Count(WM_ROUTING_RESOURCES), 0);
    EXPECT_EQ(window.Count(WM_ROUTING_REMOVE_RESOURCES), 0);
    // The refused routing tables listed resource 11 with group 1, which must not have gained a
    // member.
    EXPECT_EQ(db->GetGroupById(HostToNet32(1))->members.size(), 1u);
}

TEST_F(RoutingDataTest, ResourcesAndTalkPathsGoToTheMainWindowAsCopies)
{
    // Every copy holds the bytes as received: counts and ids stay in network order.
    const std::string good = ResourceEntry(Resource(11, 1, "R11", "127.0.0.10"), {1});
    const std::string update = ResourceMsg(UPDATE_ROUTING_ENTITY, 0x55667788, {good});
    // Written out by hand: header 8 bytes, date 4, text field 16, count 4 and one id of 2, which
    // makes 34 bytes.
    const std::string remove = Header(REMOVE_ROUTING_ENTITY) + Be32(0x99999999) + Field("", 16) + Be32(1) + Be16(10);
    const std::string table = Header(SET_CONNECTION_TABLE_MSG) + Be16(0);
    const std::string extra = Header(CONNECTION_TABLE_ADDITIONAL_DATA) + std::string(36, '\0') + Be16(0x1234) + "xy";
    // These messages carry a pointer in wParam. The test window needs the length to copy the bytes
    // behind it into `data`, so the sizes are set before the messages are handled.
    window.wParamDataSize[WM_ROUTING_RESOURCES] = update.size();
    window.wParamDataSize[WM_ROUTING_REMOVE_RESOURCES] = remove.size();
    window.wParamDataSize[WM_CONNECTION_TABLE_ADDITIONAL_DATA] = extra.size();
    for (const std::string& message : {update, remove, table, extra})
        Handle(message);
    // The additional data is handled last, so when its message has arrived the three posted before
    // it have arrived too.
    ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_CONNECTION_TABLE_ADDITIONAL_DATA) == 1; }));

    auto resources = window.Of(WM_ROUTING_RESOURCES);
    ASSERT_EQ(resources.size(), 1u);
    EXPECT_EQ(resources[0].data, update);
    // The removal handled after the update carried 0x99999999. The date is still that of the
    // update, so a removal does not store its own.
    EXPECT_EQ(Stored(GetLoggedInUserData().signature.resourceDateNet), Be32(0x55667788));

    auto removes = window.Of(WM_ROUTING_REMOVE_RESOURCES);
    ASSERT_EQ(removes.size(), 1u);
    EXPECT_EQ(removes[0].data, remove);
    EXPECT_EQ(window.Of(WM_CONNECTION_TABLE_ADDITIONAL_DATA)[0].data, extra);
    EXPECT_EQ(window.Count(WM_CONNECTION_TABLE), 1);
    // lParam carries the length of the message, here 10 bytes: the header and two more.
    EXPECT_EQ(window.Of(WM_CONNECTION_TABLE)[0].lParam, static_cast<LPARAM>(table.size()));
    EXPECT_TRUE(TakeConnectionsChangedFlag());
    EXPECT_EQ(window.Of(WM_CONNECTION_TABLE_ADDITIONAL_DATA)[0].lParam, static_cast<LPARAM>(extra.size()));

    // The end of a download copies the signature to the profile manager and tells the main window.
    CProfileManager profiles;
    // Set just for this one message, since `profiles` is a local object and the pointer must not
    // outlive it.
    SetProfileManager(&profiles);
    Handle(Header(END_UPDATE_DATA));
    SetProfileManager(nullptr);
    EXPECT_EQ(Stored(profiles.GetSignature().resourceDateNet), Be32(0x55667788));
    EXPECT_TRUE(PumpUntil([&] { return window.Count(WM_END_UPDATE_DATA) == 1; }));

    LogCapture log;
    Handle(Header(40));
    // The unknown type 40 is logged in hexadecimal as 28, and the length of 8 is that of the bare
    // header.
    EXPECT_TRUE(log.Has("HandleRoutingDataGrpMsg Routing Msg Type 28 len=8"));
}

TEST_F(RoutingDataTest, WhileReconnectingOnlyTheEndAndTheAdditionalDataCount)
{
    SetOMCConnectionState(OMC_STATE_RECONNECTING);
    CProfileManager profiles;
    SetProfileManager(&profiles);
    // A valid table with a single group, which would be added in the connected state.
    Handle(GroupsMsg(SET_ALL_GROUPS, 5, {GroupEntry(77, "Ignored", 1)}));
    Handle(ResourceMsg(UPDATE_GROUPS, 0x55667788, {}));
    Handle(Header(END_UPDATE_DATA));
    SetProfileManager(nullptr);
    EXPECT_EQ(db->GetGroupById(HostToNet32(77)), nullptr);
    // While reconnecting, the end of the download leads to these two messages in place of
    // WM_END_UPDATE_DATA.
    EXPECT_TRUE(PumpUntil([&] { return window.Count(GetStartConnectPollTimerMessage()) == 1; }));
    EXPECT_EQ(window.Count(GetSetConnectedToOMCMessage()), 1);
    EXPECT_EQ(window.Count(WM_END_UPDATE_DATA), 0);
    // The group table carried date 5. The zero shows that the date of an ignored table does not
    // reach the profile manager.
    EXPECT_EQ(profiles.GetSignature().groupDateNet, 0u);
}

}  // namespace
