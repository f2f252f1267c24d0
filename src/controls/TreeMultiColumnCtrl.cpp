/*
 * Shows a tree in a multi-column list by keeping a shadow copy of the rows beside the list
 * control, which holds just the rows in view. A row's key is its index in m_shadowRows and stays
 * valid until DeleteAllItems; m_visibleKeys and the item data of the list rows both lead from a
 * list row back to its key. Writes by key go to the shadow first and reach the list when the row
 * is in view. Expand copies children from the shadow into the list and Collapse takes descendants
 * out, and both must change m_visibleKeys in step with the list. Clicks and keys end in these two
 * methods, and the parent window is told by message of clicks and of new parents.
 */
#include "controls/TreeMultiColumnCtrl.h"

#include "controls/STFillTreeMultiColumn.h"
#include "platform/DC.h"
#include "platform/GdiObjects.h"

#include <algorithm>
#include <cassert>

BEGIN_MESSAGE_MAP(CTreeMultiColumnCtrl, CTsyslistviewex)
ON_WM_LBUTTONDOWN()
ON_WM_RBUTTONDOWN()
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

CTreeMultiColumnCtrl::CTreeMultiColumnCtrl(int extraRowHeight) : CTsyslistviewex(extraRowHeight) {}

CTreeMultiColumnCtrl::~CTreeMultiColumnCtrl() = default;

void CTreeMultiColumnCtrl::PreSubclassWindow()
{
    CTsyslistviewex::PreSubclassWindow();
    // With a sort style the control would place a new row by its text and not at the index asked
    // for, and m_visibleKeys would no longer match the rows.
    ModifyStyle(LVS_SORTASCENDING | LVS_SORTDESCENDING, 0);
}

// Sorting is switched off for a tree: reordered list rows would lose their match with
// m_visibleKeys and part children from their parents.
void CTreeMultiColumnCtrl::EnableSort(BOOL) {}

void CTreeMultiColumnCtrl::SetGridLines(BOOL) {}

// --- Writing by key ----------------------------------------------------------------------------------

int CTreeMultiColumnCtrl::InsertItem(const LVITEM* item)
{
    // The iItem of the caller is not read, so the returned key is the one to keep: with three rows
    // present, a request for place 0 still gives key 3. Subitems are refused here and are written
    // through SetItemText.
    if (item == nullptr || item->iSubItem != 0 || GetSafeHwnd() == NULL_HWND)
        return -1;
    // Rows are always appended, so that the keys of the rows before stay what they are.
    int key = KeyCount();
    ShadowRow row;
    // One text exists even before the first column does, so texts[0] can be written below.
    row.texts.resize(std::max<size_t>(m_columnCount, 1));
    if ((item->mask & LVIF_TEXT) && item->pszText != nullptr)
        row.texts[0] = item->pszText;
    if (item->mask & LVIF_PARAM)
        row.data = static_cast<DWORD_PTR>(item->lParam);
    m_shadowRows.push_back(std::move(row));
    // -1 stands for the root. The row stays a top-level one until SetItemParent moves it.
    AddChild(-1, key);
    // Needs the count of the list itself; the override in this class counts keys, hidden rows
    // included, and would point past the end.
    InsertVisibleRow(CListCtrl::GetItemCount(), key);
    return key;
}

int CTreeMultiColumnCtrl::InsertItem(int key, const char* text)
{
    LVITEM item;
    item.mask = LVIF_TEXT;
    item.iItem = key;
    item.pszText = const_cast<char*>(text != nullptr ? text : "");
    return InsertItem(&item);
}

int CTreeMultiColumnCtrl::InsertItem(int key, const char* text, int image)
{
    LVITEM item;
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = key;
    item.iImage = image;
    item.pszText = const_cast<char*>(text != nullptr ? text : "");
    return InsertItem(&item);
}

// Of the parts named in mask, the text and the param take effect, since InsertItem(const LVITEM*)
// stores nothing else.
int CTreeMultiColumnCtrl::InsertItem(UINT mask, int key, const char* text, UINT state, UINT stateMask, int image,
                                     LPARAM param)
{
    LVITEM item;
    item.mask = mask;
    item.iItem = key;
    item.pszText = const_cast<char*>(text != nullptr ? text : "");
    item.state = state;
    item.stateMask = stateMask;
    item.iImage = image;
    item.lParam = param;
    return InsertItem(&item);
}

