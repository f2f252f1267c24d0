// CDateFilterPage: the "Date Filter" page of the alarm history: the alarms of the last N days, or those between
// two dates and times.
#pragma once

#include "platform/DateTimeCtrl.h"
#include "platform/Edit.h"
#include "platform/PropertyPage.h"
#include "platform/Time.h"

#include <ctime>

constexpr UINT IDD_DATE_FILTER = 298;
constexpr int IDC_DATE_TO_TIME = 2187;
constexpr int IDC_DATE_FROM_TIME = 2186;
constexpr int IDC_DATE_DAYS = 2123;
constexpr int IDC_DATE_DAYS_SPIN = 2129;
constexpr int IDC_DATE_FROM_DATE = 2117;
constexpr int IDC_DATE_TO_DATE = 2136;
constexpr int IDC_DATE_LAST_DAYS = 2120;
constexpr int IDC_DATE_BETWEEN = 2133;
constexpr int IDC_DATE_CHECK = 2109;

class CDateFilterPage : public CPropertyPage {
public:
    static constexpr int kMinDays = 1;
    static constexpr int kMaxDays = 999;

    CDateFilterPage();

    void Reset();
    BOOL IsOn() const { return m_dateOn; }
    BOOL Validate();
    void WriteRequest(BYTE* request, std::time_t now);

    // The start and end of mode 1: the date of one picker with the time of day of the other.
    std::time_t BetweenFrom() const;
    std::time_t BetweenTo() const;

    void OnDateCheck();
    void OnRadioLastDays();
    void OnRadioBetween();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    DECLARE_MESSAGE_MAP()

private:
    void EnableModeControls();
    void EnableDays(BOOL enable);
    void EnablePickers(BOOL enable);

    CDateTimeCtrl m_toTime;
    CDateTimeCtrl m_fromTime;
    CEdit m_daysEdit;
    int m_days = 1;
    CDateTimeCtrl m_fromDate;
    CDateTimeCtrl m_toDate;
    int m_mode = 0;
    int m_dateOn = FALSE;
    CTime m_toTimeValue;
    CTime m_fromTimeValue;
    CTime m_fromDateValue;
    CTime m_toDateValue;
};
