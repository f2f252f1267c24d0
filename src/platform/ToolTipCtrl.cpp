/*
 * Shows one pop-up tip for one rectangle of a window. Relayed mouse moves start a delay timer
 * while the pointer is inside; when it runs out, the text is fetched, the label is placed by the
 * cursor and a second timer is started to hide it. The tool and the delays live on the widget, so
 * Create has to come before AddTool and the settings, and a second AddTool replaces the first
 * tool.
 */
#include "platform/ToolTipCtrl.h"

#include "platform/WindowMessages.h"
#include "platform/detail/WidgetBase.h"
#include "platform/detail/WindowHandles.h"

#include <QCursor>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <cstring>

namespace {

struct Tool {
    HWND hwnd = NULL_HWND;
    UINT_PTR id = 0;
    RECT rect{0, 0, 0, 0};
    std::string text;
    // When set, text stays empty and the window is asked anew for each showing.
    bool callback = false;
};

// The tip: a pop-up label over the other windows, with its timers.
class TipWidget : public QLabel, public WindowTextWidget {
public:
    explicit TipWidget(QWidget* owner) : QLabel(owner, Qt::ToolTip)
    {
        setWordWrap(true);
        setMargin(2);
        setStyleSheet("QLabel { background: #ffffe1; color: black; border: 1px solid black; }");
        m_initial.setSingleShot(true);
        m_autoPop.setSingleShot(true);
        QObject::connect(&m_initial, &QTimer::timeout, this, [this]() { ShowTip(); });
        QObject::connect(&m_autoPop, &QTimer::timeout, this, [this]() { hide(); });
    }

    // The label keeps its last text while hidden, so visibility decides what is reported.
    std::string WindowText() const override { return isVisible() ? FromQString(text()) : std::string(); }
    void SetWindowText(const std::string& value) override { setText(ToQString(value)); }

    Tool tool;
    bool hasTool = false;
    bool active = true;
    int maxWidth = -1;
    int initialMs = 500;
    int autoPopMs = 5000;
    int reshowMs = 100;

    void MouseAt(QPoint client)
    {
        if (!hasTool || !active)
            return;
        const RECT& r = tool.rect;
        // Right and bottom are outside the tool: with left 0 and right 20, x 19 is in and x 20 is
        // not.
        bool inside = client.x() >= r.left && client.x() < r.right && client.y() >= r.top && client.y() < r.bottom;
        if (!inside) {
            Hide();
            return;
        }
        // Each move restarts the timer, so the pointer has to rest for the whole delay. The first
        // showing waits initialMs, later ones reshowMs. Moves while the tip is visible do not
        // prolong it.
        if (!isVisible())
            m_initial.start(m_shownBefore ? reshowMs : initialMs);
    }
    void Hide()
    {
        // Stopping the timer as well keeps a tip that is still waiting from appearing after the
        // hide.
        m_initial.stop();
        m_autoPop.stop();
        hide();
    }

private:
    void ShowTip()
    {
        std::string value = tool.text;
        if (tool.callback) {
            NMTTDISPINFO info;
            info.hdr.hwndFrom = HandleOfWidget(this);
            info.hdr.idFrom = tool.id;
            info.hdr.code = TTN_NEEDTEXTA;
            // The window's handler may destroy this tip, so no member may be touched before the
            // check.
            QPointer<TipWidget> alive(this);
            SendMessage(tool.hwnd, WM_NOTIFY, static_cast<WPARAM>(tool.id), reinterpret_cast<LPARAM>(&info));
            if (!alive)
                return;
            value = info.lpszText != nullptr ? std::string(info.lpszText) : std::string(info.szText);
        }
        // No text means no tip; the next move inside the tool starts another try.
        if (value.empty())
            return;
        setText(ToQString(value));
        // A negative width sets no limit here; a width of 800 is cut to 600.
        if (maxWidth >= 0)
            setMaximumWidth(std::min(maxWidth, 600));
        // The size depends on the text and the width limit, so both are set first.
        adjustSize();
        move(QCursor::pos() + QPoint(12, 18));
        show();
        m_shownBefore = true;
        m_autoPop.start(autoPopMs);
    }

