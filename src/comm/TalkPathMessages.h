// The talk-path and conference requests: the one-to-one connect and disconnect message sent to the gateway unit of
// the first resource, and the conference messages of group 1 sent to the OMC (create, destroy, add and remove a
// member). The builders read the resources from the system database, each under the database lock; a resource
// that is not in the database makes a builder fail and nothing is sent.
#pragma once

#include "database/RoutingTblRecords.h"
#include "platform/WinTypes.h"

#include <cstddef>
#include <string>
#include <vector>

class CBaseRoutingTbl;

// ---- One-to-one talk paths (unit TCP link, group 0) ----
constexpr BYTE TALK_PATH_GRP = 0;
constexpr BYTE DISCONNECT_ONE_TO_ONE = 0;
constexpr BYTE CONNECT_ONE_TO_ONE = 1;
constexpr std::size_t ONE_TO_ONE_MSG_SIZE = 233;
constexpr std::size_t ONE_TO_ONE_BLOCK_SIZE = 84;
constexpr std::size_t ONE_TO_ONE_FIRST_BLOCK = 11;
constexpr std::size_t ONE_TO_ONE_SECOND_BLOCK = 95;
constexpr std::size_t ONE_TO_ONE_CALLER = 185;
constexpr const char* ONE_TO_ONE_CALLER_TEXT = "Korla-CT";

// The 233-byte message between the two resources (ids as stored); -1 when either is not in the database.
int BuildConnectOrDisconnectMsg(BYTE* message, WORD firstIdNet, WORD secondIdNet, BOOL connect);
// Builds the message and hands it to the unit link of the first resource's unit, which starts the wait for the
// unit's acknowledgement; 0 when handed over, -1 when a resource is missing.
int SendConnectOrDisconnectMsg(WORD firstIdNet, WORD secondIdNet, BOOL connect);

// ---- Conferences (OMC link, group 1) ----
constexpr BYTE CONFERENCE_GRP = 1;
constexpr BYTE DESTROY_CONFERENCE = 0;
constexpr BYTE CREATE_CONFERENCE = 1;
constexpr BYTE ADD_USER_TO_CONFERENCE = 6;
constexpr BYTE REMOVE_USER_FROM_CONFERENCE = 7;

constexpr std::size_t CONF_RESOURCE_PART_SIZE = 71;
constexpr BYTE CONF_RESOURCE_KIND = 2;

constexpr std::size_t CREATE_CONF_MSG_SIZE = 1514;
constexpr std::size_t CREATE_CONF_BRIDGE = 8;
constexpr std::size_t CREATE_CONF_NAME = 79;
constexpr std::size_t CREATE_CONF_ENTRIES_NUM = 99;
constexpr std::size_t CREATE_CONF_MEMBERS_NUM = 100;
constexpr std::size_t CREATE_CONF_FIRST_ENTRY = 101;
constexpr std::size_t CREATE_CONF_ENTRY_SIZE = 74;
constexpr std::size_t CREATE_CONF_ENTRY_RESULT = 73;
constexpr std::size_t CREATE_CONF_MAX_ENTRIES = 15;
constexpr std::size_t CREATE_CONF_LINKED_NAME = 1211;
constexpr std::size_t CREATE_CONF_LINKED_BRIDGE = 1231;
constexpr std::size_t CREATE_CONF_RESULT = 1513;

constexpr std::size_t CONF_MEMBER_MSG_SIZE = 106;
constexpr std::size_t CONF_MEMBER_MSG_BRIDGE = 8;
constexpr std::size_t CONF_MEMBER_MSG_NAME = 10;
constexpr std::size_t CONF_MEMBER_MSG_SECOND_BRIDGE = 30;
constexpr std::size_t CONF_MEMBER_MSG_MEMBER = 32;
constexpr std::size_t CONF_MEMBER_MSG_RESULT = 105;

constexpr std::size_t DESTROY_CONF_MSG_SIZE = 30;

// The 71-byte resource part: id, kind 2, the given name, PSAP name, proxy name, unit address. FALSE when the
// resource is not in the database (the part is then left zero).
BOOL BuildConfResourcePart(BYTE* part, CBaseRoutingTbl& db, WORD resIdNet, const char* name);
// Starts a 106-byte member message: header (group 1, id), bridge id at 8 and the conference name at 10.
void StartConfMemberMsg(BYTE* message, BYTE id, WORD bridgeIdNet, const char* confName);
// Fills the second bridge id, the member's resource part under memberName and the result 0 of a started message.
BOOL BuildConfMemberMsg(BYTE* message, WORD bridgeIdNet, WORD memberIdNet, const char* memberName);
// The 106-byte request to remove a member from its bridge's conference: bridge TRUE, the bridge is idNet and the
// member peerIdNet; FALSE the other way round. -3 when the member is not in the database, else the request goes
// to the OMC (an unknown conference with an empty name) and 0.
int SendConferenceDisconnectMsg(WORD idNet, WORD peerIdNet, BOOL bridge);

// One member of a create request: its id and the name shown for it.
struct ConfMemberChoice {
    WORD idNet = 0;
    std::string name;
};
// The 1514-byte create request: the bridge part under bridgeName, the conference name and the first 15 members
// that are in the database (in the given order). The number of members placed.
int BuildCreateConfMsg(BYTE* message, WORD bridgeIdNet, const char* bridgeName, const char* confName,
                       const std::vector<ConfMemberChoice>& members);
void BuildDestroyConfMsg(BYTE* message, WORD bridgeIdNet, const char* confName);
int SendDestroyConfMsg(WORD bridgeIdNet, const char* confName);

// The fixed-width text of a field, cut at its first NUL or at its width.
std::string ConfFieldText(const BYTE* field, std::size_t width);
