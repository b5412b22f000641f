// Many threads hammering one thing at once, for tests and benchmarks of
// contention: every thread waits at a gate so that they all start together.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

namespace commdb::test {

// Runs body(thread) over and over on `threads` threads while control() runs
// on the calling thread; the seconds from letting them go to the last join.
template <class Body, class Control>
double RunThreadsDuring(int threads, Control&& control, Body&& body) {
    std::atomic<bool> go{false};
    std::atomic<bool> stop{false};
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t) {
        running.emplace_back([&, t] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            while (!stop.load()) {
                body(t);
            }
        });
    }
    const auto start = std::chrono::steady_clock::now();
    go.store(true);
    control();
    stop.store(true);
    for (auto& thread : running) {
        thread.join();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The same for `run_for`.
template <class Body, class Duration>
double RunThreadsFor(int threads, Duration run_for, Body&& body) {
    return RunThreadsDuring(
        threads, [&] { std::this_thread::sleep_for(run_for); }, std::forward<Body>(body));
}

}  // namespace commdb::test
