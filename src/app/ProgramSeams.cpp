/*
 * Connects the libraries below the application to its windows by installing small adapter objects
 * in service slots. A library calls an interface, the slot leads to the adapter, and the adapter
 * forwards to the main window, the unit tree dialog or a dialog it opens. The adapters for the
 * main window and the unit tree hold plain references and own neither, so they have to be removed
 * before those objects go. InstallProgramSeams and RemoveProgramSeams handle the main window's
 * set, while InstallUnitTree handles the tree separately. The remaining functions look at what is
 * installed now and name or log what is absent.
 */
#include "app/ProgramSeams.h"

#include "admin/AdminMainWindow.h"
#include "app/AdminWindows.h"
#include "app/AdminpnlDlg.h"
#include "app/ConnectToDlg.h"
#include "app/Permissions.h"
#include "app/TreeMultiColumnDlg.h"
#include "app/UnitViewLinks.h"
#include "audio/AudioSettingsDlg.h"
#include "baselib/log_core.h"
#include "comm/CommServices.h"
#include "comm/IniParser.h"
#include "comm/OmcMainWindow.h"
#include "comm/ProfileManager.h"
#include "config/DlgControlPermission.h"
#include "config/IdNameTable.h"
#include "config/KRDProgramBtnsDlg.h"
#include "config/ManageCardConfig.h"
#include "config/SystemTreeDlg.h"
#include "config/WSAudioPanel.h"
#include "controls/MainWindowBusy.h"
#include "controls/TerritoryFilters.h"
#include "database/RoutingTblIterator.h"
#include "database/RoutingTblRecords.h"
#include "database/UpwardServices.h"
#include "platform/Cursor.h"
#include "platform/Messages.h"
#include "platform/SoundPlayer.h"
#include "sysload/MoveTerrDlg.h"
#include "sysload/SystemLoadServices.h"

#include <arpa/inet.h>

#include <atomic>

namespace {

// The main window as the database and the profile loader see it. The database calls some of these with its lock
// held, from any thread: they post or read atomics and never wait for the GUI thread, except the data-file notices,
// which the file readers and the profile loader send on the GUI thread.
class MainWindowState : public IMainWindowState {
public:
    // Keeps a reference only, and each call that needs the window handle asks for it anew, so the
    // adapter can be installed before the window has one.
    explicit MainWindowState(CAdminpnlDlg& window) : m_window(window) {}

