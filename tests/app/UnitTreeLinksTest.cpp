// The unit tree against simulated units on loopback: units added through the add-unit dialog connect and show
// their ports and resources; a stopped unit turns lost and comes back; a unit held by another tool is closed; a
// wide-area unit that connects in Local Area Mode may be switched; and a picture of four units in different states.
#include "UnitTreeTestSupport.h"

#include "app/AddUnitCommand.h"
#include "support/DialogDriver.h"
#include "support/LogCapture.h"
#include "support/Screenshot.h"
#include "support/ScriptedMessageBoxes.h"

namespace {

using namespace apptest;
using peers::SimulatedUnit;

constexpr UINT kReconnectMs = 200;

class UnitTreeLinksTest : public UnitTreeFixture {
protected:
    void SetUp() override
    {
        UnitTreeFixture::SetUp();
        CManageCardConfig::SetReconnectInterval(kReconnectMs);
        // The main window's share: a unit's information enters it (and its rows when it is new or changed) and
        // tells the tree; a lost link starts the unit's reconnect timer; a failed first connection goes to the tree.
        window.onMessage = [this](UINT message, WPARAM wParam, LPARAM lParam) {
            if (message == WM_GU_DB_INFO)
                OnUnitInformation(reinterpret_cast<const BYTE*>(wParam), static_cast<DWORD>(lParam));
            else if (message == WM_GU_LINK_LOST)
                manager->StartGUTimerByIp(static_cast<DWORD>(wParam));
            else if (message == WM_GU_FIRST_CONNECT_FAILED)
                tree->OnGUConnectFailed(static_cast<DWORD>(wParam));
        };
    }
    void TearDown() override
    {
        window.onMessage = nullptr;
        UnitTreeFixture::TearDown();
        CManageCardConfig::SetReconnectInterval(0);
        units.clear();
    }

    void OnUnitInformation(const BYTE* message, DWORD ipNet)
    {
        db->SetAddUpdateResourceFlag(ipNet, 0);
        DBConfigUpdate config;
        std::memcpy(&config, message + 12, sizeof config);
        BOOL changed = db->IsGUDBConfigChanged(config) ? TRUE : FALSE;
        bool firstConnect = db->GetGUMode(ipNet) == GU_MODE_FIRST_CONNECT;
        if (!db->TreskInsertGuIntoRoutingTbl(message, GU_DEVICE_RECORD_COPY_SIZE, ipNet).second)
            return;
        if (firstConnect || changed)
            tree->RefreshUnit(config.unitId, &config);
        manager->HandleGUConnected(ipNet, changed);
        ++informed[ipNet];
    }

    // A simulated unit that answers the information request with its configuration record.
    SimulatedUnit& StartUnit(int index, const UnitRecord& record)
    {
        auto unit = std::make_unique<SimulatedUnit>(unittest::UnitAddress(index));
        EXPECT_TRUE(unit->Listening());
        DBConfigUpdate config = record.record;
        unit->SetScript([config](const peers::ReceivedFrame& frame) -> std::vector<std::string> {
            if (frame.Group() != 5 || frame.Id() != 22)
                return {};
            return {peers::Frame(DbInfoMessage(config, SimulatedUnit::StampOf(frame.body)))};
        });
        units[index] = std::move(unit);
        return *units[index];
    }

    void AddThroughTheDialog(DWORD ipNet)
    {
        AddUnitCommandContext context;
        CAddNewResDlg dialog;
        ScriptNextModal(IDD_ADD_NEW_RES, [ipNet](CDialog& shown) {
            TypeText(shown, IDC_GU_IP_ADDRESS, peers::AddressText(ipNet), false);
            ClickButton(shown, IDOK);
        });
        ASSERT_TRUE(RunAddGatewayUnitCommand(dialog, context));
    }

    bool ShowsConnected(const std::string& name)
    {
        return RowOf(name) >= 0 && (IconOf(name) == IDB_RADIO_CONNECTED || IconOf(name) == IDB_WS_CONNECTED);
    }

