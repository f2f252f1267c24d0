// Reply events: the handler that receives an awaited answer sets its event; a wait thread (or the requesting code)
// waits for it with a time-out. Unnamed, initially not set, made when the program starts and kept for its life.
// Fifteen of the unit and OMC reply events are auto-reset; g_hGUConnectReplyEvent and g_hConnectOneToOneAckEvent
// are manual-reset and reset by their waiter right before it waits.
#pragma once

#include "platform/Sync.h"

extern const HANDLE g_hResDataReplyEvent;          // UDP CONFIG_ADD_DEVICE_MSG / CONFIG_UPDATE_DEVICE_DBF_MSG
extern const HANDLE g_hUdpDBUpdateEvent;           // UDP DB_UPDATE_MSG (nobody waits)
extern const HANDLE g_hGUAddModifyReplyEvent;      // the OMC's add or modify reply
extern const HANDLE g_hGURemovedEvent;             // the OMC's removal acknowledge
extern const HANDLE g_hTerritoryConfigReplyEvent;  // the awaited territory-configuration reply arrived
extern const HANDLE g_hTRCToneRadioConfigEvent;    // GET/UPDATE_TRC_TONE_RADIO_CONFIG replies
extern const HANDLE g_hDBConfigSeq2Event;          // GET/UPDATE_DB_CONFIG_MSG_SEQ2 replies
extern const HANDLE g_hActivityStatEvent;          // RADIO_ACTIVITY_STAT
extern const HANDLE g_hActivityStatResetEvent;     // RADIO_ACTIVITY_STAT_RESET
extern const HANDLE g_hAudioFileSavedEvent;        // UDP SAVE_AUDIO_FILE
extern const HANDLE g_hAudioSettingsEvent;         // UDP GET_AUDIO_SETTINGS
extern const HANDLE g_hOMCSystemParamsEvent;       // the system parameters asked for after a login arrived
extern const HANDLE g_hResetAckEvent;              // UDP_ACK after a reboot request
extern const HANDLE g_hProgButtonsReportEvent;     // INIT_RADIO_PROG_BUTTONS / SET_ALL_BUTTONS_DEFAULT_VALUES
extern const HANDLE g_hRadioCmdReplyEvent;         // GET/SET_RADIO_CMD_BTN_DEF, TRY_RADIO_CMD (nobody waits)
extern const HANDLE g_hGUConnectReplyEvent;        // manual: a unit connection failed or DB_INFO_MSG answered
extern const HANDLE g_hConnectOneToOneAckEvent;    // manual: a talk-path connect or disconnect reply arrived

// The OMC state change dialog's replies: its change acknowledgement, the mode of a server and the other
// server's mode information.
extern const HANDLE g_hOMCModeChangeAckEvent;
extern const HANDLE g_hOMCModeReplyEvent;
extern const HANDLE g_hOMCOtherServerReplyEvent;

// The OMC server (IPv4, network byte order) a mode change was sent to; 0 when none is pending.
void SetPendingOMCModeChangeIp(DWORD ipNet);
DWORD GetPendingOMCModeChangeIp();

// A reply carrying a request number (stamp, sequence number) was accepted: the number is kept with the event, the
// requests expecting that number learn of it (ExpectedReply), then the event is set.
void SignalReply(const HANDLE& event, DWORD number);

// A request's claim on the reply with its number on an event, made before the request is sent. From then on a
// reply signalled with that number sets Arrived() (manual-reset, it stays set); replies with other numbers leave it
// alone, so a wait on Arrived() sleeps until its own reply comes.
class ExpectedReply {
public:
    ExpectedReply(const HANDLE& event, DWORD number);
    ~ExpectedReply();
    ExpectedReply(const ExpectedReply&) = delete;
    ExpectedReply& operator=(const ExpectedReply&) = delete;

    const HANDLE& Arrived() const { return m_arrived; }
    const KernelObject* Event() const { return m_event; }
    DWORD Number() const { return m_number; }

private:
    const KernelObject* m_event;
    DWORD m_number;
    HANDLE m_arrived;
};

// Waits up to milliseconds for a reply to the request with this number: WAIT_OBJECT_0 when one was signalled
// with the number (any number when it is 0), WAIT_TIMEOUT otherwise. A reply with another number is left on the
// event for whoever waits for it.
DWORD WaitForReply(const HANDLE& event, DWORD number, DWORD milliseconds);