BOOL CTreeMultiColumnCtrl::SetItem(const LVITEM* item)
{
    if (item == nullptr || !ValidKey(item->iItem) || item->iSubItem < 0)
        return FALSE;
    // Column 0 passes even while there are no columns, because a shadow row has at least one text.
    if (item->iSubItem > 0 && static_cast<size_t>(item->iSubItem) >= m_columnCount)
        return FALSE;
    if (item->mask & LVIF_PARAM)
        m_shadowRows[static_cast<size_t>(item->iItem)].data = static_cast<DWORD_PTR>(item->lParam);
    if (item->mask & LVIF_TEXT)
        return SetItemText(item->iItem, item->iSubItem, item->pszText);
    return TRUE;
}

BOOL CTreeMultiColumnCtrl::SetItemText(int key, int subItem, const char* text)
{
    if (!ValidKey(key) || subItem < 0 || (subItem > 0 && static_cast<size_t>(subItem) >= m_columnCount))
        return FALSE;
    std::vector<std::string>& texts = m_shadowRows[static_cast<size_t>(key)].texts;
    // A row can be shorter than the column count: a row with two texts stays at two when a third
    // column is appended, and grows to three on the first write to column 2.
    if (texts.size() <= static_cast<size_t>(subItem))
        texts.resize(static_cast<size_t>(subItem) + 1);
    texts[static_cast<size_t>(subItem)] = text != nullptr ? text : "";
    // A row below a closed parent has no list row. Its text waits in the shadow until Expand
    // builds the row from there.
    int row = FindVisibleRow(key);
    if (row >= 0)
        CListCtrl::SetItemText(row, subItem, texts[static_cast<size_t>(subItem)].c_str());
    return TRUE;
}

// The caller's data lives in the shadow alone. The item data of the list row holds the key, and
// overwriting that would break each look-up from row to key.
BOOL CTreeMultiColumnCtrl::SetItemData(int key, DWORD_PTR data)
{
    if (!ValidKey(key))
        return FALSE;
    m_shadowRows[static_cast<size_t>(key)].data = data;
    return TRUE;
}

// Adds the rows under consecutive keys and returns the first of them, or -1 when there is no
// window or a parent key is out of range.
int CTreeMultiColumnCtrl::AppendItems(std::vector<TreeItemRow> rows)
{
    const int first = KeyCount();
    if (GetSafeHwnd() == NULL_HWND)
        return -1;
    // The whole batch is checked before anything is stored, so a refusal leaves the tree
    // unchanged. A parent may be an earlier row of the same batch: with first = 10, the row at i =
    // 2 may name -1 to 11, but not 12, its own key.
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].parentKey < -1 || rows[i].parentKey >= first + static_cast<int>(i))
            return -1;
    CWnd* parentWindow = GetParent();
    // Rows without a parent are shown at the end, in one block each time a row must be placed otherwise.
    std::vector<int> shownKeys;
    auto showAtEnd = [this, &shownKeys] {
        if (shownKeys.empty())
            return;
        std::vector<ListItemRow> shown;
        shown.reserve(shownKeys.size());
        for (int key : shownKeys)
            shown.push_back(VisibleRowOf(key));
        // An entry names the old row in front of which a new one goes; the list's row count in all
        // of them appends the block.
        std::vector<int> before(shown.size(), CListCtrl::GetItemCount());
        // The keys follow only when the list took the rows, or the two would run apart.
        if (CListCtrl::InsertItems(before, std::move(shown)))
            m_visibleKeys.insert(m_visibleKeys.end(), shownKeys.begin(), shownKeys.end());
        shownKeys.clear();
    };
    m_shadowRows.reserve(m_shadowRows.size() + rows.size());
    m_parents.reserve(static_cast<size_t>(first) + rows.size());
    for (TreeItemRow& row : rows) {
        const int key = KeyCount();
        ShadowRow shadow;
        shadow.texts = std::move(row.texts);
        shadow.texts.resize(std::max<size_t>(m_columnCount, 1));  // texts past the columns are not kept
        shadow.data = row.data;
        m_shadowRows.push_back(std::move(shadow));
        if (row.parentKey < 0) {
            AddChild(-1, key);
            shownKeys.push_back(key);
        } else if (IsItemExpanded(row.parentKey)) {
            // Shown below its parent at once: placed as SetItemParent places it.
            AddChild(-1, key);
            // Puts the waiting rows in first, so that the list is complete up to this key when
            // SetItemParent notifies the parent window.
            showAtEnd();
            InsertVisibleRow(CListCtrl::GetItemCount(), key);
            SetItemParent(key, row.parentKey);
        } else {
            // Hidden below a closed parent: its row would be shown at the end and taken away again.
            SetParentKey(key, row.parentKey);
            AddChild(row.parentKey, key);
            // SetItemParent is bypassed here, so its notification has to be sent by hand; the
            // parent window thus hears of children under open and closed parents alike.
            if (parentWindow != nullptr)
                WM_TREE_ITEM_PARENT_SET.Send(parentWindow->GetSafeHwnd(), {key, row.parentKey});
        }
    }
    showAtEnd();
    Invalidate();
    return first;
}

