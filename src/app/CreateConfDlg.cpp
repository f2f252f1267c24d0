/*
 * Turns a chosen bridge workstation, a conference name and the selected member rows into messages
 * for the OMC. SetMode fixes the mode before the dialog runs. In create mode OnInitDialog fills
 * the bridge box through FillForCreate, which selects a bridge and lists suitable members through
 * FillMembersFor. A new choice in the box refills the members, and a filter change refills both
 * lists. m_bridge may be dereferenced only while m_haveBridge is true. OnOK checks the input and
 * sends it.
 */
#include "app/CreateConfDlg.h"

#include "baselib/illegal_name_chars.h"
#include "baselib/log_core.h"
#include "baselib/omc_errors.h"
#include "comm/OmcClient.h"
#include "comm/TalkPathMessages.h"
#include "database/ConferenceList.h"
#include "database/RoutingTblIterator.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/Format.h"

#include <vector>

namespace {

// The filter group box stays hidden; OnInitDialog only reads its rectangle to place the territory
// filter there.
DialogItem HiddenConferenceItem(DialogItem item)
{
    item.hidden = true;
    return item;
}

const DialogTemplateRegistration createConfTemplate{{
    IDD_CREATE_CONF,
    "Create conference/Add member",
    330,
    230,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    {
        HiddenConferenceItem(dlg::GroupBox("", IDC_CONF_FILTER_BOX, 7, 4, 316, 30)),
        dlg::LText("Conference bridge", IDC_STATIC, 7, 42, 70, 9),
        dlg::ComboBox(IDC_CONF_BRIDGE, 80, 40, 150, 100),
        dlg::LText("Conference name", IDC_STATIC, 7, 60, 70, 9),
        dlg::EditText(IDC_CONF_NAME, 80, 58, 150, 12),
        dlg::LText("Select members", IDC_STATIC, 7, 78, 70, 9),
        dlg::Control(WC_LISTVIEW, IDC_CONF_MEMBERS, "", 7, 89, 316, 112,
                     LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP),
        dlg::DefPushButton("&OK", IDOK, 214, 209, 52, 14),
        dlg::PushButton("&Cancel", IDCANCEL, 271, 209, 52, 14),
    },
}};

constexpr int kMaxConfNameChars = 19;
// Bridges and members are offered only when their routing privilege equals this value.
constexpr BYTE kConfPrivilege = 1;

}  // namespace

BEGIN_MESSAGE_MAP(CCreateConfDlg, CDialog)
ON_CBN_SELCHANGE(IDC_CONF_BRIDGE, OnSelchangeBridge)
ON_NOTIFY(NM_DBLCLK, IDC_CONF_MEMBERS, OnDblclkMembers)
ON_WINDOW_MESSAGE(WM_TERRITORY_FILTER_CHANGED, OnTerritoryFilterChanged)
END_MESSAGE_MAP()

CCreateConfDlg::CCreateConfDlg(CWnd* parent) : CDialog(IDD_CREATE_CONF, parent), m_filter(this) {}

CCreateConfDlg::~CCreateConfDlg() = default;

// Call it before the dialog runs, since OnInitDialog fills the lists from these values. The bridge
// iterator counts only when givenBridge is nonzero; otherwise FillForCreate picks the first bridge
// in the box.
void CCreateConfDlg::SetMode(BOOL givenBridge, ResourceDBIter bridge, BOOL addMember)
{
    m_givenBridge = givenBridge;
    m_bridge = bridge;
    m_haveBridge = givenBridge != FALSE;
    m_addMember = addMember;
}

void CCreateConfDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CONF_MEMBERS, m_members);
    DDX_Control(pDX, IDC_CONF_NAME, m_nameEdit);
    DDX_Control(pDX, IDC_CONF_BRIDGE, m_bridges);
    DDX_Text(pDX, IDC_CONF_NAME, m_confName);
    // The length check directly follows the transfer of the same field, because a failed check
    // acts on the control exchanged last.
    DDV_MaxChars(pDX, m_confName, kMaxConfNameChars);
}

