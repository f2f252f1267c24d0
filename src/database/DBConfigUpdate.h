// A gateway unit's configuration record: the unit settings, the workstation part, eight radio ports
// and the unit's copy of the system parameters. Multi-byte numbers are stored and sent in network
// byte order; the fields marked "converted" are turned into host order while the configuration sheet
// shows the record and back before it is sent or written. Fields marked "Net" stay in network order.
// Latitude and longitude are doubles in the machine's own (little-endian) order.
#pragma once

#include "database/RoutingTblRecords.h"
#include "database/SystemParamsRecord.h"
#include "platform/WinTypes.h"

#include <cstddef>

constexpr int GU_RADIO_PORTS_NUM = 8;
constexpr std::size_t DB_CONFIG_UPDATE_SIZE = 3969;
constexpr std::size_t DB_CONFIG_UNIT_PART_SIZE = 571;
constexpr std::size_t RESOURCE_DB_CONFIG_SIZE = 144;

// Unit flags.
constexpr BYTE GU_FLAG_STAND_ALONE = 0x80;

// Hardware types.
constexpr BYTE GU_HW_ZEV_20 = 0;  // "ZEV 20"
constexpr BYTE GU_HW_ZEV_80 = 1;  // "ZEV 80"

// Territory id "none" of the unit part.
constexpr WORD GU_NO_TERRITORY_ID_RAW = 0xFFFF;

// Control protocols of a radio port.
constexpr BYTE CONTROL_PROTOCOL_NONE = 0;  // "No Protocol"
constexpr BYTE CONTROL_PROTOCOL_ZQ4471 = 1;
constexpr BYTE CONTROL_PROTOCOL_RALP = 2;

// RF modes of a radio port.
constexpr signed char RF_MODE_CONVENTIONAL = 0;
constexpr signed char RF_MODE_TRUNKED = 1;
constexpr signed char RF_MODE_NONE = -1;

// Audio detection modes of the workstation.
constexpr BYTE AUDIO_DETECTION_VAD = 1;
constexpr BYTE AUDIO_DETECTION_CONTINUOUS = 4;
constexpr BYTE AUDIO_DETECTION_NONE = 0xFF;

#pragma pack(push, 1)

// The unit's software versions.
struct sVersionsBlock {
    char releaseName[20];
    BYTE notInterpreted20[4];
    char bspVersion[20];
    char bspDate[32];
    char appVersion[20];
    char appDate[32];
    char dspVersion[20];
    char dspDate[32];
    char sipVersion[20];
    BYTE notInterpreted200[38];
    BYTE dbVersion;
    BYTE notInterpreted239[24];
};

// The part of the record that a workstation unit uses.
struct sDBConfigWorkstation {
    BYTE wsOn;          // 1: the unit is a WS-GU
    WORD resourceId;    // converted
    char name[20];      // at most 19 characters
    char sipPhone[20];  // SIP phone number
    DWORD groupCount;   // 0 to 20; converted
    DWORD groupIdsNet[MAX_GROUPS_PER_RESOURCE];
    BYTE agcOn;
    BYTE fixedValue1;          // written 1 on every save
    BYTE fixedValue27;         // written 27 on every save
    WORD fixedValue8192;       // written 8192 on every save
    BYTE fixedValue4;          // written 4 on every save
    WORD vadThreshold;         // dB
    WORD voiceDecayTime;       // ms
    WORD audioPanelSelection;  // 0 or 1
    BYTE audioPanelBlockA[4];
    BYTE audioPanelBlockB[4];
    BYTE audioDetectionMode;  // AUDIO_DETECTION_VAD, AUDIO_DETECTION_CONTINUOUS or AUDIO_DETECTION_NONE
    BYTE notInterpreted148[6];
};

// One radio port.
struct sResourceDbConfig {
    BYTE portOn;              // 1 on, 0 off
    WORD resourceId;          // converted
    char name[20];            // at most 19 characters
    signed char pttPriority;  // 1 to 8, -1 none
    BYTE radioType;           // id of the radio-type table; bytes 24 to 35 are the radio settings
    BYTE controlProtocol;     // CONTROL_PROTOCOL_...
    BYTE rfEncrypted;
    BYTE corMode;
    BYTE pttMode;
    signed char rfMode;  // RF_MODE_...
    BYTE notInterpreted30[6];
    DWORD groupCount;  // 0 to 20; converted
    DWORD groupIdsNet[MAX_GROUPS_PER_RESOURCE];
    WORD messageTrunkTimer;  // ms
    WORD ignoreRxAfterTx;    // ms
    BYTE notInterpreted124[4];
    WORD vadThreshold;       // dB
    WORD voiceDecayTime;     // ms
    BYTE discriminatorGain;  // 0 to 31
    BYTE modulatorGain;      // 0 to 31
    BYTE notInterpreted134[2];
    WORD warmUpBuffer;  // ms
    BYTE trcFlag0;      // written 0 when the port's TRC settings are edited
    BYTE trcFlag1;      // written 1 when the port's TRC settings are edited
    BYTE playPermitDeny;
    BYTE notInterpreted141[3];
};

