// The OMC's routing data through the real program: the simulated OMC logs the user in, then sends the territory
// tables, the groups, 50,000 resources (15 to a message) and the end of the data. Measured from the first byte sent
// until the database holds every resource, the end of the data has been handled (the tree refilled) and the profile
// saved, at the program's default log level; beside it, the longest time the GUI thread did not get to run a 1 ms
// timer until the program has handled the end of the data (the benchmark's own wait for the save thread after that
// is not the program's stall). Times are wall-clock.
//   BM_OmcDownload:     the download through the main window, saved and shown (ms); counter stall_ms.
//   BM_OmcDownloadStall: the longest GUI-thread stall over all those runs (ms), a figure of its own.
//   BM_BareDownload:    the bare baseline: the same bytes through a loopback connection, cut into frames, the records
//                       kept in a hash map by id, their bytes written to a file with fsync, and a bare tree widget of
//                       50,000 rows filled and shown.
//   BM_ConnectedUnitsDownload: the same with the resources on 5,556 simulated units of nine resources each, all
//                       connected (and answering; their first reports handled before the download starts); measured
//                       until the download is saved and shown and every unit has been asked again by the end of the
//                       data; counters stall_ms (until every unit's new report is handled, the reports' handling
//                       included) and reports_handled_ms (from the first byte until then).
//   BM_ConnectedUnitsDownloadStall: the longest GUI-thread stall over those runs.
//   BM_BareConnectedUnitsDownload: its bare baseline: the bare download of the same bytes, then each unit asked once
//                       over an open loopback connection and its answer read.
#include "BenchFigures.h"
#include "BenchWindows.h"

#include "app/AdminpnlDlg.h"
#include "app/OpenAppDlg.h"
#include "app/TreeMultiColumnDlg.h"
#include "baselib/install_folders.h"
#include "baselib/log_core.h"
#include "comm/DeviceTCPClient.h"
#include "comm/LoginData.h"
#include "comm/OmcConnection.h"
#include "comm/OmcGroups.h"
#include "comm/OmcMainWindow.h"
#include "comm/ProfileManager.h"
#include "comm/UnitMessages.h"
#include "database/DBConfigUpdate.h"
#include "database/RoutingTblIterator.h"
#include "peers/SimulatedOmc.h"
#include "peers/SimulatedUnit.h"
#include "peers/SimulatedUnitPool.h"
#include "platform/Dialog.h"
#include "platform/Prompts.h"
#include "platform/Socket.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

constexpr unsigned kResources = 50000;
constexpr int kPerMessage = 15;
constexpr WORD kUnitId = 7;  // every resource on one unit
constexpr int kPsaps = 100;
constexpr int kCounties = 10;
constexpr int kGroups = 20;  // one SET_ALL_GROUPS carries at most 20
constexpr std::size_t kEntrySize = 177;
constexpr std::size_t kRoutingRecordSize = 93;

class SilentBoxes : public IMessageBoxService {
public:
    int Show(const MessageBoxRequest& request) override
    {
        UINT buttons = request.type & MB_TYPEMASK;
        return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDYES : IDOK;
    }
};

// ---- The OMC's messages, written from their layouts (network byte order) ----

