// The unit tree as the main window's view: where it sits and how the window grows around it, its selection as the
// unit commands' resource (host order), the unit requests prepared by the configuration manager, units known at
// start-up connecting into it, the shutdown order; the radio-activity statistics of the selected unit from request
// to dialog; and the Debug menu's dumps.
#include "MainWindowFixture.h"
#include "UnitViewTestSupport.h"

#include "app/ActivityStatDlg.h"
#include "app/AddNewResDlg.h"
#include "app/TreeMultiColumnDlg.h"
#include "comm/UnitLinkState.h"
#include "comm/UnitMessages.h"
#include "config/ManageCardConfig.h"
#include "peers/SimulatedUnit.h"
#include "platform/GuiWait.h"
#include "platform/Messages.h"
#include "support/DialogDriver.h"
#include "support/LogCapture.h"
#include "support/Screenshot.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/UpwardServiceDoubles.h"

#include <atomic>
#include <cstdlib>
#include <map>

namespace mainwindowtest {
namespace {

using apptest::DbInfoMessage;
using apptest::Head;
using apptest::UnitRecord;
using peers::SimulatedUnit;

void PutNetU32(std::string& bytes, std::size_t at, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
}

// A statistics reply with the request's stamp and one port (index 0, "Radio 300", a 5-minute period).
std::string StatisticsReply(const std::string& stamp, DWORD pttTotal)
{
    std::string reply =
        SimulatedUnit::Reply(GU_STATISTICS_GRP, RADIO_ACTIVITY_STAT, RADIO_ACTIVITY_STAT_REPLY_SIZE, stamp);
    reply[29] = 1;  // one port entry
    const std::size_t port = 30;
    reply.replace(port + 4, 9, "Radio 300");
    PutNetU32(reply, port + 85, 5);
    PutNetU32(reply, port + 89, pttTotal);
    PutNetU32(reply, port + 101, 5);
    return reply;
}

class MainWindowUnitTreeTest : public MainWindowFixture {
protected:
    void TearDown() override
    {
        MainWindowFixture::TearDown();
        units.clear();
        apptest::ResetViewState();
        ServiceSlot<IRadioTypeTable>::Install(nullptr);
    }

    CTreeMultiColumnDlg& Tree() { return *window->GetUnitTreeDlg(); }

    // One region, county and PSAP, and a radio-type table naming types 0 to 3.
    void AddTerritory()
    {
        ServiceSlot<IRadioTypeTable>::Install(std::make_shared<ScriptedRadioTypeTable>(
            [](BYTE type) -> BYTE { return type < 4 ? type : 255; },
            [](int row) { return row >= 0 && row < 4 ? "Type " + std::to_string(row) : std::string(); }));
        ASSERT_EQ(Db().AddRegion(Head(1, "North Region", 0)), 0);
        ASSERT_EQ(Db().AddCounty(Head(11, "Lake County", 1)), 0);
        ASSERT_EQ(Db().AddPsap(Head(101, "Harbour", 11)), 0);
    }

    // Two radio ports and a workstation, ids from base, in the PSAP "Harbour".
    static UnitRecord Record(WORD id, DWORD ipNet, WORD base)
    {
        UnitRecord r;
        r.Unit(id, ipNet).Territory("Harbour", 11, 1).Version("4.3_10");
        r.Port(0, base, ("Radio " + std::to_string(base)).c_str(), 1);
        r.Port(1, static_cast<WORD>(base + 1), ("Radio " + std::to_string(base + 1)).c_str(), 2);
        r.Workstation(static_cast<WORD>(base + 9), ("Desk " + std::to_string(base + 9)).c_str());
        return r;
    }

