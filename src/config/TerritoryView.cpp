/*
 * Builds a five-level tree from the routing database and then keeps it in step without redrawing
 * it whole. FillTree draws everything afresh; later, card acknowledgements and territory replies
 * change single items and the counters above them. The id in an item's data links the tree to the
 * database in both directions. Territory replies and OnAddGatewayUnit work on m_currentItem,
 * whereas m_clickedResourceItem comes from a mouse click on a resource. The card handlers hold
 * RoutingTblLock for their whole run, and user commands leave the view as messages posted to its
 * parent or the main window.
 */
#include "config/TerritoryView.h"

#include "baselib/log_core.h"
#include "comm/IniParser.h"
#include "comm/OmcGroups.h"
#include "comm/OmcMainWindow.h"
#include "database/BaseRoutingTbl.h"
#include "database/ByteOrder.h"
#include "database/RoutingTblIterator.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/Format.h"
#include "platform/MessageMap.h"
#include "platform/Messages.h"

#include <atomic>
#include <cstring>
#include <optional>

namespace {

// TVS_SHOWSELALWAYS keeps the selection visible while another window, such as a find dialog, has
// the focus.
const DialogTemplateRegistration territoryViewTemplate{{
    IDD_TERRITORY_VIEW,
    "",
    220,
    240,
    WS_CHILD | WS_VISIBLE,
    {
        dlg::Control(WC_TREEVIEW, IDC_TERRITORY_TREE, "", 0, 0, 220, 240,
                     TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP),
    },
}};

std::atomic<BOOL> g_ShowInfoFlag{FALSE};

// Images of the tree (the selected image is the next one).
constexpr int STATE_IMAGE = 0;
constexpr int REGION_IMAGE = 2;
constexpr int COUNTY_IMAGE = 4;

// Depth counts from the state at 0, through region 1, county 2 and PSAP 3, to the resource at 4.
constexpr int TREE_RESOURCE_LEVEL = 4;
// These are virtual-key codes, not characters: 70 is the F key in either case, 102 is 6 on the
// numeric keypad.
constexpr UINT VK_KEY_F = 70;
constexpr UINT VK_NUMPAD6_CODE = 102;

class NoMoveCountyDialog : public IMoveCountyDialog {
public:
    int OpenMoveTerrDlg() override
    {
        log_message(1, "OpenMoveTerrDlg: moving a county is not available yet");
        return 0;
    }
};

// Item data is wider than an id, so only the low 16 bits are kept. The value stays in stored byte
// order and must be compared with ids in that same order.
WORD TreeItemId(const CTreeCtrl& tree, HTREEITEM item)
{
    return static_cast<WORD>(tree.GetItemData(item) & 0xFFFF);
}

std::string StateName()
{
    IniParser* settings = GetIniParser();
    return settings != nullptr ? settings->GetStateName() : std::string();
}

// The name field may be filled to its last byte with no terminator, so the length search stops at
// the field's size.
std::string HeadName(const sTerritoryHead& head)
{
    return std::string(head.name, strnlen(head.name, sizeof head.name));
}

}  // namespace

std::shared_ptr<IMoveCountyDialog> DefaultService<IMoveCountyDialog>::Make()
{
    return std::make_shared<NoMoveCountyDialog>();
}

BOOL GetShowInfoFlag()
{
    return g_ShowInfoFlag.load();
}

BOOL ToggleShowInfoFlag()
{
    BOOL flag = g_ShowInfoFlag.load() ? FALSE : TRUE;
    g_ShowInfoFlag = flag;
    return flag;
}

// OnClose is empty, so WM_CLOSE ends here and the child dialog stays open. IDOK reaches the
// virtual OnOK through OnCommandOk.
BEGIN_MESSAGE_MAP(CTerritoryView, CDialog)
ON_NOTIFY(NM_CLICK, IDC_TERRITORY_TREE, OnTreeClick)
ON_NOTIFY(TVN_KEYDOWN, IDC_TERRITORY_TREE, OnTreeKeyDown)
ON_COMMAND(IDOK, OnCommandOk)
ON_WM_CLOSE()
ON_COMMAND(ID_TERR_ADD_REGION, OnAddRegion)
ON_COMMAND(ID_TERR_REMOVE_REGION, OnRemoveRegion)
ON_COMMAND(ID_TERR_MODIFY_REGION, OnModifyRegion)
ON_COMMAND(ID_TERR_ADD_COUNTY, OnAddCounty)
ON_COMMAND(ID_TERR_REMOVE_COUNTY, OnRemoveCounty)
ON_COMMAND(ID_TERR_MODIFY_COUNTY, OnModifyCounty)
ON_COMMAND(ID_TERR_MOVE_COUNTY, OnMoveCounty)
ON_COMMAND(ID_TERR_ADD_PSAP, OnAddPsap)
ON_COMMAND(ID_TERR_REMOVE_PSAP, OnRemovePsap)
ON_COMMAND(ID_TERR_MODIFY_PSAP, OnModifyPsap)
ON_COMMAND(ID_TERR_ADD_GATEWAY_UNIT, OnAddGatewayUnit)
END_MESSAGE_MAP()

