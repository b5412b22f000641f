/*
 * Stresses captures being opened and closed while other threads log. Eight writers alternate
 * between their own kit and the shared trace, two churners keep creating short-lived captures, and
 * one capture spans the whole run. Its lines are checked after all threads have joined.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "log/debug_kit.h"
#include "log/log_capture.h"
#include "log/norv_output.h"

namespace {

constexpr int kWriters = 8;
constexpr int kLinesPerWriter = 400;

// Writers log while other threads open, read, clear and close captures; a
// capture alive throughout must see every line once, each writer's in order.
TEST(LogCaptureThreadsTest, EveryLineOnceAndInOrderUnderConcurrentCaptures) {
    // Opened before any thread starts, so it must end up with all 8 * 400 = 3200 lines.
    commdb_log::LogCapture whole;
    std::atomic<bool> done{false};

    std::vector<std::thread> churners;
    for (int t = 0; t < 2; ++t) {
        churners.emplace_back([&done] {
            while (!done.load()) {
                commdb_log::LogCapture brief;
                (void)brief.Contains("w0:");
                (void)brief.Lines();
                brief.Clear();
            }
        });
    }
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([w] {
            exam::CDebugKit kit("Writer" + std::to_string(w), "threads", "");
            for (int i = 0; i < kLinesPerWriter; ++i) {
                const std::string text = "w" + std::to_string(w) + ":" + std::to_string(i);
                if (i % 2 == 0) {
                    kit.RunLog(text, 3, "");
                } else {
                    NorvOutputString(text.c_str(), 1, 1);
                }
            }
        });
    }
    for (auto& t : writers) {
        t.join();
    }
    // Set only after the writers have finished, so captures come and go during the whole of the
    // writing.
    done.store(true);
    for (auto& t : churners) {
        t.join();
    }

    std::map<int, int> next;  // writer -> next expected index
    for (const std::string& line : whole.Lines()) {
        // For "w3:17" the colon is at position 2, which gives writer 3 and index 17.
        const int writer = std::stoi(line.substr(1, line.find(':') - 1));
        const int index = std::stoi(line.substr(line.find(':') + 1));
        // A new map entry starts at 0, so a lost, repeated or reordered line breaks the sequence.
        ASSERT_EQ(index, next[writer]) << line;
        ++next[writer];
    }
    ASSERT_EQ(next.size(), static_cast<size_t>(kWriters));
    for (const auto& [writer, count] : next) {
        // Catches lines missing from a writer's end, which leave no gap in the sequence.
        EXPECT_EQ(count, kLinesPerWriter) << writer;
    }
}

}  // namespace
