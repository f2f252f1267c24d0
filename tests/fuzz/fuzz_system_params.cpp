// The system-parameters record as a peer sends it (network order): converted to host order the regional-site count
// is at most 20, and converting back and forth again changes nothing more.
#include "FuzzSupport.h"

#include "database/SystemParamsRecord.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::InitOnce();
    sSystemParamsRecord record;
    std::memset(&record, 0, sizeof record);
    std::memcpy(&record, data, size < sizeof record ? size : sizeof record);
    ConvertSystemParamsByteOrder(record, SYSTEM_PARAMS_NETWORK_TO_HOST);
    if (record.regionalSitesNum > MAX_REGIONAL_SITES)
        fuzz::Fail("a regional-site count above the limit in host order");
    for (int i = 0; i < record.regionalSitesNum; ++i)
        IsPreSharedKeySet(record.regionalSites[i]);
    sSystemParamsRecord host = record;
    ConvertSystemParamsByteOrder(record, SYSTEM_PARAMS_HOST_TO_NETWORK);
    ConvertSystemParamsByteOrder(record, SYSTEM_PARAMS_NETWORK_TO_HOST);
    if (std::memcmp(&record, &host, sizeof record) != 0)
        fuzz::Fail("a record converted to network order and back changed");
    return 0;
}
