// CTreeMultiColumnDlg: the unit tree, the main view. A child dialog under the main window's toolbar that shows
// every gateway unit the system database knows as a multi-column tree: the state, its regions, counties and
// PSAPs, and under each PSAP the resources (radio ports and workstations) of the units. Selecting a resource row
// makes its unit the current unit; the main menu's unit commands, the context menu and the buttons act on it.
// The dialog follows the units' links (connected, failed, lost) with icons, colours and counters. It owns the
// waits for several units (all units connecting, area-mode changes), a CUnitWaits whose view it is: it hands on
// the wait timers, the units' mode replies and connection notices, and the area-mode radios. GUI thread only.
#pragma once

#include "app/AppMessages.h"
#include "app/UnitWaits.h"
#include "app/ViewGUProperties.h"
#include "controls/TreeMultiColumnCtrl.h"
#include "platform/Button.h"
#include "platform/WindowMessage.h"

#include <chrono>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

constexpr UINT IDD_UNIT_TREE = 369;
constexpr int IDC_UNIT_TREE = 370;

// The context menu of a resource row and the main-menu commands whose state the dialog sets.
constexpr UINT IDR_UNIT_TREE_MENU = 103;
constexpr UINT ID_MODIFY_GU_CONFIGURATION = 42881;
constexpr UINT ID_REMOVE_GU = 42995;
constexpr UINT ID_REMOVE_GATEWAY_UNIT = 42885;
constexpr UINT ID_RECONNECT_GU = 42936;
constexpr UINT ID_RESET_GU = 42994;
constexpr UINT ID_CONNECT_RESOURCE = 32791;
constexpr UINT ID_DISCONNECT_RESOURCE = 32796;

constexpr LPARAM MENU_ITEM_ENABLED = 0;
constexpr LPARAM MENU_ITEM_GRAYED = 3;

// Row icons (18 x 18 bitmaps); the selected variant of each is the next id.
constexpr UINT IDB_TREE_STATE = 267;
constexpr UINT IDB_TREE_REGION = 269;
constexpr UINT IDB_TREE_COUNTY = 271;
constexpr UINT IDB_TREE_PSAP = 273;
constexpr UINT IDB_RADIO_NOT_CONNECTED = 275;
constexpr UINT IDB_RADIO_CONNECTED = 277;
constexpr UINT IDB_WS_NOT_CONNECTED = 279;
constexpr UINT IDB_WS_CONNECTED = 281;

// Tree levels.
constexpr int TREE_LEVEL_STATE = 0;
constexpr int TREE_LEVEL_REGION = 1;
constexpr int TREE_LEVEL_COUNTY = 2;
constexpr int TREE_LEVEL_PSAP = 3;
constexpr int TREE_LEVEL_RESOURCE = 4;

// Wait timers (the waits' own ids); the id is also the kind of wait.
constexpr UINT WAIT_CONNECT_ALL = CUnitWaits::kConnectAllWait;
constexpr UINT WAIT_SYSTEM_AREA_MODE = CUnitWaits::kSystemModeWait;
constexpr UINT WAIT_UNIT_AREA_MODE = CUnitWaits::kUnitModeWait;

// The owner unit and index of a radio port, by the port's resource id.
struct ResourceTreeData {
    WORD guIdNet = 0;
    int portIndex = 0;
};

class CTreeMultiColumnDlg : public CViewGUProperties, public IUnitWaitsView {
public:
    explicit CTreeMultiColumnDlg(CManageCardConfig* controller);
    ~CTreeMultiColumnDlg() override;

    // ---- The unit view's operations ----
    int GetAddUpdateResourceFlag(DWORD ipNet) override;
    void SetAddUpdateResourceFlag(int value, DWORD ipNet) override;
    void SetRemoveCardConfigMsgFlag(int value, DWORD ipNet) override;
    int GetRemoveCardConfigMsgFlag(DWORD ipNet) override;
    int GetAudioMonitoringFlag(DWORD ipNet) override;
    void SetAudioMonitoringFlag(int value, DWORD ipNet) override;
    void ClearView() override {}
    void RefreshUnit(WORD unitIdNet, const DBConfigUpdate* record) override;
    // The rows were just filled and many reports are about to come (every connected unit was asked): the first of
    // them joins a run at once instead of filling the rows again on its own.
    void BeginReportRun();
    void RebuildTree(WORD unitIdNet) override;
    void MapUnitPorts(const DBConfigUpdate* record) override;
    WORD GetSelectedUnitId() override;
    void BeginConnectAllWait(std::string caption, std::string text) override;
    void OnGUConnected(DWORD ipNet, BOOL changed) override;
    int RemoveSelectedGU() override;
    void FillTree() override;
    void SendShortRoutingDataToStandAloneGUs() override;
    void OnGUConnectFailed(DWORD ipNet) override;
    int GetSelectedResource(BOOL first) override;
    void GetProgramButtonsTarget(int& ip, int& port, int& radioTypeRow) override;
    void UpdateProgramButtonsButton() override;
    BYTE GetResourceType(WORD resIdNet) override;
    virtual void OnTreeKeyDown(NMHDR* header, LRESULT* result);

    BOOL OnInitDialog() override;

    // ---- Link reports ----
    void OnGUConnectionLost(DWORD ipNet);

    // ---- Selection, buttons and menus ----
    void OnTreeItemClicked(int row);
    void OnTreeItemExpanded(int row);
    void SelectRow(int row);
    void ResetSelection();
    void UpdateUnitButtons(int row);
    void UpdateMainMenuState(int row);

