/*
 * Checks the load control's logic without any window, by driving its methods and reading back its
 * public fields. A test fills the rows, counts the selected units and enters a state, which sets
 * the timer, progress, status text and buttons. Unit results then change the per-unit statuses,
 * and a time-out or the final report fails the waiting units and moves to state 11 or 12. The
 * selection has to be counted before a state is entered, because the timer lengths depend on it.
 * Unit ids are kept in network byte order throughout.
 */
#include "sysload/SystemLoadControl.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

namespace {

// Four units on rows 0..3 with ids 1..4, all checked, selection counted.
CSystemLoadControl FourUnits(int checked = 4)
{
    CSystemLoadControl control;
    for (int i = 0; i < 4; ++i) {
        SystemLoadRow row;
        // Stored in network order, as Id() below produces it; a host-order id would not be found
        // by the look-ups on a little-endian machine.
        row.guIdNet = htons(static_cast<std::uint16_t>(i + 1));
        row.ipText = "127.0.40." + std::to_string(i + 1);
        // Checks the leading rows: with 2, units 1 and 2 are checked and units 3 and 4 are not.
        row.checked = i < checked;
        control.Rows().push_back(row);
    }
    // These two waits go into the expected timer values of the state table, so changing them
    // changes its numbers.
    control.m_nDownloadWaitMs = 60000;
    control.m_nActivationWaitMs = 30000;
    // Has to follow the rows. Without it no unit would count as selected and the portion time
    // would be 0.
    control.CountSelectedGUs();
    return control;
}

// Turns a readable unit number into the network-order key that the control's rows and statuses
// use.
std::uint16_t Id(int host)
{
    return htons(static_cast<std::uint16_t>(host));
}

// Enters each listed state on a new control and compares everything that the entry sets. States 14
// and 15 have no row in the table.
TEST(SystemLoadControl, StateEntryTable)
{
    struct Case {
        int state;
        unsigned timerId;
        int timerMs;  // with 4 units selected: one portion of 2000 ms
        SystemLoadProgress progress;
        int progressMs;
        const char* status;  // null: the status text is left as it was
        bool downloadShown, cancelShown, downloadEnabled, progressEnabled, headerEnabled;
    };
    // The four units form one portion of 2000 ms. State 7 waits 20000 + 2000 = 22000, and state 10
    // waits the activation time of 30000 + 2000 = 32000. The bar started in state 6 runs 10000 +
    // 22000 = 32000 and the one from state 9 runs 10000 + 32000 = 42000, so each covers its
    // following state too; this is why states 7 and 10 leave the progress unchanged. States 0 and
    // 1 put the line break before the message, the others after it.
    const std::array<Case, 15> cases{{
        {0, 0, 0, SystemLoadProgress::Reset, 0, "\nmsg", true, false, true, false, true},
        {1, 0, 0, SystemLoadProgress::Reset, 0, "\nmsg", true, false, false, true, true},
        {2, 2, 5000, SystemLoadProgress::Start, 5000, nullptr, true, false, false, true, true},
        {3, 3, 5000, SystemLoadProgress::Start, 5000, "msg\nGetting version list from OMC...", true, false, false, true,
         true},
        {4, 4, 5000, SystemLoadProgress::Start, 5000, "msg\nGetting version details from OMC...", true, false, false,
         true, true},
        {5, 5, 5000, SystemLoadProgress::Start, 5000, "msg\nRemoving the version from OMC...", true, false, false, true,
         true},
        {6, 6, 10000, SystemLoadProgress::Start, 32000, "msg\nInitializing Download...", true, false, false, true,
         false},
        {7, 7, 22000, SystemLoadProgress::Unchanged, 0, "msg\nInitializing Download...", false, true, false, true,
         false},
        {8, 8, 60000, SystemLoadProgress::Start, 60000, "msg\nDownloading...", false, true, false, true, true},
        {9, 9, 10000, SystemLoadProgress::Start, 42000, "msg\nInitializing Activation...", true, false, false, true,
         false},
        {10, 10, 32000, SystemLoadProgress::Unchanged, 0, nullptr, true, false, false, true, false},
        {11, 0, 0, SystemLoadProgress::Stop, 0, "msg\nOperation Completed.", true, false, true, false, true},
        {12, 0, 0, SystemLoadProgress::Reset, 0, "msg\nOperation Failed.", true, false, true, false, true},
        {13, 13, 5000, SystemLoadProgress::Start, 5000, "msg\nGetting active encryption key from OMC...", true, false,
         false, true, true},
        {16, 16, 20000, SystemLoadProgress::Start, 50000, "msg\nMoving County...", true, false, true, false, true},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        CSystemLoadControl control = FourUnits();
        // Recognisable starting values: a state that must leave the text or the progress alone is
        // told apart from one that sets it.
        control.m_strStatus = "before";
        control.m_progress = SystemLoadProgress::Unchanged;
        control.SetState(c.state, "msg");
        EXPECT_EQ(control.m_nState, c.state);
        EXPECT_EQ(control.m_nTimerId, c.timerId);
        EXPECT_EQ(control.m_nTimerMs, c.timerMs);
        EXPECT_EQ(control.m_progress, c.progress);
        // The duration has a meaning just when the bar is started, so it is not compared for the
        // other progress values.
        if (c.progress == SystemLoadProgress::Start) {
            EXPECT_EQ(control.m_nProgressMs, c.progressMs);
        }
        EXPECT_EQ(control.m_strStatus, c.status != nullptr ? c.status : "before");
        EXPECT_EQ(control.m_fields.downloadShown, c.downloadShown);
        EXPECT_EQ(control.m_fields.cancelShown, c.cancelShown);
        EXPECT_EQ(control.m_fields.downloadEnabled, c.downloadEnabled);
        EXPECT_EQ(control.m_fields.progressEnabled, c.progressEnabled);
        EXPECT_EQ(control.m_fields.headerEnabled, c.headerEnabled);
    }
}

TEST(SystemLoadControl, PortionTimeGrowsPerTwentyUnits)
{
    // The time is 2000 ms for each started group of twenty: 20 units need one group, 21 need two
    // and so 4000, and 2000 units need 100 groups, 200000 ms. No selection gives 0.
    const std::array<std::pair<int, int>, 5> cases{{{0, 0}, {1, 2000}, {20, 2000}, {21, 4000}, {2000, 200000}}};
    for (auto [selected, ms] : cases) {
        CSystemLoadControl control;
        // The time depends on the selected count alone, so it is set directly and no rows are
        // needed.
        control.m_nSelected = selected;
        EXPECT_EQ(control.PortionTimeMs(), ms) << selected;
    }
}

TEST(SystemLoadControl, LeavingDownloadShowsDownloadAgainAndAuxFilesHideCancel)
{
    CSystemLoadControl control = FourUnits();
    // State 8 replaces Download by Cancel; entering state 11 has to undo both changes and disable
    // Cancel as well.
    control.SetState(8, nullptr);
    control.SetState(11, nullptr);
    EXPECT_TRUE(control.m_fields.downloadShown);
    EXPECT_FALSE(control.m_fields.cancelShown);
    EXPECT_FALSE(control.m_fields.cancelEnabled);

    // State 7 normally shows Cancel in place of Download. With this flag set neither button is
    // shown.
    control.m_bAuxFiles = true;
    control.SetState(7, nullptr);
    EXPECT_FALSE(control.m_fields.downloadShown);
    EXPECT_FALSE(control.m_fields.cancelShown);
}

// Time-outs: which units fail with which reason and where the operation ends.
TEST(SystemLoadControl, TimeoutsFailWaitingUnitsAndReport)
{
    struct Case {
        unsigned timer;
        std::array<int, 4> statuses;
        int endState;
        std::array<const char*, 4> rowTexts;
        const char* statusTail;
    };
    // In the first case the units in status 6 and 7 fail, for want of the OMC and of the unit
    // respectively, while the one in status 8 is still downloading, so the operation goes on in
    // state 8. In the second case nobody is left downloading and one success is enough for state
    // 11. The third has no success and ends in 12. Time-out 6 ends the whole operation with one
    // message and gives the rows no text.
    const std::array<Case, 5> cases{{
        {7,
         {6, 7, 8, 11},
         8,
         {"Failed: no reply from OMC", "Failed: no reply from GU", "", "Completed"},
         "\nDownloading..."},
        {7,
         {6, 7, 11, 12},
         11,
         {"Failed: no reply from OMC", "Failed: no reply from GU", "Completed", ""},
         "1 out of 4 units have successfully downloaded release\nOperation Completed."},
        {8,
         {8, 8, 12, 12},
         12,
         {"Failed: no reply from GU", "Failed: no reply from GU", "", ""},
         "0 out of 4 units have successfully downloaded release\nOperation Failed."},
        {10,
         {9, 10, 11, 11},
         11,
         {"Failed: no reply from OMC", "Failed: no reply from GU", "Completed", "Completed"},
         "2 out of 4 units have successfully received activation command\nOperation Completed."},
        {6, {6, 6, 6, 6}, 12, {"", "", "", ""}, "No reply from OMC server.\nOperation Failed."},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timer);
        CSystemLoadControl control = FourUnits();
        // Lets the messages name the OMC where its reply is missing; the direct mode is tested
        // separately below.
        control.m_bViaOMC = true;
        // For these operations the timer id equals the state number, so the same value enters the
        // state and later fires its time-out.
        control.SetState(static_cast<int>(c.timer), nullptr);
        for (int i = 0; i < 4; ++i) {
            // A success has its own method because it also writes the row text and adds to the
            // completed count used in the final message. The row shows "Completed", not the text
            // passed here.
            if (c.statuses[i] == GU_STATUS_SUCCEEDED)
                control.SetGUSucceeded(Id(i + 1), "x");
            else
                control.SetGUStatus(Id(i + 1), c.statuses[i]);
        }
        control.OnTimer(c.timer);
        EXPECT_EQ(control.m_nState, c.endState);
        EXPECT_EQ(control.m_strStatus, c.statusTail);
        for (int i = 0; i < 4; ++i) {
            // Ending an operation can sort the rows, so a unit is looked up by its id and not
            // expected at its old index.
            const int row = control.FindRow(Id(i + 1));
            EXPECT_EQ(control.Rows()[row].statusText, c.rowTexts[i]) << i;
        }
    }
}

// The OMC flag keeps its default here, and the same kind of time-out is then reported as a missing
// reply from the unit.
TEST(SystemLoadControl, DirectModeTimeoutBlamesTheUnit)
{
    CSystemLoadControl control = FourUnits();
    control.SetState(3, nullptr);
    control.OnTimer(3);
    EXPECT_EQ(control.m_nState, 12);
    EXPECT_EQ(control.m_strStatus, "No reply from GU.\nOperation Failed.");
    control.OnTimer(11);  // unknown event: logged only
    EXPECT_EQ(control.m_nState, 12);
}

TEST(SystemLoadControl, CompletedOperationSortsRowsByStatusImage)
{
    // Three units are checked. Unit 4 stays out of the operation, has no status image and must
    // sort last.
    CSystemLoadControl control = FourUnits(3);
    control.SetState(6, nullptr);
    control.SetGUFailedWithError(Id(1), 1);
    control.SetGUSucceeded(Id(3), "downloaded");
    EXPECT_EQ(control.m_nCompleted, 1);
    EXPECT_EQ(control.m_nFailed, 1);
    // Failed units count as progress too: (1 + 1) * 100 / 3 is 66 after integer division.
    EXPECT_EQ(control.ProgressPercent(), 66);
    EXPECT_EQ(control.m_strStatus, "Progress Status: 1 GUs completed, 1 GUs failed. Total 3 GUs selected.");
    // Row 0 is still unit 1 at this point, because the rows are sorted when the operation ends.
    EXPECT_EQ(control.Rows()[0].lastError, 1);
    control.ReportFinalResult(nullptr, -1);
    EXPECT_EQ(control.m_nState, 11);
    // succeeded, failed, in progress, then no image
    const std::array<int, 4> order{3, 1, 2, 4};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ntohs(control.Rows()[i].guIdNet), order[i]) << i;
    EXPECT_TRUE(control.m_fields.saveEnabled);
}

TEST(SystemLoadControl, UnitLookupsFollowTheRowsAndKeepTheStatusOfUnitsWithoutOne)
{
    CSystemLoadControl control = FourUnits();
    // The lowest and the highest id, neither of them in the list; a status outside the counted ones.
    control.SetGUStatus(0xFFFF, GU_STATUS_DOWNLOAD_SENT);
    control.SetGUStatus(0, 42);
    control.SetGUStatus(Id(2), GU_STATUS_DOWNLOAD_SENT);
    EXPECT_TRUE(control.HasGUStatus(0xFFFF));
    EXPECT_FALSE(control.HasGUStatus(Id(1)));
    // A unit without a status gives -1, which is also what FindRow returns for an id that has no
    // row.
    EXPECT_EQ(control.GetGUStatus(Id(1)), -1);
    EXPECT_EQ(control.FindRow(0xFFFF), -1);
    EXPECT_EQ(control.CountGUsInStatus(42), 1);
    // Units 0xFFFF and 2 are counted, although just unit 2 has a row.
    EXPECT_EQ(control.CountGUsInStatus(GU_STATUS_DOWNLOAD_SENT), 2);
    // Both units change to failed and are included in the result, but the reason can be shown only
    // in the row of unit 2.
    EXPECT_EQ(control.FailGUsInStatus(GU_STATUS_DOWNLOAD_SENT, "gone"), 2);
    EXPECT_EQ(control.GetGUStatus(0xFFFF), GU_STATUS_FAILED);
    EXPECT_EQ(control.Rows()[1].statusText, "Failed: gone");
    EXPECT_EQ(control.CountGUsInStatus(GU_STATUS_FAILED), 2);

    // Rows moved or dropped from outside: the look-ups follow them.
    EXPECT_EQ(control.FindRow(Id(3)), 2);
    // Rows() gives direct access, so the control is not told about this change. An index
    // remembered from the look-up just before would now be wrong: unit 3 has moved from row 2 to
    // row 0.
    std::swap(control.Rows()[0], control.Rows()[2]);
    EXPECT_EQ(control.FindRow(Id(3)), 0);
    EXPECT_EQ(control.FindRow(Id(1)), 2);
    control.Rows().pop_back();
    EXPECT_EQ(control.FindRow(Id(4)), -1);

    // Clearing must remove the statuses of units without a row as well, and bring the counts per
    // status back to zero.
    control.ClearGUStatus();
    EXPECT_FALSE(control.HasGUStatus(0xFFFF));
    EXPECT_EQ(control.GetGUStatus(0), -1);
    EXPECT_EQ(control.CountGUsInStatus(42), 0);
    EXPECT_EQ(control.CountGUsInStatus(GU_STATUS_FAILED), 0);
}

TEST(SystemLoadControl, FailedOperationMarksEveryCheckedRowFailed)
{
    // No unit is given a status here, so the failed image has to come from the check mark alone:
    // rows 0 and 1 get it, row 2 does not. The row selection is cleared as well.
    CSystemLoadControl control = FourUnits(2);
    control.Rows()[0].selected = true;
    control.SetState(12, "x");
    EXPECT_EQ(control.Rows()[0].statusImage, SL_IMAGE_FAILED);
    EXPECT_EQ(control.Rows()[1].statusImage, SL_IMAGE_FAILED);
    EXPECT_EQ(control.Rows()[2].statusImage, SL_IMAGE_NONE);
    EXPECT_FALSE(control.Rows()[0].selected);
}

TEST(SystemLoadControl, ChecksSnapBackWhileAnOperationRuns)
{
    CSystemLoadControl control = FourUnits(2);
    // Sets the units apart for the checks below: while state 6 runs, unit 1, which has this
    // status, may be unchecked, but unit 3, which has none, may not be checked. After state 11 the
    // same change to unit 3 is accepted.
    control.SetGUStatus(Id(1), GU_STATUS_SELECTED);
    control.SetState(6, nullptr);
    EXPECT_TRUE(control.AcceptCheckChange(0, false));
    EXPECT_FALSE(control.AcceptCheckChange(2, true));
    control.SetState(11, nullptr);
    EXPECT_TRUE(control.AcceptCheckChange(2, true));
}

TEST(SystemLoadControl, ResetFailedKeepsOnlyFailedUnits)
{
    CSystemLoadControl control;
    for (int i = 0; i < 5; ++i) {
        SystemLoadRow row;
        row.guIdNet = Id(i + 1);
        row.checked = true;
        // The image decides who is kept: units 1 to 3 succeeded and are excluded, units 4 and 5
        // failed and stay checked, so 5 - 3 = 2 remain selected.
        row.statusImage = i < 3 ? SL_IMAGE_SUCCESS : SL_IMAGE_FAILED;
        control.Rows().push_back(row);
    }
    control.CountSelectedGUs();
    // Switched on first, so that the expected hiding is a real change.
    control.m_fields.resetFailedShown = true;
    control.PrepareResetFailed();
    EXPECT_EQ(control.m_nExcluded, 3);
    EXPECT_EQ(control.m_nSelected, 2);
    EXPECT_FALSE(control.m_fields.resetFailedShown);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(control.Rows()[i].checked, i >= 3) << i;
}

TEST(SystemLoadControl, CloseQuestionPerState)
{
    const char* discard = "If you close the dialog, the status of the current operation will be discarded\n"
                          "   and can not be reviewed later.\nDo you want to proceed?";
    const char* cancel = "Are you sure you want to cancel the operation?";
    struct Case {
        int state;
        bool script;
        const char* question;
    };
    // The answer depends on state and mode together: state 8 asks in manual mode but closes
    // silently in script mode, and state 4 in script mode asks about cancelling instead. A null
    // question means that the window may close without asking.
    const std::array<Case, 8> cases{{{0, false, nullptr},
                                     {1, false, discard},
                                     {8, false, discard},
                                     {8, true, nullptr},
                                     {4, true, cancel},
                                     {13, false, nullptr},
                                     {14, false, discard},
                                     {16, false, nullptr}}};
    for (const Case& c : cases) {
        CSystemLoadControl control;
        control.m_bScriptMode = c.script;
        // Assigned directly, since the question needs just the number and none of the effects of
        // entering a state.
        control.m_nState = c.state;
        const char* q = control.CloseQuestion();
        // Comparing the char pointers would compare addresses, and a string cannot be built from
        // null, so null is replaced by a word first.
        EXPECT_EQ(q == nullptr ? std::string("none") : std::string(q),
                  c.question == nullptr ? std::string("none") : std::string(c.question))
            << c.state;
    }
}

TEST(SystemLoadControl, PortionsCoverEveryUnitOnce)
{
    // One more than 100 full portions of twenty, so the last block holds a single unit and 101
    // blocks are expected.
    std::array<std::uint16_t, 2001> ids{};
    for (std::size_t i = 0; i < ids.size(); ++i)
        ids[i] = static_cast<std::uint16_t>(i);
    std::array<std::uint16_t, SL_PORTION_SIZE> block{};
    int sent = 0;
    int blocks = 0;
    std::uint32_t expected = 0;
    while (sent < static_cast<int>(ids.size())) {
        int count = 0;
        // Returns the position to continue from and fills the block and its count. The element
        // size is passed because the source is an untyped array of records.
        const int next = CSystemLoadControl::GetNextPortion(sent, static_cast<int>(ids.size()), block.data(), &count,
                                                            ids.data(), sizeof(std::uint16_t));
        ASSERT_EQ(next, sent + count);
        // The expected value runs on across the blocks, so a unit that is skipped or sent twice is
        // noticed at once.
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(block[i], expected++);
        sent = next;
        ++blocks;
    }
    EXPECT_EQ(blocks, 101);
    // With nothing left to send, the position comes back unchanged and the count is not written;
    // -1 makes a stray write visible.
    int count = -1;
    EXPECT_EQ(CSystemLoadControl::GetNextPortion(sent, sent, block.data(), &count, ids.data(), 2), sent);
    EXPECT_EQ(count, -1);
}

}  // namespace

