/*
 * Turns menu commands and messages of the main window into calls on four owned objects: the user
 * manager, the group dialog, the messenger and the reports window. A user or group reply from the
 * OMC first passes ReplyHolding, which checks its length, and a reply with a variable number of
 * entries is then measured by its own count before it is passed on. Handlers that may go on to
 * show a box or dialog take a private copy through TakeReply first, which lets the sending thread
 * continue; the others read the received bytes in place and finish before they return.
 */
#include "app/UserAdminWindows.h"

#include "admin/GroupManagement.h"
#include "admin/UserConfigMessages.h"
#include "admin/UserManager.h"
#include "app/MesManager.h"
#include "app/SystemReportsFree.h"
#include "baselib/log_core.h"
#include "comm/OmcMainWindow.h"
#include "comm/OmcMessages.h"
#include "database/RoutingTblIterator.h"
#include "platform/Messages.h"
#include "platform/Prompts.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

const BYTE* Bytes(const sReceivedMsg& received)
{
    return reinterpret_cast<const BYTE*>(received.data);
}

std::size_t LengthOf(const sReceivedMsg& received)
{
    // A negative length has to become 0 before the cast: -1 as a std::size_t would be a huge value
    // and pass any minimum-size check.
    return received.length > 0 ? static_cast<std::size_t>(received.length) : 0;
}

// The reply a user-configuration message carries when it holds at least `need` bytes; null (and a log line
// beginning with the reader's name) otherwise.
const sReceivedMsg* ReplyHolding(const char* reader, const OmcReceived& reply, std::size_t need)
{
    const sReceivedMsg* received =
        reply.received != nullptr && reply.received->data != nullptr ? reply.received : nullptr;
    // A missing reply and one without data both reach the check as null, so callers have one
    // failure result to test.
    return ReceivedMsgHolds(reader, received, need) ? received : nullptr;
}

// The length of a user record: its fixed part and every group it counts; 0 (and a log line) when the record
// counts more than 20 groups or more than the received bytes hold.
std::size_t UserRecordLength(const char* reader, const sReceivedMsg& received)
{
    int groups = UserRecordGroupCount(Bytes(received), LengthOf(received));
    if (groups < 0) {
        log_error("%s: user record of %d bytes does not hold the groups it counts, dropped", reader, received.length);
        return 0;
    }
    // A record without groups still gives the size of the head, so 0 can only mean a dropped
    // record. With 2 groups the result is the head plus two sUserGroupEntry, and received bytes
    // beyond that are left out.
    return sizeof(sUserRecordHead) + static_cast<std::size_t>(groups) * sizeof(sUserGroupEntry);
}

