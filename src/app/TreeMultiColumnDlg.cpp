#include "app/TreeMultiColumnDlg.h"

#include "baselib/log_core.h"
#include "baselib/net_address.h"
#include "comm/OmcMainWindow.h"
#include "comm/UnitMessages.h"
#include "config/ManageCardConfig.h"
#include "controls/TColumnBitmap.h"
#include "database/ByteOrder.h"
#include "database/RoutingTblIterator.h"
#include "database/UpwardServices.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/Format.h"
#include "platform/Menu.h"
#include "platform/MessageMap.h"
#include "platform/Notifications.h"

#include <chrono>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

const DialogTemplateRegistration unitTreeTemplate{{
    IDD_UNIT_TREE,
    "",
    420,
    300,
    WS_CHILD | WS_VISIBLE,
    {
        dlg::Control(WC_LISTVIEW, IDC_UNIT_TREE, "", 0, 0, 420, 268,
                     LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_OWNERDRAWFIXED | WS_BORDER | WS_TABSTOP),
        dlg::AutoRadioButton("Local Area Mode", IDC_LOCAL_AREA_MODE, 6, 276, 80, 10, WS_GROUP | WS_TABSTOP),
        dlg::AutoRadioButton("Wide Area Mode", IDC_WIDE_AREA_MODE, 90, 276, 80, 10),
        dlg::PushButton("Modify GU Configuration", IDC_MODIFY_GU_CONFIGURATION, 176, 274, 92, 14),
        dlg::PushButton("Audio Monitoring", IDC_AUDIO_MONITORING, 272, 274, 70, 14),
        dlg::PushButton("Program Buttons", IDC_PROGRAM_BUTTONS, 346, 274, 70, 14),
    },
}};

const MenuTemplateRegistration unitTreeMenu{{
    IDR_UNIT_TREE_MENU,
    {
        menu::Popup("GU",
                    {
                        menu::Item("Modify GU Configuration", ID_MODIFY_GU_CONFIGURATION),
                        menu::Item("Remo&ve GU", ID_REMOVE_GU),
                        menu::Item("Audio Monitoring", ID_AUDIO_MONITORING),
                        menu::Item("&Reconnect GU", ID_RECONNECT_GU),
                        menu::Item("&Radio Activity Statistics", ID_RADIO_ACTIVITY_STATISTICS, MF_GRAYED),
                        menu::Item("&Reset GU", ID_RESET_GU),
                        menu::Separator(),
                        menu::Item("&Connect Resource", ID_CONNECT_RESOURCE),
                        menu::Item("&Disconnect Resource", ID_DISCONNECT_RESOURCE),
                    }),
    },
}};

constexpr int kIconSize = 18;
constexpr int kColumnWidth = 100;
constexpr WORD kNoResourceData = 65535;
const char* const kRowPrefix = "0:";

// The counters' text of a row: what comes before the last "{" (a name may hold "{" itself).
bool CutCounters(const std::string& text, std::string& cut)
{
    std::size_t brace = text.rfind('{');
    if (brace == std::string::npos)
        return false;
    cut = text.substr(0, brace);
    return true;
}

std::string RowName(const std::string& cut)
{
    return cut.rfind(kRowPrefix, 0) == 0 ? cut.substr(2) : cut;
}

// A flag word of a unit's record in the unit database, by the unit's address; 0 without a database.
using UnitWordReader = DWORD (CBaseRoutingTbl::*)(DWORD ipNet);
using UnitWordWriter = int (CBaseRoutingTbl::*)(DWORD ipNet, DWORD flag);

int ReadUnitWord(UnitWordReader read, DWORD ipNet)
{
    CRoutingTblIterator* db = GetRoutingTbl();
    return db != nullptr ? static_cast<int>((db->*read)(ipNet)) : 0;
}

void WriteUnitWord(UnitWordWriter write, DWORD ipNet, int value)
{
    if (CRoutingTblIterator* db = GetRoutingTbl())
        (db->*write)(ipNet, static_cast<DWORD>(value));
}

}  // namespace

BEGIN_MESSAGE_MAP(CTreeMultiColumnDlg, CViewGUProperties)
ON_WINDOW_MESSAGE(WM_TREE_ITEM_EXPANDED, OnTreeRowExpandedMessage)
ON_WINDOW_MESSAGE(WM_TREE_ITEM_COLLAPSED, OnTreeRowClickedMessage)
ON_WINDOW_MESSAGE(WM_TREE_ITEM_CLICKED, OnTreeRowClickedMessage)
ON_WINDOW_MESSAGE(WM_TREE_GU_DISCONNECTED, OnGUConnectionLostMessage)
ON_WINDOW_MESSAGE(WM_LF_SYSTEM_MODE, OnLFSystemModeMessage)
ON_WINDOW_MESSAGE(WM_LOW_TIER_NOTIFICATION, OnLowTierNotificationMessage)
ON_COMMAND_RANGE(IDC_LOCAL_AREA_MODE, IDC_WIDE_AREA_MODE, OnAreaModeButton)
ON_NOTIFY(NM_RCLICK, IDC_UNIT_TREE, OnTreeRightClick)
ON_NOTIFY(LVN_KEYDOWN, IDC_UNIT_TREE, OnTreeKeyDownNotify)
ON_WM_TIMER()
ON_WM_SIZE()
END_MESSAGE_MAP()

CTreeMultiColumnDlg::CTreeMultiColumnDlg(CManageCardConfig* controller)
    : CViewGUProperties(controller, IDD_UNIT_TREE), m_tree(4), m_waits(*this)
{
}

CTreeMultiColumnDlg::~CTreeMultiColumnDlg()
{
    m_portMap.clear();
    m_unitPortIds.clear();
    if (GetUnitTree() == this)
        InstallUnitTree(nullptr);
}

void CTreeMultiColumnDlg::DoDataExchange(CDataExchange* pDX)
{
    CViewGUProperties::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_UNIT_TREE, m_tree);
    DDX_Control(pDX, IDC_LOCAL_AREA_MODE, m_localAreaMode);
    DDX_Control(pDX, IDC_WIDE_AREA_MODE, m_wideAreaMode);
}

