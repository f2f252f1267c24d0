// CBaseRoutingTbl: the territory stores (PSAPs, counties, regions, agencies), their links, the parents
// created on demand, the default entities and the pool of reserved PSAP ids.
#include "database/BaseRoutingTbl.h"

#include "baselib/log_core.h"
#include "platform/Format.h"

#include <algorithm>
#include <cstring>

namespace {

// Runs parallel to DEFAULT_PSAP_IDS_RAW: InsertPsapWithReservedId finds a name here and takes the
// id at the same index, so both lists must keep the same order and length.
const char* const DEFAULT_PSAP_NAMES[] = {"default_psap_1", "default_psap_2", "default_psap_3", "default_psap_4"};
const WORD DEFAULT_PSAP_IDS_RAW[] = {DEFAULT_PSAP_1_ID_RAW, DEFAULT_PSAP_2_ID_RAW, DEFAULT_PSAP_3_ID_RAW,
                                     DEFAULT_PSAP_4_ID_RAW};
// Bandwidth of the PSAPs that this code builds itself; AddPsap keeps the bandwidth its caller
// passes.
constexpr BYTE NEW_PSAP_BANDWIDTH = 128;

std::string HeadName(const sTerritoryHead& head)
{
    return TextFromField(head.name, sizeof head.name);
}

void SetHeadName(sTerritoryHead& head, const char* name)
{
    CopyText(head.name, sizeof head.name, name);
}

// For log lines only. Store keys, parent ids and member keys all stay in network order; the bytes
// 00 05 read as 1280 on a little-endian machine and are logged as 5.
int HostId(WORD idNet)
{
    return NetToHost16(idNet);
}

}  // namespace

// ---- Adding entities ----

int CBaseRoutingTbl::AddPsap(sTerritoryHead head)
{
    // The public operations call one another while they hold this lock (AddPsap calls
    // LinkPsapToCounty, which takes it again), so it must be one that the same thread can enter
    // repeatedly.
    CriticalSectionLock lock(m_dbLock);
    // 1. A PSAP has a name.
    if (head.name[0] == '\0') {
        return -1;
    }
    // 2. Its location lies within the map bounds.
    const double latitude = head.latitude;
    // Copies of the location as it was passed in: the log line below reports these, while the head
    // gets the replacement.
    const double longitude = head.longitude;
    if (IsOutsideMapLatitude(latitude) || IsOutsideMapLongitude(longitude)) {
        head.name[sizeof head.name - 1] = '\0';
        log_error("PSAP [%d - %s] - invalid location latitude=%f, longitude=%f", HostId(head.idNet),
                  HeadName(head).c_str(), latitude, longitude);
        // A location off the map does not reject the PSAP. The lower latitude together with the
        // left longitude puts it at the lower left corner of the map.
        head.latitude = get_map_right_lower_latitude();
        head.longitude = get_map_left_upper_longitude();
    }
    // 3. Terminated name; ids are unique.
    head.name[sizeof head.name - 1] = '\0';
    // A duplicate id leaves the stored PSAP, its county link and its pool slot as they were.
    if (m_psapDB.count(WORD{head.idNet}) != 0) {
        return -1;
    }
    // 4. Insert and link into its county.
    auto psap = m_psapDB.emplace(WORD{head.idNet}, sPsapRecord{head, {}}).first;
    // The head already names its county here, but the county does not list the PSAP until
    // LinkPsapToCounty adds it. A county that is missing is created by that call.
    if (head.parentIdNet != NO_COUNTY_ID_RAW) {
        LinkPsapToCounty(psap, head.parentIdNet, head.idNet, nullptr);
    }
    // 5. A reserved id takes its pool slot.
    MarkReservedPsapInUse(head.idNet);
    log_message(4, "New PSAP [%d - %s] added to PSAP DB", HostId(head.idNet), HeadName(head).c_str());
    return 0;
}

// Builds a PSAP from an id and a county when a resource refers to one that is missing or in no
// county. It replaces an existing record instead of changing it, so stored positions of the old
// PSAP must not be used afterwards; AddResourceToPsap refreshes the load cache for this reason.
// The territory may be null and only supplies the region if the county has to be created too.
int CBaseRoutingTbl::InsertNewPsapToPsapsDBForBackwardInsertion(WORD psapIdNet, WORD countyIdNet,
                                                                const sResourceTerritory* territory)
{
    CriticalSectionLock lock(m_dbLock);
    // 1. The head: the stored name (or "unknown"), the default location and bandwidth, the county.
    sTerritoryHead head = {};
    head.idNet = psapIdNet;
    auto existing = m_psapDB.find(psapIdNet);
    // The name has to be taken before the old record is erased below. A name given by
    // InsertPsapWithReservedId survives the rebuilding this way.
    SetHeadName(head, existing != m_psapDB.end() ? HeadName(existing->second.head).c_str() : "unknown");
    head.latitude = get_map_right_lower_latitude();
    head.longitude = get_map_left_upper_longitude();
    head.bandwidth = NEW_PSAP_BANDWIDTH;
    head.parentIdNet = countyIdNet;
    // 2. The PSAP is built again; its members go with the old one. Its county must not keep a
    //    position of the erased PSAP.
    if (existing != m_psapDB.end()) {
        // This is the county of the old record, which can differ from countyIdNet. An entry left
        // there would hold the position of an erased element, which must not be followed.
        auto county = m_countyDB.find(WORD{existing->second.head.parentIdNet});
        if (county != m_countyDB.end()) {
            county->second.psaps.erase(psapIdNet);
        }
        m_psapDB.erase(existing);
    }
    // 3. Insert and link.
    auto psap = m_psapDB.emplace(psapIdNet, sPsapRecord{head, {}}).first;
    if (countyIdNet != NO_COUNTY_ID_RAW) {
        LinkPsapToCounty(psap, countyIdNet, psapIdNet, territory);
    }
    // 4. Pool slot and log.
    MarkReservedPsapInUse(psapIdNet);
    log_message(4, "InsertNewPsapToPsapsDBForBackwardInsertion : New PSAP [%d - %s] added to PSAP DB",
                HostId(psapIdNet), HeadName(head).c_str());
    return 0;
}