// A copy of a sent reply, then the OMC link's task is released: what follows may show boxes and dialogs.
std::vector<BYTE> TakeReply(const sReceivedMsg& received, std::size_t length)
{
    // The copy must come before ReplyMessage: once the sender runs again, it may release or reuse
    // the block that received points at. Callers use only the returned copy from then on.
    std::vector<BYTE> copy(Bytes(received), Bytes(received) + length);
    // InSendMessage is true only for a message sent from another thread. After ReplyMessage that
    // sender already has its result 0, so the value the handler returns later no longer reaches
    // it.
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

// Defined here and not in the header, because unique_ptr needs the complete types to delete them
// and the header only declares them forward.
CUserAdminWindows::~CUserAdminWindows() = default;

void CUserAdminWindows::CloseAll()
{
    m_userManager->CloseUserWindows();
    m_groupManagement->CloseDialog();
    m_mesManager->CloseAllConversations();
    // The reports window is hidden, not destroyed, so OnSystemReports can show the same window
    // again.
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
    // The window is created at the first command; later commands find its handle and only show it.
    // If creation fails, the command ends without a window.
    if (m_systemReports->GetSafeHwnd() == NULL_HWND && !m_systemReports->Create())
        return;
    m_systemReports->ShowWindow(SW_SHOW);
}

LRESULT CUserAdminWindows::OnSystemReportReply(const ReceivedBytes& reply)
{
    // One reply serves two receivers, and both get it whatever the first does with it.
    m_systemReports->PrintReport(reply.data, reply.size);
    m_mesManager->OnUsersReport(reply);
    return 1;
}

LRESULT CUserAdminWindows::OnMessengerMessage(const ReceivedBytes& message)
{
    m_mesManager->HandleMessage(message.data, message.size);
    return 0;
}

LRESULT CUserAdminWindows::OnConversationClosed(const ConversationClosed& closed)
{
    return m_mesManager->OnConversationClosed(closed);
}

void CUserAdminWindows::OnUserDirectory()
{
    m_userManager->ShowUserDirectory();
}

void CUserAdminWindows::OnGroupManagement()
{
    // DoModal runs its own message loop, so the command can arrive again while the dialog is open;
    // the handle test keeps the same object from being opened twice.
    if (m_groupManagement->GetSafeHwnd() == NULL_HWND)
        m_groupManagement->DoModal();
}

void CUserAdminWindows::OnUserAdd()
{
    m_userManager->SendAddModifyUserConfigMsgToOmc(USER_DLG_ADD);
}

LRESULT CUserAdminWindows::OnUsersList(const OmcReceived& reply)
{
    const char* reader = "CUserAdminWindows::OnUsersList";
    const sReceivedMsg* received = ReplyHolding(reader, reply, USERS_LIST_HEAD_SIZE);
    if (received == nullptr)
        return 0;
    UsersListPacket packet;
    // The fixed head was checked above; this checks the entries against the received length, so
    // the count can be used to compute the size passed on. A count of 3 passes on the head and
    // three entries, without any trailing bytes.
    if (!ReadUsersListPacket(Bytes(*received), LengthOf(*received), packet)) {
        log_error("%s: users list of %d bytes does not hold the entries it counts, dropped", reader, received->length);
        return 0;
    }
    // What is passed on is what the entries take.
    m_userManager->ForwardUsersList(Bytes(*received), USERS_LIST_HEAD_SIZE + static_cast<std::size_t>(packet.count) *
                                                                                 sizeof(sUserListEntry));
    return 0;
}

LRESULT CUserAdminWindows::OnUserData(const OmcReceived& reply)
{
    const char* reader = "CUserAdminWindows::OnUserData";
    const sReceivedMsg* received = ReplyHolding(reader, reply, sizeof(sUserRecordHead));
    const std::size_t length = received != nullptr ? UserRecordLength(reader, *received) : 0;
    // The event is set only after the record was accepted, so a thread waiting on it doesn't wake
    // for a dropped or refused one. The bytes are read in place, within the call.
    if (length != 0 && m_userManager->SetUserData(Bytes(*received), length, TRUE))
        SetEvent(g_hUserDataEvent);
    return 0;
}

LRESULT CUserAdminWindows::OnUserDataArrived(const WParamValue<int>& timedOut)
{
    // Nonzero means the wait for the user's record ended without it, so the modify dialog isn't
    // opened.
    if (timedOut.value != 0) {
        ::MessageBox(NULL_HWND, "User Manager - Can't get user data for specified user", "User Details",
                     MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    m_userManager->SendAddModifyUserConfigMsgToOmc(USER_DLG_MODIFY);
    return 0;
}

LRESULT CUserAdminWindows::OnUserConfigRejected(const OmcReceived& reply)
{
    const char* reader = "CUserAdminWindows::OnUserConfigRejected";
    const sReceivedMsg* received = ReplyHolding(reader, reply, sizeof(sUserRecordHead));
    const std::size_t length = received != nullptr ? UserRecordLength(reader, *received) : 0;
    if (length == 0)
        return 0;
    std::vector<BYTE> record = TakeReply(*received, length);
    // SetUserData must have taken what it needs by the time it returns, since the copy is zeroed
    // on the next line. The rejected entries are stored before the dialog is asked for again.
    m_userManager->SetUserData(record.data(), record.size());
    std::fill(record.begin(), record.end(), 0);
    // An extra of 0 reopens the dialog for an add, any other value for a modify.
    m_userManager->SendAddModifyUserConfigMsgToOmc(reply.extra == 0 ? USER_DLG_ADD_AGAIN : USER_DLG_MODIFY_AGAIN);
    return 0;
}

LRESULT CUserAdminWindows::OnUserRemoved(const OmcReceived& removal)
{
    const sReceivedMsg* received = ReplyHolding("CUserAdminWindows::OnUserRemoved", removal, USER_REMOVE_MESSAGE_SIZE);
    if (received == nullptr)
        return 0;
    std::vector<BYTE> reply = TakeReply(*received, USER_REMOVE_MESSAGE_SIZE);
    m_userManager->OnUserRemoved(RemoveReplyUserName(reply.data()), RemoveReplyStatus(reply.data()));
    return 0;
}

LRESULT CUserAdminWindows::OnUserAddedOrModified(const OmcReceived& answer)
{
    const sReceivedMsg* received =
        ReplyHolding("CUserAdminWindows::OnUserAddedOrModified", answer, sizeof(sUserRecordHead));
    if (received == nullptr)
        return 0;
    // Only the fixed head is copied, as the groups behind it aren't used here; that is why the
    // group count isn't checked.
    std::vector<BYTE> reply = TakeReply(*received, sizeof(sUserRecordHead));
    sUserRecordHead head{};
    // Copied bytewise because the buffer is plain bytes, which needn't be aligned for the
    // structure.
    std::memcpy(&head, reply.data(), sizeof head);
    m_userManager->OnUserAddedOrModified(head, answer.extra != 0);
    return 0;
}

LRESULT CUserAdminWindows::OnAddUserRequest(const NoPayload&)
{
    // The dialog takes the message's value as an add.
    m_userManager->SendAddModifyUserConfigMsgToOmc(static_cast<int>(WM_ADD_USER_REQUEST));
    return 0;
}

LRESULT CUserAdminWindows::OnUserDirectoryClosed(const NoPayload&)
{
    return 0;
}

LRESULT CUserAdminWindows::OnGroupTableConfig(const OmcReceived& change)
{
    const sReceivedMsg* received =
        ReplyHolding("CUserAdminWindows::OnGroupTableConfig", change, GROUP_TABLE_MSG_LENGTH);
    const LPARAM lParam = change.extra;  // the group action
    if (received == nullptr)
        return 0;
    const BYTE* reply = Bytes(*received);
    const DWORD groupIdNet = GroupReplyIdNet(reply);
    const std::string name = GroupReplyName(reply);
    // Without a routing table the database step is skipped and the tree is still updated. An
    // action other than add or remove likewise changes nothing in the database but reaches the
    // tree.
    if (CRoutingTblIterator* db = GetRoutingTbl()) {
        if (lParam == GROUP_ACTION_ADD)
            db->AddGroup(groupIdNet, name.c_str(), 1);
        else if (lParam == GROUP_ACTION_REMOVE)
            db->DeleteGroup(groupIdNet, name.c_str());
    }
    m_groupManagement->UpdateGroupTree(reply, static_cast<int>(lParam));
    return 0;
}
