// Messages the communication layer (OMC link, unit TCP link, UDP messenger, reply waits, settings) posts or sends to
// the main window and to the windows that await OMC and unit replies, each declared once with its payload and
// whether it is posted or sent (platform/WindowMessage.h).
#pragma once

#include "database/DataFileNotices.h"
#include "platform/WinTypes.h"
#include "platform/WindowMessage.h"

#include <cstddef>

struct ChangeableSettings;

// ---- Payloads ----

// A sent reply with its received length (valid during the send): the receiver reads no byte past `length`.
struct sReceivedMsg {
    const char* data;
    int length;
};

// A received OMC message handed on during a send (wParam the sReceivedMsg) with a value beside it (lParam).
struct OmcReceived {
    const sReceivedMsg* received = nullptr;
    LPARAM extra = 0;

    WindowMessageParams ToParams() const { return {reinterpret_cast<WPARAM>(received), extra}; }
    static OmcReceived FromParams(WPARAM wParam, LPARAM lParam)
    {
        return {reinterpret_cast<const sReceivedMsg*>(wParam), lParam};
    }
};

// An OMC reply handed to a dialog during a send: the reply's id (wParam) and the received message (lParam).
struct OmcDialogReply {
    WPARAM id = 0;
    const sReceivedMsg* received = nullptr;

    WindowMessageParams ToParams() const { return {id, reinterpret_cast<LPARAM>(received)}; }
    static OmcDialogReply FromParams(WPARAM wParam, LPARAM lParam)
    {
        return {wParam, reinterpret_cast<const sReceivedMsg*>(lParam)};
    }
};

// A datagram handed to the main window while it is received: its bytes and their number. The indications whose
// lParam is taken by the sender's address pass one of these as wParam.
struct UnitDatagram {
    const BYTE* data = nullptr;
    std::size_t length = 0;
};

// A unit's indication during the send: the datagram (wParam) and the sender's address (lParam).
struct UnitIndication {
    const UnitDatagram* datagram = nullptr;
    DWORD senderNet = 0;

    WindowMessageParams ToParams() const
    {
        return {reinterpret_cast<WPARAM>(datagram), static_cast<LPARAM>(senderNet)};
    }
    static UnitIndication FromParams(WPARAM wParam, LPARAM lParam)
    {
        return {reinterpret_cast<const UnitDatagram*>(wParam), static_cast<DWORD>(lParam)};
    }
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

// A unit's acknowledge of a configuration step (type 4, 25 or 31), or its wait's time-out, and the unit's address.
struct GUAck {
    BYTE type = 0;
    DWORD stamp = 0;
    DWORD ipNet = 0;

    WindowMessageParams ToParams() const { return {MakeGUAckParam(type, stamp), static_cast<LPARAM>(ipNet)}; }
    static GUAck FromParams(WPARAM wParam, LPARAM lParam)
    {
        return {GUAckType(wParam), GUAckStamp(wParam), static_cast<DWORD>(lParam)};
    }
};

// A unit's reply that the unit link sends to the main window and the main window handles in two stages: the sent
// reply (its buffer and length, read while the link waits), then the posted second stage it queues to itself once
// it kept what it needs. A send with no buffer is the reply's wait running out.
struct UnitReply {
    enum class Stage {
        NoReply,      // sent without a buffer: the wait ran out
        Reply,        // sent from the link's thread: the bytes, valid during the send
        SecondStage,  // queued by the main window itself (or handled on the GUI thread's own call)
    };
    Stage stage = Stage::NoReply;
    ReceivedBytes bytes;

    static UnitReply SecondStageOfReply() { return {Stage::SecondStage, {}}; }

    WindowMessageParams ToParams() const
    {
        if (stage == Stage::SecondStage)
            return {1, 0};
        return {reinterpret_cast<WPARAM>(bytes.data), static_cast<LPARAM>(bytes.size)};
    }
    // Whether the reply came from the link's thread is what InSendMessage tells; the bytes are only read then.
    static UnitReply FromParams(WPARAM wParam, LPARAM lParam)
    {
        if (wParam == 0)
            return {Stage::NoReply, {}};
        if (!InSendMessage())
            return {Stage::SecondStage, {}};
        return {Stage::Reply, window_message_detail::BytesOf(wParam, lParam)};
    }
};

// The two resource ids (as stored) of a connection.
using ResourceIdPair = ParamPair<WORD, WORD>;
// A command id and the menu flags to give it.
using CommandState = ParamPair<UINT, UINT>;
// The OMC's address and the kind of wait that ran out.
using OmcWaitTimeout = ParamPair<DWORD, int>;

// The changeable settings record (valid during the send) and whether the main window applies and saves it.
struct ChangeableSettingsUpdate {
    const ChangeableSettings* record = nullptr;
    BOOL applyAndSave = FALSE;

