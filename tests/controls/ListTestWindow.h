// A parent window for the list tests: records the notifications and registered messages its lists send.
#pragma once

#include "platform/ListCtrl.h"
#include "platform/Wnd.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

struct ReceivedMessage {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

class ListTestWindow : public CWnd {
public:
    ListTestWindow();
    // Creates list as a visible child report list with id 100 filling most of the window.
    bool AddList(CListCtrl& list, DWORD extraStyle = 0);
    std::vector<ReceivedMessage> Received(UINT message) const;
    std::vector<UINT> notifyCodes;
    // The items given to a combo list's request (WM_APP + 1020).
    std::vector<std::string> comboItems;
    // When set, custom draw goes to this list's OnCustomDraw (an owner forwarding it).
    std::function<void(NMHDR*, LRESULT*)> forwardCustomDraw;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    std::vector<ReceivedMessage> m_received;
};
