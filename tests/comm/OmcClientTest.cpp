// The OMC client task against the simulated OMC on loopback: the login frame, the login's refusals, logout and
// reload frames, reconnect, the reply watchdog, and a misbehaving OMC.
#include "OmcTestSupport.h"

#include "baselib/install_folders.h"
#include "baselib/log_core.h"
#include "baselib/omc_errors.h"
#include "comm/IniParser.h"
#include "comm/LoginData.h"
#include "comm/ProfileManager.h"
#include "peers/SimulatedOmc.h"
#include "support/LogCapture.h"
#include "support/ScriptedMessageBoxes.h"

#include <arpa/inet.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace omctest;
using peers::Frame;
using peers::SimulatedOmc;

constexpr char kUser[] = "alice";
constexpr char kPassword[] = "p4ss-word-16chr!";  // 16 characters: the longest the login record holds

// Joins suite and test name, for example "OmcLinkTest.CancelledDialogStartsNothing". It works only
// while a test is running, since gtest has no current test otherwise.
std::string TestName()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

// Gives each test its own loopback address and profile folder and points the link's process-wide
// hooks at members of the fixture. Because those hooks and the connection state outlive a test,
// TearDown has to undo whatever SetUp or a test body changed.
class OmcLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_ip = peers::LoopbackAddressFor(TestName());
        // Process id and address together keep the folder apart from that of another test or of a
        // second run at the same time.
        m_profileDir = std::filesystem::temp_directory_path() /
                       ("korla-omc-" + std::to_string(::getpid()) + "-" + std::to_string(m_ip));
        std::filesystem::create_directories(m_profileDir);
        // The path is captured as a string by value, so the reader does not depend on the fixture
        // when the link calls it.
        SetProfileFolderReader([dir = m_profileDir.string()] { return dir; });
        SetProfileManager(&m_profiles);
        SetOmcMainWindow(m_window.GetSafeHwnd());
        // Plays the main window's part when a task reports its end: the connection state is reset
        // only once the window handles the message. Tests that must look at the state the task
        // itself leaves behind set this handler to nullptr.
        m_window.onTaskExit = [](int) { ResetOMCConnectionState(); };
    }

    void TearDown() override
    {
        // The link is stopped before anything else, because a running task could still use the
        // window, the login data, the profile manager and the folder that the next lines take
        // away.
        StopOMCLink(5000);
        ResetOmcMainWindowLink();
        ResetLoginData();
        ResetOmcGroupsState();
        SetOMCConnectTimeout(60000);
        SetConnectDialogRunner(nullptr);
        SetProfileManager(nullptr);
        SetProfileFolderReader(nullptr);
        // With the error_code overload a failed removal is ignored instead of throwing out of
        // TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(m_profileDir, ignored);
        m_window.DestroyWindow();
    }

    // Both address fields name the simulated OMC, so by default it counts as the last OMC used,
    // the case in which a stored signature is sent.
    ConnectDialogResult DialogInput() const
    {
        return ConnectDialogResult{peers::AddressText(m_ip), kUser, kPassword, peers::AddressText(m_ip)};
    }

    // Replaces the connect dialog by a canned answer. The input is copied into the runner, since
    // the runner stays installed after this call returns; true means confirmed, false would mean
    // cancelled.
    void AnswerDialogWith(const ConnectDialogResult& input)
    {
        SetConnectDialogRunner([input](ConnectDialogResult* result) {
            *result = input;
            return true;
        });
    }

    // Logs in through the menu command and waits until the OMC's reply was handled.
    void LogIn(SimulatedOmc& omc)
    {
        // The order matters: the runner must be installed before ConnectToOMC asks for the
        // dialog's result.
        AnswerDialogWith(DialogInput());
        ASSERT_EQ(ConnectToOMC(), 1);
        ASSERT_TRUE(omc.WaitForFrame(12, 0));
        // The frame's arrival only proves that the request went out. User type 6 appears in the
        // login data once the client has processed the reply, so the caller may then use the
        // connection.
        ASSERT_TRUE(PumpUntil([] { return GetLoggedInUserData().userType == 6; }));
    }

    // Starts the client task directly, without the dialog and ConnectToOMC, for tests that need
    // only the task. It returns before the login is answered; callers pump until the user type or
    // an exit report shows the outcome.
    void StartTaskWithRequest(const char* user = kUser)
    {
        LoginData login{};
        std::snprintf(login.userName, sizeof login.userName, "%s", user);
        std::snprintf(login.password, sizeof login.password, "%s", kPassword);
        SetLoginRequestData(login);
        ASSERT_TRUE(StartOMCClientTask(m_ip));
    }

    std::uint32_t m_ip = 0;
    std::filesystem::path m_profileDir;
    CProfileManager m_profiles;
    RecordingWindow m_window;
};

