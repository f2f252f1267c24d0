/*
 * Edits one system-parameters record through property pages that are members of the sheet. The
 * constructor hands the pages addresses inside the caller's record, and UpdatePages hands over the
 * same parts again. A failure found by ValidatePages before the sheet is shown is kept until
 * OnInitDialog, where the page can be activated and its message displayed. OnOK is the saving
 * path: it collects the active page's input, asks for a password if protected values changed,
 * validates, and only then tells the pages to save.
 */
#include "config/SystemParamsDlg.h"

#include "comm/OmcMainWindow.h"
#include "config/CheckPswDlg.h"
#include "config/InstallationPasswords.h"
#include "config/SystemParams.h"
#include "platform/Messages.h"
#include "platform/RuntimeClass.h"

#include <cstddef>

namespace {

// The constructor and UpdatePages both use these offsets, so a page is refreshed from the same
// bytes it was built over.
constexpr size_t kSipTimersOffset = offsetof(sSystemParamsRecord, sipTimers);
constexpr size_t kMainSiteOffset = offsetof(sSystemParamsRecord, mainSite);

// Forms the address of one encoding member through a pointer to member. A null record gives a null
// pointer, because a sheet built from the constructor's default arguments has no record.
BYTE* PairAt(sSystemParamsRecord* record, BYTE sSystemParamsRecord::*encoding)
{
    return record != nullptr ? &(record->*encoding) : nullptr;
}

// The null test comes before the addition; otherwise a missing record would turn into a small
// non-null address that a page could not tell from a real one.
BYTE* RecordBytesAt(sSystemParamsRecord* record, size_t offset)
{
    return record != nullptr ? reinterpret_cast<BYTE*>(record) + offset : nullptr;
}

}  // namespace

// Dynamic creation calls the constructor without arguments, which works only while each of its
// parameters has a default.
IMPLEMENT_DYNCREATE(CSystemParamsDlg, CPropertySheet)

BEGIN_MESSAGE_MAP(CSystemParamsDlg, CPropertySheet)
ON_COMMAND(IDC_SPS_CLOSE, OnClose8)
ON_BN_CLICKED(IDC_SPS_LOAD_FROM_OMC, OnLoadDataFromOMC)
ON_COMMAND(IDC_SPS_ADVANCED, OnAdvanced)
END_MESSAGE_MAP()

CSystemParamsDlg::CSystemParamsDlg(const char* caption, sSystemParamsRecord* record, BOOL guMode,
                                   const DBConfigUpdate* unitPart, BOOL viewOnly, CWnd* parent, UINT firstPage)
    : CPropertySheet(caption, parent, firstPage), m_sipTimerPage(RecordBytesAt(record, kSipTimersOffset)),
      m_sessionPage(
          PairAt(record, &sSystemParamsRecord::d2dEncoding), PairAt(record, &sSystemParamsRecord::radioEncoding),
          PairAt(record, &sSystemParamsRecord::confEncoding), PairAt(record, &sSystemParamsRecord::pstnEncoding)),
      m_sitesPage(RecordBytesAt(record, kMainSiteOffset), unitPart, record, guMode),
      m_securityPage(PairAt(record, &sSystemParamsRecord::ikeEncryption),
                     PairAt(record, &sSystemParamsRecord::ipSecEncryption),
                     PairAt(record, &sSystemParamsRecord::ipSecEnabled)),
      m_guMode(guMode), m_viewOnly(viewOnly)
{
    // The sites and security pages are held and kept in step with the record but never added; the SIP-timer page is
    // added by the Advanced toggle.
    m_pageTable[SPS_PAGE_SITES] = &m_sitesPage;
    m_pageTable[SPS_PAGE_TALK_PATH] = &m_sessionPage;
    m_pageTable[SPS_PAGE_SECURITY] = &m_securityPage;
    m_pageTable[SPS_PAGE_SIP_TIMERS] = &m_sipTimerPage;
    m_psh.dwFlags &= ~PSH_HASHELP;
    m_sessionPage.m_psp.dwFlags &= ~PSP_HASHELP;
    m_sessionPage.SetViewOnly(viewOnly);
    m_sipTimerPage.SetViewOnly(viewOnly);
    AddPage(&m_sessionPage);
}

