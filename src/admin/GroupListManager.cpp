/*
 * Keeps a two-column list of groups with their privileges: it sets up the columns, lets the user
 * pick groups in a chooser, sorts on a heading click and deletes rows on the Delete key. The item
 * data of a row is the group id in network byte order, and rows are matched by it rather than by
 * name. The lists are passed in by reference, while the sort column and direction are held here,
 * so InitGroupList resets them together with the columns.
 */
#include "admin/GroupListManager.h"

#include "admin/UserConfigMessages.h"
#include "database/RoutingTblIterator.h"
#include "platform/ListCtrl.h"

#include <algorithm>

namespace {

constexpr int kNameColumnWidth = 150;
constexpr int kPrivilegeColumnWidth = 101;

int FindRowByData(CListCtrl& list, DWORD groupIdNet)
{
    for (int row = 0; row < list.GetItemCount(); ++row)
        if (static_cast<DWORD>(list.GetItemData(row)) == groupIdNet)
            return row;
    return -1;
}

int ColumnCount(CListCtrl& list)
{
    CHeaderCtrl* header = list.GetHeaderCtrl();
    return header != nullptr ? header->GetItemCount() : 0;
}

}  // namespace

CGroupListManager::CGroupListManager() = default;
CGroupListManager::~CGroupListManager() = default;

void CGroupListManager::InitGroupList(CComboListCtrl& list)
{
    m_sortColumn = -1;
    m_ascending = TRUE;
    list.DeleteAllItems();
    // The count is read again after a deletion, and a list without a header counts as 0 columns,
    // which ends the loop.
    while (ColumnCount(list) > 0)
        list.DeleteColumn(0);
    list.InsertColumn(0, "Group name", LVCFMT_LEFT, kNameColumnWidth);
    list.InsertColumn(1, "Privilege", LVCFMT_LEFT, kPrivilegeColumnWidth);
    list.SetComboColumn(1);
    list.SetReadOnlyColumn(0);
    list.EnableComboVScroll(true);
    list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
}

void CGroupListManager::InsertGroupRow(int index, DWORD groupIdNet, CListCtrl& list)
{
    std::string name;
    if (CRoutingTblIterator* db = GetRoutingTbl())
        db->GetGroupName(groupIdNet, name);
    else
        name = "Unknown";
    int row = list.InsertItem(index, name.c_str());
    list.SetItemData(row, groupIdNet);
    list.SetItemText(row, 1, PRIVILEGE_VIEW_AND_OPERATE);
}

void CGroupListManager::ChooseGroups(CListCtrl& list, CWnd* owner)
{
    // The block goes both ways: it carries the present groups into the chooser and, after OK, the
    // chosen ones back. Any other answer leaves the list as it was.
    sGroupMembershipBlock block{};
    int rows = std::min(list.GetItemCount(), CGroupSelectDlg::kMaxGroups);
    block.groupCount = static_cast<DWORD>(rows);
    for (int row = 0; row < rows; ++row)
        block.groupIdsNet[row] = static_cast<DWORD>(list.GetItemData(row));
    m_groupChooser.SetData(&block, owner);
    if (m_groupChooser.DoModal() != IDOK)
        return;
    const DWORD chosen = std::min<DWORD>(block.groupCount, CGroupSelectDlg::kMaxGroups);
    // Goes from the last row up, so a deletion does not move the rows still to be looked at. Rows
    // that stay chosen are not rebuilt and so keep their privilege text.
    for (int row = list.GetItemCount() - 1; row >= 0; --row) {
        DWORD id = static_cast<DWORD>(list.GetItemData(row));
        if (std::find(block.groupIdsNet, block.groupIdsNet + chosen, id) == block.groupIdsNet + chosen)
            list.DeleteItem(row);
    }
    for (DWORD i = 0; i < chosen; ++i)
        if (FindRowByData(list, block.groupIdsNet[i]) < 0)
            InsertGroupRow(std::min(static_cast<int>(i), list.GetItemCount()), block.groupIdsNet[i], list);
    for (int column = 0; column < ColumnCount(list); ++column)
        list.SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);
    list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
}

void CGroupListManager::OnColumnClick(NMHDR* header, LRESULT* result, CListCtrl& list)
{
    const auto* view = reinterpret_cast<const NMLISTVIEW*>(header);
    // A second click on the same heading turns the direction round; another heading starts
    // ascending.
    if (view->iSubItem == m_sortColumn)
        m_ascending = !m_ascending;
    else
        m_ascending = TRUE;
    m_sortColumn = view->iSubItem;
    m_sorter.SetSortMark(&list, m_sortColumn, m_ascending);
    m_sorter.SortColumn(m_sortColumn, m_ascending, 0, -1, &list, ColumnCount(list), CSortListCtrl::kText);
    if (result != nullptr)
        *result = 0;
}

void CGroupListManager::DeleteSelectedRows(CListCtrl& list)
{
    std::vector<int> selected;
    for (int row = list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = list.GetNextItem(row, LVNI_SELECTED))
        selected.push_back(row);
    if (selected.empty())
        return;
    // Deleting from the bottom keeps the smaller indexes valid. With rows 1 and 3 of five
    // selected, row 1 is selected afterwards; with row 4 of five, the new last row, 3.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        list.DeleteItem(*it);
    int count = list.GetItemCount();
    if (count == 0)
        return;
    int next = selected.front() >= count ? count - 1 : selected.front();
    list.SetItemState(next, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CGroupListManager::OnListKeyDown(NMHDR* header, LRESULT* result, CListCtrl& list)
{
    const auto* key = reinterpret_cast<const NMLVKEYDOWN*>(header);
    if (key->wVKey == VK_DELETE)
        DeleteSelectedRows(list);
    if (result != nullptr)
        *result = 0;
}
