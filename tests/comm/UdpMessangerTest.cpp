// The unit messenger against simulated units on loopback: request bytes, replies dispatched, datagrams from
// unknown or unasked addresses dropped; and the datagram handlers table.
#include "UnitTestSupport.h"

#include "comm/OmcMessages.h"
#include "comm/ReplyEvents.h"
#include "comm/UdpMessanger.h"
#include "database/DBConfigUpdate.h"
#include "support/LogCapture.h"
#include "support/ScriptedMessageBoxes.h"

namespace {

using namespace unittest;
using peers::SimulatedUnit;

class UdpMessangerTest : public UnitLinkFixture {
protected:
    // The base fixture goes first because the window and unit database used by the tests come from
    // it. Port 0 lets the system pick a free port, which GetSockName then reads back. The divisor
    // of 25 shortens the reply waits that requests start.
    void SetUp() override
    {
        UnitLinkFixture::SetUp();
        SetReplyWaitDivisor(25);
        ASSERT_TRUE(messanger.OpenSocket(0));
        std::string address;
        ASSERT_TRUE(messanger.GetSockName(address, port));
    }
    // Undone in the opposite order: waits end first, then the socket closes, and the base fixture
    // goes last, so no wait is left running when the window and database are taken down.
    void TearDown() override
    {
        StopReplyWaits(5000);
        messanger.CloseSocket();
        UnitLinkFixture::TearDown();
    }

