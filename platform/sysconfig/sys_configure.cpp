/*
 * Looks up one database's entry in the settings and flattens it into a map of texts. The checks
 * run in a fixed order: entry present, an object, no clear password, lib, the text keys, then the
 * password source. Values gather in a local map that reaches the caller only in the final swap, so
 * a refusal at any step leaves the caller's map alone. Refusals log the database, key, file or
 * variable concerned, but not the password's value.
 */
#include "sysconfig/sys_configure.h"

#include <cstdlib>

#include "log/debug_kit.h"
#include "settings/norv_setting.h"
#include "sysconfig/owner_only_file.h"

namespace NORVcommon {

namespace {

constexpr const char* kServerRoot = "/norv/common/dbserver/";
const char* const kTextKeys[] = {"serviceName", "dbInfo", "user", "type"};

// Built on first use; the language makes the initialisation of a local static thread-safe, which
// matters because lookups may run on several threads.
exam::CDebugKit& Log() {
    static exam::CDebugKit kit("SysConfigure", "sysconfig", "");
    return kit;
}

void Refuse(const std::string& text) {
    Log().Error(text, "");
}

// One JSON pointer token: '~' and '/' are escaped so that any name stays one token.
std::string PointerToken(const std::string& name) {
    // Going through the name once keeps the '~' of an added escape from being escaped again:
    // "a/b~c" becomes "a~1b~0c".
    std::string token;
    for (const char c : name) {
        if (c == '~') {
            token += "~0";
        } else if (c == '/') {
            token += "~1";
        } else {
            token += c;
        }
    }
    return token;
}

// Reads the password file into password (less one trailing newline). Never
// logs the content.
bool ReadPasswordFile(const std::string& db_name, const std::string& path, std::string& password) {
    std::string why;
    if (!ReadOwnerOnlyFile(path, password, why)) {
        Refuse("password file " + path + " of " + db_name + " refused: " + why);
        return false;
    }
    // Only the last newline goes, so a password that itself ends in one can be stored by adding a
    // second. A carriage return stays: "x\r\n" gives "x\r".
    if (!password.empty() && password.back() == '\n') {
        password.pop_back();
    }
    return true;
}

}  // namespace

int SysConfigure::getDBServerInfoByDBName(const std::string& dbName,
                                          std::map<std::string, std::string>& info) {
    const auto entry =
        NORVSetting::Setting::instance()->Find(std::string(kServerRoot) + PointerToken(dbName));
    if (!entry) {
        Refuse("no database server configured for " + dbName);
        return kServerInfoMissing;
    }
    if (!entry->is_object()) {
        Refuse("the server entry of " + dbName + " is not an object");
        return kServerInfoInvalid;
    }
    // The key's presence is enough for a refusal, whatever its value, and it is tested before the
    // other keys.
    if (entry->contains("password")) {
        Refuse("the server entry of " + dbName +
               " holds a password in clear; use passwordFile or passwordEnv");
        return kServerInfoNoPassword;
    }

    std::map<std::string, std::string> result;
    const auto lib = entry->find("lib");
    // Compared as std::string: json's comparison with a C string is noexcept
    // and builds a json value, so a failed allocation there would terminate.
    const std::string* lib_name =
        lib == entry->end() ? nullptr : lib->get_ptr<const std::string*>();
    // get_ptr gives null for a value that is not a text, so an absent lib and a numeric one are
    // refused alike.
    if (lib_name == nullptr || (*lib_name != "sqlite" && *lib_name != "postgresql")) {
        Refuse("the server entry of " + dbName + " needs \"lib\": \"sqlite\" or \"postgresql\"");
        return kServerInfoInvalid;
    }
    result["lib"] = lib->get<std::string>();
    for (const char* key : kTextKeys) {
        const auto value = entry->find(key);
        if (value == entry->end()) {
            result[key] = "";
        } else if (value->is_string()) {
            result[key] = value->get<std::string>();
        } else {
            Refuse("\"" + std::string(key) + "\" of " + dbName + " is not a text");
            return kServerInfoInvalid;
        }
    }

    const auto file = entry->find("passwordFile");
    const auto env = entry->find("passwordEnv");
    // Presence alone counts here; the values are not looked at until one source is settled.
    if (file != entry->end() && env != entry->end()) {
        Refuse("the server entry of " + dbName + " names both passwordFile and passwordEnv");
        return kServerInfoInvalid;
    }
    // The password is written straight into its final place: no copies to wipe.
    std::string& password = result["password"];
    // The operator[] above has already created an empty "password", which stays as the result when
    // neither source is named.
    if (file != entry->end()) {
        // is_string must come first, because get_ref throws on a value of another type.
        if (!file->is_string() || file->get_ref<const std::string&>().empty()) {
            Refuse("\"passwordFile\" of " + dbName + " is not a file name");
            return kServerInfoInvalid;
        }
        if (!ReadPasswordFile(dbName, file->get<std::string>(), password)) {
            return kServerInfoNoPassword;
        }
    } else if (env != entry->end()) {
        if (!env->is_string() || env->get_ref<const std::string&>().empty()) {
            Refuse("\"passwordEnv\" of " + dbName + " is not a variable name");
            return kServerInfoInvalid;
        }
        const std::string& name = env->get_ref<const std::string&>();
        const char* value = std::getenv(name.c_str());
        // An unset variable is refused, while one set to an empty text gives the empty password.
        if (value == nullptr) {
            Refuse("the password variable " + name + " of " + dbName + " is not set");
            return kServerInfoNoPassword;
        }
        password.assign(value);
    }
    // The swap drops the caller's old keys and exchanges the maps' contents without copying the
    // password.
    info.swap(result);
    return kServerInfoFound;
}

}  // namespace NORVcommon
