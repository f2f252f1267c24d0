// CTime: a moment as seconds since 1970 (UTC), read and built in local time. 0 after default construction.
#pragma once

#include "platform/WinTypes.h"

#include <ctime>
#include <string>

class CTime {
public:
    CTime() = default;
    explicit CTime(std::time_t time) : m_time(time) {}
    // A local date and time (month 1-12, day 1-31); daylight saving time as the system knows it.
    CTime(int year, int month, int day, int hour, int minute, int second);
    explicit CTime(const SYSTEMTIME& time);

    static CTime GetCurrentTime();

    std::time_t GetTime() const { return m_time; }
    int GetYear() const;
    int GetMonth() const;  // 1-12
    int GetDay() const;    // 1-31
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;  // 1 = Sunday
    BOOL GetAsSystemTime(SYSTEMTIME& time) const;
    // strftime format, local time.
    std::string Format(const char* format) const;

    bool operator==(const CTime& other) const { return m_time == other.m_time; }
    bool operator!=(const CTime& other) const { return m_time != other.m_time; }
    bool operator<(const CTime& other) const { return m_time < other.m_time; }

private:
    std::tm Local() const;

    std::time_t m_time = 0;
};
