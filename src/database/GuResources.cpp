// Gateway units and their resources: a unit's resources from the OMC's add or modify answer and from the
// unit's own configuration, and removing a unit with its resources.
#include "baselib/log_core.h"
#include "baselib/omc_errors.h"
#include "database/DBConfigUpdate.h"
#include "database/RoutingTblIterator.h"
#include "database/UpwardServices.h"
#include "platform/Format.h"

#include <cstring>
#include <set>

namespace {

constexpr std::size_t UNIT_CONFIG_OFFSET = 12;  // the configuration's place in the unit's message
constexpr std::size_t UNIT_CONFIG_READ_SIZE = DB_CONFIG_UNIT_PART_SIZE + RESOURCE_DB_CONFIG_SIZE * GU_RADIO_PORTS_NUM;
constexpr int MAX_UNIT_ENTRIES = MAX_DEVICE_ENTRIES;

bool WouldBeApplied(const sResourceGroupsEntry& entry)
{
    return NetToHost32(entry.groups.groupCountNet) <= static_cast<DWORD>(MAX_GROUPS_PER_RESOURCE);
}

}  // namespace

BYTE CRoutingTblIterator::GetResPriv(const sResourceGroupList& groups)
{
    CriticalSectionLock lock(m_dbLock);
    const DWORD count = NetToHost32(groups.groupCountNet);
    if (count > static_cast<DWORD>(MAX_GROUPS_PER_RESOURCE)) {
        log_error("GetResPriv: groups number is %u", count);
        return 0;
    }
    BYTE privilege = 0;
    for (DWORD i = 0; i < count; ++i) {
        sGroupRecord* group = GetGroupById(groups.groupIdsNet[i]);
        if (group == nullptr) {
            log_error("GetResPriv group number = %u not found", NetToHost32(groups.groupIdsNet[i]));
            continue;
        }
        if (group->head.privilege > privilege)
            privilege = group->head.privilege;
    }
    return privilege;
}

int CRoutingTblIterator::FillEntriesFromDeviceRecord(const sAddDeviceRecord& record, sResourceGroupsEntry* entries)
{
    const int count = record.entriesNum;
    for (int i = 0; i < count && i < MAX_DEVICE_ENTRIES; ++i) {
        const sAddDeviceEntry& resource = record.entries[i];
        sResourceGroupsEntry& entry = entries[i];
        std::memset(&entry, 0, sizeof entry);
        entry.routing.guIdNet = record.guIdNet;
        entry.routing.onLineStatus = RESOURCE_OFF_LINE;
        entry.routing.latitude = record.latitude;
        entry.routing.longitude = record.longitude;
        entry.routing.guIpNet = record.guIpNet;
        entry.routing.resourceType = resource.kind;
        entry.routing.resourceIdNet = resource.resourceIdNet;
        std::memcpy(entry.routing.resourceName, resource.name, sizeof entry.routing.resourceName);
        std::memcpy(entry.routing.proxyName, record.sipProxy, sizeof entry.routing.proxyName);
        entry.routing.priority = resource.pttPriority;
        entry.routing.radioSettings = resource.radioSettings;
        entry.routing.territory = record.territory;
        entry.routing.privilege = GetResPriv(resource.groups);
        entry.groups = resource.groups;
    }
    return count;
}

