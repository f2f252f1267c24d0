/*
 * Tests a slider that is created over a placeholder control in a dialog and takes over its
 * rectangle. Range, tick marks and page size follow from the creation arguments, and positions are
 * kept inside the range. Each test opens a new dialog, whose list of scrolls shows whether a
 * position set by code reaches the owner.
 */
#include "TestDialog.h"

#include "controls/MySliderCtrl.h"
#include "platform/Geometry.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

namespace {

constexpr UINT IDC_SLIDER = 2500;

class MySlider : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dlg.Open()); }
    void TearDown() override { dlg.DestroyWindow(); }

    CControlsTestDlg dlg;
};

}  // namespace

TEST_F(MySlider, TakesThePlaceholdersPlaceWithRangeTicksAndSizes)
{
    CMySliderCtrl slider;
    ASSERT_TRUE(slider.CreateAtControl(&dlg, IDC_TEST_PLACEHOLDER, 0, 15, 4, IDC_SLIDER));
    CRect placeholder;
    CRect placed;
    dlg.GetDlgItem(IDC_TEST_PLACEHOLDER)->GetWindowRect(&placeholder);
    slider.GetWindowRect(&placed);
    EXPECT_EQ(placed, placeholder);
    EXPECT_EQ(dlg.GetDlgItem(IDC_SLIDER), &slider);
    EXPECT_TRUE(slider.IsWindowVisible());
    EXPECT_TRUE(slider.HasToolTips());
    EXPECT_EQ(slider.GetRangeMin(), 0);
    EXPECT_EQ(slider.GetRangeMax(), 15);
    EXPECT_EQ(slider.GetLineSize(), 1);
    EXPECT_EQ(slider.GetPageSize(), CMySliderCtrl::kDefaultPageSize);
    EXPECT_EQ(slider.GetNumTics(), 5u) << "a tick every (15 - 0 + 1) / 4 = 4: 0, 4, 8, 12 and 15";
    EXPECT_EQ(slider.GetOwnerDialog(), &dlg);
    slider.SetOwnerDialog(nullptr);
    EXPECT_EQ(slider.GetOwnerDialog(), nullptr);
    slider.SetOwnerDialog(&dlg);
    slider.SetPos(6);
    SaveScreenshot(dlg, "slider");
}

TEST_F(MySlider, TickCountAndPageSizeEdges)
{
    struct Case {
        int minimum;
        int maximum;
        int ticks;
        int pageSize;
        UINT numTics;
        int page;
    };
    // The tick spacing is (maximum - minimum + 1) / ticks in whole numbers, and both ends always
    // have a tick. For -10 to 10 with 3 ticks it is 21 / 3 = 7. A tick count of 0 counts as 1,
    // giving a spacing of 10 that passes the end of 0 to 9. A page size of 0 gives 4.
    const Case cases[] = {
        {-10, 10, 3, 5, 4, 5},   // frequency 7: -10, -3, 4, 10
        {0, 100, 10, 0, 11, 4},  // frequency 10
        {0, 9, 0, 2, 2, 2},      // no tick count: one, so only the ends
        {0, 3, 8, 0, 2, 4},      // more ticks than positions: frequency 0, only the ends
    };
    // Raised before each use, so every slider gets its own id, from IDC_SLIDER + 1 on.
    UINT id = IDC_SLIDER;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.minimum) + ".." + std::to_string(c.maximum) + " / " + std::to_string(c.ticks));
        CMySliderCtrl slider;
        ASSERT_TRUE(
            slider.CreateAtControl(&dlg, IDC_TEST_PLACEHOLDER, c.minimum, c.maximum, c.ticks, ++id, c.pageSize));
        EXPECT_EQ(slider.GetNumTics(), c.numTics);
        EXPECT_EQ(slider.GetPageSize(), c.page);
        slider.DestroyWindow();
    }
    // No control has the id 4242, so there is no rectangle to take; creation fails and leaves no
    // window behind.
    CMySliderCtrl missing;
    EXPECT_FALSE(missing.CreateAtControl(&dlg, 4242, 0, 10, 2, IDC_SLIDER));
    EXPECT_EQ(missing.GetSafeHwnd(), NULL_HWND);
}

TEST_F(MySlider, ValidatePosKeepsValuesInsideTheRange)
{
    CMySliderCtrl slider;
    ASSERT_TRUE(slider.CreateAtControl(&dlg, IDC_TEST_PLACEHOLDER, -5, 20, 5, IDC_SLIDER));
    // Both ends belong to the range: -5 and 20 come back as they are, while -6 and 21, one step
    // outside, give -1.
    const std::pair<int, int> cases[] = {{-6, -1}, {-5, -5}, {0, 0}, {20, 20}, {21, -1}, {1000, -1}};
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(slider.ValidatePos(value), expected) << value;
}

TEST_F(MySlider, ProgramChangesDoNotReachTheOwnersScrollHandler)
{
    CMySliderCtrl slider;
    ASSERT_TRUE(slider.CreateAtControl(&dlg, IDC_TEST_PLACEHOLDER, 0, 50, 5, IDC_SLIDER));
    slider.SetPos(30);
    EXPECT_EQ(slider.GetPos(), 30);
    slider.SetPos(80);
    EXPECT_EQ(slider.GetPos(), 50) << "kept inside the range";
    // Neither the plain change nor the limited one sends a scroll message, so an owner can set the
    // position without calling its own handler.
    EXPECT_TRUE(dlg.scrolls.empty());
}
