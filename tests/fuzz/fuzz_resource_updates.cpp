// The main window's side of the OMC's resource and talk-path messages: the fixed-size copies of a resource message
// and of a resource delete, and a connection table of the received length, applied to a loaded database.
#include "RoutingFuzz.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::FuzzDatabase fdb;
    fuzz::LoadSmallSystem(fdb);
    std::vector<std::string> parts = fuzz::SplitParts(data, size, 3);
    std::vector<BYTE> resources(RESOURCE_MSG_SIZE, 0);
    std::memcpy(resources.data(), parts[0].data(), std::min(parts[0].size(), resources.size()));
    fdb.db->UpdateResourcesFromOMC(resources.data());
    std::vector<BYTE> removal(RESOURCE_DELETE_MSG_SIZE, 0);
    std::memcpy(removal.data(), parts[1].data(), std::min(parts[1].size(), removal.size()));
    fdb.db->DeleteResrcRecord(removal.data());
    std::vector<BYTE> table(parts[2].begin(), parts[2].end());
    fdb.db->UpdateConnectionTableMsg(table.data(), static_cast<int>(table.size()));
    return 0;
}
