/*
 * Implements CWnd over Qt widgets: an object holds a handle and a guarded widget pointer, and
 * methods fetch the widget through GetWidget() and do without it when it is null. A message enters
 * at WindowProc, goes through OnWndMsg to a map handler, OnCommand or OnNotify, and falls to
 * DefWindowProc when none takes it. A stack of the messages in handling lets Default() repeat the
 * current one. Destruction first sends WM_DESTROY through the whole tree, then unregisters the
 * handles from the children up, and deletes the widget at once or later, depending on whether a
 * handler is running.
 */
#include "platform/Wnd.h"

#include "platform/App.h"
#include "platform/ControlFactory.h"
#include "platform/Diagnostics.h"
#include "platform/Format.h"
#include "platform/Messages.h"
#include "platform/Prompts.h"
#include "platform/detail/EventBridge.h"
#include "platform/detail/Frame.h"
#include "platform/detail/WidgetBase.h"
#include "platform/detail/WindowHandles.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The messages being handled, innermost last, for Default(). GUI thread only.
struct HandledMessage {
    const CWnd* wnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<HandledMessage> g_handled;

// Lists parents before their children. A widget without a handle adds nothing itself, but the
// search still goes through it, so windows nested inside it are found.
void CollectWindows(QWidget* widget, std::vector<HWND>& handles)
{
    HWND hwnd = HandleOfWidget(widget);
    if (hwnd != NULL_HWND)
        handles.push_back(hwnd);
    for (QObject* child : widget->children()) {
        if (auto* childWidget = qobject_cast<QWidget*>(child))
            CollectWindows(childWidget, handles);
    }
}

// Win32 rectangles exclude their right and bottom edges, while QRect::right() is left + width - 1.
// The edges are therefore computed from the size: left 10 and width 5 give right 15, not 14.
RECT ToRect(const QRect& rect)
{
    return RECT{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

// Windows' rule for numbers in dialog items: optional blanks, an optional minus sign when signed, digits,
// optional blanks; nothing else.
bool ParseDialogInt(const std::string& text, bool isSigned, UINT& value)
{
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    // When unsigned, a minus sign is left in place and fails the digit test below.
    if (isSigned && *p == '-') {
        negative = true;
        ++p;
    }
    // strtoull would itself skip blanks and accept a sign, so the first character must be a digit
    // before it is called.
    if (*p < '0' || *p > '9')
        return false;
    char* end = nullptr;
    // Cleared first because strtoull sets errno only on failure; this is how a number too large
    // for 64 bits is noticed.
    errno = 0;
    unsigned long long magnitude = std::strtoull(p, &end, 10);
    if (errno != 0)
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0')
        return false;
    if (isSigned) {
        // The negative range reaches one further: -2147483648 is accepted, 2147483648 is not.
        if (magnitude > (negative ? 2147483648ULL : 2147483647ULL))
            return false;
        long long signedValue = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
        // A signed result is passed back as its bit pattern: -1 becomes 4294967295, and the caller
        // casts it back to int.
        value = static_cast<UINT>(static_cast<int>(signedValue));
        return true;
    }
    if (magnitude > 0xFFFFFFFFULL)
        return false;
    value = static_cast<UINT>(magnitude);
    return true;
}

}  // namespace

// Searches the class's own entries before those of its bases, so a derived class's entry hides the
// base's; within one map the first match wins.
const MessageMapEntry* FindMessageEntry(const MessageMap* map, UINT message)
{
    for (; map != nullptr; map = map->base ? map->base() : nullptr) {
        for (const MessageMapEntry* e = map->entries; e->kind != MessageEntryKind::End; ++e) {
            if (e->kind == MessageEntryKind::Window && e->message == message)
                return e;
            // A registered message gets its number at run time, so the entry points to a variable.
            // A zero there counts as not registered and must not match message 0.
            if (e->kind == MessageEntryKind::Registered && e->registered != nullptr && *e->registered != 0 &&
                *e->registered == message)
                return e;
        }
    }
    return nullptr;
}

// Searches in the same order as FindMessageEntry. The id range includes both ends: an entry from
// 100 to 109 takes 109 but not 110.
const MessageMapEntry* FindCommandEntry(const MessageMap* map, MessageEntryKind kind, UINT code, UINT id)
{
    for (; map != nullptr; map = map->base ? map->base() : nullptr) {
        for (const MessageMapEntry* e = map->entries; e->kind != MessageEntryKind::End; ++e) {
            if (e->kind == kind && e->code == code && id >= e->firstId && id <= e->lastId)
                return e;
        }
    }
    return nullptr;
}

// QPointer clears itself when Qt deletes the widget, so GetWidget() then gives null even if m_hWnd
// still holds a handle.
struct CWnd::WidgetRef {
    QPointer<QWidget> widget;
};

CWnd::CWnd() : m_widget(std::make_unique<WidgetRef>()) {}

// The derived part of the object is gone by now, so virtual calls made during this destruction end
// in CWnd's own versions. A class that must see WM_DESTROY or PostNcDestroy has to destroy its
// window before this point.
CWnd::~CWnd()
{
    if (m_hWnd != NULL_HWND)
        DestroyWindowNow(HandlerDepth() == 0);
}

const MessageMap* CWnd::GetThisMessageMap()
{
    // The end of the chain of maps: no base, and only the End entry that the search loops need to
    // stop at.
    static const MessageMapEntry entries[] = {{MessageEntryKind::End, 0, 0, 0, 0, nullptr, nullptr}};
    static const MessageMap map = {nullptr, entries};
    return &map;
}

const MessageMap* CWnd::GetMessageMap() const
{
    return GetThisMessageMap();
}

CWnd* CWnd::FromHandle(HWND hwnd)
{
    if (!CheckGuiThread("CWnd::FromHandle"))
        return nullptr;
    return LookupWindow(hwnd);
}

QWidget* CWnd::GetWidget() const
{
    // The handle is tested first, so an object without a window gives null without going through
    // the thread check.
    if (m_hWnd == NULL_HWND || !CheckGuiThread("Window access"))
        return nullptr;
    return m_widget->widget.data();
}

BOOL CWnd::Create(const char* className, const char* windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // WS_CHILD is added whatever style is passed; a window without it has to come from CreateEx.
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id);
}

// Moves an existing control's window to this object; the object that held it before loses its
// window in AttachHandle.
BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    CWnd* item = parent ? parent->GetDlgItem(static_cast<int>(id)) : nullptr;
    if (item == nullptr)
        return FALSE;
    // Success must be reported here, because AttachHandle refuses an object that already has a
    // window.
    if (item == this)
        return TRUE;
    return AttachHandle(item->m_hWnd);
}

