/*
 * Turns the toolkit's events into Windows-style messages for registered windows and carries the
 * answer back to the toolkit. One event filter maps an event to its window, packs the parameters,
 * offers key and mouse messages to PreTranslateMessage and dispatches the message while a context
 * for it sits on a stack. When a handler passes the message on to its default, RunBridgedDefault
 * finds that context and marks it, and the filter then lets the toolkit handle the event;
 * otherwise input events are eaten. Painting works beside this with a second stack of paints in
 * progress and a table of pictures: custom windows show a retained image, other windows get an
 * overlay of what was drawn outside their paint.
 */
#include "platform/detail/EventBridge.h"
#include "platform/detail/Frame.h"

#include "platform/Messages.h"
#include "platform/Notifications.h"
#include "platform/WindowMessages.h"
#include "platform/Wnd.h"
#include "platform/detail/DCInternal.h"
#include "platform/detail/WidgetBase.h"
#include "platform/detail/WindowHandles.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>
#include <unordered_map>
#include <vector>

namespace {

// --- Keys --------------------------------------------------------------------------------------------

struct KeyPair {
    int qtKey;
    UINT vk;
};

// Searched from the top in both directions, so where several rows share a virtual key the first
// one decides the way back: VK_TAB gives Key_Tab and not Key_Backtab, VK_OEM_1 gives Key_Semicolon
// and not Key_Colon. Keep the unshifted key first when adding rows.
const KeyPair kKeys[] = {
    {Qt::Key_Backspace, VK_BACK},
    {Qt::Key_Tab, VK_TAB},
    {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Clear, VK_CLEAR},
    {Qt::Key_Return, VK_RETURN},
    {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL},
    {Qt::Key_Alt, VK_MENU},
    {Qt::Key_Pause, VK_PAUSE},
    {Qt::Key_CapsLock, VK_CAPITAL},
    {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE},
    {Qt::Key_PageUp, VK_PRIOR},
    {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},
    {Qt::Key_Home, VK_HOME},
    {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Print, VK_SNAPSHOT},
    {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE},
    {Qt::Key_Help, VK_HELP},
    {Qt::Key_NumLock, VK_NUMLOCK},
    {Qt::Key_ScrollLock, VK_SCROLL},
    {Qt::Key_Semicolon, VK_OEM_1},
    {Qt::Key_Colon, VK_OEM_1},
    {Qt::Key_Equal, VK_OEM_PLUS},
    {Qt::Key_Plus, VK_OEM_PLUS},
    {Qt::Key_Comma, VK_OEM_COMMA},
    {Qt::Key_Less, VK_OEM_COMMA},
    {Qt::Key_Minus, VK_OEM_MINUS},
    {Qt::Key_Underscore, VK_OEM_MINUS},
    {Qt::Key_Period, VK_OEM_PERIOD},
    {Qt::Key_Greater, VK_OEM_PERIOD},
    {Qt::Key_Slash, VK_OEM_2},
    {Qt::Key_Question, VK_OEM_2},
    {Qt::Key_QuoteLeft, VK_OEM_3},
    {Qt::Key_AsciiTilde, VK_OEM_3},
    {Qt::Key_BracketLeft, VK_OEM_4},
    {Qt::Key_BraceLeft, VK_OEM_4},
    {Qt::Key_Backslash, VK_OEM_5},
    {Qt::Key_Bar, VK_OEM_5},
    {Qt::Key_BracketRight, VK_OEM_6},
    {Qt::Key_BraceRight, VK_OEM_6},
    {Qt::Key_Apostrophe, VK_OEM_7},
    {Qt::Key_QuoteDbl, VK_OEM_7},
};

}  // namespace

// The virtual key of a toolkit key; 0 when there is none.
UINT VirtualKeyOf(int key, Qt::KeyboardModifiers modifiers)
{
    // Keypad digits and operators have virtual keys of their own, so they are tested before the
    // general ranges: Key_5 with the keypad modifier gives VK_NUMPAD5, without it '5'. Other
    // keypad keys, such as Enter or the arrows, fall through to the common lookup.
    bool keypad = (modifiers & Qt::KeypadModifier) != 0;
    if (keypad) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            return VK_NUMPAD0 + static_cast<UINT>(key - Qt::Key_0);
        switch (key) {
        case Qt::Key_Asterisk:
            return VK_MULTIPLY;
        case Qt::Key_Plus:
            return VK_ADD;
        case Qt::Key_Minus:
            return VK_SUBTRACT;
        case Qt::Key_Period:
        case Qt::Key_Comma:
            return VK_DECIMAL;
        case Qt::Key_Slash:
            return VK_DIVIDE;
        default:
            break;
        }
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<UINT>('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return static_cast<UINT>('0' + (key - Qt::Key_0));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return VK_F1 + static_cast<UINT>(key - Qt::Key_F1);
    // Shifted symbols are rows of their own because the toolkit reports the symbol typed, while a
    // virtual key names the physical key.
    for (const KeyPair& pair : kKeys)
        if (pair.qtKey == key)
            return pair.vk;
    return 0;
}

namespace {

// The toolkit key and modifiers of a virtual key (for key messages the program sends itself).
int ToolkitKeyOf(UINT vk, Qt::KeyboardModifiers& modifiers)
{
    // Written on every path, so the caller may pass an uninitialised variable. Only the keypad
    // digits set a modifier, which lets VirtualKeyOf turn the result back into the same virtual
    // key.
    modifiers = Qt::NoModifier;
    if (vk >= 'A' && vk <= 'Z')
        return Qt::Key_A + static_cast<int>(vk - 'A');
    if (vk >= '0' && vk <= '9')
        return Qt::Key_0 + static_cast<int>(vk - '0');
    if (vk >= VK_F1 && vk <= VK_F12)
        return Qt::Key_F1 + static_cast<int>(vk - VK_F1);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
        modifiers = Qt::KeypadModifier;
        return Qt::Key_0 + static_cast<int>(vk - VK_NUMPAD0);
    }
    for (const KeyPair& pair : kKeys)
        if (pair.vk == vk)
            return pair.qtKey;
    return 0;
}

// Tells the keys of the separate navigation block from the same keys on the keypad: Home alone is
// extended, Home with the keypad modifier is not. The range from VK_PRIOR to VK_DOWN covers the
// paging keys, End, Home and the four arrows.
bool IsExtendedKey(UINT vk, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::KeypadModifier)
        return false;
    return (vk >= VK_PRIOR && vk <= VK_DOWN) || vk == VK_INSERT || vk == VK_DELETE || vk == VK_DIVIDE;
}

