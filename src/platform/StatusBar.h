// Status bars: a row of panes under the client area of the window that carries the bar (the client area
// keeps its size and coordinates). Panes have ids, texts, widths and styles; SBPS_STRETCH panes share the
// width that the others leave.
#pragma once

#include "platform/ControlBar.h"
#include "platform/Wnd.h"

#include <string>

constexpr UINT SBPS_NORMAL = 0x0000;
constexpr UINT SBPS_NOBORDERS = 0x0100;
constexpr UINT SBPS_POPOUT = 0x0200;
constexpr UINT SBPS_DISABLED = 0x04000000;
constexpr UINT SBPS_STRETCH = 0x08000000;

class CStatusBar : public CWnd {
public:
    CStatusBar();
    ~CStatusBar() override;

    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT id = AFX_IDW_STATUS_BAR);
    BOOL CreateEx(CWnd* parent, DWORD ctrlStyle = 0, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                  UINT id = AFX_IDW_STATUS_BAR);
    // One pane per id, with empty texts; a pane of ID_SEPARATOR stretches.
    BOOL SetIndicators(const UINT* ids, int count);

    int GetCount() const;
    BOOL SetPaneText(int index, const char* text, BOOL update = TRUE);
    BOOL SetPaneText(int index, const std::string& text, BOOL update = TRUE)
    {
        return SetPaneText(index, text.c_str(), update);
    }
    std::string GetPaneText(int index) const;
    void SetPaneInfo(int index, UINT id, UINT style, int width);
    // The width in pixels that the pane needs to show text whole in the bar's font (its borders included);
    // 0 for a pane that does not exist.
    int GetPaneWidthForText(int index, const std::string& text) const;
    void GetPaneInfo(int index, UINT& id, UINT& style, int& width) const;
    UINT GetItemID(int index) const;
    int CommandToIndex(UINT id) const;  // -1 when missing
    // The pane's rectangle in the bar's client coordinates.
    void GetItemRect(int index, RECT* rect) const;
};
