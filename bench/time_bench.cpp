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

#include "timezone/zone_testing.h"
#include "tz_main.h"
#include "zone_info.h"

namespace {

using zone_testing::FromTm;
using zone_testing::ZoneA;

// Standard time is one hour ahead of UTC, the 3600 the benchmarks add or subtract. Summer time
// runs from the last Sunday of March, 02:00, to the last Sunday of October, 03:00.
constexpr const char* kTz = "CET-1CEST,M3.5.0/2,M10.5.0/3";
constexpr std::size_t kSamples = 1024;

// Instants of 2026, about 8.5 hours apart.
std::vector<std::time_t> Instants() {
    std::vector<std::time_t> v;
    for (std::size_t i = 0; i < kSamples; ++i) {
        // The last sample, i = 1023, falls on 31 December 2026 at 21:09 UTC, so the spread stays
        // within the year.
        v.push_back(static_cast<std::time_t>(1767225600 + i * 30817));
    }
    return v;
}

_NORVSDateTime Record(const std::tm& tm, int is_dst) {
    _NORVSDateTime dt = FromTm(tm);
    // Set after FromTm so that the caller's flag wins over whatever the conversion left there.
    dt.iIsDst = is_dst;
    return dt;
}

void BM_StandardTimeToLocalTime(benchmark::State& state) {
    const CZoneInfo zone = ZoneA();
    std::vector<_NORVSDateTime> in;
    for (const std::time_t t : Instants()) {
        // gmtime_r applies no zone, so shifting the instant by the standard offset first yields
        // standard-time fields: 00:00 UTC becomes 01:00, in summer too.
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
        // Instants gives exactly kSamples entries, so the wrapped index stays inside the vector.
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
        // timegm normalizes its argument in place, so each pass works on a copy and the prepared
        // input stays as it was.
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
        // The flag goes along with the fields because the hour repeated in October has the same
        // fields twice; only the flag tells the two apart.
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
        // With -1 mktime has to find out itself whether summer time applies.
        tm.tm_isdst = -1;
        in.push_back(tm);
    }
    std::size_t i = 0;
    for (auto _ : state) {
        // mktime writes the resolved tm_isdst back; without the copy, later rounds would no longer
        // start from -1.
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
        in.push_back(tm);
    }
    std::size_t i = 0;
    std::tm out{};
    for (auto _ : state) {
        std::tm tm = in[i];
        // tm_isdst is kept from localtime_r here, so mktime is told which offset applies. 12:00
        // summer time is 10:00 UTC, and the added hour makes gmtime_r give 11:00 standard time.
        const std::time_t standard = std::mktime(&tm) + 3600;
        benchmark::DoNotOptimize(gmtime_r(&standard, &out));
        benchmark::DoNotOptimize(out);
        i = (i + 1) % kSamples;
    }
}
BENCHMARK(BM_mktime_gmtime_r);

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarksUnderTz(argc, argv, kTz);
}
