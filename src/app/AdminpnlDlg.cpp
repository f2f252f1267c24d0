// The main window: construction, initialisation, shutdown, the accessors of its objects and the framework's
// messages. The handlers of the threads' messages are in AdminpnlMessages.cpp, the commands, timers and tool
// states in AdminpnlCommands.cpp.
#include "app/AdminpnlDlg.h"

#include "app/AboutDlg.h"
#include "app/ActivityStatDlg.h"
#include "app/AdminWindows.h"
#include "app/AdminpnlResources.h"
#include "app/CommonMessageBox.h"
#include "app/ConnectionDlg.h"
#include "app/LoggerDlg.h"
#include "app/OMCListManagementDlg.h"
#include "app/ProgramSeams.h"
#include "app/ScopeResourcePicker.h"
#include "app/TerritoryFilterPreference.h"
#include "app/TreeMultiColumnDlg.h"
#include "app/UnitViewLinks.h"
#include "audio/ScopeFunctionalDlg.h"
#include "audio/WSRecordDialog.h"
#include "baselib/config_helpers.h"
#include "baselib/install_folders.h"
#include "baselib/log_core.h"
#include "comm/ChangeableSettings.h"
#include "comm/DeviceTCPClient.h"
#include "comm/IniParser.h"
#include "comm/OmcClient.h"
#include "comm/OmcConnection.h"
#include "comm/OmcGroups.h"
#include "comm/OmcMainWindow.h"
#include "comm/OmcMessages.h"
#include "comm/ProfileManager.h"
#include "comm/ReplyEvents.h"
#include "comm/ReplyWaits.h"
#include "comm/RoutingDataMessages.h"
#include "comm/UdpMessanger.h"
#include "comm/UnitMessages.h"
#include "config/ManageCardConfig.h"
#include "config/SystemTreeDlg.h"
#include "database/ConferenceList.h"
#include "database/DataFileNotices.h"
#include "database/RoutingTblIterator.h"
#include "database/RoutingTblRecords.h"
#include "database/UpwardServices.h"
#include "platform/App.h"
#include "platform/Cursor.h"
#include "platform/DataExchange.h"
#include "platform/GdiObjects.h"
#include "platform/GuiWait.h"
#include "platform/Messages.h"
#include "platform/Notifications.h"
#include "platform/Prompts.h"
#include "platform/ThreadTimers.h"
#include "sysload/SWLoadDBDlg.h"
#include "sysload/UpdateAuxFilesDlg.h"
#include "sysload/UploadGUConfFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace {

std::atomic<CAdminpnlDlg*> g_mainDlg{nullptr};
std::atomic<Udp_messanger*> g_localMessanger{nullptr};
std::atomic<bool> g_resourcesChanged{false};
std::atomic<bool> g_connectionCompleted{false};
std::atomic<DWORD> g_localConnectionUnitIp{0};
// The logger window's state for other threads: set on the GUI thread when it is shown or hidden.
std::atomic<bool> g_loggerVisible{false};

// The log lock: serialises the copies of log text posted to the main window. It lives as long as the program, so
// every thread that may still log finds it valid.
std::mutex& LogTextLock()
{
    static std::mutex* lock = new std::mutex;
    return *lock;
}

const char* const kObjects[] = {"Resource", "PSAP", "County", "Region", "Organization"};
const char* const kResolutions[] = {"State", "Region", "County", "Agency"};

}  // namespace

// The statistics dialog as the configuration manager drives it: the first reply opens it modally over the main
// window, later replies are posted to it as copies it merges.
class MainActivityStatWindow : public IActivityStatWindow {
public:
    explicit MainActivityStatWindow(CWnd* parent) : m_dialog(parent) {}
    BOOL HasWindow() override { return m_dialog.GetSafeHwnd() != NULL_HWND ? TRUE : FALSE; }
    void PostReply(std::vector<BYTE> reply) override
    {
        ::PostMessageWithData(m_dialog.GetSafeHwnd(), WM_ACTIVITY_STAT_REPLY, std::move(reply), 0);
    }
    void OpenWithReply(const BYTE* reply) override
    {
        m_dialog.SetStatistics(reply);
        m_dialog.DoModal();
    }
    void ShowNoReply() override { m_dialog.ShowNoReplyFromGU(); }
    void End() override
    {
        if (m_dialog.GetSafeHwnd() != NULL_HWND)
            m_dialog.EndDialog(IDCANCEL);
    }
    CActivityStatDlg& Dialog() { return m_dialog; }

private:
    CActivityStatDlg m_dialog;
};

namespace {

// The default territory entities and group, made when missing and renamed when they were changed.
void AddDefaultEntities(CRoutingTblIterator& db)
{
    db.AddGroup(0xFFFFFFFF, "default_group", 1);
    auto head = [](WORD idRaw, const char* name, WORD parentRaw) {
        sTerritoryHead territory{};
        territory.idNet = idRaw;
        std::strncpy(territory.name, name, sizeof territory.name - 1);
        territory.parentIdNet = parentRaw;
        return territory;
    };
    db.AddAgency(head(DEFAULT_AGENCY_ID_RAW, "default_agency", 0));
    db.AddRegion(head(DEFAULT_REGION_ID_RAW, "default_region", 0));
    db.AddCounty(head(DEFAULT_COUNTY_ID_RAW, "default_county", DEFAULT_REGION_ID_RAW));
    const WORD psapIds[] = {DEFAULT_PSAP_1_ID_RAW, DEFAULT_PSAP_2_ID_RAW, DEFAULT_PSAP_3_ID_RAW, DEFAULT_PSAP_4_ID_RAW};
    const char* const psapNames[] = {"default_psap_1", "default_psap_2", "default_psap_3", "default_psap_4"};
    for (int i = 0; i < 4; ++i) {
        sTerritoryHead psap = head(psapIds[i], psapNames[i], DEFAULT_COUNTY_ID_RAW);
        psap.latitude = OUT_OF_MAP_LATITUDE;
        psap.longitude = OUT_OF_MAP_LONGITUDE;
        psap.bandwidth = 2;
        db.AddPsap(psap);
    }
}

// The registered messages by which the OMC link asks for changes of the window.
const UINT g_setConnectedMessage = GetSetConnectedToOMCMessage();
const UINT g_setConnectionUIMessage = GetSetOMCConnectionUIMessage();
const UINT g_startConnectPollMessage = GetStartConnectPollTimerMessage();
const UINT g_profileSaveFailedMessage = GetProfileSaveFailedMessage();

}  // namespace

// ---- Accessors ----

CAdminpnlDlg* GetAdminpnlDlg()
{
    return g_mainDlg.load();
}

