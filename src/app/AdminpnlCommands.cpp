// The main window's menus, toolbar and status bar states, its timers and its commands.
#include "app/AdminpnlDlg.h"

#include "app/AboutDlg.h"
#include "app/AddNewResDlg.h"
#include "app/AddUnitCommand.h"
#include "app/AdminpnlApp.h"
#include "app/ConnectionDlg.h"
#include "app/ConnectionsViewDlg.h"
#include "app/LoggerDlg.h"
#include "app/OMCListManagementDlg.h"
#include "app/TerritoryFilterPreference.h"
#include "app/TreeMultiColumnDlg.h"
#include "audio/ScopeFunctionalDlg.h"
#include "audio/WSRecordDialog.h"
#include "baselib/config_helpers.h"
#include "baselib/install_folders.h"
#include "baselib/log_core.h"
#include "baselib/net_address.h"
#include "comm/LoginData.h"
#include "comm/OmcClient.h"
#include "comm/OmcConnection.h"
#include "comm/OmcGroups.h"
#include "comm/OmcMainWindow.h"
#include "comm/OmcThreads.h"
#include "comm/ProfileManager.h"
#include "comm/UdpMessanger.h"
#include "comm/UnitLinkState.h"
#include "comm/UnitMessages.h"
#include "config/InifileDlg.h"
#include "config/ManageCardConfig.h"
#include "config/SystemTreeDlg.h"
#include "database/ConferenceList.h"
#include "database/RoutingTblIterator.h"
#include "database/RoutingTblRecords.h"
#include "platform/FileDialog.h"
#include "platform/Format.h"
#include "platform/GuiWait.h"
#include "platform/Messages.h"
#include "platform/ProcessLauncher.h"
#include "platform/Prompts.h"
#include "sysload/AudioKeyDlg.h"
#include "sysload/RGUActivityStatistics.h"
#include "sysload/SWLoadDBDlg.h"
#include "sysload/SystemRebootDlg.h"
#include "sysload/UploadGUConfFiles.h"
#include "sysload/WSTerminalServiceDlg.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <unordered_map>

namespace {

// Both flags go together wherever an item is switched off here; MF_ENABLED is the counterpart that
// switches it on.
constexpr UINT kGreyed = MF_GRAYED | MF_DISABLED;
constexpr UINT kButtonReloadWithQuestion = 42926;
constexpr UINT kButton42944 = 42944;
constexpr UINT kButton42969 = 42969;
constexpr const char* kReconnectSound = "Ding.wav";

std::string LocalTimeText()
{
    // ctime_r needs 26 bytes at least and ends its text with a newline, so the returned string
    // carries one. If the conversion fails, the zeroed buffer gives an empty string.
    std::time_t now = std::time(nullptr);
    char buffer[64] = {};
    ctime_r(&now, buffer);
    return buffer;
}

// The OMC reply time-out the reload's watchdog reads once when it starts.
int g_reloadTimeout = 0;

}  // namespace

// Callable from any thread. The menu is touched directly only on the GUI thread; elsewhere the id
// and flags are posted to the main window, so the change takes effect later, when that message is
// handled. Without a main window the call does nothing.
void EnableMainMenuItem(UINT id, UINT flags)
{
    if (CAdminpnlDlg* main = GetAdminpnlDlg(); main != nullptr && IsGuiThread()) {
        if (CMenu* menu = main->GetMenu())
            menu->EnableMenuItem(id, MF_BYCOMMAND | flags);
    } else if (HWND hwnd = GetOmcMainWindow(); hwnd != NULL_HWND) {
        WM_ENABLE_COMMAND.Post(hwnd, {id, flags});
    }
}

// Types 1 and 2 share one colour. A type outside 0 to 6 is logged and gets 0x00FFFF, a value no
// listed type uses, so it stands out on the screen.
DWORD GetConLineColorAsConnType(int connectionType)
{
    switch (connectionType) {
    case 0:
        return 0xFF0000;
    case 1:
    case 2:
        return 0x00FF00;
    case 3:
        return 0;
    case 4:
        return 0xFFFFFF;
    case 5:
        return 0xFF00FF;
    case 6:
        return 0x0000FF;
    default:
        log_message(2, "GetConLineColorAsConnType %d", connectionType);
        return 0x00FFFF;
    }
}

// ---- Tool states and status panes ----

void CAdminpnlDlg::EnableMenuItem(UINT id, UINT flags)
{
    if (CMenu* menu = GetMenu())
        menu->EnableMenuItem(id, MF_BYCOMMAND | flags);
}

void CAdminpnlDlg::SetStatusText(const char* text, int pane)
{
    // The status bar may not have been created yet; the text is then dropped, not kept for later.
    // A null text empties the pane.
    if (m_statusBar.GetSafeHwnd() != NULL_HWND)
        m_statusBar.SetPaneText(pane, text != nullptr ? text : "");
}

std::string CAdminpnlDlg::GetStatusText(int pane) const
{
    return m_statusBar.GetSafeHwnd() != NULL_HWND ? m_statusBar.GetPaneText(pane) : std::string();
}

