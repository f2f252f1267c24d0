// The unit TCP link against the simulated unit on loopback: the connect requests byte for byte, stamped replies,
// loss, one connection per unit, serialised sends, and a unit that misbehaves.
#include "UnitTestSupport.h"

#include "baselib/log_core.h"
#include "comm/ReplyEvents.h"
#include "support/LogCapture.h"
#include "support/ScriptedMessageBoxes.h"

#include <arpa/inet.h>
#include <cstdio>
#include <ctime>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace unittest;
using peers::Frame;
using peers::SimulatedUnit;

class UnitLinkTest : public UnitLinkFixture {};

// A listener that never accepts and whose queue is full: a connect to its address and port hangs (the system
// drops the SYNs) until it is stopped or given up.
class HangingListener {
public:
    // Takes the address already in network byte order, since it goes into s_addr unconverted, but
    // the port in host order, since htons is applied here. A failed bind or listen is not thrown:
    // it only shows in Ok(), which a test has to assert before it relies on the hang.
    HangingListener(DWORD ipNet, WORD port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = ipNet;
        address.sin_port = htons(port);
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        // Without address reuse, bind can fail while connections from an earlier test on the same
        // address and port are still in TIME_WAIT.
        int on = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // listen is not tried after a failed bind. A backlog of 0 does not mean that no connection
        // is queued, as the system still completes a handshake or so on its own, which is why the
        // queue has to be filled below.
        m_ok = ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
               ::listen(m_listener, 0) == 0;
        // The fillers use up the queue. They are non-blocking because a filler that no longer fits
        // would otherwise hang this constructor in connect, and their connect results are ignored
        // because a pending connect is what is wanted.
        for (int i = 0; m_ok && i < 3; ++i) {
            int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
            // The descriptors stay open until the destructor, so the filler connections last as
            // long as the listener does.
            m_fillers.push_back(filler);
        }
        // The loopback handshakes run in the background. The pause lets them settle, so that the
        // next connect finds the queue full.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ~HangingListener()
    {
        for (int filler : m_fillers)
            ::close(filler);
        ::close(m_listener);
    }
    bool Ok() const { return m_ok; }

private:
    int m_listener = -1;
    bool m_ok = false;
    std::vector<int> m_fillers;
};

// Reads the first four bytes as a time in seconds; the caller must pass at least four. For the
// bytes 0, 0, 1, 0 the network reading gives 256, while the host reading on a little-endian
// machine gives 65536, so a stamp in the wrong order falls far outside the expected range.
long Seconds(const std::string& bytes, bool network)
{
    DWORD value = 0;
    // Copied rather than cast, because string data need not be aligned for a DWORD.
    std::memcpy(&value, bytes.data(), 4);
    return static_cast<long>(network ? ntohl(value) : value);
}

// Checks each request's bytes in the order of arrival. In every body, byte 0 is the message group
// and byte 1 the id, so the order is 5/28, 5/22, 3/20 and 5/0.
TEST_F(UnitLinkTest, ConnectSendsTheFourRequestsInOrderByteForByte)
{
    LogCapture log;
    SimulatedUnit unit(UnitAddress());
    ASSERT_TRUE(unit.Listening());
    AddUnit(7, unit.Address());
    // The clock is read on both sides of the connect, and the times inside the second and fourth
    // request must lie between the two readings. The bounds are inclusive because the clock counts
    // whole seconds: if both readings are 1000, the stamp must be 1000.
    long before = static_cast<long>(std::time(nullptr));
    Connect(unit);
    long after = static_cast<long>(std::time(nullptr));

    auto frames = unit.Frames();
    // An assertion that ends the test, because the lines below index four frames.
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0].body, Bytes({5, 28, 3, 0, 0, 0, 0, 0}));
    EXPECT_EQ(frames[1].body.substr(0, 8), Bytes({5, 22, 3, 0, 0, 0, 0, 0}));
    // The exact length has to hold before Seconds reads four bytes from offset 8.
    ASSERT_EQ(frames[1].body.size(), 12u);
    // The stamp goes as the machine holds it and is kept as the unit's request stamp.
    EXPECT_EQ(frames[1].body.substr(8), StampBytes(Stamp(unit.Address())));
    EXPECT_GE(Seconds(frames[1].body.substr(8), false), before);
    EXPECT_LE(Seconds(frames[1].body.substr(8), false), after);
    EXPECT_EQ(frames[2].body, Bytes({3, 20, 3, 0, 0, 0, 0, 0}));
    ASSERT_EQ(frames[3].body.size(), 12u);
    EXPECT_EQ(frames[3].body.substr(0, 8), Bytes({5, 0, 3, 0, 0, 0, 0, 0}));
    // The clock goes in network order.
    EXPECT_GE(Seconds(frames[3].body.substr(8), true), before);
    EXPECT_LE(Seconds(frames[3].body.substr(8), true), after);
    // The line break inside the line is written escaped, as every control character inside a log line.
    EXPECT_TRUE(PumpUntil([&] {
        return log.Has("Connection established to " + peers::AddressText(unit.Address()) +
                       ".\\nRetrieving updated GU data");
    }));
    EXPECT_EQ(RunningGULinkCount(), 1);
}

