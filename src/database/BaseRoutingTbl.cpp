// CBaseRoutingTbl: the database object as a whole and its resource store (look-ups, insertion,
// comparison with what a unit reports).
#include "database/BaseRoutingTbl.h"

#include "baselib/log_core.h"
#include "platform/Format.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

std::atomic<WORD> g_stateId{INITIAL_STATE_ID};

CBaseRoutingTbl::CBaseRoutingTbl()
{
    InitializeCriticalSection(&m_dbLock);
    InitializeCriticalSection(&m_connTableLock);
    CopyText(m_activeFiles.slot[0].path, sizeof m_activeFiles.slot[0].path, "RoutingTBL.txt");
    std::memset(&m_systemParams, 0, sizeof m_systemParams);
    // Has to follow the memset, which would wipe it. GetSystemParams reads this marker to tell
    // whether a record was ever set.
    m_systemParams.versionNumber = SYSTEM_PARAMS_VERSION_NOT_SET;
    std::memset(&m_audioKey, 0, sizeof m_audioKey);
    for (int i = 0; i < RESERVED_PSAP_POOL_SIZE; ++i) {
        // Each reserved PSAP id starts with its in-use mark at 0.
        m_reservedPsaps[i] = {RESERVED_PSAP_IDS_RAW[i], 0};
    }
}

// The maps are destroyed after this body, when the locks are already gone, so no other thread may
// still be using the object.
CBaseRoutingTbl::~CBaseRoutingTbl()
{
    DeleteCriticalSection(&m_connTableLock);
    DeleteCriticalSection(&m_dbLock);
}

// "Inside" is what is tested, so that NaN, which fails every comparison, counts as outside like any other value
// out of bounds.
bool CBaseRoutingTbl::IsOutsideMapLatitude(double latitude)
{
    // Latitude falls from the upper left corner to the lower right one, so the upper left value is
    // the greater bound. Both bounds count as inside.
    const bool inside = latitude <= get_map_left_upper_latitude() && latitude >= get_map_right_lower_latitude();
    return !inside;
}

bool CBaseRoutingTbl::IsOutsideMapLongitude(double longitude)
{
    // Longitude grows from left to right, so the comparisons are the reverse of those for
    // latitude: with bounds of -81 and -79, -80 is inside and -82 is not.
    const bool inside = longitude >= get_map_left_upper_longitude() && longitude <= get_map_right_lower_longitude();
    return !inside;
}

// ---- System parameters, audio key and file sets ----

void CBaseRoutingTbl::SetSystemParams(const sSystemParamsRecord& record)
{
    CriticalSectionLock lock(m_dbLock);
    m_systemParams = record;
}

// Fills record in both cases; false tells the caller that it got the defaults because no record
// had been set.
bool CBaseRoutingTbl::GetSystemParams(sSystemParamsRecord& record)
{
    CriticalSectionLock lock(m_dbLock);
    // Noted before SetDefaultSystemParams works on the member, so the answer describes the state
    // the call found. The defaults go into the member itself and not just into the caller's copy.
    const bool wasSet = m_systemParams.versionNumber != SYSTEM_PARAMS_VERSION_NOT_SET;
    if (!wasSet) {
        SetDefaultSystemParams(m_systemParams);
    }
    record = m_systemParams;
    return wasSet;
}

void CBaseRoutingTbl::SetAudioKey(const sAudioKeyBlock& key)
{
    CriticalSectionLock lock(m_dbLock);
    m_audioKey = key;
}

bool CBaseRoutingTbl::GetAudioKey(sAudioKeyBlock& key)
{
    CriticalSectionLock lock(m_dbLock);
    key = m_audioKey;
    return true;
}

void CBaseRoutingTbl::SetRoutingTblFiles(const sRoutingTblFiles& files)
{
    // Replaces the whole table, slot 11 included, so a path stored earlier by SetChangeableIniPath
    // is lost unless files carries it too.
    CriticalSectionLock lock(m_dbLock);
    m_activeFiles = files;
}

void CBaseRoutingTbl::SetChangeableIniPath(const char* folder, const char* fileName)
{
    CriticalSectionLock lock(m_dbLock);
    // The two parts are joined as they are, so folder must end in its separator. Neither pointer
    // may be null.
    std::string path = std::string(folder) + fileName;
    CopyText(m_activeFiles.slot[11].path, sizeof m_activeFiles.slot[11].path, path.c_str());
}

