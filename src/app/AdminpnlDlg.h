// CAdminpnlDlg: the program's main window. A modal dialog (template 102) that owns the long-lived objects (system
// database, conference list, settings table, UDP messengers, configuration manager, system parameters), carries
// menu 390, toolbar 349 and a four-pane status bar with a progress bar in pane 2, receives what the OMC link, the
// unit links, the reply waits and the views hand over as window messages, and runs the timers that finish an OMC
// connection (100), reload (103), reconnect to a lost OMC (104) and close the splash window (105).
//
// Threads: every member runs on the GUI thread, except PostLogTextToMainWindow and IsLoggerWindowVisible.
// Workers reach the window by its handle only (the seams of the OMC link and the unit links).
#pragma once

#include "app/AppMessages.h"
#include "app/OpenAppDlg.h"
#include "config/SystemParams.h"
#include "controls/MyProgressCtrl.h"
#include "database/RoutingTblRecords.h"
#include "database/UpwardServices.h"
#include "platform/ComboBox.h"
#include "platform/Dialog.h"
#include "platform/Menu.h"
#include "platform/StatusBar.h"
#include "platform/Sync.h"
#include "platform/ToolBar.h"
#include "platform/WindowMessages.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CAdminWindows;
class CConferenceList;
class CManageCardConfig;
class CProfileManager;
class CRoutingTblIterator;
class CSystemParams;
class CScopeFunctionalDlg;
class CWSRecordDialog;
class CUploadGUConfFiles;
class CSystemTreeDlg;
class CTerritoryView;
class CAddModifyTerr;
class CCommonMessageBox;
class CConnectionDlg;
class CLoggerDlg;
class MainActivityStatWindow;
class CTerritoryFilterPreferenceStore;
class CTreeMultiColumnDlg;
class CActivityStatDlg;
class IniParser;
class Udp_messanger;

constexpr UINT IDD_ADMINPNL_DIALOG = 102;
constexpr UINT IDR_MAINFRAME_ICON = 391;
constexpr UINT IDR_MAIN_MENU = 390;
constexpr UINT IDR_RESOURCE_CONTEXT_MENU = 103;
constexpr UINT IDR_MAIN_TOOLBAR = 349;
constexpr int IDC_OBJECTS_COMBO = 1010;
constexpr int IDC_RESOLUTION_COMBO = 1011;
constexpr int IDC_VIEW_GROUP = 2085;
constexpr int IDC_OBJECTS_LABEL = 2087;
constexpr int IDC_RESOLUTION_LABEL = 2093;

