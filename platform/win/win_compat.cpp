/*
 * Maps _tzset to tzset and Sleep to nanosleep by way of a replaceable function pointer, and writes
 * integers in any radix from 2 to 36 with its own digit loop.
 */
#include "win/win_compat.h"

#include <atomic>
#include <cerrno>
#include <ctime>

namespace {

void RealSleep(unsigned long ms) {
    timespec remaining{};
    remaining.tv_sec = static_cast<time_t>(ms / 1000);
    // 1750 ms becomes 1 s and 750000000 ns; nanosleep rejects a tv_nsec of 1000000000 or more.
    remaining.tv_nsec = static_cast<long>((ms % 1000) * 1000000UL);
    // nanosleep stores the unslept time back into remaining, so a signal does not restart the full
    // pause.
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

// Never null, as SetSleepHookForTest turns nullptr into &RealSleep, so Sleep calls it unchecked.
std::atomic<win::SleepHook> g_sleep_hook{&RealSleep};

}  // namespace

void _tzset() {
    tzset();
}

void Sleep(unsigned long ms) {
    g_sleep_hook.load(std::memory_order_acquire)(ms);
}

char* _itoa(int value, char* buf, int radix) {
    if (buf == nullptr) {
        return nullptr;
    }
    if (radix < 2 || radix > 36) {
        buf[0] = '\0';
        return buf;
    }
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    const bool negative = radix == 10 && value < 0;
    // Unsigned arithmetic keeps INT_MIN and the two's-complement forms defined.
    unsigned int rest = static_cast<unsigned int>(value);
    if (negative) {
        // -5 is 4294967291 as unsigned, and subtracting that from 0 wraps to 5.
        rest = 0U - rest;
    }
    const auto base = static_cast<unsigned int>(radix);
    char reversed[33];
    int count = 0;
    // Runs at least once so that 0 gives "0". Digits come lowest first: 6 in radix 2 yields 0, 1,
    // 1 and is copied out backwards as "110".
    do {
        reversed[count++] = kDigits[rest % base];
        rest /= base;
    } while (rest != 0);
    char* out = buf;
    if (negative) {
        *out++ = '-';
    }
    while (count > 0) {
        *out++ = reversed[--count];
    }
    *out = '\0';
    return buf;
}

namespace win {

SleepHook SetSleepHookForTest(SleepHook hook) {
    return g_sleep_hook.exchange(hook != nullptr ? hook : &RealSleep, std::memory_order_acq_rel);
}

}  // namespace win
