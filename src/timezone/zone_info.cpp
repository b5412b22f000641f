#include "zone_info.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "timezone/civil_time.h"
#include "timezone/leading_int.h"

namespace {

using commdb::CivilFromDays;
using commdb::CivilYear;
using commdb::FloorDiv;
using commdb::kSecondsPerDay;
using commdb::WeekdayFromDays;

// The rule's moment in year as identical-UTC seconds; false for a rule type
// outside 0-2. The weekday search runs on the date at 00:00 and the time of day
// is added afterwards, so a rule at 24:00 lands on the day after the date the
// search found rather than shifting the search by a day.
bool RuleMoment(const CivilYear& year, const _NORVDaylightTimeRule& rule, std::int64_t& out) {
    const std::int64_t want = CNorvTime::CvtOssDay2StdDay(rule.iDayOfWeek);
    std::int64_t day = 0;
    switch (rule.iRuleType) {
        case 0:
            day = year.DayNumber(rule.iMonth, rule.iDay);
            break;
        case 1: {
            const std::int64_t first_day = year.DayNumber(rule.iMonth, 1);
            const std::int64_t first = WeekdayFromDays(first_day);
            std::int64_t days = 0;
            if (rule.iWeek != -1) {
                days =
                    want - first + 7 * (want < first ? rule.iWeek : std::int64_t{rule.iWeek} - 1);
            } else {
                // The fifth occurrence when the month has one, else the fourth.
                days = want - first + (want < first ? 35 : 28);
                if (days < 0 || days >= year.MonthLength(rule.iMonth)) {
                    days = want - first + (want >= first ? 21 : 28);
                }
            }
            day = first_day + days;
            break;
        }
        case 2: {
            const std::int64_t date = year.DayNumber(rule.iMonth, rule.iDay);
            const std::int64_t first = WeekdayFromDays(date);
            day = date + (want < first ? 7 - first + want : want - first);
            break;
        }
        default:
            return false;
    }
    out = day * kSecondsPerDay + commdb::TimeOfDaySeconds(rule.iHour, rule.iMinute, rule.iSecond);
    return true;
}

// The UTC year of an instant, usually the year of the calendar given.
std::int64_t UtcYear(std::int64_t seconds, const CivilYear& likely) {
    const std::int64_t day = FloorDiv(seconds, kSecondsPerDay);
    return likely.Contains(day) ? likely.Year() : CivilFromDays(day).year;
}

// Longest month 1-12 in any year.
int DaysInMonth(int month) {
    switch (month) {
        case 2:
            return 29;
        case 4:
        case 6:
        case 9:
        case 11:
            return 30;
        default:
            return 31;
    }
}

// Last day of month 1-12 from which the first of any weekday on or after it
// stays inside the month in every year (February may have 28 days).
int LastWeekSearchDay(int month) {
    return month == 2 ? 22 : DaysInMonth(month) - 6;
}

// The start and end rule moments of the daylight period that belongs to a
// year, in identical-UTC seconds, with the calendars of their years. A rule of
// unknown type has no moment and counts as 0.
struct RangeMoments {
    explicit RangeMoments(const CivilYear& year) : start_year(year), end_year(year) {}
    CivilYear start_year;
    CivilYear end_year;
    std::int64_t start = 0;
    std::int64_t end = 0;  // a daylight wall clock, as the end rule gives it
    bool has_start = false;
    bool has_end = false;
};

// The period lies inside the year when the year's start comes no later than
// its end, both read in standard time; otherwise it crosses the year end and
// is the one that ends in the year, or with next the one that starts in it.
// Whole moments are compared, not months, so that a period that starts and
// ends in the same month stays inside it. Without both moments the months
// decide.
RangeMoments DaylightRange(const CZoneInfo& zone, const CivilYear& year, bool next) {
    RangeMoments range(year);
    range.has_start = RuleMoment(year, zone.m_stStartRule, range.start);
    range.has_end = RuleMoment(year, zone.m_stEndRule, range.end);
    const bool inside_year = range.has_start && range.has_end
                                 ? range.start <= range.end - std::int64_t{zone.m_nDSTOffset} * 60
                                 : zone.m_stStartRule.iMonth < zone.m_stEndRule.iMonth;
    if (inside_year) {
        return range;
    }
    if (next) {
        range.end_year = year.Next();
        range.end = 0;
        range.has_end = RuleMoment(range.end_year, zone.m_stEndRule, range.end);
    } else {
        range.start_year = year.Previous();
        range.start = 0;
        range.has_start = RuleMoment(range.start_year, zone.m_stStartRule, range.start);
    }
    return range;
}

// One daylight period in identical-UTC seconds of the zone's standard time:
// daylight time is in force on [start, end).
struct Period {
    std::int64_t start;
    std::int64_t end;
    bool spans_year_end;  // start and end fall in different UTC years
};

Period MakePeriod(const CZoneInfo& zone, const CivilYear& year, bool next) {
    const RangeMoments range = DaylightRange(zone, year, next);
    // The end rule is a daylight wall clock.
    const std::int64_t end = range.end - std::int64_t{zone.m_nDSTOffset} * 60;
    return {range.start, end,
            UtcYear(range.start, range.start_year) != UtcYear(end, range.end_year)};
}

// One slot of the period cache, keyed by everything its period is made of.
struct PeriodSlot {
    _NORVDaylightTimeRule start_rule;
    _NORVDaylightTimeRule end_rule;
    std::int64_t year = 0;
    int dst_offset = 0;
    bool valid = false;
    Period period{};
};

// Out of line, so that a hit needs no stack frame.
[[gnu::noinline]] const Period& Refill(PeriodSlot& slot, const CZoneInfo& zone,
                                       const CivilYear& year, bool next) {
    slot.period = MakePeriod(zone, year, next);
    slot.start_rule = zone.m_stStartRule;
    slot.end_rule = zone.m_stEndRule;
    slot.year = year.Year();
    slot.dst_offset = zone.m_nDSTOffset;
    slot.valid = true;
    return slot.period;
}

// MakePeriod through a small per-thread cache: conversions for one zone ask
// for the same two or three periods again and again. One slot per year of
// four in a row and per choice of next, so next needs no comparing.
const Period& CachedPeriod(const CZoneInfo& zone, const CivilYear& year, bool next) {
    static_assert(sizeof(_NORVDaylightTimeRule) == 8 * sizeof(int), "rules compare as bytes");
    constexpr std::size_t kSlots = 8;
    thread_local PeriodSlot cache[kSlots];
    PeriodSlot& slot =
        cache[(static_cast<std::size_t>(static_cast<std::uint64_t>(year.Year()) % 4 * 2) +
               (next ? 1 : 0)) %
              kSlots];
    if (slot.valid && slot.year == year.Year() && slot.dst_offset == zone.m_nDSTOffset &&
        std::memcmp(&slot.start_rule, &zone.m_stStartRule, sizeof slot.start_rule) == 0 &&
        std::memcmp(&slot.end_rule, &zone.m_stEndRule, sizeof slot.end_rule) == 0) {
        return slot.period;
    }
    return Refill(slot, zone, year, next);
}

}  // namespace

