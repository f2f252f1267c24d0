// The group dispatcher of the OMC link, message by message: what each (group, id) hands to the main window or a
// dialog, which events it sets, which lines it logs, and which messages it drops as too short or over a limit.
#include "OmcTestSupport.h"

#include "baselib/omc_errors.h"
#include "comm/ReplyEvents.h"
#include "comm/TerritoryRequests.h"
#include "support/LogCapture.h"
#include "support/ScriptedMessageBoxes.h"

#include <arpa/inet.h>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace omctest;

// One message a window should have recorded. An unset wParam or lParam is not compared, which
// suits a wParam that holds a pointer whose value can't be known beforehand. The tables fill these
// fields by position: {WM_PSTN_CON_STAT_REPORT, std::nullopt, 13, 4829} means lParam 13 and a copy
// of 4829 bytes.
struct Expect {
    UINT message = 0;
    std::optional<WPARAM> wParam = std::nullopt;
    std::optional<LPARAM> lParam = std::nullopt;
    std::size_t dataSize = 0;  // bytes of the posted copy (wParam) compared with the message's first bytes
    bool received = false;     // wParam is the message as received (const sReceivedMsg*): all of it, its length
};

// One row of a dispatch table, played by Run. Rows are filled by position, so a new field belongs
// at the end, or the existing rows change meaning. The mainWindow and dialogs lists are exact: an
// empty one means the window must receive nothing, whether or not dropped is set.
struct Case {
    const char* label = "";
    std::string message = {};
    std::vector<Expect> mainWindow = {};
    std::vector<Expect> dialogs = {};
    std::string logLine = {};  // a line expected among the log lines ("" none)
    // Leave this false for an unhandled id that is merely logged. It demands an error line, while
    // those rows name their expected text in logLine.
    bool dropped = false;      // an error line and nothing handed on
    // Runs after the recordings are cleared and before the message is dispatched. Sequence
    // numbers, pending addresses and events outlive a row, so a row that depends on one sets it
    // here.
    std::function<void()> setup = nullptr;
    // Runs last, for effects that leave no window message, such as a signalled event or a cleared
    // sequence number.
    std::function<void()> check = nullptr;
};

// Returns a copy of the message with the bytes written over those at offset, growing it when they
// reach past the end. With(sip, 101, "carol") turns 101 bytes into 106, while With(user, 1,
// Bytes({1})) keeps the length and changes only the id, which is the message's second byte.
std::string With(std::string message, std::size_t offset, const std::string& bytes)
{
    // Growing comes first because replace throws when offset lies beyond the end of the string. A
    // gap between the old end and offset is filled with zeros.
    if (message.size() < offset + bytes.size())
        message.resize(offset + bytes.size(), '\0');
    message.replace(offset, bytes.size(), bytes);
    return message;
}

// Two bytes, high byte first: Net16(1) gives 00 01. Fields built this way are the ones the
// dispatcher is expected to read in network order.
std::string Net16(int value)
{
    return Bytes({(value >> 8) & 0xFF, value & 0xFF});
}
// Four bytes, high byte first: Net32(0x7F000001) gives 7F 00 00 01.
std::string Net32(unsigned value)
{
    return Bytes({static_cast<int>(value >> 24), static_cast<int>((value >> 16) & 0xFF),
                  static_cast<int>((value >> 8) & 0xFF), static_cast<int>(value & 0xFF)});
}

// Reads two bytes in the host's own order, for values that are handed on without swapping. On a
// little-endian host Raw16Of(Net16(1)) is 0x0100, not 1. The argument must hold at least two
// bytes.
WORD Raw16Of(const std::string& bytes)
{
    WORD value;
    std::memcpy(&value, bytes.data(), 2);
    return value;
}

