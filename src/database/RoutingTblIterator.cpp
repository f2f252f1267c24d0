/*
 * Runs callbacks over the in-memory stores, takes resources out of them, answers a few look-ups
 * and derives privileges from group membership. The walks hand over live entries, so a callback
 * works on the stores themselves, except in ForEachMemberOfSet. DeleteResource is the common end
 * of resource removal: RemoveUnitResourceEntry and CalculatePrivileges both finish through it, and
 * its steps run from the references to a resource down to the record itself. Public operations
 * take m_dbLock and call one another while holding it, so that lock has to be re-entrant for its
 * thread. Where m_connTableLock is needed too, it is taken second.
 */
#include "database/RoutingTblIterator.h"
#include "database/UpwardServices.h"

#include "baselib/log_core.h"
#include "baselib/net_address.h"

#include <atomic>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

// Atomic because the accessors read it without taking any lock; null while no object is
// registered.
std::atomic<CRoutingTblIterator*> g_routingTbl{nullptr};

// Serves both as the mark of a group without a usable privilege and as the start value of each
// resource in CalculatePrivileges, so a resource still holding it at the end was in no known
// group.
constexpr BYTE NO_GROUP_PRIVILEGE = 255;
constexpr BYTE HIGHEST_PRIVILEGE = 1;

std::string LocalTimeStamp()
{
    char stamp[TIMESTAMP_BUFFER_SIZE] = {};
    format_timestamp(stamp, sizeof stamp);
    return stamp;
}

}  // namespace

// Gives a bare pointer that does not keep the object alive: null before construction and again
// after destruction, so a caller must not hold on to it past the object's lifetime.
CRoutingTblIterator* GetRoutingTblIterator()
{
    return g_routingTbl.load();
}

CRoutingTblIterator* GetRoutingTbl()
{
    return g_routingTbl.load();
}

CRoutingTblIterator::CRoutingTblIterator()
{
    CRoutingTblIterator* none = nullptr;
    // Registers this object only if none is registered yet; a second one leaves the first in
    // place. The exchange overwrites its expected value when it fails, hence the local variable.
    g_routingTbl.compare_exchange_strong(none, this);
}

CRoutingTblIterator::~CRoutingTblIterator()
{
    CRoutingTblIterator* self = this;
    // Clears the pointer only when it names this object, so destroying an unregistered second one
    // does not take the first away from its users.
    g_routingTbl.compare_exchange_strong(self, nullptr);
}

void CRoutingTblIterator::SetConfigurationFolder(const std::string& folder)
{
    CriticalSectionLock lock(m_dbLock);
    m_configurationFolder = folder;
}

std::string CRoutingTblIterator::GetConfigurationFolder()
{
    CriticalSectionLock lock(m_dbLock);
    // The copy is made before the lock is released, so a concurrent SetConfigurationFolder cannot
    // change the text halfway through.
    return m_configurationFolder;
}

// ---- Walks ----

int CRoutingTblIterator::ForEachResource(const ResourceCallback& callback, void* arg)
{
    CriticalSectionLock lock(m_dbLock);
    for (auto resource = m_resourceDB.begin(); resource != m_resourceDB.end();) {
        // The walk steps on before the call, so the callback may delete the resource it is given.
        // It must not delete the following one, which the walk already points at. The callback's
        // result is ignored.
        auto current = resource++;
        callback(*this, current, arg);
    }
    return 0;
}

int CRoutingTblIterator::ForEachGroup(const GroupCallback& callback, void* arg1, void* arg2)
{
    CriticalSectionLock lock(m_dbLock);
    for (auto group = m_groupDB.begin(); group != m_groupDB.end();) {
        auto current = group++;
        callback(*this, current->second, arg1, arg2);
    }
    return 0;
}

// Unlike ForEachGroup, this walk advances only after the callback returns, so the callback may
// change the group but must not erase it from the store.
int CRoutingTblIterator::ForEachGroupWithContext(const GroupCallback& callback, void* arg, void* argBlock)
{
    CriticalSectionLock lock(m_dbLock);
    for (auto& [groupIdNet, group] : m_groupDB) {
        callback(*this, group, arg, argBlock);
    }
    return 0;
}

int CRoutingTblIterator::ForEachPsap(const PsapCallback& callback, void* arg1, void* arg2)
{
    CriticalSectionLock lock(m_dbLock);
    for (auto& [psapIdNet, psap] : m_psapDB) {
        callback(*this, psap, arg1, arg2);
    }
    return 0;
}

