/*
 * Turns datagrams from the units and from local programs into window messages and reply events,
 * and builds the datagrams that go out. OnMessage checks the sender, then chooses a handler by the
 * group in byte 0, and the handler chooses by the id in byte 1. Requests for device data, database
 * updates and audio settings store the asked unit's address before sending, and the configuration
 * ones also a pending stamp, so that the handlers can tell an awaited reply from a stray one. The
 * last local sender is kept behind its own lock as the target for scripter output.
 */
#include "comm/UdpMessanger.h"

#include "baselib/log_core.h"
#include "baselib/net_address.h"
#include "baselib/tcp_framing.h"
#include "comm/OmcMainWindow.h"
#include "comm/OmcMessages.h"
#include "comm/ReplyEvents.h"
#include "comm/ReplyWaits.h"
#include "comm/UnitLinkState.h"
#include "comm/UnitMessages.h"
#include "database/ByteOrder.h"
#include "database/DBConfigUpdate.h"
#include "database/RoutingTblIterator.h"

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

namespace {

// The first unit-mode messenger constructed. A later one does not replace it while it lives.
std::atomic<Udp_messanger*> g_messanger{nullptr};
std::mutex g_scripterLock;
std::string g_scripterIpText;
int g_scripterPort = 0;

// Without a routing table no unit is known, so OnMessage then drops every unit datagram.
bool IsKnownUnit(DWORD ipNet)
{
    CRoutingTblIterator* db = GetRoutingTbl();
    return db != nullptr && db->FindGUByIp(ipNet).second;
}

bool PendingTimeMatches(const char* data, int length)
{
    // The length test must come first: the stamp takes bytes 8 to 11, so a shorter datagram has
    // none to compare.
    return length >= 12 && PendingConfigTimeMatches(data);
}

bool LongEnough(int length, int needed, const char* handler, DWORD senderNet)
{
    if (length >= needed)
        return true;
    log_error("%s: datagram of %d bytes is shorter than %d, dropped (ip = %s)", handler, length, needed,
              UnitIpText(senderNet).c_str());
    return false;
}

void Header(BYTE* message, BYTE group, BYTE id)
{
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(message), group, id);
}

// Writes the current time in whole seconds, in host byte order, to bytes 8 to 11, so message must
// hold at least 12 bytes. The value is returned so that a caller can store the same stamp as the
// pending one. Two requests within one second carry equal stamps.
DWORD PutNewStamp(BYTE* message)
{
    DWORD stamp = static_cast<DWORD>(std::time(nullptr));
    std::memcpy(message + 8, &stamp, sizeof stamp);
    return stamp;
}

// An indication with its length; lParam is the sender's address.
template <class Message>
LRESULT SendDatagramToMainWindow(Message message, const char* data, int length, DWORD senderNet)
{
    // The struct is on this stack and points into the caller's buffer, so a receiver must not keep
    // it after the call.
    UnitDatagram datagram{reinterpret_cast<const BYTE*>(data), static_cast<std::size_t>(length)};
    return SendToMainWindow(message, UnitIndication{&datagram, senderNet});
}

ReceivedBytes BytesOf(const char* data, int length)
{
    return {reinterpret_cast<const BYTE*>(data), static_cast<std::size_t>(length)};
}

// Sends to the main window a copy that lives for the duration of the call; lParam is its length.
template <class Message> LRESULT SendCopy(Message message, const char* data, int size)
{
    // Reads exactly size bytes, so the caller must have checked that the datagram is that long.
    // Bytes beyond size are not handed on.
    std::vector<char> copy(data, data + size);
    return SendToMainWindow(message, BytesOf(copy.data(), size));
}

}  // namespace

Udp_messanger::Udp_messanger(int mode) : m_mode(mode)
{
    if (mode == UDP_MESSANGER_UNITS) {
        Udp_messanger* none = nullptr;
        // Registers this object only if the slot is empty, so a temporary messenger cannot
        // displace the main one.
        g_messanger.compare_exchange_strong(none, this);
    }
}

