/*
 * Implements a slider control on top of QSlider that reports to its parent window the way a Win32
 * trackbar does. Each user action becomes a WM_HSCROLL or WM_VSCROLL message with a TB_ code, and
 * the end of a drag, key press or click is told with TB_ENDTRACK. The CSliderCtrl methods find the
 * widget through Slider and pass their work to it; without a widget the getters return 0 and the
 * setters do nothing.
 */
#include "platform/SliderCtrl.h"

#include "platform/Messages.h"
#include "platform/detail/WidgetBase.h"
#include "platform/detail/WindowHandles.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolTip>

namespace {

// Two paths lead to TB_ENDTRACK. A drag ends with sliderReleased, while a step by key or groove
// click sets m_actionPending and the release handlers finish it.
class SliderWidget : public QSlider, public WindowTextWidget {
public:
    SliderWidget(QWidget* parent, DWORD style)
        : QSlider((style & TBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent), m_style(style)
    {
        setRange(0, 100);
        setSingleStep(1);
        // Stays at 20 until SetPageSize changes it; SetRange does not rescale it.
        setPageStep(20);
        setFocusPolicy(Qt::StrongFocus);
        ApplyTicks();
        // Qt emits actionTriggered for user actions but not for setValue or setRange, so SetPos
        // and SetRange send no messages to the parent.
        connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) { OnAction(action); });
        connect(this, &QAbstractSlider::sliderReleased, this, [this]() {
            Notify(TB_THUMBPOSITION);
            Notify(TB_ENDTRACK);
        });
    }

    std::string WindowText() const override { return m_text; }
    void SetWindowText(const std::string& text) override { m_text = text; }

