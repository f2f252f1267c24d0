/*
 * Checks that setting the state of many list rows in one call ends like setting them singly, and
 * that sorting keeps rows whole and equal rows in order. A small struct builds a list with known
 * selection, focus and check marks under a parent window that records selection notifications. The
 * batch tests compare two such lists, or one list with fixed values, while the sort test empties
 * the list and fills it with its own rows.
 */
#include "platform/ListCtrl.h"
#include "platform/WindowMessages.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// A parent that records each row's LVN_ITEMCHANGED with its new selection bit.
class SelectionParent : public CWnd {
public:
    SelectionParent()
    {
        AttachWidget(new QWidget());
        MoveWindow(0, 0, 400, 300);
    }
    // A set, so the order of the notifications does not matter. A row reported both as selected
    // and as cleared leaves two entries and fails the comparison.
    std::set<std::pair<int, bool>> changes;

protected:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        const auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header->code == LVN_ITEMCHANGED) {
            const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
            // The XOR leaves the bits that differ, so a notification about focus or a check mark
            // alone is not recorded.
            if ((change->uNewState ^ change->uOldState) & LVIS_SELECTED)
                changes.emplace(change->iItem, (change->uNewState & LVIS_SELECTED) != 0);
        }
        return CWnd::OnNotify(wParam, lParam, result);
    }
};

constexpr int kRows = 12;
constexpr UINT kBoth = LVIS_SELECTED | LVIS_FOCUSED;

struct SelectionList {
    // The parent is declared before the list, so it exists when Create takes its address and is
    // destroyed after the list.
    SelectionParent parent;
    CListCtrl list;
    SelectionList()
    {
        RECT rect{0, 0, 380, 280};
        EXPECT_TRUE(list.Create(WC_LISTVIEW, "", WS_CHILD | LVS_REPORT, rect, &parent, 100));
        list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
        list.InsertColumn(0, "Name", LVCFMT_LEFT, 150);
        list.InsertColumn(1, "Value", LVCFMT_LEFT, 100);
        for (int row = 0; row < kRows; ++row) {
            list.InsertItem(row, "row");
            list.SetItemText(row, 1, "value");
            list.SetCheck(row, row % 3 == 0);
        }
        // Rows 2 and 7 start selected, row 7 focused.
        list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
        list.SetItemState(7, kBoth, kBoth);
        // Filling the list and setting its first states sends notifications too; they are dropped
        // so that a test sees just its own.
        parent.changes.clear();
    }
};

// Many rows set at once end as the same rows set one by one (the selection, the focus and the check marks), and
// each row whose selection changed is reported.
TEST(ListSelection, SettingManyRowsAtOnceMatchesSettingThemOneByOne)
{
    struct Case {
        const char* name;
        // The pairs are applied in order, so a later pair for the same row wins. Bits outside the
        // mask stay: {7, 0} with LVIS_SELECTED clears row 7's selection but leaves it the focus.
        std::vector<std::pair<int, UINT>> states;
        UINT mask;
    };
    const Case cases[] = {
        {"every row selected, focus to the last",
         {{0, kBoth},
          {1, kBoth},
          {2, kBoth},
          {3, kBoth},
          {4, kBoth},
          {5, kBoth},
          {6, kBoth},
          {7, kBoth},
          {8, kBoth},
          {9, kBoth},
          {10, kBoth},
          {11, kBoth}},
         kBoth},
        {"selected rows cleared, the focused one too", {{2, 0}, {7, 0}}, kBoth},
        {"runs with gaps and a row's later wish winning",
         {{0, kBoth}, {1, kBoth}, {5, kBoth}, {6, 0}, {1, 0}, {9, kBoth}, {10, kBoth}},
         kBoth},
        {"selection only: the focus stays", {{3, LVIS_SELECTED}, {4, LVIS_SELECTED}, {7, 0}}, LVIS_SELECTED},
        {"focus only: the selection stays", {{4, LVIS_FOCUSED}, {7, LVIS_FOCUSED}, {7, 0}}, LVIS_FOCUSED},
    };
    for (const Case& c : cases) {
        SelectionList oneByOne;
        SelectionList atOnce;
        for (const auto& [row, state] : c.states)
            oneByOne.list.SetItemState(row, state, c.mask);
        EXPECT_TRUE(atOnce.list.SetItemStates(c.states, c.mask)) << c.name;
        for (int row = 0; row < kRows; ++row) {
            EXPECT_EQ(atOnce.list.GetItemState(row, kBoth), oneByOne.list.GetItemState(row, kBoth))
                << c.name << ", row " << row;
            EXPECT_EQ(atOnce.list.GetCheck(row), row % 3 == 0) << c.name << ", row " << row;
        }
        EXPECT_EQ(atOnce.list.GetSelectedCount(), oneByOne.list.GetSelectedCount()) << c.name;
        // Each row whose selection ended other than it began is reported once, with its new selection.
        std::set<std::pair<int, bool>> changed;
        // The expected set comes from the start and end states, not from the other list's
        // notifications, which include steps in between. In the case with gaps, row 1 is selected
        // and then cleared, so it ends as it began and must not be reported.
        for (int row = 0; row < kRows; ++row) {
            const bool now = oneByOne.list.GetItemState(row, LVIS_SELECTED) != 0;
            if (now != (row == 2 || row == 7))
                changed.emplace(row, now);
        }
        EXPECT_EQ(atOnce.parent.changes, changed) << c.name;
    }
}