// The character a key press types: its text, or the control character of Ctrl + letter; 0 for none.
UINT CharacterOf(const QKeyEvent* event)
{
    QString text = event->text();
    // A lone 0x7F is the text of the Delete key, which types no character on Windows. It is passed
    // over here and ends at 0 below, so Delete sends a key-down without a WM_CHAR.
    if (!text.isEmpty() && !(text.size() == 1 && text[0] == QChar(0x7F)))
        return text[0].unicode();
    int key = event->key();
    // Reached when the event carries no usable text. Ctrl+C gives Key_C - Key_A + 1 = 3.
    if ((event->modifiers() & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<UINT>(key - Qt::Key_A + 1);
    switch (key) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    default:
        return 0;
    }
}

// Builds the MK_ flags from the buttons held after the event, so a press includes its own button
// and a release no longer does.
UINT MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    UINT flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        flags |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

// Each coordinate is cut to 16 signed bits, so positions left of or above the origin survive the
// packing: (5, -1) gives low word 5 and high word 0xFFFF, which a reader must widen as a signed
// value.
LPARAM PackPoint(QPoint p)
{
    return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(p.x())), static_cast<WORD>(static_cast<SHORT>(p.y())));
}

// --- Window pictures ---------------------------------------------------------------------------------

// A custom window keeps its whole picture (the paint draws into it, the widget shows it); any other window
// keeps what was drawn outside its paint over the toolkit's own picture until its next paint.
struct Picture {
    // Shared with the draw targets handed out, so a target that still holds a picture keeps it
    // alive after a resize has replaced it here.
    std::shared_ptr<QImage> image;
    // Set once in PictureOf, true for a CustomWindowWidget. It decides whether image is the whole
    // window picture or a transparent overlay.
    bool retained = false;
    QRegion invalid;    // retained: what WM_PAINT still has to draw (client coordinates)
    bool erase = true;  // retained: WM_ERASEBKGND before the next WM_PAINT
    // Overlay only: image holds something the next paint has to lay over the toolkit's picture.
    bool overlayPending = false;
};

// Entries appear on first use and go when their widget is destroyed. References to entries stay
// valid when others are added, but iterators may not, so they are looked up again after a handler
// has run.
std::unordered_map<const QWidget*, Picture> g_pictures;

class CustomWindowWidget : public QWidget, public WindowTextWidget {
public:
    CustomWindowWidget(QWidget* parent, Qt::WindowFlags flags, const WindowClassInfo& info)
        : QWidget(parent, flags), m_info(info)
    {
        // paintEvent covers every pixel it is asked for, so the toolkit need not clear the
        // background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    std::string WindowText() const override { return m_text; }
    void SetWindowText(const std::string& text) override
    {
        // Kept for child windows too, which have no title bar to hold the text.
        m_text = text;
        if (isWindow())
            setWindowTitle(ToQString(text));
    }
    const WindowClassInfo& Info() const { return m_info; }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        auto it = g_pictures.find(this);
        QPainter painter(this);
        // Before the first picture exists the exposed part is still filled, because the widget is
        // declared opaque and nobody else would paint it.
        if (it == g_pictures.end() || !it->second.image) {
            painter.fillRect(event->rect(), m_info.hasBackground ? ToQColor(m_info.background) : QColor(Qt::white));
            return;
        }
        // Source and destination use the same rectangle: the picture maps one to one onto the
        // widget and only the exposed part is copied.
        painter.drawImage(event->rect().topLeft(), *it->second.image, event->rect());
    }

private:
    WindowClassInfo m_info;
    std::string m_text;
};

Picture& PictureOf(QWidget* widget)
{
    auto it = g_pictures.find(widget);
    if (it != g_pictures.end())
        return it->second;
    Picture& picture = g_pictures[widget];
    picture.retained = dynamic_cast<CustomWindowWidget*>(widget) != nullptr;
    // A new entry starts fully invalid, so the first paint of a custom window sends WM_PAINT for
    // its whole area.
    picture.invalid = QRegion(widget->rect());
    // The pointer serves only as a map key here, since the widget is already being torn down when
    // destroyed is emitted. Without this a later widget at the same address would inherit the old
    // picture.
    QObject::connect(widget, &QObject::destroyed, [widget]() { g_pictures.erase(widget); });
    return picture;
}

