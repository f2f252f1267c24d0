/*
 * Lets a window carry bars around its content while the content keeps its size. The first bar
 * moves the window's controls into a client widget, which is remembered in a property of the
 * window, and a vertical layout then stacks bars and client. Adding or removing a bar reads the
 * client size first, changes the layout, then resizes the window so that the client gets that size
 * back. A window that never had a bar serves as its own client area.
 */
#include "platform/detail/Frame.h"

#include <QLayout>
#include <QMenuBar>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariant>
#include <QWidget>
#include <vector>

namespace {

const char* const kClientProperty = "korla.clientArea";
const char* const kFixedProperty = "korla.fixedFrame";

bool IsFixedSize(const QWidget* widget)
{
    return widget->minimumSize() == widget->maximumSize();
}

QWidget* StoredClientArea(const QWidget* window)
{
    if (window == nullptr)
        return nullptr;
    return qobject_cast<QWidget*>(window->property(kClientProperty).value<QObject*>());
}

// Moves the window's controls into a new client widget at the same client positions.
QWidget* MakeClientArea(QWidget* window)
{
    // Size, fixedness and focus are read before anything moves: the size limits are cleared below,
    // and reparenting takes the focus away from a control.
    QSize clientSize = window->size();
    bool fixed = window->isWindow() && IsFixedSize(window);
    QWidget* focused = window->focusWidget();

    // The children are collected first because setParent changes the list being walked. Child
    // windows such as dialogs stay with the window, and the client, created afterwards, is not
    // among them.
    std::vector<QWidget*> children;
    for (QObject* child : window->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget != nullptr && !widget->isWindow())
            children.push_back(widget);
    }
    auto* client = new QWidget(window);
    client->setObjectName(QStringLiteral("korlaClientArea"));
    for (QWidget* child : children) {
        QRect geometry = child->geometry();
        // setParent hides a widget, so the ones not explicitly hidden are shown again. isHidden is
        // used rather than isVisible, which is false for every control while the window itself is
        // hidden.
        bool hidden = child->isHidden();
        child->setParent(client);
        child->setGeometry(geometry);
        if (!hidden)
            child->show();
    }
    // Both properties must be set before SetClientSize below, which reads them to find the client
    // and to fix the size again.
    window->setProperty(kClientProperty, QVariant::fromValue<QObject*>(client));
    window->setProperty(kFixedProperty, fixed);

    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(client, 1);
    // A fixed window would otherwise refuse to grow for its bars.
    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    client->show();
    if (focused != nullptr)
        focused->setFocus(Qt::OtherFocusReason);
    SetClientSize(window, clientSize);
    return client;
}

// Sums the heights of the shown bars, leaving out the client. A menu bar may wrap into more rows
// in a narrow window, so its height is asked for the given width, with the size hint as fallback.
int BarsHeight(const QWidget* window, int width)
{
    QLayout* layout = window->layout();
    if (layout == nullptr)
        return 0;
    int height = 0;
    if (QWidget* menuBar = layout->menuBar(); menuBar != nullptr && !menuBar->isHidden())
        height += menuBar->heightForWidth(width) > 0 ? menuBar->heightForWidth(width) : menuBar->sizeHint().height();
    for (int i = 0; i < layout->count(); ++i) {
        QWidget* widget = layout->itemAt(i)->widget();
        if (widget != nullptr && widget != StoredClientArea(window) && !widget->isHidden())
            height += widget->sizeHint().height();
    }
    return height;
}

void ResizeWindow(QWidget* window, const QSize& size, bool fixed)
{
    if (fixed)
        window->setFixedSize(size);
    else
        window->resize(size);
}

}  // namespace

QWidget* ClientAreaOf(const QWidget* window)
{
    QWidget* client = StoredClientArea(window);
    return client != nullptr ? client : const_cast<QWidget*>(window);
}

