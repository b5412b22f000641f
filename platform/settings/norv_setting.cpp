/*
 * Keeps the process's settings as one JSON document that is replaced whole and not edited in
 * place. Load builds a document and swaps it in under the mutex; lookups by key go through Locate,
 * which takes a shared reference to the current document and resolves the key in it. That
 * reference must be held for as long as the found value is read, since a Reload may drop the
 * object's own.
 */
#include "settings/norv_setting.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <utility>

namespace NORVSetting {

namespace {

constexpr const char* kConfigEnv = "COMMDB_CONFIG";

nlohmann::json EmbeddedDefault() {
    // Indexing a null JSON value turns it into an object, so each chain below creates its missing
    // levels.
    nlohmann::json doc;
    doc["norv"]["tm"]["databaseparam"]["tm_dbase"]["dbname"] = "topodb";
    doc["norv"]["zem"]["databaseparam"]["zem_dbase"]["dbname"] = "zemdb";
    // A braced list whose elements are all pairs starting with a string becomes a JSON object, not
    // an array.
    doc["norv"]["common"]["dbserver"]["zemdb"] = {
        {"lib", "sqlite"},   {"serviceName", Setting::DefaultDataDirectory()},
        {"dbInfo", "zemdb"}, {"user", ""},
        {"type", ""},
    };
    return doc;
}

// Null when the file cannot be used; the reason goes to stderr.
std::shared_ptr<const nlohmann::json> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "commdb settings: cannot read configuration file %s\n", path.c_str());
        return nullptr;
    }
    // An empty file is a parse error too. Catching it here turns it into a null document instead
    // of an exception out of instance().
    try {
        auto doc = std::make_shared<nlohmann::json>(nlohmann::json::parse(in));
        return doc;
    } catch (const nlohmann::json::exception& e) {
        std::fprintf(stderr, "commdb settings: cannot parse configuration file %s: %s\n",
                     path.c_str(), e.what());
        return nullptr;
    }
}

// The value at key, or null when the key is absent or not a JSON pointer.
const nlohmann::json* Lookup(const nlohmann::json& doc, const std::string& key) {
    // The constructor throws for a key without a leading slash, such as "norv/pool", which thus
    // counts as absent. An empty key names the whole document. The result points into doc and is
    // valid only while doc lives.
    try {
        const nlohmann::json::json_pointer pointer(key);
        if (!doc.contains(pointer)) {
            return nullptr;
        }
        return &doc.at(pointer);
    } catch (const nlohmann::json::exception&) {
        return nullptr;
    }
}

}  // namespace

Setting::Setting() {
    Load();
}

Setting* Setting::instance() {
    // Initialised once even when several threads make the first call together; the others wait for
    // the load.
    static Setting setting;
    return &setting;
}

namespace {
std::atomic<std::uint64_t> g_generation{0};
}  // namespace

void Setting::Reload() {
    instance()->Load();
    // Raised after the new document is in place, so a caller that sees the new number also finds
    // the new document.
    g_generation.fetch_add(1, std::memory_order_acq_rel);
}

// A caller that caches should read this before the value. A Reload in between then costs one extra
// lookup, while the other order could file an old value under the new number.
std::uint64_t Setting::Generation() {
    return g_generation.load(std::memory_order_acquire);
}

std::string Setting::DefaultDataDirectory() {
    // An empty variable counts as unset. With HOME missing too, the path is relative to the
    // working directory.
    if (const char* home = std::getenv("COMMDB_HOME"); home != nullptr && *home != '\0') {
        return home;
    }
    const char* user_home = std::getenv("HOME");
    const std::string base = user_home != nullptr && *user_home != '\0' ? user_home : ".";
    return base + "/.local/share/commdb";
}

void Setting::Load() {
    std::shared_ptr<const nlohmann::json> doc;
    const char* path = std::getenv(kConfigEnv);
    // Only an unset variable selects the default; an empty one is taken as a file name.
    if (path == nullptr) {
        doc = std::make_shared<const nlohmann::json>(EmbeddedDefault());
    } else {
        doc = ReadFile(path);
    }
    // Reading and parsing are done by now, so lookups wait only for the swap.
    std::lock_guard<std::mutex> lock(mutex_);
    document_ = std::move(doc);
}

std::shared_ptr<const nlohmann::json> Setting::Snapshot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return document_;
}

bool Setting::IsLoaded() const {
    return Snapshot() != nullptr;
}

int Setting::Locate(const std::string& key, std::shared_ptr<const nlohmann::json>& doc,
                    const nlohmann::json*& found) const {
    doc = Snapshot();
    if (doc == nullptr) {
        return kSettingUnavailable;
    }
    found = Lookup(*doc, key);
    return found == nullptr ? kSettingMissing : kSettingFound;
}

int Setting::getParamValue(const std::string& key, std::string& value) {
    std::shared_ptr<const nlohmann::json> doc;
    const nlohmann::json* found = nullptr;
    if (const int rc = Locate(key, doc, found); rc != kSettingFound) {
        return rc;
    }
    if (found->is_string()) {
        value = found->get<std::string>();
    } else if (found->is_number_integer()) {
        value = found->dump();
    } else {
        return kSettingWrongType;
    }
    return kSettingFound;
}

int Setting::getParamValue(const std::string& key, int& value) {
    std::shared_ptr<const nlohmann::json> doc;
    const nlohmann::json* found = nullptr;
    if (const int rc = Locate(key, doc, found); rc != kSettingFound) {
        return rc;
    }
    // Unsigned and signed JSON integers both land in int64 when they fit.
    if (!found->is_number_integer() ||
        (found->is_number_unsigned() &&
         found->get<std::uint64_t>() >
             static_cast<std::uint64_t>(std::numeric_limits<int>::max()))) {
        return kSettingWrongType;
    }
    // The unsigned check had to come first: 18446744073709551615 would turn into -1 here and pass
    // the range test below.
    const auto number = found->get<std::int64_t>();
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
        return kSettingWrongType;
    }
    value = static_cast<int>(number);
    return kSettingFound;
}

std::optional<nlohmann::json> Setting::Find(const std::string& key) const {
    std::shared_ptr<const nlohmann::json> doc;
    const nlohmann::json* found = nullptr;
    if (Locate(key, doc, found) != kSettingFound) {
        return std::nullopt;
    }
    return *found;
}

}  // namespace NORVSetting