// Adds a county and links it into its region, which is created when missing. A duplicate id gives
// -1 and changes neither the stored county nor its region.
int CBaseRoutingTbl::AddCounty(sTerritoryHead head)
{
    CriticalSectionLock lock(m_dbLock);
    head.name[sizeof head.name - 1] = '\0';
    // The county goes into the store first because the link needs its position there.
    auto [county, inserted] = m_countyDB.emplace(WORD{head.idNet}, sCountyRecord{head, {}});
    if (!inserted) {
        return -1;
    }
    LinkCountyToRegion(county, head.parentIdNet, head.idNet);
    log_message(4, "New County [%d - %s] added to County DB", HostId(head.idNet), HeadName(head).c_str());
    return 0;
}

// Regions are the top level, so there is no parent to link. A duplicate id gives -1 and leaves the
// stored region unchanged.
int CBaseRoutingTbl::AddRegion(sTerritoryHead head)
{
    CriticalSectionLock lock(m_dbLock);
    head.name[sizeof head.name - 1] = '\0';
    if (!m_regionDB.emplace(WORD{head.idNet}, sRegionRecord{head, {}}).second) {
        return -1;
    }
    log_message(4, "New Region [%d - %s] added to Region DB", HostId(head.idNet), HeadName(head).c_str());
    return 0;
}

// Unlike the other stores, a duplicate id here still updates the stored agency's name through
// EditAgency. The result is -1 all the same, so -1 means that no agency was added, not that
// nothing changed.
int CBaseRoutingTbl::AddAgency(sTerritoryHead head)
{
    CriticalSectionLock lock(m_dbLock);
    head.name[sizeof head.name - 1] = '\0';
    if (m_agencyDB.count(WORD{head.idNet}) != 0) {
        EditAgency(head);
        return -1;
    }
    m_agencyDB.emplace(WORD{head.idNet}, sAgencyRecord{head});
    log_message(4, "New Agency [%d - %s] added to Agency DB", HostId(head.idNet), HeadName(head).c_str());
    return 0;
}

// ---- Links and parents created on demand ----

void CBaseRoutingTbl::AddMissingParentCounty(WORD countyIdNet, const sResourceTerritory* territory)
{
    // The default county always goes under the default region. Any other county gets a placeholder
    // name and the region of the resource that led here, or NO_TERRITORY_ID_RAW when there is no
    // resource. AddCounty then links it, which creates that region in the same way if it is
    // missing.
    sTerritoryHead county = {};
    county.idNet = countyIdNet;
    if (countyIdNet == DEFAULT_COUNTY_ID_RAW) {
        SetHeadName(county, "default_county");
        county.parentIdNet = DEFAULT_REGION_ID_RAW;
    } else {
        SetHeadName(county, Format("unknown(%d)", countyIdNet).c_str());
        county.parentIdNet = territory != nullptr ? territory->regionIdNet : NO_TERRITORY_ID_RAW;
    }
    AddCounty(county);
}

// Last step of the chain that starts with a PSAP or a county whose parent is missing. A
// placeholder name stays until EditRegion sets a real one, since AddRegion refuses an id that is
// already stored.
void CBaseRoutingTbl::AddMissingParentRegion(WORD regionIdNet)
{
    sTerritoryHead region = {};
    region.idNet = regionIdNet;
    if (regionIdNet == DEFAULT_REGION_ID_RAW) {
        SetHeadName(region, "default_region");
    } else {
        SetHeadName(region, Format("unknown(%d)", regionIdNet).c_str());
    }
    AddRegion(region);
}

// Makes the county list the PSAP and the PSAP name the county, the two halves of a link that must
// agree. The position must be that of the stored PSAP with the key psapIdNet. A county not in the
// store is created, so a caller that wants an unknown county refused has to check before calling,
// as MovePsapToCounty does.
void CBaseRoutingTbl::LinkPsapToCounty(PsapDBIter psap, WORD countyIdNet, WORD psapIdNet,
                                       const sResourceTerritory* territory)
{
    CriticalSectionLock lock(m_dbLock);
    // 1. The county, created when missing.
    auto county = m_countyDB.find(countyIdNet);
    if (county == m_countyDB.end()) {
        log_message(4, "County %d not exist in County DB", HostId(countyIdNet));
        AddMissingParentCounty(countyIdNet, territory);
        // The earlier search ended at the end position, so the new county has to be looked up
        // again.
        county = m_countyDB.find(countyIdNet);
        if (county == m_countyDB.end()) {
            return;
        }
    }
    // 2. Already a member.
    if (county->second.psaps.count(psapIdNet) != 0) {
        log_message(4, "PSAP %d exists in County %d DB", HostId(psapIdNet), HostId(countyIdNet));
        return;
    }
    // 3. Link, leaving the county it was in before: a PSAP is a member of its own county only, so that deleting
    //    it later leaves no position of it behind.
    UnlinkPsapFromCounty(psap, psap->second.head.parentIdNet, psapIdNet);
    // Only after the unlinking above, which finds the old county through this very field.
    // Overwriting it first would leave the PSAP listed in its old county.
    psap->second.head.parentIdNet = countyIdNet;
    county->second.psaps.emplace(psapIdNet, psap);
    log_message(4, "New PSAP %d added to County %d DB", HostId(psapIdNet), HostId(countyIdNet));
}