    Udp_messanger messanger{UDP_MESSANGER_UNITS};
    UINT port = 0;
};

TEST_F(UdpMessangerTest, RequestsGoOutByteForByte)
{
    SimulatedUnit unit(UnitAddress());
    ASSERT_TRUE(unit.Listening());
    const DWORD ip = unit.Address();
    AddUnit(7, ip);
    ScriptedMessageBoxes boxes;
    struct Case {
        const char* name;
        // Nonzero means success in this table. The reboot and radio activity calls return 0 when
        // they succeed, so their cases turn the result round.
        std::function<int()> send;
        std::string expected;  // the whole datagram, or its first bytes when check is set
        std::function<void(const std::string&)> check;
    };
    // The release messages are 40 bytes, of which the sender fills in the first eight. The mark at
    // byte 20 shows that the caller's own content behind that header goes out unchanged.
    BYTE release[40] = {};
    release[20] = 0x42;
    // Only bytes 8 to 10 carry content; the zeros before them are the room where the sender writes
    // group 4, id 6 and the rest of the header.
    BYTE detect[11] = {0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 1};
    BYTE scope[82];
    // With every bit set, whatever the sender clears becomes visible. Byte 5 must go out as FE, so
    // just its lowest bit is cleared, and bytes 60 and 61 must be zero. The first bytes stay FF,
    // so this message gets no group and id written over it.
    std::memset(scope, 0xFF, sizeof scope);
    // The flags word lies high byte first in bytes 4 and 5. The sequence 0x12345 loses its bit 16,
    // leaving 0x2345, and joined with the caller's bit 15 this gives 0xA345, sent as A3 45. The
    // caller's flag must survive the merge.
    BYTE audio[24] = {};
    audio[4] = 0x80;  // bit 15 of the flags word
    DBConfigUpdate record{};
    const Case cases[] = {
        {"direct reboot", [&] { return messanger.SendDirectSystemRebootMsg(ip, 0x1234) == 0 ? 1 : 0; },
         Bytes({10, 2, 3, 0, 0x80, 0, 0x34, 0x12}), nullptr},
        {"save DB", [&] { return messanger.SendSaveDBReq(ip); }, Bytes({10, 3, 3, 0, 0, 0, 0, 0}), nullptr},
        {"regional proxy", [&] { return messanger.SendSetRegionalProxyMsg(ip); }, Bytes({8, 9, 3, 0, 0, 0, 0, 0}),
         nullptr},
        {"get audio settings",
         [&] {
             messanger.SendGetAudioSettings(ip, "u", 0x0102);
             // The request itself raises the flag; the unit's reply lowers it again, as the reply
             // test below checks.
             EXPECT_EQ(db->GetAudioMonitoringFlag(ip), 1u);
             return 1;
         },
         Bytes({6, 1, 3, 0, 0, 0, 0, 0, 2, 1}) + std::string(14, '\0'), nullptr},
        {"audio settings with the sequence in the flags word",
         [&] { return messanger.SendAudioSettings(ip, "u", 0x0304, audio, 0x12345); },
         Bytes({6, 0, 3, 0, 0xA3, 0x45, 0, 0, 4, 3}) + std::string(14, '\0'), nullptr},
        {"record request",
         [&] {
             // The two small numbers go out first, at bytes 8 and 9, and the 16-bit value follows
             // low byte first: 0x0506 becomes 06 05.
             messanger.SendRecordRequest(ip, "u", 0x0506, 7, 8);
             return 1;
         },
         Bytes({5, 17, 3, 0, 0, 0, 0, 0, 7, 8, 6, 5}), nullptr},
        {"play in speaker", [&] { return messanger.SendPlayInSpeaker(ip, "u", 0x0102, 9); },
         Bytes({5, 24, 3, 0, 0, 0, 0, 0, 9, 1, 2, 1}), nullptr},
        {"stop play in speaker", [&] { return messanger.SendStopPlayInSpeaker(ip, "u", 0x0102, 9); },
         Bytes({5, 24, 3, 0, 0, 0, 0, 0, 9, 0, 2, 1}), nullptr},
        {"download release", [&] { return messanger.SendDnldGuRelMsg(ip, release, sizeof release); },
         Bytes({14, 5, 3, 0, 0, 0, 0, 0}),
         [](const std::string& d) {
             EXPECT_EQ(d.size(), 40u);
             EXPECT_EQ(d[20], 0x42);
         }},
        {"activate release", [&] { return messanger.SendActivateGuRelMsg(ip, release, sizeof release); },
         Bytes({14, 10, 3, 0, 0, 0, 0, 0}), [](const std::string& d) { EXPECT_EQ(d.size(), 40u); }},
        {"cancel release load", [&] { return messanger.SendGuRelLoadCancelMsg(ip, release, sizeof release); },
         Bytes({14, 15, 3, 0, 0, 0, 0, 0}), [](const std::string& d) { EXPECT_EQ(d.size(), 40u); }},
        {"radio-command detection", [&] { return messanger.SendDetectRadioCmdModeMsg(ip, detect); },
         Bytes({4, 6, 3, 0, 0, 0, 0, 0, 3, 0, 1}), nullptr},
        {"scope test", [&] { return messanger.SendScopeTestStart(ip, "u", scope); },
         Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}),
         [](const std::string& d) {
             EXPECT_EQ(d.size(), 82u);
             EXPECT_EQ(d.substr(60, 2), std::string(2, '\0'));
             EXPECT_EQ(d.substr(62), std::string(20, '\xFF'));
         }},
        {"radio activity statistics", [&] { return messanger.SendRadioActivityStat(ip) == 0 ? 1 : 0; },
         Bytes({7, 10, 3, 0, 0, 0, 0, 0}), [](const std::string& d) { EXPECT_EQ(d.size(), 12u); }},
        {"resource data for add keeps the pending time",
         [&] {
             messanger.SendResDataRequestForAddMsg(ip);
             return 1;
         },
         Bytes({15, 2, 3, 0, 0, 0, 0, 0}),
         [](const std::string& d) {
             // Stops the check before substr(8), which throws when the datagram is shorter than
             // eight bytes. The macro leaves only this lambda, and the loop goes on with the next
             // case.
             ASSERT_EQ(d.size(), 12u);
             // The pending time is read after the send, because the request has just set it. The
             // next request may replace it, so the comparison must happen within this case.
             EXPECT_EQ(d.substr(8), UnitLinkFixture::StampBytes(GetPendingGUConfigRequestTime()));
         }},
        {"resource data for update",
         [&] {
             messanger.SendResDataRequestForUpdateMsg(ip);
             return 1;
         },
         Bytes({15, 1, 3, 0, 0, 0, 0, 0}), [](const std::string& d) { EXPECT_EQ(d.size(), 12u); }},
        {"DB update", [&] { return messanger.SendDBConfigUpdateMsg(ip, &record); }, Bytes({5, 4, 3, 0, 0, 0, 0, 0}),
         [](const std::string& d) {
             ASSERT_EQ(d.size(), 2119u);
             // The same stamp sits at bytes 8 to 11, ahead of the record, so the unit's answer can
             // be matched to this request.
             EXPECT_EQ(d.substr(8, 4), UnitLinkFixture::StampBytes(GetPendingGUConfigRequestTime()));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier datagrams are forgotten first, so front() below is the one this case sent.
        unit.ClearRecords();
        EXPECT_NE(c.send(), 0);
        ASSERT_TRUE(unit.WaitForDatagrams(1));
        std::string datagram = unit.Datagrams().front().bytes;
        // With a check function only the leading bytes are compared here and the function looks at
        // the rest; without one the whole datagram must match, its length included.
        if (c.check) {
            EXPECT_EQ(datagram.substr(0, c.expected.size()), c.expected);
            c.check(datagram);
        } else {
            EXPECT_EQ(datagram, c.expected);
        }
    }
    StopReplyWaits(5000);  // a wait still running must not outlive the scripted boxes
}

TEST_F(UdpMessangerTest, RepliesFromTheAskedUnitAreDispatched)
{
    SetReplyWaitDivisor(1);  // every reply is awaited: a shortened wait could time out first on a busy machine
    ScriptedMessageBoxes boxes;
    SimulatedUnit unit(UnitAddress());
    const DWORD ip = unit.Address();
    AddUnit(7, ip);
    // The unit answers by group and id. A group 15 request gets a group 3 reply with the same id,
    // 3981 bytes long and carrying the request's own stamp; the audio request gets 24 bytes; the
    // reboot is acknowledged as group 11, id 10. Anything else gets no answer.
    unit.SetDatagramScript([](const peers::ReceivedDatagram& d) -> std::vector<std::string> {
        if (d.Group() == 15)
            return {SimulatedUnit::Reply(3, d.Id(), 3981, SimulatedUnit::StampOf(d.bytes))};
        if (d.Group() == 6 && d.Id() == 1)
            return {SimulatedUnit::Reply(6, 1, 24)};
        if (d.Group() == 10 && d.Id() == 2)
            return {SimulatedUnit::Reply(11, 10, 8)};
        return {};
    });
    messanger.SendResDataRequestForAddMsg(ip);
    ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_APP_CONFIG_ADD_DEVICE) == 1; }));
    EXPECT_EQ(window.Of(WM_APP_CONFIG_ADD_DEVICE)[0].lParam, 3981);
    // One answered request leads to two window messages, the one with the data and this one. Both
    // are waited for before the next request goes out.
    ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_RES_DATA_REPLY) == 1; }));

    messanger.SendGetAudioSettings(ip, "unit", 1);
    ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_GU_AUDIO_SETTINGS) == 1; }));
    EXPECT_EQ(window.Of(WM_GU_AUDIO_SETTINGS)[0].lParam, 24);
    // Polled, not read once, since the flag may drop a moment after the window message arrives.
    ASSERT_TRUE(PumpUntil([&] { return db->GetAudioMonitoringFlag(ip) == 0; }));

    // A signal left from earlier would let the check below pass without any acknowledgement.
    ResetEvent(g_hResetAckEvent);
    messanger.SendDirectSystemRebootMsg(ip, 0);
    // The time-out of 0 only looks at the event. A blocking wait would stop the message pumping
    // that the rest of this test relies on to receive replies.
    EXPECT_TRUE(PumpUntil([&] { return WaitForSingleObject(g_hResetAckEvent, 0) == WAIT_OBJECT_0; }));
    // No box means that none of the waits had timed out by this point.
    EXPECT_EQ(boxes.Count(), 0u);
    StopReplyWaits(5000);  // a wait still running must not outlive the scripted boxes
}

