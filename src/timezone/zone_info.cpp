#include "zone_info.h"

#include <cctype>
#include <climits>
#include <cstdio>

#include "timezone/civil_time.h"

namespace {

using commdb::CivilFromDays;
using commdb::DaysFromCivil;
using commdb::FloorDiv;
using commdb::kSecondsPerDay;
using commdb::WeekdayFromDays;

// The rule's moment in year as identical-UTC seconds; false for a rule type
// outside 0-2. The weekday search runs on the date at 00:00 and the time of day
// is added afterwards, so a rule at 24:00 lands on the day after the date the
// search found rather than shifting the search by a day.
bool RuleMoment(std::int64_t year, const _NORVDaylightTimeRule& rule, std::int64_t& out) {
    const std::int64_t want = CNorvTime::CvtOssDay2StdDay(rule.iDayOfWeek);
    std::int64_t day = 0;
    switch (rule.iRuleType) {
        case 0:
            day = DaysFromCivil(year, rule.iMonth, rule.iDay);
            break;
        case 1: {
            const std::int64_t first_day = DaysFromCivil(year, rule.iMonth, 1);
            const std::int64_t first = WeekdayFromDays(first_day);
            std::int64_t days = 0;
            if (rule.iWeek != -1) {
                days =
                    want - first + 7 * (want < first ? rule.iWeek : std::int64_t{rule.iWeek} - 1);
            } else {
                // The fifth occurrence when the month has one, else the fourth.
                days = want - first + (want < first ? 35 : 28);
                const commdb::CivilDate a = CivilFromDays(first_day);
                const commdb::CivilDate b = CivilFromDays(first_day + days);
                if (a.year != b.year || a.month != b.month) {
                    days = want - first + (want >= first ? 21 : 28);
                }
            }
            day = first_day + days;
            break;
        }
        case 2: {
            const std::int64_t date = DaysFromCivil(year, rule.iMonth, rule.iDay);
            const std::int64_t first = WeekdayFromDays(date);
            day = date + (want < first ? 7 - first + want : want - first);
            break;
        }
        default:
            return false;
    }
    out = day * kSecondsPerDay + std::int64_t{rule.iHour} * 3600 + std::int64_t{rule.iMinute} * 60 +
          rule.iSecond;
    return true;
}

std::int64_t UtcYear(std::int64_t seconds) {
    return CivilFromDays(FloorDiv(seconds, kSecondsPerDay)).year;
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

// atoi over [begin, end) of text, saturating instead of overflowing.
int LeadingInt(const std::string& text, std::size_t begin, std::size_t end) {
    std::size_t i = begin;
    while (i < end && std::isspace(static_cast<unsigned char>(text[i])) != 0) {
        ++i;
    }
    bool negative = false;
    if (i < end && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    std::int64_t value = 0;
    for (; i < end && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > std::int64_t{INT_MAX} + 1) {
            value = std::int64_t{INT_MAX} + 1;
        }
    }
    if (negative) {
        value = -value;
    }
    return static_cast<int>(value > INT_MAX ? INT_MAX : value);
}

// Years of the start and end rules of the daylight period that belongs to year.
void PeriodYears(const CZoneInfo& zone, std::int64_t year, bool next, std::int64_t& start_year,
                 std::int64_t& end_year) {
    start_year = year;
    end_year = year;
    if (zone.m_stStartRule.iMonth < zone.m_stEndRule.iMonth) {
        return;
    }
    if (next) {
        end_year = year + 1;
    } else {
        start_year = year - 1;
    }
}

// One daylight period in identical-UTC seconds of the zone's standard time:
// daylight time is in force on [start, end). A rule of unknown type counts as
// the moment 0.
struct Period {
    std::int64_t start = 0;
    std::int64_t end = 0;
    bool SpansYearEnd() const { return UtcYear(start) != UtcYear(end); }
};

Period DaylightPeriod(const CZoneInfo& zone, std::int64_t year, bool next) {
    std::int64_t start_year = 0;
    std::int64_t end_year = 0;
    PeriodYears(zone, year, next, start_year, end_year);
    Period period;
    RuleMoment(start_year, zone.m_stStartRule, period.start);
    RuleMoment(end_year, zone.m_stEndRule, period.end);
    // The end rule is a daylight wall clock.
    period.end -= std::int64_t{zone.m_nDSTOffset} * 60;
    return period;
}

}  // namespace

bool CZoneInfo::ConvertRuleTypeToTime(int year, const _NORVDaylightTimeRule& rule,
                                      CNorvTime& out) const {
    std::int64_t moment = 0;
    if (!RuleMoment(year, rule, moment)) {
        return false;
    }
    out = moment;
    return true;
}

bool CZoneInfo::GetDayLightRangeTime(int year, CNorvTime& start, CNorvTime& end, int next) const {
    std::int64_t start_year = 0;
    std::int64_t end_year = 0;
    PeriodYears(*this, year, next != 0, start_year, end_year);
    std::int64_t moment = 0;
    if (RuleMoment(start_year, m_stStartRule, moment)) {
        start = moment;
    }
    if (RuleMoment(end_year, m_stEndRule, moment)) {
        end = moment;
    }
    return true;
}

bool CZoneInfo::StandardTimeToLocalTime(const _NORVSDateTime& in, _NORVSDateTime& out) const {
    if (m_nDSTOffset == 0) {
        out = in;
        return true;
    }
    const std::int64_t span = std::int64_t{m_nDSTOffset} * 60;
    const std::int64_t t = commdb::IdenticalUtcSeconds(in);
    Period period = DaylightPeriod(*this, in.iYear, false);
    bool in_dst = period.start <= t && t < period.end;
    if (!in_dst && period.SpansYearEnd()) {
        period = DaylightPeriod(*this, in.iYear, true);
        in_dst = period.start <= t && t < period.end;
    }
    return commdb::BreakDownUtc(in_dst ? t + span : t, out);
}

bool CZoneInfo::LocalTimeToStandardTime(const _NORVSDateTime& in, _NORVSDateTime& out) const {
    if (m_nDSTOffset == 0) {
        out = in;
        return true;
    }
    const std::int64_t span = std::int64_t{m_nDSTOffset} * 60;
    const std::int64_t t = commdb::IdenticalUtcSeconds(in);
    // A wall clock inside the period seen in local time is daylight time,
    // except in the repeated hour [end, end + span), which is daylight time
    // only when the caller says so.
    const auto reads_as_daylight = [&](const Period& p) {
        const bool inside = p.start + span <= t && t < p.end + span;
        return inside && (in.iIsDst != 0 || t < p.end);
    };
    Period period = DaylightPeriod(*this, in.iYear, false);
    bool in_dst = reads_as_daylight(period);
    if (!in_dst) {
        const bool spans = period.SpansYearEnd();
        period = spans ? DaylightPeriod(*this, in.iYear, true)
                       : DaylightPeriod(*this, std::int64_t{in.iYear} - 1, false);
        in_dst = reads_as_daylight(period);
    }
    if (!in_dst) {
        out = in;
        return true;
    }
    return commdb::BreakDownUtc(t - span, out);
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
        values.push_back(LeadingInt(text, pos, end));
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
