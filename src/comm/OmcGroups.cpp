/*
 * Turns OMC messages, already sorted by group, into window messages, events and log lines, and
 * builds the requests that go the other way. A handler takes the message id from byte 1, checks
 * the length where it reads fixed offsets, and hands the data to the main window or to a dialog.
 * Some replies also set an event for a waiting requester, and territory replies must first match a
 * pending sequence number, which therefore has to be stored before the reply arrives. The FTP site
 * records are shared under a mutex, and the sequence number is atomic. Senders write the header
 * into the start of the message buffer and pass it to SendMsgToOMC.
 */
#include "comm/OmcGroups.h"

#include "baselib/log_core.h"
#include "baselib/net_address.h"
#include "baselib/omc_errors.h"
#include "baselib/tcp_framing.h"
#include "comm/LoginData.h"
#include "comm/OmcClient.h"
#include "comm/OmcConnection.h"
#include "comm/OmcMainWindow.h"
#include "comm/OmcMessages.h"
#include "comm/ReplyEvents.h"
#include "comm/TerritoryRequests.h"
#include "comm/UserTypes.h"
#include "database/ByteOrder.h"
#include "database/RoutingTblIterator.h"
#include "platform/Format.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Guards both entries of g_ftpSites. The getters return copies made under the lock, so callers
// never hold a reference into the array.
std::mutex g_ftpLock;
// Indexed by FTP_SITE_OMC and FTP_SITE_GU; the setters reject other selectors before they index.
FtpSiteInfo g_ftpSites[2] = {};
// Number of the territory request whose reply is awaited, or 0 when nothing is pending. It is
// atomic because a reply takes it with a compare-and-exchange.
std::atomic<DWORD> g_terrConfigReplySeqNum{0};

constexpr std::size_t kHeaderSize = sizeof(MsgHeader);

// Reads byte 0 without a length check, so the message must hold at least its header.
BYTE GroupOf(const char* message)
{
    return static_cast<BYTE>(message[0]);
}
BYTE IdOf(const char* message)
{
    return static_cast<BYTE>(message[1]);
}

// True when the message holds at least need bytes; otherwise it is logged and dropped.
bool HasLength(const char* handler, const char* message, int length, int need)
{
    if (length >= need)
        return true;
    log_error("%s: message %d/%d of %d bytes is shorter than %d bytes, dropped", handler, GroupOf(message),
              IdOf(message), length, need);
    return false;
}

void LogReceived(const char* name)
{
    log_message(4, "Received %s", name);
}

// Takes the id in network order, as it stands in the message; it is converted only for the
// fallback text. Without a routing table the id bytes 01 02 give "Unknown(258)".
std::string ResourceName(WORD resIdNet)
{
    std::string name;
    CRoutingTblIterator* db = GetRoutingTbl();
    if (db == nullptr)
        return "Unknown(" + std::to_string(ntohs(resIdNet)) + ")";
    db->GetResourceNameById(resIdNet, name);
    return name;
}

// Overwrites the first kHeaderSize bytes of the caller's buffer with the header, so callers must
// reserve that space and put their data after it. Returns -1 without sending if the space is not
// there.
int SendWithHeader(BYTE group, BYTE id, BYTE* message, int length)
{
    if (message == nullptr || length < static_cast<int>(kHeaderSize)) {
        log_error("Send message %d/%d: message of %d bytes has no room for its header, not sent", group, id, length);
        return -1;
    }
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(message), group, id);
    return SendMsgToOMC(message, length);
}

// A null message asks for a bare header, and length is then ignored. Otherwise the caller's buffer
// is used as in SendWithHeader.
int SendHeaderOrMessage(BYTE group, BYTE id, BYTE* message, int length)
{
    if (message == nullptr) {
        BYTE header[kHeaderSize];
        return SendWithHeader(group, id, header, static_cast<int>(kHeaderSize));
    }
    return SendWithHeader(group, id, message, length);
}

// ---- Group 0 ----

void HandleTalkPathReply(const char* message, int length, const char* caption)
{
    if (!HasLength("HandleIntercomRadioGrpMsg", message, length, TALK_PATH_REPLY_MIN_SIZE))
        return;
    // Set before the result is examined, so a waiter is released by a failure as well as by a
    // success. A reply that is too short leaves the event alone.
    SetEvent(g_hConnectOneToOneAckEvent);
    // The result is signed: byte 0xFF reads as -1, which is the form passed to GetOMCErrorString.
    // Zero means success and shows no box.
    int result = static_cast<signed char>(message[184]);
    if (result != 0) {
        std::string text = GetOMCErrorString(result);
        show_message_box(nullptr, caption, MB_ICONHAND, "%s: %s", caption, text.c_str());
    }
}

// ---- Group 8 ----

const char* ProxyTypeText(int type, char* buffer, std::size_t size)
{
    static const char* const kTypes[] = {"Unknown", "Regional", "Main", "Secondary"};
    if (type >= 0 && type < 4)
        return kTypes[type];
    // The returned pointer refers to the caller's buffer in this case, so the buffer must outlive
    // its use. A type of 7 gives "Unknown(7)".
    std::snprintf(buffer, size, "Unknown(%d)", type);
    return buffer;
}

// Equals the offset of the destination user, so a message of exactly 101 bytes passes and has an
// empty destination field.
constexpr int kSipStatusMinSize = 101;
constexpr std::size_t kSipAddressSize = 26;
constexpr std::size_t kSipUserSize = 64;