TEST_F(UdpMessangerTest, DatagramsFromUnknownOrUnaskedAddressesAreDropped)
{
    ScriptedMessageBoxes boxes;
    LogCapture log;
    SimulatedUnit asked(UnitAddress(0));
    SimulatedUnit other(UnitAddress(1));     // in the unit database, not asked
    SimulatedUnit stranger(UnitAddress(2));  // not in the unit database
    AddUnit(7, asked.Address());
    AddUnit(8, other.Address());
    messanger.SendResDataRequestForAddMsg(asked.Address());
    ASSERT_TRUE(asked.WaitForDatagrams(1));
    // The stamp and the messenger's address and port are taken from the datagram that really
    // arrived, so the replies below are aimed and stamped as true ones.
    std::string stamp = SimulatedUnit::StampOf(asked.Datagrams()[0].bytes);
    // One and the same reply, right in group, id, size and stamp, is sent from all three
    // addresses. Only the sender can decide whether it is taken.
    const std::string reply = SimulatedUnit::Reply(3, 2, 3981, stamp);
    const DWORD toolNet = asked.Datagrams()[0].fromIpNet;
    const auto toolPort = asked.Datagrams()[0].fromPort;
    ASSERT_TRUE(stranger.SendDatagram(reply, toolNet, toolPort));
    ASSERT_TRUE(other.SendDatagram(reply, toolNet, toolPort));
    EXPECT_TRUE(PumpUntil([&] { return log.Has("not a unit of the unit database"); }));
    EXPECT_TRUE(PumpUntil([&] { return log.Has("it was not asked"); }));
    // Counted only after both refusals were logged, so both datagrams have been handled by then
    // and the 0 is not merely early.
    EXPECT_EQ(window.Count(WM_APP_CONFIG_ADD_DEVICE), 0);
    // The asked unit's reply is taken.
    ASSERT_TRUE(asked.SendDatagram(reply, toolNet, toolPort));
    // This also shows that the two refused replies did not use up the pending request.
    EXPECT_TRUE(PumpUntil([&] { return window.Count(WM_APP_CONFIG_ADD_DEVICE) == 1; }));
    StopReplyWaits(5000);  // a wait still running must not outlive the scripted boxes
}

