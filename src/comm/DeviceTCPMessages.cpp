// The messages of the gateway-unit TCP link: the senders of every request and the dispatcher of what the units
// send back. Handlers run on the unit's connection task; they read nothing beyond the received length.
#include "comm/DeviceTCPClient.h"

#include "baselib/log_core.h"
#include "baselib/net_address.h"
#include "baselib/tcp_framing.h"
#include "comm/OmcConnection.h"
#include "comm/OmcGroups.h"
#include "comm/OmcMainWindow.h"
#include "comm/OmcMessages.h"
#include "comm/ReplyEvents.h"
#include "comm/ReplyWaits.h"
#include "comm/RoutingDataMessages.h"
#include "comm/UnitLinkState.h"
#include "comm/UnitMessages.h"
#include "database/ByteOrder.h"
#include "database/DBConfigUpdate.h"
#include "database/RoutingTblIterator.h"

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <ctime>
#include <type_traits>
#include <vector>

namespace {

// A request stamp: the time in seconds, yet never a stamp given before, so that two requests of the same second
// are told apart (a time-out that clears its request's stamp never clears a newer request's).
DWORD NewStamp()
{
    // One counter serves all callers and threads of the process, so stamps differ between units
    // too, not just between requests to one unit.
    static std::atomic<DWORD> last{0};
    const DWORD now = static_cast<DWORD>(std::time(nullptr));
    // Just the first guess: when compare_exchange_weak fails it loads the current value into
    // previous, and the loop works out next again from that.
    DWORD previous = last.load();
    DWORD next;
    do {
        // With last at 1000 and the clock at 1000 the stamp is 1001, and a further call in the
        // same second gives 1002. Once the clock reads 1005 the stamps follow the time again.
        next = now > previous ? now : previous + 1;
    } while (!last.compare_exchange_weak(previous, next));
    return next;
}

// Writes the stamp to bytes 8-11 in host byte order. StampMatches compares the raw word of the
// reply with the stored number, so converting it here alone would make replies fail the check. The
// message must hold at least 12 bytes.
void PutStamp(BYTE* message, DWORD stamp)
{
    std::memcpy(message + 8, &stamp, sizeof stamp);
}

// Builds the header and puts back the caller's sequence word (bytes 6-7).
void BuildHeaderKeepingSequence(BYTE* message, BYTE group, BYTE id)
{
    // The word is saved before the header is built and restored after it, through memcpy because a
    // byte buffer gives no alignment guarantee for a WORD. SendRadioCmd depends on this; the other
    // senders use BuildMsgHeader directly.
    WORD sequence = 0;
    std::memcpy(&sequence, message + 6, sizeof sequence);
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(message), group, id);
    std::memcpy(message + 6, &sequence, sizeof sequence);
}

std::string ConfiguredText()
{
    return GetConfiguredUnitIpText();
}

// A reply shorter than what is read or copied from it is dropped whole.
bool LongEnough(int length, int needed, const char* handler, const char* ipText)
{
    // Callers pass the size of what they are about to read or copy, so this test has to come
    // before the first access to those bytes. A reply longer than needed passes.
    if (length >= needed)
        return true;
    log_error("%s: reply of %d bytes is shorter than %d, dropped (ip = %s)", handler, length, needed, ipText);
    return false;
}

// The stamp check of the stamped replies: the u32 at 8 equals the unit's stored request stamp. A stored stamp of 0
// means no request is outstanding (a cleared stamp), so it matches nothing: a reply nobody asked for is dropped.
bool StampMatches(const char* message, const char* ipText)
{
    // Without a unit database there is no stored stamp to compare with, so stamped replies are
    // refused. The four bytes at 8 are read unchecked: the caller must have made sure of 12
    // received bytes.
    CRoutingTblIterator* db = GetRoutingTbl();
    if (db == nullptr)
        return false;
    DWORD stored = db->GetAddUpdateResourceFlag(UnitIpFromText(ipText));
    return stored != 0 && stored == LoadRaw32(message + 8);
}

ReceivedBytes BytesOf(const char* data, int length)
{
    return {reinterpret_cast<const BYTE*>(data), static_cast<std::size_t>(length)};
}

// Sends to the main window a copy that lives for the duration of the call; lParam is its length.
template <class Message> LRESULT SendCopyToMainWindow(Message message, const char* data, int size)
{
    // Reads size bytes from data, so the caller must first have checked that the received length
    // is at least size.
    std::vector<char> copy(data, data + size);
    return SendToMainWindow(message, BytesOf(copy.data(), size));
}

// Sends the reply as it came (valid for the duration of the call): its bytes, or the first stage of a unit reply.
template <class Message> LRESULT SendBuffer(Message message, const char* data, int length)
{
    // The choice is made at compile time because the two payload types differ: the branch not
    // taken is discarded, so it need not fit this message's payload type.
    if constexpr (std::is_same_v<typename Message::PayloadType, UnitReply>)
        return SendToMainWindow(message, UnitReply{UnitReply::Stage::Reply, BytesOf(data, length)});
    else
        return SendToMainWindow(message, BytesOf(data, length));
}

int SendWatched(DWORD ipNet, const std::string& ipText, const BYTE* message, int length)
{
    // The length is narrowed to 16 bits, so it must not exceed 65535. Callers treat 0 as a failed
    // send, the opposite of send_device_tcp_message_bsd, where 0 is success.
    return CreateDeviceTCPClientTask(ipNet, ipText.c_str(), message, static_cast<WORD>(length));
}

