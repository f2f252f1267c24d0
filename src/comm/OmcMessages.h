// Messages the OMC link posts or sends to the main window and to the dialogs that wait for OMC replies.
#pragma once

#include "platform/WinTypes.h"

#include <cstddef>

// Connection and login.
constexpr UINT WM_TCP_TASK_EXIT = WM_USER + 22;     // wParam: the reason the OMC connection ended
constexpr UINT WM_OMC_RECONNECTED = WM_USER + 31;   // wParam 1: a login was accepted while reconnecting
constexpr UINT WM_OMC_FIRST_LOGIN = WM_USER + 163;  // a login was accepted with an all-zero signature

// Reply watchdog.
constexpr UINT WM_PROGRESS_STOP = WM_USER + 42;
constexpr UINT WM_PROGRESS_START = WM_USER + 43;  // wParam: the time-out in ms
constexpr UINT WM_GU_REPLY_OR_TIMEOUT = WM_USER + 79;
constexpr UINT WM_OMC_RELOAD_TIMEOUT = WM_USER + 167;

// Message groups (the handlers are the main window's and the dialogs').
// A sent reply with its received length (valid during the send): the receiver reads no byte past `length`.
struct sReceivedMsg {
    const char* data;
    int length;
};
constexpr UINT WM_USERS_LIST = WM_USER + 9;               // sent; wParam: const sReceivedMsg*
constexpr UINT WM_USER_DATA = WM_USER + 11;               // sent; wParam: const sReceivedMsg*
constexpr UINT WM_USER_CONFIG_REJECTED = WM_USER + 12;    // sent; wParam: const sReceivedMsg*; lParam: 0 add, 1 modify
constexpr UINT WM_USER_REMOVED = WM_USER + 13;            // sent; wParam: const sReceivedMsg*
constexpr UINT WM_USER_ADDED_OR_MODIFIED = WM_USER + 14;  // sent; wParam: const sReceivedMsg*; lParam: 0 add, 1 modify
constexpr UINT WM_CONFIG_DELETE_DEVICE = WM_USER + 18;
constexpr UINT WM_CONFIG_UPDATE_DEVICE = WM_USER + 19;
constexpr UINT WM_CONFIG_ADD_DEVICE = WM_USER + 21;
constexpr UINT WM_TERRITORY_CONFIG_REPLY = WM_USER + 23;
constexpr UINT WM_GET_SYSTEM_PARAMETERS = WM_USER + 24;
constexpr UINT WM_SET_SYSTEM_PARAMETERS = WM_USER + 25;
constexpr UINT WM_RELEASE_LOAD_REPLY = WM_USER + 30;  // lParam: const sReceivedMsg*
constexpr UINT WM_GROUP_TABLE_CONFIG = WM_USER + 48;  // sent; wParam: const sReceivedMsg*; lParam: 0 added, 2 removed
constexpr UINT WM_SYSTEM_ALARM = WM_USER + 52;
constexpr UINT WM_RESOURCES_ALARMS_LIST = WM_USER + 53;     // sent; wParam: const sReceivedMsg*
constexpr UINT WM_SYSTEM_PARAMS_LOAD_REPLY = WM_USER + 55;  // wParam: the id; lParam: const sReceivedMsg*
constexpr UINT WM_AUDIO_KEY_REPLY = WM_USER + 58;           // wParam: the id; lParam: const sReceivedMsg*
constexpr UINT WM_CHANGE_OMC_MODE_ACK = WM_USER + 60;
constexpr UINT WM_GET_OMC_SERVER_MODE = WM_USER + 63;     // sent; wParam: const sReceivedMsg*
constexpr UINT WM_OMC_SERVER_PERFORMANCE = WM_USER + 66;  // sent; wParam: const sReceivedMsg*
constexpr UINT WM_OMC_MODE_INFO = WM_USER + 67;
constexpr UINT WM_OMC_CONNECTION_REPORT = WM_USER + 69;
constexpr UINT WM_OMC_DISCONNECTION_REPORT = WM_USER + 70;
constexpr UINT WM_OMC_MODE_ID3 = WM_USER + 71;
constexpr UINT WM_SYSTEM_REBOOT_REPLY = WM_USER + 82;     // wParam: the id; lParam: const sReceivedMsg*
constexpr UINT WM_TERMINAL_SERVICE_REPLY = WM_USER + 83;  // wParam: the id; lParam: const sReceivedMsg*
constexpr UINT WM_CONFERENCE_LIST = WM_USER + 87;
constexpr UINT WM_CONFERENCE_MESSAGE = WM_USER + 88;
constexpr UINT WM_ACTIVE_SYS_INFO = WM_USER + 90;          // sent; wParam: const sReceivedMsg*
constexpr UINT WM_SYSTEM_REPORT_REPLY_MSG = WM_USER + 97;  // posted copy; lParam: its length
constexpr UINT WM_MESSENGER_MESSAGE_MSG = WM_USER + 98;    // posted copy; lParam: its length
constexpr int MESSENGER_MSG_HEAD_SIZE = 76;
constexpr std::size_t MESSENGER_MSG_MAX_SIZE = 4076;
constexpr UINT WM_SHORT_GU_VERSIONS = WM_USER + 91;  // sent; wParam: const sReceivedMsg*
constexpr UINT WM_STATE_DATA = WM_USER + 126;
constexpr UINT WM_DRAWER_PLAN = WM_USER + 133;
constexpr UINT WM_MOVE_COUNTY = WM_USER + 135;
constexpr UINT WM_MOVE_COUNTY_ACK = WM_USER + 136;  // wParam: const sReceivedMsg*; lParam: 4
constexpr UINT WM_PSTN_CON_STAT_REPORT = WM_USER + 152;

// Window changes the reply watchdog asks of the main window, which carries them out on the GUI thread
// (registered messages; see OmcMainWindow.h).
constexpr const char* OMC_SET_CONNECTED_MESSAGE_NAME = "KorlaCT.SetConnectedToOMC";       // wParam: BOOL
constexpr const char* OMC_SET_CONNECTION_UI_MESSAGE_NAME = "KorlaCT.SetOMCConnectionUI";  // wParam: state
