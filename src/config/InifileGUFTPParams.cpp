/*
 * Describes the gateway units' user name and password as two field entries plus a dialog template,
 * and leaves loading, checking and collecting to CInifileFtpPage. The control ids tie the parts
 * together: the same id must stand in the field list, the template and the message map.
 */
#include "config/InifileGUFTPParams.h"

#include "platform/DialogTemplate.h"
#include "platform/MessageMap.h"
#include "platform/RuntimeClass.h"

namespace {

std::vector<InifileFtpField> GuFields()
{
    // The last member steers the base class: 0 leaves the user-name edit open for typing, while
    // the button id makes OnInitDialog disable the password edit.
    return {
        {IDC_INIFILE_GU_USER, IniVar::GU_FTP_USERNAME, "GU FTP Parameters", "User Name",
         "GU Settings, GU FTP Parameters, User Name", &ChangeableSettings::guFtpUserName, 0},
        {IDC_INIFILE_GU_PASSWORD, IniVar::GU_FTP_PASSWORD, "GU FTP Parameters", "Password",
         "GU Settings, GU FTP Parameters, Password", &ChangeableSettings::guFtpPassword, IDC_INIFILE_SET_GU_PASSWORD},
    };
}

DialogTemplate GuTemplate()
{
    DialogTemplate page{IDD_INIFILE_GU, "GU Settings", 250, 150, WS_CHILD | WS_CAPTION | DS_CONTROL, {}};
    page.items = {
        dlg::GroupBox("GU FTP Parameters", IDC_STATIC, 7, 7, 236, 52),
        dlg::LText("User Name:", IDC_STATIC, 17, 21, 50, 8),
        dlg::EditText(IDC_INIFILE_GU_USER, 72, 19, 90, 13, ES_AUTOHSCROLL | ES_LOWERCASE | WS_TABSTOP),
        dlg::LText("Password:", IDC_STATIC, 17, 39, 50, 8),
        dlg::EditText(IDC_INIFILE_GU_PASSWORD, 72, 37, 90, 13, ES_AUTOHSCROLL | ES_PASSWORD | WS_TABSTOP),
        dlg::PushButton("Set Password", IDC_INIFILE_SET_GU_PASSWORD, 172, 37, 60, 14),
        dlg::Control(WC_IPADDRESS, IDC_INIFILE_GU_ADDRESS, "", 72, 70, 90, 14, WS_TABSTOP),
        dlg::EditText(IDC_INIFILE_GU_SPARE_EDIT, 72, 90, 90, 13),
        dlg::PushButton("Default", IDC_INIFILE_DEFAULT, 193, 126, 50, 14),
    };
    return page;
}

// Constructed during static initialization, from the template built above.
const DialogTemplateRegistration guTemplate{GuTemplate()};

}  // namespace

IMPLEMENT_DYNCREATE(CInifileGUFTPParams, CInifileFtpPage)

BEGIN_MESSAGE_MAP(CInifileGUFTPParams, CInifileFtpPage)
ON_EN_CHANGE(IDC_INIFILE_GU_USER, OnValueChanged)
ON_EN_CHANGE(IDC_INIFILE_GU_PASSWORD, OnValueChanged)
ON_CONTROL(IPN_FIELDCHANGED, IDC_INIFILE_GU_ADDRESS, OnValueChanged)
ON_BN_CLICKED(IDC_INIFILE_SET_GU_PASSWORD, OnSetPassword)
END_MESSAGE_MAP()

CInifileGUFTPParams::CInifileGUFTPParams() : CInifileFtpPage(IDD_INIFILE_GU, GuFields()) {}

BOOL CInifileGUFTPParams::OnInitDialog()
{
    CInifileFtpPage::OnInitDialog();
    // Neither this control nor the spare edit has an entry in GuFields, so their contents never
    // reach the copies or the record.
    if (CWnd* address = GetDlgItem(IDC_INIFILE_GU_ADDRESS)) {
        address->ShowWindow(SW_HIDE);
        address->EnableWindow(FALSE);
    }
    if (CWnd* spare = GetDlgItem(IDC_INIFILE_GU_SPARE_EDIT))
        spare->ShowWindow(SW_HIDE);
    return TRUE;
}

void CInifileGUFTPParams::OnSetPassword()
{
    // The id must be the controlId of an entry in GuFields; the new password is stored only where
    // they match.
    SetPasswordOf(IDC_INIFILE_GU_PASSWORD);
}
