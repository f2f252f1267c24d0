// A unit's configuration through the real main window and a simulated unit: the retrieval asks for the blocks the
// unit announces (or goes on after its silence) and opens the sheet; an applied configuration goes out as the tone
// records, the buttons block and the record, byte for byte, one after the other, each after the unit acknowledged
// the previous one; the database, the tree and the stand-alone units follow the applied name; an acknowledge or a
// time-out of an earlier chain moves nothing; the OMC route sends what the OMC accepted; and a configuration file
// that cannot be saved is told and not taken as saved.
#include "MainWindowFixture.h"
#include "UnitViewTestSupport.h"

#include "SystemParamsSamples.h"
#include "app/TreeMultiColumnDlg.h"
#include "baselib/config_helpers.h"
#include "baselib/tcp_framing.h"
#include "comm/OmcConnection.h"
#include "comm/OmcGroups.h"
#include "comm/OmcMainWindow.h"
#include "comm/UnitMessages.h"
#include "config/ConfigDevice.h"
#include "config/ManageCardConfig.h"
#include "config/OMCDeviceRecord.h"
#include "database/AddDeviceRecord.h"
#include "peers/SimulatedOmc.h"
#include "peers/SimulatedUnit.h"
#include "platform/Cursor.h"
#include "support/DialogDriver.h"
#include "support/LogCapture.h"
#include "support/Screenshot.h"
#include "support/ScriptedMessageBoxes.h"

#include <atomic>
#include <filesystem>
#include <fstream>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace mainwindowtest {
namespace {

using apptest::DbInfoMessage;
using apptest::UnitRecord;
using peers::SimulatedUnit;

constexpr WORD kUnitId = 7;
constexpr WORD kHarbourPsapId = 101;

// The stamp at offset 8 of a frame, as sent.
DWORD StampValue(const std::string& body)
{
    DWORD stamp = 0;
    const std::string bytes = SimulatedUnit::StampOf(body);
    std::memcpy(&stamp, bytes.data(), sizeof stamp);
    return stamp;
}

std::string TextOf(const void* data, std::size_t size)
{
    return std::string(static_cast<const char*>(data), size);
}

// The 8-byte head of a unit configuration message: group 5, the message id, version 3, the rest zero.
std::string ConfigHead(int id)
{
    std::string head(8, '\0');
    head[0] = 5;
    head[1] = static_cast<char>(id);
    head[2] = 3;
    return head;
}

// The offset of the first byte that differs, -1 when the two are the same.
long FirstDifference(const std::string& a, const std::string& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return static_cast<long>(i);
    return a.size() == b.size() ? -1 : static_cast<long>(n);
}

// Unit id (host order) with ports 0 and 1 of resources base and base + 1; port 1 is named after its id.
UnitRecord Record(DWORD ipNet, const char* port0, WORD id = kUnitId, WORD base = 300)
{
    UnitRecord r;
    r.Unit(id, ipNet).Territory("Harbour", 11, 1).Version("4.3_10");
    r.Port(0, base, port0, 1);
    r.Port(1, static_cast<WORD>(base + 1), ("Radio " + std::to_string(base + 1)).c_str(), 2);
    r.record.radioPorts[0].controlProtocol = 1;  // the port uses programmable buttons
    return r;
}

// Record() made acceptable to every page of the configuration sheet: names without blanks, each port in a group,
// a subnet mask and a gateway, jitter buffers, and the system parameters of a configured system (one regional site).
UnitRecord AcceptableRecord(DWORD ipNet, const char* port0)
{
    UnitRecord r = Record(ipNet, port0);
    DBConfigUpdate& d = r.record;
    d.subnetMask = HostToNet32(0xFFFFFF00);
    d.defaultGateway = HostToNet32((NetToHost32(ipNet) & 0xFFFFFF00) | 1);
    d.lanJitterBuffer = HostToNet16(200);
    d.wanJitterBuffer = HostToNet16(120);
    std::snprintf(d.radioPorts[1].name, sizeof d.radioPorts[1].name, "Radio-301");
    for (sResourceDbConfig& port : d.radioPorts)
        if (port.portOn != 0)
            SetAcceptablePortSettingsNet(port);
    // What the pages write on every save: both connection modes on, the workstation's fixed values.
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
    return r;
}

// A tone-remote block and a buttons block with a pattern of their own, so that a byte out of place shows.
RadioDBConfigData PatternTRC(WORD buttonsSupport)
{
    RadioDBConfigData trc{};
    BYTE* bytes = reinterpret_cast<BYTE*>(&trc);
    for (std::size_t i = 0; i < sizeof trc; ++i)
        bytes[i] = static_cast<BYTE>(i * 7 + 1);
    trc.buttonsSupportA = buttonsSupport;
    trc.buttonsSupportB = 0;
    return trc;
}

sGuRadioBtnsDescr PatternButtons()
{
    sGuRadioBtnsDescr buttons{};
    BYTE* bytes = reinterpret_cast<BYTE*>(&buttons);
    for (std::size_t i = 0; i < sizeof buttons; ++i)
        bytes[i] = static_cast<BYTE>(i * 13 + 5);
    return buttons;
}

// How a simulated unit answers: its information request always; the retrieval's requests and the configuration
// messages as set here (changeable while the test runs).
struct UnitAnswers {
    std::mutex lock;
    DBConfigUpdate record{};
    std::set<int> acknowledged;  // group-5 configuration messages the unit acknowledges
    bool answersTRC = true;
    bool answersRequest = true;  // the configuration request (15/1) is answered with the record
    WORD buttonsSupport = 1;
    std::optional<RadioDBConfigData> trc;  // else the pattern with buttonsSupport
};

class UpdateChainRoadTest : public QuickUnitLinksFixture {
protected:
    void ReleasePeers() override
    {
        units.clear();
        omc.reset();
    }

