// Window messages that the platform turns the toolkit's events into, their parameters, and the message-map
// entries and handler signatures for them.
//
//   message            handler                                          parameters
//   WM_CREATE          int OnCreate(LPCREATESTRUCT)                      -1 ends the creation
//   WM_PAINT           void OnPaint()                                   open a CPaintDC inside
//   WM_ERASEBKGND      BOOL OnEraseBkgnd(CDC*)                          TRUE: the background is done
//   WM_SIZE            void OnSize(UINT type, int cx, int cy)           SIZE_ type, client width and height
//   WM_MOVE            void OnMove(int x, int y)                        client origin (screen for a top-level
//                                                                       window, parent client for a child)
//   WM_SHOWWINDOW      void OnShowWindow(BOOL show, UINT status)
//   WM_ACTIVATE        void OnActivate(UINT state, CWnd* other, BOOL minimized)   WA_ state
//   WM_SETFOCUS        void OnSetFocus(CWnd* oldWnd)
//   WM_KILLFOCUS       void OnKillFocus(CWnd* newWnd)
//   WM_xBUTTONDOWN/UP/DBLCLK, WM_MOUSEMOVE
//                      void OnLButtonDown(UINT flags, CPoint point)     MK_ flags, client coordinates
//   WM_MOUSEWHEEL      BOOL OnMouseWheel(UINT flags, short delta, CPoint point)   screen coordinates
//   WM_KEYDOWN/UP      void OnKeyDown(UINT vk, UINT repeat, UINT flags) VK_ code; flags = HIWORD(lParam)
//   WM_CHAR            void OnChar(UINT ch, UINT repeat, UINT flags)    the character (a Unicode code point)
//   WM_CONTEXTMENU     void OnContextMenu(CWnd* wnd, CPoint point)      screen coordinates; (-1, -1) from the
//                                                                       keyboard
//   WM_HSCROLL/VSCROLL void OnVScroll(UINT code, UINT pos, CScrollBar*) SB_ code; null bar: the window's own
#pragma once

#include "platform/Geometry.h"
#include "platform/MessageMap.h"
#include "platform/WinTypes.h"

class CDC;
class CScrollBar;

constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
constexpr UINT WM_CONTEXTMENU = 0x007B;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_MEASUREITEM = 0x002C;
// Notices of system-wide changes; the toolkit never sends them, a window may still handle them.
constexpr UINT WM_WININICHANGE = 0x001A;
constexpr UINT WM_DEVMODECHANGE = 0x001B;
constexpr UINT WM_DISPLAYCHANGE = 0x007E;
constexpr UINT WM_DEVICECHANGE = 0x0219;
constexpr UINT WM_QUERYDRAGICON = 0x0037;

// WM_SIZE types.
constexpr UINT SIZE_RESTORED = 0;
constexpr UINT SIZE_MINIMIZED = 1;
constexpr UINT SIZE_MAXIMIZED = 2;

// WM_ACTIVATE states.
constexpr UINT WA_INACTIVE = 0;
constexpr UINT WA_ACTIVE = 1;
constexpr UINT WA_CLICKACTIVE = 2;

// Mouse-message key flags.
constexpr UINT MK_LBUTTON = 0x0001;
constexpr UINT MK_RBUTTON = 0x0002;
constexpr UINT MK_SHIFT = 0x0004;
constexpr UINT MK_CONTROL = 0x0008;
constexpr UINT MK_MBUTTON = 0x0010;
constexpr short WHEEL_DELTA = 120;

// Key-message flags (the high word of lParam).
constexpr UINT KF_EXTENDED = 0x0100;
constexpr UINT KF_ALTDOWN = 0x2000;
constexpr UINT KF_REPEAT = 0x4000;
constexpr UINT KF_UP = 0x8000;

// Scroll codes of WM_HSCROLL and WM_VSCROLL.
constexpr UINT SB_LINEUP = 0;
constexpr UINT SB_LINELEFT = 0;
constexpr UINT SB_LINEDOWN = 1;
constexpr UINT SB_LINERIGHT = 1;
constexpr UINT SB_PAGEUP = 2;
constexpr UINT SB_PAGELEFT = 2;
constexpr UINT SB_PAGEDOWN = 3;
constexpr UINT SB_PAGERIGHT = 3;
constexpr UINT SB_THUMBPOSITION = 4;
constexpr UINT SB_THUMBTRACK = 5;
constexpr UINT SB_TOP = 6;
constexpr UINT SB_LEFT = 6;
constexpr UINT SB_BOTTOM = 7;
constexpr UINT SB_RIGHT = 7;
constexpr UINT SB_ENDSCROLL = 8;

// Window-class styles (AfxRegisterWndClass).
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;

// A queued input message as PreTranslateMessage sees it.
struct MSG {
    HWND hwnd = NULL_HWND;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    POINT pt;  // the cursor in screen coordinates
};
using LPMSG = MSG*;

