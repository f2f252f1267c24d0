// Log lines per second through the log core against buffered writes of the same lines to a file, and how long a
// logging thread waits while another thread switches files.
//   BM_LogCoreLines:        log_message lines into an open log file (default size limit of 1 MiB, 5 files).
//   BM_BufferedFileLines:   the same bytes written with fprintf to a buffered file, starting a new file every MiB.
//   BM_LogWaitDuringSwitch: two threads log; files are switched every 64 KiB. The figure is the longest time a
//                           log_message call of the measuring thread took (the wait behind a switch).
//   BM_BareFileSwitch:      a bare switch: close the file, create the next one, delete the oldest.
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
constexpr int kSwitchFileSize = 64 * 1024;
constexpr int kWaitLines = 200000;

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
    char stamp[TIMESTAMP_BUFFER_SIZE];
    format_timestamp(stamp, sizeof stamp);
    int line = 0;
    bench::Stopwatch clock;
    for (auto _ : state) {
        char text[256];
        std::snprintf(text, sizeof text, kFormat, "Resource-00042", "Group-7", ++line);
        file.Count(std::fprintf(file.File(), "%s    %s\r\n", stamp, text));
    }
    double seconds = clock.Seconds();
    state.counters[bench::FIGURE_COUNTER] = static_cast<double>(line) / seconds;
    state.SetItemsProcessed(line);
}

void BM_LogWaitDuringSwitch(benchmark::State& state)
{
    LogIn log("korla-bench-log-switch", kSwitchFileSize);
    std::vector<double> waits;
    waits.reserve(kWaitLines);
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::thread other([&stop] {
            int line = 0;
            while (!stop.load(std::memory_order_relaxed))
                log_message(3, kFormat, "Resource-00001", "Group-1", ++line);
        });
        for (int line = 0; line < kWaitLines; ++line) {
            bench::Stopwatch clock;
            log_message(3, kFormat, "Resource-00002", "Group-2", line);
            waits.push_back(clock.Seconds());
        }
        stop = true;
        other.join();
    }
    std::sort(waits.begin(), waits.end());
    state.counters[bench::FIGURE_COUNTER] = waits.back() * 1e6;
    state.counters["median_us"] = waits[waits.size() / 2] * 1e6;
    state.counters["p999_us"] = waits[waits.size() * 999 / 1000] * 1e6;
}

void BM_BareFileSwitch(benchmark::State& state)
{
    bench::TempFolder folder("korla-bench-bare-switch");
    BareRotatingFile file(folder.Path());
    double total = 0;
    for (auto _ : state) {
        std::fputs("a line\r\n", file.File());
        bench::Stopwatch clock;
        file.Switch();
        total += clock.Seconds();
    }
    state.counters[bench::FIGURE_COUNTER] = total / static_cast<double>(state.iterations()) * 1e6;
}

BENCHMARK(BM_LogCoreLines)->UseRealTime();
BENCHMARK(BM_BufferedFileLines)->UseRealTime();
BENCHMARK(BM_LogWaitDuringSwitch)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareFileSwitch)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
