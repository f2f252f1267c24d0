/*
 * Creates the reply events and matches numbered replies with their requests. SignalReply records
 * the latest number for the event, sets the private event of the matching ExpectedReply objects,
 * then sets the shared event. g_numbersLock guards both the number map and the list of claims.
 */
#include "comm/ReplyEvents.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <vector>

const HANDLE g_hResDataReplyEvent = CreateEvent(FALSE, FALSE);
const HANDLE g_hUdpDBUpdateEvent = CreateEvent(FALSE, FALSE);
const HANDLE g_hGUAddModifyReplyEvent = CreateEvent(FALSE, FALSE);
const HANDLE g_hGURemovedEvent = CreateEvent(FALSE, FALSE);
const HANDLE g_hTerritoryConfigReplyEvent = CreateEvent(FALSE, FALSE);
const HANDLE g_hTRCToneRadioConfigEvent = CreateEvent(FALSE, FALSE);
const HANDLE g_hDBConfigSeq2Event = CreateEvent(FALSE, FALSE);
const HANDLE g_hActivityStatEvent = CreateEvent(FALSE, FALSE);
const HANDLE g_hActivityStatResetEvent = CreateEvent(FALSE, FALSE);
const HANDLE g_hAudioFileSavedEvent = CreateEvent(FALSE, FALSE);
const HANDLE g_hAudioSettingsEvent = CreateEvent(FALSE, FALSE);
const HANDLE g_hOMCSystemParamsEvent = CreateEvent(FALSE, FALSE);
const HANDLE g_hResetAckEvent = CreateEvent(FALSE, FALSE);
const HANDLE g_hProgButtonsReportEvent = CreateEvent(FALSE, FALSE);
const HANDLE g_hRadioCmdReplyEvent = CreateEvent(FALSE, FALSE);
const HANDLE g_hGUConnectReplyEvent = CreateEvent(TRUE, FALSE);
const HANDLE g_hConnectOneToOneAckEvent = CreateEvent(TRUE, FALSE);
const HANDLE g_hOMCModeChangeAckEvent = CreateEvent(FALSE, FALSE);
const HANDLE g_hOMCModeReplyEvent = CreateEvent(FALSE, FALSE);
const HANDLE g_hOMCOtherServerReplyEvent = CreateEvent(FALSE, FALSE);

namespace {

std::atomic<DWORD> g_pendingModeChangeIpNet{0};

std::mutex g_numbersLock;
std::map<const KernelObject*, DWORD> g_signalledNumbers;
std::vector<const ExpectedReply*> g_expectedReplies;

// Only the latest number of an event is kept; 0 means that none was signalled yet.
DWORD SignalledNumber(const HANDLE& event)
{
    std::lock_guard<std::mutex> guard(g_numbersLock);
    auto found = g_signalledNumbers.find(event.get());
    return found == g_signalledNumbers.end() ? 0 : found->second;
}

}  // namespace

void SetPendingOMCModeChangeIp(DWORD ipNet)
{
    g_pendingModeChangeIpNet = ipNet;
}

DWORD GetPendingOMCModeChangeIp()
{
    return g_pendingModeChangeIpNet.load();
}

ExpectedReply::ExpectedReply(const HANDLE& event, DWORD number)
    : m_event(event.get()), m_number(number), m_arrived(CreateEvent(TRUE, FALSE))
{
    // m_arrived exists by now: once the object is in the list, another thread may set it.
    std::lock_guard<std::mutex> guard(g_numbersLock);
    g_expectedReplies.push_back(this);
}

ExpectedReply::~ExpectedReply()
{
    // The list holds plain pointers, so the object must leave it under the lock before it dies.
    std::lock_guard<std::mutex> guard(g_numbersLock);
    std::erase(g_expectedReplies, this);
}

void SignalReply(const HANDLE& event, DWORD number)
{
    {
        std::lock_guard<std::mutex> guard(g_numbersLock);
        // Stored before the event is set, so that a waiter woken by it finds this number or a
        // newer one.
        g_signalledNumbers[event.get()] = number;
        for (const ExpectedReply* expected : g_expectedReplies)
            if (expected->Event() == event.get() && expected->Number() == number)
                SetEvent(expected->Arrived());
    }
    SetEvent(event);
}

DWORD WaitForReply(const HANDLE& event, DWORD number, DWORD milliseconds)
{
    if (number == 0)
        return WaitForSingleObject(event, milliseconds);
    // Claimed before the look at the shared event, so that a reply arriving between that look and
    // the last wait is still caught.
    ExpectedReply expected(event, number);
    // A reply that came before the call counts when it is still on the event.
    if (SignalledNumber(event) == number && WaitForSingleObject(event, 0) == WAIT_OBJECT_0) {
        // The wait above took the auto-reset event. If 7 was expected but 8 was signalled in
        // between, the number now reads 8 and the event is set again for its waiter.
        if (SignalledNumber(event) == number)
            return WAIT_OBJECT_0;
        SetEvent(event);
    }
    return WaitForSingleObject(expected.Arrived(), milliseconds) == WAIT_OBJECT_0 ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}