// What WM_CREATE carries.
struct CREATESTRUCT {
    void* lpCreateParams = nullptr;
    HWND hwndParent = NULL_HWND;
    UINT_PTR hMenu = 0;  // a child's control id
    int cy = 0;
    int cx = 0;
    int y = 0;
    int x = 0;
    LONG style = 0;
    const char* lpszName = nullptr;
    const char* lpszClass = nullptr;
    DWORD dwExStyle = 0;
};
using LPCREATESTRUCT = CREATESTRUCT*;

// Dispatches a message to its window's procedure (in the handling of the current event, Default() then
// reaches the toolkit). Returns what the procedure returns; 0 when the window is gone.
LRESULT DispatchMessage(const MSG* msg);
// Makes the character message of a key-down (posted to the same window, as on Windows).
// TRUE when the key gives a character.
BOOL TranslateMessage(const MSG* msg);

// Message-map entries for the messages above. CWnd declares every handler with its default behaviour
// (Default()), so a class may call the base handler.
#define KORLA_WND_FROM(value) CWnd::FromHandle(static_cast<HWND>(value))
#define ON_WM_CREATE() KORLA_WINDOW_ENTRY(WM_CREATE, *result = self->OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam)))
#define ON_WM_PAINT() KORLA_WINDOW_ENTRY(WM_PAINT, self->OnPaint())
#define ON_WM_ERASEBKGND()                                                                                             \
    KORLA_WINDOW_ENTRY(WM_ERASEBKGND, *result = self->OnEraseBkgnd(reinterpret_cast<CDC*>(wParam)))
#define ON_WM_MOVE()                                                                                                   \
    KORLA_WINDOW_ENTRY(WM_MOVE, self->OnMove(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))))
#define ON_WM_ACTIVATE()                                                                                               \
    KORLA_WINDOW_ENTRY(WM_ACTIVATE,                                                                                    \
                       self->OnActivate(LOWORD(wParam), KORLA_WND_FROM(lParam), HIWORD(wParam) != 0 ? TRUE : FALSE))
#define ON_WM_SETFOCUS() KORLA_WINDOW_ENTRY(WM_SETFOCUS, self->OnSetFocus(KORLA_WND_FROM(wParam)))
#define ON_WM_KILLFOCUS() KORLA_WINDOW_ENTRY(WM_KILLFOCUS, self->OnKillFocus(KORLA_WND_FROM(wParam)))
#define KORLA_MOUSE_ENTRY(message, memberFxn)                                                                          \
    KORLA_WINDOW_ENTRY(message, self->memberFxn(static_cast<UINT>(wParam), CPoint(lParam)))
#define ON_WM_LBUTTONDOWN() KORLA_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() KORLA_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() KORLA_MOUSE_ENTRY(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() KORLA_MOUSE_ENTRY(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() KORLA_MOUSE_ENTRY(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() KORLA_MOUSE_ENTRY(WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() KORLA_MOUSE_ENTRY(WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MBUTTONUP() KORLA_MOUSE_ENTRY(WM_MBUTTONUP, OnMButtonUp)
#define ON_WM_MOUSEMOVE() KORLA_MOUSE_ENTRY(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_MOUSEWHEEL()                                                                                             \
    KORLA_WINDOW_ENTRY(WM_MOUSEWHEEL, *result = self->OnMouseWheel(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), \
                                                                   CPoint(lParam)))
#define KORLA_KEY_ENTRY(message, memberFxn)                                                                            \
    KORLA_WINDOW_ENTRY(message, self->memberFxn(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)))
#define ON_WM_KEYDOWN() KORLA_KEY_ENTRY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() KORLA_KEY_ENTRY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() KORLA_KEY_ENTRY(WM_CHAR, OnChar)
#define ON_WM_CONTEXTMENU()                                                                                            \
    KORLA_WINDOW_ENTRY(WM_CONTEXTMENU, self->OnContextMenu(KORLA_WND_FROM(wParam), CPoint(lParam)))
// Never sent: the system colours are fixed (see GetSysColor).
#define ON_WM_SYSCOLORCHANGE() KORLA_WINDOW_ENTRY(WM_SYSCOLORCHANGE, self->OnSysColorChange())
#define ON_WM_HSCROLL()                                                                                                \
    KORLA_WINDOW_ENTRY(WM_HSCROLL, self->OnHScroll(LOWORD(wParam), HIWORD(wParam), ScrollBarFromHandle(lParam)))
#define ON_WM_VSCROLL()                                                                                                \
    KORLA_WINDOW_ENTRY(WM_VSCROLL, self->OnVScroll(LOWORD(wParam), HIWORD(wParam), ScrollBarFromHandle(lParam)))

// The scroll-bar control behind a scroll message's lParam; null for a window's own scroll bars.
CScrollBar* ScrollBarFromHandle(LPARAM lParam);
