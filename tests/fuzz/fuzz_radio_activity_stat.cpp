// The unit's radio-activity-statistics reply as the statistics dialog reads it: any bytes of any length. The reader
// either refuses the reply or gives at most eight ports whose entries and names lie within the bytes it was given.
#include "FuzzSupport.h"

#include "comm/RadioActivityStat.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::InitOnce();
    // An exact-size copy: a read past the reply's end is caught.
    std::vector<BYTE> reply(data, data + size);
    RadioActivityStat statistics;
    std::string why;
    if (!ReadRadioActivityStat(reply.data(), static_cast<int>(reply.size()), statistics, why)) {
        if (!statistics.ports.empty() || why.empty())
            std::abort();
        return 0;
    }
    std::size_t count = statistics.ports.size();
    if (count > RADIO_ACTIVITY_MAX_PORTS ||
        RADIO_ACTIVITY_FIRST_PORT_OFFSET + count * RADIO_ACTIVITY_PORT_ENTRY_SIZE > size)
        std::abort();
    for (const RadioActivityPort& port : statistics.ports)
        if (port.name.size() >= RADIO_ACTIVITY_PORT_NAME_SIZE)
            std::abort();
    return 0;
}
