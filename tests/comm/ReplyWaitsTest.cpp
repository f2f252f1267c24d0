// Reply events and wait threads: a late reply never ends the next wait, a reply to another request never ends a
// wait, and each time-out reports what it should, in order.
#include "UnitTestSupport.h"

#include "comm/ReplyEvents.h"
#include "support/LogCapture.h"
#include "support/ScriptedMessageBoxes.h"

namespace {

using namespace unittest;

// Each test starts real wait threads and follows them from outside: through the messages that
// reach `window`, the scripted boxes and the captured log. The fixture shortens the waits, so a
// time-out can be waited for in a test, and ends leftover threads before the base fixture is taken
// down.
class ReplyWaitsTest : public UnitLinkFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first; the unit address and `window` that the tests use belong to
        // it.
        UnitLinkFixture::SetUp();
        SetReplyWaitDivisor(25);  // 5000 ms waits become 200 ms
        // Some waits are given no unit address. StartWaitingForResDataReply(1) is one, and its box
        // is still expected to name this unit, so a configured unit has to be in place before any
        // wait starts.
        SetConfiguredUnit(UnitAddress(), peers::AddressText(UnitAddress()));
    }
    void TearDown() override
    {
        // Wait threads report to the window and the database of the fixture, so they are stopped
        // before the base class takes those down.
        StopReplyWaits(5000);
        UnitLinkFixture::TearDown();
    }
};

TEST_F(ReplyWaitsTest, ALateReplyNeverEndsTheNextWait)
{
    // The statistics time-out asks whether to run the test again. The scripted No keeps it from
    // sending a command, so the window sees nothing but the waits of this test.
    ScriptedMessageBoxes boxes(IDNO);
    LogCapture log;
    StartWaitingForGUActivityStatMsgFromCard(111, UnitAddress());
    // Once the first time-out has been counted, the wait for 111 is over, and the signal that
    // follows is late for certain.
    ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_ACTIVITY_STAT_NO_REPLY) == 1; }));
    SignalReply(g_hActivityStatEvent, 111);  // the first request's reply comes late
    // The second wait starts with the event still signalled for 111. It has to compare numbers and
    // go on waiting for 222.
    StartWaitingForGUActivityStatMsgFromCard(222, UnitAddress());
    // A count of 2 shows that the wait for 222 ran its full time. Had the late 111 ended it, the
    // count would have stayed at 1.
    ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_ACTIVITY_STAT_NO_REPLY) == 2; }));
    EXPECT_FALSE(log.Has("WaitingForGUActivityStatMsgFromCard: Msg received"));
    // The reply to the request waited for ends the wait.
    StartWaitingForGUActivityStatMsgFromCard(333, UnitAddress());
    SignalReply(g_hActivityStatEvent, 333);
    EXPECT_TRUE(PumpUntil([&] { return log.Has("WaitingForGUActivityStatMsgFromCard: Msg received from"); }));
    // 300 ms is longer than a shortened wait of 200 ms, so a time-out still on its way would have
    // raised the count above 2 by now.
    PumpFor(300);
    EXPECT_EQ(window.Count(WM_ACTIVITY_STAT_NO_REPLY), 2);
}

TEST_F(ReplyWaitsTest, AReplyWithAForeignNumberLeavesNoCommandLockedOut)
{
    ScriptedMessageBoxes boxes(IDYES);
    // The stored number and the number passed to the wait are set separately. They must agree
    // here, as the test checks that the time-out of 444 also releases the stored 444.
    SetActivityStatSeqNum(444);
    StartWaitingForGUActivityStatMsgFromCard(444, UnitAddress());
    // Number 445 arrives on the same event, but it answers another request, so the wait for 444
    // must still end in a time-out.
    SignalReply(g_hActivityStatEvent, 445);
    ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_ACTIVITY_STAT_NO_REPLY) == 1; }));
    // The number is read as soon as the message has been counted, without more pumping, so the
    // wait has to reset it to 0 before it posts the message.
    EXPECT_EQ(GetActivityStatSeqNum(), 0u);
    ASSERT_TRUE(PumpUntil([&] { return window.commands == 1; }));  // Yes: the test is restarted
    EXPECT_EQ(window.lastCommand.load(), static_cast<WPARAM>(ID_RADIO_ACTIVITY_STATISTICS));
    EXPECT_EQ(boxes.Last().request.caption, "GU Radio Activity Statistics");
    EXPECT_EQ(boxes.Last().Icon(), static_cast<UINT>(MB_ICONHAND));
}

