// The toolkit's events reach the windows' message maps as window messages with their usual parameters;
// Default() keeps the toolkit's own handling; PreTranslateMessage, reflected notifications and CreateEx.
#include "TestWindow.h"

#include "platform/Edit.h"
#include "platform/ListBox.h"
#include "platform/Notifications.h"
#include "platform/WindowClasses.h"
#include "platform/WindowMessages.h"
#include "support/DialogDriver.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// InScreen builds its coordinates in this same form, so the two have to change together.
std::string Point(CPoint p)
{
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

// Records every bridged message it gets, with its parameters as the handlers see them.
class Recorder : public CWnd {
public:
    // One line per message in order of arrival. Tests compare whole lines, so the wording and
    // spacing used by the handlers are part of what is expected.
    std::vector<std::string> log;
    int preSubclassCalls = 0;

protected:
    void PreSubclassWindow() override { ++preSubclassCalls; }
    int OnCreate(LPCREATESTRUCT cs)
    {
        // The window name may be null, and a std::string must not be built from a null pointer, so
        // an empty text takes its place.
        log.push_back("create " + std::string(cs->lpszName ? cs->lpszName : "") + " " + std::to_string(cs->cx) + "x" +
                      std::to_string(cs->cy));
        // Zero lets the creation go on; Refusing below returns -1 to stop it.
        return 0;
    }
    void OnSize(UINT type, int cx, int cy)
    {
        // The handlers of this class record and return without calling the base class or
        // Default(), so each message leaves exactly one line.
        log.push_back("size " + std::to_string(type) + " " + std::to_string(cx) + "x" + std::to_string(cy));
    }
    void OnMove(int x, int y) { log.push_back("move " + std::to_string(x) + "," + std::to_string(y)); }
    void OnShowWindow(BOOL show, UINT) { log.push_back(show ? "show" : "hide"); }
    void OnActivate(UINT state, CWnd* other, BOOL minimized)
    {
        // The other window is logged just as present or absent, because which window it is depends
        // on what else is active on the desktop.
        log.push_back("activate " + std::to_string(state) + (other ? " other" : "") + (minimized ? " minimized" : ""));
    }
    void OnSetFocus(CWnd*) { log.push_back("setfocus"); }
    void OnKillFocus(CWnd*) { log.push_back("killfocus"); }
    // Common format for the button and move handlers. The flags are a sum: 1 left button, 2 right
    // button, 4 Shift, 8 Control, 16 middle button.
    void Mouse(const char* name, UINT flags, CPoint point)
    {
        log.push_back(std::string(name) + " flags=" + std::to_string(flags) + " at " + Point(point));
    }
    void OnLButtonDown(UINT flags, CPoint point) { Mouse("ldown", flags, point); }
    void OnLButtonUp(UINT flags, CPoint point) { Mouse("lup", flags, point); }
    void OnLButtonDblClk(UINT flags, CPoint point) { Mouse("ldbl", flags, point); }
    void OnRButtonDown(UINT flags, CPoint point) { Mouse("rdown", flags, point); }
    void OnRButtonDblClk(UINT flags, CPoint point) { Mouse("rdbl", flags, point); }
    void OnMButtonUp(UINT flags, CPoint point) { Mouse("mup", flags, point); }
    void OnMouseMove(UINT flags, CPoint point) { Mouse("move", flags, point); }
    // The point is in screen coordinates here, unlike in the other mouse handlers. TRUE reports
    // the wheel as handled.
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point)
    {
        log.push_back("wheel flags=" + std::to_string(flags) + " delta=" + std::to_string(delta) + " at " +
                      Point(point));
        return TRUE;
    }
    // Common format for the key handlers. The flags are the upper half of the message's lParam:
    // 256 marks an extended key, 16384 a key that was already down and 32768 a release. A held
    // arrow key gives 16384 + 256 = 16640.
    void Key(const char* name, UINT code, UINT repeat, UINT flags)
    {
        log.push_back(std::string(name) + " " + std::to_string(code) + " x" + std::to_string(repeat) +
                      " flags=" + std::to_string(flags));
    }
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) { Key("keydown", vk, repeat, flags); }
    void OnKeyUp(UINT vk, UINT repeat, UINT flags) { Key("keyup", vk, repeat, flags); }
    void OnChar(UINT ch, UINT repeat, UINT flags) { Key("char", ch, repeat, flags); }
    void OnContextMenu(CWnd* wnd, CPoint point)
    {
        log.push_back(std::string("menu ") + (wnd == this ? "self" : "other") + " at " + Point(point));
    }

    DECLARE_MESSAGE_MAP()
};

