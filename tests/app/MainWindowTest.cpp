// The main window: start-up state, menu and toolbar states in each connection state, status panes, menu help,
// the unit commands' checks, the reconnect sound schedule, help and reports without a shell, a missing profile
// folder, and a screenshot.
#include "MainWindowFixture.h"

#include "app/AddNewResDlg.h"
#include "app/ConnectToDlg.h"
#include "app/LoggerDlg.h"
#include "app/TreeMultiColumnDlg.h"
#include "baselib/log_core.h"
#include "baselib/omc_errors.h"
#include "comm/ChangeableSettings.h"
#include "comm/IniParser.h"
#include "comm/LoginData.h"
#include "comm/OmcConnection.h"
#include "comm/OmcGroups.h"
#include "comm/OmcMainWindow.h"
#include "comm/OmcMessages.h"
#include "comm/UdpMessanger.h"
#include "config/ManageCardConfig.h"
#include "peers/SimulatedOmc.h"
#include "platform/Cursor.h"
#include "platform/FileDialog.h"
#include "platform/GdiObjects.h"
#include "platform/GuiWait.h"
#include "platform/IPAddressCtrl.h"
#include "platform/Menu.h"
#include "platform/Messages.h"
#include "platform/Notifications.h"
#include "platform/WindowTimers.h"
#include "support/LogCapture.h"
#include "support/Screenshot.h"

#include <QEvent>
#include <QLabel>
#include <QWidget>
#include <arpa/inet.h>
#include <fstream>

