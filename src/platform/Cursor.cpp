/*
 * Remembers the program's cursor and shows the wait cursor as Qt's application-wide override
 * cursor.
 */
#include "platform/Cursor.h"

#include "platform/Messages.h"

#include <QApplication>
#include <QCursor>

namespace {
HCURSOR g_current = IDC_ARROW;
bool g_overridden = false;
}  // namespace

HCURSOR LoadCursor(const void*, UINT_PTR cursorId)
{
    return cursorId == IDC_ARROW || cursorId == IDC_WAIT ? cursorId : 0;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR previous = g_current;
    if (!IsGuiThread() || QCoreApplication::instance() == nullptr)
        return previous;
    g_current = cursor == IDC_WAIT ? IDC_WAIT : IDC_ARROW;
    // Qt keeps override cursors on a stack. The flag lets two calls with IDC_WAIT push once, so a
    // single call with the arrow takes it off again.
    if (g_current == IDC_WAIT && !g_overridden) {
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        g_overridden = true;
    } else if (g_current == IDC_ARROW && g_overridden) {
        QApplication::restoreOverrideCursor();
        g_overridden = false;
    }
    return previous;
}

HCURSOR GetCursor()
{
    return g_current;
}
