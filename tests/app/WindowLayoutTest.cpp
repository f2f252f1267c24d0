// Every window of the program opened offscreen at the default font and checked as an operator would look at it:
// no control outside its window, no controls drawn over each other, no text cut by its control, and the window
// opened centred on its owner unless the program places it.
#include "MainWindowFixture.h"
#include "SystemParamsSamples.h"
#include "UnitViewTestSupport.h"
#include "admin/AlarmsFilter.h"
#include "admin/MessengerMessages.h"
#include "admin/SystemSounds.h"
#include "admin/UserManager.h"
#include "admin/UsersFilterDlg.h"
#include "app/AdminWindows.h"
#include "app/ConnectionDlg.h"
#include "app/ConnectionsViewDlg.h"
#include "app/MesManager.h"
#include "app/Messenger.h"
#include "app/SystemReportsFree.h"
#include "app/TerrFiltersPreferences.h"
#include "app/UserAdminWindows.h"
#include "audio/ScopeFunctionalDlg.h"
#include "config/AddModifyTerr.h"
#include "config/CheckPswDlg.h"
#include "config/ConfigDevice.h"
#include "config/GUIpProperties.h"
#include "config/GeneralBoardProperties.h"
#include "config/InifileDlg.h"
#include "config/KRDProgramBtnsDlg.h"
#include "config/RGUResourceProperties.h"
#include "config/SystemParametersPropDlg.h"
#include "config/SystemParamsDlg.h"
#include "config/TerritoryView.h"
#include "config/WSResourceProperties.h"
#include "controls/TerritoryFilters.h"
#include "database/SystemParamsRecord.h"
#include "database/TerritoryFixture.h"
#include "platform/Button.h"
#include "platform/DialogTemplate.h"
#include "support/DialogDriver.h"
#include "support/LayoutCheck.h"
#include "support/PlainWindow.h"
#include "support/Screenshot.h"
#include "sysload/AudioKeyDlg.h"
#include "sysload/SWLoadDBDlg.h"
#include "sysload/SystemLoadDlg.h"

#include <QImage>
#include <QToolButton>
#include <QWidget>
#include <arpa/inet.h>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace mainwindowtest;

enum class Opens {
    CentredOnOwner,  // a window of its own, centred on the window that opens it
    InsideItsOwner,  // a page or pane, placed by the window that holds it
    Placed,          // placed by the program: the main window, or a window over its owner moved from the centre
};

// Runs on a window while it is open; owner is the window it opened from.
using Look = std::function<void(CWnd& window, CWnd& owner)>;

class WindowLayoutTest;

struct WindowCase {
    UINT templateId;
    const char* name;  // also the screenshot's name
    Opens opens;
    // Opens the window as the program does and runs look on it while it is open.
    std::function<void(WindowLayoutTest&, const Look&)> open;
    // Faults of the window's own that the general check cannot see; may be empty.
    std::function<std::vector<std::string>(CWnd& window)> ownCheck = nullptr;
};

class WindowLayoutTest : public MainWindowFixture {
public:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        MakeWindow();
        OpenWindow();
    }

    // The full control panel's administration windows, as their owner keeps them over the main window (this
    // edition's main window creates none).
    CUserAdminWindows& UserAdminWindows()
    {
        if (!m_userAdminWindows)
            m_userAdminWindows = std::make_unique<CUserAdminWindows>(window.get());
        return *m_userAdminWindows;
    }
    void TearDown() override
    {
        if (m_userAdminWindows) {
            m_userAdminWindows->CloseAll();
            m_userAdminWindows.reset();
        }
        MainWindowFixture::TearDown();
    }

    // A modal dialog looked at inside its modal loop, then ended.
    static void LookAtModal(CDialog& dialog, CWnd& owner, const Look& look)
    {
        RunModal(dialog, [&] {
            look(dialog, owner);
            dialog.EndDialog(IDCANCEL);
        });
    }

    // The findings of one window, its screenshot saved.
    std::vector<std::string> Check(const WindowCase& row, CWnd& window, CWnd& owner)
    {
        PumpEvents();
        std::vector<std::string> faults = LayoutFaults(window);
        if (row.opens == Opens::CentredOnOwner) {
            std::string centring = CentringFault(window, owner);
            if (!centring.empty())
                faults.push_back(centring);
        }
        if (row.opens == Opens::Placed && &window != &owner) {
            std::string over = OverOwnerFault(window, owner);
            if (!over.empty())
                faults.push_back(over);
        }
        if (row.ownCheck) {
            for (const std::string& fault : row.ownCheck(window))
                faults.push_back(fault);
        }
        SaveScreenshot(window, std::string("layout_") + row.name);
        return faults;
    }