    void RaiseResourcesChangedFlag() override { SetResourcesChangedFlag(); }
    void RefreshResourceCounter() override
    {
        // The pane is updated later, on the GUI thread.
        if (HWND hwnd = m_window.GetSafeHwnd(); hwnd != NULL_HWND)
            WM_RESOURCES_PANE.Post(hwnd);
    }
    DWORD ReadSelectedUnitIp() override { return GetCurrentGUIp(); }
    void StoreLocalConnectionUnitIp(DWORD ipNet) override { SetLocalConnectionUnitIp(ipNet); }
    // The leading :: picks the global function; without it the method would call itself without
    // end.
    BOOL GetShowInfoFlag() override { return ::GetShowInfoFlag(); }
    void NotifyResourceRemoved(TerritoryViewOwner owner, ResourceDBIter resource, WORD resIdNet) override
    {
        m_window.NotifyTerritoryViewOfRemoval(owner, resource, resIdNet);
    }
    // SendMessage returns only after the window has handled the notice, so the caller gets the
    // real result. Without a window the result is 0, which a caller can't tell from a handler's
    // own 0.
    LRESULT SendDataFileNotice(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        HWND hwnd = m_window.GetSafeHwnd();
        return hwnd != NULL_HWND ? ::SendMessage(hwnd, message, wParam, lParam) : 0;
    }

private:
    CAdminpnlDlg& m_window;
};

// The main window as the progress bars' busy field.
class MainWindowBusyField : public IMainWindowBusy {
public:
    explicit MainWindowBusyField(CAdminpnlDlg& window) : m_window(window) {}
    // The value is stored from whichever thread calls, but the cursor is reset only on the GUI
    // thread and only when the value returns to 0; a change from 2 to 1 leaves it alone.
    void SetBusy(int value) override
    {
        m_window.SetBusy(value);
        // The wait cursor shown while busy stays until the arrow is set again.
        if (value == 0 && IsGuiThread())
            SetCursor(LoadCursor(nullptr, IDC_ARROW));
    }
    int GetBusy() const override { return m_window.GetBusy(); }

private:
    CAdminpnlDlg& m_window;
};

// The unit view's programmable-buttons dialog. The view has checked that an indication comes from the current unit,
// the unit the dialog was opened for.
class UnitViewButtonsDialog : public ProgramButtonsDialog {
public:
    // The dialog object exists as long as this adapter, while its window comes and goes with
    // ShowModal, so this tells whether the dialog is on screen.
    bool HasWindow() const override { return m_dialog.GetSafeHwnd() != NULL_HWND; }
    INT_PTR ShowModal() override { return m_dialog.DoModal(); }
    void EndDialog(int result) override { m_dialog.EndDialog(result); }
    BOOL IsInitMessageLegal(BYTE* report) override { return m_dialog.IsInitMessageLegal(report); }
    void SetProgButtonsReport(const BYTE* report, DWORD ipNet, int port, const char* radioTypeName,
                              int inactive) override
    {
        m_dialog.SetProgButtonsReport(report, static_cast<int>(ipNet), port, radioTypeName, inactive != 0);
    }
    void ArrangeDynamicButtons() override { m_dialog.ArrangeDynamicButtons(); }
    void SetCmdBtnDef(const BYTE* reply, int unit, int port, const char* name) override
    {
        m_dialog.SetCmdBtnDef(reply, unit, port, name);
    }
    void InitDlg() override { m_dialog.InitDlg(); }
    // The interface passes no sender, so the current unit's address is supplied here. That is
    // right only because the view has already matched the indication to that unit; the unit tree's
    // version receives the sender instead.
    int HandleDetectZQ4471RadioCmdModeMsg(BYTE* data) override
    {
        return m_dialog.HandleDetectZQ4471RadioCmdModeMsg(data, GetCurrentGUIp());
    }
    // Passes the fixed DISPLAY_MESSAGE_SIZE as the length, so data must point to at least that
    // many bytes.
    int HandleUpdateDisplayRadio(BYTE* data) override
    {
        return m_dialog.HandleUpdateDisplayRadio(data, DISPLAY_MESSAGE_SIZE, GetCurrentGUIp());
    }
    int EnableAllButtons() override
    {
        m_dialog.EnableAllButtons();
        // The interface wants a result, and 1 is reported whatever the dialog did.
        return 1;
    }

private:
    CKRDProgramBtnsDlg m_dialog;
};

// The territory view's "Move county" opens the move-county window over the main window's database.
class MoveCountyWindow : public IMoveCountyDialog {
public:
    // The database is looked up at each opening, not kept, so the window gets the one in use at
    // that moment.
    int OpenMoveTerrDlg() override { return ::OpenMoveTerrDlg(GetRoutingTblIterator(), ResourceDBIter{}, FALSE); }
};

// The configuration and system-load windows' guarded controls follow the logged-in user's rights.
class UserControlPermissions : public IDlgControlPermissions {
public:
    // As with the other two methods here, :: reaches the global function of the same name; a plain
    // call would find this method again and recurse.
    BOOL IsDlgControlPermitted(int controlId, int right) override { return ::IsDlgControlPermitted(controlId, right); }
    void ApplyDlgControlPermission(CWnd* dialog, int controlId, int right) override
    {
        ::ApplyDlgControlPermission(dialog, controlId, right);
    }
    BOOL IsMenuCommandPermitted(UINT commandId) override { return ::IsMenuCommandPermitted(commandId); }
};

// The FTP login dialog for a direct release download.
class SystemLoadServices : public ISystemLoadServices {
public:
    // Blocks in the modal dialog. On anything but OK it returns false and leaves login as the
    // caller passed it, so the fields may be used only after true.
    bool AskFtpLogin(CWnd* parent, SystemLoadFtpLogin& login) override
    {
        CConnectToFTPDlg dialog(parent);
        if (dialog.DoModal() != IDOK)
            return false;
        // The dialog holds the address in host byte order, while serverIpNet is in network order.
        login.serverIpNet = htonl(dialog.m_address);
        login.userName = dialog.m_loginName;
        login.password = dialog.m_password;
        return true;
    }
};

// The unit tree dialog as the configuration manager reaches it. The window is the one the dialog had when it was
// installed: the lost-link reports are posted to it from the link threads.
class UnitTreeSeam : public IUnitTree {
public:
    // The handle is copied here once, so the dialog needs its window before InstallUnitTree is
    // called. If the window is made again, the seam has to be installed again, or Window() keeps
    // returning the old handle.
    explicit UnitTreeSeam(CTreeMultiColumnDlg& dialog) : m_dialog(dialog), m_window(dialog.GetSafeHwnd()) {}

