/*
 * Tests a progress bar's range, steps, text and timers, alone in a dialog and inside a status bar
 * pane. A running timer steps the bar, a holding timer takes over at 80 % if Stop has not been
 * called, and a finishing timer fills the bar after Stop. Tests of exact times move a TimerClock
 * over these timers, and one test lets the real timers run. The busy value and the cursor are
 * shared by the whole program, so the fixture resets them.
 */
#include "TestDialog.h"
#include "TimerClock.h"

#include "controls/MainWindowBusy.h"
#include "controls/MyProgressCtrl.h"
#include "platform/ControlBar.h"
#include "platform/Cursor.h"
#include "platform/StatusBar.h"
#include "platform/WindowTimers.h"
#include "support/DialogDriver.h"
#include "support/Screenshot.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// NoTimers looks only at the timers listed here, and the clock is given the same list.
const std::vector<UINT_PTR> kProgressTimers = {CMyProgressCtrl::kRunningTimer, CMyProgressCtrl::kFinishingTimer,
                                               CMyProgressCtrl::kHoldingTimer};

// Progress controls in the test dialog, driven by a clock the test moves.
class ProgressCtrl : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dlg.Open());
        SetMainWindowBusy(0);
    }
    void TearDown() override
    {
        dlg.DestroyWindow();
        SetMainWindowBusy(0);
        // Stop changes the cursor and some tests set the wait cursor, so a failed test must not
        // leave it for the next.
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
    }

    // The bar is created without WS_VISIBLE; Start shows it.
    void MakeBar(CMyProgressCtrl& bar, UINT id, int top = 150)
    {
        ASSERT_TRUE(bar.Create(PROGRESS_CLASS, "", WS_CHILD, RECT{10, top, 300, top + 16}, &dlg, id));
    }

    // A period of 0 means that the timer is not set.
    UINT TimerPeriod(CWnd& bar, UINT_PTR id) { return GetWindowTimerElapse(bar.GetSafeHwnd(), id); }
    int Upper(CMyProgressCtrl& bar)
    {
        int lower = 0;
        int upper = 0;
        bar.GetRange(lower, upper);
        return upper;
    }
    bool NoTimers(CWnd& bar)
    {
        for (UINT_PTR id : kProgressTimers)
            if (TimerPeriod(bar, id) != 0)
                return false;
        return true;
    }

    CControlsTestDlg dlg;
};

}  // namespace

