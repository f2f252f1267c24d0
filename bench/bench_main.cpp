// Runs every benchmark, then prints one line per figure: the figure, its bare baseline measured in the same run,
// and their ratio with the goal.
#include "BenchFigures.h"
#include "baselib/memory_reuse.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace bench {

// The process id in the folder name keeps two runs that go on at the same time from sharing files.
// A folder of the same name is emptied first, so the code that uses it starts from a clean state.
TempFolder::TempFolder(const std::string& name)
{
    m_path = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    std::error_code error;
    // A process that was killed never ran its destructor, and its id can come round again, so
    // files may be left here. For a path that doesn't exist, remove_all just removes nothing. Both
    // calls use the error_code form and don't throw. The result isn't looked at, so a folder that
    // couldn't be made shows up only when a file in it is opened.
    std::filesystem::remove_all(m_path, error);
    std::filesystem::create_directories(m_path, error);
}

// Takes away the folder with everything below it. The error_code form matters here, because an
// exception leaving a destructor would end the process.
TempFolder::~TempFolder()
{
    std::error_code error;
    std::filesystem::remove_all(m_path, error);
}

}  // namespace bench

namespace {

using bench::FigureLine;
using bench::GoalKind;

// The table's rows in print order. Each gives the label, the benchmark measured, the benchmark it
// is divided by, a fixed baseline, the kind of goal and the goal for the ratio. With nullptr as
// the baseline name the fixed number is used: 400 ms against 500.0 gives 0.8, which meets AtMost
// 1.0. Names must match the collector's keys exactly, such as "BM_FramedReceive/64"; a name that
// matches nothing silently drops its row. One benchmark may serve several rows, as figure in one
// and baseline in another.
const FigureLine kFigures[] = {
    {"framed receive, 8-byte bodies, vs bulk recv (MB/s)", "BM_FramedReceive/8", "BM_BulkReceive/8", 0, GoalKind::None,
     0},
    {"  (info) one-shot receive, 8-byte bodies, vs bulk recv (MB/s)", "BM_PlainReceive/8", "BM_BulkReceive/8", 0,
     GoalKind::None, 0},
    {"framed receive, 64-byte bodies, vs bulk recv (MB/s)", "BM_FramedReceive/64", "BM_BulkReceive/64", 0,
     GoalKind::AtLeast, 0.8},
    {"  (info) one-shot receive, 64-byte bodies, vs bulk recv (MB/s)", "BM_PlainReceive/64", "BM_BulkReceive/64", 0,
     GoalKind::None, 0},
    {"framed receive, 100-byte bodies, vs bulk recv (MB/s)", "BM_FramedReceive/100", "BM_BulkReceive/100", 0,
     GoalKind::AtLeast, 0.8},
    {"  (info) one-shot receive, 100-byte bodies, vs bulk recv (MB/s)", "BM_PlainReceive/100", "BM_BulkReceive/100", 0,
     GoalKind::None, 0},
    {"framed receive, 1000-byte bodies, vs bulk recv (MB/s)", "BM_FramedReceive/1000", "BM_BulkReceive/1000", 0,
     GoalKind::AtLeast, 0.8},
    {"  (info) one-shot receive, 1000-byte bodies, vs bulk recv (MB/s)", "BM_PlainReceive/1000", "BM_BulkReceive/1000",
     0, GoalKind::None, 0},
    {"framed receive, 5000-byte bodies, vs bulk recv (MB/s)", "BM_FramedReceive/5000", "BM_BulkReceive/5000", 0,
     GoalKind::AtLeast, 0.8},
    {"  (info) one-shot receive, 5000-byte bodies, vs bulk recv (MB/s)", "BM_PlainReceive/5000", "BM_BulkReceive/5000",
     0, GoalKind::None, 0},
    {"framed receive, mixed 8-5000-byte bodies, vs bulk recv (MB/s)", "BM_FramedReceive/0", "BM_BulkReceive/0", 0,
     GoalKind::AtLeast, 0.8},
    {"  (info) one-shot receive, mixed 8-5000-byte bodies, vs bulk recv (MB/s)", "BM_PlainReceive/0",
     "BM_BulkReceive/0", 0, GoalKind::None, 0},
    {"  (info) framed receive, mixed bodies, vs the bare two-recv loop (MB/s)", "BM_FramedReceive/0",
     "BM_BareReceive/0", 0, GoalKind::None, 0},
    {"load 50,000 resources, file log level 1 (ms)", "BM_LoadDatabase/1", "BM_LoadBaseline", 0, GoalKind::AtMost, 2.0},
    {"load 50,000 resources, file log level 4 (ms)", "BM_LoadDatabase/4", "BM_LoadBaseline", 0, GoalKind::AtMost, 3.0},
    {"memory held per loaded resource vs the 93-byte record (bytes)", "BM_LoadMemory", nullptr, 93.0, GoalKind::AtMost,
     4.0},
    {"  (info) memory per resource vs the bare hash-map baseline (bytes)", "BM_LoadMemory", "BM_LoadBaselineMemory", 0,
     GoalKind::None, 0},
    {"log lines through the log core (lines/s)", "BM_LogCoreLines", "BM_BufferedFileLines", 0, GoalKind::AtLeast, 0.4},
    {"median wait of a logging thread while another switches files (us)", "BM_LogWaitDuringSwitch", "BM_BareFileSwitch",
     0, GoalKind::None, 0},
    {"page 10,000 alarm records into the history list vs a bare fill (us/record)", "BM_AlarmHistoryPaging/10000",
     "BM_BareAlarmRowsFill/10000", 0, GoalKind::AtMost, 1.5},
    {"  (info) page 1,000 alarm records vs a bare fill (us/record)", "BM_AlarmHistoryPaging/1000",
     "BM_BareAlarmRowsFill/1000", 0, GoalKind::None, 0},
    {"  (info) page 3,000 alarm records vs a bare fill (us/record)", "BM_AlarmHistoryPaging/3000",
     "BM_BareAlarmRowsFill/3000", 0, GoalKind::None, 0},
    {"alarm paging per record, 10,000 records vs 1,000 (us/record)", "BM_AlarmHistoryPaging/10000",
     "BM_AlarmHistoryPaging/1000", 0, GoalKind::AtMost, 1.3},
    {"  (info) bare fill per record, 10,000 rows vs 1,000 (us/record)", "BM_BareAlarmRowsFill/10000",
     "BM_BareAlarmRowsFill/1000", 0, GoalKind::None, 0},
    {"fill 10,000 rows x 6 columns and sort them (ms)", "BM_ListFillSort", "BM_BareQtFillSort", 0, GoalKind::AtMost,
     1.2},
    {"fill a tree of 10,000 resources under 1,000 parents and open it (ms)", "BM_TreeFill", "BM_BareQtTreeFill", 0,
     GoalKind::AtMost, 1.3},
    {"fill the unit tree list from 10,000 resources in 1,000 PSAPs (ms)", "BM_TreeListFill", "BM_BareQtTreeListFill", 0,
     GoalKind::AtMost, 1.3},
    {"open a closed tree of 10,000 resources and size its columns (ms)", "BM_TreeExpand", "BM_BareQtTreeExpand", 0,
     GoalKind::AtMost, 1.3},
    {"  (info) refill the unit tree list from the database, open it, size it (ms)", "BM_TreeListRefill",
     "BM_BareQtTreeListRefill", 0, GoalKind::None, 0},
    {"fill the territory tree from 50,000 resources in 5,000 PSAPs (ms)", "BM_TerritoryTreeFill",
     "BM_BareQtTerritoryFill", 0, GoalKind::AtMost, 2.0},
    {"add 5,000 lines to the logger window (ms)", "BM_LoggerAddLine", "BM_BareQtAppendLine", 0, GoalKind::None, 0},
    {"fetch a 50 MB file through the FTP service vs bare libcurl (MB/s)", "BM_FtpServiceFetch", "BM_BareCurlFetch", 0,
     GoalKind::AtLeast, 0.9},
    {"main window start-up, 10,000 resources vs an empty profile (ms)", "BM_MainWindowStart/10000",
     "BM_MainWindowStart/0", 0, GoalKind::AtMost, 3.0},
    {"50,000 resources from the OMC, saved and shown, vs the bare baseline (ms)", "BM_OmcDownload", "BM_BareDownload",
     0, GoalKind::None, 0},
    {"50,000 resources from the OMC, saved and shown, vs 500 ms (ms)", "BM_OmcDownload", nullptr, 500.0,
     GoalKind::AtMost, 1.0},
    {"longest GUI-thread stall during that download vs 250 ms (ms)", "BM_OmcDownloadStall", nullptr, 250.0,
     GoalKind::AtMost, 1.0},
    {"50,000 resources on 5,556 connected units from the OMC, saved and shown, vs the bare baseline (ms)",
     "BM_ConnectedUnitsDownload", "BM_BareConnectedUnitsDownload", 0, GoalKind::None, 0},
    {"50,000 resources on 5,556 connected units from the OMC, saved and shown, vs 500 ms (ms)",
     "BM_ConnectedUnitsDownload", nullptr, 500.0, GoalKind::AtMost, 1.0},
    {"longest GUI-thread stall during that download and the units' answers vs 250 ms (ms)",
     "BM_ConnectedUnitsDownloadStall", nullptr, 250.0, GoalKind::AtMost, 1.0},
    {"save the profile of 50,000 resources vs a bare write of its bytes with fsync (ms)", "BM_ProfileSave",
     "BM_BareProfileWrite", 0, GoalKind::AtMost, 1.5},
    {"  (info) the calling thread's part of that save vs the bare write (ms)", "BM_ProfileSaveCaller",
     "BM_BareProfileWrite", 0, GoalKind::None, 0},
    {"draw a 60 s recording at 8 kHz (480,000 points) into the line graph (ms)", "BM_AudioGraphDraw",
     "BM_BareQPainterPolyline", 0, GoalKind::AtMost, 1.5},
    {"2,000 units' download acknowledges through the release-load window vs bare row updates (ms)",
     "BM_ReleaseLoadAnswers", "BM_BareRowUpdates", 0, GoalKind::AtMost, 2.0},
    {"  (info) a 2,000-unit download request in portions, none dropped, vs a bare id copy (ms)",
     "BM_ReleaseLoadRequest", "BM_BareIdCopy", 0, GoalKind::None, 0},
};

// Keeps the console output and collects each benchmark's figure: the median over repetitions, so that a run
// slowed by other work on the machine moves neither the figure nor its baseline.
class FigureCollector : public benchmark::ConsoleReporter {
public:
    // The library calls this as results come in, with several repetitions of a benchmark either
    // together or over several calls. Values are appended under the benchmark's name, so both
    // cases give the same collection.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // With repetitions the library also reports aggregates such as mean and median as runs of
        // their own. Letting them in would count the same measurements twice and shift the median,
        // so only plain iteration runs that ended without an error are kept.
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            // A benchmark takes part in the table only if it sets this counter. One without it
            // still appears in the console output below.
            auto counter = run.counters.find(bench::FIGURE_COUNTER);
            if (counter == run.counters.end())
                continue;
            // Keyed by the function and its arguments, without the run options (min_time, real_time, ...).
            std::string name = run.run_name.function_name;
            // Arguments are joined on with a slash: function BM_LoadDatabase with argument 4
            // becomes "BM_LoadDatabase/4", while BM_TreeFill without arguments stays as it is.
            if (!run.run_name.args.empty())
                name += "/" + run.run_name.args;
            m_values[name].push_back(counter->second.value);
        }
        // The base class does the usual console printing. It gets the full list, including the
        // aggregates and failed runs skipped above.
        ConsoleReporter::ReportRuns(runs);
    }

    // Gives the median of the values collected under a name. When there are none it returns false
    // and leaves the output value untouched.
    bool Find(const char* name, double* value) const
    {
        auto found = m_values.find(name);
        if (found == m_values.end() || found->second.empty())
            return false;
        // Sorting is done on a copy, as the method is const and the collected values keep the
        // order they arrived in.
        std::vector<double> values = found->second;
        std::sort(values.begin(), values.end());
        // An odd count takes the middle value and an even count the mean of the middle two. So 10,
        // 12, 50 gives 12, and 10, 12, 14, 50 gives 13; the slow 50 hardly counts in either.
        std::size_t middle = values.size() / 2;
        *value = values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
        return true;
    }

