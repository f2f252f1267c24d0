/*
 * Flattens a unit's configuration record into the device record: identity, proxies and territory
 * first, then a packed list of the resources that are on. Ids, counts and addresses are copied
 * without conversion, so the result has the byte order of its source. The two fill helpers each
 * clear an entry and write one kind of resource into it, and the builder decides which entries are
 * used and counts them.
 */
#include "config/OMCDeviceRecord.h"

#include "platform/Format.h"

#include <cstring>

namespace {

// Copies a fixed text field into another, reading the source only within its field.
template <std::size_t N, std::size_t M> void CopyField(char (&dest)[N], const char (&src)[M])
{
    CopyText(dest, N, TextFromField(src, M).c_str());
}

void FillPortEntry(sAddDeviceEntry& entry, const sResourceDbConfig& port)
{
    // Clearing first leaves the fields a radio port does not have, such as the SIP phone, at zero.
    std::memset(&entry, 0, sizeof entry);
    entry.kind = DEVICE_ENTRY_RADIO;
    entry.resourceIdNet = port.resourceId;
    CopyField(entry.name, port.name);
    entry.groups.groupCountNet = port.groupCount;
    std::memcpy(entry.groups.groupIdsNet, port.groupIdsNet, sizeof entry.groups.groupIdsNet);
    entry.inUse = port.portOn;
    entry.pttPriority = static_cast<BYTE>(port.pttPriority);
    entry.radioSettings = GetPortRadioSettings(port);
    entry.result = 0;
}

void FillWorkstationEntry(sAddDeviceEntry& entry, const sDBConfigWorkstation& ws)
{
    // The PTT priority and radio settings stay zero from this clearing, as a workstation sets
    // neither.
    std::memset(&entry, 0, sizeof entry);
    entry.kind = DEVICE_ENTRY_WS;
    entry.resourceIdNet = ws.resourceId;
    CopyField(entry.name, ws.name);
    entry.groups.groupCountNet = ws.groupCount;
    std::memcpy(entry.groups.groupIdsNet, ws.groupIdsNet, sizeof entry.groups.groupIdsNet);
    entry.inUse = ws.wsOn;
    CopyField(entry.sipPhone, ws.sipPhone);
    entry.result = 0;
}

}  // namespace

void BuildOMCDeviceRecord(sAddDeviceRecord& omcRecord, const DBConfigUpdate& record,
                          const PsapIdByNameLookup& getPsapIdByName)
{
    const sSystemParamsRecord& params = record.systemParams;

    omcRecord.status = 0;
    omcRecord.guIdNet = record.unitId;
    // The destination's size decides how much is copied here, so each source field must be at
    // least as long as its target.
    std::memcpy(omcRecord.sipProxy, params.regionalSites[0].sipProxy, sizeof omcRecord.sipProxy);
    std::memcpy(omcRecord.sipProxyCopy, params.regionalSites[0].sipProxy, sizeof omcRecord.sipProxyCopy);
    std::memcpy(omcRecord.mainSiteProxy, params.mainSite.site.sipProxy, sizeof omcRecord.mainSiteProxy);
    std::memcpy(omcRecord.secondarySiteProxy, params.secondarySite.site.sipProxy, sizeof omcRecord.secondarySiteProxy);
    omcRecord.mainSiteOmcIp = params.mainSite.omcIp;
    omcRecord.latitude = record.psapLatitude;
    omcRecord.longitude = record.psapLongitude;
    omcRecord.guIpNet = record.ipAddress;
    std::string psapName = TextFromField(record.psapName, sizeof record.psapName);
    // An empty lookup function gives 0xFFFF, the same value as a name that is not found.
    omcRecord.territory.psapIdNet = getPsapIdByName ? getPsapIdByName(psapName) : WORD(0xFFFF);
    omcRecord.territory.countyIdNet = record.countyIdNet;
    omcRecord.territory.regionIdNet = record.regionIdNet;
    omcRecord.territory.agencyIdNet = record.agencyIdNet;
    std::memcpy(omcRecord.versions, &record.versions, sizeof omcRecord.versions);

    // Slots beyond the used ones stay zero.
    std::memset(omcRecord.entries, 0, sizeof omcRecord.entries);
    int count = 0;
    for (const sResourceDbConfig& port : record.radioPorts) {
        // The count moves on only for ports that are on, so the entries have no gaps: with ports 0
        // and 3 on and a workstation, entries 0, 1 and 2 are used and entriesNum is 3.
        if (port.portOn != 0)
            FillPortEntry(omcRecord.entries[count++], port);
    }
    if (record.workstation.wsOn != 0)
        FillWorkstationEntry(omcRecord.entries[count++], record.workstation);
    omcRecord.entriesNum = static_cast<BYTE>(count);
}
