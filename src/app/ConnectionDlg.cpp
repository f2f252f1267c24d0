/*
 * Lists resources from the routing table and connects them to, or disconnects them from, one
 * chosen resource; the same window also serves as a plain resource list and as a picker. Open
 * creates or reuses the window and goes through SetModeAndRefill, where mode 1 means connect and 0
 * disconnect. Refill then builds either the talk-path list or the resources list, and the
 * territory filter decides which records appear in most of these lists. Commands go from the
 * selected rows through ConnectOrDisconnectRow to the free functions that send the messages.
 * SetResource must come before a talk-path list is wanted, because without a resource that list
 * stays empty. Loops over the table hold a RoutingTblLock.
 */
#include "app/ConnectionDlg.h"

#include "admin/SystemReportsText.h"

#include "app/AdminpnlDlg.h"
#include "baselib/log_core.h"
#include "baselib/omc_errors.h"
#include "comm/ReportFileName.h"
#include "comm/ReportRequests.h"
#include "comm/TalkPathMessages.h"
#include "database/ByteOrder.h"
#include "database/RoutingTblIterator.h"
#include "platform/App.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/Format.h"
#include "platform/Menu.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Works on its own copy of the item. Items hidden and disabled this way need both states reversed
// before they can be used, as OnInitDialog does for the Select button and the check box.
DialogItem HiddenConnectionItem(DialogItem item, bool disabled = false)
{
    item.hidden = true;
    if (disabled)
        item.style |= WS_DISABLED;
    return item;
}

// Group box 2140 is as wide as the territory filter's four lists side by side.
const DialogTemplateRegistration connectionTemplate{{
    IDD_CONNECTION_DLG,
    "Connection dialog",
    366,
    250,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
    {
        HiddenConnectionItem(dlg::GroupBox("", IDC_FILTER_GROUP_BOX, 7, 4, 352, 30)),
        dlg::AutoRadioButton("Connect", IDC_RADIO_CONNECT, 7, 38, 60, 10, WS_GROUP | WS_TABSTOP),
        dlg::AutoRadioButton("Disconnect", IDC_RADIO_DISCONNECT, 70, 38, 60, 10),
        dlg::LText("Resources:", IDC_CONNECTION_LABEL, 7, 52, 100, 9),
        dlg::Control(WC_LISTVIEW, IDC_CONNECTION_LIST, "", 7, 63, 352, 140,
                     LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP),
        dlg::Control(WC_STATIC, IDC_CONNECTION_SEPARATOR, "", 7, 208, 352, 2, SS_ETCHEDHORZ),
        HiddenConnectionItem(dlg::AutoCheckBox("Show Connected Resources", IDC_SHOW_CONNECTED, 7, 213, 120, 10), true),
        dlg::PushButton("Connect", IDC_CONNECT, 7, 229, 52, 14),
        HiddenConnectionItem(dlg::PushButton("Connect &all", IDC_CONNECT_ALL, 64, 229, 52, 14), true),
        dlg::PushButton("Save to File", IDC_CONNECTION_SAVE, 121, 229, 60, 14),
        HiddenConnectionItem(dlg::DefPushButton("Select", IDOK, 250, 229, 52, 14), true),
        dlg::PushButton("Close", IDCANCEL, 307, 229, 52, 14),
    },
}};

// Bits that OnInitDialog combines for each control: the buttons get kMoveRight | kMoveDown, which
// is 3, and the list gets kStretchWide | kStretchHigh, which is 12.
constexpr DWORD kMoveRight = 1;
constexpr DWORD kMoveDown = 2;
constexpr DWORD kStretchWide = 4;
constexpr DWORD kStretchHigh = 8;

// The result may be null, so the callers here test it before use.
CRoutingTblIterator* Db()
{
    return GetRoutingTbl();
}

// The field is zeroed first and at most size - 1 bytes are copied, so the text always ends with a
// zero and no old bytes stay behind it. A text of 10 characters in a field of 8 keeps 7. The size
// must be at least 1.
void CopyText(char* field, std::size_t size, const std::string& text)
{
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

}  // namespace

BEGIN_MESSAGE_MAP(CConnectionDlg, CDialog)
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_BN_CLICKED(IDC_RADIO_CONNECT, OnRadioConnect)
ON_BN_CLICKED(IDC_RADIO_DISCONNECT, OnRadioDisconnect)
ON_BN_CLICKED(IDC_CONNECT, OnConnect)
ON_BN_CLICKED(IDC_CONNECT_ALL, OnConnectAll)
ON_BN_CLICKED(IDC_CONNECTION_SAVE, OnSaveToFile)
ON_BN_CLICKED(IDC_SHOW_CONNECTED, OnShowConnected)
ON_COMMAND(IDOK, OnSelect)
ON_NOTIFY(NM_CLICK, IDC_CONNECTION_LIST, OnListClick)
ON_NOTIFY(NM_DBLCLK, IDC_CONNECTION_LIST, OnListDblClick)
ON_NOTIFY(NM_RCLICK, IDC_CONNECTION_LIST, OnListRClick)
ON_WINDOW_MESSAGE(WM_TERRITORY_FILTER_CHANGED, OnTerritoryFilterChanged)
END_MESSAGE_MAP()

