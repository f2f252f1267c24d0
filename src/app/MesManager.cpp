/*
 * Routes messenger traffic between the OMC link and one window per peer. HandleMessage decodes the
 * bytes and passes them by kind to a handler, which finds the peer's conversation in a map,
 * updates the time stamps and flags of its CMessenger and lets that window show the event.
 * Invitations may first put a question to the user, and answers go back through SendAck.
 * Conversations also start here from a user chooser that waits for a report or a timeout. Windows
 * end through a posted closing message, since erasing a map entry destroys its window.
 */
#include "app/MesManager.h"

#include "baselib/log_core.h"
#include "comm/OmcClient.h"
#include "platform/DialogTemplate.h"
#include "platform/MessageMap.h"
#include "platform/Prompts.h"
#include "platform/Sound.h"

#include <cstring>
#include <set>

// The order of the array decides which id is given out first. The last two are not in numeric
// order, so an id cannot be computed from its index.
const UINT kMessengerMenuIds[5] = {43105, 43106, 43107, 43109, 43108};

namespace {

constexpr UINT_PTR kUsersTimer = 1;
// How long the chooser waits for the users report before OnTimer gives it up.
constexpr UINT kUsersWaitMs = 5000;

const DialogTemplateRegistration managerTemplate{{IDD_MESSENGER_MANAGER, "", 10, 10, WS_POPUP, {}}};

const MenuTemplateRegistration messengerMenu{{
    IDR_MESSENGER_MENU,
    {
        menu::Popup("Messenger", {menu::Item("Messenger window 1", kMessengerMenuIds[0]),
                                  menu::Item("Messenger window 2", kMessengerMenuIds[1]),
                                  menu::Item("Messenger window 3", kMessengerMenuIds[2]),
                                  menu::Item("Messenger window 4", kMessengerMenuIds[3]),
                                  menu::Item("Messenger window 5", kMessengerMenuIds[4])}),
    },
}};

// Peers whose incoming-call question is open: a repeated invitation meanwhile asks nothing more.
std::set<sMessengerSenderData, SenderDataLess>& PendingPeers()
{
    static std::set<sMessengerSenderData, SenderDataLess> pending;
    return pending;
}

// Logs an acknowledgement or invitation reply at level 4, and again at level 2 when it answers the awaited time stamp.
bool IsAwaitedAnswer(const MessengerMessage& message, DWORD awaitedNet, DWORD lastInviteNet, const char* handler)
{
    const int length = static_cast<int>(MESSENGER_HEADER_SIZE) + message.payloadLength;
    // Both stamps are in network byte order; a test for equality needs no conversion.
    const bool awaited = message.ackedTimestampNet == awaitedNet;
    // An awaited answer is logged at level 4 and then at level 2; one that is not awaited leaves
    // the loop after level 4.
    for (int level : {4, 2}) {
        if (level == 2 && !awaited)
            break;
        log_message(level, "%s: buffLen = %d, TS = %lu, TSR = %lu, err = %d", handler, length,
                    static_cast<unsigned long>(message.timestampNet),
                    static_cast<unsigned long>(message.ackedTimestampNet), message.error);
        log_message(level, "%s: m_myLastInviteTimestamp = %lu", handler, static_cast<unsigned long>(lastInviteNet));
    }
    return awaited;
}

}  // namespace

