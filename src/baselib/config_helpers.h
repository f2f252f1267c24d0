// Small shared helpers: the local host's address, index range check, the TCP keep-alive time,
// the map bounds, the sound thread, the software-version check and the init.cfg data-file keys.
#pragma once

#include "baselib/file_slot.h"
#include "platform/WinTypes.h"

#include <cstddef>
#include <ctime>
#include <string>

// The local host's address (network byte order): the first address its name resolves to, or 0.
DWORD GetLocalHostIp();
void SetLocalHostIp(DWORD ipNet);
// The stored local address, resolved once with GetLocalHostIp while it is still 0.
DWORD GetLocalIp();

// TRUE when 0 <= index < count; otherwise logs the error and gives FALSE.
BOOL CheckIndexRange(int index, int count);

// Keep-alive time of the program's TCP connections, in milliseconds.
constexpr DWORD TCP_KEEP_ALIVE_TIME_MS = 20000;
// Sets the keep-alive time that every socket turning keep-alive on from now uses.
void SetTcpKeepAliveTime();

// Map bounds: the rectangle of valid coordinates.
void set_map_left_upper_latitude(double value);
double get_map_left_upper_latitude();
void set_map_right_lower_latitude(double value);
double get_map_right_lower_latitude();
void set_map_left_upper_longitude(double value);
double get_map_left_upper_longitude();
void set_map_right_lower_longitude(double value);
double get_map_right_lower_longitude();

// Thread procedure: plays the .wav file, synchronously when the path contains "Sounds", else asynchronously.
DWORD PlaySoundThread(std::string path);

// TRUE when the version text ("4.3_10", "5.0.12") is newer than minimum (major.minor) or has the same
// major.minor and a build above minimumBuild.
BOOL is_version_at_least(const char* version, double minimum, int minimumBuild);

// Slot of each init.cfg key in a file set.
constexpr int ROUTING_FILE_SLOT = 0;
constexpr int GROUP_FILE_SLOT = 2;
constexpr int PSAP_FILE_SLOT = 3;
constexpr int COUNTY_FILE_SLOT = 4;
constexpr int REGION_FILE_SLOT = 5;
constexpr int AGENCY_FILE_SLOT = 6;
constexpr int USER_ID_FILE_SLOT = 7;
constexpr int STATE_FILE_SLOT = 10;

// Puts the file name of one init.cfg line into its slot of the set. 0, or -1 when the line holds no value.
int ParseInitCfgLine(const char* line, sRoutingTblFiles& files);
// Logs the data-file names of a set.
void PrintRoutingTblFileNames(const sRoutingTblFiles& files);

// The C library's ctime text of a local time, without its line break; empty when the time cannot be shown.
std::string CTimeText(std::time_t when);