    // ---- Rows ----
    void RecalculateOnlineOfflineResNum(int key);
    void RefreshAllRowsColour();
    void ShowUnitConnected(DWORD ipNet);
    // A rebuild of every row asked for by a unit's report and not done yet (a fill does it).
    bool IsRebuildPending() const { return m_rebuildPending; }
    void RebuildPendingTree();
    // Every row made again from the system database, expanded and sized, the selection reset.
    void RefillRows();
    void SetRowAreaColour(DWORD ipNet, int key);
    void SetRowAreaColourByFlag(BYTE localAreaFlag, int key);

    // ---- Waits and the area mode: the dialog's CUnitWaits runs them, the dialog is its view ----
    CUnitWaits& Waits() { return m_waits; }
    CWnd& WaitWindow() override { return *this; }
    void EnableAreaModeButtons(BOOL enable) override;
    void CheckAreaModeButton(int id) override;
    void SetUnitRowsAreaColour(DWORD ipNet) override;
    void SetUnitRowsRed(DWORD ipNet, BOOL red) override;
    void RefreshUnitRowsColour(DWORD ipNet) override;
    void RedrawTree() override { Redraw(); }
    void UpdateUnitCommands(BOOL waitRunning) override;

    // State for the main window and tests.
    CTreeMultiColumnCtrl& Tree() { return m_tree; }
    int GetSelectedRow() const { return m_selectedRow; }
    int GetHighlightedRow() const { return m_highlightedRow; }
    int GetAreaMode() const { return m_waits.AreaMode(); }
    void SetAreaMode(int mode) { m_waits.SetAreaMode(mode); }
    UINT GetWaitTimer() const { return m_waits.WaitTimer(); }
    int GetWaitUnitCount() const { return m_waits.UnitCount(); }
    int GetWaitDoneCount() const { return m_waits.DoneCount(); }
    const ResourceTreeData* FindPortData(WORD resIdNet) const;

    // The bitmap id on a row's column 0 (0 when none).
    UINT GetRowIcon(int key);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnTimer(UINT_PTR id);
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnTreeRowExpandedMessage(const WParamValue<int>& row);
    LRESULT OnTreeRowClickedMessage(const WParamValue<int>& row);
    LRESULT OnGUConnectionLostMessage(const WParamValue<DWORD>& unit);
    LRESULT OnLFSystemModeMessage(const PostedBlock<DWORD>& reply);
    LRESULT OnLowTierNotificationMessage(const PostedBlock<DWORD>& notification);
    void OnAreaModeButton(UINT id) { m_waits.OnAreaModeButton(id); }
    void OnTreeRightClick(NMHDR* header, LRESULT* result);
    void OnTreeKeyDownNotify(NMHDR* header, LRESULT* result) { OnTreeKeyDown(header, result); }

    DECLARE_MESSAGE_MAP()

private:
    int GetRowLevel(int row);
    int RowKey(int row);
    int LastRow();
    void UnselectItem(int key);
    void UnselectAll(int key);
    void AttachBitmapCellForResource(int key, BOOL selected, DWORD ipNet);
    void SetRowIcon(int key, UINT bitmapId);
    void SetCurrentUnitFromRow(int row);
    void UpdateProgramButtonsForRow(int row);
    void RecalculateOnlineOfflineResNum(int key, std::unordered_set<int>* counted);
    void RecalculateOneLevelOnlineOfflineResNum(int key, int level);
    bool RowContainsUnit(int row, DWORD ipNet, int level);
    void RemoveUnitPorts(WORD unitIdNet);
    void Redraw();
    DWORD RowUnitIp(int row);
    // The shown resource rows of the unit at ipNet, in row order (kept until the rows change).
    std::vector<int> ResourceRowsOfUnit(DWORD ipNet);
    void PostMenuState(UINT command, LPARAM state);

    CTreeMultiColumnCtrl m_tree;
    CButton m_localAreaMode;
    CButton m_wideAreaMode;
    std::unordered_map<WORD, ResourceTreeData> m_portMap;
    std::unordered_map<WORD, std::vector<WORD>> m_unitPortIds;  // unit id (network order) to its mapped resource ids
    std::unordered_map<DWORD, std::vector<int>> m_unitRows;     // unit IPv4 to its resource rows
    std::optional<unsigned> m_unitRowsVersion;                  // the rows' version m_unitRows was made from
    int m_selectedRow = -1;
    int m_highlightedRow = 0;
    CUnitWaits m_waits;

    // The first report of a run rebuilds at once; each later one asks for a rebuild, done once the reports have
    // paused for kRebuildQuietMs, and at the latest kRebuildLongestDelayMs after the first request. The run ends
    // when a quiet period passes without a request.
    void RequestRebuild();
    void OnRebuildTimer();
    bool m_reportRunActive = false;
    static constexpr UINT_PTR kRebuildTimer = 20;
    static constexpr UINT kRebuildQuietMs = 100;
    static constexpr int kRebuildLongestDelayMs = 1000;
    bool m_rebuildPending = false;
    std::chrono::steady_clock::time_point m_rebuildRequestedSince;
};

// Makes the dialog, once its window exists, the unit tree that the configuration manager (its calls and lost-link
// reports) and the database hooks (the selected unit) reach; NULL: none. Installed through the program's seams
// (app/ProgramSeams.cpp).
void InstallUnitTree(CTreeMultiColumnDlg* dialog);
CTreeMultiColumnDlg* GetUnitTree();
