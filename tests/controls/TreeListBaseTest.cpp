/*
 * Tests a list control with its sort header, cell bitmaps and drawing, partly through real windows
 * and partly through pictures in memory. Window tests add a list to a ListTestWindow, click or
 * call it and read the rows back. Drawing tests let the control paint into a MemoryPicture, then
 * count or locate pixels. SortListFixture gives the sorting tests one set of unsorted rows, and
 * the parameterised cases run the same drawing call with different flags, formats and texts. A
 * list has to be added to its window before columns and rows go in.
 */
#include "ListTestWindow.h"
#include "controls/TColumnBitmap.h"
#include "controls/THeaderCtrlEx.h"
#include "controls/Tsyslistviewex.h"
#include "support/DialogDriver.h"
#include "support/MouseDriver.h"
#include "support/Screenshot.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kYellow = RGB(255, 255, 0);

// A colour memory context of the given size filled with one colour.
class MemoryPicture {
public:
    MemoryPicture(int width, int height, COLORREF fill)
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateBitmap(width, height, 1, 32, nullptr);
        // The bitmap has to be selected before the fill, or the fill would not land in it. The
        // bitmap it replaces is kept for the destructor.
        old = dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, width, height, fill);
        m_width = width;
        m_height = height;
    }
    // Puts the earlier bitmap back first, because the members are destroyed after this body in
    // reverse order: bitmap goes before dc and must not be selected any more by then.
    ~MemoryPicture() { dc.SelectObject(old); }
    // The first and last column holding a pixel other than fill; {-1, -1} when there is none.
    std::pair<int, int> InkColumns(COLORREF fill) const
    {
        std::pair<int, int> ink{-1, -1};
        for (int x = 0; x < m_width; ++x)
            for (int y = 0; y < m_height; ++y)
                if (dc.GetPixel(x, y) != fill) {
                    // Columns are scanned from left to right, so first is set once and second
                    // moves with every hit: ink in columns 12, 13 and 40 gives {12, 40}.
                    if (ink.first < 0)
                        ink.first = x;
                    ink.second = x;
                    // One differing pixel settles a column, so its remaining rows are skipped.
                    break;
                }
        return ink;
    }
    // Counts exact matches only; a pixel blended from the colour and its background does not
    // count.
    int CountPixels(COLORREF colour) const
    {
        int count = 0;
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                count += dc.GetPixel(x, y) == colour ? 1 : 0;
        return count;
    }

    CDC dc;
    CBitmap bitmap;
    CBitmap* old = nullptr;

private:
    int m_width = 0;
    int m_height = 0;
};

// Reads from the first row to the last, so the result shows the order that a sort left behind.
std::vector<std::string> Column(CListCtrl& list, int column)
{
    std::vector<std::string> texts;
    for (int row = 0; row < list.GetItemCount(); ++row)
        texts.push_back(list.GetItemText(row, column));
    return texts;
}

// Compares by value: "9" against "10" gives -1, while a comparison of the texts would put "10"
// first. The small numbers of these tests keep the subtraction far from overflow.
int Numeric(const char* first, const char* second)
{
    return std::atoi(first) - std::atoi(second);
}

class SortListFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running on a list without a window.
        ASSERT_TRUE(window.AddList(list));
        list.InsertColumn(0, "Name", LVCFMT_LEFT, 120);
        list.InsertColumn(1, "Number", LVCFMT_RIGHT, 80);
        // Columns 2 to 5 get no texts; they are there so that header tests can mark columns as
        // high as 5.
        for (int column = 2; column < 6; ++column)
            list.InsertColumn(column, ("C" + std::to_string(column)).c_str(), LVCFMT_LEFT, 50);
        // The two rows with "10" show how ties are handled, and "9" and "2" beside them tell text
        // order from numeric order.
        const char* rows[][2] = {{"b", "10"}, {"a", "9"}, {"c", "10"}, {"d", "2"}};
        for (int row = 0; row < 4; ++row) {
            // The item data follows the insertion order (b 100, a 101, c 102, d 103), so a row can
            // be recognised after it has moved.
            list.InsertItem(LVIF_TEXT | LVIF_PARAM, row, rows[row][0], 0, 0, 0, 100 + row);
            list.SetItemText(row, 1, rows[row][1]);
        }
        list.EnableSort(TRUE);
    }
    // Looks up the item's rectangle on every call, so a changed column width does no harm. A
    // failed ASSERT_TRUE leaves only this helper; the calling test goes on and is reported as
    // failed.
    void ClickHeader(int column)
    {
        CHeaderCtrl* header = list.GetHeaderCtrl();
        CRect item;
        header->GetItemRect(column, &item);
        ASSERT_TRUE(ClickAt(*header, item.CenterPoint()));
    }

    ListTestWindow window;
    // Declared after window, so the list is destroyed before the window that holds it.
    CTsyslistviewex list;
};