BOOL CTreeMultiColumnDlg::OnInitDialog()
{
    CViewGUProperties::OnInitDialog();
    const char* titles[] = {"GU", "ID", "Radio Type", "GU IP"};
    for (int column = 0; column < 4; ++column)
        m_tree.InsertColumn(column, titles[column], LVCFMT_LEFT, kColumnWidth);
    SetCurrentGUIp(0);
    SetCurrentGUIpText(UnitIpText(0));
    ResetSelection();
    m_waits.ResetWaitTable();
    m_waits.SetAreaMode(0);
    FillTree();
    EnableAreaModeButtons(FALSE);
    return TRUE;
}

// The tree takes the dialog's whole width and height above the row of radios and buttons, which keep their
// places relative to the bottom edge.
void CTreeMultiColumnDlg::OnSize(UINT, int cx, int cy)
{
    if (m_tree.GetSafeHwnd() == NULL_HWND || cx <= 0 || cy <= 0)
        return;
    CRect treeRect;
    m_tree.GetWindowRect(&treeRect);
    ScreenToClient(&treeRect);
    int strip = 0;
    const int bottomIds[] = {IDC_LOCAL_AREA_MODE, IDC_WIDE_AREA_MODE, IDC_MODIFY_GU_CONFIGURATION, IDC_AUDIO_MONITORING,
                             IDC_PROGRAM_BUTTONS};
    for (int id : bottomIds) {
        CWnd* control = GetDlgItem(id);
        if (control == nullptr)
            continue;
        CRect rect;
        control->GetWindowRect(&rect);
        ScreenToClient(&rect);
        strip = std::max(strip, rect.bottom - treeRect.bottom);
    }
    int treeBottom = std::max(treeRect.top, cy - strip);
    int shift = treeBottom - treeRect.bottom;
    m_tree.MoveWindow(treeRect.left, treeRect.top, std::max(0, cx - treeRect.left), treeBottom - treeRect.top);
    for (int id : bottomIds) {
        CWnd* control = GetDlgItem(id);
        if (control == nullptr)
            continue;
        CRect rect;
        control->GetWindowRect(&rect);
        ScreenToClient(&rect);
        control->MoveWindow(rect.left, rect.top + shift, rect.Width(), rect.Height());
    }
}

// ---- Flags: the unit's own words in the unit database ----

int CTreeMultiColumnDlg::GetAddUpdateResourceFlag(DWORD ipNet)
{
    return ReadUnitWord(&CBaseRoutingTbl::GetAddUpdateResourceFlag, ipNet);
}

void CTreeMultiColumnDlg::SetAddUpdateResourceFlag(int value, DWORD ipNet)
{
    WriteUnitWord(&CBaseRoutingTbl::SetAddUpdateResourceFlag, ipNet, value);
}

void CTreeMultiColumnDlg::SetRemoveCardConfigMsgFlag(int value, DWORD ipNet)
{
    WriteUnitWord(&CBaseRoutingTbl::SetRemoveCardConfigMsgFlag, ipNet, value);
}

int CTreeMultiColumnDlg::GetRemoveCardConfigMsgFlag(DWORD ipNet)
{
    return ReadUnitWord(&CBaseRoutingTbl::GetGURemoveCardConfigMsgFlag, ipNet);
}

int CTreeMultiColumnDlg::GetAudioMonitoringFlag(DWORD ipNet)
{
    return ReadUnitWord(&CBaseRoutingTbl::GetAudioMonitoringFlag, ipNet);
}

void CTreeMultiColumnDlg::SetAudioMonitoringFlag(int value, DWORD ipNet)
{
    WriteUnitWord(&CBaseRoutingTbl::SetAudioMonitoringFlag, ipNet, value);
}

// ---- Rows and levels ----

int CTreeMultiColumnDlg::LastRow()
{
    return m_tree.GetVisibleItemCount() - 1;
}

int CTreeMultiColumnDlg::RowKey(int row)
{
    if (row < 0 || row > LastRow())
        return -1;
    return static_cast<int>(m_tree.GetItemData(row));
}

int CTreeMultiColumnDlg::GetRowLevel(int row)
{
    int key = RowKey(row);
    return key < 0 ? -1 : m_tree.GetItemLevel(key);
}

DWORD CTreeMultiColumnDlg::RowUnitIp(int row)
{
    return UnitIpFromText(m_tree.GetItemText(row, 3).c_str());
}

// Every unit's report asks for its own rows: they are sorted out once for all units, again only after the rows
// changed.
std::vector<int> CTreeMultiColumnDlg::ResourceRowsOfUnit(DWORD ipNet)
{
    const unsigned version = m_tree.ContentVersion();
    if (m_unitRowsVersion != version) {
        m_unitRows.clear();
        for (int row = 0; row <= LastRow(); ++row)
            if (GetRowLevel(row) == TREE_LEVEL_RESOURCE)
                m_unitRows[RowUnitIp(row)].push_back(row);
        m_unitRowsVersion = version;
    }
    auto unit = m_unitRows.find(ipNet);
    return unit != m_unitRows.end() ? unit->second : std::vector<int>{};
}

void CTreeMultiColumnDlg::Redraw()
{
    m_tree.Invalidate();
}

UINT CTreeMultiColumnDlg::GetRowIcon(int key)
{
    CTColumnBitmap* bitmap = m_tree.GetCellBitmap(key, 0);
    return bitmap != nullptr ? bitmap->GetBitmapId() : 0;
}

void CTreeMultiColumnDlg::SetRowIcon(int key, UINT bitmapId)
{
    m_tree.SetCellBitmap(key, 0, bitmapId, kIconSize, kIconSize, 0);
}

void CTreeMultiColumnDlg::PostMenuState(UINT command, LPARAM state)
{
    PostToMainWindow(WM_SET_MENU_ITEM_STATE, {command, static_cast<UINT>(state)});
}

// ---- Filling ----

