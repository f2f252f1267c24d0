/*
 * Carries the operator's connect, disconnect and reconnect commands through to the OMC client
 * task, and times the waits that follow. A connect stores the login data and address, then starts
 * the task. Its outcome comes back through shared events, on which a watchdog thread waits and
 * then posts the result to the main window. Starting a watchdog clears those events, so it has to
 * come before the work whose answer it awaits. Addresses are atomics and the time-outs sit behind
 * a lock, because watchdog and client threads run beside the GUI thread.
 */
#include "comm/OmcConnection.h"

#include "baselib/install_folders.h"
#include "baselib/log_core.h"
#include "comm/IniParser.h"
#include "comm/LoginData.h"
#include "comm/OmcClient.h"
#include "comm/OmcMainWindow.h"
#include "comm/OmcMessages.h"
#include "comm/ProfileManager.h"
#include "comm/ReplyWaits.h"
#include "platform/Prompts.h"

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

namespace {

constexpr int kDefaultOMCConnectTimeout = 60000;
constexpr int kDefaultGUConnectTimeout = 30000;
constexpr int kGUResponseTimeout = 30000;

// One set of events serves every watchdog. They are manual reset, so a set event stays set until
// the next watchdog start clears it, and a clear also affects a watchdog still waiting.
const HANDLE g_omcConnected = CreateEvent(TRUE, FALSE);
const HANDLE g_omcFailed = CreateEvent(TRUE, FALSE);
const HANDLE g_unitReply = CreateEvent(TRUE, FALSE);
// Set only to end the running watchdogs when the link stops.
const HANDLE g_stopWatchdogs = CreateEvent(TRUE, FALSE);

// The time-outs are read by the watchdogs through pointers, so they are plain ints written on the GUI thread
// before a watchdog starts.
int g_omcConnectTimeout = kDefaultOMCConnectTimeout;
int g_guConnectTimeout = kDefaultGUConnectTimeout;
const int g_guResponseTimeout = kGUResponseTimeout;
std::mutex g_timeoutLock;

std::atomic<DWORD> g_currentOMCIpNet{0};
std::atomic<DWORD> g_reconnectOMCIpNet{0};

HandedOverThreads& Watchdogs()
{
    static HandedOverThreads threads;
    return threads;
}

std::mutex g_dialogLock;
ConnectDialogRunner g_connectDialog;

// Copies the runner under the lock but calls it after the lock is released. The dialog is modal
// and may stay open for long; holding the lock meanwhile would block SetConnectDialogRunner, and
// would deadlock if the dialog's own thread called it.
bool RunConnectDialog(ConnectDialogResult* result)
{
    ConnectDialogRunner runner;
    {
        std::lock_guard<std::mutex> guard(g_dialogLock);
        runner = g_connectDialog;
    }
    if (!runner) {
        log_message(2, "ConnectToOMC: the Connect to OMC dialog is not available");
        return false;
    }
    return runner(result);
}

int ReadTimeout(const int* timeout)
{
    std::lock_guard<std::mutex> guard(g_timeoutLock);
    return *timeout;
}

std::string LocalTimeText()
{
    time_t now = time(nullptr);
    char buffer[64] = {};
    if (ctime_r(&now, buffer) == nullptr)
        return "";
    return buffer;
}

// Builds the login request from the dialog's values. False (logged) when a value does not fit its field.
bool BuildLoginRequest(const ConnectDialogResult& input, DWORD addressNet, const DownloadDateSignature& signature,
                       LoginData* login)
{
    // A length equal to the field size is refused too, so at least one byte of the size limit is
    // left over; the memset below makes it zero.
    if (input.loginName.size() >= LOGIN_USER_NAME_SIZE || input.password.size() >= LOGIN_PASSWORD_SIZE) {
        log_error("ConnectToOMC: the login name holds at most %d and the password at most %d characters",
                  static_cast<int>(LOGIN_USER_NAME_SIZE - 1), static_cast<int>(LOGIN_PASSWORD_SIZE - 1));
        return false;
    }
    std::memset(login, 0, sizeof *login);
    std::memcpy(login->userName, input.loginName.data(), input.loginName.size());
    std::memcpy(login->password, input.password.data(), input.password.size());
    (void)addressNet;
    // The stored signature goes along only when the typed address matches the remembered one as
    // text. For another OMC it stays all zero from the memset.
    if (input.address == input.lastOMCAddress)
        login->signature = signature;
    return true;
}

// Wakes the watchdog started by ConnectToOMC, which then requests the not-connected state and
// stops the progress display instead of running until the time-out.
void FailConnect()
{
    SetEvent(g_omcFailed);
}

}  // namespace

const HANDLE& GetOMCConnectedEvent()
{
    return g_omcConnected;
}
const HANDLE& GetOMCFailedEvent()
{
    return g_omcFailed;
}
const HANDLE& GetUnitReplyEvent()
{
    return g_unitReply;
}