int CRoutingTblIterator::ForEachCounty(const CountyCallback& callback, void* arg1, void* arg2)
{
    CriticalSectionLock lock(m_dbLock);
    for (auto& [countyIdNet, county] : m_countyDB) {
        callback(*this, county, arg1, arg2);
    }
    return 0;
}

int CRoutingTblIterator::ForEachRegion(const RegionCallback& callback, void* arg1, void* arg2)
{
    CriticalSectionLock lock(m_dbLock);
    for (auto& [regionIdNet, region] : m_regionDB) {
        callback(*this, region, arg1, arg2);
    }
    return 0;
}

int CRoutingTblIterator::ForEachAgency(const AgencyCallback& callback, void* arg)
{
    CriticalSectionLock lock(m_dbLock);
    for (auto& [agencyIdNet, agency] : m_agencyDB) {
        callback(*this, agency, arg);
    }
    return 0;
}

void CRoutingTblIterator::ForEachCountyOfRegion(WORD regionIdNet, const CountyCallback& callback, void* arg1,
                                                void* arg2)
{
    CriticalSectionLock lock(m_dbLock);
    const sRegionRecord* region = GetRegionById(regionIdNet);
    // A record whose own id differs from the requested one is treated as not found, and the
    // callback is not called.
    if (region == nullptr || region->head.idNet != regionIdNet) {
        return;
    }
    for (const auto& [countyIdNet, position] : region->counties) {
        // The region lists its counties by id only; an id without a county record is skipped. The
        // callback must not change this region's county list, since the loop is still running over
        // it.
        if (sCountyRecord* county = GetCountyById(countyIdNet)) {
            callback(*this, *county, arg1, arg2);
        }
    }
}

void CRoutingTblIterator::ForEachPsapOfCounty(WORD countyIdNet, const PsapCallback& callback, void* arg1, void* arg2)
{
    CriticalSectionLock lock(m_dbLock);
    const sCountyRecord* county = GetCountyById(countyIdNet);
    if (county == nullptr || county->head.idNet != countyIdNet) {
        return;
    }
    // The same rules as for the counties of a region: ids without a PSAP record are skipped, and
    // the callback must leave this county's PSAP list unchanged.
    for (const auto& [psapIdNet, position] : county->psaps) {
        if (sPsapRecord* psap = GetPsapById(psapIdNet)) {
            callback(*this, *psap, arg1, arg2);
        }
    }
}

// Returns 1 when at least one talk path was walked and 0 for an invalid resource or one without
// paths. The position is advanced after the callback, which therefore must not erase the path it
// was given.
int CRoutingTblIterator::ForEachResourceConnection(ResourceDBIter resource, const TalkPathCallback& callback, void* arg)
{
    CriticalSectionLock lock(m_dbLock);
    if (!IsResourceIterValid(resource) || resource->second.connections.empty()) {
        return 0;
    }
    for (auto position = resource->second.connections.begin(); position != resource->second.connections.end();
         ++position) {
        callback(*this, resource, position, arg);
    }
    return 1;
}

int CRoutingTblIterator::ForEachMemberOfSet(const MemberSet& members, const MemberCallback& callback, void* value1,
                                            void* value2)
{
    CriticalSectionLock lock(m_dbLock);
    // Walking a copy lets the callback add or remove members of the original set. In turn,
    // whatever it writes into the member it receives is lost with the copy.
    MemberSet copy = members;
    for (auto& member : copy) {
        callback(*this, member, value1, value2);
    }
    return 0;
}

int CRoutingTblIterator::ForEachGU(const GUCallback& callback, void* arg1, void* arg2)
{
    CriticalSectionLock lock(m_dbLock);
    int sum = 0;
    for (auto unit = m_guDB.begin(); unit != m_guDB.end();) {
        auto current = unit++;
        // The callbacks' BYTE results are added up, so a callback returning 1 for a match makes
        // the walk a count: results of 1, 0 and 1 give 2.
        sum += callback(*this, current, arg1, arg2);
    }
    return sum;
}

// ---- Removing resources ----

