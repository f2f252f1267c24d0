/*
 * Runs the TCP link to the OMC: a worker thread connects, sends the login, then passes each
 * received frame to the message handlers until the link fails or a handler returns a negative
 * result. Other threads reach the link through the current task, whose ended flag lets one party
 * alone report the end to the main window. A stop or a failed send only shuts the socket down,
 * which wakes the task's thread to close it. Where both are needed, sendLock is taken before
 * stateLock. The connect functions also serve Gateway Units.
 */
#include "comm/OmcClient.h"

#include "baselib/log_core.h"
#include "baselib/net_address.h"
#include "baselib/omc_errors.h"
#include "baselib/tcp_framing.h"
#include "comm/OmcConnection.h"
#include "comm/OmcGroups.h"
#include "comm/OmcMainWindow.h"
#include "comm/OmcMessages.h"
#include "comm/OmcThreads.h"
#include "comm/ProfileManager.h"
#include "comm/ReplyEvents.h"
#include "database/RoutingTblIterator.h"
#include "platform/Format.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <sys/socket.h>
#include <vector>

namespace {

// One client task: its thread and its own socket.
struct OmcClientTask {
    explicit OmcClientTask(DWORD ip) : ipNet(ip) {}
    const DWORD ipNet;
    std::mutex stateLock;  // guards sock and ended
    SOCKET sock = INVALID_SOCKET;
    bool ended = false;   // its end was reported or taken over: it reports nothing more
    std::mutex sendLock;  // held by a send on the socket; the socket is closed only outside a send
    HANDLE thread;
    std::atomic<DWORD> threadId{0};
};

using TaskPtr = std::shared_ptr<OmcClientTask>;

// Guards g_current and g_tasks. TakeOverEnd releases it before taking a task's stateLock, so the
// two are not nested.
std::mutex g_tasksLock;
TaskPtr g_current;
std::vector<TaskPtr> g_tasks;  // every task whose thread has not been waited for

std::atomic<DWORD> g_myAcpIpNet{0};

// The task a send runs on, for the send-failure handler.
thread_local OmcClientTask* t_sendingTask = nullptr;

TaskPtr CurrentTask()
{
    std::lock_guard<std::mutex> guard(g_tasksLock);
    return g_current;
}

// Turns the raw pointer of a sending task into an owning one, so the task cannot be freed while
// the caller uses it. Null when the task is no longer listed.
TaskPtr FindTask(const OmcClientTask* task)
{
    std::lock_guard<std::mutex> guard(g_tasksLock);
    for (const auto& each : g_tasks)
        if (each.get() == task)
            return each;
    return nullptr;
}

// Marks the task ended. True when it was the current, still open task: its end is then to be reported.
bool TakeOverEnd(const TaskPtr& task)
{
    if (!task)
        return false;
    bool current;
    {
        std::lock_guard<std::mutex> guard(g_tasksLock);
        current = task == g_current;
    }
    // The flag is tested and set under one lock, so when a failing send, a stop and the task's own
    // thread arrive together, only the first can get true. A task that is no longer current is
    // marked too, but gives false.
    std::lock_guard<std::mutex> guard(task->stateLock);
    bool report = current && !task->ended;
    task->ended = true;
    return report;
}

// Wakes the task's receive; the task closes the socket itself.
void ShutdownTaskSocket(const TaskPtr& task)
{
    // Held across the shutdown, because otherwise CloseTaskSocket could close the socket in
    // between and its number could already belong to another connection.
    std::lock_guard<std::mutex> guard(task->stateLock);
    if (task->sock != INVALID_SOCKET)
        ShutdownSocket(task->sock, SD_BOTH);
}

// On the task's thread, after its receive has finished: closes its socket once no send is using it.
void CloseTaskSocket(OmcClientTask& task)
{
    // This is the same lock order as in SendMsgToOMC; the reverse could deadlock the two.
    std::lock_guard<std::mutex> sendGuard(task.sendLock);
    std::lock_guard<std::mutex> guard(task.stateLock);
    CloseServerSock(&task.sock);
}

void LogCurrentThread(const char* prefix)
{
    log_message(4, "%s===cur thread = %p===", prefix,
                reinterpret_cast<void*>(static_cast<uintptr_t>(GetCurrentThreadId())));
}

// The receive loop: the login first, then frames until the connection fails or a login is refused.
int ReceiveLoop(SOCKET s)
{
    // SendMsgToOMC takes the socket from the current task, not from s, so the task must hold it
    // before this loop starts.
    SendLoginMsgToOMC();
    CFrameReader frames(s);
    for (;;) {
        // Each message is handled where it was received; the handlers copy what outlives them.
        const char* message = nullptr;
        int length = frames.ReceiveInPlace(&message);
        if (length == -1)
            break;
        // A negative result becomes the exit reason. A code such as -33 passes unchanged through
        // the signed char cast in TCP_ClientTask.
        int result = HandleOMCMessage(message, length);
        if (result < 0)
            return result;
    }
    // Read before log_message can change it. A recorded error gives reason -1, none gives 0.
    int error = WSAGetLastError();
    if (error != 0) {
        log_message(3, "No data received from OMC Server on sock %u. Error %d.", static_cast<unsigned>(s), error);
        return -1;
    }
    log_message(3, "No data received from OMC Server");
    return 0;
}

// The end of a task on its own thread.
void EndOwnTask(const TaskPtr& task, int reason)
{
    // The end is claimed before the socket is touched, so a send that fails because of the
    // shutdown below finds the task ended and reports nothing.
    bool report = TakeOverEnd(task);
    ShutdownTaskSocket(task);  // wakes a send still waiting on the dead connection
    CloseTaskSocket(*task);
    if (report) {
        log_message(4, "***WM_TCP_TASK_EXIT 2***");
        // Sent with no lock held, since the main window's handler may call back into functions
        // here that take these locks.
        SendToMainWindow(WM_TCP_TASK_EXIT, {reason});
    }
    LogCurrentThread("");
}

// The task's socket is reachable by a stop while it connects.
ConnectStop TaskConnectStop(const TaskPtr& task)
{
    // The lambda runs with stateLock already held, so it reads ended directly; locking the mutex
    // again there would deadlock.
    return GuardedConnectStop(task, task->stateLock, task->sock, [task] { return task->ended; });
}

DWORD TCP_ClientTask(const TaskPtr& task)
{
    task->threadId = GetCurrentThreadId();
    SOCKET s = INVALID_SOCKET;
    const ConnectStop stop = TaskConnectStop(task);
    if (!InitTCPClientWithOMCOrTarget(task->ipNet, TCP_CLIENT_OMC, &s, OMC_TCP_PORT, 1, &stop)) {
        // The socket is already withdrawn and closed here, so only the end is left to claim.
        // Reason 1 marks a failed connect, unlike the 0 or negative results of ReceiveLoop.
        bool report = TakeOverEnd(task);
        LogCurrentThread("");
        if (report)
            PostToMainWindow(WM_TCP_TASK_EXIT, {1});
        return 0;
    }
    bool endedMeanwhile;
    {
        std::lock_guard<std::mutex> guard(task->stateLock);
        task->sock = s;
        // A stop may arrive after the connect succeeded but before this point. The login is then
        // not sent, and EndOwnTask closes the socket without a report.
        endedMeanwhile = task->ended;
    }
    int reason = endedMeanwhile ? 0 : static_cast<signed char>(ReceiveLoop(s));
    EndOwnTask(task, reason);
    return 0;
}

void OnOmcSendFailure(int reason)
{
    // The pointer is set only while SendMsgToOMC is inside its send, so a failure on any other
    // thread finds null and is ignored here.
    TaskPtr task = t_sendingTask != nullptr ? FindTask(t_sendingTask) : nullptr;
    if (!task)
        return;
    bool report = TakeOverEnd(task);
    // Shut down but not closed: this thread still holds sendLock, which CloseTaskSocket would try
    // to lock a second time.
    ShutdownTaskSocket(task);
    if (!report)
        return;
    log_message(4, "***WM_TCP_TASK_EXIT_FORCED_POST_MSG***");
    // Posted, not sent: waiting for the main window here would keep sendLock taken, and the two
    // would block each other if that window tried to send.
    PostToMainWindow(WM_TCP_TASK_EXIT, {reason});
    LogCurrentThread("TCP_ClientTaskExitForcedPostMsg");
}

void ShowConnectBox(int kind, const char* caption, UINT icon, const char* unitText, const char* omcText,
                    const std::string& ip)
{
    if (kind == TCP_CLIENT_UNIT)
        show_message_box(nullptr, caption, icon, unitText, ip.c_str());
    else
        show_message_box(nullptr, caption, icon, omcText, ip.c_str());
}

// Releases whoever waits for this connect. Every kind other than a unit uses the OMC failed event.
void SetFailureEvents(int kind)
{
    if (kind == TCP_CLIENT_UNIT)
        SetEvent(GetUnitReplyEvent());
    else
        SetEvent(GetOMCFailedEvent());
}

void ReportConnectFailed(DWORD ipNet, int kind, int report, int error)
{
    std::string ip = UnitIpText(ipNet);
    // The events are set before any box is requested, so a waiting thread does not depend on the
    // operator. Unlike in SetFailureEvents, a kind that is neither OMC nor unit sets no event.
    if (kind == TCP_CLIENT_OMC)
        SetEvent(GetOMCFailedEvent());
    else if (kind == TCP_CLIENT_UNIT)
        SetEvent(GetUnitReplyEvent());

    // Tested first and without regard to report, so a unit connect gets this box even when report
    // is 0.
    if (error == EADDRINUSE) {
        if (kind == TCP_CLIENT_OMC) {
            log_error("InitTCPClientWithOMCOrTarget: Connecting to the server failed. Error: %d.", error);
            show_message_box(nullptr, "Binding Error!", MB_ICONHAND,
                             "Control panel application is already open on this PC.");
        } else {
            log_error("InitTCPClientWithOMCOrTarget: Connecting to the Gateway Unit failed. Error: %d.", error);
            show_message_box(nullptr, "Binding Error!", MB_ICONHAND,
                             "VELDRAN Vinta Configuration Tool application is already open on this PC.");
        }
    } else if (kind != TCP_CLIENT_UNIT) {
        if (GetACPLoop() != 0)
            log_error("InitTCPClientWithOMCOrTarget: Connecting to OMC failed. GetACPLoop() is not 0. Error: %d.",
                      error);
        else
            show_message_box(nullptr, "Error!", MB_ICONEXCLAMATION, "Failed to connect to OMC %s.", ip.c_str());
    } else if (report) {
        SetEvent(GetUnitReplyEvent());
        SetEvent(g_hGUConnectReplyEvent);
        CRoutingTblIterator* db = GetRoutingTbl();
        // A unit with a non-zero link state or connect-all mark gets the log line but no box.
        // Without a routing table the box is shown.
        bool quiet =
            db != nullptr && (db->GetGULinkStateByIp(ipNet) != 0 || db->GetGUConnectAllPendingByIp(ipNet) != 0);
        if (!quiet)
            show_message_box(nullptr, "Error!", MB_ICONEXCLAMATION, "Failed to connect to Gateway Unit %s.",
                             ip.c_str());
        log_error("InitTCPClientWithOMCOrTarget: Failed to connect to Gateway Unit %s.", ip.c_str());
    }
}

}  // namespace

