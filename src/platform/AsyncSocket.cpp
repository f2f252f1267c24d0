/*
 * Couples a non-blocking IPv4 datagram socket to a Qt read notifier, so waiting datagrams turn
 * into OnReceive calls on the GUI thread. Create binds the socket and connects the notifier to
 * NotifyReceive, which silences it, runs the handler and enables it again; ReceiveFrom enables it
 * earlier, as soon as the handler has read. The receive depth and the shared alive flag let a
 * handler close the socket or destroy the object during its own call. Failed socket calls leave
 * their reason in the socket error.
 */
#include "platform/AsyncSocket.h"

#include "platform/Diagnostics.h"

#include <QSocketNotifier>
#include <arpa/inet.h>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool ParseAddress(const char* host, UINT port, SOCKADDR_IN& address)
{
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (host == nullptr || *host == '\0') {
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        return true;
    }
    return ::inet_pton(AF_INET, host, &address.sin_addr) == 1;
}

// Turns a system call's count into the class's result. Errors other than EAGAIN stay in errno as
// the call left them.
int Result(ssize_t count)
{
    if (count >= 0)
        return static_cast<int>(count);
    if (errno == EAGAIN)
        WSASetLastError(WSAEWOULDBLOCK);
    return SOCKET_ERROR;
}

}  // namespace

CAsyncSocket::CAsyncSocket() = default;

// The flag goes false first, so a NotifyReceive still running further up the stack returns without
// touching the dead members.
CAsyncSocket::~CAsyncSocket()
{
    *m_alive = false;
    Close();
}

BOOL CAsyncSocket::Create(UINT port, int socketType, const char* address)
{
    if (!CheckGuiThread("CAsyncSocket::Create"))
        return FALSE;
    // A second Create on an open socket is refused and leaves that socket as it is.
    if (m_hSocket != INVALID_SOCKET || socketType != SOCK_DGRAM) {
        WSASetLastError(EINVAL);
        return FALSE;
    }
    SOCKADDR_IN local;
    if (!ParseAddress(address, port, local)) {
        WSASetLastError(EINVAL);
        return FALSE;
    }
    // SOCK_NONBLOCK makes a read with nothing waiting return EAGAIN at once instead of stalling
    // the GUI thread.
    SOCKET s = KeepAboveStandardStreams(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP));
    if (s < 0)
        return FALSE;
    if (::bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        // Kept before close, which may overwrite errno.
        int error = errno;
        ::close(s);
        WSASetLastError(error);
        return FALSE;
    }
    m_hSocket = s;
    m_notifier = new QSocketNotifier(s, QSocketNotifier::Read);
    QObject::connect(m_notifier, &QSocketNotifier::activated, [this]() { NotifyReceive(); });
    return TRUE;
}

