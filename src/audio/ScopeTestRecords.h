// The scope test request the monitoring sheet sends to a unit, the result a unit answers for each channel, the
// wrapper a page hands a channel panel, and the window messages the sheet, its pages and their panels exchange.
#pragma once

#include "audio/AudioMessages.h"
#include "platform/WinTypes.h"

#include <cstddef>
#include <string>
#include <vector>

constexpr std::size_t SCOPE_TEST_REQUEST_SIZE = 82;
constexpr std::size_t SCOPE_CHANNEL_PART_SIZE = 18;
constexpr std::size_t SCOPE_RESULT_SIZE = 326;
constexpr std::size_t AUDIO_SETTINGS_SIZE = 24;

// Offsets of the request.
namespace scopereq {
constexpr std::size_t kSequence = 8;
constexpr std::size_t kCommand = 12;
constexpr std::size_t kDuration = 13;
constexpr std::size_t kConstant60 = 15;
constexpr std::size_t kTriggerChannel = 17;
constexpr std::size_t kTriggerLevel = 18;
constexpr std::size_t kChannelA = 20;
constexpr std::size_t kChannelB = 38;
constexpr std::size_t kHostIp = 56;
// Inside a channel part.
constexpr std::size_t kPartResource = 0;
constexpr std::size_t kPartChannel = 2;
constexpr std::size_t kPartDirection = 3;
constexpr std::size_t kPartIp = 4;
}  // namespace scopereq

// The fields of a result that the windows use.
struct ScopeTestResult {
    DWORD sequence = 0;  // as the request carried it
    int durationSeconds = 0;
    signed char errorCode = 0;
    BYTE channel = 0;
    DWORD unitIpNet = 0;
    std::string fileName;  // at most 19 characters
    int bitCount = 0;
    const BYTE* bits = nullptr;
};

// Decodes a 326-byte result record.
ScopeTestResult DecodeScopeTestResult(const BYTE* record);

// A recording name a unit may give: 1 to 19 characters, no path separator, no "..", no control character.
bool IsSafeRecordingName(const std::string& name);

// What a page posts to a channel panel with a result.
struct ScopeResultWrapper {
    BYTE record[SCOPE_RESULT_SIZE] = {};
    int triggerLevel = 0;
    int timerSlot = 0;  // the page's timer of this channel (1 = A, 2 = B)
    char title[256] = {};
    int triggerSeries = 1;
    DWORD expectedUnitIpNet = 0;  // the unit the request addressed for this channel
};

// The wrapper of a result for the panel of its channel, as the bytes of a posted message: the trigger level, the
// page's timer slot of the channel, the test title and the unit the page's request addressed for that channel.
std::vector<BYTE> WrapScopeResult(const BYTE* record, int triggerLevel, int timerSlot, const char* title,
                                  const BYTE* request);
