// Loading a system of 50,000 resources with their units, territories and groups into the database, against a bare
// baseline: the same bytes read and the routing records indexed by id and by name in two hash maps. The files are
// made once by the database's own writers. Times are the loading thread's CPU time (the load never waits), so that
// other work on the machine does not count.
//   BM_LoadDatabase/level: LoadRoutingTblFiles and ReadMiniRoutingTblBinFile into a fresh database, with a log file
//                          open at that file log level (1: errors only, 4: all printouts).
//   BM_LoadMemory:         heap bytes the loaded database holds, per resource.
//   BM_LoadBaseline, BM_LoadBaselineMemory: the bare baseline's time and heap bytes per resource.
#include "BenchFigures.h"

#include "baselib/config_helpers.h"
#include "baselib/log_core.h"
#include "database/RoutingTblFileNames.h"
#include "database/RoutingTblFiles.h"
#include "database/RoutingTblIterator.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kResources = 50000;
constexpr int kResourcesPerUnit = 100;
constexpr int kUnits = kResources / kResourcesPerUnit;
constexpr int kAgencies = 10;
constexpr int kRegions = 10;
constexpr int kCounties = 100;
constexpr int kPsaps = 1000;
constexpr int kGroups = 500;
constexpr int kGroupsPerResource = 2;

// Runs parallel to kFileNames: SystemFiles pairs the two by index, so an entry added to one needs
// its partner at the same position in the other.
const int kSlots[] = {ROUTING_TXT_SLOT, ROUTING_BIN_SLOT, GROUP_SLOT, PSAP_SLOT,        COUNTY_SLOT,
                      REGION_SLOT,      AGENCY_SLOT,      STATE_SLOT, MINI_ROUTING_SLOT};
const char* const kFileNames[] = {"RoutingTBL.txt",       "RoutingTBL.bin", "Group.txt",
                                  "PSAPData.txt",         "CountyData.txt", "RegionData.txt",
                                  "OrganizationData.txt", "StateData.txt",  "MiniRoutingTBL.bin"};

// A parent id of 0 means no parent, as agencies and regions pass it. A name too long for the field
// is cut by snprintf and still terminated.
sTerritoryHead Head(WORD idHost, const char* kind, int number, WORD parentIdHost)
{
    sTerritoryHead head = {};
    head.idNet = HostToNet16(idHost);
    std::snprintf(head.name, sizeof head.name, "%s %d", kind, number);
    head.parentIdNet = parentIdHost != 0 ? HostToNet16(parentIdHost) : 0;
    return head;
}

// The four id functions give ranges that do not overlap: agencies 100 to 109, regions 200 to 209,
// counties 1000 to 1099 and PSAPs 3000 to 3999.
WORD AgencyId(int i)
{
    return static_cast<WORD>(100 + i);
}
WORD RegionId(int i)
{
    return static_cast<WORD>(200 + i);
}
WORD CountyId(int i)
{
    return static_cast<WORD>(1000 + i);
}
WORD PsapId(int i)
{
    return static_cast<WORD>(3000 + i);
}

// Parents go in before their children, and children are dealt out in turn: PSAP 246 belongs to
// county 46, and county 46 to region 6. AddResources repeats this arithmetic and must change with
// it.
void AddTerritories(CRoutingTblIterator& db)
{
    for (int i = 0; i < kAgencies; ++i)
        db.AddAgency(Head(AgencyId(i), "Agency", i, 0));
    for (int i = 0; i < kRegions; ++i)
        db.AddRegion(Head(RegionId(i), "Region", i, 0));
    for (int i = 0; i < kCounties; ++i)
        db.AddCounty(Head(CountyId(i), "County", i, RegionId(i % kRegions)));
    for (int i = 0; i < kPsaps; ++i) {
        sTerritoryHead psap = Head(PsapId(i), "PSAP", i, CountyId(i % kCounties));
        // The middle of the map bounds in force, so the position fits whatever they are set to.
        psap.latitude = (get_map_left_upper_latitude() + get_map_right_lower_latitude()) / 2;
        psap.longitude = (get_map_left_upper_longitude() + get_map_right_lower_longitude()) / 2;
        psap.bandwidth = 4;
        db.AddPsap(psap);
    }
}

