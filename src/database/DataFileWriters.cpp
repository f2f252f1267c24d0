// Writing the system database into its files, the technician's temporary routing table, the user-type permissions
// and the map preference. Each writer builds its file whole and replaces the old one in one step.
#include "baselib/config_helpers.h"
#include "baselib/log_core.h"
#include "baselib/profile_folders.h"
#include "database/DataFileIO.h"
#include "database/DataFileNotices.h"
#include "database/GroupFile.h"
#include "database/MapPreferenceFile.h"
#include "database/PermissionsFile.h"
#include "database/RoutingTblFileNames.h"
#include "database/RoutingTblFiles.h"
#include "database/RoutingTblIterator.h"
#include "database/TerritoryFiles.h"
#include "database/UpwardServices.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Flag 0 means the active set, whatever set is passed.
sRoutingTblFiles& ChosenSet(CRoutingTblIterator& db, sRoutingTblFiles& files, int flag)
{
    return flag ? files : db.GetActiveFilesTable();
}

int WriteTerritoryFile(const sFileSlot& slot, const std::string& content, const char* failureText)
{
    if (!WriteDataFile(slot.path, content)) {
        log_error("%s", failureText);
        return -1;
    }
    return 1;
}

// The routing records of the resources with a unit address, in the resource database's key order.
std::vector<sRoutingTblBinRecord> ResourcesInKeyOrder(CRoutingTblIterator& db)
{
    std::vector<sRoutingTblBinRecord> records;
    RoutingTblLock lock(db);
    for (ResourceDBIter resource = db.GetResourceDBBegin(); resource != db.GetResourceDBEnd(); ++resource) {
        if (resource->second.routing.guIpNet != 0)
            records.push_back(resource->second.routing);
    }
    return records;
}

// For every unit in key order, the routing records of its resources in the unit index's order.
std::vector<sRoutingTblBinRecord> ResourcesByUnit(CRoutingTblIterator& db)
{
    std::vector<sRoutingTblBinRecord> records;
    RoutingTblLock lock(db);
    for (GuDBIter unit = db.GetGUDBBegin(); unit != db.GetGUDBEnd(); ++unit) {
        GUResourcesRange range = db.GetGUResources(unit->first);
        for (GUResourcesIter entry = range.first; entry != range.second; ++entry) {
            const sRoutingTblBinRecord& routing = entry->second->second.routing;
            if (routing.guIpNet != 0)
                records.push_back(routing);
        }
    }
    return records;
}

std::string RoutingText(const std::vector<sRoutingTblBinRecord>& records)
{
    std::string text;
    for (const sRoutingTblBinRecord& record : records)
        text += FormatRoutingTblTextLine(record);
    return text;
}

}  // namespace

int CRoutingTblIterator::CreateRoutingTblFile(sRoutingTblFiles& files, int flag)
{
    sRoutingTblFiles& set = ChosenSet(*this, files, flag);
    std::vector<sRoutingTblBinRecord> records = ResourcesInKeyOrder(*this);
    if (!WriteDataFile(set.slot[ROUTING_TXT_SLOT].path, RoutingText(records)) ||
        !WriteDataFile(set.slot[ROUTING_BIN_SLOT].path, EncodeRoutingTblBin(records))) {
        log_error("Fail Create Routing TBL File");
        return -1;
    }
    return 1;
}

int CRoutingTblIterator::CreateGroupTblFile(sRoutingTblFiles& files, int flag)
{
    sRoutingTblFiles& set = ChosenSet(*this, files, flag);
    std::string text;
    {
        RoutingTblLock lock(*this);
        for (GroupDBIter group = GetGroupDBBegin(); group != GetGroupDBEnd(); ++group) {
            std::vector<WORD> members;
            for (const auto& member : group->second.members)
                members.push_back(member.first);
            text += FormatGroupLine(group->second.head, members);
        }
    }
    if (!WriteDataFile(set.slot[GROUP_SLOT].path, text)) {
        log_error("Fail Create Group TBL File");
        return -1;
    }
    return 1;
}