Udp_messanger* GetLocalUdpMessanger()
{
    return g_localMessanger.load();
}

BOOL IsLoggerWindowVisible()
{
    CAdminpnlDlg* main = g_mainDlg.load();
    if (main == nullptr)
        return FALSE;
    if (!IsGuiThread())
        return g_loggerVisible.load() ? TRUE : FALSE;
    CLoggerDlg* logger = main->GetLoggerDlg();
    bool visible = logger != nullptr && logger->GetSafeHwnd() != NULL_HWND && logger->IsWindowVisible();
    g_loggerVisible = visible;
    return visible ? TRUE : FALSE;
}

namespace {
bool LoggerRelayVisible()
{
    return IsLoggerWindowVisible() != FALSE;
}
}  // namespace

void PostLogTextToMainWindow(const char* text, int length)
{
    if (text == nullptr || length < 0)
        return;
    std::lock_guard<std::mutex> guard(LogTextLock());
    HWND main = GetOmcMainWindow();
    if (main == NULL_HWND)
        return;
    std::vector<BYTE> copy(static_cast<std::size_t>(length) + 1, 0);
    std::memcpy(copy.data(), text, static_cast<std::size_t>(length));
    PostMessageWithData(main, WM_LOG_TEXT, std::move(copy), length);
}

void SetResourcesChangedFlag()
{
    g_resourcesChanged = true;
}

void ClearResourcesChangedFlag()
{
    g_resourcesChanged = false;
}

BOOL GetResourcesChangedFlag()
{
    return g_resourcesChanged.load() ? TRUE : FALSE;
}

void SetOMCConnectionCompletedFlag()
{
    g_connectionCompleted = true;
}

void ClearOMCConnectionCompletedFlag()
{
    g_connectionCompleted = false;
}

BOOL GetOMCConnectionCompletedFlag()
{
    return g_connectionCompleted.load() ? TRUE : FALSE;
}

DWORD GetLocalConnectionUnitIp()
{
    return g_localConnectionUnitIp.load();
}

void SetLocalConnectionUnitIp(DWORD ipNet)
{
    g_localConnectionUnitIp = ipNet;
}

// ---- Construction ----

CAdminpnlDlg::CAdminpnlDlg(CWnd* parent)
    : CDialog(IDD_ADMINPNL_DIALOG, parent), m_uploadGUConfFiles(std::make_unique<CUploadGUConfFiles>()),
      m_systemTreeDlg(std::make_unique<CSystemTreeDlg>()), m_profileManager(std::make_unique<CProfileManager>()),
      m_addModifyTerr(std::make_unique<CAddModifyTerr>()), m_territoryView(std::make_unique<CTerritoryView>()),
      m_wsRecordDialog(std::make_unique<CWSRecordDialog>()),
      m_scopeDlg(std::make_unique<CScopeFunctionalDlg>(MakeScopeResourcePicker)),
      m_filterPreference(std::make_shared<CTerritoryFilterPreferenceStore>())
{
    m_unitMessanger = std::make_unique<Udp_messanger>(UDP_MESSANGER_UNITS);
    m_localMessanger = std::make_unique<Udp_messanger>(UDP_MESSANGER_LOCAL);
    g_localMessanger = m_localMessanger.get();
    g_resourcesChanged = false;
    m_logger = std::make_unique<CLoggerDlg>(this, FALSE);
    g_connectionCompleted = false;
    SetCurrentGUIp(GuDirectLocalIpNet());
    m_manageCardConfig = std::make_unique<CManageCardConfig>();
    m_systemParams = std::make_unique<CSystemParams>();
    m_routingTbl = std::make_unique<CRoutingTblIterator>();
    m_conferenceList = std::make_unique<CConferenceList>();
    m_iniParser = std::make_unique<IniParser>();
    SetACPLoop(0);
    SetOMCConnectionState(OMC_STATE_DISCONNECTED);
    m_connectionDlg = std::make_unique<CConnectionDlg>();
    m_activityStat = std::make_unique<MainActivityStatWindow>(this);
    m_adminWindows = std::make_unique<CAdminWindows>(*this);
    InstallSeams();
}

CAdminpnlDlg::~CAdminpnlDlg()
{
    if (!m_shutDown)
        DeleteOwnedObjects();
    RemoveSeams();
}

// The first window object of the program installs the seams (the composition root, app/ProgramSeams).
void CAdminpnlDlg::InstallSeams()
{
    CAdminpnlDlg* none = nullptr;
    if (!g_mainDlg.compare_exchange_strong(none, this))
        return;
    ProgramSeamParts parts;
    parts.mainWindow = this;
    parts.settings = m_iniParser.get();
    parts.profiles = m_profileManager.get();
    parts.filterPreference = m_filterPreference;
    parts.activityStat = m_activityStat.get();
    InstallProgramSeams(parts);
}

void CAdminpnlDlg::RemoveSeams()
{
    CAdminpnlDlg* self = this;
    if (!g_mainDlg.compare_exchange_strong(self, nullptr))
        return;
    if (m_logger) {
        SetLoggerWindowRelay(nullptr, nullptr);
        g_loggerVisible = false;
    }
    // The handle is gone by now when the window was destroyed first.
    if (m_omcMainWindow != NULL_HWND && GetOmcMainWindow() == m_omcMainWindow)
        SetOmcMainWindow(NULL_HWND);
    RemoveProgramSeams();
}

void CAdminpnlDlg::NotifyTerritoryViewOfRemoval(TerritoryViewOwner owner, ResourceDBIter resource, WORD resIdNet)
{
    CTerritoryView& view =
        owner == TerritoryViewOwner::SystemTreeDialog ? m_systemTreeDlg->GetTerritoryView() : *m_territoryView;
    if (view.GetSafeHwnd() != NULL_HWND)
        view.HandleRemoveCardMsgAck(resource, resIdNet);
}

INT_PTR CAdminpnlDlg::DoModal()
{
    return CDialog::DoModal();
}

void CAdminpnlDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_RESOLUTION_COMBO, m_resolutionCombo);
    DDX_Control(pDX, IDC_OBJECTS_COMBO, m_objectsCombo);
}

// ---- Initialisation ----

