// Wait threads for unit and OMC replies. Each is started right before the request it watches (its auto-reset
// event is reset then, so a late reply to an earlier request never ends it), waits once and ends. On time-out it
// logs, tells the main window and, for the waits the operator started, shows a box; it reaches windows only by
// messages and show_message_box. A wait names the unit its request went to, or else the unit being configured,
// copied when the wait starts. A reply with the wrong number never ends a numbered wait: it sleeps on until its
// own reply or its time-out.
// A wait thread that cannot be started counts as an immediate time-out: its time-out branch runs at once on the
// calling thread. Each starter returns TRUE when its thread runs.
#pragma once

#include "platform/WinTypes.h"

#include <string>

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
