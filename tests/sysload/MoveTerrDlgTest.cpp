// The move-county window fed with the OMC's reports and the units' results: rows from the reports (later reports
// above earlier ones), refused units, the empty county, stale sequence numbers, the close that waits for the
// reports, and the end with its box and the main window's data reload.
#include "database/TerritoryFixture.h"

#include "comm/OmcMainWindow.h"
#include "comm/OmcMessages.h"
#include "comm/TerritoryRequests.h"
#include "database/RoutingTblIterator.h"
#include "platform/Messages.h"
#include "support/DialogDriver.h"
#include "support/LogCapture.h"
#include "support/ScriptedMessageBoxes.h"
#include "sysload/MoveTerrDlg.h"
#include "sysload/UnitRequests.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <string>
#include <vector>

using namespace fixture;

namespace {

// A unit entry: id, the address least significant byte first, PSAP, error code.
struct Entry {
    // Held in host order; the builders write it to the message in network order.
    WORD unit;
    // Not owned: the string must live until Report has been called with the entry.
    const char* ip;
    // 0 is a unit that took the command; the tests use -3 for one that refused it.
    signed char error = 0;
};

// Builds the OMC's report: a head of 80 bytes, then 16 bytes per entry, so two entries give 112
// bytes. The total is passed apart from the entries, since a county may be spread over several
// reports: two entries with a total of 3 leave one still to come.
std::vector<BYTE> Report(DWORD sequence, signed char status, const std::vector<Entry>& entries, int total)
{
    std::vector<BYTE> report(static_cast<std::size_t>(MOVE_COUNTY_REPORT_HEAD + 16 * entries.size()), 0);
    report[0] = 15;
    report[1] = 23;
    // The sequence number goes in host order, while the two counts below are in network order.
    WriteHost32(report.data() + 24, sequence);
    report[75] = static_cast<BYTE>(status);
    WriteNet16(report.data() + 76, static_cast<std::uint16_t>(entries.size()));
    WriteNet16(report.data() + 78, static_cast<std::uint16_t>(total));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        BYTE* entry = report.data() + MOVE_COUNTY_REPORT_HEAD + 16 * i;
        WriteNet16(entry, entries[i].unit);
        WriteHost32(entry + 2, ntohl(inet_addr(entries[i].ip)));
        const WORD psap = Id(kAspen);
        std::memcpy(entry + 6, &psap, 2);
        entry[8] = static_cast<BYTE>(entries[i].error);
    }
    return report;
}

// Builds one unit's own result, told from the OMC's report by its second byte, 22 instead of 23. A
// result of 0 is a success; the negative one used below makes the unit count as failed.
std::vector<BYTE> Result(DWORD sequence, WORD unit, signed char result)
{
    std::vector<BYTE> message(48, 0);
    message[0] = 15;
    message[1] = 22;
    WriteHost32(message.data() + 24, sequence);
    WriteNet16(message.data() + 32, unit);
    message[40] = static_cast<BYTE>(result);
    return message;
}

// Opens the window on the test territory and feeds it by hand. The database is a member of the
// fixture, so it outlives the window, which TearDown closes first.
class MoveTerrDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildTerritory(db);
        SetMoveCountySeqNum(1);
        // Read back instead of taken as 1, so the messages built by the tests carry the number the
        // program really awaits.
        sequence = GetMoveCountySeqNum();
        ASSERT_TRUE(OpenMoveTerrDlg(&db, ResourceDBIter{}, FALSE));
        // The fixture does not own the window; the pointer holds until CloseMoveTerrDlg, after
        // which the instance getter must give null.
        dialog = GetMoveTerrDlgInstance();
        ASSERT_NE(dialog, nullptr);
    }
    void TearDown() override
    {
        CloseMoveTerrDlg();
        EXPECT_EQ(GetMoveTerrDlgInstance(), nullptr);
        // The awaited number outlives the window, so it is put back to 0 for the next test.
        SetMoveCountySeqNum(0);
    }
    // SendMessage returns after the window has handled the report, so the test can check at once,
    // and the structure, which just points to the caller's bytes, may live on the stack.
    void Feed(const std::vector<BYTE>& report)
    {
        const sReceivedMsg received{reinterpret_cast<const char*>(report.data()), static_cast<int>(report.size())};
        dialog->SendMessage(WM_MOVE_COUNTY_REPORT, 0, reinterpret_cast<LPARAM>(&received));
    }
    // Results take the posted way instead: the message waits in the queue until PumpEvents hands
    // it to the window, so without the pump the checks would see the state before it.
    void Post(const std::vector<BYTE>& result)
    {
        PostMessageWithData(dialog->GetSafeHwnd(), WM_MOVE_COUNTY, result, 0);
        PumpEvents(0);
    }
    std::string Status()
    {
        std::string text;
        dialog->GetDlgItemText(IDC_SL_STATUS, text);
        return text;
    }

    CRoutingTblIterator db;
    CMoveTerrDlg* dialog = nullptr;
    DWORD sequence = 0;
};