int CRoutingTblIterator::CreatePsapTblFile(sRoutingTblFiles& files, int flag)
{
    std::string text;
    {
        RoutingTblLock lock(*this);
        for (PsapDBIter psap = GetPsapDBBegin(); psap != GetPsapDBEnd(); ++psap)
            text += FormatPsapLine(psap->second.head);
    }
    return WriteTerritoryFile(ChosenSet(*this, files, flag).slot[PSAP_SLOT], text, "Fail Create PSAP TBL File");
}

int CRoutingTblIterator::CreateCountyTblFile(sRoutingTblFiles& files, int flag)
{
    std::string text;
    {
        RoutingTblLock lock(*this);
        for (CountyDBIter county = GetCountyDBBegin(); county != GetCountyDBEnd(); ++county)
            text += FormatCountyLine(county->second.head);
    }
    return WriteTerritoryFile(ChosenSet(*this, files, flag).slot[COUNTY_SLOT], text, "Fail Create County TBL File");
}

int CRoutingTblIterator::CreateRegionTblFile(sRoutingTblFiles& files, int flag)
{
    std::string text;
    {
        RoutingTblLock lock(*this);
        for (RegionDBIter region = GetRegionDBBegin(); region != GetRegionDBEnd(); ++region)
            text += FormatRegionLine(region->second.head);
    }
    return WriteTerritoryFile(ChosenSet(*this, files, flag).slot[REGION_SLOT], text, "Fail Create Region TBL File");
}

int CRoutingTblIterator::CreateAgencyTblFile(sRoutingTblFiles& files, int flag)
{
    std::string text;
    {
        RoutingTblLock lock(*this);
        for (AgencyDBIter agency = GetAgencyDBBegin(); agency != GetAgencyDBEnd(); ++agency)
            text += FormatAgencyLine(agency->second.head);
    }
    return WriteTerritoryFile(ChosenSet(*this, files, flag).slot[AGENCY_SLOT], text, "Fail Create Agency TBL File");
}

int CRoutingTblIterator::CreateStateTblFile(sRoutingTblFiles& files, int flag)
{
    std::string stateName = ServiceSlot<ISettingsReaders>::Get()->ReadStateName();
    std::string text =
        FormatStateLine(g_stateId.load(), stateName, get_map_left_upper_latitude(), get_map_left_upper_longitude(),
                        get_map_right_lower_latitude(), get_map_right_lower_longitude());
    return WriteTerritoryFile(ChosenSet(*this, files, flag).slot[STATE_SLOT], text, "Fail Create State TBL File");
}

int CRoutingTblIterator::CreateAllTblFiles()
{
    sRoutingTblFiles& active = GetActiveFilesTable();
    if (CreateRoutingTblFile(active, 0) == -1 || CreateGroupTblFile(active, 0) == -1 ||
        CreatePsapTblFile(active, 0) == -1 || CreateCountyTblFile(active, 0) == -1 ||
        CreateRegionTblFile(active, 0) == -1)
        return -1;
    return 0;
}

int CRoutingTblIterator::CreateTempMiniRoutingTblFile()
{
    std::string install;
    std::string technicianCdrom;
    if (GetTechnicianCDROMDirFromReg(install, technicianCdrom) == -1)
        return -1;
    if (GetGUDBSize() == 0)
        return 0;

    std::vector<sRoutingTblBinRecord> records = ResourcesByUnit(*this);
    std::string binPath = GetProfileFilesTable().slot[TEMP_ROUTING_SLOT].path;
    if (!WriteDataFile(binPath.c_str(), EncodeRoutingTblBin(records))) {
        log_message(3, "Failed to Create Temp Mini Routing TBL File");
        return -1;
    }
    std::string textPath = JoinPath(JoinPath(technicianCdrom, "technician"), "TempRoutingTBL.txt");
    if (!WriteDataFile(textPath.c_str(), RoutingText(records))) {
        log_message(3, "Failed to Create Temp Mini Routing TBL TEXT File");
        return -1;
    }
    return 0;
}