void CBaseRoutingTbl::GetChangeableIniPath(std::string& path)
{
    CriticalSectionLock lock(m_dbLock);
    path = TextFromField(m_activeFiles.slot[11].path, sizeof m_activeFiles.slot[11].path);
}

// ---- Resource store: look-ups and iteration ----

std::pair<ResourceDBIter, bool> CBaseRoutingTbl::FindResourceById(WORD resIdNet)
{
    CriticalSectionLock lock(m_dbLock);
    // The id table has no elements before the first insertion and after ClearResourceDB, and must
    // not be indexed then. Once made, it has a slot for each of the 65,536 values of a WORD, so
    // the access below needs no range check.
    if (m_resourceById.empty()) {
        return {m_resourceDB.end(), false};
    }
    ResourceDBIter resource = m_resourceById[resIdNet];
    return {resource, resource != m_resourceDB.end()};
}

// The look-up for callers that expect the resource to exist: a miss is logged, while
// FindResourceById stays silent. The nested call takes the database lock a second time, which
// works because the lock is recursive.
std::pair<ResourceDBIter, bool> CBaseRoutingTbl::GetResourceById(WORD resIdNet)
{
    CriticalSectionLock lock(m_dbLock);
    auto result = FindResourceById(resIdNet);
    if (!result.second) {
        log_error("Resource with id %d doesn't exist!", NetToHost16(resIdNet));
    }
    return result;
}

// Walks the store and stops at the first match. The address compared is the unit's, so with
// several resources on one unit the result is just the first of them in store order.
std::pair<ResourceDBIter, bool> CBaseRoutingTbl::FindResourceByIp(DWORD ipNet)
{
    CriticalSectionLock lock(m_dbLock);
    for (auto resource = m_resourceDB.begin(); resource != m_resourceDB.end(); ++resource) {
        if (resource->second.routing.guIpNet == ipNet) {
            return {resource, true};
        }
    }
    return {m_resourceDB.end(), false};
}

bool CBaseRoutingTbl::HasResourceAtIpOfOtherGU(DWORD ipNet, WORD guIdNet)
{
    CriticalSectionLock lock(m_dbLock);
    auto units = m_resourceUnitsByIp.find(ipNet);
    if (units == m_resourceUnitsByIp.end())
        return false;
    // With counts {5: 3, 7: 1} at the address, unit 5 gets true because of unit 7; with {5: 3}
    // alone it gets false.
    for (const auto& [unitIdNet, count] : units->second)
        if (unitIdNet != guIdNet && count > 0)
            return true;
    return false;
}

// Only the sign of change matters: a call counts one resource up or down. A removal must pass the
// same unit address and unit id as the insertion did, or the count stays behind under the old
// pair. Counting down a pair that isn't there does nothing.
void CBaseRoutingTbl::CountResourceAtUnitIp(const sRoutingTblBinRecord& routing, int change)
{
    const DWORD ipNet = routing.guIpNet;
    const WORD unitIdNet = routing.guIdNet;
    if (change > 0) {
        ++m_resourceUnitsByIp[ipNet][unitIdNet];
        return;
    }
    auto units = m_resourceUnitsByIp.find(ipNet);
    if (units == m_resourceUnitsByIp.end())
        return;
    auto unit = units->second.find(unitIdNet);
    // A count of 2 drops to 1 and stays; a count of 1 drops to 0 and the unit's entry goes. The
    // address goes with its last unit, so the table holds no empty entries.
    if (unit != units->second.end() && --unit->second <= 0)
        units->second.erase(unit);
    if (units->second.empty())
        m_resourceUnitsByIp.erase(units);
}

int CBaseRoutingTbl::GetResourceNameById(WORD resIdNet, std::string& name)
{
    CriticalSectionLock lock(m_dbLock);
    auto resource = FindResourceById(resIdNet);
    if (resource.second) {
        return GetResourceName(resource.first, name);
    }
    name = Format("Unknown(%d)", NetToHost16(resIdNet));
    return -1;
}

ResourceDBIter CBaseRoutingTbl::GetResourceDBBegin()
{
    CriticalSectionLock lock(m_dbLock);
    return m_resourceDB.begin();
}

