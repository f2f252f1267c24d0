/*
 * Waits for reply events on background threads and reports the outcome through a callback. A
 * public StartWaitingFor function chooses the event, number, period and callback; StartWait packs
 * them into a PendingWait, and HandedOverThreads gives it a thread, where RunWait waits and calls
 * back. Waits on auto-reset events mostly go through StartAutoWait, which resets the event, so
 * they must be started before the request is sent. StopReplyWaits ends running waits without a
 * callback and joins their threads.
 */
#include "comm/ReplyWaits.h"

#include "baselib/log_core.h"
#include "baselib/net_address.h"
#include "comm/DeviceTCPClient.h"
#include "comm/OmcConnection.h"
#include "comm/OmcMainWindow.h"
#include "comm/ReplyEvents.h"
#include "comm/TerritoryRequests.h"
#include "comm/UnitLinkState.h"
#include "comm/UnitMessages.h"
#include "database/RoutingTblIterator.h"
#include "platform/GuiWait.h"
#include "platform/Sync.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace {

std::atomic<DWORD> g_divisor{1};

// Integer division: 5000 with a divisor of 10 gives 500, and a period shorter than the divisor
// gives 0, which only looks at the event once. SetReplyWaitDivisor keeps the divisor from being 0.
DWORD Scaled(DWORD milliseconds)
{
    return milliseconds / g_divisor.load();
}

// Set while the waits are being stopped (shutdown): a wait ends at once without any report.
const HANDLE g_stopWaits = CreateEvent(TRUE, FALSE);

// Stopped is kept apart from TimedOut because RunWait must not call back for it.
enum class WaitEnd { Replied, TimedOut, Stopped };

// Waits for the reply (the event, or the reply with the expected number) or for the waits to be stopped.
WaitEnd WaitOrStop(const HANDLE& awaited, DWORD milliseconds)
{
    // The awaited event comes first: when both are set, the lower index is returned, so a reply
    // that is already there wins over the stop.
    const HANDLE handles[] = {awaited, g_stopWaits};
    DWORD waited = WaitForMultipleObjects(2, handles, FALSE, milliseconds);
    if (waited == WAIT_OBJECT_0 + 1)
        return WaitEnd::Stopped;
    // Any other result, a failed wait included, counts as a time-out.
    return waited == WAIT_OBJECT_0 ? WaitEnd::Replied : WaitEnd::TimedOut;
}

// One wait: what it waits for, from when and how long, and its end.
struct PendingWait {
    HANDLE awaited;
    std::shared_ptr<ExpectedReply> expected;  // keeps the claim on a numbered reply
    DWORD start = 0;                          // tick of the hand-over; the time-out runs from it
    DWORD milliseconds = 0;
    std::function<void(bool)> onEnd;
};

// The one set of threads that the waits in this file share, made on first use.
HandedOverThreads& WaitThreads()
{
    static HandedOverThreads threads;
    return threads;
}

// Runs on the wait's own thread, so onEnd is normally called there and not on the thread that
// started the wait.
void RunWait(const PendingWait& wait)
{
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFF00 to
    // 0x00000100 it gives 0x200, or 512 ms.
    const DWORD spent = GetTickCount() - wait.start;
    // Time lost before the thread ran is taken off: of 5000 ms with 200 spent, 4800 are left. With
    // 0 left the event is still looked at once, so a reply that came meanwhile counts.
    const DWORD left = spent < wait.milliseconds ? wait.milliseconds - spent : 0;
    WaitEnd end = WaitOrStop(wait.awaited, left);
    if (end != WaitEnd::Stopped)
        wait.onEnd(end == WaitEnd::Replied);
}

