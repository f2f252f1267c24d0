/*
 * Shows groups and their resources as a tree and asks the OMC to add or remove groups. Level
 * decides what an item is: the children of m_root are groups and their children are resources,
 * with the id kept as item data. A confirmed request is only sent; the tree changes when
 * UpdateGroupTree is given the reply. Between the two, m_groupItem remembers which item a removal
 * is about. Names, counts and resources come from the routing table, and the code copes with that
 * table being absent.
 */
#include "admin/GroupManagement.h"

#include "admin/AdminMessages.h"
#include "admin/AdminPermissions.h"
#include "admin/UserConfigMessages.h"
#include "baselib/log_core.h"
#include "baselib/tcp_framing.h"
#include "comm/OmcClient.h"
#include "comm/OmcConnection.h"
#include "comm/OmcGroups.h"
#include "comm/OmcMainWindow.h"
#include "config/TerritoryView.h"
#include "database/RoutingTblIterator.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/Format.h"
#include "platform/Menu.h"
#include "platform/MessageMap.h"
#include "platform/Prompts.h"

#include <cstring>

namespace {

// Both image numbers index the image list that OnInitDialog loads into the tree.
constexpr int kGroupImage = 16;
constexpr int kGroupSelectedImage = 17;
constexpr int kRightAddGroup = 18;
constexpr int kRightRemoveGroup = 20;
constexpr UINT kWorkstationMenu = 135;
constexpr UINT kResourceMenu = 213;
constexpr UINT kShowNameCommand = 42877;

// Close carries IDOK and is the default button, so Enter closes the dialog as well.
const DialogTemplateRegistration groupManagementTemplate{{
    IDD_GROUP_MANAGEMENT,
    "Group Management",
    220,
    240,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    {
        dlg::Control(WC_TREEVIEW, IDC_GROUP_TREE, "", 7, 7, 206, 200,
                     TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP),
        dlg::PushButton("Add ...", IDC_GROUP_ADD_BUTTON, 7, 216, 50, 14),
        dlg::PushButton("Remove", IDC_GROUP_REMOVE_BUTTON, 62, 216, 50, 14),
        dlg::DefPushButton("Close", IDOK, 163, 216, 50, 14),
    },
}};

}  // namespace

std::vector<BYTE> BuildGroupTableMsg(BYTE id, DWORD groupIdNet, const std::string& name)
{
    // The buffer starts zeroed, so an add request carries zero in the id field. A delete request
    // has the id in bytes 12 to 15, copied without a byte swap because it is already in stored
    // order, and both kinds have the name field from byte 16 to byte 56.
    std::vector<BYTE> message(GROUP_TABLE_MSG_LENGTH, 0);
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(message.data()), GROUP_CONFIG_GROUP, id);
    if (id == CONFIG_DELETE_GROUP_TABLE_MSG)
        std::memcpy(message.data() + GROUP_TABLE_ID_OFFSET, &groupIdNet, sizeof groupIdNet);
    CopyField(reinterpret_cast<char*>(message.data() + GROUP_TABLE_NAME_OFFSET), GROUP_TABLE_NAME_SIZE, name);
    return message;
}

// There is no length parameter, so the caller must pass at least 16 bytes. The copy through memcpy
// avoids a misaligned read, and the id stays in network order so that it matches the tree's item
// data.
DWORD GroupReplyIdNet(const BYTE* reply)
{
    DWORD idNet = 0;
    std::memcpy(&idNet, reply + GROUP_TABLE_ID_OFFSET, sizeof idNet);
    return idNet;
}

// The name field ends at byte 57 of the reply, so the caller must have checked that much has
// arrived.
std::string GroupReplyName(const BYTE* reply)
{
    return FieldText(reinterpret_cast<const char*>(reply + GROUP_TABLE_NAME_OFFSET), GROUP_TABLE_NAME_SIZE);
}

