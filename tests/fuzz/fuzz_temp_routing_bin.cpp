// TempRoutingTBL.bin read over a loaded system (it replaces the resources of the units it names), and the
// single-unit update from the same file.
#include "FuzzDatabase.h"

#include "database/RoutingTblFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::FuzzDatabase fdb;
    for (const sRoutingTblBinRecord& record : fuzz::SmallSystem())
        fdb.db->AddResourceFromBinRecord(record);
    std::string bytes(reinterpret_cast<const char*>(data), size);
    fdb.Put(TEMP_ROUTING_SLOT, &bytes);
    fdb.db->ReadTempMiniRoutingTblBinFile();
    fdb.db->UpdateGuConfigFromFile(HostToNet16(1));
    fdb.db->CalculatePrivileges();
    return 0;
}
