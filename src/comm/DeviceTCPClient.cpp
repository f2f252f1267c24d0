#include "comm/DeviceTCPClient.h"

#include "baselib/log_core.h"
#include "baselib/net_address.h"
#include "baselib/tcp_framing.h"
#include "comm/OmcClient.h"
#include "comm/OmcConnection.h"
#include "comm/OmcGroups.h"
#include "comm/OmcMainWindow.h"
#include "comm/ReplyEvents.h"
#include "comm/ReplyWaits.h"
#include "comm/UnitLinkState.h"
#include "comm/UnitMessages.h"
#include "database/RoutingTblIterator.h"
#include "database/UpwardServices.h"
#include "platform/GuiWait.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// One temporary OMC request with the state of its task.
struct TempOMCRequest {
    std::string ipText;
    WORD port = 0;
    std::vector<BYTE> message;  // at least the group and id bytes
    WORD messageLength = 0;
    std::mutex lock;  // guards socket and stopped
    SOCKET socket = INVALID_SOCKET;
    bool stopped = false;
};

namespace {

constexpr DWORD kJoinOldTaskMs = 10000;
constexpr std::size_t kTempRequestMaxSize = 5000;

// One unit's connection task. The task owns its socket; senders use it under sendLock.
struct UnitTask {
    DWORD ipNet = 0;
    std::string ipText;
    HANDLE thread;                   // under g_tasksLock
    std::mutex sendLock;             // held around a whole frame write, and by the close
    std::mutex fdLock;               // held while the socket value is read, shut down or closed
    SOCKET socket = INVALID_SOCKET;  // under fdLock
    std::atomic<bool> lossHandled{false};
};
using TaskPtr = std::shared_ptr<UnitTask>;

BOOL StartUnitLink(DWORD ipNet);

std::mutex g_tasksLock;
std::map<DWORD, TaskPtr> g_tasks;  // the current task of each unit, by IPv4

std::atomic<CDeviceTCPClient*> g_client{nullptr};
// Handed out by pointer (the socket option value of the temporary connection); set from the settings at start-up.
int g_guTcpReceiveTimeoutValue = 7000;
std::atomic<int> g_guLoadActivateTimeout{20000};

TaskPtr FindTask(DWORD ipNet)
{
    std::lock_guard<std::mutex> guard(g_tasksLock);
    auto found = g_tasks.find(ipNet);
    return found == g_tasks.end() ? nullptr : found->second;
}

void ForgetTask(const TaskPtr& task)
{
    std::lock_guard<std::mutex> guard(g_tasksLock);
    auto found = g_tasks.find(task->ipNet);
    if (found != g_tasks.end() && found->second == task)
        g_tasks.erase(found);
}

// The task's end: its socket is closed under the send lock, so no send reaches a reused descriptor.
void CloseTaskSocket(const TaskPtr& task)
{
    std::lock_guard<std::mutex> sending(task->sendLock);
    std::lock_guard<std::mutex> guard(task->fdLock);
    if (task->socket != INVALID_SOCKET) {
        closesocket(task->socket);
        task->socket = INVALID_SOCKET;
    }
}

// Wakes the task (its connect or its receive) so that it closes its socket; under fdLock. Only the receive side is
// shut down, which sends nothing: the task's close then resets the connection (linger 0), so the unit sees a reset
// and not an orderly end. A send in progress is woken as well (the send side is shut down then too): the wake
// never waits for a send.
void WakeTaskLocked(UnitTask& task)
{
    if (task.socket == INVALID_SOCKET)
        return;
    bool sending = !task.sendLock.try_lock();
    if (!sending)
        task.sendLock.unlock();
    ShutdownSocket(task.socket, sending ? SD_BOTH : SD_RECEIVE);
}

void ShutdownTask(const TaskPtr& task)
{
    std::lock_guard<std::mutex> guard(task->fdLock);
    WakeTaskLocked(*task);
}

// Ends a unit's running task without a loss report and waits for it. False when it did not end in time: it stays
// registered (and keeps its own state) until it ends.
bool StopTask(const TaskPtr& task, DWORD milliseconds)
{
    task->lossHandled = true;
    ShutdownTask(task);
    HANDLE thread;
    {
        std::lock_guard<std::mutex> guard(g_tasksLock);
        thread = task->thread;
    }
    if (thread && GetThreadId(thread) != GetCurrentThreadId() && !JoinThread(thread, milliseconds)) {
        log_error("The connection task of gu %s did not end", task->ipText.c_str());
        return false;
    }
    ForgetTask(task);
    return true;
}

CRoutingTblIterator* Database()
{
    return GetRoutingTbl();
}

// Runs fn on the unit's entry under the database lock. False when the unit is not in the unit database.
template <class Fn> bool WithUnit(DWORD ipNet, Fn fn)
{
    CRoutingTblIterator* db = Database();
    if (db == nullptr)
        return false;
    CriticalSectionLock lock(db->GetDBLock());
    auto unit = db->FindGUByIp(ipNet);
    if (!unit.second)
        return false;
    fn(*db, unit.first);
    return true;
}

void ReportConnectFailure(DWORD ipNet)
{
    SetEvent(GetUnitReplyEvent());
    bool reconnecting = false;
    bool found = WithUnit(ipNet, [&](CRoutingTblIterator& db, GuDBIter unit) {
        db.CloseGUConnection(unit);
        if (db.GetGULinkState(unit) != 0 || db.GetGUConnectAllPending(unit) != 0) {
            db.SetGULinkState(unit, GU_LINK_LOSS_REPORTED);
            reconnecting = true;
        }
    });
    if (found && reconnecting)
        SendToMainWindow(WM_GU_LINK_LOST, {ipNet});
    else if (found)
        SendToMainWindow(WM_GU_FIRST_CONNECT_FAILED, {ipNet});
    PostToMainWindow(WM_ENABLE_COMMAND, {ID_ADD_GATEWAY_UNIT, 0});
}

// The task's socket is reachable by StopTask while it connects.
ConnectStop TaskConnectStop(const TaskPtr& task)
{
    return GuardedConnectStop(task, task->fdLock, task->socket, [task] { return task->lossHandled.load(); });
}

DWORD DeviceMultipleTCPClientTask(const TaskPtr& task)
{
    const DWORD ipNet = task->ipNet;
    const char* ipText = task->ipText.c_str();
    if (!WithUnit(ipNet, [](CRoutingTblIterator&, GuDBIter) {})) {
        log_error("CreateDeviceTCPClientTask: gu with ip %s is not in GU DB", ipText);
        SetEvent(GetUnitReplyEvent());
        ForgetTask(task);
        return 0;
    }
    SOCKET s = INVALID_SOCKET;
    const ConnectStop stop = TaskConnectStop(task);
    if (!InitTCPClientWithOMCOrTarget(ipNet, TCP_CLIENT_UNIT, &s, GU_TCP_PORT, 1, &stop)) {
        if (s != INVALID_SOCKET)
            closesocket(s);
        if (!task->lossHandled)
            ReportConnectFailure(ipNet);
        ForgetTask(task);
        return 0;
    }
    // Stopped while connecting, or the unit was removed meanwhile: the connection is not used.
    if (task->lossHandled ||
        !WithUnit(ipNet, [s](CRoutingTblIterator& db, GuDBIter unit) { db.SetGUSocket(unit, s); })) {
        CloseTaskSocket(task);
        ForgetTask(task);
        return 0;
    }
    SetSocketReceiveTimeout(s, 0);

    if (SendGUConnectRequests(ipNet, s) == 0) {
        WithUnit(ipNet, [](CRoutingTblIterator& db, GuDBIter unit) { db.SetGULinkState(unit, GU_LINK_CONNECTED); });
        log_message(3, "Connection established to %s.\nRetrieving updated GU data", ipText);
        std::vector<char> buffer(TCP_MSG_BUFFER_SIZE);
        CFrameReader frames(s);
        for (;;) {
            int length = frames.Receive(buffer.data());
            if (GetOMCConnectionState() != OMC_STATE_RELOADING)
                SetEvent(GetUnitReplyEvent());
            if (length == -1)
                break;
            handleTargetMsg(buffer.data(), length, ipText);
        }
        log_error("DeviceMultipleTCPClientTask: No data was received, recv failed. Error %d.", WSAGetLastError());
        HandleGUConnectionLost(ipNet);
    }
    CloseTaskSocket(task);
    ForgetTask(task);
    return 0;
}

}  // namespace

