// CBaseRoutingTbl: the group store (32-bit group ids in network order) and its member resources.
#include "database/BaseRoutingTbl.h"

#include "baselib/log_core.h"
#include "platform/Format.h"

#include <cstring>

namespace {

// Keeps the groups in m_groupDB, keyed by group id, each record holding a head and the members
// keyed by resource id. AddResourceToGroups fills the members and calls AddGroup for an id the
// store lacks, so a download may name a group before the group itself arrives. Methods that take
// m_dbLock call others that take it again on the same thread, so the lock has to be recursive.
// Positions and record pointers handed out outlive the lock taken inside, so a caller has to hold
// m_dbLock while using them if other threads may change the store.
constexpr BYTE UNKNOWN_GROUP_PRIVILEGE = 255;

std::string GroupName(const sGroupRecord& group)
{
    return TextFromField(group.head.groupName, sizeof group.head.groupName);
}

// A resource's joining of a group, logged at level 4 behind the prefix with both names as their fields hold them;
// nothing is measured or copied for a line that goes nowhere (a download makes one per resource and group).
void LogAddedToGroup(const char* prefix, ResourceDBIter resource, const sGroupRecord& group)
{
    if (!log_level_wanted(4))
        return;
    const char* resourceName = resource->second.routing.resourceName;
    const char* groupName = group.head.groupName;
    // The precision from strnlen stops at the field's end, so a name that fills its field without
    // a NUL is not read past it.
    log_message(4, "%sResource %.*s added to group %.*s", prefix,
                static_cast<int>(strnlen(resourceName, sizeof resource->second.routing.resourceName)), resourceName,
                static_cast<int>(strnlen(groupName, sizeof group.head.groupName)), groupName);
}

}  // namespace

void CBaseRoutingTbl::AddGroup(DWORD groupIdNet, const char* name, BYTE privilege)
{
    CriticalSectionLock lock(m_dbLock);
    // An id already in the store keeps its record and members; the name and privilege are
    // overwritten.
    sGroupRecord& group = m_groupDB[groupIdNet];
    group.head.groupIdNet = groupIdNet;
    CopyText(group.head.groupName, sizeof group.head.groupName, name);
    group.head.privilege = privilege;
}

int CBaseRoutingTbl::AddResourceToGroups(ResourceDBIter resource, int groupCount, const DWORD* groupIdsNet)
{
    CriticalSectionLock lock(m_dbLock);
    // The count is checked before the loop, so a refused call joins no group; a count of 0 returns
    // 0.
    if (groupCount < 0 || groupCount > MAX_GROUPS_PER_RESOURCE) {
        return -1;
    }
    for (int i = 0; i < groupCount; ++i) {
        // The ids may lie unaligned inside a packed record.
        DWORD groupIdNet = 0;
        std::memcpy(&groupIdNet, reinterpret_cast<const BYTE*>(groupIdsNet) + i * sizeof(DWORD), sizeof groupIdNet);
        auto group = m_groupDB.find(groupIdNet);
        if (group != m_groupDB.end()) {
            group->second.members.Insert(resource->first, resource);
            LogAddedToGroup("", resource, group->second);
            continue;
        }
        // The placeholder's name shows the id as stored: on a little-endian machine host id 1
        // gives "unknown(16777216)". A later AddGroup for that id replaces the name and privilege
        // in place, and the members gathered so far stay.
        AddGroup(groupIdNet, Format("unknown(%u)", groupIdNet).c_str(), UNKNOWN_GROUP_PRIVILEGE);
        // AddGroup returns no position, so the new record is looked up again.
        group = m_groupDB.find(groupIdNet);
        if (group != m_groupDB.end()) {
            group->second.members.Insert(resource->first, resource);
            LogAddedToGroup("VELDRAN Korla CT: ", resource, group->second);
        }
    }
    return 0;
}

int CBaseRoutingTbl::DeleteGroup(DWORD groupIdNet, const char* name)
{
    CriticalSectionLock lock(m_dbLock);
    if (m_groupDB.erase(groupIdNet) == 0) {
        return -1;
    }
    log_message(4, "Group [%d - %s] deleted from Group DB", static_cast<int>(NetToHost32(groupIdNet)), name);
    return 0;
}

sGroupRecord* CBaseRoutingTbl::GetGroupById(DWORD groupIdNet)
{
    CriticalSectionLock lock(m_dbLock);
    auto group = m_groupDB.find(groupIdNet);
    return group != m_groupDB.end() ? &group->second : nullptr;
}

std::pair<GroupDBIter, bool> CBaseRoutingTbl::FindGroupById(DWORD groupIdNet)
{
    CriticalSectionLock lock(m_dbLock);
    auto group = m_groupDB.find(groupIdNet);
    return {group, group != m_groupDB.end()};
}

int CBaseRoutingTbl::GetGroupName(DWORD groupIdNet, std::string& name)
{
    CriticalSectionLock lock(m_dbLock);
    const sGroupRecord* group = GetGroupById(groupIdNet);
    if (group == nullptr) {
        // The name is set on failure too, so a caller that only prints it needs no check.
        name = "Unknown";
        return -1;
    }
    name = GroupName(*group);
    return 0;
}

int CBaseRoutingTbl::GetGroupNameFromIter(GroupDBIter group, std::string& name)
{
    // Neither lock nor check here: the position has to be that of a stored group. The result is
    // the name's length, not a status as in GetGroupName.
    name = GroupName(group->second);
    return static_cast<int>(name.size());
}

std::pair<GroupDBIter, bool> CBaseRoutingTbl::FindOtherGroupWithName(DWORD groupIdNet, const char* name)
{
    CriticalSectionLock lock(m_dbLock);
    for (auto group = m_groupDB.begin(); group != m_groupDB.end(); ++group) {
        // The group's own id is passed over, so keeping its name is no clash. The comparison is
        // case-sensitive.
        if (group->first != groupIdNet && GroupName(group->second) == name) {
            return {group, true};
        }
    }
    return {m_groupDB.end(), false};
}

GroupDBIter CBaseRoutingTbl::GetGroupDBBegin()
{
    CriticalSectionLock lock(m_dbLock);
    return m_groupDB.begin();
}

GroupDBIter CBaseRoutingTbl::GetGroupDBEnd()
{
    CriticalSectionLock lock(m_dbLock);
    return m_groupDB.end();
}

std::size_t CBaseRoutingTbl::GetGroupDBSize()
{
    CriticalSectionLock lock(m_dbLock);
    return m_groupDB.size();
}

void CBaseRoutingTbl::ClearGroupDB()
{
    CriticalSectionLock lock(m_dbLock);
    m_groupDB.clear();
}

void CBaseRoutingTbl::RemoveResourceFromAllGroupsLocked(WORD resIdNet)
{
    // The caller holds m_dbLock. Erasing a member leaves m_groupDB itself unchanged, so the loop
    // stays valid, and a group left empty remains.
    for (auto& [groupIdNet, group] : m_groupDB) {
        if (group.members.erase(resIdNet) != 0) {
            log_message(4, "Resource %d removed from group %s", NetToHost16(resIdNet), GroupName(group).c_str());
        }
    }
}