// Builds the 131-byte login message: an 8-byte header, user name at offset 8, password at 24, 28
// signature bytes at 41, version text at 69, date text at 89 and ten zero bytes from 121. The
// signature is zero here because the fixture's profile folder starts out empty.
std::string ExpectedLoginBody(const std::string& user, const std::string& password)
{
    return Bytes({12, 0, 3, 0, 0, 0, 0, 0}) + FixedText(user, 16) + FixedText(password, 17) + std::string(28, '\0') +
           FixedText("4.300", 20) + FixedText("Jul 16 2006", 32) + std::string(1 + 8 + 1, '\0');
}

TEST_F(OmcLinkTest, LoginFrameIsSentFirstByteForByteAndAnAcceptedLoginIsReported)
{
    SimulatedOmc omc(m_ip);
    ASSERT_TRUE(omc.Listening());
    LogCapture log;
    LogIn(omc);

    auto frames = omc.Frames();
    ASSERT_GE(frames.size(), 1u);
    // Checking index 0 rather than searching the list is what proves that nothing was sent ahead
    // of the login.
    EXPECT_EQ(frames[0].body, ExpectedLoginBody(kUser, kPassword));
    EXPECT_TRUE(PumpUntil([&] { return m_window.Count(WM_OMC_FIRST_LOGIN) == 1; }));
    EXPECT_TRUE(log.Has("User alice logged in, user type is Technician1"));
    EXPECT_TRUE(log.Has("SendLoginMsgToOMC userName alice"));
    // The password travels in the frame but must not turn up in a log line, whichever component
    // wrote it.
    for (const auto& line : log.Lines())
        EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
    EXPECT_EQ(GetCurrentOMCIp(), m_ip);
    // The task sets the OMC's FTP address after it has loaded the profile, so after the login report.
    EXPECT_TRUE(PumpUntil([&] { return GetOMCFtpSite().ipNet == m_ip; }));
    EXPECT_NE(GetOMCSocket(), INVALID_SOCKET);
    EXPECT_TRUE(IsConnectedToOMC());
}

TEST_F(OmcLinkTest, LogoutSendsTheLogoutFrameAndEndsTheConnectionWithOneReport)
{
    SimulatedOmc omc(m_ip);
    LogIn(omc);
    // Answers the confirmation box with OK; without a scripted answer the disconnect would have
    // nobody to confirm it.
    ScriptedMessageBoxes boxes(IDOK);

    ASSERT_EQ(DisconnectFromOMC(), 1);
    ASSERT_TRUE(omc.WaitForFrame(12, 1));
    EXPECT_EQ(omc.Frames().back().body, Bytes({12, 1, 3, 0, 0, 0, 0, 0}) + FixedText(kUser, 16));
    EXPECT_EQ(boxes.Last().request.text, "Are you sure you want to disconnect from OMC?");
    EXPECT_TRUE(omc.WaitForPeerClose(1));
    // Extra pumping after the close gives a second exit report time to arrive, so the count of 1
    // below means exactly one and not just the first.
    PumpFor(100);
    ASSERT_EQ(m_window.Count(WM_TCP_TASK_EXIT), 1);
    EXPECT_EQ(m_window.Of(WM_TCP_TASK_EXIT)[0].wParam, 0u);
    EXPECT_FALSE(IsConnectedToOMC());
}

// Covers both ways of leaving the logout frame unsent: the user cancels and nothing ends, or the
// user confirms while the state is reconnecting and the task ends without a logout.
TEST_F(OmcLinkTest, LogoutCancelledOrWhileReconnectingSendsNoLogout)
{
    SimulatedOmc omc(m_ip);
    LogIn(omc);
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDCANCEL);
    EXPECT_EQ(DisconnectFromOMC(), 0);

    // The state is forced by hand, while the connection from LogIn is in fact still up, so a
    // logout sent by mistake would reach the OMC and be seen.
    SetOMCConnectionState(OMC_STATE_RECONNECTING);
    boxes.Answer(IDOK);
    EXPECT_EQ(DisconnectFromOMC(), 1);
    PumpFor(100);
    EXPECT_EQ(m_window.Count(WM_TCP_TASK_EXIT), 1);
    // A negative check needs a bounded wait: the frame gets 100 ms to show up and must not.
    EXPECT_FALSE(omc.WaitForFrame(12, 1, 100));
}

TEST_F(OmcLinkTest, ReloadRequestCarriesTheUserNameAndTheCallersSignature)
{
    SimulatedOmc omc(m_ip);
    LogIn(omc);
    // The caller fills in only the signature. It starts at byte 24, behind the 8-byte header and
    // the 16-byte user name, both of which the sender writes.
    BYTE request[ROUTING_DATA_REQUEST_SIZE] = {};
    for (int i = 0; i < 28; ++i)
        request[24 + i] = static_cast<BYTE>(i + 1);
    ASSERT_EQ(SendGetRoutingDataMsg(request), 0);
    ASSERT_TRUE(omc.WaitForFrame(3, 21));
    std::string signature;
    // The values 1 to 28 are all different, so a signature shifted or cut by even one byte would
    // not compare equal.
    for (int i = 0; i < 28; ++i)
        signature += static_cast<char>(i + 1);
    EXPECT_EQ(omc.Frames().back().body, Bytes({3, 21, 3, 0, 0, 0, 0, 0}) + FixedText(kUser, 16) + signature);
}