// Without a filter window, as when its creation failed in OnInitDialog, every resource passes.
BOOL CCreateConfDlg::PassesFilter(const sResourceRecord& record) const
{
    return m_filter.GetSafeHwnd() == NULL_HWND || m_filter.IsInFilter(record.routing.territory);
}

BOOL CCreateConfDlg::OnInitDialog()
{
    // The base call runs DoDataExchange, which binds the list, edit and combo box members to their
    // controls, so it must come before the lists are filled.
    CDialog::OnInitDialog();
    m_confName.clear();
    m_filter.SetAllOption(TRUE);
    if (m_filter.Create(IDD_TERRITORY_FILTERS, this)) {
        m_filter.ShowWithAllOption();
        if (CWnd* box = GetDlgItem(IDC_CONF_FILTER_BOX)) {
            CRect rect;
            box->GetWindowRect(&rect);
            // GetWindowRect gives screen coordinates, but the filter is placed in the dialog's
            // client area.
            ScreenToClient(&rect);
            m_filter.SetWindowPos(nullptr, 10, rect.top, rect.Width() + 100, rect.Height(), SWP_NOZORDER);
            m_filter.LayoutInRow(rect, nullptr);
        }
    }
    RefillLists();
    if (m_bridges.GetCount() == 0) {
        MessageBox("No avalible resources to be conference bridge", "No avaliable resources", MB_ICONEXCLAMATION);
    } else if (m_addMember && m_members.GetItemCount() == 0) {
        std::string text = Format("No free resources to add to conference %s", m_confName.c_str());
        MessageBox(text.c_str(), "No avaliable resources", MB_ICONEXCLAMATION);
    } else if (m_members.GetItemCount() == 0) {
        MessageBox("No avaliable resources", "No avaliable resources", MB_ICONEXCLAMATION);
    }
    SetWindowText(m_caption);
    UpdateData(FALSE);
    return TRUE;
}

void CCreateConfDlg::RefillLists()
{
    m_members.DeleteAllItems();
    m_bridges.ResetContent();
    if (m_addMember)
        return;
    FillForCreate();
}

void CCreateConfDlg::FillForCreate()
{
    CRoutingTblIterator* db = GetRoutingTbl();
    if (db == nullptr)
        return;
    {
        // The lock covers only this walk; its scope ends before FillMembersFor takes a lock of its
        // own.
        RoutingTblLock lock(*db);
        for (ResourceDBIter resource = db->GetResourceDBBegin(); resource != db->GetResourceDBEnd(); ++resource) {
            const sRoutingTblBinRecord& routing = resource->second.routing;
            // A bridge must be an online workstation with the conference privilege, inside the
            // filter and not already in bridge mode. Any result of IsResourceOnLine other than 1
            // counts as not online.
            if (db->IsResourceOnLine(resource) != 1 || routing.privilege != kConfPrivilege ||
                resource->second.mode == RESOURCE_MODE_BRIDGE || routing.resourceType != RESOURCE_TYPE_WS ||
                !PassesFilter(resource->second))
                continue;
            std::string name;
            db->GetResourceName(resource, name);
            int index = m_bridges.AddString(name);
            // The id kept with each entry leads from a choice in the box back to its resource.
            m_bridges.SetItemData(index, resource->first);
        }
    }
    m_caption = "Create conference";
    int selected = -1;
    // A given bridge is looked up by name; if it did not qualify for the box, selected stays -1
    // and the member list stays empty. m_bridge follows the operator's later choices, so a refill
    // in this mode selects the latest one again. Without a given bridge, a refill returns to the
    // first entry.
    if (m_givenBridge && m_haveBridge) {
        std::string name;
        db->GetResourceName(m_bridge, name);
        selected = m_bridges.FindStringExact(-1, name.c_str());
        if (selected >= 0) {
            m_bridges.SetCurSel(selected);
            m_confName = name;
        }
    } else if (m_bridges.GetCount() > 0) {
        selected = 0;
        m_bridges.SetCurSel(0);
        m_confName = m_bridges.GetLBText(0);
        std::pair<ResourceDBIter, bool> first = db->FindResourceById(static_cast<WORD>(m_bridges.GetItemData(0)));
        m_bridge = first.first;
        m_haveBridge = first.second;
    }
    if (selected >= 0 && m_haveBridge)
        FillMembersFor(m_bridge);
}

