/*
 * Implements the conversation window and the input pane inside it, and the sending half of the
 * messenger protocol. The pane builds and sends invitations, texts, byes and broadcasts; the
 * window prints what was said and holds the connected flag and the time stamps that the manager
 * compares with incoming answers. A sent text stays in the pane, with input locked, until an
 * acknowledgement or the delivery timer brings it to ShowEvent, which prints and clears it. The
 * pane works through its owner, so Reset must hand it the window before anything is sent. Closing
 * a connected conversation sends a bye first.
 */
#include "app/Messenger.h"

#include "baselib/log_core.h"
#include "baselib/net_address.h"
#include "comm/LoginData.h"
#include "comm/OmcClient.h"
#include "comm/OmcMainWindow.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/Format.h"
#include "platform/MessageMap.h"
#include "platform/Messages.h"
#include "platform/Prompts.h"

#include <cstring>

namespace {

constexpr UINT_PTR kDeliveryTimer = 1;
// A text not acknowledged within these 20 seconds is reported as undeliverable.
constexpr UINT kDeliveryWaitMs = 20000;
constexpr const char* kErrorCaption = "Messenger Error!";

const DialogTemplateRegistration inputTemplate{{
    IDD_MESSENGER_INPUT,
    "",
    300,
    60,
    WS_CHILD | DS_CONTROL,
    {
        dlg::GroupBox("Send broadcast message to:", IDC_MSG_BROADCAST_GROUP, 2, 0, 108, 44),
        dlg::AutoCheckBox("ACP Application", IDC_MSG_ACP_APPLICATION, 8, 12, 80, 10),
        dlg::AutoCheckBox("DA Application", IDC_MSG_DA_APPLICATION, 8, 26, 80, 10),
        dlg::LText("Send Text Message:", IDC_MSG_TEXT_LABEL, 2, 2, 100, 8),
        dlg::EditText(IDC_MSG_TEXT, 2, 12, 230, 40, ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP),
        dlg::DefPushButton("&Send", IDOK, 240, 12, 56, 14),
        dlg::PushButton("&Close", IDCANCEL, 240, 32, 56, 14),
    },
}};

}  // namespace

// ---- The input pane ----

CMessengerInputWnd::CMessengerInputWnd() : CDialog(IDD_MESSENGER_INPUT, nullptr) {}
CMessengerInputWnd::~CMessengerInputWnd() = default;

void CMessengerInputWnd::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDOK, m_sendButton);
    DDX_Control(pDX, IDC_MSG_TEXT, m_textEdit);
    DDX_Text(pDX, IDC_MSG_TEXT, m_text);
    DDV_MaxChars(pDX, m_text, static_cast<int>(MESSENGER_MAX_TEXT));
    DDX_Check(pDX, IDC_MSG_ACP_APPLICATION, m_acpApplication);
    DDX_Check(pDX, IDC_MSG_DA_APPLICATION, m_daApplication);
}

BOOL CMessengerInputWnd::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Stops typing at the limit, so that the length check in DoDataExchange does not have to
    // reject the text later.
    m_textEdit.LimitText(static_cast<int>(MESSENGER_MAX_TEXT));
    // The pane starts as a conversation pane; ShowBroadcastLayout brings these controls back.
    for (int id : {IDC_MSG_BROADCAST_GROUP, IDC_MSG_ACP_APPLICATION, IDC_MSG_DA_APPLICATION})
        if (CWnd* control = GetDlgItem(id))
            control->ShowWindow(SW_HIDE);
    return TRUE;
}

// Forgets the peer and the text but leaves the two application boxes as they are. It may run
// before the pane has a window; then only the members change.
void CMessengerInputWnd::Reset(CMessenger* owner)
{
    m_owner = owner;
    m_peerName.clear();
    m_psapName.clear();
    m_application.clear();
    m_text.clear();
    m_peerGuIdNet = 0;
    m_peerIpNet = 0;
    m_peerSet = FALSE;
    if (GetSafeHwnd() != NULL_HWND)
        UpdateData(FALSE);
}

