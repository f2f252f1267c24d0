/*
 * Turns client points into Qt mouse events sent directly to the widget beneath them. Send picks
 * the child at the point, or the window's own widget if there is none, and converts the point to
 * its coordinates; clicks and double clicks are sequences of Send. A false result means that the
 * window has no widget.
 */
#include "support/MouseDriver.h"

#include "platform/Wnd.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWidget>

namespace {

bool Send(CWnd& window, POINT client, QEvent::Type type, Qt::KeyboardModifiers modifiers)
{
    QWidget* top = window.GetWidget();
    if (top == nullptr)
        return false;
    QPoint at(client.x, client.y);
    QWidget* target = top->childAt(at);
    if (target == nullptr)
        target = top;
    QPoint local = target->mapFrom(top, at);
    // Qt reports the buttons held after the event, so a release no longer includes the left one.
    Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(local), QPointF(target->mapToGlobal(local)), Qt::LeftButton, held, modifiers);
    QApplication::sendEvent(target, &event);
    return true;
}

Qt::KeyboardModifiers ModifiersOf(MouseModifier modifier)
{
    switch (modifier) {
    case MouseModifier::Shift:
        return Qt::ShiftModifier;
    case MouseModifier::Control:
        return Qt::ControlModifier;
    default:
        return Qt::NoModifier;
    }
}

}  // namespace

bool ClickAt(CWnd& window, POINT client, MouseModifier modifier)
{
    Qt::KeyboardModifiers modifiers = ModifiersOf(modifier);
    // The release looks up its target anew, so it may reach another widget if the press changed
    // the window.
    return Send(window, client, QEvent::MouseButtonPress, modifiers) &&
           Send(window, client, QEvent::MouseButtonRelease, modifiers);
}

bool DoubleClickAt(CWnd& window, POINT client)
{
    // Qt's order for a double click: press, release, double click in place of the second press,
    // release.
    return ClickAt(window, client) && Send(window, client, QEvent::MouseButtonDblClick, Qt::NoModifier) &&
           Send(window, client, QEvent::MouseButtonRelease, Qt::NoModifier);
}

void ActivateWindow(CWnd& window)
{
    QWidget* widget = window.GetWidget();
    if (widget == nullptr)
        return;
    widget->window()->activateWindow();
    QApplication::setActiveWindow(widget->window());
    QApplication::processEvents();
}

bool MoveMouseTo(CWnd& window, POINT client)
{
    QWidget* top = window.GetWidget();
    if (top == nullptr)
        return false;
    QPoint at(client.x, client.y);
    QWidget* target = top->childAt(at);
    if (target == nullptr)
        target = top;
    QPoint local = target->mapFrom(top, at);
    QCursor::setPos(target->mapToGlobal(local));
    QMouseEvent event(QEvent::MouseMove, QPointF(local), QPointF(target->mapToGlobal(local)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    // Sent by hand so that the handlers have run before the return, without waiting for the window
    // system to report the move.
    QApplication::sendEvent(target, &event);
    return true;
}
