// The one output that every run-log and trace line goes through.
#ifndef COMMDB_LOG_LOG_HUB_H
#define COMMDB_LOG_LOG_HUB_H

#include <memory>
#include <string>

#include <spdlog/logger.h>
#include <spdlog/sinks/dist_sink.h>

namespace commdb_log {

// Fans each line out to the configured file (or stderr) and to every live
// capture. The destination is chosen once, at the first use in the process.
class LogHub {
  public:
    static LogHub& Get();

    // A logger named module writing through the hub; cheap, not registered.
    std::shared_ptr<spdlog::logger> MakeLogger(const std::string& module);
    void AddSink(const spdlog::sink_ptr& sink);
    void RemoveSink(const spdlog::sink_ptr& sink);

    static spdlog::level::level_enum LevelOf(int level);

  private:
    LogHub();

    std::shared_ptr<spdlog::sinks::dist_sink_mt> fanout_;
};

}  // namespace commdb_log

#endif  // COMMDB_LOG_LOG_HUB_H