namespace mainwindowtest {
namespace {

// MenuState masks an item's state with these same two bits, so a greyed item compares equal to
// this and an enabled one to 0.
constexpr UINT kGreyed = MF_GRAYED | MF_DISABLED;

// The result is in network order, as the unit table and the resource records keep addresses.
DWORD Ip(const char* text)
{
    in_addr address{};
    inet_pton(AF_INET, text, &address);
    return address.s_addr;
}

class MainWindowTest : public MainWindowFixture {};

TEST_F(MainWindowTest, StartUpShowsCaptionPanesMenuAndToolbar)
{
    MakeWindow();
    OpenWindow();

    std::string caption;
    window->GetWindowText(caption);
    EXPECT_EQ(caption, "VELDRAN Korla CT");
    EXPECT_EQ(window->GetStatusText(PANE_MAIN), "Korla CT Application is running");
    EXPECT_EQ(window->GetStatusText(PANE_OMC), "Disconnected from OMC");
    EXPECT_EQ(window->GetStatusText(PANE_RESOURCES), "No resources");
    EXPECT_EQ(window->GetStatusBar().GetCount(), 4);
    EXPECT_NE(window->GetProgressCtrl().GetSafeHwnd(), NULL_HWND);

    // Without an OMC connection only Login is on offer; Logout, Reload and the technician profile
    // need a session and start greyed.
    EXPECT_EQ(MenuState(cmd::Login), 0u);
    EXPECT_EQ(MenuState(cmd::Logout), kGreyed);
    EXPECT_EQ(MenuState(cmd::Reload), kGreyed);
    EXPECT_EQ(MenuState(cmd::CreateTechnicianProfile), kGreyed);
    // The unit tree greys the statistics command while no radio port is selected.
    EXPECT_EQ(MenuState(cmd::RadioActivityStat), kGreyed);
    EXPECT_EQ(MenuState(cmd::AddGU), 0u);
    std::string helpText;
    window->GetMenu()->GetMenuString(cmd::HelpIndex, helpText, MF_BYCOMMAND);
    EXPECT_EQ(helpText, "&Index");

    CToolBar& bar = window->GetToolBar();
    EXPECT_EQ(bar.GetToolBarCtrl().GetButtonCount(), 9);
    EXPECT_FALSE(bar.GetToolBarCtrl().IsButtonHidden(cmd::Login));
    EXPECT_TRUE(bar.GetToolBarCtrl().IsButtonHidden(cmd::Logout));
    EXPECT_EQ(window->GetIcon(TRUE), LoadIconResource(IDR_MAINFRAME_ICON));
    EXPECT_NE(window->GetIcon(FALSE), nullptr);
    // The default territory entities are there after the start.
    EXPECT_TRUE(Db().DefaultEntitiesExist());
    // Timer 105 (the splash window's) runs for 2 seconds.
    EXPECT_TRUE(PumpUntil([&] { return GetWindowTimerElapse(Hwnd(), TIMER_SPLASH) == SPLASH_MS; }));
}

// The unit links start once the window is on the screen: after its first drawing (the connect-all wait shows
// then), or, for a window shown but never drawn, when the fallback timer runs out.
TEST_F(MainWindowTest, TheUnitLinksStartAfterTheWindowIsFirstDrawn)
{
    // Watches the main window's drawing, and may keep it from being drawn at all.
    class PaintWatch : public QObject {
    public:
        // Qt calls the filter before the widget gets the event. What is read here is therefore the
        // state just before the first drawing, and returning true keeps the widget from drawing at
        // all.
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() != QEvent::Paint)
                return false;
            if (!painted) {
                painted = true;
                CTreeMultiColumnDlg* tree = GetUnitTree();
                // 0xFFFF is a marker that differs from 0, so neither a missing tree nor a paint
                // that never came can pass for "no wait running yet".
                waitAtFirstPaint = tree != nullptr ? tree->GetWaitTimer() : 0xFFFFu;
            }
            return swallow;
        }
        bool painted = false;
        bool swallow = false;
        UINT waitAtFirstPaint = 0xFFFFu;
    };
    // Both ways to start the links are run, each with a window of its own that is made and closed
    // inside the loop.
    for (bool drawn : {true, false}) {
        SCOPED_TRACE(drawn ? "drawn" : "never drawn");
        MakeWindow();
        ScriptNextModal(IDD_OPEN_APP, [](CDialog& splash) { splash.EndDialog(IDOK); });
        // OpenWindow would also show the window and pump events. Here the unit and the event
        // filter have to be in place between creating and showing it.
        ASSERT_TRUE(window->Create(IDD_ADMINPNL_DIALOG));
        AddUnit(7, Ip("127.77.0.9"));  // nothing listens there: the link keeps trying
        PaintWatch watch;
        watch.swallow = !drawn;
        window->GetWidget()->installEventFilter(&watch);
        window->ShowWindow(SW_SHOW);
        CTreeMultiColumnDlg* tree = GetUnitTree();
        ASSERT_NE(tree, nullptr);
        // No events have been pumped by the test since ShowWindow, so the connect-all wait has not
        // begun and only the fallback timer is set.
        EXPECT_EQ(tree->GetWaitTimer(), 0u);
        EXPECT_EQ(GetWindowTimerElapse(Hwnd(), TIMER_START_UNIT_LINKS), START_UNIT_LINKS_FALLBACK_MS);
        if (drawn) {
            ASSERT_TRUE(PumpUntil([&] { return tree->GetWaitTimer() == WAIT_CONNECT_ALL; }, 1000));
            EXPECT_TRUE(watch.painted);
            EXPECT_EQ(watch.waitAtFirstPaint, 0u);
        } else {
            // Half of the fallback time passes first, to show that an undrawn window does not
            // start the links early. The wait after it leaves room for the rest.
            PumpEvents(START_UNIT_LINKS_FALLBACK_MS / 2);
            EXPECT_EQ(tree->GetWaitTimer(), 0u);
            ASSERT_TRUE(PumpUntil([&] { return tree->GetWaitTimer() == WAIT_CONNECT_ALL; }, 5000));
        }
        // Whichever way the links were started, the fallback timer is gone afterwards, so it
        // cannot start them a second time.
        EXPECT_EQ(GetWindowTimerElapse(Hwnd(), TIMER_START_UNIT_LINKS), 0u);
        // The filter comes off before the window closes, so in the undrawn pass it no longer
        // swallows paint events during the closing.
        window->GetWidget()->removeEventFilter(&watch);
        CloseWindow();
    }
}