std::string Be16(unsigned value)
{
    return {static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}

std::string Be32(unsigned long value)
{
    return {static_cast<char>((value >> 24) & 0xFF), static_cast<char>((value >> 16) & 0xFF),
            static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}

std::string Field(const std::string& text, std::size_t size)
{
    std::string field = text;
    field.resize(size, '\0');
    return field;
}

std::string Header(int id)
{
    return std::string{3, static_cast<char>(id), 3, 0, 0, 0, 0, 0};
}

std::string TerritoryEntry(unsigned id, const std::string& name, unsigned parent)
{
    double zero = 0;
    std::string entry = Be16(id) + Field(name, 20) + Be16(parent);
    entry.append(reinterpret_cast<const char*>(&zero), 8);
    entry.append(reinterpret_cast<const char*>(&zero), 8);
    return entry + std::string(1, '\0');
}

std::string TerritoryMsg(int id, const std::vector<std::string>& entries)
{
    std::string message = Header(id) + Be32(0x5F000001) + Be16(static_cast<unsigned>(entries.size()));
    for (const std::string& entry : entries)
        message += entry;
    return message;
}

// Where a resource stands: its unit (id and address), type (0 radio port, 1 workstation), name and PSAP.
struct Placement {
    WORD unitId;
    std::uint32_t unitIpNet;
    int type;
    std::string name;
    unsigned psap;
    BYTE radioType;
};

// The 177-byte resource entry: the 93-byte routing record, the group count and 20 group ids.
std::string ResourceEntry(unsigned id, const Placement& at)
{
    unsigned county = 100 + at.psap % kCounties;
    std::string record = Be16(at.unitId) + std::string(1, '\0') + std::string(16, '\0') + std::string(1, '\0');
    record.append(reinterpret_cast<const char*>(&at.unitIpNet), 4);
    record += std::string(1, static_cast<char>(at.type)) + Be16(id) + Field(at.name, 20) + Field("proxy", 24);
    record += std::string(1, '\3') + std::string(1, '\0');
    record += Be16(at.psap) + Be16(county) + Be16(1) + Be16(1 + id % 2);
    record += std::string(1, static_cast<char>(at.radioType)) + std::string(11, '\0');
    std::string entry = record + Be32(2) + Be32(1 + id % kGroups) + Be32(1 + (id + 7) % kGroups);
    entry.resize(kEntrySize, '\0');
    return entry;
}

// Every resource on the one unit, radio ports and workstations by turns.
Placement OnOneUnit(unsigned id, std::uint32_t unitIpNet)
{
    char name[24];
    std::snprintf(name, sizeof name, "Resource-%05u", id);
    return {kUnitId, unitIpNet, static_cast<int>(id % 2), name, 1000 + id % kPsaps, 0};
}

std::string Framed(const std::string& body)
{
    return Be16(static_cast<unsigned>(body.size())) + body;
}

// The whole download as sent: framed territory tables, groups, the routing table and the end of the data.
std::string DownloadStream(const std::function<Placement(unsigned id)>& placementOf)
{
    std::string stream;
    stream += Framed(TerritoryMsg(12, {TerritoryEntry(1, "North Region", 0)}));
    std::vector<std::string> counties;
    for (int c = 0; c < kCounties; ++c)
        counties.push_back(TerritoryEntry(100 + c, "County " + std::to_string(c), 1));
    stream += Framed(TerritoryMsg(9, counties));
    std::vector<std::string> psaps;
    for (int p = 0; p < kPsaps; ++p)
        psaps.push_back(TerritoryEntry(1000 + p, "PSAP " + std::to_string(p), 100 + (1000 + p) % kCounties));
    stream += Framed(TerritoryMsg(6, psaps));
    stream += Framed(TerritoryMsg(17, {TerritoryEntry(1, "Fire", 0), TerritoryEntry(2, "Police", 0)}));
    std::string groups = Header(3) + Be32(0x5F000005) + std::string(16, '\0') + Be32(kGroups);
    for (int g = 1; g <= kGroups; ++g)
        groups += Be32(g) + Field("Group " + std::to_string(g), 40) + std::string(1, static_cast<char>(g % 8));
    stream += Framed(groups);
    for (unsigned first = 1; first <= kResources; first += kPerMessage) {
        unsigned count = std::min<unsigned>(kPerMessage, kResources + 1 - first);
        std::string message = Header(first == 1 ? 0 : 1) + Be32(0x5F000010) + Field("routing", 16) + Be32(count);
        for (unsigned id = first; id < first + count; ++id)
            message += ResourceEntry(id, placementOf(id));
        stream += Framed(message);
    }
    stream += Framed(Header(22));
    return stream;
}

// ---- The longest GUI-thread stall: a 1 ms timer's largest gap ----

class StallMeter {
public:
    StallMeter()
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }
    void Start()
    {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_timer.start();
    }
    // The longest gap in milliseconds so far, the time since the last tick included; the meter runs on.
    double Longest() const { return static_cast<double>(std::max(m_longest, m_clock.nsecsElapsed() - m_last)) / 1e6; }
    // The longest gap in milliseconds, the time since the last tick included.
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

// Runs the GUI thread's events until the condition holds; false after the limit.
template <typename Condition> bool PumpUntil(Condition condition, int limitMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Installation and profile folders of a run, set as the program's folders.
class Folders {
public:
    Folders() : m_root("korla-bench-omc"), m_profile(m_root.Path() / "profile"), m_install(m_root.Path() / "install")
    {
        std::filesystem::create_directories(m_profile);
        std::filesystem::create_directories(m_install / "Logs");
        std::filesystem::create_directories(m_install / "Sounds");
        SetProfileFolderReader([dir = m_profile.string()] { return dir; });
        SetInstallFolderReader([dir = m_install.string()] { return dir; });
    }
    ~Folders()
    {
        SetProfileFolderReader(nullptr);
        SetInstallFolderReader(nullptr);
    }
    Folders(const Folders&) = delete;
    Folders& operator=(const Folders&) = delete;

private:
    bench::TempFolder m_root;
    std::filesystem::path m_profile;
    std::filesystem::path m_install;
};

struct DownloadRun {
    bool ok = false;
    const char* failure = "";
    double seconds = 0;
    double stallMs = 0;
};

// One download into a freshly started main window, logged in to a fresh simulated OMC.
DownloadRun RunDownload(const std::string& stream, std::uint32_t unitIpNet)
{
    DownloadRun run;
    Folders folders;
    const std::uint32_t omcNet = peers::LoopbackAddressFor("OmcDownloadBench.omc");
    peers::SimulatedOmc omc(omcNet);
    if (!omc.Listening()) {
        run.failure = "the simulated OMC cannot listen";
        return run;
    }
    auto window = std::make_unique<CAdminpnlDlg>();
    sGuDbRecord unit;
    unit.head.guIdNet = htons(kUnitId);
    unit.head.guIpNet = unitIpNet;
    unit.connection.socket = INVALID_SOCKET;
    GetRoutingTblIterator()->InsertGuIntoGUDB(unit);
    window->Create(IDD_ADMINPNL_DIALOG);
    window->ShowWindow(SW_SHOW);
    QApplication::processEvents();
    SetConnectDialogRunner([omcNet](ConnectDialogResult* result) {
        result->address = peers::AddressText(omcNet);
        result->loginName = "alice";
        result->password = "secret";
        return true;
    });
    window->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(cmd::Login), 0), 0);
    if (!PumpUntil([] { return GetLoggedInUserData().userType == 6; }, 20000)) {
        run.failure = "the login was not answered";
    } else {
        StallMeter stall;
        stall.Start();
        bench::Stopwatch watch;
        std::thread sender([&omc, &stream] { omc.SendRaw(stream); });
        CRoutingTblIterator& db = *GetRoutingTblIterator();
        bool done = PumpUntil(
            [&] {
                return db.GetResourceDBSize() == kResources &&
                       window->GetStatusText(PANE_OMC) == "User alice connected to OMC";
            },
            120000);
        sender.join();
        // The stall is the program's until here: the wait for the save thread below is the benchmark's own.
        run.stallMs = stall.Stop();
        if (done) {
            window->GetProfileManagerObject().WaitForProfileSaves();
            QApplication::processEvents();  // the window painted with its tree
        }
        run.seconds = watch.Seconds();
        CTreeMultiColumnCtrl& tree = window->GetUnitTreeDlg()->Tree();
        if (!done)
            run.failure = "the download did not complete";
        else if (tree.GetItemCount() < static_cast<int>(kResources))
            run.failure = "the tree does not show every resource";
        else
            run.ok = true;
    }
    SetConnectDialogRunner(nullptr);
    window->ShutDown();
    window->DestroyWindow();
    window.reset();
    ResetOmcMainWindowLink();
    ResetLoginData();
    QApplication::processEvents();
    return run;
}

// The longest stall of each repetition of BM_OmcDownload.
std::vector<double>& LongestStalls()
{
    static std::vector<double> stalls;
    return stalls;
}

void BM_OmcDownload(benchmark::State& state)
{
    if (QCoreApplication::instance() == nullptr)
        bench::Application();
    auto previousBoxes = SetMessageBoxService(std::make_shared<SilentBoxes>());
    ModalDialogObserver previousObserver = SetModalDialogObserver([](CDialog& dialog) {
        if (dialog.GetTemplateId() == IDD_OPEN_APP)
            dialog.EndDialog(IDOK);
    });
    const std::uint32_t unitIpNet = peers::LoopbackAddressFor("OmcDownloadBench.unit");
    const std::string stream = DownloadStream([unitIpNet](unsigned id) { return OnOneUnit(id, unitIpNet); });
    double seconds = 0;
    double longestStall = 0;
    for (auto _ : state) {
        DownloadRun run = RunDownload(stream, unitIpNet);
        if (!run.ok) {
            state.SkipWithError(run.failure);
            break;
        }
        state.SetIterationTime(run.seconds);
        seconds += run.seconds;
        longestStall = std::max(longestStall, run.stallMs);
    }
    SetModalDialogObserver(previousObserver);
    SetMessageBoxService(previousBoxes);
    ResetLogCore();
    bench::SetMillisecondsFigure(state, seconds);
    if (longestStall > 0)
        LongestStalls().push_back(longestStall);
    state.counters["stall_ms"] = longestStall;
    state.counters["resources"] = kResources;
}
BENCHMARK(BM_OmcDownload)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2)->Repetitions(3);

