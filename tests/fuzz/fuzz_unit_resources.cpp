// A unit and its resources entered from the OMC's add or modify answer (the device record of the received length)
// and from the unit's configuration message, over a loaded database.
#include "RoutingFuzz.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::FuzzDatabase fdb;
    fuzz::LoadSmallSystem(fdb);
    std::vector<std::string> parts = fuzz::SplitParts(data, size, 2);
    sAddDeviceRecord record{};
    std::memcpy(&record, parts[0].data(), std::min(parts[0].size(), sizeof record));
    WORD holder = 0;
    fdb.db->AddNewDevice(record, parts[0].size(), holder);
    std::vector<BYTE> configuration(parts[1].begin(), parts[1].end());
    fdb.db->TreskInsertGuIntoRoutingTbl(configuration.data(), configuration.size(), HostToNet32(0x7F000105));
    return 0;
}
