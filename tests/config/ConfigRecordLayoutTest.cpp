// Byte images of the unit configuration blocks, and the port classes and the rebuilding of the
// programmable-buttons block from the older button data.
#include "config/GuRadioBtnsDescr.h"
#include "config/RadioDBConfigData.h"
#include "database/DBConfigUpdate.h"

#include "config/ConfigSamples.h"
#include "platform/Format.h"
#include "support/LogCapture.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

// The struct is filled through its fields and compared with bytes placed at literal offsets, so a
// moved field, changed padding or missing byte swap shows up as a difference.
TEST(ConfigRecordLayout, UnitRecordWithPortsWorkstationAndSystemParameters)
{
    EXPECT_TRUE(SameBytes(SampleRecordBytes().bytes(), BytesOf(SampleRecord())));
}

TEST(ConfigRecordLayout, RadioBlock)
{
    EXPECT_TRUE(SameBytes(SampleRadioBytes().bytes(), BytesOf(SampleRadio())));
}

TEST(ConfigRecordLayout, ButtonsBlock)
{
    EXPECT_TRUE(SameBytes(SampleButtonsBytes().bytes(), BytesOf(SampleButtons())));
}

// Port 5 has radioType 5, so the twelve bytes begin 5, 1, 1, 2, 3, 0xFF and end with six bytes of
// 0x30.
TEST(ConfigRecordLayout, PortRadioSettingsAreBytes24To35)
{
    DBConfigUpdate record = SampleRecord();
    sResourceRadioSettings settings = GetPortRadioSettings(record.radioPorts[5]);
    GoldenBytes port = SamplePortBytes(5);
    EXPECT_TRUE(
        SameBytes(std::vector<std::uint8_t>(port.bytes().begin() + 24, port.bytes().begin() + 36), BytesOf(settings)));
}

TEST(ConfigRecordLayout, FunctionToneWordLiesInsideTheAliasSpace)
{
    sFunctionTone tone;
    std::memset(&tone, 0, sizeof tone);
    CopyText(tone.freqAlias, sizeof tone.freqAlias, "fifteen-chars-x");
    SetFunctionToneWord(tone, htons(0x1234));
    GoldenBytes g(22);
    // The alias field starts at byte 1 and the word sits at 17. Fifteen characters fill bytes 1 to
    // 15 and the terminator 16, so 15 is the longest alias that the word does not overlap.
    g.Text(1, 21, "fifteen-chars-x").U16BE(17, 0x1234);
    EXPECT_TRUE(SameBytes(g.bytes(), BytesOf(tone)));
    EXPECT_EQ(ntohs(GetFunctionToneWord(tone)), 0x1234);
    // An alias of 15 characters survives the word unchanged.
    EXPECT_EQ(TextFromField(tone.freqAlias, sizeof tone.freqAlias), "fifteen-chars-x");
}

TEST(PortClasses, ProgrammableButtonAndTRCPorts)
{
    struct Case {
        BYTE on;
        BYTE radioType;
        BYTE protocol;
        bool progButtons;
        bool trc;
    };
    // Programmable buttons need portOn of exactly 1, radioType 1 or 2 and controlProtocol 1; TRC
    // needs portOn 1 and radioType 4 or 5, here with protocols 0 and 2.
    const Case cases[] = {
        {1, 1, 1, true, false},  {1, 2, 1, true, false},  {1, 2, 2, false, false},  // RALP: no buttons
        {1, 3, 1, false, false}, {0, 1, 1, false, false}, {2, 1, 1, false, false}, {1, 4, 0, false, true},
        {1, 5, 2, false, true},  {0, 4, 0, false, false}, {1, 6, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.on) << "/" << int(c.radioType) << "/" << int(c.protocol));
        DBConfigUpdate record;
        // Only port 6 is set and the other ports stay off, so the whole-record checks must give
        // the same answer as the check of that port.
        std::memset(&record, 0, sizeof record);
        record.radioPorts[6].portOn = c.on;
        record.radioPorts[6].radioType = c.radioType;
        record.radioPorts[6].controlProtocol = c.protocol;
        EXPECT_EQ(IsProgButtonsPort(record.radioPorts[6]), c.progButtons);
        EXPECT_EQ(IsTRCPort(record.radioPorts[6]), c.trc);
        EXPECT_EQ(HasProgButtonsPort(record), c.progButtons);
        EXPECT_EQ(HasTRCPort(record), c.trc);
    }
}

