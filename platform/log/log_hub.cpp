#include "log_hub.h"

#include <cstdio>

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include "settings/norv_setting.h"

namespace commdb_log {

namespace {

constexpr const char* kLogFileKey = "/norv/commdb/log/file";
constexpr const char* kPattern = "[%Y-%m-%d %H:%M:%S.%e] [%l] [%n] %v";

spdlog::sink_ptr MakeDestination() {
    std::string path;
    if (NORVSetting::Setting::instance()->getParamValue(kLogFileKey, path) == 0 && !path.empty()) {
        try {
            return std::make_shared<spdlog::sinks::basic_file_sink_mt>(path, false);
        } catch (const spdlog::spdlog_ex& e) {
            std::fprintf(stderr, "commdb log: cannot open log file %s (%s); logging to stderr\n",
                         path.c_str(), e.what());
        }
    }
    return std::make_shared<spdlog::sinks::stderr_sink_mt>();
}

}  // namespace

LogHub::LogHub() : fanout_(std::make_shared<spdlog::sinks::dist_sink_mt>()) {
    auto destination = MakeDestination();
    destination->set_pattern(kPattern);
    fanout_->add_sink(destination);
}

LogHub& LogHub::Get() {
    static LogHub hub;
    return hub;
}

std::shared_ptr<spdlog::logger> LogHub::MakeLogger(const std::string& module) {
    auto logger = std::make_shared<spdlog::logger>(module, fanout_);
    logger->set_level(spdlog::level::trace);
    // Lines must survive a crash right after them.
    logger->flush_on(spdlog::level::trace);
    return logger;
}

void LogHub::AddSink(const spdlog::sink_ptr& sink) {
    fanout_->add_sink(sink);
}

void LogHub::RemoveSink(const spdlog::sink_ptr& sink) {
    fanout_->remove_sink(sink);
}

spdlog::level::level_enum LogHub::LevelOf(int level) {
    switch (level) {
        case 1:
            return spdlog::level::err;
        case 2:
            return spdlog::level::warn;
        default:
            return spdlog::level::info;
    }
}

}  // namespace commdb_log
