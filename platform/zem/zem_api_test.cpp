/*
 * Checks the device-type packing, the tolerance of the key-id reader for malformed settings, and
 * the readiness flag. Settings are put in place by ScopedConfig objects, so the lifetime of each
 * one decides what the calls inside its block see. Log lines are captured where skipped entries
 * must be reported.
 */
#include "zem/zem_api.h"

#include <gtest/gtest.h>

#include <string>

#include "log/log_capture.h"
#include "settings/scoped_config.h"

namespace {

using commdb_test::ScopedConfig;

TEST(DevTypeTest, CombineRangeAndSplit) {
    struct Case {
        unsigned short type;
        int version;
        int rc;
        unsigned int combined;
    };
    const Case cases[] = {
        {0, 0, 0, 0},
        {1, 2, 0, 0x00010002u},
        {0x1234, 0xABCD, 0, 0x1234ABCDu},
        {65535, 65535, 0, 0xFFFFFFFFu},
        {7, -1, 1, 0},
        {7, 65536, 1, 0},
    };
    for (const Case& c : cases) {
        // A value that no successful case produces, so that a refused version can be shown to
        // leave the output untouched.
        unsigned int combined = 99;
        EXPECT_EQ(ZEMAPI::Instance()->CombineDevType(c.type, c.version, combined), c.rc)
            << c.type << "/" << c.version;
        if (c.rc != 0) {
            EXPECT_EQ(combined, 99u);
            continue;
        }
        EXPECT_EQ(combined, c.combined);
        unsigned short type = 0;
        int version = -5;
        EXPECT_EQ(ZEMAPI::Instance()->SplitDevType(combined, type, version), 0);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(version, c.version);
    }
}

TEST(KeyIdTest, MapsByNeTypeWithBadEntriesSkipped) {
    ScopedConfig config(nlohmann::json{{"norv",
                                        {{"zem",
                                          {{"keyid",
                                            {{"2", {{"ip", "1"}, {"port", "5"}}},
                                             {"7", {{"label", "30"}}},
                                             {"-3", nlohmann::json::object()},
                                             {"x", {{"a", "b"}}},
                                             {"5", "not an object"},
                                             {"9", {{"k", 1}}},
                                             {"12abc", {{"a", "b"}}}}}}}}}});
    commdb_log::LogCapture capture;
    const auto maps = ZEMAPI::Instance()->GetMapKeyID();
    const std::map<int, std::map<std::string, std::string>> expected = {
        {-3, {}}, {2, {{"ip", "1"}, {"port", "5"}}}, {7, {{"label", "30"}}}};
    // "-3" is kept although its object is empty: a negative number and an empty map are both
    // valid.
    EXPECT_EQ(maps, expected);
    // One line for each skipped entry: "x" and "12abc" fail as numbers, "5" is not an object, and
    // "9" holds a number where a text is needed.
    EXPECT_EQ(capture.Lines().size(), 4u);
    for (const char* bad : {"\"x\"", "\"5\"", "\"9\"", "\"12abc\""}) {
        EXPECT_TRUE(capture.Contains(bad)) << bad;
    }
}

TEST(KeyIdTest, AbsentOrMalformedSettingGivesNoMaps) {
    {
        ScopedConfig config(nlohmann::json::object());
        EXPECT_TRUE(ZEMAPI::Instance()->GetMapKeyID().empty());
    }
    // The list {1, 2} becomes a JSON array, which takes the branch for a setting that is present
    // but not an object.
    ScopedConfig config(nlohmann::json{{"norv", {{"zem", {{"keyid", {1, 2}}}}}}});
    EXPECT_TRUE(ZEMAPI::Instance()->GetMapKeyID().empty());
}

TEST(InitTest, FollowsTheSettingsUnlessForcedOff) {
    {
        ScopedConfig config(nlohmann::json::object());
        EXPECT_TRUE(ZEMAPI::IsInitSuccess());
        ZEMAPI::SetInitSuccessForTest(false);
        EXPECT_FALSE(ZEMAPI::IsInitSuccess());
        // The switch is global to the process, so it must be put back or later tests would see the
        // library as not ready.
        ZEMAPI::SetInitSuccessForTest(true);
        EXPECT_TRUE(ZEMAPI::IsInitSuccess());
    }
    ::testing::internal::CaptureStderr();
    // Text that does not parse leaves the settings unloaded, so readiness is false here with the
    // switch released.
    auto broken = ScopedConfig::FromText("not json");
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ZEMAPI::IsInitSuccess());
}

}  // namespace