Udp_messanger::~Udp_messanger()
{
    Udp_messanger* self = this;
    // Empties the slot only if it holds this object. Destroying a local listener or a temporary
    // messenger leaves the registered one in place.
    g_messanger.compare_exchange_strong(self, nullptr);
}

Udp_messanger* GetUdpMessanger()
{
    return g_messanger.load();
}

std::string GetScripterIpText()
{
    std::lock_guard<std::mutex> guard(g_scripterLock);
    return g_scripterIpText;
}

int GetScripterPort()
{
    std::lock_guard<std::mutex> guard(g_scripterLock);
    return g_scripterPort;
}

void DispatchUnitDatagram(char* data, int length, DWORD senderNet)
{
    // A new messenger has no awaited units, so device data, DB update and audio settings replies
    // from a real unit address stop at FromAwaitedUnit. The sender must still be in the unit
    // database to get past OnMessage.
    Udp_messanger messanger(UDP_MESSANGER_UNITS);
    SOCKADDR_IN sender{};
    sender.sin_family = AF_INET;
    sender.sin_addr.s_addr = senderNet;
    // With length 0 this also gives data[0] a defined value, which OnMessage logs for a datagram
    // that is too short.
    data[length] = '\0';
    messanger.OnMessage(data, sender, length);
}

// ---- Dispatch ----

void Udp_messanger::OnMessage(char* data, const SOCKADDR_IN& sender, int length)
{
    const DWORD senderNet = sender.sin_addr.s_addr;
    if (m_mode == UDP_MESSANGER_LOCAL) {
        if (senderNet == htonl(INADDR_LOOPBACK))
            HandleScripterMsg(data, length, sender);
        // Local mode ends here in both cases: a datagram from another address is dropped without a
        // log line, and none reaches the unit handlers.
        return;
    }
    if (!IsKnownUnit(senderNet)) {
        log_message(3, "Datagram from %s dropped: not a unit of the unit database", UnitIpText(senderNet).c_str());
        return;
    }
    // The switch below reads byte 0 and the handlers read byte 1 without a check of their own, so
    // two bytes are the minimum.
    if (length < 2) {
        log_error("Msg Type %x ip=%s len=%d", static_cast<BYTE>(data[0]), UnitIpText(senderNet).c_str(), length);
        return;
    }
    switch (static_cast<BYTE>(data[0])) {
    case GU_ROUTING_DATA_GRP:
        HandleRoutingDataMsg(data, length, senderNet);
        break;
    case GU_RADIO_REMOTE_CTRL_GRP:
        HandleRadioRemoteCtrlMsg(data, length, senderNet);
        break;
    case GU_BOARD_CTRL_GRP:
        HandleBoardCtrlMsg(data, length, senderNet);
        break;
    case GU_AUDIO_GRP:
        HandleAudioMsg(data, length, senderNet);
        break;
    case GU_STATISTICS_GRP:
        HandleStatisticsMsg(data, length, senderNet);
        break;
    // Maintenance datagrams are accepted and ignored; the case keeps them out of the error log of
    // the default branch.
    case GU_MAINTENANCE_GRP:
        break;
    case GU_INDICATIONS_GRP:
        HandleIndicationsMsg(data, length, senderNet);
        break;
    case GU_LOAD_RELEASE_GRP:
        HandleGULoadMsg(data, length, senderNet);
        break;
    default:
        log_error("Msg Type %x ip=%s len=%d", static_cast<BYTE>(data[0]), UnitIpText(senderNet).c_str(), length);
        break;
    }
}

// Compares addresses only and does not clear the awaited one, so a second reply from the same unit
// passes here too. A newer request overwrites the address, after which a late reply from the
// previous unit is dropped.
bool Udp_messanger::FromAwaitedUnit(const Awaited& awaited, DWORD senderNet, const char* what)
{
    if (awaited.ipNet == senderNet)
        return true;
    log_message(3, "%s from %s dropped: it was not asked", what, UnitIpText(senderNet).c_str());
    return false;
}