CConnectionDlg::CConnectionDlg(CWnd* parent) : CDialog(IDD_CONNECTION_DLG, parent), m_filter(this)
{
    // The end iterator is only a placeholder. m_haveResource is what tells the other methods
    // whether a resource has been set.
    if (CRoutingTblIterator* db = Db())
        m_resource = db->GetResourceDBEnd();
}

CConnectionDlg::~CConnectionDlg() = default;

void CConnectionDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CONNECTION_LIST, m_list);
    // The index counts the radio buttons, so 0 is Connect and 1 is Disconnect, the reverse of
    // m_connectInt.
    DDX_Radio(pDX, IDC_RADIO_CONNECT, m_radioIndex);
    // The local int carries the value in both directions: it is loaded from the member before the
    // exchange and stored back after it.
    int showConnected = m_showConnected;
    DDX_Check(pDX, IDC_SHOW_CONNECTED, showConnected);
    m_showConnected = showConnected;
}

void CConnectionDlg::SetResource(ResourceDBIter resource)
{
    // An iterator is kept, not a copy of the record. The resource can leave the table later, so
    // users of m_resource check it with IsResourceIterValid before they follow it.
    m_resource = resource;
    m_haveResource = true;
}

std::string CConnectionDlg::ResourceName() const
{
    std::string name;
    CRoutingTblIterator* db = Db();
    if (db != nullptr && m_haveResource)
        db->GetResourceName(m_resource, name);
    return name;
}

BOOL CConnectionDlg::Open(BOOL connect)
{
    if (GetSafeHwnd() != NULL_HWND) {
        // A window that already exists is brought back only when the refill says there is
        // something to choose from. After -1 it is left as it was, and Open still returns TRUE.
        if (SetModeAndRefill(connect ? 1 : 0) == 0) {
            ShowWindow(SW_RESTORE);
            SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        }
        return TRUE;
    }
    if (!Create(IDD_CONNECTION_DLG, nullptr))
        return FALSE;
    // The window is created first because the refill works on its controls. Unlike above, a new
    // window is shown whatever the refill returns.
    SetModeAndRefill(connect ? 1 : 0);
    ShowWindow(SW_SHOW);
    return TRUE;
}

void CConnectionDlg::Hide()
{
    if (GetSafeHwnd() != NULL_HWND)
        ShowWindow(SW_HIDE);
}

BOOL CConnectionDlg::DestroyWindow()
{
    // The list goes before its parent. OnDestroy makes the same check for windows destroyed
    // without this method, and the handle test keeps the list from being destroyed twice.
    if (m_list.GetSafeHwnd() != NULL_HWND)
        m_list.DestroyWindow();
    return CDialog::DestroyWindow();
}

BOOL CConnectionDlg::OnInitDialog()
{
    // The base call binds m_list, which everything below relies on.
    CDialog::OnInitDialog();
    UpdateData(FALSE);
    m_filter.SetAllOption(TRUE);
    if (!m_filter.Create(IDD_TERRITORY_FILTERS, this))
        return FALSE;
    m_filter.EnableFilter(FALSE);
    m_filter.ShowWindow(SW_SHOW);
    // Needs the filter window, so it can run only after Create has succeeded.
    PositionTerritoryFilter();
    if (IsPickMode()) {
        // The combos come before the list, because the filter they make up decides which rows
        // SetResourcesListMode inserts.
        RefillFilterCombos();
        SetResourcesListMode();
        // The window opens with the workstation rows alone; the user data is handed in later
        // through SetACPUsersForMessenger.
        if (m_pickMessenger)
            SendGetACPUsersMsg();
        GetDlgItem(IDOK)->EnableWindow(TRUE);
        GetDlgItem(IDOK)->ShowWindow(SW_SHOW);
        GetDlgItem(IDC_CONNECTION_SAVE)->ShowWindow(SW_HIDE);
        GetDlgItem(IDC_CONNECTION_SAVE)->EnableWindow(FALSE);
        // The check box appears only if m_showConnected was already set when the window was
        // created.
        if (m_showConnected) {
            GetDlgItem(IDC_SHOW_CONNECTED)->ShowWindow(SW_SHOW);
            GetDlgItem(IDC_SHOW_CONNECTED)->EnableWindow(TRUE);
        }
    }
    // Registration comes after SetResourcesListMode, which may already have moved the list to the
    // left margin.
    m_controlPos.SetParentWnd(this);
    m_controlPos.AddControlById(IDC_CONNECTION_SEPARATOR, kMoveDown | kStretchWide);
    m_controlPos.AddControlById(IDC_CONNECTION_LIST, kStretchWide | kStretchHigh);
    for (int id : {IDC_CONNECT, IDC_CONNECT_ALL, IDCANCEL, IDC_CONNECTION_SAVE, IDOK})
        m_controlPos.AddControlById(id, kMoveRight | kMoveDown);
    m_controlPos.AddControlById(IDC_SHOW_CONNECTED, kMoveDown);
    return TRUE;
}

