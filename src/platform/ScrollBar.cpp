/*
 * Implements a scroll-bar control on top of QScrollBar with the Win32 range, page and position
 * rules. The widget keeps the range and page as the program gave them, and Apply derives the
 * toolkit's range from these. User actions go through Notify to the parent window as scroll
 * messages, while the CScrollBar methods reach the widget through AsBar and change it with its
 * signals blocked.
 */
#include "platform/ScrollBar.h"

#include "platform/Messages.h"
#include "platform/WindowMessages.h"
#include "platform/detail/WidgetBase.h"
#include "platform/detail/WindowHandles.h"

#include <QScrollBar>
#include <QSignalBlocker>

namespace {

// The toolkit's bar: its maximum is the last top position (max - page + 1), as Windows works it out.
class ScrollBarWidget : public QScrollBar {
public:
    ScrollBarWidget(QWidget* parent, DWORD style)
        : QScrollBar((style & SBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent)
    {
        connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) { Notify(action); });
    }

    // The range and page as the program set them. QScrollBar's own maximum is reduced by the page,
    // so these are what the getters must return.
    int minimumPos = 0;
    int maximumPos = 100;
    UINT page = 0;

    // Must run after each change to the three fields above. Signals are blocked because setRange
    // can also move the position into the new range.
    void Apply()
    {
        QSignalBlocker blocker(this);
        // With maximum 100 and page 10 the last top position is 91, which shows 91 to 100. A page
        // of 0 or 1 leaves the maximum at 100.
        int last = maximumPos - std::max(0, static_cast<int>(page) - 1);
        // A page larger than the range would put the last position below the minimum; the bar then
        // has a single position.
        setRange(minimumPos, std::max(minimumPos, last));
        setPageStep(std::max(1, static_cast<int>(page)));
    }

private:
    void Notify(int action)
    {
        UINT code = SB_ENDSCROLL;
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            code = SB_LINEUP;
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            code = SB_LINEDOWN;
            break;
        case QAbstractSlider::SliderPageStepSub:
            code = SB_PAGEUP;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            code = SB_PAGEDOWN;
            break;
        case QAbstractSlider::SliderToMinimum:
            code = SB_TOP;
            break;
        case QAbstractSlider::SliderToMaximum:
            code = SB_BOTTOM;
            break;
        case QAbstractSlider::SliderMove:
            code = SB_THUMBTRACK;
            break;
        // SliderNoAction ends here too, so the triggerAction call below, which enters Notify
        // again, sends no second message.
        default:
            return;
        }
        HWND self = HandleOfWidget(this);
        HWND parent = ParentHandleOfWidget(this);
        if (self == NULL_HWND || parent == NULL_HWND)
            return;
        UINT message = orientation() == Qt::Vertical ? WM_VSCROLL : WM_HSCROLL;
        // Qt emits actionTriggered before it updates value(), so a line or page message carries
        // the position before the step, and a drag carries the new one.
        int pos = action == QAbstractSlider::SliderMove ? sliderPosition() : value();
        SendMessage(parent, message, MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(pos)),
                    static_cast<LPARAM>(self));
        // The owner sets the position itself; the toolkit's own step is not kept.
        triggerAction(QAbstractSlider::SliderNoAction);
    }
};

// Null when there is no widget or it is of another kind; the callers check for it.
ScrollBarWidget* AsBar(QWidget* widget)
{
    return dynamic_cast<ScrollBarWidget*>(widget);
}

}  // namespace

QWidget* CScrollBar::CreateControlWidget(QWidget* parent, DWORD style, const std::string&)
{
    auto* widget = new ScrollBarWidget(parent, style);
    // Puts the default range of 0 to 100 in place, as QScrollBar itself starts with a maximum of
    // 99.
    widget->Apply();
    SetWidgetStyle(widget, style);
    return widget;
}

int CScrollBar::GetScrollPos() const
{
    ScrollBarWidget* bar = AsBar(GetWidget());
    return bar ? bar->value() : 0;
}

int CScrollBar::SetScrollPos(int pos, BOOL)
{
    ScrollBarWidget* bar = AsBar(GetWidget());
    if (bar == nullptr)
        return 0;
    int previous = bar->value();
    QSignalBlocker blocker(bar);
    // Qt limits pos to the range set by Apply, so the bar may end up at another position than
    // asked for.
    bar->setValue(pos);
    return previous;
}

void CScrollBar::GetScrollRange(int* minPos, int* maxPos) const
{
    ScrollBarWidget* bar = AsBar(GetWidget());
    if (minPos != nullptr)
        *minPos = bar ? bar->minimumPos : 0;
    if (maxPos != nullptr)
        *maxPos = bar ? bar->maximumPos : 0;
}

BOOL CScrollBar::SetScrollInfo(SCROLLINFO* info, BOOL)
{
    ScrollBarWidget* bar = AsBar(GetWidget());
    if (bar == nullptr || info == nullptr)
        return FALSE;
    if (info->fMask & SIF_RANGE) {
        bar->minimumPos = info->nMin;
        bar->maximumPos = info->nMax;
    }
    if (info->fMask & SIF_PAGE)
        bar->page = info->nPage;
    // Comes before the position, which is limited to the current range: when the range grows from
    // 100 to 500, a position of 300 would otherwise stop at 100.
    bar->Apply();
    if (info->fMask & SIF_POS)
        SetScrollPos(info->nPos);
    return TRUE;
}

BOOL CScrollBar::GetScrollInfo(SCROLLINFO* info, UINT mask) const
{
    ScrollBarWidget* bar = AsBar(GetWidget());
    if (bar == nullptr || info == nullptr)
        return FALSE;
    info->fMask = mask;
    if (mask & SIF_RANGE) {
        info->nMin = bar->minimumPos;
        info->nMax = bar->maximumPos;
    }
    if (mask & SIF_PAGE)
        info->nPage = bar->page;
    if (mask & SIF_POS)
        info->nPos = bar->value();
    // During a drag message this is already the new position, while value() may still be the old
    // one.
    if (mask & SIF_TRACKPOS)
        info->nTrackPos = bar->sliderPosition();
    return TRUE;
}