    // A unit the profile already knows, with its resources (offline).
    void AddKnownUnit(const UnitRecord& r)
    {
        WORD id = NetToHost16(unit_record::WordNet(r.record, unit_record::kUnitId));
        DWORD ipNet = unit_record::DWordNet(r.record, unit_record::kUnitIp);
        AddUnit(id, ipNet);
        std::string message = DbInfoMessage(r.record, std::string(4, '\0'));
        ASSERT_TRUE(
            Db().TreskInsertGuIntoRoutingTbl(reinterpret_cast<const BYTE*>(message.data()), message.size(), ipNet)
                .second);
        Db().SetResourcesOnLineStatus(Db().GetGUResources(HostToNet16(id)), RESOURCE_OFF_LINE);
    }

    // A simulated unit that answers the information request with its configuration record.
    SimulatedUnit& StartUnit(int index, const UnitRecord& record)
    {
        auto unit = std::make_unique<SimulatedUnit>(unittest::UnitAddress(index));
        EXPECT_TRUE(unit->Listening());
        DBConfigUpdate config = record.record;
        unit->SetScript([config, this](const peers::ReceivedFrame& frame) -> std::vector<std::string> {
            if (frame.Group() == 5 && frame.Id() == 22)
                return {peers::Frame(DbInfoMessage(config, SimulatedUnit::StampOf(frame.body)))};
            if (frame.Group() == GU_STATISTICS_GRP && frame.Id() == RADIO_ACTIVITY_STAT)
                return {peers::Frame(StatisticsReply(SimulatedUnit::StampOf(frame.body), pttTotal.load()))};
            return {};
        });
        units[index] = std::move(unit);
        return *units[index];
    }

    // The visible row whose column 0 begins with "0:" and name (-1 when none).
    int RowOf(const std::string& name)
    {
        CTreeMultiColumnCtrl& list = Tree().Tree();
        for (int row = 0; row < list.GetVisibleItemCount(); ++row)
            if (list.GetItemText(row, 0).rfind("0:" + name, 0) == 0)
                return row;
        return -1;
    }
    UINT IconOf(const std::string& name)
    {
        int row = RowOf(name);
        return row < 0 ? 0 : Tree().GetRowIcon(static_cast<int>(Tree().Tree().GetItemData(row)));
    }
    void Click(const std::string& name) { Tree().OnTreeItemClicked(RowOf(name)); }

