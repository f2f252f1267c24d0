/*
 * Converts between a stored count of seconds and calendar fields in the system's local time zone.
 * Building goes through mktime, and reading breaks the stored value down anew through Local on
 * each call.
 */
#include "platform/Time.h"

CTime::CTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm local{};
    // std::tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving time applies on that date.
    local.tm_isdst = -1;
    m_time = std::mktime(&local);
}

CTime::CTime(const SYSTEMTIME& time) : CTime(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond)
{
}

CTime CTime::GetCurrentTime()
{
    return CTime(std::time(nullptr));
}

std::tm CTime::Local() const
{
    std::tm local{};
    localtime_r(&m_time, &local);
    return local;
}

int CTime::GetYear() const
{
    return Local().tm_year + 1900;
}
int CTime::GetMonth() const
{
    return Local().tm_mon + 1;
}
int CTime::GetDay() const
{
    return Local().tm_mday;
}
int CTime::GetHour() const
{
    return Local().tm_hour;
}
int CTime::GetMinute() const
{
    return Local().tm_min;
}
int CTime::GetSecond() const
{
    return Local().tm_sec;
}
int CTime::GetDayOfWeek() const
{
    // tm_wday runs from 0 for Sunday, so Saturday gives 7. GetAsSystemTime passes the zero-based
    // value on unchanged.
    return Local().tm_wday + 1;
}

BOOL CTime::GetAsSystemTime(SYSTEMTIME& time) const
{
    std::tm local = Local();
    time.wYear = static_cast<WORD>(local.tm_year + 1900);
    time.wMonth = static_cast<WORD>(local.tm_mon + 1);
    time.wDayOfWeek = static_cast<WORD>(local.tm_wday);
    time.wDay = static_cast<WORD>(local.tm_mday);
    time.wHour = static_cast<WORD>(local.tm_hour);
    time.wMinute = static_cast<WORD>(local.tm_min);
    time.wSecond = static_cast<WORD>(local.tm_sec);
    time.wMilliseconds = 0;
    return TRUE;
}

std::string CTime::Format(const char* format) const
{
    if (format == nullptr)
        return std::string();
    std::tm local = Local();
    char buffer[256];
    // strftime returns 0 when the text and its terminator do not fit, so a result over 255 bytes
    // comes back empty.
    size_t length = std::strftime(buffer, sizeof buffer, format, &local);
    return std::string(buffer, length);
}
