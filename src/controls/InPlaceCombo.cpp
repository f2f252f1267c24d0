/*
 * Runs one shared combo box through a cell edit. ShowComboCtrl stores the cell, the items and the
 * text to restore, then creates the window, and OnCreate fills it from those members. Return,
 * Escape and closing the drop-down merely hand the focus to the parent; the loss of focus is what
 * reports the result, in OnKillFocus, so every way of ending passes through there once the focus
 * moves.
 */
#include "controls/InPlaceCombo.h"

#include "controls/InPlaceEnd.h"
#include "platform/Notifications.h"
#include "platform/WindowMessages.h"

#include <memory>

namespace {

std::unique_ptr<CInPlaceCombo>& Instance()
{
    static std::unique_ptr<CInPlaceCombo> instance;
    return instance;
}

}  // namespace

BEGIN_MESSAGE_MAP(CInPlaceCombo, CComboBox)
ON_WM_CREATE()
ON_WM_KILLFOCUS()
ON_WM_CHAR()
ON_CONTROL_REFLECT(CBN_CLOSEUP, OnCloseUp)
END_MESSAGE_MAP()

CInPlaceCombo::CInPlaceCombo() = default;
CInPlaceCombo::~CInPlaceCombo() = default;

CInPlaceCombo* CInPlaceCombo::GetInstance()
{
    if (!Instance())
        Instance() = std::make_unique<CInPlaceCombo>();
    return Instance().get();
}

void CInPlaceCombo::DeleteInstance()
{
    if (Instance() && Instance()->GetSafeHwnd() != NULL_HWND)
        Instance()->DestroyWindow();
    Instance().reset();
}

BOOL CInPlaceCombo::ShowComboCtrl(DWORD style, const RECT& rect, CWnd* parentList, UINT id, int row, int column,
                                  const std::vector<std::string>& items, const std::string& currentText, int selection)
{
    m_row = row;
    m_column = column;
    m_escape = FALSE;
    m_items = items;
    m_rect = rect;
    // The text to restore on Escape is the selected item if the index is in range, otherwise
    // currentText: with two items, index 1 takes the second, while -1 or 2 takes currentText.
    bool named = selection != -1 && selection >= 0 && static_cast<size_t>(selection) < items.size();
    m_textBefore = named ? items[static_cast<size_t>(selection)] : currentText;
    // Creating the window runs OnCreate before CreateEx returns, so m_items must be set by now,
    // and SetCurSel below finds the items already added.
    if (GetSafeHwnd() == NULL_HWND && !CreateEx(0, WC_COMBOBOX, "", style | WS_CHILD, rect, parentList, id))
        return FALSE;
    SetCurSel(selection);
    return TRUE;
}

int CInPlaceCombo::OnCreate(CREATESTRUCT* create)
{
    if (CComboBox::OnCreate(create) == -1)
        return -1;
    if (CWnd* parent = GetParent())
        SetFont(parent->GetFont());
    SetFocus();
    ResetContent();
    for (const std::string& item : m_items)
        AddString(item);
    return 0;
}

void CInPlaceCombo::EndByKey(UINT key)
{
    // The flag must be set before the focus moves, because OnKillFocus runs during SetFocus and
    // reads it to choose the text.
    if (key == VK_ESCAPE)
        m_escape = TRUE;
    if (CWnd* parent = GetParent())
        parent->SetFocus();
}

BOOL CInPlaceCombo::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
        // Handled here as the combo's own characters: a dialog around it never sees them.
        EndByKey(static_cast<UINT>(msg->wParam));
        return TRUE;
    }
    return CComboBox::PreTranslateMessage(msg);
}

void CInPlaceCombo::OnChar(UINT ch, UINT repeat, UINT flags)
{
    if (ch == VK_ESCAPE || ch == VK_RETURN) {
        EndByKey(ch);
        return;
    }
    CComboBox::OnChar(ch, repeat, flags);
}

void CInPlaceCombo::OnCloseUp()
{
    if (CWnd* parent = GetParent())
        parent->SetFocus();
}

void CInPlaceCombo::OnKillFocus(CWnd* newWnd)
{
    CComboBox::OnKillFocus(newWnd);
    std::string text = m_escape ? m_textBefore : GetWindowText();
    SendEndOfEdit(this, m_row, m_column, text);
    // Posted, so that the window closes after this focus handler has returned and not in the
    // middle of it.
    PostMessage(WM_CLOSE);
}