private:
    std::unique_ptr<CUserAdminWindows> m_userAdminWindows;
};

// The unit configuration sheet as Modify GU Configuration opens it on the record a unit sent (a radio unit with a
// workstation, two ports on), with page shown.
void OpenUnitConfiguration(WindowLayoutTest& test, int page, const Look& look)
{
    CManageCardConfig* manager = test.window->GetManageCardConfigObject();
    ASSERT_NE(manager, nullptr);
    apptest::UnitRecord r;
    r.Unit(12, htonl(0x7F00060C)).Territory("Harbour", 11, 1).Version("4.3_10").Workstation(1201, "ws-twelve");
    r.Port(0, 300, "Radio-300", 1).Port(1, 301, "Radio-301", 2);
    const std::vector<std::uint8_t> params = NetworkImage(SampleSystemParamsHost()).bytes();
    std::memcpy(&r.record.systemParams, params.data(), sizeof r.record.systemParams);
    ASSERT_TRUE(manager->SetGUConfigRecord(r.Bytes(), sizeof r.record));
    CConfigDevice probe;
    bool shown = false;
    ScriptNextModal(probe.GetTemplateId(), [&](CDialog& dialog) {
        auto& sheet = static_cast<CConfigDevice&>(dialog);
        shown = true;
        EXPECT_TRUE(sheet.SetActivePage(page));
        look(sheet, *test.window);
        sheet.EndDialog(IDCANCEL);
    });
    manager->ConfigCard(1, 0, 0, 0);
    EXPECT_TRUE(shown);
}

// Each port's check box stands on the row of its port in the port list (its middle inside the row).
std::vector<std::string> PortChecksOffTheirRows(CWnd& window)
{
    std::vector<std::string> faults;
    auto* sheet = dynamic_cast<CConfigDevice*>(&window);
    CRGUResourceProperties* page = sheet ? sheet->GetRadioPage() : nullptr;
    if (page == nullptr || page->GetSafeHwnd() == NULL_HWND) {
        faults.push_back("no radio page");
        return faults;
    }
    CWnd* list = page->GetDlgItem(IDC_RGU_PORT_LIST);
    for (int port = 0; port < GU_RADIO_PORTS_NUM; ++port) {
        CRect row;
        CRect box;
        CWnd* check = page->GetDlgItem(kRguPortCheckIds[port]);
        if (list == nullptr || check == nullptr ||
            !static_cast<CListCtrl*>(list)->GetItemRect(port, &row, LVIR_BOUNDS)) {
            faults.push_back("port " + std::to_string(port + 1) + ": no row or no check box");
            continue;
        }
        list->ClientToScreen(&row);
        check->GetWindowRect(&box);
        const int middle = (box.top + box.bottom) / 2;
        if (middle < row.top || middle >= row.bottom || box.left < row.right)
            faults.push_back("port " + std::to_string(port + 1) + ": check box at " + std::to_string(box.left) + "," +
                             std::to_string(box.top) + " beside the row " + std::to_string(row.top) + "-" +
                             std::to_string(row.bottom));
    }
    return faults;
}

// Every toolbar button of the window shows a picture of its own (a button without one shows the same neutral
// square as the others).
std::vector<std::string> ToolBarButtonsWithoutPictures(CWnd& window)
{
    std::vector<std::string> faults;
    std::vector<QImage> pictures;
    const QList<QToolButton*> buttons = window.GetWidget()->findChildren<QToolButton*>();
    if (buttons.isEmpty())
        faults.push_back("no toolbar buttons");
    for (QToolButton* button : buttons) {
        QImage picture = button->icon().pixmap(button->iconSize()).toImage();
        const std::string name = button->toolTip().toStdString();
        if (picture.isNull()) {
            faults.push_back("toolbar button \"" + name + "\" has no picture");
            continue;
        }
        for (const QImage& other : pictures)
            if (other == picture)
                faults.push_back("toolbar button \"" + name + "\" shows the picture of another button");
        pictures.push_back(picture);
    }
    return faults;
}