    WindowMessageParams ToParams() const
    {
        return {reinterpret_cast<WPARAM>(record), static_cast<LPARAM>(applyAndSave)};
    }
    static ChangeableSettingsUpdate FromParams(WPARAM wParam, LPARAM lParam)
    {
        return {reinterpret_cast<const ChangeableSettings*>(wParam), lParam != 0 ? TRUE : FALSE};
    }
};

// ---- OMC link: connection and login ----
KORLA_WINDOW_MESSAGE(WM_TCP_TASK_EXIT, WM_USER + 22, WParamValue<LPARAM>, Delivery::Either);  // the reason it ended
KORLA_WINDOW_MESSAGE(WM_OMC_RECONNECTED, WM_USER + 31, WParamValue<int>, Delivery::Posted);   // 1: login accepted
KORLA_WINDOW_MESSAGE(WM_OMC_FIRST_LOGIN, WM_USER + 163, NoPayload, Delivery::Posted);         // all-zero signature

// ---- OMC link: reply watchdog ----
KORLA_WINDOW_MESSAGE(WM_PROGRESS_STOP, WM_USER + 42, NoPayload, Delivery::Either);
KORLA_WINDOW_MESSAGE(WM_PROGRESS_START, WM_USER + 43, WParamValue<int>, Delivery::Posted);  // the time-out in ms
KORLA_WINDOW_MESSAGE(WM_GU_REPLY_OR_TIMEOUT, WM_USER + 79, NoPayload, Delivery::Posted);
KORLA_WINDOW_MESSAGE(WM_OMC_RELOAD_TIMEOUT, WM_USER + 167, NoPayload, Delivery::Posted);

// ---- OMC message groups (the handlers are the main window's and the dialogs') ----
KORLA_WINDOW_MESSAGE(WM_USERS_LIST, WM_USER + 9, OmcReceived, Delivery::Sent);
KORLA_WINDOW_MESSAGE(WM_USER_DATA, WM_USER + 11, OmcReceived, Delivery::Sent);
KORLA_WINDOW_MESSAGE(WM_USER_CONFIG_REJECTED, WM_USER + 12, OmcReceived, Delivery::Sent);  // extra: 0 add, 1 modify
KORLA_WINDOW_MESSAGE(WM_USER_REMOVED, WM_USER + 13, OmcReceived, Delivery::Sent);
KORLA_WINDOW_MESSAGE(WM_USER_ADDED_OR_MODIFIED, WM_USER + 14, OmcReceived, Delivery::Sent);  // extra: 0 add, 1 modify
// The unit's removal: the OMC's reply (posted copy) or the unit's own (sent copy with its length).
KORLA_WINDOW_MESSAGE(WM_CONFIG_DELETE_DEVICE, WM_USER + 18, ReceivedBytes, Delivery::Either);
KORLA_WINDOW_MESSAGE(WM_CONFIG_UPDATE_DEVICE, WM_USER + 19, ReceivedBytes, Delivery::Posted);
KORLA_WINDOW_MESSAGE(WM_CONFIG_ADD_DEVICE, WM_USER + 21, ReceivedBytes, Delivery::Posted);
KORLA_WINDOW_MESSAGE(WM_TERRITORY_CONFIG_REPLY, WM_USER + 23, ReceivedBytes, Delivery::Posted);
// The system-parameters message (a copy of its full size) and its received length (0 for a set).
KORLA_WINDOW_MESSAGE(WM_GET_SYSTEM_PARAMETERS, WM_USER + 24, PostedBlock<LPARAM>, Delivery::Posted);
KORLA_WINDOW_MESSAGE(WM_SET_SYSTEM_PARAMETERS, WM_USER + 25, PostedBlock<LPARAM>, Delivery::Posted);
KORLA_WINDOW_MESSAGE(WM_RELEASE_LOAD_REPLY, WM_USER + 30, OmcDialogReply, Delivery::Sent);
KORLA_WINDOW_MESSAGE(WM_OMC_UPDATE_NOTIFICATION, WM_USER + 33, OmcReceived, Delivery::Sent);
KORLA_WINDOW_MESSAGE(WM_GROUP_TABLE_CONFIG, WM_USER + 48, OmcReceived, Delivery::Sent);  // extra: 0 added, 2 removed
// A live alarm: a copy of the alarm message's full size and the length the OMC sent.
KORLA_WINDOW_MESSAGE(WM_SYSTEM_ALARM, WM_USER + 52, PostedBlock<LPARAM>, Delivery::Posted);
KORLA_WINDOW_MESSAGE(WM_RESOURCES_ALARMS_LIST, WM_USER + 53, OmcReceived, Delivery::Sent);
KORLA_WINDOW_MESSAGE(WM_SYSTEM_PARAMS_LOAD_REPLY, WM_USER + 55, OmcDialogReply, Delivery::Sent);
KORLA_WINDOW_MESSAGE(WM_AUDIO_KEY_REPLY, WM_USER + 58, OmcDialogReply, Delivery::Sent);
KORLA_WINDOW_MESSAGE(WM_CHANGE_OMC_MODE_ACK, WM_USER + 60, ReceivedBytes, Delivery::Posted);
KORLA_WINDOW_MESSAGE(WM_GET_OMC_SERVER_MODE, WM_USER + 63, OmcReceived, Delivery::Sent);
KORLA_WINDOW_MESSAGE(WM_OMC_SERVER_PERFORMANCE, WM_USER + 66, OmcReceived, Delivery::Sent);
KORLA_WINDOW_MESSAGE(WM_OMC_MODE_INFO, WM_USER + 67, WParamValue<int>, Delivery::Posted);  // the server mode
KORLA_WINDOW_MESSAGE(WM_OMC_CONNECTION_REPORT, WM_USER + 69, ReceivedBytes, Delivery::Posted);
// The connection between the two resources ended.
KORLA_WINDOW_MESSAGE(WM_OMC_DISCONNECTION_REPORT, WM_USER + 70, ResourceIdPair, Delivery::Posted);
KORLA_WINDOW_MESSAGE(WM_OMC_MODE_ID3, WM_USER + 71, NoPayload, Delivery::Posted);
KORLA_WINDOW_MESSAGE(WM_SYSTEM_REBOOT_REPLY, WM_USER + 82, OmcDialogReply, Delivery::Sent);
KORLA_WINDOW_MESSAGE(WM_TERMINAL_SERVICE_REPLY, WM_USER + 83, OmcDialogReply, Delivery::Sent);
KORLA_WINDOW_MESSAGE(WM_CONFERENCE_LIST, WM_USER + 87, PostedBlock<LPARAM>, Delivery::Posted);  // extra: 1 for id 4
KORLA_WINDOW_MESSAGE(WM_CONFERENCE_MESSAGE, WM_USER + 88, ReceivedBytes, Delivery::Posted);
KORLA_WINDOW_MESSAGE(WM_ACTIVE_SYS_INFO, WM_USER + 90, OmcReceived, Delivery::Sent);
KORLA_WINDOW_MESSAGE(WM_SHORT_GU_VERSIONS, WM_USER + 91, OmcReceived, Delivery::Sent);
KORLA_WINDOW_MESSAGE(WM_SYSTEM_REPORT_REPLY_MSG, WM_USER + 97, ReceivedBytes, Delivery::Posted);
KORLA_WINDOW_MESSAGE(WM_MESSENGER_MESSAGE_MSG, WM_USER + 98, ReceivedBytes, Delivery::Posted);
// The OMC's state data (a posted copy); the state data file's record comes under the same number.
KORLA_WINDOW_MESSAGE_ALIAS(WM_STATE_DATA, WM_FILES_STATE_DATA);
KORLA_WINDOW_MESSAGE(WM_DRAWER_PLAN, WM_USER + 133, ReceivedBytes, Delivery::Posted);
KORLA_WINDOW_MESSAGE(WM_MOVE_COUNTY, WM_USER + 135, ReceivedBytes, Delivery::Posted);
KORLA_WINDOW_MESSAGE(WM_MOVE_COUNTY_ACK, WM_USER + 136, OmcReceived, Delivery::Sent);                 // extra: 4
KORLA_WINDOW_MESSAGE(WM_PSTN_CON_STAT_REPORT, WM_USER + 152, PostedBlock<LPARAM>, Delivery::Posted);  // extra: id

// ---- Routing data (copies of the received bytes, in network order) ----
KORLA_WINDOW_MESSAGE(WM_ROUTING_RESOURCES, WM_USER + 35, ReceivedBytes, Delivery::Posted);         // at most 2687
KORLA_WINDOW_MESSAGE(WM_ROUTING_REMOVE_RESOURCES, WM_USER + 36, ReceivedBytes, Delivery::Posted);  // at most 4832
KORLA_WINDOW_MESSAGE(WM_CONNECTION_TABLE, WM_USER + 59, ReceivedBytes, Delivery::Posted);
KORLA_WINDOW_MESSAGE(WM_END_UPDATE_DATA, WM_USER + 125, NoPayload, Delivery::Posted);
KORLA_WINDOW_MESSAGE(WM_CONNECTION_TABLE_ADDITIONAL_DATA, WM_USER + 159, ReceivedBytes, Delivery::Posted);

// ---- Unit links ----
KORLA_WINDOW_MESSAGE(WM_GU_ACK, WM_USER + 20, GUAck, Delivery::Sent);
KORLA_WINDOW_MESSAGE(WM_AUDIO_FILE_TIMEOUT, WM_USER + 27, NoPayload, Delivery::Posted);
KORLA_WINDOW_MESSAGE(WM_GU_AUDIO_SETTINGS, WM_USER + 38, ReceivedBytes, Delivery::Either);
KORLA_WINDOW_MESSAGE(WM_GU_AUDIO_MSG4, WM_USER + 39, ReceivedBytes, Delivery::Sent);
KORLA_WINDOW_MESSAGE(WM_AUDIO_FILE_SAVED, WM_USER + 40, NoPayload, Delivery::Posted);
KORLA_WINDOW_MESSAGE(WM_ENABLE_COMMAND, WM_USER + 41, CommandState, Delivery::Posted);
// The wait of a resource-data reply ends as the watchdog's stop does.
KORLA_WINDOW_MESSAGE_ALIAS(WM_RES_DATA_REPLY, WM_PROGRESS_STOP);
KORLA_WINDOW_MESSAGE(WM_GU_DB_UPDATED, WM_USER + 56, WParamValue<BYTE>, Delivery::Posted);  // byte 14 of DB_UPDATE_MSG
// The kind of wait that ran out: 1 or 2.
KORLA_WINDOW_MESSAGE(WM_TEMP_OMC_NO_REPLY, WM_USER + 64, OmcWaitTimeout, Delivery::Posted);
// An add or modify reply of the OMC was received: the main window refreshes its resource count.
KORLA_WINDOW_MESSAGE(WM_RESOURCES_PANE, WM_USER + 68, NoPayload, Delivery::Posted);
KORLA_WINDOW_MESSAGE(WM_GU_OMC_STATE, WM_USER + 72, OmcReceived, Delivery::Sent);
KORLA_WINDOW_MESSAGE(WM_GET_RADIO_CMD_BTN_DEF, WM_USER + 74, UnitReply, Delivery::Either);
KORLA_WINDOW_MESSAGE(WM_DETECT_RADIO_CMD_MODE, WM_USER + 75, UnitIndication, Delivery::Sent);
KORLA_WINDOW_MESSAGE(WM_UPDATE_DISPLAY_RADIO, WM_USER + 76, UnitIndication, Delivery::Sent);
KORLA_WINDOW_MESSAGE(WM_SET_RADIO_CMD_BTN_DEF, WM_USER + 77, UnitReply, Delivery::Sent);
KORLA_WINDOW_MESSAGE(WM_TRY_RADIO_CMD, WM_USER + 78, UnitReply, Delivery::Sent);
KORLA_WINDOW_MESSAGE(WM_TRC_TONE_RADIO_CONFIG, WM_USER + 89, UnitReply, Delivery::Sent);
KORLA_WINDOW_MESSAGE(WM_TRC_CONFIG_NOT_RECEIVED, WM_USER + 94, NoPayload, Delivery::Sent);
KORLA_WINDOW_MESSAGE(WM_CLONE_DATA_NOT_RECEIVED, WM_USER + 95, NoPayload, Delivery::Sent);
// The unit's redirect reply (sent by the link); the main window posts a copy of it on to the scope sheet.
KORLA_WINDOW_MESSAGE(WM_REDIRECT_AUDIO_STREAM, WM_USER + 96, ReceivedBytes, Delivery::Either);
// The unit's scope-test result (sent by the messenger); the main window posts a copy of it on to the scope sheet.
KORLA_WINDOW_MESSAGE(WM_SCOPE_TEST_RESULT, WM_USER + 119, ReceivedBytes, Delivery::Either);
// The copy of 966 bytes and the reply's id (10 or 11).
KORLA_WINDOW_MESSAGE(WM_RADIO_ACTIVITY_STAT, WM_USER + 139, PostedBlock<LPARAM>, Delivery::Posted);
KORLA_WINDOW_MESSAGE(WM_ACTIVITY_STAT_NO_REPLY, WM_USER + 146, NoPayload, Delivery::Sent);
KORLA_WINDOW_MESSAGE(WM_LOCAL_COMMAND, WM_USER + 149, ReceivedBytes, Delivery::Posted);  // with its NUL after length
// The copies and the unit's address.
KORLA_WINDOW_MESSAGE(WM_GU_DB_INFO, WM_USER + 155, PostedBlock<DWORD>, Delivery::Posted);             // 3981 bytes
KORLA_WINDOW_MESSAGE(WM_GU_FIRST_CONNECT_FAILED, WM_USER + 156, WParamValue<DWORD>, Delivery::Sent);  // unit IPv4
KORLA_WINDOW_MESSAGE(WM_GU_LINK_LOST, WM_USER + 157, WParamValue<DWORD>, Delivery::Sent);             // unit IPv4
// The default profile is rebuilt; the temporary routing table's reader asks for it under its own name.
KORLA_WINDOW_MESSAGE_ALIAS(WM_REBUILD_DEFAULT_PROFILE, WM_FILES_TEMP_ROUTING_TBL);
KORLA_WINDOW_MESSAGE(WM_GU_REQUEST_FAILED, WM_USER + 161, NoPayload, Delivery::Posted);
KORLA_WINDOW_MESSAGE(WM_LF_SYSTEM_MODE, WM_USER + 165, PostedBlock<DWORD>, Delivery::Posted);         // 32 bytes
KORLA_WINDOW_MESSAGE(WM_LOW_TIER_NOTIFICATION, WM_USER + 166, PostedBlock<DWORD>, Delivery::Posted);  // 32 bytes
KORLA_WINDOW_MESSAGE(WM_TREE_GU_DISCONNECTED, WM_USER + 168, WParamValue<DWORD>, Delivery::Posted);   // to the tree
KORLA_WINDOW_MESSAGE(WM_PROG_BUTTONS_REPORT, WM_USER + 169, UnitReply, Delivery::Either);
KORLA_WINDOW_MESSAGE(WM_SET_DYNAMIC_BUTTONS_INACTIVE, WM_USER + 170, UnitReply, Delivery::Either);
KORLA_WINDOW_MESSAGE(WM_DB_CONFIG_SEQ2, WM_USER + 171, UnitReply, Delivery::Sent);
KORLA_WINDOW_MESSAGE(WM_DB_CONFIG_SEQ2_NOT_RECEIVED, WM_USER + 172, NoPayload, Delivery::Sent);
// A unit's configuration record: a copy of 3981 bytes, posted by the link or the configuration manager, sent by the
// messenger (with its length).
KORLA_WINDOW_MESSAGE(WM_APP_CONFIG_ADD_DEVICE, WM_APP + 107, ReceivedBytes, Delivery::Either);
KORLA_WINDOW_MESSAGE(WM_APP_CONFIG_UPDATE_DEVICE, WM_APP + 111, ReceivedBytes, Delivery::Either);

// ---- Settings ----
KORLA_WINDOW_MESSAGE(WM_CHANGEABLE_SETTINGS, WM_USER + 137, ChangeableSettingsUpdate, Delivery::Sent);