// One row of the refusal table: the first fields shape the simulated OMC's answer, while boxes,
// reason and errorLine are what the client must show, report and log for it.
struct RefusalCase {
    const char* label;
    // Negative when the OMC itself refuses. With 0 the OMC accepts, and the client may still
    // refuse because of the user type, version or user name in the reply.
    signed char result;
    std::uint8_t userType;
    const char* version;
    const char* replyName;
    std::vector<std::pair<std::string, std::string>> boxes;  // caption, text
    // Equals the OMC's result when that is negative, and is -1 when the client is the one that
    // refuses.
    int reason;
    const char* errorLine;  // empty: none expected
};

TEST_F(OmcLinkTest, RefusedLoginsShowTheirBoxesAndEndTheConnectionWithTheResult)
{
    // The first five rows are refused by the OMC, the last three by the client. Version "1.10" is
    // too old because versions compare as text: at the third character '1' sorts before the '5' of
    // "1.5". "Alice" fails against "alice" because the user name comparison respects case.
    const std::vector<RefusalCase> cases = {
        {"db disconnected",
         -34,
         6,
         "2.0",
         "",
         {{"Login Error", "ERROR_LOGIN_DB_DISCONNECTED for user name [alice]"}},
         -34,
         "ERROR_LOGIN_DB_DISCONNECTED for user name [alice]"},
        {"password",
         -33,
         6,
         "2.0",
         "",
         {{"Invalid password", "Invalid password for user name [alice]"}},
         -33,
         "ERROR_LOGIN_PASSWORD for user name [alice]"},
        {"unknown user",
         -32,
         6,
         "2.0",
         "",
         {{"Unknown user", "unknown user - [alice]"}},
         -32,
         "ERROR_LOGIN_NAME unknown user - [alice]"},
        {"in use",
         -16,
         6,
         "2.0",
         "",
         {{"User Name in use", "User [alice] is already connected to ACP"}},
         -16,
         "ERROR_ALREADY_CONNECTED for user name [alice]"},
        {"other code", -3, 6, "2.0", "", {{"OMC Login Error", "OMC Login Error: " + GetOMCErrorString(-3)}}, -3, ""},
        {"dispatcher",
         0,
         4,
         "2.0",
         "",
         {{"Login Error",
           "Users of Dispatcher type are not allowed to use ACP application.\nYou will be disconnected!"},
          {"OMC Login Error", "OMC Login Error: " + GetOMCErrorString(-1)}},
         -1,
         ""},
        {"old version",
         0,
         6,
         "1.10",
         "",
         {{"Incompatible Version", "Incompatible OMC Server Version.\nGot 1.10, expected \"1.5\" or later."}},
         -1,
         ""},
        {"other user", 0, 6, "2.0", "Alice", {}, -1, "USER_LOG_IN user name invalid, expected [alice] got [Alice]"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.label);
        // Each row gets a fresh OMC on the same address, so the link is stopped at the end of the
        // loop body, before this object is destroyed and the next one listens.
        SimulatedOmc omc(m_ip);
        SimulatedOmc::LoginAnswer answer;
        answer.result = each.result;
        answer.userType = each.userType;
        answer.version = each.version;
        answer.userName = each.replyName;
        omc.SetLoginAnswer(answer);
        ScriptedMessageBoxes boxes;
        LogCapture log;
        m_window.Clear();
        // Clears what an earlier row may have left set, so that the check further down sees only
        // the failure of this login.
        ResetEvent(GetOMCFailedEvent());

        StartTaskWithRequest();
        ASSERT_TRUE(PumpUntil([&] { return m_window.Count(WM_TCP_TASK_EXIT) == 1; }));
        // The reason travels in an unsigned wParam. Going through the signed LPARAM first brings a
        // negative value such as -34 back intact.
        EXPECT_EQ(static_cast<int>(static_cast<LPARAM>(m_window.Of(WM_TCP_TASK_EXIT)[0].wParam)), each.reason);
        auto shown = boxes.Requests();
        ASSERT_EQ(shown.size(), each.boxes.size());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].request.caption, each.boxes[i].first);
            EXPECT_EQ(shown[i].request.text, each.boxes[i].second);
            EXPECT_EQ(shown[i].Icon(), MB_ICONHAND);
            EXPECT_TRUE(shown[i].onGuiThread);
        }
        if (each.errorLine[0] != '\0') {
            auto errors = log.Errors();
            EXPECT_NE(std::find(errors.begin(), errors.end(), each.errorLine), errors.end());
        }
        // The failed event is checked when the OMC refuses and for user type 4. The version and
        // user name rows make no statement about it.
        if (each.result < 0 || each.userType == 4) {
            EXPECT_EQ(WaitForSingleObject(GetOMCFailedEvent(), 0), WAIT_OBJECT_0);
        }
        EXPECT_TRUE(omc.WaitForPeerClose(1));
        // A refused login must leave no logged-in user behind, even where the reply carried user
        // type 6.
        EXPECT_EQ(GetLoggedInUserData().userType, 0);
        StopOMCLink(5000);
    }
}

