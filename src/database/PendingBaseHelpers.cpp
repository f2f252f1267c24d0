// TEMPORARY: see PendingBaseHelpers.h.
#include "database/PendingBaseHelpers.h"

#include "baselib/log_core.h"

#include <arpa/inet.h>
#include <atomic>

namespace {
std::atomic<double> g_upperLeftLatitude{90.0};
std::atomic<double> g_lowerRightLatitude{-90.0};
std::atomic<double> g_upperLeftLongitude{-180.0};
std::atomic<double> g_lowerRightLongitude{180.0};
}

void set_map_left_upper_latitude(double value) { g_upperLeftLatitude = value; }
double get_map_left_upper_latitude() { return g_upperLeftLatitude; }
void set_map_right_lower_latitude(double value) { g_lowerRightLatitude = value; }
double get_map_right_lower_latitude() { return g_lowerRightLatitude; }
void set_map_left_upper_longitude(double value) { g_upperLeftLongitude = value; }
double get_map_left_upper_longitude() { return g_upperLeftLongitude; }
void set_map_right_lower_longitude(double value) { g_lowerRightLongitude = value; }
double get_map_right_lower_longitude() { return g_lowerRightLongitude; }

BOOL CheckIndexRange(int index, int count)
{
    if (index >= 0 && index < count) {
        return TRUE;
    }
    log_error("Index %d is not in range =[0, %d)", index, count);
    return FALSE;
}

void IpToString(DWORD ipNet, char* buffer)
{
    in_addr address{};
    address.s_addr = ipNet;
    if (inet_ntop(AF_INET, &address, buffer, 16) == nullptr) {
        buffer[0] = '\0';
    }
}