// The order is what matters here: the acknowledge message must reach the window before the box
// opens, or the chain of updates would stand still until somebody answered the box.
TEST_F(ReplyWaitsTest, TheUpdateChainWaitsDriveTheChainOnBeforeTheirBox)
{
    ScriptedMessageBoxes boxes;
    struct Case {
        const char* name;
        std::function<void()> start;
        // The expected wParam packs the update step together with the stamp given to the wait, so
        // a time-out can be matched to the step it belongs to.
        WPARAM ackType;
        // Only the beginning of the box text; an address is expected to follow it.
        const char* boxText;
    };
    const Case cases[] = {
        // Each time-out carries the stamp of the step it watched.
        {"TRC acknowledge", [] { StartWaitingForTRCDBConfigMsgAckFromCard(0x61000025); },
         MakeGUAckParam(UPDATE_TRC_TONE_RADIO_CONFIG, 0x61000025), "TRC parameters on GU ip "},
        {"buttons acknowledge", [] { StartWaitingForDBConfigMsgSeq2AckFromCard(0x61000031); },
         MakeGUAckParam(UPDATE_DB_CONFIG_MSG_SEQ2, 0x61000031), "Programable buttons parameters on GU ip "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.Clear();
        boxes.Clear();
        // 99 is no count this test can reach. If the handler never ran, the value would stay 99
        // and fail the check against 0, where a start value of 0 would pass unnoticed.
        std::size_t boxesWhenAcked = 99;
        // The handler notes how many boxes had been shown at the moment the acknowledge arrived.
        window.onMessage = [&](UINT message, WPARAM, LPARAM) {
            if (message == WM_GU_ACK)
                boxesWhenAcked = boxes.Count();
        };
        c.start();
        // The box is the last thing the wait does, so once it has been counted the acknowledge can
        // be checked without further pumping.
        ASSERT_TRUE(PumpUntil([&] { return boxes.Count() == 1; }));
        ASSERT_EQ(window.Count(WM_GU_ACK), 1);
        EXPECT_EQ(window.Of(WM_GU_ACK)[0].wParam, c.ackType);
        EXPECT_EQ(boxesWhenAcked, 0u);
        EXPECT_EQ(boxes.Last().request.caption, "Add/Modify GU Configuration");
        // A find result of 0 means that the text begins with boxText; a match further in would
        // give another position.
        EXPECT_EQ(boxes.Last().request.text.find(c.boxText), 0u);
        // The handler refers to boxesWhenAcked, which ends with this pass of the loop, so it must
        // not stay installed.
        window.onMessage = nullptr;
    }
}

TEST_F(ReplyWaitsTest, TheUnitConnectWaitIgnoresAnEarlierReplyAndSpareBoxesForReconnects)
{
    ScriptedMessageBoxes boxes;
    const DWORD ip = UnitAddress();
    AddUnit(7, ip);
    // The event is already signalled when the wait starts. The failure message expected below
    // comes only if the wait discards this old signal and runs its full time.
    SetEvent(g_hGUConnectReplyEvent);  // a reply from before the wait
    StartWaitingForGUConnectReply(ip);
    ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_GU_FIRST_CONNECT_FAILED) == 1; }));
    ASSERT_TRUE(PumpUntil([&] { return boxes.Count() == 1; }));
    EXPECT_EQ(boxes.Last().request.caption, "Add Gateway Unit");
    EXPECT_EQ(boxes.Last().request.text, "No response from Gateway Unit " + peers::AddressText(ip));
    EXPECT_EQ(window.Count(WM_ENABLE_COMMAND), 1);
    // While a connect-all wait is pending: only the log line and the messages.
    boxes.Clear();
    window.Clear();
    // With the pending mark set to 1, the same time-out must still post WM_ENABLE_COMMAND, but it
    // may not open a box.
    db->SetGUConnectAllPendingByIp(ip, 1);
    StartWaitingForGUConnectReply(ip);
    ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_ENABLE_COMMAND) == 1; }));
    // The box follows the messages, so a little more pumping gives an unwanted one the time to
    // appear before the count is checked.
    PumpFor(50);
    EXPECT_EQ(boxes.Count(), 0u);
    // An answer ends the wait quietly.
    window.Clear();
    StartWaitingForGUConnectReply(ip);
    // This time the signal comes after the start, so it counts as the answer, unlike the SetEvent
    // at the top of the test.
    SignalReply(g_hGUConnectReplyEvent, 1);
    // With a divisor of 25, pumping for 800 ms covers a wait of up to 20000 ms before shortening,
    // so a missing message means that the wait was ended and is not just still running.
    PumpFor(800);
    EXPECT_EQ(window.Count(WM_GU_FIRST_CONNECT_FAILED), 0);
}

