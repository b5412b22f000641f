// The main of a benchmark program whose zone work compares with glibc under
// one POSIX TZ, pinned before any benchmark thread exists.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>

inline int RunBenchmarksUnderTz(int argc, char** argv, const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
