#include "platform/ListCtrl.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class RowsParent : public CWnd {
public:
    RowsParent()
    {
        AttachWidget(new QWidget());
        MoveWindow(0, 0, 400, 300);
    }
};

// A row as a reference list keeps it: its two texts, its item data and whether it is selected.
struct Row {
    std::string name;
    std::string value;
    DWORD_PTR data = 0;
    bool selected = false;
};

class ListRowStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RECT rect{0, 0, 380, 280};
        ASSERT_TRUE(m_list.Create(WC_LISTVIEW, "", WS_CHILD | LVS_REPORT, rect, &m_parent, 100));
        m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
        m_list.InsertColumn(0, "Name", LVCFMT_LEFT, 150);
        m_list.InsertColumn(1, "Value", LVCFMT_LEFT, 100);
    }
    void TearDown() override { m_parent.DestroyWindow(); }

    void Insert(int at, bool select = false)
    {
        Row row{"row " + std::to_string(m_made), "value " + std::to_string(m_made),
                static_cast<DWORD_PTR>(1000 + m_made), select};
        ++m_made;
        ASSERT_EQ(m_list.InsertItem(at, row.name.c_str()), at);
        ASSERT_TRUE(m_list.SetItemText(at, 1, row.value.c_str()));
        ASSERT_TRUE(m_list.SetItemData(at, row.data));
        if (select) {
            ASSERT_TRUE(m_list.SetItemState(at, LVIS_SELECTED, LVIS_SELECTED));
        }
        m_expected.insert(m_expected.begin() + at, row);
    }
    void Delete(int at)
    {
        ASSERT_TRUE(m_list.DeleteItem(at));
        m_expected.erase(m_expected.begin() + at);
    }
    void DeleteRange(int first, int count)
    {
        ASSERT_TRUE(m_list.DeleteItems(first, count));
        m_expected.erase(m_expected.begin() + first, m_expected.begin() + first + count);
    }
    // The list holds the reference's rows in its order, with their texts, item data and selection.
    void ExpectRows(const std::string& step)
    {
        SCOPED_TRACE(step);
        ASSERT_EQ(m_list.GetItemCount(), static_cast<int>(m_expected.size()));
        int selected = 0;
        for (int row = 0; row < m_list.GetItemCount(); ++row) {
            const Row& expected = m_expected[static_cast<size_t>(row)];
            ASSERT_EQ(m_list.GetItemText(row, 0), expected.name) << row;
            ASSERT_EQ(m_list.GetItemText(row, 1), expected.value) << row;
            ASSERT_EQ(m_list.GetItemData(row), expected.data) << row;
            ASSERT_EQ(m_list.GetItemState(row, LVIS_SELECTED) != 0, expected.selected) << row;
            selected += expected.selected ? 1 : 0;
        }
        EXPECT_EQ(m_list.GetSelectedCount(), selected);
    }

    RowsParent m_parent;
    CListCtrl m_list;
    std::vector<Row> m_expected;
    int m_made = 0;
};

// Rows go in and out at the top, in the middle and at the bottom, in runs long enough to cross the store's inner
// blocks: every other row keeps its place, texts, item data and selection.
TEST_F(ListRowStoreTest, RowsInsertedAndRemovedAnywhereKeepTheOthers)
{
    for (int i = 0; i < 100; ++i)
        Insert(0, i % 17 == 0);
    ExpectRows("filled from the top");
    for (int i = 0; i < 60; ++i)
        Insert(m_list.GetItemCount(), i % 13 == 0);
    ExpectRows("filled at the bottom");
    for (int i = 0; i < 50; ++i)
        Insert(40 + (i * 7) % 80, i % 11 == 0);
    ExpectRows("filled in the middle");

    for (int i = 0; i < 30; ++i)
        Delete(0);
    ExpectRows("removed at the top");
    for (int i = 0; i < 30; ++i)
        Delete(m_list.GetItemCount() - 1);
    ExpectRows("removed at the bottom");
    for (int i = 0; i < 30; ++i)
        Delete(25 + (i * 5) % 60);
    ExpectRows("removed in the middle");
    DeleteRange(0, 10);
    DeleteRange(m_list.GetItemCount() - 10, 10);
    DeleteRange(20, 15);
    ExpectRows("ranges removed");

    // Emptied from the top and filled again there, as a list showing the newest row first is.
    DeleteRange(0, m_list.GetItemCount());
    for (int i = 0; i < 40; ++i)
        Insert(0, i == 39);
    ExpectRows("refilled from the top");
}

