// The user configuration messages to the OMC (message group 13) as this console writes and reads them, the
// assignable user types and the rule that says which users the logged-in user may handle.
#pragma once

#include "comm/UserTypes.h"
#include "config/IdNameTable.h"
#include "platform/WinTypes.h"

#include <cstddef>
#include <string>
#include <vector>

constexpr BYTE USER_CONFIG_GROUP = 13;
constexpr BYTE USER_SYSTEM_ADD = 0;
constexpr BYTE USER_SYSTEM_MODIFY = 1;
constexpr BYTE USER_SYSTEM_REMOVE = 2;
constexpr BYTE USER_SYSTEM_GET_DATA = 3;
constexpr BYTE GET_FILTERED_USERS_LIST = 4;
constexpr BYTE USER_SYSTEM_MODIFY_WTH_PASSWORD = 5;

constexpr std::size_t USER_GET_DATA_REQUEST_SIZE = 25;
constexpr std::size_t USER_REMOVE_NAME_OFFSET = 12;
constexpr std::size_t USER_REMOVE_STATUS_OFFSET = 8;

constexpr const char* PRIVILEGE_VIEW_AND_OPERATE = "View and Operate";
constexpr const char* PRIVILEGE_VIEW_ONLY = "View Only";

#pragma pack(push, 1)
struct sUsersFilterRequest {
    BYTE header[8];
    BYTE zero[5];
    BYTE userNamePrefixFlag;
    char userNamePrefix[16];
    BYTE reservedFlag;
    BYTE reserved[40];
    BYTE pttPriorityFlag;
    BYTE pttPriority;
    BYTE userTypeFlag;
    UserType userType;
    BYTE territoryFlag;
    sResourceTerritory territory;
    BYTE groupFlag;
    DWORD groupIdNet;
};
#pragma pack(pop)
static_assert(sizeof(sUsersFilterRequest) == 89);
static_assert(offsetof(sUsersFilterRequest, userNamePrefixFlag) == 13);
static_assert(offsetof(sUsersFilterRequest, userNamePrefix) == 14);
static_assert(offsetof(sUsersFilterRequest, reservedFlag) == 30);
static_assert(offsetof(sUsersFilterRequest, pttPriorityFlag) == 71);
static_assert(offsetof(sUsersFilterRequest, userTypeFlag) == 73);
static_assert(offsetof(sUsersFilterRequest, territoryFlag) == 75);
static_assert(offsetof(sUsersFilterRequest, territory) == 76);
static_assert(offsetof(sUsersFilterRequest, groupFlag) == 84);
static_assert(offsetof(sUsersFilterRequest, groupIdNet) == 85);

// The five assignable-type tables and the choice among them by the logged-in type (null: the type may not
// handle users).
extern const IdNameTable g_allUserTypesTable;
extern const IdNameTable g_regionalAdminUserTypesTable;
extern const IdNameTable g_localAdminUserTypesTable;
extern const IdNameTable g_technician1UserTypesTable;
extern const IdNameTable g_technician2UserTypesTable;
const IdNameTable* AssignableUserTypesFor(int loggedInType);

// The name of a user type as text.
std::string UserTypeName(int type);
// The type whose name is the text; -1 when no type has that name.
int UserTypeFromName(const std::string& name);
// Whether the logged-in type may modify or remove a user of the target type.
BOOL MayHandleUserType(int loggedInType, int targetType);

// A user record in bytes: the fixed part and its group entries (at most 20). Its size is what is sent.
struct UserRecordBytes {
    std::vector<BYTE> bytes;
    ~UserRecordBytes();  // the password is wiped with the record
    sUserRecordHead& Head() { return *reinterpret_cast<sUserRecordHead*>(bytes.data()); }
    const sUserRecordHead& Head() const { return *reinterpret_cast<const sUserRecordHead*>(bytes.data()); }
    sUserGroupEntry* Groups() { return reinterpret_cast<sUserGroupEntry*>(bytes.data() + sizeof(sUserRecordHead)); }
};
// A zeroed record with its header (group 13, id) and room for groupCount entries (the count written).
void InitUserRecord(UserRecordBytes& record, BYTE id, int groupCount);
// The group count of a received record, or -1 when it exceeds 20 or the record's length.
int UserRecordGroupCount(const BYTE* record, std::size_t length);

// Copies text into a NUL-terminated field of size bytes (the rest zero).
void CopyField(char* field, std::size_t size, const std::string& text);
// The text of a field, up to its first NUL or its end.
std::string FieldText(const char* field, std::size_t size);

// The 44-byte remove request and the 25-byte get-data request of a user name.
std::vector<BYTE> BuildRemoveUserRequest(const std::string& userName);
std::vector<BYTE> BuildGetUserDataRequest(const std::string& userName);
// The filter request's header: group 13, id 4, the search's sequence number at offset 6.
void InitUsersFilterRequest(sUsersFilterRequest& request, WORD sequenceNumber);

// A remove reply: the user name (at 12, as in the request) and the signed status (at 8).
std::string RemoveReplyUserName(const BYTE* reply);
int RemoveReplyStatus(const BYTE* reply);

// A users-list packet, checked against its length: total, count and the entries.
struct UsersListPacket {
    WORD sequenceNumber = 0;
    int total = 0;
    int count = 0;
    const sUserListEntry* entries = nullptr;
};
bool ReadUsersListPacket(const BYTE* message, std::size_t length, UsersListPacket& packet);