int CRoutingTblIterator::FillEntriesFromUnitConfig(const DBConfigUpdate& config, DWORD guIpNet,
                                                   sResourceGroupsEntry* entries)
{
    CriticalSectionLock lock(m_dbLock);
    // 1. The PSAP, made with a reserved id when its name is new.
    const std::string psapName = TextFromField(config.psapName, sizeof config.psapName);
    WORD psapIdNet = GetPsapIdByName(psapName.c_str());
    if (psapIdNet == NO_TERRITORY_ID_RAW)
        psapIdNet = InsertPsapWithReservedId(psapName.c_str());
    const sResourceTerritory territory = {psapIdNet, config.countyIdNet, config.regionIdNet, config.agencyIdNet};

    auto fillCommon = [&](sResourceGroupsEntry& entry) {
        std::memset(&entry, 0, sizeof entry);
        entry.routing.guIdNet = config.unitId;
        entry.routing.onLineStatus = RESOURCE_OFF_LINE;
        entry.routing.latitude = config.psapLatitude;
        entry.routing.longitude = config.psapLongitude;
        entry.routing.guIpNet = guIpNet;
        std::memcpy(entry.routing.proxyName, config.sipProxy, sizeof entry.routing.proxyName);
        entry.routing.territory = territory;
    };
    // 2. The radio ports in use.
    int count = 0;
    for (const sResourceDbConfig& port : config.radioPorts) {
        if (port.portOn == 0)
            continue;
        sResourceGroupsEntry& entry = entries[count++];
        fillCommon(entry);
        entry.routing.resourceType = RESOURCE_TYPE_RADIO;
        entry.routing.resourceIdNet = port.resourceId;
        std::memcpy(entry.routing.resourceName, port.name, sizeof entry.routing.resourceName);
        entry.routing.priority = static_cast<BYTE>(port.pttPriority);
        std::memcpy(&entry.routing.radioSettings, &port.radioType, sizeof entry.routing.radioSettings);
        std::memcpy(&entry.groups, &port.groupCount, sizeof entry.groups);
        entry.routing.privilege = GetResPriv(entry.groups);
    }
    // 3. The workstation.
    if (config.workstation.wsOn != 0) {
        sResourceGroupsEntry& entry = entries[count++];
        fillCommon(entry);
        entry.routing.resourceType = RESOURCE_TYPE_WS;
        entry.routing.resourceIdNet = config.workstation.resourceId;
        std::memcpy(entry.routing.resourceName, config.workstation.name, sizeof entry.routing.resourceName);
        std::memcpy(&entry.groups, &config.workstation.groupCount, sizeof entry.groups);
        entry.routing.privilege = GetResPriv(entry.groups);
    }
    return count;
}

int CRoutingTblIterator::RemoveStaleUnitResources(const sResourceGroupsEntry* entries, int count, WORD guIdNet)
{
    CriticalSectionLock lock(m_dbLock);
    GUResourcesRange range = GetGUResources(guIdNet);
    if (IsGUResourcesRangeEmpty(range))
        return -1;
    std::set<WORD> listed;
    for (int i = 0; i < count; ++i)
        listed.insert(WORD{entries[i].routing.resourceIdNet});
    for (auto position = range.first; position != range.second;) {
        auto next = std::next(position);
        if (listed.count(GetResIdFromGUIndexIter(position)) == 0)
            RemoveUnitResourceEntry(position);
        position = next;
    }
    ServiceSlot<IMainWindowState>::Get()->RefreshResourceCounter();
    return 0;
}

WORD CRoutingTblIterator::FindUnitNameConflict(const sResourceGroupsEntry* entries, int count, WORD guIdNet)
{
    std::set<WORD> listed;
    for (int i = 0; i < count; ++i)
        listed.insert(WORD{entries[i].routing.resourceIdNet});
    std::set<std::string> names;
    for (int i = 0; i < count; ++i) {
        const sResourceGroupsEntry& entry = entries[i];
        if (!WouldBeApplied(entry))
            continue;
        const std::string name = TextFromField(entry.routing.resourceName, sizeof entry.routing.resourceName);
        if (entry.routing.resourceIdNet == 0 || entry.routing.guIpNet == 0 || !names.insert(name).second) {
            log_error("Resource [%s] of unit %d can't be added", name.c_str(), NetToHost16(guIdNet));
            return guIdNet != 0 ? guIdNet : NO_RESOURCE_ID_RAW;
        }
        auto holder = FindResourceByName(name);
        if (!holder.second || holder.first->first == entry.routing.resourceIdNet)
            continue;
        const WORD holderUnit = GetResourceGUId(holder.first);
        // A resource of this unit that the update removes gives its name up first.
        if (holderUnit == guIdNet && listed.count(holder.first->first) == 0)
            continue;
        log_error("Resource name [%s] is held by resource %d of unit %d", name.c_str(),
                  NetToHost16(holder.first->first), NetToHost16(holderUnit));
        return holderUnit;
    }
    return 0;
}

std::pair<GuDBIter, bool> CRoutingTblIterator::InsertUnitFromEntry(const sResourceGroupsEntry& entry,
                                                                   BYTE localAreaMode)
{
    CriticalSectionLock lock(m_dbLock);
    sGuDbRecord record;
    record.head.guIdNet = entry.routing.guIdNet;
    record.head.guIpNet = entry.routing.guIpNet;
    record.head.localAreaMode = localAreaMode;
    // The insertion keeps a known unit's entry (and its running link) and hands the link of a unit added by
    // address on to its new entry.
    return InsertGuIntoGUDB(record);
}

