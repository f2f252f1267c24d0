// Byte images of the system database's file and wire records, written from their layout tables.
#include "database/AddDeviceRecord.h"
#include "database/AudioKeyBlock.h"
#include "database/ConferenceRecord.h"
#include "database/GuDbRecord.h"
#include "database/RoutingTblRecords.h"
#include "database/SipCallRecord.h"
#include "database/TerritoryRecords.h"

#include "database/GoldenBytes.h"
#include "platform/Format.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

// The 16-bit value whose two bytes in memory are b0, b1.
WORD Raw16(std::uint8_t b0, std::uint8_t b1)
{
    const std::uint8_t bytes[2] = {b0, b1};
    WORD value;
    // Copying the bytes keeps their order in memory on a host of either byte order. On a
    // little-endian host Raw16(0xFF, 0xF4) is the number 0xF4FF, yet it is still stored as FF F4.
    std::memcpy(&value, bytes, 2);
    return value;
}

// Gives neighbouring fields different values, so that a shifted or swapped field shows up in the
// comparison with SampleRoutingBytes. The two functions describe the same record and have to be
// changed together.
sRoutingTblBinRecord SampleRoutingRecord()
{
    sRoutingTblBinRecord r;
    std::memset(&r, 0, sizeof r);
    r.guIdNet = htons(0x0102);
    r.onLineStatus = RESOURCE_ON_LINE;
    r.latitude = 32.0853;
    r.longitude = -34.7818;
    r.carried19 = 0x99;
    r.guIpNet = htonl(0xC0A8010A);
    r.resourceType = RESOURCE_TYPE_WS;
    r.resourceIdNet = htons(0x0304);
    // 19 characters and the terminator fill the 20-byte field to its end.
    CopyText(r.resourceName, sizeof r.resourceName, "Dispatcher-19-chars");
    CopyText(r.proxyName, sizeof r.proxyName, "192.168.100.200");
    r.priority = 5;
    r.privilege = 3;
    r.territory.psapIdNet = htons(0x1011);
    r.territory.countyIdNet = htons(0x2022);
    r.territory.regionIdNet = htons(0x3033);
    r.territory.agencyIdNet = htons(0x4044);
    r.radioSettings.radioType = 2;
    r.radioSettings.controlProtocol = 1;
    r.radioSettings.rfEncrypted = 1;
    // The nine bytes without a field of their own get C0 to C8, so their order is checked as well.
    for (int i = 0; i < 9; ++i)
        r.radioSettings.carried[i] = static_cast<BYTE>(0xC0 + i);
    return r;
}

// The 93 bytes are written by offset, without using the struct. The latitude starts at the odd
// offset 3, which holds only while the struct is packed; padding anywhere would move the fields
// behind it.
GoldenBytes SampleRoutingBytes()
{
    GoldenBytes g(93);
    // The plain 1 at offset 2, and the one at offset 24 below, also pin the numeric values of
    // RESOURCE_ON_LINE and RESOURCE_TYPE_WS.
    g.U16BE(0, 0x0102).U8(2, 1).F64LE(3, 32.0853).F64LE(11, -34.7818).U8(19, 0x99);
    g.U32BE(20, 0xC0A8010A).U8(24, 1).U16BE(25, 0x0304);
    g.Text(27, 20, "Dispatcher-19-chars").Text(47, 24, "192.168.100.200");
    g.U8(71, 5).U8(72, 3);
    g.U16BE(73, 0x1011).U16BE(75, 0x2022).U16BE(77, 0x3033).U16BE(79, 0x4044);
    // The radio settings take the last 12 bytes: type, control protocol, encryption flag and the
    // nine carried bytes, 81 + 12 = 93.
    g.Raw(81, {2, 1, 1, 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8});
    return g;
}

TEST(RecordLayout, RoutingRecord)
{
    EXPECT_TRUE(SameBytes(SampleRoutingBytes().bytes(), BytesOf(SampleRoutingRecord())));
}

