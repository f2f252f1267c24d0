// Wait threads for unit and OMC replies. Each is started right before the request it watches (its auto-reset
// event is reset then, so a late reply to an earlier request never ends it), waits once and ends. On time-out it
// logs, tells the main window and, for the waits the operator started, shows a box; it reaches windows only by
// messages and show_message_box. A wait names the unit its request went to, or else the unit being configured,
// copied when the wait starts. A reply with the wrong number never ends a numbered wait: it sleeps on until its
// own reply or its time-out.
// The caller arms a wait (its event reset, its claim on a numbered reply) and hands it over; the wait's thread is made
// by a starter thread, so a caller that asks many units in turn never waits for thread starts, and the time-out runs
// from the hand-over. A wait thread that cannot be started counts as an immediate time-out: its time-out branch runs
// at once (on the calling thread when not even the starter could be made). Each starter returns TRUE when its wait
// was handed over.
#pragma once

#include "platform/Sync.h"
#include "platform/WinTypes.h"

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Threads whose start is handed over to a starter thread, so that a caller that starts many in turn (the GUI thread
// asking every connected unit) never waits for a thread start: it only queues the thread's body. The starter ends
// when nothing is left to start; the next hand-over makes another.
class HandedOverThreads {
public:
    HandedOverThreads() = default;
    ~HandedOverThreads();
    HandedOverThreads(const HandedOverThreads&) = delete;
    HandedOverThreads& operator=(const HandedOverThreads&) = delete;

    // body runs on a thread of its own. notStarted (may be empty) runs instead when that thread cannot be made: on
    // the starter, or on the caller (then FALSE) when not even the starter can be made.
    BOOL Start(std::function<void()> body, std::function<void()> notStarted = {});
    // Joins every thread handed over; bodies not yet started never run. Starting goes on afterwards. TRUE when
    // all ended within the time each.
    BOOL JoinAll(DWORD milliseconds);

private:
    struct Pending {
        std::function<void()> body;
        std::function<void()> notStarted;
    };
    static constexpr std::size_t kFirstPrune = 64;
    void StartHandedOver();
    // Under m_lock: keeps a thread for JoinAll; ended ones leave the list each time it has doubled.
    void Keep(const HANDLE& thread);

    std::mutex m_lock;
    std::deque<Pending> m_toStart;
    bool m_starterRunning = false;
    bool m_stopping = false;
    std::vector<HANDLE> m_threads;  // the threads and the starters, until joined
    std::size_t m_pruneAt = kFirstPrune;
};

// Waits of the UDP messenger.
BOOL StartWaitingForResDataReply(DWORD expectedStamp);
BOOL StartWaitingForAudioSettings(DWORD ipNet, const std::string& ipText);
BOOL StartWaitingForAudioFile();

// Waits of the unit TCP link and the configuration manager.
// stamp: the stamp the request stored with the unit; 0 when the link's connect requests store it later
// (NoteGUConnectRequestStamp). A time-out clears that stamp only, never a newer request's.
BOOL StartWaitingForGUConnectReply(DWORD ipNet, DWORD stamp = 0);
void NoteGUConnectRequestStamp(DWORD ipNet, DWORD stamp);
BOOL StartWaitingForConnectOneToOneAck(DWORD ipNet);
BOOL StartWaitingForOMCAddModifyReply();
// stamp: the stamp of the chain step the wait watches; a time-out reports it with the step's type (WM_GU_ACK).
BOOL StartWaitingForTRCDBConfigMsgAckFromCard(DWORD stamp);
BOOL StartWaitingForTRCDBConfigMsgFromCard();
BOOL StartWaitingForDBConfigMsgSeq2FromCard(DWORD stamp);
BOOL StartWaitingForDBConfigMsgSeq2AckFromCard(DWORD stamp);
BOOL StartWaitingForDeviceTCPDataRequestMsgOnClone();
BOOL StartWaitingForGUActivityStatMsgFromCard(DWORD number, DWORD ipNet);
BOOL StartWaitingForGUResetActivityStatMsgFromCard(DWORD number, DWORD ipNet);
// ipNet 0: the unit being configured.
BOOL StartWaitingForGUResetAck(DWORD ipNet = 0);
BOOL StartWaitingForProgButtonsReport(DWORD ipNet);

// The wait for the OMC's reply to the pending territory request (sequence: its pending number); the time-out is
// TerrConfigReplyTimedOut (comm/TerritoryRequests.h).
BOOL StartWaitingForTerrConfigReply(DWORD sequence);

// Wait times in ms.
constexpr DWORD REPLY_WAIT_MS = 5000;
constexpr DWORD AUDIO_FILE_WAIT_MS = 3000;
constexpr DWORD OMC_ADD_MODIFY_WAIT_MS = 12000;

// Ends every running wait at once, without its report, and waits for the threads (shutdown). TRUE when all ended.
BOOL StopReplyWaits(DWORD milliseconds);

// Tests shorten the waits by this factor (1 = the real times).
void SetReplyWaitDivisor(DWORD divisor);