// Keys start again at 0 afterwards, so what is recorded by key has to go too: a mark left in
// m_deleted or m_expanded would apply to a new row with the same key. Columns stay.
BOOL CTreeMultiColumnCtrl::DeleteAllItems()
{
    m_shadowRows.clear();
    m_expanded.clear();
    m_parents.clear();
    ++m_parentChanges;
    m_deleted.clear();
    m_children.clear();
    m_visibleKeys.clear();
    m_nCursorParent = -1;
    m_nCursor = -1;
    return CListCtrl::DeleteAllItems();
}

// Refuses, because taking a row out of the shadow would shift the keys behind it. DeleteTreeItem
// removes a row from view and marks its key instead.
BOOL CTreeMultiColumnCtrl::DeleteItem(int)
{
    return FALSE;
}

int CTreeMultiColumnCtrl::InsertColumn(int column, const LVCOLUMN* description)
{
    int at = CListCtrl::InsertColumn(column, description);
    if (at < 0)
        return at;
    ++m_columnCount;
    // Texts at and behind the new column move right: {A, B} with a column inserted at 1 becomes
    // {A, empty, B}. Rows that end before that column are left as they are.
    for (ShadowRow& row : m_shadowRows)
        if (row.texts.size() > static_cast<size_t>(at))
            row.texts.insert(row.texts.begin() + at, std::string());
    return at;
}

int CTreeMultiColumnCtrl::InsertColumn(int column, const char* heading, int format, int width, int subItem)
{
    LVCOLUMN description;
    // A negative width or subItem means not given. Its mask bit stays off, so the control does not
    // read the negative value stored below.
    description.mask = LVCF_TEXT | LVCF_FMT | (width >= 0 ? LVCF_WIDTH : 0) | (subItem >= 0 ? LVCF_SUBITEM : 0);
    description.pszText = const_cast<char*>(heading != nullptr ? heading : "");
    description.fmt = format;
    description.cx = width;
    description.iSubItem = subItem;
    return InsertColumn(column, &description);
}

BOOL CTreeMultiColumnCtrl::DeleteColumn(int column)
{
    if (!CListCtrl::DeleteColumn(column))
        return FALSE;
    --m_columnCount;
    // The last remaining text is kept even when its column goes, which preserves the rule of at
    // least one text in a row.
    for (ShadowRow& row : m_shadowRows)
        if (row.texts.size() > static_cast<size_t>(column) && row.texts.size() > 1)
            row.texts.erase(row.texts.begin() + column);
    // The tree falls back to column 0 when its index no longer exists: with three columns and tree
    // column 2, one deletion leaves two columns and 2 is out of range.
    if (m_nTreeColumn >= static_cast<int>(m_columnCount))
        m_nTreeColumn = 0;
    return TRUE;
}

// --- Counts and look-ups -----------------------------------------------------------------------------

int CTreeMultiColumnCtrl::GetItemCount() const
{
    // Counts keys, so rows under closed parents and deleted rows are included. GetVisibleItemCount
    // gives the rows in the list.
    return KeyCount();
}

int CTreeMultiColumnCtrl::GetVisibleItemCount() const
{
    return CListCtrl::GetItemCount();
}

int CTreeMultiColumnCtrl::FindVisibleRow(int key) const
{
    // From the end: the rows being filled in are the ones appended last.
    auto found = std::find(m_visibleKeys.rbegin(), m_visibleKeys.rend(), key);
    // Turns the reverse position into a row: for key 7 in {4, 7, 9} the distance to rend is 2,
    // which gives row 1.
    return found == m_visibleKeys.rend() ? -1 : static_cast<int>(m_visibleKeys.rend() - found) - 1;
}

void CTreeMultiColumnCtrl::DeleteVisibleRow(int row)
{
    if (CListCtrl::DeleteItem(row))
        m_visibleKeys.erase(m_visibleKeys.begin() + row);
}

// --- Relations ---------------------------------------------------------------------------------------