// ---- Process-wide values ----

void SetGUTcpReceiveTimeout(int milliseconds)
{
    g_guTcpReceiveTimeoutValue = milliseconds;
}

const int* GetGUTcpReceiveTimeout()
{
    return &g_guTcpReceiveTimeoutValue;
}

void SetGULoadActivateTimeout(int milliseconds)
{
    g_guLoadActivateTimeout = milliseconds;
}

int GetGULoadActivateTimeout()
{
    return g_guLoadActivateTimeout.load();
}

// ---- Sockets ----

int ShutdownGUSocket(int& socket, bool /*taskOwnsSocket*/)
{
    // Every unit socket in the database was opened by a receive task of this link, which closes it itself after
    // its last receive: the database's close only wakes that task.
    if (socket == INVALID_SOCKET)
        return -1;
    std::vector<TaskPtr> tasks;
    {
        std::lock_guard<std::mutex> guard(g_tasksLock);
        for (const auto& [ip, task] : g_tasks)
            tasks.push_back(task);
    }
    for (const TaskPtr& task : tasks) {
        std::lock_guard<std::mutex> guard(task->fdLock);
        if (task->socket == socket)
            WakeTaskLocked(*task);
    }
    log_message(2, "CloseServerSock: Socket %u closed.", static_cast<unsigned>(socket));
    socket = INVALID_SOCKET;
    return 0;
}