TEST(RecordLayout, ResourceGroupsEntry)
{
    sResourceGroupsEntry e;
    std::memset(&e, 0, sizeof e);
    e.routing = SampleRoutingRecord();
    e.groups.groupCountNet = htonl(20);
    for (int i = 0; i < 20; ++i)
        e.groups.groupIdsNet[i] = htonl(0x01000000u + i);

    // 93 bytes of routing record, 4 of group count and 20 ids of 4 bytes make 177. The last id
    // starts at 97 + 4 * 19 = 173.
    GoldenBytes g(177);
    g.Bytes(0, SampleRoutingBytes().bytes()).U32BE(93, 20);
    for (int i = 0; i < 20; ++i)
        g.U32BE(97 + 4 * i, 0x01000000u + i);
    EXPECT_TRUE(SameBytes(g.bytes(), BytesOf(e)));
}

TEST(RecordLayout, UnitProfileHead)
{
    // Declared without a memset on purpose: the first checks are about what the record's own
    // initialisation leaves.
    sGuDbRecord unit;
    EXPECT_TRUE(SameBytes(GoldenBytes(16).bytes(), BytesOf(unit.head)));  // a fresh record is all zero
    EXPECT_EQ(unit.connection.linkState, GU_LINK_CONNECTED);
    EXPECT_EQ(unit.connection.guMode, GU_MODE_NONE);
    EXPECT_EQ(unit.connection.receiveThread, nullptr);

    unit.head.guIdNet = htons(77);
    unit.head.guIpNet = htonl(0x0A000001);
    unit.head.localAreaMode = GU_LOCAL_AREA_MODE;
    GoldenBytes g(16);
    // The address 0x0A000001 in network order is 10, 0, 0, 1. It starts at offset 4, so the two
    // bytes after the unit id stay zero.
    g.U16BE(0, 77).Raw(4, {10, 0, 0, 1}).U8(8, 1);
    EXPECT_TRUE(SameBytes(g.bytes(), BytesOf(unit.head)));
}

TEST(RecordLayout, TerritoryHeadOfAPsap)
{
    sTerritoryHead h;
    std::memset(&h, 0, sizeof h);
    // The id and the parent id are given as raw bytes, because the golden image states them as
    // bytes and not as numbers.
    h.idNet = Raw16(0xFF, 0xF4);
    CopyText(h.name, sizeof h.name, "Central PSAP");
    h.parentIdNet = Raw16(0xFF, 0xFF);  // no county
    h.latitude = 40.5;
    h.longitude = -74.25;
    h.bandwidth = 16;  // shown as 1024

    // 2 bytes of id, 20 of name, 2 of parent id, two doubles and the bandwidth byte: 2 + 20 + 2 +
    // 16 + 1 = 41.
    GoldenBytes g(41);
    g.Raw(0, {0xFF, 0xF4}).Text(2, 20, "Central PSAP").Raw(22, {0xFF, 0xFF});
    g.F64LE(24, 40.5).F64LE(32, -74.25).U8(40, 16);
    EXPECT_TRUE(SameBytes(g.bytes(), BytesOf(h)));
}

TEST(RecordLayout, GroupWireEntry)
{
    sGroupRecord group;
    // This id is four FF bytes, which read the same in both byte orders, so it needs no
    // conversion.
    group.head.groupIdNet = DEFAULT_GROUP_ID_RAW;
    CopyText(group.head.groupName, sizeof group.head.groupName, "All resources of the northern district");
    group.head.privilege = 7;

    GoldenBytes g(45);
    g.Raw(0, {0xFF, 0xFF, 0xFF, 0xFF}).Text(4, 40, "All resources of the northern district").U8(44, 7);
    EXPECT_TRUE(SameBytes(g.bytes(), BytesOf(group.head)));
}

TEST(RecordLayout, SipCallRecord)
{
    sSipCallRecord s;
    std::memset(&s, 0, sizeof s);
    s.lineState = SIP_LINE_CONNECTED;
    s.wsResourceIdNet = htons(0x0A0B);
    s.radioResourceIdNet = Raw16(0xFF, 0xFF);
    s.lineIndex = 3;
    CopyText(s.sipPhoneName, sizeof s.sipPhoneName, "phone-1234");
    // 29 characters and the terminator fill the 30-byte field; the second text does the same with
    // 15 characters in 16 bytes.
    CopyText(s.callId, sizeof s.callId, "call-id-0123456789abcdefghijk");
    CopyText(s.secondText, sizeof s.secondText, "second-text-15c");
    s.callTime = htonl(1600000000);
    // The fill bytes repeat the decimal offset of their field, 0x76 from offset 76, 0x92 from 92
    // and 0x96 from 96, so a misplaced block can be recognised in a failure.
    std::memset(s.carried76, 0x76, sizeof s.carried76);
    s.word92 = htonl(0x92929292);
    std::memset(s.carried96, 0x96, sizeof s.carried96);

    GoldenBytes g(116);
    g.U8(0, 1).U16BE(1, 0x0A0B).Raw(3, {0xFF, 0xFF}).U8(5, 3);
    g.Text(6, 20, "phone-1234").Text(26, 30, "call-id-0123456789abcdefghijk").Text(56, 16, "second-text-15c");
    g.U32BE(72, 1600000000).Fill(76, 16, 0x76).U32BE(92, 0x92929292).Fill(96, 20, 0x96);
    EXPECT_TRUE(SameBytes(g.bytes(), BytesOf(s)));
}

