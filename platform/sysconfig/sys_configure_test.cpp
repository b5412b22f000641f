/*
 * Runs the server lookup against real settings: Lookup wraps a server entry in a whole document,
 * installs it with a ScopedConfig and queries it while that object lives. Results are compared
 * mostly as whole maps, so an extra or lacking key fails as well. Refusal cases start from
 * kUntouched and expect it back unchanged. The fixture holds a log capture during each test, and
 * TearDown searches its lines for the marker password.
 */
#include "sysconfig/sys_configure.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <map>
#include <string>

#include "log/log_capture.h"
#include "settings/scoped_config.h"

namespace {

using commdb_test::ScopedConfig;
using commdb_test::TempDir;
using Info = std::map<std::string, std::string>;

constexpr const char* kMarker = "Marker-Pw-5f3e";
// Holds a key the lookup does not produce, so a map that was emptied or partly filled differs from
// it.
const Info kUntouched{{"untouched", "yes"}};

// A valid entry without a password source; extra adds keys or replaces them, so a "lib" in it
// overrides "postgresql".
nlohmann::json Server(nlohmann::json extra) {
    nlohmann::json server = {{"lib", "postgresql"},
                             {"serviceName", "/run/pg"},
                             {"dbInfo", "zemdb"},
                             {"user", "zem"},
                             {"type", "pg15"}};
    // Server({}) passes a null json, and update throws when given anything but an object.
    if (!extra.is_null()) {
        server.update(extra);
    }
    return server;
}

// nlohmann reads a list of key and value pairs as an object, so each brace level adds one step of
// /norv/common/dbserver/zemdb.
nlohmann::json Document(const nlohmann::json& server) {
    return {{"norv", {{"common", {{"dbserver", {{"zemdb", server}}}}}}}};
}

// Every test runs under a capture; none may ever log the marker password.
class SysConfigureTest : public ::testing::Test {
  protected:
    void TearDown() override {
        for (const std::string& line : capture_.Lines()) {
            EXPECT_EQ(line.find(kMarker), std::string::npos) << line;
        }
    }

    // Document files the entry under "zemdb", so asking for another name tests a missing entry.
    int Lookup(const nlohmann::json& server, Info& info, const std::string& name = "zemdb") {
        // Must stay alive during the query: its destructor puts the previous configuration back
        // when Lookup returns.
        ScopedConfig config(Document(server));
        return NORVcommon::SysConfigure().getDBServerInfoByDBName(name, info);
    }

    // A password file holding the marker, with the given mode.
    std::string PasswordFile(const std::string& content, mode_t mode) {
        // The counter gives each file a fresh name; rewriting one left at mode 0400 would fail for
        // a user other than root.
        const std::string path = files_.Write("pw-" + std::to_string(counter_++), content);
        // chmod sets the exact mode, whereas a mode given at creation is cut by the umask.
        EXPECT_EQ(chmod(path.c_str(), mode), 0);
        return path;
    }

    TempDir files_;
    int counter_ = 0;
    commdb_log::LogCapture capture_;
};

TEST_F(SysConfigureTest, PasswordFileOfTheOwnerOnly) {
    struct Case {
        const char* content;
        mode_t mode;
        const char* password;
    };
    // Owner-only modes pass with or without the write bit, and an empty file is a valid, empty
    // password.
    const Case cases[] = {
        {"Marker-Pw-5f3e\n", 0600, kMarker},
        {"Marker-Pw-5f3e", 0400, kMarker},
        {"Marker-Pw-5f3e\n\n", 0600, "Marker-Pw-5f3e\n"},  // only one newline goes
        {"", 0600, ""},
    };
    for (const Case& c : cases) {
        Info info = kUntouched;
        ASSERT_EQ(Lookup(Server({{"passwordFile", PasswordFile(c.content, c.mode)}}), info), 0);
        // The "untouched" key must be gone: success replaces the map rather than merging into it.
        const Info expected{{"lib", "postgresql"}, {"serviceName", "/run/pg"},
                            {"dbInfo", "zemdb"},   {"user", "zem"},
                            {"type", "pg15"},      {"password", c.password}};
        EXPECT_EQ(info, expected);
    }
}

TEST_F(SysConfigureTest, PasswordFileRefusals) {
    const std::string fifo = files_.File("fifo");
    // Nothing writes to this FIFO, so a blocking open for reading would hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        const char* reason;
    };
    // 0640 sets only a group bit and 0604 only an other bit, so each half of the permission mask
    // is tested by itself.
    const Case cases[] = {
        {PasswordFile(kMarker, 0640), "group or other permission bits"},
        {PasswordFile(kMarker, 0604), "group or other permission bits"},
        {PasswordFile(kMarker, 0660), "group or other permission bits"},
        {files_.File("absent"), "No such file"},
        {files_.path(), "not a regular file"},
        {fifo, "not a regular file"},
    };
    for (const Case& c : cases) {
        // Empties the capture so that the line count below covers this case's lookup alone.
        capture_.Clear();
        Info info = kUntouched;
        EXPECT_EQ(Lookup(Server({{"passwordFile", c.path}}), info),
                  NORVcommon::kServerInfoNoPassword)
            << c.path;
        EXPECT_EQ(info, kUntouched);
        // ASSERT rather than EXPECT, because front() needs at least one line.
        ASSERT_EQ(capture_.Lines().size(), 1u) << c.path;
        const std::string line = capture_.Lines().front();
        EXPECT_NE(line.find(c.path), std::string::npos) << line;
        EXPECT_NE(line.find(c.reason), std::string::npos) << line;
    }
}

