// Test support: points the settings at a configuration of the test's choosing
// for the lifetime of one object, then puts the previous one back. It sets an
// environment variable, so use it only while no other thread runs.
#ifndef COMMDB_SETTINGS_TESTING_SCOPED_CONFIG_H
#define COMMDB_SETTINGS_TESTING_SCOPED_CONFIG_H

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "settings/norv_setting.h"

namespace commdb_test {

// A directory under TMPDIR (or /tmp) removed with everything in it at the end.
class TempDir {
  public:
    TempDir() {
        const char* base = getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/commdb-test.XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = pattern;
    }
    ~TempDir() {
        const std::string command = "rm -rf '" + path_ + "'";
        if (system(command.c_str()) != 0) {
            // Leftovers in the temp directory are harmless.
        }
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

    // Writes text into name inside the directory and returns its path.
    std::string Write(const std::string& name, const std::string& text) const {
        const std::string file = File(name);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) {
            throw std::runtime_error("cannot write " + file);
        }
        return file;
    }

  private:
    std::string path_;
};

class ScopedConfig {
  public:
    // The settings read this document.
    explicit ScopedConfig(const nlohmann::json& document) : ScopedConfig(document.dump(2), true) {}
    // The settings read this text as the file (for unparsable files).
    static ScopedConfig FromText(const std::string& text) { return ScopedConfig(text, true); }
    // COMMDB_CONFIG names a file that does not exist.
    static ScopedConfig MissingFile() { return ScopedConfig({}, false); }
    // No COMMDB_CONFIG: the embedded default.
    static ScopedConfig Embedded() {
        ScopedConfig config;
        unsetenv(kVariable);
        NORVSetting::Setting::Reload();
        return config;
    }

    ~ScopedConfig() {
        if (!active_) {
            return;
        }
        if (previous_) {
            setenv(kVariable, previous_->c_str(), 1);
        } else {
            unsetenv(kVariable);
        }
        NORVSetting::Setting::Reload();
    }
    ScopedConfig(ScopedConfig&& other) noexcept
        : dir_(std::move(other.dir_)),
          previous_(std::move(other.previous_)),
          active_(other.active_) {
        other.active_ = false;
    }
    ScopedConfig& operator=(ScopedConfig&&) = delete;

    // The configuration file's path (it may not exist).
    std::string path() const { return dir_->File("config.json"); }
    const TempDir& dir() const { return *dir_; }

  private:
    static constexpr const char* kVariable = "COMMDB_CONFIG";

    ScopedConfig() : dir_(std::make_unique<TempDir>()) {
        if (const char* value = getenv(kVariable); value != nullptr) {
            previous_ = value;
        }
    }
    ScopedConfig(const std::string& text, bool write) : ScopedConfig() {
        if (write) {
            dir_->Write("config.json", text);
        }
        setenv(kVariable, path().c_str(), 1);
        NORVSetting::Setting::Reload();
    }

    std::unique_ptr<TempDir> dir_;
    std::optional<std::string> previous_;
    bool active_ = true;
};

}  // namespace commdb_test

#endif  // COMMDB_SETTINGS_TESTING_SCOPED_CONFIG_H
