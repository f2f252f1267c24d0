// A unit's configuration applied through the real main window to a simulated unit: the tone records, the buttons
// block and the record go out one after the other, each after the unit acknowledged the previous one, and the
// tree follows the applied name; a unit that never acknowledges the tone records gets the rest after its wait.
#include "MainWindowFixture.h"
#include "UnitViewTestSupport.h"

#include "app/TreeMultiColumnDlg.h"
#include "comm/OmcMainWindow.h"
#include "comm/UnitMessages.h"
#include "config/ManageCardConfig.h"
#include "peers/SimulatedUnit.h"
#include "support/ScriptedMessageBoxes.h"

#include <mutex>
#include <set>

namespace mainwindowtest {
namespace {

using apptest::DbInfoMessage;
using apptest::UnitRecord;
using peers::SimulatedUnit;

UnitRecord Record(DWORD ipNet, const char* port0)
{
    UnitRecord r;
    r.Unit(7, ipNet).Territory("Harbour", 11, 1).Version("4.3_10");
    r.Port(0, 300, port0, 1);
    r.Port(1, 301, "Radio 301", 2);
    r.record.radioPorts[0].controlProtocol = 1;  // the port uses programmable buttons
    return r;
}

class UpdateChainRoadTest : public QuickUnitLinksFixture {
protected:
    void ReleasePeers() override { unit.reset(); }

    // A unit that answers its information request and acknowledges the configuration messages whose ids are in
    // acknowledged, echoing each one's stamp.
    void StartUnit(DWORD ipNet, std::set<int> acknowledged)
    {
        unit = std::make_unique<SimulatedUnit>(ipNet);
        ASSERT_TRUE(unit->Listening());
        const DBConfigUpdate record = Record(ipNet, "Radio 300").record;
        unit->SetScript([record, acknowledged](const peers::ReceivedFrame& frame) {
            std::vector<std::string> replies;
            const std::string stamp = SimulatedUnit::StampOf(frame.body);
            if (frame.Group() == 5 && frame.Id() == 22)
                replies.push_back(peers::Frame(DbInfoMessage(record, stamp)));
            else if (frame.Group() == 5 && acknowledged.count(frame.Id()) != 0)
                replies.push_back(peers::Frame(SimulatedUnit::Reply(5, frame.Id(), 16, stamp)));
            return replies;
        });
    }

    // The unit as retrieved with its tone-remote and buttons blocks and port 1 renamed, applied: the chain starts
    // where the sheet's Apply starts it.
    void ApplyRenamedPort(DWORD ipNet)
    {
        CManageCardConfig& manager = *window->GetManageCardConfigObject();
        manager.InitGURequest(ipNet, 1);
        std::vector<BYTE> trc(sizeof(RadioDBConfigData), 0);
        trc[0] = 1;
        manager.SetTRCConfigBlock(trc.data(), trc.size());
        manager.SetTRCConfigReceived();
        std::vector<BYTE> buttons(sizeof(sGuRadioBtnsDescr), 0);
        manager.SetProgButtonsBlock(buttons.data(), buttons.size());
        manager.SetProgButtonsReceived();
        const DBConfigUpdate record = Record(ipNet, "Radio 300N").record;
        manager.SetGUConfigRecord(reinterpret_cast<const BYTE*>(&record), sizeof record);
        manager.StartUpdateChain(ipNet);
    }

    std::vector<std::pair<int, std::size_t>> ConfigurationFrames()
    {
        std::vector<std::pair<int, std::size_t>> frames;
        for (const peers::ReceivedFrame& frame : unit->Frames())
            if (frame.Group() == 5 && (frame.Id() == 25 || frame.Id() == 31 || frame.Id() == 4))
                frames.emplace_back(frame.Id(), frame.body.size());
        return frames;
    }

    std::unique_ptr<SimulatedUnit> unit;
};

TEST_F(UpdateChainRoadTest, AnAppliedConfigurationReachesTheUnitInThreeAcknowledgedSteps)
{
    MakeWindow();
    AddHarbourTerritory();
    OpenWindow();
    const DWORD ipNet = unittest::UnitAddress(0);
    StartUnit(ipNet, {25, 31, 4});
    AddByAddress(ipNet);
    ASSERT_TRUE(PumpUntil([&] { return MenuState(cmd::AddGU) == 0 && Db().FindGUByIp(ipNet).second; }, 10000));
    SetCurrentGUIp(ipNet);

    ApplyRenamedPort(ipNet);
    ASSERT_TRUE(PumpUntil([&] { return ConfigurationFrames().size() == 3; }, 15000))
        << ConfigurationFrames().size() << (boxes->Count() ? boxes->Last().request.text : "");
    const std::vector<std::pair<int, std::size_t>> expected{{25, 4568}, {31, 2870}, {4, 2119}};
    EXPECT_EQ(ConfigurationFrames(), expected);
    // The record went out with the new name.
    const std::string record = unit->Frames().back().body;
    EXPECT_NE(record.find("Radio 300N"), std::string::npos);
    // The record's acknowledge ends the chain: Add Gateway Unit is enabled and a repeated acknowledge is ignored.
    EXPECT_TRUE(PumpUntil([&] { return Db().GetAddUpdateResourceFlag(ipNet) == 0; }, 10000));
    EXPECT_TRUE(PumpUntil([&] { return MenuState(cmd::AddGU) == 0; }, 10000));
    EXPECT_FALSE(window->GetManageCardConfigObject()->TakeChainAck(4, ipNet));

    // A new chain waits for its tone records: a late buttons acknowledge of the old chain sends nothing.
    ApplyRenamedPort(ipNet);
    ASSERT_TRUE(PumpUntil([&] { return ConfigurationFrames().size() == 6; }, 15000));
    window->SendMessage(WM_GU_ACK, 31, static_cast<LPARAM>(ipNet));
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(ConfigurationFrames().size(), 6u);
}

TEST_F(UpdateChainRoadTest, ToneRecordsNeverAcknowledgedAreToldAndTheChainGoesOn)
{
    MakeWindow();
    AddHarbourTerritory();
    OpenWindow();
    const DWORD ipNet = unittest::UnitAddress(1);
    StartUnit(ipNet, {31, 4});
    AddByAddress(ipNet);
    ASSERT_TRUE(PumpUntil([&] { return MenuState(cmd::AddGU) == 0 && Db().FindGUByIp(ipNet).second; }, 10000));
    SetCurrentGUIp(ipNet);

    ApplyRenamedPort(ipNet);
    ASSERT_TRUE(PumpUntil([&] { return ConfigurationFrames().size() == 3; }, 20000)) << ConfigurationFrames().size();
    const std::string box = "TRC parameters on GU ip " + peers::AddressText(ipNet) +
                            " can not be updated.\nGU is offline or doesn't support TRC parameters modification.";
    EXPECT_TRUE(PumpUntil(
        [&] {
            for (const auto& shown : boxes->Requests())
                if (shown.request.text == box)
                    return true;
            return false;
        },
        10000));
}

}  // namespace
}  // namespace mainwindowtest