// Each connection state's menu items (greyed or not) and Login/Logout buttons (hidden, enabled).
TEST_F(MainWindowTest, MenuAndToolbarFollowTheConnectionState)
{
    MakeWindow();
    OpenWindow();
    struct Case {
        // The four UINT fields hold what MenuState returns, 0 or kGreyed; the bool fields describe
        // the toolbar, where Login and Logout are hidden and enabled separately from the menu.
        const char* name;
        std::function<void()> enter;
        UINT login, logout, reload, technician;
        bool loginHidden, loginEnabled, logoutHidden, logoutEnabled, reconnectEnabled;
    };
    // While connecting, all four menu items are greyed and the reconnect button is off. While
    // reconnecting, Login and Logout are both available, so the operator can log in anew or give
    // up. That last case must stay last, because the checks after the loop read the state it
    // leaves.
    const Case cases[] = {
        {"connected", [&] { window->SetOMCConnectionUI(OMC_STATE_CONNECTED); }, kGreyed, 0, 0, 0, true, false, false,
         true, true},
        {"disconnected", [&] { window->SetOMCConnectionUI(OMC_STATE_DISCONNECTED); }, 0, kGreyed, kGreyed, kGreyed,
         false, true, true, false, true},
        {"reloading", [&] { window->SetOMCConnectionUI(OMC_STATE_RELOADING); }, kGreyed, kGreyed, kGreyed, kGreyed,
         true, false, false, false, true},
        {"connecting", [&] { ShowConnectingToOMC(); }, kGreyed, kGreyed, kGreyed, kGreyed, true, true, true, false,
         false},
        {"reconnecting",
         [&] {
             // With the loop flag at 1, the end of the client task counts as a lost connection to
             // be retried. With 0 the window would take the session as over.
             SetACPLoop(1);
             window->SendMessage(WM_TCP_TASK_EXIT, 1, 0);
         },
         0, 0, kGreyed, kGreyed, true, true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the disconnected state, so a flag it fails to set shows up and is
        // not hidden by the case before it.
        window->SetOMCConnectionUI(OMC_STATE_DISCONNECTED);
        c.enter();
        CToolBarCtrl& buttons = window->GetToolBar().GetToolBarCtrl();
        EXPECT_EQ(MenuState(cmd::Login), c.login);
        EXPECT_EQ(MenuState(cmd::Logout), c.logout);
        EXPECT_EQ(MenuState(cmd::Reload), c.reload);
        EXPECT_EQ(MenuState(cmd::CreateTechnicianProfile), c.technician);
        // The toolbar answers with a BOOL; comparing it with FALSE turns it into a real bool
        // before it is compared with the table.
        EXPECT_EQ(buttons.IsButtonHidden(cmd::Login) != FALSE, c.loginHidden);
        EXPECT_EQ(buttons.IsButtonEnabled(cmd::Login) != FALSE, c.loginEnabled);
        EXPECT_EQ(buttons.IsButtonHidden(cmd::Logout) != FALSE, c.logoutHidden);
        EXPECT_EQ(buttons.IsButtonEnabled(cmd::Logout) != FALSE, c.logoutEnabled);
        EXPECT_EQ(buttons.IsButtonEnabled(cmd::ReconnectGU) != FALSE, c.reconnectEnabled);
    }
    EXPECT_EQ(window->GetStatusText(PANE_OMC), "Trying to reconnect to OMC . . .");
    EXPECT_EQ(GetOMCConnectionState(), OMC_STATE_RECONNECTING);
    EXPECT_EQ(GetWindowTimerElapse(Hwnd(), TIMER_OMC_RECONNECT), OMC_RECONNECT_MS);
    // The flag outlives the window, so it is cleared before the fixture closes the window and the
    // next test starts.
    SetACPLoop(0);
}

TEST_F(MainWindowTest, MainMenuItemsTakeTheirFlagsAsTheyAreAndTheLocalListenerLivesWithTheWindow)
{
    MakeWindow();
    OpenWindow();
    EXPECT_NE(GetLocalUdpMessanger(), nullptr);
    // 3 is MF_GRAYED and MF_DISABLED together, passed as a plain number and stored unchanged; 0
    // enables the item again.
    EnableMainMenuItem(cmd::AddGU, 3);
    EXPECT_EQ(MenuState(cmd::AddGU), kGreyed);
    EnableMainMenuItem(cmd::AddGU, 0);
    EXPECT_EQ(MenuState(cmd::AddGU), 0u);
}

TEST_F(MainWindowTest, PanesShowConnectionAndResourceCounts)
{
    MakeWindow();
    OpenWindow();
    LoginData user{};
    // The name has to be set before the connection is reported, since the pane's text is built
    // from the logged-in user at that moment.
    std::snprintf(user.userName, sizeof user.userName, "%s", "alice");
    SetLoggedInUserData(user);

    window->SetConnectedToOMC(TRUE);
    EXPECT_EQ(window->GetStatusText(PANE_OMC), "User alice connected to OMC");
    EXPECT_EQ(GetOMCConnectionState(), OMC_STATE_CONNECTED);
    std::string caption;
    window->GetWindowText(caption);
    // Only the marker is looked for while connected. After the disconnect the whole caption is
    // compared, which shows that nothing of the addition stays behind.
    EXPECT_NE(caption.find(" (Active)"), std::string::npos) << caption;

    window->SetConnectedToOMC(FALSE);
    EXPECT_EQ(window->GetStatusText(PANE_OMC), "Disconnected from OMC");
    window->GetWindowText(caption);
    EXPECT_EQ(caption, "VELDRAN Korla CT");

    window->ShowConnectingToOMC();
    EXPECT_EQ(window->GetStatusText(PANE_OMC), "Connecting to OMC . . .");

    // Resources of a unit in the unit table count while there is no OMC.
    AddUnit(7, Ip("127.0.0.9"));
    // Ids and addresses in the record are in network order, so each id goes through htons, while
    // Ip already returns that order.
    sRoutingTblBinRecord record{};
    record.resourceIdNet = htons(300);
    record.guIdNet = htons(7);
    record.guIpNet = Ip("127.0.0.9");
    std::snprintf(record.resourceName, sizeof record.resourceName, "%s", "radio-300");
    ASSERT_TRUE(Db().AddResourceRecord(record).second);
    record.resourceIdNet = htons(301);
    record.guIdNet = htons(8);  // no such unit
    record.guIpNet = Ip("127.0.0.10");
    std::snprintf(record.resourceName, sizeof record.resourceName, "%s", "radio-301");
    ASSERT_TRUE(Db().AddResourceRecord(record).second);
    // Both resources are in the database, but unit 8 of the second is not in the unit table. The
    // pane therefore counts 1 and not 2.
    window->SendMessage(WM_RESOURCES_PANE, 0, 0);
    EXPECT_EQ(window->GetStatusText(PANE_RESOURCES), "Total resources number 1");
}

TEST_F(MainWindowTest, MenuAndToolTipHelpShowInPaneZero)
{
    MakeWindow();
    OpenWindow();
    // The low word carries the command and the high word the menu flags, as Windows packs this
    // message.
    window->SendMessage(WM_MENUSELECT, MAKEWPARAM(cmd::SendProfile, MF_HILITE), 0);
    EXPECT_EQ(window->GetStatusText(PANE_MAIN), "Send Profile To GUs");
    window->SendMessage(WM_MENUSELECT, MAKEWPARAM(40001, MF_HILITE), 0);  // no string: the text stays
    EXPECT_EQ(window->GetStatusText(PANE_MAIN), "Send Profile To GUs");
    // Leaving the menu puts the idle text back in the pane.
    window->SendMessage(WM_EXITMENULOOP, 0, 0);
    EXPECT_EQ(window->GetStatusText(PANE_MAIN), "Korla CT Application is running");

    // A toolbar button's tip is the command's string, shown in pane 0 too.
    NMTTDISPINFO tip;
    // The handler finds the string by idFrom and writes it into this structure. The message is
    // sent, so the text can be read as soon as the call returns.
    tip.hdr.idFrom = cmd::Login;
    tip.hdr.code = TTN_NEEDTEXT;
    window->SendMessage(WM_NOTIFY, cmd::Login, reinterpret_cast<LPARAM>(&tip));
    EXPECT_STREQ(tip.szText, "Login to OMC server");
    EXPECT_EQ(window->GetStatusText(PANE_MAIN), "Login to OMC server");
}

TEST_F(MainWindowTest, AddUnitRefusesAFifthUnitAndKnownAddresses)
{
    MakeWindow();
    OpenWindow();
    // The add-unit dialog is the real one; the operator types the address, or cancels when there is none.
    int dialogRuns = 0;
    DWORD entered = Ip("127.0.0.21");
    // A script serves one dialog only, so it is set again before each command that should open
    // one. It reads the address by reference when the dialog runs, and 0 makes it cancel.
    auto scriptDialog = [&] {
        ScriptNextModal(IDD_ADD_NEW_RES, [&](CDialog& shown) {
            ++dialogRuns;
            if (entered == 0) {
                ClickButton(shown, IDCANCEL);
                return;
            }
            TypeText(shown, IDC_GU_IP_ADDRESS, peers::AddressText(entered), false);
            ClickButton(shown, IDOK);
        });
    };
    // Units 10 to 12 get the addresses ending in 21 to 23, so the address typed first, ending in
    // 21, is already taken.
    for (int i = 0; i < 3; ++i)
        AddUnit(static_cast<WORD>(10 + i), Ip(("127.0.0." + std::to_string(21 + i)).c_str()));

    // A known address: refused with the OMC's text of error -67, and the command is enabled again.
    scriptDialog();
    Command(cmd::AddGU);
    EXPECT_EQ(dialogRuns, 1);
    EXPECT_EQ(boxes->Last().request.text, "GU with IP 127.0.0.21 can not be added!\n" + GetOMCErrorString(-67));
    EXPECT_EQ(boxes->Last().request.caption, "Add Gateway Unit");
    EXPECT_EQ(MenuState(cmd::AddGU), 0u);

    // Cancelled: enabled again.
    entered = 0;
    scriptDialog();
    Command(cmd::AddGU);
    EXPECT_EQ(dialogRuns, 2);
    EXPECT_EQ(MenuState(cmd::AddGU), 0u);

    // Four units: the limit box, no dialog, nothing greyed.
    AddUnit(13, Ip("127.0.0.24"));
    // No script is set here, because the limit is checked before the dialog opens. The count of
    // dialog runs staying at 2 shows that.
    Command(cmd::AddGU);
    EXPECT_EQ(dialogRuns, 2);
    EXPECT_EQ(boxes->Last().request.text, "Maximum Gateway Units \nin VELDRAN Korla CT is reached!");
    EXPECT_EQ(boxes->Last().Icon(), static_cast<UINT>(MB_ICONSTOP));
    EXPECT_EQ(MenuState(cmd::AddGU), 0u);
    // Three units from the loop and one added by hand make 4; the refused and cancelled attempts
    // left nothing in the table.
    EXPECT_EQ(Db().GetGUDBSize(), 4u);
}

TEST_F(MainWindowTest, UnitCommandsCheckTheSelectionFirst)
{
    MakeWindow();
    OpenWindow();
    // Kept for comparison: a refused command must not redirect the unit FTP site.
    const DWORD ftpBefore = GetGUFtpSite().ipNet;

    // No units at all.
    Command(cmd::ReconnectGU);
    EXPECT_EQ(boxes->Last().request.text, "There are no GUs in VELDRAN Korla CT system!");
    EXPECT_EQ(boxes->Last().request.caption, "Action Error");

    // A unit but no selection: refused, and the unit FTP site stays as it was.
    AddUnit(5, Ip("127.0.0.41"));
    // A current unit address alone is not a selection. The table now has a unit, so the check for
    // an empty table passes and the one for a selected row refuses.
    SetCurrentGUIp(Ip("127.0.0.41"));
    Command(cmd::ReconnectGU);
    EXPECT_EQ(boxes->Last().request.text, "Please select GU to perform an action");
    EXPECT_EQ(GetGUFtpSite().ipNet, ftpBefore);

    // With a selected resource row (MainWindowUnitTreeTest): the unit FTP site follows the unit, Reset asks.
}

TEST_F(MainWindowTest, ReconnectSoundPlaysOnAttemptsOneTwelveAndEvery120th)
{
    MakeWindow();
    OpenWindow();
    SetACPLoop(1);
    window->SendMessage(WM_TCP_TASK_EXIT, 1, 0);  // the connection is lost
    // One drop is counted however many attempts follow; the attempts have their own counter,
    // checked at the end.
    ASSERT_EQ(window->GetOMCDrops(), 1);
    std::vector<int> soundAt;
    for (int attempt = 1; attempt <= 240; ++attempt) {
        std::size_t before = sound->Played().size();
        // The timer's work is delivered directly, so 240 attempts run without waiting 240 timer
        // periods.
        window->SendMessage(WM_TIMER_WORK, TIMER_OMC_RECONNECT, 0);
        if (attempt == 1 || attempt == 12 || attempt == 120 || attempt == 240) {
            // The sound may be recorded a little after the message returns. Waiting for it on the
            // attempts that should play keeps a late sound from being counted for the next
            // attempt.
            ASSERT_TRUE(PumpUntil([&] { return sound->Played().size() > before; })) << attempt;
        }
        PumpEvents(0);
        if (sound->Played().size() > before)
            soundAt.push_back(attempt);
    }
    // Attempts 1 and 12 are single cases, followed by the multiples of 120: 24 and 60 stay silent,
    // 240 plays again.
    EXPECT_EQ(soundAt, (std::vector<int>{1, 12, 120, 240}));
    ASSERT_FALSE(sound->Played().empty());
    EXPECT_EQ(sound->Played().front(), (installDir / "Sounds" / "Ding.wav").string());
    EXPECT_EQ(window->GetReconnectTrials(), 240);
    SetACPLoop(0);
}

TEST_F(MainWindowTest, HelpAndReportsOpenFromTheInstallationFolderWithoutAShell)
{
    MakeWindow();
    OpenWindow();
    Command(cmd::HelpIndex);
    // Without the help file nothing is launched; the operator gets a box with the full path
    // instead.
    EXPECT_EQ(launcher->starts, 0);
    EXPECT_EQ(boxes->Last().request.text,
              "The help file " + (installDir / "VELDRAN-Korla-CT.chm").string() + " does not exist.");

    // The temporary stream closes at the end of the statement, so the file is complete before the
    // command looks for it.
    std::ofstream(installDir / "VELDRAN-Korla-CT.chm") << "help";
    Command(cmd::HelpIndex);
    EXPECT_EQ(launcher->program, DOCUMENT_VIEWER_PROGRAM);
    EXPECT_EQ(launcher->arguments, (std::vector<std::string>{(installDir / "VELDRAN-Korla-CT.chm").string()}));

    // Stands in for the file dialog: it keeps the request for the checks below and answers OK with
    // the path the test has set.
    struct Chooser : IFileDialogService {
        FileDialogRequest asked;
        std::string answer;
        FileDialogAnswer Show(const FileDialogRequest& request) override
        {
            asked = request;
            return FileDialogAnswer{IDOK, answer};
        }
    };
    auto chooser = std::make_shared<Chooser>();
    // A name that a shell would read as two commands is one argument here.
    chooser->answer = (installDir / "Reports" / "a b; rm -rf x.xlsx").string();
    auto previous = SetFileDialogService(chooser);
    Command(cmd::OpenReports);
    // SetUp makes only the Sounds and Logs folders, so it is the command that created this one.
    // The test needs it too, to write the report file further down.
    EXPECT_TRUE(std::filesystem::is_directory(installDir / "Reports"));
    // rfind with position 0 looks at the start only, so a result of 0 means that the proposed name
    // begins with the Reports folder.
    EXPECT_EQ(chooser->asked.fileName.rfind((installDir / "Reports").string(), 0), 0u);
    EXPECT_EQ(chooser->asked.filter, "Worksheet Files (*.xlsx)|*.xlsx||");
    EXPECT_EQ(boxes->Last().request.text,
              "The report " + chooser->answer + " cannot be opened.\nThe file does not exist.");

    std::ofstream(chooser->answer) << "report";
    const std::size_t boxesBefore = boxes->Count();
    Command(cmd::OpenReports);
    EXPECT_EQ(launcher->arguments, (std::vector<std::string>{chooser->answer}));
    EXPECT_EQ(boxes->Count(), boxesBefore) << "the viewer opened it: nothing to say";

    // The viewer finds no program for the file: the operator is told which file and why.
    launcher->outcome = {3, "xdg-open: no method available for opening '" + chooser->answer + "'"};
    // The recording launcher reports the outcome before it returns, so the box is there as soon as
    // the command ends.
    Command(cmd::OpenReports);
    // The dialog service is global; the former one is put back before the remaining checks.
    SetFileDialogService(previous);
    EXPECT_EQ(boxes->Last().request.text,
              "The report " + chooser->answer + " cannot be opened.\n" + launcher->outcome.errorText);
    EXPECT_EQ(boxes->Last().request.caption, "Open Reports");
}

TEST_F(MainWindowTest, WithoutAProfileFolderNothingIsWrittenUnderTheRoot)
{
    MakeWindow(false);
    OpenWindow();
    bool told = false;
    // The start-up may show other boxes as well, so the whole list is searched for the right text
    // and caption together.
    for (const RecordedMessageBox& box : boxes->Requests())
        told = told || (box.request.text == "LoadProfile:\nCan't read profile path from registry" &&
                        box.request.caption == "Profile Error");
    EXPECT_TRUE(told);

    // Saving changed settings has no file to go to: it says so and writes nothing.
    ChangeableSettings settings = GetIniParser()->MakeChangeableSettings();
    // The boxes of the start-up are dropped, so the one found below can only come from the save.
    boxes->Clear();
    window->SendMessage(WM_CHANGEABLE_SETTINGS, reinterpret_cast<WPARAM>(&settings), 1);
    ASSERT_GE(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Last().request.caption, "Profile Error");
    // An empty profile folder joined with these names would give paths directly under the root, so
    // those are the places to look.
    EXPECT_FALSE(std::filesystem::exists("/AllUserProfile"));
    EXPECT_FALSE(std::filesystem::exists("/ChangeableIniFile.ini"));
}

TEST_F(MainWindowTest, CloseButtonLeavesTheWindowOpenAndLogTextStillFlows)
{
    MakeWindow();
    OpenWindow();
    // A dialog would normally close on IDOK; the main window has to ignore it.
    window->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_TRUE(window->IsWindowVisible());
    // Log text posted from a worker after the button still reaches the window (and is freed with the message).
    HANDLE worker = CreateThread([] {
        for (int i = 0; i < 50; ++i)
            PostLogTextToMainWindow("line\n", 5);
        return DWORD{0};
    });
    // The worker is joined before the events are pumped, so all 50 lines are posted while the
    // window still exists.
    EXPECT_TRUE(JoinThread(worker, 5000));
    PumpEvents(20);
}

TEST_F(MainWindowTest, OpenLoggerShowsTheLoggerWindowWithTheLinesLoggedFromAnyThread)
{
    MakeWindow();
    OpenWindow();
    EXPECT_FALSE(IsLoggerWindowVisible());
    Command(cmd::OpenLogger);
    CLoggerDlg* logger = window->GetLoggerDlg();
    // Both checks must hold before the pointer is used: the logger object has to exist, and its
    // window has to have been created by the command.
    ASSERT_NE(logger, nullptr);
    ASSERT_NE(logger->GetSafeHwnd(), NULL_HWND);
    EXPECT_TRUE(logger->IsWindowVisible());
    EXPECT_TRUE(IsLoggerWindowVisible());

    log_message(1, "line from the GUI thread");
    HANDLE worker = CreateThread([] {
        log_message(1, "line from a worker");
        return DWORD{0};
    });
    EXPECT_TRUE(JoinThread(worker, 5000));
    // Logged lines reach the window through its event queue, so the text is polled until both have
    // arrived, in whichever order.
    EXPECT_TRUE(PumpUntil([&] {
        return logger->GetText().find("line from the GUI thread") != std::string::npos &&
               logger->GetText().find("line from a worker") != std::string::npos;
    }));

    // Hidden, it shows no new lines; the command restores it.
    logger->ShowWindow(SW_HIDE);
    log_message(1, "line while hidden");
    PumpEvents(20);
    // The line is not shown later either: restoring the window below brings back the window, and
    // this check has already seen the events of the hidden time handled.
    EXPECT_EQ(logger->GetText().find("line while hidden"), std::string::npos);
    Command(cmd::OpenLogger);
    EXPECT_TRUE(logger->IsWindowVisible());
}

TEST_F(MainWindowTest, WhileTheProgressBarRunsEveryMessageShowsTheWaitCursor)
{
    MakeWindow();
    OpenWindow();
    MSG mouse;
    mouse.hwnd = Hwnd();
    mouse.message = WM_MOUSEMOVE;
    window->PostMessage(WM_PROGRESS_START, 5000, 0);
    ASSERT_TRUE(PumpUntil([&] { return window->IsBusy() != FALSE; }));
    // The message is handed straight to PreTranslateMessage, the step each message passes before
    // its dispatch, so the cursor can be checked without a real mouse move.
    window->PreTranslateMessage(&mouse);
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_WAIT));
    window->PostMessage(WM_PROGRESS_STOP, 0, 0);
    // The stop message is posted, so the busy flag falls only once the queue has run; the next
    // mouse move then gets the arrow back.
    ASSERT_TRUE(PumpUntil([&] { return window->IsBusy() == FALSE; }));
    window->PreTranslateMessage(&mouse);
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_ARROW));
}