TEST_F(ReplyWaitsTest, EachRemainingWaitReportsItsTimeout)
{
    ScriptedMessageBoxes boxes;
    LogCapture log;
    struct Case {
        const char* name;
        std::function<void()> start;
        // The three expectations are independent: no value here skips the message check, and a
        // null `logged` skips the log check.
        std::optional<UINT> message;
        const char* logged;
        const char* boxCaption;  // empty: no box
    };
    const DWORD ip = UnitAddress();
    AddUnit(7, ip);
    // One row for each wait. The address is captured by value where the start function needs it;
    // the other waits take a number or nothing.
    const Case cases[] = {
        {"TRC configuration", [] { StartWaitingForTRCDBConfigMsgFromCard(); }, WM_TRC_CONFIG_NOT_RECEIVED,
         "WaitingForTRCDBConfigMsgFromCard::TRCDBConfigMsg wasn't received", ""},
        {"buttons configuration", [] { StartWaitingForDBConfigMsgSeq2FromCard(5); }, WM_DB_CONFIG_SEQ2_NOT_RECEIVED,
         "WaitingForDBConfigMsgSeq2FromCard::DBConfigMsgSeq2 wasn't received", ""},
        {"clone", [] { StartWaitingForDeviceTCPDataRequestMsgOnClone(); }, WM_CLONE_DATA_NOT_RECEIVED,
         "WaitingForDeviceTCPDataRequestMsgOnClone::Msg wasn't received", ""},
        {"reset statistics", [] { StartWaitingForGUResetActivityStatMsgFromCard(9, UnitAddress()); }, std::nullopt,
         "WaitingForGUResetActivityStatMsgFromCard: msg wasn't received from", "Reset GU Radio Activity Statistics"},
        {"reset", [] { StartWaitingForGUResetAck(); }, std::nullopt, nullptr, "Reset GU"},
        {"buttons report", [ip] { StartWaitingForProgButtonsReport(ip); }, WM_PROG_BUTTONS_REPORT,
         "no response from Gateway Unit", "No Reply from GU"},
        {"connection acknowledge", [ip] { StartWaitingForConnectOneToOneAck(ip); }, std::nullopt,
         "no response from Gateway Unit", "No Reply from GU"},
        {"OMC add or modify", [] { StartWaitingForOMCAddModifyReply(); }, WM_ENABLE_COMMAND, "- no response from OMC",
         "Add Gateway Unit"},
        {"audio file", [] { StartWaitingForAudioFile(); }, WM_AUDIO_FILE_TIMEOUT,
         "WaitingForAudioFile: SAVE_AUDIO_FILE wasn't received", ""},
        {"audio settings", [ip] { StartWaitingForAudioSettings(ip, "x"); }, std::nullopt, nullptr, "Audio Monitoring"},
        {"resource data", [] { StartWaitingForResDataReply(1); }, std::nullopt, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.Clear();
        boxes.Clear();
        log.Clear();
        c.start();
        bool wantBox = c.boxCaption[0] != '\0';
        if (c.message) {
            EXPECT_TRUE(PumpUntil([&] { return window.Count(*c.message) == 1; }));
        }
        if (c.logged) {
            // The line is written by the wait thread, perhaps after the message was counted, so
            // the log is polled and not read once.
            EXPECT_TRUE(PumpUntil([&] { return log.Has(c.logged); }));
        }
        if (wantBox) {
            ASSERT_TRUE(PumpUntil([&] { return boxes.Count() == 1; }));
            EXPECT_EQ(boxes.Last().request.caption, c.boxCaption);
        }
        // The thread has to be gone before the next row clears the window, boxes and log;
        // otherwise a late report would be counted for the wrong wait.
        StopReplyWaits(5000);
    }
    // The resource-data wait's box names the unit being configured.
    boxes.Clear();
    // The row for this wait in the table expects nothing, as its box carries an address that is
    // put together at run time. The wait is started once more to check that text.
    StartWaitingForResDataReply(1);
    ASSERT_TRUE(PumpUntil([&] { return boxes.Count() == 1; }));
    EXPECT_EQ(boxes.Last().request.text,
              "Wrong ip or can't get Gateway Unit details from ip " + peers::AddressText(UnitAddress()) + ".");
}

// A unit has a single stamp, which a newer request overwrites. A wait may clear it on time-out
// only while it still equals the stamp of its own request.
TEST_F(ReplyWaitsTest, AUnitConnectTimeoutClearsOnlyTheStampOfItsOwnRequest)
{
    ScriptedMessageBoxes boxes;
    const DWORD ip = UnitAddress();
    AddUnit(7, ip);
    struct Case {
        const char* name;
        std::function<void()> request;  // stores the request's stamp and starts the wait
        // In the second row the wait belongs to 0x2222, but the unit holds 0x44332211 when time
        // runs out. The two differ, so the newer stamp stays.
        DWORD storedLater;              // a newer request's stamp stored while the wait runs (0: none)
        DWORD expected;                 // the unit's stamp after the time-out
    };
    const Case cases[] = {
        {"DB information request, no newer request",
         [&] {
             db->SetAddUpdateResourceFlag(ip, 0x1111);
             StartWaitingForGUConnectReply(ip, 0x1111);
         },
         0, 0},
        {"DB information request, a newer request's stamp stays",
         [&] {
             db->SetAddUpdateResourceFlag(ip, 0x2222);
             StartWaitingForGUConnectReply(ip, 0x2222);
         },
         0x44332211, 0x44332211},
        {"new unit whose link stored the connect stamp after the wait started",
         [&] {
             // The wait starts without a stamp here, because the request has not been sent yet.
             // NoteGUConnectRequestStamp hands 0x3333 to the running wait, which can then
             // recognise and clear it.
             StartWaitingForGUConnectReply(ip);
             db->SetAddUpdateResourceFlag(ip, 0x3333);
             NoteGUConnectRequestStamp(ip, 0x3333);
         },
         0, 0},
        {"new unit, a newer request's stamp stays",
         [&] {
             StartWaitingForGUConnectReply(ip);
             db->SetAddUpdateResourceFlag(ip, 0x5555);
             NoteGUConnectRequestStamp(ip, 0x5555);
         },
         0x66, 0x66},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.Clear();
        c.request();
        // Stored right after the start, while the wait is still running, as a second request would
        // do.
        if (c.storedLater != 0)
            db->SetAddUpdateResourceFlag(ip, c.storedLater);
        ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_GU_FIRST_CONNECT_FAILED) == 1; }));
        // Read directly after the message was counted, so the wait must have dealt with the stamp
        // before it posted the message.
        EXPECT_EQ(db->GetAddUpdateResourceFlag(ip), c.expected);
        StopReplyWaits(5000);
        // A stamp that rightly survived, such as 0x44332211, must not be carried into the next
        // row.
        db->SetAddUpdateResourceFlag(ip, 0);
    }
}