TEST_F(SortListFixture, SortColumnsKeepTheirOrderAndMarkTheirHeaderItems)
{
    CTHeaderCtrlEx& header = list.GetSortHeader();
    EXPECT_EQ(list.GetHeaderCtrl(), &header);
    // Orders count from 1 in the sequence of these calls, whatever the column's position: column 2
    // gets 1, column 0 gets 2 and column 5 gets 3.
    header.SetSortColumn(2, TRUE);
    header.SetSortColumn(0, TRUE);
    header.SetSortColumn(5, FALSE);
    int ascending = 0;
    int order = 0;
    int column = 0;
    for (auto [expectedColumn, expectedOrder] : {std::pair{2, 1}, {0, 2}, {5, 3}}) {
        ASSERT_TRUE(header.GetSortColumn(expectedColumn, &ascending, &order));
        EXPECT_EQ(order, expectedOrder);
    }
    HDITEM item;
    item.mask = HDI_FORMAT;
    header.GetItem(0, &item);
    // A sort column's header item is marked as owner-drawn, and the mark has to go again when the
    // column stops sorting.
    EXPECT_TRUE(item.fmt & HDF_OWNERDRAW);

    // Removing column 0 closes the gap in the orders, so column 5 moves from 3 to 2. The second
    // removal finds nothing and returns false.
    EXPECT_TRUE(header.RemoveSortColumn(0));
    EXPECT_FALSE(header.RemoveSortColumn(0));
    header.GetItem(0, &item);
    EXPECT_FALSE(item.fmt & HDF_OWNERDRAW);
    EXPECT_EQ(header.GetSortColumnCount(), 2);
    ASSERT_TRUE(header.GetSortColumnByOrder(2, &ascending, &column));
    EXPECT_EQ(column, 5);
    header.SetSortColumn(5, TRUE);
    ASSERT_TRUE(header.GetSortColumn(5, &ascending, &order));
    EXPECT_EQ(order, 2) << "a column set again keeps its order";
    EXPECT_EQ(ascending, 1);
    // The text lists the columns by order, not by position. A descending column gets a D and an
    // ascending one no letter.
    EXPECT_EQ(list.GetSortSpecText(), "2,5");
    header.SetSortColumn(2, FALSE);
    EXPECT_EQ(list.GetSortSpecText(), "2D,5");

    list.EnableSort(FALSE);
    EXPECT_NE(list.GetHeaderCtrl(), &header) << "the plain header takes the window back";
    EXPECT_EQ(list.GetSortSpecText(), "");
}

TEST_F(SortListFixture, ItemMarksPersistenceFlagWholeRowsHeightAndCompareFunctions)
{
    // Marks are set by item data, not by row: 100 and 101 belong to the first two rows inserted.
    list.SetItemBold(100, TRUE, TRUE);
    list.SetItemBold(101, TRUE, FALSE);
    list.SetItemItalic(102, TRUE, FALSE);
    EXPECT_EQ(list.GetBoldItemCount(), 2);
    EXPECT_EQ(list.GetItalicItemCount(), 1);
    list.SetItemBold(100, FALSE, FALSE);
    list.SetItemItalic(102, FALSE, FALSE);
    EXPECT_EQ(list.GetBoldItemCount(), 1);
    EXPECT_EQ(list.GetItalicItemCount(), 0);

    EXPECT_FALSE(list.IsLayoutPersistent());
    list.SetLayoutPersistent(TRUE);
    EXPECT_TRUE(list.IsLayoutPersistent());
    list.SetLayoutPersistent(FALSE);

    CRect row;
    ASSERT_TRUE(list.GetItemRect(0, &row, LVIR_BOUNDS));
    // Read with four rows and again with none: the height follows the number of rows and drops to
    // 0 for an empty list.
    EXPECT_EQ(list.VisibleRowsHeight(), 4 * row.Height());
    list.DeleteAllItems();
    EXPECT_EQ(list.VisibleRowsHeight(), 0);

    list.SetCompareFunction(1, &Numeric);
    EXPECT_EQ(list.GetSortColumns().GetCompareFunction(1), &Numeric);
    // After the removal the lookup gives a null pointer, the sign that the column has no
    // comparison of its own.
    list.GetSortColumns().RemoveCompareFunction(1);
    EXPECT_EQ(list.GetSortColumns().GetCompareFunction(1), nullptr);
}

