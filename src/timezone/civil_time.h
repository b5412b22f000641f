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

constexpr bool IsLeapYear(std::int64_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Days since 1970-01-01 of January 1st of year.
constexpr std::int64_t DaysBeforeYear(std::int64_t year) {
    constexpr std::int64_t kDaysBefore1970 = 719162;  // from 0001-01-01
    const std::int64_t y = year - 1;
    if (y >= 0) {  // unsigned divisions are cheaper
        const auto u = static_cast<std::uint64_t>(y);
        return static_cast<std::int64_t>(u * 365 + u / 4 - u / 100 + u / 400) - kDaysBefore1970;
    }
    return y * 365 + FloorDiv(y, 4) - FloorDiv(y, 100) + FloorDiv(y, 400) - kDaysBefore1970;
}

inline constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
inline constexpr int kMonthLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Days of the year before the first of month 1-12.
constexpr int DaysBeforeMonth(int month, bool leap) {
    return kDaysBeforeMonth[month - 1] + (leap && month > 2 ? 1 : 0);
}

// Month numbers outside 1-12 carry into the year (month 13 is January of the
// next year, month 0 December of the previous one).
constexpr void NormalizeMonth(std::int64_t& year, std::int64_t& month) {
    if (month < 1 || month > 12) {
        const std::int64_t carry = FloorDiv(month - 1, 12);
        year += carry;
        month -= carry * 12;
    }
}

// The calendar of one year, computed once so that several dates of the same
// year (a time and the rules of its year) cost little more than one.
class CivilYear {
  public:
    constexpr explicit CivilYear(std::int64_t year)
        : year_(year), first_(DaysBeforeYear(year)), leap_(IsLeapYear(year)) {}

    constexpr std::int64_t Year() const { return year_; }
    constexpr std::int64_t Length() const { return leap_ ? 366 : 365; }
    constexpr bool Contains(std::int64_t day_number) const {
        return day_number >= first_ && day_number < first_ + Length();
    }
    constexpr CivilYear Next() const { return CivilYear(year_ + 1, first_ + Length()); }
    constexpr CivilYear Previous() const {
        const bool leap = IsLeapYear(year_ - 1);
        return CivilYear(year_ - 1, first_ - (leap ? 366 : 365), leap);
    }

    // Days since 1970-01-01 of month/day of this year; a month outside 1-12
    // and a day outside the month roll over (day 0 is the previous month's last).
    constexpr std::int64_t DayNumber(std::int64_t month, std::int64_t day) const {
        if (month < 1 || month > 12) {
            return RolledDayNumber(month, day);
        }
        return NormalDayNumber(month, day);
    }

    constexpr int MonthLength(std::int64_t month) const {
        if (month < 1 || month > 12) {
            return RolledMonthLength(month);
        }
        return NormalMonthLength(month);
    }

    // Month and day of a day number that this year Contains.
    constexpr void MonthDay(std::int64_t day_number, int& month, int& day) const {
        const int day_of_year = static_cast<int>(day_number - first_);
        month = day_of_year / 32 + 1;  // never past the right month
        while (month < 12 && day_of_year >= DaysBeforeMonth(month + 1, leap_)) {
            ++month;
        }
        day = day_of_year - DaysBeforeMonth(month, leap_) + 1;
    }

  private:
    constexpr std::int64_t NormalDayNumber(std::int64_t month, std::int64_t day) const {
        return first_ + DaysBeforeMonth(static_cast<int>(month), leap_) + day - 1;
    }
    constexpr int NormalMonthLength(std::int64_t month) const {
        return month == 2 && leap_ ? 29 : kMonthLength[month - 1];
    }

    // Months outside 1-12 are rare: kept out of line so that the common path
    // stays small enough to inline.
    [[gnu::noinline]] constexpr std::int64_t RolledDayNumber(std::int64_t month,
                                                             std::int64_t day) const {
        std::int64_t year = year_;
        NormalizeMonth(year, month);
        return CivilYear(year).NormalDayNumber(month, day);
    }
    [[gnu::noinline]] constexpr int RolledMonthLength(std::int64_t month) const {
        std::int64_t year = year_;
        NormalizeMonth(year, month);
        return CivilYear(year).NormalMonthLength(month);
    }

    constexpr CivilYear(std::int64_t year, std::int64_t first)
        : year_(year), first_(first), leap_(IsLeapYear(year)) {}
    constexpr CivilYear(std::int64_t year, std::int64_t first, bool leap)
        : year_(year), first_(first), leap_(leap) {}

    std::int64_t year_;
    std::int64_t first_;  // day number of January 1st
    bool leap_;
};

constexpr std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
    NormalizeMonth(year, month);
    return CivilYear(year).DayNumber(month, day);
}

struct CivilDate {
    std::int64_t year;
    int month;  // 1..12
    int day;    // 1..31
};

