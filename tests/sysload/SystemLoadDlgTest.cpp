// The system-load window over four units: opening, the unit rows, a download driven through its states to the final
// report, the check marks that hold while it runs, the close question and the time-outs through the window timers.
#include "database/TerritoryFixture.h"

#include "comm/OmcMainWindow.h"
#include "comm/UnitLinkState.h"
#include "database/RoutingTblIterator.h"
#include "platform/Notifications.h"
#include "support/DialogDriver.h"
#include "support/ScriptedMessageBoxes.h"
#include "sysload/AudioKeyDlg.h"
#include "sysload/MoveTerrDlg.h"
#include "sysload/RGUActivityStatistics.h"
#include "sysload/ReleaseLoadDlg.h"
#include "sysload/SWLoadDBDlg.h"
#include "sysload/SystemLoadDlg.h"
#include "sysload/SystemParamsDBDlg.h"
#include "sysload/SystemParamsLoadDlg.h"
#include "sysload/SystemRebootDlg.h"
#include "sysload/UpdateAuxFilesDlg.h"
#include "sysload/WSTerminalServiceDlg.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <functional>
#include <string>

using namespace fixture;

namespace {

// A dialog whose download marks every selected unit as sent and waits for the acknowledges.
class TestLoadDlg : public CSystemLoadDlg {
public:
    // Replaces real sending, so a test decides by hand when a unit answers. The rows are marked
    // before the state moves to 6; from there the tests call SetState, SetGUSucceeded or OnTimer
    // themselves.
    BOOL OnDownload() override
    {
        ++downloads;
        for (const SystemLoadRow& row : Control().Rows())
            if (row.checked)
                Control().SetGUStatus(row.guIdNet, GU_STATUS_DOWNLOAD_SENT);
        // State 6 is entered only after the loop has marked the checked rows, so no selected row
        // is still unmarked when the state changes.
        SetState(6, nullptr);
        return TRUE;
    }
    // Nothing can be activated through this dialog; the tests that use it start work with
    // OnButtonDownload or by setting a state.
    BOOL OnActivate() override { return FALSE; }
    // Shows that one press of the button reaches OnDownload exactly once.
    int downloads = 0;
};

class SystemLoadDlgTest : public ::testing::Test {
protected:
    // Stores four units in addition to those of BuildTerritory. For unit = 2 the loop gives
    // resource 42, unit host 12, name "Unit12" and address 127.0.40.2. Resource number and unit
    // number differ by 30, and the preselection test depends on that pairing.
    void SetUp() override
    {
        BuildTerritory(db);
        const sResourceTerritory aspen = Territory(kAspen, kAlpha, kNorth, kFire);
        for (WORD unit = 1; unit <= 4; ++unit) {
            const std::string ip = "127.0.40." + std::to_string(unit);
            const std::string name = "Unit" + std::to_string(10 + unit);
            AddTerritoryResource(db, static_cast<WORD>(40 + unit), static_cast<WORD>(10 + unit), name.c_str(),
                                 ip.c_str(), unit == 4 ? RESOURCE_TYPE_WS : RESOURCE_TYPE_RADIO, aspen,
                                 RESOURCE_ON_LINE, RADIO_TYPE_NONE, kDispatchHost);
            // A resource alone gives no row in the window. The unit also needs this entry in the
            // unit store, under the same host number and address.
            db.InsertGuIntoGUDB(Unit(static_cast<WORD>(10 + unit), ip.c_str()));
        }
        // Must come from new, because CloseDialog deletes the object; a member object or smart
        // pointer would be destroyed twice.
        dialog = new TestLoadDlg;
    }
    // The window handle tells who frees the object: with a window CloseDialog does it, without one
    // nobody else would. A test that closes the dialog itself has to put a new object into the
    // pointer, since this code dereferences it.
    void TearDown() override
    {
        if (dialog->GetSafeHwnd() != NULL_HWND)
            dialog->CloseDialog();  // deletes it
        else
            delete dialog;
    }