// Reads fixed offsets: kind at 8, address at 9 to 34, proxy type at 35, source user at 37 to 100,
// and the destination user from 101. Kinds other than 1, 2 and 3 leave no line beyond the
// reception entry.
void HandleSipProxyStatus(const char* message, int length)
{
    LogReceived("SIP_PROXY_STATUS");
    if (!HasLength("HandleGuSipGrpMsg", message, length, kSipStatusMinSize))
        return;
    int kind = static_cast<BYTE>(message[8]);
    std::string address = TextFromField(message + 9, kSipAddressSize);
    char typeBuffer[32];
    const char* type = ProxyTypeText(static_cast<BYTE>(message[35]), typeBuffer, sizeof typeBuffer);
    std::string source = TextFromField(message + 37, kSipUserSize);
    // The last field may be cut short by the sender. A message of 121 bytes leaves 20 bytes to
    // read, and one of 165 or more is held to 64. The length check above keeps the difference from
    // going negative.
    std::size_t destinationSize = std::min<std::size_t>(static_cast<std::size_t>(length - 101), kSipUserSize);
    std::string destination = TextFromField(message + 101, destinationSize);
    // Kind 1 gets an empty string here, so its log line ends after the source user.
    std::string destinationText = (kind == 2 || kind == 3) ? ", Destination User [" + destination + "]" : "";
    if (kind == 1)
        log_message(2, "%s SIP proxy with ip %s registration failed. Source user is %s%s", type, address.c_str(),
                    source.c_str(), destinationText.c_str());
    else if (kind == 2)
        log_message(2, "%s SIP proxy call with ip %s failed. Source user is %s%s", type, address.c_str(),
                    source.c_str(), destinationText.c_str());
    else if (kind == 3)
        log_message(2, "%s SIP proxy call with ip %s failed. %s unknown. Source user %s.", type, address.c_str(),
                    destinationText.c_str(), source.c_str());
}

// ---- Group 13 ----

// A user record: its fixed part, at most 20 groups, and every group it counts.
bool IsUserRecordWhole(const char* message, int length)
{
    if (!HasLength("HandleOMCUserConfigGrpMsg", message, length, static_cast<int>(sizeof(sUserRecordHead))))
        return false;
    // Read only after the fixed part is known to be present. The field is in network order.
    DWORD groups = LoadNet32(message + offsetof(sUserRecordHead, groupCountNet));
    // The limit is tested before the count is multiplied, so a huge count cannot wrap the size
    // computed below and pass as a short record.
    if (groups > static_cast<DWORD>(USER_RECORD_MAX_GROUPS)) {
        log_error("HandleOMCUserConfigGrpMsg: user record with %u groups (at most %d), dropped", groups,
                  USER_RECORD_MAX_GROUPS);
        return false;
    }
    return HasLength("HandleOMCUserConfigGrpMsg", message, length,
                     static_cast<int>(sizeof(sUserRecordHead) + groups * sizeof(sUserGroupEntry)));
}

// Checks in two steps, because the entry count can be read only once the list head is known to be
// there. A count of 0 needs no bytes beyond the head.
bool IsUsersListWhole(const char* message, int length)
{
    if (!HasLength("HandleOMCUserConfigGrpMsg", message, length, static_cast<int>(USERS_LIST_HEAD_SIZE)))
        return false;
    int count = LoadNet16(message + 10);
    return HasLength("HandleOMCUserConfigGrpMsg", message, length,
                     static_cast<int>(USERS_LIST_HEAD_SIZE + count * sizeof(sUserListEntry)));
}

// Shared by the add and modify replies. A non-zero status byte turns the reply into a rejection;
// flag goes along in both cases, 0 for an add and 1 for either kind of modify.
void SendUserAddOrModify(const char* message, int length, const char* name, LPARAM flag)
{
    LogReceived(name);
    if (!IsUserRecordWhole(message, length))
        return;
    if (message[offsetof(sUserRecordHead, status)] != 0)
        SendReceivedToMainWindow(WM_USER_CONFIG_REJECTED, message, length, flag);
    else
        SendReceivedToMainWindow(WM_USER_ADDED_OR_MODIFIED, message, length, flag);
}

// ---- Group 14 ----

const char* ReleaseMessageName(int id)
{
    switch (id) {
    case 0:
        return "INSTALL_OMC_RELEASE";
    case 1:
        return "REMOVE_OMC_RELEASE";
    case 2:
        return "SET_ACTIVE_OMC_RELEASE_ACK";
    case 4:
        return "GET_OMC_RELEASE_LIST";
    case 5:
        return "DOWNLOAD_GU_RELEASE";
    case 6:
        return "DOWNLOAD_GU_RELEASE_OMC_ACK";
    case 7:
        return "DOWNLOAD_GU_RELEASE_LAST";
    case 8:
        return "DOWNLOAD_GU_RELEASE_LAST_OMC_ACK";
    case 9:
        return "DOWNLOAD_GU_RELEASE_COMPLETE";
    case 10:
        return "ACTIVATE_GU_RELEASE";
    case 11:
        return "ACTIVATE_GU_RELEASE_OMC_ACK";
    case 12:
        return "ACTIVATE_GU_RELEASE_LAST";
    case 13:
        return "ACTIVATE_GU_RELEASE_LAST_OMC_ACK";
    case 15:
        return "CANCEL_LOAD_GU_RELEASE";
    case 16:
        return "LOAD_GU_ENCRYPTION_KEY";
    case 17:
        return "LOAD_GU_ENCRYPTION_KEY_OMC_ACK";
    case 19:
        return "GET_ACTIVE_KTRN_ENCRYPTION_KEY_ACK";
    case 21:
        return "UPDATE_GU_AUX_FILES";
    case 22:
        return "UPDATE_GU_AUX_FILES_OMC_ACK";
    case 23:
        return "UPDATE_GU_AUX_FILES_COMPLETE";
    // Null marks an id that HandleGuLoadReleaseGrpMsg must not forward. The gaps are 3, 14, 18 and
    // 20, so a new id needs a name here before any dialog sees it.
    default:
        return nullptr;
    }
}

// ---- Group 15 ----

