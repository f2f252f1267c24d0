/*
 * Gives Qt widgets the traits of Windows controls and reports their events to the parent window.
 * Style, control id and creation number are kept on the widget itself as dynamic properties.
 * Creation numbers order a parent's child windows, and that order together with WS_GROUP bounds a
 * control's group. Notifications need a handle for both the control and some ancestor, and go out
 * through SendMessage; the focus filter reports through the same command path.
 */
#include "platform/detail/WidgetBase.h"

#include "platform/Messages.h"
#include "platform/detail/Frame.h"
#include "platform/detail/WindowHandles.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QVariant>
#include <QWidget>
#include <algorithm>

namespace {
const char* const kStyleProperty = "korla.style";
const char* const kIdProperty = "korla.id";
const char* const kOrderProperty = "korla.order";
qulonglong g_nextOrder = 0;
}  // namespace

// The counter is raised before use, so numbers start at 1; a widget that already has one keeps its
// place when this is called again.
void AssignCreationOrder(QWidget* widget)
{
    if (widget != nullptr && !widget->property(kOrderProperty).isValid())
        widget->setProperty(kOrderProperty, ++g_nextOrder);
}

// Sorts by creation number because Qt reorders children() when a widget is raised or lowered.
// Widgets without a number read as 0 and come first, the stable sort keeping their relative order.
std::vector<QWidget*> ChildWindowsInOrder(const QWidget* parent)
{
    std::vector<QWidget*> windows;
    if (parent == nullptr)
        return windows;
    for (QObject* child : ClientAreaOf(parent)->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget != nullptr && HandleOfWidget(widget) != NULL_HWND)
            windows.push_back(widget);
    }
    std::stable_sort(windows.begin(), windows.end(), [](const QWidget* a, const QWidget* b) {
        return a->property(kOrderProperty).toULongLong() < b->property(kOrderProperty).toULongLong();
    });
    return windows;
}

// With A (WS_GROUP), B, C, D (WS_GROUP) in creation order, asking for C walks back to A and
// forward up to D, giving A, B, C. A null or unregistered control gives an empty list.
std::vector<QWidget*> GroupOfControl(const QWidget* control)
{
    std::vector<QWidget*> siblings = ChildWindowsInOrder(control ? control->parentWidget() : nullptr);
    auto self = std::find(siblings.begin(), siblings.end(), control);
    if (self == siblings.end())
        return {};
    auto first = self;
    while (first != siblings.begin() && (WidgetStyle(*first) & WS_GROUP) == 0)
        --first;
    auto last = self + 1;
    while (last != siblings.end() && (WidgetStyle(*last) & WS_GROUP) == 0)
        ++last;
    return std::vector<QWidget*>(first, last);
}

void SetWidgetStyle(QWidget* widget, DWORD style)
{
    if (widget != nullptr)
        widget->setProperty(kStyleProperty, QVariant::fromValue<uint>(style));
}

DWORD WidgetStyle(const QWidget* widget)
{
    return widget ? static_cast<DWORD>(widget->property(kStyleProperty).toUInt()) : 0;
}

void SetWidgetControlId(QWidget* widget, int id)
{
    if (widget != nullptr)
        widget->setProperty(kIdProperty, id);
}

int WidgetControlId(const QWidget* widget)
{
    if (widget == nullptr)
        return 0;
    QVariant value = widget->property(kIdProperty);
    return value.isValid() ? value.toInt() : 0;
}

void NotifyParentCommand(QWidget* control, WORD code)
{
    HWND hwnd = HandleOfWidget(control);
    HWND parent = ParentHandleOfWidget(control);
    if (hwnd == NULL_HWND || parent == NULL_HWND)
        return;
    // Only the low 16 bits of the id fit: id 1001 (0x03E9) with EN_CHANGE travels as 0x030003E9.
    WORD id = static_cast<WORD>(WidgetControlId(control));
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(id, code), static_cast<LPARAM>(hwnd));
}

// The caller sets header.code; the sender fields are filled in here. The parent receives the
// address of the caller's header, which is valid only as long as the caller keeps it.
LRESULT NotifyParent(QWidget* control, NMHDR& header)
{
    HWND hwnd = HandleOfWidget(control);
    HWND parent = ParentHandleOfWidget(control);
    if (hwnd == NULL_HWND || parent == NULL_HWND)
        return 0;
    header.hwndFrom = hwnd;
    header.idFrom = static_cast<UINT_PTR>(WidgetControlId(control));
    return SendMessage(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

namespace {

class FocusNotifier : public QObject {
public:
    FocusNotifier(QWidget* control, WORD setFocusCode, WORD killFocusCode)
        : QObject(control), m_control(control), m_setFocusCode(setFocusCode), m_killFocusCode(killFocusCode)
    {
    }

    // Covers the whole subtree because Qt delivers focus events to the inner widget concerned.
    // Children added later are not watched.
    void Watch(QWidget* widget)
    {
        widget->installEventFilter(this);
        for (QObject* child : widget->children())
            if (auto* childWidget = qobject_cast<QWidget*>(child))
                Watch(childWidget);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn && !m_inside) {
            m_inside = true;
            NotifyParentCommand(m_control, m_setFocusCode);
        } else if (event->type() == QEvent::FocusOut && m_inside &&
                   static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {  // a drop-down list
            QWidget* next = QApplication::focusWidget();  // already the new focus when the old one hears of it
            // Focus moving between parts of the control is no loss; no focus widget at all counts
            // as leaving.
            if (next == nullptr || (next != m_control && !m_control->isAncestorOf(next))) {
                m_inside = false;
                NotifyParentCommand(m_control, m_killFocusCode);
            }
        }
        return false;
    }

private:
    QWidget* m_control;
    WORD m_setFocusCode;
    WORD m_killFocusCode;
    // True between the two notifications, so moves among inner widgets do not repeat the set-focus
    // code.
    bool m_inside = false;
};

}  // namespace

void NotifyFocusChanges(QWidget* control, WORD setFocusCode, WORD killFocusCode)
{
    auto* notifier = new FocusNotifier(control, setFocusCode, killFocusCode);  // owned by the control
    notifier->Watch(control);
}

// "&Save && Exit" becomes "Save & Exit"; a single & at the very end is dropped.
QString TextWithoutMnemonic(const std::string& text)
{
    QString source = ToQString(text);
    if (!source.contains(QLatin1Char('&')))
        return source;
    QString shown;
    shown.reserve(source.size());
    for (qsizetype i = 0; i < source.size(); ++i) {
        if (source[i] == QLatin1Char('&')) {
            if (i + 1 < source.size() && source[i + 1] == QLatin1Char('&')) {
                shown += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        shown += source[i];
    }
    return shown;
}
