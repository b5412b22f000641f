#include "log_hub.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include "settings/norv_setting.h"

namespace commdb_log {

namespace {

constexpr const char* kLogFileKey = "/norv/commdb/log/file";
constexpr const char* kMaxBytesKey = "/norv/commdb/log/maxbytes";
constexpr const char* kFilesKey = "/norv/commdb/log/files";
constexpr const char* kModeKey = "/norv/commdb/log/mode";
constexpr const char* kPattern = "[%Y-%m-%d %H:%M:%S.%e] [%l] [%n] %v";

constexpr int kDefaultMaxBytes = 10 * 1024 * 1024;
constexpr int kDefaultFiles = 5;
// The log holds SQL text, user and host names.
constexpr mode_t kDefaultMode = 0600;

int PositiveSetting(const char* key, int fallback) {
    int value = 0;
    if (NORVSetting::Setting::instance()->getParamValue(key, value) == 0) {
        if (value > 0) {
            return value;
        }
        std::fprintf(stderr, "commdb log: %s must be a positive integer; using %d\n", key,
                     fallback);
    }
    return fallback;
}

// An octal text such as "0640"; the default when unset or not octal.
mode_t ModeSetting() {
    std::string text;
    if (NORVSetting::Setting::instance()->getParamValue(kModeKey, text) != 0) {
        return kDefaultMode;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long mode = std::strtoul(text.c_str(), &end, 8);
    if (text.empty() || *end != '\0' || errno != 0 || mode > 0777) {
        std::fprintf(stderr, "commdb log: %s \"%s\" is not an octal file mode; using %04o\n",
                     kModeKey, text.c_str(), static_cast<unsigned>(kDefaultMode));
        return kDefaultMode;
    }
    return static_cast<mode_t>(mode);
}

// Runs before spdlog opens a log file (at the start and after each rotation),
// so that the file exists with its mode before the first byte goes in: fopen
// would create it as the umask allows. A file already there gets the mode too.
void PrepareFile(const std::string& path, mode_t mode) {
    std::error_code ignored;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) {
        std::filesystem::create_directories(parent, ignored);
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, mode);
    if (fd < 0) {
        return;  // spdlog's own open reports it
    }
    if (::fchmod(fd, mode) != 0) {
        std::fprintf(stderr, "commdb log: cannot set mode %04o on %s (%s)\n",
                     static_cast<unsigned>(mode), path.c_str(), std::strerror(errno));
    }
    ::close(fd);
}

spdlog::sink_ptr MakeDestination() {
    std::string path;
    if (NORVSetting::Setting::instance()->getParamValue(kLogFileKey, path) == 0 && !path.empty()) {
        const auto max_bytes =
            static_cast<std::size_t>(PositiveSetting(kMaxBytesKey, kDefaultMaxBytes));
        const auto files = static_cast<std::size_t>(PositiveSetting(kFilesKey, kDefaultFiles));
        const mode_t mode = ModeSetting();
        spdlog::file_event_handlers handlers;
        handlers.before_open = [mode](const spdlog::filename_t& name) { PrepareFile(name, mode); };
        try {
            // files counts the current file too; spdlog counts only the rotated ones.
            return std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
                path, max_bytes, files - 1, false, handlers);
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
