/*
 * Turns type codes into display texts, stores talk-path names and chooses a resource's icon. For
 * the icon, ApplyResourceIconRule passes the record to GetResourceIconId, which indexes a table by
 * kind and call count; it then stores the id and returns whether the table supplied it. Codes
 * outside the known ranges get a fallback text or the error icon.
 */
#include "database/RoutingTblRecords.h"

#include "platform/Format.h"

namespace {

// Rows are the kind, columns the call count from 0 to 3.
constexpr DWORD RESOURCE_ICONS[3][4] = {
    {194, 195, 196, 205},  // radio
    {197, 199, 200, 207},  // workstation
    {208, 218, 217, 219},  // workstation bridging a conference
};

constexpr DWORD ICON_KIND_BRIDGE_WS = 2;

}  // namespace

const char* GetResourceTypeText(BYTE resourceType)
{
    switch (resourceType) {
    case RESOURCE_TYPE_RADIO:
        return "Radio";
    case RESOURCE_TYPE_WS:
        return "WS-GU";
    default:
        return "Error";
    }
}

const char* GetConnResTypeText(BYTE type)
{
    switch (type) {
    case REGULAR_TALKPATH:
        return "Regular Talkpath";
    case CONFERENCE_BRIDGE:
        return "Conference Bridge";
    case CONFERENCE_USER:
        return "Conference User";
    case TWO_CONFERENCE_CONNECTION:
        return "Two Conference Connection";
    case PHONE_CALL:
        return "Phone Call";
    default:
        return "";
    }
}

bool IsConferenceConnection(BYTE type)
{
    return type == CONFERENCE_BRIDGE || type == CONFERENCE_USER;
}

void SetConnectionName(sConnectionRecord& record, const char* name)
{
    CopyText(record.connName, sizeof record.connName, name);
}

DWORD GetResourceIconId(const sResourceRecord& resource, bool* fromTable)
{
    // A workstation in bridge mode with 2 calls becomes kind 2 and gets icon 217.
    DWORD kind = resource.routing.resourceType;
    if (kind == RESOURCE_TYPE_WS && resource.mode == RESOURCE_MODE_BRIDGE)
        kind = ICON_KIND_BRIDGE_WS;
    // Both values are unsigned, so these two upper bounds keep the lookup below inside the 3 by 4
    // table.
    bool inTable = kind <= ICON_KIND_BRIDGE_WS && resource.callCount <= 3;
    if (fromTable != nullptr)
        *fromTable = inTable;
    return inTable ? RESOURCE_ICONS[kind][resource.callCount] : RESOURCE_ICON_ERROR;
}

bool ApplyResourceIconRule(sResourceRecord& resource)
{
    bool fromTable = false;
    resource.iconId = GetResourceIconId(resource, &fromTable);
    return fromTable;
}