// Runs onEnd(replied) on a thread of its own after the wait on event (for the reply with the number when it is
// not 0); without a thread, onEnd(false). The claim on a numbered reply is made here, before the request goes out,
// so that a quick reply is not missed; the thread itself is made by the starter.
BOOL StartWait(const HANDLE& event, DWORD number, DWORD milliseconds, std::function<void(bool)> onEnd)
{
    // Shared by the thread body and notStarted, since only one of them will use it. The claim on a
    // numbered reply lives until the last of these references is gone.
    auto wait = std::make_shared<PendingWait>();
    wait->expected = number != 0 ? std::make_shared<ExpectedReply>(event, number) : nullptr;
    // A numbered wait sleeps on its claim's own event, so replies with other numbers cannot end it
    // and it does not take the shared event from another waiter.
    wait->awaited = wait->expected ? wait->expected->Arrived() : event;
    wait->start = GetTickCount();
    wait->milliseconds = Scaled(milliseconds);
    wait->onEnd = std::move(onEnd);
    auto notStarted = [wait] {
        log_error("Reply wait thread could not be started: counted as a time-out");
        wait->onEnd(false);
    };
    // TRUE means handed over, not that the thread exists yet. If no starter can be made,
    // onEnd(false) runs on the calling thread before this returns.
    return WaitThreads().Start([wait] { RunWait(*wait); }, notStarted);
}

}  // namespace

// ---- Threads started by a starter ----

HandedOverThreads::~HandedOverThreads() = default;

// Queues the body and creates a starter thread only if none is running, so the caller makes at
// most one thread itself. FALSE is returned only when the starter could not be made; if the body's
// own thread fails later, the starter calls notStarted instead.
BOOL HandedOverThreads::Start(std::function<void()> body, std::function<void()> notStarted)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // notStarted is copied, not moved, because it is still needed below if the starter fails.
        m_toStart.push_back({std::move(body), notStarted});
        if (m_starterRunning)
            return TRUE;
        HANDLE starter = CreateThread([this]() -> DWORD {
            StartHandedOver();
            return 0;
        });
        if (starter) {
            // The new starter needs m_lock before it does anything, so it cannot clear this flag
            // before it is set here.
            m_starterRunning = true;
            Keep(starter);
            return TRUE;
        }
        // Removes the entry pushed above: the lock was held throughout, so it is still the last
        // one.
        m_toStart.pop_back();
    }
    // Called after the lock is released, so the callback may itself call Start; m_lock is not
    // recursive.
    if (notStarted)
        notStarted();
    return FALSE;
}

// Body of the starter thread: makes one thread per queued entry, in order, until the queue is
// empty or JoinAll stops it. The flag is cleared under the same hold of the lock that saw the
// queue empty, so a concurrent Start either has its entry taken by this loop or finds no starter
// and makes a new one.
void HandedOverThreads::StartHandedOver()
{
    std::unique_lock<std::mutex> guard(m_lock);
    while (!m_stopping && !m_toStart.empty()) {
        Pending next = std::move(m_toStart.front());
        m_toStart.pop_front();
        // Neither thread creation nor notStarted runs under the lock, so other threads can go on
        // queuing bodies meanwhile.
        guard.unlock();
        HANDLE thread = CreateThread([body = std::move(next.body)]() -> DWORD {
            body();
            return 0;
        });
        if (!thread && next.notStarted)
            next.notStarted();
        guard.lock();
        if (thread)
            Keep(thread);
    }
    m_starterRunning = false;
}

// The caller must hold m_lock. Handles of ended threads are dropped only when the list reaches
// m_pruneAt, and the mark then moves to twice what is left, so the list is not scanned on each
// call. With 20 threads still running, the next scan comes at 40, or at kFirstPrune if that is
// larger.
void HandedOverThreads::Keep(const HANDLE& thread)
{
    if (m_threads.size() >= m_pruneAt) {
        std::erase_if(m_threads, [](const HANDLE& each) { return WaitForSingleObject(each, 0) == WAIT_OBJECT_0; });
        m_pruneAt = std::max<std::size_t>(kFirstPrune, 2 * m_threads.size());
    }
    m_threads.push_back(thread);
}

