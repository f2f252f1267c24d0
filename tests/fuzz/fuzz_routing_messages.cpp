// The OMC's routing-data group (3) over a loaded database: every message id, checked whole before it is applied.
#include "RoutingFuzz.h"

#include "comm/RoutingDataMessages.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::FuzzDatabase fdb;
    fuzz::LoadSmallSystem(fdb);
    // Exactly the received bytes, so that a read past the length is caught.
    std::vector<char> message(data, data + size);
    if (!message.empty())
        message[0] = 3;
    HandleRoutingDataGrpMsg(message.data(), static_cast<int>(message.size()));
    return 0;
}
