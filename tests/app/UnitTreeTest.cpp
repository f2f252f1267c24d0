// The unit tree over a database without live links: its rows, icons, counters and red rows; selection, the unit
// buttons and the main-menu states; the context menu; keys; removal; the port map; lost and failed units; what the
// tree hands on to its waits (area-mode radios, unit replies, timers).
#include "UnitTreeTestSupport.h"

#include "platform/Format.h"
#include "platform/Menu.h"
#include "platform/Messages.h"
#include "support/DialogDriver.h"
#include "support/LogCapture.h"
#include "support/MouseDriver.h"
#include "support/ScriptedMessageBoxes.h"

#include <cstring>
#include <functional>
#include <vector>

namespace {

using namespace apptest;

class UnitTreeTest : public UnitTreeFixture {
protected:
    // Unit 7 (local area, its link up) in Harbour; unit 8 (wide area, nothing answers) in Dock.
    void AddTwoUnits()
    {
        kIpA = unittest::UnitAddress(0);
        kIpB = unittest::UnitAddress(1);
        unitA = std::make_unique<peers::SimulatedUnit>(kIpA);
        AddKnownUnit(Record(7, kIpA, "Harbour", 11, 1, 300, true));
        AddKnownUnit(Record(8, kIpB, "Dock", 21, 2, 400, false));
        Connect(*unitA);
    }
    void TearDown() override
    {
        UnitTreeFixture::TearDown();
        unitA.reset();
    }

