// CBaseRoutingTbl: the accessors of a resource by its ResourceDBIter. Where a neutral value is
// given, an invalid handle (the end of the resource DB) gives it; the others expect a valid handle.
#include "database/BaseRoutingTbl.h"

#include "baselib/log_core.h"
#include "baselib/net_address.h"
#include "platform/Format.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

// A kept position whose resource was erased is invalid; the position is looked up, never read through.
bool CBaseRoutingTbl::IsResourceIterValid(ResourceDBIter resource)
{
    // The accessors call this with the lock already held, so the lock must be one that a thread
    // can take again. A check made by the caller itself holds only while that caller keeps the
    // lock; after it is released another thread may erase the resource.
    CriticalSectionLock lock(m_dbLock);
    return m_liveResources.Contains(resource);
}

// The name is copied into the caller's string, so it stays usable after the lock is released. An
// invalid handle still fills name, so a caller that only displays the text may ignore the -1.
int CBaseRoutingTbl::GetResourceName(ResourceDBIter resource, std::string& name)
{
    CriticalSectionLock lock(m_dbLock);
    if (!IsResourceIterValid(resource)) {
        name = "Unknown";
        return -1;
    }
    const sRoutingTblBinRecord& record = resource->second.routing;
    name = TextFromField(record.resourceName, sizeof record.resourceName);
    return 0;
}

// Writes the stored field in place and updates no index. ResourceNameIndex hashes and compares
// this very field, so the resource's entry has to leave the index before the call and be inserted
// again after it; otherwise a search under the new name starts from the wrong hash.
int CBaseRoutingTbl::SetResourceName(ResourceDBIter resource, const char* name)
{
    CriticalSectionLock lock(m_dbLock);
    if (!IsResourceIterValid(resource)) {
        return -1;
    }
    sRoutingTblBinRecord& record = resource->second.routing;
    CopyText(record.resourceName, sizeof record.resourceName, name);
    return 0;
}

// An empty name counts as no name and gives null, like an invalid handle. The pointer leads into
// the stored record and is no copy: a later SetResourceName changes the text under it, and it must
// not be kept beyond the life of the resource.
const char* CBaseRoutingTbl::GetResourceNameOrNull(ResourceDBIter resource)
{
    CriticalSectionLock lock(m_dbLock);
    if (!IsResourceIterValid(resource) || resource->second.routing.resourceName[0] == '\0') {
        return nullptr;
    }
    return resource->second.routing.resourceName;
}

BYTE CBaseRoutingTbl::GetResourceType(ResourceDBIter resource)
{
    CriticalSectionLock lock(m_dbLock);
    return IsResourceIterValid(resource) ? resource->second.routing.resourceType : 0;
}

void CBaseRoutingTbl::SetResourceType(ResourceDBIter resource, BYTE type)
{
    CriticalSectionLock lock(m_dbLock);
    if (IsResourceIterValid(resource)) {
        resource->second.routing.resourceType = type;
    }
}

// Gives 0 for an invalid handle too: GetResourceType then yields type 0 and the text is whatever
// belongs to that type.
int CBaseRoutingTbl::GetResourceTypeText(ResourceDBIter resource, std::string& text)
{
    CriticalSectionLock lock(m_dbLock);
    // The leading :: picks the free function; without it the name would resolve to this member.
    text = ::GetResourceTypeText(GetResourceType(resource));
    return 0;
}

// The comparison is exact and case-sensitive, so "radio" or an empty string falls through to 2
// like any other unknown text. The text must not be null, as strcmp reads it at once.
BYTE CBaseRoutingTbl::ResourceTypeFromText(const char* text)
{
    if (std::strcmp(text, "Radio") == 0) {
        return RESOURCE_TYPE_RADIO;
    }
    if (std::strcmp(text, "WS-GU") == 0) {
        return RESOURCE_TYPE_WS;
    }
    return 2;
}

