/*
 * Builds the territory requests of group 15 and keeps track of the one that waits for its reply. A
 * sender first refuses if a sequence number is pending, then picks a number, fills the message,
 * stores the operation and name for a later time-out box, and passes the bytes to SendPending. The
 * senders do not start the wait: StartTerrConfigReplyWait is a separate call that takes the same
 * number. If no reply comes, TerrConfigReplyTimedOut frees the slot and reports with the stored
 * texts.
 */
#include "comm/TerritoryRequests.h"

#include "baselib/log_core.h"
#include "baselib/tcp_framing.h"
#include "comm/OmcClient.h"
#include "comm/OmcGroups.h"
#include "comm/OmcMainWindow.h"
#include "comm/ReplyEvents.h"
#include "comm/ReplyWaits.h"
#include "database/BaseRoutingTbl.h"
#include "database/ByteOrder.h"
#include "platform/Messages.h"
#include "platform/Prompts.h"
#include "platform/Registry.h"
#include "platform/Sync.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <mutex>

namespace {

// Guards the two strings below. The getters return copies, so no reference to them is used outside
// the lock.
std::mutex g_requestLock;
std::string g_TerrRequestOperation;
std::string g_TerrRequestName;
std::atomic<DWORD> g_moveCountySeqNum{0};

constexpr const char* PENDING_TEXT = "Waiting for OMC server reply - please try later";

// The sequence bytes go in after BuildMsgHeader so that they replace what it wrote there. Sequence
// 0x1234 gives 0x34 at byte 6 and 0x12 at byte 7.
void PutHeader(BYTE* message, BYTE id, WORD sequence)
{
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(message), TERRITORY_CONFIG_GRP, id);
    // Least significant byte first, as the machine holds it; the OMC echoes the bytes.
    message[6] = static_cast<BYTE>(sequence & 0xFF);
    message[7] = static_cast<BYTE>(sequence >> 8);
}

// Writes no terminator and no padding, so the message must have been zeroed first. At most size -
// 1 bytes are copied, which leaves the last byte zero.
void CopyText(BYTE* field, std::size_t size, const std::string& text)
{
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// The length is bounded because a name that fills its field has no NUL.
std::string HeadName(const sTerritoryHead& head)
{
    return std::string(head.name, strnlen(head.name, sizeof head.name));
}

// Refuses with the box while a request waits for its reply.
bool RefusedAsPending(const char* text)
{
    if (GetTerrConfigReplySeqNum() == 0)
        return false;
    AfxMessageBox(text, MB_OK);
    return true;
}

// Marks the request pending and sends it; the reply event is reset first, so that only this request's reply
// ends its wait.
int SendPending(const BYTE* message, int length, DWORD sequence)
{
    ResetEvent(g_hTerritoryConfigReplyEvent);
    // Set before the send, since the reply can arrive on the client thread before SendMsgToOMC
    // returns and has to find its number pending.
    SetTerrConfigReplySeqNum(sequence);
    return SendMsgToOMC(message, length);
}

}  // namespace

// Time 0x12345678 gives 0x5678, and time 0x10000 gives 1, because 0 would read as nothing pending.
// Times 65536 seconds apart, about 18 hours, share a number.
WORD TerritorySequenceFor(std::time_t now)
{
    WORD sequence = static_cast<WORD>(static_cast<unsigned long long>(now) & 0xFFFF);
    return sequence != 0 ? sequence : 1;
}

void BuildTerritoryRequest(BYTE code, const sTerritoryHead& head, BYTE extra, WORD sequence,
                           BYTE (&message)[TERRITORY_REQUEST_SIZE])
{
    std::memset(message, 0, sizeof message);
    PutHeader(message, code, sequence);
    // The 41-byte head covers bytes 12 to 52, so a non-zero extra replaces the head's last byte
    // and has to be written after this copy. With extra 0 the head's own byte stays.
    std::memcpy(message + 12, &head, sizeof head);
    if (extra != 0)
        message[52] = extra;
    message[53] = 0;
}