    DWORD kIpA = 0;
    DWORD kIpB = 0;
    std::unique_ptr<peers::SimulatedUnit> unitA;
};

TEST_F(UnitTreeTest, AnEmptyDatabaseShowsOnlyTheStateAndNoMenu)
{
    Open();
    CTreeMultiColumnCtrl& list = tree->Tree();
    ASSERT_EQ(list.GetVisibleItemCount(), 1);
    EXPECT_EQ(list.GetItemText(0, 0), "0:Veldra{0/0}");
    EXPECT_EQ(tree->GetRowIcon(0), IDB_TREE_STATE);
    EXPECT_FALSE(Enabled(IDC_LOCAL_AREA_MODE));
    EXPECT_FALSE(Enabled(IDC_WIDE_AREA_MODE));
    EXPECT_EQ(GetCurrentGUIp(), 0u);

    int shown = 0;
    PopupMenuChooser previous = SetPopupMenuChooser([&](const CMenu&, int, int) -> UINT {
        ++shown;
        return 0;
    });
    tree->OnTreeItemClicked(0);
    NMHDR header{tree->Tree().GetSafeHwnd(), IDC_UNIT_TREE, NM_RCLICK};
    tree->SendMessage(WM_NOTIFY, IDC_UNIT_TREE, reinterpret_cast<LPARAM>(&header));
    SetPopupMenuChooser(previous);
    EXPECT_EQ(shown, 0);
}

TEST_F(UnitTreeTest, TheFillShowsTerritoriesResourcesIconsAndCounters)
{
    AddTwoUnits();
    Open();
    CTreeMultiColumnCtrl& list = tree->Tree();
    struct Row {
        const char* text;
        int level;
        UINT icon;
    };
    // Hill has no resources but is shown; the regions and counties all hold resources.
    const Row rows[] = {
        {"0:Veldra{6/3}", 0, IDB_TREE_STATE},        {"0:North Region{3/3}", 1, IDB_TREE_REGION},
        {"0:Lake County{3/3}", 2, IDB_TREE_COUNTY},  {"0:Harbour{3/3}", 3, IDB_TREE_PSAP},
        {"0:Radio 300", 4, IDB_RADIO_CONNECTED},     {"0:Radio 301", 4, IDB_RADIO_CONNECTED},
        {"0:Desk 309", 4, IDB_WS_CONNECTED},         {"0:Hill{0/0}", 3, IDB_TREE_PSAP},
        {"0:South Region{3/0}", 1, IDB_TREE_REGION}, {"0:Bay County{3/0}", 2, IDB_TREE_COUNTY},
        {"0:Dock{3/0}", 3, IDB_TREE_PSAP},           {"0:Radio 400", 4, IDB_RADIO_NOT_CONNECTED},
        {"0:Desk 409", 4, IDB_WS_NOT_CONNECTED},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        std::string name = std::string(row.text).substr(2);
        name = name.substr(0, name.find('{'));
        int visible = RowOf(name);
        ASSERT_GE(visible, 0);
        EXPECT_EQ(list.GetItemText(visible, 0), row.text);
        EXPECT_EQ(list.GetItemLevel(KeyOf(name)), row.level);
        EXPECT_EQ(IconOf(name), row.icon);
    }
    EXPECT_EQ(list.GetVisibleItemCount(), 14);  // every row expanded
    int radio = RowOf("Radio 301");
    EXPECT_EQ(list.GetItemText(radio, 1), "301");
    EXPECT_EQ(list.GetItemText(radio, 2), "Type 2");
    EXPECT_EQ(list.GetItemText(radio, 3), peers::AddressText(kIpA));
    EXPECT_EQ(list.GetItemText(RowOf("Desk 409"), 2), "N/A");
    EXPECT_TRUE(PumpUntil([&] { return window.Count(WM_REFRESH_RESOURCES_NUMBER) >= 1; }));

    // Wide Area Mode at start: the rows of the local-area unit are red.
    EXPECT_EQ(tree->GetAreaMode(), 0);
    EXPECT_EQ(list.GetRedItemCount(), 3);
    tree->SetAreaMode(1);
    tree->RefreshAllRowsColour();
    EXPECT_EQ(list.GetRedItemCount(), 3);  // now those of the wide-area unit
}

TEST_F(UnitTreeTest, SelectingRowsSetsTheCurrentUnitButtonsAndMenus)
{
    AddTwoUnits();
    Open();

    // A territory row: selected icon, no current unit, unit buttons off, Reconnect GU greyed.
    Click("Lake County");
    EXPECT_EQ(IconOf("Lake County"), IDB_TREE_COUNTY + 1);
    EXPECT_EQ(GetCurrentGUIp(), 0u);
    EXPECT_EQ(tree->GetSelectedResource(FALSE), -1);
    EXPECT_EQ(tree->GetSelectedUnitId(), 0xFFFF);
    EXPECT_FALSE(Enabled(IDC_MODIFY_GU_CONFIGURATION));
    PumpEvents();
    EXPECT_EQ(MenuState(ID_RECONNECT_GU), MENU_ITEM_GRAYED);

    // A radio port of the online unit.
    window.Clear();
    Click("Radio 301");
    EXPECT_EQ(IconOf("Lake County"), IDB_TREE_COUNTY);  // the earlier row lost its selected icon
    EXPECT_EQ(IconOf("Radio 301"), IDB_RADIO_CONNECTED + 1);
    EXPECT_EQ(GetCurrentGUIp(), kIpA);
    EXPECT_EQ(GetCurrentGUIpText(), peers::AddressText(kIpA));
    EXPECT_EQ(tree->GetSelectedResource(FALSE), HostToNet16(301));
    EXPECT_EQ(tree->GetCurrentResource(), HostToNet16(301));
    EXPECT_EQ(tree->GetSelectedUnitId(), HostToNet16(7));
    EXPECT_TRUE(Enabled(IDC_MODIFY_GU_CONFIGURATION));
    EXPECT_TRUE(Enabled(IDC_AUDIO_MONITORING));
    EXPECT_TRUE(Enabled(IDC_PROGRAM_BUTTONS));
    PumpEvents();
    EXPECT_EQ(MenuState(ID_RESET_GU), MENU_ITEM_ENABLED);
    EXPECT_EQ(MenuState(ID_RECONNECT_GU), MENU_ITEM_ENABLED);
    ASSERT_FALSE(window.Of(WM_ENABLE_ACTIVITY_STAT).empty());
    EXPECT_EQ(window.Of(WM_ENABLE_ACTIVITY_STAT).back().wParam, 1u);

    // Its workstation: no Program Buttons.
    Click("Desk 309");
    EXPECT_TRUE(Enabled(IDC_AUDIO_MONITORING));
    EXPECT_FALSE(Enabled(IDC_PROGRAM_BUTTONS));

    // A resource of the offline unit: unit buttons off, Reset GU and Reconnect GU greyed.
    window.Clear();
    Click("Radio 400");
    EXPECT_EQ(GetCurrentGUIp(), kIpB);
    EXPECT_FALSE(Enabled(IDC_MODIFY_GU_CONFIGURATION));
    EXPECT_FALSE(Enabled(IDC_PROGRAM_BUTTONS));
    PumpEvents();
    EXPECT_EQ(MenuState(ID_RECONNECT_GU), MENU_ITEM_GRAYED);
    EXPECT_EQ(window.Of(WM_ENABLE_ACTIVITY_STAT).back().wParam, 0u);

    // Program Buttons waits for an awaited report.
    Click("Radio 300");
    EXPECT_TRUE(Enabled(IDC_PROGRAM_BUTTONS));
    SetProgButtonsPendingGU(0);
    int ip = 0, port = 0, row = 0;
    UnitRecord mapped = Record(7, kIpA, "Harbour", 11, 1, 300, true);
    tree->MapUnitPorts(&mapped.record);
    tree->GetProgramButtonsTarget(ip, port, row);
    EXPECT_EQ(static_cast<DWORD>(ip), kIpA);
    EXPECT_EQ(port, 0);
    EXPECT_EQ(row, 1);
}

TEST_F(UnitTreeTest, MouseClicksOnTheTreeSelectAndCollapseRows)
{
    AddTwoUnits();
    Open();
    PumpEvents(20);
    CTreeMultiColumnCtrl& list = tree->Tree();
    CRect cell;
    ASSERT_TRUE(list.GetCellRect(RowOf("Radio 400"), 1, &cell));
    ASSERT_TRUE(ClickAt(list, POINT{cell.left + 4, (cell.top + cell.bottom) / 2}));
    ASSERT_TRUE(PumpUntil([&] { return tree->GetSelectedRow() == RowOf("Radio 400"); }));
    EXPECT_EQ(GetCurrentGUIp(), kIpB);
    EXPECT_EQ(IconOf("Radio 400"), IDB_RADIO_NOT_CONNECTED + 1);

    // A click on the box of a county collapses it; the county becomes the selected row.
    int county = RowOf("Bay County");
    ASSERT_TRUE(list.GetCellRect(county, 0, &cell));
    int level = list.GetItemLevel(KeyOf("Bay County"));
    POINT box{cell.left + 20 * level + 5 + 4 + 2, (cell.top + cell.bottom) / 2};
    ASSERT_TRUE(ClickAt(list, box));
    ASSERT_TRUE(PumpUntil([&] { return RowOf("Radio 400") == -1; }));
    EXPECT_EQ(tree->GetSelectedRow(), county);
    EXPECT_EQ(IconOf("Bay County"), IDB_TREE_COUNTY + 1);
    EXPECT_EQ(GetCurrentGUIp(), 0u);

    // Opened again (a while later, so the click is no double click): its PSAP comes back, closed, and the county
    // stays selected; opening the PSAP brings its resources with their plain icons and selects the PSAP.
    PumpEvents(700);
    ASSERT_TRUE(ClickAt(list, box));
    ASSERT_TRUE(PumpUntil([&] { return RowOf("Dock") != -1; }));
    EXPECT_EQ(RowOf("Radio 400"), -1);
    EXPECT_EQ(tree->GetSelectedRow(), county);
    int psap = RowOf("Dock");
    ASSERT_TRUE(list.GetCellRect(psap, 0, &cell));
    level = list.GetItemLevel(KeyOf("Dock"));
    PumpEvents(700);
    ASSERT_TRUE(ClickAt(list, POINT{cell.left + 20 * level + 5 + 4 + 2, (cell.top + cell.bottom) / 2}));
    ASSERT_TRUE(PumpUntil([&] { return RowOf("Radio 400") != -1; }));
    EXPECT_EQ(IconOf("Radio 400"), IDB_RADIO_NOT_CONNECTED);
    EXPECT_EQ(IconOf("Bay County"), IDB_TREE_COUNTY);
    EXPECT_EQ(IconOf("Dock"), IDB_TREE_PSAP + 1);
    EXPECT_EQ(tree->GetSelectedRow(), psap);
}

TEST_F(UnitTreeTest, AResourceIdWithoutDataLeavesNoCurrentUnit)
{
    ScriptedMessageBoxes boxes;
    AddTwoUnits();
    Open();
    int key = KeyOf("Radio 300");
    tree->Tree().SetItemText(key, 1, "65535");
    Click("Radio 300");
    EXPECT_EQ(GetCurrentGUIp(), 0u);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().request.text, "No data is defined for selected resource! \nGU IP is set to 0");
    EXPECT_EQ(boxes.Last().request.caption, "VELDRAN Korla CT");

