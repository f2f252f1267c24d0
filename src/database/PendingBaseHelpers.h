// TEMPORARY: stand-ins for general helpers of the base library that are being written on another
// branch (map bounds, index range check, address text, file slots). Drop this file and its .cpp
// once that branch is merged, and include the base library's header instead.
#pragma once

#include "platform/WinTypes.h"

#include <cstdio>
#include <string>

// Map bounds: the rectangle of valid coordinates.
void set_map_left_upper_latitude(double value);
double get_map_left_upper_latitude();
void set_map_right_lower_latitude(double value);
double get_map_right_lower_latitude();
void set_map_left_upper_longitude(double value);
double get_map_left_upper_longitude();
void set_map_right_lower_longitude(double value);
double get_map_right_lower_longitude();

// TRUE when 0 <= index < count; else logs "Index %d is not in range =[0, %d)".
BOOL CheckIndexRange(int index, int count);

// Dotted text of an IPv4 address in network order; empty when it cannot be converted.
void IpToString(DWORD ipNet, char* buffer);

struct sFileSlot {
    FILE* file = nullptr;
    char path[MAX_PATH] = {};
};
constexpr int ROUTING_TBL_FILES_NUM = 16;
struct sRoutingTblFiles {
    sFileSlot slot[ROUTING_TBL_FILES_NUM];
};
