// The system database's side of the OMC's resource and talk-path messages.
#include "baselib/log_core.h"
#include "baselib/omc_errors.h"
#include "database/ConferenceList.h"
#include "database/RoutingTblIterator.h"
#include "platform/Format.h"

#include <cstring>
#include <set>

namespace {

// The sign is tested before the cast: a negative length turned into std::size_t would be huge and
// pass as long enough.
bool HeadFits(const char* who, int length, std::size_t head)
{
    if (length < 0 || static_cast<std::size_t>(length) < head) {
        log_error("%s: message of %d bytes is shorter than its head, dropped", who, length);
        return false;
    }
    return true;
}

// The length must already be known not to be negative, since it is cast without a test. The
// callers keep the product small: resource and delete counts are capped first, and the connection
// table's count has only 16 bits.
bool EntriesFit(const char* who, int length, std::size_t head, std::size_t count, std::size_t entrySize)
{
    const std::size_t needed = head + count * entrySize;
    if (static_cast<std::size_t>(length) < needed) {
        log_error("%s: %d entries need %d bytes, message has %d, dropped", who, static_cast<int>(count),
                  static_cast<int>(needed), length);
        return false;
    }
    return true;
}

// Copies the entry out instead of pointing into the message, whose bytes need not be aligned for
// the struct. The index must be below a count that has already passed the length check.
sResourceGroupsEntry ResourceEntry(const BYTE* message, std::size_t index)
{
    sResourceGroupsEntry entry;
    std::memcpy(&entry, message + RESOURCE_MSG_HEAD_SIZE + sizeof entry * index, sizeof entry);
    return entry;
}

// The resource part: count within 15, entries within the length, at most 20 groups each.
bool AreResourceEntriesValid(const BYTE* message, int length, DWORD count, const char* who)
{
    // The cap comes first, then the length, and only then are entries read: the loop below relies
    // on both tests.
    if (count > RESOURCE_MSG_MAX_ENTRIES) {
        log_error("%s resources number = %d", who, static_cast<int>(count));
        return false;
    }
    if (!EntriesFit(who, length, RESOURCE_MSG_HEAD_SIZE, count, sizeof(sResourceGroupsEntry)))
        return false;
    for (DWORD i = 0; i < count; ++i) {
        // The count is converted to host order and compared as unsigned, so a value meant as
        // negative is refused as too large. One bad entry drops the whole message, before the
        // database is touched.
        const DWORD groups = NetToHost32(ResourceEntry(message, i).groups.groupCountNet);
        if (groups > static_cast<DWORD>(MAX_GROUPS_PER_RESOURCE)) {
            log_error("%s resource groups number = %d, message dropped", who, static_cast<int>(groups));
            return false;
        }
    }
    return true;
}

// Needs no message bytes, because only the number of two-byte ids can be wrong here; an id the
// database does not know is passed over later, in DeleteResrcRecord.
bool AreDeleteIdsValid(int length, DWORD count, const char* who)
{
    if (count > RESOURCE_DELETE_MAX) {
        log_error("%s resources number = %d", who, static_cast<int>(count));
        return false;
    }
    return EntriesFit(who, length, RESOURCE_MSG_HEAD_SIZE, count, 2);
}

}  // namespace

bool IsResourceMessageValid(const BYTE* message, int length, const char* who)
{
    // The head has to fit before the count inside it may be loaded.
    if (!HeadFits(who, length, RESOURCE_MSG_HEAD_SIZE))
        return false;
    return AreResourceEntriesValid(message, length, LoadNet32(message + RESOURCE_MSG_COUNT_OFFSET), who);
}

bool IsResourceDeleteMessageValid(const BYTE* message, int length, const char* who)
{
    if (!HeadFits(who, length, RESOURCE_MSG_HEAD_SIZE))
        return false;
    return AreDeleteIdsValid(length, LoadNet32(message + RESOURCE_MSG_COUNT_OFFSET), who);
}

bool IsConnectionTableMessageValid(const BYTE* message, int length, const char* who)
{
    if (!HeadFits(who, length, CONNECTION_TABLE_HEAD_SIZE))
        return false;
    // Covers only the number of entries. The talk-path count within an entry is tested later, in
    // ApplyConnectionTableEntry.
    return EntriesFit(who, length, CONNECTION_TABLE_HEAD_SIZE, LoadNet16(message + 8), CONNECTION_ENTRY_SIZE);
}