CTerritoryView::CTerritoryView() : CDialog(IDD_TERRITORY_VIEW, nullptr) {}

CTerritoryView::~CTerritoryView() = default;

void CTerritoryView::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TERRITORY_TREE, m_tree);
}

// The base call comes first because it runs the data exchange that binds m_tree to its control;
// loading images or filling the tree needs that binding. FALSE tells the system that the focus has
// already been set here.
BOOL CTerritoryView::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_currentItem = nullptr;
    m_clickedResourceItem = nullptr;
    m_tree.LoadImageList(IDB_TERRITORY_FIRST, IDB_TERRITORY_LAST);
    FillTree();
    SetFocus();
    return FALSE;
}

void CTerritoryView::FillTree()
{
    m_tree.DeleteAllItems();
    CRoutingTblIterator* db = GetRoutingTblIterator();
    // The cache scope lives until the function returns, so the count and the filling below share
    // it. It stays empty when there is no database, and the tree then shows the state alone with
    // zero counters.
    std::optional<ConfigurationFileCacheScope> cache;
    if (db != nullptr)
        cache.emplace(*db);
    int unconfigured = 0;
    int total = db != nullptr ? db->CountResourcesAndUnconfigured(unconfigured) : 0;
    // The second counter is the number of configured resources: 12 in total with 2 unconfigured
    // gives "{12/10}" behind the state's name.
    std::string text = Format("%s{%d/%d}", StateName().c_str(), total, total - unconfigured);
    HTREEITEM root = m_tree.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, text.c_str(),
                                       STATE_IMAGE, STATE_IMAGE + 1, 0, 0, g_stateId.load(), TVI_ROOT, TVI_SORT);
    if (db != nullptr)
        db->FillRegionTree(m_tree, root);
    m_viewActive = TRUE;
    m_currentItem = root;
    m_tree.SelectItem(root);
    UpdateData(FALSE);
}

void CTerritoryView::RefreshPsapItems()
{
    CRoutingTblIterator* db = GetRoutingTblIterator();
    HTREEITEM root = m_tree.GetRootItem();
    if (db == nullptr || root == nullptr)
        return;
    // Zero changes make each PSAP item show its counters afresh from the database. The returned
    // differences are dropped, so county, region and state counters stay as they are.
    for (HTREEITEM region = m_tree.GetChildItem(root); region != nullptr; region = m_tree.GetNextSiblingItem(region))
        for (HTREEITEM county = m_tree.GetChildItem(region); county != nullptr;
             county = m_tree.GetNextSiblingItem(county))
            for (HTREEITEM psap = m_tree.GetChildItem(county); psap != nullptr; psap = m_tree.GetNextSiblingItem(psap))
                db->UpdateTreeItemCounters(m_tree, psap, 0, 0);
}

// Descends one level at a time by region, county and PSAP id, looking only among the children of
// the item just found. A missing level gives nullptr for the whole path.
HTREEITEM CTerritoryView::PsapItemOf(const sResourceTerritory& territory) const
{
    HTREEITEM root = m_tree.GetRootItem();
    HTREEITEM region =
        root != nullptr ? CRoutingTblIterator::FindTreeChildItemById(m_tree, root, territory.regionIdNet) : nullptr;
    HTREEITEM county =
        region != nullptr ? CRoutingTblIterator::FindTreeChildItemById(m_tree, region, territory.countyIdNet) : nullptr;
    return county != nullptr ? CRoutingTblIterator::FindTreeChildItemById(m_tree, county, territory.psapIdNet)
                             : nullptr;
}

HTREEITEM CTerritoryView::FindResourcePsapItem(CRoutingTblIterator& db, ResourceDBIter resource, const char* caller,
                                               sResourceTerritory& territory) const
{
    // The territory is handed back even when no item is found; the removal handler keeps it to
    // find the PSAP again later.
    territory = db.GetResourceTerritory(resource);
    HTREEITEM psapItem = PsapItemOf(territory);
    if (psapItem == nullptr)
        log_error("%s: PSAP with id %d wasn't found at system tree", caller, territory.psapIdNet);
    return psapItem;
}

