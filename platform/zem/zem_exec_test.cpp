/*
 * Runs real shell commands through ZEMGetExecResult and checks the lines and the result it gives.
 * The cases separate a command that ran, even if it failed or was killed, from one that could not
 * be started. Most lists start with a stale entry, to show that old content is dropped in both
 * outcomes.
 */
#include <gtest/gtest.h>

#include <list>
#include <string>

#include "zem/zem_utility.h"

namespace {

using Lines = std::list<std::string>;

TEST(ZEMGetExecResult, GivesTheOutputLines) {
    Lines lines = {"stale"};
    // The empty middle line is kept, and "last" is returned although no line end follows it.
    ASSERT_TRUE(ZEMUtility::ZEMGetExecResult("printf 'a: 1\\n\\nlast'", "r", lines));
    EXPECT_EQ(lines, (Lines{"a: 1", "", "last"}));

    // Long enough to make the line buffer grow; the line must come back in one piece.
    const std::string long_line(5000, 'z');
    ASSERT_TRUE(
        ZEMUtility::ZEMGetExecResult(("printf '" + long_line + "\\n'").c_str(), "r", lines));
    EXPECT_EQ(lines, Lines{long_line});

    ASSERT_TRUE(ZEMUtility::ZEMGetExecResult("true", "r", lines));
    EXPECT_TRUE(lines.empty());
}

// A command that ran and failed still ran: its status is not the runner's
// failure, and what it printed comes back.
TEST(ZEMGetExecResult, ACommandThatRanAndFailedGivesItsLines) {
    struct Case {
        const char* command;
        Lines lines;
    };
    // In the last case the shell kills itself, so there is no exit status to compare with 126 or
    // 127, and the line already printed is kept.
    const Case cases[] = {
        {"echo partial; exit 3", {"partial"}},
        {"false", {}},
        {"echo one; echo two; exit 1", {"one", "two"}},
        {"echo before; kill -9 $$", {"before"}},
    };
    for (const Case& c : cases) {
        Lines lines = {"stale"};
        EXPECT_TRUE(ZEMUtility::ZEMGetExecResult(c.command, "r", lines)) << c.command;
        EXPECT_EQ(lines, c.lines) << c.command;
    }
}

TEST(ZEMGetExecResult, FailsWhenTheCommandCannotBeRun) {
    struct Case {
        const char* command;
        const char* mode;
    };
    // The first three are refused before a shell starts. The two nonexistent commands end with the
    // shell's 127 and /dev/null with 126.
    const Case cases[] = {
        {nullptr, "r"},
        {"echo x", nullptr},
        {"echo x", "w"},
        {"/nonexistent/command", "r"},
        {"nonexistent-command-of-commdb-tests", "r"},
        {"/dev/null", "r"},  // not executable
    };
    for (const Case& c : cases) {
        Lines lines = {"stale"};
        EXPECT_FALSE(ZEMUtility::ZEMGetExecResult(c.command, c.mode, lines))
            << (c.command ? c.command : "null");
        EXPECT_TRUE(lines.empty());
    }
}

}  // namespace
