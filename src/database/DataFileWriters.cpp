// Writing the system database into its files, the technician's temporary routing table, the user-type permissions
// and the map preference. Each writer builds its file whole and replaces the old one in one step.
#include "baselib/log_core.h"
#include "baselib/profile_folders.h"
#include "database/DataFileIO.h"
#include "database/DataFileNotices.h"
#include "database/MapPreferenceFile.h"
#include "database/PermissionsFile.h"
#include "database/ProfileSnapshot.h"
#include "database/RoutingTblFileNames.h"
#include "database/RoutingTblFiles.h"
#include "database/RoutingTblIterator.h"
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

// For every unit in key order, the routing records of its resources in the unit index's order.
std::vector<sRoutingTblBinRecord> ResourcesByUnit(CRoutingTblIterator& db)
{
    std::vector<sRoutingTblBinRecord> records;
    // Held over the whole walk, because the iterators point into the live index. The records are
    // copied out, so the caller can write its files after the lock is released.
    RoutingTblLock lock(db);
    for (GuDBIter unit = db.GetGUDBBegin(); unit != db.GetGUDBEnd(); ++unit) {
        GUResourcesRange range = db.GetGUResources(unit->first);
        for (GUResourcesIter entry = range.first; entry != range.second; ++entry) {
            const sRoutingTblBinRecord& routing = entry->second->second.routing;
            // A record with a zero guIpNet is left out, so the result can be shorter than the
            // index, or empty even when units exist.
            if (routing.guIpNet != 0)
                records.push_back(routing);
        }
    }
    return records;
}

}  // namespace

int CRoutingTblIterator::CreateRoutingTblFile(sRoutingTblFiles& files, int flag)
{
    const sRoutingTblFiles& set = ChosenSet(*this, files, flag);
    return WriteRoutingTblFiles(set, ResourcesInKeyOrder(*this));
}

int CRoutingTblIterator::CreateGroupTblFile(sRoutingTblFiles& files, int flag)
{
    const sRoutingTblFiles& set = ChosenSet(*this, files, flag);
    return WriteGroupTblFile(set, GroupFileEntries(*this));
}

int CRoutingTblIterator::CreatePsapTblFile(sRoutingTblFiles& files, int flag)
{
    std::vector<sTerritoryHead> heads = PsapHeads(*this);
    return WritePsapTblFile(ChosenSet(*this, files, flag), heads);
}

int CRoutingTblIterator::CreateCountyTblFile(sRoutingTblFiles& files, int flag)
{
    std::vector<sTerritoryHead> heads = CountyHeads(*this);
    return WriteCountyTblFile(ChosenSet(*this, files, flag), heads);
}

int CRoutingTblIterator::CreateRegionTblFile(sRoutingTblFiles& files, int flag)
{
    std::vector<sTerritoryHead> heads = RegionHeads(*this);
    return WriteRegionTblFile(ChosenSet(*this, files, flag), heads);
}

int CRoutingTblIterator::CreateAgencyTblFile(sRoutingTblFiles& files, int flag)
{
    std::vector<sTerritoryHead> heads = AgencyHeads(*this);
    return WriteAgencyTblFile(ChosenSet(*this, files, flag), heads);
}

int CRoutingTblIterator::CreateStateTblFile(sRoutingTblFiles& files, int flag)
{
    // Unlike the other writers here, this one takes its data from CurrentStateFileData and hands
    // over nothing from this object but the chosen file set.
    return WriteStateTblFile(ChosenSet(*this, files, flag), CurrentStateFileData());
}

int CRoutingTblIterator::CreateAllTblFiles()
{
    sRoutingTblFiles& active = GetActiveFilesTable();
    // The writers run in this order and the first -1 stops the rest; files written before it stay
    // replaced. The agency and state files are not part of this run and have their own calls.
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
    // With no units this counts as success and writes nothing, so temporary files from an earlier
    // run stay as they are.
    if (GetGUDBSize() == 0)
        return 0;

    std::vector<sRoutingTblBinRecord> records = ResourcesByUnit(*this);
    // The path comes from the profile table, while ReadTempMiniRoutingTblBinFile takes the same
    // slot from the active table. Keep the two apart when changing either.
    std::string binPath = GetProfileFilesTable().slot[TEMP_ROUTING_SLOT].path;
    if (!WriteRoutingBin(binPath.c_str(), records)) {
        log_message(3, "Failed to Create Temp Mini Routing TBL File");
        return -1;
    }
    // The text copy is written second, from the same records. If it fails the result is -1
    // although the new binary file is already in place.
    std::string textPath = JoinPath(JoinPath(technicianCdrom, "technician"), "TempRoutingTBL.txt");
    if (!WriteRoutingText(textPath.c_str(), records)) {
        log_message(3, "Failed to Create Temp Mini Routing TBL TEXT File");
        return -1;
    }
    return 0;
}

