// Territory, state and group records of the system database.
// Each territory entity begins with a 41-byte head, which is also its entry in the territory
// messages to the units and from the OMC; the head is followed in memory by a members map.
#pragma once

#include "database/FlatIdMap.h"
#include "database/RoutingTblRecords.h"
#include "platform/WinTypes.h"

#include <cstddef>
#include <map>

// County id of a PSAP that belongs to no county.
constexpr WORD NO_COUNTY_ID_RAW = 0xFFFF;

// Id of the default group.
constexpr DWORD DEFAULT_GROUP_ID_RAW = 0xFFFFFFFF;

#pragma pack(push, 1)

// The head of a PSAP, county, region or agency. The fields after the name are meaningful by kind:
// a PSAP holds its county id, location and bandwidth; a county its region id; regions and agencies
// keep zeros there.
struct sTerritoryHead {
    WORD idNet;
    char name[20];     // a PSAP's byte 21 is forced to 0 on insert
    WORD parentIdNet;  // PSAP: county id (NO_COUNTY_ID_RAW: no county); county: region id; else 0
    double latitude;   // PSAP only
    double longitude;  // PSAP only
    BYTE bandwidth;    // PSAP only, in units of 64 (shown as the value times 64)
};

// A group's wire entry.
struct sGroupHead {
    DWORD groupIdNet;
    char groupName[40];
    BYTE privilege;
};

#pragma pack(pop)

static_assert(sizeof(sTerritoryHead) == 41);
static_assert(offsetof(sTerritoryHead, idNet) == 0);
static_assert(offsetof(sTerritoryHead, name) == 2);
static_assert(offsetof(sTerritoryHead, parentIdNet) == 22);
static_assert(offsetof(sTerritoryHead, latitude) == 24);
static_assert(offsetof(sTerritoryHead, longitude) == 32);
static_assert(offsetof(sTerritoryHead, bandwidth) == 40);

static_assert(sizeof(sGroupHead) == 45);
static_assert(offsetof(sGroupHead, groupIdNet) == 0);
static_assert(offsetof(sGroupHead, groupName) == 4);
static_assert(offsetof(sGroupHead, privilege) == 44);

// The members of a PSAP or a group: resource id (network order) to the resource, in id order.
using ResourceMemberMap = FlatIdMap<ResourceDBIter>;

// A PSAP and the resources placed in it (resource id, network order, to the resource).
struct sPsapRecord {
    sTerritoryHead head = {};
    ResourceMemberMap resources;
};
using PsapDB = std::map<WORD, sPsapRecord>;
using PsapDBIter = PsapDB::iterator;

// A county and its PSAPs (PSAP id to the PSAP's position in the PSAP database).
struct sCountyRecord {
    sTerritoryHead head = {};
    std::map<WORD, PsapDBIter> psaps;
};
using CountyDB = std::map<WORD, sCountyRecord>;
using CountyDBIter = CountyDB::iterator;

// A region and its counties (county id to the county's position in the county database).
struct sRegionRecord {
    sTerritoryHead head = {};
    std::map<WORD, CountyDBIter> counties;
};
using RegionDB = std::map<WORD, sRegionRecord>;

// An agency; it has no members.
struct sAgencyRecord {
    sTerritoryHead head = {};
};
using AgencyDB = std::map<WORD, sAgencyRecord>;

// The state: the root of the territory hierarchy and its map area. The database does not hold it.
struct sStateRecord {
    WORD stateIdNet = 0;
    char stateName[20] = {};
    double upperLeftLatitude = 0;
    double upperLeftLongitude = 0;
    double lowerRightLatitude = 0;
    double lowerRightLongitude = 0;
};

// A group and its member resources (resource id, network order, to the resource).
struct sGroupRecord {
    sGroupHead head = {};
    ResourceMemberMap members;
};
using GroupDB = std::map<DWORD, sGroupRecord>;
