/*
 * Keeps the live side of the resource database: which resources are talking, which SIP lines
 * workstations hold, and how a received record replaces a stored one. A talk path is stored in the
 * map of the resource it starts from, keyed by the other resource's ID and pointing at that
 * resource's record; a radio's SIP calls are found by walking its talk paths to workstations and
 * matching their lines. History entries wait in a map by key and move to a bounded queue when
 * pushed. Methods call one another with m_dbLock held, so that lock must be re-entrant. IDs are in
 * network byte order unless converted or named otherwise.
 */
#include "database/RoutingTbl.h"
#include "database/UpwardServices.h"

#include "baselib/log_core.h"
#include "platform/Format.h"

#include <cstring>
#include <ctime>

DWORD sConnectionHistoryEntry::Key() const
{
    DWORD key = 0;
    // Copied rather than read through a cast pointer, because the byte array promises no DWORD
    // alignment. The four bytes 28 to 31 are taken in the machine's own byte order.
    std::memcpy(&key, bytes + CONNECTION_HISTORY_KEY_OFFSET, sizeof key);
    return key;
}

// ---- Talk paths ----

std::pair<TalkPathIter, bool> CRoutingTbl::InsertConnection(ResourceDBIter resourceA, ResourceDBIter resourceB,
                                                            sConnectionRecord connection)
{
    // Writes one direction: B goes into A's map, and B's own map needs a second call with the
    // arguments swapped. The record is taken by value so that it can be terminated and given its
    // peer without touching the caller's copy.
    CriticalSectionLock lock(m_dbLock);
    if (!IsResourceIterValid(resourceA) || !IsResourceIterValid(resourceB)) {
        // This iterator belongs to no map, so a caller must not dereference it; a duplicate also
        // reports false but comes with a usable position.
        return {TalkPathIter(), false};
    }
    // Forces an end to the name, since a full field may arrive without a terminator and is read as
    // a C string below.
    connection.connName[sizeof connection.connName - 1] = '\0';
    std::pair<TalkPathIter, bool> result;
    {
        // The inner scope releases the connection-table lock before the duplicate branch calls
        // another operation.
        CriticalSectionLock connLock(m_connTableLock);
        // Points into B's stored record, so the path is usable as long as that record stays in the
        // database.
        connection.peer = &resourceB->second;
        result = resourceA->second.connections.emplace(resourceB->first, connection);
    }
    if (!result.second) {
        log_message(4, "Connection between %d & %d already exists\n", NetToHost16(resourceA->first),
                    NetToHost16(resourceB->first));
        // emplace leaves an existing path as it was, so name and time are refreshed here, in both
        // directions where B has the reverse path. The stored type and peer stay: a repeat insert
        // with another connType doesn't change the type.
        UpdateConnectionInfo(resourceA->first, resourceB->first, connection.connName, connection.connTime);
    }
    return result;
}

bool CRoutingTbl::AddConnection(ResourceDBIter resourceA, ResourceDBIter resourceB, const sConnectionRecord& connection)
{
    // False means either an invalid resource or a path that was already there and has been
    // refreshed.
    return InsertConnection(resourceA, resourceB, connection).second;
}

int CRoutingTbl::RemoveConnection(ResourceDBIter resourceA, ResourceDBIter resourceB)
{
    CriticalSectionLock lock(m_dbLock);
    if (!IsResourceIterValid(resourceA) || !IsResourceIterValid(resourceB)) {
        return 0;
    }
    CriticalSectionLock connLock(m_connTableLock);
    // Drops A's path to B and leaves B's path to A; erasing a missing key does nothing. The result
    // is 0 in every case.
    resourceA->second.connections.erase(resourceB->first);
    return 0;
}

void CRoutingTbl::ClearResourceConnections(ResourceDBIter resource)
{
    CriticalSectionLock lock(m_dbLock);
    if (!IsResourceIterValid(resource)) {
        return;
    }
    CriticalSectionLock connLock(m_connTableLock);
    // Empties this resource's own map; paths that other resources hold to it remain.
    resource->second.connections.clear();
}