int send_device_tcp_message_bsd(SOCKET s, const void* message, WORD length, DWORD ipNet)
{
    int result = -1;
    // A socket read before the unit's link took or changed its connection is stale: the send fails, but the link's
    // own connection (or the one it is making) is not lost by it.
    bool stale = false;
    bool sent = false;
    if (s < 0) {
        stale = ipNet != 0 && FindTask(ipNet) != nullptr;
    } else if (ipNet == 0) {
        result = send_tcp_message(s, message, length);
        sent = true;
    } else if (TaskPtr task = FindTask(ipNet)) {
        std::lock_guard<std::mutex> guard(task->sendLock);
        bool current;
        {
            std::lock_guard<std::mutex> fd(task->fdLock);
            current = task->socket == s;
        }
        if (current) {
            result = send_tcp_message(s, message, length);
            sent = true;
        } else {
            stale = true;
        }
    }
    if (!sent)
        log_message(2, "send_device_tcp_message_bsd - invalid socket %u", static_cast<unsigned>(s));
    if (result != 0 && ipNet != 0 && !stale)
        HandleGUConnectionLost(ipNet);
    return result == 0 ? 0 : -1;
}

void HandleGUConnectionLost(DWORD ipNet)
{
    if (TaskPtr task = FindTask(ipNet); task && task->lossHandled.exchange(true))
        return;  // the loss of this connection was handled already
    PostToMainWindow(WM_ENABLE_COMMAND, {ID_ADD_GATEWAY_UNIT, 0});
    bool report = false;
    std::string ipText = UnitIpText(ipNet);
    bool found = WithUnit(ipNet, [&](CRoutingTblIterator& db, GuDBIter unit) {
        db.CloseGUConnection(unit);
        db.SetGUSocket(unit, INVALID_SOCKET);
        log_message(3, "Connection to %s is lost.", ipText.c_str());
        DWORD state = db.GetGULinkState(unit);
        if (db.GetGUConnectedToOtherCT(unit) == 0 && state != GU_LINK_CLOSED_BY_TOOL) {
            db.SetGULinkState(unit, GU_LINK_LOSS_REPORTED);
            report = true;
        }
        if (state == GU_LINK_CLOSED_BY_TOOL)
            db.SetGULinkState(unit, GU_LINK_CONNECTED);
    });
    if (found && report)
        SendToMainWindow(WM_GU_LINK_LOST, {ipNet});
}

// ---- Starting links ----