// Sends to the unit with the id (as stored) over its running link. FALSE when the id is not in the unit database.
bool SendToUnitById(WORD guIdNet, const BYTE* message, int length, int* result)
{
    // *result is written just when the unit was found. On FALSE it keeps its earlier value, which
    // the multi-unit senders use to carry the result across unknown ids.
    CRoutingTblIterator* db = GetRoutingTbl();
    if (db == nullptr)
        return false;
    DWORD ipNet = 0;
    SOCKET s = INVALID_SOCKET;
    {
        // One lock covers the lookup and both reads, so the entry cannot go away or change between
        // them. The address and socket are copied out, and the block ends before the send so that
        // a slow link does not hold up other users of the database.
        CriticalSectionLock lock(db->GetDBLock());
        auto unit = db->FindGUById(guIdNet);
        if (!unit.second)
            return false;
        ipNet = db->GetGUIp(unit.first);
        s = db->GetGUSocket(unit.first);
    }
    // Sent without the database lock held, as SendTcpMsgToOneGU sends.
    log_message(3, "SendTcpMsgToOneGU: msgGr = %d, msgId = %d,  to gu %s (%d bytes)", message[0], message[1],
                UnitIpText(ipNet).c_str(), length);
    *result = send_device_tcp_message_bsd(s, message, static_cast<WORD>(length), ipNet);
    return true;
}

}  // namespace

// ---- Connect requests ----

int SendLowTierNotificationMsg(DWORD ipNet, SOCKET s)
{
    // Eight bytes are the whole message: this request has no body and no stamp.
    BYTE message[8] = {};
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(message), GU_BOARD_CTRL_GRP, LOW_TIER_NOTIFICATION_MSG);
    log_message(2, "SendLowTierNotificationMsg to gu %s", UnitIpText(ipNet).c_str());
    return send_device_tcp_message_bsd(s, message, sizeof message, ipNet);
}

int SendTreskInfoRequest(DWORD ipNet, SOCKET s)
{
    BYTE message[12] = {};
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(message), GU_BOARD_CTRL_GRP, DB_INFO_MSG);
    // The stamp is stored and noted before the send. If it were stored afterwards, a quick
    // DB_INFO_MSG reply could be compared with the old stamp and dropped by StampMatches.
    DWORD stamp = NewStamp();
    PutStamp(message, stamp);
    if (CRoutingTblIterator* db = GetRoutingTbl())
        db->SetAddUpdateResourceFlag(ipNet, stamp);
    NoteGUConnectRequestStamp(ipNet, stamp);
    log_message(2, "SendTreskInfoRequest to gu %s", UnitIpText(ipNet).c_str());
    return send_device_tcp_message_bsd(s, message, sizeof message, ipNet);
}

int sendTreskUpdateConnectionTableRequest(DWORD ipNet, SOCKET s)
{
    BYTE message[8] = {};
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(message), GU_ROUTING_DATA_GRP, CONNECTION_TABLE_UPDATE_REQUEST);
    log_message(2, "sendTreskUpdateConnectionTableRequest to gu %s", UnitIpText(ipNet).c_str());
    return send_device_tcp_message_bsd(s, message, sizeof message, ipNet);
}

int sendTreskUpdateConnectionTableRequest(GuDBIter entry)
{
    // Takes address and socket together from the entry and then sends with no database lock held
    // here. An entry that is no longer valid gives -1 and nothing is sent.
    DWORD ipNet = 0;
    SOCKET s = INVALID_SOCKET;
    if (!GetGUEndpoint(entry, ipNet, s))
        return -1;
    return sendTreskUpdateConnectionTableRequest(ipNet, s);
}

int SendTreskUpdateClockMsg(DWORD ipNet, SOCKET s)
{
    BYTE message[12] = {};
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(message), GU_BOARD_CTRL_GRP, UPDATE_CLOCK_MSG);
    // The clock value goes out in network byte order, unlike the request stamps, which use the
    // same offset 8 but stay in host order. It is data for the unit and is not kept for matching a
    // reply.
    DWORD nowNet = htonl(static_cast<DWORD>(std::time(nullptr)));
    std::memcpy(message + 8, &nowNet, sizeof nowNet);
    log_message(2, "SendTreskUpdateClockMsg to gu %s", UnitIpText(ipNet).c_str());
    return send_device_tcp_message_bsd(s, message, sizeof message, ipNet);
}

// Each request goes out only if the one before it was sent, and the result names the failed
// request, not its position. If the first two go out and the connection table request fails, the
// result is 2 and the clock message is not sent.
int SendGUConnectRequests(DWORD ipNet, SOCKET s)
{
    if (SendLowTierNotificationMsg(ipNet, s) != 0)
        return 3;
    if (SendTreskInfoRequest(ipNet, s) != 0)
        return 1;
    if (sendTreskUpdateConnectionTableRequest(ipNet, s) != 0)
        return 2;
    if (SendTreskUpdateClockMsg(ipNet, s) != 0)
        return 4;
    return 0;
}

// ---- Requests under the reply watchdog ----

BOOL CDeviceTCPClient::SendTreskDBInfoMsg(DWORD ipNet)
{
    BYTE message[12] = {};
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(message), GU_BOARD_CTRL_GRP, DB_INFO_MSG);
    // The same DB_INFO_MSG as SendTreskInfoRequest sends on connecting, but over the watched path
    // and with a wait tied to this stamp.
    DWORD stamp = NewStamp();
    PutStamp(message, stamp);
    CRoutingTblIterator* db = GetRoutingTbl();
    if (db != nullptr)
        db->SetAddUpdateResourceFlag(ipNet, stamp);
    std::string ipText = UnitIpText(ipNet);
    log_message(2, "CDeviceTCPClient::SendTreskDBInfoMsg to gu %s", ipText.c_str());
    // The wait starts before the send, so a reply that comes back at once finds it in place. It is
    // given the stamp because the handler signals g_hGUConnectReplyEvent with the stamp found in
    // the reply.
    StartWaitingForGUConnectReply(ipNet, stamp);
    int result = SendWatched(ipNet, ipText, message, sizeof message);
    // A request that was not sent must not stay outstanding. With the stored stamp at 0,
    // StampMatches refuses a late DB_INFO_MSG reply.
    if (result == 0 && db != nullptr)
        db->SetAddUpdateResourceFlag(ipNet, 0);
    return result;
}