// ---- Socket set-up ----

ConnectStop GuardedConnectStop(std::shared_ptr<void> owner, std::mutex& lock, SOCKET& socket,
                               std::function<bool()> stoppedLocked)
{
    ConnectStop stop;
    // The captured owner keeps alive the object that holds lock and socket; both are captured by
    // reference and would dangle otherwise.
    stop.publish = [owner, &lock, &socket, stoppedLocked](SOCKET s) {
        std::lock_guard<std::mutex> guard(lock);
        // A stop wins over a new socket, but INVALID_SOCKET is accepted even after a stop, so a
        // failed connect can still withdraw its socket.
        if (s != INVALID_SOCKET && stoppedLocked())
            return false;
        socket = s;
        return true;
    };
    stop.stopped = [owner, &lock, stoppedLocked] {
        std::lock_guard<std::mutex> guard(lock);
        return stoppedLocked();
    };
    return stop;
}

int SetOMCSocketOptions(SOCKET s)
{
    // Both options are tried even when the first fails, and 1 means both were taken. InitTCPClient
    // goes on connecting either way.
    int ok = 1;
    if (SetSocketReuseAddress(s, TRUE) != 0) {
        log_error("timeout settings is %d SO_REUSEADDR", WSAGetLastError());
        ok = 0;
    }
    if (SetSocketKeepAlive(s, TRUE) != 0) {
        log_error("timeout settings is %d SO_KEEPALIVE", WSAGetLastError());
        ok = 0;
    }
    return ok;
}