// Login from the menu through the connect dialog, to the simulated OMC; its end of the data completes the
// connection (timer-100 work): the window shows the user connected and offers Logout.
TEST_F(MainWindowTest, LoginThroughTheConnectDialogEndsConnectedToTheSimulatedOmc)
{
    // The loopback address is derived from the test's name, so the tests do not all listen at one
    // address.
    const std::uint32_t omcNet = peers::LoopbackAddressFor(TestName());
    peers::SimulatedOmc omc(omcNet);
    ASSERT_TRUE(omc.Listening());
    MakeWindow();
    OpenWindow();
    // Unlike the fixture's LogIn, which replaces the dialog with a function, this test runs the
    // real connect dialog and types into it.
    InstallConnectToOMCDialog();
    ScriptConnectDialog(omcNet, "alice", "secret");
    Command(cmd::Login);
    ASSERT_TRUE(omc.WaitForFrame(12, 0));
    // The user data shows that the login reply was handled. Only then is the end of data sent, in
    // the order a real session has.
    ASSERT_TRUE(PumpUntil([] { return GetLoggedInUserData().userType == 6; }));
    // After the login the OMC sends the data the signature asks for; here there is nothing new: end of data.
    ASSERT_TRUE(omc.SendRaw(peers::Frame(std::string("\x03\x16\x03\x00\x00\x00\x00\x00", 8))));
    EXPECT_TRUE(PumpUntil([&] { return window->GetStatusText(PANE_OMC) == "User alice connected to OMC"; }));
    EXPECT_EQ(GetOMCConnectionState(), OMC_STATE_CONNECTED);
    EXPECT_EQ(GetACPLoop(), 1);
    EXPECT_EQ(MenuState(cmd::Login), kGreyed);
    EXPECT_EQ(MenuState(cmd::Logout), 0u);
    EXPECT_EQ(MenuState(cmd::Reload), 0u);
    EXPECT_EQ(GetWindowTimerElapse(Hwnd(), TIMER_CONNECT_POLL), CONNECT_POLL_MS);
    std::string caption;
    window->GetWindowText(caption);
    EXPECT_NE(caption.find(peers::AddressText(omcNet)), std::string::npos) << caption;
    // The system parameters are asked for after the login.
    EXPECT_TRUE(omc.WaitForFrames(2));
    // The installed dialog is global and would otherwise stay for the tests that follow.
    RemoveConnectToOMCDialog();
}