// The addresses and the state id come in host order and are stored in network order. The name goes
// in twice, cut to 19 characters at 11 and to 23 at 107.
void BuildAddRegionRequest(const AddRegionValues& values, WORD stateIdHost, WORD sequence,
                           const std::string& preSharedKey, BYTE (&message)[ADD_REGION_REQUEST_SIZE])
{
    std::memset(message, 0, sizeof message);
    PutHeader(message, TERR_ADD_REGION, sequence);
    CopyText(message + 11, 20, values.name);
    StoreNet16(message + 31, stateIdHost);
    CopyText(message + 35, 24, values.sipProxyText.empty() ? std::string("0.0.0.0") : values.sipProxyText);
    StoreNet32(message + 59, values.firewallIpHost);
    CopyText(message + 63, 20, preSharedKey);
    // Without key exchange the network address and prefix length stay zero, whatever values holds,
    // and the flag at 106 is 0.
    if (values.keyExchange) {
        StoreNet32(message + 101, values.networkAddressHost);
        message[105] = values.prefixLength;
    }
    message[106] = values.keyExchange ? 1 : 0;
    CopyText(message + 107, 24, values.name);
}

// The move number needs all 32 bits, so it has its own field at 24 instead of the two sequence
// bytes PutHeader fills. The head ends at byte 72, directly before the old region id.
void BuildMoveCountyRequest(const sTerritoryHead& county, WORD oldRegionIdNet, DWORD moveNumber,
                            BYTE (&message)[MOVE_COUNTY_REQUEST_SIZE])
{
    std::memset(message, 0, sizeof message);
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(message), TERRITORY_CONFIG_GRP, TERR_MOVE_COUNTY);
    StoreRaw32(message + 24, moveNumber);
    std::memcpy(message + 32, &county, sizeof county);
    StoreRaw16(message + 73, oldRegionIdNet);
}

// FALSE means only that the request was not refused; a failed send is logged and also gives FALSE.
BOOL SendAddModifyTerrConfigMsgToOmc(BYTE code, sTerritoryHead head, const char* operation, BYTE extra)
{
    if (RefusedAsPending(PENDING_TEXT))
        return TRUE;
    WORD sequence = TerritorySequenceFor(std::time(nullptr));
    BYTE message[TERRITORY_REQUEST_SIZE];
    BuildTerritoryRequest(code, head, extra, sequence, message);
    SetTerrRequest(operation != nullptr ? operation : "", HeadName(head));
    if (SendPending(message, sizeof message, sequence) == -1)
        log_error("SendAddModifyTerrConfigMsgToOmc: couldn't send message to OMC");
    return FALSE;
}

BOOL SendMoveTerrConfMsgToOmc(BYTE code, sTerritoryHead county, const char* operation, WORD oldRegionIdNet)
{
    if (RefusedAsPending("Waiting for OMC server reply - please try later!"))
        return TRUE;
    (void)code;  // the move-county request is always message 22
    SetTerrRequest(operation != nullptr ? operation : "", HeadName(county));
    // Makes the new number that is read back on the next line. The same value serves as the move
    // number in the message and as the pending reply number.
    SetMoveCountySeqNum();
    DWORD number = GetMoveCountySeqNum();
    BYTE message[MOVE_COUNTY_REQUEST_SIZE];
    BuildMoveCountyRequest(county, oldRegionIdNet, number, message);
    if (SendPending(message, sizeof message, number) == -1) {
        log_error("SendMoveTerrConfMsgToOmc: couldn't send message to OMC");
        // Nothing went out, so no reply can clear the number; left set, it would make
        // RefusedAsPending turn down the next request.
        SetTerrConfigReplySeqNum(0);
    }
    return FALSE;
}

