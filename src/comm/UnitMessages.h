// Messages the gateway-unit links (TCP link, UDP messenger, reply waits) post or send to the main window and to
// the windows that await unit replies, and the message groups and ids of the unit protocol.
#pragma once

#include "platform/WinTypes.h"

#include <cstddef>

// A datagram handed to the main window while it is received: its bytes and their number. The indications whose
// lParam is taken by the sender's address pass one of these as wParam.
struct UnitDatagram {
    const BYTE* data = nullptr;
    std::size_t length = 0;
};

// WM_GU_ACK's wParam: the acknowledged type in its low byte and, in its high 32 bits, the stamp of the acknowledged
// step (as the unit echoed it, or as the step's wait took it when it started), so that an acknowledge or a time-out
// of an earlier chain is told from the running chain's.
static_assert(sizeof(WPARAM) >= 8, "WM_GU_ACK carries the type and the stamp in wParam");
constexpr WPARAM MakeGUAckParam(BYTE type, DWORD stamp)
{
    return static_cast<WPARAM>(type) | (static_cast<WPARAM>(stamp) << 32);
}
constexpr BYTE GUAckType(WPARAM wParam)
{
    return static_cast<BYTE>(wParam & 0xFF);
}
constexpr DWORD GUAckStamp(WPARAM wParam)
{
    return static_cast<DWORD>(wParam >> 32);
}

// ---- Main-window messages ----
constexpr UINT WM_GU_ACK = WM_USER + 20;  // wParam: MakeGUAckParam(type 4, 25 or 31, stamp); lParam: unit IPv4
constexpr UINT WM_AUDIO_FILE_TIMEOUT = WM_USER + 27;
constexpr UINT WM_GU_AUDIO_SETTINGS = WM_USER + 38;  // datagram, length
constexpr UINT WM_GU_AUDIO_MSG4 = WM_USER + 39;      // datagram, length
constexpr UINT WM_AUDIO_FILE_SAVED = WM_USER + 40;
constexpr UINT WM_ENABLE_COMMAND = WM_USER + 41;  // wParam: the command id to enable
constexpr UINT WM_RES_DATA_REPLY = WM_USER + 42;
constexpr UINT WM_GU_DB_UPDATED = WM_USER + 56;      // wParam: byte 14 of DB_UPDATE_MSG
constexpr UINT WM_TEMP_OMC_NO_REPLY = WM_USER + 64;  // wParam: OMC IPv4; lParam: 1 or 2
constexpr UINT WM_GU_OMC_STATE = WM_USER + 72;
constexpr UINT WM_GET_RADIO_CMD_BTN_DEF = WM_USER + 74;
constexpr UINT WM_DETECT_RADIO_CMD_MODE = WM_USER + 75;  // UnitDatagram, sender IPv4
constexpr UINT WM_UPDATE_DISPLAY_RADIO = WM_USER + 76;   // UnitDatagram, sender IPv4
constexpr UINT WM_SET_RADIO_CMD_BTN_DEF = WM_USER + 77;
constexpr UINT WM_TRY_RADIO_CMD = WM_USER + 78;
constexpr UINT WM_TRC_TONE_RADIO_CONFIG = WM_USER + 89;
constexpr UINT WM_TRC_CONFIG_NOT_RECEIVED = WM_USER + 94;
constexpr UINT WM_CLONE_DATA_NOT_RECEIVED = WM_USER + 95;
constexpr UINT WM_REDIRECT_AUDIO_STREAM = WM_USER + 96;
constexpr UINT WM_SCOPE_TEST_RESULT = WM_USER + 119;    // datagram, length
constexpr UINT WM_RADIO_ACTIVITY_STAT = WM_USER + 139;  // heap copy of 966 bytes; lParam 10 or 11
constexpr UINT WM_ACTIVITY_STAT_NO_REPLY = WM_USER + 146;
constexpr UINT WM_LOCAL_COMMAND = WM_USER + 149;            // heap copy with its NUL; lParam: length
constexpr UINT WM_GU_DB_INFO = WM_USER + 155;               // heap copy of 3981 bytes; lParam: unit IPv4
constexpr UINT WM_GU_FIRST_CONNECT_FAILED = WM_USER + 156;  // wParam: unit IPv4
constexpr UINT WM_GU_LINK_LOST = WM_USER + 157;             // wParam: unit IPv4
constexpr UINT WM_REBUILD_DEFAULT_PROFILE = WM_USER + 158;
constexpr UINT WM_GU_REQUEST_FAILED = WM_USER + 161;
constexpr UINT WM_LF_SYSTEM_MODE = WM_USER + 165;         // heap copy of 32 bytes; lParam: unit IPv4
constexpr UINT WM_LOW_TIER_NOTIFICATION = WM_USER + 166;  // heap copy of 32 bytes; lParam: unit IPv4
constexpr UINT WM_TREE_GU_DISCONNECTED = WM_USER + 168;   // to the unit tree; wParam: unit IPv4
constexpr UINT WM_PROG_BUTTONS_REPORT = WM_USER + 169;
constexpr UINT WM_SET_DYNAMIC_BUTTONS_INACTIVE = WM_USER + 170;
constexpr UINT WM_DB_CONFIG_SEQ2 = WM_USER + 171;
constexpr UINT WM_DB_CONFIG_SEQ2_NOT_RECEIVED = WM_USER + 172;
constexpr UINT WM_APP_CONFIG_ADD_DEVICE = WM_APP + 107;     // heap copy of 3981 bytes; lParam: length
constexpr UINT WM_APP_CONFIG_UPDATE_DEVICE = WM_APP + 111;  // heap copy of 3981 bytes; lParam: length

