// The unit messages: every request builder (group, id, length, offsets) against the simulated unit, and every
// reply to its event, main-window message or log line.
#include "UnitTestSupport.h"

#include "comm/OmcMessages.h"
#include "comm/ReplyEvents.h"
#include "database/DBConfigUpdate.h"
#include "support/LogCapture.h"
#include "support/ScriptedMessageBoxes.h"

#include <ctime>
#include <optional>

namespace {

using namespace unittest;
using peers::SimulatedUnit;

// Fills a block so that moved bytes are noticed. Byte i is i * 7 + seed, cut to eight bits: with
// seed 5 the block starts 5, 12, 19, and byte 36 is 257, which becomes 1. As 7 is odd, a value
// comes back only after 256 bytes, so a smaller shift changes every byte.
std::string Pattern(std::size_t size, int seed)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + seed) & 0xFF);
    return bytes;
}

// The u32 at offset 8 as the machine holds it.
double Number(const std::string& body)
{
    // The body must hold at least 12 bytes. A double represents each 32-bit value exactly, so
    // comparing the result with a clock time loses nothing.
    DWORD value = 0;
    std::memcpy(&value, body.data() + 8, 4);
    return static_cast<double>(value);
}

// Gives the send functions a buffer they may write to. Zero bytes are copied like any others,
// since the whole range is taken and not a terminated text.
std::vector<BYTE> Buffer(const std::string& bytes)
{
    return std::vector<BYTE>(bytes.begin(), bytes.end());
}

class UnitMessagesTest : public UnitLinkFixture {
protected:
    void SetUp() override
    {
        UnitLinkFixture::SetUp();
        // Cuts the reply waits to a fiftieth, so that 5000 ms become 100 ms and a test can see a
        // wait run out.
        SetReplyWaitDivisor(50);
    }
};

