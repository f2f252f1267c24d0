/*
 * Measures a window's live Qt widgets and describes in text where controls stick out, overlap or
 * cut their text, and where a window lies in relation to its owner. LayoutFaults starts
 * CheckContainer on the client area; it gathers the laid-out children, tests them singly and in
 * pairs, then descends into child dialogs with the part of them that shows. All levels add to one
 * vector, and the where prefix names the child dialogs on the way down. An empty result means that
 * no fault was found. Control rectangles are relative to their container, while the two owner
 * checks compare window frames.
 */
#include "support/LayoutCheck.h"

#include "platform/Wnd.h"
#include "platform/detail/Frame.h"
#include "platform/detail/WidgetBase.h"
#include "platform/detail/WindowHandles.h"

#include <QCheckBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace {

// Position first, then size, as in (10,20 80x25).
std::string RectText(const QRect& rect)
{
    std::ostringstream out;
    out << "(" << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height() << ")";
    return out.str();
}

// A row of tabs is named after its first tab: one that starts with General gives tabs "General"...
// and a widget of another kind gives an empty text.
std::string ShownText(const QWidget* widget)
{
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return label->text().toStdString();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text().toStdString();
    if (auto* group = qobject_cast<const QGroupBox*>(widget))
        return group->title().toStdString();
    if (auto* tabs = qobject_cast<const QTabBar*>(widget))
        return tabs->count() > 0 ? "tabs \"" + tabs->tabText(0).toStdString() + "\"..." : "tabs";
    return std::string();
}

// Yields, for instance, QPushButton 1 "OK" (10,20 80x25). A tab bar leaves out class and id and is
// known by its tabs.
std::string Describe(const QWidget* widget)
{
    std::ostringstream out;
    if (qobject_cast<const QTabBar*>(widget) != nullptr) {
        out << ShownText(widget);
    } else {
        out << widget->metaObject()->className() << " " << WidgetControlId(widget);
        std::string text = ShownText(widget);
        if (!text.empty())
            out << " \"" << text << "\"";
    }
    out << " " << RectText(widget->geometry());
    return out.str();
}

// A control that frames others: a group box, a frame or rectangle static, the frame of a sheet's pages.
bool IsFrame(const QWidget* widget)
{
    if (qobject_cast<const QGroupBox*>(widget) != nullptr)
        return true;
    if (qobject_cast<const QLabel*>(widget) != nullptr) {
        DWORD style = WidgetStyle(widget);
        // The static's type is one value in the masked bits, not a set of flags, so it is compared
        // as a number. SS_BLACKRECT to SS_WHITEFRAME are consecutive values in Win32.
        DWORD type = style & SS_TYPEMASK;
        // A sunken static is a panel only while it has no text; with text it is an ordinary label,
        // and a control over it counts as an overlap.
        bool sunkenPanel = (style & SS_SUNKEN) && qobject_cast<const QLabel*>(widget)->text().isEmpty();
        return (type >= SS_BLACKRECT && type <= SS_WHITEFRAME) || type == SS_ETCHEDFRAME || sunkenPanel;
    }
    // Scrolling controls such as lists are QFrames in Qt too, so the missing window handle is what
    // tells a page frame from a real control.
    return HandleOfWidget(widget) == NULL_HWND && qobject_cast<const QFrame*>(widget) != nullptr &&
           qobject_cast<const QLabel*>(widget) == nullptr;
}

bool IsChildDialog(const QWidget* widget)
{
    return qobject_cast<const QDialog*>(widget) != nullptr && !widget->isWindow();
}

// The controls of container that take part in its layout: its windows, and the tabs and page frame of a sheet.
std::vector<QWidget*> LaidOutChildren(const QWidget* container)
{
    std::vector<QWidget*> children;
    for (QObject* object : container->children()) {
        auto* widget = qobject_cast<QWidget*>(object);
        // isHidden, unlike !isVisible, stays false for a child whose parent alone is not showing,
        // so the controls of such a container are still checked.
        if (widget == nullptr || widget->isWindow() || widget->isHidden() || IsFrameBar(widget))
            continue;
        auto* label = qobject_cast<QLabel*>(widget);
        DWORD type = WidgetStyle(widget) & SS_TYPEMASK;
        if (label != nullptr && (type == SS_ICON || type == SS_BITMAP) && label->pixmap().isNull())
            continue;  // a picture static without its picture draws nothing
        bool window = HandleOfWidget(widget) != NULL_HWND;
        // Widgets without a window handle are left out unless they are a tab bar or a frame, which
        // have a place in the layout all the same.
        bool sheetPart = qobject_cast<QTabBar*>(widget) != nullptr || qobject_cast<QFrame*>(widget) != nullptr;
        if (window || sheetPart)
            children.push_back(widget);
    }
    return children;
}