BEGIN_MESSAGE_MAP(CGroupManagement, CDialog)
ON_BN_CLICKED(IDC_GROUP_REMOVE_BUTTON, OnRemove)
ON_BN_CLICKED(IDC_GROUP_ADD_BUTTON, OnAdd)
ON_NOTIFY(NM_RCLICK, IDC_GROUP_TREE, OnTreeRClick)
ON_NOTIFY(NM_CLICK, IDC_GROUP_TREE, OnTreeClick)
ON_NOTIFY(TVN_KEYDOWN, IDC_GROUP_TREE, OnTreeKeyDown)
END_MESSAGE_MAP()

CGroupManagement::CGroupManagement(CWnd* parent) : CDialog(IDD_GROUP_MANAGEMENT, parent) {}

// The window is destroyed here, while m_tree and the other members still exist; they are
// destructed after this body ends.
CGroupManagement::~CGroupManagement()
{
    if (GetSafeHwnd() != NULL_HWND)
        DestroyWindow();
}

void CGroupManagement::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_GROUP_TREE, m_tree);
}

// The base call comes first because it runs the data exchange that attaches m_tree, which the
// later steps use. Remembered items are cleared since handles from an earlier window mean nothing
// in a new tree.
BOOL CGroupManagement::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_groupItem = nullptr;
    m_resourceItem = nullptr;
    m_tree.LoadImageList(IDB_TERRITORY_FIRST, IDB_TERRITORY_LAST);
    FillTree();
    AdminApplyDlgControlPermission(this, IDC_GROUP_REMOVE_BUTTON, kRightRemoveGroup);
    AdminApplyDlgControlPermission(this, IDC_GROUP_ADD_BUTTON, kRightAddGroup);
    return TRUE;
}

// The number comes from the database and not from the tree, so the database must already hold a
// change for the root to show it. Twelve groups give "12 GROUPS"; without a database the text is
// "0 GROUPS".
void CGroupManagement::SetRootText()
{
    CRoutingTblIterator* db = GetRoutingTbl();
    std::size_t groups = db != nullptr ? db->GetGroupDBSize() : 0;
    if (m_root != nullptr)
        m_tree.SetItemText(m_root, Format("%d GROUPS", static_cast<int>(groups)));
}

// Rebuilds the tree from nothing, which makes earlier item handles invalid. The root is inserted
// without text because SetRootText needs m_root to exist, and it is expanded last because an item
// without children has nothing to expand.
void CGroupManagement::FillTree()
{
    m_tree.DeleteAllItems();
    m_root = m_tree.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, "", 0, 1, 0, 0, 0, TVI_ROOT,
                               TVI_SORT);
    SetRootText();
    if (CRoutingTblIterator* db = GetRoutingTbl())
        db->FillGroupsTree(m_tree, m_root);
    m_tree.Expand(m_root, TVE_EXPAND);
}

// Applies an OMC reply to the tree. An added group named North appears as "North{0/0}", sorted
// under the root. A removal deletes the item in m_groupItem and does not look at the reply's id;
// both handles are then cleared because they would dangle. Any other action just refreshes the
// count.
void CGroupManagement::UpdateGroupTree(const BYTE* reply, int action)
{
    if (m_tree.GetSafeHwnd() == NULL_HWND)
        return;
    if (action == GROUP_ACTION_ADD) {
        std::string text = Format("%s{0/0}", GroupReplyName(reply).c_str());
        m_tree.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, text.c_str(), kGroupImage,
                          kGroupSelectedImage, 0, 0, static_cast<LPARAM>(GroupReplyIdNet(reply)), m_root, TVI_SORT);
    } else if (action == GROUP_ACTION_REMOVE && m_groupItem != nullptr) {
        m_tree.DeleteItem(m_groupItem);
        m_groupItem = nullptr;
        m_resourceItem = nullptr;
    }
    SetRootText();
}

// A nested add dialog is ended first, with IDCANCEL, so AddGroup returns without sending a
// request. This window is then hidden and not destroyed, so the tree can still take updates.
void CGroupManagement::CloseDialog()
{
    if (m_addGroupDlg.GetSafeHwnd() != NULL_HWND)
        m_addGroupDlg.EndDialog(IDCANCEL);
    if (GetSafeHwnd() != NULL_HWND)
        ShowWindow(SW_HIDE);
}

