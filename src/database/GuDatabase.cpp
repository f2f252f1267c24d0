// The gateway-unit database of CBaseRoutingTbl: one entry per unit, keyed by its id in network order.
#include "database/BaseRoutingTbl.h"
#include "database/UpwardServices.h"

#include "baselib/log_core.h"
#include "baselib/net_address.h"

#include <algorithm>
#include <vector>

namespace {

// Stores the units in m_guDB and keeps two side structures in step with it: m_guByIp lists the
// units at an address, and m_liveGuEntries tells whether a kept position still exists. A unit
// known by address alone sits under key 0 until its id arrives; InsertGuIntoGUDB then re-keys it
// and hands its socket and receive task to the new entry. An entry has to leave both side
// structures before it is erased, and its address may change only between unindexing and indexing.
// Nested calls take m_dbLock again, so it has to be recursive. Links are closed through
// IUnitLinks, which must be registered before a unit with a socket is closed.
bool IsOpenSocket(int socket)
{
    return socket != 0 && socket != -1;
}

}  // namespace

// ---- Look-up and iteration ----

std::pair<GuDBIter, bool> CBaseRoutingTbl::InsertGuIntoGUDB(const sGuDbRecord& record)
{
    CriticalSectionLock lock(m_dbLock);
    const WORD idNet = record.head.guIdNet;
    const DWORD ipNet = record.head.guIpNet;

    // 1-2. By id; a unit that is not known under its id may be the one added by IP (key 0).
    auto [entry, found] = FindGUById(idNet);
    if (!found && idNet != 0) {
        auto byIp = FindGUByIp(ipNet);
        // Units at one address are listed in key order, so a key-0 entry there comes first and
        // this look-up finds it. If the first unit has a real id, found stays false and a separate
        // entry is made.
        found = byIp.second && byIp.first->second.head.guIdNet == 0;
        entry = byIp.first;
    }

    // 3. Values that survive the re-keying of a unit added by IP.
    bool keepMode = false;
    DWORD mode = GU_MODE_NONE;
    BYTE otherCTFlag = 0;
    DWORD otherCTIpNet = 0;

    // The link of an erased key-0 entry: handed on to the new entry of the same unit, or closed.
    int takenSocket = 0;
    HANDLE takenThread;
    // Matters when the record itself has id 0: the key-0 entry found by id may belong to another
    // address. It is then replaced, and its link is closed rather than inherited.
    bool sameUnit = false;

    if (found) {
        // 4. Known under its id: only the address (unless direct local) and the area flag change.
        if (entry->second.head.guIdNet != 0) {
            if (entry->second.head.guIpNet != GuDirectLocalIpNet() && entry->second.head.guIpNet != ipNet) {
                // Unindexing finds the list by the address in the entry, so it has to run before
                // the address changes; otherwise the old list would keep this unit.
                UnindexUnitAddress(entry);
                entry->second.head.guIpNet = ipNet;
                IndexUnitAddress(entry);
            }
            entry->second.head.localAreaMode = record.head.localAreaMode;
            // True here means the entry is there to use, not that one was inserted. The rest of
            // the record, its name for the link included, is not taken over.
            return {entry, true};
        }
        // Read before the erase: these getters go through the address index, which no longer leads
        // to the old entry afterwards.
        otherCTFlag = GetGUConnectedToOtherCTByIp(ipNet);
        if (otherCTFlag) {
            otherCTIpNet = GetGUOtherCTIpByIp(ipNet);
        }
        mode = GetGUMode(ipNet);
        keepMode = true;
        sameUnit = entry->second.head.guIpNet == ipNet;
        // The link leaves the record first, so it survives the erase. The two removals that follow
        // still need a valid position, and the erase comes last.
        TakeConnection(entry->second, takenSocket, takenThread);
        m_liveGuEntries.Remove(entry);
        UnindexUnitAddress(entry);
        m_guDB.erase(entry);
    } else if (idNet != 0) {
        // 5. A unit reached over the direct local connection keeps that address under its real id.
        auto local = FindGUByIp(GuDirectLocalIpNet());
        // Example: key 0 holds the direct local address and a record arrives with id 7 and another
        // address. Neither look-up above matches, so the key-0 entry becomes unit 7, with its link
        // but still at the direct local address.
        if (local.second && local.first->second.head.guIdNet == 0) {
            TakeConnection(local.first->second, takenSocket, takenThread);
            m_liveGuEntries.Remove(local.first);
            UnindexUnitAddress(local.first);
            m_guDB.erase(local.first);
            auto inserted = m_guDB.emplace(idNet, record);
            m_liveGuEntries.Add(inserted.first);
            UnindexUnitAddress(inserted.first);
            // The record's own address is replaced before indexing, so look-ups by the direct
            // local address keep finding the unit. Step 4 protects it from later records in the
            // same way.
            inserted.first->second.head.guIpNet = GuDirectLocalIpNet();
            IndexUnitAddress(inserted.first);
            PassTakenConnection(inserted.first->second, takenSocket, takenThread, true);
            return inserted;
        }
    }

    // 6. Insert; an existing key leaves the map unchanged.
    auto inserted = m_guDB.emplace(idNet, record);
    m_liveGuEntries.Add(inserted.first);
    if (inserted.second) {
        // Has to come before the mode and the other-CT values are written back, because those
        // setters find the unit by its address.
        IndexUnitAddress(inserted.first);
    }
    if (found) {
        // The link is handed on only to a newly made entry at the same address; in the other cases
        // it is closed.
        PassTakenConnection(inserted.first->second, takenSocket, takenThread, sameUnit && inserted.second);
    }
    if (keepMode) {
        // The old entry's mode replaces the one in the incoming record, even when it is
        // GU_MODE_NONE.
        SetGUMode(ipNet, mode);
    }
    if (otherCTFlag) {
        SetGUConnectedToOtherCTByIp(ipNet, 1);
        SetGUOtherCTIpByIp(ipNet, otherCTIpNet);
    }
    return inserted;
}