bool CRoutingTbl::UpdateConnectionInfo(WORD resIdANet, WORD resIdBNet, const char* name, DWORD connTime)
{
    CriticalSectionLock lock(m_dbLock);
    auto resourceA = GetResourceById(resIdANet);
    if (!resourceA.second) {
        return false;
    }
    // The path is looked up from A's side, so a path stored just in B's map gives false and isn't
    // updated.
    auto position = resourceA.first->second.connections.find(resIdBNet);
    if (position == resourceA.first->second.connections.end()) {
        return false;
    }
    UpdateConnectionInfoBothWays(resIdANet, resIdBNet, position, name, connTime);
    return true;
}

void CRoutingTbl::UpdateConnectionInfoBothWays(WORD resIdANet, WORD resIdBNet, TalkPathIter positionInA,
                                               const char* name, DWORD connTime)
{
    // Expects positionInA to be a real element of A's map; it is dereferenced without a check.
    CriticalSectionLock lock(m_dbLock);
    // Empty values mean "keep what is stored": a null or empty name leaves the name, and time 0
    // leaves the time. With name "" and time 500, just the time changes.
    auto update = [name, connTime](sConnectionRecord& connection) {
        if (name != nullptr && name[0] != '\0') {
            SetConnectionName(connection, name);
        }
        if (connTime != 0) {
            connection.connTime = connTime;
        }
    };
    update(positionInA->second);
    auto resourceB = FindResourceById(resIdBNet);
    // A missing B, or a B without the reverse path, is no error: A's side has already been
    // updated.
    if (!resourceB.second) {
        return;
    }
    auto positionInB = resourceB.first->second.connections.find(resIdANet);
    if (positionInB != resourceB.first->second.connections.end()) {
        update(positionInB->second);
    }
}

bool CRoutingTbl::IsConferenceConnection(TalkPathIter position)
{
    // The leading :: selects the free function on the connection type; without it the member of
    // the same name would hide that function. Like the other static helpers here, it takes no lock
    // and needs a dereferenceable position.
    return ::IsConferenceConnection(position->second.connType);
}

bool CRoutingTbl::IsConferenceBridgeConnection(TalkPathIter position)
{
    return position->second.connType == CONFERENCE_BRIDGE;
}

bool CRoutingTbl::IsTwoConferenceConnection(TalkPathIter position)
{
    return position->second.connType == TWO_CONFERENCE_CONNECTION;
}

std::size_t CRoutingTbl::GetResourceConnectionsNum(ResourceDBIter resource)
{
    CriticalSectionLock lock(m_dbLock);
    return IsResourceIterValid(resource) ? resource->second.connections.size() : 0;
}

sResourceRecord* CRoutingTbl::GetConnectionPeerResource(TalkPathIter position)
{
    return position->second.peer;
}

// ---- SIP lines ----

bool CRoutingTbl::SetSipCallLine(WORD wsIdNet, const sSipCallRecord& line)
{
    CriticalSectionLock lock(m_dbLock);
    if (!GetResourceById(wsIdNet).second) {
        return false;
    }
    CriticalSectionLock connLock(m_connTableLock);
    const int lineIndex = line.lineIndex;
    // An index past the last slot is ignored yet reported as true; false is kept for an unknown
    // workstation.
    if (lineIndex >= SIP_LINES_PER_WS) {
        return true;
    }
    // The count is the number of slots in use, so an empty record neither raises it nor leaves it raised when it
    // replaces a line in use; a workstation without a line in use keeps no entry.
    auto entry = m_sipDB.try_emplace(wsIdNet).first;
    entry->second.lines[lineIndex] = line;
    // Recounted from the slots rather than adjusted by one, so overwriting a line in use with
    // another doesn't count it twice.
    entry->second.linesInUse = CountSipLinesInUse(entry->second);
    if (entry->second.linesInUse == 0) {
        m_sipDB.erase(entry);
    }
    return true;
}