// "1.5" is the lower limit and must itself be accepted; "2.0" passes at its first character.
TEST_F(OmcLinkTest, AcceptedVersionsCompareAsText)
{
    for (const char* version : {"1.5", "2.0"}) {
        SCOPED_TRACE(version);
        SimulatedOmc omc(m_ip);
        SimulatedOmc::LoginAnswer answer;
        answer.version = version;
        omc.SetLoginAnswer(answer);
        // Wipes the user type 6 of the previous round, which would otherwise satisfy the wait
        // below before the new login is answered.
        ResetLoginData();
        StartTaskWithRequest();
        ASSERT_TRUE(PumpUntil([] { return GetLoggedInUserData().userType == 6; }));
        EXPECT_EQ(m_window.Count(WM_TCP_TASK_EXIT), 0);
        StopOMCLink(5000);
    }
}

TEST_F(OmcLinkTest, ReconnectWhileTheOldTaskIsBlockedInReceiveReportsOnceAndKeepsTheNewConnection)
{
    SimulatedOmc omc(m_ip);
    LogIn(omc);
    m_window.onTaskExit = nullptr;  // a reconnect keeps the connection state
    LogCapture log;

    ASSERT_EQ(ReconnectToOMC(), 1);
    ASSERT_TRUE(omc.WaitForConnections(2));
    ASSERT_TRUE(omc.WaitForPeerClose(1));
    // Connections are numbered from 1, so a frame on number 2 shows that the new task has got as
    // far as sending.
    ASSERT_TRUE(PumpUntil([&] {
        auto frames = omc.Frames();
        return std::count_if(frames.begin(), frames.end(), [](const auto& f) { return f.connection == 2; }) >= 1;
    }));
    PumpFor(200);
    ASSERT_EQ(m_window.Count(WM_TCP_TASK_EXIT), 1);
    EXPECT_EQ(m_window.Of(WM_TCP_TASK_EXIT)[0].wParam, 0u);

    // The new connection is open and is the one the senders use.
    ASSERT_EQ(SendConnectionTableRequest(), 0);
    ASSERT_TRUE(omc.WaitForFrame(3, 20));
    EXPECT_EQ(omc.Frames().back().connection, 2);
    EXPECT_EQ(omc.Frames().back().body, Bytes({3, 20, 3, 0, 0, 0, 0, 0}));

    // The capture began after the login, so one close line is expected, for the old socket. A
    // second close could hit the new connection, because the system may hand out the same
    // descriptor number again.
    int closed = 0;
    for (const auto& line : log.Lines())
        if (line.rfind("CloseServerSock: Socket", 0) == 0)
            ++closed;
    EXPECT_EQ(closed, 1);
    for (const auto& error : log.Errors())
        EXPECT_EQ(error.find("Close socket"), std::string::npos) << error;
}

TEST_F(OmcLinkTest, WatchdogEndsALoginThatIsNeverAnswered)
{
    SimulatedOmc omc(m_ip);
    SimulatedOmc::LoginAnswer silent;
    // The OMC accepts the connection and reads the login but stays silent, which leaves only the
    // watchdog to end the attempt.
    silent.answer = false;
    omc.SetLoginAnswer(silent);
    // Must be set before ConnectToOMC. The same 300 comes back as the wParam of WM_PROGRESS_START.
    SetOMCConnectTimeout(300);
    LogCapture log;
    AnswerDialogWith(DialogInput());

    ASSERT_EQ(ConnectToOMC(), 1);
    ASSERT_TRUE(PumpUntil([&] { return m_window.Count(WM_TCP_TASK_EXIT) == 1; }));
    EXPECT_EQ(m_window.Of(WM_TCP_TASK_EXIT)[0].wParam, 1u);
    ASSERT_EQ(m_window.Count(WM_PROGRESS_START), 1);
    EXPECT_EQ(m_window.Of(WM_PROGRESS_START)[0].wParam, 300u);
    EXPECT_TRUE(PumpUntil([&] { return m_window.Count(WM_PROGRESS_STOP) == 1; }));
    EXPECT_TRUE(PumpUntil([&] { return m_window.Count(GetSetOMCConnectionUIMessage()) == 1; }));
    EXPECT_EQ(m_window.Of(GetSetOMCConnectionUIMessage())[0].wParam, 1u);
    EXPECT_TRUE(
        PumpUntil([&] { return log.Has("OMC server connection/reload process problem - no reply from OMC server."); }));
    EXPECT_TRUE(omc.WaitForPeerClose(1));
    PumpFor(100);
    // The watchdog ends the connection while the task is still waiting for a reply; together they
    // must produce one report, not two.
    EXPECT_EQ(m_window.Count(WM_TCP_TASK_EXIT), 1);
}