void CMessengerInputWnd::ShowBroadcastLayout()
{
    for (int id : {IDC_MSG_BROADCAST_GROUP, IDC_MSG_ACP_APPLICATION, IDC_MSG_DA_APPLICATION}) {
        if (CWnd* control = GetDlgItem(id)) {
            control->ShowWindow(SW_SHOW);
            control->EnableWindow(TRUE);
        }
    }
    CRect group;
    GetDlgItem(IDC_MSG_BROADCAST_GROUP)->GetWindowRect(&group);
    // GetWindowRect gives screen coordinates, while MoveWindow places a child in the client
    // coordinates of its parent.
    ScreenToClient(&group);
    const int left = group.right + 10;
    // The label moves with its width; the edit keeps its right edge and narrows.
    for (int id : {IDC_MSG_TEXT_LABEL, IDC_MSG_TEXT}) {
        CWnd* control = GetDlgItem(id);
        CRect rect;
        control->GetWindowRect(&rect);
        ScreenToClient(&rect);
        // With the group ending at 170, left is 180. An edit whose right edge is at 500 becomes
        // 320 wide; one ending at 190 would get 10 and is held at 20.
        const int width = id == IDC_MSG_TEXT ? std::max(20, static_cast<int>(rect.right) - left) : rect.Width();
        control->MoveWindow(left, rect.top, width, rect.Height());
    }
}

// Fills the pane from the sender data of a message. Only the address that identifies the kind of
// peer is written, the id for WS-GU and the IP address for ACP; the other keeps its value.
void CMessengerInputWnd::SetPeerFromSenderData(const sMessengerSenderData& data)
{
    m_peerName = SenderUserName(data);
    m_psapName.clear();
    // Type 0 is handled as WS-GU.
    if (data.appType == APP_TYPE_WS_GU || data.appType == 0) {
        m_application = "WS-GU";
        std::string name;
        std::string psap;
        // The name from the message stands unless the lookup by id finds the resource.
        if (LookUpWsGuResource(data.guIdNet, name, psap)) {
            m_peerName = name;
            m_psapName = psap;
        }
        m_peerGuIdNet = data.guIdNet;
    } else if (data.appType == APP_TYPE_ACP) {
        m_application = "ACP";
        // SetConversationTitle tests for this text and then leaves the PSAP part out.
        m_psapName = "N/A";
        m_peerIpNet = data.ipNet;
    }
    m_peerSet = TRUE;
}

// Unlike the version for sender data, this takes both the id and the IP address, and the
// application name just as the user list gives it. BuildPeerData later accepts only "ACP" and
// "WS-GU".
void CMessengerInputWnd::SetPeerFromUser(const sPickedUser& user)
{
    m_peerName = FieldText(user.name, sizeof user.name);
    m_peerGuIdNet = user.idNet;
    m_psapName = FieldText(user.column2, sizeof user.column2);
    m_application = FieldText(user.column1, sizeof user.column1);
    m_peerIpNet = user.ipNet;
    m_peerSet = TRUE;
}

// Makes both ends of a message: this client, which is an ACP with id 0, and the chosen peer.
// Returns FALSE for an unknown application name, and the callers then send nothing.
BOOL CMessengerInputWnd::BuildPeerData(sMessengerSenderData& sender, sMessengerSenderData& receiver)
{
    sender = MakeSenderData(APP_TYPE_ACP, 0, GetMyAcpIpAddress(), m_owner != nullptr ? m_owner->OwnName() : "");
    if (m_application == "ACP") {
        receiver = MakeSenderData(APP_TYPE_ACP, 0, m_peerIpNet, m_peerName);
    } else if (m_application == "WS-GU") {
        receiver = MakeSenderData(APP_TYPE_WS_GU, m_peerGuIdNet, m_peerIpNet, m_peerName);
    } else {
        log_error("CMessengerInputWnd::OnButtonSend(): Unknown applycation type");
        return FALSE;
    }
    return TRUE;
}

BOOL CMessengerInputWnd::IsSendingToSelf(const sMessengerSenderData& sender, const sMessengerSenderData& receiver)
{
    if (sender.appType != APP_TYPE_ACP || receiver.appType != APP_TYPE_ACP)
        return FALSE;
    // Name and address must both agree, so the same user name at another address is a valid
    // recipient.
    return SenderUserName(sender) == SenderUserName(receiver) && sender.ipNet == receiver.ipNet ? TRUE : FALSE;
}

