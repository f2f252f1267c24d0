// CToolTipCtrl: a tooltip control. Tools are rectangles of a window; a tool with callback text asks its window
// for the text with WM_NOTIFY TTN_NEEDTEXT (NMTTDISPINFO, idFrom the tool id) when the tip is about to show.
// The tip shows after the initial delay once mouse moves are relayed to it (RelayEvent) and hides after the
// auto-pop delay, on Pop, or when the mouse leaves the tool.
#pragma once

#include "platform/Notifications.h"
#include "platform/Wnd.h"

#include <string>

constexpr DWORD TTS_ALWAYSTIP = 0x01;
constexpr DWORD TTS_NOPREFIX = 0x02;
constexpr int TTDT_AUTOMATIC = 0;
constexpr int TTDT_RESHOW = 1;
constexpr int TTDT_AUTOPOP = 2;
constexpr int TTDT_INITIAL = 3;
inline char* const LPSTR_TEXTCALLBACK = reinterpret_cast<char*>(static_cast<std::intptr_t>(-1));

struct TOOLINFO {
    UINT cbSize = sizeof(TOOLINFO);
    UINT uFlags = 0;
    HWND hwnd = NULL_HWND;
    UINT_PTR uId = 0;
    RECT rect;
    char* lpszText = nullptr;
    LPARAM lParam = 0;
};

class CToolTipCtrl : public CWnd {
public:
    BOOL Create(CWnd* parent, DWORD style = 0);
    BOOL AddTool(CWnd* wnd, const char* text, const RECT* toolRect = nullptr, UINT_PTR toolId = 0);
    void Activate(BOOL activate);
    int SetMaxTipWidth(int width);
    void SetDelayTime(DWORD duration, int time);
    int GetDelayTime(DWORD duration) const;
    void RelayEvent(MSG* msg);
    void Pop();
    // The text shown now (empty when hidden).
    std::string GetShownText() const;
};
