// Helpers shared by the zone tests and the time benchmark.
#pragma once

#include <ctime>
#include <string>

#include "zone_info.h"

namespace zone_testing {

inline _NORVDaylightTimeRule Rule(int type, int month, int week, int day_of_week, int day, int hour,
                                  int minute = 0, int second = 0) {
    _NORVDaylightTimeRule r;
    r.iRuleType = type;
    r.iMonth = month;
    r.iWeek = week;
    r.iDayOfWeek = day_of_week;
    r.iDay = day;
    r.iHour = hour;
    r.iMinute = minute;
    r.iSecond = second;
    return r;
}

// Last Sunday of March 02:00 to last Sunday of October 03:00, UTC+1.
inline CZoneInfo ZoneA() {
    CZoneInfo z;
    z.m_nGMTOffset = 60;
    z.m_nDSTOffset = 60;
    z.m_stStartRule = Rule(1, 3, -1, 7, 0, 2);
    z.m_stEndRule = Rule(1, 10, -1, 7, 0, 3);
    return z;
}

// The C library's form of a record's date and time, with tm_isdst = is_dst.
inline std::tm ToTm(const _NORVSDateTime& dt, int is_dst = 0) {
    std::tm tm{};
    tm.tm_year = dt.iYear - 1900;
    tm.tm_mon = dt.iMonth - 1;
    tm.tm_mday = dt.iDay;
    tm.tm_hour = dt.iHour;
    tm.tm_min = dt.iMinute;
    tm.tm_sec = dt.iSecond;
    tm.tm_isdst = is_dst;
    return tm;
}

// iReserved 0 and iIsDst 0.
inline _NORVSDateTime FromTm(const std::tm& tm) {
    return {tm.tm_year + 1900,
            tm.tm_mon + 1,
            tm.tm_mday,
            tm.tm_hour,
            tm.tm_min,
            tm.tm_sec,
            0,
            tm.tm_wday == 0 ? 7 : tm.tm_wday,
            0};
}

inline std::string Text(const _NORVSDateTime& dt) {
    std::string s;
    CZoneInfo().FormatDateTimeToStr(dt, s);
    return s;
}

}  // namespace zone_testing