// The limit is passed to JoinThread for each thread in turn, so it does not bound the whole call.
// FALSE means that at least one join failed; the others are still tried.
BOOL HandedOverThreads::JoinAll(DWORD milliseconds)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Makes the starter leave its loop after the thread it is making, with the rest of the
        // queue untouched.
        m_stopping = true;
    }
    // A starter joined here may have kept one more thread: the list is taken until it stays empty.
    BOOL all = TRUE;
    for (;;) {
        std::vector<HANDLE> threads;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            // Taken out under the lock but joined without it: the starter needs the lock to
            // finish, so joining it while holding the lock would hang.
            threads.swap(m_threads);
        }
        if (threads.empty())
            break;
        for (const HANDLE& thread : threads)
            if (!JoinThread(thread, milliseconds))
                all = FALSE;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_toStart.clear();  // never started: they never run
    // The flags and the prune mark go back to their first values, so Start can be used again after
    // a join.
    m_starterRunning = false;
    m_stopping = false;
    m_pruneAt = kFirstPrune;
    return all;
}

namespace {

// Auto-reset events are reset right before the request is sent, so a late reply never ends the new wait.
BOOL StartAutoWait(const HANDLE& event, DWORD number, DWORD milliseconds, std::function<void(bool)> onEnd)
{
    ResetEvent(event);
    return StartWait(event, number, milliseconds, std::move(onEnd));
}

// The unit a wait names, copied when the wait starts: the unit the request went to, or the unit being configured.
struct WaitUnit {
    DWORD ipNet = GetConfiguredUnitIp();
    std::string ipText = GetConfiguredUnitIpText();

    WaitUnit() = default;
    // An address of 0 keeps the configured unit, which the member initialisers have already filled
    // in.
    explicit WaitUnit(DWORD unitIpNet)
    {
        if (unitIpNet != 0) {
            ipNet = unitIpNet;
            ipText = UnitIpText(unitIpNet);
        }
    }
};

// The stamp of the request a unit-connect wait waits for. A DB information request stores its stamp before the
// wait starts; a new unit's link stores the stamp of its connect requests after the wait started
// (NoteGUConnectRequestStamp), so the wait learns it then.
struct ConnectRequestStamp {
    DWORD ipNet = 0;
    // Atomic because the wait's callback reads it without g_connectStampsLock while
    // NoteGUConnectRequestStamp may be storing it.
    std::atomic<DWORD> stamp{0};
};
std::mutex g_connectStampsLock;
std::vector<std::shared_ptr<ConnectRequestStamp>> g_connectStamps;

// Only a stamp of 0 puts the entry on the list, as a known stamp has nothing left to learn. The
// list and the wait's callback share the entry, so a stamp stored later is seen by the callback.
std::shared_ptr<ConnectRequestStamp> AwaitConnectStamp(DWORD ipNet, DWORD stamp)
{
    auto awaited = std::make_shared<ConnectRequestStamp>();
    awaited->ipNet = ipNet;
    awaited->stamp = stamp;
    if (stamp == 0) {
        std::lock_guard<std::mutex> guard(g_connectStampsLock);
        g_connectStamps.push_back(awaited);
    }
    return awaited;
}

// Does nothing for an entry that was never listed, so the callback can call it whichever way the
// stamp was given.
void ForgetConnectStamp(const std::shared_ptr<ConnectRequestStamp>& awaited)
{
    std::lock_guard<std::mutex> guard(g_connectStampsLock);
    std::erase(g_connectStamps, awaited);
}

// A time-out clears the stamp of the request it waited for, never the stamp of a newer request.
void ClearUnitStamp(DWORD ipNet, DWORD stamp)
{
    if (CRoutingTblIterator* db = GetRoutingTbl())
        db->ClearAddUpdateResourceFlag(ipNet, stamp);
}

}  // namespace

BOOL StopReplyWaits(DWORD milliseconds)
{
    // Manual-reset, so one call releases all the running waits. It must stay set until the join is
    // over, because a thread that has only just been made looks at it later.
    SetEvent(g_stopWaits);
    // Waits not yet started end without a report, as the running ones do.
    BOOL all = WaitThreads().JoinAll(milliseconds);
    // Left set, it would end each later wait at once and without a callback.
    ResetEvent(g_stopWaits);
    return all;
}

