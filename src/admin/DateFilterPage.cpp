/*
 * Lets the user narrow the alarm history by time and turns the choice into the date fields of a
 * history request. Controls and members meet in DoDataExchange, which UpdateData runs in either
 * direction. The check box gates the whole page, and the radio mode decides which inputs are
 * enabled: 0 for the last days, 1 for the span between two moments. Validate has to run before
 * WriteRequest, since WriteRequest reads the members and does not fetch the controls itself.
 */
#include "admin/DateFilterPage.h"

#include "admin/AlarmHistoryRequest.h"
#include "admin/AlarmRecord.h"
#include "database/ByteOrder.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/Format.h"

namespace {

const DialogTemplateRegistration dateTemplate{{
    IDD_DATE_FILTER,
    "Date Filter",
    200,
    130,
    WS_CHILD | WS_CAPTION,
    {
        dlg::AutoCheckBox("Date", IDC_DATE_CHECK, 7, 7, 60, 10),
        dlg::AutoRadioButton("in the last", IDC_DATE_LAST_DAYS, 15, 24, 50, 10, WS_GROUP | WS_TABSTOP),
        dlg::EditText(IDC_DATE_DAYS, 68, 22, 30, 12, ES_NUMBER | WS_TABSTOP),
        dlg::LText("days", IDC_STATIC, 102, 24, 30, 9),
        dlg::AutoRadioButton("between", IDC_DATE_BETWEEN, 15, 44, 50, 10),
        dlg::Control(DATETIMEPICK_CLASS, IDC_DATE_FROM_DATE, "", 68, 42, 60, 12, DTS_SHORTDATEFORMAT | WS_TABSTOP),
        dlg::Control(DATETIMEPICK_CLASS, IDC_DATE_FROM_TIME, "", 132, 42, 60, 12, DTS_TIMEFORMAT | WS_TABSTOP),
        dlg::LText("and", IDC_STATIC, 40, 64, 20, 9),
        dlg::Control(DATETIMEPICK_CLASS, IDC_DATE_TO_DATE, "", 68, 62, 60, 12, DTS_SHORTDATEFORMAT | WS_TABSTOP),
        dlg::Control(DATETIMEPICK_CLASS, IDC_DATE_TO_TIME, "", 132, 62, 60, 12, DTS_TIMEFORMAT | WS_TABSTOP),
    },
}};

// Takes the calendar day from one value and the time of day from the other, so 5 March 2024 and
// 14:30:00 give 14:30:00 on that day, read as local time.
std::time_t Combine(const CTime& date, const CTime& time)
{
    return CTime(date.GetYear(), date.GetMonth(), date.GetDay(), time.GetHour(), time.GetMinute(), time.GetSecond())
        .GetTime();
}

}  // namespace

BEGIN_MESSAGE_MAP(CDateFilterPage, CPropertyPage)
ON_BN_CLICKED(IDC_DATE_CHECK, OnDateCheck)
ON_BN_CLICKED(IDC_DATE_LAST_DAYS, OnRadioLastDays)
ON_BN_CLICKED(IDC_DATE_BETWEEN, OnRadioBetween)
END_MESSAGE_MAP()

CDateFilterPage::CDateFilterPage() : CPropertyPage(IDD_DATE_FILTER)
{
    CTime now = CTime::GetCurrentTime();
    m_toTimeValue = m_fromTimeValue = m_fromDateValue = m_toDateValue = now;
}

void CDateFilterPage::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_DATE_TO_TIME, m_toTime);
    DDX_Control(pDX, IDC_DATE_FROM_TIME, m_fromTime);
    DDX_Control(pDX, IDC_DATE_DAYS, m_daysEdit);
    DDX_Text(pDX, IDC_DATE_DAYS, m_days);
    DDX_Control(pDX, IDC_DATE_FROM_DATE, m_fromDate);
    DDX_Control(pDX, IDC_DATE_TO_DATE, m_toDate);
    // DDX_Radio names the first button of the group and transfers the position of the checked one,
    // so "in the last" is 0 and "between" is 1. Swapping the buttons in the template would swap
    // the modes.
    DDX_Radio(pDX, IDC_DATE_LAST_DAYS, m_mode);
    DDX_Check(pDX, IDC_DATE_CHECK, m_dateOn);
    DDX_DateTimeCtrl(pDX, IDC_DATE_TO_TIME, m_toTimeValue);
    DDX_DateTimeCtrl(pDX, IDC_DATE_FROM_TIME, m_fromTimeValue);
    DDX_DateTimeCtrl(pDX, IDC_DATE_FROM_DATE, m_fromDateValue);
    DDX_DateTimeCtrl(pDX, IDC_DATE_TO_DATE, m_toDateValue);
}