// Gives each test two recording windows, one standing for the main window and one shared by the
// dialogs, and plays table rows through the dispatcher against them.
class OmcDispatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetOmcMainWindow(m_main.GetSafeHwnd());
        // One window stands in for each dialog, so a message handed to several dialogs is recorded
        // once per dialog. That is why "release download" expects the same reply twice and "system
        // parameters details" expects it three times.
        for (int dialog = 0; dialog < static_cast<int>(OmcDialog::Count); ++dialog)
            SetOmcDialogWindow(static_cast<OmcDialog>(dialog), m_dialogs.GetSafeHwnd());
    }
    void TearDown() override
    {
        // The links are reset before the windows are destroyed, so the dispatcher's globals don't
        // keep handles of dead windows. The group state and the pending address are global too and
        // would otherwise leak into the next test.
        ResetOmcMainWindowLink();
        ResetOmcGroupsState();
        SetPendingOMCModeChangeIp(0);
        m_main.DestroyWindow();
        m_dialogs.DestroyWindow();
    }

    // Plays one row: clears the recordings, tells the windows which payloads to capture, runs
    // setup, dispatches, pumps, then compares messages, log and side effects. The capture settings
    // must be in place before dispatch, because the payload is recorded when a message arrives.
    void Run(const Case& each)
    {
        SCOPED_TRACE(each.label);
        m_main.Clear();
        m_dialogs.Clear();
        m_main.wParamDataSize.clear();
        m_main.wParamReceived.clear();
        for (const auto& expect : each.mainWindow) {
            if (expect.dataSize > 0)
                m_main.wParamDataSize[expect.message] = expect.dataSize;
            if (expect.received)
                m_main.wParamReceived.insert(expect.message);
        }
        for (const auto& expect : each.dialogs)
            if (expect.dataSize > 0)
                m_dialogs.wParamDataSize[expect.message] = expect.dataSize;
        if (each.setup)
            each.setup();
        // Capture begins after setup, so lines logged by setup can't satisfy logLine or the error
        // check.
        LogCapture log;
        // The handler returns 0 for dropped messages as well, so the return value does not tell
        // whether a message was accepted.
        EXPECT_EQ(HandleOMCMessage(each.message.data(), static_cast<int>(each.message.size())), 0);
        // Ends as soon as the expected number of main window messages is in, or after two seconds.
        // A row that expects none passes through at once.
        PumpUntil([&] { return m_main.Messages().size() >= each.mainWindow.size(); }, 2000);
        // A surplus message may still be queued when the wait above ends. This short pump lets it
        // arrive, so the count in Compare can fail on it; for rows expecting nothing it is the
        // main chance to see an unwanted post.
        PumpFor(10);
        Compare(m_main.Messages(), each.mainWindow, each.message);
        Compare(m_dialogs.Messages(), each.dialogs, each.message);
        if (!each.logLine.empty()) {
            // The match is on the whole line, not on a part of it.
            auto lines = log.Lines();
            EXPECT_NE(std::find(lines.begin(), lines.end(), each.logLine), lines.end()) << each.logLine;
        }
        if (each.dropped) {
            EXPECT_FALSE(log.Errors().empty());
            EXPECT_TRUE(m_main.Messages().empty());
        }
        if (each.check)
            each.check();
    }

    // Checks count, order and contents. The message parameter is what was dispatched, since
    // payloads are compared with its leading bytes, header included.
    static void Compare(const std::vector<RecordedMessage>& got, const std::vector<Expect>& expected,
                        const std::string& message)
    {
        // Stops before the loop can index past the shorter list. It leaves only this function, so
        // Run still goes on to the log and the row's check.
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].message, expected[i].message) << i;
            if (expected[i].wParam) {
                EXPECT_EQ(got[i].wParam, *expected[i].wParam) << i;
            }
            if (expected[i].lParam) {
                EXPECT_EQ(got[i].lParam, *expected[i].lParam) << i;
            }
            // A size larger than the dispatched message is not compared, as there would be too few
            // source bytes to compare with.
            if (expected[i].dataSize > 0 && expected[i].dataSize <= message.size()) {
                EXPECT_EQ(got[i].data, message.substr(0, expected[i].dataSize)) << i;
            }
            if (expected[i].received) {
                EXPECT_EQ(got[i].data, message) << i;
            }
        }
    }

    RecordingWindow m_main;
    RecordingWindow m_dialogs;
};

// Talk path, conference, board control and server performance messages. Limits are tested from
// both sides, as with system parameters, where 2256 bytes are accepted and 2255 dropped.
TEST_F(OmcDispatcherTest, TalkPathsConferencesAndSystemParameters)
{
    // Must exist before the rows run, so that the error box of the failed connect reply is
    // recorded by the script.
    ScriptedMessageBoxes boxes;
    const std::string report = With(Message(0, 10, 12), 8, Net16(1) + Net16(2));
    // In the connect reply the result is the last byte, offset 184 of 185, read as signed: -3
    // travels as FD. A 184-byte reply therefore has no result and is dropped. The disconnection
    // report hands on its two numbers unswapped, hence Raw16Of in the expectation.
    const std::vector<Case> cases = {
        {"disconnect reply, result 0",
         Message(0, 0, 185),
         {},
         {},
         "",
         false,
         [] { ResetEvent(g_hConnectOneToOneAckEvent); },
         [&] {
             // A zero timeout only polls. As setup reset the event, a signalled state can come
             // only from this message.
             EXPECT_EQ(WaitForSingleObject(g_hConnectOneToOneAckEvent, 0), WAIT_OBJECT_0);
             EXPECT_EQ(boxes.Count(), 0u);
         }},
        {"connect reply, result -3",
         With(Message(0, 1, 185), 184, Bytes({-3})),
         {},
         {},
         "",
         false,
         nullptr,
         [&] {
             ASSERT_EQ(boxes.Count(), 1u);
             EXPECT_EQ(boxes.Last().request.caption, "Connect Two Resources Error");
             EXPECT_EQ(boxes.Last().request.text, "Connect Two Resources Error: " + GetOMCErrorString(-3));
             EXPECT_EQ(boxes.Last().Icon(), MB_ICONHAND);
             // Empties the record so that boxes counted by later checks don't include this one.
             boxes.Clear();
         }},
        {"connect reply too short", Message(0, 1, 184), {}, {}, "", true},
        {"connection report",
         report,
         {{WM_OMC_CONNECTION_REPORT, std::nullopt, 12, 12}},
         {},
         "Received OMC_CONNECTION_REPORT from [Unknown(1)] to [Unknown(2)]"},
        {"disconnection report",
         With(Message(0, 11, 12), 8, Net16(1) + Net16(2)),
         {{WM_OMC_DISCONNECTION_REPORT, Raw16Of(Net16(1)), Raw16Of(Net16(2))}},
         {},
         "Received OMC_DISCONNECTION_REPORT from [Unknown(1)] to [Unknown(2)]"},
        {"talk path, other id", Message(0, 9, 8), {}, {}, "", true},
        {"conference message", Message(1, 3, 20), {{WM_CONFERENCE_MESSAGE, std::nullopt, 20, 20}}},
        {"set system parameters",
         Message(5, 20, 2256),
         {{WM_SET_SYSTEM_PARAMETERS, std::nullopt, 0, 2256}},
         {},
         "Received SET_SYSTEM_PARAMETERS_MSG"},
        {"get system parameters",
         With(Message(5, 21, 2256), 9, Bytes({3})),
         {{WM_GET_SYSTEM_PARAMETERS, std::nullopt, 2256, 2256}},
         {},
         "Received GET_SYSTEM_PARAMETERS_MSG"},
        {"system parameters one byte short", Message(5, 21, 2255), {}, {}, "", true},
        {"board control, other id", Message(5, 9, 8), {}, {}, "Received HanleOMCBoardControlGrpMsg in default 9"},
        {"server performance",
         Message(7, 7, 180),
         {{WM_OMC_SERVER_PERFORMANCE, std::nullopt, 0, 0, true}},
         {},
         "Received GET_OMC_SERVER_PERFORMANCE"},
        {"server performance too short", Message(7, 7, 179), {}, {}, "", true},
        {"other group", Message(2, 7, 8), {}, {}, "", true},
        {"shorter than a header", Bytes({11, 4, 3, 0, 0, 0, 0}), {}, {}, "", true},
    };
    for (const auto& each : cases)
        Run(each);
}