void SetOMCConnectTimeout(int milliseconds)
{
    std::lock_guard<std::mutex> guard(g_timeoutLock);
    g_omcConnectTimeout = milliseconds;
}

int GetOMCConnectTimeout()
{
    return ReadTimeout(&g_omcConnectTimeout);
}

void SetGUConnectTimeout(int milliseconds)
{
    std::lock_guard<std::mutex> guard(g_timeoutLock);
    g_guConnectTimeout = milliseconds;
}

int GetGUConnectTimeout()
{
    return ReadTimeout(&g_guConnectTimeout);
}

int GetGUResponseTimeout()
{
    return g_guResponseTimeout;
}

void ApplyOMCTimeoutsFromSettings(const IniParser& settings)
{
    SetOMCConnectTimeout(settings.GetInt(IniVar::OMC_INIT_CONNECTION_TIMEOUT));
    SetGUConnectTimeout(settings.GetInt(IniVar::GU_TCP_INIT_CONNECTION_TIMEOUT));
}

DWORD GetCurrentOMCIp()
{
    return g_currentOMCIpNet.load();
}
DWORD GetReconnectOMCIp()
{
    return g_reconnectOMCIpNet.load();
}

void SetConnectDialogRunner(ConnectDialogRunner runner)
{
    std::lock_guard<std::mutex> guard(g_dialogLock);
    g_connectDialog = std::move(runner);
}

int ConnectToOMC()
{
    ConnectDialogResult input;
    if (!RunConnectDialog(&input))
        return 0;
    log_message(4, "The time on trying to connect to OMC is %s\n", LocalTimeText().c_str());
    // Started before the input is checked, so that each failure below can end the wait through
    // FailConnect. Starting it later would clear a failure already signalled.
    StartReplyWatchdog(&g_omcConnectTimeout, WaitKind::OMCConnect);
    ShowConnectingToOMC();

    CProfileManager* profiles = GetProfileManager();
    if (profiles != nullptr)
        profiles->SetUserName(input.loginName.c_str());
    std::string profileDir = GetProfilePathFromReg();
    if (profileDir.empty()) {
        // The watchdog learns at once that no connection will come.
        FailConnect();
        return -1;
    }
    if (profiles == nullptr) {
        AfxMessageBox("How did I get here?");
        FailConnect();
        return -1;
    }
    profiles->GetSignatureFromFile(profileDir, FALSE);

    in_addr address{};
    // inet_pton accepts dotted decimal only and returns 1 on success, so a host name or an empty
    // text ends here. The result is already in network byte order, as the client task expects.
    if (inet_pton(AF_INET, input.address.c_str(), &address) != 1) {
        log_error("ConnectToOMC: [%s] is not an IPv4 address", input.address.c_str());
        FailConnect();
        return -1;
    }
    LoginData login;
    if (!BuildLoginRequest(input, address.s_addr, profiles->GetSignature(), &login)) {
        show_message_box(nullptr, "Login Error", MB_ICONHAND,
                         "The login name holds at most 15 characters and the password at most 16.");
        FailConnect();
        return -1;
    }
    // Addresses and login data are stored before the task starts, since its thread may connect and
    // build the login message at once.
    g_currentOMCIpNet = address.s_addr;
    g_reconnectOMCIpNet = address.s_addr;
    SetLoginRequestData(login);
    if (!StartOMCClientTask(address.s_addr)) {
        log_error("ConnectToOMC: the OMC client task could not be started");
        FailConnect();
        return -1;
    }
    return 1;
}

int DisconnectFromOMC()
{
    if (!IsConnectedToOMC())
        return 1;
    if (AfxMessageBox("Are you sure you want to disconnect from OMC?", MB_OKCANCEL | MB_ICONQUESTION) == IDCANCEL)
        return 0;
    LeaveOMC();
    return 1;
}

void LeaveOMC()
{
    if (!IsConnectedToOMC())
        return;
    SetACPLoop(0);
    // While reconnecting, no logout is sent; the main window is just told of the end with reason
    // 0. Otherwise the logout has to go out before TCP_ClientTaskExit, which shuts the socket
    // down.
    if (GetOMCConnectionState() == OMC_STATE_RECONNECTING) {
        SendToMainWindow(WM_TCP_TASK_EXIT, {0});
    } else {
        log_message(2, "Disconnecting from OMC Server . . .");
        SendLogoutMsgToOMC();
        TCP_ClientTaskExit(0);
    }
}

int ReconnectToOMC()
{
    if (!IsConnectedToOMC())
        return 0;
    // Taken first: the main window's handler of the task-exit report may forget the address.
    DWORD ipNet = GetCurrentOMCIp();
    TCP_ClientTaskExit(0);
    // Put back because the exit report may have cleared it through ResetOMCConnectionState. The
    // login data of the last ConnectToOMC is left as it was.
    g_currentOMCIpNet = ipNet;
    if (!StartOMCClientTask(ipNet)) {
        log_error("ReconnectToOMC: the OMC client task could not be started");
        return 0;
    }
    return 1;
}