// Sends the typed text. The first text of an unconnected conversation travels as the invitation
// itself, later ones as plain texts. The text is not printed yet; that happens when its delivery
// is confirmed or has failed.
void CMessengerInputWnd::SendInviteOrText()
{
    UpdateData(TRUE);
    if (!m_peerSet) {
        MessageBox("Please select recipient first!", kErrorCaption, MB_OK | MB_ICONERROR);
        return;
    }
    sMessengerSenderData sender{};
    sMessengerSenderData receiver{};
    if (!BuildPeerData(sender, receiver))
        return;
    if (m_text.empty()) {
        MessageBox("Please enter text first!", kErrorCaption, MB_OK | MB_ICONERROR);
        return;
    }
    const BOOL invitation = !m_owner->m_connected;
    MessengerBuffer buffer;
    BuildMessengerHead(buffer, sender, receiver, MESSENGER_CLASS_CONVERSATION,
                       invitation ? MESSENGER_KIND_INVITE : MESSENGER_KIND_TEXT);
    // Tested before the owner's state changes, so a refused message leaves the conversation
    // unconnected.
    if (IsSendingToSelf(sender, receiver)) {
        MessageBox("You can not send message to yourself!", kErrorCaption, MB_OK | MB_ICONERROR);
        m_text.clear();
        UpdateData(FALSE);
        return;
    }
    if (invitation) {
        // Set on sending, without waiting for the peer's consent. OutputMsgStr takes it back when
        // the reply is anything but an acceptance.
        m_owner->m_connected = TRUE;
        m_owner->m_byeTimestampNet = 0;
    }
    const DWORD timestampNet = MessengerTimestampNet();
    SetTextPayload(buffer, timestampNet, m_text);
    // The stamps are stored before the message goes out, so that an answer finds them however
    // quickly it comes. An invitation is awaited twice, for its acknowledgement and for its reply.
    m_owner->m_lastSentTimestampNet = timestampNet;
    if (invitation)
        m_owner->m_lastInviteTimestampNet = timestampNet;
    log_message(4, "SendInviteOrText: sender %s %lu , receiver %s %lu m_myLastTimestamp = %lu",
                SenderUserName(sender).c_str(), static_cast<unsigned long>(sender.ipNet),
                SenderUserName(receiver).c_str(), static_cast<unsigned long>(receiver.ipNet),
                static_cast<unsigned long>(timestampNet));
    // Locks the input until the outcome is known, which keeps m_text unchanged for ShowEvent to
    // print.
    m_owner->StartDeliveryWait();
    SendMsgToOMC(buffer.bytes, buffer.length);
}

void CMessengerInputWnd::SendBye()
{
    if (!m_peerSet) {
        MessageBox("Please select recipient first!", kErrorCaption, MB_OK | MB_ICONERROR);
        return;
    }
    sMessengerSenderData sender{};
    sMessengerSenderData receiver{};
    if (!BuildPeerData(sender, receiver))
        return;
    MessengerBuffer buffer;
    BuildMessengerHead(buffer, sender, receiver, MESSENGER_CLASS_CONVERSATION, MESSENGER_KIND_BYE);
    SetByePayload(buffer, MessengerTimestampNet());
    log_message(2, "SendBye: buffLen = %d", buffer.length);
    // One bye per conversation: the window is no longer connected once it went.
    m_owner->m_connected = FALSE;
    SendMsgToOMC(buffer.bytes, buffer.length);
    // Asks the owner to close. The owner's OnCancel now finds the flag cleared and goes on to
    // close instead of sending another bye.
    OnCancel();
}