    // The index comes from the control's rows but is also used on the list, so it fits only while
    // the list shows the rows in their own order. It is looked up again at each use because a
    // finished download reorders them.
    int RowOf(WORD unitHost) const { return dialog->Control().FindRow(Id(unitHost)); }
    // Goes through the list, as an operator's click would, so the dialog can refuse the change
    // while an operation runs.
    void Check(WORD unitHost, bool on) { dialog->GUList().SetCheck(RowOf(unitHost), on); }
    std::string StatusCell(WORD unitHost) { return dialog->GUList().GetItemText(RowOf(unitHost), SL_COL_STATUS); }
    // The picture belongs to a sub-item and has no text, so it is fetched with an LVITEM whose
    // mask asks for the image alone.
    int StatusImage(int row)
    {
        LVITEM item{};
        item.mask = LVIF_IMAGE;
        item.iItem = row;
        item.iSubItem = SL_COL_STATUS_IMAGE;
        dialog->GUList().GetItem(&item);
        return item.iImage;
    }

    // Windows are opened with a pointer to this object. TearDown closes them before the members
    // are destroyed, so the pointer stays valid for their whole life.
    CRoutingTblIterator db;
    TestLoadDlg* dialog = nullptr;
};

// Needs no fixture, as there is no database to build. The failed open leaves an object without a
// window, which therefore has to be deleted by hand at the end.
TEST(SystemLoadDlgOpen, WithoutDatabaseShowsTheInternalErrorAndCreatesNothing)
{
    // Has to exist before OpenDialog, which puts up the error box during the call.
    ScriptedMessageBoxes boxes;
    auto* dialog = new TestLoadDlg;
    EXPECT_FALSE(dialog->OpenDialog(nullptr, ResourceDBIter{}, FALSE));
    EXPECT_EQ(dialog->GetSafeHwnd(), NULL_HWND);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().request.text, "Internal Error: Can't get device info.");
    delete dialog;
}

TEST_F(SystemLoadDlgTest, ListsTheKnownUnitsOfTheFilterWithThePreselectedOneChecked)
{
    // The iterator points at resource 42, which belongs to unit 12. That is why the loop below
    // expects the mark on 12 and on no other row.
    ASSERT_TRUE(dialog->OpenDialog(&db, db.FindResourceById(Id(42)).first, TRUE));
    // Units 1 and 2 of the territory have no entry in the unit store; 11..14 have.
    ASSERT_EQ(dialog->GUList().GetItemCount(), 4);
    for (WORD unit = 11; unit <= 14; ++unit) {
        const int row = RowOf(unit);
        ASSERT_GE(row, 0) << unit;
        // The cell shows the plain number, while lookups and item data use the form that Id()
        // returns.
        EXPECT_EQ(dialog->GUList().GetItemText(row, SL_COL_UNIT_ID), std::to_string(unit));
        EXPECT_EQ(dialog->GUList().GetItemText(row, SL_COL_UNIT_IP), "127.0.40." + std::to_string(unit - 10));
        EXPECT_EQ(dialog->GUList().GetItemText(row, 4), "Aspen@");
        EXPECT_EQ(dialog->GUList().GetCheck(row) != FALSE, unit == 12) << unit;
    }
    // No unit has a link up: every unit shows off line, by its type.
    EXPECT_EQ(dialog->Control().Rows()[RowOf(11)].deviceImage, SL_IMAGE_RADIO_OFFLINE);
    // All four resources were stored as RESOURCE_ON_LINE, so that field does not decide the
    // picture. Unit 14 differs from 11 because it was added as RESOURCE_TYPE_WS.
    EXPECT_EQ(dialog->Control().Rows()[RowOf(14)].deviceImage, SL_IMAGE_WORKSTATION_OFFLINE);
    EXPECT_EQ(dialog->Control().m_nState, 0);
}

