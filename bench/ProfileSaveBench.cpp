// The operator's profile saved with 50,000 resources (in 500 groups, 1,000 PSAPs) by the profile manager, as the end
// of the OMC's data saves it: the snapshot on the calling thread, the files written on the save thread. Against a
// bare write of the same files' bytes, each written and synced with fsync. Times are wall-clock.
//   BM_ProfileSave:          from asking for the save to every file written (ms); counter calling_thread_ms.
//   BM_ProfileSaveCaller:    the calling thread's part of those saves (the snapshot), a figure of its own (ms).
//   BM_BareProfileWrite:     the same bytes written to as many files with write and fsync (ms).
#include "BenchFigures.h"
#include "BenchWindows.h"

#include "app/AdminpnlDlg.h"
#include "baselib/config_helpers.h"
#include "baselib/install_folders.h"
#include "baselib/log_core.h"
#include "comm/ProfileManager.h"
#include "database/RoutingTblIterator.h"

#include <QApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Builds a complete profile in a temporary folder and times how it gets to disk, either through
// the profile manager or as plain files with the same bytes. SavedSystem redirects the profile and
// install folders, creates the program's objects and has FillDatabase load the shared routing
// database; the benchmarks then save through its manager. BM_ProfileSave leaves its calling-thread
// times in CallerParts, which BM_ProfileSaveCaller only reads, so it has to run first.
// BM_BareProfileWrite takes its input from SavedFiles after a save of its own.
constexpr int kResources = 50000;
constexpr int kResourcesPerUnit = 100;
constexpr int kPsaps = 1000;
constexpr int kCounties = 100;
constexpr int kGroups = 500;

// Takes ids in host order and stores them in network order. A parentIdHost of 0 means no parent,
// and a name longer than the field is cut off by snprintf.
sTerritoryHead Head(WORD idHost, const char* kind, int number, WORD parentIdHost)
{
    sTerritoryHead head = {};
    head.idNet = HostToNet16(idHost);
    std::snprintf(head.name, sizeof head.name, "%s %d", kind, number);
    head.parentIdNet = parentIdHost != 0 ? HostToNet16(parentIdHost) : 0;
    return head;
}

// Ids come from fixed ranges: counties 100 to 199, PSAPs 1000 to 1999, groups from 1. PSAP p
// belongs to county 100 + p % 100, so PSAP 1250 is in county 150; the resource records below must
// repeat this relation.
void FillDatabase(CRoutingTblIterator& db)
{
    db.AddRegion(Head(1, "Region", 1, 0));
    db.AddAgency(Head(1, "Agency", 1, 0));
    for (int c = 0; c < kCounties; ++c)
        db.AddCounty(Head(static_cast<WORD>(100 + c), "County", c, 1));
    for (int p = 0; p < kPsaps; ++p)
        db.AddPsap(Head(static_cast<WORD>(1000 + p), "PSAP", p, static_cast<WORD>(100 + p % kCounties)));
    for (int g = 0; g < kGroups; ++g) {
        char name[40];
        std::snprintf(name, sizeof name, "Group-%d", g);
        db.AddGroup(HostToNet32(static_cast<DWORD>(g + 1)), name, static_cast<BYTE>(1 + g % 10));
    }
    for (int i = 0; i < kResources; ++i) {
        int unit = i / kResourcesPerUnit;
        sRoutingTblBinRecord record = {};
        record.guIdNet = HostToNet16(static_cast<WORD>(unit + 1));
        record.guIpNet = HostToNet32(0x0A010000u + static_cast<DWORD>(unit) + 1);
        record.resourceType = i % 10 == 0 ? RESOURCE_TYPE_WS : RESOURCE_TYPE_RADIO;
        // The id is a WORD, so kResources can't go above 65535 without ids wrapping round and
        // repeating.
        record.resourceIdNet = HostToNet16(static_cast<WORD>(i + 1));
        std::snprintf(record.resourceName, sizeof record.resourceName, "Resource-%05d", i);
        std::snprintf(record.proxyName, sizeof record.proxyName, "proxy-%d", unit);
        record.latitude = OUT_OF_MAP_LATITUDE;
        record.longitude = OUT_OF_MAP_LONGITUDE;
        // Doubling the unit spreads 500 units over the even PSAPs: unit 130 gives PSAP 1260. The
        // county below reduces the same number once more, giving 160, the county FillDatabase gave
        // that PSAP.
        record.territory.psapIdNet = HostToNet16(static_cast<WORD>(1000 + unit * 2 % kPsaps));
        record.territory.countyIdNet = HostToNet16(static_cast<WORD>(100 + unit * 2 % kPsaps % kCounties));
        record.territory.regionIdNet = HostToNet16(1);
        record.territory.agencyIdNet = HostToNet16(1);
        auto resource = db.AddResourceRecord(record);
        if (!resource.second)
            continue;
        // The two groups always differ, as 7 is no multiple of 500: resource 495 joins groups 496
        // and 3. Each group ends up with 200 members.
        DWORD groups[2] = {HostToNet32(static_cast<DWORD>(i % kGroups + 1)),
                           HostToNet32(static_cast<DWORD>((i + 7) % kGroups + 1))};
        db.AddResourceToGroups(resource.first, 2, groups);
    }
}

