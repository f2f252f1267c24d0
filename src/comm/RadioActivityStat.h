// The unit's radio-activity-statistics reply (group 7, message 10): up to eight port entries with the PTT-press and
// audio-recognition counters of each radio port. Multi-byte numbers are in network order.
#pragma once

#include "platform/WinTypes.h"

#include <string>
#include <vector>

constexpr int RADIO_ACTIVITY_MAX_PORTS = 8;
constexpr int RADIO_ACTIVITY_PORT_COUNT_OFFSET = 28;
constexpr int RADIO_ACTIVITY_FIRST_PORT_OFFSET = 30;
constexpr int RADIO_ACTIVITY_PORT_ENTRY_SIZE = 117;
constexpr int RADIO_ACTIVITY_PORT_NAME_OFFSET = 4;
constexpr int RADIO_ACTIVITY_PORT_NAME_SIZE = 81;
static_assert(RADIO_ACTIVITY_FIRST_PORT_OFFSET + RADIO_ACTIVITY_MAX_PORTS * RADIO_ACTIVITY_PORT_ENTRY_SIZE == 966,
              "eight port entries fill the 966-byte reply");

// One port entry as read (host order).
struct RadioActivityPort {
    BYTE portIndex = 0;
    std::string name;
    DWORD pttPeriod = 0;  // minutes
    DWORD pttTotal = 0;
    DWORD pttMax = 0;  // per minute
    DWORD audioPeriod = 0;
    DWORD audioTotal = 0;
    DWORD audioMax = 0;
};

struct RadioActivityStat {
    DWORD seqNum = 0;  // the u32 at offset 8 as the machine holds it (the echoed request number)
    std::vector<RadioActivityPort> ports;
};

// Reads a reply of length bytes. False, with the reason in why, when the port count is above eight or does not fit
// in length, or a port name has no terminator within its 81 bytes; out is then left empty.
bool ReadRadioActivityStat(const BYTE* reply, int length, RadioActivityStat& out, std::string& why);
