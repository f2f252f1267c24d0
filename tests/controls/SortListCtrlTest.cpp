#include "controls/SortListCtrl.h"
#include "ListTestWindow.h"
#include "controls/ListCtrlManager.h"
#include "support/DialogDriver.h"
#include "support/MouseDriver.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Column(CListCtrl& list, int column)
{
    std::vector<std::string> texts;
    for (int row = 0; row < list.GetItemCount(); ++row)
        texts.push_back(list.GetItemText(row, column));
    return texts;
}

void Fill(CListCtrl& list, const std::vector<std::string>& keys)
{
    list.InsertColumn(0, "Key", LVCFMT_LEFT, 200);
    list.InsertColumn(1, "Row", LVCFMT_LEFT, 60);
    for (size_t i = 0; i < keys.size(); ++i) {
        int row = list.InsertItem(static_cast<int>(i), keys[i].c_str());
        list.SetItemText(row, 1, std::to_string(i));
        list.SetItemData(row, 100 + i);
    }
}

const char* const kOld = "Mon Jan 05 10:00:00 2026\n";
const char* const kMid = "Tue Feb 03 09:30:00 2026\n";
const char* const kNew = "Wed Feb 03 09:30:01 2026\n";

struct SortCase {
    const char* name;
    int type;
    bool ascending;
    std::vector<std::string> keys;
    std::vector<std::string> expected;
};

class SortOrder : public ::testing::TestWithParam<SortCase> {};