// Pins the exact messages, in order, for each way a wait can end. Rows without an action let the
// wait run out.
TEST_F(OmcLinkTest, WatchdogReportsTheEventThatEndedItsWait)
{
    struct Case {
        const char* label;
        WaitKind kind;
        std::function<void()> act;
        std::vector<UINT> posted;
    };
    // The watchdog takes its wait by address, so the values are static and stay valid however long
    // it runs. With the long one only the event can end the wait; the short one makes the timeout
    // rows quick.
    static int longWait = 60000;
    static int shortWait = 50;
    const UINT setConnected = GetSetConnectedToOMCMessage();
    // The position of WM_GU_REPLY_OR_TIMEOUT differs: it precedes WM_PROGRESS_STOP when the unit
    // answered, follows it when a unit connect timed out, and is absent when a unit answer timed
    // out.
    const std::vector<Case> cases = {
        {"connected",
         WaitKind::OMCConnect,
         [] { SetEvent(GetOMCConnectedEvent()); },
         {WM_PROGRESS_START, WM_PROGRESS_STOP}},
        {"failed",
         WaitKind::OMCConnect,
         [] { SetEvent(GetOMCFailedEvent()); },
         {WM_PROGRESS_START, setConnected, WM_PROGRESS_STOP}},
        {"unit answered",
         WaitKind::GUResponse,
         [] { SetEvent(GetUnitReplyEvent()); },
         {WM_PROGRESS_START, WM_GU_REPLY_OR_TIMEOUT, WM_PROGRESS_STOP}},
        {"unit connect timed out",
         WaitKind::GUConnect,
         nullptr,
         {WM_PROGRESS_START, WM_PROGRESS_STOP, WM_GU_REPLY_OR_TIMEOUT}},
        {"unit answer timed out", WaitKind::GUResponse, nullptr, {WM_PROGRESS_START, WM_PROGRESS_STOP}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.label);
        m_window.Clear();
        StartReplyWatchdog(each.act ? &longWait : &shortWait, each.kind);
        // The event may be set only after the watchdog has reported its start, because it discards
        // replies signalled before that.
        ASSERT_TRUE(PumpUntil([&] { return m_window.Count(WM_PROGRESS_START) == 1; }));
        if (each.act)
            each.act();
        ASSERT_TRUE(PumpUntil([&] { return m_window.Count(WM_PROGRESS_STOP) == 1; }));
        // Some rows post a message after WM_PROGRESS_STOP. Ending the watchdog and then pumping
        // makes sure that it is in the list before the comparison.
        StopReplyWatchdogs(5000);
        PumpFor(50);
        std::vector<UINT> posted;
        for (const auto& message : m_window.Messages())
            posted.push_back(message.message);
        EXPECT_EQ(posted, each.posted);
    }
}

TEST_F(OmcLinkTest, WatchdogOnTheCallersThreadForgetsEarlierRepliesAndReportsItsTimeOut)
{
    int wait = 50;
    SetEvent(GetUnitReplyEvent());  // set before the watchdog started: not the reply it waits for
    m_window.Clear();
    // Called directly, the watchdog blocks this thread for its 50 ms, so its messages are handled
    // only by the pump that follows.
    EXPECT_EQ(ReplyWatchdog(&wait, WaitKind::GUConnect), 0u);
    ASSERT_TRUE(PumpUntil([&] { return m_window.Count(WM_GU_REPLY_OR_TIMEOUT) == 1; }));
    std::vector<UINT> posted;
    for (const auto& message : m_window.Messages())
        posted.push_back(message.message);
    // The same sequence as the "unit connect timed out" row of the previous test, although the
    // reply event was set beforehand.
    EXPECT_EQ(posted, (std::vector<UINT>{WM_PROGRESS_START, WM_PROGRESS_STOP, WM_GU_REPLY_OR_TIMEOUT}));
}

// Needs no OMC or fixture: a connected socket pair lets the test watch the far end directly.
TEST(OmcSocketClose, PrepareSocketForCloseShutsBothDirectionsAndLogsEach)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    LogCapture log;
    EXPECT_EQ(PrepareSocketForClose(pair[0]), 0);
    EXPECT_TRUE(log.Has("PrepareSocketForClose-shutdown1 rc=0"));
    EXPECT_TRUE(log.Has("PrepareSocketForClose-shutdown2 rc=0"));
    char byte = 0;
    // Has to come before the close of pair[0], which would also end the stream and hide whether
    // the shutdown did it.
    EXPECT_EQ(read(pair[1], &byte, 1), 0);  // the peer sees the end of the stream
    close(pair[0]);
    close(pair[1]);
}

// An empty folder name makes the connect fail with -1, as distinct from the 0 of a cancelled
// dialog.
TEST_F(OmcLinkTest, ConnectWithoutAProfileFolderFailsAtOnce)
{
    SetProfileFolderReader([] { return std::string(); });
    ScriptedMessageBoxes boxes;
    AnswerDialogWith(DialogInput());
    EXPECT_EQ(ConnectToOMC(), -1);
    // The watchdog learns of the failure from event B instead of waiting out its 60 s.
    EXPECT_TRUE(PumpUntil([&] { return m_window.Count(WM_PROGRESS_STOP) == 1; }));
    // Needs no pumping of its own, since on failure the watchdog posts this message ahead of
    // WM_PROGRESS_STOP.
    EXPECT_EQ(m_window.Count(GetSetConnectedToOMCMessage()), 1);
    EXPECT_FALSE(IsConnectedToOMC());
}

