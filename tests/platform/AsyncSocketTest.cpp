/*
 * Runs CAsyncSocket over real datagram sockets on the loopback address. Every socket that opens is
 * created on port 0, so the system picks a free port, and PortOf reads it back before anything is
 * sent. A test sends, then pumps events until the receiving socket's OnReceive has stored what is
 * awaited; where nothing may arrive, it pumps for a fixed span and checks that nothing was stored.
 */
#include "SampleDialog.h"

#include "platform/AsyncSocket.h"
#include "platform/Messages.h"
#include "platform/Sync.h"
#include "support/DialogDriver.h"

#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Records every datagram it is told of, with its sender and the thread the notification ran on.
class RecordingSocket : public CAsyncSocket {
public:
    struct Datagram {
        std::string bytes;
        SOCKADDR_IN from;
        bool onGuiThread;
    };
    std::vector<Datagram> received;

    // Reads one datagram for each notification. A count of 0 is an empty datagram and is recorded
    // too; only a failed read, which answers SOCKET_ERROR, leaves no entry.
    void OnReceive(int errorCode) override
    {
        EXPECT_EQ(errorCode, 0);
        // Larger than the 5000 bytes of the biggest datagram sent here, so no recorded datagram is
        // cut.
        char buffer[6000];
        SOCKADDR_IN from;
        int count = ReceiveFrom(buffer, sizeof buffer, from);
        if (count >= 0)
            received.push_back(Datagram{std::string(buffer, static_cast<size_t>(count)), from, IsGuiThread()});
    }
};

UINT PortOf(const CAsyncSocket& socket)
{
    std::string address;
    UINT port = 0;
    // EXPECT and not ASSERT, because a gtest ASSERT can only stand in a function that returns
    // void. If the call fails, the port stays 0 unless the call changed it.
    EXPECT_TRUE(socket.GetSockName(address, port));
    EXPECT_EQ(address, "127.0.0.1");
    return port;
}

}  // namespace