// Three units end in three ways: 12 succeeds, 11 reports an error and 13 never answers. The states
// run 6, 7, 8, 11, with the last two steps taken by calling the timer handler directly instead of
// waiting.
TEST_F(SystemLoadDlgTest, DownloadRunsToTheReportAndSortsSucceededFirst)
{
    ASSERT_TRUE(dialog->OpenDialog(&db, ResourceDBIter{}, FALSE));
    for (WORD unit : {11, 12, 13})
        Check(unit, true);
    dialog->OnButtonDownload();
    ASSERT_EQ(dialog->downloads, 1);
    // The count is taken when the button is pressed and becomes the "out of 3" of the final
    // report.
    EXPECT_EQ(dialog->Control().m_nSelected, 3);
    EXPECT_EQ(dialog->Control().m_nState, 6);
    EXPECT_EQ(StatusImage(RowOf(11)), SL_IMAGE_IN_PROGRESS);
    EXPECT_FALSE(dialog->GetDlgItem(IDC_SL_DOWNLOAD)->IsWindowEnabled());

    // While it runs the check marks hold.
    Check(14, true);
    // If the mark could change now, the checked rows would no longer agree with the 3 units
    // already counted.
    EXPECT_FALSE(dialog->GUList().GetCheck(RowOf(14)));
    Check(11, false);
    EXPECT_TRUE(dialog->GUList().GetCheck(RowOf(11)));

    dialog->SetState(7, nullptr);
    EXPECT_TRUE(dialog->GetDlgItem(IDC_SL_CANCEL_OPERATION)->IsWindowVisible());
    EXPECT_FALSE(dialog->GetDlgItem(IDC_SL_DOWNLOAD)->IsWindowVisible());
    // Leaves unit 13 in a waiting status, so that the time-out of state 8 has a unit to fail.
    dialog->Control().SetGUStatus(Id(13), GU_STATUS_DOWNLOADING);
    dialog->SetGUSucceeded(Id(12), "downloaded release");
    dialog->SetGUFailedWithError(Id(11), 1);
    EXPECT_EQ(StatusCell(12), "Completed");
    // rfind with position 0 tests the beginning only; the text that belongs to error 1 is left
    // open.
    EXPECT_EQ(StatusCell(11).rfind("Failed: ", 0), 0u);

    // The timer number equals the state it guards: 7 moves state 7 on to 8, and 8 ends state 8
    // with the report.
    dialog->OnTimer(7);
    EXPECT_EQ(dialog->Control().m_nState, 8);
    dialog->OnTimer(8);
    // One success is enough for state 11. When no unit succeeds, as in the time-out test further
    // down, the end state is 12.
    EXPECT_EQ(dialog->Control().m_nState, 11);
    std::string status;
    dialog->GetDlgItemText(IDC_SL_STATUS, status);
    EXPECT_EQ(status, "1 out of 3 units have successfully downloaded release\nOperation Completed.");
    // Unit 12 stood behind 11 before the report. Being the only success it moves to row 0, which
    // the id in the item data proves.
    EXPECT_EQ(dialog->GUList().GetItemData(0), Id(12));
    EXPECT_EQ(StatusCell(13), "Failed: no reply from GU");
    EXPECT_TRUE(dialog->GetDlgItem(IDC_SL_DOWNLOAD)->IsWindowVisible());
    EXPECT_FALSE(dialog->GetDlgItem(IDC_SL_CANCEL_OPERATION)->IsWindowVisible());
    EXPECT_TRUE(dialog->GetDlgItem(IDC_SL_SAVE)->IsWindowEnabled());
}

// The progress line is written later, from the event loop, while the text of a report is written
// during the call. The test guards the order of the two: a progress line still waiting must not
// overwrite a report.
TEST_F(SystemLoadDlgTest, UnitResultsShowTheProgressLineAndAStateChangeShowsItsTextAtOnce)
{
    ASSERT_TRUE(dialog->OpenDialog(&db, ResourceDBIter{}, FALSE));
    for (WORD unit : {11, 12, 13})
        Check(unit, true);
    dialog->OnButtonDownload();
    dialog->SetState(8, nullptr);
    for (WORD unit : {11, 12, 13})
        dialog->Control().SetGUStatus(Id(unit), GU_STATUS_DOWNLOADING);
    // Reads the control afresh at each call, so it can serve as the polled condition below.
    auto status = [&] {
        std::string text;
        dialog->GetDlgItemText(IDC_SL_STATUS, text);
        return text;
    };
    dialog->SetGUSucceeded(Id(12), "downloaded release");
    dialog->SetGUFailedWithError(Id(11), 1);
    // Polling is needed because the line appears only once events are handled. Unit 13 is still
    // downloading and so counts in the total alone.
    EXPECT_TRUE(PumpUntil(
        [&] { return status() == "Progress Status: 1 GUs completed, 1 GUs failed. Total 3 GUs selected."; }, 5000))
        << status();

    // The report right behind a unit's result: its text shows at once and stays.
    dialog->SetGUSucceeded(Id(13), "downloaded release");
    dialog->ReportFinalResult("downloaded release", -1);
    const std::string report = "2 out of 3 units have successfully downloaded release\nOperation Completed.";
    EXPECT_EQ(status(), report);
    // Gives a progress line left over from unit 13's result the time to run; the second comparison
    // would then see the report replaced.
    PumpEvents(50);
    EXPECT_EQ(status(), report);

    // A window closed with its status line still to write goes quietly.
    dialog->SetGUFailedWithError(Id(13), 2);
    dialog->CloseDialog();
    // CloseDialog has deleted the old object, so TearDown needs a new one. Pumping events
    // afterwards would expose a late write to the deleted window.
    dialog = new TestLoadDlg;
    PumpEvents(50);
}

