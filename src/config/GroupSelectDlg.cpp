/*
 * Moves entries between a list of available items and a list of chosen ones, and hands the result
 * over when the user accepts. The caller sets the data or keys mode before the run; OnInitDialog
 * then fills both lists, from the routing tables and the membership block for groups or through
 * the owner for keys. The move handlers touch just the list boxes and the buttons, so a cancel
 * leaves the block as it was. OnOK checks the limit first, then writes the block or reports to the
 * owner.
 */
#include "config/GroupSelectDlg.h"

#include "baselib/log_core.h"
#include "database/RoutingTblIterator.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/MessageMap.h"
#include "platform/Notifications.h"
#include "platform/WindowMessages.h"

#include <arpa/inet.h>

namespace {

// Both lists sort their entries, so an item's position is known only from what AddString returns.
// Extended selection lets one press of Add or Remove move several items.
constexpr DWORD kChooserListStyle = LBS_SORT | LBS_EXTENDEDSEL | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP;

const DialogTemplateRegistration groupSelectTemplate{{
    IDD_GROUP_SELECT,
    "Select Group ",
    280,
    170,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    {
        dlg::LText("Available Groups", IDC_GROUP_AVAILABLE_LABEL, 7, 7, 100, 8),
        dlg::ListBox(IDC_GROUP_AVAILABLE, 7, 18, 100, 120, kChooserListStyle),
        dlg::PushButton("Add >>", IDC_GROUP_ADD, 115, 30, 50, 14),
        dlg::PushButton("Add all", IDC_GROUP_ADD_ALL, 115, 50, 50, 14),
        dlg::PushButton("<< Remove", IDC_GROUP_REMOVE, 115, 82, 50, 14),
        dlg::PushButton("Remove all", IDC_GROUP_REMOVE_ALL, 115, 102, 50, 14),
        dlg::LText("Chosen Groups", IDC_GROUP_CHOSEN_LABEL, 173, 7, 100, 8),
        dlg::ListBox(IDC_GROUP_CHOSEN, 173, 18, 100, 120, kChooserListStyle),
        dlg::DefPushButton("OK", IDOK, 86, 148, 50, 14),
        dlg::PushButton("&Cancel", IDC_GROUP_CANCEL, 144, 148, 50, 14),
    },
}};

// The limit and nouns of a mode.
struct ChooserLimits {
    // Inclusive: exactly this many chosen items are accepted.
    int maximum;
    // The two nouns differ only in single-group mode, where three chosen items read as "3 groups
    // were selected" but the limit as "1 group".
    const char* countedNoun;
    const char* limitNoun;
};

}  // namespace

BEGIN_MESSAGE_MAP(CGroupSelectDlg, CDialog)
ON_BN_CLICKED(IDC_GROUP_ADD, OnAdd)
ON_BN_CLICKED(IDC_GROUP_REMOVE, OnRemove)
ON_BN_CLICKED(IDC_GROUP_ADD_ALL, OnAddAll)
ON_BN_CLICKED(IDC_GROUP_REMOVE_ALL, OnRemoveAll)
ON_BN_CLICKED(IDC_GROUP_CANCEL, OnCancelButton)
ON_LBN_DBLCLK(IDC_GROUP_AVAILABLE, OnAdd)
ON_LBN_DBLCLK(IDC_GROUP_CHOSEN, OnRemove)
END_MESSAGE_MAP()

CGroupSelectDlg::CGroupSelectDlg(CWnd* parent) : CDialog(IDD_GROUP_SELECT, parent) {}

CGroupSelectDlg::~CGroupSelectDlg() = default;

// The block is kept by pointer and written in OnOK, so it must outlive the run.
void CGroupSelectDlg::SetData(sGroupMembershipBlock* block, CWnd* owner)
{
    m_block = block;
    m_owner = owner;
    // Replaces the parent given to the constructor; it has to be set before the dialog window is
    // created to have an effect.
    m_pParentWnd = owner;
}

// Nothing switches back to groups mode, so an instance stays a key chooser once this is called.
void CGroupSelectDlg::SetKeysMode()
{
    m_keysMode = 1;
}

// Gives null when there is no owner or when it does not implement the interface; the callers test
// for that.
IKeyChooserOwner* CGroupSelectDlg::KeyOwner() const
{
    return dynamic_cast<IKeyChooserOwner*>(m_owner);
}

void CGroupSelectDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_GROUP_REMOVE_ALL, m_removeAllButton);
    DDX_Control(pDX, IDC_GROUP_ADD_ALL, m_addAllButton);
    DDX_Control(pDX, IDC_GROUP_REMOVE, m_removeButton);
    DDX_Control(pDX, IDC_GROUP_ADD, m_addButton);
    DDX_Control(pDX, IDC_GROUP_CHOSEN, m_chosenList);
    DDX_Control(pDX, IDC_GROUP_AVAILABLE, m_availableList);
}

BOOL CGroupSelectDlg::OnInitDialog()
{
    // The base call runs the data exchange that binds the list and button members to their
    // controls, so it must come before the lists are filled.
    CDialog::OnInitDialog();
    if (m_keysMode) {
        if (IKeyChooserOwner* owner = KeyOwner())
            owner->FillKeyLists(m_availableList, m_chosenList);
        SetWindowText("Choose Keys to Program");
        SetDlgItemText(IDC_GROUP_AVAILABLE_LABEL, "Available Keys");
        SetDlgItemText(IDC_GROUP_CHOSEN_LABEL, "Chosen Keys");
    } else {
        FillGroupLists();
    }
    // Preselects an item so that a move button has something to act on at once; the right list
    // gets the selection only when the left one is empty.
    if (m_availableList.GetCount() > 0)
        m_availableList.SetSel(0, TRUE);
    else if (m_chosenList.GetCount() > 0)
        m_chosenList.SetSel(0, TRUE);
    UpdateMoveButtons();
    SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return TRUE;
}