// Commands of menu 390, toolbar 349 and context menu 103, and the commands only the message map knows.
namespace cmd {
constexpr UINT OpenLogger = 32774;
constexpr UINT OpenReports = 42993;
constexpr UINT ReconnectGU = 42936;
constexpr UINT RadioActivityStat = 42990;
constexpr UINT Login = 32846;
constexpr UINT Logout = 32847;
constexpr UINT Reload = 32871;
constexpr UINT CreateTechnicianProfile = 42933;
constexpr UINT SWLoad = 42953;
constexpr UINT AudioKeyLoad = 42939;
constexpr UINT AddGU = 42872;
constexpr UINT ResetGU = 42994;
constexpr UINT RemoveGU = 42995;
constexpr UINT ConnectionList = 42963;
constexpr UINT SendProfile = 43002;
constexpr UINT Settings = 43113;
constexpr UINT OMCList = 43115;
constexpr UINT FilterPreferences = 43117;
constexpr UINT FilterDefaults = 43118;
constexpr UINT ShowGUs = 42927;
constexpr UINT ShowLocalGUs = 43001;
constexpr UINT ShowResources = 32779;
constexpr UINT ShowGroups = 32783;
constexpr UINT ShowPsaps = 32780;
constexpr UINT ShowCounties = 32781;
constexpr UINT ShowRegions = 32782;
constexpr UINT ShowAgencies = 42882;
constexpr UINT ShowDownloadDates = 42970;
constexpr UINT About = 42914;
constexpr UINT HelpIndex = 57670;
constexpr UINT ModifyGU = 42881;
constexpr UINT AudioMonitoring = 42871;
constexpr UINT ConnectResource = 32791;
constexpr UINT DisconnectResource = 32796;
// On no menu: reached through the message map only.
constexpr UINT CreateRoutingFile = 32776;
constexpr UINT CreateGroupFile = 32784;
constexpr UINT CreatePsapFile = 32785;
constexpr UINT CreateCountyFile = 32787;
constexpr UINT CreateRegionFile = 32786;
constexpr UINT CreateAllFiles = 32788;
constexpr UINT ReloadAllUserProfile = 32777;
constexpr UINT ReconnectOMC = 32868;
constexpr UINT EnterGUIp = 42943;
constexpr UINT LoadSystemParams = 42915;
constexpr UINT WSAudioMonitoring = 42916;
constexpr UINT RadioAudioMonitoring = 42984;
constexpr UINT ReloadWithQuestion = 42926;
constexpr UINT SystemReboot = 42964;
constexpr UINT WSTerminalService = 42974;
constexpr UINT AudioMonitoringSheet = 42975;
constexpr UINT LogReconnectCounters = 42996;
constexpr UINT ZeroReconnectCounters = 42997;
constexpr UINT RGUActivityStatistics = 42998;
constexpr UINT StartReloadTimer = 45575;
constexpr UINT StopReloadTimer = 42940;
constexpr UINT SystemMenuAbout = 16;
}  // namespace cmd

// Status-bar panes.
constexpr int PANE_MAIN = 0;
constexpr int PANE_OMC = 1;
constexpr int PANE_PROGRESS = 2;
constexpr int PANE_RESOURCES = 3;
constexpr UINT ID_PANE_OMC = 32872;
constexpr UINT ID_PANE_PROGRESS = 32876;
constexpr UINT ID_PANE_RESOURCES = 32874;

// Timers.
constexpr UINT_PTR TIMER_CONNECT_POLL = 100;
constexpr UINT_PTR TIMER_101 = 101;
constexpr UINT_PTR TIMER_RELOAD = 103;
constexpr UINT_PTR TIMER_OMC_RECONNECT = 104;
constexpr UINT_PTR TIMER_SPLASH = 105;
// Starts the unit links of a window that was shown but never drawn (shown minimised, say).
constexpr UINT_PTR TIMER_START_UNIT_LINKS = 106;
constexpr UINT START_UNIT_LINKS_FALLBACK_MS = 2000;
// Rewrites the technician profile once a run of unit reports has paused (or has gone on for the longest delay).
constexpr UINT_PTR TIMER_TECHNICIAN_REWRITE = 107;
constexpr UINT TECHNICIAN_REWRITE_QUIET_MS = 300;
constexpr int TECHNICIAN_REWRITE_LONGEST_DELAY_MS = 3000;
constexpr UINT CONNECT_POLL_MS = 5000;
constexpr UINT RELOAD_PERIOD_MS = 120000;
constexpr UINT OMC_RECONNECT_MS = 5000;
constexpr UINT SPLASH_MS = 2000;

constexpr const char* MAIN_CAPTION = "VELDRAN Korla CT";
constexpr const char* APP_RUNNING_TEXT = "Korla CT Application is running";
constexpr int MAX_GATEWAY_UNITS = 4;

// While a dialog, a box or a wait runs above the window's own loop, the request is tried again this often.
constexpr UINT TERMINATION_RETRY_MS = 100;