BOOL SendAddRegionRequestToOmc(const AddRegionValues& values)
{
    if (RefusedAsPending(PENDING_TEXT))
        return TRUE;
    std::string key = ReadRegionPreSharedKey();
    // Checked before anything is marked pending, so a refusal here does not block the next
    // request.
    if (!IsValidPreSharedKey(key)) {
        show_message_box(nullptr, "Add Region", MB_ICONSTOP,
                         "The initial pre-shared key of new regional sites is not set.\nSet %s/%s in the "
                         "application settings to 10 lower-case letters, then add the region again.",
                         PRE_SHARED_KEY_SECTION, PRE_SHARED_KEY_ENTRY);
        return TRUE;
    }
    WORD sequence = TerritorySequenceFor(std::time(nullptr));
    BYTE message[ADD_REGION_REQUEST_SIZE];
    BuildAddRegionRequest(values, g_stateId.load(), sequence, key, message);
    std::fill(key.begin(), key.end(), '\0');
    SetTerrRequest("add region", values.name);
    int sent = SendPending(message, sizeof message, sequence);
    std::memset(message, 0, sizeof message);
    if (sent == -1)
        log_error("SendAddRegionDataMsgToOmc: couldn't send message to OMC");
    return FALSE;
}

void SetTerrRequest(const std::string& operation, const std::string& name)
{
    std::lock_guard<std::mutex> guard(g_requestLock);
    g_TerrRequestOperation = operation;
    // Keeps 19 characters, as many as the 20-byte name field of the add-region request carries.
    g_TerrRequestName = name.substr(0, 19);
}

std::string GetTerrRequestOperation()
{
    std::lock_guard<std::mutex> guard(g_requestLock);
    return g_TerrRequestOperation;
}

std::string GetTerrRequestName()
{
    std::lock_guard<std::mutex> guard(g_requestLock);
    return g_TerrRequestName;
}

void SetMoveCountySeqNum(int flag)
{
    if (flag == 0) {
        g_moveCountySeqNum = 0;
        return;
    }
    DWORD number = static_cast<DWORD>(std::time(nullptr));
    // A new number differs from the last one and is never 0.
    DWORD last = g_moveCountySeqNum.load();
    // A second call within the same second would repeat the number: with last = 1000 and time 1000
    // the result is 1001. If last + 1 wraps to 0, the result is 1.
    if (number == 0 || number == last)
        number = last + 1 == 0 ? 1 : last + 1;
    g_moveCountySeqNum = number;
}

DWORD GetMoveCountySeqNum()
{
    return g_moveCountySeqNum.load();
}

std::string TerrConfigTimeOutText()
{
    std::string operation = GetTerrRequestOperation();
    // Guards the first-letter change against an empty operation. "Add region" with the name
    // "North" gives "Can't add region North". The cast to unsigned char is needed because tolower
    // is undefined for negative char values.
    if (!operation.empty())
        operation[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(operation[0])));
    return "Can't " + operation + " " + GetTerrRequestName();
}

void TerrConfigReplyTimedOut(DWORD sequence)
{
    // Cleared only when it is still this request's number.
    if (GetTerrConfigReplySeqNum() == sequence)
        SetTerrConfigReplySeqNum(0);
    // The texts are read now and captured by value, because the box is shown later on the GUI
    // thread, when a new request may have replaced them.
    std::string caption = GetTerrRequestOperation();
    std::string text = TerrConfigTimeOutText();
    BOOL posted = PostWindowCall(GetOmcMainWindow(), [caption, text](CWnd&) {
        // The text goes through "%s" because it contains an entity name, and a percent sign in it
        // would otherwise be taken as a format.
        show_message_box(nullptr, caption.c_str(), MB_ICONSTOP, "%s", text.c_str());
    });
    if (!posted)
        log_error("TerrConfigReplyWaitThread: %s (no main window to tell)", text.c_str());
}

BOOL StartTerrConfigReplyWait(DWORD sequence)
{
    return StartWaitingForTerrConfigReply(sequence);
}

// An unset value comes back empty and fails IsValidPreSharedKey, so the add-region request is
// refused.
std::string ReadRegionPreSharedKey()
{
    return AppGetProfileString(PRE_SHARED_KEY_SECTION, PRE_SHARED_KEY_ENTRY, "");
}

bool IsValidPreSharedKey(const std::string& key)
{
    return key.size() == 10 && std::all_of(key.begin(), key.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}
