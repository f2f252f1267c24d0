// CAddModifyUserDlg: the modal "Add / Modify User" dialog: login name, password, personal details, type, PTT
// priority, territory and the groups of one user with a privilege per group. Its owner sets the mode, runs it and
// sends the record it builds; it also shows a record the OMC returned (a user to modify, or a rejected record).
#pragma once

#include "admin/GroupListManager.h"
#include "admin/UserConfigMessages.h"
#include "controls/ChangePasswordDlg.h"
#include "controls/ComboListCtrl.h"
#include "platform/Button.h"
#include "platform/ComboBox.h"
#include "platform/Dialog.h"
#include "platform/Edit.h"

#include <string>

constexpr UINT IDD_ADD_MODIFY_USER = 236;
constexpr int IDC_USER_MOBILE_PHONE = 2058;
constexpr int IDC_USER_OFFICE_PHONE = 2059;
constexpr int IDC_USER_SET_PASSWORD = 2080;
constexpr int IDC_USER_FULL_NAME = 4004;
constexpr int IDC_USER_GROUP_LIST = 4010;
constexpr int IDC_USER_NAME = 4008;
constexpr int IDC_USER_CHOOSE_GROUPS = 4002;
constexpr int IDC_USER_EMAIL_NAME = 2056;
constexpr int IDC_USER_EMAIL_DOMAIN = 2065;
constexpr int IDC_USER_PASSWORD = 2078;
constexpr int IDC_USER_PTT_PRIORITY = 2061;
constexpr int IDC_USER_TYPE = 2075;
constexpr int IDC_USER_REGION = 2071;
constexpr int IDC_USER_AGENCY = 2070;
constexpr int IDC_USER_PSAP = 2073;
constexpr int IDC_USER_COUNTY = 2072;

// Modes of a run.
constexpr int USER_DLG_ADD = 0;
constexpr int USER_DLG_MODIFY = 1;
constexpr int USER_DLG_DETAILS = 3;
constexpr int USER_DLG_ADD_AGAIN = 4;
constexpr int USER_DLG_MODIFY_AGAIN = 5;

class CAddModifyUserDlg : public CDialog, public CGroupListManager {
public:
    explicit CAddModifyUserDlg(CWnd* parent = nullptr);
    ~CAddModifyUserDlg() override;

    void SetDialogMode(int mode) { m_mode = mode; }
    int GetDialogMode() const { return m_mode; }
    void SetParentWindow(CWnd* parent) { m_pParentWnd = parent; }
    // Copies a received record (at most 1079 bytes; the rest of the buffer is zero).
    void SetReceivedRecord(const BYTE* record, std::size_t length);
    // The record of the last OK, ready to send (179 + 45 x group count bytes).
    // The password it held is wiped afterwards.
    void BuildUserRecord(UserRecordBytes& record);
    // Ends the group chooser and the change-password dialog when open, then this dialog.
    void CloseAll();

    BOOL OnInitDialog() override;

    CComboListCtrl& GroupList() { return m_groupList; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;

    void OnChooseGroups();
    void OnSelchangeCounty();
    void OnSelchangeRegion();
    void OnSetPassword();
    void OnGroupColumnClick(NMHDR* header, LRESULT* result);
    void OnGroupKeyDown(NMHDR* header, LRESULT* result);
    LRESULT OnGetComboItems(const ComboListItemsRequest& request);

    DECLARE_MESSAGE_MAP()

private:
    void FillTypeCombo();
    void ApplyMode();
    void PrepareFields();
    void FillFromReceivedRecord();
    void FillTerritoryForNewUser();
    void FillTerritoryFromRecord(const sResourceTerritory& territory);
    void FillPsapsOfSelectedCounty();
    BOOL Validate();
    BOOL Refuse(const char* text, const char* caption, int focusId);
    void ReadOutgoingValues();
    void EnableControl(int id, BOOL enable);

    CEdit m_officePhoneEdit;
    CEdit m_mobilePhoneEdit;
    CButton m_setPasswordButton;
    CEdit m_fullNameEdit;
    CComboListCtrl m_groupList;
    CEdit m_userNameEdit;
    CButton m_okButton;
    CButton m_chooseGroupsButton;
    CEdit m_emailNameEdit;
    CEdit m_emailDomainEdit;
    CEdit m_passwordEdit;
    CComboBox m_pttCombo;
    CComboBox m_typeCombo;
    CComboBox m_regionCombo;
    CComboBox m_agencyCombo;
    CComboBox m_psapCombo;
    CComboBox m_countyCombo;

    std::string m_emailName;
    std::string m_emailDomain;
    std::string m_password;
    std::string m_fullName;
    std::string m_userName;
    std::string m_mobilePhone;
    std::string m_officePhone;

    int m_mode = USER_DLG_ADD;
    BYTE m_receivedRecord[USER_RECORD_MAX_SIZE] = {};
    CChangePasswordDlg m_changePasswordDlg;

    WORD m_regionIdNet = 0;
    WORD m_countyIdNet = 0;
    WORD m_psapIdNet = 0;
    WORD m_agencyIdNet = 0;
    int m_groupCount = 0;
    sUserGroupEntry m_groups[USER_RECORD_MAX_GROUPS] = {};
    BYTE m_pttPriority = 0;
    UserType m_userType = 0;
};
