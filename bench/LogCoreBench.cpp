// Log lines per second through the log core against buffered writes of the same lines to a file, and how long a
// logging thread waits while another thread switches files.
//   BM_LogCoreLines:        log_message lines into an open log file (default size limit of 1 MiB, 5 files).
//   BM_BufferedFileLines:   the same lines, each with its own time stamp, written with fprintf to a buffered file
//                           (nothing reaches the file before the buffer fills: a crash loses the buffered lines),
//                           starting a new file every MiB.
//   BM_LogWaitDuringSwitch: two threads log at a steady pace, one fast enough to switch files (default 1 MiB limit)
//                           some 40 times a second. The figure is the median time a log_message call of the
//                           other, measuring thread took while the file changed: its wait behind a switch. The
//                           longest such wait, and the longest call without a switch (the machine's own noise), are
//                           given beside it.
//   BM_BareFileSwitch:      a bare switch: close a full file, create the next one, delete the full one before it;
//                           the figure is the median of 200 switches.
#include "BenchFigures.h"

#include "baselib/log_core.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* kFormat = "Resource %s added to group %s, line %d";
constexpr int kFileSize = 1 << 20;
constexpr int kWaitLines = 100000;  // lines of the measuring thread, one every 20 us
constexpr double kMeasuredLinePeriod = 20e-6;
constexpr double kOtherLinePeriod = 2e-6;  // about 40 switches a second at the 1 MiB limit

class LogIn {
public:
    LogIn(const char* name, int maxFileSize) : m_folder(name)
    {
        ResetLogCore();
        set_log_dir(m_folder.Path().string());
        set_max_log_file_size(maxFileSize);
        InitLogFiles();
        set_file_debug_level(4);
    }
    ~LogIn() { ResetLogCore(); }
    LogIn(const LogIn&) = delete;
    LogIn& operator=(const LogIn&) = delete;

private:
    bench::TempFolder m_folder;
};

void BM_LogCoreLines(benchmark::State& state)
{
    LogIn log("korla-bench-log", kFileSize);
    int line = 0;
    bench::Stopwatch clock;
    for (auto _ : state)
        log_message(3, kFormat, "Resource-00042", "Group-7", ++line);
    double seconds = clock.Seconds();
    state.counters[bench::FIGURE_COUNTER] = static_cast<double>(line) / seconds;
    state.SetItemsProcessed(line);
}

// A file that is replaced by a new one whenever a MiB has been written, as the log core does.
class BareRotatingFile {
public:
    explicit BareRotatingFile(const std::filesystem::path& folder) : m_folder(folder) { Open(); }
    ~BareRotatingFile()
    {
        if (m_file != nullptr)
            std::fclose(m_file);
    }
    BareRotatingFile(const BareRotatingFile&) = delete;
    BareRotatingFile& operator=(const BareRotatingFile&) = delete;

    FILE* File() { return m_file; }
    void Count(int bytes)
    {
        m_written += bytes;
        if (m_written >= kFileSize)
            Switch();
    }
    void Switch()
    {
        std::fclose(m_file);
        std::remove(Name(m_serial - 1).c_str());
        m_written = 0;
        Open();
    }

private:
    std::string Name(int serial) const { return (m_folder / ("bare-" + std::to_string(serial) + ".txt")).string(); }
    void Open() { m_file = std::fopen(Name(m_serial++).c_str(), "wbx"); }

    std::filesystem::path m_folder;
    FILE* m_file = nullptr;
    int m_serial = 0;
    int m_written = 0;
};

