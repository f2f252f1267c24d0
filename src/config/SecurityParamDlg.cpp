/*
 * Shows and edits two IKE codes, three IP-Sec codes and an enable flag, each stored as one byte.
 * The constructor copies the bytes from the caller's blocks into members, LoadDataToControls turns
 * codes into combo rows, and CollectControls turns the chosen rows back into codes. Validate
 * collects the codes and checks them against the algorithm tables, and SaveControlsToData writes
 * the members back through the same pointers. A null pointer marks an absent part, which is not
 * written; an absent code group also has its combos disabled.
 */
#include "config/SecurityParamDlg.h"

#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/RuntimeClass.h"

namespace {

const DialogTemplateRegistration securityTemplate{{
    IDD_SECURITY_PARAMS,
    "Security",
    260,
    170,
    WS_CHILD | WS_CAPTION | DS_CONTROL,
    {
        dlg::AutoCheckBox("IP-Sec Enabled", IDC_SEC_IPSEC_ENABLED, 10, 8, 100, 10),
        dlg::GroupBox("IKE (Phase 1) Properties", IDC_STATIC, 7, 24, 246, 50),
        dlg::LText("Perform key exchange encryption with:", IDC_STATIC, 14, 38, 140, 8),
        dlg::ComboBox(IDC_SEC_IKE_ENCRYPTION, 160, 36, 85, 60),
        dlg::LText("Perform data integrity with:", IDC_STATIC, 14, 56, 140, 8),
        dlg::ComboBox(IDC_SEC_IKE_INTEGRITY, 160, 54, 85, 60),
        dlg::GroupBox("IP-Sec (Phase 2) Properties", IDC_STATIC, 7, 80, 246, 68),
        dlg::LText("Perform IP-Sec data encryption with:", IDC_STATIC, 14, 94, 140, 8),
        dlg::ComboBox(IDC_SEC_IPSEC_ENCRYPTION, 160, 92, 85, 60),
        dlg::LText("Perform data integrity with:", IDC_STATIC, 14, 112, 140, 8),
        dlg::ComboBox(IDC_SEC_IPSEC_INTEGRITY, 160, 110, 85, 60),
        dlg::LText("Security Protocol:", IDC_STATIC, 14, 130, 140, 8),
        dlg::ComboBox(IDC_SEC_PROTOCOL, 160, 128, 85, 60),
    },
}};

}  // namespace

IMPLEMENT_DYNCREATE(CSecurityParamDlg, CSystemParamsPropPage)

CSecurityParamDlg::CSecurityParamDlg(BYTE* ikePair, BYTE* ipSecTriple, BYTE* ipSecEnabled)
    : CSystemParamsPropPage(IDD_SECURITY_PARAMS, 0), m_ikePair(ikePair), m_ipSecTriple(ipSecTriple),
      m_ipSecEnabled(ipSecEnabled)
{
    // The pointers are kept for saving, so the blocks behind them must outlive the page's last
    // save.
    if (m_ikePair != nullptr) {
        m_ikeEncryption = m_ikePair[0];
        m_ikeIntegrity = m_ikePair[1];
        if (m_ipSecTriple != nullptr) {
            m_ipSecEncryption = m_ipSecTriple[0];
            m_ipSecIntegrity = m_ipSecTriple[1];
            m_protocol = m_ipSecTriple[2];
        }
    }
    if (m_ipSecEnabled != nullptr)
        m_ipSecEnabledCopy = *m_ipSecEnabled;
}

// Refreshes the members and, if the window exists, the controls. Saving still goes through the
// constructor's pointers, and the enable flag is not among the arguments, so the reload shows the
// copy already held.
void CSecurityParamDlg::UpdateFromRecord(const BYTE* ikePair, const BYTE* ipSecTriple)
{
    if (ikePair != nullptr) {
        m_ikeEncryption = ikePair[0];
        m_ikeIntegrity = ikePair[1];
        if (ipSecTriple != nullptr) {
            m_ipSecEncryption = ipSecTriple[0];
            m_ipSecIntegrity = ipSecTriple[1];
            m_protocol = ipSecTriple[2];
        }
    }
    if (GetSafeHwnd() != NULL_HWND)
        LoadDataToControls();
}