TEST_F(UnitLinkTest, AStaleStampIsIgnoredAndTheRightOneAccepted)
{
    SimulatedUnit unit(UnitAddress());
    AddUnit(7, unit.Address());
    // Answers the unit information request with two replies that differ in their stamps alone. The
    // stale one goes first, so if it were accepted it would show up as a message of its own or
    // carry the wrong stamp.
    unit.SetScript([](const peers::ReceivedFrame& frame) -> std::vector<std::string> {
        if (frame.Group() != 5 || frame.Id() != 22)
            return {};
        std::string stamp = SimulatedUnit::StampOf(frame.body);
        std::string stale = stamp;
        // Adding one to a single byte always gives a different stamp, even when the byte wraps
        // from 255 to 0.
        stale[0] = static_cast<char>(stale[0] + 1);
        return {Frame(SimulatedUnit::Reply(5, 22, 3981, stale)), Frame(SimulatedUnit::Reply(5, 22, 3981, stamp))};
    });
    Connect(unit);
    ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_GU_DB_INFO) >= 1; }));
    // The wait above ends at the first message. Pumping on gives a wrongly accepted second one the
    // time to arrive before the count is checked.
    PumpFor(100);
    auto infos = window.Of(WM_GU_DB_INFO);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].lParam, static_cast<LPARAM>(unit.Address()));
    // Bytes 8 to 11 of the forwarded reply hold the stamp, which shows which of the two replies
    // got through.
    EXPECT_EQ(infos[0].data.substr(8, 4), StampBytes(Stamp(unit.Address())));
    // The accepted reply ends the connect wait (manual-reset event set).
    EXPECT_EQ(WaitForSingleObject(g_hGUConnectReplyEvent, 0), WAIT_OBJECT_0);
}

TEST_F(UnitLinkTest, ALostConnectionIsLoggedAndReportedOnce)
{
    LogCapture log;
    SimulatedUnit unit(UnitAddress());
    AddUnit(7, unit.Address());
    Connect(unit);
    unit.CloseConnection();
    ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_GU_LINK_LOST) == 1; }));
    // The handle and the socket in the database are read further down, so the link task has to be
    // gone first.
    ASSERT_TRUE(PumpUntil([&] { return RunningGULinkCount() == 0; }));
    // Leaves time for a second report, which the exact count below would catch.
    PumpFor(100);
    EXPECT_EQ(window.Count(WM_GU_LINK_LOST), 1);
    EXPECT_EQ(window.Of(WM_GU_LINK_LOST)[0].wParam, static_cast<WPARAM>(unit.Address()));
    EXPECT_TRUE(log.Has("Connection to " + peers::AddressText(unit.Address()) + " is lost."));
    EXPECT_EQ(db->GetGULinkStateByIp(unit.Address()), GU_LINK_LOSS_REPORTED);
    // The entry itself survives a loss. Only its task handle and socket are cleared, and its link
    // state remembers that the loss was reported.
    auto entry = db->FindGUByIp(unit.Address());
    EXPECT_FALSE(db->GetGUThreadHandle(entry.first));
    EXPECT_EQ(db->GetGUSocket(entry.first), INVALID_SOCKET);
}