std::pair<GuDBIter, bool> CBaseRoutingTbl::FindGUById(WORD guIdNet)
{
    CriticalSectionLock lock(m_dbLock);
    auto entry = m_guDB.find(guIdNet);
    // A failed look-up gives the end position, so callers test the flag before reading through it.
    return {entry, entry != m_guDB.end()};
}

std::pair<GuDBIter, bool> CBaseRoutingTbl::FindGUByIdOrLog(WORD guIdNet)
{
    CriticalSectionLock lock(m_dbLock);
    auto result = FindGUById(guIdNet);
    if (!result.second) {
        // The id is turned to host order for the log alone; the look-up uses it as stored.
        log_error("GU with %d doesn't exist!", NetToHost16(guIdNet));
    }
    return result;
}

std::pair<GuDBIter, bool> CBaseRoutingTbl::FindGUByIp(DWORD ipNet)
{
    CriticalSectionLock lock(m_dbLock);
    auto units = m_guByIp.find(ipNet);
    if (units == m_guByIp.end() || units->second.empty()) {
        return {m_guDB.end(), false};
    }
    // The lowest key wins where units share an address, so an entry still without an id is
    // returned ahead of those with one. The accessors by IP all act on this one unit.
    return {units->second.front(), true};
}

std::pair<GuDBIter, bool> CBaseRoutingTbl::FindOtherGUByIp(DWORD ipNet, WORD exceptIdNet)
{
    CriticalSectionLock lock(m_dbLock);
    auto units = m_guByIp.find(ipNet);
    if (units == m_guByIp.end()) {
        return {m_guDB.end(), false};
    }
    for (GuDBIter entry : units->second) {
        const WORD idNet = entry->second.head.guIdNet;
        // Entries without an id do not count as another unit. With ids 0, 5 and 9 at the address
        // and 5 excepted, the result is 9.
        if (idNet != 0 && idNet != exceptIdNet)
            return {entry, true};
    }
    return {m_guDB.end(), false};
}

// A unit joins its address's list at its place in key order, once.
void CBaseRoutingTbl::IndexUnitAddress(GuDBIter unit)
{
    // Creates an empty list for an address seen for the first time.
    std::vector<GuDBIter>& units = m_guByIp[unit->second.head.guIpNet];
    // Keys are compared as stored, in network order. On a little-endian machine id 256 is stored
    // as 1 and id 1 as 256, so 256 is listed before 1.
    auto place =
        std::lower_bound(units.begin(), units.end(), unit, [](GuDBIter a, GuDBIter b) { return a->first < b->first; });
    // lower_bound gives the first unit whose key is not smaller. If that is this very unit it is
    // already listed, and a second call changes nothing.
    if (place == units.end() || *place != unit) {
        units.insert(place, unit);
    }
}