// The unit list's rows hold their pictures whole: the status images and the check boxes (13 pixels with a pixel
// around).
std::vector<std::string> UnitListRowsCutTheirPictures(CWnd& window)
{
    std::vector<std::string> faults;
    auto* dialog = dynamic_cast<CSystemLoadDlg*>(&window);
    if (dialog == nullptr || dialog->GUList().GetItemCount() == 0) {
        faults.push_back("no unit list rows");
        return faults;
    }
    CListCtrl& list = dialog->GUList();
    CRect row;
    list.GetItemRect(0, &row, LVIR_BOUNDS);
    int needed = (list.GetExtendedStyle() & LVS_EX_CHECKBOXES) != 0 ? 15 : 0;
    int cx = 0;
    int cy = 0;
    if (CImageList* images = list.GetImageList(LVSIL_SMALL); images != nullptr && images->GetIconSize(&cx, &cy))
        needed = std::max(needed, cy);
    if (row.Height() < needed)
        faults.push_back("unit list rows are " + std::to_string(row.Height()) + " pixels high, their pictures need " +
                         std::to_string(needed));
    return faults;
}

// The windows whose class lays them out further than their template, opened as the program opens them. Every
// other template is opened alone in a plain dialog (a page or pane inside a plain window).
std::vector<WindowCase> ClassCases()
{
    return {
        {IDD_ADMINPNL_DIALOG, "main_window", Opens::Placed,
         [](WindowLayoutTest& test, const Look& look) { look(*test.window, *test.window); }},
        {0, "user_directory", Opens::Placed,
         [](WindowLayoutTest& test, const Look& look) {
             // Opened from the User menu; it opens over the main window and moves left of its centre.
             CUserManager& users = test.UserAdminWindows().UserManager();
             users.ShowUserDirectory();
             CUsersFilterDlg& directory = users.Directory();
             ASSERT_NE(directory.GetSafeHwnd(), NULL_HWND);
             look(directory, *test.window);
             directory.ShowWindow(SW_HIDE);
         }},
        {IDD_SYSTEM_LOAD, "sw_releases_on_gu", Opens::CentredOnOwner,
         [](WindowLayoutTest& test, const Look& look) {
             ASSERT_TRUE(OpenSWLoadDBDlg(&test.Db(), ResourceDBIter{}, FALSE));
             look(*GetSWLoadDBDlgInstance(), *test.window);
             CloseSWLoadDBDlg();
         }},
        {IDD_ADD_MODIFY_TERR, "add_new_group", Opens::CentredOnOwner,
         [](WindowLayoutTest& test, const Look& look) {
             sTerritoryHead record{};
             CAddModifyTerr dialog;
             dialog.SetParams(TERR_ACTION_ADD, TERR_LEVEL_GROUP, &record, FROM_MENU, "", nullptr);
             WindowLayoutTest::LookAtModal(dialog, *test.window, look);
         }},
        {IDD_ADD_MODIFY_TERR, "add_new_psap", Opens::CentredOnOwner,
         [](WindowLayoutTest& test, const Look& look) {
             sTerritoryHead record{};
             CAddModifyTerr dialog;
             dialog.SetParams(TERR_ACTION_ADD, TERR_LEVEL_PSAP, &record, FROM_MENU, "Lake", nullptr);
             WindowLayoutTest::LookAtModal(dialog, *test.window, look);
         }},
        {IDD_SYSTEM_SOUNDS, "system_sounds", Opens::CentredOnOwner,
         [](WindowLayoutTest& test, const Look& look) {
             CSystemSounds dialog(test.window.get());
             dialog.SetSettings(sSoundSettings{});
             WindowLayoutTest::LookAtModal(dialog, *test.window, look);
         }},
        {IDD_CHECK_PASSWORD, "password_prompt", Opens::CentredOnOwner,
         [](WindowLayoutTest& test, const Look& look) {
             const std::vector<std::string> fields{"OMC IP Address", "Unit FTP user name"};
             CCheckPswDlg dialog("0123456789abcdef", &fields, nullptr, test.window.get());
             WindowLayoutTest::LookAtModal(dialog, *test.window, look);
         }},
        {0, "settings_sheet", Opens::CentredOnOwner,
         [](WindowLayoutTest& test, const Look& look) {
             CInifileDlg sheet("ACP Settings", test.window.get());
             WindowLayoutTest::LookAtModal(sheet, *test.window, look);
         }},
        {0, "password_prompt_advanced_settings", Opens::CentredOnOwner,
         [](WindowLayoutTest& test, const Look& look) {
             // The prompt with a message of its own, as "Advanced >>" of the settings sheet opens it.
             CInifileDlg sheet("ACP Settings", test.window.get());
             RunModal(sheet, [&] {
                 ScriptNextModal(IDD_CHECK_PASSWORD, [&](CDialog& prompt) {
                     look(prompt, sheet);
                     prompt.EndDialog(IDCANCEL);
                 });
                 ClickButton(sheet, IDC_INIFILE_ADVANCED);
                 sheet.EndDialog(IDCANCEL);
             });
         }},
        {0, "system_parameters", Opens::CentredOnOwner,
         [](WindowLayoutTest& test, const Look& look) {
             sSystemParamsRecord record{};
             SetDefaultSystemParams(record);
             CSystemParamsDlg sheet("System Parameters", &record, FALSE, nullptr, FALSE, test.window.get(), 0);
             WindowLayoutTest::LookAtModal(sheet, *test.window, look);
         }},
        {0, "radio_audio_tests", Opens::CentredOnOwner,
         [](WindowLayoutTest& test, const Look& look) {
             CScopeFunctionalDlg sheet;
             WindowLayoutTest::LookAtModal(sheet, *test.window, look);
         }},
        {0, "alarm_history", Opens::Placed,
         [](WindowLayoutTest& test, const Look& look) {
             // The sheet grows and moves left of where it opened, over the main window.
             ASSERT_NE(test.window->GetAdminWindows(), nullptr);
             CAlarmsFilter* history = test.window->GetAdminWindows()->OpenAlarmsHistory();
             ASSERT_NE(history, nullptr);
             look(*history, *test.window);
             history->DestroyWindow();
         }},
        {IDD_GENERAL_BOARD_PROPERTIES, "unit_configuration_general", Opens::CentredOnOwner,
         [](WindowLayoutTest& test, const Look& look) { OpenUnitConfiguration(test, 0, look); }},
        {IDD_WS_RESOURCE_PROPERTIES, "unit_configuration_workstation", Opens::CentredOnOwner,
         [](WindowLayoutTest& test, const Look& look) { OpenUnitConfiguration(test, 1, look); }},
        {IDD_RGU_RESOURCE_PROPERTIES, "unit_configuration_radio", Opens::CentredOnOwner,
         [](WindowLayoutTest& test, const Look& look) { OpenUnitConfiguration(test, 2, look); },
         PortChecksOffTheirRows},
        {IDD_SYSTEM_PARAMS_VIEW, "unit_configuration_system_parameters", Opens::CentredOnOwner,
         [](WindowLayoutTest& test, const Look& look) { OpenUnitConfiguration(test, 3, look); }},
        {IDD_GU_IP_PROPERTIES, "unit_configuration_ip", Opens::CentredOnOwner,
         [](WindowLayoutTest& test, const Look& look) { OpenUnitConfiguration(test, 4, look); }},
        {IDD_CONNECTION_DLG, "resources_list", Opens::CentredOnOwner,
         [](WindowLayoutTest& test, const Look& look) {
             // The resource chooser of the administration windows: every resource, with the territory filter.
             CConnectionDlg chooser(test.window.get());
             chooser.SetPickAny(TRUE);
             WindowLayoutTest::LookAtModal(chooser, *test.window, look);
         }},
        {IDD_CONNECTION_DLG, "talk_paths", Opens::CentredOnOwner,
         [](WindowLayoutTest& test, const Look& look) {
             // Connect Resource on a resource: the window stays and is hidden when closed.
             CConnectionDlg* dialog = test.window->GetConnectionDlg();
             ASSERT_NE(dialog, nullptr);
             ASSERT_TRUE(dialog->Open(TRUE));
             look(*dialog, *test.window);
             dialog->Hide();
         }},
        {IDD_CONNECTIONS_VIEW, "connections_view", Opens::CentredOnOwner,
         [](WindowLayoutTest& test, const Look& look) {
             ScriptNextModal(IDD_CONNECTIONS_VIEW, [&](CDialog& view) {
                 look(view, *test.window);
                 view.EndDialog(IDCANCEL);
             });
             RunConnectionsView();
         }},
        {IDD_TERR_FILTERS_PREFERENCES, "territory_filter_preferences", Opens::CentredOnOwner,
         [](WindowLayoutTest& test, const Look& look) {
             // Set Territory Filter Preferences: the filter in its column layout inside the dialog's frame.
             CTerrFiltersPreferences dialog(test.window.get());
             WindowLayoutTest::LookAtModal(dialog, *test.window, look);
         }},
        {0, "system_reports", Opens::CentredOnOwner,
         [](WindowLayoutTest& test, const Look& look) {
             test.UserAdminWindows().OnSystemReports();
             CSystemReportsFree& reports = test.UserAdminWindows().SystemReports();
             ASSERT_NE(reports.GetSafeHwnd(), NULL_HWND);
             look(reports, *test.window);
             reports.ShowWindow(SW_HIDE);
         },
         ToolBarButtonsWithoutPictures},
        {IDD_SYSTEM_LOAD, "system_parameters_and_audio_key_load", Opens::CentredOnOwner,
         [](WindowLayoutTest& test, const Look& look) {
             // Two radio units on line, so that the unit list shows its rows with their check boxes.
             for (WORD unit = 1; unit <= 2; ++unit) {
                 const std::string ip = "127.0.46." + std::to_string(unit);
                 const std::string name = "Unit" + std::to_string(10 + unit);
                 fixture::AddTerritoryResource(test.Db(), static_cast<WORD>(40 + unit), static_cast<WORD>(10 + unit),
                                               name.c_str(), ip.c_str(), RESOURCE_TYPE_RADIO, Territory(1, 2, 3, 4),
                                               RESOURCE_ON_LINE, RADIO_TYPE_NONE, fixture::kDispatchHost);
                 test.Db().InsertGuIntoGUDB(Unit(static_cast<WORD>(10 + unit), ip.c_str()));
             }
             ASSERT_TRUE(OpenAudioKeyDlg(&test.Db(), FALSE, nullptr, ResourceDBIter{}, FALSE));
             CAudioKeyDlg* dialog = GetAudioKeyDlgInstance();
             ASSERT_NE(dialog, nullptr);
             dialog->GUList().SetCheck(0, TRUE);
             look(*dialog, *test.window);
             CloseAudioKeyDlg();
         },
         UnitListRowsCutTheirPictures},
        {IDD_MINI_KEY_SYSTEM_LOAD, "audio_key_load", Opens::CentredOnOwner,
         [](WindowLayoutTest& test, const Look& look) {
             CMiniKeySystemLoadDlg dialog(test.window.get());
             WindowLayoutTest::LookAtModal(dialog, *test.window, look);
         }},
        {IDD_MESSENGER_INPUT, "messenger_conversation", Opens::CentredOnOwner,
         [](WindowLayoutTest& test, const Look& look) {
             CMessenger messenger(test.window.get(), MakeSenderData(APP_TYPE_ACP, 0, htonl(0x7F000032), "dan"));
             ASSERT_TRUE(messenger.Create());
             messenger.ShowWindow(SW_SHOW);
             look(messenger, *test.window);
             messenger.DestroyWindow();
         }},
        {IDD_MESSENGER_INPUT, "messenger_broadcast", Opens::CentredOnOwner,
         [](WindowLayoutTest& test, const Look& look) {
             CMesManager& manager = test.UserAdminWindows().Messenger();
             manager.OpenBroadcastWindow();
             ASSERT_NE(manager.BroadcastWindow(), nullptr);
             // The manager has no window of its own: the window's owner is the main window.
             look(*manager.BroadcastWindow(), *test.window);
             manager.BroadcastWindow()->DestroyWindow();
         }},
        {IDD_KRD_PROGRAM_BTNS, "programmable_buttons", Opens::CentredOnOwner,
         [](WindowLayoutTest& test, const Look& look) {
             // Twelve active dynamic keys, the longest name among them.
             BYTE report[krd::kReportSize] = {};
             for (int code = KRD_FIRST_DYNAMIC_CODE; code < KRD_FIRST_DYNAMIC_CODE + KRD_FRAME_COUNT; ++code)
                 report[krd::kReportEntries + krd::kKeyEntrySize * code + krd::kStatus] = 1;
             CKRDProgramBtnsDlg dialog(test.window.get());
             dialog.SetProgButtonsReport(report, static_cast<int>(htonl(0x7F000009)), 0, "KRD", false);
             WindowLayoutTest::LookAtModal(dialog, *test.window, look);
         }},
    };
}