int CRoutingTblIterator::ReadTempMiniRoutingTblBinFile()
{
    std::string bytes;
    if (!ReadDataFile(GetActiveFilesTable().slot[TEMP_ROUTING_SLOT].path, bytes)) {
        log_message(3, "ReadTempMiniRoutingTblBinFile - failed to Open Temp Routing TBL File");
        return -1;
    }
    ServiceSlot<IMainWindowState>::Get()->SendDataFileNotice(WM_FILES_TEMP_ROUTING_TBL, 0, 0);

    // A damaged file is refused before any resource is removed.
    std::string damage = FindRoutingTblBinDamage(bytes);
    if (!damage.empty()) {
        log_error("ReadTempMiniRoutingTblBinFile: %s; nothing was changed", damage.c_str());
        return -1;
    }
    std::vector<sRoutingTblBinRecord> records = DecodeRoutingTblBin(bytes).records;

    for (const sRoutingTblBinRecord& record : records) {
        RoutingTblLock lock(*this);
        GUResourcesRange range = GetGUResources(record.guIdNet);
        if (IsGUResourcesRangeEmpty(range))
            continue;
        log_message(4, "ReadTempRoutingTblBinFile: removing gu id %d.", NetToHost16(record.guIdNet));
        std::vector<ResourceDBIter> unitResources;
        for (GUResourcesIter entry = range.first; entry != range.second; ++entry)
            unitResources.push_back(GetGUIndexResource(entry));
        for (ResourceDBIter resource : unitResources) {
            log_message(4, "ReadTempRoutingTblBinFile: removing resource id %d.",
                        NetToHost16(GetResIdFromIter(resource)));
            RemoveResourceFromAllGroups(resource);
            DeleteResource(resource, 1);
        }
    }

    for (const sRoutingTblBinRecord& record : records) {
        log_message(4, "ReadTempRoutingTblBinFile: adding gu id %d, resource id %d", NetToHost16(record.guIdNet),
                    NetToHost16(record.resourceIdNet));
        AddResourceFromBinRecord(record);
    }
    return 0;
}

int CRoutingTblIterator::SaveUserTypePermsDataToFile(const BYTE* permissions)
{
    const char* path = GetActiveFilesTable().slot[PERMISSIONS_SLOT].path;
    if (!WriteDataFile(path, EncodePermissionsFile(permissions))) {
        log_error("Failed to create User Type Permissions File");
        return 0;
    }
    log_message(2, "SaveUserTypePermsDataToFile: Written %d bytes to file %s", static_cast<int>(PERMISSIONS_FILE_SIZE),
                path);
    return static_cast<int>(PERMISSIONS_FILE_SIZE);
}

int CRoutingTblIterator::ReadUserTypePermsDataToStruct(BYTE* permissions)
{
    std::string bytes;
    const char* path = GetActiveFilesTable().slot[PERMISSIONS_SLOT].path;
    if (!ReadDataFile(path, bytes)) {
        log_message(3, "User Type Permissions File doesn't exist");
        return 0;
    }
    if (bytes.empty()) {
        log_error("ReadUserTypePermsDataToStruct: Read file  failed");
        return 0;
    }
    // Only a whole table is taken: a short file leaves the caller's table as it was.
    if (!DecodePermissionsFile(bytes, permissions)) {
        log_error("ReadUserTypePermsDataToStruct: file %s is damaged (%zu bytes), not used", path, bytes.size());
        return 0;
    }
    return static_cast<int>(PERMISSIONS_FILE_SIZE);
}

void CRoutingTblIterator::SaveUserMapFiltersPreference(int filterFlag, const sResourceTerritory& filter, int areaFlag,
                                                       const double mapArea[4])
{
    std::string path = ServiceSlot<ISettingsReaders>::Get()->ReadMapPreferencePath();
    if (path.empty()) {
        show_message_box(nullptr, "Save Map Preference Error", MB_ICONEXCLAMATION,
                         "Save Map Preference:\nCan't read profile path for audio from registry");
        return;
    }
    if (!filterFlag && !areaFlag) {
        if (::unlink(path.c_str()) != 0)
            log_error("SaveUserMapFiltersPreference, failed to remove %s file, System Error Num is %d", path.c_str(),
                      errno);
        return;
    }
    if (!WriteDataFile(path.c_str(), FormatMapPreference(filterFlag != 0, filter, areaFlag != 0, mapArea)))
        log_error("SaveUserMapFiltersPreference: Can't create/save file");
}