void Udp_messanger::HandleRoutingDataMsg(char* data, int length, DWORD senderNet)
{
    BYTE id = static_cast<BYTE>(data[1]);
    if (id != CONFIG_UPDATE_DEVICE_DBF_MSG && id != CONFIG_ADD_DEVICE_MSG) {
        log_error("Routing Data Msg %x ip = %s ", id, UnitIpText(senderNet).c_str());
        return;
    }
    log_message(2, id == CONFIG_UPDATE_DEVICE_DBF_MSG ? "Received on UDP CONFIG_UPDATE_DEVICE_DBF_MSG"
                                                      : "Received on UDP CONFIG_ADD_DEVICE_MSG");
    // The checks run from sender to stamp to full length. A short-length error is therefore logged
    // only for a reply that matches the pending request.
    if (!FromAwaitedUnit(m_resData, senderNet, "Device data") || !PendingTimeMatches(data, length) ||
        !LongEnough(length, GU_DEVICE_RECORD_COPY_SIZE, "HandleRoutingDataMsg", senderNet))
        return;
    // The waiter is signalled with the stamp echoed by the unit before the record goes to the
    // window, so it must not assume that the window has already handled the record.
    SignalReply(g_hResDataReplyEvent, LoadRaw32(data + 8));
    if (id == CONFIG_UPDATE_DEVICE_DBF_MSG)
        SendCopy(WM_APP_CONFIG_UPDATE_DEVICE, data, GU_DEVICE_RECORD_COPY_SIZE);
    else
        SendCopy(WM_APP_CONFIG_ADD_DEVICE, data, GU_DEVICE_RECORD_COPY_SIZE);
}

void Udp_messanger::HandleBoardCtrlMsg(char* data, int length, DWORD senderNet)
{
    switch (static_cast<BYTE>(data[1])) {
    case DB_UPDATE_MSG:
        log_message(2, "Received on UDP DB_UPDATE_MSG");
        if (!FromAwaitedUnit(m_resData, senderNet, "DB_UPDATE_MSG") || !PendingTimeMatches(data, length))
            return;
        SetEvent(g_hUdpDBUpdateEvent);
        // Clearing the stamp ends the request: a duplicate DB_UPDATE_MSG then fails
        // PendingTimeMatches, because 0 matches nothing.
        SetPendingGUConfigRequestTime(0);
        PostToMainWindow(WM_ENABLE_COMMAND, {ID_ADD_GATEWAY_UNIT, 0});
        break;
    case SAVE_AUDIO_FILE:
        log_message(2, "Received on UDP SAVE_AUDIO_FILE");
        SetEvent(g_hAudioFileSavedEvent);
        NotifyAudioFileSaved();
        break;
    case SCOPE_TEST_CMD:
        log_message(2, "Received on UDP SCOPE_TEST_CMD");
        // No minimum size is checked here, so the window must go by the length passed along with
        // the bytes.
        SendToMainWindow(WM_SCOPE_TEST_RESULT, BytesOf(data, length));
        break;
    default:
        break;
    }
}

void Udp_messanger::NotifyAudioFileSaved()
{
    PostToMainWindow(WM_AUDIO_FILE_SAVED);
}

void Udp_messanger::HandleAudioMsg(char* data, int length, DWORD senderNet)
{
    switch (static_cast<BYTE>(data[1])) {
    case GET_AUDIO_SETTINGS:
        log_message(2, "Received on UDP GET_AUDIO_SETTINGS");
        if (!FromAwaitedUnit(m_audioSettings, senderNet, "GET_AUDIO_SETTINGS"))
            return;
        // The event is set before the window gets the settings, so a woken waiter cannot count on
        // the window having them.
        SetEvent(g_hAudioSettingsEvent);
        SendToMainWindow(WM_GU_AUDIO_SETTINGS, BytesOf(data, length));
        break;
    case 4:
        SendToMainWindow(WM_GU_AUDIO_MSG4, BytesOf(data, length));
        break;
    default:
        log_error("Audio Msg %x ip = %s ", static_cast<BYTE>(data[1]), UnitIpText(senderNet).c_str());
        break;
    }
}

