/*
 * Checks the alarm list control as a real list view inside a plain window. Alarms go in singly
 * through InsertAlarm or in blocks through InsertAlarmsPacket, and the tests read back cells, item
 * data, selection and extended styles. Three behaviours interact here: newer alarms go in above
 * older ones, a placeholder text can occupy a row, and a full list gives up its earliest alarm for
 * a new one.
 */
#include "AlarmBytes.h"

#include "admin/AlarmsListCtrl.h"
#include "support/PlainWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using alarms::Alarm;

// Gives each test a fresh list in report view. A failed ASSERT in SetUp keeps the test body from
// running on a list that was not created. m_list is declared after m_window and so is destructed
// before it.
class AlarmsListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(AttachPlainWidget(m_window));
        m_window.MoveWindow(0, 0, 700, 300);
        ASSERT_TRUE(m_list.Create(WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, RECT{0, 0, 690, 290}, &m_window,
                                  IDC_ALARMS_LIST));
        // Columns can be added only once the control exists, so this follows Create.
        m_list.InitColumns();
    }
    void TearDown() override { m_window.DestroyWindow(); }

    // The record is a local that ends with this call, so the list has to take what it needs during
    // InsertAlarm.
    void Insert(const Alarm& alarm)
    {
        sAlarmRecord record = alarms::AsRecord(alarm);
        m_list.InsertAlarm(&record);
    }

    CWnd m_window;
    CAlarmsListCtrl m_list;
};

TEST_F(AlarmsListTest, NewestRowOnTopWithItsCellsAndItemData)
{
    Insert({38, 0, 2, 1700000000, 0, 0, "first"});
    Insert({62, 0, 0, 1700000100, 0, 0, "second"});
    ASSERT_EQ(m_list.GetItemCount(), 2);
    EXPECT_EQ(m_list.GetItemText(0, 0), "GU Disconnected");
    EXPECT_EQ(m_list.GetItemText(0, 1), "Error");
    EXPECT_EQ(m_list.GetItemText(0, 7), "second");
    EXPECT_EQ(m_list.GetItemText(1, 7), "first");
    EXPECT_EQ(AlarmCodeOfItemData(static_cast<DWORD>(m_list.GetItemData(0))), 62);
    EXPECT_EQ(m_list.GetColumnNum(), CAlarmsListCtrl::kColumnCount);
    EXPECT_EQ(m_list.Images()->GetImageCount(), 5);
}

TEST_F(AlarmsListTest, SearchingPlaceholderIsReplacedOtherPlaceholdersStay)
{
    m_list.SetEmptyListText(CAlarmsListCtrl::kSearchingText);
    // Setting a placeholder switches the extended styles off; the first records or an empty packet
    // bring them back.
    EXPECT_EQ(m_list.GetExtendedStyle(), 0u);
    Insert({38});
    ASSERT_EQ(m_list.GetItemCount(), 1);
    EXPECT_EQ(m_list.GetItemText(0, 0), "Gateway Unit Added");

    // Only the searching text gives way to an alarm. The count of 2 is this placeholder plus the
    // new row, which also shows that setting the text removed the alarm inserted before.
    m_list.SetEmptyListText("Enter your search criteria to begin.");
    Insert({38});
    ASSERT_EQ(m_list.GetItemCount(), 2);
    EXPECT_EQ(m_list.GetItemText(1, 0), "Enter your search criteria to begin.");
}