bool CZoneInfo::ConvertRuleTypeToTime(int year, const _NORVDaylightTimeRule& rule,
                                      CNorvTime& out) const {
    std::int64_t moment = 0;
    if (!RuleMoment(CivilYear(year), rule, moment)) {
        return false;
    }
    out = moment;
    return true;
}

bool CZoneInfo::GetDayLightRangeTime(int year, CNorvTime& start, CNorvTime& end, int next) const {
    const RangeMoments range = DaylightRange(*this, CivilYear(year), next != 0);
    if (range.has_start) {
        start = range.start;
    }
    if (range.has_end) {
        end = range.end;
    }
    return true;
}

bool CZoneInfo::StandardTimeToLocalTime(const _NORVSDateTime& in, _NORVSDateTime& out) const {
    if (m_nDSTOffset == 0) {
        out = in;
        return true;
    }
    const commdb::WallClock at(in);
    const std::int64_t t = at.Seconds();
    const auto holds = [t](const Period& p) { return p.start <= t && t < p.end; };
    const Period period = CachedPeriod(*this, at.year, false);
    bool in_dst = holds(period);
    if (!in_dst && period.spans_year_end) {
        in_dst = holds(CachedPeriod(*this, at.year, true));
    }
    return commdb::WriteMoved(in, at, in_dst ? std::int64_t{m_nDSTOffset} * 60 : 0, out);
}

bool CZoneInfo::LocalTimeToStandardTime(const _NORVSDateTime& in, _NORVSDateTime& out) const {
    if (m_nDSTOffset == 0) {
        out = in;
        return true;
    }
    const std::int64_t span = std::int64_t{m_nDSTOffset} * 60;
    const commdb::WallClock at(in);
    const std::int64_t t = at.Seconds();
    // A wall clock inside the period seen in local time is daylight time,
    // except where standard time shows it too (outside [start, end)): the
    // repeated hour, at the end for a positive span and at the start for a
    // negative one, is daylight time only when the caller says so.
    const auto reads_as_daylight = [&](const Period& p) {
        return p.start + span <= t && t < p.end + span &&
               (in.iIsDst != 0 || (p.start <= t && t < p.end));
    };
    const Period period = CachedPeriod(*this, at.year, false);
    if (reads_as_daylight(period)) {
        return commdb::WriteMoved(in, at, -span, out);
    }
    const Period other = period.spans_year_end ? CachedPeriod(*this, at.year, true)
                                               : CachedPeriod(*this, at.year.Previous(), false);
    if (reads_as_daylight(other)) {
        return commdb::WriteMoved(in, at, -span, out);
    }
    out = in;
    return true;
}