TEST_F(ProgressCtrl, StartSetsRangeStepPeriodAndFirstText)
{
    struct Case {
        int duration;
        int range;
        int step;
        const char* firstText;
    };
    // The range is 1.1 times the duration, cut to a whole number, and the step is a tenth of that,
    // rounded up. 999 gives 1098.9, cut to 1098, and the step 109.8 becomes 110. 7 gives 7.7, cut
    // to 7, and a step of 1, so the first text is 1/7, or 14%.
    const Case cases[] = {
        {1000, 1100, 110, "10% complete"},
        {999, 1098, 110, "10% complete"},  // the step is rounded up
        {20000, 22000, 2200, "10% complete"},
        {60000, 66000, 6600, "10% complete"},
        {7, 7, 1, "14% complete"},
        {1, 1, 1, "100% complete"},
        {0, 1, 1, "100% complete"},  // below 1 ms: at least 1, never a zero step
                                     // or a zero-period timer
        {-40, 1, 1, "100% complete"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("duration " + std::to_string(c.duration));
        CMyProgressCtrl bar;
        MakeBar(bar, 2300);
        // 7 is a value no bar here writes, so the 0 read later must come from Start.
        SetMainWindowBusy(7);
        bar.Start(c.duration);
        EXPECT_TRUE(bar.IsWindowVisible());
        EXPECT_EQ(Upper(bar), c.range);
        EXPECT_EQ(bar.GetStepSize(), c.step);
        EXPECT_EQ(bar.GetStep(), c.step);
        EXPECT_EQ(bar.GetPos(), c.step) << "one step at once";
        EXPECT_EQ(bar.GetProgressText(), c.firstText);
        // The period in milliseconds equals the step, so the position advances one unit per
        // millisecond on average.
        EXPECT_EQ(TimerPeriod(bar, CMyProgressCtrl::kRunningTimer), static_cast<UINT>(c.step));
        EXPECT_EQ(bar.GetRunningTimerId(), CMyProgressCtrl::kRunningTimer);
        EXPECT_EQ(GetMainWindowBusy(), 0) << "a bar outside the status bar writes its busy value 0";
        bar.DestroyWindow();
    }
}

TEST_F(ProgressCtrl, RequestThatNeverEndsHoldsAtEightyPercentThenResets)
{
    CMyProgressCtrl bar;
    MakeBar(bar, 2300);
    bar.Start(1000);
    TimerClock clock({&bar}, kProgressTimers);

    // Timer 1: one step per 110 ms; the text shows the position before the step.
    clock.Advance(110);
    EXPECT_EQ(bar.GetPos(), 220);
    EXPECT_EQ(bar.GetProgressText(), "10% complete");
    // Six more steps take 220 to 880, while the text still shows the 770 before the last step: 770
    // / 1100 = 70%.
    clock.Advance(660);  // t = 770
    EXPECT_EQ(bar.GetPos(), 880);
    EXPECT_EQ(bar.GetProgressText(), "70% complete");
    // Reaching 880 does not yet end the run; the 80 % limit is noticed at the next tick.
    EXPECT_NE(TimerPeriod(bar, CMyProgressCtrl::kRunningTimer), 0u);

    // At 80 % the bar stops and holds; the hold counts on from the position reached.
    clock.Advance(110);  // t = 880
    EXPECT_EQ(bar.GetPos(), 880);
    EXPECT_EQ(bar.GetProgressText(), "80% complete");
    EXPECT_EQ(TimerPeriod(bar, CMyProgressCtrl::kRunningTimer), 0u);
    EXPECT_EQ(TimerPeriod(bar, CMyProgressCtrl::kHoldingTimer), 110u);
    EXPECT_EQ(bar.GetHoldPosition(), 880);

    clock.Advance(329);  // t = 1209: still held
    EXPECT_EQ(bar.GetPos(), 880);
    // Hold ticks at t = 990 and 1100 raised the hold position from 880 to the full 1100 while the
    // bar stood still. The tick at 1210 finds no room left and resets the bar.
    EXPECT_EQ(bar.GetHoldPosition(), 1100);
    clock.Advance(1);  // t = 1210: 1.1 x d has passed
    EXPECT_EQ(bar.GetPos(), 0);
    EXPECT_TRUE(NoTimers(bar));
}

TEST_F(ProgressCtrl, StopDuringRunFillsInTenMillisecondStepsAndShowsFullFor200Ms)
{
    CMyProgressCtrl bar;
    MakeBar(bar, 2300);
    bar.Start(1000);
    TimerClock clock({&bar}, kProgressTimers);
    clock.Advance(330);
    // One step at the start and three ticks of 110 ms make 4 * 110 = 440.
    ASSERT_EQ(bar.GetPos(), 440);

    // Both are set by hand so that the checks after Stop show it clearing them.
    SetMainWindowBusy(1);
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    bar.Stop();
    EXPECT_EQ(GetMainWindowBusy(), 0);
    EXPECT_EQ(GetCursor(), IDC_ARROW);
    EXPECT_EQ(TimerPeriod(bar, CMyProgressCtrl::kRunningTimer), 0u);
    EXPECT_EQ(TimerPeriod(bar, CMyProgressCtrl::kFinishingTimer), 10u);

    std::vector<int> positions;
    // From 440 to 1100 there are 660 units left, which is six steps of 110. Stop keeps the step
    // size and shortens only the period.
    for (int i = 0; i < 6; ++i) {
        clock.Advance(10);
        positions.push_back(bar.GetPos());
    }
    EXPECT_EQ(positions, (std::vector<int>{550, 660, 770, 880, 990, 1100}));
    EXPECT_EQ(bar.GetProgressText(), "100% complete");
    clock.Advance(10);  // no step fits any more: the full bar is shown
    EXPECT_EQ(TimerPeriod(bar, CMyProgressCtrl::kFinishingTimer), 200u);
    // The finishing timer serves twice: first for the 10 ms steps, then for the 200 ms the full
    // bar is shown.
    clock.Advance(199);
    EXPECT_EQ(bar.GetPos(), 1100);
    EXPECT_FALSE(NoTimers(bar));
    clock.Advance(1);
    EXPECT_TRUE(NoTimers(bar));
    EXPECT_EQ(bar.GetPos(), 1100) << "outside a status bar the bar stays full";
    // 60 ms of filling, 10 ms for the tick that finds no step left and 200 ms of showing it full
    // make 270.
    EXPECT_EQ(clock.Now(), 330 + 270);
}

TEST_F(ProgressCtrl, StopDuringHoldAndPauseResume)
{
    CMyProgressCtrl bar;
    MakeBar(bar, 2300);
    bar.Start(100);  // range 110, step 11
    TimerClock clock({&bar}, kProgressTimers);
    // The bar reaches 88, 80 % of 110, at t = 77. The tick at 88 starts the hold, which would
    // reset the bar at 121, so t = 100 falls inside it.
    clock.Advance(100);
    ASSERT_NE(TimerPeriod(bar, CMyProgressCtrl::kHoldingTimer), 0u);
    bar.Stop();
    EXPECT_EQ(TimerPeriod(bar, CMyProgressCtrl::kHoldingTimer), 0u);
    // Two steps, 88 to 110, and the 200 ms display need 230 ms, so 1000 is ample.
    clock.Advance(1000);
    EXPECT_EQ(bar.GetPos(), 110);
    EXPECT_TRUE(NoTimers(bar));

    bar.Reset();  // a bar stopped outside a status bar stays full until it is reset
    bar.Start(1000);
    clock.Sync();
    bar.PauseTimer();
    clock.Advance(5000);
    EXPECT_EQ(bar.GetPos(), 110) << "paused";
    // The pause keeps the timer's id although nothing ticks, and ResumeTimer sets that timer
    // again.
    EXPECT_EQ(bar.GetRunningTimerId(), CMyProgressCtrl::kRunningTimer);
    bar.ResumeTimer();
    EXPECT_EQ(TimerPeriod(bar, CMyProgressCtrl::kRunningTimer), 110u);
    clock.Advance(110);
    // One step only: the 5000 ms spent paused are not made up.
    EXPECT_EQ(bar.GetPos(), 220);

    bar.Reset();
    EXPECT_EQ(bar.GetPos(), 0);
    EXPECT_TRUE(NoTimers(bar)) << "outside a status bar a reset stops the bar";
}

// The bars tick every 110 and 66 ms. With a shared hold position, each bar's ticks would push the
// other towards its end.
TEST_F(ProgressCtrl, TwoBarsKeepTheirOwnHoldPositions)
{
    CMyProgressCtrl first;
    CMyProgressCtrl second;
    MakeBar(first, 2300, 150);
    MakeBar(second, 2301, 170);
    TimerClock clock({&first, &second}, kProgressTimers);
    first.Start(1000);  // holds from t = 880 at 880, resets at t = 1210
    clock.Advance(500);
    second.Start(600);   // range 660, step 66: holds from t = 1028 at 528, resets at t = 1226
    clock.Advance(540);  // t = 1040: both hold
    // The first had a hold tick at t = 990 and its next is due at 1100. The second began holding
    // at 1028 and has its first hold tick at 1094, so it still stands at 528.
    EXPECT_EQ(first.GetHoldPosition(), 990);
    EXPECT_EQ(second.GetHoldPosition(), 528);
    clock.Advance(169);  // t = 1209
    EXPECT_EQ(first.GetPos(), 880);
    clock.Advance(1);  // t = 1210
    EXPECT_EQ(first.GetPos(), 0) << "the first ends on its own time, not moved by the second's hold";
    EXPECT_EQ(second.GetPos(), 528);
    clock.Advance(15);  // t = 1225
    EXPECT_EQ(second.GetPos(), 528);
    clock.Advance(1);  // t = 1226
    EXPECT_EQ(second.GetPos(), 0);
}

TEST_F(ProgressCtrl, RealTimersRunTheBarToItsEnd)
{
    CMyProgressCtrl bar;
    MakeBar(bar, 2300);
    bar.Start(50);
    // Position 0 alone is not enough: the timers must be gone too, or the bar could still be
    // running.
    EXPECT_TRUE(PumpUntil([&]() { return bar.GetPos() == 0 && NoTimers(bar); }, 5000));
    bar.Start(5000);
    PumpEvents(30);
    bar.Stop();
    // The bar starts at 550 and needs nine more 10 ms steps, one last tick and 200 ms at full,
    // about 300 ms; 5000 is only an upper limit.
    EXPECT_TRUE(PumpUntil([&]() { return NoTimers(bar); }, 5000));
    EXPECT_EQ(bar.GetPos(), 5500);
}

namespace {

constexpr UINT kPaneIds[] = {ID_SEPARATOR, 59142, 32876, 59143};

// A main window's status bar with the bar in pane 2, as the main window makes it.
class StatusBarProgress : public ProgressCtrl {
protected:
    void SetUp() override
    {
        ProgressCtrl::SetUp();
        ASSERT_TRUE(statusBar.Create(&dlg));
        ASSERT_TRUE(statusBar.SetIndicators(kPaneIds, 4));
        statusBar.SetPaneInfo(0, 0, SBPS_STRETCH, 100);
        statusBar.SetPaneInfo(1, 59142, SBPS_NORMAL, 120);
        statusBar.SetPaneInfo(2, 32876, SBPS_NORMAL, 135);
        statusBar.SetPaneInfo(3, 59143, SBPS_NORMAL, 120);
        statusBar.SetPaneText(2, "Ready");
        // The bar is built from pane 2's rectangle, so the status bar must be laid out before that
        // is read.
        dlg.RepositionBars(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, 0);
        PumpEvents();
        CRect pane;
        statusBar.GetItemRect(2, &pane);
        // The last argument is the busy value Start writes, 1 here; bars made with plain Create
        // write 0.
        ASSERT_TRUE(bar.CreateInStatusBar(WS_CHILD, pane, &statusBar, 32876, 2, 1));
    }
    void TearDown() override
    {
        // The bar goes while its status bar still exists; the base TearDown then destroys the
        // dialog with its children.
        bar.DestroyWindow();
        ProgressCtrl::TearDown();
    }

    // Converts to the status bar's client coordinates, those of GetItemRect, so the two can be
    // compared.
    CRect BarRect()
    {
        CRect rect;
        bar.GetWindowRect(&rect);
        statusBar.ScreenToClient(&rect);
        return rect;
    }

    CStatusBar statusBar;
    CMyProgressCtrl bar;
};

}  // namespace

TEST_F(StatusBarProgress, ShowsItsTextInThePaneAndPutsThePaneBackAtTheEnd)
{
    CRect pane;
    statusBar.GetItemRect(2, &pane);
    CRect created = BarRect();
    EXPECT_EQ(created.left, pane.left + 70);
    EXPECT_FALSE(bar.IsWindowVisible());

    bar.Start(1000);
    EXPECT_EQ(GetMainWindowBusy(), 1) << "the status-bar bar marks the main window busy";
    EXPECT_EQ(statusBar.GetPaneText(2), "10% complete");
    CRect placed = BarRect();
    EXPECT_GT(placed.left, pane.left) << "the bar sits right of the text";
    EXPECT_LE(placed.left, pane.right);
    // A text wider than the pane pushes the left edge past the pane's right; the bar then has
    // width 0, not a negative one.
    EXPECT_EQ(placed.right, std::max(pane.right, placed.left));
    EXPECT_EQ(placed.top, pane.top + pane.Height() / 10);
    EXPECT_EQ(placed.bottom, pane.bottom - pane.Height() / 10);
    SaveScreenshot(dlg, "progress_status_bar");

    TimerClock clock({&bar}, kProgressTimers);
    clock.Advance(880);
    EXPECT_EQ(statusBar.GetPaneText(2), "80% complete");
    EXPECT_EQ(GetMainWindowBusy(), 1);
    bar.Stop();
    EXPECT_EQ(GetMainWindowBusy(), 0);
    // From 880 the finish takes two steps, one more tick and 200 ms, 230 in all. The busy value
    // falls at once, but the pane's text returns only at that end.
    clock.Advance(300);
    EXPECT_FALSE(bar.IsWindowVisible());
    EXPECT_EQ(statusBar.GetPaneText(2), "Ready");
    EXPECT_EQ(bar.GetPos(), 0);

    bar.SetProgressText("");
    EXPECT_EQ(BarRect().left, pane.left) << "without a text the bar takes the whole pane";
}

TEST_F(StatusBarProgress, SecondBarRunningAtOnceSharesTheBusyField)
{
    // The statistics window's bar (busy value 0) writes the same field: starting it clears the main window's
    // busy mark, and whichever bar stops first clears it, so the wait cursor ends with the first.
    CMyProgressCtrl statistics;
    MakeBar(statistics, 2152);
    bar.Start(1000);
    EXPECT_EQ(GetMainWindowBusy(), 1);
    statistics.Start(60000);
    EXPECT_EQ(GetMainWindowBusy(), 0);
    // Starting the running bar again writes 1, so the 0 read after the next Stop comes from the
    // other bar.
    bar.Start(1000);
    EXPECT_EQ(GetMainWindowBusy(), 1);
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    statistics.Stop();
    EXPECT_EQ(GetMainWindowBusy(), 0);
    EXPECT_EQ(GetCursor(), IDC_ARROW);
    EXPECT_NE(TimerPeriod(bar, CMyProgressCtrl::kRunningTimer), 0u) << "the other bar runs on";
}
