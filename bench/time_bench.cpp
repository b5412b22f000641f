// Zone conversions against glibc under the equivalent POSIX TZ. Two baselines
// each: the bare call (localtime_r from an instant, mktime to an instant) and
// the same work as ours, fields in and fields out (timegm of the standard
// fields then localtime_r; mktime of the local fields then gmtime_r of the
// standard instant). Inputs are spread over a year, so both DST and standard
// time occur.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "zone_info.h"

namespace {

constexpr const char* kTz = "CET-1CEST,M3.5.0/2,M10.5.0/3";
constexpr std::size_t kSamples = 1024;

CZoneInfo ZoneA() {
    CZoneInfo z;
    z.m_nGMTOffset = 60;
    z.m_nDSTOffset = 60;
    z.m_stStartRule.iRuleType = 1;
    z.m_stStartRule.iMonth = 3;
    z.m_stStartRule.iWeek = -1;
    z.m_stStartRule.iDayOfWeek = 7;
    z.m_stStartRule.iHour = 2;
    z.m_stEndRule = z.m_stStartRule;
    z.m_stEndRule.iMonth = 10;
    z.m_stEndRule.iHour = 3;
    return z;
}

// Instants of 2026, about 8.5 hours apart.
std::vector<std::time_t> Instants() {
    std::vector<std::time_t> v;
    for (std::size_t i = 0; i < kSamples; ++i) {
        v.push_back(static_cast<std::time_t>(1767225600 + i * 30817));
    }
    return v;
}

_NORVSDateTime Record(const std::tm& tm, int is_dst) {
    return {tm.tm_year + 1900,
            tm.tm_mon + 1,
            tm.tm_mday,
            tm.tm_hour,
            tm.tm_min,
            tm.tm_sec,
            0,
            0,
            is_dst};
}

void BM_StandardTimeToLocalTime(benchmark::State& state) {
    const CZoneInfo zone = ZoneA();
    std::vector<_NORVSDateTime> in;
    for (const std::time_t t : Instants()) {
        const std::time_t standard = t + 3600;
        std::tm tm{};
        gmtime_r(&standard, &tm);
        in.push_back(Record(tm, 0));
    }
    std::size_t i = 0;
    _NORVSDateTime out{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(zone.StandardTimeToLocalTime(in[i], out));
        benchmark::DoNotOptimize(out);
        i = (i + 1) % kSamples;
    }
}
BENCHMARK(BM_StandardTimeToLocalTime);

void BM_localtime_r(benchmark::State& state) {
    const std::vector<std::time_t> in = Instants();
    std::size_t i = 0;
    std::tm out{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(localtime_r(&in[i], &out));
        benchmark::DoNotOptimize(out);
        i = (i + 1) % kSamples;
    }
}
BENCHMARK(BM_localtime_r);

std::tm ToTm(const _NORVSDateTime& dt) {
    std::tm tm{};
    tm.tm_year = dt.iYear - 1900;
    tm.tm_mon = dt.iMonth - 1;
    tm.tm_mday = dt.iDay;
    tm.tm_hour = dt.iHour;
    tm.tm_min = dt.iMinute;
    tm.tm_sec = dt.iSecond;
    tm.tm_isdst = dt.iIsDst;
    return tm;
}

void BM_timegm_localtime_r(benchmark::State& state) {
    std::vector<std::tm> in;
    for (const std::time_t t : Instants()) {
        const std::time_t standard = t + 3600;
        std::tm tm{};
        gmtime_r(&standard, &tm);
        in.push_back(tm);
    }
    std::size_t i = 0;
    std::tm out{};
    for (auto _ : state) {
        std::tm tm = in[i];
        const std::time_t instant = timegm(&tm) - 3600;
        benchmark::DoNotOptimize(localtime_r(&instant, &out));
        benchmark::DoNotOptimize(out);
        i = (i + 1) % kSamples;
    }
}
BENCHMARK(BM_timegm_localtime_r);

void BM_LocalTimeToStandardTime(benchmark::State& state) {
    const CZoneInfo zone = ZoneA();
    std::vector<_NORVSDateTime> in;
    for (const std::time_t t : Instants()) {
        std::tm tm{};
        localtime_r(&t, &tm);
        in.push_back(Record(tm, tm.tm_isdst));
    }
    std::size_t i = 0;
    _NORVSDateTime out{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(zone.LocalTimeToStandardTime(in[i], out));
        benchmark::DoNotOptimize(out);
        i = (i + 1) % kSamples;
    }
}
BENCHMARK(BM_LocalTimeToStandardTime);

void BM_mktime(benchmark::State& state) {
    std::vector<std::tm> in;
    for (const std::time_t t : Instants()) {
        std::tm tm{};
        localtime_r(&t, &tm);
        tm.tm_isdst = -1;
        in.push_back(tm);
    }
    std::size_t i = 0;
    for (auto _ : state) {
        std::tm tm = in[i];
        benchmark::DoNotOptimize(std::mktime(&tm));
        i = (i + 1) % kSamples;
    }
}
BENCHMARK(BM_mktime);

void BM_mktime_gmtime_r(benchmark::State& state) {
    std::vector<std::tm> in;
    for (const std::time_t t : Instants()) {
        std::tm tm{};
        localtime_r(&t, &tm);
        in.push_back(ToTm(Record(tm, tm.tm_isdst)));
    }
    std::size_t i = 0;
    std::tm out{};
    for (auto _ : state) {
        std::tm tm = in[i];
        const std::time_t standard = std::mktime(&tm) + 3600;
        benchmark::DoNotOptimize(gmtime_r(&standard, &out));
        benchmark::DoNotOptimize(out);
        i = (i + 1) % kSamples;
    }
}
BENCHMARK(BM_mktime_gmtime_r);

}  // namespace

int main(int argc, char** argv) {
    // Before any benchmark thread exists.
    setenv("TZ", kTz, 1);
    tzset();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
