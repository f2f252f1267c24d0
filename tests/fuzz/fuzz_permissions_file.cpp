// PermissionsData.bin: a refused file leaves the caller's table as it was.
#include "FuzzDatabase.h"

#include "database/PermissionsFile.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::FuzzDatabase fdb;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    fdb.Put(PERMISSIONS_SLOT, &bytes);
    BYTE table[PERMISSIONS_FILE_SIZE];
    // The 7 marks the whole table beforehand, so after a read that returns 0 the loop can tell a
    // byte the reader wrote from one it left alone. Other results are not checked.
    std::memset(table, 7, sizeof table);
    int read = fdb.db->ReadUserTypePermsDataToStruct(table);
    for (BYTE value : table) {
        if (read == 0 && value != 7)
            fuzz::Fail("a refused permissions file changed the table");
    }
    return 0;
}