// Handles both a resource already in the tree and a new one. The first needs a new image and
// perhaps a changed second counter, the second a new item and a higher first counter as well.
void CTerritoryView::HandleAddCardMsgAck(ResourceDBIter resource, WORD resIdNet)
{
    CRoutingTblIterator* db = GetRoutingTblIterator();
    if (db == nullptr)
        return;
    RoutingTblLock lock(*db);
    sResourceTerritory territory{};
    HTREEITEM psapItem = FindResourcePsapItem(*db, resource, "HandleAddCardMsgAck", territory);
    if (psapItem == nullptr)
        return;
    // The tree is left alone unless the database already lists the resource in this PSAP, so no
    // item appears that the records don't support.
    const sPsapRecord* psap = db->GetPsapById(TreeItemId(m_tree, psapItem));
    if (psap == nullptr || psap->resources.count(resIdNet) == 0)
        return;
    if (db->UpdateResourceTreeItemImage(resIdNet, m_tree, psapItem) == 1) {
        // The PSAP item is recounted first, and the difference is then applied from its parent
        // upward. Starting at the PSAP itself would count the difference there twice.
        int delta = db->UpdateTreeItemCounters(m_tree, psapItem, 0, 0);
        db->UpdateTreeCountersUpToRoot(m_tree, m_tree.GetParentItem(psapItem), 0, delta);
        return;
    }
    HTREEITEM item = db->InsertResourceTreeItem(resIdNet, m_tree, psapItem);
    m_tree.SelectItem(item);
    // The PSAP's own counters have not been touched on this path, so the walk starts at the PSAP
    // item. A resource on line turns {3/2} into {4/3}; one off line gives {4/2}.
    db->UpdateTreeCountersUpToRoot(m_tree, psapItem, 1, db->IsResourceOnLine(resource) == 1 ? 1 : 0);
}

void CTerritoryView::HandleRemoveCardMsgAck(ResourceDBIter resource, WORD resIdNet)
{
    CRoutingTblIterator* db = GetRoutingTblIterator();
    if (db == nullptr)
        return;
    RoutingTblLock lock(*db);
    sResourceTerritory territory{};
    HTREEITEM psapItem = FindResourcePsapItem(*db, resource, "HandleRemoveCardMsgAck", territory);
    if (psapItem == nullptr)
        return;
    HTREEITEM item = CRoutingTblIterator::FindTreeChildItemById(m_tree, psapItem, resIdNet);
    if (item == nullptr) {
        log_error("HandleRemoveCardMsgAck: resource with id %d wasn't found at system tree", resIdNet);
        return;
    }
    // The resource still stands in its PSAP while the database tells of its removal: the county and its
    // ancestors lose it now (with its configuration file, the second counter), the PSAP item is counted again from
    // the database once the removal is done.
    int configured = db->HasConfigurationFile(resource) ? 1 : 0;
    // The handle dies with the item, and GetClickedResourceGU would otherwise read the data of a
    // deleted item.
    if (m_clickedResourceItem == item)
        m_clickedResourceItem = nullptr;
    m_tree.DeleteItem(item);
    db->UpdateTreeCountersUpToRoot(m_tree, m_tree.GetParentItem(psapItem), -1, -configured);
    // Posting delays the recount until this handler has returned and its lock is released. The
    // territory is captured by value because the local is gone by then.
    PostWindowCall(GetSafeHwnd(),
                   [territory](CWnd& view) { static_cast<CTerritoryView&>(view).RefreshPsapItemOf(territory); });
}