    CManageCardConfig& Manager() { return *window->GetManageCardConfigObject(); }

    SimulatedUnit& StartUnit(DWORD ipNet, std::set<int> acknowledged, const UnitRecord& r)
    {
        auto answers = std::make_shared<UnitAnswers>();
        answers->record = r.record;
        answers->acknowledged = std::move(acknowledged);
        auto unit = std::make_unique<SimulatedUnit>(ipNet);
        EXPECT_TRUE(unit->Listening());
        unit->SetScript([answers](const peers::ReceivedFrame& frame) {
            std::lock_guard<std::mutex> guard(answers->lock);
            std::vector<std::string> replies;
            const std::string stamp = SimulatedUnit::StampOf(frame.body);
            if (frame.Group() == 5 && frame.Id() == 22) {
                replies.push_back(peers::Frame(DbInfoMessage(answers->record, stamp)));
            } else if (frame.Group() == 5 && frame.Id() == 26 && answers->answersTRC) {
                std::string reply = SimulatedUnit::Reply(5, 26, TRC_UPDATE_MSG_SIZE, stamp);
                const RadioDBConfigData trc = answers->trc.value_or(PatternTRC(answers->buttonsSupport));
                std::memcpy(reply.data() + 12, &trc, sizeof trc);
                replies.push_back(peers::Frame(reply));
            } else if (frame.Group() == 5 && frame.Id() == 9) {
                std::string reply = SimulatedUnit::Reply(5, 9, DB_CONFIG_SEQ2_MSG_SIZE, stamp);
                const sGuRadioBtnsDescr buttons = PatternButtons();
                std::memcpy(reply.data() + 116, &buttons, sizeof buttons);
                replies.push_back(peers::Frame(reply));
            } else if (frame.Group() == 15 && frame.Id() == 1 && answers->answersRequest) {
                std::string reply = SimulatedUnit::Reply(15, 1, GU_DEVICE_RECORD_COPY_SIZE, stamp);
                std::memcpy(reply.data() + 12, &answers->record, sizeof answers->record);
                replies.push_back(peers::Frame(reply));
            } else if (frame.Group() == 5 && answers->acknowledged.count(frame.Id()) != 0) {
                replies.push_back(peers::Frame(SimulatedUnit::Reply(5, frame.Id(), 16, stamp)));
            }
            return replies;
        });
        SimulatedUnit& added = *unit;
        unitAnswers[ipNet] = answers;
        units.push_back(std::move(unit));
        return added;
    }

    // The unit added with the add-unit dialog and made the current unit.
    SimulatedUnit& ConnectUnit(DWORD ipNet, std::set<int> acknowledged, const UnitRecord& r)
    {
        SimulatedUnit& unit = StartUnit(ipNet, std::move(acknowledged), r);
        AddAndConnect(unit, ipNet);
        return unit;
    }

    // The started unit added with the add-unit dialog, connected, and made the current unit.
    void AddAndConnect(const SimulatedUnit& unit, DWORD ipNet)
    {
        AddByAddress(ipNet);
        // Connected: the unit was asked for its information and the main window handled the answer.
        EXPECT_TRUE(PumpUntil(
            [&] {
                return MenuState(cmd::AddGU) == 0 && Db().FindGUByIp(ipNet).second && AskedForInformation(unit) &&
                       Db().GetAddUpdateResourceFlag(ipNet) == 0;
            },
            10000));
        SetCurrentGUIp(ipNet);
    }

    // Modify GU Configuration on the current unit: the retrieval runs and the sheet opens; it is closed with Cancel.
    // The sheet's title, empty when it never opened.
    std::string RetrieveAndCancel()
    {
        auto title = std::make_shared<std::string>();
        CConfigDevice probe;
        ScriptNextModal(probe.GetTemplateId(), [title](CDialog& sheet) {
            *title = static_cast<CConfigDevice&>(sheet).GetTitle();
            sheet.EndDialog(IDCANCEL);
        });
        Command(cmd::ModifyGU);
        PumpUntil([&] { return !title->empty(); }, 15000);
        return *title;
    }

