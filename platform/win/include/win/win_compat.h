// The few Windows and C runtime calls the library makes, on POSIX.
#ifndef COMMDB_WIN_WIN_COMPAT_H
#define COMMDB_WIN_WIN_COMPAT_H

// Reads the process's time-zone settings (TZ) again; tzset underneath.
void _tzset();

// Pauses the calling thread for ms milliseconds (resumed after signals).
// Goes through the hook below so that tests can run retry loops without waiting.
void Sleep(unsigned long ms);

// Writes value in the given radix (2..36, lower-case digits) into buf and
// returns buf. Radix 10 writes a negative value with '-'; every other radix
// writes the value's 32-bit two's-complement pattern, as the MSVC runtime does.
// buf must hold 33 characters for radix 2. A radix outside 2..36 writes "".
char* _itoa(int value, char* buf, int radix);

namespace win {

using SleepHook = void (*)(unsigned long ms);

// Replaces what Sleep does and returns the previous hook; nullptr restores the
// real pause. Safe to call from any thread (the hook is an atomic pointer).
SleepHook SetSleepHookForTest(SleepHook hook);

}  // namespace win

#endif  // COMMDB_WIN_WIN_COMPAT_H
