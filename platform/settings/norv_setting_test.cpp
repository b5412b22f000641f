/*
 * Checks lookups in the process-wide settings object: text, integers, whole subtrees, the embedded
 * default and unusable files. Each test sets up a ScopedConfig before its lookups and keeps it
 * alive while they run, because all of them share the one Setting. Failed lookups are also checked
 * for leaving the caller's variable alone.
 */
#include "settings/norv_setting.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <string>

#include "settings/scoped_config.h"

namespace {

using commdb_test::ScopedConfig;
using NORVSetting::Setting;

// Put in the output before a lookup, so that a write by a failing one shows.
constexpr const char* kUntouched = "untouched";

// Two keys contain characters that a JSON pointer must escape, and "huge" is 2^32, which fits an
// int64 but not an int. The "list" value stays an array because its elements are plain strings,
// not pairs.
const nlohmann::json kDocument = {
    {"norv",
     {{"tm", {{"databaseparam", {{"tm_dbase", {{"dbname", "topo_a"}}}}}}},
      {"pool", {{"size", 8}, {"negative", -3}, {"huge", 4294967296LL}, {"ratio", 0.5}}},
      {"odd/key", "slash"},
      {"tilde~key", "tilde"},
      {"list", {"first", "second"}}}}};

struct TextCase {
    const char* key;
    int rc;
    const char* value;  // expected value when found
};

class SettingFileTest : public ::testing::TestWithParam<TextCase> {
  protected:
    // The fixture is built anew for each parameter, so the document is set up before the test body
    // runs.
    ScopedConfig config_{kDocument};
};

TEST_P(SettingFileTest, TextLookup) {
    const TextCase& c = GetParam();
    std::string value = kUntouched;
    EXPECT_EQ(Setting::instance()->getParamValue(c.key, value), c.rc);
    // A failing row has a null value, so the comparison must pick the sentinel there.
    EXPECT_EQ(value, c.rc == NORVSetting::kSettingFound ? c.value : kUntouched);
}

// In a pointer ~1 stands for a slash and ~0 for a tilde, so "/norv/odd~1key" reads the key
// "odd/key". Array indexes start at 0: 1 is the last of the two elements and 2 is past the end. A
// key without its leading slash is missing, not an error of its own.
INSTANTIATE_TEST_SUITE_P(
    Keys, SettingFileTest,
    ::testing::Values(TextCase{"/norv/tm/databaseparam/tm_dbase/dbname", 0, "topo_a"},
                      TextCase{"/norv/pool/size", 0, "8"},  // integers read as text too
                      TextCase{"/norv/odd~1key", 0, "slash"},
                      TextCase{"/norv/tilde~0key", 0, "tilde"},
                      TextCase{"/norv/list/1", 0, "second"},
                      TextCase{"/norv/list/2", NORVSetting::kSettingMissing, nullptr},
                      TextCase{"/norv/list/x", NORVSetting::kSettingMissing, nullptr},
                      TextCase{"/norv/zem/databaseparam/zem_dbase/dbname",
                               NORVSetting::kSettingMissing, nullptr},
                      TextCase{"norv/pool/size", NORVSetting::kSettingMissing, nullptr},
                      TextCase{"/norv/pool", NORVSetting::kSettingWrongType, nullptr},
                      TextCase{"/norv/pool/ratio", NORVSetting::kSettingWrongType, nullptr}));

TEST(SettingIntTest, RangeAndType) {
    ScopedConfig config(kDocument);
    struct IntCase {
        const char* key;
        int rc;
        int value;
    };
    // The value column counts only in rows whose rc is 0. Cut down to 32 bits, "huge" would read
    // as 0, so the range check is what makes it fail.
    const IntCase cases[] = {
        {"/norv/pool/size", 0, 8},
        {"/norv/pool/negative", 0, -3},
        {"/norv/pool/huge", NORVSetting::kSettingWrongType, 0},
        {"/norv/pool/ratio", NORVSetting::kSettingWrongType, 0},
        {"/norv/tm/databaseparam/tm_dbase/dbname", NORVSetting::kSettingWrongType, 0},
        {"/norv/pool/none", NORVSetting::kSettingMissing, 0},
    };
    for (const IntCase& c : cases) {
        // Differs from both values the table expects, so an unwanted write or a missing one is
        // noticed.
        int value = 12345;
        EXPECT_EQ(Setting::instance()->getParamValue(c.key, value), c.rc) << c.key;
        EXPECT_EQ(value, c.rc == 0 ? c.value : 12345) << c.key;
    }
}

TEST(SettingFindTest, CopiesObjectsAndFollowsReload) {
    auto config = std::make_unique<ScopedConfig>(kDocument);
    const auto pool = Setting::instance()->Find("/norv/pool");
    ASSERT_TRUE(pool.has_value());
    EXPECT_EQ(pool->at("size"), 8);
    EXPECT_FALSE(Setting::instance()->Find("/norv/none").has_value());

    // The unique_ptr lets the first configuration end here, before the second begins, rather than
    // at the end of the test.
    config.reset();
    ScopedConfig other(nlohmann::json{{"norv", {{"pool", {{"size", 2}}}}}});
    EXPECT_EQ(Setting::instance()->Find("/norv/pool")->at("size"), 2);
    EXPECT_EQ(pool->at("size"), 8);  // the earlier copy does not change
}

TEST(SettingDefaultTest, EmbeddedDefaultWithoutConfigVariable) {
    const char* home = getenv("COMMDB_HOME");
    // Copied because setenv may invalidate the pointer from getenv; afterwards home serves only to
    // tell whether the variable was set.
    const std::string saved_home = home != nullptr ? home : "";
    // Must come before the embedded document is built, since the directory is stored in it at that
    // moment.
    setenv("COMMDB_HOME", "/srv/commdb-data", 1);
    {
        auto config = ScopedConfig::Embedded();
        std::string tm;
        std::string zem;
        EXPECT_EQ(Setting::instance()->getParamValue("/norv/tm/databaseparam/tm_dbase/dbname", tm),
                  0);
        EXPECT_EQ(
            Setting::instance()->getParamValue("/norv/zem/databaseparam/zem_dbase/dbname", zem), 0);
        EXPECT_EQ(tm, "topodb");
        EXPECT_EQ(zem, "zemdb");
        const auto server = Setting::instance()->Find("/norv/common/dbserver/zemdb");
        ASSERT_TRUE(server.has_value());
        EXPECT_EQ(server->at("lib"), "sqlite");
        EXPECT_EQ(server->at("serviceName"), "/srv/commdb-data");
        EXPECT_EQ(server->at("dbInfo"), "zemdb");
        EXPECT_TRUE(Setting::instance()->IsLoaded());
    }
    // No reload is needed for this half: DefaultDataDirectory reads the environment at each call.
    unsetenv("COMMDB_HOME");
    const char* user_home = getenv("HOME");
    EXPECT_EQ(Setting::DefaultDataDirectory(),
              std::string(user_home != nullptr ? user_home : ".") + "/.local/share/commdb");
    // If the variable was unset at the start, the unsetenv above has already restored that state.
    if (home != nullptr) {
        setenv("COMMDB_HOME", saved_home.c_str(), 1);
    }
}

// A configuration that cannot be used makes every lookup fail, with one line.
TEST(SettingBrokenTest, UnreadableOrUnparsableFile) {
    struct BrokenCase {
        const char* name;
        bool missing;
        const char* text;
        const char* reason;
    };
    const BrokenCase cases[] = {
        {"missing", true, "", "cannot read"},
        {"truncated", false, "{\"norv\": {", "cannot parse"},
        {"empty", false, "", "cannot parse"},
    };
    for (const BrokenCase& c : cases) {
        ::testing::internal::CaptureStderr();
        // The load happens in this expression, so stderr has to be captured before it and
        // collected after it.
        auto config = c.missing ? ScopedConfig::MissingFile() : ScopedConfig::FromText(c.text);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.reason), std::string::npos) << c.name << ": " << err;
        EXPECT_NE(err.find(config.path()), std::string::npos) << c.name;
        // One newline means one line of output for the whole load, parser message included.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.name;

        std::string text = kUntouched;
        int number = 7;
        EXPECT_EQ(
            Setting::instance()->getParamValue("/norv/tm/databaseparam/tm_dbase/dbname", text),
            NORVSetting::kSettingUnavailable);
        EXPECT_EQ(Setting::instance()->getParamValue("/norv/pool/size", number),
                  NORVSetting::kSettingUnavailable);
        // The empty key would find the whole document if there were one, so getting nothing shows
        // that none is held.
        EXPECT_FALSE(Setting::instance()->Find("").has_value());
        EXPECT_FALSE(Setting::instance()->IsLoaded());
        EXPECT_EQ(text, kUntouched);
        EXPECT_EQ(number, 7);
    }
}

}  // namespace