TEST_F(OmcDispatcherTest, SipIndicationsAndUnitCalls)
{
    // Layout: the status at 8, 26 bytes of address at 9, two bytes at 35, and 64 bytes of source
    // user at 37, ending at 101. This is also the minimum length, as the 100-byte row is dropped.
    // The destination user, where present, starts at 101.
    std::string sip =
        With(Message(8, 7, 101), 8, Bytes({1}) + FixedText("10.0.0.1", 26) + Bytes({2, 0}) + FixedText("bob", 64));
    std::string sipUnknown = With(With(sip, 8, Bytes({3})), 101, "carol");
    // Fills the address field with 26 letters and no terminator, so a reader that looks for a zero
    // would run on into the next field. The log must show exactly 26.
    std::string sipUnterminated = With(With(sip, 8, Bytes({2})), 9, std::string(26, 'a'));
    // Puts 80 letters where the destination user starts; the expected line shows 64, so the text
    // is cut at its field width even though the message holds more. The 7 at offset 35 gives the
    // "Unknown(7)" prefix.
    sipUnterminated = With(With(sipUnterminated, 35, Bytes({7})), 101, std::string(80, 'd'));
    std::string conference = Message(11, 4, 18, "0123456789");
    // A unit report with id 4 is told apart by the two-byte class at offset 70, high byte first: 0
    // makes it a report reply, 1 a messenger message. Both also send two replies to the dialogs,
    // with the id as wParam. A conference list body of 2802 bytes is one over the limit.
    const std::vector<Case> cases = {
        {"SIP registration failed",
         sip,
         {},
         {},
         "Main SIP proxy with ip 10.0.0.1 registration failed. Source user is bob"},
        {"SIP destination unknown",
         sipUnknown,
         {},
         {},
         "Main SIP proxy call with ip 10.0.0.1 failed. , Destination User [carol] unknown. Source user bob."},
        {"SIP texts read within their fields",
         sipUnterminated,
         {},
         {},
         "Unknown(7) SIP proxy call with ip " + std::string(26, 'a') +
             " failed. Source user is bob, Destination User [" + std::string(64, 'd') + "]"},
        {"SIP status too short", Message(8, 7, 100), {}, {}, "", true},
        {"PSTN report",
         Message(8, 13, 4829),
         {{WM_PSTN_CON_STAT_REPORT, std::nullopt, 13, 4829}},
         {},
         "Received PSTN_CON_STAT_REPORT"},
        {"PSTN to radio report too short", Message(8, 14, 4828), {}, {}, "", true},
        {"unit reboot",
         Message(10, 5, 8),
         {},
         {{WM_SYSTEM_REBOOT_REPLY, 5, std::nullopt}, {WM_TERMINAL_SERVICE_REPLY, 5, std::nullopt}},
         "Received SYSTEM_REBOOT"},
        {"unit report: a report reply (class 0) goes to the main window as a copy",
         Message(10, 4, 76),
         {{WM_SYSTEM_REPORT_REPLY_MSG, std::nullopt, 76, 76}},
         {{WM_SYSTEM_REBOOT_REPLY, 4, std::nullopt}, {WM_TERMINAL_SERVICE_REPLY, 4, std::nullopt}}},
        {"messenger message (class 1) goes to the main window as a copy",
         With(Message(10, 4, 80), 70, Net16(1)),
         {{WM_MESSENGER_MESSAGE_MSG, std::nullopt, 80, 80}},
         {{WM_SYSTEM_REBOOT_REPLY, 4, std::nullopt}, {WM_TERMINAL_SERVICE_REPLY, 4, std::nullopt}}},
        {"unit calls, other id", Message(10, 9, 8), {}, {}, "Received HandleGUSystemCallsOmcGrpMsg in default 9"},
        {"set conference list: the body without the header",
         conference,
         {{WM_CONFERENCE_LIST, std::nullopt, 1, 0}},
         {},
         "Received SET_CONFERENCE_LIST"},
        {"conference list over 2801 bytes", Message(11, 5, 8 + 2802), {}, {}, "", true},
        {"alarm", Message(11, 14, 222), {{WM_SYSTEM_ALARM, std::nullopt, 222, 222}}, {}, "Received KTRN_SYSTEM_ALARM"},
        {"alarm too short", Message(11, 14, 221), {}, {}, "", true},
        {"alarms list", Message(11, 15, 40), {{WM_RESOURCES_ALARMS_LIST, std::nullopt, 0, 0, true}}},
        {"active system info", Message(11, 20, 40), {{WM_ACTIVE_SYS_INFO, std::nullopt, 0, 0, true}}},
        {"short unit versions", Message(11, 21, 40), {{WM_SHORT_GU_VERSIONS, std::nullopt, 0, 0, true}}},
        {"indications, other id", Message(11, 3, 8), {}, {}, "Received HandleOMCIndicationsGrpMsg in default"},
    };
    for (const auto& each : cases)
        Run(each);

    // The conference list is handed over as a block of the list's full size, the body first.
    m_main.Clear();
    // Checked outside the table because Compare matches payloads with the start of the message,
    // and this block begins after the 8-byte header. The capture size is the full block, so the
    // padding is seen as well.
    m_main.wParamDataSize[WM_CONFERENCE_LIST] = CONFERENCE_LIST_MAX_BODY;
    HandleOMCMessage(conference.data(), static_cast<int>(conference.size()));
    ASSERT_TRUE(PumpUntil([&] { return m_main.Count(WM_CONFERENCE_LIST) == 1; }));
    std::string expected = "0123456789";
    // The ten body bytes are followed by zeros up to the block's size, so stale bytes after a
    // short list would fail the comparison.
    expected.resize(CONFERENCE_LIST_MAX_BODY, '\0');
    EXPECT_EQ(m_main.Of(WM_CONFERENCE_LIST)[0].data, expected);
}

