/*
 * Reads the key-id maps out of the settings, packs a device type and its version into one number,
 * and tells whether the library is ready. GetMapKeyID builds its result anew from the current
 * settings on each call and drops a malformed entry with a log line, keeping the others.
 * CombineDevType and SplitDevType are pure arithmetic and undo each other. Readiness follows the
 * settings, except while the test switch forces it off.
 */
#include "zem/zem_api.h"

#include <atomic>
#include <charconv>

#include "log/debug_kit.h"
#include "settings/norv_setting.h"

namespace {

constexpr const char* kKeyIdSetting = "/norv/zem/keyid";
constexpr int kMaxVersionID = 0xFFFF;

// Can force readiness off but not on: when false, IsInitSuccess still depends on the settings
// being loaded.
std::atomic<bool> g_forced_off{false};

exam::CDebugKit& Log() {
    static exam::CDebugKit kit("ZEMAPI", "zem", "");
    return kit;
}

// The whole text must be consumed: "-3" gives -3, while "12abc" stops at 'a' and is refused, as is
// a number too large for int.
bool ParseNeType(const std::string& text, int& ne_type) {
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, ne_type);
    return !text.empty() && error == std::errc() && end == last;
}

// The text-to-text map of one NE type, or false when it has another form.
bool ParseKeyMap(const nlohmann::json& value, std::map<std::string, std::string>& keys) {
    if (!value.is_object()) {
        return false;
    }
    for (const auto& [key, text] : value.items()) {
        if (!text.is_string()) {
            return false;
        }
        // Texts stored before a bad one is met stay in keys, so the caller must drop the map on
        // false.
        keys[key] = text.get<std::string>();
    }
    return true;
}

}  // namespace

bool ZEMAPI::IsInitSuccess() {
    return !g_forced_off.load(std::memory_order_acquire) &&
           NORVSetting::Setting::instance()->IsLoaded();
}

ZEMAPI* ZEMAPI::Instance() {
    static ZEMAPI api;
    return &api;
}

void ZEMAPI::SetInitSuccessForTest(bool success) {
    g_forced_off.store(!success, std::memory_order_release);
}

int ZEMAPI::CombineDevType(unsigned short devTypeID, int versionID, unsigned int& combined) {
    if (versionID < 0 || versionID > kMaxVersionID) {
        return 1;
    }
    // The cast comes before the shift because a promoted signed int could overflow for types from
    // 0x8000 up. Type 0x1234 with version 0xABCD gives 0x1234ABCD.
    combined = static_cast<unsigned int>(devTypeID) << 16 | static_cast<unsigned int>(versionID);
    return 0;
}

int ZEMAPI::SplitDevType(const unsigned int& combined, unsigned short& devTypeID, int& versionID) {
    devTypeID = static_cast<unsigned short>(combined >> 16);
    versionID = static_cast<int>(combined & 0xFFFFU);
    return 0;
}

std::map<int, std::map<std::string, std::string>> ZEMAPI::GetMapKeyID() {
    std::map<int, std::map<std::string, std::string>> maps;
    const auto setting = NORVSetting::Setting::instance()->Find(kKeyIdSetting);
    if (!setting) {
        return maps;
    }
    if (!setting->is_object()) {
        Log().Error(std::string("ZEMAPI: setting ") + kKeyIdSetting + " is not an object", "");
        return maps;
    }
    for (const auto& [name, value] : setting->items()) {
        int ne_type = 0;
        std::map<std::string, std::string> keys;
        if (!ParseNeType(name, ne_type) || !ParseKeyMap(value, keys)) {
            Log().Error(std::string("ZEMAPI: skipped key-id entry \"") + name + "\" of " +
                            kKeyIdSetting + ": needs a decimal NE type and an object of texts",
                        "");
            continue;
        }
        // Names such as "7" and "07" parse to the same number; the one iterated later replaces the
        // earlier map.
        maps[ne_type] = std::move(keys);
    }
    return maps;
}