    void ShowConnectAllProgress(const char* caption, const char* text) override
    {
        m_dialog.BeginConnectAllWait(caption, text);
    }
    // Every connected unit is asked for its report next: the reports that answer share the later rebuilds.
    void RebuildRows() override
    {
        m_dialog.FillTree();
        m_dialog.BeginReportRun();
    }
    void HandleGUConnected(DWORD ipNet, int changed) override { m_dialog.OnGUConnected(ipNet, changed); }
    HWND Window() override { return m_window; }
    void RefreshUnit(WORD unitIdNet, const DBConfigUpdate* record) override { m_dialog.RefreshUnit(unitIdNet, record); }
    void RebuildTree(WORD unitIdNet) override { m_dialog.RebuildTree(unitIdNet); }
    int RemoveSelectedGU() override { return m_dialog.RemoveSelectedGU(); }
    WORD SelectedUnitId() override { return m_dialog.GetSelectedUnitId(); }
    int SelectedResource() override { return m_dialog.GetSelectedResource(FALSE); }
    void ShowRadioCmdButtons(const BYTE* reply) override { m_dialog.ShowRadioCmdButtonsDlg(reply); }
    void RadioProgButtonsReply(BYTE* report) override { m_dialog.OnRadioProgButtonsReply(report); }
    int DynamicButtonsInactive(const BYTE* report) override { return m_dialog.OnDynamicButtonsInactive(report); }
    // The sender's address is passed through, as the tree can hear from units other than the
    // selected one.
    int DetectRadioCmdMode(BYTE* data, DWORD senderNet) override
    {
        return m_dialog.HandleDetectZQ4471RadioCmdModeMsg(data, senderNet);
    }
    int UpdateDisplayRadio(BYTE* data, DWORD senderNet) override
    {
        return m_dialog.HandleUpdateDisplayRadio(data, senderNet);
    }
    int EnableProgramButtonsKeys() override { return m_dialog.EnableProgramButtonsDlgKeys(); }
    void SendShortRoutingData() override { m_dialog.SendShortRoutingDataToStandAloneGUs(); }
    void SetGUConfiguration(const DBConfigUpdate& record) override { m_dialog.SetGUConfiguration(record, 0); }
    void ClearView() override { m_dialog.ClearView(); }

private:
    CTreeMultiColumnDlg& m_dialog;
    HWND m_window;
};

// The main window's share of the unit configuration: its menu item, its OMC reply handlers, its unit table's flags,
// its technician profile and its territory views.
class ConfigMainWindow : public IConfigMainWindow {
public:
    explicit ConfigMainWindow(CAdminpnlDlg& window) : m_window(window) {}

    void EnableAddGatewayUnit() override { m_window.EnableAddGatewayUnit(); }
    int ApplyDeviceReply(int mode, const BYTE* record, std::size_t length) override
    {
        return m_window.ApplyDeviceReply(mode, record, length);
    }
    void ClearAddUpdateFlag(DWORD ipNet) override { m_window.ClearUnitAddUpdateFlag(ipNet); }
    void RewriteTechnicianProfile() override { m_window.RewriteTechnicianProfileForConfiguration(); }
    // The system tree's territory view is asked first, when that dialog exists. The main window's
    // own view is asked only if the first gave no selection, so a selection in the system tree
    // wins. Callers must look at found: with neither view present, a default SelectedPsap comes
    // back.
    SelectedPsap GetSelectedPsap() override
    {
        SelectedPsap psap;
        if (CSystemTreeDlg* systemTree = m_window.GetSystemTreeDlg())
            psap = systemTree->GetTerritoryView().GetSelectedPsap();
        if (!psap.found && m_window.GetTerritoryView() != nullptr)
            psap = m_window.GetTerritoryView()->GetSelectedPsap();
        return psap;
    }

private:
    CAdminpnlDlg& m_window;
};

// Not owned. Gives application code the dialog itself, where the libraries see only IUnitTree;
// InstallUnitTree sets both together so that they name the same dialog.
CTreeMultiColumnDlg* g_unitTree = nullptr;

// Each call makes a fresh dialog that belongs to the caller, so no state passes from one opening
// to the next.
class UnitViewButtonsDialogs : public IProgramButtonsDialogs {
public:
    std::unique_ptr<ProgramButtonsDialog> Make() override { return std::make_unique<UnitViewButtonsDialog>(); }
};

}  // namespace

