/*
 * Collects log lines in memory by attaching a spdlog sink to LogHub for as long as a LogCapture
 * lives. Logging threads append to the sink under its mutex, and readers take a copy of the
 * entries under the same mutex, then search or convert that copy without holding it.
 */
#include "log/log_capture.h"

#include <mutex>

#include <spdlog/sinks/base_sink.h>

#include "log_hub.h"

namespace commdb_log {

class LogCapture::Sink : public spdlog::sinks::base_sink<std::mutex> {
  public:
    std::vector<CapturedLine> Entries() {
        std::lock_guard<std::mutex> lock(mutex_);
        return entries_;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.clear();
    }

  protected:
    // Called by base_sink with mutex_ already held, so locking it here would deadlock.
    void sink_it_(const spdlog::details::log_msg& msg) override {
        Severity severity = Severity::kInfo;
        // Critical counts as an error too, and levels below warning stay notes.
        if (msg.level >= spdlog::level::err) {
            severity = Severity::kError;
        } else if (msg.level == spdlog::level::warn) {
            severity = Severity::kWarning;
        }
        // Name and payload are views that may not outlive this call, so both are copied into
        // strings.
        entries_.push_back(CapturedLine{std::string(msg.logger_name.data(), msg.logger_name.size()),
                                        severity,
                                        std::string(msg.payload.data(), msg.payload.size())});
    }
    void flush_() override {}

  private:
    std::vector<CapturedLine> entries_;  // guarded by base_sink::mutex_
};

LogCapture::LogCapture() : sink_(std::make_shared<Sink>()) {
    LogHub::Get().AddSink(sink_);
}

LogCapture::~LogCapture() {
    LogHub::Get().RemoveSink(sink_);
}

std::vector<CapturedLine> LogCapture::Entries() const {
    return sink_->Entries();
}

std::vector<std::string> LogCapture::Lines() const {
    std::vector<std::string> lines;
    for (auto& entry : sink_->Entries()) {
        // Moving is harmless to the capture, since the loop runs over a copy.
        lines.push_back(std::move(entry.text));
    }
    return lines;
}

bool LogCapture::Contains(const std::string& needle) const {
    for (const auto& entry : sink_->Entries()) {
        if (entry.text.find(needle) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::size_t LogCapture::Count(const std::string& needle) const {
    std::size_t count = 0;
    for (const auto& entry : sink_->Entries()) {
        count += entry.text.find(needle) != std::string::npos ? 1 : 0;
    }
    return count;
}

void LogCapture::Clear() {
    sink_->Clear();
}

}  // namespace commdb_log
