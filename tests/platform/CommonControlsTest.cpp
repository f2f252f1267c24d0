/*
 * Tests the progress bar, slider, date and time pickers, month calendar, cursor, window timers and
 * CTime on top of their Qt widgets. ControlHost is the parent window: its scroll handlers and
 * OnNotify turn what a control tells it into a list of Notification records. Changes made through
 * a control's methods are expected to leave that list empty, while keys sent to the Qt widget
 * stand for the user and are expected to fill it. Keys are delivered before SendKey returns, so
 * the list can be checked at once without pumping events.
 */
#include "platform/Cursor.h"
#include "platform/DataExchange.h"
#include "platform/DateTimeCtrl.h"
#include "platform/MonthCalCtrl.h"
#include "platform/ProgressCtrl.h"
#include "platform/SliderCtrl.h"
#include "platform/Time.h"
#include "platform/WindowMessages.h"
#include "platform/WindowTimers.h"
#include "support/DialogDriver.h"
#include "support/Screenshot.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCursor>
#include <QKeyEvent>
#include <QSlider>
#include <QTableView>
#include <QToolTip>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// One record for both kinds of message. Scroll messages fill position and bar; WM_NOTIFY leaves
// them at 0 and null, and sets time only for a date change or a calendar selection.
struct Notification {
    UINT message = 0;
    UINT code = 0;
    UINT position = 0;
    CScrollBar* bar = nullptr;
    SYSTEMTIME time;
};

// A parent window that records the scroll messages and notifications of its controls.
class ControlHost : public CWnd {
public:
    ControlHost()
    {
        auto* widget = new QWidget();
        widget->resize(420, 320);
        AttachWidget(widget);
    }

    std::vector<Notification> received;

protected:
    void OnHScroll(UINT code, UINT position, CScrollBar* bar)
    {
        received.push_back(Notification{WM_HSCROLL, code, position, bar, {}});
    }
    void OnVScroll(UINT code, UINT position, CScrollBar* bar)
    {
        received.push_back(Notification{WM_VSCROLL, code, position, bar, {}});
    }
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT*) override
    {
        // Every notification structure begins with an NMHDR, so the header can be read first. Its
        // code then tells which larger structure lParam really points to, and the casts below are
        // valid only after that check.
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        Notification notification{WM_NOTIFY, header->code, 0, nullptr, {}};
        if (header->code == DTN_DATETIMECHANGE)
            notification.time = reinterpret_cast<NMDATETIMECHANGE*>(lParam)->st;
        if (header->code == MCN_SELCHANGE || header->code == MCN_SELECT)
            notification.time = reinterpret_cast<NMSELCHANGE*>(lParam)->stSelStart;
        received.push_back(notification);
        return TRUE;
    }

    DECLARE_MESSAGE_MAP()
};

// The map is what leads WM_HSCROLL and WM_VSCROLL to the two handlers; they are not virtual
// overrides as OnNotify is.
BEGIN_MESSAGE_MAP(ControlHost, CWnd)
ON_WM_HSCROLL()
ON_WM_VSCROLL()
END_MESSAGE_MAP()

void SendKey(QWidget* widget, int key, QEvent::Type type = QEvent::KeyPress)
{
    QKeyEvent event(type, key, Qt::NoModifier);
    // sendEvent calls the widget directly and returns when the key has been handled.
    QApplication::sendEvent(widget, &event);
}

}  // namespace

TEST(CommonControls, ProgressBarKeepsItsPositionInTheRangeAndStepsRound)
{
    ControlHost host;
    CProgressCtrl bar;
    ASSERT_TRUE(bar.Create(PROGRESS_CLASS, "", WS_CHILD | WS_VISIBLE, RECT{10, 10, 210, 30}, &host, 100));
    int lower = -1;
    int upper = -1;
    bar.GetRange(lower, upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 100);
    // SetStep, SetPos, OffsetPos and StepIt answer the value from before the call, so 10 is the
    // step a new bar starts with.
    EXPECT_EQ(bar.SetStep(30), 10);
    EXPECT_EQ(bar.StepIt(), 0);
    EXPECT_EQ(bar.StepIt(), 30);
    EXPECT_EQ(bar.StepIt(), 60);
    EXPECT_EQ(bar.GetPos(), 90);
    // 90 + 30 = 120 is 20 past the upper end, so the bar goes on at 20.
    bar.StepIt();
    EXPECT_EQ(bar.GetPos(), 20) << "past the upper end it starts again from the lower end";
    // Setting a position holds it at the nearest end instead of going round: 500 becomes 100, and
    // 100 - 250 below becomes 0.
    EXPECT_EQ(bar.SetPos(500), 20);
    EXPECT_EQ(bar.GetPos(), 100);
    EXPECT_EQ(bar.OffsetPos(-250), 100);
    EXPECT_EQ(bar.GetPos(), 0);
    // A new range pulls the position into it: 0 rises to 1000, and the range 0 to 50 below brings
    // 1000 down to 50.
    bar.SetRange32(1000, 3000);
    EXPECT_EQ(bar.GetPos(), 1000);
    bar.SetRange(0, 50);
    bar.GetRange(lower, upper);
    EXPECT_EQ(upper, 50);
    EXPECT_EQ(bar.GetPos(), 50);
}

