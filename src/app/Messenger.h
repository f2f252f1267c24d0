// CMessenger: the window of one messenger conversation (or of the broadcast composer): the log of the exchanged
// lines, a status bar with the time of the last received message and the input pane CMessengerInputWnd with the
// text to send. The window sends texts, invitations, broadcasts and the bye itself.
#pragma once

#include "admin/MessengerMessages.h"
#include "admin/UserConfigMessages.h"
#include "app/AppMessages.h"
#include "app/ConnectionDlg.h"
#include "app/LoggerDlg.h"
#include "platform/Button.h"
#include "platform/Dialog.h"
#include "platform/Edit.h"
#include "platform/StatusBar.h"

#include <memory>
#include <string>

constexpr UINT IDD_MESSENGER_INPUT = 388;
constexpr int IDC_MSG_ACP_APPLICATION = 2279;
constexpr int IDC_MSG_DA_APPLICATION = 2280;
constexpr int IDC_MSG_BROADCAST_GROUP = 2282;
constexpr int IDC_MSG_TEXT = 2266;
constexpr int IDC_MSG_TEXT_LABEL = 2259;

// Events a conversation window shows.
constexpr int MSG_EVENT_OWN_TEXT = 1;
constexpr int MSG_EVENT_TEXT_RECEIVED = 2;
constexpr int MSG_EVENT_INVITE_REPLY = 4;
constexpr int MSG_EVENT_BYE = 5;

// The window holds its pane by value and the pane points back at its window, so this name has to
// be known before the pane's class, and the pane's class has to be complete before CMessenger.
class CMessenger;

class CMessengerInputWnd : public CDialog {
public:
    CMessengerInputWnd();
    ~CMessengerInputWnd() override;

    BOOL OnInitDialog() override;
    void Reset(CMessenger* owner);
    void ShowBroadcastLayout();
    void SetPeerFromSenderData(const sMessengerSenderData& data);
    void SetPeerFromUser(const sPickedUser& user);
    void SendInviteOrText();
    void SendBye();
    void SendBroadcast(BYTE applicationType);

    std::string m_peerName;
    std::string m_psapName;
    std::string m_application;
    std::string m_text;
    BOOL m_acpApplication = FALSE;
    BOOL m_daApplication = FALSE;
    DWORD m_peerIpNet = 0;
    WORD m_peerGuIdNet = 0;
    BOOL m_peerSet = FALSE;

    // Both accessors hand out references to the pane's own controls, so a caller must not keep one
    // beyond the life of the pane.
    CButton& SendButton() { return m_sendButton; }
    CEdit& TextEdit() { return m_textEdit; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;
    void OnSendBroadcastButton();

private:
    // Both records are filled through the references; IsSendingToSelf takes the same pair
    // read-only.
    BOOL BuildPeerData(sMessengerSenderData& sender, sMessengerSenderData& receiver);
    BOOL IsSendingToSelf(const sMessengerSenderData& sender, const sMessengerSenderData& receiver);

    CButton m_sendButton;
    CEdit m_textEdit;
    // A plain pointer that owns nothing. It is null after construction, because the constructor
    // takes no owner; Reset is the member that receives one.
    CMessenger* m_owner = nullptr;
};

class CMessenger : public CLoggerDlg {
public:
    CMessenger(CWnd* parent, const sMessengerSenderData& peer, BOOL broadcast = FALSE);
    ~CMessenger() override;

    BOOL Create();
    BOOL OnInitDialog() override;
    void SetPeerFromSenderData(const sMessengerSenderData& data);
    void SetPeerFromUser(const sPickedUser& user);
    void ResetForLoggedInUser();
    void ShowEvent(int event, BOOL delivered, const MessengerMessage* message);
    void OutputMsgStr(const MessengerMessage& reply);
    void StartDeliveryWait();
    void StopDeliveryWait();
    void ClosePane();

    const std::string& OwnName() const { return m_ownName; }
    CMessengerInputWnd& Pane() { return m_pane; }
    BOOL IsBroadcastWindow() const { return m_broadcast; }

    // The four stamps start at 0. The invite stamp can also hold the marker 1, so code that
    // compares or prints it has to tell that value from a real time.
    DWORD m_lastSentTimestampNet = 0;
    DWORD m_lastReceivedTimestampNet = 0;
    DWORD m_lastInviteTimestampNet = 0;  // 1 once the invitation was answered
    DWORD m_byeTimestampNet = 0;
    BOOL m_connected = FALSE;

protected:
    void OnCancel() override;
    // These three handlers override nothing, so the framework reaches them through message map
    // entries, not virtual calls.
    void OnTimer(UINT_PTR id);
    void OnSizeMessenger(UINT type, int cx, int cy);
    void OnShowMessenger(BOOL show, UINT status);

    DECLARE_MESSAGE_MAP()

private:
    void SetConversationTitle();
    void LayOutPane();

    std::string m_ownName;
    sMessengerSenderData m_peer{};
    BOOL m_broadcast = FALSE;
    // Built and destroyed with the window. Members are destroyed in reverse order of declaration,
    // so m_ownName, m_peer and m_broadcast still exist while the pane is being destroyed; keep
    // them declared above it.
    CMessengerInputWnd m_pane;
    std::string m_ownNameLine;
    CStatusBar m_statusBar;
};