// The hidden group box is a placeholder: its rectangle, turned into client coordinates, says where
// the filter goes. The filter window is made 100 pixels wider than the box, while its lists are
// laid out within the box's own rectangle. Call it again whenever the box has moved.
void CConnectionDlg::PositionTerritoryFilter()
{
    CWnd* box = GetDlgItem(IDC_FILTER_GROUP_BOX);
    if (box == nullptr || m_filter.GetSafeHwnd() == NULL_HWND)
        return;
    CRect rect;
    box->GetWindowRect(&rect);
    ScreenToClient(&rect);
    m_filter.SetWindowPos(nullptr, 0, rect.top, rect.Width() + 100, rect.Height(), SWP_NOZORDER);
    m_filter.LayoutInRow(rect, nullptr);
}

void CConnectionDlg::RefillFilterCombos()
{
    if (m_filter.GetSafeHwnd() != NULL_HWND)
        m_filter.FillCombos();
}

BOOL CConnectionDlg::PassesFilter(const sResourceRecord& record) const
{
    // While there is no filter window, every record passes.
    return m_filter.GetSafeHwnd() == NULL_HWND || m_filter.IsInFilter(record.routing.territory);
}

// The combos are refilled before the list because the rows depend on the filter. The result is
// that of RefillAndCheck.
int CConnectionDlg::SetModeAndRefill(int mode)
{
    m_connectInt = mode;
    RefillFilterCombos();
    return RefillAndCheck(mode);
}

// Returns 0 when the window is worth showing and -1 when it is not. Two or more rows give 0 at
// once. With one row or none the operator gets a message box instead of a list, and the result
// then depends on whether GetTerritoryFilterPreferences returns something other than 0.
int CConnectionDlg::RefillAndCheck(int mode)
{
    Refill(mode);
    int count = m_list.GetItemCount();
    if (count >= 2)
        return 0;
    ReportOrConfirmSingle(count);
    sResourceTerritory prefs{};
    return GetTerritoryFilterPreferences(prefs) != 0 ? 0 : -1;
}

void CConnectionDlg::ReportOrConfirmSingle(int count)
{
    std::string name = ResourceName();
    const char* caption = m_connectInt == 0 ? "Disconnect resource" : "Connect resource";
    if (count == 0) {
        std::string text = m_connectInt == 0
                               ? Format("There are no resources currently connected to %s", name.c_str())
                               : Format("There are no avaliable resources to connect to %s", name.c_str());
        MessageBox(text.c_str(), caption, MB_ICONINFORMATION);
        return;
    }
    // Exactly one row is left at this point, so the question can name the peer from row 0.
    std::string peer = m_list.GetCellText(0, 0);
    std::string text =
        m_connectInt == 0 ? Format("Are you sure you want to disconnect between %s and %s?", name.c_str(), peer.c_str())
                          : Format("Are you sure you want to connect between %s and %s?", name.c_str(), peer.c_str());
    if (MessageBox(text.c_str(), caption, MB_ICONQUESTION | MB_OKCANCEL) != IDOK)
        return;
    // The row goes away only when the request was accepted; after an error it stays, so the
    // operator can try again.
    if (ConnectOrDisconnectRow(0) == 0)
        m_list.DeleteItem(0);
    UpdateData(TRUE);
}

// In list mode the mode argument plays no part, since that list does not depend on connecting or
// disconnecting.
void CConnectionDlg::Refill(int mode)
{
    if (m_listMode)
        SetResourcesListMode();
    else
        RefillTalkPathList(mode);
}

void CConnectionDlg::RefillTalkPathList(int mode)
{
    m_connectInt = mode;
    m_list.DeleteAllItems();
    InitColumns(m_list);
    if (mode == 0) {
        FillConnectedResources();
        m_radioIndex = 1;
    } else {
        FillConnectableResources();
        m_radioIndex = 0;
    }
    AutoSizeColumns(m_list);
    SetWindowLabels();
    // The rows have just been replaced, so nothing is selected; UpdateConnectButton enables the
    // button again once a row is.
    GetDlgItem(IDC_CONNECT)->EnableWindow(FALSE);
    GetDlgItem(IDC_CONNECTION_SAVE)->ShowWindow(SW_HIDE);
    GetDlgItem(IDC_CONNECTION_SAVE)->EnableWindow(FALSE);
    // Has to come after m_radioIndex is set, because this call moves the value to the radio
    // buttons.
    UpdateData(FALSE);
}