    // The frequency is kept even when the style shows no ticks.
    void SetFrequency(int frequency)
    {
        m_frequency = frequency;
        ApplyTicks();
    }
    int Frequency() const { return m_frequency; }
    DWORD Style() const { return m_style; }

protected:
    void keyReleaseEvent(QKeyEvent* event) override
    {
        QSlider::keyReleaseEvent(event);
        // A held key produces auto-repeat releases, which are passed over: five repeated steps
        // send five TB_LINEDOWN but one TB_ENDTRACK.
        if (m_actionPending && !event->isAutoRepeat()) {
            m_actionPending = false;
            Notify(TB_ENDTRACK);
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Read before the base class handles the release, which clears the slider-down state.
        // After a drag sliderReleased has already sent TB_ENDTRACK, and this keeps it from being
        // sent twice.
        bool wasDragging = isSliderDown();
        QSlider::mouseReleaseEvent(event);
        if (m_actionPending && !wasDragging) {
            m_actionPending = false;
            Notify(TB_ENDTRACK);
        }
    }

private:
    // Translates the tick styles to Qt's settings. TBS_BOTH is tested before TBS_TOP, and with
    // neither of them the ticks go below or to the right.
    void ApplyTicks()
    {
        if ((m_style & TBS_NOTICKS) || (m_style & TBS_AUTOTICKS) == 0 || m_frequency <= 0) {
            setTickPosition(QSlider::NoTicks);
            return;
        }
        bool vertical = (m_style & TBS_VERT) != 0;
        if (m_style & TBS_BOTH)
            setTickPosition(QSlider::TicksBothSides);
        else if (m_style & TBS_TOP)
            setTickPosition(vertical ? QSlider::TicksLeft : QSlider::TicksAbove);
        else
            setTickPosition(vertical ? QSlider::TicksRight : QSlider::TicksBelow);
        setTickInterval(m_frequency);
    }

    void OnAction(int action)
    {
        UINT code = TB_THUMBTRACK;
        switch (action) {
        case SliderSingleStepAdd:
            code = TB_LINEDOWN;
            break;
        case SliderSingleStepSub:
            code = TB_LINEUP;
            break;
        case SliderPageStepAdd:
            code = TB_PAGEDOWN;
            break;
        case SliderPageStepSub:
            code = TB_PAGEUP;
            break;
        case SliderToMinimum:
            code = TB_TOP;
            break;
        case SliderToMaximum:
            code = TB_BOTTOM;
            break;
        case SliderMove:
            code = TB_THUMBTRACK;
            break;
        default:
            return;
        }
        // A drag shows its position and ends through sliderReleased; the other actions wait for a
        // key or button release.
        if (code == TB_THUMBTRACK)
            ShowPositionTip();
        else
            m_actionPending = true;
        Notify(code);
    }

    void ShowPositionTip()
    {
        if ((m_style & TBS_TOOLTIPS) == 0)
            return;
        QStyleOptionSlider option;
        initStyleOption(&option);
        // The rectangle is in widget coordinates, but QToolTip expects screen coordinates, hence
        // mapToGlobal.
        QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
        QToolTip::showText(mapToGlobal(handle.topLeft()), QString::number(sliderPosition()), this);
    }

    // The position the message carries is the new one: the toolkit moves the handle before it tells.
    void Notify(UINT code)
    {
        HWND self = HandleOfWidget(this);
        HWND parent = ParentHandleOfWidget(this);
        if (self == NULL_HWND || parent == NULL_HWND)
            return;
        UINT message = (m_style & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
        // value() would still be the old position while actionTriggered is being emitted. A
        // negative position travels as its low 16 bits: -5 becomes 65531, and a cast to short
        // gives -5 back.
        WORD position = static_cast<WORD>(sliderPosition());
        SendMessage(parent, message, MAKEWPARAM(static_cast<WORD>(code), position), static_cast<LPARAM>(self));
    }

    DWORD m_style;
    int m_frequency = 1;
    // True from a line, page or end step until the release that sends its TB_ENDTRACK.
    bool m_actionPending = false;
    std::string m_text;
};

// Null when the window has no widget or one of another kind.
SliderWidget* Slider(const CWnd& wnd)
{
    return dynamic_cast<SliderWidget*>(wnd.GetWidget());
}

}  // namespace

QWidget* CSliderCtrl::CreateControlWidget(QWidget* parent, DWORD style, const std::string& text)
{
    auto* widget = new SliderWidget(parent, style);
    widget->SetWindowText(text);
    SetWidgetStyle(widget, style);
    return widget;
}

void CSliderCtrl::SetRange(int minimum, int maximum, BOOL redraw)
{
    if (SliderWidget* slider = Slider(*this)) {
        // Qt moves the position into the new range if it lies outside, and raises a maximum that
        // is below the minimum up to it.
        slider->setRange(minimum, maximum);
        if (redraw)
            slider->update();
    }
}

void CSliderCtrl::GetRange(int& minimum, int& maximum) const
{
    SliderWidget* slider = Slider(*this);
    minimum = slider ? slider->minimum() : 0;
    maximum = slider ? slider->maximum() : 0;
}

int CSliderCtrl::GetRangeMin() const
{
    SliderWidget* slider = Slider(*this);
    return slider ? slider->minimum() : 0;
}

int CSliderCtrl::GetRangeMax() const
{
    SliderWidget* slider = Slider(*this);
    return slider ? slider->maximum() : 0;
}

int CSliderCtrl::GetPos() const
{
    SliderWidget* slider = Slider(*this);
    // The handle's position rather than value(), so a parent that asks while handling a scroll
    // message gets the same position the message carries.
    return slider ? slider->sliderPosition() : 0;
}

// The position is limited to the current range, so set the range first: with the default range,
// SetPos(500) ends at 100.
void CSliderCtrl::SetPos(int position)
{
    if (SliderWidget* slider = Slider(*this))
        slider->setValue(position);
}

// Returns the previous step, so a caller can restore it later. SetPageSize does the same.
int CSliderCtrl::SetLineSize(int size)
{
    SliderWidget* slider = Slider(*this);
    if (slider == nullptr)
        return 0;
    int previous = slider->singleStep();
    slider->setSingleStep(size);
    return previous;
}

int CSliderCtrl::GetLineSize() const
{
    SliderWidget* slider = Slider(*this);
    return slider ? slider->singleStep() : 0;
}

int CSliderCtrl::SetPageSize(int size)
{
    SliderWidget* slider = Slider(*this);
    if (slider == nullptr)
        return 0;
    int previous = slider->pageStep();
    slider->setPageStep(size);
    return previous;
}

int CSliderCtrl::GetPageSize() const
{
    SliderWidget* slider = Slider(*this);
    return slider ? slider->pageStep() : 0;
}

BOOL CSliderCtrl::SetTicFreq(int frequency)
{
    SliderWidget* slider = Slider(*this);
    if (slider == nullptr)
        return FALSE;
    slider->SetFrequency(frequency);
    return TRUE;
}

// Counts by calculation from style, range and frequency, not from what is drawn. The two ends
// count as ticks.
UINT CSliderCtrl::GetNumTics() const
{
    SliderWidget* slider = Slider(*this);
    if (slider == nullptr || (slider->Style() & TBS_NOTICKS))
        return 0;
    int span = slider->maximum() - slider->minimum();
    int frequency = slider->Frequency();
    if ((slider->Style() & TBS_AUTOTICKS) == 0 || frequency <= 0 || span <= 0)
        return 2;
    // Subtracting 1 keeps a tick that falls on the maximum from being counted twice. For 0 to 100
    // with frequency 10, 99 / 10 gives 9 inside and 11 in all; 100 / 10 would give 12.
    int between = (span - 1) / frequency;  // ticks strictly inside the range
    return static_cast<UINT>(between + 2);
}

BOOL CSliderCtrl::HasToolTips() const
{
    SliderWidget* slider = Slider(*this);
    return slider && (slider->Style() & TBS_TOOLTIPS) ? TRUE : FALSE;
}