BOOL CSystemParamsDlg::ValidatePages()
{
    // The page keeps its own error text, so only the page pointer has to be remembered here for
    // OnInitDialog.
    if (!m_sessionPage.Validate()) {
        m_failingPage = &m_sessionPage;
        return FALSE;
    }
    return TRUE;
}

void CSystemParamsDlg::UpdatePages(const sSystemParamsRecord* record)
{
    if (record == nullptr)
        return;
    const BYTE* bytes = reinterpret_cast<const BYTE*>(record);
    m_sipTimerPage.UpdateFromRecord(bytes + kSipTimersOffset);
    m_sitesPage.UpdateFromRecord(bytes + kMainSiteOffset, record);
    m_sessionPage.UpdateFromRecord(&record->d2dEncoding, &record->radioEncoding, &record->confEncoding,
                                   &record->pstnEncoding);
    // The IP-Sec enabled byte is not handed over again.
    m_securityPage.UpdateFromRecord(&record->ikeEncryption, &record->ipSecEncryption);
}

// Finds the button that the extra row is measured from: Help when it is visible, otherwise Apply.
// The result may be null, and the caller then leaves the size alone and creates no button.
CWnd* CSystemParamsDlg::ReferenceButton()
{
    CWnd* help = GetDlgItem(IDHELP);
    if (help != nullptr && help->IsWindowVisible())
        return help;
    return GetDlgItem(ID_APPLY_NOW);
}

BOOL CSystemParamsDlg::OnInitDialog()
{
    // The base class must run first, since it creates the buttons that are looked up and measured
    // below.
    BOOL result = CPropertySheet::OnInitDialog();

    if (CWnd* reference = ReferenceButton()) {
        RECT button{};
        reference->GetWindowRect(&button);
        // The button's rectangle is converted to client coordinates because the new child is
        // placed with it. The sheet's rectangle stays in screen coordinates, as only its width and
        // height are used.
        ScreenToClient(&button);
        RECT sheet{};
        GetWindowRect(&sheet);
        // Room for one more row of the same height plus a gap of 8: a button 23 high makes the
        // sheet 31 taller. CreateLoadFromOMCButton uses the same gap, so the two values must
        // change together.
        const int grow = (button.bottom - button.top) + 8;
        SetWindowPos(nullptr, 0, 0, sheet.right - sheet.left, sheet.bottom - sheet.top + grow,
                     SWP_NOMOVE | SWP_NOZORDER);
        if (m_guMode)
            CreateLoadFromOMCButton(button);
    }
    // Centring follows the resize, so that the final height is what gets centred.
    CenterWindow();
    if (m_failingPage != nullptr)
        ActivateFailingPage();
    if (m_loadFromOMCButton) {
        // The button exists in GU mode but is never offered.
        m_loadFromOMCButton->ShowWindow(SW_HIDE);
        m_loadFromOMCButton->EnableWindow(FALSE);
    }
    m_passwordConfirmed = FALSE;
    return result;
}

void CSystemParamsDlg::CreateLoadFromOMCButton(const RECT& reference)
{
    constexpr int kWidth = 110;
    // With a reference button whose right edge is 400, the new button spans 202 to 312.
    const int right = reference.right - 88;
    const int top = reference.bottom + 8;
    RECT rect{right - kWidth, top, right, top + (reference.bottom - reference.top)};
    m_loadFromOMCButton = std::make_unique<CWnd>();
    m_loadFromOMCButton->Create(WC_BUTTON, "Load Data from OMC", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                                rect, this, IDC_SPS_LOAD_FROM_OMC);
    // A newly created child window does not take over the dialog font, so it is copied from the OK
    // button.
    if (CWnd* ok = GetDlgItem(IDOK))
        m_loadFromOMCButton->SetFont(ok->GetFont());
}