void CBaseRoutingTbl::UnindexUnitAddress(GuDBIter unit)
{
    auto units = m_guByIp.find(unit->second.head.guIpNet);
    if (units == m_guByIp.end()) {
        return;
    }
    // The entry must still hold the address it was indexed under, so this is called before the
    // address changes and before the entry is erased.
    std::erase(units->second, unit);
    // Lists left empty are dropped, so addresses no longer in use do not pile up in the index.
    if (units->second.empty()) {
        m_guByIp.erase(units);
    }
}

GuDBIter CBaseRoutingTbl::GetGUDBBegin()
{
    CriticalSectionLock lock(m_dbLock);
    return m_guDB.begin();
}

GuDBIter CBaseRoutingTbl::GetGUDBEnd()
{
    CriticalSectionLock lock(m_dbLock);
    return m_guDB.end();
}

// A kept position whose unit was erased is invalid; the position is looked up, never read through.
bool CBaseRoutingTbl::IsGUIteratorValid(GuDBIter position)
{
    CriticalSectionLock lock(m_dbLock);
    return m_liveGuEntries.Contains(position);
}

std::size_t CBaseRoutingTbl::GetGUDBSize()
{
    CriticalSectionLock lock(m_dbLock);
    return m_guDB.size();
}

// ---- Per-position accessors ----

WORD CBaseRoutingTbl::GetGUId(GuDBIter position)
{
    CriticalSectionLock lock(m_dbLock);
    // Check and read share one lock, so the unit cannot be erased between them. The result 0
    // stands for an erased unit as well as for one whose id is not yet known.
    return IsGUIteratorValid(position) ? position->second.head.guIdNet : 0;
}

DWORD CBaseRoutingTbl::GetGUIp(GuDBIter position)
{
    CriticalSectionLock lock(m_dbLock);
    return IsGUIteratorValid(position) ? position->second.head.guIpNet : 0;
}

void CBaseRoutingTbl::GetGUIpText(GuDBIter position, std::string& text)
{
    CriticalSectionLock lock(m_dbLock);
    text = IsGUIteratorValid(position) ? UnitIpText(position->second.head.guIpNet) : "N/A";
}

BYTE CBaseRoutingTbl::GetGULocalAreaFlag(GuDBIter position)
{
    CriticalSectionLock lock(m_dbLock);
    return IsGUIteratorValid(position) ? position->second.head.localAreaMode : 0;
}

void CBaseRoutingTbl::SetGULocalAreaFlag(GuDBIter position, BYTE flag)
{
    CriticalSectionLock lock(m_dbLock);
    // A write to an erased unit is dropped without a log line.
    if (IsGUIteratorValid(position)) {
        position->second.head.localAreaMode = flag;
    }
}

HANDLE CBaseRoutingTbl::GetGUThreadHandle(GuDBIter position)
{
    CriticalSectionLock lock(m_dbLock);
    return IsGUIteratorValid(position) ? position->second.connection.receiveThread : HANDLE();
}

HANDLE CBaseRoutingTbl::SetGUThreadHandle(GuDBIter position, HANDLE thread)
{
    CriticalSectionLock lock(m_dbLock);
    if (!IsGUIteratorValid(position)) {
        return HANDLE();
    }
    // The previous handle is replaced without a CloseHandle call here, so a caller that still
    // needs it closed has to see to that first.
    position->second.connection.receiveThread = std::move(thread);
    return position->second.connection.receiveThread;
}

GUConnectionData* CBaseRoutingTbl::GetGUConnectionData(GuDBIter position)
{
    CriticalSectionLock lock(m_dbLock);
    // The pointer leads into the stored record and outlives this lock. It is good until the unit
    // is erased, so the caller holds m_dbLock while using it.
    return IsGUIteratorValid(position) ? &position->second.connection : nullptr;
}

int CBaseRoutingTbl::GetGUSocket(GuDBIter position)
{
    // The field is picked by a member pointer, so the socket, timer, link state and flags below
    // share one read helper and one write helper.
    return ReadConnectionField(position, &GUConnectionData::socket);
}