TEST_F(SystemLoadDlgTest, AStateChangeShowsTheRowsInTheirOwnOrderAgainAfterTheOperatorSortedTheList)
{
    ASSERT_TRUE(dialog->OpenDialog(&db, ResourceDBIter{}, FALSE));
    const auto& rows = dialog->Control().Rows();
    // Compares the item data and the visible text, so a list that moved one without the other
    // counts as out of order.
    const auto shownInOrder = [&] {
        for (int i = 0; i < static_cast<int>(rows.size()); ++i)
            if (dialog->GUList().GetItemData(i) != rows[static_cast<std::size_t>(i)].guIdNet ||
                dialog->GUList().GetItemText(i, SL_COL_UNIT_ID) != rows[static_cast<std::size_t>(i)].idText)
                return false;
        return true;
    };
    dialog->SetState(0, nullptr);
    ASSERT_TRUE(shownInOrder());
    // Gives one row a text of its own, which makes the status column traceable: it must travel to
    // row 0 with its unit and back to the last row.
    dialog->SetGUStatusText(rows.back().guIdNet, "last");

    // Two clicks on "Unit ID": the list runs the other way round.
    NMLISTVIEW click{};
    // Built as the list itself would report a header click; the window handle, control id and code
    // let the dialog recognise it.
    click.hdr = NMHDR{dialog->GUList().GetSafeHwnd(), IDC_SL_GU_LIST, LVN_COLUMNCLICK};
    click.iSubItem = SL_COL_UNIT_ID;
    for (int i = 0; i < 2; ++i)
        dialog->SendMessage(WM_NOTIFY, IDC_SL_GU_LIST, reinterpret_cast<LPARAM>(&click));
    ASSERT_FALSE(shownInOrder());
    EXPECT_EQ(dialog->GUList().GetItemText(0, SL_COL_STATUS), "last");

    // The state is already 0, yet setting it again must still rewrite the rows.
    dialog->SetState(0, nullptr);
    EXPECT_TRUE(shownInOrder());
    EXPECT_EQ(dialog->GUList().GetItemText(static_cast<int>(rows.size()) - 1, SL_COL_STATUS), "last");
    // The text that the sorted list showed in row 0 has to be cleared, not merely written again at
    // the end.
    EXPECT_EQ(dialog->GUList().GetItemText(0, SL_COL_STATUS), "");
}

TEST_F(SystemLoadDlgTest, StateTimeoutFiresThroughTheWindowTimer)
{
    ASSERT_TRUE(dialog->OpenDialog(&db, ResourceDBIter{}, FALSE));
    // Shortened before state 8 is entered, because entering the state starts its timer.
    dialog->Control().m_nDownloadWaitMs = 50;
    Check(11, true);
    // The button, which does the counting in a normal run, is not pressed here, so the selection
    // is counted by hand.
    dialog->CountSelectedGUs();
    dialog->Control().SetGUStatus(Id(11), GU_STATUS_DOWNLOADING);
    dialog->SetState(8, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return dialog->Control().m_nState == 12; }, 3000));
    EXPECT_EQ(StatusCell(11), "Failed: no reply from GU");
}

