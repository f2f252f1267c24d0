/*
 * Tests three list helpers on real windows and device contexts: a memory DC that copies to its
 * target when destroyed, a header object that takes over a list's header window, and a list whose
 * cells carry their own tooltips. The first test reads pixels back and the header test saves a
 * picture. The tip tests share a fixture with a filled list; they send it pointer moves and pump
 * events until the tooltip shows its text.
 */
#include "ListTestWindow.h"
#include "controls/MemDC.h"
#include "controls/TTListCtrl.h"
#include "controls/XHeaderCtrl.h"
#include "platform/GdiObjects.h"
#include "platform/ImageList.h"
#include "support/DialogDriver.h"
#include "support/MouseDriver.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

namespace {

TEST(MemDC, CopiesTheClipBoxToTheTargetWhenItGoes)
{
    CDC target;
    ASSERT_TRUE(target.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    // A new memory DC holds a 1 x 1 monochrome bitmap, so without this 32-bit one no colour could
    // be read back.
    ASSERT_TRUE(bitmap.CreateBitmap(40, 40, 1, 32, nullptr));
    target.SelectObject(&bitmap);
    RECT all{0, 0, 40, 40};
    target.FillSolidRect(&all, RGB(255, 255, 255));
    target.IntersectClipRect(10, 10, 30, 30);
    {
        // The inner block sets the life of memory: its destructor does the copy, so the checks
        // after the brace need it gone.
        CMemDC memory(&target);
        RECT big{0, 0, 40, 40};
        memory.Target()->FillSolidRect(&big, RGB(200, 0, 0));
        EXPECT_EQ(target.GetPixel(15, 15), RGB(255, 255, 255));  // nothing reaches the target before the copy
    }
    EXPECT_EQ(target.GetPixel(15, 15), RGB(200, 0, 0));
    // The clip box runs from 10 to 30 with its right and bottom edges left out. So (29, 29) is the
    // last pixel copied and (30, 30) stays white, although the red fill covered all 40 x 40.
    EXPECT_EQ(target.GetPixel(29, 29), RGB(200, 0, 0));
    EXPECT_EQ(target.GetPixel(5, 5), RGB(255, 255, 255));
    EXPECT_EQ(target.GetPixel(30, 30), RGB(255, 255, 255));
}

TEST(XHeaderCtrl, PaintsTheHeaderItTakesOver)
{
    ListTestWindow window;
    CListCtrl list;
    ASSERT_TRUE(window.AddList(list));
    list.InsertColumn(0, "No image", LVCFMT_LEFT, 120);
    list.InsertColumn(1, "Image one", LVCFMT_LEFT, 140);
    list.InsertColumn(2, "Right aligned", LVCFMT_RIGHT, 140);
    list.InsertColumn(3, "Owner drawn", LVCFMT_LEFT, 100);
    list.InsertItem(0, "row");
    CXHeaderCtrl header;
    // The window is the one the list made itself; once attached, GetHeaderCtrl returns this object
    // for it.
    ASSERT_TRUE(header.AttachHandle(list.GetHeaderCtrl()->GetSafeHwnd()));
    EXPECT_EQ(list.GetHeaderCtrl(), &header);
    EXPECT_EQ(header.GetSpacing(), 6);
    EXPECT_FALSE(header.SetProperty(5, 1));
    EXPECT_TRUE(header.SetProperty(2, 1));
    CImageList images;
    images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 2);
    images.Add(LoadIconResource(377));
    images.Add(LoadIconResource(376));
    header.SetImageList(&images);
    for (int column = 0; column < 2; ++column) {
        HDITEM item;
        // The mask limits SetItem to format and image, so the caption and width given to
        // InsertColumn stay.
        item.mask = HDI_FORMAT | HDI_IMAGE;
        item.fmt = HDF_STRING | HDF_IMAGE;
        item.iImage = column;  // image 0 is never drawn by this header
        header.SetItem(column, &item);
    }
    HDITEM owner;
    owner.mask = HDI_FORMAT;
    owner.fmt = HDF_OWNERDRAW;
    header.SetItem(3, &owner);
    header.Invalidate();
    // Invalidate only marks the header for painting; pumping lets the paint happen before the
    // picture is taken.
    PumpEvents(50);
    EXPECT_FALSE(SaveScreenshot(window, "controls_xheader").empty());
}

class TipListFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(window.AddList(list));
        list.InsertColumn(0, "Connection", LVCFMT_LEFT, 150);
        list.InsertColumn(1, "State", LVCFMT_LEFT, 150);
        for (int row = 0; row < 3; ++row)
            list.InsertItemFull(LVIF_TEXT | LVIF_PARAM, row, ("Path " + std::to_string(row)).c_str(), 0, 0, 0,
                                500 + row);
    }
    // LVIR_LABEL keeps column 0 to its own cell; the bounds of subitem 0 would span the whole row.
    POINT CellCentre(int row, int column)
    {
        RECT rect;
        list.GetSubItemRect(row, column, LVIR_LABEL, rect);
        return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }
    // If no tip has come when PumpUntil gives up, the empty string returned fails the caller's
    // comparison.
    std::string WaitForTip()
    {
        PumpUntil([this]() { return !list.ToolTip().GetShownText().empty(); });
        return list.ToolTip().GetShownText();
    }
    // A second move a pixel on within the same cell, as a real pointer sends while it settles.
    bool NudgeMouseTo(POINT point) { return MoveMouseTo(list, POINT{point.x + 1, point.y}); }

    ListTestWindow window;
    // Declared after window, so the list is destroyed before its parent.
    CTTListCtrl list;
};