void CTreeMultiColumnDlg::FillTree()
{
    // Any fill shows every unit as the database holds it now: a rebuild still waiting is done with it.
    m_rebuildPending = false;
    m_tree.DeleteAllItems();
    m_tree.DeleteAllCellBitmaps();
    m_tree.ClearRedItems();
    m_tree.ClearBoldItems();
    CRoutingTblIterator* db = GetRoutingTbl();
    int offline = 0;
    int total = db != nullptr ? db->CountResourcesAndOffline(offline) : 0;
    std::string text =
        Format("%s{%d/%d}", ServiceSlot<ISettingsReaders>::Get()->ReadStateName().c_str(), total, total - offline);
    int root = m_tree.InsertItem(m_tree.GetItemCount(), (kRowPrefix + text).c_str());
    SetRowIcon(root, IDB_TREE_STATE);
    if (db != nullptr)
        db->FillRegionTreeList(m_tree, root);
    PostToMainWindow(WM_REFRESH_RESOURCES_NUMBER);
    m_tree.ExpandAllItems();
    m_tree.AutoSizeColumnsWhenMeasured();
    RefreshAllRowsColour();
}

void CTreeMultiColumnDlg::RebuildTree(WORD unitIdNet)
{
    RemoveUnitPorts(unitIdNet);
    RefillRows();
}

void CTreeMultiColumnDlg::RefillRows()
{
    m_tree.DeleteAllItems();
    m_tree.DeleteAllCellBitmaps();
    FillTree();
    m_tree.ExpandAllItems();
    m_tree.AutoSizeColumnsWhenMeasured();
    CRoutingTblIterator* db = GetRoutingTbl();
    if (db == nullptr || db->GetGUDBSize() == 0)
        EnableAreaModeButtons(FALSE);
    ResetSelection();
}

void CTreeMultiColumnDlg::RefreshUnit(WORD unitIdNet, const DBConfigUpdate* record)
{
    // A report on its own rebuilds the rows at once. Reports that follow it closely (hundreds of units answering
    // one after another) map their ports at once and share one rebuild once they pause, so that a run of reports
    // costs a few fills, not one fill each.
    if (GetSafeHwnd() == NULL_HWND || !m_reportRunActive) {
        RebuildTree(unitIdNet);
        MapUnitPorts(record);
        if (GetSafeHwnd() != NULL_HWND) {
            m_reportRunActive = true;
            SetTimer(kRebuildTimer, kRebuildQuietMs);
        }
        return;
    }
    RemoveUnitPorts(unitIdNet);
    MapUnitPorts(record);
    RequestRebuild();
}

void CTreeMultiColumnDlg::BeginReportRun()
{
    if (GetSafeHwnd() == NULL_HWND)
        return;
    m_reportRunActive = true;
    SetTimer(kRebuildTimer, kRebuildQuietMs);
}

void CTreeMultiColumnDlg::RequestRebuild()
{
    const auto now = std::chrono::steady_clock::now();
    if (!m_rebuildPending) {
        m_rebuildPending = true;
        m_rebuildRequestedSince = now;
    } else if (now - m_rebuildRequestedSince >= std::chrono::milliseconds(kRebuildLongestDelayMs)) {
        return;  // reports keep coming: the running timer is not put off again, the rows do not lag further behind
    }
    SetTimer(kRebuildTimer, kRebuildQuietMs);
}

void CTreeMultiColumnDlg::OnRebuildTimer()
{
    KillTimer(kRebuildTimer);
    if (!m_rebuildPending) {
        m_reportRunActive = false;  // the reports paused: the next one is shown at once again
        return;
    }
    RebuildPendingTree();
    SetTimer(kRebuildTimer, kRebuildQuietMs);
}

void CTreeMultiColumnDlg::RebuildPendingTree()
{
    if (!m_rebuildPending)
        return;
    RefillRows();
}

void CTreeMultiColumnDlg::MapUnitPorts(const DBConfigUpdate* record)
{
    if (record == nullptr)
        return;
    WORD unitIdNet = unit_record::WordNet(*record, unit_record::kUnitId);
    for (int i = 0; i < GU_RADIO_PORTS_NUM; ++i) {
        std::size_t port = unit_record::PortOffset(i);
        if (unit_record::Byte(*record, port) == 0)
            continue;
        WORD resIdNet = unit_record::WordNet(*record, port + unit_record::kPortResourceId);
        auto [entry, added] = m_portMap.try_emplace(resIdNet, ResourceTreeData{unitIdNet, i});
        if (!added) {
            if (entry->second.guIdNet != unitIdNet)
                std::erase(m_unitPortIds[entry->second.guIdNet], resIdNet);
            entry->second = ResourceTreeData{unitIdNet, i};
        }
        std::vector<WORD>& ids = m_unitPortIds[unitIdNet];
        if (std::find(ids.begin(), ids.end(), resIdNet) == ids.end())
            ids.push_back(resIdNet);
    }
}

// The unit's own list names its entries, so that removing them does not walk the ports of every unit.
void CTreeMultiColumnDlg::RemoveUnitPorts(WORD unitIdNet)
{
    auto unit = m_unitPortIds.find(unitIdNet);
    if (unit == m_unitPortIds.end())
        return;
    for (WORD resIdNet : unit->second) {
        auto entry = m_portMap.find(resIdNet);
        if (entry != m_portMap.end() && entry->second.guIdNet == unitIdNet)
            m_portMap.erase(entry);
    }
    m_unitPortIds.erase(unit);
}

const ResourceTreeData* CTreeMultiColumnDlg::FindPortData(WORD resIdNet) const
{
    auto entry = m_portMap.find(resIdNet);
    return entry != m_portMap.end() ? &entry->second : nullptr;
}

// ---- Selection ----

void CTreeMultiColumnDlg::ResetSelection()
{
    m_selectedRow = -1;
    m_highlightedRow = 0;
    UpdateUnitButtons(-1);
    UpdateMainMenuState(-1);
}

void CTreeMultiColumnDlg::OnTreeItemClicked(int row)
{
    m_selectedRow = -1;
    UnselectItem(m_highlightedRow);
    Redraw();
    m_selectedRow = row;
    SelectRow(row);
}

void CTreeMultiColumnDlg::SelectRow(int row)
{
    UnselectAll(RowKey(row));
    Redraw();
    SetCurrentUnitFromRow(row);
    GetSelectedResource(FALSE);
    UpdateUnitButtons(row);
    UpdateMainMenuState(row);
}