void CGroupSelectDlg::FillGroupLists()
{
    CRoutingTblIterator* db = GetRoutingTblIterator();
    if (db != nullptr)
        db->FillGroupsListBox(m_availableList);
    if (m_block != nullptr) {
        // Limits the count to the room in the block, so a stored count of 25 reads 20 ids and not
        // past the array.
        const DWORD count = m_block->groupCount < static_cast<DWORD>(kMaxGroups) ? m_block->groupCount : kMaxGroups;
        for (DWORD i = 0; i < count; ++i) {
            const DWORD groupIdNet = m_block->groupIdsNet[i];
            std::string name;
            // An id without a name still gets a row, for example "Unknown(7)", so accepting the
            // dialog does not silently drop it. The number is converted for display, while the
            // item data keeps the network order.
            if (db == nullptr || db->GetGroupName(groupIdNet, name) != 0)
                name = "Unknown(" + std::to_string(static_cast<int>(ntohl(groupIdNet))) + ")";
            const int index = m_chosenList.AddString(name);
            if (index >= 0)
                m_chosenList.SetItemData(index, groupIdNet);
        }
    }
    FillGroupList(m_availableList, m_chosenList);
}

void CGroupSelectDlg::UpdateMoveButtons()
{
    const BOOL anyChosen = m_chosenList.GetCount() > 0;
    const BOOL anyAvailable = m_availableList.GetCount() > 0;
    m_removeButton.EnableWindow(anyChosen);
    m_removeAllButton.EnableWindow(anyChosen);
    m_addButton.EnableWindow(anyAvailable);
    m_addAllButton.EnableWindow(anyAvailable);
    // Emptying a list disables the buttons that may hold the focus, as Add all does to itself, and
    // a disabled button takes no keys. The focus therefore goes to OK.
    if (!anyChosen || !anyAvailable)
        GotoDlgCtrl(GetDlgItem(IDOK));
}

void CGroupSelectDlg::OnAdd()
{
    MoveSelected(m_availableList, m_chosenList);
    UpdateMoveButtons();
}

void CGroupSelectDlg::OnRemove()
{
    MoveSelected(m_chosenList, m_availableList);
    UpdateMoveButtons();
}

void CGroupSelectDlg::OnAddAll()
{
    MoveAll(m_availableList, m_chosenList);
    UpdateMoveButtons();
}

void CGroupSelectDlg::OnRemoveAll()
{
    MoveAll(m_chosenList, m_availableList);
    UpdateMoveButtons();
}

void CGroupSelectDlg::OnCancelButton()
{
    // The button has its own id instead of IDCANCEL, so it must end the dialog itself.
    EndDialog(IDCANCEL);
}

BOOL CGroupSelectDlg::PreTranslateMessage(MSG* msg)
{
    // Delete and Insert work as Remove and Add only while the matching list has the focus.
    // Returning TRUE consumes the key, so the list box does not see it.
    if (msg->message == WM_KEYDOWN) {
        if (msg->wParam == VK_DELETE && msg->hwnd == m_chosenList.GetSafeHwnd()) {
            OnRemove();
            return TRUE;
        }
        if (msg->wParam == VK_INSERT && msg->hwnd == m_availableList.GetSafeHwnd()) {
            OnAdd();
            return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(msg);
}

void CGroupSelectDlg::OnOK()
{
    const int chosen = m_chosenList.GetCount();
    // Keys mode takes precedence over the single-group flag.
    const ChooserLimits limits = m_keysMode      ? ChooserLimits{kMaxKeys, "keys", "keys"}
                                 : m_singleGroup ? ChooserLimits{1, "groups", "group"}
                                                 : ChooserLimits{kMaxGroups, "groups", "groups"};
    if (chosen > limits.maximum) {
        show_message_box(this, "Invalid data!", MB_ICONEXCLAMATION | MB_OK,
                         "%d %s were selected.\n You can't choose more than %d %s.Please change your selection!\n",
                         chosen, limits.countedNoun, limits.maximum, limits.limitNoun);
        // Returning without the base call keeps the dialog open with the selection intact, as with
        // 21 chosen groups.
        return;
    }
    if (m_keysMode) {
        IKeyChooserOwner* owner = KeyOwner();
        if (owner != nullptr && owner->AnyActiveKeyLeftOut(m_chosenList)) {
            if (show_message_box(this, "Programmable Buttons", MB_YESNO | MB_ICONQUESTION,
                                 "Are you sure\nyou want to inactivate \nkeys in the left panel?") != IDYES)
                return;
            owner->SetDynamicKeysInactive(TRUE);
        } else if (owner != nullptr) {
            owner->SetDynamicKeysInactive(FALSE);
        }
    } else if (m_block != nullptr) {
        // The count is stored in host order and the ids as they came, in network order. They
        // follow the sorted order of the list, and slots beyond the count keep their old contents.
        m_block->groupCount = static_cast<DWORD>(chosen);
        for (int i = 0; i < chosen; ++i)
            m_block->groupIdsNet[i] = static_cast<DWORD>(m_chosenList.GetItemData(i));
    }
    CDialog::OnOK();
}
