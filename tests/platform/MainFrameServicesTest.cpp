// What a main window needs of the platform beyond plain frames: menu help (WM_MENUSELECT while an item is
// highlighted, WM_EXITMENULOOP when a pull-down closes), toolbar images cut from the bitmap of the toolbar's id,
// and the size of a posted data block.
#include "platform/GdiObjects.h"
#include "platform/Menu.h"
#include "platform/Messages.h"
#include "platform/Notifications.h"
#include "platform/ToolBar.h"
#include "platform/Wnd.h"
#include "support/DialogDriver.h"

#include <QAction>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QToolTip>
#include <QWidget>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr UINT IDR_HELP_MENU = 9301;
constexpr UINT ID_FIRST = 9310;
constexpr UINT ID_SECOND = 9311;
// The toolbar of this id has a bitmap of the same id among the program's images: six 32 x 32 pictures.
constexpr UINT IDR_STRIP_TOOLBAR = 349;

// Built during static initialisation, before a test body runs, so LoadMenu can find it by id. The
// second item is grayed to give the highlight test a different flag combination.
const MenuTemplateRegistration helpMenu{{
    IDR_HELP_MENU,
    {menu::Popup("&File", {menu::Item("&First", ID_FIRST), menu::Item("&Second", ID_SECOND, MF_GRAYED)})},
}};

const ToolBarTemplateRegistration stripToolBar{{
    IDR_STRIP_TOOLBAR,
    32,
    32,
    {{9320, "one"}, {ID_SEPARATOR, nullptr}, {9321, "two"}},
}};

// One recorded message. postedSize has to be captured while the message is being handled, because
// PostedDataSize gives 0 for the same wParam afterwards.
struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::size_t postedSize;
};

// Records selected messages and still passes them on to CWnd, so recording does not replace normal
// handling. Tip requests are the exception: they are answered here and go no further.
class RecordingFrame : public CWnd {
public:
    RecordingFrame() { AttachWidget(new QWidget()); }
    ~RecordingFrame() override { DestroyWindow(); }
    std::vector<Seen> seen;
    std::vector<UINT> tipsAsked;
    std::string tipAnswer;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The tests check the size of seen and index into it, so messages below WM_USER other than
        // the two menu ones are left out.
        if (message == WM_MENUSELECT || message == WM_EXITMENULOOP || message >= WM_USER)
            seen.push_back({message, wParam, lParam, PostedDataSize(wParam)});
        if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == TTN_NEEDTEXT) {
            auto* info = reinterpret_cast<NMTTDISPINFO*>(lParam);
            tipsAsked.push_back(static_cast<UINT>(info->hdr.idFrom));
            // snprintf cuts a long answer to fit szText and terminates it. With an empty answer
            // szText is left untouched.
            if (!tipAnswer.empty())
                std::snprintf(info->szText, sizeof info->szText, "%s", tipAnswer.c_str());
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Gives the first action whose data matches, or null. An action without numeric data reads as 0,
// so searching for id 0 could find an unrelated one.
QAction* ActionWithId(QWidget* window, UINT id)
{
    for (QAction* action : window->findChildren<QAction*>())
        if (action->data().toUInt() == id)
            return action;
    return nullptr;
}

TEST(MainFrameServicesTest, HighlightedItemsAndClosedPullDownsReachTheOwner)
{
    RecordingFrame frame;
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDR_HELP_MENU));
    ASSERT_TRUE(frame.SetMenu(&menu));
    frame.ShowWindow(SW_SHOW);
    PumpEvents(10);

    QAction* first = ActionWithId(frame.GetWidget(), ID_FIRST);
    QAction* second = ActionWithId(frame.GetWidget(), ID_SECOND);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // hover() emits its signal on the spot, and no events are pumped before the size check, so
    // each WM_MENUSELECT must arrive synchronously.
    first->hover();
    second->hover();
    ASSERT_EQ(frame.seen.size(), 2u);
    EXPECT_EQ(frame.seen[0].message, WM_MENUSELECT);
    EXPECT_EQ(LOWORD(frame.seen[0].wParam), ID_FIRST);
    EXPECT_EQ(HIWORD(frame.seen[0].wParam), MF_HILITE);
    EXPECT_EQ(LOWORD(frame.seen[1].wParam), ID_SECOND);
    EXPECT_EQ(HIWORD(frame.seen[1].wParam), MF_HILITE | MF_GRAYED);

    auto* pullDown = qobject_cast<QMenu*>(first->parent());
    ASSERT_NE(pullDown, nullptr);
    // The test never opens the pull-down; emitting the signal by hand stands for its closing. The
    // message may come later through the event loop, hence the wait for it as the last entry.
    emit pullDown->aboutToHide();
    EXPECT_TRUE(PumpUntil([&] { return !frame.seen.empty() && frame.seen.back().message == WM_EXITMENULOOP; }));
}

TEST(MainFrameServicesTest, ToolbarButtonsTakeTheirPicturesFromTheBitmapOfTheToolbarId)
{
    RecordingFrame frame;
    CToolBar bar;
    ASSERT_TRUE(bar.CreateEx(&frame));
    ASSERT_TRUE(bar.LoadToolBar(IDR_STRIP_TOOLBAR));
    QList<QToolButton*> buttons = bar.GetWidget()->findChildren<QToolButton*>();
    ASSERT_EQ(buttons.size(), 2);
    QImage strip(":/images/349.png");
    ASSERT_FALSE(strip.isNull());
    for (int i = 0; i < 2; ++i) {
        QImage picture = buttons[i]->icon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(picture.size(), QSize(32, 32));
        int drawn = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                // Picture i starts at column 32 * i, so button 1 is compared with columns 32 to
                // 63. It is the third template entry but takes the second picture: a separator
                // uses up none.
                QRgb source = strip.pixel(32 * i + x, y);
                QRgb shown = picture.pixel(x, y);
                if ((source & 0xFFFFFF) == 0xFFFFFF) {
                    EXPECT_EQ(qAlpha(shown), 0) << i << " " << x << "," << y;  // white is transparent
                } else {
                    EXPECT_EQ(shown & 0xFFFFFF, source & 0xFFFFFF) << i << " " << x << "," << y;
                    ++drawn;
                }
            }
        }
        // An all-white strip would pass the loop without one colour compared, so more than 30
        // drawn pixels are demanded.
        EXPECT_GT(drawn, 30) << i;
    }
}

TEST(MainFrameServicesTest, AWindowShowsTheIconItWasGiven)
{
    RecordingFrame frame;
    HICON icon = LoadIconResource(391);
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(frame.GetWidget()->windowIcon().isNull());
    // SetIcon hands back the icon held before in that slot, FALSE for the small one and TRUE for
    // the big one. The slots are separate, so the second call also gives null although the first
    // has already set the same icon.
    EXPECT_EQ(frame.SetIcon(icon, FALSE), nullptr);
    EXPECT_EQ(frame.SetIcon(icon, TRUE), nullptr);
    EXPECT_EQ(frame.GetIcon(TRUE), icon);
    EXPECT_EQ(frame.SetIcon(nullptr, TRUE), icon);
    EXPECT_FALSE(frame.GetWidget()->windowIcon().isNull());  // the small one still shows
    frame.SetIcon(nullptr, FALSE);
    EXPECT_TRUE(frame.GetWidget()->windowIcon().isNull());
}

TEST(MainFrameServicesTest, AToolbarButtonAsksItsWindowForTheTipText)
{
    RecordingFrame frame;
    CToolBar bar;
    ASSERT_TRUE(bar.CreateEx(&frame));
    ASSERT_TRUE(bar.LoadToolBar(IDR_STRIP_TOOLBAR));
    frame.ShowWindow(SW_SHOW);
    PumpEvents(10);
    QList<QToolButton*> buttons = bar.GetWidget()->findChildren<QToolButton*>();
    ASSERT_EQ(buttons.size(), 2);
    auto hover = [&](QToolButton* button) {
        // Sending the help event directly needs no mouse movement or tip delay. Both positions
        // name the same point, once in button and once in global coordinates.
        QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), button->mapToGlobal(QPoint(4, 4)));
        QCoreApplication::sendEvent(button, &help);
    };
    frame.tipAnswer = "asked text";
    hover(buttons[1]);
    ASSERT_EQ(frame.tipsAsked, std::vector<UINT>{9321});
    EXPECT_EQ(QToolTip::text(), "asked text");
    // Without an answer the table's tip stays.
    frame.tipAnswer.clear();
    hover(buttons[0]);
    EXPECT_EQ(frame.tipsAsked.back(), 9320u);
    EXPECT_EQ(buttons[0]->toolTip(), "one");
    QToolTip::hideText();
}

TEST(MainFrameServicesTest, AHandlerKnowsTheSizeOfThePostedBlockOnly)
{
    RecordingFrame frame;
    ASSERT_TRUE(PostMessageWithData(frame.GetSafeHwnd(), WM_USER + 7, std::vector<BYTE>(37, 1), 37));
    BYTE own[12] = {};
    // Wait for the posted message first: SendMessage runs the handler at once and would otherwise
    // be recorded ahead of it.
    ASSERT_TRUE(PumpUntil([&] { return frame.seen.size() == 1; }));
    // The 12 in lParam does not make this a posted block: own belongs to the test, so the recorded
    // size is 0.
    frame.SendMessage(WM_USER + 8, reinterpret_cast<WPARAM>(own), 12);
    ASSERT_EQ(frame.seen.size(), 2u);
    EXPECT_EQ(frame.seen[0].postedSize, 37u);
    EXPECT_EQ(frame.seen[1].postedSize, 0u);
    EXPECT_EQ(PostedDataSize(frame.seen[0].wParam), 0u);  // outside its handler the block is gone
}

}  // namespace