// A block of rows put in at the top or the bottom in one step lands in its order, before or after the rows there.
TEST_F(ListRowStoreTest, BlocksAtTheEndsGoInOrder)
{
    for (int i = 0; i < 20; ++i)
        Insert(i, i == 5);
    std::vector<ListItemRow> top;
    std::vector<ListItemRow> bottom;
    for (int i = 0; i < 30; ++i) {
        top.push_back({{"top " + std::to_string(i), "t"}, static_cast<LPARAM>(i)});
        bottom.push_back({{"bottom " + std::to_string(i), "b"}, static_cast<LPARAM>(100 + i)});
    }
    ASSERT_TRUE(m_list.InsertItems(std::vector<int>(30, 0), std::move(top)));
    ASSERT_TRUE(m_list.InsertItems(std::vector<int>(30, m_list.GetItemCount()), std::move(bottom)));
    std::vector<Row> blockTop;
    std::vector<Row> blockBottom;
    for (int i = 0; i < 30; ++i) {
        blockTop.push_back({"top " + std::to_string(i), "t", static_cast<DWORD_PTR>(i), false});
        blockBottom.push_back({"bottom " + std::to_string(i), "b", static_cast<DWORD_PTR>(100 + i), false});
    }
    m_expected.insert(m_expected.begin(), blockTop.begin(), blockTop.end());
    m_expected.insert(m_expected.end(), blockBottom.begin(), blockBottom.end());
    ExpectRows("blocks at both ends");
}

// What a caller works out from the rows (which rows belong to what) holds while the content version stays: every
// change of the rows, their texts or their item data moves it; images, states and colours do not.
TEST_F(ListRowStoreTest, TheContentVersionMovesWithRowsTextsAndDataOnly)
{
    for (int at = 0; at < 4; ++at)
        Insert(at);
    struct Change {
        const char* what;
        std::function<void(CListCtrl&)> change;
        bool moves;
    };
    const std::vector<Change> changes = {
        {"insert", [](CListCtrl& list) { list.InsertItem(1, "new"); }, true},
        {"delete", [](CListCtrl& list) { list.DeleteItem(0); }, true},
        {"text", [](CListCtrl& list) { list.SetItemText(1, 1, "other"); }, true},
        {"item data", [](CListCtrl& list) { list.SetItemData(2, 77); }, true},
        {"item data by SetItem",
         [](CListCtrl& list) {
             LVITEM item{};
             item.mask = LVIF_PARAM;
             item.iItem = 0;
             item.lParam = 5;
             list.SetItem(&item);
         },
         true},
        {"sort", [](CListCtrl& list) { list.SortItems([](LPARAM a, LPARAM b, LPARAM) { return a < b ? 1 : -1; }, 0); },
         true},
        {"image",
         [](CListCtrl& list) {
             LVITEM item{};
             item.mask = LVIF_IMAGE;
             item.iItem = 0;
             item.iImage = 2;
             list.SetItem(&item);
         },
         false},
        {"state", [](CListCtrl& list) { list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED); }, false},
        {"delete all", [](CListCtrl& list) { list.DeleteAllItems(); }, true},
    };
    for (const Change& change : changes) {
        const unsigned before = m_list.ContentVersion();
        change.change(m_list);
        EXPECT_EQ(m_list.ContentVersion() != before, change.moves) << change.what;
    }
}

}  // namespace
