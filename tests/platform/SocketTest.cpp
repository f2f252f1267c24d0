/*
 * Runs the socket wrappers against real loopback connections and reads the options back from the
 * system. Listener supplies the server side on a port the system picks, and IntOption fetches an
 * option without going through the wrappers. Most tests create a socket, act on it, check the
 * result and the error code, then close it. The keep-alive time and standard input belong to the
 * whole process, so the tests that change them put them back.
 */
#include "platform/Socket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <future>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A listener on an ephemeral port of a loopback address.
class Listener {
public:
    // Takes the address in host byte order and converts it itself. Port 0 in the zeroed structure
    // makes the system choose a free port, which getsockname then reports; if any step fails,
    // Port() stays 0.
    explicit Listener(DWORD ipHost = INADDR_LOOPBACK)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(ipHost);
        socklen_t length = sizeof address;
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(m_socket, 4) == 0 && ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~Listener() { ::close(m_socket); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    WORD Port() const { return m_port; }
    int Accept() { return ::accept(m_socket, nullptr, nullptr); }

private:
    int m_socket = -1;
    WORD m_port = 0;
};

// A failed query leaves -1, which none of the callers expects.
int IntOption(SOCKET s, int level, int name)
{
    int value = -1;
    socklen_t length = sizeof value;
    ::getsockopt(s, level, name, &value, &length);
    return value;
}

}  // namespace

TEST(Socket, ConnectsToALoopbackAddressAndPort)
{
    Listener listener(0x7F000A05);  // 127.0.10.5
    ASSERT_NE(listener.Port(), 0);
    SOCKET s = CreateTcpSocket();
    ASSERT_NE(s, INVALID_SOCKET);
    // The address goes in as network byte order but the port as host byte order, since Port() has
    // already been converted.
    EXPECT_EQ(ConnectSocket(s, htonl(0x7F000A05), listener.Port()), 0);
    // The system completes the handshake through the listen backlog, so connecting first and
    // accepting afterwards works on one thread.
    int peer = listener.Accept();
    EXPECT_GE(peer, 0);
    ::close(peer);
    EXPECT_EQ(closesocket(s), 0);
}

TEST(Socket, RefusedConnectReportsTheSocketErrorCode)
{
    WORD port;
    {
        Listener listener;
        // The port was just in use and is released at the end of the block, which makes a refusal
        // by the loopback host the expected answer.
        port = listener.Port();
    }  // nothing listens on the port any more
    SOCKET s = CreateTcpSocket();
    EXPECT_EQ(ConnectSocket(s, htonl(INADDR_LOOPBACK), port), SOCKET_ERROR);
    // Read before closesocket, which could change the error code.
    EXPECT_EQ(WSAGetLastError(), ECONNREFUSED);
    closesocket(s);
}

TEST(Socket, OptionsAreSetAsNamed)
{
    SOCKET s = CreateTcpSocket();
    ASSERT_NE(s, INVALID_SOCKET);
    EXPECT_EQ(SetSocketReuseAddress(s, TRUE), 0);
    EXPECT_EQ(IntOption(s, SOL_SOCKET, SO_REUSEADDR), 1);

    EXPECT_EQ(SetSocketLinger(s, TRUE, 7), 0);
    linger value{};
    socklen_t length = sizeof value;
    ::getsockopt(s, SOL_SOCKET, SO_LINGER, &value, &length);
    EXPECT_EQ(value.l_onoff, 1);
    EXPECT_EQ(value.l_linger, 7);

    // The wrapper takes milliseconds: 1500 becomes 1 second and 500000 microseconds in the
    // timeval.
    EXPECT_EQ(SetSocketReceiveTimeout(s, 1500), 0);
    timeval timeout{};
    length = sizeof timeout;
    ::getsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &timeout, &length);
    EXPECT_EQ(timeout.tv_sec, 1);
    EXPECT_EQ(timeout.tv_usec, 500000);
    closesocket(s);

    EXPECT_EQ(SetSocketReuseAddress(INVALID_SOCKET, TRUE), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), EBADF);
}

