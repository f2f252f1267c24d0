/*
 * Builds a log file's name from a time and serial number, and reads such a name back into its
 * numbers. The parser goes from left to right with small readers that share one position: each
 * checks its piece and moves the position past it, so the && chain stops at the first mismatch.
 * Building and parsing must keep the same layout, or names written here would no longer be
 * recognised.
 */
#include "baselib/log_file_names.h"

#include "platform/Format.h"

#include <cctype>
#include <cstring>

namespace {

// English month abbreviations, whatever the locale.
constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Six digits keep a serial at 999999 or less, so the sum in ReadSerial cannot overflow an int.
constexpr int kMaxSerialDigits = 6;

// Reads exactly count digits at text[pos]; advances pos.
bool ReadDigits(const std::string& text, std::size_t& pos, std::size_t count, int* value)
{
    if (pos + count > text.size())
        return false;
    int result = 0;
    for (std::size_t i = 0; i < count; ++i) {
        char c = text[pos + i];
        // The cast matters: isdigit is undefined for a negative char other than EOF.
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        result = result * 10 + (c - '0');
    }
    pos += count;
    *value = result;
    return true;
}

bool ReadChar(const std::string& text, std::size_t& pos, char expected)
{
    if (pos >= text.size() || text[pos] != expected)
        return false;
    ++pos;
    return true;
}

bool ReadMonth(const std::string& text, std::size_t& pos, int* month)
{
    if (pos + 3 > text.size())
        return false;
    for (int i = 0; i < 12; ++i) {
        if (text.compare(pos, 3, kMonths[i]) == 0) {
            *month = i + 1;
            pos += 3;
            return true;
        }
    }
    return false;
}

// Reads "_<n>" with 1 to kMaxSerialDigits digits, n at least 2.
bool ReadSerial(const std::string& text, std::size_t& pos, int* serial)
{
    if (!ReadChar(text, pos, '_'))
        return false;
    std::size_t start = pos;
    int value = 0;
    // A seventh digit is left unread, and the ".txt" comparison in ParseLogFileName then refuses
    // the name.
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])) && pos - start < kMaxSerialDigits) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    // "_1" is refused because serial 1 is written without a suffix.
    if (pos == start || value < 2)
        return false;
    *serial = value;
    return true;
}

}  // namespace

std::string LogFileBaseName(const SYSTEMTIME& time)
{
    // A month outside 1 to 12 becomes January, which keeps the index within kMonths.
    int month = time.wMonth >= 1 && time.wMonth <= 12 ? time.wMonth : 1;
    return Format("%02d-%02d-%02d_%s_%02d_%04d", time.wHour, time.wMinute, time.wSecond, kMonths[month - 1], time.wDay,
                  time.wYear);
}

std::string LogFileName(const SYSTEMTIME& time, int serial)
{
    std::string name = LogFileBaseName(time);
    if (serial > 1)
        name += Format("_%d", serial);
    return name + ".txt";
}

bool ParseLogFileName(const std::string& name, LogFileTime* time)
{
    LogFileTime parsed;
    std::size_t pos = 0;
    bool ok = ReadDigits(name, pos, 2, &parsed.hour) && ReadChar(name, pos, '-') &&
              ReadDigits(name, pos, 2, &parsed.minute) && ReadChar(name, pos, '-') &&
              ReadDigits(name, pos, 2, &parsed.second) && ReadChar(name, pos, '_') &&
              ReadMonth(name, pos, &parsed.month) && ReadChar(name, pos, '_') &&
              ReadDigits(name, pos, 2, &parsed.day) && ReadChar(name, pos, '_') &&
              ReadDigits(name, pos, 4, &parsed.year);
    if (!ok)
        return false;
    parsed.serial = 1;
    if (pos < name.size() && name[pos] == '_' && !ReadSerial(name, pos, &parsed.serial))
        return false;
    // The whole rest must equal ".txt", so "..._2024_2.txt.bak" fails here.
    if (name.compare(pos, std::string::npos, ".txt") != 0)
        return false;
    // Written only on success; null just tests the name.
    if (time != nullptr)
        *time = parsed;
    return true;
}