ResourceDBIter CBaseRoutingTbl::GetResourceDBEnd()
{
    CriticalSectionLock lock(m_dbLock);
    return m_resourceDB.end();
}

std::size_t CBaseRoutingTbl::GetResourceDBSize()
{
    CriticalSectionLock lock(m_dbLock);
    return m_resourceDB.size();
}

void CBaseRoutingTbl::AppendRoutingRecordsInKeyOrder(std::vector<sRoutingTblBinRecord>& records)
{
    CriticalSectionLock lock(m_dbLock);
    // Room for all resources, including those skipped below for lack of a unit address, so the
    // loop never reallocates.
    records.reserve(records.size() + m_resourceDB.size());
    // m_resourceById is indexed by the id the store is ordered by.
    for (ResourceDBIter resource : m_resourceById) {
        if (resource != m_resourceDB.end() && resource->second.routing.guIpNet != 0)
            records.push_back(resource->second.routing);
    }
}

// A unit without resources gives two equal positions, which is what IsGUResourcesRangeEmpty tests.
// The range stays usable only while the unit's index entries do, so walk it under the database
// lock.
GUResourcesRange CBaseRoutingTbl::GetGUResources(WORD guIdNet)
{
    CriticalSectionLock lock(m_dbLock);
    return m_guResourcesIndex.equal_range(guIdNet);
}

int CBaseRoutingTbl::IsGUResourcesRangeEmpty(GUResourcesRange range)
{
    return range.first == range.second ? 1 : 0;
}

GUResourcesIter CBaseRoutingTbl::GetGUResourcesBegin()
{
    CriticalSectionLock lock(m_dbLock);
    return m_guResourcesIndex.begin();
}

GUResourcesIter CBaseRoutingTbl::GetGUResourcesEnd()
{
    CriticalSectionLock lock(m_dbLock);
    return m_guResourcesIndex.end();
}

ResourceDBIter CBaseRoutingTbl::GetGUIndexResource(GUResourcesIter position)
{
    return position->second;
}

// Two steps: the index entry holds a position in the store, and the key at that position is the
// resource id. Neither may be an end position.
WORD CBaseRoutingTbl::GetResIdFromGUIndexIter(GUResourcesIter position)
{
    return position->second->first;
}

// Removes the unit's entries from the unit index alone and returns how many there were. The
// resources stay in the store and in the other indexes.
int CBaseRoutingTbl::EraseGUResources(WORD guIdNet)
{
    CriticalSectionLock lock(m_dbLock);
    return static_cast<int>(m_guResourcesIndex.erase(guIdNet));
}

void CBaseRoutingTbl::ClearResourceDB()
{
    CriticalSectionLock lock(m_dbLock);
    // The members of PSAPs and groups point into the store: they go with it.
    for (auto& [idNet, psap] : m_psapDB) {
        psap.resources.clear();
    }
    for (auto& [idNet, group] : m_groupDB) {
        group.members.clear();
    }
    // These indexes hold positions in the store or work through m_resourceById, so they are
    // emptied before the store. The name index goes before the id table it reads names through.
    m_guResourcesIndex.clear();
    m_resourceNameIndex.Clear();
    // Back to size 0: look-ups find nothing until the next insertion makes a new table.
    m_resourceById.clear();
    m_resourceUnitsByIp.clear();
    // The talk paths live inside the resource entries and vanish with them, so the lock that
    // guards them is needed too. The SIP DB isn't touched here; ClearSipDB empties it.
    CriticalSectionLock connLock(m_connTableLock);
    m_liveResources.Clear();
    m_resourceDB.clear();
}

// ---- Resource store: insertion ----

void CBaseRoutingTbl::AddToUnitIndex(WORD guIdNet, ResourceDBIter resource)
{
    // Behind the unit's other resources, where emplace puts it; during a file load later, in one pass.
    if (m_pendingUnitIndex != nullptr)
        m_pendingUnitIndex->emplace_back(guIdNet, resource);
    else
        m_guResourcesIndex.emplace(guIdNet, resource);
}