TEST_F(SysConfigureTest, PasswordFileOfAnotherOwner) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "giving a file away needs root";
    }
    const std::string path = PasswordFile(kMarker, 0600);
    // Type and mode stay acceptable and root can open the file, so only the comparison of owners
    // can refuse it.
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    Info info = kUntouched;
    EXPECT_EQ(Lookup(Server({{"passwordFile", path}}), info), NORVcommon::kServerInfoNoPassword);
    EXPECT_EQ(info, kUntouched);
    EXPECT_TRUE(capture_.Contains("not owned by the effective user"));
}

TEST_F(SysConfigureTest, PasswordFromEnvironment) {
    setenv("COMMDB_TEST_DB_PASSWORD", kMarker, 1);
    Info info;
    ASSERT_EQ(Lookup(Server({{"passwordEnv", "COMMDB_TEST_DB_PASSWORD"}}), info), 0);
    EXPECT_EQ(info.at("password"), kMarker);

    // The second half expects a refusal for the unset variable, not an empty password.
    unsetenv("COMMDB_TEST_DB_PASSWORD");
    info = kUntouched;
    EXPECT_EQ(Lookup(Server({{"passwordEnv", "COMMDB_TEST_DB_PASSWORD"}}), info),
              NORVcommon::kServerInfoNoPassword);
    EXPECT_EQ(info, kUntouched);
    EXPECT_TRUE(capture_.Contains("COMMDB_TEST_DB_PASSWORD"));
}

TEST_F(SysConfigureTest, InvalidEntries) {
    struct Case {
        const char* name;
        nlohmann::json server;
        int rc;
    };
    // "no lib" is built without Server, which would supply a lib. In "two sources" neither /x nor
    // X has to exist, since the clash is refused before either is read.
    const Case cases[] = {
        {"clear password", Server({{"password", kMarker}}), NORVcommon::kServerInfoNoPassword},
        {"two sources", Server({{"passwordFile", "/x"}, {"passwordEnv", "X"}}),
         NORVcommon::kServerInfoInvalid},
        {"unknown lib", Server({{"lib", "mysql"}}), NORVcommon::kServerInfoInvalid},
        {"no lib", {{"serviceName", "s"}}, NORVcommon::kServerInfoInvalid},
        {"number user", Server({{"user", 5}}), NORVcommon::kServerInfoInvalid},
        {"empty env name", Server({{"passwordEnv", ""}}), NORVcommon::kServerInfoInvalid},
        {"not an object", "sqlite", NORVcommon::kServerInfoInvalid},
    };
    for (const Case& c : cases) {
        Info info = kUntouched;
        EXPECT_EQ(Lookup(c.server, info), c.rc) << c.name;
        EXPECT_EQ(info, kUntouched) << c.name;
    }
    Info info = kUntouched;
    // The entry itself is valid here, so the result comes from the name alone.
    EXPECT_EQ(Lookup(Server({}), info, "topodb"), NORVcommon::kServerInfoMissing);
    EXPECT_EQ(info, kUntouched);
}

TEST_F(SysConfigureTest, NamesAreOneKey) {
    // Unescaped, the name would split at '/' into two steps, and "~c" is no valid JSON pointer
    // escape. With lib as its only key, the entry also shows the other texts defaulting to "".
    ScopedConfig config(
        nlohmann::json{{"norv", {{"common", {{"dbserver", {{"a/b~c", {{"lib", "sqlite"}}}}}}}}}});
    Info info;
    ASSERT_EQ(NORVcommon::SysConfigure().getDBServerInfoByDBName("a/b~c", info), 0);
    const Info expected{{"lib", "sqlite"}, {"serviceName", ""}, {"dbInfo", ""},
                        {"user", ""},      {"type", ""},        {"password", ""}};
    EXPECT_EQ(info, expected);
}

TEST_F(SysConfigureTest, EmbeddedDefaultIsSqliteInTheDataDirectory) {
    // Kept in a variable because a discarded temporary would restore the previous configuration
    // before the lookup.
    auto config = ScopedConfig::Embedded();
    Info info;
    ASSERT_EQ(NORVcommon::SysConfigure().getDBServerInfoByDBName("zemdb", info), 0);
    const Info expected{
        {"lib", "sqlite"},   {"serviceName", NORVSetting::Setting::DefaultDataDirectory()},
        {"dbInfo", "zemdb"}, {"user", ""},
        {"type", ""},        {"password", ""}};
    EXPECT_EQ(info, expected);
}

TEST_F(SysConfigureTest, BrokenSettingsGiveNoServer) {
    // An unclosed object cannot be parsed, and the lookup then answers as it does for an absent
    // entry.
    auto config = ScopedConfig::FromText("{");
    Info info = kUntouched;
    EXPECT_EQ(NORVcommon::SysConfigure().getDBServerInfoByDBName("zemdb", info),
              NORVcommon::kServerInfoMissing);
    EXPECT_EQ(info, kUntouched);
}

}  // namespace