// Empty parts are kept, so an empty text still counts as one line.
QStringList Lines(const QString& text)
{
    return text.split(QLatin1Char('\n'));
}

// Each line is measured by itself, because horizontalAdvance would add up the whole text as if it
// had no breaks.
int WidestLine(const QFontMetrics& metrics, const QString& text)
{
    int widest = 0;
    for (const QString& line : Lines(text))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// What a text needs beyond its control, or empty when it fits.
std::string TextFault(const QWidget* widget)
{
    const QFontMetrics metrics = widget->fontMetrics();
    const QRect area = widget->rect();
    std::ostringstream out;
    if (auto* label = qobject_cast<const QLabel*>(widget)) {
        QString text = label->text();
        if (text.isEmpty() || !label->pixmap().isNull())
            return std::string();
        // The contents rectangle leaves out the label's frame and margins, where no text is drawn.
        QRect inside = label->contentsRect();
        QRect needed;
        if (label->wordWrap()) {
            // Wrapped: the label's own height for its width, and no word wider than the label.
            int widestWord = 0;
            // Wrapping breaks between words, so a single word wider than the label would be cut
            // however high the label is.
            for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                widestWord = std::max(widestWord, metrics.horizontalAdvance(word));
            // heightForWidth includes the frame and margins, so their share is taken off before
            // comparing with the inside. With 34 needed in all and a label 30 high with 28 inside,
            // 34 - 2 = 32 is too much for 28.
            needed =
                QRect(0, 0, widestWord, label->heightForWidth(label->width()) - (label->height() - inside.height()));
        } else
            needed = QRect(0, 0, WidestLine(metrics, text), static_cast<int>(Lines(text).size()) * metrics.height());
        if (needed.width() > inside.width() || needed.height() > inside.height())
            out << "text needs " << needed.width() << "x" << needed.height() << " in " << inside.width() << "x"
                << inside.height() << " (lines of " << metrics.height() << " pixels, " << text.size() << " characters)";
        return out.str();
    }
    if (auto* group = qobject_cast<const QGroupBox*>(widget)) {
        if (group->title().isEmpty())
            return std::string();
        // A title 90 pixels wide needs 102, so a box of 100 is reported.
        int needed = metrics.horizontalAdvance(group->title()) + 12;  // the frame's corner on both sides
        if (needed > area.width())
            out << "title needs " << needed << " in " << area.width();
        return out.str();
    }
    if (auto* tabs = qobject_cast<const QTabBar*>(widget)) {
        // Every tab whole in the bar, without scroll arrows.
        const int needed = tabs->sizeHint().width();
        if (needed > area.width())
            out << "tabs need " << needed << " in " << area.width();
        return out.str();
    }
    // Controls of other kinds, such as edit boxes and lists, end here with no fault.
    auto* button = qobject_cast<const QAbstractButton*>(widget);
    if (button == nullptr || button->text().isEmpty())
        return std::string();
    const QString text = button->text();
    int lines = static_cast<int>(Lines(text).size());
    int width = WidestLine(metrics, text);
    int height = lines * metrics.height();
    if (qobject_cast<const QCheckBox*>(widget) != nullptr || qobject_cast<const QRadioButton*>(widget) != nullptr) {
        bool check = qobject_cast<const QCheckBox*>(widget) != nullptr;
        QStyle* style = widget->style();
        // The indicator and its gap stand beside the text and add to the width alone: a text of 60
        // with an indicator of 13 and a gap of 6 needs 79.
        width += style->pixelMetric(check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth, nullptr,
                                    widget) +
                 style->pixelMetric(check ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing,
                                    nullptr, widget);
    } else {
        width += 6;  // the button's frame and a little air on each side
        height += 2;
    }
    if (width > area.width() || height > area.height())
        out << "text needs " << width << "x" << height << " in " << area.width() << "x" << area.height();
    return out.str();
}

// shown: the part of container's client area that its parent lets show (all of it for a top-level window).
void CheckContainer(const QWidget* container, const QRect& shown, const std::string& where,
                    std::vector<std::string>& faults)
{
    const QRect client = shown;
    const std::vector<QWidget*> children = LaidOutChildren(container);
    for (QWidget* child : children) {
        const QRect rect = child->geometry();
        // A child dialog is a pane the operator does not see: it may reach past the edge as long as what it holds
        // stays inside.
        if (!client.contains(rect) && !IsChildDialog(child))
            faults.push_back(where + Describe(child) + " is not inside the client area " + RectText(client));
        std::string text = TextFault(child);
        if (!text.empty())
            faults.push_back(where + Describe(child) + ": " + text);
    }
    // Starting j after i compares each pair once, so an overlap is reported a single time.
    for (std::size_t i = 0; i < children.size(); ++i) {
        for (std::size_t j = i + 1; j < children.size(); ++j) {
            const QWidget* a = children[i];
            const QWidget* b = children[j];
            const QRect ra = a->geometry();
            const QRect rb = b->geometry();
            // Neighbours that merely touch do not intersect: 10 pixels from x 0 end at 9, and the
            // next control may start at 10.
            if (!ra.intersects(rb))
                continue;
            // Holding takes a frame or child dialog and full containment. A group box (0,0 100x50)
            // may hold a button (10,10 30x20), but one at (90,10 30x20) reaches past its edge and
            // is a fault.
            bool aHolds = (IsFrame(a) || IsChildDialog(a)) && ra.contains(rb);
            bool bHolds = (IsFrame(b) || IsChildDialog(b)) && rb.contains(ra);
            if (aHolds || bHolds)
                continue;
            faults.push_back(where + Describe(a) + " overlaps " + Describe(b));
        }
    }
    for (QWidget* child : children) {
        if (!IsChildDialog(child))
            continue;
        const QWidget* area = ClientAreaOf(child);
        // Cut to what the parent shows, then moved into the child's own coordinates. An area
        // (10,10 200x100) in a client of 150x80 shows (10,10 140x70), passed on as (0,0 140x70).
        const QRect shownOfChild = QRect(area->mapTo(container, QPoint(0, 0)), area->size())
                                       .intersected(client)
                                       .translated(-area->mapTo(container, QPoint(0, 0)));
        CheckContainer(area, shownOfChild, where + Describe(child) + " > ", faults);
    }
}

}  // namespace

