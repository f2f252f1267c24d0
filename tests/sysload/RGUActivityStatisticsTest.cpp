// The radio activity statistics window over two units: one row per radio port, the selected count in units, the
// answers written into the ports' rows (missing ports inactive, unsigned counters, averages), answers that are
// not taken (wrong state, unit not asked, stale stamp) and the end by the last answer or by the time-out.
#include "database/TerritoryFixture.h"

#include "comm/UnitMessages.h"
#include "database/RoutingTblIterator.h"
#include "platform/Messages.h"
#include "support/DialogDriver.h"
#include "sysload/RGUActivityStatistics.h"
#include "sysload/UnitRequests.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

using namespace fixture;

namespace {

// Plays two gateway units to the statistics window, with no unit and no messenger behind it. SetUp
// fills the database with radio ports of both units and a workstation, then opens the window. A
// test checks rows and calls Start, which brings the operation to its waiting state 10; the
// answers built by Answer are then posted with Deliver. The results are read back from the cells,
// the status text and the state, where 11 is a completed and 12 a failed operation. Start must
// come before Deliver if the answer is to be taken.
constexpr const char* kUnitA = "127.0.44.1";
constexpr const char* kUnitB = "127.0.44.2";

// One port's part of an answer. Ports count from 0 here and from 1 in the window, so port 0 is
// shown as "1".
struct PortRecord {
    BYTE port;
    WORD resource;
    const char* name;
    // The defaults give an average of 30 / 12 = 2.5.
    std::uint32_t pttPeriod = 12;
    std::uint32_t pttTotal = 30;
    std::uint32_t pttMax = 4;
};

// Builds an answer of the full fixed size however few records it holds; the caller must not pass
// more than fit. The count is given apart from the records so that a test can claim more than it
// sends. The default stamp is worked out anew at each call, so an answer is fresh unless a test
// gives an old stamp.
std::vector<BYTE> Answer(const char* unitIp, int count, const std::vector<PortRecord>& records,
                         std::uint32_t stamp = static_cast<std::uint32_t>(std::time(nullptr)))
{
    std::vector<BYTE> message(RADIO_ACTIVITY_STAT_REPLY_SIZE, 0);
    message[0] = 7;
    message[1] = 10;
    WriteHost32(message.data() + 8, stamp);
    WriteNet16(message.data() + 28, static_cast<std::uint16_t>(count));
    // inet_addr already gives network order and the value is stored as it is, so the bytes stand
    // in dotted order: 127, 0, 44, 1.
    WriteHost32(message.data() + 98, inet_addr(unitIp));
    for (std::size_t i = 0; i < records.size(); ++i) {
        BYTE* record = message.data() + RAS_RECORDS_OFFSET + i * RAS_RECORD_SIZE;
        record[0] = records[i].port;
        WriteNet16(record + 1, records[i].resource);
        // strncpy fills the rest of the 64 bytes with zeros; the field ends at offset 67, right
        // before the address.
        std::strncpy(reinterpret_cast<char*>(record + 4), records[i].name, 64);
        WriteHost32(record + 68, inet_addr(unitIp));
        WriteNet32(record + 85, records[i].pttPeriod);
        WriteNet32(record + 89, records[i].pttTotal);
        WriteNet32(record + 93, records[i].pttMax);
        WriteNet32(record + 101, 0);
        WriteNet32(record + 105, 7);
    }
    return message;
}

class RGUActivityStatisticsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildTerritory(db);
        const sResourceTerritory aspen = Territory(kAspen, kAlpha, kNorth, kFire);
        // Ports 51 to 55 all belong to unit 31 at address A, so checking several of them still
        // selects one unit.
        for (WORD port = 0; port < 5; ++port) {
            const std::string name = "PortA" + std::to_string(port);
            AddTerritoryResource(db, static_cast<WORD>(51 + port), 31, name.c_str(), kUnitA, RESOURCE_TYPE_RADIO, aspen,
                                 RESOURCE_ON_LINE, RADIO_TYPE_NONE, kDispatchHost);
        }
        // This port is off line and is listed and asked all the same.
        AddTerritoryResource(db, 61, 32, "PortB0", kUnitB, RESOURCE_TYPE_RADIO, aspen, RESOURCE_OFF_LINE,
                             RADIO_TYPE_NONE, kDispatchHost);
        // A workstation on unit A's address, there to show that rows are chosen by resource type
        // and not by unit.
        AddTerritoryResource(db, 71, 31, "DeskA", kUnitA, RESOURCE_TYPE_WS, aspen, RESOURCE_ON_LINE, RADIO_TYPE_NONE,
                             kDispatchHost);
        ASSERT_TRUE(OpenRGUActivityStatisticsDlg(&db, ResourceDBIter{}, FALSE));
        dialog = GetRGUActivityStatisticsDlgInstance();
        ASSERT_NE(dialog, nullptr);
    }
    void TearDown() override
    {
        CloseRGUActivityStatisticsDlg();
        // The window is gone after the close, so the dialog pointer must not be used past this
        // point.
        EXPECT_EQ(GetRGUActivityStatisticsDlgInstance(), nullptr);
    }
    // Looks the row up by resource, so the tests do not depend on the list's order. A negative
    // result means the resource is not listed; Check and Cell need one that is.
    int RowOf(WORD resource) const { return dialog->Control().FindRow(Id(resource)); }
    void Check(std::initializer_list<WORD> resources)
    {
        for (WORD resource : resources)
            dialog->GUList().SetCheck(RowOf(resource), TRUE);
    }
    std::string Cell(WORD resource, int column) { return dialog->GUList().GetItemText(RowOf(resource), column); }
    // Starts the request; the portion timer is stopped before it sends, so the answers can be fed by hand.
    void Start()
    {
        dialog->OnButtonActivate();
        dialog->KillTimer(SL_PORTION_TIMER);
    }
    // The answer is posted to the window and pumped through at once, so its effect can be checked
    // on return.
    void Deliver(const std::vector<BYTE>& answer)
    {
        PostMessageWithData(dialog->GetSafeHwnd(), WM_RADIO_ACTIVITY_STAT, answer, RADIO_ACTIVITY_STAT);
        PumpEvents(0);
    }
    std::string Status()
    {
        std::string text;
        dialog->GetDlgItemText(IDC_SL_STATUS, text);
        return text;
    }

    CRoutingTblIterator db;
    CRGUActivityStatistics* dialog = nullptr;
};