void CZoneInfo::FormatDateTimeToStr(const _NORVSDateTime& datetime, std::string& out) const {
    char buf[96];
    const int length = std::snprintf(buf, sizeof buf, "%.4d-%.2d-%.2d-%.2d-%.2d-%.2d",
                                     datetime.iYear, datetime.iMonth, datetime.iDay, datetime.iHour,
                                     datetime.iMinute, datetime.iSecond);
    out.assign(buf, static_cast<std::size_t>(length));
}

void CZoneInfo::GetStartLightRuleAsStr(std::string& out) const {
    GetDayLightRuleAsStr(m_stStartRule, out);
}

void CZoneInfo::GetEndLightRuleAsStr(std::string& out) const {
    GetDayLightRuleAsStr(m_stEndRule, out);
}

bool CZoneInfo::SetStartLightRuleByStr(const std::string& text) {
    return SetRuleByStr(text, m_stStartRule);
}

bool CZoneInfo::SetEndLightRuleByStr(const std::string& text) {
    return SetRuleByStr(text, m_stEndRule);
}

bool CZoneInfo::SetRuleByStr(const std::string& text, _NORVDaylightTimeRule& rule) const {
    _NORVDaylightTimeRule parsed;
    parsed.iRuleType = rule.iRuleType;
    if (!RuleStrToLightRuleStruc(text, parsed) || !IsValidTimeRule(parsed)) {
        return false;
    }
    rule = parsed;
    return true;
}

bool CZoneInfo::CheckSelfValid() const {
    return m_nDSTOffset == 0 || (IsValidTimeRule(m_stStartRule) && IsValidTimeRule(m_stEndRule));
}

void CZoneInfo::GetDayLightRuleAsStr(const _NORVDaylightTimeRule& rule, std::string& out) const {
    if (m_nDSTOffset == 0) {
        return;
    }
    char buf[96];
    int length = 0;
    switch (rule.iRuleType) {
        case 0:
            length = std::snprintf(buf, sizeof buf, "%.2d-%.2d-%.2d-%.2d-%.2d", rule.iMonth,
                                   rule.iDay, rule.iHour, rule.iMinute, rule.iSecond);
            break;
        case 1:
            length =
                std::snprintf(buf, sizeof buf, "%.2d-%.2d-%.2d-%.2d-%.2d-%.2d", rule.iMonth,
                              rule.iWeek, rule.iDayOfWeek, rule.iHour, rule.iMinute, rule.iSecond);
            break;
        case 2:
            length =
                std::snprintf(buf, sizeof buf, "%.2d-%.2d-%.2d-%.2d-%.2d-%.2d", rule.iMonth,
                              rule.iDay, rule.iDayOfWeek, rule.iHour, rule.iMinute, rule.iSecond);
            break;
        default:
            break;
    }
    out.assign(buf, static_cast<std::size_t>(length));
}

bool CZoneInfo::RuleStrToLightRuleStruc(const std::string& text,
                                        _NORVDaylightTimeRule& rule) const {
    std::vector<int> v;
    ConvertStrToIntVect(text, v);
    switch (rule.iRuleType) {
        case 0:
            if (v.size() != 5) {
                return false;
            }
            rule.iMonth = v[0];
            rule.iDay = v[1];
            rule.iHour = v[2];
            rule.iMinute = v[3];
            rule.iSecond = v[4];
            return true;
        case 1:
        case 2:
            if (v.size() != 6) {
                return false;
            }
            rule.iMonth = v[0];
            (rule.iRuleType == 1 ? rule.iWeek : rule.iDay) = v[1];
            rule.iDayOfWeek = v[2];
            rule.iHour = v[3];
            rule.iMinute = v[4];
            rule.iSecond = v[5];
            return true;
        default:
            return true;
    }
}

void CZoneInfo::ConvertStrToIntVect(const std::string& text, std::vector<int>& values) const {
    values.clear();
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('-', text[pos] == '-' ? pos + 1 : pos);
        if (end == std::string::npos) {
            end = text.size();
        }
        values.push_back(commdb::LeadingInt(std::string_view(text).substr(pos, end - pos)));
        pos = end + 1;
    }
}

bool CZoneInfo::IsValidTimeRule(const _NORVDaylightTimeRule& rule) const {
    if (rule.iRuleType < 0 || rule.iRuleType > 2 || rule.iMonth < 0 || rule.iMonth > 12 ||
        rule.iHour < 0 || rule.iHour > 24 || rule.iMinute < 0 || rule.iMinute > 59 ||
        rule.iSecond < 0 || rule.iSecond > 59) {
        return false;
    }
    const bool any_day = rule.iMonth == 0;
    switch (rule.iRuleType) {
        case 0:
            return any_day || (rule.iDay >= 1 && rule.iDay <= DaysInMonth(rule.iMonth));
        case 1:
            return rule.iDayOfWeek >= 1 && rule.iDayOfWeek <= 7 && rule.iWeek >= -1 &&
                   rule.iWeek <= 4;
        default:
            return rule.iDayOfWeek >= 1 && rule.iDayOfWeek <= 7 &&
                   (any_day || (rule.iDay >= 1 && rule.iDay <= LastWeekSearchDay(rule.iMonth)));
    }
}
