// CMonthCalCtrl: a month calendar with one selected day. A day the user picks sends WM_NOTIFY MCN_SELCHANGE
// and then MCN_SELECT (NMSELCHANGE); a selection the program makes sends nothing.
#pragma once

#include "platform/Time.h"
#include "platform/Wnd.h"

inline constexpr const char* MONTHCAL_CLASS = "SysMonthCal32";

constexpr UINT MCN_SELECT = 0U - 746U;
constexpr UINT MCN_SELCHANGE = 0U - 749U;

struct NMSELCHANGE {
    NMHDR nmhdr;
    SYSTEMTIME stSelStart;
    SYSTEMTIME stSelEnd;
};

class CMonthCalCtrl : public CWnd {
public:
    static QWidget* CreateControlWidget(QWidget* parent, DWORD style, const std::string& text);

    // Selects the day of time (its time of day is not kept).
    BOOL SetCurSel(const CTime& time);
    BOOL SetCurSel(const SYSTEMTIME* time);
    // The selected day, at midnight.
    BOOL GetCurSel(CTime& time) const;
    BOOL GetCurSel(SYSTEMTIME* time) const;
};