    // The record in the manager with port 0 renamed and the first regional site's proxy, the OMC device record built
    // from it, as the sheet's Apply leaves them; then the chain starts where Apply starts it.
    void ApplyRenamedPort(DWORD ipNet, const char* name)
    {
        CManageCardConfig& manager = Manager();
        DBConfigUpdate& record = manager.GUConfigRecord();
        std::memset(record.radioPorts[0].name, 0, sizeof record.radioPorts[0].name);
        std::strncpy(record.radioPorts[0].name, name, sizeof record.radioPorts[0].name - 1);
        std::strcpy(reinterpret_cast<char*>(&record) + unit_record::kRegionalSipProxy, "10.1.2.3");
        sAddDeviceRecord omcRecord{};
        BuildOMCDeviceRecord(omcRecord, record, [](const std::string&) { return HostToNet16(kHarbourPsapId); });
        omcRecord.territory.psapIdNet = HostToNet16(kHarbourPsapId);
        std::memset(manager.GetOMCDeviceRecord(), 0, OMC_DEVICE_RECORD_SIZE);
        std::memcpy(manager.GetOMCDeviceRecord(), &omcRecord, sizeof omcRecord);
        manager.StartUpdateChain(ipNet);
    }

    static bool AskedForInformation(const SimulatedUnit& unit)
    {
        for (const peers::ReceivedFrame& frame : unit.Frames())
            if (frame.Group() == 5 && frame.Id() == 22)
                return true;
        return false;
    }

    // The retrieval's requests the unit received, in order, as group/id.
    static std::vector<std::string> Requests(const SimulatedUnit& unit)
    {
        std::vector<std::string> requests;
        for (const peers::ReceivedFrame& frame : unit.Frames())
            if ((frame.Group() == 5 && (frame.Id() == 26 || frame.Id() == 9)) || frame.Group() == 15)
                requests.push_back(std::to_string(frame.Group()) + "/" + std::to_string(frame.Id()));
        return requests;
    }

    static std::vector<peers::ReceivedFrame> ConfigurationFrames(const SimulatedUnit& unit)
    {
        std::vector<peers::ReceivedFrame> frames;
        for (const peers::ReceivedFrame& frame : unit.Frames())
            if (frame.Group() == 5 && (frame.Id() == 25 || frame.Id() == 31 || frame.Id() == 4))
                frames.push_back(frame);
        return frames;
    }

    // The visible row of the unit tree whose first column is "0:" and the name.
    bool TreeShows(const std::string& name)
    {
        CTreeMultiColumnCtrl& list = window->GetUnitTreeDlg()->Tree();
        for (int row = 0; row < list.GetVisibleItemCount(); ++row)
            if (list.GetItemText(row, 0) == "0:" + name)
                return true;
        return false;
    }

    bool BoxShown(const std::string& text)
    {
        for (const auto& shown : boxes->Requests())
            if (shown.request.text == text)
                return true;
        return false;
    }

    std::filesystem::path ConfigFile(const char* folder, DWORD ipNet)
    {
        return installDir / folder / (std::to_string(kUnitId) + "-" + peers::AddressText(ipNet) + ".cfg");
    }