TEST(RecordLayout, SipLineInUseWhilePhoneNameOrCallIdIsSet)
{
    sSipCallRecord s;
    std::memset(&s, 0, sizeof s);
    EXPECT_FALSE(IsSipLineInUse(s));
    CopyText(s.callId, sizeof s.callId, "c");
    EXPECT_TRUE(IsSipLineInUse(s));
    // Emptying the call id before the phone name is set makes the last check depend on the phone
    // name alone. Clearing the first byte is enough, as the text had one character.
    s.callId[0] = '\0';
    CopyText(s.sipPhoneName, sizeof s.sipPhoneName, "p");
    EXPECT_TRUE(IsSipLineInUse(s));
}

TEST(RecordLayout, AudioKeyBlock)
{
    sAudioKeyBlock k;
    std::memset(&k, 0, sizeof k);
    std::memset(k.head, 0x11, sizeof k.head);
    std::memcpy(k.audioKey, "0123456789ABCDEF0123456789ABCDEF", 32);  // no terminator
    k.keyIdNet = htons(0x0042);
    k.keyLengthNet = htons(256);
    k.encrypted = 1;

    // Bytes 44 to 53 and 55 to 59 are not set on either side, so they have to stay zero.
    GoldenBytes g(60);
    g.Fill(0, 8, 0x11);
    // The key takes all 32 bytes of its field and leaves no room for a terminator, so it is
    // written byte by byte and not as a text.
    for (int i = 0; i < 32; ++i)
        g.U8(8 + i, static_cast<std::uint8_t>("0123456789ABCDEF0123456789ABCDEF"[i]));
    g.U16BE(40, 0x0042).U16BE(42, 256).U8(54, 1);
    EXPECT_TRUE(SameBytes(g.bytes(), BytesOf(k)));
}

TEST(RecordLayout, ConferenceRecord)
{
    sConfRecord c;
    std::memset(&c, 0, sizeof c);
    c.bridgeUniqueIdNet = htons(0x0110);
    CopyText(c.confName, sizeof c.confName, "Flood response");
    c.membersNum = 15;
    for (int i = 0; i < 15; ++i)
        c.membersIdNet[i] = htons(static_cast<WORD>(0x0200 + i));
    CopyText(c.linkedConfName, sizeof c.linkedConfName, "Linked conf");
    c.linkedBridgeUniqueIdNet = htons(0x0220);
    // The count says 2, but all four detail slots are filled below: the layout has four slots
    // whatever the count is.
    c.memberDetailsNum = 2;
    for (int i = 0; i < 4; ++i) {
        c.memberDetails[i].index = static_cast<BYTE>(i);
        CopyText(c.memberDetails[i].memberName, 20, ("member " + std::to_string(i)).c_str());
        CopyText(c.memberDetails[i].text, 30, ("detail text " + std::to_string(i)).c_str());
    }
    CopyText(c.description, sizeof c.description, "fifteen chars..");
    c.confTime = 0x01020304;  // host order
    std::memset(c.notUsed, 0xEE, sizeof c.notUsed);

    GoldenBytes g(332);
    g.U16BE(0, 0x0110).Text(2, 20, "Flood response").U8(22, 15);
    for (int i = 0; i < 15; ++i)
        g.U16BE(23 + 2 * i, static_cast<std::uint16_t>(0x0200 + i));
    g.Text(53, 20, "Linked conf").U16BE(73, 0x0220).U8(75, 2);
    for (int i = 0; i < 4; ++i) {
        // A slot is 1 byte of index, 20 of name and 30 of text, 51 in all. Slot 3 starts at 76 +
        // 153 = 229 and ends at 280, where the description begins.
        std::size_t at = 76 + 51 * i;
        g.U8(at, static_cast<std::uint8_t>(i));
        g.Text(at + 1, 20, "member " + std::to_string(i)).Text(at + 21, 30, "detail text " + std::to_string(i));
    }
    // The conference time is not converted to network order, so 0x01020304 appears as 04 03 02 01.
    // This expectation holds on a little-endian host.
    g.Text(280, 16, "fifteen chars..").Raw(296, {0x04, 0x03, 0x02, 0x01}).Fill(300, 32, 0xEE);
    EXPECT_TRUE(SameBytes(g.bytes(), BytesOf(c)));
}

