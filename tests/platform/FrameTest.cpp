/*
 * Checks how a dialog carries a menu bar, a toolbar and a status bar without disturbing its client
 * area, and how commands from them reach the dialog. Dialog, menu and toolbar templates are
 * namespace-scope objects, set up before the tests look them up by id. A test creates a dialog
 * from a template, shows it where needed and pumps events, then compares what the window calls
 * report with the Qt widgets and actions behind them. The dialog class makes its bars only on
 * request, so a bare twin can serve as the reference, and it records arriving command ids for the
 * tests to compare.
 */
#include "platform/DialogTemplate.h"
#include "platform/Menu.h"
#include "platform/StatusBar.h"
#include "platform/ToolBar.h"
#include "support/DialogDriver.h"
#include "support/Screenshot.h"

#include <QAction>
#include <QFileInfo>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace {

constexpr UINT IDD_FRAMED = 9201;
constexpr UINT IDR_MAIN_MENU = 9202;
constexpr UINT IDR_CONTEXT_MENU = 9203;
constexpr UINT IDR_TOOLBAR = 9204;
constexpr UINT IDD_WITH_MENU = 9205;
constexpr int IDC_GROUP = 9210;
constexpr int IDC_LIST_LABEL = 9211;
constexpr int IDC_OBJECTS = 9212;
constexpr int IDC_CLOSE = 1;

// The command ids lie between 32697 and 42995, inside the 30000 to 45000 range that CFramedDlg
// handles. A new command outside that range would never be recorded.
constexpr UINT ID_OPEN_LOGGER = 32774;
constexpr UINT ID_RECONNECT = 42936;
constexpr UINT ID_LOGIN = 32846;
constexpr UINT ID_LOGOUT = 32847;
constexpr UINT ID_RELOAD = 32871;
constexpr UINT ID_PRINT_DATE = 32697;
constexpr UINT ID_MODIFY = 42881;
constexpr UINT ID_REMOVE = 42995;
constexpr UINT ID_CONNECTION_PANE = 32872;
constexpr UINT ID_RESOURCES_PANE = 32874;

// The sizes here are in dialog units, not pixels. Measure looks up all four controls by id, so
// removing one from this template breaks it.
const DialogTemplateRegistration framedTemplate{{
    IDD_FRAMED,
    "Main",
    400,
    150,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    {
        dlg::GroupBox("View", IDC_GROUP, 7, 7, 386, 40),
        dlg::LText("Objects:", IDC_LIST_LABEL, 14, 22, 40, 8),
        dlg::ComboBox(IDC_OBJECTS, 60, 20, 100, 60),
        dlg::DefPushButton("&Close", IDC_CLOSE, 343, 129, 50, 14),
    },
}};

// Login and Logout sit two popups deep, so lookups by command have to search nested menus. Reload
// starts greyed to give the tests an initial state other than enabled.
const MenuTemplateRegistration mainMenu{{
    IDR_MAIN_MENU,
    {
        menu::Popup("&File", {menu::Item("&Open Logger", ID_OPEN_LOGGER), menu::Separator(),
                              menu::Item("Print with &date", ID_PRINT_DATE)}),
        menu::Popup("&OMC", {menu::Popup("&OMC", {menu::Item("&Login", ID_LOGIN), menu::Item("L&ogout", ID_LOGOUT)}),
                             menu::Item("&Reload data from OMC", ID_RELOAD, MF_GRAYED)}),
    },
}};

// The untitled outer popup is only a container: loaded as a whole the menu has one entry, and
// GetSubMenu(0) gives the four that are shown, the separator included.
const MenuTemplateRegistration contextMenu{{
    IDR_CONTEXT_MENU,
    {
        menu::Popup("", {menu::Item("Modify GU Configuration", ID_MODIFY), menu::Item("Remo&ve GU", ID_REMOVE),
                         menu::Separator(), menu::Item("&Reconnect GU", ID_RECONNECT)}),
    },
}};

// The separator takes an index like a button, so Reconnect is 0, Login is 2, Logout is 3 and the
// button count is 4.
const ToolBarTemplateRegistration toolBar{
    {IDR_TOOLBAR,
     32,
     32,
     {{ID_RECONNECT, "Reconnect GU"}, {ID_SEPARATOR, nullptr}, {ID_LOGIN, "Login"}, {ID_LOGOUT, "Logout"}}}};

