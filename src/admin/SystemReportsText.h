// The texts of the OMC's connected-users and SIP-servers reports as the system reports window prints them.
#pragma once

#include "platform/WinTypes.h"

#include <ctime>
#include <string>
#include <vector>

// The report's lines (CR, LF or both end a line; empty lines are skipped).
std::vector<std::string> SplitReportLines(const std::string& text);
// A time in seconds since 1970 (-1: now) as local time text without its line end.
std::string ReportTimeText(long long seconds);
// The printed lines of a report of the kind (0 connected users, 1 SIP servers); none for an empty text.
std::vector<std::string> FormatSystemReport(WORD kind, const std::string& text);