TEST(CommonControls, SliderTellsItsParentWhatTheUserDid)
{
    ControlHost host;
    host.ShowWindow(SW_SHOW);
    CSliderCtrl slider;
    ASSERT_TRUE(slider.Create(TRACKBAR_CLASS, "", WS_CHILD | WS_VISIBLE | TBS_AUTOTICKS | TBS_TOOLTIPS,
                              RECT{10, 10, 310, 50}, &host, 200));
    slider.SetRange(0, 20);
    slider.SetLineSize(2);
    slider.SetPageSize(5);
    slider.SetPos(4);
    EXPECT_TRUE(host.received.empty()) << "changes the program makes are not told";
    auto* widget = dynamic_cast<QSlider*>(slider.GetWidget());
    ASSERT_NE(widget, nullptr);

    // One line is 2 here, so the position goes from 4 to 6. The release of the key brings
    // TB_ENDTRACK.
    SendKey(widget, Qt::Key_Right);
    SendKey(widget, Qt::Key_Right, QEvent::KeyRelease);
    SendKey(widget, Qt::Key_End);
    SendKey(widget, Qt::Key_End, QEvent::KeyRelease);
    // No release follows this key, which is why five records are expected and not six.
    SendKey(widget, Qt::Key_Home);
    ASSERT_EQ(host.received.size(), 5u);
    const std::pair<UINT, UINT> expected[] = {
        {TB_LINEDOWN, 6}, {TB_ENDTRACK, 6}, {TB_BOTTOM, 20}, {TB_ENDTRACK, 20}, {TB_TOP, 0}};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(host.received[i].message, WM_HSCROLL);
        EXPECT_EQ(host.received[i].code, expected[i].first);
        EXPECT_EQ(host.received[i].position, expected[i].second);
        EXPECT_EQ(host.received[i].bar, &slider) << "the handler's bar is the slider";
    }
    EXPECT_EQ(slider.GetPos(), 0);

    // Dragging the thumb: track messages with a tool tip of the position, then the final position.
    host.received.clear();
    // Holding the slider down and moving it stands for a drag with the mouse; GetPos already
    // answers 13 before the thumb is let go.
    widget->setSliderDown(true);
    widget->setSliderPosition(13);
    EXPECT_EQ(slider.GetPos(), 13);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("13"));
    widget->setSliderDown(false);
    ASSERT_EQ(host.received.size(), 3u);
    EXPECT_EQ(host.received[0].code, TB_THUMBTRACK);
    EXPECT_EQ(host.received[0].position, 13u);
    EXPECT_EQ(host.received[1].code, TB_THUMBPOSITION);
    EXPECT_EQ(host.received[2].code, TB_ENDTRACK);
    // The tool tip is shared by the whole application and would still be showing in later tests.
    QToolTip::hideText();

    CSliderCtrl vertical;
    ASSERT_TRUE(
        vertical.Create(TRACKBAR_CLASS, "", WS_CHILD | WS_VISIBLE | TBS_VERT, RECT{350, 10, 380, 200}, &host, 201));
    // Drops the records of the first slider, so the first one left comes from the vertical slider.
    host.received.clear();
    SendKey(vertical.GetWidget(), Qt::Key_Down);
    ASSERT_FALSE(host.received.empty());
    EXPECT_EQ(host.received[0].message, WM_VSCROLL);
    EXPECT_FALSE(vertical.HasToolTips());
}

