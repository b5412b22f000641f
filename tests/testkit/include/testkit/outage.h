// Many threads calling through an outage: the database stops answering for a
// while and comes back; every call is timed, so that a test can tell how long
// calls waited, how many failed at once, and how soon they answered again.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "testkit/threads.h"

namespace commdb::test {

struct OutageRun {
    using Clock = std::chrono::steady_clock;
    struct Call {
        int kind;  // what call(thread) said it was
        Clock::time_point start;
        Clock::duration took;
        bool answered;
    };
    std::vector<Call> calls;
    Clock::time_point resumed;

    // The longest call of each kind.
    std::map<int, Clock::duration> Longest() const {
        std::map<int, Clock::duration> longest;
        for (const Call& call : calls) {
            longest[call.kind] = std::max(longest[call.kind], call.took);
        }
        return longest;
    }
    // From resuming to the end of the first call after it that answered (a
    // day when none did).
    Clock::duration Recovery() const {
        Clock::time_point first = resumed + std::chrono::hours(24);
        for (const Call& call : calls) {
            if (call.answered && call.start >= resumed) {
                first = std::min(first, call.start + call.took);
            }
        }
        return first - resumed;
    }
    // Calls that failed although they began `grace` after resuming.
    int LateFailures(Clock::duration grace) const {
        return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const Call& call) {
            return !call.answered && call.start > resumed + grace;
        }));
    }
    // Failed calls, and those of them that took less than `at_once`.
    std::pair<int, int> Failures(Clock::duration at_once) const {
        std::pair<int, int> failed{0, 0};
        for (const Call& call : calls) {
            if (!call.answered) {
                ++failed.first;
                failed.second += call.took < at_once ? 1 : 0;
            }
        }
        return failed;
    }
};

// Runs call(thread, kind) on `threads` threads: hang() runs after
// hang_after, resume() hang_for after hang() has returned, and the calls go
// on for tail after that. The tail starts at the resume, however long the
// hang took to set up (writing a file can stall on a busy machine), so that
// every run sees calls after the database is back. A thread whose call
// failed pauses a millisecond before the next, as a caller would.
inline OutageRun RunThroughOutage(int threads, std::chrono::milliseconds hang_after,
                                  std::chrono::milliseconds hang_for,
                                  std::chrono::milliseconds tail, const std::function<void()>& hang,
                                  const std::function<void()>& resume,
                                  const std::function<bool(int thread, int& kind)>& call) {
    using Clock = OutageRun::Clock;
    OutageRun run;
    std::mutex mutex;
    const auto outage = [&] {
        std::this_thread::sleep_for(hang_after);
        hang();
        std::this_thread::sleep_for(hang_for);
        {
            std::lock_guard<std::mutex> lock(mutex);
            resume();
            run.resumed = Clock::now();
        }
        std::this_thread::sleep_for(tail);
    };
    RunThreadsDuring(threads, outage, [&](int thread) {
        int kind = 0;
        const auto start = Clock::now();
        const bool answered = call(thread, kind);
        {
            std::lock_guard<std::mutex> lock(mutex);
            run.calls.push_back({kind, start, Clock::now() - start, answered});
        }
        if (!answered) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    return run;
}

}  // namespace commdb::test
