/*
 * Checks the text helpers mostly with tables of inputs and expected results. The IPv6 formatter is
 * fed through the IPv6 parser, and the IPv4 pair is checked as a round trip, so a parser fault can
 * show up in a formatter test. Outputs start with recognizable old contents where a test has to
 * show that they are replaced or left alone.
 */
#include "msgutil/osk_msg_util.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(OskTrimString, RemovesOuterWhiteSpaceOnly) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"", ""},       {"   ", ""},      {" fe80::1 ", "fe80::1"}, {"\t a b \r\n", "a b"},
        {"abc", "abc"}, {"abc  ", "abc"}, {"  abc", "abc"},
    };
    for (const Case& c : cases) {
        // The trim edits in place, so the literal is copied with its NUL into a writable buffer of
        // exactly that size.
        std::vector<char> buf(c.in, c.in + std::char_traits<char>::length(c.in) + 1);
        // The result has to be the start of the buffer, not the first character kept.
        EXPECT_EQ(OskTrimString(buf.data()), buf.data());
        EXPECT_STREQ(buf.data(), c.out) << '"' << c.in << '"';
    }
    EXPECT_EQ(OskTrimString(nullptr), nullptr);
}

TEST(OskTrimStringL, RemovesLeadingWhiteSpaceOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"   ", ""}, {"\t a b \r\n", "a b \r\n"}, {"abc  ", "abc  "}, {"  abc", "abc"},
    };
    for (const auto& [in, out] : cases) {
        std::vector<char> buf(in, in + std::char_traits<char>::length(in) + 1);
        EXPECT_EQ(OskTrimStringL(buf.data()), buf.data());
        EXPECT_STREQ(buf.data(), out) << '"' << in << '"';
    }
    EXPECT_EQ(OskTrimStringL(nullptr), nullptr);
}

TEST(OskCvtIPV6Addr2Colon, WritesEightUncompressedGroups) {
    struct Case {
        const char* in;
        const char* out;
    };
    // In the last case the dotted tail becomes two groups: 192.0 is 0xc000 and 2.1 is 0x0201,
    // written "201".
    const Case cases[] = {
        {"::", "0:0:0:0:0:0:0:0"},
        {"::1", "0:0:0:0:0:0:0:1"},
        {"FE80::0A:1", "fe80:0:0:0:0:0:a:1"},
        {"2001:db8:ffff:1234:0:100:10:1", "2001:db8:ffff:1234:0:100:10:1"},
        {"::ffff:192.0.2.1", "0:0:0:0:0:ffff:c000:201"},
    };
    for (const Case& c : cases) {
        in6_addr addr{};
        ASSERT_EQ(OskCvtIPV6Colon2Addr(c.in, addr), 1) << c.in;
        std::string text;
        EXPECT_EQ(OskCvtIPV6Addr2Colon(addr, text), 1);
        EXPECT_EQ(text, c.out);
    }
}

TEST(OskCvtIPV4, RoundTripsInNetworkOrder) {
    unsigned int addr = 0;
    ASSERT_EQ(OskCvtIPV4Dot2Ul("10.1.2.3", addr), 1);
    // ntohl makes the expected value the same on hosts of either byte order: 10, 1, 2, 3 are the
    // bytes 0A 01 02 03.
    EXPECT_EQ(ntohl(addr), 0x0A010203u);
    std::string text;
    EXPECT_EQ(OskCvtIPV4Ul2Dot(addr, text), 1);
    EXPECT_EQ(text, "10.1.2.3");
}

TEST(OskCvtText, RefusesWhatIsNotOneWholeAddress) {
    // Both parsers have to refuse each text. The explicit lengths, 12 and 4, keep the NUL inside
    // the string; built from the bare literal, it would end there and be a valid address.
    const std::string bad[] = {
        "",
        "0",
        "1.2.3",
        "1.2.3.4.5",
        "256.1.1.1",
        " 1.2.3.4",
        "1.2.3.4 ",
        std::string("1.2.3.4\0junk", 12),
        "fe80::1%eth0",
        "fe80::1%1",
        ":::",
        "1:2:3:4:5:6:7:8:9",
        std::string("::1\0", 4),
        "g::1",
    };
    for (const std::string& text : bad) {
        // Marker values, so that a write on the failure path is noticed.
        unsigned int v4 = 0xDEADBEEF;
        in6_addr v6{};
        v6.s6_addr[0] = 0xAB;
        EXPECT_EQ(OskCvtIPV4Dot2Ul(text, v4), 0) << text;
        EXPECT_EQ(OskCvtIPV6Colon2Addr(text, v6), 0) << text;
        EXPECT_EQ(v4, 0xDEADBEEFu);
        EXPECT_EQ(v6.s6_addr[0], 0xAB);
    }
}

}  // namespace

TEST(OskCvtList, JoinsAndSplitsIntegers) {
    // The old text shows that the join replaces its output instead of appending.
    std::string text = "stale";
    OskCvtListToString({3, -1, 50, 50}, text, ',');
    EXPECT_EQ(text, "3,-1,50,50");
    OskCvtListToString({}, text, ',');
    EXPECT_EQ(text, "");

    // Bad pieces vanish without stopping the split: ",5,,6," has three empty pieces and still
    // gives 5 and 6. The eleven-digit number exceeds int.
    const std::vector<std::pair<std::string, std::list<int>>> cases = {
        {"3,7", {3, 7}},        {"-1", {-1}},        {"", {}},
        {"1,x", {1}},           {"1x,2", {2}},       {",5,,6,", {5, 6}},
        {"42,3,3", {42, 3, 3}}, {"99999999999", {}}, {"+4", {}},
    };
    for (const auto& [input, expected] : cases) {
        // The 77 must be gone afterwards, even when no piece is valid.
        std::list<int> out = {77};
        OskCvtStringToList(input, out, ',');
        EXPECT_EQ(out, expected) << input;
    }
}
