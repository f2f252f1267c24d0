// The gateway-unit TCP link: one connection task per unit to the unit's port 5063, the four connect requests, the
// receive loop that hands each frame to the unit-message dispatcher, loss handling, sending with or without the
// reply watchdog, and a temporary one-request connection to an OMC server.
//
// Ownership: a unit's connection task owns its socket for its whole life and closes it itself after its receive
// has ended. The unit database holds a copy of the value; closing a unit's connection through the database
// (CloseGUConnection) only shuts the socket down, which wakes the task. Sends on a unit's socket are serialised
// by a per-unit lock held around the whole frame, and go only to the socket of the unit's running task, so a
// value read from the database after the task closed its socket is refused instead of reaching another socket.
// Restarting a unit's link first ends the old task (shut down and joined): one connection per unit.
#pragma once

#include "database/BaseRoutingTbl.h"
#include "platform/Socket.h"
#include "platform/Sync.h"
#include "platform/WinTypes.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

struct DBConfigUpdate;
struct TempOMCRequest;

class CDeviceTCPClient {
public:
    CDeviceTCPClient();
    virtual ~CDeviceTCPClient();
    CDeviceTCPClient(const CDeviceTCPClient&) = delete;
    CDeviceTCPClient& operator=(const CDeviceTCPClient&) = delete;

    BOOL InitTcpConnToOneGUByIp(DWORD ipNet);
    BOOL HasTCPThread();

    // Requests (Part of the unit messages; the results as each sender documents).
    BOOL SendTreskDBInfoMsg(DWORD ipNet);
    int SendDeviceTCPDataRequest(BYTE* message);
    int SendGetDBConfigMsgSeq2(DWORD stamp);
    int SendUpdateDBConfigMsgSeq2(const BYTE* buttonsBlock);
    int SendDBUpdateMsg(DWORD ipNet, DBConfigUpdate* record);
    // stamp: the step's stamp taken beforehand (NewGURequestStamp), so that its wait knows it; 0 takes a new one.
    int SendUpdateTRCToneRadioConfigMsg(DWORD ipNet, const BYTE* trcBlock, DWORD stamp = 0);
    int SendGetTRCToneRadioConfigMsg(DWORD ipNet, DWORD value);
    BOOL SendChangeModeMsgToOneGU(DWORD ipNet, BYTE* message, int length);
    BOOL SendChangeModeMsgDirect(GuDBIter entry, BYTE* message, int length);
    BOOL SendTxCalibrationMsg(DWORD ipNet, BYTE* message, int length);
    BOOL SendTxCalibrationPttMsg(DWORD ipNet, BYTE* message, int length);
    int SendGetRadioCmdBtnDefMsg(DWORD ipNet, BYTE* message);
    int SendSetRadioCmdBtnDefMsg(DWORD ipNet, BYTE* message);
    int SendTryRadioCmdMsg(DWORD ipNet, BYTE* message);
    int SendProgButtonsRequest(DWORD ipNet, BYTE* message, BYTE messageId);
    int SendSetDynamicButtonsInactiveMsg(DWORD ipNet, BYTE* message);
    int SendRadioActivityStatRequest(DWORD ipNet);
    int SendRadioActivityStatResetRequest(DWORD ipNet);
    int SendGetReleaseListMsg(DWORD ipNet);
    int SendInstallReleaseMsg(BYTE* message, int length, DWORD ipNet);
    int SendRemoveReleaseMsg(BYTE* message, int length, DWORD ipNet);
    int SendSetActiveRelMsg(BYTE* message, int length, DWORD ipNet);
    BOOL SendConnectOneToOneMsg(DWORD ipNet, BYTE* message);

    // The temporary OMC connection: one request at a time. A request made while the previous one's task still
    // runs is refused before anything of it is kept.
    BOOL CreateTempOMCTCPClientTask(const char* ipText, const BYTE* message, int length, int messageId);
    // TRUE while the temporary request's task runs.
    BOOL IsTempOMCRequestRunning();
    // The group and id of the temporary request (0, 0 when none was made).
    BYTE OwnMessageGroup() const { return m_ownGroup.load(); }
    BYTE OwnMessageId() const { return m_ownId.load(); }

private:
    // TRUE while the task of the last temporary request runs; an ended task is joined and let go. Under m_taskLock.
    BOOL TempTaskRunning();

