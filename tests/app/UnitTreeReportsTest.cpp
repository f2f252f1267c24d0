// Units reporting their configuration one after another: a report on its own is shown at once; in a run of reports
// the port map follows each report at once and the rows follow with one fill for the rest of the run (not one fill
// per report); a fill made meanwhile takes the place of the one waiting; after the rows were filled for a refresh that
// asks every unit, even the first report joins the run.
#include "UnitTreeTestSupport.h"

#include "platform/Messages.h"

#include <string>
#include <vector>

namespace {

using namespace apptest;

class UnitTreeReportsTest : public UnitTreeFixture {
protected:
    // The visible row whose column 0 begins with "0:" and name (-1 when none).
    int RowOf(const std::string& name)
    {
        CTreeMultiColumnCtrl& list = tree->Tree();
        for (int row = 0; row < list.GetVisibleItemCount(); ++row)
            if (list.GetItemText(row, 0).rfind("0:" + name, 0) == 0)
                return row;
        return -1;
    }

    // Unit i: id 100 + i in Harbour, resources 1000 + 10 i, + 1 and + 9, entered in the database as its report does.
    UnitRecord Reported(int i)
    {
        UnitRecord r = Record(static_cast<WORD>(100 + i), unittest::UnitAddress(i), "Harbour", 11, 1,
                              static_cast<WORD>(1000 + 10 * i));
        AddKnownUnit(r);
        return r;
    }
    static WORD IdNet(const UnitRecord& r) { return unit_record::WordNet(r.record, unit_record::kUnitId); }
};

TEST_F(UnitTreeReportsTest, ARunOfUnitReportsRefillsTheTreeOnce)
{
    constexpr int kReports = 40;
    Open();
    ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_REFRESH_RESOURCES_NUMBER) >= 1; }));
    PumpEvents(50);
    const int fillsBefore = window.Count(WM_REFRESH_RESOURCES_NUMBER);

    for (int i = 0; i < kReports; ++i) {
        UnitRecord r = Reported(i);
        tree->RefreshUnit(IdNet(r), &r.record);
        if (i == 0) {
            EXPECT_GE(RowOf("Desk 1009"), 0);  // the first report is shown at once
            EXPECT_FALSE(tree->IsRebuildPending());
        }
    }
    // The ports are mapped at once; the rows wait for the run to end.
    const ResourceTreeData* port = tree->FindPortData(HostToNet16(1000 + 10 * (kReports - 1) + 1));
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->guIdNet, HostToNet16(100 + kReports - 1));
    EXPECT_EQ(port->portIndex, 1);
    EXPECT_TRUE(tree->IsRebuildPending());
    EXPECT_EQ(RowOf("Desk 1019"), -1);

    ASSERT_TRUE(PumpUntil([&] { return !tree->IsRebuildPending(); }, 10000));
    PumpEvents(50);
    for (int i : {0, kReports / 2, kReports - 1})
        EXPECT_GE(RowOf("Desk " + std::to_string(1000 + 10 * i + 9)), 0) << i;
    // One fill for the first report and one for the rest of the run.
    EXPECT_EQ(window.Count(WM_REFRESH_RESOURCES_NUMBER), fillsBefore + 2);
}

TEST_F(UnitTreeReportsTest, AFillMadeMeanwhileTakesTheWaitingRebuild)
{
    Open();
    ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_REFRESH_RESOURCES_NUMBER) >= 1; }));
    PumpEvents(50);
    const int fillsBefore = window.Count(WM_REFRESH_RESOURCES_NUMBER);

    UnitRecord first = Reported(1);
    tree->RefreshUnit(IdNet(first), &first.record);
    UnitRecord r = Reported(0);
    tree->RefreshUnit(IdNet(r), &r.record);
    ASSERT_TRUE(tree->IsRebuildPending());
    tree->FillTree();
    EXPECT_FALSE(tree->IsRebuildPending());
    EXPECT_GE(RowOf("Radio 1001"), 0);
    PumpEvents(400);  // past the rebuild's timer: nothing more is filled
    EXPECT_EQ(window.Count(WM_REFRESH_RESOURCES_NUMBER), fillsBefore + 2);
    // The unit removed meanwhile: its report's map entry goes with the rebuild that removal makes.
    tree->RebuildTree(IdNet(r));
    EXPECT_EQ(tree->FindPortData(HostToNet16(1001)), nullptr);
}

TEST_F(UnitTreeReportsTest, AfterTheRowsWereFilledForEveryUnitTheFirstReportJoinsTheRun)
{
    Open();
    ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_REFRESH_RESOURCES_NUMBER) >= 1; }));
    PumpEvents(50);
    const int fillsBefore = window.Count(WM_REFRESH_RESOURCES_NUMBER);

    tree->FillTree();
    tree->BeginReportRun();
    UnitRecord r = Reported(0);
    tree->RefreshUnit(IdNet(r), &r.record);
    EXPECT_EQ(RowOf("Desk 1009"), -1);  // no second fill at once
    EXPECT_TRUE(tree->IsRebuildPending());
    ASSERT_NE(tree->FindPortData(HostToNet16(1001)), nullptr);  // the ports are mapped at once

    ASSERT_TRUE(PumpUntil([&] { return !tree->IsRebuildPending(); }, 10000));
    PumpEvents(50);
    EXPECT_GE(RowOf("Desk 1009"), 0);
    EXPECT_EQ(window.Count(WM_REFRESH_RESOURCES_NUMBER), fillsBefore + 2);

    // No report came: the run ends by itself and the next report is shown at once again.
    tree->FillTree();
    tree->BeginReportRun();
    PumpEvents(400);
    UnitRecord next = Reported(1);
    tree->RefreshUnit(IdNet(next), &next.record);
    EXPECT_GE(RowOf("Desk 1019"), 0);
}

}  // namespace