// The longest GUI-thread stall over every run of BM_OmcDownload, as a figure of its own (no run of its own).
void BM_OmcDownloadStall(benchmark::State& state)
{
    for (auto _ : state) {
    }
    if (LongestStalls().empty()) {
        state.SkipWithError("BM_OmcDownload did not run");
        return;
    }
    state.counters[bench::FIGURE_COUNTER] = *std::max_element(LongestStalls().begin(), LongestStalls().end());
}
BENCHMARK(BM_OmcDownloadStall)->Iterations(1);

// ---- The same download with its resources on connected units ----

// 50,000 resources on units of eight radio ports and a workstation: at least 5,556 units, each connected. The end of
// the data asks every connected unit for its information and connection table again.
constexpr int kSlotsPerUnit = 9;
constexpr int kConnectedUnits = (kResources + kSlotsPerUnit - 1) / kSlotsPerUnit;
constexpr int kUnitGroup = 5;
constexpr int kDbInfo = 22;
constexpr int kConnectionTable = 20;
constexpr std::size_t kUnitVersionOffset = 180;

WORD ConnectedUnitId(int unit)
{
    return static_cast<WORD>(1000 + unit);
}

std::string SlotName(int unit, int slot)
{
    char name[32];
    if (slot < 8)
        std::snprintf(name, sizeof name, "U%04d-Port%d", unit, slot);
    else
        std::snprintf(name, sizeof name, "U%04d-Desk", unit);
    return name;
}