// A retained picture the size of the widget, keeping what it held; new parts need painting.
void FitRetainedPicture(QWidget* widget, Picture& picture)
{
    if (picture.image && picture.image->size() == widget->size())
        return;
    // At least 1x1, because a painter cannot open on an empty image.
    QImage resized(widget->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    WindowClassInfo info;
    CustomWindowClassOf(widget, info);
    resized.fill(info.hasBackground ? ToQColor(info.background) : QColor(Qt::white));
    if (picture.image) {
        SuspendPaintersOn(picture.image.get());
        QPainter painter(&resized);
        painter.drawImage(0, 0, *picture.image);
    }
    // A new image replaces the old one instead of changing it in place, so targets holding the old
    // picture are not resized under their owner.
    picture.image = std::make_shared<QImage>(resized);
    // All of the widget is marked, not just the added strip: growing from 100x50 to 120x50
    // invalidates the full 120x50. The old content copied above fills the window until the handler
    // has drawn.
    picture.invalid = QRegion(widget->rect());
    picture.erase = true;
}

// --- Events being handled ----------------------------------------------------------------------------

struct EventContext {
    HWND hwnd;
    UINT message;
    // Set by RunBridgedDefault when the handler passes the message on, read by whoever pushed the
    // context.
    bool defaultRequested = false;
    QObject* watched = nullptr;  // paint only: where the toolkit paints
    QEvent* event = nullptr;
    // Keeps the toolkit from painting twice when a handler asks for the default of the same
    // WM_PAINT more than once.
    bool paintDefaultDone = false;
};
// A stack, because a handler can cause further events before it returns. The last entry is the
// message being handled now. Owners keep an index and not a reference, since a nested push may
// move the elements.
std::vector<EventContext> g_events;

struct PaintContext {
    HWND hwnd;
    WindowDrawTarget target;
};
// The paints in progress, innermost last. An entry must be popped once its message is done, or
// CurrentPaintTarget would go on returning its target.
std::vector<PaintContext> g_paints;

// The window that last received a focus-out, reported as the previous window in the next
// WM_SETFOCUS.
HWND g_lastFocusLost = NULL_HWND;

// Runs a message for an event; true when the handler (or the lack of one) asked for the default handling.
bool DispatchForEvent(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, QObject* watched = nullptr,
                      QEvent* event = nullptr)
{
    g_events.push_back(EventContext{hwnd, message, false, watched, event, false});
    size_t index = g_events.size() - 1;
    DispatchToWindow(hwnd, message, wParam, lParam);
    bool requested = g_events[index].defaultRequested;
    // Cuts the stack back to its height before the push.
    g_events.resize(index);
    return requested;
}

// Offers a key or mouse message to PreTranslateMessage of the window and its parents up to its top-level
// window. True when one took it. requestedDefault tells whether a message dispatched from inside asked for
// the toolkit's handling of the event.
bool PreTranslate(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, QPoint globalPos, bool& requestedDefault)
{
    MSG msg;
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.pt = POINT{globalPos.x(), globalPos.y()};
    // Pushed although nothing is dispatched here: an override of PreTranslateMessage may dispatch
    // the message itself, and a default reached that way must find a context to mark.
    g_events.push_back(EventContext{hwnd, message, false, nullptr, nullptr, false});
    size_t index = g_events.size() - 1;
    bool taken = false;
    for (CWnd* wnd = CWnd::FromHandle(hwnd); wnd != nullptr && !taken;) {
        // The handle is taken before the call because PreTranslateMessage may destroy the window.
        // It is then checked with IsWindow before the widget is asked for.
        HWND current = wnd->GetSafeHwnd();
        taken = wnd->PreTranslateMessage(&msg) != FALSE;
        QWidget* widget = IsWindow(current) ? wnd->GetWidget() : nullptr;
        // The walk ends at the top-level window, so a dialog never offers its keys to the window
        // that owns it.
        if (widget == nullptr || widget->isWindow())
            break;
        wnd = wnd->GetParent();
    }
    requestedDefault = g_events[index].defaultRequested;
    g_events.resize(index);
    return taken;
}

// The registered window an event of watched belongs to: itself, or the scroll area whose viewport it is.
QWidget* TargetOf(QWidget* watched)
{
    // Scroll areas receive paint and mouse events on their viewport, which has no handle of its
    // own, so those events are credited to the area. With nullptr the filter leaves the event
    // alone.
    if (HandleOfWidget(watched) != NULL_HWND)
        return watched;
    auto* area = qobject_cast<QAbstractScrollArea*>(watched->parentWidget());
    if (area != nullptr && area->viewport() == watched && HandleOfWidget(area) != NULL_HWND)
        return area;
    return nullptr;
}

// Calls the toolkit's own handling of a paint event (no filters, no propagation).
void RunToolkitPaint(QObject* watched, QEvent* event)
{
    auto* widget = static_cast<QWidget*>(watched);
    SuspendPaintersOn(widget);
    auto* area = qobject_cast<QAbstractScrollArea*>(widget->parentWidget());
    if (area != nullptr && area->viewport() == widget) {
        // viewportEvent is protected. Naming it through a derived struct yields a member pointer
        // of the base type, and the call through it is still virtual, so the control's own
        // override runs.
        struct Access : QAbstractScrollArea {
            using QAbstractScrollArea::viewportEvent;
        };
        bool (QAbstractScrollArea::*viewportEvent)(QEvent*) = &Access::viewportEvent;
        if ((area->*viewportEvent)(event))
            return;
    }
    // Called directly on the object, so the event filter is not entered again for the same paint.
    // The cast is needed because event is public in QObject but protected in QWidget.
    static_cast<QObject*>(widget)->event(event);
}

// One instance filters all bridged widgets. The handlers return true to eat the event and false to
// let the toolkit process it, which for input is the reverse of "the default was requested".
class EventBridge : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watchedObject, QEvent* event) override
    {
        auto* watched = qobject_cast<QWidget*>(watchedObject);
        QWidget* target = watched ? TargetOf(watched) : nullptr;
        HWND hwnd = target ? HandleOfWidget(target) : NULL_HWND;
        if (hwnd == NULL_HWND)
            return false;
        // A handler may destroy the widget during dispatch, for example by closing its window, so
        // this guard is checked before the event is touched again.
        QPointer<QWidget> alive(watched);
        bool eat = Handle(watched, target, hwnd, event);
        // Accepting an eaten event keeps the toolkit from passing it on to the parent widget.
        if (eat && alive)
            event->accept();
        return eat;
    }