// The main window's objects (not its window) with a profile of 50,000 resources, for the life of the object.
class SavedSystem {
public:
    SavedSystem() : m_root("korla-bench-save"), m_profile(m_root.Path() / "profile")
    {
        if (QCoreApplication::instance() == nullptr)
            bench::Application();
        std::filesystem::create_directories(m_profile);
        std::filesystem::create_directories(m_root.Path() / "install");
        // Both readers are set before the objects are made, so anything that asks for these
        // folders from then on gets the temporary ones. The lambdas hold their own copies of the
        // paths.
        SetProfileFolderReader([dir = m_profile.string()] { return dir; });
        SetInstallFolderReader([dir = (m_root.Path() / "install").string()] { return dir; });
        set_file_debug_level(1);
        m_objects = std::make_unique<CAdminpnlDlg>();
        CProfileManager& manager = m_objects->GetProfileManagerObject();
        manager.SetUserName("alice");
        manager.LoadProfile(nullptr, 0);  // names the profile's files
        FillDatabase(*GetRoutingTblIterator());
        // The exact count matters: FillDatabase skips a refused record silently, and this is where
        // it shows.
        m_ok = GetRoutingTblIterator()->GetResourceDBSize() == kResources;
    }
    ~SavedSystem()
    {
        // The objects go while the folder readers still point to the temporary folders; m_root, a
        // member, is destroyed only after this body.
        m_objects.reset();
        SetProfileFolderReader(nullptr);
        SetInstallFolderReader(nullptr);
        ResetLogCore();
    }
    SavedSystem(const SavedSystem&) = delete;
    SavedSystem& operator=(const SavedSystem&) = delete;

    bool Ok() const { return m_ok; }
    CProfileManager& Manager() { return m_objects->GetProfileManagerObject(); }
    // Every file below the profile folder, by its path, with its bytes.
    std::map<std::string, std::string> SavedFiles() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_profile)) {
            if (!entry.is_regular_file())
                continue;
            std::FILE* file = std::fopen(entry.path().c_str(), "rb");
            if (file == nullptr)
                continue;
            std::string bytes(static_cast<std::size_t>(entry.file_size()), '\0');
            // Shrinks the text to what was really read, so a short read leaves no padding of zero
            // bytes.
            bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
            std::fclose(file);
            files[std::filesystem::relative(entry.path(), m_profile).string()] = bytes;
        }
        return files;
    }

