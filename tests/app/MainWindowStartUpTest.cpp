// The start-up with many units: the window is up before the links to the units open, and then every unit of the
// unit table gets its link, once.
#include "MainWindowFixture.h"

#include "UnitTestSupport.h"
#include "comm/DeviceTCPClient.h"
#include "comm/UnitMessages.h"
#include "peers/LoopbackTcpPeer.h"
#include "support/DialogDriver.h"

#include <memory>
#include <vector>

namespace mainwindowtest {
namespace {

class MainWindowStartUpTest : public MainWindowFixture {};

TEST_F(MainWindowStartUpTest, EveryUnitLinkStartsOnceAfterTheWindowShows)
{
    constexpr int kUnits = 24;
    MakeWindow();
    // A listener on each unit's address that only counts the connections the links make.
    std::vector<std::unique_ptr<peers::LoopbackTcpPeer>> units;
    for (int i = 0; i < kUnits; ++i) {
        units.push_back(std::make_unique<peers::LoopbackTcpPeer>(
            [](const peers::ReceivedFrame&) { return std::vector<std::string>(); }));
        ASSERT_TRUE(units.back()->Listen(unittest::UnitAddress(i), GU_TCP_PORT));
        AddUnit(static_cast<WORD>(100 + i), unittest::UnitAddress(i));
    }

    ScriptNextModal(IDD_OPEN_APP, [](CDialog& splash) { splash.EndDialog(IDOK); });
    ASSERT_TRUE(window->Create(IDD_ADMINPNL_DIALOG));
    ASSERT_EQ(Db().GetGUDBSize(), static_cast<std::size_t>(kUnits));
    // Made but not shown: no link has started yet.
    PumpEvents(200);
    EXPECT_EQ(RunningGULinkCount(), 0);
    for (const auto& unit : units)
        EXPECT_EQ(unit->Connections(), 0);

    window->ShowWindow(SW_SHOW);
    for (int i = 0; i < kUnits; ++i)
        EXPECT_TRUE(PumpUntil([&] { return units[static_cast<size_t>(i)]->Connections() >= 1; }, 10000))
            << "unit " << i;
    EXPECT_EQ(RunningGULinkCount(), kUnits);
    // Showing the window again starts nothing more.
    window->ShowWindow(SW_HIDE);
    window->ShowWindow(SW_SHOW);
    PumpEvents(300);
    for (int i = 0; i < kUnits; ++i)
        EXPECT_EQ(units[static_cast<size_t>(i)]->Connections(), 1) << "unit " << i;
    CloseWindow();
    for (auto& unit : units)
        unit->Stop();
}

}  // namespace
}  // namespace mainwindowtest