const std::vector<int>* CTreeMultiColumnCtrl::ChildrenOf(int parentKey) const
{
    // The result points into m_children, so it must not be used across a change of that parent's
    // children. It is null for a key that never had a child and may be an empty vector once the
    // last child has moved away.
    auto found = m_children.find(parentKey);
    return found == m_children.end() ? nullptr : &found->second;
}

// Keeps the children sorted by key. RemoveChild, GetNextChildItem and IsLastChildItem search on
// that order, and Expand shows the children in it.
void CTreeMultiColumnCtrl::AddChild(int parentKey, int childKey)
{
    std::vector<int>& children = m_children[parentKey];
    children.insert(std::lower_bound(children.begin(), children.end(), childKey), childKey);
}

void CTreeMultiColumnCtrl::RemoveChild(int parentKey, int childKey)
{
    auto found = m_children.find(parentKey);
    if (found == m_children.end())
        return;
    std::vector<int>& children = found->second;
    auto at = std::lower_bound(children.begin(), children.end(), childKey);
    if (at != children.end() && *at == childKey)
        children.erase(at);
}

BOOL CTreeMultiColumnCtrl::SetItemParent(int childKey, int parentKey)
{
    // Making a row the child of its own descendant is refused, since the loop would leave the
    // walks up to the root without an end: if 3 lies below 1, 1 cannot be put below 3.
    if (!ValidKey(childKey) || !ValidKey(parentKey) || childKey == parentKey || DescendsFrom(parentKey, childKey))
        return FALSE;
    // A row that moves takes its shown descendants out of view with it.
    if (IsItemExpanded(childKey))
        Collapse(childKey);
    int row = FindVisibleRow(childKey);
    if (row >= 0)
        DeleteVisibleRow(row);
    // Collapse leaves the flag set when the row has no undeleted child, so it is cleared here in
    // any case.
    m_expanded.erase(childKey);
    if (IsItemExpanded(parentKey)) {
        // Looked up after the row was taken out, as that removal may have moved the parent up by
        // one.
        int parentRow = FindVisibleRow(parentKey);
        InsertVisibleRow(parentRow >= 0 ? parentRow + 1 : CListCtrl::GetItemCount(), childKey);
    }
    // Has to come before SetParentKey, which overwrites the old parent read here.
    RemoveChild(GetParentItem(childKey), childKey);
    SetParentKey(childKey, parentKey);
    AddChild(parentKey, childKey);
    if (CWnd* parent = GetParent())
        WM_TREE_ITEM_PARENT_SET.Send(parent->GetSafeHwnd(), {childKey, parentKey});
    Invalidate();
    return TRUE;
}

void CTreeMultiColumnCtrl::SetParentKey(int key, int parentKey)
{
    // The vector grows when a parent is first set; keys beyond its end count as top-level, as
    // GetParentItem returns -1 for them.
    if (m_parents.size() <= static_cast<size_t>(key))
        m_parents.resize(static_cast<size_t>(key) + 1, -1);
    m_parents[static_cast<size_t>(key)] = parentKey;
    ++m_parentChanges;
}

int CTreeMultiColumnCtrl::GetParentItem(int key) const
{
    return key >= 0 && static_cast<size_t>(key) < m_parents.size() ? m_parents[static_cast<size_t>(key)] : -1;
}

// Fills path from the outermost ancestor down to the direct parent, without the key itself: for 5
// below 2 below 0 it is {0, 2}, and for a top-level row it is empty.
int CTreeMultiColumnCtrl::GetItemPath(int key, std::vector<int>& path) const
{
    path.clear();
    // Bounded by the number of keys: parents are never their own ancestors.
    for (int parent = GetParentItem(key); parent >= 0 && static_cast<int>(path.size()) < KeyCount();
         parent = GetParentItem(parent))
        path.insert(path.begin(), parent);
    return static_cast<int>(path.size());
}

int CTreeMultiColumnCtrl::GetItemLevel(int key) const
{
    int level = 0;
    for (int parent = GetParentItem(key); parent >= 0 && level < KeyCount(); parent = GetParentItem(parent))
        ++level;
    return level;
}

bool CTreeMultiColumnCtrl::DescendsFrom(int key, int ancestor) const
{
    int steps = 0;
    for (int parent = GetParentItem(key); parent >= 0 && steps < KeyCount(); parent = GetParentItem(parent), ++steps)
        if (parent == ancestor)
            return true;
    return false;
}

