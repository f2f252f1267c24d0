// CSliderCtrl: a slider (trackbar) over a range. A change the user makes reaches the parent as WM_HSCROLL
// (WM_VSCROLL with TBS_VERT) with a TB_ code and the position in wParam and the slider's handle in lParam;
// the scroll handler's bar argument is the slider itself (it is a CScrollBar for that purpose).
// TBS_AUTOTICKS draws a tick every SetTicFreq positions; TBS_TOOLTIPS shows the position while it is dragged.
#pragma once

#include "platform/ScrollBar.h"

inline constexpr const char* TRACKBAR_CLASS = "msctls_trackbar32";

constexpr DWORD TBS_AUTOTICKS = 0x0001;
constexpr DWORD TBS_HORZ = 0x0000;
constexpr DWORD TBS_VERT = 0x0002;
constexpr DWORD TBS_BOTTOM = 0x0000;
constexpr DWORD TBS_RIGHT = 0x0000;
constexpr DWORD TBS_TOP = 0x0004;
constexpr DWORD TBS_LEFT = 0x0004;
constexpr DWORD TBS_BOTH = 0x0008;
constexpr DWORD TBS_NOTICKS = 0x0010;
constexpr DWORD TBS_TOOLTIPS = 0x0100;

// Scroll codes of a slider (the SB_ codes under their slider names).
constexpr UINT TB_LINEUP = 0;
constexpr UINT TB_LINEDOWN = 1;
constexpr UINT TB_PAGEUP = 2;
constexpr UINT TB_PAGEDOWN = 3;
constexpr UINT TB_THUMBPOSITION = 4;
constexpr UINT TB_THUMBTRACK = 5;
constexpr UINT TB_TOP = 6;
constexpr UINT TB_BOTTOM = 7;
constexpr UINT TB_ENDTRACK = 8;

class CSliderCtrl : public CScrollBar {
public:
    static QWidget* CreateControlWidget(QWidget* parent, DWORD style, const std::string& text);

    void SetRange(int minimum, int maximum, BOOL redraw = FALSE);
    void GetRange(int& minimum, int& maximum) const;
    int GetRangeMin() const;
    int GetRangeMax() const;
    int GetPos() const;
    void SetPos(int position);
    // Each returns the size before.
    int SetLineSize(int size);
    int GetLineSize() const;
    int SetPageSize(int size);
    int GetPageSize() const;
    // A tick every frequency positions from the minimum, with TBS_AUTOTICKS; 0 draws none.
    BOOL SetTicFreq(int frequency);
    // The ticks drawn: one at each end and one every frequency positions between them; 0 without ticks.
    UINT GetNumTics() const;
    // TRUE when the slider shows its position in a tool tip while dragged (TBS_TOOLTIPS).
    BOOL HasToolTips() const;
};
