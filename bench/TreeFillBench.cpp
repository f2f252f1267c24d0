// Filling the multi-column tree with 10,000 resource rows under 1,000 parent rows (4 columns, an 18 x 18 icon per
// row) and opening the whole tree, against a bare Qt tree widget filled with the same rows and expanded.
//   BM_TreeFill:       CTreeMultiColumnCtrl: per parent InsertItem and SetCellBitmap; per resource InsertItem,
//                      SetItemText of columns 1-3, SetItemParent and SetCellBitmap; then ExpandAllItems.
//   BM_BareQtTreeFill: QTreeWidget: one top-level item per parent, child items with the four texts, expandAll.
//   BM_TreeExpand:     the same tree filled closed (not timed), then ExpandAllItems and AutoSizeColumns.
//   BM_BareQtTreeExpand: the same QTreeWidget filled closed (not timed), then expandAll and
//                      resizeColumnToContents of each column.
// Both windows are made and hidden (offscreen), as a tree that is filled before it is shown. The figure is the
// milliseconds of one fill, or of one opening.
#include "BenchFigures.h"
#include "BenchWindows.h"

#include "controls/TreeMultiColumnCtrl.h"
#include "platform/Wnd.h"

#include <benchmark/benchmark.h>

#include <QTreeWidget>
#include <QWidget>
#include <string>
#include <vector>

namespace {

constexpr int kParents = 1000;
constexpr int kChildrenPerParent = 10;
constexpr int kColumns = 4;

struct TreeRows {
    std::vector<std::string> parents;
    std::vector<std::vector<std::string>> children;  // kChildrenPerParent per parent, in parent order
};

const TreeRows& Rows()
{
    static const TreeRows rows = [] {
        TreeRows made;
        for (int parent = 0; parent < kParents; ++parent) {
            made.parents.push_back("0:PSAP " + std::to_string(parent) + "{10/5}");
            for (int child = 0; child < kChildrenPerParent; ++child) {
                int id = parent * kChildrenPerParent + child;
                made.children.push_back({"0:Resource " + std::to_string(id), std::to_string(id), "VHF",
                                         "127.0." + std::to_string(parent % 250) + "." + std::to_string(child + 1)});
            }
        }
        return made;
    }();
    return rows;
}

// The columns and rows, each resource below its parent, every parent closed.
void FillTree(CTreeMultiColumnCtrl& tree, const TreeRows& rows)
{
    for (int column = 0; column < kColumns; ++column)
        tree.InsertColumn(column, ("Column " + std::to_string(column)).c_str(), LVCFMT_LEFT, 100);
    size_t child = 0;
    for (const std::string& parentText : rows.parents) {
        int parentKey = tree.InsertItem(tree.GetItemCount(), parentText);
        tree.SetCellBitmap(parentKey, 0, 273, 18, 18, 0);
        for (int n = 0; n < kChildrenPerParent; ++n, ++child) {
            const auto& cells = rows.children[child];
            int key = tree.InsertItem(tree.GetItemCount(), cells[0]);
            for (int column = 1; column < kColumns; ++column)
                tree.SetItemText(key, column, cells[static_cast<size_t>(column)]);
            tree.SetItemParent(key, parentKey);
            tree.SetCellBitmap(key, 0, 277, 18, 18, 0);
        }
    }
}

void FillBareTree(QTreeWidget* tree, const TreeRows& rows)
{
    tree->setColumnCount(kColumns);
    size_t child = 0;
    for (const std::string& parentText : rows.parents) {
        auto* parentItem = new QTreeWidgetItem(tree, QStringList{QString::fromStdString(parentText)});
        for (int n = 0; n < kChildrenPerParent; ++n, ++child) {
            QStringList texts;
            for (const std::string& cell : rows.children[child])
                texts << QString::fromStdString(cell);
            new QTreeWidgetItem(parentItem, texts);
        }
    }
}

void BM_TreeFill(benchmark::State& state)
{
    bench::Application();
    const TreeRows& rows = Rows();
    double total = 0;
    for (auto _ : state) {
        bench::HiddenParent parent;
        CTreeMultiColumnCtrl tree;
        parent.CreateReportList(tree, 370);
        bench::Stopwatch clock;
        FillTree(tree, rows);
        tree.ExpandAllItems();
        total += clock.Seconds();
        benchmark::DoNotOptimize(tree.GetVisibleItemCount());
        parent.DestroyWindow();
    }
    bench::SetMillisecondsFigure(state, total);
}

void BM_BareQtTreeFill(benchmark::State& state)
{
    bench::Application();
    const TreeRows& rows = Rows();
    double total = 0;
    for (auto _ : state) {
        QWidget parent;
        auto* tree = new QTreeWidget(&parent);
        bench::Stopwatch clock;
        FillBareTree(tree, rows);
        tree->expandAll();
        total += clock.Seconds();
        benchmark::DoNotOptimize(tree->topLevelItemCount());
    }
    bench::SetMillisecondsFigure(state, total);
}

void BM_TreeExpand(benchmark::State& state)
{
    bench::Application();
    const TreeRows& rows = Rows();
    double total = 0;
    double expanding = 0;
    for (auto _ : state) {
        bench::HiddenParent parent;
        CTreeMultiColumnCtrl tree;
        parent.CreateReportList(tree, 370);
        FillTree(tree, rows);
        bench::Stopwatch clock;
        tree.ExpandAllItems();
        expanding += clock.Seconds();
        tree.AutoSizeColumns();
        total += clock.Seconds();
        benchmark::DoNotOptimize(tree.GetVisibleItemCount());
        parent.DestroyWindow();
    }
    state.counters["expand_ms"] = expanding / static_cast<double>(state.iterations()) * 1e3;
    bench::SetMillisecondsFigure(state, total);
}

void BM_BareQtTreeExpand(benchmark::State& state)
{
    bench::Application();
    const TreeRows& rows = Rows();
    double total = 0;
    for (auto _ : state) {
        QWidget parent;
        auto* tree = new QTreeWidget(&parent);
        FillBareTree(tree, rows);
        bench::Stopwatch clock;
        tree->expandAll();
        for (int column = 0; column < kColumns; ++column)
            tree->resizeColumnToContents(column);
        total += clock.Seconds();
        benchmark::DoNotOptimize(tree->topLevelItemCount());
    }
    bench::SetMillisecondsFigure(state, total);
}

}  // namespace

BENCHMARK(BM_TreeExpand)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_BareQtTreeExpand)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_TreeFill)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_BareQtTreeFill)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(3);