TEST_F(OmcDispatcherTest, UsersReleasesAndSystemParameterLoads)
{
    // The group count stands at 175 in network order and the groups follow from 179, 45 bytes
    // each: 179 + 45 * 1 = 224. Raising the count to 2 needs 269 bytes, so the same 224-byte
    // message is dropped.
    std::string user = With(Message(13, 0, 224), 175, Net32(1));
    // The result at offset 12 is a signed byte. A negative one turns the same record into a
    // rejection, while lParam still tells an add (0) from a modify (1).
    std::string rejected = With(user, 12, Bytes({-2}));
    // One entry of 86 bytes after a 12-byte head, 98 in all. Setting the count at offset 10 to 2
    // would need 184 bytes, which is how the overcounting row is made.
    std::string list = With(Message(13, 4, 12 + 86), 8, Net16(1) + Net16(1));
    // The row with 21 groups has its full length, 179 + 45 * 21 = 1124 bytes, so it is dropped for
    // the limit of 20 and not for being short. For the release and parameter loads, the dialogs
    // get the message id as wParam.
    const std::vector<Case> cases = {
        {"user added", user, {{WM_USER_ADDED_OR_MODIFIED, std::nullopt, 0, 0, true}}, {}, "Received USER_SYSTEM_ADD"},
        {"user add rejected", rejected, {{WM_USER_CONFIG_REJECTED, std::nullopt, 0, 0, true}}},
        {"user modified",
         With(user, 1, Bytes({1})),
         {{WM_USER_ADDED_OR_MODIFIED, std::nullopt, 1, 0, true}},
         {},
         "Received USER_SYSTEM_MODIFY"},
        {"user modified with password",
         With(rejected, 1, Bytes({5})),
         {{WM_USER_CONFIG_REJECTED, std::nullopt, 1, 0, true}},
         {},
         "Received USER_SYSTEM_MODIFY_WTH_PASSWORD"},
        {"user record missing a counted group", With(user, 175, Net32(2)), {}, {}, "", true},
        {"user record over 20 groups", With(Message(13, 3, 179 + 45 * 21), 175, Net32(21)), {}, {}, "", true},
        {"user removed", Message(13, 2, 44), {{WM_USER_REMOVED, std::nullopt, 0, 0, true}}},
        {"user data",
         With(user, 1, Bytes({3})),
         {{WM_USER_DATA, std::nullopt, 0, 0, true}},
         {},
         "Received USER_SYSTEM_GET_DATA"},
        {"users list", list, {{WM_USERS_LIST, std::nullopt, 0, 0, true}}, {}, "Received GET_FILTERED_USERS_LIST"},
        {"users list counting more than it holds", With(list, 10, Net16(2)), {}, {}, "", true},
        {"user config, other id", Message(13, 9, 8), {}, {}, "", true},
        {"release download",
         Message(14, 5, 8),
         {},
         {{WM_RELEASE_LOAD_REPLY, 5, std::nullopt}, {WM_RELEASE_LOAD_REPLY, 5, std::nullopt}},
         "Received DOWNLOAD_GU_RELEASE",
         false,
         [] { ResetEvent(GetUnitReplyEvent()); },
         [] { EXPECT_EQ(WaitForSingleObject(GetUnitReplyEvent(), 0), WAIT_OBJECT_0); }},
        {"encryption key acknowledged",
         Message(14, 17, 8),
         {},
         {{WM_AUDIO_KEY_REPLY, 17, std::nullopt}},
         "Received LOAD_GU_ENCRYPTION_KEY_OMC_ACK"},
        {"auxiliary files acknowledged",
         Message(14, 22, 8),
         {},
         {{WM_RELEASE_LOAD_REPLY, 22, std::nullopt}},
         "received UPDATE_GU_AUX_FILES_OMC_ACK"},
        {"releases, other id", Message(14, 3, 8), {}, {}, "Received HandleGuLoadReleaseGrpMsg in default 3"},
        {"system parameters details",
         Message(17, 3, 8),
         {},
         {{WM_SYSTEM_PARAMS_LOAD_REPLY, 3, std::nullopt},
          {WM_SYSTEM_PARAMS_LOAD_REPLY, 3, std::nullopt},
          {WM_SYSTEM_PARAMS_LOAD_REPLY, 3, std::nullopt}},
         "Received GET_OMC_SYSTEM_PARAMS_DETAILS"},
        {"system parameter loads, other id",
         Message(17, 1, 8),
         {},
         {},
         "Received HandleGuLoadSystemParamsGrpMsg in default 1"},
    };
    for (const auto& each : cases)
        Run(each);
}

