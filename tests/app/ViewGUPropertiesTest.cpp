// The unit view base: its record lists, resource types, the software-version gate of "Program Buttons", the three
// commands' refusals and requests, and the relays to the programmable-buttons dialog.
#include "UnitViewTestSupport.h"

#include "support/DialogDriver.h"
#include "support/LogCapture.h"
#include "support/PlainWindow.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/UpwardServiceDoubles.h"

namespace {

using namespace unittest;
using apptest::UnitRecord;

// The programmable-buttons dialog as the view sees it: records what it is given.
class FakeButtonsDialog : public ProgramButtonsDialog {
public:
    // The tests set this by hand. ShowModal leaves it alone, so only EndDialog clears it from
    // inside the fake.
    bool open = false;
    bool legal = true;
    int shown = 0;
    int arranged = 0;
    // Starts at -1 because 0 is a result the view really passes to EndDialog, so a recorded 0
    // shows that the call was made.
    int ended = -1;
    std::vector<std::string> calls;
    // Starts at -2 because -1 is the port the view passes along with a null report. The two values
    // keep "never called" apart from "called without a report".
    int reportPort = -2;
    DWORD reportIp = 0;
    std::string reportName;
    bool reportNull = false;
    int reportInactive = -1;

    bool HasWindow() const override { return open; }
    INT_PTR ShowModal() override
    {
        // Returns at once and runs no message loop, so a view that shows the dialog modally
        // carries on within the same test call.
        ++shown;
        return IDOK;
    }
    void EndDialog(int result) override
    {
        ended = result;
        open = false;
    }
    BOOL IsInitMessageLegal(BYTE*) override { return legal ? TRUE : FALSE; }
    void SetProgButtonsReport(const BYTE* report, DWORD ipNet, int port, const char* name, int inactive) override
    {
        reportNull = report == nullptr;
        reportIp = ipNet;
        reportPort = port;
        // A std::string must not be built from a null pointer, so a missing name is kept as an
        // empty one.
        reportName = name != nullptr ? name : "";
        reportInactive = inactive;
    }
    void ArrangeDynamicButtons() override { ++arranged; }
    void SetCmdBtnDef(const BYTE*, int, int, const char*) override { calls.push_back("SetCmdBtnDef"); }
    void InitDlg() override { calls.push_back("InitDlg"); }
    // The results 7, 8 and 9 are arbitrary but distinct and not zero. A test can therefore tell a
    // value relayed from the dialog from the 0 the view returns when it drops a message.
    int HandleDetectZQ4471RadioCmdModeMsg(BYTE*) override { return 7; }
    int HandleUpdateDisplayRadio(BYTE*) override { return 8; }
    int EnableAllButtons() override { return 9; }
};

// Makes the fake dialog and remembers the last one made.
class FakeButtonsDialogs : public IProgramButtonsDialogs {
public:
    explicit FakeButtonsDialogs(FakeButtonsDialog*& made) : m_made(made) {}
    std::unique_ptr<ProgramButtonsDialog> Make() override
    {
        auto made = std::make_unique<FakeButtonsDialog>();
        // The raw pointer is taken before ownership leaves with the return value. It does not keep
        // the dialog alive, so it may be used only while the new owner still holds it.
        m_made = made.get();
        return made;
    }

private:
    // Refers to the fixture's own pointer, so each Make updates what the test sees. The fixture
    // has to outlive this factory.
    FakeButtonsDialog*& m_made;
};

// Runs a real view on a plain parent widget, with the buttons dialog and the radio type table
// replaced by fakes. Tests feed it records and then check its lists, its buttons and the messages
// that reach the main window double.
class ViewGUPropertiesTest : public UnitLinkFixture {
protected:
    void SetUp() override
    {
        UnitLinkFixture::SetUp();
        // The fakes go in before the view is built, so the view cannot meet an empty slot however
        // early it asks for a service.
        ServiceSlot<IProgramButtonsDialogs>::Install(std::make_shared<FakeButtonsDialogs>(buttons));
        // Only one path yields a name: type 3 maps to row 1, and row 1 to "Radio Three". Any other
        // type gives 255 and any other row an empty string.
        ServiceSlot<IRadioTypeTable>::Install(std::make_shared<ScriptedRadioTypeTable>(
            [](BYTE type) -> BYTE { return type == 3 ? 1 : 255; },
            [](int row) { return row == 1 ? std::string("Radio Three") : std::string(); }));
        ASSERT_TRUE(AttachPlainWidget(parent));
        view = std::make_unique<CViewGUProperties>(nullptr);
        ASSERT_TRUE(view->Create(IDD_VIEW_GU_PROPERTIES, &parent));
    }
    void TearDown() override
    {
        // The view goes first, while the services it may still use are installed and the base
        // fixture is still up. The rest is then undone.
        view.reset();
        ServiceSlot<IProgramButtonsDialogs>::Install(nullptr);
        ServiceSlot<IRadioTypeTable>::Install(nullptr);
        UnitLinkFixture::TearDown();
        apptest::ResetViewState();
    }

