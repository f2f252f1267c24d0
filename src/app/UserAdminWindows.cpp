#include "app/UserAdminWindows.h"

#include "admin/GroupManagement.h"
#include "admin/UserManager.h"
#include "app/MesManager.h"
#include "app/SystemReportsFree.h"
#include "database/ByteOrder.h"
#include "database/RoutingTblIterator.h"
#include "platform/Messages.h"
#include "platform/Prompts.h"

#include <algorithm>
#include <vector>

namespace {

const BYTE* Reply(WPARAM wParam)
{
    return reinterpret_cast<const BYTE*>(wParam);
}

// The OMC link checked the record against its group count before sending it on.
std::size_t UserRecordLength(const BYTE* record)
{
    int groups = UserRecordGroupCount(record, USER_RECORD_MAX_SIZE);
    return sizeof(sUserRecordHead) + static_cast<std::size_t>(std::max(groups, 0)) * sizeof(sUserGroupEntry);
}

// A copy of a sent reply, then the OMC link's task is released: what follows may show boxes and dialogs.
std::vector<BYTE> TakeReply(WPARAM wParam, std::size_t length)
{
    const BYTE* reply = Reply(wParam);
    std::vector<BYTE> copy(reply, reply + length);
    if (InSendMessage())
        ReplyMessage(0);
    return copy;
}

}  // namespace

CUserAdminWindows::CUserAdminWindows(CWnd* mainWindow)
    : m_userManager(std::make_unique<CUserManager>()), m_groupManagement(std::make_unique<CGroupManagement>()),
      m_mesManager(std::make_unique<CMesManager>(mainWindow)), m_systemReports(std::make_unique<CSystemReportsFree>())
{
}

CUserAdminWindows::~CUserAdminWindows() = default;

void CUserAdminWindows::CloseAll()
{
    m_userManager->CloseUserWindows();
    m_groupManagement->CloseDialog();
    m_mesManager->CloseAllConversations();
    if (m_systemReports->GetSafeHwnd() != NULL_HWND)
        m_systemReports->ShowWindow(SW_HIDE);
}

void CUserAdminWindows::OnStartConversation()
{
    m_mesManager->StartConversation();
}

void CUserAdminWindows::OnBroadcast()
{
    m_mesManager->OpenBroadcastWindow();
}

void CUserAdminWindows::OnShowConversation(UINT commandId)
{
    m_mesManager->ShowConversationByMenuId(commandId);
}

void CUserAdminWindows::OnSystemReports()
{
    if (m_systemReports->GetSafeHwnd() == NULL_HWND && !m_systemReports->Create())
        return;
    m_systemReports->ShowWindow(SW_SHOW);
}

LRESULT CUserAdminWindows::OnSystemReportReply(WPARAM wParam, LPARAM lParam)
{
    m_systemReports->PrintReport(Reply(wParam), static_cast<std::size_t>(lParam));
    m_mesManager->OnUsersReport(wParam, lParam);
    return 1;
}

LRESULT CUserAdminWindows::OnMessengerMessage(WPARAM wParam, LPARAM lParam)
{
    m_mesManager->HandleMessage(Reply(wParam), static_cast<std::size_t>(lParam));
    return 0;
}

LRESULT CUserAdminWindows::OnConversationClosed(WPARAM wParam, LPARAM lParam)
{
    return m_mesManager->OnConversationClosed(wParam, lParam);
}

void CUserAdminWindows::OnUserDirectory()
{
    m_userManager->ShowUserDirectory();
}

void CUserAdminWindows::OnGroupManagement()
{
    if (m_groupManagement->GetSafeHwnd() == NULL_HWND)
        m_groupManagement->DoModal();
}

void CUserAdminWindows::OnUserAdd()
{
    m_userManager->SendAddModifyUserConfigMsgToOmc(USER_DLG_ADD);
}

LRESULT CUserAdminWindows::OnUsersList(WPARAM wParam, LPARAM)
{
    const BYTE* message = Reply(wParam);
    // The OMC link checked the packet against its count; its length is what the entries take.
    std::size_t count = LoadNet16(message + 10);
    m_userManager->ForwardUsersList(message, USERS_LIST_HEAD_SIZE + count * sizeof(sUserListEntry));
    return 0;
}

LRESULT CUserAdminWindows::OnUserData(WPARAM wParam, LPARAM)
{
    const BYTE* record = Reply(wParam);
    if (m_userManager->SetUserData(record, UserRecordLength(record), TRUE))
        SetEvent(g_hUserDataEvent);
    return 0;
}

LRESULT CUserAdminWindows::OnUserDataArrived(WPARAM wParam, LPARAM)
{
    if (wParam != 0) {
        ::MessageBox(NULL_HWND, "User Manager - Can't get user data for specified user", "User Details",
                     MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    m_userManager->SendAddModifyUserConfigMsgToOmc(USER_DLG_MODIFY);
    return 0;
}

LRESULT CUserAdminWindows::OnUserConfigRejected(WPARAM wParam, LPARAM lParam)
{
    std::vector<BYTE> record = TakeReply(wParam, UserRecordLength(Reply(wParam)));
    m_userManager->SetUserData(record.data(), record.size());
    std::fill(record.begin(), record.end(), 0);
    m_userManager->SendAddModifyUserConfigMsgToOmc(lParam == 0 ? USER_DLG_ADD_AGAIN : USER_DLG_MODIFY_AGAIN);
    return 0;
}

LRESULT CUserAdminWindows::OnUserRemoved(WPARAM wParam, LPARAM)
{
    std::vector<BYTE> reply = TakeReply(wParam, USER_REMOVE_MESSAGE_SIZE);
    m_userManager->OnUserRemoved(RemoveReplyUserName(reply.data()), RemoveReplyStatus(reply.data()));
    return 0;
}

LRESULT CUserAdminWindows::OnUserAddedOrModified(WPARAM wParam, LPARAM lParam)
{
    std::vector<BYTE> reply = TakeReply(wParam, sizeof(sUserRecordHead));
    m_userManager->OnUserAddedOrModified(*reinterpret_cast<const sUserRecordHead*>(reply.data()), lParam != 0);
    return 0;
}

LRESULT CUserAdminWindows::OnAddUserRequest(WPARAM wParam, LPARAM)
{
    // The dialog takes the message's value as an add.
    (void)wParam;
    m_userManager->SendAddModifyUserConfigMsgToOmc(static_cast<int>(WM_ADD_USER_REQUEST));
    return 0;
}

LRESULT CUserAdminWindows::OnUserDirectoryClosed(WPARAM, LPARAM)
{
    return 0;
}

LRESULT CUserAdminWindows::OnGroupTableConfig(WPARAM wParam, LPARAM lParam)
{
    const BYTE* reply = Reply(wParam);
    const DWORD groupIdNet = GroupReplyIdNet(reply);
    const std::string name = GroupReplyName(reply);
    if (CRoutingTblIterator* db = GetRoutingTbl()) {
        if (lParam == GROUP_ACTION_ADD)
            db->AddGroup(groupIdNet, name.c_str(), 1);
        else if (lParam == GROUP_ACTION_REMOVE)
            db->DeleteGroup(groupIdNet, name.c_str());
    }
    m_groupManagement->UpdateGroupTree(reply, static_cast<int>(lParam));
    return 0;
}