TEST_F(UdpMessangerTest, EveryDatagramReachesItsHandler)
{
    const DWORD ip = UnitAddress();
    const std::string ipText = peers::AddressText(ip);
    AddUnit(7, ip);
    // The one recording window stands for both the release dialog and the statistics dialog, so a
    // message to either can be counted.
    HWND release = window.GetSafeHwnd();
    {
        // The unit was asked for its data (no wait left running).
        ScriptedMessageBoxes boxes;
        // Asking the unit first is what makes its group 3 replies acceptable. The waits are
        // stopped inside this block, while the scripted boxes still exist.
        messanger.SendResDataRequestForAddMsg(ip);
        StopReplyWaits(5000);
    }
    // Set after the request, which stores a time of its own. The value is sent low byte first, so
    // 0x01020304 must appear as 04 03 02 01 in a reply; the stale case carries 09 09 09 09 and is
    // dropped.
    SetPendingGUConfigRequestTime(0x01020304);
    const std::string pending = Bytes({4, 3, 2, 1});
    struct Case {
        const char* name;
        std::string datagram;
        std::optional<UINT> message;
        // A value of 0 means that the parameter is not compared.
        LPARAM lParam;
        const char* logged;
        // The one event that the datagram must signal; an empty handle means that none may be
        // signalled.
        HANDLE event;
        bool releaseWindowOpen = false;
        bool statisticsWindowOpen = false;
    };
    auto reply = [](int group, int id, std::size_t size, const std::string& stamp = "") {
        return SimulatedUnit::Reply(group, id, size, stamp);
    };
    const LPARAM ipParam = static_cast<LPARAM>(ip);
    // The sizes sit on the limits: 76 bytes fall short of 77 and 965 of 966. A 4000-byte update
    // still reports 3981, the size of the record and not of the datagram. The unit was asked for
    // its data but not for its audio settings, so the group 6 reply is refused: asking counts per
    // kind of request.
    const std::vector<Case> cases = {
        {"CONFIG_ADD_DEVICE_MSG", reply(3, 2, 3981, pending), WM_APP_CONFIG_ADD_DEVICE, 3981,
         "Received on UDP CONFIG_ADD_DEVICE_MSG", g_hResDataReplyEvent},
        {"CONFIG_UPDATE_DEVICE_DBF_MSG", reply(3, 1, 4000, pending), WM_APP_CONFIG_UPDATE_DEVICE, 3981,
         "Received on UDP CONFIG_UPDATE_DEVICE_DBF_MSG", g_hResDataReplyEvent},
        {"CONFIG_ADD_DEVICE_MSG stale", reply(3, 2, 3981, Bytes({9, 9, 9, 9})), std::nullopt, 0, nullptr, {}},
        {"CONFIG_ADD_DEVICE_MSG short", reply(3, 2, 100, pending), std::nullopt, 0, "shorter than 3981", {}},
        {"group 3 unknown id", reply(3, 7, 12), std::nullopt, 0, "Routing Data Msg 7 ip = ", {}},
        {"DB_UPDATE_MSG", reply(5, 4, 12, pending), WM_ENABLE_COMMAND, 0, "Received on UDP DB_UPDATE_MSG",
         g_hUdpDBUpdateEvent},
        {"SAVE_AUDIO_FILE", reply(5, 17, 12), WM_AUDIO_FILE_SAVED, 0, "Received on UDP SAVE_AUDIO_FILE",
         g_hAudioFileSavedEvent},
        {"SCOPE_TEST_CMD", reply(5, 23, 82), WM_SCOPE_TEST_RESULT, 82, "Received on UDP SCOPE_TEST_CMD", {}},
        {"group 5 other id: silent", reply(5, 99, 12), std::nullopt, 0, nullptr, {}},
        {"GET_AUDIO_SETTINGS from an unasked unit", reply(6, 1, 24), std::nullopt, 0, "it was not asked", {}},
        {"audio message 4", reply(6, 4, 30), WM_GU_AUDIO_MSG4, 30, nullptr, {}},
        {"group 6 unknown id", reply(6, 9, 12), std::nullopt, 0, "Audio Msg 9 ip = ", {}},
        {"UPDATE_DISPLAY_RADIO",
         reply(4, 1, 77),
         WM_UPDATE_DISPLAY_RADIO,
         ipParam,
         "Got UPDATE_DISPLAY_RADIO from",
         {}},
        {"short UPDATE_DISPLAY_RADIO", reply(4, 1, 76), std::nullopt, 0, "shorter than 77", {}},
        {"short DETECT_RADIO_CMD_MODE", reply(4, 6, 11), std::nullopt, 0, "shorter than 33", {}},
        {"DETECT_RADIO_CMD_MODE",
         reply(4, 6, 33),
         WM_DETECT_RADIO_CMD_MODE,
         ipParam,
         "Got DETECT_RADIO_CMD_MODE from",
         {}},
        {"group 4 unknown id", reply(4, 2, 12), std::nullopt, 0, "Radio Remote Ctrl Msg 2 ip = ", {}},
        {"statistics without the window", reply(7, 10, 966), std::nullopt, 0, nullptr, {}},
        {"statistics to the window",
         reply(7, 10, 1000),
         WM_RADIO_ACTIVITY_STAT,
         RADIO_ACTIVITY_STAT,
         nullptr,
         {},
         false,
         true},
        {"short statistics", reply(7, 10, 965), std::nullopt, 0, "shorter than 966", {}, false, true},
        {"group 10: silent", reply(10, 1, 12), std::nullopt, 0, nullptr, {}},
        {"UDP_ACK", reply(11, 10, 8), std::nullopt, 0, "Got UDP_ACK from", g_hResetAckEvent},
        {"group 11 unknown id", reply(11, 3, 8), std::nullopt, 0, "Handle Indications Msg 3 ip = ", {}},
        {"release load without its window", reply(14, 5, 30), std::nullopt, 0, nullptr, {}},
        {"release load to its window", reply(14, 12, 30), WM_RELEASE_LOAD_REPLY, 0, nullptr, {}, true},
        {"release load unknown id", reply(14, 3, 30), std::nullopt, 0, "Gateway Unit Load Msg 3 ip = ", {}, true},
        {"unknown group", reply(12, 1, 8), std::nullopt, 0, "Msg Type c ip=", {}},
        {"one byte", std::string(1, '\x03'), std::nullopt, 0, "Msg Type 3 ip=", {}},
    };
    // The last event belongs to no case, so it must stay unsignalled through the whole table.
    const HANDLE events[] = {g_hResDataReplyEvent, g_hUdpDBUpdateEvent, g_hAudioFileSavedEvent, g_hResetAckEvent,
                             g_hAudioSettingsEvent};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        window.Clear();
        for (const HANDLE& event : events)
            ResetEvent(event);
        // Both windows are set or removed for each case, so an open window cannot carry over to
        // the next one.
        SetOmcDialogWindow(OmcDialog::ReleaseLoad, c.releaseWindowOpen ? release : NULL_HWND);
        SetRGUActivityStatisticsDlg(c.statisticsWindowOpen ? release : NULL_HWND);
        std::vector<char> buffer(c.datagram.begin(), c.datagram.end());
        buffer.push_back('\0');
        // The buffer is two bytes longer than the datagram and zero-filled. For the one-byte case
        // it holds 03 00 00, so a handler that looks at the second byte or the terminator stays
        // inside it.
        std::vector<char> bufferWithRoom(buffer.size() + 1);
        std::memcpy(bufferWithRoom.data(), c.datagram.data(), c.datagram.size());
        // Called directly, without a socket, so the length and the sender are exactly what the
        // case says and no datagram can be lost.
        messanger.OnMessage(
            bufferWithRoom.data(),
            [&] {
                SOCKADDR_IN from{};
                from.sin_addr.s_addr = ip;
                return from;
            }(),
            static_cast<int>(c.datagram.size()));
        // Messages posted by the handler reach the recording window only when this thread pumps.
        PumpFor(10);
        auto got = window.Messages();
        if (c.message) {
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].message, *c.message);
            if (c.lParam != 0) {
                EXPECT_EQ(got[0].lParam, c.lParam);
            }
        } else {
            EXPECT_TRUE(got.empty());
        }
        // Checks both directions: the expected event is signalled and all the others are not.
        for (const HANDLE& event : events)
            EXPECT_EQ(WaitForSingleObject(event, 0) == WAIT_OBJECT_0, event == c.event);
        // A null text leaves the log unchecked, except for group 10, which must not write a single
        // line.
        if (c.logged) {
            EXPECT_TRUE(log.Has(c.logged));
        } else if (c.name == std::string("group 10: silent")) {
            EXPECT_TRUE(log.Lines().empty());
        }
    }
    SetOmcDialogWindow(OmcDialog::ReleaseLoad, NULL_HWND);
}

