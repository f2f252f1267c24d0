// CGeneralBoardProperties: the "General Properties" page of the unit configuration sheet. It shows and edits who
// and where the unit is (GU id, address, region, county, agency, PSAP and its map position), the WAN jitter
// buffer, Stand Alone, the audio-encryption state and the release name, and opens the Versions and Advanced
// dialogs. It owns the check that the unit's copy of the system parameters is valid. It edits the record in place.
#pragma once

#include "config/SystemParamsPropPage.h"
#include "database/DBConfigUpdate.h"
#include "platform/ComboBox.h"
#include "platform/Edit.h"
#include "platform/IPAddressCtrl.h"
#include "platform/Time.h"

#include <string>

class CAdvancedDlg;
class CConfigDevice;
class CSystemParams;
class CVersionsDlg;

constexpr UINT IDD_GENERAL_BOARD_PROPERTIES = 222;
constexpr int IDC_GEN_WAN_JITTER = 1062;
constexpr int IDC_GEN_IP_ADDRESS = 1113;
constexpr int IDC_GEN_COUNTY = 2009;
constexpr int IDC_GEN_PSAP = 2010;
constexpr int IDC_GEN_REGION = 2012;
constexpr int IDC_GEN_AGENCY = 2013;
constexpr int IDC_GEN_GU_ID = 2033;
constexpr int IDC_GEN_ADVANCED = 2045;
constexpr int IDC_GEN_VERSIONS = 2053;
constexpr int IDC_GEN_ENCRYPTION_VERSION = 5039;
constexpr int IDC_GEN_ENCRYPTED = 5040;
constexpr int IDC_GEN_EXPIRATION = 5042;
constexpr int IDC_GEN_RELEASE_NAME = 5130;
constexpr int IDC_GEN_STAND_ALONE = 5152;

// The jitter buffers' range (ms).
constexpr int kJitterMin = 10;
constexpr int kJitterMax = 600;

class CGeneralBoardProperties : public CSystemParamsPropPage {
public:
    CGeneralBoardProperties();
    ~CGeneralBoardProperties() override;

    // ---- Called by the sheet ----
    void SetPageData(DBConfigUpdate* record, sSystemParamsRecord* systemParams, int mode, WORD presetPsapId,
                     WORD presetCountyId, WORD presetRegionId, CSystemParams* holder, CConfigDevice* sheet);
    void ConvertNetwork2Host();
    void ConvertHost2Network();
    void LoadPageFromRecord();
    void SaveVersionsBlock();
    void RestoreVersionsBlock();
    void CloseChildDialogs();
    void GetSystemParameters();
    // The current system parameters (network order): the holder's file while connected to the OMC, else the
    // system database's record.
    bool GetCurrentSystemParams(sSystemParamsRecord& buffer);
    // 1 when the unit's copy was accepted (shown or checked), 2 without a holder, else the sheet's result.
    int EditSystemParameters(BOOL checkFirst);
    void SetSystemParamsCopy(sSystemParamsRecord* systemParams) { m_systemParams = systemParams; }
    void SetIpAddressControl(DWORD addressHost);
    void MarkModified() { SetModified(TRUE); }
    // The box of an invalid LAN jitter, owned by the window given.
    static void ShowLanJitterBox(CWnd* owner);

    // ---- The page base ----
    void ShowPendingError(const char* title) override;
    BOOL Validate() override;
    BOOL CollectProtectedChanges(std::vector<std::string>&) override { return TRUE; }
    BOOL RestoreProtectedFields() override { return TRUE; }
    void SaveControlsToData() override;
    void LoadDataToControls() override {}
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnSetActive() override;

    bool m_lanJitterError = false;
    bool m_systemParamsUnchecked = false;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnRegionChange();
    void OnCountyChange();
    void OnChanged();
    void OnStandAlone();
    void OnVersions();
    void OnAdvanced();
    void OnWanJitterKillFocus();
    void OnLButtonDblClk(UINT flags, CPoint point);

    DECLARE_MESSAGE_MAP()

private:
    void FillLocationCombos();
    void FillAgency();
    void FillRegion();
    void FillCounty();
    void FillPsap();
    void SelectPsapOfSelection();
    void UpdatePsapLocation(WORD psapIdNet);
    void ShowLanJitterError();
    WORD SelectedId(const CComboBox& combo) const;

    DBConfigUpdate* m_record = nullptr;
    sSystemParamsRecord* m_systemParams = nullptr;
    CEdit m_wanJitterEdit;
    CComboBox m_regionCombo;
    CComboBox m_psapCombo;
    CComboBox m_countyCombo;
    CComboBox m_agencyCombo;
    CIPAddressCtrl m_ipControl;
    std::string m_latitudeText;
    std::string m_longitudeText;
    std::string m_wanJitterText;
    UINT m_guId = 0;
    UINT m_encryptionVersion = 0;
    CTime m_expirationTime;
    int m_encrypted = 0;
    int m_standAlone = 0;
    std::string m_releaseName;
    CConfigDevice* m_sheet = nullptr;
    CAdvancedDlg* m_openAdvanced = nullptr;
    CVersionsDlg* m_openVersions = nullptr;
    WORD m_presetPsapId = 0;
    WORD m_presetCountyId = 0;
    WORD m_presetRegionId = 0;
    int m_mode = 0;
    CSystemParams* m_holder = nullptr;
    sVersionsBlock m_savedVersions{};
    BYTE m_savedHardwareType = 0;
    int m_storedRegionIndex = -1;
};