// The same steps as LinkPsapToCounty, one level higher: find or create the region, stop if the
// county is already listed, leave the old region, then set both halves of the link.
void CBaseRoutingTbl::LinkCountyToRegion(CountyDBIter county, WORD regionIdNet, WORD countyIdNet)
{
    CriticalSectionLock lock(m_dbLock);
    // 1. The region, created when missing.
    auto region = m_regionDB.find(regionIdNet);
    if (region == m_regionDB.end()) {
        log_message(3, "Region %d does not exist in Region DB", HostId(regionIdNet));
        AddMissingParentRegion(regionIdNet);
        region = m_regionDB.find(regionIdNet);
        if (region == m_regionDB.end()) {
            return;
        }
    }
    // 2. Already a member.
    if (region->second.counties.count(countyIdNet) != 0) {
        log_message(4, "County [%d-%s] exists in Region %d DB", countyIdNet, HeadName(county->second.head).c_str(),
                    HostId(regionIdNet));
        return;
    }
    // 3. Link, leaving the region it was in before.
    UnlinkCountyFromRegion(county, county->second.head.parentIdNet, countyIdNet);
    // The old parent id is needed by the unlinking above, so it is replaced only now.
    county->second.head.parentIdNet = regionIdNet;
    region->second.counties.emplace(countyIdNet, county);
    log_message(4, "New County %d added to Region %d DB", HostId(countyIdNet), HostId(regionIdNet));
}

// Removes the entry only if it holds this very position, so an entry for another record under the
// same id stays. A missing county or entry is no error: a PSAP just added already names its county
// without being listed there. Takes no lock itself; LinkPsapToCounty calls it with the lock held.
void CBaseRoutingTbl::UnlinkPsapFromCounty(PsapDBIter psap, WORD countyIdNet, WORD psapIdNet)
{
    auto county = m_countyDB.find(countyIdNet);
    if (county == m_countyDB.end()) {
        return;
    }
    auto member = county->second.psaps.find(psapIdNet);
    if (member != county->second.psaps.end() && member->second == psap) {
        county->second.psaps.erase(member);
    }
}

// Counterpart of UnlinkPsapFromCounty for counties, with the same check of the position;
// LinkCountyToRegion holds the lock around it.
void CBaseRoutingTbl::UnlinkCountyFromRegion(CountyDBIter county, WORD regionIdNet, WORD countyIdNet)
{
    auto region = m_regionDB.find(regionIdNet);
    if (region == m_regionDB.end()) {
        return;
    }
    auto member = region->second.counties.find(countyIdNet);
    if (member != region->second.counties.end() && member->second == county) {
        region->second.counties.erase(member);
    }
}

// ---- Resources in PSAPs ----

PsapDBIter CBaseRoutingTbl::FindPsapPosition(WORD psapIdNet)
{
    // Without a load cache each call searches the store. With one, the first search for an id is
    // remembered, even when it found nothing, so an entry goes stale once the PSAP is added or
    // built again. AddResourceToPsap therefore overwrites the entry after rebuilding.
    if (m_loadPsaps == nullptr)
        return m_psapDB.find(psapIdNet);
    auto known = m_loadPsaps->find(psapIdNet);
    if (known == m_loadPsaps->end())
        known = m_loadPsaps->emplace(psapIdNet, m_psapDB.find(psapIdNet)).first;
    return known->second;
}

// Puts a resource into the PSAP its territory names and returns that PSAP's position with true, or
// the end position with false if there is none even after building it. In a file load the
// membership is only queued, and the PSAP does not list the resource until AddPendingToPsaps has
// run.
std::pair<PsapDBIter, bool> CBaseRoutingTbl::AddResourceToPsap(ResourceDBIter resource,
                                                               const sResourceTerritory& territory)
{
    CriticalSectionLock lock(m_dbLock);
    // 1. A missing PSAP, or one in no county, is built again with the resource's county.
    auto psap = FindPsapPosition(territory.psapIdNet);
    // The second case covers a PSAP from InsertPsapWithReservedId, which has no county yet: its
    // first resource brings the county, and the PSAP is built again under it with its name kept.
    if (psap == m_psapDB.end() || psap->second.head.parentIdNet == NO_COUNTY_ID_RAW) {
        log_message(2, "PSAP %d wasn't found in PSAP DB", HostId(territory.psapIdNet));
        InsertNewPsapToPsapsDBForBackwardInsertion(territory.psapIdNet, territory.countyIdNet, &territory);
        psap = m_psapDB.find(WORD{territory.psapIdNet});
        if (m_loadPsaps != nullptr)
            (*m_loadPsaps)[WORD{territory.psapIdNet}] = psap;  // the PSAP may have been made again elsewhere
        if (psap == m_psapDB.end()) {
            return {psap, false};
        }
    }
    // 2. The resource joins its members; during a file load once the file is in.
    if (m_pendingPsapMembers != nullptr)
        m_pendingPsapMembers->push_back({WORD{territory.psapIdNet}, resource->first, resource});
    else
        psap->second.resources.Insert(resource->first, resource);
    // The name as the field holds it, without a copy (it may fill the field without a terminator); measured only for
    // a line that goes somewhere.
    if (log_level_wanted(4)) {
        const char* name = resource->second.routing.resourceName;
        log_message(4, "New Resource %.*s added to PSAP %d DB",
                    static_cast<int>(strnlen(name, sizeof resource->second.routing.resourceName)), name,
                    HostId(territory.psapIdNet));
    }
    return {psap, true};
}