    std::map<int, std::unique_ptr<SimulatedUnit>> units;
    std::atomic<DWORD> pttTotal{10};  // the PTT presses the simulated units report
};

TEST_F(MainWindowUnitTreeTest, TheTreeSitsUnderTheToolbarAndTheWindowGrowsAroundIt)
{
    MakeWindow();
    OpenWindow();
    ASSERT_NE(window->GetUnitTreeDlg(), nullptr);
    CTreeMultiColumnDlg& tree = Tree();
    // The installed unit tree: the configuration manager and the lost-link reports reach this one.
    EXPECT_EQ(GetUnitTree(), &tree);
    EXPECT_EQ(window->GetManageCardConfigObject()->GetUnitTreeWindow(), tree.GetSafeHwnd());
    EXPECT_EQ(tree.GetParent(), window.get());
    EXPECT_TRUE(tree.IsWindowVisible());

    RECT toolBar{};
    window->GetToolBar().GetWindowRect(&toolBar);
    window->ScreenToClient(&toolBar);
    RECT treeRect{};
    tree.GetWindowRect(&treeRect);
    window->ScreenToClient(&treeRect);
    EXPECT_EQ(treeRect.left, 10);
    EXPECT_EQ(treeRect.top, toolBar.bottom + 5);
    // The window: the tree's size and 30 x 120 pixels (the window frame's border aside).
    RECT frame{};
    window->GetWindowRect(&frame);
    RECT client{};
    window->GetClientRect(&client);
    const int borderX = (frame.right - frame.left) - client.right;
    const int borderY = (frame.bottom - frame.top) - client.bottom;
    EXPECT_LE(std::abs((frame.right - frame.left) - (treeRect.right - treeRect.left + 30)), borderX);
    EXPECT_LE(std::abs((frame.bottom - frame.top) - (treeRect.bottom - treeRect.top + 120)), borderY);

    // Growing the window leaves the tree where it is.
    window->MoveWindow(frame.left, frame.top, frame.right - frame.left + 60, frame.bottom - frame.top + 80);
    PumpEvents(30);
    RECT treeAfter{};
    tree.GetWindowRect(&treeAfter);
    window->ScreenToClient(&treeAfter);
    EXPECT_EQ(treeAfter.left, treeRect.left);
    EXPECT_EQ(treeAfter.top, treeRect.top);
}

// The tree hands out the selected resource id as the database keeps it (network order); the main window's commands
// take it in host order. A resource id whose two bytes differ shows a missed or doubled conversion.
TEST_F(MainWindowUnitTreeTest, TheSelectedResourceReachesTheUnitCommandsInHostOrder)
{
    const DWORD ipNet = unittest::UnitAddress(0);
    MakeWindow();
    AddTerritory();
    AddKnownUnit(Record(7, ipNet, 300));  // 300 = 0x012C
    OpenWindow();
    const DWORD ftpBefore = GetGUFtpSite().ipNet;
    ASSERT_GE(RowOf("Radio 300"), 0);

    // Nothing selected yet.
    int id = -1;
    EXPECT_FALSE(window->SelectedGUCheck(&id));
    EXPECT_EQ(boxes->Last().request.text, "Please select GU to perform an action");

    Click("Radio 300");
    EXPECT_EQ(GetCurrentGUIp(), ipNet);
    EXPECT_TRUE(window->SelectedGUCheck(&id));
    EXPECT_EQ(id, 300);

    // The connection dialog looks the resource up by that id: it finds it (offline here) and says so.
    boxes->Clear();
    Command(cmd::ConnectResource);
    ASSERT_EQ(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Last().request.text, "Resource Radio 300 is offline, connection dialog will not be opened!");

    // Reconnect GU: the unit FTP site follows the selected unit.
    EXPECT_NE(ftpBefore, ipNet);
    Command(cmd::ReconnectGU);
    EXPECT_EQ(GetGUFtpSite().ipNet, ipNet);

    // Reset asks first; No changes nothing.
    boxes->Clear();
    boxes->Answer(IDNO);
    Command(cmd::ResetGU);
    ASSERT_EQ(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Last().request.text, "Are you sure you want to reset GU " + peers::AddressText(ipNet) + "?");
    EXPECT_EQ(boxes->Last().request.caption, "Reset GU Confirmation");

    // A state row is no resource: the commands refuse again.
    Click("Harbour");
    EXPECT_FALSE(window->SelectedGUCheck(&id));
}

// Add Gateway Unit runs the add-unit dialog; the unit's information request is the configuration manager's.
TEST_F(MainWindowUnitTreeTest, AddGatewayUnitPreparesTheManagersRequestAndOpensTheLink)
{
    MakeWindow();
    OpenWindow();
    SimulatedUnit unit(unittest::UnitAddress(0));
    ASSERT_TRUE(unit.Listening());
    ScriptNextModal(IDD_ADD_NEW_RES, [&](CDialog& shown) {
        TypeText(shown, IDC_GU_IP_ADDRESS, peers::AddressText(unit.Address()), false);
        ClickButton(shown, IDOK);
    });
    Command(cmd::AddGU);
    EXPECT_EQ(MenuState(cmd::AddGU), MF_GRAYED | MF_DISABLED);  // enabled again when the unit answers or fails
    ASSERT_TRUE(Db().FindGUByIp(unit.Address()).second);
    EXPECT_EQ(GetConfiguredUnitIp(), unit.Address());
    const BYTE* request = window->GetManageCardConfigObject()->GetGURequest();
    EXPECT_EQ(request[0], 15);  // a group-15 request ...
    EXPECT_EQ(request[1], 2);   // ... to add a unit
    DWORD stamp = 0;
    std::memcpy(&stamp, request + 8, 4);
    EXPECT_NE(stamp, 0u);
    ASSERT_TRUE(unit.WaitForFrames(2));
}

// Units the profile knows connect at start-up and turn connected in the tree inside the main window; a unit's
// failed first connection reaches the tree too. The picture shows the window with two connected units.
TEST_F(MainWindowUnitTreeTest, KnownUnitsConnectIntoTheTreeInsideTheWindow)
{
    MakeWindow();
    AddTerritory();
    const DWORD ipA = unittest::UnitAddress(0);
    const DWORD ipB = unittest::UnitAddress(1);
    UnitRecord recordA = Record(7, ipA, 300);
    UnitRecord recordB = Record(8, ipB, 400);
    AddKnownUnit(recordA);
    AddKnownUnit(recordB);
    StartUnit(0, recordA);
    StartUnit(1, recordB);
    OpenWindow();
    auto connected = [&](const char* name) { return IconOf(name) == IDB_RADIO_CONNECTED; };
    ASSERT_TRUE(PumpUntil([&] { return connected("Radio 301") && connected("Radio 401"); }, 10000));
    EXPECT_EQ(IconOf("Desk 309"), IDB_WS_CONNECTED);
    Click("Radio 400");
    PumpEvents(30);
    std::string path = SaveScreenshot(*window, "main-window-unit-tree");
    EXPECT_TRUE(std::filesystem::exists(path)) << path;

    // The window's shutdown takes the tree down before the manager and the database it reads.
    ASSERT_TRUE(window->ShutDown());
    EXPECT_EQ(window->GetUnitTreeDlg(), nullptr);
    EXPECT_EQ(GetUnitTree(), nullptr);
    EXPECT_EQ(GetManageCardConfig(), nullptr);
}

// Radio Activity Statistics on a selected radio port: the request reaches the unit, its reply opens the dialog, the
// dialog's refresh goes through the main window's command and the next reply merges into the open dialog.
TEST_F(MainWindowUnitTreeTest, StatisticsOpenWithTheUnitsReplyAndRefreshThroughTheMainWindow)
{
    MakeWindow();
    AddTerritory();
    const DWORD ipNet = unittest::UnitAddress(0);
    UnitRecord record = Record(7, ipNet, 300);
    AddKnownUnit(record);
    StartUnit(0, record);
    OpenWindow();
    ASSERT_TRUE(PumpUntil([&] { return IconOf("Radio 300") == IDB_RADIO_CONNECTED; }, 10000));
    Click("Radio 300");
    ASSERT_TRUE(PumpUntil([&] { return MenuState(cmd::RadioActivityStat) == 0; }));  // the tree enabled it

    bool opened = false;
    std::string first;
    std::string refreshed;
    std::string status;
    ScriptNextModal(IDD_ACTIVITY_STAT, [&](CDialog& shown) {
        opened = true;
        auto& dialog = dynamic_cast<CActivityStatDlg&>(shown);
        EXPECT_EQ(&dialog, window->GetActivityStatDlg());
        first = dialog.List().GetCellText(0, 1) + "|" + dialog.List().GetCellText(0, 3) + "|" +
                dialog.List().GetCellText(0, 4);
        // The minute is over: the dialog asks the main window, which asks the unit again.
        pttTotal = 12;
        dialog.SendMessage(WM_TIMER, CActivityStatDlg::kRefreshTimer, 0);
        PumpUntil([&] { return dialog.List().GetCellText(0, 4) == "2"; }, 5000);
        refreshed = dialog.List().GetCellText(0, 3) + "|" + dialog.List().GetCellText(0, 4);
        // The unit falls silent: the wait's notice reaches the open dialog.
        window->SendMessage(WM_ACTIVITY_STAT_NO_REPLY, 0, 0);
        status = dialog.GetDlgItem(IDC_ACTIVITY_STATUS)->GetWindowText();
        ClickButton(dialog, IDCANCEL);
    });
    Command(cmd::RadioActivityStat);
    ASSERT_TRUE(PumpUntil([&] { return opened; }, 5000));
    EXPECT_EQ(first, "Radio 300|10|N/A");
    EXPECT_EQ(refreshed, "12|2");
    EXPECT_EQ(status, "No Reply from GU");
    EXPECT_EQ(GetActivityStatSeqNum(), 0u);
}

TEST_F(MainWindowUnitTreeTest, StatisticsRepliesOutOfTurnAreRefusedOrTold)
{
    MakeWindow();
    AddTerritory();
    const DWORD ipNet = unittest::UnitAddress(0);
    AddKnownUnit(Record(7, ipNet, 300));
    OpenWindow();
    Click("Radio 300");
    LogCapture log;
    auto deliver = [&](DWORD number, BYTE entries) {
        std::string stamp(4, '\0');
        std::memcpy(stamp.data(), &number, 4);
        std::string reply = StatisticsReply(stamp, 10);
        reply[29] = static_cast<char>(entries);
        ASSERT_TRUE(PostMessageWithData(Hwnd(), WM_RADIO_ACTIVITY_STAT, std::vector<BYTE>(reply.begin(), reply.end()),
                                        RADIO_ACTIVITY_STAT));
    };

    // A request is awaited: the command refuses a second one.
    SetActivityStatSeqNum(5);
    Command(cmd::RadioActivityStat);
    EXPECT_EQ(boxes->Last().request.text,
              "Waiting for GU Activity Statistics from " + peers::AddressText(ipNet) + " - please try later");

    // A reply to another request: logged and dropped; the awaited one stays awaited.
    deliver(99, 1);
    EXPECT_TRUE(PumpUntil([&] {
        return log.Has("got sRadioActivityStatMsg message with seqNum 99, waiting for message with seqNum 5");
    }));
    EXPECT_EQ(GetActivityStatSeqNum(), 5u);

    // The awaited reply without entries: the operator is told, no dialog, nothing awaited any more.
    boxes->Clear();
    deliver(5, 0);
    EXPECT_TRUE(PumpUntil([&] { return boxes->Count() == 1; }));
    EXPECT_EQ(boxes->Last().request.text,
              "No Radio Activity Statistics for GU with ip " + peers::AddressText(ipNet) + ".");
    EXPECT_EQ(boxes->Last().request.caption, "GU Radio Activity Statistics");
    EXPECT_EQ(GetActivityStatSeqNum(), 0u);

    // Nothing awaited: a late reply is dropped too.
    deliver(0, 1);
    EXPECT_TRUE(PumpUntil([&] { return log.Has("with seqNum 0, waiting for message with seqNum 0"); }));
    EXPECT_EQ(window->GetActivityStatDlg()->GetSafeHwnd(), NULL_HWND);
}

TEST_F(MainWindowUnitTreeTest, TheDebugMenusDumpsWriteTheTablesToTheLog)
{
    MakeWindow();
    AddTerritory();
    AddKnownUnit(Record(7, unittest::UnitAddress(0), 300));
    OpenWindow();
    struct Case {
        UINT command;
        const char* line;
    };
    const Case cases[] = {
        {cmd::ShowGUs, "GU id=7, resourceId=300, name={Radio 300}"},
        {cmd::ShowLocalGUs, "Number of Local GUs is: 1"},
        {cmd::ShowResources, "name={Radio 301}"},
        {cmd::ShowGroups, "Total Groups Num is"},
        {cmd::ShowPsaps, "PSAP=[101 - Harbour]"},
        {cmd::ShowCounties, "COUNTY=[11 - Lake County]"},
        {cmd::ShowRegions, "REGION=[1- North Region]"},
        {cmd::ShowAgencies, "AGENCY=["},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        LogCapture log;
        Command(c.command);
        EXPECT_TRUE(log.Has(c.line));
    }
}

}  // namespace
}  // namespace mainwindowtest
