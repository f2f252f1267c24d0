// The talk-path and conference requests byte by byte, each expected message written from the message tables
// (offsets, widths, fixed bytes) and not from the program's builders: the one-to-one connect and disconnect to the
// units, the conference messages of group 1 and the connected-users report request.
#include "comm/TalkPathMessages.h"
#include "comm/OmcGroups.h"
#include "comm/ReportRequests.h"
#include "database/ByteOrder.h"
#include "database/RoutingTblIterator.h"

#include <arpa/inet.h>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// High byte first, worked out by shifting and not with the program's own conversion: 0x0102 gives
// the bytes 01 02.
std::string Be16(unsigned value)
{
    return {static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)};
}

// A fixed text field: at most width - 1 characters, NUL-padded.
std::string Field(const std::string& text, std::size_t width)
{
    // Leaves room for the closing NUL: in a field of 20, a text of 21 characters keeps its first
    // 19.
    std::string field = text.substr(0, width - 1);
    field.resize(width, '\0');
    return field;
}

std::string Address(const char* dotted)
{
    in_addr address{};
    inet_pton(AF_INET, dotted, &address);
    return std::string(reinterpret_cast<const char*>(&address.s_addr), 4);
}

std::string Header(int group, int id)
{
    // Eight bytes, five of them zero. The brace list keeps the zeros, where a C string would end
    // at the first one.
    return std::string{static_cast<char>(group), static_cast<char>(id), 3, 0, 0, 0, 0, 0};
}

std::string Bytes(const BYTE* data, std::size_t size)
{
    // The length is passed along because the messages contain zero bytes, which must take part in
    // the comparison.
    return std::string(reinterpret_cast<const char*>(data), size);
}

// One resource as the tests place it: id, name, type, unit address and PSAP.
struct Res {
    // In host order; Be16 turns it into expected bytes, and IdNet into the form the functions
    // take.
    unsigned id;
    const char* name;
    BYTE type;
    const char* unitIp;
    unsigned psap;
    const char* proxy;
    // Copied unchanged into the record and expected unchanged in the message. Values not listed
    // below are zero.
    BYTE radioSettings[12];
};

// The two bytes of each id differ, so a swapped byte order cannot go unnoticed. The four resources
// form two pairs, each with its own unit, PSAP and proxy, so data taken from the wrong resource
// shows up as well.
const Res kRadio{0x0102, "Harbour Radio", RESOURCE_TYPE_RADIO, "127.8.0.1", 101, "sip.harbour", {3, 1, 1, 9, 8, 7}};
const Res kRadio2{0x0203, "Hill Radio", RESOURCE_TYPE_RADIO, "127.8.0.2", 102, "sip.hill", {5}};
const Res kDesk{0x0304, "Harbour Desk", RESOURCE_TYPE_WS, "127.8.0.1", 101, "sip.harbour", {}};
// The name has 21 characters, more than a 20-byte field can hold, so this resource also tests the
// cutting of names.
const Res kDesk2{0x0405, "Hill Desk With A Long", RESOURCE_TYPE_WS, "127.8.0.2", 102, "sip.hill", {}};

class TalkPathMessagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = std::make_unique<CRoutingTblIterator>();
        AddPsap(101, "Harbour PSAP");
        AddPsap(102, "Hill PSAP");
        for (const Res& r : {kRadio, kRadio2, kDesk, kDesk2})
            Add(r);
    }

    void AddPsap(unsigned id, const char* name)
    {
        // Zeroed first, so that copying at most size - 1 characters leaves the name terminated.
        sTerritoryHead head{};
        head.idNet = HostToNet16(static_cast<WORD>(id));
        std::strncpy(head.name, name, sizeof head.name - 1);
        ASSERT_EQ(db->AddPsap(head), 0);
    }

    void Add(const Res& r)
    {
        sRoutingTblBinRecord record{};
        record.resourceIdNet = HostToNet16(static_cast<WORD>(r.id));
        std::strncpy(record.resourceName, r.name, sizeof record.resourceName - 1);
        std::strncpy(record.proxyName, r.proxy, sizeof record.proxyName - 1);
        inet_pton(AF_INET, r.unitIp, &record.guIpNet);
        record.resourceType = r.type;
        // The record holds just the id of the PSAP. The builders have to look up the name they put
        // into a message, which is why SetUp adds both PSAPs.
        record.territory.psapIdNet = HostToNet16(static_cast<WORD>(r.psap));
        std::memcpy(&record.radioSettings, r.radioSettings, 12);
        ASSERT_TRUE(db->AddResourceRecord(record).second);
    }

    // Repeats the names given in SetUp, so the expected bytes do not depend on a lookup in the
    // database.
    static const char* PsapName(const Res& r) { return r.psap == 101 ? "Harbour PSAP" : "Hill PSAP"; }

    // The 84-byte resource block of the one-to-one message.
    static std::string OneToOneBlock(const Res& r, int kind)
    {
        // 2 + 1 + 20 + 20 + 24 + 4 + 1 + 12 = 84 bytes.
        return Be16(r.id) + std::string(1, static_cast<char>(kind)) + Field(r.name, 20) + Field(PsapName(r), 20) +
               Field(r.proxy, 24) + Address(r.unitIp) + std::string(1, static_cast<char>(r.type)) +
               std::string(reinterpret_cast<const char*>(r.radioSettings), 12);
    }

    static std::string OneToOne(int id, const Res& first, const Res& second, int kind)
    {
        // The first id appears twice, once after the header and again at the start of its block.
        // Up to the end of the second block that makes 8 + 2 + 1 + 2 * 84 = 179 bytes.
        std::string m = Header(0, id) + Be16(first.id) + std::string(1, 1) + OneToOneBlock(first, kind) +
                        OneToOneBlock(second, kind);
        // The fixed tail of 1 + 2 + 1 + 2 + 48 = 54 bytes brings the message to 233.
        m += std::string(1, 3) + std::string(2, 0) + std::string(1, 10) + std::string(2, 0) + Field("Korla-CT", 48);
        return m;
    }

    // The 71-byte resource part of the conference messages, kind 2.
    static std::string ConfPart(const Res& r, const std::string& name)
    {
        // The same fields in the same order as the first 71 bytes of a one-to-one block, without
        // type and radio settings. The name is passed in separately, because the conference
        // builders take it from their caller.
        return Be16(r.id) + std::string(1, 2) + Field(name, 20) + Field(PsapName(r), 20) + Field(r.proxy, 24) +
               Address(r.unitIp);
    }

    static WORD IdNet(const Res& r) { return HostToNet16(static_cast<WORD>(r.id)); }

    std::unique_ptr<CRoutingTblIterator> db;
};

