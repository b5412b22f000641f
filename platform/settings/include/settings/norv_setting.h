// Process-wide settings, read from one JSON file.
//
// The file is named by the environment variable COMMDB_CONFIG. Keys are JSON
// pointers into it, for example "/norv/tm/databaseparam/tm_dbase/dbname".
//
// Without COMMDB_CONFIG the embedded default applies:
//   /norv/tm/databaseparam/tm_dbase/dbname    "topodb"
//   /norv/zem/databaseparam/zem_dbase/dbname  "zemdb"
//   /norv/common/dbserver/zemdb               {"lib": "sqlite", "serviceName": <dir>,
//                                              "dbInfo": "zemdb", "user": "", "type": ""}
// where <dir> is $COMMDB_HOME, or $HOME/.local/share/commdb when that is unset.
//
// A file that cannot be read or parsed makes every lookup fail; one line naming
// the file and the reason goes to stderr when it is loaded.
#ifndef COMMDB_SETTINGS_NORV_SETTING_H
#define COMMDB_SETTINGS_NORV_SETTING_H

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace NORVSetting {

// Results of getParamValue.
enum : int {
    kSettingFound = 0,
    kSettingMissing = 1,     // no such key, or the key is not a valid JSON pointer
    kSettingWrongType = 2,   // the value is not of the asked-for type
    kSettingUnavailable = 3  // the configuration file could not be read or parsed
};

// All members are safe to call from any thread. Reload replaces the document
// that later lookups see; lookups already running finish on the old one.
class Setting {
  public:
    // The process-wide object; loads the configuration at the first call.
    static Setting* instance();

    // A string value; an integer value is given as its decimal text.
    // 0 when found; the output is untouched otherwise.
    int getParamValue(const std::string& key, std::string& value);
    // An integer value that fits an int. 0 when found; untouched otherwise.
    int getParamValue(const std::string& key, int& value);

    // Reads the configuration again (COMMDB_CONFIG included). For tests.
    static void Reload();

    // Changes whenever Reload has replaced the document, so that a caller may
    // keep a value it read until then. A lock-free read.
    static std::uint64_t Generation();

    // A copy of the value at key (any JSON type), or nothing.
    std::optional<nlohmann::json> Find(const std::string& key) const;

    // True when the configuration was read (the file, or the embedded default).
    bool IsLoaded() const;

    // The directory of the embedded default's SQLite databases.
    static std::string DefaultDataDirectory();

    Setting(const Setting&) = delete;
    Setting& operator=(const Setting&) = delete;

  private:
    Setting();
    void Load();
    std::shared_ptr<const nlohmann::json> Snapshot() const;
    // found points into doc, which keeps it alive; 0 when the key is there.
    int Locate(const std::string& key, std::shared_ptr<const nlohmann::json>& doc,
               const nlohmann::json*& found) const;

    mutable std::mutex mutex_;
    std::shared_ptr<const nlohmann::json> document_;  // guarded by mutex_; null: unavailable
};

}  // namespace NORVSetting

#endif  // COMMDB_SETTINGS_NORV_SETTING_H