// Pane 2 has id 0 here and receives its real id through SetPaneInfo in OnInitDialog.
const UINT kIndicators[] = {ID_SEPARATOR, ID_CONNECTION_PANE, 0, ID_RESOURCES_PANE};

// A main window in the shape the system builds it: the bars are made in OnInitDialog.
class CFramedDlg : public CDialog {
public:
    explicit CFramedDlg(bool withBars) : CDialog(IDD_FRAMED), m_withBars(withBars) {}

    // Ids in order of arrival, duplicates included. Tests compare the whole list, its last entry
    // or its size.
    std::vector<UINT> commands;
    CMenu m_menu;
    CToolBar m_toolBar;
    CStatusBar m_statusBar;

    // The order matters: the toolbar must exist before its buttons are loaded, and the panes
    // before their widths and texts are set. RepositionBars comes last, when there is a full set
    // of bars to lay out.
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        if (!m_withBars)
            return TRUE;
        DWORD barStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS;
        // EXPECT is used because a failing ASSERT returns without a value, which does not compile
        // in a function returning BOOL.
        EXPECT_TRUE(m_toolBar.CreateEx(this, TBSTYLE_FLAT, barStyle));
        EXPECT_TRUE(m_toolBar.LoadToolBar(IDR_TOOLBAR));
        EXPECT_TRUE(m_menu.LoadMenu(IDR_MAIN_MENU));
        EXPECT_TRUE(SetMenu(&m_menu));
        m_menu.Detach();  // the window keeps the menu
        EXPECT_TRUE(m_statusBar.Create(this));
        // The count must follow the length of kIndicators.
        EXPECT_TRUE(m_statusBar.SetIndicators(kIndicators, 4));
        // For the stretching pane 120 is a lower bound, while the other widths are exact. The
        // status bar test relies on both.
        m_statusBar.SetPaneInfo(0, 0, SBPS_STRETCH, 120);
        m_statusBar.SetPaneInfo(1, ID_CONNECTION_PANE, SBPS_NORMAL, 145);
        m_statusBar.SetPaneInfo(2, 32876, SBPS_NORMAL, 135);
        m_statusBar.SetPaneInfo(3, ID_RESOURCES_PANE, SBPS_NORMAL, 180);
        m_statusBar.SetPaneText(0, "Application is running");
        m_statusBar.SetPaneText(1, "Disconnected from OMC");
        RepositionBars(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, 0);
        return TRUE;
    }

protected:
    // The range entry in the message map passes the id along, so one handler serves menu and
    // toolbar commands alike.
    void OnCommandId(UINT id) { commands.push_back(id); }

    DECLARE_MESSAGE_MAP()

private:
    bool m_withBars;
};

BEGIN_MESSAGE_MAP(CFramedDlg, CDialog)
ON_COMMAND_RANGE(30000, 45000, OnCommandId)
END_MESSAGE_MAP()

// Where things are, in the dialog's client coordinates.
struct Geometry {
    RECT client;
    std::map<int, RECT> controls;
    // A rectangle given in dialog units, after conversion to pixels.
    RECT mapped;
    // A client point after a trip to screen coordinates and back, which should leave it unchanged.
    POINT roundTrip;
};

// Needs a created window. Control rectangles are read in screen coordinates and converted to
// client ones, so two dialogs at different places on the screen can be compared directly.
Geometry Measure(CFramedDlg& dlg)
{
    Geometry g;
    dlg.GetClientRect(&g.client);
    for (int id : {IDC_GROUP, IDC_LIST_LABEL, IDC_OBJECTS, IDC_CLOSE}) {
        RECT rect;
        dlg.GetDlgItem(id)->GetWindowRect(&rect);
        dlg.ScreenToClient(&rect);
        g.controls[id] = rect;
    }
    // These are the edges of the group box in the template: 7 + 386 = 393 and 7 + 40 = 47.
    g.mapped = RECT{7, 7, 393, 47};
    dlg.MapDialogRect(&g.mapped);
    POINT point{10, 20};
    dlg.ClientToScreen(&point);
    dlg.ScreenToClient(&point);
    g.roundTrip = point;
    return g;
}

// A mismatch prints both rectangles and lets the test go on, so one run can show several
// differences.
void ExpectSameRect(const RECT& a, const RECT& b, const char* what)
{
    EXPECT_TRUE(a == b) << what << ": " << a.left << "," << a.top << "," << a.right << "," << a.bottom << " vs "
                        << b.left << "," << b.top << "," << b.right << "," << b.bottom;
}

