// Messages the administration windows post or send to the main window and among themselves, each declared once
// with its payload and whether it is posted or sent (platform/WindowMessage.h).
#pragma once

#include "comm/CommMessages.h"
#include "database/RoutingTblRecords.h"
#include "platform/WinTypes.h"
#include "platform/WindowMessage.h"

#include <utility>

class CMenu;

// The resource whose context menu opens and the menu to prepare.
struct ResourceContextMenu {
    const ResourceDBIter* resource = nullptr;
    CMenu* menu = nullptr;

    WindowMessageParams ToParams() const
    {
        return {reinterpret_cast<WPARAM>(resource), reinterpret_cast<LPARAM>(menu)};
    }
    static ResourceContextMenu FromParams(WPARAM wParam, LPARAM lParam)
    {
        return {reinterpret_cast<const ResourceDBIter*>(wParam), reinterpret_cast<CMenu*>(lParam)};
    }
};

// The resource the next resource command of the main window acts on, and whether it was found.
using CurrentResource = std::pair<ResourceDBIter, bool>;

KORLA_WINDOW_MESSAGE(WM_SET_CURRENT_RESOURCE, WM_USER + 50, CurrentResource, Delivery::Sent);
KORLA_WINDOW_MESSAGE(WM_UPDATE_RESOURCE_CONTEXT_MENU, WM_USER + 81, ResourceContextMenu, Delivery::Sent);

// ---- The status, history and report windows ----
// One live alarm for the status window: the posted copy (header and record) with the length the OMC sent.
KORLA_WINDOW_MESSAGE_ALIAS(WM_STATUS_SYSTEM_ALARM, WM_SYSTEM_ALARM);
// The status window closed (to the main window).
KORLA_WINDOW_MESSAGE(WM_STATUS_WINDOW_CLOSED, WM_USER + 0x36, NoPayload, Delivery::Posted);
// One history reply packet: a posted copy of the message and its length.
KORLA_WINDOW_MESSAGE(WM_ALARMS_HISTORY_PACKET, WM_USER + 0x56, ReceivedBytes, Delivery::Posted);
// One short unit report message: a posted copy and its length.
KORLA_WINDOW_MESSAGE(WM_REPORT_UNITS, WM_USER + 0x5d, ReceivedBytes, Delivery::Posted);
// The active system information reply for the reports window, a posted copy and its length. It has the number of
// the OMC's sent reply (WM_ACTIVE_SYS_INFO, a received message passed during the send), which the main window relays
// as this copy: the number's other leg.
KORLA_WINDOW_MESSAGE_LEG(WM_REPORT_ACTIVE_SYS_INFO, WM_ACTIVE_SYS_INFO, ReceivedBytes, Delivery::Posted);

// ---- The user directory ----
// A users-list packet (a posted copy and its length); clear the selection.
KORLA_WINDOW_MESSAGE(WM_DIRECTORY_USERS_LIST, WM_USER + 131, ReceivedBytes, Delivery::Posted);
KORLA_WINDOW_MESSAGE(WM_DIRECTORY_CLEAR_SELECTION, WM_USER + 62, NoPayload, Delivery::Posted);
// To the main window: 0 the user data came, 1 the wait ran out; add a user; the directory closed.
KORLA_WINDOW_MESSAGE(WM_USER_DATA_ARRIVED, WM_USER + 10, WParamValue<int>, Delivery::Posted);
KORLA_WINDOW_MESSAGE(WM_ADD_USER_REQUEST, WM_USER + 15, NoPayload, Delivery::Posted);
KORLA_WINDOW_MESSAGE(WM_USER_DIRECTORY_CLOSED, WM_USER + 17, NoPayload, Delivery::Posted);
