// The users the OMC keeps: the user types, their names, and the records of the user configuration messages
// (message group 13) that the OMC link checks before it hands a reply on.
#pragma once

#include "database/RoutingTblRecords.h"
#include "platform/Sync.h"
#include "platform/WinTypes.h"

#include <cstddef>

// One unsigned byte: 0 to 2 administrators (statewide, regional, local), 3 to 5 dispatchers (statewide,
// regional, local), 6 to 8 technician levels.
using UserType = BYTE;
constexpr UserType USER_TYPE_STATEWIDE_ADMINISTRATOR = 0;
constexpr UserType USER_TYPE_REGIONAL_ADMINISTRATOR = 1;
constexpr UserType USER_TYPE_LOCAL_ADMINISTRATOR = 2;
constexpr UserType USER_TYPE_STATEWIDE_DISPATCHER = 3;
constexpr UserType USER_TYPE_REGIONAL_DISPATCHER = 4;
constexpr UserType USER_TYPE_LOCAL_DISPATCHER = 5;
constexpr UserType USER_TYPE_TECHNICIAN1 = 6;
constexpr UserType USER_TYPE_TECHNICIAN2 = 7;
constexpr UserType USER_TYPE_TECHNICIAN3 = 8;
constexpr int USER_TYPES_NUM = 9;

inline bool IsDispatcherUserType(int type)
{
    return type >= USER_TYPE_STATEWIDE_DISPATCHER && type <= USER_TYPE_LOCAL_DISPATCHER;
}

// The user-data event: set when the data of a user to be modified has arrived. Auto-reset, initially not set.
extern const HANDLE g_hUserDataEvent;

// Writes the name of a user type ("Unknown Type(%d)" for any other value) into buffer, bounded by size.
// Returns the length written.
int FormatUserTypeName(int type, char* buffer, std::size_t size);

#pragma pack(push, 1)

struct sUserDetails {
    char fullName[40];
    char email[40];
    char officePhone[20];
    char mobilePhone[20];
    BYTE pttPriority;
    UserType userType;
    sResourceTerritory territory;
};
static_assert(sizeof(sUserDetails) == 130);
static_assert(offsetof(sUserDetails, email) == 40);
static_assert(offsetof(sUserDetails, officePhone) == 80);
static_assert(offsetof(sUserDetails, mobilePhone) == 100);
static_assert(offsetof(sUserDetails, pttPriority) == 120);
static_assert(offsetof(sUserDetails, userType) == 121);
static_assert(offsetof(sUserDetails, territory) == 122);

struct sUserGroupEntry {
    DWORD groupIdNet;
    char groupName[40];
    BYTE privilege;  // 1 "View and Operate", 0 "View Only"
};
static_assert(sizeof(sUserGroupEntry) == 45);

// The fixed part of sUserRecord (header included); n group entries follow it.
struct sUserRecordHead {
    BYTE header[8];
    BYTE reserved[4];
    signed char status;
    char userName[16];
    char password[16];
    sUserDetails details;
    DWORD groupCountNet;
};
static_assert(sizeof(sUserRecordHead) == 179);
static_assert(offsetof(sUserRecordHead, status) == 12);
static_assert(offsetof(sUserRecordHead, userName) == 13);
static_assert(offsetof(sUserRecordHead, password) == 29);
static_assert(offsetof(sUserRecordHead, details) == 45);
static_assert(offsetof(sUserRecordHead, groupCountNet) == 175);

struct sUserListEntry {
    char userName[16];
    char fullName[40];
    BYTE pttPriority;
    UserType userType;
    sResourceTerritory territory;
    char phone[20];
};
static_assert(sizeof(sUserListEntry) == 86);
static_assert(offsetof(sUserListEntry, territory) == 58);
static_assert(offsetof(sUserListEntry, phone) == 66);

#pragma pack(pop)

constexpr int USER_RECORD_MAX_GROUPS = 20;
constexpr std::size_t USER_RECORD_MAX_SIZE = sizeof(sUserRecordHead) + USER_RECORD_MAX_GROUPS * sizeof(sUserGroupEntry);
static_assert(USER_RECORD_MAX_SIZE == 1079);
// Users list reply: header, total (16 bits), count in this packet (16 bits), then the entries.
constexpr std::size_t USERS_LIST_HEAD_SIZE = 12;
// Remove reply: laid out as the remove request (name in a 32-byte field at 12), the status at 8.
constexpr std::size_t USER_REMOVE_MESSAGE_SIZE = 44;
