// Filling the unit tree's tree list from a database of 10,000 resources in 1,000 PSAPs (10 regions of 10 counties
// of 10 PSAPs, 10 resources each, one unit per PSAP, every unit in the GU DB), against a bare QTreeWidget filled
// with the same 11,110 rows (region, county, PSAP and resource rows, four columns, each below its parent).
//   BM_TreeListFill:     CRoutingTblIterator::FillRegionTreeList into a CTreeMultiColumnCtrl with its four columns.
//   BM_BareQtTreeListFill:   QTreeWidget, one QTreeWidgetItem per row made below its parent item, with the same texts.
//   BM_TreeListRefill:   the unit tree's refill in a window filled once before: DeleteAllItems, FillRegionTreeList,
//                        ExpandAllItems and AutoSizeColumns.
//   BM_BareQtTreeListRefill: the same rows into a QTreeWidget filled once before: clear, the rows, expandAll and
//                        resizeColumnToContents of each column.
// Both windows are made and hidden (offscreen); the figure is the milliseconds of one fill.
#include "BenchDatabase.h"
#include "BenchFigures.h"
#include "BenchWindows.h"

#include "baselib/config_helpers.h"
#include "controls/TreeMultiColumnCtrl.h"
#include "database/RoutingTblIterator.h"
#include "platform/Format.h"
#include "platform/Wnd.h"

#include <benchmark/benchmark.h>

#include <QTreeWidget>
#include <QWidget>
#include <arpa/inet.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRegions = 10;
constexpr int kCountiesPerRegion = 10;
constexpr int kPsapsPerCounty = 10;
constexpr int kResourcesPerPsap = 10;
constexpr int kColumns = 4;

// The database, made once: unit n (PSAP n) at 127.7.<n / 256>.<n % 256>.
CRoutingTblIterator& Database()
{
    static std::unique_ptr<CRoutingTblIterator> db =
        bench::MakeDatabase({kRegions, kCountiesPerRegion, kPsapsPerCounty, kResourcesPerPsap, 7});
    return *db;
}

struct BareRow {
    int parent;  // index of the parent row, -1 at the top
    QStringList texts;
};

// The rows the fill makes, in the same order and with the same texts, read once from a filled tree list.
const std::vector<BareRow>& BareRows(CTreeMultiColumnCtrl& filled)
{
    static const std::vector<BareRow> rows = [&filled] {
        std::vector<BareRow> made(static_cast<size_t>(filled.GetItemCount()));
        filled.ExpandAllItems();
        for (int row = 0; row < filled.GetVisibleItemCount(); ++row) {
            int key = static_cast<int>(filled.GetItemData(row));
            BareRow& bare = made[static_cast<size_t>(key)];
            bare.parent = filled.GetParentItem(key);
            for (int column = 0; column < kColumns; ++column)
                bare.texts << QString::fromStdString(filled.GetItemText(row, column));
        }
        return made;
    }();
    return rows;
}

// One QTreeWidgetItem per row, made below its parent's item.
void AddBareRows(QTreeWidget* tree, const std::vector<BareRow>& rows)
{
    std::vector<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (const BareRow& row : rows) {
        QTreeWidgetItem* item = row.parent < 0 ? new QTreeWidgetItem(tree, row.texts)
                                               : new QTreeWidgetItem(items[static_cast<size_t>(row.parent)], row.texts);
        items.push_back(item);
    }
}

void MakeTreeList(bench::HiddenParent& parent, CTreeMultiColumnCtrl& treeList)
{
    parent.CreateReportList(treeList, 100);
    const char* titles[kColumns] = {"GU", "ID", "Radio Type", "GU IP"};
    for (int column = 0; column < kColumns; ++column)
        treeList.InsertColumn(column, titles[column], LVCFMT_LEFT, 120);
}

// The rows of the unit tree list filled from the database, as BareRows reads them.
const std::vector<BareRow>& UnitTreeRows()
{
    bench::HiddenParent source;
    CTreeMultiColumnCtrl filled;
    MakeTreeList(source, filled);
    Database().FillRegionTreeList(filled, -1);
    const std::vector<BareRow>& rows = BareRows(filled);
    source.DestroyWindow();
    return rows;
}

void BM_TreeListFill(benchmark::State& state)
{
    bench::Application();
    CRoutingTblIterator& db = Database();
    double total = 0;
    int rows = 0;
    for (auto _ : state) {
        bench::HiddenParent parent;
        CTreeMultiColumnCtrl treeList;
        MakeTreeList(parent, treeList);
        bench::Stopwatch clock;
        db.FillRegionTreeList(treeList, -1);
        total += clock.Seconds();
        rows = treeList.GetItemCount();
        benchmark::DoNotOptimize(rows);
        parent.DestroyWindow();
    }
    state.counters["rows"] = rows;
    bench::SetMillisecondsFigure(state, total);
}

void BM_BareQtTreeListFill(benchmark::State& state)
{
    bench::Application();
    const std::vector<BareRow>& rows = UnitTreeRows();
    double total = 0;
    for (auto _ : state) {
        QWidget parent;
        auto* tree = new QTreeWidget(&parent);
        tree->setColumnCount(kColumns);
        tree->setHeaderLabels({"GU", "ID", "Radio Type", "GU IP"});
        bench::Stopwatch clock;
        AddBareRows(tree, rows);
        total += clock.Seconds();
        benchmark::DoNotOptimize(tree->topLevelItemCount());
    }
    state.counters["rows"] = static_cast<double>(rows.size());
    bench::SetMillisecondsFigure(state, total);
}

void BM_TreeListRefill(benchmark::State& state)
{
    bench::Application();
    CRoutingTblIterator& db = Database();
    bench::HiddenParent parent;
    CTreeMultiColumnCtrl treeList;
    MakeTreeList(parent, treeList);
    auto refill = [&] {
        treeList.DeleteAllItems();
        db.FillRegionTreeList(treeList, -1);
        treeList.ExpandAllItems();
        treeList.AutoSizeColumns();
    };
    refill();
    double total = 0;
    for (auto _ : state) {
        bench::Stopwatch clock;
        refill();
        total += clock.Seconds();
    }
    state.counters["rows"] = treeList.GetVisibleItemCount();
    bench::SetMillisecondsFigure(state, total);
    parent.DestroyWindow();
}

void BM_BareQtTreeListRefill(benchmark::State& state)
{
    bench::Application();
    const std::vector<BareRow>& rows = UnitTreeRows();
    QWidget parent;
    auto* tree = new QTreeWidget(&parent);
    tree->setColumnCount(kColumns);
    tree->setHeaderLabels({"GU", "ID", "Radio Type", "GU IP"});
    auto refill = [&] {
        tree->clear();
        AddBareRows(tree, rows);
        tree->expandAll();
        for (int column = 0; column < kColumns; ++column)
            tree->resizeColumnToContents(column);
    };
    refill();
    double total = 0;
    for (auto _ : state) {
        bench::Stopwatch clock;
        refill();
        total += clock.Seconds();
    }
    state.counters["rows"] = static_cast<double>(rows.size());
    bench::SetMillisecondsFigure(state, total);
}

}  // namespace

BENCHMARK(BM_TreeListRefill)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_BareQtTreeListRefill)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_TreeListFill)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_BareQtTreeListFill)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(3);
