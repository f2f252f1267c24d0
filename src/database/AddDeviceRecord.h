// The OMC device record: a unit and its resources as this tool sends them to the OMC in an add or
// modify request, and as the OMC answers. Ids and addresses in network byte order.
#pragma once

#include "database/RoutingTblRecords.h"
#include "platform/WinTypes.h"

#include <cstddef>

constexpr int MAX_DEVICE_ENTRIES = 9;  // eight radio ports and the workstation
constexpr std::size_t ADD_DEVICE_RECORD_SIZE = 1703;
constexpr std::size_t ADD_DEVICE_FIXED_PART_SIZE = 407;
constexpr std::size_t ADD_DEVICE_ENTRY_SIZE = 144;
constexpr std::size_t VERSIONS_BLOCK_SIZE = 263;

// Entry kinds.
constexpr BYTE DEVICE_ENTRY_RADIO = 0;
constexpr BYTE DEVICE_ENTRY_WS = 1;

#pragma pack(push, 1)

// One resource of the device record.
struct sAddDeviceEntry {
    BYTE kind;  // DEVICE_ENTRY_RADIO or DEVICE_ENTRY_WS
    WORD resourceIdNet;
    char name[20];
    sResourceGroupList groups;
    BYTE inUse;  // the port's on byte or the workstation-present byte
    BYTE reserved108[2];
    BYTE pttPriority;                      // radio ports only
    sResourceRadioSettings radioSettings;  // radio ports only
    char sipPhone[20];                     // workstation only
    BYTE result;                           // 0 when sent; non-zero in an answer: the OMC refused the resource
};

struct sAddDeviceRecord {
    BYTE msgHeader[8];
    BYTE status;        // 0 when sent
    DWORD requestTime;  // pending configuration-request time, set when sending
    WORD guIdNet;
    char sipProxy[24];      // proxy address of the first regional site
    char sipProxyCopy[24];  // the same 24 bytes
    char mainSiteProxy[24];
    char secondarySiteProxy[24];
    DWORD mainSiteOmcIp;
    double latitude;
    double longitude;
    DWORD guIpNet;
    sResourceTerritory territory;  // PSAP, county, region, agency
    BYTE versions[VERSIONS_BLOCK_SIZE];
    BYTE entriesNum;  // at most MAX_DEVICE_ENTRIES
    sAddDeviceEntry entries[MAX_DEVICE_ENTRIES];
};

#pragma pack(pop)

static_assert(sizeof(sAddDeviceEntry) == ADD_DEVICE_ENTRY_SIZE);
static_assert(offsetof(sAddDeviceEntry, kind) == 0);
static_assert(offsetof(sAddDeviceEntry, resourceIdNet) == 1);
static_assert(offsetof(sAddDeviceEntry, name) == 3);
static_assert(offsetof(sAddDeviceEntry, groups) == 23);
static_assert(offsetof(sAddDeviceEntry, inUse) == 107);
static_assert(offsetof(sAddDeviceEntry, pttPriority) == 110);
static_assert(offsetof(sAddDeviceEntry, radioSettings) == 111);
static_assert(offsetof(sAddDeviceEntry, sipPhone) == 123);
static_assert(offsetof(sAddDeviceEntry, result) == 143);

static_assert(sizeof(sAddDeviceRecord) == ADD_DEVICE_RECORD_SIZE);
static_assert(offsetof(sAddDeviceRecord, status) == 8);
static_assert(offsetof(sAddDeviceRecord, requestTime) == 9);
static_assert(offsetof(sAddDeviceRecord, guIdNet) == 13);
static_assert(offsetof(sAddDeviceRecord, sipProxy) == 15);
static_assert(offsetof(sAddDeviceRecord, sipProxyCopy) == 39);
static_assert(offsetof(sAddDeviceRecord, mainSiteProxy) == 63);
static_assert(offsetof(sAddDeviceRecord, secondarySiteProxy) == 87);
static_assert(offsetof(sAddDeviceRecord, mainSiteOmcIp) == 111);
static_assert(offsetof(sAddDeviceRecord, latitude) == 115);
static_assert(offsetof(sAddDeviceRecord, guIpNet) == 131);
static_assert(offsetof(sAddDeviceRecord, territory) == 135);
static_assert(offsetof(sAddDeviceRecord, territory.countyIdNet) == 137);
static_assert(offsetof(sAddDeviceRecord, territory.regionIdNet) == 139);
static_assert(offsetof(sAddDeviceRecord, territory.agencyIdNet) == 141);
static_assert(offsetof(sAddDeviceRecord, versions) == 143);
static_assert(offsetof(sAddDeviceRecord, entriesNum) == 406);
static_assert(offsetof(sAddDeviceRecord, entries) == ADD_DEVICE_FIXED_PART_SIZE);

// The length of a device record with the given number of entries, as it is sent.
constexpr std::size_t AddDeviceRecordSendLength(int entriesNum)
{
    return ADD_DEVICE_FIXED_PART_SIZE + ADD_DEVICE_ENTRY_SIZE * static_cast<std::size_t>(entriesNum);
}
