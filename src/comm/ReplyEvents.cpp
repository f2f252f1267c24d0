#include "comm/ReplyEvents.h"

#include <atomic>

const HANDLE g_hConnectOneToOneAckEvent = CreateEvent(FALSE, FALSE);
const HANDLE g_hTerritoryConfigReplyEvent = CreateEvent(FALSE, FALSE);
const HANDLE g_hGUConnectReplyEvent = CreateEvent(FALSE, FALSE);
const HANDLE g_hOMCSystemParamsEvent = CreateEvent(FALSE, FALSE);
const HANDLE g_hOMCModeChangeAckEvent = CreateEvent(FALSE, FALSE);
const HANDLE g_hOMCModeReplyEvent = CreateEvent(FALSE, FALSE);
const HANDLE g_hOMCOtherServerReplyEvent = CreateEvent(FALSE, FALSE);

namespace
{
std::atomic<DWORD> g_pendingModeChangeIpNet{0};
}

void SetPendingOMCModeChangeIp(DWORD ipNet)
{
    g_pendingModeChangeIpNet = ipNet;
}

DWORD GetPendingOMCModeChangeIp()
{
    return g_pendingModeChangeIpNet.load();
}
