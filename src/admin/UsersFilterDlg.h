// CUsersFilterDlg: the modeless "User Directory" sheet. Its three pages hold the search criteria; the result list
// on its right shows the users the OMC sends; its buttons add, modify and remove users through the user manager
// and the main window.
#pragma once

#include "admin/AdminMessages.h"
#include "admin/GroupListManager.h"
#include "admin/UsersFilterPages.h"
#include "admin/WaitForUserData.h"
#include "platform/Button.h"
#include "platform/ListCtrl.h"
#include "platform/PropertySheet.h"
#include "platform/Static.h"

#include <memory>
#include <string>

constexpr int IDC_USERS_RESULT_LIST = 2040;
constexpr int IDC_REMOVE_USER = 42948;
constexpr int IDC_MODIFY_USER = 42949;
constexpr int IDC_ADD_USER = 42950;
constexpr int IDC_USERS_CAPTION = 2041;
constexpr int IDC_USERS_STATUS = 2042;
constexpr int IDC_USERS_FRAME = 2043;
// The main-menu command that modifying a user by double click needs.
constexpr UINT ID_MODIFY_USER_COMMAND = 42931;

constexpr const char* USERS_TEXT_ENTER_CRITERIA = "Enter your search criteria to begin.";
constexpr const char* USERS_TEXT_SEARCHING = "Searching...";
constexpr const char* USERS_TEXT_NO_RESULTS = "Search is complete. There are no results to display.";
constexpr const char* USERS_TEXT_NO_REPLY = "No reply from OMC server. There are no results to display.";

class CUsersFilterDlg : public CPropertySheet, public CGroupListManager {
public:
    CUsersFilterDlg();
    ~CUsersFilterDlg() override;

    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;

    void ResetDirectory();
    void AddOrUpdateUserRow(const sUserRecordHead& reply, BOOL modify);
    void RemoveUserRow(const std::string& userName);
    void ModifySelectedUser();
    void SendRemoveUserConfigMsgToOmc();
    void CloseChooser();
    // The user whose data the last get-data request asked for (empty: none outstanding).
    const std::string& RequestedUserName() const { return m_requestedUserName; }
    void ClearRequestedUserName() { m_requestedUserName.clear(); }

    // TRUE when the row's user may be handled by the logged-in user's type.
    static BOOL MayHandleUser(const std::string& targetTypeText);
    void HandleTimerTimeOut();

    CListCtrl& ResultList() { return m_resultList; }
    CUserPersonalDetPage& PersonalPage() { return m_personalPage; }
    WORD ExpectedSequenceNumber() const { return m_expectedSeq; }

protected:
    void OnOK() override;
    void OnCancel() override;
    void OnClose();
    void OnRemoveUser();
    void OnModifyUser();
    void OnAddUser();
    void OnResultColumnClick(NMHDR* header, LRESULT* result);
    void OnResultClick(NMHDR* header, LRESULT* result);
    void OnResultDblClick(NMHDR* header, LRESULT* result);
    void OnResultKeyDown(NMHDR* header, LRESULT* result);
    void OnTimer(UINT_PTR id);
    void OnShowWindow(BOOL show, UINT status);
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnActivateMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnClearSelection(const NoPayload&);
    LRESULT OnGotUsersList(const ReceivedBytes& list);

    DECLARE_MESSAGE_MAP()

private:
    void Search();
    BOOL AnyCriterion() const;
    BOOL ValidatePages();
    void SetEmptyListText(const char* text);
    BOOL IsListTextRow(int row) const;
    void UpdateUserButtons(int row);
    void DisableUserButtons();
    void SetEntryRow(int row, const sUserListEntry& entry);
    void SizeColumns();
    void SetStatusCount();
    void LayOut();
    int SelectedRow() const;
    void EnableButton(int id, BOOL enable);
    template <class Message> void PostToMainWindow(const Message& message);

    CUserPersonalDetPage m_personalPage;
    CResourceFilter m_locationPage;
    CUserFilterGroupsPage m_groupsPage;
    CListCtrl m_resultList;
    std::unique_ptr<CButton> m_removeButton;
    std::unique_ptr<CButton> m_addButton;
    std::unique_ptr<CButton> m_modifyButton;
    std::unique_ptr<CStatic> m_captionStatic;
    std::unique_ptr<CStatic> m_statusStatic;
    std::unique_ptr<CStatic> m_frame;
    int m_buttonWidth = 90;
    int m_buttonHeight = 25;
    WORD m_expectedSeq = 0;
    WORD m_receivedTotal = 0;
    UINT_PTR m_timerId = 0;
    double m_omcVersion = 0;
    int m_pagesWidth = 0;
    std::string m_requestedUserName;
    CUserDataWait m_userDataWait;
};