void Udp_messanger::HandleGULoadMsg(char* data, int length, DWORD senderNet)
{
    HWND dialog = GetReleaseLoadDlg();
    // With no release window open the reply is dropped without a log line, whatever its id.
    if (dialog == NULL_HWND)
        return;
    BYTE id = static_cast<BYTE>(data[1]);
    // The window reads the datagram only as far as it was received.
    sReceivedMsg received{data, length};
    // Ids 5 to 10 and 12 go to the window; 11, for example, is logged as unknown.
    if ((id >= 5 && id <= 10) || id == 12)
        SendToWindow(dialog, WM_RELEASE_LOAD_REPLY, OmcDialogReply{id, &received});
    else
        log_error("Gateway Unit Load Msg %x ip = %s ", id, UnitIpText(senderNet).c_str());
}

void Udp_messanger::HandleRadioRemoteCtrlMsg(char* data, int length, DWORD senderNet)
{
    std::string ipText = UnitIpText(senderNet);
    switch (static_cast<BYTE>(data[1])) {
    case UPDATE_DISPLAY_RADIO:
        log_message(3, "Got UPDATE_DISPLAY_RADIO from %s", ipText.c_str());
        // The size is a minimum. A longer datagram is passed on whole with its real length, unlike
        // the fixed-size copies made by SendCopy.
        if (!LongEnough(length, UPDATE_DISPLAY_RADIO_SIZE, "HandleRadioRemoteCtrlMsg", senderNet))
            return;
        SendDatagramToMainWindow(WM_UPDATE_DISPLAY_RADIO, data, length, senderNet);
        break;
    case DETECT_RADIO_CMD_MODE:
        log_message(3, "Got DETECT_RADIO_CMD_MODE from %s", ipText.c_str());
        if (!LongEnough(length, RADIO_CMD_DEFINITION_SIZE, "HandleRadioRemoteCtrlMsg", senderNet))
            return;
        SendDatagramToMainWindow(WM_DETECT_RADIO_CMD_MODE, data, length, senderNet);
        break;
    default:
        log_error("Radio Remote Ctrl Msg %x ip = %s ", static_cast<BYTE>(data[1]), ipText.c_str());
        break;
    }
}

void Udp_messanger::HandleStatisticsMsg(char* data, int length, DWORD senderNet)
{
    HWND dialog = GetRGUActivityStatisticsDlg();
    if (dialog == NULL_HWND || static_cast<BYTE>(data[1]) != RADIO_ACTIVITY_STAT)
        return;
    log_message(2, "Received on UDP RADIO_ACTIVITY_STAT");
    // The message is posted and handled later, when the receive buffer may hold another datagram,
    // so the window gets a copy of its own. The copy has the fixed reply size, and extra bytes are
    // left out.
    if (LongEnough(length, RADIO_ACTIVITY_STAT_REPLY_SIZE, "HandleStatisticsMsg", senderNet))
        PostCopyToWindow(dialog, WM_RADIO_ACTIVITY_STAT, data, RADIO_ACTIVITY_STAT_REPLY_SIZE, RADIO_ACTIVITY_STAT);
}

void Udp_messanger::HandleIndicationsMsg(char* data, int length, DWORD senderNet)
{
    (void)length;
    std::string ipText = UnitIpText(senderNet);
    // Only the two bytes that OnMessage has already checked are read, which is why length is not
    // needed.
    if (static_cast<BYTE>(data[1]) == UDP_ACK) {
        log_message(3, "Got UDP_ACK from %s", ipText.c_str());
        SetEvent(g_hResetAckEvent);
        return;
    }
    log_error("Handle Indications Msg %x ip = %s ", static_cast<BYTE>(data[1]), ipText.c_str());
}

void Udp_messanger::HandleScripterMsg(char* data, int length, const SOCKADDR_IN& sender)
{
    {
        // The sender is stored before the command is posted, so output produced by the command
        // already finds its return address. The port is converted to host order, as
        // SendOutputToScripter passes it on as a plain number.
        std::lock_guard<std::mutex> guard(g_scripterLock);
        g_scripterIpText = UnitIpText(sender.sin_addr.s_addr);
        g_scripterPort = ntohs(sender.sin_port);
    }
    // One byte more than length is copied so that the NUL goes along: a command of 20 bytes is
    // posted as 21, with 20 as its length.
    PostCopyToMainWindow(WM_LOCAL_COMMAND, data, static_cast<std::size_t>(length) + 1, length);
}

