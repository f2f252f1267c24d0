/*
 * Turns a unit's raw result record into named fields, checks the recording name a unit gives, and
 * packs a result for posting to a channel panel. The functions keep no state, and the decoder and
 * the wrapper rely on the caller for a full 326-byte record.
 */
#include "audio/ScopeTestRecords.h"

#include "database/ByteOrder.h"

#include <cstring>

ScopeTestResult DecodeScopeTestResult(const BYTE* record)
{
    ScopeTestResult result;
    result.sequence = LoadRaw32(record + 8);
    result.durationSeconds = NetToHost16(LoadRaw16(record + 12));
    // The byte is signed: 0xFF reads as -1.
    result.errorCode = static_cast<signed char>(record[16]);
    result.channel = record[19];
    result.unitIpNet = LoadRaw32(record + 21);
    // The name field may fill all 19 bytes without a terminating zero, so the length is bounded.
    result.fileName.assign(reinterpret_cast<const char*>(record + 35),
                           strnlen(reinterpret_cast<const char*>(record + 35), 19));
    result.bitCount = record[55];
    // Points into the caller's record and is valid only as long as that is.
    result.bits = record + 56;
    return result;
}

bool IsSafeRecordingName(const std::string& name)
{
    if (name.empty() || name.size() > 19 || name.find("..") != std::string::npos)
        return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':')
            return false;
    return true;
}

std::vector<BYTE> WrapScopeResult(const BYTE* record, int triggerLevel, int timerSlot, const char* title,
                                  const BYTE* request)
{
    ScopeResultWrapper wrapper;
    std::memcpy(wrapper.record, record, SCOPE_RESULT_SIZE);
    wrapper.triggerLevel = triggerLevel;
    wrapper.timerSlot = timerSlot;
    // At most 255 characters are copied, so the zeroed last byte still ends the title.
    std::strncpy(wrapper.title, title, sizeof wrapper.title - 1);
    wrapper.triggerSeries = 1;
    // Channel 0 reads the address at 20 + 4 = 24, any other at 38 + 4 = 42.
    std::size_t part = record[19] == 0 ? scopereq::kChannelA : scopereq::kChannelB;
    wrapper.expectedUnitIpNet = LoadRaw32(request + part + scopereq::kPartIp);
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&wrapper);
    return std::vector<BYTE>(bytes, bytes + sizeof wrapper);
}
