// CKTRNSitesParamDlg: the sites page of the system-parameters sheet. It edits the peer sites that gateway units
// talk to (the main site, the secondary site and up to 20 regional sites): SIP proxy, firewall with its pre-shared
// key and lifetimes, encryption domain, and the OMC addresses of the main and secondary sites. It works on its own
// copy of the record's site area and writes it back on OK or SaveControlsToData. For a unit's own copy (GU mode
// with one regional site) it marks the unit's active proxy and can ask the unit to make its regional proxy active.
//
// The pre-shared key is shown masked until the operator asks to see it, and it is never logged.
#pragma once

#include "config/SystemParamsPropPage.h"
#include "database/SystemParamsRecord.h"
#include "platform/Button.h"
#include "platform/ComboBox.h"
#include "platform/Edit.h"
#include "platform/IPAddressCtrl.h"

#include <cstddef>
#include <string>

struct DBConfigUpdate;

constexpr UINT IDD_KTRN_SITES = 264;
constexpr int IDC_SITES_CHANGE_NAME = 1026;
constexpr int IDC_SITES_COMBO = 2106;
constexpr int IDC_SITES_SET_REGIONAL_ACTIVE = 2107;
constexpr int IDC_SITES_OMC_IP = 2111;
constexpr int IDC_SITES_SIP_PROXY = 2112;
constexpr int IDC_SITES_KEY = 2121;
constexpr int IDC_SITES_FIREWALL = 2126;
constexpr int IDC_SITES_NETWORK = 2127;
constexpr int IDC_SITES_IKE_LIFETIME = 2128;
constexpr int IDC_SITES_IPSEC_LIFETIME = 2129;
constexpr int IDC_SITES_MASK = 2130;
constexpr int IDC_SITES_VERSION = 5025;
constexpr int IDC_SITES_CREATION_TIME = 5026;
constexpr int IDC_SITES_ENC_DOMAIN = 5144;
constexpr int IDC_SITES_SHOW_KEY = 5146;

// The unit's active proxy, as the unit reports it.
constexpr BYTE ACTIVE_PROXY_REGIONAL = 1;
constexpr BYTE ACTIVE_PROXY_MAIN = 2;
constexpr BYTE ACTIVE_PROXY_SECONDARY = 3;
// Where the unit record carries its active-proxy byte: the first byte after the hardware type, beside the OMC
// and SIP connection modes.
constexpr std::size_t GU_ACTIVE_PROXY_OFFSET = 370;

// Site indexes of the page: 0 main, 1 secondary, 2 + n regional site n.
constexpr int SITE_INDEX_MAIN = 0;
constexpr int SITE_INDEX_SECONDARY = 1;
constexpr int SITE_INDEX_FIRST_REGIONAL = 2;
constexpr int SITE_INDEX_COUNT = 2 + MAX_REGIONAL_SITES;

constexpr DWORD IKE_LIFETIME_MIN = 3600;
constexpr DWORD IPSEC_LIFETIME_MIN = 60;
constexpr DWORD LIFETIME_MAX = 4294967294u;
// What an empty lifetime text reads as: one above the maximum, so the range check refuses it.
constexpr DWORD LIFETIME_EMPTY = 4294967295u;
constexpr int PRESHARED_KEY_MAX_CHARS = 19;
constexpr int SITE_NAME_MAX_CHARS = 19;

#pragma pack(push, 1)
// The record from the main site to its end (record + 58).
struct sSitesArea {
    sOmcSiteBlock mainSite;
    sOmcSiteBlock secondarySite;
    WORD regionalSitesNum;
    BYTE reserved[4];
    sRegionalSite regionalSites[MAX_REGIONAL_SITES];
};
#pragma pack(pop)
static_assert(sizeof(sSitesArea) == 2188);
static_assert(offsetof(sSystemParamsRecord, mainSite) + sizeof(sSitesArea) == SYSTEM_PARAMS_RECORD_SIZE);