TEST_F(UnitLinkTest, RemovingAUnitEndsItsLinkWithoutAReport)
{
    SimulatedUnit unit(UnitAddress());
    AddUnit(7, unit.Address());
    Connect(unit);
    db->RemoveGUFromGUDBByIp(unit.Address());
    // Connections are numbered from 1 in the order in which the unit takes them, so this waits for
    // the end of the first.
    EXPECT_TRUE(unit.WaitForPeerClose(1));
    EXPECT_TRUE(PumpUntil([&] { return RunningGULinkCount() == 0; }));
    // An absence can only be checked after some pumping, as a report would arrive through the
    // message queue.
    PumpFor(50);
    EXPECT_EQ(window.Count(WM_GU_LINK_LOST), 0);
}

// The routing-table iterator starts a unit's link through the unit links, and refuses while none are installed.
TEST_F(UnitLinkTest, TheDatabaseStartsAUnitsLinkThroughTheClient)
{
    SimulatedUnit unit(UnitAddress());
    AddUnit(7, unit.Address());
    GuDBIter entry = db->FindGUByIp(unit.Address()).first;
    ASSERT_TRUE(db->InitTcpConnToGU(nullptr, entry, 0));
    EXPECT_TRUE(unit.WaitForConnections(1));
    EXPECT_TRUE(PumpUntil([&] { return unit.Frames().size() >= 4u; }));

    // Takes the unit links away for the rest of this scope. It has to come after the first start,
    // which needs them.
    ScopedService<IUnitLinks> noLinks(nullptr);
    LogCapture log;
    EXPECT_FALSE(db->InitTcpConnToGU(nullptr, entry, 0));
    EXPECT_TRUE(log.Has("ERROR: StartGULink: unit links are not available, no link started"));
}

TEST_F(UnitLinkTest, AUnitsLinkStartsFromItsDatabaseEntry)
{
    SimulatedUnit unit(UnitAddress());
    AddUnit(7, unit.Address());
    // The end iterator stands for a unit that is not in the database and must be refused rather
    // than followed.
    EXPECT_FALSE(InitTcpConnToOneGU(db->GetGUDBEnd()));
    ASSERT_TRUE(InitTcpConnToOneGU(db->FindGUByIp(unit.Address()).first));
    EXPECT_TRUE(unit.WaitForConnections(1));
    EXPECT_TRUE(PumpUntil([&] { return unit.Frames().size() >= 4u; }));
}

// Calls the loss handler directly, without any connection, and checks what it does for each mix of
// holder and link state. The state is written before each call, so no case depends on what the one
// before it left behind.
TEST_F(UnitLinkTest, LossHandlingFollowsTheHolderAndTheDropMark)
{
    struct Case {
        const char* name;
        BYTE heldByOtherTool;
        DWORD linkStateBefore;
        int reports;
        // A link marked GU_LINK_CLOSED_BY_TOOL goes back to GU_LINK_CONNECTED. The mark thus
        // covers one loss only, and the next one is reported as in the last case.
        DWORD linkStateAfter;
    };
    const Case cases[] = {
        {"held by another tool: logged, not reported", 1, GU_LINK_CONNECTED, 0, GU_LINK_CONNECTED},
        {"dropped by the program: consumed without report", 0, GU_LINK_CLOSED_BY_TOOL, 0, GU_LINK_CONNECTED},
        {"plain loss: reported", 0, GU_LINK_CONNECTED, 1, GU_LINK_LOSS_REPORTED},
    };
    DWORD ip = UnitAddress();
    AddUnit(9, ip);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.Clear();
        db->SetGUConnectedToOtherCTByIp(ip, c.heldByOtherTool);
        db->SetGULinkStateByIp(ip, c.linkStateBefore);
        HandleGUConnectionLost(ip);
        PumpFor(20);
        EXPECT_EQ(window.Count(WM_GU_LINK_LOST), c.reports);
        // The command is enabled again in all three cases, whether or not the loss is reported.
        EXPECT_EQ(window.Count(WM_ENABLE_COMMAND), 1);
        EXPECT_EQ(db->GetGULinkStateByIp(ip), c.linkStateAfter);
    }
}