TEST(CommonControls, SliderTicks)
{
    ControlHost host;
    struct Case {
        DWORD style;
        int minimum;
        int maximum;
        int frequency;
        UINT ticks;
    };
    // With TBS_AUTOTICKS there is a tick at both ends and at each step of the frequency between
    // them: every 3 from 0 to 10 gives 0, 3, 6, 9 and 10, so 5. Frequency 0, or a style without
    // automatic ticks, leaves the two ends, and TBS_NOTICKS leaves none.
    const Case cases[] = {
        {TBS_AUTOTICKS, 0, 10, 1, 11},
        {TBS_AUTOTICKS, 0, 10, 2, 6},
        {TBS_AUTOTICKS, 0, 10, 3, 5},
        {TBS_AUTOTICKS, 0, 10, 0, 2},
        {0, 0, 10, 2, 2},
        {TBS_NOTICKS, 0, 10, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.style) + " every " + std::to_string(c.frequency));
        CSliderCtrl slider;
        ASSERT_TRUE(slider.Create(TRACKBAR_CLASS, "", WS_CHILD | c.style, RECT{0, 0, 200, 30}, &host, 300));
        slider.SetRange(c.minimum, c.maximum);
        slider.SetTicFreq(c.frequency);
        EXPECT_EQ(slider.GetNumTics(), c.ticks);
        auto* widget = dynamic_cast<QSlider*>(slider.GetWidget());
        // The two end ticks alone are counted but not drawn by the Qt slider.
        EXPECT_EQ(widget->tickPosition() != QSlider::NoTicks, c.ticks > 2);
        // The next case uses the same id on the same host, so this window has to go first.
        slider.DestroyWindow();
    }
}

TEST(CommonControls, DateTimePickersHoldAWholeTimeAndShowTheirPart)
{
    ControlHost host;
    host.ShowWindow(SW_SHOW);
    CDateTimeCtrl date;
    CDateTimeCtrl time;
    ASSERT_TRUE(date.Create(DATETIMEPICK_CLASS, "", WS_CHILD | WS_VISIBLE | DTS_SHORTDATEFORMAT, RECT{10, 10, 200, 34},
                            &host, 400));
    ASSERT_TRUE(
        time.Create(DATETIMEPICK_CLASS, "", WS_CHILD | WS_VISIBLE | DTS_TIMEFORMAT, RECT{10, 40, 200, 64}, &host, 401));
    CTime moment(2026, 5, 4, 13, 7, 9);
    EXPECT_TRUE(date.SetTime(moment));
    EXPECT_TRUE(time.SetTime(moment));
    EXPECT_EQ(date.GetWindowText(), "5/4/2026");
    EXPECT_EQ(time.GetWindowText(), "1:07:09 PM");
    CTime read;
    EXPECT_EQ(time.GetTime(read), GDT_VALID);
    EXPECT_EQ(read, moment) << "the time picker keeps the date too";
    EXPECT_TRUE(host.received.empty());

    SYSTEMTIME bad;
    bad.wYear = 2026;
    bad.wMonth = 13;
    bad.wDay = 1;
    // Month 13 is refused. The checks below still find the hour and day of the earlier value, so a
    // refused time changes nothing.
    EXPECT_FALSE(time.SetTime(&bad));

    // The user steps the hour up.
    time.SetFocus();
    // The step acts on the hour: 13 becomes 14, while the day stays 4.
    SendKey(time.GetWidget(), Qt::Key_Up);
    ASSERT_EQ(host.received.size(), 1u);
    EXPECT_EQ(host.received[0].code, DTN_DATETIMECHANGE);
    EXPECT_EQ(host.received[0].time.wHour, 14);
    EXPECT_EQ(host.received[0].time.wDay, 4);

    // Data exchange moves the whole value both ways.
    CTime member(2030, 1, 2, 3, 4, 5);
    // FALSE carries the member into the control, TRUE carries the control's value back into the
    // member.
    CDataExchange load(&host, FALSE);
    DDX_DateTimeCtrl(&load, 400, member);
    EXPECT_EQ(date.GetWindowText(), "1/2/2030");
    CTime saved;
    CDataExchange save(&host, TRUE);
    DDX_DateTimeCtrl(&save, 400, saved);
    // The time 3:04:05 comes back too, though this picker shows only the date.
    EXPECT_EQ(saved, member);
}