// Addresses a whole application type: the receiver has only its type filled in, with no name, id
// or address. No delivery timer is started, since broadcasts are not acknowledged.
void CMessengerInputWnd::SendBroadcast(BYTE applicationType)
{
    sMessengerSenderData sender = MakeSenderData(APP_TYPE_ACP, 0, GetMyAcpIpAddress(),
                                                 FieldText(GetLoggedInUserData().userName, LOGIN_USER_NAME_SIZE));
    sMessengerSenderData receiver{};
    receiver.appType = applicationType;
    MessengerBuffer buffer;
    BuildMessengerHead(buffer, sender, receiver, MESSENGER_CLASS_CONVERSATION, MESSENGER_KIND_BROADCAST);
    const DWORD timestampNet = MessengerTimestampNet();
    SetTextPayload(buffer, timestampNet, m_text);
    std::time_t now = std::time(nullptr);
    char when[64] = {};
    std::strftime(when, sizeof when, "%c", std::localtime(&now));
    log_message(2, "SendBroadcast:Timestamp = %lu Time = %s", static_cast<unsigned long>(timestampNet), when);
    // Marks that no invitation is open, so that ShowEvent leaves the Send button enabled.
    m_owner->m_lastInviteTimestampNet = 1;
    SendMsgToOMC(buffer.bytes, buffer.length);
}

void CMessengerInputWnd::OnSendBroadcastButton()
{
    UpdateData(TRUE);
    if (!m_acpApplication && !m_daApplication) {
        MessageBox("Please select at least one application!", "Send Broadcast Message Error", MB_OK | MB_ICONERROR);
        return;
    }
    if (m_text.empty()) {
        MessageBox("  Please enter text first!  ", "Send Broadcast Message Error!", MB_OK | MB_ICONERROR);
        return;
    }
    // With both boxes checked, the same text goes out as two messages. It is cleared only by the
    // ShowEvent below, so the second one still has it.
    if (m_acpApplication)
        SendBroadcast(APP_TYPE_ACP);
    if (m_daApplication)
        SendBroadcast(APP_TYPE_WS_GU);
    m_owner->ShowEvent(MSG_EVENT_OWN_TEXT, TRUE, nullptr);
}

void CMessengerInputWnd::OnOK()
{
    if (m_owner != nullptr && m_owner->IsBroadcastWindow())
        OnSendBroadcastButton();
    else
        SendInviteOrText();
}

// The pane is a child and does not end itself. The posted command lets the current handler return
// before the owner starts to close.
void CMessengerInputWnd::OnCancel()
{
    if (m_owner != nullptr)
        m_owner->PostMessage(WM_COMMAND, IDCANCEL, 0);
}

// ---- The conversation window ----

BEGIN_MESSAGE_MAP(CMessenger, CLoggerDlg)
ON_WM_TIMER()
KORLA_WINDOW_ENTRY(WM_SIZE, self->OnSizeMessenger(static_cast<UINT>(wParam), static_cast<int>(LOWORD(lParam)),
                                                  static_cast<int>(HIWORD(lParam))))
KORLA_WINDOW_ENTRY(WM_SHOWWINDOW, self->OnShowMessenger(static_cast<BOOL>(wParam), static_cast<UINT>(lParam)))
END_MESSAGE_MAP()

CMessenger::CMessenger(CWnd* parent, const sMessengerSenderData& peer, BOOL broadcast)
    : CLoggerDlg(parent, TRUE), m_peer(peer), m_broadcast(broadcast)
{
}

CMessenger::~CMessenger()
{
    // Destroyed while the object is still a complete CMessenger, so that messages sent during the
    // destruction find its handlers and its pane.
    if (GetSafeHwnd() != NULL_HWND)
        DestroyWindow();
}

BOOL CMessenger::Create()
{
    return CLoggerDlg::Create();
}

// Turns the logger window into a conversation. The pane must exist before ResetForLoggedInUser,
// which writes to its controls, and before LayOutPane, which measures it.
BOOL CMessenger::OnInitDialog()
{
    CLoggerDlg::OnInitDialog();
    static const UINT kIndicators[] = {ID_SEPARATOR};
    if (!m_statusBar.Create(this) || !m_statusBar.SetIndicators(kIndicators, 1)) {
        log_message(4, "CMessenger: Failed to create status bar");
        return FALSE;
    }
    SetTitleWithOMCIp(this, "Messenger", 0);
    // Drops the menu, as the logger's commands have no place in a conversation.
    SetMenu(nullptr);
    if (!m_pane.Create(IDD_MESSENGER_INPUT, this))
        return FALSE;
    m_text.clear();
    ResetForLoggedInUser();
    m_edit.ModifyStyle(0, ES_READONLY);
    m_edit.SetReadOnly(TRUE);
    if (m_broadcast) {
        m_pane.ShowBroadcastLayout();
        SetTitleWithOMCIp(this, "Send Broadcast Message", 0);
    }
    m_pane.ShowWindow(SW_SHOW);
    RepositionBars(0, 0xFFFF, 0);
    LayOutPane();
    return TRUE;
}