// Record sizes of the replies handled here.
constexpr std::size_t MODIFY_REPLY_FIXED_SIZE = 407;
constexpr std::size_t MODIFY_REPLY_PORT_SIZE = 144;
constexpr int MODIFY_REPLY_MAX_PORTS = 9;
constexpr std::size_t CONNECTION_REPORT_SIZE = 67;
constexpr std::size_t ADDITIONAL_DATA_ENTRY_SIZE = 33;
constexpr std::size_t ADDITIONAL_DATA_FIRST_ENTRY = 46;
constexpr int ADDITIONAL_DATA_MAX_ENTRIES = 140;
constexpr std::size_t SYSTEM_PARAMS_MESSAGE_SIZE = 2256;
constexpr std::size_t RADIO_ACTIVITY_REPLY_SIZE = 966;
constexpr std::size_t DB_INFO_MESSAGE_SIZE = 3981;
constexpr std::size_t SIP_REPORT_SIZE = 4829;
constexpr std::size_t SIP_REPORT_ENTRY_SIZE = 116;

class CAdminpnlDlg : public CDialog {
public:
    explicit CAdminpnlDlg(CWnd* parent = nullptr);
    ~CAdminpnlDlg() override;

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Tool states and status texts (Part of the menus and commands).
    void SetStatusText(const char* text, int pane);
    std::string GetStatusText(int pane) const;
    void SetOMCConnectionUI(int state);
    void ShowConnectingToOMC();
    void SetConnectedToOMC(BOOL connected);
    void UpdateResourcesNumberPane();
    void UpdateResourceContextMenu(ResourceDBIter resource, CMenu* menu);
    // Whether the territory views show the resource's name: never decided here, so FALSE and the flag untouched
    // (the views then offer "&ShowName").
    BOOL IsResourceNameShown(ResourceDBIter resource, BOOL& shown);
    void StartConnectPollTimer();
    BOOL SelectedGUCheck(int* resourceId = nullptr);
    void SetCurrentResource(ResourceDBIter resource, BOOL found);
    // Plays the file of the profile's Sounds folder on a thread of its own.
    void PlayProfileSound(const char* fileName);
    BOOL CloseOpenDialogs();
    void CreateDefaultProfile(BOOL createTechnicianProfile);
    // The shutdown routine: TRUE when everything was stopped and deleted, FALSE when the operator kept the
    // window open. After a termination request it does not ask: the request is the operator's (or the system's)
    // answer, and nobody may be there to answer a box.
    BOOL ShutDown();
    // Whether a request from outside to end the program has arrived.
    bool IsTerminationRequested() const { return m_terminationRequested; }

    // The reconnect counters and the attempts since the last drop.
    int GetReconnectTrials() const { return m_reconnectTrials; }
    int GetOMCDrops() const { return m_omcDrops; }
    int GetOMCServerMode() const { return m_omcServerMode; }
    BOOL IsBusy() const { return m_busy.load() != 0 ? TRUE : FALSE; }
    CToolBar& GetToolBar() { return m_toolBar; }
    CStatusBar& GetStatusBar() { return m_statusBar; }
    CMyProgressCtrl& GetProgressCtrl() { return m_progress; }
    CLoggerDlg* GetLoggerDlg() const { return m_logger.get(); }
    CManageCardConfig* GetManageCardConfigObject() const { return m_manageCardConfig.get(); }
    // The operator's territory-filter preference: copied to prefs; 1 when one is set, else 0.
    int GetTerritoryFilterPreferences(sResourceTerritory& prefs);
    // The unit tree dialog, the main view (null before OnInitDialog and after the shutdown).
    CTreeMultiColumnDlg* GetUnitTreeDlg() const { return m_unitTree.get(); }
    CSystemTreeDlg* GetSystemTreeDlg() const { return m_systemTreeDlg.get(); }
    CTerritoryView* GetTerritoryView() const { return m_territoryView.get(); }
    // The radio-activity statistics dialog (null after the shutdown).
    CActivityStatDlg* GetActivityStatDlg() const;
    // The connect and disconnect dialog (null after the shutdown).
    CConnectionDlg* GetConnectionDlg() const { return m_connectionDlg.get(); }
    // The administration windows: status, alarm history, GU reports, OMC performance (null after the shutdown).
    CAdminWindows* GetAdminWindows() const { return m_adminWindows.get(); }
    CProfileManager& GetProfileManagerObject() { return *m_profileManager; }
    // A unit's resource is being removed: the territory view of the owner (the system-tree dialog's or this
    // window's) lets go of it when it has a window.
    void NotifyTerritoryViewOfRemoval(TerritoryViewOwner owner, ResourceDBIter resource, WORD resIdNet);
    // What the configuration manager asks of this window (app/ProgramSeams.cpp installs it): Add Gateway Unit
    // enabled again, an OMC device record applied as the OMC's add (mode 0) or modify (mode 1) answer would (0
    // taken), a unit's add/update flag cleared, the technician profile written again.
    void EnableAddGatewayUnit();
    int ApplyDeviceReply(int mode, const BYTE* record, std::size_t length);
    void ClearUnitAddUpdateFlag(DWORD ipNet);
    void RewriteTechnicianProfileForConfiguration();

