/*
 * Keeps the link state in process-wide variables behind setters and getters. The numbers,
 * addresses and window handle are separate atomics, while the configured unit's text needs a mutex
 * because a string cannot be read while it is being replaced. Each value is consistent by itself,
 * but no group of values is read as one snapshot.
 */
#include "comm/UnitLinkState.h"

#include <atomic>
#include <mutex>

namespace {

std::mutex g_textLock;
std::atomic<DWORD> g_configuredIpNet{0};
std::string g_configuredIpText;
std::atomic<DWORD> g_pendingConfigTime{0};
std::atomic<DWORD> g_activityStatSeq{0};
std::atomic<DWORD> g_resetActivityStatSeq{0};
std::atomic<DWORD> g_progButtonsPendingIpNet{0};
std::atomic<HWND> g_statisticsDlg{NULL_HWND};

}  // namespace

void SetConfiguredUnit(DWORD ipNet, const std::string& ipText)
{
    std::lock_guard<std::mutex> guard(g_textLock);
    g_configuredIpNet = ipNet;
    g_configuredIpText = ipText;
}

void SetConfiguredUnitIpText(const std::string& ipText)
{
    std::lock_guard<std::mutex> guard(g_textLock);
    // The address stays as it was; only SetConfiguredUnit changes both.
    g_configuredIpText = ipText;
}

DWORD GetConfiguredUnitIp()
{
    return g_configuredIpNet.load();
}

std::string GetConfiguredUnitIpText()
{
    std::lock_guard<std::mutex> guard(g_textLock);
    return g_configuredIpText;
}

void SetPendingGUConfigRequestTime(DWORD stamp)
{
    g_pendingConfigTime = stamp;
}

DWORD GetPendingGUConfigRequestTime()
{
    return g_pendingConfigTime.load();
}

void SetActivityStatSeqNum(DWORD number)
{
    g_activityStatSeq = number;
}

DWORD GetActivityStatSeqNum()
{
    return g_activityStatSeq.load();
}

void SetResetActivityStatSeqNum(DWORD number)
{
    g_resetActivityStatSeq = number;
}

DWORD GetResetActivityStatSeqNum()
{
    return g_resetActivityStatSeq.load();
}

void SetProgButtonsPendingGU(DWORD ipNet)
{
    g_progButtonsPendingIpNet = ipNet;
}

DWORD GetProgButtonsPendingGU()
{
    return g_progButtonsPendingIpNet.load();
}

void SetRGUActivityStatisticsDlg(HWND hwnd)
{
    g_statisticsDlg = hwnd;
}

HWND GetRGUActivityStatisticsDlg()
{
    return g_statisticsDlg.load();
}

void ResetUnitLinkState()
{
    // Takes g_textLock itself, so this must not be called with that lock held. The values are
    // cleared one after another, so another thread can see some of them already reset.
    SetConfiguredUnit(0, "");
    g_pendingConfigTime = 0;
    g_activityStatSeq = 0;
    g_resetActivityStatSeq = 0;
    g_progButtonsPendingIpNet = 0;
    g_statisticsDlg = NULL_HWND;
}