void CTreeMultiColumnDlg::UnselectAll(int key)
{
    if (key < 0)
        return;
    m_highlightedRow = key;
    int level = m_tree.GetItemLevel(key);
    switch (level) {
    case TREE_LEVEL_STATE:
    case TREE_LEVEL_REGION:
    case TREE_LEVEL_COUNTY:
    case TREE_LEVEL_PSAP:
        SetRowIcon(key, IDB_TREE_STATE + 2 * level + 1);
        break;
    case TREE_LEVEL_RESOURCE:
        AttachBitmapCellForResource(key, TRUE, 0);
        break;
    default:
        log_error("CTreeMultiColumnDlg::UnselectAll - unknown level %d for nTrueItem %d", level, key);
        break;
    }
}

void CTreeMultiColumnDlg::UnselectItem(int key)
{
    if (key == -1 || key >= m_tree.GetItemCount())
        return;
    int level = m_tree.GetItemLevel(key);
    switch (level) {
    case TREE_LEVEL_STATE:
    case TREE_LEVEL_REGION:
    case TREE_LEVEL_COUNTY:
    case TREE_LEVEL_PSAP:
        SetRowIcon(key, IDB_TREE_STATE + 2 * level);
        break;
    case TREE_LEVEL_RESOURCE:
        AttachBitmapCellForResource(key, FALSE, 0);
        break;
    default:
        log_error("CTreeMultiColumnDlg::UnselectItem - unknown level %d for item %d", level, key);
        break;
    }
}

void CTreeMultiColumnDlg::AttachBitmapCellForResource(int key, BOOL selected, DWORD ipNet)
{
    UINT id = GetRowIcon(key);
    bool found = false;
    bool connected = false;
    CRoutingTblIterator* db = GetRoutingTbl();
    if (ipNet != 0 && db != nullptr) {
        CriticalSectionLock lock(db->GetDBLock());
        auto unit = db->FindGUByIp(ipNet);
        found = unit.second;
        connected = found && db->GetGUThreadHandle(unit.first) && db->GetGULinkState(unit.first) == GU_LINK_CONNECTED;
    }
    if (id < IDB_RADIO_NOT_CONNECTED || id > IDB_WS_CONNECTED + 1) {
        log_error("CTreeMultiColumnDlg::AttachBitmapCellForResource: item % d with wrong bitmap id %d", key,
                  static_cast<int>(id));
        return;
    }
    // Each kind has a not-connected pair and a connected pair (plain, selected).
    UINT kind = id < IDB_WS_NOT_CONNECTED ? IDB_RADIO_NOT_CONNECTED : IDB_WS_NOT_CONNECTED;
    bool shownConnected = id >= kind + 2;
    UINT offset = selected ? 1 : 0;
    if (!shownConnected && found && connected)
        SetRowIcon(key, kind + 2 + offset);
    else if (shownConnected && found && !connected)
        SetRowIcon(key, kind + offset);
    else
        SetRowIcon(key, (shownConnected ? kind + 2 : kind) + offset);
}

void CTreeMultiColumnDlg::SetCurrentUnitFromRow(int row)
{
    DWORD ipNet = 0;
    if (row >= 0 && row <= LastRow() && GetRowLevel(row) == TREE_LEVEL_RESOURCE) {
        int id = std::atoi(m_tree.GetItemText(row, 1).c_str());
        if (id == kNoResourceData) {
            show_message_box(this, "VELDRAN Korla CT", MB_ICONSTOP,
                             "No data is defined for selected resource! \nGU IP is set to 0");
        } else if (CRoutingTblIterator* db = GetRoutingTbl();
                   db != nullptr && db->GetResourceById(HostToNet16(static_cast<WORD>(id))).second) {
            ipNet = RowUnitIp(row);
        }
    }
    SetCurrentGUIp(ipNet);
    SetCurrentGUIpText(UnitIpText(ipNet));
}

int CTreeMultiColumnDlg::GetSelectedResource(BOOL)
{
    if (m_selectedRow == -1 || GetRowLevel(m_selectedRow) != TREE_LEVEL_RESOURCE)
        return -1;
    m_currentResource = HostToNet16(static_cast<WORD>(std::atoi(m_tree.GetItemText(m_selectedRow, 1).c_str())));
    return m_currentResource;
}

WORD CTreeMultiColumnDlg::GetSelectedUnitId()
{
    UpdateData(TRUE);
    CRoutingTblIterator* db = GetRoutingTbl();
    if (db == nullptr || m_selectedRow < 0 || m_selectedRow > LastRow() ||
        GetRowLevel(m_selectedRow) != TREE_LEVEL_RESOURCE)
        return 0xFFFF;
    WORD resIdNet = HostToNet16(static_cast<WORD>(std::atoi(m_tree.GetItemText(m_selectedRow, 1).c_str())));
    CriticalSectionLock lock(db->GetDBLock());
    auto resource = db->GetResourceById(resIdNet);
    return resource.second ? db->GetResourceGUId(resource.first) : 0xFFFF;
}

void CTreeMultiColumnDlg::GetProgramButtonsTarget(int& ip, int& port, int& radioTypeRow)
{
    int resource = GetSelectedResource(FALSE);
    if (resource == 0xFFFF) {
        port = -1;
        radioTypeRow = -1;
        return;
    }
    ip = static_cast<int>(GetCurrentGUIp());
    if (GetSelectedUnitId() == 0xFFFF) {
        port = -1;
        radioTypeRow = -1;
        return;
    }
    BYTE radioType = 0xFF;
    if (CRoutingTblIterator* db = GetRoutingTbl()) {
        CriticalSectionLock lock(db->GetDBLock());
        auto found = db->FindResourceById(static_cast<WORD>(resource));
        if (found.second)
            radioType = db->GetResourceRadioType(found.first);
    }
    radioTypeRow = radioType == 0xFF ? -1 : ServiceSlot<IRadioTypeTable>::Get()->FindRow(radioType);
    const ResourceTreeData* data = FindPortData(static_cast<WORD>(resource));
    port = data != nullptr ? data->portIndex : -1;
}

BYTE CTreeMultiColumnDlg::GetResourceType(WORD resIdNet)
{
    CRoutingTblIterator* db = GetRoutingTbl();
    if (db == nullptr)
        return VIEW_RESOURCE_RADIO;
    CriticalSectionLock lock(db->GetDBLock());
    auto resource = db->FindResourceById(resIdNet);
    return resource.second ? db->GetResourceType(resource.first) : VIEW_RESOURCE_RADIO;
}