// Applies to waits started afterwards; a running wait keeps the period worked out in StartWait. 0
// is taken as 1, which leaves the periods unscaled.
void SetReplyWaitDivisor(DWORD divisor)
{
    g_divisor = divisor == 0 ? 1 : divisor;
}

BOOL StartWaitingForResDataReply(DWORD expectedStamp)
{
    WaitUnit unit;
    // An expectedStamp of 0 accepts any reply on this event; another value waits for the reply
    // signalled with that stamp.
    return StartAutoWait(g_hResDataReplyEvent, expectedStamp, REPLY_WAIT_MS, [unit](bool replied) {
        if (replied) {
            SendToMainWindow(WM_RES_DATA_REPLY);
            return;
        }
        show_message_box(nullptr, "", MB_OK, "Wrong ip or can't get Gateway Unit details from ip %s.",
                         unit.ipText.c_str());
    });
}

BOOL StartWaitingForAudioSettings(DWORD ipNet, const std::string& ipText)
{
    return StartAutoWait(g_hAudioSettingsEvent, 0, REPLY_WAIT_MS, [ipNet, ipText](bool replied) {
        if (!replied)
            show_message_box(nullptr, "Audio Monitoring", MB_ICONEXCLAMATION,
                             "Can't get audio settings for ip %s - please try later", ipText.c_str());
        // Outside the time-out branch on purpose: the flag has to be cleared after a reply as
        // well.
        if (CRoutingTblIterator* db = GetRoutingTbl())
            db->SetAudioMonitoringFlag(ipNet, 0);
    });
}

BOOL StartWaitingForAudioFile()
{
    return StartAutoWait(g_hAudioFileSavedEvent, 0, AUDIO_FILE_WAIT_MS, [](bool replied) {
        if (replied)
            return;
        log_error("WaitingForAudioFile: SAVE_AUDIO_FILE wasn't received");
        PostToMainWindow(WM_AUDIO_FILE_TIMEOUT);
    });
}

// Gives the stamp to the waits for this unit that have none yet. A wait that already has one keeps
// it, so if 12 and then 13 are noted, the wait stays with 12 and its time-out clears 12.
void NoteGUConnectRequestStamp(DWORD ipNet, DWORD stamp)
{
    std::lock_guard<std::mutex> guard(g_connectStampsLock);
    for (const auto& awaited : g_connectStamps)
        if (awaited->ipNet == ipNet && awaited->stamp == 0)
            awaited->stamp = stamp;
}

BOOL StartWaitingForGUConnectReply(DWORD ipNet, DWORD stamp)
{
    // Manual-reset: reset by the waiter's start, before the request goes out.
    ResetEvent(g_hGUConnectReplyEvent);
    std::string ipText = UnitIpText(ipNet);
    // The stamp does not select the reply, since the wait below passes number 0 and takes any
    // signal on the event. It only tells the time-out which request's stamp to clear.
    auto awaited = AwaitConnectStamp(ipNet, stamp);
    return StartWait(
        g_hGUConnectReplyEvent, 0, static_cast<DWORD>(GetGUResponseTimeout()), [ipNet, ipText, awaited](bool replied) {
            ForgetConnectStamp(awaited);
            if (replied) {
                log_message(2, "Finished trying to establish TCP connection to %s", ipText.c_str());
                return;
            }
            // Read now rather than when the wait began, because the stamp may have been noted in
            // between.
            ClearUnitStamp(ipNet, awaited->stamp);
            SendToMainWindow(WM_GU_FIRST_CONNECT_FAILED, {ipNet});
            log_message(2, "add/modify Gateway Unit %s - no response from Gateway Unit", ipText.c_str());
            PostToMainWindow(WM_ENABLE_COMMAND, {ID_ADD_GATEWAY_UNIT, 0});
            CRoutingTblIterator* db = GetRoutingTbl();
            // A nonzero link state or a pending connect-all ends the time-out here, without the
            // event and the message box. With no routing table, or with both values 0, it goes on
            // to them.
            if (db != nullptr && (db->GetGULinkStateByIp(ipNet) != 0 || db->GetGUConnectAllPendingByIp(ipNet) != 0))
                return;
            // Set before the message box, so that whoever waits on this event need not wait for
            // the user to close it.
            SetEvent(GetUnitReplyEvent());
            show_message_box(nullptr, "Add Gateway Unit", MB_ICONEXCLAMATION, "No response from Gateway Unit %s",
                             ipText.c_str());
        });
}

