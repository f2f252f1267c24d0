#include "platform/ProgressCtrl.h"

#include "platform/detail/WidgetBase.h"

#include <QProgressBar>
#include <algorithm>

namespace {

class ProgressWidget : public QProgressBar, public WindowTextWidget {
public:
    ProgressWidget(QWidget* parent, DWORD style) : QProgressBar(parent)
    {
        setTextVisible(false);
        setOrientation((style & PBS_VERTICAL) ? Qt::Vertical : Qt::Horizontal);
        Show();
    }

    std::string WindowText() const override { return m_text; }
    void SetWindowText(const std::string& text) override { m_text = text; }

    void SetRange(int lower, int upper)
    {
        m_lower = lower;
        m_upper = std::max(lower, upper);
        m_position = std::clamp(m_position, m_lower, m_upper);
        Show();
    }
    int SetPosition(int position)
    {
        int previous = m_position;
        m_position = std::clamp(position, m_lower, m_upper);
        Show();
        return previous;
    }
    int Step()
    {
        int previous = m_position;
        long long next = static_cast<long long>(m_position) + m_step;
        long long span = static_cast<long long>(m_upper) - m_lower;
        if (next > m_upper)
            next = span > 0 ? m_lower + (next - m_upper) % span : m_lower;
        if (next < m_lower)
            next = m_lower;
        m_position = static_cast<int>(next);
        Show();
        return previous;
    }

    int m_lower = 0;
    int m_upper = 100;
    int m_position = 0;
    int m_step = 10;

private:
    void Show()
    {
        setRange(m_lower, m_upper);
        setValue(m_position);
    }

    std::string m_text;
};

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
    bar->m_step = step;
    return previous;
}

int CProgressCtrl::GetStep() const
{
    ProgressWidget* bar = Bar(*this);
    return bar ? bar->m_step : 0;
}