const char* ConfigMessageName(int id)
{
    switch (id) {
    case 0:
        return "CONFIG_DELETE_DEVICE_MSG";
    case 1:
        return "CONFIG_UPDATE_DEVICE_DBF_MSG";
    case 2:
        return "CONFIG_ADD_DEVICE_MSG";
    case 18:
        return "CONFIG_DELETE_GROUP_TABLE_MSG";
    case 19:
        return "CONFIG_ADD_GROUP_TABLE_MSG";
    case 21:
        return "CONFIG_GET_STATE_DATA";
    case 22:
        return "CONFIG_MOVE_COUNTY_MSG";
    case 23:
        return "CONFIG_MOVE_COUNTY_OMC_ACK_MSG";
    // The territory reply ids have no name here because HandleConfigKTRNSysGrpMsg takes them out
    // before it asks for one.
    default:
        return nullptr;
    }
}

// Covers 3 to 11 and 15 to 17. Ids 12 to 14 are neither territory replies nor named configuration
// messages, so the group handler logs them as errors.
bool IsTerritoryReplyId(int id)
{
    return (id >= 3 && id <= 11) || (id >= 15 && id <= 17);
}

// Takes the pending sequence number when it is set and equals value (a reply with nothing pending matches
// nothing).
bool TakePendingSeqNum(DWORD value)
{
    // Loaded once so that the test and the exchange below work on the same number.
    DWORD pending = g_terrConfigReplySeqNum.load();
    if (pending == 0 || pending != value)
        return false;
    // Clears the number only if it is still the one just compared. Of two threads holding the same
    // reply one gets true, and a number stored meanwhile by a new request is not wiped out.
    return g_terrConfigReplySeqNum.compare_exchange_strong(pending, 0);
}

// The acknowledgement of the pending move-county request ends the territory wait; a county whose units take more
// than one report is acknowledged once per report, so the later reports of the move still open (the number the
// move-county window awaits) reach the main window too.
void HandleMoveCountyAck(const char* message, int length)
{
    // Compared in the raw form it has in the message, without a byte-order conversion, so the
    // stored numbers must have the same form.
    const DWORD value = LoadRaw32(message + 24);
    const bool pending = TakePendingSeqNum(value);
    if (pending)
        SetEvent(g_hTerritoryConfigReplyEvent);
    // With number 7 and three reports, the first takes the pending number and sets the event. The
    // second and third find nothing pending but still equal GetMoveCountySeqNum(), so they pass
    // without setting the event again. A value of 0 is refused, as it would otherwise match when
    // no number is set.
    if (!pending && (value == 0 || value != GetMoveCountySeqNum()))
        return;
    // This wrapper lives on the stack and points to the caller's bytes, so a receiver that needs
    // the data after the call must copy it.
    const sReceivedMsg received{message, length};
    SendToMainWindow(WM_MOVE_COUNTY_ACK, OmcReceived{&received, 4});
}

// Drops the reply unless it is long enough and carries the awaited number; only then does it wake
// the waiter and post the data.
void HandleTerritoryReply(const char* message, int length, int id)
{
    log_message(4, "HandleConfigKTRNSysGrpMsg: Received message %d", id);
    if (!HasLength("HandleConfigKTRNSysGrpMsg", message, length, TERRITORY_REPLY_MSG_SIZE))
        return;
    // The field has 16 bits while the pending number has 32, so a request expecting one of these
    // replies must use a number of at most 65535.
    WORD sequence = LoadRaw16(message + offsetof(MsgHeader, sequenceNumber));
    // A match uses the number up, so a repeated or late copy of the same reply ends here and does
    // not signal the event twice.
    if (!TakePendingSeqNum(sequence)) {
        log_message(4, "HandleConfigKTRNSysGrpMsg: reply %d with sequence number %u is not awaited, dropped", id,
                    sequence);
        return;
    }
    SetEvent(g_hTerritoryConfigReplyEvent);
    // The event comes first, so a woken waiter cannot assume that the window has already processed
    // the reply. Bytes beyond the fixed size are not copied.
    PostCopyToMainWindow(WM_TERRITORY_CONFIG_REPLY, message, TERRITORY_REPLY_MSG_SIZE, 0);
}

// ---- Group 17 ----

const char* SystemParamsLoadName(int id)
{
    switch (id) {
    case 0:
        return "INSTALL_OMC_SYSTEM_PARAMS";
    case 2:
        return "GET_OMC_SYSTEM_PARAMS_LIST";
    case 3:
        return "GET_OMC_SYSTEM_PARAMS_DETAILS";
    case 4:
        return "ACTIVATE_GU_SYSTEM_PARAMS";
    case 5:
        return "ACTIVATE_GU_SYSTEM_PARAMS_OMC_ACK";
    case 6:
        return "SET_ACTIVE_OMC_SYSTEM_PARAMS_ACK";
    // Id 1 has no name, so it is treated like any unknown id and reaches no dialog.
    default:
        return nullptr;
    }
}

// ---- Group 18 ----

const char* SiteText(int site)
{
    // Any value other than 1, including 0, is shown as the secondary site.
    return site == 1 ? "Main site" : "Secondary site";
}

}  // namespace

// ---- FTP sites ----

void SetFtpSiteCredentials(DWORD ipNet, const char* user, const char* password, int selector)
{
    // Keeps the index inside the two-entry array; another selector leaves both sites unchanged.
    if (selector != FTP_SITE_OMC && selector != FTP_SITE_GU)
        return;
    std::lock_guard<std::mutex> guard(g_ftpLock);
    FtpSiteInfo& site = g_ftpSites[selector];
    site.ipNet = ipNet;
    // Both fields are cleared first so that a shorter text leaves nothing of the old one behind
    // its terminator. Without it, "xy" written over "abcdef" would still hold "def" further on,
    // and the getters copy the whole record.
    std::memset(site.userName, 0, sizeof site.userName);
    std::memset(site.password, 0, sizeof site.password);
    // A null pointer stores an empty text, and a text too long for the field is cut to leave room
    // for its terminator.
    std::snprintf(site.userName, sizeof site.userName, "%s", user != nullptr ? user : "");
    std::snprintf(site.password, sizeof site.password, "%s", password != nullptr ? password : "");
}

