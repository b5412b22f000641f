// The log destination is chosen at the first line of a process, so this
// program configures it before anything is logged.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "log/debug_kit.h"
#include "log/norv_output.h"
#include "settings/scoped_config.h"

namespace {

TEST(LogFileTest, LinesGoToTheConfiguredFileWithTheirModule) {
    commdb_test::TempDir dir;
    const std::string log_path = dir.File("commdb.log");
    commdb_test::ScopedConfig config(
        nlohmann::json{{"norv", {{"commdb", {{"log", {{"file", log_path}}}}}}}});

    exam::CDebugKit kit("CommDB", "CommonDB", "");
    kit.RunLog(1, "getDBServerInfoByDBName failed! dbName=(%s).", "zemdb");
    NorvOutputString("COskCommDBInternal::Instance: After new.", 1, 1);

    std::ifstream in(log_path);
    ASSERT_TRUE(in.good());
    std::stringstream content;
    content << in.rdbuf();
    const std::string text = content.str();
    EXPECT_NE(text.find("[error] [CommDB] getDBServerInfoByDBName failed! dbName=(zemdb)."),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("[info] [NorvOutput] COskCommDBInternal::Instance: After new."),
              std::string::npos)
        << text;
}

TEST(LogFileDeathTest, UnopenableFileFallsBackToStderr) {
    // A fresh process: its log destination is not chosen yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            {  // destroyed before exit, which would skip them
                commdb_test::TempDir dir;
                const std::string not_a_dir = dir.Write("plain", "");
                commdb_test::ScopedConfig config(nlohmann::json{
                    {"norv", {{"commdb", {{"log", {{"file", not_a_dir + "/commdb.log"}}}}}}}});
                exam::CDebugKit("CommDB", "CommonDB", "").RunLog("fallback line", 3, "");
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "cannot open log file .*plain/commdb.log(.|\n)*fallback line");
}

}  // namespace