// Commands.
constexpr UINT ID_ADD_GATEWAY_UNIT = 42872;
constexpr UINT ID_RADIO_ACTIVITY_STATISTICS = 42990;

// ---- Unit protocol ----
constexpr WORD GU_TCP_PORT = 5063;
constexpr WORD GU_UDP_PORT = 6003;
constexpr WORD LOCAL_COMMAND_PORT = 6005;

constexpr BYTE GU_INTERCOM_GRP = 0;
constexpr BYTE GU_ROUTING_DATA_GRP = 3;
constexpr BYTE GU_RADIO_REMOTE_CTRL_GRP = 4;
constexpr BYTE GU_BOARD_CTRL_GRP = 5;
constexpr BYTE GU_AUDIO_GRP = 6;
constexpr BYTE GU_STATISTICS_GRP = 7;
constexpr BYTE GU_PROXY_GRP = 8;
constexpr BYTE GU_MAINTENANCE_GRP = 10;
constexpr BYTE GU_INDICATIONS_GRP = 11;
constexpr BYTE GU_LOAD_RELEASE_GRP = 14;
constexpr BYTE GU_CONFIG_DATA_GRP = 15;
constexpr BYTE GU_LOAD_SYSTEM_PARAMS_GRP = 17;

// Group 5.
constexpr BYTE UPDATE_CLOCK_MSG = 0;
constexpr BYTE DB_UPDATE_MSG = 4;
constexpr BYTE PTT_ON_OFF_MSG = 6;
constexpr BYTE LF_SYSTEM_MODE_MSG = 7;
constexpr BYTE GET_DB_CONFIG_MSG_SEQ2 = 9;
constexpr BYTE SAVE_AUDIO_FILE = 17;
constexpr BYTE DB_INFO_MSG = 22;
constexpr BYTE SCOPE_TEST_CMD = 23;
constexpr BYTE PLAY_IN_SPEAKER = 24;
constexpr BYTE UPDATE_TRC_TONE_RADIO_CONFIG = 25;
constexpr BYTE GET_TRC_TONE_RADIO_CONFIG = 26;
constexpr BYTE REDIRECT_AUDIO_STREAM = 27;
constexpr BYTE LOW_TIER_NOTIFICATION_MSG = 28;
constexpr BYTE UPDATE_DB_CONFIG_MSG_SEQ2 = 31;
// Group 4.
constexpr BYTE UPDATE_DISPLAY_RADIO = 1;
constexpr BYTE GET_RADIO_CMD_BTN_DEF = 4;
constexpr BYTE SET_RADIO_CMD_BTN_DEF = 5;
constexpr BYTE DETECT_RADIO_CMD_MODE = 6;
constexpr BYTE TRY_RADIO_CMD = 7;
constexpr BYTE INIT_RADIO_PROG_BUTTONS = 8;
constexpr BYTE SET_DYNAMIC_BUTTONS_INACTIVE = 9;
constexpr BYTE SET_ALL_BUTTONS_DEFAULT_VALUES = 10;
// Group 3, 6, 7, 10, 11, 14, 15, 17.
constexpr BYTE CONNECTION_TABLE_UPDATE_REQUEST = 20;
constexpr BYTE CONFIG_DELETE_DEVICE_MSG = 0;
constexpr BYTE CONFIG_UPDATE_DEVICE_DBF_MSG = 1;
constexpr BYTE CONFIG_ADD_DEVICE_MSG = 2;
constexpr BYTE AUDIO_SETTINGS_MSG = 0;
constexpr BYTE GET_AUDIO_SETTINGS = 1;
constexpr BYTE RADIO_ACTIVITY_STAT = 10;
constexpr BYTE RADIO_ACTIVITY_STAT_RESET = 11;
constexpr BYTE DIRECT_SYSTEM_REBOOT = 2;
constexpr BYTE SAVE_DB_REQUEST = 3;
constexpr BYTE UDP_ACK = 10;
constexpr BYTE GU_CONNECTION_TO_OMC_STATE = 17;
constexpr BYTE SET_REGIONAL_PROXY = 9;
constexpr BYTE INSTALL_RELEASE = 0;
constexpr BYTE REMOVE_RELEASE = 1;
constexpr BYTE SET_ACTIVE_RELEASE = 2;
constexpr BYTE GET_RELEASE_LIST = 4;
constexpr BYTE DOWNLOAD_GU_RELEASE = 5;
constexpr BYTE ACTIVATE_GU_RELEASE = 10;
constexpr BYTE CANCEL_GU_RELEASE_LOAD = 15;
constexpr BYTE AUDIO_KEY_ACTIVATE = 16;
constexpr BYTE LOAD_SYSTEM_PARAMS = 4;

