// What the benchmark programs share: every benchmark stores its figure in the counter named here (a plain value,
// worked out by the benchmark itself over wall-clock time), and the figure table pairs a figure with its bare
// baseline so that the run ends with one line per figure.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>

namespace bench {

constexpr const char* FIGURE_COUNTER = "figure";

// Goal direction of a ratio: at least or at most the goal.
enum class GoalKind { AtLeast, AtMost, None };

struct FigureLine {
    const char* label;     // what is measured, with its unit
    const char* figure;    // benchmark name of the figure
    const char* baseline;  // benchmark name of the bare baseline; null: the fixed baseline value below
    double fixedBaseline;  // used when baseline is null
    GoalKind goalKind;
    double goal;
};

// Stores the figure of a timed benchmark: the milliseconds of one iteration, from the seconds of all of them.
inline void SetMillisecondsFigure(benchmark::State& state, double totalSeconds)
{
    state.counters[FIGURE_COUNTER] = totalSeconds / static_cast<double>(state.iterations()) * 1e3;
}

// Seconds since a start point, on the steady clock.
class Stopwatch {
public:
    Stopwatch() : m_start(std::chrono::steady_clock::now()) {}
    double Seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count(); }

private:
    std::chrono::steady_clock::time_point m_start;
};

// CPU seconds of the calling thread since a start point (user and system): for single-threaded work that never
// waits, so that other work on the machine taking the processor away does not count.
class ThreadCpuStopwatch {
public:
    ThreadCpuStopwatch() : m_start(Now()) {}
    double Seconds() const { return Now() - m_start; }

private:
    static double Now()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    }
    double m_start;
};

// A fresh, empty folder below the system's temporary folder, removed with the object.
class TempFolder {
public:
    explicit TempFolder(const std::string& name);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

}  // namespace bench
