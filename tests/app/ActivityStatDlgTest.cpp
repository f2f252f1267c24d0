/*
 * Runs the radio activity statistics dialog in its modal loop and feeds it hand-built replies. The
 * first reply is set before the dialog opens, and later ones are posted to its window, where they
 * are merged with the rows already shown. The tests follow the values through to the list cells,
 * the refresh timer, the status line and the saved workbook. The timer stops when a request goes
 * out and starts again when a reply comes, even a bad one, so the order of ticks and replies
 * matters.
 */
#include "AppTestSupport.h"

#include "app/ActivityStatDlg.h"
#include "baselib/install_folders.h"
#include "comm/IniParser.h"
#include "comm/UnitLinkState.h"
#include "platform/FileDialog.h"
#include "platform/Messages.h"
#include "platform/WindowTimers.h"
#include "support/DialogDriver.h"
#include "support/LogCapture.h"
#include "support/MouseDriver.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

namespace {

// The values of one port as they go into a reply. The index counts from zero, while the list shows
// it plus one.
struct Port {
    int index = 0;
    std::string name;
    DWORD pttPeriod = 0, pttTotal = 0, pttMax = 0;
    DWORD audioPeriod = 0, audioTotal = 0, audioMax = 0;
};

// Writes the high byte first with shifts of 24, 16, 8 and 0, whatever the byte order of the
// machine: 0x11223344 becomes 11 22 33 44.
void PutNetU32(std::vector<BYTE>& bytes, std::size_t at, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<BYTE>(value >> (24 - 8 * i));
}

// A 966-byte reply with the ports in order; count overrides the port count written at offset 28.
std::vector<BYTE> Reply(const std::vector<Port>& ports, int count = -1)
{
    std::vector<BYTE> bytes(RADIO_ACTIVITY_STAT_REPLY_SIZE, 0);
    bytes[0] = GU_STATISTICS_GRP;
    bytes[1] = RADIO_ACTIVITY_STAT;
    bytes[2] = 3;
    PutNetU32(bytes, 8, 0x11223344);
    // A negative count means the true number of ports. Another value lets a test claim more ports
    // than the message holds, such as 9 or 65535.
    int written = count < 0 ? static_cast<int>(ports.size()) : count;
    bytes[28] = static_cast<BYTE>(written >> 8);
    bytes[29] = static_cast<BYTE>(written);
    // Stops at eight because the buffer ends there: 30 + 8 * 117 = 966 bytes.
    for (std::size_t i = 0; i < ports.size() && i < 8; ++i) {
        std::size_t at = 30 + 117 * i;
        const Port& port = ports[i];
        bytes[at] = static_cast<BYTE>(port.index);
        // No terminator is written; the zeros already in the buffer provide it. The name field
        // runs from at + 4 to at + 84, so a name of 81 characters fills it and leaves no end.
        std::copy(port.name.begin(), port.name.end(), bytes.begin() + static_cast<long>(at + 4));
        PutNetU32(bytes, at + 85, port.pttPeriod);
        PutNetU32(bytes, at + 89, port.pttTotal);
        PutNetU32(bytes, at + 93, port.pttMax);
        // A marker in a field that has no column. If a reader took its numbers from the wrong
        // offset, this value would turn up in a row.
        PutNetU32(bytes, at + 97, 0xDEADBEEF);  // not shown
        PutNetU32(bytes, at + 101, port.audioPeriod);
        PutNetU32(bytes, at + 105, port.audioTotal);
        PutNetU32(bytes, at + 109, port.audioMax);
        PutNetU32(bytes, at + 113, 0xDEADBEEF);
    }
    return bytes;
}

// Every row as its eleven cells joined by '|'.
std::vector<std::string> Rows(CActivityStatDlg& dialog)
{
    std::vector<std::string> rows;
    CListCtrlManager& list = dialog.List();
    for (int row = 0; row < list.GetItemCount(); ++row) {
        std::string text;
        for (int column = 0; column < CActivityStatDlg::kColumnCount; ++column)
            text += (column ? "|" : "") + list.GetCellText(row, column);
        rows.push_back(text);
    }
    return rows;
}

std::string StatusText(CActivityStatDlg& dialog)
{
    CWnd* status = dialog.GetDlgItem(IDC_ACTIVITY_STATUS);
    // The substitute text tells a missing control apart from one whose text is empty.
    return status ? status->GetWindowText() : std::string("<none>");
}

const char* const kRefreshing = "Statistics refresh is in progress (occurs every minute) ...";

class ActivityStatDlgTest : public ::testing::Test {
protected:
    // Opens the dialog with first, runs script inside its modal loop and closes it with Close.
    void RunDialog(const std::vector<BYTE>& first, const std::function<void()>& script)
    {
        // Only a pointer is passed. The bytes stay valid while the dialog is open, because the
        // caller's reply lives until RunDialog returns.
        dialog.SetStatistics(first.data());
        INT_PTR result = RunModal(dialog, [&] {
            script();
            ClickButton(dialog, IDCANCEL);
        });
        // The Close button has the id IDCANCEL, yet the dialog ends with IDOK.
        EXPECT_EQ(result, IDOK);
    }
    // Posts the reply as a window message and handles it before returning, so the caller can check
    // the rows straight away. It needs an open dialog, so call it from a script given to
    // RunDialog.
    void Deliver(const std::vector<BYTE>& reply)
    {
        ASSERT_TRUE(PostMessageWithData(dialog.GetSafeHwnd(), WM_ACTIVITY_STAT_REPLY, reply, 0));
        PumpEvents(0);
    }
    // Gives 0 when the timer is not running, which is how the tests see that the refresh has
    // stopped.
    UINT RefreshPeriod() { return GetWindowTimerElapse(dialog.GetSafeHwnd(), CActivityStatDlg::kRefreshTimer); }

