// A configuration whose application failed, through the real main window, a simulated unit and a simulated OMC:
// the unit never acknowledges the applied record, or the OMC refuses the configuration; the configuration is saved
// in the failed-configurations folder, and the unit's next Modify GU Configuration offers it, Yes loading it into
// the sheet.
#include "MainWindowFixture.h"
#include "UnitViewTestSupport.h"

#include "SystemParamsSamples.h"
#include "baselib/config_helpers.h"
#include "baselib/tcp_framing.h"
#include "comm/OmcConnection.h"
#include "comm/OmcGroups.h"
#include "comm/UnitMessages.h"
#include "config/ConfigDevice.h"
#include "config/ConfigFile.h"
#include "config/ManageCardConfig.h"
#include "config/OMCDeviceRecord.h"
#include "config/RGUResourceProperties.h"
#include "database/AddDeviceRecord.h"
#include "peers/SimulatedOmc.h"
#include "peers/SimulatedUnit.h"
#include "support/DialogDriver.h"
#include "support/Screenshot.h"
#include "support/ScriptedMessageBoxes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace mainwindowtest {
namespace {

using apptest::DbInfoMessage;
using apptest::UnitRecord;
using peers::SimulatedUnit;

constexpr WORD kUnitId = 7;
constexpr WORD kHarbourPsapId = 101;
const std::string kOffer =
    "Select \"Yes\" for last saved unsuccessful GU Configuration.\nSelect \"No\" for the current GU Configuration.";

std::string FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string PortName(const DBConfigUpdate& record, int port)
{
    const char* name = record.radioPorts[port].name;
    return std::string(name, strnlen(name, sizeof record.radioPorts[port].name));
}

// A unit record every page of the sheet accepts: ports 0 and 1 (port 0 with programmable buttons), a mask, a
// gateway, jitter buffers, the fixed values the pages write and the system parameters of a configured system.
UnitRecord AcceptableRecord(DWORD ipNet, double latitude, double longitude)
{
    UnitRecord r;
    r.Unit(kUnitId, ipNet).Territory("Harbour", 11, 1).Version("4.3_10");
    r.Port(0, 300, "Radio-300", 1);
    r.Port(1, 301, "Radio-301", 2);
    DBConfigUpdate& d = r.record;
    d.radioPorts[0].controlProtocol = 1;
    d.subnetMask = HostToNet32(0xFFFFFF00);
    d.defaultGateway = HostToNet32((NetToHost32(ipNet) & 0xFFFFFF00) | 1);
    d.lanJitterBuffer = HostToNet16(200);
    d.wanJitterBuffer = HostToNet16(120);
    for (sResourceDbConfig& port : d.radioPorts)
        if (port.portOn != 0)
            SetAcceptablePortSettingsNet(port);
    d.omcConnectionMode = 1;
    d.sipConnectionMode = 1;
    d.workstation.fixedValue1 = 1;
    d.workstation.fixedValue27 = 27;
    d.workstation.fixedValue8192 = 8192;
    d.workstation.fixedValue4 = 4;
    d.workstation.vadThreshold = HostToNet16(46);
    d.workstation.audioDetectionMode = 0xFF;
    const std::vector<std::uint8_t> params = NetworkImage(SampleSystemParamsHost()).bytes();
    std::memcpy(&d.systemParams, params.data(), sizeof d.systemParams);
    d.systemParams.regionalSitesNum = HostToNet16(1);
    d.psapLatitude = latitude;
    d.psapLongitude = longitude;
    return r;
}

// The unit's tone records, agreeing with its ports, with buttons announced.
RadioDBConfigData ToneRecords(const DBConfigUpdate& record)
{
    RadioDBConfigData trc{};
    BYTE* bytes = reinterpret_cast<BYTE*>(&trc);
    for (std::size_t i = 0; i < sizeof trc; ++i)
        bytes[i] = static_cast<BYTE>(i * 7 + 1);
    trc.buttonsSupportA = 1;
    trc.buttonsSupportB = 0;
    for (int k = 0; k < GU_RADIO_PORTS_NUM; ++k)
        trc.trcTones[k].portOn = record.radioPorts[k].portOn;
    trc.trcTones[0].radioType = record.radioPorts[0].radioType;
    return trc;
}

class UnsuccessfulConfigRoadTest : public QuickUnitLinksFixture {
protected:
    void ReleasePeers() override
    {
        unit.reset();
        omc.reset();
    }

    CManageCardConfig& Manager() { return *window->GetManageCardConfigObject(); }

