// CBaseRoutingTbl: the read side of talk paths and SIP lines, and the SIP DB clear.
#include "database/BaseRoutingTbl.h"

// resource must be a position of an existing entry, not the store's end, because it is
// dereferenced directly. The lock ends with the return, so a walk up to GetResourceConnectionsEnd
// is covered only by a lock the caller holds itself.
TalkPathIter CBaseRoutingTbl::GetResourceConnectionsBegin(ResourceDBIter resource)
{
    CriticalSectionLock lock(m_dbLock);
    return resource->second.connections.begin();
}

TalkPathIter CBaseRoutingTbl::GetResourceConnectionsEnd(ResourceDBIter resource)
{
    CriticalSectionLock lock(m_dbLock);
    return resource->second.connections.end();
}

std::pair<TalkPathIter, bool> CBaseRoutingTbl::FindResourceConnection(ResourceDBIter resource, WORD peerIdNet)
{
    CriticalSectionLock lock(m_dbLock);
    if (!IsResourceIterValid(resource)) {
        // This iterator belongs to no map, so a caller has to test the flag and must not compare
        // the iterator with an end().
        return {TalkPathIter(), false};
    }
    auto position = resource->second.connections.find(peerIdNet);
    return {position, position != resource->second.connections.end()};
}

WORD CBaseRoutingTbl::GetConnPeerIdFromIter(TalkPathIter position)
{
    return position->first;
}

BYTE CBaseRoutingTbl::GetConnTypeFromIter(TalkPathIter position)
{
    return position->second.connType;
}

sSipCallRecord* CBaseRoutingTbl::GetResourceSipCallLine(ResourceDBIter workstation, int lineIndex)
{
    CriticalSectionLock lock(m_dbLock);
    // Lines count from 0 to SIP_LINES_PER_WS - 1. The pointer returned leads into m_sipDB and dies
    // with its entry, for example in ClearSipDB.
    if (!IsResourceIterValid(workstation) || lineIndex < 0 || lineIndex >= SIP_LINES_PER_WS) {
        return nullptr;
    }
    auto entry = m_sipDB.find(workstation->first);
    return entry != m_sipDB.end() ? &entry->second.lines[lineIndex] : nullptr;
}

BYTE CBaseRoutingTbl::GetWsActiveSipLines(ResourceDBIter resource)
{
    CriticalSectionLock lock(m_dbLock);
    // A resource that isn't a workstation gives 0 without a look at m_sipDB; GetSipLinesCount
    // takes a bare id and makes no such test.
    if (!IsResourceIterValid(resource) || resource->second.routing.resourceType != RESOURCE_TYPE_WS) {
        return 0;
    }
    auto entry = m_sipDB.find(resource->first);
    return entry != m_sipDB.end() ? entry->second.linesInUse : 0;
}

BYTE CBaseRoutingTbl::GetSipLinesCount(WORD wsIdNet)
{
    CriticalSectionLock lock(m_dbLock);
    auto entry = m_sipDB.find(wsIdNet);
    return entry != m_sipDB.end() ? entry->second.linesInUse : 0;
}

void CBaseRoutingTbl::ClearSipDB()
{
    // Same lock order as in ClearResourceDB: taking the two the other way round could deadlock
    // with a thread in there.
    CriticalSectionLock lock(m_dbLock);
    CriticalSectionLock connLock(m_connTableLock);
    m_sipDB.clear();
}

SipDB::iterator CBaseRoutingTbl::GetSipDBBegin()
{
    CriticalSectionLock lock(m_dbLock);
    return m_sipDB.begin();
}

SipDB::iterator CBaseRoutingTbl::GetSipDBEnd()
{
    CriticalSectionLock lock(m_dbLock);
    return m_sipDB.end();
}
