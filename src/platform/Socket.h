// Blocking TCP client sockets (POSIX) with the options the system's code names.
// A socket is a file descriptor; the socket error code is errno, read with WSAGetLastError.
#pragma once

#include "platform/WinTypes.h"

using SOCKET = int;
constexpr SOCKET INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;

// How much of a connection ShutdownSocket ends.
constexpr int SD_RECEIVE = 0;
constexpr int SD_SEND = 1;
constexpr int SD_BOTH = 2;

// The socket error code of the calling thread's last socket call, and its setter.
int WSAGetLastError();
void WSASetLastError(int error);

// A socket never takes the number of a standard stream (0 to 2, free when the program was started without them):
// the system's records read 0 as "no socket". Moves s above them (closing the low number); INVALID_SOCKET when the
// move fails. Other values come back unchanged.
SOCKET KeepAboveStandardStreams(SOCKET s);

// A new blocking IPv4 stream socket (never 0 to 2), or INVALID_SOCKET.
SOCKET CreateTcpSocket();

// Connects to an IPv4 address (network byte order) and port (host byte order). 0 or SOCKET_ERROR.
// The connect gives up after timeoutMs (0: no limit) with ETIMEDOUT. A ShutdownSocket of the socket from another
// thread ends a connect in progress: it fails at once (so a task that connects can be stopped).
int ConnectSocket(SOCKET s, DWORD ipNet, WORD port, DWORD timeoutMs = 0);

// Socket options. Each returns 0 or SOCKET_ERROR.
int SetSocketReuseAddress(SOCKET s, BOOL on);
// Turns keep-alive on or off; when on, the keep-alive time set with SetSocketKeepAliveTime is applied.
int SetSocketKeepAlive(SOCKET s, BOOL on);
int SetSocketLinger(SOCKET s, BOOL on, WORD seconds);
// Time-out of a blocking receive in milliseconds; 0 waits for ever.
int SetSocketReceiveTimeout(SOCKET s, DWORD milliseconds);

// Keep-alive time for every socket that turns keep-alive on from now: idle time before the first probe, in
// milliseconds; probes then follow every second. 0 (the start value) keeps the system's own timing.
void SetSocketKeepAliveTime(DWORD milliseconds);
DWORD GetSocketKeepAliveTime();

// Applies a keep-alive time to one socket: SO_KEEPALIVE on, first probe after the idle time, then every second.
int ApplySocketKeepAliveTime(SOCKET s, DWORD milliseconds);

// Ends a connection; a thread blocked in a receive on the socket wakes up and sees the end. 0 or SOCKET_ERROR.
int ShutdownSocket(SOCKET s, int how = SD_BOTH);

// Closes the socket. 0 or SOCKET_ERROR.
int closesocket(SOCKET s);