// Registers a new handle for the widget, whereas AttachHandle takes over a handle that exists
// already. Neither accepts an object that has a window.
BOOL CWnd::AttachWidget(QWidget* widget)
{
    if (m_hWnd != NULL_HWND || widget == nullptr)
        return FALSE;
    m_widget->widget = widget;
    m_hWnd = RegisterWindowHandle(this, widget);
    AssignCreationOrder(widget);
    return m_hWnd != NULL_HWND ? TRUE : FALSE;
}

BOOL CWnd::AttachHandle(HWND hwnd)
{
    QWidget* widget = LookupWidget(hwnd);
    if (m_hWnd != NULL_HWND || widget == nullptr)
        return FALSE;
    // The previous object must let go first; otherwise two objects would hold the handle, and the
    // destructor of the old one would destroy the window that now belongs to this one.
    if (CWnd* previous = LookupWindow(hwnd); previous != nullptr && previous != this)
        previous->DetachHandle();
    RebindWindowHandle(hwnd, this);
    m_widget->widget = widget;
    m_hWnd = hwnd;
    // Called last, when handle and widget are both set, so an override can already use the window.
    PreSubclassWindow();
    return TRUE;
}

// Forgets the window without destroying it. The handle table is not touched here; AttachHandle
// rebinds the entry itself.
void CWnd::DetachHandle()
{
    m_hWnd = NULL_HWND;
    m_widget->widget.clear();
}