    std::vector<std::unique_ptr<SimulatedUnit>> units;
    std::map<DWORD, std::shared_ptr<UnitAnswers>> unitAnswers;
    std::unique_ptr<peers::SimulatedOmc> omc;
};

// Modify GU Configuration asks for the tone-remote block, then for the buttons block when the unit announces one
// (else at once for the record), goes on after 5 s of silence, and opens the sheet on the unit's answer.
TEST_F(UpdateChainRoadTest, TheRetrievalAsksForWhatTheUnitAnnouncesAndOpensTheSheet)
{
    MakeWindow();
    AddHarbourTerritory();
    OpenWindow();
    struct Case {
        const char* name;
        bool answersTRC;
        WORD buttonsSupport;
        std::vector<std::string> requests;
        BYTE trcPresent;
    };
    const Case cases[] = {
        {"buttons announced", true, 1, {"5/26", "5/9", "15/1"}, 1},
        {"no buttons block", true, 0, {"5/26", "15/1"}, 1},
        {"silent on the tone-remote request", false, 1, {"5/26", "5/9", "15/1"}, 0},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DWORD ipNet = unittest::UnitAddress(index);
        const WORD base = static_cast<WORD>(300 + 10 * index);
        const UnitRecord sent = Record(ipNet, ("Radio " + std::to_string(base)).c_str(), 20 + index, base);
        ++index;
        SimulatedUnit& unit = ConnectUnit(ipNet, {}, sent);
        {
            std::lock_guard<std::mutex> guard(unitAnswers[ipNet]->lock);
            unitAnswers[ipNet]->answersTRC = c.answersTRC;
            unitAnswers[ipNet]->buttonsSupport = c.buttonsSupport;
        }
        LogCapture log;
        const std::string title = RetrieveAndCancel();
        EXPECT_EQ(title, "Modify Gateway Unit Configuration");
        if (title.empty())
            for (const std::string& line : log.Lines())
                std::fprintf(stderr, "LOG %s\n", line.c_str());
        EXPECT_EQ(Requests(unit), c.requests);
        EXPECT_EQ(Manager().GetPresence().trcPresent, c.trcPresent);
        EXPECT_EQ(log.Has("WaitingForTRCDBConfigMsgFromCard::TRCDBConfigMsg wasn't received"), !c.answersTRC);
        // The sheet ended without Apply: the request is over and the record is back as the unit sent it.
        EXPECT_TRUE(PumpUntil([&] { return Db().GetAddUpdateResourceFlag(ipNet) == 0; }, 5000));
        EXPECT_EQ(FirstDifference(TextOf(&Manager().GetGUConfigRecord(), sizeof(DBConfigUpdate)),
                                  TextOf(&sent.record, sizeof(DBConfigUpdate))),
                  -1);
    }
}

// A retrieved unit with a renamed port applied: the tone records (4568 bytes), the buttons block (2870) and the
// record (2119) reach the unit exactly as the message tables lay them out, each after the previous acknowledge; the
// database and the tree take the new name, the stand-alone units get the routing data again, and the configuration
// is saved. A second chain whose tone records are never acknowledged is moved neither by the first chain's
// acknowledge nor by anything but its own wait.
TEST_F(UpdateChainRoadTest, AnAppliedPortNameReachesTheUnitByteForByteAndTheSystemFollows)
{
    MakeWindow();
    AddHarbourTerritory();
    OpenWindow();
    // A stand-alone unit elsewhere, which takes the routing data from this tool.
    const DWORD aloneNet = unittest::UnitAddress(1);
    UnitRecord alone;
    alone.Unit(8, aloneNet).Territory("Harbour", 11, 1).Version("4.3_10").LocalArea(true);
    alone.Port(0, 400, "Radio 400", 0);
    SimulatedUnit& aloneUnit = ConnectUnit(aloneNet, {}, alone);

    const DWORD ipNet = unittest::UnitAddress(0);
    SimulatedUnit& unit = ConnectUnit(ipNet, {25, 31, 4}, Record(ipNet, "Radio 300"));
    ASSERT_EQ(RetrieveAndCancel(), "Modify Gateway Unit Configuration");
    ASSERT_TRUE(PumpUntil([&] { return Db().GetAddUpdateResourceFlag(ipNet) == 0; }, 5000));
    unit.ClearRecords();
    aloneUnit.ClearRecords();

    ApplyRenamedPort(ipNet, "Radio 300N");
    // What the unit must get: its own blocks as it sent them and its record with the new name.
    const RadioDBConfigData trc = PatternTRC(1);
    const sGuRadioBtnsDescr buttons = PatternButtons();
    DBConfigUpdate record = Record(ipNet, "Radio 300N").record;
    std::strcpy(reinterpret_cast<char*>(&record) + 2011, "10.1.2.3");
    ASSERT_TRUE(PumpUntil([&] { return ConfigurationFrames(unit).size() == 3; }, 15000))
        << ConfigurationFrames(unit).size() << (boxes->Count() ? boxes->Last().request.text : "");
    const std::vector<peers::ReceivedFrame> frames = ConfigurationFrames(unit);
    // UPDATE_TRC_TONE_RADIO_CONFIG: head, stamp at 8, the 4556-byte block at 12.
    const std::string expectedTRC = ConfigHead(25) + SimulatedUnit::StampOf(frames[0].body) + TextOf(&trc, sizeof trc);
    // UPDATE_DB_CONFIG_MSG_SEQ2: head, stamp at 8, zeros, the 2754-byte block at 116.
    const std::string expectedButtons = ConfigHead(31) + SimulatedUnit::StampOf(frames[1].body) +
                                        std::string(116 - 12, '\0') + TextOf(&buttons, sizeof buttons);
    // DB_UPDATE_MSG: head, stamp at 8, the first 2107 bytes of the record at 12, whose SIP proxy (80) is the first
    // regional site's proxy (2011).
    std::memset(record.sipProxy, 0, sizeof record.sipProxy);
    std::memcpy(reinterpret_cast<char*>(&record) + 80, "10.1.2.3", 8);
    const std::string expectedRecord = ConfigHead(4) + SimulatedUnit::StampOf(frames[2].body) + TextOf(&record, 2107);
    ASSERT_EQ(frames[0].body.size(), 4568u);
    ASSERT_EQ(frames[1].body.size(), 2870u);
    ASSERT_EQ(frames[2].body.size(), 2119u);
    EXPECT_EQ(FirstDifference(frames[0].body, expectedTRC), -1);
    EXPECT_EQ(FirstDifference(frames[1].body, expectedButtons), -1);
    EXPECT_EQ(FirstDifference(frames[2].body, expectedRecord), -1);
    EXPECT_NE(StampValue(frames[0].body), 0u);
    EXPECT_NE(StampValue(frames[2].body), 0u);

    // The record's acknowledge: the request ends, the database and the tree hold the new name, the stand-alone unit
    // gets the routing data, and the configuration is saved.
    EXPECT_TRUE(PumpUntil([&] { return Db().GetAddUpdateResourceFlag(ipNet) == 0; }, 10000));
    EXPECT_TRUE(PumpUntil([&] { return TreeShows("Radio 300N"); }, 10000));
    EXPECT_TRUE(Db().FindResourceByName("Radio 300N").second);
    EXPECT_TRUE(PumpUntil(
        [&] {
            for (const peers::ReceivedFrame& frame : aloneUnit.Frames())
                if (frame.Group() == 3)
                    return true;
            return false;
        },
        10000));
    EXPECT_TRUE(PumpUntil([&] { return std::filesystem::exists(ConfigFile("SuccessfulConfigurations", ipNet)); }));
    EXPECT_FALSE(Manager().TakeChainAck(4, ipNet, StampValue(frames[2].body))) << "the chain has ended";

    // A new chain whose tone records are never acknowledged.
    {
        std::lock_guard<std::mutex> guard(unitAnswers[ipNet]->lock);
        unitAnswers[ipNet]->acknowledged = {31, 4};
    }
    unit.ClearRecords();
    LogCapture log;
    ApplyRenamedPort(ipNet, "Radio 300M");
    ASSERT_TRUE(PumpUntil([&] { return ConfigurationFrames(unit).size() == 1; }, 10000));
    // The first chain's tone-records acknowledge (its stamp) moves nothing.
    window->SendMessage(WM_GU_ACK, MakeGUAckParam(25, StampValue(frames[0].body)), static_cast<LPARAM>(ipNet));
    EXPECT_TRUE(log.Has("acknowledge 25 from " + peers::AddressText(ipNet) + " belongs to no running update chain"));
    // Its own wait moves it: the buttons and the record follow, and the operator is told.
    ASSERT_TRUE(PumpUntil([&] { return ConfigurationFrames(unit).size() == 3; }, 15000));
    EXPECT_EQ(ConfigurationFrames(unit)[1].Id(), 31);
    EXPECT_TRUE(PumpUntil(
        [&] {
            return BoxShown("TRC parameters on GU ip " + peers::AddressText(ipNet) +
                            " can not be updated.\nGU is offline or doesn't support TRC parameters modification.");
        },
        10000));
    EXPECT_TRUE(PumpUntil([&] { return TreeShows("Radio 300M"); }, 10000));
}

// The operator renames a port on the radio page of the retrieved unit's sheet and presses Apply: the unit gets its
// tone records, its buttons block and its record with the new name, byte for byte, and the tree shows the name.
TEST_F(UpdateChainRoadTest, APortRenamedOnTheSheetAndAppliedReachesTheUnitByteForByte)
{
    MakeWindow();
    OpenWindow();
    const DWORD ipNet = unittest::UnitAddress(0);
    UnitRecord retrieved = AcceptableRecord(ipNet, "Radio-300");
    // The PSAP's place inside the map, as the general page shows it.
    const double latitude = std::floor((get_map_left_upper_latitude() + get_map_right_lower_latitude()) / 2);
    const double longitude = std::floor((get_map_left_upper_longitude() + get_map_right_lower_longitude()) / 2);
    AddHarbourTerritory(latitude, longitude);
    retrieved.record.psapLatitude = latitude;
    retrieved.record.psapLongitude = longitude;
    // The unit's tone records agree with its ports: on/off and port 0's radio type.
    RadioDBConfigData trc = PatternTRC(1);
    for (int k = 0; k < GU_RADIO_PORTS_NUM; ++k)
        trc.trcTones[k].portOn = retrieved.record.radioPorts[k].portOn;
    trc.trcTones[0].radioType = retrieved.record.radioPorts[0].radioType;
    SimulatedUnit& unit = StartUnit(ipNet, {25, 31, 4}, retrieved);
    unitAnswers[ipNet]->trc = trc;
    AddAndConnect(unit, ipNet);
    unit.ClearRecords();
    auto applied = std::make_shared<bool>(false);
    CConfigDevice probe;
    ScriptNextModal(probe.GetTemplateId(), [applied](CDialog& shown) {
        auto& sheet = static_cast<CConfigDevice&>(shown);
        ASSERT_TRUE(ChooseTab(sheet, 2));
        ASSERT_TRUE(TypeText(*sheet.GetRadioPage(), IDC_RGU_RADIO_NAME, "Radio-300N"));
        SaveScreenshot(sheet, "config_sheet_port_renamed");
        ClickButton(sheet, ID_APPLY_NOW);
        *applied = true;
    });
    boxes->Answer(IDYES);  // "Are you sure you want to apply current configuration?"
    Command(cmd::ModifyGU);
    ASSERT_TRUE(PumpUntil([&] { return ConfigurationFrames(unit).size() == 3; }, 20000))
        << ConfigurationFrames(unit).size() << " " << (boxes->Count() ? boxes->Last().request.text : "");
    EXPECT_TRUE(*applied);
    EXPECT_TRUE(BoxShown("Are you sure you want to apply current configuration?"));
    const std::vector<peers::ReceivedFrame> frames = ConfigurationFrames(unit);
    const sGuRadioBtnsDescr buttons = PatternButtons();
    // The record as retrieved with the new name, its SIP proxy (80) the first regional site's proxy.
    DBConfigUpdate record = retrieved.record;
    std::memset(record.radioPorts[0].name, 0, sizeof record.radioPorts[0].name);
    std::strcpy(record.radioPorts[0].name, "Radio-300N");
    std::memset(record.sipProxy, 0, sizeof record.sipProxy);
    std::strcpy(record.sipProxy, reinterpret_cast<const char*>(&record) + unit_record::kRegionalSipProxy);
    ASSERT_EQ(frames[0].body.size(), 4568u);
    ASSERT_EQ(frames[1].body.size(), 2870u);
    ASSERT_EQ(frames[2].body.size(), 2119u);
    EXPECT_EQ(FirstDifference(frames[0].body,
                              ConfigHead(25) + SimulatedUnit::StampOf(frames[0].body) + TextOf(&trc, sizeof trc)),
              -1);
    EXPECT_EQ(FirstDifference(frames[1].body, ConfigHead(31) + SimulatedUnit::StampOf(frames[1].body) +
                                                  std::string(116 - 12, '\0') + TextOf(&buttons, sizeof buttons)),
              -1);
    EXPECT_EQ(
        FirstDifference(frames[2].body, ConfigHead(4) + SimulatedUnit::StampOf(frames[2].body) + TextOf(&record, 2107)),
        -1);
    EXPECT_TRUE(PumpUntil([&] { return TreeShows("Radio-300N"); }, 10000));
    EXPECT_TRUE(Db().FindResourceByName("Radio-300N").second);
}

// The OMC accepted a modify request but refused the second port: the port is switched off in the record the unit
// gets, the request ends with the unit's acknowledge, and no successful configuration is saved.
TEST_F(UpdateChainRoadTest, TheOmcRouteSendsWhatTheOmcAccepted)
{
    omc = std::make_unique<peers::SimulatedOmc>(peers::LoopbackAddressFor(unittest::TestName() + ".omc"));
    ASSERT_TRUE(omc->Listening());
    MakeWindow();
    OpenWindow();
    LogIn(omc->Address());
    ASSERT_TRUE(omc->SendRaw(peers::Frame(std::string{3, 22, 3, 0, 0, 0, 0, 0})));  // end of update data
    AddHarbourTerritory();
    const DWORD ipNet = unittest::UnitAddress(0);
    SimulatedUnit& unit = ConnectUnit(ipNet, {4}, Record(ipNet, "Radio 300"));
    ASSERT_FALSE(HasFatalFailure());
    unit.ClearRecords();

    CManageCardConfig& manager = Manager();
    manager.InitGURequest(ipNet, 1);
    const DBConfigUpdate applied = Record(ipNet, "Radio 300").record;
    manager.SetGUConfigRecord(reinterpret_cast<const BYTE*>(&applied), sizeof applied);
    *manager.GetMessageModeFlag() = 1;
    const DWORD requestTime = 0x5A0F0001;
    SetPendingGUConfigRequestTime(requestTime);

    // The OMC's acceptance of the modify request, with the second resource refused.
    sAddDeviceRecord reply{};
    BuildOMCDeviceRecord(reply, applied, [](const std::string&) { return HostToNet16(kHarbourPsapId); });
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(reply.msgHeader), 15, 1);
    reply.status = 0;
    reply.requestTime = requestTime;
    ASSERT_EQ(reply.entriesNum, 2);
    reply.entries[1].result = 0xFD;  // -3: refused
    std::string message(DEVICE_RECORD_MSG_SIZE, '\0');
    std::memcpy(message.data(), &reply, std::min(sizeof reply, message.size()));
    ASSERT_TRUE(omc->SendRaw(peers::Frame(message)));