// Before the resource leaves the store, nothing may keep pointing at it: the talk paths of other
// resources to it, its SIP lines and its group memberships go first.
void CRoutingTblIterator::DeleteResource(ResourceDBIter resource, int unitIndexFlag)
{
    CriticalSectionLock lock(m_dbLock);
    if (!IsResourceIterValid(resource)) {
        return;
    }
    const WORD resIdNet = resource->first;
    // Looks the resource up by its id to clear its own paths, so it has to run while the resource
    // is still in the store.
    ClearResourceTalkPaths(resIdNet);
    {
        CriticalSectionLock connLock(m_connTableLock);
        m_sipDB.erase(resIdNet);
    }
    RemoveResourceFromAllGroupsLocked(resIdNet);

    // 1. Out of the name index.
    m_resourceNameIndex.Erase(ResourceNameIndex::StoredName(resource->second), resIdNet);
    // 2. Out of its PSAP.
    RemoveResourceFromPsap(resource);
    // 3-4. Out of its unit's index entries when asked.
    if (unitIndexFlag != 0) {
        // The unit id comes from the resource's own record, so this must precede the erase.
        // Skipping it with flag 0 obliges the caller to remove the index entry, which would
        // otherwise refer to an erased resource.
        GUResourcesRange range = GetGUResources(resource->second.routing.guIdNet);
        for (auto position = range.first; position != range.second; ++position) {
            if (GetResIdFromGUIndexIter(position) == resIdNet) {
                m_guResourcesIndex.erase(position);
                // Erasing made position invalid, so the loop must end here and not advance it.
                break;
            }
        }
    }
    // 5. Out of the store.
    m_liveResources.Remove(resIdNet);
    // The end iterator marks the id as having no resource; the old value would dangle after the
    // erase below.
    m_resourceById[resIdNet] = m_resourceDB.end();
    // Reads the routing data of the record, so it has to come before the erase.
    CountResourceAtUnitIp(resource->second.routing, -1);
    // From here on the caller's iterator is invalid as well.
    m_resourceDB.erase(resource);
}

void CRoutingTblIterator::RemoveResourceFromAllGroups(ResourceDBIter resource)
{
    CriticalSectionLock lock(m_dbLock);
    if (!IsResourceIterValid(resource)) {
        return;
    }
    const WORD resIdNet = resource->first;
    ForEachGroup(
        [resIdNet](CRoutingTblIterator& db, sGroupRecord& group, void*, void*) {
            db.RemoveResourceFromGroup(group, resIdNet);
            return 0;
        },
        nullptr, nullptr);
}

void CRoutingTblIterator::ClearResourceTalkPaths(WORD resIdNet)
{
    CriticalSectionLock lock(m_dbLock);
    {
        // Held only for the sweep that removes this id from each resource's path list; it is
        // released before the resource's own paths are cleared below.
        CriticalSectionLock connLock(m_connTableLock);
        for (auto& [idNet, record] : m_resourceDB) {
            record.connections.erase(resIdNet);
        }
    }
    auto resource = FindResourceById(resIdNet);
    if (resource.second) {
        ClearResourceConnections(resource.first);
    }
}

// The position must be a live entry of the unit index, as it is dereferenced unchecked. It is
// invalid afterwards, so a caller looping over a unit's resources has to step on first.
int CRoutingTblIterator::RemoveUnitResourceEntry(GUResourcesIter position)
{
    CriticalSectionLock lock(m_dbLock);
    ResourceDBIter resource = position->second;
    // 1. Talk paths and groups.
    const WORD resIdNet = resource->first;
    ClearResourceTalkPaths(resIdNet);
    RemoveResourceFromAllGroups(resource);
    // 2-3, 5. The territory views learn of it while the resource still exists.
    ServiceSlot<IMainWindowState>::Get()->NotifyResourceRemoved(TerritoryViewOwner::SystemTreeDialog, resource,
                                                                resIdNet);
    ServiceSlot<IMainWindowState>::Get()->NotifyResourceRemoved(TerritoryViewOwner::MainWindow, resource, resIdNet);
    // 4. Out of the maps; 6. out of the unit's index.
    DeleteResource(resource, 0);
    // DeleteResource was called with flag 0 so that this position stayed valid until now. The
    // iterator stored in the entry already dangles and must not be read.
    m_guResourcesIndex.erase(position);
    return 0;
}

// ---- Small look-ups ----

