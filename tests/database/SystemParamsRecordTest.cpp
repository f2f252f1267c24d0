/*
 * Checks the byte layout of the system parameters record, its default contents and its conversion
 * between network and host order. Expected images are built by offset in GoldenBytes, while the
 * struct is filled through named members, so a moved or padded field shows up as differing bytes.
 * RecordFrom turns such an image into a struct in network order, and BytesOf turns a struct back
 * into bytes for SameBytes. ConvertedFields is the independent list of the numbers that the
 * conversion must swap. The swap tests expect a little-endian host, where the two orders differ.
 */
#include "database/SystemParamsRecord.h"

#include "database/GoldenBytes.h"
#include "platform/Format.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

namespace {

// The default record, written from the table of defaults; the creation time is given.
GoldenBytes DefaultRecordBytes(std::uint32_t creationTime)
{
    // The size is 286 bytes ahead of the regional sites plus 20 sites of 98 bytes: 286 + 1960 =
    // 2246.
    GoldenBytes g(2246);
    g.Raw(0, {0xFF, 0xFF}).U32BE(2, creationTime);
    const std::uint32_t timers[9] = {500, 4000, 32000, 50000, 60000, 32000, 10000, 300000, 32000};
    for (int i = 0; i < 9; ++i)
        g.U32BE(6 + 4 * i, timers[i]);
    g.U8(43, 20).U8(45, 20).U8(47, 20).U8(55, 20).U8(50, 1);
    // The main site starts at 58 and the secondary one at 169, since each takes 98 bytes of site
    // data plus 13 more for server mode, omcIp and reserved bytes: 58 + 111 = 169.
    for (std::size_t site : {std::size_t(58), std::size_t(169)}) {
        g.Text(site + 2, 24, "0.0.0.0").Text(site + 30, 20, "ok-NUL-by-set");
        g.U32BE(site + 50, 3600).U32BE(site + 54, 60);
    }
    g.Raw(280, {0x00, 0x01});
    // The one default regional site gets a region id, proxy and key but no lifetimes at +50 and
    // +54, unlike the two sites above.
    g.Raw(286, {0xFE, 0xFF}).Text(286 + 2, 24, "0.0.0.0").Text(286 + 30, 20, "ok-NUL-by-set");
    return g;
}

// A site written field by field at its offsets (values as they travel, network order).
void PutSite(GoldenBytes& g, std::size_t at, std::uint8_t seed)
{
    g.Raw(at + 0, {0x12, seed});
    g.Text(at + 2, 24, "10.1.1." + std::to_string(seed));
    g.U32BE(at + 26, 0xC0A80000u + seed);
    g.Text(at + 30, 20, "key-" + std::to_string(seed));
    g.U32BE(at + 50, 86400 + seed);
    g.U32BE(at + 54, 3600 + seed);
    g.U32BE(at + 58, 0xAABBCC00u + seed).U32BE(at + 62, 0x11223300u + seed);
    g.Raw(at + 66, {0x5A, seed});
    g.Raw(at + 68, {10, 20, 30, seed});
    g.U8(at + 72, 24).U8(at + 73, 1);
    // The text is 21 characters, one digit and an x, 23 in all, which leaves one byte of the 24
    // for the terminator. The modulo keeps a two-digit seed to one digit: 29 gives 9.
    g.Text(at + 74, 24, "Site name of 23 chars" + std::to_string(seed % 10) + "x");
}

// A full record with every field set, network order, with count regional sites.
GoldenBytes FullRecordBytes(std::uint16_t count)
{
    GoldenBytes g(2246);
    g.U16BE(0, 7).U32BE(2, 1700000000);
    for (int i = 0; i < 9; ++i)
        g.U32BE(6 + 4 * i, 1000 * (i + 1) + i);
    g.Raw(42, {8, 30, 18, 40, 0, 10, 0, 0, 1, 0, 0, 1, 8, 20, 0x77, 0x66});
    PutSite(g, 58, 1);
    g.U8(58 + 98, 1).Raw(58 + 99, {1, 2, 3, 4}).U32BE(58 + 103, 0x0A0A0A01).Raw(58 + 107, {5, 6, 7, 8});
    PutSite(g, 169, 2);
    g.U8(169 + 98, 2).Raw(169 + 99, {9, 9, 9, 9}).U32BE(169 + 103, 0x0A0A0A02).Raw(169 + 107, {4, 3, 2, 1});
    g.U16BE(280, count).Raw(282, {0xDE, 0xAD, 0xBE, 0xEF});
    // All twenty sites are filled whatever count says, with seeds 10 to 29. Sites past the count
    // therefore hold data that a conversion running too far would visibly change.
    for (int i = 0; i < 20; ++i)
        PutSite(g, 286 + 98 * i, static_cast<std::uint8_t>(10 + i));
    return g;
}

// Copies the image as it stands, so the multi-byte numbers of the result are still in network
// order. The image has to hold at least sizeof record bytes, because memcpy does not check.
sSystemParamsRecord RecordFrom(const GoldenBytes& g)
{
    sSystemParamsRecord record;
    std::memcpy(&record, g.bytes().data(), sizeof record);
    return record;
}

// The creation time comes from the clock, so it is read out of the result, checked to lie between
// two clock readings and then fed into the expected image; the other bytes are compared with fixed
// values.
TEST(SystemParamsRecord, DefaultsMatchTheTableByteByByte)
{
    std::uint32_t before = static_cast<std::uint32_t>(std::time(nullptr));
    sSystemParamsRecord record;
    // The 0xA5 fill makes a byte that SetDefaultSystemParams fails to write stand out, where
    // memory that happened to be zero would hide it.
    std::memset(&record, 0xA5, sizeof record);
    SetDefaultSystemParams(record);
    std::uint32_t after = static_cast<std::uint32_t>(std::time(nullptr));

    std::vector<std::uint8_t> actual = BytesOf(record);
    std::uint32_t created = (std::uint32_t(actual[2]) << 24) | (std::uint32_t(actual[3]) << 16) |
                            (std::uint32_t(actual[4]) << 8) | actual[5];
    EXPECT_GE(created, before);
    EXPECT_LE(created, after);
    EXPECT_TRUE(SameBytes(DefaultRecordBytes(created).bytes(), actual));

    // The three byte ranges that identify a default record.
    EXPECT_EQ(actual[0], 0xFF);
    EXPECT_EQ(actual[1], 0xFF);
    EXPECT_EQ((std::vector<std::uint8_t>(actual.begin() + 6, actual.begin() + 10)),
              (std::vector<std::uint8_t>{0x00, 0x00, 0x01, 0xF4}));
    EXPECT_EQ(actual[280], 0x00);
    EXPECT_EQ(actual[281], 0x01);
}

TEST(SystemParamsRecord, DefaultsSiteKeysMeanNotSet)
{
    sSystemParamsRecord record;
    SetDefaultSystemParams(record);
    EXPECT_FALSE(IsPreSharedKeySet(record.mainSite.site));
    EXPECT_FALSE(IsPreSharedKeySet(record.secondarySite.site));
    EXPECT_FALSE(IsPreSharedKeySet(record.regionalSites[0]));
    EXPECT_FALSE(IsPreSharedKeySet(record.regionalSites[1]));  // empty

    CopyText(record.regionalSites[0].preSharedKey, sizeof record.regionalSites[0].preSharedKey, "s3cret");
    EXPECT_TRUE(IsPreSharedKeySet(record.regionalSites[0]));
    // A key that fills its field without a terminator is read within the field.
    std::memset(record.regionalSites[0].preSharedKey, 'k', sizeof record.regionalSites[0].preSharedKey);
    EXPECT_TRUE(IsPreSharedKeySet(record.regionalSites[0]));
}

// Fills the record by member name and compares it with the image written by offset. Agreement
// shows that each member lies where the image puts it.
TEST(SystemParamsRecord, FieldsLieAtTheirOffsets)
{
    sSystemParamsRecord r;
    std::memset(&r, 0, sizeof r);
    r.versionNumber = htons(7);
    r.creationTime = htonl(1700000000);
    for (int i = 0; i < SIP_TIMERS_NUM; ++i)
        r.sipTimers[i] = htonl(1000 * (i + 1) + i);
    r.d2dEncoding = 8;
    r.d2dFrameDuration = 30;
    r.radioEncoding = 18;
    r.radioFrameDuration = 40;
    r.confEncoding = 0;
    r.confFrameDuration = 10;
    r.ikeEncryption = 0;
    r.ikeIntegrity = 0;
    r.ipSecEncryption = 1;
    r.ipSecIntegrity = 0;
    r.ipSecProtocol = 0;
    r.ipSecEnabled = 1;
    r.pstnEncoding = 8;
    r.pstnFrameDuration = 20;
    r.reserved56[0] = 0x77;
    r.reserved56[1] = 0x66;

    auto setSite = [](sRegionalSite& s, std::uint8_t seed) {
        const std::uint8_t region[2] = {0x12, seed};
        std::memcpy(&s.regionIdNet, region, 2);
        CopyText(s.sipProxy, sizeof s.sipProxy, ("10.1.1." + std::to_string(seed)).c_str());
        s.firewallIp = htonl(0xC0A80000u + seed);
        CopyText(s.preSharedKey, sizeof s.preSharedKey, ("key-" + std::to_string(seed)).c_str());
        s.ikeLifetime = htonl(86400 + seed);
        s.ipSecLifetime = htonl(3600 + seed);
        s.carriedValues[0] = htonl(0xAABBCC00u + seed);
        s.carriedValues[1] = htonl(0x11223300u + seed);
        s.reserved66[0] = 0x5A;
        s.reserved66[1] = seed;
        const std::uint8_t net[4] = {10, 20, 30, seed};
        std::memcpy(&s.encDomainNetworkNet, net, 4);
        s.encDomainPrefixLength = 24;
        s.supportKeyExchangeForSubnets = 1;
        CopyText(s.siteName, sizeof s.siteName, ("Site name of 23 chars" + std::to_string(seed % 10) + "x").c_str());
    };
    setSite(r.mainSite.site, 1);
    r.mainSite.serverMode = 1;
    const std::uint8_t r99[4] = {1, 2, 3, 4}, r107[4] = {5, 6, 7, 8};
    std::memcpy(r.mainSite.reserved99, r99, 4);
    r.mainSite.omcIp = htonl(0x0A0A0A01);
    std::memcpy(r.mainSite.reserved107, r107, 4);
    setSite(r.secondarySite.site, 2);
    r.secondarySite.serverMode = 2;
    const std::uint8_t s99[4] = {9, 9, 9, 9}, s107[4] = {4, 3, 2, 1};
    std::memcpy(r.secondarySite.reserved99, s99, 4);
    r.secondarySite.omcIp = htonl(0x0A0A0A02);
    std::memcpy(r.secondarySite.reserved107, s107, 4);
    r.regionalSitesNum = htons(3);
    const std::uint8_t r282[4] = {0xDE, 0xAD, 0xBE, 0xEF};
    std::memcpy(r.reserved282, r282, 4);
    for (int i = 0; i < MAX_REGIONAL_SITES; ++i)
        setSite(r.regionalSites[i], static_cast<std::uint8_t>(10 + i));

    EXPECT_TRUE(SameBytes(FullRecordBytes(3).bytes(), BytesOf(r)));
}

TEST(SystemParamsRecord, NetworkToHostConvertsTheListedNumbersOnly)
{
    sSystemParamsRecord r = RecordFrom(FullRecordBytes(2));
    ConvertSystemParamsByteOrder(r, SYSTEM_PARAMS_NETWORK_TO_HOST);

    // The unary plus passes a temporary value: EXPECT_EQ binds references to its arguments, and a
    // 4-byte member at offset 2, such as creationTime, is not naturally aligned.
    EXPECT_EQ(+r.versionNumber, 7);
    EXPECT_EQ(+r.creationTime, 1700000000u);
    EXPECT_EQ(+r.sipTimers[0], 1000u);
    EXPECT_EQ(+r.sipTimers[8], 9008u);
    EXPECT_EQ(+r.mainSite.site.firewallIp, 0xC0A80001u);
    EXPECT_EQ(+r.mainSite.site.ikeLifetime, 86401u);
    EXPECT_EQ(+r.mainSite.site.ipSecLifetime, 3601u);
    EXPECT_EQ(+r.mainSite.omcIp, 0x0A0A0A01u);
    EXPECT_EQ(+r.secondarySite.omcIp, 0x0A0A0A02u);
    EXPECT_EQ(+r.regionalSitesNum, 2);
    EXPECT_EQ(+r.regionalSites[0].firewallIp, 0xC0A8000Au);
    EXPECT_EQ(+r.regionalSites[1].ikeLifetime, 86411u);

    // Never converted: region ids, the encryption-domain network, the carried values.
    GoldenBytes g = FullRecordBytes(2);
    std::vector<std::uint8_t> after = BytesOf(r);
    for (std::size_t site : {std::size_t(58), std::size_t(169), std::size_t(286), std::size_t(384)}) {
        for (std::size_t off :
             {std::size_t(0), std::size_t(1), std::size_t(58), std::size_t(62), std::size_t(68), std::size_t(71)})
            EXPECT_EQ(after[site + off], g.bytes()[site + off]) << "site " << site << " offset " << off;
    }
    // A site beyond the count is left as it is.
    std::size_t third = 286 + 2 * 98;
    EXPECT_TRUE(SameBytes(std::vector<std::uint8_t>(g.bytes().begin() + third, g.bytes().end()),
                          std::vector<std::uint8_t>(after.begin() + third, after.end())));
}

// The numbers that the conversion turns around, as (offset, width) in the record, for count regional sites.
std::vector<std::pair<std::size_t, std::size_t>> ConvertedFields(int count)
{
    // The list has 20 + 3 * count entries: two here, nine timers, four for each of the main and
    // secondary sites, the count itself and three for each regional site. With 20 sites that makes
    // 80.
    std::vector<std::pair<std::size_t, std::size_t>> fields = {{0, 2}, {2, 4}};
    for (std::size_t i = 0; i < 9; ++i)
        fields.push_back({6 + 4 * i, 4});
    for (std::size_t site : {std::size_t(58), std::size_t(169)}) {
        // Offset 103 is omcIp, which lies past the 98 bytes of common site data and so exists only
        // in the main and secondary sites.
        for (std::size_t off : {std::size_t(26), std::size_t(50), std::size_t(54), std::size_t(103)})
            fields.push_back({site + off, 4});
    }
    fields.push_back({280, 2});
    for (int i = 0; i < count; ++i) {
        for (std::size_t off : {std::size_t(26), std::size_t(50), std::size_t(54)})
            fields.push_back({286 + 98 * std::size_t(i) + off, 4});
    }
    return fields;
}

TEST(SystemParamsRecord, NetworkToHostSwapsExactlyTheListedNumbers)
{
    for (std::uint16_t count : {std::uint16_t(0), std::uint16_t(1), std::uint16_t(7), std::uint16_t(20)}) {
        SCOPED_TRACE(count);
        const std::vector<std::uint8_t> before = FullRecordBytes(count).bytes();
        std::vector<std::uint8_t> expected = before;
        // Reversing the bytes in place equals ntohs or ntohl on a little-endian host; on a
        // big-endian one those calls change nothing.
        for (auto [offset, width] : ConvertedFields(count))
            std::reverse(expected.begin() + offset, expected.begin() + offset + width);

        sSystemParamsRecord r = RecordFrom(FullRecordBytes(count));
        ConvertSystemParamsByteOrder(r, SYSTEM_PARAMS_NETWORK_TO_HOST);
        EXPECT_TRUE(SameBytes(expected, BytesOf(r)));

        // And back: the host-order image turns into the network-order one.
        ConvertSystemParamsByteOrder(r, SYSTEM_PARAMS_HOST_TO_NETWORK);
        EXPECT_TRUE(SameBytes(before, BytesOf(r)));
    }
}

// Runs every count from 0 to 20. On the way back the count has to be taken before it is swapped: 7
// would otherwise be read as 0x0700, which is 1792.
TEST(SystemParamsRecord, RoundTripThroughBothOrdersKeepsEveryByte)
{
    for (std::uint16_t count = 0; count <= 20; ++count) {
        SCOPED_TRACE(count);
        GoldenBytes g = FullRecordBytes(count);
        sSystemParamsRecord r = RecordFrom(g);
        ConvertSystemParamsByteOrder(r, SYSTEM_PARAMS_NETWORK_TO_HOST);
        EXPECT_EQ(+r.regionalSitesNum, count);
        ConvertSystemParamsByteOrder(r, SYSTEM_PARAMS_HOST_TO_NETWORK);
        EXPECT_TRUE(SameBytes(g.bytes(), BytesOf(r)));
    }

    sSystemParamsRecord defaults;
    SetDefaultSystemParams(defaults);
    std::vector<std::uint8_t> original = BytesOf(defaults);
    ConvertSystemParamsByteOrder(defaults, SYSTEM_PARAMS_NETWORK_TO_HOST);
    EXPECT_EQ(+defaults.versionNumber, 0xFFFF);
    EXPECT_EQ(+defaults.sipTimers[SIP_MAX_LIVE], 300000u);
    EXPECT_EQ(+defaults.mainSite.site.ikeLifetime, 3600u);
    EXPECT_EQ(+defaults.regionalSitesNum, 1);
    EXPECT_EQ(+defaults.regionalSites[0].regionIdNet, DEFAULT_REGIONAL_SITE_ID_RAW);
    ConvertSystemParamsByteOrder(defaults, SYSTEM_PARAMS_HOST_TO_NETWORK);
    EXPECT_TRUE(SameBytes(original, BytesOf(defaults)));
}

// A larger count would lead the conversion past the 20-site array, so it is cut to 20 and the
// stored field is cut with it. 0x0100 arrives as bytes 01 00, which an unconverted little-endian
// read takes for 1, so the limit must apply to the converted value.
TEST(SystemParamsRecord, ARegionalSiteCountAboveTwentyIsLimitedToTwenty)
{
    struct Case {
        std::uint16_t count;
        int direction;
    };
    for (Case c : {Case{21, SYSTEM_PARAMS_NETWORK_TO_HOST}, Case{0x0100, SYSTEM_PARAMS_NETWORK_TO_HOST},
                   Case{21, SYSTEM_PARAMS_HOST_TO_NETWORK}, Case{65535, SYSTEM_PARAMS_HOST_TO_NETWORK}}) {
        SCOPED_TRACE(c.count);
        sSystemParamsRecord r = RecordFrom(FullRecordBytes(0));
        // The count is stored in the order that the conversion starts from: network order for one
        // direction, the plain host value for the other.
        r.regionalSitesNum = c.direction == SYSTEM_PARAMS_NETWORK_TO_HOST ? htons(c.count) : c.count;
        ConvertSystemParamsByteOrder(r, c.direction);
        std::vector<std::uint8_t> b = BytesOf(r);
        if (c.direction == SYSTEM_PARAMS_NETWORK_TO_HOST) {
            EXPECT_EQ(+r.regionalSitesNum, 20);
            EXPECT_EQ(+r.regionalSites[19].firewallIp, 0xC0A80000u + 29);  // the twentieth site converted
        } else {
            EXPECT_EQ(b[280], 0x00);
            EXPECT_EQ(b[281], 0x14);
        }
    }
}

// The default region id is the bytes FE FF, which a little-endian host reads as 0xFFFE. ntohs
// turns that into 0xFEFF, or 65279.
TEST(SystemParamsRecord, DefaultRegionIdIsTheRawPatternFEFF)
{
    sSystemParamsRecord r;
    SetDefaultSystemParams(r);
    EXPECT_EQ(+r.regionalSites[0].regionIdNet, 0xFFFE);
    // Logged through the network-to-host conversion it shows as 65279.
    EXPECT_EQ(+ntohs(r.regionalSites[0].regionIdNet), 65279);
}

// The message is 8 header bytes, one status byte and one requester byte, then the record: 10 +
// 2246 = 2256. Header, requester and record get different contents, so a shift shows.
TEST(SystemParamsRecord, MessageCarriesTheRecordAtOffsetTen)
{
    sSystemParamsMsg msg;
    std::memset(&msg, 0, sizeof msg);
    std::memset(msg.msgHeader, 0x05, sizeof msg.msgHeader);
    msg.status = 0;
    msg.requester = 3;
    msg.record = RecordFrom(FullRecordBytes(4));

    GoldenBytes g(2256);
    g.Fill(0, 8, 0x05).U8(8, 0).U8(9, 3).Bytes(10, FullRecordBytes(4).bytes());
    EXPECT_TRUE(SameBytes(g.bytes(), BytesOf(msg)));
}

}  // namespace