TEST_F(UdpMessangerTest, TheLocalListenerTakesOnlyLoopbackDatagramsAndAnswersTheirSender)
{
    Udp_messanger local(UDP_MESSANGER_LOCAL);
    // Tells the window to keep six bytes of the data behind wParam: the five letters and the
    // terminator, which must still be there when the message is handled.
    window.wParamDataSize[WM_LOCAL_COMMAND] = 6;
    char text[] = "hello\0";
    SOCKADDR_IN from{};
    from.sin_addr.s_addr = UnitAddress();
    local.OnMessage(text, from, 5);
    PumpFor(10);
    // A unit's address is refused here, although the unit messenger accepts it.
    EXPECT_EQ(window.Count(WM_LOCAL_COMMAND), 0);
    from.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is given in network order and read back as a plain 40000. A later output message
    // uses this remembered address and port.
    from.sin_port = htons(40000);
    local.OnMessage(text, from, 5);
    ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_LOCAL_COMMAND) == 1; }));
    EXPECT_EQ(window.Of(WM_LOCAL_COMMAND)[0].data, std::string("hello\0", 6));
    EXPECT_EQ(window.Of(WM_LOCAL_COMMAND)[0].lParam, 5);
    EXPECT_EQ(GetScripterIpText(), "127.0.0.1");
    EXPECT_EQ(GetScripterPort(), 40000);
}