BOOL CTreeMultiColumnCtrl::IsItemExpanded(int key) const
{
    return m_expanded.count(key) != 0;
}

BOOL CTreeMultiColumnCtrl::IsItemDeleted(int key) const
{
    return m_deleted.count(key) != 0;
}

// Deleted children do not count, so an item whose children are all deleted loses its box and can
// be deleted itself.
BOOL CTreeMultiColumnCtrl::HasChildItems(int key) const
{
    if (IsItemDeleted(key))
        return FALSE;
    const std::vector<int>* children = ChildrenOf(key);
    if (children == nullptr)
        return FALSE;
    for (int child : *children)
        if (!IsItemDeleted(child))
            return TRUE;
    return FALSE;
}

BOOL CTreeMultiColumnCtrl::IsLastChildItem(int key) const
{
    int parent = GetParentItem(key);
    if (parent >= 0 && IsItemDeleted(parent))
        return TRUE;
    const std::vector<int>* siblings = ChildrenOf(parent);
    if (siblings == nullptr)
        return TRUE;
    // Walks back from the highest sibling key and stops at the key itself. With siblings {3, 5, 8}
    // and 8 deleted, 5 is the last child.
    for (auto later = siblings->rbegin(); later != siblings->rend() && *later > key; ++later)
        if (!IsItemDeleted(*later))
            return FALSE;
    return TRUE;
}

// Starts the enumeration that GetNextChildItem continues. Its position is kept in the control, so
// just one can run at a time; -1 as the parent goes through the top-level rows.
int CTreeMultiColumnCtrl::GetFirstChildItem(int parentKey)
{
    m_nCursorParent = parentKey;
    m_nCursor = -1;
    return GetNextChildItem();
}

int CTreeMultiColumnCtrl::GetNextChildItem()
{
    const std::vector<int>* children = ChildrenOf(m_nCursorParent);
    if (children == nullptr)
        return -1;
    // The cursor holds the last key returned and not a position, so the search for the next higher
    // key still works if children were added or removed in between.
    for (auto next = std::upper_bound(children->begin(), children->end(), m_nCursor); next != children->end(); ++next) {
        if (!IsItemDeleted(*next)) {
            m_nCursor = *next;
            return m_nCursor;
        }
    }
    // Lies above all existing keys, so that further calls go on returning -1.
    m_nCursor = KeyCount();
    return -1;
}

// --- Showing and hiding ------------------------------------------------------------------------------

ListItemRow CTreeMultiColumnCtrl::VisibleRowOf(int key) const
{
    const ShadowRow& shadow = m_shadowRows[static_cast<size_t>(key)];
    ListItemRow row;
    const size_t columns = std::min(shadow.texts.size(), std::max<size_t>(m_columnCount, 1));
    row.texts.assign(shadow.texts.begin(), shadow.texts.begin() + static_cast<std::ptrdiff_t>(columns));
    // The list row carries its key; clicks, selection and drawing find the shadow row through it.
    row.param = key;
    return row;
}

void CTreeMultiColumnCtrl::InsertVisibleRow(int row, int key)
{
    const ShadowRow& shadow = m_shadowRows[static_cast<size_t>(key)];
    int at = CListCtrl::InsertItem(LVIF_TEXT | LVIF_PARAM, row, shadow.texts.empty() ? "" : shadow.texts[0].c_str(), 0,
                                   0, 0, key);
    if (at < 0)
        return;
    // Uses the index the list reports, which is where the row really went.
    m_visibleKeys.insert(m_visibleKeys.begin() + at, key);
    for (size_t column = 1; column < shadow.texts.size() && column < m_columnCount; ++column)
        if (!shadow.texts[column].empty())
            CListCtrl::SetItemText(at, static_cast<int>(column), shadow.texts[column].c_str());
}

// Shows the direct children only; deeper levels stay closed. A row that is not in view itself, has
// no undeleted child or is already open is left alone.
void CTreeMultiColumnCtrl::Expand(int key)
{
    assert(ValidKey(key));
    if (!ValidKey(key) || !HasChildItems(key) || IsItemExpanded(key))
        return;
    int row = FindVisibleRow(key);
    if (row < 0)
        return;
    m_expanded[key] = 1;
    // The children go in below the row as one block.
    std::vector<int> keys;
    std::vector<ListItemRow> rows;
    for (int child : *ChildrenOf(key)) {
        if (IsItemDeleted(child))
            continue;
        keys.push_back(child);
        rows.push_back(VisibleRowOf(child));
    }
    // All children get the same place, the old row behind the parent: for a parent in row 4 with
    // three children this is {5, 5, 5}.
    std::vector<int> before(rows.size(), row + 1);
    if (CListCtrl::InsertItems(before, std::move(rows)))
        m_visibleKeys.insert(m_visibleKeys.begin() + row + 1, keys.begin(), keys.end());
    // The row itself did not change, but its box now has to show a minus.
    RedrawItems(row, row);
}