void CBaseRoutingTbl::SetGUSocket(GuDBIter position, int socket)
{
    WriteConnectionField(position, &GUConnectionData::socket, socket);
}

DWORD CBaseRoutingTbl::GetGUReconnectTimerId(GuDBIter position)
{
    return ReadConnectionField(position, &GUConnectionData::reconnectTimerId);
}

void CBaseRoutingTbl::SetGUReconnectTimerId(GuDBIter position, DWORD timerId)
{
    WriteConnectionField(position, &GUConnectionData::reconnectTimerId, timerId);
}

DWORD CBaseRoutingTbl::GetGULinkState(GuDBIter position)
{
    return ReadConnectionField(position, &GUConnectionData::linkState);
}

void CBaseRoutingTbl::SetGULinkState(GuDBIter position, DWORD state)
{
    WriteConnectionField(position, &GUConnectionData::linkState, state);
}

DWORD CBaseRoutingTbl::GetGUConnectAllPending(GuDBIter position)
{
    return ReadConnectionField(position, &GUConnectionData::connectAllPending);
}

void CBaseRoutingTbl::SetGUConnectAllPending(GuDBIter position, DWORD pending)
{
    WriteConnectionField(position, &GUConnectionData::connectAllPending, pending);
}

BYTE CBaseRoutingTbl::GetGUConnectedToOtherCT(GuDBIter position)
{
    return ReadConnectionField(position, &GUConnectionData::connectedToOtherCT);
}

void CBaseRoutingTbl::SetGUConnectedToOtherCT(GuDBIter position, BYTE flag)
{
    WriteConnectionField(position, &GUConnectionData::connectedToOtherCT, flag);
}

// ---- Per-IP accessors ----

BYTE CBaseRoutingTbl::GetGULocalAreaFlagByIp(DWORD ipNet)
{
    CriticalSectionLock lock(m_dbLock);
    auto unit = FindGUByIp(ipNet);
    // An unknown address gives 0 without a log line, so the caller cannot tell it from a stored 0.
    return unit.second ? unit.first->second.head.localAreaMode : 0;
}

DWORD CBaseRoutingTbl::GetGULinkStateByIp(DWORD ipNet)
{
    CriticalSectionLock lock(m_dbLock);
    auto unit = FindGUByIp(ipNet);
    return unit.second ? unit.first->second.connection.linkState : 0;
}

void CBaseRoutingTbl::SetGULinkStateByIp(DWORD ipNet, DWORD state)
{
    CriticalSectionLock lock(m_dbLock);
    auto unit = FindGUByIp(ipNet);
    if (unit.second) {
        unit.first->second.connection.linkState = state;
    }
}

DWORD CBaseRoutingTbl::GetGUConnectAllPendingByIp(DWORD ipNet)
{
    CriticalSectionLock lock(m_dbLock);
    auto unit = FindGUByIp(ipNet);
    return unit.second ? unit.first->second.connection.connectAllPending : 0;
}

void CBaseRoutingTbl::SetGUConnectAllPendingByIp(DWORD ipNet, DWORD pending)
{
    CriticalSectionLock lock(m_dbLock);
    auto unit = FindGUByIp(ipNet);
    if (unit.second) {
        unit.first->second.connection.connectAllPending = pending;
    }
}

// The flags reached by a unit's address log their own text, naming the caller, for an unknown unit.
DWORD CBaseRoutingTbl::ReadUnitFlag(DWORD ipNet, const char* notFoundFormat, DWORD GUConnectionData::*flag)
{
    CriticalSectionLock lock(m_dbLock);
    auto unit = FindGUByIp(ipNet);
    if (!unit.second) {
        // The format is used with one string argument, so each caller's text needs exactly one %s.
        // The temporary address text lives until the call returns.
        log_error(notFoundFormat, UnitIpText(ipNet).c_str());
        // Also the value of a cleared flag; only the log line tells an unknown unit apart.
        return 0;
    }
    return unit.first->second.connection.*flag;
}