// The added 1 gives units 0 to 499 the host numbers 1 to 500, so none gets host number 0. The same
// function serves the unit and its resources, which keeps their addresses equal.
DWORD UnitIpNet(int unit)
{
    return HostToNet32(0x0A010000u + static_cast<DWORD>(unit) + 1);
}

// Unit and group ids start at 1; AddResources relies on both ranges, 1 to 500 each.
void AddUnitsAndGroups(CRoutingTblIterator& db)
{
    for (int i = 0; i < kUnits; ++i) {
        sGuDbRecord unit;
        unit.head.guIdNet = HostToNet16(static_cast<WORD>(i + 1));
        unit.head.guIpNet = UnitIpNet(i);
        db.InsertGuIntoGUDB(unit);
    }
    for (int i = 0; i < kGroups; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "Group-%d", i);
        db.AddGroup(HostToNet32(static_cast<DWORD>(i + 1)), name, static_cast<BYTE>(1 + i % 10));
    }
}

// Consecutive blocks of 100 resources share a unit and, through it, a PSAP and an agency. Resource
// 12345 falls to unit 123, PSAP 246, county 46, region 6 and agency 3.
void AddResources(CRoutingTblIterator& db)
{
    for (int i = 0; i < kResources; ++i) {
        int unit = i / kResourcesPerUnit;
        // Doubling the unit number spreads 500 units over the 1,000 PSAPs, so only the
        // even-numbered PSAPs get resources.
        int psap = unit * 2 % kPsaps;
        int county = psap % kCounties;
        sRoutingTblBinRecord record = {};
        record.guIdNet = HostToNet16(static_cast<WORD>(unit + 1));
        record.guIpNet = UnitIpNet(unit);
        record.resourceType = i % 10 == 0 ? RESOURCE_TYPE_WS : RESOURCE_TYPE_RADIO;
        // The highest id is 50,000, which fits 16 bits; more than 65,535 resources would wrap
        // round to ids already used.
        record.resourceIdNet = HostToNet16(static_cast<WORD>(i + 1));
        std::snprintf(record.resourceName, sizeof record.resourceName, "Resource-%05d", i);
        std::snprintf(record.proxyName, sizeof record.proxyName, "proxy-%d", unit);
        record.priority = static_cast<BYTE>(i % 8);
        record.latitude = (get_map_left_upper_latitude() + get_map_right_lower_latitude()) / 2;
        record.longitude = (get_map_left_upper_longitude() + get_map_right_lower_longitude()) / 2;
        record.territory.psapIdNet = HostToNet16(PsapId(psap));
        record.territory.countyIdNet = HostToNet16(CountyId(county));
        record.territory.regionIdNet = HostToNet16(RegionId(county % kRegions));
        record.territory.agencyIdNet = HostToNet16(AgencyId(unit % kAgencies));
        record.radioSettings.radioType = RADIO_TYPE_NONE;
        auto resource = db.AddResourceRecord(record);
        if (!resource.second)
            continue;
        DWORD groups[kGroupsPerResource];
        // The two groups lie 7 apart modulo 500, so they always differ: resource 12345 joins
        // groups 346 and 353.
        for (int g = 0; g < kGroupsPerResource; ++g)
            groups[g] = HostToNet32(static_cast<DWORD>((i + g * 7) % kGroups + 1));
        db.AddResourceToGroups(resource.first, kGroupsPerResource, groups);
    }
}