    QTimer m_initial;
    QTimer m_autoPop;
    bool m_shownBefore = false;
};

TipWidget* AsTip(QWidget* widget)
{
    return dynamic_cast<TipWidget*>(widget);
}

}  // namespace

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style)
{
    if (GetSafeHwnd() != NULL_HWND || parent == nullptr || parent->GetWidget() == nullptr)
        return FALSE;
    auto* widget = new TipWidget(parent->GetWidget());
    SetWidgetStyle(widget, style);
    if (!AttachWidget(widget)) {
        // The widget is deleted here because no window object took it over.
        delete widget;
        return FALSE;
    }
    return TRUE;
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, const char* text, const RECT* toolRect, UINT_PTR toolId)
{
    TipWidget* tip = AsTip(GetWidget());
    if (tip == nullptr || wnd == nullptr || wnd->GetSafeHwnd() == NULL_HWND)
        return FALSE;
    tip->tool.hwnd = wnd->GetSafeHwnd();
    tip->tool.id = toolId;
    // Compares the address, not the characters: the marker is no readable string and must not be
    // copied as one.
    tip->tool.callback = text == LPSTR_TEXTCALLBACK;
    tip->tool.text = tip->tool.callback || text == nullptr ? std::string() : std::string(text);
    // Without a rectangle the client area is taken as it is now; later resizing of the window does
    // not change the tool.
    if (toolRect != nullptr)
        tip->tool.rect = *toolRect;
    else
        wnd->GetClientRect(&tip->tool.rect);
    tip->hasTool = true;
    return TRUE;
}

void CToolTipCtrl::Activate(BOOL activate)
{
    if (TipWidget* tip = AsTip(GetWidget())) {
        tip->active = activate != FALSE;
        // Switching off hides the tip at once; switching on shows nothing until the next relayed
        // move.
        if (!tip->active)
            tip->Hide();
    }
}

int CToolTipCtrl::SetMaxTipWidth(int width)
{
    TipWidget* tip = AsTip(GetWidget());
    if (tip == nullptr)
        return -1;
    return std::exchange(tip->maxWidth, width);
}

void CToolTipCtrl::SetDelayTime(DWORD duration, int time)
{
    TipWidget* tip = AsTip(GetWidget());
    if (tip == nullptr)
        return;
    switch (duration) {
    case TTDT_AUTOPOP:
        tip->autoPopMs = time;
        break;
    case TTDT_INITIAL:
        tip->initialMs = time;
        break;
    case TTDT_RESHOW:
        tip->reshowMs = time;
        break;
    default:
        // One time sets all three in fixed proportion: 500 gives 500, 100 and 5000, the same as
        // the starting values.
        tip->initialMs = time;
        tip->reshowMs = time / 5;
        tip->autoPopMs = time * 10;
        break;
    }
}

int CToolTipCtrl::GetDelayTime(DWORD duration) const
{
    TipWidget* tip = AsTip(GetWidget());
    if (tip == nullptr)
        return 0;
    // Other values, TTDT_AUTOMATIC among them, give the initial delay.
    return duration == TTDT_AUTOPOP ? tip->autoPopMs : duration == TTDT_RESHOW ? tip->reshowMs : tip->initialMs;
}

void CToolTipCtrl::RelayEvent(MSG* msg)
{
    TipWidget* tip = AsTip(GetWidget());
    if (tip == nullptr || msg == nullptr || msg->message != WM_MOUSEMOVE || msg->hwnd != tip->tool.hwnd)
        return;
    // The coordinates are signed 16-bit values: 0xFFFF means -1, just outside the client area, not
    // 65535.
    tip->MouseAt(QPoint(static_cast<short>(LOWORD(msg->lParam)), static_cast<short>(HIWORD(msg->lParam))));
}

void CToolTipCtrl::Pop()
{
    if (TipWidget* tip = AsTip(GetWidget()))
        tip->Hide();
}

std::string CToolTipCtrl::GetShownText() const
{
    TipWidget* tip = AsTip(GetWidget());
    return tip ? tip->WindowText() : std::string();
}