// Sends the caller's 12 bytes to the configured unit as they are. No header is built here, so the
// caller must have filled it in. Returns 1 when sent; on failure it reports through
// HandleDeviceRequestFailure and returns 0.
int CDeviceTCPClient::SendDeviceTCPDataRequest(BYTE* message)
{
    if (SendWatched(GetConfiguredUnitIp(), ConfiguredText(), message, 12) == 0) {
        HandleDeviceRequestFailure(-1);
        return 0;
    }
    return 1;
}

// The stamp comes from the caller and is not stored in the unit's record here. The reply is
// accepted only if the stored stamp equals it, so the caller has to see to that before calling.
int CDeviceTCPClient::SendGetDBConfigMsgSeq2(DWORD stamp)
{
    // The request has the full size of a configuration message, with zeros everywhere but in the
    // header and the stamp.
    std::vector<BYTE> message(DB_CONFIG_SEQ2_MSG_SIZE, 0);
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(message.data()), GU_BOARD_CTRL_GRP, GET_DB_CONFIG_MSG_SEQ2);
    PutStamp(message.data(), stamp);
    StartWaitingForDBConfigMsgSeq2FromCard(stamp);
    if (SendWatched(GetConfiguredUnitIp(), ConfiguredText(), message.data(), DB_CONFIG_SEQ2_MSG_SIZE) == 0) {
        HandleDeviceRequestFailure(-1);
        return 0;
    }
    return 1;
}

int CDeviceTCPClient::SendUpdateDBConfigMsgSeq2(const BYTE* buttonsBlock)
{
    std::vector<BYTE> message(DB_CONFIG_SEQ2_MSG_SIZE, 0);
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(message.data()), GU_BOARD_CTRL_GRP, UPDATE_DB_CONFIG_MSG_SEQ2);
    DWORD ipNet = GetConfiguredUnitIp();
    CRoutingTblIterator* db = GetRoutingTbl();
    // Takes over the stamp already stored for the unit instead of making a new one, so the
    // acknowledge matches without another store. If the stored stamp is 0, StampMatches refuses
    // the acknowledge.
    const DWORD stamp = db != nullptr ? db->GetAddUpdateResourceFlag(ipNet) : 0;
    PutStamp(message.data(), stamp);
    // The buttons block starts at byte 116, where Print2LoggerRadioButtonsStruct reads it back.
    // The caller's block must hold PROG_BUTTONS_BLOCK_SIZE bytes.
    std::memcpy(message.data() + 116, buttonsBlock, PROG_BUTTONS_BLOCK_SIZE);
    Print2LoggerRadioButtonsStruct(message.data());
    StartWaitingForDBConfigMsgSeq2AckFromCard(stamp);
    if (SendWatched(ipNet, ConfiguredText(), message.data(), DB_CONFIG_SEQ2_MSG_SIZE) == 0) {
        HandleDeviceRequestFailure(-1);
        return 0;
    }
    return 1;
}

int CDeviceTCPClient::SendDBUpdateMsg(DWORD ipNet, DBConfigUpdate* record)
{
    CRoutingTblIterator* db = GetRoutingTbl();
    // A unit missing from the database gives -1 before anything is built or sent, since there
    // would be no record to hold the stamp.
    if (db == nullptr || !db->FindGUByIp(ipNet).second)
        return -1;
    std::vector<BYTE> message(DB_UPDATE_MSG_SIZE, 0);
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(message.data()), GU_BOARD_CTRL_GRP, DB_UPDATE_MSG);
    DWORD stamp = NewStamp();
    PutStamp(message.data(), stamp);
    // Stored before the send, so that the DB_UPDATE_MSG acknowledge finds it. Storing it replaces
    // the stamp of an earlier request to this unit, whose reply is then refused.
    db->SetAddUpdateResourceFlag(ipNet, stamp);
    PutDBUpdateRecord(message.data(), record);
    if (SendWatched(ipNet, ConfiguredText(), message.data(), DB_UPDATE_MSG_SIZE) == 0)
        HandleDeviceRequestFailure(-1);
    // 0 says that the unit was known, not that the message went out: a failed send is reported
    // through HandleDeviceRequestFailure alone.
    return 0;
}

// Lets a caller take the stamp first, start its wait with it and then hand the same number to
// SendUpdateTRCToneRadioConfigMsg.
DWORD NewGURequestStamp()
{
    return NewStamp();
}

int CDeviceTCPClient::SendUpdateTRCToneRadioConfigMsg(DWORD ipNet, const BYTE* trcBlock, DWORD stamp)
{
    CRoutingTblIterator* db = GetRoutingTbl();
    if (db == nullptr || !db->FindGUByIp(ipNet).second)
        return -1;
    std::vector<BYTE> message(TRC_UPDATE_MSG_SIZE, 0);
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(message.data()), GU_BOARD_CTRL_GRP, UPDATE_TRC_TONE_RADIO_CONFIG);
    // 0 can serve as the mark for "none given" because it is also the cleared value that
    // StampMatches accepts for no reply. No wait is started here; a caller that wants one begins
    // it beforehand with its own stamp.
    if (stamp == 0)
        stamp = NewStamp();
    PutStamp(message.data(), stamp);
    db->SetAddUpdateResourceFlag(ipNet, stamp);
    std::memcpy(message.data() + 12, trcBlock, TRC_BLOCK_SIZE);
    if (SendWatched(ipNet, ConfiguredText(), message.data(), TRC_UPDATE_MSG_SIZE) == 0)
        HandleDeviceRequestFailure(-1);
    return 0;
}

