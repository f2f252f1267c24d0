// Filling a report list with 10,000 rows of 6 columns and sorting it by its first column, against a bare Qt
// tree view over a standard item model filled with the same rows and sorted by the model.
//   BM_ListFillSort:    CListCtrlManager (the program's report list) filled through InsertItemText/SetItemText,
//                       then sorted by CSortListCtrl as a header click does (text key).
//   BM_BareQtFillSort:  QStandardItemModel + QTreeView, appendRow per row, then QStandardItemModel::sort.
// Both windows are made and hidden (offscreen), as a list that is filled before it is shown. The figure is the
// milliseconds of one fill and sort.
#include "BenchFigures.h"
#include "BenchWindows.h"

#include "controls/ListCtrlManager.h"
#include "controls/SortListCtrl.h"
#include "platform/Wnd.h"

#include <benchmark/benchmark.h>

#include <QStandardItemModel>
#include <QTreeView>
#include <QWidget>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 10000;
constexpr int kColumns = 6;

// The same texts for both: a pseudo-random key in column 0, then fixed-width cells.
const std::vector<std::vector<std::string>>& Rows()
{
    static const std::vector<std::vector<std::string>> rows = [] {
        std::vector<std::vector<std::string>> made;
        unsigned seed = 12345;
        for (int row = 0; row < kRows; ++row) {
            seed = seed * 1103515245u + 12345u;
            std::vector<std::string> cells{"Unit " + std::to_string(seed % 100000)};
            for (int column = 1; column < kColumns; ++column)
                cells.push_back("cell " + std::to_string(row) + "." + std::to_string(column));
            made.push_back(std::move(cells));
        }
        return made;
    }();
    return rows;
}

void BM_ListFillSort(benchmark::State& state)
{
    bench::Application();
    const auto& rows = Rows();
    double total = 0;
    for (auto _ : state) {
        bench::HiddenParent parent;
        CListCtrlManager list;
        parent.CreateReportList(list, 100);
        bench::Stopwatch clock;
        for (int column = 0; column < kColumns; ++column)
            list.InsertColumn(column, ("Column " + std::to_string(column)).c_str(), LVCFMT_LEFT, 90);
        for (int row = 0; row < kRows; ++row) {
            const auto& cells = rows[static_cast<size_t>(row)];
            int at = list.InsertItemText(row, cells[0].c_str());
            for (int column = 1; column < kColumns; ++column)
                list.SetItemText(at, column, cells[static_cast<size_t>(column)].c_str());
        }
        CSortListCtrl sorter;
        sorter.SortColumn(0, TRUE, 0, -1, &list, kColumns, CSortListCtrl::kText);
        total += clock.Seconds();
        benchmark::DoNotOptimize(list.GetItemText(0, 0));
        parent.DestroyWindow();
    }
    bench::SetMillisecondsFigure(state, total);
}

void BM_BareQtFillSort(benchmark::State& state)
{
    bench::Application();
    const auto& rows = Rows();
    double total = 0;
    for (auto _ : state) {
        QWidget parent;
        auto* view = new QTreeView(&parent);
        auto* model = new QStandardItemModel(0, kColumns, view);
        view->setModel(model);
        bench::Stopwatch clock;
        QStringList headings;
        for (int column = 0; column < kColumns; ++column)
            headings << QString("Column %1").arg(column);
        model->setHorizontalHeaderLabels(headings);
        for (const auto& cells : rows) {
            QList<QStandardItem*> items;
            for (const std::string& cell : cells)
                items << new QStandardItem(QString::fromStdString(cell));
            model->appendRow(items);
        }
        model->sort(0, Qt::AscendingOrder);
        total += clock.Seconds();
        benchmark::DoNotOptimize(model->item(0, 0));
    }
    bench::SetMillisecondsFigure(state, total);
}

}  // namespace

BENCHMARK(BM_ListFillSort)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_BareQtFillSort)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(3);
