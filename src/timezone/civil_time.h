// Proleptic Gregorian calendar arithmetic on 64-bit seconds, with no host time
// zone involved: the "identical-UTC" values of the zone code, whose UTC
// breakdown shows exactly the wall-clock fields they were made from.
//
// Every function is exact for any int field values: intermediate results stay
// far inside 64 bits, so out-of-range fields roll over as timegm would.
#pragma once

#include <cstdint>
#include <ctime>

#include "norv_time.h"

namespace commdb {

constexpr std::int64_t kSecondsPerDay = 86400;

constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Days since 1970-01-01 of year-month-day; month 13 is January of the next
// year, day 0 the last day of the previous month.
constexpr std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
    const std::int64_t month0 = month - 1;
    std::int64_t y = year + FloorDiv(month0, 12);
    const std::int64_t m = month0 - FloorDiv(month0, 12) * 12 + 1;  // 1..12
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = FloorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + (day - 1);
}

struct CivilDate {
    std::int64_t year;
    int month;  // 1..12
    int day;    // 1..31
};

constexpr CivilDate CivilFromDays(std::int64_t days) {
    const std::int64_t z = days + 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// 0 = Sunday ... 6 = Saturday (1970-01-01 was a Thursday).
constexpr int WeekdayFromDays(std::int64_t days) {
    return static_cast<int>(days + 4 - FloorDiv(days + 4, 7) * 7);
}

constexpr std::int64_t IdenticalUtcSeconds(std::int64_t year, std::int64_t month, std::int64_t day,
                                           std::int64_t hour, std::int64_t minute,
                                           std::int64_t second) {
    return DaysFromCivil(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
}

inline std::int64_t IdenticalUtcSeconds(const _NORVSDateTime& dt) {
    return IdenticalUtcSeconds(dt.iYear, dt.iMonth, dt.iDay, dt.iHour, dt.iMinute, dt.iSecond);
}

struct CivilDateTime {
    CivilDate date;
    int hour, minute, second;
    int weekday;  // 0 = Sunday
};

constexpr CivilDateTime CivilFromSeconds(std::int64_t seconds) {
    const std::int64_t days = FloorDiv(seconds, kSecondsPerDay);
    const int sod = static_cast<int>(seconds - days * kSecondsPerDay);
    return {CivilFromDays(days), sod / 3600, sod / 60 % 60, sod % 60, WeekdayFromDays(days)};
}

// The UTC breakdown into a record: iYear..iSecond, iReserved 0 and iDayOfWeek
// 1-7 (Sunday 7); iIsDst is left alone. False, with out untouched, when the
// year does not fit an int.
inline bool BreakDownUtc(std::int64_t seconds, _NORVSDateTime& out) {
    const CivilDateTime c = CivilFromSeconds(seconds);
    if (c.date.year < INT32_MIN || c.date.year > INT32_MAX) {
        return false;
    }
    out.iYear = static_cast<int>(c.date.year);
    out.iMonth = c.date.month;
    out.iDay = c.date.day;
    out.iHour = c.hour;
    out.iMinute = c.minute;
    out.iSecond = c.second;
    out.iReserved = 0;
    out.iDayOfWeek = c.weekday == 0 ? 7 : c.weekday;
    return true;
}

// The same into a std::tm (tm_year = year - 1900, tm_yday, tm_wday; tm_isdst 0).
// False, with out untouched, when the year does not fit an int.
bool BreakDownUtc(std::int64_t seconds, std::tm& out);

}  // namespace commdb
