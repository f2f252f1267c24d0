#include "platform/Static.h"

#include "platform/detail/WidgetBase.h"

#include <QLabel>

namespace {

class StaticWidget : public QLabel, public WindowTextWidget {
public:
    StaticWidget(QWidget* parent, DWORD style) : QLabel(parent), m_style(style)
    {
        DWORD type = style & SS_TYPEMASK;
        switch (type) {
        case SS_CENTER:
            setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            setWordWrap(true);
            break;
        case SS_RIGHT:
            setAlignment(Qt::AlignRight | Qt::AlignTop);
            setWordWrap(true);
            break;
        case SS_LEFTNOWORDWRAP:
        case SS_SIMPLE:
            setAlignment(Qt::AlignLeft | Qt::AlignTop);
            break;
        case SS_ETCHEDHORZ:
            setFrameStyle(QFrame::HLine | QFrame::Sunken);
            break;
        case SS_ETCHEDVERT:
            setFrameStyle(QFrame::VLine | QFrame::Sunken);
            break;
        case SS_ETCHEDFRAME:
        case SS_BLACKFRAME:
        case SS_GRAYFRAME:
        case SS_WHITEFRAME:
            setFrameStyle(QFrame::Box | QFrame::Sunken);
            break;
        case SS_BLACKRECT:
        case SS_GRAYRECT:
        case SS_WHITERECT:
            setAutoFillBackground(true);
            setBackgroundRole(type == SS_WHITERECT ? QPalette::Base : QPalette::Dark);
            break;
        case SS_ICON:
        case SS_BITMAP:
            break;
        default:  // SS_LEFT
            setAlignment(Qt::AlignLeft | Qt::AlignTop);
            setWordWrap(true);
            break;
        }
        if (style & SS_CENTERIMAGE)
            setAlignment((alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
        if (style & SS_SUNKEN)
            setFrameStyle(QFrame::Panel | QFrame::Sunken);
    }

    std::string WindowText() const override { return m_text; }

    void SetWindowText(const std::string& text) override
    {
        m_text = text;
        DWORD type = m_style & SS_TYPEMASK;
        if (type == SS_ETCHEDHORZ || type == SS_ETCHEDVERT || type == SS_ICON || type == SS_BITMAP)
            return;
        setText((m_style & SS_NOPREFIX) ? ToQString(text) : TextWithoutMnemonic(text));
    }

private:
    DWORD m_style;
    std::string m_text;
};

}  // namespace

QWidget* CStatic::CreateControlWidget(QWidget* parent, DWORD style, const std::string& text)
{
    auto* widget = new StaticWidget(parent, style);
    widget->setTextFormat(Qt::PlainText);
    widget->SetWindowText(text);
    SetWidgetStyle(widget, style);
    return widget;
}