// Runs a table of requests against one connected unit. Each case sends its message, and the first
// frame that arrives must have the expected group, id and length; a check of its own then looks at
// the offsets that matter.
TEST_F(UnitMessagesTest, EveryRequestBuilderWritesItsLayout)
{
    // Read before anything is sent, as the lower bound for the numbers drawn from the clock.
    const double started = static_cast<double>(std::time(nullptr));
    // The unit answers none of these requests, so waits can run out while the table is still being
    // worked through. The boxes they raise are answered here.
    ScriptedMessageBoxes boxes(IDNO);
    LogCapture log;
    SimulatedUnit unit(UnitAddress());
    const DWORD ip = unit.Address();
    AddUnit(7, ip);
    Connect(unit);
    SetConfiguredUnit(ip, peers::AddressText(ip));

    struct Case {
        const char* name;
        std::function<void()> send;
        int group;
        int id;
        std::size_t length;
        // May be null where the header and the length are all there is to check.
        std::function<void(const std::string& body)> check;
    };
    // The record and the proxy text are declared outside the table because its lambdas hold them
    // by reference.
    DBConfigUpdate record{};
    std::string proxy = "proxy.example";
    const std::vector<Case> cases = {
        {"DB info request", [&] { client.SendTreskDBInfoMsg(ip); }, 5, 22, 12,
         [&](const std::string& body) { EXPECT_EQ(body.substr(8), StampBytes(Stamp(ip))); }},
        {"device-data request as prepared",
         [&] {
             auto message = Buffer(Bytes({15, 2, 3, 0, 0, 0, 0, 0, 1, 2, 3, 4}));
             client.SendDeviceTCPDataRequest(message.data());
         },
         15, 2, 12,
         [&](const std::string& body) {
             EXPECT_EQ(body.substr(8), Bytes({1, 2, 3, 4}));
         }},
        {"GET_DB_CONFIG_MSG_SEQ2", [&] { client.SendGetDBConfigMsgSeq2(0x04030201); }, 5, 9, 2870,
         [&](const std::string& body) {
             // The number 0x04030201 lies in memory as 1, 2, 3, 4 on a little-endian machine,
             // which shows that it is sent unconverted.
             EXPECT_EQ(body.substr(8, 4), Bytes({1, 2, 3, 4}));
             // The 2858 bytes after the number fill the message up to its 2870 and must be zero,
             // not left-over memory.
             EXPECT_EQ(body.substr(12), std::string(2858, '\0'));
         }},
        {"UPDATE_DB_CONFIG_MSG_SEQ2 echoes the current stamp",
         [&] {
             // Sets a known stamp first, so that the check can tell that the builder takes it from
             // the unit's entry.
             db->SetAddUpdateResourceFlag(ip, 0x44332211);
             // The block makes up the end of the message: 116 + 2754 = 2870.
             auto block = Buffer(Pattern(2754, 3));
             client.SendUpdateDBConfigMsgSeq2(block.data());
         },
         5, 31, 2870,
         [&](const std::string& body) {
             EXPECT_EQ(body.substr(8, 4), Bytes({0x11, 0x22, 0x33, 0x44}));
             // Between the stamp, which ends at 12, and the block at 116 lie 104 bytes that must
             // be zero.
             EXPECT_EQ(body.substr(12, 104), std::string(104, '\0'));
             EXPECT_EQ(body.substr(116), Pattern(2754, 3));
         }},
        {"DB_UPDATE_MSG with the proxy text moved to offset 80",
         [&] {
             std::string recordBytes = Pattern(sizeof record, 5);
             // Puts the text and its terminator, 14 bytes, over 14 bytes of the pattern. The
             // record keeps its size, and the bytes after the terminator are not zero, so copying
             // too much would show.
             recordBytes.replace(2011, proxy.size() + 1, proxy + '\0');
             std::memcpy(&record, recordBytes.data(), sizeof record);
             client.SendDBUpdateMsg(ip, &record);
         },
         5, 4, 2119,
         [&](const std::string& body) {
             EXPECT_EQ(body.substr(8, 4), StampBytes(Stamp(ip)));
             // The record starts at offset 12 of the message. The field at its offset 80 is 24
             // bytes wide and holds the 13 characters followed by 11 zeros, not the rest of the
             // pattern.
             EXPECT_EQ(body.substr(12 + 80, 24), proxy + std::string(24 - proxy.size(), '\0'));
             EXPECT_EQ(body.substr(12, 80), Pattern(sizeof record, 5).substr(0, 80));
             // Behind the 24-byte field the record goes out unchanged up to offset 2011, where the
             // text was taken from: 1907 bytes from 104 on.
             EXPECT_EQ(body.substr(12 + 104, 2011 - 104), Pattern(sizeof record, 5).substr(104, 2011 - 104));
         }},
        {"DB_UPDATE_MSG with an unterminated text: bounded and terminated",
         [&] {
             std::string recordBytes = Pattern(sizeof record, 5);
             // Forty characters without a terminator are more than the field holds. It has to take
             // 23 of them and a final zero.
             recordBytes.replace(2011, 40, std::string(40, 'p'));
             std::memcpy(&record, recordBytes.data(), sizeof record);
             client.SendDBUpdateMsg(ip, &record);
         },
         5, 4, 2119,
         [&](const std::string& body) { EXPECT_EQ(body.substr(12 + 80, 24), std::string(23, 'p') + '\0'); }},
        {"UPDATE_TRC_TONE_RADIO_CONFIG",
         [&] {
             // A 12-byte head and this block of 4556 bytes make the 4568 of the message.
             auto block = Buffer(Pattern(4556, 9));
             client.SendUpdateTRCToneRadioConfigMsg(ip, block.data());
         },
         5, 25, 4568,
         [&](const std::string& body) {
             EXPECT_EQ(body.substr(8, 4), StampBytes(Stamp(ip)));
             EXPECT_EQ(body.substr(12), Pattern(4556, 9));
         }},
        {"GET_TRC_TONE_RADIO_CONFIG", [&] { client.SendGetTRCToneRadioConfigMsg(ip, 0xDDCCBBAA); }, 5, 26, 12,
         [&](const std::string& body) {
             EXPECT_EQ(body.substr(8), Bytes({0xAA, 0xBB, 0xCC, 0xDD}));
         }},
        {"system-mode change",
         [&] {
             // The pattern starts 1, 8, 15, so the frame can only show group 5 and id 7 if the
             // builder wrote the header. From offset 8 on, the caller's bytes must be kept.
             auto message = Buffer(Pattern(32, 1));
             client.SendChangeModeMsgToOneGU(ip, message.data(), 32);
         },
         5, 7, 32, [&](const std::string& body) { EXPECT_EQ(body.substr(8), Pattern(32, 1).substr(8)); }},
        {"transmit calibration as built",
         [&] {
             // Here the caller supplies the header itself, and all 34 bytes behind the first four
             // must arrive as they were given.
             auto message = Buffer(Bytes({5, 27, 3, 0}) + Pattern(34, 2));
             client.SendTxCalibrationMsg(ip, message.data(), 38);
         },
         5, 27, 38, [&](const std::string& body) { EXPECT_EQ(body.substr(4), Pattern(34, 2)); }},
        {"GET_RADIO_CMD_BTN_DEF keeps the sequence word",
         [&] {
             // The two 9s at offsets 4 and 5 must be cleared, while the sequence word at offsets 6
             // and 7 has to stay. One comparison of six bytes covers both.
             auto message = Buffer(Bytes({0, 0, 0, 0, 9, 9, 0x55, 0x66}) + Pattern(25, 4));
             client.SendGetRadioCmdBtnDefMsg(ip, message.data());
         },
         4, 4, 33,
         [&](const std::string& body) {
             EXPECT_EQ(body.substr(2, 6), Bytes({3, 0, 0, 0, 0x55, 0x66}));
             EXPECT_EQ(body.substr(8), Pattern(25, 4));
         }},
        {"SET_RADIO_CMD_BTN_DEF",
         [&] {
             // The pattern's first bytes are 4 and 11, so the id 5 in the frame comes from the
             // builder.
             auto message = Buffer(Pattern(33, 4));
             client.SendSetRadioCmdBtnDefMsg(ip, message.data());
         },
         4, 5, 33, nullptr},
        {"TRY_RADIO_CMD",
         [&] {
             auto message = Buffer(Pattern(33, 4));
             client.SendTryRadioCmdMsg(ip, message.data());
         },
         4, 7, 33, nullptr},
        {"INIT_RADIO_PROG_BUTTONS marks the unit",
         [&] {
             auto message = Buffer(Pattern(15, 6));
             // The last argument is the id that the message is to carry.
             client.SendProgButtonsRequest(ip, message.data(), 8);
             // Read straight after the call, with no pumping in between, as the mark belongs to a
             // request that is still open.
             EXPECT_EQ(GetProgButtonsPendingGU(), ip);
         },
         4, 8, 15, nullptr},
        {"SET_DYNAMIC_BUTTONS_INACTIVE",
         [&] {
             auto message = Buffer(Pattern(737, 6));
             client.SendSetDynamicButtonsInactiveMsg(ip, message.data());
         },
         4, 9, 737, [&](const std::string& body) { EXPECT_EQ(body.substr(8), Pattern(737, 6).substr(8)); }},
        // The numbers are time stamps that never repeat: no earlier than the clock, and one more than the last
        // when several are drawn within a second, so they can run ahead of it.
        {"RADIO_ACTIVITY_STAT keeps its number", [&] { client.SendRadioActivityStatRequest(ip); }, 7, 10, 12,
         [&](const std::string& body) { EXPECT_GE(Number(body), started); }},
        {"RADIO_ACTIVITY_STAT_RESET", [&] { client.SendRadioActivityStatResetRequest(ip); }, 7, 11, 44,
         [&](const std::string& body) {
             EXPECT_GE(Number(body), started);
             // The 44 bytes are a head of 12 with the number at its end, 16 zeros and 16 ones.
             EXPECT_EQ(body.substr(12, 16), std::string(16, '\0'));
             EXPECT_EQ(body.substr(28), std::string(16, '\x01'));
         }},
        {"release list", [&] { client.SendGetReleaseListMsg(ip); }, 14, 4, 8, nullptr},
        {"install release",
         [&] {
             auto message = Buffer(Pattern(29, 8));
             client.SendInstallReleaseMsg(message.data(), 29, ip);
         },
         14, 0, 29, [&](const std::string& body) { EXPECT_EQ(body.substr(8), Pattern(29, 8).substr(8)); }},
        {"remove release",
         [&] {
             auto message = Buffer(Pattern(29, 8));
             client.SendRemoveReleaseMsg(message.data(), 29, ip);
         },
         14, 1, 29, nullptr},
        {"set active release",
         [&] {
             auto message = Buffer(Pattern(29, 8));
             client.SendSetActiveRelMsg(message.data(), 29, ip);
         },
         14, 2, 29, nullptr},
        {"one-to-one connect as built",
         [&] {
             auto message = Buffer(Bytes({0, 3, 3, 0}) + Pattern(229, 7));
             client.SendConnectOneToOneMsg(ip, message.data());
         },
         0, 3, 233, [&](const std::string& body) { EXPECT_EQ(body.substr(4), Pattern(229, 7)); }},
        {"audio-key activation to the listed units",
         [&] {
             // The list starts with a four-byte count at offset 65, high byte first, followed by
             // entries of three bytes from offset 69 on.
             std::string message = Pattern(4569, 1);
             message.replace(65, 4, Bytes({0, 0, 0, 2}));
             message.replace(69, 3, Bytes({0, 7, 0}));   // unit 7, as stored
             message.replace(72, 3, Bytes({0, 99, 0}));  // not in the unit database
             auto bytes = Buffer(message);
             // One call serves the whole list. Only unit 7 is in the database, so one frame goes
             // out, and the other entry leads to a log line without stopping the rest.
             AudioKeyActivate(bytes.data());
             EXPECT_TRUE(log.Has("AudioKeyActivate: gu with ID 99 is not in GU DB"));
         },
         14, 16, 4569, nullptr},
        {"system-parameters load to the listed unit",
         [&] {
             std::string message = Pattern(2270, 2);
             // A count of one, high byte first, and a two-byte id: 2264 + 4 + 2 gives the
             // message's 2270 bytes.
             message.replace(2264, 6, Bytes({0, 0, 0, 1, 0, 7}));
             auto bytes = Buffer(message);
             SendTreskLoadSystemParamsMsg(bytes.data());
         },
         17, 4, 2270,
         [&](const std::string& body) {
             // The pattern holds 171 at this offset, so a zero here must have been written by the
             // send function.
             EXPECT_EQ(body[2255], '\0');
             EXPECT_EQ(body.substr(2264), Bytes({0, 0, 0, 1, 0, 7}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the frames of the connect or of the previous case, so that the first one
        // recorded belongs to this case.
        unit.ClearRecords();
        c.send();
        ASSERT_TRUE(unit.WaitForFrames(1));
        auto frame = unit.Frames().front();
        EXPECT_EQ(frame.Group(), c.group);
        EXPECT_EQ(frame.Id(), c.id);
        // Has to hold before the check runs, since the checks use fixed offsets up to the end of
        // the body.
        ASSERT_EQ(frame.body.size(), c.length);
        // Byte 2 is 3 in each request of the table, whether the builder or the caller filled it
        // in.
        EXPECT_EQ(frame.body[2], 3);
        if (c.check)
            c.check(frame.body);
    }
    // The waits the requests started end before their boxes' answerer goes.
    StopReplyWaits(5000);
}

TEST_F(UnitMessagesTest, AResetRequestIsPendingUnderItsStampUntilItsWaitRunsOut)
{
    ScriptedMessageBoxes boxes;
    SimulatedUnit unit(UnitAddress());
    const DWORD ip = unit.Address();
    AddUnit(7, ip);
    Connect(unit);
    // Gives the wait its full length again. With the shortened one, the number could be cleared
    // before it is compared.
    SetReplyWaitDivisor(1);
    const std::size_t before = unit.Frames().size();
    client.SendRadioActivityStatResetRequest(ip);
    ASSERT_TRUE(PumpUntil([&] { return unit.Frames().size() > before; }));
    // The number kept as pending must be the very one that was sent, or the unit's answer would
    // never match.
    EXPECT_EQ(static_cast<double>(GetResetActivityStatSeqNum()), Number(unit.Frames().back().body));
    StopReplyWaits(5000);  // ends the wait without a report

    SetReplyWaitDivisor(50);
    client.SendRadioActivityStatResetRequest(ip);
    // The short wait now runs out: the number is cleared and one box appears. That the count is
    // exactly one also shows that the wait ended by hand above raised none.
    ASSERT_TRUE(PumpUntil([&] { return GetResetActivityStatSeqNum() == 0 && boxes.Count() == 1; }));
    EXPECT_EQ(boxes.Last().request.caption, "Reset GU Radio Activity Statistics");
}

TEST_F(UnitMessagesTest, TheUnitsOmcStateIsSentOnAndOtherIndicationsAreLogged)
{
    LogCapture log;
    window.wParamReceived.insert(WM_GU_OMC_STATE);
    // Eight bytes of header followed by the state in the ninth.
    std::string state = Bytes({14, GU_CONNECTION_TO_OMC_STATE, 3, 0, 0, 0, 0, 0, 1});
    EXPECT_EQ(handleTargetGUIndicationsMsg(state.data(), 9, "127.0.0.9"), 0);
    ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_GU_OMC_STATE) == 1; }));
    EXPECT_EQ(window.Of(WM_GU_OMC_STATE)[0].data, state);
    EXPECT_TRUE(log.Has("Received on TCP GU_CONNECTION_TO_OMC_STATE"));
    // Id 18 is not an OMC state. The log writes it in hexadecimal, which is the 12 expected below.
    std::string other = Bytes({14, 18, 3, 0, 0, 0, 0, 0});
    EXPECT_EQ(handleTargetGUIndicationsMsg(other.data(), 8, "127.0.0.9"), 0);
    EXPECT_TRUE(log.Has("handleTargetGUIndicationsMsg: Routing Data Msg 12 ip = 127.0.0.9"));
    PumpFor(10);
    // Still the one message from before, so the second indication was logged only.
    EXPECT_EQ(window.Count(WM_GU_OMC_STATE), 1);
}

