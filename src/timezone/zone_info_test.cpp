// Zone arithmetic must not depend on the host's zone: ctest runs this file
// under several TZ values with the same expectations.
#include "zone_info.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "timezone/zone_testing.h"

namespace {

using zone_testing::Rule;
using zone_testing::Text;
using zone_testing::ZoneA;

// The trailing arguments fill the struct by position: iReserved and iDayOfWeek are set to 0 and
// iIsDst comes last. The calendar fields go in unchecked, so a case can pass 30 February or a
// second count above 59 to see how a conversion rolls it over.
_NORVSDateTime DateTime(int y, int mo, int d, int h, int mi, int s, int is_dst = 0) {
    return {y, mo, d, h, mi, s, 0, 0, is_dst};
}

// Rule moments are wall clocks counted as if they were UTC, so breaking them down as GMT gives the
// wall clock back whatever zone the host runs in. EXPECT is used because gtest's ASSERT macros
// need a function that returns void.
std::string Text(const CNorvTime& t) {
    _NORVSDateTime dt;
    EXPECT_TRUE(t.GetGmtAsNORVSDateTime(dt));
    return Text(dt);
}

// Daylight time across the year end: first Sunday of October to first Sunday of April.
CZoneInfo ZoneB() {
    // The end rule's 03:00 is a daylight wall clock, so with 60 minutes of offset the period ends
    // at 02:00 standard time. October comes after April, which makes this the zone whose daylight
    // time runs through the new year.
    CZoneInfo z;
    z.m_nGMTOffset = 600;
    z.m_nDSTOffset = 60;
    z.m_stStartRule = Rule(1, 10, 1, 7, 0, 2);
    z.m_stEndRule = Rule(1, 4, 1, 7, 0, 3);
    return z;
}

// Daylight time inside one month: first Sunday of April 02:00 to last Sunday
// of April 03:00, UTC+2.
CZoneInfo SameMonth() {
    // Week -1 asks for the last Sunday. In 2026 the period is 5 April 02:00 to 26 April 03:00
    // daylight clock, which is 02:00 standard time. Both rules name month 4, so comparing months
    // alone could not tell which comes first.
    CZoneInfo z;
    z.m_nGMTOffset = 120;
    z.m_nDSTOffset = 60;
    z.m_stStartRule = Rule(1, 4, 1, 7, 0, 2);
    z.m_stEndRule = Rule(1, 4, -1, 7, 0, 3);
    return z;
}

// The same month by fixed dates: 1 April 02:00 to 30 April 03:00.
CZoneInfo SameMonthFixed() {
    // Starts from SameMonth to keep its offsets and replaces only the rules. Type 0 reads the
    // month and day, so the week and weekday arguments are left at 0.
    CZoneInfo z = SameMonth();
    z.m_stStartRule = Rule(0, 4, 0, 0, 1, 2);
    z.m_stEndRule = Rule(0, 4, 0, 0, 30, 3);
    return z;
}

// One month's rules the other way round: last Sunday of April to the first
// Sunday of April of the next year.
CZoneInfo SameMonthAcrossYearEnd() {
    // The swap moves whole rules, hours included, so the start would be left at 03:00 and the end
    // at 02:00. The two lines after it put the hours back, so that the change still happens at
    // 02:00 standard time at both ends.
    CZoneInfo z = SameMonth();
    std::swap(z.m_stStartRule, z.m_stEndRule);
    z.m_stStartRule.iHour = 2;
    z.m_stEndRule.iHour = 3;
    return z;
}

// "Daylight" time one hour behind, in winter: standard UTC+1, from the last
// Sunday of October 02:00 to the last Sunday of March 01:00 at UTC+0.
CZoneInfo NegativeDst() {
    // The end rule is read on a clock that runs an hour behind, and subtracting -60 minutes adds
    // an hour: 01:00 there is 02:00 standard time. Both changes therefore fall at 02:00 standard
    // time, as the conversion cases for this zone expect.
    CZoneInfo z;
    z.m_nGMTOffset = 60;
    z.m_nDSTOffset = -60;
    z.m_stStartRule = Rule(1, 10, -1, 7, 0, 2);
    z.m_stEndRule = Rule(1, 3, -1, 7, 0, 1);
    return z;
}

// Opens the protected text helpers.
class RuleTexts : public CZoneInfo {
  public:
    using CZoneInfo::ConvertStrToIntVect;
    using CZoneInfo::GetDayLightRuleAsStr;
    using CZoneInfo::IsValidTimeRule;
    using CZoneInfo::RuleStrToLightRuleStruc;
};

// Each row gives a year, a rule and the wall clock the rule must produce in that year. The rules
// go straight to ConvertRuleTypeToTime, which does not validate them, so rows may hold weeks,
// months and days that the text setters would refuse.
TEST(ZoneRuleMoment, FindsTheDayOfEachRuleType) {
    struct Case {
        int year;
        _NORVDaylightTimeRule rule;
        const char* moment;
    };
    // For the last Sunday the fifth occurrence is tried first. 1 March 2026 is a Sunday, so 28
    // days on is 29 March and still inside the month. In October the fifth candidate lies 31 days
    // after the 1st, which is not below the month's length of 31, so the fourth is taken: 24 days
    // on, 25 October.
    const Case cases[] = {
        // Type 1: last Sunday, fifth when there is one, else the fourth.
        {2026, Rule(1, 3, -1, 7, 0, 2), "2026-03-29-02-00-00"},
        {2026, Rule(1, 10, -1, 7, 0, 3), "2026-10-25-03-00-00"},
        {2026, Rule(1, 5, -1, 7, 0, 3), "2026-05-31-03-00-00"},
        {2026, Rule(1, 2, -1, 6, 0, 0), "2026-02-28-00-00-00"},
        {2026, Rule(1, 10, 1, 7, 0, 2), "2026-10-04-02-00-00"},
        {2026, Rule(1, 3, 2, 7, 0, 2), "2026-03-08-02-00-00"},
        {2026, Rule(1, 3, 4, 1, 0, 2), "2026-03-23-02-00-00"},
        // Week 0 is not validated: the week before the first.
        {2026, Rule(1, 3, 0, 7, 0, 0), "2026-02-22-00-00-00"},
        // Nor is week 5: the fifth Sunday, in the next month when April has four.
        {2026, Rule(1, 3, 5, 7, 0, 2), "2026-03-29-02-00-00"},
        {2026, Rule(1, 4, 5, 7, 0, 2), "2026-05-03-02-00-00"},
        // Type 2: first weekday on or after the day.
        {2026, Rule(2, 4, 0, 7, 1, 0), "2026-04-05-00-00-00"},
        {2026, Rule(2, 3, 0, 7, 8, 2), "2026-03-08-02-00-00"},
        {2026, Rule(2, 3, 0, 1, 9, 2), "2026-03-09-02-00-00"},
        {2026, Rule(2, 3, 0, 7, 9, 2), "2026-03-15-02-00-00"},
        // Type 0 and rolled-over fields.
        {2026, Rule(0, 12, 0, 0, 31, 23, 59, 59), "2026-12-31-23-59-59"},
        {2026, Rule(0, 13, 0, 0, 1, 0), "2027-01-01-00-00-00"},
        {2024, Rule(0, 2, 0, 0, 30, 0), "2024-03-01-00-00-00"},
        {2026, Rule(0, 0, 0, 0, 0, 0), "2025-11-30-00-00-00"},
        // 24:00 is the start of the day after the day the rule names.
        {2026, Rule(2, 3, 0, 7, 8, 24), "2026-03-09-00-00-00"},
        {2026, Rule(1, 9, 1, 6, 0, 24), "2026-09-06-00-00-00"},
        {2026, Rule(1, 10, -1, 6, 0, 24), "2026-11-01-00-00-00"},
        {2026, Rule(0, 12, 0, 0, 31, 24), "2027-01-01-00-00-00"},
        // Far years stay exact.
        {1601, Rule(1, 3, -1, 7, 0, 1), "1601-03-25-01-00-00"},
        {9999, Rule(1, 10, -1, 7, 0, 1), "9999-10-31-01-00-00"},
    };
    // A default zone is enough, because the conversion works from the year and the rule it is
    // handed and reads none of the zone's own members.
    const CZoneInfo zone;
    for (const Case& c : cases) {
        CNorvTime t;
        ASSERT_TRUE(zone.ConvertRuleTypeToTime(c.year, c.rule, t)) << c.moment;
        EXPECT_EQ(Text(t), c.moment);
    }
    // Type 3 has no moment. The call must return false before it assigns the output, so the value
    // set here has to survive.
    CNorvTime untouched(12345);
    EXPECT_FALSE(zone.ConvertRuleTypeToTime(2026, Rule(3, 3, 1, 7, 1, 2), untouched));
    EXPECT_EQ(untouched.GetTime(), 12345);
}

// Puts the same extreme value into the year and every rule field except the type, for each of the
// three known types. Only the return value is checked: a known type has a moment whatever its
// fields hold. The sums are done in 64 bits, so that week INT_MIN minus 1, for example, does not
// overflow.
TEST(ZoneRuleMoment, SurvivesExtremeFields) {
    const CZoneInfo zone;
    const int extremes[] = {INT_MIN, -1, 0, INT_MAX};
    for (int type = 0; type <= 2; ++type) {
        for (const int v : extremes) {
            CNorvTime t;
            EXPECT_TRUE(zone.ConvertRuleTypeToTime(v, Rule(type, v, v, v, v, v, v, v), t));
        }
    }
}

// The next argument matters only for a period that crosses the year end: 0 picks the one that ends
// in the year and 1 the one that starts in it. The end is reported as the end rule writes it, in
// daylight time, so 03:00 is expected here and not 02:00.
TEST(ZoneDaylightRange, PicksThePeriodOfTheYear) {
    const CZoneInfo a = ZoneA();
    CNorvTime start;
    CNorvTime end;
    ASSERT_TRUE(a.GetDayLightRangeTime(2026, start, end, 1));
    EXPECT_EQ(Text(start), "2026-03-29-02-00-00");
    EXPECT_EQ(Text(end), "2026-10-25-03-00-00");

    // October to April crosses the year end, so one year has two candidate periods. For 2026, next
    // 0 moves the start back to October 2025, and next 1 moves the end on to April 2027.
    const CZoneInfo b = ZoneB();
    ASSERT_TRUE(b.GetDayLightRangeTime(2026, start, end, 0));
    EXPECT_EQ(Text(start), "2025-10-05-02-00-00");
    EXPECT_EQ(Text(end), "2026-04-05-03-00-00");
    ASSERT_TRUE(b.GetDayLightRangeTime(2026, start, end, 1));
    EXPECT_EQ(Text(start), "2026-10-04-02-00-00");
    EXPECT_EQ(Text(end), "2027-04-04-03-00-00");

    // Rules in one month: start and end compared as whole moments.
    struct SameMonthCase {
        // A pointer to the zone's builder, so that each row makes a fresh zone when it runs.
        CZoneInfo (*zone)();
        int next;
        const char* start;
        const char* end;
    };
    // The first three rows start before they end within April, so next changes nothing: both
    // SameMonth rows expect the same period. The swapped zone starts on 26 April 2026, after its
    // end on 5 April, and so must take its start from 2025 or its end from 2027.
    const SameMonthCase same_month[] = {
        {SameMonth, 0, "2026-04-05-02-00-00", "2026-04-26-03-00-00"},
        {SameMonth, 1, "2026-04-05-02-00-00", "2026-04-26-03-00-00"},
        {SameMonthFixed, 0, "2026-04-01-02-00-00", "2026-04-30-03-00-00"},
        {SameMonthAcrossYearEnd, 0, "2025-04-27-02-00-00", "2026-04-05-03-00-00"},
        {SameMonthAcrossYearEnd, 1, "2026-04-26-02-00-00", "2027-04-04-03-00-00"},
    };
    for (const SameMonthCase& c : same_month) {
        ASSERT_TRUE(c.zone().GetDayLightRangeTime(2026, start, end, c.next));
        EXPECT_EQ(Text(start), c.start) << c.next;
        EXPECT_EQ(Text(end), c.end) << c.next;
    }
    // An empty period (the start where the end falls in standard time) stays
    // inside the year.
    CZoneInfo empty = SameMonth();
    // The start is 5 April 02:00 and the end 03:00 daylight time, which is also 02:00 standard
    // time. The two are equal, and DaylightRange counts equality as inside the year. With a strict
    // comparison this zone would seem to cross the year end, and next 0 would take its start from
    // 2025.
    empty.m_stEndRule = Rule(1, 4, 1, 7, 0, 3);
    ASSERT_TRUE(empty.GetDayLightRangeTime(2026, start, end, 0));
    EXPECT_EQ(Text(start), "2026-04-05-02-00-00");
    EXPECT_EQ(Text(end), "2026-04-05-03-00-00");

    // With type 7 the end rule has no moment, so the months decide, and March before October keeps
    // the period inside the year. The call still returns true. It writes the start and leaves the
    // end as the caller had it, which the values 1 and 2 below make visible.
    CZoneInfo bad = ZoneA();
    bad.m_stEndRule.iRuleType = 7;
    start = std::int64_t{1};
    end = std::int64_t{2};
    ASSERT_TRUE(bad.GetDayLightRangeTime(2026, start, end, 0));
    EXPECT_EQ(Text(start), "2026-03-29-02-00-00");
    EXPECT_EQ(end.GetTime(), 2);
}

// One row for either direction of conversion. The name becomes part of the test's name, and the
// zone is held as a builder so that each test works on its own copy.
struct ConversionCase {
    const char* name;
    CZoneInfo (*zone)();
    _NORVSDateTime in;
    const char* out;
};

// Two empty fixtures, because gtest ties a table of parameters to a suite name. Each direction
// needs its own table, since the same wall clock is read as standard time by one and as local time
// by the other.
class StandardToLocal : public testing::TestWithParam<ConversionCase> {};
class LocalToStandard : public testing::TestWithParam<ConversionCase> {};

TEST_P(StandardToLocal, Converts) {
    const ConversionCase& c = GetParam();
    // The output starts with values no case expects, so a field that is left alone shows. With a
    // non-zero offset this direction rebuilds the output even when the shift is 0, hence iReserved
    // must turn from 9 to 0 in winter cases too.
    _NORVSDateTime out = DateTime(1, 1, 1, 1, 1, 1, 77);
    out.iReserved = 9;
    ASSERT_TRUE(c.zone().StandardTimeToLocalTime(c.in, out));
    EXPECT_EQ(Text(out), c.out);
    EXPECT_EQ(out.iReserved, 0);
    EXPECT_EQ(out.iIsDst, 77);  // never written
}

// Only the date and time are compared here. A time read as standard is copied whole from the
// input, flag and reserved field included, while a shifted one is rebuilt, so those two fields
// have no single expected value across the table.
TEST_P(LocalToStandard, Converts) {
    const ConversionCase& c = GetParam();
    _NORVSDateTime out = DateTime(1, 1, 1, 1, 1, 1, 77);
    ASSERT_TRUE(c.zone().LocalTimeToStandardTime(c.in, out));
    EXPECT_EQ(Text(out), c.out);
}

// gtest needs these names to be unique within a suite and made of letters, digits and underscores.
// Keep to that when adding rows.
std::string CaseName(const testing::TestParamInfo<ConversionCase>& info) {
    return info.param.name;
}

// Daylight time holds on [start, end) in standard time. For zone A in 2026 that is 29 March 02:00
// up to, but not including, 25 October 02:00, so 01:30 and 02:30 on that last day both become
// 02:30. B_december and B_new_year need the second lookup: the period first found for 2026 ended
// in April, and only the one that starts in October holds the time.
INSTANTIATE_TEST_SUITE_P(
    Zones, StandardToLocal,
    testing::Values(
        ConversionCase{"A_summer", ZoneA, DateTime(2026, 7, 1, 12, 0, 0), "2026-07-01-13-00-00"},
        ConversionCase{"A_winter", ZoneA, DateTime(2026, 1, 1, 12, 0, 0), "2026-01-01-12-00-00"},
        ConversionCase{"A_start", ZoneA, DateTime(2026, 3, 29, 2, 0, 0), "2026-03-29-03-00-00"},
        ConversionCase{"A_before_start", ZoneA, DateTime(2026, 3, 29, 1, 59, 59),
                       "2026-03-29-01-59-59"},
        ConversionCase{"A_before_end", ZoneA, DateTime(2026, 10, 25, 1, 30, 0),
                       "2026-10-25-02-30-00"},
        // The end is excluded: at the instant daylight time ends it is standard time.
        ConversionCase{"A_end", ZoneA, DateTime(2026, 10, 25, 2, 0, 0), "2026-10-25-02-00-00"},
        ConversionCase{"A_after_end", ZoneA, DateTime(2026, 10, 25, 2, 30, 0),
                       "2026-10-25-02-30-00"},
        ConversionCase{"A_normalised", ZoneA, DateTime(2026, 2, 30, 12, 0, 0),
                       "2026-03-02-12-00-00"},
        ConversionCase{"A_across_midnight", ZoneA, DateTime(2026, 8, 31, 23, 30, 0),
                       "2026-09-01-00-30-00"},
        ConversionCase{"B_january", ZoneB, DateTime(2026, 1, 15, 12, 0, 0), "2026-01-15-13-00-00"},
        ConversionCase{"B_june", ZoneB, DateTime(2026, 6, 15, 12, 0, 0), "2026-06-15-12-00-00"},
        ConversionCase{"B_december", ZoneB, DateTime(2026, 12, 24, 12, 0, 0),
                       "2026-12-24-13-00-00"},
        ConversionCase{"B_new_year", ZoneB, DateTime(2026, 12, 31, 23, 30, 0),
                       "2027-01-01-00-30-00"},
        ConversionCase{"same_month_july", SameMonth, DateTime(2026, 7, 1, 12, 0, 0),
                       "2026-07-01-12-00-00"},
        ConversionCase{"same_month_january", SameMonth, DateTime(2026, 1, 15, 12, 0, 0),
                       "2026-01-15-12-00-00"},
        ConversionCase{"same_month_before_start", SameMonth, DateTime(2026, 4, 5, 1, 59, 59),
                       "2026-04-05-01-59-59"},
        ConversionCase{"same_month_start", SameMonth, DateTime(2026, 4, 5, 2, 0, 0),
                       "2026-04-05-03-00-00"},
        ConversionCase{"same_month_before_end", SameMonth, DateTime(2026, 4, 26, 1, 59, 59),
                       "2026-04-26-02-59-59"},
        ConversionCase{"same_month_end", SameMonth, DateTime(2026, 4, 26, 2, 0, 0),
                       "2026-04-26-02-00-00"},
        ConversionCase{"same_month_fixed_inside", SameMonthFixed, DateTime(2026, 4, 29, 12, 0, 0),
                       "2026-04-29-13-00-00"},
        ConversionCase{"same_month_fixed_may", SameMonthFixed, DateTime(2026, 5, 1, 12, 0, 0),
                       "2026-05-01-12-00-00"},
        ConversionCase{"same_month_across_june", SameMonthAcrossYearEnd,
                       DateTime(2026, 6, 1, 12, 0, 0), "2026-06-01-13-00-00"},
        ConversionCase{"same_month_across_mid_april", SameMonthAcrossYearEnd,
                       DateTime(2026, 4, 15, 12, 0, 0), "2026-04-15-12-00-00"},
        ConversionCase{"negative_winter", NegativeDst, DateTime(2026, 1, 15, 12, 0, 0),
                       "2026-01-15-11-00-00"},
        ConversionCase{"negative_summer", NegativeDst, DateTime(2026, 7, 1, 12, 0, 0),
                       "2026-07-01-12-00-00"},
        ConversionCase{"negative_before_start", NegativeDst, DateTime(2026, 10, 25, 1, 59, 59),
                       "2026-10-25-01-59-59"},
        ConversionCase{"negative_start", NegativeDst, DateTime(2026, 10, 25, 2, 0, 0),
                       "2026-10-25-01-00-00"},
        ConversionCase{"negative_before_end", NegativeDst, DateTime(2026, 3, 29, 1, 59, 59),
                       "2026-03-29-00-59-59"},
        ConversionCase{"negative_end", NegativeDst, DateTime(2026, 3, 29, 2, 0, 0),
                       "2026-03-29-02-00-00"}),
    CaseName);

// A local time counts as daylight time inside the period moved by the offset: for zone A in 2026,
// 29 March 03:00 up to 25 October 03:00. Where standard time can show the same clock, 02:00 to
// 03:00 on 25 October, iIsDst decides. Elsewhere the flag has no say, so summer rows work with 0
// and A_end_dst_flag stays standard with 1. For the negative offset the window runs from 01:00 on
// the October day to 01:00 on the March day.
INSTANTIATE_TEST_SUITE_P(
    Zones, LocalToStandard,
    testing::Values(
        ConversionCase{"A_summer", ZoneA, DateTime(2026, 7, 1, 13, 0, 0), "2026-07-01-12-00-00"},
        // The repeated hour: daylight time only when the caller says so.
        ConversionCase{"A_repeated_dst", ZoneA, DateTime(2026, 10, 25, 2, 30, 0, 1),
                       "2026-10-25-01-30-00"},
        ConversionCase{"A_repeated_std", ZoneA, DateTime(2026, 10, 25, 2, 30, 0, 0),
                       "2026-10-25-02-30-00"},
        ConversionCase{"A_repeated_starts_dst", ZoneA, DateTime(2026, 10, 25, 2, 0, 0, 1),
                       "2026-10-25-01-00-00"},
        ConversionCase{"A_before_repeated", ZoneA, DateTime(2026, 10, 25, 1, 59, 59, 0),
                       "2026-10-25-00-59-59"},
        // At the end's wall clock daylight time is over, whatever the flag.
        ConversionCase{"A_end_dst_flag", ZoneA, DateTime(2026, 10, 25, 3, 0, 0, 1),
                       "2026-10-25-03-00-00"},
        // The missing hour is read as standard time.
        ConversionCase{"A_missing", ZoneA, DateTime(2026, 3, 29, 2, 30, 0, 1),
                       "2026-03-29-02-30-00"},
        ConversionCase{"A_after_missing", ZoneA, DateTime(2026, 3, 29, 3, 0, 0),
                       "2026-03-29-02-00-00"},
        ConversionCase{"A_normalised", ZoneA, DateTime(2026, 6, 31, 13, 0, 0),
                       "2026-07-01-12-00-00"},
        ConversionCase{"B_december", ZoneB, DateTime(2026, 12, 24, 13, 0, 0),
                       "2026-12-24-12-00-00"},
        ConversionCase{"B_new_year", ZoneB, DateTime(2027, 1, 1, 0, 30, 0), "2026-12-31-23-30-00"},
        ConversionCase{"B_repeated_std", ZoneB, DateTime(2026, 4, 5, 2, 30, 0, 0),
                       "2026-04-05-02-30-00"},
        ConversionCase{"B_repeated_dst", ZoneB, DateTime(2026, 4, 5, 2, 30, 0, 1),
                       "2026-04-05-01-30-00"},
        ConversionCase{"B_missing", ZoneB, DateTime(2026, 10, 4, 2, 30, 0, 1),
                       "2026-10-04-02-30-00"},
        ConversionCase{"same_month_july", SameMonth, DateTime(2026, 7, 1, 13, 0, 0, 1),
                       "2026-07-01-13-00-00"},
        ConversionCase{"same_month_inside", SameMonth, DateTime(2026, 4, 12, 13, 0, 0),
                       "2026-04-12-12-00-00"},
        ConversionCase{"same_month_repeated_std", SameMonth, DateTime(2026, 4, 26, 2, 30, 0, 0),
                       "2026-04-26-02-30-00"},
        ConversionCase{"same_month_repeated_dst", SameMonth, DateTime(2026, 4, 26, 2, 30, 0, 1),
                       "2026-04-26-01-30-00"},
        ConversionCase{"same_month_fixed_march", SameMonthFixed, DateTime(2026, 3, 31, 13, 0, 0),
                       "2026-03-31-13-00-00"},
        ConversionCase{"negative_winter", NegativeDst, DateTime(2026, 1, 15, 11, 0, 0),
                       "2026-01-15-12-00-00"},
        ConversionCase{"negative_summer", NegativeDst, DateTime(2026, 7, 1, 12, 0, 0, 1),
                       "2026-07-01-12-00-00"},
        // The repeated hour comes at the start: 01:00 to 02:00 on the last
        // Sunday of October is standard time unless the caller marks it.
        ConversionCase{"negative_repeated_std", NegativeDst, DateTime(2026, 10, 25, 1, 30, 0, 0),
                       "2026-10-25-01-30-00"},
        ConversionCase{"negative_repeated_dst", NegativeDst, DateTime(2026, 10, 25, 1, 30, 0, 1),
                       "2026-10-25-02-30-00"},
        ConversionCase{"negative_repeated_begins", NegativeDst, DateTime(2026, 10, 25, 1, 0, 0, 0),
                       "2026-10-25-01-00-00"},
        ConversionCase{"negative_after_repeated", NegativeDst, DateTime(2026, 10, 25, 2, 0, 0, 0),
                       "2026-10-25-03-00-00"},
        ConversionCase{"negative_before_repeated", NegativeDst,
                       DateTime(2026, 10, 25, 0, 59, 59, 1), "2026-10-25-00-59-59"},
        // The missing hour comes at the end and reads as standard time.
        ConversionCase{"negative_missing", NegativeDst, DateTime(2026, 3, 29, 1, 30, 0, 1),
                       "2026-03-29-01-30-00"},
        ConversionCase{"negative_before_missing", NegativeDst, DateTime(2026, 3, 29, 0, 59, 59, 0),
                       "2026-03-29-01-59-59"}),
    CaseName);

// A zero offset returns a plain copy before any field is looked at. The input is therefore out of
// range on purpose (30 February, 25:61:99, flag -3) and must come back without being normalised,
// in both directions.
TEST(ZoneConversion, WithoutDstCopiesEveryField) {
    CZoneInfo zone = ZoneA();
    zone.m_nDSTOffset = 0;
    const _NORVSDateTime in{2026, 2, 30, 25, 61, 99, 5, 9, -3};
    for (const bool to_local : {true, false}) {
        _NORVSDateTime out;
        ASSERT_TRUE(to_local ? zone.StandardTimeToLocalTime(in, out)
                             : zone.LocalTimeToStandardTime(in, out));
        EXPECT_EQ(Text(out), Text(in));
        EXPECT_EQ(out.iReserved, 5);
        EXPECT_EQ(out.iDayOfWeek, 9);
        EXPECT_EQ(out.iIsDst, -3);
    }
}

// Shows the difference between a rebuilt result and a copied one. The initialisers give iReserved
// 5 and weekday 1 after the seconds, then the daylight flag.
TEST(ZoneConversion, RebuildsWeekdayAndReserved) {
    _NORVSDateTime out;
    ASSERT_TRUE(ZoneA().StandardTimeToLocalTime({2026, 2, 30, 12, 0, 0, 5, 1, 0}, out));
    EXPECT_EQ(out.iDayOfWeek, 1);  // 2 March 2026 is a Monday
    EXPECT_EQ(out.iReserved, 0);
    // 13:00 on 5 July is daylight time, so the result is shifted and rebuilt. The weekday given as
    // 1 must become 7, because 5 July 2026 is a Sunday.
    ASSERT_TRUE(ZoneA().LocalTimeToStandardTime({2026, 7, 5, 13, 0, 0, 5, 1, 1}, out));
    EXPECT_EQ(out.iDayOfWeek, 7);
    // An unchanged local time is copied as it came.
    ASSERT_TRUE(ZoneA().LocalTimeToStandardTime({2026, 1, 5, 13, 0, 0, 5, 1, 1}, out));
    // January lies outside the daylight period even with the flag set, so the input is copied and
    // the reserved 5 stays.
    EXPECT_EQ(out.iDayOfWeek, 1);
    EXPECT_EQ(out.iReserved, 5);
}

// The year is stored as an int, and a conversion may refuse only when the resulting year falls
// outside that range. The two limits themselves must still convert.
TEST(ZoneConversion, FailsOnlyWhenTheResultYearDoesNotFit) {
    const CZoneInfo a = ZoneA();
    _NORVSDateTime out = DateTime(1, 2, 3, 4, 5, 6);
    // 3600 extra seconds carry 23:59:59 on 31 December to 00:59:59 on 1 January of the year after
    // INT_MAX, which cannot be stored. The call fails and the output keeps its earlier date, as
    // the next line checks.
    EXPECT_FALSE(a.StandardTimeToLocalTime(DateTime(INT_MAX, 12, 31, 23, 59, 59 + 3600), out));
    EXPECT_EQ(Text(out), "0001-02-03-04-05-06");
    EXPECT_TRUE(a.StandardTimeToLocalTime(DateTime(INT_MAX, 12, 31, 23, 59, 59), out));
    EXPECT_EQ(out.iYear, INT_MAX);
    EXPECT_TRUE(a.StandardTimeToLocalTime(DateTime(INT_MIN, 1, 1, 0, 0, 0), out));
    EXPECT_EQ(out.iYear, INT_MIN);
    // 1 July of year 1 is daylight time, so one hour is taken off and the date moves back over
    // midnight to 30 June.
    EXPECT_TRUE(a.LocalTimeToStandardTime(DateTime(1, 7, 1, 0, 0, 0), out));
    EXPECT_EQ(Text(out), "0001-06-30-23-00-00");
}

// Zones that differ in one field each, converted in turn on one thread, give
// what each gives on a thread of its own: nothing a zone's conversions keep
// between calls is mistaken for another zone's.
TEST(ZoneConversion, ZonesMetInTurnConvertAsAlone) {
    // Four different zones plus seven variants of zone A make eleven. The variants aim at the key
    // of the per-thread period cache: if a field that shapes a period were left out of the
    // comparison, a variant would be served zone A's period.
    std::vector<CZoneInfo> zones = {ZoneA(), ZoneB(), SameMonth(), NegativeDst()};
    const auto variant = [&](auto change) {
        CZoneInfo z = ZoneA();
        change(z);
        zones.push_back(z);
    };
    variant([](CZoneInfo& z) { z.m_nDSTOffset = 30; });
    // The offset from GMT is not part of the cache key, because daylight periods are worked out in
    // the zone's standard time. This variant may share zone A's periods and must convert just as
    // it does.
    variant([](CZoneInfo& z) { z.m_nGMTOffset = 0; });
    variant([](CZoneInfo& z) { z.m_stStartRule.iHour = 3; });
    variant([](CZoneInfo& z) { z.m_stStartRule.iWeek = 4; });
    variant([](CZoneInfo& z) { z.m_stEndRule.iDayOfWeek = 6; });
    variant([](CZoneInfo& z) { z.m_stEndRule.iMinute = 30; });
    // Changing only the type makes the end rule search from iDay where type 1 counts by iWeek, so
    // the type has to be compared along with the other fields.
    variant([](CZoneInfo& z) { z.m_stEndRule.iRuleType = 2; });
    // Every quarter hour of the days around the changes of two years, and
    // the turn of the year.
    std::vector<_NORVSDateTime> times;
    for (const int year : {2026, 2027}) {
        // Up to nine days from each first day, cut off at the 31st: 24 to 31 March, 1 to 9 April,
        // 23 to 31 October and 31 December. That is 27 days of 96 quarter hours, or 5184 times
        // over the two years.
        for (const auto& [month, first_day] : {std::pair{3, 24}, {4, 1}, {10, 23}, {12, 31}}) {
            for (int day = first_day; day < first_day + 9 && day <= 31; ++day) {
                for (int minute = 0; minute < 24 * 60; minute += 15) {
                    // The daylight flag alternates from one quarter hour to the next: 0 at :00 and
                    // :30, 1 at :15 and :45. Repeated hours are thus read both ways.
                    times.push_back(
                        DateTime(year, month, day, minute / 60, minute % 60, 0, minute / 15 % 2));
                }
            }
        }
    }
    using Results = std::vector<std::string>;
    // Reads the same input once as standard time and once as local time and joins both results, so
    // one string comparison covers both directions.
    const auto convert = [&](const CZoneInfo& zone, const _NORVSDateTime& in) {
        _NORVSDateTime local;
        _NORVSDateTime standard;
        const bool ok =
            zone.StandardTimeToLocalTime(in, local) && zone.LocalTimeToStandardTime(in, standard);
        return ok ? Text(local) + " " + Text(standard) : std::string("failed");
    };
    std::vector<Results> alone(zones.size());
    for (std::size_t z = 0; z < zones.size(); ++z) {
        // The cache is thread_local, so a new thread starts with empty slots and a zone's
        // reference results cannot be touched by another zone's periods. Joining at once keeps the
        // captured references valid and lets only one thread at a time write to the results.
        std::thread([&] {
            for (const _NORVSDateTime& in : times) {
                alone[z].push_back(convert(zones[z], in));
            }
        }).join();
    }
    int mismatches = 0;
    // Time is the outer loop, so consecutive calls change the zone while the year stays the same.
    // The slot depends only on the year and next: for 2026, 2026 % 4 * 2 gives slot 4 for each of
    // the eleven zones, and they keep replacing one another there. With the loops the other way
    // round, the zone would seldom change.
    for (std::size_t t = 0; t < times.size(); ++t) {
        for (std::size_t z = 0; z < zones.size(); ++z) {
            // The counter rises only on a mismatch, and the first five are reported one by one.
            // The rest are just counted, which keeps the log short when many times differ.
            if (convert(zones[z], times[t]) != alone[z][t] && ++mismatches <= 5) {
                ADD_FAILURE() << "zone " << z << " at " << Text(times[t]);
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// The offset must be non-zero here, since with 0 the printer returns without writing. The old text
// in each case shows that the output is replaced and not appended to; an unknown type prints
// nothing and leaves it empty.
TEST(ZoneRuleText, PrintsEachType) {
    RuleTexts zone;
    zone.m_nDSTOffset = 60;
    struct Case {
        _NORVDaylightTimeRule rule;
        const char* text;
    };
    // Two-digit padding applies to the digits and the sign is added in front, so week -1 prints as
    // -01. After the separator this gives the double dash in 03--01, which the parser has to read
    // back as a negative number.
    const Case cases[] = {
        {Rule(1, 3, 2, 7, 0, 2), "03-02-07-02-00-00"},
        {Rule(0, 12, 0, 0, 31, 23, 59, 59), "12-31-23-59-59"},
        {Rule(2, 3, 0, 7, 8, 2), "03-08-07-02-00-00"},
        {Rule(1, 3, -1, 7, 0, 2), "03--01-07-02-00-00"},
        {Rule(5, 3, 2, 7, 0, 2), ""},
    };
    for (const Case& c : cases) {
        std::string out = "old";
        zone.GetDayLightRuleAsStr(c.rule, out);
        EXPECT_EQ(out, c.text);
    }
    zone.m_stStartRule = Rule(1, 3, 2, 7, 0, 2);
    zone.m_stEndRule = Rule(0, 12, 0, 0, 31, 23, 59, 59);
    std::string start;
    std::string end;
    zone.GetStartLightRuleAsStr(start);
    zone.GetEndLightRuleAsStr(end);
    EXPECT_EQ(start, "03-02-07-02-00-00");
    EXPECT_EQ(end, "12-31-23-59-59");

    // Without daylight time there is no rule to show, and the caller's string is left alone rather
    // than cleared.
    zone.m_nDSTOffset = 0;
    std::string untouched = "keep";
    zone.GetStartLightRuleAsStr(untouched);
    EXPECT_EQ(untouched, "keep");
}

// A dash at the start of a piece is its sign, and the search for the separator begins after it. In
// 03---01 the second dash is taken as a sign and the third as the separator, so the middle piece
// is a lone dash and reads as 0. A dash at the very end adds no piece: 03- gives one number.
TEST(ZoneRuleText, SplitsAtDashesWithSignedPieces) {
    struct Case {
        const char* text;
        std::vector<int> values;
    };
    const Case cases[] = {
        {"", {}},
        {"03-", {3}},
        {"03--01", {3, -1}},
        {"03--01-07-02-00-00", {3, -1, 7, 2, 0, 0}},
        {"03---01", {3, 0, 1}},
        {"-", {0}},
        {"1-2-x-4", {1, 2, 0, 4}},
        {" 7-+8-9z", {7, 8, 9}},
        {"99999999999--99999999999", {INT_MAX, INT_MIN}},
    };
    const RuleTexts zone;
    for (const Case& c : cases) {
        // Starts with an old value to show that the vector is cleared first, which the empty text
        // would otherwise not reveal.
        std::vector<int> values = {42};
        zone.ConvertStrToIntVect(c.text, values);
        EXPECT_EQ(values, c.values) << '"' << c.text << '"';
    }
}

// The text does not say which type it is in, so the setter takes the type from the rule it is
// about to replace. That decides whether five or six numbers are needed and whether the second one
// is a week or a day. A rule is stored only when it both parses and validates.
TEST(ZoneRuleText, SetterReadsByTheRuleTypeAlreadySet) {
    struct Case {
        int type;
        const char* text;
        bool accepted;
        _NORVDaylightTimeRule rule;  // when accepted
    };
    // The limits can be followed from the rows. Type 2 in March allows days up to 31 - 6 = 25, so
    // 26 is refused, and February stops at 22. Month 0 lifts the day limit, which lets 40 through.
    // The word without digits yields one number where six are needed.
    const Case cases[] = {
        {1, "03-02-07-02-00-00", true, Rule(1, 3, 2, 7, 0, 2)},
        {1, "03--01-07-02-00-00", true, Rule(1, 3, -1, 7, 0, 2)},
        {0, "12-31-23-59-59", true, Rule(0, 12, 0, 0, 31, 23, 59, 59)},
        {2, "03-08-07-02-00-00", true, Rule(2, 3, 0, 7, 8, 2)},
        {2, "00-40-07-24-00-00", true, Rule(2, 0, 0, 7, 40, 24)},
        {0, "03-02-07-02-00-00", false, {}},  // six numbers for type 0
        {1, "12-31-23-59-59", false, {}},     // five for type 1
        {1, "03-05-07-02-00-00", false, {}},  // week 5
        {1, "03-02-08-02-00-00", false, {}},  // weekday 8
        {2, "03-26-07-02-00-00", false, {}},  // too late in a 31-day month
        {2, "02-23-07-02-00-00", false, {}},
        {0, "02-30-00-00-00", false, {}},
        {0, "13-01-00-00-00", false, {}},
        {0, "01-01-25-00-00", false, {}},
        {0, "01-01-00-60-00", false, {}},
        {1, "", false, {}},
        {1, "garbage", false, {}},
        {3, "03-02-07-02-00-00", false, {}},  // unknown type: nothing to read, never valid
    };
    for (const Case& c : cases) {
        for (const bool start : {true, false}) {
            CZoneInfo zone = ZoneA();
            _NORVDaylightTimeRule& member = start ? zone.m_stStartRule : zone.m_stEndRule;
            // The type has to be in place before the text is read. The snapshot is taken after
            // this line, so a refused text is compared with the rule including its new type.
            member.iRuleType = c.type;
            const _NORVDaylightTimeRule before = member;
            const bool ok =
                start ? zone.SetStartLightRuleByStr(c.text) : zone.SetEndLightRuleByStr(c.text);
            ASSERT_EQ(ok, c.accepted) << c.text;
            // An accepted text replaces the whole rule. Fields its format lacks come from a new
            // rule and not from zone A, so the type 0 row expects week and weekday 0. A refused
            // text must leave every field as it was.
            const _NORVDaylightTimeRule& want = ok ? c.rule : before;
            EXPECT_EQ(member.iRuleType, want.iRuleType);
            EXPECT_EQ(member.iMonth, want.iMonth) << c.text;
            EXPECT_EQ(member.iWeek, want.iWeek) << c.text;
            EXPECT_EQ(member.iDayOfWeek, want.iDayOfWeek) << c.text;
            EXPECT_EQ(member.iDay, want.iDay) << c.text;
            EXPECT_EQ(member.iHour, want.iHour) << c.text;
            EXPECT_EQ(member.iMinute, want.iMinute) << c.text;
            EXPECT_EQ(member.iSecond, want.iSecond) << c.text;
        }
    }
}

// Prints a rule, reads the text into a second zone and prints it again. The texts are compared and
// not the fields, because a format leaves some fields out: the week of a type 0 or type 2 rule
// does not come back.
TEST(ZoneRuleText, EveryValidRuleRoundTrips) {
    RuleTexts zone;
    zone.m_nDSTOffset = 60;
    int checked = 0;
    for (int type = 0; type <= 2; ++type) {
        for (int month = 0; month <= 12; ++month) {
            for (int week = -1; week <= 4; ++week) {
                for (int day = 1; day <= 31; day += 3) {
                    // The other fields are derived from the day so that they vary and stay in
                    // range: weekday 1 to 7, hour 0 to 24, minute 1 to 31, second 28 to 58. Day
                    // 31, for example, gives weekday 4, hour 6, minute 31 and second 28. Only the
                    // day can make a rule invalid here.
                    const _NORVDaylightTimeRule rule =
                        Rule(type, month, week, 1 + day % 7, day, day % 25, day, 59 - day);
                    if (!zone.IsValidTimeRule(rule)) {
                        continue;
                    }
                    std::string text;
                    zone.GetDayLightRuleAsStr(rule, text);
                    // The copy brings the offset of 60 along, without which the second print would
                    // write nothing. The type is set next, since the text does not carry it.
                    CZoneInfo back = zone;
                    back.m_stEndRule.iRuleType = type;
                    ASSERT_TRUE(back.SetEndLightRuleByStr(text)) << text;
                    std::string again;
                    back.GetEndLightRuleAsStr(again);
                    EXPECT_EQ(again, text);
                    ++checked;
                }
            }
        }
    }
    // Guards against a validity check that refuses nearly everything, which would let the loop
    // pass without testing much. Of the 2574 combinations, 2370 are valid under the present
    // limits.
    EXPECT_GT(checked, 500);
}

TEST(ZoneRuleValidity, AcceptsExactlyTheDocumentedRanges) {
    struct Case {
        _NORVDaylightTimeRule rule;
        bool valid;
    };
    // The type 2 limits leave seven days from the search day to the end of the month: 25 in March,
    // 24 in April and 22 in February, counted with 28 days. Type 0 accepts 29 February although
    // not every year has it. Month 0 allows any day, even -5, but the weekday is still checked for
    // types 1 and 2.
    const Case cases[] = {
        {Rule(0, 0, 0, 0, 99, 0), true},  // month 0 takes any day
        {Rule(1, 3, 0, 7, 0, 24), true},  // week 0, hour 24
        {Rule(1, 3, -1, 1, 0, 0, 59, 59), true}, {Rule(1, 3, -2, 1, 0, 0), false},
        {Rule(1, 3, 1, 0, 0, 0), false},         {Rule(2, 3, 0, 7, 25, 0), true},
        {Rule(2, 3, 0, 7, 26, 0), false},        {Rule(2, 4, 0, 7, 24, 0), true},
        {Rule(2, 4, 0, 7, 25, 0), false},        {Rule(2, 2, 0, 7, 22, 0), true},
        {Rule(2, 2, 0, 7, 0, 0), false},         {Rule(2, 0, 0, 7, -5, 0), true},
        {Rule(0, 2, 0, 0, 29, 0), true},         {Rule(0, 4, 0, 0, 31, 0), false},
        {Rule(0, 12, 0, 0, 0, 0), false},        {Rule(0, -1, 0, 0, 1, 0), false},
        {Rule(0, 1, 0, 0, 1, -1), false},        {Rule(0, 1, 0, 0, 1, 0, 0, 60), false},
        {Rule(-1, 1, 0, 0, 1, 0), false},
    };
    const RuleTexts zone;
    for (const Case& c : cases) {
        EXPECT_EQ(zone.IsValidTimeRule(c.rule), c.valid)
            << c.rule.iRuleType << ' ' << c.rule.iMonth << ' ' << c.rule.iWeek << ' '
            << c.rule.iDayOfWeek << ' ' << c.rule.iDay << ' ' << c.rule.iHour;
    }

    CZoneInfo z = ZoneA();
    EXPECT_TRUE(z.CheckSelfValid());
    // One bad rule is enough to make the zone invalid. With the offset set to 0 further down the
    // rules are no longer looked at, so the same zone passes again.
    z.m_stEndRule.iDayOfWeek = 9;
    EXPECT_FALSE(z.CheckSelfValid());
    z.m_nDSTOffset = 0;
    EXPECT_TRUE(z.CheckSelfValid());
}

// The padding counts digits only, so a negative year prints as -0001 and a negative second as -05
// after its separator.
TEST(ZoneRuleText, FormatsDateTime) {
    EXPECT_EQ(Text(DateTime(2026, 3, 29, 2, 0, 0)), "2026-03-29-02-00-00");
    EXPECT_EQ(Text(DateTime(-1, 0, 0, 0, 0, -5)), "-0001-00-00-00-00--05");
}

// Covers the copy constructor and the assignment with values that differ from the defaults, so a
// member left out of either would show. The default zone at the end has zero offsets, rule type 0
// and an empty name.
TEST(ZoneValue, CopiesAllMembers) {
    CZoneInfo a = ZoneB();
    a.m_strZoneName = "B";
    CZoneInfo b(a);
    CZoneInfo c;
    c = a;
    for (const CZoneInfo* z : {&b, &c}) {
        EXPECT_EQ(z->m_nGMTOffset, 600);
        EXPECT_EQ(z->m_nDSTOffset, 60);
        EXPECT_EQ(z->m_stStartRule.iMonth, 10);
        EXPECT_EQ(z->m_stEndRule.iHour, 3);
        EXPECT_EQ(z->m_strZoneName, "B");
    }
    const CZoneInfo d;
    EXPECT_EQ(d.m_nGMTOffset, 0);
    EXPECT_EQ(d.m_stEndRule.iRuleType, 0);
    EXPECT_EQ(d.m_strZoneName, "");
}

}  // namespace
