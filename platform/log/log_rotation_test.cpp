// The log file's size bound, its mode and the stderr default. The destination
// is chosen at the first line of a process, so each case writes in a forked
// child of a parent that never logs, and the parent looks at the files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "log/debug_kit.h"
#include "log/norv_output.h"
#include "settings/scoped_config.h"

namespace {

namespace fs = std::filesystem;

nlohmann::json LogConfig(const nlohmann::json& log) {
    return {{"norv", {{"commdb", {{"log", log}}}}}};
}

// Writes count numbered lines of about 80 characters in a child process.
void WriteInChild(int count, mode_t umask_value) {
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            umask(umask_value);
            exam::CDebugKit kit("CommDB", "CommonDB", "");
            for (int i = 0; i < count; ++i) {
                kit.RunLog(3, "line %04d %s", i, std::string(60, 'x').c_str());
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 07777;
}

std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(LogRotationTest, RotatesAtTheConfiguredSizeAndKeepsTheConfiguredNumberOfFiles) {
    commdb_test::TempDir dir;
    commdb_test::ScopedConfig config(
        LogConfig({{"file", dir.File("commdb.log")}, {"maxbytes", 1000}, {"files", 3}}));
    WriteInChild(200, 022);

    // The current file and two rotated ones; the oldest lines are gone.
    for (const char* name : {"commdb.log", "commdb.1.log", "commdb.2.log"}) {
        const std::string path = dir.File(name);
        ASSERT_TRUE(fs::exists(path)) << name;
        EXPECT_GT(fs::file_size(path), 0u) << name;
        EXPECT_LE(fs::file_size(path), 1000u) << name;
        EXPECT_EQ(ModeOf(path), 0600u) << name;
    }
    EXPECT_FALSE(fs::exists(dir.File("commdb.3.log")));
    EXPECT_NE(Read(dir.File("commdb.log")).find("line 0199"), std::string::npos);
    EXPECT_EQ(Read(dir.File("commdb.2.log")).find("line 0000"), std::string::npos);
}

TEST(LogRotationTest, OneFileKeptStartsItAfreshAtTheSize) {
    commdb_test::TempDir dir;
    commdb_test::ScopedConfig config(
        LogConfig({{"file", dir.File("commdb.log")}, {"maxbytes", 1000}, {"files", 1}}));
    WriteInChild(100, 022);
    EXPECT_LE(fs::file_size(dir.File("commdb.log")), 1000u);
    EXPECT_FALSE(fs::exists(dir.File("commdb.1.log")));
    EXPECT_NE(Read(dir.File("commdb.log")).find("line 0099"), std::string::npos);
}

TEST(LogRotationTest, FileIsOwnerOnlyUnlessTheModeSettingSaysOtherwise) {
    struct Case {
        const char* what;
        nlohmann::json mode;  // null: not set
        bool exists_before;   // as 0644, from an earlier version
        mode_t expected;
    };
    const Case cases[] = {
        {"new file", nullptr, false, 0600},
        {"old world-readable file", nullptr, true, 0600},
        {"configured mode", "0640", false, 0640},
        {"not an octal mode", "rw-r-----", false, 0600},
    };
    for (const Case& c : cases) {
        commdb_test::TempDir dir;
        const std::string path = dir.File("logs/commdb.log");
        nlohmann::json log = {{"file", path}};
        if (!c.mode.is_null()) {
            log["mode"] = c.mode;
        }
        if (c.exists_before) {
            fs::create_directories(dir.File("logs"));
            std::ofstream(path) << "old line\n";
            fs::permissions(path, fs::perms(0644));
        }
        commdb_test::ScopedConfig config(LogConfig(log));
        // umask 0: a file made by fopen alone would be 0666.
        WriteInChild(3, 0);
        EXPECT_EQ(ModeOf(path), c.expected) << c.what;
        EXPECT_NE(Read(path).find("line 0002"), std::string::npos) << c.what;
    }
}

TEST(LogRotationTest, WithoutAFileLinesGoToStderr) {
    commdb_test::TempDir dir;
    commdb_test::ScopedConfig config(
        nlohmann::json{{"norv", {{"tm", {{"databaseparam", nlohmann::json::object()}}}}}});
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            exam::CDebugKit("CommDB", "CommonDB", "").RunLog("to stderr", 1, "");
            NorvOutputString("ERROR:InitCommonDB failed! m_poDBConnMgr is NULL!", 1, 1);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "\\[error\\] \\[CommDB\\] to stderr(.|\n)*\\[error\\] \\[NorvOutput\\] ERROR:InitCommonDB");
}

}  // namespace