// The address stays in network order as stored; UnitIpText takes it in that form in
// GetResourceIpText.
DWORD CBaseRoutingTbl::GetResourceIp(ResourceDBIter resource)
{
    CriticalSectionLock lock(m_dbLock);
    return IsResourceIterValid(resource) ? DWORD{resource->second.routing.guIpNet} : 0;
}

// As with the name, an invalid handle sets a placeholder text as well as returning -1, so text
// never keeps an older value.
int CBaseRoutingTbl::GetResourceIpText(ResourceDBIter resource, std::string& text)
{
    CriticalSectionLock lock(m_dbLock);
    if (!IsResourceIterValid(resource)) {
        text = "Vorn IP";
        return -1;
    }
    text = UnitIpText(resource->second.routing.guIpNet);
    return 0;
}

WORD CBaseRoutingTbl::GetResourceGUId(ResourceDBIter resource)
{
    CriticalSectionLock lock(m_dbLock);
    return IsResourceIterValid(resource) ? WORD{resource->second.routing.guIdNet} : 0;
}

// The result runs the other way from most setters here: 1 when the status was stored, 0 for an
// invalid handle.
int CBaseRoutingTbl::SetResourceOnLineStatus(ResourceDBIter resource, BYTE status)
{
    CriticalSectionLock lock(m_dbLock);
    if (!IsResourceIterValid(resource)) {
        return 0;
    }
    // Logged before the store, so that IsResourceOnLine still reports the state from before the
    // change beside the new status.
    log_message(4, "id = %d priv = %d SetResourceOnLineStatus = %d", NetToHost16(resource->first),
                IsResourceOnLine(resource), status);
    resource->second.routing.onLineStatus = status;
    return 1;
}

// One hold of the lock covers the whole range, so other threads that take the lock see all of its
// resources changed or none. The result is that of the last resource alone: with three resources
// of which only the last is invalid it is 0, the same as for an empty range.
int CBaseRoutingTbl::SetResourcesOnLineStatus(GUResourcesRange range, BYTE status)
{
    CriticalSectionLock lock(m_dbLock);
    int result = 0;
    for (auto position = range.first; position != range.second; ++position) {
        result = SetResourceOnLineStatus(position->second, status);
    }
    return result;
}

// 0xFF stands for an invalid handle, so a stored priority of 0xFF cannot be told from it.
BYTE CBaseRoutingTbl::GetResourcePriority(ResourceDBIter resource)
{
    CriticalSectionLock lock(m_dbLock);
    return IsResourceIterValid(resource) ? resource->second.routing.priority : 0xFF;
}

int CBaseRoutingTbl::SetResourcePriority(ResourceDBIter resource, BYTE priority)
{
    CriticalSectionLock lock(m_dbLock);
    if (!IsResourceIterValid(resource)) {
        return -1;
    }
    resource->second.routing.priority = priority;
    return 0;
}

// No validity check: the handle is read through directly, so the caller must know that the
// resource is still in the database. The same holds for the two privilege functions below.
BYTE CBaseRoutingTbl::GetResourcePriv(ResourceDBIter resource)
{
    CriticalSectionLock lock(m_dbLock);
    return resource->second.routing.privilege;
}

void CBaseRoutingTbl::SetResourcePriv(ResourceDBIter resource, BYTE privilege)
{
    CriticalSectionLock lock(m_dbLock);
    resource->second.routing.privilege = privilege;
}

// Only ever raises the value: a stored 3 stays 3 when 2 is given and becomes 5 when 5 is given.
// Comparing and storing under one hold of the lock keeps two threads raising at once from leaving
// the lower value.
void CBaseRoutingTbl::RaiseResourcePriv(ResourceDBIter resource, BYTE privilege)
{
    CriticalSectionLock lock(m_dbLock);
    if (resource->second.routing.privilege < privilege) {
        resource->second.routing.privilege = privilege;
    }
}