void BM_BufferedFileLines(benchmark::State& state)
{
    bench::TempFolder folder("korla-bench-bare-log");
    BareRotatingFile file(folder.Path());
    if (file.File() == nullptr) {
        state.SkipWithError("no file");
        return;
    }
    int line = 0;
    bench::Stopwatch clock;
    for (auto _ : state) {
        char stamp[TIMESTAMP_BUFFER_SIZE];
        format_timestamp(stamp, sizeof stamp);
        char text[256];
        std::snprintf(text, sizeof text, kFormat, "Resource-00042", "Group-7", ++line);
        file.Count(std::fprintf(file.File(), "%s    %s\r\n", stamp, text));
    }
    double seconds = clock.Seconds();
    state.counters[bench::FIGURE_COUNTER] = static_cast<double>(line) / seconds;
    state.SetItemsProcessed(line);
}

// Spins until the given time has passed since the last call, so that a thread logs at a steady pace without
// sleeping (a thread that takes the lock again at once would starve the other, which is not what is measured).
class Pacer {
public:
    explicit Pacer(double seconds) : m_period(seconds) {}
    void Wait()
    {
        while (m_clock.Seconds() < m_next) {
        }
        m_next += m_period;
    }

private:
    double m_period;
    double m_next = 0;
    bench::Stopwatch m_clock;
};

void BM_LogWaitDuringSwitch(benchmark::State& state)
{
    LogIn log("korla-bench-log-switch", kFileSize);
    std::vector<double> duringSwitch;  // calls during which the file changed
    std::vector<double> others;
    others.reserve(kWaitLines);
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        // The other thread fills a file every few tens of milliseconds, so files switch often.
        std::thread other([&stop] {
            Pacer pace(kOtherLinePeriod);
            int line = 0;
            while (!stop.load(std::memory_order_relaxed)) {
                pace.Wait();
                log_message(3, kFormat, "Resource-00001", "Group-1", ++line);
            }
        });
        Pacer pace(kMeasuredLinePeriod);
        std::string fileBefore = get_log_file_name();
        for (int line = 0; line < kWaitLines; ++line) {
            pace.Wait();
            bench::Stopwatch clock;
            log_message(3, kFormat, "Resource-00002", "Group-2", line);
            double wait = clock.Seconds();
            std::string fileAfter = get_log_file_name();
            (fileAfter != fileBefore ? duringSwitch : others).push_back(wait);
            fileBefore = std::move(fileAfter);
        }
        stop = true;
        other.join();
    }
    if (duringSwitch.empty() || others.empty()) {
        state.SkipWithError("no file switch happened");
        return;
    }
    std::sort(duringSwitch.begin(), duringSwitch.end());
    std::sort(others.begin(), others.end());
    state.counters[bench::FIGURE_COUNTER] = duringSwitch[duringSwitch.size() / 2] * 1e6;
    state.counters["switches"] = static_cast<double>(duringSwitch.size());
    state.counters["switch_max_us"] = duringSwitch.back() * 1e6;
    state.counters["no_switch_max_us"] = others.back() * 1e6;
    state.counters["no_switch_p999_us"] = others[others.size() * 999 / 1000] * 1e6;
}

void BM_BareFileSwitch(benchmark::State& state)
{
    bench::TempFolder folder("korla-bench-bare-switch");
    BareRotatingFile file(folder.Path());
    const std::string full(kFileSize, 'x');
    std::vector<double> switches;
    for (auto _ : state) {
        // A full file is closed and a full file deleted, as in the log core.
        std::fwrite(full.data(), 1, full.size(), file.File());
        std::fflush(file.File());
        bench::Stopwatch clock;
        file.Switch();
        switches.push_back(clock.Seconds());
    }
    std::sort(switches.begin(), switches.end());
    state.counters[bench::FIGURE_COUNTER] = switches[switches.size() / 2] * 1e6;
    state.counters["max_us"] = switches.back() * 1e6;
}

BENCHMARK(BM_LogCoreLines)->UseRealTime()->MinTime(0.3)->Repetitions(5);
BENCHMARK(BM_BufferedFileLines)->UseRealTime()->MinTime(0.3)->Repetitions(5);
BENCHMARK(BM_LogWaitDuringSwitch)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareFileSwitch)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace
