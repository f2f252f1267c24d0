/*
 * Tests a list control that shows a tree, with rows addressed in two ways: by key, given in order
 * of insertion and kept for good, and by row, the position among the rows shown at the moment.
 * Each test builds a tree in a TreeParent, which records the tree's messages, then opens, closes,
 * moves or deletes items and compares texts. Helpers such as Shape and ShownRowStates turn the
 * tree into strings, so that whole trees compare in one step. Later tests set bulk operations
 * against the same work done item by item, and let column widths be measured in the background.
 */
#include "controls/TreeMultiColumnCtrl.h"

#include "controls/TColumnBitmap.h"
#include "support/DialogDriver.h"
#include "support/MouseDriver.h"
#include "support/PlainWindow.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// These codes are for PressKey; the tests that send WM_KEYDOWN themselves use the VK_ codes
// instead.
constexpr int kKeyLeft = 0x01000012;
constexpr int kKeyRight = 0x01000014;
constexpr int kKeyDown = 0x01000015;

// The defaulted comparison lets a test check a whole sequence of messages with one EXPECT_EQ on
// vectors.
struct TreeMessage {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    bool operator==(const TreeMessage&) const = default;
};

// The tree's parent: records the tree's messages and its LVN_KEYDOWN notifications.
class TreeParent : public CWnd {
public:
    TreeParent()
    {
        AttachPlainWidget(*this);
        MoveWindow(0, 0, 640, 420);
        ShowWindow(SW_SHOW);
        ActivateWindow(*this);
    }
    // Returns false before any column is added if the window can't be created. A test that wants
    // its own headings passes 0 columns.
    bool AddTree(CTreeMultiColumnCtrl& tree, int columns = 2)
    {
        RECT rect{10, 10, 630, 410};
        if (!tree.Create(WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS, rect,
                         this, 370))
            return false;
        for (int column = 0; column < columns; ++column)
            tree.InsertColumn(column, ("Column " + std::to_string(column)).c_str(), LVCFMT_LEFT, 150);
        return true;
    }

    std::vector<TreeMessage> messages;
    std::vector<WORD> keyDowns;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The check takes a range of message numbers, so it relies on the tree's messages lying
        // between these two. The tests spell them as WM_USER + 1 to WM_USER + 4.
        if (message >= WM_TREE_ITEM_PARENT_SET && message <= WM_TREE_ITEM_CLICKED)
            messages.push_back({message, wParam, lParam});
        return CWnd::WindowProc(message, wParam, lParam);
    }
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        // A notification starts with an NMHDR, so the code can be read first. Only for LVN_KEYDOWN
        // is the pointer read as the larger structure.
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header->code == LVN_KEYDOWN)
            keyDowns.push_back(reinterpret_cast<NMLVKEYDOWN*>(lParam)->wVKey);
        return CWnd::OnNotify(wParam, lParam, result);
    }
};

// Walks the shown rows only; items below a closed parent are left out.
std::vector<std::string> VisibleTexts(CTreeMultiColumnCtrl& tree, int column = 0)
{
    std::vector<std::string> texts;
    for (int row = 0; row < tree.GetVisibleItemCount(); ++row)
        texts.push_back(tree.GetItemText(row, column));
    return texts;
}

// Each key as "text|parent key|column 1", in key order; read with the whole tree open.
std::vector<std::string> Shape(CTreeMultiColumnCtrl& tree)
{
    // This changes the tree, so a test has to check its shown rows before it calls this helper.
    tree.ExpandAllItems();
    // One slot for each key, since the rows arrive in display order. A key without a shown row,
    // such as a deleted one, keeps an empty string.
    std::vector<std::string> shape(static_cast<size_t>(tree.GetItemCount()));
    for (int row = 0; row < tree.GetVisibleItemCount(); ++row) {
        int key = static_cast<int>(tree.GetItemData(row));
        shape[static_cast<size_t>(key)] =
            tree.GetItemText(row, 0) + "|" + std::to_string(tree.GetParentItem(key)) + "|" + tree.GetItemText(row, 1);
    }
    return shape;
}

// Each shown row as "column 0|column 1|key|expanded|selection and focus", in row order.
std::vector<std::string> ShownRowStates(CTreeMultiColumnCtrl& tree)
{
    // Reads the tree as it stands and opens nothing, so two trees can be compared in their present
    // state.
    std::vector<std::string> rows;
    for (int row = 0; row < tree.GetVisibleItemCount(); ++row) {
        int key = static_cast<int>(tree.GetItemData(row));
        rows.push_back(tree.GetItemText(row, 0) + "|" + tree.GetItemText(row, 1) + "|" + std::to_string(key) + "|" +
                       std::to_string(tree.IsItemExpanded(key)) + "|" +
                       std::to_string(tree.GetItemState(row, LVIS_SELECTED | LVIS_FOCUSED)));
    }
    return rows;
}

// The middle of the +/- box drawn for a visible row, in the tree's client coordinates.
CPoint BoxCentre(CTreeMultiColumnCtrl& tree, int row)
{
    CRect cell;
    tree.GetCellRect(row, tree.GetTreeColumn(), &cell);
    int level = tree.GetItemLevel(static_cast<int>(tree.GetItemData(row)));
    // Each level moves the box 20 pixels to the right: 15 from the cell's left edge at level 0, 35
    // at level 1.
    return CPoint(cell.left + 15 + 20 * level, (cell.top + cell.bottom) / 2);
}

void SelectRow(CTreeMultiColumnCtrl& tree, int row)
{
    // Gives the tree the focus as well, because the key tests need it to receive what PressKey
    // sends.
    tree.SetFocus();
    tree.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// A text for FillFromText with the tree it must give: shape in the form that Shape returns, and
// the number of rows shown before anything is opened.
struct GrammarCase {
    const char* name;
    const char* text;
    std::vector<std::string> shape;
    int topLevelRows;
};

class TreeGrammar : public ::testing::TestWithParam<GrammarCase> {};

TEST_P(TreeGrammar, BuildsRowsParentsAndColumnTexts)
{
    const GrammarCase& c = GetParam();
    TreeParent parent;
    CTreeMultiColumnCtrl tree;
    ASSERT_TRUE(parent.AddTree(tree));
    // This row has to be gone afterwards: filling replaces what the tree held.
    tree.InsertItem(0, "left over");
    tree.FillFromText(c.text);
    // Checked before Shape opens the tree, while only the top-level rows are shown.
    EXPECT_EQ(tree.GetVisibleItemCount(), c.topLevelRows);
    EXPECT_EQ(Shape(tree), c.shape);
}

// In the first text, % starts a column text and parentheses enclose children. Keys follow reading
// order, so "C|0|3" is key 2, below key 0, with "3" in column 1. A closing parenthesis leads back
// to the parent's level, which makes D a top-level row even without a comma. In the last case the
// tree has two columns, so x and y have no place to go.
INSTANTIATE_TEST_SUITE_P(
    Texts, TreeGrammar,
    ::testing::Values(GrammarCase{"ColumnsAndChildren", "A%1(B%2,C%3)D%4", {"A|-1|1", "B|0|2", "C|0|3", "D|-1|4"}, 2},
                      GrammarCase{"Chain", "A(B(C))", {"A|-1|", "B|0|", "C|1|"}, 1},
                      GrammarCase{"TwoTopLevelRows", "A,B", {"A|-1|", "B|-1|"}, 2}, GrammarCase{"Empty", "", {}, 0},
                      GrammarCase{
                          "BackToTheParentAfterAChild", "A(B(C)D),E", {"A|-1|", "B|0|", "C|1|", "D|0|", "E|-1|"}, 2},
                      GrammarCase{"EmptyParenthesesAddNothing", "A(),B", {"A|-1|", "B|-1|"}, 2},
                      GrammarCase{"MissingAndSurplusColumnTexts", "A%1%x%y,B", {"A|-1|1", "B|-1|"}, 2}),
    [](const ::testing::TestParamInfo<GrammarCase>& info) { return std::string(info.param.name); });

TEST(TreeMultiColumnCtrl, TakesOverAListOfADialogAndDrawsItsRows)
{
    TreeParent parent;
    CListCtrl original;
    RECT rect{10, 10, 630, 410};
    // The list starts in another view and with sorting on, so the checks below show that taking it
    // over changes both.
    ASSERT_TRUE(
        original.Create(WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_LIST | LVS_SORTASCENDING, rect, &parent, 370));
    CTreeMultiColumnCtrl tree;
    ASSERT_TRUE(tree.SubclassDlgItem(370, &parent));
    DWORD style = tree.GetStyle();
    EXPECT_EQ(style & LVS_TYPEMASK, LVS_REPORT);
    EXPECT_TRUE(style & LVS_OWNERDRAWFIXED);
    // Sorting by the list would break the order of parents and children.
    EXPECT_FALSE(style & LVS_SORTASCENDING);
    tree.InsertColumn(0, "GU", LVCFMT_LEFT, 200);
    tree.FillFromText("A(B)");
    tree.ExpandAllItems();
    EXPECT_EQ(VisibleTexts(tree), (std::vector<std::string>{"A", "B"}));
}

TEST(TreeMultiColumnCtrl, CountsKeysAndShownRowsApart)
{
    TreeParent parent;
    CTreeMultiColumnCtrl tree;
    ASSERT_TRUE(parent.AddTree(tree));
    // Keys follow reading order: R 0, C1 1, P1 2, P2 3, C2 4, P3 5.
    tree.FillFromText("R(C1(P1,P2),C2(P3))");
    EXPECT_EQ(tree.GetItemCount(), 6);
    EXPECT_EQ(tree.GetVisibleItemCount(), 1);
    // Opens one level only: C1 and C2 appear, their children stay hidden.
    tree.Expand(0);
    EXPECT_EQ(tree.GetVisibleItemCount(), 3);
    tree.ExpandAllItems();
    EXPECT_EQ(tree.GetVisibleItemCount(), 6);
    EXPECT_EQ(VisibleTexts(tree), (std::vector<std::string>{"R", "C1", "P1", "P2", "C2", "P3"}));
    EXPECT_EQ(tree.GetItemLevel(2), 2);
    std::vector<int> path;
    // The path holds the ancestors from the top down without the item itself: P3 lies below R (0)
    // and C2 (4), and the result 2 is their number.
    EXPECT_EQ(tree.GetItemPath(5, path), 2);
    EXPECT_EQ(path, (std::vector<int>{0, 4}));

    tree.DeleteAllItems();
    EXPECT_EQ(tree.GetItemCount(), 0);
    EXPECT_EQ(tree.GetVisibleItemCount(), 0);
    EXPECT_EQ(tree.InsertItem(0, "again"), 0) << "keys start again at 0";
}

TEST(TreeMultiColumnCtrl, NewRowsAppearAtTheEndOrBelowAnExpandedParent)
{
    TreeParent parent;
    CTreeMultiColumnCtrl tree;
    ASSERT_TRUE(parent.AddTree(tree));
    // Keys: P 0, old 1, Q 2; the rows added below get 3, 4 and 5.
    tree.FillFromText("P(old),Q");
    tree.Expand(0);
    int loose = tree.InsertItem(tree.GetItemCount(), "loose");
    EXPECT_EQ(VisibleTexts(tree), (std::vector<std::string>{"P", "old", "Q", "loose"}));
    EXPECT_EQ(tree.GetItemData(3), static_cast<DWORD_PTR>(loose));

    int fresh = tree.InsertItem(tree.GetItemCount(), "new");
    // Below an open parent the row is shown at once, directly under the parent and so in front of
    // its older sibling.
    ASSERT_TRUE(tree.SetItemParent(fresh, 0));
    EXPECT_EQ(VisibleTexts(tree), (std::vector<std::string>{"P", "new", "old", "Q", "loose"}));
    // Closing and opening builds the rows again in key order, which puts old (1) before new (4).
    tree.Collapse(0);
    tree.Expand(0);
    EXPECT_EQ(VisibleTexts(tree), (std::vector<std::string>{"P", "old", "new", "Q", "loose"}));

    // A child of a collapsed parent is hidden at once.
    int hidden = tree.InsertItem(tree.GetItemCount(), "hidden");
    tree.SetItemParent(hidden, fresh);
    EXPECT_EQ(tree.GetVisibleItemCount(), 5);

    // A row given another parent takes its shown children with it.
    tree.Expand(fresh);
    ASSERT_EQ(VisibleTexts(tree), (std::vector<std::string>{"P", "old", "new", "hidden", "Q", "loose"}));
    // The new parent is closed, so fresh and the child shown below it both disappear, and fresh
    // loses its expansion.
    tree.SetItemParent(fresh, loose);
    EXPECT_EQ(VisibleTexts(tree), (std::vector<std::string>{"P", "old", "Q", "loose"}));
    EXPECT_FALSE(tree.IsItemExpanded(fresh));
}

TEST(TreeMultiColumnCtrl, TextsWrittenByKeyReachTheShownRowAndSurviveHiding)
{
    TreeParent parent;
    CTreeMultiColumnCtrl tree;
    ASSERT_TRUE(parent.AddTree(tree, 3));
    tree.FillFromText("A(B,C)");
    tree.Expand(0);
    // A, B and C hold keys 0 to 2, so the new key is 3. The position 0 and the item data 99 that
    // were asked for have no effect on that.
    EXPECT_EQ(tree.InsertItem(LVIF_TEXT | LVIF_PARAM, 0, "appended", 0, 0, 0, 99), 3) << "an insert always appends";
    EXPECT_EQ(tree.GetItemData(3), 3u) << "a shown row carries its key";
    // SetItemText takes a key and GetItemText a row. They agree here because everything is open
    // and the rows stand in key order.
    EXPECT_TRUE(tree.SetItemText(2, 2, "shown"));
    EXPECT_EQ(tree.GetItemText(2, 2), "shown");
    tree.Collapse(0);
    // B has no row at this moment, so the text is stored under its key and must appear when A
    // opens again.
    EXPECT_TRUE(tree.SetItemText(1, 1, "while hidden"));
    EXPECT_FALSE(tree.SetItemText(1, 3, "no such column"));
    EXPECT_FALSE(tree.SetItemText(9, 0, "no such key"));
    tree.Expand(0);
    EXPECT_EQ(tree.GetItemText(1, 1), "while hidden");
    EXPECT_EQ(tree.GetItemText(2, 2), "shown");
}

TEST(TreeMultiColumnCtrl, CollapseHidesEveryDescendantAndForgetsTheirExpansion)
{
    TreeParent parent;
    CTreeMultiColumnCtrl tree;
    ASSERT_TRUE(parent.AddTree(tree));
    // Keys: A 0, B 1, C 2, D 3, E 4, F 5.
    tree.FillFromText("A(B(C(D)),E),F");
    tree.ExpandAllItems();
    ASSERT_EQ(tree.GetVisibleItemCount(), 6);
    tree.Collapse(0);
    EXPECT_EQ(VisibleTexts(tree), (std::vector<std::string>{"A", "F"}));
    EXPECT_FALSE(tree.IsItemExpanded(1));
    EXPECT_FALSE(tree.IsItemExpanded(2));
    // Only B and E come back. C stays hidden because closing A also cleared the expansion of B.
    tree.Expand(0);
    EXPECT_EQ(VisibleTexts(tree), (std::vector<std::string>{"A", "B", "E", "F"}));
    // A row that is not shown stays unexpanded.
    tree.Collapse(0);
    tree.Expand(1);
    EXPECT_FALSE(tree.IsItemExpanded(1));

    // Unlike Expand, this opens every level below the item in one call.
    tree.ExpandBranch(0);
    EXPECT_EQ(VisibleTexts(tree), (std::vector<std::string>{"A", "B", "C", "D", "E", "F"}));
}

TEST(TreeMultiColumnCtrl, SiblingAndChildRelations)
{
    TreeParent parent;
    CTreeMultiColumnCtrl tree;
    ASSERT_TRUE(parent.AddTree(tree));
    tree.FillFromText("A(B,C(D),E),F");
    std::vector<int> children;
    // GetFirstChildItem starts a walk and GetNextChildItem continues it without an argument. The
    // tree remembers the place, so a second walk must not start before the first ends.
    for (int child = tree.GetFirstChildItem(0); child >= 0; child = tree.GetNextChildItem())
        children.push_back(child);
    EXPECT_EQ(children, (std::vector<int>{1, 2, 4}));
    // -1 stands for the top level, so the walk gives A (0), then F (5), then -1 for the end.
    EXPECT_EQ(tree.GetFirstChildItem(-1), 0);
    EXPECT_EQ(tree.GetNextChildItem(), 5);
    EXPECT_EQ(tree.GetNextChildItem(), -1);
    EXPECT_TRUE(tree.HasChildItems(2));
    EXPECT_FALSE(tree.HasChildItems(3));
    EXPECT_FALSE(tree.IsLastChildItem(1));
    EXPECT_TRUE(tree.IsLastChildItem(4));
    EXPECT_TRUE(tree.IsLastChildItem(5));
}

TEST(TreeMultiColumnCtrl, DeleteTreeItemRemovesOnlyRowsWithoutChildren)
{
    TreeParent parent;
    CTreeMultiColumnCtrl tree;
    ASSERT_TRUE(parent.AddTree(tree));
    tree.FillFromText("A(B,C(D))");
    tree.ExpandAllItems();
    // DeleteTreeItem takes a row. With everything open, rows and keys are the same here until a
    // row is deleted.
    EXPECT_FALSE(tree.DeleteTreeItem(2)) << "C has a child";
    EXPECT_EQ(tree.GetVisibleItemCount(), 4);
    EXPECT_FALSE(tree.IsItemDeleted(2));

    // The children go first: only after D is gone can C be deleted.
    EXPECT_TRUE(tree.DeleteTreeItem(3));  // D
    EXPECT_TRUE(tree.IsItemDeleted(3));
    EXPECT_FALSE(tree.HasChildItems(2));
    EXPECT_EQ(tree.GetItemCount(), 4) << "keys keep their values";
    EXPECT_TRUE(tree.DeleteTreeItem(2));  // C, now without children
    EXPECT_TRUE(tree.IsLastChildItem(1)) << "B is the last child left";
    EXPECT_EQ(VisibleTexts(tree), (std::vector<std::string>{"A", "B"}));
    // Deleted keys are passed over, so the walk below A finds B and then ends.
    EXPECT_EQ(tree.GetFirstChildItem(0), 1);
    EXPECT_EQ(tree.GetNextChildItem(), -1);
}

TEST(TreeMultiColumnCtrl, TellsTheParentOfEveryNewParent)
{
    TreeParent parent;
    CTreeMultiColumnCtrl tree;
    ASSERT_TRUE(parent.AddTree(tree));
    tree.FillFromText("A(B,C(D))");
    // Each message carries the child's key and then its parent's: B below 0, C below 0, D below 2.
    // A is at the top level and causes none.
    EXPECT_EQ(parent.messages,
              (std::vector<TreeMessage>{{WM_USER + 1, 1, 0}, {WM_USER + 1, 2, 0}, {WM_USER + 1, 3, 2}}));
    // D (3) lies below C and C below A, so the move would close a circle of parents.
    EXPECT_FALSE(tree.SetItemParent(0, 3)) << "a row cannot go below its own descendant";
}

TEST(TreeMultiColumnCtrl, ClickOnTheBoxExpandsAndCollapsesAndAClickBesideItSelects)
{
    TreeParent parent;
    CTreeMultiColumnCtrl tree;
    ASSERT_TRUE(parent.AddTree(tree));
    tree.FillFromText("A(B(C),D),E");
    tree.Expand(0);
    // Filling the tree has already sent messages about new parents; they are dropped so that only
    // the clicks are compared.
    parent.messages.clear();

    ASSERT_TRUE(ClickAt(tree, BoxCentre(tree, 1)));  // B, collapsed
    EXPECT_TRUE(tree.IsItemExpanded(1));
    EXPECT_EQ(VisibleTexts(tree), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
    // The box is looked up again for each click, because rows move when a branch opens or closes.
    ASSERT_TRUE(ClickAt(tree, BoxCentre(tree, 0)));  // A, expanded
    EXPECT_EQ(VisibleTexts(tree), (std::vector<std::string>{"A", "E"}));

    CRect cell;
    tree.GetCellRect(1, 1, &cell);
    ASSERT_TRUE(ClickAt(tree, cell.CenterPoint()));  // beside the box: E's second column
    tree.GetCellRect(1, 0, &cell);
    // The point lies where an item with children would have its box, so this must count as an
    // ordinary click on the row.
    ASSERT_TRUE(ClickAt(tree, CPoint(cell.left + 12, cell.CenterPoint().y)));  // E has no box
    EXPECT_EQ(
        parent.messages,
        (std::vector<TreeMessage>{{WM_USER + 2, 1, 0}, {WM_USER + 3, 0, 0}, {WM_USER + 4, 1, 0}, {WM_USER + 4, 1, 0}}));
    // The messages carry a row, not a key: E has key 4 but was clicked in row 1, and row 1 is also
    // the selected one.
    EXPECT_EQ(tree.GetNextItem(-1, LVNI_SELECTED), 1);
}

TEST(TreeMultiColumnCtrl, RightClicksAndAnotherTreeColumnWorkTheSameWay)
{
    TreeParent parent;
    CTreeMultiColumnCtrl tree;
    ASSERT_TRUE(parent.AddTree(tree, 3));
    tree.FillFromText("A%a(B%b),C%c");
    // The return value is the column that drew the tree before.
    EXPECT_EQ(tree.SetTreeColumn(1), 0);
    parent.messages.clear();

    // Measured after the change of tree column, so it lies in column 1. Row 0 stays in place when
    // A opens, so the point serves for the closing click too.
    CPoint box = BoxCentre(tree, 0);
    tree.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(box.x, box.y));
    EXPECT_EQ(VisibleTexts(tree, 1), (std::vector<std::string>{"a", "b", "c"}));
    CRect first;
    tree.GetCellRect(0, 0, &first);
    CPoint inFirstColumn(first.left + 15, box.y);
    EXPECT_FALSE(tree.IsOnExpandBox(inFirstColumn)) << "column 0 no longer draws the tree";
    tree.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(inFirstColumn.x, inFirstColumn.y));
    tree.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(box.x, box.y));
    EXPECT_EQ(VisibleTexts(tree, 1), (std::vector<std::string>{"a", "c"}));
    // The three right clicks give one message each: the box opens A, the click in column 0 counts
    // as a click on the row, and the box closes A.
    EXPECT_EQ(parent.messages,
              (std::vector<TreeMessage>{{WM_USER + 2, 0, 0}, {WM_USER + 4, 0, 0}, {WM_USER + 3, 0, 0}}));
}

TEST(TreeMultiColumnCtrl, KeysExpandAndCollapseTheSelectedRowsWithoutMessages)
{
    TreeParent parent;
    CTreeMultiColumnCtrl tree;
    ASSERT_TRUE(parent.AddTree(tree));
    tree.FillFromText("A(B(C)),D");
    parent.messages.clear();
    // The keys below act on the selected row, so A has to be selected first.
    SelectRow(tree, 0);

    PressKey(parent, kKeyRight);
    EXPECT_EQ(VisibleTexts(tree), (std::vector<std::string>{"A", "B", "D"}));
    PressKey(parent, kKeyLeft);
    EXPECT_EQ(VisibleTexts(tree), (std::vector<std::string>{"A", "D"}));
    // Multiply opens the whole branch, down to C, where Right and Add open a single level.
    tree.SendMessage(WM_KEYDOWN, VK_MULTIPLY, 0);
    EXPECT_EQ(VisibleTexts(tree), (std::vector<std::string>{"A", "B", "C", "D"}));
    tree.SendMessage(WM_KEYDOWN, VK_SUBTRACT, 0);
    EXPECT_EQ(VisibleTexts(tree), (std::vector<std::string>{"A", "D"}));
    tree.SendMessage(WM_KEYDOWN, VK_ADD, 0);
    EXPECT_EQ(VisibleTexts(tree), (std::vector<std::string>{"A", "B", "D"}));
    EXPECT_TRUE(parent.messages.empty());

    // Left and Right stay with the tree; other keys reach the list and its parent.
    PressKey(parent, kKeyDown);
    EXPECT_EQ(tree.GetNextItem(-1, LVNI_SELECTED), 1);
    // Down is the only key recorded, so none of the keys that opened or closed a branch was passed
    // on as a notification.
    EXPECT_EQ(parent.keyDowns, (std::vector<WORD>{VK_DOWN}));
}