// Panes that the rows above open inside the windows that hold them, so they are not opened alone.
std::set<UINT> OpenedInsideTheirOwners()
{
    return {IDD_TERRITORY_FILTERS};
}

// Templates whose faults are known and not mended yet; they are left out until they are.
std::map<UINT, const char*> NotYetMended()
{
    return {};
}

// A template alone: a top-level one in a plain modal dialog over the main window, a page or pane inside a plain
// window.
void OpenTemplateAlone(WindowLayoutTest& test, UINT templateId, const Look& look)
{
    const DialogTemplate* dialogTemplate = FindDialogTemplate(templateId);
    ASSERT_NE(dialogTemplate, nullptr);
    if ((dialogTemplate->style & WS_CHILD) == 0) {
        CDialog dialog(templateId, test.window.get());
        WindowLayoutTest::LookAtModal(dialog, *test.window, look);
        return;
    }
    CWnd host;
    ASSERT_TRUE(AttachPlainWidget(host));
    host.MoveWindow(0, 0, 1400, 1000);
    host.ShowWindow(SW_SHOW);
    CDialog pane;
    ASSERT_TRUE(pane.Create(templateId, &host));
    pane.ShowWindow(SW_SHOW);
    look(pane, host);
    pane.DestroyWindow();
    host.DestroyWindow();
}