TEST_F(UnitMessagesTest, GarbageUnitCountsAreCutToWhatTheMessageHolds)
{
    LogCapture log;
    SimulatedUnit unit(UnitAddress());
    AddUnit(7, unit.Address());
    Connect(unit);
    unit.ClearRecords();
    std::vector<BYTE> audioKey(4569, 0);
    // The count claims over four thousand million entries. From offset 69 on, the 4569 bytes have
    // room for (4569 - 69) / 3 = 1500, and the loop must stop there.
    std::memcpy(audioKey.data() + 65, "\xFF\xFF\xFF\xFF", 4);
    AudioKeyActivate(audioKey.data());
    std::vector<BYTE> systemParams(4998, 0);
    // The largest positive 32-bit count. The ids start at 2268, so (4998 - 2268) / 2 = 1365 of
    // them fit, with indexes 0 to 1364.
    std::memcpy(systemParams.data() + 2264, "\x7F\xFF\xFF\xFF", 4);
    systemParams[2268 + 2 * 1364] = 0;  // the last id that fits: unit 7
    systemParams[2268 + 2 * 1364 + 1] = 7;
    SendTreskLoadSystemParamsMsg(systemParams.data());
    // The single frame is the system-parameters load for the last id that fits. If the count were
    // cut one short, it would not arrive; the audio-key message has no known unit and sends
    // nothing.
    ASSERT_TRUE(unit.WaitForFrames(1));
    PumpFor(50);
    auto frames = unit.Frames();
    ASSERT_EQ(frames.size(), 1u);
    // The garbage count does not change the length: the message goes out at its full 4998 bytes.
    EXPECT_EQ(frames[0].body.size(), 4998u);
    // Every audio-key entry is 0 and names no known unit, so the number of these errors is the
    // number of entries that were read.
    auto errors = log.Errors();
    EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                            [](const std::string& e) { return e.find("AudioKeyActivate: gu with ID 0") == 0; }),
              1500);
}

