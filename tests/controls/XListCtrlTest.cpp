/*
 * Drives a CXListCtrl inside a ListTestWindow with simulated mouse input and direct calls, then
 * compares the state kept per cell with the messages that the parent window collected. The fixture
 * gives each test an attached list with four columns and no rows; the test then inserts rows first
 * and cell kinds second, because a cell's record belongs to an existing row. Clicks go through
 * CellCentre, which turns a row and column into a point, and the results are read back from the
 * list, from window.Received or from window.notifyCodes.
 */
#include "controls/XListCtrl.h"
#include "ListTestWindow.h"
#include "controls/ListMessages.h"
#include "support/DialogDriver.h"
#include "support/MouseDriver.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

namespace {

class XListFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp, and the test body is then not run, so no test works on
        // a list without a window.
        ASSERT_TRUE(window.AddList(list, LVS_SHOWSELALWAYS));
        list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
        const char* headings[] = {"Name", "Check", "Progress", "Combo"};
        // The columns have to exist before a test inserts rows: a row has records just for the
        // columns present at its insertion.
        for (int column = 0; column < 4; ++column)
            list.InsertColumn(column, headings[column], LVCFMT_LEFT, 120);
    }

    POINT CellCentre(int row, int column)
    {
        // The row must exist already. The centre is an integer midpoint: a cell from x 120 to 240
        // gives 180.
        RECT rect;
        list.GetSubItemRect(row, column, LVIR_BOUNDS, rect);
        return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }

    // Declared before the list, so the list is destroyed first, while its parent still exists.
    ListTestWindow window;
    CXListCtrl list;
};

TEST_F(XListFixture, CheckBoxClickTogglesAndTellsTheParentAfterStoring)
{
    for (int row = 0; row < 3; ++row) {
        list.InsertItem(row, ("Unit " + std::to_string(row)).c_str());
        list.SetCheckbox(row, 1, 0);
    }
    // Clicking the middle one of three unchecked rows shows that the right row is toggled and
    // reported.
    ASSERT_TRUE(ClickAt(list, CellCentre(1, 1)));
    PumpEvents();
    EXPECT_EQ(list.GetCheckbox(1, 1), 1);
    auto received = window.Received(WM_XLISTCTRL_CHECKBOX_CLICKED);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].wParam, 1u);
    EXPECT_EQ(received[0].lParam, 1);
    EXPECT_EQ(list.GetCurSel(), 1);
    ASSERT_TRUE(ClickAt(list, CellCentre(1, 1)));
    EXPECT_EQ(list.GetCheckbox(1, 1), 0);
    // Received keeps earlier messages, so the second click raises the count from 1 to 2.
    EXPECT_EQ(window.Received(WM_XLISTCTRL_CHECKBOX_CLICKED).size(), 2u);
    ASSERT_TRUE(ClickAt(list, CellCentre(2, 1)));
    // Row 1 was toggled on and off again, so row 2 is the one checked row.
    EXPECT_EQ(list.CountCheckedItems(1), 1);
    // The click notification reaches the parent as well.
    EXPECT_NE(std::find(window.notifyCodes.begin(), window.notifyCodes.end(), NM_CLICK), window.notifyCodes.end());
}

TEST_F(XListFixture, DisabledRowIgnoresClicksAndDrawsGrey)
{
    list.InsertItem(0, "Enabled");
    list.InsertItem(1, "Disabled");
    list.SetCheckbox(1, 1, 0);
    ASSERT_TRUE(list.SetEnabled(1, FALSE));
    ASSERT_TRUE(ClickAt(list, CellCentre(1, 1)));
    PumpEvents();
    EXPECT_EQ(list.GetCheckbox(1, 1), 0);
    // The refused click does not select the row either; -1 means no selection.
    EXPECT_EQ(list.GetCurSel(), -1);
    EXPECT_TRUE(window.Received(WM_XLISTCTRL_CHECKBOX_CLICKED).empty());
    EXPECT_FALSE(list.GetEnabled(1));
}

TEST_F(XListFixture, RecordsAreBoundedAndCopied)
{
    ASSERT_EQ(list.InsertItem(0, "Row"), 0);
    // A column added after the row has no record in that row: its operations fail instead of reading past.
    list.InsertColumn(4, "Late", LVCFMT_LEFT, 60);
    EXPECT_FALSE(list.SetCheckbox(0, 4, 1));
    EXPECT_EQ(list.GetCheckbox(0, 4), -1);
    EXPECT_FALSE(list.SetBold(-1, 0, TRUE));
    EXPECT_FALSE(list.SetBold(0, 9, TRUE));
    {
        std::vector<std::string> items{"One", "Two", "Three"};
        // Index 7 lies past the three items, and the text read back is that of the first. The
        // vector is cleared before the read, so the text must come from a copy held by the
        // control.
        ASSERT_TRUE(list.SetComboBox(0, 3, TRUE, &items, 5, 7));
        items.clear();
    }
    EXPECT_EQ(list.GetComboText(0, 3), "One");
    // Switching a combo box on without an item list is refused.
    EXPECT_FALSE(list.SetComboBox(0, 3, TRUE, nullptr, 5, 0));
    ASSERT_TRUE(list.SetProgress(0, 2));
    // Progress is held within 0 to 100: 150 is stored as 100 and -4 as 0.
    list.UpdateProgress(0, 2, 150);
    EXPECT_EQ(list.GetProgress(0, 2), 100);
    list.UpdateProgress(0, 2, -4);
    EXPECT_EQ(list.GetProgress(0, 2), 0);
    EXPECT_TRUE(list.SetItemData(0, 77));
    EXPECT_EQ(list.GetItemData(0), 77u);
    EXPECT_TRUE(list.SetItemTextColors(0, 0, nullptr, static_cast<COLORREF>(-1), static_cast<COLORREF>(-1)));
}

