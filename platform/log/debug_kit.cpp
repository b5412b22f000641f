/*
 * Turns each logging call into one finished string and hands it to a spdlog logger obtained from
 * LogHub for the kit's module name. The printf form is expanded first and WriteLog adds its
 * location, then all of them meet in Write, which appends the extra and maps the numeric level
 * through LogHub::LevelOf.
 */
#include "log/debug_kit.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "log_hub.h"

namespace exam {

namespace {

constexpr int kErrorLevel = 1;
constexpr int kInfoLevel = 3;

// Formats in two passes, so the text has no fixed limit: "id=(%d)" with -4 measures 7 and gets 8
// bytes, one for the terminator. The first pass uses a copy because vsnprintf consumes its
// va_list. An empty result and a formatting error both give an empty string.
__attribute__((format(printf, 1, 0))) std::string FormatV(const char* format, va_list args) {
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0) {
        return {};
    }
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    return std::string(buffer.data(), static_cast<size_t>(length));
}

}  // namespace

CDebugKit::CDebugKit(const std::string& module, const std::string& subsys,
                     const std::string& /*text*/)
    : module_(module), subsys_(subsys), logger_(commdb_log::LogHub::Get().MakeLogger(module)) {}

CDebugKit::~CDebugKit() = default;
CDebugKit::CDebugKit(const CDebugKit& other) = default;
CDebugKit& CDebugKit::operator=(const CDebugKit& other) = default;

void CDebugKit::Write(int level, const std::string& text, const std::string& extra) {
    const auto spd_level = commdb_log::LogHub::LevelOf(level);
    if (extra.empty()) {
        // Passed as a view, not as a format string, so braces in the text are logged literally.
        logger_->log(spd_level, spdlog::string_view_t(text));
    } else {
        const std::string line = text + " " + extra;
        logger_->log(spd_level, spdlog::string_view_t(line));
    }
}

void CDebugKit::RunLog(const std::string& text, char level, const std::string& extra) {
    Write(level, text, extra);
}

void CDebugKit::RunLog(char level, const char* format, ...) {
    if (format == nullptr) {
        return;
    }
    va_list args;
    va_start(args, format);
    const std::string text = FormatV(format, args);
    va_end(args);
    Write(level, text, {});
}

void CDebugKit::Error(const std::string& text, const std::string& extra) {
    Write(kErrorLevel, text, extra);
}

void CDebugKit::Info(const std::string& text, const std::string& extra) {
    Write(kInfoLevel, text, extra);
}

void CDebugKit::WriteLog(int /*kind*/, const std::string& text, char level, const char* file,
                         int line, int code, const std::string& extra) {
    // A null file becomes "?", since appending a null pointer to a string is undefined.
    const std::string located = text + " [" + (file != nullptr ? file : "?") + ":" +
                                std::to_string(line) + " code " + std::to_string(code) + "]";
    Write(level, located, extra);
}

}  // namespace exam