std::vector<std::string> LayoutFaults(CWnd& window)
{
    std::vector<std::string> faults;
    QWidget* widget = window.GetWidget();
    if (widget == nullptr) {
        // A window without a widget counts as a fault, so a test cannot pass on a window that was
        // never created.
        faults.push_back("no window");
        return faults;
    }
    CheckContainer(ClientAreaOf(widget), ClientAreaOf(widget)->rect(), std::string(), faults);
    return faults;
}

std::string CentringFault(CWnd& window, CWnd& owner)
{
    QWidget* widget = window.GetWidget();
    QWidget* ownerWidget = owner.GetWidget();
    if (widget == nullptr || ownerWidget == nullptr)
        return "no window";
    // window() climbs to the top-level widget, so a child control given as owner stands for its
    // whole window. The frame includes title bar and borders.
    const QPoint centre = widget->window()->frameGeometry().center();
    const QPoint ownerCentre = ownerWidget->window()->frameGeometry().center();
    // Each axis is judged alone: 2 pixels off passes, 3 off in either direction fails.
    if (std::abs(centre.x() - ownerCentre.x()) <= 2 && std::abs(centre.y() - ownerCentre.y()) <= 2)
        return std::string();
    std::ostringstream out;
    out << "opens at " << RectText(widget->window()->frameGeometry()) << ", centred at " << centre.x() << ","
        << centre.y() << " instead of the owner's centre " << ownerCentre.x() << "," << ownerCentre.y();
    return out.str();
}

std::string OverOwnerFault(CWnd& window, CWnd& owner)
{
    QWidget* widget = window.GetWidget();
    QWidget* ownerWidget = owner.GetWidget();
    if (widget == nullptr || ownerWidget == nullptr)
        return "no window";
    const QRect frame = widget->window()->frameGeometry();
    const QRect ownerFrame = ownerWidget->window()->frameGeometry();
    // Only the centre has to lie on the owner; the window's edges may reach beyond it.
    if (ownerFrame.contains(frame.center()))
        return std::string();
    return "opens at " + RectText(frame) + ", away from its owner at " + RectText(ownerFrame);
}

// Every fault begins with its own line break, so the result can follow a message directly; no
// faults give an empty text.
std::string JoinFaults(const std::vector<std::string>& faults)
{
    std::string text;
    for (const std::string& fault : faults)
        text += "\n  " + fault;
    return text;
}