TEST_F(OmcDispatcherTest, UnitAndTerritoryConfiguration)
{
    std::string territory = Message(15, 5, 54);
    // The sequence number lies in header bytes 6 and 7 and is compared in host order, so it is
    // written as raw bytes and read back through Raw16Of.
    std::memcpy(&territory[6], "\x07\x00", 2);
    const WORD seven = Raw16Of(std::string("\x07\x00", 2));
    // The acknowledgement carries a four-byte stamp at offset 24, which ends the 28-byte message.
    // It is copied out below in host order, 0x12345678 on a little-endian machine, to match how
    // the dispatcher compares it.
    std::string moveAck = With(Message(15, 23, 28), 24, Bytes({0x78, 0x56, 0x34, 0x12}));
    DWORD moveStamp;
    std::memcpy(&moveStamp, moveAck.data() + 24, 4);
    // A territory reply is handed on only when its number equals the pending one; that clears the
    // number to 0 and sets the event. A mismatch leaves the number as it was. Since 0 means
    // nothing is pending, a reply numbered 0 must not match it.
    const std::vector<Case> cases = {
        {"delete device",
         Message(15, 0, 14),
         {{WM_CONFIG_DELETE_DEVICE, std::nullopt, 0, 14}},
         {},
         "Received CONFIG_DELETE_DEVICE_MSG"},
        {"update device", Message(15, 1, 1703), {{WM_CONFIG_UPDATE_DEVICE, std::nullopt, 0, 1703}}},
        {"add device", Message(15, 2, 1703), {{WM_CONFIG_ADD_DEVICE, std::nullopt, 0, 1703}}},
        {"add device too short", Message(15, 2, 1702), {}, {}, "", true},
        {"awaited territory reply",
         territory,
         {{WM_TERRITORY_CONFIG_REPLY, std::nullopt, 0, 54}},
         {},
         "HandleConfigKTRNSysGrpMsg: Received message 5",
         false,
         [=] {
             // The number must be pending before dispatch, and the event reset, so the check can
             // tell that this reply released the wait.
             SetTerrConfigReplySeqNum(seven);
             ResetEvent(g_hTerritoryConfigReplyEvent);
         },
         [] {
             EXPECT_EQ(GetTerrConfigReplySeqNum(), 0u);
             EXPECT_EQ(WaitForSingleObject(g_hTerritoryConfigReplyEvent, 0), WAIT_OBJECT_0);
         }},
        {"territory reply of another request",
         territory,
         {},
         {},
         "",
         false,
         [] { SetTerrConfigReplySeqNum(8); },
         [] { EXPECT_EQ(GetTerrConfigReplySeqNum(), 8u); }},
        {"territory reply numbered 0 with nothing pending",
         Message(15, 16, 54),
         {},
         {},
         "",
         false,
         [] { SetTerrConfigReplySeqNum(0); }},
        {"territory reply too short",
         territory,
         {},
         {},
         "",
         true,
         [=] { SetTerrConfigReplySeqNum(seven); },
         [=] { EXPECT_EQ(GetTerrConfigReplySeqNum(), seven); }},
        {"delete group table", Message(15, 18, 58), {{WM_GROUP_TABLE_CONFIG, std::nullopt, 2, 0, true}}},
        {"add group table", Message(15, 19, 58), {{WM_GROUP_TABLE_CONFIG, std::nullopt, 0, 0, true}}},
        {"group table too short", Message(15, 19, 57), {}, {}, "", true},
        {"state data", Message(15, 21, 8), {{WM_STATE_DATA, std::nullopt, 0}}, {}, "Received CONFIG_GET_STATE_DATA"},
        {"move county", Message(15, 22, 48), {}, {{WM_MOVE_COUNTY, std::nullopt, 0, 48}}},
        {"awaited move-county acknowledgement",
         moveAck,
         {{WM_MOVE_COUNTY_ACK, std::nullopt, 4}},
         {},
         "",
         false,
         [=] { SetTerrConfigReplySeqNum(moveStamp); },
         [] { EXPECT_EQ(GetTerrConfigReplySeqNum(), 0u); }},
        {"move-county acknowledgement of another request",
         moveAck,
         {},
         {},
         "",
         false,
         [] { SetTerrConfigReplySeqNum(1); }},
        {"configuration, other id", Message(15, 30, 8), {}, {}, "", true},
    };
    // The too-short case is the awaited reply cut by one byte.
    auto table = cases;
    // Index 7 is the "territory reply too short" row, counted from 0. Inserting or removing a row
    // above it moves the index. The cut to 53 bytes leaves the sequence number matching, so length
    // alone is the reason for the drop.
    table[7].message.resize(53);
    for (const auto& each : table)
        Run(each);
}