TEST_F(UnitMessagesTest, NoUnitOrNoLinkSendsNothing)
{
    LogCapture log;
    DWORD ip = UnitAddress();
    BYTE record[sizeof(DBConfigUpdate)] = {};
    // Without an entry for the unit there is no stamp to send, and the result is -1 rather than 0.
    EXPECT_EQ(client.SendDBUpdateMsg(ip, reinterpret_cast<DBConfigUpdate*>(record)), -1);
    BYTE message[12] = {5, 22};
    EXPECT_EQ(CreateDeviceTCPClientTask(ip, "t", message, 12), 0);
    EXPECT_TRUE(log.Has("CreateDeviceTCPClientTask: gu with ip " + peers::AddressText(ip) + " is not in GU DB"));
    // Now the unit is known but has never been connected, so the refusal has another reason and
    // the log line uses the name given by the caller.
    AddUnit(3, ip);
    EXPECT_EQ(CreateDeviceTCPClientTask(ip, "named", message, 12), 0);
    EXPECT_TRUE(log.Has("CreateDeviceTCPClientTask: no open TCP connection to named"));
    EXPECT_FALSE(client.InitTcpConnToOneGUByIp(UnitAddress(1)));
    EXPECT_TRUE(log.Has("InitTcpConnToOneGU: gu with ip " + peers::AddressText(UnitAddress(1)) + " is not in GU DB"));
    // Only the group and the id are passed, so the decision rests on these two bytes: 5/7 expects
    // a reply, 5/6 does not.
    EXPECT_TRUE(IsReplyExpected(reinterpret_cast<const BYTE*>("\x05\x07")));
    EXPECT_FALSE(IsReplyExpected(reinterpret_cast<const BYTE*>("\x05\x06")));
}