TEST_F(TalkPathMessagesTest, ResourceNameForAnIdAndTheTwoResourcesOfAMessage)
{
    // Smaller than the name on purpose: 8 bytes hold 7 characters and the NUL.
    char name[8];
    EXPECT_EQ(GetResourceNameForId(IdNet(kRadio2), name, sizeof name), 0);
    EXPECT_STREQ(name, "Hill Ra");  // cut to the buffer, terminated
    EXPECT_EQ(GetResourceNameForId(HostToNet16(0x7777), name, sizeof name), -1);
    // With a size of 0 not even the terminator would fit, so the call has to fail although the id
    // is known.
    EXPECT_EQ(GetResourceNameForId(IdNet(kRadio2), name, 0), -1);

    std::pair<ResourceDBIter, bool> first;
    std::pair<ResourceDBIter, bool> second;
    // Eight bytes of header and two ids of two bytes, 12 in all; the last call below claims 11 and
    // is refused.
    const std::string both = Header(0, 0) + Be16(kRadio.id) + Be16(kDesk.id);
    EXPECT_EQ(FindTwoResources(both.data(), static_cast<int>(both.size()), &first, &second), 0);
    ASSERT_TRUE(first.second && second.second);
    EXPECT_EQ(first.first->first, IdNet(kRadio));
    EXPECT_EQ(second.first->first, IdNet(kDesk));
    const std::string oneMissing = Header(0, 0) + Be16(kRadio.id) + Be16(0x7777);
    EXPECT_EQ(FindTwoResources(oneMissing.data(), static_cast<int>(oneMissing.size()), &first, &second), -1);
    // On failure the two flags still tell which resource was found and which was missing.
    EXPECT_TRUE(first.second);
    EXPECT_FALSE(second.second);
    EXPECT_EQ(FindTwoResources(both.data(), 11, &first, &second), -1);  // shorter than the two ids
}

TEST_F(TalkPathMessagesTest, OneToOneMessagesMatchTheTableForEveryPairing)
{
    struct Case {
        const Res* first;
        const Res* second;
        BOOL connect;
        int kind;  // 2 only when both are workstations
    } cases[] = {
        {&kRadio, &kDesk, TRUE, 1}, {&kDesk, &kRadio, FALSE, 1}, {&kRadio, &kRadio2, TRUE, 1},
        {&kDesk, &kDesk2, TRUE, 2}, {&kDesk2, &kDesk, FALSE, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first->name) + " / " + c.second->name);
        // Not initialised. All bytes are compared below, so the builder has to write each of them,
        // padding included.
        BYTE message[ONE_TO_ONE_MSG_SIZE];
        ASSERT_EQ(BuildConnectOrDisconnectMsg(message, IdNet(*c.first), IdNet(*c.second), c.connect), 0);
        std::string expected = OneToOne(c.connect ? 1 : 0, *c.first, *c.second, c.kind);
        // Checks the expected text itself first, so a slip in the helpers above is not taken for a
        // fault of the builder.
        ASSERT_EQ(expected.size(), 233u);
        EXPECT_EQ(Bytes(message, sizeof message), expected);
    }
}

TEST_F(TalkPathMessagesTest, OneToOneWithAResourceMissingIsRefusedAndNothingGoesOut)
{
    BYTE message[ONE_TO_ONE_MSG_SIZE];
    // The missing resource is tried in both positions, as finding one of the two must not be
    // enough.
    EXPECT_EQ(BuildConnectOrDisconnectMsg(message, IdNet(kRadio), HostToNet16(0x7777), TRUE), -1);
    EXPECT_EQ(BuildConnectOrDisconnectMsg(message, HostToNet16(0x7777), IdNet(kRadio), TRUE), -1);
    EXPECT_EQ(SendConnectOrDisconnectMsg(HostToNet16(0x7777), IdNet(kRadio), TRUE), -1);
}