int CBaseRoutingTbl::WriteUnitFlag(DWORD ipNet, const char* notFoundFormat, DWORD GUConnectionData::*flag, DWORD value)
{
    CriticalSectionLock lock(m_dbLock);
    auto unit = FindGUByIp(ipNet);
    if (!unit.second) {
        log_error(notFoundFormat, UnitIpText(ipNet).c_str());
        // Nothing is stored in this case; 0 below means the flag was written.
        return -1;
    }
    unit.first->second.connection.*flag = value;
    return 0;
}

DWORD CBaseRoutingTbl::GetAddUpdateResourceFlag(DWORD ipNet)
{
    return ReadUnitFlag(ipNet, "GetAddUpdateResourceFlag: GU ip %s doesn't exist",
                        &GUConnectionData::addUpdateResourceFlag);
}

int CBaseRoutingTbl::SetAddUpdateResourceFlag(DWORD ipNet, DWORD flag)
{
    return WriteUnitFlag(ipNet, "SetAddUpdateResourceFlag: GU ip %s doesn't exist",
                         &GUConnectionData::addUpdateResourceFlag, flag);
}

BOOL CBaseRoutingTbl::ClearAddUpdateResourceFlag(DWORD ipNet, DWORD stamp)
{
    CriticalSectionLock lock(m_dbLock);
    auto unit = FindGUByIp(ipNet);
    // Clears the flag only if it still holds the caller's stamp. If it was set to 100 and later to
    // 200, clearing with 100 returns FALSE and leaves 200, so the newer request is not lost. Stamp
    // 0 is refused because it would match a flag that is already clear.
    if (!unit.second || stamp == 0 || unit.first->second.connection.addUpdateResourceFlag != stamp)
        return FALSE;
    unit.first->second.connection.addUpdateResourceFlag = 0;
    return TRUE;
}

DWORD CBaseRoutingTbl::GetGURemoveCardConfigMsgFlag(DWORD ipNet)
{
    return ReadUnitFlag(ipNet, "GetGURemoveCardConfigMsgFlag: GU id %s doesn't exist",
                        &GUConnectionData::removeCardConfigMsgFlag);
}

int CBaseRoutingTbl::SetRemoveCardConfigMsgFlag(DWORD ipNet, DWORD flag)
{
    return WriteUnitFlag(ipNet, "SetRemoveCardConfigMsgFlag: GU ip %s doesn't exist",
                         &GUConnectionData::removeCardConfigMsgFlag, flag);
}

DWORD CBaseRoutingTbl::GetAudioMonitoringFlag(DWORD ipNet)
{
    return ReadUnitFlag(ipNet, "GetAudioMonitoringFlag: GU id %s doesn't exist",
                        &GUConnectionData::audioMonitoringFlag);
}

int CBaseRoutingTbl::SetAudioMonitoringFlag(DWORD ipNet, DWORD flag)
{
    return WriteUnitFlag(ipNet, "SetAudioMonitoringFlag: GU ip %s doesn't exist",
                         &GUConnectionData::audioMonitoringFlag, flag);
}

DWORD CBaseRoutingTbl::GetGUMode(DWORD ipNet)
{
    return ReadUnitFlag(ipNet, "GetGUMode: GU id %s doesn't exist", &GUConnectionData::guMode);
}

int CBaseRoutingTbl::SetGUMode(DWORD ipNet, DWORD mode)
{
    return WriteUnitFlag(ipNet, "SetGUMode: GU ip %s doesn't exist", &GUConnectionData::guMode, mode);
}

BYTE CBaseRoutingTbl::GetGUConnectedToOtherCTByIp(DWORD ipNet)
{
    CriticalSectionLock lock(m_dbLock);
    auto unit = FindGUByIp(ipNet);
    return unit.second ? unit.first->second.connection.connectedToOtherCT : 0;
}

void CBaseRoutingTbl::SetGUConnectedToOtherCTByIp(DWORD ipNet, BYTE flag)
{
    CriticalSectionLock lock(m_dbLock);
    auto unit = FindGUByIp(ipNet);
    if (unit.second) {
        unit.first->second.connection.connectedToOtherCT = flag;
    }
}

DWORD CBaseRoutingTbl::GetGUOtherCTIpByIp(DWORD ipNet)
{
    CriticalSectionLock lock(m_dbLock);
    auto unit = FindGUByIp(ipNet);
    // InsertGuIntoGUDB reads this address only when the connected flag is set, and writes both
    // back together.
    return unit.second ? unit.first->second.connection.otherCTIpNet : 0;
}

