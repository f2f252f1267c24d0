/*
 * Builds the surroundings a main window test runs in, drives the window through real commands and
 * dialogs, and takes everything down again. SetUp makes the temporary folders and installs the
 * recording services; MakeWindow then creates the window object and OpenWindow its actual window,
 * in that order. Modal dialogs are scripted before the command that opens them, because the
 * command returns only when the dialog has ended. Much of the state touched here belongs to the
 * process and not to the fixture, so TearDown closes the window first and then resets that state
 * for the next test.
 */
#include "MainWindowFixture.h"
#include "UnitViewTestSupport.h"

#include "app/AddNewResDlg.h"
#include "app/ConnectToDlg.h"
#include "app/TreeMultiColumnDlg.h"
#include "comm/DeviceTCPClient.h"
#include "comm/LoginData.h"
#include "comm/OmcConnection.h"
#include "comm/OmcGroups.h"
#include "comm/ReplyWaits.h"
#include "comm/UnitLinkState.h"
#include "config/ManageCardConfig.h"
#include "database/UpwardServices.h"
#include "peers/SimulatedOmc.h"
#include "platform/IPAddressCtrl.h"
#include "platform/Menu.h"
#include "platform/Messages.h"

#include <arpa/inet.h>
#include <unistd.h>

namespace mainwindowtest {

std::string TestName()
{
    // The test info is null outside a running test, so this may be called only from a test body,
    // SetUp or TearDown.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

void ScriptConnectDialog(std::uint32_t omcNet, const char* name, const char* password)
{
    // The script runs later, when the dialog opens, hence the capture by value. Only the pointers
    // of name and password are copied, so the texts must live until then, as string literals do.
    ScriptNextModal(IDD_CONNECT_TO, [=](CDialog& dialog) {
        dynamic_cast<CIPAddressCtrl*>(dialog.GetDlgItem(IDC_CONNECT_ADDRESS))->SetAddress(ntohl(omcNet));
        TypeText(dialog, IDC_CONNECT_LOGIN_NAME, name);
        TypeText(dialog, IDC_CONNECT_PASSWORD, password);
        ClickButton(dialog, IDOK);
    });
}

void MainWindowFixture::SetUp()
{
    // The process id and the test's name keep test processes that run side by side out of each
    // other's folders.
    root = std::filesystem::temp_directory_path() / ("korla-mainwin-" + std::to_string(::getpid()) + "-" + TestName());
    profileDir = root / "profile";
    installDir = root / "install";
    std::filesystem::create_directories(profileDir);
    std::filesystem::create_directories(installDir / "Sounds");
    std::filesystem::create_directories(installDir / "Logs");
    SetInstallFolderReader([dir = installDir.string()] { return dir; });
    boxes = std::make_unique<ScriptedMessageBoxes>(IDOK);
    SetSoundService(sound);
    SetProgramLauncherService(launcher);
}

void MainWindowFixture::TearDown()
{
    // The window goes first, while the boxes that answer its shutdown questions and the folder
    // readers are still installed. The folders on disk go last.
    CloseWindow();
    SetConnectDialogRunner(nullptr);
    SetSoundService(nullptr);
    SetProgramLauncherService(nullptr);
    boxes.reset();
    ResetOmcMainWindowLink();
    ResetUnitLinkState();
    ResetLoginData();
    ResetOmcGroupsState();
    SetProfileFolderReader(nullptr);
    SetInstallFolderReader(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

void MainWindowFixture::MakeWindow(bool withProfile)
{
    // An empty path stands for an unknown profile folder. The reader is set before the window
    // object is made, so a read during construction already gets it.
    SetProfileFolderReader([dir = withProfile ? profileDir.string() : std::string()] { return dir; });
    window = NewWindow();
    // The first window installs the program's player; the tests hear what was asked through the recorder.
    if (auto installed = SetSoundService(sound); installed != sound)
        programSound = installed;
}

void MainWindowFixture::OpenWindow()
{
    // The splash window runs modally in the start-up until timer 105 ends it; here it ends at once.
    ScriptNextModal(IDD_OPEN_APP, [](CDialog& splash) { splash.EndDialog(IDOK); });
    ASSERT_TRUE(window->Create(IDD_ADMINPNL_DIALOG));
    window->ShowWindow(SW_SHOW);
    PumpEvents(10);
}

void MainWindowFixture::CloseWindow()
{
    // A test may close the window itself; the call from TearDown then finds nothing to do.
    if (!window)
        return;
    if (window->GetSafeHwnd() != NULL_HWND) {
        boxes->SetDefaultAnswer(IDYES);
        window->ShutDown();
        window->DestroyWindow();
    }
    window.reset();
    PumpEvents(10);
}

void MainWindowFixture::AddUnit(WORD id, DWORD ipNet)
{
    sGuDbRecord record;
    record.head.guIdNet = htons(id);
    record.head.guIpNet = ipNet;
    record.connection.socket = INVALID_SOCKET;
    ASSERT_TRUE(Db().InsertGuIntoGUDB(record).second);
}

void MainWindowFixture::LogIn(std::uint32_t omcNet)
{
    SetConnectDialogRunner([omcNet](ConnectDialogResult* result) {
        result->address = peers::AddressText(omcNet);
        result->loginName = "alice";
        result->password = "secret";
        return true;
    });
    // The address is cleared so that one left by an earlier login cannot satisfy the wait below at
    // once.
    SetFtpSiteIp(0, FTP_SITE_OMC);
    Command(cmd::Login);
    // The login answer sets the user first, then loads the profile (clearing the database) and last takes the OMC as
    // the FTP site: a test that adds to the database waits for that last step.
    ASSERT_TRUE(
        PumpUntil([omcNet] { return GetLoggedInUserData().userType == 6 && GetOMCFtpSite().ipNet == omcNet; }, 10000));
}

UINT MainWindowFixture::MenuState(UINT id)
{
    CMenu* menu = window->GetMenu();
    return menu != nullptr ? menu->GetMenuState(id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED) : MENU_ITEM_NOT_FOUND;
}

LRESULT MainWindowFixture::Command(UINT id)
{
    // The message is sent, not posted: the command's handler has returned before the test goes on.
    return window->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
}

void QuickUnitLinksFixture::SetUp()
{
    MainWindowFixture::SetUp();
    SetReplyWaitDivisor(10);
    CManageCardConfig::SetReconnectInterval(300);
}

bool MainWindowFixture::ClickTreeResource(const std::string& name)
{
    CTreeMultiColumnDlg& tree = *window->GetUnitTreeDlg();
    auto rowOf = [&tree, &name] {
        CTreeMultiColumnCtrl& list = tree.Tree();
        for (int row = 0; row < list.GetVisibleItemCount(); ++row) {
            const std::string text = list.GetItemText(row, 0);
            // The name must be the whole text after a colon: "x:Harbour" matches "Harbour", while
            // "x:Old Harbour" does not, as a space precedes the name. The strict size test keeps
            // the index of that preceding character in range.
            if (text.size() > name.size() && text.compare(text.size() - name.size(), name.size(), name) == 0 &&
                text[text.size() - name.size() - 1] == ':')
                return row;
        }
        return -1;
    };
    int row = rowOf();
    if (row < 0) {
        tree.FillTree();
        row = rowOf();
    }
    if (row < 0)
        return false;
    tree.OnTreeItemClicked(row);
    return true;
}

void QuickUnitLinksFixture::AddHarbourTerritory(double latitude, double longitude)
{
    // Parents go in before their children: county 11 names region 1, and PSAP 101 names county 11.
    ASSERT_EQ(Db().AddRegion(apptest::Head(1, "North Region", 0)), 0);
    ASSERT_EQ(Db().AddCounty(apptest::Head(11, "Lake County", 1)), 0);
    sTerritoryHead harbour = apptest::Head(101, "Harbour", 11);
    harbour.latitude = latitude;
    harbour.longitude = longitude;
    ASSERT_EQ(Db().AddPsap(harbour), 0);
}

void QuickUnitLinksFixture::AddByAddress(DWORD ipNet)
{
    ScriptNextModal(IDD_ADD_NEW_RES, [ipNet](CDialog& shown) {
        TypeText(shown, IDC_GU_IP_ADDRESS, peers::AddressText(ipNet), false);
        ClickButton(shown, IDOK);
    });
    Command(cmd::AddGU);
}

void QuickUnitLinksFixture::TearDown()
{
    MainWindowFixture::TearDown();
    ReleasePeers();
    apptest::ResetViewState();
    ServiceSlot<IRadioTypeTable>::Install(nullptr);
    SetProgButtonsPendingGU(0);
    SetReplyWaitDivisor(1);
    CManageCardConfig::SetReconnectInterval(0);
}

}  // namespace mainwindowtest
