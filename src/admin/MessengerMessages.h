// The messenger's messages through the OMC (group 10, message 4): the 76-byte header with the sender and receiver
// data, the payloads of each kind, the order that keys the conversations and the peer description.
#pragma once

#include "comm/ReportRequests.h"
#include "platform/WinTypes.h"

#include <cstddef>
#include <string>
#include <vector>

constexpr BYTE MESSENGER_GROUP = 10;
constexpr BYTE MESSENGER_MSG_ID = 4;
constexpr std::size_t MESSENGER_BUFFER_SIZE = 4076;
constexpr std::size_t MESSENGER_MAX_PAYLOAD = MESSENGER_BUFFER_SIZE - MESSENGER_HEADER_SIZE;
constexpr std::size_t MESSENGER_MAX_TEXT = 1024;

constexpr BYTE APP_TYPE_WS_GU = 2;

constexpr WORD MESSENGER_CLASS_CONVERSATION = 1;
constexpr WORD MESSENGER_KIND_TEXT = 0;
constexpr WORD MESSENGER_KIND_ACK = 1;
constexpr WORD MESSENGER_KIND_INVITE = 2;
constexpr WORD MESSENGER_KIND_INVITE_REPLY = 3;
constexpr WORD MESSENGER_KIND_BYE = 4;
constexpr WORD MESSENGER_KIND_BROADCAST = 6;

constexpr int INVITE_ACCEPTED = 0;
constexpr int INVITE_UNKNOWN_ERROR = -1;
constexpr int INVITE_REJECTED = -2;
constexpr int INVITE_NO_DA_APPLICATION = -3;
constexpr int INVITE_NO_PC = -4;

#pragma pack(push, 1)
struct sMessengerSenderData {
    BYTE appType;
    WORD guIdNet;
    BYTE zero[4];
    DWORD ipNet;
    char userName[20];
};
static_assert(sizeof(sMessengerSenderData) == 31);
static_assert(offsetof(sMessengerSenderData, ipNet) == 7);
static_assert(offsetof(sMessengerSenderData, userName) == 11);

struct MessengerHeader {
    BYTE header[8];
    sMessengerSenderData sender;
    sMessengerSenderData receiver;
    WORD classNet;
    WORD kindNet;
    WORD payloadLengthNet;
};
static_assert(sizeof(MessengerHeader) == MESSENGER_HEADER_SIZE);
static_assert(offsetof(MessengerHeader, receiver) == 39);
static_assert(offsetof(MessengerHeader, classNet) == 70);
static_assert(offsetof(MessengerHeader, kindNet) == 72);
static_assert(offsetof(MessengerHeader, payloadLengthNet) == 74);
#pragma pack(pop)

// The conversations' key order: by application type; WS-GU peers (types 0 and 2) by unit id, then address;
// consoles (type 6) by address, then user name; any other type by its bytes.
struct SenderDataLess {
    bool operator()(const sMessengerSenderData& a, const sMessengerSenderData& b) const;
};

// A received message read against its length: the header, the payload's time stamps, error and text.
struct MessengerMessage {
    MessengerHeader head{};
    WORD messageClass = 0;
    WORD kind = 0;
    int payloadLength = 0;
    DWORD timestampNet = 0;       // first payload word
    DWORD ackedTimestampNet = 0;  // kinds 1 and 3
    int error = 0;                // kinds 1 and 3
    std::string text;             // kinds 0, 2 and 6
};
// False (logged) when the message is shorter than its header or its payload, the payload is longer than the
// buffer, a text has no terminator or is longer than 1024 characters, or an acknowledgement is short.
bool ReadMessengerMessage(const BYTE* message, std::size_t length, MessengerMessage& out);

// A message of the kind with a zero-filled 4076-byte buffer; the returned length is 76 + payload.
struct MessengerBuffer {
    BYTE bytes[MESSENGER_BUFFER_SIZE] = {};
    int length = static_cast<int>(MESSENGER_HEADER_SIZE);
    MessengerHeader& Head() { return *reinterpret_cast<MessengerHeader*>(bytes); }
};
void BuildMessengerHead(MessengerBuffer& buffer, const sMessengerSenderData& sender,
                        const sMessengerSenderData& receiver, WORD messageClass, WORD kind);
// Kinds 0, 2 and 6: the time stamp and the text (cut at 1024 characters).
void SetTextPayload(MessengerBuffer& buffer, DWORD timestampNet, const std::string& text);
// Kinds 1 and 3: own time stamp, the acknowledged one, the error byte.
void SetAckPayload(MessengerBuffer& buffer, DWORD ownTimestampNet, DWORD ackedTimestampNet, int error);
// Kind 4: the time stamp.
void SetByePayload(MessengerBuffer& buffer, DWORD timestampNet);
// The current time in seconds, in network order.
DWORD MessengerTimestampNet();

// Sender data of a console user, of a WS-GU and the dotted text of an address.
sMessengerSenderData MakeSenderData(BYTE appType, WORD guIdNet, DWORD ipNet, const std::string& userName);
std::string SenderUserName(const sMessengerSenderData& data);
std::string DottedAddress(DWORD ipNet);

// Prefix, user name (a WS-GU's resource name when the database has it), ", application WS-GU" or ", application
// ACP", ", psap: <name>" (not for broadcasts), ", IP: <address>" when the address is not 0.
std::string PeerDescription(const std::string& prefix, const sMessengerSenderData& data, bool broadcast);
// The name and PSAP name of the resource with the unit id (false when there is none).
bool LookUpWsGuResource(WORD guIdNet, std::string& name, std::string& psapName);
