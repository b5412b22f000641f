/*
 * Turns 64-bit counts of seconds into calendar fields and back, and adds and subtracts instants
 * and spans. UTC fields come from commdb::BreakDownUtc, while local fields and construction from
 * fields go through localtime_r and mktime, so their results depend on the zone set for the
 * process. A field getter does a whole breakdown for its one field and returns a fixed value if
 * that fails. Sums and differences pass through WrapAdd and WrapSub and so wrap at the 64-bit
 * limits.
 */
#include "norv_time.h"

#include <time.h>

#include <climits>
#include <cstdio>
#include <type_traits>

#include "timezone/civil_time.h"

// Instants are copied into time_t with no range check, so a 32-bit type would silently cut off
// those past January 2038.
static_assert(sizeof(std::time_t) == 8 && std::is_signed_v<std::time_t>,
              "instants are handed to the C library as 64-bit time_t");

namespace {

// Two's-complement wrap-around instead of undefined overflow.
std::int64_t WrapAdd(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

std::int64_t WrapSub(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}

// Like the UTC breakdown, fails when the year itself does not fit an int.
bool LocalBreakDown(std::int64_t seconds, std::tm& out) {
    const std::time_t t = seconds;
    std::tm local{};
    // localtime_r can succeed with a tm_year that fits an int although tm_year + 1900 does not.
    // Refusing such years here lets the getters and FillRecord add 1900 without overflow.
    if (localtime_r(&t, &local) == nullptr || local.tm_year > INT_MAX - 1900) {
        return false;
    }
    out = local;
    return true;
}

// The host's standard offset east of UTC, in seconds, in force at an instant:
// the offset there when it is standard time, else that of the nearest
// standard-time moment found a quarter, half or three quarters of a year away
// (a zone on permanent daylight time keeps its own offset).
std::int64_t HostStandardOffsetAt(std::int64_t seconds) {
    // localtime_r is not required to read TZ by itself, so the zone is loaded first.
    tzset();
    std::tm local{};
    if (!LocalBreakDown(seconds, local)) {
        return 0;
    }
    if (local.tm_isdst <= 0) {
        return local.tm_gmtoff;
    }
    // The breakdown above succeeded, so seconds lies in a year that fits an int, within about
    // 6.8e16 of zero. Moving it by up to 273 days therefore cannot overflow.
    constexpr std::int64_t kQuarter = 91 * commdb::kSecondsPerDay;
    // For 1 July 2026 under European summer time, 1 April and 30 September are both daylight time,
    // and 31 December 2025 supplies the offset. At equal distance the earlier moment is tried
    // first and wins.
    for (const std::int64_t distance : {kQuarter, 2 * kQuarter, 3 * kQuarter}) {
        for (const std::int64_t probe : {seconds - distance, seconds + distance}) {
            std::tm other{};
            if (LocalBreakDown(probe, other) && other.tm_isdst == 0) {
                return other.tm_gmtoff;
            }
        }
    }
    return local.tm_gmtoff;
}

// One buffer per thread serves both GetGmtTm and GetLocalTm when they get a null pointer. The next
// such call on the same thread overwrites the earlier result, and the pointer dies with the
// thread.
std::tm* ThreadBreakDown() {
    thread_local std::tm breakdown{};
    return &breakdown;
}

// Field getters share one failure convention: 1900, 1, 0, 0, 0, 0, weekday 0.
template <typename Field>
int GmtField(const CNorvTime& time, Field field, int failed) {
    std::tm tm{};
    return time.GetGmtTm(&tm) != nullptr ? field(tm) : failed;
}

template <typename Field>
int LocalField(const CNorvTime& time, Field field, int failed) {
    std::tm tm{};
    return time.GetLocalTm(&tm) != nullptr ? field(tm) : failed;
}

void FillRecord(const std::tm& tm, _NORVSDateTime& out) {
    out.iYear = tm.tm_year + 1900;
    out.iMonth = tm.tm_mon + 1;
    out.iDay = tm.tm_mday;
    out.iHour = tm.tm_hour;
    out.iMinute = tm.tm_min;
    out.iSecond = tm.tm_sec;
    out.iReserved = 0;
    out.iDayOfWeek = CNorvTime::CvtStdDay2OssDay(tm.tm_wday);
}

}  // namespace

namespace commdb {

bool BreakDownUtc(std::int64_t seconds, std::tm& out) {
    _NORVSDateTime dt;
    if (!BreakDownUtc(seconds, dt) || dt.iYear < INT_MIN + 1900) {
        return false;
    }
    std::tm tm{};
    tm.tm_year = dt.iYear - 1900;
    tm.tm_mon = dt.iMonth - 1;
    tm.tm_mday = dt.iDay;
    tm.tm_hour = dt.iHour;
    tm.tm_min = dt.iMinute;
    tm.tm_sec = dt.iSecond;
    tm.tm_wday = dt.iDayOfWeek % 7;
    // tm_yday counts from 0, hence the - 1: 1 March 2026 has 59 days before its month, giving 59 +
    // 1 - 1 = 59.
    tm.tm_yday = DaysBeforeMonth(dt.iMonth, IsLeapYear(dt.iYear)) + dt.iDay - 1;
    tm.tm_isdst = 0;
    tm.tm_zone = "GMT";
    out = tm;
    return true;
}

}  // namespace commdb

// ---- CNorvTimeSpan

CNorvTimeSpan::CNorvTimeSpan(std::int32_t days, int hours, int minutes, int seconds)
    : m_llSpan(((std::int64_t{days} * 24 + hours) * 60 + minutes) * 60 + seconds) {}

CNorvTimeSpan CNorvTimeSpan::operator+(const CNorvTimeSpan& other) const {
    return CNorvTimeSpan(WrapAdd(m_llSpan, other.m_llSpan));
}

CNorvTimeSpan CNorvTimeSpan::operator-(const CNorvTimeSpan& other) const {
    return CNorvTimeSpan(WrapSub(m_llSpan, other.m_llSpan));
}

const CNorvTimeSpan& CNorvTimeSpan::operator+=(const CNorvTimeSpan& other) {
    m_llSpan = WrapAdd(m_llSpan, other.m_llSpan);
    return *this;
}

const CNorvTimeSpan& CNorvTimeSpan::operator-=(const CNorvTimeSpan& other) {
    m_llSpan = WrapSub(m_llSpan, other.m_llSpan);
    return *this;
}

std::string CNorvTimeSpan::Format(const char* pattern) const {
    std::string text;
    if (pattern == nullptr) {
        return text;
    }
    char number[32];
    for (const char* p = pattern; *p != '\0'; ++p) {
        if (*p != '%') {
            text += *p;
            continue;
        }
        int length = 0;
        switch (*++p) {
            // A lone % at the end is dropped. Returning here also keeps the loop's ++p from
            // stepping past the terminator.
            case '\0':
                return text;
            case '%':
                text += '%';
                break;
            case 'D':
                length =
                    std::snprintf(number, sizeof number, "%lld", static_cast<long long>(GetDays()));
                break;
            case 'H':
                length = std::snprintf(number, sizeof number, "%02d", GetHours());
                break;
            case 'M':
                length = std::snprintf(number, sizeof number, "%02d", GetMinutes());
                break;
            case 'S':
                length = std::snprintf(number, sizeof number, "%02d", GetSeconds());
                break;
            default:
                break;
        }
        if (length > 0) {
            text.append(number, static_cast<std::size_t>(length));
        }
    }
    return text;
}

// ---- CNorvTime

CNorvTime::CNorvTime(int year, int month, int day, int hour, int minute, int second, int isdst)
    : m_llTime(-1) {
    // A refused field and a failed mktime both leave -1, which is also the valid instant one
    // second before the epoch, so callers cannot tell them apart by value.
    if (year < INT_MIN + 1900 || month == INT_MIN) {
        return;  // tm_year or tm_mon would overflow
    }
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = isdst;
    // mktime reads the fields in the host's zone and normalises those out of range: 30 February
    // 2026 becomes 2 March, and month 13 becomes January of the next year. With isdst 0 a summer
    // date is taken as standard time.
    m_llTime = std::mktime(&tm);
}

// Years before 1900 give 0, not the -1 of a failed conversion. The record's own iIsDst and
// iDayOfWeek are not read; daylight time is decided by the isdst argument.
CNorvTime::CNorvTime(const _NORVSDateTime& datetime, int isdst) : m_llTime(0) {
    if (datetime.iYear >= 1900) {
        *this = CNorvTime(datetime.iYear, datetime.iMonth, datetime.iDay, datetime.iHour,
                          datetime.iMinute, datetime.iSecond, isdst);
    }
}

CNorvTime CNorvTime::GetTickCount() {
    return CNorvTime(std::time(nullptr));
}

std::tm* CNorvTime::GetGmtTm(std::tm* p) const {
    std::tm* target = p != nullptr ? p : ThreadBreakDown();
    return commdb::BreakDownUtc(m_llTime, *target) ? target : nullptr;
}

std::tm* CNorvTime::GetLocalTm(std::tm* p) const {
    std::tm* target = p != nullptr ? p : ThreadBreakDown();
    return LocalBreakDown(m_llTime, *target) ? target : nullptr;
}

bool CNorvTime::GetAsNORVSDateTime(_NORVSDateTime& out) const {
    std::tm tm{};
    if (GetLocalTm(&tm) == nullptr) {
        return false;
    }
    FillRecord(tm, out);
    return true;
}

// Fills the record without going through std::tm, so the tm_year lower limit checked in the other
// BreakDownUtc overload does not apply here.
bool CNorvTime::GetGmtAsNORVSDateTime(_NORVSDateTime& out) const {
    return commdb::BreakDownUtc(m_llTime, out);
}

int CNorvTime::GetYear() const {
    return LocalField(
        *this, [](const std::tm& tm) { return tm.tm_year + 1900; }, 1900);
}
int CNorvTime::GetMonth() const {
    return LocalField(
        *this, [](const std::tm& tm) { return tm.tm_mon + 1; }, 1);
}
int CNorvTime::GetDay() const {
    return LocalField(
        *this, [](const std::tm& tm) { return tm.tm_mday; }, 0);
}
int CNorvTime::GetHour() const {
    return LocalField(
        *this, [](const std::tm& tm) { return tm.tm_hour; }, 0);
}
int CNorvTime::GetMinute() const {
    return LocalField(
        *this, [](const std::tm& tm) { return tm.tm_min; }, 0);
}
int CNorvTime::GetSecond() const {
    return LocalField(
        *this, [](const std::tm& tm) { return tm.tm_sec; }, 0);
}
int CNorvTime::GetDayOfWeek() const {
    return LocalField(
        *this, [](const std::tm& tm) { return CvtStdDay2OssDay(tm.tm_wday); }, 0);
}

int CNorvTime::GetGmtYear() const {
    return GmtField(
        *this, [](const std::tm& tm) { return tm.tm_year + 1900; }, 1900);
}
int CNorvTime::GetGmtMonth() const {
    return GmtField(
        *this, [](const std::tm& tm) { return tm.tm_mon + 1; }, 1);
}
int CNorvTime::GetGmtDay() const {
    return GmtField(
        *this, [](const std::tm& tm) { return tm.tm_mday; }, 0);
}
int CNorvTime::GetGmtHour() const {
    return GmtField(
        *this, [](const std::tm& tm) { return tm.tm_hour; }, 0);
}
int CNorvTime::GetGmtMinute() const {
    return GmtField(
        *this, [](const std::tm& tm) { return tm.tm_min; }, 0);
}
int CNorvTime::GetGmtSecond() const {
    return GmtField(
        *this, [](const std::tm& tm) { return tm.tm_sec; }, 0);
}
int CNorvTime::GetGmtDayOfWeek() const {
    return GmtField(
        *this, [](const std::tm& tm) { return CvtStdDay2OssDay(tm.tm_wday); }, 0);
}

// Shifts the instant so that its UTC fields show what the standard-time fields showed. On a host
// at UTC+1, 12:00 built with isdst 0 is 11:00 UTC, and adding 3600 makes it 12:00 UTC. The
// standard offset is used in summer too, to match isdst 0. A second call shifts again.
void CNorvTime::ConvertToIdenticalUtcDate() {
    m_llTime = WrapAdd(m_llTime, HostStandardOffsetAt(m_llTime));
}

CNorvTime CNorvTime::operator+(const CNorvTimeSpan& span) const {
    return CNorvTime(WrapAdd(m_llTime, span.GetTotalSeconds()));
}

CNorvTime CNorvTime::operator-(const CNorvTimeSpan& span) const {
    return CNorvTime(WrapSub(m_llTime, span.GetTotalSeconds()));
}

CNorvTimeSpan CNorvTime::operator-(const CNorvTime& other) const {
    return CNorvTimeSpan(WrapSub(m_llTime, other.m_llTime));
}

const CNorvTime& CNorvTime::operator+=(const CNorvTimeSpan& span) {
    m_llTime = WrapAdd(m_llTime, span.GetTotalSeconds());
    return *this;
}

// Since both directions wrap modulo 2^64, subtracting a span that was added before restores the
// instant even across the limit.
const CNorvTime& CNorvTime::operator-=(const CNorvTimeSpan& span) {
    m_llTime = WrapSub(m_llTime, span.GetTotalSeconds());
    return *this;
}
