/*
 * Checks the status window that collects live alarms: its row cap, refusal of short messages,
 * deleting, closing, the performance window opened over it, and the export to a workbook. Live
 * alarms are posted to the dialog as window messages carrying the bytes and a stated length, and
 * the tests pump the message loop until they have been handled. Closing is reported to the
 * registered main window, which here merely counts the notices. Services set up globally, such as
 * the file dialog and the install folder, are put back by the test that replaced them.
 */
#include "AlarmBytes.h"
#include "database/TerritoryFixture.h"

#include "admin/GUStatisticsDlg.h"
#include "admin/KTRNStatusDlg.h"
#include "baselib/install_folders.h"
#include "comm/IniParser.h"
#include "comm/OmcMainWindow.h"
#include "database/RoutingTblIterator.h"
#include "platform/FileDialog.h"
#include "platform/Messages.h"
#include "support/DialogDriver.h"
#include "support/LogCapture.h"
#include "support/PlainWindow.h"
#include "support/RunPython.h"
#include "support/Screenshot.h"
#include "support/ScriptedMessageBoxes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

using alarms::Alarm;

// A main window that counts the status window's closing notices.
class CountingMainWindow : public CWnd {
public:
    int closedNotices = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_STATUS_WINDOW_CLOSED)
            ++closedNotices;
        // The notice is still passed on, so the base class handles messages as usual.
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// The main window is registered before the dialog exists, so a closing notice has somewhere to go.
// TearDown runs in reverse: the dialog goes first, then the registration, then the window it
// pointed to.
class StatusWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(AttachPlainWidget(m_main));
        SetOmcMainWindow(m_main.GetSafeHwnd());
        ASSERT_TRUE(m_dialog.Create(IDD_KTRN_STATUS, &m_main));
        m_dialog.ShowWindow(SW_SHOW);
    }
    void TearDown() override
    {
        m_dialog.DestroyWindow();
        SetOmcMainWindow(NULL_HWND);
        m_main.DestroyWindow();
    }

    // Posts a live alarm as the main window forwards it and waits until it is handled.
    void Post(std::vector<BYTE> message, int length = -1)
    {
        // A negative length means the real size of the message; other values let a test claim a
        // size the bytes do not have. The size is taken here because the message is moved away
        // below.
        LPARAM sent = length < 0 ? static_cast<LPARAM>(message.size()) : length;
        bool handled = false;
        PostMessageWithData(m_dialog.GetSafeHwnd(), WM_STATUS_SYSTEM_ALARM, std::move(message), sent);
        // This call is queued behind the alarm, so once it has run the alarm has been handled. The
        // flag is captured by reference, which holds because the function waits for it.
        PostWindowCall(m_dialog.GetSafeHwnd(), [&handled](CWnd&) { handled = true; });
        ASSERT_TRUE(PumpUntil([&] { return handled; }));
    }

    BOOL SaveEnabled() { return m_dialog.GetDlgItem(IDC_STATUS_SAVE)->IsWindowEnabled(); }

    CountingMainWindow m_main;
    CKTRNStatusDlg m_dialog;
};

TEST_F(StatusWindowTest, KeepsTheNewestThousandAlarms)
{
    // There is nothing to save while the list is empty.
    EXPECT_FALSE(SaveEnabled());
    const DWORD base = 1700000000;
    // The first 999 go straight into the list; the thousandth and the one after arrive as messages.
    for (int i = 0; i < CKTRNStatusDlg::kMaxRows - 1; ++i) {
        // Only the first, earliest record is marked "oldest", so its removal can be seen later.
        sAlarmRecord record =
            alarms::AsRecord({38, 0, 2, base + static_cast<DWORD>(i), 0, 0, i == 0 ? "oldest" : "alarm"});
        m_dialog.List().InsertAlarm(&record);
    }
    // This one brings the list to exactly 1000 rows, and nothing is dropped yet.
    Post(alarms::LiveAlarm({38, 0, 2, base + 4000, 0, 0, "alarm"}));
    ASSERT_EQ(m_dialog.List().GetItemCount(), CKTRNStatusDlg::kMaxRows);
    EXPECT_TRUE(SaveEnabled());
    // Alarm 1001 pushes out "oldest", so the bottom row must read "alarm" while the count stays at
    // 1000.
    Post(alarms::LiveAlarm({62, 0, 0, base + 5000, 0, 0, "newest"}));
    EXPECT_EQ(m_dialog.List().GetItemCount(), CKTRNStatusDlg::kMaxRows);
    EXPECT_EQ(m_dialog.List().GetItemText(0, 7), "newest");
    EXPECT_EQ(m_dialog.List().GetItemText(CKTRNStatusDlg::kMaxRows - 1, 7), "alarm");
    SaveScreenshot(m_dialog, "status_window");
}

