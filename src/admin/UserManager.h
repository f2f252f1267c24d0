// CUserManager: owns the add/modify user dialog and the user directory, and connects them with the OMC's user
// configuration replies that reach the main window.
#pragma once

#include "admin/AddModifyUserDlg.h"
#include "admin/UsersFilterDlg.h"

#include <memory>
#include <string>

class CUserManager {
public:
    CUserManager();
    virtual ~CUserManager();

    void ShowUserDirectory();
    void CloseUserWindows();
    // Runs the add/modify dialog in the mode and sends the record on OK. Nothing while the dialog is open.
    void SendAddModifyUserConfigMsgToOmc(int mode);
    // Stores a received user record for the dialog. With a get-data reply (checkName), only the record of the user
    // the directory asked for is kept; FALSE when it is not that user's.
    BOOL SetUserData(const BYTE* reply, std::size_t length, BOOL checkName = FALSE);
    // Hands a users-list packet to the directory (a copy travels with the message).
    void ForwardUsersList(const BYTE* message, std::size_t length);
    void ModifySelectedUser();
    void RemoveSelectedUser();
    void OnUserRemoved(const std::string& userName, int status);
    void OnUserAddedOrModified(const sUserRecordHead& reply, BOOL modify);
    void ActivateUserDirectory();

    CAddModifyUserDlg& AddModifyDialog() { return *m_addModifyDlg; }
    CUsersFilterDlg& Directory() { return *m_directory; }

private:
    std::unique_ptr<CAddModifyUserDlg> m_addModifyDlg;
    std::unique_ptr<CUsersFilterDlg> m_directory;
};
