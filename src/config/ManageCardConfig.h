// The gateway-unit configuration manager. This edition holds its share of keeping the unit links: opening every
// link at start-up, restarting a lost link every 20 seconds with a window-less timer, the Reconnect GU command,
// refreshing the connected units, and passing newly connected units to the unit tree; the unit request the
// configuration steps repeat; and the radio-activity statistics of the current unit. The manager owns the unit
// TCP client. Everything here runs on the GUI thread.
#pragma once

#include "comm/DeviceTCPClient.h"
#include "database/BaseRoutingTbl.h"
#include "platform/WinTypes.h"

#include <functional>
#include <utility>
#include <vector>

// What the manager asks of the unit tree (the unit tree dialog). Until the tree installs its calls, each logs
// that the window is not available.
struct UnitTreeCalls {
    std::function<void(const char* caption, const char* text)> showConnectAllProgress;
    std::function<void()> rebuildRows;
    std::function<void(DWORD ipNet, int changed)> handleGUConnected;
    HWND window = NULL_HWND;  // receives WM_TREE_GU_DISCONNECTED
};
void SetUnitTreeCalls(UnitTreeCalls calls);

// The radio-activity statistics dialog as the manager drives it; the application installs it. Without one a reply
// is logged and dropped.
class IActivityStatWindow {
public:
    virtual ~IActivityStatWindow() = default;
    // TRUE while the dialog's window exists (it is open).
    virtual BOOL HasWindow() = 0;
    // Hands a later reply (966 bytes) to the open dialog, which merges it.
    virtual void PostReply(std::vector<BYTE> reply) = 0;
    // Fills the dialog from the first reply (966 bytes) and runs it modally.
    virtual void OpenWithReply(const BYTE* reply) = 0;
    // The unit did not answer a refresh.
    virtual void ShowNoReply() = 0;
};
void SetActivityStatWindow(IActivityStatWindow* window);

class CManageCardConfig {
public:
    CManageCardConfig();
    virtual ~CManageCardConfig();
    CManageCardConfig(const CManageCardConfig&) = delete;
    CManageCardConfig& operator=(const CManageCardConfig&) = delete;

    void InitGUTcpConnections();
    void StartGUTimer(GuDBIter entry);
    // The handler of WM_GU_LINK_LOST in the main window calls this with the unit's IP.
    void StartGUTimerByIp(DWORD ipNet);
    void HandleGUConnected(DWORD ipNet, int changed);
    void ReconnectGU();
    void RefreshConnectedGUs();
    void SetDefaultProfileFlag(BYTE flag);

    CDeviceTCPClient& TcpClient() { return m_tcpClient; }

    // Operations of the configuration sheets and unit commands that the main window calls. Their windows are
    // not built yet: each logs that it is not available yet and fails safely (-1, FALSE, 0 or nothing); the
    // unit commands also tell the operator. Data handed over is copied or dropped, never kept.
    void ResetGU();
    int RemoveGU();
    void ResetGUConfigExtras();
    // Prepares the device-data request the configuration steps send (group 5 for type 22, else group 15; message
    // id = type; time() stamp at byte 8), makes the unit the one being configured and returns the stamp.
    DWORD InitGURequest(DWORD ipNet, int kind);
    DWORD GetRemoveCardConfigMsgFlag() const { return m_removeRequestId; }
    void SetRemoveCardConfigMsgFlag(DWORD requestId, DWORD ipNet);
    void RemoveGUFromTree(WORD guIdNet);
    void HandleOMCAck(const BYTE* record, std::size_t length);
    BOOL HasGUSystemParams() const { return FALSE; }
    void UpdateSheetSystemParams(const BYTE* record, std::size_t length);
    void StoreReplyBytes(const char* what, const BYTE* data, std::size_t length);
    void HandleGetRadioCmdBtnDef();
    void HandleDetectZQ4471RadioCmdModeMsg();
    void HandleUpdateDisplayRadio();
    void EnableProgButtons();
    void RestoreTRCConfig();
    void RestoreProgButtons();
    void ConfigCard(int mode, WORD psapIdNet, WORD countyIdNet, WORD regionIdNet);
    void ValidateReceivedConfig();
    int CheckValidity(const BYTE* message, std::size_t length);
    void UpdateGUFromDBInfo(const BYTE* message, std::size_t length, DWORD ipNet, BOOL changed);
    void HandleInitRadioProgButtons();
    void HandleProgButtonsFailure(int reason);
    void HandleSetDynamicButtonsInactive();
    void SaveSuccessfulConf();
    void UpdateGUDataAfterConfig();
    void SendProgButtonsToGU();
    void SendDBConfigUpdateToGU();
    // The current unit request (12 bytes), zero while none was made.
    BYTE* GetGURequest() { return m_guRequest; }
    void SetTRCConfigReceived();
    void ResetTRCConfigFlag();
    void SetProgButtonsReceived();
    void ResetProgButtonsFlag();
    BOOL IsCloningOrCopying() const { return FALSE; }
    // The unit whose audio settings are awaited (0: none).
    DWORD GetAudioSettingsPendingIp() const { return 0; }
    // The resource that the unit view chose for audio monitoring; found FALSE when none.
    std::pair<ResourceDBIter, bool> GetAudioMonitoringTarget();
    // The unit tree dialog's window; NULL_HWND while the tree is not installed.
    HWND GetUnitTreeWindow() const;

    // Radio-activity statistics of the current unit: the request (refused while one is awaited), the reply
    // (matched against the awaited request by its number at byte 8; no entries is told, else it goes to the
    // dialog), and a request the unit did not answer.
    void RequestRadioActivityStat();
    void ShowRadioActivityDlg(std::vector<BYTE> reply, LPARAM messageId);
    void HandleActivityStatNoReply();

    // The reconnect interval (20000 ms; tests shorten it).
    static void SetReconnectInterval(UINT milliseconds);

private:
    static void ReconnectTimerProc(HWND hwnd, UINT message, UINT_PTR id, DWORD tick);

    CDeviceTCPClient m_tcpClient;
    BYTE m_defaultProfileFlag = 0;
    DWORD m_removeRequestId = 0;
    BYTE m_guRequest[12] = {};
};

// The manager created with the main window; null when none exists.
CManageCardConfig* GetManageCardConfig();

// The unit of the current resource (IPv4 in network order, 0 = none), kept by the main window.
void SetCurrentGUIp(DWORD ipNet);
DWORD GetCurrentGUIp();
