/*
 * Drives the alarm filter sheet's date, type and territory pages through their controls and checks
 * two results: whether a page accepts its input, and which bytes it writes into the history
 * request. All pages write into one shared request buffer, each filling its own fields. The sheet
 * lives in a plain owner window over a fixed territory database, and message boxes are captured so
 * that refusals can be counted and read.
 */
#include "database/TerritoryFixture.h"

#include "admin/AlarmsFilter.h"
#include "database/RoutingTblIterator.h"
#include "platform/Button.h"
#include "platform/ComboBox.h"
#include "support/DialogDriver.h"
#include "support/PlainWindow.h"
#include "support/Screenshot.h"
#include "support/ScriptedMessageBoxes.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using Request = std::array<BYTE, HISTORY_REQUEST_SIZE>;

class AlarmFilterPagesTest : public ::testing::Test {
protected:
    // The territory data is built before the sheet is created, and the owner window has to exist
    // before it can be passed to the sheet.
    void SetUp() override
    {
        fixture::BuildTerritory(m_db);
        ASSERT_TRUE(AttachPlainWidget(m_owner));
        ASSERT_TRUE(m_sheet.Create(&m_owner));
    }
    void TearDown() override
    {
        // The sheet is destroyed before the window that owns it.
        m_sheet.DestroyWindow();
        m_owner.DestroyWindow();
    }

    void Click(CWnd& page, int id)
    {
        // The page is brought to the front first so that its button can be clicked. `page` must
        // really be a property page, since the cast is unchecked.
        m_sheet.SetActivePage(static_cast<CPropertyPage*>(&page));
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE(ClickButton(page, id));
    }

    void SetPicker(int id, const CTime& time)
    {
        static_cast<CDateTimeCtrl*>(m_sheet.DatePage().GetDlgItem(id))->SetTime(time);
    }

    Request Written()
    {
        // Starts zeroed, so a byte no page sets reads as 0. The fixed time 1800000000 stands in
        // for the present and makes relative date ranges predictable.
        Request request{};
        m_sheet.DatePage().WriteRequest(request.data(), 1800000000);
        m_sheet.TypePage().WriteRequest(request.data());
        m_sheet.TerritoryPage().WriteRequest(request.data());
        return request;
    }

    CRoutingTblIterator m_db;
    CWnd m_owner;
    CAlarmsFilter m_sheet;
    ScriptedMessageBoxes m_boxes;
};

// Tries the lower limit from both sides and the upper limit from inside, then checks how an
// accepted number of days turns into a time range.
TEST_F(AlarmFilterPagesTest, DayCountsOutsideTheRangeAreRefused)
{
    CDateFilterPage& page = m_sheet.DatePage();
    Click(page, IDC_DATE_CHECK);
    struct Case {
        const char* days;
        bool valid;
    };
    for (const Case& c : {Case{"0", false}, Case{"1", true}, Case{"999", true}}) {
        SCOPED_TRACE(c.days);
        // Cleared for each case so that the count shows this case's boxes alone: one for a
        // refusal, none for an accepted value.
        m_boxes.Clear();
        page.SetDlgItemText(IDC_DATE_DAYS, c.days);
        EXPECT_EQ(page.Validate() != FALSE, c.valid);
        EXPECT_EQ(m_boxes.Count(), c.valid ? 0u : 1u);
    }
    page.SetDlgItemText(IDC_DATE_DAYS, "0");
    page.Validate();
    EXPECT_EQ(m_boxes.Last().request.caption, "Error!");
    EXPECT_EQ(m_boxes.Last().request.text,
              "You entered a wrong number of days.\nPlease enter a number between 1 and 999.");
    EXPECT_EQ(m_boxes.Last().Icon(), static_cast<UINT>(MB_ICONEXCLAMATION));

    // Three days end at the given time and start 3 * 86400 = 259200 seconds earlier, at
    // 1799740800.
    page.SetDlgItemText(IDC_DATE_DAYS, "3");
    ASSERT_TRUE(page.Validate());
    Request request = Written();
    EXPECT_EQ(request[history::kDateOn], 1);
    EXPECT_EQ(LoadNet32(&request[history::kToTime]), 1800000000u);
    EXPECT_EQ(LoadNet32(&request[history::kFromTime]), 1800000000u - 3 * 86400);
}

// Date and time sit in separate pickers, so both ends are set in two parts. Equal ends are still a
// valid range; an end one second before the start is not.
TEST_F(AlarmFilterPagesTest, BetweenTwoTimesTheEndMayNotPrecedeTheStart)
{
    CDateFilterPage& page = m_sheet.DatePage();
    Click(page, IDC_DATE_CHECK);
    Click(page, IDC_DATE_BETWEEN);
    const CTime start(2024, 5, 6, 10, 0, 0);
    SetPicker(IDC_DATE_FROM_DATE, start);
    SetPicker(IDC_DATE_FROM_TIME, start);
    SetPicker(IDC_DATE_TO_DATE, start);
    SetPicker(IDC_DATE_TO_TIME, start);
    EXPECT_TRUE(page.Validate());
    Request request = Written();
    EXPECT_EQ(LoadNet32(&request[history::kFromTime]), static_cast<DWORD>(start.GetTime()));
    EXPECT_EQ(LoadNet32(&request[history::kToTime]), static_cast<DWORD>(start.GetTime()));

    // Only the time part changes: with the date still 6 May, the end becomes 09:59:59 against a
    // start of 10:00:00.
    SetPicker(IDC_DATE_TO_TIME, CTime(2024, 5, 6, 9, 59, 59));
    EXPECT_FALSE(page.Validate());
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Last().request.caption, "Invalid Date Filter Data!");
    // Searching backwards from position 0 can only match at the very beginning, so this checks how
    // the text starts.
    EXPECT_EQ(m_boxes.Last().request.text.rfind("You selected alarms between ", 0), 0u);
    // The start time's text ends with its year and a line break before the "and".
    EXPECT_NE(m_boxes.Last().request.text.find("2024\n and "), std::string::npos);
}

