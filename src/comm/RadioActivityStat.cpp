/*
 * Decodes the reply into a local result, checking the head length, the port count and the room for
 * the entries before it reads an entry. ReadPort decodes one entry, and out gets the result only
 * when all of them were good.
 */
#include "comm/RadioActivityStat.h"

#include "database/ByteOrder.h"
#include "platform/Format.h"

#include <cstring>

namespace {

bool ReadPort(const BYTE* entry, int index, RadioActivityPort& port, std::string& why)
{
    const char* name = reinterpret_cast<const char*>(entry + RADIO_ACTIVITY_PORT_NAME_OFFSET);
    // The terminator must be found first, because the assignment to port.name reads up to it.
    if (memchr(name, '\0', RADIO_ACTIVITY_PORT_NAME_SIZE) == nullptr) {
        why = Format("the name of port entry %d has no end within its %d bytes", index, RADIO_ACTIVITY_PORT_NAME_SIZE);
        return false;
    }
    port.portIndex = entry[0];
    port.name = name;
    // 85 is the first byte after the name (4 + 81). Bytes 97 to 100 are not read.
    port.pttPeriod = LoadNet32(entry + 85);
    port.pttTotal = LoadNet32(entry + 89);
    port.pttMax = LoadNet32(entry + 93);
    port.audioPeriod = LoadNet32(entry + 101);
    port.audioTotal = LoadNet32(entry + 105);
    port.audioMax = LoadNet32(entry + 109);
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
    int count = LoadNet16(reply + RADIO_ACTIVITY_PORT_COUNT_OFFSET);
    if (count > RADIO_ACTIVITY_MAX_PORTS) {
        why = Format("port count %d is above %d", count, RADIO_ACTIVITY_MAX_PORTS);
        return false;
    }
    // Two entries need 30 + 2 * 117 = 264 bytes, so a length of 263 fails. A count of 0 passes and
    // gives an empty list.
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
