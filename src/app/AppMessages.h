// Messages of the application's windows: those the main window and its views post or send to the main window and
// among themselves, each declared once with its payload and whether it is posted or sent
// (platform/WindowMessage.h). The second names that the views give to messages of the lower libraries are aliases.
#pragma once

#include "admin/AdminMessages.h"
#include "comm/CommMessages.h"
#include "config/ConfigMessages.h"
#include "platform/WinTypes.h"
#include "platform/WindowMessage.h"
#include "sysload/SysloadMessages.h"

class CMessenger;

// The conversation window that closed (lParam).
struct ConversationClosed {
    CMessenger* conversation = nullptr;

    WindowMessageParams ToParams() const { return {0, reinterpret_cast<LPARAM>(conversation)}; }
    static ConversationClosed FromParams(WPARAM, LPARAM lParam) { return {reinterpret_cast<CMessenger*>(lParam)}; }
};

// ---- The main window ----
// Nothing in this edition sends it; the main window answers 0.
KORLA_WINDOW_MESSAGE(WM_RESERVED_ANSWER_ZERO, WM_USER + 5, NoPayload, Delivery::Sent);
// A log line for the logger window: a copy of the text with its terminating zero, and the text's length.
KORLA_WINDOW_MESSAGE(WM_LOG_TEXT, WM_USER + 6, ReceivedBytes, Delivery::Posted);
KORLA_WINDOW_MESSAGE(WM_LOAD_TECHNICIAN_PROFILE, WM_USER + 46, WParamValue<int>, Delivery::Posted);  // the flag
KORLA_WINDOW_MESSAGE(WM_END_TECHNICIAN_SESSION, WM_USER + 47, NoPayload, Delivery::Posted);
// A unit's configuration update reply (nothing in this edition sends it).
KORLA_WINDOW_MESSAGE(WM_DB_CONFIG_UPDATE_REPLY, WM_USER + 49, UnitReply, Delivery::Sent);
KORLA_WINDOW_MESSAGE(WM_TIMER_WORK, WM_USER + 85, WParamValue<UINT_PTR>, Delivery::Posted);  // the timer id
KORLA_WINDOW_MESSAGE(WM_REOPEN_UNIT_MESSENGER, WM_USER + 100, NoPayload, Delivery::Posted);
KORLA_WINDOW_MESSAGE(WM_CLOSE_UNIT_MESSENGER, WM_USER + 122, NoPayload, Delivery::Posted);
KORLA_WINDOW_MESSAGE(WM_START_SPLASH_TIMER, WM_USER + 127, NoPayload, Delivery::Posted);
// The unit view asks for audio monitoring of the resource that the configuration manager names.
KORLA_WINDOW_MESSAGE(WM_AUDIO_MONITORING_RADIO, WM_USER + 128, NoPayload, Delivery::Posted);
KORLA_WINDOW_MESSAGE(WM_AUDIO_MONITORING_WS, WM_USER + 129, NoPayload, Delivery::Posted);
KORLA_WINDOW_MESSAGE_ALIAS(WM_OPEN_RADIO_AUDIO_MONITORING, WM_AUDIO_MONITORING_RADIO);
KORLA_WINDOW_MESSAGE_ALIAS(WM_OPEN_WS_AUDIO_MONITORING, WM_AUDIO_MONITORING_WS);
// Menu states that the unit view and the unit tree set: 1 enabled, 0 greyed.
KORLA_WINDOW_MESSAGE(WM_ENABLE_RADIO_ACTIVITY_STAT, WM_USER + 138, WParamValue<int>, Delivery::Posted);
KORLA_WINDOW_MESSAGE(WM_ENABLE_REMOVE_RESET, WM_USER + 142, WParamValue<int>, Delivery::Posted);
KORLA_WINDOW_MESSAGE_ALIAS(WM_ENABLE_ACTIVITY_STAT, WM_ENABLE_RADIO_ACTIVITY_STAT);
KORLA_WINDOW_MESSAGE_ALIAS(WM_ENABLE_REMOVE_RESET_GU, WM_ENABLE_REMOVE_RESET);
// The unit tree's menu-item state (command, 0 enabled or 3 greyed) and resource count.
KORLA_WINDOW_MESSAGE_ALIAS(WM_SET_MENU_ITEM_STATE, WM_ENABLE_COMMAND);
KORLA_WINDOW_MESSAGE_ALIAS(WM_REFRESH_RESOURCES_NUMBER, WM_RESOURCES_PANE);
KORLA_WINDOW_MESSAGE_ALIAS(WM_RUN_CONF_FILES_TRANSFER, WM_RUN_CONF_FILES_TRANSFER_STEP);
KORLA_WINDOW_MESSAGE_ALIAS(WM_APP_RELOAD, WM_MOVE_COUNTY_RELOAD);
// Posted when the window first shows; its handler opens the links to the units.
KORLA_WINDOW_MESSAGE(WM_APP_START_UNIT_LINKS, WM_APP + 204, NoPayload, Delivery::Posted);
// A request from outside to end the program (the application object posts it); the window closes in order.
KORLA_WINDOW_MESSAGE(WM_APP_TERMINATION_REQUEST, WM_APP + 205, NoPayload, Delivery::Posted);

// ---- Other windows of the application ----
// The system reports window: a report reply (a posted copy and its length) and clearing the screen.
KORLA_WINDOW_MESSAGE_ALIAS(WM_SYSTEM_REPORT_REPLY, WM_SYSTEM_REPORT_REPLY_MSG);
KORLA_WINDOW_MESSAGE(WM_SYSTEM_REPORTS_CLEAR, WM_USER + 120, NoPayload, Delivery::Posted);
// The messenger manager: a posted messenger message and its length.
KORLA_WINDOW_MESSAGE_ALIAS(WM_MESSENGER_MESSAGE, WM_MESSENGER_MESSAGE_MSG);
// To the main window when a conversation window closes.
KORLA_WINDOW_MESSAGE(WM_CONVERSATION_CLOSED, WM_USER + 154, ConversationClosed, Delivery::Posted);
// The statistics window: a 966-byte reply, the message's own block.
KORLA_WINDOW_MESSAGE(WM_ACTIVITY_STAT_REPLY, WM_USER + 147, ReceivedBytes, Delivery::Posted);