TEST_F(WindowLayoutTest, EveryWindowShowsItsControlsWholeAndOpensCentred)
{
    std::map<std::string, std::vector<std::string>> faults;
    std::set<UINT> openedByClass = OpenedInsideTheirOwners();
    for (const WindowCase& row : ClassCases()) {
        openedByClass.insert(row.templateId);
        row.open(*this, [&](CWnd& window, CWnd& owner) {
            for (const std::string& fault : Check(row, window, owner))
                faults[row.name].push_back(fault);
        });
    }
    for (UINT id : RegisteredDialogTemplateIds()) {
        if (openedByClass.count(id) != 0 || NotYetMended().count(id) != 0)
            continue;
        const DialogTemplate* dialogTemplate = FindDialogTemplate(id);
        std::string name = "template_" + std::to_string(id);
        if (dialogTemplate != nullptr && *dialogTemplate->caption != '\0')
            name += std::string(" \"") + dialogTemplate->caption + "\"";
        const bool pane = dialogTemplate != nullptr && (dialogTemplate->style & WS_CHILD) != 0;
        WindowCase row{id, nullptr, pane ? Opens::InsideItsOwner : Opens::CentredOnOwner, nullptr};
        std::string shot = "template_" + std::to_string(id);
        row.name = shot.c_str();
        OpenTemplateAlone(*this, id, [&](CWnd& window, CWnd& owner) {
            for (const std::string& fault : Check(row, window, owner))
                faults[name].push_back(fault);
        });
    }
    for (const auto& [name, found] : faults)
        ADD_FAILURE() << name << ":" << JoinFaults(found);
}