    // A unit that answers the retrieval with its record, tone records and a buttons block, and acknowledges the
    // configuration messages listed.
    void StartUnit(DWORD ipNet, const UnitRecord& r, std::set<int> acknowledged)
    {
        unit = std::make_unique<SimulatedUnit>(ipNet);
        ASSERT_TRUE(unit->Listening());
        const DBConfigUpdate record = r.record;
        const RadioDBConfigData trc = ToneRecords(record);
        unit->SetScript([record, trc, acknowledged](const peers::ReceivedFrame& frame) {
            std::vector<std::string> replies;
            const std::string stamp = SimulatedUnit::StampOf(frame.body);
            if (frame.Group() == 5 && frame.Id() == 22) {
                replies.push_back(peers::Frame(DbInfoMessage(record, stamp)));
            } else if (frame.Group() == 5 && frame.Id() == 26) {
                std::string reply = SimulatedUnit::Reply(5, 26, TRC_UPDATE_MSG_SIZE, stamp);
                std::memcpy(reply.data() + 12, &trc, sizeof trc);
                replies.push_back(peers::Frame(reply));
            } else if (frame.Group() == 5 && frame.Id() == 9) {
                replies.push_back(peers::Frame(SimulatedUnit::Reply(5, 9, DB_CONFIG_SEQ2_MSG_SIZE, stamp)));
            } else if (frame.Group() == 15 && frame.Id() == 1) {
                std::string reply = SimulatedUnit::Reply(15, 1, GU_DEVICE_RECORD_COPY_SIZE, stamp);
                std::memcpy(reply.data() + 12, &record, sizeof record);
                replies.push_back(peers::Frame(reply));
            } else if (frame.Group() == 5 && acknowledged.count(frame.Id()) != 0) {
                replies.push_back(peers::Frame(SimulatedUnit::Reply(5, frame.Id(), 16, stamp)));
            }
            return replies;
        });
        AddByAddress(ipNet);
        ASSERT_TRUE(PumpUntil(
            [&] {
                return MenuState(cmd::AddGU) == 0 && Db().FindGUByIp(ipNet).second &&
                       Db().GetAddUpdateResourceFlag(ipNet) == 0 && Asked(5, 22);
            },
            10000));
        SetCurrentGUIp(ipNet);
    }

    bool Asked(int group, int id) const
    {
        for (const peers::ReceivedFrame& frame : unit->Frames())
            if (frame.Group() == group && frame.Id() == id)
                return true;
        return false;
    }

    bool BoxShown(const std::string& text) const
    {
        for (const RecordedMessageBox& shown : boxes->Requests())
            if (shown.request.text == text)
                return true;
        return false;
    }

    std::filesystem::path FailedFile(DWORD ipNet) const
    {
        return installDir / "FailedConfigurations" /
               (std::to_string(kUnitId) + "-" + peers::AddressText(ipNet) + ".cfg");
    }

