// Layout of PermissionsData.bin: the user-type permissions table, 9 user types (in type order) by 38 rights, one
// byte each (1 allowed, 0 not), 342 bytes written and read in one piece.
#pragma once

#include "platform/WinTypes.h"

#include <cstddef>
#include <string>

constexpr std::size_t PERMISSIONS_USER_TYPES = 9;
constexpr std::size_t PERMISSIONS_RIGHTS = 38;
constexpr std::size_t PERMISSIONS_FILE_SIZE = PERMISSIONS_USER_TYPES * PERMISSIONS_RIGHTS;

std::string EncodePermissionsFile(const BYTE* table);
// True when the content holds a whole table (its first 342 bytes); only then is it copied into the table.
bool DecodePermissionsFile(const std::string& bytes, BYTE* table);