    CListCtrl& Resources() { return *static_cast<CListCtrl*>(view->GetDlgItem(IDC_GU_RESOURCES_LIST)); }
    CListCtrl& Properties() { return *static_cast<CListCtrl*>(view->GetDlgItem(IDC_GU_PROPERTIES_LIST)); }
    void SelectResourceRow(int row) { Resources().SetItemState(row, LVIS_SELECTED, LVIS_SELECTED); }
    BOOL Enabled(int id) { return view->GetDlgItem(id)->IsWindowEnabled(); }

    // Two radio ports (1 and 3, radio type 3 on the second) and a workstation.
    UnitRecord Sample(const char* version = "4.3_10")
    {
        UnitRecord r;
        r.Unit(21, HostToNet32(0x0A000015u)).Version(version);
        // The first argument of Port counts from 0 while the list shows ports from 1, so index 2
        // appears as "South (port 3)". Index 1 stays empty to leave a gap between the ports.
        r.Port(0, 301, "North").Port(2, 303, "South", 3).Workstation(309, "Desk");
        r.PutWord(unit_record::kWanJitter, 57).PutWord(unit_record::kLanJitter, 120);
        r.PutText(unit_record::kPsapName, "Harbour").PutText(unit_record::kMainSipProxy, "sip.main");
        return r;
    }

    // Declared before the view, so that the view would still be destroyed ahead of its parent if
    // TearDown had not already released it.
    CWnd parent;
    std::unique_ptr<CViewGUProperties> view;
    // Not owned: set by FakeButtonsDialogs::Make to the last dialog made.
    FakeButtonsDialog* buttons = nullptr;
};

TEST_F(ViewGUPropertiesTest, ARecordFillsBothListsAndTellsTheMainWindow)
{
    view->SetGUConfiguration(Sample().record, 5);
    EXPECT_EQ(view->GetUnitId(), HostToNet16(21));
    EXPECT_EQ(view->GetExtraValue(), 5);

    ASSERT_EQ(Properties().GetItemCount(), 12);
    // Pairs of a row and its expected text in column 1. The jitter of 57 is cut down to 50, not
    // rounded to 60, while 120 is already a whole ten and stays.
    const std::pair<int, const char*> values[] = {
        {0, "21"},  {1, "10.0.0.21"}, {2, "50"},  // jitter buffers in whole tens
        {3, "120"}, {4, "Unknown"},   {5, "Unknown"}, {6, "Harbour"}, {7, "0.0.0.0"}, {9, "sip.main"},
    };
    for (const auto& [row, text] : values)
        EXPECT_EQ(Properties().GetItemText(row, 1), text) << Properties().GetItemText(row, 0);
    EXPECT_EQ(Properties().GetItemText(11, 0), "Regional SIP Proxy IP");

    // Three rows, not one for each port slot: the empty slot between the two ports gives no row,
    // and the workstation comes after the ports.
    ASSERT_EQ(Resources().GetItemCount(), 3);
    const char* rows[][3] = {
        {"North (port 1)", "301", "radio"}, {"South (port 3)", "303", "radio"}, {"Desk", "309", "workstation"}};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(Resources().GetItemText(row, column), rows[row][column]) << row << "," << column;
    // The item data holds the resource id in network order, the same form the database uses as its
    // key.
    EXPECT_EQ(Resources().GetItemData(2), HostToNet16(309));
    EXPECT_TRUE(Enabled(IDC_MODIFY_GU_CONFIGURATION));
    EXPECT_FALSE(Enabled(IDC_ADD_GU_TO_SYSTEM));  // the controller's add flag is 0

    // The messages arrive through the queue, so the test has to pump before it counts. The
    // statistics messages are read right after this wait and must have come in by then.
    ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_ENABLE_REMOVE_RESET_GU) == 1; }));
    auto statistics = window.Of(WM_ENABLE_ACTIVITY_STAT);
    ASSERT_EQ(statistics.size(), 2u);  // greyed by the clearing, then enabled for the radio ports
    EXPECT_EQ(statistics[0].wParam, 0u);
    EXPECT_EQ(statistics[1].wParam, 1u);

    // A record without radio ports keeps the statistics greyed.
    UnitRecord noPorts;
    noPorts.Unit(22, HostToNet32(0x0A000016u)).Workstation(401, "Only");
    view->SetGUConfiguration(noPorts.record, 0);
    // The count runs on over both records: two messages from the first and two from this one.
    // Index 3 is therefore the last message sent for the record without ports.
    ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_ENABLE_ACTIVITY_STAT) == 4; }));
    EXPECT_EQ(window.Of(WM_ENABLE_ACTIVITY_STAT)[3].wParam, 0u);
    EXPECT_EQ(Resources().GetItemCount(), 1);
}

