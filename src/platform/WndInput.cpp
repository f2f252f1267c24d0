// CWnd's part of the event bridge, custom windows and drawing: default handlers of the bridged messages,
// CreateEx with window classes by name, reflected notifications, client DCs and window fonts.
#include "platform/DC.h"
#include "platform/Messages.h"
#include "platform/Notifications.h"
#include "platform/ScrollBar.h"
#include "platform/WindowClasses.h"
#include "platform/WindowMessages.h"
#include "platform/Wnd.h"
#include "platform/detail/DCInternal.h"
#include "platform/detail/EventBridge.h"
#include "platform/detail/Frame.h"
#include "platform/detail/WidgetBase.h"
#include "platform/detail/WindowHandles.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QString>
#include <QWidget>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Guards the class table and the name texts in AfxRegisterWndClass. WindowClasses does not lock by
// itself, so its callers take this first; the mutex is not recursive, so code holding it must not
// call FindWindowClass.
std::mutex g_classesLock;
// The map is built on the first call, so a class registered during static initialization already
// finds it ready.
std::map<std::string, WindowClassInfo>& WindowClasses()
{
    static std::map<std::string, WindowClassInfo> classes;
    return classes;
}

// Registration and lookup both go through this lower-cased key, which makes class names match
// regardless of case.
std::string ClassKey(const char* name)
{
    return QString::fromUtf8(name).toLower().toStdString();
}

// Copies the entry out while the lock is held, so the caller can use it after the lock is
// released. On a miss, info is left untouched.
bool FindWindowClass(const char* name, WindowClassInfo& info)
{
    std::lock_guard<std::mutex> guard(g_classesLock);
    auto it = WindowClasses().find(ClassKey(name));
    if (it == WindowClasses().end())
        return false;
    info = it->second;
    return true;
}

WindowClassInfo InfoOf(UINT style, HBRUSH background)
{
    WindowClassInfo info;
    info.style = style;
    // A background is a system colour index plus one, which leaves 0 free to mean none: 1 selects
    // colour 0, and COLOR_INFOBK + 1 is the largest value accepted. The colour is looked up here
    // and stored, so a later change of the system colours does not reach the entry until the class
    // is registered again.
    if (background > 0 && background <= static_cast<HBRUSH>(COLOR_INFOBK + 1)) {
        info.hasBackground = true;
        info.background = GetSysColor(static_cast<int>(background) - 1);
    }
    return info;
}

// Owns the DCs handed out by GetDC until ReleaseDC. Neither this list nor the font map has a lock;
// they rely on the GUI-thread rule for CWnd members.
std::vector<std::unique_ptr<CDC>> g_windowDCs;
std::unordered_map<HWND, std::unique_ptr<CFont>> g_windowFonts;

}  // namespace

const char* AfxRegisterWndClass(UINT classStyle, HCURSOR, HBRUSH background, HICON)
{
    // Entries are never erased and map nodes do not move, so each returned pointer stays valid
    // until the program's statics are destroyed.
    static std::map<std::string, std::string> names;  // the texts handed out
    // The name is derived from the style and background alone: style 3 with background 6 ends in
    // ":3:6". Registering the same pair again refreshes the entry and returns the same pointer.
    // The cursor and icon are ignored.
    std::string name = "KorlaWnd:" + std::to_string(classStyle) + ":" + std::to_string(background);
    std::lock_guard<std::mutex> guard(g_classesLock);
    WindowClasses()[ClassKey(name.c_str())] = InfoOf(classStyle, background);
    return names.emplace(name, name).first->second.c_str();
}

