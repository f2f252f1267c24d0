// The user administration windows the main window owns: the user manager (user directory and add/modify dialog), and
// the relays of the OMC's user configuration replies and of the directory's requests to them.
#pragma once

#include "app/AppMessages.h"
#include "platform/WinTypes.h"

#include <memory>

class CGroupManagement;
class CMesManager;
class CSystemReportsFree;
class CWnd;
class CUserManager;

// Main-menu commands of the administration windows.
constexpr UINT ID_USER_ADD = 42884;
constexpr UINT ID_USER_DIRECTORY = 42887;
constexpr UINT ID_GROUP_MANAGEMENT_COMMAND = 42935;
constexpr UINT ID_SYSTEM_REPORTS = 43112;

class CUserAdminWindows {
public:
    explicit CUserAdminWindows(CWnd* mainWindow);
    ~CUserAdminWindows();

    CUserManager& UserManager() { return *m_userManager; }
    CMesManager& Messenger() { return *m_mesManager; }
    CSystemReportsFree& SystemReports() { return *m_systemReports; }
    // Ends the open windows (shutdown, logout).
    void CloseAll();

    // Commands.
    void OnUserDirectory();
    void OnUserAdd();
    void OnGroupManagement();
    void OnStartConversation();
    void OnBroadcast();
    void OnShowConversation(UINT commandId);
    void OnSystemReports();

    // Main-window messages. The OMC answers come as sent with their received length (wParam: const sReceivedMsg*,
    // valid during the call only); each is read within that length, and a short one is dropped with a log line.
    LRESULT OnUsersList(const OmcReceived& reply);
    LRESULT OnUserDataArrived(const WParamValue<int>& timedOut);
    LRESULT OnUserData(const OmcReceived& reply);
    LRESULT OnUserConfigRejected(const OmcReceived& reply);
    LRESULT OnUserRemoved(const OmcReceived& removal);
    LRESULT OnUserAddedOrModified(const OmcReceived& answer);
    LRESULT OnAddUserRequest(const NoPayload&);
    LRESULT OnUserDirectoryClosed(const NoPayload&);
    // A group added (lParam 0) or removed (2) on the OMC: the database first, then the group tree.
    LRESULT OnGroupTableConfig(const OmcReceived& change);
    // A report reply of the OMC (posted copy, lParam its length): the reports window and the messenger's chooser.
    LRESULT OnSystemReportReply(const ReceivedBytes& reply);
    // A messenger message of the OMC (posted copy, lParam its length).
    LRESULT OnMessengerMessage(const ReceivedBytes& message);
    LRESULT OnConversationClosed(const ConversationClosed& closed);

private:
    std::unique_ptr<CUserManager> m_userManager;
    std::unique_ptr<CGroupManagement> m_groupManagement;
    std::unique_ptr<CMesManager> m_mesManager;
    std::unique_ptr<CSystemReportsFree> m_systemReports;
};