// The inverse of DaysFromCivil for any day number (era arithmetic, the
// year-of-era parts unsigned).
constexpr CivilDate CivilFromDays(std::int64_t days) {
    const std::int64_t z = days + 719468;  // days since 0000-03-01
    const std::int64_t era = FloorDiv(z, 146097);
    const auto doe = static_cast<std::uint64_t>(z - era * 146097);  // 0..146096
    const std::uint64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::uint64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::uint64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

[[gnu::noinline]] inline CivilDate CivilFromDaysOutOfLine(std::int64_t days) {
    return CivilFromDays(days);
}

// 0 = Sunday ... 6 = Saturday (1970-01-01 was a Thursday).
constexpr int WeekdayFromDays(std::int64_t days) {
    if (days >= -4) {
        return static_cast<int>(static_cast<std::uint64_t>(days + 4) % 7);
    }
    return static_cast<int>(days + 4 - FloorDiv(days + 4, 7) * 7);
}

constexpr std::int64_t TimeOfDaySeconds(std::int64_t hour, std::int64_t minute,
                                        std::int64_t second) {
    return hour * 3600 + minute * 60 + second;
}

constexpr std::int64_t IdenticalUtcSeconds(std::int64_t year, std::int64_t month, std::int64_t day,
                                           std::int64_t hour, std::int64_t minute,
                                           std::int64_t second) {
    return DaysFromCivil(year, month, day) * kSecondsPerDay +
           TimeOfDaySeconds(hour, minute, second);
}

// The identical-UTC value of a record's first six fields, read in a year
// whose calendar the caller already has (year.Year() == dt.iYear).
constexpr std::int64_t IdenticalUtcSeconds(const CivilYear& year, const _NORVSDateTime& dt) {
    return year.DayNumber(dt.iMonth, dt.iDay) * kSecondsPerDay +
           TimeOfDaySeconds(dt.iHour, dt.iMinute, dt.iSecond);
}

inline std::int64_t IdenticalUtcSeconds(const _NORVSDateTime& dt) {
    return IdenticalUtcSeconds(CivilYear(dt.iYear), dt);
}

// Writes iHour, iMinute, iSecond from a second of the day (0..86399),
// iReserved 0 and iDayOfWeek (1-7, Sunday 7) of a day number.
inline void SetTimeOfDay(int second_of_day, std::int64_t day_number, _NORVSDateTime& out) {
    const int weekday = WeekdayFromDays(day_number);
    out.iHour = second_of_day / 3600;
    out.iMinute = second_of_day / 60 % 60;
    out.iSecond = second_of_day % 60;
    out.iReserved = 0;
    out.iDayOfWeek = weekday == 0 ? 7 : weekday;
}

// The UTC breakdown into a record: iYear..iSecond, iReserved 0 and iDayOfWeek
// 1-7 (Sunday 7); iIsDst is left alone. False, with out untouched, when the
// year does not fit an int. A calendar of the likely year makes the common
// case cheap; any year gives the right answer.
inline bool BreakDownUtc(std::int64_t seconds, const CivilYear& likely, _NORVSDateTime& out) {
    const std::int64_t days = FloorDiv(seconds, kSecondsPerDay);
    std::int64_t year = likely.Year();
    int month = 0;
    int day = 0;
    if (likely.Contains(days)) {
        likely.MonthDay(days, month, day);
    } else {
        const CivilDate date = CivilFromDaysOutOfLine(days);
        year = date.year;
        month = date.month;
        day = date.day;
    }
    if (year < INT32_MIN || year > INT32_MAX) {
        return false;
    }
    out.iYear = static_cast<int>(year);
    out.iMonth = month;
    out.iDay = day;
    SetTimeOfDay(static_cast<int>(seconds - days * kSecondsPerDay), days, out);
    return true;
}

inline bool BreakDownUtc(std::int64_t seconds, _NORVSDateTime& out) {
    return BreakDownUtc(seconds, CivilYear(1970), out);
}

[[gnu::noinline]] inline bool BreakDownUtcOutOfLine(std::int64_t seconds, const CivilYear& likely,
                                                    _NORVSDateTime& out) {
    return BreakDownUtc(seconds, likely, out);
}

// A record's wall clock as its year's calendar, the day number and the
// second of that day (fields out of range rolled over).
struct WallClock {
    // Inlined, so that callers keep the fields in registers.
    [[gnu::always_inline]] explicit WallClock(const _NORVSDateTime& dt)
        : year(dt.iYear),
          day(year.DayNumber(dt.iMonth, dt.iDay)),
          second(TimeOfDaySeconds(dt.iHour, dt.iMinute, dt.iSecond)),
          plain_date(dt.iMonth >= 1 && dt.iMonth <= 12 && dt.iDay >= 1 &&
                     dt.iDay <= year.MonthLength(dt.iMonth)) {}
    std::int64_t Seconds() const { return day * kSecondsPerDay + second; }

    CivilYear year;
    std::int64_t day;
    std::int64_t second;
    bool plain_date;  // month and day need no rolling over
};

// Writes in moved by shift seconds: iYear..iSecond, iReserved 0, iDayOfWeek;
// iIsDst stays. When the move stays on in's own (plain) date, the date fields
// are taken over instead of being broken down again. False, out untouched,
// when the year does not fit an int.
[[gnu::always_inline]] inline bool WriteMoved(const _NORVSDateTime& in, const WallClock& at,
                                              std::int64_t shift, _NORVSDateTime& out) {
    const std::int64_t second = at.second + shift;
    if (!at.plain_date || second < 0 || second >= kSecondsPerDay) {
        return BreakDownUtcOutOfLine(at.Seconds() + shift, at.year, out);
    }
    out.iYear = in.iYear;
    out.iMonth = in.iMonth;
    out.iDay = in.iDay;
    SetTimeOfDay(static_cast<int>(second), at.day, out);
    return true;
}

// The same into a std::tm (tm_year = year - 1900, tm_yday, tm_wday; tm_isdst 0).
// False, with out untouched, when the year does not fit an int.
bool BreakDownUtc(std::int64_t seconds, std::tm& out);

}  // namespace commdb