struct DBConfigUpdate {
    BYTE unitFlags;        // GU_FLAG_STAND_ALONE; other bits passed on unchanged
    WORD unitId;           // converted; 0 = not yet known
    DWORD ipAddress;       // the unit's LAN address; converted
    DWORD subnetMask;      // converted
    DWORD defaultGateway;  // converted
    BYTE notInterpreted15[12];
    WORD lanJitterBuffer;  // ms; converted
    WORD wanJitterBuffer;  // ms; converted
    BYTE notInterpreted31;
    BYTE audioLevel;
    BYTE notInterpreted33[3];
    char psapName[20];  // the unit's PSAP, given by its name
    WORD countyIdNet;   // GU_NO_TERRITORY_ID_RAW = none
    WORD regionIdNet;   // GU_NO_TERRITORY_ID_RAW = none
    BYTE notInterpreted60[2];
    WORD agencyIdNet;  // GU_NO_TERRITORY_ID_RAW = none
    double psapLatitude;
    double psapLongitude;
    char sipProxy[24];  // set from the first regional site whenever DB_UPDATE_MSG is built
    sVersionsBlock versions;
    BYTE omcConnectionMode;  // 0/1
    BYTE sipConnectionMode;  // 0/1
    BYTE hardwareType;       // GU_HW_ZEV_20 or GU_HW_ZEV_80
    BYTE notInterpreted370[32];
    WORD audioEncryptionVersion;
    BYTE notInterpreted404[2];
    DWORD audioEncryptionExpiration;  // time_t
    BYTE notInterpreted410[6];
    BYTE audioEncrypted;
    sDBConfigWorkstation workstation;
    sResourceDbConfig radioPorts[GU_RADIO_PORTS_NUM];  // port 1 first
    sSystemParamsRecord systemParams;                  // its first regional site is the unit's own region's site
};

#pragma pack(pop)

static_assert(sizeof(sVersionsBlock) == 263);
static_assert(offsetof(sVersionsBlock, releaseName) == 104 - 104);
static_assert(offsetof(sVersionsBlock, bspVersion) == 128 - 104);
static_assert(offsetof(sVersionsBlock, bspDate) == 148 - 104);
static_assert(offsetof(sVersionsBlock, appVersion) == 180 - 104);
static_assert(offsetof(sVersionsBlock, appDate) == 200 - 104);
static_assert(offsetof(sVersionsBlock, dspVersion) == 232 - 104);
static_assert(offsetof(sVersionsBlock, dspDate) == 252 - 104);
static_assert(offsetof(sVersionsBlock, sipVersion) == 284 - 104);
static_assert(offsetof(sVersionsBlock, dbVersion) == 342 - 104);

static_assert(sizeof(sDBConfigWorkstation) == 154);
static_assert(offsetof(sDBConfigWorkstation, wsOn) == 0);
static_assert(offsetof(sDBConfigWorkstation, resourceId) == 1);
static_assert(offsetof(sDBConfigWorkstation, name) == 3);
static_assert(offsetof(sDBConfigWorkstation, sipPhone) == 23);
static_assert(offsetof(sDBConfigWorkstation, groupCount) == 43);
static_assert(offsetof(sDBConfigWorkstation, groupIdsNet) == 47);
static_assert(offsetof(sDBConfigWorkstation, agcOn) == 127);
static_assert(offsetof(sDBConfigWorkstation, fixedValue1) == 128);
static_assert(offsetof(sDBConfigWorkstation, fixedValue27) == 129);
static_assert(offsetof(sDBConfigWorkstation, fixedValue8192) == 130);
static_assert(offsetof(sDBConfigWorkstation, fixedValue4) == 132);
static_assert(offsetof(sDBConfigWorkstation, vadThreshold) == 133);
static_assert(offsetof(sDBConfigWorkstation, voiceDecayTime) == 135);
static_assert(offsetof(sDBConfigWorkstation, audioPanelSelection) == 137);
static_assert(offsetof(sDBConfigWorkstation, audioPanelBlockA) == 139);
static_assert(offsetof(sDBConfigWorkstation, audioPanelBlockB) == 143);
static_assert(offsetof(sDBConfigWorkstation, audioDetectionMode) == 147);
static_assert(offsetof(sDBConfigWorkstation, notInterpreted148) == 148);