BOOL CDateFilterPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    m_daysEdit.LimitText(3);
    Reset();
    return TRUE;
}

void CDateFilterPage::Reset()
{
    m_days = 1;
    m_mode = 0;
    m_dateOn = FALSE;
    // Before the window exists just the members are set; OnInitDialog calls Reset again to bring
    // them to the controls.
    if (GetSafeHwnd() == NULL_HWND)
        return;
    UpdateData(FALSE);
    for (int id : {IDC_DATE_LAST_DAYS, IDC_DATE_BETWEEN})
        if (CWnd* radio = GetDlgItem(id))
            radio->EnableWindow(FALSE);
    EnableDays(FALSE);
    EnablePickers(FALSE);
}

void CDateFilterPage::EnableDays(BOOL enable)
{
    if (CWnd* days = GetDlgItem(IDC_DATE_DAYS))
        days->EnableWindow(enable);
}

void CDateFilterPage::EnablePickers(BOOL enable)
{
    for (int id : {IDC_DATE_FROM_DATE, IDC_DATE_FROM_TIME, IDC_DATE_TO_DATE, IDC_DATE_TO_TIME})
        if (CWnd* picker = GetDlgItem(id))
            picker->EnableWindow(enable);
}

void CDateFilterPage::OnDateCheck()
{
    // The click has changed the controls but not the members, so m_dateOn and m_mode are fetched
    // before they decide what is enabled.
    UpdateData(TRUE);
    for (int id : {IDC_DATE_LAST_DAYS, IDC_DATE_BETWEEN})
        if (CWnd* radio = GetDlgItem(id))
            radio->EnableWindow(m_dateOn);
    EnableModeControls();
}

void CDateFilterPage::EnableModeControls()
{
    EnableDays(m_dateOn && m_mode == 0);
    EnablePickers(m_dateOn && m_mode == 1);
}

// m_mode keeps its old value here; the next UpdateData(TRUE), in OnDateCheck or Validate, brings
// in the new choice.
void CDateFilterPage::OnRadioLastDays()
{
    EnableDays(TRUE);
    EnablePickers(FALSE);
}

void CDateFilterPage::OnRadioBetween()
{
    EnablePickers(TRUE);
    EnableDays(FALSE);
}

std::time_t CDateFilterPage::BetweenFrom() const
{
    return Combine(m_fromDateValue, m_fromTimeValue);
}

std::time_t CDateFilterPage::BetweenTo() const
{
    return Combine(m_toDateValue, m_toTimeValue);
}

BOOL CDateFilterPage::Validate()
{
    // Without a window the members are checked as they stand.
    if (GetSafeHwnd() != NULL_HWND && !UpdateData(TRUE))
        return FALSE;
    if (!m_dateOn)
        return TRUE;
    if (m_mode == 0) {
        if (m_days < kMinDays || m_days > kMaxDays) {
            MessageBox(Format("You entered a wrong number of days.\nPlease enter a number between %d and %d.", kMinDays,
                              kMaxDays)
                           .c_str(),
                       "Error!", MB_ICONEXCLAMATION);
            return FALSE;
        }
        return TRUE;
    }
    std::time_t from = BetweenFrom();
    std::time_t to = BetweenTo();
    // Equal moments pass; an end before the start is refused.
    if (to < from) {
        std::string fromText = CTimeText(from) + "\n";
        MessageBox(Format("You selected alarms between %s and %s.\n Please make sure that starting date is less or "
                          "equal to end date.",
                          fromText.c_str(), CTimeText(to).c_str())
                       .c_str(),
                   "Invalid Date Filter Data!", MB_ICONEXCLAMATION);
        return FALSE;
    }
    return TRUE;
}

void CDateFilterPage::WriteRequest(BYTE* request, std::time_t now)
{
    // With the filter off the request bytes stay as the caller prepared them.
    if (!m_dateOn)
        return;
    request[history::kDateOn] = 1;
    // Mode 0 counts days of 86,400 seconds back from now, not from midnight: with m_days 2 and now
    // 1,700,000,000 the start is 1,699,827,200.
    std::time_t from = m_mode == 0 ? now - static_cast<std::time_t>(m_days) * 86400 : BetweenFrom();
    std::time_t to = m_mode == 0 ? now : BetweenTo();
    StoreNet32(request + history::kFromTime, static_cast<DWORD>(from));
    StoreNet32(request + history::kToTime, static_cast<DWORD>(to));
}
