/*
 * Checks how a unit's time on line is worked out from its connect, disconnect and reset events,
 * and how the result is shown. ComputePerformance is tested alone on event tables, then the time
 * parser and the duration text, and last the dialog, which reads a real alarm list. In the dialog
 * the row times supply the measured interval, and a message box decides whether units without
 * alarms are listed too.
 */
#include "AlarmBytes.h"
#include "database/TerritoryFixture.h"

#include "admin/AlarmsListCtrl.h"
#include "admin/GUStatisticsDlg.h"
#include "database/RoutingTblIterator.h"
#include "support/DialogDriver.h"
#include "support/PlainWindow.h"
#include "support/Screenshot.h"
#include "support/ScriptedMessageBoxes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using Events = GUStatisticsDlg::Events;
// One-letter names keep the event tables below readable. An event is a pair of a second within the
// interval and one of these kinds.
constexpr int D = GUStatisticsDlg::kDisconnected;
constexpr int C = GUStatisticsDlg::kConnected;
constexpr int R = GUStatisticsDlg::kReset;

TEST(GUStatisticsTest, UnitPerformanceFromItsEvents)
{
    struct Case {
        const char* name;
        Events events;
        long latest;
        long measured;
        int shortCycles, resets, reconnects;
        long minimum, average, maximum, total;
        float online;
    };
    Events manyResets;
    // Twenty-one resets in successive seconds: they are counted, yet add no time off line and
    // leave the unit at 100 percent.
    for (int i = 0; i < 21; ++i)
        manyResets.emplace(100 + i, R);
    // An outage runs from a disconnect to the next connect. In the first case that is 300 of 3600
    // seconds, 8.333 percent, leaving 91.667. Without a connect the outage lasts until the latest
    // alarm: 3600 - 1800 = 1800 seconds, 50 percent, and no reconnect. A connect with no
    // disconnect before it counts as a short power cycle of 0 seconds. Resets inside an outage do
    // not end it, and an empty interval gives 100 percent.
    const Case cases[] = {
        {"one offline interval in an hour", {{0, D}, {300, C}}, 3600, 3600, 0, 0, 1, 300, 300, 300, 300, 91.667f},
        {"disconnect and connect in one second", {{50, D}, {50, C}}, 3600, 3600, 1, 0, 1, 0, 0, 0, 0, 100.0f},
        {"a lone connect", {{10, C}}, 3600, 3600, 1, 0, 1, 0, 0, 0, 0, 100.0f},
        {"two connects", {{10, C}, {20, C}}, 3600, 3600, 2, 0, 2, 0, 0, 0, 0, 100.0f},
        {"three connects", {{10, C}, {20, C}, {30, C}}, 3600, 3600, 3, 0, 3, 0, 0, 0, 0, 100.0f},
        {"offline until the last alarm", {{1800, D}}, 3600, 3600, 0, 0, 0, 1800, 1800, 1800, 1800, 50.0f},
        {"resets between a disconnect and its connect",
         {{0, D}, {10, R}, {20, R}, {100, C}},
         3600,
         3600,
         0,
         2,
         1,
         100,
         100,
         100,
         100,
         100.0f - 100.0f / 36.0f},
        {"21 resets", manyResets, 3600, 3600, 0, 21, 0, 0, 0, 0, 0, 100.0f},
        // A measured interval under 100 seconds no longer divides by zero.
        {"short measured interval", {{0, D}, {30, C}}, 60, 60, 0, 0, 1, 30, 30, 30, 30, 50.0f},
        {"empty interval", {{0, D}}, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sUnitPerformance p = GUStatisticsDlg::ComputePerformance(c.events, c.latest, c.measured);
        EXPECT_EQ(p.shortPowerCycles, c.shortCycles);
        EXPECT_EQ(p.resets, c.resets);
        EXPECT_EQ(p.reconnects, c.reconnects);
        EXPECT_EQ(p.minimum, c.minimum);
        EXPECT_EQ(p.average, c.average);
        EXPECT_EQ(p.maximum, c.maximum);
        EXPECT_EQ(p.total, c.total);
        // The expected percentages are rounded to three decimals, hence the tolerance of 0.001.
        EXPECT_NEAR(p.onlinePercent, c.online, 0.001f);
    }
}

TEST(GUStatisticsTest, TimeTextsAndDurations)
{
    struct tm local {};
    local.tm_year = 2020 - 1900;
    // tm counts months from 0, so 2 is March, just as tm_year counts from 1900.
    local.tm_mon = 2;
    local.tm_mday = 5;
    local.tm_hour = 10;
    local.tm_min = 4;
    local.tm_sec = 9;
    // -1 lets mktime find out whether daylight saving time applies, so the value agrees with the
    // local time texts parsed below.
    local.tm_isdst = -1;
    time_t expected = mktime(&local);
    EXPECT_EQ(GUStatisticsDlg::ParseTimeText(CTimeText(expected)), expected);
    EXPECT_EQ(GUStatisticsDlg::ParseTimeText("Thu Mar  5 10:04:09 2020"), expected);
    // List cells can hold N/A or a placeholder instead of a time, so the parser must answer -1 for
    // such texts. The first entry is well formed and gives -1 as well.
    for (const char* bad : {"Sat Jan  1 00:00:00 2000", "N/A", "", "Thu Mar  5 10:04:09", "Thu Xyz  5 10:04:09 2020",
                            "Thu Mar  5 10-04-09 2020", "Enter your search criteria to begin."})
        EXPECT_EQ(GUStatisticsDlg::ParseTimeText(bad), -1) << bad;

    // Leading units that are zero are left out, but after the first one shown the smaller ones
    // appear even when zero. 86461 seconds is one day and 61 seconds, hence "0 hours 1 minutes 1
    // seconds". Zero gives an empty text.
    EXPECT_EQ(GUStatisticsDlg::FormatDuration(0), "");
    EXPECT_EQ(GUStatisticsDlg::FormatDuration(59), "59 seconds ");
    EXPECT_EQ(GUStatisticsDlg::FormatDuration(3600), "1 hours 0 minutes 0 seconds ");
    EXPECT_EQ(GUStatisticsDlg::FormatDuration(86400 + 61), "1 days 0 hours 1 minutes 1 seconds ");
}

// The window over a real alarm list: one unit with an outage, and with "No" the other units of the database.
TEST(GUStatisticsTest, WindowRowsColoursAndTheEntireReport)
{
    CRoutingTblIterator db;
    // The dialog is not handed this table and finds the units itself, so the territory has to be
    // built before ShowPerformance.
    fixture::BuildTerritory(db);
    CWnd owner;
    ASSERT_TRUE(AttachPlainWidget(owner));
    CAlarmsListCtrl source;
    ASSERT_TRUE(source.Create(WC_LISTVIEW, "", WS_CHILD | LVS_REPORT, RECT{0, 0, 600, 200}, &owner, IDC_ALARMS_LIST));
    source.InitColumns();
    const DWORD start = 1700000000;
    // Unit 1 drops out at 600 seconds and is back at 900, an outage of 300. The two alarms of unit
    // 0 at 0 and 3600 add no row, but they stretch the measured interval to 3600 seconds, which
    // gives 91.667 percent.
    for (const alarms::Alarm& alarm : std::vector<alarms::Alarm>{{38, 0, 2, start, 0, 0},
                                                                 {62, 0, 0, start + 600, 1, 0},
                                                                 {73, 0, 2, start + 900, 1, 0},
                                                                 {38, 0, 2, start + 3600, 0, 0}}) {
        sAlarmRecord record = alarms::AsRecord(alarm);
        source.InsertAlarm(&record);
    }

    ScriptedMessageBoxes boxes;
    // The answer has to be queued first, because ShowPerformance asks its question before it
    // returns.
    boxes.Answer(IDYES);
    GUStatisticsDlg dialog;
    ASSERT_TRUE(dialog.Create(IDD_GU_STATISTICS, &owner));
    dialog.ShowPerformance(&source);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().request.caption, "GU Performance");
    CListCtrlManager& list = dialog.List();
    ASSERT_EQ(list.GetItemCount(), 1);
    EXPECT_EQ(list.GetCellText(0, 0), "1");
    EXPECT_EQ(list.GetCellText(0, 1), "127.4.0.1");
    EXPECT_EQ(list.GetCellText(0, 2), "Aspen");
    EXPECT_EQ(list.GetCellText(0, 10), "300");
    EXPECT_EQ(list.GetCellText(0, 11), "91.667");
    EXPECT_EQ(dialog.MeasuredInterval(), 3600);
    // rfind with position 0 tests for a prefix, so the rest of the status text is left open.
    EXPECT_EQ(dialog.GetDlgItem(IDC_GU_STATISTICS_STATUS)->GetWindowText().rfind("GU Performance for 1 GUs. ", 0), 0u);
    SaveScreenshot(dialog, "gu_online_performance");

    // "No" refills the same list with unit 2 added. The test does not rely on the row order and
    // looks for unit 2 in either row.
    boxes.Answer(IDNO);
    dialog.ShowPerformance(&source);
    ASSERT_EQ(list.GetItemCount(), 2);
    // Unit 2's first resource is off line: no time online, on red.
    int other = list.GetCellText(0, 0) == "2" ? 0 : 1;
    EXPECT_EQ(list.GetCellText(other, 0), "2");
    EXPECT_EQ(list.GetCellText(other, 11), "0.000");
    EXPECT_EQ(list.GetCellText(other, 4), "0");
    dialog.DestroyWindow();
    owner.DestroyWindow();
}

}  // namespace
