// Link supervision against simulated units: every link opened at start, lost links restarted by their timer,
// independently per unit; one timer per unit; reloads hold reconnects back; Reconnect GU and the refresh.
#include "comm/UnitTestSupport.h"

#include "config/ManageCardConfig.h"
#include "support/LogCapture.h"
#include "support/ScriptedMessageBoxes.h"

namespace {

using namespace unittest;
using peers::SimulatedUnit;

constexpr UINT kInterval = 300;

// Closes the supervision loop that the tests rely on: a lost link arrives as WM_GU_LINK_LOST, the
// window handler notes the unit's timer id and has the manager start a timer, and that timer leads
// to the next attempt.
class LinkSupervisionTest : public UnitLinkFixture {
protected:
    void SetUp() override
    {
        UnitLinkFixture::SetUp();
        CManageCardConfig::SetReconnectInterval(kInterval);
        manager = std::make_unique<CManageCardConfig>();
        // The main window's handler of a lost link.
        window.onMessage = [this](UINT message, WPARAM wParam, LPARAM) {
            if (message == WM_GU_LINK_LOST) {
                // Reads the timer id before StartGUTimerByIp stores a new one; read afterwards, it
                // could not show whether the previous timer had been cleared. wParam carries the
                // unit's IP address.
                timerWhenLost.push_back(db->GetGUReconnectTimerId(db->FindGUByIp(static_cast<DWORD>(wParam)).first));
                manager->StartGUTimerByIp(static_cast<DWORD>(wParam));
            }
        };
    }
    void TearDown() override
    {
        // The handler calls through manager, so it has to go first: a loss delivered after the
        // reset would dereference a null pointer.
        window.onMessage = nullptr;
        manager.reset();
        CManageCardConfig::SetReconnectInterval(0);
        UnitLinkFixture::TearDown();
    }

    std::unique_ptr<CManageCardConfig> manager;
    // Reconnect timer id found in the unit's record at each loss, in order of arrival; 0 means no
    // timer was pending.
    std::vector<DWORD> timerWhenLost;
};

TEST_F(LinkSupervisionTest, FourUnitsConnectAndLoseTheirLinksIndependently)
{
    LogCapture log;
    std::vector<std::unique_ptr<SimulatedUnit>> units;
    for (int i = 0; i < 4; ++i) {
        units.push_back(std::make_unique<SimulatedUnit>(UnitAddress(i)));
        ASSERT_TRUE(units.back()->Listening());
        AddUnit(static_cast<WORD>(10 + i), units.back()->Address());
    }
    manager->InitGUTcpConnections();
    // An opened link brings four frames to its unit, so four mark one complete start and eight a
    // start plus one reconnect.
    for (auto& unit : units)
        ASSERT_TRUE(PumpUntil([&] { return unit->Frames().size() == 4; }));
    EXPECT_EQ(RunningGULinkCount(), 4);

    units[1]->CloseConnection();
    units[3]->CloseConnection();
    for (int lost : {1, 3}) {
        SCOPED_TRACE(lost);
        // Two connections are the first one and a single restart, and 4 + 4 = 8 frames show that
        // the restart went through the whole opening sequence again.
        ASSERT_TRUE(PumpUntil([&] { return units[lost]->Connections() == 2 && units[lost]->Frames().size() == 8; }));
        EXPECT_TRUE(log.Has("CManageCardConfig::StartGUTimer - set timer"));
        EXPECT_TRUE(PumpUntil([&] { return db->GetGULinkStateByIp(units[lost]->Address()) == GU_LINK_CONNECTED; }));
    }
    // Units 0 and 2 must still show their first connection and its four frames, so the restarts of
    // 1 and 3 did not touch them.
    for (int kept : {0, 2}) {
        SCOPED_TRACE(kept);
        EXPECT_EQ(units[kept]->Connections(), 1);
        EXPECT_EQ(units[kept]->Frames().size(), 4u);
    }
    EXPECT_EQ(window.Count(WM_GU_LINK_LOST), 2);
    EXPECT_EQ(RunningGULinkCount(), 4);
}

TEST_F(LinkSupervisionTest, TheManagerGoingWhileLinksStartLeavesNoLinkRunning)
{
    // The links start on a worker: the manager's end stops the starting before it stops the links, so no link
    // starts behind the stop.
    std::vector<std::unique_ptr<SimulatedUnit>> units;
    for (int i = 0; i < 8; ++i) {
        units.push_back(std::make_unique<SimulatedUnit>(UnitAddress(i)));
        ASSERT_TRUE(units.back()->Listening());
        AddUnit(static_cast<WORD>(10 + i), units.back()->Address());
    }
    manager->InitGUTcpConnections();
    window.onMessage = nullptr;
    manager.reset();
    EXPECT_EQ(RunningGULinkCount(), 0);
    // Pumps a little longer and counts again, because a link started late by the worker would not
    // show in the first count.
    PumpFor(100);
    EXPECT_EQ(RunningGULinkCount(), 0);
    for (auto& unit : units)
        EXPECT_LE(unit->Connections(), 1);
}

TEST_F(LinkSupervisionTest, AUnitThatNeverAnswersHasOneTimerAtATime)
{
    ScriptedMessageBoxes boxes;
    const DWORD ip = UnitAddress();  // nothing listens
    AddUnit(7, ip);
    // Marks the loss as already reported before the first attempt, so the failures run as
    // automatic reconnects, for which no box is expected.
    db->SetGULinkStateByIp(ip, GU_LINK_LOSS_REPORTED);
    ASSERT_TRUE(client.InitTcpConnToOneGUByIp(ip));
    // Three losses take the first failed attempt and two more started by the timer, so the cycle
    // has gone round repeatedly.
    ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_GU_LINK_LOST) >= 3; }, 10000));
    for (DWORD timer : timerWhenLost)
        EXPECT_EQ(timer, 0u);  // the callback killed and cleared its timer before the next loss
    // The handler has started a new timer after the latest loss, so one is pending again.
    EXPECT_NE(db->GetGUReconnectTimerId(db->FindGUByIp(ip).first), 0u);
    EXPECT_EQ(boxes.Count(), 0u);  // no box for automatic reconnects
}

