// The OMC's alarm record (a system alarm or notification) and its decoding into the texts of one list row.
#pragma once

#include "baselib/config_helpers.h"
#include "platform/WinTypes.h"

#include <cstddef>
#include <ctime>
#include <string>

class CRoutingTbl;

#pragma pack(push, 1)
// 214 bytes; multi-byte fields in network byte order.
struct sAlarmRecord {
    WORD alarmCodeNet;
    BYTE resourceType;
    BYTE level;
    DWORD timeNet;  // seconds since 1970; 0xFFFFFFFF: now
    WORD guIdNet;
    WORD resIdNet;
    WORD descriptionLengthNet;
    char description[200];
};
#pragma pack(pop)
static_assert(sizeof(sAlarmRecord) == 214);
static_assert(offsetof(sAlarmRecord, resourceType) == 2);
static_assert(offsetof(sAlarmRecord, level) == 3);
static_assert(offsetof(sAlarmRecord, timeNet) == 4);
static_assert(offsetof(sAlarmRecord, guIdNet) == 8);
static_assert(offsetof(sAlarmRecord, resIdNet) == 10);
static_assert(offsetof(sAlarmRecord, descriptionLengthNet) == 12);
static_assert(offsetof(sAlarmRecord, description) == 14);

constexpr int ALARM_RECORD_SIZE = 214;
// The live alarm: the header and one record.
constexpr int SYSTEM_ALARM_MESSAGE_SIZE = 8 + ALARM_RECORD_SIZE;
// The history reply: the record count (u16, network order) and the first record.
constexpr int ALARMS_PACKET_COUNT_OFFSET = 31;
constexpr int ALARMS_PACKET_RECORDS_OFFSET = 33;

constexpr int ALARM_NAME_COUNT = 106;
constexpr int ALARM_RESOURCE_TYPE_COUNT = 7;
constexpr int ALARM_LEVEL_COUNT = 3;

// The codes the unit performance reads.
constexpr WORD ALARM_GU_RESET = 34;
constexpr WORD ALARM_GU_DISCONNECTED = 62;
constexpr WORD ALARM_EMERGENCY_STARTED = 65;
constexpr WORD ALARM_EMERGENCY_STOPPED = 66;
constexpr WORD ALARM_GU_CONNECTED = 73;

// Row images of the alarm list.
constexpr int ALARM_IMAGE_ERROR = 0;
constexpr int ALARM_IMAGE_WARNING = 1;
constexpr int ALARM_IMAGE_INFORMATION = 2;
constexpr int ALARM_IMAGE_EMERGENCY = 3;
constexpr int ALARM_IMAGE_UNKNOWN = 4;

// The decoded texts of one alarm.
struct sAlarmListRow {
    int image;
    char resourceType[40];
    char resourceName[40];
    char guId[64];
    char guIp[16];
    char alarmName[256];
    char description[256];
    char level[256];
    char time[128];
};

const char* AlarmNameText(int code);
std::string AlarmNameOf(int code);
std::string AlarmResourceTypeOf(int type);
std::string AlarmLevelOf(int level);

// The row item data: the code (host order) in the high 16 bits, the GU id as received in the low 16.
inline DWORD AlarmItemData(WORD code, WORD guIdNet)
{
    return (static_cast<DWORD>(code) << 16) | guIdNet;
}
inline WORD AlarmCodeOfItemData(DWORD data)
{
    return static_cast<WORD>(data >> 16);
}
inline WORD GuIdNetOfItemData(DWORD data)
{
    return static_cast<WORD>(data & 0xFFFF);
}

// Decodes the record into row (cleared first) and answers the row's item data. The description is read up to its
// 199th character; now stands for the time 0xFFFFFFFF; db names the unit and the resource (none: "N/A").
DWORD DecodeAlarmRecord(const sAlarmRecord& record, time_t now, CRoutingTbl* db, sAlarmListRow& row);