// A socket that records what OnMessage is given.
class RecordingSocket : public CUDPSocket {
public:
    // Adds one entry to each list, so the same index describes the same datagram in all three.
    // Reading data[length] needs a buffer with at least one byte beyond the datagram.
    void OnMessage(char* data, const SOCKADDR_IN& sender, int length) override
    {
        lengths.push_back(length);
        terminated.push_back(data[length] == '\0');
        senders.push_back(sender.sin_addr.s_addr);
    }
    std::vector<int> lengths;
    std::vector<bool> terminated;
    std::vector<DWORD> senders;
};

TEST_F(UdpMessangerTest, DatagramsUpToTheBufferArriveWholeAndTerminated)
{
    SimulatedUnit unit(UnitAddress());
    RecordingSocket socket;
    ASSERT_TRUE(socket.OpenSocket(0));
    std::string address;
    UINT socketPort = 0;
    ASSERT_TRUE(socket.GetSockName(address, socketPort));
    const DWORD loopback = htonl(INADDR_LOOPBACK);
    ASSERT_TRUE(unit.SendDatagram(std::string(5000, 'x'), loopback, static_cast<std::uint16_t>(socketPort)));
    ASSERT_TRUE(unit.SendDatagram("", loopback, static_cast<std::uint16_t>(socketPort)));  // ignored
    // One thousand bytes more than the buffer takes: the datagram still arrives, cut to 5000 and
    // terminated.
    ASSERT_TRUE(unit.SendDatagram(std::string(6000, 'y'), loopback, static_cast<std::uint16_t>(socketPort)));
    ASSERT_TRUE(PumpUntil([&] { return socket.lengths.size() == 2; }));
    // Waits a little longer, so that an unwanted third entry, such as one for the empty datagram,
    // would show in the comparison below.
    PumpFor(50);
    EXPECT_EQ(socket.lengths, (std::vector<int>{5000, 5000}));
    EXPECT_EQ(socket.terminated, (std::vector<bool>{true, true}));
    EXPECT_EQ(socket.senders[0], unit.Address());
    socket.CloseSocket();
}