// Replaces the resources named in the message by deleting and then adding them. No length is
// passed in: the entries are measured against the full RESOURCE_MSG_SIZE, so the buffer must
// really hold the head and all counted entries. The result is 0 for a refused message too.
int CRoutingTblIterator::UpdateResourcesFromOMC(const BYTE* message)
{
    const DWORD count = LoadNet32(message + RESOURCE_MSG_COUNT_OFFSET);
    if (!AreResourceEntriesValid(message, static_cast<int>(RESOURCE_MSG_SIZE), count, "UpdateResourcesFromOMC"))
        return 0;
    // Held over both steps, so that no other holder of the lock finds the resources deleted but
    // not yet added. The methods called below take the same lock again, which therefore has to be
    // re-entrant.
    CriticalSectionLock lock(m_dbLock);
    // 1-2. Every resource of the message leaves the database first.
    BYTE deleteMessage[RESOURCE_DELETE_MSG_SIZE] = {};
    // The copied head brings the resource count with it, so the delete message is complete once
    // the ids follow. They are stored raw, still in network order.
    std::memcpy(deleteMessage, message, RESOURCE_MSG_HEAD_SIZE);
    for (DWORD i = 0; i < count; ++i) {
        StoreRaw16(deleteMessage + RESOURCE_MSG_HEAD_SIZE + 2 * i, ResourceEntry(message, i).routing.resourceIdNet);
    }
    DeleteResrcRecord(deleteMessage);
    // 3. Then each entry is added.
    for (DWORD i = 0; i < count; ++i) {
        // Each entry starts with a clean error, and the result is not looked at: a refused entry
        // is logged by the callee and the next ones are still added.
        signed char error = 0;
        AddOrUpdateResourceFromEntry(ResourceEntry(message, i), 0, error);
    }
    log_message(4, "After Insert %d resources", static_cast<int>(count));
    return 0;
}

// Serves delete messages and the first step of UpdateResourcesFromOMC. As there, the buffer must
// hold the head and all counted ids. Unknown ids are skipped without an error.
int CRoutingTblIterator::DeleteResrcRecord(const BYTE* message)
{
    const DWORD count = LoadNet32(message + RESOURCE_MSG_COUNT_OFFSET);
    if (!AreDeleteIdsValid(static_cast<int>(RESOURCE_DELETE_MSG_SIZE), count, "DeleteResrcRecord"))
        return 0;
    CriticalSectionLock lock(m_dbLock);
    log_message(4, "Before Insert %d resources", static_cast<int>(count));
    auto idAt = [message](DWORD i) { return LoadRaw16(message + RESOURCE_MSG_HEAD_SIZE + 2 * i); };
    // A pass of its own for the log, while all the names can still be read from the database.
    for (DWORD i = 0; i < count; ++i) {
        auto found = FindResourceById(idAt(i));
        if (found.second) {
            log_message(4, "DeleteResrcRecord: Name : %s ID: %d", GetResourceNameOrNull(found.first),
                        NetToHost16(idAt(i)));
        }
    }
    for (DWORD i = 0; i < count; ++i) {
        // Looked up afresh for each id, so no iterator is carried over from before an earlier
        // deletion.
        auto found = FindResourceById(idAt(i));
        if (found.second) {
            // The group links go first, as they are found through the iterator that DeleteResource
            // is about to use up.
            RemoveResourceFromAllGroups(found.first);
            DeleteResource(found.first, 1);
        }
    }
    return 0;
}

// Returns the negative error of UpdateOrAddResource, 0 when the resource can be found afterwards,
// or -3 when no error was reported and yet the id is not in the database.
int CRoutingTblIterator::AddOrUpdateResourceFromEntry(const sResourceGroupsEntry& entry, int /*unused*/,
                                                      signed char& error)
{
    CriticalSectionLock lock(m_dbLock);
    int nameChanged = 0;
    UpdateOrAddResource(entry, error, nameChanged);
    if (error < 0) {
        const std::string name = TextFromField(entry.routing.resourceName, sizeof entry.routing.resourceName);
        log_error("%s. Resource [%s] wasn't added to profile.", GetOMCErrorString(error).c_str(), name.c_str());
        return error;
    }
    return FindResourceById(entry.routing.resourceIdNet).second ? 0 : -3;
}