    tree->Tree().SetItemText(key, 1, "999");  // a resource the database does not know
    Click("Radio 300");
    EXPECT_EQ(GetCurrentGUIp(), 0u);
    EXPECT_EQ(boxes.Count(), 1u);
    // Audio monitoring of such a resource takes it for a radio.
    tree->OnAudioMonitoring();
    EXPECT_TRUE(PumpUntil([&] { return window.Count(WM_OPEN_RADIO_AUDIO_MONITORING) == 1; }));
}

TEST_F(UnitTreeTest, TheContextMenuOffersWhatTheResourceAllows)
{
    AddTwoUnits();
    Open();
    struct Case {
        const char* row;
        std::vector<UINT> enabled;
    };
    const std::vector<UINT> all = {
        ID_MODIFY_GU_CONFIGURATION,   ID_REMOVE_GU, ID_AUDIO_MONITORING, ID_RECONNECT_GU,
        ID_RADIO_ACTIVITY_STATISTICS, ID_RESET_GU,  ID_CONNECT_RESOURCE, ID_DISCONNECT_RESOURCE};
    const Case cases[] = {
        {"Radio 400", {ID_REMOVE_GU, ID_RECONNECT_GU}},  // offline
        {"Radio 300", all},                              // online radio port
        {"Desk 309",
         {ID_MODIFY_GU_CONFIGURATION, ID_REMOVE_GU, ID_AUDIO_MONITORING, ID_RECONNECT_GU, ID_RESET_GU,
          ID_CONNECT_RESOURCE, ID_DISCONNECT_RESOURCE}},  // statistics stay grey
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        Click(c.row);
        std::vector<UINT> enabled;
        PopupMenuChooser previous = SetPopupMenuChooser([&](const CMenu& popup, int, int) -> UINT {
            for (UINT id : all)
                if ((popup.GetMenuState(id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) == 0)
                    enabled.push_back(id);
            return ID_RECONNECT_GU;
        });
        NMHDR header{tree->Tree().GetSafeHwnd(), IDC_UNIT_TREE, NM_RCLICK};
        tree->SendMessage(WM_NOTIFY, IDC_UNIT_TREE, reinterpret_cast<LPARAM>(&header));
        SetPopupMenuChooser(previous);
        EXPECT_EQ(enabled, c.enabled);
        // The chosen command goes to the main window.
        EXPECT_TRUE(PumpUntil([&] { return window.lastCommand == ID_RECONNECT_GU; }));
        window.lastCommand = 0;
    }
}

TEST_F(UnitTreeTest, KeysMoveTheSelectionByRowsAndPages)
{
    for (int i = 0; i < 4; ++i)
        AddKnownUnit(Record(static_cast<WORD>(20 + i), HostToNet32(0x0A000200u + static_cast<DWORD>(i)), "Harbour", 11,
                            1, static_cast<WORD>(500 + 10 * i)));
    Open();
    CTreeMultiColumnCtrl& list = tree->Tree();
    const int last = list.GetVisibleItemCount() - 1;
    list.MoveWindow(0, 0, 600, 160);
    PumpEvents(20);
    const int perPage = list.GetCountPerPage();
    ASSERT_GT(last, 2 * perPage);  // more rows than two pages
    struct Case {
        UINT key;
        int from;
        int expected;
    };
    const Case cases[] = {
        {VK_DOWN, 3, 4},
        {VK_DOWN, last, last},
        {VK_UP, 3, 2},
        {VK_UP, 0, 0},
        {VK_HOME, 5, 0},
        {VK_END, 2, last},
        {VK_NEXT, 1, perPage - 1},                                // to the bottom of the page
        {VK_NEXT, perPage - 1, std::min(last, 2 * perPage - 2)},  // on the bottom: one page further
        {VK_PRIOR, 5, 0},                                         // to the top of the page
        {VK_PRIOR, 0, 0},                                         // on the top: floored at row 0
        {'A', 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "key " << c.key << " from " << c.from);
        list.EnsureVisible(0, FALSE);
        list.SelectOnly(c.from);
        list.EnsureVisible(0, FALSE);
        NMLVKEYDOWN key{};
        key.hdr = NMHDR{list.GetSafeHwnd(), IDC_UNIT_TREE, LVN_KEYDOWN};
        key.wVKey = static_cast<WORD>(c.key);
        LRESULT result = 1;
        tree->OnTreeKeyDown(&key.hdr, &result);
        EXPECT_EQ(tree->GetSelectedRow(), c.expected);
        EXPECT_EQ(tree->GetHighlightedRow(), static_cast<int>(list.GetItemData(c.expected)));
        EXPECT_EQ(result, 0);
    }
}

TEST_F(UnitTreeTest, RemovingTheSelectedUnitAsksThenRebuilds)
{
    LogCapture log;
    ScriptedMessageBoxes boxes;
    AddTwoUnits();
    Open();
    EXPECT_EQ(tree->RemoveSelectedGU(), -1);  // nothing selected: no question
    EXPECT_EQ(boxes.Count(), 0u);

    Click("Radio 400");
    boxes.Answer(IDNO);
    EXPECT_EQ(tree->RemoveSelectedGU(), -1);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().request.text,
              "Are you sure you want to remove Gateway Unit " + peers::AddressText(kIpB) + "?");
    EXPECT_EQ(boxes.Last().request.caption, "Remove Gateway Unit");
    EXPECT_TRUE(db->FindGUByIp(kIpB).second);

    EXPECT_EQ(tree->RemoveSelectedGU(), 0);  // answered Yes
    EXPECT_FALSE(db->FindGUByIp(kIpB).second);
    EXPECT_EQ(RowOf("South Region"), -1);
    EXPECT_EQ(TextOf("Veldra"), "0:Veldra{3/3}");
    EXPECT_EQ(GetCurrentGUIp(), 0u);
    EXPECT_EQ(tree->GetSelectedRow(), -1);
    EXPECT_TRUE(log.Has("Gateway Unit was removed successfully from VELDRAN Korla CT"));
    EXPECT_TRUE(PumpUntil([&] { return MenuState(ID_REMOVE_GATEWAY_UNIT) == MENU_ITEM_ENABLED; }));

    // The last unit: the tree keeps only the state row and the area-mode radios are disabled.
    tree->EnableAreaModeButtons(TRUE);
    Click("Desk 309");
    EXPECT_EQ(tree->RemoveSelectedGU(), 0);
    EXPECT_EQ(tree->Tree().GetVisibleItemCount(), 1);
    EXPECT_EQ(TextOf("Veldra"), "0:Veldra{0/0}");
    EXPECT_FALSE(Enabled(IDC_LOCAL_AREA_MODE));
    EXPECT_FALSE(Enabled(IDC_WIDE_AREA_MODE));
}

