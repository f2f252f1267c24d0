// The territory requests to the OMC: their exact bytes (written from the request layouts, not from the program's
// structures), the one-request-at-a-time refusal, the pre-shared key setting and the reply wait's time-out.
#include "OmcTestSupport.h"

#include "comm/ReplyEvents.h"
#include "comm/ReplyWaits.h"
#include "comm/TerritoryRequests.h"
#include "database/BaseRoutingTbl.h"
#include "platform/Registry.h"
#include "support/LogCapture.h"
#include "support/ScriptedMessageBoxes.h"

#include <cstring>
#include <gtest/gtest.h>
#include <thread>

namespace {

using omctest::Bytes;
using omctest::FixedText;
using omctest::PumpUntil;

std::string Raw(const BYTE* bytes, std::size_t size)
{
    return std::string(reinterpret_cast<const char*>(bytes), size);
}

// Low byte first whatever the machine's own order: Le16(0x1234) gives 34 12. The requests use this
// order for the sequence, while ids and addresses go high byte first through Be16 and Be32.
std::string Le16(unsigned value)
{
    return Bytes({static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF)});
}

std::string Be16(unsigned value)
{
    return Bytes({static_cast<int>((value >> 8) & 0xFF), static_cast<int>(value & 0xFF)});
}

// Joined from two Be16 halves, so 0x0A140000 gives 0A 14 00 00.
std::string Be32(unsigned long value)
{
    return Be16((value >> 16) & 0xFFFF) + Be16(value & 0xFFFF);
}

// Copies the eight bytes as the machine holds them, without a swap. The expected latitude and
// longitude are therefore in host order, although the ids in the same record are in network order.
std::string Double(double value)
{
    return std::string(reinterpret_cast<const char*>(&value), 8);
}

// Takes both ids in host order and stores them in network order. The braces zero the record first,
// so coordinates and bandwidth stay 0 unless a case sets them, and snprintf cuts a long name so
// that its terminator still fits.
sTerritoryHead Head(unsigned idHost, const char* name, unsigned parentHost = 0)
{
    sTerritoryHead head{};
    head.idNet = HostToNet16(static_cast<WORD>(idHost));
    std::snprintf(head.name, sizeof head.name, "%s", name);
    head.parentIdNet = HostToNet16(static_cast<WORD>(parentHost));
    return head;
}

// The 41-byte head as the layout gives it: id, name (20), parent, latitude, longitude, bandwidth.
std::string HeadBytes(unsigned idHost, const char* name, unsigned parentHost, double latitude = 0, double longitude = 0,
                      int bandwidth = 0)
{
    return Be16(idHost) + FixedText(name, 20) + Be16(parentHost) + Double(latitude) + Double(longitude) +
           Bytes({bandwidth});
}

