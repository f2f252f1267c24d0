/*
 * Checks the message that is built from a unit's configuration record by comparing it with a byte
 * image written out by hand and by reading single entries back. Each test alters a copy of the
 * sample record, passes it to BuildOMCDeviceRecord with a lookup that turns the PSAP name into an
 * id, and examines the filled structure. The message is a 407-byte fixed part followed by 144-byte
 * entries: the ports that are on, in port order, then the workstation if present.
 */
#include "config/OMCDeviceRecord.h"

#include "config/ConfigSamples.h"
#include "platform/Format.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

// The sample record with only port 2 (index 1) on, and the workstation present.
DBConfigUpdate OnePortAndWorkstation()
{
    DBConfigUpdate record = SampleRecord();
    for (int k = 0; k < GU_RADIO_PORTS_NUM; ++k)
        record.radioPorts[k].portOn = (k == 1) ? 1 : 0;
    return record;
}

// The id is returned in network order because the builder stores it unswapped: 0x0ABC must appear
// as bytes 0A BC. An unknown name gives 0xFFFF.
WORD PsapLookup(const std::string& name)
{
    return name == "North PSAP" ? htons(0x0ABC) : WORD(0xFFFF);
}

TEST(BuildOMCDeviceRecord, FixedPartAndEntriesInPortOrderThenTheWorkstation)
{
    DBConfigUpdate record = OnePortAndWorkstation();
    // The 0xEE filling exposes bytes the builder leaves untouched: the image expects zeros
    // wherever no value belongs. Only the header and the request time, set next, must survive the
    // build.
    sAddDeviceRecord omc = FilledWith<sAddDeviceRecord>(0xEE);
    std::memset(omc.msgHeader, 0x08, sizeof omc.msgHeader);
    omc.requestTime = 0x09090909;
    std::vector<std::string> looked;
    BuildOMCDeviceRecord(omc, record, [&](const std::string& name) {
        looked.push_back(name);
        return PsapLookup(name);
    });

    const std::vector<std::uint8_t> unit = SampleRecordBytes().bytes();
    auto unitBytes = [&](std::size_t from, std::size_t count) {
        return std::vector<std::uint8_t>(unit.begin() + from, unit.begin() + from + count);
    };
    // 1703 is 407 + 9 * 144, room for eight ports and the workstation. Unused entries are expected
    // as zeros.
    GoldenBytes g(1703);
    g.Fill(0, 1703, 0);
    g.Fill(0, 8, 0x08).U8(8, 0).Fill(9, 4, 0x09).U16BE(13, 0x1234);
    g.Text(15, 24, "10.9.9.9").Text(39, 24, "10.9.9.9").Text(63, 24, "10.8.8.8").Text(87, 24, "10.7.7.7");
    g.U32BE(111, 0x0A080801).F64LE(115, 31.25).F64LE(123, 35.5).U32BE(131, 0xC0A8000A);
    g.U16BE(135, 0x0ABC).U16BE(137, 0x0C01).U16BE(139, 0x0D01).Raw(141, {0xFF, 0xFF});
    // The 263 bytes copied from offset 143 end at 405, just before the entry count at 406.
    g.Bytes(143, unitBytes(104, 263)).U8(406, 2);

    // Port records in the unit image start at 571 and are 144 bytes apart, so index 1 starts at
    // 715.
    const std::size_t port = 571 + 144 * 1;
    std::size_t e = 407;
    g.U8(e, 0).Bytes(e + 1, unitBytes(port + 1, 2)).Text(e + 3, 20, "Port 1 name");
    g.Bytes(e + 23, unitBytes(port + 36, 84)).U8(e + 107, 1).U8(e + 110, 0xFF);
    g.Bytes(e + 111, unitBytes(port + 24, 12)).U8(e + 143, 0);

    e = 407 + 144;
    g.U8(e, 1).U16BE(e + 1, 0x0999).Text(e + 3, 20, "WS name").Bytes(e + 23, unitBytes(417 + 43, 84));
    g.U8(e + 107, 1).Text(e + 123, 20, "5550100").U8(e + 143, 0);

    EXPECT_TRUE(SameBytes(g.bytes(), BytesOf(omc)));
    EXPECT_EQ(looked, std::vector<std::string>{"North PSAP"});
    // Only the entries in use are sent: 407 + 2 * 144 = 695 bytes, not the whole structure.
    EXPECT_EQ(AddDeviceRecordSendLength(omc.entriesNum), 407u + 144u * 2);
}

TEST(BuildOMCDeviceRecord, EntryCountFollowsThePortsThatAreOn)
{
    struct Case {
        std::uint8_t portsOnMask;
        bool workstation;
        int entries;
    };
    for (Case c :
         {Case{0x00, false, 0}, Case{0x00, true, 1}, Case{0xFF, false, 8}, Case{0xFF, true, 9}, Case{0x81, true, 3}}) {
        SCOPED_TRACE(::testing::Message() << int(c.portsOnMask) << "/" << c.workstation);
        DBConfigUpdate record = SampleRecord();
        for (int k = 0; k < GU_RADIO_PORTS_NUM; ++k)
            record.radioPorts[k].portOn = (c.portsOnMask >> k) & 1;
        record.workstation.wsOn = c.workstation ? 1 : 0;
        sAddDeviceRecord omc = FilledWith<sAddDeviceRecord>(0);
        BuildOMCDeviceRecord(omc, record, PsapLookup);
        EXPECT_EQ(omc.entriesNum, c.entries);
        int expectedPort = 0;
        for (int i = 0; i < c.entries; ++i) {
            if (c.workstation && i == c.entries - 1) {
                EXPECT_EQ(omc.entries[i].kind, DEVICE_ENTRY_WS);
                continue;
            }
            // Skips ports that are off. With mask 0x81 the entries must carry ids 0x0100 and
            // 0x0107, followed by the workstation.
            while (!((c.portsOnMask >> expectedPort) & 1))
                ++expectedPort;
            EXPECT_EQ(omc.entries[i].kind, DEVICE_ENTRY_RADIO);
            EXPECT_EQ(ntohs(omc.entries[i].resourceIdNet), 0x0100 + expectedPort);
            ++expectedPort;
        }
    }
}

TEST(BuildOMCDeviceRecord, TextsAreReadWithinTheirFields)
{
    DBConfigUpdate record = OnePortAndWorkstation();
    std::memset(record.psapName, 'P', sizeof record.psapName);  // no terminator
    std::memset(record.radioPorts[1].name, 'N', sizeof record.radioPorts[1].name);
    std::memset(record.workstation.sipPhone, '9', sizeof record.workstation.sipPhone);
    std::string looked;
    sAddDeviceRecord omc = FilledWith<sAddDeviceRecord>(0);
    BuildOMCDeviceRecord(omc, record, [&](const std::string& name) {
        looked = name;
        return WORD(0xFFFF);
    });
    // The lookup gets all 20 characters of the unterminated field, while the copied texts below
    // are cut to 19 to leave room for the terminator.
    EXPECT_EQ(looked, std::string(20, 'P'));
    EXPECT_EQ(TextFromField(omc.entries[0].name, 20), std::string(19, 'N'));
    EXPECT_EQ(omc.entries[0].name[19], '\0');
    EXPECT_EQ(TextFromField(omc.entries[1].sipPhone, 20), std::string(19, '9'));
    // The unary plus makes a temporary value, since EXPECT_EQ binds references and this 16-bit
    // field lies at an odd offset.
    EXPECT_EQ(+omc.territory.psapIdNet, 0xFFFF);
}

}  // namespace