TEST_F(ViewGUPropertiesTest, TheSelectedResourceIsLookedUpInTheDatabase)
{
    sRoutingTblBinRecord record{};
    record.resourceIdNet = HostToNet16(309);
    // The record was zeroed above, so copying at most one byte less than the field's size leaves a
    // terminator in place.
    std::strncpy(record.resourceName, "Desk", sizeof record.resourceName - 1);
    record.guIpNet = HostToNet32(0x0A000015u);
    ASSERT_TRUE(db->AddResourceRecord(record).second);
    view->SetGUConfiguration(Sample().record, 0);
    std::pair<ResourceDBIter, bool> found;
    view->GetSelectedResourceIter(found);
    EXPECT_FALSE(found.second);  // nothing selected
    SelectResourceRow(2);
    view->GetSelectedResourceIter(found);
    ASSERT_TRUE(found.second);
    EXPECT_EQ(found.first->first, HostToNet16(309));
    // Row 2 is deselected first, so the lookup that follows cannot still find the workstation.
    Resources().SetItemState(2, 0, LVIS_SELECTED);
    SelectResourceRow(0);  // port 1's resource is not in the database
    view->GetSelectedResourceIter(found);
    EXPECT_FALSE(found.second);
}

TEST_F(ViewGUPropertiesTest, ResourceTypesPreferTheWorkstationAndNeedAnEnabledPort)
{
    UnitRecord r = Sample();
    r.Port(1, 309, "Shared");       // the workstation's id on a port as well
    r.Port(4, 305, "Spare", 0, 2);  // present, but not enabled with 1
    view->SetGUConfiguration(r.record, 0);
    // Id 309 is on both a port and the workstation, and the workstation wins. Id 305 is on a port
    // that is present but not enabled, so it counts as unknown, just like 999, which the record
    // does not hold.
    const std::pair<WORD, BYTE> cases[] = {
        {309, VIEW_RESOURCE_WORKSTATION},
        {301, VIEW_RESOURCE_RADIO},
        {305, VIEW_RESOURCE_UNKNOWN},
        {999, VIEW_RESOURCE_UNKNOWN},
    };
    for (const auto& [id, type] : cases)
        EXPECT_EQ(view->GetResourceType(HostToNet16(id)), type) << id;
}

TEST_F(ViewGUPropertiesTest, ProgramButtonsNeedAVersionAboveBuild9Of4Point3)
{
    struct Case {
        const char* version;
        bool accepted;
    };
    // Builds compare as numbers, since as text "10" would sort before "9". A high build does not
    // make up for an older release: 4.2_50 is refused although 50 is above 9.
    const Case cases[] = {{"4.3_9", false}, {"4.3_10", true}, {"5.0_10", true}, {"4.2_50", false}};
    SetCurrentGUIp(HostToNet32(0x0A000015u));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        view->SetGUConfiguration(Sample(c.version).record, 0);
        SelectResourceRow(1);
        // Starting values that no accepted target yields here, so an output the view leaves
        // untouched can be recognised. On refusal the address becomes -1 and the port keeps its
        // -5.
        int ip = 0, port = -5, row = -5;
        view->GetProgramButtonsTarget(ip, port, row);
        if (c.accepted) {
            EXPECT_EQ(static_cast<DWORD>(ip), HostToNet32(0x0A000015u));
            // The port is the unit's index from 0, so "South (port 3)" gives 2. The row is the
            // place in the list, which is 1 because the empty port has no row.
            EXPECT_EQ(port, 2);
            EXPECT_EQ(row, 1);
        } else {
            EXPECT_EQ(ip, -1);
            EXPECT_EQ(port, -5);  // nothing else is set
        }
    }
}

