/*
 * Checks the string helpers, mostly by running tables of inputs against expected outputs. Output
 * arguments start with a marker such as "untouched" or "stale", which shows whether a call
 * replaced the old content or left it alone. The tests need neither a database nor any settings.
 */
#include "zem/zem_utility.h"

#include <gtest/gtest.h>

#include <list>
#include <string>

namespace {

TEST(FiltSqlTest, BothModes) {
    struct Case {
        std::string value;
        const char* normal;
        const char* like;
    };
    // The last row mixes all the special characters: normal mode changes just the quote, while
    // LIKE mode also brackets the three wildcards.
    const Case cases[] = {
        {"", "", ""},
        {"plain", "plain", "plain"},
        {"it's", "it''s", "it''s"},
        {"''", "''''", "''''"},
        {"100%", "100%", "100[%]"},
        {"a_b", "a_b", "a[_]b"},
        {"a\\b", "a\\b", "a\\b"},  // no escape character: a backslash is itself
        {"[x]", "[x]", "[[]x]"},
        {"%_'\\[", "%_''\\[", "[%][_]''\\[[]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZEMUtility::FiltSql(c.value, ZEMUtility::ESC_NORMAL), c.normal) << c.value;
        EXPECT_EQ(ZEMUtility::FiltSql(c.value, ZEMUtility::ESC_LIKE), c.like) << c.value;
    }
    EXPECT_EQ(ZEMUtility::getEscapeString(), "");
}

TEST(ResetStringTest, OverwritesTheBufferAndEmpties) {
    // 64 and 40 characters are too long for the in-place buffer of the common standard libraries,
    // so these two own heap memory. The other two cover a short and an empty string.
    std::string secrets[4] = {std::string(64, 's'), std::string(40, 't'), "short", ""};
    // The addresses are taken before the reset so that the old bytes can be looked at afterwards.
    const char* buffers[2] = {secrets[0].data(), secrets[1].data()};
    ZEMUtility::ResetString(secrets[0], secrets[1], secrets[2], secrets[3]);
    for (const std::string& s : secrets) {
        EXPECT_TRUE(s.empty());
    }
    // clear() keeps the allocation: the old bytes must be gone from it.
    ASSERT_EQ(secrets[0].data(), buffers[0]);
    // clear() by itself would write a terminator at position 0; the other 63 zeros can come only
    // from the overwrite.
    EXPECT_EQ(std::string(buffers[0], 64), std::string(64, '\0'));
    EXPECT_EQ(std::string(buffers[1], 40), std::string(40, '\0'));

    std::string one = "pw";
    std::string two = "user";
    ZEMUtility::ResetString(one, two);
    EXPECT_TRUE(one.empty() && two.empty());
    ZEMUtility::ResetString(one);
    EXPECT_TRUE(one.empty());
}

TEST(HexTest, DigitsAndPrintable) {
    const std::string digits = "0123456789abcdefABCDEF";
    // The last six values repeat 10 to 15 for the capital letters.
    const int values[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                          11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15};
    for (size_t i = 0; i < digits.size(); ++i) {
        EXPECT_EQ(ZEMUtility::HexCharToIntValue(digits[i]), values[i]) << digits[i];
    }
    // The explicit length of 9 keeps the final NUL in the string. The characters / : @ ` g G are
    // the direct neighbours of the three digit ranges, where a wrong bound would show.
    for (const char c : std::string("gG/:@`x \0", 9)) {
        EXPECT_EQ(ZEMUtility::HexCharToIntValue(c), -1) << static_cast<int>(c);
    }
    EXPECT_TRUE(ZEMUtility::IsPrintable(""));
    // Blank and tilde are the two ends of the accepted range, 0x20 and 0x7e.
    EXPECT_TRUE(ZEMUtility::IsPrintable(" ~azAZ09"));
    EXPECT_FALSE(ZEMUtility::IsPrintable("tab\t"));
    EXPECT_FALSE(ZEMUtility::IsPrintable("\x7f"));
    EXPECT_FALSE(ZEMUtility::IsPrintable("caf\xc3\xa9"));
}

TEST(HexTest, DecodeTableAndErrors) {
    struct Case {
        const char* hex;
        int rc;
        std::string bytes;
    };
    // "abc" fails on its odd length and "zz" and "0g" on a bad digit. "4A 4" has four characters,
    // so it passes the length check, decodes one byte and then fails on the blank.
    const Case cases[] = {
        {"", 0, ""},      {"4A4b", 0, "JK"}, {"00ff", 0, std::string("\0\xff", 2)},
        {"abc", -1, ""},  {"zz", -1, ""},    {"0g", -1, ""},
        {"4A 4", -1, ""},
    };
    for (const Case& c : cases) {
        std::string out = "untouched";
        EXPECT_EQ(ZEMUtility::ConvertHexStringToString(c.hex, out), c.rc) << c.hex;
        // A failure in the second pair must not leave the first decoded byte in the output.
        EXPECT_EQ(out, c.rc == 0 ? c.bytes : "untouched") << c.hex;
    }
}

TEST(HexTest, EveryByteRoundTrips) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    std::string hex = "old";
    ASSERT_EQ(ZEMUtility::ConvertStringToHexString(all, hex), 0);
    ASSERT_EQ(hex.size(), 512u);
    EXPECT_EQ(hex.substr(0, 6), "000102");
    // 506 is 512 - 6, the start of the last three bytes.
    EXPECT_EQ(hex.substr(506), "fdfeff");
    std::string back;
    ASSERT_EQ(ZEMUtility::ConvertHexStringToString(hex, back), 0);
    EXPECT_EQ(back, all);
}

TEST(CvtString2ListTest, PiecesBetweenSeparators) {
    struct Case {
        const char* text;
        const char* sep;
        std::list<std::string> pieces;
    };
    // Empty pieces are dropped at the start, in the middle and at the end, but blanks around a
    // piece are kept. A single colon does not split when the separator is two colons.
    const Case cases[] = {
        {"a,b,,c", ",", {"a", "b", "c"}},
        {",a,", ",", {"a"}},
        {",,", ",", {}},
        {"", ",", {}},
        {"a::b::", "::", {"a", "b"}},
        {"a:b", "::", {"a:b"}},
        {"abc", "", {"abc"}},
        {"", "", {}},
        {" a , b ", ",", {" a ", " b "}},
    };
    for (const Case& c : cases) {
        // The old entry must be gone even in the rows that expect no pieces.
        std::list<std::string> out = {"stale"};
        EXPECT_EQ(ZEMUtility::Instance()->CvtString2List(c.text, out, c.sep),
                  static_cast<int>(c.pieces.size()));
        EXPECT_EQ(out, c.pieces) << "'" << c.text << "' by '" << c.sep << "'";
    }
}

}  // namespace