TEST(TreeMultiColumnCtrl, CellBitmapKeysStayDistinctForLargeItemData)
{
    TreeParent parent;
    CTreeMultiColumnCtrl tree;
    ASSERT_TRUE(parent.AddTree(tree));
    // With 16 bits for the item data, 1 and 65537 would share a key.
    ASSERT_TRUE(tree.SetCellBitmap(1, 0, 269, 18, 18, 0));
    ASSERT_TRUE(tree.SetCellBitmap(65537, 0, 271, 18, 18, 0));
    ASSERT_TRUE(tree.SetCellBitmap(1, 1, 273, 18, 18, 0));
    EXPECT_EQ(tree.GetCellBitmap(1, 0)->GetBitmapId(), 269u);
    EXPECT_EQ(tree.GetCellBitmap(65537, 0)->GetBitmapId(), 271u);
    EXPECT_EQ(tree.GetCellBitmap(1, 1)->GetBitmapId(), 273u);
    // An item without a bitmap gives a null pointer, so callers have to test the result before
    // using it.
    EXPECT_EQ(tree.GetCellBitmap(2, 0), nullptr);

    // A second bitmap for the same cell takes the place of the first; a column bitmap wins over the cell's.
    tree.SetCellBitmap(1, 0, 270, 18, 18, 0);
    EXPECT_EQ(tree.GetCellBitmap(1, 0)->GetBitmapId(), 270u);
    tree.SetColumnBitmap(1, 275, 18, 18, 0);
    EXPECT_EQ(tree.GetCellBitmap(1, 1)->GetBitmapId(), 275u);
    tree.DeleteAllCellBitmaps();
    // Clears the bitmaps of whole columns along with those of single cells.
    EXPECT_EQ(tree.GetCellBitmap(1, 0), nullptr);
    EXPECT_EQ(tree.GetColumnBitmap(1), nullptr);
}

