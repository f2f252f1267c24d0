/*
 * Runs one shared edit box through a cell edit and filters what is typed or pasted into it.
 * ShowEditCtrl stores the cell, the valid characters and the old text before it creates the
 * window, because OnCreate shows that text during creation. Return and Escape only move the focus
 * to the parent; OnKillFocus then sends the result to the list and closes the box.
 */
#include "controls/InPlaceEdit.h"

#include "controls/InPlaceEnd.h"
#include "platform/Clipboard.h"
#include "platform/Notifications.h"
#include "platform/Sound.h"
#include "platform/WindowMessages.h"

#include <memory>

namespace {

std::unique_ptr<CInPlaceEdit>& EditInstance()
{
    static std::unique_ptr<CInPlaceEdit> instance;
    return instance;
}

// WM_CHAR delivers Ctrl with a letter as the letter's place in the alphabet: C is 3, V is 22, X is
// 24.
constexpr UINT kCtrlC = 3;
constexpr UINT kBackspace = 8;
constexpr UINT kCtrlV = 22;
constexpr UINT kCtrlX = 24;

}  // namespace

BEGIN_MESSAGE_MAP(CInPlaceEdit, CEdit)
ON_WM_CREATE()
ON_WM_KILLFOCUS()
ON_WM_CHAR()
ON_MESSAGE(WM_PASTE, OnPaste)
END_MESSAGE_MAP()

CInPlaceEdit::CInPlaceEdit() = default;
CInPlaceEdit::~CInPlaceEdit() = default;

CInPlaceEdit* CInPlaceEdit::GetInstance()
{
    if (!EditInstance())
        EditInstance() = std::make_unique<CInPlaceEdit>();
    return EditInstance().get();
}

void CInPlaceEdit::DeleteInstance()
{
    if (EditInstance() && EditInstance()->GetSafeHwnd() != NULL_HWND)
        EditInstance()->DestroyWindow();
    EditInstance().reset();
}

BOOL CInPlaceEdit::ShowEditCtrl(DWORD style, const RECT& cellRect, CWnd* parentList, UINT id, int row, int column,
                                const std::string& validChars, const std::string& currentText)
{
    m_row = row;
    m_column = column;
    m_validChars = validChars;
    m_textBefore = currentText;
    m_escape = FALSE;
    if (GetSafeHwnd() != NULL_HWND)
        return TRUE;
    return CreateEx(0, WC_EDIT, "", style | WS_CHILD, cellRect, parentList, id);
}

int CInPlaceEdit::OnCreate(CREATESTRUCT* create)
{
    if (CEdit::OnCreate(create) == -1)
        return -1;
    if (CWnd* parent = GetParent())
        SetFont(parent->GetFont());
    ShowWindow(SW_SHOW);
    SetWindowText(m_textBefore);
    SetSel(0, -1);
    SetFocus();
    return 0;
}

void CInPlaceEdit::OnChar(UINT ch, UINT repeat, UINT flags)
{
    // Codes from 0x100 up are refused before the cast to char, which would cut them down to
    // another character: 0x141 would pass as 0x41, the letter A.
    bool valid = m_validChars.empty() || (ch < 0x100 && m_validChars.find(static_cast<char>(ch)) != std::string::npos);
    if (!valid && ch != kCtrlC && ch != kBackspace && ch != kCtrlV && ch != kCtrlX) {
        MessageBeep(MB_ICONWARNING);
        return;
    }
    if (ch == kCtrlV && !PasteAllowed())
        return;
    CEdit::OnChar(ch, repeat, flags);
}

bool CInPlaceEdit::PasteAllowed()
{
    // An empty set means every character is valid: the paste goes ahead unchecked.
    if (m_validChars.empty())
        return true;
    if (!OpenClipboard(GetSafeHwnd()))
        return true;
    std::string text;
    bool allowed = false;
    // One character outside the set refuses the whole paste: with the digits as valid set, "12a"
    // is rejected and not shortened to "12". A clipboard without text is refused too.
    if (IsClipboardFormatAvailable(CF_TEXT) && GetClipboardText(text))
        allowed = text.find_first_not_of(m_validChars) == std::string::npos;
    CloseClipboard();
    return allowed;
}

// A paste can arrive as WM_PASTE without a Ctrl+V character, for example from the edit box's
// context menu, so the check is made here as well as in OnChar.
LRESULT CInPlaceEdit::OnPaste(WPARAM, LPARAM)
{
    if (!PasteAllowed())
        return 0;
    std::string text;
    if (OpenClipboard(GetSafeHwnd())) {
        GetClipboardText(text);
        CloseClipboard();
    }
    ReplaceSel(text.c_str(), TRUE);
    return 0;
}

BOOL CInPlaceEdit::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_ESCAPE || msg->wParam == VK_RETURN)) {
        // Set before SetFocus, since OnKillFocus runs within that call and uses the flag to pick
        // the old text.
        if (msg->wParam == VK_ESCAPE)
            m_escape = TRUE;
        if (CWnd* parent = GetParent())
            parent->SetFocus();
        return TRUE;
    }
    return CEdit::PreTranslateMessage(msg);
}

void CInPlaceEdit::OnKillFocus(CWnd* newWnd)
{
    CEdit::OnKillFocus(newWnd);
    std::string text = m_escape ? m_textBefore : GetWindowText();
    SendEndOfEdit(this, m_row, m_column, text);
    // Posted, so the box is closed only after this handler has returned.
    PostMessage(WM_CLOSE);
}
