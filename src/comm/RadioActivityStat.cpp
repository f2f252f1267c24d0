#include "comm/RadioActivityStat.h"

#include "platform/Format.h"

#include <cstring>

namespace {

DWORD NetU32At(const BYTE* at)
{
    return (static_cast<DWORD>(at[0]) << 24) | (static_cast<DWORD>(at[1]) << 16) | (static_cast<DWORD>(at[2]) << 8) |
           static_cast<DWORD>(at[3]);
}

bool ReadPort(const BYTE* entry, int index, RadioActivityPort& port, std::string& why)
{
    const char* name = reinterpret_cast<const char*>(entry + RADIO_ACTIVITY_PORT_NAME_OFFSET);
    if (memchr(name, '\0', RADIO_ACTIVITY_PORT_NAME_SIZE) == nullptr) {
        why = Format("the name of port entry %d has no end within its %d bytes", index, RADIO_ACTIVITY_PORT_NAME_SIZE);
        return false;
    }
    port.portIndex = entry[0];
    port.name = name;
    port.pttPeriod = NetU32At(entry + 85);
    port.pttTotal = NetU32At(entry + 89);
    port.pttMax = NetU32At(entry + 93);
    port.audioPeriod = NetU32At(entry + 101);
    port.audioTotal = NetU32At(entry + 105);
    port.audioMax = NetU32At(entry + 109);
    return true;
}

}  // namespace

bool ReadRadioActivityStat(const BYTE* reply, int length, RadioActivityStat& out, std::string& why)
{
    out = RadioActivityStat{};
    if (reply == nullptr || length < RADIO_ACTIVITY_FIRST_PORT_OFFSET) {
        why = Format("the reply holds %d bytes, fewer than its %d-byte head", length, RADIO_ACTIVITY_FIRST_PORT_OFFSET);
        return false;
    }
    int count = (reply[RADIO_ACTIVITY_PORT_COUNT_OFFSET] << 8) | reply[RADIO_ACTIVITY_PORT_COUNT_OFFSET + 1];
    if (count > RADIO_ACTIVITY_MAX_PORTS) {
        why = Format("port count %d is above %d", count, RADIO_ACTIVITY_MAX_PORTS);
        return false;
    }
    if (RADIO_ACTIVITY_FIRST_PORT_OFFSET + count * RADIO_ACTIVITY_PORT_ENTRY_SIZE > length) {
        why = Format("%d port entries do not fit in %d bytes", count, length);
        return false;
    }
    RadioActivityStat read;
    std::memcpy(&read.seqNum, reply + 8, sizeof read.seqNum);
    for (int i = 0; i < count; ++i) {
        RadioActivityPort port;
        if (!ReadPort(reply + RADIO_ACTIVITY_FIRST_PORT_OFFSET + i * RADIO_ACTIVITY_PORT_ENTRY_SIZE, i, port, why))
            return false;
        read.ports.push_back(std::move(port));
    }
    out = std::move(read);
    return true;
}