// Call with the dialog once its window exists, and with null before the dialog is destroyed: the
// seam holds a reference to it, and RemoveProgramSeams does not clear this slot.
void InstallUnitTree(CTreeMultiColumnDlg* dialog)
{
    g_unitTree = dialog;
    ServiceSlot<IUnitTree>::Install(dialog != nullptr ? std::make_shared<UnitTreeSeam>(*dialog) : nullptr);
}

CTreeMultiColumnDlg* GetUnitTree()
{
    return g_unitTree;
}

// The mainWindow and settings parts must not be null, as both are dereferenced here. The raw
// pointers are kept by the adapters and lambdas, so the objects behind them must live until
// RemoveProgramSeams. A slot or handler set here needs its counterpart there.
void InstallProgramSeams(const ProgramSeamParts& parts)
{
    CAdminpnlDlg* window = parts.mainWindow;
    SetIniParser(parts.settings);
    SetProfileManager(parts.profiles);
    SetActivityStatWindow(parts.activityStat);
    ServiceSlot<IUnitLinks>::Install(std::make_shared<CDeviceUnitLinks>());
    ServiceSlot<IRadioTypeTable>::Install(std::make_shared<CRadioTypeTable>());
    ServiceSlot<IProgramButtonsDialogs>::Install(std::make_shared<UnitViewButtonsDialogs>());
    ServiceSlot<ISystemLoadServices>::Install(std::make_shared<SystemLoadServices>());
    ServiceSlot<IMainWindowState>::Install(std::make_shared<MainWindowState>(*window));
    ServiceSlot<ISettingsReaders>::Install(std::make_shared<CSettingsReaders>(parts.settings, parts.profiles));
    ServiceSlot<IMainWindowBusy>::Install(std::make_shared<MainWindowBusyField>(*window));
    ServiceSlot<ITerritoryFilterPreferenceSource>::Install(parts.filterPreference);
    ServiceSlot<IMoveCountyDialog>::Install(std::make_shared<MoveCountyWindow>());
    ServiceSlot<IDlgControlPermissions>::Install(std::make_shared<UserControlPermissions>());
    ServiceSlot<IAdminMainWindow>::Install(MakeAdminMainWindowSeam(*window));
    ServiceSlot<IConfigMainWindow>::Install(std::make_shared<ConfigMainWindow>(*window));
    SetWSAudioPanelFactory(MakeWSAudioSettingsPanel);
    // Captures the raw window pointer, which is why removal resets this handler as well as the
    // slots.
    SetShowConnectingToOMCHandler([window]() { window->ShowConnectingToOMC(); });
    // The player's messages go to the log at level 2. They are passed as an argument to "%s", not
    // as the format, so a percent sign in a message is printed as it is.
    SetSoundService(
        std::make_shared<CSoundPlayer>("default", [](const std::string& line) { log_message(2, "%s", line.c_str()); }));
    // Lets the settings table reach the main window without knowing its class. The handle is read
    // at each call, so a message sent while there is no window yields 0 and is dropped.
    parts.settings->SetMainWindowSender([window](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        HWND hwnd = window->GetSafeHwnd();
        return hwnd != NULL_HWND ? ::SendMessage(hwnd, message, wParam, lParam) : 0;
    });
}

