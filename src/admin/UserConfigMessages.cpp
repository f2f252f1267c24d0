/*
 * Turns user names, record sizes and sequence numbers into message bytes, and reads the replies
 * back. Outgoing messages start as zeroed bytes, get their header from WriteHeader and then their
 * fields, with numbers stored in network order. UserRecordGroupCount and ReadUsersListPacket check
 * the length before any entry is used, while the two remove-reply readers leave that to their
 * caller. The type tables and MayHandleUserType hold the rules about which types a logged-in user
 * may assign or handle.
 */
#include "admin/UserConfigMessages.h"

#include "baselib/tcp_framing.h"
#include "database/ByteOrder.h"

#include <algorithm>
#include <cstring>

namespace {

IdNameTable MakeTypesTable(std::initializer_list<int> types)
{
    IdNameTable table{};
    for (int type : types) {
        // Rows are appended in the order of the list, which must not be longer than the table's
        // rows.
        IdNameTable::Row& row = table.rows[table.rowCount++];
        row.id = type;
        FormatUserTypeName(type, row.name, sizeof row.name);
    }
    return table;
}

void WriteHeader(BYTE* message, BYTE id)
{
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(message), USER_CONFIG_GROUP, id);
}

}  // namespace

const IdNameTable g_allUserTypesTable = MakeTypesTable({0, 1, 2, 3, 4, 5, 6, 7, 8});
const IdNameTable g_regionalAdminUserTypesTable = MakeTypesTable({1, 2, 3, 4, 5, 6, 7});
const IdNameTable g_localAdminUserTypesTable = MakeTypesTable({2, 3, 4, 5, 6, 7});
const IdNameTable g_technician1UserTypesTable = MakeTypesTable({3, 4, 5, 6});
const IdNameTable g_technician2UserTypesTable = MakeTypesTable({3, 4, 5, 6, 7});

const IdNameTable* AssignableUserTypesFor(int loggedInType)
{
    switch (loggedInType) {
    case USER_TYPE_STATEWIDE_ADMINISTRATOR:
    case USER_TYPE_TECHNICIAN3:
        return &g_allUserTypesTable;
    case USER_TYPE_REGIONAL_ADMINISTRATOR:
        return &g_regionalAdminUserTypesTable;
    case USER_TYPE_LOCAL_ADMINISTRATOR:
        return &g_localAdminUserTypesTable;
    case USER_TYPE_TECHNICIAN1:
        return &g_technician1UserTypesTable;
    case USER_TYPE_TECHNICIAN2:
        return &g_technician2UserTypesTable;
    default:
        return nullptr;
    }
}

std::string UserTypeName(int type)
{
    char text[32] = {};
    FormatUserTypeName(type, text, sizeof text);
    return text;
}

int UserTypeFromName(const std::string& name)
{
    // Formats each known type and compares the whole text, case included, so the lookup stays in
    // step with FormatUserTypeName.
    for (int type = 0; type < USER_TYPES_NUM; ++type)
        if (UserTypeName(type) == name)
            return type;
    return -1;
}

// The tests run from the widest right to the narrowest and their order matters. For example, a
// technician 1 may handle another technician 1 through the third test, but for any other
// non-dispatcher target the fourth test refuses.
BOOL MayHandleUserType(int loggedInType, int targetType)
{
    const int l = loggedInType;
    const int t = targetType;
    if (l == USER_TYPE_STATEWIDE_ADMINISTRATOR || l == USER_TYPE_TECHNICIAN3)
        return TRUE;
    if (IsDispatcherUserType(t))
        return TRUE;
    if (t == USER_TYPE_TECHNICIAN1 && l != USER_TYPE_TECHNICIAN2)
        return TRUE;
    if (IsDispatcherUserType(l) || l == USER_TYPE_TECHNICIAN1 || l == USER_TYPE_TECHNICIAN2)
        return FALSE;
    // A type with no name matches none of the administrators' rules.
    if (t < 0 || t >= USER_TYPES_NUM)
        return FALSE;
    if (l == USER_TYPE_REGIONAL_ADMINISTRATOR)
        return t != USER_TYPE_STATEWIDE_ADMINISTRATOR && t != USER_TYPE_TECHNICIAN3;
    if (l == USER_TYPE_LOCAL_ADMINISTRATOR)
        return t != USER_TYPE_STATEWIDE_ADMINISTRATOR && t != USER_TYPE_REGIONAL_ADMINISTRATOR &&
               t != USER_TYPE_TECHNICIAN3;
    return FALSE;
}

