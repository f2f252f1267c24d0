// The three criterion pages of the user directory: personal details (user name prefix, type, PTT priority),
// location (a territory) and group management (one group). Each resets, validates and writes its criteria into
// the users-filter request.
#pragma once

#include "admin/GroupListManager.h"
#include "admin/UserConfigMessages.h"
#include "controls/ComboListCtrl.h"
#include "controls/TerritoryFilters.h"
#include "platform/ComboBox.h"
#include "platform/Edit.h"
#include "platform/PropertyPage.h"

#include <string>

constexpr UINT IDD_USER_PERSONAL_DETAILS = 313;
constexpr UINT IDD_USER_LOCATION_FILTER = 299;
constexpr UINT IDD_USER_GROUPS_FILTER = 315;
constexpr int IDC_FILTER_TYPE_CHECK = 2178;
constexpr int IDC_FILTER_PTT_CHECK = 2179;
constexpr int IDC_FILTER_PREFIX_CHECK = 2180;
constexpr int IDC_FILTER_PTT = 2061;
constexpr int IDC_FILTER_TYPE = 2075;
constexpr int IDC_FILTER_PREFIX = 4008;
constexpr int IDC_FILTER_TERRITORY_CHECK = 2139;
constexpr int IDC_FILTER_TERRITORY_BOX = 2140;
constexpr int IDC_FILTER_GROUP_CHECK = 2177;
constexpr int IDC_FILTER_GROUP_LIST = 4010;
constexpr int IDC_FILTER_CHOOSE_GROUPS = 4002;

class CUserPersonalDetPage : public CPropertyPage {
public:
    CUserPersonalDetPage();
    BOOL OnInitDialog() override;
    void Reset();
    BOOL Validate();
    void FillRequest(sUsersFilterRequest& request);
    // " [User Login Prefix: ...]" and the other parts of the logged filter line.
    std::string FilterLogText();

    BOOL m_pttFlag = FALSE;
    BOOL m_prefixFlag = FALSE;
    BOOL m_typeFlag = FALSE;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnPttCheck();
    void OnPrefixCheck();
    void OnTypeCheck();
    DECLARE_MESSAGE_MAP()

private:
    void OnComboCheck(BOOL on, CComboBox& combo);

    CComboBox m_pttCombo;
    CComboBox m_typeCombo;
    CEdit m_prefixEdit;
    std::string m_prefix;
};

class CResourceFilter : public CPropertyPage {
public:
    CResourceFilter();
    BOOL OnInitDialog() override;
    void Reset();
    BOOL Validate();
    void FillRequest(sUsersFilterRequest& request);
    std::string FilterLogText();
    BOOL IsFilterOn() const { return m_territoryFlag; }
    // Writes the selection in level form into the 6 bytes at offset 22 of the record.
    void FillLevelFilter(BYTE* record);

    BOOL m_territoryFlag = FALSE;
    CTerritoryFilters& Filter() { return m_filter; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnTerritoryCheck();
    DECLARE_MESSAGE_MAP()

private:
    CTerritoryFilters m_filter;
};

class CUserFilterGroupsPage : public CPropertyPage, public CGroupListManager {
public:
    CUserFilterGroupsPage();
    BOOL OnInitDialog() override;
    void Reset();
    BOOL Validate();
    void FillRequest(sUsersFilterRequest& request);
    std::string FilterLogText();

    BOOL m_groupFlag = FALSE;
    CComboListCtrl& GroupList() { return m_groupList; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnGroupCheck();
    void OnChooseGroups();
    void OnColumnClickList(NMHDR* header, LRESULT* result);
    void OnKeyDownList(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    CComboListCtrl m_groupList;
};