// Changes the tree after a territory edit, with m_currentItem as the item removed, renamed or
// added to. No length is passed, so the caller must supply a buffer that holds the whole head from
// offset 12, whatever the kind.
void CTerritoryView::ApplyTerritoryReply(const BYTE* reply, int kind)
{
    if (reply == nullptr)
        return;
    sTerritoryHead head{};
    std::memcpy(&head, reply + 12, sizeof head);
    if (kind == TERRITORY_REPLY_REMOVE && m_currentItem != nullptr) {
        m_tree.DeleteItem(m_currentItem);
        m_currentItem = nullptr;
    } else if (kind == TERRITORY_REPLY_MODIFY && m_currentItem != nullptr) {
        // Only the name changes; the counters are cut from the old text and put back. With
        // "Adams{5/3}" the braces stand at 5 and 9, so "5/3" is kept and a new name Baker gives
        // "Baker{5/3}". Text without both braces ends in an empty pair.
        std::string text = m_tree.GetItemText(m_currentItem);
        std::size_t open = text.find('{');
        std::size_t close = text.find('}', open == std::string::npos ? 0 : open);
        std::string counters =
            open != std::string::npos && close != std::string::npos ? text.substr(open + 1, close - open - 1) : "";
        m_tree.SetItemText(m_currentItem, Format("%s{%s}", HeadName(head).c_str(), counters.c_str()));
    } else if (kind == TERRITORY_REPLY_ADD && m_currentItem != nullptr) {
        CRoutingTblIterator* db = GetRoutingTblIterator();
        UINT fields = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
        // The second byte of the reply tells which level was added: 3 a PSAP, 6 a county, 9 a
        // region.
        switch (reply[1]) {
        case 3:
            if (db != nullptr) {
                // A PSAP item is built from its database record, so the record must exist before
                // the reply is applied. The lock covers the lookup and the insertion, since psap
                // points into the database.
                RoutingTblLock lock(*db);
                if (const sPsapRecord* psap = db->GetPsapById(head.idNet))
                    db->InsertPsapTreeItem(*psap, m_tree, m_currentItem);
            }
            m_tree.SelectItem(FindChildItemById(m_currentItem, head.idNet));
            break;
        case 6:
            m_tree.SelectItem(m_tree.InsertItem(fields, Format("%s{0/0}", HeadName(head).c_str()).c_str(), COUNTY_IMAGE,
                                                COUNTY_IMAGE + 1, 0, 0, head.idNet, m_currentItem, TVI_SORT));
            break;
        case 9: {
            // A region reply has its own layout, with the id at offset 9 and 20 name bytes from
            // offset 11, so head is not used. The 21st byte of name stays zero and ends the text.
            WORD idNet = LoadRaw16(reply + 9);
            char name[21] = {};
            std::memcpy(name, reply + 11, 20);
            // The new region goes under the root, not under m_currentItem, which serves only as a
            // condition here.
            m_tree.SelectItem(m_tree.InsertItem(fields, Format("%s{0/0}", name).c_str(), REGION_IMAGE, REGION_IMAGE + 1,
                                                0, 0, idNet, m_tree.GetRootItem(), TVI_SORT));
            break;
        }
        default:
            break;
        }
    }
    // The sequence number is cleared for every non-null reply, even when no item was changed.
    SetTerrConfigReplySeqNum(0);
}

void CTerritoryView::OnTreeClick(NMHDR*, LRESULT* result)
{
    *result = 0;
    // Cleared before the hit test, so a click on empty space or on another level forgets the
    // earlier resource.
    m_clickedResourceItem = nullptr;
    POINT point{};
    // The click notification carries no position, so the cursor is read in screen coordinates and
    // converted to the tree's own, which HitTest expects.
    GetCursorPos(&point);
    m_tree.ScreenToClient(&point);
    UINT flags = 0;
    HTREEITEM item = m_tree.HitTest(point, &flags);
    if (item == nullptr || (flags & TVHT_ONITEM) == 0)
        return;
    if (m_tree.GetItemLevel(item) != TREE_RESOURCE_LEVEL)
        return;
    m_tree.SelectItem(item);
    m_clickedResourceItem = item;
}

void CTerritoryView::OnTreeKeyDown(NMHDR* header, LRESULT* result)
{
    *result = 0;
    const auto* key = reinterpret_cast<const NMTVKEYDOWN*>(header);
    // The high bit of GetKeyState tells that Ctrl is held down; the low bit is only the toggle
    // state.
    if ((GetKeyState(VK_CONTROL) & 0x8000) != 0 && (key->wVKey == VK_KEY_F || key->wVKey == VK_NUMPAD6_CODE)) {
        if (CWnd* parent = GetParent())
            ::PostMessage(parent->GetSafeHwnd(), WM_COMMAND, ID_TERR_FIND, 0);
    }
}

// Both outputs keep the caller's values when no resource was clicked, there is no database or the
// id is no longer known, so the caller should set them beforehand.
void CTerritoryView::GetClickedResourceGU(DWORD& ipNet, WORD& guIdNet)
{
    CRoutingTblIterator* db = GetRoutingTblIterator();
    if (m_clickedResourceItem == nullptr || db == nullptr)
        return;
    RoutingTblLock lock(*db);
    auto resource = db->GetResourceById(TreeItemId(m_tree, m_clickedResourceItem));
    if (!resource.second)
        return;
    ipNet = db->GetResourceIp(resource.first);
    guIdNet = db->GetResourceGUId(resource.first);
}

