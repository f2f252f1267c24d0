#include "comm/ReplyEvents.h"

#include <atomic>
#include <map>
#include <mutex>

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

DWORD GetSignalledReplyNumber(const HANDLE& event)
{
    return SignalledNumber(event);
}

void SignalReply(const HANDLE& event, DWORD number)
{
    {
        std::lock_guard<std::mutex> guard(g_numbersLock);
        g_signalledNumbers[event.get()] = number;
    }
    SetEvent(event);
}

DWORD WaitForReply(const HANDLE& event, DWORD number, DWORD milliseconds)
{
    DWORD start = GetTickCount();
    for (;;) {
        DWORD passed = GetTickCount() - start;
        if (passed >= milliseconds)
            return WAIT_TIMEOUT;
        if (WaitForSingleObject(event, milliseconds - passed) != WAIT_OBJECT_0)
            return WAIT_TIMEOUT;
        if (number == 0 || SignalledNumber(event) == number)
            return WAIT_OBJECT_0;
        // Not the reply to this request: another waiter may be waiting for it.
        SetEvent(event);
        Sleep(10);
    }
}