WORD CRoutingTblIterator::GetResourceGUIdByName(const char* name)
{
    CriticalSectionLock lock(m_dbLock);
    auto resource = FindResourceByName(name);
    return resource.second ? WORD{resource.first->second.routing.guIdNet} : NO_RESOURCE_ID_RAW;
}

// Compares with the unit address kept in each resource's routing data, so a unit without indexed
// resources is not found. The first match in index order wins; on a miss guIdNet is overwritten
// with NO_RESOURCE_ID_RAW.
int CRoutingTblIterator::FindGUIdByResourceIp(DWORD ipNet, WORD& guIdNet)
{
    CriticalSectionLock lock(m_dbLock);
    for (const auto& [unitIdNet, resource] : m_guResourcesIndex) {
        if (resource->second.routing.guIpNet == ipNet) {
            guIdNet = unitIdNet;
            return 1;
        }
    }
    guIdNet = NO_RESOURCE_ID_RAW;
    return 0;
}

// Judges a unit by the location of its first resource alone. The answer travels through the flag
// argument, not the walk's sum, and the walk does not stop at a match, so each unit without a
// location is logged.
bool CRoutingTblIterator::IsRegionUsedByGUs(WORD regionIdNet)
{
    CriticalSectionLock lock(m_dbLock);
    bool used = false;
    ForEachGU(
        [regionIdNet](CRoutingTblIterator& db, GuDBIter unit, void* flag, void*) -> BYTE {
            const sResourceTerritory* location = db.GetGUFirstResourceLocation(unit->second.head.guIdNet);
            if (location == nullptr) {
                log_error("Territory data for GU with ip %s doesn't exist",
                          UnitIpText(unit->second.head.guIpNet).c_str());
                return 0;
            }
            if (location->regionIdNet != regionIdNet) {
                return 0;
            }
            *static_cast<bool*>(flag) = true;
            return 1;
        },
        &used, nullptr);
    return used;
}

void CRoutingTblIterator::GetPsapLocation(WORD psapIdNet, double location[2])
{
    CriticalSectionLock lock(m_dbLock);
    const sPsapRecord* psap = GetPsapById(psapIdNet);
    // An unknown PSAP yields 0.0 for both values, which a caller cannot tell from a PSAP stored at
    // those coordinates.
    location[0] = psap != nullptr ? double{psap->head.latitude} : 0.0;
    location[1] = psap != nullptr ? double{psap->head.longitude} : 0.0;
}

// ---- Privileges ----

void CRoutingTblIterator::CalculatePrivileges()
{
    CriticalSectionLock lock(m_dbLock);
    // Taken once the lock is held, so the logged span leaves out the wait for it; both lines are
    // written after the work is done.
    const std::string start = LocalTimeStamp();
    // One walk over the groups in key order and their members gives every resource the privilege of its last group
    // in that order, unless an earlier one gave it the highest (1). A group made on demand for an unknown id carries
    // no privilege (255): it never replaces the privilege of a known group, so a resource is deleted only when it
    // is in no known group.
    std::vector<BYTE> privileges(std::size_t{0xFFFF} + 1, NO_GROUP_PRIVILEGE);
    for (const auto& [groupIdNet, group] : m_groupDB) {
        if (group.head.privilege == NO_GROUP_PRIVILEGE)
            continue;
        for (const auto& [resIdNet, member] : group.members) {
            BYTE& privilege = privileges[resIdNet];
            // Known groups with 3, 1 and 5 in walk order take a resource from 255 to 3 to 1, where
            // it stays; with 3, 5 and 2 it ends at 2.
            if (privilege != HIGHEST_PRIVILEGE)
                privilege = group.head.privilege;
        }
    }
    // Each resource takes its privilege; one in no group leaves the database (the walk steps on before that).
    for (auto resource = m_resourceDB.begin(); resource != m_resourceDB.end();) {
        auto next = std::next(resource);
        const BYTE privilege = privileges[resource->first];
        resource->second.routing.privilege = privilege;
        if (privilege == NO_GROUP_PRIVILEGE) {
            RemoveResourceFromAllGroups(resource);
            // Flag 1, because no index position is held here and the unit's index entry has to go
            // together with the resource.
            DeleteResource(resource, 1);
        }
        resource = next;
    }
    const std::string end = LocalTimeStamp();
    log_message(2, "Start calculate priviledges at %s", start.c_str());
    log_message(2, "End calculate priviledges at %s", end.c_str());
}