int CDeviceTCPClient::SendGetTRCToneRadioConfigMsg(DWORD ipNet, DWORD value)
{
    BYTE message[12] = {};
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(message), GU_BOARD_CTRL_GRP, GET_TRC_TONE_RADIO_CONFIG);
    // The value takes the place of the stamp and is compared with the unit's stored stamp when the
    // reply arrives. This method does not store it, so the record must already hold the same
    // number.
    PutStamp(message, value);
    StartWaitingForTRCDBConfigMsgFromCard();
    if (SendWatched(ipNet, ConfiguredText(), message, sizeof message) == 0) {
        HandleDeviceRequestFailure(-1);
        return 0;
    }
    return 1;
}

BOOL CDeviceTCPClient::SendChangeModeMsgToOneGU(DWORD ipNet, BYTE* message, int length)
{
    std::string ipText = UnitIpText(ipNet);
    log_message(4, "CDeviceTCPClient::SendChangeModeMsgToOneGU to gu %s", ipText.c_str());
    // Writes the header into the caller's buffer, so its first bytes are changed on return. The
    // length must cover header and body as the caller laid them out.
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(message), GU_BOARD_CTRL_GRP, LF_SYSTEM_MODE_MSG);
    int result = SendWatched(ipNet, ConfiguredText(), message, length);
    if (result == 0)
        log_message(2, "CDeviceTCPClient::SendChangeModeMsgToOneGU - could not send msg to gu %s", ipText.c_str());
    return result;
}

BOOL CDeviceTCPClient::SendChangeModeMsgDirect(GuDBIter entry, BYTE* message, int length)
{
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(message), GU_BOARD_CTRL_GRP, LF_SYSTEM_MODE_MSG);
    // SendTcpMsgToOneGU reports success as 0, and this turns it into the 1 for success and 0 for
    // failure of the other mode sender. This path does not pass through SendWatched.
    return SendTcpMsgToOneGU(entry, message, static_cast<WORD>(length)) == 0 ? 1 : 0;
}

BOOL CDeviceTCPClient::SendTxCalibrationMsg(DWORD ipNet, BYTE* message, int length)
{
    // Makes this unit the configured one, so that the text passed with the send names it. The
    // setting outlasts the call, and later requests that read the configured text then refer to
    // this unit.
    SetConfiguredUnitIpText(UnitIpText(ipNet));
    int result = SendWatched(ipNet, ConfiguredText(), message, length);
    if (result == 0)
        HandleDeviceRequestFailure(-1);
    return result;
}

BOOL CDeviceTCPClient::SendTxCalibrationPttMsg(DWORD ipNet, BYTE* message, int length)
{
    return SendTxCalibrationMsg(ipNet, message, length);
}

namespace {

// Shared by the requests of the remote control group. It changes the configured unit and writes
// the header into the caller's buffer, leaving the sequence word as the caller set it. The buffer
// must hold length bytes; 0 means the send failed.
int SendRadioCmd(DWORD ipNet, BYTE* message, BYTE id, int length)
{
    SetConfiguredUnitIpText(UnitIpText(ipNet));
    BuildHeaderKeepingSequence(message, GU_RADIO_REMOTE_CTRL_GRP, id);
    return SendWatched(ipNet, GetConfiguredUnitIpText(), message, length);
}

// Shared by the four release requests. Unlike SendRadioCmd it does not put back the caller's
// sequence word. The name serves the error line, and a failed send is logged here without calling
// HandleDeviceRequestFailure.
int SendReleaseRequest(DWORD ipNet, BYTE* message, BYTE id, int length, const char* name)
{
    std::string ipText = UnitIpText(ipNet);
    SetConfiguredUnitIpText(ipText);
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(message), GU_LOAD_RELEASE_GRP, id);
    if (SendWatched(ipNet, ipText, message, length) == 0) {
        log_error("%s: couldn't send message to %s", name, ipText.c_str());
        return 0;
    }
    return 1;
}

}  // namespace

int CDeviceTCPClient::SendGetRadioCmdBtnDefMsg(DWORD ipNet, BYTE* message)
{
    // The caller's buffer must hold 33 bytes, as for the set and try requests below.
    return SendRadioCmd(ipNet, message, GET_RADIO_CMD_BTN_DEF, 33);
}

int CDeviceTCPClient::SendSetRadioCmdBtnDefMsg(DWORD ipNet, BYTE* message)
{
    return SendRadioCmd(ipNet, message, SET_RADIO_CMD_BTN_DEF, 33);
}

int CDeviceTCPClient::SendTryRadioCmdMsg(DWORD ipNet, BYTE* message)
{
    return SendRadioCmd(ipNet, message, TRY_RADIO_CMD, 33);
}

int CDeviceTCPClient::SendProgButtonsRequest(DWORD ipNet, BYTE* message, BYTE messageId)
{
    // The pending unit and the wait are both set before the send, so a fast report finds them. The
    // report handler clears the pending unit; when the send fails no report will come, so it is
    // cleared here.
    SetProgButtonsPendingGU(ipNet);
    StartWaitingForProgButtonsReport(ipNet);
    int result = SendRadioCmd(ipNet, message, messageId, 15);
    if (result == 0)
        SetProgButtonsPendingGU(0);
    return result;
}

int CDeviceTCPClient::SendSetDynamicButtonsInactiveMsg(DWORD ipNet, BYTE* message)
{
    // Sends 737 bytes from the caller's buffer. No wait is started, and the handler of the reply
    // sets no event.
    return SendRadioCmd(ipNet, message, SET_DYNAMIC_BUTTONS_INACTIVE, 737);
}

int CDeviceTCPClient::SendRadioActivityStatRequest(DWORD ipNet)
{
    BYTE message[12] = {};
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(message), GU_STATISTICS_GRP, RADIO_ACTIVITY_STAT);
    DWORD number = NewStamp();
    PutStamp(message, number);
    // The number is kept apart from the unit's stored stamp, so this request leaves a stamped
    // request to the same unit undisturbed. The reply is told apart by the number its event
    // carries.
    SetActivityStatSeqNum(number);
    StartWaitingForGUActivityStatMsgFromCard(number, ipNet);
    if (SendWatched(ipNet, ConfiguredText(), message, sizeof message) == 0) {
        // Drops the number of a request that did not go out. The method returns 0 in this case as
        // well, so the failure is seen through HandleDeviceRequestFailure.
        SetActivityStatSeqNum(0);
        HandleDeviceRequestFailure(-1);
    }
    return 0;
}

