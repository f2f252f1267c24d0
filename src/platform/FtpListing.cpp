/*
 * Turns the text of an FTP directory listing into entries and matches names against search
 * patterns. ParseFtpListing cuts the text into lines and hands them to ParseFtpListLine, which
 * tries the Unix form first and the DOS form when that fails. Both parsers check blank-separated
 * tokens but take the name from the original line, so blanks inside it survive. They write the
 * entry only after the whole line has been accepted. Nothing is kept between calls; the current
 * time comes in as an argument.
 */
#include "platform/FtpListing.h"

#include <cctype>
#include <cstdlib>
#include <ctime>

namespace {

struct Token {
    std::string text;
    std::size_t end = 0;  // position after the token in the line
};

// Stops after maxTokens, so the words of a long name are not split for nothing; the end of the
// last column used tells RestOfLine where to go on.
std::vector<Token> SplitTokens(const std::string& line, std::size_t maxTokens)
{
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < line.size() && tokens.size() < maxTokens) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start)
            tokens.push_back({line.substr(start, i - start), i});
    }
    return tokens;
}

bool AllDigits(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

int MonthIndex(const std::string& text)
{
    static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
    if (text.size() != 3)
        return -1;
    std::string lower;
    for (char c : text)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (int i = 0; i < 12; ++i)
        if (lower == kMonths[i])
            return i;
    return -1;
}

// The name after position end: the blanks that separate it go, blanks inside it stay.
std::string RestOfLine(const std::string& line, std::size_t end)
{
    std::size_t start = line.find_first_not_of(" \t", end);
    if (start == std::string::npos)
        return {};
    return line.substr(start);
}

// month counts from 0. timegm takes the parts as UTC, so the local time zone of this machine plays
// no part.
std::int64_t UtcSeconds(int year, int month, int day, int hour, int minute)
{
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    return static_cast<std::int64_t>(timegm(&parts));
}

// Reads "H:MM" or "HH:MM", with or without AM or PM. "12:00PM" stays 12, "1:05PM" becomes 13 and
// "12:30AM" becomes 0. hour and minute may have been changed even when the result is false.
bool ParseClock(const std::string& text, int& hour, int& minute)
{
    std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 3 > text.size())
        return false;
    if (!AllDigits(text.substr(0, colon)) || !AllDigits(text.substr(colon + 1, 2)))
        return false;
    hour = std::atoi(text.substr(0, colon).c_str());
    minute = std::atoi(text.substr(colon + 1, 2).c_str());
    std::string suffix = text.substr(colon + 3);
    if (suffix == "PM" || suffix == "pm") {
        if (hour < 12)
            hour += 12;
    } else if (suffix == "AM" || suffix == "am") {
        if (hour == 12)
            hour = 0;
    } else if (!suffix.empty()) {
        return false;
    }
    return hour < 24 && minute < 60;
}

// "drwxr-xr-x 2 owner group 4096 Jan  5 12:00 name", with or without the group column.
bool ParseUnixLine(const std::string& line, std::int64_t now, FtpFileInfo& entry)
{
    if (line.size() < 10 || std::string("-dl").find(line[0]) == std::string::npos)
        return false;
    // Nine tokens reach the first word of the name when the group column is present.
    std::vector<Token> tokens = SplitTokens(line, 9);
    // The month is searched for because its place varies: token 5 with a group column, 4 without.
    // It needs a number before it (the size) and after it (the day), so a group named "may" behind
    // an owner's name is passed over.
    for (std::size_t m = 3; m + 2 < tokens.size(); ++m) {
        int month = MonthIndex(tokens[m].text);
        if (month < 0 || !AllDigits(tokens[m - 1].text) || !AllDigits(tokens[m + 1].text))
            continue;
        int day = std::atoi(tokens[m + 1].text.c_str());
        const std::string& yearOrClock = tokens[m + 2].text;
        int hour = 0;
        int minute = 0;
        std::int64_t when = 0;
        if (AllDigits(yearOrClock)) {
            when = UtcSeconds(std::atoi(yearOrClock.c_str()), month, day, 0, 0);
        } else if (ParseClock(yearOrClock, hour, minute)) {
            std::time_t nowTime = static_cast<std::time_t>(now);
            std::tm nowParts{};
            gmtime_r(&nowTime, &nowParts);
            int year = nowParts.tm_year + 1900;
            when = UtcSeconds(year, month, day, hour, minute);
            // A line with a clock has no year. On 5 January 2026 "Dec 31 23:00" would fall in
            // December 2026, so it becomes 2025. The one-day margin keeps a fresh file in this
            // year when the server's clock runs ahead of UTC.
            if (when > now + 86400)
                when = UtcSeconds(year - 1, month, day, hour, minute);
        } else {
            continue;
        }
        std::string name = RestOfLine(line, tokens[m + 2].end);
        // A link shows its target after the name: "a -> b" is kept as "a".
        if (line[0] == 'l') {
            std::size_t arrow = name.find(" -> ");
            if (arrow != std::string::npos)
                name.resize(arrow);
        }
        if (name.empty())
            return false;
        entry = FtpFileInfo{};
        entry.name = name;
        entry.isDirectory = line[0] == 'd';
        entry.size = std::strtoull(tokens[m - 1].text.c_str(), nullptr, 10);
        entry.hasTime = true;
        entry.lastWrite = when;
        return true;
    }
    return false;
}

