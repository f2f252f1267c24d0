/*
 * Asks the operator to confirm a change to listed fields, with or without a password. The
 * constructor stores a hash, a message and a pointer to the field list; OnInitDialog then shapes
 * the window from them, first the text, then the list, then the password edit, since the last step
 * measures where the first one left the text. OnOK closes only when no hash was given or the typed
 * text matches it, and Restore closes with a code of its own. The field list is not copied, so it
 * has to stay alive until the window is initialised.
 */
#include "config/CheckPswDlg.h"

#include "config/InstallationPasswords.h"
#include "platform/DC.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/GdiObjects.h"
#include "platform/Geometry.h"
#include "platform/MessageMap.h"

#include <algorithm>

namespace {

const DialogTemplateRegistration checkPasswordTemplate{{
    IDD_CHECK_PASSWORD,
    "Enter Password",
    227,
    146,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    {
        dlg::ListBox(IDC_PSW_FIELDS, 7, 45, 211, 50, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP),
        dlg::Control(WC_STATIC, IDC_PSW_ICON, "", 7, 6, 21, 20, SS_ICON),
        dlg::EditText(IDC_PSW_EDIT, 7, 103, 212, 14, ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP),
        dlg::DefPushButton("OK", IDOK, 7, 126, 50, 14),
        dlg::PushButton("Cancel", IDCANCEL, 89, 126, 50, 14),
        dlg::PushButton("Restore", IDC_PSW_RESTORE, 169, 126, 50, 14),
        dlg::LText("", IDC_PSW_TEXT, 7, 5, 212, 35),
    },
}};

constexpr const char* kDefaultText =
    "Modification of the following fields requires password verification.\nPlease enter a correct password or "
    "press \"Restore\" to restore the original values in these fields.";

}  // namespace

BEGIN_MESSAGE_MAP(CCheckPswDlg, CDialog)
ON_BN_CLICKED(IDC_PSW_RESTORE, OnRestore)
END_MESSAGE_MAP()

CCheckPswDlg::CCheckPswDlg(const char* expectedPasswordHash, const std::vector<std::string>* fields,
                           const char* message, CWnd* parent)
    : CDialog(IDD_CHECK_PASSWORD, parent),
      m_expectedPasswordHash(expectedPasswordHash != nullptr ? expectedPasswordHash : ""), m_fields(fields),
      m_message(message != nullptr ? message : "")
{
}

void CCheckPswDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PSW_FIELDS, m_fieldList);
    DDX_Control(pDX, IDC_PSW_EDIT, m_passwordEdit);
    DDX_Text(pDX, IDC_PSW_EDIT, m_enteredPassword);
    DDV_MaxChars(pDX, m_enteredPassword, kMaxPasswordChars);
    DDX_Control(pDX, IDC_PSW_ICON, m_icon);
}

BOOL CCheckPswDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The edit refuses further typing at the same limit that DDV_MaxChars checks when the text is
    // read.
    m_passwordEdit.LimitText(kMaxPasswordChars);
    ShowMessageText();
    if (m_fields != nullptr && !m_fields->empty()) {
        for (const std::string& field : *m_fields)
            m_fieldList.AddString(field);
    } else {
        HideFieldList();
    }
    if (m_expectedPasswordHash.empty())
        HidePasswordEdit();
    return TRUE;
}

CRect CCheckPswDlg::ControlRect(int id) const
{
    CRect rect{};
    // Screen coordinates become client ones, which MoveWindow expects for a child; a missing
    // control gives an empty rectangle.
    if (CWnd* control = GetDlgItem(id)) {
        control->GetWindowRect(&rect);
        ScreenToClient(&rect);
    }
    return rect;
}

void CCheckPswDlg::ShowMessageText()
{
    CWnd* text = GetDlgItem(IDC_PSW_TEXT);
    if (text == nullptr)
        return;
    if (m_message.empty()) {
        text->SetWindowText(kDefaultText);
        return;
    }
    // The icon control takes the icon's size, so the text is placed beside the icon as shown.
    m_icon.SetIcon(LoadStandardIcon(IDI_WARNING));
    const CRect icon = ControlRect(IDC_PSW_ICON);
    const CRect textRect = ControlRect(IDC_PSW_TEXT);
    const int left = icon.right + 8;
    // 55 pixels taller, or as tall as the message's lines need where that is more.
    int height = textRect.Height() + 55;
    {
        CClientDC dc(text);
        CFont* previous = dc.SelectObject(text->GetFont());
        // DT_CALCRECT draws nothing and only sizes needed to the wrapped text. A control 60 high
        // starts at 115; text that needs 130 raises the height to 134.
        CRect needed(0, 0, textRect.right - left, 0);
        dc.DrawText(m_message, &needed, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        dc.SelectObject(previous);
        height = std::max(height, needed.Height() + 4);
    }
    text->MoveWindow(left, textRect.top, textRect.right - left, height);
    text->SetWindowText(m_message);
}

void CCheckPswDlg::HideFieldList()
{
    m_fieldList.EnableWindow(FALSE);
    m_fieldList.ShowWindow(SW_HIDE);
    if (CWnd* restore = GetDlgItem(IDC_PSW_RESTORE)) {
        restore->EnableWindow(FALSE);
        restore->ShowWindow(SW_HIDE);
    }
    // Cancel stands where Restore stood: as far from the right edge as OK is from the left.
    const CRect ok = ControlRect(IDOK);
    RECT client{};
    GetClientRect(&client);
    // With a client width of 400 and OK at 12 and 88 wide, Cancel starts at 400 - 12 - 88 + 2 =
    // 302 and ends at 390.
    if (CWnd* cancel = GetDlgItem(IDCANCEL))
        cancel->MoveWindow(client.right - ok.left - ok.Width() + 2, ok.top, ok.Width(), ok.Height());
}

void CCheckPswDlg::HidePasswordEdit()
{
    m_passwordEdit.EnableWindow(FALSE);
    m_passwordEdit.ShowWindow(SW_HIDE);
    const CRect editRect = ControlRect(IDC_PSW_EDIT);
    const CRect text = ControlRect(IDC_PSW_TEXT);
    // The list takes the size of the hidden edit and goes 8 pixels below the text, wherever
    // ShowMessageText left its bottom edge.
    m_fieldList.MoveWindow(editRect.left, text.bottom + 8, editRect.Width(), editRect.Height());
    SetWindowText("VELDRAN Korla CT Settings");
}

void CCheckPswDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    // An empty hash skips the check, so confirming alone is enough.
    if (!m_expectedPasswordHash.empty() &&
        !CInstallationPasswords::VerifyPassword(m_expectedPasswordHash, m_enteredPassword)) {
        MessageBox("The password is incorrect!", "Invalid Password", MB_ICONERROR | MB_OK);
        // The member is cleared first; UpdateData(FALSE) then empties the edit for another try,
        // and the dialog stays open.
        m_enteredPassword.clear();
        m_passwordEdit.SetFocus();
        UpdateData(FALSE);
        return;
    }
    m_enteredPassword.clear();
    CDialog::OnOK();
}

void CCheckPswDlg::OnRestore()
{
    // DoModal returns this id, so the caller can tell Restore from IDOK and IDCANCEL.
    EndDialog(IDC_PSW_RESTORE);
}