TEST(ListSelection, RowsOutsideTheListAreRefusedAndTheOthersSet)
{
    SelectionList subject;
    // The valid rows are 0 to 11, so -1 and 12 are refused. The call returns FALSE although row 3
    // is set.
    EXPECT_FALSE(subject.list.SetItemStates({{-1, kBoth}, {3, kBoth}, {kRows, kBoth}}, kBoth));
    EXPECT_EQ(subject.list.GetItemState(3, kBoth), kBoth);
    // Row 7 loses the focus to row 3 but stays selected, so rows 2, 3 and 7 make up the count of
    // three.
    EXPECT_EQ(subject.list.GetItemState(7, kBoth), static_cast<UINT>(LVIS_SELECTED));
    EXPECT_EQ(subject.list.GetSelectedCount(), 3);
}

}  // namespace

namespace {

// The direction flips the sign: for values 1 and 3 the result is -1 with direction 1, and 1 with
// direction -1. Equal values give 0 either way.
int ByParam(LPARAM first, LPARAM second, LPARAM direction)
{
    return static_cast<int>(first < second ? -direction : first > second ? direction : 0);
}

}  // namespace

TEST(ListSort, SortItemsOrdersRowsByTheComparisonOfTheirValuesAndKeepsEqualOnesInOrder)
{
    SelectionList s;
    s.list.DeleteAllItems();
    // "b2" and "b1" share the value 2 and stand against their alphabetical order, so sorting by
    // text would show.
    const std::vector<std::pair<const char*, LPARAM>> rows = {{"c", 3}, {"a", 1}, {"b2", 2}, {"b1", 2}};
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        s.list.InsertItem(row, rows[static_cast<size_t>(row)].first);
        s.list.SetItemData(row, static_cast<DWORD_PTR>(rows[static_cast<size_t>(row)].second));
    }
    auto texts = [&s] {
        std::vector<std::string> out;
        for (int row = 0; row < s.list.GetItemCount(); ++row)
            out.push_back(s.list.GetItemText(row, 0));
        return out;
    };
    ASSERT_TRUE(s.list.SortItems(&ByParam, 1));
    EXPECT_EQ(texts(), (std::vector<std::string>{"a", "b2", "b1", "c"}));
    EXPECT_EQ(s.list.GetItemData(0), 1u);
    ASSERT_TRUE(s.list.SortItems(&ByParam, static_cast<DWORD_PTR>(-1)));
    // "b2" still comes before "b1": merely reversing the ascending result would have swapped them.
    EXPECT_EQ(texts(), (std::vector<std::string>{"c", "b2", "b1", "a"}));
    EXPECT_FALSE(s.list.SortItems(nullptr, 1));
}