// Enters the queued members one PSAP at a time, in sorted runs. For example (P2,R5), (P1,R7),
// (P2,R3) becomes (P1,R7), (P2,R3), (P2,R5), which gives one run for P1 and one of two members for
// P2. Takes no lock itself.
void CBaseRoutingTbl::AddPendingToPsaps(std::vector<PendingPsapMember>& pending)
{
    // By PSAP, and within a PSAP in key order (the order they came among equal keys, so that the first one stays, as
    // emplace keeps it).
    std::stable_sort(pending.begin(), pending.end(), [](const PendingPsapMember& left, const PendingPsapMember& right) {
        return left.psapIdNet != right.psapIdNet ? left.psapIdNet < right.psapIdNet : left.resIdNet < right.resIdNet;
    });
    std::vector<std::pair<WORD, ResourceDBIter>> members;
    for (auto first = pending.begin(); first != pending.end();) {
        auto last = first;
        members.clear();
        // Afterwards first up to last, without last, is the run of one PSAP. It holds at least one
        // element, so the outer loop moves on each time.
        for (; last != pending.end() && last->psapIdNet == first->psapIdNet; ++last)
            members.emplace_back(last->resIdNet, last->resource);
        // Looked up by id because the PSAP may have been built again since the member was queued.
        // Members of a PSAP that no longer exists are dropped.
        auto psap = m_psapDB.find(first->psapIdNet);
        if (psap != m_psapDB.end())
            psap->second.resources.EmplaceSorted(members.begin(), members.end());
        first = last;
    }
    pending.clear();
}

// Finds the PSAP through the territory stored in the resource itself, so it has to run before that
// territory is changed and before the resource is erased. The result is -1 for an invalid position
// or a missing PSAP; a resource that the PSAP did not list still gives 0.
int CBaseRoutingTbl::RemoveResourceFromPsap(ResourceDBIter resource)
{
    CriticalSectionLock lock(m_dbLock);
    if (!IsResourceIterValid(resource)) {
        return -1;
    }
    const WORD psapIdNet = resource->second.routing.territory.psapIdNet;
    auto psap = m_psapDB.find(psapIdNet);
    if (psap == m_psapDB.end()) {
        return -1;
    }
    psap->second.resources.erase(resource->first);
    log_message(2, "Resource %d removed from PSAP %d DB", HostId(resource->first), HostId(psapIdNet));
    return 0;
}

// ---- Editing and deleting ----

int CBaseRoutingTbl::EditPsap(const sTerritoryHead& head)
{
    CriticalSectionLock lock(m_dbLock);
    auto psap = m_psapDB.find(WORD{head.idNet});
    if (psap == m_psapDB.end()) {
        return -1;
    }
    // Only the name is taken over. Location, bandwidth and parent in the passed head are ignored;
    // the county changes through MovePsapToCounty.
    SetHeadName(psap->second.head, HeadName(head).c_str());
    log_message(4, "PSAP [%d - %s] edited in PSAP DB", HostId(head.idNet), HeadName(psap->second.head).c_str());
    return 0;
}

// Changes the name only; the region changes through MoveCountyToRegion, which keeps both halves of
// the link together.
int CBaseRoutingTbl::EditCounty(const sTerritoryHead& head)
{
    CriticalSectionLock lock(m_dbLock);
    auto county = m_countyDB.find(WORD{head.idNet});
    if (county == m_countyDB.end()) {
        return -1;
    }
    SetHeadName(county->second.head, HeadName(head).c_str());
    log_message(4, "County [%d - %s] edited in County DB", HostId(head.idNet), HeadName(county->second.head).c_str());
    return 0;
}

int CBaseRoutingTbl::EditRegion(const sTerritoryHead& head)
{
    CriticalSectionLock lock(m_dbLock);
    auto region = m_regionDB.find(WORD{head.idNet});
    if (region == m_regionDB.end()) {
        return -1;
    }
    SetHeadName(region->second.head, HeadName(head).c_str());
    log_message(4, "Region [%d - %s] edited in Region DB", HostId(head.idNet), HeadName(region->second.head).c_str());
    return 0;
}

// Also reached from AddAgency when the id is already stored.
int CBaseRoutingTbl::EditAgency(const sTerritoryHead& head)
{
    CriticalSectionLock lock(m_dbLock);
    auto agency = m_agencyDB.find(WORD{head.idNet});
    if (agency == m_agencyDB.end()) {
        return -1;
    }
    SetHeadName(agency->second.head, HeadName(head).c_str());
    log_message(4, "Agency [%d - %s] edited in Agency DB", HostId(head.idNet), HeadName(agency->second.head).c_str());
    return 0;
}

// Removes the PSAP from its county, frees its pool slot and erases it. Its resources stay in their
// own store and still name this PSAP in their territory. The caller needs to set only the id.
int CBaseRoutingTbl::DeletePsap(sTerritoryHead& head)
{
    CriticalSectionLock lock(m_dbLock);
    auto psap = m_psapDB.find(WORD{head.idNet});
    if (psap == m_psapDB.end()) {
        return -1;
    }
    // Hands the stored name back to the caller and supplies it to the log lines below, which run
    // partly after the record is gone.
    std::memcpy(head.name, psap->second.head.name, sizeof head.name);
    // Unlink from its county.
    auto county = m_countyDB.find(WORD{psap->second.head.parentIdNet});
    if (county != m_countyDB.end()) {
        county->second.psaps.erase(WORD{head.idNet});
        log_message(4, "PSAP [%d - %s] deleted from County DB [%d - %s]", HostId(head.idNet), HeadName(head).c_str(),
                    HostId(county->first), HeadName(county->second.head).c_str());
    }
    // Does nothing for an id outside the pool, so it needs no check here.
    ReleaseReservedPsapId(head.idNet);
    psap->second.resources.clear();
    m_psapDB.erase(psap);
    log_message(4, "PSAP [%d - %s] deleted from PSAP DB", HostId(head.idNet), HeadName(head).c_str());
    return 0;
}

