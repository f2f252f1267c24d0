/*
 * Reads and builds messenger messages and describes their peers. A received message passes through
 * ReadMessengerMessage, which checks lengths before it touches the payload. To send one, call
 * BuildMessengerHead first, since it clears the whole buffer, and then one of the payload setters,
 * which also fix both lengths. Fields ending in Net stay in network order; the plain ones are
 * converted.
 */
#include "admin/MessengerMessages.h"

#include "admin/UserConfigMessages.h"
#include "baselib/log_core.h"
#include "baselib/tcp_framing.h"
#include "database/ByteOrder.h"
#include "database/RoutingTblIterator.h"

#include <arpa/inet.h>
#include <cstring>
#include <ctime>

namespace {

// Two 4-byte time stamps and one error byte.
constexpr std::size_t kAckPayloadLength = 9;

bool IsWsGuType(BYTE type)
{
    return type == 0 || type == APP_TYPE_WS_GU;
}

}  // namespace

// Both sides have the same type once the first test is passed, so looking at a's type is enough.
// Ids and addresses are compared as stored, in network order: the order is consistent, as a map
// key needs, but not numeric on a little-endian machine.
bool SenderDataLess::operator()(const sMessengerSenderData& a, const sMessengerSenderData& b) const
{
    if (a.appType != b.appType)
        return a.appType < b.appType;
    if (IsWsGuType(a.appType)) {
        if (a.guIdNet != b.guIdNet)
            return a.guIdNet < b.guIdNet;
        return a.ipNet < b.ipNet;
    }
    if (a.appType == APP_TYPE_ACP) {
        if (a.ipNet != b.ipNet)
            return a.ipNet < b.ipNet;
        // The comparison stops at the terminator, so bytes after the name do not split one user
        // into two keys. The memcmp below does count such bytes.
        return std::strncmp(a.userName, b.userName, sizeof a.userName) < 0;
    }
    return std::memcmp(&a, &b, sizeof a) < 0;
}

// Use out only after a true result, because the header fields are filled before the later checks
// can fail.
bool ReadMessengerMessage(const BYTE* message, std::size_t length, MessengerMessage& out)
{
    if (message == nullptr || length < MESSENGER_HEADER_SIZE) {
        log_error("ReadMessengerMessage: message of %zu bytes is shorter than its header, dropped", length);
        return false;
    }
    std::memcpy(&out.head, message, sizeof out.head);
    out.messageClass = NetToHost16(out.head.classNet);
    out.kind = NetToHost16(out.head.kindNet);
    out.payloadLength = NetToHost16(out.head.payloadLengthNet);
    const std::size_t payload = static_cast<std::size_t>(out.payloadLength);
    // The limit is 4076 - 76 = 4000 bytes. A message of 100 bytes may claim a payload of up to 24;
    // bytes beyond the claimed payload are ignored.
    if (payload > MESSENGER_MAX_PAYLOAD || length < MESSENGER_HEADER_SIZE + payload) {
        log_error("ReadMessengerMessage: payload of %zu bytes in a message of %zu bytes, dropped", payload, length);
        return false;
    }
    const BYTE* body = message + MESSENGER_HEADER_SIZE;
    out.text.clear();
    // Other classes are accepted on their header alone; the time stamps and error keep what out
    // held before.
    if (out.messageClass != MESSENGER_CLASS_CONVERSATION)
        return true;
    if (payload < 4) {
        log_error("ReadMessengerMessage: kind %d with a payload of %zu bytes, dropped", out.kind, payload);
        return false;
    }
    out.timestampNet = LoadRaw32(body);
    switch (out.kind) {
    case MESSENGER_KIND_ACK:
    case MESSENGER_KIND_INVITE_REPLY:
        if (payload < kAckPayloadLength) {
            log_error("ReadMessengerMessage: acknowledgement of %zu bytes, dropped", payload);
            return false;
        }
        out.ackedTimestampNet = LoadRaw32(body + 4);
        // The signed cast restores negative codes: byte 0xFE becomes -2, INVITE_REJECTED, and not
        // 254.
        out.error = static_cast<signed char>(body[8]);
        return true;
    case MESSENGER_KIND_TEXT:
    case MESSENGER_KIND_INVITE:
    case MESSENGER_KIND_BROADCAST: {
        const char* text = reinterpret_cast<const char*>(body + 4);
        std::size_t room = payload - 4;
        std::size_t textLength = strnlen(text, room);
        // A length equal to the room means no terminator was found inside the payload. A payload
        // of 4 bytes is therefore refused, while 5 bytes ending in a zero is a valid empty text.
        if (textLength == room || textLength > MESSENGER_MAX_TEXT) {
            log_error("ReadMessengerMessage: text of kind %d is unterminated or longer than %zu characters, dropped",
                      out.kind, MESSENGER_MAX_TEXT);
            return false;
        }
        out.text.assign(text, textLength);
        return true;
    }
    // A goodbye or an unknown kind is accepted with just its time stamp.
    default:
        return true;
    }
}