TEST_F(UnitLinkTest, RestartingALinkEndsTheOldConnectionFirst)
{
    LogCapture log;
    SimulatedUnit unit(UnitAddress());
    AddUnit(7, unit.Address());
    Connect(unit);
    // A second connect while the first link is still running. The old connection must be closed,
    // and exactly one link task may remain.
    Connect(unit, 2);
    EXPECT_TRUE(unit.WaitForPeerClose(1));
    EXPECT_EQ(RunningGULinkCount(), 1);
    EXPECT_TRUE(log.Has("InitTcpConnToOneGU: TCPThread is not NULL for gu ip " + peers::AddressText(unit.Address())));
    PumpFor(100);
    // The end of the old connection was wanted, so it must not appear as a loss.
    EXPECT_EQ(window.Count(WM_GU_LINK_LOST), 0);
    // The new connection works.
    BYTE message[12] = {};
    EXPECT_TRUE(client.SendTreskDBInfoMsg(unit.Address()));
    // Each of the two connects sends four requests and the message above adds one, which makes
    // nine frames.
    EXPECT_TRUE(unit.WaitForFrames(9));
    EXPECT_EQ(unit.Frames().back().connection, 2);
    (void)message;
}

// Several threads send on one connection at the same time. Each fills its frames with its own
// letter, so bytes of two frames that got mixed would show as a wrong length or as a second
// letter.
TEST_F(UnitLinkTest, FramesFromManyThreadsArriveWhole)
{
    SimulatedUnit unit(UnitAddress());
    AddUnit(7, unit.Address());
    Connect(unit);
    // Drops the four connect requests, so that the 4 * 25 = 100 frames awaited below are those of
    // the senders alone.
    unit.ClearRecords();
    constexpr int kThreads = 4;
    constexpr int kFrames = 25;
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t) {
        senders.emplace_back([&, t] {
            std::string body(4000, static_cast<char>('a' + t));
            body[0] = 99;  // a group nobody handles
            auto entry = db->FindGUByIp(unit.Address());
            for (int i = 0; i < kFrames; ++i)
                SendTcpMsgToOneGU(entry.first, body.data(), static_cast<WORD>(body.size()));
        });
    }
    // All senders must be joined before the test goes on, since they use the unit and the test's
    // locals by reference.
    for (auto& sender : senders)
        sender.join();
    ASSERT_TRUE(unit.WaitForFrames(kThreads * kFrames));
    for (const auto& frame : unit.Frames()) {
        ASSERT_EQ(frame.body.size(), 4000u);
        // Byte 0 is the group, 99 in each frame, so the check starts at byte 1. The set of the
        // other 3999 bytes has one member only if they all came from the same thread.
        EXPECT_EQ(std::set<char>(frame.body.begin() + 1, frame.body.end()).size(), 1u);
    }
}

TEST_F(UnitLinkTest, AFailedSendIsAFailureAndStopsTheWatchdog)
{
    DWORD ip = UnitAddress();
    AddUnit(7, ip);
    auto entry = db->FindGUByIp(ip);
    // With a task handle set, the send gets past the check for a missing link and fails at the
    // socket itself.
    db->SetGUThreadHandle(entry.first, CreateEvent(TRUE, FALSE));  // a task handle without a connection
    db->SetGUSocket(entry.first, 0);                               // a value no running task owns
    BYTE message[12] = {5, 22, 3, 0};
    // A return of 0 means that the message was not sent.
    EXPECT_EQ(CreateDeviceTCPClientTask(ip, "x", message, sizeof message), 0);
    // The failed send sets the reply event itself, so that a wait for the answer ends now instead
    // of running its full time.
    EXPECT_EQ(WaitForSingleObject(GetUnitReplyEvent(), 0), WAIT_OBJECT_0);
    PumpFor(20);
    EXPECT_EQ(window.Count(WM_GU_LINK_LOST), 1);
    // The sender reports the failure onwards.
    window.Clear();
    EXPECT_EQ(client.SendDeviceTCPDataRequest(message), 0);
    PumpFor(20);
    EXPECT_EQ(window.Count(WM_GU_REQUEST_FAILED), 1);
}