BOOL StartWaitingForConnectOneToOneAck(DWORD ipNet)
{
    // Manual-reset: the event stays set after a reply, so without this reset an earlier
    // acknowledgement would end the new wait at once. StartWait is called directly because the
    // reset is done here.
    ResetEvent(g_hConnectOneToOneAckEvent);
    std::string ipText = UnitIpText(ipNet);
    return StartWait(g_hConnectOneToOneAckEvent, 0, static_cast<DWORD>(GetGUResponseTimeout()), [ipText](bool replied) {
        if (replied) {
            log_message(4, "Succesfully finished waiting for Connection acknowledge from %s", ipText.c_str());
            return;
        }
        log_message(2, "add/modify Gateway Unit %s - no response from Gateway Unit", ipText.c_str());
        show_message_box(nullptr, "No Reply from GU", MB_ICONEXCLAMATION,
                         "No response from Gateway Unit %s\nPlease check connection to GU\nor "
                         "update GU software version.",
                         ipText.c_str());
    });
}

BOOL StartWaitingForOMCAddModifyReply()
{
    WaitUnit unit;
    return StartAutoWait(g_hGUAddModifyReplyEvent, 0, OMC_ADD_MODIFY_WAIT_MS, [unit](bool replied) {
        if (replied) {
            log_message(2, "add/modify Gateway Unit %s - received response from OMC", unit.ipText.c_str());
            PostToMainWindow(WM_RESOURCES_PANE);
            return;
        }
        // Only the time-out clears the pending request time; the reply branch leaves it as it is.
        SetPendingGUConfigRequestTime(0);
        log_message(2, "add/modify Gateway Unit %s - no response from OMC", unit.ipText.c_str());
        PostToMainWindow(WM_ENABLE_COMMAND, {ID_ADD_GATEWAY_UNIT, 0});
        show_message_box(nullptr, "Add Gateway Unit", MB_ICONHAND, "No response from OMC for Gateway Unit %s",
                         unit.ipText.c_str());
    });
}

// The stamp is not matched against the reply: the wait passes number 0, so any signal on the event
// ends it. On a time-out the stamp goes to the main window in a GUAck, together with the unit's
// address, to show which update went unanswered.
BOOL StartWaitingForTRCDBConfigMsgAckFromCard(DWORD stamp)
{
    WaitUnit unit;
    return StartAutoWait(g_hTRCToneRadioConfigEvent, 0, REPLY_WAIT_MS, [unit, stamp](bool replied) {
        if (replied) {
            log_message(2, "WaitingForTRCDBConfigMsgAckFromCard::AckReceived");
            return;
        }
        KillDeviceTCPClientTask(0);
        log_message(2, "WaitingForTRCDBConfigMsgAckFromCard::Ack wasn't received");
        SendToMainWindow(WM_GU_ACK, GUAck{UPDATE_TRC_TONE_RADIO_CONFIG, stamp, unit.ipNet});
        show_message_box(nullptr, "Add/Modify GU Configuration", MB_OK,
                         "TRC parameters on GU ip %s can not be updated.\nGU is offline or doesn't support TRC "
                         "parameters modification.",
                         unit.ipText.c_str());
    });
}

