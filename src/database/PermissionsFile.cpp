#include "database/PermissionsFile.h"

#include <algorithm>
#include <cstring>

std::string EncodePermissionsFile(const BYTE* table)
{
    return std::string(reinterpret_cast<const char*>(table), PERMISSIONS_FILE_SIZE);
}

bool DecodePermissionsFile(const std::string& bytes, BYTE* table)
{
    if (bytes.size() != PERMISSIONS_FILE_SIZE)
        return false;
    if (!std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0 || c == 1; }))
        return false;
    std::memcpy(table, bytes.data(), PERMISSIONS_FILE_SIZE);
    return true;
}