TEST_F(OmcLinkTest, CancelledDialogStartsNothing)
{
    SetConnectDialogRunner([](ConnectDialogResult*) { return false; });
    EXPECT_EQ(ConnectToOMC(), 0);
    PumpFor(50);
    // An empty list also rules out WM_PROGRESS_START, so no watchdog was started for the cancelled
    // attempt.
    EXPECT_TRUE(m_window.Messages().empty());
    EXPECT_FALSE(IsConnectedToOMC());
}

TEST_F(OmcLinkTest, SignatureIsSentOnlyToTheLastOMC)
{
    DownloadDateSignature stored{};
    // Stored in network byte order, so the file and the frame hold the bytes 11 22 33 44 whatever
    // the host's own order.
    stored.resourceDateNet = htonl(0x11223344);
    std::filesystem::create_directories(m_profileDir / kUser);
    {
        FILE* file = std::fopen((m_profileDir / kUser / "Date.dat").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(&stored, sizeof stored, 1, file);
        std::fclose(file);
    }
    // The stored file is the same in both rounds; only the last OMC's address changes. When it
    // differs from the address being connected to, the signature bytes go out as zero.
    for (bool sameOMC : {true, false}) {
        SCOPED_TRACE(sameOMC);
        SimulatedOmc omc(m_ip);
        ConnectDialogResult input = DialogInput();
        if (!sameOMC)
            input.lastOMCAddress = "127.0.0.9";
        AnswerDialogWith(input);
        ASSERT_EQ(ConnectToOMC(), 1);
        ASSERT_TRUE(omc.WaitForFrame(12, 0));
        // Offset 41 is the 8-byte header plus 16 bytes of user name and 17 of password; the first
        // four signature bytes are enough to tell the two rounds apart.
        std::string signature = omc.Frames()[0].body.substr(8 + 33, 4);
        EXPECT_EQ(signature, sameOMC ? Bytes({0x11, 0x22, 0x33, 0x44}) : std::string(4, '\0'));
        StopOMCLink(5000);
    }
}

TEST_F(OmcLinkTest, LoginTooLongForItsRecordIsRefusedNotCut)
{
    ScriptedMessageBoxes boxes;
    ConnectDialogResult input = DialogInput();
    // Makes 17 characters, one more than the 17-byte password field can hold together with its
    // terminator.
    input.password = std::string(kPassword) + "x";
    AnswerDialogWith(input);
    EXPECT_EQ(ConnectToOMC(), -1);
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_FALSE(IsConnectedToOMC());
}

TEST_F(OmcLinkTest, MisbehavingOMCIsDroppedAndEveryConnectionEndsWithOneReport)
{
    struct Case {
        const char* label;
        std::string bytes;
        bool close;
    };
    // A frame starts with its length in two bytes, high byte first. {0, 100} promises 100 bytes
    // but only 10 follow before the close. {0x13, 0x89} is 5001, and there the OMC keeps the
    // connection open, so the client has to be the one that drops it.
    const std::vector<Case> cases = {
        {"closes mid-frame", Bytes({0, 100}) + std::string(10, 'x'), true},
        {"announces 5001 bytes", Bytes({0x13, 0x89}) + std::string(64, 'y'), false},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.label);
        SimulatedOmc omc(m_ip);
        m_window.Clear();
        StartTaskWithRequest();
        ASSERT_TRUE(PumpUntil([] { return GetLoggedInUserData().userType == 6; }));
        ASSERT_TRUE(omc.SendRaw(each.bytes));
        if (each.close)
            omc.CloseConnection();
        ASSERT_TRUE(PumpUntil([&] { return m_window.Count(WM_TCP_TASK_EXIT) == 1; }));
        EXPECT_TRUE(omc.WaitForPeerClose(1));
        PumpFor(50);
        EXPECT_EQ(m_window.Count(WM_TCP_TASK_EXIT), 1);
        StopOMCLink(5000);
        // Without this the next round's wait for user type 6 would succeed at once on the old
        // login.
        ResetLoginData();
    }
}

TEST_F(OmcLinkTest, AnOrderlyCloseByTheOMCEndsTheTaskWithReasonZero)
{
    SimulatedOmc omc(m_ip);
    StartTaskWithRequest();
    ASSERT_TRUE(PumpUntil([] { return GetLoggedInUserData().userType == 6; }));
    LogCapture log;
    omc.CloseConnection();
    ASSERT_TRUE(PumpUntil([&] { return m_window.Count(WM_TCP_TASK_EXIT) == 1; }));
    EXPECT_EQ(m_window.Of(WM_TCP_TASK_EXIT)[0].wParam, 0u);
    EXPECT_TRUE(log.Has("No data received from OMC Server"));
    // Pins the short wording of the message: it must not continue with "on sock".
    EXPECT_FALSE(log.Has("No data received from OMC Server on sock"));
    EXPECT_TRUE(log.Has("recv message len failed, len = 0 errno = 0 sock = "));
    StopOMCLink(5000);
}