// Puts the pane above a strip of 30 left at the bottom and gives the text the rest. A client
// height of 300 and a pane of 100 give a top of 170 and a text height of 168; a height of 120
// would give -10, so the pane goes to 0 and the text gets its minimum of 20.
void CMessenger::LayOutPane()
{
    // Size messages can arrive while the window is being made, before the pane exists.
    if (m_pane.GetSafeHwnd() == NULL_HWND)
        return;
    CRect client;
    GetClientRect(&client);
    CRect pane;
    m_pane.GetWindowRect(&pane);
    const int paneTop = client.bottom - 30 - pane.Height();
    m_pane.MoveWindow(3, std::max(0, paneTop), client.Width() - 10, pane.Height());
    m_edit.MoveWindow(0, 0, client.Width() - 12, std::max(20, paneTop - 2));
}

void CMessenger::OnSizeMessenger(UINT, int, int)
{
    // Sizes that change while the window is hidden are caught up by OnShowMessenger.
    if (IsWindowVisible())
        LayOutPane();
}

// The logger's own layout fills the window with its text; the conversation keeps the pane below the text.
void CMessenger::OnShowMessenger(BOOL show, UINT status)
{
    OnShowWindow(show, status);
    if (show)
        LayOutPane();
}

// Reads the name of the logged-in user anew. The manager calls it when it hides the broadcast
// window, so the next showing starts with a current name and an empty pane.
void CMessenger::ResetForLoggedInUser()
{
    m_ownName = FieldText(GetLoggedInUserData().userName, LOGIN_USER_NAME_SIZE);
    m_ownNameLine = m_ownName + " says:";
    m_pane.Reset(this);
    m_pane.m_text.clear();
}

// For an ACP peer "op1" the title is "op1-ACP-", the address and "-Conversation"; for other peers
// the PSAP name follows the user name after a dot. Call it after the pane has its peer.
void CMessenger::SetConversationTitle()
{
    const std::string address = DottedAddress(m_pane.m_peerIpNet);
    std::string title =
        m_pane.m_psapName != "N/A"
            ? Format("%s.%s-%s-%s-Conversation", m_pane.m_peerName.c_str(), m_pane.m_psapName.c_str(),
                     m_pane.m_application.c_str(), address.c_str())
            : Format("%s-%s-%s-Conversation", m_pane.m_peerName.c_str(), m_pane.m_application.c_str(), address.c_str());
    SetTitleWithOMCIp(this, title.c_str(), 0);
}

void CMessenger::SetPeerFromSenderData(const sMessengerSenderData& data)
{
    m_pane.SetPeerFromSenderData(data);
    SetConversationTitle();
}

void CMessenger::SetPeerFromUser(const sPickedUser& user)
{
    m_pane.SetPeerFromUser(user);
    // A disabled edit means that a text still waits for its acknowledgement; Send must then stay
    // locked.
    if (m_pane.TextEdit().GetSafeHwnd() != NULL_HWND && m_pane.TextEdit().IsWindowEnabled())
        m_pane.SendButton().EnableWindow(TRUE);
    SetConversationTitle();
}

void CMessenger::StartDeliveryWait()
{
    m_pane.TextEdit().EnableWindow(FALSE);
    m_pane.SendButton().EnableWindow(FALSE);
    SetTimer(kDeliveryTimer, kDeliveryWaitMs);
}

// Stops only the timer. The controls are unlocked by ShowEvent, which the caller runs next.
void CMessenger::StopDeliveryWait()
{
    KillTimer(kDeliveryTimer);
}

void CMessenger::ClosePane()
{
    if (m_pane.GetSafeHwnd() != NULL_HWND)
        m_pane.DestroyWindow();
}