// The county's PSAPs are not deleted: only the list goes, and they keep this county's id as their
// parent. The name in the log is the one passed in, not the stored one.
int CBaseRoutingTbl::DeleteCounty(const sTerritoryHead& head)
{
    CriticalSectionLock lock(m_dbLock);
    auto county = m_countyDB.find(WORD{head.idNet});
    if (county == m_countyDB.end()) {
        return -1;
    }
    // The region must drop its entry before the county is erased, or it would keep the position of
    // an erased element.
    auto region = m_regionDB.find(WORD{county->second.head.parentIdNet});
    if (region != m_regionDB.end()) {
        region->second.counties.erase(WORD{head.idNet});
    }
    county->second.psaps.clear();
    m_countyDB.erase(county);
    log_message(4, "County [%d - %s] deleted from County DB", HostId(head.idNet), HeadName(head).c_str());
    return 0;
}

// The counties of the region stay in their store with their parent id unchanged.
int CBaseRoutingTbl::DeleteRegion(const sTerritoryHead& head)
{
    CriticalSectionLock lock(m_dbLock);
    auto region = m_regionDB.find(WORD{head.idNet});
    if (region == m_regionDB.end()) {
        return -1;
    }
    region->second.counties.clear();
    m_regionDB.erase(region);
    log_message(4, "Region [%d - %s] deleted from Region DB", HostId(head.idNet), HeadName(head).c_str());
    return 0;
}

int CBaseRoutingTbl::DeleteAgency(const sTerritoryHead& head)
{
    CriticalSectionLock lock(m_dbLock);
    auto agency = m_agencyDB.find(WORD{head.idNet});
    if (agency == m_agencyDB.end()) {
        return -1;
    }
    m_agencyDB.erase(agency);
    log_message(4, "Agency [%d - %s] deleted from Agency DB", HostId(head.idNet), HeadName(head).c_str());
    return 0;
}

// ---- Moving ----

// 0 when the PSAP is in the new county afterwards (a move into the county it is in changes nothing); -1 when it
// cannot be moved (missing PSAP, not in the old county, or no new county), and then it stays where it was.
int CBaseRoutingTbl::MovePsapToCounty(WORD psapIdNet, WORD oldCountyIdNet, WORD newCountyIdNet)
{
    CriticalSectionLock lock(m_dbLock);
    if (m_psapDB.count(psapIdNet) == 0) {
        return -1;
    }
    auto oldCounty = m_countyDB.find(oldCountyIdNet);
    if (oldCounty == m_countyDB.end()) {
        return -1;
    }
    auto member = oldCounty->second.psaps.find(psapIdNet);
    if (member == oldCounty->second.psaps.end()) {
        return -1;
    }
    if (newCountyIdNet == oldCountyIdNet) {
        return 0;
    }
    // Checked here because LinkPsapToCounty would create a missing county, and a move must not do
    // that.
    auto newCounty = m_countyDB.find(newCountyIdNet);
    if (newCounty == m_countyDB.end()) {
        return -1;
    }
    // Copied out first: linking erases the old county's entry, after which the member iterator
    // must not be used.
    PsapDBIter psap = member->second;
    LinkPsapToCounty(psap, newCountyIdNet, psapIdNet, nullptr);
    log_message(3, "PSAP [%d - %s] moved to County DB [%d - %s]", HostId(psapIdNet),
                HeadName(psap->second.head).c_str(), HostId(newCountyIdNet), HeadName(newCounty->second.head).c_str());
    // Linking has already removed the entry if the PSAP named this county as its parent. Erasing
    // by id also covers a PSAP that was listed here but named another county, and does nothing
    // when the entry is gone.
    oldCounty->second.psaps.erase(psapIdNet);
    log_message(3, "PSAP [%d - %s] was deleted from County DB [%d - %s]", HostId(psapIdNet),
                HeadName(psap->second.head).c_str(), HostId(oldCountyIdNet), HeadName(oldCounty->second.head).c_str());
    return 0;
}

// Follows the rules of MovePsapToCounty: 0 when the county is in the new region afterwards, also
// if it was there already, and -1 with nothing changed when the county, either region or the old
// membership is missing.
int CBaseRoutingTbl::MoveCountyToRegion(WORD countyIdNet, WORD oldRegionIdNet, WORD newRegionIdNet)
{
    CriticalSectionLock lock(m_dbLock);
    if (m_countyDB.count(countyIdNet) == 0) {
        return -1;
    }
    auto oldRegion = m_regionDB.find(oldRegionIdNet);
    if (oldRegion == m_regionDB.end()) {
        return -1;
    }
    auto member = oldRegion->second.counties.find(countyIdNet);
    if (member == oldRegion->second.counties.end()) {
        return -1;
    }
    if (newRegionIdNet == oldRegionIdNet) {
        return 0;
    }
    auto newRegion = m_regionDB.find(newRegionIdNet);
    if (newRegion == m_regionDB.end()) {
        return -1;
    }
    // Taken before linking, which erases the entry that member points to.
    CountyDBIter county = member->second;
    LinkCountyToRegion(county, newRegionIdNet, countyIdNet);
    log_message(2, "COUNTY [%d - %s] moved to Region DB [%d - %s]", HostId(countyIdNet),
                HeadName(county->second.head).c_str(), HostId(newRegionIdNet),
                HeadName(newRegion->second.head).c_str());
    oldRegion->second.counties.erase(countyIdNet);
    log_message(2, "COUNTY [%d - %s] was deleted from Region DB [%d - %s]", HostId(countyIdNet),
                HeadName(county->second.head).c_str(), HostId(oldRegionIdNet),
                HeadName(oldRegion->second.head).c_str());
    return 0;
}