BOOL CRoutingTblIterator::AddNewDevice(sAddDeviceRecord record, std::size_t length, WORD& guIdNet)
{
    // The record is checked whole before anything is filled or changed.
    if (record.entriesNum > MAX_DEVICE_ENTRIES) {
        log_error("AddNewDevice: resources number = %d", record.entriesNum);
        return FALSE;
    }
    if (length < AddDeviceRecordSendLength(record.entriesNum)) {
        log_error("AddNewDevice: record of %d bytes is shorter than its %d resources", static_cast<int>(length),
                  record.entriesNum);
        return FALSE;
    }
    std::string report;
    const BOOL applied = ApplyDeviceRecord(record, guIdNet, report);
    if (!report.empty())
        show_message_box(nullptr, "Add/Modify GU Error", MB_ICONSTOP, "%s", report.c_str());
    return applied;
}

BOOL CRoutingTblIterator::ApplyDeviceRecord(sAddDeviceRecord& record, WORD& guIdNet, std::string& report)
{
    CriticalSectionLock lock(m_dbLock);
    sResourceGroupsEntry entries[MAX_DEVICE_ENTRIES];
    // 1. The unit reached over the local connection keeps the address 10.0.0.1.
    const bool localConnection = ServiceSlot<IMainWindowState>::Get()->ReadSelectedUnitIp() == GuDirectLocalIpNet();
    const DWORD realIpNet = record.guIpNet;
    if (localConnection)
        record.guIpNet = GuDirectLocalIpNet();
    // 2-3.
    const int count = FillEntriesFromDeviceRecord(record, entries);
    log_message(2, "AddNewDevice: Resources number is %d", count);
    // The resources that are not added (too many groups, refused by the OMC), and those that would be.
    bool apply[MAX_DEVICE_ENTRIES] = {};
    sResourceGroupsEntry accepted[MAX_DEVICE_ENTRIES];
    int acceptedCount = 0;
    for (int i = 0; i < count; ++i) {
        const DWORD groups = NetToHost32(entries[i].groups.groupCountNet);
        if (groups > static_cast<DWORD>(MAX_GROUPS_PER_RESOURCE)) {
            log_error("AddNewDevice resource groups number = %d", static_cast<int>(groups));
            continue;
        }
        const signed char code = static_cast<signed char>(record.entries[i].result);
        if (code != 0) {
            const std::string text = GetOMCErrorString(code);
            const WORD idHost = NetToHost16(entries[i].routing.resourceIdNet);
            log_error("AddNewDevice resource ID = %d. %s", idHost, text.c_str());
            if (report.empty())
                report = "Add/Modify GU Error Occured.\n";
            const std::string name = TextFromField(record.entries[i].name, sizeof record.entries[i].name);
            report +=
                Format("Add/Modify resource ID <%d> with name <%s> error. %s\n", idHost, name.c_str(), text.c_str());
            continue;
        }
        apply[i] = true;
        accepted[acceptedCount++] = entries[i];
    }
    // A name that another unit holds refuses the whole answer before anything changes.
    const WORD conflictUnit = FindUnitNameConflict(accepted, acceptedCount, record.guIdNet);
    if (conflictUnit != 0) {
        guIdNet = conflictUnit;
        return FALSE;
    }
    if (localConnection)
        ServiceSlot<IMainWindowState>::Get()->StoreLocalConnectionUnitIp(realIpNet);
    // 4.
    RemoveStaleUnitResources(entries, count, record.guIdNet);
    // 5.
    for (int i = 0; i < count; ++i) {
        if (!apply[i])
            continue;
        signed char error = 0;
        if (AddOrUpdateResourceFromEntry(entries[i], 0, error) == 0)
            ServiceSlot<IMainWindowState>::Get()->RefreshResourceCounter();
        if (error == RESOURCE_DATA_ILLEGAL || error == RESOURCE_NAME_EXISTS) {
            // The check above should have found it; the store refused what the check allowed.
            const std::string name = TextFromField(entries[i].routing.resourceName, 20);
            guIdNet = GetResourceGUIdByName(name.c_str());
            return FALSE;
        }
    }
    // 6.
    sGuDbRecord unit;
    unit.head.guIdNet = record.guIdNet;
    unit.head.guIpNet = record.guIpNet;
    auto existing = FindGUByIp(record.guIpNet);
    if (existing.second)
        unit.head.localAreaMode = existing.first->second.head.localAreaMode;
    InsertGuIntoGUDB(unit);
    return TRUE;
}