// Prints an event and updates the input to match. The message may be null only for the own text;
// the other events read it. The delivered flag matters only for the own text.
void CMessenger::ShowEvent(int event, BOOL delivered, const MessengerMessage* message)
{
    switch (event) {
    case MSG_EVENT_OWN_TEXT:
        if (delivered) {
            AddLine(m_ownNameLine.c_str());
        } else {
            std::string peer = m_peer.appType == APP_TYPE_ACP ? SenderUserName(m_peer) : m_pane.m_peerName;
            AddLine(("The following message could not be delivered to the recipient " + peer + ":").c_str());
        }
        AddLine(m_pane.m_text.c_str());
        // After an invitation is acknowledged its stamp is still open, so the edit is unlocked but
        // Send stays off. The reply sets the stamp to 1, and an acceptance then enables Send.
        if (m_lastInviteTimestampNet == 1)
            m_pane.SendButton().EnableWindow(TRUE);
        if (!m_pane.m_text.empty()) {
            m_pane.m_text.clear();
            m_pane.TextEdit().EnableWindow(TRUE);
        }
        break;
    case MSG_EVENT_TEXT_RECEIVED: {
        AddLine((SenderUserName(message->head.sender) + " says:").c_str());
        AddLine(message->text.c_str());
        char when[TIMESTAMP_BUFFER_SIZE] = {};
        format_timestamp(when, sizeof when);
        m_statusBar.SetPaneText(0, std::string("Last message received on ") + when);
        // A received text proves the connection and settles any open invitation, so the next own
        // text goes out as a plain text.
        m_connected = TRUE;
        m_lastInviteTimestampNet = 1;
        m_pane.SendButton().EnableWindow(TRUE);
        break;
    }
    case MSG_EVENT_INVITE_REPLY:
        OutputMsgStr(*message);
        break;
    case MSG_EVENT_BYE:
        AddLine(("User " + SenderUserName(message->head.sender) + " ended call").c_str());
        break;
    default:
        break;
    }
    // Carries m_text to the edit, which empties it once the own text has been printed and cleared.
    m_pane.UpdateData(FALSE);
}

// Prints the outcome of an invitation. An unknown code is only logged and leaves the connected
// flag as it was.
void CMessenger::OutputMsgStr(const MessengerMessage& reply)
{
    const std::string name = SenderUserName(reply.head.sender);
    std::string text;
    switch (reply.error) {
    case INVITE_ACCEPTED:
        text = Format("User %s accepted incoming call", name.c_str());
        m_pane.SendButton().EnableWindow(TRUE);
        break;
    case INVITE_NO_PC:
        text = "Error: No PC connected!";
        break;
    case INVITE_NO_DA_APPLICATION:
        text = "Error: No open DA application!";
        break;
    case INVITE_REJECTED:
        text = Format("User %s rejected incoming call", name.c_str());
        break;
    case INVITE_UNKNOWN_ERROR:
        text = "Unknown error";
        break;
    default:
        log_error("CMessenger::OutputMsgStr Unknown error type %d", reply.error);
        return;
    }
    // Takes back the flag that SendInviteOrText set on sending, so that the next text is an
    // invitation again.
    if (reply.error != INVITE_ACCEPTED)
        m_connected = FALSE;
    AddLine(text.c_str());
}

void CMessenger::OnTimer(UINT_PTR id)
{
    if (id != kDeliveryTimer)
        return;
    // Windows timers repeat, so this one is stopped at its first tick; otherwise the failure would
    // be reported every 20 seconds.
    KillTimer(kDeliveryTimer);
    ShowEvent(MSG_EVENT_OWN_TEXT, FALSE, nullptr);
}

// A connected conversation passes here twice: first SendBye clears the connected flag and posts a
// cancel, then that cancel arrives and posts the closing message. A broadcast window has no peer
// to part from and skips the bye.
void CMessenger::OnCancel()
{
    if (m_connected && !m_broadcast) {
        m_pane.SendBye();
        return;  // the bye's close comes back here with the conversation ended
    }
    log_message(4, "CMessenger::OnCancel myaddr - %ld, wnd=%ld", static_cast<long>(m_peer.ipNet),
                static_cast<long>(reinterpret_cast<std::intptr_t>(this)));
    // Posted: the manager destroys this window, which must not happen inside its own handler.
    WM_CONVERSATION_CLOSED.Post(GetOmcMainWindow(), ConversationClosed{this});
}