TEST_F(UnitTreeTest, ThePortMapKeepsTheLastUnitOfAPortAndForgetsARebuiltUnit)
{
    AddTwoUnits();
    Open();
    UnitRecord first = Record(7, kIpA, "Harbour", 11, 1, 300);
    UnitRecord second = Record(8, kIpB, "Dock", 21, 2, 400);
    second.Port(3, 300, "Same id");  // resource 300 in both configurations
    tree->MapUnitPorts(&first.record);
    tree->MapUnitPorts(&second.record);
    const ResourceTreeData* data = tree->FindPortData(HostToNet16(300));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->guIdNet, HostToNet16(8));
    EXPECT_EQ(data->portIndex, 3);
    ASSERT_NE(tree->FindPortData(HostToNet16(301)), nullptr);
    EXPECT_EQ(tree->FindPortData(HostToNet16(309)), nullptr);  // the workstation is no port

    tree->RebuildTree(HostToNet16(7));
    EXPECT_EQ(tree->FindPortData(HostToNet16(301)), nullptr);
    EXPECT_NE(tree->FindPortData(HostToNet16(300)), nullptr);  // held by unit 8 now

    tree->RebuildTree(HostToNet16(8));
    EXPECT_EQ(tree->FindPortData(HostToNet16(300)), nullptr);  // went with the unit that held it last
    EXPECT_EQ(tree->FindPortData(HostToNet16(401)), nullptr);
}