// A sender that read the unit's socket before the link took its connection (or an old connection's socket) fails,
// but the link's own connection goes on.
TEST_F(UnitLinkTest, ASendOnAStaleSocketFailsAndTheLinkGoesOn)
{
    SimulatedUnit unit(UnitAddress());
    AddUnit(7, unit.Address());
    Connect(unit);
    auto entry = db->FindGUByIp(unit.Address());
    const SOCKET current = db->GetGUSocket(entry.first);
    ASSERT_NE(current, INVALID_SOCKET);
    BYTE message[8] = {3, 20, 3, 0};
    // The first value is what a sender reads before the link has its connection; the second is a
    // number other than the link's current socket, as after a reconnect.
    for (SOCKET stale : {SOCKET(INVALID_SOCKET), SOCKET(current + 100)}) {
        SCOPED_TRACE(stale);
        EXPECT_EQ(send_device_tcp_message_bsd(stale, message, sizeof message, unit.Address()), -1);
    }
    PumpFor(50);
    EXPECT_EQ(window.Count(WM_GU_LINK_LOST), 0);
    EXPECT_EQ(db->GetGULinkStateByIp(unit.Address()), GU_LINK_CONNECTED);
    EXPECT_EQ(db->GetGUSocket(entry.first), current);
    // Counted after the failed sends, so that the one good send must add exactly one frame.
    const std::size_t before = unit.Frames().size();
    EXPECT_EQ(send_device_tcp_message_bsd(current, message, sizeof message, unit.Address()), 0);
    EXPECT_TRUE(PumpUntil([&] { return unit.Frames().size() == before + 1; }));
}

TEST_F(UnitLinkTest, AFirstConnectionToAnUnreachableUnitIsReportedOnce)
{
    ScriptedMessageBoxes boxes;
    DWORD ip = UnitAddress();  // nothing listens there
    AddUnit(7, ip);
    // The start succeeds although nobody listens, because the connect runs in the link's task. The
    // failure comes later as a message to the main window.
    ASSERT_TRUE(client.InitTcpConnToOneGUByIp(ip));
    ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_GU_FIRST_CONNECT_FAILED) == 1; }));
    ASSERT_TRUE(PumpUntil([&] { return RunningGULinkCount() == 0; }));
    EXPECT_EQ(window.Count(WM_GU_LINK_LOST), 0);
    // A reconnect attempt (link state 1) reports a loss again, so the timer keeps retrying.
    window.Clear();
    // The same failed connect is reported differently once a loss has been reported: as a lost
    // link instead of a failed first connect.
    db->SetGULinkStateByIp(ip, GU_LINK_LOSS_REPORTED);
    ASSERT_TRUE(client.InitTcpConnToOneGUByIp(ip));
    ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_GU_LINK_LOST) == 1; }));
    EXPECT_EQ(window.Count(WM_GU_FIRST_CONNECT_FAILED), 0);
}