BOOL CWnd::CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, void* param)
{
    bool child = (style & WS_CHILD) != 0;
    // A child goes into its parent's client widget (the parent may carry bars); an owned window to the parent.
    QWidget* parentWidget = parent ? parent->GetWidget() : nullptr;
    if (child && parentWidget != nullptr)
        parentWidget = ClientAreaOf(parentWidget);
    // These refusals come before any widget is made, so there is nothing to free. An object holds
    // one window at a time, and only a top-level window can do without a parent widget.
    if (m_hWnd != NULL_HWND || className == nullptr || (child && parentWidget == nullptr))
        return FALSE;
    std::string text = windowName ? windowName : "";
    QWidget* widget = nullptr;
    WindowClassInfo info;
    // Control classes are tried for children only, and first, so for a child they win over a
    // registered class of the same name.
    if (const ControlClass* controlClass = FindControlClass(className); controlClass != nullptr && child) {
        widget = controlClass->createWidget(parentWidget, style, text);
    } else if (FindWindowClass(className, info)) {
        widget = CreateCustomWindowWidget(parentWidget, child, info);
        SetWidgetStyle(widget, style);
        if (auto* textWidget = dynamic_cast<WindowTextWidget*>(widget))
            textWidget->SetWindowText(text);
    } else {
        return FALSE;
    }
    if (child)
        SetWidgetControlId(widget, static_cast<int>(id));
    // An inverted rectangle gives an empty widget: left 50 and right 20 make width 0, not -30. The
    // CREATESTRUCT below still carries the raw difference, -30.
    widget->setGeometry(rect.left, rect.top, std::max(0, static_cast<int>(rect.right - rect.left)),
                        std::max(0, static_cast<int>(rect.bottom - rect.top)));
    // A combo box's rectangle reaches down over its open list, as in a dialog template: it shows one line.
    if (qobject_cast<QComboBox*>(widget) != nullptr)
        widget->resize(widget->width(), widget->sizeHint().height());
    widget->setEnabled((style & WS_DISABLED) == 0);
    // Until AttachWidget succeeds the widget belongs to this function, hence the delete on
    // failure.
    if (!AttachWidget(widget)) {
        delete widget;
        return FALSE;
    }
    // Kept in a local because a WM_CREATE handler may destroy the window, and the object may even
    // delete itself in PostNcDestroy. After SendMessage, no member may be touched until
    // IsWindow(self) has confirmed the window.
    HWND self = m_hWnd;
    PreSubclassWindow();
    CREATESTRUCT create;
    create.lpCreateParams = param;
    create.hwndParent = parent ? parent->GetSafeHwnd() : NULL_HWND;
    // The menu field carries the control id, for top-level windows too.
    create.hMenu = id;
    create.x = rect.left;
    create.y = rect.top;
    create.cx = rect.right - rect.left;
    create.cy = rect.bottom - rect.top;
    create.style = static_cast<LONG>(style);
    // This is the caller's own pointer and may be null, unlike text. The whole structure lives on
    // this stack frame, so a handler must not keep its address.
    create.lpszName = windowName;
    create.lpszClass = className;
    create.dwExStyle = exStyle;
    LRESULT created = SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&create));
    if (!IsWindow(self))
        return FALSE;
    if (created == -1) {
        DestroyWindow();
        return FALSE;
    }
    // A child that WM_CREATE showed or hid itself (ShowWindow) stays so; otherwise its style decides.
    if (child && (style & WS_VISIBLE))
        widget->show();
    else if (child && !widget->testAttribute(Qt::WA_WState_ExplicitShowHide))
        widget->hide();
    else if (!child && (style & WS_VISIBLE))
        widget->show();
    return TRUE;
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

BOOL CWnd::HandlesMessage(UINT message) const
{
    return FindMessageEntry(GetMessageMap(), message) != nullptr ? TRUE : FALSE;
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    MessageEntryKind kind = MessageEntryKind::ReflectCommand;
    UINT code = 0;
    if (message == WM_COMMAND) {
        // The high word of WM_COMMAND's wParam is the notification code: 0x030003E9 gives code
        // 0x0300, and the low word 0x03E9 is the control id.
        code = HIWORD(wParam);
    } else if (message == WM_NOTIFY) {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header == nullptr)
            return FALSE;
        kind = MessageEntryKind::ReflectNotify;
        code = header->code;
    } else {
        return FALSE;
    }
    const MessageMapEntry* entry = FindCommandEntry(GetMessageMap(), kind, code, 0);
    if (entry == nullptr)
        return FALSE;
    BOOL taken = FALSE;
    LRESULT ignored = 0;
    // The WPARAM slot carries the address of taken, through which the handler reports whether it
    // took the notification. It starts FALSE, so if nothing is written there the parent still sees
    // the message.
    entry->handler(this, reinterpret_cast<WPARAM>(&taken), lParam, static_cast<UINT>(GetDlgCtrlID()),
                   result ? result : &ignored);
    return taken;
}

BOOL CWnd::ReflectToChild(HWND child, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    CWnd* control = child != NULL_HWND ? CWnd::FromHandle(child) : nullptr;
    // A handle without a CWnd object, or this window's own handle, reflects nothing and leaves the
    // notification to the caller.
    if (control == nullptr || control == this)
        return FALSE;
    return control->OnChildNotify(message, wParam, lParam, result);
}

void CWnd::InvalidateRect(const RECT* rect, BOOL erase)
{
    InvalidateWindowPicture(GetWidget(), rect, erase != FALSE);
}

CDC* CWnd::GetDC()
{
    if (GetWidget() == nullptr)
        return nullptr;
    // Every call adds a new DC, which stays in the list until it is released. The list holds
    // pointers, so its growth does not move DCs already handed out.
    g_windowDCs.push_back(std::make_unique<CClientDC>(this));
    return g_windowDCs.back().get();
}

int CWnd::ReleaseDC(CDC* dc)
{
    // The search is by DC alone, not by window, so any CWnd can release it. Null or an unknown DC
    // gives 0.
    for (auto it = g_windowDCs.begin(); it != g_windowDCs.end(); ++it) {
        if (it->get() == dc) {
            g_windowDCs.erase(it);
            return 1;
        }
    }
    return 0;
}

