// CWnd: a window of the platform layer. It owns a QWidget (or is bound to a control's widget) and is
// reached by its handle, a number that looks up nothing once the window is gone.
#pragma once

#include "platform/ControlFactory.h"
#include "platform/Geometry.h"
#include "platform/MessageMap.h"
#include "platform/Messages.h"
#include "platform/WinTypes.h"
#include "platform/WindowTimers.h"

#include <atomic>
#include <memory>
#include <string>

class CMenu;
class QWidget;
class CDC;
class CFont;
class CScrollBar;
struct MSG;
struct CREATESTRUCT;
struct IconResource;
using HICON = const IconResource*;

// SetWindowPos flags.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
// Extended style of a top-level window kept above the others.
constexpr DWORD WS_EX_TOPMOST = 0x00000008;

class CWnd {
public:
    CWnd();
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // Read by worker threads (a box's owner, a post to the main window) while the GUI thread may clear it.
    std::atomic<HWND> m_hWnd{NULL_HWND};

    // Any thread. Worker threads reach windows only by handle (PostMessage, SendMessage); every other member
    // is for the GUI thread, and on a worker it is refused (reported in debug builds).
    HWND GetSafeHwnd() const { return m_hWnd; }
    static CWnd* FromHandle(HWND hwnd);
    // The Qt widget behind the window; null when there is no window (or on a worker thread).
    QWidget* GetWidget() const;

    // Creates a child control of a registered control class ("Button", "Edit", ...) inside parent.
    BOOL Create(const char* className, const char* windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Makes this object the window of the parent's control id (the same handle; the parent's own wrapper retires).
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    // Binds this object to a new widget as a new window; the widget is deleted when the window is destroyed.
    BOOL AttachWidget(QWidget* widget);
    // Takes over an existing window (its former CWnd object keeps no handle).
    BOOL AttachHandle(HWND hwnd);
    // Sends WM_DESTROY to the window and its children, frees their handles and deletes the widget.
    virtual BOOL DestroyWindow();
    // Creates a window of a control class ("Edit", ...) or of a window class registered by name
    // (AfxRegisterWndClass): a child when style has WS_CHILD, else a top-level window owned by parent.
    // Calls PreSubclassWindow, then sends WM_CREATE; a handler answering -1 destroys the window (FALSE).
    BOOL CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id, void* param = nullptr);

    // Called with each key and mouse message for this window or one of its children before it is dispatched,
    // innermost window first; TRUE takes the message (it is not dispatched and the toolkit does not see it).
    virtual BOOL PreTranslateMessage(MSG* msg);

    // Messages.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    int MessageBox(const char* text, const char* caption = nullptr, UINT type = MB_OK);

    // State.
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL ShowWindow(int showCommand);
    BOOL IsWindowVisible() const;
    DWORD GetStyle() const;
    // WS_EX_TOPMOST for a top-level window kept above the others.
    DWORD GetExStyle() const;
    // The window's big (TRUE) or small icon; a top-level window shows the icon in its title bar. Returns the icon
    // set before (null: none).
    HICON SetIcon(HICON icon, BOOL bigIcon);
    HICON GetIcon(BOOL bigIcon) const;
    // Changes the style bits; a top-level window follows WS_THICKFRAME (sizing) and WS_MAXIMIZEBOX.
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    void SetWindowText(const char* text);
    void SetWindowText(const std::string& text) { SetWindowText(text.c_str()); }
    void GetWindowText(std::string& text) const;
    std::string GetWindowText() const;
    int GetWindowTextLength() const;

    // Geometry: a top-level window in screen coordinates, a child in its parent's client coordinates.
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(const RECT& rect, BOOL repaint = TRUE);
    // insertAfter &wndTopMost keeps a top-level window above the others (a child ignores it); other
    // insertAfter values leave the order alone.
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    static const CWnd wndTopMost;
    void GetWindowRect(RECT* rect) const;
    void GetClientRect(RECT* rect) const;
    void ClientToScreen(POINT* point) const;
    void ClientToScreen(RECT* rect) const;
    void ScreenToClient(POINT* point) const;
    void ScreenToClient(RECT* rect) const;
    void CenterWindow(CWnd* alternateOwner = nullptr);
    void UpdateWindow();
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(const RECT* rect, BOOL erase = TRUE);

    // Drawing outside WM_PAINT: a client DC of the window (see CClientDC); give it back with ReleaseDC.
    CDC* GetDC();
    int ReleaseDC(CDC* dc);
    // The window's font as a CFont the window keeps; SetFont gives the window a copy of font's description.
    CFont* GetFont() const;
    void SetFont(CFont* font, BOOL redraw = TRUE);

    // Timers: WM_TIMER with the id (or proc) until killed. 0 when there is no window.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr);
    BOOL KillTimer(UINT_PTR id);

    // Frame (defined in Menu.cpp): the window's menu bar; bars never change the client area.
    BOOL SetMenu(CMenu* menu);
    CMenu* GetMenu() const;
    void DrawMenuBar();
    void RepositionBars(UINT firstId, UINT lastId, UINT leftOverId);

    // Relations and focus.
    CWnd* GetParent() const;
    CWnd* GetDlgItem(int id) const;
    int GetDlgCtrlID() const;
    CWnd* SetFocus();
    static CWnd* GetFocus();
    BOOL IsChild(const CWnd* wnd) const;

    // Dialog items.
    void SetDlgItemText(int id, const char* text);
    void SetDlgItemText(int id, const std::string& text) { SetDlgItemText(id, text.c_str()); }
    int GetDlgItemText(int id, std::string& text) const;
    void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
    UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;
    void CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    void CheckRadioButton(int firstId, int lastId, int checkId);
    int GetCheckedRadioButton(int firstId, int lastId) const;

    // Platform: called when the window behind this object is gone.
    void DetachHandle();
    // Platform: whether the window's message map has an entry for message.
    BOOL HandlesMessage(UINT message) const;