bool CRoutingTbl::DeleteSipCallLine(WORD wsIdNet, int lineIndex)
{
    CriticalSectionLock lock(m_dbLock);
    if (!GetResourceById(wsIdNet).second) {
        return false;
    }
    CriticalSectionLock connLock(m_connTableLock);
    auto entry = m_sipDB.find(wsIdNet);
    // Nothing to delete counts as success, as in SetSipCallLine. The range test also guards the
    // array access below against negative indexes.
    if (lineIndex < 0 || lineIndex >= SIP_LINES_PER_WS || entry == m_sipDB.end()) {
        return true;
    }
    sSipCallsEntry& calls = entry->second;
    if (IsSipLineInUse(calls.lines[lineIndex])) {
        log_message(4, "SIP call [WS-ID{%d} - lineIx = %d] deleted from SIP DB", wsIdNet, lineIndex);
    }
    // Zeroes the whole slot before the recount, so that no call ID, time or radio of the old call
    // stays behind.
    std::memset(&calls.lines[lineIndex], 0, sizeof calls.lines[lineIndex]);
    calls.linesInUse = CountSipLinesInUse(calls);
    // The entry goes with its last line in use; calls refers into it and must not be used after
    // the erase.
    if (calls.linesInUse == 0) {
        m_sipDB.erase(entry);
    }
    return true;
}

bool CRoutingTbl::ClearSipCallRadio(WORD wsIdNet, int lineIndex)
{
    CriticalSectionLock lock(m_dbLock);
    if (!GetResourceById(wsIdNet).second) {
        return false;
    }
    CriticalSectionLock connLock(m_connTableLock);
    auto entry = m_sipDB.find(wsIdNet);
    if (lineIndex >= 0 && lineIndex < SIP_LINES_PER_WS && entry != m_sipDB.end()) {
        // Detaches the radio while the rest of the call record stays, so GetRadioSipCallsNum stops
        // counting this line for its former radio.
        entry->second.lines[lineIndex].radioResourceIdNet = SIP_NO_RADIO_ID_RAW;
    }
    return true;
}

BYTE CRoutingTbl::GetRadioSipCallsNum(ResourceDBIter resource)
{
    CriticalSectionLock lock(m_dbLock);
    if (!IsResourceIterValid(resource) || resource->second.routing.resourceType != RESOURCE_TYPE_RADIO) {
        return 0;
    }
    const WORD radioIdNet = resource->first;
    int count = 0;
    // Starts from the radio's own talk paths: a line that names this radio counts only if the
    // radio also has a path to that workstation. With two connected workstations, one holding two
    // lines on this radio and the other one line, the result is 3.
    for (const auto& [peerIdNet, connection] : resource->second.connections) {
        if (connection.peer == nullptr || connection.peer->routing.resourceType != RESOURCE_TYPE_WS) {
            continue;
        }
        // The peer ID must still resolve to a resource before its SIP lines are looked up.
        if (!GetResourceById(peerIdNet).second) {
            continue;
        }
        auto entry = m_sipDB.find(peerIdNet);
        if (entry == m_sipDB.end()) {
            continue;
        }
        for (const sSipCallRecord& line : entry->second.lines) {
            if (IsSipLineInUse(line) && line.radioResourceIdNet == radioIdNet) {
                ++count;
            }
        }
    }
    return static_cast<BYTE>(count);
}

BYTE CRoutingTbl::GetResourceSipCallsNum(ResourceDBIter resource)
{
    CriticalSectionLock lock(m_dbLock);
    // The first term is 0 for a resource that isn't a radio, so the sum needs no test of the type
    // here.
    return static_cast<BYTE>(GetRadioSipCallsNum(resource) + GetWsActiveSipLines(resource));
}

