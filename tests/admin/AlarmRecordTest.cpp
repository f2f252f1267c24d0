/*
 * Checks how one received alarm record becomes the texts of a list row, and how many records a
 * history packet is taken to hold. An Alarm is turned into a wire record by alarms::AsRecord and
 * decoded by DecodeAlarmRecord, which fills a row and returns the DWORD a list keeps as item data.
 * The receiver's clock and the routing table are arguments, so the tests need neither a window nor
 * the real time.
 */
#include "AlarmBytes.h"
#include "database/TerritoryFixture.h"

#include "admin/AlarmRecord.h"
#include "admin/AlarmsListCtrl.h"
#include "database/RoutingTblIterator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

namespace {

using alarms::Alarm;

// Fixed clock handed in as the receiver's time, so the expected texts do not depend on when the
// test runs.
constexpr time_t kNow = 1800000000;

TEST(AlarmRecordTest, DecodesEveryFieldIntoTheRowTexts)
{
    struct Case {
        const char* name;
        Alarm alarm;
        const char* alarmName;
        const char* level;
        const char* type;
        int image;
        const char* description;
    };
    const std::string full(200, 'x');
    // An alarm starts with code, resource type and level, so {38, 0, 2} is code 38, GU,
    // Notification. The level picks the image, except that codes 65 and 66 show the emergency
    // image. An unknown level overrides both: {65, 0, 4} gives the question image although its
    // code is an emergency.
    const Case cases[] = {
        {"known code, level and type",
         {38, 0, 2},
         "Gateway Unit Added",
         "Notification",
         "GU",
         ALARM_IMAGE_INFORMATION,
         "N/A"},
        {"last known code and type",
         {105, 6, 0},
         "VELDRAN system has been configured",
         "Error",
         "WMS",
         ALARM_IMAGE_ERROR,
         "N/A"},
        {"unknown code",
         {106, 1, 1},
         "Unknown system alarm (106)",
         "Warning",
         "Resource (radio or dispatch)",
         ALARM_IMAGE_WARNING,
         "N/A"},
        {"unknown type", {38, 9, 1}, "Gateway Unit Added", "Warning", "Unknown-9", ALARM_IMAGE_WARNING, "N/A"},
        {"unknown level: question image",
         {38, 0, 5},
         "Gateway Unit Added",
         "Unknown-5",
         "GU",
         ALARM_IMAGE_UNKNOWN,
         "N/A"},
        {"emergency with a known level",
         {65, 0, 0},
         "Emergency started on radio net",
         "Error",
         "GU",
         ALARM_IMAGE_EMERGENCY,
         "N/A"},
        {"emergency stopped", {66, 0, 2}, "Emergency stopped", "Notification", "GU", ALARM_IMAGE_EMERGENCY, "N/A"},
        {"emergency with an unknown level",
         {65, 0, 4},
         "Emergency started on radio net",
         "Unknown-4",
         "GU",
         ALARM_IMAGE_UNKNOWN,
         "N/A"},
        {"description shown",
         {38, 0, 2, 1, 0, 0, "unit 5 added"},
         "Gateway Unit Added",
         "Notification",
         "GU",
         ALARM_IMAGE_INFORMATION,
         "unit 5 added"},
        {"length 0 hides filled bytes",
         {38, 0, 2, 1, 0, 0, "ignored", 0},
         "Gateway Unit Added",
         "Notification",
         "GU",
         ALARM_IMAGE_INFORMATION,
         "N/A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sAlarmListRow row;
        sAlarmRecord record = alarms::AsRecord(c.alarm);
        // With no routing table the code, level, type and description must still decode.
        DWORD data = DecodeAlarmRecord(record, kNow, nullptr, row);
        EXPECT_STREQ(row.alarmName, c.alarmName);
        EXPECT_STREQ(row.level, c.level);
        EXPECT_STREQ(row.resourceType, c.type);
        EXPECT_EQ(row.image, c.image);
        EXPECT_STREQ(row.description, c.description);
        EXPECT_EQ(AlarmCodeOfItemData(data), c.alarm.code);
    }

    sAlarmListRow row;
    // The text is 200 characters long and 199 come back, so the row gives up the last one to stay
    // terminated.
    Alarm unterminated{38, 0, 2, 1, 0, 0, full};
    DecodeAlarmRecord(alarms::AsRecord(unterminated), kNow, nullptr, row);
    EXPECT_EQ(std::string(row.description), std::string(199, 'x'));
}

TEST(AlarmRecordTest, TimeNowIsTheReceiversClockAndOtherTimesAreLocalCTime)
{
    sAlarmListRow row;
    // A time of 0xFFFFFFFF stands for "now" and is replaced by the clock passed in; the second
    // record has a real time and must ignore that clock.
    DecodeAlarmRecord(alarms::AsRecord({38, 0, 2, 0xFFFFFFFF}), kNow, nullptr, row);
    EXPECT_EQ(std::string(row.time), CTimeText(kNow));
    DecodeAlarmRecord(alarms::AsRecord({38, 0, 2, 1700000000}), kNow, nullptr, row);
    time_t when = 1700000000;
    std::string expected = std::ctime(&when);
    // ctime ends its text with a newline, which the row does not carry. That leaves 24 characters.
    expected.pop_back();
    EXPECT_EQ(std::string(row.time), expected);
    EXPECT_EQ(std::strlen(row.time), 24u);
}

TEST(AlarmRecordTest, UnitAndResourceNamesComeFromTheSystemDatabase)
{
    CRoutingTblIterator db;
    fixture::BuildTerritory(db);
    sAlarmListRow row;

    // The item data holds the code in the upper 16 bits and the unit id in the lower 16. Code 62
    // gives 62 << 16 = 4063232, to which the unit's two bytes are added unswapped.
    DWORD data = DecodeAlarmRecord(alarms::AsRecord({62, 0, 0, 1, 2, fixture::kRadio9}), kNow, &db, row);
    EXPECT_STREQ(row.guId, "2");
    EXPECT_STREQ(row.guIp, "127.4.0.2");
    EXPECT_STREQ(row.resourceName, "Radio9");
    // The unit id keeps the byte order it was received in.
    EXPECT_EQ(data, (62u << 16) | HostToNet16(2));

    // Unit 0 and resource 0 name nothing, so the row says N/A even though a routing table is at
    // hand.
    DecodeAlarmRecord(alarms::AsRecord({62, 0, 0, 1, 0, 0}), kNow, &db, row);
    EXPECT_STREQ(row.guId, "N/A");
    EXPECT_STREQ(row.guIp, "N/A");
    EXPECT_STREQ(row.resourceName, "N/A");
}

TEST(AlarmRecordTest, PacketCountIsClampedToTheRecordsTheMessageHolds)
{
    struct Case {
        const char* name;
        int records;      // records the message carries
        int count;        // count written at offset 31
        std::size_t cut;  // bytes cut from the end
        int expected;
    };
    const Case cases[] = {
        {"count as carried", 3, 3, 0, 3},
        {"count beyond the records", 2, 40, 0, 2},
        {"a record cut short is not read", 2, 2, 1, 1},
        {"count 0", 2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Alarm> records(static_cast<std::size_t>(c.records));
        std::vector<BYTE> message = alarms::HistoryPacket(7, 1, 0, records, c.count);
        // Cutting after the packet is built leaves the written count as it was. Two records less
        // one byte hold one whole record, so the answer is 1 although the count says 2.
        message.resize(message.size() - c.cut);
        EXPECT_EQ(AlarmsPacketRecordCount(message.data(), message.size()), c.expected);
    }
    // Twenty bytes end before the count at offset 31, so the result must be 0 without reading it.
    std::vector<BYTE> header(20, 0);
    EXPECT_EQ(AlarmsPacketRecordCount(header.data(), header.size()), 0);
}

}  // namespace