unsigned UnitPsap(int unit)
{
    return 1000 + static_cast<unsigned>(unit) % kPsaps;
}

Placement OnConnectedUnit(unsigned id, const peers::SimulatedUnitPool& units)
{
    const int unit = static_cast<int>((id - 1) / kSlotsPerUnit);
    const int slot = static_cast<int>((id - 1) % kSlotsPerUnit);
    return {ConnectedUnitId(unit), units.Address(unit), slot < 8 ? 0 : 1,
            SlotName(unit, slot),  UnitPsap(unit),      static_cast<BYTE>(slot < 8 ? 1 : 0)};
}

// What a unit reports of itself: the resources the OMC places on it, with settings its configuration pages accept.
DBConfigUpdate ConnectedUnitConfig(int unit, std::uint32_t ipNet)
{
    DBConfigUpdate d;
    std::memset(&d, 0, sizeof d);
    d.unitId = htons(ConnectedUnitId(unit));
    d.ipAddress = ipNet;
    d.subnetMask = htonl(0xFFFF0000);
    d.defaultGateway = htonl((ntohl(ipNet) & 0xFFFF0000) | 1);
    d.lanJitterBuffer = htons(200);
    d.wanJitterBuffer = htons(120);
    std::snprintf(d.psapName, sizeof d.psapName, "PSAP %u", UnitPsap(unit) - 1000);
    d.countyIdNet = htons(static_cast<WORD>(100 + UnitPsap(unit) % kCounties));
    d.regionIdNet = htons(1);
    std::memcpy(reinterpret_cast<BYTE*>(&d) + kUnitVersionOffset, "4.3_10", 7);
    d.omcConnectionMode = 1;
    d.sipConnectionMode = 1;
    for (int slot = 0; slot < 8; ++slot) {
        const unsigned id = static_cast<unsigned>(unit * kSlotsPerUnit + slot + 1);
        if (id > kResources)
            break;
        sResourceDbConfig& port = d.radioPorts[slot];
        port.portOn = 1;
        port.resourceId = htons(static_cast<WORD>(id));
        std::snprintf(port.name, sizeof port.name, "%s", SlotName(unit, slot).c_str());
        port.radioType = 1;
        port.pttPriority = 2;
        port.corMode = 1;
        port.groupCount = htonl(1);
        port.groupIdsNet[0] = htonl(5);
        port.messageTrunkTimer = htons(3000);
        port.ignoreRxAfterTx = htons(500);
        port.vadThreshold = htons(40);
        port.voiceDecayTime = htons(1000);
        port.modulatorGain = 20;
        port.discriminatorGain = 10;
    }
    const unsigned desk = static_cast<unsigned>(unit * kSlotsPerUnit + 9);
    if (desk <= kResources) {
        sDBConfigWorkstation& ws = d.workstation;
        ws.wsOn = 1;
        ws.resourceId = htons(static_cast<WORD>(desk));
        std::snprintf(ws.name, sizeof ws.name, "%s", SlotName(unit, 8).c_str());
        ws.groupCount = htonl(1);
        ws.groupIdsNet[0] = htonl(5);
        ws.fixedValue1 = 1;
        ws.fixedValue27 = 27;
        ws.fixedValue8192 = 8192;
        ws.fixedValue4 = 4;
        ws.vadThreshold = htons(40);
        ws.voiceDecayTime = htons(1000);
        ws.audioDetectionMode = 1;
    }
    return d;
}

