// OMC connection management: login, logout and reconnect on the operator's commands, the OMC address, the
// time-outs of OMC and unit waits, the three manual-reset events those waits use, and the reply watchdog.
#pragma once

#include "platform/Sync.h"
#include "platform/WinTypes.h"

#include <functional>
#include <string>

class IniParser;

// Event A: the OMC connection is complete. Event B: it failed or was refused. Event C: a gateway unit or a
// release operation answered or failed. Manual reset; made at start and kept for the program's life.
const HANDLE& GetOMCConnectedEvent();
const HANDLE& GetOMCFailedEvent();
const HANDLE& GetUnitReplyEvent();

// Time-outs in ms.
void SetOMCConnectTimeout(int milliseconds);
int GetOMCConnectTimeout();
void SetGUConnectTimeout(int milliseconds);
int GetGUConnectTimeout();
int GetGUResponseTimeout();
// Takes the OMC connect time-out (its 120 s already added) and the GU connect time-out from the settings.
void ApplyOMCTimeoutsFromSettings(const IniParser& settings);

// The OMC connected or being connected, and the address the main window's reconnect timer connects to
// (IPv4, network byte order; 0 = none).
DWORD GetCurrentOMCIp();
DWORD GetReconnectOMCIp();

// What the Connect-to-OMC dialog gives: the address and login as typed, and the last OMC address it
// remembered when it opened.
struct ConnectDialogResult {
    std::string address;
    std::string loginName;
    std::string password;
    std::string lastOMCAddress;
};
// Runs the Connect-to-OMC dialog modally; true when it ended with OK. The program installs the dialog's runner
// at start; without a runner (tests, or after the program removed it) the call logs that the dialog is not
// available and counts as cancelled.
using ConnectDialogRunner = std::function<bool(ConnectDialogResult* result)>;
void SetConnectDialogRunner(ConnectDialogRunner runner);

// Menu commands (GUI thread).
int ConnectToOMC();       // 1 started, 0 cancelled, -1 no profile or refused input
int DisconnectFromOMC();  // 1 disconnected or not connected, 0 cancelled
// What the disconnection does once confirmed, without the question (a termination request): the logout goes out
// and the OMC task ends, or the reconnecting main window is told that the task ended.
void LeaveOMC();
int ReconnectToOMC();  // 1 restarted, 0 not connected
bool IsConnectedToOMC();
// Forgets the client task, the current OMC address and the local address.
void ResetOMCConnectionState();

// What a reply watchdog waits for: an OMC connection or reload, a unit connection, or a unit's answer.
enum class WaitKind { OMCConnect, GUConnect, GUResponse };
// Thread procedure: reads the time-out once, resets events C, A and B, then waits for one of them or the
// time-out.
DWORD ReplyWatchdog(const int* timeout, WaitKind kind);
// Reads the time-out and resets the events on the calling thread, then starts a thread for the wait; 0.
int StartReplyWatchdog(const int* timeout, WaitKind kind);
// Ends every running watchdog at once (no report) and waits for their threads. TRUE when all ended.
BOOL StopReplyWatchdogs(DWORD milliseconds);

// The class of this module. The program makes no object of it; an object's destructor would close the three
// events, which otherwise stay open for the program's life.
class COMCConnectionManage {
public:
    COMCConnectionManage() = default;
    virtual ~COMCConnectionManage();
};

// Ends the OMC link: watchdogs and client tasks are stopped and waited for, the state is forgotten.
void StopOMCLink(DWORD milliseconds);