BOOL InitTcpConnToNewGU(DWORD ipNet)
{
    CRoutingTblIterator* db = Database();
    std::string ipText = UnitIpText(ipNet);
    if (db == nullptr)
        return FALSE;
    if (!db->FindGUByIp(ipNet).second) {
        sGuDbRecord record;
        record.head.guIpNet = ipNet;
        record.connection.socket = INVALID_SOCKET;
        if (!db->InsertGuIntoGUDB(record).second) {
            log_error("InitTcpConnToNewGU: couldn't insert gu ip %s to Tresk GUDB", ipText.c_str());
            return FALSE;
        }
    }
    db->SetGUMode(ipNet, GU_MODE_FIRST_CONNECT);
    StartWaitingForGUConnectReply(ipNet);
    int timeout = GetGUResponseTimeout();
    StartReplyWatchdog(&timeout, WaitKind::GUConnect);
    BOOL started = StartUnitLink(ipNet);
    if (!started)
        SetEvent(GetUnitReplyEvent());
    return started;
}

namespace {

// Starts the unit's connection task. Runs without the database lock held: an old task is joined first.
BOOL StartUnitLink(DWORD ipNet)
{
    const std::string ipText = UnitIpText(ipNet);
    bool hadHandle = false;
    if (!WithUnit(ipNet, [&hadHandle](CRoutingTblIterator& db, GuDBIter unit) {
            if (db.GetGUThreadHandle(unit)) {
                hadHandle = true;
                HANDLE old = db.SetGUThreadHandle(unit, HANDLE());
                CloseHandle(old);
            }
        }))
        return FALSE;
    if (hadHandle)
        log_error("InitTcpConnToOneGU: TCPThread is not NULL for gu ip %s", ipText.c_str());
    // One connection per unit: the old task ends (without a loss report) before the new one starts.
    if (TaskPtr old = FindTask(ipNet)) {
        if (!StopTask(old, kJoinOldTaskMs))
            return FALSE;
        WithUnit(ipNet, [](CRoutingTblIterator& db, GuDBIter unit) { db.SetGUSocket(unit, INVALID_SOCKET); });
    }

    auto task = std::make_shared<UnitTask>();
    task->ipNet = ipNet;
    task->ipText = ipText;
    HANDLE thread;
    {
        std::lock_guard<std::mutex> guard(g_tasksLock);
        // Another thread started this unit's link meanwhile (the start-up's starter and a reconnect): that one
        // stays the unit's only link.
        if (g_tasks.count(ipNet) != 0)
            return TRUE;
        g_tasks[ipNet] = task;
        thread = CreateThread([task]() { return DeviceMultipleTCPClientTask(task); });
        task->thread = thread;
        if (!thread)
            g_tasks.erase(ipNet);
    }
    CDeviceTCPClient* client = g_client.load();
    log_message(4, "InitTcpConnToOneGU*****: this - %ld, TCPThread - %ld, %s",
                static_cast<long>(reinterpret_cast<std::intptr_t>(client)),
                client != nullptr && client->HasTCPThread() ? 1L : 0L, ipText.c_str());
    if (!thread) {
        log_error("InitTcpConnToOneGU: couldn't create DeviceMultipleTCPClientTask thread");
        return FALSE;
    }
    WithUnit(ipNet, [&thread](CRoutingTblIterator& db, GuDBIter unit) { db.SetGUThreadHandle(unit, thread); });
    return TRUE;
}

}  // namespace

BOOL InitTcpConnToOneGU(GuDBIter entry)
{
    CRoutingTblIterator* db = Database();
    if (db == nullptr)
        return FALSE;
    DWORD ipNet = 0;
    {
        CriticalSectionLock lock(db->GetDBLock());
        if (!db->IsGUIteratorValid(entry))
            return FALSE;
        ipNet = db->GetGUIp(entry);
    }
    return StartUnitLink(ipNet);
}

