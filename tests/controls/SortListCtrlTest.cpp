/*
 * Drives a real list window through column sorts, header clicks and insertions, and checks the row
 * order together with what has to travel with a row: item data, check state, selection and focus.
 * Fill writes a row's starting index into its second column and its item data, so a row can still
 * be identified after it moved. Column reads the result back for comparison. For lists with many
 * equal keys the expected order is computed by ReferenceSort, an in-memory sort over pairs,
 * instead of being written out. A list must be attached with AddList before it gets columns and
 * rows.
 */
#include "controls/SortListCtrl.h"
#include "ListTestWindow.h"
#include "controls/ListCtrlManager.h"
#include "support/DialogDriver.h"
#include "support/MouseDriver.h"
#include "support/Screenshot.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::string> Column(CListCtrl& list, int column)
{
    std::vector<std::string> texts;
    for (int row = 0; row < list.GetItemCount(); ++row)
        texts.push_back(list.GetItemText(row, column));
    return texts;
}

// Expects a list without columns. Keys {"b", "a"} give the rows ("b", "0") with data 100 and ("a",
// "1") with data 101. The offset of 100 keeps a row whose data was lost and reads 0 from passing
// for row 0.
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

// kMid and kNew share their month, day, hour and minute and lie one second apart, so a comparison
// has to reach the seconds to separate them.
const char* const kOld = "Mon Jan 05 10:00:00 2026\n";
const char* const kMid = "Tue Feb 03 09:30:00 2026\n";
const char* const kNew = "Wed Feb 03 09:30:01 2026\n";

// One sort with its outcome: column 0 before and after. The name becomes part of the test name, so
// it must be unique and hold no spaces or punctuation.
struct SortCase {
    const char* name;
    int type;
    bool ascending;
    std::vector<std::string> keys;
    std::vector<std::string> expected;
};

class SortOrder : public ::testing::TestWithParam<SortCase> {};

// Besides the order, this follows rows back to their start. In the first numeric case "-3" ends in
// row 0 with "3" in column 1, so its data must be 103 and its key keys[3].
TEST_P(SortOrder, OrdersRowsByKeyTypeAndKeepsItemDataWithItsRow)
{
    const SortCase& c = GetParam();
    ListTestWindow window;
    CListCtrl list;
    ASSERT_TRUE(window.AddList(list));
    Fill(list, c.keys);
    CSortListCtrl sorter;
    // The range 0 to -1 takes the whole list, and the 2 matches the two columns made by Fill.
    EXPECT_TRUE(sorter.SortColumn(0, c.ascending, 0, -1, &list, 2, c.type));
    EXPECT_EQ(Column(list, 0), c.expected);
    for (int row = 0; row < list.GetItemCount(); ++row) {
        size_t original = std::stoul(list.GetItemText(row, 1));
        EXPECT_EQ(list.GetItemData(row), 100 + original) << "row " << row;
        EXPECT_EQ(list.GetItemText(row, 0), c.keys[original]);
    }
}

// An empty numeric key ranks as -1, between "-3" and "9", while an empty decimal key sorts below
// "-0.5". Text goes by character code, so "Zeta" comes before "alpha". The descending numeric keys
// start in their final order, which shows that a sorted list stays as it is. With the unknown type
// 9 the sort still returns true but moves no row.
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

// A sort needs at least two rows, and the column index must be below the column count passed in:
// with a count of 2, column 1 is the last one accepted.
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

// A date text needs both its final newline and the colons in its time. Month names are matched
// with their case, counting from 0 for January.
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
    // The search now runs over kMid, kNew and kOld and finds kOld in row 2. Starting from row 3,
    // as in the next check, leaves nothing to compare, so row 0 is the answer although row 2 is
    // earlier.
    EXPECT_EQ(sorter.FindEarliestDateRow(&list, 0, 1), 2);
    EXPECT_EQ(sorter.FindEarliestDateRow(&list, 0, 3), 0);  // row 0 is the first candidate
}

// With TRUE the checked rows come first, and inside both groups the starting order remains: b and
// d, then a and c.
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

// "a" carries its check from row 1 to row 0. The two unchecked rows show that no mark stayed
// behind at the old place.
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
    // The mask limits the request to fmt. The other fields are left uninitialised and must not be
    // read.
    item.mask = HDI_FORMAT;
    list.GetHeaderCtrl()->GetItem(column, &item);
    return item.fmt;
}

