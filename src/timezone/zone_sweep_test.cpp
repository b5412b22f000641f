// Compares the zone arithmetic with glibc for one zone written as a POSIX TZ
// string. ctest pins TZ per process; the test picks the CZoneInfo that
// describes the same rules.
#include "zone_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "timezone/zone_testing.h"

namespace {

using zone_testing::FromTm;
using zone_testing::Rule;
using zone_testing::Text;
using zone_testing::ToTm;

struct SweepZone {
    const char* tz;
    int gmt_offset;
    int dst_offset;
    _NORVDaylightTimeRule start;
    _NORVDaylightTimeRule end;
    bool valid = true;  // whether the rules are in CZoneInfo's documented ranges
};

// glibc's POSIX rules: Mm.w.d is type 1 (w 5 = last, d 0 = Sunday); "on or
// after day 8" is written M..2.d; Jn (no leap day counted) is a fixed date.
const SweepZone kZones[] = {
    {"CET-1CEST,M3.5.0/2,M10.5.0/3", 60, 60, Rule(1, 3, -1, 7, 0, 2), Rule(1, 10, -1, 7, 0, 3)},
    {"AEST-10AEDT,M10.1.0/2,M4.1.0/3", 600, 60, Rule(1, 10, 1, 7, 0, 2), Rule(1, 4, 1, 7, 0, 3)},
    {"NST3:30NDT,M3.2.0,M11.1.0", -210, 60, Rule(2, 3, 0, 7, 8, 2), Rule(2, 11, 0, 7, 1, 2)},
    {"<+0330>-3:30<+0430>,J79/24,J263/24", 210, 60, Rule(0, 3, 0, 0, 20, 24),
     Rule(0, 9, 0, 0, 20, 24)},
    {"<-04>4<-03>,M9.1.6/24,M4.1.6/24", -240, 60, Rule(1, 9, 1, 6, 0, 24), Rule(1, 4, 1, 6, 0, 24)},
    {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", 630, 30, Rule(1, 10, 1, 7, 0, 2),
     Rule(1, 4, 1, 7, 0, 2)},
    {"<-03>3<-02>,M3.2.0/24,M11.1.0/24", -180, 60, Rule(2, 3, 0, 7, 8, 24),
     Rule(2, 11, 0, 7, 1, 24)},
    // Daylight time that starts and ends in one month.
    {"<+02>-2<+03>,M4.1.0/2,M4.5.0/3", 120, 60, Rule(1, 4, 1, 7, 0, 2), Rule(1, 4, -1, 7, 0, 3)},
    {"<+02>-2<+03>,J91/2,J120/3", 120, 60, Rule(0, 4, 0, 0, 1, 2), Rule(0, 4, 0, 0, 30, 3)},
    // "Daylight" time one hour behind standard time, in winter.
    {"IST-1GMT0,M10.5.0,M3.5.0/1", 60, -60, Rule(1, 10, -1, 7, 0, 2), Rule(1, 3, -1, 7, 0, 1)},
    // Fields past the documented ranges roll over as glibc reads them: hour
    // 25 and 31 April (1 May, day 121).
    {"<+01>-1<+02>,M3.5.0/25,J121/3", 60, 60, Rule(1, 3, -1, 7, 0, 25), Rule(0, 4, 0, 0, 31, 3),
     false},
};

// glibc computes POSIX rules only from 1971 on.
constexpr int kFirstYear = 1971;
constexpr int kLastYear = 2100;
// The dense sweep: every 15 minutes over these years.
constexpr int kDenseFirstYear = 2021;
constexpr int kDenseLastYear = 2028;

std::int64_t Timegm(const _NORVSDateTime& dt) {
    std::tm tm = ToTm(dt);
    return timegm(&tm);
}

_NORVSDateTime Utc(std::int64_t seconds) {
    const std::time_t t = seconds;
    std::tm tm{};
    gmtime_r(&t, &tm);
    return FromTm(tm);
}

std::tm Local(std::int64_t seconds) {
    const std::time_t t = seconds;
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

bool SameFields(const _NORVSDateTime& a, const _NORVSDateTime& b) {
    return a.iYear == b.iYear && a.iMonth == b.iMonth && a.iDay == b.iDay && a.iHour == b.iHour &&
           a.iMinute == b.iMinute && a.iSecond == b.iSecond;
}

// The instant glibc gives a local wall clock read with isdst, when that reading
// exists (its local breakdown shows the same wall clock and flag).
bool GlibcReading(const _NORVSDateTime& wall, int isdst, std::int64_t& instant) {
    std::tm tm = ToTm(wall, isdst);
    instant = std::mktime(&tm);
    const std::tm back = Local(instant);
    return SameFields(FromTm(back), wall) && (back.tm_isdst > 0) == (isdst > 0);
}

class ZoneSweep : public testing::Test {
  protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        ASSERT_NE(tz, nullptr) << "ctest sets TZ for this test";
        const auto it = std::find_if(std::begin(kZones), std::end(kZones),
                                     [&](const SweepZone& z) { return std::string(z.tz) == tz; });
        ASSERT_NE(it, std::end(kZones)) << "no zone for TZ=" << tz;
        tzset();
        zone_.m_nGMTOffset = it->gmt_offset;
        zone_.m_nDSTOffset = it->dst_offset;
        zone_.m_stStartRule = it->start;
        zone_.m_stEndRule = it->end;
        ASSERT_EQ(zone_.CheckSelfValid(), it->valid);
        // The TZ string and the zone must agree on the offsets themselves:
        // mid-month samples of one year meet both.
        bool seen[2] = {false, false};
        for (int month = 1; month <= 12; ++month) {
            const std::tm local = Local(Timegm({2026, month, 15, 0, 0, 0, 0, 0, 0}));
            const bool dst = local.tm_isdst > 0;
            seen[dst] = true;
            ASSERT_EQ(local.tm_gmtoff, (zone_.m_nGMTOffset + (dst ? zone_.m_nDSTOffset : 0)) * 60)
                << "month " << month;
        }
        ASSERT_TRUE(seen[0] && seen[1]);
    }

    std::int64_t StandardSeconds() const { return std::int64_t{zone_.m_nGMTOffset} * 60; }
    std::int64_t DaylightSeconds() const { return std::int64_t{zone_.m_nDSTOffset} * 60; }

    // Instants where glibc's daylight flag changes, with the flag after them.
    struct Transition {
        std::int64_t at;
        bool to_daylight;
    };
    std::vector<Transition> GlibcTransitions() const {
        std::vector<Transition> found;
        const std::int64_t first = Timegm({kFirstYear, 1, 1, 12, 0, 0, 0, 0, 0});
        const std::int64_t last = Timegm({kLastYear, 12, 31, 12, 0, 0, 0, 0, 0});
        bool dst = Local(first).tm_isdst > 0;
        for (std::int64_t t = first + 86400; t <= last; t += 86400) {
            const bool now = Local(t).tm_isdst > 0;
            if (now == dst) {
                continue;
            }
            std::int64_t lo = t - 86400;  // flag still the old one
            std::int64_t hi = t;          // flag already the new one
            while (hi - lo > 1) {
                const std::int64_t mid = lo + (hi - lo) / 2;
                ((Local(mid).tm_isdst > 0) == now ? hi : lo) = mid;
            }
            found.push_back({hi, now});
            dst = now;
        }
        return found;
    }

    void ExpectStandardToLocal(std::int64_t utc) const {
        const _NORVSDateTime standard = Utc(utc + StandardSeconds());
        _NORVSDateTime got{};
        ASSERT_TRUE(zone_.StandardTimeToLocalTime(standard, got));
        const _NORVSDateTime want = FromTm(Local(utc));
        ASSERT_TRUE(SameFields(got, want) && got.iDayOfWeek == want.iDayOfWeek)
            << "UTC " << Text(Utc(utc)) << ": standard " << Text(standard) << " gave " << Text(got)
            << ", glibc " << Text(want);
    }

    // Both flags on one local wall clock, against glibc's readings of it.
    void ExpectLocalToStandard(std::int64_t wall_seconds) const {
        const _NORVSDateTime wall = Utc(wall_seconds);
        std::int64_t as_standard = 0;
        std::int64_t as_daylight = 0;
        const bool standard_exists = GlibcReading(wall, 0, as_standard);
        const bool daylight_exists = GlibcReading(wall, 1, as_daylight);
        for (const int flag : {0, 1}) {
            _NORVSDateTime in = wall;
            in.iIsDst = flag;
            _NORVSDateTime got{};
            ASSERT_TRUE(zone_.LocalTimeToStandardTime(in, got));
            std::int64_t want = 0;
            if (standard_exists && daylight_exists) {
                want = flag != 0 ? as_daylight : as_standard;
            } else if (standard_exists || daylight_exists) {
                want = standard_exists ? as_standard : as_daylight;
            } else {
                // Skipped by the clock: read as standard time, i.e. unchanged.
                want = wall_seconds - StandardSeconds();
            }
            ASSERT_EQ(Timegm(got) - StandardSeconds(), want)
                << "local " << Text(wall) << " isdst " << flag << " gave standard " << Text(got)
                << (standard_exists ? " [std]" : "") << (daylight_exists ? " [dst]" : "");
        }
    }

    CZoneInfo zone_;
};

TEST_F(ZoneSweep, RuleMomentsAreGlibcTransitions) {
    const std::vector<Transition> glibc = GlibcTransitions();
    ASSERT_GT(glibc.size(), std::size_t{2 * (kLastYear - kFirstYear)});
    for (const Transition& tr : glibc) {
        // The rule's own year is that of its wall clock, or the year before
        // for a 24:00 rule on the last day.
        const _NORVSDateTime wall =
            Utc(tr.at + StandardSeconds() + (tr.to_daylight ? 0 : DaylightSeconds()));
        const _NORVDaylightTimeRule& rule =
            tr.to_daylight ? zone_.m_stStartRule : zone_.m_stEndRule;
        const std::int64_t local_offset =
            StandardSeconds() + (tr.to_daylight ? 0 : DaylightSeconds());
        bool matched = false;
        for (const int year : {wall.iYear, wall.iYear - 1}) {
            CNorvTime moment;
            ASSERT_TRUE(zone_.ConvertRuleTypeToTime(year, rule, moment));
            matched = matched || moment.GetTime() - local_offset == tr.at;
        }
        EXPECT_TRUE(matched) << (tr.to_daylight ? "start " : "end ") << Text(Utc(tr.at)) << " UTC";
    }
}

TEST_F(ZoneSweep, StandardToLocalAroundEveryTransition) {
    for (const Transition& tr : GlibcTransitions()) {
        for (const std::int64_t d : {-3601, -1, 0, 1, 3599, 3600}) {
            ExpectStandardToLocal(tr.at + d);
        }
    }
}

TEST_F(ZoneSweep, LocalToStandardAroundEveryTransition) {
    for (const Transition& tr : GlibcTransitions()) {
        for (const std::int64_t offset :
             {StandardSeconds(), StandardSeconds() + DaylightSeconds()}) {
            for (const std::int64_t d : {-1, 0, 1}) {
                ExpectLocalToStandard(tr.at + offset + d);
            }
        }
    }
}

TEST_F(ZoneSweep, EveryQuarterHourBothWays) {
    const std::int64_t first = Timegm({kDenseFirstYear, 1, 1, 0, 0, 0, 0, 0, 0});
    const std::int64_t last = Timegm({kDenseLastYear + 1, 1, 1, 0, 0, 0, 0, 0, 0});
    for (std::int64_t t = first; t < last; t += 900) {
        ExpectStandardToLocal(t);
        ExpectLocalToStandard(t);
    }
}

}  // namespace