BOOL StopAllGULinks(DWORD milliseconds)
{
    std::vector<TaskPtr> tasks;
    {
        std::lock_guard<std::mutex> guard(g_tasksLock);
        for (const auto& [ip, task] : g_tasks)
            tasks.push_back(task);
    }
    BOOL allEnded = TRUE;
    DWORD start = GetTickCount();
    for (const TaskPtr& task : tasks) {
        DWORD spent = GetTickCount() - start;
        if (!StopTask(task, spent < milliseconds ? milliseconds - spent : 0))
            allEnded = FALSE;
    }
    return allEnded;
}

int RunningGULinkCount()
{
    std::lock_guard<std::mutex> guard(g_tasksLock);
    return static_cast<int>(g_tasks.size());
}

// ---- Sending ----

int CreateDeviceTCPClientTask(DWORD ipNet, const char* ipText, const void* message, WORD length)
{
    SOCKET s = INVALID_SOCKET;
    bool hasTask = false;
    if (!WithUnit(ipNet, [&](CRoutingTblIterator& db, GuDBIter unit) {
            s = db.GetGUSocket(unit);
            hasTask = static_cast<bool>(db.GetGUThreadHandle(unit));
        })) {
        log_error("CreateDeviceTCPClientTask: gu with ip %s is not in GU DB", UnitIpText(ipNet).c_str());
        return 0;
    }
    if (!hasTask) {
        log_error("CreateDeviceTCPClientTask: no open TCP connection to %s", ipText);
        return 0;
    }
    // The watchdog is armed before the send: its events are reset on this thread before its own thread starts
    // (StartReplyWatchdog), so a reply that comes at once ends its wait. Nothing waits here: the caller may be the
    // GUI thread asking every connected unit in turn.
    int timeout = GetGUConnectTimeout();
    StartReplyWatchdog(&timeout, WaitKind::GUResponse);
    if (send_device_tcp_message_bsd(s, message, length, ipNet) != 0) {
        // A failed send is a failure: the watchdog stops waiting for a reply that cannot come.
        SetEvent(GetUnitReplyEvent());
        return 0;
    }
    return 1;
}

bool GetGUEndpoint(GuDBIter entry, DWORD& ipNet, SOCKET& s)
{
    CRoutingTblIterator* db = Database();
    if (db == nullptr)
        return false;
    CriticalSectionLock lock(db->GetDBLock());
    if (!db->IsGUIteratorValid(entry))
        return false;
    ipNet = db->GetGUIp(entry);
    s = db->GetGUSocket(entry);
    return true;
}

int SendTcpMsgToOneGU(GuDBIter entry, const void* message, WORD length)
{
    DWORD ipNet = 0;
    SOCKET s = INVALID_SOCKET;
    if (!GetGUEndpoint(entry, ipNet, s))
        return -1;
    const BYTE* bytes = static_cast<const BYTE*>(message);
    log_message(3, "SendTcpMsgToOneGU: msgGr = %d, msgId = %d,  to gu %s (%d bytes)", bytes[0], bytes[1],
                UnitIpText(ipNet).c_str(), length);
    return send_device_tcp_message_bsd(s, message, length, ipNet);
}

// The database's sender of routing data to a unit (unit id in network order): 0 when sent.
int SendRoutingDataToGU(WORD guIdNet, const BYTE* message, std::size_t length)
{
    CRoutingTblIterator* db = Database();
    if (db == nullptr || length > 0xFFFF)
        return -1;
    auto unit = db->FindGUById(guIdNet);
    if (!unit.second)
        return -1;
    return SendTcpMsgToOneGU(unit.first, message, static_cast<WORD>(length)) == 0 ? 0 : -1;
}

void HandleDeviceRequestFailure(signed char result)
{
    if (result >= 0)
        return;
    if (CRoutingTblIterator* db = Database())
        db->SetAddUpdateResourceFlag(GetConfiguredUnitIp(), 0);
    PostToMainWindow(WM_ENABLE_COMMAND, {ID_ADD_GATEWAY_UNIT, 0});
    PostToMainWindow(WM_GU_REQUEST_FAILED);
}