TEST(CommonControls, MonthCalendarSelectsDaysAndTellsTheUsersChoice)
{
    ControlHost host;
    host.ShowWindow(SW_SHOW);
    CMonthCalCtrl calendar;
    ASSERT_TRUE(calendar.Create(MONTHCAL_CLASS, "", WS_CHILD | WS_VISIBLE, RECT{10, 10, 290, 200}, &host, 500));
    EXPECT_TRUE(calendar.SetCurSel(CTime(2026, 12, 17, 15, 45, 0)));
    CTime day;
    EXPECT_TRUE(calendar.GetCurSel(day));
    EXPECT_EQ(day, CTime(2026, 12, 17, 0, 0, 0)) << "a day, at midnight";
    EXPECT_TRUE(host.received.empty());
    SaveScreenshot(host, "month_calendar");

    // The keyboard is handled by the table view inside the Qt calendar, so keys go to that child
    // and not to the control's own widget.
    auto* view = calendar.GetWidget()->findChild<QTableView*>();
    ASSERT_NE(view, nullptr);
    view->setFocus();
    SendKey(view, Qt::Key_Right);
    ASSERT_FALSE(host.received.empty());
    // Only the first record is checked, as one key may bring more than one notification.
    EXPECT_EQ(host.received.front().code, MCN_SELCHANGE);
    EXPECT_EQ(host.received.front().time.wDay, 18);
    host.received.clear();
    SendKey(view, Qt::Key_Return);
    ASSERT_FALSE(host.received.empty());
    EXPECT_EQ(host.received.back().code, MCN_SELECT);
}

TEST(CommonControls, WaitCursorStaysUntilTheArrowIsSet)
{
    EXPECT_EQ(LoadCursor(nullptr, 12345), 0u);
    HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
    HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    // SetCursor answers the cursor set before, so this holds only if the arrow is in place when
    // the test starts.
    EXPECT_EQ(SetCursor(wait), arrow);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Qt keeps override cursors on a stack. Setting the wait cursor again must not leave a second
    // entry, or the single arrow below would not clear it.
    EXPECT_EQ(SetCursor(wait), wait);
    EXPECT_EQ(GetCursor(), wait);
    EXPECT_EQ(SetCursor(arrow), wait);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "one arrow undoes any number of waits";
    SetCursor(wait);
    EXPECT_EQ(SetCursor(0), wait) << "no cursor is the arrow";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(CommonControls, TimerPeriodsCanBeRead)
{
    ControlHost host;
    EXPECT_EQ(host.SetTimer(5, 123), 5u);
    EXPECT_EQ(GetWindowTimerElapse(host.GetSafeHwnd(), 5), 123u);
    // Using an id again changes the period of that timer; it does not add another.
    host.SetTimer(5, 40);
    EXPECT_EQ(GetWindowTimerElapse(host.GetSafeHwnd(), 5), 40u);
    // An id with no timer reads as 0, and so does one that was killed.
    EXPECT_EQ(GetWindowTimerElapse(host.GetSafeHwnd(), 6), 0u);
    host.KillTimer(5);
    EXPECT_EQ(GetWindowTimerElapse(host.GetSafeHwnd(), 5), 0u);
}

TEST(CommonControls, TimeSplitsIntoLocalParts)
{
    EXPECT_EQ(CTime().GetTime(), 0);
    CTime moment(2024, 2, 29, 23, 59, 58);
    EXPECT_EQ(moment.GetYear(), 2024);
    EXPECT_EQ(moment.GetMonth(), 2);
    EXPECT_EQ(moment.GetDay(), 29);
    EXPECT_EQ(moment.GetHour(), 23);
    EXPECT_EQ(moment.GetMinute(), 59);
    EXPECT_EQ(moment.GetSecond(), 58);
    // Sunday counts as 1, so Thursday is 5.
    EXPECT_EQ(moment.GetDayOfWeek(), 5);  // a Thursday
    SYSTEMTIME parts;
    EXPECT_TRUE(moment.GetAsSystemTime(parts));
    EXPECT_EQ(CTime(parts), moment);
    EXPECT_EQ(moment.Format("%Y-%m-%d %H:%M:%S"), "2024-02-29 23:59:58");
    // Two seconds after 23:59:58 on 29 February it is midnight on 1 March.
    EXPECT_EQ(CTime(moment.GetTime() + 2).GetMonth(), 3);
}