TEST(RecordLayout, AddDeviceRecordFixedPartAndEntry)
{
    sAddDeviceRecord d;
    std::memset(&d, 0, sizeof d);
    std::memset(d.msgHeader, 0x08, sizeof d.msgHeader);
    d.status = 0x5E;
    d.requestTime = htonl(0x600D600D);
    d.guIdNet = htons(0x0033);
    CopyText(d.sipProxy, 24, "10.0.0.100");
    CopyText(d.sipProxyCopy, 24, "10.0.0.100");
    CopyText(d.mainSiteProxy, 24, "10.0.0.101");
    CopyText(d.secondarySiteProxy, 24, "10.0.0.102");
    d.mainSiteOmcIp = htonl(0x0A000067);
    d.latitude = 1.5;
    d.longitude = 2.5;
    d.guIpNet = htonl(0x0A000068);
    d.territory = {htons(1), htons(2), htons(3), htons(4)};
    std::memset(d.versions, 0xAB, sizeof d.versions);
    d.entriesNum = 9;
    // Only the last of the nine entries is filled. Its place depends on the size of the fixed part
    // and of the eight entries before it, so an error in either moves it.
    sAddDeviceEntry& e = d.entries[8];
    e.kind = DEVICE_ENTRY_WS;
    e.resourceIdNet = htons(0x0909);
    CopyText(e.name, 20, "ws name");
    e.groups.groupCountNet = htonl(1);
    // The last id slot is set although the count is 1, which fixes the end of the id array at
    // entry offset 107.
    e.groups.groupIdsNet[19] = htonl(0xCAFEF00D);
    e.inUse = 1;
    e.pttPriority = 8;
    e.radioSettings.radioType = 4;
    CopyText(e.sipPhone, 20, "5551234");
    e.result = 0xF3;

    // The fixed part is 407 bytes and an entry 144, so nine entries give 407 + 1296 = 1703.
    GoldenBytes g(1703);
    g.Fill(0, 8, 0x08).U8(8, 0x5E).U32BE(9, 0x600D600D).U16BE(13, 0x0033);
    g.Text(15, 24, "10.0.0.100").Text(39, 24, "10.0.0.100").Text(63, 24, "10.0.0.101").Text(87, 24, "10.0.0.102");
    g.U32BE(111, 0x0A000067).F64LE(115, 1.5).F64LE(123, 2.5).U32BE(131, 0x0A000068);
    g.U16BE(135, 1).U16BE(137, 2).U16BE(139, 3).U16BE(141, 4).Fill(143, 263, 0xAB).U8(406, 9);
    // Entry 8 starts at 407 + 1152 = 1559. The offsets below are relative to it; its last byte,
    // the result, is at 143.
    std::size_t at = 407 + 144 * 8;
    g.U8(at, 1).U16BE(at + 1, 0x0909).Text(at + 3, 20, "ws name").U32BE(at + 23, 1).U32BE(at + 27 + 4 * 19, 0xCAFEF00D);
    g.U8(at + 107, 1).U8(at + 110, 8).U8(at + 111, 4).Text(at + 123, 20, "5551234").U8(at + 143, 0xF3);
    EXPECT_TRUE(SameBytes(g.bytes(), BytesOf(d)));
    // The length to send covers the fixed part and just the entries in use: for two it is 407 + 2
    // * 144 = 695, not the full 1703.
    EXPECT_EQ(AddDeviceRecordSendLength(2), 407u + 288u);
}