BOOL CWnd::DestroyWindow()
{
    if (!CheckGuiThread("DestroyWindow"))
        return FALSE;
    return DestroyWindowNow(HandlerDepth() == 0);
}

// The handles are gone when this returns in either case; only the deletion of the widget can be
// put off.
BOOL CWnd::DestroyWindowNow(bool deleteNow)
{
    QWidget* widget = GetWidget();
    if (widget == nullptr)
        return FALSE;
    DestroyWindowTree(widget);  // this object may be gone from here on (PostNcDestroy)
    if (deleteNow) {
        delete widget;
    } else {
        // A handler of this window or of a child may still be running: the widget goes when it is done.
        widget->hide();
        widget->deleteLater();
    }
    return TRUE;
}

void CWnd::DestroyWindowTree(QWidget* widget)
{
    // Collected before any handler runs, because a WM_DESTROY handler may change the children
    // while they would be walked.
    std::vector<HWND> handles;
    CollectWindows(widget, handles);
    // Parents hear of it before their children, and no handle has been unregistered yet, so a
    // parent's handler can still read its controls.
    for (HWND hwnd : handles)
        DispatchToWindow(hwnd, WM_DESTROY, 0, 0);
    CWnd* mainWnd = AfxGetMainWnd();
    for (auto it = handles.rbegin(); it != handles.rend(); ++it) {
        // Looked up before the handle is unregistered, and only now, since a handler or an earlier
        // PostNcDestroy may have deleted the object in the meantime.
        CWnd* wnd = LookupWindow(*it);
        UnregisterWindowHandle(*it);
        if (wnd == nullptr)
            continue;
        // Losing the main window ends the message loop, with exit code 0.
        if (wnd == mainWnd)
            PostQuitMessage(0);
        // The last use of wnd, as an override may delete the object here.
        wnd->PostNcDestroy();
    }
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A message sent from inside a handler puts its own entry on top; the pop afterwards makes the
    // outer message current again for Default().
    g_handled.push_back(HandledMessage{this, message, wParam, lParam});
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    g_handled.pop_back();  // no member of this object is touched after the handler: it may be gone
    return result;
}

