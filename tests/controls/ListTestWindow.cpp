/*
 * A real parent window that keeps what its lists send: messages with their parameters, and
 * notification codes. It also answers a combo list's request for items and can pass custom draw on
 * to a test's callback. m_received only grows, in order of arrival.
 */
#include "ListTestWindow.h"

#include "support/MouseDriver.h"
#include "support/PlainWindow.h"

ListTestWindow::ListTestWindow()
{
    AttachPlainWidget(*this);
    MoveWindow(0, 0, 520, 260);
    ShowWindow(SW_SHOW);
    ActivateWindow(*this);
}

bool ListTestWindow::AddList(CListCtrl& list, DWORD extraStyle)
{
    RECT rect{10, 10, 510, 250};
    return list.Create(WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | extraStyle, rect, this, 100) !=
           FALSE;
}

std::vector<ReceivedMessage> ListTestWindow::Received(UINT message) const
{
    std::vector<ReceivedMessage> found;
    for (const ReceivedMessage& received : m_received)
        if (received.message == message)
            found.push_back(received);
    return found;
}

LRESULT ListTestWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Values from 0xC000 up are those RegisterWindowMessage hands out.
    if (message >= 0xC000 || message == WM_APP + 1020 || message == WM_APP + 1021)
        m_received.push_back({message, wParam, lParam});
    // lParam points to the sender's own vector, so the request must be sent, not posted: the
    // sender has to wait while it is filled.
    if (message == WM_APP + 1020) {
        *reinterpret_cast<std::vector<std::string>*>(lParam) = comboItems;
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

BOOL ListTestWindow::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header->code == NM_CUSTOMDRAW && forwardCustomDraw) {
        forwardCustomDraw(header, result);
        return TRUE;
    }
    BOOL handled = CWnd::OnNotify(wParam, lParam, result);
    // Custom draw comes with every repaint and would bury the other codes.
    if (header->code != NM_CUSTOMDRAW)
        notifyCodes.push_back(header->code);
    return handled;
}