// Passes finished replies straight to the message handler, without a connection, and checks three
// things for each: the message posted to the main window, the one event that is set, and the log
// line.
TEST_F(UnitMessagesTest, EveryReplyReachesItsEventMessageOrLogLine)
{
    const DWORD ip = UnitAddress();
    const std::string ipText = peers::AddressText(ip);
    AddUnit(7, ip);
    const DWORD stamp = 0x5A5A0102;
    const std::string right = StampBytes(stamp);
    const std::string wrong = StampBytes(stamp + 1);
    // Differs from the unit's stamp on purpose. The two CONFIG_ADD_DEVICE_MSG cases can then show
    // that this reply is matched against the pending time and not against the stamp.
    SetPendingGUConfigRequestTime(0x0BADF00D);
    const std::string pending = StampBytes(0x0BADF00D);

    struct Case {
        const char* name;
        std::string message;
        // An empty value means that nothing may be posted, which is how stale, short and unknown
        // replies are expected to end.
        std::optional<UINT> posted;  // the one main-window message expected, if any
        WPARAM wParam = 0;           // checked for values-only messages (pointers are not compared)
        LPARAM lParam = 0;
        bool checkWParam = false;
        // A null handle means that none of the events listed below may be set.
        HANDLE event;  // expected set, if any
        const char* logged = nullptr;
    };
    auto reply = [](int group, int id, std::size_t size, const std::string& stampBytes = "") {
        std::string message = SimulatedUnit::Reply(group, id, size, stampBytes);
        // Byte 14 is given a known value for the last check of this test. Replies of 12 bytes do
        // not reach that far and are left alone.
        if (message.size() > 14)
            message[14] = 7;
        return message;
    };
    const LPARAM ipParam = static_cast<LPARAM>(ip);
    // The lParam expected depends on the message: the unit's address, the length of the reply or,
    // for the activity statistics, the message id. Unknown ids are logged in hexadecimal, so 99
    // appears as 63.
    const std::vector<Case> cases = {
        {"DB_UPDATE_MSG",
         reply(5, 4, 20, right),
         WM_GU_ACK,
         MakeGUAckParam(4, stamp),
         ipParam,
         true,
         {},
         "DB_UPDATE_MSG - flag is OK"},
        {"DB_UPDATE_MSG stale", reply(5, 4, 20, wrong), std::nullopt, 0, 0, false, {}, nullptr},
        {"LF_SYSTEM_MODE_MSG",
         reply(5, 7, 32),
         WM_LF_SYSTEM_MODE,
         0,
         ipParam,
         false,
         {},
         "Received on TCP LF_SYSTEM_MODE_MSG from"},
        {"GET_DB_CONFIG_MSG_SEQ2", reply(5, 9, 2870, right), WM_DB_CONFIG_SEQ2, 0, 2870, false, g_hDBConfigSeq2Event,
         "GET_DB_CONFIG_MSG_SEQ2 - flag is OK"},
        {"DB_INFO_MSG", reply(5, 22, 3981, right), WM_GU_DB_INFO, 0, ipParam, false, g_hGUConnectReplyEvent,
         "DB_INFO_MSG - flag is OK"},
        {"DB_INFO_MSG stale", reply(5, 22, 3981, wrong), std::nullopt, 0, 0, false, {}, nullptr},
        {"UPDATE_TRC_TONE_RADIO_CONFIG", reply(5, 25, 12, right), WM_GU_ACK, MakeGUAckParam(25, stamp), ipParam, true,
         g_hTRCToneRadioConfigEvent, "UPDATE_TRC_TONE_RADIO_CONFIG - flag is OK"},
        {"GET_TRC_TONE_RADIO_CONFIG", reply(5, 26, 100, right), WM_TRC_TONE_RADIO_CONFIG, 0, 100, false,
         g_hTRCToneRadioConfigEvent, "GET_TRC_TONE_RADIO_CONFIG - flag is OK"},
        {"REDIRECT_AUDIO_STREAM",
         reply(5, 27, 38),
         WM_REDIRECT_AUDIO_STREAM,
         0,
         38,
         false,
         {},
         "Received on TCP REDIRECT_AUDIO_STREAM from"},
        {"LOW_TIER_NOTIFICATION_MSG",
         reply(5, 28, 32),
         WM_LOW_TIER_NOTIFICATION,
         0,
         ipParam,
         false,
         {},
         "Received on TCP LOW_TIER_NOTIFICATION_MSG from"},
        {"UPDATE_DB_CONFIG_MSG_SEQ2", reply(5, 31, 12, right), WM_GU_ACK, MakeGUAckParam(31, stamp), ipParam, true,
         g_hDBConfigSeq2Event, "UPDATE_DB_CONFIG_MSG_SEQ2 - flag is OK"},
        {"group 5 unknown id",
         reply(5, 99, 12),
         std::nullopt,
         0,
         0,
         false,
         {},
         "handleTargetBoardCtrlMsg: Routing Data Msg 63 ip = "},
        {"GET_RADIO_CMD_BTN_DEF", reply(4, 4, 33), WM_GET_RADIO_CMD_BTN_DEF, 0, 33, false, g_hRadioCmdReplyEvent,
         "Received on TCP GET_RADIO_CMD_BTN_DEF"},
        {"SET_RADIO_CMD_BTN_DEF", reply(4, 5, 33), WM_SET_RADIO_CMD_BTN_DEF, 0, 33, false, g_hRadioCmdReplyEvent,
         "Received on TCP SET_RADIO_CMD_BTN_DEF"},
        {"TRY_RADIO_CMD", reply(4, 7, 33), WM_TRY_RADIO_CMD, 0, 33, false, g_hRadioCmdReplyEvent,
         "Received on TCP TRY_RADIO_CMD"},
        {"INIT_RADIO_PROG_BUTTONS", reply(4, 8, 50), WM_PROG_BUTTONS_REPORT, 0, 50, false, g_hProgButtonsReportEvent,
         "Received on TCP INIT_RADIO_PROG_BUTTONS"},
        {"SET_DYNAMIC_BUTTONS_INACTIVE",
         reply(4, 9, 737),
         WM_SET_DYNAMIC_BUTTONS_INACTIVE,
         0,
         737,
         false,
         {},
         "Received on TCP SET_DYNAMIC_BUTTONS_INACTIVE"},
        {"SET_ALL_BUTTONS_DEFAULT_VALUES", reply(4, 10, 50), WM_PROG_BUTTONS_REPORT, 0, 50, false,
         g_hProgButtonsReportEvent, "Received on TCP SET_ALL_BUTTONS_DEFAULT_VALUES"},
        {"short TRY_RADIO_CMD", reply(4, 7, 32), std::nullopt, 0, 0, false, {}, "shorter than 33"},
        {"group 4 unknown id",
         reply(4, 99, 12),
         std::nullopt,
         0,
         0,
         false,
         {},
         "handleTargetRadioRemoteCtrlMsg: RadioRemoteCtrlMsg Msg 63 ip = "},
        {"RADIO_ACTIVITY_STAT", reply(7, 10, 966), WM_RADIO_ACTIVITY_STAT, 0, 10, false, g_hActivityStatEvent,
         "Received on TCP RADIO_ACTIVITY_STAT"},
        {"RADIO_ACTIVITY_STAT_RESET", reply(7, 11, 966), WM_RADIO_ACTIVITY_STAT, 0, 11, false,
         g_hActivityStatResetEvent, "Received on TCP RADIO_ACTIVITY_STAT_RESET"},
        {"group 7 unknown id",
         reply(7, 3, 12),
         std::nullopt,
         0,
         0,
         false,
         {},
         "handleTargetBoardStatisticsMsg: Routing Data Msg 3 ip = "},
        {"CONFIG_DELETE_DEVICE_MSG", reply(15, 0, 31), WM_CONFIG_DELETE_DEVICE, 0, 31, false, GetUnitReplyEvent(),
         "Received CONFIG_DELETE_DEVICE_MSG from CT"},
        {"CONFIG_UPDATE_DEVICE_DBF_MSG",
         reply(15, 1, 3981, right),
         WM_APP_CONFIG_UPDATE_DEVICE,
         0,
         3981,
         false,
         {},
         "CONFIG_UPDATE_DEVICE_DBF_MSG - flag is OK"},
        {"CONFIG_ADD_DEVICE_MSG against the pending time",
         reply(15, 2, 3981, pending),
         WM_APP_CONFIG_ADD_DEVICE,
         0,
         3981,
         false,
         {},
         "Received on TCP CONFIG_ADD_DEVICE_MSG"},
        {"CONFIG_ADD_DEVICE_MSG with the unit's stamp only",
         reply(15, 2, 3981, right),
         std::nullopt,
         0,
         0,
         false,
         {},
         nullptr},
        {"group 15 unknown id",
         reply(15, 9, 12),
         std::nullopt,
         0,
         0,
         false,
         {},
         "handleTargetConfigDataMsg: Routing Data Msg 9 ip = "},
        {"unknown group", reply(99, 1, 8), std::nullopt, 0, 0, false, {}, "handleTargetMsg: Group Msg Type 63 len=8"},
    };
    // All eight events are looked at in every case, so a reply that sets the wrong one fails as
    // well as one that sets none.
    const HANDLE events[] = {g_hDBConfigSeq2Event,      g_hGUConnectReplyEvent,    g_hTRCToneRadioConfigEvent,
                             g_hRadioCmdReplyEvent,     g_hProgButtonsReportEvent, g_hActivityStatEvent,
                             g_hActivityStatResetEvent, GetUnitReplyEvent()};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // The stamp, the pending unit and the events are set anew for each case, because a handled
        // reply changes them.
        db->SetAddUpdateResourceFlag(ip, stamp);
        SetProgButtonsPendingGU(ip);
        for (const HANDLE& event : events)
            ResetEvent(event);
        window.Clear();
        // A writable copy of exactly the reply's length, since the handler takes a non-const
        // pointer.
        std::vector<char> buffer(c.message.begin(), c.message.end());
        handleTargetMsg(buffer.data(), static_cast<int>(buffer.size()), ipText.c_str());
        PumpFor(10);
        std::vector<omctest::RecordedMessage> got;
        // Leaves out the additional message that DB_UPDATE_MSG causes, which is checked after the
        // loop, and messages numbered from WM_APP + 1000 up.
        for (const auto& each : window.Messages())
            if (each.message != WM_GU_DB_UPDATED && each.message < WM_APP + 1000)
                got.push_back(each);
        if (c.posted) {
            // Ends the test on any other number, because the lines below read the first entry.
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].message, *c.posted);
            EXPECT_EQ(got[0].lParam, c.lParam);
            if (c.checkWParam) {
                EXPECT_EQ(got[0].wParam, c.wParam);
            }
            // Data is compared only as far as it was recorded, so a message that passes on just
            // the start of the reply is accepted too.
            if (!got[0].data.empty()) {
                EXPECT_EQ(got[0].data, c.message.substr(0, got[0].data.size()));
            }
        } else {
            EXPECT_TRUE(got.empty());
        }
        // Compares two truth values: an event must be set exactly when it is the one this case
        // names. The zero time-out only looks at the state and does not wait.
        for (const HANDLE& event : events)
            EXPECT_EQ(WaitForSingleObject(event, 0) == WAIT_OBJECT_0, event == c.event);
        if (c.logged) {
            EXPECT_TRUE(log.Has(c.logged));
        }
        // Both replies that carry a buttons report must also take away the pending mark set at the
        // start of the pass.
        if (c.event == g_hProgButtonsReportEvent) {
            EXPECT_EQ(GetProgButtonsPendingGU(), 0u);
        }
    }
    // DB_UPDATE_MSG also posts byte 14 of the reply.
    window.Clear();
    // Twenty bytes reach past offset 14, where the helper has put the 7 that is expected as
    // wParam.
    std::string update = reply(5, 4, 20, right);
    handleTargetMsg(update.data(), 20, ipText.c_str());
    PumpFor(10);
    ASSERT_EQ(window.Count(WM_GU_DB_UPDATED), 1);
    EXPECT_EQ(window.Of(WM_GU_DB_UPDATED)[0].wParam, 7u);
}