TEST_P(SortOrder, OrdersRowsByKeyTypeAndKeepsItemDataWithItsRow)
{
    const SortCase& c = GetParam();
    ListTestWindow window;
    CListCtrl list;
    ASSERT_TRUE(window.AddList(list));
    Fill(list, c.keys);
    CSortListCtrl sorter;
    EXPECT_TRUE(sorter.SortColumn(0, c.ascending, 0, -1, &list, 2, c.type));
    EXPECT_EQ(Column(list, 0), c.expected);
    for (int row = 0; row < list.GetItemCount(); ++row) {
        size_t original = std::stoul(list.GetItemText(row, 1));
        EXPECT_EQ(list.GetItemData(row), 100 + original) << "row " << row;
        EXPECT_EQ(list.GetItemText(row, 0), c.keys[original]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SortOrder,
    ::testing::Values(
        SortCase{
            "NumericEmptyReadsMinusOne", CSortListCtrl::kNumeric, true, {"10", "9", "", "-3"}, {"-3", "", "9", "10"}},
        SortCase{"NumericDescending", CSortListCtrl::kNumeric, false, {"10", "9", "", "-3"}, {"10", "9", "", "-3"}},
        SortCase{"DecimalFractions",
                 CSortListCtrl::kDecimal,
                 true,
                 {"2.5", "2.25", "", "-0.5"},
                 {"", "-0.5", "2.25", "2.5"}},
        SortCase{"DateTimeNotAvailableFirst",
                 CSortListCtrl::kDateTime,
                 true,
                 {kNew, "N/A", kOld, kMid},
                 {"N/A", kOld, kMid, kNew}},
        SortCase{"DateTimeNotAvailableLast",
                 CSortListCtrl::kDateTime,
                 false,
                 {kMid, "N/A", kOld, kNew},
                 {kNew, kMid, kOld, "N/A"}},
        SortCase{"TextIsCaseSensitive",
                 CSortListCtrl::kText,
                 true,
                 {"alpha", "Zeta", "beta", "Alpha"},
                 {"Alpha", "Zeta", "alpha", "beta"}},
        SortCase{"UnknownTypeKeepsPlaces", 9, true, {"b", "a", "c"}, {"b", "a", "c"}}),
    [](const ::testing::TestParamInfo<SortCase>& info) { return std::string(info.param.name); });

TEST(SortListCtrl, RefusesTooFewRowsAndColumnsOutOfRange)
{
    ListTestWindow window;
    CListCtrl list;
    ASSERT_TRUE(window.AddList(list));
    Fill(list, {"only"});
    CSortListCtrl sorter;
    EXPECT_FALSE(sorter.SortColumn(0, TRUE, 0, -1, &list, 2, 0));
    list.InsertItem(1, "another");
    EXPECT_FALSE(sorter.SortColumn(2, TRUE, 0, -1, &list, 2, 0));
    EXPECT_TRUE(sorter.SortColumn(1, TRUE, 0, -1, &list, 2, 0));
}

TEST(SortListCtrl, DateTimeTextsAndComparison)
{
    EXPECT_TRUE(CSortListCtrl::IsDateTimeText(kOld));
    EXPECT_TRUE(CSortListCtrl::IsDateTimeText("N/A"));
    EXPECT_FALSE(CSortListCtrl::IsDateTimeText("Mon Jan 05 10:00:00 2026"));
    EXPECT_FALSE(CSortListCtrl::IsDateTimeText("Mon Jan 05 10-00:00 2026\n"));
    EXPECT_EQ(CSortListCtrl::GetMonthIndex("Dec"), 11);
    EXPECT_EQ(CSortListCtrl::GetMonthIndex("dec"), -1);
    EXPECT_EQ(CSortListCtrl::CompareDateTime(kOld, kMid), -1);
    EXPECT_EQ(CSortListCtrl::CompareDateTime(kNew, kMid), 1);
    EXPECT_EQ(CSortListCtrl::CompareDateTime("N/A", kOld), -1);
    EXPECT_EQ(CSortListCtrl::CompareDateTime("N/A", "N/A"), 0);
    // A short text reads its missing fields as empty: year 0 sorts first.
    EXPECT_EQ(CSortListCtrl::CompareDateTime("Mon Jan", kOld), -1);
}

TEST(SortListCtrl, EarliestDateRowStartsFromRowZero)
{
    ListTestWindow window;
    CListCtrl list;
    ASSERT_TRUE(window.AddList(list));
    Fill(list, {kMid, kNew, kOld, "N/A"});
    CSortListCtrl sorter;
    EXPECT_EQ(sorter.FindEarliestDateRow(&list, 0, 1), 3);  // "N/A" comes before every time
    list.DeleteItem(3);
    EXPECT_EQ(sorter.FindEarliestDateRow(&list, 0, 1), 2);
    EXPECT_EQ(sorter.FindEarliestDateRow(&list, 0, 3), 0);  // row 0 is the first candidate
}

TEST(SortListCtrl, SortByCheckGroupsCheckedRows)
{
    ListTestWindow window;
    CListCtrl list;
    ASSERT_TRUE(window.AddList(list));
    list.SetExtendedStyle(LVS_EX_CHECKBOXES);
    Fill(list, {"a", "b", "c", "d"});
    list.SetCheck(1, TRUE);
    list.SetCheck(3, TRUE);
    CSortListCtrl sorter;
    ASSERT_TRUE(sorter.SortByCheck(0, TRUE, 0, -1, &list, 2));
    EXPECT_EQ(Column(list, 0), (std::vector<std::string>{"b", "d", "a", "c"}));
}

TEST(SortListCtrl, CheckStateTravelsWithItsRow)
{
    ListTestWindow window;
    CListCtrl list;
    ASSERT_TRUE(window.AddList(list));
    list.SetExtendedStyle(LVS_EX_CHECKBOXES);
    Fill(list, {"c", "a", "b"});
    list.SetCheck(1, TRUE);
    CSortListCtrl sorter;
    ASSERT_TRUE(sorter.SortColumn(0, TRUE, 0, -1, &list, 2, 0));
    EXPECT_TRUE(list.GetCheck(0));
    EXPECT_FALSE(list.GetCheck(1));
    EXPECT_FALSE(list.GetCheck(2));
}

int HeaderFormat(CListCtrl& list, int column)
{
    HDITEM item;
    item.mask = HDI_FORMAT;
    list.GetHeaderCtrl()->GetItem(column, &item);
    return item.fmt;
}

POINT HeaderPoint(CListCtrl& list, int column)
{
    RECT rect;
    list.GetHeaderCtrl()->GetItemRect(column, &rect);
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

TEST(ListCtrlManagerSort, HeaderClicksAlternateDirectionAndMoveTheMark)
{
    ListTestWindow window;
    CListCtrlManager list;
    ASSERT_TRUE(window.AddList(list));
    for (int column = 0; column < 3; ++column)
        list.InsertColumn(column, ("Col " + std::to_string(column)).c_str(), LVCFMT_LEFT, 120);
    list.Add(CSortListCtrl::kNumeric, 1);
    const char* rows[][3] = {{"b", "10", "x"}, {"a", "9", "z"}, {"c", "-3", "y"}};
    for (int row = 0; row < 3; ++row) {
        list.InsertItemText(row, rows[row][0]);
        list.SetItemText(row, 1, rows[row][1]);
        list.SetItemText(row, 2, rows[row][2]);
    }
    // The header is the list's child: a click at its client point goes through the list window.
    auto click = [&](int column) {
        RECT headerRect;
        list.GetHeaderCtrl()->GetItemRect(column, &headerRect);
        ASSERT_TRUE(ClickAt(*list.GetHeaderCtrl(), HeaderPoint(list, column)));
        PumpEvents();
    };
    click(1);
    EXPECT_EQ(Column(list, 1), (std::vector<std::string>{"-3", "9", "10"}));
    EXPECT_TRUE(list.SortAscending());
    click(1);
    EXPECT_EQ(Column(list, 1), (std::vector<std::string>{"10", "9", "-3"}));
    EXPECT_FALSE(list.SortAscending());
    EXPECT_TRUE(HeaderFormat(list, 1) & HDF_IMAGE);
    click(2);
    EXPECT_EQ(Column(list, 2), (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_TRUE(list.SortAscending());
    EXPECT_EQ(HeaderFormat(list, 1), HDF_STRING);
    EXPECT_TRUE(HeaderFormat(list, 2) & HDF_IMAGE);
    SaveScreenshot(window, "controls_sorted_list");
}

}  // namespace