// findChildren searches recursively, which reaches items in nested popups. The isValid check
// matters because an action without data would convert to 0 and match a search for id 0. Returns
// null when nothing matches.
QAction* MenuAction(CWnd& window, UINT id)
{
    for (QAction* action : window.GetWidget()->findChildren<QAction*>())
        if (action->data().isValid() && action->data().toUInt() == id)
            return action;
    return nullptr;
}

// Relies on the bar's child widgets standing in the same order as its buttons, separators
// included. Children that are not widgets, such as a layout, are skipped so they don't shift the
// index. An unknown id gives a negative index and so null, as does an item that is not a
// QToolButton.
QToolButton* ToolButton(CToolBar& bar, UINT id)
{
    int index = bar.CommandToIndex(id);
    std::vector<QWidget*> items;
    for (QObject* child : bar.GetWidget()->children())
        if (auto* widget = qobject_cast<QWidget*>(child))
            items.push_back(widget);
    return index >= 0 && static_cast<size_t>(index) < items.size() ? qobject_cast<QToolButton*>(items[index]) : nullptr;
}

}  // namespace

// Both dialogs come from the same template and differ only in their bars, so a difference in
// client measurements can be put down to the bars.
TEST(Frame, BarsLeaveClientCoordinatesAndControlPositionsAsWithoutThem)
{
    CFramedDlg plain(false);
    CFramedDlg framed(true);
    ASSERT_TRUE(plain.Create(IDD_FRAMED));
    ASSERT_TRUE(framed.Create(IDD_FRAMED));
    plain.ShowWindow(SW_SHOW);
    framed.ShowWindow(SW_SHOW);
    // Showing a window leaves events queued, and they are handled before anything is measured.
    PumpEvents();

    Geometry a = Measure(plain);
    Geometry b = Measure(framed);
    ExpectSameRect(a.client, b.client, "client rectangle");
    for (const auto& [id, rect] : a.controls) {
        SCOPED_TRACE(id);
        ExpectSameRect(rect, b.controls[id], "control");
    }
    ExpectSameRect(a.mapped, b.mapped, "MapDialogRect");
    EXPECT_EQ(b.roundTrip.x, 10);
    EXPECT_EQ(b.roundTrip.y, 20);

    // The client area starts under the menu bar and the toolbar and ends above the status bar.
    RECT window;
    framed.GetWindowRect(&window);
    POINT origin{0, 0};
    framed.ClientToScreen(&origin);
    RECT toolBarRect;
    framed.m_toolBar.GetWindowRect(&toolBarRect);
    RECT statusRect;
    framed.m_statusBar.GetWindowRect(&statusRect);
    EXPECT_GT(origin.y, window.top + 20);
    // The bottom of a RECT is exclusive, so equality means the toolbar touches the client area
    // with neither gap nor overlap. The same holds for the status bar below.
    EXPECT_EQ(toolBarRect.bottom, origin.y);
    EXPECT_EQ(statusRect.top, origin.y + b.client.bottom);
    RECT plainWindow;
    plain.GetWindowRect(&plainWindow);
    POINT plainOrigin{0, 0};
    plain.ClientToScreen(&plainOrigin);
    // Subtracting the plain window's offset removes the caption and border. For example, origins
    // 90 and 30 below their window tops give 60 for menu and toolbar; with a status bar of 20 the
    // framed window must be 80 taller.
    int barsAbove = (origin.y - window.top) - (plainOrigin.y - plainWindow.top);
    EXPECT_EQ(window.bottom - window.top - (plainWindow.bottom - plainWindow.top),
              barsAbove + (statusRect.bottom - statusRect.top))
        << "the window grew by its bars";

    // A control created at run time lands in the client area too.
    CWnd extra;
    ASSERT_TRUE(extra.Create(WC_BUTTON, "Extra", WS_CHILD | WS_VISIBLE, RECT{10, 60, 90, 80}, &framed, 9220));
    RECT extraRect;
    extra.GetWindowRect(&extraRect);
    framed.ScreenToClient(&extraRect);
    ExpectSameRect(extraRect, RECT{10, 60, 90, 80}, "created control");
    // The lookup must return the very object created here, not another wrapper for the same
    // window.
    EXPECT_EQ(framed.GetDlgItem(9220), &extra);
    EXPECT_EQ(framed.GetDlgItem(AFX_IDW_STATUS_BAR), &framed.m_statusBar);

    // The frame places its bars: moving one by hand changes nothing.
    framed.m_statusBar.MoveWindow(0, 0, 50, 10);
    RECT statusAfter;
    framed.m_statusBar.GetWindowRect(&statusAfter);
    ExpectSameRect(statusAfter, statusRect, "status bar moved by hand");

    // Moving the framed window to a new size keeps the bars outside the client area.
    framed.MoveWindow(window.left, window.top, window.right - window.left + 40, window.bottom - window.top + 30);
    RECT grown;
    framed.GetClientRect(&grown);
    // The bars keep their heights, so the extra 40 by 30 pixels go wholly to the client area.
    EXPECT_EQ(grown.right, b.client.right + 40);
    EXPECT_EQ(grown.bottom, b.client.bottom + 30);
    // The earlier rectangle dates from before the resize. origin can still be used because the
    // window's top left corner was passed unchanged.
    framed.m_statusBar.GetWindowRect(&statusRect);
    EXPECT_EQ(statusRect.top, origin.y + grown.bottom) << "the status bar stays under the client area";
    EXPECT_EQ(statusRect.right - statusRect.left, grown.right);

    std::string path = SaveScreenshot(framed, "framed_dialog");
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(path)));
    plain.DestroyWindow();
    framed.DestroyWindow();
}