// A cleared stamp (0: no request outstanding) and no pending configuration request match nothing: a reply that
// nobody asked for, stamped 0, is dropped instead of reaching the main window or an event.
TEST_F(UnitMessagesTest, AReplyStampedZeroIsDroppedWhenNothingIsOutstanding)
{
    const DWORD ip = UnitAddress();
    const std::string ipText = peers::AddressText(ip);
    AddUnit(7, ip);
    db->SetAddUpdateResourceFlag(ip, 0);
    // The time of the configuration request is cleared too, since the third reply is matched
    // against it and not against the unit's stamp.
    SetPendingGUConfigRequestTime(0);
    const std::string zero = StampBytes(0);
    // These would be accepted if the stamps were only compared for being equal, as 0 equals 0. The
    // handler has to refuse 0 before it compares.
    const std::vector<std::string> replies = {
        SimulatedUnit::Reply(5, 4, 20, zero),                           // DB_UPDATE_MSG
        SimulatedUnit::Reply(5, 22, GU_DEVICE_RECORD_COPY_SIZE, zero),  // unit information
        SimulatedUnit::Reply(15, 2, GU_DEVICE_RECORD_COPY_SIZE, zero),  // CONFIG_ADD_DEVICE_MSG
    };
    for (const std::string& message : replies) {
        SCOPED_TRACE(static_cast<int>(message[1]));
        // The event stays set until it is reset, so one left over from an earlier step would look
        // like an accepted reply.
        ResetEvent(g_hGUConnectReplyEvent);
        window.Clear();
        std::vector<char> buffer(message.begin(), message.end());
        handleTargetMsg(buffer.data(), static_cast<int>(buffer.size()), ipText.c_str());
        PumpFor(10);
        EXPECT_TRUE(window.Messages().empty());
        // Of the three replies, only the unit information sets an event when it is accepted, so
        // this one is enough to look at.
        EXPECT_NE(WaitForSingleObject(g_hGUConnectReplyEvent, 0), WAIT_OBJECT_0);
    }
}