// A county whose units take several reports is acknowledged once per report: the first ends the territory wait,
// the later ones of the move still open reach the main window as well; once the move is over they are dropped.
TEST_F(OmcDispatcherTest, EveryReportOfAnOpenMoveReachesTheMainWindow)
{
    // Opens a move and gives it a stamp, which the acknowledgement below must carry to be
    // accepted.
    SetMoveCountySeqNum();
    const DWORD stamp = GetMoveCountySeqNum();
    const std::string ack = With(Message(15, 23, 28), 24, std::string(reinterpret_cast<const char*>(&stamp), 4));
    // The territory wait and the open move share one stamp. The first report matches the wait and
    // clears it; the second can then match only the move's own number.
    SetTerrConfigReplySeqNum(stamp);
    Run({"first report", ack, {{WM_MOVE_COUNTY_ACK, std::nullopt, 4}}});
    EXPECT_EQ(GetTerrConfigReplySeqNum(), 0u);
    Run({"second report", ack, {{WM_MOVE_COUNTY_ACK, std::nullopt, 4}}});
    // Zero ends the move. With the wait already cleared, the same acknowledgement now matches
    // neither number and is not handed on.
    SetMoveCountySeqNum(0);
    Run({"report after the move ended", ack, {}});
}

TEST_F(OmcDispatcherTest, ServerModesAndDrawerPlans)
{
    // inet_addr returns the address in network order, so copying its bytes as they lie puts 7F 00
    // 00 01 into the message at offset 8.
    const DWORD omcIp = inet_addr("127.0.0.1");
    std::string change = With(Message(18, 0, 20), 8, std::string(reinterpret_cast<const char*>(&omcIp), 4));
    // Changes the id to 1 and writes eight bytes from offset 12, so the -3 lands on offset 19, the
    // last byte of the 20-byte message, as the signed result.
    std::string modeFailed = With(With(change, 1, Bytes({1})), 12, Bytes({1, 1, 0, 0, 0, 0, 0, -3}));
    // A mode change is accepted only while its address is the pending one, and accepting it clears
    // that address to 0. A failed server mode reply is still posted and still sets its event, so a
    // waiting caller is released on failure too.
    const std::vector<Case> cases = {
        {"awaited mode change",
         change,
         {{WM_CHANGE_OMC_MODE_ACK, std::nullopt, 0, 20}},
         {},
         "Received CHANGE_KTRN_OMC_MODE from OMC ip 127.0.0.1",
         false,
         [=] { SetPendingOMCModeChangeIp(omcIp); },
         [] { EXPECT_EQ(GetPendingOMCModeChangeIp(), 0u); }},
        {"unexpected mode change", change, {}, {}, "", true, [] { SetPendingOMCModeChangeIp(0); }},
        {"server mode, failed",
         modeFailed,
         {{WM_GET_OMC_SERVER_MODE, std::nullopt, 0, 0, true}},
         {},
         "",
         false,
         [] { ResetEvent(g_hOMCModeReplyEvent); },
         [] { EXPECT_EQ(WaitForSingleObject(g_hOMCModeReplyEvent, 0), WAIT_OBJECT_0); }},
        {"other server's mode",
         With(change, 1, Bytes({2})),
         {},
         {},
         "Received ANOTHER_OMC_SERVER_MODE_INFO from OMC ip 127.0.0.1"},
        {"mode id 3", Message(18, 3, 8), {{WM_OMC_MODE_ID3, 0, 0}}},
        {"mode info of another OMC", With(With(change, 1, Bytes({4})), 13, Bytes({1})), {}, {}, ""},
        {"mode info too short", Message(18, 4, 19), {}, {}, "", true},
        {"drawer plan id 5",
         Message(19, 5, 30),
         {{WM_DRAWER_PLAN, std::nullopt, 30, 30}},
         {},
         "Received HandleDrawerPlanGrpMsg id 5"},
        {"drawer plan id 4", Message(19, 4, 30), {}, {}, "Received HandleDrawerPlanGrpMsg in default 4"},
    };
    for (const auto& each : cases)
        Run(each);

    // The failed mode reply names the site, the address and the error.
    LogCapture log;
    HandleOMCMessage(modeFailed.data(), static_cast<int>(modeFailed.size()));
    auto errors = log.Errors();
    // A failure yields exactly one error line. The assertion also guards the index below.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Get OMC Server Mode 1-Main site OMC, with ip 127.0.0.1 failed. " + GetOMCErrorString(-3));
}