int CDeviceTCPClient::SendRadioActivityStatResetRequest(DWORD ipNet)
{
    BYTE message[44] = {};
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(message), GU_STATISTICS_GRP, RADIO_ACTIVITY_STAT_RESET);
    DWORD number = NewStamp();
    PutStamp(message, number);
    // Sets bytes 28 to 43 to 1, which reaches exactly the end of the 44-byte message; bytes 12 to
    // 27 stay zero.
    std::memset(message + 28, 1, 16);
    // Has its own number and its own event, so a statistics request and a reset can be outstanding
    // side by side.
    SetResetActivityStatSeqNum(number);
    StartWaitingForGUResetActivityStatMsgFromCard(number, ipNet);
    if (SendWatched(ipNet, ConfiguredText(), message, sizeof message) == 0) {
        SetResetActivityStatSeqNum(0);
        HandleDeviceRequestFailure(-1);
    }
    return 0;
}

int CDeviceTCPClient::SendGetReleaseListMsg(DWORD ipNet)
{
    BYTE message[8] = {};
    return SendReleaseRequest(ipNet, message, GET_RELEASE_LIST, sizeof message, "SendGetReleaseListMsg");
}

int CDeviceTCPClient::SendInstallReleaseMsg(BYTE* message, int length, DWORD ipNet)
{
    // The header is written over the start of the caller's message, so the body must already be
    // laid out behind it.
    return SendReleaseRequest(ipNet, message, INSTALL_RELEASE, length, "SendInstallReleaseMsg");
}

int CDeviceTCPClient::SendRemoveReleaseMsg(BYTE* message, int length, DWORD ipNet)
{
    return SendReleaseRequest(ipNet, message, REMOVE_RELEASE, length, "SendRemoveReleaseMsg");
}

int CDeviceTCPClient::SendSetActiveRelMsg(BYTE* message, int length, DWORD ipNet)
{
    return SendReleaseRequest(ipNet, message, SET_ACTIVE_RELEASE, length, "SendSetActiveRelMsg");
}

BOOL CDeviceTCPClient::SendConnectOneToOneMsg(DWORD ipNet, BYTE* message)
{
    std::string ipText = UnitIpText(ipNet);
    log_message(4, "CDeviceTCPClient::SendConnectOneToOneMsg to gu %s", ipText.c_str());
    // The wait is keyed by the unit's address and begins before the send. The message goes out as
    // the caller built it, header included, and must hold CONNECT_ONE_TO_ONE_MSG_SIZE bytes.
    StartWaitingForConnectOneToOneAck(ipNet);
    int result = SendWatched(ipNet, ipText, message, CONNECT_ONE_TO_ONE_MSG_SIZE);
    if (result == 0)
        log_message(2, "CDeviceTCPClient::SendConnectOneToOneMsg - could not send msg to gu %s", ipText.c_str());
    return result;
}

// ---- Multi-unit messages ----

int AudioKeyActivate(BYTE* message)
{
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(message), GU_LOAD_RELEASE_GRP, AUDIO_KEY_ACTIVATE);
    DWORD countNet = 0;
    // The unit count is a 32-bit number in network byte order at 65, and the entries of three
    // bytes each follow from 69.
    std::memcpy(&countNet, message + 65, sizeof countNet);
    // The entries must fit in the message: a larger count is cut to what it holds.
    constexpr DWORD kMaxUnits = (AUDIO_KEY_ACTIVATE_MSG_SIZE - 69) / 3;
    DWORD count = std::min<DWORD>(ntohl(countNet), kMaxUnits);
    int result = 0;
    // The test comes before the decrement, so the unsigned index ends at 0 without wrapping round.
    // A count of 3 visits 2, 1 and 0; a count of 0 sends nothing.
    for (DWORD i = count; i-- > 0;) {
        WORD idNet = 0;
        // Entry 2 starts at 69 + 6 = 75. Its first two bytes are the id, left in network order
        // because the database is searched by the id as stored; ntohs is applied for the log line
        // alone.
        std::memcpy(&idNet, message + 69 + 3 * i, sizeof idNet);
        if (!SendToUnitById(idNet, message, AUDIO_KEY_ACTIVATE_MSG_SIZE, &result))
            log_error("AudioKeyActivate: gu with ID %d is not in GU DB", ntohs(idNet));
    }
    // The result of the last send made, which belongs to the listed unit nearest the head of the
    // list that is in the database. It is 0 when none of them was found.
    return result;
}

int SendTreskLoadSystemParamsMsg(BYTE* message)
{
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(message), GU_LOAD_SYSTEM_PARAMS_GRP, LOAD_SYSTEM_PARAMS);
    message[2255] = 0;
    DWORD countNet = 0;
    std::memcpy(&countNet, message + 2264, sizeof countNet);
    // Caps the count so that the head plus two bytes per unit stays within
    // TCP_MAX_SEND_BODY_LENGTH.
    constexpr DWORD kMaxUnits = (TCP_MAX_SEND_BODY_LENGTH - SYSTEM_PARAMS_LOAD_HEAD_SIZE) / 2;
    DWORD count = std::min<DWORD>(ntohl(countNet), kMaxUnits);
    // The message ends with its unit list: three units make it six bytes longer than the head.
    // Each listed unit gets the whole list, and the caller's buffer must hold this length.
    int length = SYSTEM_PARAMS_LOAD_HEAD_SIZE + 2 * static_cast<int>(count);
    int result = 0;
    for (DWORD i = count; i-- > 0;) {
        WORD idNet = 0;
        std::memcpy(&idNet, message + SYSTEM_PARAMS_LOAD_HEAD_SIZE + 2 * i, sizeof idNet);
        if (!SendToUnitById(idNet, message, length, &result))
            log_error("SendTreskLoadSystemParamsMsg: gu with ID %d is not in GU DB", ntohs(idNet));
    }
    return result;
}

