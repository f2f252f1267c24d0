/*
 * Keeps a set of cell records in step with the rows of a list control and shows their texts as
 * tooltips. Rows are inserted through the base class and then given records by Attach, while
 * deletion, user values and tooltip texts go through m_records. Once tooltips are enabled, mouse
 * moves are relayed to the tooltip control, which asks for its text by a notification; OnNotify
 * passes that to OnToolTipText, which looks up the cell under the cursor.
 */
#include "controls/TTListCtrl.h"

#include "platform/Diagnostics.h"
#include "platform/WindowMessages.h"

#include <algorithm>
#include <cstring>

BEGIN_MESSAGE_MAP(CTTListCtrl, CListCtrl)
ON_WM_DESTROY()
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

CTTListCtrl::CTTListCtrl() = default;
CTTListCtrl::~CTTListCtrl() = default;

// The callback puts the caller's value into the record of column 0, and only when one was given;
// otherwise the default of 0 stays.
int CTTListCtrl::Attach(int row, bool withParam, LPARAM param)
{
    return m_records.Attach(*this, row, GetColumnCount(), [&](std::vector<sTTListCellData>& records) {
        if (withParam)
            records[0].dwItemData = static_cast<DWORD>(param);
    });
}

int CTTListCtrl::InsertItem(const LVITEM* item)
{
    if (item == nullptr || item->iItem < 0)
        return -1;
    int row = CListCtrl::InsertItem(item);
    return row < 0 ? -1 : Attach(row, (item->mask & LVIF_PARAM) != 0, item->lParam);
}

int CTTListCtrl::InsertItemText(int row, const char* text)
{
    return InsertItemFull(LVIF_TEXT, row, text, 0, 0, 0, 0);
}

int CTTListCtrl::InsertItemImage(int row, const char* text, int image)
{
    return InsertItemFull(LVIF_TEXT | LVIF_IMAGE, row, text, 0, 0, image, 0);
}

int CTTListCtrl::InsertItemFull(UINT mask, int row, const char* text, UINT state, UINT stateMask, int image,
                                LPARAM param)
{
    if (row < 0)
        return -1;
    // The parameter is held back from the base class, which gets 0; the caller's value goes into
    // the row's first record instead.
    int inserted = CListCtrl::InsertItem(mask & ~LVIF_PARAM, row, text, state, stateMask, image, 0);
    return inserted < 0 ? -1 : Attach(inserted, (mask & LVIF_PARAM) != 0, param);
}

BOOL CTTListCtrl::DeleteItem(int row)
{
    return m_records.DeleteItem(*this, row);
}

BOOL CTTListCtrl::DeleteAllItems()
{
    return m_records.DeleteAllItems(*this);
}

void CTTListCtrl::OnDestroy()
{
    // Runs before the base handler, while the list window that m_records works on still exists.
    DeleteAllItems();
    CListCtrl::OnDestroy();
}

int CTTListCtrl::GetColumnCount()
{
    CHeaderCtrl* header = GetHeaderCtrl();
    return header ? header->GetItemCount() : 0;
}

DWORD CTTListCtrl::GetItemData(int row)
{
    return m_records.GetItemData(*this, row);
}

BOOL CTTListCtrl::SetItemData(int row, DWORD value)
{
    return m_records.SetItemData(*this, row, value);
}

BOOL CTTListCtrl::SetItemToolTipText(int row, int column, const char* text)
{
    return m_records.SetToolTipText(*this, row, column, GetColumnCount(), text);
}

std::string CTTListCtrl::GetItemToolTipText(int row, int column)
{
    return m_records.GetToolTipText(*this, row, column, GetColumnCount());
}

void CTTListCtrl::DeleteAllToolTips()
{
    m_records.ClearToolTips();
}