TEST_F(ReplyWaitsTest, StatisticsTimeoutsNameTheUnitTheRequestWentTo)
{
    ScriptedMessageBoxes boxes(IDNO);
    LogCapture log;
    // The unit asked differs from the configured one both before and after the switch below, so a
    // report that used the configured unit would show the wrong address either way.
    const DWORD asked = UnitAddress(1);  // the configured unit is UnitAddress(0)
    const std::string askedText = peers::AddressText(asked);
    struct Case {
        const char* name;
        std::function<void()> start;
        const char* logged;
    };
    const Case cases[] = {
        {"statistics", [&] { StartWaitingForGUActivityStatMsgFromCard(5, asked); },
         "WaitingForGUActivityStatMsgFromCard: msg wasn't received from "},
        {"reset statistics", [&] { StartWaitingForGUResetActivityStatMsgFromCard(6, asked); },
         "WaitingForGUResetActivityStatMsgFromCard: msg wasn't received from "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is not cleared between rows. The two expected prefixes differ, so the line of
        // one row cannot satisfy the other.
        boxes.Clear();
        c.start();
        // The switch happens while the wait runs, so the address has to be the one passed at the
        // start and not one looked up at the time-out.
        SetConfiguredUnit(UnitAddress(2), peers::AddressText(UnitAddress(2)));  // the operator selects another unit
        ASSERT_TRUE(PumpUntil([&] { return boxes.Count() == 1; }));
        EXPECT_NE(boxes.Last().request.text.find("GU with ip " + askedText + " can not"), std::string::npos);
        EXPECT_TRUE(log.Has(std::string(c.logged) + askedText));
        StopReplyWaits(5000);
        // The next row must again begin with UnitAddress(0) configured, as the comment on `asked`
        // says.
        SetConfiguredUnit(UnitAddress(), peers::AddressText(UnitAddress()));
    }
}

TEST_F(ReplyWaitsTest, AForeignReplyLeavesTheEventForItsOwnWaiter)
{
    // A wait for number 7 sees a reply numbered 8: the reply stays on the event for the code waiting for it. On a
    // slow machine the wait for 7 may run out first; its box is answered, the reply stays all the same.
    ScriptedMessageBoxes boxes(IDOK);
    StartWaitingForGUActivityStatMsgFromCard(7, UnitAddress());
    SignalReply(g_hActivityStatEvent, 8);
    // Passes only if the wait for 7 left the signal in place; had it consumed reply 8, this call
    // would run out after 2000 ms.
    EXPECT_EQ(WaitForReply(g_hActivityStatEvent, 8, 2000), static_cast<DWORD>(WAIT_OBJECT_0));
    // A reply that comes while a plain waiter waits for its number reaches it.
    HANDLE waiter = CreateThread([] { return WaitForReply(g_hActivityStatEvent, 9, 5000); });
    // Gives the new thread time to enter its wait, so that both replies arrive while it is
    // waiting.
    PumpFor(50);
    // Number 10 comes first and must not end the wait for 9 with a wrong result, nor keep the 9
    // that follows from getting through.
    SignalReply(g_hActivityStatEvent, 10);
    SignalReply(g_hActivityStatEvent, 9);
    // The result of WaitForReply is the exit code of the thread, and that code is valid only after
    // the thread has ended.
    ASSERT_TRUE(JoinThread(waiter, 5000));
    DWORD code = 0;
    GetExitCodeThread(waiter, &code);
    EXPECT_EQ(code, static_cast<DWORD>(WAIT_OBJECT_0));
}

}  // namespace
