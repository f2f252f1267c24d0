/*
 * Implements a progress bar as a self-painted Qt widget and the control class that drives it. The
 * widget holds the range, position and step; the control's methods look it up by a cast and pass
 * the work on, doing nothing or answering 0 when there is no such widget. Changes of range or
 * position keep the position within its bounds and request a repaint, which turns the position
 * into a filled share of the frame.
 */
#include "platform/ProgressCtrl.h"

#include "platform/detail/WidgetBase.h"

#include <QFrame>
#include <QPainter>
#include <algorithm>

namespace {

// Drawn here rather than by the toolkit's style: a sunken frame filled with the highlight colour up to the
// position. (Painting the style's bar puts work on the toolkit's thread pool, whose hand-overs ThreadSanitizer
// cannot see.)
class ProgressWidget : public QFrame, public WindowTextWidget {
public:
    ProgressWidget(QWidget* parent, DWORD style) : QFrame(parent), m_vertical((style & PBS_VERTICAL) != 0)
    {
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    }

    std::string WindowText() const override { return m_text; }
    void SetWindowText(const std::string& text) override { m_text = text; }

    void SetRange(int lower, int upper)
    {
        m_lower = lower;
        // An upper bound below the lower one is raised to it, so 50 and 10 give the empty range 50
        // to 50. std::clamp on the next line requires ordered bounds.
        m_upper = std::max(lower, upper);
        m_position = std::clamp(m_position, m_lower, m_upper);
        update();
    }
    int SetPosition(int position)
    {
        int previous = m_position;
        m_position = std::clamp(position, m_lower, m_upper);
        update();
        return previous;
    }
    int Step()
    {
        int previous = m_position;
        // Widened before adding, because position plus step, or the span of a very wide range, may
        // not fit in an int.
        long long next = static_cast<long long>(m_position) + m_step;
        long long span = static_cast<long long>(m_upper) - m_lower;
        // Passing the top wraps around: with 0 to 100, position 95 and step 10, 105 becomes 0 + 5
        // % 100 = 5. Landing exactly on 100 stays there. The span test avoids a division by zero,
        // and a negative step stops at the bottom instead of wrapping.
        if (next > m_upper)
            next = span > 0 ? m_lower + (next - m_upper) % span : m_lower;
        if (next < m_lower)
            next = m_lower;
        m_position = static_cast<int>(next);
        update();
        return previous;
    }

    int m_lower = 0;
    int m_upper = 100;
    int m_position = 0;
    int m_step = 10;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QFrame::paintEvent(event);
        QRect inside = contentsRect().adjusted(1, 1, -1, -1);
        long long span = static_cast<long long>(m_upper) - m_lower;
        // An empty range would divide by zero below, so just the frame is shown.
        if (span <= 0 || inside.isEmpty())
            return;
        long long done = static_cast<long long>(m_position) - m_lower;
        QRect filled = inside;
        if (m_vertical) {
            // The multiplication comes first, as dividing first would give 0 until the bar is
            // full: height 200 at 25 of 100 is 200 * 25 / 100 = 50 pixels.
            int height = static_cast<int>(inside.height() * done / span);
            // A vertical bar grows upwards. QRect::bottom() is the last row inside the rectangle,
            // hence the + 1; with a height of 0 the rectangle comes out empty.
            filled.setTop(inside.bottom() + 1 - height);
        } else {
            filled.setWidth(static_cast<int>(inside.width() * done / span));
        }
        QPainter painter(this);
        painter.fillRect(filled, palette().color(QPalette::Highlight));
    }

private:
    bool m_vertical;
    std::string m_text;
};

// Null when the window has no widget yet or one of another kind, so callers test the result.
ProgressWidget* Bar(const CWnd& wnd)
{
    return dynamic_cast<ProgressWidget*>(wnd.GetWidget());
}

}  // namespace

QWidget* CProgressCtrl::CreateControlWidget(QWidget* parent, DWORD style, const std::string& text)
{
    auto* widget = new ProgressWidget(parent, style);
    widget->SetWindowText(text);
    SetWidgetStyle(widget, style);
    return widget;
}

void CProgressCtrl::SetRange32(int lower, int upper)
{
    if (ProgressWidget* bar = Bar(*this))
        bar->SetRange(lower, upper);
}

void CProgressCtrl::GetRange(int& lower, int& upper) const
{
    ProgressWidget* bar = Bar(*this);
    lower = bar ? bar->m_lower : 0;
    upper = bar ? bar->m_upper : 0;
}

int CProgressCtrl::GetPos() const
{
    ProgressWidget* bar = Bar(*this);
    return bar ? bar->m_position : 0;
}

int CProgressCtrl::SetPos(int position)
{
    ProgressWidget* bar = Bar(*this);
    return bar ? bar->SetPosition(position) : 0;
}

int CProgressCtrl::OffsetPos(int offset)
{
    ProgressWidget* bar = Bar(*this);
    return bar ? bar->SetPosition(bar->m_position + offset) : 0;
}

int CProgressCtrl::StepIt()
{
    ProgressWidget* bar = Bar(*this);
    return bar ? bar->Step() : 0;
}

int CProgressCtrl::SetStep(int step)
{
    ProgressWidget* bar = Bar(*this);
    if (bar == nullptr)
        return 0;
    int previous = bar->m_step;
    // No repaint is needed, since the step shows only at the next StepIt.
    bar->m_step = step;
    return previous;
}

int CProgressCtrl::GetStep() const
{
    ProgressWidget* bar = Bar(*this);
    return bar ? bar->m_step : 0;
}