void CConnectionDlg::SetWindowLabels()
{
    if (m_connectInt == 0) {
        m_label = "Disconnect";
    } else if (m_connectInt == 1) {
        m_label = "Connect";
    } else {
        // Any other mode is only logged, and the label keeps its previous text.
        log_error("default SetWindowLabels m_connectInt %d", m_connectInt);
    }
    // For a resource named A in connect mode the title reads "A resource Connect".
    SetWindowText(Format("%s resource %s", ResourceName().c_str(), m_label.c_str()));
    SetDlgItemText(IDC_CONNECT, m_label.c_str());
    SetDlgItemText(IDC_CONNECT_ALL, (m_label + " all").c_str());
}

void CConnectionDlg::FillConnectableResources()
{
    CRoutingTblIterator* db = Db();
    if (db == nullptr || !m_haveResource)
        return;
    RoutingTblLock lock(*db);
    if (!db->IsResourceIterValid(m_resource))
        return;
    // Both maps are ordered by id: the resources without a talk path to the current one lie between its peers.
    const std::map<WORD, sConnectionRecord>& connections = m_resource->second.connections;
    // Leaves out the current resource itself, records outside the territory filter and resources
    // that are not on line.
    auto emit = [&](ResourceDBIter candidate) {
        if (candidate == m_resource || !PassesFilter(candidate->second))
            return;
        if (db->IsResourceOnLine(candidate) != 1)
            return;
        InsertResource(m_list, candidate->first, candidate->second);
    };
    ResourceDBIter candidate = db->GetResourceDBBegin();
    ResourceDBIter end = db->GetResourceDBEnd();
    // Walks both ordered maps side by side, so no peer needs a search of its own. With resources
    // 1, 2, 3, 5, 7 and peers 2, 5 it emits 1, steps over 2, emits 3, steps over 5, and the last
    // loop emits 7. A peer id that has no resource record is passed without effect.
    for (const auto& [peerIdNet, connection] : connections) {
        for (; candidate != end && candidate->first < peerIdNet; ++candidate)
            emit(candidate);
        if (candidate != end && candidate->first == peerIdNet)
            ++candidate;
    }
    for (; candidate != end; ++candidate)
        emit(candidate);
}

void CConnectionDlg::FillConnectedResources()
{
    CRoutingTblIterator* db = Db();
    if (db == nullptr || !m_haveResource)
        return;
    RoutingTblLock lock(*db);
    if (!db->IsResourceIterValid(m_resource))
        return;
    int index = 0;
    for (TalkPathIter path = db->GetResourceConnectionsBegin(m_resource);
         path != db->GetResourceConnectionsEnd(m_resource); ++path) {
        const sResourceRecord* peer = CRoutingTbl::GetConnectionPeerResource(path);
        // A talk path whose peer has no record, or whose id is not found below, gives no row.
        if (peer == nullptr || !PassesFilter(*peer))
            continue;
        std::pair<ResourceDBIter, bool> found = db->FindResourceById(path->first);
        if (!found.second)
            continue;
        // The radio pick leaves out workstations and peers that are not on line. In the talk-path
        // list an off-line peer stays visible, unlike in FillConnectableResources, so its path can
        // still be taken down.
        if (m_pickRadio) {
            if (peer->routing.resourceType != RESOURCE_TYPE_WS && db->IsResourceOnLine(found.first) == 1)
                InsertResource(m_list, found.first->first, *peer);
        } else {
            InsertResource(m_list, index++, *peer);
        }
    }
}

// Turns the window into a resource list. It runs again on each refill in list mode, so its steps
// must stand repetition. The pick flags are tested in a fixed order: radio, messenger, any; with
// none of them set it is the plain list.
void CConnectionDlg::SetResourcesListMode()
{
    m_listMode = 1;
    GetDlgItem(IDC_RADIO_CONNECT)->ShowWindow(SW_HIDE);
    GetDlgItem(IDC_RADIO_DISCONNECT)->ShowWindow(SW_HIDE);
    SetWindowText("Resources list");
    GetDlgItem(IDC_CONNECT)->ShowWindow(SW_HIDE);
    GetDlgItem(IDC_CONNECT_ALL)->ShowWindow(SW_HIDE);
    // One row at a time is enough here, because OnSelect and the context menu act on a single
    // resource.
    m_list.ModifyStyle(0, LVS_SINGLESEL);
    m_list.DeleteAllItems();
    InitColumns(m_list);
    if (m_pickRadio) {
        FillRadioPickList();
    } else if (m_pickMessenger) {
        FillWorkstationPickList();
        // Columns count from 0, so this is the fifth. It has to be removed after each InitColumns;
        // SetACPUsersForMessenger removes it too if it is still there.
        m_list.DeleteColumn(4);
    } else if (m_pickAny) {
        FillAllFilteredResources();
    } else {
        FillAllFilteredResources();
        // Only the plain list offers saving, so the button is brought back here and not in the
        // pick modes.
        GetDlgItem(IDC_CONNECTION_SAVE)->ShowWindow(SW_SHOW);
        GetDlgItem(IDC_CONNECTION_SAVE)->EnableWindow(TRUE);
    }
    InitImageList(m_list);
    MoveControlToLeftMargin(IDC_CONNECTION_LIST);
    MoveControlToLeftMargin(IDC_CONNECTION_LABEL);
    MoveControlToLeftMargin(IDC_FILTER_GROUP_BOX);
    // Must follow the move of the group box, from whose rectangle the filter's place is taken.
    PositionTerritoryFilter();
    // Row 0 gets the focus but is not selected, so Select still asks for a choice until a row is
    // picked.
    if (m_list.GetItemCount() > 0)
        m_list.SetItemState(0, LVIS_FOCUSED, LVIS_FOCUSED);
    AutoSizeColumns(m_list);
    UpdateData(FALSE);
}

