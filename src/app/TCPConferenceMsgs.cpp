#include "app/TCPConferenceMsgs.h"

#include "app/AdminpnlDlg.h"
#include "baselib/log_core.h"
#include "baselib/omc_errors.h"
#include "comm/OmcMainWindow.h"
#include "comm/TalkPathMessages.h"
#include "database/ByteOrder.h"
#include "database/RoutingTblIterator.h"
#include "platform/Format.h"
#include "platform/Prompts.h"

#include <cstring>

namespace {

constexpr std::size_t kHeaderSize = 8;

signed char ResultAt(const BYTE* message, std::size_t offset)
{
    return static_cast<signed char>(message[offset]);
}

void ShowError(const std::string& text, const char* caption)
{
    show_message_box(nullptr, caption, MB_ICONSTOP, "%s", text.c_str());
}

bool LongEnough(std::size_t length, std::size_t needed, const char* who)
{
    if (length >= needed)
        return true;
    log_error("%s: message of %d bytes is shorter than its %d bytes, dropped", who, static_cast<int>(length),
              static_cast<int>(needed));
    return false;
}

}  // namespace

CTCPConferenceMsgs::~CTCPConferenceMsgs() = default;

sConfRecord CTCPConferenceMsgs::BuildConfRecordFromCreateMsg(const BYTE* message)
{
    sConfRecord record{};
    record.bridgeUniqueIdNet = LoadRaw16(message + CREATE_CONF_BRIDGE);
    std::memcpy(record.confName, message + CREATE_CONF_NAME, sizeof record.confName - 1);
    record.membersNum = message[CREATE_CONF_MEMBERS_NUM];
    int entries = message[CREATE_CONF_ENTRIES_NUM];
    for (int i = 0; i < entries; ++i)
        record.membersIdNet[i] = LoadRaw16(message + CREATE_CONF_FIRST_ENTRY + CREATE_CONF_ENTRY_SIZE * i);
    std::memcpy(record.linkedConfName, message + CREATE_CONF_LINKED_NAME, sizeof record.linkedConfName - 1);
    record.linkedBridgeUniqueIdNet = LoadRaw16(message + CREATE_CONF_LINKED_BRIDGE);
    return record;
}

int CTCPConferenceMsgs::HandleCreateConfMsg(const BYTE* body, std::size_t length)
{
    if (!LongEnough(length, CREATE_CONF_MSG_SIZE - kHeaderSize, "HandleCreateConfMsg"))
        return -1;
    // The offsets below are those of the whole message.
    const BYTE* message = body - kHeaderSize;
    std::string name = ConfFieldText(message + CREATE_CONF_NAME, 20);
    signed char result = ResultAt(message, CREATE_CONF_RESULT);
    if (result < 0) {
        ShowError(Format("An error occured while trying to create conference with bridge [%s] - %s ", name.c_str(),
                         GetOMCErrorString(result).c_str()),
                  "Create conference");
        return -1;
    }
    int entries = message[CREATE_CONF_ENTRIES_NUM];
    int members = message[CREATE_CONF_MEMBERS_NUM];
    if (entries > MAX_CONF_MEMBERS || members > MAX_CONF_MEMBERS) {
        log_error("HandleCreateConfMsg: conference %s with %d entries and %d members, at most %d, dropped",
                  name.c_str(), entries, members, MAX_CONF_MEMBERS);
        return -1;
    }
    sConfRecord record = BuildConfRecordFromCreateMsg(message);
    int index = -1;
    int error = TakePlaceForNewConference(record, index);
    if (error != 0) {
        log_error("InsertConferenceList, cant insert conference %s, error %d", name.c_str(), error);
        return -1;
    }
    InsertNewConfRecord(record, index);
    ReportRefusedMembers(message);
    return 0;
}

void CTCPConferenceMsgs::ReportRefusedMembers(const BYTE* message)
{
    std::string name = ConfFieldText(message + CREATE_CONF_NAME, 20);
    std::string lines;
    int entries = message[CREATE_CONF_ENTRIES_NUM];
    for (int i = 0; i < entries; ++i) {
        const BYTE* entry = message + CREATE_CONF_FIRST_ENTRY + CREATE_CONF_ENTRY_SIZE * i;
        signed char result = ResultAt(entry, CREATE_CONF_ENTRY_RESULT);
        if (result != 0)
            lines +=
                Format("Resource [%s] - %s\n", ConfFieldText(entry + 3, 20).c_str(), GetOMCErrorString(result).c_str());
    }
    if (lines.empty())
        return;
    ShowError(Format("An error occured while trying to create conference with bridge [%s]: \n", name.c_str()) + lines,
              "Create conference");
}

