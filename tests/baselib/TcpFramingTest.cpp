#include "LogTestSupport.h"
#include "LoopbackPair.h"

#include "baselib/tcp_framing.h"
#include "platform/Format.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <future>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string Pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    return bytes;
}

class TcpFramingTest : public LogCoreTest {
protected:
    void SetUp() override
    {
        LogCoreTest::SetUp();
        ASSERT_TRUE(pair.Connected());
    }
    LoopbackPair pair;
    std::vector<char> buffer = std::vector<char>(TCP_MSG_BUFFER_SIZE);
};

int g_omcFailures = 0;
int g_omcFailureReason = 0;

// A connected local pair whose sending side holds little, so that a frame of 5000 bytes cannot go out in one piece
// while the peer reads nothing; sends and receives time out after 3 s.
struct SmallBufferPair {
    int fd[2] = {-1, -1};
    SmallBufferPair()
    {
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fd) != 0)
            return;
        int small = 1024;
        ::setsockopt(fd[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        timeval timeout{3, 0};
        ::setsockopt(fd[0], SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        ::setsockopt(fd[1], SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }
    ~SmallBufferPair()
    {
        for (int f : fd)
            if (f >= 0)
                ::close(f);
    }
};

}  // namespace

TEST(MsgHeader, BuiltHeaderHasGroupIdVersionAndZeroes)
{
    unsigned char bytes[8];
    std::memset(bytes, 0xFF, sizeof bytes);
    MsgHeader* header = BuildMsgHeader(reinterpret_cast<MsgHeader*>(bytes), 12, 0);
    EXPECT_EQ(static_cast<void*>(header), static_cast<void*>(bytes));
    const unsigned char expected[8] = {0x0C, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(0, std::memcmp(bytes, expected, sizeof bytes));

    BuildMsgHeader(reinterpret_cast<MsgHeader*>(bytes), 0xFE, 0x81);
    EXPECT_EQ(bytes[0], 0xFE);
    EXPECT_EQ(bytes[1], 0x81);
}

TEST_F(TcpFramingTest, SentFrameIsLengthInNetworkOrderThenBody)
{
    set_window_debug_level(4);
    for (std::size_t size : {std::size_t{8}, std::size_t{0}, std::size_t{4998}}) {
        std::string body = Pattern(size);
        if (size >= 2)
            body[0] = 0x0C, body[1] = 0x05;
        ASSERT_EQ(send_tcp_message(pair.client, body.data(), static_cast<WORD>(size)), 0) << size;
        EXPECT_EQ(pair.PeerReceive(size + 2), LengthBytes(static_cast<unsigned>(size)) + body) << size;
    }
    EXPECT_TRUE(RelayCapture::Contains("  send=10 groupID=0C msgID=05"));
    EXPECT_TRUE(RelayCapture::Contains("  send=5000 groupID=0C msgID=05"));
}

TEST_F(TcpFramingTest, BodyOverTheFrameBufferIsRefusedUnsent)
{
    std::string body = Pattern(4999);
    EXPECT_EQ(send_tcp_message(pair.client, body.data(), 4999), -1);
    EXPECT_TRUE(RelayCapture::Contains("ERROR: send_tcp_message: message length 4999 exceeds 4998 bytes"));

    char byte;
    EXPECT_EQ(::recv(pair.peer, &byte, 1, MSG_DONTWAIT), -1);
    EXPECT_EQ(errno, EAGAIN);
}

TEST_F(TcpFramingTest, ReceivesBodiesUpToFiveThousandBytes)
{
    for (unsigned size : {5000u, 0u, 1u, 8u}) {
        std::string body = Pattern(size);
        pair.PeerSend(LengthBytes(size) + body);
        ASSERT_EQ(rcv_tcp_message_bsd(pair.client, buffer.data()), static_cast<int>(size)) << size;
        EXPECT_EQ(std::string(buffer.data(), size), body) << size;
    }
}

TEST_F(TcpFramingTest, LengthOverFiveThousandIsRefused)
{
    pair.PeerSend(LengthBytes(5001) + Pattern(5001));
    EXPECT_EQ(rcv_tcp_message_bsd(pair.client, buffer.data()), -1);
    EXPECT_TRUE(RelayCapture::Contains("  ERROR: rcv_tcp_message_bsd: recv failed, illegal message length 5001\r\n"));
}

TEST_F(TcpFramingTest, FrameSplitOverManySegmentsIsAssembled)
{
    std::string body = Pattern(3000);
    std::string frame = LengthBytes(3000) + body;
    auto writer = std::async(std::launch::async, [&] {
        // The length byte by byte, then the body in uneven pieces.
        std::size_t pos = 0;
        std::size_t pieces[] = {1, 1, 5, 700, 1, 1293};
        for (std::size_t piece : pieces) {
            pair.PeerSend(frame.substr(pos, piece));
            pos += piece;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pair.PeerSend(frame.substr(pos));
    });
    EXPECT_EQ(rcv_tcp_message_bsd(pair.client, buffer.data()), 3000);
    writer.get();
    EXPECT_EQ(std::string(buffer.data(), 3000), body);
}

TEST_F(TcpFramingTest, PeerClosingMidBodyGivesMinusOne)
{
    pair.PeerSend(LengthBytes(100) + Pattern(40));
    pair.ClosePeer();
    EXPECT_EQ(rcv_tcp_message_bsd(pair.client, buffer.data()), -1);
    EXPECT_TRUE(RelayCapture::Contains(
        Format("ERROR: rcv_tcp_message_bsd: recv failed on sock %u, 40 errno = ", static_cast<unsigned>(pair.client))));
}

TEST_F(TcpFramingTest, PeerClosingBeforeTheLengthGivesMinusOne)
{
    pair.PeerSend(std::string(1, '\0'));
    pair.ClosePeer();
    EXPECT_EQ(rcv_tcp_message_bsd(pair.client, buffer.data()), -1);
    EXPECT_TRUE(RelayCapture::Contains("ERROR: rcv_tcp_message_bsd : recv message len failed, len = 0 errno = "));
}

// An orderly close gives the socket error 0, whatever errno held before; a reset gives its own error.
TEST_F(TcpFramingTest, TheErrorOfAnEndedReceiveIsTheReceivesOwn)
{
    struct Case {
        const char* name;
        std::string sent;  // before the peer closes
        const char* logged;
    };
    const Case cases[] = {
        {"orderly close before the length", "", "recv message len failed, len = 0 errno = 0 sock = "},
        {"orderly close mid-body", LengthBytes(10) + "abc", "recv failed on sock "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackPair fresh;
        if (!c.sent.empty())
            fresh.PeerSend(c.sent);
        fresh.ClosePeer();
        errno = ENOENT;  // left over from an unrelated call
        EXPECT_EQ(rcv_tcp_message_bsd(fresh.client, buffer.data()), -1);
        EXPECT_EQ(WSAGetLastError(), 0);
        EXPECT_TRUE(RelayCapture::Contains(c.logged));
        EXPECT_FALSE(RelayCapture::Contains("errno = 2"));
    }
}

TEST_F(TcpFramingTest, FailedOmcSendCallsTheTaskExitHandler)
{
    g_omcFailures = 0;
    SetOmcSendFailureHandler([](int reason) {
        ++g_omcFailures;
        g_omcFailureReason = reason;
    });
    char body[8] = {};
    EXPECT_EQ(send_omc_tcp_message(pair.client, body, sizeof body), 0);
    EXPECT_EQ(g_omcFailures, 0);

    ShutdownSocket(pair.client, SD_SEND);
    EXPECT_EQ(send_omc_tcp_message(pair.client, body, sizeof body), -1);
    EXPECT_EQ(g_omcFailures, 1);
    EXPECT_EQ(g_omcFailureReason, -1);
    EXPECT_TRUE(RelayCapture::Contains(Format("ERROR: send_tcp_message err= %d", EPIPE)));
    SetOmcSendFailureHandler(nullptr);
}

// A send cut short (here by a signal that arrives while the peer reads nothing) is followed by the rest of the frame,
// so no cut frame is left on the wire.
TEST_F(TcpFramingTest, AShortSendIsFollowedByTheRestOfTheFrame)
{
    SmallBufferPair local;
    ASSERT_GE(local.fd[0], 0);
    struct sigaction interrupt {};
    struct sigaction previous {};
    interrupt.sa_handler = [](int) {};
    sigemptyset(&interrupt.sa_mask);
    interrupt.sa_flags = 0;  // no restart: the blocked send returns what it sent so far
    ASSERT_EQ(::sigaction(SIGUSR1, &interrupt, &previous), 0);

    const std::string body = Pattern(TCP_MAX_SEND_BODY_LENGTH);
    std::atomic<int> result{1};
    std::thread sender([&] { result = send_tcp_message(local.fd[0], body.data(), static_cast<WORD>(body.size())); });
    for (int i = 0; i < 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ::pthread_kill(sender.native_handle(), SIGUSR1);
    }
    const int length = rcv_tcp_message_bsd(local.fd[1], buffer.data());
    sender.join();
    ::sigaction(SIGUSR1, &previous, nullptr);

    EXPECT_EQ(result.load(), 0);
    ASSERT_EQ(length, TCP_MAX_SEND_BODY_LENGTH);
    EXPECT_EQ(std::string(buffer.data(), static_cast<std::size_t>(length)), body);
}

// Two threads sending whole frames on one socket: every frame arrives whole, never mixed with the other's bytes.
TEST_F(TcpFramingTest, FramesOfTwoThreadsOnOneSocketNeverInterleave)
{
    SmallBufferPair local;
    ASSERT_GE(local.fd[0], 0);
    constexpr int kFramesPerThread = 40;
    std::atomic<int> failures{0};
    auto send = [&](char fill) {
        const std::string body(TCP_MAX_SEND_BODY_LENGTH, fill);
        for (int i = 0; i < kFramesPerThread; ++i)
            if (send_tcp_message(local.fd[0], body.data(), static_cast<WORD>(body.size())) != 0)
                ++failures;
    };
    std::thread first(send, 'A');
    std::thread second(send, 'B');
    int whole = 0;
    for (int i = 0; i < 2 * kFramesPerThread; ++i) {
        const int length = rcv_tcp_message_bsd(local.fd[1], buffer.data());
        if (length != TCP_MAX_SEND_BODY_LENGTH)
            break;
        const std::string body(buffer.data(), static_cast<std::size_t>(length));
        if (body.find_first_not_of(body[0]) == std::string::npos)
            ++whole;
    }
    ::shutdown(local.fd[1], SHUT_RDWR);  // a sender still blocked after a broken stream fails instead of waiting
    first.join();
    second.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(whole, 2 * kFramesPerThread);
}

// The read-ahead reader against the plain receive: a long stream of frames of every size, sent in pieces that cut
// frames and length words anywhere, comes out frame by frame with the same bodies.
TEST_F(TcpFramingTest, FrameReaderCutsTheSameFramesFromAnyPieces)
{
    std::string stream;
    std::vector<std::string> bodies;
    for (unsigned i = 0; i < 300; ++i) {
        const unsigned size = (i * 977u) % 5001u;  // 0 to 5000, 5000 itself included
        std::string body = Pattern(size);
        const std::string serial = std::to_string(i);
        body.replace(0, std::min(body.size(), serial.size()), serial, 0, std::min(body.size(), serial.size()));
        bodies.push_back(body);
        stream += LengthBytes(size) + bodies.back();
    }
    auto writer = std::async(std::launch::async, [&] {
        const std::size_t pieces[] = {1, 3, 4999, 2, 70000, 5003, 1, 12345};
        std::size_t pos = 0;
        for (std::size_t n = 0; pos < stream.size(); ++n) {
            const std::size_t piece = pieces[n % std::size(pieces)];
            pair.PeerSend(stream.substr(pos, piece));
            pos += piece;
            if (n % 5 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    CFrameReader reader(pair.client);
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        // Copied and in-place receives take turns on the one reader.
        const char* body = buffer.data();
        const int length = i % 2 == 0 ? reader.Receive(buffer.data()) : reader.ReceiveInPlace(&body);
        ASSERT_EQ(length, static_cast<int>(bodies[i].size())) << i;
        ASSERT_EQ(std::string(body, static_cast<std::size_t>(length)), bodies[i]) << i;
    }
    writer.get();
}

// Frames of the sizes around the read-ahead's own steps, sent in two pieces split at every byte of the stream in
// turn: every split (inside a length word, at a frame's end, inside a body) gives the same frames.
TEST_F(TcpFramingTest, FrameReaderGivesTheSameFramesWhereverAReadEnds)
{
    std::string stream;
    std::vector<std::string> bodies;
    for (std::size_t size : {0, 1, 2, 63, 64, 65, 0}) {
        bodies.push_back(Pattern(size));
        stream += LengthBytes(static_cast<unsigned>(size)) + bodies.back();
    }
    auto writer = std::async(std::launch::async, [&] {
        for (std::size_t split = 0; split <= stream.size(); ++split) {
            pair.PeerSend(stream.substr(0, split));
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            pair.PeerSend(stream.substr(split));
        }
    });
    CFrameReader reader(pair.client);
    for (std::size_t split = 0; split <= stream.size(); ++split) {
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            const int length = reader.Receive(buffer.data());
            ASSERT_EQ(length, static_cast<int>(bodies[i].size())) << "split " << split << " frame " << i;
            ASSERT_EQ(std::string(buffer.data(), static_cast<std::size_t>(length)), bodies[i])
                << "split " << split << " frame " << i;
        }
    }
    writer.get();
}

// The reader fails where the plain receive fails, with the same log line, and leaves the error of the failing recv
// itself behind: 0 for an orderly close, the socket's error otherwise.
TEST_F(TcpFramingTest, FrameReaderFailsAsThePlainReceiveWithTheRecvError)
{
    struct Case {
        const char* name;
        std::string bytes;  // sent before the peer closes or resets
        bool reset;         // the peer resets the connection instead of closing it
        const char* line;   // the log line (%u: the socket)
        int error;
        bool closed;  // the failure is the peer's orderly close
    };
    const Case cases[] = {
        {"close before a frame", "", false, "ERROR: rcv_tcp_message_bsd : recv message len failed, len = 0 errno = 0",
         0, true},
        {"close after one length byte", std::string(1, '\x01'), false,
         "ERROR: rcv_tcp_message_bsd : recv message len failed, len = 1 errno = 0", 0, true},
        {"close mid-body", LengthBytes(100) + Pattern(40), false,
         "ERROR: rcv_tcp_message_bsd: recv failed on sock %u, 40 errno = 0", 0, true},
        {"reset", "", true, "ERROR: rcv_tcp_message_bsd : recv message len failed, len = 0 errno = 104", ECONNRESET,
         false},
        {"length over 5000", LengthBytes(5001) + Pattern(10), false,
         "ERROR: rcv_tcp_message_bsd: recv failed, illegal message length 5001", 0, false},
    };
    for (const Case& c : cases) {
        LoopbackPair local;
        ASSERT_TRUE(local.Connected());
        RelayCapture::Clear();
        local.PeerSend(c.bytes);
        if (c.reset) {
            linger abort{1, 0};  // a close with linger 0 sends a reset
            ::setsockopt(local.peer, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        local.ClosePeer();
        CFrameReader reader(local.client);
        errno = EAGAIN;  // a stale value that must not come back
        EXPECT_EQ(reader.Receive(buffer.data()), -1) << c.name;
        EXPECT_EQ(WSAGetLastError(), c.error) << c.name;
        EXPECT_EQ(reader.LastError(), c.error) << c.name;
        EXPECT_EQ(reader.PeerClosed(), c.closed) << c.name;
        EXPECT_TRUE(RelayCapture::Contains(Format(c.line, static_cast<unsigned>(local.client)))) << c.name;
    }
}
