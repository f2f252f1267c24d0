/*
 * Grabs the top-level window that holds the given window's widget; a missing widget, an empty grab
 * or a failed save gives FALSE.
 */
#include "platform/WindowPicture.h"

#include "platform/Wnd.h"
#include "platform/detail/WidgetBase.h"

#include <QPixmap>
#include <QWidget>

BOOL SaveWindowPicture(CWnd* window, const std::string& pngPath)
{
    QWidget* widget = window != nullptr ? window->GetWidget() : nullptr;
    if (widget == nullptr)
        return FALSE;
    QPixmap picture = widget->window()->grab();
    return !picture.isNull() && picture.save(ToQString(pngPath), "PNG") ? TRUE : FALSE;
}
