// Filling the territory tree of the system tree dialog from a database of 50,000 resources in 5,000 PSAPs (10 regions
// of 50 counties of 10 PSAPs, 10 resources each, one unit per PSAP, a configuration folder that holds the files of
// every tenth unit), against a bare QTreeWidget filled with the same 55,511 rows (state, region, county, PSAP and
// resource items, each below its parent, with the same texts).
//   BM_TerritoryTreeFill:    CTerritoryView::FillTree in a view made once (its tree emptied before each fill, not
//                            timed): the counts, the state item and CRoutingTblIterator::FillRegionTree.
//   BM_BareQtTerritoryFill:  QTreeWidget, one QTreeWidgetItem per row made below its parent item.
// Both windows are made and hidden (offscreen); the figure is the milliseconds of one fill.
#include "BenchDatabase.h"
#include "BenchFigures.h"
#include "BenchWindows.h"

#include "baselib/config_helpers.h"
#include "config/TerritoryView.h"
#include "database/RoutingTblIterator.h"
#include "platform/Format.h"

#include <benchmark/benchmark.h>

#include <QTreeWidget>
#include <QWidget>
#include <arpa/inet.h>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRegions = 10;
constexpr int kCountiesPerRegion = 50;
constexpr int kPsapsPerCounty = 10;
constexpr int kResourcesPerPsap = 10;

bench::TempFolder& ConfigurationFolder()
{
    static bench::TempFolder folder("korla-territory-bench");
    return folder;
}

// Every tenth unit has its configuration file.
void WriteConfigurationFile(int psap, const std::string& ip)
{
    if (psap % 10 == 0)
        std::ofstream(ConfigurationFolder().Path() / Format("%d-%s.cfg", psap, ip.c_str())) << "cfg";
}

// The database, made once: unit n (PSAP n) at 127.8.<n / 256>.<n % 256>.
CRoutingTblIterator& Database()
{
    static std::unique_ptr<CRoutingTblIterator> db = [] {
        auto made = bench::MakeDatabase({kRegions, kCountiesPerRegion, kPsapsPerCounty, kResourcesPerPsap, 8},
                                        WriteConfigurationFile);
        made->SetConfigurationFolder(ConfigurationFolder().Path().string());
        return made;
    }();
    return *db;
}

struct BareRow {
    int parent;  // index of the parent row, -1 at the top
    QString text;
};

void ReadRows(CTreeCtrl& tree, HTREEITEM parentItem, int parentRow, std::vector<BareRow>& rows)
{
    for (HTREEITEM item = tree.GetChildItem(parentItem); item != nullptr; item = tree.GetNextSiblingItem(item)) {
        rows.push_back({parentRow, QString::fromStdString(tree.GetItemText(item))});
        ReadRows(tree, item, static_cast<int>(rows.size()) - 1, rows);
    }
}

// A view of the database in a hidden parent, filled once as it is made.
struct FilledView {
    FilledView()
    {
        Database();
        view.Create(IDD_TERRITORY_VIEW, &parent);
    }
    ~FilledView() { parent.DestroyWindow(); }
    bench::HiddenParent parent;
    CTerritoryView view;
};

// The rows the fill makes, in the same order and with the same texts, read once from a filled tree.
const std::vector<BareRow>& TerritoryRows()
{
    static const std::vector<BareRow> rows = [] {
        FilledView filled;
        std::vector<BareRow> made;
        ReadRows(filled.view.Tree(), TVI_ROOT, -1, made);
        return made;
    }();
    return rows;
}

void BM_TerritoryTreeFill(benchmark::State& state)
{
    bench::Application();
    FilledView filled;
    double total = 0;
    for (auto _ : state) {
        filled.view.Tree().DeleteAllItems();
        bench::Stopwatch clock;
        filled.view.FillTree();
        total += clock.Seconds();
        benchmark::DoNotOptimize(filled.view.Tree().GetCount());
    }
    state.counters["rows"] = static_cast<double>(filled.view.Tree().GetCount());
    bench::SetMillisecondsFigure(state, total);
}

void BM_BareQtTerritoryFill(benchmark::State& state)
{
    bench::Application();
    const std::vector<BareRow>& rows = TerritoryRows();
    double total = 0;
    for (auto _ : state) {
        QWidget parent;
        auto* tree = new QTreeWidget(&parent);
        bench::Stopwatch clock;
        std::vector<QTreeWidgetItem*> items;
        items.reserve(rows.size());
        for (const BareRow& row : rows) {
            QStringList texts{row.text};
            items.push_back(row.parent < 0 ? new QTreeWidgetItem(tree, texts)
                                           : new QTreeWidgetItem(items[static_cast<size_t>(row.parent)], texts));
        }
        total += clock.Seconds();
        benchmark::DoNotOptimize(tree->topLevelItemCount());
    }
    state.counters["rows"] = static_cast<double>(rows.size());
    bench::SetMillisecondsFigure(state, total);
}

}  // namespace

BENCHMARK(BM_TerritoryTreeFill)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_BareQtTerritoryFill)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(3);
