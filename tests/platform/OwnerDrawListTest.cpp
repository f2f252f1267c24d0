#include "platform/DC.h"
#include "platform/ListCtrl.h"
#include "platform/WindowMessages.h"
#include "support/DialogDriver.h"

#include <QFontMetrics>
#include <QWidget>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr int kKeyDown = 0x01000015;

// A list that draws its rows itself and records what it was asked.
class RowDrawingList : public CListCtrl {
public:
    void DrawItem(LPDRAWITEMSTRUCT draw) override
    {
        drawn.push_back(*draw);
        CDC* dc = CDC::FromHandle(draw->hDC);
        dc->FillSolidRect(&draw->rcItem, RGB(0, 0, 255));
    }
    void MeasureItem(LPMEASUREITEMSTRUCT measure) override
    {
        proposed = static_cast<int>(measure->itemHeight);
        measure->itemHeight = 30;
    }
    std::vector<DRAWITEMSTRUCT> drawn;
    int proposed = 0;
};

// The list's parent: records LVN_KEYDOWN with the row selected when it arrives.
class ListParent : public CWnd {
public:
    ListParent()
    {
        AttachWidget(new QWidget());
        MoveWindow(0, 0, 400, 300);
        ShowWindow(SW_SHOW);
    }
    CListCtrl* list = nullptr;
    std::vector<std::pair<WORD, int>> keyDowns;

protected:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header->code == LVN_KEYDOWN)
            keyDowns.emplace_back(reinterpret_cast<NMLVKEYDOWN*>(lParam)->wVKey, list->GetNextItem(-1, LVNI_SELECTED));
        return CWnd::OnNotify(wParam, lParam, result);
    }
};

TEST(OwnerDrawList, RowsAreDrawnByTheOwnerAtTheHeightItAsks)
{
    ListParent parent;
    RowDrawingList list;
    RECT rect{0, 0, 380, 280};
    ASSERT_TRUE(list.Create(WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, rect, &parent, 100));
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 150);
    list.InsertColumn(1, "Value", LVCFMT_LEFT, 100);
    list.InsertItem(LVIF_TEXT | LVIF_PARAM, 0, "first", 0, 0, 0, 41);
    list.InsertItem(LVIF_TEXT | LVIF_PARAM, 1, "second", 0, 0, 0, 42);
    list.GetWidget()->grab();
    EXPECT_TRUE(list.drawn.empty()) << "a list without the style draws through custom draw";

    EXPECT_TRUE(list.ModifyStyle(0, LVS_OWNERDRAWFIXED));
    EXPECT_FALSE(list.ModifyStyle(0, LVS_OWNERDRAWFIXED));
    EXPECT_TRUE(list.GetStyle() & LVS_OWNERDRAWFIXED);
    list.GetWidget()->grab();
    EXPECT_GT(list.proposed, 0);
    ASSERT_GE(list.drawn.size(), 2u);
    for (const DRAWITEMSTRUCT& draw : list.drawn) {
        ASSERT_LT(draw.itemID, 2u);
        EXPECT_EQ(draw.CtlType, ODT_LISTVIEW);
        EXPECT_EQ(draw.itemData, 41u + draw.itemID);
        CRect bounds;
        list.GetItemRect(static_cast<int>(draw.itemID), &bounds, LVIR_BOUNDS);
        EXPECT_EQ(CRect(draw.rcItem), bounds);
        EXPECT_EQ(bounds.Height(), 30);
    }
}

TEST(OwnerDrawList, KeyDownReachesTheParentBeforeTheSelectionMoves)
{
    ListParent parent;
    CListCtrl list;
    parent.list = &list;
    RECT rect{0, 0, 380, 280};
    ASSERT_TRUE(list.Create(WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, rect, &parent, 100));
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 150);
    list.InsertItem(0, "first");
    list.InsertItem(1, "second");
    list.SetFocus();
    list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    PressKey(parent, kKeyDown);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
    ASSERT_EQ(parent.keyDowns.size(), 1u);
    EXPECT_EQ(parent.keyDowns[0], (std::pair<WORD, int>{VK_DOWN, 0}));
}

TEST(OwnerDrawList, ColumnsSizeToTheirWidestTextOrTheirHeading)
{
    ListParent parent;
    CListCtrl list;
    RECT rect{0, 0, 380, 280};
    ASSERT_TRUE(list.Create(WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, rect, &parent, 100));
    list.InsertColumn(0, "A very long column heading", LVCFMT_LEFT, 10);
    list.InsertItem(0, "x");
    list.InsertItem(1, "a somewhat longer text");
    QFontMetrics metrics(list.GetWidget()->font());
    int text = metrics.horizontalAdvance("a somewhat longer text");
    ASSERT_TRUE(list.SetColumnWidth(0, LVSCW_AUTOSIZE));
    int content = list.GetColumnWidth(0);
    EXPECT_GE(content, text);
    EXPECT_LT(content, text + 20);
    ASSERT_TRUE(list.SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER));
    EXPECT_GE(list.GetColumnWidth(0), metrics.horizontalAdvance("A very long column heading"));
    EXPECT_FALSE(list.SetColumnWidth(0, -3));
}

}  // namespace
