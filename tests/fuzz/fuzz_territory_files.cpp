// The territory files (organizations, regions, counties, state, PSAPs) read together, as the database loads them,
// then written again. The input holds the five files in that order.
#include "FuzzDatabase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::FuzzDatabase fdb;
    std::vector<std::string> parts = fuzz::SplitParts(data, size, 5);
    const int slots[] = {AGENCY_SLOT, REGION_SLOT, COUNTY_SLOT, STATE_SLOT, PSAP_SLOT};
    for (int i = 0; i < 5; ++i)
        fdb.Put(slots[i], &parts[static_cast<std::size_t>(i)]);
    fdb.db->LoadTerritoryFiles();
    fdb.db->CreatePsapTblFile(fdb.files, 1);
    fdb.db->CreateCountyTblFile(fdb.files, 1);
    fdb.db->CreateRegionTblFile(fdb.files, 1);
    fdb.db->CreateAgencyTblFile(fdb.files, 1);
    fdb.db->ClearAllDBs();
    return 0;
}