// "01-05-26  12:00PM  <DIR>  name" or "01-05-2026  12:00PM  1234  name".
bool ParseDosLine(const std::string& line, FtpFileInfo& entry)
{
    std::vector<Token> tokens = SplitTokens(line, 3);
    if (tokens.size() < 3)
        return false;
    const std::string& date = tokens[0].text;
    if (date.size() < 8 || date[2] != '-' || date[5] != '-')
        return false;
    std::string mm = date.substr(0, 2);
    std::string dd = date.substr(3, 2);
    std::string yy = date.substr(6);
    if (!AllDigits(mm) || !AllDigits(dd) || !AllDigits(yy) || (yy.size() != 2 && yy.size() != 4))
        return false;
    int year = std::atoi(yy.c_str());
    // Two digits below 70 mean this century: 26 gives 2026, 85 gives 1985.
    if (yy.size() == 2)
        year += year < 70 ? 2000 : 1900;
    int hour = 0;
    int minute = 0;
    if (!ParseClock(tokens[1].text, hour, minute))
        return false;
    const std::string& sizeOrDir = tokens[2].text;
    bool isDirectory = sizeOrDir == "<DIR>";
    if (!isDirectory && !AllDigits(sizeOrDir))
        return false;
    std::string name = RestOfLine(line, tokens[2].end);
    if (name.empty())
        return false;
    entry = FtpFileInfo{};
    entry.name = name;
    entry.isDirectory = isDirectory;
    entry.size = isDirectory ? 0 : std::strtoull(sizeOrDir.c_str(), nullptr, 10);
    entry.hasTime = true;
    entry.lastWrite = UtcSeconds(year, std::atoi(mm.c_str()) - 1, std::atoi(dd.c_str()), hour, minute);
    return true;
}

bool WildcardMatch(const char* pattern, const char* name)
{
    if (*pattern == '\0')
        return *name == '\0';
    if (*pattern == '*') {
        // Tries the rest of the pattern at each position of the name, its end included, so '*' can
        // also stand for nothing: "a*" matches "a".
        for (const char* rest = name;; ++rest) {
            if (WildcardMatch(pattern + 1, rest))
                return true;
            if (*rest == '\0')
                return false;
        }
    }
    if (*name == '\0')
        return false;
    if (*pattern == '?' || *pattern == *name)
        return WildcardMatch(pattern + 1, name + 1);
    return false;
}

}  // namespace

bool ParseFtpListLine(const std::string& line, std::int64_t now, FtpFileInfo& entry)
{
    return ParseUnixLine(line, now, entry) || ParseDosLine(line, entry);
}

std::vector<FtpFileInfo> ParseFtpListing(const std::string& listing, std::int64_t now)
{
    std::vector<FtpFileInfo> entries;
    std::size_t start = 0;
    while (start < listing.size()) {
        std::size_t end = listing.find('\n', start);
        // The last line may lack its line end.
        if (end == std::string::npos)
            end = listing.size();
        std::string line = listing.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        FtpFileInfo entry;
        if (ParseFtpListLine(line, now, entry) && entry.name != "." && entry.name != "..")
            entries.push_back(std::move(entry));
        start = end + 1;
    }
    return entries;
}

bool FtpPatternMatches(const std::string& pattern, const std::string& name)
{
    // The general match would demand a dot for "*.*" and miss a name such as "README".
    if (pattern == "*.*" || pattern == "*")
        return true;
    return WildcardMatch(pattern.c_str(), name.c_str());
}