// The unit's answer to an information request: the 12-byte head with the request's stamp and the record.
std::string DbInfoAnswer(const DBConfigUpdate& record, const std::string& request)
{
    std::string body = peers::SimulatedUnit::Reply(kUnitGroup, kDbInfo, GU_DEVICE_RECORD_COPY_SIZE,
                                                   peers::SimulatedUnit::StampOf(request));
    std::memcpy(body.data() + 12, &record, sizeof record);
    return peers::Frame(body);
}

// Units that answer every information request with their record while answering is on.
class AnsweringUnits {
public:
    AnsweringUnits() : m_units("OmcDownloadBench.units", kConnectedUnits)
    {
        for (int unit = 0; unit < kConnectedUnits; ++unit)
            m_configs.push_back(ConnectedUnitConfig(unit, m_units.Address(unit)));
        m_units.SetScript([this](int unit, const peers::ReceivedFrame& frame) -> std::vector<std::string> {
            if (!answering || frame.Group() != kUnitGroup || frame.Id() != kDbInfo)
                return {};
            return {DbInfoAnswer(m_configs[static_cast<std::size_t>(unit)], frame.body)};
        });
    }
    peers::SimulatedUnitPool& Pool() { return m_units; }
    std::atomic<bool> answering{true};

private:
    std::vector<DBConfigUpdate> m_configs;
    peers::SimulatedUnitPool m_units;
};

// Counts the boxes shown; a question is answered No, so that a unit found wanting opens nothing.
class CountingBoxes : public IMessageBoxService {
public:
    int Show(const MessageBoxRequest& request) override
    {
        ++shown;
        UINT buttons = request.type & MB_TYPEMASK;
        return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDNO : IDOK;
    }
    std::atomic<int> shown{0};
};

struct ConnectedRun {
    bool ok = false;
    const char* failure = "";
    double seconds = 0;          // the download, saved and shown, as BM_OmcDownload measures it
    double stallMs = 0;          // the longest stall until every unit's new report is handled
    double answersMs = 0;        // from the first byte until every unit's new report is handled
    double downloadStallMs = 0;  // the longest stall until the download is saved and shown
};

// True when the main window has handled everything posted to it before this call (its queue is in order).
bool MainWindowCaughtUp(CWnd& window, int limitMs)
{
    auto handled = std::make_shared<std::atomic<bool>>(false);
    PostWindowCall(window.GetSafeHwnd(), [handled](CWnd&) { handled->store(true); });
    return PumpUntil([&] { return handled->load(); }, limitMs);
}

