// Lines of an engine start attempt. A database that stays down makes every
// call repeat the attempt; its lines are written when they differ from the
// previous attempt's, not once per call.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "log/debug_kit.h"

namespace commdb {

struct StartLine {
    std::string text;             // what identifies the line among an attempt's lines
    std::function<void()> write;  // writes it
};

// Collects the lines of the start attempt on this thread while alive.
class StartLines {
  public:
    StartLines();
    ~StartLines();
    StartLines(const StartLines&) = delete;
    StartLines& operator=(const StartLines&) = delete;

    void Add(StartLine line) { lines_.push_back(std::move(line)); }
    // The attempt's lines as one text, for comparing attempts.
    std::string Key() const;
    void WriteAll() const;

  private:
    std::vector<StartLine> lines_;
    StartLines* outer_;
};

// Writes the line now, or holds it back while a start attempt runs on this thread.
void WriteStartLine(std::string text, std::function<void()> write);
// The same for a run-log line of kit (which outlives the attempt).
void WriteStartLine(exam::CDebugKit& kit, const std::string& text, char level);

}  // namespace commdb