TEST_F(UnitTreeTest, CountersFollowTheDatabaseAndKeepNamesWithBraces)
{
    AddTwoUnits();
    Open();
    db->SetGULinkStateByIp(kIpA, GU_LINK_LOSS_REPORTED);
    tree->RecalculateOnlineOfflineResNum(KeyOf("Harbour"));
    EXPECT_EQ(TextOf("Harbour"), "0:Harbour{3/0}");
    EXPECT_EQ(TextOf("Lake County"), "0:Lake County{3/0}");
    EXPECT_EQ(TextOf("North Region"), "0:North Region{3/0}");
    EXPECT_EQ(TextOf("Veldra"), "0:Veldra{6/0}");
    EXPECT_EQ(TextOf("Dock"), "0:Dock{3/0}");

    // The state row alone has no ancestors and is not recomputed by itself.
    db->SetGULinkStateByIp(kIpA, GU_LINK_CONNECTED);
    tree->RecalculateOnlineOfflineResNum(KeyOf("Veldra"));
    EXPECT_EQ(TextOf("Veldra"), "0:Veldra{6/0}");

    // A name holding a brace keeps its text; the counters after the last brace are recomputed.
    ASSERT_EQ(db->AddPsap(Head(202, "Pier {b}", 21)), 0);
    AddKnownUnit(Record(9, unittest::UnitAddress(2), "Pier {b}", 21, 2, 600));
    tree->FillTree();
    EXPECT_EQ(TextOf("Pier {b}"), "0:Pier {b}{3/0}");
    tree->Tree().SetItemText(KeyOf("Pier {b}"), 0, "0:Pier {b}{7/7}");
    tree->RecalculateOnlineOfflineResNum(KeyOf("Pier {b}"));
    EXPECT_EQ(TextOf("Pier {b}"), "0:Pier {b}{3/0}");
    EXPECT_EQ(TextOf("Bay County"), "0:Bay County{6/0}");

    // A resource row is no level with counters.
    LogCapture log;
    tree->RecalculateOnlineOfflineResNum(KeyOf("Radio 300"));
    EXPECT_TRUE(log.Has("CTreeMultiColumnDlg::RecalculateOnlineOfflineResNum - unknown level - 4"));
}

