// The message groups and ids of the unit protocol; the messages the gateway-unit links (TCP link, UDP messenger,
// reply waits) post or send to the main window and to the windows that await unit replies are declared in
// comm/CommMessages.h.
#pragma once

#include "comm/CommMessages.h"
#include "platform/WinTypes.h"

#include <cstddef>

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
