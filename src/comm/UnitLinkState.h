// State of the main window and of the configuration manager that the gateway-unit links read and write: the
// unit being configured, the pending configuration-request time, the pending statistics numbers, the unit whose
// programmable-buttons report is awaited, and the windows that receive unit replies. Every value may be used
// from any thread.
#pragma once

#include "platform/WinTypes.h"

#include <string>

// The unit being configured: IPv4 (network order) and its dotted text.
void SetConfiguredUnit(DWORD ipNet, const std::string& ipText);
void SetConfiguredUnitIpText(const std::string& ipText);
DWORD GetConfiguredUnitIp();
std::string GetConfiguredUnitIpText();

// The request time of the configuration request awaited from a unit (0 = none).
void SetPendingGUConfigRequestTime(DWORD stamp);
DWORD GetPendingGUConfigRequestTime();

// Pending radio-activity-statistics numbers (0 = nothing outstanding).
void SetActivityStatSeqNum(DWORD number);
DWORD GetActivityStatSeqNum();
void SetResetActivityStatSeqNum(DWORD number);
DWORD GetResetActivityStatSeqNum();

// The unit whose programmable-buttons report is awaited (IPv4, 0 = none).
void SetProgButtonsPendingGU(DWORD ipNet);
DWORD GetProgButtonsPendingGU();

// The radio-activity-statistics window while it is open (NULL_HWND otherwise).
void SetRGUActivityStatisticsDlg(HWND hwnd);
HWND GetRGUActivityStatisticsDlg();

// Forgets all of the above (start state).
void ResetUnitLinkState();