private:
    static bool Handle(QWidget* watched, QWidget* target, HWND hwnd, QEvent* event)
    {
        // False for events of a viewport. Size, position, visibility, focus and key messages are
        // sent for the registered widget only, otherwise a scroll area would get them twice.
        bool onTarget = watched == target;
        switch (event->type()) {
        case QEvent::Paint:
            return HandlePaint(watched, target, hwnd, static_cast<QPaintEvent*>(event));
        case QEvent::Resize:
            if (onTarget)
                HandleResize(target, hwnd, static_cast<QResizeEvent*>(event));
            // Size, move, show and activation messages only inform the window; the toolkit
            // processes the event whatever the handler did.
            return false;
        case QEvent::Move:
            if (onTarget) {
                QPoint pos = static_cast<QMoveEvent*>(event)->pos();
                DispatchForEvent(hwnd, WM_MOVE, 0, PackPoint(pos));
            }
            return false;
        case QEvent::Show:
        case QEvent::Hide:
            // Spontaneous events come from the window system, such as minimizing and restoring.
            // They are not the program showing or hiding the window and send no WM_SHOWWINDOW.
            if (onTarget && !event->spontaneous()) {
                if (event->type() == QEvent::Show)
                    InvalidateWindowPicture(target, nullptr, true);
                DispatchForEvent(hwnd, WM_SHOWWINDOW, event->type() == QEvent::Show ? TRUE : FALSE, 0);
            }
            return false;
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
            if (onTarget && target->isWindow()) {
                bool active = event->type() == QEvent::WindowActivate;
                // The other window is looked up only on deactivation; an activated window gets a
                // null handle there.
                QWidget* other = active ? nullptr : QApplication::activeWindow();
                HWND otherHandle = other && other != target ? HandleOfWidget(other) : NULL_HWND;
                WPARAM state = MAKEWPARAM(static_cast<WORD>(active ? WA_ACTIVE : WA_INACTIVE),
                                          static_cast<WORD>(target->isMinimized() ? 1 : 0));
                DispatchForEvent(hwnd, WM_ACTIVATE, state, static_cast<LPARAM>(otherHandle));
            }
            return false;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            return onTarget ? HandleFocus(target, hwnd, static_cast<QFocusEvent*>(event)) : false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            return HandleMouse(watched, target, hwnd, static_cast<QMouseEvent*>(event));
        case QEvent::Wheel:
            return HandleWheel(hwnd, static_cast<QWheelEvent*>(event));
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return onTarget ? HandleKey(target, hwnd, static_cast<QKeyEvent*>(event)) : false;
        case QEvent::ContextMenu: {
            auto* menu = static_cast<QContextMenuEvent*>(event);
            // A menu asked for by keyboard has no mouse position and is reported as (-1, -1), the
            // Windows convention. Otherwise the point is in screen coordinates.
            QPoint at = menu->reason() == QContextMenuEvent::Keyboard ? QPoint(-1, -1) : menu->globalPos();
            return !DispatchForEvent(hwnd, WM_CONTEXTMENU, static_cast<WPARAM>(hwnd), PackPoint(at));
        }
        default:
            return false;
        }
    }

    // A window that carries bars reports the size of its client widget: the new window size less its bars.
    static QSize ClientSizeOf(const QWidget* target, QSize windowSize)
    {
        // Without a separate client widget the window size is the client size. Otherwise the
        // heights of the bars come off: a 300x200 window with bars of 20 and 25 reports 300x155,
        // and the height stops at 0 when the bars are taller than the window.
        if (ClientAreaOf(target) == target)
            return windowSize;
        int barsHeight = 0;
        for (const QObject* child : target->children()) {
            const auto* bar = qobject_cast<const QWidget*>(child);
            if (bar != nullptr && IsFrameBar(bar) && !bar->isHidden())
                barsHeight += bar->height();
        }
        return QSize(windowSize.width(), std::max(0, windowSize.height() - barsHeight));
    }

    // Points on a window that carries bars are given in its client widget's coordinates.
    static QPoint ToClientArea(const QWidget* target, QPoint point)
    {
        const QWidget* client = ClientAreaOf(target);
        // With a client widget starting at (0, 20), the window point (10, 50) becomes (10, 30).
        // Points on a bar get a negative y, which PackPoint preserves.
        return client == target ? point : client->mapFrom(target, point);
    }

    static void HandleResize(QWidget* target, HWND hwnd, QResizeEvent* event)
    {
        // Fitted before WM_SIZE goes out, so anything its handler draws lands in a picture of the
        // new size.
        if (dynamic_cast<CustomWindowWidget*>(target) != nullptr)
            FitRetainedPicture(target, PictureOf(target));
        UINT type = SIZE_RESTORED;
        if (target->isWindow() && target->isMaximized())
            type = SIZE_MAXIMIZED;
        else if (target->isWindow() && target->isMinimized())
            type = SIZE_MINIMIZED;
        QSize size = ClientSizeOf(target, event->size());
        DispatchForEvent(hwnd, WM_SIZE, type,
                         MAKELPARAM(static_cast<WORD>(size.width()), static_cast<WORD>(size.height())));
    }

    static bool HandleFocus(QWidget* target, HWND hwnd, QFocusEvent* event)
    {
        if (event->reason() == Qt::PopupFocusReason)
            return false;  // a drop-down list of the control opened: the control keeps the focus
        if (event->type() == QEvent::FocusIn) {
            // A window that gets the focus back from nowhere would otherwise be named as its own
            // predecessor, so null is sent instead.
            HWND previous = g_lastFocusLost != hwnd ? g_lastFocusLost : NULL_HWND;
            return !DispatchForEvent(hwnd, WM_SETFOCUS, static_cast<WPARAM>(previous), 0);
        }
        // Stored before the dispatch, so a focus change made inside the WM_KILLFOCUS handler
        // already sees this window as the previous one.
        g_lastFocusLost = hwnd;
        HWND next = NULL_HWND;
        // The focus may sit on an inner widget without a handle, so the walk goes up to the first
        // registered window.
        for (QWidget* w = QApplication::focusWidget(); w != nullptr && next == NULL_HWND; w = w->parentWidget())
            next = HandleOfWidget(w);
        (void)target;
        return !DispatchForEvent(hwnd, WM_KILLFOCUS, static_cast<WPARAM>(next != hwnd ? next : NULL_HWND), 0);
    }

    static UINT MouseMessage(QMouseEvent* event, const QWidget* target)
    {
        Qt::MouseButton button = event->button();
        // The down, up and double-click messages of a button are consecutive, so the offset
        // selects among them: a right release is WM_RBUTTONDOWN + 1 = WM_RBUTTONUP.
        int offset = 0;  // down
        if (event->type() == QEvent::MouseButtonRelease)
            offset = 1;
        else if (event->type() == QEvent::MouseButtonDblClick) {
            WindowClassInfo info;
            // A custom window whose class lacks CS_DBLCLKS gets a second button-down in place of
            // the double click. Windows of other kinds get the double-click message.
            bool plainDown = CustomWindowClassOf(target, info) && (info.style & CS_DBLCLKS) == 0;
            offset = plainDown ? 0 : 2;
        }
        switch (button) {
        case Qt::LeftButton:
            return WM_LBUTTONDOWN + static_cast<UINT>(offset);
        case Qt::RightButton:
            return WM_RBUTTONDOWN + static_cast<UINT>(offset);
        case Qt::MiddleButton:
            return WM_MBUTTONDOWN + static_cast<UINT>(offset);
        default:
            // Other buttons have no message here; HandleMouse leaves them to the toolkit.
            return 0;
        }
    }

    static bool HandleMouse(QWidget* watched, QWidget* target, HWND hwnd, QMouseEvent* event)
    {
        UINT message = event->type() == QEvent::MouseMove ? WM_MOUSEMOVE : MouseMessage(event, target);
        if (message == 0)
            return false;
        QPoint point = event->position().toPoint();
        // Two steps: from the viewport to the registered window, then from that window to its
        // client area.
        if (watched != target)
            point = watched->mapTo(target, point);
        point = ToClientArea(target, point);
        WPARAM flags = MouseKeyFlags(event->buttons(), event->modifiers());
        LPARAM packed = PackPoint(point);
        bool requested = false;
        // Once PreTranslateMessage took the message it is not dispatched again. The toolkit still
        // gets the event if something dispatched inside asked for the default.
        if (PreTranslate(hwnd, message, flags, packed, event->globalPosition().toPoint(), requested))
            return !requested;
        return !DispatchForEvent(hwnd, message, flags, packed);
    }

    static bool HandleWheel(HWND hwnd, QWheelEvent* event)
    {
        // Only vertical turns become messages; a purely horizontal one stays with the toolkit.
        int delta = event->angleDelta().y();
        if (delta == 0)
            return false;
        // The delta travels as a signed high word: one notch towards the user is -120, stored as
        // 0xFF88.
        WPARAM wParam = MAKEWPARAM(static_cast<WORD>(MouseKeyFlags(event->buttons(), event->modifiers())),
                                   static_cast<WORD>(static_cast<SHORT>(delta)));
        QPoint global = event->globalPosition().toPoint();
        // Wheel messages carry screen coordinates, unlike the button and move messages, so nothing
        // is mapped to the client area.
        LPARAM lParam = PackPoint(global);
        bool requested = false;
        if (PreTranslate(hwnd, WM_MOUSEWHEEL, wParam, lParam, global, requested))
            return !requested;
        return !DispatchForEvent(hwnd, WM_MOUSEWHEEL, wParam, lParam);
    }

    static bool HandleKey(QWidget* target, HWND hwnd, QKeyEvent* event)
    {
        // Key messages go to the window with the focus only: a key its control left unhandled travels on
        // to the parents in the toolkit (a dialog's Escape and Enter), without becoming their messages.
        if (g_keyInFlight == event && g_keyTarget && g_keyTarget != target && target->isAncestorOf(g_keyTarget))
            return false;
        // Recorded before any early return, so the check above recognises this event when it
        // climbs to a parent.
        g_keyInFlight = event;
        g_keyTarget = target;
        if (event->type() == QEvent::KeyRelease && event->isAutoRepeat())
            return false;  // a held key repeats its key-down only
        UINT vk = VirtualKeyOf(event->key(), event->modifiers());
        if (vk == 0)
            return false;
        bool up = event->type() == QEvent::KeyRelease;
        UINT flags = IsExtendedKey(vk, event->modifiers()) ? KF_EXTENDED : 0;
        if (event->modifiers() & Qt::AltModifier)
            flags |= KF_ALTDOWN;
        // KF_REPEAT means the key was already down, which holds for every release. Releasing the
        // left arrow gives KF_EXTENDED | KF_UP | KF_REPEAT = 0xC100, and with the repeat count 1
        // in the low word lParam is 0xC1000001. A first press of a letter has no flags at all.
        if (up)
            flags |= KF_UP | KF_REPEAT;
        else if (event->isAutoRepeat())
            flags |= KF_REPEAT;
        LPARAM lParam = MAKELPARAM(1, static_cast<WORD>(flags));
        UINT message = up ? WM_KEYUP : WM_KEYDOWN;
        QPoint global = QCursor::pos();
        bool requested = false;
        if (PreTranslate(hwnd, message, vk, lParam, global, requested))
            return !requested;
        bool keyDefault = DispatchForEvent(hwnd, message, vk, lParam);
        UINT ch = up ? 0 : CharacterOf(event);
        // The key-down handler may have destroyed the window, and then no character may follow.
        // For keys without a character the key-down alone decides whether the toolkit acts.
        if (ch == 0 || !IsWindow(hwnd))
            return !keyDefault;
        // The character of the key follows its key-down, as on Windows; the toolkit's handling of a key
        // that types runs with the character's default handling (an edit control types in WM_CHAR).
        if (PreTranslate(hwnd, WM_CHAR, ch, lParam, global, requested))
            return !requested;
        // For a key that types, the answer to WM_CHAR counts and the one to WM_KEYDOWN is dropped.
        // A handler that swallows the character therefore keeps it out of an edit box even if it
        // passed the key-down on.
        return !DispatchForEvent(hwnd, WM_CHAR, ch, lParam);
    }

    static bool HandlePaint(QWidget* watched, QWidget* target, HWND hwnd, QPaintEvent* event)
    {
        if (dynamic_cast<CustomWindowWidget*>(target) != nullptr) {
            Picture& picture = PictureOf(target);
            FitRetainedPicture(target, picture);
            // An exposure without invalid parts sends no WM_PAINT; the retained image is simply
            // shown again.
            if (!picture.invalid.isEmpty())
                PaintRetained(target, hwnd, picture);
            return false;  // the widget shows the picture
        }
        CWnd* wnd = CWnd::FromHandle(hwnd);
        bool hasHandler = wnd != nullptr && wnd->HandlesMessage(WM_PAINT);
        auto overlay = g_pictures.find(target);
        bool hasOverlay = overlay != g_pictures.end() && overlay->second.overlayPending;
        // Nothing to add to the toolkit's painting, so the event takes its normal course.
        if (!hasHandler && !hasOverlay)
            return false;
        QPointer<QWidget> alive(watched);
        if (hasHandler) {
            WindowDrawTarget drawTarget;
            drawTarget.widget = watched;
            // Handlers draw in the coordinates of the registered window while the painting happens
            // on its viewport, so the offset between the two goes along and the clip is moved by
            // it.
            drawTarget.offset = watched->mapTo(target, QPoint(0, 0));
            drawTarget.clip = event->region().translated(drawTarget.offset);
            drawTarget.insidePaint = true;
            g_paints.push_back(PaintContext{hwnd, drawTarget});
            if (wnd->HandlesMessage(WM_ERASEBKGND)) {
                // The toolkit fills the background in its own painting; a handler may still draw its own.
                std::unique_ptr<CDC> eraseDc = OpenWindowDC(drawTarget);
                DispatchForEvent(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(eraseDc.get()), 0);
            }
            // The context carries the widget and the event, so that RunBridgedDefault can run the
            // toolkit's painting in the middle of the handler, at the point where it asks for the
            // default.
            g_events.push_back(EventContext{hwnd, WM_PAINT, false, watched, event, false});
            size_t index = g_events.size() - 1;
            DispatchToWindow(hwnd, WM_PAINT, 0, 0);
            g_events.resize(index);
            g_paints.pop_back();
        } else {
            // No handler, but an overlay is waiting: the toolkit paints first so that the overlay
            // ends up on top.
            RunToolkitPaint(watched, event);
        }
        if (!alive)
            return true;
        SuspendPaintersOn(watched);
        // Looked up afresh, because the handler may have created this window's entry or caused a
        // rehash.
        overlay = g_pictures.find(target);
        if (overlay != g_pictures.end() && overlay->second.overlayPending) {
            QPainter painter(watched);
            QRect source(watched->mapTo(target, QPoint(0, 0)), watched->size());
            painter.drawImage(QPoint(0, 0), *overlay->second.image, source);
            // The overlay is shown for one paint and then cleared, so the next drawing outside a
            // paint starts from a transparent image.
            overlay->second.overlayPending = false;
            overlay->second.image->fill(Qt::transparent);
        }
        // The toolkit's painting has already run if it was wanted; passing the event on would
        // paint over the result.
        return true;
    }

    static void PaintRetained(QWidget* target, HWND hwnd, Picture& picture)
    {
        WindowDrawTarget drawTarget;
        drawTarget.picture = picture.image;
        drawTarget.clip = picture.invalid;
        drawTarget.erase = picture.erase;
        drawTarget.insidePaint = true;
        // Cleared before dispatching, so a part the handler invalidates while drawing stays marked
        // for the next paint.
        picture.invalid = QRegion();  // validated by this paint, whatever the handler does
        picture.erase = false;
        g_paints.push_back(PaintContext{hwnd, drawTarget});
        if (drawTarget.erase) {
            std::unique_ptr<CDC> eraseDc = OpenWindowDC(drawTarget);
            DispatchForEvent(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(eraseDc.get()), 0);
            eraseDc.reset();
            // The background is done; a target fetched during WM_PAINT must not ask for it again.
            // The change goes to the entry on the stack, since that is a copy of drawTarget.
            g_paints.back().target.erase = false;
        }
        // The WM_ERASEBKGND handler may have destroyed the window.
        if (IsWindow(hwnd))
            DispatchForEvent(hwnd, WM_PAINT, 0, 0);
        g_paints.pop_back();
        SuspendPaintersOn(picture.image.get());
        (void)target;
    }