// The client's own temporary request of the configuration exchange never counts as a failed request.
TEST_F(UnitMessagesTest, AFailedTemporaryRequestOfTheConfigurationExchangeIsNoFailure)
{
    ScriptedMessageBoxes boxes;
    LogCapture log;
    SetOMCConnectTimeout(1000);
    const std::string omc = peers::AddressText(UnitAddress());  // nothing listens
    // Group 5 and id 9 mark the request as part of the configuration exchange. That sets it apart
    // from a request of group 16, whose failure is reported to the main window.
    BYTE request[8] = {5, 9, 3, 0};
    ASSERT_TRUE(client.CreateTempOMCTCPClientTask(omc.c_str(), request, sizeof request, 9));
    // The time-out is handled and logged as for other requests, which shows that the failure did
    // happen and only its report is held back.
    ASSERT_TRUE(PumpUntil([&] { return log.Has("HandleOMCTimeout: Group Msg Type 9"); }));
    PumpFor(50);
    EXPECT_EQ(window.Count(WM_GU_REQUEST_FAILED), 0);
    // Ending the task by hand must not bring the report either.
    KillDeviceTCPClientTask(-1);
    PumpFor(10);
    EXPECT_EQ(window.Count(WM_GU_REQUEST_FAILED), 0);
    // Restores the setting for the tests that follow.
    SetOMCConnectTimeout(60000);
}

