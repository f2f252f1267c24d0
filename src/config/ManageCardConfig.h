// The gateway-unit configuration manager. This edition holds its share of keeping the unit links: opening every
// link at start-up, restarting a lost link every 20 seconds with a window-less timer, the Reconnect GU command,
// refreshing the connected units, and passing newly connected units to the unit tree. The manager owns the unit
// TCP client. Everything here runs on the GUI thread.
#pragma once

#include "comm/DeviceTCPClient.h"
#include "database/BaseRoutingTbl.h"
#include "platform/WinTypes.h"

#include <functional>

// What the manager asks of the unit tree (the unit tree dialog). Until the tree installs its calls, each logs
// that the window is not available.
struct UnitTreeCalls {
    std::function<void(const char* caption, const char* text)> showConnectAllProgress;
    std::function<void()> rebuildRows;
    std::function<void(DWORD ipNet, int changed)> handleGUConnected;
    HWND window = NULL_HWND;  // receives WM_TREE_GU_DISCONNECTED
};
void SetUnitTreeCalls(UnitTreeCalls calls);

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

    // The reconnect interval (20000 ms; tests shorten it).
    static void SetReconnectInterval(UINT milliseconds);

private:
    static void ReconnectTimerProc(HWND hwnd, UINT message, UINT_PTR id, DWORD tick);

    CDeviceTCPClient m_tcpClient;
    BYTE m_defaultProfileFlag = 0;
};

// The manager created with the main window; null when none exists.
CManageCardConfig* GetManageCardConfig();

// The unit of the current resource (IPv4 in network order, 0 = none), kept by the main window.
void SetCurrentGUIp(DWORD ipNet);
DWORD GetCurrentGUIp();