// ---- Reserved and default PSAPs ----

sReservedPsapSlot* CBaseRoutingTbl::FindReservedSlot(WORD psapIdNet)
{
    // Null means that the id is not in the pool, which the callers use as their test for a
    // reserved id.
    for (auto& slot : m_reservedPsaps) {
        if (slot.psapIdRaw == psapIdNet) {
            return &slot;
        }
    }
    return nullptr;
}

void CBaseRoutingTbl::MarkReservedPsapInUse(WORD psapIdNet)
{
    if (sReservedPsapSlot* slot = FindReservedSlot(psapIdNet)) {
        slot->inUse = 1;
    }
}

// Asks whether the id belongs to the reserved range at all; whether its slot is in use does not
// matter.
bool CBaseRoutingTbl::IsReservedPsapId(WORD psapIdNet)
{
    for (WORD id : RESERVED_PSAP_IDS_RAW) {
        if (id == psapIdNet) {
            return true;
        }
    }
    return false;
}

bool CBaseRoutingTbl::IsDefaultPsapId(WORD psapIdNet)
{
    // Compares the raw patterns without conversion, so the four constants must be consecutive as
    // raw numbers for the range to hold exactly the default PSAPs.
    return psapIdNet >= DEFAULT_PSAP_1_ID_RAW && psapIdNet <= DEFAULT_PSAP_4_ID_RAW;
}

// Returns the id if it had a slot, else NO_TERRITORY_ID_RAW. Only the mark is cleared; erasing the
// PSAP is left to the caller, as in DeletePsap.
WORD CBaseRoutingTbl::ReleaseReservedPsapId(WORD psapIdNet)
{
    CriticalSectionLock lock(m_dbLock);
    sReservedPsapSlot* slot = FindReservedSlot(psapIdNet);
    if (slot == nullptr) {
        return NO_TERRITORY_ID_RAW;
    }
    slot->inUse = 0;
    return psapIdNet;
}

// Creates a PSAP for a name when the caller has no id, and returns the id in network order. One of
// the four default names gets its fixed id and the default county, which is created along with the
// default region if missing. Any other name gets the first usable pool slot and no county.
// NO_TERRITORY_ID_RAW means that every slot belongs to a PSAP with resources.
WORD CBaseRoutingTbl::InsertPsapWithReservedId(const char* name)
{
    CriticalSectionLock lock(m_dbLock);
    sTerritoryHead head = {};
    SetHeadName(head, name);
    head.latitude = get_map_right_lower_latitude();
    head.longitude = get_map_left_upper_longitude();
    head.bandwidth = NEW_PSAP_BANDWIDTH;
    head.parentIdNet = DEFAULT_COUNTY_ID_RAW;

    // 1. The default PSAPs have fixed ids.
    bool isDefault = false;
    for (int i = 0; i < 4; ++i) {
        if (std::strcmp(name, DEFAULT_PSAP_NAMES[i]) == 0) {
            head.idNet = DEFAULT_PSAP_IDS_RAW[i];
            isDefault = true;
        }
    }
    // 2. Any other name takes a pool slot: a free one, or one whose PSAP holds no resource.
    if (!isDefault) {
        sReservedPsapSlot* taken = nullptr;
        for (auto& slot : m_reservedPsaps) {
            if (slot.inUse) {
                // A slot in use is passed over only while its PSAP still lists a resource. If the
                // PSAP is missing from the store, the slot counts as usable and DeletePsap below
                // just returns -1.
                const sPsapRecord* psap = GetPsapById(slot.psapIdRaw);
                if (psap != nullptr && !psap->resources.empty()) {
                    continue;
                }
                sTerritoryHead old = {};
                old.idNet = slot.psapIdRaw;
                // The old PSAP has to go first, since AddPsap refuses an id that is still stored
                // and the new name would be lost.
                DeletePsap(old);
            }
            taken = &slot;
            break;
        }
        if (taken == nullptr) {
            return NO_TERRITORY_ID_RAW;
        }
        head.idNet = taken->psapIdRaw;
        // The county is not known yet. AddResourceToPsap takes this value as the sign to build the
        // PSAP again under the county of its first resource.
        head.parentIdNet = NO_COUNTY_ID_RAW;
        taken->inUse = 1;
    }
    // 3. The id is the result even when the PSAP was already there.
    AddPsap(head);
    return head.idNet;
}

// The territory of the first resource in the GU's range, or null if it has none. The pointer leads
// into the stored resource, so it holds only as long as that resource stays in the store.
const sResourceTerritory* CBaseRoutingTbl::GetGUFirstResourceLocation(WORD guIdNet)
{
    CriticalSectionLock lock(m_dbLock);
    GUResourcesRange range = GetGUResources(guIdNet);
    if (IsGUResourcesRangeEmpty(range)) {
        return nullptr;
    }
    return &range.first->second->second.routing.territory;
}

// A missing PSAP gives false, the same as one whose resources all belong to this GU. One resource
// of another GU is enough for true.
bool CBaseRoutingTbl::PsapHasResourcesOfOtherGU(WORD psapIdNet, WORD guIdNet)
{
    CriticalSectionLock lock(m_dbLock);
    const sPsapRecord* psap = GetPsapById(psapIdNet);
    if (psap == nullptr) {
        return false;
    }
    for (const auto& [resIdNet, resource] : psap->resources) {
        if (resource->second.routing.guIdNet != guIdNet) {
            return true;
        }
    }
    return false;
}