TEST_F(StatusWindowTest, ShortAlarmMessagesAreAVersionMismatch)
{
    LogCapture log;
    // Three ways to be too short: 8 bytes with a matching length, 100 bytes claiming the full
    // size, and a full copy stated as 8. Both the stated length and the bytes at hand must cover a
    // whole record.
    std::vector<BYTE> full = alarms::LiveAlarm({38});
    Post(std::vector<BYTE>(full.begin(), full.begin() + 8));
    // A length that claims the whole record over a copy that does not hold it is refused as well.
    Post(std::vector<BYTE>(full.begin(), full.begin() + 100), SYSTEM_ALARM_MESSAGE_SIZE);
    Post(full, 8);
    EXPECT_EQ(m_dialog.List().GetItemCount(), 0);
    EXPECT_TRUE(log.Has("Version of system alarms or notifications does't match current ACP version."));
    EXPECT_TRUE(log.Has("Use newer OMC version."));
    EXPECT_FALSE(SaveEnabled());
}

TEST_F(StatusWindowTest, DeleteRemovesTheSelectedRowsAndSelectsTheNextOne)
{
    for (int i = 0; i < 4; ++i)
        Post(alarms::LiveAlarm({38, 0, 2, 1700000000u + static_cast<DWORD>(i), 0, 0, std::to_string(i)}));
    CAlarmsListCtrl& list = m_dialog.List();
    // Rows top to bottom: 3 2 1 0. The last row selected: Delete selects row 0, then removes the last row.
    list.SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
    // The key press is meant for the list, so the list takes the focus first.
    list.SetFocus();
    PressKey(list, 0x01000007 /* Qt::Key_Delete */);
    // Waits for the row to go by pumping messages instead of assuming that the key press is
    // handled at once.
    ASSERT_TRUE(PumpUntil([&] { return list.GetItemCount() == 3; }));
    EXPECT_EQ(list.GetItemText(0, 7), "3");
    EXPECT_EQ(list.GetItemText(2, 7), "1");
    // With nothing below the deleted row, the selection wraps to the top.
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 0);

    // Deleting a full selection must end with an empty list, and the Save button is disabled
    // again.
    for (int row = 0; row < list.GetItemCount(); ++row)
        list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    PressKey(list, 0x01000007);
    ASSERT_TRUE(PumpUntil([&] { return list.GetItemCount() == 0; }));
    EXPECT_FALSE(SaveEnabled());
}

TEST_F(StatusWindowTest, ClosingTellsTheMainWindow)
{
    ClickButton(m_dialog, IDCANCEL);
    ASSERT_TRUE(PumpUntil([&] { return m_main.closedNotices == 1; }));
    // Cancel hides the window as well as sending the notice.
    EXPECT_FALSE(m_dialog.IsWindowVisible());
}

