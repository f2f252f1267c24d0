/*
 * Builds the paths of the database's file slots from a routing folder, a data folder, and the
 * installation and profile folders, which are read anew on each call. FillRoutingTblFiles does
 * this for a whole set, and the CRoutingTblIterator methods pass such a set on or give it to the
 * caller. Each path goes through SetFileSlotPath, which checks its length. GetIniFile instead
 * changes one slot of the active set, under the routing-table lock.
 */
#include "database/RoutingTblFileNames.h"

#include "baselib/install_folders.h"
#include "baselib/log_core.h"
#include "baselib/profile_folders.h"
#include "database/RoutingTblIterator.h"
#include "platform/Format.h"

#include <cstring>

namespace {

// The result is dropped: a path that is too long leaves its own slot empty and the filling goes
// on.
void SetSlot(sRoutingTblFiles& files, int slot, const std::string& folder, const char* fileName)
{
    SetFileSlotPath(files.slot[slot], JoinPath(folder, fileName));
}

}  // namespace

bool SetFileSlotPath(sFileSlot& slot, const std::string& path)
{
    // A path as long as the array is already too long, as the closing zero needs a byte of its
    // own.
    if (path.size() >= sizeof(slot.path)) {
        log_error("SetFileSlotPath: path too long for a file slot: %s", path.c_str());
        // Emptied so that no path from an earlier filling stays in use.
        slot.path[0] = '\0';
        return false;
    }
    CopyText(slot.path, sizeof(slot.path), path.c_str());
    return true;
}

std::string TechnicianFolderOf(const std::string& installFolder)
{
    return WithTrailingSeparator(installFolder) + "TechnicianCDROM/technician";
}

int GetTechnicianCDROMDirFromReg(std::string& installDirOut, std::string& technicianCdromDirOut)
{
    std::string install = ReadInstallFolder();
    if (install.empty()) {
        show_message_box(nullptr, "Technician Profile Error", MB_ICONEXCLAMATION,
                         "Can't read profile path from registry");
        return -1;
    }
    // Appended here but assigned on the next line, so text already in installDirOut stays in front
    // of the folder. On -1 neither string is touched.
    installDirOut += WithTrailingSeparator(install);
    technicianCdromDirOut = WithTrailingSeparator(install) + "TechnicianCDROM";
    return 0;
}

void FillRoutingTblFiles(const std::string& routingFolder, const std::string& dataFolder, sRoutingTblFiles& files)
{
    SetSlot(files, GROUP_SLOT, routingFolder, "Group.txt");
    SetSlot(files, ROUTING_TXT_SLOT, routingFolder, "RoutingTBL.txt");
    SetSlot(files, ROUTING_BIN_SLOT, routingFolder, "RoutingTBL.bin");

    // A missing installation folder costs only the four slots of the else branch; the slots after
    // it are still filled.
    std::string install = ReadInstallFolder();
    if (install.empty()) {
        show_message_box(nullptr, "Technician Profile Error", MB_ICONEXCLAMATION,
                         "Can't read profile path from registry");
    } else {
        std::string technician = TechnicianFolderOf(install);
        SetSlot(files, MINI_SYSTEM_PARAMS_SLOT, technician, "MiniSystemParams.bin");
        SetSlot(files, MINI_ROUTING_SLOT, routingFolder, "MiniRoutingTBL.bin");
        SetSlot(files, MINI_AUDIO_KEY_SLOT, technician, "MiniAudioKey.bin");
        SetSlot(files, TEMP_ROUTING_SLOT, technician, "TempRoutingTBL.bin");
    }

    SetSlot(files, PSAP_SLOT, dataFolder, "PSAPData.txt");
    SetSlot(files, COUNTY_SLOT, dataFolder, "CountyData.txt");
    SetSlot(files, REGION_SLOT, dataFolder, "RegionData.txt");
    SetSlot(files, KTRN_ID_SLOT, dataFolder, "KTRN_ID.txt");
    SetSlot(files, AGENCY_SLOT, dataFolder, "OrganizationData.txt");
    SetSlot(files, PERMISSIONS_SLOT, dataFolder, "PermissionsData.bin");
    SetSlot(files, STATE_SLOT, dataFolder, "StateData.txt");

    // Without a profile folder the per-user settings file has no place (a path on the empty root would point at the
    // top folder): the slot stays empty.
    std::string profile = ReadProfileFolder();
    if (!profile.empty())
        SetSlot(files, CHANGEABLE_INI_SLOT, JoinPath(profile, "AllUserProfile"), "ChangeableIniFile.ini");

    SetConfigMakerIniFileName(dataFolder, files);
}

void SetConfigMakerIniFileName(const std::string& folder, sRoutingTblFiles& files)
{
    SetSlot(files, CONFIG_MAKER_INI_SLOT, folder, "KTRNConfigMakerIniFile.ini");
}

void CRoutingTblIterator::SetRoutingTblFileNames(const char* routingFolder, const char* dataFolder, int load)
{
    sRoutingTblFiles files;
    // Both folder pointers become std::string here, so neither may be null.
    FillRoutingTblFiles(routingFolder, dataFolder, files);
    if (load)
        LoadRoutingTblFiles(files);
    else
        SetRoutingTblFiles(files);
}

void CRoutingTblIterator::BuildRoutingTblFileNames(const char* routingFolder, const char* dataFolder,
                                                   sRoutingTblFiles& files)
{
    FillRoutingTblFiles(routingFolder, dataFolder, files);
}

sFileSlot* CRoutingTblIterator::GetIniFile()
{
    // Read before the lock is taken, so the message box does not hold up other users of the
    // routing table.
    std::string profile = ReadProfileFolder();
    if (profile.empty()) {
        show_message_box(nullptr, "Profile Error", MB_ICONEXCLAMATION,
                         "GetIniFile:\nCan't read profile path from registry");
        return nullptr;
    }
    RoutingTblLock lock(*this);
    sRoutingTblFiles& active = GetActiveFilesTable();
    // Slot 9 of the active set now points below the profile folder and stays so after the return.
    // The caller gets a pointer into that set, not a copy, and must not free it.
    SetConfigMakerIniFileName(WithTrailingSeparator(profile) + "AllUserProfile", active);
    return &active.slot[CONFIG_MAKER_INI_SLOT];
}