protected:
    static const MessageMap* GetThisMessageMap();
    virtual const MessageMap* GetMessageMap() const;

    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Runs the default handling of the message being handled now.
    LRESULT Default();
    // Called after the window is gone; the object may delete itself here.
    virtual void PostNcDestroy() {}
    // Called when this object takes over a window (SubclassDlgItem, DDX_Control, CreateEx) before any
    // message of the window reaches it.
    virtual void PreSubclassWindow() {}
    // A notification of this control, reflected by its parent (ON_NOTIFY_REFLECT, ON_CONTROL_REFLECT).
    // TRUE when the control took it; the parent's own map then does not see it.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // Gives a control's notification to the control first; TRUE when it took it.
    BOOL ReflectToChild(HWND child, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

    // Default handlers the message-map entries fall back to.
    void OnTimer(UINT_PTR id);
    void OnDestroy();
    void OnClose();
    void OnSize(UINT type, int cx, int cy);
    void OnShowWindow(BOOL show, UINT status);
    int OnCreate(CREATESTRUCT* createStruct);
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnMove(int x, int y);
    void OnActivate(UINT state, CWnd* other, BOOL minimized);
    void OnSetFocus(CWnd* oldWnd);
    void OnKillFocus(CWnd* newWnd);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnRButtonDown(UINT flags, CPoint point);
    void OnRButtonUp(UINT flags, CPoint point);
    void OnRButtonDblClk(UINT flags, CPoint point);
    void OnMButtonDown(UINT flags, CPoint point);
    void OnMButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    void OnKeyDown(UINT vk, UINT repeat, UINT flags);
    void OnKeyUp(UINT vk, UINT repeat, UINT flags);
    void OnChar(UINT ch, UINT repeat, UINT flags);
    void OnContextMenu(CWnd* wnd, CPoint point);
    void OnHScroll(UINT code, UINT pos, CScrollBar* scrollBar);
    void OnVScroll(UINT code, UINT pos, CScrollBar* scrollBar);
    void OnSysColorChange();

    // Destroys the window; its widget is deleted now, or after the running handlers when deleteNow is false.
    BOOL DestroyWindowNow(bool deleteNow);

private:
    static void DestroyWindowTree(QWidget* widget);

    // The widget, watched so that a widget Qt deleted reads as null; defined in Wnd.cpp.
    struct WidgetRef;
    std::unique_ptr<WidgetRef> m_widget;
};
