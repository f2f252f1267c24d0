/*
 * Turns SS_* style bits into the look of a QLabel and shows text or a picture in it. The label
 * keeps its style, which later decides whether text is drawn and how a picture is placed.
 * SetBitmap and SetIcon both end in ShowPicture, so the last one called determines what is
 * visible.
 */
#include "platform/Static.h"

#include "platform/detail/DCInternal.h"
#include "platform/detail/WidgetBase.h"

#include <QLabel>
#include <QPixmap>

namespace {

class StaticWidget : public QLabel, public WindowTextWidget {
public:
    StaticWidget(QWidget* parent, DWORD style) : QLabel(parent), m_style(style)
    {
        // The type is one number in the low bits, not a set of flags, so it is masked out before
        // comparing. SS_CENTERIMAGE and SS_SUNKEN combine with it and are handled after the
        // switch.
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
        // Only the vertical part changes: SS_RIGHT with SS_CENTERIMAGE gives AlignRight with
        // AlignVCenter.
        if (style & SS_CENTERIMAGE)
            setAlignment((alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
        if (style & SS_SUNKEN)
            setFrameStyle(QFrame::Panel | QFrame::Sunken);
    }

    std::string WindowText() const override { return m_text; }
    DWORD Style() const { return m_style; }

    void SetWindowText(const std::string& text) override
    {
        // The text is kept as given, mnemonic marks included, so WindowText returns it even when
        // the label shows less or nothing.
        m_text = text;
        DWORD type = m_style & SS_TYPEMASK;
        // On a picture type, setText would replace the pixmap that the label shows.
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
    // QLabel's default format detection would render text that looks like HTML.
    widget->setTextFormat(Qt::PlainText);
    widget->SetWindowText(text);
    SetWidgetStyle(widget, style);
    return widget;
}

namespace {

void ShowPicture(QWidget* widget, const QImage& image)
{
    auto* label = dynamic_cast<QLabel*>(widget);
    if (label == nullptr)
        return;
    // Without an image the label is emptied but keeps its current size.
    if (image.isNull()) {
        label->clear();
        return;
    }
    label->setPixmap(QPixmap::fromImage(image));
    DWORD style = 0;
    if (auto* base = dynamic_cast<StaticWidget*>(widget))
        style = base->Style();
    if (style & SS_CENTERIMAGE)
        label->setAlignment(Qt::AlignCenter);
    else
        label->resize(image.size());
}

}  // namespace

HBITMAP CStatic::SetBitmap(HBITMAP bitmap)
{
    // The old handle goes back to the caller and is not freed here. m_icon stays untouched, so
    // GetIcon still answers an icon that this picture has replaced on screen.
    HBITMAP previous = m_bitmap;
    m_bitmap = bitmap;
    QImage image;
    if (bitmap != nullptr && bitmap->Data())
        image = bitmap->Data()->image;
    ShowPicture(GetWidget(), image);
    return previous;
}

HICON CStatic::SetIcon(HICON icon)
{
    HICON previous = m_icon;
    m_icon = icon;
    ShowPicture(GetWidget(), icon != nullptr ? IconImage(icon) : QImage());
    return previous;
}