TEST_F(SortListFixture, ClicksOnAColumnSortUpThenDownThenStop)
{
    // The first click sorts ascending by text, so "10" comes before "2" and "2" before "9". Rows b
    // and c share "10" and stay in insertion order.
    ClickHeader(1);
    EXPECT_EQ(Column(list, 1), (std::vector<std::string>{"10", "10", "2", "9"})) << "texts compare byte-wise";
    EXPECT_EQ(Column(list, 0), (std::vector<std::string>{"b", "c", "d", "a"})) << "equal keys keep their order";
    ClickHeader(1);
    EXPECT_EQ(Column(list, 1), (std::vector<std::string>{"9", "2", "10", "10"}));
    EXPECT_EQ(list.GetSortSpecText(), "1D");
    // The third click ends the sorting but moves no row: the descending order of the second click
    // stays on show.
    ClickHeader(1);
    EXPECT_EQ(list.GetSortSpecText(), "");
    EXPECT_EQ(Column(list, 1), (std::vector<std::string>{"9", "2", "10", "10"}));
    // A click on another column makes it the only sort column.
    ClickHeader(1);
    // Column 1 sorts again at this point, so the result "0" shows that the click replaced it and
    // did not add a second key.
    ClickHeader(0);
    EXPECT_EQ(list.GetSortSpecText(), "0");
    EXPECT_EQ(Column(list, 0), (std::vector<std::string>{"a", "b", "c", "d"}));
    // Rows were inserted as b, a, c, d with item data 100 to 103.
    for (int row = 0; row < list.GetItemCount(); ++row)
        EXPECT_EQ(list.GetItemData(row), 100 + std::string("bacd").find(list.GetItemText(row, 0)))
            << "item data moves with its row";
}

TEST_F(SortListFixture, SortsBySeveralColumnsWithTheirOwnComparisons)
{
    list.SetCompareFunction(1, &Numeric);
    // By number d (2) and a (9) come first. The tie between b and c at 10 goes to the second key,
    // descending, so c precedes b.
    list.ApplySortSpec("1,0D");
    EXPECT_EQ(list.GetSortSpecText(), "1,0D");
    EXPECT_EQ(Column(list, 0), (std::vector<std::string>{"d", "a", "c", "b"}));
    // The letter A is accepted for ascending and does not come back in the text, and the entry x7Q
    // leaves no sort column behind. Both keys now run the other way, which gives b, c, a, d.
    list.ApplySortSpec("1D,0A,x7Q");
    EXPECT_EQ(list.GetSortSpecText(), "1D,0");
    EXPECT_EQ(Column(list, 0), (std::vector<std::string>{"b", "c", "a", "d"}));
    EXPECT_GT(list.GetSortColumns().m_nComparisons, 0);
}

// A sort header that records which items it was asked to paint.
class RecordingSortHeader : public CTHeaderCtrlEx {
public:
    // Notes the item and then hands it to the base class, so the header still looks as usual in
    // the screenshot.
    void DrawItem(LPDRAWITEMSTRUCT draw) override
    {
        painted.push_back(static_cast<int>(draw->itemID));
        CTHeaderCtrlEx::DrawItem(draw);
    }
    std::vector<int> painted;
};