BOOL CAdminpnlDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_omcMainWindow = GetSafeHwnd();
    SetOmcMainWindow(m_omcMainWindow);
    m_startTime = std::time(nullptr);
    for (const char* text : kObjects)
        m_objectsCombo.AddString(text);
    for (const char* text : kResolutions)
        m_resolutionCombo.AddString(text);
    ApplyIniSettings();
    LoadProfile();
    CreateDefaultProfile(FALSE);
    m_profileManager->LoadTechnicianCDROMProfile(1);
    m_toolBarCreated = CreateToolBarAndMenu() != FALSE;
    g_localConnectionUnitIp = 0;
    CreateStatusBar();
    SetOMCConnectionUI(OMC_STATE_DISCONNECTED);
    HICON icon = LoadIconResource(IDR_MAINFRAME_ICON);
    SetIcon(icon, TRUE);
    SetIcon(icon, FALSE);
    // What the panes' update handlers show before anything happens.
    SetStatusText("Disconnected from OMC", PANE_OMC);
    UpdateResourcesNumberPane();
    m_omcServerMode = 1;
    PlaceUnitTree();
    // The log lines reach the logger window from here on; the relay's lock lives as long as the program.
    SetLoggerWindowRelay(&LoggerRelayVisible, &PostLogTextToMainWindow);
    std::string logFolder = m_profileManager->ProfileForLogFile();
    if (!logFolder.empty()) {
        set_log_dir(logFolder);
        InitLogFiles();
    }
    if (std::string error = m_iniParser->GetIniErrorText(); !error.empty())
        log_error("%s", error.c_str());
    WM_START_SPLASH_TIMER.Post(GetSafeHwnd());
    // Timer 105 ends the splash window.
    m_splash.DoModal();
    // The links to the units open once the window is on the screen (its first drawing, OnPaint): the window does
    // not wait for them.
    m_unitLinksPending = true;
    if (IsWindowVisible())
        SetTimer(TIMER_START_UNIT_LINKS, START_UNIT_LINKS_FALLBACK_MS);
    ReportSeamsOnDefault();
    return TRUE;
}

void CAdminpnlDlg::OnShowWindow(BOOL show, UINT status)
{
    CDialog::OnShowWindow(show, status);
    // A window shown but never drawn still starts its links, a little later.
    if (show && m_unitLinksPending && !m_unitLinksPosted)
        SetTimer(TIMER_START_UNIT_LINKS, START_UNIT_LINKS_FALLBACK_MS);
}

void CAdminpnlDlg::OnPaint()
{
    CDialog::OnPaint();
    // Posted from the first drawing of the shown window, so that the window is on the screen before the links start.
    if (IsWindowVisible())
        PostStartUnitLinks();
}

void CAdminpnlDlg::PostStartUnitLinks()
{
    if (!m_unitLinksPending || m_unitLinksPosted)
        return;
    m_unitLinksPosted = WM_APP_START_UNIT_LINKS.Post(GetSafeHwnd()) != FALSE;
}

LRESULT CAdminpnlDlg::OnStartUnitLinks(const NoPayload&)
{
    if (!m_unitLinksPending || m_shutDown || !m_manageCardConfig)
        return 0;
    m_unitLinksPending = false;
    KillTimer(TIMER_START_UNIT_LINKS);
    m_manageCardConfig->InitGUTcpConnections();
    return 1;
}

void CAdminpnlDlg::ApplyIniSettings()
{
    std::string profileDir = ReadProfileFolder();
    if (!profileDir.empty())
        m_iniParser->SetAllUserProfileDir(std::filesystem::path(profileDir) / ALL_USER_PROFILE_FOLDER);
    m_iniParser->ParseIniFile();
    set_file_debug_level(static_cast<SHORT>(m_iniParser->GetInt(IniVar::LOGGER_FILE_DEBUG_LEVEL)));
    set_window_debug_level(static_cast<SHORT>(m_iniParser->GetInt(IniVar::LOGGER_WINDOW_DEBUG_LEVEL)));
    ApplyOMCTimeoutsFromSettings(*m_iniParser);
    SetGUTcpReceiveTimeout(m_iniParser->GetInt(IniVar::GU_TCP_RECEIVE_TIMEOUT));
    SetGULoadActivateTimeout(m_iniParser->GetInt(IniVar::GU_GENERAL_LOAD_ACTIVATE_TIMEOUT));
    DWORD omcIp = GetCurrentOMCIp();
    SetFtpSiteCredentials(omcIp, m_iniParser->GetText(IniVar::PRIMARY_OMC_FTP_USERNAME).c_str(),
                          m_iniParser->GetText(IniVar::PRIMARY_OMC_FTP_PASSWORD).c_str(), 0);
    SetFtpSiteCredentials(omcIp, m_iniParser->GetText(IniVar::GU_FTP_USERNAME).c_str(),
                          m_iniParser->GetText(IniVar::GU_FTP_PASSWORD).c_str(), 1);
    set_map_left_upper_latitude(m_iniParser->GetDouble(IniVar::MAP_VIEW_LEFT_UPPER_LATTITUDE));
    set_map_right_lower_latitude(m_iniParser->GetDouble(IniVar::MAP_VIEW_RIGHT_LOWER_LATTITUDE));
    set_map_right_lower_longitude(m_iniParser->GetDouble(IniVar::MAP_VIEW_RIGHT_LOWER_LONGITUDE));
    set_map_left_upper_longitude(m_iniParser->GetDouble(IniVar::MAP_VIEW_LEFT_UPPER_LONGITUDE));
}

void CAdminpnlDlg::LoadProfile()
{
    std::string profileDir = ReadProfileFolder();
    if (profileDir.empty()) {
        // Nothing is read or written under a folder built on an empty root.
        MessageBox("LoadProfile:\nCan't read profile path from registry", "Profile Error", MB_ICONEXCLAMATION);
        return;
    }
    std::filesystem::path folder = std::filesystem::path(profileDir) / ALL_USER_PROFILE_FOLDER;
    m_routingTbl->SetChangeableIniPath(folder.string().c_str(), CHANGEABLE_INI_FILE_NAME);
    m_iniParser->ParseChangeableIniFile((folder / CHANGEABLE_INI_FILE_NAME).string());
}

void CAdminpnlDlg::CreateDefaultProfile(BOOL createTechnicianProfile)
{
    if (m_routingTbl == nullptr)
        return;
    if (m_manageCardConfig)
        m_manageCardConfig->SetDefaultProfileFlag(m_routingTbl->DefaultEntitiesExist() ? 1 : 0);
    AddDefaultEntities(*m_routingTbl);
    if (createTechnicianProfile) {
        std::string path;
        if (m_profileManager->CreateTechnicianProfile(path, 1, 0) != TECH_PROFILE_OK) {
            MessageBox("Failed to create default profile!", "Create Default Profile", MB_ICONSTOP);
        } else {
            MessageBox("Default profile created successfully!", "Create Default Profile", MB_ICONINFORMATION);
            if (m_manageCardConfig)
                m_manageCardConfig->RefreshConnectedGUs();
        }
    }
    if (m_manageCardConfig)
        m_manageCardConfig->SetDefaultProfileFlag(1);
}

