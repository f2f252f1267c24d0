/*
 * Runs the settings sheet, with two pages that are present from the start and two more that appear
 * after a password check. Pressing OK reads the pages into their data, gathers changes to the
 * protected fields, validates, asks for confirmation where needed, and sends one combined record
 * to the main window. A failure or refusal at any of these steps leaves the sheet open. The
 * password result is kept for the current opening of the sheet.
 */
#include "config/InifileDlg.h"

#include "comm/OmcMainWindow.h"
#include "config/CheckPswDlg.h"
#include "config/InstallationPasswords.h"
#include "platform/DC.h"
#include "platform/GdiObjects.h"
#include "platform/RuntimeClass.h"
#include "platform/WindowMessages.h"

#include <algorithm>
#include <cstring>

namespace {

// Set at the end of OnInitDialog, so callers get null until the sheet is fully built and again
// once it is destroyed.
CInifileDlg* g_openSettingsSheet = nullptr;

constexpr int kAdvancedButtonWidth = 80;
constexpr int kAdvancedButtonGap = 8;

constexpr const char* kAdvancedShownText = "Advanced <<";
constexpr const char* kAdvancedHiddenText = "Advanced >>";

constexpr const char* kAdvancedPasswordMessage =
    "Modification of the User Name or Password fields requires password verification.\n\n"
    "Changing these fields may prevent the application and/or\n"
    "the VELDRAN Gateway Units from functioning properly.\n\n"
    "If you are not a Pelorin and VELDRAN expert please\n"
    "cancel this operation by using the Cancel button.";

constexpr const char* kConfirmFtpChangesMessage =
    "Are you sure you want to modify the following fields?\n\n"
    "Warning!!!\n"
    "Changing the User Name or Password may prevent the\n"
    "application and/or the VELDRAN Gateway Units \nfrom functioning properly.\n"
    "If you are not a Pelorin and VELDRAN expert please\n"
    "cancel this operation by using the Restore button.";

}  // namespace

CInifileDlg* GetOpenSettingsSheet()
{
    return g_openSettingsSheet;
}

IMPLEMENT_DYNCREATE(CInifileDlg, CPropertySheet)

BEGIN_MESSAGE_MAP(CInifileDlg, CPropertySheet)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_COMMAND(IDC_INIFILE_ADVANCED, OnAdvanced)
END_MESSAGE_MAP()

CInifileDlg::CInifileDlg(const char* caption, CWnd* parent, UINT firstPage) : CPropertySheet(caption, parent, firstPage)
{
    // No Apply button: the settings leave the sheet only through OK.
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
    AddPage(&m_timeoutsPage);
    AddPage(&m_loggerPage);
    m_timeoutsPage.m_psp.dwFlags &= ~PSP_HASHELP;
    m_loggerPage.m_psp.dwFlags &= ~PSP_HASHELP;
}

CInifileDlg::~CInifileDlg()
{
    // The comparison keeps an older sheet from clearing the entry of a newer one.
    if (g_openSettingsSheet == this)
        g_openSettingsSheet = nullptr;
}

int CInifileDlg::OnCreate(CREATESTRUCT* createStruct)
{
    // Asks for a single row of tabs, before the base class handles the creation.
    EnableStackedTabs(FALSE);
    return CPropertySheet::OnCreate(createStruct);
}

void CInifileDlg::OnDestroy()
{
    if (g_openSettingsSheet == this)
        g_openSettingsSheet = nullptr;
    CPropertySheet::OnDestroy();
}

BOOL CInifileDlg::OnInitDialog()
{
    BOOL result = CPropertySheet::OnInitDialog();
    // Each opening of the sheet asks for the password afresh.
    m_passwordVerified = FALSE;
    // Every page gets its window now, the first page ending up active.
    for (int index = GetPageCount() - 1; index >= 0; --index)
        SetActivePage(index);
    CreateAdvancedButton();
    SetWindowText("VELDRAN Korla CT Settings");
    g_openSettingsSheet = this;
    return result;
}

// Right-aligned with the Help button's place, below the button row; the sheet grows to hold it.
void CInifileDlg::CreateAdvancedButton()
{
    // The Help button is the anchor for the placement. Without it no Advanced button is made,
    // which is why the other methods test the pointer before using it.
    CWnd* help = GetDlgItem(IDHELP);
    if (help == nullptr)
        return;
    RECT helpRect{};
    help->GetWindowRect(&helpRect);
    // The window rectangle is in screen coordinates, while a child window is placed in client
    // coordinates.
    ScreenToClient(&helpRect);
    const int height = helpRect.bottom - helpRect.top;
    const int top = helpRect.bottom + kAdvancedButtonGap;
    // As wide as the Help button's place allows for its longer text, and never narrower than its usual width.
    int width = kAdvancedButtonWidth;
    {
        CClientDC dc(help);
        CFont* previous = dc.SelectObject(help->GetFont());
        // The text is measured in the Help button's font, with 16 added as a margin: a text 90
        // wide gives 106, while one 50 wide stays at 80.
        width = std::max(width, static_cast<int>(dc.GetTextExtent(kAdvancedHiddenText).cx) + 16);
        dc.SelectObject(previous);
    }
    // With a Help button ending at 300 across and 200 down, 23 high, and a width of 80, the
    // rectangle runs from 220, 208 to 300, 231.
    RECT rect{helpRect.right - width, top, helpRect.right, top + height};

    RECT sheet{};
    GetWindowRect(&sheet);
    // The sheet grows by the button height plus the gap, 31 in that example, so that the new row
    // is not cut off.
    SetWindowPos(nullptr, 0, 0, sheet.right - sheet.left, sheet.bottom - sheet.top + height + kAdvancedButtonGap,
                 SWP_NOMOVE | SWP_NOZORDER);

    m_advancedButton = std::make_unique<CWnd>();
    m_advancedButton->Create(WC_BUTTON, m_advancedShown ? kAdvancedShownText : kAdvancedHiddenText,
                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, rect, this, IDC_INIFILE_ADVANCED);
    // A control created this way does not take over the dialog font, so it is copied from the OK
    // button.
    if (CWnd* ok = GetDlgItem(IDOK))
        m_advancedButton->SetFont(ok->GetFont());
}

