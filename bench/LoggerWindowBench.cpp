// Lines arriving in the logger window: 5,000 log lines of about 90 characters added one by one to the window (made,
// not shown), against a bare Qt plain-text edit given the same lines at its end and scrolled to its last line.
//   BM_LoggerAddLine:    CLoggerDlg::AddLine per line (kept text, the edit's end, scroll to the last line).
//   BM_BareQtAppendLine: QPlainTextEdit: cursor to the end, insertPlainText, scroll bar to its maximum.
// The figure is the milliseconds of the 5,000 lines.
#include "BenchFigures.h"
#include "BenchWindows.h"

#include "app/LoggerDlg.h"

#include <benchmark/benchmark.h>

#include <QPlainTextEdit>
#include <QScrollBar>
#include <string>
#include <vector>

namespace {

constexpr int kLines = 5000;

const std::vector<std::string>& Lines()
{
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> made;
        for (int i = 0; i < kLines; ++i)
            made.push_back("12:00:" + std::to_string(10 + i % 50) + " CDeviceTCPClient: unit 127.0.0." +
                           std::to_string(i % 250) + " answered request " + std::to_string(i) +
                           " with its configuration record");
        return made;
    }();
    return lines;
}

void BM_LoggerAddLine(benchmark::State& state)
{
    bench::Application();
    double total = 0;
    for (auto _ : state) {
        CLoggerDlg logger;
        logger.Create();
        bench::Stopwatch clock;
        for (const std::string& line : Lines())
            logger.AddLine(line.c_str());
        total += clock.Seconds();
        logger.DestroyWindow();
    }
    bench::SetMillisecondsFigure(state, total);
}

void BM_BareQtAppendLine(benchmark::State& state)
{
    bench::Application();
    double total = 0;
    for (auto _ : state) {
        QPlainTextEdit edit;
        edit.setReadOnly(true);
        edit.resize(600, 400);
        bench::Stopwatch clock;
        for (const std::string& line : Lines()) {
            edit.moveCursor(QTextCursor::End);
            edit.insertPlainText(QString::fromStdString(line) + QLatin1Char('\n'));
            edit.verticalScrollBar()->setValue(edit.verticalScrollBar()->maximum());
        }
        total += clock.Seconds();
        benchmark::DoNotOptimize(edit.blockCount());
    }
    bench::SetMillisecondsFigure(state, total);
}

}  // namespace

BENCHMARK(BM_LoggerAddLine)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_BareQtAppendLine)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(3);