// TRUE means handled, with *result set; FALSE lets WindowProc go on to the default. Commands and
// notifications are found by control id and code, so they branch off before the lookup by message
// number, and a plain Window entry for them would not be reached.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        *result = 0;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        LRESULT notifyResult = 0;
        if (!OnNotify(wParam, lParam, &notifyResult))
            return FALSE;
        *result = notifyResult;
        return TRUE;
    }
    const MessageMapEntry* entry = FindMessageEntry(GetMessageMap(), message);
    if (entry == nullptr)
        return FALSE;
    // A handler that returns nothing leaves this at 0, which is then the answer to the message.
    LRESULT handlerResult = 0;
    entry->handler(this, wParam, lParam, 0, &handlerResult);
    *result = handlerResult;
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The low word holds the id and the high word the notification code: 0x00020065 is code 2 from
    // id 101.
    UINT id = LOWORD(wParam);
    UINT code = HIWORD(wParam);
    // A control gets its own command first, and this window's map is searched only if the control
    // does not take it. With lParam 0 there is no control to ask.
    if (lParam != 0 && ReflectToChild(static_cast<HWND>(lParam), WM_COMMAND, wParam, lParam, nullptr))
        return TRUE;
    const MessageMapEntry* entry = FindCommandEntry(GetMessageMap(), MessageEntryKind::Command, code, id);
    if (entry == nullptr)
        return FALSE;
    // OnWndMsg answers 0 for a handled command, whatever the handler stores here.
    LRESULT ignored = 0;
    entry->handler(this, wParam, lParam, id, &ignored);
    return TRUE;
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header == nullptr)
        return FALSE;
    UINT id = static_cast<UINT>(header->idFrom);
    // Reflected first, as in OnCommand, but with the result passed along, because the sender of a
    // notification receives the answer.
    if (ReflectToChild(header->hwndFrom, WM_NOTIFY, wParam, lParam, result))
        return TRUE;
    const MessageMapEntry* entry = FindCommandEntry(GetMessageMap(), MessageEntryKind::Notify, header->code, id);
    if (entry == nullptr)
        return FALSE;
    entry->handler(this, wParam, lParam, id, result);
    return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // When the bridge takes the message its result is final; the switch covers only messages it
    // leaves.
    if (LRESULT bridged = 0; RunBridgedDefault(m_hWnd, message, wParam, lParam, &bridged))
        return bridged;
    switch (message) {
    case WM_CLOSE:
        // Destroying is merely the default: a handler that takes WM_CLOSE without calling
        // Default() skips it.
        DestroyWindow();
        return 0;
    case WM_SETTEXT:
        SetWindowText(reinterpret_cast<const char*>(lParam));
        return TRUE;
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<char*>(lParam);
        if (buffer == nullptr || wParam == 0)
            return 0;
        std::string text = GetWindowText();
        CopyText(buffer, wParam, text.c_str());
        // Measured in the buffer after the copy, so the answer is the length that arrived there,
        // not that of the full text.
        return static_cast<LRESULT>(std::strlen(buffer));
    }
    default:
        return 0;
    }
}

// Repeats the default for the innermost message in handling. Gives 0 when there is none or when it
// belongs to another window, so a call from outside a handler does nothing.
LRESULT CWnd::Default()
{
    if (g_handled.empty() || g_handled.back().wnd != this)
        return 0;
    // Copied, since the default may send further messages, and the vector can then move its
    // elements.
    HandledMessage current = g_handled.back();
    return DefWindowProc(current.message, current.wParam, current.lParam);
}