void CConnectionDlg::FillAllFilteredResources()
{
    CRoutingTblIterator* db = Db();
    if (db == nullptr)
        return;
    RoutingTblLock lock(*db);
    for (ResourceDBIter resource = db->GetResourceDBBegin(); resource != db->GetResourceDBEnd(); ++resource)
        if (PassesFilter(resource->second))
            InsertResource(m_list, resource->first, resource->second);
}

void CConnectionDlg::FillRadioPickList()
{
    CRoutingTblIterator* db = Db();
    if (db == nullptr)
        return;
    if (m_showConnected) {
        // This call takes and releases its own lock before the next line takes another, so the two
        // are not nested.
        FillConnectedResources();
        RoutingTblLock lock(*db);
        std::pair<ResourceDBIter, bool> preset = db->FindResourceById(m_connectedPresetId);
        // The preset resource is added after the connected ones without a filter or on-line test.
        // If its id is no longer in the table it is simply left out.
        if (preset.second)
            InsertResource(m_list, preset.first->first, preset.first->second);
        return;
    }
    FillOnLineOfType(RESOURCE_TYPE_RADIO);
}

void CConnectionDlg::FillWorkstationPickList()
{
    FillOnLineOfType(RESOURCE_TYPE_WS);
}

// A row needs the right type, a territory inside the filter and an on-line state of exactly 1.
void CConnectionDlg::FillOnLineOfType(BYTE type)
{
    CRoutingTblIterator* db = Db();
    if (db == nullptr)
        return;
    RoutingTblLock lock(*db);
    for (ResourceDBIter resource = db->GetResourceDBBegin(); resource != db->GetResourceDBEnd(); ++resource) {
        if (resource->second.routing.resourceType == type && PassesFilter(resource->second) &&
            db->IsResourceOnLine(resource) == 1)
            InsertResource(m_list, resource->first, resource->second);
    }
}

// Keeps a copy of the users data, because OnTerritoryFilterChanged has to add the same rows again
// without a new message. The block is zeroed first: shorter data is followed by zeros, longer data
// is cut to the block, and null leaves it empty.
void CConnectionDlg::SetACPUsersForMessenger(BOOL have, const BYTE* data, std::size_t length)
{
    m_haveUsers = have;
    std::memset(m_usersData, 0, sizeof m_usersData);
    if (data != nullptr)
        std::memcpy(m_usersData, data, std::min(length, sizeof m_usersData));
    FillACPUsersForMessenger();
    if (m_list.GetSafeHwnd() != NULL_HWND) {
        CHeaderCtrl* header = m_list.GetHeaderCtrl();
        if (header != nullptr && header->GetItemCount() > 4)
            m_list.DeleteColumn(4);
    }
    if (CWnd* select = GetDlgItem(IDOK))
        select->EnableWindow(TRUE);
}

void CConnectionDlg::FillACPUsersForMessenger()
{
    if (!m_haveUsers)
        return;
    // The OMC's text ends at the end of the kept block at the latest.
    const char* begin = reinterpret_cast<const char*>(m_usersData + ACP_USERS_TEXT_OFFSET);
    std::string text(begin, strnlen(begin, ACP_USERS_DATA_SIZE - ACP_USERS_TEXT_OFFSET));
    std::vector<std::string> lines = SplitReportLines(text);
    if (lines.empty() || GetSafeHwnd() == NULL_HWND)
        return;
    // The first line holds the version. Text that is not a number gives 0 and is refused like any
    // other version.
    int version = std::atoi(lines[0].c_str());
    if (version != 1) {
        log_error("FillACPUsersForMessenger: Wrong Command Format. Got version %d from OMC Server. Only version 1 "
                  "is supported.",
                  version);
        return;
    }
    for (std::size_t i = 2; i < lines.size(); ++i) {
        char fields[5][64] = {};
        // The width of 63 leaves room for the zero in each 64-byte field. A %s field ends at any
        // white space, not just at a tab. A line must give all five fields, so "a\tb\tc\td" yields
        // 4 and is left out; only the first three fields reach the list.
        int read = std::sscanf(lines[i].c_str(), "%63s\t%63s\t%63s\t%63s\t%63s", fields[0], fields[1], fields[2],
                               fields[3], fields[4]);
        if (read == 5)
            InsertTextRow(m_list, fields[0], fields[1], fields[2]);
    }
}