// Without a database or a tree window the call does nothing; FillTree reads the groups from the
// database when the window is created.
void CGroupManagement::AddResourceToTree(WORD resIdNet)
{
    if (CRoutingTblIterator* db = GetRoutingTbl(); db != nullptr && m_tree.GetSafeHwnd() != NULL_HWND)
        db->AddResourceToGroupsTree(resIdNet, m_tree);
}

void CGroupManagement::RemoveResourceFromTree(WORD resIdNet)
{
    if (CRoutingTblIterator* db = GetRoutingTbl(); db != nullptr && m_tree.GetSafeHwnd() != NULL_HWND)
        db->RemoveResourceFromGroupsTree(resIdNet, m_tree);
}

// Looks at direct children and does not descend. Item data can be wider than 32 bits, so it is
// narrowed to DWORD before the comparison.
HTREEITEM CGroupManagement::FindChildByData(HTREEITEM parent, DWORD id)
{
    for (HTREEITEM child = m_tree.GetChildItem(parent); child != nullptr; child = m_tree.GetNextSiblingItem(child))
        if (static_cast<DWORD>(m_tree.GetItemData(child)) == id)
            return child;
    return nullptr;
}

// A failed send is only logged: the tree stays as it was, and the caller is not told.
void CGroupManagement::SendGroupTableMsg(BYTE id, DWORD groupIdNet, const std::string& name)
{
    std::vector<BYTE> message = BuildGroupTableMsg(id, groupIdNet, name);
    if (SendMsgToOMC(message.data(), static_cast<int>(message.size())) != 0)
        log_error("SendAddRemoveGroupConfMsg: couldn't send message to OMC");
}

