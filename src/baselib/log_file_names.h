// Names of log files: the local time the file was opened, "%H-%M-%S_%b_%d_%Y" with English month names, and
// ".txt". A file opened in the same second as an existing one gets a serial number: "..._2024_2.txt".
#pragma once

#include "platform/WinTypes.h"

#include <compare>
#include <string>

// The time in a log file's name, with its serial number (1 for a name without one); orders files by age.
struct LogFileTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int serial = 0;
    auto operator<=>(const LogFileTime&) const = default;
};

// "hh-mm-ss_Mon_DD_YYYY" for the given local time.
std::string LogFileBaseName(const SYSTEMTIME& time);

// The file name (no folder) for the time and serial: serial 1 gives the plain name, higher serials append "_<n>".
std::string LogFileName(const SYSTEMTIME& time, int serial);

// True when name (no folder) is a log file's name; then time holds the time and serial from the name.
bool ParseLogFileName(const std::string& name, LogFileTime* time);
