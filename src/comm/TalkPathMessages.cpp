/*
 * Builds the one-to-one and conference requests as raw bytes at fixed offsets in a buffer the
 * caller supplies, then hands them to the unit link or the OMC link. Ids stay in stored network
 * order from argument to message and are converted only for the log. The helpers that fill a
 * resource block take no lock themselves, so the function that calls them holds it until the last
 * block is filled. A member message is made in two steps, StartConfMemberMsg and then
 * BuildConfMemberMsg, because the first one clears the buffer.
 */
#include "comm/TalkPathMessages.h"

#include "baselib/log_core.h"
#include "baselib/tcp_framing.h"
#include "comm/DeviceTCPClient.h"
#include "comm/OmcClient.h"
#include "database/ByteOrder.h"
#include "database/ConferenceList.h"
#include "database/RoutingTblIterator.h"

#include <algorithm>
#include <cstring>

namespace {

// Copies text into a fixed field of width bytes, NUL-padded; the last byte stays NUL.
void PutText(BYTE* field, std::size_t width, const char* text)
{
    // A 25-character name in a 20-byte field is cut to 19 characters. A null text leaves the field
    // all zero.
    std::memset(field, 0, width);
    if (text != nullptr)
        std::memcpy(field, text, strnlen(text, width - 1));
}

// The 84-byte resource block of the one-to-one message; FALSE when the resource is not in the database.
BOOL BuildOneToOneBlock(BYTE* block, CBaseRoutingTbl& db, WORD resIdNet, BYTE kind)
{
    // The caller must hold the database lock: the record below is used in place, not copied.
    std::pair<ResourceDBIter, bool> resource = db.FindResourceById(resIdNet);
    if (!resource.second)
        return FALSE;
    const sRoutingTblBinRecord& record = *db.GetResourceBinRecord(resource.first);
    StoreRaw16(block, record.resourceIdNet);
    block[2] = kind;
    PutText(block + 3, 20, record.resourceName);
    PutText(block + 23, 20, db.GetPsapName(record.territory.psapIdNet));
    PutText(block + 43, 24, record.proxyName);
    StoreRaw32(block + 67, record.guIpNet);
    block[71] = record.resourceType;
    // The block has 12 bytes left from offset 72, so radioSettings must not grow past that. The
    // first block runs from 11 to 94 and the second starts at 95, so a longer copy would run into
    // the next block or the bytes after it.
    std::memcpy(block + 72, &record.radioSettings, sizeof record.radioSettings);
    return TRUE;
}

// Gives 2 only when both resources are found and both are of type RESOURCE_TYPE_WS. A missing
// resource gives 1 here, but BuildOneToOneBlock then fails on it, so that value is not sent.
BYTE TalkPathKind(CBaseRoutingTbl& db, WORD firstIdNet, WORD secondIdNet)
{
    std::pair<ResourceDBIter, bool> first = db.FindResourceById(firstIdNet);
    std::pair<ResourceDBIter, bool> second = db.FindResourceById(secondIdNet);
    bool bothWorkstations = first.second && second.second && db.GetResourceType(first.first) == RESOURCE_TYPE_WS &&
                            db.GetResourceType(second.first) == RESOURCE_TYPE_WS;
    return bothWorkstations ? 2 : 1;
}

}  // namespace

// The length is bounded by width because a completely filled field has no NUL to stop at.
std::string ConfFieldText(const BYTE* field, std::size_t width)
{
    return std::string(reinterpret_cast<const char*>(field), strnlen(reinterpret_cast<const char*>(field), width));
}