void CConnectionDlg::UpdateConnectButton()
{
    if (m_pickRadio)
        return;
    GetDlgItem(IDC_CONNECT)->EnableWindow(m_list.GetSelectedCount() > 0 ? TRUE : FALSE);
}

// Returns how many rows may be handled. Disconnecting has no limit, so the request comes back
// unchanged. When connecting, the paths the resource already has are taken off the maximum: with
// room for 3 and 5 requested, the operator is told and the result is 3.
int CConnectionDlg::CheckTalkPathLimit(int requested, BOOL connectAll)
{
    if (m_connectInt != 1)
        return requested;
    int used = 0;
    if (CRoutingTblIterator* db = Db(); db != nullptr && m_haveResource)
        used = static_cast<int>(db->GetResourceConnectionsNum(m_resource));
    // A resource over the limit has no room left, never a negative one.
    int room = std::max(0, MAX_TALK_PATHS_PER_RESOURCE - used);
    const char* caption = connectAll ? "Connect all" : "Connect Resources Error";
    int result = requested;
    if (requested > room) {
        result = room;
        std::string text = Format("Only first %d resources will be connected, instead of %d.", room, requested);
        MessageBox(text.c_str(), caption, MB_ICONSTOP);
    }
    if (result == 0) {
        std::string text = connectAll
                               ? Format("There are no avaliable resources to connect to %s", ResourceName().c_str())
                               : std::string("Please select resources to connect.");
        MessageBox(text.c_str(), caption, MB_ICONSTOP);
    }
    return result;
}

void CConnectionDlg::OnConnect()
{
    int n = CheckTalkPathLimit(m_list.GetSelectedCount(), FALSE);
    std::vector<int> rows;
    // The selection is walked to its end, or to the limit, before the first request goes out, so a
    // request cannot disturb the walk. With more rows selected than allowed, the first n in list
    // order are taken.
    for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0 && static_cast<int>(rows.size()) < n;
         row = m_list.GetNextItem(row, LVNI_SELECTED))
        rows.push_back(row);
    for (int row : rows)
        ConnectOrDisconnectRow(row);
    // The dialog closes whatever the single requests returned.
    EndDialog(IDOK);
}

void CConnectionDlg::OnConnectAll()
{
    UpdateData(TRUE);
    int n = CheckTalkPathLimit(m_list.GetItemCount(), TRUE);
    // Here the rows count from the top of the list whether selected or not; n is the full count
    // when disconnecting.
    for (int row = 0; row < n; ++row)
        ConnectOrDisconnectRow(row);
    EndDialog(IDOK);
}

int CConnectionDlg::ConnectOrDisconnectRow(int row)
{
    CRoutingTblIterator* db = Db();
    if (db == nullptr || !m_haveResource)
        return -1;
    // The peer is found by the text of the first column, cut to 20 characters, and not by the
    // row's item data.
    std::string name = m_list.GetCellText(row, 0).substr(0, 20);
    std::pair<ResourceDBIter, bool> peer = db->FindResourceByName(name);
    if (!peer.second)
        return -1;
    int result = ConnectOrDisconnectResources(m_resource, peer.first, m_connectInt, this);
    // A result of 2 counts as success just like 0; everything else becomes -1.
    return (result == 0 || result == 2) ? 0 : -1;
}