// Waits on the same event as the update wait above. Neither looks at a number, and the event is
// auto-reset, so one signal ends only one of them.
BOOL StartWaitingForTRCDBConfigMsgFromCard()
{
    return StartAutoWait(g_hTRCToneRadioConfigEvent, 0, REPLY_WAIT_MS, [](bool replied) {
        if (replied) {
            log_message(2, "WaitingForTRCDBConfigMsgFromCard::TRCDBConfigMsg Received");
            return;
        }
        // Also set on a time-out, so that code waiting on this event is not held up by a reply
        // that did not come.
        SetEvent(GetUnitReplyEvent());
        log_message(2, "WaitingForTRCDBConfigMsgFromCard::TRCDBConfigMsg wasn't received");
        SendToMainWindow(WM_TRC_CONFIG_NOT_RECEIVED);
    });
}

// Unlike the acknowledgement wait below on the same event, this one passes its stamp as the
// number, so when the stamp is not 0 another request's reply does not end it.
BOOL StartWaitingForDBConfigMsgSeq2FromCard(DWORD stamp)
{
    return StartAutoWait(g_hDBConfigSeq2Event, stamp, REPLY_WAIT_MS, [](bool replied) {
        if (replied) {
            log_message(2, "WaitingForDBConfigMsgSeq2FromCard::DBConfigMsgSeq2 Received");
            return;
        }
        SetEvent(GetUnitReplyEvent());
        log_message(2, "WaitingForDBConfigMsgSeq2FromCard::DBConfigMsgSeq2 wasn't received");
        SendToMainWindow(WM_DB_CONFIG_SEQ2_NOT_RECEIVED);
    });
}

// As with the TRC update, the stamp is only reported back in the GUAck after a time-out; any
// signal on the event counts as the acknowledgement.
BOOL StartWaitingForDBConfigMsgSeq2AckFromCard(DWORD stamp)
{
    WaitUnit unit;
    return StartAutoWait(g_hDBConfigSeq2Event, 0, REPLY_WAIT_MS, [unit, stamp](bool replied) {
        if (replied) {
            log_message(2, "WaitingForDBConfigMsgSeq2AckFromCard::AckReceived");
            return;
        }
        KillDeviceTCPClientTask(0);
        log_message(2, "WaitingForDBConfigMsgSeq2AckFromCard::Ack wasn't received");
        SendToMainWindow(WM_GU_ACK, GUAck{UPDATE_DB_CONFIG_MSG_SEQ2, stamp, unit.ipNet});
        show_message_box(nullptr, "Add/Modify GU Configuration", MB_OK,
                         "Programable buttons parameters on GU ip %s can not be updated.\nGU is offline or doesn't "
                         "support these parameters modification.",
                         unit.ipText.c_str());
    });
}

// Uses the event of StartWaitingForResDataReply but passes no stamp, so any reply signalled there
// ends the wait.
BOOL StartWaitingForDeviceTCPDataRequestMsgOnClone()
{
    return StartAutoWait(g_hResDataReplyEvent, 0, REPLY_WAIT_MS, [](bool replied) {
        if (replied) {
            log_message(2, "WaitingForDeviceTCPDataRequestMsgOnClone::Msg Received");
            return;
        }
        log_message(2, "WaitingForDeviceTCPDataRequestMsgOnClone::Msg wasn't received");
        SendToMainWindow(WM_CLONE_DATA_NOT_RECEIVED);
    });
}