TEST(TerritoryRequestBytes, EachOperationCodeGoesOutInTheFiftyFourByteRequest)
{
    struct Case {
        const char* what;
        BYTE code;
        sTerritoryHead head;
        BYTE extra;
        std::string recordBytes;  // bytes 12 to 52
        // Kept apart from the record because adding a PSAP overwrites it: the head's bandwidth is
        // 0 there, the extra argument is 4, and 4 goes out. For the modify case the extra argument
        // is 0 and the head's own 7 stays.
        int byte52;
    };
    sTerritoryHead psap = Head(0x0305, "Harbour", 0x0B);
    psap.latitude = 40.25;
    psap.longitude = -73.5;
    const Case cases[] = {
        {"add PSAP: the bandwidth in units of 64 over byte 52", TERR_ADD_PSAP, psap, 4,
         HeadBytes(0x0305, "Harbour", 0x0B, 40.25, -73.5, 0), 4},
        {"remove PSAP", TERR_REMOVE_PSAP, Head(0x0305, "Harbour", 0x0B), 0, HeadBytes(0x0305, "Harbour", 0x0B), 0},
        {"modify PSAP keeps its stored bandwidth", TERR_MODIFY_PSAP,
         [] {
             sTerritoryHead h = Head(0x0305, "Dock", 0x0B);
             h.bandwidth = 7;
             return h;
         }(),
         0, HeadBytes(0x0305, "Dock", 0x0B, 0, 0, 7), 7},
        {"add county", TERR_ADD_COUNTY, Head(0, "North", 1), 0, HeadBytes(0, "North", 1), 0},
        {"remove county", TERR_REMOVE_COUNTY, Head(11, "Lake", 1), 0, HeadBytes(11, "Lake", 1), 0},
        {"modify county", TERR_MODIFY_COUNTY, Head(11, "Lake-2", 1), 0, HeadBytes(11, "Lake-2", 1), 0},
        {"remove region", TERR_REMOVE_REGION, Head(1, "North Region"), 0, HeadBytes(1, "North Region", 0), 0},
        {"modify region, a 19-character name", TERR_MODIFY_REGION, Head(2, "ABCDEFGHIJKLMNOPQRS"), 0,
         HeadBytes(2, "ABCDEFGHIJKLMNOPQRS", 0), 0},
    };
    for (const Case& c : cases) {
        BYTE message[TERRITORY_REQUEST_SIZE];
        BuildTerritoryRequest(c.code, c.head, c.extra, 0x1234, message);
        // Six header bytes, two of sequence and four zeros make 12. The first 40 record bytes fill
        // 12 to 51, byte 52 comes from the case and byte 53 is zero, 54 in all. The record's 41st
        // byte is cut off because byte52 takes its place.
        std::string expected = Bytes({15, c.code, 3, 0, 0, 0}) + Le16(0x1234) + std::string(4, '\0') +
                               c.recordBytes.substr(0, 40) + Bytes({c.byte52, 0});
        ASSERT_EQ(expected.size(), 54u);
        EXPECT_EQ(Raw(message, sizeof message), expected) << c.what;
    }
}

TEST(TerritoryRequestBytes, TheSequenceIsTheTimesLowSixteenBitsAndNeverZero)
{
    EXPECT_EQ(TerritorySequenceFor(0x5F3A1234), 0x1234);
    // The largest low half passes unchanged. Only a low half of 0 is replaced, by 1, so a sequence
    // of 1 can stem from a time ending in 0000 or in 0001.
    EXPECT_EQ(TerritorySequenceFor(0x5F3AFFFF), 0xFFFF);
    EXPECT_EQ(TerritorySequenceFor(0x5F3A0000), 1) << "0 would mark nothing as pending";
    EXPECT_EQ(TerritorySequenceFor(0), 1);
}

TEST(TerritoryRequestBytes, AddRegionRequestWithAndWithoutKeyExchange)
{
    AddRegionValues values;
    values.name = "Coast";
    values.sipProxyText = "10.1.2.3";
    values.firewallIpHost = 0xC0A80101;
    values.keyExchange = TRUE;
    values.networkAddressHost = 0x0A140000;
    values.prefixLength = 16;
    BYTE message[ADD_REGION_REQUEST_SIZE];
    BuildAddRegionRequest(values, 9, 0x0102, "abcdefghij", message);
    // Field offsets follow from the sizes added up: the first name starts at 11, the region id at
    // 31, the SIP proxy text at 35, the firewall address at 59, the key at 63, the network address
    // at 101, the prefix length at 105, the key exchange flag at 106 and the second name at 107.
    // The 128 zeros after it end at 259.
    std::string expected = Bytes({15, 9, 3, 0, 0, 0}) + Le16(0x0102) + Bytes({0}) + Be16(0) + FixedText("Coast", 20) +
                           Be16(9) + Be16(0) + FixedText("10.1.2.3", 24) + Be32(0xC0A80101) +
                           FixedText("abcdefghij", 20) + std::string(16, '\0') + std::string(2, '\0') +
                           Be32(0x0A140000) + Bytes({16, 1}) + FixedText("Coast", 24) + std::string(128, '\0');
    ASSERT_EQ(expected.size(), 259u);
    EXPECT_EQ(Raw(message, sizeof message), expected);

    // The network address and prefix length keep their values and the buffer still holds the first
    // request. Bytes 101 to 106 can be zero only if the builder writes zeros there itself when key
    // exchange is off.
    values.keyExchange = FALSE;
    values.sipProxyText.clear();
    values.firewallIpHost = 0;
    BuildAddRegionRequest(values, 9, 0x0102, "abcdefghij", message);
    EXPECT_EQ(Raw(message + 35, 24), FixedText("0.0.0.0", 24)) << "no SIP proxy";
    EXPECT_EQ(Raw(message + 59, 4), std::string(4, '\0'));
    EXPECT_EQ(Raw(message + 101, 6), std::string(6, '\0')) << "key exchange off: zeros in 101 to 106";
}