UserRecordBytes::~UserRecordBytes()
{
    // A record that was never initialised has no bytes, and Head() would then point at nothing.
    // The volatile pointer keeps the compiler from dropping writes to memory that is about to be
    // freed.
    if (bytes.size() >= sizeof(sUserRecordHead)) {
        volatile char* password = Head().password;
        for (std::size_t i = 0; i < sizeof Head().password; ++i)
            password[i] = 0;
    }
}

void InitUserRecord(UserRecordBytes& record, BYTE id, int groupCount)
{
    // A request for 25 groups gets room for 20, and 20 is also the count written.
    groupCount = std::clamp(groupCount, 0, USER_RECORD_MAX_GROUPS);
    record.bytes.assign(sizeof(sUserRecordHead) + static_cast<std::size_t>(groupCount) * sizeof(sUserGroupEntry), 0);
    WriteHeader(record.bytes.data(), id);
    StoreNet32(&record.Head().groupCountNet, static_cast<DWORD>(groupCount));
}

int UserRecordGroupCount(const BYTE* record, std::size_t length)
{
    if (record == nullptr || length < sizeof(sUserRecordHead))
        return -1;
    DWORD count = LoadNet32(record + offsetof(sUserRecordHead, groupCountNet));
    // The count is limited before it is multiplied, so a huge value cannot wrap the size
    // computation.
    if (count > static_cast<DWORD>(USER_RECORD_MAX_GROUPS) ||
        length < sizeof(sUserRecordHead) + count * sizeof(sUserGroupEntry))
        return -1;
    return static_cast<int>(count);
}

void CopyField(char* field, std::size_t size, const std::string& text)
{
    std::memset(field, 0, size);
    // One byte is kept for the NUL: a 17-byte field takes at most 16 characters and longer text is
    // cut.
    if (size > 0)
        std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

std::string FieldText(const char* field, std::size_t size)
{
    return std::string(field, strnlen(field, size));
}

std::vector<BYTE> BuildRemoveUserRequest(const std::string& userName)
{
    std::vector<BYTE> message(USER_REMOVE_MESSAGE_SIZE, 0);
    WriteHeader(message.data(), USER_SYSTEM_REMOVE);
    CopyField(reinterpret_cast<char*>(message.data() + USER_REMOVE_NAME_OFFSET), 32, userName);
    return message;
}

std::vector<BYTE> BuildGetUserDataRequest(const std::string& userName)
{
    std::vector<BYTE> message(USER_GET_DATA_REQUEST_SIZE, 0);
    WriteHeader(message.data(), USER_SYSTEM_GET_DATA);
    CopyField(reinterpret_cast<char*>(message.data() + sizeof(MsgHeader)), 17, userName);
    return message;
}

void InitUsersFilterRequest(sUsersFilterRequest& request, WORD sequenceNumber)
{
    std::memset(&request, 0, sizeof request);
    WriteHeader(request.header, GET_FILTERED_USERS_LIST);
    // Written after the header is built, so the number stands whatever BuildMsgHeader left there.
    StoreNet16(request.header + offsetof(MsgHeader, sequenceNumber), sequenceNumber);
}

std::string RemoveReplyUserName(const BYTE* reply)
{
    // Reads up to byte 44 (12 + 32), so the caller must have checked that the reply is that long.
    return FieldText(reinterpret_cast<const char*>(reply + USER_REMOVE_NAME_OFFSET), 32);
}

int RemoveReplyStatus(const BYTE* reply)
{
    // The byte is signed: 0xFF reads as -1, which callers treat as a refusal.
    return static_cast<signed char>(reply[USER_REMOVE_STATUS_OFFSET]);
}

bool ReadUsersListPacket(const BYTE* message, std::size_t length, UsersListPacket& packet)
{
    if (message == nullptr || length < USERS_LIST_HEAD_SIZE)
        return false;
    // These fields are filled before the entries are checked, so after a false return the packet
    // must not be used.
    packet.sequenceNumber = LoadNet16(message + offsetof(MsgHeader, sequenceNumber));
    packet.total = LoadNet16(message + 8);
    packet.count = LoadNet16(message + 10);
    if (length < USERS_LIST_HEAD_SIZE + static_cast<std::size_t>(packet.count) * sizeof(sUserListEntry))
        return false;
    // Points into the message itself, so the entries are valid only as long as the message's bytes
    // are.
    packet.entries = reinterpret_cast<const sUserListEntry*>(message + USERS_LIST_HEAD_SIZE);
    return true;
}
