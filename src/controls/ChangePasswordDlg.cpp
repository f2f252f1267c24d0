/*
 * Asks for a password twice and accepts it only when both entries agree. OnInitDialog limits
 * typing in the two fields, and OnOK runs the checks in order: not empty, both equal, then the
 * shared text field validator. Each failed check returns without calling the base OnOK, which
 * keeps the dialog open with the focus on the first field.
 */
#include "controls/ChangePasswordDlg.h"

#include "controls/field_validators.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"

namespace {

const DialogTemplateRegistration changePasswordTemplate{{
    IDD_CHANGE_PASSWORD,
    "Change Password",
    185,
    86,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    {
        dlg::LText("New Password:", IDC_STATIC, 8, 14, 86, 8),
        dlg::EditText(IDC_NEW_PASSWORD, 98, 12, 79, 13, ES_PASSWORD | ES_AUTOHSCROLL | WS_TABSTOP),
        dlg::LText("Confirm New Password:", IDC_STATIC, 8, 36, 88, 8, SS_LEFTNOWORDWRAP),
        dlg::EditText(IDC_CONFIRM_PASSWORD, 98, 34, 79, 13, ES_PASSWORD | ES_AUTOHSCROLL | WS_TABSTOP),
        dlg::DefPushButton("OK", IDOK, 38, 62, 50, 14),
        dlg::PushButton("Cancel", IDCANCEL, 97, 62, 50, 14),
    },
}};

// The field's text, cut to the longest password.
std::string ReadPassword(CWnd& dialog, int id)
{
    std::string text;
    dialog.GetDlgItemText(id, text);
    // Enforces the limit again on reading, so the result fits the password fields even if the
    // control held more.
    if (text.size() > static_cast<size_t>(CChangePasswordDlg::kMaxPasswordChars))
        text.resize(CChangePasswordDlg::kMaxPasswordChars);
    return text;
}

}  // namespace

CChangePasswordDlg::CChangePasswordDlg(CWnd* parent) : CDialog(IDD_CHANGE_PASSWORD, parent) {}

void CChangePasswordDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CONFIRM_PASSWORD, m_confirmEdit);
    DDX_Control(pDX, IDC_NEW_PASSWORD, m_newPasswordEdit);
}

BOOL CChangePasswordDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The edit controls are attached during the base call above, so the limits can only be set
    // after it.
    m_newPasswordEdit.LimitText(kMaxPasswordChars);
    m_confirmEdit.LimitText(kMaxPasswordChars);
    return TRUE;
}

void CChangePasswordDlg::OnOK()
{
    std::string password = ReadPassword(*this, IDC_NEW_PASSWORD);
    if (password.empty()) {
        MessageBox("Please fill new password", "Missing details!", MB_ICONEXCLAMATION);
        m_newPasswordEdit.SetFocus();
        return;
    }
    std::string confirmation = ReadPassword(*this, IDC_CONFIRM_PASSWORD);
    if (confirmation != password) {
        MessageBox("The passwords you typed do not match. Type the new password in both text boxes", "Change Password!",
                   MB_ICONEXCLAMATION);
        m_newPasswordEdit.SetFocus();
        return;
    }
    // Set before the last check, so it may hold a refused password while the dialog is still open;
    // it counts only once the dialog has ended with IDOK.
    m_newPassword = password;
    if (!ValidateTextField(this, IDC_NEW_PASSWORD, "Password", FALSE)) {
        m_newPasswordEdit.SetFocus();
        return;
    }
    CDialog::OnOK();
}