TEST_F(ViewGUPropertiesTest, ProgramButtonsRefusalsAndTheRequest)
{
    SetCurrentGUIp(HostToNet32(0x0A000015u));
    // One refusal: arrange spoils a state that would otherwise be accepted, and a null text means
    // the command must do nothing without showing a box.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* caption;
        const char* text;
    };
    const Case cases[] = {
        {"a buttons dialog is open", [&] { buttons->open = true; }, "Program Buttons",
         "There is already Programmable Buttons dialog open.\nPlease close it first."},
        {"a report is awaited", [&] { SetProgButtonsPendingGU(HostToNet32(0x0A000009u)); }, "Program Buttons",
         "Waiting for Programmable Buttons report \nfrom GU 10.0.0.9 - please try later"},
        {"old software", [&] { view->SetGUConfiguration(Sample("4.3_9").record, 0); }, "Update GU Version",
         "Please update GU software version."},
        {"the workstation is selected", [&] { SelectResourceRow(2); }, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made afresh for each case, so a box from an earlier case is not counted.
        ScriptedMessageBoxes boxes;
        // Each case starts from an accepted version with a radio port selected, so only what
        // arrange changes can cause the refusal. That is why arrange has to run after these two
        // lines.
        view->SetGUConfiguration(Sample().record, 0);
        SelectResourceRow(1);
        c.arrange();
        view->OnProgramButtons();
        if (c.text == nullptr) {
            EXPECT_EQ(boxes.Count(), 0u);
        } else {
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_EQ(boxes.Last().request.caption, c.caption);
            EXPECT_EQ(boxes.Last().request.text, c.text);
            EXPECT_EQ(boxes.Last().Icon(), static_cast<UINT>(MB_ICONWARNING));
        }
        EXPECT_FALSE(view->IsButtonsReportAwaited());
        // The open dialog and the pending unit outlast a case. Left in place, they would make the
        // next case fail for the wrong reason.
        buttons->open = false;
        SetProgButtonsPendingGU(0);
    }

    view->SetGUConfiguration(Sample().record, 0);
    SelectResourceRow(1);
    view->UpdateProgramButtonsButton();
    EXPECT_TRUE(Enabled(IDC_PROGRAM_BUTTONS));
    view->OnProgramButtons();
    EXPECT_TRUE(view->IsButtonsReportAwaited());
    EXPECT_FALSE(Enabled(IDC_PROGRAM_BUTTONS));
    view->UpdateProgramButtonsButton();  // stays disabled while the report is awaited
    EXPECT_FALSE(Enabled(IDC_PROGRAM_BUTTONS));
}

TEST_F(ViewGUPropertiesTest, ButtonsReportsReachTheDialogOrAskForNewSoftware)
{
    SetCurrentGUIp(HostToNet32(0x0A000015u));
    view->SetGUConfiguration(Sample().record, 0);
    SelectResourceRow(1);
    view->OnProgramButtons();

    BYTE report[PROG_BUTTONS_REPORT_SIZE] = {};
    report[13] = 2;  // port 2 (network order at 12)
    // Row 1 is the only one the scripted table names, so "Radio Three" below shows that this byte
    // was used for the lookup.
    report[14] = 1;  // radio-type row
    view->OnRadioProgButtonsReply(report);
    EXPECT_FALSE(view->IsButtonsReportAwaited());
    EXPECT_EQ(buttons->reportPort, 2);
    EXPECT_EQ(buttons->reportName, "Radio Three");
    EXPECT_EQ(buttons->reportIp, HostToNet32(0x0A000015u));
    EXPECT_EQ(buttons->reportInactive, 0);
    EXPECT_EQ(buttons->shown, 1);  // closed: shown modally
    EXPECT_TRUE(Enabled(IDC_PROGRAM_BUTTONS));

    buttons->open = true;
    view->OnRadioProgButtonsReply(report);
    EXPECT_EQ(buttons->arranged, 1);  // open: its keys are arranged again
    // The same report goes to the dialog again, this time with the inactive mark at 1 where a
    // normal reply passes 0.
    EXPECT_EQ(view->OnDynamicButtonsInactive(report), 1);
    EXPECT_EQ(buttons->reportInactive, 1);

    view->OnRadioProgButtonsReply(nullptr);  // failure or time-out, shown by the open dialog
    EXPECT_TRUE(buttons->reportNull);
    EXPECT_EQ(buttons->reportPort, -1);

    ScriptedMessageBoxes boxes;
    // The dialog is still open here, yet a report it calls illegal leads to the update box.
    buttons->legal = false;
    view->OnRadioProgButtonsReply(report);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().request.text, "Please update GU software version.");

    view->SendMessage(WM_COMMAND, IDCANCEL, 0);  // Esc
    EXPECT_EQ(buttons->ended, 0);
}