void CBaseRoutingTbl::AddPendingToUnitIndex(std::vector<std::pair<WORD, ResourceDBIter>>& pending)
{
    // In unit order, a unit's resources in the order they came: each entry then goes in at the end of the index
    // without a walk of it (the usual case, an empty index) or behind its unit's entries, as emplace puts it.
    const auto byUnit = [](const auto& left, const auto& right) { return left.first < right.first; };
    // The sort must be stable to keep the order within a unit: (7,a), (3,b), (7,c) becomes (3,b),
    // (7,a), (7,c).
    if (!std::is_sorted(pending.begin(), pending.end(), byUnit))  // often so: a unit's resources come together
        std::stable_sort(pending.begin(), pending.end(), byUnit);
    for (const auto& [guIdNet, resource] : pending) {
        // The end is the right place only for a unit id not below the last one in the index. With
        // 9 as the last key, 9 and 12 go to the end, while 4 takes the plain emplace.
        if (m_guResourcesIndex.empty() || !(guIdNet < std::prev(m_guResourcesIndex.end())->first))
            m_guResourcesIndex.emplace_hint(m_guResourcesIndex.end(), guIdNet, resource);
        else
            m_guResourcesIndex.emplace(guIdNet, resource);
    }
    // Emptied so that a second call with the same vector can't index the resources twice.
    pending.clear();
}

// The position tells the false results apart: the store's end for a refused record, the existing
// entry for an id already stored, and the new entry when it was stored but couldn't be placed in
// its PSAP. So false together with a position doesn't mean that the id is unknown.
std::pair<ResourceDBIter, bool> CBaseRoutingTbl::InsertResourceRecord(const sRoutingTblBinRecord& record)
{
    CriticalSectionLock lock(m_dbLock);
    // 1. No id or no unit address: refused without a log line.
    if (record.resourceIdNet == NO_RESOURCE_ID_RAW || record.guIpNet == 0) {
        return {m_resourceDB.end(), false};
    }
    // 2. Names are unique (a name holds at most 19 characters).
    const std::string_view name(record.resourceName, strnlen(record.resourceName, sizeof record.resourceName - 1));
    WORD holderIdNet = 0;
    if (m_resourceNameIndex.Find(name, holderIdNet)) {
        log_error("Resource Name %s Already exists", std::string(name).c_str());
        return {m_resourceDB.end(), false};
    }
    // 3. Under its id, once.
    auto known = FindResourceById(record.resourceIdNet);
    // The last check that can refuse a record. Nothing has been changed up to here, so a refusal
    // needs no undoing.
    if (known.second) {
        log_error("ResrcId %d Already exists", NetToHost16(record.resourceIdNet));
        return {known.first, false};
    }
    // 4. A new entry holding the record, its position kept within the map bounds.
    ResourceDBIter resource = EmplaceInKeyOrder(m_resourceDB, WORD{record.resourceIdNet}, sResourceRecord{}).first;
    sRoutingTblBinRecord& routing = resource->second.routing;
    routing = record;
    // The fields may arrive filled to the last byte. Ending them here cuts a 20-character name to
    // 19, the same length the uniqueness check above compared.
    routing.resourceName[sizeof routing.resourceName - 1] = '\0';
    routing.proxyName[sizeof routing.proxyName - 1] = '\0';
    // Each coordinate is judged by itself: a record with a latitude inside the map and a longitude
    // outside keeps its latitude and gets -80.0 as longitude.
    if (IsOutsideMapLatitude(routing.latitude)) {
        routing.latitude = OUT_OF_MAP_LATITUDE;
    }
    if (IsOutsideMapLongitude(routing.longitude)) {
        routing.longitude = OUT_OF_MAP_LONGITUDE;
    }
    if (m_resourceById.empty()) {
        // One slot per possible id, each marked as unused with the store's end(), which stays
        // valid while entries are inserted into an ordered map.
        m_resourceById.assign(std::size_t{0xFFFF} + 1, m_resourceDB.end());
    }
    // Comes before the live positions and the name index are updated, because both are built on
    // this table.
    m_resourceById[record.resourceIdNet] = resource;
    CountResourceAtUnitIp(routing, +1);
    m_liveResources.Add(record.resourceIdNet);
    // 5. The unit and name indexes.
    AddToUnitIndex(record.guIdNet, resource);
    // Only the id is passed, and the name is read from the store through the id table. The table
    // slot and the terminated name must therefore be in place already.
    m_resourceNameIndex.Insert(record.resourceIdNet);
    // 6. Its PSAP.
    if (PlaceResourceInTerritory(resource, record.territory) != 0) {
        return {resource, false};
    }
    return {resource, true};
}