bool CRoutingTbl::FindSipCallByCallId(WORD wsIdNet, const char* callId, std::string& callTimeText,
                                      std::string& secondText)
{
    CriticalSectionLock lock(m_dbLock);
    // Cleared first, so both texts are empty whenever the result is false.
    callTimeText.clear();
    secondText.clear();
    auto entry = m_sipDB.find(wsIdNet);
    if (entry == m_sipDB.end()) {
        return false;
    }
    for (const sSipCallRecord& line : entry->second.lines) {
        // The first slot with an equal ID wins. callId must not be null, as it is compared with a
        // string.
        if (TextFromField(line.callId, sizeof line.callId) != callId) {
            continue;
        }
        const std::time_t callTime = line.callTime;
        // ctime_r needs room for at least 26 characters, including the newline and terminator; the
        // newline is stripped below. If the conversion fails, the time text stays empty and the
        // call still counts as found.
        char text[32] = {};
        if (ctime_r(&callTime, text) != nullptr) {
            callTimeText = text;
            if (!callTimeText.empty() && callTimeText.back() == '\n') {
                callTimeText.pop_back();
            }
        }
        secondText = TextFromField(line.secondText, sizeof line.secondText);
        return true;
    }
    return false;
}

// ---- Connection history ----

sConnectionHistoryEntry CRoutingTbl::BuildHistoryEntry(ResourceDBIter)
{
    return sConnectionHistoryEntry{};
}

bool CRoutingTbl::PushConnectionHistory(ResourceDBIter resource)
{
    CriticalSectionLock lock(m_dbLock);
    // The pending mark lets a resource be pushed once: it is cleared at the end, so a second call
    // returns false until the mark is set again.
    if (!IsResourceHistoryPending(resource)) {
        return false;
    }
    sConnectionHistoryEntry entry = BuildHistoryEntry(resource);
    // The entry leaves the waiting map as it joins the queue; erasing an absent key has no effect.
    m_historyMap.erase(entry.Key());
    m_historyQueue.push_back(entry);
    // One entry is added per call, so dropping one is enough: the 101st push removes the oldest
    // and leaves 100.
    if (m_historyQueue.size() > CONNECTION_HISTORY_MAX) {
        m_historyQueue.pop_front();
    }
    ClearResourceHistoryPending(resource);
    return true;
}

void CRoutingTbl::UpdateResourceHistory(ResourceDBIter resource)
{
    CriticalSectionLock lock(m_dbLock);
    // The window is told of a change only when an entry was really pushed.
    if (PushConnectionHistory(resource)) {
        ServiceSlot<IMainWindowState>::Get()->RaiseResourcesChangedFlag();
    }
}

void CRoutingTbl::AddHistoryEntry(ResourceDBIter resource)
{
    CriticalSectionLock lock(m_dbLock);
    sConnectionHistoryEntry entry = BuildHistoryEntry(resource);
    // Key 0 is not stored; a later entry with the same nonzero key replaces the earlier one.
    if (entry.Key() != 0) {
        m_historyMap[entry.Key()] = entry;
    }
}

const sConnectionHistoryEntry* CRoutingTbl::GetHistoryEntry(std::size_t index)
{
    CriticalSectionLock lock(m_dbLock);
    // Index 0 is the oldest entry, and once the queue is full each push shifts the indexes down by
    // one. The pointer outlives the lock: adding to the back of a deque doesn't move entries, but
    // it dangles once its entry is dropped or the history is cleared.
    return index < m_historyQueue.size() ? &m_historyQueue[index] : nullptr;
}

std::size_t CRoutingTbl::GetHistorySize()
{
    CriticalSectionLock lock(m_dbLock);
    return m_historyQueue.size();
}

bool CRoutingTbl::IsHistoryEmpty()
{
    CriticalSectionLock lock(m_dbLock);
    return m_historyQueue.empty();
}

void CRoutingTbl::ClearHistory()
{
    CriticalSectionLock lock(m_dbLock);
    m_historyQueue.clear();
    m_historyMap.clear();
}

// ---- Resources ----

std::pair<ResourceDBIter, bool> CRoutingTbl::FindResourceByName(const std::string& name)
{
    CriticalSectionLock lock(m_dbLock);
    WORD resIdNet = 0;
    if (!m_resourceNameIndex.Find(name, resIdNet)) {
        return {m_resourceDB.end(), false};
    }
    // Goes from name to ID to store position, so it relies on the name index and the ID index
    // holding the same resources.
    return {m_resourceById[resIdNet], true};
}