TEST(TreeMultiColumnCtrl, RowsOfALargeTreeKeepDistinctKeys)
{
    TreeParent parent;
    CTreeMultiColumnCtrl tree;
    ASSERT_TRUE(parent.AddTree(tree));
    // Four more than 65536, so the last key, 65539, would shrink to 3 if it were cut to 16 bits.
    constexpr int kRows = 65540;
    for (int key = 0; key < kRows; ++key)
        tree.InsertItem(key, "0:row");
    tree.SetCellBitmap(kRows - 1, 0, 277, 18, 18, 0);
    tree.SetItemRed(kRows - 1, TRUE, FALSE);
    EXPECT_EQ(tree.GetItemCount(), kRows);
    EXPECT_EQ(tree.GetItemData(kRows - 1), static_cast<DWORD_PTR>(kRows - 1));
    EXPECT_EQ(tree.GetCellBitmap(kRows - 1, 0)->GetBitmapId(), 277u);
    // Key 3 shares its low 16 bits with the last key and must not have picked up its bitmap.
    EXPECT_EQ(tree.GetCellBitmap(kRows - 1 - 65536, 0), nullptr);
    EXPECT_EQ(tree.GetRedItemCount(), 1);
}

// A unit-style tree: state, regions, counties, PSAPs and their resources, each row with its icon in column 0.
TEST(TreeMultiColumnCtrl, ScreenshotOfAUnitStyleTree)
{
    TreeParent parent;
    CTreeMultiColumnCtrl tree;
    // Starts without columns because the headings below take the place of the default ones.
    ASSERT_TRUE(parent.AddTree(tree, 0));
    const char* headings[] = {"GU", "Resource ID", "Radio Type", "GU IP"};
    for (int column = 0; column < 4; ++column)
        tree.InsertColumn(column, headings[column], LVCFMT_LEFT, 100);
    // One line of the table. Texts left out are null pointers, and the loop skips them.
    struct Row {
        int level;
        const char* texts[4];
        UINT bitmap;
        bool red;
    };
    const Row rows[] = {
        {0, {"0:Florida{6/3}"}, 267, false},
        {1, {"0:North Region{4/2}"}, 269, false},
        {2, {"0:Leon County{4/2}"}, 271, false},
        {3, {"0:Tallahassee PSAP{3/2}"}, 274, false},
        {4, {"0:Dispatch radio 1", "101", "VHF", "127.0.0.21"}, 277, false},
        {4, {"0:Dispatch radio 2", "102", "UHF", "127.0.0.21"}, 278, false},
        {4, {"0:Console 7", "107", "N/A", "127.0.0.22"}, 279, true},
        {3, {"0:Quincy PSAP{1/0}"}, 273, false},
        {4, {"0:Fire radio", "120", "800 MHz", "127.0.0.23"}, 275, false},
        {1, {"0:South Region{2/1}"}, 269, false},
        {2, {"0:Dade County{2/1}"}, 271, false},
        {3, {"0:Miami PSAP{2/1}"}, 273, false},
        {4, {"0:Harbour radio", "130", "VHF", "127.0.0.24"}, 277, false},
        {4, {"0:Operator desk", "131", "N/A", "127.0.0.25"}, 281, false},
    };
    // Holds the key of the latest row at each level. A row's parent is the latest row one level
    // up: Dade County, at level 2, finds South Region (9) at level 1. The table must therefore
    // list parents before their children.
    std::vector<int> lastAtLevel(5, -1);
    for (const Row& row : rows) {
        int key = tree.InsertItem(tree.GetItemCount(), row.texts[0]);
        for (int column = 1; column < 4; ++column)
            if (row.texts[column] != nullptr)
                tree.SetItemText(key, column, row.texts[column]);
        if (row.level > 0)
            tree.SetItemParent(key, lastAtLevel[static_cast<size_t>(row.level - 1)]);
        lastAtLevel[static_cast<size_t>(row.level)] = key;
        ASSERT_TRUE(tree.SetCellBitmap(key, 0, row.bitmap, 18, 18, 0));
        tree.SetItemRed(key, row.red ? TRUE : FALSE, FALSE);
    }
    tree.ExpandAllItems();
    // Key 7 is Quincy PSAP. Closing it hides its one resource, which leaves 13 of the 14 rows.
    tree.Collapse(7);
    tree.AutoSizeColumns();
    EXPECT_EQ(tree.GetVisibleItemCount(), 13);
    EXPECT_EQ(tree.GetItemText(6, 0), "0:Console 7");
    EXPECT_EQ(tree.GetItemText(6, 3), "127.0.0.22");
    PumpEvents(50);
    EXPECT_FALSE(SaveScreenshot(parent, "controls_unit_tree").empty());
}

}  // namespace