void CTreeMultiColumnCtrl::Collapse(int key)
{
    assert(ValidKey(key));
    if (!ValidKey(key) || !HasChildItems(key) || !IsItemExpanded(key))
        return;
    m_expanded.erase(key);
    int row = FindVisibleRow(key);
    if (row < 0)
        return;
    // The shown descendants follow the row; they go in one block.
    int end = row + 1;
    // Descendants form one run right below the row, so the first row that is not one ends it. For
    // keys {1, 4, 6, 2} with 4 and 6 below 1, end goes from 1 to 3 and two rows are deleted.
    while (end < static_cast<int>(m_visibleKeys.size())) {
        int next = m_visibleKeys[static_cast<size_t>(end)];
        if (!DescendsFrom(next, key))
            break;
        // Descendants are closed as well, since a later Expand brings back just the direct
        // children and a flag left set would claim rows that are not there.
        m_expanded.erase(next);
        ++end;
    }
    if (end > row + 1 && CListCtrl::DeleteItems(row + 1, end - row - 1))
        m_visibleKeys.erase(m_visibleKeys.begin() + row + 1, m_visibleKeys.begin() + end);
    RedrawItems(row, row);
}

void CTreeMultiColumnCtrl::ExpandBranch(int key)
{
    Expand(key);
    // The children are collected before the recursion, because the nested calls move the shared
    // cursor of GetFirstChildItem and GetNextChildItem.
    std::vector<int> children;
    for (int child = GetFirstChildItem(key); child >= 0; child = GetNextChildItem())
        children.push_back(child);
    for (int child : children)
        ExpandBranch(child);
}

// Expands every key in key order, as Expand on each would: a key is expanded when it is shown by then, so a
// branch opens all the way down when its keys follow their parents. The shown rows are followed as a chain of keys,
// and the rows that open are put into the list in one step.
void CTreeMultiColumnCtrl::ExpandAllItems()
{
    const int keys = GetItemCount();
    constexpr int kEnd = -1;
    std::vector<int> next(static_cast<size_t>(keys), kEnd);
    std::vector<char> shown(static_cast<size_t>(keys), 0);
    std::vector<char> opened(static_cast<size_t>(keys), 0);
    for (size_t row = 0; row < m_visibleKeys.size(); ++row) {
        const int key = m_visibleKeys[row];
        shown[static_cast<size_t>(key)] = 1;
        next[static_cast<size_t>(key)] = row + 1 < m_visibleKeys.size() ? m_visibleKeys[row + 1] : kEnd;
    }
    bool any = false;
    for (int key = 0; key < keys; ++key) {
        if (!shown[static_cast<size_t>(key)] || !HasChildItems(key) || IsItemExpanded(key))
            continue;
        m_expanded[key] = 1;
        any = true;
        int previous = key;
        for (int child : *ChildrenOf(key)) {
            if (IsItemDeleted(child))
                continue;
            // Links the child in behind the previous one: with 0 followed by 3, opening 0 with
            // children 1 and 2 makes the chain 0, 1, 2, 3.
            next[static_cast<size_t>(child)] = next[static_cast<size_t>(previous)];
            next[static_cast<size_t>(previous)] = child;
            shown[static_cast<size_t>(child)] = 1;
            opened[static_cast<size_t>(child)] = 1;
            previous = child;
        }
    }
    if (!any || m_visibleKeys.empty())
        return;
    // The new rows in chain order, each placed in front of the first old row behind it.
    std::vector<int> order;
    std::vector<int> before;
    std::vector<ListItemRow> rows;
    order.reserve(static_cast<size_t>(keys));
    before.reserve(static_cast<size_t>(keys));
    rows.reserve(static_cast<size_t>(keys));
    int oldRow = 0;
    // oldRow counts the old rows passed so far. For old rows {0, 3} and new children 1 and 2 of 0,
    // order becomes {0, 1, 2, 3} and before {1, 1}.
    for (int key = m_visibleKeys.front(); key != kEnd; key = next[static_cast<size_t>(key)]) {
        order.push_back(key);
        if (opened[static_cast<size_t>(key)]) {
            before.push_back(oldRow);
            rows.push_back(VisibleRowOf(key));
        } else {
            ++oldRow;
        }
    }
    if (CListCtrl::InsertItems(before, std::move(rows)))
        m_visibleKeys = std::move(order);
    Invalidate();
}