TEST_F(UnitTreeTest, AFailedFirstConnectionForgetsTheUnitAndALaterFailureKeepsIt)
{
    AddTwoUnits();
    const DWORD added = HostToNet32(0x0A000109u);
    AddUnit(0, added);
    db->SetGUMode(added, GU_MODE_FIRST_CONNECT);
    Open();
    tree->OnGUConnectFailed(added);
    EXPECT_FALSE(db->FindGUByIp(added).second);

    Click("Radio 400");
    db->SetGULinkStateByIp(kIpB, GU_LINK_LOSS_REPORTED);
    tree->OnGUConnectFailed(kIpB);
    EXPECT_TRUE(db->FindGUByIp(kIpB).second);
    EXPECT_EQ(IconOf("Radio 400"), IDB_RADIO_NOT_CONNECTED + 1);  // the selected row keeps its look
    EXPECT_EQ(IconOf("Radio 401"), IDB_RADIO_NOT_CONNECTED);
    tree->OnGUConnectFailed(HostToNet32(0x0A0001FEu));  // an unknown unit changes nothing
}

}  // namespace

namespace {

using namespace apptest;

// A unit's 32-byte reply copy as the main window hands it on: the stamp at 8, then the given bytes from 12.
std::vector<BYTE> ReplyCopy(DWORD stamp, std::vector<BYTE> from12)
{
    std::vector<BYTE> copy(32, 0);
    std::memcpy(copy.data() + 8, &stamp, sizeof stamp);
    std::copy(from12.begin(), from12.end(), copy.begin() + 12);
    return copy;
}

TEST_F(UnitTreeFixture, TheAreaModeRadiosRepliesAndTimersOfTheTreeReachItsWaits)
{
    LogCapture log;
    ScriptedMessageBoxes boxes(IDNO);
    const DWORD ip = unittest::UnitAddress(0);
    AddUnit(7, ip);
    Open();
    tree->EnableAreaModeButtons(TRUE);
    ASSERT_EQ(tree->GetAreaMode(), 0);

    // Local Area Mode clicked and No answered: the mode stays, Wide Area Mode checked again.
    ASSERT_TRUE(ClickButton(*tree, IDC_LOCAL_AREA_MODE));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().request.caption, "Change Area Mode");
    EXPECT_EQ(tree->GetAreaMode(), 0);
    EXPECT_EQ(tree->GetCheckedRadioButton(IDC_LOCAL_AREA_MODE, IDC_WIDE_AREA_MODE), IDC_WIDE_AREA_MODE);
    EXPECT_TRUE(Enabled(IDC_LOCAL_AREA_MODE));