// Gives the centre of a column's header in the header's own client coordinates, away from the
// dividers at its edges, where a press would start a resize. A header from 120 to 240 gives x =
// 180.
POINT HeaderPoint(CListCtrl& list, int column)
{
    RECT rect;
    list.GetHeaderCtrl()->GetItemRect(column, &rect);
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

TEST(ListCtrlManagerRows, StructAndColourInsertionsInBothModesAndTheTextCopiedIntoABuffer)
{
    for (BOOL plain : {TRUE, FALSE}) {
        SCOPED_TRACE(plain);
        ListTestWindow window;
        CListCtrlManager list;
        ASSERT_TRUE(window.AddList(list));
        list.SetPlainMode(plain);
        list.InsertColumn(0, "Name", LVCFMT_LEFT, 120);
        list.InsertColumn(1, "Other", LVCFMT_LEFT, 120);
        // pszText is a pointer to writable characters, so the text lives in a named string that
        // outlasts the call.
        std::string first = "first";
        LVITEM item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = 0;
        item.pszText = first.data();
        item.lParam = 42;
        EXPECT_EQ(list.InsertItemStruct(&item), 0);
        EXPECT_EQ(list.GetItemData(0), 42u);
        EXPECT_EQ(list.InsertItemColors(1, "second", RGB(255, 0, 0), RGB(0, 0, 255)), 1);
        EXPECT_EQ(list.GetItemCount(), 2);
        // Five bytes hold four characters and the terminator: "second" is cut to "seco", and the
        // returned 4 leaves the terminator out.
        char buffer[5];
        EXPECT_EQ(list.GetItemTextBuf(1, 0, buffer, sizeof buffer), 4);
        EXPECT_STREQ(buffer, "seco");
        EXPECT_EQ(list.GetItemTextBuf(0, 0, buffer, sizeof buffer), 4);
        EXPECT_STREQ(buffer, "firs");
    }
}

TEST(SortListCtrl, TheHeaderGetsTheSortMarkImagesAndGivesBackItsOwn)
{
    ListTestWindow window;
    CListCtrlManager list;
    ASSERT_TRUE(window.AddList(list));
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 120);
    CSortListCtrl sorter;
    EXPECT_EQ(sorter.SetHeaderImageList(nullptr), nullptr);
    sorter.SetSortMark(&list, 0, TRUE, nullptr);
    CImageList* marks = list.GetHeaderCtrl()->GetImageList();
    ASSERT_NE(marks, nullptr);
    EXPECT_EQ(marks->GetImageCount(), 2);
    // SetImageList returns the list it replaces, so this line checks the marks and also strips the
    // header. The null expected from the next call depends on that.
    EXPECT_EQ(list.GetHeaderCtrl()->SetImageList(nullptr), marks);
    EXPECT_EQ(sorter.SetHeaderImageList(&list), nullptr);  // the header's list before
    EXPECT_EQ(list.GetHeaderCtrl()->GetImageList(), marks);
}

TEST(ListCtrlManagerSort, HeaderClicksAlternateDirectionAndMoveTheMark)
{
    ListTestWindow window;
    CListCtrlManager list;
    ASSERT_TRUE(window.AddList(list));
    for (int column = 0; column < 3; ++column)
        list.InsertColumn(column, ("Col " + std::to_string(column)).c_str(), LVCFMT_LEFT, 120);
    // Makes column 1 numeric. Sorted as text, "10" would come before "9".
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
        // A failed ASSERT leaves just this lambda, not the test, and it needs the lambda to return
        // void.
        ASSERT_TRUE(ClickAt(*list.GetHeaderCtrl(), HeaderPoint(list, column)));
        PumpEvents();
    };
    click(1);
    EXPECT_EQ(Column(list, 1), (std::vector<std::string>{"-3", "9", "10"}));
    EXPECT_TRUE(list.SortAscending());
    click(1);
    EXPECT_EQ(Column(list, 1), (std::vector<std::string>{"10", "9", "-3"}));
    EXPECT_FALSE(list.SortAscending());
    // A marked header carries other format bits too, so the image bit is tested alone. A
    // left-aligned header without a mark is exactly HDF_STRING, since HDF_LEFT is 0; the later
    // check on column 1 relies on that.
    EXPECT_TRUE(HeaderFormat(list, 1) & HDF_IMAGE);
    click(2);
    EXPECT_EQ(Column(list, 2), (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_TRUE(list.SortAscending());
    EXPECT_EQ(HeaderFormat(list, 1), HDF_STRING);
    EXPECT_TRUE(HeaderFormat(list, 2) & HDF_IMAGE);
    SaveScreenshot(window, "controls_sorted_list");
}

}  // namespace