// ---- Buttons and menus ----

void CTreeMultiColumnDlg::UpdateProgramButtonsButton()
{
    UpdateProgramButtonsForRow(m_selectedRow);
}

void CTreeMultiColumnDlg::UpdateUnitButtons(int row)
{
    bool enable = false;
    CRoutingTblIterator* db = GetRoutingTbl();
    if (m_waits.WaitTimer() == 0 && row >= 0 && row <= LastRow() && GetRowLevel(row) == TREE_LEVEL_RESOURCE &&
        db != nullptr) {
        WORD unitIdNet = GetSelectedUnitId();
        auto unit = db->FindGUByIdOrLog(unitIdNet);
        enable = unit.second && db->IsGUOnLineByIp(db->GetGUIp(unit.first)) == 1;
    }
    EnableControl(IDC_MODIFY_GU_CONFIGURATION, enable);
    EnableControl(IDC_AUDIO_MONITORING, enable);
    if (enable)
        UpdateProgramButtonsForRow(row);
    else
        EnableControl(IDC_PROGRAM_BUTTONS, FALSE);
}

void CTreeMultiColumnDlg::UpdateProgramButtonsForRow(int row)
{
    bool enable = false;
    CRoutingTblIterator* db = GetRoutingTbl();
    if (row >= 0 && row <= LastRow() && GetRowLevel(row) == TREE_LEVEL_RESOURCE && db != nullptr &&
        !m_buttonsReportAwaited) {
        WORD resIdNet = HostToNet16(static_cast<WORD>(std::atoi(m_tree.GetItemText(row, 1).c_str())));
        auto unit = db->FindGUById(GetSelectedUnitId());
        enable = unit.second && db->GetGULinkState(unit.first) == GU_LINK_CONNECTED &&
                 GetResourceType(resIdNet) != VIEW_RESOURCE_WORKSTATION;
    }
    EnableControl(IDC_PROGRAM_BUTTONS, enable);
}

void CTreeMultiColumnDlg::UpdateMainMenuState(int row)
{
    if (m_waits.WaitTimer() != 0 || row == -1) {
        PostToMainWindow(WM_ENABLE_ACTIVITY_STAT, {0});
        PostMenuState(ID_RESET_GU, MENU_ITEM_GRAYED);
        PostMenuState(ID_RECONNECT_GU, MENU_ITEM_GRAYED);
        return;
    }
    int resource = GetSelectedResource(FALSE);
    if (GetRowLevel(row) != TREE_LEVEL_RESOURCE) {
        PostMenuState(ID_RECONNECT_GU, MENU_ITEM_GRAYED);
        return;
    }
    CRoutingTblIterator* db = GetRoutingTbl();
    if (db == nullptr)
        return;
    WORD resIdNet = static_cast<WORD>(resource);
    bool radioOnline = GetResourceType(resIdNet) == VIEW_RESOURCE_RADIO && db->IsResourceOnLineById(resIdNet) == 1;
    PostToMainWindow(WM_ENABLE_ACTIVITY_STAT, {radioOnline ? 1 : 0});
    DWORD current = GetCurrentGUIp();
    if (db->IsGUOnLineByIp(current) == 1) {
        PostMenuState(ID_RESET_GU, MENU_ITEM_ENABLED);
        PostMenuState(ID_RECONNECT_GU, MENU_ITEM_ENABLED);
        return;
    }
    PostMenuState(ID_RECONNECT_GU,
                  db->GetGUConnectedToOtherCTByIp(current) != 0 ? MENU_ITEM_ENABLED : MENU_ITEM_GRAYED);
    PostMenuState(ID_RESET_GU, MENU_ITEM_GRAYED);
}

void CTreeMultiColumnDlg::OnTreeRightClick(NMHDR*, LRESULT* result)
{
    *result = 0;
    int resource = GetSelectedResource(FALSE);
    if (m_selectedRow < 0 || resource == -1)
        return;
    CMenu menu;
    if (!menu.LoadMenu(IDR_UNIT_TREE_MENU))
        return;
    CMenu* popup = menu.GetSubMenu(0);
    if (popup == nullptr)
        return;
    CRoutingTblIterator* db = GetRoutingTbl();
    WORD resIdNet = static_cast<WORD>(resource);
    bool online = db != nullptr && db->IsResourceOnLineById(resIdNet) == 1;
    if (!online || m_waits.WaitTimer() != 0) {
        for (UINT position = 0; position < popup->GetMenuItemCount(); ++position) {
            UINT id = popup->GetMenuItemID(static_cast<int>(position));
            if (id == 0)
                continue;
            if (m_waits.WaitTimer() == 0 && (id == ID_RECONNECT_GU || id == ID_REMOVE_GU))
                continue;
            popup->EnableMenuItem(position, MF_BYPOSITION | MF_DISABLED | MF_GRAYED);
        }
    } else if (GetResourceType(resIdNet) == VIEW_RESOURCE_RADIO) {
        popup->EnableMenuItem(ID_RADIO_ACTIVITY_STATISTICS, MF_BYCOMMAND | MF_ENABLED);
    }
    POINT point{};
    GetCursorPos(&point);
    popup->TrackPopupMenu(TPM_RIGHTBUTTON, point.x, point.y, CWnd::FromHandle(GetOmcMainWindow()));
}

void CTreeMultiColumnDlg::OnTreeKeyDown(NMHDR* header, LRESULT* result)
{
    *result = 0;
    auto* key = reinterpret_cast<NMLVKEYDOWN*>(header);
    UnselectItem(m_highlightedRow);
    Redraw();
    int row = m_tree.GetNextItem(-1, LVNI_SELECTED);
    m_selectedRow = row;
    if (row < 0)
        return;
    int last = LastRow();
    int perPage = m_tree.GetCountPerPage();
    switch (key->wVKey) {
    case VK_UP:
        if (row > 0)
            --row;
        break;
    case VK_DOWN:
        if (row < last)
            ++row;
        break;
    case VK_HOME:
        row = 0;
        break;
    case VK_END:
        row = last;
        break;
    case VK_PRIOR: {
        int top = m_tree.GetTopIndex();
        if (row == top)
            top -= perPage - 1;
        row = std::max(top, 0);
        break;
    }
    case VK_NEXT: {
        int bottom = m_tree.GetTopIndex() + perPage - 1;
        if (row == bottom)
            bottom += perPage - 1;
        row = std::min(last, bottom);
        break;
    }
    default:
        break;
    }
    m_selectedRow = row;
    SelectRow(row);
}