void CSecurityParamDlg::DoDataExchange(CDataExchange* pDX)
{
    CSystemParamsPropPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SEC_PROTOCOL, m_protocolCombo);
    DDX_Control(pDX, IDC_SEC_IKE_INTEGRITY, m_ikeIntegrityCombo);
    DDX_Control(pDX, IDC_SEC_IPSEC_INTEGRITY, m_ipSecIntegrityCombo);
    DDX_Control(pDX, IDC_SEC_IPSEC_ENCRYPTION, m_ipSecEncryptionCombo);
    DDX_Control(pDX, IDC_SEC_IKE_ENCRYPTION, m_ikeEncryptionCombo);
    DDX_Check(pDX, IDC_SEC_IPSEC_ENABLED, m_ipSecEnabledCheck);
}

BOOL CSecurityParamDlg::OnInitDialog()
{
    CSystemParamsPropPage::OnInitDialog();
    // The lists must be filled before LoadDataToControls runs, because selecting a row in an empty
    // combo box leaves nothing selected.
    if (m_ikePair != nullptr) {
        FillComboFromIdNameTable(m_ikeEncryptionCombo, &IkeEncryptionAlgorithms);
        FillComboFromIdNameTable(m_ikeIntegrityCombo, &IntegrityAlgorithms);
    } else {
        m_ikeEncryptionCombo.EnableWindow(FALSE);
        m_ikeIntegrityCombo.EnableWindow(FALSE);
    }
    if (m_ipSecTriple != nullptr) {
        FillComboFromIdNameTable(m_ipSecEncryptionCombo, &IpsecEncryptionAlgorithms);
        FillComboFromIdNameTable(m_ipSecIntegrityCombo, &IntegrityAlgorithms);
        FillComboFromIdNameTable(m_protocolCombo, &SecurityProtocols);
    } else {
        m_ipSecEncryptionCombo.EnableWindow(FALSE);
        m_ipSecIntegrityCombo.EnableWindow(FALSE);
        m_protocolCombo.EnableWindow(FALSE);
    }
    LoadDataToControls();
    // Comes after the branches above so that it also disables the combos whose data is present.
    if (m_bViewOnly) {
        for (CComboBox* combo : {&m_protocolCombo, &m_ikeIntegrityCombo, &m_ipSecIntegrityCombo,
                                 &m_ipSecEncryptionCombo, &m_ikeEncryptionCombo})
            combo->EnableWindow(FALSE);
        if (CWnd* check = GetDlgItem(IDC_SEC_IPSEC_ENABLED))
            check->EnableWindow(FALSE);
    }
    return TRUE;
}

// The table row is used directly as the combo row, so the list must keep the table's order. A code
// missing from the table clears the selection; CollectCode then reads 0xFF in its place, and
// Validate fails until a row is chosen.
void CSecurityParamDlg::SelectCode(CComboBox& combo, BYTE code, const IdNameTable* table)
{
    const BYTE row = FindIdNameTableRow(code, table);
    combo.SetCurSel(row == ID_NAME_NO_ROW ? -1 : row);
}

void CSecurityParamDlg::LoadDataToControls()
{
    if (m_ikePair != nullptr) {
        SelectCode(m_ikeEncryptionCombo, m_ikeEncryption, &IkeEncryptionAlgorithms);
        SelectCode(m_ikeIntegrityCombo, m_ikeIntegrity, &IntegrityAlgorithms);
    }
    if (m_ipSecTriple != nullptr) {
        SelectCode(m_ipSecEncryptionCombo, m_ipSecEncryption, &IpsecEncryptionAlgorithms);
        SelectCode(m_ipSecIntegrityCombo, m_ipSecIntegrity, &IntegrityAlgorithms);
        SelectCode(m_protocolCombo, m_protocol, &SecurityProtocols);
    }
    m_ipSecEnabledCheck = m_ipSecEnabledCopy;
    UpdateData(FALSE);
}