// Sizes of the copies handed on and of the messages built.
constexpr int GU_DEVICE_RECORD_COPY_SIZE = 3981;  // 12-byte head and the 3969-byte configuration record
constexpr int GU_SHORT_REPLY_COPY_SIZE = 32;
constexpr int GU_DELETE_DEVICE_COPY_SIZE = 31;
constexpr int RADIO_ACTIVITY_STAT_REPLY_SIZE = 966;
constexpr int DB_CONFIG_SEQ2_MSG_SIZE = 2870;
constexpr int PROG_BUTTONS_BLOCK_SIZE = 2754;
constexpr int DB_UPDATE_MSG_SIZE = 2119;
constexpr int DB_UPDATE_RECORD_PART = 2107;
constexpr int TRC_BLOCK_SIZE = 4556;
constexpr int TRC_UPDATE_MSG_SIZE = 4568;
constexpr int AUDIO_KEY_ACTIVATE_MSG_SIZE = 4569;
constexpr int SYSTEM_PARAMS_LOAD_HEAD_SIZE = 2268;
constexpr int CONNECT_ONE_TO_ONE_MSG_SIZE = 233;
constexpr int UDP_MAX_DATAGRAM = 5000;
constexpr int RADIO_CMD_DEFINITION_SIZE = 33;  // radio-command replies and detection reports
constexpr int UPDATE_DISPLAY_RADIO_SIZE = 77;

struct DBConfigUpdate;

// Puts the record part of a DB update message at offset 12 of message. The text at record offset 2011 first
// replaces the SIP proxy text (bounded by the field and terminated).
void PutDBUpdateRecord(BYTE* message, DBConfigUpdate* record);

// The pending-time check of the configuration replies: the u32 at 8 equals the pending configuration-request time;
// 0 (no request pending) matches nothing. The message holds at least 12 bytes.
bool PendingConfigTimeMatches(const char* message);
