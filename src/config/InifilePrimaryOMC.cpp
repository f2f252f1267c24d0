/*
 * Sets up the FTP user names and passwords of two servers as four field entries and a template
 * with two equal groups. CInifileFtpPage does the rest: it loads, checks and collects the fields
 * by the list given to its constructor. The handlers here only say which password edit a button
 * belongs to.
 */
#include "config/InifilePrimaryOMC.h"

#include "platform/DialogTemplate.h"
#include "platform/MessageMap.h"
#include "platform/RuntimeClass.h"

namespace {

// Edits in field order: the primary server's, then the secondary server's user name and password.
std::vector<InifileFtpField> OmcFields()
{
    // This order is also the order in which lengths are checked and changes are listed. Each entry
    // must pair its edit, table entry and record member for the same server, as the base class
    // copies between them without further checks.
    return {
        {IDC_INIFILE_PRIMARY_USER, IniVar::PRIMARY_OMC_FTP_USERNAME, "Primary OMC Parameters", "User Name",
         "OMC Settings, Primary OMC FTP Parameters, User Name", &ChangeableSettings::primaryOmcFtpUserName, 0},
        {IDC_INIFILE_PRIMARY_PASSWORD, IniVar::PRIMARY_OMC_FTP_PASSWORD, "Primary OMC Parameters", "Password",
         "OMC Settings, Primary OMC FTP Parameters, Password", &ChangeableSettings::primaryOmcFtpPassword,
         IDC_INIFILE_SET_PRIMARY_PASSWORD},
        {IDC_INIFILE_SECONDARY_USER, IniVar::SECONDARY_OMC_FTP_USERNAME, "Secondary OMC Parameters", "User Name",
         "OMC Settings, Secondary OMC FTP Parameters, User Name", &ChangeableSettings::secondaryOmcFtpUserName, 0},
        {IDC_INIFILE_SECONDARY_PASSWORD, IniVar::SECONDARY_OMC_FTP_PASSWORD, "Secondary OMC Parameters", "Password",
         "OMC Settings, Secondary OMC FTP Parameters, Password", &ChangeableSettings::secondaryOmcFtpPassword,
         IDC_INIFILE_SET_SECONDARY_PASSWORD},
    };
}

// ES_LOWERCASE turns typed capitals into small letters.
constexpr DWORD kUserStyle = ES_AUTOHSCROLL | ES_LOWERCASE | WS_TABSTOP;
// No ES_LOWERCASE here, so passwords keep their capitals.
constexpr DWORD kPasswordStyle = ES_AUTOHSCROLL | ES_PASSWORD | WS_TABSTOP;

// One server's group: user name, password and its "Set Password" button.
void AddServerGroup(DialogTemplate& page, const char* title, int top, int userId, int passwordId, int setId)
{
    // All positions count from top, so both groups look alike: with top 65 the user-name edit is
    // at 77, the password edit at 95, and the box ends at 117.
    page.items.push_back(dlg::GroupBox(title, IDC_STATIC, 7, top, 236, 52));
    page.items.push_back(dlg::LText("User Name:", IDC_STATIC, 17, top + 14, 50, 8));
    page.items.push_back(dlg::EditText(userId, 72, top + 12, 90, 13, kUserStyle));
    page.items.push_back(dlg::LText("Password:", IDC_STATIC, 17, top + 32, 50, 8));
    page.items.push_back(dlg::EditText(passwordId, 72, top + 30, 90, 13, kPasswordStyle));
    page.items.push_back(dlg::PushButton("Set Password", setId, 172, top + 30, 60, 14));
}

DialogTemplate OmcTemplate()
{
    DialogTemplate page{IDD_INIFILE_OMC, "OMC Settings", 250, 150, WS_CHILD | WS_CAPTION | DS_CONTROL, {}};
    AddServerGroup(page, "Primary OMC FTP Parameters", 7, IDC_INIFILE_PRIMARY_USER, IDC_INIFILE_PRIMARY_PASSWORD,
                   IDC_INIFILE_SET_PRIMARY_PASSWORD);
    // The first box runs from 7 to 59, so 65 leaves a gap of 6 units; the second ends above the
    // Default button at 126.
    AddServerGroup(page, "Secondary OMC FTP Parameters", 65, IDC_INIFILE_SECONDARY_USER, IDC_INIFILE_SECONDARY_PASSWORD,
                   IDC_INIFILE_SET_SECONDARY_PASSWORD);
    // This class's message map has no entry for the button; the click is handled by the base class
    // map and resets both servers' fields.
    page.items.push_back(dlg::PushButton("Default", IDC_INIFILE_DEFAULT, 193, 126, 50, 14));
    return page;
}

// Constructed during static initialization, so OmcTemplate must not depend on objects set up
// later.
const DialogTemplateRegistration omcTemplate{OmcTemplate()};

}  // namespace

IMPLEMENT_DYNCREATE(CInifilePrimaryOMC, CInifileFtpPage)

BEGIN_MESSAGE_MAP(CInifilePrimaryOMC, CInifileFtpPage)
ON_EN_CHANGE(IDC_INIFILE_PRIMARY_USER, OnValueChanged)
ON_EN_CHANGE(IDC_INIFILE_PRIMARY_PASSWORD, OnValueChanged)
ON_EN_CHANGE(IDC_INIFILE_SECONDARY_USER, OnValueChanged)
ON_EN_CHANGE(IDC_INIFILE_SECONDARY_PASSWORD, OnValueChanged)
ON_BN_CLICKED(IDC_INIFILE_SET_PRIMARY_PASSWORD, OnSetPrimaryPassword)
ON_BN_CLICKED(IDC_INIFILE_SET_SECONDARY_PASSWORD, OnSetSecondaryPassword)
END_MESSAGE_MAP()

CInifilePrimaryOMC::CInifilePrimaryOMC() : CInifileFtpPage(IDD_INIFILE_OMC, OmcFields()) {}

void CInifilePrimaryOMC::OnSetPrimaryPassword()
{
    // The edit's id, not the button's, selects the copy to replace.
    SetPasswordOf(IDC_INIFILE_PRIMARY_PASSWORD);
}

void CInifilePrimaryOMC::OnSetSecondaryPassword()
{
    // Only the secondary password is replaced; the other three copies keep what their edits hold.
    SetPasswordOf(IDC_INIFILE_SECONDARY_PASSWORD);
}
