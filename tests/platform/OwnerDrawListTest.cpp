/*
 * Exercises a report-style CListCtrl on top of its Qt widget: drawing of rows by the owner, key
 * notifications, changes to many rows in one call, and column widths. Each test creates a parent
 * with a shown widget first and the list as its child second, then provokes the behaviour with
 * grab(), a key press or a direct call. Overridden handlers copy what they are told into public
 * fields, and the test reads these once the painting or the key press is over. The width tests
 * compare the list's results with QFontMetrics for the font that its widget has at that moment.
 */
#include "platform/DC.h"
#include "platform/ListCtrl.h"
#include "platform/WindowMessages.h"
#include "support/DialogDriver.h"

#include <QFont>
#include <QFontMetrics>
#include <QWidget>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr int kKeyDown = 0x01000015;

// A list that draws its rows itself and records what it was asked.
class RowDrawingList : public CListCtrl {
public:
    // Keeps a copy of the struct, as the pointer belongs to the caller and the test compares the
    // fields after painting has ended.
    void DrawItem(LPDRAWITEMSTRUCT draw) override
    {
        drawn.push_back(*draw);
        CDC* dc = CDC::FromHandle(draw->hDC);
        dc->FillSolidRect(&draw->rcItem, RGB(0, 0, 255));
    }
    // Reads the height the list proposes before overwriting it. The answer of 30 is what the test
    // later finds as the height of every row.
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
    // The parent is shown at once, because a Qt child is visible only when its ancestors are,
    // WS_VISIBLE or not.
    ListParent()
    {
        AttachWidget(new QWidget());
        MoveWindow(0, 0, 400, 300);
        ShowWindow(SW_SHOW);
    }
    // Must be set before a key reaches the list, since OnNotify reads the selection through it.
    CListCtrl* list = nullptr;
    // Virtual key and selected row for each key, in order of arrival; the row is -1 when none was
    // selected.
    std::vector<std::pair<WORD, int>> keyDowns;

protected:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        // Each notification struct begins with an NMHDR, so the code can be read first and the
        // cast to NMLVKEYDOWN made only when it fits.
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
    // grab() paints the widget before it returns, so the handlers have run by the next line and no
    // event loop is needed.
    list.GetWidget()->grab();
    EXPECT_TRUE(list.drawn.empty()) << "a list without the style draws through custom draw";

    // ModifyStyle reports whether the style changed: the first call sets the bit, the second finds
    // it set and returns false.
    EXPECT_TRUE(list.ModifyStyle(0, LVS_OWNERDRAWFIXED));
    EXPECT_FALSE(list.ModifyStyle(0, LVS_OWNERDRAWFIXED));
    EXPECT_TRUE(list.GetStyle() & LVS_OWNERDRAWFIXED);
    list.GetWidget()->grab();
    EXPECT_GT(list.proposed, 0);
    // Without this check an empty vector would let the loop below pass without testing a row. More
    // than two entries are fine, as a row may be painted more than once.
    ASSERT_GE(list.drawn.size(), 2u);
    for (const DRAWITEMSTRUCT& draw : list.drawn) {
        ASSERT_LT(draw.itemID, 2u);
        EXPECT_EQ(draw.CtlType, ODT_LISTVIEW);
        // Row 0 was inserted with 41 and row 1 with 42, so the data must be 41 plus the row
        // number.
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
    // Down moves on from the focused row, so row 0 gets both focus and selection. The parent must
    // then still see 0, while the list ends on 1.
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
    // The starting width of 10 is far too small for either text, so the widths found below must
    // come from the sizing calls.
    list.InsertColumn(0, "A very long column heading", LVCFMT_LEFT, 10);
    list.InsertItem(0, "x");
    list.InsertItem(1, "a somewhat longer text");
    QFontMetrics metrics(list.GetWidget()->font());
    int text = metrics.horizontalAdvance("a somewhat longer text");
    ASSERT_TRUE(list.SetColumnWidth(0, LVSCW_AUTOSIZE));
    int content = list.GetColumnWidth(0);
    EXPECT_GE(content, text);
    // The upper bound limits what is added for margins to less than 20 pixels.
    EXPECT_LT(content, text + 20);
    ASSERT_TRUE(list.SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER));
    EXPECT_GE(list.GetColumnWidth(0), metrics.horizontalAdvance("A very long column heading"));
    // LVSCW_AUTOSIZE is -1 and LVSCW_AUTOSIZE_USEHEADER is -2; -3 has no meaning and is refused.
    EXPECT_FALSE(list.SetColumnWidth(0, -3));
}

}  // namespace