private:
    // Must stay declared before m_profile, whose initializer uses its path.
    bench::TempFolder m_root;
    std::filesystem::path m_profile;
    std::unique_ptr<CAdminpnlDlg> m_objects;
    bool m_ok = false;
};

// Holds one mean in milliseconds for each run of BM_ProfileSave that got through its loop, kept
// for the life of the process.
std::vector<double>& CallerParts()
{
    static std::vector<double> parts;
    return parts;
}

void BM_ProfileSave(benchmark::State& state)
{
    SavedSystem system;
    if (!system.Ok()) {
        state.SkipWithError("the database was not filled");
        return;
    }
    double seconds = 0;
    double callerSeconds = 0;
    for (auto _ : state) {
        bench::Stopwatch watch;
        system.Manager().SaveProfileInBackground(nullptr);
        // Read before the wait, or the save thread's work would count as the caller's. The watch
        // runs on, so the total below includes this part: 4 ms here and 30 ms of waiting give 34
        // ms.
        callerSeconds += watch.Seconds();
        // Also keeps one iteration's writing from running into the next one's save.
        system.Manager().WaitForProfileSaves();
        seconds += watch.Seconds();
        state.SetIterationTime(watch.Seconds());
    }
    bench::SetMillisecondsFigure(state, seconds);
    double callerMs = callerSeconds * 1e3 / static_cast<double>(state.iterations());
    CallerParts().push_back(callerMs);
    state.counters["calling_thread_ms"] = callerMs;
    state.counters["files"] = static_cast<double>(system.SavedFiles().size());
}
BENCHMARK(BM_ProfileSave)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5)->Repetitions(3);

// The calling thread's part of BM_ProfileSave's saves, as a figure of its own (no run of its own).
void BM_ProfileSaveCaller(benchmark::State& state)
{
    // The library expects the loop to be run to its end even though nothing is timed here.
    for (auto _ : state) {
    }
    if (CallerParts().empty()) {
        state.SkipWithError("BM_ProfileSave did not run");
        return;
    }
    // Sorts a copy, leaving the shared list in order of arrival. The middle element is the median:
    // 12, 9 and 10 give 10. An even count gives the upper of the two middle values.
    std::vector<double> parts = CallerParts();
    std::sort(parts.begin(), parts.end());
    state.counters[bench::FIGURE_COUNTER] = parts[parts.size() / 2];
}
BENCHMARK(BM_ProfileSaveCaller)->Iterations(1);

bool WriteWithFsync(const std::string& path, const std::string& bytes)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // A short write counts as a failure and isn't continued; fsync is reached only when every byte
    // was accepted. The descriptor is closed either way.
    bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

void BM_BareProfileWrite(benchmark::State& state)
{
    std::map<std::string, std::string> files;
    {
        // The inner block destroys the whole system before the clock starts, leaving just the file
        // contents in memory.
        SavedSystem system;
        if (!system.Ok() || system.Manager().SaveProfile(nullptr) != 0) {
            state.SkipWithError("the profile was not saved");
            return;
        }
        files = system.SavedFiles();
    }
    bench::TempFolder folder("korla-bench-save-bare");
    double seconds = 0;
    for (auto _ : state) {
        bench::Stopwatch watch;
        // Flat numbered names spare creating the profile's subfolders. Numbering restarts for each
        // iteration, so later ones truncate and rewrite the same files.
        int index = 0;
        for (const auto& [path, bytes] : files) {
            if (!WriteWithFsync((folder.Path() / ("file" + std::to_string(index++))).string(), bytes))
                state.SkipWithError("a bare write failed");
        }
        seconds += watch.Seconds();
        state.SetIterationTime(watch.Seconds());
    }
    bench::SetMillisecondsFigure(state, seconds);
    state.counters["files"] = static_cast<double>(files.size());
}
// Iterations and repetitions match BM_ProfileSave, so both figures rest on equally many saves.
BENCHMARK(BM_BareProfileWrite)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5)->Repetitions(3);

}  // namespace