TEST(TreeListSortHeader, PaintsOnlyItsSortColumnsItself)
{
    ListTestWindow window;
    CListCtrl list;
    ASSERT_TRUE(window.AddList(list));
    const char* titles[] = {"Unit", "Ascending", "Descending", "Third key", "Plain"};
    for (int column = 0; column < 5; ++column)
        list.InsertColumn(column, titles[column], LVCFMT_LEFT, 96);
    list.InsertItem(0, "row");
    RecordingSortHeader header;
    // The recording header takes over the window of the plain list's own header, so the items
    // inserted above are already in it.
    ASSERT_TRUE(header.AttachHandle(list.GetHeaderCtrl()->GetSafeHwnd()));
    header.SetSortColumn(1, TRUE);
    header.SetSortColumn(2, FALSE);
    header.SetSortColumn(3, TRUE);
    // Painting happens while events are processed, so the record is read only after this.
    PumpEvents(50);
    EXPECT_FALSE(SaveScreenshot(window, "controls_sort_header").empty());
    std::vector<int> painted = header.painted;
    // An item may be painted several times and in any order. Sorting and dropping repeats leaves
    // the set of painted items, which must lack the unsorted columns 0 and 4.
    std::sort(painted.begin(), painted.end());
    painted.erase(std::unique(painted.begin(), painted.end()), painted.end());
    EXPECT_EQ(painted, (std::vector<int>{1, 2, 3}));
}

TEST(TreeListHeaderLayout, WritesAndReadsTitlesWidthsAndAlignment)
{
    ListTestWindow window;
    CTsyslistviewex list;
    ASSERT_TRUE(window.AddList(list));
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 100);
    list.InsertColumn(1, "Value", LVCFMT_RIGHT, 80);
    list.InsertColumn(2, "Mid", LVCFMT_CENTER, 60);
    EXPECT_EQ(list.GetHeaderLayoutText(), "Name:100:L,Value:80:R,Mid:60:C");
    // Covers the gaps in a layout text: B without a width gets 128, the unknown alignment Z
    // becomes L, and neither the empty entry nor D changes the three columns that exist. The call
    // still reports success.
    EXPECT_TRUE(CTsyslistviewex::ApplyHeaderLayout(&list, "A:50:R,B::C,C:20:Z,,D:10:L"));
    EXPECT_EQ(list.GetHeaderLayoutText(), "A:50:R,B:128:C,C:20:L");
}

TEST(TreeListBitmap, CutsImagesFromTheStripAndDrawsWhiteTransparent)
{
    CTColumnBitmap region(269, 18, 18, 0);
    ASSERT_TRUE(region.IsLoaded());
    // Images lie side by side, each 18 wide: number 2 starts at 2 * 18 = 36 and ends before 54.
    CRect image = region.GetImageRect(2);
    EXPECT_EQ(image, CRect(36, 0, 54, 18));

    MemoryPicture picture(40, 20, kYellow);
    region.Draw(0, &picture.dc, 0, 0, 18);
    EXPECT_EQ(picture.dc.GetPixel(0, 0), kYellow) << "white is transparent";
    EXPECT_EQ(picture.dc.GetPixel(9, 9), RGB(0, 90, 180));
    EXPECT_EQ(picture.dc.GetPixel(3, 3), RGB(0, 0, 0));
    // Of the image's 18 columns only 5 may be drawn, x 20 to 24. The pixel at 23 is therefore
    // painted and the one at 29 keeps the yellow fill.
    region.Draw(0, &picture.dc, 20, 0, 5);
    EXPECT_EQ(picture.dc.GetPixel(20 + 3, 3), RGB(0, 0, 0));
    EXPECT_EQ(picture.dc.GetPixel(20 + 9, 9), kYellow) << "drawn no wider than allowed";

    CTColumnBitmap missing(9999, 18, 18, 0);
    EXPECT_FALSE(missing.IsLoaded());
    EXPECT_EQ(missing.GetWidth(), 0);
    // Aimed at the place of the first drawing, so that the pixel checked next would show a change.
    missing.Draw(0, &picture.dc, 0, 0, 18);
    EXPECT_EQ(picture.dc.GetPixel(9, 9), RGB(0, 90, 180)) << "a bitmap that did not load draws nothing";
}

// One drawing of a row: grid picks the routine, red marks the item, and redPixels says whether red
// may appear in the picture.
struct RedCase {
    const char* name;
    bool grid;
    bool red;
    bool redPixels;
};

class RedRows : public ::testing::TestWithParam<RedCase> {};