// Lists the workstations that could join this bridge, leaving out the bridge itself. Unlike the
// bridge box, it does not test the mode, so a workstation in bridge mode can be listed.
void CCreateConfDlg::FillMembersFor(ResourceDBIter bridge)
{
    CRoutingTblIterator* db = GetRoutingTbl();
    if (db == nullptr)
        return;
    m_members.DeleteAllItems();
    InitColumns(m_members);
    std::string bridgeName;
    {
        RoutingTblLock lock(*db);
        db->GetResourceName(bridge, bridgeName);
        for (ResourceDBIter resource = db->GetResourceDBBegin(); resource != db->GetResourceDBEnd(); ++resource) {
            const sRoutingTblBinRecord& routing = resource->second.routing;
            if (resource == bridge || routing.resourceType != RESOURCE_TYPE_WS || routing.privilege != kConfPrivilege ||
                db->IsResourceOnLine(resource) != 1 || !PassesFilter(resource->second))
                continue;
            // Only links in both directions count as already connected; a resource linked one way
            // is still listed.
            if (db->IsResourceConnectedTo(resource, bridge) && db->IsResourceConnectedTo(bridge, resource))
                continue;
            InsertResource(m_members, resource->first, resource->second);
        }
    }
    AutoSizeColumns(m_members);
    SelectByName(m_members, bridgeName);
    NameFromSelectedBridge();
}

// The bridge's name is the default conference name, so choosing another bridge replaces a name
// typed before.
void CCreateConfDlg::NameFromSelectedBridge()
{
    int selected = m_bridges.GetCurSel();
    m_confName = selected >= 0 ? m_bridges.GetLBText(selected) : std::string();
}

void CCreateConfDlg::OnSelchangeBridge()
{
    NameFromSelectedBridge();
    int selected = m_bridges.GetCurSel();
    CRoutingTblIterator* db = GetRoutingTbl();
    if (selected >= 0 && db != nullptr) {
        // The table may have changed since the box was filled. If the id is no longer found,
        // m_haveBridge becomes false and the member list is left as it was.
        std::pair<ResourceDBIter, bool> bridge =
            db->FindResourceById(static_cast<WORD>(m_bridges.GetItemData(selected)));
        m_bridge = bridge.first;
        m_haveBridge = bridge.second;
        if (bridge.second)
            FillMembersFor(bridge.first);
    }
    UpdateData(FALSE);
}

// A double click acts like OK and passes the same checks; with an empty list it does nothing.
void CCreateConfDlg::OnDblclkMembers(NMHDR*, LRESULT* result)
{
    if (m_members.GetItemCount() > 0)
        OnOK();
    *result = 0;
}

LRESULT CCreateConfDlg::OnTerritoryFilterChanged(const NoPayload&)
{
    RefillLists();
    return 1;
}

