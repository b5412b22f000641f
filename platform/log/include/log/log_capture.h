// Test support: collects every run-log and trace line written while alive.
#ifndef COMMDB_LOG_LOG_CAPTURE_H
#define COMMDB_LOG_LOG_CAPTURE_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace commdb_log {

enum class Severity { kError, kWarning, kInfo };

struct CapturedLine {
    std::string module;  // the logger's module name ("NorvOutput" for the trace)
    Severity severity;
    std::string text;  // the message exactly as logged, without time or level
};

// Several captures may be alive at once; each sees every line written between
// its construction and its destruction. All members are thread-safe.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> Lines() const;
    std::vector<CapturedLine> Entries() const;
    // True when some captured line contains needle.
    bool Contains(const std::string& needle) const;
    // How many captured lines contain needle.
    std::size_t Count(const std::string& needle) const;
    void Clear();

    class Sink;

  private:
    std::shared_ptr<Sink> sink_;
};

}  // namespace commdb_log

#endif  // COMMDB_LOG_LOG_CAPTURE_H