TEST_F(MoveTerrDlgTest, OpensHiddenAndShowsWithTheFirstReport)
{
    EXPECT_FALSE(dialog->IsWindowVisible());
    // Two entries against a total of 3 keep the window waiting for a further report, which is why
    // Cancel is disabled and WM_CLOSE has no effect below.
    Feed(Report(sequence, 0, {{21, "127.0.42.1"}, {22, "127.0.42.2"}}, 3));
    EXPECT_TRUE(dialog->IsWindowVisible());
    ASSERT_EQ(dialog->GUList().GetItemCount(), 2);
    EXPECT_EQ(dialog->GUList().GetItemText(0, SL_COL_UNIT_ID), "21");
    EXPECT_EQ(dialog->GUList().GetItemText(0, SL_COL_UNIT_IP), "127.0.42.1");
    EXPECT_EQ(dialog->GUList().GetItemText(0, 4), "Aspen@unknown");
    EXPECT_FALSE(dialog->GetDlgItem(IDCANCEL)->IsWindowEnabled());
    EXPECT_NE(dialog->Control().m_nState, MOVE_COUNTY_STATE) << "one entry is still to come";

    // Closing while a report is awaited leaves the window.
    dialog->SendMessage(WM_CLOSE, 0, 0);
    EXPECT_NE(dialog->GetSafeHwnd(), NULL_HWND);
}

TEST_F(MoveTerrDlgTest, LaterReportsStandAboveEarlierOnesAndTheLastStartsTheWait)
{
    std::vector<Entry> first;
    std::vector<Entry> second;
    // The entries keep bare pointers into these strings. All 250 are therefore added before the
    // first c_str() is taken, as a growing vector may move its strings and leave earlier pointers
    // dangling.
    static std::vector<std::string> ips;
    ips.clear();
    for (int i = 0; i < 250; ++i)
        ips.push_back("127.0.43." + std::to_string(i + 1));
    // The first report holds units 1000 to 1149 with addresses 1 to 150, the second units 2000 to
    // 2099 with addresses 151 to 250.
    for (int i = 0; i < 150; ++i)
        first.push_back({static_cast<WORD>(1000 + i), ips[i].c_str()});
    for (int i = 0; i < 100; ++i)
        second.push_back({static_cast<WORD>(2000 + i), ips[150 + i].c_str()});
    Feed(Report(sequence, 0, first, 250));
    // 150 of 250 entries are in, so the wait for the units' results has not begun.
    EXPECT_NE(dialog->Control().m_nState, MOVE_COUNTY_STATE);
    Feed(Report(sequence, 0, second, 250));
    ASSERT_EQ(dialog->GUList().GetItemCount(), 250);
    // The later report goes on top as a block in its own order: its 100 units take rows 0 to 99,
    // and the first report's units move down to begin at row 100.
    EXPECT_EQ(dialog->GUList().GetItemText(0, SL_COL_UNIT_ID), "2000");
    EXPECT_EQ(dialog->GUList().GetItemText(99, SL_COL_UNIT_ID), "2099");
    EXPECT_EQ(dialog->GUList().GetItemText(100, SL_COL_UNIT_ID), "1000");
    EXPECT_EQ(dialog->Control().m_nState, MOVE_COUNTY_STATE);
    EXPECT_EQ(dialog->Control().CountGUsInStatus(MOVE_COUNTY_STATE), 250);
}