// Takes a row of the list, not a key, and refuses one that still has undeleted children. The
// shadow row stays and its key is marked, so the other keys keep their meaning.
BOOL CTreeMultiColumnCtrl::DeleteTreeItem(int visibleRow)
{
    if (visibleRow < 0 || visibleRow >= CListCtrl::GetItemCount())
        return FALSE;
    int key = static_cast<int>(CListCtrl::GetItemData(visibleRow));
    if (HasChildItems(key))
        return FALSE;
    DeleteVisibleRow(visibleRow);
    m_deleted[key] = 1;
    // The row above may lose its box or its line downwards, so it is redrawn; for row 0 the index
    // is held at 0.
    int above = std::max(0, visibleRow - 1);
    RedrawItems(above, above);
    return TRUE;
}

int CTreeMultiColumnCtrl::SetTreeColumn(int column)
{
    assert(column >= 0 && column < GetColumnCount());
    int previous = m_nTreeColumn;
    if (column >= 0 && column < GetColumnCount())
        m_nTreeColumn = column;
    Invalidate();
    return previous;
}

void CTreeMultiColumnCtrl::AutoSizeColumnsWhenMeasured()
{
    // On TRUE the sizing is left to the callback; otherwise it is done at once below.
    if (MeasureTextsInBackground(kTextsMeasuredInBackground, [this] { AutoSizeColumns(); }))
        return;
    AutoSizeColumns();
}

void CTreeMultiColumnCtrl::AutoSizeColumns()
{
    int extra = m_expanded.empty() ? 14 : 32;
    for (int column = 0; column < GetColumnCount(); ++column) {
        SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);
        // Adds to the width just measured, so the automatic sizing has to come first: at a
        // measured 80, column 0 ends at 200 and another column at 94, or at 112 while something is
        // expanded.
        SetColumnWidth(column, GetColumnWidth(column) + (column == 0 ? 120 : extra));
    }
}

// --- Mouse and keys ----------------------------------------------------------------------------------

BOOL CTreeMultiColumnCtrl::IsOnExpandBox(CPoint point)
{
    int column = -1;
    int row = HitTestCell(point.x, point.y, &column);
    if (row < 0 || column != m_nTreeColumn)
        return FALSE;
    int key = static_cast<int>(CListCtrl::GetItemData(row));
    CRect cell;
    if (!HasChildItems(key) || !GetCellRect(row, column, &cell))
        return FALSE;
    // Has to follow the geometry of DrawSubItem, 20 pixels a level. At level 2 in a cell starting
    // at 0 the box begins at 45, and with the shift of 2 below, x from 47 to 55 counts as a hit.
    int left = cell.left + 20 * GetItemLevel(key) + 5;
    int top = (cell.top + cell.bottom) / 2 - 4;
    CRect box(left, top, left + 9, top + 9);
    return box.PtInRect(CPoint(point.x - 2, point.y));
}

namespace {

// Tells the tree's parent what became of a visible row.
template <class Message> void SendRowToParent(CWnd& tree, const Message& message, int row)
{
    if (CWnd* parent = tree.GetParent())
        message.Send(parent->GetSafeHwnd(), {row});
}

}  // namespace

// A click on the box opens or closes the row, and a click elsewhere in a row is reported as a
// plain click. The row number sent after Expand or Collapse is still right, since both change only
// the rows below it.
void CTreeMultiColumnCtrl::ClickRow(CPoint point)
{
    int column = -1;
    int row = HitTestCell(point.x, point.y, &column);
    if (row < 0)
        return;
    if (!IsOnExpandBox(point)) {
        SendRowToParent(*this, WM_TREE_ITEM_CLICKED, row);
        return;
    }
    int key = static_cast<int>(CListCtrl::GetItemData(row));
    if (IsItemExpanded(key)) {
        Collapse(key);
        SendRowToParent(*this, WM_TREE_ITEM_COLLAPSED, row);
    } else {
        Expand(key);
        SendRowToParent(*this, WM_TREE_ITEM_EXPANDED, row);
    }
}

void CTreeMultiColumnCtrl::OnLButtonDown(UINT flags, CPoint point)
{
    ClickRow(point);
    CTsyslistviewex::OnLButtonDown(flags, point);
}