void CBaseRoutingTbl::SetGUOtherCTIpByIp(DWORD ipNet, DWORD otherIpNet)
{
    CriticalSectionLock lock(m_dbLock);
    auto unit = FindGUByIp(ipNet);
    if (unit.second) {
        unit.first->second.connection.otherCTIpNet = otherIpNet;
    }
}

// ---- Connection and removal ----

void CBaseRoutingTbl::ResetGURequestFlags(GuDBIter position)
{
    CriticalSectionLock lock(m_dbLock);
    if (!IsGUIteratorValid(position)) {
        return;
    }
    // Only the request flags are cleared. The socket, receive task, link state, mode,
    // connectAllPending and the other-CT values stay as they are.
    GUConnectionData& connection = position->second.connection;
    connection.addUpdateResourceFlag = 0;
    connection.removeCardConfigMsgFlag = 0;
    connection.spareRequest = 0;
    connection.audioMonitoringFlag = 0;
    connection.spareRequests[0] = 0;
    connection.spareRequests[1] = 0;
}

void CBaseRoutingTbl::CloseGUConnectionLocked(sGuDbRecord& record)
{
    // Socket 0 means there is none to close. The service is told whether a receive task exists,
    // and this is worked out before the handle is closed below.
    if (record.connection.socket != 0) {
        ServiceSlot<IUnitLinks>::Get()->CloseGUSocket(record.connection.socket,
                                                      record.connection.receiveThread != nullptr);
    }
    if (record.connection.receiveThread) {
        CloseHandle(record.connection.receiveThread);
    }
}

void CBaseRoutingTbl::CloseGUConnection(GuDBIter position)
{
    CriticalSectionLock lock(m_dbLock);
    if (IsGUIteratorValid(position)) {
        CloseGUConnectionLocked(position->second);
    }
}

void CBaseRoutingTbl::CloseGUConnectionByIp(DWORD ipNet)
{
    CriticalSectionLock lock(m_dbLock);
    auto unit = FindGUByIp(ipNet);
    if (unit.second) {
        CloseGUConnectionLocked(unit.first->second);
    }
}

void CBaseRoutingTbl::CloseAllGUConnectionsAndClearGUDB()
{
    CriticalSectionLock lock(m_dbLock);
    // The sockets and handles live in the records, so they are closed before the records go.
    for (auto& [idNet, record] : m_guDB) {
        CloseGUConnectionLocked(record);
    }
    // Both side structures hold positions into m_guDB, so they are emptied along with it; a
    // position kept elsewhere then fails IsGUIteratorValid.
    m_liveGuEntries.Clear();
    m_guByIp.clear();
    m_guDB.clear();
}

void CBaseRoutingTbl::TakeConnection(sGuDbRecord& record, int& socket, HANDLE& thread)
{
    // Moves the link out and leaves the record with socket 0 and no task, so the link has one
    // holder, who must pass it on or close it. The rest of the connection data stays in the
    // record.
    socket = record.connection.socket;
    thread = std::move(record.connection.receiveThread);
    record.connection.socket = 0;
    // Makes the source empty whatever the move leaves in it.
    record.connection.receiveThread.reset();
}

void CBaseRoutingTbl::CloseTakenConnection(int socket, HANDLE thread)
{
    // Works on values already taken from a record, so the record may be gone by now.
    if (socket != 0) {
        ServiceSlot<IUnitLinks>::Get()->CloseGUSocket(socket, thread != nullptr);
    }
    if (thread) {
        CloseHandle(thread);
    }
}

// The link of an erased key-0 entry. For the same unit it passes to the new entry unless the new
// record brings a link of its own (then the old one is closed, unless it is the same socket or
// handle); the link of another unit that was replaced is closed, so that its receive task ends.
void CBaseRoutingTbl::PassTakenConnection(sGuDbRecord& newRecord, int takenSocket, HANDLE takenThread, bool sameUnit)
{
    GUConnectionData& connection = newRecord.connection;
    if (!sameUnit) {
        CloseTakenConnection(takenSocket, std::move(takenThread));
        return;
    }
    // With 12 taken, a new record holding 0 or -1 gets 12; one holding 15 keeps it and 12 is
    // closed; one holding 12 keeps it and nothing is closed.
    if (!IsOpenSocket(connection.socket)) {
        connection.socket = takenSocket;
    } else if (IsOpenSocket(takenSocket) && takenSocket != connection.socket) {
        ServiceSlot<IUnitLinks>::Get()->CloseGUSocket(takenSocket, takenThread != nullptr);
    }
    // Decided apart from the socket: a record may bring one of the two and inherit the other.
    if (!connection.receiveThread) {
        connection.receiveThread = std::move(takenThread);
    } else if (takenThread && takenThread != connection.receiveThread) {
        CloseHandle(takenThread);
    }
}