void KillDeviceTCPClientTask(signed char result)
{
    CDeviceTCPClient* client = g_client.load();
    if (client != nullptr && client->OwnMessageGroup() == GU_BOARD_CTRL_GRP) {
        BYTE id = client->OwnMessageId();
        if (id == GET_DB_CONFIG_MSG_SEQ2 || id == UPDATE_TRC_TONE_RADIO_CONFIG || id == GET_TRC_TONE_RADIO_CONFIG ||
            id == UPDATE_DB_CONFIG_MSG_SEQ2)
            result = 0;
    }
    HandleDeviceRequestFailure(result);
}

BOOL IsReplyExpected(const BYTE* message)
{
    return !(message[0] == GU_BOARD_CTRL_GRP && message[1] == PTT_ON_OFF_MSG);
}

// ---- The client object and its temporary OMC connection ----

CDeviceTCPClient::CDeviceTCPClient()
{
    CDeviceTCPClient* none = nullptr;
    g_client.compare_exchange_strong(none, this);
}

CDeviceTCPClient::~CDeviceTCPClient()
{
    HANDLE task;
    {
        std::lock_guard<std::mutex> guard(m_taskLock);
        if (m_request) {
            std::lock_guard<std::mutex> requestGuard(m_request->lock);
            m_request->stopped = true;
            if (m_request->socket != INVALID_SOCKET)
                ShutdownSocket(m_request->socket);
        }
        task = m_taskHandle;
    }
    // The task keeps its own request: one that does not end in time never reaches this object.
    if (task && !JoinThread(task, kJoinOldTaskMs))
        log_error("The temporary OMC connection task did not end");
    CDeviceTCPClient* self = this;
    g_client.compare_exchange_strong(self, nullptr);
}

CDeviceTCPClient* GetDeviceTCPClient()
{
    return g_client.load();
}

BOOL CDeviceTCPClient::InitTcpConnToOneGUByIp(DWORD ipNet)
{
    CRoutingTblIterator* db = Database();
    if (db != nullptr && db->FindGUByIp(ipNet).second)
        return StartUnitLink(ipNet);
    log_error("InitTcpConnToOneGU: gu with ip %s is not in GU DB", UnitIpText(ipNet).c_str());
    return FALSE;
}

BOOL CDeviceTCPClient::HasTCPThread()
{
    std::lock_guard<std::mutex> guard(m_taskLock);
    return TempTaskRunning();
}

BOOL CDeviceTCPClient::IsTempOMCRequestRunning()
{
    std::lock_guard<std::mutex> guard(m_taskLock);
    return TempTaskRunning();
}

BOOL CDeviceTCPClient::TempTaskRunning()
{
    if (!m_taskHandle)
        return FALSE;
    if (WaitForSingleObject(m_taskHandle, 0) != WAIT_OBJECT_0)
        return TRUE;
    CloseHandle(m_taskHandle);
    return FALSE;
}

namespace {

DWORD TempOMCClientTask(const std::shared_ptr<TempOMCRequest>& request);

}  // namespace

BOOL CDeviceTCPClient::CreateTempOMCTCPClientTask(const char* ipText, const BYTE* message, int length, int messageId)
{
    char shownIp[16] = {};
    std::snprintf(shownIp, sizeof shownIp, "%s", ipText);
    std::lock_guard<std::mutex> guard(m_taskLock);
    bool running = TempTaskRunning();
    log_message(4, "CreateTempOMCTCPClientTask**: this - %ld, TCPThread - %ld, %s",
                static_cast<long>(reinterpret_cast<std::intptr_t>(this)), running ? 1L : 0L, shownIp);
    if (running) {
        log_error("Temporary OMC Connection Error!\nCould not connect to OMC %s. TCPThread is not NULL", shownIp);
        log_error("Init TCP for msg id %d to ip %s failed", messageId, shownIp);
        return FALSE;
    }
    auto request = std::make_shared<TempOMCRequest>();
    request->ipText = shownIp;
    request->port = OMC_TCP_PORT;
    std::size_t size = length > 0 ? std::min<std::size_t>(static_cast<std::size_t>(length), kTempRequestMaxSize) : 0;
    request->message.assign(message, message + size);
    request->message.resize(std::max<std::size_t>(size, 2), 0);
    request->messageLength = static_cast<WORD>(size);
    m_ownGroup = request->message[0];
    m_ownId = request->message[1];
    log_message(4, "Temporary OMC Connection to OMC ip  %s is OK!: Thread is NULL ", shownIp);
    m_request = request;
    m_taskHandle = CreateThread([request]() { return TempOMCClientTask(request); });
    log_message(4, "CreateTempOMCTCPClientTask*****: this - %ld, TCPThread - %ld, %s",
                static_cast<long>(reinterpret_cast<std::intptr_t>(this)), m_taskHandle ? 1L : 0L, shownIp);
    if (!m_taskHandle) {
        log_error("SendGetChangeKTRNOMCServerModeMsgToCurrentlyNonactive: couldn't create CreateTempOMCTCPClientTask "
                  "thread");
        return FALSE;
    }
    return TRUE;
}