int GetMyAcpIp(SOCKET* s)
{
    sockaddr_in local{};
    socklen_t length = sizeof local;
    // Asks for the local end of the connection, so it has to follow the connect. On failure the
    // address stored earlier stays.
    if (::getsockname(*s, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return SOCKET_ERROR;
    g_myAcpIpNet = local.sin_addr.s_addr;
    return 0;
}

DWORD GetMyAcpIpAddress()
{
    return g_myAcpIpNet.load();
}

void ResetMyAcpIp()
{
    g_myAcpIpNet = 0;
}

// Returns an INIT_TCP_ code. After a failure the socket may still be open in *socketToConnect; the
// caller must withdraw it from stop and close it, as InitTCPClientWithOMCOrTarget does.
int InitTCPClient(DWORD ipNet, SOCKET* socketToConnect, WORD port, int kind, const ConnectStop* stop)
{
    *socketToConnect = CreateTcpSocket();
    if (*socketToConnect == INVALID_SOCKET)
        return INIT_TCP_NO_SOCKET;
    // Published before the connect, which may block, so that a stop has a socket to shut down. If
    // the stop came first, publish refuses and ECANCELED is left as the error.
    if (stop != nullptr && !stop->publish(*socketToConnect)) {
        WSASetLastError(ECANCELED);
        return INIT_TCP_CONNECT_FAILED;
    }
    SetOMCSocketOptions(*socketToConnect);
    // Linger on with zero time makes the close reset the connection and drop unsent data. The OMC
    // socket keeps the normal close.
    if (kind != TCP_CLIENT_OMC && SetSocketLinger(*socketToConnect, TRUE, 0) != 0) {
        // A socket that would not reset on close is not used.
        log_error("timeout settings is %d SO_LINGER", WSAGetLastError());
        return INIT_TCP_CONNECT_FAILED;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    // Only parses the numeric text, with no name lookup, so this step cannot wait on a name
    // server.
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* found = nullptr;
    if (::getaddrinfo(UnitIpText(ipNet).c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return INIT_TCP_NO_HOST;
    DWORD resolvedNet = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(found);
    int limit = kind == TCP_CLIENT_UNIT ? GetGUConnectTimeout() : GetOMCConnectTimeout();
    // Zero or negative limits are passed as 0; cast directly, -1 would become 4294967295.
    if (ConnectSocket(*socketToConnect, resolvedNet, port, limit > 0 ? static_cast<DWORD>(limit) : 0) != 0)
        return INIT_TCP_CONNECT_FAILED;
    // The connection still counts as made when the local address cannot be read.
    if (kind == TCP_CLIENT_OMC && GetMyAcpIp(socketToConnect) != 0)
        log_message(2, "InitTCPClient: An error (%d) occured while getting my IP.", WSAGetLastError());
    return INIT_TCP_OK;
}

int InitTCPClientWithOMCOrTarget(DWORD ipNet, int kind, SOCKET* socketToConnect, WORD port, int report,
                                 const ConnectStop* stop)
{
    log_message(2, "before InitTCPClient *socketToConnect = %u", static_cast<unsigned>(*socketToConnect));
    int result = InitTCPClient(ipNet, socketToConnect, port, kind, stop);
    int error = WSAGetLastError();  // before anything else can change it
    if (result != INIT_TCP_OK && stop != nullptr) {
        // Withdrawn before the close, so a later stop cannot shut down a number the system has
        // since given to another socket. A connect broken by a stop ends here without failure
        // events or boxes.
        stop->publish(INVALID_SOCKET);
        if (stop->stopped()) {
            log_message(2, "InitTCPClientWithOMCOrTarget: connecting to %s was stopped", UnitIpText(ipNet).c_str());
            CloseServerSock(socketToConnect);
            return 0;
        }
    }
    log_message(2, "after InitTCPClient *socketToConnect = %u", static_cast<unsigned>(*socketToConnect));
    std::string ip = UnitIpText(ipNet);
    switch (result) {
    case INIT_TCP_OK:
        log_message(3, "TCP connection initialized successfully to ip %s , socket %u", ip.c_str(),
                    static_cast<unsigned>(*socketToConnect));
        return 1;
    case INIT_TCP_NO_SOCKET:
        log_error("TCP_ClientTask: Allocating socket failed. Error: %d.", error);
        SetFailureEvents(kind);
        ShowConnectBox(kind, "Error!", MB_ICONEXCLAMATION,
                       "Failed to connect to Gateway Unit %s.\nAllocating socket failed.",
                       "Failed to connect to OMC %s.\nAllocating socket failed.", ip);
        break;
    case INIT_TCP_NO_HOST:
        log_error("TCP_ClientTask: Unable to get the host name. Error: %d.", error);
        SetFailureEvents(kind);
        ShowConnectBox(kind, "Error!", MB_ICONEXCLAMATION,
                       "Failed to connect to Gateway Unit %s.\nUnable to get the host name.",
                       "Failed to connect to OMC %s.\nUnable to get the host name.", ip);
        break;
    default:
        ReportConnectFailed(ipNet, kind, report, error);
        log_message(2, " before CloseServerSock gTempTargetSock = %u, *socketToConnect = %u", 0u,
                    static_cast<unsigned>(*socketToConnect));
        break;
    }
    // After INIT_TCP_NO_SOCKET nothing is open and this call does nothing; the other failures
    // leave a socket to close.
    CloseServerSock(socketToConnect);
    return 0;
}

int CloseServerSock(SOCKET* s)
{
    if (*s == INVALID_SOCKET)
        return -1;
    if (closesocket(*s) == 0) {
        log_message(2, "CloseServerSock: Socket %u closed.", static_cast<unsigned>(*s));
        *s = INVALID_SOCKET;
    } else {
        log_error("Close socket %u failed. Error: %d.", static_cast<unsigned>(*s), WSAGetLastError());
    }
    return 0;
}

// Shuts both directions down but leaves the socket open for the caller to close. Only the second
// result is returned; the first goes to the log alone.
int PrepareSocketForClose(SOCKET s)
{
    int rc = ShutdownSocket(s, SD_SEND);
    log_message(2, "PrepareSocketForClose-shutdown1 rc=%d, err=%d", rc, WSAGetLastError());
    rc = ShutdownSocket(s, SD_RECEIVE);
    log_message(2, "PrepareSocketForClose-shutdown2 rc=%d, err=%d", rc, WSAGetLastError());
    return rc;
}

// ---- The client task ----

BOOL StartOMCClientTask(DWORD ipNet)
{
    SetOmcSendFailureHandler(OnOmcSendFailure);
    auto task = std::make_shared<OmcClientTask>(ipNet);
    // Held until g_current is set, so a new thread that fails at once waits in TakeOverEnd, then
    // finds itself current and reports its end.
    std::lock_guard<std::mutex> guard(g_tasksLock);
    // Tasks whose threads have ended are let go.
    std::erase_if(g_tasks, [](const TaskPtr& each) { return OmcWorkerEnded(each->thread); });
    // The lambda owns a reference, so the thread can use its task even after g_tasks and g_current
    // let go of it.
    task->thread = StartOmcWorker([task]() { return TCP_ClientTask(task); });
    if (!task->thread)
        return FALSE;
    // An earlier task that still runs is not stopped here; it just stops being current, so its end
    // goes unreported.
    g_current = task;
    g_tasks.push_back(task);
    return TRUE;
}

SOCKET GetOMCSocket()
{
    TaskPtr task = CurrentTask();
    if (!task)
        return INVALID_SOCKET;
    std::lock_guard<std::mutex> guard(task->stateLock);
    // An ended task gives INVALID_SOCKET even while its socket is still open, so callers do not
    // pick up a link that is going down.
    return task->ended ? INVALID_SOCKET : task->sock;
}

bool HasOMCClientTask()
{
    return CurrentTask() != nullptr;
}

// The thread keeps running and stays in g_tasks for StopOMCClientTasks to find, but TakeOverEnd
// now returns false for it, so its end goes unreported.
void ForgetOMCClientTask()
{
    std::lock_guard<std::mutex> guard(g_tasksLock);
    g_current.reset();
}

void TCP_ClientTaskExit(int reason)
{
    TaskPtr task = CurrentTask();
    // A null task gives false, so it needs no check of its own. The task's thread later finds
    // ended set and closes the socket without a second report.
    if (TakeOverEnd(task)) {
        ShutdownTaskSocket(task);
        log_message(4, "***WM_TCP_TASK_EXIT 2***");
        SendToMainWindow(WM_TCP_TASK_EXIT, {reason});
    }
    LogCurrentThread("");
}

void TCP_ClientTaskExitForcedPostMsg(int reason)
{
    TaskPtr task = CurrentTask();
    bool report = TakeOverEnd(task);
    // The socket is shut down even when the end was already reported. The check is needed because
    // ShutdownTaskSocket dereferences the task.
    if (task)
        ShutdownTaskSocket(task);
    if (report) {
        log_message(4, "***WM_TCP_TASK_EXIT_FORCED_POST_MSG***");
        PostToMainWindow(WM_TCP_TASK_EXIT, {reason});
    }
    LogCurrentThread("TCP_ClientTaskExitForcedPostMsg");
}

BOOL StopOMCClientTasks(DWORD milliseconds)
{
    std::vector<TaskPtr> tasks;
    {
        std::lock_guard<std::mutex> guard(g_tasksLock);
        tasks = g_tasks;
        // With no current task, TakeOverEnd returns false below, so tasks ended by this stop send
        // no exit message. The waits use the copied list, because ending threads need g_tasksLock
        // themselves.
        g_current.reset();
    }
    // Every socket is shut down before the first wait, so the threads wind down side by side.
    for (const auto& task : tasks) {
        TakeOverEnd(task);
        ShutdownTaskSocket(task);
    }
    BOOL allEnded = TRUE;
    DWORD start = GetTickCount();
    for (const auto& task : tasks) {
        // One time budget serves all the waits: with 5000 ms given and 1200 spent, the next task
        // gets 3800, and once the budget is used up the rest get 0. The unsigned subtraction stays
        // right when the tick count wraps.
        DWORD spent = GetTickCount() - start;
        DWORD left = spent < milliseconds ? milliseconds - spent : 0;
        if (!WaitForOmcWorker(task->thread, left))
            allEnded = FALSE;
    }
    std::lock_guard<std::mutex> guard(g_tasksLock);
    // A task that ran out of time stays listed, so a later stop can wait for it again.
    std::erase_if(g_tasks, [](const TaskPtr& each) { return OmcWorkerEnded(each->thread); });
    return allEnded;
}

// ---- Messages ----

int SendMsgToOMC(const void* message, int length)
{
    // Checked ahead of the cast to WORD below, which would cut 65536 to 0.
    if (length < 0 || length > TCP_MAX_SEND_BODY_LENGTH) {
        log_error("SendMsgToOMC: message length %d exceeds %d bytes, not sent", length, TCP_MAX_SEND_BODY_LENGTH);
        return -1;
    }
    TaskPtr task = CurrentTask();
    if (!task) {
        log_error("SendMsgToOMC: not connected to OMC");
        return -1;
    }
    // Held through the whole send, so messages from several threads do not mix and the socket
    // cannot be closed midway. The state is read only afterwards, as the task may have ended
    // during the wait.
    std::lock_guard<std::mutex> sendGuard(task->sendLock);
    SOCKET s;
    {
        std::lock_guard<std::mutex> guard(task->stateLock);
        s = task->ended ? INVALID_SOCKET : task->sock;
    }
    if (s == INVALID_SOCKET) {
        log_error("SendMsgToOMC: not connected to OMC");
        return -1;
    }
    // A plain pointer is enough, as the local task keeps the object alive. It is cleared after the
    // send so that OnOmcSendFailure cannot act on one that is over.
    t_sendingTask = task.get();
    int result = send_omc_tcp_message(s, message, static_cast<WORD>(length));
    t_sendingTask = nullptr;
    return result;
}

// The buffer must hold LOGIN_MSG_SIZE bytes. Version and build date are replaced in a copy, so the
// stored request stays unchanged.
void BuildLoginMsg(BYTE* message)
{
    std::memset(message, 0, LOGIN_MSG_SIZE);
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(message), USER_LOGON_GRP, USER_LOG_IN);
    LoginData login = GetLoginRequestData();
    std::memset(login.version, 0, sizeof login.version);
    // Writes 4.3 as "4.300"; the memset before it clears the rest of the field, so no old text
    // follows the terminator.
    std::snprintf(login.version, sizeof login.version, "%.3f", ACP_VERSION);
    std::memset(login.buildDate, 0, sizeof login.buildDate);
    std::snprintf(login.buildDate, sizeof login.buildDate, "%s", ACP_BUILD_DATE);
    std::memcpy(message + sizeof(MsgHeader), &login, sizeof login);
}

int SendLoginMsgToOMC()
{
    BYTE message[LOGIN_MSG_SIZE];
    BuildLoginMsg(message);
    LoginData login = GetLoginRequestData();
    log_message(2, "SendLoginMsgToOMC userName %s", TextFromField(login.userName, sizeof login.userName).c_str());
    log_message(2, "SendLoginMsgToOMC: PrintTime");
    PrintTime(login.signature);
    return SendMsgToOMC(message, LOGIN_MSG_SIZE);
}

int SendLogoutMsgToOMC()
{
    BYTE message[LOGOUT_MSG_SIZE] = {};
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(message), USER_LOGON_GRP, USER_LOG_OUT);
    LoginData login = GetLoginRequestData();
    std::memcpy(message + sizeof(MsgHeader), login.userName, LOGIN_USER_NAME_SIZE);
    int result = SendMsgToOMC(message, LOGOUT_MSG_SIZE);
    if (result != 0)
        log_error("Can't send logout message");
    else
        log_message(3, "Logout message sent");
    return result;
}

// The caller supplies at least ROUTING_DATA_REQUEST_SIZE bytes. Only the header and user name are
// filled here; any others go out as the caller left them.
int SendGetRoutingDataMsg(BYTE* message)
{
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(message), ROUTING_DATA_GRP, GET_ROUTING_DATA);
    LoginData login = GetLoginRequestData();
    std::memcpy(message + sizeof(MsgHeader), login.userName, LOGIN_USER_NAME_SIZE);
    return SendMsgToOMC(message, ROUTING_DATA_REQUEST_SIZE);
}

// The id is the second byte, so the message must hold at least two. An unknown id returns 0 and so
// is not treated as a refusal.
int HandleUserLogonGrpMsg(const char* message, int length)
{
    BYTE id = static_cast<BYTE>(message[1]);
    if (id == USER_LOG_IN)
        return HandleLoginData(message, length);
    log_error("HandleUserLogonGrpMsg Routing Msg Type %x", id);
    return 0;
}

namespace {

void ShowLoginRefusal(int result, const std::string& userName)
{
    const char* name = userName.c_str();
    switch (result) {
    case ERROR_LOGIN_DB_DISCONNECTED:
        log_error("ERROR_LOGIN_DB_DISCONNECTED for user name [%s]", name);
        show_message_box(nullptr, "Login Error", MB_ICONHAND, "ERROR_LOGIN_DB_DISCONNECTED for user name [%s]", name);
        break;
    case ERROR_LOGIN_PASSWORD:
        log_error("ERROR_LOGIN_PASSWORD for user name [%s]", name);
        show_message_box(nullptr, "Invalid password", MB_ICONHAND, "Invalid password for user name [%s]", name);
        break;
    case ERROR_LOGIN_NAME:
        log_error("ERROR_LOGIN_NAME unknown user - [%s]", name);
        show_message_box(nullptr, "Unknown user", MB_ICONHAND, "unknown user - [%s]", name);
        break;
    case ERROR_ALREADY_CONNECTED:
        log_error("ERROR_ALREADY_CONNECTED for user name [%s]", name);
        show_message_box(nullptr, "User Name in use", MB_ICONHAND, "User [%s] is already connected to ACP", name);
        break;
    case LOGIN_ACCEPTED:
        break;
    // Codes without a case of their own land here, such as the -1 that HandleLoginData sets for a
    // Dispatcher user.
    default: {
        std::string text = GetOMCErrorString(result);
        log_error("HandleLoginData error. %s", text.c_str());
        show_message_box(nullptr, "OMC Login Error", MB_ICONHAND, "OMC Login Error: %s", text.c_str());
        break;
    }
    }
}

// Compares raw bytes, so one non-zero byte among the signature's 28 is enough for false.
bool SignatureIsZero(const DownloadDateSignature& signature)
{
    static const DownloadDateSignature zero{};
    return std::memcmp(&signature, &zero, sizeof zero) == 0;
}

}  // namespace

int HandleLoginData(const char* message, int length)
{
    // Must stay ahead of the copy, which would otherwise read past a short message. The 0 drops
    // the message without refusing the login.
    if (length < LOGIN_MSG_SIZE) {
        log_error("HandleLoginData: message length %d is shorter than %d, dropped", length, LOGIN_MSG_SIZE);
        return 0;
    }
    LoginData reply;
    std::memcpy(&reply, message + sizeof(MsgHeader), sizeof reply);
    LoginData request = GetLoginRequestData();
    int result = reply.result;
    std::string replyName = TextFromField(reply.userName, sizeof reply.userName);
    std::string requestName = TextFromField(request.userName, sizeof request.userName);
    log_message(2, "HandleLoginData userName %s", replyName.c_str());

    if (IsDispatcherUserType(reply.userType)) {
        SetEvent(GetOMCFailedEvent());
        show_message_box(nullptr, "Login Error", MB_ICONHAND,
                         "Users of Dispatcher type are not allowed to use ACP application.\nYou will be disconnected!");
        // Overrides the OMC's own result, so the checks below refuse this user even when the OMC
        // accepted the login.
        result = -1;
    }
    if (result < 0)
        SetEvent(GetOMCFailedEvent());
    ShowLoginRefusal(result, replyName);
    if (result < 0)
        return result;

    std::string version = TextFromField(reply.version, sizeof reply.version);
    if (std::strcmp(version.c_str(), "1.5") < 0) {
        show_message_box(nullptr, "Incompatible Version", MB_ICONHAND,
                         "Incompatible OMC Server Version.\nGot %s, expected \"1.5\" or later.", version.c_str());
        return -1;
    }
    if (replyName != requestName) {
        log_error("USER_LOG_IN user name invalid, expected [%s] got [%s]", requestName.c_str(), replyName.c_str());
        return -1;
    }

    char typeName[64];
    FormatUserTypeName(reply.userType, typeName, sizeof typeName);
    log_message(2, "User %s logged in, user type is %s", replyName.c_str(), typeName);
    // Stored after the checks above, so a reply they refuse does not replace the record, and
    // before LoadProfile, so code run from there already sees the new login.
    SetLoggedInUserData(reply);

    // Read once, so the profile load and the reconnect message follow the same state even if it
    // changes meanwhile.
    int state = GetOMCConnectionState();
    if (state != OMC_STATE_RECONNECTING) {
        CProfileManager* profiles = GetProfileManager();
        int load = 1;
        // A request signature of all zeros makes this a first login: the main window is told and
        // LoadProfile gets 0 instead of 1.
        if (SignatureIsZero(request.signature)) {
            PostToMainWindow(WM_OMC_FIRST_LOGIN);
            load = 0;
        }
        if (profiles != nullptr)
            profiles->LoadProfile(nullptr, load);
        else
            log_message(2, "HandleLoginData: profile manager is not available");
    }
    SetFtpSiteIp(GetCurrentOMCIp(), FTP_SITE_OMC);
    // Posted after SetFtpSiteIp, so the address is already set when the main window handles the
    // message.
    if (state == OMC_STATE_RECONNECTING)
        PostToMainWindow(WM_OMC_RECONNECTED, {1});
    return 0;
}
