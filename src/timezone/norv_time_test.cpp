// Runs under several host zones (ctest pins TZ per process); every expectation
// either holds on every host or is computed from the host's own C library.
#include "norv_time.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <ctime>
#include <string>

#include "timezone/zone_testing.h"

namespace {

// timegm ignores the host's zone and normalises fields out of range as mktime does, so 30 February
// becomes 2 March on both sides of a comparison.
std::int64_t Timegm(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm = zone_testing::ToTm({y, mo, d, h, mi, s, 0, 0, 0});
    return timegm(&tm);
}

// The constructor takes the host's standard offset off and the conversion puts it back, so the
// result has to be the same under every TZ.
TEST(CNorvTimeIdenticalUtc, SevenFieldsThenConversionShowTheFieldsInUtc) {
    struct Case {
        int y, mo, d, h, mi, s;
    };
    // Winter and summer dates, a date in a year whose host offset differs from
    // today's in some zones (Moscow 2012, Sydney 1972), and fields out of range.
    const Case cases[] = {
        {2026, 3, 29, 2, 0, 0},    {2026, 7, 1, 12, 0, 0},  {2026, 10, 25, 2, 30, 0},
        {2026, 1, 15, 23, 59, 59}, {2012, 7, 1, 12, 0, 0},  {1972, 1, 10, 0, 0, 0},
        {2040, 6, 30, 6, 7, 8},    {2026, 2, 30, 10, 0, 0}, {2026, 13, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // isdst must be 0 to match the standard offset that the conversion adds. It also settles
        // local times that a zone skips or repeats, such as 02:00 on 29 March and 02:30 on 25
        // October 2026 in parts of Europe.
        CNorvTime t(c.y, c.mo, c.d, c.h, c.mi, c.s, 0);
        t.ConvertToIdenticalUtcDate();
        EXPECT_EQ(t.GetTime(), Timegm(c.y, c.mo, c.d, c.h, c.mi, c.s))
            << c.y << '-' << c.mo << '-' << c.d << ' ' << c.h << ':' << c.mi;
    }

    CNorvTime t(2026, 3, 29, 2, 0, 0, 0);
    t.ConvertToIdenticalUtcDate();
    // 20541 days of 86400 seconds plus 7200 make 02:00 UTC on 29 March 2026. The literal keeps
    // this check independent of the Timegm helper.
    EXPECT_EQ(t.GetTime(), 1774749600);
    EXPECT_EQ(t.GetGmtYear(), 2026);
    EXPECT_EQ(t.GetGmtMonth(), 3);
    EXPECT_EQ(t.GetGmtDay(), 29);
    EXPECT_EQ(t.GetGmtHour(), 2);
    EXPECT_EQ(t.GetGmtMinute(), 0);
    EXPECT_EQ(t.GetGmtSecond(), 0);
    EXPECT_EQ(t.GetGmtDayOfWeek(), 7);
}

TEST(CNorvTimeRecord, ConstructorTakesYearsFrom1900Only) {
    _NORVSDateTime dt{1899, 12, 31, 23, 59, 59, 0, 0, 0};
    // A year below 1900 skips the conversion, so the expected value is 0 on every host and not the
    // -1 of a failed mktime.
    EXPECT_EQ(CNorvTime(dt, 0).GetTime(), 0);
    dt = {2026, 7, 1, 12, 0, 0, 0, 0, 0};
    EXPECT_EQ(CNorvTime(dt, 0).GetTime(), CNorvTime(2026, 7, 1, 12, 0, 0, 0).GetTime());
}

TEST(CNorvTimeRecord, LocalBreakdownsFollowTheHost) {
    // Besides the epoch, these are 29 March 2026 02:00 UTC, 1 July 2026 00:00 UTC and a negative
    // instant 400 days before the epoch, so both halves of the year are covered.
    for (const std::int64_t v : {std::int64_t{0}, std::int64_t{1774749600},
                                 std::int64_t{1782864000}, std::int64_t{-86400 * 400}}) {
        const std::time_t tt = v;
        std::tm ref{};
        ASSERT_NE(localtime_r(&tt, &ref), nullptr);
        const CNorvTime t(v);
        EXPECT_EQ(t.GetYear(), ref.tm_year + 1900);
        EXPECT_EQ(t.GetMonth(), ref.tm_mon + 1);
        EXPECT_EQ(t.GetDay(), ref.tm_mday);
        EXPECT_EQ(t.GetHour(), ref.tm_hour);
        EXPECT_EQ(t.GetMinute(), ref.tm_min);
        EXPECT_EQ(t.GetSecond(), ref.tm_sec);
        EXPECT_EQ(t.GetDayOfWeek(), ref.tm_wday == 0 ? 7 : ref.tm_wday);

        // The 42 is a marker in iIsDst: FillRecord does not assign that field, so the check below
        // expects the caller's value back.
        _NORVSDateTime dt{0, 0, 0, 0, 0, 0, 5, 0, 42};
        ASSERT_TRUE(t.GetAsNORVSDateTime(dt));
        EXPECT_EQ(dt.iYear, ref.tm_year + 1900);
        EXPECT_EQ(dt.iHour, ref.tm_hour);
        EXPECT_EQ(dt.iReserved, 0);
        EXPECT_EQ(dt.iIsDst, 42);

        // Round trip through the host's own conversion.
        EXPECT_EQ(CNorvTime(dt, ref.tm_isdst).GetTime(), v);
    }
}

TEST(CNorvTimeRecord, UtcBreakdownMatchesGmtimeAcrossTheRange) {
    // The range reaches about 158000 years either side of 1970. The step is no multiple of a day:
    // it leaves a remainder of 36909 seconds, so the time of day moves by 10:15:09 each round and
    // the weekday varies as well.
    for (std::int64_t v = -5'000'000'000'000; v < 5'000'000'000'000; v += 98'765'432'109) {
        const std::time_t tt = v;
        std::tm ref{};
        ASSERT_NE(gmtime_r(&tt, &ref), nullptr);
        std::tm got{};
        ASSERT_EQ(CNorvTime(v).GetGmtTm(&got), &got);
        EXPECT_EQ(got.tm_year, ref.tm_year) << v;
        EXPECT_EQ(got.tm_yday, ref.tm_yday) << v;
        EXPECT_EQ(got.tm_wday, ref.tm_wday) << v;
        EXPECT_EQ(got.tm_mon, ref.tm_mon) << v;
        EXPECT_EQ(got.tm_mday, ref.tm_mday) << v;
        EXPECT_EQ(got.tm_hour * 3600 + got.tm_min * 60 + got.tm_sec,
                  ref.tm_hour * 3600 + ref.tm_min * 60 + ref.tm_sec)
            << v;
    }
}

TEST(CNorvTimeRecord, FailedBreakdownsReportFailure) {
    const CNorvTime far(INT64_MAX);
    EXPECT_EQ(far.GetGmtTm(), nullptr);
    EXPECT_EQ(far.GetLocalTm(), nullptr);
    // Nonzero fields make a partial write visible: a failed call has to leave the record as it
    // was.
    _NORVSDateTime dt{1, 2, 3, 4, 5, 6, 7, 1, 9};
    const _NORVSDateTime before = dt;
    EXPECT_FALSE(far.GetGmtAsNORVSDateTime(dt));
    EXPECT_FALSE(far.GetAsNORVSDateTime(dt));
    EXPECT_EQ(dt.iYear, before.iYear);
    EXPECT_EQ(dt.iDayOfWeek, before.iDayOfWeek);
    const int gmt[] = {far.GetGmtYear(),     far.GetGmtMonth(),  far.GetGmtDay(),
                       far.GetGmtHour(),     far.GetGmtMinute(), far.GetGmtSecond(),
                       far.GetGmtDayOfWeek()};
    const int local[] = {far.GetYear(),   far.GetMonth(),  far.GetDay(),      far.GetHour(),
                         far.GetMinute(), far.GetSecond(), far.GetDayOfWeek()};
    const int expected[] = {1900, 1, 0, 0, 0, 0, 0};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(gmt[i], expected[i]) << i;
        EXPECT_EQ(local[i], expected[i]) << i;
    }
    // A calendar conversion that cannot succeed gives -1.
    EXPECT_EQ(CNorvTime(INT_MAX, INT_MAX, 1, 0, 0, 0, 0).GetTime(), -1);
    // This pair stops at the constructor's guard before any subtraction. The INT_MAX pair passes
    // the guard and fails in mktime, because its months add about 178956970 years to a tm_year
    // that is just 1900 below INT_MAX.
    EXPECT_EQ(CNorvTime(INT_MIN, INT_MIN, 1, 0, 0, 0, 0).GetTime(), -1);
}

TEST(CNorvTimeRecord, NullArgumentGivesThreadStorage) {
    const std::tm* a = CNorvTime(0).GetGmtTm();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->tm_year, 70);
    // Day 366 after the epoch is 2 January 1971. This call reuses the thread's buffer, so a now
    // reads 71 too, which is why its year is checked before this point.
    const std::tm* b = CNorvTime(86400 * 366).GetGmtTm();
    EXPECT_EQ(a, b);
    EXPECT_EQ(b->tm_year, 71);
}