TEST(AsyncSocket, DatagramRoundTripOnLoopbackIsServedOnTheGuiThread)
{
    RecordingSocket unit;
    RecordingSocket tool;
    ASSERT_TRUE(unit.Create(0, SOCK_DGRAM, "127.0.0.1"));
    ASSERT_TRUE(tool.Create(0, SOCK_DGRAM, "127.0.0.1"));
    UINT unitPort = PortOf(unit);
    UINT toolPort = PortOf(tool);

    // A request sent from a worker, answered by the receiver to whoever sent it.
    const std::string request("\x0F\x02\x03\x00\x00\x00\x00\x00stamp", 13);
    // Atomic because the worker writes it while this thread runs on.
    std::atomic<int> sent{0};
    HANDLE worker = CreateThread([&]() -> DWORD {
        sent = tool.SendTo(request.data(), static_cast<int>(request.size()), unitPort, "127.0.0.1");
        return 0;
    });
    ASSERT_TRUE(PumpUntil([&]() { return unit.received.size() == 1; }));
    // The datagram can arrive before SendTo has returned on the worker, so the count in sent is
    // read only after the worker has ended.
    EXPECT_EQ(WaitForSingleObject(worker, 5000), WAIT_OBJECT_0);
    // The request holds zero bytes, so its length is given as 13 (8 bytes and the 5 of "stamp"); a
    // count of 13 shows that nothing stopped at a zero.
    EXPECT_EQ(sent, static_cast<int>(request.size()));
    EXPECT_EQ(unit.received[0].bytes, request);
    EXPECT_TRUE(unit.received[0].onGuiThread);
    // The sender's port and address are in network byte order, hence ntohs here and htonl below.
    EXPECT_EQ(ntohs(unit.received[0].from.sin_port), toolPort);
    EXPECT_EQ(unit.received[0].from.sin_addr.s_addr, htonl(INADDR_LOOPBACK));

    std::string reply(5000, '\x5A');  // the largest datagram the system reads
    EXPECT_EQ(unit.SendTo(reply.data(), static_cast<int>(reply.size()), unit.received[0].from), 5000);
    ASSERT_TRUE(PumpUntil([&]() { return tool.received.size() == 1; }));
    EXPECT_EQ(tool.received[0].bytes, reply);
    EXPECT_EQ(ntohs(tool.received[0].from.sin_port), unitPort);

    // Nothing waiting: a read says so instead of blocking.
    char buffer[16];
    SOCKADDR_IN from;
    EXPECT_EQ(tool.ReceiveFrom(buffer, sizeof buffer, from), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
}

TEST(AsyncSocket, DatagramsArriveInsideAModalLoop)
{
    RecordingSocket listener;
    RecordingSocket sender;
    ASSERT_TRUE(listener.Create(0, SOCK_DGRAM, "127.0.0.1"));
    ASSERT_TRUE(sender.Create(0, SOCK_DGRAM, "127.0.0.1"));
    // Connect fixes the peer, so Send below needs no address.
    ASSERT_TRUE(sender.Connect("127.0.0.1", PortOf(listener)));
    CSampleDlg dlg;
    RunModal(dlg, [&]() {
        EXPECT_EQ(sender.Send("ping", 4), 4);
        // An EXPECT, since a failing ASSERT would return from the lambda and leave EndDialog
        // uncalled.
        EXPECT_TRUE(PumpUntil([&]() { return listener.received.size() == 1; }));
        dlg.EndDialog(IDOK);
    });
    ASSERT_EQ(listener.received.size(), 1u);
    EXPECT_EQ(listener.received[0].bytes, "ping");
}

TEST(AsyncSocket, AClosedSocketRefusesSendsAndNotifiesNoMore)
{
    RecordingSocket receiver;
    RecordingSocket sender;
    ASSERT_TRUE(receiver.Create(0, SOCK_DGRAM, "127.0.0.1"));
    ASSERT_TRUE(sender.Create(0, SOCK_DGRAM, "127.0.0.1"));
    // Read while the socket is open; after Close there is no bound name to ask for.
    UINT port = PortOf(receiver);
    EXPECT_FALSE(receiver.Create(0, SOCK_DGRAM, "127.0.0.1")) << "already open";

    receiver.Close();
    EXPECT_EQ(receiver.m_hSocket, INVALID_SOCKET);
    EXPECT_EQ(receiver.SendTo("x", 1, port, "127.0.0.1"), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    sender.SendTo("late", 4, port, "127.0.0.1");
    // Nothing can be awaited here, as the point is that no notification comes.
    PumpEvents(30);
    EXPECT_TRUE(receiver.received.empty());

    RecordingSocket stream;
    EXPECT_FALSE(stream.Create(0, SOCK_STREAM, "127.0.0.1")) << "only datagram sockets";
    EXPECT_FALSE(stream.Create(0, SOCK_DGRAM, "not an address"));
    // Both calls of Create failed, so the object has no socket and refuses to send just as a
    // closed one does.
    EXPECT_EQ(stream.SendTo("x", 1, port, "127.0.0.1"), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST(AsyncSocket, AHandlerMayDestroyItsSocket)
{
    // A messenger re-created from inside its own notification (the main window replaces it): the socket object
    // goes while its OnReceive runs.
    class OneShotSocket : public CAsyncSocket {
    public:
        explicit OneShotSocket(std::string* seen) : m_seen(seen) {}
        void OnReceive(int) override
        {
            char buffer[64];
            SOCKADDR_IN from;
            int count = ReceiveFrom(buffer, sizeof buffer, from);
            if (count > 0)
                m_seen->assign(buffer, static_cast<size_t>(count));
            // This must be the last statement: m_seen and the socket itself are gone after it.
            delete this;
        }

    private:
        std::string* m_seen;
    };
    std::string seen;
    // Made with new because its own OnReceive deletes it; the pointer must not be used once events
    // have been pumped.
    auto* socket = new OneShotSocket(&seen);
    ASSERT_TRUE(socket->Create(0, SOCK_DGRAM, "127.0.0.1"));
    UINT port = PortOf(*socket);
    RecordingSocket sender;
    ASSERT_TRUE(sender.Create(0, SOCK_DGRAM, "127.0.0.1"));
    EXPECT_EQ(sender.SendTo("first", 5, port, "127.0.0.1"), 5);
    // The string belongs to the test and outlives the socket, so it can be polled after the
    // handler has destroyed its object.
    ASSERT_TRUE(PumpUntil([&]() { return !seen.empty(); }));
    EXPECT_EQ(seen, "first");
    sender.SendTo("second", 6, port, "127.0.0.1");  // to a port nobody holds any more
    PumpEvents(30);
    EXPECT_EQ(seen, "first");
}