// Sets the Login and Logout items and buttons for one of three looks. Connected shows an enabled
// Logout, disconnected shows an enabled Login, and reloading keeps Logout visible but disabled, so
// the session cannot be ended from there halfway through a reload. It changes only the controls;
// callers set the connection state separately with SetOMCConnectionState.
void CAdminpnlDlg::SetOMCConnectionUI(int state)
{
    CToolBarCtrl& buttons = m_toolBar.GetToolBarCtrl();
    const bool connected = state == OMC_STATE_CONNECTED;
    const bool reloading = state == OMC_STATE_RELOADING;
    // Any state other than those two is drawn as disconnected, so exactly one of the three flags
    // is true.
    const bool disconnected = !connected && !reloading;
    EnableMenuItem(cmd::Login, disconnected ? MF_ENABLED : kGreyed);
    // HideButton takes TRUE to hide, the opposite sense of EnableButton on the next line.
    buttons.HideButton(cmd::Login, disconnected ? FALSE : TRUE);
    buttons.EnableButton(cmd::Login, disconnected ? TRUE : FALSE);
    EnableMenuItem(cmd::Logout, connected ? MF_ENABLED : kGreyed);
    buttons.HideButton(cmd::Logout, disconnected ? TRUE : FALSE);
    buttons.EnableButton(cmd::Logout, connected ? TRUE : FALSE);
    EnableMenuItem(cmd::CreateTechnicianProfile, connected ? MF_ENABLED : kGreyed);
    EnableMenuItem(cmd::Reload, connected ? MF_ENABLED : kGreyed);
    // Enabled in every state; this also undoes the disabling of ReconnectGU done by
    // ShowConnectingToOMC.
    buttons.EnableButton(cmd::ReconnectGU, TRUE);
    buttons.EnableButton(cmd::EnterGUIp, TRUE);
}

// Used while an attempt is under way: Login and Logout are both hidden and greyed, so neither can
// be started until the outcome is known. SetOMCConnectionUI or SetReconnectingToolState brings one
// of them back.
void CAdminpnlDlg::ShowConnectingToOMC()
{
    SetStatusText("Connecting to OMC . . .", PANE_OMC);
    CToolBarCtrl& buttons = m_toolBar.GetToolBarCtrl();
    buttons.HideButton(cmd::Login, TRUE);
    buttons.HideButton(cmd::Logout, TRUE);
    EnableMenuItem(cmd::Login, kGreyed);
    EnableMenuItem(cmd::Logout, kGreyed);
    buttons.EnableButton(cmd::ReconnectGU, FALSE);
}

// Between a drop and the next successful connection Logout stays usable, while Login is hidden and
// the commands that need an OMC session, such as reload and the technician profile, are switched
// off.
void CAdminpnlDlg::SetReconnectingToolState()
{
    CToolBarCtrl& buttons = m_toolBar.GetToolBarCtrl();
    EnableMenuItem(cmd::Logout, MF_ENABLED);
    buttons.HideButton(cmd::Logout, FALSE);
    buttons.EnableButton(cmd::Logout, TRUE);
    buttons.HideButton(cmd::Login, TRUE);
    for (UINT id : {cmd::Reload, kButtonReloadWithQuestion, kButton42944, kButton42969})
        buttons.EnableButton(static_cast<int>(id), FALSE);
    buttons.EnableButton(cmd::ReconnectGU, TRUE);
    buttons.EnableButton(cmd::EnterGUIp, TRUE);
    EnableMenuItem(cmd::CreateTechnicianProfile, kGreyed);
    EnableMenuItem(cmd::Reload, kGreyed);
}

void CAdminpnlDlg::SetTitleSuffix()
{
    // Only mode 0 is standby; every other value is titled active. The suffix is kept in its own
    // member, apart from the caption with the OMC address that it is appended to.
    m_titleSuffix =
        m_omcServerMode == 0 ? " (Standby). Only \"OMC Change Mode\" operation can be performed." : " (Active)";
    SetWindowText(TitleWithOMCIp(MAIN_CAPTION, GetCurrentOMCIp()) + m_titleSuffix);
}

// The one place that moves controls, stored state, title and panes together between connected and
// disconnected. Changing one of them elsewhere would let the window contradict the state.
void CAdminpnlDlg::SetConnectedToOMC(BOOL connected)
{
    if (connected) {
        LoginData user = GetLoggedInUserData();
        // The name sits in a fixed-size field that may be filled to its last byte without a
        // terminator, so its length is bounded by the field.
        std::string name(user.userName, strnlen(user.userName, sizeof user.userName));
        SetStatusText(Format("User %s connected to OMC", name.c_str()).c_str(), PANE_OMC);
        WidenStatusPaneToItsText(PANE_OMC);
        SetOMCConnectionUI(OMC_STATE_CONNECTED);
        SetOMCConnectionState(OMC_STATE_CONNECTED);
        SetTitleSuffix();
    } else {
        // ReconnectAttemptWork returns at once while this is 0, so a disconnect made here is not
        // followed by another attempt. ConnectionCompletionWork sets it back to 1.
        SetACPLoop(0);
        SetStatusText("Disconnected from OMC", PANE_OMC);
        SetOMCConnectionUI(OMC_STATE_DISCONNECTED);
        SetOMCConnectionState(OMC_STATE_DISCONNECTED);
        m_titleSuffix.clear();
        SetWindowText(MAIN_CAPTION);
    }
    // Comes last because the count depends on IsConnectedToOMC: connected, it is the size of the
    // whole table; otherwise only resources with a known unit are counted.
    UpdateResourcesNumberPane();
}

void CAdminpnlDlg::UpdateResourcesNumberPane()
{
    if (!m_routingTbl)
        return;
    long long count = 0;
    if (IsConnectedToOMC()) {
        count = static_cast<long long>(m_routingTbl->GetResourceDBSize());
    } else {
        // Without an OMC the resources that count are those of a unit in the unit table (each unit looked up once;
        // the records are read as the walk reaches them, under the lock it holds).
        enum : signed char { UNSEEN, KNOWN, UNKNOWN };
        RoutingTblLock lock(*m_routingTbl);
        // One slot for each 16-bit unit id, so the id in network order serves directly as the
        // index. With resources on units 5, 5 and 9 and only unit 5 in the table, two look-ups are
        // made and the count is 2.
        std::vector<signed char> unitState(0x10000, UNSEEN);
        const auto end = m_routingTbl->GetResourceDBEnd();
        for (auto resource = m_routingTbl->GetResourceDBBegin(); resource != end; ++resource) {
            signed char& state = unitState[resource->second.routing.guIdNet];
            if (state == UNSEEN)
                state = m_routingTbl->FindGUById(resource->second.routing.guIdNet).second ? KNOWN : UNKNOWN;
            if (state == KNOWN)
                ++count;
        }
    }
    // An empty table gives the words instead of a number 0.
    SetStatusText(count <= 0 ? "No resources" : Format("Total resources number %d", static_cast<int>(count)).c_str(),
                  PANE_RESOURCES);
}

