// RoutingTBL.bin read into the system database, then written out again as binary and text.
#include "FuzzDatabase.h"

#include "database/RoutingTblFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::FuzzDatabase fdb;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    fdb.Put(ROUTING_BIN_SLOT, &bytes);
    fdb.db->ReadRoutingTblBinFile();
    FindRoutingTblBinDamage(bytes);
    for (const sRoutingTblBinRecord& record : DecodeRoutingTblBin(bytes).records)
        FormatRoutingTblTextLine(record);
    fdb.db->CalculatePrivileges();
    fdb.db->CreateRoutingTblFile(fdb.files, 1);
    return 0;
}