namespace {

std::vector<std::string> ListTexts(CListCtrl& list, int column)
{
    std::vector<std::string> texts;
    for (int row = 0; row < list.GetItemCount(); ++row)
        texts.push_back(list.GetItemText(row, column));
    return texts;
}

// The parent is declared before the list, so it is built first and destroyed last.
struct ListInParent {
    ListParent parent;
    CListCtrl list;
    ListInParent(const std::vector<std::string>& texts)
    {
        RECT rect{0, 0, 380, 280};
        list.Create(WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, rect, &parent, 100);
        list.InsertColumn(0, "Name", LVCFMT_LEFT, 100);
        list.InsertColumn(1, "Note", LVCFMT_LEFT, 100);
        for (size_t i = 0; i < texts.size(); ++i) {
            list.InsertItem(static_cast<int>(i), texts[i].c_str());
            // The data identifies a row independently of its text: with "a", "b", "c" the row "b"
            // carries 11 wherever it moves.
            list.SetItemData(static_cast<int>(i), 10 + i);
        }
    }
};

}  // namespace

// Rows put in at several places in one step, and rows given a new order in one step: the rows already there keep
// their contents, selection and focus; malformed requests change nothing.
TEST(ListRowsAtOnce, InsertAndReorderKeepContentsAndSelection)
{
    ListInParent made({"a", "b", "c"});
    CListCtrl& list = made.list;
    list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);

    struct Refused {
        std::vector<int> before;
        std::size_t rows;
    };
    // With three rows the cases are: a position past the end (4 > 3), positions that descend, a
    // negative position, and one position for two rows.
    for (const Refused& refused : {Refused{{0, 4}, 2}, Refused{{2, 1}, 2}, Refused{{-1}, 1}, Refused{{0}, 2}}) {
        EXPECT_FALSE(list.InsertItems(refused.before, std::vector<ListItemRow>(refused.rows)));
        EXPECT_EQ(list.GetItemCount(), 3);
    }

    // The rows have as many texts as there are columns, fewer, and more. A missing text leaves the
    // cell empty and a surplus one is dropped.
    std::vector<ListItemRow> rows = {{{"x0", "n0"}, 100}, {{"x1"}, 101}, {{"x2", "n2", "past the columns"}, 102}};
    // Positions count the rows as they were before the call: 0 is before "a", 2 before "c" and 3
    // the end. "b" therefore moves from 1 to 2 and "c" from 2 to 4.
    ASSERT_TRUE(list.InsertItems({0, 2, 3}, std::move(rows)));
    EXPECT_EQ(ListTexts(list, 0), (std::vector<std::string>{"x0", "a", "b", "x1", "c", "x2"}));
    EXPECT_EQ(ListTexts(list, 1), (std::vector<std::string>{"n0", "", "", "", "", "n2"}));
    EXPECT_EQ(list.GetItemData(2), 11u);
    EXPECT_EQ(list.GetItemData(5), 102u);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), 2);
    EXPECT_EQ(list.GetSelectedCount(), 2);
    EXPECT_EQ(list.GetItemState(4, LVIS_SELECTED), static_cast<UINT>(LVIS_SELECTED));

    // For six rows an order must name each of 0 to 5 once. These are too short, name 0 twice, and
    // name 6.
    for (const std::vector<int>& refused :
         {std::vector<int>{0, 1}, std::vector<int>{0, 0, 1, 2, 3, 4}, std::vector<int>{0, 1, 2, 3, 4, 6}})
        EXPECT_FALSE(list.ReorderItems(refused));
    // Row r goes to 5 - r, so "b" moves from 2 to 3 and "c" from 4 to 1. A reversal is its own
    // inverse, so it does not tell old positions from new ones.
    ASSERT_TRUE(list.ReorderItems({5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(ListTexts(list, 0), (std::vector<std::string>{"x2", "c", "x1", "b", "a", "x0"}));
    EXPECT_EQ(list.GetItemData(3), 11u);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), 3);
    EXPECT_EQ(list.GetItemState(1, LVIS_SELECTED), static_cast<UINT>(LVIS_SELECTED));
    EXPECT_EQ(list.GetSelectedCount(), 2);
}