namespace {

sSystemLoadScriptCmd Script(unsigned char count, std::initializer_list<const char*> ips)
{
    // Zeroing the command leaves the unused entries as empty strings. The count is set separately
    // from the list, so it can claim more units than are given.
    sSystemLoadScriptCmd command{};
    command.unitCount = count;
    int i = 0;
    // Each entry has 20 bytes, and snprintf cuts longer text to 19 characters and a terminator.
    for (const char* ip : ips)
        std::snprintf(command.unitIp[i++], 20, "%s", ip);
    return command;
}

TEST(SystemLoadControl, ScriptCommandChecksTheNamedUnits)
{
    struct Case {
        sSystemLoadScriptCmd command;
        std::array<bool, 4> checked;
        bool selectAll;
    };
    // The count of 200 is far above the entries that the command holds, so it has to be limited
    // before they are read. Unit 2 must still be found, and the filled entry must match no unit.
    sSystemLoadScriptCmd unterminated = Script(200, {"127.0.40.2"});
    std::memset(unterminated.unitIp[9], '7', 20);  // no terminator in the last entry
    const std::array<Case, 3> cases{{
        {Script(SL_SCRIPT_ALL_UNITS, {}), {true, true, true, true}, true},
        {Script(2, {"127.0.40.2", "127.0.40.4"}), {false, true, false, true}, false},
        {unterminated, {false, true, false, false}, false},
    }};
    for (const Case& c : cases) {
        // Starts with nothing checked, so each check seen afterwards comes from the command.
        CSystemLoadControl control = FourUnits(0);
        control.SelectScriptUnits(c.command);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(control.Rows()[i].checked, c.checked[i]) << i;
        EXPECT_EQ(control.m_bSelectAll, c.selectAll);
        // The first row is selected in all three cases, even where its unit is not checked.
        EXPECT_TRUE(control.Rows()[0].selected);
    }
    // The message is appended to the text already there, with the named units joined by commas.
    std::string text = "x ";
    CSystemLoadControl::FormatMissingScriptUnits(Script(2, {"10.0.0.1", "10.0.0.2"}), text);
    EXPECT_EQ(text, "x Selected Gateway Units with Ip <10.0.0.1, 10.0.0.2> doesn't exist");
}

}  // namespace