    // Yes: the wait over the unit runs with the radios off.
    boxes.SetDefaultAnswer(IDYES);
    ASSERT_TRUE(ClickButton(*tree, IDC_LOCAL_AREA_MODE));
    EXPECT_EQ(tree->GetAreaMode(), 1);
    EXPECT_EQ(tree->GetWaitTimer(), WAIT_SYSTEM_AREA_MODE);
    EXPECT_EQ(tree->GetWaitUnitCount(), 1);
    EXPECT_FALSE(Enabled(IDC_WIDE_AREA_MODE));

    // A reply with another stamp is only logged; the unit's answer ends the wait with its report.
    const DWORD stamp = tree->Waits().ModeChangeStamp();
    ASSERT_TRUE(PostMessageWithData(tree->GetSafeHwnd(), WM_LF_SYSTEM_MODE, ReplyCopy(stamp - 1, {1}), ip));
    ASSERT_TRUE(PumpUntil([&] {
        return log.Has(
            Format("waiting for msg with timestamp %d, got %d", static_cast<int>(stamp), static_cast<int>(stamp - 1)));
    }));
    EXPECT_EQ(tree->GetWaitDoneCount(), 0);
    ASSERT_TRUE(PostMessageWithData(tree->GetSafeHwnd(), WM_LF_SYSTEM_MODE, ReplyCopy(stamp, {1}), ip));
    ASSERT_TRUE(PumpUntil([&] { return boxes.Count() == 3u; }));
    EXPECT_EQ(boxes.Last().request.caption, "Updating System Mode Status");
    EXPECT_EQ(boxes.Last().request.text,
              "System mode was successfully changed to following ip:\n" + peers::AddressText(ip) + "\n");
    EXPECT_EQ(tree->GetWaitTimer(), 0u);
    EXPECT_TRUE(Enabled(IDC_WIDE_AREA_MODE));

    // Back to Wide Area Mode, and nothing answers: the tree's timer ends the wait.
    ASSERT_TRUE(ClickButton(*tree, IDC_WIDE_AREA_MODE));
    ASSERT_EQ(tree->GetWaitTimer(), WAIT_SYSTEM_AREA_MODE);
    SendMessage(tree->GetSafeHwnd(), WM_TIMER, WAIT_SYSTEM_AREA_MODE, 0);
    ASSERT_EQ(boxes.Count(), 5u);
    EXPECT_EQ(boxes.Last().request.text,
              "System mode could not be changed to following ip:\n" + peers::AddressText(ip) + "\n");
    EXPECT_EQ(tree->GetWaitTimer(), 0u);
    // No unit changed: the system, and so the radios, stay in Local Area Mode.
    EXPECT_EQ(tree->GetAreaMode(), 1);
    EXPECT_EQ(tree->GetCheckedRadioButton(IDC_LOCAL_AREA_MODE, IDC_WIDE_AREA_MODE), IDC_LOCAL_AREA_MODE);