// The base handler is not called, as it would end this dialog; the parent receives IDOK and
// decides. OnCancel takes the same path, so Escape and Enter act alike.
void CTerritoryView::OnOK()
{
    if (CWnd* parent = GetParent())
        ::PostMessage(parent->GetSafeHwnd(), WM_COMMAND, IDOK, 0);
}

void CTerritoryView::OnCancel()
{
    OnOK();
}

// The arguments are edges, not sizes: 10, 20, 230, 260 gives a view 220 wide and 240 high. The
// tree fills it from its own origin and is shown whatever flags says.
BOOL CTerritoryView::LayoutInParent(CWnd*, int x1, int y1, int x2, int y2, UINT flags)
{
    SetWindowPos(nullptr, x1, y1, x2 - x1, y2 - y1, flags);
    m_tree.SetWindowPos(nullptr, 0, 0, x2 - x1, y2 - y1, SWP_SHOWWINDOW | SWP_NOZORDER);
    return TRUE;
}

void CTerritoryView::CloseEditDialogs()
{
    // EndDialog is called only for a dialog whose window exists. The view itself is hidden, not
    // destroyed, so its tree and selection remain.
    if (m_addModifyDlg.GetSafeHwnd() != NULL_HWND)
        m_addModifyDlg.EndDialog(0);
    if (m_addRegionDlg.GetSafeHwnd() != NULL_HWND)
        m_addRegionDlg.EndDialog(0);
    ShowWindow(SW_HIDE);
}

HTREEITEM CTerritoryView::FindChildItemById(HTREEITEM parent, WORD idNet) const
{
    for (HTREEITEM child = m_tree.GetChildItem(parent); child != nullptr; child = m_tree.GetNextSiblingItem(child))
        if (TreeItemId(m_tree, child) == idNet)
            return child;
    return nullptr;
}

// Searches all counties without knowing the location and returns the first match in tree order.
// PsapItemOf follows the known path instead.
HTREEITEM CTerritoryView::FindPsapItemById(WORD idNet) const
{
    HTREEITEM root = m_tree.GetRootItem();
    if (root == nullptr)
        return nullptr;
    for (HTREEITEM region = m_tree.GetChildItem(root); region != nullptr; region = m_tree.GetNextSiblingItem(region))
        for (HTREEITEM county = m_tree.GetChildItem(region); county != nullptr;
             county = m_tree.GetNextSiblingItem(county))
            if (HTREEITEM psap = FindChildItemById(county, idNet))
                return psap;
    return nullptr;
}

HTREEITEM CTerritoryView::FindRegionItemById(WORD idNet) const
{
    HTREEITEM root = m_tree.GetRootItem();
    return root != nullptr ? FindChildItemById(root, idNet) : nullptr;
}

// Looks the item up again by ids because the tree may have changed between posting and running; a
// vanished PSAP is passed over.
void CTerritoryView::RefreshPsapItemOf(const sResourceTerritory& territory)
{
    CRoutingTblIterator* db = GetRoutingTblIterator();
    if (HTREEITEM psap = PsapItemOf(territory); psap != nullptr && db != nullptr)
        db->UpdateTreeItemCounters(m_tree, psap, 0, 0);
}

SelectedPsap CTerritoryView::GetSelectedPsap() const
{
    SelectedPsap selected;
    if (!m_viewActive)
        return selected;
    // Being found means only that the view is active. The ids are those of the last
    // OnAddGatewayUnit, or zero before the first.
    selected.found = TRUE;
    selected.psapIdNet = m_pendingPsapId;
    selected.countyIdNet = m_pendingCountyId;
    selected.regionIdNet = m_pendingRegionId;
    return selected;
}

// Expects a PSAP as the current item and takes its county and region from the two items above. A
// missing ancestor is stored as 0.
void CTerritoryView::OnAddGatewayUnit()
{
    if (m_currentItem == nullptr)
        return;
    HTREEITEM county = m_tree.GetParentItem(m_currentItem);
    HTREEITEM region = county != nullptr ? m_tree.GetParentItem(county) : nullptr;
    m_pendingPsapId = TreeItemId(m_tree, m_currentItem);
    m_pendingCountyId = county != nullptr ? TreeItemId(m_tree, county) : 0;
    m_pendingRegionId = region != nullptr ? TreeItemId(m_tree, region) : 0;
    m_viewActive = TRUE;
    // Posted last, so the ids and the active flag are already in place when the main window asks
    // GetSelectedPsap.
    PostToMainWindow(WM_TERRITORY_ADD_GATEWAY_UNIT);
}