// Changes the address alone; the user name and password already stored for that site stay in
// force.
void SetFtpSiteIp(DWORD ipNet, int selector)
{
    if (selector != FTP_SITE_OMC && selector != FTP_SITE_GU)
        return;
    std::lock_guard<std::mutex> guard(g_ftpLock);
    g_ftpSites[selector].ipNet = ipNet;
}

// Returns a snapshot, so later changes to the site do not show in it and address and credentials
// belong to the same moment.
FtpSiteInfo GetOMCFtpSite()
{
    std::lock_guard<std::mutex> guard(g_ftpLock);
    return g_ftpSites[FTP_SITE_OMC];
}

FtpSiteInfo GetGUFtpSite()
{
    std::lock_guard<std::mutex> guard(g_ftpLock);
    return g_ftpSites[FTP_SITE_GU];
}

// Replaces a whole site record with the one that starts at byte 9 of a reply. A wrong selector, a
// short message or a negative status leaves the stored record as it was.
void SetFtpSiteFromMsg(const char* message, int length, int selector)
{
    if (selector != FTP_SITE_OMC && selector != FTP_SITE_GU)
        return;
    if (!HasLength("SetFtpSiteFromMsg", message, length, 9 + static_cast<int>(sizeof(FtpSiteInfo))))
        return;
    // Byte 8 is a signed status: 0xFF reads as -1 and stops the update, while 0 and positive
    // values let it go on.
    if (static_cast<signed char>(message[8]) < 0)
        return;
    std::lock_guard<std::mutex> guard(g_ftpLock);
    // Copies the bytes as they are, so the layout of FtpSiteInfo is part of the message format.
    // Adding or reordering a field would shift what is read.
    std::memcpy(&g_ftpSites[selector], message + 9, sizeof(FtpSiteInfo));
}

// Call it before the request is sent, since a reply that finds nothing pending is dropped. A
// second call replaces the first number, whose reply no longer matches, and 0 cancels the wait.
void SetTerrConfigReplySeqNum(DWORD sequenceNumber)
{
    g_terrConfigReplySeqNum = sequenceNumber;
}

DWORD GetTerrConfigReplySeqNum()
{
    return g_terrConfigReplySeqNum.load();
}

// Territory replies still on their way are dropped after this, because no number is pending. The
// sites and the number are cleared one after the other, not as a single step.
void ResetOmcGroupsState()
{
    {
        std::lock_guard<std::mutex> guard(g_ftpLock);
        std::memset(g_ftpSites, 0, sizeof g_ftpSites);
    }
    g_terrConfigReplySeqNum = 0;
}

// ---- Senders ----

int SendGetSystemParametersMsg(BYTE requester)
{
    BYTE message[10] = {};
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(message), 5, 21);
    message[8] = 0;
    message[9] = requester;
    return SendMsgToOMC(message, sizeof message);
}

// The record goes in at byte 10, after the header and two bytes, so a record of 100 bytes makes a
// message of 110. An empty record is accepted as long as the pointer is not null.
int SendSetSystemParametersMsg(const BYTE* record, int length)
{
    // The size test must precede the copy, which writes into a fixed buffer on the stack; a
    // negative length would turn into a huge size there.
    if (record == nullptr || length < 0 || length > SYSTEM_PARAMS_RECORD_MAX) {
        log_error("SendSetSystemParametersMsg: record of %d bytes does not fit the %d-byte message, not sent", length,
                  SYSTEM_PARAMS_MSG_SIZE);
        return -1;
    }
    BYTE message[SYSTEM_PARAMS_MSG_SIZE] = {};
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(message), 5, 20);
    std::memcpy(message + 10, record, static_cast<std::size_t>(length));
    // Sends just the part in use, not the full buffer.
    return SendMsgToOMC(message, length + 10);
}

// Sends a zeroed body of the full message size; the reply comes back under the same group and id,
// 7 and 7.
int SendGetOMCServerPerformanceMsg()
{
    BYTE message[OMC_PERFORMANCE_MSG_SIZE] = {};
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(message), 7, 7);
    return SendMsgToOMC(message, sizeof message);
}

int SendConnectionTableRequest()
{
    BYTE message[kHeaderSize];
    return SendWithHeader(3, 20, message, sizeof message);
}

// As with the other senders that take a buffer, the header is written over its first bytes and
// length counts those bytes too.
int SendLoadGUEncryptionKeyMsg(BYTE* message, int length)
{
    return SendWithHeader(14, 16, message, length);
}
int SendGetActiveKTRNEncryptionKeyMsg(BYTE* message, int length)
{
    return SendWithHeader(14, 19, message, length);
}
int SendInstallOMCReleaseMsg(BYTE* message, int length)
{
    return SendWithHeader(14, 0, message, length);
}

int SendGetOMCReleaseListMsg()
{
    BYTE message[kHeaderSize];
    return SendWithHeader(14, 4, message, sizeof message);
}

// A release is sent in parts, and last selects id 7 in place of 5 to mark the final one.
int SendDownloadGUReleaseMsg(BYTE* message, int length, BOOL last)
{
    return SendWithHeader(14, last ? 7 : 5, message, length);
}

// Uses the same scheme as the download: id 10 for a part and id 12 for the last one.
int SendActivateGUReleaseMsg(BYTE* message, int length, BOOL last)
{
    return SendWithHeader(14, last ? 12 : 10, message, length);
}