BOOL CAsyncSocket::Connect(const char* host, UINT port)
{
    SOCKADDR_IN peer;
    if (m_hSocket == INVALID_SOCKET) {
        WSASetLastError(WSAENOTSOCK);
        return FALSE;
    }
    // Null is refused here because ParseAddress would accept it as the any-address.
    if (host == nullptr || !ParseAddress(host, port, peer)) {
        WSASetLastError(EINVAL);
        return FALSE;
    }
    return ::connect(m_hSocket, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0 ? TRUE : FALSE;
}

void CAsyncSocket::Close()
{
    if (m_hSocket == INVALID_SOCKET)
        return;
    if (!CheckGuiThread("CAsyncSocket::Close"))
        return;
    // The notifier goes before the descriptor is closed; otherwise it would watch a number the
    // system may already have given to another file.
    DropNotifier();
    ::close(m_hSocket.exchange(INVALID_SOCKET));
}

// Disabled and disconnected first, so a notifier that must wait for its deferred deletion cannot
// call this object again.
void CAsyncSocket::DropNotifier()
{
    if (m_notifier == nullptr)
        return;
    m_notifier->setEnabled(false);
    QObject::disconnect(m_notifier, nullptr, nullptr, nullptr);
    if (m_receiveDepth > 0)
        m_notifier->deleteLater();  // it is the one calling now
    else
        delete m_notifier;
    m_notifier = nullptr;
}

int CAsyncSocket::Send(const void* data, int length)
{
    // One copy serves both the check and the call, since Close may change the member from the GUI
    // thread.
    SOCKET s = m_hSocket;
    if (s == INVALID_SOCKET) {
        WSASetLastError(WSAENOTSOCK);
        return SOCKET_ERROR;
    }
    // A negative length counts as 0: -5 sends an empty datagram.
    return Result(::send(s, data, length < 0 ? 0 : static_cast<size_t>(length), MSG_NOSIGNAL));
}

int CAsyncSocket::SendTo(const void* data, int length, UINT port, const char* host)
{
    SOCKADDR_IN to;
    if (host == nullptr || !ParseAddress(host, port, to)) {
        WSASetLastError(EINVAL);
        return SOCKET_ERROR;
    }
    return SendTo(data, length, to);
}

int CAsyncSocket::SendTo(const void* data, int length, const SOCKADDR_IN& to)
{
    SOCKET s = m_hSocket;
    if (s == INVALID_SOCKET) {
        WSASetLastError(WSAENOTSOCK);
        return SOCKET_ERROR;
    }
    return Result(::sendto(s, data, length < 0 ? 0 : static_cast<size_t>(length), MSG_NOSIGNAL,
                           reinterpret_cast<const sockaddr*>(&to), sizeof to));
}

int CAsyncSocket::ReceiveFrom(void* buffer, int length, SOCKADDR_IN& from)
{
    SOCKET s = m_hSocket;
    if (s == INVALID_SOCKET) {
        WSASetLastError(WSAENOTSOCK);
        return SOCKET_ERROR;
    }
    socklen_t fromLength = sizeof from;
    // Cleared so that a read that gets nothing leaves no old sender behind.
    std::memset(&from, 0, sizeof from);
    ssize_t count = ::recvfrom(s, buffer, length < 0 ? 0 : static_cast<size_t>(length), 0,
                               reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (m_receiveDepth > 0 && m_notifier != nullptr)
        m_notifier->setEnabled(true);  // the next datagram may notify again, also inside a nested loop
    return Result(count);
}

// After Create with port 0 this tells which port the system chose. On failure address and port
// keep their values.
BOOL CAsyncSocket::GetSockName(std::string& address, UINT& port) const
{
    SOCKADDR_IN local;
    socklen_t localLength = sizeof local;
    if (m_hSocket == INVALID_SOCKET || ::getsockname(m_hSocket, reinterpret_cast<sockaddr*>(&local), &localLength) != 0)
        return FALSE;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text);
    address = text;
    port = ntohs(local.sin_port);
    return TRUE;
}

// Since this reads nothing, the datagram stays waiting and the notifier fires again once enabled;
// an override should call ReceiveFrom.
void CAsyncSocket::OnReceive(int) {}

void CAsyncSocket::NotifyReceive()
{
    if (m_notifier == nullptr)
        return;
    // Quiet until the handler has read: a handler that opens a box before reading is not called again inside
    // it; one that reads first may be called again for the next datagram while its box is open.
    m_notifier->setEnabled(false);
    // A depth above 0 tells ReceiveFrom to enable the notifier and DropNotifier to postpone its
    // deletion.
    ++m_receiveDepth;
    QSocketNotifier* notifier = m_notifier;
    // This copy keeps the flag readable even after the handler has destroyed the object, when no
    // member may be used.
    std::shared_ptr<bool> alive = m_alive;
    OnReceive(0);
    if (!*alive)
        return;  // the handler destroyed this object
    --m_receiveDepth;
    // The handler may have closed the socket, or closed it and called Create again; a new notifier
    // is already enabled and is left alone.
    if (m_notifier == notifier && m_notifier != nullptr)
        m_notifier->setEnabled(true);
}