// Column widths follow the font: widths measured before a change of font are not used after it.
TEST(ListRowsAtOnce, SizedColumnsFollowAChangeOfFont)
{
    ListInParent made({"a rather long text in the first column"});
    CListCtrl& list = made.list;
    ASSERT_TRUE(list.SetColumnWidth(0, LVSCW_AUTOSIZE));
    const int before = list.GetColumnWidth(0);
    QFont larger = list.GetWidget()->font();
    larger.setPointSize(larger.pointSize() * 3);
    list.GetWidget()->setFont(larger);
    ASSERT_TRUE(list.SetColumnWidth(0, LVSCW_AUTOSIZE));
    // The font is three times as large, but margins need not grow with it, so the test asks for
    // more than double and not for triple.
    EXPECT_GT(list.GetColumnWidth(0), before * 2);
}

namespace {

// The list's parent asks to see every row drawn and measures the row's text in the drawing context it is handed.
class MeasuringParent : public CWnd {
public:
    MeasuringParent()
    {
        AttachWidget(new QWidget());
        MoveWindow(0, 0, 400, 300);
        ShowWindow(SW_SHOW);
    }
    std::string text;
    // Stays 0 until a row is painted, and each painted row overwrites it; the test has one row.
    int measured = 0;

protected:
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override
    {
        auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
        if (draw->nmcd.hdr.code != NM_CUSTOMDRAW)
            return FALSE;
        // Custom draw runs in stages: the parent hears of single items only if it answers the
        // prepaint stage with CDRF_NOTIFYITEMDRAW.
        if (draw->nmcd.dwDrawStage == CDDS_PREPAINT)
            *result = CDRF_NOTIFYITEMDRAW;
        else if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
            measured = CDC::FromHandle(draw->nmcd.hdc)->GetTextExtent(text).cx;
            *result = CDRF_DODEFAULT;
        }
        return TRUE;
    }
};

}  // namespace

// Cells are drawn in the list's own font, the font its columns are sized by: a sized column holds its text whole.
TEST(ListRowsAtOnce, CellsAreDrawnInTheFontTheColumnsAreSizedBy)
{
    MeasuringParent parent;
    parent.text = "a rather long text in the first column";
    CListCtrl list;
    RECT rect{0, 0, 380, 280};
    ASSERT_TRUE(list.Create(WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, rect, &parent, 100));
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 100);
    list.InsertItem(0, parent.text.c_str());
    QFont larger = list.GetWidget()->font();
    larger.setPointSize(larger.pointSize() * 2);
    list.GetWidget()->setFont(larger);
    // Sizing comes after the change of font, so that the width and the painting below rest on the
    // same font.
    ASSERT_TRUE(list.SetColumnWidth(0, LVSCW_AUTOSIZE));
    list.GetWidget()->grab();
    const int inListFont = QFontMetrics(larger).horizontalAdvance(QString::fromStdString(parent.text));
    EXPECT_EQ(parent.measured, inListFont);
    EXPECT_LE(parent.measured, list.GetColumnWidth(0));
    // Widths measured in whole pixels must not cut a text whose advance has a fraction: a sized cell elides none.
    list.GetWidget()->setFont(QFont());
    for (const char* text :
         {"CH 12 NORTH", "127.95.145.1", "Secondary Site", "a rather long text in the first column"}) {
        // The column is sized again for each text; otherwise a text would be judged by the width
        // of the one before it.
        list.SetItemText(0, 0, text);
        ASSERT_TRUE(list.SetColumnWidth(0, LVSCW_AUTOSIZE));
        const int room = list.GetColumnWidth(0) - 2 * 2;  // the cell's text margins
        // elidedText returns its input unchanged when it fits into the room, so equality means
        // that nothing was cut.
        EXPECT_EQ(QFontMetrics(QFont()).elidedText(text, Qt::ElideRight, room).toStdString(), text);
    }
}
