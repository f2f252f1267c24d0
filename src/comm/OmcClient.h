// The OMC client task: one TCP connection to an OMC server on port 5062, the login exchange, the receive loop
// and the group dispatcher, and the TCP client set-up shared with the gateway-unit tasks.
//
// Each client task owns its socket. Ending a connection from outside (disconnect, reconnect, the reply
// watchdog, a failed send) shuts the socket down, which wakes the task's blocking receive; the task closes its
// own socket when its receive has finished. Only the current task reports its end to the main window
// (WM_TCP_TASK_EXIT), exactly once, so an old task never closes a new connection or reports twice.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "comm/LoginData.h"
#include "platform/Socket.h"
#include "platform/Sync.h"
#include "platform/WinTypes.h"

constexpr WORD OMC_TCP_PORT = 5062;

// Kinds of TCP client connection.
constexpr int TCP_CLIENT_OMC = 0;
constexpr int TCP_CLIENT_UNIT = 1;
constexpr int TCP_CLIENT_OMC_ONE_REQUEST = 2;

// Results of InitTCPClient.
constexpr int INIT_TCP_OK = 0;
constexpr int INIT_TCP_NO_SOCKET = 2;
constexpr int INIT_TCP_NO_HOST = 4;
constexpr int INIT_TCP_CONNECT_FAILED = 5;

// Message sizes.
constexpr int LOGIN_MSG_SIZE = 131;
constexpr int LOGOUT_MSG_SIZE = 24;
constexpr int ROUTING_DATA_REQUEST_SIZE = 52;

// Group and ids of the login group.
constexpr BYTE USER_LOGON_GRP = 12;
constexpr BYTE USER_LOG_IN = 0;
constexpr BYTE USER_LOG_OUT = 1;
constexpr BYTE ROUTING_DATA_GRP = 3;
constexpr BYTE GET_ROUTING_DATA = 21;

// ---- Socket set-up ----

// How the owner of a connecting task reaches its connect: publish(s) hands the new socket over before the connect
// starts (false: the task was stopped already; the socket is not connected), publish(INVALID_SOCKET) takes it back
// before a failed socket is closed. A ShutdownSocket of the published socket ends the connect at once.
// stopped() tells, after a failed connect, that the failure was the owner's stop: it is not reported then.
struct ConnectStop {
    std::function<bool(SOCKET)> publish;
    std::function<bool()> stopped;
};

// The ConnectStop of a task whose socket field is guarded by lock: publish refuses while stoppedLocked() (called
// with the lock held) is true. owner keeps the lock and the field alive for as long as the stop is used.
ConnectStop GuardedConnectStop(std::shared_ptr<void> owner, std::mutex& lock, SOCKET& socket,
                               std::function<bool()> stoppedLocked);

// The connect is limited by the configured connect time-out: the unit's for a unit, the OMC's for the others.
int InitTCPClient(DWORD ipNet, SOCKET* socketToConnect, WORD port, int kind, const ConnectStop* stop = nullptr);
int InitTCPClientWithOMCOrTarget(DWORD ipNet, int kind, SOCKET* socketToConnect, WORD port, int report,
                                 const ConnectStop* stop = nullptr);
int GetMyAcpIp(SOCKET* s);
DWORD GetMyAcpIpAddress();  // network byte order; 0 when not connected
void ResetMyAcpIp();
int SetOMCSocketOptions(SOCKET s);
int CloseServerSock(SOCKET* s);
int PrepareSocketForClose(SOCKET s);

// ---- The client task ----
// Starts a client task to the address (network byte order); it becomes the current task. FALSE when no thread
// could be started.
BOOL StartOMCClientTask(DWORD ipNet);
// The current task's socket while its connection is open, else INVALID_SOCKET.
SOCKET GetOMCSocket();
// True while a current task is kept (connecting, connected, or ended and not yet forgotten).
bool HasOMCClientTask();
// Forgets the current task (its thread keeps running until its receive ends).
void ForgetOMCClientTask();
// Ends the current connection and, when it was still open, sends WM_TCP_TASK_EXIT (reason) to the main window.
void TCP_ClientTaskExit(int reason);
// The same after a failed send, posting the message instead of sending it.
void TCP_ClientTaskExitForcedPostMsg(int reason);
// Ends every client task without a report and waits for their threads (at most milliseconds in all).
// TRUE when every thread ended.
BOOL StopOMCClientTasks(DWORD milliseconds);

// ---- Messages ----
int HandleOMCMessage(const char* message, int length);
int SendMsgToOMC(const void* message, int length);
int SendLoginMsgToOMC();
int SendLogoutMsgToOMC();
int SendGetRoutingDataMsg(BYTE* message);  // 52 bytes, the signature at 24
int HandleUserLogonGrpMsg(const char* message, int length);
int HandleLoginData(const char* message, int length);
// Builds the 131-byte login message from the request data.
void BuildLoginMsg(BYTE* message);