TEST_F(MoveTerrDlgTest, UnitResultsCompleteTheMoveWithTheBoxAndClearTheAwaitedNumber)
{
    // Stands before the first report because the end of the move opens a box, which has to be
    // recorded and answered without an operator.
    ScriptedMessageBoxes boxes;
    Feed(Report(sequence, 0, {{21, "127.0.42.1"}, {22, "127.0.42.2"}, {23, "127.0.42.3", -3}}, 3));
    ASSERT_EQ(dialog->Control().m_nState, MOVE_COUNTY_STATE);
    EXPECT_EQ(dialog->Control().GetGUStatus(Id(23)), GU_STATUS_FAILED) << "refused at once, not waited for";
    EXPECT_EQ(dialog->Control().CountGUsInStatus(MOVE_COUNTY_STATE), 2);

    Post(Result(sequence + 1, 21, 0));  // stale: ignored
    EXPECT_EQ(dialog->Control().GetGUStatus(Id(21)), MOVE_COUNTY_STATE);
    // After these two results no unit is awaited: 21 succeeded, 22 failed with -2 and 23 was
    // refused in the report. That gives 1 out of 3, and one success is enough here for state 11
    // and the text "Operation Completed."
    Post(Result(sequence, 21, 0));
    Post(Result(sequence, 22, -2));
    EXPECT_EQ(dialog->Control().m_nState, 11);
    EXPECT_EQ(Status(), "1 out of 3 units have successfully received move county command\nOperation Completed.");
    // The end puts the awaited number back to 0.
    EXPECT_EQ(GetMoveCountySeqNum(), 0u);
    EXPECT_TRUE(dialog->GetDlgItem(IDCANCEL)->IsWindowEnabled());
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().request.caption, "Move County GU's Status");
}

TEST_F(MoveTerrDlgTest, EmptyCountyAndFullyRefusedCountyEndWithoutWaiting)
{
    ScriptedMessageBoxes boxes;
    Feed(Report(sequence, 0, {}, 0));
    // More than one box may come, so the test asks for at least one and checks the text of the
    // first.
    ASSERT_GE(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].request.text, "There are no resources in  selected county");
    EXPECT_EQ(dialog->GUList().GetItemCount(), 0);
    // With no unit at all the state is 12, the same as after a full refusal, yet the text says
    // "Completed" and its count line stays empty.
    EXPECT_EQ(dialog->Control().m_nState, 12);
    EXPECT_EQ(Status(), "\nOperation Completed.");
}

TEST_F(MoveTerrDlgTest, AllUnitsRefusedGivesTheFinalReportAtOnce)
{
    ScriptedMessageBoxes boxes;
    // Both entries of a total of 2 carry an error, so no unit is left to wait for and the final
    // state comes without a single unit result.
    Feed(Report(sequence, 0, {{21, "127.0.42.1", -3}, {22, "127.0.42.2", -3}}, 2));
    EXPECT_EQ(dialog->Control().m_nState, 12);
    EXPECT_EQ(Status(), "0 out of 2 units have successfully completed operation\nOperation Failed.");
    EXPECT_TRUE(dialog->GetDlgItem(IDC_SL_SAVE)->IsWindowEnabled());
}

TEST_F(MoveTerrDlgTest, AnOmcErrorOrAStaleReportAddsNoRow)
{
    ScriptedMessageBoxes boxes;
    // A report with the wrong number is passed over without a box, whereas an error status under
    // the right number, sent next, shows one.
    Feed(Report(sequence + 1, 0, {{21, "127.0.42.1"}}, 1));
    EXPECT_EQ(dialog->GUList().GetItemCount(), 0);
    EXPECT_EQ(boxes.Count(), 0u);
    Feed(Report(sequence, -3, {{21, "127.0.42.1"}}, 1));
    EXPECT_EQ(dialog->GUList().GetItemCount(), 0);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().request.caption, "Move County GU's Status Error");
    // The error ends the wait, so the window can be closed again, unlike while a report is
    // awaited.
    EXPECT_TRUE(dialog->GetDlgItem(IDCANCEL)->IsWindowEnabled());
}

TEST_F(MoveTerrDlgTest, AReportCutShortOfItsHeadOrItsEntriesIsDroppedWithALogLine)
{
    std::vector<BYTE> cutHead = Report(sequence, 0, {}, 1);
    // Below the 80 bytes of the head, so the counts at 76 and 78 are not even in the message.
    cutHead.resize(60);
    std::vector<BYTE> cutEntry = Report(sequence, 0, {{21, "127.0.42.1"}, {22, "127.0.42.2"}}, 2);
    // The head still announces two entries, which need 80 + 2 * 16 = 112 bytes; with 111 the whole
    // message is dropped, and the first entry, though complete, adds no row.
    cutEntry.resize(cutEntry.size() - 1);
    LogCapture log;
    Feed(cutHead);
    Feed(cutEntry);
    // The list is compared whole, so one line per dropped message is expected, in the order they
    // were fed, and no other error.
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{
                                "CMoveTerrDlg::OnGotMoveCountyConfigReportMsg: message of 60 bytes is shorter than 80 "
                                "bytes, dropped",
                                "CMoveTerrDlg::OnGotMoveCountyConfigReportMsg: message of 111 bytes is shorter than "
                                "112 bytes, dropped"}));
    EXPECT_EQ(dialog->GUList().GetItemCount(), 0);
    EXPECT_FALSE(dialog->IsWindowVisible());
}

}  // namespace
