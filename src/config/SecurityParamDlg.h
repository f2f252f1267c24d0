// CSecurityParamDlg: the "Security" page of the system-parameters sheet. It chooses whether IP-Sec is enabled
// between the gateway units and the peer sites, and the algorithms of the key exchange (IKE) and of the data
// (IP-Sec) phase, each from its fixed table. It works on copies of the codes and writes the record only on OK or
// SaveControlsToData.
#pragma once

#include "config/SystemParamsPropPage.h"
#include "platform/Button.h"
#include "platform/ComboBox.h"

constexpr UINT IDD_SECURITY_PARAMS = 261;
constexpr int IDC_SEC_IKE_ENCRYPTION = 2125;
constexpr int IDC_SEC_IKE_INTEGRITY = 2132;
constexpr int IDC_SEC_IPSEC_ENCRYPTION = 2134;
constexpr int IDC_SEC_IPSEC_INTEGRITY = 2135;
constexpr int IDC_SEC_PROTOCOL = 2138;
constexpr int IDC_SEC_IPSEC_ENABLED = 5043;

class CSecurityParamDlg : public CSystemParamsPropPage {
public:
    // ikePair: the record's IKE encryption and integrity codes (record + 48); ipSecTriple: the IP-Sec encryption,
    // integrity and protocol codes (record + 50); ipSecEnabled: the IP-Sec enabled byte (record + 53).
    // All null when the sheet has no record.
    CSecurityParamDlg(BYTE* ikePair = nullptr, BYTE* ipSecTriple = nullptr, BYTE* ipSecEnabled = nullptr);

    // Takes the codes again (not the enabled byte, whose choice stays as shown); reloads the controls when the
    // page window exists.
    void UpdateFromRecord(const BYTE* ikePair, const BYTE* ipSecTriple);
    // Reads the combo boxes and the check box into the working copies when the page window exists.
    void CollectControls();
    // Read-only page. Set by the sheet before the page window exists.
    void SetViewOnly(BOOL viewOnly) { m_bViewOnly = viewOnly; }

    BOOL OnInitDialog() override;
    BOOL Validate() override;
    BOOL CollectProtectedChanges(std::vector<std::string>& changes) override;
    BOOL RestoreProtectedFields() override;
    void SaveControlsToData() override;
    void LoadDataToControls() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

private:
    void SelectCode(CComboBox& combo, BYTE code, const IdNameTable* table);
    static void CollectCode(CComboBox& combo, BYTE& code);

    CComboBox m_protocolCombo;
    CComboBox m_ikeIntegrityCombo;
    CComboBox m_ipSecIntegrityCombo;
    CComboBox m_ipSecEncryptionCombo;
    CComboBox m_ikeEncryptionCombo;
    int m_ipSecEnabledCheck = 0;
    BYTE* m_ikePair = nullptr;
    BYTE* m_ipSecTriple = nullptr;
    BYTE* m_ipSecEnabled = nullptr;
    BYTE m_ikeEncryption = 0;
    BYTE m_ikeIntegrity = 0;
    BYTE m_ipSecEncryption = 0;
    BYTE m_ipSecIntegrity = 0;
    BYTE m_protocol = 0;
    BYTE m_ipSecEnabledCopy = 0;
    BOOL m_bViewOnly = FALSE;
};