void CBaseRoutingTbl::RemoveGUFromGUDB(std::pair<GuDBIter, bool> position)
{
    CriticalSectionLock lock(m_dbLock);
    // Only the flag is checked, not the position itself, so the pair should come straight from a
    // look-up under the same lock.
    if (!position.second) {
        return;
    }
    int socket = 0;
    HANDLE thread;
    // The link is taken out first and closed last. When the socket is closed the unit is already
    // gone from the map and both side structures, so a look-up made during the close no longer
    // finds it.
    TakeConnection(position.first->second, socket, thread);
    m_liveGuEntries.Remove(position.first);
    UnindexUnitAddress(position.first);
    m_guDB.erase(position.first);
    CloseTakenConnection(socket, std::move(thread));
}

void CBaseRoutingTbl::RemoveGUFromGUDBById(WORD guIdNet)
{
    CriticalSectionLock lock(m_dbLock);
    // An unknown id is logged by the look-up and then ignored by the removal.
    RemoveGUFromGUDB(FindGUByIdOrLog(guIdNet));
}

void CBaseRoutingTbl::RemoveGUFromGUDBByIp(DWORD ipNet)
{
    CriticalSectionLock lock(m_dbLock);
    // Removes one unit, the one with the lowest key at the address; others sharing the address
    // stay. An unknown address does nothing and is not logged.
    RemoveGUFromGUDB(FindGUByIp(ipNet));
}

// ---- Unit state seen through resources ----

namespace {

// A unit's link is up while it has a receive task and an open socket and its loss has not been reported.
bool LinkUp(const GUConnectionData& connection)
{
    return connection.receiveThread && IsOpenSocket(connection.socket) && connection.linkState != GU_LINK_LOSS_REPORTED;
}

}  // namespace

int CBaseRoutingTbl::IsResourceOnLine(ResourceDBIter resource)
{
    CriticalSectionLock lock(m_dbLock);
    if (!IsResourceIterValid(resource)) {
        // -1 means the resource no longer exists, which differs from 0, a resource whose unit is
        // unknown or has its link down.
        return -1;
    }
    // The unit is found by the address stored with the resource, not by unit id, so the result
    // depends on the two addresses agreeing.
    auto unit = FindGUByIp(resource->second.routing.guIpNet);
    return unit.second && LinkUp(unit.first->second.connection) ? 1 : 0;
}

int CBaseRoutingTbl::IsGULinkUp(GuDBIter unit)
{
    CriticalSectionLock lock(m_dbLock);
    // An erased unit counts as down and gives 0; there is no -1 here as there is for resources.
    return IsGUIteratorValid(unit) && LinkUp(unit->second.connection) ? 1 : 0;
}

int CBaseRoutingTbl::IsResourceOnLineById(WORD resIdNet)
{
    CriticalSectionLock lock(m_dbLock);
    auto resource = GetResourceById(resIdNet);
    return resource.second ? IsResourceOnLine(resource.first) : -1;
}

int CBaseRoutingTbl::IsGUOnLineByIp(DWORD ipNet)
{
    CriticalSectionLock lock(m_dbLock);
    auto unit = FindGUByIp(ipNet);
    // Resources are looked up by unit id, so a unit still under key 0 has none to ask and gives
    // -1, even if its link is up.
    if (!unit.second || unit.first->second.head.guIdNet == 0) {
        return -1;
    }
    GUResourcesRange range = GetGUResources(unit.first->second.head.guIdNet);
    if (IsGUResourcesRangeEmpty(range)) {
        return -1;
    }
    // The first resource answers for the whole unit, through the address stored with it. The range
    // was found not empty, so reading its first position is allowed.
    return IsResourceOnLine(range.first->second);
}
