/*
 * Gives a CWnd a new QWidget without a parent.
 */
#include "support/PlainWindow.h"

#include "platform/Wnd.h"

#include <QWidget>

BOOL AttachPlainWidget(CWnd& wnd)
{
    return wnd.AttachWidget(new QWidget());
}