// Takes the code from the item data and not from the row number, since the two need not be equal:
// if row 2 carries code 5, code becomes 5.
void CSecurityParamDlg::CollectCode(CComboBox& combo, BYTE& code)
{
    const int selection = combo.GetCurSel();
    // No selection gives the combo box's "no item" data, which no table holds, so validation refuses it.
    code = static_cast<BYTE>(selection < 0 ? 0xFF : combo.GetItemData(selection));
}

// The combos are read directly from their windows, but the check box comes from
// m_ipSecEnabledCheck, which is only as recent as the last UpdateData(TRUE); Validate makes that
// call first. Without a window the members keep their present values.
void CSecurityParamDlg::CollectControls()
{
    if (GetSafeHwnd() == NULL_HWND)
        return;
    CollectCode(m_ikeEncryptionCombo, m_ikeEncryption);
    CollectCode(m_ikeIntegrityCombo, m_ikeIntegrity);
    CollectCode(m_ipSecEncryptionCombo, m_ipSecEncryption);
    CollectCode(m_ipSecIntegrityCombo, m_ipSecIntegrity);
    CollectCode(m_protocolCombo, m_protocol);
    m_ipSecEnabledCopy = static_cast<BYTE>(m_ipSecEnabledCheck);
}

BOOL CSecurityParamDlg::Validate()
{
    if (GetSafeHwnd() != NULL_HWND) {
        if (!UpdateData(TRUE)) {
            m_pendingControlId = 0;
            return FALSE;
        }
        CollectControls();
    }
    // The chain stops at the first code that its table does not hold, so one failure is raised at
    // a time. Without a window the codes already in the members are checked.
    return CheckIdInTable(IDC_SEC_IKE_ENCRYPTION, m_ikeEncryption, &IkeEncryptionAlgorithms, nullptr) &&
           CheckIdInTable(IDC_SEC_IKE_INTEGRITY, m_ikeIntegrity, &IntegrityAlgorithms, nullptr) &&
           CheckIdInTable(IDC_SEC_IPSEC_ENCRYPTION, m_ipSecEncryption, &IpsecEncryptionAlgorithms, nullptr) &&
           CheckIdInTable(IDC_SEC_IPSEC_INTEGRITY, m_ipSecIntegrity, &IntegrityAlgorithms, nullptr) &&
           CheckIdInTable(IDC_SEC_PROTOCOL, m_protocol, &SecurityProtocols, nullptr);
}

BOOL CSecurityParamDlg::CollectProtectedChanges(std::vector<std::string>&)
{
    return TRUE;
}

BOOL CSecurityParamDlg::RestoreProtectedFields()
{
    return TRUE;
}

void CSecurityParamDlg::OnOK()
{
    CollectControls();
    SaveControlsToData();
    CSystemParamsPropPage::OnOK();
}

// Writes the members, not the controls, so CollectControls must have run for choices on screen to
// be included. Each part is tested for null by itself, so a missing one does not stop the others.
void CSecurityParamDlg::SaveControlsToData()
{
    if (m_ikePair != nullptr) {
        m_ikePair[0] = m_ikeEncryption;
        m_ikePair[1] = m_ikeIntegrity;
    }
    if (m_ipSecTriple != nullptr) {
        m_ipSecTriple[0] = m_ipSecEncryption;
        m_ipSecTriple[1] = m_ipSecIntegrity;
        m_ipSecTriple[2] = m_protocol;
    }
    if (m_ipSecEnabled != nullptr)
        *m_ipSecEnabled = m_ipSecEnabledCopy;
}