TEST_F(UnitMessagesTest, TheButtonsBlockLogIsBoundedByItsLayout)
{
    LogCapture log;
    std::vector<BYTE> message(2870, 0);
    // Offsets 116 and 117 hold the number of ports, high byte first, so this reads as 200 where
    // the block has room for 8.
    message[116] = 0;
    message[117] = 200;  // resNum over 8
    // Each port takes 344 bytes from offset 118 on. The eighth starts at 118 + 7 * 344 = 2526 and
    // ends at 2870, the very end of the message, so a ninth would be read from beyond it.
    for (int port = 0; port < 8; ++port) {
        message[118 + 344 * port] = static_cast<BYTE>(port);
        message[118 + 344 * port + 1] = 200;  // more buttons than an entry holds
    }
    Print2LoggerRadioButtonsStruct(message.data());
    auto lines = log.Lines();
    // Counts lines, not occurrences: a line that holds the text twice counts once.
    auto count = [&](const std::string& piece) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(piece) != l.npos; });
    };
    // The count is logged as it was received, while the loops over ports and buttons keep to the
    // layout.
    EXPECT_EQ(count("resNum = 200 "), 1);
    EXPECT_EQ(count("*port = "), 8);
    // Each port claims 200 buttons but an entry holds 18, which gives 8 * 18 = 144 lines.
    EXPECT_EQ(count("btnIx = "), 8 * 18);
}

}  // namespace
