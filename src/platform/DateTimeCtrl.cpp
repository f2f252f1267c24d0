/*
 * Builds the date or time picker on a QDateTimeEdit and converts between its QDateTime and the
 * Windows-style SYSTEMTIME and CTime. The CTime overloads go through the SYSTEMTIME ones, which
 * reach the widget through Picker. Values set by the program pass through SetValue, which holds
 * back the notification that a user's change sends to the parent.
 */
#include "platform/DateTimeCtrl.h"

#include "platform/DataExchange.h"
#include "platform/detail/WidgetBase.h"

#include <QDateTimeEdit>

namespace {

// Fields that form no real date or time give an invalid QDateTime, which SetTime tests for.
QDateTime ToQDateTime(const SYSTEMTIME& time)
{
    return QDateTime(QDate(time.wYear, time.wMonth, time.wDay), QTime(time.wHour, time.wMinute, time.wSecond));
}

SYSTEMTIME FromQDateTime(const QDateTime& value)
{
    SYSTEMTIME time;
    time.wYear = static_cast<WORD>(value.date().year());
    time.wMonth = static_cast<WORD>(value.date().month());
    // Qt counts Monday as 1 to Sunday as 7, while SYSTEMTIME has Sunday as 0: 7 % 7 gives 0 and
    // the other days keep their numbers.
    time.wDayOfWeek = static_cast<WORD>(value.date().dayOfWeek() % 7);
    time.wDay = static_cast<WORD>(value.date().day());
    time.wHour = static_cast<WORD>(value.time().hour());
    time.wMinute = static_cast<WORD>(value.time().minute());
    time.wSecond = static_cast<WORD>(value.time().second());
    return time;
}

class DateTimeWidget : public QDateTimeEdit, public WindowTextWidget {
public:
    DateTimeWidget(QWidget* parent, DWORD style) : QDateTimeEdit(parent)
    {
        setTimeSpec(Qt::LocalTime);
        // SYSTEMTIME's years begin at 1601.
        setMinimumDateTime(QDateTime(QDate(1601, 1, 1), QTime(0, 0)));
        // DTS_TIMEFORMAT (0x0009) contains the DTS_UPDOWN bit (0x0001), so both bits are compared.
        // DTS_UPDOWN alone gives 1, not 9, and stays a date picker, only without the calendar.
        if ((style & DTS_TIMEFORMAT) == DTS_TIMEFORMAT) {
            setDisplayFormat(QStringLiteral("h:mm:ss AP"));
        } else {
            setDisplayFormat((style & DTS_LONGDATEFORMAT) ? QStringLiteral("dddd, MMMM d, yyyy")
                                                          : QStringLiteral("M/d/yyyy"));
            setCalendarPopup((style & DTS_UPDOWN) == 0);
        }
        connect(this, &QDateTimeEdit::dateTimeChanged, this, [this]() { OnChanged(); });
    }

    std::string WindowText() const override { return FromQString(text()); }
    // Ignored, because the text comes from the date and time held; SetValue is the way to change
    // it.
    void SetWindowText(const std::string&) override {}

    void SetValue(const QDateTime& value)
    {
        // setDateTime emits dateTimeChanged before it returns, so the flag has to be up around the
        // call for OnChanged to stay silent.
        m_fromProgram = true;
        setDateTime(value);
        m_fromProgram = false;
    }

private:
    void OnChanged()
    {
        if (m_fromProgram)
            return;
        NMDATETIMECHANGE change;
        change.nmhdr.code = DTN_DATETIMECHANGE;
        change.st = FromQDateTime(dateTime());
        NotifyParent(this, change.nmhdr);
    }

    bool m_fromProgram = false;
};

DateTimeWidget* Picker(const CWnd& wnd)
{
    return dynamic_cast<DateTimeWidget*>(wnd.GetWidget());
}

}  // namespace

QWidget* CDateTimeCtrl::CreateControlWidget(QWidget* parent, DWORD style, const std::string&)
{
    auto* widget = new DateTimeWidget(parent, style);
    SetWidgetStyle(widget, style);
    return widget;
}

BOOL CDateTimeCtrl::SetTime(const CTime& time)
{
    SYSTEMTIME parts;
    time.GetAsSystemTime(parts);
    return SetTime(&parts);
}

BOOL CDateTimeCtrl::SetTime(const SYSTEMTIME* time)
{
    DateTimeWidget* picker = Picker(*this);
    if (picker == nullptr || time == nullptr)
        return FALSE;
    QDateTime value = ToQDateTime(*time);
    // A date such as 30 February is refused and the picker keeps its value.
    if (!value.isValid())
        return FALSE;
    picker->SetValue(value);
    return TRUE;
}

DWORD CDateTimeCtrl::GetTime(CTime& time) const
{
    SYSTEMTIME parts;
    DWORD result = GetTime(&parts);
    // On GDT_ERROR the caller's time is left as it was.
    if (result == GDT_VALID)
        time = CTime(parts);
    return result;
}

DWORD CDateTimeCtrl::GetTime(SYSTEMTIME* time) const
{
    DateTimeWidget* picker = Picker(*this);
    if (picker == nullptr || time == nullptr)
        return GDT_ERROR;
    *time = FromQDateTime(picker->dateTime());
    return GDT_VALID;
}

void DDX_DateTimeCtrl(CDataExchange* pDX, int id, CTime& value)
{
    if (pDX->Failed())
        return;
    auto* picker = dynamic_cast<CDateTimeCtrl*>(pDX->PrepareCtrl(id));
    if (picker == nullptr)
        return;
    if (pDX->m_bSaveAndValidate)
        picker->GetTime(value);
    else
        picker->SetTime(value);
}