// Applies the entries one by one under a single lock. Entries for resources outside the user's
// profile are skipped, and a message that fails the length check changes nothing; the result is 0
// in each case.
int CRoutingTblIterator::UpdateConnectionTableMsg(const BYTE* message, int length)
{
    if (!IsConnectionTableMessageValid(message, length, "UpdateConnectionTableMsg"))
        return 0;
    CriticalSectionLock lock(m_dbLock);
    const int count = LoadNet16(message + 8);
    log_message(2, "Got UpdateConnectionTableMsg. TotalResources =%d", count);
    for (int i = 0; i < count; ++i) {
        sConnectionTableEntry entry;
        std::memcpy(&entry, message + CONNECTION_TABLE_HEAD_SIZE + CONNECTION_ENTRY_SIZE * i, sizeof entry);
        auto found = FindResourceById(entry.resIdNet);
        if (!found.second) {
            log_message(4, "UpdateConnectionTableMsg: No resource %d in your user profile",
                        NetToHost16(entry.resIdNet));
            continue;
        }
        if (entry.onLineStatus != 0) {
            ClearResourceConnections(found.first);
            if (CConferenceList* conferences = GetConferenceList())
                conferences->RemoveConfRecordByBridgeUniqueId(entry.resIdNet);
            for (int line = 0; line < 4; ++line)
                DeleteSipCallLine(entry.resIdNet, line);
        }
        m_totalConnections += ApplyConnectionTableEntry(found.first, entry);
    }
    log_message(3, "Got UpdateConnectionTableMsg. TotalResources =%d, total connections number = %ld", count,
                m_totalConnections);
    return 0;
}

// The caller must pass a valid iterator. The result is the talk-path count stated in the entry,
// not the number of connections made, and UpdateConnectionTableMsg adds it to its running total.
int CRoutingTblIterator::ApplyConnectionTableEntry(ResourceDBIter resource, const sConnectionTableEntry& entry)
{
    CriticalSectionLock lock(m_dbLock);
    SetResourceMode(resource, entry.mode);
    const char* name = GetResourceNameOrNull(resource);
    log_message(4, "SetConnBetweenTwoResources [%s] connNum=%d", name != nullptr ? name : "", entry.talkPathCount);
    // The count comes from the message, and this test keeps the index within entry.items. A count
    // at or above the limit adds no connection at all, not a shortened list.
    if (entry.onLineStatus != 0 && entry.talkPathCount < CONNECTION_ENTRY_MAX_TALK_PATHS) {
        for (int i = 0; i < entry.talkPathCount; ++i) {
            // Only the type and the peer come from the entry. An unknown peer is logged by the
            // callee and its -3 ignored, so the remaining talk paths are still set.
            sTalkPathRecord record;
            record.connType = entry.items[i].connType;
            SetConnBetweenTwoResources(resource, entry.items[i].peerIdNet, record);
        }
    }
    if (entry.talkPathCount >= CONNECTION_ENTRY_MAX_TALK_PATHS) {
        log_message(4,
                    "Error: Active connections number for resource [%s] is %d. The maximum connections number can "
                    "be %d.",
                    name != nullptr ? name : "", entry.talkPathCount, CONNECTION_ENTRY_MAX_TALK_PATHS);
    }
    const WORD guIdNet = GetResourceGUId(resource);
    if (!IsGUResourcesRangeEmpty(GetGUResources(guIdNet)))
        SetResourceOnLineStatus(resource, entry.onLineStatus);
    else
        log_error("ID %d doesn't exist", NetToHost16(guIdNet));
    return entry.talkPathCount;
}

// Looks up only the peer; the resource iterator must already be valid. An unknown peer gives -3
// and leaves the connections as they were.
int CRoutingTblIterator::SetConnBetweenTwoResources(ResourceDBIter resource, WORD peerIdNet,
                                                    const sTalkPathRecord& record)
{
    CriticalSectionLock lock(m_dbLock);
    auto peer = FindResourceById(peerIdNet);
    if (!peer.second) {
        log_message(4, "SetConnBetweenTwoResources: Resource %d doesn't exist", NetToHost16(peerIdNet));
        return -3;
    }
    sConnectionRecord connection;
    connection.connType = record.connType;
    SetConnectionName(connection, TextFromField(record.name, sizeof record.name).c_str());
    connection.connTime = record.connTime;
    AddConnection(resource, peer.first, connection);
    // Comes after the mode that ApplyConnectionTableEntry took from the entry, so one bridge
    // connection overrides that mode.
    if (record.connType == CONFERENCE_BRIDGE)
        SetResourceMode(resource, RESOURCE_MODE_BRIDGE);
    const char* name = GetResourceNameOrNull(resource);
    const char* peerName = GetResourceNameOrNull(peer.first);
    log_message(4, "SetConnBetweenTwoResources [%s->%s], connType=%d", name != nullptr ? name : "",
                peerName != nullptr ? peerName : "", record.connType);
    return 0;
}