// The number picks out this request's reply; 0 would accept any. An ipNet of 0 names the
// configured unit in the messages.
BOOL StartWaitingForGUActivityStatMsgFromCard(DWORD number, DWORD ipNet)
{
    WaitUnit unit(ipNet);
    return StartAutoWait(g_hActivityStatEvent, number, REPLY_WAIT_MS, [unit](bool replied) {
        if (replied) {
            log_message(2, "WaitingForGUActivityStatMsgFromCard: Msg received from %s", unit.ipText.c_str());
            return;
        }
        KillDeviceTCPClientTask(0);
        log_message(2, "WaitingForGUActivityStatMsgFromCard: msg wasn't received from %s", unit.ipText.c_str());
        // Cleared before the window is told and the question is shown, so the number is already 0
        // while the user decides.
        SetActivityStatSeqNum(0);
        SendToMainWindow(WM_ACTIVITY_STAT_NO_REPLY);
        int answer = show_message_box(nullptr, "GU Radio Activity Statistics", MB_ICONHAND | MB_YESNO,
                                      "Radio Activity Statistics for GU with ip %s can not be retrieved.\nGU is "
                                      "offline or doesn't support Radio Activity Statistics.\n Would you like to "
                                      "restart the test?",
                                      unit.ipText.c_str());
        // Yes starts no new wait here: it posts the statistics command to the main window, and
        // this callback ends.
        if (answer == IDYES)
            PostToMainWindow(WM_COMMAND, ID_RADIO_ACTIVITY_STATISTICS, 0);
    });
}

BOOL StartWaitingForGUResetActivityStatMsgFromCard(DWORD number, DWORD ipNet)
{
    WaitUnit unit(ipNet);
    return StartAutoWait(g_hActivityStatResetEvent, number, REPLY_WAIT_MS, [unit](bool replied) {
        if (replied) {
            log_message(2, "WaitingForGUResetActivityStatMsgFromCard: Msg received from %s", unit.ipText.c_str());
            return;
        }
        KillDeviceTCPClientTask(0);
        log_message(2, "WaitingForGUResetActivityStatMsgFromCard: msg wasn't received from %s", unit.ipText.c_str());
        // The reset request has a number of its own, so this time-out leaves the one cleared by
        // the statistics wait alone.
        SetResetActivityStatSeqNum(0);
        show_message_box(nullptr, "Reset GU Radio Activity Statistics", MB_ICONHAND,
                         "Reset Radio Activity Statistics request for GU with ip %s can not be proceeded.\nGU is "
                         "offline or doesn't support ResetRadio Activity Statistics.",
                         unit.ipText.c_str());
    });
}

// A reply ends this wait silently; only the time-out is shown to the user.
BOOL StartWaitingForGUResetAck(DWORD ipNet)
{
    WaitUnit unit(ipNet);
    return StartAutoWait(g_hResetAckEvent, 0, REPLY_WAIT_MS, [unit](bool replied) {
        if (!replied)
            show_message_box(nullptr, "Reset GU", MB_ICONASTERISK, "No response from Gateway Unit %s for Reset request",
                             unit.ipText.c_str());
    });
}

BOOL StartWaitingForProgButtonsReport(DWORD ipNet)
{
    // The address is used as given: unlike WaitUnit, there is no fallback to the configured unit
    // for 0.
    std::string ipText = UnitIpText(ipNet);
    return StartAutoWait(
        g_hProgButtonsReportEvent, 0, static_cast<DWORD>(GetGUResponseTimeout()), [ipText](bool replied) {
            if (replied) {
                log_message(2, "Finished trying to get Program Buttons List Report from %s", ipText.c_str());
                return;
            }
            log_message(2, "add/modify Gateway Unit %s - no response from Gateway Unit", ipText.c_str());
            // On a time-out the window gets an empty UnitReply under the report's own message,
            // ahead of the message box.
            SendToMainWindow(WM_PROG_BUTTONS_REPORT, UnitReply{});
            show_message_box(nullptr, "No Reply from GU", MB_ICONEXCLAMATION,
                             "No response from Gateway Unit %s\nPlease check connection to GU\nor "
                             "update GU software version.",
                             ipText.c_str());
        });
}

BOOL StartWaitingForTerrConfigReply(DWORD sequence)
{
    // The sender reset the event before its request went out: a quick reply is not missed.
    return StartWait(g_hTerritoryConfigReplyEvent, 0, TERR_CONFIG_REPLY_WAIT_MS, [sequence](bool replied) {
        // The sequence goes to the time-out handler only; the wait itself takes any signal on the
        // event.
        if (!replied)
            TerrConfigReplyTimedOut(sequence);
    });
}
