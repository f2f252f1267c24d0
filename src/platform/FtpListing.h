// FTP directory listings: the lines of a LIST reply in the Unix form ("drwxr-xr-x 2 u g 4096 Jan  5 12:00 name") and
// the DOS form ("01-05-26  12:00PM  <DIR>  name"), and the DOS-style patterns the system searches with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FtpFileInfo {
    std::string name;
    bool isDirectory = false;
    std::uint64_t size = 0;
    bool hasTime = false;
    std::int64_t lastWrite = 0;  // seconds since 1970, UTC
};

// Reads one listing line. False for lines of neither form (totals, blank lines). now (seconds since 1970) gives the
// year of Unix lines that show a time of day instead of a year: the latest year that is not in the future.
bool ParseFtpListLine(const std::string& line, std::int64_t now, FtpFileInfo& entry);

// Reads every line of a listing (CR LF or LF), leaving out "." and "..".
std::vector<FtpFileInfo> ParseFtpListing(const std::string& listing, std::int64_t now);

// The pattern match of a file search: '*' any run of characters, '?' one character, "*.*" every name; a pattern
// without wildcards names exactly one entry (case kept).
bool FtpPatternMatches(const std::string& pattern, const std::string& name);