// For a GU that is going to another PSAP: deletes the pool PSAP it leaves behind. The PSAP of the
// GU's first resource stands for the whole GU, so this has to run while the resources still carry
// the old territory.
void CBaseRoutingTbl::RemoveUnusedReservedPsapOfGU(WORD guIdNet, WORD newPsapIdNet)
{
    CriticalSectionLock lock(m_dbLock);
    const sResourceTerritory* location = GetGUFirstResourceLocation(guIdNet);
    if (location == nullptr) {
        return;
    }
    const WORD psapIdNet = location->psapIdNet;
    // Kept are the PSAP the GU goes to, PSAPs outside the pool, those that other GUs still use,
    // and the four default ones. Resources of this GU itself do not prevent the deletion.
    if (psapIdNet == newPsapIdNet || !IsReservedPsapId(psapIdNet) || PsapHasResourcesOfOtherGU(psapIdNet, guIdNet) ||
        IsDefaultPsapId(psapIdNet)) {
        return;
    }
    sTerritoryHead head = {};
    head.idNet = psapIdNet;
    DeletePsap(head);
}

// True only if the whole set is there: group, agency, region, county and all four PSAPs. It checks
// the ids only, not names or links.
bool CBaseRoutingTbl::DefaultEntitiesExist()
{
    CriticalSectionLock lock(m_dbLock);
    if (m_groupDB.count(DEFAULT_GROUP_ID_RAW) == 0 || m_agencyDB.count(DEFAULT_AGENCY_ID_RAW) == 0 ||
        m_regionDB.count(DEFAULT_REGION_ID_RAW) == 0 || m_countyDB.count(DEFAULT_COUNTY_ID_RAW) == 0) {
        return false;
    }
    for (WORD id : DEFAULT_PSAP_IDS_RAW) {
        if (m_psapDB.count(id) == 0) {
            return false;
        }
    }
    return true;
}

void CBaseRoutingTbl::DeleteDefaultEntities()
{
    CriticalSectionLock lock(m_dbLock);
    DeleteGroup(DEFAULT_GROUP_ID_RAW, "default_group");
    sTerritoryHead head = {};
    // Children go before their parents, so each PSAP can still be taken out of the default county
    // and the county out of the default region. The results are not checked, so entities already
    // missing are passed over.
    for (WORD id : DEFAULT_PSAP_IDS_RAW) {
        head.idNet = id;
        DeletePsap(head);
    }
    // DeletePsap wrote the name of the last PSAP into this head, so it is cleared before it is
    // used for the county.
    head = {};
    head.idNet = DEFAULT_COUNTY_ID_RAW;
    SetHeadName(head, "default_county");
    DeleteCounty(head);
    head.idNet = DEFAULT_REGION_ID_RAW;
    SetHeadName(head, "default_region");
    DeleteRegion(head);
    head.idNet = DEFAULT_AGENCY_ID_RAW;
    SetHeadName(head, "default_agency");
    DeleteAgency(head);
}

// Level 0 reads the id as a PSAP and returns its county; any other level reads it as a county and
// returns its region. NO_TERRITORY_ID_RAW stands for an id that is not stored.
WORD CBaseRoutingTbl::GetTerritoryParentId(WORD idNet, int level)
{
    CriticalSectionLock lock(m_dbLock);
    if (level == 0) {
        const sPsapRecord* psap = GetPsapById(idNet);
        return psap != nullptr ? WORD{psap->head.parentIdNet} : NO_TERRITORY_ID_RAW;
    }
    const sCountyRecord* county = GetCountyById(idNet);
    return county != nullptr ? WORD{county->head.parentIdNet} : NO_TERRITORY_ID_RAW;
}

// ---- Look-ups ----

sPsapRecord* CBaseRoutingTbl::GetPsapById(WORD psapIdNet)
{
    CriticalSectionLock lock(m_dbLock);
    auto psap = m_psapDB.find(psapIdNet);
    return psap != m_psapDB.end() ? &psap->second : nullptr;
}

// The pointer leads into the stored record, so it must not be kept beyond a deletion of the PSAP,
// and its text changes when the PSAP is edited. An unknown id gives a constant text, never null.
const char* CBaseRoutingTbl::GetPsapName(WORD psapIdNet)
{
    CriticalSectionLock lock(m_dbLock);
    const sPsapRecord* psap = GetPsapById(psapIdNet);
    return psap != nullptr ? psap->head.name : "unknown";
}

// Searches the whole store and returns the first match in its order; names need not be unique. The
// comparison is exact and name must not be null.
WORD CBaseRoutingTbl::GetPsapIdByName(const char* name)
{
    CriticalSectionLock lock(m_dbLock);
    for (const auto& [idNet, psap] : m_psapDB) {
        if (HeadName(psap.head) == name) {
            return idNet;
        }
    }
    return NO_TERRITORY_ID_RAW;
}

// 0 is returned for an unknown PSAP, but a stored bandwidth can be 0 as well.
BYTE CBaseRoutingTbl::GetPsapBandwidth(WORD psapIdNet)
{
    CriticalSectionLock lock(m_dbLock);
    const sPsapRecord* psap = GetPsapById(psapIdNet);
    return psap != nullptr ? psap->head.bandwidth : 0;
}

// The lock covers only this call. A caller that walks from here to GetPsapDBEnd has to keep the
// store from changing meanwhile; the same holds for the begin and end pairs of the other stores.
PsapDBIter CBaseRoutingTbl::GetPsapDBBegin()
{
    CriticalSectionLock lock(m_dbLock);
    return m_psapDB.begin();
}