static_assert(sizeof(sResourceDbConfig) == RESOURCE_DB_CONFIG_SIZE);
static_assert(offsetof(sResourceDbConfig, portOn) == 0);
static_assert(offsetof(sResourceDbConfig, resourceId) == 1);
static_assert(offsetof(sResourceDbConfig, name) == 3);
static_assert(offsetof(sResourceDbConfig, pttPriority) == 23);
static_assert(offsetof(sResourceDbConfig, radioType) == 24);
static_assert(offsetof(sResourceDbConfig, controlProtocol) == 25);
static_assert(offsetof(sResourceDbConfig, rfEncrypted) == 26);
static_assert(offsetof(sResourceDbConfig, corMode) == 27);
static_assert(offsetof(sResourceDbConfig, pttMode) == 28);
static_assert(offsetof(sResourceDbConfig, rfMode) == 29);
static_assert(offsetof(sResourceDbConfig, notInterpreted30) == 30);
static_assert(offsetof(sResourceDbConfig, groupCount) == 36);
static_assert(offsetof(sResourceDbConfig, groupIdsNet) == 40);
static_assert(offsetof(sResourceDbConfig, messageTrunkTimer) == 120);
static_assert(offsetof(sResourceDbConfig, ignoreRxAfterTx) == 122);
static_assert(offsetof(sResourceDbConfig, notInterpreted124) == 124);
static_assert(offsetof(sResourceDbConfig, vadThreshold) == 128);
static_assert(offsetof(sResourceDbConfig, voiceDecayTime) == 130);
static_assert(offsetof(sResourceDbConfig, discriminatorGain) == 132);
static_assert(offsetof(sResourceDbConfig, modulatorGain) == 133);
static_assert(offsetof(sResourceDbConfig, notInterpreted134) == 134);
static_assert(offsetof(sResourceDbConfig, warmUpBuffer) == 136);
static_assert(offsetof(sResourceDbConfig, trcFlag0) == 138);
static_assert(offsetof(sResourceDbConfig, trcFlag1) == 139);
static_assert(offsetof(sResourceDbConfig, playPermitDeny) == 140);
static_assert(offsetof(sResourceDbConfig, notInterpreted141) == 141);

static_assert(sizeof(DBConfigUpdate) == DB_CONFIG_UPDATE_SIZE);
static_assert(offsetof(DBConfigUpdate, unitFlags) == 0);
static_assert(offsetof(DBConfigUpdate, unitId) == 1);
static_assert(offsetof(DBConfigUpdate, ipAddress) == 3);
static_assert(offsetof(DBConfigUpdate, subnetMask) == 7);
static_assert(offsetof(DBConfigUpdate, defaultGateway) == 11);
static_assert(offsetof(DBConfigUpdate, notInterpreted15) == 15);
static_assert(offsetof(DBConfigUpdate, lanJitterBuffer) == 27);
static_assert(offsetof(DBConfigUpdate, wanJitterBuffer) == 29);
static_assert(offsetof(DBConfigUpdate, notInterpreted31) == 31);
static_assert(offsetof(DBConfigUpdate, audioLevel) == 32);
static_assert(offsetof(DBConfigUpdate, notInterpreted33) == 33);
static_assert(offsetof(DBConfigUpdate, psapName) == 36);
static_assert(offsetof(DBConfigUpdate, countyIdNet) == 56);
static_assert(offsetof(DBConfigUpdate, regionIdNet) == 58);
static_assert(offsetof(DBConfigUpdate, notInterpreted60) == 60);
static_assert(offsetof(DBConfigUpdate, agencyIdNet) == 62);
static_assert(offsetof(DBConfigUpdate, psapLatitude) == 64);
static_assert(offsetof(DBConfigUpdate, psapLongitude) == 72);
static_assert(offsetof(DBConfigUpdate, sipProxy) == 80);
static_assert(offsetof(DBConfigUpdate, versions) == 104);
static_assert(offsetof(DBConfigUpdate, omcConnectionMode) == 367);
static_assert(offsetof(DBConfigUpdate, sipConnectionMode) == 368);
static_assert(offsetof(DBConfigUpdate, hardwareType) == 369);
static_assert(offsetof(DBConfigUpdate, notInterpreted370) == 370);
static_assert(offsetof(DBConfigUpdate, audioEncryptionVersion) == 402);
static_assert(offsetof(DBConfigUpdate, notInterpreted404) == 404);
static_assert(offsetof(DBConfigUpdate, audioEncryptionExpiration) == 406);
static_assert(offsetof(DBConfigUpdate, notInterpreted410) == 410);
static_assert(offsetof(DBConfigUpdate, audioEncrypted) == 416);
static_assert(offsetof(DBConfigUpdate, workstation) == 417);
static_assert(offsetof(DBConfigUpdate, workstation.resourceId) == 418);
static_assert(offsetof(DBConfigUpdate, workstation.name) == 420);
static_assert(offsetof(DBConfigUpdate, workstation.groupCount) == 460);
static_assert(offsetof(DBConfigUpdate, radioPorts) == DB_CONFIG_UNIT_PART_SIZE);
static_assert(offsetof(DBConfigUpdate, systemParams) == 1723);

// The radio settings of a port: its bytes 24 to 35, as one block.
sResourceRadioSettings GetPortRadioSettings(const sResourceDbConfig& port);

// A port that is on with radio type 1 or 2 and control protocol 1.
bool IsProgButtonsPort(const sResourceDbConfig& port);
// A port that is on with radio type 4 or 5.
bool IsTRCPort(const sResourceDbConfig& port);

// True when any of the eight ports is of that class.
bool HasProgButtonsPort(const DBConfigUpdate& record);
bool HasTRCPort(const DBConfigUpdate& record);