void CTreeMultiColumnDlg::OnTreeItemExpanded(int row)
{
    int key = RowKey(row);
    if (key >= 0 && m_tree.GetItemLevel(key) != TREE_LEVEL_RESOURCE) {
        for (int j = 0; j <= LastRow(); ++j) {
            int child = RowKey(j);
            std::vector<int> path;
            m_tree.GetItemPath(child, path);
            if (std::find(path.begin(), path.end(), key) == path.end())
                continue;
            if (m_tree.GetItemLevel(child) == TREE_LEVEL_RESOURCE) {
                DWORD ipNet = RowUnitIp(j);
                AttachBitmapCellForResource(child, FALSE, ipNet);
                SetRowAreaColour(ipNet, child);
            } else {
                RecalculateOnlineOfflineResNum(child);
            }
        }
    }
    OnTreeItemClicked(row);
}

LRESULT CTreeMultiColumnDlg::OnTreeRowExpandedMessage(const WParamValue<int>& row)
{
    OnTreeItemExpanded(row.value);
    return 0;
}

LRESULT CTreeMultiColumnDlg::OnTreeRowClickedMessage(const WParamValue<int>& row)
{
    OnTreeItemClicked(row.value);
    return 0;
}

LRESULT CTreeMultiColumnDlg::OnGUConnectionLostMessage(const WParamValue<DWORD>& unit)
{
    OnGUConnectionLost(unit.value);
    return 0;
}

// ---- Waits: the replies, timers and radio buttons go to the waits ----

// The reply's 32-byte copy, valid while the message is handled, and the unit's address. A copy shorter than its
// record is not read.
LRESULT CTreeMultiColumnDlg::OnLFSystemModeMessage(const PostedBlock<DWORD>& reply)
{
    if (reply.block.size >= static_cast<std::size_t>(GU_SHORT_REPLY_COPY_SIZE))
        m_waits.OnLFSystemModeMsg(reply.block.data, reply.extra);
    return 0;
}

LRESULT CTreeMultiColumnDlg::OnLowTierNotificationMessage(const PostedBlock<DWORD>& notification)
{
    if (notification.block.size >= static_cast<std::size_t>(GU_SHORT_REPLY_COPY_SIZE))
        m_waits.OnLowTierNotification(notification.block.data, notification.extra);
    return 0;
}

void CTreeMultiColumnDlg::OnTimer(UINT_PTR id)
{
    if (id == kRebuildTimer) {
        OnRebuildTimer();
        return;
    }
    if (!m_waits.OnTimer(id))
        CViewGUProperties::OnTimer(id);
}

void CTreeMultiColumnDlg::BeginConnectAllWait(std::string caption, std::string text)
{
    m_waits.BeginConnectAllWait(caption, text);
}

void CTreeMultiColumnDlg::EnableAreaModeButtons(BOOL enable)
{
    EnableControl(IDC_LOCAL_AREA_MODE, enable);
    EnableControl(IDC_WIDE_AREA_MODE, enable);
}

void CTreeMultiColumnDlg::CheckAreaModeButton(int id)
{
    if (GetSafeHwnd() != NULL_HWND)
        CheckRadioButton(IDC_LOCAL_AREA_MODE, IDC_WIDE_AREA_MODE, id);
}

// While a wait runs no unit command is offered; after it, those of the selected row.
void CTreeMultiColumnDlg::UpdateUnitCommands(BOOL waitRunning)
{
    int row = waitRunning ? -1 : m_selectedRow;
    UpdateUnitButtons(row);
    UpdateMainMenuState(row);
}

// ---- Counters ----

void CTreeMultiColumnDlg::RecalculateOnlineOfflineResNum(int key)
{
    RecalculateOnlineOfflineResNum(key, nullptr);
    Redraw();
}

// The row and its ancestors, nearest first; a row already in counted is left as it is (its counters were just
// worked out from the same database), the others are added to it.
void CTreeMultiColumnDlg::RecalculateOnlineOfflineResNum(int key, std::unordered_set<int>* counted)
{
    std::vector<int> path;
    m_tree.GetItemPath(key, path);
    if (path.empty())
        return;
    int level = m_tree.GetItemLevel(key);
    if (level < TREE_LEVEL_STATE || level > TREE_LEVEL_PSAP) {
        log_error("CTreeMultiColumnDlg::RecalculateOnlineOfflineResNum - unknown level - %d", level);
        return;
    }
    auto recount = [this, counted](int rowKey, int rowLevel) {
        if (counted == nullptr || counted->insert(rowKey).second)
            RecalculateOneLevelOnlineOfflineResNum(rowKey, rowLevel);
    };
    recount(key, level);
    for (int i = static_cast<int>(path.size()) - 1; i >= 0; --i)
        recount(path[static_cast<std::size_t>(i)], i);
}