TEST_F(OmcDispatcherTest, ModeInfoOfTheCurrentOMCIsPosted)
{
    // No OMC connected: the current address is 0, and a mode info from address 0 is the current OMC's.
    std::string info = With(Message(18, 4, 20), 13, Bytes({1}));
    Run({"mode info of the current OMC",
         info,
         {{WM_OMC_MODE_INFO, 1, 0}},
         {},
         "Received KTRN_OMC_MODE_INFO from OMC ip 0.0.0.0"});
}

template <class... Args>
concept CanPostToMainWindow = requires(Args... args)
{
    PostToMainWindow(args...);
};
template <class... Args>
concept CanSendToMainWindow = requires(Args... args)
{
    SendToMainWindow(args...);
};
// Through the link's helpers a declaration goes only as its delivery allows.
static_assert(CanPostToMainWindow<KORLA_MESSAGE_TYPE(WM_PROGRESS_START), WParamValue<int>>);
// WM_GU_ACK may be sent but not posted, and WM_OMC_FIRST_LOGIN the other way round. A change to
// either declaration's delivery stops the build here.
static_assert(!CanPostToMainWindow<KORLA_MESSAGE_TYPE(WM_GU_ACK), GUAck>);
static_assert(CanSendToMainWindow<KORLA_MESSAGE_TYPE(WM_GU_ACK), GUAck>);
static_assert(CanPostToMainWindow<KORLA_MESSAGE_TYPE(WM_OMC_FIRST_LOGIN)>);
static_assert(!CanSendToMainWindow<KORLA_MESSAGE_TYPE(WM_OMC_FIRST_LOGIN)>);

// The link's helpers given a declaration: each payload lands in the parameters its codec reads (a posted block's
// value in lParam, a posted copy's size, a pair of values, a received message and the value beside it).
TEST_F(OmcDispatcherTest, DeclaredMessagesArriveInTheParametersTheirPayloadsTravelIn)
{
    const std::string bytes = Bytes({1, 2, 3, 4, 5});
    // The capture sizes equal the sizes passed to the helpers below, because the recorder is told
    // how much to read behind wParam and doesn't learn it from the message.
    m_main.wParamDataSize[WM_GU_DB_INFO] = 3;
    m_main.wParamDataSize[WM_CONNECTION_TABLE] = bytes.size();
    m_main.wParamReceived.insert(WM_GROUP_TABLE_CONFIG);
    m_dialogs.wParamDataSize[WM_RADIO_ACTIVITY_STAT] = 2;

    // Given an extra value, the helper puts that value in lParam. Without one, as in the next
    // call, lParam carries the copy's size, here 5.
    EXPECT_TRUE(PostCopyToMainWindow(WM_GU_DB_INFO, bytes.data(), 3, DWORD{0x0700007F}));
    EXPECT_TRUE(PostCopyToMainWindow(WM_CONNECTION_TABLE, bytes.data(), bytes.size()));
    EXPECT_TRUE(PostToMainWindow(WM_OMC_DISCONNECTION_REPORT, {0x0102, 0x0304}));
    EXPECT_TRUE(PostToMainWindow(WM_OMC_FIRST_LOGIN));
    SendReceivedToMainWindow(WM_GROUP_TABLE_CONFIG, bytes.data(), static_cast<int>(bytes.size()), 2);
    EXPECT_TRUE(PostCopyToWindow(m_dialogs.GetSafeHwnd(), WM_RADIO_ACTIVITY_STAT, bytes.data(), 2, LPARAM{10}));
    // The result is not checked here; a timeout shows up as a wrong count in the assertions that
    // follow.
    PumpUntil([&] { return m_main.Messages().size() >= 5 && m_dialogs.Messages().size() >= 1; }, 2000);

    ASSERT_EQ(m_main.Messages().size(), 5U);
    // Messages are looked up by kind and not by position, so the test doesn't depend on how sent
    // and posted messages interleave.
    const auto table = m_main.Of(WM_GROUP_TABLE_CONFIG);
    ASSERT_EQ(table.size(), 1U);
    EXPECT_EQ(table[0].lParam, 2);
    EXPECT_EQ(table[0].data, bytes);
    const auto unit = m_main.Of(WM_GU_DB_INFO);
    ASSERT_EQ(unit.size(), 1U);
    EXPECT_EQ(unit[0].lParam, 0x0700007F);
    EXPECT_EQ(unit[0].data, bytes.substr(0, 3));
    const auto connections = m_main.Of(WM_CONNECTION_TABLE);
    ASSERT_EQ(connections.size(), 1U);
    EXPECT_EQ(connections[0].lParam, static_cast<LPARAM>(bytes.size()));
    EXPECT_EQ(connections[0].data, bytes);
    const auto ended = m_main.Of(WM_OMC_DISCONNECTION_REPORT);
    ASSERT_EQ(ended.size(), 1U);
    EXPECT_EQ(ended[0].wParam, 0x0102U);
    EXPECT_EQ(ended[0].lParam, 0x0304);
    const auto login = m_main.Of(WM_OMC_FIRST_LOGIN);
    ASSERT_EQ(login.size(), 1U);
    EXPECT_EQ(login[0].wParam, 0U);
    EXPECT_EQ(login[0].lParam, 0);

    const auto dialogs = m_dialogs.Messages();
    ASSERT_EQ(dialogs.size(), 1U);
    EXPECT_EQ(dialogs[0].message, static_cast<UINT>(WM_RADIO_ACTIVITY_STAT));
    EXPECT_EQ(dialogs[0].lParam, 10);
    EXPECT_EQ(dialogs[0].data, bytes.substr(0, 2));
}