// Mode 1 connects and any other value disconnects. Returns 0 on success, and -1 when the table or
// one of the resources is gone or the operator declines the warning. Otherwise the result is
// whatever TalkPathErrorHook makes of the error.
int ConnectOrDisconnectResources(ResourceDBIter resource, ResourceDBIter peer, int mode, CWnd* owner)
{
    CRoutingTblIterator* db = GetRoutingTbl();
    // The dialog's resource may have left the database since it was set.
    if (db == nullptr || !db->IsResourceIterValid(resource) || !db->IsResourceIterValid(peer))
        return -1;
    WORD idNet = CBaseRoutingTbl::GetResIdFromIter(resource);
    WORD peerIdNet = CBaseRoutingTbl::GetResIdFromIter(peer);
    int error = 0;
    if (mode == 1) {
        bool bothRadios =
            db->GetResourceType(resource) == RESOURCE_TYPE_RADIO && db->GetResourceType(peer) == RESOURCE_TYPE_RADIO;
        bool resourceSecured = db->IsResourceSecured(resource) != 0;
        bool peerSecured = db->IsResourceSecured(peer) != 0;
        // The warning applies only when exactly one of two radios is secured. Without an owner
        // window there is nobody to ask, and the connection goes ahead.
        if (bothRadios && resourceSecured != peerSecured && owner != nullptr) {
            std::string secured;
            std::string plain;
            // Sorts the names by role, not by argument order: if only peer is secured, its name
            // goes into secured and that of resource into plain.
            db->GetResourceName(resourceSecured ? resource : peer, secured);
            db->GetResourceName(resourceSecured ? peer : resource, plain);
            std::string text = Format("WARNING: You have attempted to patch a Secured Talkpath (%s) to a "
                                      "Non-Secured Talkpath (%s)!\n Are you sure you want to continue?",
                                      secured.c_str(), plain.c_str());
            if (owner->MessageBox(text.c_str(), "Connect", MB_YESNO | MB_ICONINFORMATION) == IDNO)
                return -1;
        }
        // The ids are kept in network byte order and converted only for the log; the message
        // function takes them as they are.
        log_message(4, "Connect between Id = %d and Id = %d", NetToHost16(idNet), NetToHost16(peerIdNet));
        error = SendConnectOrDisconnectMsg(idNet, peerIdNet, TRUE);
    } else {
        log_message(4, "Disconnect between user Id = %d and Id = %d", NetToHost16(idNet), NetToHost16(peerIdNet));
        error = DisconnectBetweenTwoResources(resource, peer);
    }
    // The hook sees only errors from sending, not a refusal at the warning above, and its return
    // value replaces the error.
    if (error != 0)
        error = TalkPathErrorHook(mode, idNet, peerIdNet, error, 0);
    return error;
}

int DisconnectBetweenTwoResources(ResourceDBIter resource, ResourceDBIter peer)
{
    CRoutingTblIterator* db = GetRoutingTbl();
    if (db == nullptr)
        return -1;
    WORD idNet = CBaseRoutingTbl::GetResIdFromIter(resource);
    WORD peerIdNet = CBaseRoutingTbl::GetResIdFromIter(peer);
    // The kind is copied out so that the lock can be released before anything is sent. The path
    // iterator must not be used outside this block.
    BYTE kind = 0;
    {
        RoutingTblLock lock(*db);
        std::pair<TalkPathIter, bool> path = db->FindResourceConnection(resource, peerIdNet);
        if (!path.second) {
            log_error("DisconnectBetweenTwoResources ConnResType wasn't between %d to %d", NetToHost16(idNet),
                      NetToHost16(peerIdNet));
            // With no talk path there is nothing to take down, so the caller sees success and may
            // remove the row.
            return 0;
        }
        kind = CBaseRoutingTbl::GetConnTypeFromIter(path.first);
    }
    // Conference paths need a message of their own, whose last argument tells a bridge from the
    // other conference kinds.
    if (IsConferenceConnection(kind))
        return SendConferenceDisconnectMsg(idNet, peerIdNet, kind == CONFERENCE_BRIDGE ? TRUE : FALSE);
    return SendConnectOrDisconnectMsg(idNet, peerIdNet, FALSE);
}

void CConnectionDlg::OnSelect()
{
    int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    // Nothing is selected, so the dialog stays open and the picked members keep their old values.
    if (row < 0) {
        show_message_box(this, "Resource List", MB_ICONSTOP, "%s", "Please select a resource.");
        m_list.SetFocus();
        return;
    }
    // The item data of a row in the pick lists is the resource id, still in network byte order.
    m_pickedId = static_cast<WORD>(m_list.GetItemData(row));
    CopyText(m_pickedName, sizeof m_pickedName, m_list.GetCellText(row, 0));
    if (m_pickMessenger) {
        // Cleared first so that nothing from an earlier pick remains, above all the address, which
        // is set below only if column 3 parses.
        m_pickedUser = {};
        m_pickedUser.idNet = m_pickedId;
        CopyText(m_pickedUser.name, sizeof m_pickedUser.name, m_list.GetCellText(row, 0));
        CopyText(m_pickedUser.column1, sizeof m_pickedUser.column1, m_list.GetCellText(row, 1));
        CopyText(m_pickedUser.column2, sizeof m_pickedUser.column2, m_list.GetCellText(row, 2));
        in_addr address{};
        // inet_pton already delivers network byte order, so the value is stored without
        // conversion.
        if (inet_pton(AF_INET, m_list.GetCellText(row, 3).c_str(), &address) == 1)
            m_pickedUser.ipNet = address.s_addr;
    }
    EndDialog(IDOK);
}

void CConnectionDlg::OnCancel()
{
    if (m_list.GetSafeHwnd() != NULL_HWND)
        m_list.DeleteAllItems();
    CDialog::OnCancel();
}

void CConnectionDlg::OnClose()
{
    if (m_list.GetSafeHwnd() != NULL_HWND)
        m_list.DeleteAllItems();
    Default();
}

void CConnectionDlg::OnDestroy()
{
    if (m_list.GetSafeHwnd() != NULL_HWND)
        m_list.DestroyWindow();
    Default();
}