TEST(TerritoryRequestBytes, MoveCountyRequestCarriesTheMoveNumberTheCountyAndItsOldRegion)
{
    sTerritoryHead county = Head(11, "Lake", 2);  // parent: the new region
    BYTE message[MOVE_COUNTY_REQUEST_SIZE];
    DWORD number = 0x5F3A1234;
    BuildMoveCountyRequest(county, HostToNet16(1), number, message);
    // The move number sits at offset 24 in the machine's byte order, unlike the ids. The sequence
    // place at 6 and 7 stays zero here. The head at 32 names the new region 2 as parent, and the
    // old region 1 follows at 73, so the message tells both ends of the move.
    std::string expected = Bytes({15, 22, 3, 0, 0, 0, 0, 0}) + std::string(16, '\0') +
                           std::string(reinterpret_cast<const char*>(&number), 4) + std::string(4, '\0') +
                           HeadBytes(11, "Lake", 2) + Be16(1) + Bytes({0});
    ASSERT_EQ(expected.size(), 76u);
    EXPECT_EQ(Raw(message, sizeof message), expected);
}

class TerritoryPendingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetOmcMainWindow(m_window.GetSafeHwnd());
        SetTerrConfigReplySeqNum(0);
    }
    // The waits are stopped while the window and its link still exist, since a wait that times out
    // has its box shown through the GUI thread. The number, the divisor and the key setting are
    // reset because they live outside the fixture and would carry over into the next test.
    void TearDown() override
    {
        StopReplyWaits(5000);
        SetReplyWaitDivisor(1);
        SetTerrConfigReplySeqNum(0);
        ResetOmcMainWindowLink();
        AppWriteProfileString(PRE_SHARED_KEY_SECTION, PRE_SHARED_KEY_ENTRY, "");
        m_window.DestroyWindow();
    }
    omctest::RecordingWindow m_window;
};

TEST_F(TerritoryPendingTest, ARequestWhileAnotherWaitsIsRefusedWithItsBoxAndChangesNothing)
{
    ScriptedMessageBoxes boxes;
    AppWriteProfileString(PRE_SHARED_KEY_SECTION, PRE_SHARED_KEY_ENTRY, "abcdefghij");
    SetTerrRequest("Add county", "North");
    // A nonzero number is what marks a request as pending; nothing was sent and no wait runs. The
    // three send functions must refuse on this number alone.
    SetTerrConfigReplySeqNum(77);
    struct Case {
        const char* what;
        std::function<BOOL()> send;
        const char* text;
    };
    const Case cases[] = {
        {"territory request",
         [] { return SendAddModifyTerrConfigMsgToOmc(TERR_ADD_COUNTY, Head(0, "South", 1), "Add county", 0); },
         "Waiting for OMC server reply - please try later"},
        {"move county",
         [] { return SendMoveTerrConfMsgToOmc(TERR_MOVE_COUNTY, Head(11, "Lake", 2), "Move county", HostToNet16(1)); },
         "Waiting for OMC server reply - please try later!"},
        {"add region",
         [] {
             AddRegionValues values;
             values.name = "Coast";
             return SendAddRegionRequestToOmc(values);
         },
         "Waiting for OMC server reply - please try later"},
    };
    for (const Case& c : cases) {
        boxes.Clear();
        // TRUE comes back for a refused request too, so a caller cannot take it as a sign that
        // something was sent.
        EXPECT_TRUE(c.send()) << c.what;
        ASSERT_EQ(boxes.Count(), 1u) << c.what;
        EXPECT_EQ(boxes.Last().request.text, c.text) << c.what;
        EXPECT_EQ(boxes.Last().Buttons(), static_cast<UINT>(MB_OK)) << c.what;
        EXPECT_EQ(GetTerrConfigReplySeqNum(), 77u) << c.what;
        EXPECT_EQ(GetTerrRequestName(), "North") << c.what << ": the pending request's name is kept";
    }
}