namespace {

// The column sort as it works on the list itself, row swap by row swap, over (key, row id) pairs: the final order
// a sort must give, duplicates included.
void ReferenceSort(std::vector<std::pair<std::string, int>>& rows, int low, int high, bool ascending, bool numeric)
{
    // atoi reads an empty key as 0, where the numeric sort reads -1, so this comparison suits keys
    // made of digits, as the generated ones are.
    auto less = [numeric](const std::string& a, const std::string& b) {
        return numeric ? std::atoi(a.c_str()) < std::atoi(b.c_str()) : a < b;
    };
    int lo = low;
    int hi = high;
    if (lo >= hi)
        return;
    // Copied, because a swap may move the pivot's row, and a reference would then see another key.
    const std::string pivot = rows[static_cast<size_t>((lo + hi) / 2)].first;
    auto key = [&rows](int i) -> const std::string& { return rows[static_cast<size_t>(i)].first; };
    while (lo <= hi) {
        if (ascending) {
            while (lo < high && less(key(lo), pivot))
                ++lo;
            while (hi > low && less(pivot, key(hi)))
                --hi;
        } else {
            while (lo < high && less(pivot, key(lo)))
                ++lo;
            while (hi > low && less(key(hi), pivot))
                --hi;
        }
        if (lo <= hi) {
            // Rows with equal keys are not exchanged, though both indexes still move on, or the
            // loop would not end. The sort is not stable: keys 2, 2, 1 with ids 0, 1, 2 end with
            // the ids 2, 1, 0.
            if (key(lo) != key(hi))
                std::swap(rows[static_cast<size_t>(lo)], rows[static_cast<size_t>(hi)]);
            ++lo;
            --hi;
        }
    }
    if (low < hi)
        ReferenceSort(rows, low, hi, ascending, numeric);
    if (lo < high)
        ReferenceSort(rows, lo, high, ascending, numeric);
}

}  // namespace

// Many equal keys, every direction and a part of the list: the rows end in the order the row-by-row sort gives,
// rows outside the part stay, and the selection and focus stay with their rows.
TEST(SortListCtrl, EndsInTheOrderOfTheRowByRowSortAndKeepsTheSelectionWithItsRows)
{
    struct Case {
        int type;
        bool ascending;
        int low;
        int high;
    };
    // In the last case only rows 7 to 150 are sorted: selected row 5 lies outside and must stay,
    // while row 120 lies inside and may move.
    const Case cases[] = {{CSortListCtrl::kText, true, 0, -1},
                          {CSortListCtrl::kText, false, 0, -1},
                          {CSortListCtrl::kNumeric, true, 0, -1},
                          {CSortListCtrl::kNumeric, false, 7, 150}};
    std::vector<std::string> keys;
    unsigned seed = 7;
    for (int i = 0; i < 200; ++i) {
        // The fixed seed and wrapping unsigned arithmetic give the same keys on every run. The
        // shift drops the low bits, which repeat quickly in such a generator. With 200 rows and at
        // most 23 keys, some key occurs at least nine times.
        seed = seed * 1103515245u + 12345u;
        keys.push_back(std::to_string((seed >> 8) % 23));  // few distinct keys: many equal ones
    }
    for (const Case& c : cases) {
        ListTestWindow window;
        CListCtrl list;
        ASSERT_TRUE(window.AddList(list));
        Fill(list, keys);
        list.SetItemState(5, LVIS_SELECTED, LVIS_SELECTED);
        list.SetItemState(120, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);

        std::vector<std::pair<std::string, int>> expected;
        for (int i = 0; i < static_cast<int>(keys.size()); ++i)
            expected.emplace_back(keys[static_cast<size_t>(i)], i);
        const int high = c.high < 0 ? static_cast<int>(keys.size()) - 1 : c.high;
        ReferenceSort(expected, c.low, high, c.ascending, c.type == CSortListCtrl::kNumeric);

        CSortListCtrl sorter;
        ASSERT_TRUE(sorter.SortColumn(0, c.ascending, c.low, c.high, &list, 2, c.type));
        for (int row = 0; row < list.GetItemCount(); ++row) {
            const int id = expected[static_cast<size_t>(row)].second;
            // Compares ids, since equal keys would hide two exchanged rows. ASSERT stops at the
            // first wrong row, as the rows after it would mostly repeat the failure.
            ASSERT_EQ(list.GetItemText(row, 1), std::to_string(id)) << c.type << c.ascending << " row " << row;
            EXPECT_EQ(list.GetItemData(row), static_cast<DWORD_PTR>(100 + id));
            EXPECT_EQ(list.GetItemState(row, LVIS_SELECTED) != 0, id == 5 || id == 120) << "row " << row;
            EXPECT_EQ(list.GetItemState(row, LVIS_FOCUSED) != 0, id == 120) << "row " << row;
        }
    }
}