TEST_F(RGUActivityStatisticsTest, ListsRadioPortsOnlyAndCountsCheckedPortsByUnit)
{
    EXPECT_EQ(dialog->GetWindowText(), "Radio Activity Statistics");
    // The five ports of unit A, the port of unit B and the territory's two radios; no workstation.
    ASSERT_EQ(dialog->GUList().GetItemCount(), 8);
    // A negative row means not listed: neither the workstation added here nor the territory's own
    // desk may appear.
    EXPECT_LT(RowOf(71), 0);
    EXPECT_LT(RowOf(kDesk8), 0);
    EXPECT_EQ(Cell(51, RAS_COL_UNIT_IP), kUnitA);
    EXPECT_EQ(dialog->GetDlgItem(IDC_SL_ACTIVATE)->GetWindowText(), "Get Radio Activity Statistics");
    EXPECT_EQ(dialog->GUList().GetColumnNum(), RAS_COLUMN_COUNT);

    // With nothing checked the button just asks for a selection and starts no operation.
    dialog->OnButtonActivate();
    EXPECT_EQ(Status(), "\nPlease Select a Gateway Unit");

    // Three ports of unit A and one of unit B are four rows but two units, and the count is kept
    // in units.
    Check({51, 52, 53, 61});
    Start();
    EXPECT_EQ(dialog->Control().m_nSelected, 2);
    EXPECT_EQ(dialog->Control().m_nState, 10);
    EXPECT_EQ(dialog->UnitStatus().size(), 2u);
}