private:
    // Benchmark name with arguments, mapped to one value per successful repetition.
    std::map<std::string, std::vector<double>> m_values;
};

// Writes the goal's verdict into the caller's buffer and returns it, or returns an empty literal
// when the row has no goal. The result may point into that buffer, so it is valid only as long as
// the buffer is.
const char* GoalText(const FigureLine& line, double ratio, char* buffer, std::size_t size)
{
    if (line.goalKind == GoalKind::None)
        return "";
    // A ratio equal to the goal counts as met in both directions. The comparison uses the full
    // value, not the printed one: 1.3004 prints as 1.300 but misses a goal of at most 1.30.
    bool met = line.goalKind == GoalKind::AtLeast ? ratio >= line.goal : ratio <= line.goal;
    std::snprintf(buffer, size, "  goal %s %.2f: %s", line.goalKind == GoalKind::AtLeast ? ">=" : "<=", line.goal,
                  met ? "met" : "MISSED");
    return buffer;
}

// Prints the table after all benchmarks have run, since a row may need the values of two of them.
void PrintFigures(const FigureCollector& collector)
{
    std::printf("\n%-70s %14s %14s %8s\n", "figure", "value", "baseline", "ratio");
    for (const FigureLine& line : kFigures) {
        double figure = 0;
        // Starts as the fixed number and is overwritten only when the row names a baseline
        // benchmark.
        double baseline = line.fixedBaseline;
        if (!collector.Find(line.figure, &figure) ||
            (line.baseline != nullptr && !collector.Find(line.baseline, &baseline)))
            continue;  // filtered out of this run
        // A baseline of zero prints a ratio of 0 instead of dividing by zero.
        double ratio = baseline != 0 ? figure / baseline : 0;
        char goal[64];
        std::printf("%-70s %14.3f %14.3f %8.3f%s\n", line.label, figure, baseline, ratio,
                    GoalText(line, ratio, goal, sizeof goal));
    }
    std::fflush(stdout);
}

}  // namespace

// Flags come first, then the runs, then the table. A missed goal is only printed; the exit code
// stays 0.
int main(int argc, char** argv)
{
    // The benchmarks run in a process set up as the program's own.
    KeepFreedMemoryForReuse();
    // Takes the library's own flags out of argv. Whatever is left is unknown to it, and the check
    // after this ends the program before a long run starts with a mistyped option.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    FigureCollector collector;
    // Passing the collector puts it in place of the default console reporter, which is why it
    // derives from ConsoleReporter.
    benchmark::RunSpecifiedBenchmarks(&collector);
    PrintFigures(collector);
    benchmark::Shutdown();
    return 0;
}