    // The busy field the status bar's progress bar writes.
    void SetBusy(int value) { m_busy = value; }
    int GetBusy() const { return m_busy.load(); }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;

    // Framework messages.
    void OnTimer(UINT_PTR id);
    void OnSize(UINT type, int cx, int cy);
    void OnLButtonDblClk(UINT flags, CPoint point);
    LRESULT OnSysCommand(WPARAM wParam, LPARAM lParam);
    LRESULT OnMenuSelect(WPARAM wParam, LPARAM lParam);
    void OnToolTipText(UINT id, NMHDR* header, LRESULT* result);

    // Messages of threads and views.
    LRESULT OnLogText(const ReceivedBytes& text);
    LRESULT OnTerminationRequest(const NoPayload&);
    LRESULT OnReturnZero(const NoPayload&);
    // A message the main window does not act on (a block it carries is freed with it).
    template <class Payload> LRESULT OnNothing(const Payload&) { return 1; }
    LRESULT OnRemoveUnitReply(const ReceivedBytes& reply);
    LRESULT OnModifyDeviceReply(const ReceivedBytes& reply);
    LRESULT OnAddDeviceReply(const ReceivedBytes& reply);
    using DeviceReplyHandler = int (CAdminpnlDlg::*)(const BYTE* record, std::size_t length);
    LRESULT OnDeviceReply(const ReceivedBytes& reply, const char* handlerName, DeviceReplyHandler handle);
    LRESULT OnConfigurationStepReply(const GUAck& ack);
    LRESULT OnTcpTaskExit(const WParamValue<LPARAM>& reason);
    LRESULT OnSystemParamsMessage(const PostedBlock<LPARAM>& message);
    LRESULT OnRequestSystemParamsAgain(const NoPayload&);
    LRESULT OnAudioFileTimeout(const NoPayload&);
    LRESULT OnRoutingResources(const ReceivedBytes& update);
    LRESULT OnRoutingRemoveResources(const ReceivedBytes& removal);
    LRESULT OnAudioSettings(const ReceivedBytes& settings);
    LRESULT OnAudioMsg4(const ReceivedBytes& message);
    LRESULT OnAudioFileSaved(const NoPayload&);
    LRESULT OnEnableCommand(const CommandState& command);
    LRESULT OnProgressStop(const NoPayload&);
    LRESULT OnProgressStart(const WParamValue<int>& milliseconds);
    LRESULT OnLoadTechnicianProfile(const WParamValue<int>& flag);
    LRESULT OnEndTechnicianSession(const NoPayload&);
    LRESULT OnDBConfigUpdateReply(const UnitReply& reply);
    LRESULT OnSetCurrentResource(const CurrentResource& resource);
    LRESULT OnGUDBUpdated(const WParamValue<BYTE>& changes);
    LRESULT OnConnectionTable(const ReceivedBytes& table);
    LRESULT OnSystemParamsToSheet(const ReceivedBytes& message);
    LRESULT OnOMCModeInfo(const WParamValue<int>& mode);
    LRESULT OnResourcesPane(const NoPayload&);
    LRESULT OnConnectionReport(const ReceivedBytes& report);
    LRESULT OnDisconnectionReport(const ResourceIdPair& resources);
    LRESULT OnRadioButtonReply(const UnitReply& reply);
    LRESULT OnDetectRadioCmdMode(const UnitIndication& indication);
    LRESULT OnUpdateDisplayRadio(const UnitIndication& indication);
    LRESULT OnGUReplyOrTimeout(const NoPayload&);
    LRESULT OnUpdateResourceContextMenu(const ResourceContextMenu& menu);
    LRESULT OnRunConfFilesTransfer(const NoPayload&);
    LRESULT OnTimerWork(const WParamValue<UINT_PTR>& timer);
    LRESULT OnConfigurationSequenceReply(const UnitReply& reply);
    LRESULT OnTRCConfigNotReceived(const NoPayload&);
    LRESULT OnCloneDataNotReceived(const NoPayload&);
    LRESULT OnSeq2Reply(const UnitReply& reply);
    LRESULT OnSeq2NotReceived(const NoPayload&);
    LRESULT OnRedirectAudioStream(const ReceivedBytes& reply);
    LRESULT OnReopenUnitMessenger(const NoPayload&);
    LRESULT OnScopeTestResult(const ReceivedBytes& result);
    LRESULT OnCloseUnitMessenger(const NoPayload&);
    LRESULT OnEndUpdateData(const NoPayload&);
    LRESULT OnProfileSaveFailed(WPARAM wParam, LPARAM lParam);
    LRESULT OnStateData(const ReceivedBytes& state);
    LRESULT OnStartSplashTimer(const NoPayload&);
    void OnShowWindow(BOOL show, UINT status);
    void OnPaint();
    void PostStartUnitLinks();
    LRESULT OnStartUnitLinks(const NoPayload&);
    LRESULT OnAudioMonitoringRadio(const NoPayload&);
    LRESULT OnAudioMonitoringWS(const NoPayload&);
    LRESULT OnChangeableSettings(const ChangeableSettingsUpdate& update);
    LRESULT OnEnableRadioActivityStat(const WParamValue<int>& enable);
    LRESULT OnRadioActivityStat(const PostedBlock<LPARAM>& statistics);
    // The OMC's move-county report goes on to the move-county window.
    LRESULT OnMoveCountyAck(const OmcReceived& ack);
    LRESULT OnEnableRemoveReset(const WParamValue<int>& enable);
    LRESULT OnActivityStatNoReply(const NoPayload&);
    LRESULT OnGUDBInfo(const PostedBlock<DWORD>& info);
    LRESULT OnGUFirstConnectFailed(const WParamValue<DWORD>& unit);
    LRESULT OnGULinkLost(const WParamValue<DWORD>& unit);
    LRESULT OnRebuildDefaultProfile(const NoPayload&);
    LRESULT OnConnectionTableAdditionalData(const ReceivedBytes& data);
    LRESULT OnLFSystemMode(const PostedBlock<DWORD>& report);
    LRESULT OnLowTierNotification(const PostedBlock<DWORD>& notification);
    LRESULT OnOMCReloadTimeout(const NoPayload&);
    LRESULT OnProgButtonsReport(const UnitReply& report);
    LRESULT OnSetDynamicButtonsInactive(const UnitReply& reply);
    LRESULT OnAppReload(const NoPayload&);
    LRESULT OnConfigRecordAdd(const ReceivedBytes& record);
    LRESULT OnConfigRecordUpdate(const ReceivedBytes& record);
    LRESULT OnSetConnectedRequest(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetConnectionUIRequest(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetTerritoryFilterPreference(const TerritoryPreferenceNotice& notice);
    LRESULT OnResetTerritoryFilterPreference(const NoPayload&);
    LRESULT OnStartConnectPollRequest(WPARAM wParam, LPARAM lParam);

    // Commands.
    void OnOpenLogger();
    void OnOpenReports();
    void OnReconnectGU();
    void OnRadioActivityStat();
    void OnLogin();
    void OnLogout();
    void OnReloadWithQuestion();
    void OnCreateTechnicianProfile();
    void OnSWLoad();
    void OnAudioKeyLoad();
    void OnAddGU();
    void OnResetGU();
    void OnRemoveGU();
    void OnConnectionList();
    void OnSendProfile();
    void OnSettings();
    void OnOMCList();
    void OnFilterPreferences();
    void OnFilterDefaults();
    void OnDebugDump(UINT id);
    void OnAbout();
    void OnHelpIndex();
    void OnModifyGU();
    void OnAudioMonitoring();
    void OnConnectResource();
    void OnDisconnectResource();
    void OnCreateFile(UINT id);
    void OnReloadAllUserProfile();
    void OnReconnectOMC();
    void OnEnterGUIp();
    void OnLoadSystemParams();
    void OnWSAudioMonitoring();
    void OnRadioAudioMonitoring();
    void OnSystemReboot();
    void OnWSTerminalService();
    void OnAudioMonitoringSheet();
    void OnLogReconnectCounters();
    void OnZeroReconnectCounters();
    void OnRGUActivityStatistics();
    void OnStartReloadTimer();
    void OnStopReloadTimer();
    void OnNoCommand(UINT id);

    DECLARE_MESSAGE_MAP()

private:
    void ApplyIniSettings();
    void LoadProfile();
    BOOL CreateToolBarAndMenu();
    void CreateStatusBar();
    int StatusPaneWidth(int pane, int width, const std::vector<std::string>& texts) const;
    void WidenStatusPaneToItsText(int pane);
    void CreateUnitTree();
    void PlaceUnitTree();
    void DestroyUnitTree();
    // The resource selected in the unit tree (host order), -1 when none.
    int SelectedResourceId();
    void InstallSeams();
    void RemoveSeams();
    void EnableMenuItem(UINT id, UINT flags);
    void SetReconnectingToolState();
    void SetTitleSuffix();
    void ConnectionCompletionWork();
    void ReconnectAttemptWork();
    void Reload(BOOL ask, BOOL changesOnly);
    void OpenConnectionDialog(BOOL connect);
    void RunAudioMonitoring(BOOL workstation);
    void RewriteTechnicianProfile();
    // Asks for a rewrite of the technician profile, done once for a whole run of requests.
    void RequestTechnicianProfileRewrite();
    void StopSoundThreads();
    int AddAcceptedDevice(const BYTE* record, std::size_t length);
    int HandleAddDeviceReplyFromOMC(const BYTE* record, std::size_t length);
    int HandleUpdateDeviceReplyFromOMC(const BYTE* record, std::size_t length);
    std::string PortErrorList(const BYTE* record, std::size_t length);
    int HandleOMCConnReport(const BYTE* message, std::size_t length);
    int CheckReportedUnitId(const BYTE* message, DWORD ipNet);
    int CheckUnitConflicts(const BYTE* message, DWORD ipNet);
    void CheckUnitTerritory(const BYTE* message, DWORD ipNet);
    void DeleteOwnedObjects();
    void ApplyChangeableSettingsToModules(BOOL applyToTable, const void* record);

    // Embedded members.
    std::unique_ptr<CUploadGUConfFiles> m_uploadGUConfFiles;
    std::unique_ptr<CSystemTreeDlg> m_systemTreeDlg;
    std::unique_ptr<CProfileManager> m_profileManager;
    std::unique_ptr<CAddModifyTerr> m_addModifyTerr;
    std::unique_ptr<CTerritoryView> m_territoryView;
    CComboBox m_resolutionCombo;
    CComboBox m_objectsCombo;
    ResourceDBIter m_currentResource{};
    BOOL m_currentResourceFound = FALSE;
    std::time_t m_startTime = 0;
    CToolBar m_toolBar;
    CStatusBar m_statusBar;
    std::unique_ptr<CWSRecordDialog> m_wsRecordDialog;
    CMyProgressCtrl m_progress;
    RECT m_clientRect{};
    CMenu m_mainMenu;
    std::unique_ptr<CScopeFunctionalDlg> m_scopeDlg;
    COpenAppDlg m_splash;

    // Objects the constructor creates, in this order.
    std::unique_ptr<Udp_messanger> m_unitMessanger;
    std::unique_ptr<Udp_messanger> m_localMessanger;
    std::unique_ptr<CLoggerDlg> m_logger;
    std::unique_ptr<CManageCardConfig> m_manageCardConfig;
    std::unique_ptr<CSystemParams> m_systemParams;
    std::unique_ptr<CRoutingTblIterator> m_routingTbl;
    std::unique_ptr<CConferenceList> m_conferenceList;
    std::unique_ptr<IniParser> m_iniParser;
    std::unique_ptr<CConnectionDlg> m_connectionDlg;
    // The territory-filter preference, the filters' preference source while the window object lives.
    std::shared_ptr<CTerritoryFilterPreferenceStore> m_filterPreference;
    // The radio-activity statistics dialog, which the configuration manager opens and feeds.
    std::unique_ptr<MainActivityStatWindow> m_activityStat;
    std::unique_ptr<CAdminWindows> m_adminWindows;
    // The unit tree dialog, made in OnInitDialog as a child under the toolbar.
    std::unique_ptr<CTreeMultiColumnDlg> m_unitTree;

    int m_reconnectTrials = 0;
    int m_omcDrops = 0;
    int m_attemptsSinceDrop = 0;
    int m_omcServerMode = 1;
    UINT_PTR m_timer101 = 0;
    UINT_PTR m_timer105 = 0;
    UINT_PTR m_timer100 = 0;
    UINT_PTR m_timer103 = 0;
    bool m_technicianRewritePending = false;
    std::chrono::steady_clock::time_point m_technicianRewriteRequestedSince;
    int m_marginX = 10;
    int m_marginY = 120;
    std::atomic<int> m_busy{0};
    bool m_standbyNoticeOpen = false;
    std::unique_ptr<CCommonMessageBox> m_standbyNotice;  // made the first time a standby server is reported
    bool m_shutDown = false;
    bool m_terminationRequested = false;
    bool m_closingOnRequest = false;
    HWND m_omcMainWindow = NULL_HWND;  // the handle this window gave the OMC link
    bool m_toolBarCreated = false;
    // Set by the start-up, cleared when the links to the units are opened (once, after the window shows).
    bool m_unitLinksPending = false;
    bool m_unitLinksPosted = false;
    std::string m_titleSuffix;
    std::vector<HANDLE> m_soundThreads;
    HANDLE m_systemParamsWaiter;  // the wait for the system parameters asked for after a login
    // Bottom distances of the controls the resize handler moves (no unit tree dialog).
    struct BottomControl {
        int id;
        RECT rect;
    };
    std::vector<BottomControl> m_bottomControls;
};

// Accessors of the long-lived objects (any thread; null before construction and after the shutdown).
CAdminpnlDlg* GetAdminpnlDlg();
Udp_messanger* GetLocalUdpMessanger();
// TRUE when the main window's logger window exists, has a window and is visible (any thread).
BOOL IsLoggerWindowVisible();
// Any thread: posts a copy of the text to the main window, which appends it to the logger window.
void PostLogTextToMainWindow(const char* text, int length);
// The program-wide flags of Part of the main window's state.
void SetResourcesChangedFlag();
void ClearResourcesChangedFlag();
BOOL GetResourcesChangedFlag();
void SetOMCConnectionCompletedFlag();
void ClearOMCConnectionCompletedFlag();
BOOL GetOMCConnectionCompletedFlag();
// The configuration request sent to a unit and not yet answered: GetPendingGUConfigRequestTime and
// SetPendingGUConfigRequestTime of the unit links (comm/UnitLinkState.h).
// EnableMenuItem on the main window's menu, with the flags as they are (0 enables, 3 greys and disables).
void EnableMainMenuItem(UINT id, UINT flags);
// The colour of a talk-path line by connection type (red in the low byte).
DWORD GetConLineColorAsConnType(int connectionType);
// The local-connection unit's network address (0: none).
DWORD GetLocalConnectionUnitIp();
void SetLocalConnectionUnitIp(DWORD ipNet);