// Opening the whole tree at once gives the rows, texts, expansions and selection that expanding key after key
// gives: also with parents whose keys follow their children's, rows that moved in front of their older siblings,
// deleted rows, a branch already open and a selected row.
TEST(TreeMultiColumnCtrl, ExpandAllOpensAsExpandingEveryKeyInTurn)
{
    auto build = [](CTreeMultiColumnCtrl& tree) {
        // 0 A, 1 B, 2 C, 3 D, 4 E, 5 F, 6 G, 7 H, 8 I, 9 J
        for (const char* text : {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"}) {
            int key = tree.InsertItem(tree.GetItemCount(), text);
            tree.SetItemText(key, 1, std::string("col ") + text);
        }
        tree.SetItemParent(1, 0);  // B below A
        tree.SetItemParent(2, 9);  // C below J, a parent with a later key
        tree.SetItemParent(3, 2);  // D below C: opens only if C is shown when its turn comes
        tree.SetItemParent(4, 0);  // E below A
        tree.SetItemParent(5, 4);  // F below E
        tree.SetItemParent(6, 4);  // G below E
        tree.Expand(4);            // nothing: E is hidden
        tree.Expand(0);            // A open: B, E shown
        tree.SetItemParent(7, 0);  // H shown right below A, in front of B
        // FindVisibleRow turns key 7 into the row number that DeleteTreeItem expects. H has to be
        // on show for this, and it is, since A is open.
        tree.DeleteTreeItem(tree.FindVisibleRow(7));
        tree.SetItemParent(8, 5);  // I below F
        tree.SelectOnly(tree.FindVisibleRow(9));
    };
    TreeParent parent;
    CTreeMultiColumnCtrl stepwise;
    CTreeMultiColumnCtrl atOnce;
    ASSERT_TRUE(parent.AddTree(stepwise));
    ASSERT_TRUE(parent.AddTree(atOnce));
    build(stepwise);
    build(atOnce);
    // The order of the keys matters: C (2) is still hidden when its turn comes, so it does not
    // open. J (9) then shows C, but D stays hidden.
    for (int key = 0; key < stepwise.GetItemCount(); ++key)
        stepwise.Expand(key);
    atOnce.ExpandAllItems();
    const std::vector<std::string> expected = ShownRowStates(stepwise);
    EXPECT_EQ(ShownRowStates(atOnce), expected);
    ASSERT_EQ(VisibleTexts(atOnce), (std::vector<std::string>{"A", "B", "E", "F", "I", "G", "J", "C"}));
    // Again: nothing more opens, and D opens now that C is shown.
    atOnce.ExpandAllItems();
    EXPECT_EQ(VisibleTexts(atOnce), (std::vector<std::string>{"A", "B", "E", "F", "I", "G", "J", "C", "D"}));
}

TEST(TreeMultiColumnCtrl, AppendItemsBuildsWhatRowByRowWritingBuilds)
{
    // Before the call: R0 open with R1 below it, R1 closed with R2 below it.
    auto prepare = [](CTreeMultiColumnCtrl& tree) {
        for (const char* text : {"R0", "R1", "R2"})
            tree.InsertItem(tree.GetItemCount(), text);
        tree.SetItemParent(1, 0);
        tree.SetItemParent(2, 1);
        tree.Expand(0);
    };
    // New rows: at the top level, below the open R0, below the closed R1, below a row of the same call.
    const std::vector<TreeItemRow> rows = {
        {-1, {"A", "a1"}, 11}, {0, {"B", "b1"}, 12}, {1, {"C", "c1"}, 13},
        {3, {"D", "d1"}, 14},  {-1, {"E"}, 15},      {6, {"F", "f1", "past the columns"}, 16},
    };
    // Each tree gets a parent of its own, so that the messages of the two ways can be compared.
    TreeParent stepwiseParent;
    TreeParent atOnceParent;
    CTreeMultiColumnCtrl stepwise;
    CTreeMultiColumnCtrl atOnce;
    ASSERT_TRUE(stepwiseParent.AddTree(stepwise));
    ASSERT_TRUE(atOnceParent.AddTree(atOnce));
    prepare(stepwise);
    prepare(atOnce);
    // Drops the messages caused by the preparation; what remains comes from the new rows.
    stepwiseParent.messages.clear();
    atOnceParent.messages.clear();
    for (const TreeItemRow& row : rows) {
        int key = stepwise.InsertItem(stepwise.GetItemCount(), row.texts[0]);
        for (size_t column = 1; column < row.texts.size(); ++column)
            stepwise.SetItemText(key, static_cast<int>(column), row.texts[column]);
        stepwise.SetItemData(key, row.data);
        // The row is completed before it gets its parent. -1 leaves it at the top level and sends
        // no message.
        if (row.parentKey >= 0)
            stepwise.SetItemParent(key, row.parentKey);
    }
    // Returns the key of the first new row, 3 after R0 to R2. The keys are then A 3, B 4, C 5, D
    // 6, E 7 and F 8, which is why D names 3 and F names 6 as parent.
    EXPECT_EQ(atOnce.AppendItems(rows), 3);
    EXPECT_EQ(ShownRowStates(atOnce), ShownRowStates(stepwise));
    // B stands directly below the open R0, in front of the older R1. C, D and F lie below closed
    // rows and are hidden.
    EXPECT_EQ(VisibleTexts(atOnce), (std::vector<std::string>{"R0", "B", "R1", "A", "E"}));
    EXPECT_EQ(atOnceParent.messages, stepwiseParent.messages);
    // One message for each new row with a parent: B, C, D and F.
    EXPECT_EQ(atOnceParent.messages.size(), 4u);
    EXPECT_EQ(Shape(atOnce), Shape(stepwise));

    // A parent key that is not an earlier row: nothing is appended.
    const int keys = atOnce.GetItemCount();
    // There are 9 rows, so G would get key 9 and H key 10, and H would name itself as parent. That
    // refuses the whole call, including the valid G.
    EXPECT_EQ(atOnce.AppendItems({{-1, {"G"}, 0}, {keys + 1, {"H"}, 0}}), -1);
    EXPECT_EQ(atOnce.AppendItems({{-2, {"G"}, 0}}), -1);
    EXPECT_EQ(atOnce.GetItemCount(), keys);
}

TEST(TreeMultiColumnCtrl, CollapseOfALargeBranchKeepsTheRowsAroundIt)
{
    TreeParent parent;
    CTreeMultiColumnCtrl tree;
    ASSERT_TRUE(parent.AddTree(tree));
    std::vector<TreeItemRow> rows = {{-1, {"top"}, 0}, {0, {"branch"}, 0}};
    // Leaf i gets key i + 2. Even leaves go below the branch (1). An odd leaf gets parent 1 + i,
    // the key of the leaf before it: leaf 1 goes below key 2. The branch thus has 1000 children
    // with one child each.
    for (int i = 0; i < 2000; ++i)
        rows.push_back({1 + (i % 2 == 0 ? 0 : 1 + i - 1), {"leaf " + std::to_string(i)}, 0});
    rows.push_back({0, {"after"}, 0});
    rows.push_back({-1, {"last"}, 0});
    ASSERT_EQ(tree.AppendItems(rows), 0);
    tree.ExpandAllItems();
    ASSERT_EQ(tree.GetVisibleItemCount(), static_cast<int>(rows.size()));
    // Selects the very last row, so that the test can see whether the selection follows it when
    // 2000 rows above it go.
    tree.SelectOnly(tree.FindVisibleRow(static_cast<int>(rows.size()) - 1));
    tree.Collapse(1);
    EXPECT_EQ(VisibleTexts(tree), (std::vector<std::string>{"top", "branch", "after", "last"}));
    EXPECT_EQ(tree.GetItemState(3, LVIS_SELECTED), static_cast<UINT>(LVIS_SELECTED));
    // Keys 2 to 2001 are the leaves; the even ones were open before and must have forgotten it.
    for (int key = 2; key < 2002; ++key)
        ASSERT_FALSE(tree.IsItemExpanded(key)) << key;
    tree.Expand(1);
    // One level opens again: the 1000 even leaves join top, branch, after and last.
    EXPECT_EQ(tree.GetVisibleItemCount(), 4 + 1000);
}

namespace {

// A tree of rows whose texts no list has shown before (each run makes its own), more than the tree measures at
// once, below one parent row.
void FillWithNewTexts(CTreeMultiColumnCtrl& tree, const std::string& prefix, int rows)
{
    // Counts the fills of the whole run, so two fills with the same prefix still get different
    // texts.
    static int fills = 0;
    const std::string tag = prefix + std::to_string(++fills);
    std::vector<TreeItemRow> items;
    items.push_back({-1, {"0:" + tag + " root", ""}, 0});
    for (int row = 0; row < rows; ++row)
        items.push_back({0, {"0:" + tag + " resource " + std::to_string(row), tag + std::to_string(row)}, 0});
    // The result 0 means that the root got key 0, which the rows rely on as their parent; the tree
    // must be empty beforehand.
    ASSERT_EQ(tree.AppendItems(std::move(items)), 0);
    tree.ExpandAllItems();
}

// Takes the widths of all columns together, so a test can wait for a change in any of them.
std::vector<int> ColumnWidths(CTreeMultiColumnCtrl& tree)
{
    std::vector<int> widths;
    for (int column = 0; column < tree.GetColumnCount(); ++column)
        widths.push_back(tree.GetColumnWidth(column));
    return widths;
}

}  // namespace

// A big tree's new texts are measured on a worker: the columns keep their widths until the GUI runs again, then
// take the widths that sizing at once gives; a later call takes the place of one still measuring.
TEST(TreeMultiColumnCtrl, ColumnsOfManyNewTextsAreSizedWhenMeasured)
{
    TreeParent parent;
    CTreeMultiColumnCtrl tree;
    ASSERT_TRUE(parent.AddTree(tree));
    const int rows = static_cast<int>(CTreeMultiColumnCtrl::kTextsMeasuredInBackground);
    FillWithNewTexts(tree, "wide-", rows);
    const std::vector<int> before = ColumnWidths(tree);

    tree.AutoSizeColumnsWhenMeasured();
    tree.AutoSizeColumnsWhenMeasured();  // takes the place of the first
    // No events have run since the calls, so no measured width can have been applied yet.
    EXPECT_EQ(ColumnWidths(tree), before);
    // Ends as soon as a width changes; 30000 is only the limit for a slow machine.
    ASSERT_TRUE(PumpUntil([&] { return ColumnWidths(tree) != before; }, 30000));
    const std::vector<int> measured = ColumnWidths(tree);
    tree.AutoSizeColumns();
    EXPECT_EQ(ColumnWidths(tree), measured);
    EXPECT_GT(measured[0], before[0]);

    // Texts measured before are looked up on the worker: the same widths again once the GUI runs.
    tree.SetColumnWidth(0, 10);
    // Column 0 was narrowed to 10 first. Otherwise the widths would equal the measured ones
    // already and the wait would end before anything was sized.
    tree.AutoSizeColumnsWhenMeasured();
    ASSERT_TRUE(PumpUntil([&] { return ColumnWidths(tree) == measured; }, 30000));

    // A text changed while the worker ran is not missed: the columns are sized from the items as they are then.
    tree.AutoSizeColumnsWhenMeasured();
    // Two hundred Ws are wider than any other text here, so column 0 can pass its old width only
    // if the changed text is taken into account.
    tree.SetItemText(0, 0, std::string(200, 'W').c_str());
    ASSERT_TRUE(PumpUntil([&] { return ColumnWidths(tree)[0] > measured[0]; }, 30000));
    const std::vector<int> widened = ColumnWidths(tree);
    tree.AutoSizeColumns();
    EXPECT_EQ(ColumnWidths(tree), widened);
}

// A tree that goes while its texts are being measured is not sized afterwards.
TEST(TreeMultiColumnCtrl, TreeGoingWhileMeasuringIsLeftAlone)
{
    TreeParent parent;
    // Held by pointer so that the tree can be destroyed in the middle of the test, while its
    // parent lives on.
    auto tree = std::make_unique<CTreeMultiColumnCtrl>();
    ASSERT_TRUE(parent.AddTree(*tree));
    FillWithNewTexts(*tree, "gone-", static_cast<int>(CTreeMultiColumnCtrl::kTextsMeasuredInBackground));
    tree->AutoSizeColumnsWhenMeasured();
    // The window goes first and the object right after, with no events processed in between.
    tree->DestroyWindow();
    tree.reset();
    // Gives a late result time to arrive, when there is no tree left to size.
    PumpEvents(200);
}
