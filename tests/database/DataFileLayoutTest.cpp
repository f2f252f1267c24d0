// The layouts of the database files in both directions, against golden files built from the layouts by
// tests/fixtures/dbfiles/make_fixtures.py (not from this code).
#include "baselib/net_address.h"
#include "database/DataFileText.h"
#include "database/GroupFile.h"
#include "database/MapPreferenceFile.h"
#include "database/MiniFiles.h"
#include "database/PermissionsFile.h"
#include "database/RoutingTblFiles.h"
#include "database/TerritoryFiles.h"
#include "platform/Format.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

namespace {

// Reads the file in binary mode, so CR LF pairs and zero bytes arrive unchanged. A file that
// cannot be opened is a non-fatal failure and gives an empty string.
std::string Fixture(const std::string& name)
{
    std::ifstream in(std::string(KORLA_FIXTURES_DIR) + "/dbfiles/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Turns a host-order id into the network order in which the records hold it.
WORD Stored16(WORD host)
{
    return HostToNet16(host);
}

// Builds the host value first, so 10, 1, 2, 3 becomes 0x0A010203, and then swaps it as needed. In
// memory the bytes read 10, 1, 2, 3 on any host.
DWORD Ip(BYTE a, BYTE b, BYTE c, BYTE d)
{
    return HostToNet32((DWORD(a) << 24) | (DWORD(b) << 16) | (DWORD(c) << 8) | d);
}

// Unit and resource ids are given in host order and converted here; the address and the territory
// must already be in network order.
sRoutingTblBinRecord Resource(WORD guHost, BYTE online, double lat, double lon, BYTE b19, DWORD ipNet, BYTE type,
                              WORD resHost, const char* name, const char* proxy, BYTE prio, BYTE priv,
                              sResourceTerritory territory, std::initializer_list<BYTE> radio)
{
    sRoutingTblBinRecord r;
    // Records are later compared byte for byte, so bytes that no argument sets must have a known
    // value.
    std::memset(&r, 0, sizeof(r));
    r.guIdNet = Stored16(guHost);
    r.onLineStatus = online;
    r.latitude = lat;
    r.longitude = lon;
    r.carried19 = b19;
    r.guIpNet = ipNet;
    r.resourceType = type;
    r.resourceIdNet = Stored16(resHost);
    CopyText(r.resourceName, sizeof(r.resourceName), name);
    CopyText(r.proxyName, sizeof(r.proxyName), proxy);
    r.priority = prio;
    r.privilege = priv;
    r.territory = territory;
    // The radio values are written as raw bytes from the start of radioSettings. Bytes not given
    // stay zero, and the list must not be longer than the structure.
    BYTE* settings = reinterpret_cast<BYTE*>(&r.radioSettings);
    std::size_t i = 0;
    for (BYTE b : radio)
        settings[i++] = b;
    return r;
}

// The three resources of the golden routing files, in the key order of the resource database.
std::vector<sRoutingTblBinRecord> GoldenResources()
{
    sResourceTerritory placed{Stored16(0x11), Stored16(0x22), Stored16(0x33), Stored16(0x44)};
    // These ids are stored as written, without a byte swap.
    sResourceTerritory defaults{0xFFFA, 0xFFFE, 0xFFFE, 0xFFF9};
    return {
        Resource(7, 1, 32.5, -96.25, 0, Ip(10, 1, 2, 3), RESOURCE_TYPE_RADIO, 5, "Radio One", "10.1.2.3", 2, 3, placed,
                 {4, 0xFE, 1, 10, 11, 12, 13, 14, 15, 16, 17, 18}),
        Resource(7, 0, 29.75, -95.5, 0, Ip(10, 1, 2, 3), RESOURCE_TYPE_RADIO, 6, "Radio Two", "10.1.2.3", 0, 2, placed,
                 {1, 0x80, 0}),
        Resource(8, 0, 30.0, -97.0, 9, Ip(10, 1, 2, 4), RESOURCE_TYPE_WS, 0x106, "Dispatch 1", "sip.local", 1, 1,
                 defaults, {0xFF}),
    };
}

// Compares every byte, any padding included, so both sides must have been filled completely.
bool SameBytes(const void* a, const void* b, std::size_t size)
{
    return std::memcmp(a, b, size) == 0;
}

// Ids are taken in network order, unlike the resource helper above, so callers convert them with
// Stored16 or pass the reserved values as they are.
sTerritoryHead Head(WORD idNet, WORD parentNet, const char* name, double lat = 0, double lon = 0, BYTE bw = 0)
{
    sTerritoryHead h = {};
    h.idNet = idNet;
    h.parentIdNet = parentNet;
    CopyText(h.name, sizeof(h.name), name);
    h.latitude = lat;
    h.longitude = lon;
    h.bandwidth = bw;
    return h;
}

// The id is taken in network order, and the bytes after the name's end stay zero.
sGroupHead Group(DWORD idNet, const char* name, BYTE privilege)
{
    sGroupHead g = {};
    g.groupIdNet = idNet;
    CopyText(g.groupName, sizeof(g.groupName), name);
    g.privilege = privilege;
    return g;
}

// ---- RoutingTBL.bin, TempRoutingTBL.bin, RoutingTBL.txt

TEST(RoutingTblFileLayout, BinaryWriteMatchesGoldenAndReadsBack)
{
    std::vector<sRoutingTblBinRecord> records = GoldenResources();
    std::string golden = Fixture("RoutingTBL.bin");
    // Three records of 93 bytes with a 93-byte gap between neighbours: 5 * 93 = 465. No gap
    // follows the last record.
    ASSERT_EQ(golden.size(), 465u);
    EXPECT_EQ(EncodeRoutingTblBin(records), golden);

    RoutingTblBinContent read = DecodeRoutingTblBin(golden);
    EXPECT_FALSE(read.truncated);
    ASSERT_EQ(read.records.size(), 3u);
    // The assertion on the size above guards this indexing.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(SameBytes(&read.records[i], &records[i], sizeof(sRoutingTblBinRecord))) << i;
    EXPECT_EQ(FindRoutingTblBinDamage(golden), "");
    // No records give an empty file, not a header.
    EXPECT_EQ(EncodeRoutingTblBin({}), "");
}

TEST(RoutingTblFileLayout, ShortDamagedAndEmptyBinaryFiles)
{
    std::string golden = Fixture("RoutingTBL.bin");
    // Truncated means that the file ends within a record; damaged also covers complete records
    // with unusable contents.
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t records;
        bool truncated;
        bool damaged;
    };
    std::string zeroIp = golden;
    // The second record begins at 186, after one record and one gap.
    std::memset(&zeroIp[186 + offsetof(sRoutingTblBinRecord, guIpNet)], 0, 4);
    std::string noResource = golden;
    // Both bytes become 0xFF, so byte order plays no part.
    std::memset(&noResource[offsetof(sRoutingTblBinRecord, resourceIdNet)], 0xFF, 2);
    // Examples of the sizes: 187 bytes hold one record, its gap and one byte of the next, which
    // counts as truncated. 133 bytes end 40 bytes into the gap, which loses nothing and is
    // accepted.
    const Case cases[] = {
        {"empty", "", 0, false, false},
        {"last record cut", golden.substr(0, golden.size() - 10), 2, true, true},
        {"one byte of a record", golden.substr(0, 187), 1, true, true},
        {"ends inside a gap", golden.substr(0, 93 + 40), 1, false, false},
        {"trailing gap", golden + std::string(93, '\0'), 3, false, false},
        {"record without unit address", zeroIp, 3, false, true},
        {"record with resource id 0xFFFF", noResource, 3, false, true},
    };
    for (const Case& c : cases) {
        RoutingTblBinContent read = DecodeRoutingTblBin(c.bytes);
        EXPECT_EQ(read.records.size(), c.records) << c.what;
        EXPECT_EQ(read.truncated, c.truncated) << c.what;
        // The finder returns a description, which is empty when it finds no damage. Records with
        // bad contents are still decoded, so the count stays 3 for them.
        EXPECT_EQ(!FindRoutingTblBinDamage(c.bytes).empty(), c.damaged) << c.what;
        // The same file read in pieces, cut anywhere (within a record, at its end, within the gap).
        for (std::size_t piece :
             {std::size_t{1}, std::size_t{7}, std::size_t{93}, std::size_t{186}, std::size_t{500}}) {
            // The decoder carries its position from one Feed to the next, so each piece size needs
            // a fresh one.
            RoutingTblBinDecoder decoder;
            std::vector<sRoutingTblBinRecord> records;
            for (std::size_t at = 0; at < c.bytes.size(); at += piece)
                decoder.Feed(c.bytes.data() + at, std::min(piece, c.bytes.size() - at),
                             [&records](const sRoutingTblBinRecord& record) { records.push_back(record); });
            // Fatal, because the byte comparison below indexes both vectors by the same position.
            ASSERT_EQ(records.size(), read.records.size()) << c.what << ", pieces of " << piece;
            EXPECT_EQ(decoder.RecordCount(), read.records.size()) << c.what << ", pieces of " << piece;
            // Truncated is asked after the last piece; between pieces an unfinished record is
            // normal.
            EXPECT_EQ(decoder.Truncated(), c.truncated) << c.what << ", pieces of " << piece;
            for (std::size_t i = 0; i < records.size(); ++i)
                EXPECT_TRUE(SameBytes(&records[i], &read.records[i], sizeof(sRoutingTblBinRecord)))
                    << c.what << ", pieces of " << piece << ", record " << i;
        }
    }
}

TEST(RoutingTblFileLayout, TextLinesMatchGolden)
{
    std::string text;
    for (const sRoutingTblBinRecord& r : GoldenResources())
        text += FormatRoutingTblTextLine(r);
    EXPECT_EQ(text, Fixture("RoutingTBL.txt"));
}

// The text line is written field by field rather than with printf; every field must print as printf prints it,
// also for values the golden file does not hold.
TEST(RoutingTblFileLayout, TextLineFieldsPrintAsPrintfPrintsThem)
{
    // Produces the expected line with printf formats. Ids are printed as stored, in network order,
    // so unit 7 appears as 1792 on a little-endian host.
    const auto reference = [](const sRoutingTblBinRecord& r) {
        // The fields may be full and have no terminator, so they are copied into zeroed buffers
        // before %s reads them.
        char name[21] = {};
        char proxy[25] = {};
        std::memcpy(name, r.resourceName, sizeof r.resourceName);
        std::memcpy(proxy, r.proxyName, sizeof r.proxyName);
        std::string line = Format(
            "%-6d %-6d %-41s %-16f %-16f %-16s %-5d %-5d %-25s %-10ld %-10ld %-10ld %-10ld %-5d", r.guIdNet,
            r.resourceIdNet, name, r.latitude, r.longitude, UnitIpText(r.guIpNet).c_str(), r.resourceType, r.privilege,
            proxy, static_cast<long>(r.territory.psapIdNet), static_cast<long>(r.territory.countyIdNet),
            static_cast<long>(r.territory.regionIdNet), static_cast<long>(r.territory.agencyIdNet), r.priority);
        // Radio resources alone get the two last columns. The type is printed unsigned and the
        // protocol signed: a protocol of 0xFF appears as -1, while a type of 255 stays 255.
        if (r.resourceType == RESOURCE_TYPE_RADIO)
            line += Format("%-4u%-4d", static_cast<unsigned>(r.radioSettings.radioType),
                           static_cast<int>(static_cast<signed char>(r.radioSettings.controlProtocol)));
        return line + "\r\n";
    };
    // Holds just the values that the formatting can treat differently; the remaining fields are
    // derived from id.
    struct Case {
        double latitude, longitude;
        WORD id;
        BYTE type, radioType, protocol;
        const char* name;
        DWORD ipHost;
    };
    // Covers signed zeros, values near the sixth decimal, NaN and infinities. 1e300 needs over 300
    // digits and overruns its 16 columns, where printf widens the field and does not cut it.
    const Case cases[] = {
        {0.0, -0.0, 0, RESOURCE_TYPE_RADIO, 0, 0, "", 0},
        {-0.0, 0.0, 1, RESOURCE_TYPE_WS, 0, 0, "Signed zeros", 0x7F000001},
        {32.7766642, -96.7969879, 0xFFFF, RESOURCE_TYPE_WS, 3, 0x80, "Dispatch 1", 0xFFFFFFFF},
        {-0.0000005, 0.0000005, 0x1234, RESOURCE_TYPE_RADIO, 255, 0xFF, "exactly twenty chars", 0x0A000001},
        {1e300, -1.7976931348623157e308, 7, RESOURCE_TYPE_RADIO, 12, 0x7F, "long name past forty-one columns",
         0xC0A80A08},
        {std::nan(""), INFINITY, 8, RESOURCE_TYPE_RADIO, 1, 2, "Radio", 0x01020304},
        {-INFINITY, 123456789.987654321, 9, 9, 1, 2, "Other type", 0x640A6309},
    };
    std::vector<sRoutingTblBinRecord> records;
    for (const Case& c : cases) {
        sRoutingTblBinRecord r = {};
        r.guIdNet = Stored16(c.id);
        r.resourceIdNet = c.id;
        // Fills the rest of the field with zeros, but adds no terminator when the name has as many
        // characters as the field or more.
        std::strncpy(r.resourceName, c.name, sizeof r.resourceName);
        std::memcpy(r.proxyName, "proxy-proxy-proxy-proxy-1", sizeof r.proxyName);  // no terminator
        r.latitude = c.latitude;
        r.longitude = c.longitude;
        r.guIpNet = HostToNet32(c.ipHost);
        r.resourceType = c.type;
        // Privilege takes the low byte of the id and priority the high one: 0x1234 gives 0x34 and
        // 0x12.
        r.privilege = static_cast<BYTE>(c.id);
        r.priority = static_cast<BYTE>(c.id >> 8);
        r.territory.psapIdNet = c.id;
        // For id 0xFFFF the cast wraps the sum to 0.
        r.territory.countyIdNet = static_cast<WORD>(c.id + 1);
        r.territory.agencyIdNet = Stored16(c.id);
        r.radioSettings.radioType = c.radioType;
        r.radioSettings.controlProtocol = c.protocol;
        EXPECT_EQ(FormatRoutingTblTextLine(r), reference(r)) << c.name;
        records.push_back(r);
    }
    // One writer over all the lines, each twice so that values repeat, writes what the lines write one by one.
    RoutingTextWriter writer;
    std::string together;
    std::string apart;
    for (const sRoutingTblBinRecord& r : records) {
        for (int twice = 0; twice < 2; ++twice) {
            // The writer lives across lines, so a value remembered from an earlier record must not
            // appear in a later one that differs.
            writer.AppendLine(together, r);
            apart += FormatRoutingTblTextLine(r);
        }
    }
    EXPECT_EQ(together, apart);
}

// ---- Group.txt

TEST(GroupFileLayout, WriteMatchesGoldenAndReadsBack)
{
    // A group with its member ids, which are in network order as in the file.
    struct Line {
        sGroupHead head;
        std::vector<WORD> members;
    };
    // The cases are a group without members, one with several, and one with the largest id and
    // privilege.
    const std::vector<Line> groups = {
        {Group(HostToNet32(0x102), "Police", 1), {}},
        {Group(HostToNet32(3), "Fire_Dept", 2), {Stored16(5), Stored16(6)}},
        {Group(0xFFFFFFFF, "default_group", 255), {Stored16(0x106)}},
    };
    std::string text;
    for (const Line& g : groups)
        text += FormatGroupLine(g.head, g.members);
    EXPECT_EQ(text, Fixture("Group.txt"));

    std::vector<std::string> lines = SplitDataFileLines(Fixture("Group.txt"));
    // Fatal, since the lines are matched with the groups by index.
    ASSERT_EQ(lines.size(), groups.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        GroupFileLine read;
        ASSERT_EQ(ParseGroupLine(lines[i], read), 0) << lines[i];
        // The whole head is compared, so the parser must also leave the bytes behind the name at
        // zero.
        EXPECT_TRUE(SameBytes(&read.head, &groups[i].head, sizeof(sGroupHead))) << i;
        EXPECT_EQ(read.memberIdsNet, groups[i].members) << i;
    }
}

TEST(GroupFileLayout, IncompleteLinesNameTheirMissingField)
{
    // The result is 0 for a usable line, otherwise the position of the first missing field: 1 for
    // the id, 2 for the name, 3 for the privilege.
    struct Case {
        const char* line;
        int result;
    };
    // "12 name" has no privilege and gives 3. Members are optional, so "12 name 3" is complete,
    // and a trailing CR does not count as a field.
    const Case cases[] = {{"", 1}, {"   \t", 1}, {"12", 2}, {"12 name", 3}, {"12 name 3", 0}, {"12 name 3 1280\r", 0}};
    for (const Case& c : cases) {
        GroupFileLine read;
        EXPECT_EQ(ParseGroupLine(c.line, read), c.result) << c.line;
    }
    GroupFileLine read;
    ASSERT_EQ(ParseGroupLine("12 name 3 1280\r", read), 0);
    // The CR left on the line must not become part of the last id or a second member.
    EXPECT_EQ(read.memberIdsNet, std::vector<WORD>{1280});
}

// Member ids are read digit by digit where they are plain digits; every token must read as strtol reads it.
TEST(GroupFileLayout, MemberIdsReadAsStrtolReadsThem)
{
    // Some results after the cut to 16 bits: 65536 gives 0, -5 gives 65531, "12abc" gives 12 and
    // "0x1F" gives 0 in base 10. The twenty nines saturate at the largest long, whose low 16 bits
    // are 65535.
    const char* const tokens[] = {"0",
                                  "7",
                                  "65535",
                                  "65536",
                                  "000000012",
                                  "123456789",
                                  "1234567890",
                                  "-5",
                                  "+7",
                                  "12abc",
                                  "99999999999999999999",
                                  "0x1F"};
    for (const char* token : tokens) {
        GroupFileLine read;
        ASSERT_EQ(ParseGroupLine(std::string("12 name 3 ") + token, read), 0) << token;
        // Even an odd token counts as one member and is not dropped.
        ASSERT_EQ(read.memberIdsNet.size(), 1u) << token;
        EXPECT_EQ(read.memberIdsNet[0], static_cast<WORD>(std::strtol(token, nullptr, 10))) << token;
    }
}

TEST(GroupFileLayout, NamesThatTheFormatCannotCarry)
{
    // A blank in a name would shift the privilege into the members: it is written as '_' and the line keeps its
    // own privilege and members. A name of 40 or more characters reads back as its first 39.
    struct Case {
        const char* name;
        const char* readBack;
    };
    // An empty name becomes '_', because a missing token would let the privilege be read as the
    // name. The last name has 39 characters, the longest that is kept whole.
    const Case cases[] = {
        {"Fire Dept", "Fire_Dept"},
        {"Tab\tName", "Tab_Name"},
        {"", "_"},
        {"O'Brien,Unit", "O'Brien,Unit"},
        {"abcdefghijklmnopqrstuvwxyz0123456789ABC", "abcdefghijklmnopqrstuvwxyz0123456789ABC"},
    };
    for (const Case& c : cases) {
        std::string line = FormatGroupLine(Group(HostToNet32(9), c.name, 4), {Stored16(5)});
        GroupFileLine read;
        ASSERT_EQ(ParseGroupLine(SplitDataFileLines(line)[0], read), 0) << c.name;
        EXPECT_STREQ(read.head.groupName, c.readBack);
        EXPECT_EQ(read.head.privilege, 4);
        // The single member shows that no part of the name or privilege slid into the member list.
        EXPECT_EQ(read.memberIdsNet, std::vector<WORD>{Stored16(5)});
    }
    GroupFileLine read;
    // Put directly into the line, because the Group helper would cut the name to its field first.
    std::string longName(45, 'n');
    ASSERT_EQ(ParseGroupLine("9 " + longName + " 4", read), 0);
    EXPECT_EQ(std::string(read.head.groupName), std::string(39, 'n'));
}

// ---- Territory files

TEST(TerritoryFileLayout, WriteMatchesGoldenAndReadsBack)
{
    // PSAPs carry parent, position and bandwidth, counties carry a parent, and regions and
    // agencies have an id and a name alone.
    const std::vector<sTerritoryHead> psaps = {Head(Stored16(0x11), Stored16(0x22), "North PSAP", 32.5, -96.25, 16),
                                               Head(0xFFFA, 0xFFFE, "default_psap_1", 26.0, -100.0, 128)};
    const std::vector<sTerritoryHead> counties = {Head(Stored16(0x22), Stored16(0x33), "Dallas"),
                                                  Head(0xFFFE, 0xFFFE, "default_county")};
    const std::vector<sTerritoryHead> regions = {Head(Stored16(0x33), 0, "North Region"),
                                                 Head(0xFFFE, 0, "default_region")};
    const std::vector<sTerritoryHead> agencies = {Head(Stored16(0x44), 0, "Fire"), Head(0xFFF9, 0, "default_agency")};

    // Pairs each file with its formatter and parser, so one loop checks all four kinds. The heads
    // are held by reference and must outlive the table.
    struct File {
        const char* name;
        const std::vector<sTerritoryHead>& heads;
        std::string (*format)(const sTerritoryHead&);
        bool (*parse)(const std::string&, sTerritoryHead&);
    };
    const File files[] = {{"PSAPData.txt", psaps, FormatPsapLine, ParsePsapLine},
                          {"CountyData.txt", counties, FormatCountyLine, ParseCountyLine},
                          {"RegionData.txt", regions, FormatRegionLine, ParseRegionLine},
                          {"OrganizationData.txt", agencies, FormatAgencyLine, ParseAgencyLine}};
    for (const File& f : files) {
        std::string text;
        for (const sTerritoryHead& h : f.heads)
            text += f.format(h);
        EXPECT_EQ(text, Fixture(f.name)) << f.name;

        std::vector<std::string> lines = SplitDataFileLines(Fixture(f.name));
        ASSERT_EQ(lines.size(), f.heads.size()) << f.name;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Nothing is set here before parsing, and the whole structure is compared below, so
            // the parser must fill every byte itself.
            sTerritoryHead read;
            ASSERT_TRUE(f.parse(lines[i], read)) << f.name << " " << i;
            EXPECT_TRUE(SameBytes(&read, &f.heads[i], sizeof(sTerritoryHead))) << f.name << " " << i;
        }
    }
}

TEST(TerritoryFileLayout, NamesWithSeparatorsAndShortLines)
{
    sTerritoryHead read;
    // An apostrophe ends a county name; a PSAP name keeps it, and keeps its commas too.
    ASSERT_TRUE(ParseCountyLine(SplitDataFileLines(FormatCountyLine(Head(1, 2, "O'Brien")))[0], read));
    EXPECT_STREQ(read.name, "O");
    ASSERT_TRUE(ParsePsapLine(SplitDataFileLines(FormatPsapLine(Head(1, 2, "St. Mary's", 30, -95, 3)))[0], read));
    EXPECT_STREQ(read.name, "St. Mary's");
    ASSERT_TRUE(ParsePsapLine(SplitDataFileLines(FormatPsapLine(Head(1, 2, "Smith, East", 30.5, -95, 3)))[0], read));
    EXPECT_STREQ(read.name, "Smith, East");
    // The numbers still land in their fields, so the comma in the name was not taken for a field
    // end.
    EXPECT_EQ(read.latitude, 30.5);
    EXPECT_EQ(read.longitude, -95.0);
    EXPECT_EQ(read.bandwidth, 3);
    // A line break in a name cannot split the line.
    EXPECT_EQ(SplitDataFileLines(FormatRegionLine(Head(1, 0, "Two\nLines"))).size(), 1u);

    // Names of 20 or more characters are cut to 19; lines read with LF ends as with CR LF ends.
    ASSERT_TRUE(ParseRegionLine("5,abcdefghijklmnopqrstuvwxyz", read));
    // Nineteen characters and a terminator fill the name field.
    EXPECT_STREQ(read.name, "abcdefghijklmnopqrs");
    ASSERT_TRUE(ParseAgencyLine("5,Fire\r", read));
    EXPECT_STREQ(read.name, "Fire");

    // Short lines keep zeros where they lack fields; a line without a first token is skipped.
    ASSERT_TRUE(ParsePsapLine("7,8,Short", read));
    // The number in the text is the stored value itself: 7 in the line is 7 in idNet, with no byte
    // swap.
    EXPECT_EQ(read.idNet, 7);
    EXPECT_EQ(read.parentIdNet, 8);
    EXPECT_STREQ(read.name, "Short");
    EXPECT_EQ(read.latitude, 0.0);
    EXPECT_EQ(read.bandwidth, 0);
    // An id alone makes a usable county line; the parent is 0 and the name empty.
    ASSERT_TRUE(ParseCountyLine("7", read));
    EXPECT_EQ(read.parentIdNet, 0);
    EXPECT_STREQ(read.name, "");
    EXPECT_FALSE(ParsePsapLine("", read));
    // Separators and blanks hold no token, so the line counts as empty.
    EXPECT_FALSE(ParseCountyLine(",,\t", read));
}

TEST(StateFileLayout, WriteMatchesGoldenAndReadsBack)
{
    EXPECT_EQ(FormatStateLine(9, "Texas", 36.5, -106.625, 25.875, -93.5), Fixture("StateData.txt"));
    sStateRecord state;
    ASSERT_TRUE(ParseStateFile(Fixture("StateData.txt"), state));
    // Unlike the ids of the territory files, the state id is written in host order and converted
    // when read.
    EXPECT_EQ(state.stateIdNet, Stored16(9));
    EXPECT_STREQ(state.stateName, "Texas");
    EXPECT_EQ(state.upperLeftLatitude, 36.5);
    EXPECT_EQ(state.upperLeftLongitude, -106.625);
    EXPECT_EQ(state.lowerRightLatitude, 25.875);
    EXPECT_EQ(state.lowerRightLongitude, -93.5);
}

TEST(StateFileLayout, IncompleteOrSeparatorNames)
{
    sStateRecord state;
    // All six fields are required; here the last coordinate is missing.
    EXPECT_FALSE(ParseStateFile("9,Texas,1,2,3", state));
    EXPECT_FALSE(ParseStateFile("", state));
    EXPECT_FALSE(ParseStateFile("9,,1,2,3,4", state));
    // An empty first line is not skipped in search of a later one.
    EXPECT_FALSE(ParseStateFile("\n9,Texas,1,2,3,4", state));
    // Only the first line counts.
    ASSERT_TRUE(ParseStateFile("9,Texas,1,2,3,4\r\n10,Other,5,6,7,8", state));
    EXPECT_EQ(state.stateIdNet, Stored16(9));

    // A separator in the state name would move the numbers: it is written as a blank.
    ASSERT_TRUE(ParseStateFile(FormatStateLine(4, "Hawai'i, Big", 22.5, -160.5, 18.5, -154.5), state));
    // The apostrophe and the comma each become one blank, so with the blank already there two
    // stand before "Big".
    EXPECT_STREQ(state.stateName, "Hawai i  Big");
    EXPECT_EQ(state.upperLeftLatitude, 22.5);
    EXPECT_EQ(state.lowerRightLongitude, -154.5);
}

// ---- MiniRoutingTBL.bin, MiniSystemParams.bin, MiniAudioKey.bin

sGuDbHead Unit(WORD idHost, DWORD ipNet, BYTE localArea)
{
    sGuDbHead h;
    // Encoded units are compared as raw bytes, so fields that are not set must be zero.
    std::memset(&h, 0, sizeof(h));
    h.guIdNet = Stored16(idHost);
    h.guIpNet = ipNet;
    h.localAreaMode = localArea;
    return h;
}

TEST(MiniRoutingTblLayout, WriteMatchesGoldenAndReadsBack)
{
    std::vector<sGuDbHead> units = {Unit(7, Ip(10, 1, 2, 3), 1), Unit(8, Ip(10, 1, 2, 4), 0)};
    std::string golden = Fixture("MiniRoutingTBL.bin");
    EXPECT_EQ(EncodeMiniRoutingTbl(units), golden);
    // The file starts with 8 bytes that do not depend on the number of units, and a profile
    // without units is those bytes alone.
    EXPECT_EQ(EncodeMiniRoutingTbl({}), golden.substr(0, 8));
    // The check comes before the decoding, which then works on a file of known size and mark.
    ASSERT_EQ(CheckMiniRoutingTbl(golden), MiniRoutingCheck::Valid);
    std::vector<sGuDbHead> read = DecodeMiniRoutingTbl(golden);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_TRUE(SameBytes(read.data(), units.data(), 2 * sizeof(sGuDbHead)));
}

TEST(MiniRoutingTblLayout, SizeAndMarkChecks)
{
    std::string golden = Fixture("MiniRoutingTBL.bin");
    std::string badMark = golden;
    badMark[3] = 0x40;  // the float 2.0
    struct Case {
        const char* what;
        std::string bytes;
        MiniRoutingCheck check;
    };
    // A valid size is 8 plus a multiple of 16: 8 and 24 pass, while 20 ends within a unit and 7
    // within the start. The altered mark has a valid size, so it reaches the mark check.
    const Case cases[] = {
        {"empty profile", golden.substr(0, 8), MiniRoutingCheck::Valid},
        {"one unit", golden.substr(0, 24), MiniRoutingCheck::Valid},
        {"unit cut", golden.substr(0, 20), MiniRoutingCheck::BadSize},
        {"start cut", golden.substr(0, 7), MiniRoutingCheck::BadSize},
        {"empty file", "", MiniRoutingCheck::BadSize},
        {"other mark", badMark, MiniRoutingCheck::BadMark},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckMiniRoutingTbl(c.bytes), c.check) << c.what;
}

TEST(MiniSystemParamsLayout, OnlyTheKeptFieldsComeFromTheFile)
{
    std::string golden = Fixture("MiniSystemParams.bin");
    ASSERT_EQ(golden.size(), sizeof(sSystemParamsRecord));

    // Written: the whole record as kept in memory; the kept fields land at their offsets.
    sSystemParamsRecord written;
    // Fills every field first; the assignments below then give the kept fields distinct values, so
    // a swapped pair shows.
    SetDefaultSystemParams(written);
    written.versionNumber = 0x0A0B;
    written.creationTime = 0x11223344;
    written.d2dEncoding = 0x61;
    written.radioFrameDuration = 0x62;
    written.confFrameDuration = 0x63;
    written.pstnEncoding = 0x64;
    written.pstnFrameDuration = 0x65;
    std::string bytes = EncodeMiniSystemParams(written);
    ASSERT_EQ(bytes.size(), sizeof(sSystemParamsRecord));
    WORD version = 0;
    DWORD created = 0;
    // Copied out byte by byte because the creation time starts at offset 2, which is not aligned
    // for a DWORD.
    std::memcpy(&version, bytes.data(), 2);
    std::memcpy(&created, bytes.data() + 2, 4);
    EXPECT_EQ(version, 0x0A0B);
    EXPECT_EQ(created, 0x11223344u);
    EXPECT_EQ(BYTE(bytes[42]), 0x61);
    EXPECT_EQ(BYTE(bytes[45]), 0x62);
    EXPECT_EQ(BYTE(bytes[47]), 0x63);
    EXPECT_EQ(BYTE(bytes[54]), 0x64);
    EXPECT_EQ(BYTE(bytes[55]), 0x65);

    sSystemParamsRecord defaults;
    SetDefaultSystemParams(defaults);
    // The merge works on a record that already holds the defaults, and the fields it does not take
    // from the file keep them.
    sSystemParamsRecord read = defaults;
    ASSERT_TRUE(MergeMiniSystemParams(golden, read));
    const BYTE* r = reinterpret_cast<const BYTE*>(&read);
    const BYTE* d = reinterpret_cast<const BYTE*>(&defaults);
    for (std::size_t i = 0; i < sizeof(read); ++i) {
        // Bytes 0 to 5 are the version and creation time; 42 to 47, 54 and 55 are the other kept
        // fields. A byte outside these ranges must still equal the default, whatever the file
        // holds there.
        bool fromFile = i <= 5 || (i >= 42 && i <= 47) || i == 54 || i == 55;
        EXPECT_EQ(r[i], fromFile ? BYTE(golden[i]) : d[i]) << "byte " << i;
    }

    // A file holding just the kept fields is enough; an empty or shorter one is no record and changes nothing.
    sSystemParamsRecord shortRead = defaults;
    EXPECT_TRUE(MergeMiniSystemParams(golden.substr(0, MINI_SYSTEM_PARAMS_MIN_SIZE), shortRead));
    // The shortened file gives the same record as the whole one, so nothing behind the last kept
    // field has an effect.
    EXPECT_TRUE(SameBytes(&shortRead, &read, sizeof(read)));
    // The last size is one byte too few. A version alone, at size 2, must not be merged in part.
    for (std::size_t size : {std::size_t(0), std::size_t(2), MINI_SYSTEM_PARAMS_MIN_SIZE - 1}) {
        sSystemParamsRecord untouched = defaults;
        EXPECT_FALSE(MergeMiniSystemParams(golden.substr(0, size), untouched)) << size;
        EXPECT_TRUE(SameBytes(&untouched, &defaults, sizeof(defaults))) << size;
        EXPECT_EQ(untouched.versionNumber, SYSTEM_PARAMS_VERSION_NOT_SET);
    }
}

TEST(MiniAudioKeyLayout, WholeAndShortFiles)
{
    std::string golden = Fixture("MiniAudioKey.bin");
    ASSERT_EQ(golden.size(), sizeof(sAudioKeyBlock));
    // Every byte of the fixture differs, so a field read from the wrong place shows.
    sAudioKeyBlock block = DecodeMiniAudioKey(golden);
    // The offsets are 0 for the 8-byte head, 8 for the 32-byte key, 40 for the key id, 42 for its
    // length and 54 for the encryption mark.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.head), 8), golden.substr(0, 8));
    EXPECT_EQ(std::string(block.audioKey, AUDIO_KEY_SIZE), golden.substr(8, 32));
    EXPECT_EQ(std::memcmp(&block.keyIdNet, golden.data() + 40, 2), 0);
    EXPECT_EQ(std::memcmp(&block.keyLengthNet, golden.data() + 42, 2), 0);
    EXPECT_EQ(block.encrypted, BYTE(golden[54]));
    // Encoding again also covers the bytes that have no check of their own above.
    EXPECT_EQ(EncodeMiniAudioKey(block), golden);

    sAudioKeyBlock made{};
    std::memcpy(made.audioKey, "0123456789abcdef0123456789ABCDEF", AUDIO_KEY_SIZE);
    made.keyIdNet = 0x0201;  // as held: bytes 01 02
    made.encrypted = 1;
    std::string written = EncodeMiniAudioKey(made);
    // The block is written at its full 60 bytes, with the fields that were not set as zeros.
    ASSERT_EQ(written.size(), 60u);
    EXPECT_EQ(written.substr(8, 32), "0123456789abcdef0123456789ABCDEF");
    EXPECT_EQ(written.substr(40, 2), std::string("\x01\x02", 2));
    EXPECT_EQ(written[54], '\x01');
    EXPECT_EQ(written.substr(0, 8), std::string(8, '\0'));

    // Ten bytes cover the head and the first two bytes of the key. What is there is kept, and the
    // other 50 bytes become zero.
    sAudioKeyBlock shortBlock = DecodeMiniAudioKey(golden.substr(0, 10));
    std::string bytes = EncodeMiniAudioKey(shortBlock);
    EXPECT_EQ(bytes.substr(0, 10), golden.substr(0, 10));
    EXPECT_EQ(bytes.substr(10), std::string(50, '\0'));
    EXPECT_EQ(EncodeMiniAudioKey(DecodeMiniAudioKey("")), std::string(60, '\0'));
}

// ---- PermissionsData.bin

TEST(PermissionsFileLayout, WholeTablesOnly)
{
    std::string golden = Fixture("PermissionsData.bin");
    ASSERT_EQ(golden.size(), PERMISSIONS_FILE_SIZE);
    BYTE table[PERMISSIONS_FILE_SIZE] = {};
    ASSERT_TRUE(DecodePermissionsFile(golden, table));
    EXPECT_EQ(EncodePermissionsFile(table), golden);

    // One right set at a time: file byte i is table entry i, both ways, so a shifted entry shows.
    for (std::size_t position : {std::size_t(0), std::size_t(1), std::size_t(170), PERMISSIONS_FILE_SIZE - 1}) {
        // Adds the position to the message of a failure in this round.
        SCOPED_TRACE(position);
        std::string one(PERMISSIONS_FILE_SIZE, '\0');
        one[position] = '\x01';
        BYTE decoded[PERMISSIONS_FILE_SIZE];
        // Filled with 7, a value that the file does not contain, so an entry the decoder leaves
        // out shows up.
        std::memset(decoded, 7, sizeof(decoded));
        ASSERT_TRUE(DecodePermissionsFile(one, decoded));
        for (std::size_t i = 0; i < PERMISSIONS_FILE_SIZE; ++i)
            ASSERT_EQ(decoded[i], i == position ? 1 : 0) << "entry " << i;
        BYTE single[PERMISSIONS_FILE_SIZE] = {};
        single[position] = 1;
        EXPECT_EQ(EncodePermissionsFile(single), one);
    }

    // Bytes beyond the table are not part of it: the table is still the operator's.
    BYTE longer[PERMISSIONS_FILE_SIZE] = {};
    // The longer file is accepted, and encoding the table gives the original bytes without the
    // extra ones.
    ASSERT_TRUE(DecodePermissionsFile(golden + "extra", longer));
    EXPECT_EQ(EncodePermissionsFile(longer), golden);

    const std::string refused[] = {"", golden.substr(0, 341)};
    for (const std::string& bytes : refused) {
        BYTE kept[PERMISSIONS_FILE_SIZE];
        // Filled with 1 so that a refused file that still cleared or wrote the table would be
        // noticed.
        std::memset(kept, 1, sizeof(kept));
        EXPECT_FALSE(DecodePermissionsFile(bytes, kept)) << bytes.size();
        EXPECT_EQ(kept[0], 1);
        EXPECT_EQ(kept[100], 1);
    }
}

// ---- MapPreference.txt

TEST(MapPreferenceLayout, WriteMatchesGoldenAndReadsBack)
{
    sResourceTerritory filter{Stored16(0x11), Stored16(0x22), Stored16(0x33), Stored16(0x44)};
    // The order is upper left latitude and longitude, then lower right latitude and longitude, the
    // same as in the bounds further below.
    const double area[4] = {32.5, -96.25, 30.0, -95.0};
    EXPECT_EQ(FormatMapPreference(true, filter, true, area), Fixture("MapPreference.txt"));

    MapPreference read = ParseMapPreference(Fixture("MapPreference.txt"));
    ASSERT_TRUE(read.territoryValid);
    EXPECT_TRUE(SameBytes(&read.territory, &filter, sizeof(filter)));
    ASSERT_TRUE(read.areaValid);
    // Exact comparison works because these values are exact in binary and need no more than six
    // decimals in the text.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(read.area[i], area[i]);

    // Each flag switches its line to zeros, whatever the filter and the area hold; the file still
    // has both lines.
    EXPECT_EQ(FormatMapPreference(false, filter, false, area), "0,0,0,0\r\n0.000000,0.000000,0.000000,0.000000\r\n");
}

TEST(MapPreferenceLayout, IncompleteLinesAndBounds)
{
    // The two lines are judged apart: three ids are too few, yet the complete area behind them
    // counts.
    MapPreference read = ParseMapPreference("1,2,3\n10.5,-90,11,-89\n");
    EXPECT_FALSE(read.territoryValid);
    EXPECT_TRUE(read.areaValid);
    // An empty first line costs the area too, although its own line is complete.
    read = ParseMapPreference("\n10.5,-90,11,-89\n");
    EXPECT_FALSE(read.territoryValid);
    EXPECT_FALSE(read.areaValid);
    // The reverse case: the territory stands and the area lacks its fourth number.
    read = ParseMapPreference("1,2,3,4\n10.5,-90,11\n");
    EXPECT_TRUE(read.territoryValid);
    EXPECT_FALSE(read.areaValid);

    MapBounds bounds{36.5, -106.625, 25.875, -93.5};
    struct Case {
        double area[4];
        bool inside;
    };
    // Each failing row moves one value over one edge: 36.6 is above 36.5, 25.8 below 25.875,
    // -106.7 west of -106.625 and -93.4 east of -93.5.
    const Case cases[] = {
        {{32.5, -96.25, 30.0, -95.0}, true},
        {{36.5, -106.625, 25.875, -93.5}, true},  // bounds included
        {{36.6, -96.25, 30.0, -95.0}, false},
        {{32.5, -96.25, 25.8, -95.0}, false},
        {{32.5, -106.7, 30.0, -95.0}, false},
        {{32.5, -96.25, 30.0, -93.4}, false},
        // NaN fails every comparison: it is outside, as are the infinities.
        {{std::nan(""), -96.25, 30.0, -95.0}, false},
        {{32.5, -96.25, 30.0, std::nan("")}, false},
        {{32.5, -HUGE_VAL, 30.0, -95.0}, false},
        {{HUGE_VAL, -96.25, 30.0, -95.0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsMapAreaInBounds(c.area, bounds), c.inside) << c.area[0] << "," << c.area[1];
}

}  // namespace