// The result is never null: it is either the field inside the stored record, which changes when
// the record is replaced, or a literal. The caller must not free it.
const char* CBaseRoutingTbl::GetResourceProxyName(ResourceDBIter resource)
{
    CriticalSectionLock lock(m_dbLock);
    return IsResourceIterValid(resource) ? resource->second.routing.proxyName : "unknown";
}

BYTE CBaseRoutingTbl::GetResourceMode(ResourceDBIter resource)
{
    CriticalSectionLock lock(m_dbLock);
    return IsResourceIterValid(resource) ? resource->second.mode : 0xFF;
}

// The mode lies in the resource's entry beside the routing record, not in it, so
// SetResourceBinRecord leaves it as it is.
int CBaseRoutingTbl::StoreResourceMode(ResourceDBIter resource, BYTE mode)
{
    CriticalSectionLock lock(m_dbLock);
    if (!IsResourceIterValid(resource)) {
        return -1;
    }
    resource->second.mode = mode;
    return 0;
}

BYTE CBaseRoutingTbl::GetResourceRadioType(ResourceDBIter resource)
{
    CriticalSectionLock lock(m_dbLock);
    return IsResourceIterValid(resource) ? resource->second.routing.radioSettings.radioType : RADIO_TYPE_NONE;
}

BYTE CBaseRoutingTbl::GetResourceRadioSettingsByte1(ResourceDBIter resource)
{
    CriticalSectionLock lock(m_dbLock);
    return IsResourceIterValid(resource) ? resource->second.routing.radioSettings.controlProtocol : 0xFF;
}

BYTE CBaseRoutingTbl::IsResourceSecured(ResourceDBIter resource)
{
    CriticalSectionLock lock(m_dbLock);
    return IsResourceIterValid(resource) ? resource->second.routing.radioSettings.rfEncrypted : 0;
}

// Gives a reference into the store, and the lock is released on return. A caller that reads or
// writes through it while other threads use the database has to hold the database lock itself for
// that time, and the handle must be valid.
sResourceRadioSettings& CBaseRoutingTbl::GetResourceRadioSettings(ResourceDBIter resource)
{
    CriticalSectionLock lock(m_dbLock);
    return resource->second.routing.radioSettings;
}

void CBaseRoutingTbl::SetResourceRadioSettings(ResourceDBIter resource, const sResourceRadioSettings& settings)
{
    CriticalSectionLock lock(m_dbLock);
    resource->second.routing.radioSettings = settings;
}

// The same terms as for GetResourceRadioSettings: a valid handle, and the caller's own hold of the
// lock while the reference is used.
sResourceTerritory& CBaseRoutingTbl::GetResourceTerritory(ResourceDBIter resource)
{
    CriticalSectionLock lock(m_dbLock);
    return resource->second.routing.territory;
}

int CBaseRoutingTbl::SetResourceTerritory(ResourceDBIter resource, const sResourceTerritory& territory)
{
    CriticalSectionLock lock(m_dbLock);
    if (!IsResourceIterValid(resource)) {
        return -1;
    }
    resource->second.routing.territory = territory;
    return 0;
}

// Both values are read under one hold, so they belong to the same position even when
// SetResourceLatLong runs on another thread.
void CBaseRoutingTbl::GetResourceLatLong(ResourceDBIter resource, double& latitude, double& longitude)
{
    CriticalSectionLock lock(m_dbLock);
    latitude = resource->second.routing.latitude;
    longitude = resource->second.routing.longitude;
}

void CBaseRoutingTbl::SetResourceLatLong(ResourceDBIter resource, double latitude, double longitude)
{
    CriticalSectionLock lock(m_dbLock);
    resource->second.routing.latitude = latitude;
    resource->second.routing.longitude = longitude;
}

sRoutingTblBinRecord* CBaseRoutingTbl::GetResourceBinRecord(ResourceDBIter resource)
{
    CriticalSectionLock lock(m_dbLock);
    return IsResourceIterValid(resource) ? &resource->second.routing : nullptr;
}