// The checker itself: a button moved past its window's edge, two overlapping controls and a cut label are found;
// a group box holding its controls is not a fault.
TEST_F(WindowLayoutTest, CheckerFindsAControlOutsideItsWindowOverlapsAndCutTexts)
{
    RegisterDialogTemplate(DialogTemplate{
        64001,
        "Layout probe",
        120,
        60,
        WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
        {
            dlg::GroupBox("Frame", 1001, 4, 4, 112, 30),
            dlg::LText("Inside", 1002, 10, 16, 40, 8),
            dlg::DefPushButton("OK", IDOK, 10, 40, 40, 14),
            dlg::PushButton("Cancel", IDCANCEL, 60, 40, 40, 14),
        },
    });
    CDialog probe(64001, window.get());
    std::vector<std::string> clean;
    std::vector<std::string> broken;
    RunModal(probe, [&] {
        clean = LayoutFaults(probe);
        EXPECT_EQ(CentringFault(probe, *window), "");
        CRect rect;
        probe.GetClientRect(&rect);
        probe.GetDlgItem(IDCANCEL)->MoveWindow(rect.right - 10, 60, 60, 20);
        probe.GetDlgItem(1002)->SetWindowText("A label much longer than its control can show");
        probe.GetDlgItem(IDOK)->MoveWindow(0, 0, 40, 20);
        broken = LayoutFaults(probe);
        probe.EndDialog(IDCANCEL);
    });
    EXPECT_TRUE(clean.empty()) << JoinFaults(clean);
    auto found = [&](const std::string& part) {
        for (const std::string& fault : broken)
            if (fault.find(part) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(found("\"Cancel\" (")) << JoinFaults(broken);
    EXPECT_TRUE(found("is not inside the client area")) << JoinFaults(broken);
    EXPECT_TRUE(found("\"A label much longer than its control can show\"")) << JoinFaults(broken);
    EXPECT_TRUE(found("\"OK\" (0,0 ")) << JoinFaults(broken);
    EXPECT_TRUE(found("overlaps")) << JoinFaults(broken);
}

}  // namespace