TEST_F(UdpMessangerTest, AConnectedSocketSendsToItsPeerOnly)
{
    RecordingSocket receiver;
    ASSERT_TRUE(receiver.OpenSocket(0));
    std::string address;
    UINT receiverPort = 0;
    ASSERT_TRUE(receiver.GetSockName(address, receiverPort));

    CUDPSocket sender;
    ASSERT_TRUE(sender.OpenSocket(0));
    {
        LogCapture log;
        // A text that is no address fails and is logged, but the socket stays usable: the next
        // ConnectTo on it succeeds.
        EXPECT_FALSE(sender.ConnectTo("no address", static_cast<int>(receiverPort)));
        EXPECT_TRUE(log.Has("Connect - (ip = no address , port = " + std::to_string(receiverPort) + ")"));
    }
    ASSERT_TRUE(sender.ConnectTo("127.0.0.1", static_cast<int>(receiverPort)));
    EXPECT_EQ(sender.sendUdpMessageConnected("abc", 3), 3);
    ASSERT_TRUE(PumpUntil([&] { return receiver.lengths.size() == 1; }));
    EXPECT_EQ(receiver.lengths[0], 3);
    sender.CloseSocket();
    {
        LogCapture log;
        // A closed connected socket sends nothing and returns 0. It is not reopened as in the last
        // test, where each send names its unit.
        EXPECT_EQ(sender.sendUdpMessageConnected("abc", 3), 0);
        EXPECT_TRUE(log.Has("sendUdpMessage. Error is"));
    }
    receiver.CloseSocket();
}

TEST_F(UdpMessangerTest, OutputGoesToTheScripterThatLastSentALocalCommand)
{
    RecordingSocket scripter;
    ASSERT_TRUE(scripter.OpenSocket(0));
    std::string address;
    UINT scripterPort = 0;
    ASSERT_TRUE(scripter.GetSockName(address, scripterPort));
    Udp_messanger local(UDP_MESSANGER_LOCAL);
    window.wParamDataSize[WM_LOCAL_COMMAND] = 3;
    char command[] = "run";
    SOCKADDR_IN from{};
    from.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    from.sin_port = htons(static_cast<std::uint16_t>(scripterPort));
    // The command arrives at the local listener, while the output below leaves through the unit
    // messenger. The scripter's address is therefore shared between the messenger objects and not
    // kept in one of them.
    local.OnMessage(command, from, 3);
    ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_LOCAL_COMMAND) == 1; }));

    // The result is the number of bytes sent, here the four letters without a terminator.
    EXPECT_EQ(messanger.SendOutputToScripter("done", 4), 4);
    ASSERT_TRUE(PumpUntil([&] { return scripter.lengths.size() == 1; }));
    EXPECT_EQ(scripter.lengths[0], 4);
    EXPECT_EQ(scripter.senders[0], htonl(INADDR_LOOPBACK));
    // A message to the program's own command port leaves through the loopback address.
    EXPECT_EQ(messanger.SendMsgToMyself("self", 4), 4);
    scripter.CloseSocket();
}

TEST_F(UdpMessangerTest, ASendOnAClosedSocketReopensIt)
{
    SimulatedUnit unit(UnitAddress());
    AddUnit(7, unit.Address());
    messanger.CloseSocket();
    // The result of 8 is the full length of the request, so the very call that found the socket
    // closed also sent its message.
    EXPECT_EQ(messanger.SendSaveDBReq(unit.Address()), 8);
    EXPECT_TRUE(unit.WaitForDatagrams(1));
    EXPECT_NE(messanger.m_hSocket.load(), INVALID_SOCKET);
}

}  // namespace