std::pair<GuDBIter, bool> CRoutingTblIterator::TreskInsertGuIntoRoutingTbl(const BYTE* message, std::size_t length,
                                                                           DWORD guIpNet)
{
    if (message == nullptr || length < UNIT_CONFIG_OFFSET + UNIT_CONFIG_READ_SIZE) {
        log_error("TreskInsertGuIntoRoutingTbl: configuration of %d bytes is too short, dropped",
                  static_cast<int>(length));
        return {GetGUDBEnd(), false};
    }
    DBConfigUpdate config;
    std::memset(&config, 0, sizeof config);
    std::memcpy(&config, message + UNIT_CONFIG_OFFSET,
                std::min(length - UNIT_CONFIG_OFFSET, static_cast<std::size_t>(sizeof config)));
    CriticalSectionLock lock(m_dbLock);
    sResourceGroupsEntry entries[MAX_UNIT_ENTRIES];
    // A name held by another unit refuses the whole update before anything changes (the PSAP included).
    const WORD psapBefore = GetPsapIdByName(TextFromField(config.psapName, sizeof config.psapName).c_str());
    const int count = FillEntriesFromUnitConfig(config, guIpNet, entries);
    if (FindUnitNameConflict(entries, count, config.unitId) != 0) {
        if (psapBefore == NO_TERRITORY_ID_RAW && count > 0 &&
            IsReservedPsapId(entries[0].routing.territory.psapIdNet)) {
            sPsapRecord* made = GetPsapById(entries[0].routing.territory.psapIdNet);
            if (made != nullptr) {
                sTerritoryHead head = made->head;
                DeletePsap(head);
                ReleaseReservedPsapId(head.idNet);
            }
        }
        return {GetGUDBEnd(), false};
    }
    // 2.
    if (count > 0)
        RemoveUnusedReservedPsapOfGU(config.unitId, entries[0].routing.territory.psapIdNet);
    // 3.
    RemoveStaleUnitResources(entries, count, config.unitId);
    // 4.
    for (int i = 0; i < count; ++i) {
        const DWORD groups = NetToHost32(entries[i].groups.groupCountNet);
        if (groups > static_cast<DWORD>(MAX_GROUPS_PER_RESOURCE)) {
            log_error("TreskInsertGuIntoRoutingTbl resource groups number = %d", static_cast<int>(groups));
            continue;
        }
        signed char error = 0;
        if (AddOrUpdateResourceFromEntry(entries[i], 0, error) == 0)
            ServiceSlot<IMainWindowState>::Get()->RefreshResourceCounter();
    }
    // 5.
    if (count == 0) {
        std::memset(&entries[0], 0, sizeof entries[0]);
        entries[0].routing.guIdNet = config.unitId;
        entries[0].routing.guIpNet = guIpNet;
    }
    // 6.
    auto unit = FindGUByIp(guIpNet);
    if (unit.second) {
        const bool online = GetGUThreadHandle(unit.first) != nullptr &&
                            GetGULinkState(unit.first) == GU_LINK_CONNECTED && GetGUConnectedToOtherCT(unit.first) == 0;
        SetResourcesOnLineStatus(GetGUResources(config.unitId), online ? RESOURCE_ON_LINE : RESOURCE_OFF_LINE);
    }
    // 7.
    const BYTE localAreaMode = (config.unitFlags & GU_FLAG_STAND_ALONE) != 0 ? GU_LOCAL_AREA_MODE : GU_WIDE_AREA_MODE;
    return InsertUnitFromEntry(entries[0], localAreaMode);
}

int CRoutingTblIterator::RemoveGUWithResources(WORD guIdNet)
{
    {
        CriticalSectionLock lock(m_dbLock);
        RemoveGUFromGUDBById(guIdNet);
        GUResourcesRange range = GetGUResources(guIdNet);
        for (auto position = range.first; position != range.second;) {
            auto next = std::next(position);
            RemoveUnitResourceEntry(position);
            position = next;
        }
    }
    ServiceSlot<IMainWindowState>::Get()->RefreshResourceCounter();
    return 0;
}

int CRoutingTblIterator::GetGUResourcesText(std::string& text, WORD guIdNet)
{
    CriticalSectionLock lock(m_dbLock);
    GUResourcesRange range = GetGUResources(guIdNet);
    if (IsGUResourcesRangeEmpty(range))
        return -1;
    for (auto position = range.first; position != range.second; ++position) {
        const char* name = GetResourceNameOrNull(GetGUIndexResource(position));
        text += Format("\t%d %s\n", NetToHost16(GetResIdFromGUIndexIter(position)), name != nullptr ? name : "");
    }
    return 0;
}
