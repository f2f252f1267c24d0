// The sixteen file slots of the system database and the building of their paths from a routing folder, a data
// folder and the installation's technician folder.
#pragma once

#include "baselib/file_slot.h"

#include <string>

// The slots and their fixed meanings.
enum RoutingTblFileSlot {
    ROUTING_TXT_SLOT = 0,          // RoutingTBL.txt, routing folder
    ROUTING_BIN_SLOT = 1,          // RoutingTBL.bin, routing folder
    GROUP_SLOT = 2,                // Group.txt, routing folder
    PSAP_SLOT = 3,                 // PSAPData.txt, data folder
    COUNTY_SLOT = 4,               // CountyData.txt, data folder
    REGION_SLOT = 5,               // RegionData.txt, data folder
    AGENCY_SLOT = 6,               // OrganizationData.txt, data folder
    KTRN_ID_SLOT = 7,              // KTRN_ID.txt, data folder; not used by this program
    PERMISSIONS_SLOT = 8,          // PermissionsData.bin, data folder
    CONFIG_MAKER_INI_SLOT = 9,     // KTRNConfigMakerIniFile.ini, data folder
    STATE_SLOT = 10,               // StateData.txt, data folder
    CHANGEABLE_INI_SLOT = 11,      // ChangeableIniFile.ini, <profile>/AllUserProfile
    MINI_ROUTING_SLOT = 12,        // MiniRoutingTBL.bin, routing folder (only when the installation folder is known)
    MINI_SYSTEM_PARAMS_SLOT = 13,  // MiniSystemParams.bin, technician folder
    MINI_AUDIO_KEY_SLOT = 14,      // MiniAudioKey.bin, technician folder
    TEMP_ROUTING_SLOT = 15,        // TempRoutingTBL.bin, technician folder
};

// Sets a slot's path. A path that does not fit the slot is refused (logged, the slot left empty) rather than cut.
bool SetFileSlotPath(sFileSlot& slot, const std::string& path);

// The technician folder below an installation folder: <install>/TechnicianCDROM/technician.
std::string TechnicianFolderOf(const std::string& installFolder);
// The installation folder with a trailing separator, appended to installDirOut, and <install>/TechnicianCDROM in
// technicianCdromDirOut: 0; without an installation folder a "Technician Profile Error" box and -1.
int GetTechnicianCDROMDirFromReg(std::string& installDirOut, std::string& technicianCdromDirOut);

// Fills the paths of a set: slots 2, 0, 1; then, with the installation folder known, 13, 12, 14, 15 (else a message
// box and those slots stay as they were); then 3, 4, 5, 7, 6, 8, 10, 11 and last 9. Opens no file.
void FillRoutingTblFiles(const std::string& routingFolder, const std::string& dataFolder, sRoutingTblFiles& files);
// Slot 9: the folder followed by "/KTRNConfigMakerIniFile.ini".
void SetConfigMakerIniFileName(const std::string& folder, sRoutingTblFiles& files);