// State 8 counts as running and brings up the question, and the answer IDNO keeps the window.
// State 12 is an end state, so the second OnCancel closes without asking and the box count stays
// at 1.
TEST_F(SystemLoadDlgTest, ClosingWhileRunningAsksAndNoKeepsTheWindow)
{
    ScriptedMessageBoxes boxes(IDNO);
    ASSERT_TRUE(dialog->OpenDialog(&db, ResourceDBIter{}, FALSE));
    dialog->SetState(8, nullptr);
    dialog->OnCancel();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(dialog->GetSafeHwnd(), NULL_HWND);
    dialog->SetState(12, nullptr);
    dialog->OnCancel();
    EXPECT_EQ(boxes.Count(), 1u);
    dialog = new TestLoadDlg;  // the closed one deleted itself
}

// Each window of the family is handed its answers through its link (the OMC link's slot, or the unit link's for
// the statistics) from the time it opens; once it is closed and gone, the link holds no window.
TEST_F(SystemLoadDlgTest, EachWindowIsOnItsLinkWhileOpenAndOffItOnceClosed)
{
    // Describes one window by how to open it, find it and read its link slot, so a single loop can
    // check the whole family.
    struct WindowLink {
        const char* name;
        std::function<BOOL()> open;
        // The getters return their own dialog types; std::function converts them to the common
        // base pointer, which a plain function pointer would not accept.
        std::function<CSystemLoadDlg*()> instance;
        HWND (*link)();
    };
    const ResourceDBIter none{};
    const WindowLink windows[] = {
        {"release load", [&] { return OpenReleaseLoadDlg(&db, FALSE, FALSE, nullptr, none, FALSE); },
         [] { return GetReleaseLoadDlgInstance(); }, GetReleaseLoadDlg},
        {"auxiliary files", [&] { return OpenUpdateAuxFilesDlg(&db, none, FALSE); },
         [] { return GetUpdateAuxFilesDlgInstance(); }, GetUpdateAuxFilesDlg},
        {"releases on a unit", [&] { return OpenSWLoadDBDlg(&db, none, FALSE); },
         [] { return GetSWLoadDBDlgInstance(); }, GetSWLoadDBDlg},
        {"audio key", [&] { return OpenAudioKeyDlg(&db, FALSE, nullptr, none, FALSE); },
         [] { return GetAudioKeyDlgInstance(); }, GetAudioKeyDlg},
        {"reboot", [&] { return OpenSystemRebootDlg(&db, FALSE, FALSE, nullptr, none, FALSE); },
         [] { return GetSystemRebootDlgInstance(); }, GetSystemRebootDlg},
        {"terminal service", [&] { return OpenWSTerminalServiceDlg(&db, FALSE, FALSE, nullptr, none, FALSE); },
         [] { return GetWSTerminalServiceDlgInstance(); }, GetWSTerminalServiceDlg},
        {"system parameters load", [&] { return OpenSystemParamsLoadDlg(&db, FALSE, FALSE, nullptr, none, FALSE); },
         [] { return GetSystemParamsLoadDlgInstance(); }, GetSystemParamsLoadDlg},
        {"system parameters versions", [&] { return OpenSystemParamsDBDlg(&db, none, FALSE); },
         [] { return GetSystemParamsDBDlgInstance(); }, GetSystemParamsDBDlg},
        {"move county", [&] { return OpenMoveTerrDlg(&db, none, FALSE); }, [] { return GetMoveTerrDlgInstance(); },
         GetMoveTerrDlg},
        {"radio activity statistics", [&] { return OpenRGUActivityStatisticsDlg(&db, none, FALSE); },
         [] { return GetRGUActivityStatisticsDlgInstance(); }, GetRGUActivityStatisticsDlg},
    };
    // Any box that a window raises in the loop is answered with IDOK, so the test does not wait
    // for an operator.
    ScriptedMessageBoxes boxes(IDOK);
    for (const WindowLink& window : windows) {
        SCOPED_TRACE(window.name);
        ASSERT_TRUE(window.open());
        CSystemLoadDlg* open = window.instance();
        ASSERT_NE(open, nullptr);
        ASSERT_NE(open->GetSafeHwnd(), NULL_HWND);
        EXPECT_EQ(window.link(), open->GetSafeHwnd());
        // From here on the pointer is dangling, so the checks that follow ask the getters instead.
        open->CloseDialog();
        EXPECT_EQ(window.instance(), nullptr);
        EXPECT_EQ(window.link(), NULL_HWND);
    }
}

}  // namespace
