// The profile's tables taken from the system database at one moment, and the writers of the profile's data files
// from such a snapshot. Taking one copies records under one hold of the database lock (no text is formatted there),
// so that the files can be formatted and written on another thread while the database goes on changing. The
// database's own CreateXxxFile functions write through the same writers, so a file holds the same bytes whichever
// way it was written.
#pragma once

#include "baselib/file_slot.h"
#include "database/AudioKeyBlock.h"
#include "database/RoutingTblRecords.h"
#include "database/SystemParamsRecord.h"
#include "database/TerritoryRecords.h"

#include <string>
#include <vector>

class CRoutingTblIterator;

// One line of Group.txt: the group's head and its member ids in id order.
struct sGroupFileEntry {
    sGroupHead head = {};
    std::vector<WORD> memberIdsNet;
};

// What StateData.txt is made of: the state id (host order), its name and the map area.
struct sStateFileData {
    int stateIdHost = 0;
    std::string stateName;
    double upperLeftLatitude = 0;
    double upperLeftLongitude = 0;
    double lowerRightLatitude = 0;
    double lowerRightLongitude = 0;
};

struct sProfileSnapshot {
    sRoutingTblFiles files;         // the set the routing, group and territory files go to
    sRoutingTblFiles profileFiles;  // the technician set, home of the unit-profile files outside a technician profile
    std::vector<sRoutingTblBinRecord> resources;  // resources with a unit address, in the resource key order
    std::vector<sGroupFileEntry> groups;          // in group key order
    std::vector<sTerritoryHead> psaps, counties, regions, agencies;
    sStateFileData state;
    sSystemParamsRecord systemParams;
    sAudioKeyBlock audioKey;
};

// CRoutingTblIterator::TakeProfileSnapshot fills one: the tables and the paths of the given set and of the technician
// set under one hold of the database lock, the resources in the memory of the room it is given (as
// ResourcesInKeyOrder). The state name comes from the settings reader, the state id and map area
// from the program's current values.

// The copies the snapshot is made of, each under the database lock (a lock already held is fine).
// The resources' records go into room's memory (its records are dropped): a caller that saves again and again hands
// back the last snapshot's records, whose pages are mapped already.
std::vector<sRoutingTblBinRecord> ResourcesInKeyOrder(CRoutingTblIterator& db,
                                                      std::vector<sRoutingTblBinRecord> room = {});
std::vector<sGroupFileEntry> GroupFileEntries(CRoutingTblIterator& db);
std::vector<sTerritoryHead> PsapHeads(CRoutingTblIterator& db);
std::vector<sTerritoryHead> CountyHeads(CRoutingTblIterator& db);
std::vector<sTerritoryHead> RegionHeads(CRoutingTblIterator& db);
std::vector<sTerritoryHead> AgencyHeads(CRoutingTblIterator& db);
sStateFileData CurrentStateFileData();

// The routing text (one line per record) as RoutingTBL.txt holds it, and the binary routing file, each written to
// the path as WriteDataFile writes a file (false when not written), made in pieces.
bool WriteRoutingText(const char* path, const std::vector<sRoutingTblBinRecord>& records);
bool WriteRoutingBin(const char* path, const std::vector<sRoutingTblBinRecord>& records);

// The writers. Each returns 1 when written and -1 (with the database writers' log line) when not; the unit-profile
// writers return 0 / -1. Every file is replaced whole (temporary file, sync, rename).
int WriteRoutingTblFiles(const sRoutingTblFiles& set, const std::vector<sRoutingTblBinRecord>& records);
int WriteGroupTblFile(const sRoutingTblFiles& set, const std::vector<sGroupFileEntry>& groups);
int WritePsapTblFile(const sRoutingTblFiles& set, const std::vector<sTerritoryHead>& heads);
int WriteCountyTblFile(const sRoutingTblFiles& set, const std::vector<sTerritoryHead>& heads);
int WriteRegionTblFile(const sRoutingTblFiles& set, const std::vector<sTerritoryHead>& heads);
int WriteAgencyTblFile(const sRoutingTblFiles& set, const std::vector<sTerritoryHead>& heads);
int WriteStateTblFile(const sRoutingTblFiles& set, const sStateFileData& state);
// The PSAP, county, region, agency and state files in this order; -1 at the first that fails.
int WriteTerritoryTblFiles(const sProfileSnapshot& snapshot);
int WriteMiniSystemParamsFile(const char* path, const sSystemParamsRecord& record, int technician);
int WriteMiniAudioKeyFile(const char* path, const sAudioKeyBlock& key);

// Outside a technician profile the unit-profile files live in the technician set: true when it names either.
bool UnitProfileFilesKnown(const sRoutingTblFiles& technicianFiles);