    ASSERT_TRUE(PumpUntil([&] { return ConfigurationFrames(unit).size() == 1; }, 10000));
    const std::string sent = ConfigurationFrames(unit)[0].body;
    ASSERT_EQ(sent.size(), 2119u);
    EXPECT_EQ(sent[1], 4);
    EXPECT_EQ(static_cast<BYTE>(sent[12 + unit_record::PortOffset(0)]), 1) << "the accepted port stays on";
    EXPECT_EQ(static_cast<BYTE>(sent[12 + unit_record::PortOffset(1)]), 0) << "the refused port is off";
    EXPECT_TRUE(PumpUntil([] { return GetPendingGUConfigRequestTime() == 0; }, 10000));
    EXPECT_TRUE(PumpUntil([&] { return MenuState(cmd::AddGU) == 0; }, 10000));
    EXPECT_FALSE(std::filesystem::exists(ConfigFile("SuccessfulConfigurations", ipNet)));
    *manager.GetMessageModeFlag() = 0;
}

// The successful-configurations folder cannot be made: the operator is told, and the unit's failed configuration
// stays where it was, so the configuration is never taken as saved.
TEST_F(UpdateChainRoadTest, AConfigurationThatCannotBeSavedIsToldAndNotTakenAsSaved)
{
    MakeWindow();
    AddHarbourTerritory();
    OpenWindow();
    const DWORD ipNet = unittest::UnitAddress(0);
    SimulatedUnit& unit = ConnectUnit(ipNet, {25, 31, 4}, Record(ipNet, "Radio 300"));
    ASSERT_EQ(RetrieveAndCancel(), "Modify Gateway Unit Configuration");
    ASSERT_TRUE(PumpUntil([&] { return Db().GetAddUpdateResourceFlag(ipNet) == 0; }, 5000));
    std::filesystem::create_directories(installDir / "FailedConfigurations");
    {
        std::ofstream failed(ConfigFile("FailedConfigurations", ipNet), std::ios::binary);
        failed << "failed configuration";
    }
    {
        std::ofstream blocker(installDir / "SuccessfulConfigurations", std::ios::binary);
        blocker << "not a folder";
    }
    unit.ClearRecords();

    ApplyRenamedPort(ipNet, "Radio 300N");
    ASSERT_TRUE(PumpUntil([&] { return ConfigurationFrames(unit).size() == 3; }, 15000));
    const std::string told = "The configuration of GU " + peers::AddressText(ipNet) + " could not be saved.";
    EXPECT_TRUE(PumpUntil([&] { return BoxShown(told); }, 10000));
    EXPECT_TRUE(std::filesystem::exists(ConfigFile("FailedConfigurations", ipNet)));
    EXPECT_TRUE(std::filesystem::is_regular_file(installDir / "SuccessfulConfigurations"));
}