public:
    // Compared by address only and never dereferenced, as the event is gone once its delivery
    // ends.
    static inline const QKeyEvent* g_keyInFlight = nullptr;
    // Becomes null when the widget is destroyed, so the ancestor test never sees a dead widget.
    static inline QPointer<QWidget> g_keyTarget;
};

EventBridge* Bridge()
{
    // The bridge belongs to the application object and dies with it. The guarded pointer then
    // turns null, and the next call creates a new bridge.
    static QPointer<EventBridge> bridge;
    if (!bridge)
        bridge = new EventBridge(QCoreApplication::instance());
    return bridge;
}

// Serves both directions, because the horizontal codes have the same values as the vertical ones
// (SB_LINELEFT equals SB_LINEUP).
UINT ScrollCode(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        return SB_LINEDOWN;
    case QAbstractSlider::SliderSingleStepSub:
        return SB_LINEUP;
    case QAbstractSlider::SliderPageStepAdd:
        return SB_PAGEDOWN;
    case QAbstractSlider::SliderPageStepSub:
        return SB_PAGEUP;
    case QAbstractSlider::SliderToMinimum:
        return SB_TOP;
    case QAbstractSlider::SliderToMaximum:
        return SB_BOTTOM;
    case QAbstractSlider::SliderMove:
        return SB_THUMBTRACK;
    default:
        return SB_ENDSCROLL;
    }
}