// The handlers are not virtual, so a message reaches one just through its entry here; a new
// handler needs an entry as well.
BEGIN_MESSAGE_MAP(Recorder, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_MOVE()
ON_WM_SHOWWINDOW()
ON_WM_ACTIVATE()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_RBUTTONDBLCLK()
ON_WM_MBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_MOUSEWHEEL()
ON_WM_KEYDOWN()
ON_WM_KEYUP()
ON_WM_CHAR()
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

class Refusing : public CWnd {
protected:
    int OnCreate(LPCREATESTRUCT) { return -1; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Refusing, CWnd)
ON_WM_CREATE()
END_MESSAGE_MAP()

// An edit that refuses digits (WM_CHAR without Default) and the Delete key (WM_KEYDOWN without Default).
class NoDigitsEdit : public CEdit {
public:
    int keyDowns = 0;

protected:
    void OnChar(UINT ch, UINT repeat, UINT flags)
    {
        // Returning without the base call is what drops the character, since the edit types it in
        // its own handling of WM_CHAR.
        if (ch >= '0' && ch <= '9')
            return;
        CEdit::OnChar(ch, repeat, flags);
    }
    void OnKeyDown(UINT vk, UINT repeat, UINT flags)
    {
        // Counted before the filter, so a refused Delete is counted as well.
        ++keyDowns;
        if (vk == VK_DELETE)
            return;
        CEdit::OnKeyDown(vk, repeat, flags);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(NoDigitsEdit, CEdit)
ON_WM_CHAR()
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

// A parent that takes Escape key-downs and right-button presses of its children before they are dispatched.
class Gatekeeper : public TestWindow {
public:
    std::vector<UINT> seen;

    BOOL PreTranslateMessage(MSG* msg) override
    {
        // Recorded before the decision, so the list also holds the messages that are then taken.
        seen.push_back(msg->message);
        // TRUE means the message is dealt with and must not be dispatched. The test is for
        // key-down alone, so the release of Escape passes.
        if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE)
            return TRUE;
        return msg->message == WM_RBUTTONDOWN ? TRUE : FALSE;
    }
};

// An edit whose own PreTranslateMessage dispatches Return and Escape at once and takes them, as in-place
// editors do so that their own key handling sees the keys.
class InPlaceEdit : public NoDigitsEdit {
public:
    std::vector<UINT> chars;

    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
            // Translating posts the key's character to the queue, while dispatching calls the
            // key-down handler at once. OnKeyDown therefore runs now and OnChar when events are
            // next pumped.
            TranslateMessage(msg);
            DispatchMessage(msg);
            // The key has already been dispatched by hand; returning FALSE would let it be
            // dispatched a second time.
            return TRUE;
        }
        return NoDigitsEdit::PreTranslateMessage(msg);
    }

protected:
    // Replaces the digit filter and does not call it, so characters are collected here and nothing
    // is typed into the edit.
    void OnChar(UINT ch, UINT, UINT) { chars.push_back(ch); }
    DECLARE_MESSAGE_MAP()
};

// Key-downs have no entry here and are looked up in the map of NoDigitsEdit, so keyDowns goes on
// counting for this class.
BEGIN_MESSAGE_MAP(InPlaceEdit, NoDigitsEdit)
ON_WM_CHAR()
END_MESSAGE_MAP()

// A control that handles some of its own notifications (reflected by its parent).
class SelfNotifying : public CWnd {
public:
    std::vector<std::string> log;
    // Picks the answer of the double-click handler: FALSE here takes the notification, TRUE lets
    // the parent have it too.
    BOOL passOnDoubleClick = FALSE;

protected:
    void OnClickReflect(NMHDR*, LRESULT* result)
    {
        // The plain reflect entry has no way to pass the notification on, so the parent does not
        // hear of a click handled here. The result becomes the return value of the parent's
        // WM_NOTIFY.
        log.push_back("click");
        *result = 42;
    }
    BOOL OnDoubleClickReflect(NMHDR*, LRESULT*)
    {
        log.push_back("dblclk");
        // For an _EX entry the return value decides: TRUE ends the handling, FALSE sends the
        // notification on to the parent's own map.
        return passOnDoubleClick ? FALSE : TRUE;
    }
    void OnChangeReflect() { log.push_back("change"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(SelfNotifying, CWnd)
ON_NOTIFY_REFLECT(NM_CLICK, OnClickReflect)
ON_NOTIFY_REFLECT_EX(NM_DBLCLK, OnDoubleClickReflect)
ON_CONTROL_REFLECT(EN_CHANGE, OnChangeReflect)
END_MESSAGE_MAP()

class NotifiedParent : public TestWindow {
public:
    // "parent click" and "parent change" are there to be missed: they would appear in the log if
    // reflection failed to take those notifications from the parent.
    std::vector<std::string> log;

protected:
    void OnClick(NMHDR*, LRESULT*) { log.push_back("parent click"); }
    void OnDoubleClick(NMHDR*, LRESULT* result)
    {
        log.push_back("parent dblclk");
        *result = 7;
    }
    void OnChange() { log.push_back("parent change"); }
    void OnUpdate() { log.push_back("parent update"); }
    DECLARE_MESSAGE_MAP()
};

// The entries name control 31, so the test has to create its control with that identifier.
BEGIN_MESSAGE_MAP(NotifiedParent, TestWindow)
ON_NOTIFY(NM_CLICK, 31, OnClick)
ON_NOTIFY(NM_DBLCLK, 31, OnDoubleClick)
ON_EN_CHANGE(31, OnChange)
ON_EN_UPDATE(31, OnUpdate)
END_MESSAGE_MAP()

class ScrollRecorder : public CListBox {
public:
    std::vector<std::string> log;

protected:
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar)
    {
        // The bar pointer is null when the message comes from the window's own scroll bar and not
        // from a separate scroll bar control.
        log.push_back("vscroll " + std::to_string(code) + " pos " + std::to_string(pos) + (bar ? " bar" : " bar none"));
        // The base class has to get the message as well, so that the list really scrolls and the
        // next action starts from the new position.
        CListBox::OnVScroll(code, pos, bar);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ScrollRecorder, CListBox)
ON_WM_VSCROLL()
END_MESSAGE_MAP()

void Send(QWidget* widget, QEvent& event)
{
    // The event is delivered before this returns, so callers can look at the logs straight away.
    QApplication::sendEvent(widget, &event);
}

// button is the one that changed and buttons are those held after the event: a left press names
// the left button in both, a left release leaves it out of buttons.
void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, buttons, modifiers);
    Send(w, event);
}

// The text is separate from the key code because characters come from it: an arrow key has none
// and is expected to give a key-down alone.
void Key(QWidget* w, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, const QString& text = QString(),
         bool autoRepeat = false)
{
    QKeyEvent event(type, key, modifiers, text, autoRepeat);
    Send(w, event);
}

// "G(x,y)" in an expected line stands for the client point (x, y) of widget in screen coordinates.
std::string InScreen(std::string line, QWidget* widget)
{
    // Screen positions depend on where the window ends up, so they are worked out at run time.
    // With the widget's corner at 300,200 on the screen, "at G(2,3)" becomes "at 302,203".
    // Whatever follows the marker is dropped, so it must end the line.
    size_t at = line.find("G(");
    if (at == std::string::npos)
        return line;
    int x = 0;
    int y = 0;
    std::sscanf(line.c_str() + at, "G(%d,%d)", &x, &y);
    QPoint global = widget->mapToGlobal(QPoint(x, y));
    return line.substr(0, at) + std::to_string(global.x()) + "," + std::to_string(global.y());
}

// One toolkit action and the log lines it must cause, in order. The name shows up in the failure
// message.
struct BridgeCase {
    const char* name;
    std::function<void(QWidget*)> send;
    std::vector<std::string> expected;
};

class EventBridge : public ::testing::Test {
protected:
    void SetUp() override
    {
        // CS_DBLCLKS is needed for the double-click case: without it a window gets a second
        // button-down, as a later test checks.
        const char* className = AfxRegisterWndClass(CS_DBLCLKS, 0, COLOR_WINDOW + 1);
        ASSERT_TRUE(recorder.CreateEx(0, className, "rec", WS_CHILD | WS_VISIBLE, CRect(10, 20, 110, 80), &parent, 5));
        parent.GetWidget()->resize(200, 150);
        parent.ShowWindow(SW_SHOW);
        PumpEvents();
        // Creating and showing the window has already filled the log; each test starts from an
        // empty one.
        recorder.log.clear();
    }

    TestWindow parent;
    Recorder recorder;
};

}  // namespace

TEST_F(EventBridge, CreateExCallsPreSubclassWindowThenSendsCreate)
{
    Recorder other;
    const char* className = AfxRegisterWndClass(0);
    ASSERT_TRUE(other.CreateEx(0, className, "named", WS_CHILD | WS_VISIBLE, CRect(0, 0, 30, 40), &parent, 6));
    EXPECT_EQ(other.preSubclassCalls, 1);
    ASSERT_FALSE(other.log.empty());
    // The size in the creation data is worked out from the rectangle's edges, here 30 - 0 by 40 -
    // 0.
    EXPECT_EQ(other.log.front(), "create named 30x40");
    EXPECT_EQ(other.GetDlgCtrlID(), 6);
    EXPECT_EQ(parent.GetDlgItem(6), &other);

    // Another object taking the window over is told first, and gets the window's messages from then on.
    Recorder takeover;
    ASSERT_TRUE(takeover.SubclassDlgItem(6, &parent));
    EXPECT_EQ(takeover.preSubclassCalls, 1);
    // Clearing here makes an empty log after the resize prove that the first object is no longer
    // told of anything.
    other.log.clear();
    takeover.GetWidget()->resize(31, 41);
    EXPECT_TRUE(other.log.empty());
    // Comparing the whole log also shows that taking a window over sends no second create message,
    // since the window already exists. Size type 0 means restored.
    EXPECT_EQ(takeover.log, std::vector<std::string>{"size 0 31x41"});
}

TEST_F(EventBridge, ATopLevelWindowHearsOfItsActivation)
{
    Recorder frame;
    // With no parent and an overlapped style this is a top-level window, the kind that activation
    // messages are meant for.
    ASSERT_TRUE(
        frame.CreateEx(0, AfxRegisterWndClass(0), "frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 80, 60), nullptr, 0));
    frame.log.clear();
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(frame.GetWidget(), &activate);
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(frame.GetWidget(), &deactivate);
    ASSERT_EQ(frame.log.size(), 2U);
    EXPECT_EQ(frame.log[0], "activate 1");
    // Just the first ten characters are compared, because " other" follows when another window is
    // active.
    EXPECT_EQ(frame.log[1].substr(0, 10), "activate 0");  // lParam names the window that is active now, if any
    recorder.log.clear();
    QApplication::sendEvent(recorder.GetWidget(), &activate);
    EXPECT_TRUE(recorder.log.empty()) << "a child window is not activated itself";
}

TEST(EventBridgeScroll, ScrollBarActionsBecomeScrollMessages)
{
    TestWindow parent;
    ScrollRecorder list;
    ASSERT_TRUE(list.CreateEx(0, WC_LISTBOX, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, CRect(0, 0, 100, 60), &parent, 3));
    // Fifty items are far more than fit in a height of 60, so the bar has a range to move in.
    for (int i = 0; i < 50; ++i)
        list.AddString(("item " + std::to_string(i)).c_str());
    parent.ShowWindow(SW_SHOW);
    PumpEvents();
    auto* area = dynamic_cast<QAbstractScrollArea*>(list.GetWidget());
    ASSERT_NE(area, nullptr);
    // The three actions become line down (1), page up (2) and bottom (7). One step from the top
    // gives position 1; the position after the page step is not checked.
    area->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    area->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
    area->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    ASSERT_EQ(list.log.size(), 3U);
    EXPECT_EQ(list.log[0], "vscroll 1 pos 1 bar none");
    EXPECT_EQ(list.log[1].substr(0, 9), "vscroll 2");
    EXPECT_EQ(list.log[2], "vscroll 7 pos " + std::to_string(area->verticalScrollBar()->maximum()) + " bar none");
}

TEST_F(EventBridge, EachEventReachesItsHandlerWithTheUsualParameters)
{
    // Every row runs on the same widget. Lines have to match in number and order, so a case also
    // fails if an action causes an extra message.
    const std::vector<BridgeCase> cases = {
        {"left press with shift",
         [](QWidget* w) {
             // Shift counts 4 and the left button 1, hence flags 5.
             Mouse(w, QEvent::MouseButtonPress, {7, 9}, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
         },
         {"ldown flags=5 at 7,9"}},
        {"left release",
         [](QWidget* w) {
             Mouse(w, QEvent::MouseButtonRelease, {7, 9}, Qt::LeftButton, Qt::NoButton);
         },
         {"lup flags=0 at 7,9"}},
        {"left double click",
         [](QWidget* w) {
             Mouse(w, QEvent::MouseButtonDblClick, {1, 2}, Qt::LeftButton, Qt::LeftButton);
         },
         {"ldbl flags=1 at 1,2"}},
        {"right press with control, left held",
         [](QWidget* w) {
             // Both buttons are held with Control: 1 + 2 + 8 = 11.
             Mouse(w, QEvent::MouseButtonPress, {30, 40}, Qt::RightButton, Qt::LeftButton | Qt::RightButton,
                   Qt::ControlModifier);
         },
         {"rdown flags=11 at 30,40"}},
        {"middle release",
         [](QWidget* w) {
             Mouse(w, QEvent::MouseButtonRelease, {3, 4}, Qt::MiddleButton, Qt::NoButton);
         },
         {"mup flags=0 at 3,4"}},
        {"move without buttons",
         [](QWidget* w) {
             Mouse(w, QEvent::MouseMove, {55, 6}, Qt::NoButton, Qt::NoButton);
         },
         {"move flags=0 at 55,6"}},
        {"move left of the window while dragging",
         [](QWidget* w) {
             // A drag can leave the window, so the coordinates must stay signed; a -5 read as an
             // unsigned 16-bit half would come out as 65531.
             Mouse(w, QEvent::MouseMove, {-5, 12}, Qt::NoButton, Qt::LeftButton);
         },
         {"move flags=1 at -5,12"}},
        {"wheel one notch towards the user, in screen coordinates",
         [](QWidget* w) {
             // The angle of -120 is one notch and arrives unchanged as the delta. The local and
             // the global position are both given, and the handler should see the global one.
             QWheelEvent event(QPointF(2, 3), QPointF(w->mapToGlobal(QPoint(2, 3))), QPoint(), QPoint(0, -120),
                               Qt::NoButton, Qt::ShiftModifier, Qt::NoScrollPhase, false);
             Send(w, event);
         },
         {"wheel flags=4 delta=-120 at G(2,3)"}},
        {"arrow key: extended, repeat count 1",
         [](QWidget* w) { Key(w, QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier); },
         {"keydown 40 x1 flags=256"}},
        {"held arrow key repeats",
         [](QWidget* w) { Key(w, QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, QString(), true); },
         {"keydown 37 x1 flags=16640"}},
        {"letter: key down then its character",
         [](QWidget* w) { Key(w, QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")); },
         {"keydown 65 x1 flags=0", "char 97 x1 flags=0"}},
        {"control and letter gives the control character",
         [](QWidget* w) { Key(w, QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier); },
         {"keydown 86 x1 flags=0", "char 22 x1 flags=0"}},
        {"keypad plus is VK_ADD",
         [](QWidget* w) { Key(w, QEvent::KeyPress, Qt::Key_Plus, Qt::KeypadModifier, QStringLiteral("+")); },
         {"keydown 107 x1 flags=0", "char 43 x1 flags=0"}},
        {"keypad digit is VK_NUMPAD",
         [](QWidget* w) { Key(w, QEvent::KeyPress, Qt::Key_7, Qt::KeypadModifier, QStringLiteral("7")); },
         {"keydown 103 x1 flags=0", "char 55 x1 flags=0"}},
        {"key release: up and previous-state flags",
         [](QWidget* w) { Key(w, QEvent::KeyRelease, Qt::Key_F5, Qt::NoModifier); },
         {"keyup 116 x1 flags=49152"}},
        {"context menu from the mouse, in screen coordinates",
         [](QWidget* w) {
             QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 5), w->mapToGlobal(QPoint(4, 5)));
             Send(w, event);
         },
         {"menu self at G(4,5)"}},
        {"context menu from the keyboard",
         [](QWidget* w) {
             // The event carries a position, but a menu opened by the keyboard has to report
             // -1,-1, by which a handler can tell that there is no mouse point.
             QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(4, 5), w->mapToGlobal(QPoint(4, 5)));
             Send(w, event);
         },
         {"menu self at -1,-1"}},
        {"focus in and out",
         [](QWidget* w) {
             QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
             Send(w, in);
             QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
             Send(w, out);
         },
         {"setfocus", "killfocus"}},
        {"resize: restored, new client size", [](QWidget* w) { w->resize(64, 33); }, {"size 0 64x33"}},
        {"move: new position in the parent", [](QWidget* w) { w->move(15, 26); }, {"move 15,26"}},
        {"hide and show",
         [](QWidget* w) {
             w->hide();
             w->show();
         },
         {"hide", "show"}},
    };
    QWidget* widget = recorder.GetWidget();
    for (const BridgeCase& c : cases) {
        // The resize and move cases change the geometry, so it is set again before each one.
        // Pumping and clearing afterwards keeps the messages this causes out of the next
        // comparison.
        widget->setGeometry(10, 20, 100, 60);
        PumpEvents();
        recorder.log.clear();
        c.send(widget);
        std::vector<std::string> expected;
        for (std::string line : c.expected)
            expected.push_back(InScreen(line, widget));
        EXPECT_EQ(recorder.log, expected) << c.name;
    }
}

TEST_F(EventBridge, WindowClassWithoutDoubleClicksGetsASecondButtonDown)
{
    Recorder plain;
    ASSERT_TRUE(plain.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 20, 20), &parent, 7));
    plain.log.clear();
    // The same toolkit event that gives "ldbl" for the recorder window must arrive here as an
    // ordinary press with flags 1, since this class was registered without CS_DBLCLKS.
    Mouse(plain.GetWidget(), QEvent::MouseButtonDblClick, {3, 3}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(plain.log, std::vector<std::string>{"ldown flags=1 at 3,3"});
}

TEST_F(EventBridge, CreationRefusedByCreateOrOfAnUnknownClassFails)
{
    Refusing refusing;
    EXPECT_FALSE(refusing.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD, CRect(0, 0, 5, 5), &parent, 8));
    // A refused creation must leave nothing behind: the object has no window handle, and the
    // parent finds no child with that identifier.
    EXPECT_EQ(refusing.GetSafeHwnd(), NULL_HWND);
    EXPECT_EQ(parent.GetDlgItem(8), nullptr);

    CWnd unknown;
    EXPECT_FALSE(unknown.CreateEx(0, "NoSuchClass", "", WS_CHILD, CRect(0, 0, 5, 5), &parent, 9));
}

TEST(EventBridgeDefault, DefaultKeepsTheEditTypingWhileAHandlerDropsWhatItRefuses)
{
    TestWindow parent;
    NoDigitsEdit edit;
    ASSERT_TRUE(edit.CreateEx(0, WC_EDIT, "", WS_CHILD | WS_VISIBLE, CRect(5, 5, 105, 25), &parent, 100));
    // The test needs the line edit itself to read and set the cursor position.
    auto* line = dynamic_cast<QLineEdit*>(edit.GetWidget());
    ASSERT_NE(line, nullptr);
    for (QChar c : QStringLiteral("a1b2c")) {
        // Toolkit key codes for digits and capital letters are consecutive, so '2' becomes Key_0 +
        // 2 and 'b' becomes Key_A + 1.
        int key = c.isDigit() ? Qt::Key_0 + (c.unicode() - '0') : Qt::Key_A + (c.toUpper().unicode() - 'A');
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(line, &press);
    }
    EXPECT_EQ(edit.GetWindowText(), "abc");
    EXPECT_EQ(edit.keyDowns, 5) << "refused characters still come as key-downs";

    // With the cursor in front of "abc", a Delete that got through would leave "bc", so the
    // unchanged text shows it was stopped.
    line->setCursorPosition(0);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(line, &del);
    EXPECT_EQ(edit.GetWindowText(), "abc") << "a key-down handler without Default takes the key";
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(line, &right);
    EXPECT_EQ(line->cursorPosition(), 1) << "a key-down handler with Default leaves the key to the edit";
    // Right has moved the cursor to 1, so Backspace removes the 'a'. Its character is not a digit
    // and passes the filter in OnChar.
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    QApplication::sendEvent(line, &back);
    EXPECT_EQ(edit.GetWindowText(), "bc");

    // A character the program sends types like a key.
    edit.SendMessage(WM_CHAR, 'z', 1);
    EXPECT_EQ(edit.GetWindowText(), "zbc");
}

TEST(EventBridgeDefault, PlainControlsWithoutHandlersBehaveAsBefore)
{
    TestWindow parent;
    CEdit edit;
    ASSERT_TRUE(edit.CreateEx(0, WC_EDIT, "", WS_CHILD | WS_VISIBLE, CRect(5, 5, 105, 25), &parent, 100));
    // A plain CEdit adds no handlers of its own in this test, so this checks that turning keys
    // into messages does not stop ordinary typing.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(edit.GetWidget(), &press);
    EXPECT_EQ(edit.GetWindowText(), "x");
}

TEST(EventBridgePreTranslate, ParentsSeeInputFirstAndTakeWhatTheyWant)
{
    Gatekeeper parent;
    NoDigitsEdit edit;
    ASSERT_TRUE(edit.CreateEx(0, WC_EDIT, "", WS_CHILD | WS_VISIBLE, CRect(5, 5, 105, 25), &parent, 100));
    QWidget* line = edit.GetWidget();

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(line, &escape);
    EXPECT_EQ(edit.keyDowns, 0) << "taken by the parent: not dispatched";

    QKeyEvent letter(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"));
    QApplication::sendEvent(line, &letter);
    EXPECT_EQ(edit.keyDowns, 1);
    EXPECT_EQ(edit.GetWindowText(), "q");
    // Escape was sent without text and gives one key-down. The letter gives a key-down and then
    // its character, and each is shown to the parent before dispatch.
    EXPECT_EQ(parent.seen, (std::vector<UINT>{WM_KEYDOWN, WM_KEYDOWN, WM_CHAR}));

    parent.seen.clear();
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(line->mapToGlobal(QPoint(3, 3))),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(line, &right);
    EXPECT_EQ(parent.seen, std::vector<UINT>{WM_RBUTTONDOWN});
    // Being accepted keeps the toolkit from offering the press to the parent widget as well, so a
    // message taken here is not handled twice.
    EXPECT_TRUE(right.isAccepted());
}

TEST(EventBridgePreTranslate, AKeyDispatchedAndTranslatedFromPreTranslateArrivesOnce)
{
    TestWindow parent;
    InPlaceEdit edit;
    ASSERT_TRUE(edit.CreateEx(0, WC_EDIT, "", WS_CHILD | WS_VISIBLE, CRect(5, 5, 105, 25), &parent, 100));
    // The event has the text of character 27 although the edit also translates the key by hand, so
    // the character could arrive twice if both ways were followed.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    QApplication::sendEvent(edit.GetWidget(), &escape);
    EXPECT_EQ(edit.keyDowns, 1);
    EXPECT_TRUE(edit.chars.empty()) << "the character is posted";
    PumpEvents();
    // Exactly one entry is expected, and not before the queue has been pumped.
    EXPECT_EQ(edit.chars, std::vector<UINT>{27});
}

TEST(EventBridgeReflection, AControlHandlesItsOwnNotificationsBeforeItsParent)
{
    NotifiedParent parent;
    SelfNotifying control;
    ASSERT_TRUE(
        control.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &parent, 31));

    NMHDR header;
    header.hwndFrom = control.GetSafeHwnd();
    // The identifier has to match the parent's map entries; otherwise the parent's silence would
    // say nothing about reflection.
    header.idFrom = 31;
    header.code = NM_CLICK;
    // 42 is the result set by the control's own click handler, returned through the parent's
    // SendMessage.
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 31, reinterpret_cast<LPARAM>(&header)), 42);
    header.code = NM_DBLCLK;
    // passOnDoubleClick is still FALSE, so the control takes this one and the parent logs nothing.
    parent.SendMessage(WM_NOTIFY, 31, reinterpret_cast<LPARAM>(&header));
    control.passOnDoubleClick = TRUE;
    // Now the control logs the double click and passes it on, and the parent's handler supplies
    // the result 7.
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 31, reinterpret_cast<LPARAM>(&header)), 7);
    // A command carries the control's identifier in the low half of wParam, the notification code
    // in the high half and the control's handle in lParam.
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(31, EN_CHANGE), static_cast<LPARAM>(control.GetSafeHwnd()));
    // The control has no reflect entry for EN_UPDATE, so this one goes to the parent's handler.
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(31, EN_UPDATE), static_cast<LPARAM>(control.GetSafeHwnd()));

    // The double click appears twice in the control's log but once in the parent's, because the
    // control passed on just the second.
    EXPECT_EQ(control.log, (std::vector<std::string>{"click", "dblclk", "dblclk", "change"}));
    EXPECT_EQ(parent.log, (std::vector<std::string>{"parent dblclk", "parent update"}));
}