// ---- Senders ----

int Udp_messanger::SendToUnit(const char* name, const void* message, int length, DWORD ipNet)
{
    int sent = sendUdpMessage(message, length, ipNet, GU_UDP_PORT);
    if (sent == 0)
        log_error("%s: couldn't send message to %s", name, UnitIpText(ipNet).c_str());
    return sent;
}

namespace {

// The request goes out in GU_CONFIG_DATA_GRP, while the reply arrives in GU_ROUTING_DATA_GRP with
// the same id. Stamp, unit text and wait are all set before the send, so even an immediate reply
// finds them. A failed send is logged and leaves them set.
void SendResDataRequest(Udp_messanger& messanger, DWORD ipNet, BYTE id, const char* name)
{
    BYTE message[12] = {};
    Header(message, GU_CONFIG_DATA_GRP, id);
    DWORD stamp = PutNewStamp(message);
    SetPendingGUConfigRequestTime(stamp);
    SetConfiguredUnitIpText(UnitIpText(ipNet));
    StartWaitingForResDataReply(stamp);
    int sent = messanger.sendUdpMessage(message, sizeof message, ipNet, GU_UDP_PORT);
    if (sent == 0)
        log_error("%s: couldn't send message to %s", name, UnitIpText(ipNet).c_str());
}

}  // namespace

void Udp_messanger::SendResDataRequestForAddMsg(DWORD ipNet)
{
    // Must precede the send, or the reply would be dropped as not asked for. The field is shared
    // with the update request and the DB update, so the latest of the three decides which unit is
    // heard.
    m_resData.ipNet = ipNet;
    SendResDataRequest(*this, ipNet, CONFIG_ADD_DEVICE_MSG, "SendResDataRequestForAddMsg");
}

void Udp_messanger::SendResDataRequestForUpdateMsg(DWORD ipNet)
{
    m_resData.ipNet = ipNet;
    SendResDataRequest(*this, ipNet, CONFIG_UPDATE_DEVICE_DBF_MSG, "SendResDataRequestForUpdateMsg");
}

// The message is a 12-byte head followed by the 2107-byte record part, 2119 bytes in all.
// PutDBUpdateRecord also changes the caller's record. No wait is started here; the matching reply
// sets g_hUdpDBUpdateEvent.
int Udp_messanger::SendDBConfigUpdateMsg(DWORD ipNet, DBConfigUpdate* record)
{
    std::vector<BYTE> message(DB_UPDATE_MSG_SIZE, 0);
    Header(message.data(), GU_BOARD_CTRL_GRP, DB_UPDATE_MSG);
    SetPendingGUConfigRequestTime(PutNewStamp(message.data()));
    m_resData.ipNet = ipNet;
    PutDBUpdateRecord(message.data(), record);
    return SendToUnit("SendDBConfigUpdateMsg", message.data(), DB_UPDATE_MSG_SIZE, ipNet);
}

BOOL Udp_messanger::SendSetRegionalProxyMsg(DWORD ipNet)
{
    BYTE message[8] = {};
    Header(message, GU_PROXY_GRP, SET_REGIONAL_PROXY);
    return SendToUnit("SendSetRegionalProxyMsg", message, sizeof message, ipNet) != 0 ? TRUE : FALSE;
}

void Udp_messanger::SendRecordRequest(DWORD ipNet, const char* ipText, WORD value, BYTE byte8, BYTE byte9)
{
    (void)ipText;
    BYTE message[12] = {};
    Header(message, GU_BOARD_CTRL_GRP, SAVE_AUDIO_FILE);
    message[8] = byte8;
    message[9] = byte9;
    // The value is copied without byte-order conversion, so the caller must supply it as the unit
    // expects it.
    std::memcpy(message + 10, &value, sizeof value);
    if (SendToUnit("SendRecordRequest", message, sizeof message, ipNet) == 0)
        return;
    log_message(2, "SendRecordRequest: message sended");
    // Reached only after a successful send, so a failed request leaves no wait behind.
    StartWaitingForAudioFile();
}