// The parameters are ignored here and in the handlers below: Default() uses the original wParam
// and lParam, so an override that passes changed values up has no effect on the default.
void CWnd::OnTimer(UINT_PTR)
{
    Default();
}
void CWnd::OnDestroy()
{
    Default();
}
void CWnd::OnClose()
{
    Default();
}
void CWnd::OnSize(UINT, int, int)
{
    Default();
}
void CWnd::OnShowWindow(BOOL, UINT)
{
    Default();
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

int CWnd::MessageBox(const char* text, const char* caption, UINT type)
{
    return ::MessageBox(m_hWnd, text, caption ? caption : AfxGetAppName(), type);
}

BOOL CWnd::EnableWindow(BOOL enable)
{
    QWidget* widget = GetWidget();
    if (widget == nullptr)
        return FALSE;
    // The return value is the state before the call, TRUE for disabled. WA_ForceDisabled marks a
    // widget that was disabled itself, so a child that is grey only because of its parent still
    // counts as enabled.
    BOOL wasDisabled = widget->testAttribute(Qt::WA_ForceDisabled) ? TRUE : FALSE;
    widget->setEnabled(enable != FALSE);
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const
{
    QWidget* widget = GetWidget();
    return widget != nullptr && !widget->testAttribute(Qt::WA_ForceDisabled) ? TRUE : FALSE;
}

BOOL CWnd::ShowWindow(int showCommand)
{
    QWidget* widget = GetWidget();
    if (widget == nullptr)
        return FALSE;
    // isHidden() tells the widget's own state, so a shown child of a hidden parent counts as
    // visible here, whereas IsWindowVisible() gives FALSE for it.
    BOOL wasVisible = widget->isHidden() ? FALSE : TRUE;
    switch (showCommand) {
    case SW_HIDE:
        widget->hide();
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        widget->showMinimized();
        break;
    case SW_SHOWMAXIMIZED:
        widget->showMaximized();
        break;
    case SW_RESTORE:
        widget->showNormal();
        break;
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
        // The attribute stays set after this call; the default case below therefore activates the
        // window explicitly.
        widget->setAttribute(Qt::WA_ShowWithoutActivating, true);
        widget->show();
        break;
    default:
        widget->show();
        if (widget->isWindow())
            widget->activateWindow();  // showing a window activates it, as on Windows
        break;
    }
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const
{
    QWidget* widget = GetWidget();
    return widget != nullptr && widget->isVisible() ? TRUE : FALSE;
}

DWORD CWnd::GetExStyle() const
{
    QWidget* widget = GetWidget();
    if (widget == nullptr || !widget->isWindow())
        return 0;
    // Topmost is the one extended style reported, read from the Qt flag that SetWindowPos sets.
    return (widget->windowFlags() & Qt::WindowStaysOnTopHint) ? WS_EX_TOPMOST : 0;
}

DWORD CWnd::GetStyle() const
{
    QWidget* widget = GetWidget();
    if (widget == nullptr)
        return 0;
    // These two bits are rebuilt from the widget, because ShowWindow and EnableWindow change the
    // widget without updating the stored style.
    DWORD style = WidgetStyle(widget) & ~(WS_VISIBLE | WS_DISABLED);
    if (!widget->isHidden())
        style |= WS_VISIBLE;
    if (widget->testAttribute(Qt::WA_ForceDisabled))
        style |= WS_DISABLED;
    return style;
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT)
{
    QWidget* widget = GetWidget();
    if (widget == nullptr)
        return FALSE;
    DWORD before = WidgetStyle(widget);
    // Bits are removed before others are added, so a bit given in both arguments ends up set.
    DWORD after = (before & ~remove) | add;
    if (after == before)
        return FALSE;
    SetWidgetStyle(widget, after);
    // For a child the stored style is all that changes; the frame and the maximize button below
    // concern top-level windows.
    if (!widget->isWindow())
        return TRUE;
    if ((after & WS_THICKFRAME) && !(before & WS_THICKFRAME)) {
        // Gaining the thick frame lifts the limits that setFixedSize() leaves behind; losing it
        // pins the window at its present size.
        widget->setMinimumSize(0, 0);
        widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else if (!(after & WS_THICKFRAME) && (before & WS_THICKFRAME)) {
        widget->setFixedSize(widget->size());
    }
    if ((after ^ before) & WS_MAXIMIZEBOX) {
        // Read beforehand, since isVisible() is already false once the flag has changed.
        bool shown = widget->isVisible();
        widget->setWindowFlag(Qt::WindowMaximizeButtonHint, (after & WS_MAXIMIZEBOX) != 0);
        if (shown)
            widget->show();  // changing a window flag hides the window
    }
    return TRUE;
}

void CWnd::SetWindowText(const char* text)
{
    QWidget* widget = GetWidget();
    if (widget == nullptr)
        return;
    std::string value = text ? text : "";
    // Widgets that keep their own text take it through this interface, the others through the
    // window title. GetWindowText() makes the same choice, so a text is read back from where it
    // was set.
    if (auto* textWidget = dynamic_cast<WindowTextWidget*>(widget))
        textWidget->SetWindowText(value);
    else
        widget->setWindowTitle(ToQString(value));
}

void CWnd::GetWindowText(std::string& text) const
{
    text = GetWindowText();
}

std::string CWnd::GetWindowText() const
{
    QWidget* widget = GetWidget();
    if (widget == nullptr)
        return std::string();
    if (auto* textWidget = dynamic_cast<WindowTextWidget*>(widget))
        return textWidget->WindowText();
    return FromQString(widget->windowTitle());
}

int CWnd::GetWindowTextLength() const
{
    return static_cast<int>(GetWindowText().size());
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL)
{
    QWidget* widget = GetWidget();
    if (widget == nullptr)
        return;
    if (!widget->isWindow()) {
        if (!IsFrameBar(widget))  // the frame keeps its bars around the client area
            widget->setGeometry(x, y, width, height);
        return;
    }
    // The size passed in includes the frame, while Qt's resize() sets the area inside it. With a
    // frame that adds 16 across and 39 down, 400 by 300 becomes 384 by 261.
    QSize frameExtra = widget->frameGeometry().size() - widget->geometry().size();
    widget->move(x, y);
    QSize size(std::max(0, width - frameExtra.width()), std::max(0, height - frameExtra.height()));
    // Equal limits mark a fixed size. resize() would be held to the old limits, so setFixedSize()
    // moves them along.
    if (widget->minimumSize() == widget->maximumSize())
        widget->setFixedSize(size);  // a window of fixed size is still moved by the program
    else
        widget->resize(size);
}

void CWnd::MoveWindow(const RECT& rect, BOOL repaint)
{
    MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, repaint);
}

// Serves as an address for SetWindowPos to compare with; it has no window of its own.
const CWnd CWnd::wndTopMost;

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    QWidget* widget = GetWidget();
    if (widget == nullptr)
        return FALSE;
    // No other insertAfter value is acted on, so the stacking order otherwise stays as it is.
    if (insertAfter == &wndTopMost && widget->isWindow() && !(widget->windowFlags() & Qt::WindowStaysOnTopHint)) {
        // Changing a window's flags hides it; a shown window is shown again.
        const bool shown = widget->isVisible();
        widget->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        if (shown)
            widget->show();
    }
    RECT rect;
    GetWindowRect(&rect);
    // The present rectangle stands in for whatever the flags keep. It is in screen coordinates,
    // but MoveWindow places a child in its parent's, so without this step a child kept in place by
    // SWP_NOMOVE would jump.
    if (!widget->isWindow() && GetParent() != nullptr)
        GetParent()->ScreenToClient(&rect);
    int newX = (flags & SWP_NOMOVE) ? rect.left : x;
    int newY = (flags & SWP_NOMOVE) ? rect.top : y;
    int newCx = (flags & SWP_NOSIZE) ? rect.right - rect.left : cx;
    int newCy = (flags & SWP_NOSIZE) ? rect.bottom - rect.top : cy;
    // Skipped only when both position and size are kept. With just SWP_NOSIZE, a window from 10 to
    // 110 across is moved with width 100.
    if ((flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE))
        MoveWindow(newX, newY, newCx, newCy);
    if (flags & SWP_SHOWWINDOW)
        widget->show();
    if (flags & SWP_HIDEWINDOW)
        widget->hide();
    return TRUE;
}

void CWnd::GetWindowRect(RECT* rect) const
{
    QWidget* widget = GetWidget();
    if (rect == nullptr)
        return;
    // Without a window the caller still gets a defined, empty rectangle.
    if (widget == nullptr) {
        *rect = RECT{};
        return;
    }
    // A top-level window is measured with its frame, which matches what MoveWindow expects. A
    // child's Qt geometry is relative to its parent, so its corner is mapped to the screen
    // instead.
    if (widget->isWindow()) {
        *rect = ToRect(widget->frameGeometry());
        return;
    }
    *rect = ToRect(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()));
}

void CWnd::GetClientRect(RECT* rect) const
{
    // The client area can be a widget other than the window's own, as in a frame with bars. The
    // conversions below start from the same widget, so client coordinates agree with this
    // rectangle.
    QWidget* widget = GetWidget() ? ClientAreaOf(GetWidget()) : nullptr;
    if (rect != nullptr)
        *rect = widget ? RECT{0, 0, widget->width(), widget->height()} : RECT{};
}

void CWnd::ClientToScreen(POINT* point) const
{
    QWidget* widget = GetWidget() ? ClientAreaOf(GetWidget()) : nullptr;
    if (widget == nullptr || point == nullptr)
        return;
    QPoint global = widget->mapToGlobal(QPoint(point->x, point->y));
    *point = POINT{global.x(), global.y()};
}

void CWnd::ClientToScreen(RECT* rect) const
{
    if (rect == nullptr)
        return;
    // Without a window the point version writes nothing, so the rectangle then comes back
    // unchanged.
    POINT topLeft{rect->left, rect->top};
    POINT bottomRight{rect->right, rect->bottom};
    ClientToScreen(&topLeft);
    ClientToScreen(&bottomRight);
    *rect = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

void CWnd::ScreenToClient(POINT* point) const
{
    QWidget* widget = GetWidget() ? ClientAreaOf(GetWidget()) : nullptr;
    if (widget == nullptr || point == nullptr)
        return;
    QPoint local = widget->mapFromGlobal(QPoint(point->x, point->y));
    *point = POINT{local.x(), local.y()};
}

void CWnd::ScreenToClient(RECT* rect) const
{
    if (rect == nullptr)
        return;
    POINT topLeft{rect->left, rect->top};
    POINT bottomRight{rect->right, rect->bottom};
    ScreenToClient(&topLeft);
    ScreenToClient(&bottomRight);
    *rect = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

void CWnd::CenterWindow(CWnd* alternateOwner)
{
    QWidget* widget = GetWidget();
    if (widget == nullptr)
        return;
    if (!widget->isWindow()) {
        // In Qt a widget that is not a window has a parent, so the pointer is used untested. A
        // child 100 wide in a parent 300 wide goes to x 100.
        QWidget* parent = widget->parentWidget();
        widget->move((parent->width() - widget->width()) / 2, (parent->height() - widget->height()) / 2);
        return;
    }
    // The owner is the window given, or the Qt parent if none is given; the main window steps in
    // when that yields no widget, unless it is the one being centred. If the owner is missing or
    // not visible, the free area of the screen is used.
    QWidget* owner = alternateOwner ? alternateOwner->GetWidget() : widget->parentWidget();
    if (owner == nullptr && AfxGetMainWnd() != nullptr && AfxGetMainWnd() != this)
        owner = AfxGetMainWnd()->GetWidget();
    QRect area;
    if (owner != nullptr && owner->isVisible()) {
        area = owner->window()->frameGeometry();
    } else if (QScreen* screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    QSize frame = widget->frameGeometry().size();
    // move() places the frame, so the frame's size is halved. In an area from 0 that is 1000 wide,
    // Qt gives the centre as 499, and a frame 400 wide starts at 299.
    widget->move(area.center().x() - frame.width() / 2, area.center().y() - frame.height() / 2);
}

void CWnd::UpdateWindow()
{
    // repaint() draws before it returns, where update() would only queue the drawing.
    if (QWidget* widget = GetWidget())
        widget->repaint();
}

void CWnd::Invalidate(BOOL erase)
{
    InvalidateWindowPicture(GetWidget(), nullptr, erase != FALSE);
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    // The timer is tied to the handle, so it holds no pointer to this object that could outlive
    // it.
    return SetWindowTimer(m_hWnd, id, elapse, proc);
}

BOOL CWnd::KillTimer(UINT_PTR id)
{
    return KillWindowTimer(m_hWnd, id);
}

CWnd* CWnd::GetParent() const
{
    QWidget* widget = GetWidget();
    return widget ? LookupWindow(ParentHandleOfWidget(widget)) : nullptr;
}

CWnd* CWnd::GetDlgItem(int id) const
{
    QWidget* widget = GetWidget();
    if (widget == nullptr)
        return nullptr;
    // Only direct children are searched, those of the client area first; if two share an id, the
    // first with a handle is taken.
    QList<QObject*> children = ClientAreaOf(widget)->children();
    if (ClientAreaOf(widget) != widget)
        children += widget->children();  // the frame's bars
    for (QObject* child : children) {
        auto* childWidget = qobject_cast<QWidget*>(child);
        if (childWidget == nullptr || WidgetControlId(childWidget) != id)
            continue;
        HWND hwnd = HandleOfWidget(childWidget);
        if (hwnd != NULL_HWND)
            return LookupWindow(hwnd);
    }
    return nullptr;
}

int CWnd::GetDlgCtrlID() const
{
    return WidgetControlId(GetWidget());
}

CWnd* CWnd::SetFocus()
{
    // Read before the focus moves, since the caller is given the window that had it.
    CWnd* previous = GetFocus();
    if (QWidget* widget = GetWidget())
        widget->setFocus(Qt::OtherFocusReason);
    return previous;
}

CWnd* CWnd::GetFocus()
{
    // The focus may be on an inner widget without a handle; walking up finds the window that
    // contains it.
    for (QWidget* w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget()) {
        HWND hwnd = HandleOfWidget(w);
        if (hwnd != NULL_HWND)
            return LookupWindow(hwnd);
    }
    return nullptr;
}

BOOL CWnd::IsChild(const CWnd* wnd) const
{
    QWidget* widget = GetWidget();
    QWidget* other = wnd ? wnd->GetWidget() : nullptr;
    // Children at any depth count, but Qt's isAncestorOf() stays within one top-level window, so a
    // dialog owned by this window is not its child.
    return widget != nullptr && other != nullptr && other != widget && widget->isAncestorOf(other) ? TRUE : FALSE;
}

void CWnd::SetDlgItemText(int id, const char* text)
{
    if (CWnd* item = GetDlgItem(id))
        item->SetWindowText(text);
}

int CWnd::GetDlgItemText(int id, std::string& text) const
{
    CWnd* item = GetDlgItem(id);
    text = item ? item->GetWindowText() : std::string();
    return static_cast<int>(text.size());
}

void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned)
{
    // The flag decides how the same bits are written: 0xFFFFFFFF shows as -1 when signed and as
    // 4294967295 otherwise.
    SetDlgItemText(id, isSigned ? Format("%d", static_cast<int>(value)) : Format("%u", value));
}

UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const
{
    std::string text;
    CWnd* item = GetDlgItem(id);
    UINT value = 0;
    bool ok = item != nullptr;
    if (ok) {
        item->GetWindowText(text);
        ok = ParseDialogInt(text, isSigned != FALSE, value);
    }
    // This is how a caller tells a real 0 from a missing item or a text that is no number, since
    // the return value is 0 for all of them.
    if (translated != nullptr)
        *translated = ok ? TRUE : FALSE;
    return ok ? value : 0;
}

void CWnd::CheckDlgButton(int id, UINT check)
{
    CWnd* item = GetDlgItem(id);
    // An item that is missing or cannot be checked is passed over; IsDlgButtonChecked gives 0 for
    // it.
    if (auto* button = item ? dynamic_cast<CheckableWidget*>(item->GetWidget()) : nullptr)
        button->SetCheckState(static_cast<int>(check));
}

UINT CWnd::IsDlgButtonChecked(int id) const
{
    CWnd* item = GetDlgItem(id);
    auto* button = item ? dynamic_cast<CheckableWidget*>(item->GetWidget()) : nullptr;
    return button ? static_cast<UINT>(button->CheckState()) : 0;
}

void CWnd::CheckRadioButton(int firstId, int lastId, int checkId)
{
    // Each id in the range is set, so other checkable controls numbered in between would be
    // cleared as well. A checkId outside the range clears them all.
    for (int id = firstId; id <= lastId; ++id)
        CheckDlgButton(id, id == checkId ? BST_CHECKED : BST_UNCHECKED);
}

int CWnd::GetCheckedRadioButton(int firstId, int lastId) const
{
    for (int id = firstId; id <= lastId; ++id)
        if (IsDlgButtonChecked(id) == BST_CHECKED)
            return id;
    // 0 stands for no checked button, so a button with id 0 could not be told apart from none.
    return 0;
}