TEST_F(OmcDispatcherTest, UpdateNotificationIsHandedOnOnlyWhenItIsAHeaderAlone)
{
    LogCapture log;
    // Registered before the call, so that the recorder treats wParam as a received message when it
    // arrives.
    m_main.wParamReceived.insert(WM_USER + 33);
    const std::string header = Bytes({3, 40, 3, 0, 0, 0, 0, 0});
    EXPECT_EQ(HandleOMCUpdateNotification(header.data(), 8), 0);
    ASSERT_TRUE(PumpUntil([&] { return m_main.Messages().size() == 1; }, 2000));
    EXPECT_EQ(m_main.Messages()[0].message, static_cast<UINT>(WM_USER + 33));
    // Without this the first notification would still be recorded and the emptiness check below
    // would fail.
    m_main.Clear();
    // A single extra byte is enough for a refusal: the size must be exactly 8, not at least 8. The
    // call still returns 0 and the mismatch appears only in the log.
    const std::string longer = header + "x";
    EXPECT_EQ(HandleOMCUpdateNotification(longer.data(), 9), 0);
    // Gives a wrongly posted message time to arrive before the window is checked for being empty.
    PumpFor(10);
    EXPECT_TRUE(m_main.Messages().empty());
    EXPECT_TRUE(log.Has("HandleOMCUpdateNotification size 9 of gotten message doesn't match expected size 8."));
}

TEST(OmcFtpSites, SiteFromAMessageOnlyWhenTheResultIsNotNegative)
{
    // An address of 4 bytes and two texts of 16, 36 in all. After the 8-byte header and the result
    // byte the message is 45 bytes long, so the cut to 44 leaves it one byte short.
    const std::string site = Net32(0x7F000001) + FixedText("ftpuser", 16) + FixedText("secret", 16);
    struct Case {
        const char* label;
        std::string message;
        bool taken;
    };
    const std::vector<Case> cases = {
        {"result 0", Message(14, 0, 8) + Bytes({0}) + site, true},
        {"negative result", Message(14, 0, 8) + Bytes({-1}) + site, false},
        {"too short", (Message(14, 0, 8) + Bytes({0}) + site).substr(0, 44), false},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.label);
        // The stored sites are global. Without a reset the site taken by the first row would still
        // be there when the next rows expect zeros.
        ResetOmcGroupsState();
        LogCapture log;
        SetFtpSiteFromMsg(each.message.data(), static_cast<int>(each.message.size()), FTP_SITE_GU);
        FtpSiteInfo got = GetGUFtpSite();
        // Compares the whole structure byte for byte, so FtpSiteInfo must have the message's
        // layout, 36 bytes without padding, and the address must be stored in network order as
        // received.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&got), sizeof got),
                  each.taken ? site : std::string(sizeof got, '\0'));
        // The site kind passed in selects the store, so the other site must stay untouched.
        EXPECT_EQ(GetOMCFtpSite().ipNet, 0u);
    }
    // These tests don't use the fixture, so its TearDown isn't there to clear the global sites.
    ResetOmcGroupsState();
}

TEST(OmcUserTypes, NamesOfTheUserTypes)
{
    // Includes one value on each side of the named range, -1 and 9, which must give a text with
    // the number in it.
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "Statewide Administrator"},
        {2, "Local Administrator"},
        {4, "Regional Dispatcher"},
        {6, "Technician1"},
        {8, "Technician3"},
        {9, "Unknown Type(9)"},
        {-1, "Unknown Type(-1)"},
    };
    for (const auto& [type, name] : cases) {
        char buffer[64];
        // The returned length leaves out the terminating zero.
        EXPECT_EQ(FormatUserTypeName(type, buffer, sizeof buffer), static_cast<int>(name.size()));
        EXPECT_EQ(std::string(buffer), name);
    }
    char small[8];
    // With 8 bytes the result is 7, the characters that fit beside the terminator, and not the 23
    // of the full name as snprintf would report. A caller can thus use the result as an offset
    // into its buffer.
    EXPECT_EQ(FormatUserTypeName(0, small, sizeof small), 7);
}

}  // namespace