void WatchScrollBar(QWidget* area, QScrollBar* bar, UINT message)
{
    QObject::connect(bar, &QAbstractSlider::actionTriggered, area, [area, bar, message](int action) {
        if (action == QAbstractSlider::SliderNoAction)
            return;
        HWND hwnd = HandleOfWidget(area);
        // The toolkit emits this signal after moving the slider position but before updating the
        // value, so value() would still give the old position.
        WORD pos = static_cast<WORD>(bar->sliderPosition());
        DispatchForEvent(hwnd, message, MAKEWPARAM(static_cast<WORD>(ScrollCode(action)), pos), 0);
    });
    // Letting go of the thumb sends two messages, the final position and then the end of the
    // scroll, as Windows does.
    QObject::connect(bar, &QAbstractSlider::sliderReleased, area, [area, bar, message]() {
        HWND hwnd = HandleOfWidget(area);
        DispatchForEvent(hwnd, message,
                         MAKEWPARAM(static_cast<WORD>(SB_THUMBPOSITION), static_cast<WORD>(bar->value())), 0);
        DispatchForEvent(hwnd, message, MAKEWPARAM(static_cast<WORD>(SB_ENDSCROLL), 0), 0);
    });
}

}  // namespace

// Call this once per widget: a second call on a scroll area would connect its bars again and
// double each scroll message.
void InstallEventBridge(QWidget* widget)
{
    if (widget == nullptr)
        return;
    EventBridge* bridge = Bridge();
    widget->installEventFilter(bridge);
    // Without tracking, moves would arrive only while a button is held, and WM_MOUSEMOVE is
    // expected without one too.
    widget->setMouseTracking(true);
    widget->setAttribute(Qt::WA_NoMousePropagation);  // mouse messages go to the window under the mouse only
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) {
        // The viewport receives the paint and mouse events of the area, so it needs the filter as
        // well.
        area->viewport()->installEventFilter(bridge);
        area->viewport()->setMouseTracking(true);
        area->viewport()->setAttribute(Qt::WA_NoMousePropagation);
        WatchScrollBar(area, area->verticalScrollBar(), WM_VSCROLL);
        WatchScrollBar(area, area->horizontalScrollBar(), WM_HSCROLL);
    }
}

