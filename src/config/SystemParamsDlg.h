// CSystemParamsDlg: the modal "System Parameters" sheet in which the operator views or edits a system-parameters
// record: the holder's (host-order copy) or a gateway unit's own copy inside its configuration record (GU mode). The
// holder builds, shows and destroys it. The sheet builds its pages over parts of the record, shows the talk-path
// page, validates it and saves on OK, and asks the installation's password when a collected page reports protected
// changes. The pages write the record only on OK; Cancel leaves it as it was.
#pragma once

#include "config/KTRNSitesParamDlg.h"
#include "config/SIPTimerInfoDlg.h"
#include "config/SecurityParamDlg.h"
#include "config/SessionParamDlg.h"
#include "database/DBConfigUpdate.h"
#include "database/SystemParamsRecord.h"
#include "platform/MessageMap.h"
#include "platform/PropertySheet.h"

#include <memory>
#include <string>
#include <vector>

constexpr int IDC_SPS_ADVANCED = 1000;
constexpr int IDC_SPS_LOAD_FROM_OMC = 1001;
constexpr int IDC_SPS_CLOSE = 8;

// The sheet's page table, in its order.
enum SystemParamsPageSlot {
    SPS_PAGE_SITES = 0,
    SPS_PAGE_TALK_PATH,
    SPS_PAGE_SECURITY,
    SPS_PAGE_SIP_TIMERS,
    SPS_PAGE_SLOTS
};

class CSystemParamsDlg : public CPropertySheet {
public:
    explicit CSystemParamsDlg(const char* caption = "System Parameters", sSystemParamsRecord* record = nullptr,
                              BOOL guMode = FALSE, const DBConfigUpdate* unitPart = nullptr, BOOL viewOnly = FALSE,
                              CWnd* parent = nullptr, UINT firstPage = 0);

    // Validates the talk-path page, the only page checked; a failure is remembered and shown when the sheet opens.
    BOOL ValidatePages();
    // Hands the record's parts to the pages again (nothing for a null record).
    void UpdatePages(const sSystemParamsRecord* record);

    // The protected-changes step of OK: asks the installation's password for the listed changes. IDOK confirmed
    // (for the rest of this run), IDCANCEL stay open, IDC_PSW_RESTORE the pages restored their protected fields.
    INT_PTR ConfirmProtectedChanges(const std::vector<std::string>& changes);

    CSessionParamDlg& TalkPathPage() { return m_sessionPage; }
    CSIPTimerInfoDlg& SipTimerPage() { return m_sipTimerPage; }
    BOOL IsPasswordConfirmed() const { return m_passwordConfirmed; }
    BOOL IsAdvancedShown() const { return m_advancedShown; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

    void OnClose8();
    void OnLoadDataFromOMC();
    void OnAdvanced();

    DECLARE_MESSAGE_MAP()

private:
    void CreateLoadFromOMCButton(const RECT& reference);
    CWnd* ReferenceButton();
    void ActivateFailingPage();

    // Pages, held as members.
    CSIPTimerInfoDlg m_sipTimerPage;
    CSessionParamDlg m_sessionPage;
    CKTRNSitesParamDlg m_sitesPage;
    CSecurityParamDlg m_securityPage;
    BOOL m_passwordConfirmed = FALSE;
    // Sites, talk path, security, SIP timers, then the failing page.
    CSystemParamsPropPage* m_pageTable[SPS_PAGE_SLOTS] = {};
    CSystemParamsPropPage* m_failingPage = nullptr;
    std::unique_ptr<CWnd> m_loadFromOMCButton;
    CWnd* m_advancedButton = nullptr;  // the sheet has no control 1000: the toggle has no button
    BOOL m_guMode = FALSE;
    BOOL m_advancedShown = FALSE;
    BOOL m_viewOnly = FALSE;
};
