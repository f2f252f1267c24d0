// The acknowledges of a configuration's steps as the main window hands them to the manager, against a simulated unit:
// only the running chain's acknowledge counts, and the record's acknowledge ends the chain with what the main window
// does for it. Local route: the OMC device record applied as an add, the unit's add/update flag cleared, the
// technician profile written again (not connected to the OMC), Add Gateway Unit enabled. OMC route: the pending
// configuration request cleared and Add Gateway Unit enabled.
#include "comm/UnitTestSupport.h"

#include "baselib/net_address.h"
#include "comm/UnitLinkState.h"
#include "comm/UnitMessages.h"
#include "config/ManageCardConfig.h"
#include "config/TerritoryView.h"
#include "peers/SimulatedUnit.h"
#include "support/ScriptedMessageBoxes.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace unittest;
using peers::SimulatedUnit;

class RecordingConfigMainWindow : public IConfigMainWindow {
public:
    void EnableAddGatewayUnit() override { calls.push_back("enable Add GU"); }
    int ApplyDeviceReply(int mode, const BYTE*, std::size_t length) override
    {
        calls.push_back("apply " + std::to_string(mode) + " " + std::to_string(length));
        return 0;
    }
    void ClearAddUpdateFlag(DWORD ipNet) override { calls.push_back("clear flag " + UnitIpText(ipNet)); }
    void RewriteTechnicianProfile() override { calls.push_back("rewrite profile"); }
    SelectedPsap GetSelectedPsap() override { return SelectedPsap{}; }

    std::vector<std::string> calls;
};

class UpdateChainAckTest : public UnitLinkFixture {
protected:
    void SetUp() override
    {
        UnitLinkFixture::SetUp();
        manager = std::make_unique<CManageCardConfig>();
        // The main window's relay of an acknowledge.
        window.onMessage = [this](UINT message, WPARAM wParam, LPARAM lParam) {
            if (message == WM_GU_ACK)
                manager->HandleConfigurationStepAck(GUAckType(wParam), static_cast<DWORD>(lParam), GUAckStamp(wParam));
        };
    }
    void TearDown() override
    {
        window.onMessage = nullptr;
        manager.reset();
        SetPendingGUConfigRequestTime(0);
        UnitLinkFixture::TearDown();
    }

    std::unique_ptr<CManageCardConfig> manager;
    std::shared_ptr<RecordingConfigMainWindow> mainWindow = std::make_shared<RecordingConfigMainWindow>();
    ScopedService<IConfigMainWindow> installed{mainWindow};
};

TEST_F(UpdateChainAckTest, OnlyTheRunningChainsRecordAcknowledgeEndsItWithTheMainWindowsShare)
{
    struct Case {
        const char* name;
        int messageMode;
        DWORD pendingAfter;
        std::vector<std::string> calls;
    };
    const std::string ipText = UnitIpText(UnitAddress(0));
    const Case cases[] = {
        {"local route", 0, 0x5A0F0001, {"apply 0 1703", "clear flag " + ipText, "rewrite profile", "enable Add GU"}},
        {"OMC route", 1, 0, {"enable Add GU"}},
    };
    SimulatedUnit unit(UnitAddress(0));
    ASSERT_TRUE(unit.Listening());
    unit.SetScript([](const peers::ReceivedFrame& frame) {
        std::vector<std::string> replies;
        if (frame.Group() == 5 && frame.Id() == DB_UPDATE_MSG)
            replies.push_back(
                peers::Frame(SimulatedUnit::Reply(5, DB_UPDATE_MSG, 16, SimulatedUnit::StampOf(frame.body))));
        return replies;
    });
    AddUnit(7, unit.Address());
    Connect(unit);
    ScriptedMessageBoxes boxes;  // without a profile the configuration file cannot be saved
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mainWindow->calls.clear();
        db->SetAddUpdateResourceFlag(unit.Address(), 0);
        DBConfigUpdate record{};
        record.ipAddress = unit.Address();
        record.unitId = htons(7);
        ASSERT_TRUE(manager->SetGUConfigRecord(reinterpret_cast<const BYTE*>(&record), sizeof record));
        *manager->GetMessageModeFlag() = c.messageMode;
        SetPendingGUConfigRequestTime(0x5A0F0001);
        const std::size_t sent = unit.Frames().size();
        manager->StartUpdateChain(unit.Address());
        ASSERT_TRUE(unit.WaitForFrames(sent + 1));
        EXPECT_EQ(unit.Frames().back().Id(), DB_UPDATE_MSG);
        const DWORD stamp = Stamp(unit.Address());
        // Another stamp, or another step's type, belongs to no running chain: nothing follows.
        manager->HandleConfigurationStepAck(DB_UPDATE_MSG, unit.Address(), stamp + 1);
        manager->HandleConfigurationStepAck(UPDATE_TRC_TONE_RADIO_CONFIG, unit.Address(), stamp);
        EXPECT_EQ(mainWindow->calls, std::vector<std::string>{});
        // The unit's own acknowledge ends the chain.
        ASSERT_TRUE(PumpUntil([&] { return mainWindow->calls.size() == c.calls.size(); }));
        PumpFor(50);
        EXPECT_EQ(mainWindow->calls, c.calls);
        EXPECT_EQ(GetPendingGUConfigRequestTime(), c.pendingAfter);
        // It has ended: the same acknowledge again moves nothing.
        manager->HandleConfigurationStepAck(DB_UPDATE_MSG, unit.Address(), stamp);
        EXPECT_EQ(mainWindow->calls, c.calls);
    }
}

}  // namespace
