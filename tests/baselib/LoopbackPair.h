// A connected TCP pair over loopback: the client side through the platform's socket helpers, the peer side
// accepted from a listener on an ephemeral port of 127.0.0.1.
#pragma once

#include "platform/Socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

class LoopbackPair {
public:
    LoopbackPair()
    {
        int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 1) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            if (listener >= 0)
                ::close(listener);
            return;
        }
        client = CreateTcpSocket();
        if (client != INVALID_SOCKET && ConnectSocket(client, htonl(INADDR_LOOPBACK), ntohs(address.sin_port)) == 0)
            peer = ::accept(listener, nullptr, nullptr);
        ::close(listener);
        // Bounded waits: no test blocks for ever on a receive.
        timeval timeout{5, 0};
        if (client != INVALID_SOCKET)
            ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        if (peer >= 0)
            ::setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }
    ~LoopbackPair()
    {
        ClosePeer();
        if (client != INVALID_SOCKET)
            closesocket(client);
    }
    LoopbackPair(const LoopbackPair&) = delete;
    LoopbackPair& operator=(const LoopbackPair&) = delete;

    bool Connected() const { return client != INVALID_SOCKET && peer >= 0; }

    void PeerSend(const std::string& bytes) { ::send(peer, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // Reads exactly count bytes on the peer side, or fewer when the stream ends or times out.
    std::string PeerReceive(std::size_t count)
    {
        std::string bytes;
        char chunk[8192];
        while (bytes.size() < count) {
            std::size_t want = std::min(sizeof chunk, count - bytes.size());
            ssize_t got = ::recv(peer, chunk, want, 0);
            if (got <= 0)
                break;
            bytes.append(chunk, static_cast<std::size_t>(got));
        }
        return bytes;
    }
    void ClosePeer()
    {
        if (peer >= 0)
            ::close(peer);
        peer = -1;
    }

    SOCKET client = INVALID_SOCKET;
    int peer = -1;
};

inline std::string LengthBytes(unsigned length)
{
    std::string bytes;
    bytes += static_cast<char>((length >> 8) & 0xFF);
    bytes += static_cast<char>(length & 0xFF);
    return bytes;
}
