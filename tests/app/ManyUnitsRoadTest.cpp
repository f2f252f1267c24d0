// Hundreds of connected units through the real main window: an OMC download whose end asks every connected unit for
// its information and connection table again, while a 1 ms timer on the GUI thread records the longest time the
// window did not get to run. The units are simulated on loopback, each answering its information request with its
// configuration record (eight radio ports and a workstation, as the OMC's download describes them).
#include "MainWindowFixture.h"
#include "SystemParamsSamples.h"
#include "UnitViewTestSupport.h"

#include "comm/ReplyWaits.h"
#include "database/RoutingDataTestSupport.h"
#include "peers/SimulatedOmc.h"
#include "peers/SimulatedUnitPool.h"
#include "support/LogCapture.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/UpwardServiceDoubles.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <iostream>
#include <thread>

namespace mainwindowtest {
namespace {

using apptest::DbInfoMessage;
using apptest::UnitRecord;
using peers::SimulatedUnit;
using peers::SimulatedUnitPool;
using routingtest::Be32;
using routingtest::Field;
using routingtest::GroupEntry;
using routingtest::GroupsMsg;
using routingtest::Header;
using routingtest::ResourceEntry;
using routingtest::TerritoryEntry;
using routingtest::TerritoryMsg;

constexpr int kUnits = 200;
constexpr int kSlots = 9;  // eight radio ports and the workstation
constexpr int kPerMessage = 15;
constexpr int kGroup = 5;
constexpr int kDbInfo = 22;
constexpr int kConnectionTable = 20;
constexpr WORD kHarbour = 101;
constexpr unsigned long kGroupOfPorts = 5;
constexpr WORD kLakeCounty = 11;
constexpr WORD kNorthRegion = 1;

WORD UnitId(int unit)
{
    return static_cast<WORD>(1000 + unit);
}

WORD ResourceId(int unit, int slot)
{
    return static_cast<WORD>(10 * (unit + 1) + slot);
}

std::string ResourceName(int unit, int slot)
{
    char name[32];
    if (slot < 8)
        std::snprintf(name, sizeof name, "U%03d-Port%d", unit, slot);
    else
        std::snprintf(name, sizeof name, "U%03d-Desk", unit);
    return name;
}

// What the unit reports of itself: its id and address, the PSAP and its resources, with the settings every page of
// the configuration sheet accepts (each port in group 5, the system parameters of a configured system).
DBConfigUpdate UnitConfig(int unit, DWORD ipNet)
{
    UnitRecord r;
    r.Unit(UnitId(unit), ipNet).Territory("Harbour", kLakeCounty, kNorthRegion).Version("4.3_10");
    for (int port = 0; port < 8; ++port)
        r.Port(port, ResourceId(unit, port), ResourceName(unit, port).c_str(), 1);
    r.Workstation(ResourceId(unit, 8), ResourceName(unit, 8).c_str());
    DBConfigUpdate& d = r.record;
    d.subnetMask = HostToNet32(0xFFFF0000);
    d.defaultGateway = HostToNet32((NetToHost32(ipNet) & 0xFFFF0000) | 1);
    d.lanJitterBuffer = HostToNet16(200);
    d.wanJitterBuffer = HostToNet16(120);
    for (sResourceDbConfig& port : d.radioPorts)
        SetAcceptablePortSettingsNet(port);
    d.omcConnectionMode = 1;
    d.sipConnectionMode = 1;
    d.workstation.fixedValue1 = 1;
    d.workstation.fixedValue27 = 27;
    d.workstation.fixedValue8192 = 8192;
    d.workstation.fixedValue4 = 4;
    d.workstation.vadThreshold = HostToNet16(40);
    d.workstation.audioDetectionMode = 1;  // VAD
    d.workstation.voiceDecayTime = HostToNet16(1000);
    d.workstation.groupCount = HostToNet32(1);
    d.workstation.groupIdsNet[0] = HostToNet32(kGroupOfPorts);
    const std::vector<std::uint8_t> params = NetworkImage(SampleSystemParamsHost()).bytes();
    std::memcpy(&d.systemParams, params.data(), sizeof d.systemParams);
    d.systemParams.regionalSitesNum = HostToNet16(1);
    return d;
}

// The OMC's download: the territory, the ports' group, every unit's resources 15 to a message, the end of the data.
std::string DownloadStream(const SimulatedUnitPool& units)
{
    const double latitude = get_map_right_lower_latitude();
    const double longitude = get_map_left_upper_longitude();
    std::vector<std::string> messages = {
        TerritoryMsg(12, 0x5F000001, {TerritoryEntry(kNorthRegion, "North Region", 0, latitude, longitude)}),
        TerritoryMsg(9, 0x5F000002, {TerritoryEntry(kLakeCounty, "Lake County", kNorthRegion, latitude, longitude)}),
        TerritoryMsg(6, 0x5F000003, {TerritoryEntry(kHarbour, "Harbour", kLakeCounty, latitude, longitude)}),
        TerritoryMsg(17, 0x5F000004, {TerritoryEntry(1, "Fire")}),
        GroupsMsg(3, 0x5F000005, {GroupEntry(kGroupOfPorts, "Group 5", 1)}),
    };
    std::vector<std::string> entries;
    auto flush = [&] {
        std::string message =
            Header(messages.size() == 5 ? 0 : 1) + Be32(0x5F000010) + Field("routing", 16) + Be32(entries.size());
        for (const std::string& entry : entries)
            message += entry;
        messages.push_back(message);
        entries.clear();
    };
    for (int unit = 0; unit < units.Count(); ++unit) {
        for (int slot = 0; slot < kSlots; ++slot) {
            const BYTE type = slot < 8 ? RESOURCE_TYPE_RADIO : RESOURCE_TYPE_WS;
            sRoutingTblBinRecord routing =
                Resource(ResourceId(unit, slot), UnitId(unit), ResourceName(unit, slot).c_str(), "0.0.0.0", type,
                         Territory(kHarbour, kLakeCounty, kNorthRegion, 1));
            routing.guIpNet = units.Address(unit);
            routing.radioSettings.radioType = slot < 8 ? 1 : 0;
            entries.push_back(ResourceEntry(routing, {kGroupOfPorts}));
            if (entries.size() == kPerMessage)
                flush();
        }
    }
    if (!entries.empty())
        flush();
    messages.push_back(Header(22));
    std::string stream;
    for (const std::string& message : messages)
        stream += peers::Frame(message);
    return stream;
}

// The longest gap between two runs of a 1 ms timer on the GUI thread, in ms (the time since the last run included).
class StallMeter {
public:
    StallMeter()
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
        m_clock.start();
        m_timer.start();
    }
    double Stop()
    {
        m_timer.stop();
        m_longest = std::max(m_longest, m_clock.nsecsElapsed() - m_last);
        return static_cast<double>(m_longest) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

class ManyUnitsRoadTest : public QuickUnitLinksFixture {
protected:
    void SetUp() override
    {
        QuickUnitLinksFixture::SetUp();
        SetReplyWaitDivisor(1);  // hundreds of units answer under load: the waits keep their real times
    }

    // Every unit has answered the information request it was last sent (the answer's handling clears the stamp).
    bool AllAnswered(const SimulatedUnitPool& units)
    {
        for (int unit = 0; unit < units.Count(); ++unit)
            if (Db().GetAddUpdateResourceFlag(units.Address(unit)) != 0)
                return false;
        return true;
    }
};

TEST_F(ManyUnitsRoadTest, AnOmcDownloadWithTwoHundredConnectedUnitsNeverStallsTheWindow)
{
    const std::uint32_t omcNet = peers::LoopbackAddressFor(TestName() + ".omc");
    peers::SimulatedOmc omc(omcNet);
    SimulatedUnitPool units(TestName(), kUnits);
    ASSERT_TRUE(omc.Listening());
    ASSERT_TRUE(units.Listening());
    std::vector<DBConfigUpdate> configs;
    for (int unit = 0; unit < kUnits; ++unit)
        configs.push_back(UnitConfig(unit, units.Address(unit)));
    units.SetScript([&configs](int unit, const peers::ReceivedFrame& frame) -> std::vector<std::string> {
        if (frame.Group() != kGroup || frame.Id() != kDbInfo)
            return {};
        return {
            peers::Frame(DbInfoMessage(configs[static_cast<std::size_t>(unit)], SimulatedUnit::StampOf(frame.body)))};
    });

    MakeWindow();
    ServiceSlot<IRadioTypeTable>::Install(std::make_shared<ScriptedRadioTypeTable>(
        [](BYTE type) -> BYTE { return type < 4 ? type : 255; },
        [](int row) { return row >= 0 && row < 4 ? "Type " + std::to_string(row) : std::string(); }));
    AddHarbourTerritory();
    for (int unit = 0; unit < kUnits; ++unit)
        AddUnit(UnitId(unit), units.Address(unit));
    OpenWindow();
    ASSERT_TRUE(units.WaitForConnectedUnits(kUnits, 300000));
    ASSERT_TRUE(PumpUntil([&] { return units.FrameCount(kGroup, kDbInfo) >= kUnits && AllAnswered(units); }, 300000))
        << units.FrameCount(kGroup, kDbInfo) << " information requests";
    boxes->Clear();  // the start-up's report of the units it connected
    LogIn(omcNet);

    const std::string stream = DownloadStream(units);
    StallMeter stall;
    std::thread sender([&omc, &stream] { omc.SendRaw(stream); });
    const bool done = PumpUntil(
        [&] {
            return window->GetStatusText(PANE_OMC) == "User alice connected to OMC" &&
                   units.FrameCount(kGroup, kDbInfo) >= 2 * kUnits &&
                   units.FrameCount(3, kConnectionTable) >= 2 * kUnits && AllAnswered(units);
        },
        300000);
    const double longestStallMs = stall.Stop();
    sender.join();
    ASSERT_TRUE(done) << units.FrameCount(kGroup, kDbInfo) << " information requests, "
                      << units.FrameCount(3, kConnectionTable) << " connection-table requests";
    std::cout << "[ MEASURED ] longest GUI-thread stall during the download with " << kUnits
              << " connected units: " << longestStallMs << " ms" << std::endl;
    RecordProperty("longest_stall_ms", std::to_string(longestStallMs));

    // Every unit was asked again once the data had ended, and answered.
    for (int unit = 0; unit < kUnits; ++unit) {
        EXPECT_EQ(units.FrameCountOf(unit, kGroup, kDbInfo), 2u) << unit;
        EXPECT_EQ(units.FrameCountOf(unit, 3, kConnectionTable), 2u) << unit;
    }
    EXPECT_EQ(Db().GetResourceDBSize(), static_cast<std::size_t>(kUnits * kSlots));
    // No unit was found wanting or silent.
    EXPECT_EQ(boxes->Requests().size(), 0u) << boxes->Requests().front().request.text;
    // A tenth of a second per unit would be 20 s; the window must keep running throughout (the benchmark holds the
    // real goal of a quarter of a second, without the sanitizers and the other tests beside it). The bound leaves
    // room for the sanitizers and a machine running twice its processors' worth of tests (2.6-2.8 s measured so).
    constexpr double kLongestStallMs = 8000.0;
    EXPECT_LE(longestStallMs, kLongestStallMs);
}

// Without an OMC every unit's report asks for the technician profile to be rewritten: a run of reports (the units
// answering at start-up) shares one rewrite instead of writing the whole profile once per unit.
TEST_F(ManyUnitsRoadTest, UnitReportsWithoutAnOmcShareOneTechnicianProfileRewrite)
{
    constexpr int kReporting = 16;
    SimulatedUnitPool units(TestName(), kReporting);
    ASSERT_TRUE(units.Listening());
    std::vector<DBConfigUpdate> configs;
    for (int unit = 0; unit < kReporting; ++unit)
        configs.push_back(UnitConfig(unit, units.Address(unit)));
    units.SetScript([&configs](int unit, const peers::ReceivedFrame& frame) -> std::vector<std::string> {
        if (frame.Group() != kGroup || frame.Id() != kDbInfo)
            return {};
        return {
            peers::Frame(DbInfoMessage(configs[static_cast<std::size_t>(unit)], SimulatedUnit::StampOf(frame.body)))};
    });
    MakeWindow();
    ServiceSlot<IRadioTypeTable>::Install(std::make_shared<ScriptedRadioTypeTable>(
        [](BYTE type) -> BYTE { return type < 4 ? type : 255; },
        [](int row) { return row >= 0 && row < 4 ? "Type " + std::to_string(row) : std::string(); }));
    AddHarbourTerritory();
    for (int unit = 0; unit < kReporting; ++unit)
        AddUnit(UnitId(unit), units.Address(unit));
    OpenWindow();
    ASSERT_TRUE(units.WaitForConnectedUnits(kReporting, 60000));
    ASSERT_TRUE(
        PumpUntil([&] { return units.FrameCount(kGroup, kDbInfo) >= kReporting && AllAnswered(units); }, 60000));
    PumpEvents(1000);  // the start-up's run of reports is written

    // Every unit asked again, as a refresh does: each report asks for a rewrite.
    LogCapture log;
    auto rewrites = [&log] {
        int count = 0;
        for (const std::string& line : log.Lines())
            count += line.find("Start SaveTechnicianProfile") != std::string::npos ? 1 : 0;
        return count;
    };
    GetManageCardConfig()->RefreshConnectedGUs();
    ASSERT_TRUE(
        PumpUntil([&] { return units.FrameCount(kGroup, kDbInfo) >= 2 * kReporting && AllAnswered(units); }, 60000));
    ASSERT_TRUE(PumpUntil([&] { return rewrites() >= 1; }, 10000));
    PumpEvents(1000);  // longer than the pause the rewrite waits for

    // One rewrite for the run. On a slow, loaded machine one more when the run outlasted the longest delay, and one
    // when the start-up's own rewrite came after the pause above. A rewrite per report would make 16.
    EXPECT_LE(rewrites(), 3);
    const std::filesystem::path technician = installDir / "TechnicianCDROM" / "technician";
    EXPECT_TRUE(std::filesystem::exists(technician)) << technician;
}

}  // namespace
}  // namespace mainwindowtest