// The performance window over the status window's list: made once, owned by the status window, and refilled from
// the list on every use.
TEST_F(StatusWindowTest, GUsPerformanceIsOneWindowOverTheAlarmList)
{
    CRoutingTblIterator db;
    fixture::BuildTerritory(db);
    const DWORD start = 1700000000;
    // Unit 1 is off line from 600 to 900 seconds. The alarms at 0 and 3600 carry unit 0 and set
    // the measured interval of 3600.
    for (const Alarm& alarm : std::vector<Alarm>{{38, 0, 2, start, 0, 0},
                                                 {62, 0, 0, start + 600, 1, 0},
                                                 {73, 0, 2, start + 900, 1, 0},
                                                 {38, 0, 2, start + 3600, 0, 0}}) {
        sAlarmRecord record = alarms::AsRecord(alarm);
        m_dialog.List().InsertAlarm(&record);
    }
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDYES);  // the reported units only
    m_dialog.ShowGUsPerformance();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().request.caption, "GU Performance");
    // The test gets hold of the performance window through the question it asks, since that window
    // owns the message box. The cast then proves its type.
    const HWND shown = boxes.Last().request.owner;
    auto* performance = dynamic_cast<GUStatisticsDlg*>(CWnd::FromHandle(shown));
    ASSERT_NE(performance, nullptr);
    EXPECT_EQ(performance->GetParent(), &m_dialog);
    EXPECT_TRUE(performance->IsWindowVisible());
    ASSERT_EQ(performance->List().GetItemCount(), 1);
    EXPECT_EQ(performance->List().GetCellText(0, 0), "1");
    EXPECT_EQ(performance->MeasuredInterval(), 3600);

    boxes.Answer(IDNO);  // every unit of the database
    m_dialog.ShowGUsPerformance();
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Last().request.owner, shown) << "the same window again";
    // Two rows, not three: the list was emptied before it was filled again.
    EXPECT_EQ(performance->List().GetItemCount(), 2);
}

// Stands in for the user by accepting the proposed file name unchanged. It keeps the requests so
// that the proposed path can be checked afterwards.
class SaveAsProposed : public IFileDialogService {
public:
    std::vector<FileDialogRequest> requests;
    FileDialogAnswer Show(const FileDialogRequest& request) override
    {
        requests.push_back(request);
        return {IDOK, request.fileName};
    }
};

// The export lands under Reports with the state name, and texts that look like formulas stay texts.
TEST_F(StatusWindowTest, SaveToFileWritesTheRowsAsDataReadBackIndependently)
{
    std::filesystem::path install = std::filesystem::path(TestOutputDir()) / "status_window_install";
    // Removes what an earlier run left, so an old workbook cannot make the test pass.
    std::filesystem::remove_all(install);
    std::filesystem::create_directories(install);
    // The reader captures a local path by reference, and the settings below are a local as well.
    // Both are therefore unhooked before the test ends.
    SetInstallFolderReader([&] { return install.string(); });
    IniParser settings;
    settings.SetStateName("Nordvale");
    SetIniParser(&settings);
    auto dialogs = std::make_shared<SaveAsProposed>();
    auto previous = SetFileDialogService(dialogs);
    // A spreadsheet could take texts starting with "=" or "+" for formulas, so these two must come
    // back as plain strings.
    Post(alarms::LiveAlarm({38, 0, 2, 1700000000, 0, 0, "=HYPERLINK(\"x\")"}));
    Post(alarms::LiveAlarm({62, 0, 0, 1700000100, 0, 0, "+1-2"}));
    ClickButton(m_dialog, IDC_STATUS_SAVE);
    // Everything global is put back before the first ASSERT, because a failing ASSERT leaves the
    // test at once and would skip any later clean-up.
    SetFileDialogService(previous);
    SetIniParser(nullptr);
    SetInstallFolderReader(nullptr);

    ASSERT_EQ(dialogs->requests.size(), 1u);
    std::filesystem::path expected = install / "Reports" / "SystemStatus_Nordvale.xlsx";
    EXPECT_EQ(dialogs->requests[0].fileName, expected.string());
    // The workbook is read by openpyxl, not by the code that wrote it. Row 1 holds the headings
    // and is skipped, and a data type of "s" marks a string cell.
    std::string read = RunPython("import sys, openpyxl\n"
                                 "sheet = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                                 "for row in sheet.iter_rows(min_row=2):\n"
                                 "    print(row[0].value, '|', row[7].value, '|', row[7].data_type)\n",
                                 expected.string());
    // The rows keep the list's order, newest first, so the second alarm posted comes out first.
    EXPECT_EQ(read, "GU Disconnected | +1-2 | s\nGateway Unit Added | =HYPERLINK(\"x\") | s\n");
}

}  // namespace
