// CMesManager: keeps one conversation per messenger peer, creates their windows, answers incoming messages,
// prompts for incoming calls and shows broadcasts. The main window hands it every messenger message of the OMC.
#pragma once

#include "admin/MessengerMessages.h"
#include "app/AppMessages.h"
#include "app/ConnectionDlg.h"
#include "app/Messenger.h"
#include "platform/Dialog.h"
#include "platform/Menu.h"

#include <map>
#include <memory>

constexpr UINT IDD_MESSENGER_MANAGER = 390;
constexpr UINT IDR_MESSENGER_MENU = 391;
constexpr UINT ID_MESSENGER_START_CONVERSATION = 43110;
constexpr UINT ID_MESSENGER_BROADCAST = 43111;
constexpr int MESSENGER_POPUP_MAX_ITEMS = 5;
extern const UINT kMessengerMenuIds[5];

struct Conversation {
    int menuId = -1;
    std::unique_ptr<CMessenger> window;
};

class CMesManager : public CDialog {
public:
    explicit CMesManager(CWnd* parent);
    ~CMesManager() override;

    void HandleInvite(const MessengerMessage& message);
    void HandlePlainTextReport(const MessengerMessage& message);
    void HandlePlainTextAck(const MessengerMessage& message);
    void HandleInviteReply(const MessengerMessage& message);
    void HandleBye(const MessengerMessage& message);
    void HandleBroadcast(const MessengerMessage& message);
    // Reads a received message and hands it to the handler of its kind.
    void HandleMessage(const BYTE* message, std::size_t length);

    void StartConversation();
    void OpenBroadcastWindow();
    void ShowConversationByMenuId(UINT commandId);
    Conversation* FindConversationByMenuId(UINT commandId);
    void CloseAllConversations();
    BOOL IsWaitingForUsers() const { return m_waitingForUsers; }
    void SetWaitingForUsers(BOOL waiting) { m_waitingForUsers = waiting; }

    LRESULT OnUsersReport(const ReceivedBytes& report);
    LRESULT OnConversationClosed(const ConversationClosed& closed);

    Conversation* FindConversation(const sMessengerSenderData& peer, BOOL beep = TRUE);
    std::size_t ConversationCount() const { return m_conversations.size(); }
    CMessenger* BroadcastWindow() { return m_broadcastWindow.get(); }
    // The messenger popup of the main window's menu (the third item of its first popup); null without one.
    CMenu* MessengerPopup();

protected:
    void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    Conversation* OpenConversation(const sMessengerSenderData& peer);
    Conversation* FindOrAccept(const sMessengerSenderData& peer);
    void SendAck(const MessengerMessage& message, WORD kind, int error, const char* logFormat);
    void EndUsersWait();
    void DeleteMenuItem(int menuId);

    std::unique_ptr<CConnectionDlg> m_chooser;
    std::map<sMessengerSenderData, Conversation, SenderDataLess> m_conversations;
    BOOL m_waitingForUsers = FALSE;
    UINT_PTR m_timerId = 0;
    CMenu m_menu;
    std::unique_ptr<CMessenger> m_broadcastWindow;
    CWnd* m_mainWindow = nullptr;
};