BOOL CAdminpnlDlg::CreateToolBarAndMenu()
{
    if (!m_toolBar.CreateEx(this, TBSTYLE_FLAT,
                            WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY |
                                CBRS_SIZE_DYNAMIC) ||
        !m_toolBar.LoadToolBar(IDR_MAIN_TOOLBAR)) {
        log_message(1, "Failed to create toolbar\n");
        return FALSE;
    }
    m_mainMenu.LoadMenu(IDR_MAIN_MENU);
    SetMenu(&m_mainMenu);
    CreateUnitTree();
    SetWindowText(MAIN_CAPTION);
    if (!m_unitMessanger->OpenSocket(0))
        log_message(1, "Open UDP Socket Failed. Error: %d.", WSAGetLastError());
    return TRUE;
}

namespace {

// The texts of the OMC pane, with a user name of up to 8 average-width letters; a longer name widens the pane
// when that user connects.
std::vector<std::string> OmcPaneTexts()
{
    return {"User nnnnnnnn connected to OMC", "Disconnected from OMC", "Connecting to OMC . . .",
            "Trying to reconnect to OMC . . .", "Reloading data from OMC Server"};
}

}  // namespace

// At least the given width, wide enough for the pane's longest text in the bar's font.
int CAdminpnlDlg::StatusPaneWidth(int pane, int width, const std::vector<std::string>& texts) const
{
    for (const std::string& text : texts)
        width = std::max(width, m_statusBar.GetPaneWidthForText(pane, text));
    return width;
}

// A pane whose text is wider than the pane grows to show it (a long user name); it never shrinks.
void CAdminpnlDlg::WidenStatusPaneToItsText(int pane)
{
    if (m_statusBar.GetSafeHwnd() == NULL_HWND)
        return;
    UINT id = 0;
    UINT style = 0;
    int width = 0;
    m_statusBar.GetPaneInfo(pane, id, style, width);
    int needed = m_statusBar.GetPaneWidthForText(pane, m_statusBar.GetPaneText(pane));
    if (needed > width)
        m_statusBar.SetPaneInfo(pane, id, style, needed);
}

void CAdminpnlDlg::CreateStatusBar()
{
    static const UINT indicators[] = {ID_SEPARATOR, ID_PANE_OMC, ID_PANE_PROGRESS, ID_PANE_RESOURCES};
    if (!m_statusBar.Create(this) || !m_statusBar.SetIndicators(indicators, 4)) {
        log_message(1, "Failed to create status bar\n");
        return;
    }
    m_statusBar.SetPaneInfo(PANE_MAIN, ID_SEPARATOR, SBPS_STRETCH, 120);
    m_statusBar.SetPaneInfo(PANE_OMC, ID_PANE_OMC, SBPS_NORMAL, StatusPaneWidth(PANE_OMC, 145, OmcPaneTexts()));
    m_statusBar.SetPaneInfo(PANE_PROGRESS, ID_PANE_PROGRESS, SBPS_NORMAL, 135);
    m_statusBar.SetPaneInfo(PANE_RESOURCES, ID_PANE_RESOURCES, SBPS_NORMAL,
                            StatusPaneWidth(PANE_RESOURCES, 180, {"No resources", "Total resources number 99999"}));
    m_statusBar.SetPaneText(PANE_MAIN, APP_RUNNING_TEXT);
    if (m_progress.GetSafeHwnd() == NULL_HWND) {
        RECT pane{};
        m_statusBar.GetItemRect(PANE_PROGRESS, &pane);
        m_progress.CreateInStatusBar(WS_CHILD, pane, &m_statusBar, ID_PANE_PROGRESS, PANE_PROGRESS, 1);
    }
}

void CAdminpnlDlg::CreateUnitTree()
{
    // The unit tree works for the configuration manager: its unit requests are the manager's.
    CManageCardConfig* manager = m_manageCardConfig.get();
    m_unitTree = std::make_unique<CTreeMultiColumnDlg>(manager);
    if (!m_unitTree->Create(IDD_UNIT_TREE, this)) {
        log_message(1, "Failed to create the unit tree dialog");
        m_unitTree.reset();
        return;
    }
    InstallUnitTree(m_unitTree.get());
}

void CAdminpnlDlg::DestroyUnitTree()
{
    if (!m_unitTree)
        return;
    if (GetUnitTree() == m_unitTree.get())
        InstallUnitTree(nullptr);
    if (m_unitTree->GetSafeHwnd() != NULL_HWND)
        m_unitTree->DestroyWindow();
    m_unitTree.reset();
}

void CAdminpnlDlg::PlaceUnitTree()
{
    RECT client{};
    GetClientRect(&client);
    m_clientRect = client;
    m_bottomControls.clear();
    if (m_unitTree && m_unitTree->GetSafeHwnd() != NULL_HWND) {
        // The tree sits under the toolbar and keeps its size; the window grows around it by the margins.
        RECT toolBar{};
        if (m_toolBar.GetSafeHwnd() != NULL_HWND) {
            m_toolBar.GetWindowRect(&toolBar);
            ScreenToClient(&toolBar);
        }
        RECT tree{};
        m_unitTree->GetWindowRect(&tree);
        const int width = tree.right - tree.left;
        const int height = tree.bottom - tree.top;
        m_unitTree->MoveWindow(m_marginX, toolBar.bottom + 5, width, height);
        m_unitTree->ShowWindow(SW_SHOW);
        SetWindowPos(nullptr, 0, 0, width + 3 * m_marginX, height + m_marginY, SWP_NOMOVE | SWP_NOZORDER);
        // The window now ends below the tree: the template's bottom controls lie past its edge, so they are hidden
        // rather than left reachable by the keyboard where nobody sees them.
        for (int id : {IDC_VIEW_GROUP, IDC_OBJECTS_LABEL, IDC_RESOLUTION_LABEL, IDC_OBJECTS_COMBO, IDC_RESOLUTION_COMBO,
                       static_cast<int>(IDOK)})
            if (CWnd* control = GetDlgItem(id))
                control->ShowWindow(SW_HIDE);
        return;
    }
    // Without the tree the window keeps its template's size and the resize handler moves the bottom controls.
    for (int id : {IDC_VIEW_GROUP, IDC_OBJECTS_LABEL, IDC_RESOLUTION_LABEL, IDC_OBJECTS_COMBO, IDC_RESOLUTION_COMBO,
                   static_cast<int>(IDOK)}) {
        CWnd* control = GetDlgItem(id);
        if (control == nullptr)
            continue;
        RECT rect{};
        control->GetWindowRect(&rect);
        ScreenToClient(&rect);
        m_bottomControls.push_back({id, rect});
    }
}

