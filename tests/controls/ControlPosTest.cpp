#include "TestDialog.h"

#include "controls/ControlPos.h"
#include "platform/Geometry.h"
#include "platform/WindowClasses.h"
#include "platform/WindowMessages.h"

#include <gtest/gtest.h>
#include <map>

namespace {

constexpr int kPanelWidth = 300;
constexpr int kPanelHeight = 200;

enum : int { IDC_LIST = 3001, IDC_CLOSE = 3002, IDC_CHECK = 3003, IDC_LABEL = 3004, IDC_SIDE = 3005 };

// A resizable panel holding controls with every kind of anchor.
class ControlPos : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dlg.Open());
        const char* panelClass = AfxRegisterWndClass(0, 0, COLOR_BTNFACE + 1);
        ASSERT_TRUE(panel.CreateEx(0, panelClass, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, kPanelWidth, kPanelHeight},
                                   &dlg, 3000));
        Add(list, "ListBox", IDC_LIST, RECT{10, 10, 200, 150});
        Add(close, "Button", IDC_CLOSE, RECT{220, 170, 290, 190});
        Add(check, "Button", IDC_CHECK, RECT{10, 170, 100, 190});
        Add(label, "Static", IDC_LABEL, RECT{10, 155, 100, 165});
        Add(side, "Button", IDC_SIDE, RECT{220, 10, 290, 150});
        positions.SetParentWnd(&panel);
        ASSERT_TRUE(positions.AddControlById(IDC_LIST, CP_RESIZE_HORIZONTAL | CP_RESIZE_VERTICAL));
        ASSERT_TRUE(positions.AddControlById(IDC_CLOSE, CP_MOVE_HORIZONTAL | CP_MOVE_VERTICAL));
        ASSERT_TRUE(positions.AddControl(&check, CP_MOVE_VERTICAL));
        ASSERT_TRUE(positions.AddControl(&side, CP_MOVE_HORIZONTAL | CP_RESIZE_VERTICAL));
        initial = Rects();
    }
    void TearDown() override { dlg.DestroyWindow(); }

    void Add(CWnd& control, const char* className, int id, const RECT& rect)
    {
        ASSERT_TRUE(control.Create(className, "x", WS_CHILD | WS_VISIBLE, rect, &panel, id));
    }

    void Resize(int width, int height)
    {
        panel.MoveWindow(0, 0, width, height);
        CRect client;
        panel.GetClientRect(&client);
        ASSERT_EQ(client.Width(), width);
        ASSERT_EQ(client.Height(), height);
        positions.MoveControls();
    }

    std::map<int, CRect> Rects()
    {
        std::map<int, CRect> rects;
        for (int id : {IDC_LIST, IDC_CLOSE, IDC_CHECK, IDC_LABEL, IDC_SIDE}) {
            CRect rect;
            panel.GetDlgItem(id)->GetWindowRect(&rect);
            panel.ScreenToClient(&rect);
            rects[id] = rect;
        }
        return rects;
    }

    // The rectangles the anchors give for a size change of (dx, dy) from the initial size.
    std::map<int, CRect> Expected(int dx, int dy)
    {
        std::map<int, CRect> rects = initial;
        rects[IDC_LIST].right += dx;
        rects[IDC_LIST].bottom += dy;
        rects[IDC_CLOSE].OffsetRect(dx, dy);
        rects[IDC_CHECK].OffsetRect(0, dy);
        rects[IDC_SIDE].OffsetRect(dx, 0);
        rects[IDC_SIDE].bottom += dy;
        return rects;
    }

    CControlsTestDlg dlg;
    CWnd panel;
    CWnd list, close, check, label, side;
    CControlPos positions;
    std::map<int, CRect> initial;
};

}  // namespace

TEST_F(ControlPos, ControlsFollowTheSizeButNeverBelowTheInitialOne)
{
    struct Step {
        int width;
        int height;
        int dx;  // where the controls stand, from the initial size
        int dy;
    };
    const Step steps[] = {
        {340, 230, 40, 30}, {260, 180, 0, 0},  // smaller than the initial size: back to the initial places exactly
        {250, 170, 0, 0},                      // and they stay there
        {310, 190, 10, 0},                     // past the initial width only: from there on
        {320, 260, 20, 60}, {300, 200, 0, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.width) + " x " + std::to_string(step.height));
        Resize(step.width, step.height);
        EXPECT_EQ(Rects(), Expected(step.dx, step.dy));
    }
    EXPECT_FALSE(positions.GetShrinkBelowOriginal());
}

TEST_F(ControlPos, WithShrinkingAllowedControlsFollowEveryChange)
{
    positions.SetShrinkBelowOriginal(TRUE);
    const std::pair<int, int> sizes[] = {{260, 180}, {240, 150}, {330, 210}, {300, 200}};
    for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        Resize(width, height);
        EXPECT_EQ(Rects(), Expected(width - kPanelWidth, height - kPanelHeight));
    }
}

TEST_F(ControlPos, RecordsAreAddedAndRemovedByWindowOrId)
{
    CControlPos orphan;
    EXPECT_FALSE(orphan.AddControl(&list, CP_MOVE_HORIZONTAL)) << "no parent yet";
    orphan.MoveControls();  // nothing to do without a parent
    EXPECT_FALSE(positions.AddControl(nullptr, CP_MOVE_HORIZONTAL));
    EXPECT_FALSE(positions.AddControlById(9999, CP_MOVE_HORIZONTAL));

    EXPECT_TRUE(positions.RemoveControlById(IDC_CLOSE));
    EXPECT_FALSE(positions.RemoveControlById(IDC_CLOSE)) << "removed already";
    EXPECT_TRUE(positions.RemoveControl(&side));
    EXPECT_FALSE(positions.RemoveControl(&label)) << "never added";
    Resize(350, 250);
    std::map<int, CRect> expected = Expected(50, 50);
    expected[IDC_CLOSE] = initial[IDC_CLOSE];
    expected[IDC_SIDE] = initial[IDC_SIDE];
    EXPECT_EQ(Rects(), expected);

    positions.RemoveAllControls();
    Resize(300, 200);
    EXPECT_EQ(Rects(), expected) << "no control is moved any more";
}