// The system's files, written once for the whole run.
class SystemFiles {
public:
    SystemFiles() : m_folder("korla-bench-db")
    {
        for (std::size_t i = 0; i < std::size(kSlots); ++i)
            SetFileSlotPath(m_files.slot[kSlots[i]], (m_folder.Path() / kFileNames[i]).string());
        set_file_debug_level(0);
        CRoutingTblIterator db;
        db.SetRoutingTblFiles(m_files);
        AddTerritories(db);
        AddUnitsAndGroups(db);
        AddResources(db);
        // The chain stops at the first failure, and nothing is written unless all 50,000 resources
        // went in. The mini table's writer is judged differently from the others: any result but
        // -1 counts as success.
        m_ok = db.GetResourceDBSize() == kResources && db.CreateRoutingTblFile(m_files, 1) == 1 &&
               db.CreateGroupTblFile(m_files, 1) == 1 && db.CreatePsapTblFile(m_files, 1) == 1 &&
               db.CreateCountyTblFile(m_files, 1) == 1 && db.CreateRegionTblFile(m_files, 1) == 1 &&
               db.CreateAgencyTblFile(m_files, 1) == 1 && db.CreateStateTblFile(m_files, 1) == 1 &&
               db.CreateMiniRoutingTblFile(m_files) != -1;
        // This resets the log for the whole process, so the files have to be built before a
        // benchmark opens its own log.
        ResetLogCore();
    }

    bool Ok() const { return m_ok; }
    const sRoutingTblFiles& Files() const { return m_files; }
    std::string Path(int slot) const { return m_files.slot[slot].path; }

private:
    // Declared first, so the folder exists before the constructor body builds paths in it.
    bench::TempFolder m_folder;
    sRoutingTblFiles m_files;
    bool m_ok = false;
};

// The first call builds and writes the whole system; later calls return the same object, and its
// folder lasts until the program ends.
const SystemFiles& Files()
{
    static SystemFiles files;
    return files;
}

// A log file open in a folder of its own, at the given file level, for the life of the object.
class OpenLog {
public:
    explicit OpenLog(int fileLevel) : m_folder("korla-bench-db-log")
    {
        // Starts from a reset log, then names the folder before the log files are opened in it.
        ResetLogCore();
        set_log_dir(m_folder.Path().string());
        InitLogFiles();
        set_file_debug_level(static_cast<SHORT>(fileLevel));
    }
    // The destructor body runs before the members are destroyed, so the log is reset before its
    // folder is removed.
    ~OpenLog() { ResetLogCore(); }
    OpenLog(const OpenLog&) = delete;
    OpenLog& operator=(const OpenLog&) = delete;

private:
    bench::TempFolder m_folder;
};

// The mini table is read second because its reader takes no paths and works on a database that has
// already been given the files. The final count catches a load that reports success but comes up
// short.
bool LoadInto(CRoutingTblIterator& db)
{
    return db.LoadRoutingTblFiles(Files().Files()) == 0 && db.ReadMiniRoutingTblBinFile() == 0 &&
           db.GetResourceDBSize() == kResources;
}

// Counts bytes in ordinary malloc blocks; glibc keeps blocks served by mmap in a separate field.
std::size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

void BM_LoadDatabase(benchmark::State& state)
{
    // This call also builds the files on first use, and it must come before OpenLog, because
    // building them resets the log.
    if (!Files().Ok()) {
        state.SkipWithError("the system files were not written");
        return;
    }
    OpenLog log(static_cast<int>(state.range(0)));
    double total = 0;
    for (auto _ : state) {
        auto db = std::make_unique<CRoutingTblIterator>();
        // Constructing the database happens before the clock starts and destroying it after the
        // clock is read, so only the load is timed.
        bench::ThreadCpuStopwatch clock;
        bool loaded = LoadInto(*db);
        double seconds = clock.Seconds();
        state.SetIterationTime(seconds);
        total += seconds;
        if (!loaded) {
            state.SkipWithError("load failed");
            break;
        }
    }
    bench::SetMillisecondsFigure(state, total);
    // A load of 100 ms gives 0.1 * 1e6 / 50,000 = 2 microseconds per resource.
    state.counters["us_per_resource"] = total / static_cast<double>(state.iterations()) * 1e6 / kResources;
}

void BM_LoadMemory(benchmark::State& state)
{
    if (!Files().Ok()) {
        state.SkipWithError("the system files were not written");
        return;
    }
    OpenLog log(1);
    double perResource = 0;
    for (auto _ : state) {
        auto db = std::make_unique<CRoutingTblIterator>();
        // Taken after the empty database is made, so the difference is what the load adds and
        // still holds while db is alive.
        std::size_t before = HeapInUse();
        if (!LoadInto(*db)) {
            state.SkipWithError("load failed");
            break;
        }
        perResource = static_cast<double>(HeapInUse() - before) / kResources;
    }
    state.counters[bench::FIGURE_COUNTER] = perResource;
}