// Answers FALSE for every resource and leaves the second argument as the caller set it.
BOOL CAdminpnlDlg::IsResourceNameShown(ResourceDBIter, BOOL&)
{
    return FALSE;
}

// Sets each command of the resource menu from four facts: whether the resource is on line, whether
// the OMC link is being rebuilt, whether the user has privilege on it, and whether a unit
// configuration request is still pending. Every listed id is set explicitly, because the menu may
// still hold the states of the resource it was last opened for.
void CAdminpnlDlg::UpdateResourceContextMenu(ResourceDBIter resource, CMenu* menu)
{
    if (menu == nullptr || !m_routingTbl)
        return;
    auto set = [menu](std::initializer_list<UINT> ids, bool enable) {
        for (UINT id : ids)
            menu->EnableMenuItem(id, MF_BYCOMMAND | (enable ? MF_ENABLED : kGreyed));
    };
    const bool reconnecting = GetOMCConnectionState() == OMC_STATE_RECONNECTING;
    const bool privileged = m_routingTbl->GetResourcePriv(resource) != 0;
    // A non-zero time means a configuration request has not been settled; ModifyGU stays greyed
    // until then, even for a privileged user.
    const bool requestPending = GetPendingGUConfigRequestTime() != 0;
    // Any answer other than 1 counts as off line. A reconnect in progress is treated the same way,
    // and in addition withdraws the privileged commands.
    if (m_routingTbl->IsResourceOnLine(resource) != 1 || reconnecting) {
        set({32791, 32796, 42916, 42984, 42968, 42985, 32835}, false);
        if (privileged && !reconnecting) {
            set({cmd::ModifyGU}, !requestPending);
            set({42885, 42924, 42953, 42952}, true);
        } else {
            set({cmd::ModifyGU, 42885, 42924, 42968, 42953, 42952}, false);
        }
        return;
    }
    set({32791, 32796}, true);
    // The found flag is tested first, since m_currentResource must not be read without it. 42985
    // and 32835 exclude each other: mode 1 enables only the second, any other mode only the first.
    const bool bridge = m_currentResourceFound && m_routingTbl->GetResourceMode(m_currentResource) == 1;
    set({42985}, !bridge);
    set({32835}, bridge);
    set({42916, 42984}, true);
    if (privileged) {
        set({cmd::ModifyGU}, !requestPending);
        set({42885, 42924, 42968, 42953, 42952}, true);
    } else {
        set({cmd::ModifyGU, 42885, 42924, 42968, 42953, 42952}, false);
    }
}

// The iterator and its flag belong together: m_currentResource may be used only while the flag is
// TRUE. Reload clears the flag because emptying the tables leaves the iterator pointing at
// nothing.
void CAdminpnlDlg::SetCurrentResource(ResourceDBIter resource, BOOL found)
{
    m_currentResource = resource;
    m_currentResourceFound = found;
}

// The common gate of the unit commands. It tells the operator what is missing, so callers just
// return on FALSE. Both a current unit address and a selected resource are needed; resourceId may
// be null and is written only on success.
BOOL CAdminpnlDlg::SelectedGUCheck(int* resourceId)
{
    if (!m_routingTbl || m_routingTbl->GetGUDBSize() == 0) {
        MessageBox("There are no GUs in VELDRAN Korla CT system!", "Action Error", MB_ICONEXCLAMATION);
        return FALSE;
    }
    int selected = SelectedResourceId();
    if (GetCurrentGUIp() == 0 || selected == -1) {
        MessageBox("Please select GU to perform an action", "Action Error", MB_ICONEXCLAMATION);
        return FALSE;
    }
    if (resourceId != nullptr)
        *resourceId = selected;
    return TRUE;
}

void CAdminpnlDlg::RewriteTechnicianProfile()
{
    // A rewrite asked for and not done yet is done by this one.
    if (m_technicianRewritePending) {
        // Flag and timer are dropped before the work, so the delayed rewrite does not repeat what
        // is done now.
        m_technicianRewritePending = false;
        KillTimer(TIMER_TECHNICIAN_REWRITE);
    }
    std::string path;
    m_profileManager->CreateTechnicianProfile(path, FALSE, 0);
}

// Gathers a burst of requests into one rewrite. Each request restarts the quiet timer, until the
// first of them is older than the longest delay; from then on the running timer is left to expire.
// If the quiet time were 2 s and the longest delay 10 s, requests every second from 0 would
// restart the timer up to second 9, and the rewrite would run at second 11.
void CAdminpnlDlg::RequestTechnicianProfileRewrite()
{
    // A steady clock, so that a change of the system time neither shortens nor stretches the
    // delay.
    const auto now = std::chrono::steady_clock::now();
    if (!m_technicianRewritePending) {
        m_technicianRewritePending = true;
        m_technicianRewriteRequestedSince = now;
    } else if (now - m_technicianRewriteRequestedSince >=
               std::chrono::milliseconds(TECHNICIAN_REWRITE_LONGEST_DELAY_MS)) {
        return;  // requests keep coming: the running timer is not put off again
    }
    SetTimer(TIMER_TECHNICIAN_REWRITE, TECHNICIAN_REWRITE_QUIET_MS);
}

// ---- Timers ----