std::pair<ResourceDBIter, bool> CRoutingTbl::UpdateOrAddResource(const sResourceGroupsEntry& entry, signed char& error,
                                                                 int& nameChanged)
{
    CriticalSectionLock lock(m_dbLock);
    // error is reset here but nameChanged is not: it is set to 1 on a rename, so the caller must
    // initialize it.
    error = 0;
    const int groupCount = static_cast<int>(NetToHost32(entry.groups.groupCountNet));
    // A working copy, because the names are terminated here and the unit ID may be put back below.
    sRoutingTblBinRecord record = entry.routing;
    record.resourceName[sizeof record.resourceName - 1] = '\0';
    record.proxyName[sizeof record.proxyName - 1] = '\0';

    // 1. A new resource.
    auto found = FindResourceById(record.resourceIdNet);
    if (!found.second) {
        auto added = AddResourceRecord(record);
        if (added.second) {
            AddResourceToGroups(added.first, groupCount, entry.groups.groupIdsNet);
        } else {
            // A refused new record returns false along with the error code, and no groups are
            // touched.
            error = RESOURCE_DATA_ILLEGAL;
        }
        return added;
    }
    ResourceDBIter resource = found.first;
    sRoutingTblBinRecord& stored = resource->second.routing;

    // 2. The on-line status survives the update.
    const BYTE onLineStatus = stored.onLineStatus;

    // 3. A new name must be free.
    const std::string oldName = TextFromField(stored.resourceName, sizeof stored.resourceName);
    const std::string newName = TextFromField(record.resourceName, sizeof record.resourceName);
    if (oldName != newName) {
        WORD holderIdNet = 0;
        if (m_resourceNameIndex.Find(newName, holderIdNet)) {
            log_error("Name %s Already exists Fail Update Resrc %d record", newName.c_str(),
                      NetToHost16(record.resourceIdNet));
            error = RESOURCE_NAME_EXISTS;
            // The resource exists, so the flag is true although the update was refused; callers
            // must look at error. Nothing in the stored record has been changed at this point.
            return {resource, true};
        }
        // The index reads names from the store: out under the old name, back in under the new one.
        m_resourceNameIndex.Erase(oldName, resource->first);
        SetResourceName(resource, newName.c_str());
        m_resourceNameIndex.Insert(resource->first);
        nameChanged = 1;
    }
    // 4. Type.
    UpdateResourceType(resource, record.resourceType);
    // 5. The hosting unit never changes.
    if (record.guIdNet != stored.guIdNet) {
        log_error("Can't change ID for resource [%s] from %d to %d", newName.c_str(), NetToHost16(stored.guIdNet),
                  NetToHost16(record.guIdNet));
        // A differing unit ID doesn't stop the update: if 5 is stored and 7 arrives, the record
        // keeps 5 and its other fields are applied.
        record.guIdNet = stored.guIdNet;
    }
    // 6-8. Out of its PSAP, the new record, into its (new) PSAP.
    RemoveResourceFromPsap(resource);
    SetResourceBinRecord(resource, record);
    // Puts back the saved status, which the received record has just replaced.
    stored.onLineStatus = onLineStatus;
    PlaceResourceInTerritory(resource, record.territory);
    // 9. Groups.
    for (auto& [groupIdNet, group] : m_groupDB) {
        RemoveResourceFromGroup(group, resource->first);
    }
    AddResourceToGroups(resource, groupCount, entry.groups.groupIdsNet);
    return {resource, true};
}

void CRoutingTbl::UpdateResourceType(ResourceDBIter resource, BYTE type)
{
    SetResourceType(resource, type);
}

int CRoutingTbl::UpdateWsResourceMode(ResourceDBIter resource, BYTE mode)
{
    CriticalSectionLock lock(m_dbLock);
    if (!IsResourceIterValid(resource) || resource->second.routing.resourceType != RESOURCE_TYPE_WS) {
        return 0;
    }
    // Compared before the write so that 1 reports a real change; an invalid resource, one that
    // isn't a workstation, or an equal mode gives 0.
    const bool changed = resource->second.mode != mode;
    resource->second.mode = mode;
    return changed ? 1 : 0;
}