// Resolves both ids before anything changes and gives -3 if either is unknown; when both are, the
// log names the peer. The lock spans the lookup and the call, so the iterator found here stays
// good.
int CRoutingTblIterator::SetConnBetweenTwoResIds(WORD resIdNet, WORD peerIdNet, const sTalkPathRecord& record)
{
    CriticalSectionLock lock(m_dbLock);
    auto resource = FindResourceById(resIdNet);
    if (!FindResourceById(peerIdNet).second) {
        log_message(4, "SetConnBetweenTwoResources: Resource %d doesn't exist", NetToHost16(peerIdNet));
        return -3;
    }
    if (!resource.second) {
        log_message(4, "SetConnBetweenTwoResources: Resource %d doesn't exist", NetToHost16(resIdNet));
        return -3;
    }
    return SetConnBetweenTwoResources(resource.first, peerIdNet, record);
}

int CRoutingTblIterator::RemoveConnBetweenTwoResIds(WORD resIdNet, WORD peerIdNet)
{
    CriticalSectionLock lock(m_dbLock);
    auto resource = FindResourceById(resIdNet);
    auto peer = FindResourceById(peerIdNet);
    if (!resource.second || !peer.second) {
        // When both ids are unknown, the first one is logged.
        log_error("RemoveConnBetweenTwoResIds: Resource %d doesn't exist",
                  NetToHost16(!resource.second ? resIdNet : peerIdNet));
        return -3;
    }
    RemoveConnection(resource.first, peer.first);
    return 0;
}

// Takes no lock of its own; the calls from ApplyConnectionTableEntry and
// SetConnBetweenTwoResources are made with m_dbLock held.
void CRoutingTblIterator::SetResourceMode(ResourceDBIter resource, BYTE mode)
{
    UpdateWsResourceMode(resource, mode);
}

int CRoutingTblIterator::IsResourceConnectedTo(ResourceDBIter resource, ResourceDBIter other)
{
    CriticalSectionLock lock(m_dbLock);
    // Must precede the read of other->first. An iterator that is not valid counts as not
    // connected.
    if (!IsResourceIterValid(resource) || !IsResourceIterValid(other))
        return 0;
    return FindResourceConnection(resource, other->first).second ? 1 : 0;
}

// Like the two SIP methods below, passes the call on with the id still in network order and
// returns 0 whatever happens.
int CRoutingTblIterator::AddSipCall(WORD wsIdNet, const sSipCallRecord& line)
{
    SetSipCallLine(wsIdNet, line);
    return 0;
}

int CRoutingTblIterator::RemoveSipCall(WORD wsIdNet, int lineIndex)
{
    DeleteSipCallLine(wsIdNet, lineIndex);
    return 0;
}

int CRoutingTblIterator::ReleaseSipCallRadio(WORD wsIdNet, int lineIndex)
{
    ClearSipCallRadio(wsIdNet, lineIndex);
    return 0;
}

// Empties the member lists but keeps the groups themselves; the resources' own records are not
// touched here.
void CRoutingTblIterator::ClearAllGroupsMembers()
{
    CriticalSectionLock lock(m_dbLock);
    for (auto& [groupIdNet, group] : m_groupDB)
        group.members.clear();
}

void CRoutingTblIterator::ClearAllPsapsResources()
{
    CriticalSectionLock lock(m_dbLock);
    for (auto& [psapIdNet, psap] : m_psapDB)
        psap.resources.clear();
}

void CRoutingTblIterator::UnlinkAllPsapsFromCounties()
{
    CriticalSectionLock lock(m_dbLock);
    // The loop steps on from the same iterator after unlinking, so UnlinkPsapFromCounty must not
    // erase the PSAP from m_psapDB.
    for (auto psap = m_psapDB.begin(); psap != m_psapDB.end(); ++psap) {
        const WORD countyIdNet = psap->second.head.parentIdNet;
        std::string countyName;
        GetCountyName(countyIdNet, countyName);
        log_message(4, "PSAP [%d - %s] deleted from County DB [%d - %s]", NetToHost16(psap->first),
                    TextFromField(psap->second.head.name, sizeof psap->second.head.name).c_str(),
                    NetToHost16(countyIdNet), countyName.c_str());
        UnlinkPsapFromCounty(psap, countyIdNet, psap->first);
    }
}

void CRoutingTblIterator::UnlinkAllCountiesFromRegions()
{
    CriticalSectionLock lock(m_dbLock);
    // As with the PSAPs, unlinking must leave the county in m_countyDB, or the step to the next
    // one would use a dead iterator.
    for (auto county = m_countyDB.begin(); county != m_countyDB.end(); ++county)
        UnlinkCountyFromRegion(county, county->second.head.parentIdNet, county->first);
}