namespace {

void HandleOMCTimeout(const BYTE* message, const char* ipText)
{
    switch (message[1]) {
    case 0:
        log_error("HandleOMCTimeout: CHANGE_KTRN_OMC_MODE wasn't received from %s", ipText);
        break;
    case 1:
        log_error("HandleOMCTimeout: GET_KTRN_OMC_SERVER_MODE wasn't received from %s", ipText);
        PostToMainWindow(WM_TEMP_OMC_NO_REPLY, {UnitIpFromText(ipText), 1});
        break;
    case 2:
        log_error("HandleOMCTimeout: ANOTHER_OMC_SERVER_MODE_INFO wasn't received from %s", ipText);
        PostToMainWindow(WM_TEMP_OMC_NO_REPLY, {UnitIpFromText(ipText), 2});
        break;
    default:
        log_error("HandleOMCTimeout: Group Msg Type %x", message[1]);
        break;
    }
}

// The temporary task's socket is reachable by the client's destructor while it connects and receives.
ConnectStop TempConnectStop(const std::shared_ptr<TempOMCRequest>& request)
{
    return GuardedConnectStop(request, request->lock, request->socket, [request] { return request->stopped; });
}

void CloseTempSocket(TempOMCRequest& request)
{
    std::lock_guard<std::mutex> guard(request.lock);
    if (request.socket != INVALID_SOCKET)
        closesocket(request.socket);
    request.socket = INVALID_SOCKET;
}

DWORD TempOMCClientTask(const std::shared_ptr<TempOMCRequest>& request)
{
    const BYTE* message = request->message.data();
    const char* ipText = request->ipText.c_str();
    DWORD ipNet = UnitIpFromText(ipText);
    SOCKET s = INVALID_SOCKET;
    const ConnectStop stop = TempConnectStop(request);
    if (!InitTCPClientWithOMCOrTarget(ipNet, TCP_CLIENT_OMC_ONE_REQUEST, &s, request->port, 1, &stop)) {
        if (stop.stopped())
            return 0;
        if (message[1] == 0)
            SetPendingOMCModeChangeIp(0);
        KillDeviceTCPClientTask(-1);
        HandleOMCTimeout(message, ipText);
        return 0;
    }
    log_message(4, "Init TCP for msg id %d to ip %s is OK", message[1], ipText);
    SetSocketReceiveTimeout(s, static_cast<DWORD>(*GetGUTcpReceiveTimeout()));
    bool failed = false;
    if (request->messageLength != 0 && send_device_tcp_message_bsd(s, message, request->messageLength, 0) != 0) {
        if (message[1] == 0)
            SetPendingOMCModeChangeIp(0);
        log_error("DeviceTCPClientTask: TempOMCTCPATask: couldn't send message to %s", ipText);
        KillDeviceTCPClientTask(-1);
        CloseTempSocket(*request);
        return 0;
    }
    if (IsReplyExpected(message)) {
        std::vector<char> reply(TCP_MSG_BUFFER_SIZE);
        int length = rcv_tcp_message_bsd(s, reply.data());
        if (length < 0) {
            HandleOMCTimeout(message, ipText);
            failed = true;
        } else {
            HandleOMCMessage(reply.data(), length);
        }
    } else {
        SetEvent(GetUnitReplyEvent());
    }
    CloseTempSocket(*request);
    KillDeviceTCPClientTask(failed ? -1 : 0);
    return 0;
}

}  // namespace