TEST(RecordTexts, ResourceTypeText)
{
    struct Case {
        BYTE type;
        const char* text;
    };
    // The type is printed as an int in a failure, since a BYTE would come out as a character.
    for (Case c : {Case{0, "Radio"}, Case{1, "WS-GU"}, Case{2, "Error"}, Case{5, "Error"}, Case{255, "Error"}})
        EXPECT_STREQ(GetResourceTypeText(c.type), c.text) << int(c.type);
}

TEST(RecordTexts, TalkPathTypesAndNames)
{
    struct Case {
        BYTE type;
        const char* text;
        bool conference;
    };
    // Type 3 has the word conference in its text but does not count as a conference connection; of
    // the types listed here, only 1 and 2 do.
    for (Case c :
         {Case{0, "Regular Talkpath", false}, Case{1, "Conference Bridge", true}, Case{2, "Conference User", true},
          Case{3, "Two Conference Connection", false}, Case{6, "Phone Call", false}}) {
        EXPECT_STREQ(GetConnResTypeText(c.type), c.text);
        EXPECT_EQ(IsConferenceConnection(c.type), c.conference) << int(c.type);
    }

    sConnectionRecord talkPath;
    // The name is cut to the 18 characters that are kept, and the result ends in the middle of the
    // word "longer".
    SetConnectionName(talkPath, "a talk path name longer than eighteen");
    EXPECT_EQ(TextFromField(talkPath.connName, sizeof talkPath.connName), "a talk path name l");
}

TEST(ResourceIconRule, PicksTheIconByKindAndCallCount)
{
    struct Case {
        BYTE type;
        BYTE mode;
        DWORD calls;
        DWORD icon;
        bool fromTable;
    };
    // Kind 0 picks its icon by call count alone, while kind 1 has one row of icons for mode 0 and
    // another for mode 1. Outside the table the rule returns false but still sets an icon, 203.
    const Case cases[] = {
        {0, 0, 0, 194, true},  {0, 0, 1, 195, true}, {0, 0, 2, 196, true}, {0, 0, 3, 205, true}, {1, 0, 0, 197, true},
        {1, 0, 1, 199, true},  {1, 0, 2, 200, true}, {1, 0, 3, 207, true}, {1, 1, 0, 208, true}, {1, 1, 1, 218, true},
        {1, 1, 2, 217, true},  {1, 1, 3, 219, true}, {0, 1, 0, 194, true},  // bridge mode means nothing for a radio
        {0, 0, 4, 203, false},                                              // count above 3
        {3, 0, 0, 203, false},                                              // kind above 2
    };
    for (const Case& c : cases) {
        // A new record for each case, so an icon set by an earlier case cannot satisfy a later
        // one.
        sResourceRecord resource;
        resource.routing.resourceType = c.type;
        resource.mode = c.mode;
        resource.callCount = c.calls;
        EXPECT_EQ(ApplyResourceIconRule(resource), c.fromTable);
        EXPECT_EQ(resource.iconId, c.icon) << int(c.type) << "/" << int(c.mode) << "/" << c.calls;
    }
}

TEST(ResourceRecord, ANewRecordIsAllZero)
{
    sResourceRecord resource;
    EXPECT_EQ(resource.callCount, 0u);
    EXPECT_EQ(resource.iconId, 0u);
    EXPECT_TRUE(SameBytes(GoldenBytes(93).bytes(), BytesOf(resource.routing)));
    // Asked before the first call of Bytes(), while nothing has touched the block yet.
    EXPECT_FALSE(resource.targetVersions.IsMade());
    EXPECT_TRUE(SameBytes(GoldenBytes(263).bytes(), BytesOf(resource.targetVersions.Bytes(), TARGET_VERSIONS_SIZE)));
    // The routing record's 16-bit ids at offsets 25 and 73 are read in place: they sit on even addresses.
    const auto routingOffset =
        reinterpret_cast<const char*>(&resource.routing) - reinterpret_cast<const char*>(&resource);
    // An odd start plus an odd offset gives an even address: a record starting at 1 has its id at
    // 1 + 25 = 26. A new member placed before the routing record must keep this start odd.
    EXPECT_EQ(routingOffset % 2, 1);
    sResourceRecord copy = resource;
    // Written through the copy and then read through the original: a block shared by both would
    // show the 7 there.
    copy.targetVersions.Bytes()[0] = 7;
    EXPECT_EQ(resource.targetVersions.Bytes()[0], 0) << "a copy has a block of its own";
    EXPECT_TRUE(resource.connections.empty());
}

}  // namespace
