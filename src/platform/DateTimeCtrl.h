// CDateTimeCtrl: a date picker (with a drop-down calendar) or, with DTS_TIMEFORMAT, a time picker with
// up-down arrows. It always holds a whole date and time; the style chooses what it shows. A change the user
// makes sends WM_NOTIFY DTN_DATETIMECHANGE (NMDATETIMECHANGE); a change the program makes does not.
#pragma once

#include "platform/Time.h"
#include "platform/Wnd.h"

inline constexpr const char* DATETIMEPICK_CLASS = "SysDateTimePick32";

constexpr DWORD DTS_SHORTDATEFORMAT = 0x0000;
constexpr DWORD DTS_UPDOWN = 0x0001;
constexpr DWORD DTS_LONGDATEFORMAT = 0x0004;
constexpr DWORD DTS_TIMEFORMAT = 0x0009;

constexpr DWORD GDT_VALID = 0;
constexpr DWORD GDT_ERROR = 0xFFFFFFFF;

constexpr UINT DTN_DATETIMECHANGE = 0U - 759U;

struct NMDATETIMECHANGE {
    NMHDR nmhdr;
    DWORD dwFlags = GDT_VALID;
    SYSTEMTIME st;
};

class CDataExchange;

class CDateTimeCtrl : public CWnd {
public:
    static QWidget* CreateControlWidget(QWidget* parent, DWORD style, const std::string& text);

    BOOL SetTime(const CTime& time);
    BOOL SetTime(const SYSTEMTIME* time);
    // GDT_VALID, or GDT_ERROR without a window.
    DWORD GetTime(CTime& time) const;
    DWORD GetTime(SYSTEMTIME* time) const;
};

// Moves a CTime between the member and the picker id (whole date and time both ways).
void DDX_DateTimeCtrl(CDataExchange* pDX, int id, CTime& value);
