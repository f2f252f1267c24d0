// CBaseRoutingTbl::IsGUDBConfigChanged: the stored resources of a unit against the unit's
// configuration record (as stored and sent: ids in network order).
#include "database/BaseRoutingTbl.h"

#include "database/DBConfigUpdate.h"
#include "platform/Format.h"

#include <cstring>

namespace {

// Decides whether a unit's configuration record differs from what the routing store holds,
// returning true at the first difference. IsGUDBConfigChanged first goes from the record to the
// store, which finds added or altered resources, then from the store back to the record, which
// finds radios no longer listed. Both directions use the same two helpers, and these share the
// territory and proxy comparison. The lock is held throughout, so the resource positions stay
// usable between look-up and comparison.
std::string Text(const char* field, std::size_t size)
{
    return TextFromField(field, size);
}

// Proxy, county, region, agency and PSAP name: what a workstation and a radio port share.
bool IsTerritoryAndProxySame(CBaseRoutingTbl& db, const DBConfigUpdate& config, const sRoutingTblBinRecord& stored)
{
    // Names are compared as text, so bytes left behind a terminator make no difference. The ids
    // need no conversion, as both sides hold network order.
    return Text(config.sipProxy, sizeof config.sipProxy) == Text(stored.proxyName, sizeof stored.proxyName) &&
           config.countyIdNet == stored.territory.countyIdNet && config.regionIdNet == stored.territory.regionIdNet &&
           config.agencyIdNet == stored.territory.agencyIdNet &&
           Text(db.GetPsapName(stored.territory.psapIdNet), sizeof stored.resourceName) ==
               Text(config.psapName, sizeof config.psapName);
}

bool IsWsResourceSameAsConfig(CBaseRoutingTbl& db, const DBConfigUpdate& config, ResourceDBIter resource)
{
    const sRoutingTblBinRecord& stored = resource->second.routing;
    // A matching name is not enough: an id now stored as another resource type counts as a change.
    return Text(config.workstation.name, sizeof config.workstation.name) ==
               Text(stored.resourceName, sizeof stored.resourceName) &&
           stored.resourceType == RESOURCE_TYPE_WS && IsTerritoryAndProxySame(db, config, stored);
}

bool IsRadioResourceSameAsConfig(CBaseRoutingTbl& db, const sResourceDbConfig& port, const DBConfigUpdate& config,
                                 ResourceDBIter resource)
{
    const sRoutingTblBinRecord& stored = resource->second.routing;
    // Fixes where the settings block ends in the port record, since the memcmp below reads on from
    // radioType across the fields behind it. A field added or moved there must be matched in
    // sResourceRadioSettings.
    static_assert(offsetof(sResourceDbConfig, radioType) + sizeof(sResourceRadioSettings) == 36);
    // The settings are compared byte by byte, so a difference in any byte of the block, padding
    // included, reports a change.
    return Text(port.name, sizeof port.name) == Text(stored.resourceName, sizeof stored.resourceName) &&
           stored.resourceType == RESOURCE_TYPE_RADIO && static_cast<BYTE>(port.pttPriority) == stored.priority &&
           IsTerritoryAndProxySame(db, config, stored) &&
           std::memcmp(&port.radioType, &stored.radioSettings, sizeof stored.radioSettings) == 0;
}

}  // namespace

bool CBaseRoutingTbl::IsGUDBConfigChanged(const DBConfigUpdate& config)
{
    CriticalSectionLock lock(m_dbLock);
    // 1. The workstation.
    if (config.workstation.wsOn) {
        auto resource = FindResourceById(config.workstation.resourceId);
        // The found flag is tested first; the position of a failed look-up must not be read.
        if (!resource.second || !IsWsResourceSameAsConfig(*this, config, resource.first)) {
            return true;
        }
    }
    // 2. Every radio port that is on.
    for (const sResourceDbConfig& port : config.radioPorts) {
        // A port that is off need not be stored, so its absence is no change.
        if (!port.portOn) {
            continue;
        }
        auto resource = FindResourceById(port.resourceId);
        if (!resource.second || !IsRadioResourceSameAsConfig(*this, port, config, resource.first)) {
            return true;
        }
    }
    // 3. Every stored resource of the unit.
    GUResourcesRange range = GetGUResources(config.unitId);
    for (auto position = range.first; position != range.second; ++position) {
        ResourceDBIter resource = position->second;
        if (resource->second.routing.resourceType == RESOURCE_TYPE_RADIO) {
            // Stays null when no port of the record has this id: the radio was dropped from the
            // configuration, which counts as a change.
            const sResourceDbConfig* listed = nullptr;
            for (const sResourceDbConfig& port : config.radioPorts) {
                if (port.resourceId == resource->first) {
                    listed = &port;
                    break;
                }
            }
            if (listed == nullptr || !IsRadioResourceSameAsConfig(*this, *listed, config, resource)) {
                return true;
            }
        } else if (resource->second.routing.resourceType == RESOURCE_TYPE_WS &&
                   resource->first == config.workstation.resourceId) {
            return !IsWsResourceSameAsConfig(*this, config, resource);
        }
    }
    // 4.
    return false;
}