PsapDBIter CBaseRoutingTbl::GetPsapDBEnd()
{
    CriticalSectionLock lock(m_dbLock);
    return m_psapDB.end();
}

// The pool marks are not touched; InsertPsapWithReservedId can still use such slots because it
// finds no PSAP behind them.
void CBaseRoutingTbl::ClearPsapDB()
{
    CriticalSectionLock lock(m_dbLock);
    // The counties hold positions of the PSAPs: they go with them.
    for (auto& [idNet, county] : m_countyDB) {
        county.psaps.clear();
    }
    m_psapDB.clear();
}

sCountyRecord* CBaseRoutingTbl::GetCountyById(WORD countyIdNet)
{
    CriticalSectionLock lock(m_dbLock);
    auto county = m_countyDB.find(countyIdNet);
    return county != m_countyDB.end() ? &county->second : nullptr;
}

// Returns 1 with the stored name, or 0 with a placeholder, so name is filled either way.
int CBaseRoutingTbl::GetCountyName(WORD countyIdNet, std::string& name)
{
    CriticalSectionLock lock(m_dbLock);
    const sCountyRecord* county = GetCountyById(countyIdNet);
    if (county == nullptr) {
        name = Format("unknown (%d)", countyIdNet);
        return 0;
    }
    name = HeadName(county->head);
    return 1;
}

WORD CBaseRoutingTbl::GetCountyIdByName(const char* name)
{
    CriticalSectionLock lock(m_dbLock);
    for (const auto& [idNet, county] : m_countyDB) {
        if (HeadName(county.head) == name) {
            return idNet;
        }
    }
    return NO_TERRITORY_ID_RAW;
}

CountyDBIter CBaseRoutingTbl::GetCountyDBBegin()
{
    CriticalSectionLock lock(m_dbLock);
    return m_countyDB.begin();
}

CountyDBIter CBaseRoutingTbl::GetCountyDBEnd()
{
    CriticalSectionLock lock(m_dbLock);
    return m_countyDB.end();
}

// PSAPs keep their parent ids, but no county lists them any more.
void CBaseRoutingTbl::ClearCountyDB()
{
    CriticalSectionLock lock(m_dbLock);
    // The regions hold positions of the counties: they go with them.
    for (auto& [idNet, region] : m_regionDB) {
        region.counties.clear();
    }
    m_countyDB.clear();
}

sRegionRecord* CBaseRoutingTbl::GetRegionById(WORD regionIdNet)
{
    CriticalSectionLock lock(m_dbLock);
    auto region = m_regionDB.find(regionIdNet);
    return region != m_regionDB.end() ? &region->second : nullptr;
}

int CBaseRoutingTbl::GetRegionName(WORD regionIdNet, std::string& name)
{
    CriticalSectionLock lock(m_dbLock);
    const sRegionRecord* region = GetRegionById(regionIdNet);
    if (region == nullptr) {
        name = Format("unknown (%d)", regionIdNet);
        return 0;
    }
    name = HeadName(region->head);
    return 1;
}

WORD CBaseRoutingTbl::GetRegionIdByName(const char* name)
{
    CriticalSectionLock lock(m_dbLock);
    for (const auto& [idNet, region] : m_regionDB) {
        if (HeadName(region.head) == name) {
            return idNet;
        }
    }
    return NO_TERRITORY_ID_RAW;
}

RegionDBIter CBaseRoutingTbl::GetRegionDBBegin()
{
    CriticalSectionLock lock(m_dbLock);
    return m_regionDB.begin();
}

RegionDBIter CBaseRoutingTbl::GetRegionDBEnd()
{
    CriticalSectionLock lock(m_dbLock);
    return m_regionDB.end();
}

// No other territory store holds positions of regions, so nothing has to be emptied first. The
// counties keep their parent ids.
void CBaseRoutingTbl::ClearRegionDB()
{
    CriticalSectionLock lock(m_dbLock);
    m_regionDB.clear();
}

sAgencyRecord* CBaseRoutingTbl::GetAgencyById(WORD agencyIdNet)
{
    CriticalSectionLock lock(m_dbLock);
    auto agency = m_agencyDB.find(agencyIdNet);
    return agency != m_agencyDB.end() ? &agency->second : nullptr;
}

// Returns the length of the name, unlike the county and region versions. 0 means an unknown
// agency, with name left unchanged, or an agency whose name is empty.
int CBaseRoutingTbl::GetAgencyName(WORD agencyIdNet, std::string& name)
{
    CriticalSectionLock lock(m_dbLock);
    const sAgencyRecord* agency = GetAgencyById(agencyIdNet);
    if (agency == nullptr) {
        return 0;
    }
    name = HeadName(agency->head);
    return static_cast<int>(name.size());
}

AgencyDBIter CBaseRoutingTbl::GetAgencyDBBegin()
{
    CriticalSectionLock lock(m_dbLock);
    return m_agencyDB.begin();
}

AgencyDBIter CBaseRoutingTbl::GetAgencyDBEnd()
{
    CriticalSectionLock lock(m_dbLock);
    return m_agencyDB.end();
}

void CBaseRoutingTbl::ClearAgencyDB()
{
    CriticalSectionLock lock(m_dbLock);
    m_agencyDB.clear();
}

// PSAPs hold positions of resources, so they are cleared before the resources. Counties and
// regions follow the PSAPs from the bottom up. The lock is held throughout, so no other thread
// that takes it sees a half-cleared set.
void CBaseRoutingTbl::ClearAllDBs()
{
    CriticalSectionLock lock(m_dbLock);
    ClearPsapDB();
    ClearCountyDB();
    ClearRegionDB();
    ClearAgencyDB();
    ClearGroupDB();
    ClearResourceDB();
    ClearSipDB();
}
