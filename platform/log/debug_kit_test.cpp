/*
 * Checks what a log call finally delivers by writing through CDebugKit or NorvOutputString and
 * reading the line back from a LogCapture. The fixture tests cover text, severity and module name,
 * while the last test covers the lifetime and independence of captures themselves. Tests that
 * write several lines in a loop clear the capture before each one, because the helper Only expects
 * exactly one entry.
 */
#include "log/debug_kit.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "log/log_capture.h"
#include "log/norv_output.h"

namespace {

using commdb_log::CapturedLine;
using commdb_log::LogCapture;
using commdb_log::Severity;

class DebugKitTest : public ::testing::Test {
  protected:
    // Constructed after the kit, so that the capture sees only the test's lines.
    exam::CDebugKit kit_{"CommDB", "CommonDB", ""};
    LogCapture capture_;

    // Returns the single captured line. Any other count is recorded as a failure without stopping
    // the test, and with no entries a default line is returned, because front() on an empty vector
    // is undefined.
    CapturedLine Only() {
        const auto entries = capture_.Entries();
        EXPECT_EQ(entries.size(), 1u);
        return entries.empty() ? CapturedLine{} : entries.front();
    }
};

TEST_F(DebugKitTest, EveryFormMapsToItsSeverity) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; each receives
        // the fixture's kit as its argument.
        void (*write)(exam::CDebugKit&);
        Severity severity;
        const char* text;
    };
    // Besides the three named levels, the table pins the edge cases: level 9 falls back to a note,
    // a trailing newline is kept, braces and percent signs in plain text are not expanded, and
    // "text" with extra "more" becomes "text more".
    const Case cases[] = {
        {"level 1", [](exam::CDebugKit& k) { k.RunLog("one", 1, ""); }, Severity::kError, "one"},
        {"level 2", [](exam::CDebugKit& k) { k.RunLog("two", 2, ""); }, Severity::kWarning, "two"},
        {"level 3", [](exam::CDebugKit& k) { k.RunLog("three", 3, ""); }, Severity::kInfo, "three"},
        {"level 9", [](exam::CDebugKit& k) { k.RunLog("nine", 9, ""); }, Severity::kInfo, "nine"},
        {"printf 1", [](exam::CDebugKit& k) { k.RunLog(1, "id=(%d) name=(%s).", -4, "x"); },
         Severity::kError, "id=(-4) name=(x)."},
        {"printf 2", [](exam::CDebugKit& k) { k.RunLog(2, "InitEnv:Init(%d) fail.", 10); },
         Severity::kWarning, "InitEnv:Init(10) fail."},
        {"error", [](exam::CDebugKit& k) { k.Error("AppendIntBySql() error!", ""); },
         Severity::kError, "AppendIntBySql() error!"},
        {"info", [](exam::CDebugKit& k) { k.Info("no connections\n", ""); }, Severity::kInfo,
         "no connections\n"},
        {"extra", [](exam::CDebugKit& k) { k.RunLog("text", 3, "more"); }, Severity::kInfo,
         "text more"},
        {"braces", [](exam::CDebugKit& k) { k.RunLog("{} {0} %s", 3, ""); }, Severity::kInfo,
         "{} {0} %s"},
        {"writelog",
         [](exam::CDebugKit& k) { k.WriteLog(2, "status", 3, "src/tmapi/a.cpp", 42, -7, ""); },
         Severity::kInfo, "status [src/tmapi/a.cpp:42 code -7]"},
    };
    for (const Case& c : cases) {
        capture_.Clear();
        c.write(kit_);
        const CapturedLine line = Only();
        EXPECT_EQ(line.text, c.text) << c.name;
        EXPECT_EQ(line.severity, c.severity) << c.name;
        EXPECT_EQ(line.module, "CommDB") << c.name;
    }
}

TEST_F(DebugKitTest, PrintfFormHasNoLengthLimit) {
    // Long enough to expose a fixed-size formatting buffer, which would cut the text short.
    const std::string sql(10000, 'q');
    kit_.RunLog(3, "%s", sql.c_str());
    EXPECT_EQ(Only().text, sql);
}

TEST_F(DebugKitTest, TraceLinesThatReportAFailureAreErrors) {
    // The severity comes from the text alone. "ERROR", "Error" and "error" show that case does not
    // matter, "fail" is enough by itself, and the two InitEnv lines differ only in their last word
    // yet get different severities.
    const std::pair<const char*, Severity> cases[] = {
        {"ERROR:InitCommonDB failed! m_poDBConnMgr is NULL!", Severity::kError},
        {"Error when product ResourceID for convert instance", Severity::kError},
        {"COskCommDBInternal::Instance() repeat _instance->InitEnv error.", Severity::kError},
        {"COskCommDBInternal::GetZEMDBCfgInfo: fail to get zem db info", Severity::kError},
        {"COskCommDBInternal::Instance() repeat _instance->InitEnv ok.", Severity::kInfo},
        {"COskCommDBEngine::Destroy() after.", Severity::kInfo},
    };
    for (const auto& [text, severity] : cases) {
        capture_.Clear();
        NorvOutputString(text, 1, 1);
        const CapturedLine line = Only();
        EXPECT_EQ(line.text, text);
        EXPECT_EQ(line.severity, severity) << text;
    }
}

TEST_F(DebugKitTest, TraceCarriesItsOwnModule) {
    NorvOutputString("COskCommDBInternal::Destroy() before.", 1, 1);
    // The null call must add no line, otherwise Only would find two entries here.
    NorvOutputString(nullptr, 1, 1);
    const CapturedLine line = Only();
    EXPECT_EQ(line.module, "NorvOutput");
    EXPECT_EQ(line.text, "COskCommDBInternal::Destroy() before.");
    EXPECT_EQ(capture_.Lines(), std::vector<std::string>{line.text});
}

// Two nested captures show that each keeps its own lines: "during" reaches both, clearing the
// inner one leaves the outer one's copy alone, and "after" is seen by the outer one once the inner
// is gone.
TEST(LogCaptureTest, SeesOnlyWhatIsWrittenWhileAlive) {
    exam::CDebugKit kit("Mod", "Sub", "");
    kit.RunLog("before", 3, "");
    LogCapture outer;
    {
        LogCapture inner;
        kit.RunLog("during", 3, "");
        EXPECT_EQ(inner.Lines(), std::vector<std::string>{"during"});
        inner.Clear();
        EXPECT_TRUE(inner.Lines().empty());
    }
    kit.RunLog("after", 3, "");
    EXPECT_EQ(outer.Lines(), (std::vector<std::string>{"during", "after"}));
    EXPECT_TRUE(outer.Contains("dur"));
    EXPECT_FALSE(outer.Contains("before"));

    // A copy of a kit writes under the same module.
    exam::CDebugKit copy = kit;
    // Emptied first so that entry 0 is the line written by the copy; at() throws if that line
    // never arrived.
    outer.Clear();
    copy.Error("copied", "");
    EXPECT_EQ(outer.Entries().at(0).module, "Mod");
}

}  // namespace
