/*
 * Builds an LVN_ENDLABELEDIT notification for a finished cell edit and sends it to the list that
 * is the editor's parent.
 */
#include "controls/InPlaceEnd.h"

#include "platform/Notifications.h"

void SendEndOfEdit(CWnd* editor, int row, int column, const std::string& text)
{
    CWnd* list = editor->GetParent();
    if (list == nullptr)
        return;
    // pszText needs a writable buffer; this local one is enough, because SendMessage returns only
    // after the list has handled the notification.
    std::string copy = text;
    NMLVDISPINFO info;
    info.hdr.hwndFrom = list->GetSafeHwnd();
    info.hdr.idFrom = static_cast<UINT_PTR>(editor->GetDlgCtrlID());
    info.hdr.code = LVN_ENDLABELEDIT;
    info.item.mask = LVIF_TEXT;
    info.item.iItem = row;
    info.item.iSubItem = column;
    info.item.pszText = copy.data();
    info.item.cchTextMax = static_cast<int>(copy.size());
    list->SendMessage(WM_NOTIFY, static_cast<WPARAM>(list->GetDlgCtrlID()), reinterpret_cast<LPARAM>(&info));
}