// The first check that fails shows a message and leaves the dialog open with nothing sent.
void CCreateConfDlg::OnOK()
{
    UpdateData(TRUE);
    std::string caption = GetWindowText();
    if (m_confName.empty()) {
        GotoDlgCtrl(&m_nameEdit);
        MessageBox("Empty Conference Name!", caption.c_str(), MB_ICONSTOP);
        return;
    }
    // The corrected name is shown in the edit and OK must be pressed again, so the operator sees
    // the altered name before it is sent. A disabled name field skips this check.
    if (m_nameEdit.IsWindowEnabled() && ReplaceIllegalNameChars(m_confName)) {
        GotoDlgCtrl(&m_nameEdit);
        UpdateData(FALSE);
        std::string text = std::string("Invalid Conference Name!\nConference name can contain\n") +
                           " only alphanumeric symbols, '-' and '.'.\n" + "All illegal symbols replaced with '-'.\n";
        MessageBox(text.c_str(), caption.c_str(), MB_ICONSTOP);
        return;
    }
    if (m_members.GetSelectedCount() == 0) {
        MessageBox("No resources selected!", caption.c_str(), MB_ICONSTOP);
        return;
    }
    if (m_addMember) {
        if (m_haveBridge)
            SendConfMemberMsgs(ADD_USER_TO_CONFERENCE);
    } else {
        SendCreateConfMsg();
    }
    // IDOK tells the caller that the checks passed, not that the OMC has accepted the request.
    EndDialog(IDOK);
}

// Sends one message for the whole conference, with the members in list order. Selected rows beyond
// CREATE_CONF_MAX_ENTRIES are left out and named to the operator after sending: with two too many,
// the last two are reported.
void CCreateConfDlg::SendCreateConfMsg()
{
    std::vector<ConfMemberChoice> chosen;
    std::vector<std::string> left;
    for (int row = m_members.GetNextItem(-1, LVNI_SELECTED); row >= 0;
         row = m_members.GetNextItem(row, LVNI_SELECTED)) {
        if (chosen.size() < CREATE_CONF_MAX_ENTRIES)
            chosen.push_back({static_cast<WORD>(m_members.GetItemData(row)), m_members.GetCellText(row, 0)});
        else
            left.push_back(m_members.GetCellText(row, 0));
    }
    // The name comes from the box, since m_confName may have been edited to differ from the
    // bridge's name.
    std::string bridgeName = m_bridges.GetCurSel() >= 0 ? m_bridges.GetLBText(m_bridges.GetCurSel()) : std::string();
    WORD bridgeIdNet = m_haveBridge ? m_bridge->first : 0;
    BYTE message[CREATE_CONF_MSG_SIZE];
    BuildCreateConfMsg(message, bridgeIdNet, bridgeName.c_str(), m_confName.c_str(), chosen);
    SendMsgToOMC(message, static_cast<int>(CREATE_CONF_MSG_SIZE));
    if (left.empty())
        return;
    std::string list = "Following resources will not be added to conference:\n";
    for (const std::string& name : left)
        list += Format("\n\t %s", name.c_str());
    std::string text = Format("%s\n\n %s", list.c_str(), GetOMCErrorString(CONF_TOO_MANY_MEMBERS).c_str());
    MessageBox(text.c_str(), GetWindowText().c_str(), MB_ICONEXCLAMATION);
}

// Sends one message per selected row and returns how many were sent. The caller must check
// m_haveBridge first, since m_bridge is dereferenced for each row.
int CCreateConfDlg::SendConfMemberMsgs(BYTE id)
{
    int sent = 0;
    for (int row = m_members.GetNextItem(-1, LVNI_SELECTED);
         row >= 0 && sent < static_cast<int>(CREATE_CONF_MAX_ENTRIES);
         row = m_members.GetNextItem(row, LVNI_SELECTED)) {
        WORD memberIdNet = static_cast<WORD>(m_members.GetItemData(row));
        BYTE message[CONF_MEMBER_MSG_SIZE];
        StartConfMemberMsg(message, id, m_bridge->first, m_confName.c_str());
        // A row whose message cannot be built does not count towards the limit, so a later row can
        // take its place.
        if (!BuildConfMemberMsg(message, m_bridge->first, memberIdNet, m_members.GetCellText(row, 0).c_str()))
            continue;
        SendMsgToOMC(message, static_cast<int>(CONF_MEMBER_MSG_SIZE));
        ++sent;
    }
    return sent;
}