TEST_F(TipListFixture, RecordsHoldTextsAndTheUserValue)
{
    EXPECT_EQ(list.GetItemData(1), 501u);
    EXPECT_TRUE(list.SetItemData(1, 7));
    EXPECT_EQ(list.GetItemData(1), 7u);
    // A row that does not exist reads as 0, the same as a stored 0.
    EXPECT_EQ(list.GetItemData(9), 0u);
    EXPECT_TRUE(list.SetItemToolTipText(0, 1, "up"));
    EXPECT_FALSE(list.SetItemToolTipText(0, 2, "no such column"));
    EXPECT_EQ(list.GetItemToolTipText(0, 1), "up");
    list.DeleteAllToolTips();
    EXPECT_EQ(list.GetItemToolTipText(0, 1), "");
    // Each cell answers with its own number, here 2002 for row 2, column 1. The point (30, 220)
    // lies below the three rows and gives -1, no tool.
    EXPECT_EQ(list.OnToolHitTest(CellCentre(2, 1)), 2002);
    EXPECT_EQ(list.OnToolHitTest(POINT{30, 220}), -1);
}

TEST_F(TipListFixture, EnablingTwiceMakesOneTooltip)
{
    ASSERT_TRUE(list.EnableToolTips(TRUE));
    HWND first = list.ToolTip().GetSafeHwnd();
    ASSERT_NE(first, NULL_HWND);
    EXPECT_TRUE(list.EnableToolTips(TRUE));
    // The same handle proves that the second call kept the first tooltip window.
    EXPECT_EQ(list.ToolTip().GetSafeHwnd(), first);
    EXPECT_EQ(list.ToolTip().GetDelayTime(TTDT_INITIAL), 200);
    EXPECT_EQ(list.ToolTip().GetDelayTime(TTDT_AUTOPOP), 32767);
}

TEST_F(TipListFixture, TipFollowsTheCellUnderThePointer)
{
    std::string longText(300, 'x');
    list.SetItemToolTipText(0, 0, longText.c_str());
    list.SetItemToolTipText(1, 0, "second path");
    ASSERT_TRUE(list.EnableToolTips(TRUE));
    ASSERT_TRUE(MoveMouseTo(list, CellCentre(0, 0)));
    // 300 characters were set and 199 are shown: the tip text is cut, not refused.
    EXPECT_EQ(WaitForTip(), std::string(199, 'x'));
    SaveScreenshot(list.ToolTip(), "controls_tooltip");
    ASSERT_TRUE(NudgeMouseTo(CellCentre(0, 0)));  // moving within the cell keeps its tip
    EXPECT_EQ(list.ToolTip().GetShownText(), std::string(199, 'x'));
    ASSERT_TRUE(MoveMouseTo(list, CellCentre(1, 0)));
    EXPECT_EQ(list.ToolTip().GetShownText(), "");  // the first cell's tip goes at once
    ASSERT_TRUE(NudgeMouseTo(CellCentre(1, 0)));   // the next move arms the new cell's tip
    EXPECT_EQ(WaitForTip(), "second path");
    ASSERT_TRUE(MoveMouseTo(list, CellCentre(2, 0)));  // no text: no tip
    // Twice the 200 ms initial delay, so a tip that was going to appear would be up by now.
    PumpEvents(400);
    EXPECT_EQ(list.ToolTip().GetShownText(), "");
}

}  // namespace
