// The administration windows driven from the simulated OMC through the main window's relays: live alarms reach
// the status window, the performance request and its reply open the performance sheet.
#include "MainWindowFixture.h"
#include "admin/AlarmBytes.h"

#include "admin/KTRNStatusDlg.h"
#include "admin/OMCPerformanceMng.h"
#include "app/AdminWindows.h"
#include "peers/SimulatedOmc.h"
#include "platform/PropertySheet.h"
#include "support/DialogDriver.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace {

using mainwindowtest::TestName;

std::string AsText(const std::vector<BYTE>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

class AdminWindowsRoadTest : public mainwindowtest::MainWindowFixture {
protected:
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
    ASSERT_TRUE(omc.SendRaw(peers::Frame(AsText(std::vector<BYTE>(alarm.begin(), alarm.begin() + 100)))));
    ASSERT_TRUE(omc.SendRaw(peers::Frame(AsText(alarm))));
    ASSERT_TRUE(PumpUntil([&] { return status->List().GetItemCount() == 1; }));
    EXPECT_EQ(status->List().GetItemText(0, 0), "GU Disconnected");
    EXPECT_EQ(status->List().GetItemText(0, 7), "unit lost");
    EXPECT_TRUE(status->GetDlgItem(IDC_STATUS_SAVE)->IsWindowEnabled());
    EXPECT_TRUE(log.Has("shorter than 222 bytes"));

    // Closed and opened again: the rows stay.
    ClickButton(*status, IDCANCEL);
    ASSERT_TRUE(PumpUntil([&] { return !status->IsWindowVisible(); }));
    Command(admincmd::StatusWindow);
    EXPECT_EQ(window->GetAdminWindows()->StatusWindow(), status);
    EXPECT_EQ(status->List().GetItemCount(), 1);
}

TEST_F(AdminWindowsRoadTest, ThePerformanceRequestAndItsReplyOpenThePerformanceSheet)
{
    const std::uint32_t omcNet = peers::LoopbackAddressFor(TestName());
    peers::SimulatedOmc omc(omcNet);
    std::string reply(180, '\0');
    reply[0] = 7;
    reply[1] = 7;
    reply[8 + 3] = 42;  // connections failed
    std::memcpy(&reply[8 + 120], "7.1", 3);
    omc.SetScript([reply](const peers::ReceivedFrame& frame) -> std::vector<std::string> {
        if (frame.Group() == 7 && frame.Id() == 7)
            return {peers::Frame(reply)};
        return {};
    });
    Start(omc, omcNet);

    std::atomic<int> sheets{0};
    std::string failed;
    std::string version;
    CPropertySheet probe;
    ScriptNextModal(probe.GetTemplateId(), [&](CDialog& dialog) {
        auto& sheet = static_cast<CPropertySheet&>(dialog);
        failed = sheet.GetActivePage()->GetDlgItem(2107)->GetWindowText();
        sheet.SetActivePage(2);
        version = sheet.GetActivePage()->GetDlgItem(2171)->GetWindowText();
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
    PumpEvents(300);
    EXPECT_EQ(sheets.load(), 1);
}

}  // namespace