namespace {

// Start and stop use the same message id and differ only in byte 9, which is 1 to play and 0 to
// stop.
int SendSpeaker(Udp_messanger& messanger, DWORD ipNet, WORD value, BYTE byte8, BYTE play, const char* name)
{
    BYTE message[12] = {};
    Header(message, GU_BOARD_CTRL_GRP, PLAY_IN_SPEAKER);
    message[8] = byte8;
    message[9] = play;
    std::memcpy(message + 10, &value, sizeof value);
    int sent = messanger.sendUdpMessage(message, sizeof message, ipNet, GU_UDP_PORT);
    if (sent == 0)
        log_error("%s: couldn't send message to %s", name, UnitIpText(ipNet).c_str());
    return sent;
}

}  // namespace

int Udp_messanger::SendPlayInSpeaker(DWORD ipNet, const char* ipText, WORD value, BYTE byte8)
{
    (void)ipText;
    return SendSpeaker(*this, ipNet, value, byte8, 1, "SendPlayInSpeaker");
}

int Udp_messanger::SendStopPlayInSpeaker(DWORD ipNet, const char* ipText, WORD value, BYTE byte8)
{
    (void)ipText;
    return SendSpeaker(*this, ipNet, value, byte8, 0, "SendStopPlayInSpeaker");
}

void Udp_messanger::SendGetAudioSettings(DWORD ipNet, const char* ipText, WORD resource)
{
    BYTE message[24] = {};
    Header(message, GU_AUDIO_GRP, GET_AUDIO_SETTINGS);
    std::memcpy(message + 8, &resource, sizeof resource);
    CRoutingTblIterator* db = GetRoutingTbl();
    // The flag is set ahead of the send and taken back below if the send fails. Both steps are
    // skipped when there is no routing table.
    if (db != nullptr)
        db->SetAudioMonitoringFlag(ipNet, 1);
    m_audioSettings.ipNet = ipNet;
    std::string target = ipText != nullptr ? ipText : UnitIpText(ipNet);
    if (SendToUnit("SendGetAudioSettings", message, sizeof message, ipNet) != 0) {
        StartWaitingForAudioSettings(ipNet, target);
    } else if (db != nullptr) {
        db->SetAudioMonitoringFlag(ipNet, 0);
    }
}

int Udp_messanger::SendAudioSettings(DWORD ipNet, const char* ipText, WORD value, const BYTE* message24, DWORD sequence)
{
    (void)ipText;
    BYTE message[24];
    // Works on a copy, so the caller's 24 bytes stay unchanged.
    std::memcpy(message, message24, sizeof message);
    WORD flagsNet = 0;
    // Taken before Header runs, so the caller's top bit is kept whatever Header writes to these
    // bytes.
    std::memcpy(&flagsNet, message + 4, sizeof flagsNet);
    Header(message, GU_AUDIO_GRP, AUDIO_SETTINGS_MSG);
    // The top bit comes from the caller and the low 15 bits from the sequence, which wraps at
    // 0x8000. With the top bit set, sequence 0x12345 gives 0x2345 and the word becomes 0xA345.
    WORD flags = static_cast<WORD>((ntohs(flagsNet) & 0x8000) | (sequence & 0x7FFF));
    flagsNet = htons(flags);
    std::memcpy(message + 4, &flagsNet, sizeof flagsNet);
    std::memcpy(message + 8, &value, sizeof value);
    return SendToUnit("SendAudioSettings", message, sizeof message, ipNet);
}

int Udp_messanger::SendSaveDBReq(DWORD ipNet)
{
    BYTE message[8] = {};
    Header(message, GU_MAINTENANCE_GRP, SAVE_DB_REQUEST);
    return SendToUnit("SendSaveDBReq", message, sizeof message, ipNet);
}