TEST(Frame, MenuAndToolbarClicksReachTheOwnersCommandHandlers)
{
    CFramedDlg dlg(true);
    ASSERT_TRUE(dlg.Create(IDD_FRAMED));
    dlg.ShowWindow(SW_SHOW);
    PumpEvents();
    CMenu* menu = dlg.GetMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetMenuItemCount(), 2u);
    // The path is the second top popup, its nested popup, then that popup's second item.
    EXPECT_EQ(menu->GetSubMenu(1)->GetSubMenu(0)->GetMenuItemID(1), ID_LOGOUT);
    EXPECT_EQ(menu->GetSubMenu(0)->GetMenuItemID(1), 0u) << "a separator";
    EXPECT_EQ(menu->GetMenuItemID(0), MENU_ITEM_NOT_FOUND) << "a popup";

    // Menu item by the menu bar.
    QAction* logger = MenuAction(dlg, ID_OPEN_LOGGER);
    ASSERT_NE(logger, nullptr);
    logger->trigger();
    // The command from a menu item is awaited through the event loop, as it need not have arrived
    // when trigger returns.
    EXPECT_TRUE(PumpUntil([&]() { return dlg.commands.size() == 1; }));
    EXPECT_EQ(dlg.commands, (std::vector<UINT>{ID_OPEN_LOGGER}));

    // States set by command, through nested popups, show in the bar.
    EXPECT_EQ(menu->EnableMenuItem(ID_LOGIN, MF_BYCOMMAND | MF_DISABLED | MF_GRAYED), MF_ENABLED);
    // EnableMenuItem and CheckMenuItem return the state before the call, so the template's greyed
    // state comes back here although the item is now enabled.
    EXPECT_EQ(menu->EnableMenuItem(ID_RELOAD, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(menu->CheckMenuItem(ID_PRINT_DATE, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(menu->GetMenuState(ID_LOGIN, MF_BYCOMMAND), MF_DISABLED | MF_GRAYED);
    EXPECT_EQ(menu->GetMenuState(ID_PRINT_DATE, MF_BYCOMMAND), MF_CHECKED);
    EXPECT_EQ(menu->GetMenuState(9999, MF_BYCOMMAND), MENU_ITEM_NOT_FOUND);
    // MF_BYCOMMAND is zero, so leaving it out still searches by command id.
    EXPECT_EQ(menu->EnableMenuItem(9999, MF_GRAYED), MENU_ITEM_NOT_FOUND);
    // Pumped before the actions are read, so that the new states have reached the menu bar.
    PumpEvents();
    ASSERT_NE(MenuAction(dlg, ID_LOGIN), nullptr);
    EXPECT_FALSE(MenuAction(dlg, ID_LOGIN)->isEnabled());
    EXPECT_TRUE(MenuAction(dlg, ID_RELOAD)->isEnabled());
    EXPECT_TRUE(MenuAction(dlg, ID_PRINT_DATE)->isChecked());

    // Toolbar buttons: a click sends the command; a disabled or hidden one does nothing.
    ASSERT_EQ(dlg.m_toolBar.GetToolBarCtrl().GetButtonCount(), 4);
    QToolButton* reconnect = ToolButton(dlg.m_toolBar, ID_RECONNECT);
    ASSERT_NE(reconnect, nullptr);
    EXPECT_EQ(reconnect->toolTip().toStdString(), "Reconnect GU");
    reconnect->click();
    // Checked without pumping: a toolbar click must deliver its command before it returns. The
    // logger command is still first in the list, hence back().
    EXPECT_EQ(dlg.commands.back(), ID_RECONNECT);
    CToolBarCtrl& buttons = dlg.m_toolBar.GetToolBarCtrl();
    // Unlike the menu calls, the result here says whether the button was found, not what its state
    // was.
    EXPECT_TRUE(buttons.EnableButton(ID_LOGIN, FALSE));
    EXPECT_TRUE(buttons.HideButton(ID_LOGOUT, TRUE));
    EXPECT_FALSE(buttons.EnableButton(9999, FALSE));
    EXPECT_FALSE(buttons.IsButtonEnabled(ID_LOGIN));
    EXPECT_TRUE(buttons.IsButtonHidden(ID_LOGOUT));
    size_t before = dlg.commands.size();
    ToolButton(dlg.m_toolBar, ID_LOGIN)->click();
    EXPECT_EQ(dlg.commands.size(), before);

    // Removing the menu gives its height back to nobody but the window: the client area stays.
    RECT clientBefore;
    dlg.GetClientRect(&clientBefore);
    EXPECT_TRUE(dlg.SetMenu(nullptr));
    EXPECT_EQ(dlg.GetMenu(), nullptr);
    RECT clientAfter;
    dlg.GetClientRect(&clientAfter);
    ExpectSameRect(clientBefore, clientAfter, "client after the menu is removed");
    dlg.DestroyWindow();
}

// A chooser callback stands in for the user, so no popup has to be clicked. It reports a chosen
// id, and 0 means the menu was dismissed.
TEST(Frame, ContextMenuPostsTheChosenEnabledItemToItsOwner)
{
    CFramedDlg dlg(false);
    ASSERT_TRUE(dlg.Create(IDD_FRAMED));
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDR_CONTEXT_MENU));
    CMenu* popup = menu.GetSubMenu(0);
    ASSERT_NE(popup, nullptr);
    popup->EnableMenuItem(ID_MODIFY, MF_BYCOMMAND | MF_DISABLED | MF_GRAYED);

    // One choice with its tracking flags, the expected return value and the commands the owner
    // should receive.
    struct Case {
        UINT chosen;
        UINT flags;
        BOOL returned;
        std::vector<UINT> commands;
    };
    // Without TPM_RETURNCMD the call returns TRUE even for a greyed or dismissed choice, and an
    // enabled one goes to the owner as a command. With it the id itself is returned, 0 for a
    // greyed item, and the owner receives nothing.
    const Case cases[] = {
        {ID_REMOVE, TPM_RIGHTBUTTON, TRUE, {ID_REMOVE}},
        {ID_MODIFY, TPM_RIGHTBUTTON, TRUE, {}},  // greyed: nothing happens
        {0, TPM_RIGHTBUTTON, TRUE, {}},          // dismissed
        {ID_RECONNECT, TPM_RETURNCMD, static_cast<BOOL>(ID_RECONNECT), {}},
        {ID_MODIFY, TPM_RETURNCMD, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        std::vector<POINT> shownAt;
        PopupMenuChooser previous = SetPopupMenuChooser([&](const CMenu& shown, int x, int y) {
            EXPECT_EQ(shown.GetMenuItemCount(), 4u);
            shownAt.push_back(POINT{x, y});
            return c.chosen;
        });
        dlg.commands.clear();
        EXPECT_EQ(popup->TrackPopupMenu(c.flags, 120, 80, &dlg), c.returned);
        // The command is posted, so it reaches the list only once events are pumped.
        PumpEvents();
        // The callback refers to locals of this loop pass, so it is replaced before the ASSERT
        // below can leave the test.
        SetPopupMenuChooser(previous);
        EXPECT_EQ(dlg.commands, c.commands);
        ASSERT_EQ(shownAt.size(), 1u);
        EXPECT_EQ(shownAt[0].x, 120);
        EXPECT_EQ(shownAt[0].y, 80);
    }
    dlg.DestroyWindow();
}

TEST(Frame, StatusBarPanesHaveTheirIdsTextsAndWidths)
{
    CFramedDlg dlg(true);
    ASSERT_TRUE(dlg.Create(IDD_FRAMED));
    dlg.ShowWindow(SW_SHOW);
    PumpEvents();
    CStatusBar& bar = dlg.m_statusBar;
    EXPECT_EQ(bar.GetCount(), 4);
    EXPECT_EQ(bar.CommandToIndex(ID_RESOURCES_PANE), 3);
    EXPECT_EQ(bar.CommandToIndex(12345), -1);
    EXPECT_EQ(bar.GetPaneText(1), "Disconnected from OMC");
    EXPECT_TRUE(bar.SetPaneText(3, "Total resources number 12"));
    EXPECT_EQ(bar.GetPaneText(3), "Total resources number 12");
    EXPECT_FALSE(bar.SetPaneText(4, "no such pane"));
    UINT id = 0;
    UINT style = 0;
    int width = 0;
    // This id was set by SetPaneInfo, replacing the 0 from kIndicators.
    bar.GetPaneInfo(2, id, style, width);
    EXPECT_EQ(id, 32876u);
    EXPECT_EQ(width, 135);

    RECT panes[4];
    for (int i = 0; i < 4; ++i)
        bar.GetItemRect(i, &panes[i]);
    EXPECT_EQ(panes[1].right - panes[1].left, 145);
    EXPECT_EQ(panes[3].right - panes[3].left, 180);
    EXPECT_GE(panes[0].right - panes[0].left, 120);
    RECT barClient;
    bar.GetClientRect(&barClient);
    EXPECT_LE(panes[3].right, barClient.right);
    // Up to ten pixels may remain to the right of the last pane.
    EXPECT_GT(panes[3].right, barClient.right - 10) << "the stretching pane takes the rest";
    // For whole pixels this means right <= left, so the two panes may touch but not overlap.
    EXPECT_LT(panes[0].right, panes[1].left + 1);
    dlg.DestroyWindow();
}

TEST(Frame, TemplateMenuIsShownAndCanBeReplaced)
{
    // This is a copy, so the new id and menu leave the registered template as it was for the other
    // tests.
    DialogTemplate withMenu = *FindDialogTemplate(IDD_FRAMED);
    withMenu.id = IDD_WITH_MENU;
    withMenu.menu = IDR_MAIN_MENU;
    RegisterDialogTemplate(withMenu);

    CFramedDlg plain(false);
    // A bare CDialog is enough, because the menu comes from the template and not from
    // OnInitDialog.
    CDialog dlg(IDD_WITH_MENU);
    ASSERT_TRUE(plain.Create(IDD_FRAMED));
    ASSERT_TRUE(dlg.Create(IDD_WITH_MENU));
    CMenu* templateMenu = dlg.GetMenu();
    ASSERT_NE(templateMenu, nullptr);
    EXPECT_EQ(templateMenu->GetMenuItemCount(), 2u);
    RECT a;
    RECT b;
    plain.GetClientRect(&a);
    dlg.GetClientRect(&b);
    ExpectSameRect(a, b, "client rectangle");
    plain.GetDlgItem(IDC_CLOSE)->GetWindowRect(&a);
    plain.ScreenToClient(&a);
    dlg.GetDlgItem(IDC_CLOSE)->GetWindowRect(&b);
    dlg.ScreenToClient(&b);
    ExpectSameRect(a, b, "control");

    CMenu replacement;
    ASSERT_TRUE(replacement.LoadMenu(IDR_CONTEXT_MENU));
    EXPECT_TRUE(dlg.SetMenu(&replacement));
    // Detached after SetMenu succeeds, so that the local object does not keep hold of the menu the
    // window now uses.
    replacement.Detach();
    ASSERT_NE(dlg.GetMenu(), nullptr);
    EXPECT_EQ(dlg.GetMenu()->GetMenuItemCount(), 1u);
    EXPECT_EQ(dlg.GetMenu()->GetMenuState(ID_REMOVE, MF_BYCOMMAND), MF_ENABLED);
    EXPECT_EQ(templateMenu->GetMenuItemCount(), 2u) << "the old pointer still names the template's menu";
    // Replacing a menu does not destroy the old one, so it is destroyed here. The check that
    // follows shows that the window's current menu is a separate one.
    templateMenu->DestroyMenu();
    EXPECT_EQ(dlg.GetMenu()->GetMenuItemCount(), 1u);
    plain.DestroyWindow();
    dlg.DestroyWindow();
}