void CTreeMultiColumnDlg::RecalculateOneLevelOnlineOfflineResNum(int key, int level)
{
    int row = m_tree.FindVisibleRow(key);
    std::string cut;
    if (row < 0 || !CutCounters(m_tree.GetItemText(row, 0), cut))
        return;
    std::string name = RowName(cut);
    CRoutingTblIterator* db = GetRoutingTbl();
    if (db == nullptr)
        return;
    int total = 0;
    int offline = 0;
    auto addPsap = [&](CRoutingTblIterator& tbl, sPsapRecord& psap, void*, void*) {
        int psapTotal = 0;
        int psapOffline = 0;
        tbl.CountPsapResourcesAndOffline(psap, psapTotal, psapOffline);
        total += psapTotal;
        offline += psapOffline;
        return 0;
    };
    CriticalSectionLock lock(db->GetDBLock());
    switch (level) {
    case TREE_LEVEL_STATE:
        total = db->CountResourcesAndOffline(offline);
        break;
    case TREE_LEVEL_REGION:
        db->ForEachCountyOfRegion(
            db->GetRegionIdByName(name.c_str()),
            [&](CRoutingTblIterator& tbl, sCountyRecord& county, void*, void*) {
                tbl.ForEachPsapOfCounty(county.head.idNet, addPsap, nullptr, nullptr);
                return 0;
            },
            nullptr, nullptr);
        break;
    case TREE_LEVEL_COUNTY:
        db->ForEachPsapOfCounty(db->GetCountyIdByName(name.c_str()), addPsap, nullptr, nullptr);
        break;
    case TREE_LEVEL_PSAP:
        if (sPsapRecord* psap = db->GetPsapById(db->GetPsapIdByName(name.c_str())))
            db->CountPsapResourcesAndOffline(*psap, total, offline);
        break;
    default:
        log_error("CTreeMultiColumnDlg::RecalculateOneLevelOnlineOfflineResNum - unknown level - %d", level);
        m_tree.SetItemText(key, 0, (cut + "{0/0}").c_str());
        return;
    }
    m_tree.SetItemText(key, 0, (cut + Format("{%d/%d}", total, total - offline)).c_str());
}

bool CTreeMultiColumnDlg::RowContainsUnit(int row, DWORD ipNet, int level)
{
    CRoutingTblIterator* db = GetRoutingTbl();
    if (db == nullptr)
        return false;
    CriticalSectionLock lock(db->GetDBLock());
    auto unit = db->FindGUByIp(ipNet);
    if (!unit.second)
        return false;
    const sResourceTerritory* location = db->GetGUFirstResourceLocation(db->GetGUId(unit.first));
    std::string cut;
    if (location == nullptr || !CutCounters(m_tree.GetItemText(row, 0), cut))
        return false;
    std::string name = RowName(cut);
    std::string other;
    switch (level) {
    case TREE_LEVEL_STATE:
        return true;
    case TREE_LEVEL_REGION:
        return db->GetRegionName(location->regionIdNet, other) == 1 && other == name;
    case TREE_LEVEL_COUNTY:
        return db->GetCountyName(location->countyIdNet, other) == 1 && other == name;
    case TREE_LEVEL_PSAP: {
        const char* psap = db->GetPsapName(location->psapIdNet);
        return psap != nullptr && name == psap;
    }
    default:
        return false;
    }
}

// ---- Colours and icons of a unit's rows ----

void CTreeMultiColumnDlg::SetRowAreaColour(DWORD ipNet, int key)
{
    CRoutingTblIterator* db = GetRoutingTbl();
    SetRowAreaColourByFlag(db != nullptr ? db->GetGULocalAreaFlagByIp(ipNet) : 0, key);
}

void CTreeMultiColumnDlg::SetRowAreaColourByFlag(BYTE localAreaFlag, int key)
{
    bool red = (m_waits.AreaMode() == 1 && localAreaFlag == 0) || (m_waits.AreaMode() == 0 && localAreaFlag != 0);
    m_tree.SetItemRed(key, red ? TRUE : FALSE, FALSE);
}

void CTreeMultiColumnDlg::RefreshAllRowsColour()
{
    // Each unit's local-area flag is read once: every row of a unit shows the same colour. The rows of one parent
    // follow each other, and so mostly do those of one unit: a row's level is its parent's and one more, and a unit
    // address text like the row above's is not read again.
    CRoutingTblIterator* db = GetRoutingTbl();
    std::unordered_map<DWORD, BYTE> flags;
    int parent = -1;
    int parentLevel = -1;
    std::string ipText;
    bool ipRead = false;
    DWORD ipNet = 0;
    const int lastRow = LastRow();  // colours change no rows
    for (int row = 0; row <= lastRow; ++row) {
        const int key = static_cast<int>(m_tree.GetItemData(row));  // a row of the list: no bounds check again
        const int rowParent = m_tree.GetParentItem(key);
        if (rowParent < 0)
            continue;  // the top row
        if (rowParent != parent) {
            parent = rowParent;
            parentLevel = m_tree.GetItemLevel(parent);
        }
        if (parentLevel + 1 != TREE_LEVEL_RESOURCE)
            continue;
        std::string text = m_tree.GetItemText(row, 3);
        if (!ipRead || text != ipText) {
            ipText = std::move(text);
            ipNet = UnitIpFromText(ipText.c_str());
            ipRead = true;
        }
        auto [flag, added] = flags.try_emplace(ipNet, 0);
        if (added && db != nullptr)
            flag->second = db->GetGULocalAreaFlagByIp(ipNet);
        SetRowAreaColourByFlag(flag->second, key);
    }
    Redraw();
}

void CTreeMultiColumnDlg::SetUnitRowsAreaColour(DWORD ipNet)
{
    for (int row : ResourceRowsOfUnit(ipNet))
        SetRowAreaColour(ipNet, RowKey(row));
}

void CTreeMultiColumnDlg::SetUnitRowsRed(DWORD ipNet, BOOL red)
{
    for (int row : ResourceRowsOfUnit(ipNet))
        m_tree.SetItemRed(RowKey(row), red, FALSE);
}

void CTreeMultiColumnDlg::RefreshUnitRowsColour(DWORD ipNet)
{
    SetUnitRowsAreaColour(ipNet);
    Redraw();
}

void CTreeMultiColumnDlg::ShowUnitConnected(DWORD ipNet)
{
    if (m_rebuildPending)
        return;  // the rebuild to come draws every unit's rows from its link state
    CRoutingTblIterator* db = GetRoutingTbl();
    bool otherTool = db != nullptr && db->GetGUConnectedToOtherCTByIp(ipNet) != 0;
    for (int row : ResourceRowsOfUnit(ipNet)) {
        int key = RowKey(row);
        if (!otherTool) {
            WORD resIdNet = HostToNet16(static_cast<WORD>(std::atoi(m_tree.GetItemText(row, 1).c_str())));
            UINT icon = GetResourceType(resIdNet) != VIEW_RESOURCE_RADIO ? IDB_WS_CONNECTED : IDB_RADIO_CONNECTED;
            // The selected row keeps its selected look.
            if (row == m_selectedRow && key == m_highlightedRow)
                ++icon;
            SetRowIcon(key, icon);
        }
        SetRowAreaColour(ipNet, key);
    }
    Redraw();
}