void RemoveProgramSeams()
{
    // Has to run before SetIniParser(nullptr) at the end: the settings table is found through
    // GetIniParser, and afterwards its sender, which captures the window, could no longer be
    // cleared. If no table is registered, the step is skipped.
    if (IniParser* settings = GetIniParser())
        settings->SetMainWindowSender(nullptr);
    SetShowConnectingToOMCHandler(nullptr);
    SetWSAudioPanelFactory(nullptr);
    SetSoundService(nullptr);
    ServiceSlot<ITerritoryFilterPreferenceSource>::Install(nullptr);
    ServiceSlot<IMoveCountyDialog>::Install(nullptr);
    ServiceSlot<IDlgControlPermissions>::Install(nullptr);
    ServiceSlot<IAdminMainWindow>::Install(nullptr);
    ServiceSlot<IConfigMainWindow>::Install(nullptr);
    ServiceSlot<IMainWindowBusy>::Install(nullptr);
    ServiceSlot<ISettingsReaders>::Install(nullptr);
    ServiceSlot<IMainWindowState>::Install(nullptr);
    ServiceSlot<IUnitLinks>::Install(nullptr);
    ServiceSlot<IRadioTypeTable>::Install(nullptr);
    ServiceSlot<IProgramButtonsDialogs>::Install(nullptr);
    ServiceSlot<ISystemLoadServices>::Install(nullptr);
    SetActivityStatWindow(nullptr);
    SetProfileManager(nullptr);
    SetIniParser(nullptr);
}

// Asks each slot or registration at the moment of the call, so the result is a snapshot and must
// be fetched again after a change. A new seam needs a line here, or the functions below can't
// report it. The sound service, the activity statistics window and the connecting-to-OMC handler
// have no entry. The OMC link's main window and the unit tree are listed although
// InstallProgramSeams does not set them, so their entries depend on steps done elsewhere.
std::vector<SeamState> ProgramSeamStates()
{
    return {
        {"unit links", ServiceSlot<IUnitLinks>::IsInstalled(), false},
        {"main-window state", ServiceSlot<IMainWindowState>::IsInstalled(), false},
        {"settings and profile readers", ServiceSlot<ISettingsReaders>::IsInstalled(), false},
        {"main-window busy field", ServiceSlot<IMainWindowBusy>::IsInstalled(), false},
        {"territory-filter preference", ServiceSlot<ITerritoryFilterPreferenceSource>::IsInstalled(), false},
        {"administration windows' main window", ServiceSlot<IAdminMainWindow>::IsInstalled(), false},
        {"settings table", GetIniParser() != nullptr, false},
        {"profile manager", GetProfileManager() != nullptr, false},
        {"OMC link's main window", GetOmcMainWindow() != NULL_HWND, false},
        {"unit tree", ServiceSlot<IUnitTree>::IsInstalled(), false},
        {"configuration manager's main window", ServiceSlot<IConfigMainWindow>::IsInstalled(), false},
        {"radio-type table", ServiceSlot<IRadioTypeTable>::IsInstalled(), false},
        {"programmable-buttons dialog", ServiceSlot<IProgramButtonsDialogs>::IsInstalled(), false},
        {"move-county dialog", ServiceSlot<IMoveCountyDialog>::IsInstalled(), false},
        {"dialog control permissions", ServiceSlot<IDlgControlPermissions>::IsInstalled(), false},
        {"system-load FTP login", ServiceSlot<ISystemLoadServices>::IsInstalled(), false},
        {"workstation audio panel", IsWSAudioPanelInstalled(), false},
    };
}

// Names come in the order of the table above. As every entry there has dormant set to false, each
// seam that is not installed is returned.
std::vector<std::string> SeamsLeftOnDefault()
{
    std::vector<std::string> missing;
    for (const SeamState& seam : ProgramSeamStates())
        if (!seam.installed && !seam.dormant)
            missing.push_back(seam.name);
    return missing;
}

// Goes through the same table as SeamsLeftOnDefault but also covers dormant seams, at detail level
// 3 instead of as errors. Installed seams leave no line, so silence means that all are in place.
void LogSeamsOnDefault()
{
    for (const SeamState& seam : ProgramSeamStates()) {
        if (seam.installed)
            continue;
        if (seam.dormant)
            log_message(3, "Start-up: seam \"%s\" stays on its default: nothing answers it yet", seam.name.c_str());
        else
            log_error("Start-up: seam \"%s\" is still on its default: its installation is missing", seam.name.c_str());
    }
}

void ReportSeamsOnDefault()
{
#ifndef NDEBUG
    static std::atomic<bool> reported{false};
    // exchange returns the old value: false for the first caller, which logs, and true for all
    // later ones. Since this is one atomic step, two simultaneous calls still log once. With
    // NDEBUG defined the function does nothing.
    if (!reported.exchange(true))
        LogSeamsOnDefault();
#endif
}