TEST_F(OmcLinkTest, GarbageCountsAreDroppedAndTheConnectionStaysUp)
{
    SimulatedOmc omc(m_ip);
    StartTaskWithRequest();
    ASSERT_TRUE(PumpUntil([] { return GetLoggedInUserData().userType == 6; }));
    LogCapture log;
    // A users list claiming 65535 entries in 12 bytes, and a user record claiming 4 billion groups.
    omc.SendRaw(Frame(Bytes({13, 4, 3, 0, 0, 0, 0, 0, 0, 1, 0xFF, 0xFF})));
    // The group count fills the last four of the 179 bytes, 175 to 178; all ones make it
    // 4294967295, far more than the record could hold.
    std::string record = Message(13, 0, 179);
    record[175] = record[176] = record[177] = record[178] = static_cast<char>(0xFF);
    omc.SendRaw(Frame(record));
    // A harmless frame used as a marker. Frames on one connection arrive in order, so once this
    // one is logged both bad ones have been dealt with and the zero counts below mean something.
    omc.SendRaw(Frame(Message(2, 7, 8)));
    ASSERT_TRUE(PumpUntil([&] { return log.Has("Group Msg Type 2 len=8"); }));
    EXPECT_EQ(m_window.Count(WM_USERS_LIST), 0);
    EXPECT_EQ(m_window.Count(WM_USER_ADDED_OR_MODIFIED), 0);
    EXPECT_EQ(m_window.Count(WM_TCP_TASK_EXIT), 0);
    auto errors = log.Errors();
    EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                            [](const std::string& e) { return e.find("dropped") != std::string::npos; }),
              2);
}

// Reason 1 tells a connect that never succeeded from the 0 of an orderly end. The failed event is
// set as well, which is what a waiting watchdog listens for.
TEST_F(OmcLinkTest, FailedConnectEndsTheTaskWithReasonOneAndItsBox)
{
    // Nothing listens on this address.
    ScriptedMessageBoxes boxes;
    StartTaskWithRequest();
    ASSERT_TRUE(PumpUntil([&] { return m_window.Count(WM_TCP_TASK_EXIT) == 1; }));
    EXPECT_EQ(m_window.Of(WM_TCP_TASK_EXIT)[0].wParam, 1u);
    EXPECT_EQ(boxes.Last().request.text, "Failed to connect to OMC " + peers::AddressText(m_ip) + ".");
    EXPECT_EQ(WaitForSingleObject(GetOMCFailedEvent(), 0), WAIT_OBJECT_0);
}