TEST_P(RedRows, OnlyThePlainRoutineDrawsRedItemsRed)
{
    const RedCase& c = GetParam();
    ListTestWindow window;
    CTsyslistviewex list(4);
    ASSERT_TRUE(window.AddList(list));
    EXPECT_TRUE(list.GetStyle() & LVS_OWNERDRAWFIXED);
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 200);
    list.InsertItem(LVIF_TEXT | LVIF_PARAM, 0, "WWWWWWWWWW", 0, 0, 0, 7);
    list.SetGridLines(c.grid ? TRUE : FALSE);
    // The mark is stored under item data 7, the value that the inserted row and draw.itemData both
    // carry.
    if (c.red)
        list.SetItemRed(7, TRUE, FALSE);
    CRect bounds;
    ASSERT_TRUE(list.GetItemRect(0, &bounds, LVIR_BOUNDS));
    // The row is drawn at its own list coordinates, so the picture has to reach from the origin to
    // just past the row's far corner.
    MemoryPicture picture(bounds.right + 1, bounds.bottom + 1, RGB(255, 255, 255));
    DRAWITEMSTRUCT draw;
    draw.CtlType = ODT_LISTVIEW;
    draw.itemID = 0;
    draw.itemData = 7;
    draw.hDC = &picture.dc;
    draw.rcItem = bounds;
    // Called directly with a structure filled by hand, so the drawing goes into the picture and no
    // window has to repaint.
    list.DrawItem(&draw);
    EXPECT_EQ(picture.CountPixels(RGB(255, 0, 0)) > 0, c.redPixels);
    // Needed for the cases that expect no red: an empty picture would pass the check above as
    // well.
    EXPECT_GT(picture.CountPixels(RGB(0, 0, 0)) + picture.CountPixels(RGB(255, 0, 0)), 0) << "the text is drawn";
}

INSTANTIATE_TEST_SUITE_P(Routines, RedRows,
                         ::testing::Values(RedCase{"PlainRed", false, true, true},
                                           RedCase{"PlainBlack", false, false, false},
                                           RedCase{"GridIgnoresRed", true, true, false}),
                         [](const ::testing::TestParamInfo<RedCase>& info) { return std::string(info.param.name); });

// One cell to draw: its text, its alignment, whether it has an image, and the range its ink must
// stay in.
struct CellCase {
    const char* name;
    const char* text;
    int format;
    bool bitmap;
    int inkFrom;  // the first and last column the drawing may reach, relative to the cell's left edge
    int inkTo;
};

class CellDrawing : public ::testing::TestWithParam<CellCase> {};

// The cell spans x 10 to 110 of a 140-pixel picture.
TEST_P(CellDrawing, PlacesImageAndLabelInsideTheCell)
{
    const CellCase& c = GetParam();
    ListTestWindow window;
    CTsyslistviewex list;
    ASSERT_TRUE(window.AddList(list));
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 200);
    list.InsertItem(LVIF_TEXT | LVIF_PARAM, 0, c.text, 0, 0, 0, 5);
    if (c.bitmap)
        list.SetCellBitmap(5, 0, 269, 18, 18, 0);
    // The picture is wider than the cell, by 10 pixels on the left and 30 on the right, so ink
    // that leaves the cell shows up and fails the range check.
    MemoryPicture picture(140, 24, RGB(255, 255, 255));
    picture.dc.SetTextColor(RGB(0, 0, 0));
    picture.dc.SetBkMode(TRANSPARENT);
    CRect cell(10, 2, 110, 22);
    list.DrawSubItem(&picture.dc, cell, c.format, 0, 0);
    auto [first, last] = picture.InkColumns(RGB(255, 255, 255));
    // Without ink the first column is -1 and the range checks below would mean nothing.
    ASSERT_GE(first, 0) << "something is drawn";
    // Turns picture columns into cell columns: ink at x 75 is 65 pixels into a cell that starts at
    // 10.
    EXPECT_GE(first - cell.left, c.inkFrom);
    EXPECT_LE(last - cell.left, c.inkTo);
}