// The block is a 16-bit port count at 116 and then port entries of 344 bytes from 118. Eight
// entries end at 118 + 8 * 344 = 2870, the full message size.
void Print2LoggerRadioButtonsStruct(const BYTE* message)
{
    WORD resNumNet = 0;
    std::memcpy(&resNumNet, message + 116, sizeof resNumNet);
    WORD resNum = ntohs(resNumNet);
    log_message(4, "***** Print2LoggerRadioButtonsStruct ***** ");
    log_message(4, "resNum = %d ", resNum);
    // The count comes from the message, so it is cut to the eight entries that fit; a larger
    // number would read past the end. The logged resNum is still the uncut value.
    int ports = std::min<int>(resNum, 8);
    for (int port = 0; port < ports; ++port) {
        const BYTE* entry = message + 118 + 344 * port;
        log_message(4, "*port = %d btnsNum = %d ", entry[0], entry[1]);
        // An entry is two bytes, port and button count, plus 18 buttons of 19 bytes: 2 + 18 * 19 =
        // 344. A larger button count would run into the next port's entry. The first byte of
        // button 1 on the second port is at 118 + 344 + 2 + 19 = 483.
        int buttons = std::min<int>(entry[1], 18);
        for (int button = 0; button < buttons; ++button)
            log_message(4, "btnIx = %d oneBtnId = %d ", button, entry[2 + 19 * button]);
    }
}

// ---- Replies ----

int handleTargetMsg(char* message, int length, const char* ipText)
{
    // Group and id are the first two bytes. The handlers below read message[1] without a check of
    // their own, so this test must stay ahead of the dispatch.
    if (length < 2) {
        log_error("handleTargetMsg: Group Msg Type %x len=%d", length > 0 ? static_cast<BYTE>(message[0]) : 0, length);
        return 0;
    }
    // char may be signed, so without the cast a group byte of 0x80 or more would become negative
    // and miss its case.
    switch (static_cast<BYTE>(message[0])) {
    case GU_INTERCOM_GRP:
        return HandleIntercomRadioGrpMsg(message, length);
    case GU_ROUTING_DATA_GRP:
        return HandleRoutingDataGrpMsg(message, length);
    case GU_RADIO_REMOTE_CTRL_GRP:
        return handleTargetRadioRemoteCtrlMsg(message, length, ipText);
    case GU_BOARD_CTRL_GRP:
        return handleTargetBoardCtrlMsg(message, length, ipText);
    case GU_STATISTICS_GRP:
        return handleTargetBoardStatisticsMsg(message, length, ipText);
    case GU_LOAD_RELEASE_GRP:
        return HandleGuLoadReleaseGrpMsg(message, length);
    case GU_CONFIG_DATA_GRP:
        return handleTargetConfigDataMsg(message, length, ipText);
    case GU_LOAD_SYSTEM_PARAMS_GRP:
        return HandleGuLoadSystemParamsGrpMsg(message, length);
    default:
        log_error("handleTargetMsg: Group Msg Type %x len=%d", static_cast<BYTE>(message[0]), length);
        return 0;
    }
}

namespace {

// A stamped acknowledge: logged, checked, its event set and WM_GU_ACK sent with its type.
bool AcceptStamped(char* message, int length, const char* ipText, const char* flagOkLine)
{
    // The length test must come first, because the stamp occupies bytes 8 to 11. This function
    // checks and logs; setting the event and telling the main window is left to each case that
    // calls it.
    if (!LongEnough(length, 12, "handleTargetBoardCtrlMsg", ipText) || !StampMatches(message, ipText))
        return false;
    log_message(4, "%s", flagOkLine);
    return true;
}

}  // namespace