TEST(Socket, KeepAliveUsesTheRecordedTime)
{
    // The recorded time is shared by the process, so it is kept here and restored on the last
    // line.
    DWORD previous = GetSocketKeepAliveTime();
    SOCKET s = CreateTcpSocket();
    ASSERT_NE(s, INVALID_SOCKET);

    SetSocketKeepAliveTime(20000);
    EXPECT_EQ(SetSocketKeepAlive(s, TRUE), 0);
    EXPECT_EQ(IntOption(s, SOL_SOCKET, SO_KEEPALIVE), 1);
    // The time is recorded in milliseconds while the system option counts seconds: 20000 becomes
    // 20.
    EXPECT_EQ(IntOption(s, IPPROTO_TCP, TCP_KEEPIDLE), 20);
    EXPECT_EQ(IntOption(s, IPPROTO_TCP, TCP_KEEPINTVL), 1);

    EXPECT_EQ(SetSocketKeepAlive(s, FALSE), 0);
    EXPECT_EQ(IntOption(s, SOL_SOCKET, SO_KEEPALIVE), 0);

    EXPECT_EQ(ApplySocketKeepAliveTime(s, 300), 0);  // under a second still probes after one second
    EXPECT_EQ(IntOption(s, IPPROTO_TCP, TCP_KEEPIDLE), 1);
    closesocket(s);
    SetSocketKeepAliveTime(previous);
}

TEST(Socket, ReceiveTimeoutEndsABlockedReceive)
{
    Listener listener;
    SOCKET s = CreateTcpSocket();
    ASSERT_EQ(ConnectSocket(s, htonl(INADDR_LOOPBACK), listener.Port()), 0);
    int peer = listener.Accept();
    ASSERT_EQ(SetSocketReceiveTimeout(s, 50), 0);
    char byte;
    EXPECT_EQ(::recv(s, &byte, 1, 0), -1);
    // An expired receive timeout is reported as "would block", and POSIX allows either of the two
    // codes for that.
    EXPECT_TRUE(WSAGetLastError() == EAGAIN || WSAGetLastError() == EWOULDBLOCK);
    ::close(peer);
    closesocket(s);
}

TEST(Socket, ShutdownWakesABlockedReader)
{
    Listener listener;
    SOCKET s = CreateTcpSocket();
    ASSERT_EQ(ConnectSocket(s, htonl(INADDR_LOOPBACK), listener.Port()), 0);
    int peer = listener.Accept();
    SetSocketReceiveTimeout(s, 10000);  // bound the wait should the wake-up fail

    auto reader = std::async(std::launch::async, [s] {
        char byte;
        return ::recv(s, &byte, 1, 0);
    });
    // A timeout here is the wanted result: after 100 ms the reader has not returned, so the
    // shutdown has something to wake.
    EXPECT_EQ(reader.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    EXPECT_EQ(ShutdownSocket(s), 0);
    // The 5 second limit is shorter than the 10 second receive timeout, so only the shutdown can
    // end the wait in time.
    ASSERT_EQ(reader.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    // 0 means end of stream; a receive that ran into its timeout would return -1 instead.
    EXPECT_EQ(reader.get(), 0);
    ::close(peer);
    closesocket(s);
}

// A program started without standard input gets descriptor 0 for its first socket, which the unit records read as
// "no socket": sockets are moved above the standard streams.
TEST(Socket, NeverTakesTheNumberOfAStandardStream)
{
    // Keeps standard input open under another number, so that it can be put back after descriptor
    // 0 is freed.
    int savedInput = ::dup(0);
    ASSERT_GE(savedInput, 0);
    ::close(0);
    // The system hands out the lowest free descriptor, so a plain socket call would get 0 here.
    SOCKET s = CreateTcpSocket();
    int lowAfterwards = ::dup(savedInput);  // takes 0 again when the socket left it free
    EXPECT_EQ(lowAfterwards, 0);
    EXPECT_GT(s, 2);
    // If the duplicate landed on 0, standard input is already restored; otherwise it is copied
    // back over 0 and the extra descriptor is closed.
    if (lowAfterwards > 0) {
        ::dup2(savedInput, 0);
        ::close(lowAfterwards);
    }
    ::close(savedInput);
    closesocket(s);
}