int SendCancelLoadGUReleaseMsg(BYTE* message, int length)
{
    return SendWithHeader(14, 15, message, length);
}
int SendRemoveOMCReleaseMsg(BYTE* message, int length)
{
    return SendWithHeader(14, 1, message, length);
}
int SendSetActiveOMCReleaseMsg(BYTE* message, int length)
{
    return SendWithHeader(14, 2, message, length);
}
int SendUpdateGUAuxFilesMsg(BYTE* message, int length)
{
    return SendWithHeader(14, 21, message, length);
}
// Belongs to group 17, unlike the release senders above, which use group 14.
int SendSetActiveOMCSystemParamsMsg(BYTE* message, int length)
{
    return SendWithHeader(17, 6, message, length);
}
// The caller picks the id. Reboot, routing and report requests all travel in group 10 and differ
// here in nothing else.
int SendGUSystemRebootMsg(BYTE id, BYTE* message, int length)
{
    return SendHeaderOrMessage(10, id, message, length);
}
int SendGUSystemRoutingMsg(BYTE id, BYTE* message, int length)
{
    return SendHeaderOrMessage(10, id, message, length);
}
int SendGUSystemReportMsg(BYTE id, BYTE* message, int length)
{
    return SendHeaderOrMessage(10, id, message, length);
}
int SendGULoadSystemParamsMsg(BYTE id, BYTE* message, int length)
{
    return SendHeaderOrMessage(17, id, message, length);
}

// ---- Other operations ----

DWORD WaitForOMCSystemParams()
{
    // Blocks the calling thread for up to 5 seconds. A timeout is only logged and the result is 0
    // either way, so callers cannot tell from it whether the parameters came.
    if (WaitForSingleObject(g_hOMCSystemParamsEvent, 5000) == WAIT_TIMEOUT)
        log_error("GetSystemParametersMsg wasn't received on connection to OMC");
    return 0;
}

int HandleOMCUpdateNotification(const char* message, int size)
{
    // Demands the exact header size, not a minimum, because the notification has no body.
    if (size != static_cast<int>(kHeaderSize)) {
        log_error("HandleOMCUpdateNotification size %d of gotten message doesn't match expected size %d.", size,
                  static_cast<int>(kHeaderSize));
        return 0;
    }
    SendReceivedToMainWindow(WM_OMC_UPDATE_NOTIFICATION, message, size);
    return 0;
}

// Expects the id in network order. On -1 the buffer is left untouched; on success the name is cut
// to fit and terminated.
int GetResourceNameForId(WORD resIdNet, char* buffer, std::size_t size)
{
    CRoutingTblIterator* db = GetRoutingTbl();
    if (db == nullptr || buffer == nullptr || size == 0)
        return -1;
    auto found = db->GetResourceById(resIdNet);
    if (!found.second)
        return -1;
    std::string name;
    db->GetResourceName(found.first, name);
    std::snprintf(buffer, size, "%s", name.c_str());
    return 0;
}

// Looks up the two network-order ids at bytes 8 and 10. Both output pointers must be valid.
// Without a table or with a message under 12 bytes it returns -1 and leaves both outputs unset.
int FindTwoResources(const char* message, int length, std::pair<ResourceDBIter, bool>* first,
                     std::pair<ResourceDBIter, bool>* second)
{
    CRoutingTblIterator* db = GetRoutingTbl();
    if (db == nullptr || !HasLength("FindTwoResources", message, length, 12))
        return -1;
    int result = 0;
    std::pair<ResourceDBIter, bool>* found[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        WORD idNet = LoadRaw16(message + 8 + 2 * i);
        *found[i] = db->GetResourceById(idNet);
        if (!found[i]->second) {
            log_error("User was not found in Rtbl %d", ntohs(idNet));
            // The loop goes on after a miss, so both outputs are filled and both missing ids are
            // logged before -1 is returned.
            result = -1;
        }
    }
    return result;
}

// ---- Handlers ----

int HandleIntercomRadioGrpMsg(const char* message, int length)
{
    int id = IdOf(message);
    switch (id) {
    case 0:
        HandleTalkPathReply(message, length, "Disconnect Two Resources Error");
        break;
    case 1:
        HandleTalkPathReply(message, length, "Connect Two Resources Error");
        break;
    case 10:
    case 11: {
        if (!HasLength("HandleIntercomRadioGrpMsg", message, length, 12))
            break;
        // Kept in network order, which is what both ResourceName and the disconnection report
        // below receive.
        WORD firstNet = LoadRaw16(message + 8);
        WORD secondNet = LoadRaw16(message + 10);
        const char* name = id == 10 ? "OMC_CONNECTION_REPORT" : "OMC_DISCONNECTION_REPORT";
        log_message(4, "Received %s from [%s] to [%s]", name, ResourceName(firstNet).c_str(),
                    ResourceName(secondNet).c_str());
        // A connection report is posted as a copy of the whole message, whereas a disconnection
        // passes on nothing but the two ids.
        if (id == 10)
            PostCopyToMainWindow(WM_OMC_CONNECTION_REPORT, message, static_cast<std::size_t>(length));
        else
            PostToMainWindow(WM_OMC_DISCONNECTION_REPORT, {firstNet, secondNet});
        break;
    }
    default:
        log_error("HandleIntercomRadioGrpMsg Invalid message id %d", id);
        break;
    }
    return 0;
}

// Does not look at the id or the length; the receiver of the copy has to sort the conference
// messages by itself.
int HandleConferenceGrpMsg(const char* message, int length)
{
    PostCopyToMainWindow(WM_CONFERENCE_MESSAGE, message, static_cast<std::size_t>(length));
    return 0;
}