TEST_F(AlarmsListTest, EmptyPacketRestoresTheStylesAndAFullListDropsItsEarliestRow)
{
    m_list.SetEmptyListText(CAlarmsListCtrl::kSearchingText);
    // A result without records ends the search: the styles return, but the searching text stays in
    // row 0 because nothing replaced it.
    std::vector<BYTE> empty = alarms::HistoryPacket(1, 1, 0, {});
    EXPECT_EQ(m_list.InsertAlarmsPacket(empty.data(), empty.size()), 0);
    EXPECT_NE(m_list.GetExtendedStyle() & LVS_EX_FULLROWSELECT, 0u);
    EXPECT_EQ(m_list.GetItemText(0, 0), CAlarmsListCtrl::kSearchingText);

    // Fill to the limit through packets; the earliest alarm sits in the middle of the list.
    m_list.ClearList();
    const DWORD base = 1700000000;
    std::vector<Alarm> block;
    for (int i = 0; i < CAlarmsListCtrl::kMaxRows; ++i) {
        // Record 5000 gets time 1699999000, a thousand seconds before record 0, so the earliest
        // alarm is neither the first nor the last one inserted.
        DWORD time = i == 5000 ? base - 1000 : base + static_cast<DWORD>(i);
        block.push_back({38, 0, 2, time, 0, 0, i == 5000 ? "earliest" : "row"});
        // Blocks go out when they reach 1000 records and no remainder is sent afterwards, so the
        // cap of 10000 has to be a multiple of 1000.
        if (block.size() == 1000) {
            std::vector<BYTE> packet = alarms::HistoryPacket(1, 10, 0, block);
            m_list.InsertAlarmsPacket(packet.data(), packet.size());
            block.clear();
        }
    }
    ASSERT_EQ(m_list.GetItemCount(), CAlarmsListCtrl::kMaxRows);
    // One alarm over the cap must push out the earliest by time. Dropping the bottom row instead
    // would leave "earliest" in the list, and the scan below would find it.
    Insert({62, 0, 0, base + 50000, 0, 0, "newest"});
    EXPECT_EQ(m_list.GetItemCount(), CAlarmsListCtrl::kMaxRows);
    EXPECT_EQ(m_list.GetItemText(0, 7), "newest");
    for (int row = 0; row < m_list.GetItemCount(); ++row)
        ASSERT_NE(m_list.GetItemText(row, 7), "earliest") << row;
}

// A history result paged in over the cap, the packet that reaches it holding records on both sides of it: the
// placeholder goes with the first record, the rows end newest first with their cells and item data, the earliest
// records are dropped one by one, and a row selected early stays selected as newer rows go in above it.
TEST_F(AlarmsListTest, PagedRecordsEndNewestFirstUnderTheCap)
{
    // 10020 records divide evenly into 334 packets of 30, so no partial block is left over when
    // the loop ends.
    constexpr int kPerPacket = 30;
    constexpr int kTotal = CAlarmsListCtrl::kMaxRows + 20;  // the 334th packet holds records 9990 to 10019
    constexpr int kSelectedRecord = 50;
    const DWORD base = 1700000000;
    // Neighbouring records have different codes, so item data that slipped by one row against its
    // texts would show up as a wrong code.
    const WORD codes[] = {38, 62, 40};
    m_list.SetEmptyListText(CAlarmsListCtrl::kSearchingText);
    std::vector<Alarm> block;
    for (int n = 0; n < kTotal; ++n) {
        block.push_back({codes[n % 3], 0, 2, base + static_cast<DWORD>(n), 0, 0, "alarm " + std::to_string(n)});
        if (block.size() < kPerPacket)
            continue;
        std::vector<BYTE> packet = alarms::HistoryPacket(1, kTotal / kPerPacket, 0, block);
        // The packet that crosses the cap also returns 30: the result counts the records taken in,
        // not the growth of the list.
        ASSERT_EQ(m_list.InsertAlarmsPacket(packet.data(), packet.size()), kPerPacket);
        block.clear();
        // After 120 records the newest is 119, so record 50 stands in row 119 - 50 = 69. It is
        // outside the 20 earliest records that are dropped later, so its selection can last to the
        // end.
        if (n + 1 == 4 * kPerPacket) {
            const int row = n - kSelectedRecord;
            ASSERT_EQ(m_list.GetItemText(row, 7), "alarm " + std::to_string(kSelectedRecord));
            ASSERT_TRUE(m_list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED));
        }
    }
    ASSERT_EQ(m_list.GetItemCount(), CAlarmsListCtrl::kMaxRows);
    for (int row = 0; row < CAlarmsListCtrl::kMaxRows; ++row) {
        // Row 0 holds record 10019 and row 9999 holds record 20; records 0 to 19 are gone.
        const int n = kTotal - 1 - row;
        ASSERT_EQ(m_list.GetItemText(row, 7), "alarm " + std::to_string(n)) << row;
        ASSERT_EQ(AlarmCodeOfItemData(static_cast<DWORD>(m_list.GetItemData(row))), codes[n % 3]) << row;
    }
    EXPECT_EQ(m_list.GetSelectedCount(), 1);
    // The selected record has moved from row 69 to row 10020 - 1 - 50 = 9969, so the selection
    // followed the record and not the row number.
    EXPECT_EQ(m_list.GetNextItem(-1, LVNI_SELECTED), kTotal - 1 - kSelectedRecord);
    EXPECT_NE(m_list.GetExtendedStyle() & LVS_EX_GRIDLINES, 0u);
}

}  // namespace
