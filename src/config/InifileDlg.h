// CInifileDlg: the modal settings sheet, in which the operator changes the program's own settings that may change
// while it runs: the gateway-unit time-outs and the logger levels and limits, and under "Advanced" (behind the
// installation's Advanced password) the FTP user names and passwords of the OMC servers and the gateway units.
//
// The sheet never writes the settings: on OK it collects every page into one ChangeableSettings record and sends it
// to the main window (WM_CHANGEABLE_SETTINGS, lParam 1), which applies it to the settings table, saves it in the
// user's changeable settings file and hands it to the running parts of the program. Changed FTP values are listed
// for a confirmation first.
#pragma once

#include "comm/ChangeableSettings.h"
#include "config/InifileGUFTPParams.h"
#include "config/InifileLogParams.h"
#include "config/InifilePrimaryOMC.h"
#include "config/InifileTimeouts.h"
#include "platform/MessageMap.h"
#include "platform/PropertySheet.h"

#include <memory>
#include <string>
#include <vector>

constexpr int IDC_INIFILE_ADVANCED = 1000;

class CInifileDlg : public CPropertySheet {
public:
    explicit CInifileDlg(const char* caption = "ACP Settings", CWnd* parent = nullptr, UINT firstPage = 0);
    ~CInifileDlg() override;

    BOOL OnInitDialog() override;

    CInifilePrimaryOMC& OmcPage() { return m_omcPage; }
    CInifileGUFTPParams& GuPage() { return m_guPage; }
    CInifileTimeouts& TimeoutsPage() { return m_timeoutsPage; }
    CInifileLogParams& LoggerPage() { return m_loggerPage; }
    BOOL IsPasswordVerified() const { return m_passwordVerified; }
    BOOL IsAdvancedShown() const { return m_advancedShown; }

    // The pages' values as the record sent on OK.
    ChangeableSettings CollectSettings();

protected:
    int OnCreate(CREATESTRUCT* createStruct);
    void OnOK() override;
    void OnDestroy();
    void OnAdvanced();

    DECLARE_MESSAGE_MAP()

private:
    void CreateAdvancedButton();
    void HideAdvancedPages();
    // Asks the installation's Advanced password unless it was given in this run; FALSE when the operator cancelled.
    BOOL VerifyAdvancedPassword();
    void ShowAdvancedPages();
    // Reads every page's controls; FALSE when one held a value that is not a number.
    BOOL ExchangePages();
    BOOL ValidatePages();
    // Lists the changed FTP fields for a confirmation: IDOK go on, IDCANCEL or IDC_PSW_RESTORE stay open.
    INT_PTR ConfirmFtpChanges(const std::vector<std::string>& changes);

    std::unique_ptr<CWnd> m_advancedButton;
    CInifilePrimaryOMC m_omcPage;
    CInifileGUFTPParams m_guPage;
    CInifileTimeouts m_timeoutsPage;
    CInifileLogParams m_loggerPage;
    BOOL m_passwordVerified = FALSE;
    BOOL m_ftpCredentialsChanged = FALSE;
    BOOL m_advancedShown = FALSE;
};

// The settings sheet that is open; null when none is.
CInifileDlg* GetOpenSettingsSheet();