void BuildMessengerHead(MessengerBuffer& buffer, const sMessengerSenderData& sender,
                        const sMessengerSenderData& receiver, WORD messageClass, WORD kind)
{
    std::memset(buffer.bytes, 0, sizeof buffer.bytes);
    MessengerHeader& head = buffer.Head();
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(head.header), MESSENGER_GROUP, MESSENGER_MSG_ID);
    head.sender = sender;
    head.receiver = receiver;
    head.classNet = HostToNet16(messageClass);
    head.kindNet = HostToNet16(kind);
    head.payloadLengthNet = 0;
    buffer.length = static_cast<int>(MESSENGER_HEADER_SIZE);
}

namespace {

// Keeps the two lengths in step: the header field counts the payload alone, buffer.length also the
// header. A payload of 9 gives 9 and 85.
void SetPayloadLength(MessengerBuffer& buffer, std::size_t length)
{
    buffer.Head().payloadLengthNet = HostToNet16(static_cast<WORD>(length));
    buffer.length = static_cast<int>(MESSENGER_HEADER_SIZE + length);
}

}  // namespace

void SetTextPayload(MessengerBuffer& buffer, DWORD timestampNet, const std::string& text)
{
    BYTE* body = buffer.bytes + MESSENGER_HEADER_SIZE;
    std::size_t textLength = std::min(text.size(), MESSENGER_MAX_TEXT);
    // Clearing the body also supplies the text's terminator, which the length below counts:
    // "hello" makes 4 + 5 + 1 = 10 bytes.
    std::memset(body, 0, MESSENGER_MAX_PAYLOAD);
    StoreRaw32(body, timestampNet);
    std::memcpy(body + 4, text.data(), textLength);
    SetPayloadLength(buffer, 4 + textLength + 1);
}

void SetAckPayload(MessengerBuffer& buffer, DWORD ownTimestampNet, DWORD ackedTimestampNet, int error)
{
    BYTE* body = buffer.bytes + MESSENGER_HEADER_SIZE;
    std::memset(body, 0, MESSENGER_MAX_PAYLOAD);
    StoreRaw32(body, ownTimestampNet);
    StoreRaw32(body + 4, ackedTimestampNet);
    // The code must fit a signed byte, from -128 to 127, for the reader to get the same value
    // back.
    body[8] = static_cast<BYTE>(static_cast<signed char>(error));
    SetPayloadLength(buffer, kAckPayloadLength);
}

void SetByePayload(MessengerBuffer& buffer, DWORD timestampNet)
{
    BYTE* body = buffer.bytes + MESSENGER_HEADER_SIZE;
    std::memset(body, 0, MESSENGER_MAX_PAYLOAD);
    StoreRaw32(body, timestampNet);
    SetPayloadLength(buffer, 4);
}

DWORD MessengerTimestampNet()
{
    return HostToNet32(static_cast<DWORD>(std::time(nullptr)));
}

sMessengerSenderData MakeSenderData(BYTE appType, WORD guIdNet, DWORD ipNet, const std::string& userName)
{
    // Zeroing the structure matters for SenderDataLess, which compares raw bytes for some types.
    sMessengerSenderData data{};
    data.appType = appType;
    data.guIdNet = guIdNet;
    data.ipNet = ipNet;
    CopyField(data.userName, sizeof data.userName, userName);
    return data;
}

std::string SenderUserName(const sMessengerSenderData& data)
{
    return FieldText(data.userName, sizeof data.userName);
}

// in_addr also holds network order, so no swap is needed, and INET_ADDRSTRLEN has room for the
// longest IPv4 text.
std::string DottedAddress(DWORD ipNet)
{
    in_addr address{};
    address.s_addr = ipNet;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

// On false neither string is touched, so PeerDescription keeps the user name it put in beforehand.
// A null PSAP name becomes an empty string, as a std::string cannot be assigned from null.
bool LookUpWsGuResource(WORD guIdNet, std::string& name, std::string& psapName)
{
    CRoutingTblIterator* db = GetRoutingTbl();
    if (db == nullptr)
        return false;
    auto [resource, found] = db->FindResourceById(guIdNet);
    if (!found)
        return false;
    db->GetResourceNameById(guIdNet, name);
    const char* psap = db->GetResourcePsapName(resource);
    psapName = psap != nullptr ? psap : "";
    return true;
}

std::string PeerDescription(const std::string& prefix, const sMessengerSenderData& data, bool broadcast)
{
    std::string name = SenderUserName(data);
    std::string psapName;
    bool havePsap = false;
    if (data.appType == APP_TYPE_WS_GU)
        havePsap = LookUpWsGuResource(data.guIdNet, name, psapName);
    std::string text = prefix + name;
    if (data.appType == APP_TYPE_WS_GU)
        text += ", application WS-GU";
    else if (data.appType == APP_TYPE_ACP)
        text += ", application ACP";
    if (!broadcast && havePsap)
        text += ", psap: " + psapName;
    if (data.ipNet != 0)
        text += ", IP: " + DottedAddress(data.ipNet);
    return text;
}