TEST_F(LinkSupervisionTest, AReloadHoldsTheReconnectBack)
{
    SimulatedUnit unit(UnitAddress());
    AddUnit(7, unit.Address());
    manager->InitGUTcpConnections();
    ASSERT_TRUE(PumpUntil([&] { return unit.Frames().size() == 4; }));
    // Set before the connection closes, so that the timer started by this loss already finds the
    // reload in progress.
    SetOMCConnectionState(OMC_STATE_RELOADING);
    unit.CloseConnection();
    // The timer fires during the reload: the loss is reported again instead of a connection attempt.
    ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_GU_LINK_LOST) >= 2; }));
    EXPECT_EQ(unit.Connections(), 1);
    // Nothing else is called here: the repeated loss reports keep the timer going, and its next
    // run after the reload opens the second connection.
    SetOMCConnectionState(OMC_STATE_CONNECTED);
    EXPECT_TRUE(PumpUntil([&] { return unit.Connections() == 2 && unit.Frames().size() == 8; }));
}

TEST_F(LinkSupervisionTest, ReconnectGUOpensANewLinkOrSaysOneIsUnderway)
{
    ScriptedMessageBoxes boxes;
    SimulatedUnit unit(UnitAddress());
    AddUnit(7, unit.Address());
    SetCurrentGUIp(unit.Address());
    manager->ReconnectGU();
    ASSERT_TRUE(PumpUntil([&] { return unit.Frames().size() == 4; }));
    EXPECT_EQ(boxes.Count(), 0u);

    // Forces the state while the link is in fact still up, so the second ReconnectGU takes the
    // path that only informs the operator; the connection count staying at 1 confirms it.
    db->SetGULinkStateByIp(unit.Address(), GU_LINK_LOSS_REPORTED);
    manager->ReconnectGU();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().request.caption, "Reconnect Status");
    EXPECT_EQ(boxes.Last().request.text,
              "VELDRAN Korla CT is currently trying  to reconnect to GU " + peers::AddressText(unit.Address()) +
                  ". \nReconnect process will continue automatically. \nWhen reconnect will succeed GU resources "
                  "icons background will be changed to yellow.");
    PumpFor(100);
    EXPECT_EQ(unit.Connections(), 1);
    SetCurrentGUIp(0);
}

TEST_F(LinkSupervisionTest, RefreshAsksEveryLinkedUnitAgain)
{
    SimulatedUnit unit(UnitAddress());
    AddUnit(7, unit.Address());
    manager->InitGUTcpConnections();
    ASSERT_TRUE(PumpUntil([&] { return unit.Frames().size() == 4; }));
    // Drops the four frames of the link's opening, so frames[0] and frames[1] below are the
    // refresh's own requests.
    unit.ClearRecords();
    manager->SetDefaultProfileFlag(1);
    manager->RefreshConnectedGUs();
    ASSERT_TRUE(unit.WaitForFrames(2));
    auto frames = unit.Frames();
    EXPECT_EQ(frames[0].Group(), 5);
    EXPECT_EQ(frames[0].Id(), 22);
    EXPECT_EQ(frames[1].Group(), 3);
    EXPECT_EQ(frames[1].Id(), 20);
    EXPECT_EQ(window.Count(WM_REBUILD_DEFAULT_PROFILE), 1);
    StopReplyWaits(5000);
}

}  // namespace
