// The run log. Every line goes through spdlog to the file named by the setting
// "/norv/commdb/log/file" (stderr when unset; the setting is read once, at the
// first line of the process) and carries the module name of its logger.
#ifndef COMMDB_LOG_DEBUG_KIT_H
#define COMMDB_LOG_DEBUG_KIT_H

#include <memory>
#include <string>

namespace spdlog {
class logger;
}

namespace exam {

// Levels are the numbers 1, 2 and 3: 1 is an error, 2 a warning, 3 a note.
// Any other level is written as a note. A non-empty extra is appended to the
// text after one blank. Safe to use from many threads at once.
class CDebugKit {
  public:
    CDebugKit(const std::string& module, const std::string& subsys, const std::string& text);
    ~CDebugKit();
    CDebugKit(const CDebugKit& other);
    CDebugKit& operator=(const CDebugKit& other);

    void RunLog(const std::string& text, char level, const std::string& extra);
    void RunLog(char level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void Error(const std::string& text, const std::string& extra);
    void Info(const std::string& text, const std::string& extra);
    // Writes "<text> [<file>:<line> code <code>]"; kind is accepted and not used.
    void WriteLog(int kind, const std::string& text, char level, const char* file, int line,
                  int code, const std::string& extra);

    const std::string& Module() const { return module_; }

  private:
    void Write(int level, const std::string& text, const std::string& extra);

    std::string module_;
    std::string subsys_;
    std::shared_ptr<spdlog::logger> logger_;
};

}  // namespace exam

#endif  // COMMDB_LOG_DEBUG_KIT_H
