#include "ListTestWindow.h"
#include "controls/ListMessages.h"
#include "controls/XComboList.h"
#include "controls/XListCtrl.h"
#include "support/DialogDriver.h"
#include "support/MouseDriver.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

namespace {

constexpr int kKeyEscape = 0x01000000;
constexpr int kKeyReturn = 0x01000004;
constexpr int kKeyDown = 0x01000015;
constexpr int kKeyEnd = 0x01000011;
constexpr int kKeyC = 0x43;

class ComboCellFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(window.AddList(list, LVS_SHOWSELALWAYS));
        list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
        list.InsertColumn(0, "Unit", LVCFMT_LEFT, 120);
        list.InsertColumn(1, "Region", LVCFMT_LEFT, 160);
        items = {"North", "South", "Central", "East", "Coast"};
        for (int row = 0; row < 3; ++row) {
            list.InsertItem(row, ("Unit " + std::to_string(row)).c_str());
            list.SetComboBox(row, 1, TRUE, &items, 4, 0);
        }
        list.SetItemText(1, 1, "South");
        list.SetCurSel(1);
    }

    POINT ButtonPoint(int row)
    {
        RECT rect;
        list.GetSubItemRect(row, 1, LVIR_BOUNDS, rect);
        return POINT{rect.right - 4, (rect.top + rect.bottom) / 2};
    }
    void Open(int row)
    {
        ASSERT_TRUE(ClickAt(list, ButtonPoint(row)));
        PumpEvents();
        ASSERT_NE(list.DropDown(), nullptr);
    }
    bool WaitClosed()
    {
        return PumpUntil([this]() { return list.DropDown() == nullptr; }, 2000);
    }

    std::vector<std::string> items;
    ListTestWindow window;
    CXListCtrl list;
};

TEST_F(ComboCellFixture, KeysMoveTheCellAndReturnReportsOnce)
{
    Open(1);
    CXComboList* dropDown = list.DropDown();
    EXPECT_EQ(dropDown->GetCount(), 5);
    EXPECT_EQ(dropDown->GetCurSel(), 1);
    SaveScreenshot(window, "controls_combo_cell_open");
    SaveScreenshot(*dropDown, "controls_combo_dropdown");
    PressKey(*dropDown, kKeyDown);
    ASSERT_TRUE(PumpUntil([this]() { return list.GetItemText(1, 1) == "Central"; }, 2000));
    EXPECT_TRUE(window.Received(WM_XLISTCTRL_COMBO_SELECTION).empty());
    PressKey(*dropDown, kKeyReturn);
    ASSERT_TRUE(WaitClosed());
    EXPECT_EQ(list.GetItemText(1, 1), "Central");
    auto selections = window.Received(WM_XLISTCTRL_COMBO_SELECTION);
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_EQ(selections[0].wParam, 1u);
    EXPECT_EQ(selections[0].lParam, 1);
}

TEST_F(ComboCellFixture, TheDropDownsScrollBarSpansItsItemsFromTheSelection)
{
    Open(1);
    CScrollBar* bar = list.DropDown()->GetScrollBarCtrl();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetParent(), list.DropDown());
    int minPos = -1;
    int maxPos = -1;
    bar->GetScrollRange(&minPos, &maxPos);
    EXPECT_EQ(minPos, 0);
    EXPECT_EQ(maxPos, 5);
    EXPECT_EQ(bar->GetScrollPos(), 1);
    PressKey(*list.DropDown(), kKeyEscape);
    ASSERT_TRUE(WaitClosed());
}

TEST_F(ComboCellFixture, EscapeRestoresTheCapturedTextAfterKeyboardMoves)
{
    Open(1);
    PressKey(*list.DropDown(), kKeyEnd);
    ASSERT_TRUE(PumpUntil([this]() { return list.GetItemText(1, 1) == "Coast"; }, 2000));
    PressKey(*list.DropDown(), kKeyEscape);
    EXPECT_EQ(list.GetItemText(1, 1), "South");
    ASSERT_TRUE(WaitClosed());
    EXPECT_TRUE(window.Received(WM_XLISTCTRL_COMBO_SELECTION).empty());
}

TEST_F(ComboCellFixture, LetterMovesToTheNextItemStartingWithIt)
{
    Open(1);
    PressKey(*list.DropDown(), kKeyC);
    EXPECT_EQ(list.DropDown()->GetCurSel(), 2);
    PressKey(*list.DropDown(), kKeyC);
    EXPECT_EQ(list.DropDown()->GetCurSel(), 4);
}

TEST_F(ComboCellFixture, ThirdFocusLossClosesLikeEscape)
{
    Open(1);
    CXComboList* dropDown = list.DropDown();
    for (int loss = 1; loss <= 2; ++loss) {
        dropDown->SendMessage(WM_KILLFOCUS);
        PumpEvents(80);
        ASSERT_NE(list.DropDown(), nullptr) << loss;
    }
    dropDown->SendMessage(WM_KILLFOCUS);
    EXPECT_TRUE(WaitClosed());
}

TEST_F(ComboCellFixture, PressOnTheTextPartOpensNothing)
{
    RECT rect;
    list.GetSubItemRect(0, 1, LVIR_BOUNDS, rect);
    ASSERT_TRUE(ClickAt(list, POINT{rect.left + 10, (rect.top + rect.bottom) / 2}));
    PumpEvents();
    EXPECT_EQ(list.DropDown(), nullptr);
    EXPECT_EQ(list.GetCurSel(), 0);
}

TEST_F(ComboCellFixture, EmptiedCellShowsItsInitialItemWhenDrawnSelected)
{
    list.SetItemText(2, 1, "");
    list.SetCurSel(2);
    PumpEvents(50);
    SaveScreenshot(window, "controls_combo_cell_refilled");
    EXPECT_EQ(list.GetItemText(2, 1), "North");
}

}  // namespace