CActivityStatDlg* CAdminpnlDlg::GetActivityStatDlg() const
{
    return m_activityStat ? &m_activityStat->Dialog() : nullptr;
}

int CAdminpnlDlg::SelectedResourceId()
{
    if (!m_unitTree || m_unitTree->GetSafeHwnd() == NULL_HWND)
        return -1;
    // The tree gives the id as the database keeps it (network order).
    int selected = m_unitTree->GetSelectedResource(FALSE);
    if (selected == -1)
        return -1;
    return NetToHost16(static_cast<WORD>(selected));
}

void CAdminpnlDlg::OnSize(UINT type, int cx, int cy)
{
    if (type != SIZE_RESTORED && type != SIZE_MAXIMIZED)
        return;
    if (m_bottomControls.empty() || m_clientRect.bottom == 0)
        return;
    int shift = cy - m_clientRect.bottom;
    int labelsRight = 0;
    for (const BottomControl& control : m_bottomControls) {
        CWnd* wnd = GetDlgItem(control.id);
        if (wnd == nullptr)
            continue;
        RECT rect = control.rect;
        int width = rect.right - rect.left;
        int height = rect.bottom - rect.top;
        if (control.id == IDC_VIEW_GROUP)
            width = std::max(cx - (m_clientRect.right - rect.right) - rect.left, 10);
        int left = rect.left;
        if (control.id == static_cast<int>(IDOK))
            left = std::max(cx - (m_clientRect.right - rect.left), labelsRight + 20);
        wnd->MoveWindow(left, rect.top + shift, width, height);
        if (control.id == IDC_RESOLUTION_COMBO || control.id == IDC_OBJECTS_COMBO)
            labelsRight = std::max(labelsRight, static_cast<int>(rect.right));
    }
    if (m_progress.GetSafeHwnd() != NULL_HWND)
        m_progress.Reposition();
    RepositionBars(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, 0);
    Invalidate();
}

// ---- Framework messages ----

BOOL CAdminpnlDlg::PreTranslateMessage(MSG* msg)
{
    if (m_busy.load() == 1)
        SetCursor(LoadCursor(nullptr, IDC_WAIT));
    return CDialog::PreTranslateMessage(msg);
}

LRESULT CAdminpnlDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_WININICHANGE:
    case WM_DEVMODECHANGE:
    case WM_DISPLAYCHANGE:
    case WM_DEVICECHANGE:
        return 1;
    case WM_EXITMENULOOP:
        SetStatusText(APP_RUNNING_TEXT, PANE_MAIN);
        break;
    default:
        break;
    }
    LRESULT relayed = 0;
    if (m_adminWindows && m_adminWindows->Relay(message, wParam, lParam, relayed))
        return relayed;
    return CDialog::WindowProc(message, wParam, lParam);
}

LRESULT CAdminpnlDlg::OnSysCommand(WPARAM wParam, LPARAM)
{
    if ((wParam & 0xFFF0) == cmd::SystemMenuAbout) {
        OnAbout();
        return 0;
    }
    return Default();
}

LRESULT CAdminpnlDlg::OnMenuSelect(WPARAM wParam, LPARAM)
{
    UINT id = LOWORD(wParam);
    if (const char* text = FindCommandString(id))
        SetStatusText(text, PANE_MAIN);
    return 0;
}

void CAdminpnlDlg::OnToolTipText(UINT id, NMHDR* header, LRESULT* result)
{
    // The tip is the command's string (at most 79 characters and the end); status pane 0 shows it too.
    const char* text = FindCommandString(id);
    if (text == nullptr || header == nullptr)
        return;
    auto* info = reinterpret_cast<NMTTDISPINFO*>(header);
    std::snprintf(info->szText, sizeof info->szText, "%s", text);
    SetStatusText(info->szText, PANE_MAIN);
    *result = 0;
}

void CAdminpnlDlg::OnLButtonDblClk(UINT flags, CPoint)
{
    if (flags & MK_SHIFT)
        COMCListManagementDlg(this).DoModal();
    else if (flags & MK_CONTROL)
        OnSettings();
    Default();
}

void CAdminpnlDlg::OnOK()
{
    // Button 1 and the Enter key leave the window open and change nothing: the log lock stays valid for every
    // thread that may still log.
}

void CAdminpnlDlg::OnCancel()
{
    if (ShutDown())
        CDialog::OnCancel();
}

// ---- Shutdown ----

namespace {

// The window whose termination request is tried again by the retry timer (GUI thread).
HWND g_terminationRetryWindow = NULL_HWND;
UINT_PTR g_terminationRetryTimer = 0;

void RetryTerminationRequest(HWND, UINT, UINT_PTR, DWORD)
{
    KillTimer(NULL_HWND, g_terminationRetryTimer);
    g_terminationRetryTimer = 0;
    WM_APP_TERMINATION_REQUEST.Post(g_terminationRetryWindow);
}

}  // namespace

LRESULT CAdminpnlDlg::OnTerminationRequest(const NoPayload&)
{
    if (m_shutDown || m_closingOnRequest)
        return 0;
    if (!m_terminationRequested) {
        m_terminationRequested = true;
        log_message(2, "A request to end the program arrived: the main window closes");
    }
    const HWND self = GetSafeHwnd();
    if (!IsInnermostLoopOf(self)) {
        // A dialog, a box or a wait runs above the window's own loop; closing under it would pull the objects from
        // under its handler. The dialogs and boxes end (as by Escape), a wait (a save) finishes; then again.
        EndInnermostModalAbove(self);
        g_terminationRetryWindow = self;
        if (g_terminationRetryTimer == 0)
            g_terminationRetryTimer = ::SetTimer(NULL_HWND, 0, TERMINATION_RETRY_MS, &RetryTerminationRequest);
        return 0;
    }
    if (g_terminationRetryTimer != 0) {
        ::KillTimer(NULL_HWND, g_terminationRetryTimer);
        g_terminationRetryTimer = 0;
    }
    m_closingOnRequest = true;
    if (ShutDown())
        CDialog::OnCancel();
    m_closingOnRequest = false;
    return 0;
}