std::pair<ResourceDBIter, bool> CRoutingTbl::GetGUFirstResource(WORD guIdNet)
{
    CriticalSectionLock lock(m_dbLock);
    GUResourcesRange range = GetGUResources(guIdNet);
    if (IsGUResourcesRangeEmpty(range)) {
        return {m_resourceDB.end(), false};
    }
    // The index holds store positions, so its value is returned directly.
    return {range.first->second, true};
}

DWORD CRoutingTbl::GetGUIpByGUId(WORD guIdNet, std::string& ipText)
{
    CriticalSectionLock lock(m_dbLock);
    auto first = GetGUFirstResource(guIdNet);
    // A unit's address is read from its first resource, so a unit without resources gives 0 and
    // "N/A".
    if (!first.second) {
        ipText = "N/A";
        return 0;
    }
    GetResourceIpText(first.first, ipText);
    return GetResourceIp(first.first);
}

void CRoutingTbl::GetGURegionAndPsapNames(WORD guIdNet, std::string& regionName, std::string& psapName)
{
    CriticalSectionLock lock(m_dbLock);
    // Both names come from the unit's first resource, which stands for the whole unit.
    auto first = GetGUFirstResource(guIdNet);
    if (!first.second) {
        regionName = "N/A";
        psapName = "N/A";
        return;
    }
    GetResourceRegionName(first.first, regionName);
    psapName = GetResourcePsapName(first.first);
}

WORD CRoutingTbl::FindResourceNameOnOtherGU(const char* name, WORD guIdHost)
{
    CriticalSectionLock lock(m_dbLock);
    // The unit ID comes in host order, but the ID returned is in network order. For a name held on
    // unit 7, asking with 5 returns 7 in network order, while asking with 7 returns
    // NO_RESOURCE_ID_RAW, as do a null and an unknown name.
    const WORD guIdNet = HostToNet16(guIdHost);
    // Names are unique: the one resource of that name, when its unit is another.
    WORD resIdNet = 0;
    if (name != nullptr && m_resourceNameIndex.Find(name, resIdNet)) {
        const WORD holderGuIdNet = m_resourceById[resIdNet]->second.routing.guIdNet;
        if (holderGuIdNet != guIdNet) {
            return holderGuIdNet;
        }
    }
    return NO_RESOURCE_ID_RAW;
}

void CRoutingTbl::RemoveResourceFromGroup(sGroupRecord& group, WORD resIdNet)
{
    CriticalSectionLock lock(m_dbLock);
    // Logs real removals only, which matters because UpdateOrAddResource calls this for all
    // groups, member or not.
    if (group.members.erase(resIdNet) != 0) {
        log_message(4, "Resource %d removed from group %s", NetToHost16(resIdNet),
                    TextFromField(group.head.groupName, sizeof group.head.groupName).c_str());
    }
}

void CRoutingTbl::SetResourceCallCount(ResourceDBIter resource, DWORD callCount)
{
    CriticalSectionLock lock(m_dbLock);
    if (IsResourceIterValid(resource)) {
        resource->second.callCount = callCount;
    }
}

DWORD CRoutingTbl::GetResourceIconId(ResourceDBIter resource)
{
    CriticalSectionLock lock(m_dbLock);
    // 0 stands for an invalid resource as well as for a stored icon ID of 0.
    return IsResourceIterValid(resource) ? resource->second.iconId : 0;
}

void CRoutingTbl::SetResourceIconId(ResourceDBIter resource, DWORD iconId)
{
    CriticalSectionLock lock(m_dbLock);
    if (IsResourceIterValid(resource)) {
        // Stores the ID without raising the window's changed flag, unlike UpdateResourceIcon.
        resource->second.iconId = iconId;
    }
}

void CRoutingTbl::UpdateResourceIcon(ResourceDBIter resource)
{
    CriticalSectionLock lock(m_dbLock);
    // The validity test must come first: it keeps the icon rule from dereferencing a bad position.
    // The flag is raised only if the rule returns true.
    if (IsResourceIterValid(resource) && ApplyResourceIconRule(resource->second)) {
        ServiceSlot<IMainWindowState>::Get()->RaiseResourcesChangedFlag();
    }
}
