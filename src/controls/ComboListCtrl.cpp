/*
 * A report-style list whose cells are edited in place, with a drop-down in combo columns and an
 * edit field in the others unless they are read-only. A click is mapped to a cell and posted back
 * to the list, and OnOpenEditor then opens the fitting editor over that cell. For a combo the
 * parent window supplies the choices. A finished edit comes back as LVN_ENDLABELEDIT, which
 * OnNotify writes into the cell before telling the parent.
 */
#include "controls/ComboListCtrl.h"

#include "controls/InPlaceCombo.h"
#include "controls/InPlaceEdit.h"
#include "platform/Notifications.h"
#include "platform/WindowMessages.h"

#include <algorithm>

namespace {

// A combo column narrower than this many pixels gets no drop-down.
constexpr int kMinimumComboWidth = 10;
// Upper limit for the room added below the cell, counted in cell heights.
constexpr int kMaximumDropHeights = 11;

}  // namespace

BEGIN_MESSAGE_MAP(CComboListCtrl, CListCtrl)
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_LBUTTONDOWN()
ON_WINDOW_MESSAGE(WM_COMBOLIST_OPEN_EDITOR, OnOpenEditor)
ON_NOTIFY_REFLECT_EX(LVN_BEGINLABELEDIT, OnBeginLabelEdit)
END_MESSAGE_MAP()

CComboListCtrl::CComboListCtrl() = default;

// Both editors are single instances reached through static functions, so they are not members and
// have to be released explicitly.
CComboListCtrl::~CComboListCtrl()
{
    CInPlaceCombo::DeleteInstance();
    CInPlaceEdit::DeleteInstance();
}

// Treats the vector as a set: adding a column twice or removing an absent one changes nothing.
void CComboListCtrl::SetIn(std::vector<int>& columns, int column, bool set)
{
    auto found = std::find(columns.begin(), columns.end(), column);
    if (set && found == columns.end())
        columns.push_back(column);
    else if (!set && found != columns.end())
        columns.erase(found);
}

void CComboListCtrl::SetComboColumn(int column, bool set)
{
    SetIn(m_comboColumns, column, set);
}

void CComboListCtrl::SetReadOnlyColumn(int column, bool set)
{
    SetIn(m_readOnlyColumns, column, set);
}

bool CComboListCtrl::IsComboColumn(int column) const
{
    return std::find(m_comboColumns.begin(), m_comboColumns.end(), column) != m_comboColumns.end();
}

bool CComboListCtrl::IsReadOnlyColumn(int column) const
{
    return std::find(m_readOnlyColumns.begin(), m_readOnlyColumns.end(), column) != m_readOnlyColumns.end();
}

// Affects only combos opened later, since the style is passed on when one is shown.
void CComboListCtrl::EnableComboHScroll(bool enable)
{
    m_comboStyle = enable ? (m_comboStyle | WS_HSCROLL) : (m_comboStyle & ~WS_HSCROLL);
}

void CComboListCtrl::EnableComboVScroll(bool enable)
{
    m_comboStyle = enable ? (m_comboStyle | WS_VSCROLL) : (m_comboStyle & ~WS_VSCROLL);
}

// Works only in report view. Row and column are reliable only when it returns true; on failure the
// row may already have been changed.
bool CComboListCtrl::HitTestCell(POINT point, int& row, int& column)
{
    if ((GetStyle() & LVS_TYPEMASK) != LVS_REPORT)
        return false;
    row = HitTest(point);
    RECT bounds;
    if (row < 0 || !GetItemRect(row, &bounds, LVIR_BOUNDS))
        return false;
    if (point.y < bounds.top || point.y >= bounds.bottom)
        return false;
    CHeaderCtrl* header = GetHeaderCtrl();
    int count = header ? header->GetItemCount() : 0;
    // The bounds move with horizontal scrolling, so left can be negative, and the column edges are
    // added up from there.
    int left = bounds.left;
    for (int c = 0; c < count; ++c) {
        int width = GetColumnWidth(c);
        // Both edges count, so a point exactly on a border goes to the column on its left: with
        // widths 100 and 50 starting at 0, x = 100 is column 0.
        if (point.x >= left && point.x <= left + width) {
            column = c;
            return true;
        }
        left += width;
    }
    return false;
}

void CComboListCtrl::GetCellRect(int column, int row, RECT& rect)
{
    GetItemRect(row, &rect, LVIR_BOUNDS);
    RECT client;
    GetClientRect(&client);
    rect.right = std::min(rect.right, client.right);
    ScrollToCell(column, rect);
}

// Expects the row's bounds in rect and turns them into the cell's, scrolling the list sideways if
// the cell is not fully visible. With columns of 100 and 150, a row starting at 0 and a client
// width of 200, column 1 spans 100 to 250; the list scrolls by 50 and the cell becomes 50 to 200.
void CComboListCtrl::ScrollToCell(int column, RECT& rect)
{
    int offset = 0;
    for (int c = 0; c < column; ++c)
        offset += GetColumnWidth(c);
    int width = GetColumnWidth(column);
    RECT client;
    GetClientRect(&client);
    int x = offset + rect.left;
    int scroll = 0;
    if (x < client.left || x > client.right)
        scroll = x;
    else if (x + width > client.right)
        scroll = x + width - client.right;
    if (scroll != 0)
        Scroll(CSize(scroll, 0));
    rect.left = rect.left - scroll + offset;
    rect.right = rect.left + width;
}