BOOL CAdminpnlDlg::ShutDown()
{
    if (m_shutDown)
        return TRUE;
    BOOL connected = IsConnectedToOMC() ? TRUE : FALSE;
    if (m_terminationRequested)
        LeaveOMC();
    else if (!DisconnectFromOMC())
        return FALSE;
    // The OMC task ends before the technician profile is written: a login it handles reloads the profile and the
    // signature the profile's date file is written from.
    StopOMCLink(10000);
    // A rewrite still waiting for its timer: connected, the rewrite below keeps the existing technician files, so
    // the waiting one is done first; not connected, the rewrite below is the whole one.
    if (m_technicianRewritePending && connected)
        RewriteTechnicianProfile();
    m_technicianRewritePending = false;
    KillTimer(TIMER_TECHNICIAN_REWRITE);
    std::string path;
    // Connected, only the files the OMC does not provide are rewritten (the existing technician files are kept).
    int result = m_profileManager->CreateTechnicianProfile(path, FALSE, connected);
    log_message(2, "CreateTechnicianProfile finished with result %d, bLT_only = %d", result, connected);
    CloseOpenDialogs();
    if (m_timer101 != 0) {
        KillTimer(TIMER_101);
        m_timer101 = 0;
    }
    for (UINT_PTR timer : {TIMER_CONNECT_POLL, TIMER_RELOAD, TIMER_OMC_RECONNECT, TIMER_SPLASH, TIMER_START_UNIT_LINKS})
        KillTimer(timer);
    m_conferenceList->ClearConferences();
    SetLoggerWindowRelay(nullptr, nullptr);
    g_loggerVisible = false;
    if (m_logger) {
        if (m_logger->GetSafeHwnd() != NULL_HWND)
            m_logger->DestroyWindow();
        m_logger.reset();
    }
    DeleteOwnedObjects();
    CloseFileSlot(get_log_file_slot());
    m_shutDown = true;
    return TRUE;
}

void CAdminpnlDlg::StopSoundThreads()
{
    for (HANDLE& thread : m_soundThreads)
        JoinThread(thread, 10000);
    m_soundThreads.clear();
}

void CAdminpnlDlg::DeleteOwnedObjects()
{
    // Every worker that uses the shared objects ends first: the OMC task and its waits, the reply waits, the unit
    // links, the sound threads and the profile saves; then the objects go.
    SetACPLoop(0);
    m_profileManager->WaitForProfileSaves();
    StopOMCLink(10000);
    StopReplyWaits(10000);
    if (m_manageCardConfig)
        m_manageCardConfig->StopLinkStarts();
    StopAllGULinks(10000);
    StopSoundThreads();
    // The tree's waits and its calls into the configuration manager and the database end before those go; so does
    // the statistics dialog the manager feeds.
    DestroyUnitTree();
    SetActivityStatWindow(nullptr);
    m_activityStat.reset();
    m_adminWindows.reset();
    if (m_systemParamsWaiter) {
        SetEvent(g_hOMCSystemParamsEvent);  // ends the wait at once
        JoinThread(m_systemParamsWaiter, 10000);
        m_systemParamsWaiter.reset();
    }
    if (m_unitMessanger || m_localMessanger) {
        if (m_unitMessanger)
            m_unitMessanger->CloseSocket();
        g_localMessanger = nullptr;
        m_unitMessanger.reset();
        m_localMessanger.reset();
    }
    m_systemParams.reset();
    // The configuration manager ends its unit links while the database still exists.
    m_manageCardConfig.reset();
    m_routingTbl.reset();
    m_conferenceList.reset();
    // The seams let go of the settings table and of the window's other objects before they go.
    if (g_mainDlg.load() == this)
        RemoveProgramSeams();
    m_iniParser.reset();
    if (m_connectionDlg)
        m_connectionDlg->DestroyWindow();
    m_connectionDlg.reset();
    CloseSWLoadDBDlg();
    CloseReleaseLoadDlg();
    CloseUpdateAuxFilesDlg();
}

BOOL CAdminpnlDlg::CloseOpenDialogs()
{
    if (m_connectionDlg)
        m_connectionDlg->Hide();
    CloseSWLoadDBDlg();
    if (m_systemParams)
        m_systemParams->CloseDialog();
    if (m_uploadGUConfFiles->GetSafeHwnd() != NULL_HWND)
        m_uploadGUConfFiles->CloseDialog();
    if (m_scopeDlg->GetSafeHwnd() != NULL_HWND)
        m_scopeDlg->CloseChildDialogs();
    return TRUE;
}

// ---- Message map ----