// Replaces the whole routing record, id and name included, while the entry's key stays. The given
// record must therefore carry the same resource id, and a changed name needs the same care with
// the name index as in SetResourceName. An invalid handle gives -3 here, not the -1 of the other
// setters.
int CBaseRoutingTbl::SetResourceBinRecord(ResourceDBIter resource, const sRoutingTblBinRecord& record)
{
    CriticalSectionLock lock(m_dbLock);
    if (!IsResourceIterValid(resource)) {
        return -3;
    }
    sRoutingTblBinRecord& stored = resource->second.routing;
    stored = record;
    // GetResourceNameOrNull and GetResourceProxyName hand these fields out as plain C strings, so
    // a terminator is forced into each. A text that fills its field loses its last character.
    stored.resourceName[sizeof stored.resourceName - 1] = '\0';
    stored.proxyName[sizeof stored.proxyName - 1] = '\0';
    return 0;
}

// Refers to the whole entry, thus also to the mode, number and time stamp outside the routing
// record. The handle must be valid, and the lock is not held after the return.
sResourceRecord& CBaseRoutingTbl::GetResourceRecord(ResourceDBIter resource)
{
    CriticalSectionLock lock(m_dbLock);
    return resource->second;
}

// Takes no lock, since it reads only the entry's key, which none of these accessors changes. The
// id is in network order, and the handle must be valid.
WORD CBaseRoutingTbl::GetResIdFromIter(ResourceDBIter resource)
{
    return resource->first;
}

BYTE* CBaseRoutingTbl::GetTargetVersions(ResourceDBIter resource)
{
    CriticalSectionLock lock(m_dbLock);
    if (!IsResourceIterValid(resource)) {
        log_error("GetTargetVersions : illegal  Iter");
        return nullptr;
    }
    return resource->second.targetVersions.Bytes();
}

// Copies exactly TARGET_VERSIONS_SIZE bytes, so versions must point to at least that many.
int CBaseRoutingTbl::SetTargetVersions(ResourceDBIter resource, const BYTE* versions)
{
    CriticalSectionLock lock(m_dbLock);
    if (!IsResourceIterValid(resource)) {
        log_error("SetTargetVersions : illegal Iter ");
        return -1;
    }
    std::memcpy(resource->second.targetVersions.Bytes(), versions, TARGET_VERSIONS_SIZE);
    return 0;
}

WORD CBaseRoutingTbl::GetResourcePsapId(ResourceDBIter resource)
{
    CriticalSectionLock lock(m_dbLock);
    return IsResourceIterValid(resource) ? WORD{resource->second.routing.territory.psapIdNet} : NO_TERRITORY_ID_RAW;
}

const char* CBaseRoutingTbl::GetResourcePsapName(ResourceDBIter resource)
{
    CriticalSectionLock lock(m_dbLock);
    if (!IsResourceIterValid(resource)) {
        return "unknown";
    }
    return GetPsapName(resource->second.routing.territory.psapIdNet);
}

// An invalid handle gives 0 and the text "unknown", so the return value alone does not reveal it;
// for a valid one the result is that of GetCountyName. The region form below works alike.
int CBaseRoutingTbl::GetResourceCountyName(ResourceDBIter resource, std::string& name)
{
    CriticalSectionLock lock(m_dbLock);
    if (!IsResourceIterValid(resource)) {
        name = "unknown";
        return 0;
    }
    return GetCountyName(resource->second.routing.territory.countyIdNet, name);
}

int CBaseRoutingTbl::GetResourceRegionName(ResourceDBIter resource, std::string& name)
{
    CriticalSectionLock lock(m_dbLock);
    if (!IsResourceIterValid(resource)) {
        name = "unknown";
        return 0;
    }
    return GetRegionName(resource->second.routing.territory.regionIdNet, name);
}