TEST_F(AlarmFilterPagesTest, LevelAndTypeBytesAndTheResetThatKeepsTheType)
{
    CAlarmTypeCategory& page = m_sheet.TypePage();
    Click(page, IDC_ALARM_LEVEL_CHECK);
    ASSERT_TRUE(ChooseComboItem(page, IDC_ALARM_LEVEL, 1));
    Request request = Written();
    // A switched-on filter writes its flag and its value, here list index 1 as level 1. The type
    // filter is still off, so both of its bytes stay 0.
    EXPECT_EQ(request[history::kLevelOn], 1);
    EXPECT_EQ(request[history::kLevel], 1);
    EXPECT_EQ(request[history::kTypeOn], 0);
    EXPECT_EQ(request[history::kType], 0);

    Click(page, IDC_ALARM_TYPE_CHECK);
    ASSERT_TRUE(ChooseComboItem(page, IDC_ALARM_RESOURCE_TYPE, 4));
    // Reset switches the filters off and disables the type list but keeps its selection at 4. The
    // request must still be all zero, so a remembered choice may not leak into it.
    page.Reset();
    EXPECT_FALSE(page.IsTypeOn());
    EXPECT_FALSE(page.GetDlgItem(IDC_ALARM_RESOURCE_TYPE)->IsWindowEnabled());
    EXPECT_EQ(static_cast<CComboBox*>(page.GetDlgItem(IDC_ALARM_RESOURCE_TYPE))->GetCurSel(), 4);
    EXPECT_EQ(Written(), Request{});
}

TEST_F(AlarmFilterPagesTest, TerritoryBytesTakeTheMostSpecificLevel)
{
    CResFilterPropPage& page = m_sheet.TerritoryPage();
    Click(page, IDC_RES_FILTER_CHECK);
    CTerritoryFilters& filter = page.Filter();
    // Everything "All": no territory filter at all.
    ASSERT_TRUE(page.Validate());
    // The page is switched on here, yet with every list at "All" the territory flag stays 0.
    EXPECT_EQ(Written()[history::kTerritoryOn], 0);

    // SetCurSel sends no selection-change notification, so the test calls the filter's handlers
    // itself after each choice.
    auto choose = [&](CComboBox& combo, const char* text) {
        int index = combo.FindStringExact(-1, text);
        ASSERT_GE(index, 0) << text;
        combo.SetCurSel(index);
    };
    // The region and its handler come first; "Alpha" is looked up in the county list only after
    // that.
    choose(filter.RegionCombo(), "North");
    filter.OnSelchangeRegion();
    choose(filter.CountyCombo(), "Alpha");
    filter.OnSelchangeCounty();
    Request request = Written();
    EXPECT_EQ(request[history::kTerritoryOn], 1);
    // With both a region and a county chosen, the county wins: level 2 and the county's id, in
    // network order. No agency was chosen, so its id is 0.
    EXPECT_EQ(request[history::kTerritoryLevel], 2);
    EXPECT_EQ(LoadRaw16(&request[history::kTerritoryId]), HostToNet16(fixture::kAlpha));
    EXPECT_EQ(LoadRaw16(&request[history::kAgencyId]), 0);
    SaveScreenshot(m_sheet, "alarm_history_territory");

    // Switched off, the territory lists take no choice; switched on again, the region and county lists do.
    page.EnableTerritoryFilter(FALSE);
    EXPECT_FALSE(filter.RegionCombo().IsWindowEnabled());
    EXPECT_FALSE(filter.CountyCombo().IsWindowEnabled());
    page.EnableTerritoryFilter(TRUE);
    EXPECT_TRUE(filter.RegionCombo().IsWindowEnabled());
    EXPECT_TRUE(filter.CountyCombo().IsWindowEnabled());

    // The unit choice with nothing chosen refuses without a word.
    Click(page, IDC_RES_FILTER_UNIT);
    // Unlike the other refusals in these tests, this one shows no message box, so the return value
    // is the sole sign of it.
    EXPECT_FALSE(page.Validate());
    EXPECT_EQ(m_boxes.Count(), 0u);
}

// Beyond the message, the search must not have begun: the sequence number is still 0 and the
// list's first row still shows the prompt text.
TEST_F(AlarmFilterPagesTest, SearchingWithoutAnyFilterIsRefused)
{
    m_sheet.OnSearchNow();
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Last().request.caption, "No Filter Data!");
    EXPECT_EQ(m_boxes.Last().request.text, "Please select at least one field of the alarms filter.");
    EXPECT_EQ(m_sheet.SequenceNumber(), 0);
    EXPECT_EQ(m_sheet.List().GetItemText(0, 0), CAlarmsFilter::kEnterText);
}

}  // namespace
