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
#include "BenchFigures.h"
#include "BenchWindows.h"

#include "app/AdminpnlDlg.h"
#include "app/OpenAppDlg.h"
#include "app/TreeMultiColumnDlg.h"
#include "baselib/install_folders.h"
#include "baselib/log_core.h"
#include "comm/LoginData.h"
#include "comm/OmcConnection.h"
#include "comm/OmcMainWindow.h"
#include "comm/ProfileManager.h"
#include "database/RoutingTblIterator.h"
#include "peers/SimulatedOmc.h"
#include "platform/Dialog.h"
#include "platform/Prompts.h"
#include "platform/Socket.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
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

// The 177-byte resource entry: the 93-byte routing record, the group count and 20 group ids.
std::string ResourceEntry(unsigned id, std::uint32_t unitIpNet)
{
    unsigned psap = 1000 + id % kPsaps;
    unsigned county = 100 + psap % kCounties;
    char name[24];
    std::snprintf(name, sizeof name, "Resource-%05u", id);
    std::string record = Be16(kUnitId) + std::string(1, '\0') + std::string(16, '\0') + std::string(1, '\0');
    record.append(reinterpret_cast<const char*>(&unitIpNet), 4);
    record += std::string(1, static_cast<char>(id % 2)) + Be16(id) + Field(name, 20) + Field("proxy", 24);
    record += std::string(1, '\3') + std::string(1, '\0');
    record += Be16(psap) + Be16(county) + Be16(1) + Be16(1 + id % 2) + std::string(12, '\0');
    std::string entry = record + Be32(2) + Be32(1 + id % kGroups) + Be32(1 + (id + 7) % kGroups);
    entry.resize(kEntrySize, '\0');
    return entry;
}

std::string Framed(const std::string& body)
{
    return Be16(static_cast<unsigned>(body.size())) + body;
}

// The whole download as sent: framed territory tables, groups, the routing table and the end of the data.
std::string DownloadStream(std::uint32_t unitIpNet)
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
            message += ResourceEntry(id, unitIpNet);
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
    const std::string stream = DownloadStream(unitIpNet);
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

void BM_BareDownload(benchmark::State& state)
{
    if (QCoreApplication::instance() == nullptr)
        bench::Application();
    const std::string stream = DownloadStream(htonl(0x7F000001));
    bench::TempFolder folder("korla-bench-omc-bare");
    double seconds = 0;
    for (auto _ : state) {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) {
            state.SkipWithError("no socket pair");
            break;
        }
        bench::Stopwatch watch;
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
        seconds += watch.Seconds();
        state.SetIterationTime(watch.Seconds());
        ::close(pair[0]);
        ::close(pair[1]);
        if (!written || records.size() != kResources) {
            state.SkipWithError("the bare baseline lost records");
            break;
        }
    }
    bench::SetMillisecondsFigure(state, seconds);
}
BENCHMARK(BM_BareDownload)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2)->Repetitions(3);

}  // namespace