// Misbehaving units: each fault ends in a logged loss or a dropped reply, never a crash.
TEST_F(UnitLinkTest, AMisbehavingUnitIsDroppedOrLostWithoutHarm)
{
    struct Case {
        const char* name;
        // Built with explicit lengths, since a zero byte would otherwise end the text. The first
        // two bytes give the frame length, high byte first: 0x0040 announces 64 bytes of which
        // only 9 follow, and 0x1389 is 5001.
        std::string bytes;  // sent after the connect
        bool lost;
        const char* logged;
    };
    // Only a broken frame ends the link. A whole frame with bad content is logged and dropped, and
    // the link stays. The log writes the group in hexadecimal, so group 99 appears as 63.
    const Case cases[] = {
        {"closes mid-frame", std::string("\x00\x40", 2) + "only part", true, "is lost."},
        {"announces a frame of 5001 bytes", std::string("\x13\x89", 2) + std::string(5001, 'x'), true, "is lost."},
        {"short DB_INFO_MSG", Frame(SimulatedUnit::Reply(5, 22, 20)), false, "shorter than 3981"},
        {"short radio activity statistics", Frame(SimulatedUnit::Reply(7, 10, 100)), false, "shorter than 966"},
        {"short low-tier notification", Frame(SimulatedUnit::Reply(5, 28, 10)), false, "shorter than 32"},
        {"empty frame", Frame(""), false, "Group Msg Type"},
        {"unknown group", Frame(SimulatedUnit::Reply(99, 1, 8)), false, "Group Msg Type 63"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        SimulatedUnit unit(UnitAddress());
        // Starts each pass with an empty database. The window is cleared only afterwards, so that
        // messages caused by closing the old links are not counted.
        db->CloseAllGUConnectionsAndClearGUDB();
        AddUnit(7, unit.Address());
        window.Clear();
        Connect(unit);
        ASSERT_TRUE(unit.SendRaw(c.bytes));
        if (c.name == std::string("closes mid-frame"))
            unit.CloseConnection();
        EXPECT_TRUE(PumpUntil([&] { return log.Has(c.logged); }));
        // A loss gets up to 5000 ms to arrive, while for the other cases 100 ms without one counts
        // as none.
        EXPECT_EQ(PumpUntil([&] { return window.Count(WM_GU_LINK_LOST) == 1; }, c.lost ? 5000 : 100), c.lost);
        EXPECT_EQ(window.Count(WM_GU_DB_INFO) + window.Count(WM_RADIO_ACTIVITY_STAT) +
                      window.Count(WM_LOW_TIER_NOTIFICATION),
                  0);
        // Ends this pass's link while its simulated unit and log capture still exist.
        StopAllGULinks(5000);
    }
}

TEST_F(UnitLinkTest, AUnitThatStopsAnsweringLetsTheWaitRunOut)
{
    ScriptedMessageBoxes boxes;
    SetReplyWaitDivisor(50);  // 5000 ms waits become 100 ms
    SimulatedUnit unit(UnitAddress());
    AddUnit(7, unit.Address());
    Connect(unit);
    SetConfiguredUnit(unit.Address(), peers::AddressText(unit.Address()));
    EXPECT_EQ(client.SendGetDBConfigMsgSeq2(1234), 1);
    EXPECT_TRUE(PumpUntil([&] { return window.Count(WM_DB_CONFIG_SEQ2_NOT_RECEIVED) == 1; }));
    EXPECT_EQ(client.SendRadioActivityStatRequest(unit.Address()), 0);
    EXPECT_TRUE(PumpUntil([&] { return window.Count(WM_ACTIVITY_STAT_NO_REPLY) == 1; }));
    // When the wait runs out, the pending sequence number goes back to 0, so a late answer no
    // longer has a request to match.
    EXPECT_EQ(GetActivityStatSeqNum(), 0u);
    EXPECT_TRUE(PumpUntil([&] { return boxes.Count() == 1; }));
    EXPECT_EQ(boxes.Last().request.caption, "GU Radio Activity Statistics");
    // The waits have to end before the scripted message boxes go out of scope.
    StopReplyWaits(5000);
}

TEST_F(UnitLinkTest, AddingAUnitByAddressConnectsItAndEndsTheConnectWaitOnItsAnswer)
{
    LogCapture log;
    SimulatedUnit unit(UnitAddress());
    unit.SetScript([](const peers::ReceivedFrame& frame) -> std::vector<std::string> {
        if (frame.Group() == 5 && frame.Id() == 22)
            return {Frame(SimulatedUnit::Reply(5, 22, 3981, SimulatedUnit::StampOf(frame.body)))};
        return {};
    });
    ASSERT_TRUE(InitTcpConnToNewGU(unit.Address()));
    auto entry = db->FindGUByIp(unit.Address());
    ASSERT_TRUE(entry.second);
    // Only the address is known at this point, so the entry is made with id 0 and in first-connect
    // mode.
    EXPECT_EQ(db->GetGUId(entry.first), 0);
    EXPECT_EQ(db->GetGUMode(unit.Address()), GU_MODE_FIRST_CONNECT);
    ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_GU_DB_INFO) == 1; }));
    EXPECT_TRUE(PumpUntil([&] {
        return log.Has("Finished trying to establish TCP connection to " + peers::AddressText(unit.Address()));
    }));
    // Adding it again keeps the entry and restarts its link.
    ASSERT_TRUE(InitTcpConnToNewGU(unit.Address()));
    EXPECT_TRUE(unit.WaitForConnections(2));
    EXPECT_TRUE(unit.WaitForPeerClose(1));
    // The second call finds the entry by its address, so there is still one and not two.
    EXPECT_EQ(db->GetGUDBSize(), 1u);
    EXPECT_TRUE(log.Has("InitTcpConnToOneGU: TCPThread is not NULL for gu ip " + peers::AddressText(unit.Address())));
    StopReplyWaits(5000);
}