    std::map<int, std::unique_ptr<SimulatedUnit>> units;
    std::map<DWORD, int> informed;
};

TEST_F(UnitTreeLinksTest, AddedUnitsConnectTurnLostWhenStoppedAndReconnect)
{
    ScriptedMessageBoxes boxes;
    Open();
    ASSERT_EQ(tree->Tree().GetVisibleItemCount(), 1);
    const DWORD ipA = unittest::UnitAddress(0);
    const DWORD ipB = unittest::UnitAddress(1);
    UnitRecord recordA = Record(7, ipA, "Harbour", 11, 1, 300);
    UnitRecord recordB = Record(8, ipB, "Dock", 21, 2, 400);
    StartUnit(0, recordA);
    StartUnit(1, recordB);

    AddThroughTheDialog(ipA);
    ASSERT_TRUE(PumpUntil([&] { return ShowsConnected("Radio 301"); }, 10000));
    AddThroughTheDialog(ipB);
    ASSERT_TRUE(PumpUntil([&] { return ShowsConnected("Radio 401"); }, 10000));

    // Both units under their real ids, with their ports and workstations in their PSAPs.
    EXPECT_EQ(db->GetGUId(db->FindGUByIp(ipA).first), HostToNet16(7));
    EXPECT_EQ(db->GetGUId(db->FindGUByIp(ipB).first), HostToNet16(8));
    EXPECT_EQ(db->GetGUMode(ipA), GU_MODE_NORMAL);
    for (const char* name : {"Radio 300", "Radio 301", "Desk 309", "Radio 400", "Radio 401", "Desk 409"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(ShowsConnected(name));
        EXPECT_EQ(tree->Tree().GetItemLevel(KeyOf(name)), TREE_LEVEL_RESOURCE);
    }
    EXPECT_EQ(tree->Tree().GetItemText(RowOf("Radio 400"), 3), peers::AddressText(ipB));
    EXPECT_EQ(tree->Tree().GetParentItem(KeyOf("Radio 400")), KeyOf("Dock"));
    EXPECT_EQ(TextOf("Harbour"), "0:Harbour{3/3}");
    EXPECT_EQ(TextOf("Dock"), "0:Dock{3/3}");
    EXPECT_EQ(TextOf("Veldra"), "0:Veldra{6/6}");
    ASSERT_NE(tree->FindPortData(HostToNet16(401)), nullptr);
    EXPECT_EQ(tree->FindPortData(HostToNet16(401))->portIndex, 1);
    EXPECT_TRUE(Enabled(IDC_WIDE_AREA_MODE));  // the first unit alone made up a wait of one

    // Unit B stops: its rows turn lost, its counters drop, unit A stays.
    Click("Radio 400");
    units[1].reset();
    ASSERT_TRUE(PumpUntil([&] { return IconOf("Radio 401") == IDB_RADIO_NOT_CONNECTED; }, 10000));
    EXPECT_EQ(IconOf("Radio 400"), IDB_RADIO_NOT_CONNECTED);  // the plain icon also on the selected row
    EXPECT_EQ(IconOf("Desk 409"), IDB_WS_NOT_CONNECTED);
    EXPECT_EQ(TextOf("Dock"), "0:Dock{3/0}");
    EXPECT_EQ(TextOf("Veldra"), "0:Veldra{6/3}");
    EXPECT_TRUE(ShowsConnected("Radio 301"));
    EXPECT_FALSE(Enabled(IDC_MODIFY_GU_CONFIGURATION));

    // It comes back: the reconnect timer opens a new link and the unit reports again.
    int before = informed[ipB];
    StartUnit(1, recordB);
    ASSERT_TRUE(PumpUntil([&] { return informed[ipB] > before && ShowsConnected("Radio 401"); }, 15000));
    EXPECT_TRUE(ShowsConnected("Desk 409"));
    EXPECT_EQ(db->GetGULinkStateByIp(ipB), GU_LINK_CONNECTED);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(UnitTreeLinksTest, AUnitHeldByAnotherToolIsClosedAndReported)
{
    ScriptedMessageBoxes boxes;
    const DWORD ip = unittest::UnitAddress(0);
    SimulatedUnit& unit = StartUnit(0, Record(7, ip, "Harbour", 11, 1, 300));
    AddKnownUnit(Record(7, ip, "Harbour", 11, 1, 300));
    Connect(unit);
    Open();
    ASSERT_TRUE(PumpUntil([&] { return informed[ip] == 1; }));
    ASSERT_TRUE(ShowsConnected("Radio 300"));
    db->SetGUConnectedToOtherCTByIp(ip, 1);
    db->SetGUOtherCTIpByIp(ip, HostToNet32(0x0A0A0A0Au));
    tree->OnGUConnected(ip, FALSE);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().request.caption, "GU Conection Error");
    EXPECT_EQ(boxes.Last().request.text, "GU ip " + peers::AddressText(ip) +
                                             " is connected to VELDRAN Korla CT with ip 10.10.10.10, \ntherefore "
                                             "connection cannot be established");
    EXPECT_TRUE(unit.WaitForPeerClose(1));
    EXPECT_TRUE(PumpUntil([&] { return IconOf("Radio 300") == IDB_RADIO_NOT_CONNECTED; }));
    EXPECT_TRUE(PumpUntil([&] { return db->IsResourceOnLineById(HostToNet16(300)) == 0; }));
}

TEST_F(UnitTreeLinksTest, AWideAreaUnitConnectingInLocalAreaModeMaySwitch)
{
    ScriptedMessageBoxes boxes;
    const DWORD ip = unittest::UnitAddress(0);
    SimulatedUnit& unit = StartUnit(0, Record(7, ip, "Harbour", 11, 1, 300, false));
    AddKnownUnit(Record(7, ip, "Harbour", 11, 1, 300, false));
    Open();
    tree->SetAreaMode(1);
    Connect(unit);  // its information reaches the tree as the unit connects
    ASSERT_TRUE(PumpUntil([&] { return boxes.Count() == 1u; }));  // answered Yes
    EXPECT_EQ(boxes.Last().request.caption, "Not Stand Alone GU connection");
    EXPECT_EQ(boxes.Last().request.text, "You are working in Local Area Mode. Non local area GU with ip " +
                                             peers::AddressText(ip) +
                                             " was connected. \nWould you like to change its mode to Local Area?");
    ASSERT_TRUE(PumpUntil([&] {
        for (const auto& frame : unit.Frames())
            if (frame.Group() == 5 && frame.Id() == 7)
                return true;
        return false;
    }));
    for (const auto& frame : unit.Frames()) {
        if (frame.Group() != 5 || frame.Id() != 7)
            continue;
        ASSERT_EQ(frame.body.size(), 32u);
        EXPECT_EQ(frame.body[12], 1);  // Local Area Mode
        EXPECT_EQ(frame.body[13], 1);  // a single unit's change
        EXPECT_EQ(frame.body.substr(14), std::string(18, '\0'));
    }
    EXPECT_EQ(tree->GetWaitTimer(), WAIT_UNIT_AREA_MODE);
    EXPECT_FALSE(Enabled(IDC_LOCAL_AREA_MODE));
}

TEST_F(UnitTreeLinksTest, TheStartUpWaitEndsWhenEveryUnitHasConnected)
{
    ScriptedMessageBoxes boxes;
    const DWORD ipA = unittest::UnitAddress(0);
    const DWORD ipB = unittest::UnitAddress(1);
    StartUnit(0, Record(7, ipA, "Harbour", 11, 1, 300, false));
    StartUnit(1, Record(8, ipB, "Dock", 21, 2, 400, false));
    AddKnownUnit(Record(7, ipA, "Harbour", 11, 1, 300, false));
    AddKnownUnit(Record(8, ipB, "Dock", 21, 2, 400, false));
    Open();
    manager->InitGUTcpConnections();
    EXPECT_EQ(tree->GetWaitTimer(), WAIT_CONNECT_ALL);
    EXPECT_EQ(tree->GetWaitUnitCount(), 2);
    EXPECT_FALSE(Enabled(IDC_WIDE_AREA_MODE));
    ASSERT_TRUE(PumpUntil([&] { return boxes.Count() == 1u; }, 10000));
    EXPECT_EQ(boxes.Last().request.caption, "TCP Connection Establishement Status");
    // The order of the unit table (by unit id).
    std::string first = peers::AddressText(ipA) + "\n";
    std::string second = peers::AddressText(ipB) + "\n";
    EXPECT_EQ(boxes.Last().request.text, "Following GU/s connection established successfully:\n" + first + second +
                                             "Following GU/s are in \"Wide Area Mode\":\n" + first + second);
    EXPECT_EQ(tree->GetWaitTimer(), 0u);
    EXPECT_EQ(tree->GetWaitUnitCount(), 0);
    EXPECT_EQ(tree->GetAreaMode(), 0);
    EXPECT_TRUE(Enabled(IDC_WIDE_AREA_MODE));
    EXPECT_EQ(db->GetGUConnectAllPendingByIp(ipA), 0u);
    EXPECT_TRUE(ShowsConnected("Radio 400"));
}

TEST_F(UnitTreeLinksTest, FourUnitsInDifferentStatesPicture)
{
    // Connected in local area, connected in wide area (red in Local Area Mode), lost, and never answering.
    const DWORD ips[] = {unittest::UnitAddress(0), unittest::UnitAddress(1), unittest::UnitAddress(2),
                         unittest::UnitAddress(3)};
    const UnitRecord records[] = {
        Record(7, ips[0], "Harbour", 11, 1, 300, true), Record(8, ips[1], "Hill", 11, 1, 400, false),
        Record(9, ips[2], "Dock", 21, 2, 500, true), Record(10, ips[3], "Dock", 21, 2, 600, true)};
    for (int i = 0; i < 3; ++i)
        StartUnit(i, records[i]);
    for (const UnitRecord& record : records)
        AddKnownUnit(record);
    for (int i = 0; i < 3; ++i)
        Connect(*units[i]);
    Open();
    ASSERT_TRUE(PumpUntil([&] { return informed[ips[0]] == 1 && informed[ips[1]] == 1 && informed[ips[2]] == 1; }));
    tree->SetAreaMode(1);
    tree->RefreshAllRowsColour();
    units[2]->CloseConnection();
    ASSERT_TRUE(PumpUntil([&] { return db->GetGULinkStateByIp(ips[2]) != GU_LINK_CONNECTED; }, 10000));
    CManageCardConfig::SetReconnectInterval(60000);  // stays lost for the picture
    ASSERT_TRUE(PumpUntil([&] { return TextOf("Dock") == "0:Dock{6/0}"; }, 10000));
    Click("Radio 301");
    EXPECT_EQ(IconOf("Radio 301"), IDB_RADIO_CONNECTED + 1);
    EXPECT_EQ(IconOf("Radio 400"), IDB_RADIO_CONNECTED);
    EXPECT_EQ(IconOf("Radio 500"), IDB_RADIO_NOT_CONNECTED);
    EXPECT_EQ(IconOf("Desk 609"), IDB_WS_NOT_CONNECTED);
    EXPECT_EQ(tree->Tree().GetRedItemCount(), 3);  // the wide-area unit's rows
    EXPECT_EQ(TextOf("Veldra"), "0:Veldra{12/6}");
    PumpEvents(50);
    EXPECT_FALSE(SaveScreenshot(*tree, "unit_tree_four_units").empty());
}

}  // namespace