TEST(CNorvTimeWeekdays, ConvertBetweenForms) {
    EXPECT_EQ(CNorvTime::CvtStdDay2OssDay(0), 7);
    EXPECT_EQ(CNorvTime::CvtStdDay2OssDay(3), 3);
    EXPECT_EQ(CNorvTime::CvtOssDay2StdDay(7), 0);
    // A value outside the weekday range comes back unchanged; it is not reduced modulo 7.
    EXPECT_EQ(CNorvTime::CvtOssDay2StdDay(8), 8);
}

TEST(CNorvTimeArithmetic, ComparesAndMovesBySpans) {
    EXPECT_LT(CNorvTime(-1), CNorvTime(0));
    EXPECT_EQ(CNorvTime(5) - CNorvTime(7), CNorvTimeSpan(-2));
    CNorvTime t(100);
    // The first argument is days, so this span is one hour: 100 + 3600 = 3700. Taking off 50
    // leaves 3650, and the binary operators below do not change t.
    t += CNorvTimeSpan(0, 1, 0, 0);
    EXPECT_EQ(t.GetTime(), 3700);
    t -= CNorvTimeSpan(50);
    EXPECT_EQ((t + CNorvTimeSpan(10)).GetTime(), 3660);
    EXPECT_EQ((t - CNorvTimeSpan(10)).GetTime(), 3640);
    EXPECT_TRUE(t >= CNorvTime(3650) && t <= CNorvTime(3650) && t != CNorvTime(3651));
    t = std::int64_t{7};
    EXPECT_EQ(t.GetTime(), 7);
    // Past the 64-bit range the value wraps instead of being undefined.
    EXPECT_EQ((CNorvTime(INT64_MAX) + CNorvTimeSpan(1)).GetTime(), INT64_MIN);
    EXPECT_EQ((CNorvTimeSpan(INT64_MIN) - CNorvTimeSpan(1)).GetTotalSeconds(), INT64_MAX);
    EXPECT_GT(CNorvTime::GetTickCount().GetTime(), 1'700'000'000);
}

TEST(CNorvTimeSpan, PartsTruncateTowardZero) {
    struct Case {
        std::int64_t value;
        std::int64_t days, total_hours, total_minutes;
        int hours, minutes, seconds;
    };
    // 93784 is 86400 + 2 * 3600 + 3 * 60 + 4. Its negative mirrors each part with the sign, where
    // rounding down would give -2 days and positive remainders.
    const Case cases[] = {
        {93784, 1, 26, 1563, 2, 3, 4},
        {-93784, -1, -26, -1563, -2, -3, -4},
        {59, 0, 0, 0, 0, 0, 59},
        {-1, 0, 0, 0, 0, 0, -1},
        // Beyond 32 bits: 100000 days and a bit.
        {8'640'003'661, 100000, 2'400'001, 144'000'061, 1, 1, 1},
    };
    for (const Case& c : cases) {
        const CNorvTimeSpan s(c.value);
        EXPECT_EQ(s.GetDays(), c.days) << c.value;
        EXPECT_EQ(s.GetTotalHours(), c.total_hours) << c.value;
        EXPECT_EQ(s.GetTotalMinutes(), c.total_minutes) << c.value;
        EXPECT_EQ(s.GetTotalSeconds(), c.value);
        EXPECT_EQ(s.GetHours(), c.hours) << c.value;
        EXPECT_EQ(s.GetMinutes(), c.minutes) << c.value;
        EXPECT_EQ(s.GetSeconds(), c.seconds) << c.value;
    }
    EXPECT_EQ(CNorvTimeSpan(1, 2, 3, 4).GetTotalSeconds(), 93784);
    // No 32-bit overflow in the field constructor.
    EXPECT_EQ(CNorvTimeSpan(100000, 0, 0, 0).GetTotalSeconds(), 8'640'000'000);
    // The total is one second short of a further whole day, so truncation keeps the day count at
    // INT32_MIN.
    EXPECT_EQ(CNorvTimeSpan(INT32_MIN, -23, -59, -59).GetDays(), INT32_MIN);
}

TEST(CNorvTimeSpan, ArithmeticAndOrder) {
    CNorvTimeSpan s(10);
    s += CNorvTimeSpan(5);
    EXPECT_EQ(s, CNorvTimeSpan(15));
    s -= CNorvTimeSpan(20);
    EXPECT_EQ(s, CNorvTimeSpan(-5));
    EXPECT_EQ(s + CNorvTimeSpan(5), CNorvTimeSpan());
    EXPECT_EQ(s - CNorvTimeSpan(5), CNorvTimeSpan(-10));
    EXPECT_TRUE(s < CNorvTimeSpan() && CNorvTimeSpan() > s && s <= s && s >= s &&
                s != CNorvTimeSpan());
}

TEST(CNorvTimeSpan, FormatReplacesKnownFieldsAndNeverCutsNumbers) {
    struct Case {
        std::int64_t value;
        const char* pattern;
        const char* text;
    };
    // In "%%%" the first two characters give one percent sign and the lone last one is dropped. A
    // minus sign counts toward the two-character width, so -2 hours print as "-2" and not "-02".
    // The INT64_MIN row needs 16 characters for its days.
    const Case cases[] = {
        {93784, "%D days %H:%M:%S %%", "1 days 02:03:04 %"},
        {93784, "a%Qb", "ab"},
        {93784, "100%", "100"},
        {93784, "", ""},
        {93784, "%%%", "%"},
        {93784, "%H%M%S", "020304"},
        {-93784, "%D %H:%M:%S", "-1 -2:-3:-4"},
        {-36000 - 660 - 12, "%H:%M:%S", "-10:-11:-12"},
        {std::int64_t{123456} * 86400, "%D", "123456"},
        {INT64_MIN, "%D", "-106751991167300"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CNorvTimeSpan(c.value).Format(c.pattern), c.text) << c.pattern;
    }
    EXPECT_EQ(CNorvTimeSpan(1).Format(nullptr), "");

    // Longer than any fixed buffer: the whole text comes back.
    std::string pattern;
    std::string expected;
    // The result has 400 characters, well past the 32-byte buffer that Format uses for a single
    // number.
    for (int i = 0; i < 200; ++i) {
        pattern += "%D-";
        expected += "1-";
    }
    EXPECT_EQ(CNorvTimeSpan(86400).Format(pattern.c_str()), expected);
}

}  // namespace