// Searches from the innermost paint outwards, so a window painted again inside another's paint
// gets its latest target. On false the target is left untouched, which tells the caller that the
// window is not being painted.
bool CurrentPaintTarget(HWND hwnd, WindowDrawTarget& target)
{
    for (auto it = g_paints.rbegin(); it != g_paints.rend(); ++it) {
        if (it->hwnd == hwnd) {
            target = it->target;
            return true;
        }
    }
    return false;
}

// Gives the image to draw into outside a paint: the window picture of a custom window, or a
// transparent overlay for any other. An overlay whose size no longer fits is replaced and what it
// held is dropped.
bool BackingDrawTarget(HWND hwnd, WindowDrawTarget& target)
{
    QWidget* widget = hwnd != NULL_HWND ? LookupWidget(hwnd) : nullptr;
    if (widget == nullptr)
        return false;
    Picture& picture = PictureOf(widget);
    if (picture.retained) {
        FitRetainedPicture(widget, picture);
    } else if (!picture.image || picture.image->size() != widget->size().expandedTo(QSize(1, 1))) {
        QSize size = widget->size().expandedTo(QSize(1, 1));
        picture.image = std::make_shared<QImage>(size, QImage::Format_ARGB32_Premultiplied);
        picture.image->fill(Qt::transparent);
    }
    target = WindowDrawTarget{};
    target.picture = picture.image;
    return true;
}

void BackingPictureChanged(HWND hwnd)
{
    QWidget* widget = LookupWidget(hwnd);
    if (widget == nullptr)
        return;
    auto it = g_pictures.find(widget);
    if (it == g_pictures.end())
        return;
    if (it->second.image)
        SuspendPaintersOn(it->second.image.get());
    // A retained picture is already what the widget shows; only an overlay has to be merged by the
    // next paint.
    if (!it->second.retained)
        it->second.overlayPending = true;
    // A scroll area's content is shown by its viewport, and updating the area alone would not
    // repaint it.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
        area->viewport()->update();
    widget->update();
}