// A unit whose reported configuration the sheet's pages refuse: the operator is asked, and Yes opens the sheet on
// that record for the unit, which becomes the current unit.
TEST_F(UpdateChainRoadTest, AReportedConfigurationThePagesRefuseIsOfferedForConfiguration)
{
    MakeWindow();
    AddHarbourTerritory();
    OpenWindow();
    const DWORD ipNet = unittest::UnitAddress(0);
    const UnitRecord sent = Record(ipNet, "Radio 300");
    StartUnit(ipNet, {}, sent);
    auto title = std::make_shared<std::string>();
    CConfigDevice probe;
    ScriptNextModal(probe.GetTemplateId(), [title](CDialog& sheet) {
        *title = static_cast<CConfigDevice&>(sheet).GetTitle();
        sheet.EndDialog(IDCANCEL);
    });
    SetCurrentGUIp(0);
    boxes->Answer(IDYES);
    AddByAddress(ipNet);
    ASSERT_TRUE(PumpUntil([&] { return !title->empty(); }, 15000));
    EXPECT_EQ(*title, "Modify Gateway Unit Configuration");
    ASSERT_GE(boxes->Count(), 1u);
    const RecordedMessageBox asked = boxes->Requests()[0];
    EXPECT_EQ(asked.request.text, "Gateway Unit is not configured properly.\nWould you like to configure it now?");
    EXPECT_EQ(asked.request.caption, "View GU Properties");
    EXPECT_EQ(asked.Icon(), static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(asked.Buttons(), static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(GetCurrentGUIp(), ipNet);
    EXPECT_EQ(FirstDifference(TextOf(&Manager().GetGUConfigRecord(), sizeof(DBConfigUpdate)),
                              TextOf(&sent.record, sizeof(DBConfigUpdate))),
              -1);
}

// A unit record sent back to the main window from another thread is checked on a hidden sheet: refused, the unit
// view keeps and shows the record as it came, the operator is asked, and the checked record stays untouched.
TEST_F(UpdateChainRoadTest, ARecordSentBackIsCheckedAndHandedToTheUnitView)
{
    MakeWindow();
    AddHarbourTerritory();
    OpenWindow();
    const DWORD ipNet = unittest::UnitAddress(0);
    const UnitRecord sent = Record(ipNet, "Radio 300");
    std::vector<BYTE> message(12 + sizeof(DBConfigUpdate), 0);
    std::memcpy(message.data() + 12, &sent.record, sizeof sent.record);
    boxes->Answer(IDNO);
    std::atomic<bool> done{false};
    HWND hwnd = window->GetSafeHwnd();
    std::thread worker([&] {
        ::SendMessage(hwnd, WM_USER + 49, reinterpret_cast<WPARAM>(message.data()), 0);
        done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }, 15000));
    worker.join();
    CTreeMultiColumnDlg& view = *window->GetUnitTreeDlg();
    EXPECT_EQ(FirstDifference(TextOf(&view.GetRecord(), sizeof(DBConfigUpdate)),
                              TextOf(&sent.record, sizeof(DBConfigUpdate))),
              -1);
    EXPECT_EQ(view.GetUnitId(), WORD(sent.record.unitId));
    EXPECT_EQ(Manager().IsReceivedConfigValid(), 0);
    EXPECT_EQ(FirstDifference(TextOf(&Manager().GetGUConfigRecord(), sizeof(DBConfigUpdate)),
                              TextOf(&sent.record, sizeof(DBConfigUpdate))),
              -1);
    EXPECT_EQ(GetPendingGUConfigRequestTime(), 0u);
}

// A unit that never acknowledges the tone records, or the buttons block: its wait gives up and tells the operator,
// and the record still reaches the unit while that box stands unanswered.
TEST_F(UpdateChainRoadTest, TheRecordReachesTheUnitWhileTheStepsWarningIsUnanswered)
{
    MakeWindow();
    AddHarbourTerritory();
    OpenWindow();
    struct Case {
        const char* name;
        std::set<int> acknowledged;
        std::string box;  // the warning, %s the unit's address
    };
    const Case cases[] = {
        {"tone records never acknowledged",
         {31, 4},
         "TRC parameters on GU ip %s can not be updated.\nGU is offline or doesn't support TRC parameters "
         "modification."},
        {"buttons never acknowledged",
         {25, 4},
         "Programable buttons parameters on GU ip %s can not be updated.\nGU is offline or doesn't support these "
         "parameters modification."},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DWORD ipNet = unittest::UnitAddress(index);
        const WORD base = static_cast<WORD>(300 + 10 * index);
        SimulatedUnit& unit = ConnectUnit(ipNet, c.acknowledged,
                                          Record(ipNet, ("Radio " + std::to_string(base)).c_str(), 20 + index, base));
        ++index;
        ASSERT_EQ(RetrieveAndCancel(), "Modify Gateway Unit Configuration");
        ASSERT_TRUE(PumpUntil([&] { return Db().GetAddUpdateResourceFlag(ipNet) == 0; }, 5000));
        unit.ClearRecords();
        const std::string ipText = peers::AddressText(ipNet);
        std::string box = c.box;
        box.replace(box.find("%s"), 2, ipText);
        auto recordSent = [&unit] {
            const std::vector<peers::ReceivedFrame> frames = ConfigurationFrames(unit);
            return !frames.empty() && frames.back().Id() == 4;
        };
        boxes->HoldOpen(box, recordSent, 10000);

        const std::string name = "Radio " + std::to_string(base) + "N";
        ApplyRenamedPort(ipNet, name.c_str());
        ASSERT_TRUE(PumpUntil([&] { return BoxShown(box) && recordSent(); }, 20000));
        std::vector<int> ids;
        for (const peers::ReceivedFrame& frame : ConfigurationFrames(unit))
            ids.push_back(frame.Id());
        EXPECT_EQ(ids, (std::vector<int>{25, 31, 4}));
        for (const RecordedMessageBox& shown : boxes->Requests())
            if (shown.request.text == box) {
                EXPECT_TRUE(shown.heldOpen);
                EXPECT_TRUE(shown.releasedWhileOpen) << "the record waited for the box to be answered";
                EXPECT_EQ(shown.request.caption, "Add/Modify GU Configuration");
            }
        // The unit's acknowledge of the record ends the configuration as usual.
        EXPECT_TRUE(PumpUntil([&] { return TreeShows(name); }, 10000));
        EXPECT_TRUE(PumpUntil([&] { return Db().GetAddUpdateResourceFlag(ipNet) == 0; }, 10000));
    }
}

// A unit that takes Modify GU Configuration's requests but never answers the last one, the configuration request:
// the wait cursor shows while the program waits; at the GU connect time-out the request ends, the cursor goes, the
// operator is told which unit did not answer, and the next Modify GU Configuration runs again.
TEST_F(UpdateChainRoadTest, AConfigurationRequestNeverAnsweredEndsAtItsTimeOut)
{
    MakeWindow();
    AddHarbourTerritory();
    OpenWindow();
    struct ConnectTimeout {
        int saved = GetGUConnectTimeout();
        ~ConnectTimeout() { SetGUConnectTimeout(saved); }
    } restore;
    // Long enough that the wait cursor is still up when the test sees the request, even under ThreadSanitizer.
    SetGUConnectTimeout(12000);
    const DWORD ipNet = unittest::UnitAddress(0);
    const std::string ipText = peers::AddressText(ipNet);
    SimulatedUnit& unit = ConnectUnit(ipNet, {}, Record(ipNet, "Radio 300"));
    {
        std::lock_guard<std::mutex> guard(unitAnswers[ipNet]->lock);
        unitAnswers[ipNet]->answersRequest = false;
    }
    ASSERT_EQ(GetCursor(), LoadCursor(nullptr, IDC_ARROW));
    LogCapture log;
    Command(cmd::ModifyGU);
    // Generous limits: the silent waits before the request and the time-out are slow under ThreadSanitizer and load.
    ASSERT_TRUE(PumpUntil([&] { return Requests(unit) == std::vector<std::string>{"5/26", "5/9", "15/1"}; }, 60000));
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_WAIT)) << "the operator sees that the program waits";

    const std::string told = "No response from Gateway Unit " + ipText;
    ASSERT_TRUE(PumpUntil([&] { return BoxShown(told); }, 60000));
    EXPECT_EQ(boxes->Last().request.caption, "Modify Gateway Unit");
    EXPECT_EQ(boxes->Last().Icon(), static_cast<UINT>(MB_ICONEXCLAMATION));
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_ARROW));
    EXPECT_TRUE(log.Has("add/modify Gateway Unit " + ipText + " - no response from Gateway Unit"));
    EXPECT_EQ(Db().GetAddUpdateResourceFlag(ipNet), 0u);

    // The next Modify GU Configuration runs: the unit answers this time and the sheet opens.
    {
        std::lock_guard<std::mutex> guard(unitAnswers[ipNet]->lock);
        unitAnswers[ipNet]->answersRequest = true;
    }
    boxes->Clear();
    EXPECT_EQ(RetrieveAndCancel(), "Modify Gateway Unit Configuration");
    EXPECT_FALSE(BoxShown("Waiting for GU properties from " + ipText + " - please try later"));
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_ARROW));
    EXPECT_EQ(boxes->Count(), 0u);
}

}  // namespace
}  // namespace mainwindowtest