    std::atomic<BYTE> m_ownGroup{0};
    std::atomic<BYTE> m_ownId{0};
    // The request of the running (or last) temporary task, shared with that task: the task uses nothing else of
    // the client, so a task that has not ended when the client goes stays sound.
    std::mutex m_taskLock;  // guards m_request and m_taskHandle
    std::shared_ptr<TempOMCRequest> m_request;
    HANDLE m_taskHandle;
};

// The client created with the configuration manager; null when none exists.
CDeviceTCPClient* GetDeviceTCPClient();

// ---- The per-unit links ----
BOOL InitTcpConnToNewGU(DWORD ipNet);
BOOL InitTcpConnToOneGU(GuDBIter entry);
int CreateDeviceTCPClientTask(DWORD ipNet, const char* ipText, const void* message, WORD length);
int SendTcpMsgToOneGU(GuDBIter entry, const void* message, WORD length);
// Reads the unit's address and link socket under the database lock. False when there is no database or the entry
// is no longer valid.
bool GetGUEndpoint(GuDBIter entry, DWORD& ipNet, SOCKET& s);
int SendRoutingDataToGU(WORD guIdNet, const BYTE* message, std::size_t length);
int send_device_tcp_message_bsd(SOCKET s, const void* message, WORD length, DWORD ipNet);
void HandleGUConnectionLost(DWORD ipNet);
void KillDeviceTCPClientTask(signed char result);
void HandleDeviceRequestFailure(signed char result);
BOOL IsReplyExpected(const BYTE* message);
// A new request stamp (the time in seconds, never one given before).
DWORD NewGURequestStamp();
// The four connect requests in order; 0 when all were sent, else 3, 1, 2 or 4 for the first that failed.
int SendGUConnectRequests(DWORD ipNet, SOCKET s);

void SetGUTcpReceiveTimeout(int milliseconds);
const int* GetGUTcpReceiveTimeout();
void SetGULoadActivateTimeout(int milliseconds);
int GetGULoadActivateTimeout();

// The unit database's socket close for unit sockets: shuts a running task's socket down (the task closes it);
// the value is set to -1. The unit links of comm/CommServices.h close with it.
int ShutdownGUSocket(int& socket, bool taskOwnsSocket);

// Ends every unit connection task (their sockets shut down) and waits for them. TRUE when all ended.
BOOL StopAllGULinks(DWORD milliseconds);
// How many unit connection tasks run (for tests and diagnostics).
int RunningGULinkCount();

// ---- The unit messages (handlers run on the unit's connection task) ----
// Dispatches one received message of length bytes from the unit whose dotted address is ipText. The buffer
// holds at least length bytes; nothing beyond them is read.
int handleTargetMsg(char* message, int length, const char* ipText);
int handleTargetBoardCtrlMsg(char* message, int length, const char* ipText);
int handleTargetRadioRemoteCtrlMsg(char* message, int length, const char* ipText);
int handleTargetBoardStatisticsMsg(char* message, int length, const char* ipText);
int handleTargetConfigDataMsg(char* message, int length, const char* ipText);
int handleTargetGUIndicationsMsg(char* message, int length, const char* ipText);

// Senders of the connect requests (direct on the socket).
int SendLowTierNotificationMsg(DWORD ipNet, SOCKET s);
int SendTreskInfoRequest(DWORD ipNet, SOCKET s);
int sendTreskUpdateConnectionTableRequest(DWORD ipNet, SOCKET s);
int SendTreskUpdateClockMsg(DWORD ipNet, SOCKET s);
// The same for a unit of the database (its running link).
int sendTreskUpdateConnectionTableRequest(GuDBIter entry);

// Multi-unit messages, sent to each listed unit, last first.
int AudioKeyActivate(BYTE* message);
int SendTreskLoadSystemParamsMsg(BYTE* message);

// Logs the programmable radio-buttons block of a message laid out like the 2870-byte DB-config messages. The
// message holds at least DB_CONFIG_SEQ2_MSG_SIZE bytes.
void Print2LoggerRadioButtonsStruct(const BYTE* message);