int HanleOMCBoardControlGrpMsg(const char* message, int length)
{
    int id = IdOf(message);
    if (id != 20 && id != 21) {
        log_message(2, "Received HanleOMCBoardControlGrpMsg in default %d", id);
        return 0;
    }
    LogReceived(id == 20 ? "SET_SYSTEM_PARAMETERS_MSG" : "GET_SYSTEM_PARAMETERS_MSG");
    if (!HasLength("HanleOMCBoardControlGrpMsg", message, length, SYSTEM_PARAMS_MSG_SIZE))
        return 0;
    // Both replies are copied at the fixed size. For id 21 the received length goes along as an
    // extra value, while id 20 passes 0.
    if (id == 20)
        PostCopyToMainWindow(WM_SET_SYSTEM_PARAMETERS, message, SYSTEM_PARAMS_MSG_SIZE, 0);
    else
        PostCopyToMainWindow(WM_GET_SYSTEM_PARAMETERS, message, SYSTEM_PARAMS_MSG_SIZE, length);
    return 0;
}

int HandleOMCServerPerformanceManagement(const char* message, int length)
{
    int id = IdOf(message);
    if (id != 7) {
        log_message(2, "Received HandleOMCServerPerformanceManagement in default %d", id);
        return 0;
    }
    LogReceived("GET_OMC_SERVER_PERFORMANCE");
    if (HasLength("HandleOMCServerPerformanceManagement", message, length, OMC_PERFORMANCE_MSG_SIZE))
        SendReceivedToMainWindow(WM_OMC_SERVER_PERFORMANCE, message, length);
    return 0;
}

int HandleGuSipGrpMsg(const char* message, int length)
{
    int id = IdOf(message);
    switch (id) {
    case 7:
        HandleSipProxyStatus(message, length);
        break;
    case 13:
    case 14:
        LogReceived(id == 13 ? "PSTN_CON_STAT_REPORT" : "PSTN2RADIO_CON_STAT_REPORT");
        // Both reports share one window message, so the id goes along to let the receiver tell 13
        // from 14.
        if (HasLength("HandleGuSipGrpMsg", message, length, PSTN_REPORT_MSG_SIZE))
            PostCopyToMainWindow(WM_PSTN_CON_STAT_REPORT, message, PSTN_REPORT_MSG_SIZE, id);
        break;
    default:
        log_message(2, "Received HandleGuSipGrpMsg in default %d", id);
        break;
    }
    return 0;
}

// Messenger messages (message 4): the report replies (class 0) and the conversation messages go to the main
// window as copies; their readers check them against the length.
void PostMessengerMessage(const char* message, int length)
{
    if (!HasLength("HandleGUSystemCallsOmcGrpMsg", message, length, MESSENGER_MSG_HEAD_SIZE))
        return;
    // Limits the copy to the largest messenger message; anything after that is cut off, not
    // rejected.
    const std::size_t size = std::min<std::size_t>(static_cast<std::size_t>(length), MESSENGER_MSG_MAX_SIZE);
    const WORD messageClass = LoadNet16(message + 70);
    if (messageClass == 0)
        PostCopyToMainWindow(WM_SYSTEM_REPORT_REPLY_MSG, message, size);
    else
        PostCopyToMainWindow(WM_MESSENGER_MESSAGE_MSG, message, size);
}

int HandleGUSystemCallsOmcGrpMsg(const char* message, int length)
{
    int id = IdOf(message);
    // Id 4 is served twice: the main window gets a copy here, and the message then goes on to the
    // two dialogs, since the range below starts at 4.
    if (id == 4)
        PostMessengerMessage(message, length);
    static const char* const kNames[] = {"SYSTEM_REBOOT", "SYSTEM_REBOOT_OMC_ACK", "SYSTEM_ROUTING_MSG",
                                         "SYSTEM_ROUTING_MSG_OMC_ACK"};
    if (id < 4 || id > 8) {
        log_message(2, "Received HandleGUSystemCallsOmcGrpMsg in default %d", id);
        return 0;
    }
    // The names begin at id 5, so id 7 takes entry 2, SYSTEM_ROUTING_MSG. Id 4 has no entry and
    // would index before the array.
    if (id >= 5)
        LogReceived(kNames[id - 5]);
    const sReceivedMsg received{message, length};
    SendToWindow(GetSystemRebootDlg(), WM_SYSTEM_REBOOT_REPLY, OmcDialogReply{static_cast<WPARAM>(id), &received});
    SendToWindow(GetWSTerminalServiceDlg(), WM_TERMINAL_SERVICE_REPLY,
                 OmcDialogReply{static_cast<WPARAM>(id), &received});
    return 0;
}

int HandleOMCIndicationsGrpMsg(const char* message, int length)
{
    int id = IdOf(message);
    switch (id) {
    case 4:
    case 5: {
        LogReceived(id == 4 ? "SET_CONFERENCE_LIST" : "UPDATE_CONFERENCE_LIST");
        // Cannot be negative for messages that come through HandleOMCMessage, which drops those
        // shorter than the header. The copy below relies on this, as its size is unsigned.
        int body = length - static_cast<int>(kHeaderSize);
        if (body > CONFERENCE_LIST_MAX_BODY) {
            log_error("HandleOMCIndicationsGrpMsg: conference list of %d bytes is longer than %d, dropped", body,
                      CONFERENCE_LIST_MAX_BODY);
            break;
        }
        // The receiver reads a block of the list's full size; what the OMC did not send is zero.
        std::vector<BYTE> block(CONFERENCE_LIST_MAX_BODY, 0);
        std::memcpy(block.data(), message + kHeaderSize, static_cast<std::size_t>(body));
        // The block starts at the list itself, without the header that most other copies keep. The
        // last argument is 1 for a complete list and 0 for an update.
        PostCopyToMainWindow(WM_CONFERENCE_LIST, block.data(), block.size(), id == 4 ? 1 : 0);
        break;
    }
    case 14:
        LogReceived("KTRN_SYSTEM_ALARM");
        if (HasLength("HandleOMCIndicationsGrpMsg", message, length, SYSTEM_ALARM_MSG_SIZE))
            PostCopyToMainWindow(WM_SYSTEM_ALARM, message, SYSTEM_ALARM_MSG_SIZE, length);
        break;
    case 15:
        LogReceived("GET_RESOURCES_ALARMS_FILTERED_LIST");
        // Forwarded without a minimum length, as are ids 20 and 21 below, so the receivers must
        // check the length they are given.
        SendReceivedToMainWindow(WM_RESOURCES_ALARMS_LIST, message, length);
        break;
    case 20:
        LogReceived("GET_ACTIVE_SYS_INFO");
        SendReceivedToMainWindow(WM_ACTIVE_SYS_INFO, message, length);
        break;
    case 21:
        LogReceived("GET_SHORT_GU_VERSIONS_REPORT");
        SendReceivedToMainWindow(WM_SHORT_GU_VERSIONS, message, length);
        break;
    default:
        log_message(2, "Received HandleOMCIndicationsGrpMsg in default");
        break;
    }
    return 0;
}