// The cell is 100 pixels wide, so its last column is 99. A short label must stay in the right or
// middle part, the cut one may use the whole width, and an end at 17 leaves room for the 18-pixel
// image but for no text.
INSTANTIATE_TEST_SUITE_P(Cells, CellDrawing,
                         ::testing::Values(CellCase{"ShortLabelRightAligned", "ab", LVCFMT_RIGHT, false, 60, 99},
                                           CellCase{"ShortLabelCentred", "ab", LVCFMT_CENTER, false, 30, 70},
                                           CellCase{"CutLabelIsLeftAlignedEvenWhenRightAligned",
                                                    "WWWWWWWWWWWWWWWWWWWWWWWW", LVCFMT_RIGHT, false, 0, 99},
                                           CellCase{"TextWithoutColonShowsOnlyTheImage", "0", LVCFMT_LEFT, true, 0, 17},
                                           CellCase{"ImageThenLabel", "0:label", LVCFMT_LEFT, true, 0, 80}),
                         [](const ::testing::TestParamInfo<CellCase>& info) { return std::string(info.param.name); });

TEST(CellDrawing, CutLabelEndsWithDotsAndStartsAtTheLeft)
{
    ListTestWindow window;
    CTsyslistviewex list;
    ASSERT_TRUE(window.AddList(list));
    list.InsertColumn(0, "Name", LVCFMT_RIGHT, 200);
    // Twenty-four Ws do not fit in 100 pixels, which forces the label to be cut.
    list.InsertItem(0, "WWWWWWWWWWWWWWWWWWWWWWWW");
    MemoryPicture cut(140, 24, RGB(255, 255, 255));
    cut.dc.SetTextColor(RGB(0, 0, 0));
    CRect cell(10, 2, 110, 22);
    // Asks for right alignment on purpose: a label that is cut has to start at the left all the
    // same.
    list.DrawSubItem(&cut.dc, cell, LVCFMT_RIGHT, 0, 0);
    auto [first, last] = cut.InkColumns(RGB(255, 255, 255));
    EXPECT_LT(first - cell.left, 6) << "left-aligned";
    // The last ink is the third dot: a column of at most a few pixels, unlike a W.
    int inkInLastColumn = 0;
    for (int y = 0; y < 24; ++y)
        inkInLastColumn += cut.dc.GetPixel(last, y) != RGB(255, 255, 255) ? 1 : 0;
    EXPECT_LE(inkInLastColumn, 3);
}

TEST(TreeListGeometry, HitTestsCellsAndAddsTheExtraRowHeight)
{
    ListTestWindow window;
    CTsyslistviewex plain(0);
    CTsyslistviewex taller(6);
    ASSERT_TRUE(window.AddList(plain));
    ListTestWindow other;
    ASSERT_TRUE(other.AddList(taller));
    for (CTsyslistviewex* list : {&plain, &taller}) {
        list->InsertColumn(0, "A", LVCFMT_LEFT, 100);
        list->InsertColumn(1, "B", LVCFMT_LEFT, 70);
        list->InsertItem(0, "one");
        list->InsertItem(1, "two");
    }
    CRect plainRow;
    CRect tallerRow;
    plain.GetItemRect(0, &plainRow, LVIR_BOUNDS);
    taller.GetItemRect(0, &tallerRow, LVIR_BOUNDS);
    // The constructor's number is added to the height of each row, so the two lists differ by
    // exactly 6 pixels.
    EXPECT_EQ(tallerRow.Height(), plainRow.Height() + 6);

    CRect cell;
    ASSERT_TRUE(plain.GetCellRect(1, 1, &cell));
    EXPECT_EQ(cell.Width(), 70);
    int column = -1;
    // Three pixels inside the left edge of cell (1, 1) must give row 1 as the result and column 1
    // through the pointer.
    EXPECT_EQ(plain.HitTestCell(cell.left + 3, cell.CenterPoint().y, &column), 1);
    EXPECT_EQ(column, 1);
    // A miss returns -1 and also overwrites the 1 left in column by the hit before.
    EXPECT_EQ(plain.HitTestCell(cell.right + 5, cell.CenterPoint().y, &column), -1) << "right of the last column";
    EXPECT_EQ(column, -1);
    // There are only columns 0 and 1, so asking for column 2 fails.
    EXPECT_FALSE(plain.GetCellRect(0, 2, &cell));
    EXPECT_EQ(plain.TotalColumnWidth(), 170);
    plain.FitLastColumn();
    CRect client;
    plain.GetClientRect(&client);
    // The last column takes the width left over, and the columns together end 2 pixels short of
    // the client area.
    EXPECT_EQ(plain.TotalColumnWidth(), client.Width() - 2);
}

}  // namespace