void InvalidateWindowPicture(QWidget* widget, const RECT* rect, bool erase)
{
    if (widget == nullptr)
        return;
    auto it = g_pictures.find(widget);
    if (it != g_pictures.end()) {
        Picture& picture = it->second;
        if (picture.retained) {
            picture.invalid += rect ? ToQRect(*rect) : widget->rect();
            // Requests add up until the next paint: one call that wants the background erased is
            // enough, and a later call without erase does not cancel it.
            picture.erase = picture.erase || erase;
        } else if (rect == nullptr && picture.image) {
            // This applies to a full invalidation only. With a rectangle the overlay is kept
            // whole, including the part inside it.
            picture.overlayPending = false;  // the next paint draws over what was drawn outside it
            picture.image->fill(Qt::transparent);
        }
    }
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
        area->viewport()->update();
    if (rect != nullptr)
        widget->update(ToQRect(*rect));
    else
        widget->update();
}

bool RunBridgedDefault(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    *result = 0;
    // Only the innermost message counts, and both window and message must match. A message the
    // program sent itself from within another handler does not match and is handled below as its
    // own request.
    if (!g_events.empty() && g_events.back().hwnd == hwnd && g_events.back().message == message) {
        EventContext& current = g_events.back();
        if (message == WM_PAINT && current.event != nullptr) {
            if (!current.paintDefaultDone) {
                current.paintDefaultDone = true;
                // Runs at once instead of setting a flag, so a handler can draw before and after
                // the toolkit's own painting.
                RunToolkitPaint(current.watched, current.event);
            }
            return true;
        }
        current.defaultRequested = true;
        // The erase message goes on even when it came from an event, because the background fill
        // below is its default handling.
        if (message != WM_ERASEBKGND)
            return true;
    }
    QWidget* widget = LookupWidget(hwnd);
    if (widget == nullptr)
        return false;
    switch (message) {
    case WM_ERASEBKGND: {
        WindowClassInfo info;
        auto* dc = reinterpret_cast<CDC*>(wParam);
        // No background to fill: the message counts as handled, with result 0 to say that nothing
        // was erased.
        if (dc == nullptr || !CustomWindowClassOf(widget, info) || !info.hasBackground)
            return true;
        dc->FillSolidRect(0, 0, widget->width(), widget->height(), info.background);
        *result = TRUE;
        return true;
    }
    case WM_KEYDOWN:
    case WM_CHAR: {
        // A key message the program made itself: the toolkit types or handles the key.
        Qt::KeyboardModifiers modifiers;
        QString text;
        int key = 0;
        if (message == WM_CHAR) {
            QChar ch(static_cast<char16_t>(wParam));
            text = QString(ch);
            // Key_A has the value of 'A', so the sum is the code of the upper-case letter: 'b'
            // becomes Key_B. Characters that are not letters travel in the text alone, with key 0,
            // unless they are one of the control characters below.
            key = ch.isLetter() ? Qt::Key_A + (ch.toUpper().unicode() - 'A') : 0;
            modifiers = Qt::NoModifier;
            if (wParam == 8)
                key = Qt::Key_Backspace;
            else if (wParam == 13)
                key = Qt::Key_Return;
            else if (wParam == 27)
                key = Qt::Key_Escape;
            else if (wParam == 9)
                key = Qt::Key_Tab;
        } else {
            // The text stays empty for a key-down, so the press moves or edits but types nothing;
            // typing is left to WM_CHAR.
            key = ToolkitKeyOf(static_cast<UINT>(wParam), modifiers);
        }
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        // Delivered straight to the widget past the event filter, so the bridge does not turn it
        // into a new key message and loop.
        static_cast<QObject*>(widget)->event(&press);
        (void)lParam;
        return true;
    }
    default:
        return false;
    }
}

// The parent owns the new widget when there is one; without a parent ownership passes to the
// caller.
QWidget* CreateCustomWindowWidget(QWidget* parent, bool child, const WindowClassInfo& info)
{
    return new CustomWindowWidget(parent, child ? Qt::Widget : Qt::Window, info);
}

// Also the test for a custom window: false, with info unchanged, for any other widget and for
// null.
bool CustomWindowClassOf(const QWidget* widget, WindowClassInfo& info)
{
    auto* custom = dynamic_cast<const CustomWindowWidget*>(widget);
    if (custom == nullptr)
        return false;
    info = custom->Info();
    return true;
}

LRESULT DispatchMessage(const MSG* msg)
{
    if (msg == nullptr)
        return 0;
    // Goes directly to the window; PreTranslateMessage is not consulted on this path.
    return DispatchToWindow(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Posts the character a key-down stands for and returns TRUE only if that worked. Other messages,
// and keys without a character such as the arrows, give FALSE.
BOOL TranslateMessage(const MSG* msg)
{
    if (msg == nullptr || msg->message != WM_KEYDOWN)
        return FALSE;
    Qt::KeyboardModifiers modifiers;
    int key = ToolkitKeyOf(static_cast<UINT>(msg->wParam), modifiers);
    UINT ch = 0;
    // The lookup reduces keypad digits to ordinary ones, so VK_NUMPAD5 and '5' both post the
    // character '5'. The virtual key 'B' posts 'b'.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        ch = static_cast<UINT>('a' + (key - Qt::Key_A));
    else if (key >= Qt::Key_0 && key <= Qt::Key_9)
        ch = static_cast<UINT>('0' + (key - Qt::Key_0));
    else if (msg->wParam == VK_RETURN)
        ch = 13;
    else if (msg->wParam == VK_ESCAPE)
        ch = 27;
    else if (msg->wParam == VK_BACK)
        ch = 8;
    else if (msg->wParam == VK_TAB)
        ch = 9;
    else if (msg->wParam == VK_SPACE)
        ch = ' ';
    if (ch == 0)
        return FALSE;
    // Posted rather than sent, so the caller can still dispatch the key-down before the character
    // arrives.
    return PostMessage(msg->hwnd, WM_CHAR, ch, msg->lParam);
}