int HandleOMCUserConfigGrpMsg(const char* message, int length)
{
    int id = IdOf(message);
    switch (id) {
    case 0:
        SendUserAddOrModify(message, length, "USER_SYSTEM_ADD", 0);
        break;
    case 1:
        SendUserAddOrModify(message, length, "USER_SYSTEM_MODIFY", 1);
        break;
    // A modification with a password takes the same path as id 1, and the main window gets the
    // same flag for both.
    case 5:
        SendUserAddOrModify(message, length, "USER_SYSTEM_MODIFY_WTH_PASSWORD", 1);
        break;
    case 2:
        if (HasLength("HandleOMCUserConfigGrpMsg", message, length, static_cast<int>(USER_REMOVE_MESSAGE_SIZE)))
            SendReceivedToMainWindow(WM_USER_REMOVED, message, length);
        break;
    case 3:
        LogReceived("USER_SYSTEM_GET_DATA");
        // The record must hold all the groups it counts before the main window sees it; an
        // incomplete one is logged and dropped.
        if (IsUserRecordWhole(message, length))
            SendReceivedToMainWindow(WM_USER_DATA, message, length);
        break;
    case 4:
        LogReceived("GET_FILTERED_USERS_LIST");
        if (IsUsersListWhole(message, length))
            SendReceivedToMainWindow(WM_USERS_LIST, message, length);
        break;
    default:
        log_error("HandleOMCUserConfigGrpMsg UserConfig Msg Type %x len=%d", id, length);
        break;
    }
    return 0;
}

int HandleGuLoadReleaseGrpMsg(const char* message, int length)
{
    const sReceivedMsg received{message, length};
    int id = IdOf(message);
    const char* name = ReleaseMessageName(id);
    // Unknown ids stop here, so the branches below can use simple ranges: id >= 21 can only mean
    // 21, 22 or 23.
    if (name == nullptr) {
        log_message(2, "Received HandleGuLoadReleaseGrpMsg in default %d", id);
        return 0;
    }
    WPARAM wParam = static_cast<WPARAM>(id);
    // The key messages are picked out first, because otherwise they would fall into the last
    // branch and go to the release dialogs.
    if (id == 16 || id == 17 || id == 19) {
        LogReceived(name);
        SendToWindow(GetAudioKeyDlg(), WM_AUDIO_KEY_REPLY, OmcDialogReply{wParam, &received});
    } else if (id >= 21) {
        log_message(4, "received %s", name);
        SendToWindow(GetUpdateAuxFilesDlg(), WM_RELEASE_LOAD_REPLY, OmcDialogReply{wParam, &received});
    } else {
        LogReceived(name);
        SendToWindow(GetReleaseLoadDlg(), WM_RELEASE_LOAD_REPLY, OmcDialogReply{wParam, &received});
        SendToWindow(GetSWLoadDBDlg(), WM_RELEASE_LOAD_REPLY, OmcDialogReply{wParam, &received});
        // Set after both dialogs have been sent the reply. The key and auxiliary file replies do
        // not set it.
        SetEvent(GetUnitReplyEvent());
    }
    return 0;
}

int HandleConfigKTRNSysGrpMsg(const char* message, int length)
{
    int id = IdOf(message);
    // Must come before the name lookup, which has no names for these ids and would report them as
    // errors.
    if (IsTerritoryReplyId(id)) {
        HandleTerritoryReply(message, length, id);
        return 0;
    }
    const char* name = ConfigMessageName(id);
    if (name == nullptr) {
        log_error("HandleConfigKTRNSysGrpMsg Routing Msg Type %x len=%d", id, length);
        return 0;
    }
    LogReceived(name);
    const char* handler = "HandleConfigKTRNSysGrpMsg";
    switch (id) {
    case 0:
        if (HasLength(handler, message, length, DELETE_DEVICE_MSG_SIZE))
            PostCopyToMainWindow(WM_CONFIG_DELETE_DEVICE, message, DELETE_DEVICE_MSG_SIZE, 0);
        break;
    case 1:
    // Update and add carry a record of the same size and differ only in the window message that
    // announces them.
    case 2:
        if (HasLength(handler, message, length, DEVICE_RECORD_MSG_SIZE))
            PostCopyToMainWindow(id == 1 ? WM_CONFIG_UPDATE_DEVICE : WM_CONFIG_ADD_DEVICE, message,
                                 DEVICE_RECORD_MSG_SIZE, 0);
        break;
    case 18:
    case 19:
        if (HasLength(handler, message, length, GROUP_TABLE_MSG_SIZE))
            SendReceivedToMainWindow(WM_GROUP_TABLE_CONFIG, message, length, id == 18 ? 2 : 0);
        break;
    case 21:
        PostCopyToMainWindow(WM_STATE_DATA, message, static_cast<std::size_t>(length), 0);
        break;
    case 22:
        if (HasLength(handler, message, length, MOVE_COUNTY_MSG_SIZE))
            PostCopyToWindow(GetMoveTerrDlg(), WM_MOVE_COUNTY, message, MOVE_COUNTY_MSG_SIZE, 0);
        break;
    case 23:
        // HandleMoveCountyAck reads its sequence number from byte 24 without a check of its own,
        // so the length has to be tested here.
        if (HasLength(handler, message, length, MOVE_COUNTY_ACK_MIN_SIZE))
            HandleMoveCountyAck(message, length);
        break;
    // All ids named by ConfigMessageName have a case above; this is reached only if a name is
    // added without one.
    default:
        break;
    }
    return 0;
}