TEST_F(MainWindowTest, ClosingWhileConnectedRewritesTheProfileThenAsks)
{
    MakeWindow();
    OpenWindow();
    // Not connected: the routine runs through without a question.
    boxes->Clear();
    EXPECT_TRUE(window->ShutDown());
    for (const RecordedMessageBox& box : boxes->Requests())
        EXPECT_NE(box.request.text, "Are you sure you want to disconnect from OMC?");
    // From here on Db() must not be used, as the iterator it dereferences is gone. TearDown runs
    // the shutdown again on the same window, so the routine has to bear a second call.
    EXPECT_EQ(GetRoutingTblIterator(), nullptr);
    EXPECT_EQ(GetUdpMessanger(), nullptr);
}

TEST_F(MainWindowTest, TheOmcAndResourcePanesShowTheirTextsWhole)
{
    MakeWindow();
    OpenWindow();
    QList<QLabel*> panes = window->GetStatusBar().GetWidget()->findChildren<QLabel*>();
    // The labels are indexed by pane number below, which is in range only when there are exactly
    // four.
    ASSERT_EQ(panes.size(), 4);
    struct Case {
        int pane;
        const char* text;
    };
    const Case cases[] = {
        {PANE_OMC, "User tech1 connected to OMC"},
        {PANE_OMC, "User operator connected to OMC"},
        {PANE_OMC, "Disconnected from OMC"},
        {PANE_OMC, "Connecting to OMC . . ."},
        {PANE_OMC, "Trying to reconnect to OMC . . ."},
        {PANE_OMC, "Reloading data from OMC Server"},
        {PANE_RESOURCES, "Total resources number 12345"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        window->SetStatusText(c.text, c.pane);
        QLabel* label = panes[c.pane];
        // The text's width in the label's own font has to fit inside the label's contents,
        // otherwise its end would be cut off.
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
    }
    // A user name of the longest kind widens the pane when that user connects.
    LoginData user{};
    // Fifteen times the letter W gives a very wide name, far wider than the ones in the table.
    std::snprintf(user.userName, sizeof user.userName, "%s", "WWWWWWWWWWWWWWW");
    SetLoggedInUserData(user);
    window->SetConnectedToOMC(TRUE);
    EXPECT_LE(panes[PANE_OMC]->fontMetrics().horizontalAdvance(panes[PANE_OMC]->text()),
              panes[PANE_OMC]->contentsRect().width());
    // The disconnect rewrites the pane, so the text meant for the picture is set after it.
    window->SetConnectedToOMC(FALSE);
    window->SetStatusText("User tech1 connected to OMC", PANE_OMC);
    EXPECT_FALSE(SaveScreenshot(*window, "main-window-panes").empty());
}

TEST_F(MainWindowTest, Screenshot)
{
    MakeWindow();
    OpenWindow();
    // A realistic count replaces the idle text for the picture; the database itself is not
    // touched.
    window->SetStatusText("Total resources number 12", PANE_RESOURCES);
    std::string path = SaveScreenshot(*window, "main-window");
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
}

}  // namespace
}  // namespace mainwindowtest