void CSystemParamsDlg::ActivateFailingPage()
{
    // Activation comes first because the page needs its window before ShowPendingError can find
    // the control and move the focus to it.
    SetActivePage(m_failingPage);
    std::string caption;
    GetWindowText(caption);
    m_failingPage->ShowPendingError(caption.c_str());
}

INT_PTR CSystemParamsDlg::ConfirmProtectedChanges(const std::vector<std::string>& changes)
{
    const std::string hash = CInstallationPasswords::GetPasswordHash(CInstallationPasswords::Password::ProtectedChange);
    CCheckPswDlg dialog(hash.c_str(), &changes, "", this);
    const INT_PTR result = dialog.DoModal();
    // Restoring covers the whole page table, including pages that were not added to the sheet. The
    // password stays unconfirmed in this case, so a later OK with protected changes asks again.
    if (result == IDC_PSW_RESTORE) {
        for (CSystemParamsPropPage* page : m_pageTable)
            if (page != nullptr)
                page->RestoreProtectedFields();
    } else if (result == IDOK) {
        m_passwordConfirmed = TRUE;
    }
    return result;
}

void CSystemParamsDlg::OnOK()
{
    // A view-only sheet also ends with IDOK, so that result alone does not prove that anything was
    // saved.
    if (m_viewOnly) {
        EndDialog(IDOK);
        return;
    }
    // The page on show takes what was typed into it first, as leaving it would; otherwise a page whose OK handler
    // saves its exchanged values (the SIP timers) would lose the edits of the page the operator is on.
    CPropertyPage* active = GetActivePage();
    // A page that refuses to be left keeps the sheet open, before any password is asked for or
    // anything is saved.
    if (active != nullptr && active->GetSafeHwnd() != NULL_HWND && !active->OnKillActive())
        return;
    std::vector<std::string> changes;
    m_sessionPage.CollectProtectedChanges(changes);
    // Only IDCANCEL stops here. After a confirmed password or a restore the code goes on, so
    // restored values pass through the validation and saving below. Once confirmed, the password
    // is not asked for again until the sheet is reopened.
    if (!m_passwordConfirmed && !changes.empty() && ConfirmProtectedChanges(changes) == IDCANCEL)
        return;

    // Validation must stay ahead of the save message, because the pages write to the record as
    // soon as they receive it.
    if (!m_sessionPage.Validate()) {
        SetActivePage(&m_sessionPage);
        std::string caption;
        GetWindowText(caption);
        m_sessionPage.ShowPendingError(caption.c_str());
        return;
    }
    // Every page window saves itself in its own OK handler; a page that never had a window saves from its copy.
    SendMessageToDescendants(WM_COMMAND, IDOK, 0);
    if (m_sessionPage.GetSafeHwnd() == NULL_HWND)
        m_sessionPage.SaveControlsToData();
    EndDialog(IDOK);
}

void CSystemParamsDlg::OnClose8()
{
    EndDialog(IDCANCEL);
}

void CSystemParamsDlg::OnLoadDataFromOMC()
{
    PostToMainWindow(WM_REQUEST_SYSTEM_PARAMS_AGAIN);
}

void CSystemParamsDlg::OnAdvanced()
{
    // The page object is a member, so removing it from the sheet does not destroy it and the next
    // toggle can add it again.
    if (m_advancedShown) {
        RemovePage(&m_sipTimerPage);
        m_sipTimerPage.m_psp.dwFlags &= ~PSP_HASHELP;
        if (m_advancedButton != nullptr)
            m_advancedButton->SetWindowText("Advanced >>");
        m_advancedShown = FALSE;
    } else {
        AddPage(&m_sipTimerPage);
        m_sipTimerPage.m_psp.dwFlags &= ~PSP_HASHELP;
        if (m_advancedButton != nullptr)
            m_advancedButton->SetWindowText("Advanced <<");
        m_advancedShown = TRUE;
    }
    Invalidate();
}