TEST_F(RGUActivityStatisticsTest, AnswerFillsItsPortsAndMarksTheMissingOnesInactive)
{
    Check({51, 52, 53, 54, 55, 61});
    Start();
    Deliver(
        Answer(kUnitA, 3, {{0, 51, "Renamed51", 12, 30, 4}, {1, 52, "PortA1", 0, 0xFFFFFFF0u, 9}, {2, 53, "PortA2"}}));
    // The name in the answer replaces the one from the database.
    EXPECT_EQ(Cell(51, RAS_COL_NAME), "Renamed51");
    EXPECT_EQ(Cell(51, RAS_COL_PORT), "1");
    // 30 / 12, shown with six decimals.
    EXPECT_EQ(Cell(51, 10), "2.500000");
    // 0xFFFFFFF0 read as a signed number would show as -16.
    EXPECT_EQ(Cell(52, 9), "4294967280") << "counters are unsigned";
    EXPECT_EQ(Cell(52, 10), "0.000000") << "a zero period averages 0";
    EXPECT_EQ(Cell(51, 13), "0.000000");
    EXPECT_EQ(Cell(53, RAS_COL_STATUS), "Completed");
    // Ports 54 and 55 were checked, but the answer's three records do not name them.
    EXPECT_EQ(Cell(54, RAS_COL_STATUS), "Port Inactive");
    EXPECT_EQ(Cell(55, RAS_COL_STATUS), "Port Inactive");
    // Unit A counts as completed even with two inactive ports; unit B is still awaited, so the
    // state stays 10.
    EXPECT_EQ(Status(), "Progress Status: 1 GUs completed, 0 GUs failed. Total 2 GUs selected.");
    EXPECT_EQ(dialog->Control().m_nState, 10);

    // The same unit again, an answer from a unit never asked and a stale stamp change nothing.
    Deliver(Answer(kUnitA, 1, {{3, 54, "PortA3"}}));
    Deliver(Answer("127.0.44.9", 1, {{0, 61, "PortB0"}}));
    Deliver(Answer(kUnitB, 1, {{0, 61, "PortB0"}}, 1000));
    EXPECT_EQ(Cell(54, RAS_COL_STATUS), "Port Inactive");
    // Neither the unknown unit's answer nor the one stamped 1000 may write to unit B's row, though
    // both name its resource 61.
    EXPECT_EQ(Cell(61, RAS_COL_STATUS), "");

    // The last pending unit ends the operation at once; a record count above 8 is taken as 8.
    Deliver(Answer(kUnitB, 200, {{0, 61, "PortB0"}}));
    EXPECT_EQ(dialog->Control().m_nState, 11);
    EXPECT_EQ(Status(), "2 out of 2 units have successfully sent Statistics Information\nOperation Completed.");
}

TEST_F(RGUActivityStatisticsTest, NoAnswerFailsTheUnitsRowsAndAnAnswerAfterTheEndIsIgnored)
{
    Check({51, 61});
    Start();
    // The timer is fired by hand in place of a real wait; as no unit has answered, both fail
    // together.
    dialog->OnTimer(10);
    EXPECT_EQ(dialog->Control().m_nState, 12);
    EXPECT_EQ(Cell(51, RAS_COL_STATUS), "Failed: no reply from GU");
    EXPECT_EQ(Status(), "0 out of 2 units have successfully sent Statistics Information\nOperation Failed.");
    // The operation is over, so even a fresh answer from a unit that was asked leaves its row as
    // failed.
    Deliver(Answer(kUnitB, 1, {{0, 61, "PortB0"}}));
    EXPECT_EQ(Cell(61, RAS_COL_STATUS), "Failed: no reply from GU");
}

TEST_F(RGUActivityStatisticsTest, WithoutTheUnitMessengerTheFirstPortionEndsWithCommunicationError)
{
    Check({51});
    // Calls the button directly and not through Start, which would stop the portion timer; here
    // the timer has to fire so that sending is really tried.
    dialog->OnButtonActivate();
    // The failure comes with a timer event, so events are pumped until the state changes, for 5000
    // at the most.
    ASSERT_TRUE(PumpUntil([&] { return dialog->Control().m_nState == 12; }, 5000));
    EXPECT_EQ(Status(), "Communication Error.\nOperation Failed.");
}

}  // namespace