std::pair<ResourceDBIter, bool> CBaseRoutingTbl::AddResourceRecord(const sRoutingTblBinRecord& record)
{
    return InsertResourceRecord(record);
}

int CBaseRoutingTbl::AddResourceFromBinRecord(sRoutingTblBinRecord record)
{
    // record is a copy, so this leaves the caller's data alone. Whatever status the record
    // carried, the resource enters the store as off line.
    record.onLineStatus = RESOURCE_OFF_LINE;
    return AddResourceRecord(record).second ? 0 : -1;
}

int CBaseRoutingTbl::PlaceResourceInTerritory(ResourceDBIter resource, const sResourceTerritory& territory)
{
    CriticalSectionLock lock(m_dbLock);
    // The PSAP comes first: when it can't take the resource, the call ends with -1 and no agency
    // is made.
    if (!AddResourceToPsap(resource, territory).second) {
        return -1;
    }
    // An agency that the resource names but the database lacks is added under a placeholder name,
    // so an unknown agency doesn't make the placement fail.
    if (GetAgencyById(territory.agencyIdNet) == nullptr) {
        sTerritoryHead agency = {};
        agency.idNet = territory.agencyIdNet;
        CopyText(agency.name, sizeof agency.name, Format("unknown(%d)", territory.agencyIdNet).c_str());
        AddAgency(agency);
    }
    return 0;
}

// ---- Comparison with what a unit reports ----

bool CBaseRoutingTbl::IsResourceSameAsReport(const sAddDeviceEntry& entry, const sAddDeviceRecord& record,
                                             ResourceDBIter resource)
{
    // Names are compared as text, territory and radio settings byte for byte. Coordinates, unit
    // address and groups take no part, so a difference in those alone doesn't count as a change.
    const sRoutingTblBinRecord& stored = resource->second.routing;
    return TextFromField(entry.name, sizeof entry.name) ==
               TextFromField(stored.resourceName, sizeof stored.resourceName) &&
           entry.kind == stored.resourceType &&
           TextFromField(record.sipProxy, sizeof record.sipProxy) ==
               TextFromField(stored.proxyName, sizeof stored.proxyName) &&
           std::memcmp(&record.territory, &stored.territory, sizeof stored.territory) == 0 &&
           std::memcmp(&entry.radioSettings, &stored.radioSettings, sizeof stored.radioSettings) == 0;
}

// Needs both passes, since either side may hold a resource the other lacks. A report of {1, 2}
// against a stored {1, 2, 3} gets through the first pass and is found different in the second, at
// 3.
bool CBaseRoutingTbl::IsGUResourcesDataChanged(const sAddDeviceRecord& record)
{
    CriticalSectionLock lock(m_dbLock);
    // The count comes from the record and may exceed the array: 12 is cut to 9, so the loops never
    // read past entries.
    const int entriesNum = record.entriesNum < MAX_DEVICE_ENTRIES ? record.entriesNum : MAX_DEVICE_ENTRIES;
    // 1. Every listed resource is stored and the same.
    for (int i = 0; i < entriesNum; ++i) {
        auto resource = FindResourceById(record.entries[i].resourceIdNet);
        // The flag is tested first because a missing resource has the store's end as its position,
        // which must not be dereferenced.
        if (!resource.second || !IsResourceSameAsReport(record.entries[i], record, resource.first)) {
            return true;
        }
    }
    // 2. Every stored resource of the unit is listed and the same.
    GUResourcesRange range = GetGUResources(record.guIdNet);
    for (auto position = range.first; position != range.second; ++position) {
        const WORD resIdNet = GetResIdFromGUIndexIter(position);
        const sAddDeviceEntry* listed = nullptr;
        for (int i = 0; i < entriesNum && listed == nullptr; ++i) {
            if (record.entries[i].resourceIdNet == resIdNet) {
                listed = &record.entries[i];
            }
        }
        // The null test has to stay in front, as it keeps an unlisted resource from being
        // dereferenced in the comparison.
        if (listed == nullptr || !IsResourceSameAsReport(*listed, record, position->second)) {
            return true;
        }
    }
    return false;
}