// Waits until the units' reports stop coming: a marker posted to the main window comes back at once twice running.
bool UnitsQuiet(CWnd& window, int limitMs)
{
    bench::Stopwatch overall;
    int quietRounds = 0;
    while (quietRounds < 2) {
        if (overall.Seconds() * 1000 > limitMs)
            return false;
        bench::Stopwatch round;
        if (!MainWindowCaughtUp(window, limitMs))
            return false;
        quietRounds = round.Seconds() < 0.02 ? quietRounds + 1 : 0;
        if (quietRounds == 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return true;
}

ConnectedRun RunConnectedDownload(const std::string& stream, peers::SimulatedUnitPool& units)
{
    ConnectedRun run;
    Folders folders;
    const std::uint32_t omcNet = peers::LoopbackAddressFor("OmcDownloadBench.connected.omc");
    peers::SimulatedOmc omc(omcNet);
    if (!omc.Listening()) {
        run.failure = "the simulated OMC cannot listen";
        return run;
    }
    auto window = std::make_unique<CAdminpnlDlg>();
    CRoutingTblIterator& db = *GetRoutingTblIterator();
    const std::size_t infoBefore = units.FrameCount(kUnitGroup, kDbInfo);
    const std::size_t tablesBefore = units.FrameCount(3, kConnectionTable);
    const std::size_t count = static_cast<std::size_t>(units.Count());
    window->Create(IDD_ADMINPNL_DIALOG);
    window->ShowWindow(SW_SHOW);
    QApplication::processEvents();
    SetConnectDialogRunner([omcNet](ConnectDialogResult* result) {
        result->address = peers::AddressText(omcNet);
        result->loginName = "alice";
        result->password = "secret";
        return true;
    });
    // Logged in first: a unit's answer while no OMC is connected rewrites the technician profile, which is not what
    // is measured here. Then every unit is added and connected, as a reconnect connects it.
    window->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(cmd::Login), 0), 0);
    if (!PumpUntil([] { return GetLoggedInUserData().userType == 6; }, 20000)) {
        run.failure = "the login was not answered";
    } else {
        PumpUntil([omcNet] { return GetOMCFtpSite().ipNet == omcNet; }, 5000);  // the login's profile load is done
        for (int unit = 0; unit < units.Count(); ++unit) {
            sGuDbRecord record;
            record.head.guIdNet = htons(ConnectedUnitId(unit));
            record.head.guIpNet = units.Address(unit);
            record.connection.socket = INVALID_SOCKET;
            db.InsertGuIntoGUDB(record);
            GetDeviceTCPClient()->InitTcpConnToOneGUByIp(units.Address(unit));
        }
        if (!PumpUntil([&] { return units.FrameCount(kUnitGroup, kDbInfo) >= infoBefore + count; }, 600000) ||
            !UnitsQuiet(*window, 600000)) {
            run.failure = "the units did not all connect";
        } else {
            StallMeter stall;
            stall.Start();
            bench::Stopwatch watch;
            std::thread sender([&omc, &stream] { omc.SendRaw(stream); });
            // Done when the database holds every resource, the end of the data is handled and every unit has been
            // asked again.
            bool done = PumpUntil(
                [&] {
                    return db.GetResourceDBSize() == kResources &&
                           window->GetStatusText(PANE_OMC) == "User alice connected to OMC" &&
                           units.FrameCount(kUnitGroup, kDbInfo) >= infoBefore + 2 * count &&
                           units.FrameCount(3, kConnectionTable) >= tablesBefore + 2 * count;
                },
                120000);
            sender.join();
            if (done) {
                window->GetProfileManagerObject().WaitForProfileSaves();
                QApplication::processEvents();
            }
            run.seconds = watch.Seconds();
            run.downloadStallMs = stall.Longest();
            // The units' new reports, handled one by one after the download: their stalls count too.
            const bool answered = done && UnitsQuiet(*window, 600000);
            run.answersMs = watch.Seconds() * 1000;
            run.stallMs = stall.Stop();
            if (!done)
                run.failure = "the download did not complete, or not every unit was asked again";
            else if (!answered)
                run.failure = "the units' new reports were not all handled";
            else
                run.ok = true;
        }
    }
    SetConnectDialogRunner(nullptr);
    window->ShutDown();
    window->DestroyWindow();
    window.reset();
    ResetOmcMainWindowLink();
    ResetLoginData();
    QApplication::processEvents();
    return run;
}

std::vector<double>& ConnectedStalls()
{
    static std::vector<double> stalls;
    return stalls;
}

void BM_ConnectedUnitsDownload(benchmark::State& state)
{
    if (QCoreApplication::instance() == nullptr)
        bench::Application();
    auto boxes = std::make_shared<CountingBoxes>();
    auto previousBoxes = SetMessageBoxService(boxes);
    ModalDialogObserver previousObserver = SetModalDialogObserver([](CDialog& dialog) {
        if (dialog.GetTemplateId() == IDD_OPEN_APP)
            dialog.EndDialog(IDOK);
    });
    // Connected and answering: every unit's report is handled on the GUI thread while the download runs.
    AnsweringUnits units;
    if (!units.Pool().Listening()) {
        state.SkipWithError("the simulated units cannot listen");
        return;
    }
    const std::string stream = DownloadStream([&units](unsigned id) { return OnConnectedUnit(id, units.Pool()); });
    double seconds = 0;
    double longestStall = 0;
    double answersMs = 0;
    double downloadStall = 0;
    for (auto _ : state) {
        ConnectedRun run = RunConnectedDownload(stream, units.Pool());
        if (!run.ok) {
            state.SkipWithError(run.failure);
            break;
        }
        state.SetIterationTime(run.seconds);
        seconds += run.seconds;
        longestStall = std::max(longestStall, run.stallMs);
        answersMs = std::max(answersMs, run.answersMs);
        downloadStall = std::max(downloadStall, run.downloadStallMs);
    }
    SetModalDialogObserver(previousObserver);
    SetMessageBoxService(previousBoxes);
    ResetLogCore();
    bench::SetMillisecondsFigure(state, seconds);
    if (longestStall > 0)
        ConnectedStalls().push_back(longestStall);
    state.counters["stall_ms"] = longestStall;
    state.counters["reports_handled_ms"] = answersMs;
    state.counters["download_stall_ms"] = downloadStall;
    state.counters["units"] = kConnectedUnits;
    state.counters["boxes"] = boxes->shown.load();
}
BENCHMARK(BM_ConnectedUnitsDownload)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(3);