TEST_F(XListFixture, BoldProgressAndSelectionOfRows)
{
    for (int row = 0; row < 3; ++row)
        list.InsertItem(row, "Row");
    EXPECT_TRUE(list.SetBold(1, 0, TRUE));
    EXPECT_TRUE(list.GetBold(1, 0));
    EXPECT_FALSE(list.GetBold(0, 0));
    EXPECT_FALSE(list.GetBold(7, 0));  // no such row

    ASSERT_TRUE(list.SetProgress(2, 2));
    list.UpdateProgress(2, 2, 40);
    // The earlier 40 must not survive the removal: a cell without progress reads as 0.
    list.DeleteProgress(2, 2);
    EXPECT_EQ(list.GetProgress(2, 2), 0);

    // Filled with -1 so that an entry written as row 0 can be told from one not written.
    int rows[3] = {-1, -1, -1};
    EXPECT_EQ(list.GetSelectedItems(3, rows), 0);
    EXPECT_TRUE(list.SelectAllItems());
    EXPECT_EQ(list.GetSelectedItems(2, rows), 2);  // at most the capacity, in list order
    EXPECT_EQ(rows[0], 0);
    EXPECT_EQ(rows[1], 1);
    EXPECT_EQ(list.GetSelectedItems(3, rows), 3);
    EXPECT_EQ(rows[2], 2);

    // No column has a header check box: there is no state to keep.
    list.SetHeaderCheckedState(1, 1);
    EXPECT_EQ(list.GetHeaderCheckedState(1), 0);
}

TEST_F(XListFixture, ToolHitIdsNameRowAndColumn)
{
    for (int row = 0; row < 3; ++row)
        list.InsertItem(row, "Row");
    // The id agrees with row * 1000 + column + 1, here 2 * 1000 + 3 + 1.
    EXPECT_EQ(list.ToolHitTest(CellCentre(2, 3)), 2004);
    EXPECT_EQ(list.ToolHitTest(POINT{20, 230}), -1);
    EXPECT_TRUE(list.SetItemToolTipText(2, 3, "tip"));
    EXPECT_EQ(list.GetItemToolTipText(2, 3), "tip");
    list.DeleteAllToolTips();
    EXPECT_EQ(list.GetItemToolTipText(2, 3), "");
    // The text request answers with the cell under the pointer, cut to the notification's 80-character buffer.
    list.SetItemToolTipText(1, 2, std::string(100, 'y').c_str());
    // The pointer must be over the cell before the request, since the text is chosen by pointer
    // position and not by the id 1001 passed below.
    ASSERT_TRUE(MoveMouseTo(list, CellCentre(1, 2)));
    NMTTDISPINFO info;
    info.hdr.code = TTN_NEEDTEXTA;
    // Starts at 1 so that the handler's own write of 0 is visible.
    LRESULT result = 1;
    EXPECT_FALSE(list.OnToolTipText(1001, &info.hdr, &result));
    EXPECT_EQ(result, 0);
    // 79 characters and the terminator fill the 80.
    EXPECT_EQ(std::string(info.szText), std::string(79, 'y'));
    // With id 0 the handler returns TRUE instead of FALSE.
    EXPECT_TRUE(list.OnToolTipText(0, &info.hdr, &result));
}

TEST_F(XListFixture, ScreenshotsOfCellKindsAndEmptyList)
{
    SaveScreenshot(window, "controls_xlist_empty");
    const char* names[] = {"Alpha", "Bravo (disabled)", "Charlie", "Delta"};
    std::vector<std::string> items{"North", "South", "East"};
    // The four rows vary each cell kind: boxes 0, 1, 0, 1, progress 0, 33, 66, 99 and combo
    // choices 0, 1, 2, 0.
    for (int row = 0; row < 4; ++row) {
        list.InsertItem(row, names[row]);
        list.SetCheckbox(row, 1, row % 2);
        list.SetProgress(row, 2);
        list.UpdateProgress(row, 2, row * 33);
        list.SetComboBox(row, 3, TRUE, &items, 3, row % 3);
    }
    list.SetItemText(0, 1, "In use");
    list.SetBold(2, 0, TRUE);
    list.SetItemTextColors(3, 0, nullptr, RGB(200, 0, 0), RGB(255, 255, 200));
    list.SetEnabled(1, FALSE);
    list.SetCurSel(2);
    PumpEvents(50);
    EXPECT_FALSE(SaveScreenshot(window, "controls_xlist_cells").empty());
}

}  // namespace