void CConnectionDlg::OnSize(UINT type, int, int)
{
    // Minimizing is left out because the client area is then empty, and so are the size messages
    // that arrive before the window is visible.
    if ((type == SIZE_RESTORED || type == SIZE_MAXIMIZED) && IsWindowVisible()) {
        m_controlPos.MoveControls();
        Invalidate();
    }
}

void CConnectionDlg::OnRadioConnect()
{
    // The result is ignored because the window is already open. The member behind the radio
    // buttons is set from the mode, not read from the buttons.
    RefillAndCheck(1);
}

void CConnectionDlg::OnRadioDisconnect()
{
    RefillAndCheck(0);
}

void CConnectionDlg::OnShowConnected()
{
    // Reads the check box into m_showConnected first, since the refill decides by that member.
    UpdateData(TRUE);
    Refill(m_connectInt);
}

void CConnectionDlg::OnSaveToFile()
{
    m_list.ExportToExcel(ReportsFolder(), ReportFileName("ResourceList_"), -1, nullptr);
}

void CConnectionDlg::OnListClick(NMHDR*, LRESULT* result)
{
    UpdateConnectButton();
    *result = 0;
}

void CConnectionDlg::OnListDblClick(NMHDR*, LRESULT* result)
{
    if (IsPickMode())
        OnSelect();
    *result = 0;
}

void CConnectionDlg::OnListRClick(NMHDR*, LRESULT* result)
{
    *result = 0;
    // The context menu belongs to the plain list only: the pick modes stop here, and the talk-path
    // list stops after its button has been updated.
    if (IsPickMode())
        return;
    UpdateConnectButton();
    if (!m_listMode)
        return;
    std::pair<ResourceDBIter, bool> selected = GetSelectedResource(m_list);
    auto* mainWindow = dynamic_cast<CAdminpnlDlg*>(AfxGetMainWnd());
    if (!selected.second || mainWindow == nullptr)
        return;
    // The chosen resource becomes the main window's current one before the menu opens, because the
    // menu's commands go to that window.
    mainWindow->SetCurrentResource(selected.first, TRUE);
    BOOL nameFlag = FALSE;
    BOOL shown = mainWindow->IsResourceNameShown(selected.first, nameFlag);
    bool workstation = selected.first->second.routing.resourceType == RESOURCE_TYPE_WS;
    // The menu depends on two answers: a workstation gets 2028 if shown and 135 if not, other
    // types get 2029 or 213.
    UINT menuId = shown ? (workstation ? 2028 : 2029) : (workstation ? 135 : 213);
    CMenu menu;
    if (!menu.LoadMenu(menuId))
        return;
    CMenu* popup = menu.GetSubMenu(0);
    if (popup == nullptr)
        return;
    mainWindow->UpdateResourceContextMenu(selected.first, popup);
    // Comes after UpdateResourceContextMenu, so that this graying has the last word. nameFlag was
    // filled in by IsResourceNameShown above.
    if (nameFlag == 1)
        popup->EnableMenuItem(42877, MF_BYCOMMAND | MF_GRAYED | MF_DISABLED);
    POINT point{};
    GetCursorPos(&point);
    popup->TrackPopupMenu(TPM_RIGHTBUTTON, point.x, point.y, mainWindow);
}

LRESULT CConnectionDlg::OnTerritoryFilterChanged(const NoPayload&)
{
    // The refill empties the list, user rows included, so in the messenger pick they are added
    // again afterwards from the kept data block.
    Refill(m_connectInt);
    if (m_pickMessenger)
        FillACPUsersForMessenger();
    return 1;
}

void CConnectionDlg::MoveControlToLeftMargin(int id)
{
    CWnd* control = GetDlgItem(id);
    if (control == nullptr)
        return;
    CRect rect;
    control->GetWindowRect(&rect);
    ScreenToClient(&rect);
    // Only the left edge moves and the right edge stays, so the width changes: a control from 14
    // to 700 grows from 686 to 690.
    rect.left = 10;
    control->MoveWindow(rect, TRUE);
}

void CConnectionDlg::DeleteResourceRow(WORD resIdNet)
{
    DeleteResource(m_list, resIdNet);
}

void CConnectionDlg::InsertResourceRow(WORD resIdNet, const sResourceRecord& record)
{
    // Goes through the update so that a resource already in the list does not get a second row.
    UpdateResourceRow(resIdNet, record);
}

void CConnectionDlg::UpdateResourceRow(WORD resIdNet, const sResourceRecord& record)
{
    // A changed record may have moved into or out of the filter. Inside it, the row is updated, or
    // inserted when UpdateResource returns a negative value for a missing row; outside it, the row
    // is removed.
    if (PassesFilter(record)) {
        if (UpdateResource(m_list, resIdNet, record) < 0)
            InsertResource(m_list, resIdNet, record);
    } else {
        DeleteResource(m_list, resIdNet);
    }
}