TEST_F(OmcLinkTest, SendersBuildTheirHeadersAndKeepTheCallersBody)
{
    SimulatedOmc omc(m_ip);
    StartTaskWithRequest();
    ASSERT_TRUE(PumpUntil([] { return GetLoggedInUserData().userType == 6; }));

    std::string callerBody = "caller's body";
    // Puts eight filler bytes in front of the body; a header byte that the sender failed to write
    // would stay 0x7F and break the comparison.
    auto withCallerBody = [&](const std::function<int(BYTE*, int)>& send) {
        std::string message = std::string(8, '\x7F') + callerBody;  // the sender overwrites bytes 0 to 7
        return send(reinterpret_cast<BYTE*>(message.data()), static_cast<int>(message.size()));
    };
    const std::string record(2246, '\xAB');
    struct Case {
        const char* label;
        std::function<int()> send;
        std::string frame;
    };
    // Message(3, 20, 8) stands for the same bytes as the written-out {3, 20, 3, 0, 0, 0, 0, 0} of
    // the reconnect test. In the unit senders the first argument becomes the second header byte,
    // so 5 gives 10, 5 and 4 gives 10, 4.
    const std::vector<Case> cases = {
        {"get system parameters", [] { return SendGetSystemParametersMsg(3); }, Bytes({5, 21, 3, 0, 0, 0, 0, 0, 0, 3})},
        {"set system parameters",
         [&] { return SendSetSystemParametersMsg(reinterpret_cast<const BYTE*>(record.data()), 2246); },
         Bytes({5, 20, 3, 0, 0, 0, 0, 0, 0, 0}) + record},
        {"server performance", [] { return SendGetOMCServerPerformanceMsg(); }, Message(7, 7, 180)},
        {"connection table", [] { return SendConnectionTableRequest(); }, Message(3, 20, 8)},
        {"release list", [] { return SendGetOMCReleaseListMsg(); }, Message(14, 4, 8)},
        {"last release download",
         [&] { return withCallerBody([](BYTE* m, int n) { return SendDownloadGUReleaseMsg(m, n, TRUE); }); },
         Message(14, 7, 8) + callerBody},
        {"release activation",
         [&] { return withCallerBody([](BYTE* m, int n) { return SendActivateGUReleaseMsg(m, n, FALSE); }); },
         Message(14, 10, 8) + callerBody},
        {"encryption key", [&] { return withCallerBody(SendLoadGUEncryptionKeyMsg); }, Message(14, 16, 8) + callerBody},
        {"active encryption key", [&] { return withCallerBody(SendGetActiveKTRNEncryptionKeyMsg); },
         Message(14, 19, 8) + callerBody},
        {"active system parameters", [&] { return withCallerBody(SendSetActiveOMCSystemParamsMsg); },
         Message(17, 6, 8) + callerBody},
        {"unit reboot without a message", [] { return SendGUSystemRebootMsg(5, nullptr, 0); }, Message(10, 5, 8)},
        {"unit report", [&] { return withCallerBody([](BYTE* m, int n) { return SendGUSystemReportMsg(4, m, n); }); },
         Message(10, 4, 8) + callerBody},
        {"system parameters load",
         [&] { return withCallerBody([](BYTE* m, int n) { return SendGULoadSystemParamsMsg(4, m, n); }); },
         Message(17, 4, 8) + callerBody},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.label);
        // All rows share one connection, so the count is taken before sending; waiting for one
        // more keeps back() from returning the previous row's frame.
        std::size_t before = omc.Frames().size();
        ASSERT_EQ(each.send(), 0);
        ASSERT_TRUE(omc.WaitForFrames(before + 1));
        EXPECT_EQ(omc.Frames().back().body, each.frame);
    }

    // A record longer than the message's buffer is refused unsent, and the connection stays up.
    std::string tooLong(2247, '\xAB');
    std::size_t before = omc.Frames().size();
    EXPECT_EQ(SendSetSystemParametersMsg(reinterpret_cast<const BYTE*>(tooLong.data()), 2247), -1);
    // Sent right after the refused record. If any part of that record had gone out, the next frame
    // would not be this request.
    EXPECT_EQ(SendConnectionTableRequest(), 0);
    ASSERT_TRUE(omc.WaitForFrames(before + 1));
    EXPECT_EQ(omc.Frames().back().body, Message(3, 20, 8));
    EXPECT_EQ(m_window.Count(WM_TCP_TASK_EXIT), 0);
}

TEST_F(OmcLinkTest, FailedSendEndsTheConnectionWithOnePostedReport)
{
    SimulatedOmc omc(m_ip);
    StartTaskWithRequest();
    ASSERT_TRUE(PumpUntil([] { return GetLoggedInUserData().userType == 6; }));
    // With the handler gone, the invalid socket seen below is the work of the forced exit itself
    // and not of the window's state reset.
    m_window.onTaskExit = nullptr;

    // Called directly in place of a send that fails; the call posts the report, so the window sees
    // it only once messages are pumped.
    TCP_ClientTaskExitForcedPostMsg(-1);
    ASSERT_TRUE(omc.WaitForPeerClose(1));
    ASSERT_TRUE(PumpUntil([&] { return m_window.Count(WM_TCP_TASK_EXIT) == 1; }));
    EXPECT_EQ(static_cast<int>(static_cast<LPARAM>(m_window.Of(WM_TCP_TASK_EXIT)[0].wParam)), -1);
    EXPECT_EQ(GetOMCSocket(), INVALID_SOCKET);
    // A send after the end fails on its own and must not add a second exit report, which the final
    // count confirms.
    EXPECT_EQ(SendConnectionTableRequest(), -1);
    PumpFor(100);
    EXPECT_EQ(m_window.Count(WM_TCP_TASK_EXIT), 1);
}

TEST_F(OmcLinkTest, SendWithoutConnectionFailsWithoutReport)
{
    EXPECT_EQ(SendGetOMCReleaseListMsg(), -1);
    PumpFor(50);
    EXPECT_EQ(m_window.Count(WM_TCP_TASK_EXIT), 0);
}

}  // namespace

namespace {

// Reading the settings alone changes nothing; the timeouts take effect only when
// ApplyOMCTimeoutsFromSettings runs, so it is called again after the reply timeout has been
// derived.
TEST(OmcTimeouts, TakenFromTheSettings)
{
    IniParser settings;
    settings.ResetToDefaults();
    ApplyOMCTimeoutsFromSettings(settings);
    EXPECT_EQ(GetOMCConnectTimeout(), 60000);
    EXPECT_EQ(GetGUConnectTimeout(), 6000);
    settings.DeriveOMCReplyTimeout();
    ApplyOMCTimeoutsFromSettings(settings);
    EXPECT_EQ(GetOMCConnectTimeout(), 180000);
    EXPECT_EQ(GetGUResponseTimeout(), 30000);
    // These timeouts are process-wide and no fixture restores them here, so they are set by hand
    // for the tests that run afterwards.
    SetOMCConnectTimeout(60000);
    SetGUConnectTimeout(30000);
}

}  // namespace