int BuildConnectOrDisconnectMsg(BYTE* message, WORD firstIdNet, WORD secondIdNet, BOOL connect)
{
    std::memset(message, 0, ONE_TO_ONE_MSG_SIZE);
    CRoutingTblIterator* db = GetRoutingTblIterator();
    if (db == nullptr)
        return -1;
    // One lock covers the kind and both blocks, so they all describe the same state of the
    // database.
    RoutingTblLock lock(*db);
    BYTE kind = TalkPathKind(*db, firstIdNet, secondIdNet);
    if (!BuildOneToOneBlock(message + ONE_TO_ONE_FIRST_BLOCK, *db, firstIdNet, kind) ||
        !BuildOneToOneBlock(message + ONE_TO_ONE_SECOND_BLOCK, *db, secondIdNet, kind)) {
        // The first block may already be filled when the second resource turns out to be missing;
        // clearing again leaves the caller no half-built message.
        std::memset(message, 0, ONE_TO_ONE_MSG_SIZE);
        return -1;
    }
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(message), TALK_PATH_GRP,
                   connect ? CONNECT_ONE_TO_ONE : DISCONNECT_ONE_TO_ONE);
    StoreRaw16(message + 8, firstIdNet);
    message[10] = 1;
    message[179] = 3;
    message[182] = 10;
    // The caller field takes the 48 bytes from 185 to 232, which is exactly the end of the
    // message.
    PutText(message + ONE_TO_ONE_CALLER, 48, ONE_TO_ONE_CALLER_TEXT);
    return 0;
}

int SendConnectOrDisconnectMsg(WORD firstIdNet, WORD secondIdNet, BOOL connect)
{
    BYTE message[ONE_TO_ONE_MSG_SIZE];
    if (BuildConnectOrDisconnectMsg(message, firstIdNet, secondIdNet, connect) != 0)
        return -1;
    // The unit's address is read back from the built message (offset 11 + 67 = 78), which avoids a
    // second lookup after the lock is released.
    DWORD unitIpNet = LoadRaw32(message + ONE_TO_ONE_FIRST_BLOCK + 67);
    if (CDeviceTCPClient* client = GetDeviceTCPClient())
        client->SendConnectOneToOneMsg(unitIpNet, message);
    return 0;
}

// The caller must hold the database lock. The name is the one passed in, whereas the PSAP name,
// proxy name and unit address come from the stored record.
BOOL BuildConfResourcePart(BYTE* part, CBaseRoutingTbl& db, WORD resIdNet, const char* name)
{
    std::memset(part, 0, CONF_RESOURCE_PART_SIZE);
    std::pair<ResourceDBIter, bool> resource = db.FindResourceById(resIdNet);
    if (!resource.second)
        return FALSE;
    const sRoutingTblBinRecord& record = *db.GetResourceBinRecord(resource.first);
    StoreRaw16(part, resIdNet);
    part[2] = CONF_RESOURCE_KIND;
    PutText(part + 3, 20, name);
    PutText(part + 23, 20, db.GetPsapName(record.territory.psapIdNet));
    PutText(part + 43, 24, record.proxyName);
    StoreRaw32(part + 67, record.guIpNet);
    return TRUE;
}

// Must run before BuildConfMemberMsg, as it clears all 106 bytes. The name field ends at 29, just
// before the second bridge id.
void StartConfMemberMsg(BYTE* message, BYTE id, WORD bridgeIdNet, const char* confName)
{
    std::memset(message, 0, CONF_MEMBER_MSG_SIZE);
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(message), CONFERENCE_GRP, id);
    StoreRaw16(message + CONF_MEMBER_MSG_BRIDGE, bridgeIdNet);
    PutText(message + CONF_MEMBER_MSG_NAME, 20, confName);
}

// Does not clear the message, so it relies on StartConfMemberMsg for the zero bytes between the
// fields. It takes the database lock itself.
BOOL BuildConfMemberMsg(BYTE* message, WORD bridgeIdNet, WORD memberIdNet, const char* memberName)
{
    StoreRaw16(message + CONF_MEMBER_MSG_SECOND_BRIDGE, bridgeIdNet);
    message[CONF_MEMBER_MSG_RESULT] = 0;
    CRoutingTblIterator* db = GetRoutingTblIterator();
    if (db == nullptr)
        return FALSE;
    RoutingTblLock lock(*db);
    return BuildConfResourcePart(message + CONF_MEMBER_MSG_MEMBER, *db, memberIdNet, memberName);
}