void CInifileDlg::OnAdvanced()
{
    if (m_advancedShown) {
        HideAdvancedPages();
        return;
    }
    if (!VerifyAdvancedPassword())
        return;
    ShowAdvancedPages();
}

void CInifileDlg::HideAdvancedPages()
{
    // The pages keep what was typed into them for the record and for a later showing.
    m_omcPage.ExchangeControls();
    m_guPage.ExchangeControls();
    // Removed only after the exchange, because the controls go away with the page's window.
    RemovePage(&m_omcPage);
    RemovePage(&m_guPage);
    if (m_advancedButton)
        m_advancedButton->SetWindowText(kAdvancedHiddenText);
    m_advancedShown = FALSE;
}

BOOL CInifileDlg::VerifyAdvancedPassword()
{
    if (m_passwordVerified)
        return TRUE;
    // Kept in a local variable so that the pointer handed to the dialog stays valid while it runs.
    const std::string hash =
        CInstallationPasswords::GetPasswordHash(CInstallationPasswords::Password::AdvancedSettings);
    const std::vector<std::string> noChanges;
    CCheckPswDlg dialog(hash.c_str(), &noChanges, kAdvancedPasswordMessage, this);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    m_passwordVerified = TRUE;
    return TRUE;
}

void CInifileDlg::ShowAdvancedPages()
{
    // The help flag is cleared before AddPage, while the page is still being described to the
    // sheet.
    m_omcPage.m_psp.dwFlags &= ~PSP_HASHELP;
    m_guPage.m_psp.dwFlags &= ~PSP_HASHELP;
    AddPage(&m_omcPage);
    AddPage(&m_guPage);
    SetActivePage(&m_omcPage);
    if (m_advancedButton)
        m_advancedButton->SetWindowText(kAdvancedShownText);
    m_advancedShown = TRUE;
}

BOOL CInifileDlg::ExchangePages()
{
    // Evaluation stops at the first page that fails, so the user deals with one problem at a time.
    // The two advanced pages are asked even when they are not on the sheet.
    return m_omcPage.ExchangeControls() && m_guPage.ExchangeControls() && m_timeoutsPage.ExchangeControls() &&
           m_loggerPage.ExchangeControls();
}

BOOL CInifileDlg::ValidatePages()
{
    return m_omcPage.Validate() && m_guPage.Validate() && m_timeoutsPage.Validate() && m_loggerPage.Validate();
}

INT_PTR CInifileDlg::ConfirmFtpChanges(const std::vector<std::string>& changes)
{
    CCheckPswDlg dialog("", &changes, kConfirmFtpChangesMessage, this);
    const INT_PTR result = dialog.DoModal();
    // Restore puts the protected fields of both pages back. The result is not IDOK, so OnOK then
    // returns and the sheet stays open.
    if (result == IDC_PSW_RESTORE) {
        m_omcPage.RestoreProtectedFields();
        m_guPage.RestoreProtectedFields();
    } else if (result == IDOK) {
        m_passwordVerified = TRUE;
    }
    return result;
}

ChangeableSettings CInifileDlg::CollectSettings()
{
    ChangeableSettings record;
    // Cleared first, so a field that no page fills goes out as zero.
    std::memset(&record, 0, sizeof record);
    m_omcPage.FillRecord(record);
    m_guPage.FillRecord(record);
    m_timeoutsPage.FillRecord(record);
    m_loggerPage.FillRecord(record);
    return record;
}

void CInifileDlg::OnOK()
{
    // A value that is not a number keeps the sheet open on its page (the exchange has shown its box).
    if (!ExchangePages())
        return;
    std::vector<std::string> changes;
    // Both calls are made before the results are combined; joining them directly with || would
    // skip the second page's names whenever the first had changes.
    const BOOL omcChanged = m_omcPage.CollectProtectedChanges(changes);
    const BOOL guChanged = m_guPage.CollectProtectedChanges(changes);
    // The flag stays set for later presses of OK. If the list of changes is empty by then, the
    // question is skipped but the settings are still validated and sent.
    if (omcChanged || guChanged)
        m_ftpCredentialsChanged = TRUE;

    // With nothing changed the sheet closes without validating or sending.
    if (m_ftpCredentialsChanged || m_timeoutsPage.IsModified() || m_loggerPage.IsModified()) {
        if (!ValidatePages())
            return;
        // Asked after validation, so the user confirms only values that can be accepted.
        if (m_ftpCredentialsChanged && !changes.empty() && ConfirmFtpChanges(changes) != IDOK)
            return;
        // Sent, not posted: the main window has applied and saved the settings when the call returns.
        ChangeableSettings record = CollectSettings();
        // The message carries the address of a local record, valid only because the send waits for
        // the receiver; a posted message would find it gone.
        SendToMainWindow(WM_CHANGEABLE_SETTINGS, ChangeableSettingsUpdate{&record, TRUE});
    }
    EndDialog(IDOK);
}
