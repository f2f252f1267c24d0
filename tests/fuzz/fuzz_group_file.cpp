// Group.txt read over a loaded routing table, privileges worked out, and the file written again.
#include "FuzzDatabase.h"

#include "database/RoutingTblFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::FuzzDatabase fdb;
    static const std::string routing = EncodeRoutingTblBin(fuzz::SmallSystem());
    fdb.Put(ROUTING_BIN_SLOT, &routing);
    std::string groups(reinterpret_cast<const char*>(data), size);
    fdb.Put(GROUP_SLOT, &groups);
    fdb.db->LoadRoutingTblFiles(fdb.files);
    fdb.db->CalculatePrivileges();
    fdb.db->CreateGroupTblFile(fdb.files, 1);
    return 0;
}