// Replaces the resources of every unit named in the temporary file by the file's records. The file
// is read and checked in full first, then all removals run, then all additions. A unit that the
// file does not name is not cleared.
int CRoutingTblIterator::ReadTempMiniRoutingTblBinFile()
{
    std::string bytes;
    if (!ReadDataFile(GetActiveFilesTable().slot[TEMP_ROUTING_SLOT].path, bytes)) {
        log_message(3, "ReadTempMiniRoutingTblBinFile - failed to Open Temp Routing TBL File");
        return -1;
    }
    // Sent once the bytes are in memory but before they are checked, so the main window gets it
    // for a damaged file too, though not for one that could not be read.
    ServiceSlot<IMainWindowState>::Get()->SendDataFileNotice(WM_FILES_TEMP_ROUTING_TBL, 0, 0);

    // A damaged file is refused before any resource is removed.
    std::string damage = FindRoutingTblBinDamage(bytes);
    if (!damage.empty()) {
        log_error("ReadTempMiniRoutingTblBinFile: %s; nothing was changed", damage.c_str());
        return -1;
    }
    std::vector<sRoutingTblBinRecord> records = DecodeRoutingTblBin(bytes).records;

    // Removal needs a pass of its own because several records can name one unit. With resources 10
    // and 11 both of unit 5, the first record clears the unit and the second finds it empty.
    // Adding in the same pass would let the record of 11 remove the 10 just added.
    for (const sRoutingTblBinRecord& record : records) {
        RoutingTblLock lock(*this);
        GUResourcesRange range = GetGUResources(record.guIdNet);
        if (IsGUResourcesRangeEmpty(range))
            continue;
        log_message(4, "ReadTempRoutingTblBinFile: removing gu id %d.", NetToHost16(record.guIdNet));
        // The resources are collected before the first one is deleted, so that no removal happens
        // while the index range is still being walked.
        std::vector<ResourceDBIter> unitResources;
        for (GUResourcesIter entry = range.first; entry != range.second; ++entry)
            unitResources.push_back(GetGUIndexResource(entry));
        for (ResourceDBIter resource : unitResources) {
            log_message(4, "ReadTempRoutingTblBinFile: removing resource id %d.",
                        NetToHost16(GetResIdFromIter(resource)));
            // Done before DeleteResource: a group's members hold iterators to resources, and these
            // must be gone before the resource is.
            RemoveResourceFromAllGroups(resource);
            DeleteResource(resource, 1);
        }
    }

    for (const sRoutingTblBinRecord& record : records) {
        log_message(4, "ReadTempRoutingTblBinFile: adding gu id %d, resource id %d", NetToHost16(record.guIdNet),
                    NetToHost16(record.resourceIdNet));
        // The result is not looked at: a record that cannot be added does not stop the ones after
        // it, and the function still gives 0.
        AddResourceFromBinRecord(record);
    }
    return 0;
}

// Gives the number of bytes written, or 0 on failure, unlike the table writers above, which report
// failure as -1.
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
    // ReadDataFile succeeds on an empty file, so this case has to be caught here to get its own
    // log line.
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

// Keeps the map preference file in step with the two flags: either one set rewrites the file,
// neither set removes it. Nothing is returned, so failures show only in the message box or the
// log.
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
        // unlink fails as well when there is no file to remove, so clearing a preference that was
        // never saved also leaves an error line in the log.
        if (::unlink(path.c_str()) != 0)
            log_error("SaveUserMapFiltersPreference, failed to remove %s file, System Error Num is %d", path.c_str(),
                      errno);
        return;
    }
    // Any nonzero flag counts as set, and at least one is set by now. The file is written anew as
    // a whole, so a part saved earlier is not carried over.
    if (!WriteDataFile(path.c_str(), FormatMapPreference(filterFlag != 0, filter, areaFlag != 0, mapArea)))
        log_error("SaveUserMapFiltersPreference: Can't create/save file");
}