TEST(PrepareNewRadioButtonsStruct, RebuildsTheProgrammableButtonPortsFromTheOlderData)
{
    DBConfigUpdate record;
    std::memset(&record, 0, sizeof record);
    auto setPort = [&](int i, BYTE on, BYTE type, BYTE protocol) {
        record.radioPorts[i].portOn = on;
        record.radioPorts[i].radioType = type;
        record.radioPorts[i].controlProtocol = protocol;
    };
    setPort(0, 1, 1, 1);  // programmable buttons
    setPort(3, 1, 2, 1);  // programmable buttons
    setPort(4, 1, 2, 2);  // other protocol
    setPort(5, 0, 1, 1);  // off
    setPort(6, 1, 4, 0);  // TRC
    RadioDBConfigData radio = SampleRadio();
    // The 0xEE fill shows whether the function writes the entire block, with zeros in the unused
    // entries and buttons.
    sGuRadioBtnsDescr buttons = FilledWith<sGuRadioBtnsDescr>(0xEE);

    LogCapture log;
    PrepareNewRadioButtonsStruct(record, radio, buttons);

    // Button ids of the five copied slots and the expected bytes of each button.
    const std::uint8_t ids[5] = {6, 3, 4, 1, 2};
    GoldenBytes g(2754);
    g.Raw(0, {0x00, 0x02});
    const int ports[2] = {0, 3};
    // k counts the entries of the result and ports[k] is the source port: entries are packed, so
    // port 3 becomes the second entry, at 2 + 344 = 346.
    for (int k = 0; k < 2; ++k) {
        const std::size_t entry = 2 + 344 * k;
        g.U8(entry, static_cast<std::uint8_t>(ports[k])).U8(entry + 1, 5);
        for (int j = 0; j < 5; ++j) {
            const std::size_t b = entry + 2 + 19 * j;
            // Reads byte n of the older 13-byte button. Byte 2 is not carried over, bytes 8 and 9
            // of the new button are the constant 4, and byte 2 of the new one is 0 only for id 6.
            auto d = [&](int n) { return OldButtonByte(ports[k], j, n); };
            g.U8(b + 0, ids[j]).U8(b + 1, 1).U8(b + 2, ids[j] == 6 ? 0 : 1).U8(b + 3, 1);
            g.U8(b + 4, d(0)).U8(b + 5, d(1)).U8(b + 6, d(3)).U8(b + 7, d(4)).U8(b + 8, 4).U8(b + 9, 4);
            g.Raw(b + 10, {d(5), d(6), d(7), d(8)}).Raw(b + 14, {d(9), d(10), d(11), d(12)}).U8(b + 18, 0);
        }
    }
    EXPECT_TRUE(SameBytes(g.bytes(), BytesOf(buttons)));

    // Each of the two ports logs its slots 5 to 10 in ascending order before the next port starts.
    std::vector<std::string> expectedErrors;
    for (int k = 0; k < 2; ++k) {
        for (int j = 5; j <= 10; ++j)
            expectedErrors.push_back("PrepareNewRadioButtonsStruct - unknown oneBtnId - " + std::to_string(j));
    }
    EXPECT_EQ(log.Errors(), expectedErrors);
}

TEST(PrepareNewRadioButtonsStruct, NoProgrammableButtonPortGivesAnEmptyBlock)
{
    DBConfigUpdate record;
    std::memset(&record, 0, sizeof record);
    RadioDBConfigData radio = SampleRadio();
    sGuRadioBtnsDescr buttons = FilledWith<sGuRadioBtnsDescr>(0xEE);
    PrepareNewRadioButtonsStruct(record, radio, buttons);
    EXPECT_TRUE(SameBytes(GoldenBytes(2754).bytes(), BytesOf(buttons)));
}

}  // namespace