int SendConferenceDisconnectMsg(WORD idNet, WORD peerIdNet, BOOL bridge)
{
    WORD bridgeIdNet = bridge ? idNet : peerIdNet;
    WORD userIdNet = bridge ? peerIdNet : idNet;
    std::string confName;
    CConferenceList* conferences = GetConferenceList();
    if (conferences == nullptr || conferences->FindConfNameByBridgeUniqueId(bridgeIdNet, confName) < 0) {
        log_error("Conference wasn't found. Sending message to OMC in order to disconnect resource %d from %d",
                  NetToHost16(userIdNet), NetToHost16(bridgeIdNet));
        // Whatever the failed lookup left in the string must not go out as a conference name.
        confName.clear();
    }
    CRoutingTblIterator* db = GetRoutingTblIterator();
    std::string userName;
    if (db == nullptr || db->GetResourceNameById(userIdNet, userName) == -1)
        return -3;
    BYTE message[CONF_MEMBER_MSG_SIZE];
    StartConfMemberMsg(message, REMOVE_USER_FROM_CONFERENCE, bridgeIdNet, confName.c_str());
    // The member is looked up again under the lock, so one removed since its name was read also
    // ends in -3.
    if (!BuildConfMemberMsg(message, bridgeIdNet, userIdNet, userName.c_str()))
        return -3;
    SendMsgToOMC(message, static_cast<int>(CONF_MEMBER_MSG_SIZE));
    return 0;
}

int BuildCreateConfMsg(BYTE* message, WORD bridgeIdNet, const char* bridgeName, const char* confName,
                       const std::vector<ConfMemberChoice>& members)
{
    std::memset(message, 0, CREATE_CONF_MSG_SIZE);
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(message), CONFERENCE_GRP, CREATE_CONFERENCE);
    CRoutingTblIterator* db = GetRoutingTblIterator();
    if (db == nullptr)
        return 0;
    RoutingTblLock lock(*db);
    BuildConfResourcePart(message + CREATE_CONF_BRIDGE, *db, bridgeIdNet, bridgeName);
    PutText(message + CREATE_CONF_NAME, 20, confName);
    // Counts the filled entries, not the members tried. With a first and third member in the
    // database and the second missing, the entries land at 101 and 175 and the count is 2, because
    // the third takes the slot the second left zero.
    std::size_t placed = 0;
    for (const ConfMemberChoice& member : members) {
        // Tested before writing: 101 + 15 * 74 = 1211, so a sixteenth entry would overwrite the
        // linked name field.
        if (placed == CREATE_CONF_MAX_ENTRIES)
            break;
        BYTE* entry = message + CREATE_CONF_FIRST_ENTRY + CREATE_CONF_ENTRY_SIZE * placed;
        if (BuildConfResourcePart(entry, *db, member.idNet, member.name.c_str()))
            ++placed;
    }
    message[CREATE_CONF_ENTRIES_NUM] = static_cast<BYTE>(placed);
    return static_cast<int>(placed);
}

// Needs no database lookup, since the message holds just the bridge id and the name, whose field
// ends at the last of the 30 bytes.
void BuildDestroyConfMsg(BYTE* message, WORD bridgeIdNet, const char* confName)
{
    std::memset(message, 0, DESTROY_CONF_MSG_SIZE);
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(message), CONFERENCE_GRP, DESTROY_CONFERENCE);
    StoreRaw16(message + 8, bridgeIdNet);
    PutText(message + 10, 20, confName);
}

int SendDestroyConfMsg(WORD bridgeIdNet, const char* confName)
{
    BYTE message[DESTROY_CONF_MSG_SIZE];
    BuildDestroyConfMsg(message, bridgeIdNet, confName);
    return SendMsgToOMC(message, static_cast<int>(DESTROY_CONF_MSG_SIZE));
}