TEST_F(UnitLinkTest, TheTemporaryOMCRequestReportsItsFailureAndRunsOnce)
{
    LogCapture log;
    ScriptedMessageBoxes boxes;
    // Shortens the connect time-out for this test. It is a setting outside the test, which is why
    // the last line puts back 60000.
    SetOMCConnectTimeout(1000);
    const std::string omc = peers::AddressText(UnitAddress());  // nothing listens
    BYTE request[8] = {16, 1, 3, 0};
    // The last argument is the message id. It comes back as lParam of the no-reply message and so
    // tells the two requests apart.
    EXPECT_TRUE(client.CreateTempOMCTCPClientTask(omc.c_str(), request, sizeof request, 1));
    ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_TEMP_OMC_NO_REPLY) == 1; }));
    EXPECT_EQ(window.Of(WM_TEMP_OMC_NO_REPLY)[0].lParam, 1);
    EXPECT_TRUE(log.Has("HandleOMCTimeout: GET_KTRN_OMC_SERVER_MODE wasn't received from " + omc));
    EXPECT_TRUE(PumpUntil([&] { return window.Count(WM_GU_REQUEST_FAILED) == 1; }));
    // The task has ended: the next request gets a task of its own.
    window.Clear();
    BYTE next[8] = {16, 2, 3, 0};
    EXPECT_TRUE(client.CreateTempOMCTCPClientTask(omc.c_str(), next, sizeof next, 2));
    ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_TEMP_OMC_NO_REPLY) == 1; }));
    EXPECT_EQ(window.Of(WM_TEMP_OMC_NO_REPLY)[0].lParam, 2);
    // The first task must have cleared its handle at its end, or the second request would have
    // found it still set.
    EXPECT_FALSE(log.Has("TCPThread is not NULL"));
    SetOMCConnectTimeout(60000);
}