BEGIN_MESSAGE_MAP(CAdminpnlDlg, CDialog)
ON_WM_TIMER()
ON_WM_SIZE()
ON_WM_SHOWWINDOW()
ON_WM_PAINT()
ON_WM_LBUTTONDBLCLK()
ON_MESSAGE(WM_SYSCOMMAND, OnSysCommand)
ON_MESSAGE(WM_MENUSELECT, OnMenuSelect)
ON_NOTIFY_RANGE(TTN_NEEDTEXT, 0, 0xFFFF, OnToolTipText)
ON_WINDOW_MESSAGE(WM_RESERVED_ANSWER_ZERO, OnReturnZero)
ON_WINDOW_MESSAGE(WM_LOG_TEXT, OnLogText)
ON_WINDOW_MESSAGE(WM_CONFIG_DELETE_DEVICE, OnRemoveUnitReply)
ON_WINDOW_MESSAGE(WM_CONFIG_UPDATE_DEVICE, OnModifyDeviceReply)
ON_WINDOW_MESSAGE(WM_GU_ACK, OnConfigurationStepReply)
ON_WINDOW_MESSAGE(WM_CONFIG_ADD_DEVICE, OnAddDeviceReply)
ON_WINDOW_MESSAGE(WM_TCP_TASK_EXIT, OnTcpTaskExit)
ON_WINDOW_MESSAGE(WM_GET_SYSTEM_PARAMETERS, OnSystemParamsMessage)
ON_WINDOW_MESSAGE(WM_SET_SYSTEM_PARAMETERS, OnSystemParamsMessage)
ON_WINDOW_MESSAGE(WM_REQUEST_SYSTEM_PARAMS_AGAIN, OnRequestSystemParamsAgain)
ON_WINDOW_MESSAGE(WM_AUDIO_FILE_TIMEOUT, OnAudioFileTimeout)
ON_WINDOW_MESSAGE(WM_ROUTING_RESOURCES, OnRoutingResources)
ON_WINDOW_MESSAGE(WM_ROUTING_REMOVE_RESOURCES, OnRoutingRemoveResources)
ON_WINDOW_MESSAGE(WM_GU_AUDIO_SETTINGS, OnAudioSettings)
ON_WINDOW_MESSAGE(WM_GU_AUDIO_MSG4, OnAudioMsg4)
ON_WINDOW_MESSAGE(WM_AUDIO_FILE_SAVED, OnAudioFileSaved)
ON_WINDOW_MESSAGE(WM_ENABLE_COMMAND, OnEnableCommand)
ON_WINDOW_MESSAGE(WM_PROGRESS_STOP, OnProgressStop)
ON_WINDOW_MESSAGE(WM_PROGRESS_START, OnProgressStart)
ON_WINDOW_MESSAGE(WM_LOAD_TECHNICIAN_PROFILE, OnLoadTechnicianProfile)
ON_WINDOW_MESSAGE(WM_END_TECHNICIAN_SESSION, OnEndTechnicianSession)
ON_WINDOW_MESSAGE(WM_DB_CONFIG_UPDATE_REPLY, OnDBConfigUpdateReply)
ON_WINDOW_MESSAGE(WM_SET_CURRENT_RESOURCE, OnSetCurrentResource)
ON_WINDOW_MESSAGE(WM_GU_DB_UPDATED, OnGUDBUpdated)
ON_WINDOW_MESSAGE(WM_CONNECTION_TABLE, OnConnectionTable)
ON_WINDOW_MESSAGE(WM_SYSTEM_PARAMS_TO_SHEET, OnSystemParamsToSheet)
ON_WINDOW_MESSAGE(WM_OMC_MODE_INFO, OnOMCModeInfo)
ON_WINDOW_MESSAGE(WM_RESOURCES_PANE, OnResourcesPane)
ON_WINDOW_MESSAGE(WM_OMC_CONNECTION_REPORT, OnConnectionReport)
ON_WINDOW_MESSAGE(WM_OMC_DISCONNECTION_REPORT, OnDisconnectionReport)
ON_WINDOW_MESSAGE(WM_GET_RADIO_CMD_BTN_DEF, OnRadioButtonReply)
ON_WINDOW_MESSAGE(WM_DETECT_RADIO_CMD_MODE, OnDetectRadioCmdMode)
ON_WINDOW_MESSAGE(WM_UPDATE_DISPLAY_RADIO, OnUpdateDisplayRadio)
ON_WINDOW_MESSAGE(WM_SET_RADIO_CMD_BTN_DEF, OnRadioButtonReply)
ON_WINDOW_MESSAGE(WM_TRY_RADIO_CMD, OnRadioButtonReply)
ON_WINDOW_MESSAGE(WM_GU_REPLY_OR_TIMEOUT, OnGUReplyOrTimeout)
ON_WINDOW_MESSAGE(WM_UPDATE_RESOURCE_CONTEXT_MENU, OnUpdateResourceContextMenu)
ON_WINDOW_MESSAGE(WM_RUN_CONF_FILES_TRANSFER, OnRunConfFilesTransfer)
ON_WINDOW_MESSAGE(WM_TIMER_WORK, OnTimerWork)
ON_WINDOW_MESSAGE(WM_CONFERENCE_LIST, OnNothing)
ON_WINDOW_MESSAGE(WM_CONFERENCE_MESSAGE, OnNothing)
ON_WINDOW_MESSAGE(WM_TRC_TONE_RADIO_CONFIG, OnConfigurationSequenceReply)
ON_WINDOW_MESSAGE(WM_TRC_CONFIG_NOT_RECEIVED, OnTRCConfigNotReceived)
ON_WINDOW_MESSAGE(WM_CLONE_DATA_NOT_RECEIVED, OnCloneDataNotReceived)
ON_WINDOW_MESSAGE(WM_REDIRECT_AUDIO_STREAM, OnRedirectAudioStream)
// The user, group, messenger and system-reports windows belong to another edition's main window: their OMC replies
// are not acted on here (a posted copy goes with its message).
ON_WINDOW_MESSAGE(WM_SYSTEM_REPORT_REPLY_MSG, OnNothing)
ON_WINDOW_MESSAGE(WM_MESSENGER_MESSAGE_MSG, OnNothing)
ON_WINDOW_MESSAGE(WM_REOPEN_UNIT_MESSENGER, OnReopenUnitMessenger)
ON_WINDOW_MESSAGE(WM_SCOPE_TEST_RESULT, OnScopeTestResult)
ON_WINDOW_MESSAGE(WM_CLOSE_UNIT_MESSENGER, OnCloseUnitMessenger)
ON_WINDOW_MESSAGE(WM_END_UPDATE_DATA, OnEndUpdateData)
ON_WINDOW_MESSAGE(WM_FILES_STATE_DATA, OnStateData)
ON_WINDOW_MESSAGE(WM_START_SPLASH_TIMER, OnStartSplashTimer)
ON_WINDOW_MESSAGE(WM_APP_START_UNIT_LINKS, OnStartUnitLinks)
ON_WINDOW_MESSAGE(WM_APP_TERMINATION_REQUEST, OnTerminationRequest)
ON_WINDOW_MESSAGE(WM_AUDIO_MONITORING_RADIO, OnAudioMonitoringRadio)
ON_WINDOW_MESSAGE(WM_AUDIO_MONITORING_WS, OnAudioMonitoringWS)
ON_WINDOW_MESSAGE(WM_CHANGEABLE_SETTINGS, OnChangeableSettings)
ON_WINDOW_MESSAGE(WM_ENABLE_RADIO_ACTIVITY_STAT, OnEnableRadioActivityStat)
ON_WINDOW_MESSAGE(WM_RADIO_ACTIVITY_STAT, OnRadioActivityStat)
ON_WINDOW_MESSAGE(WM_ENABLE_REMOVE_RESET, OnEnableRemoveReset)
ON_WINDOW_MESSAGE(WM_ACTIVITY_STAT_NO_REPLY, OnActivityStatNoReply)
ON_WINDOW_MESSAGE(WM_GU_DB_INFO, OnGUDBInfo)
ON_WINDOW_MESSAGE(WM_GU_FIRST_CONNECT_FAILED, OnGUFirstConnectFailed)
ON_WINDOW_MESSAGE(WM_GU_LINK_LOST, OnGULinkLost)
ON_WINDOW_MESSAGE(WM_REBUILD_DEFAULT_PROFILE, OnRebuildDefaultProfile)
ON_WINDOW_MESSAGE(WM_CONNECTION_TABLE_ADDITIONAL_DATA, OnConnectionTableAdditionalData)
ON_WINDOW_MESSAGE(WM_GU_REQUEST_FAILED, OnNothing)
ON_WINDOW_MESSAGE(WM_LF_SYSTEM_MODE, OnLFSystemMode)
ON_WINDOW_MESSAGE(WM_LOW_TIER_NOTIFICATION, OnLowTierNotification)
ON_WINDOW_MESSAGE(WM_OMC_RELOAD_TIMEOUT, OnOMCReloadTimeout)
ON_WINDOW_MESSAGE(WM_PROG_BUTTONS_REPORT, OnProgButtonsReport)
ON_WINDOW_MESSAGE(WM_SET_DYNAMIC_BUTTONS_INACTIVE, OnSetDynamicButtonsInactive)
ON_WINDOW_MESSAGE(WM_DB_CONFIG_SEQ2, OnSeq2Reply)
ON_WINDOW_MESSAGE(WM_DB_CONFIG_SEQ2_NOT_RECEIVED, OnSeq2NotReceived)
ON_WINDOW_MESSAGE(WM_APP_RELOAD, OnAppReload)
ON_WINDOW_MESSAGE(WM_APP_CONFIG_ADD_DEVICE, OnConfigRecordAdd)
ON_WINDOW_MESSAGE(WM_APP_CONFIG_UPDATE_DEVICE, OnConfigRecordUpdate)
ON_WINDOW_MESSAGE(WM_MOVE_COUNTY_ACK, OnMoveCountyAck)
// Messages the main window does not act on; a heap copy they carry is freed with the message.
ON_WINDOW_MESSAGE(WM_TERRITORY_CONFIG_REPLY, OnNothing)
ON_WINDOW_MESSAGE(WM_CHANGE_OMC_MODE_ACK, OnNothing)
ON_WINDOW_MESSAGE(WM_DRAWER_PLAN, OnNothing)
ON_WINDOW_MESSAGE(WM_LOCAL_COMMAND, OnNothing)
ON_WINDOW_MESSAGE(WM_PSTN_CON_STAT_REPORT, OnNothing)
ON_WINDOW_MESSAGE(WM_SET_TERRITORY_FILTER_PREFERENCE, OnSetTerritoryFilterPreference)
ON_WINDOW_MESSAGE(WM_RESET_TERRITORY_FILTER_PREFERENCE, OnResetTerritoryFilterPreference)
ON_REGISTERED_MESSAGE(g_setConnectedMessage, OnSetConnectedRequest)
ON_REGISTERED_MESSAGE(g_setConnectionUIMessage, OnSetConnectionUIRequest)
ON_REGISTERED_MESSAGE(g_startConnectPollMessage, OnStartConnectPollRequest)
ON_REGISTERED_MESSAGE(g_profileSaveFailedMessage, OnProfileSaveFailed)
// Commands of menu 390, toolbar 349 and context menu 103.
ON_COMMAND(cmd::OpenLogger, OnOpenLogger)
ON_COMMAND(cmd::OpenReports, OnOpenReports)
ON_COMMAND(cmd::ReconnectGU, OnReconnectGU)
ON_COMMAND(cmd::RadioActivityStat, OnRadioActivityStat)
ON_COMMAND(cmd::Login, OnLogin)
ON_COMMAND(cmd::Logout, OnLogout)
ON_COMMAND(cmd::Reload, OnReloadWithQuestion)
ON_COMMAND(cmd::CreateTechnicianProfile, OnCreateTechnicianProfile)
ON_COMMAND(cmd::SWLoad, OnSWLoad)
ON_COMMAND(cmd::AudioKeyLoad, OnAudioKeyLoad)
ON_COMMAND(cmd::AddGU, OnAddGU)
ON_COMMAND(cmd::ResetGU, OnResetGU)
ON_COMMAND(cmd::RemoveGU, OnRemoveGU)
ON_COMMAND(cmd::ConnectionList, OnConnectionList)
ON_COMMAND(cmd::SendProfile, OnSendProfile)
ON_COMMAND(cmd::Settings, OnSettings)
ON_COMMAND(cmd::OMCList, OnOMCList)
ON_COMMAND(cmd::FilterPreferences, OnFilterPreferences)
ON_COMMAND(cmd::FilterDefaults, OnFilterDefaults)
ON_COMMAND_RANGE(cmd::ShowGUs, cmd::ShowGUs, OnDebugDump)
ON_COMMAND_RANGE(cmd::ShowLocalGUs, cmd::ShowLocalGUs, OnDebugDump)
ON_COMMAND_RANGE(cmd::ShowResources, cmd::ShowRegions, OnDebugDump)
ON_COMMAND_RANGE(cmd::ShowGroups, cmd::ShowGroups, OnDebugDump)
ON_COMMAND_RANGE(cmd::ShowAgencies, cmd::ShowAgencies, OnDebugDump)
ON_COMMAND_RANGE(cmd::ShowDownloadDates, cmd::ShowDownloadDates, OnDebugDump)
ON_COMMAND(cmd::About, OnAbout)
ON_COMMAND(cmd::HelpIndex, OnHelpIndex)
ON_COMMAND(cmd::ModifyGU, OnModifyGU)
ON_COMMAND(cmd::AudioMonitoring, OnAudioMonitoring)
ON_COMMAND(cmd::ConnectResource, OnConnectResource)
ON_COMMAND(cmd::DisconnectResource, OnDisconnectResource)
// Commands only the message map knows.
ON_COMMAND_RANGE(cmd::CreateRoutingFile, cmd::CreateRoutingFile, OnCreateFile)
ON_COMMAND_RANGE(cmd::CreateGroupFile, cmd::CreateAllFiles, OnCreateFile)
ON_COMMAND(cmd::ReloadAllUserProfile, OnReloadAllUserProfile)
ON_COMMAND(cmd::ReconnectOMC, OnReconnectOMC)
ON_COMMAND(cmd::EnterGUIp, OnEnterGUIp)
ON_COMMAND(cmd::LoadSystemParams, OnLoadSystemParams)
ON_COMMAND(cmd::WSAudioMonitoring, OnWSAudioMonitoring)
ON_COMMAND(cmd::RadioAudioMonitoring, OnRadioAudioMonitoring)
ON_COMMAND(cmd::ReloadWithQuestion, OnReloadWithQuestion)
ON_COMMAND(cmd::SystemReboot, OnSystemReboot)
ON_COMMAND(cmd::WSTerminalService, OnWSTerminalService)
ON_COMMAND(cmd::AudioMonitoringSheet, OnAudioMonitoringSheet)
ON_COMMAND(cmd::LogReconnectCounters, OnLogReconnectCounters)
ON_COMMAND(cmd::ZeroReconnectCounters, OnZeroReconnectCounters)
ON_COMMAND(cmd::RGUActivityStatistics, OnRGUActivityStatistics)
ON_COMMAND(cmd::StartReloadTimer, OnStartReloadTimer)
ON_COMMAND(cmd::StopReloadTimer, OnStopReloadTimer)
ON_COMMAND_RANGE(42971, 42971, OnNoCommand)
ON_COMMAND_RANGE(32835, 32835, OnNoCommand)
ON_COMMAND_RANGE(42973, 42973, OnNoCommand)
ON_COMMAND_RANGE(42982, 42982, OnNoCommand)
ON_COMMAND_RANGE(42985, 42985, OnNoCommand)
ON_COMMAND_RANGE(43104, 43104, OnNoCommand)
ON_COMMAND_RANGE(43111, 43111, OnNoCommand)
END_MESSAGE_MAP()