TEST_F(ViewGUPropertiesTest, IndicationsFromAnotherUnitAreLoggedAndDropped)
{
    LogCapture log;
    SetCurrentGUIp(HostToNet32(0x0A000015u));
    BYTE data[8] = {};
    // The address matches, so the 0 comes from the closed dialog. Further down the dialog is open,
    // and there the 0 comes from the foreign address.
    EXPECT_EQ(view->HandleDetectZQ4471RadioCmdModeMsg(data, HostToNet32(0x0A000015u)), 0);  // dialog closed
    buttons->open = true;
    EXPECT_EQ(view->HandleDetectZQ4471RadioCmdModeMsg(data, HostToNet32(0x0A000015u)), 7);
    EXPECT_EQ(view->HandleUpdateDisplayRadio(data, HostToNet32(0x0A000015u)), 8);
    // Takes no address, so there is no unit to compare and the dialog's result comes straight
    // back.
    EXPECT_EQ(view->EnableProgramButtonsDlgKeys(), 9);
    EXPECT_EQ(view->HandleDetectZQ4471RadioCmdModeMsg(data, HostToNet32(0x0A000016u)), 0);
    // The expected address comes from SetCurrentGUIp, as this test never gives the view a record.
    EXPECT_TRUE(log.Has("CViewGUProperties::HandleDetectZQ4471RadioCmdModeMsg - waiting for detect msg from "
                        "10.0.0.21, got from 10.0.0.22"));
    EXPECT_EQ(view->HandleUpdateDisplayRadio(data, HostToNet32(0x0A000016u)), 0);
    EXPECT_TRUE(log.Has("CViewGUProperties::HandleUpdateDisplayRadio - waiting for update display msg from "
                        "10.0.0.21, got from 10.0.0.22"));
}

TEST_F(ViewGUPropertiesTest, AudioMonitoringAndModifyWaitForPendingRepliesOrGoAhead)
{
    ScriptedMessageBoxes boxes;
    SetCurrentGUIp(HostToNet32(0x0A000015u));
    // The number and its text are set separately, so both have to name the same unit.
    SetCurrentGUIpText("10.0.0.21");
    view->SetGUConfiguration(Sample().record, 0);

    // The second argument is the address the box names, so 0 reads as 0.0.0.0. The flag is cleared
    // again below, or the next commands would be refused too.
    view->SetAudioMonitoringFlag(1, 0);
    view->OnAudioMonitoring();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().request.caption, "Audio Monitoring");
    EXPECT_EQ(boxes.Last().request.text, "Waiting for audio settings from Gateway Unit 0.0.0.0 - please try later");
    view->SetAudioMonitoringFlag(0, 0);

    const std::pair<int, UINT> resources[] = {{0, WM_OPEN_RADIO_AUDIO_MONITORING}, {2, WM_OPEN_WS_AUDIO_MONITORING}};
    for (const auto& [row, message] : resources) {
        // Both rows are cleared first, so that just one resource is selected and the message
        // matches its kind: row 0 is a radio port, row 2 the workstation.
        Resources().SetItemState(0, 0, LVIS_SELECTED);
        Resources().SetItemState(2, 0, LVIS_SELECTED);
        SelectResourceRow(row);
        view->OnAudioMonitoring();
        EXPECT_TRUE(PumpUntil([&] { return window.Count(message) == 1; })) << row;
    }

    view->OnModifyGUConfiguration();
    // A time other than zero marks a request as pending. The refused second command must leave it
    // unchanged, so the wait still counts from the first request.
    DWORD stamp = GetPendingGUConfigRequestTime();
    EXPECT_NE(stamp, 0u);
    EXPECT_EQ(GetConfiguredUnitIp(), HostToNet32(0x0A000015u));
    boxes.Clear();
    view->OnModifyGUConfiguration();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().request.caption, "Modify Gateway Unit");
    EXPECT_EQ(boxes.Last().request.text, "Waiting for GU properties from 10.0.0.21 - please try later");
    EXPECT_EQ(GetPendingGUConfigRequestTime(), stamp);
}

}  // namespace