int Udp_messanger::SendDirectSystemRebootMsg(DWORD ipNet, WORD value)
{
    BYTE message[8] = {};
    Header(message, GU_MAINTENANCE_GRP, DIRECT_SYSTEM_REBOOT);
    // Bytes 4 and 5 form the network-order word 0x8000, the same bit that SendAudioSettings
    // preserves. They are written after Header so that they stand.
    message[4] = 0x80;
    message[5] = 0x00;
    std::memcpy(message + 6, &value, sizeof value);
    return SendToUnit("SendDirectSystemRebootMsg", message, sizeof message, ipNet) != 0 ? 0 : -1;
}

int Udp_messanger::SendDnldGuRelMsg(DWORD ipNet, BYTE* message, int length)
{
    // The header is written into the caller's buffer, which must be writable and large enough for
    // it; length must cover it. The activate and cancel senders below do the same.
    Header(message, GU_LOAD_RELEASE_GRP, DOWNLOAD_GU_RELEASE);
    return SendToUnit("SendDnldGuRelMsg", message, length, ipNet);
}

int Udp_messanger::SendActivateGuRelMsg(DWORD ipNet, BYTE* message, int length)
{
    Header(message, GU_LOAD_RELEASE_GRP, ACTIVATE_GU_RELEASE);
    return SendToUnit("SendActivateGuRelMsg", message, length, ipNet);
}

int Udp_messanger::SendGuRelLoadCancelMsg(DWORD ipNet, BYTE* message, int length)
{
    Header(message, GU_LOAD_RELEASE_GRP, CANCEL_GU_RELEASE_LOAD);
    return SendToUnit("SendGuRelLoadCancelMsg", message, length, ipNet);
}

int Udp_messanger::SendDetectRadioCmdModeMsg(DWORD ipNet, BYTE* message)
{
    Header(message, GU_RADIO_REMOTE_CTRL_GRP, DETECT_RADIO_CMD_MODE);
    // Sends a fixed 11 bytes, so the caller's buffer must hold at least that many.
    return SendToUnit("SendDetectRadioCmdModeMsg", message, 11, ipNet);
}

// Does not call Header: the caller must already have put the group and id into the 82 bytes. The
// buffer itself is changed before it is sent.
int Udp_messanger::SendScopeTestStart(DWORD ipNet, const char* ipText, BYTE* message82)
{
    (void)ipText;
    WORD flagsNet = 0;
    std::memcpy(&flagsNet, message82 + 4, sizeof flagsNet);
    // Clears the lowest bit in host order and leaves the others, so 0x8003 becomes 0x8002.
    flagsNet = htons(static_cast<WORD>(ntohs(flagsNet) & ~1u));
    std::memcpy(message82 + 4, &flagsNet, sizeof flagsNet);
    std::memset(message82 + 60, 0, 2);
    return SendToUnit("SendScopeTestStart", message82, 82, ipNet);
}

int Udp_messanger::SendRadioActivityStat(DWORD ipNet)
{
    BYTE message[12] = {};
    Header(message, GU_STATISTICS_GRP, RADIO_ACTIVITY_STAT);
    // The stamp is not stored as the pending configuration time, so this request does not disturb
    // a configuration reply still awaited.
    PutNewStamp(message);
    return SendToUnit("SendRadioActivityStat", message, sizeof message, ipNet) != 0 ? 0 : -1;
}

int Udp_messanger::SendMsgToMyself(const void* message, int length)
{
    DWORD loopbackNet = htonl(INADDR_LOOPBACK);
    int sent = sendUdpMessage(message, length, loopbackNet, LOCAL_COMMAND_PORT);
    if (sent == 0)
        log_error("SendMsgToMyself: couldn't send message to %s", "127.0.0.1");
    return sent;
}

int Udp_messanger::SendOutputToScripter(const void* message, int length)
{
    std::string ipText = GetScripterIpText();
    // No local command has arrived yet, so there is no target. The result is 0, the same as for a
    // failed send.
    if (ipText.empty()) {
        log_error("SendOutputToScripter ip=0: couldn't send message to %s", "0.0.0.0");
        return 0;
    }
    int sent = sendUdpMessage(message, length, UnitIpFromText(ipText.c_str()), GetScripterPort());
    if (sent == 0)
        log_error("SendOutputToScripter: couldn't send message to %s", ipText.c_str());
    return sent;
}
