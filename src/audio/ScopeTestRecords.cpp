#include "audio/ScopeTestRecords.h"

#include "database/ByteOrder.h"

#include <cstring>

ScopeTestResult DecodeScopeTestResult(const BYTE* record)
{
    ScopeTestResult result;
    result.sequence = LoadRaw32(record + 8);
    result.durationSeconds = NetToHost16(LoadRaw16(record + 12));
    result.errorCode = static_cast<signed char>(record[16]);
    result.channel = record[19];
    result.unitIpNet = LoadRaw32(record + 21);
    result.fileName.assign(reinterpret_cast<const char*>(record + 35),
                           strnlen(reinterpret_cast<const char*>(record + 35), 19));
    result.bitCount = record[55];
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
