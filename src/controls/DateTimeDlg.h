// CDateTimeDlg: lets the operator pick a date and a time. The caller may set m_caption before the dialog
// opens; after OK it reads m_date (the day) and m_time (the time of day).
#pragma once

#include "platform/DateTimeCtrl.h"
#include "platform/Dialog.h"
#include "platform/MonthCalCtrl.h"
#include "platform/Time.h"

constexpr UINT IDD_DATE_TIME = 297;
constexpr int IDC_TIME_PICKER = 2190;
constexpr int IDC_MONTH_CALENDAR = 2191;
constexpr int IDC_DATE_PICKER = 2198;

class CDateTimeDlg : public CDialog {
public:
    explicit CDateTimeDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;

    const char* m_caption = nullptr;  // null keeps the resource caption
    CMonthCalCtrl m_monthCalendar;
    CDateTimeCtrl m_timePicker;
    CTime m_time;
    CTime m_date;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