TEST_F(UnitLinkTest, ARequestMadeWhileTheTemporaryTaskConnectsIsRefusedUntouched)
{
    LogCapture log;
    ScriptedMessageBoxes boxes;
    // The hanging connect keeps the first task in its connecting phase, which is the state in
    // which the second request has to be refused.
    HangingListener omc(UnitAddress(), OMC_TCP_PORT);
    ASSERT_TRUE(omc.Ok());
    const std::string omcText = peers::AddressText(UnitAddress());
    // A client of its own on the heap, so that the test can destroy it while its task is still
    // connecting.
    auto temporary = std::make_unique<CDeviceTCPClient>();
    BYTE first[8] = {16, 1, 3, 0};
    BYTE second[8] = {16, 2, 3, 0};
    ASSERT_TRUE(temporary->CreateTempOMCTCPClientTask(omcText.c_str(), first, sizeof first, 1));
    PumpFor(100);
    EXPECT_FALSE(temporary->CreateTempOMCTCPClientTask(omcText.c_str(), second, sizeof second, 2));
    EXPECT_TRUE(log.Has("Init TCP for msg id 2 to ip " + omcText + " failed"));
    EXPECT_EQ(temporary->OwnMessageId(), 1);  // the running task's request is left as it was
    // The owner's end stops the connect at once, without a report.
    temporary.reset();
    EXPECT_FALSE(log.Has("The temporary OMC connection task did not end"));
    PumpFor(50);
    EXPECT_EQ(window.Count(WM_TEMP_OMC_NO_REPLY), 0);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(UnitLinkTest, AConnectThatHangsIsStoppedAtOnceAndGivenUpAfterTheConnectTimeout)
{
    ScriptedMessageBoxes boxes;
    HangingListener hanging(UnitAddress(), GU_TCP_PORT);
    ASSERT_TRUE(hanging.Ok());
    const DWORD ip = UnitAddress();
    AddUnit(7, ip);
    {
        SCOPED_TRACE("stopped while connecting");
        LogCapture log;
        ASSERT_TRUE(client.InitTcpConnToOneGUByIp(ip));
        PumpFor(200);
        EXPECT_EQ(RunningGULinkCount(), 1);
        // The stop must break off the pending connect. The result and the count below show that
        // the task ended within the 5000 ms.
        EXPECT_TRUE(StopAllGULinks(5000));
        EXPECT_FALSE(log.Has("did not end"));
        EXPECT_EQ(RunningGULinkCount(), 0);
        PumpFor(50);
        EXPECT_EQ(window.Count(WM_GU_FIRST_CONNECT_FAILED) + window.Count(WM_GU_LINK_LOST), 0);
        EXPECT_EQ(boxes.Count(), 0u);
    }
    {
        SCOPED_TRACE("given up after the connect time-out");
        // The second start runs into the time-out instead of being stopped, and this time the
        // failure is reported.
        SetGUConnectTimeout(300);
        ASSERT_TRUE(client.InitTcpConnToOneGUByIp(ip));
        EXPECT_TRUE(PumpUntil([&] { return window.Count(WM_GU_FIRST_CONNECT_FAILED) == 1; }));
        EXPECT_TRUE(PumpUntil([&] { return RunningGULinkCount() == 0; }));
        // Puts the setting back, as it would otherwise stay in force for later tests.
        SetGUConnectTimeout(30000);
    }
}

TEST_F(UnitLinkTest, ALinkTheProgramEndsIsResetNotClosedInOrder)
{
    struct Case {
        const char* name;
        // Ends the link in its own way. It is given the unit because one case acts from the unit's
        // side.
        std::function<void(SimulatedUnit& unit)> end;
    };
    const Case cases[] = {
        {"announces a frame of 5001 bytes",
         [](SimulatedUnit& unit) { unit.SendRaw(std::string("\x13\x89", 2) + std::string(5001, 'x')); }},
        {"removed from the unit database", [&](SimulatedUnit& unit) { db->RemoveGUFromGUDBByIp(unit.Address()); }},
        {"every link stopped (shutdown)", [](SimulatedUnit&) { StopAllGULinks(5000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedUnit unit(UnitAddress());
        db->CloseAllGUConnectionsAndClearGUDB();
        AddUnit(7, unit.Address());
        Connect(unit);
        c.end(unit);
        // The loss report goes to the main window before the link's close: the test pumps meanwhile.
        EXPECT_TRUE(PumpUntil([&] { return unit.WaitForPeerReset(1, 0); }));
        EXPECT_TRUE(PumpUntil([&] { return RunningGULinkCount() == 0; }));
        StopAllGULinks(5000);
    }
}

// A link whose task thread cannot start (thread starts are closed, as after shutdown) is refused with its error line
// and leaves no task behind. Thread starts stay closed for the rest of a process, so this runs in a child process.
class UnitLinkStartDeathTest : public UnitLinkFixture {};

TEST_F(UnitLinkStartDeathTest, ALinkWhoseThreadCannotStartIsRefusedAndReported)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The thread-safe style runs the test binary again for the child, so closing the thread starts
    // there leaves this process as it was. The child prints its three results to stderr, where the
    // pattern is matched, and exits with 0 only if all three hold. It leaves through _Exit, which
    // skips the static destructors.
    EXPECT_EXIT(
        {
            LogCapture log;
            AddUnit(7, UnitAddress());
            JoinAllThreads(5000);
            bool refused = client.InitTcpConnToOneGUByIp(UnitAddress()) == FALSE;
            bool reported = log.Has("InitTcpConnToOneGU: couldn't create DeviceMultipleTCPClientTask thread");
            bool noTask = RunningGULinkCount() == 0;
            std::fprintf(stderr, "refused %d reported %d no task %d\n", refused, reported, noTask);
            std::_Exit(refused && reported && noTask ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "refused 1 reported 1 no task 1");
}

}  // namespace
