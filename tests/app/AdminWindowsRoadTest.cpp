// The administration windows driven from the simulated OMC through the main window's relays: live alarms reach
// the status window, the performance request and its reply open the performance sheet.
#include "MainWindowFixture.h"
#include "admin/AlarmBytes.h"

#include "admin/AlarmsFilter.h"
#include "admin/KTRNStatusDlg.h"
#include "admin/OMCPerformanceMng.h"
#include "admin/ReportDlg.h"
#include "app/AdminWindows.h"
#include "database/ByteOrder.h"
#include "peers/SimulatedOmc.h"
#include "platform/PropertySheet.h"
#include "support/DialogDriver.h"
#include "support/LogCapture.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

namespace {

using mainwindowtest::TestName;

// Copies by iterator range, so zero bytes stay in the text; building it from a char pointer would
// stop at the first one.
std::string AsText(const std::vector<BYTE>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

class AdminWindowsRoadTest : public mainwindowtest::MainWindowFixture {
protected:
    // The simulated OMC has to be listening before the window logs in to it. Tests that answer
    // requests set their script before calling this, so it is in place from the first frame.
    // GoogleTest allows ASSERT here because the function returns void.
    void Start(peers::SimulatedOmc& omc, std::uint32_t omcNet)
    {
        ASSERT_TRUE(omc.Listening());
        MakeWindow();
        OpenWindow();
        LogIn(omcNet);
    }
};

TEST_F(AdminWindowsRoadTest, LiveAlarmsFromTheOmcReachTheStatusWindow)
{
    const std::uint32_t omcNet = peers::LoopbackAddressFor(TestName());
    peers::SimulatedOmc omc(omcNet);
    Start(omc, omcNet);
    Command(admincmd::StatusWindow);
    CKTRNStatusDlg* status = window->GetAdminWindows()->StatusWindow();
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->IsWindowVisible());

    LogCapture log;
    // A message too short for its record is logged by the link and never becomes a row.
    std::vector<BYTE> alarm = alarms::LiveAlarm({62, 0, 0, 1700000100, 0, 0, "unit lost"});
    // The first 100 bytes of the same alarm go out ahead of the whole one. Once the whole alarm
    // has made its row, the short message has been dealt with too, so a count of exactly 1 shows
    // that it added none.
    ASSERT_TRUE(omc.SendRaw(peers::Frame(AsText(std::vector<BYTE>(alarm.begin(), alarm.begin() + 100)))));
    ASSERT_TRUE(omc.SendRaw(peers::Frame(AsText(alarm))));
    ASSERT_TRUE(PumpUntil([&] { return status->List().GetItemCount() == 1; }));
    // The alarm's first value, 62, appears as this text in the first column; its last value, the
    // free text, appears in column 7.
    EXPECT_EQ(status->List().GetItemText(0, 0), "GU Disconnected");
    EXPECT_EQ(status->List().GetItemText(0, 7), "unit lost");
    EXPECT_TRUE(status->GetDlgItem(IDC_STATUS_SAVE)->IsWindowEnabled());
    EXPECT_TRUE(log.Has("shorter than 222 bytes"));

    // Closed and opened again: the rows stay.
    ClickButton(*status, IDCANCEL);
    ASSERT_TRUE(PumpUntil([&] { return !status->IsWindowVisible(); }));
    Command(admincmd::StatusWindow);
    // The same object comes back: closing only hid the window, which is why the row is still
    // there.
    EXPECT_EQ(window->GetAdminWindows()->StatusWindow(), status);
    EXPECT_EQ(status->List().GetItemCount(), 1);
}

TEST_F(AdminWindowsRoadTest, ThePerformanceRequestAndItsReplyOpenThePerformanceSheet)
{
    const std::uint32_t omcNet = peers::LoopbackAddressFor(TestName());
    peers::SimulatedOmc omc(omcNet);
    std::string reply(180, '\0');
    reply[0] = 7;
    // The first two bytes are the group and id that the request is matched by. The values follow
    // an eight-byte head: 42 in the fourth byte, after three zeros, reads as 42 with the high byte
    // first.
    reply[1] = 7;
    reply[8 + 3] = 42;  // connections failed
    std::memcpy(&reply[8 + 120], "7.1", 3);
    // The script keeps its own copy of the reply; the test sends the same bytes again at the end
    // without a request.
    omc.SetScript([reply](const peers::ReceivedFrame& frame) -> std::vector<std::string> {
        if (frame.Group() == 7 && frame.Id() == 7)
            return {peers::Frame(reply)};
        return {};
    });
    Start(omc, omcNet);

    std::atomic<int> sheets{0};
    std::string failed;
    std::string version;
    // Never shown; it only supplies the template id under which the modal script is registered.
    CPropertySheet probe;
    // Registered before the command, since the sheet opens as soon as the reply is handled while
    // events are pumped.
    ScriptNextModal(probe.GetTemplateId(), [&](CDialog& dialog) {
        auto& sheet = static_cast<CPropertySheet&>(dialog);
        failed = sheet.GetActivePage()->GetDlgItem(2107)->GetWindowText();
        // The version stands on another page, which is made active before its control is read.
        sheet.SetActivePage(2);
        version = sheet.GetActivePage()->GetDlgItem(2171)->GetWindowText();
        // Counted after both texts are copied, so a count of 1 means they are ready to compare.
        ++sheets;
        sheet.EndDialog(IDOK);
    });
    Command(admincmd::OMCPerformance);
    ASSERT_TRUE(omc.WaitForFrame(7, 7));
    ASSERT_TRUE(PumpUntil([&] { return sheets.load() == 1; }));
    EXPECT_EQ(failed, "42");
    EXPECT_EQ(version, "7.1");
    EXPECT_FALSE(COMCPerformanceMng::IsReplyAwaited());

    // A second reply that nobody asked for opens nothing (an unexpected sheet would fail the test).
    ASSERT_TRUE(omc.SendRaw(peers::Frame(reply)));
    // That nothing happens cannot be waited for as a condition, so the events are pumped for a
    // fixed 300 ms.
    PumpEvents(300);
    EXPECT_EQ(sheets.load(), 1);
}

// A history search of 1500 alarms in packets of 20 (a frame holds at most 5000 bytes): the first block of 1000, the
// continuation request asks from the last record's time to the moment the search started, and its 500 records end the
// search after the quiet period.
TEST_F(AdminWindowsRoadTest, TheHistorySheetPagesThroughALargeResult)
{
    const std::uint32_t omcNet = peers::LoopbackAddressFor(TestName());
    peers::SimulatedOmc omc(omcNet);
    const DWORD base = 1700000000;
    // Guards the request list, which the script fills while the OMC answers and the test reads at
    // the end.
    std::mutex lock;
    std::vector<std::string> requests;
    omc.SetScript([&](const peers::ReceivedFrame& frame) -> std::vector<std::string> {
        if (frame.Group() != 11 || frame.Id() != 15)
            return {};
        std::lock_guard<std::mutex> guard(lock);
        requests.push_back(frame.body);
        // The number at offset 6 of the request is sent back in each packet of its answer.
        const WORD sequence = LoadRaw16(frame.body.data() + 6);
        const bool continuation = requests.size() > 1;
        // The request is already in the list, so a size of 1 means the first search: 50 packets of
        // 20 make 1000 records. The continuation gets 25 packets, which make 500.
        const int blocks = continuation ? 25 : 50;
        std::vector<std::string> packets;
        for (int packet = 0; packet < blocks; ++packet) {
            std::vector<alarms::Alarm> records;
            for (int i = 0; i < 20; ++i) {
                // Times rise by one second per record without gaps. Packet 3, record 5 of the
                // first block is base + 65; the block ends at base + 999 and the continuation
                // starts at base + 1000.
                DWORD time = base + static_cast<DWORD>((continuation ? 1000 : 0) + packet * 20 + i);
                records.push_back({62, 0, 0, time, 3, 0, "outage"});
            }
            packets.push_back(peers::Frame(AsText(
                alarms::HistoryPacket(sequence, static_cast<DWORD>(blocks), static_cast<DWORD>(packet), records))));
        }
        return packets;
    });
    Start(omc, omcNet);
    Command(admincmd::StatusHistory);
    CAlarmsFilter* sheet = window->GetAdminWindows()->AlarmsHistory();
    ASSERT_NE(sheet, nullptr);
    // Generous waits: a busy machine may take seconds between two packets.
    sheet->SetTimeouts(30000, 10000);
    sheet->SetActivePage(1);
    ASSERT_TRUE(ClickButton(sheet->TypePage(), IDC_ALARM_LEVEL_CHECK));
    // Taken before OK is clicked, so the end time of the continuation request can be this second
    // or later, but not earlier.
    const DWORD started = static_cast<DWORD>(std::time(nullptr));
    ASSERT_TRUE(ClickButton(*sheet, IDOK));
    // Hidden while the rows arrive: the list is not painted for each packet.
    sheet->ShowWindow(SW_HIDE);

    ASSERT_TRUE(PumpUntil([&] { return sheet->List().GetItemCount() == 1500; }, 120000))
        << sheet->List().GetItemCount() << " rows, " << requests.size()
        << " requests, row 0: " << sheet->List().GetItemText(0, 0);
    // All rows are there before the search is over; the sequence number falls to 0 only when it
    // has ended, and the buttons and the count are checked after that.
    ASSERT_TRUE(PumpUntil([&] { return sheet->SequenceNumber() == 0; }, 60000));
    sheet->ShowWindow(SW_SHOW);
    EXPECT_TRUE(sheet->GetDlgItem(IDC_HISTORY_SAVE)->IsWindowEnabled());
    EXPECT_TRUE(sheet->GetDlgItem(IDOK)->IsWindowEnabled());
    EXPECT_EQ(sheet->GetDlgItem(IDC_HISTORY_COUNT)->GetWindowText(), "Total number of items shown is 1500");

    std::lock_guard<std::mutex> guard(lock);
    ASSERT_EQ(requests.size(), 2u);
    const std::string& first = requests[0];
    ASSERT_EQ(first.size(), HISTORY_REQUEST_SIZE);
    EXPECT_EQ(first[history::kDateOn], 0);
    EXPECT_EQ(first[history::kLevelOn], 1);
    EXPECT_EQ(first[history::kLevel], 0);
    const std::string& next = requests[1];
    // The first eight bytes are the same, including the sequence number at offset 6, so both
    // blocks belong to one search.
    EXPECT_EQ(next.substr(0, 8), first.substr(0, 8));
    EXPECT_EQ(next[history::kDateOn], 1);
    // The last record of the first block is packet 49, record 19: 49 * 20 + 19 = 999.
    EXPECT_EQ(LoadNet32(next.data() + history::kFromTime), base + 999);
    EXPECT_GE(LoadNet32(next.data() + history::kToTime), started);
    // From byte 18 on the two requests agree, so the other search conditions carry over and only
    // the date part in bytes 8 to 17 may differ.
    EXPECT_EQ(next.substr(18), first.substr(18));
    SaveScreenshot(*sheet, "alarm_history_result");
}

// GU reports: the active information, then a report of three units in two messages; a unit without an audio key
// shows "No Data". A second request answered with an error status
// ends that report.
TEST_F(AdminWindowsRoadTest, AGUReportComesInTwoMessagesAndAnErrorEndsTheNext)
{
    const std::uint32_t omcNet = peers::LoopbackAddressFor(TestName());
    peers::SimulatedOmc omc(omcNet);
    // Chooses the script's answer to a report request: 0 sends the three units, any other value
    // sends an empty message with that status.
    std::atomic<int> reportStatus{0};
    omc.SetScript([&](const peers::ReceivedFrame& frame) -> std::vector<std::string> {
        if (frame.Group() != 11)
            return {};
        if (frame.Id() == 20) {
            std::string info(49, '\0');
            info[0] = 11;
            info[1] = 20;
            std::memcpy(&info[9], "REL-5.1", 7);
            StoreNet32(&info[29], 1700000000);
            StoreNet16(&info[34], 12);
            StoreNet32(&info[36], 1700001000);
            StoreNet16(&info[41], 3);
            info[43] = 1;
            StoreNet32(&info[44], 1700002000);
            return {peers::Frame(info)};
        }
        // The answer copies bytes 9 to 12 of the request, so a shorter body gets no answer.
        if (frame.Id() != 21 || frame.body.size() < 25)
            return {};
        auto message = [&](int count, int total, BYTE status) {
            std::string m(25, '\0');
            m[0] = 11;
            m[1] = 21;
            m[8] = static_cast<char>(status);
            std::memcpy(&m[9], frame.body.data() + 9, 4);
            // The number of records in this message comes first, then the total of the whole
            // report; the window needs both to know when the last message has come.
            StoreNet16(&m[21], static_cast<WORD>(count));
            StoreNet16(&m[23], static_cast<WORD>(total));
            return m;
        };
        auto unit = [](WORD id, const char* release, WORD key) {
            std::string r(98, '\0');
            StoreNet16(&r[0], id);
            // Stored raw because the address is already in network order, unlike the fields around
            // it, which StoreNet16 and StoreNet32 convert.
            StoreRaw32(&r[2], peers::LoopbackAddressFor("unit" + std::to_string(id)));
            std::memcpy(&r[6], "Harbour", 7);
            std::memcpy(&r[50], release, std::strlen(release));
            StoreNet32(&r[70], 1700000000);
            StoreNet16(&r[75], 12);
            StoreNet32(&r[77], 1700001000);
            StoreNet16(&r[82], key);
            r[84] = 1;
            return r;
        };
        if (reportStatus.load() != 0)
            return {peers::Frame(message(0, 0, static_cast<BYTE>(reportStatus.load())))};
        // Two records, then one, each message giving the total of 3. With a 25-byte head and 98
        // bytes per unit the bodies are 25 + 2 * 98 = 221 and 25 + 98 = 123 bytes. The last unit's
        // key 0xFFFF is the mark for no key.
        return {peers::Frame(message(2, 3, 0) + unit(1, "REL-5.1", 3) + unit(2, "REL-4.0", 3)),
                peers::Frame(message(1, 3, 0) + unit(3, "REL-5.1", 0xFFFF))};
    });
    Start(omc, omcNet);
    Command(admincmd::GUReports);
    CReportDlg* reports = window->GetAdminWindows()->Reports();
    ASSERT_NE(reports, nullptr);
    // No button has been clicked yet: opening the window is enough to request the active
    // information.
    ASSERT_TRUE(PumpUntil([&] { return reports->ActiveText(IDC_REPORT_RELEASE_NAME) == "REL-5.1"; }));
    EXPECT_EQ(reports->ActiveText(IDC_REPORT_PARAMS_ID), "12");
    EXPECT_EQ(reports->ActiveText(IDC_REPORT_KEY_ID), "3");

    ASSERT_TRUE(ClickButton(*reports, IDOK));
    // Three rows alone do not show that the report is closed; the sequence number must be back at
    // 0 as well.
    ASSERT_TRUE(PumpUntil([&] { return reports->List().GetItemCount() == 3 && reports->SequenceNumber() == 0; }));
    CListCtrlManager& list = reports->List();
    EXPECT_EQ(list.GetCellText(0, 0), "1");
    EXPECT_EQ(list.GetCellText(0, 1), peers::AddressText(peers::LoopbackAddressFor("unit1")));
    EXPECT_EQ(list.GetCellText(0, 2), "Harbour");
    EXPECT_EQ(list.GetCellText(1, 3), "REL-4.0");
    EXPECT_EQ(list.GetCheckbox(0, 8), 1);
    EXPECT_EQ(list.GetCellText(2, 7), "No Data");
    EXPECT_EQ(reports->GetDlgItem(IDC_REPORT_LABEL)->GetWindowText(), "GU Reports List (3 reports)");
    EXPECT_TRUE(reports->GetDlgItem(IDC_REPORT_SAVE)->IsWindowEnabled());
    SaveScreenshot(*reports, "gu_reports");

    // Goes into one byte of the answer: -3 becomes 253 as a BYTE, which the window has to take as
    // an error status.
    reportStatus = -3;
    // Counted before the click, so only a box that this request raises ends the wait.
    std::size_t before = boxes->Count();
    ASSERT_TRUE(ClickButton(*reports, IDOK));
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() > before; }));
    EXPECT_EQ(boxes->Last().request.caption, "GU Reports Error");
    // The failed report has ended completely: no sequence is open and OK can start another.
    EXPECT_EQ(reports->SequenceNumber(), 0u);
    EXPECT_TRUE(reports->GetDlgItem(IDOK)->IsWindowEnabled());
}

