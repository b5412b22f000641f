// The address parsers against the inet_pton-based converters: the same texts
// accepted, the same bytes, on hand-picked and on generated texts.
#include "ip_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "msgutil/osk_msg_util.h"
#include "osk_ip.h"

namespace {

// Compares both parsers with the converters on one text; false on a mismatch.
bool SameAsConverters(const std::string& text) {
    unsigned char v4[4] = {};
    unsigned int reference_v4 = 0;
    const bool ours_v4 = commdb::ParseIPv4Text(text, v4);
    const bool theirs_v4 = OskCvtIPV4Dot2Ul(text, reference_v4) == 1;
    if (ours_v4 != theirs_v4 || (ours_v4 && std::memcmp(v4, &reference_v4, 4) != 0)) {
        ADD_FAILURE() << "IPv4 text \"" << text << "\": ours " << ours_v4;
        return false;
    }
    unsigned char v6[16] = {};
    in6_addr reference_v6{};
    const bool ours_v6 = commdb::ParseIPv6Text(text, v6);
    const bool theirs_v6 = OskCvtIPV6Colon2Addr(text, reference_v6) == 1;
    if (ours_v6 != theirs_v6 || (ours_v6 && std::memcmp(v6, reference_v6.s6_addr, 16) != 0)) {
        ADD_FAILURE() << "IPv6 text \"" << text << "\": ours " << ours_v6;
        return false;
    }
    const COskIP::IPType want =
        theirs_v4 ? COskIP::IP_TYPE_V4 : (theirs_v6 ? COskIP::IP_TYPE_V6 : COskIP::IP_TYPE_INVALID);
    if (COskIP(text).Type() != want) {
        ADD_FAILURE() << "COskIP of \"" << text << "\"";
        return false;
    }
    return true;
}

TEST(IpText, HandPickedTexts) {
    const char* texts[] = {
        "0.0.0.0",
        "255.255.255.255",
        "10.1.2.3",
        "1.2.3",
        "1.2.3.4.5",
        "256.1.1.1",
        "01.1.1.1",
        "1.01.1.1",
        "00.0.0.0",
        "1..2.3",
        ".1.2.3",
        "1.2.3.",
        "1.2.3.4 ",
        " 1.2.3.4",
        "1234.1.1.1",
        "0x1.1.1.1",
        "1.2.3.04",
        "99.999.9.9",
        "",
        ":",
        "::",
        ":::",
        "::1",
        "1::",
        "1::2",
        "1:2",
        ":1::",
        "1:",
        "1::2:",
        "1::2::3",
        "1:2:3:4:5:6:7:8",
        "1:2:3:4:5:6:7:8:9",
        "1:2:3:4:5:6:7::",
        "::2:3:4:5:6:7:8",
        "1:2:3:4:5:6:7:8::",
        "::1:2:3:4:5:6:7:8",
        "12345::",
        "ffff::FFFF",
        "fffff::",
        "0000:0000::",
        "g::",
        "::1.2.3.4",
        "::ffff:1.2.3.4",
        "1:2:3:4:5:6:1.2.3.4",
        "1:2:3:4:5:6:7:1.2.3.4",
        "1:2:3:4:5:6::1.2.3.4",
        "1:2:3:4:5::1.2.3.4",
        "1.2.3.4::",
        "::1.2.3.4:5",
        "::1.2.3",
        "::a.1.1.1",
        "::01.1.1.1",
        "::1234.1.1.1",
        "::12345.1.1.1",
        "::0.0.0.0",
        "::.1.1.1",
        "1::2.3.4.5",
        "1:1.2.3.4",
        "fe80::1%eth0",
        "fe80::1%1",
        "[::1]",
        "::1 ",
        "2001:db8::8:800:200c:417a",
        "fe80::5efe:c000:204",
        "1:0:0:0:0:0:0:1",
        // The longest texts inet_pton takes, and ones a group too many.
        "ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255",
        "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff",
        "ffff:ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255",
        "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff",
        "1:2:3:4:5:6:7:8:9:a:b:c:d:e:f:1:2:3:4:5:6:7:8:9",
        "1:2:3:4:5:6:7:8:9:a:b:c:d:e:f::1",
        "1:2:3:4:5:6:7::8:9",
    };
    for (const char* text : texts) {
        EXPECT_TRUE(SameAsConverters(text)) << text;
    }
    EXPECT_TRUE(SameAsConverters(std::string("1.2.3.4\0", 8)));
    EXPECT_TRUE(SameAsConverters(std::string("::1\0", 4)));
    EXPECT_TRUE(SameAsConverters(std::string("1\0.2.3.4", 8)));
}

// Random texts over the characters addresses are made of, and valid
// addresses with one character changed, dropped or added.
TEST(IpText, GeneratedTexts) {
    std::mt19937 random(20261227);
    const std::string alphabet = "0123456789abcdefABCDEF::..::..0g% \0";
    auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    const std::vector<std::string> seeds = {"10.1.2.255",
                                            "0.0.0.0",
                                            "::ffff:192.0.2.1",
                                            "2001:db8::8:800:200c:417a",
                                            "1:2:3:4:5:6:7:8",
                                            "::",
                                            "fe80::1",
                                            "1:2:3:4:5:6:1.2.3.4",
                                            "1::"};
    int mismatches = 0;
    for (int i = 0; i < 200000 && mismatches < 10; ++i) {
        std::string text;
        if (i % 2 == 0) {
            const std::size_t length = pick(40);
            for (std::size_t k = 0; k < length; ++k) {
                text += alphabet[pick(alphabet.size())];
            }
        } else {
            text = seeds[pick(seeds.size())];
            for (int edits = static_cast<int>(pick(3)) + 1; edits > 0; --edits) {
                const std::size_t at = pick(text.size() + 1);
                const char c = alphabet[pick(alphabet.size())];
                switch (pick(3)) {
                    case 0:
                        text.insert(at, 1, c);
                        break;
                    case 1:
                        if (at < text.size()) {
                            text.erase(at, 1);
                        }
                        break;
                    default:
                        if (at < text.size()) {
                            text[at] = c;
                        }
                        break;
                }
            }
        }
        mismatches += SameAsConverters(text) ? 0 : 1;
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