void CAdminpnlDlg::StartConnectPollTimer()
{
    // Fires once per start, since OnTimer kills it; ConnectionCompletionWork starts it again after
    // each round.
    m_timer100 = SetTimer(TIMER_CONNECT_POLL, CONNECT_POLL_MS);
}

// Light work is done here; the rest is posted as WM_TIMER_WORK, so it runs from the message queue
// and not inside the timer call. The timers named below are killed on their first tick and act
// once. TIMER_RELOAD is not among them and therefore keeps ticking until OnStopReloadTimer.
void CAdminpnlDlg::OnTimer(UINT_PTR id)
{
    if (id == TIMER_TECHNICIAN_REWRITE) {
        KillTimer(TIMER_TECHNICIAN_REWRITE);
        // Tested again because a tick may still arrive after RewriteTechnicianProfile has already
        // done the work and cleared the flag.
        if (m_technicianRewritePending)
            RewriteTechnicianProfile();
        return;
    }
    if (id == TIMER_START_UNIT_LINKS) {
        KillTimer(TIMER_START_UNIT_LINKS);
        PostStartUnitLinks();
        return;
    }
    if (id == TIMER_CONNECT_POLL) {
        KillTimer(TIMER_CONNECT_POLL);
        m_timer100 = 0;
    } else if (id == TIMER_OMC_RECONNECT) {
        KillTimer(TIMER_OMC_RECONNECT);
    } else if (id == TIMER_101) {
        KillTimer(TIMER_101);
        m_timer101 = 0;
    }
    WM_TIMER_WORK.Post(GetSafeHwnd(), {id});
}

// One round of the connect poll. When the connection has been completed since the last round, it
// brings the window, the reconnect loop and the system parameters in line with it; in either case
// it arms the next round.
void CAdminpnlDlg::ConnectionCompletionWork()
{
    if (GetOMCConnectionCompletedFlag()) {
        m_routingTbl->CalculatePrivileges();
        // Cleared within the same round that acts on it, so one completed connection is handled
        // once.
        ClearOMCConnectionCompletedFlag();
        log_message(4, "The time on finishing connection to OMC is %s\n", LocalTimeText().c_str());
        SetEvent(GetOMCConnectedEvent());
        SetConnectedToOMC(TRUE);
        SetACPLoop(1);
        m_toolBar.GetToolBarCtrl().EnableButton(kButtonReloadWithQuestion, FALSE);
        // The waiter of an earlier connection is joined, for a limited time, before its handle is
        // overwritten.
        if (m_systemParamsWaiter)
            JoinThread(m_systemParamsWaiter, 10000);
        // Started ahead of the request on the next line, so that a worker is already there for the
        // reply.
        m_systemParamsWaiter = StartOmcWorker([]() { return WaitForOMCSystemParams(); });
        SendGetSystemParametersMsg(3);
    }
    StartConnectPollTimer();
}

void CAdminpnlDlg::PlayProfileSound(const char* fileName)
{
    std::string folder = m_profileManager->ProfileForSoundsFile();
    if (folder.empty()) {
        log_message(2, "Can't read profile path for sounds directory from registry");
        return;
    }
    // The file name is joined to the profile's sound folder; without that folder the sound is
    // skipped with a log line and nothing else is affected.
    std::string path = (std::filesystem::path(folder) / fileName).string();
    // Sound threads that ended are joined as new ones start; the rest at shutdown.
    std::erase_if(m_soundThreads, [](HANDLE& thread) { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; });
    // The path is captured by value, because the thread may still be playing after this function
    // has returned.
    HANDLE thread = CreateThread([path]() { return PlaySoundThread(path); });
    if (thread)
        m_soundThreads.push_back(thread);
}

// Runs one attempt to get a lost OMC connection back. Attempts follow each other through the end
// of the client task or, if none could start, through TIMER_OMC_RECONNECT, until SetACPLoop(0)
// stops the chain.
void CAdminpnlDlg::ReconnectAttemptWork()
{
    if (GetACPLoop() == 0)
        return;
    SetOMCConnectionState(OMC_STATE_RECONNECTING);
    // The first counter runs on over all drops and is reported by OnLogReconnectCounters; the
    // second decides when the sound is played.
    ++m_reconnectTrials;
    ++m_attemptsSinceDrop;
    // Sounds on attempts 1 and 12 and then on 120, 240 and so on, so a long outage is not a
    // constant noise. Attempt 13, for example, is silent.
    if (m_attemptsSinceDrop == 1 || m_attemptsSinceDrop == 12 || m_attemptsSinceDrop % 120 == 0)
        PlayProfileSound(kReconnectSound);
    // A task that ends posts WM_TCP_TASK_EXIT, which starts the next attempt; one that cannot start does not.
    if (!StartOMCClientTask(GetReconnectOMCIp()))
        SetTimer(TIMER_OMC_RECONNECT, OMC_RECONNECT_MS);
}