// The longest GUI-thread stall over every run of BM_ConnectedUnitsDownload, the units' answers included.
void BM_ConnectedUnitsDownloadStall(benchmark::State& state)
{
    for (auto _ : state) {
    }
    if (ConnectedStalls().empty()) {
        state.SkipWithError("BM_ConnectedUnitsDownload did not run");
        return;
    }
    state.counters[bench::FIGURE_COUNTER] = *std::max_element(ConnectedStalls().begin(), ConnectedStalls().end());
}
BENCHMARK(BM_ConnectedUnitsDownloadStall)->Iterations(1);

// ---- The bare baseline ----

// Reads the framed stream from the socket and keeps each resource's 93-byte record by its id.
std::unordered_map<WORD, std::string> ReceiveRecords(int socket, std::size_t total)
{
    std::unordered_map<WORD, std::string> records;
    std::string buffer;
    std::vector<char> chunk(64 * 1024);
    std::size_t received = 0;
    std::size_t offset = 0;
    while (received < total) {
        ssize_t n = ::recv(socket, chunk.data(), chunk.size(), 0);
        if (n <= 0)
            break;
        received += static_cast<std::size_t>(n);
        buffer.append(chunk.data(), static_cast<std::size_t>(n));
        while (buffer.size() - offset >= 2) {
            std::size_t length =
                (static_cast<unsigned char>(buffer[offset]) << 8) | static_cast<unsigned char>(buffer[offset + 1]);
            if (buffer.size() - offset - 2 < length)
                break;
            const char* body = buffer.data() + offset + 2;
            if (length > 32 && body[0] == 3 && (body[1] == 0 || body[1] == 1)) {
                std::size_t count = (length - 32) / kEntrySize;
                for (std::size_t e = 0; e < count; ++e) {
                    const char* entry = body + 32 + e * kEntrySize;
                    WORD id = static_cast<WORD>((static_cast<unsigned char>(entry[25]) << 8) |
                                                static_cast<unsigned char>(entry[26]));
                    records[id] = std::string(entry, kRoutingRecordSize);
                }
            }
            offset += 2 + length;
        }
        if (offset > 1024 * 1024) {
            buffer.erase(0, offset);
            offset = 0;
        }
    }
    return records;
}

bool WriteWithFsync(const std::string& path, const std::string& bytes)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// One bare download of the stream: received and cut into frames, the records kept by id, written with fsync and
// shown in a bare tree. False when records were lost.
bool BareDownloadOnce(const std::string& stream, const bench::TempFolder& folder)
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
        return false;
    std::thread sender([&] {
        std::size_t sent = 0;
        while (sent < stream.size()) {
            ssize_t n = ::send(pair[0], stream.data() + sent, stream.size() - sent, 0);
            if (n <= 0)
                break;
            sent += static_cast<std::size_t>(n);
        }
    });
    std::unordered_map<WORD, std::string> records = ReceiveRecords(pair[1], stream.size());
    sender.join();
    std::string bytes;
    bytes.reserve(records.size() * kRoutingRecordSize);
    for (const auto& [id, record] : records)
        bytes += record;
    bool written = WriteWithFsync((folder.Path() / "records.bin").string(), bytes);
    QTreeWidget tree;
    tree.setColumnCount(2);
    std::vector<QTreeWidgetItem*> parents;
    for (int p = 0; p < kPsaps; ++p)
        parents.push_back(new QTreeWidgetItem(&tree, QStringList{QString("PSAP %1").arg(p)}));
    for (const auto& [id, record] : records) {
        auto* item = new QTreeWidgetItem(parents[id % kPsaps]);
        item->setText(0, QString::fromLatin1(record.data() + 27, 20));
        item->setText(1, QString::number(id));
    }
    tree.expandAll();
    tree.resizeColumnToContents(0);
    tree.show();
    QApplication::processEvents();
    ::close(pair[0]);
    ::close(pair[1]);
    return written && records.size() == kResources;
}