// The OMC's link hands the active information on whatever its length: the reports window reads none of a reply
// shorter than its 49-byte record, logs it and keeps its fields.
TEST_F(AdminWindowsRoadTest, AShortActiveInformationReplyIsLoggedAndLeavesTheFields)
{
    const std::uint32_t omcNet = peers::LoopbackAddressFor(TestName());
    peers::SimulatedOmc omc(omcNet);
    omc.SetScript([&](const peers::ReceivedFrame& frame) -> std::vector<std::string> {
        if (frame.Group() != 11 || frame.Id() != 20)
            return {};
        std::string info(30, '\0');
        info[0] = 11;
        info[1] = 20;
        // The release name fits within the 30 bytes, at 9 to 15, and could be read. That its field
        // stays empty below shows that the reply is refused as a whole, not read as far as it
        // goes.
        std::memcpy(&info[9], "REL-5.1", 7);
        return {peers::Frame(info)};
    });
    Start(omc, omcNet);
    // Capturing starts before the window opens and sends its request, so the line about the reply
    // cannot be missed.
    LogCapture log;
    Command(admincmd::GUReports);
    CReportDlg* reports = window->GetAdminWindows()->Reports();
    ASSERT_NE(reports, nullptr);
    // The log line is the sign that the reply has arrived; without this wait the fields would be
    // empty simply because nothing had come yet.
    ASSERT_TRUE(PumpUntil(
        [&] { return log.Has("CReportDlg::OnActiveSysInfo: a reply of 30 bytes is shorter than 49, dropped"); }));
    EXPECT_EQ(reports->ActiveText(IDC_REPORT_RELEASE_NAME), "");
    EXPECT_EQ(reports->ActiveText(IDC_REPORT_PARAMS_ID), "");
}

}  // namespace