void CTreeMultiColumnCtrl::OnRButtonDown(UINT, CPoint point)
{
    ClickRow(point);
    SetFocus();
    // Passes the message on to the control's own handling without going through the handler of
    // CTsyslistviewex.
    Default();
}

void CTreeMultiColumnCtrl::OnKeyDown(UINT key, UINT, UINT)
{
    // The selection is read as keys before anything changes, because opening and closing shift the
    // row numbers. If 1 and its child 4 are both selected, collapsing 1 closes 4 too, and the call
    // for 4 returns at once.
    std::vector<int> keys;
    for (int row = GetNextItem(-1, LVNI_SELECTED); row >= 0; row = GetNextItem(row, LVNI_SELECTED))
        keys.push_back(static_cast<int>(CListCtrl::GetItemData(row)));
    for (int selected : keys) {
        if (key == VK_LEFT || key == VK_SUBTRACT)
            Collapse(selected);
        else if (key == VK_RIGHT || key == VK_ADD)
            Expand(selected);
        else if (key == VK_MULTIPLY)
            ExpandBranch(selected);
    }
    // Left and right end here, as the list would otherwise scroll sideways on them.
    if (key == VK_LEFT || key == VK_RIGHT)
        return;
    Default();
}

// --- Drawing -----------------------------------------------------------------------------------------

void CTreeMultiColumnCtrl::DrawSubItem(CDC* dc, CRect& cell, int format, int row, int column)
{
    if (column != m_nTreeColumn) {
        CTsyslistviewex::DrawSubItem(dc, cell, format, row, column);
        return;
    }
    // The saved state brings back the clipping region, which is narrowed next to keep the tree
    // lines inside the cell.
    int saved = dc->SaveDC();
    dc->IntersectClipRect(cell.left, cell.top - 2, cell.right, cell.bottom + 2);
    int key = static_cast<int>(CListCtrl::GetItemData(row));
    std::vector<int> path;
    GetItemPath(key, path);
    int x = cell.left;
    CPen grey(PS_SOLID, 1, RGB(128, 128, 128));
    CPen black(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* oldPen = dc->SelectObject(&grey);
    for (int ancestor : path) {
        // An ancestor with a later sibling needs its line carried through this row; for a last
        // child the column stays blank. After the loop x stands at the row's own level.
        if (!IsLastChildItem(ancestor)) {
            dc->MoveTo(x + 10, cell.top - 1);
            dc->LineTo(x + 10, cell.bottom + 1);
        }
        x += 20;
    }
    int middle = (cell.top + cell.bottom) / 2;
    bool box = HasChildItems(key) != FALSE;
    if (box) {
        CBrush frame(RGB(128, 128, 128));
        CRect square(x + 6, middle - 4, x + 15, middle + 5);
        dc->FrameRect(&square, &frame);
        dc->SelectObject(&black);
        dc->MoveTo(x + 8, middle);
        dc->LineTo(x + 13, middle);
        if (!IsItemExpanded(key)) {
            dc->MoveTo(x + 10, middle - 2);
            dc->LineTo(x + 10, middle + 3);
        }
        dc->SelectObject(&grey);
    }
    if (key != 0) {
        dc->MoveTo(x + 10, cell.top - 1);
        // The line ends at the top edge of the box, or at the middle of the row where there is no
        // box and the horizontal branch starts.
        dc->LineTo(x + 10, box ? middle - 4 : middle);
    }
    if (!IsLastChildItem(key)) {
        dc->MoveTo(x + 10, box ? middle + 4 : middle);
        dc->LineTo(x + 10, cell.bottom + 1);
    }
    dc->MoveTo(box ? x + 14 : x + 10, middle);
    dc->LineTo(x + 20, middle);
    // The grey pen must be out of the device context before it is destroyed at the end of the
    // method.
    dc->SelectObject(oldPen);
    dc->RestoreDC(saved);
    // The text starts behind the branch: at level 2 in a cell from 0, x is 40 and the text begins
    // at 62. The cell is passed by reference, so the caller sees the new left edge too.
    cell.left = x + 22;
    CTsyslistviewex::DrawSubItem(dc, cell, format, row, column);
}

// --- Filling from text -------------------------------------------------------------------------------

void CTreeMultiColumnCtrl::FillFromText(const std::string& text)
{
    // The filler works on this control directly and lives just for this call.
    STFillTreeMultiColumn filler(*this, text);
    filler.Fill();
}
