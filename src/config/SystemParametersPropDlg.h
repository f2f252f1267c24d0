// CSystemParametersPropDlg: the read-only "System Parameters" page of the unit configuration sheet. It shows the
// unit's copy of the system parameters (kept in network order inside the unit record): the peer sites, the
// talk-path codecs, the IKE and IP-Sec settings and the SIP timers. Nothing on it can be edited; every refresh
// reads the copy again.
#pragma once

#include "config/SystemParamsPropPage.h"
#include "database/SystemParamsRecord.h"
#include "platform/Button.h"
#include "platform/ListCtrl.h"

#include <string>

class CPropertySheet;

constexpr UINT IDD_SYSTEM_PARAMS_VIEW = 223;
constexpr int IDC_SPV_ADVANCED = 5020;
constexpr int IDC_SPV_TALKPATHS = 5027;
constexpr int IDC_SPV_IKE = 5028;
constexpr int IDC_SPV_IPSEC = 5029;
constexpr int IDC_SPV_SIP_TIMERS = 5030;
constexpr int IDC_SPV_SITES = 5031;
constexpr int IDC_SPV_TALKPATH_LABEL = 5034;
constexpr int IDC_SPV_IKE_LABEL = 5035;
constexpr int IDC_SPV_IPSEC_LABEL = 5036;
constexpr int IDC_SPV_FIREWALL_GROUP = 5037;
constexpr int IDC_SPV_SIP_TIMERS_LABEL = 5038;
constexpr int IDC_SPV_CREATION_DATE = 5044;
constexpr int IDC_SPV_IPSEC_ENABLED = 5045;
constexpr int IDC_SPV_VERSION_ID = 5047;

class CSystemParametersPropDlg : public CSystemParamsPropPage {
public:
    CSystemParametersPropDlg();

    // The unit's copy (network order), the configuration-sheet mode and the sheet.
    void SetPageData(const sSystemParamsRecord* systemParams, int mode, CPropertySheet* sheet);
    // Hands the copy to the page again and rebuilds the lists when the page window exists; the configuration
    // sheet calls it after the unit's copy was edited.
    void UpdateSysParamsViewPage(const sSystemParamsRecord* systemParams);
    // Rebuilds every list from the copy.
    void RefreshLists();
    // Shows and enables, or hides and disables, the IKE, IP-Sec and SIP-timer lists with their labels.
    void ShowSecurityLists(BOOL show);

    BOOL OnInitDialog() override;
    BOOL Validate() override { return TRUE; }
    BOOL CollectProtectedChanges(std::vector<std::string>&) override { return TRUE; }
    BOOL RestoreProtectedFields() override { return TRUE; }
    void SaveControlsToData() override {}
    void LoadDataToControls() override {}

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnAdvanced();

    DECLARE_MESSAGE_MAP()

private:
    void PrepareList(CListCtrl& list, std::initializer_list<const char*> headings);
    static void FitColumns(CListCtrl& list);
    static void AddRow(CListCtrl& list, std::initializer_list<std::string> cells);
    void FillSitesList();
    void FillTalkPathList();
    void FillIkeList();
    void FillIpSecList();
    void FillSipTimerList();

    CButton m_ipSecEnabled;
    CListCtrl m_sipTimerList;
    CListCtrl m_ipSecList;
    CListCtrl m_ikeList;
    CListCtrl m_talkPathList;
    CListCtrl m_sitesList;
    std::string m_versionId;
    int m_mode = 0;
    const sSystemParamsRecord* m_systemParams = nullptr;
    CPropertySheet* m_sheet = nullptr;
};
