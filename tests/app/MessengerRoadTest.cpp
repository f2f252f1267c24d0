// The messenger through the real program: messages of the simulated OMC (group 10, message 4) reach the conversation
// manager of the full control panel's main window, which prompts for the incoming call, answers through the OMC and
// opens the conversation window; the operator's reply and the closing bye go back to the OMC byte by byte.
#include "FullPanelWindow.h"
#include "MainWindowFixture.h"

#include "admin/MessengerMessages.h"
#include "app/MesManager.h"
#include "app/UserAdminWindows.h"
#include "comm/OmcMessages.h"
#include "database/ByteOrder.h"
#include "peers/SimulatedOmc.h"
#include "platform/Messages.h"
#include "support/DialogDriver.h"
#include "support/Screenshot.h"

#include <arpa/inet.h>
#include <atomic>
#include <mutex>

namespace mainwindowtest {
namespace {

std::string MessageFrom(const sMessengerSenderData& sender, WORD kind, DWORD timestampHost, const std::string& text)
{
    MessengerBuffer buffer;
    sMessengerSenderData receiver = MakeSenderData(APP_TYPE_ACP, 0, 0, "alice");
    BuildMessengerHead(buffer, sender, receiver, MESSENGER_CLASS_CONVERSATION, kind);
    SetTextPayload(buffer, htonl(timestampHost), text);
    return peers::Frame(
        std::string(reinterpret_cast<const char*>(buffer.bytes), static_cast<std::size_t>(buffer.length)));
}

std::vector<MessengerMessage> SentMessages(peers::SimulatedOmc& omc)
{
    std::vector<MessengerMessage> sent;
    for (const auto& frame : omc.Frames()) {
        if (frame.Group() != 10 || frame.Id() != 4)
            continue;
        MessengerMessage message;
        if (ReadMessengerMessage(reinterpret_cast<const BYTE*>(frame.body.data()), frame.body.size(), message))
            sent.push_back(message);
    }
    return sent;
}

int CountKind(peers::SimulatedOmc& omc, WORD kind)
{
    int count = 0;
    for (const MessengerMessage& message : SentMessages(omc))
        count += message.kind == kind;
    return count;
}

class MessengerRoadTest : public MainWindowFixture {
protected:
    std::unique_ptr<CAdminpnlDlg> NewWindow() override { return std::make_unique<CFullPanelWindow>(); }
    CMesManager& Manager() { return static_cast<CFullPanelWindow&>(*window).UserAdminWindows().Messenger(); }
};

TEST_F(MessengerRoadTest, IncomingCallTextBothWaysAndBye)
{
    const std::uint32_t omcNet = peers::LoopbackAddressFor(TestName() + ".omc");
    peers::SimulatedOmc omc(omcNet);
    ASSERT_TRUE(omc.Listening());
    // Every text the console sends is acknowledged by the peer with the text's own time stamp.
    omc.SetScript([](const peers::ReceivedFrame& frame) {
        std::vector<std::string> replies;
        MessengerMessage message;
        if (frame.Group() == 10 && frame.Id() == 4 &&
            ReadMessengerMessage(reinterpret_cast<const BYTE*>(frame.body.data()), frame.body.size(), message) &&
            message.kind == MESSENGER_KIND_TEXT) {
            MessengerBuffer ack;
            BuildMessengerHead(ack, message.head.receiver, message.head.sender, MESSENGER_CLASS_CONVERSATION,
                               MESSENGER_KIND_ACK);
            SetAckPayload(ack, htonl(77), message.timestampNet, 0);
            replies.push_back(peers::Frame(
                std::string(reinterpret_cast<const char*>(ack.bytes), static_cast<std::size_t>(ack.length))));
        }
        return replies;
    });
    MakeWindow();
    OpenWindow();
    LogIn(omcNet);
    boxes->Clear();

    // A peer the operator turns away: acknowledged, answered with -2, no conversation.
    const sMessengerSenderData eve = MakeSenderData(APP_TYPE_ACP, 0, htonl(0x7F000033), "eve");
    boxes->Answer(IDCANCEL);
    omc.SendRaw(MessageFrom(eve, MESSENGER_KIND_INVITE, 500, "hi?"));
    ASSERT_TRUE(PumpUntil([&] { return CountKind(omc, MESSENGER_KIND_INVITE_REPLY) == 1; }));
    EXPECT_EQ(boxes->Last().request.text, "Incoming call from: eve, application ACP, IP: 127.0.0.51");
    EXPECT_EQ(SentMessages(omc).back().error, INVITE_REJECTED);
    EXPECT_EQ(Manager().ConversationCount(), 0u);

    // Dan's invitation is accepted (the box's OK), and the same invitation again is dropped.
    const sMessengerSenderData dan = MakeSenderData(APP_TYPE_ACP, 0, htonl(0x7F000032), "dan");
    omc.SendRaw(MessageFrom(dan, MESSENGER_KIND_INVITE, 1000, "Hello alice"));
    ASSERT_TRUE(PumpUntil([&] { return CountKind(omc, MESSENGER_KIND_INVITE_REPLY) == 2; }));
    omc.SendRaw(MessageFrom(dan, MESSENGER_KIND_INVITE, 1000, "Hello alice"));
    PumpEvents(300);
    EXPECT_EQ(CountKind(omc, MESSENGER_KIND_INVITE_REPLY), 2) << "a repetition is not answered";
    ASSERT_EQ(Manager().ConversationCount(), 1u);
    MessengerMessage reply = SentMessages(omc).back();
    EXPECT_EQ(reply.error, INVITE_ACCEPTED);
    EXPECT_EQ(reply.ackedTimestampNet, htonl(1000u));
    EXPECT_EQ(SenderUserName(reply.head.receiver), "dan");
    CMessenger* conversation = Manager().FindConversation(dan, FALSE)->window.get();
    ASSERT_NE(conversation, nullptr);
    EXPECT_NE(conversation->GetText().find("dan says:\r\nHello alice"), std::string::npos);

    // The operator answers: a text within the conversation (kind 0); the peer's acknowledgement shows it delivered.
    TypeText(conversation->Pane(), IDC_MSG_TEXT, "Hi dan");
    ClickButton(conversation->Pane(), IDOK);
    ASSERT_TRUE(PumpUntil([&] { return conversation->GetText().find("alice says:\r\nHi dan") != std::string::npos; }));
    // The text is on its way to the OMC once the conversation shows it.
    ASSERT_TRUE(PumpUntil([&] { return CountKind(omc, MESSENGER_KIND_TEXT) >= 1; }));
    MessengerMessage text;
    for (const MessengerMessage& sent : SentMessages(omc))
        if (sent.kind == MESSENGER_KIND_TEXT)
            text = sent;
    EXPECT_EQ(text.text, "Hi dan");
    EXPECT_EQ(text.payloadLength, 4 + 6 + 1);
    EXPECT_EQ(SenderUserName(text.head.receiver), "dan");
    const DWORD receiverIpNet = text.head.receiver.ipNet;
    EXPECT_EQ(receiverIpNet, htonl(0x7F000032));
    SaveScreenshot(*conversation, "MessengerConversation");

    // Closing sends one bye and ends the conversation.
    ClickButton(conversation->Pane(), IDCANCEL);
    ASSERT_TRUE(PumpUntil([&] { return Manager().ConversationCount() == 0; }));
    ASSERT_TRUE(PumpUntil([&] { return CountKind(omc, MESSENGER_KIND_BYE) >= 1; }));
    PumpEvents(300);
    EXPECT_EQ(CountKind(omc, MESSENGER_KIND_BYE), 1);
}

// Starting a conversation: the manager waits for the connected users while its chooser runs, and a users report
// reaches the chooser only while that wait is on.
TEST_F(MessengerRoadTest, TheUsersReportReachesTheChooserOnlyWhileTheManagerWaitsForIt)
{
    const std::uint32_t omcNet = peers::LoopbackAddressFor(TestName() + ".omc");
    peers::SimulatedOmc omc(omcNet);
    ASSERT_TRUE(omc.Listening());
    omc.SetScript([](const peers::ReceivedFrame&) { return std::vector<std::string>{}; });
    MakeWindow();
    OpenWindow();
    LogIn(omcNet);
    boxes->Clear();
    EXPECT_FALSE(Manager().IsWaitingForUsers());

    const std::string text = "1\r\nMon Nov 13 10:00:00 2023\r\n10.0.0.5\tACP\tanna\t3\t-1\n";
    std::vector<BYTE> report(ACP_USERS_TEXT_OFFSET, 0);
    report.insert(report.end(), text.begin(), text.end());
    // The report as the OMC link hands it to the main window, then a call queued behind it.
    auto deliverReport = [&] {
        bool handled = false;
        PostMessageWithData(Hwnd(), WM_SYSTEM_REPORT_REPLY_MSG, report, static_cast<LPARAM>(report.size()));
        PostWindowCall(Hwnd(), [&handled](CWnd&) { handled = true; });
        return PumpUntil([&handled] { return handled; });
    };
    auto listsAnna = [](CConnectionDlg& chooser) {
        for (int row = 0; row < chooser.List().GetItemCount(); ++row)
            if (chooser.List().GetItemText(row, 0) == "anna")
                return true;
        return false;
    };
    bool ran = false;
    ScriptNextModal(IDD_CONNECTION_DLG, [&](CDialog& shown) {
        ran = true;
        auto& chooser = static_cast<CConnectionDlg&>(shown);
        EXPECT_TRUE(Manager().IsWaitingForUsers());
        Manager().SetWaitingForUsers(FALSE);
        ASSERT_TRUE(deliverReport());
        EXPECT_FALSE(listsAnna(chooser)) << "a report nobody waits for is dropped";
        Manager().SetWaitingForUsers(TRUE);
        ASSERT_TRUE(deliverReport());
        EXPECT_TRUE(listsAnna(chooser));
        EXPECT_FALSE(Manager().IsWaitingForUsers()) << "the report ended the wait";
        ClickButton(shown, IDCANCEL);
    });
    Command(ID_MESSENGER_START_CONVERSATION);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(Manager().IsWaitingForUsers());
    EXPECT_EQ(Manager().ConversationCount(), 0u);
}

// Closing the input pane ends only the pane: its window goes (again is harmless) and the messenger window stays.
TEST_F(MessengerRoadTest, ClosingThePaneLeavesTheMessengerWindow)
{
    MakeWindow();
    OpenWindow();
    Manager().OpenBroadcastWindow();
    CMessenger* messenger = Manager().BroadcastWindow();
    ASSERT_NE(messenger, nullptr);
    ASSERT_NE(messenger->Pane().GetSafeHwnd(), NULL_HWND);
    messenger->ClosePane();
    EXPECT_EQ(messenger->Pane().GetSafeHwnd(), NULL_HWND);
    EXPECT_NE(messenger->GetSafeHwnd(), NULL_HWND);
    messenger->ClosePane();
    EXPECT_EQ(messenger->Pane().GetSafeHwnd(), NULL_HWND);
    messenger->DestroyWindow();
}

}  // namespace
}  // namespace mainwindowtest