    std::unique_ptr<SimulatedUnit> unit;
    std::unique_ptr<peers::SimulatedOmc> omc;
};

// The operator renames a port and applies; the unit takes the tone records and the buttons but never acknowledges
// the record. At the GU connect time-out the configuration is saved in the failed-configurations folder, the
// operator is told and the unit may be configured again. The next Modify GU Configuration offers the saved
// configuration; Yes opens the sheet on it, ready to be applied again.
TEST_F(UnsuccessfulConfigRoadTest, AConfigurationTheUnitNeverTookIsOfferedAtTheNextModify)
{
    MakeWindow();
    OpenWindow();
    struct ConnectTimeout {
        int saved = GetGUConnectTimeout();
        ~ConnectTimeout() { SetGUConnectTimeout(saved); }
    } restore;
    SetGUConnectTimeout(3000);
    const double latitude = std::floor((get_map_left_upper_latitude() + get_map_right_lower_latitude()) / 2);
    const double longitude = std::floor((get_map_left_upper_longitude() + get_map_right_lower_longitude()) / 2);
    AddHarbourTerritory(latitude, longitude);
    const DWORD ipNet = unittest::UnitAddress(0);
    const std::string ipText = peers::AddressText(ipNet);
    const UnitRecord retrieved = AcceptableRecord(ipNet, latitude, longitude);
    StartUnit(ipNet, retrieved, {25, 31});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(std::filesystem::exists(FailedFile(ipNet)));

    // Modify, rename port 0 on the radio page, Apply and confirm.
    CConfigDevice probe;
    ScriptNextModal(probe.GetTemplateId(), [](CDialog& shown) {
        auto& sheet = static_cast<CConfigDevice&>(shown);
        ASSERT_TRUE(ChooseTab(sheet, 2));
        ASSERT_TRUE(TypeText(*sheet.GetRadioPage(), IDC_RGU_RADIO_NAME, "Radio-300N"));
        ClickButton(sheet, ID_APPLY_NOW);
    });
    boxes->Answer(IDYES);  // "Are you sure you want to apply current configuration?"
    Command(cmd::ModifyGU);
    ASSERT_TRUE(PumpUntil([&] { return Asked(5, 4); }, 20000)) << "the record was sent";

    // No acknowledge: the configuration failed.
    const std::string told = "No response from Gateway Unit " + ipText;
    ASSERT_TRUE(PumpUntil([&] { return BoxShown(told) && std::filesystem::exists(FailedFile(ipNet)); }, 15000));
    EXPECT_EQ(boxes->Last().request.caption, "Add/Modify GU Configuration");
    const std::string saved = FileBytes(FailedFile(ipNet));
    ASSERT_EQ(saved.size(), CONFIG_FILE_SIZE_COMPLETE);
    DBConfigUpdate failed{};
    std::memcpy(&failed, saved.data(), sizeof failed);
    EXPECT_EQ(PortName(failed, 0), "Radio-300N");
    EXPECT_EQ(WORD(failed.unitId), HostToNet16(kUnitId)) << "stored in network order";
    EXPECT_EQ(DWORD(failed.ipAddress), ipNet);
    const RadioDBConfigData trc = ToneRecords(retrieved.record);
    EXPECT_EQ(saved.substr(CONFIG_FILE_SIZE_RECORD_ONLY, sizeof trc),
              std::string(reinterpret_cast<const char*>(&trc), sizeof trc));
    EXPECT_TRUE(PumpUntil([&] { return Db().GetAddUpdateResourceFlag(ipNet) == 0; }, 5000));
    EXPECT_FALSE(Db().FindResourceByName("Radio-300N").second) << "nothing applied reached the database";

    // The next Modify: the unit still reports its old configuration; the saved one is offered and Yes takes it.
    boxes->Clear();
    auto shownName = std::make_shared<std::string>();
    auto applyEnabled = std::make_shared<bool>(false);
    ScriptNextModal(probe.GetTemplateId(), [this, shownName, applyEnabled](CDialog& shown) {
        auto& sheet = static_cast<CConfigDevice&>(shown);
        ASSERT_TRUE(ChooseTab(sheet, 2));
        *shownName = PortName(Manager().GUConfigRecord(), 0);
        CWnd* apply = sheet.GetDlgItem(ID_APPLY_NOW);
        *applyEnabled = apply != nullptr && apply->IsWindowEnabled();
        SaveScreenshot(sheet, "config_sheet_unsuccessful_configuration_loaded");
        sheet.EndDialog(IDCANCEL);
    });
    boxes->Answer(IDYES);  // the offer
    Command(cmd::ModifyGU);
    ASSERT_TRUE(PumpUntil([&] { return !shownName->empty(); }, 20000));
    ASSERT_GE(boxes->Count(), 1u);
    const RecordedMessageBox offer = boxes->Requests()[0];
    EXPECT_EQ(offer.request.text, kOffer);
    EXPECT_EQ(offer.request.caption, "Add/Modify GU Configuration");
    EXPECT_EQ(offer.Icon(), static_cast<UINT>(MB_ICONQUESTION));
    EXPECT_EQ(offer.Buttons(), static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(*shownName, "Radio-300N") << "the sheet shows the saved configuration";
    EXPECT_TRUE(*applyEnabled) << "the loaded configuration can be applied at once";
    // The file stays until a configuration of the unit succeeds.
    EXPECT_TRUE(std::filesystem::exists(FailedFile(ipNet)));
}

// The OMC refuses a modify request: the operator is told, and the configuration in the manager is saved where the
// unit's next configuration offers it.
TEST_F(UnsuccessfulConfigRoadTest, AConfigurationTheOmcRefusedIsSavedAsUnsuccessful)
{
    omc = std::make_unique<peers::SimulatedOmc>(peers::LoopbackAddressFor(unittest::TestName() + ".omc"));
    ASSERT_TRUE(omc->Listening());
    MakeWindow();
    OpenWindow();
    LogIn(omc->Address());
    ASSERT_TRUE(omc->SendRaw(peers::Frame(std::string{3, 22, 3, 0, 0, 0, 0, 0})));  // end of update data
    AddHarbourTerritory();
    const DWORD ipNet = unittest::UnitAddress(0);
    const UnitRecord applied = AcceptableRecord(ipNet, 0, 0);
    StartUnit(ipNet, applied, {});
    ASSERT_FALSE(HasFatalFailure());

    CManageCardConfig& manager = Manager();
    manager.InitGURequest(ipNet, 1);
    manager.SetGUConfigRecord(reinterpret_cast<const BYTE*>(&applied.record), sizeof applied.record);
    const DWORD requestTime = 0x5A0F0001;
    SetPendingGUConfigRequestTime(requestTime);

    sAddDeviceRecord reply{};
    BuildOMCDeviceRecord(reply, applied.record, [](const std::string&) { return HostToNet16(kHarbourPsapId); });
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(reply.msgHeader), 15, 1);
    reply.status = 0xFD;  // refused
    reply.requestTime = requestTime;
    std::string message(DEVICE_RECORD_MSG_SIZE, '\0');
    std::memcpy(message.data(), &reply, std::min(sizeof reply, message.size()));
    ASSERT_TRUE(omc->SendRaw(peers::Frame(message)));

    ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(FailedFile(ipNet)); }, 10000));
    EXPECT_EQ(boxes->Last().request.caption, "Modify Gateway Unit error");
    EXPECT_EQ(GetPendingGUConfigRequestTime(), 0u);
    const std::string saved = FileBytes(FailedFile(ipNet));
    ASSERT_EQ(saved.size(), CONFIG_FILE_SIZE_COMPLETE);
    EXPECT_EQ(saved.substr(0, sizeof applied.record),
              std::string(reinterpret_cast<const char*>(&applied.record), sizeof applied.record));
    EXPECT_TRUE(unit->Frames().empty() || !Asked(5, 4)) << "nothing was sent to the unit";
}

}  // namespace
}  // namespace mainwindowtest