// Fetches the routing data again over the open connection. A full reload empties the tables first;
// with changesOnly they are kept, and the signature of the last download goes into the request.
// Nothing is loaded when the function returns: it only sends the request, and the reply is handled
// elsewhere.
void CAdminpnlDlg::Reload(BOOL ask, BOOL changesOnly)
{
    // Done before any test, so the current resource is forgotten even if there is no connection or
    // the operator answers No.
    m_currentResourceFound = FALSE;
    if (!IsConnectedToOMC())
        return;
    if (ask && MessageBox("Are you sure you want to reload your data now?\nWarning: If you choose 'Yes' all open "
                          "dialogs will be closed",
                          "Confirmation", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    CloseOpenDialogs();
    // Must come before ClearAllDBs below: the full reload reads this file back into the emptied
    // tables.
    m_routingTbl->CreateTempMiniRoutingTblFile();
    SetOMCConnectionUI(OMC_STATE_RELOADING);
    SetStatusText("Reloading data from OMC Server", PANE_OMC);
    m_toolBar.GetToolBarCtrl().EnableButton(cmd::Reload, FALSE);
    EnableMenuItem(cmd::Reload, kGreyed);
    log_message(4, "The time on starting reload to OMC is %s\n", LocalTimeText().c_str());
    // The watchdog is given an address, so the value is kept in a variable that outlives this
    // call; a local would be gone when the thread reads it.
    g_reloadTimeout = GetOMCConnectTimeout();
    StartReplyWatchdog(&g_reloadTimeout, WaitKind::OMCConnect);
    // Zeroed, so a full reload sends a request without a signature.
    BYTE request[ROUTING_DATA_REQUEST_SIZE] = {};
    if (!changesOnly) {
        m_conferenceList->ClearConferences();
        m_routingTbl->ClearAllDBs();
        m_routingTbl->ReadTempMiniRoutingTblBinFile();
        SetOMCConnectionState(OMC_STATE_RELOADING);
    } else {
        DownloadDateSignature signature = m_profileManager->GetSignature();
        // The signature starts at byte 24 and the copy is capped at the bytes left after it: a
        // request of 40 bytes, for instance, would take at most 16.
        std::memcpy(request + 24, &signature, std::min(sizeof signature, sizeof request - 24));
        SetOMCConnectionState(OMC_STATE_RELOADING_CHANGES);
    }
    SendGetRoutingDataMsg(request);
}

// ---- Commands ----

void CAdminpnlDlg::OnOpenLogger()
{
    // The logger object is kept and its window is made on first use; later calls restore the same
    // window, also from a minimized state, and do not create a second one.
    if (!m_logger) {
        MessageBox("Error Creating Dialog Object");
        return;
    }
    if (m_logger->GetSafeHwnd() != NULL_HWND) {
        m_logger->ShowWindow(SW_RESTORE);
        IsLoggerWindowVisible();
        return;
    }
    if (!m_logger->Create()) {
        MessageBox("Error creating Dialog");
        return;
    }
    m_logger->ShowWindow(SW_SHOW);
    IsLoggerWindowVisible();
}

void CAdminpnlDlg::OnOpenReports()
{
    std::string installDir = GetInstallDirFromReg();
    if (installDir.empty()) {
        MessageBox("The reports folder cannot be found: the installation folder is not known.", "Open Reports",
                   MB_ICONEXCLAMATION);
        return;
    }
    // The Reports folder is created if needed. A failure is not reported, since the chooser can
    // still be used to browse elsewhere.
    std::filesystem::path folder = std::filesystem::path(installDir) / "Reports";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // Joining an empty name adds the trailing separator, so the path reads as a folder to start in
    // and not as a file called Reports.
    CFileDialog chooser(TRUE, "*.xlsx", (folder / "").string().c_str(), OFN_HIDEREADONLY,
                        "Worksheet Files (*.xlsx)|*.xlsx||", this);
    if (chooser.DoModal() != IDOK)
        return;
    // The desktop's viewer hands the file to the program for its kind; when there is none, or it fails, the viewer
    // ends with an error some time later, and the operator is told then.
    const std::string path = chooser.GetPathName();
    // The handle is captured, not this, because the viewer may fail after the main window has
    // gone; IsWindow then decides whether the box gets an owner.
    const HWND owner = GetSafeHwnd();
    auto cannotOpen = [owner, path](const std::string& reason) {
        std::string text = Format("The report %s cannot be opened.", path.c_str());
        if (!reason.empty())
            text += "\n" + reason;
        ::MessageBox(IsWindow(owner) ? owner : NULL_HWND, text.c_str(), "Open Reports", MB_OK | MB_ICONEXCLAMATION);
    };
    // TRUE means the viewer was started, and a later failure comes through cannotOpen. On FALSE
    // the same function is called at once, with the reason worked out below.
    if (OpenDocumentFileWatched(path, cannotOpen))
        return;
    std::error_code missing;
    cannotOpen(std::filesystem::is_regular_file(path, missing)
                   ? Format("The desktop's viewer (%s) could not be started.", DOCUMENT_VIEWER_PROGRAM)
                   : std::string("The file does not exist."));
}

void CAdminpnlDlg::OnHelpIndex()
{
    ShowHelpFile();
}

void CAdminpnlDlg::OnReconnectGU()
{
    if (!SelectedGUCheck())
        return;
    m_manageCardConfig->ReconnectGU();
    // The unit FTP site follows the unit only when a unit was selected.
    SetFtpSiteIp(GetCurrentGUIp(), 1);
}

void CAdminpnlDlg::OnRadioActivityStat()
{
    if (SelectedGUCheck())
        m_manageCardConfig->RequestRadioActivityStat();
}

// The temporary file is written before the connection begins, while the tables still hold the data
// used without the OMC.
void CAdminpnlDlg::OnLogin()
{
    m_manageCardConfig->SetDefaultProfileFlag(m_routingTbl->DefaultEntitiesExist() ? 1 : 0);
    m_routingTbl->CreateTempMiniRoutingTblFile();
    ConnectToOMC();
}

// The order matters: the temporary file is written while still connected, read back after the
// disconnect, and only then are the connected units refreshed from the tables.
void CAdminpnlDlg::OnLogout()
{
    m_manageCardConfig->SetDefaultProfileFlag(m_routingTbl->DefaultEntitiesExist() ? 1 : 0);
    m_routingTbl->CreateTempMiniRoutingTblFile();
    DisconnectFromOMC();
    m_routingTbl->ReadTempMiniRoutingTblBinFile();
    m_manageCardConfig->RefreshConnectedGUs();
}

void CAdminpnlDlg::OnReloadWithQuestion()
{
    Reload(TRUE, FALSE);
}

// Creates the technician profile and, if the operator agrees, goes on to fetch the unit
// configuration files. A failure, a refused download or a cancelled transfer dialog posts
// WM_END_TECHNICIAN_SESSION; after a transfer dialog closed with OK it is not posted from here.
void CAdminpnlDlg::OnCreateTechnicianProfile()
{
    m_manageCardConfig->SetDefaultProfileFlag(m_routingTbl->DefaultEntitiesExist() ? 1 : 0);
    std::string path;
    // The call also fills path, which the success message below shows to the operator.
    if (m_profileManager->CreateTechnicianProfile(path, 1, 0) != TECH_PROFILE_OK) {
        MessageBox("Failed to create technician profile.", "Create Technician Profile", MB_ICONSTOP);
        WM_END_TECHNICIAN_SESSION.Post(GetSafeHwnd());
        return;
    }
    if (MessageBox("Would you like to download GU configuration files from OMC server?\n(This operation can take up "
                   "to 5 minutes)",
                   "Create Technician Profile", MB_YESNO | MB_ICONQUESTION) != IDYES) {
        MessageBox(Format("\"TechnicianCDROM\" directory for technician profile was successfully\ncreated and can be "
                          "found at %s.",
                          path.c_str())
                       .c_str(),
                   "Create Technician Profile", MB_ICONINFORMATION);
        WM_END_TECHNICIAN_SESSION.Post(GetSafeHwnd());
        return;
    }
    // The transfer window is already open, so it is not run a second time; only the connected
    // units are refreshed.
    if (m_uploadGUConfFiles->IsWindowVisible()) {
        m_manageCardConfig->RefreshConnectedGUs();
        return;
    }
    m_uploadGUConfFiles->SetTransferMode(1, 0);
    if (m_uploadGUConfFiles->DoModal() != IDOK)
        WM_END_TECHNICIAN_SESSION.Post(GetSafeHwnd());
}

// Picks the resource to preselect: the current one if it is still valid, else the one selected in
// the window if the table knows it, else none.
void CAdminpnlDlg::OnSWLoad()
{
    int resourceId = -1;
    if (!SelectedGUCheck(&resourceId))
        return;
    if (m_currentResourceFound) {
        OpenSWLoadDBDlg(m_routingTbl.get(), m_currentResource, TRUE);
        return;
    }
    // 0xFFFF is treated like -1, as no resource. The table is keyed in network order, so the id is
    // converted: on a little-endian machine 0x0102 is looked up as 0x0201.
    if (resourceId != -1 && resourceId != 0xFFFF) {
        std::pair<ResourceDBIter, bool> resource =
            m_routingTbl->FindResourceById(HostToNet16(static_cast<WORD>(resourceId)));
        if (resource.second) {
            OpenSWLoadDBDlg(m_routingTbl.get(), resource.first, TRUE);
            return;
        }
    }
    // The default iterator points at no record; the FALSE beside it marks it as not to be used.
    OpenSWLoadDBDlg(m_routingTbl.get(), ResourceDBIter{}, FALSE);
}

void CAdminpnlDlg::OnAudioKeyLoad()
{
    OpenAudioKeyDlg(m_routingTbl.get(), FALSE, nullptr, ResourceDBIter{}, FALSE);
}

void CAdminpnlDlg::OnAddGU()
{
    AddUnitCommandContext context;
    context.owner = this;
    // Lets the command grey and restore its own menu item without knowing the main window's class.
    context.enableCommand = [this](BOOL enable) { EnableMenuItem(cmd::AddGU, enable ? MF_ENABLED : kGreyed); };
    context.localConnectionUnitIpNet = GetLocalConnectionUnitIp();
    CAddNewResDlg dialog(this);
    RunAddGatewayUnitCommand(dialog, context);
}

void CAdminpnlDlg::OnResetGU()
{
    if (!SelectedGUCheck())
        return;
    std::string text = Format("Are you sure you want to reset GU %s?", UnitIpText(GetCurrentGUIp()).c_str());
    if (MessageBox(text.c_str(), "Reset GU Confirmation", MB_YESNO) == IDYES)
        m_manageCardConfig->ResetGU();
}

// Removes the selected unit, one removal at a time. While the OMC has not acknowledged an earlier
// one, the operator is asked to wait.
void CAdminpnlDlg::OnRemoveGU()
{
    if (!SelectedGUCheck())
        return;
    if (m_manageCardConfig->GetRemoveCardConfigMsgFlag() != 0) {
        std::string text = Format("Waiting for OMC server acknowledge for removing device %s - please try later",
                                  UnitIpText(GetCurrentGUIp()).c_str());
        MessageBox(text.c_str(), "Remove Gateway Unit", MB_ICONEXCLAMATION);
        return;
    }
    // Greyed before the removal starts. It is enabled again here only if RemoveGU returns -1;
    // otherwise it stays greyed when this function ends.
    EnableMenuItem(cmd::RemoveGU, kGreyed);
    // If the unit being removed is the one connected locally, its stored address is cleared, so
    // later commands do not offer a unit that is gone.
    if (GetCurrentGUIp() == GuDirectLocalIpNet())
        SetLocalConnectionUnitIp(0);
    if (m_manageCardConfig->RemoveGU() == -1)
        EnableMenuItem(cmd::RemoveGU, MF_ENABLED);
    // Without an OMC the profile on disk is brought up to date at once, not through the delayed
    // request.
    if (!IsConnectedToOMC())
        RewriteTechnicianProfile();
}

void CAdminpnlDlg::OnConnectionList()
{
    // A second command while the view is open is ignored, so only one view runs.
    if (!IsConnectionsViewVisible())
        RunConnectionsView();
}

void CAdminpnlDlg::OnSendProfile()
{
    if (m_routingTbl->GetGUDBSize() == 0) {
        MessageBox("There are no GUs in VELDRAN Korla CT system!", "Send Profile to GUs", MB_ICONEXCLAMATION);
        return;
    }
    // Zero alone counts as success; the call returns one result for the whole sending, so the
    // error box cannot name a unit.
    if (m_routingTbl->SendProfileToGUs(0, m_routingTbl->GetGUDBEnd()) != 0)
        MessageBox("An error occured while sending profile to GUs - please try later.", "Send Profile to GUs",
                   MB_ICONSTOP);
    else
        MessageBox("Profile was successfully sent to GUs!", "Send Profile to GUs", MB_ICONINFORMATION);
}

void CAdminpnlDlg::OnSettings()
{
    CInifileDlg sheet("ACP Settings", this);
    sheet.DoModal();
}

void CAdminpnlDlg::OnOMCList()
{
    COMCListManagementDlg(this).DoModal();
}

void CAdminpnlDlg::OnFilterPreferences()
{
    m_filterPreference->OnSetPreferencesCommand(this);
}

void CAdminpnlDlg::OnFilterDefaults()
{
    m_filterPreference->OnResetCommand(this);
}

int CAdminpnlDlg::GetTerritoryFilterPreferences(sResourceTerritory& prefs)
{
    return m_filterPreference->GetTerritoryFilterPreferences(prefs);
}

void CAdminpnlDlg::OnDebugDump(UINT id)
{
    // Each dump writes the table to the log.
    switch (id) {
    case cmd::ShowGUs:
        m_routingTbl->PrintGUResourcesDB();
        break;
    case cmd::ShowLocalGUs:
        m_routingTbl->PrintLocalGUs();
        break;
    case cmd::ShowResources:
        m_routingTbl->PrintResourcesDB();
        break;
    case cmd::ShowGroups:
        m_routingTbl->PrintGroupsDB();
        break;
    case cmd::ShowPsaps:
        m_routingTbl->PrintPsapsDB();
        break;
    case cmd::ShowCounties:
        m_routingTbl->PrintCountiesDB();
        break;
    case cmd::ShowRegions:
        m_routingTbl->PrintRegionsDB();
        break;
    case cmd::ShowAgencies:
        m_routingTbl->PrintAgenciesDB();
        break;
    case cmd::ShowDownloadDates:
        m_profileManager->PrintLastDownloadDates();
        break;
    default:
        break;
    }
}

void CAdminpnlDlg::OnAbout()
{
    CAboutDlg(m_startTime, this).DoModal();
}

void CAdminpnlDlg::OnModifyGU()
{
    // The unit tree may not exist; the command then does nothing and shows no message.
    if (m_unitTree)
        m_unitTree->OnModifyGUConfiguration();
}

void CAdminpnlDlg::OnAudioMonitoring()
{
    if (m_unitTree)
        m_unitTree->OnAudioMonitoring();
}

// Opens the connection dialog for the selected resource, for connecting or disconnecting as the
// argument says. Without a selection, a dialog or a table entry it returns silently; only an
// off-line resource is explained to the operator.
void CAdminpnlDlg::OpenConnectionDialog(BOOL connect)
{
    int selected = SelectedResourceId();
    if (selected == -1 || !m_connectionDlg)
        return;
    std::pair<ResourceDBIter, bool> resource = m_routingTbl->FindResourceById(HostToNet16(static_cast<WORD>(selected)));
    if (!resource.second)
        return;
    if (m_routingTbl->IsResourceOnLine(resource.first) != 1) {
        std::string name;
        m_routingTbl->GetResourceName(resource.first, name);
        MessageBox(Format("Resource %s is offline, connection dialog will not be opened!", name.c_str()).c_str(),
                   "Connect resource", MB_ICONINFORMATION);
        return;
    }
    // The resource is handed over first, so the dialog opens for this one and not for the one it
    // was last used with.
    m_connectionDlg->SetResource(resource.first);
    m_connectionDlg->Open(connect);
}

void CAdminpnlDlg::OnConnectResource()
{
    OpenConnectionDialog(TRUE);
}

void CAdminpnlDlg::OnDisconnectResource()
{
    OpenConnectionDialog(FALSE);
}

// Writes one table of the profile to its file, or all of them for any id not listed. Each case
// sets its own error text beside the call, and -1 is the one result that shows it.
void CAdminpnlDlg::OnCreateFile(UINT id)
{
    sRoutingTblFiles& files = m_routingTbl->GetProfileFilesTable();
    int result = 0;
    const char* error = "";
    switch (id) {
    case cmd::CreateRoutingFile:
        result = m_routingTbl->CreateRoutingTblFile(files, 0);
        error = "Error create resources file";
        break;
    case cmd::CreateGroupFile:
        result = m_routingTbl->CreateGroupTblFile(files, 0);
        error = "Error create groups file";
        break;
    case cmd::CreatePsapFile:
        result = m_routingTbl->CreatePsapTblFile(files, 0);
        error = "Error create psaps file";
        break;
    case cmd::CreateCountyFile:
        result = m_routingTbl->CreateCountyTblFile(files, 0);
        error = "Error create counties file";
        break;
    case cmd::CreateRegionFile:
        result = m_routingTbl->CreateRegionTblFile(files, 0);
        error = "Error create regions file";
        break;
    default:
        result = m_routingTbl->CreateAllTblFiles();
        error = "Error create user profile file";
        break;
    }
    if (result == -1)
        MessageBox(error, "Profile error", MB_OK);
}

void CAdminpnlDlg::OnReloadAllUserProfile()
{
    m_profileManager->LoadProfile(this, 1);
}

void CAdminpnlDlg::OnReconnectOMC()
{
    ReconnectToOMC();
}

void CAdminpnlDlg::OnEnterGUIp()
{
    CAddNewResDlg dialog(this);
    // Makes the address entered the current unit. Cancelling leaves the current unit as it was.
    if (dialog.DoModal() == IDOK)
        SetCurrentGUIp(dialog.m_ipNet);
}

void CAdminpnlDlg::OnLoadSystemParams()
{
    m_systemParams->LoadFromOMC();
}

// Serves both kinds of audio monitoring: TRUE opens the workstation recorder, FALSE the scope
// window. It copies what it needs from the table, asks the unit for its audio settings and then
// shows the window.
void CAdminpnlDlg::RunAudioMonitoring(BOOL workstation)
{
    if (!m_currentResourceFound)
        return;
    std::string name;
    std::string proxyName;
    std::string psapName;
    DWORD ipNet = 0;
    WORD resIdNet = 0;
    BYTE type = 0;
    {
        // The lock covers only the copying. Holding it while the boxes and modal dialogs below are
        // open would block other users of the table for as long as the operator leaves them up.
        RoutingTblLock lock(*m_routingTbl);
        // The record may have been removed since it was selected; the iterator is tested under the
        // lock, before anything is read through it.
        if (!m_routingTbl->IsResourceIterValid(m_currentResource))
            return;
        m_routingTbl->GetResourceName(m_currentResource, name);
        // The proxy name lies in a fixed-size record field, so its length is limited to that
        // field; a null result leaves the name empty.
        if (const char* proxy = m_routingTbl->GetResourceProxyName(m_currentResource))
            proxyName.assign(proxy, strnlen(proxy, sizeof(sRoutingTblBinRecord::proxyName)));
        if (const char* psap = m_routingTbl->GetResourcePsapName(m_currentResource))
            psapName = psap;
        ipNet = m_routingTbl->GetResourceIp(m_currentResource);
        resIdNet = CBaseRoutingTbl::GetResIdFromIter(m_currentResource);
        type = m_routingTbl->GetResourceType(m_currentResource);
    }
    // Workstation monitoring applies to resource type 1 only; for others the command is ignored.
    if (workstation && type != 1)
        return;
    // One settings request at a time: while a unit still owes its answer, a new request is refused
    // and that unit is named.
    if (DWORD waiting = m_manageCardConfig->GetAudioSettingsPendingIp(); waiting != 0) {
        MessageBox(
            Format("Waiting for audio settings from Gateway Unit %s - please try later", UnitIpText(waiting).c_str())
                .c_str(),
            "Audio Monitoring", MB_OK);
        return;
    }
    // The target is set before the request goes out, so the window already knows its resource when
    // the settings arrive. The recorder takes the id in network order, the scope window in host
    // order.
    if (workstation)
        m_wsRecordDialog->SetTarget(ipNet, name, resIdNet, proxyName, psapName);
    else
        m_scopeDlg->SetPreselectedResource(NetToHost16(resIdNet), name);
    // Without a messenger no settings are requested, but the window still opens.
    if (Udp_messanger* messenger = GetUdpMessanger())
        messenger->SendGetAudioSettings(ipNet, UnitIpText(ipNet).c_str(), resIdNet);
    // The recorder is always run modally. The scope window may already be open; it then takes over
    // the new resource, since DoModal must not be run twice on one dialog.
    if (workstation)
        m_wsRecordDialog->DoModal();
    else if (m_scopeDlg->GetSafeHwnd() == NULL_HWND)
        m_scopeDlg->DoModal();
    else
        m_scopeDlg->ApplyPreselectedResource();
}

void CAdminpnlDlg::OnWSAudioMonitoring()
{
    RunAudioMonitoring(TRUE);
}

void CAdminpnlDlg::OnRadioAudioMonitoring()
{
    RunAudioMonitoring(FALSE);
}

void CAdminpnlDlg::OnSystemReboot()
{
    OpenSystemRebootDlg(m_routingTbl.get(), FALSE, TRUE, nullptr, ResourceDBIter{}, FALSE);
}

void CAdminpnlDlg::OnWSTerminalService()
{
    OpenWSTerminalServiceDlg(m_routingTbl.get(), FALSE, TRUE, nullptr, ResourceDBIter{}, FALSE);
}

void CAdminpnlDlg::OnAudioMonitoringSheet()
{
    // Clears a resource left from an earlier RunAudioMonitoring, so the window opens without a
    // preselection.
    m_scopeDlg->SetPreselectedResource(-1, "");
    if (m_scopeDlg->GetSafeHwnd() == NULL_HWND)
        m_scopeDlg->DoModal();
    else
        m_scopeDlg->ApplyPreselectedResource();
}

void CAdminpnlDlg::OnLogReconnectCounters()
{
    log_message(2, "Reconnect to OMC counters: reconnect trials %d; OMC drops %d.", m_reconnectTrials, m_omcDrops);
}

// Also restarts the count since the last drop, so the next attempt counts as attempt 1 and plays
// the sound again.
void CAdminpnlDlg::OnZeroReconnectCounters()
{
    m_reconnectTrials = 0;
    m_omcDrops = 0;
    m_attemptsSinceDrop = 0;
    log_message(2, "Zero reconnect to OMC counters: reconnect trials %d; OMC drops %d.", 0, 0);
}

void CAdminpnlDlg::OnRGUActivityStatistics()
{
    OpenRGUActivityStatisticsDlg(m_routingTbl.get(), ResourceDBIter{}, FALSE);
}

// Starts the periodic reload timer. Its ticks reach WM_TIMER_WORK through OnTimer, which does not
// kill it, so it runs until stopped.
void CAdminpnlDlg::OnStartReloadTimer()
{
    m_timer103 = SetTimer(TIMER_RELOAD, RELOAD_PERIOD_MS);
}

void CAdminpnlDlg::OnStopReloadTimer()
{
    KillTimer(TIMER_RELOAD);
    // Zero marks the timer as not running, the same convention OnTimer follows for its own timer
    // members.
    m_timer103 = 0;
}

// Accepts a command id and deliberately has no effect.
void CAdminpnlDlg::OnNoCommand(UINT) {}