BOOL CTTListCtrl::EnableToolTips(BOOL enable)
{
    // Reduced to a bool first because m_toolTipsEnabled is a BYTE: an enable value of 256 stored
    // directly would read back as FALSE.
    bool wanted = enable != FALSE;
    if (wanted == (m_toolTipsEnabled != FALSE))
        return TRUE;
    if (wanted) {
        // The control is created on the first enabling and then kept; disabling merely deactivates
        // it.
        if (m_toolTip.GetSafeHwnd() == NULL_HWND) {
            RECT client;
            GetClientRect(&client);
            if (!m_toolTip.Create(this, TTS_ALWAYSTIP) ||
                !m_toolTip.AddTool(this, LPSTR_TEXTCALLBACK, &client, static_cast<UINT_PTR>(GetDlgCtrlID()))) {
                ReportDiagnostic("Error creating ToolTip");
                return FALSE;
            }
        }
        m_toolTip.SetMaxTipWidth(0x7FFF);
        m_toolTip.SetDelayTime(TTDT_AUTOPOP, 32767);
        m_toolTip.SetDelayTime(TTDT_INITIAL, 200);
        m_toolTip.SetDelayTime(TTDT_RESHOW, 200);
    }
    m_toolTip.Activate(enable);
    m_toolTipsEnabled = wanted ? TRUE : FALSE;
    return TRUE;
}

BOOL CTTListCtrl::PreTranslateMessage(MSG* msg)
{
    // Mouse moves go to the list's window, so the tooltip control learns of them only by this
    // relay.
    if (msg->message == WM_MOUSEMOVE && msg->hwnd == GetSafeHwnd() && m_toolTip.GetSafeHwnd() != NULL_HWND)
        m_toolTip.RelayEvent(msg);
    return CListCtrl::PreTranslateMessage(msg);
}

// The cell under the pointer is noted on every move, shown tip or not: the tip appears after its delay for the
// cell the pointer rests on, and a later move within that cell must not take it away.
void CTTListCtrl::OnMouseMove(UINT flags, CPoint point)
{
    if (m_toolTip.GetSafeHwnd() != NULL_HWND) {
        int hit = OnToolHitTest(point);
        if (m_toolTip.IsWindowVisible() && (hit == -1 || hit != m_lastHit))
            m_toolTip.Pop();
        // Stored after the comparison above, which needs the previous cell.
        m_lastHit = hit;
    }
    CListCtrl::OnMouseMove(flags, point);
}

// Row 2, column 3 gives 2004. The number is unique only below 1000 columns: row 0, column 1000
// would equal row 1, column 0.
int CTTListCtrl::OnToolHitTest(POINT point)
{
    LVHITTESTINFO hit;
    hit.pt = point;
    int row = SubItemHitTest(&hit);
    if (row < 0 || !(hit.flags & LVHT_ONITEMLABEL))
        return -1;
    return row * 1000 + hit.iSubItem + 1;
}

BOOL CTTListCtrl::OnToolTipText(UINT id, NMHDR* header, LRESULT* result)
{
    if (id == 0)
        return TRUE;
    *result = 0;
    // The request does not name a cell, so the cell is found again from the current cursor
    // position.
    POINT point;
    if (!GetCursorPos(&point))
        return FALSE;
    ScreenToClient(&point);
    LVHITTESTINFO hit;
    hit.pt = point;
    int row = SubItemHitTest(&hit);
    if (row < 0 || !(hit.flags & LVHT_ONITEMLABEL))
        return FALSE;
    std::string text = GetItemToolTipText(row, hit.iSubItem);
    if (text.empty())
        return FALSE;
    // The tooltip control reads the text after this handler has returned, so it must lie in a
    // member buffer, not in the local string. Texts longer than 199 characters are cut to leave
    // room for the terminator.
    size_t length = std::min(text.size(), static_cast<size_t>(kTextBufferLength - 1));
    std::memcpy(m_textBuffer, text.data(), length);
    m_textBuffer[length] = '\0';
    reinterpret_cast<NMTTDISPINFO*>(header)->lpszText = m_textBuffer;
    return FALSE;
}

BOOL CTTListCtrl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header != nullptr && (header->code == TTN_NEEDTEXTA || header->code == TTN_NEEDTEXTW) &&
        header->hwndFrom == m_toolTip.GetSafeHwnd()) {
        OnToolTipText(static_cast<UINT>(header->idFrom), header, result);
        return TRUE;
    }
    return CListCtrl::OnNotify(wParam, lParam, result);
}