BEGIN_MESSAGE_MAP(CMesManager, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

CMesManager::CMesManager(CWnd* parent) : CDialog(IDD_MESSENGER_MANAGER, parent), m_mainWindow(parent)
{
    m_menu.LoadMenu(IDR_MESSENGER_MENU);
}

// Clearing the map deletes the conversation windows, each of which destroys its own handle in
// ~CMessenger. The manager's window goes last.
CMesManager::~CMesManager()
{
    m_menu.DestroyMenu();
    if (m_broadcastWindow && m_broadcastWindow->GetSafeHwnd() != NULL_HWND)
        m_broadcastWindow->ShowWindow(SW_HIDE);
    m_conversations.clear();
    if (GetSafeHwnd() != NULL_HWND)
        DestroyWindow();
}

// A missing main window, menu or popup gives null, which callers take as "no menu entry" rather
// than as an error.
CMenu* CMesManager::MessengerPopup()
{
    CMenu* menu = m_mainWindow != nullptr ? m_mainWindow->GetMenu() : nullptr;
    CMenu* first = menu != nullptr ? menu->GetSubMenu(0) : nullptr;
    return first != nullptr ? first->GetSubMenu(2) : nullptr;
}

// The pointer leads into a map node, so it stays valid while other conversations come and go, and
// ends when this one is erased.
Conversation* CMesManager::FindConversation(const sMessengerSenderData& peer, BOOL beep)
{
    auto it = m_conversations.find(peer);
    if (it == m_conversations.end())
        return nullptr;
    if (beep)
        MessageBeep(MB_OK);
    return &it->second;
}

void CMesManager::DeleteMenuItem(int menuId)
{
    // A conversation that got no menu entry keeps the id -1, and there is nothing to remove.
    if (menuId < 0)
        return;
    if (CMenu* popup = MessengerPopup())
        popup->DeleteMenu(static_cast<UINT>(menuId), MF_BYCOMMAND);
}

// Makes the window first, so a failure leaves the menu and the map as they were. The peer must not
// be in the map yet, as emplace would keep the old entry; callers look it up beforehand.
Conversation* CMesManager::OpenConversation(const sMessengerSenderData& peer)
{
    auto window = std::make_unique<CMessenger>(m_mainWindow, peer);
    if (!window->Create()) {
        MessageBox("Error creating ACP Messenger window", "Error", MB_OK);
        return nullptr;
    }
    Conversation conversation;
    CMenu* popup = MessengerPopup();
    // The count is taken before the new item is added: a popup with 5 items still takes one more,
    // a popup with 6 does not. The conversation opens either way, only without a menu entry.
    if (popup == nullptr || popup->GetMenuItemCount() > MESSENGER_POPUP_MAX_ITEMS) {
        MessageBox("Menu item will not be added to messenger menu!", "Messanger new menu item",
                   MB_OK | MB_ICONINFORMATION);
    } else {
        // The first of the five ids that no conversation holds.
        for (UINT id : kMessengerMenuIds) {
            // With 43105 and 43107 held by open conversations, the search passes 43105 and stops
            // at 43106. If all five are held, menuId stays -1 and no item is appended.
            bool used = false;
            for (const auto& [key, existing] : m_conversations)
                used = used || existing.menuId == static_cast<int>(id);
            if (!used) {
                conversation.menuId = static_cast<int>(id);
                break;
            }
        }
        if (conversation.menuId >= 0)
            popup->AppendMenu(MF_STRING, static_cast<UINT>(conversation.menuId),
                              PeerDescription("Conversation with: ", peer, false).c_str());
    }
    conversation.window = std::move(window);
    auto [it, inserted] = m_conversations.emplace(peer, std::move(conversation));
    (void)inserted;
    return &it->second;
}

// Returns the open conversation, or asks the user and opens one. Null means that no conversation
// came of it: the user declined, the window could not be made, or the question for this peer is
// already on the screen.
Conversation* CMesManager::FindOrAccept(const sMessengerSenderData& peer)
{
    if (Conversation* found = FindConversation(peer))
        return found;
    if (PendingPeers().count(peer) != 0)
        return nullptr;
    // The message box runs its own message loop, so further messages from the peer can be handled
    // while it is open. The mark must therefore stand before the box opens and go as soon as it
    // closes.
    PendingPeers().insert(peer);
    MessageBeep(MB_ICONQUESTION);
    int answer = MessageBox(PeerDescription("Incoming call from: ", peer, false).c_str(), "Incoming call",
                            MB_OKCANCEL | MB_ICONQUESTION);
    PendingPeers().erase(peer);
    if (answer != IDOK)
        return nullptr;
    return OpenConversation(peer);
}

// Answers a message by swapping its addresses: its receiver becomes the sender. The payload holds
// a new own time stamp and echoes the stamp of the message, by which the peer matches the answer
// to what it sent. The format must take an int, two unsigned longs and an int, in that order.
void CMesManager::SendAck(const MessengerMessage& message, WORD kind, int error, const char* logFormat)
{
    MessengerBuffer buffer;
    BuildMessengerHead(buffer, message.head.receiver, message.head.sender, MESSENGER_CLASS_CONVERSATION, kind);
    const DWORD own = MessengerTimestampNet();
    SetAckPayload(buffer, own, message.timestampNet, error);
    log_message(2, logFormat, buffer.length, static_cast<unsigned long>(own),
                static_cast<unsigned long>(message.timestampNet), error);
    SendMsgToOMC(buffer.bytes, buffer.length);
}

// Bytes that cannot be read, messages of another class and unknown kinds are dropped without an
// answer.
void CMesManager::HandleMessage(const BYTE* bytes, std::size_t length)
{
    MessengerMessage message;
    if (!ReadMessengerMessage(bytes, length, message) || message.messageClass != MESSENGER_CLASS_CONVERSATION)
        return;
    switch (message.kind) {
    case MESSENGER_KIND_TEXT:
        HandlePlainTextReport(message);
        break;
    case MESSENGER_KIND_ACK:
        HandlePlainTextAck(message);
        break;
    case MESSENGER_KIND_INVITE:
        HandleInvite(message);
        break;
    case MESSENGER_KIND_INVITE_REPLY:
        HandleInviteReply(message);
        break;
    case MESSENGER_KIND_BYE:
        HandleBye(message);
        break;
    case MESSENGER_KIND_BROADCAST:
        HandleBroadcast(message);
        break;
    default:
        break;
    }
}

// Answers an invitation twice: an acknowledgement at once, then a reply with the user's decision.
// HandlePlainTextReport also comes here with a text from a peer that has no conversation.
void CMesManager::HandleInvite(const MessengerMessage& message)
{
    const sMessengerSenderData& peer = message.head.sender;
    if (Conversation* existing = FindConversation(peer, FALSE)) {
        if (existing->window->m_lastReceivedTimestampNet == message.timestampNet)
            return;  // a repetition
    }
    log_message(2, "HandleInvite: buffLen = %d, m_remoteLastTimestamp = mesBuff->timestamp = %lu",
                static_cast<int>(MESSENGER_HEADER_SIZE) + message.payloadLength,
                static_cast<unsigned long>(message.timestampNet));
    // Sent before the question, because the user may take any time to decide, while a waiting
    // CMessenger gives up after its delivery time.
    SendAck(message, MESSENGER_KIND_ACK, 0, "HandleInvite:Ack sended: buffLen = %d, TS = %lu, TSR = %lu, err = %d");
    Conversation* conversation = FindOrAccept(peer);
    if (conversation != nullptr) {
        CMessenger& window = *conversation->window;
        // Stored once the conversation exists, so that the test at the top recognises the same
        // invitation when it comes again.
        window.m_lastReceivedTimestampNet = message.timestampNet;
        // SW_RESTORE brings back a minimized window, which SW_SHOW alone would leave minimized.
        window.ShowWindow(SW_RESTORE);
        window.ShowWindow(SW_SHOW);
        window.SetPeerFromSenderData(peer);
        // HandleBye accepts a bye only with a zero bye stamp and the connected flag set, so both
        // are prepared for the new call.
        window.m_byeTimestampNet = 0;
        window.m_connected = TRUE;
        window.ShowEvent(MSG_EVENT_TEXT_RECEIVED, TRUE, &message);
    }
    // Goes out for a refusal too, so that the caller can take back its connected flag.
    SendAck(message, MESSENGER_KIND_INVITE_REPLY, conversation != nullptr ? INVITE_ACCEPTED : INVITE_REJECTED,
            "HandleInviteReply:Ack sended: buffLen = %d, TS = %lu, TSR = %lu, err = %d");
}

void CMesManager::HandlePlainTextReport(const MessengerMessage& message)
{
    Conversation* conversation = FindConversation(message.head.sender, FALSE);
    // Without a window there is nobody to show the text to, so the user is asked as for an
    // invitation, and the text appears only after consent.
    if (conversation == nullptr) {
        HandleInvite(message);
        return;
    }
    CMessenger& window = *conversation->window;
    if (window.m_lastReceivedTimestampNet == message.timestampNet)
        return;
    window.m_lastReceivedTimestampNet = message.timestampNet;
    window.ShowWindow(SW_RESTORE);
    window.ShowWindow(SW_SHOW);
    window.SetPeerFromSenderData(message.head.sender);
    window.ShowEvent(MSG_EVENT_TEXT_RECEIVED, TRUE, &message);
    log_message(2, "HandlePlainTextReport: buffLen = %d, m_remoteLastTimestamp = mesBuff->timestamp = %lu",
                static_cast<int>(MESSENGER_HEADER_SIZE) + message.payloadLength,
                static_cast<unsigned long>(message.timestampNet));
    // A text for an open conversation needs no question, so its acknowledgement follows the
    // display.
    SendAck(message, MESSENGER_KIND_ACK, 0,
            "HandlePlainTextReport:Ack sended: buffLen = %d, TS = %lu, TSR = %lu, err = %d");
}

// Confirms delivery of the last text sent, including one sent as an invitation: SendInviteOrText
// stores the stamp T in both fields, the acknowledgement of T is matched here, and the later reply
// to T is matched in HandleInviteReply.
void CMesManager::HandlePlainTextAck(const MessengerMessage& message)
{
    Conversation* conversation = FindConversation(message.head.sender, FALSE);
    if (conversation == nullptr)
        return;
    CMessenger& window = *conversation->window;
    if (!IsAwaitedAnswer(message, window.m_lastSentTimestampNet, window.m_lastInviteTimestampNet, "HandlePlainTextAck"))
        return;
    // With the awaited stamp cleared, a second copy of the same acknowledgement no longer matches,
    // and the text is not printed twice.
    window.m_lastSentTimestampNet = 0;
    // The timer must stop before it can report the delivered text as undeliverable.
    window.StopDeliveryWait();
    window.ShowEvent(MSG_EVENT_OWN_TEXT, TRUE, nullptr);
}

void CMesManager::HandleInviteReply(const MessengerMessage& message)
{
    Conversation* conversation = FindConversation(message.head.sender, FALSE);
    if (conversation == nullptr)
        return;
    CMessenger& window = *conversation->window;
    if (!IsAwaitedAnswer(message, window.m_lastInviteTimestampNet, window.m_lastInviteTimestampNet,
                         "HandleInviteReply"))
        return;
    // The value 1 marks that no invitation is open; ShowEvent tests for it before it enables the
    // Send button.
    window.m_lastInviteTimestampNet = 1;
    window.ShowEvent(MSG_EVENT_INVITE_REPLY, TRUE, &message);
}

// Only the first bye of a connected conversation counts. The window stays open with its text, and
// since the connected flag is cleared, the next text typed there goes out as an invitation.
void CMesManager::HandleBye(const MessengerMessage& message)
{
    Conversation* conversation = FindConversation(message.head.sender, FALSE);
    if (conversation == nullptr)
        return;
    log_message(2, "HandleBye: TS = %lu", static_cast<unsigned long>(message.timestampNet));
    CMessenger& window = *conversation->window;
    if (window.m_byeTimestampNet != 0 || !window.m_connected)
        return;
    window.m_byeTimestampNet = message.timestampNet;
    window.m_connected = FALSE;
    window.ShowEvent(MSG_EVENT_BYE, TRUE, &message);
}

void CMesManager::HandleBroadcast(const MessengerMessage& message)
{
    log_message(2, "HandleBroadcast: buffLen = %d, m_remoteLastTimestamp = mesBuff->timestamp = %lu",
                static_cast<int>(MESSENGER_HEADER_SIZE) + message.payloadLength,
                static_cast<unsigned long>(message.timestampNet));
    // Broadcasts meant for another application type are logged but not shown, and no broadcast is
    // acknowledged.
    if (message.head.receiver.appType != APP_TYPE_ACP)
        return;
    MessageBeep(MB_ICONINFORMATION);
    std::string text =
        PeerDescription("Broadcast message from user ", message.head.sender, true) + ":\n\n\t" + message.text;
    MessageBox(text.c_str(), "Broadcast message", MB_OK | MB_ICONINFORMATION);
}

// Shared by the three ways a wait can end: the report arrives, the time runs out, or the chooser
// closes.
void CMesManager::EndUsersWait()
{
    KillTimer(kUsersTimer);
    m_waitingForUsers = FALSE;
}

void CMesManager::StartConversation()
{
    // The manager's window has no controls; here it is needed to own the timer, so it is made on
    // first use.
    if (GetSafeHwnd() == NULL_HWND && !Create(IDD_MESSENGER_MANAGER, nullptr))
        return;
    m_chooser = std::make_unique<CConnectionDlg>(nullptr);
    m_chooser->SetPickMessenger(TRUE);
    m_waitingForUsers = TRUE;
    // Must be set before DoModal, which returns only when the chooser closes. Its message loop
    // delivers the timer and the report meanwhile.
    m_timerId = SetTimer(kUsersTimer, kUsersWaitMs);
    INT_PTR result = m_chooser->DoModal();
    // The user may close the chooser before the report comes; ending the wait keeps OnTimer and
    // OnUsersReport from acting afterwards.
    EndUsersWait();
    if (result == IDOK) {
        // Refers to data inside the chooser, which is therefore released only at the end of the
        // method.
        const sPickedUser& user = m_chooser->GetPickedUser();
        std::string application = FieldText(user.column1, sizeof user.column1);
        BYTE type = 0;
        if (application == "ACP")
            type = APP_TYPE_ACP;
        else if (application == "WS-GU")
            type = APP_TYPE_WS_GU;
        else
            log_error("CMesManager::FillSenderDataStruct(): Unknown application type");
        // An ACP peer gets id 0, as ACP clients put 0 into their own sender data. The key made
        // here thus has the same form as the one that comes with their messages.
        sMessengerSenderData peer = MakeSenderData(type, type == APP_TYPE_WS_GU ? user.idNet : 0, user.ipNet,
                                                   FieldText(user.name, sizeof user.name));
        Conversation* conversation = FindConversation(peer, FALSE);
        if (conversation == nullptr)
            conversation = OpenConversation(peer);
        if (conversation != nullptr) {
            conversation->window->SetPeerFromUser(user);
            conversation->window->ShowWindow(SW_SHOW);
        }
    }
    m_chooser.reset();
}

// Takes the report only while the chooser is open and waiting; one that comes late or unasked is
// ignored, so it cannot overwrite a list already filled.
LRESULT CMesManager::OnUsersReport(const ReceivedBytes& report)
{
    if (!m_chooser || !m_waitingForUsers)
        return 0;
    EndUsersWait();
    m_chooser->List().DeleteAllItems();
    m_chooser->SetACPUsersForMessenger(TRUE, report.data, report.size);
    return 0;
}

void CMesManager::OnTimer(UINT_PTR id)
{
    if (id != kUsersTimer)
        return;
    EndUsersWait();
    // FALSE with no data tells the open chooser that no report came in time.
    if (m_chooser)
        m_chooser->SetACPUsersForMessenger(FALSE, nullptr, 0);
}

// The broadcast window is made once and afterwards only hidden and shown again. If Create fails,
// the object stays without a handle, and the next call tries again.
void CMesManager::OpenBroadcastWindow()
{
    if (!m_broadcastWindow)
        m_broadcastWindow = std::make_unique<CMessenger>(this, sMessengerSenderData{}, TRUE);
    if (m_broadcastWindow->GetSafeHwnd() != NULL_HWND) {
        m_broadcastWindow->ShowWindow(SW_RESTORE);
        m_broadcastWindow->ShowWindow(SW_SHOW);
        return;
    }
    if (!m_broadcastWindow->Create()) {
        MessageBox("Error creating ACP Messenger window", "Error", MB_OK);
        return;
    }
    m_broadcastWindow->ShowWindow(SW_SHOW);
}

void CMesManager::ShowConversationByMenuId(UINT commandId)
{
    if (Conversation* conversation = FindConversationByMenuId(commandId)) {
        conversation->window->ShowWindow(SW_RESTORE);
        conversation->window->ShowWindow(SW_SHOW);
    }
}

// Conversations without a menu entry hold -1, which matches none of the five menu ids.
Conversation* CMesManager::FindConversationByMenuId(UINT commandId)
{
    for (auto& [peer, conversation] : m_conversations)
        if (conversation.menuId == static_cast<int>(commandId))
            return &conversation;
    return nullptr;
}

// Takes the message that CMessenger::OnCancel posts. The pointer is only compared until a map
// entry proves that the window still exists, so a second notice for the same window finds nothing
// and does no harm.
LRESULT CMesManager::OnConversationClosed(const ConversationClosed& closed)
{
    CMessenger* window = closed.conversation;
    if (window == m_broadcastWindow.get()) {
        // The broadcast window is kept for later use, so its input and the own name are reset now.
        m_broadcastWindow->ResetForLoggedInUser();
        m_broadcastWindow->ShowWindow(SW_HIDE);
        return 0;
    }
    for (auto it = m_conversations.begin(); it != m_conversations.end(); ++it) {
        CMessenger* candidate = it->second.window.get();
        log_message(4, "CMesManager::FindWindowHandle myaddr - %ld, wnd=%ld", static_cast<long>(it->first.ipNet),
                    static_cast<long>(reinterpret_cast<std::intptr_t>(candidate)));
        if (candidate != window)
            continue;
        log_message(4, "FOUND CMesManager::FindWindowHandle myaddr - %ld, wnd=%ld", static_cast<long>(it->first.ipNet),
                    static_cast<long>(reinterpret_cast<std::intptr_t>(candidate)));
        // The menu id lives in the entry, so the item must go before the entry is erased.
        DeleteMenuItem(it->second.menuId);
        candidate->ShowWindow(SW_HIDE);
        // Deletes the window and makes the iterator invalid; the loop must end here.
        m_conversations.erase(it);
        break;
    }
    return 0;
}

// Ends everything at once. The windows are destroyed without passing through their OnCancel, so no
// bye is sent to the peers.
void CMesManager::CloseAllConversations()
{
    for (auto& [peer, conversation] : m_conversations)
        DeleteMenuItem(conversation.menuId);
    m_conversations.clear();
    if (m_broadcastWindow) {
        if (m_broadcastWindow->GetSafeHwnd() != NULL_HWND)
            m_broadcastWindow->ShowWindow(SW_HIDE);
        m_broadcastWindow.reset();
    }
    // The chooser is only told to end, not released, because StartConversation is still inside its
    // DoModal and resets it after the return.
    if (m_chooser && m_chooser->GetSafeHwnd() != NULL_HWND)
        m_chooser->EndDialog(IDCANCEL);
}