// A stored client area implies that MakeClientArea gave the window its layout, so layout needs no
// null check.
bool IsFrameBar(const QWidget* widget)
{
    QWidget* window = widget ? widget->parentWidget() : nullptr;
    QWidget* client = StoredClientArea(window);
    if (client == nullptr || widget == client)
        return false;
    QLayout* layout = window->layout();
    return layout->menuBar() == widget || layout->indexOf(const_cast<QWidget*>(widget)) >= 0;
}

void AddFrameBar(QWidget* window, QWidget* bar, FrameSlot slot)
{
    if (window == nullptr || bar == nullptr)
        return;
    QWidget* client = StoredClientArea(window);
    if (client == nullptr)
        client = MakeClientArea(window);
    // Taken before the bar enters the layout, which could squeeze the client.
    QSize clientSize = client->size();
    auto* layout = static_cast<QVBoxLayout*>(window->layout());
    bar->setParent(window);
    // A bar is as wide as the window; panes and buttons that do not fit are cut off, as on Windows.
    bar->setSizePolicy(QSizePolicy::Ignored, bar->sizePolicy().verticalPolicy());
    switch (slot) {
    case FrameSlot::MenuBar:
        layout->setMenuBar(bar);
        break;
    case FrameSlot::Top:
        // Inserting at the client's index puts each new top bar below the earlier ones, directly
        // above the client.
        layout->insertWidget(layout->indexOf(client), bar);
        break;
    case FrameSlot::Bottom:
        layout->addWidget(bar);
        break;
    }
    bar->show();
    SetClientSize(window, clientSize);
}

void RemoveFrameBar(QWidget* window, QWidget* bar)
{
    QWidget* client = StoredClientArea(window);
    if (client == nullptr || bar == nullptr)
        return;
    QSize clientSize = client->size();
    QLayout* layout = window->layout();
    if (layout->menuBar() == bar)
        layout->setMenuBar(nullptr);
    else
        layout->removeWidget(bar);
    // The bar is hidden but not deleted; it remains a child of the window.
    bar->hide();
    SetClientSize(window, clientSize);
}

// Held in a scope around a change to a bar: the constructor notes the client size, the destructor
// restores it. For a widget that is not an item of the window's layout, m_window is left unset and
// nothing happens.
KeepClientSize::KeepClientSize(QWidget* bar)
{
    QWidget* window = bar ? bar->parentWidget() : nullptr;
    QWidget* client = StoredClientArea(window);
    if (client != nullptr && window->layout() != nullptr && window->layout()->indexOf(bar) >= 0) {
        m_window = window;
        m_size = client->size();
    }
}

KeepClientSize::~KeepClientSize()
{
    if (m_window != nullptr)
        SetClientSize(m_window, m_size);
}

void SetClientSize(QWidget* window, const QSize& size)
{
    if (window == nullptr)
        return;
    QWidget* client = StoredClientArea(window);
    if (client == nullptr) {
        ResizeWindow(window, size, window->isWindow() && IsFixedSize(window));
        return;
    }
    bool fixed = window->property(kFixedProperty).toBool();
    QLayout* layout = window->layout();
    // For a client of 400 by 300 and bars of 50 in all, the window becomes 400 by 350. If the
    // layout then leaves the client only 296, missing is 4 and the window grows to 354.
    ResizeWindow(window, QSize(size.width(), size.height() + BarsHeight(window, size.width())), fixed);
    // Lay out now, also while the window is hidden, and correct the window by what the client area got.
    for (int i = 0; i < layout->count(); ++i)
        if (QWidget* bar = layout->itemAt(i)->widget())
            bar->updateGeometry();  // the layout keeps the bars' sizes from before their last change
    layout->invalidate();
    layout->activate();
    int missing = size.height() - client->height();
    if (missing != 0) {
        ResizeWindow(window, QSize(size.width(), window->height() + missing), fixed);
        layout->invalidate();
        layout->activate();
    }
}
