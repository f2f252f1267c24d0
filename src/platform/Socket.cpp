/*
 * Wraps POSIX descriptors as blocking TCP sockets: results become 0 or SOCKET_ERROR and the cause
 * stays in errno. A new socket is first moved above the standard streams; a connect then makes it
 * non-blocking for a while, waits with poll and puts the old flags back. The keep-alive time is
 * the one state the sockets share. It is read when keep-alive is turned on, so it has to be set
 * before that.
 */
#include "platform/Socket.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

std::atomic<DWORD> g_keepAliveTimeMs{0};

constexpr int kKeepAliveIntervalSeconds = 1;

int Status(int result)
{
    return result == 0 ? 0 : SOCKET_ERROR;
}

int SetIntOption(SOCKET s, int level, int name, int value)
{
    return Status(::setsockopt(s, level, name, &value, sizeof value));
}

// The end of a connect in progress: 0 when connected, else the error (ETIMEDOUT after timeoutMs, 0 = no limit).
int WaitForConnect(SOCKET s, DWORD timeoutMs)
{
    // Fixed once, so that a poll restarted after a signal waits just for the rest: of 5000 ms with
    // a signal after 2000, about 3000 remain.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int wait = -1;
        if (timeoutMs != 0) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // Held at 0 once the deadline has passed, because a negative value makes poll wait
            // without limit.
            wait = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
        pollfd watched{s, POLLOUT, 0};
        int ready = ::poll(&watched, 1, wait);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return errno;
        if (ready == 0)
            return ETIMEDOUT;
        // Writable means that the connect has ended, not that it succeeded; SO_ERROR holds the
        // outcome.
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            return errno;
        if (error != 0)
            return error;
        // Shut down while connecting: woken without an error, yet not connected.
        sockaddr_in peer{};
        socklen_t peerLength = sizeof peer;
        if (::getpeername(s, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0)
            return ECONNABORTED;
        return 0;
    }
}

}  // namespace

int WSAGetLastError()
{
    return errno;
}

void WSASetLastError(int error)
{
    errno = error;
}

SOCKET KeepAboveStandardStreams(SOCKET s)
{
    if (s < 0 || s > 2)
        return s;
    // Takes the lowest free number from 3 up. The old descriptor is closed even when this fails,
    // so the caller must go on with the returned value alone.
    int moved = ::fcntl(s, F_DUPFD_CLOEXEC, 3);
    // Kept because close may overwrite errno.
    int error = errno;
    ::close(s);
    if (moved < 0) {
        errno = error;
        return INVALID_SOCKET;
    }
    return moved;
}

SOCKET CreateTcpSocket()
{
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    return s < 0 ? INVALID_SOCKET : KeepAboveStandardStreams(s);
}

int ConnectSocket(SOCKET s, DWORD ipNet, WORD port, DWORD timeoutMs)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = ipNet;
    address.sin_port = htons(port);
    // Non-blocking while it connects, so that the wait can end on the time-out or on a shutdown.
    int flags = ::fcntl(s, F_GETFL);
    if (flags < 0 || ::fcntl(s, F_SETFL, flags | O_NONBLOCK) != 0)
        return SOCKET_ERROR;
    int result = ::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    int error = result == 0 ? 0 : errno;
    // A connect interrupted by a signal goes on in the background and must not be issued again, so
    // it is waited for like one in progress.
    if (error == EINPROGRESS || error == EINTR)
        error = WaitForConnect(s, timeoutMs);
    ::fcntl(s, F_SETFL, flags);
    // Set last, since restoring the flags may have changed errno.
    errno = error;
    return error == 0 ? 0 : SOCKET_ERROR;
}

int SetSocketReuseAddress(SOCKET s, BOOL on)
{
    return SetIntOption(s, SOL_SOCKET, SO_REUSEADDR, on ? 1 : 0);
}

int SetSocketKeepAlive(SOCKET s, BOOL on)
{
    DWORD time = g_keepAliveTimeMs.load();
    // The apply call also switches SO_KEEPALIVE on, so nothing more is needed here.
    if (on && time != 0)
        return ApplySocketKeepAliveTime(s, time);
    return SetIntOption(s, SOL_SOCKET, SO_KEEPALIVE, on ? 1 : 0);
}

int SetSocketLinger(SOCKET s, BOOL on, WORD seconds)
{
    linger value{};
    value.l_onoff = on ? 1 : 0;
    value.l_linger = seconds;
    return Status(::setsockopt(s, SOL_SOCKET, SO_LINGER, &value, sizeof value));
}

int SetSocketReceiveTimeout(SOCKET s, DWORD milliseconds)
{
    timeval value{};
    // Split into seconds and microseconds: 1500 ms gives 1 and 500000.
    value.tv_sec = static_cast<time_t>(milliseconds / 1000);
    value.tv_usec = static_cast<suseconds_t>((milliseconds % 1000) * 1000);
    return Status(::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value));
}

void SetSocketKeepAliveTime(DWORD milliseconds)
{
    g_keepAliveTimeMs = milliseconds;
}

DWORD GetSocketKeepAliveTime()
{
    return g_keepAliveTimeMs.load();
}

int ApplySocketKeepAliveTime(SOCKET s, DWORD milliseconds)
{
    // Rounded down to whole seconds but at least 1, as TCP_KEEPIDLE refuses 0: 2500 ms gives 2,
    // 300 ms gives 1.
    int idleSeconds = static_cast<int>(milliseconds / 1000);
    if (idleSeconds < 1)
        idleSeconds = 1;
    if (SetIntOption(s, SOL_SOCKET, SO_KEEPALIVE, 1) != 0)
        return SOCKET_ERROR;
    if (SetIntOption(s, IPPROTO_TCP, TCP_KEEPIDLE, idleSeconds) != 0)
        return SOCKET_ERROR;
    return SetIntOption(s, IPPROTO_TCP, TCP_KEEPINTVL, kKeepAliveIntervalSeconds);
}

int ShutdownSocket(SOCKET s, int how)
{
    // A value other than SD_RECEIVE and SD_SEND ends both directions.
    int posixHow = how == SD_RECEIVE ? SHUT_RD : how == SD_SEND ? SHUT_WR : SHUT_RDWR;
    return Status(::shutdown(s, posixHow));
}

int closesocket(SOCKET s)
{
    return Status(::close(s));
}