// The bytes of a site area that hold count regional sites.
constexpr std::size_t SitesAreaBytes(int regionalCount)
{
    return static_cast<std::size_t>(regionalCount) * REGIONAL_SITE_SIZE + offsetof(sSitesArea, regionalSites);
}

// A lifetime as the page shows it, and its value read back (empty: LIFETIME_EMPTY; else the decimal value modulo
// 2^32).
std::string LifetimeText(DWORD seconds, DWORD minimum, DWORD maximum);
DWORD LifetimeFromText(const std::string& text);

class CKTRNSitesParamDlg : public CSystemParamsPropPage {
public:
    // siteArea: the record from the main site on (record + 58), host order while the sheet is open; null when the
    // sheet has no record. unit: the unit record whose copy this is (GU mode), or null. record: the record, for
    // its version and creation time. guMode: the record is a unit's own copy.
    CKTRNSitesParamDlg(BYTE* siteArea = nullptr, const DBConfigUpdate* unit = nullptr,
                       const sSystemParamsRecord* record = nullptr, BOOL guMode = FALSE);

    // Takes the sites, the version and the creation time again; reloads the controls when the window exists.
    void UpdateFromRecord(const BYTE* siteArea, const sSystemParamsRecord* record);
    // Reads the controls of the selected site into its site in the page's copy.
    BOOL CollectControls();
    void EnableSiteControls(BOOL enable);
    void FillSiteCombo();
    // Read-only page. Set by the sheet before the page window exists.
    void SetViewOnly(BOOL viewOnly) { m_bViewOnly = viewOnly; }

    BOOL OnInitDialog() override;
    void ShowPendingError(const char* title) override;
    BOOL Validate() override;
    BOOL CollectProtectedChanges(std::vector<std::string>& changes) override;
    BOOL RestoreProtectedFields() override;
    void SaveControlsToData() override;
    void LoadDataToControls() override;

    const sSitesArea& GetCopy() const { return m_copy; }
    int GetSelectedSite() const { return m_selectedSite; }
    int GetRegionalCount() const { return m_regionalCount; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnSiteChanged();
    void OnEncryptionDomainClicked();
    void OnSetRegionalProxyActive();
    void OnChangeName();
    void OnShowKey();

    DECLARE_MESSAGE_MAP()

private:
    void BuildRegionalSiteList();
    // Frees a slot for a new regional site; false when every region in the slots is used by a unit.
    bool DropUnusedRegionalSite();
    sRegionalSite& Site(int index);
    std::string SiteTitle(int index);
    std::string SiteEntryText(int index);
    std::string AppendSiteName(const sRegionalSite& site) const;
    void ApplyEncryptionDomainRule();
    void RemoveSelectSiteEntry();
    void WriteBackToRecord();
    BOOL CheckEncryptionDomain(DWORD networkHost, DWORD maskHost, int siteIndex);
    BOOL ValidateSite(int index);

    CIPAddressCtrl m_maskCtrl;
    CIPAddressCtrl m_networkCtrl;
    CIPAddressCtrl m_sipProxyCtrl;
    CIPAddressCtrl m_firewallCtrl;
    CIPAddressCtrl m_omcIpCtrl;
    CComboBox m_siteCombo;
    DWORD m_carriedValues[2] = {};
    std::string m_preSharedKey;
    std::string m_ikeLifetimeText;
    std::string m_ipSecLifetimeText;
    int m_versionId = 0;
    std::string m_creationTime;
    int m_encDomainEnabled = 0;
    BYTE* m_siteArea = nullptr;
    sSitesArea m_copy{};
    int m_selectedSite = -1;
    int m_regionalCount = 0;
    BOOL m_guSingleSite = FALSE;
    BYTE m_activeProxy = 0;
    DWORD m_unitIpNet = 0;
    bool m_selectSitePresent = true;
    DWORD m_savedMasks[SITE_INDEX_COUNT] = {};
    BOOL m_bViewOnly = FALSE;
    CEdit m_keyEdit;
    int m_showKey = 0;
};