// ---- Link reports ----

void CTreeMultiColumnDlg::OnGUConnected(DWORD ipNet, BOOL changed)
{
    CRoutingTblIterator* db = GetRoutingTbl();
    if (db == nullptr)
        return;
    const bool otherTool = db->GetGUConnectedToOtherCTByIp(ipNet) != 0;
    const bool pending = db->GetGUConnectAllPendingByIp(ipNet) != 0;
    if (otherTool) {
        {
            CriticalSectionLock lock(db->GetDBLock());
            auto unit = db->FindGUByIp(ipNet);
            if (unit.second) {
                db->CloseGUConnection(unit.first);
                db->SetResourcesOnLineStatus(db->GetGUResources(db->GetGUId(unit.first)), 0);
            }
        }
        OnGUConnectionLost(ipNet);
        if (!pending)
            show_message_box(this, "GU Conection Error", MB_ICONSTOP,
                             "GU ip %s is connected to VELDRAN Korla CT with ip %s, \ntherefore connection cannot be "
                             "established",
                             UnitIpText(ipNet).c_str(), UnitIpText(db->GetGUOtherCTIpByIp(ipNet)).c_str());
    }
    if (!pending && db->GetGUMode(ipNet) == GU_MODE_FIRST_CONNECT && db->GetGUDBSize() == 1)
        m_waits.TakeFirstUnit(ipNet);
    ShowUnitConnected(ipNet);
    if (pending || otherTool) {
        if (db->GetGUMode(ipNet) == GU_MODE_FIRST_CONNECT)
            db->SetGUMode(ipNet, GU_MODE_NORMAL);
        m_waits.ConnectAllUnitDone(ipNet);
        return;
    }
    const BYTE localArea = db->GetGULocalAreaFlagByIp(ipNet);
    if (db->GetGUMode(ipNet) == GU_MODE_FIRST_CONNECT || changed) {
        SendShortRoutingDataToStandAloneGUs();
    } else if (localArea != 0) {
        CriticalSectionLock lock(db->GetDBLock());
        auto unit = db->FindGUByIp(ipNet);
        if (unit.second)
            db->SendProfileToGUs(1, unit.first);
    }
    if (localArea == 0 && m_waits.AreaMode() == 1) {
        int answer = show_message_box(this, "Not Stand Alone GU connection", MB_YESNO | MB_ICONWARNING,
                                      "You are working in Local Area Mode. Non local area GU with ip %s was "
                                      "connected. \nWould you like to change its mode to Local Area?",
                                      UnitIpText(ipNet).c_str());
        if (answer == IDYES)
            m_waits.SendUnitModeChange(ipNet, 1, static_cast<BYTE>(m_waits.AreaMode()));
    }
    if (db->GetGUMode(ipNet) == GU_MODE_FIRST_CONNECT)
        db->SetGUMode(ipNet, GU_MODE_NORMAL);
}

void CTreeMultiColumnDlg::OnGUConnectFailed(DWORD ipNet)
{
    CRoutingTblIterator* db = GetRoutingTbl();
    if (db == nullptr || !db->FindGUByIp(ipNet).second)
        return;
    if (db->GetGUMode(ipNet) == GU_MODE_FIRST_CONNECT) {
        db->RemoveGUFromGUDBByIp(ipNet);
        return;
    }
    if (db->GetGULinkStateByIp(ipNet) == GU_LINK_CONNECTED)
        return;
    for (int row : ResourceRowsOfUnit(ipNet))
        AttachBitmapCellForResource(RowKey(row), row == m_selectedRow, 0);
    Redraw();
}

void CTreeMultiColumnDlg::OnGUConnectionLost(DWORD ipNet)
{
    UpdateUnitButtons(m_selectedRow);
    UpdateMainMenuState(m_selectedRow);
    // A territory row is an ancestor of the territory rows below it: its counters are worked out once.
    std::unordered_set<int> counted;
    for (int row = 0; row <= LastRow(); ++row) {
        int level = GetRowLevel(row);
        if (level == TREE_LEVEL_RESOURCE) {
            if (RowUnitIp(row) == ipNet)
                AttachBitmapCellForResource(RowKey(row), FALSE, ipNet);
        } else if (RowContainsUnit(row, ipNet, level)) {
            RecalculateOnlineOfflineResNum(RowKey(row), &counted);
        }
    }
    Redraw();
}

// ---- Removal and routing data ----

int CTreeMultiColumnDlg::RemoveSelectedGU()
{
    WORD unitIdNet = GetSelectedUnitId();
    if (unitIdNet == 0xFFFF)
        return -1;
    int answer = show_message_box(this, "Remove Gateway Unit", MB_YESNO | MB_ICONQUESTION,
                                  "Are you sure you want to remove Gateway Unit %s?", GetCurrentGUIpText().c_str());
    if (answer != IDYES)
        return -1;
    CRoutingTblIterator* db = GetRoutingTbl();
    if (db == nullptr)
        return -1;
    db->RemoveUnusedReservedPsapOfGU(unitIdNet, 0xFFFF);
    db->RemoveGUWithResources(unitIdNet);
    SetCurrentGUIp(0);
    RebuildTree(unitIdNet);
    log_message(2, "Gateway Unit was removed successfully from VELDRAN Korla CT");
    SendShortRoutingDataToStandAloneGUs();
    PostMenuState(ID_REMOVE_GATEWAY_UNIT, MENU_ITEM_ENABLED);
    return 0;
}

void CTreeMultiColumnDlg::SendShortRoutingDataToStandAloneGUs()
{
    CRoutingTblIterator* db = GetRoutingTbl();
    if (db == nullptr)
        return;
    CriticalSectionLock lock(db->GetDBLock());
    for (auto unit = db->GetGUDBBegin(); unit != db->GetGUDBEnd(); ++unit) {
        if (db->GetGULocalAreaFlag(unit) == 0)
            continue;
        if (db->SendProfileToGUs(1, unit) != 0)
            log_error("CTreeMultiColumnDlg::SendShortRoutingDataToStandAloneGUs - could not send profile to %s",
                      UnitIpText(db->GetGUIp(unit)).c_str());
    }
}