TEST_F(TalkPathMessagesTest, ConferenceMemberMessagesCarryTheBridgeTwiceAndTheMemberPart)
{
    // Adding and removing share one layout; only the id byte in the header differs.
    for (BYTE id : {ADD_USER_TO_CONFERENCE, REMOVE_USER_FROM_CONFERENCE}) {
        BYTE message[CONF_MEMBER_MSG_SIZE];
        // The message is made in two steps on one buffer: this call writes the part that is the
        // same for all members, and BuildConfMemberMsg fills in the member.
        StartConfMemberMsg(message, id, IdNet(kDesk), "Morning Call");
        ASSERT_TRUE(BuildConfMemberMsg(message, IdNet(kDesk), IdNet(kDesk2), "Hill Desk With A Long"));
        // 8 + 2 + 20 + 2 + 71 + 3 = 106 bytes. The id of kDesk stands at offset 8 and again at
        // offset 30, after the conference name.
        std::string expected = Header(1, id) + Be16(kDesk.id) + Field("Morning Call", 20) + Be16(kDesk.id) +
                               ConfPart(kDesk2, "Hill Desk With A Long") + std::string(3, '\0');
        ASSERT_EQ(expected.size(), 106u);
        EXPECT_EQ(Bytes(message, sizeof message), expected);
    }
    BYTE message[CONF_MEMBER_MSG_SIZE];
    StartConfMemberMsg(message, ADD_USER_TO_CONFERENCE, IdNet(kDesk), "Morning Call");
    // The member is looked up in the second step, so that is where an unknown id is reported.
    EXPECT_FALSE(BuildConfMemberMsg(message, IdNet(kDesk), HostToNet16(0x7777), "Gone"));
}

TEST_F(TalkPathMessagesTest, CreateRequestHoldsTheFirstFifteenMembersInTheDatabase)
{
    std::vector<ConfMemberChoice> members;
    // An unknown member at the head of the list: it has to be skipped without using up one of the
    // 15 places.
    members.push_back({HostToNet16(0x7777), "Not in the database"});
    // 17 known members follow, two more than fit, so the last two are left out.
    for (int i = 0; i < 17; ++i)
        members.push_back(i % 2 == 0 ? ConfMemberChoice{IdNet(kDesk2), kDesk2.name}
                                     : ConfMemberChoice{IdNet(kRadio), kRadio.name});
    BYTE message[CREATE_CONF_MSG_SIZE];
    EXPECT_EQ(BuildCreateConfMsg(message, IdNet(kDesk), "Harbour Desk", "Morning Call", members), 15);

    std::string expected = Header(1, 1) + ConfPart(kDesk, "Harbour Desk") + Field("Morning Call", 20);
    // The number of members actually written, not the 18 offered, followed by a zero byte.
    expected += std::string(1, 15) + std::string(1, 0);
    // Because the unknown entry is skipped, place 0 holds the first known member, and even and odd
    // places alternate as in the list above.
    for (int i = 0; i < 15; ++i) {
        const Res& member = i % 2 == 0 ? kDesk2 : kRadio;
        expected += ConfPart(member, member.name) + std::string(3, '\0');
    }
    // 303 zero bytes at the end. With 99 bytes before the count, 2 for the count and 15 * 74 for
    // the members, that makes 1514.
    expected += std::string(20, '\0') + std::string(2, '\0') + std::string(280, '\0') + std::string(1, '\0');
    ASSERT_EQ(expected.size(), 1514u);
    EXPECT_EQ(Bytes(message, sizeof message), expected);
}

TEST_F(TalkPathMessagesTest, DestroyAndReportRequestsMatchTheirTables)
{
    BYTE destroy[DESTROY_CONF_MSG_SIZE];
    BuildDestroyConfMsg(destroy, IdNet(kDesk), "A name of exactly twenty");
    // The name is longer than the field, so 19 characters and a NUL remain.
    EXPECT_EQ(Bytes(destroy, sizeof destroy), Header(1, 0) + Be16(kDesk.id) + Field("A name of exactly t", 20));

    BYTE report[MESSENGER_HEADER_SIZE];
    BuildReportRequestMsg(report, REPORT_KIND_CONNECTED_USERS);
    // 8 + 1 + 30 + 1 + 30 + 6 = 76 bytes. The first eight are the header, which the builder has to
    // leave zeroed.
    std::string expected = std::string(8, '\0') + std::string(1, 6) + std::string(30, '\0') + std::string(1, 1) +
                           std::string(30, '\0') + Be16(0) + Be16(0) + Be16(0);
    ASSERT_EQ(expected.size(), 76u);
    // The header itself is written when the request is sent (group 10, message 4).
    EXPECT_EQ(Bytes(report, sizeof report), expected);
}

}  // namespace