int handleTargetBoardCtrlMsg(char* message, int length, const char* ipText)
{
    const DWORD ipNet = UnitIpFromText(ipText);
    switch (static_cast<BYTE>(message[1])) {
    case DB_UPDATE_MSG:
        log_message(2, "Received on TCP DB_UPDATE_MSG from %s", ipText);
        // Needs 15 bytes, not just the 12 of the stamp check, because byte 14 is posted to the
        // main window below.
        if (!LongEnough(length, 15, "handleTargetBoardCtrlMsg", ipText) ||
            !AcceptStamped(message, length, ipText, "DB_UPDATE_MSG - flag is OK"))
            return 0;
        SendToMainWindow(WM_GU_ACK, GUAck{DB_UPDATE_MSG, LoadRaw32(message + 8), ipNet});
        PostToMainWindow(WM_GU_DB_UPDATED, {static_cast<BYTE>(message[14])});
        return 0;
    case LF_SYSTEM_MODE_MSG:
        log_message(2, "Received on TCP LF_SYSTEM_MODE_MSG from %s", ipText);
        // This reply carries no stamp check, so the length is the one condition. The copy has a
        // fixed size, and a shorter reply would be read past its end.
        if (LongEnough(length, GU_SHORT_REPLY_COPY_SIZE, "handleTargetBoardCtrlMsg", ipText))
            PostCopyToMainWindow(WM_LF_SYSTEM_MODE, message, GU_SHORT_REPLY_COPY_SIZE, ipNet);
        return 0;
    case GET_DB_CONFIG_MSG_SEQ2:
        log_message(2, "Received on TCP GET_DB_CONFIG_MSG_SEQ2");
        // The whole message is required because Print2LoggerRadioButtonsStruct reads up to its
        // last byte without knowing the received length.
        if (!LongEnough(length, DB_CONFIG_SEQ2_MSG_SIZE, "handleTargetBoardCtrlMsg", ipText) ||
            !AcceptStamped(message, length, ipText, "GET_DB_CONFIG_MSG_SEQ2 - flag is OK"))
            return 0;
        // The event is signalled with the stamp of the reply, so that the wait can tell which
        // request was answered. The acknowledge of UPDATE_DB_CONFIG_MSG_SEQ2 uses the same event.
        SignalReply(g_hDBConfigSeq2Event, LoadRaw32(message + 8));
        Print2LoggerRadioButtonsStruct(reinterpret_cast<BYTE*>(message));
        SendBuffer(WM_DB_CONFIG_SEQ2, message, length);
        return 0;
    case DB_INFO_MSG:
        log_message(2, "Received on TCP DB_INFO_MSG");
        if (!LongEnough(length, GU_DEVICE_RECORD_COPY_SIZE, "handleTargetBoardCtrlMsg", ipText) ||
            !AcceptStamped(message, length, ipText, "DB_INFO_MSG - flag is OK"))
            return 0;
        // Answers both the connect request and SendTreskDBInfoMsg, which send the same id. The
        // window gets a posted copy, since the receive buffer is not kept for it.
        SignalReply(g_hGUConnectReplyEvent, LoadRaw32(message + 8));
        PostCopyToMainWindow(WM_GU_DB_INFO, message, GU_DEVICE_RECORD_COPY_SIZE, ipNet);
        return 0;
    case UPDATE_TRC_TONE_RADIO_CONFIG:
        log_message(2, "Received on TCP UPDATE_TRC_TONE_RADIO_CONFIG from %s", ipText);
        if (!AcceptStamped(message, length, ipText, "UPDATE_TRC_TONE_RADIO_CONFIG - flag is OK"))
            return 0;
        SignalReply(g_hTRCToneRadioConfigEvent, LoadRaw32(message + 8));
        SendToMainWindow(WM_GU_ACK, GUAck{UPDATE_TRC_TONE_RADIO_CONFIG, LoadRaw32(message + 8), ipNet});
        return 0;
    case GET_TRC_TONE_RADIO_CONFIG:
        log_message(2, "Received on TCP GET_TRC_TONE_RADIO_CONFIG");
        if (!AcceptStamped(message, length, ipText, "GET_TRC_TONE_RADIO_CONFIG - flag is OK"))
            return 0;
        // The update acknowledge above signals this same event; the stamp carried with it is what
        // separates the two.
        SignalReply(g_hTRCToneRadioConfigEvent, LoadRaw32(message + 8));
        SendBuffer(WM_TRC_TONE_RADIO_CONFIG, message, length);
        return 0;
    case REDIRECT_AUDIO_STREAM:
        log_message(2, "Received on TCP REDIRECT_AUDIO_STREAM from %s", ipText);
        // No minimum length is needed here: nothing is read from the body, and the window is given
        // the received length with the bytes.
        SendBuffer(WM_REDIRECT_AUDIO_STREAM, message, length);
        return 0;
    case LOW_TIER_NOTIFICATION_MSG:
        log_message(2, "Received on TCP LOW_TIER_NOTIFICATION_MSG from %s", ipText);
        if (LongEnough(length, GU_SHORT_REPLY_COPY_SIZE, "handleTargetBoardCtrlMsg", ipText))
            PostCopyToMainWindow(WM_LOW_TIER_NOTIFICATION, message, GU_SHORT_REPLY_COPY_SIZE, ipNet);
        return 0;
    case UPDATE_DB_CONFIG_MSG_SEQ2:
        log_message(2, "Received on TCP UPDATE_DB_CONFIG_MSG_SEQ2 from %s", ipText);
        if (!AcceptStamped(message, length, ipText, "UPDATE_DB_CONFIG_MSG_SEQ2 - flag is OK"))
            return 0;
        SignalReply(g_hDBConfigSeq2Event, LoadRaw32(message + 8));
        SendToMainWindow(WM_GU_ACK, GUAck{UPDATE_DB_CONFIG_MSG_SEQ2, LoadRaw32(message + 8), ipNet});
        return 0;
    default:
        log_error("handleTargetBoardCtrlMsg: Routing Data Msg %x ip = %s", static_cast<BYTE>(message[1]), ipText);
        return 0;
    }
}

int handleTargetRadioRemoteCtrlMsg(char* message, int length, const char* ipText)
{
    switch (static_cast<BYTE>(message[1])) {
    case GET_RADIO_CMD_BTN_DEF:
        log_message(2, "Received on TCP GET_RADIO_CMD_BTN_DEF");
        if (!LongEnough(length, RADIO_CMD_DEFINITION_SIZE, "handleTargetRadioRemoteCtrlMsg", ipText))
            return 0;
        SendBuffer(WM_GET_RADIO_CMD_BTN_DEF, message, length);
        // Set after the reply has been handed to the main window, so a thread woken by it does not
        // run ahead of that. The event carries no stamp, and the get, set and try replies share
        // it.
        SetEvent(g_hRadioCmdReplyEvent);
        return 0;
    case SET_RADIO_CMD_BTN_DEF:
        log_message(2, "Received on TCP SET_RADIO_CMD_BTN_DEF");
        if (!LongEnough(length, RADIO_CMD_DEFINITION_SIZE, "handleTargetRadioRemoteCtrlMsg", ipText))
            return 0;
        SendBuffer(WM_SET_RADIO_CMD_BTN_DEF, message, length);
        SetEvent(g_hRadioCmdReplyEvent);
        return 0;
    case TRY_RADIO_CMD:
        log_message(2, "Received on TCP TRY_RADIO_CMD");
        if (!LongEnough(length, RADIO_CMD_DEFINITION_SIZE, "handleTargetRadioRemoteCtrlMsg", ipText))
            return 0;
        SendBuffer(WM_TRY_RADIO_CMD, message, length);
        SetEvent(g_hRadioCmdReplyEvent);
        return 0;
    // Both ids answer SendProgButtonsRequest, which takes the id from its caller, so they end the
    // same wait and clear the same pending unit.
    case INIT_RADIO_PROG_BUTTONS:
    case SET_ALL_BUTTONS_DEFAULT_VALUES:
        log_message(2, static_cast<BYTE>(message[1]) == INIT_RADIO_PROG_BUTTONS
                           ? "Received on TCP INIT_RADIO_PROG_BUTTONS"
                           : "Received on TCP SET_ALL_BUTTONS_DEFAULT_VALUES");
        SetEvent(g_hProgButtonsReportEvent);
        SetProgButtonsPendingGU(0);
        SendBuffer(WM_PROG_BUTTONS_REPORT, message, length);
        return 0;
    case SET_DYNAMIC_BUTTONS_INACTIVE:
        log_message(2, "Received on TCP SET_DYNAMIC_BUTTONS_INACTIVE ");
        SendBuffer(WM_SET_DYNAMIC_BUTTONS_INACTIVE, message, length);
        return 0;
    default:
        log_error("handleTargetRadioRemoteCtrlMsg: RadioRemoteCtrlMsg Msg %x ip = %s", static_cast<BYTE>(message[1]),
                  ipText);
        return 0;
    }
}