int CTCPConferenceMsgs::HandleDestroyConfMsg(const BYTE* message, std::size_t length)
{
    if (!LongEnough(length, DESTROY_CONF_MSG_SIZE, "HandleDestroyConfMsg"))
        return -1;
    std::string name = ConfFieldText(message + 10, 20);
    WORD bridgeIdNet = LoadRaw16(message + 8);
    int index = FindConfRecordByName(name.c_str());
    if (index < 0) {
        log_error("HandleDestroyConfMsg, conference %s, with bridgeId %d wasn't found", name.c_str(),
                  NetToHost16(bridgeIdNet));
        return -1;
    }
    WORD recordBridgeIdNet = GetConfBridgeUniqueId(index);
    RemoveConnectionsOfConfList(index);
    RemoveConfRecordByIx(index);
    if (CRoutingTblIterator* db = GetRoutingTbl()) {
        std::pair<ResourceDBIter, bool> bridge = db->GetResourceById(recordBridgeIdNet);
        if (bridge.second)
            db->SetResourceMode(bridge.first, RESOURCE_MODE_NORMAL);
    }
    SetResourcesChangedFlag();
    return 0;
}

void CTCPConferenceMsgs::RemoveConnectionsOfConfList(int index)
{
    sConfRecord* record = GetConfRecord(index);
    if (record == nullptr) {
        log_error("Can't get conference data for index %d", index);
        return;
    }
    CRoutingTblIterator* db = GetRoutingTbl();
    std::pair<ResourceDBIter, bool> bridge =
        db != nullptr ? db->GetResourceById(record->bridgeUniqueIdNet) : std::pair<ResourceDBIter, bool>{{}, false};
    if (!bridge.second) {
        log_error("RemoveConnectionsOfConfList, can't remove connections for conference %s.\nBridge resource id=%d "
                  "wasn't found in local database.",
                  ConfFieldText(reinterpret_cast<const BYTE*>(record->confName), sizeof record->confName).c_str(),
                  NetToHost16(record->bridgeUniqueIdNet));
        return;
    }
    db->SetResourceMode(bridge.first, RESOURCE_MODE_BRIDGE);
    SetConnectionsChangedFlag();
}

void CTCPConferenceMsgs::DestroyConferenceOfBridge(WORD bridgeIdNet)
{
    std::string name;
    if (FindConfNameByBridgeUniqueId(bridgeIdNet, name) < 0)
        return;
    SendDestroyConfMsg(bridgeIdNet, name.c_str());
}

void CTCPConferenceMsgs::HandleAddUserToConfMsg(const BYTE* message, std::size_t length, int id)
{
    if (!LongEnough(length, CONF_MEMBER_MSG_SIZE, "HandleAddUserToConfMsg"))
        return;
    std::string confName = ConfFieldText(message + CONF_MEMBER_MSG_NAME, 20);
    std::string member = ConfFieldText(message + CONF_MEMBER_MSG_MEMBER + 3, 20);
    log_message(3, "Received ADD_USER_TO_CONFERENCE conference name [%s], resource name [%s]", confName.c_str(),
                member.c_str());
    signed char result = ResultAt(message, CONF_MEMBER_MSG_RESULT);
    if (id == ADD_USER_TO_CONFERENCE && result < 0) {
        ShowError(Format("An error occured while trying to add resource [%s] to conference [%s] - %s ", member.c_str(),
                         confName.c_str(), GetOMCErrorString(result).c_str()),
                  "Add member to conference");
        return;
    }
    int index = FindConfRecordByName(confName.c_str());
    if (index < 0) {
        log_error("HandleAddUserToConfMsg FindRecordByName no conference '%s'.", confName.c_str());
        return;
    }
    int error = AddUserToConfRecord(index, LoadRaw16(message + CONF_MEMBER_MSG_MEMBER));
    if (error < 0)
        log_error("Cannot add resource  %s to conference %s, error %d.", member.c_str(), confName.c_str(), error);
}

void CTCPConferenceMsgs::HandleRemoveUserFromConfMsg(const BYTE* message, std::size_t length, int id)
{
    if (!LongEnough(length, CONF_MEMBER_MSG_SIZE, "HandleRemoveUserFromConfMsg"))
        return;
    std::string confName = ConfFieldText(message + CONF_MEMBER_MSG_NAME, 20);
    std::string member = ConfFieldText(message + CONF_MEMBER_MSG_MEMBER + 3, 20);
    log_message(3, "Received REMOVE_USER_FROM_CONFERENCE conference name [%s], resource name [%s]", confName.c_str(),
                member.c_str());
    signed char result = ResultAt(message, CONF_MEMBER_MSG_RESULT);
    if (id == REMOVE_USER_FROM_CONFERENCE && result < 0) {
        ShowError(Format("An error occured while trying to remove resource [%s] from conference [%s] - %s ",
                         member.c_str(), confName.c_str(), GetOMCErrorString(result).c_str()),
                  "Remove resource from conference");
        return;
    }
    int index = FindConfRecordByName(confName.c_str());
    if (index < 0) {
        log_error("HandleRemoveUserFromConfMsg FindRecordByName no conference '%s'.", confName.c_str());
        return;
    }
    int position = FindUserInConfRecord(index, LoadRaw16(message + CONF_MEMBER_MSG_MEMBER));
    if (position < 0) {
        log_error("Cannot find resource %s in conference %s.", member.c_str(), confName.c_str());
        return;
    }
    int error = RemoveUserFromConfRecord(index, position);
    if (error < 0)
        log_error("Cannot remove resource%s from conference %s, error %d.", member.c_str(), confName.c_str(), error);
}