TEST_F(TerritoryPendingTest, AddRegionWithoutAPreSharedKeySettingIsRefusedAndSendsNothing)
{
    ScriptedMessageBoxes boxes;
    LogCapture log;
    // Apart from the first, the keys are one of five letters, one of ten capitals and one of nine
    // small letters with a digit. Each must be turned down, so length alone does not make a key
    // valid.
    for (const char* key : {"", "short", "ABCDEFGHIJ", "abcdefghi1"}) {
        AppWriteProfileString(PRE_SHARED_KEY_SECTION, PRE_SHARED_KEY_ENTRY, key);
        boxes.Clear();
        AddRegionValues values;
        values.name = "Coast";
        EXPECT_TRUE(SendAddRegionRequestToOmc(values)) << key;
        ASSERT_EQ(boxes.Count(), 1u) << key;
        EXPECT_EQ(boxes.Last().request.caption, "Add Region");
        EXPECT_NE(boxes.Last().request.text.find("pre-shared key of new regional sites is not set"), std::string::npos);
        EXPECT_EQ(boxes.Last().Icon(), static_cast<UINT>(MB_ICONSTOP));
        // The number would be nonzero if a request had become pending.
        EXPECT_EQ(GetTerrConfigReplySeqNum(), 0u) << key;
    }
    // The capture covers all the rounds: a refused key must not be written to the log.
    EXPECT_FALSE(log.Has("ABCDEFGHIJ"));
}

TEST_F(TerritoryPendingTest, ATimedOutWaitClearsItsNumberAndTheGuiThreadShowsTheBox)
{
    ScriptedMessageBoxes boxes;
    SetReplyWaitDivisor(10);
    SetTerrRequest("Add county", "North");
    SetTerrConfigReplySeqNum(0x4321);
    // An event left signalled by earlier work would end the wait at once, and no time-out would
    // follow.
    ResetEvent(g_hTerritoryConfigReplyEvent);
    ASSERT_TRUE(StartTerrConfigReplyWait(0x4321));
    // The box needs this thread to pump messages, so a plain sleep here would never see it.
    ASSERT_TRUE(PumpUntil([&] { return boxes.Count() == 1; }, 3000));
    EXPECT_EQ(GetTerrConfigReplySeqNum(), 0u);
    RecordedMessageBox box = boxes.Last();
    EXPECT_EQ(box.request.text, "Can't add county North");
    EXPECT_EQ(box.request.caption, "Add county");
    EXPECT_EQ(box.Icon(), static_cast<UINT>(MB_ICONSTOP));
    EXPECT_TRUE(box.onGuiThread);
    EXPECT_TRUE(StopReplyWaits(1000)) << "the wait thread ended without waiting for the box";
}

TEST_F(TerritoryPendingTest, AReplyInTimeEndsTheWaitWithoutABoxAndALaterRequestKeepsItsNumber)
{
    ScriptedMessageBoxes boxes;
    SetReplyWaitDivisor(10);
    SetTerrRequest("Remove PSAP", "Harbour");
    SetTerrConfigReplySeqNum(5);
    ResetEvent(g_hTerritoryConfigReplyEvent);
    ASSERT_TRUE(StartTerrConfigReplyWait(5));
    // The number is cleared before the event is set, so the woken wait finds nothing pending any
    // more.
    SetTerrConfigReplySeqNum(0);
    SetEvent(g_hTerritoryConfigReplyEvent);
    // Pumping gives a wrongly raised box the chance to appear; without it a count of 0 would prove
    // little.
    omctest::PumpFor(800);
    EXPECT_EQ(boxes.Count(), 0u);

    // A wait that times out after a newer request became pending leaves the newer number alone.
    SetTerrConfigReplySeqNum(9);
    // Called directly with the old number 5 while 9 is pending. The number is cleared only when it
    // equals the one that timed out, yet the box for the old request is still shown.
    TerrConfigReplyTimedOut(5);
    EXPECT_EQ(GetTerrConfigReplySeqNum(), 9u);
    ASSERT_TRUE(PumpUntil([&] { return boxes.Count() == 1; }, 2000));
}

TEST(TerritoryRequestNames, MoveNumbersAreNewEachTimeAndNeverZero)
{
    SetMoveCountySeqNum();
    DWORD first = GetMoveCountySeqNum();
    // The second call follows at once, so a number taken only from a clock of whole seconds would
    // usually repeat and fail here.
    SetMoveCountySeqNum();
    DWORD second = GetMoveCountySeqNum();
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, first);
}

}  // namespace