    // Declared before the dialog so that it outlives it; the dialog's refresh requests arrive here
    // as commands.
    apptest::CommandWindow mainWindow;
    CActivityStatDlg dialog;
};

// Shown as port 1 with averages of total over period: 10 / 5 = 2.000000 and 4 / 5 = 0.800000.
const Port kNorth{0, "North", 5, 10, 3, 5, 4, 1};

TEST_F(ActivityStatDlgTest, RepliesMergeIntoTheRows)
{
    struct Step {
        std::vector<Port> ports;
        std::vector<std::string> rows;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // A last-minute cell is the new total minus the previous one: 10 then 12 shows 2, and 12 again
    // shows 0. A fall from 10 to 2 shows N/A, and the following 5 shows 5 - 2 = 3. Averages are
    // worked out anew from the reply, as in 12 / 7 = 1.714286, and a period of 0 gives 0 instead
    // of a division by zero.
    const std::vector<Case> cases = {
        {"the first fill shows N/A in both last-minute columns; a period of 0 averages 0",
         {{{kNorth, {1, "South", 0, 7, 2, 0, 0, 0}},
           {"1|North|5|10|N/A|2.000000|3|4|N/A|0.800000|1", "2|South|0|7|N/A|0.000000|2|0|N/A|0.000000|0"}}}},
        {"later replies show the increase since the previous one",
         {{{kNorth}, {"1|North|5|10|N/A|2.000000|3|4|N/A|0.800000|1"}},
          {{{0, "North", 6, 12, 3, 6, 9, 5}}, {"1|North|6|12|2|2.000000|3|9|5|1.500000|5"}},
          {{{0, "North", 7, 12, 3, 7, 9, 5}}, {"1|North|7|12|0|1.714286|3|9|0|1.285714|5"}}}},
        {"a total that went down shows N/A, the next increase counts from the lower total",
         {{{kNorth}, {"1|North|5|10|N/A|2.000000|3|4|N/A|0.800000|1"}},
          {{{0, "North", 1, 2, 2, 1, 6, 1}}, {"1|North|1|2|N/A|2.000000|2|6|2|6.000000|1"}},
          {{{0, "North", 2, 5, 2, 2, 6, 1}}, {"1|North|2|5|3|2.500000|2|6|0|3.000000|1"}}}},
        {"a port missing from a reply loses its row; a port that comes back is new at the end",
         {{{kNorth, {7, "Harbour", 1, 1, 1, 1, 1, 1}},
           {"1|North|5|10|N/A|2.000000|3|4|N/A|0.800000|1", "8|Harbour|1|1|N/A|1.000000|1|1|N/A|1.000000|1"}},
          {{{7, "Harbour", 2, 4, 1, 2, 1, 1}}, {"8|Harbour|2|4|3|2.000000|1|1|0|0.500000|1"}},
          {{{0, "North", 6, 11, 3, 6, 4, 1}, {7, "Harbour", 3, 6, 1, 3, 2, 1}},
           {"8|Harbour|3|6|2|2.000000|1|2|1|0.666667|1", "1|North|6|11|N/A|1.833333|3|4|N/A|0.666667|1"}}}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // The same dialog object is reopened for each case, so the N/A cells of the first step
        // also show that no totals are carried over from the previous run.
        RunDialog(Reply(each.steps[0].ports), [&] {
            EXPECT_EQ(Rows(dialog), each.steps[0].rows);
            // Starts at 1 because the reply of step 0 has already opened the dialog.
            for (std::size_t step = 1; step < each.steps.size(); ++step) {
                SCOPED_TRACE(step);
                Deliver(Reply(each.steps[step].ports));
                EXPECT_EQ(Rows(dialog), each.steps[step].rows);
            }
        });
    }
}

// The previous total is handed over as cell text. In the last check "-2147483646" is 0x80000002 as
// 32 bits, so 0x80000005 is 3 above it; a signed reading of the text against the unsigned total
// would go wrong.
TEST_F(ActivityStatDlgTest, LastMinuteTextComparesTotalsUnsigned)
{
    EXPECT_EQ(CActivityStatDlg::LastMinuteText(12, "10"), "2");
    // With no previous number to subtract, the whole total counts as the increase.
    EXPECT_EQ(CActivityStatDlg::LastMinuteText(12, "N/A"), "12");
    EXPECT_EQ(CActivityStatDlg::LastMinuteText(9, "10"), "N/A");
    // Totals above 2^31 print negative with %d and still compare as the unsigned counters they are.
    EXPECT_EQ(CActivityStatDlg::LastMinuteText(0x80000005u, "-2147483646"), "3");
}

TEST_F(ActivityStatDlgTest, ABadReplyIsLoggedAndDroppedAndTheRefreshGoesOn)
{
    struct Case {
        const char* name;
        std::function<std::vector<BYTE>()> reply;
        const char* logged;
    };
    // The count has to be checked before the entries are walked, since 9 or 65535 of them would
    // reach past the 966 bytes. In the last case entry 0 is good and entry 1 is bad.
    const std::vector<Case> cases = {
        {"nine ports", [] { return Reply({kNorth}, 9); }, "port count 9 is above 8"},
        {"a count far past the message", [] { return Reply({kNorth}, 0xFFFF); }, "port count 65535 is above 8"},
        {"a port name without its end",
         [] {
             return Reply({kNorth, {1, std::string(81, 'x'), 1, 1, 1, 1, 1, 1}});
         },
         "the name of port entry 1 has no end within its 81 bytes"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        LogCapture log;
        RunDialog(Reply({kNorth}), [&] {
            EXPECT_EQ(RefreshPeriod(), CActivityStatDlg::kRefreshMs);
            // Stopped by hand so that the period found after the reply proves that handling a bad
            // reply starts the timer again.
            dialog.KillTimer(CActivityStatDlg::kRefreshTimer);
            Deliver(each.reply());
            // The reply is dropped as a whole. Had the good North entry been merged before the bad
            // one was found, its last-minute cells would read 0 and not N/A.
            EXPECT_EQ(Rows(dialog), std::vector<std::string>{"1|North|5|10|N/A|2.000000|3|4|N/A|0.800000|1"});
            EXPECT_EQ(RefreshPeriod(), CActivityStatDlg::kRefreshMs);
            EXPECT_EQ(StatusText(dialog), kRefreshing);
        });
        // The capture is new for each case, so this is exactly one error for one bad reply.
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_EQ(log.Errors()[0],
                  std::string("CActivityStatDlg::FillStatisticsList: statistics reply dropped: ") + each.logged);
    }
    // A bad first reply opens an empty list with its columns.
    LogCapture log;
    RunDialog(Reply({kNorth}, 9), [&] {
        EXPECT_EQ(dialog.List().GetItemCount(), 0);
        EXPECT_EQ(dialog.List().GetColumnNum(), CActivityStatDlg::kColumnCount);
    });
    EXPECT_EQ(log.Errors().size(), 1u);
}

TEST_F(ActivityStatDlgTest, TheRefreshCycleAsksTheMainWindowEveryMinuteUntilTheUnitFallsSilent)
{
    // Stands for a request still waiting for its answer, so that the reset to 0 on closing can be
    // seen.
    SetActivityStatSeqNum(77);
    RunDialog(Reply({kNorth}), [&] {
        EXPECT_EQ(RefreshPeriod(), CActivityStatDlg::kRefreshMs);
        EXPECT_EQ(StatusText(dialog), kRefreshing);
        // The period ends: one request through the main window's command, no timer until the reply.
        SendMessage(dialog.GetSafeHwnd(), WM_TIMER, CActivityStatDlg::kRefreshTimer, 0);
        // Waits for the command to come through the message loop, so the check does not depend on
        // it being delivered during the tick.
        EXPECT_TRUE(PumpUntil([&] { return mainWindow.commands.size() == 1; }));
        EXPECT_EQ(mainWindow.commands[0], ID_RADIO_ACTIVITY_STATISTICS);
        // Both the window's timer and the dialog's own record of it are cleared, so no second
        // request can go out while the first is unanswered.
        EXPECT_EQ(RefreshPeriod(), 0u);
        EXPECT_EQ(dialog.RefreshTimer(), 0u);
        Deliver(Reply({{0, "North", 6, 12, 3, 6, 4, 1}}));
        EXPECT_EQ(RefreshPeriod(), CActivityStatDlg::kRefreshMs);
        // The next request goes unanswered.
        SendMessage(dialog.GetSafeHwnd(), WM_TIMER, CActivityStatDlg::kRefreshTimer, 0);
        // Called directly, in place of whatever notices the silence. It leaves the timer off and
        // the last known rows on screen.
        dialog.ShowNoReplyFromGU();
        EXPECT_EQ(StatusText(dialog), "No Reply from GU");
        EXPECT_EQ(RefreshPeriod(), 0u);
        EXPECT_EQ(Rows(dialog), std::vector<std::string>{"1|North|6|12|2|2.000000|3|4|0|0.666667|1"});
        // Lets the second request reach the main window before it is counted.
        PumpEvents(0);
        EXPECT_EQ(mainWindow.commands.size(), 2u);
    });
    // Closing forgets the pending request.
    EXPECT_EQ(GetActivityStatSeqNum(), 0u);
    EXPECT_EQ(RefreshPeriod(), 0u);
}

TEST_F(ActivityStatDlgTest, AClickOnTheTotalTitleSortsTheRowsByNumber)
{
    // The totals 100, 9 and 20 tell the two orders apart: sorted as text they would read 100, 20,
    // 9.
    RunDialog(Reply({{0, "A", 1, 100, 1, 1, 1, 1}, {1, "B", 1, 9, 1, 1, 1, 1}, {2, "C", 1, 20, 1, 1, 1, 1}}), [&] {
        CHeaderCtrl* header = dialog.List().GetHeaderCtrl();
        ASSERT_NE(header, nullptr);
        RECT rect;
        header->GetItemRect(3, &rect);
        // Clicks the middle of the title, away from the dividers at its edges, where a press would
        // resize the column.
        ASSERT_TRUE(ClickAt(*header, POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}));
        PumpEvents();
        std::vector<std::string> totals;
        for (int row = 0; row < dialog.List().GetItemCount(); ++row)
            totals.push_back(dialog.List().GetCellText(row, 3));
        EXPECT_EQ(totals, (std::vector<std::string>{"9", "20", "100"}));
    });
}

// Accepts the proposed file name unchanged, as an operator who just presses Save, and keeps the
// request so that the proposal can be checked.
class ScriptedFileDialogs : public IFileDialogService {
public:
    std::vector<FileDialogRequest> requests;
    FileDialogAnswer Show(const FileDialogRequest& request) override
    {
        requests.push_back(request);
        return {IDOK, request.fileName};
    }
};

TEST_F(ActivityStatDlgTest, SaveToFileWritesTheListUnderReportsReadBackIndependently)
{
    std::filesystem::path install = std::filesystem::path(TestOutputDir()) / "activity_stat_install";
    std::filesystem::remove_all(install);
    std::filesystem::create_directories(install);
    // The reader captures install by reference, so it has to be removed again before this function
    // ends.
    SetInstallFolderReader([&] { return install.string(); });
    IniParser settings;
    settings.SetStateName("Nordvale");
    SetIniParser(&settings);
    auto dialogs = std::make_shared<ScriptedFileDialogs>();
    auto previous = SetFileDialogService(dialogs);

    // The comma and the quotes in the name would split or alter a cell if the rows passed through
    // unquoted separated text.
    RunDialog(Reply({kNorth, {1, "South, \"Pier\"", 0, 7, 2, 0, 0, 0}}),
              [&] { ClickButton(dialog, IDC_ACTIVITY_SAVE); });

    // The globals are put back before the first ASSERT, which returns on failure and would
    // otherwise leave the parser pointer aimed at a local that is gone.
    SetFileDialogService(previous);
    SetIniParser(nullptr);
    SetInstallFolderReader(nullptr);
    ASSERT_EQ(dialogs->requests.size(), 1u);
    std::filesystem::path expected = install / "Reports" / "Radio Activity Statistics_Nordvale.xlsx";
    EXPECT_EQ(dialogs->requests[0].fileName, expected.string());
    // The workbook is opened with a different library from the one that wrote it, so a mistake
    // shared by writer and reader cannot hide. Empty cells print as empty text.
    std::string read = apptest::RunPython("import sys, openpyxl\n"
                                          "book = openpyxl.load_workbook(sys.argv[1])\n"
                                          "for row in book.worksheets[0].iter_rows(values_only=True):\n"
                                          "    print('|'.join('' if v is None else str(v) for v in row))\n",
                                          expected.string());
    EXPECT_EQ(read, "Radio Port|Radio Name|Sample  Period (min)|PTT Press Total|PTT Press Total for last minute|"
                    "PTT Press Average per minute|PTT Press Max per minute|Audio Recognition Total|"
                    "Audio Recognition Total for last minute|Audio Recognition Average per minute|"
                    "Audio Recognition Max per minute\n"
                    "1|North|5|10|N/A|2.000000|3|4|N/A|0.800000|1\n"
                    "2|South, \"Pier\"|0|7|N/A|0.000000|2|0|N/A|0.000000|0\n");
}

TEST_F(ActivityStatDlgTest, AStateNameFromTheOmcCannotLeadTheProposedFileOutOfReports)
{
    std::filesystem::path install = std::filesystem::path(TestOutputDir()) / "activity_stat_hostile_state";
    std::filesystem::remove_all(install);
    std::filesystem::create_directories(install);
    SetInstallFolderReader([&] { return install.string(); });
    auto dialogs = std::make_shared<ScriptedFileDialogs>();
    auto previous = SetFileDialogService(dialogs);
    struct Case {
        const char* state;
        const char* proposed;
    };
    // Slashes, backslashes, control characters and double dots become underscores, one for each
    // character: "../../" gives six, after the one that follows "Statistics". A single dot, as in
    // "St. Anne", and the space stay.
    const Case cases[] = {
        {"../../etc/passwd", "Radio Activity Statistics_______etc_passwd.xlsx"},
        {"North\\..\\South", "Radio Activity Statistics_North____South.xlsx"},
        {"Line\nbreak\tand\x7f", "Radio Activity Statistics_Line_break_and_.xlsx"},
        {"St. Anne", "Radio Activity Statistics_St. Anne.xlsx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        IniParser settings;
        settings.SetStateName(c.state);
        SetIniParser(&settings);
        // Emptied for each state so that the count of one and the element at 0 belong to this
        // case.
        dialogs->requests.clear();
        RunDialog(Reply({kNorth}), [&] { ClickButton(dialog, IDC_ACTIVITY_SAVE); });
        // The parser object ends with this pass of the loop, so the global pointer is cleared
        // first.
        SetIniParser(nullptr);
        ASSERT_EQ(dialogs->requests.size(), 1u);
        EXPECT_EQ(dialogs->requests[0].fileName, (install / "Reports" / c.proposed).string());
    }
    SetFileDialogService(previous);
    SetInstallFolderReader(nullptr);
}

TEST_F(ActivityStatDlgTest, Screenshot)
{
    std::vector<Port> ports = {kNorth,
                               {1, "South Pier", 60, 421, 14, 60, 388, 12},
                               {2, "Fire Dispatch 2", 60, 75, 6, 60, 71, 5},
                               {5, "Harbour Patrol", 0, 0, 0, 0, 0, 0}};
    RunDialog(Reply(ports), [&] {
        // The total rises from 421 to 430, so the last-minute cell of row 1 must show 9. The other
        // totals stay the same, apart from the audio total of this port.
        ports[1].pttTotal = 430;
        ports[1].audioTotal = 395;
        Deliver(Reply(ports));
        ASSERT_EQ(dialog.List().GetItemCount(), 4);
        EXPECT_EQ(dialog.List().GetCellText(1, 4), "9");
        dialog.List().SetFocus();
        PumpEvents(50);
        // SaveScreenshot returns text that is empty when nothing was saved.
        EXPECT_FALSE(SaveScreenshot(dialog, "activity_statistics").empty());
    });
}

}  // namespace
