/*
 * Shows a month calendar on top of Qt's calendar widget and reports the user's picks to the parent
 * window as month-calendar notifications. Qt's signals end in one notify step, which packs the
 * selected day into a notification record; selections made by the program are held back there. The
 * control's getters and setters convert between Qt dates, SYSTEMTIME and CTime, with the CTime
 * forms going through the SYSTEMTIME ones.
 */
#include "platform/MonthCalCtrl.h"

#include "platform/detail/WidgetBase.h"

#include <QCalendarWidget>

namespace {

SYSTEMTIME DayOf(const QDate& date)
{
    SYSTEMTIME time;
    time.wYear = static_cast<WORD>(date.year());
    time.wMonth = static_cast<WORD>(date.month());
    // Qt counts Monday as 1 to Sunday as 7, SYSTEMTIME counts Sunday as 0: Sunday gives 7 % 7 = 0,
    // Saturday stays 6.
    time.wDayOfWeek = static_cast<WORD>(date.dayOfWeek() % 7);
    time.wDay = static_cast<WORD>(date.day());
    return time;
}

class MonthCalWidget : public QCalendarWidget, public WindowTextWidget {
public:
    explicit MonthCalWidget(QWidget* parent) : QCalendarWidget(parent)
    {
        setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        setFirstDayOfWeek(Qt::Sunday);
        connect(this, &QCalendarWidget::selectionChanged, this, [this]() { Notify(MCN_SELCHANGE); });
        connect(this, &QCalendarWidget::clicked, this, [this]() { Notify(MCN_SELECT); });
        connect(this, &QCalendarWidget::activated, this, [this]() { Notify(MCN_SELECT); });
    }

    std::string WindowText() const override { return std::string(); }
    void SetWindowText(const std::string&) override {}

    void Select(const QDate& date)
    {
        // setSelectedDate emits selectionChanged before it returns, so the flag must be up around
        // the call or the parent would be notified of the program's own change.
        m_fromProgram = true;
        setSelectedDate(date);
        m_fromProgram = false;
    }

private:
    void Notify(UINT code)
    {
        if (m_fromProgram)
            return;
        NMSELCHANGE change;
        change.nmhdr.code = code;
        change.stSelStart = DayOf(selectedDate());
        // One day is selected at a time, so the range starts and ends on it.
        change.stSelEnd = change.stSelStart;
        NotifyParent(this, change.nmhdr);
    }

    bool m_fromProgram = false;
};

MonthCalWidget* Calendar(const CWnd& wnd)
{
    return dynamic_cast<MonthCalWidget*>(wnd.GetWidget());
}

}  // namespace

QWidget* CMonthCalCtrl::CreateControlWidget(QWidget* parent, DWORD style, const std::string&)
{
    auto* widget = new MonthCalWidget(parent);
    SetWidgetStyle(widget, style);
    return widget;
}

BOOL CMonthCalCtrl::SetCurSel(const CTime& time)
{
    SYSTEMTIME parts;
    time.GetAsSystemTime(parts);
    return SetCurSel(&parts);
}

BOOL CMonthCalCtrl::SetCurSel(const SYSTEMTIME* time)
{
    MonthCalWidget* calendar = Calendar(*this);
    if (calendar == nullptr || time == nullptr)
        return FALSE;
    // wDayOfWeek is ignored; an impossible day such as 30 February fails and leaves the selection
    // as it was.
    QDate date(time->wYear, time->wMonth, time->wDay);
    if (!date.isValid())
        return FALSE;
    calendar->Select(date);
    return TRUE;
}

BOOL CMonthCalCtrl::GetCurSel(CTime& time) const
{
    SYSTEMTIME parts;
    if (!GetCurSel(&parts))
        return FALSE;
    time = CTime(parts);
    return TRUE;
}

BOOL CMonthCalCtrl::GetCurSel(SYSTEMTIME* time) const
{
    MonthCalWidget* calendar = Calendar(*this);
    if (calendar == nullptr || time == nullptr)
        return FALSE;
    *time = DayOf(calendar->selectedDate());
    return TRUE;
}