bool IsConnectedToOMC()
{
    return HasOMCClientTask();
}

// The reconnect address is deliberately not cleared here, so GetReconnectOMCIp still gives the
// last OMC after the current address has become 0.
void ResetOMCConnectionState()
{
    ForgetOMCClientTask();
    g_currentOMCIpNet = 0;
    ResetMyAcpIp();
}

namespace {

// Step 1 of the watchdog: the events it waits for start unset. False when a reset failed.
bool ResetWatchdogEvents()
{
    return ResetEvent(g_unitReply) && ResetEvent(g_omcConnected) && ResetEvent(g_omcFailed);
}

// The watchdog's wait and its reports, once its events have been reset.
DWORD WatchdogWait(int milliseconds, WaitKind kind)
{
    PostToMainWindow(WM_PROGRESS_START, {milliseconds});
    const HANDLE events[] = {g_omcConnected, g_omcFailed, g_unitReply, g_stopWatchdogs};
    // When several events are set, the lowest index wins: connected and failed together count as
    // connected. The stop event is index 3 and falls to the default case, which posts nothing.
    DWORD waited = WaitForMultipleObjects(4, events, FALSE, static_cast<DWORD>(milliseconds));
    switch (waited) {
    case WAIT_OBJECT_0:
        PostToMainWindow(WM_PROGRESS_STOP);
        return 0;
    case WAIT_OBJECT_0 + 1:
        RequestSetConnectedToOMC(FALSE);
        PostToMainWindow(WM_PROGRESS_STOP);
        return 0;
    case WAIT_OBJECT_0 + 2:
        PostToMainWindow(WM_GU_REPLY_OR_TIMEOUT);
        PostToMainWindow(WM_PROGRESS_STOP);
        return 0;
    case WAIT_TIMEOUT:
        break;
    default:
        return 0;  // the link stops
    }
    PostToMainWindow(WM_PROGRESS_STOP);
    // Only a time-out gets here. An OMC wait ends the client task with reason 1, a unit connect is
    // reported like a unit reply, and a GUResponse wait just stops the progress display.
    if (kind == WaitKind::OMCConnect) {
        RequestSetOMCConnectionUI(1);
        if (HasOMCClientTask()) {
            if (GetOMCConnectionState() == OMC_STATE_RELOADING)
                PostToMainWindow(WM_OMC_RELOAD_TIMEOUT);
            TCP_ClientTaskExit(1);
        }
        log_message(2, "OMC server connection/reload process problem - no reply from OMC server.");
    } else if (kind == WaitKind::GUConnect) {
        PostToMainWindow(WM_GU_REPLY_OR_TIMEOUT);
    }
    return 0;
}

}  // namespace

// Runs the whole wait on the calling thread and returns when it is over. An event set before the
// reset is lost, unlike with StartReplyWatchdog, whose reset is done when it returns.
DWORD ReplyWatchdog(const int* timeout, WaitKind kind)
{
    int milliseconds = ReadTimeout(timeout);
    if (!ResetWatchdogEvents())
        return 0;
    return WatchdogWait(milliseconds, kind);
}

int StartReplyWatchdog(const int* timeout, WaitKind kind)
{
    // The events are reset here, before the wait's thread exists, so an event set by the caller right after this
    // call (a connect that fails at once, a unit's quick reply) is never lost. The thread itself is made by a
    // starter: a caller that asks many units in turn does not wait for thread starts.
    int milliseconds = ReadTimeout(timeout);
    if (!ResetWatchdogEvents())
        return 0;
    // The time-out is captured by value, so a later SetOMCConnectTimeout changes only watchdogs
    // started afterwards.
    Watchdogs().Start([milliseconds, kind] { WatchdogWait(milliseconds, kind); });
    return 0;
}

BOOL StopReplyWatchdogs(DWORD milliseconds)
{
    SetEvent(g_stopWatchdogs);
    // Watchdogs not yet started never run.
    BOOL allEnded = Watchdogs().JoinAll(milliseconds);
    // Cleared again after the join; left set, it would end every later watchdog as soon as it
    // began to wait.
    ResetEvent(g_stopWatchdogs);
    return allEnded;
}

COMCConnectionManage::~COMCConnectionManage()
{
    HANDLE events[] = {g_omcConnected, g_omcFailed, g_unitReply};
    for (auto& each : events)
        CloseHandle(each);
}

// Watchdogs go first, since one that times out would end the client task and report it. Each stop
// gets the full limit, so 1000 can mean about 2000 ms in all.
void StopOMCLink(DWORD milliseconds)
{
    StopReplyWatchdogs(milliseconds);
    StopOMCClientTasks(milliseconds);
    ResetOMCConnectionState();
}