// An invalid handle leaves name as the caller passed it, where the county and region forms write
// "unknown".
int CBaseRoutingTbl::GetResourceAgencyName(ResourceDBIter resource, std::string& name)
{
    CriticalSectionLock lock(m_dbLock);
    if (!IsResourceIterValid(resource)) {
        return 0;
    }
    return GetAgencyName(resource->second.routing.territory.agencyIdNet, name);
}

BYTE CBaseRoutingTbl::GetResourcePsapBandwidth(ResourceDBIter resource)
{
    CriticalSectionLock lock(m_dbLock);
    if (!IsResourceIterValid(resource)) {
        return 0;
    }
    return GetPsapBandwidth(resource->second.routing.territory.psapIdNet);
}

DWORD CBaseRoutingTbl::GetResourceNumber(ResourceDBIter resource)
{
    CriticalSectionLock lock(m_dbLock);
    return IsResourceIterValid(resource) ? resource->second.number : 0;
}

void CBaseRoutingTbl::SetResourceNumberFromText(ResourceDBIter resource, const char* text)
{
    CriticalSectionLock lock(m_dbLock);
    if (IsResourceIterValid(resource)) {
        // Reading stops at the first character that is not a digit: "42abc" stores 42, and text
        // without a leading number stores 0. The text must not be null.
        resource->second.number = static_cast<DWORD>(std::strtoul(text, nullptr, 10));
    }
}

DWORD CBaseRoutingTbl::GetResourceTimeStamp(ResourceDBIter resource)
{
    CriticalSectionLock lock(m_dbLock);
    return IsResourceIterValid(resource) ? resource->second.timeStamp : 0;
}

void CBaseRoutingTbl::SetResourceTimeStampNow(ResourceDBIter resource)
{
    CriticalSectionLock lock(m_dbLock);
    if (IsResourceIterValid(resource)) {
        // Seconds since 1970 cut to 32 bits unsigned, which lasts until 2106.
        resource->second.timeStamp = static_cast<DWORD>(std::time(nullptr));
    }
}

bool CBaseRoutingTbl::IsResourceHistoryPending(ResourceDBIter resource)
{
    CriticalSectionLock lock(m_dbLock);
    return IsResourceIterValid(resource) && resource->second.historyPending != 0;
}

// The flag stays set until ClearResourceHistoryPending; setting it twice is the same as once, and
// an erased resource is passed over without an error.
void CBaseRoutingTbl::SetResourceHistoryPending(ResourceDBIter resource)
{
    CriticalSectionLock lock(m_dbLock);
    if (IsResourceIterValid(resource)) {
        resource->second.historyPending = 1;
    }
}

void CBaseRoutingTbl::ClearResourceHistoryPending(ResourceDBIter resource)
{
    CriticalSectionLock lock(m_dbLock);
    if (IsResourceIterValid(resource)) {
        resource->second.historyPending = 0;
    }
}

DWORD CBaseRoutingTbl::GetResourceCallCount(ResourceDBIter resource)
{
    CriticalSectionLock lock(m_dbLock);
    return IsResourceIterValid(resource) ? resource->second.callCount : 0;
}

// Works on the caller's record alone and takes no lock. Names longer than the field are left to
// CopyText, which is given the field's size.
void CBaseRoutingTbl::BuildRoutingBinRecord(sRoutingTblBinRecord& record, WORD resIdNet, const char* name, DWORD ipNet,
                                            BYTE type, BYTE priority, const sResourceRadioSettings& radioSettings,
                                            const sResourceTerritory& territory)
{
    // Whatever has no parameter, such as the unit id, privilege, online status, proxy name and
    // position, starts as zero, and so do any padding bytes. A caller that needs other values sets
    // them afterwards.
    std::memset(&record, 0, sizeof record);
    record.resourceIdNet = resIdNet;
    CopyText(record.resourceName, sizeof record.resourceName, name);
    record.guIpNet = ipNet;
    record.resourceType = type;
    record.priority = priority;
    record.radioSettings = radioSettings;
    record.territory = territory;
}