void BM_BareDownload(benchmark::State& state)
{
    if (QCoreApplication::instance() == nullptr)
        bench::Application();
    const std::string stream = DownloadStream([](unsigned id) { return OnOneUnit(id, htonl(0x7F000001)); });
    bench::TempFolder folder("korla-bench-omc-bare");
    double seconds = 0;
    for (auto _ : state) {
        bench::Stopwatch watch;
        bool ok = BareDownloadOnce(stream, folder);
        seconds += watch.Seconds();
        state.SetIterationTime(watch.Seconds());
        if (!ok) {
            state.SkipWithError("the bare baseline lost records");
            break;
        }
    }
    bench::SetMillisecondsFigure(state, seconds);
}
BENCHMARK(BM_BareDownload)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2)->Repetitions(3);

// Connects to every unit over loopback (not timed); false when a connection fails.
bool ConnectAll(const peers::SimulatedUnitPool& units, std::vector<int>& sockets)
{
    for (int unit = 0; unit < units.Count(); ++unit) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = units.Address(unit);
        address.sin_port = htons(5063);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            if (fd >= 0)
                ::close(fd);
            return false;
        }
        sockets.push_back(fd);
    }
    return true;
}

// Sends every unit its information request and reads every answer whole, all connections at once.
bool AskEveryUnit(const std::vector<int>& sockets)
{
    std::string request = peers::Frame(peers::SimulatedUnit::Reply(kUnitGroup, kDbInfo, 12, "abcd"));
    for (int fd : sockets)
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
            return false;
    const std::size_t answer = 2 + GU_DEVICE_RECORD_COPY_SIZE;
    std::vector<std::size_t> received(sockets.size(), 0);
    std::vector<pollfd> waiting;
    std::vector<char> buffer(answer);
    std::size_t done = 0;
    while (done < sockets.size()) {
        waiting.clear();
        for (std::size_t i = 0; i < sockets.size(); ++i)
            if (received[i] < answer)
                waiting.push_back({sockets[i], POLLIN, 0});
        if (::poll(waiting.data(), waiting.size(), 10000) <= 0)
            return false;
        for (const pollfd& ready : waiting) {
            if ((ready.revents & POLLIN) == 0)
                continue;
            std::size_t i =
                static_cast<std::size_t>(std::find(sockets.begin(), sockets.end(), ready.fd) - sockets.begin());
            ssize_t n = ::recv(ready.fd, buffer.data(), answer - received[i], 0);
            if (n <= 0)
                return false;
            received[i] += static_cast<std::size_t>(n);
            if (received[i] == answer)
                ++done;
        }
    }
    return true;
}

// The bare baseline of BM_ConnectedUnitsDownload: the bare download of the same bytes, then every unit asked once
// over a connection that is already open and its answer read.
void BM_BareConnectedUnitsDownload(benchmark::State& state)
{
    if (QCoreApplication::instance() == nullptr)
        bench::Application();
    AnsweringUnits units;
    std::vector<int> sockets;
    if (!units.Pool().Listening() || !ConnectAll(units.Pool(), sockets)) {
        for (int fd : sockets)
            ::close(fd);
        state.SkipWithError("the simulated units cannot be reached");
        return;
    }
    const std::string stream = DownloadStream([&units](unsigned id) { return OnConnectedUnit(id, units.Pool()); });
    bench::TempFolder folder("korla-bench-omc-bare-units");
    double seconds = 0;
    for (auto _ : state) {
        bench::Stopwatch watch;
        bool ok = BareDownloadOnce(stream, folder) && AskEveryUnit(sockets);
        seconds += watch.Seconds();
        state.SetIterationTime(watch.Seconds());
        if (!ok) {
            state.SkipWithError("the bare baseline lost records or answers");
            break;
        }
    }
    for (int fd : sockets)
        ::close(fd);
    bench::SetMillisecondsFigure(state, seconds);
}
BENCHMARK(BM_BareConnectedUnitsDownload)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(3);

}  // namespace