CFont* CWnd::GetFont() const
{
    QWidget* widget = GetWidget();
    if (widget == nullptr)
        return nullptr;
    HWND hwnd = m_hWnd;
    LOGFONT logFont = LogFontFromFont(widget->font());
    auto& slot = g_windowFonts[hwnd];
    if (slot) {
        slot->m_logFont = logFont;  // the same object each time: an earlier answer stays valid
        return slot.get();
    }
    slot = std::make_unique<CFont>();
    slot->CreateFontIndirect(&logFont);
    // Connected only when the font is first made, since later calls return above. It frees the
    // CFont with the widget, ending the life of pointers handed out; the handle is captured by
    // value because this CWnd may be gone by then.
    QObject::connect(widget, &QObject::destroyed, [hwnd]() { g_windowFonts.erase(hwnd); });
    return slot.get();
}

void CWnd::SetFont(CFont* font, BOOL redraw)
{
    QWidget* widget = GetWidget();
    if (widget == nullptr || font == nullptr || !font->GetSafeHandle())
        return;
    // A CFont that GetFont returned earlier shows the new description only after the next GetFont
    // call.
    widget->setFont(FontFromLogFont(font->m_logFont));
    if (redraw)
        widget->update();
}

CScrollBar* ScrollBarFromHandle(LPARAM lParam)
{
    // Null when the handle has no CWnd or its object is not a CScrollBar.
    return dynamic_cast<CScrollBar*>(CWnd::FromHandle(static_cast<HWND>(lParam)));
}

SHORT GetKeyState(int vk)
{
    // The modifiers are queried from the system now, while the mouse buttons are those known from
    // the events Qt has received so far.
    Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers();
    Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
    bool down = false;
    switch (static_cast<UINT>(vk)) {
    case VK_SHIFT:
        down = modifiers & Qt::ShiftModifier;
        break;
    case VK_CONTROL:
        down = modifiers & Qt::ControlModifier;
        break;
    case VK_MENU:
        down = modifiers & Qt::AltModifier;
        break;
    case VK_LBUTTON:
        down = buttons & Qt::LeftButton;
        break;
    case VK_RBUTTON:
        down = buttons & Qt::RightButton;
        break;
    case VK_MBUTTON:
        down = buttons & Qt::MiddleButton;
        break;
    default:
        break;
    }
    // 0x8000 is the sign bit of a SHORT, so both "< 0" and "& 0x8000" detect a held key. The low
    // toggle bit is never set, and keys outside the switch read as up.
    return down ? static_cast<SHORT>(0x8000) : 0;
}

BOOL GetCursorPos(POINT* point)
{
    if (point == nullptr)
        return FALSE;
    QPoint at = QCursor::pos();
    *point = POINT{at.x(), at.y()};
    return TRUE;
}

SHORT GetAsyncKeyState(int vk)
{
    // Gives the held state only; there is no bit for a press since the last call.
    return GetKeyState(vk);
}

// Default handlers: the default handling of the message being handled.
int CWnd::OnCreate(CREATESTRUCT*)
{
    // A result of -1 makes CreateEx destroy the new window.
    return static_cast<int>(Default());
}
void CWnd::OnPaint()
{
    Default();
}
BOOL CWnd::OnEraseBkgnd(CDC*)
{
    return static_cast<BOOL>(Default());
}
void CWnd::OnMove(int, int)
{
    Default();
}
void CWnd::OnActivate(UINT, CWnd*, BOOL)
{
    Default();
}
void CWnd::OnSetFocus(CWnd*)
{
    Default();
}
void CWnd::OnKillFocus(CWnd*)
{
    Default();
}
void CWnd::OnLButtonDown(UINT, CPoint)
{
    // The arguments are not forwarded: Default works on the message being handled, so a derived
    // handler that calls this with a changed point does not alter the default handling.
    Default();
}
void CWnd::OnLButtonUp(UINT, CPoint)
{
    Default();
}
void CWnd::OnLButtonDblClk(UINT, CPoint)
{
    Default();
}
void CWnd::OnRButtonDown(UINT, CPoint)
{
    Default();
}
void CWnd::OnRButtonUp(UINT, CPoint)
{
    Default();
}
void CWnd::OnRButtonDblClk(UINT, CPoint)
{
    Default();
}
void CWnd::OnMButtonDown(UINT, CPoint)
{
    Default();
}
void CWnd::OnMButtonUp(UINT, CPoint)
{
    Default();
}
void CWnd::OnMouseMove(UINT, CPoint)
{
    Default();
}
BOOL CWnd::OnMouseWheel(UINT, short, CPoint)
{
    return static_cast<BOOL>(Default());
}
void CWnd::OnKeyDown(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnKeyUp(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnChar(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnContextMenu(CWnd*, CPoint)
{
    Default();
}
void CWnd::OnHScroll(UINT, UINT, CScrollBar*)
{
    Default();
}
void CWnd::OnVScroll(UINT, UINT, CScrollBar*)
{
    Default();
}
void CWnd::OnSysColorChange()
{
    Default();
}
