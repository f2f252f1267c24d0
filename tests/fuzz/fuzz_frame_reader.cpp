// The frame reader over a connected socket pair: the input is the byte stream a peer sends, ended by the peer
// closing its side. Every frame read must hold at most 5000 bytes. A body sent by send_tcp_message must come back
// whole from the reader.
#include "FuzzSupport.h"

#include "baselib/tcp_framing.h"

#include <cstring>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

struct SocketPair {
    int fd[2] = {-1, -1};
    SocketPair() { ::socketpair(AF_UNIX, SOCK_STREAM, 0, fd); }
    ~SocketPair()
    {
        for (int f : fd)
            if (f >= 0)
                ::close(f);
    }
};

void ReadStream(const uint8_t* data, std::size_t size)
{
    SocketPair pair;
    if (pair.fd[0] < 0)
        return;
    // The whole stream fits the socket buffer (inputs are kept well below it), so the write never blocks.
    std::size_t written = 0;
    while (written < size) {
        ssize_t n = ::send(pair.fd[1], data + written, size - written, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        written += static_cast<std::size_t>(n);
    }
    ::shutdown(pair.fd[1], SHUT_WR);

    std::vector<char> buffer(TCP_MSG_BUFFER_SIZE);
    for (int frames = 0; frames < 1000; ++frames) {
        int length = rcv_tcp_message_bsd(pair.fd[0], buffer.data());
        if (length < 0)
            break;
        if (length > TCP_MAX_RCV_BODY_LENGTH)
            fuzz::Fail("a frame longer than the receive buffer");
    }
}

void RoundTrip(const uint8_t* data, std::size_t size)
{
    std::size_t length = size < TCP_MAX_SEND_BODY_LENGTH ? size : TCP_MAX_SEND_BODY_LENGTH;
    SocketPair pair;
    if (pair.fd[0] < 0)
        return;
    if (send_tcp_message(pair.fd[1], data, static_cast<WORD>(length)) != 0)
        fuzz::Fail("a body of at most 4998 bytes was not sent");
    std::vector<char> buffer(TCP_MSG_BUFFER_SIZE);
    int received = rcv_tcp_message_bsd(pair.fd[0], buffer.data());
    if (received != static_cast<int>(length) || (length > 0 && std::memcmp(buffer.data(), data, length) != 0))
        fuzz::Fail("a sent body came back changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::InitOnce();
    if (size > 60000)
        return 0;
    ReadStream(data, size);
    RoundTrip(data, size);
    return 0;
}
