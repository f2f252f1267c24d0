// CAsyncSocket: a datagram (UDP) socket served on the GUI thread. A socket notifier calls the virtual
// OnReceive on the GUI thread whenever a datagram is waiting (also inside modal loops and GUI-thread waits); the
// handler reads it with ReceiveFrom. Sends may come from any thread. Only SOCK_DGRAM is offered: TCP sockets
// of the system are blocking sockets (Socket.h).
#pragma once

#include "platform/Socket.h"
#include "platform/WinTypes.h"

#include <atomic>
#include <cerrno>
#include <memory>
#include <netinet/in.h>
#include <string>

class QSocketNotifier;

using SOCKADDR_IN = sockaddr_in;

class CAsyncSocket {
public:
    CAsyncSocket();
    virtual ~CAsyncSocket();
    CAsyncSocket(const CAsyncSocket&) = delete;
    CAsyncSocket& operator=(const CAsyncSocket&) = delete;

    // Opens a datagram socket bound to port (0: any free port) on address (null or "": every local address),
    // non-blocking, with receive notifications. GUI thread. FALSE (socket error in WSAGetLastError) on failure.
    BOOL Create(UINT port = 0, int socketType = SOCK_DGRAM, const char* address = nullptr);
    // Fixes the peer of Send and the only sender whose datagrams arrive. host is a dotted IPv4 address.
    BOOL Connect(const char* host, UINT port);
    // Closes the socket; no notification follows. GUI thread. Also done by the destructor.
    void Close();

    // Sends one datagram. Any thread. The count sent, or SOCKET_ERROR (WSAGetLastError: WSAEWOULDBLOCK when
    // the send buffer is full, WSAENOTSOCK when the socket is closed).
    int Send(const void* data, int length);
    int SendTo(const void* data, int length, UINT port, const char* host);
    int SendTo(const void* data, int length, const SOCKADDR_IN& to);
    // Reads one waiting datagram (at most length bytes; the rest of a longer one is lost) and its sender.
    // SOCKET_ERROR with WSAEWOULDBLOCK when none is waiting.
    int ReceiveFrom(void* buffer, int length, SOCKADDR_IN& from);
    // The local address and port the socket is bound to.
    BOOL GetSockName(std::string& address, UINT& port) const;

    // A datagram is waiting (errorCode 0). Runs on the GUI thread; the default reads nothing. The handler may
    // close the socket or destroy its object.
    virtual void OnReceive(int errorCode);

    std::atomic<SOCKET> m_hSocket{INVALID_SOCKET};

private:
    void NotifyReceive();
    void DropNotifier();

    QSocketNotifier* m_notifier = nullptr;  // owned; deleted later when it is the one calling
    int m_receiveDepth = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);  // false once destroyed (also inside OnReceive)
};

// Socket errors of the datagram socket, as WSAGetLastError gives them.
constexpr int WSAEWOULDBLOCK = EWOULDBLOCK;
constexpr int WSAENOTSOCK = ENOTSOCK;