// Works on the selected group, or on the parent group when a resource is selected. Without a
// selection, or on the root, it just forgets the remembered items.
void CGroupManagement::RemoveSelectedGroup()
{
    HTREEITEM selected = m_tree.GetSelectedItem();
    if (selected == nullptr || selected == m_root) {
        m_groupItem = nullptr;
        m_resourceItem = nullptr;
        return;
    }
    if (m_tree.GetParentItem(selected) != m_root) {
        m_resourceItem = selected;
        m_groupItem = m_tree.GetParentItem(selected);
    } else {
        m_groupItem = selected;
    }
    // A selected resource always ends here, since its group has at least that child. Past this
    // check the selected item and m_groupItem are therefore the same.
    if (m_tree.ItemHasChildren(m_groupItem)) {
        log_error("Trying to delete a non-empty group");
        MessageBox("You cannot delete a non-empty group", nullptr, MB_OK);
        return;
    }
    const DWORD groupIdNet = static_cast<DWORD>(m_tree.GetItemData(m_groupItem));
    std::string name;
    if (CRoutingTblIterator* db = GetRoutingTbl())
        db->GetGroupName(groupIdNet, name);
    else
        name = "Unknown";
    // "Unknown" stands for a group the database cannot name, or for no database at all. The item
    // is then dropped from the tree directly, with no question and no request to the OMC.
    if (name == "Unknown") {
        m_tree.DeleteItem(selected);
        m_groupItem = nullptr;
        m_resourceItem = nullptr;
        return;
    }
    if (MessageBox(Format("Are you sure you want to remove %s group?", name.c_str()).c_str(), "Remove group",
                   MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // m_groupItem stays set, because UpdateGroupTree needs it when the reply arrives.
    SendGroupTableMsg(CONFIG_DELETE_GROUP_TABLE_MSG, groupIdNet, name);
}

void CGroupManagement::AddGroup()
{
    // The dialog is given the address of head and the name is read back from it, so head must
    // outlive DoModal. An empty name sends nothing.
    sTerritoryHead head{};
    m_addGroupDlg.SetParams(TERR_ACTION_ADD, TERR_LEVEL_GROUP, &head, FROM_MENU, std::string());
    if (m_addGroupDlg.DoModal() != IDOK)
        return;
    std::string name = FieldText(head.name, sizeof head.name);
    if (!name.empty())
        SendGroupTableMsg(CONFIG_ADD_GROUP_TABLE_MSG, 0, name);
}

void CGroupManagement::OnRemove()
{
    RemoveSelectedGroup();
}

void CGroupManagement::OnAdd()
{
    AddGroup();
}

// Uses the cursor's present position, converted from screen to tree coordinates. HitTest can also
// return an item for its indent, its expand button or the space to its right; the TVHT_ONITEM test
// turns those into null.
HTREEITEM CGroupManagement::ItemUnderCursor()
{
    CPoint point;
    GetCursorPos(&point);
    m_tree.ScreenToClient(&point);
    UINT flags = 0;
    HTREEITEM item = m_tree.HitTest(point, &flags);
    return item != nullptr && (flags & TVHT_ONITEM) != 0 ? item : nullptr;
}

void CGroupManagement::OnTreeClick(NMHDR*, LRESULT* result)
{
    if (HTREEITEM item = ItemUnderCursor())
        m_tree.SelectItem(item);
    *result = 0;
}

void CGroupManagement::OnTreeRClick(NMHDR*, LRESULT* result)
{
    *result = 0;
    HTREEITEM item = ItemUnderCursor();
    if (item == nullptr)
        return;
    // A tree control does not move its selection on a right click, so it is done here;
    // RemoveSelectedGroup works from the selection.
    m_tree.SelectItem(item);
    HTREEITEM parent = m_tree.GetParentItem(item);
    if (parent != nullptr && parent != m_root) {
        // A resource under a group: its context menu, prepared by the main window.
        m_resourceItem = item;
        m_groupItem = parent;
        CRoutingTblIterator* db = GetRoutingTbl();
        if (db == nullptr)
            return;
        auto resource = db->GetResourceById(static_cast<WORD>(m_tree.GetItemData(item)));
        m_menuParentItem = parent;
        if (!resource.second)
            return;
        // The main window learns the resource before the menu appears, because it also owns the
        // popup and receives the chosen command.
        HWND main = GetOmcMainWindow();
        WM_SET_CURRENT_RESOURCE.Send(main, resource);
        CMenu menu;
        if (!menu.LoadMenu(db->GetResourceType(resource.first) == 1 ? kWorkstationMenu : kResourceMenu)) {
            log_message(4, "CGroupManagement: the resource menu is not available");
            return;
        }
        CMenu* popup = menu.GetSubMenu(0);
        if (popup == nullptr)
            return;
        WM_UPDATE_RESOURCE_CONTEXT_MENU.Send(main, ResourceContextMenu{&resource.first, popup});
        // Greyed after the main window has updated the menu, so that update cannot enable the
        // command again.
        popup->EnableMenuItem(kShowNameCommand, MF_BYCOMMAND | MF_GRAYED);
        CPoint point;
        GetCursorPos(&point);
        popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, CWnd::FromHandle(main));
        return;
    }
    if (!IsConnectedToOMC())
        return;
    // While a reply is pending the function returns before the assignments below, so clicking a
    // group or the root leaves m_groupItem for that reply.
    if (GetTerrConfigReplySeqNum() != 0) {
        MessageBox("Waiting for OMC server reply - please try later", nullptr, MB_OK);
        return;
    }
    m_resourceItem = nullptr;
    m_groupItem = item == m_root ? nullptr : item;
}

// Keys bypass the buttons, so a disabled button would not stop them; the same rights are checked
// again here.
void CGroupManagement::OnTreeKeyDown(NMHDR* header, LRESULT* result)
{
    WORD key = reinterpret_cast<const NMTVKEYDOWN*>(header)->wVKey;
    if (key == VK_DELETE && AdminIsDlgControlPermitted(IDC_GROUP_REMOVE_BUTTON, kRightRemoveGroup))
        RemoveSelectedGroup();
    else if (key == VK_INSERT && AdminIsDlgControlPermitted(IDC_GROUP_ADD_BUTTON, kRightAddGroup))
        AddGroup();
    *result = 0;
}
