/*
 * Checks _itoa against a table, Sleep first with a recording hook and then with the real pause,
 * and _tzset by changing TZ. The hook and TZ are process-wide, so what a test sets there outlasts
 * it unless put back.
 */
#include "win/win_compat.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <climits>
#include <ctime>
#include <string>

namespace {

TEST(ItoaTest, MatchesTheMsvcRuntime) {
    struct Case {
        int value;
        int radix;
        const char* text;
    };
    const Case cases[] = {
        {0, 10, "0"},
        {-1, 10, "-1"},
        {INT_MAX, 10, "2147483647"},
        {INT_MIN, 10, "-2147483648"},
        {255, 16, "ff"},
        {-1, 16, "ffffffff"},  // other radices write the two's-complement pattern
        {-5, 8, "37777777773"},
        {5, 2, "101"},
        {INT_MIN, 2, "10000000000000000000000000000000"},
        {-1, 2, "11111111111111111111111111111111"},
        {35, 36, "z"},
        {7, 1, ""},
        {7, 37, ""},
    };
    for (const Case& c : cases) {
        // Prefilled, so the empty text expected for radix 1 and 37 must really have been written.
        char buffer[40] = "garbage";
        EXPECT_EQ(_itoa(c.value, buffer, c.radix), buffer);
        EXPECT_STREQ(buffer, c.text) << c.value << " radix " << c.radix;
    }
    EXPECT_EQ(_itoa(1, nullptr, 10), nullptr);
}

// A global because the hook is a plain function pointer and can carry no state.
unsigned long g_slept = 0;
void RecordSleep(unsigned long ms) {
    g_slept += ms;
}

TEST(SleepTest, HookReplacesAndRestoresThePause) {
    const win::SleepHook original = win::SetSleepHookForTest(&RecordSleep);
    Sleep(250);
    Sleep(1750);
    EXPECT_EQ(g_slept, 2000u);
    // The exchange returns the hook just replaced, here the recorder.
    EXPECT_EQ(win::SetSleepHookForTest(nullptr), &RecordSleep);

    // The real pause is back (and waits at least as long as asked).
    timespec before{};
    timespec after{};
    // The monotonic clock is not moved when the wall clock is set.
    clock_gettime(CLOCK_MONOTONIC, &before);
    Sleep(20);
    clock_gettime(CLOCK_MONOTONIC, &after);
    // The nanosecond difference may be negative: from 1.990 s to 2.011 s gives 1000 - 979 = 21 ms.
    const double waited_ms = static_cast<double>(after.tv_sec - before.tv_sec) * 1e3 +
                             static_cast<double>(after.tv_nsec - before.tv_nsec) / 1e6;
    EXPECT_GE(waited_ms, 20.0);
    // Still 250 + 1750, so the last pause bypassed the recorder.
    EXPECT_EQ(g_slept, 2000u);
    win::SetSleepHookForTest(original);
}

TEST(TzsetTest, RereadsTheZoneFromTheEnvironment) {
    setenv("TZ", "UTC0", 1);
    _tzset();
    EXPECT_EQ(timezone, 0);
    setenv("TZ", "EST5EDT", 1);
    _tzset();
    // timezone counts seconds west of UTC for standard time, so it is positive here and ignores
    // daylight saving.
    EXPECT_EQ(timezone, 5 * 3600);
}

}  // namespace
