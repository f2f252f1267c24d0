#include "database/PermissionsFile.h"

#include <cstring>

std::string EncodePermissionsFile(const BYTE* table)
{
    return std::string(reinterpret_cast<const char*>(table), PERMISSIONS_FILE_SIZE);
}

bool DecodePermissionsFile(const std::string& bytes, BYTE* table)
{
    // The table is read in one piece: a shorter file is no table; bytes beyond it are not part of it.
    if (bytes.size() < PERMISSIONS_FILE_SIZE)
        return false;
    std::memcpy(table, bytes.data(), PERMISSIONS_FILE_SIZE);
    return true;
}