int HandleGuLoadSystemParamsGrpMsg(const char* message, int length)
{
    int id = IdOf(message);
    const char* name = SystemParamsLoadName(id);
    if (name == nullptr) {
        log_message(4, "Received HandleGuLoadSystemParamsGrpMsg in default %d", id);
        return 0;
    }
    LogReceived(name);
    WPARAM wParam = static_cast<WPARAM>(id);
    const sReceivedMsg received{message, length};
    // The same reply is offered to three dialogs whatever its id, so each gets the id in order to
    // pick out its own.
    SendToWindow(GetSystemParamsLoadDlg(), WM_SYSTEM_PARAMS_LOAD_REPLY, OmcDialogReply{wParam, &received});
    SendToWindow(GetSystemParamsDBDlg(), WM_SYSTEM_PARAMS_LOAD_REPLY, OmcDialogReply{wParam, &received});
    SendToWindow(GetAudioKeyDlg(), WM_SYSTEM_PARAMS_LOAD_REPLY, OmcDialogReply{wParam, &received});
    return 0;
}

int HandlePrimaryBackupOmcGrpMsg(const char* message, int length)
{
    int id = IdOf(message);
    // Handled before the length check because nothing beyond the id is read from it.
    if (id == 3) {
        PostToMainWindow(WM_OMC_MODE_ID3);
        return 0;
    }
    // After this, only ids 0, 1, 2 and 4 remain, and they share the field offsets read below.
    if (id > 4) {
        log_message(2, "Received HandlePrimaryBackupOmcGrpMsg in default %d", id);
        return 0;
    }
    if (!HasLength("HandlePrimaryBackupOmcGrpMsg", message, length, OMC_MODE_MSG_SIZE))
        return 0;
    // Left in network order, the form in which it is compared with the pending and current
    // addresses below.
    DWORD ipNet = LoadRaw32(message + 8);
    std::string ip = UnitIpText(ipNet);
    int site = static_cast<BYTE>(message[12]);
    int result = static_cast<signed char>(message[19]);
    switch (id) {
    case 0: {
        log_message(4, "Received CHANGE_KTRN_OMC_MODE from OMC ip %s", ip.c_str());
        DWORD pending = GetPendingOMCModeChangeIp();
        // An acknowledgement counts only if it comes from the server whose change was requested.
        // Zero means no request is open, so a message with address 0 cannot match by chance.
        if (pending != 0 && pending == ipNet) {
            SetEvent(g_hOMCModeChangeAckEvent);
            PostCopyToMainWindow(WM_CHANGE_OMC_MODE_ACK, message, OMC_MODE_MSG_SIZE, 0);
            // Closes the request, so a repeated acknowledgement from the same server goes to the
            // error branch instead of setting the event again.
            SetPendingOMCModeChangeIp(0);
        } else {
            log_error("unexpected ChangeKTRNOMCServerModeMsg received from OMC server %s", ip.c_str());
            log_error("expected from OMC server %s", UnitIpText(pending).c_str());
        }
        break;
    }
    case 1:
        log_message(4, "Received GET_KTRN_OMC_SERVER_MODE from OMC ip %s", ip.c_str());
        // Set whatever the result, so the requester does not wait in vain after a failure. The
        // main window gets the failed reply too.
        SetEvent(g_hOMCModeReplyEvent);
        if (result < 0)
            log_error("Get OMC Server Mode %d-%s OMC, with ip %s failed. %s", site, SiteText(site), ip.c_str(),
                      GetOMCErrorString(result).c_str());
        SendReceivedToMainWindow(WM_GET_OMC_SERVER_MODE, message, length);
        break;
    case 2: {
        log_message(4, "Received ANOTHER_OMC_SERVER_MODE_INFO from OMC ip %s", ip.c_str());
        SetEvent(g_hOMCOtherServerReplyEvent);
        // Used for the failure text alone, where 1 is "Active" and any other value "Standby". This
        // reply goes to no window; its effect is the event and the log.
        int mode = static_cast<BYTE>(message[14]);
        if (result < 0)
            log_error("Another OMC Server Mode info %d-%s OMC, with ip %s to %d-%s mode failed! %s ", site,
                      SiteText(site), ip.c_str(), mode, mode == 1 ? "Active" : "Standby",
                      GetOMCErrorString(result).c_str());
        break;
    }
    case 4:
        log_message(4, "Received KTRN_OMC_MODE_INFO from OMC ip %s", ip.c_str());
        // Information from another server is logged but not passed on. For the current one, just
        // the byte at offset 13 is posted, not the message.
        if (ipNet == GetCurrentOMCIp())
            PostToMainWindow(WM_OMC_MODE_INFO, {static_cast<BYTE>(message[13])});
        break;
    default:
        break;
    }
    return 0;
}

int HandleDrawerPlanGrpMsg(const char* message, int length)
{
    int id = IdOf(message);
    log_message(2, "Received HandleDrawerPlanGrpMsg id %d", id);
    // Id 4 and ids above 11 are logged and dropped. The others are posted as whole copies with no
    // length check, so the receiver has to test the length.
    if ((id >= 0 && id <= 3) || (id >= 5 && id <= 11))
        PostCopyToMainWindow(WM_DRAWER_PLAN, message, static_cast<std::size_t>(length));
    else
        log_message(2, "Received HandleDrawerPlanGrpMsg in default %d", id);
    return 0;
}
