// Reply events that the OMC message handlers set for the windows and wait threads that await an OMC answer.
// Auto-reset, initially not set, made when the program starts and never closed.
#pragma once

#include "platform/Sync.h"

extern const HANDLE g_hConnectOneToOneAckEvent;   // a talk-path connect or disconnect reply arrived
extern const HANDLE g_hTerritoryConfigReplyEvent; // the awaited territory-configuration reply arrived
extern const HANDLE g_hGUConnectReplyEvent;       // a unit connection failed or answered
extern const HANDLE g_hOMCSystemParamsEvent;      // the system parameters asked for after a login arrived

// The OMC state change dialog's replies: its change acknowledgement, the mode of a server and the other
// server's mode information.
extern const HANDLE g_hOMCModeChangeAckEvent;
extern const HANDLE g_hOMCModeReplyEvent;
extern const HANDLE g_hOMCOtherServerReplyEvent;

// The OMC server (IPv4, network byte order) a mode change was sent to; 0 when none is pending.
void SetPendingOMCModeChangeIp(DWORD ipNet);
DWORD GetPendingOMCModeChangeIp();