    // The connection notice: the unit is held by another tool.
    std::vector<BYTE> notice(32, 0);
    notice[8] = static_cast<BYTE>(-50);
    const DWORD otherNet = HostToNet32(0x0A0A0A0Au);
    std::memcpy(notice.data() + 9, &otherNet, sizeof otherNet);
    ASSERT_TRUE(PostMessageWithData(tree->GetSafeHwnd(), WM_LOW_TIER_NOTIFICATION, notice, ip));
    ASSERT_TRUE(PumpUntil([&] { return db->GetGUConnectedToOtherCTByIp(ip) == 1; }));
    EXPECT_EQ(db->GetGUOtherCTIpByIp(ip), otherNet);
}

TEST_F(UnitTreeFixture, EachUnitFlagOfTheViewIsItsOwnWordOfTheUnitsRecord)
{
    const DWORD ip = unittest::UnitAddress(0);
    AddUnit(7, ip);
    struct Flag {
        const char* name;
        std::function<void(int)> set;
        std::function<int(DWORD)> get;
        std::function<DWORD()> stored;
    };
    const std::vector<Flag> flags = {
        {"add/update resource", [&](int v) { tree->SetAddUpdateResourceFlag(v, ip); },
         [&](DWORD at) { return tree->GetAddUpdateResourceFlag(at); },
         [&] { return db->GetAddUpdateResourceFlag(ip); }},
        {"remove configuration", [&](int v) { tree->SetRemoveCardConfigMsgFlag(v, ip); },
         [&](DWORD at) { return tree->GetRemoveCardConfigMsgFlag(at); },
         [&] { return db->GetGURemoveCardConfigMsgFlag(ip); }},
        {"audio monitoring", [&](int v) { tree->SetAudioMonitoringFlag(v, ip); },
         [&](DWORD at) { return tree->GetAudioMonitoringFlag(at); }, [&] { return db->GetAudioMonitoringFlag(ip); }},
    };
    for (std::size_t i = 0; i < flags.size(); ++i) {
        SCOPED_TRACE(flags[i].name);
        flags[i].set(1);
        EXPECT_EQ(flags[i].stored(), 1u);
        EXPECT_EQ(flags[i].get(ip), 1);
        EXPECT_EQ(flags[i].get(HostToNet32(0x0A0003FFu)), 0);  // no such unit
        for (std::size_t other = i + 1; other < flags.size(); ++other)
            EXPECT_EQ(flags[other].stored(), 0u) << flags[other].name;
        flags[i].set(0);
        EXPECT_EQ(flags[i].get(ip), 0);
    }
}

TEST_F(UnitTreeFixture, AWaitTakesAtMostFourUnitsAndRunsItsTimer)
{
    for (int i = 0; i < 5; ++i)
        AddUnit(static_cast<WORD>(30 + i), HostToNet32(0x0A000300u + static_cast<DWORD>(i)));
    Open();
    tree->Waits().StartWait("Establish GU TCP Connections", "Establishing GU TCP connections", WAIT_CONNECT_ALL);
    EXPECT_EQ(tree->GetWaitUnitCount(), 4);
    EXPECT_EQ(tree->GetWaitTimer(), WAIT_CONNECT_ALL);
    int pending = 0;
    for (int i = 0; i < 5; ++i)
        pending += db->GetGUConnectAllPendingByIp(HostToNet32(0x0A000300u + static_cast<DWORD>(i))) != 0 ? 1 : 0;
    EXPECT_EQ(pending, 4);
    // A unit of the wait that connects is marked once; one outside the wait changes nothing.
    tree->Waits().MarkUnitDone(HostToNet32(0x0A000300u), 1);
    tree->Waits().MarkUnitDone(HostToNet32(0x0A0003FFu), 1);
    EXPECT_EQ(tree->GetWaitDoneCount(), 1);
}

}  // namespace
