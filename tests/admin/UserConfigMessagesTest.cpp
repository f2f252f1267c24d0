/*
 * Pins down the user administration messages byte by byte, together with the rules on which user
 * types an operator may assign or handle. Requests are built by the production functions and
 * checked at fixed offsets, while received messages are assembled by hand and then read back. In
 * these messages byte 0 is 13 and byte 1 holds the command, and the multi-byte numbers are in
 * network order. Readers must refuse a message whose counts do not fit its length.
 */
#include "admin/UserConfigMessages.h"
#include "database/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(UserTypeNames, TypesAndUnknownValues)
{
    EXPECT_EQ(UserTypeName(8), "Technician3");
    EXPECT_EQ(UserTypeName(0), "Statewide Administrator");
    EXPECT_EQ(UserTypeName(9), "Unknown Type(9)");
    EXPECT_EQ(UserTypeFromName("Local Dispatcher"), 5);
    // The text for an unknown type is for display and does not convert back to its number.
    EXPECT_EQ(UserTypeFromName("Unknown Type(9)"), -1);
}

TEST(AssignableUserTypes, TablePerLoggedInType)
{
    struct Case {
        int loggedIn;
        std::vector<int> ids;
    };
    const Case cases[] = {
        {0, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {8, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {1, {1, 2, 3, 4, 5, 6, 7}},
        {2, {2, 3, 4, 5, 6, 7}},
        {6, {3, 4, 5, 6}},
        {7, {3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        // A null table means that the logged-in type may assign nothing, as for 3, 4, 5 and the
        // unknown 9 below.
        const IdNameTable* table = AssignableUserTypesFor(c.loggedIn);
        ASSERT_NE(table, nullptr) << c.loggedIn;
        std::vector<int> ids;
        for (int i = 0; i < table->rowCount; ++i) {
            ids.push_back(table->rows[i].id);
            EXPECT_EQ(std::string(table->rows[i].name), UserTypeName(table->rows[i].id));
        }
        EXPECT_EQ(ids, c.ids) << c.loggedIn;
    }
    for (int dispatcher : {3, 4, 5, 9})
        EXPECT_EQ(AssignableUserTypesFor(dispatcher), nullptr);
}

TEST(MayHandleUserType, RulesByLoggedInAndTargetType)
{
    struct Case {
        int loggedIn;
        int target;
        BOOL allowed;
    };
    // Handling a user follows a different rule from assigning a type: type 7 is offered 6 in the
    // table above but may not handle a user of type 6. An unknown target such as 12 is allowed to
    // type 0 and refused to type 1.
    const Case cases[] = {
        {0, 8, TRUE}, {8, 0, TRUE},  {7, 5, TRUE},   {7, 6, FALSE}, {6, 6, TRUE}, {6, 7, FALSE},
        {1, 7, TRUE}, {1, 0, FALSE}, {1, 8, FALSE},  {2, 1, FALSE}, {2, 2, TRUE}, {2, 7, TRUE},
        {3, 4, TRUE}, {3, 0, FALSE}, {1, 12, FALSE}, {0, 12, TRUE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MayHandleUserType(c.loggedIn, c.target), c.allowed) << c.loggedIn << " on " << c.target;
}

TEST(UserRecordBytes, SizesHeaderAndGroupCount)
{
    // A record is 179 bytes plus 45 for each group: 179 + 45 = 224 for one group, and 179 + 20 *
    // 45 = 1079 for twenty. A request for 25 groups is cut to 20, in the size as well as in the
    // count stored at offset 175.
    for (auto [groups, size] : {std::pair{1, 224}, std::pair{20, 1079}, std::pair{25, 1079}}) {
        UserRecordBytes record;
        InitUserRecord(record, USER_SYSTEM_MODIFY_WTH_PASSWORD, groups);
        ASSERT_EQ(record.bytes.size(), static_cast<std::size_t>(size));
        EXPECT_EQ(record.bytes[0], 13);
        EXPECT_EQ(record.bytes[1], 5);
        EXPECT_EQ(LoadNet32(record.bytes.data() + 175), static_cast<DWORD>(std::min(groups, 20)));
        EXPECT_EQ(UserRecordGroupCount(record.bytes.data(), record.bytes.size()), std::min(groups, 20));
    }
}

TEST(UserRecordBytes, ReceivedGroupCountCheckedAgainstLimitAndLength)
{
    UserRecordBytes record;
    InitUserRecord(record, USER_SYSTEM_GET_DATA, 2);
    // Two groups need 269 bytes, so 268 are refused.
    EXPECT_EQ(UserRecordGroupCount(record.bytes.data(), record.bytes.size() - 1), -1);
    // 21 groups would need 179 + 21 * 45 = 1124 bytes. The buffer is enlarged to 1200 so that the
    // limit of 20, not the length, causes the refusal.
    StoreNet32(record.bytes.data() + 175, 21);
    record.bytes.resize(1200, 0);
    EXPECT_EQ(UserRecordGroupCount(record.bytes.data(), record.bytes.size()), -1);
    // 100 bytes end before the count field at offset 175, so there is no count to read.
    EXPECT_EQ(UserRecordGroupCount(record.bytes.data(), 100), -1);
}

TEST(UserConfigRequests, RemoveAndGetDataBytes)
{
    // Request and reply share one layout, with the status from byte 8 and the name from byte 12,
    // which is why the reply readers can be tried on the request itself.
    std::vector<BYTE> remove = BuildRemoveUserRequest("bob");
    ASSERT_EQ(remove.size(), 44u);
    EXPECT_EQ(remove[0], 13);
    EXPECT_EQ(remove[1], 2);
    EXPECT_EQ(std::vector<BYTE>(remove.begin() + 8, remove.begin() + 12), std::vector<BYTE>(4, 0));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(remove.data() + 12)), "bob");
    EXPECT_EQ(RemoveReplyUserName(remove.data()), "bob");

    // A name longer than its field is cut, and the field stays terminated.
    std::vector<BYTE> get = BuildGetUserDataRequest(std::string(40, 'x'));
    ASSERT_EQ(get.size(), 25u);
    EXPECT_EQ(get[1], 3);
    EXPECT_EQ(get[24], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(get.data() + 8)), std::string(16, 'x'));

    // The three bytes after it are zero, so -5 comes out only if the status is read as a single
    // signed byte.
    remove[8] = static_cast<BYTE>(-5);
    EXPECT_EQ(RemoveReplyStatus(remove.data()), -5);
}

TEST(UserConfigRequests, FilterRequestCarriesSequenceNumber)
{
    sUsersFilterRequest request;
    // Filled with a non-zero pattern first, so that a byte the initialiser forgets cannot pass for
    // a zero.
    std::memset(&request, 0xAA, sizeof request);
    InitUsersFilterRequest(request, 0x1234);
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&request);
    EXPECT_EQ(bytes[0], 13);
    EXPECT_EQ(bytes[1], 4);
    EXPECT_EQ(bytes[6], 0x12);
    EXPECT_EQ(bytes[7], 0x34);
    for (std::size_t i = 8; i < sizeof request; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
}

TEST(UsersListPacket, ReadAgainstLength)
{
    std::vector<BYTE> message(12 + 2 * 86, 0);
    message[0] = 13;
    message[1] = 4;
    StoreNet16(message.data() + 6, 77);
    // The total of 200 counts the whole answer and is not held against the length; the count of 2
    // at offset 10 is, at 86 bytes an entry.
    StoreNet16(message.data() + 8, 200);
    StoreNet16(message.data() + 10, 2);
    std::memcpy(message.data() + 12 + 86, "carol", 5);
    UsersListPacket packet;
    ASSERT_TRUE(ReadUsersListPacket(message.data(), message.size(), packet));
    EXPECT_EQ(packet.sequenceNumber, 77);
    EXPECT_EQ(packet.total, 200);
    EXPECT_EQ(packet.count, 2);
    EXPECT_STREQ(packet.entries[1].userName, "carol");
    // One byte short of the second entry is refused, and so are 11 bytes, which do not even hold
    // the 12-byte header.
    EXPECT_FALSE(ReadUsersListPacket(message.data(), message.size() - 1, packet));
    EXPECT_FALSE(ReadUsersListPacket(message.data(), 11, packet));
}

}  // namespace
