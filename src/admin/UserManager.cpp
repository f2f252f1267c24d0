/*
 * Holds the two user windows for the life of the manager and passes work between them and the OMC.
 * ShowUserDirectory creates the directory window on first use and afterwards shows the same one
 * again. Modifying a user takes two steps: the directory asks for the user's data, and SetUserData
 * checks the reply against the requested name before storing it for the dialog. Replies about
 * removed, added or modified users change the directory's rows, inform the user and then have the
 * directory refresh its buttons.
 */
#include "admin/UserManager.h"

#include "baselib/log_core.h"
#include "baselib/omc_errors.h"
#include "comm/LoginData.h"
#include "comm/OmcClient.h"
#include "platform/Format.h"
#include "platform/Messages.h"
#include "platform/Prompts.h"
#include "platform/WindowMessages.h"

CUserManager::CUserManager()
    : m_addModifyDlg(std::make_unique<CAddModifyUserDlg>(nullptr)), m_directory(std::make_unique<CUsersFilterDlg>())
{
}

CUserManager::~CUserManager()
{
    // The event is reset and open windows are closed first, while both dialog objects still exist.
    ResetEvent(g_hUserDataEvent);
    m_addModifyDlg->CloseAll();
    if (m_addModifyDlg->GetSafeHwnd() != NULL_HWND)
        m_addModifyDlg->DestroyWindow();
    if (m_directory->GetSafeHwnd() != NULL_HWND)
        m_directory->DestroyWindow();
}

void CUserManager::ShowUserDirectory()
{
    CUsersFilterDlg& directory = *m_directory;
    if (directory.GetSafeHwnd() != NULL_HWND) {
        // A hidden directory comes back empty, while a visible one keeps its criteria and results.
        if (!directory.IsWindowVisible())
            directory.ResetDirectory();
        directory.ShowWindow(SW_RESTORE);
        directory.ShowWindow(SW_SHOW);
        directory.SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        return;
    }
    directory.Create(nullptr, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    directory.ShowWindow(SW_SHOW);
}

void CUserManager::CloseUserWindows()
{
    m_directory->CloseChooser();
    m_addModifyDlg->CloseAll();
}

void CUserManager::SendAddModifyUserConfigMsgToOmc(int mode)
{
    CAddModifyUserDlg& dialog = *m_addModifyDlg;
    // The dialog is modal but messages still arrive while it runs, so a second request can reach
    // this point and is ignored.
    if (dialog.GetSafeHwnd() != NULL_HWND)
        return;
    dialog.SetDialogMode(mode);
    // Only a mode other than add gets the directory as parent, and only if its window exists.
    dialog.SetParentWindow(mode != USER_DLG_ADD && m_directory->GetSafeHwnd() != NULL_HWND ? m_directory.get()
                                                                                           : nullptr);
    if (dialog.DoModal() != IDOK)
        return;
    // The record holds the password, which its destructor wipes when this method returns.
    UserRecordBytes record;
    dialog.BuildUserRecord(record);
    if (SendMsgToOMC(record.bytes.data(), static_cast<int>(record.bytes.size())) != 0)
        log_error("SendAddModifyUserConfigMsgToOmc: couldn't send message to OMC");
}

BOOL CUserManager::SetUserData(const BYTE* reply, std::size_t length, BOOL checkName)
{
    // This check comes first because the code below reads the fixed head without testing the
    // length again.
    if (UserRecordGroupCount(reply, length) < 0)
        return FALSE;
    if (checkName) {
        const auto& head = *reinterpret_cast<const sUserRecordHead*>(reply);
        const std::string& requested = m_directory->RequestedUserName();
        // An empty requested name means that no request is outstanding, so the reply is dropped as
        // well.
        if (requested.empty() || FieldText(head.userName, sizeof head.userName) != requested) {
            log_error("CUserManager::SetUserData: data of user [%s] was not asked for, dropped",
                      FieldText(head.userName, sizeof head.userName).c_str());
            return FALSE;
        }
        // The request is used up: a second reply for the same name no longer matches.
        m_directory->ClearRequestedUserName();
    }
    m_addModifyDlg->SetReceivedRecord(reply, length);
    return TRUE;
}

void CUserManager::ForwardUsersList(const BYTE* message, std::size_t length)
{
    if (m_directory->GetSafeHwnd() == NULL_HWND)
        return;
    // The message is copied because it is handled later, when the caller's buffer may be gone.
    WM_DIRECTORY_USERS_LIST.Post(m_directory->GetSafeHwnd(), std::vector<BYTE>(message, message + length));
}

void CUserManager::ModifySelectedUser()
{
    if (m_directory->GetSafeHwnd() != NULL_HWND)
        m_directory->ModifySelectedUser();
}

void CUserManager::RemoveSelectedUser()
{
    if (m_directory->GetSafeHwnd() != NULL_HWND)
        m_directory->SendRemoveUserConfigMsgToOmc();
}

void CUserManager::OnUserRemoved(const std::string& userName, int status)
{
    HWND owner = m_directory->GetSafeHwnd();
    // A negative status is the OMC's refusal, whatever its version says about carrying one.
    if (status < 0) {
        std::string error = GetOMCErrorString(status);
        std::string text =
            Format("%s \nAn error occured while trying to remove [%s] user", error.c_str(), userName.c_str());
        ::MessageBox(owner, text.c_str(), "Remove user error", MB_OK | MB_ICONERROR);
        return;
    }
    // Without a directory window there is no row to change, but the user is still told, in a box
    // without an owner.
    if (owner != NULL_HWND)
        m_directory->RemoveUserRow(userName);
    std::string text = Format("User [%s] was removed successfully.", userName.c_str());
    ::MessageBox(owner, text.c_str(), "Remove user confirmation", MB_OK | MB_ICONEXCLAMATION);
    ActivateUserDirectory();
}

void CUserManager::OnUserAddedOrModified(const sUserRecordHead& reply, BOOL modify)
{
    HWND owner = m_directory->GetSafeHwnd();
    if (owner != NULL_HWND)
        m_directory->AddOrUpdateUserRow(reply, modify);
    std::string name = FieldText(reply.userName, sizeof reply.userName);
    std::string text = Format("User [%s] was added/modified successfully.", name.c_str());
    ::MessageBox(owner, text.c_str(), "Add/Modify user confirmation", MB_OK | MB_ICONINFORMATION);
    // Runs after the box is closed, so the directory recomputes its buttons for the rows as they
    // now are.
    ActivateUserDirectory();
}

void CUserManager::ActivateUserDirectory()
{
    // Posted rather than sent: OnActivateMessage runs once the current handler has returned to the
    // message loop.
    if (m_directory->GetSafeHwnd() != NULL_HWND)
        m_directory->PostMessage(WM_ACTIVATE, 0, 0);
}
