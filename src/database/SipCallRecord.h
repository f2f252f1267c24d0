// SIP lines of workstations, as the OMC's SIP connection report carries them.
#pragma once

#include "platform/WinTypes.h"

#include <cstddef>

constexpr int SIP_LINES_PER_WS = 4;

// Line states.
constexpr BYTE SIP_LINE_RELEASED = 0;
constexpr BYTE SIP_LINE_CONNECTED = 1;

// Radio resource id of a line that uses no radio.
constexpr WORD SIP_NO_RADIO_ID_RAW = 0xFFFF;

#pragma pack(push, 1)

// One SIP line of a workstation.
struct sSipCallRecord {
    BYTE lineState;  // SIP_LINE_RELEASED or SIP_LINE_CONNECTED
    WORD wsResourceIdNet;
    WORD radioResourceIdNet;  // SIP_NO_RADIO_ID_RAW: none
    BYTE lineIndex;           // 0 to 3
    char sipPhoneName[20];
    char callId[30];
    char secondText[16];
    DWORD callTime;  // seconds since 1970; network order on the wire, host order once stored
    BYTE carried76[16];
    DWORD word92;  // network order on the wire, host order once stored; not interpreted
    BYTE carried96[20];
};

#pragma pack(pop)

static_assert(sizeof(sSipCallRecord) == 116);
static_assert(offsetof(sSipCallRecord, lineState) == 0);
static_assert(offsetof(sSipCallRecord, wsResourceIdNet) == 1);
static_assert(offsetof(sSipCallRecord, radioResourceIdNet) == 3);
static_assert(offsetof(sSipCallRecord, lineIndex) == 5);
static_assert(offsetof(sSipCallRecord, sipPhoneName) == 6);
static_assert(offsetof(sSipCallRecord, callId) == 26);
static_assert(offsetof(sSipCallRecord, secondText) == 56);
static_assert(offsetof(sSipCallRecord, callTime) == 72);
static_assert(offsetof(sSipCallRecord, carried76) == 76);
static_assert(offsetof(sSipCallRecord, word92) == 92);
static_assert(offsetof(sSipCallRecord, carried96) == 96);

// A line counts as in use while its phone name or its call id is not empty (read within the fields).
bool IsSipLineInUse(const sSipCallRecord& line);

// The SIP lines of one workstation: the value of the SIP database, keyed by its resource id.
struct sSipCallsEntry {
    BYTE linesInUse = 0;  // always the number of lines in use
    sSipCallRecord lines[SIP_LINES_PER_WS] = {};
};

// The number of lines of an entry that are in use.
BYTE CountSipLinesInUse(const sSipCallsEntry& calls);