int handleTargetBoardStatisticsMsg(char* message, int length, const char* ipText)
{
    BYTE id = static_cast<BYTE>(message[1]);
    // Other ids are refused first, so the code below can treat whatever is not RADIO_ACTIVITY_STAT
    // as the reset reply.
    if (id != RADIO_ACTIVITY_STAT && id != RADIO_ACTIVITY_STAT_RESET) {
        log_error("handleTargetBoardStatisticsMsg: Routing Data Msg %x ip = %s", id, ipText);
        return 0;
    }
    log_message(2, id == RADIO_ACTIVITY_STAT ? "Received on TCP RADIO_ACTIVITY_STAT"
                                             : "Received on TCP RADIO_ACTIVITY_STAT_RESET");
    if (!LongEnough(length, RADIO_ACTIVITY_STAT_REPLY_SIZE, "handleTargetBoardStatisticsMsg", ipText))
        return 0;
    // The event carries the reply's number, so a reply to another request never ends the wait.
    SignalReply(id == RADIO_ACTIVITY_STAT ? g_hActivityStatEvent : g_hActivityStatResetEvent, LoadRaw32(message + 8));
    // Both replies go to the window as the same message; the id passed last tells it which of them
    // arrived.
    PostCopyToMainWindow(WM_RADIO_ACTIVITY_STAT, message, RADIO_ACTIVITY_STAT_REPLY_SIZE, id);
    return 0;
}

int handleTargetConfigDataMsg(char* message, int length, const char* ipText)
{
    switch (static_cast<BYTE>(message[1])) {
    case CONFIG_DELETE_DEVICE_MSG:
        log_message(4, "Received CONFIG_DELETE_DEVICE_MSG from CT");
        if (!LongEnough(length, GU_DELETE_DEVICE_COPY_SIZE, "handleTargetConfigDataMsg", ipText))
            return 0;
        // A plain event without a stamp: this reply is not matched to a particular request. The
        // length check above guards the fixed-size copy that follows.
        SetEvent(GetUnitReplyEvent());
        SendCopyToMainWindow(WM_CONFIG_DELETE_DEVICE, message, GU_DELETE_DEVICE_COPY_SIZE);
        return 0;
    case CONFIG_UPDATE_DEVICE_DBF_MSG:
        log_message(2, "Received on TCP CONFIG_UPDATE_DEVICE_DBF_MSG");
        // The length check runs first, since StampMatches reads the stamp from the body. On
        // success no event is set; the window is told by the posted copy.
        if (!LongEnough(length, GU_DEVICE_RECORD_COPY_SIZE, "handleTargetConfigDataMsg", ipText) ||
            !StampMatches(message, ipText))
            return 0;
        log_message(4, "CONFIG_UPDATE_DEVICE_DBF_MSG - flag is OK");
        PostCopyToMainWindow(WM_APP_CONFIG_UPDATE_DEVICE, message, GU_DEVICE_RECORD_COPY_SIZE, length);
        return 0;
    case CONFIG_ADD_DEVICE_MSG:
        log_message(2, "Received on TCP CONFIG_ADD_DEVICE_MSG");
        // Matched against the pending configuration time instead of the unit's stored stamp. As in
        // the update case, the window also receives the full received length, which may exceed the
        // size copied.
        if (!LongEnough(length, GU_DEVICE_RECORD_COPY_SIZE, "handleTargetConfigDataMsg", ipText) ||
            !PendingConfigTimeMatches(message))
            return 0;
        PostCopyToMainWindow(WM_APP_CONFIG_ADD_DEVICE, message, GU_DEVICE_RECORD_COPY_SIZE, length);
        return 0;
    default:
        log_error("handleTargetConfigDataMsg: Routing Data Msg %x ip = %s ", static_cast<BYTE>(message[1]), ipText);
        return 0;
    }
}

int handleTargetGUIndicationsMsg(char* message, int length, const char* ipText)
{
    // Reads the id at once, so the caller must have made sure of two received bytes. The state
    // message goes on with its received length, and other ids are logged and dropped.
    if (static_cast<BYTE>(message[1]) == GU_CONNECTION_TO_OMC_STATE) {
        log_message(2, "Received on TCP GU_CONNECTION_TO_OMC_STATE");
        SendReceivedToMainWindow(WM_GU_OMC_STATE, message, length);
        return 0;
    }
    log_error("handleTargetGUIndicationsMsg: Routing Data Msg %x ip = %s", static_cast<BYTE>(message[1]), ipText);
    return 0;
}