// Returns null when the row cannot be made visible, the column is missing or too narrow, or the
// combo fails to open.
CInPlaceCombo* CComboListCtrl::ShowInPlaceCombo(int row, int column, const std::vector<std::string>& items,
                                                const std::string& currentText, int selection)
{
    if (!EnsureVisible(row, FALSE))
        return nullptr;
    CHeaderCtrl* header = GetHeaderCtrl();
    if (header == nullptr || column >= header->GetItemCount() || GetColumnWidth(column) < kMinimumComboWidth)
        return nullptr;
    RECT rect;
    GetCellRect(column, row, rect);
    int cellHeight = rect.bottom - rect.top;
    // The rectangle must include the dropped list. Three items add 4 cell heights, while 20 items
    // add only 11.
    int heights = std::min(static_cast<int>(items.size()) + 1, kMaximumDropHeights);
    rect.bottom += cellHeight * heights;
    CInPlaceCombo* combo = CInPlaceCombo::GetInstance();
    if (!combo->ShowComboCtrl(m_comboStyle, rect, this, 0, row, column, items, currentText, selection))
        return nullptr;
    return combo;
}

CInPlaceEdit* CComboListCtrl::ShowInPlaceEdit(int row, int column, const std::string& currentText)
{
    RECT rect;
    GetCellRect(column, row, rect);
    CInPlaceEdit* edit = CInPlaceEdit::GetInstance();
    edit->ShowEditCtrl(m_editStyle, rect, this, 0, row, column, m_validChars, currentText);
    edit->LimitText(kEditLimit);
    return edit;
}

void CComboListCtrl::OnLButtonDown(UINT flags, CPoint point)
{
    int row = -1;
    int column = -1;
    // A click outside every cell ends here and does not reach the base class.
    if (!HitTestCell(point, row, column))
        return;
    CListCtrl::OnLButtonDown(flags, point);
    // Shift and Ctrl clicks only change the selection and open no editor.
    if (flags & (MK_SHIFT | MK_CONTROL))
        return;
    // The editor opens once the toolkit has handled the click (selection and focus).
    WM_COMBOLIST_OPEN_EDITOR.Post(GetSafeHwnd(), {row, column});
}

LRESULT CComboListCtrl::OnOpenEditor(const ComboListCell& cell)
{
    int row = cell.wValue;
    int column = cell.lValue;
    // The message was posted, so the list may have changed since the click; the row must still
    // exist and have the focus, and the list must allow label editing.
    if (row < 0 || row >= GetItemCount() || !(GetItemState(row, LVIS_FOCUSED) & LVIS_FOCUSED) ||
        !(GetStyle() & LVS_EDITLABELS))
        return 0;
    std::string text = GetItemText(row, column);
    if (IsComboColumn(column)) {
        std::vector<std::string> items;
        // The parent fills the vector through the pointer while Send runs. Without a parent the
        // list of choices stays empty.
        if (CWnd* parent = GetParent())
            WM_COMBOLIST_GET_ITEMS.Send(parent->GetSafeHwnd(), {column, &items});
        // Opened with no selection, then set to the entry equal to the cell's text. If there is
        // none, FindStringExact gives -1 and nothing is selected.
        if (CInPlaceCombo* combo = ShowInPlaceCombo(row, column, items, text, -1))
            combo->SetCurSel(combo->FindStringExact(-1, text.c_str()));
    } else if (!IsReadOnlyColumn(column)) {
        ShowInPlaceEdit(row, column, text);
    }
    return 0;
}

BOOL CComboListCtrl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header != nullptr && header->code == LVN_ENDLABELEDIT && header->hwndFrom == GetSafeHwnd()) {
        auto* info = reinterpret_cast<NMLVDISPINFO*>(lParam);
        // The cell is updated before the parent is told, so the parent already finds the new text
        // in the list. A null text empties the cell.
        SetItemText(info->item.iItem, info->item.iSubItem, info->item.pszText ? info->item.pszText : "");
        if (CWnd* parent = GetParent())
            WM_COMBOLIST_EDIT_ENDED.Send(parent->GetSafeHwnd(), {GetDlgCtrlID(), info});
        *result = 0;
        return TRUE;
    }
    return CListCtrl::OnNotify(wParam, lParam, result);
}

// A result of 1 tells the list control to cancel the edit, which keeps read-only columns
// unchanged.
BOOL CComboListCtrl::OnBeginLabelEdit(NMHDR* header, LRESULT* result)
{
    auto* info = reinterpret_cast<NMLVDISPINFO*>(header);
    *result = IsReadOnlyColumn(info->item.iSubItem) ? 1 : 0;
    return TRUE;
}

// Takes the focus first, so an in-place editor does not keep it while the cells move beneath it.
// Vertical scrolling does the same.
void CComboListCtrl::OnHScroll(UINT code, UINT pos, CScrollBar* bar)
{
    if (GetFocus() != this)
        SetFocus();
    CListCtrl::OnHScroll(code, pos, bar);
}

void CComboListCtrl::OnVScroll(UINT code, UINT pos, CScrollBar* bar)
{
    if (GetFocus() != this)
        SetFocus();
    CListCtrl::OnVScroll(code, pos, bar);
}
