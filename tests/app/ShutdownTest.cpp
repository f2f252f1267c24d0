// Closing the main window while four units are linked, an OMC is logged in and reply waits run: every worker ends
// and is joined before the shared objects go (AddressSanitizer and ThreadSanitizer watch the order).
#include "MainWindowFixture.h"

#include "comm/DeviceTCPClient.h"
#include "comm/LoginData.h"
#include "comm/OmcConnection.h"
#include "comm/ReplyWaits.h"
#include "comm/UnitLinkState.h"
#include "config/ManageCardConfig.h"
#include "peers/SimulatedOmc.h"
#include "peers/SimulatedUnit.h"
#include "platform/GuiWait.h"
#include "platform/Sync.h"

namespace mainwindowtest {
namespace {

class MainWindowShutdownTest : public MainWindowFixture {};

TEST_F(MainWindowShutdownTest, FourUnitsAnOmcAndRunningWaitsAllEndBeforeTheObjectsGo)
{
    const int threadsBefore = RunningThreadCount();
    std::vector<std::unique_ptr<peers::SimulatedUnit>> units;
    for (int i = 0; i < 4; ++i) {
        units.push_back(
            std::make_unique<peers::SimulatedUnit>(peers::LoopbackAddressFor(TestName() + "#" + std::to_string(i))));
        ASSERT_TRUE(units.back()->Listening());
    }
    peers::SimulatedOmc omc(peers::LoopbackAddressFor(TestName() + "#omc"));
    ASSERT_TRUE(omc.Listening());

    MakeWindow();
    for (int i = 0; i < 4; ++i)
        AddUnit(static_cast<WORD>(20 + i), units[static_cast<std::size_t>(i)]->Address());
    OpenWindow();  // the start-up opens a link to every unit of the table
    for (auto& unit : units) {
        ASSERT_TRUE(unit->WaitForConnections(1));
        ASSERT_TRUE(PumpUntil([&] { return unit->Frames().size() >= 4u; }));
    }
    EXPECT_EQ(RunningGULinkCount(), 4);

    // Login through the menu command, with the connect dialog's answer.
    SetConnectDialogRunner([&](ConnectDialogResult* result) {
        *result = ConnectDialogResult{peers::AddressText(omc.Address()), "alice", "secret", ""};
        return true;
    });
    Command(cmd::Login);
    ASSERT_TRUE(omc.WaitForFrame(12, 0));
    ASSERT_TRUE(PumpUntil([] { return GetLoggedInUserData().userType == 6; }));
    EXPECT_TRUE(IsConnectedToOMC());

    // Waits that would run for a minute.
    static int longTimeout = 60000;
    StartReplyWatchdog(&longTimeout, WaitKind::GUResponse);
    StartWaitingForGUConnectReply(units[0]->Address());
    EXPECT_GT(RunningThreadCount(), threadsBefore + 4);

    boxes->Clear();
    boxes->SetDefaultAnswer(IDYES);
    ASSERT_TRUE(window->ShutDown());
    bool asked = false;
    for (const RecordedMessageBox& box : boxes->Requests())
        asked = asked || box.request.text == "Are you sure you want to disconnect from OMC?";
    EXPECT_TRUE(asked);
    EXPECT_EQ(RunningGULinkCount(), 0);
    EXPECT_EQ(RunningThreadCount(), threadsBefore);
    EXPECT_EQ(GetRoutingTblIterator(), nullptr);
    EXPECT_EQ(GetManageCardConfig(), nullptr);
    EXPECT_TRUE(omc.WaitForFrame(12, 1));  // the logout went out first
    window->DestroyWindow();
    window.reset();
}

TEST_F(MainWindowShutdownTest, DecliningTheDisconnectionKeepsEverything)
{
    peers::SimulatedOmc omc(peers::LoopbackAddressFor(TestName() + "#omc"));
    MakeWindow();
    OpenWindow();
    SetConnectDialogRunner([&](ConnectDialogResult* result) {
        *result = ConnectDialogResult{peers::AddressText(omc.Address()), "alice", "secret", ""};
        return true;
    });
    Command(cmd::Login);
    ASSERT_TRUE(PumpUntil([] { return GetLoggedInUserData().userType == 6; }));

    boxes->Clear();
    boxes->Answer(IDCANCEL);
    EXPECT_FALSE(window->ShutDown());
    EXPECT_NE(GetRoutingTblIterator(), nullptr);
    EXPECT_TRUE(IsConnectedToOMC());
    EXPECT_TRUE(window->IsWindowVisible());
}

}  // namespace
}  // namespace mainwindowtest
