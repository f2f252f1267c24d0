/*
 * Registers the dialog's template and sets its date and time controls to the current moment when
 * it opens. DoDataExchange ties controls and members together in both directions:
 * UpdateData(FALSE) writes m_date and m_time into the pickers, and an exchange the other way reads
 * the operator's choice back into them.
 */
#include "controls/DateTimeDlg.h"

#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"

namespace {

const DialogTemplateRegistration dateTimeTemplate{{
    IDD_DATE_TIME,
    "Date and Time",
    192,
    121,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    {
        dlg::LText("Date:", IDC_STATIC, 12, 14, 40, 8),
        dlg::Control(DATETIMEPICK_CLASS, IDC_DATE_PICKER, "", 56, 12, 124, 14, DTS_SHORTDATEFORMAT | WS_TABSTOP),
        dlg::LText("Time:", IDC_STATIC, 12, 38, 40, 8),
        dlg::Control(DATETIMEPICK_CLASS, IDC_TIME_PICKER, "", 56, 36, 124, 14, DTS_TIMEFORMAT | WS_TABSTOP),
        DialogItem{MONTHCAL_CLASS, IDC_MONTH_CALENDAR, "", 12, 12, 168, 74, WS_DISABLED | WS_TABSTOP, true},
        dlg::DefPushButton("OK", IDOK, 40, 98, 50, 14),
        dlg::PushButton("Cancel", IDCANCEL, 102, 98, 50, 14),
    },
}};

}  // namespace

CDateTimeDlg::CDateTimeDlg(CWnd* parent) : CDialog(IDD_DATE_TIME, parent) {}

void CDateTimeDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_MONTH_CALENDAR, m_monthCalendar);
    DDX_Control(pDX, IDC_TIME_PICKER, m_timePicker);
    DDX_DateTimeCtrl(pDX, IDC_TIME_PICKER, m_time);
    DDX_DateTimeCtrl(pDX, IDC_DATE_PICKER, m_date);
}

BOOL CDateTimeDlg::OnInitDialog()
{
    // The base call runs the exchange that attaches m_monthCalendar and m_timePicker, so it
    // precedes their use. The members receive the current time only afterwards, which is why
    // UpdateData(FALSE) follows to show it.
    CDialog::OnInitDialog();
    if (m_caption != nullptr)
        SetWindowText(m_caption);
    CTime now = CTime::GetCurrentTime();
    m_time = now;
    m_date = now;
    m_monthCalendar.SetCurSel(now);
    m_timePicker.SetTime(now);
    UpdateData(FALSE);
    return TRUE;
}