// The bare baseline: what a plain program does with the same bytes.
struct BareRoutingIndex {
    // Holds the full record once; byName leads to the id, which is then looked up here.
    std::unordered_map<WORD, sRoutingTblBinRecord> byId;
    std::unordered_map<std::string, WORD> byName;
};

// The whole file with one read of its size.
bool ReadWhole(const std::string& path, std::string& bytes)
{
    bytes.clear();
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    struct stat status {};
    bool ok = ::fstat(fileno(file), &status) == 0;
    if (ok) {
        bytes.resize(static_cast<std::size_t>(status.st_size));
        // An empty file passes, since 0 bytes asked for equals 0 bytes read; a short read fails.
        ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    std::fclose(file);
    return ok;
}

bool BareLoad(BareRoutingIndex& index)
{
    std::string bytes;
    // These files are read but not parsed, so they add only their reading cost to the baseline.
    for (int slot : {PSAP_SLOT, COUNTY_SLOT, REGION_SLOT, AGENCY_SLOT, STATE_SLOT, GROUP_SLOT, MINI_ROUTING_SLOT}) {
        if (!ReadWhole(Files().Path(slot), bytes))
            return false;
        benchmark::DoNotOptimize(bytes.data());
    }
    if (!ReadWhole(Files().Path(ROUTING_BIN_SLOT), bytes))
        return false;
    // Takes the first of every two record slots and skips the second. With one slot per resource,
    // this stride would find only 25,000 ids and fail the count at the end.
    for (std::size_t offset = 0; offset + sizeof(sRoutingTblBinRecord) <= bytes.size();
         offset += 2 * sizeof(sRoutingTblBinRecord)) {
        sRoutingTblBinRecord record;
        // Copied out because a record inside the byte buffer need not be aligned for its type.
        std::memcpy(&record, bytes.data() + offset, sizeof record);
        index.byId.emplace(WORD{record.resourceIdNet}, record);
        // The length is bounded by the field, so a name that fills it without a terminator is not
        // read past its end.
        index.byName.emplace(std::string(record.resourceName, strnlen(record.resourceName, sizeof record.resourceName)),
                             WORD{record.resourceIdNet});
    }
    // Duplicate ids collapse in the map, so this count also shows that the ids are distinct.
    return index.byId.size() == kResources;
}

void BM_LoadBaseline(benchmark::State& state)
{
    if (!Files().Ok()) {
        state.SkipWithError("the system files were not written");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        auto index = std::make_unique<BareRoutingIndex>();
        // Timed over the same span as BM_LoadDatabase, with the empty index made beforehand, so
        // the two figures compare.
        bench::ThreadCpuStopwatch clock;
        bool loaded = BareLoad(*index);
        double seconds = clock.Seconds();
        state.SetIterationTime(seconds);
        total += seconds;
        if (!loaded) {
            state.SkipWithError("bare load failed");
            break;
        }
    }
    bench::SetMillisecondsFigure(state, total);
}

void BM_LoadBaselineMemory(benchmark::State& state)
{
    if (!Files().Ok()) {
        state.SkipWithError("the system files were not written");
        return;
    }
    double perResource = 0;
    for (auto _ : state) {
        auto index = std::make_unique<BareRoutingIndex>();
        std::size_t before = HeapInUse();
        if (!BareLoad(*index)) {
            state.SkipWithError("bare load failed");
            break;
        }
        // The file buffer is local to BareLoad and already freed here, which leaves the two maps
        // as the growth measured.
        perResource = static_cast<double>(HeapInUse() - before) / kResources;
    }
    state.counters[bench::FIGURE_COUNTER] = perResource;
}

// Manual time makes the library use the thread CPU seconds reported by each iteration, also when
// it decides how many iterations fill the minimum time.
BENCHMARK(BM_LoadDatabase)
    ->Arg(1)
    ->Arg(4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(5);
BENCHMARK(BM_LoadBaseline)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);
// One iteration is enough, because the figure is overwritten by each load and not averaged.
BENCHMARK(BM_LoadMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBaselineMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
