#include "osk_ip.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// The value's bytes as glibc parses the same text, for comparison.
std::vector<unsigned char> GlibcBytes(const std::string& text, COskIP::IPType& type) {
    unsigned char buf[16] = {};
    type = COskIP::IP_TYPE_INVALID;
    if (inet_pton(AF_INET, text.c_str(), buf) == 1) {
        type = COskIP::IP_TYPE_V4;
    } else if (inet_pton(AF_INET6, text.c_str(), buf) == 1) {
        type = COskIP::IP_TYPE_V6;
    }
    return std::vector<unsigned char>(buf, buf + 16);
}

std::string GlibcPacked(const COskIP& ip) {
    COskIP::IPType type;
    const std::vector<unsigned char> bytes = GlibcBytes(ip.ToString(), type);
    char buf[INET6_ADDRSTRLEN];
    EXPECT_NE(
        inet_ntop(type == COskIP::IP_TYPE_V4 ? AF_INET : AF_INET6, bytes.data(), buf, sizeof buf),
        nullptr);
    return buf;
}

TEST(COskIPParse, Ipv4) {
    const COskIP ip("10.1.2.3");
    EXPECT_TRUE(ip.IsValid());
    EXPECT_EQ(ip.Type(), COskIP::IP_TYPE_V4);
    EXPECT_EQ(ip.GetIPv6TunnelType(), COskIP::TUNNEL_NONE);
    EXPECT_EQ(ip.GetIPv6AddrClass(), COskIP::ADDR_CLASS_NONE);
    EXPECT_EQ(ip.ToString(), "10.1.2.3");
    EXPECT_EQ(ip.ToPackString(), "10.1.2.3");
    // Bytes 0A 01 02 03: the address orders as the number 0x0A010203.
    EXPECT_TRUE(COskIP("10.1.2.2") < ip && ip < COskIP("10.1.2.4") && ip < COskIP("11.0.0.0"));
}

TEST(COskIPParse, KindFollowsTheText) {
    struct Case {
        const char* text;
        COskIP::IPType type;
        const char* full;
    };
    const Case cases[] = {
        {"0.0.0.0", COskIP::IP_TYPE_V4, "0.0.0.0"},
        {"255.255.255.255", COskIP::IP_TYPE_V4, "255.255.255.255"},
        {"::1.2.3.4", COskIP::IP_TYPE_V6, "0:0:0:0:0:0:102:304"},
        {"1::1.2.3.4", COskIP::IP_TYPE_V6, "1:0:0:0:0:0:102:304"},
        {"1:2:3:4:5:6:7.8.9.10", COskIP::IP_TYPE_V6, "1:2:3:4:5:6:708:90a"},
        {"1.2.3.4:5", COskIP::IP_TYPE_INVALID, ""},
        {"1::", COskIP::IP_TYPE_V6, "1:0:0:0:0:0:0:0"},
    };
    for (const Case& c : cases) {
        const COskIP ip(c.text);
        EXPECT_EQ(ip.Type(), c.type) << c.text;
        EXPECT_EQ(ip.ToString(), c.full) << c.text;
    }
}

TEST(COskIPParse, InvalidInputGivesAnInvalidValue) {
    const std::string bad[] = {
        "",
        "0",
        "   ",
        "garbage",
        "10.1.2",
        "10.1.2.3.4",
        "10.1.2.256",
        "010.1.2.3x",
        " 10.1.2.3",
        "10.1.2.3\n",
        "fe80::1%eth0",
        "fe80::1%25",
        "[::1]",
        "::1/128",
        "1::2::3",
        "12345::",
        "1:2:3:4:5:6:7:8:9",
        std::string(4096, '1'),
        std::string(300, ':'),
        std::string("10.1.2.3\0", 9),
        std::string("::1\0::2", 7),
    };
    for (const std::string& text : bad) {
        COskIP ip("10.0.0.1");
        ip.Set(text);
        EXPECT_FALSE(ip.IsValid()) << text;
        EXPECT_EQ(ip.Type(), COskIP::IP_TYPE_INVALID);
        EXPECT_EQ(ip.ToString(), "");
        EXPECT_EQ(ip.ToPackString(), "");
        EXPECT_EQ(ip, COskIP());
    }
}

TEST(COskIPParse, AgreesWithGlibcOnRandomAddresses) {
    std::mt19937 rng(12345);
    for (int n = 0; n < 4000; ++n) {
        unsigned char bytes[16];
        for (unsigned char& b : bytes) {
            // Zero-rich bytes exercise the compression of zero groups.
            b = static_cast<unsigned char>(rng() % 3 == 0 ? 0 : rng());
        }
        const bool v6 = n % 2 == 0;
        char text[INET6_ADDRSTRLEN];
        ASSERT_NE(inet_ntop(v6 ? AF_INET6 : AF_INET, bytes, text, sizeof text), nullptr);

        const COskIP ip(text);
        ASSERT_EQ(ip.Type(), v6 ? COskIP::IP_TYPE_V6 : COskIP::IP_TYPE_V4) << text;
        // Full text reparsed by glibc gives the same bytes.
        COskIP::IPType type;
        const std::vector<unsigned char> back = GlibcBytes(ip.ToString(), type);
        ASSERT_EQ(type, ip.Type()) << ip.ToString();
        EXPECT_EQ(std::memcmp(back.data(), bytes, v6 ? 16 : 4), 0) << ip.ToString();
        EXPECT_EQ(COskIP(ip.ToPackString()), ip) << ip.ToPackString();
        if (!v6) {
            EXPECT_EQ(ip.ToString(), text);
        }
    }
}

TEST(COskIPPrint, FullTextHasEightGroups) {
    EXPECT_EQ(COskIP("fe80::1").ToString(), "fe80:0:0:0:0:0:0:1");
    EXPECT_EQ(COskIP("2001:DB8:0:0:8:800:200C:417A").ToString(), "2001:db8:0:0:8:800:200c:417a");
    EXPECT_EQ(COskIP("::ffff:192.0.2.1").ToString(), "0:0:0:0:0:ffff:c000:201");
}

TEST(COskIPPrint, PackedTextCompressesTheFirstZeroRun) {
    struct Case {
        const char* full;
        const char* packed;
    };
    const Case cases[] = {
        {"1:0:0:0:0:0:0:1", "1::1"},
        {"0:0:0:0:0:0:0:1", "::1"},
        {"1:0:0:0:0:0:0:0", "1::"},
        {"0:0:0:0:0:0:0:0", "::"},
        {"1:0:2:3:4:5:6:7", "1:0:2:3:4:5:6:7"},
        {"1:2:3:4:5:6:7:0", "1:2:3:4:5:6:7:0"},
        {"1:2:3:4:5:6:0:0", "1:2:3:4:5:6::"},
        {"1:0:0:2:0:0:0:3", "1::2:0:0:0:3"},
        {"0:0:1:0:0:0:0:2", "::1:0:0:0:0:2"},
        {"abcd:0:0:0:ef:0:0:1", "abcd::ef:0:0:1"},
    };
    for (const Case& c : cases) {
        const COskIP ip(c.full);
        ASSERT_TRUE(ip.IsValid()) << c.full;
        EXPECT_EQ(ip.ToString(), c.full);
        EXPECT_EQ(ip.ToPackString(), c.packed);
    }
    // Where the first zero run is also the longest, glibc writes the same text.
    for (const char* text :
         {"1::1", "::1", "::", "fe80::5efe:c000:204", "2001:db8::8:800:200c:417a"}) {
        const COskIP ip(text);
        EXPECT_EQ(ip.ToPackString(), GlibcPacked(ip)) << text;
    }
}

TEST(COskIPStep, CarriesAndWraps) {
    struct Case {
        const char* from;
        const char* incremented;
        const char* decremented;
    };
    const Case cases[] = {
        {"10.1.2.255", "10.1.3.0", "10.1.2.254"},
        {"255.255.255.255", "0.0.0.0", "255.255.255.254"},
        {"0.0.0.0", "0.0.0.1", "255.255.255.255"},
        {"10.0.0.0", "10.0.0.1", "9.255.255.255"},
        {"::ffff", "::1:0", "::fffe"},
        {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff",
         "::", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe"},
        {"::", "::1", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"},
        {"1::", "1::1", "0:ffff:ffff:ffff:ffff:ffff:ffff:ffff"},
    };
    for (const Case& c : cases) {
        COskIP ip(c.from);
        EXPECT_EQ((++ip).ToPackString(), COskIP(c.incremented).ToPackString()) << c.from;
        ip.Set(c.from);
        EXPECT_EQ((--ip).ToPackString(), COskIP(c.decremented).ToPackString()) << c.from;

        ip.Set(c.from);
        const COskIP old = ip++;
        EXPECT_EQ(old, COskIP(c.from));
        EXPECT_EQ(ip, COskIP(c.incremented));
        const COskIP older = ip--;
        EXPECT_EQ(older, COskIP(c.incremented));
        EXPECT_EQ(ip, COskIP(c.from));
    }
    COskIP invalid("x");
    ++invalid;
    invalid--;
    EXPECT_FALSE(invalid.IsValid());
    EXPECT_EQ(invalid.ToString(), "");

    // Stepping keeps the kind and class found by Set.
    COskIP isatap("fe80::5efe:c000:204");
    for (int i = 0; i < 300; ++i) {
        ++isatap;
    }
    EXPECT_EQ(isatap.GetIPv6TunnelType(), COskIP::TUNNEL_ISATAP);
}

TEST(COskIPMask, AndsOnlyValuesOfTheMasksKind) {
    EXPECT_EQ((COskIP("10.1.2.3") & COskIP("255.255.255.0")).ToString(), "10.1.2.0");
    EXPECT_EQ((COskIP("10.1.2.3") & COskIP("ffff::")).ToString(), "10.1.2.3");
    EXPECT_EQ((COskIP("2001:db8:1:2::7") & COskIP("ffff:ffff:ffff::")).ToPackString(),
              "2001:db8:1::");
    EXPECT_EQ((COskIP("2001:db8::1") & COskIP("x")).ToPackString(), "2001:db8::1");
    EXPECT_FALSE((COskIP("x") & COskIP("255.0.0.0")).IsValid());
    // Kind and class are copied, not recomputed from the masked bytes.
    const COskIP masked = COskIP("fe80::5efe:c000:204") & COskIP("::ffff");
    EXPECT_EQ(masked.GetIPv6TunnelType(), COskIP::TUNNEL_ISATAP);
    EXPECT_EQ(masked.GetIPv6AddrClass(), COskIP::ADDR_CLASS_LINK_LOCAL);
}

TEST(COskIPClass, TunnelKindsAndClasses) {
    struct Case {
        const char* text;
        COskIP::IPv6TunnelType tunnel;
        COskIP::IPv6AddressClass cls;
        int loopback, multicast, link_local, site_local, mapped;
    };
    const Case cases[] = {
        {"fe80::1", COskIP::TUNNEL_NONE, COskIP::ADDR_CLASS_LINK_LOCAL, 0, 0, 1, 0, 0},
        {"febf::1", COskIP::TUNNEL_NONE, COskIP::ADDR_CLASS_LINK_LOCAL, 0, 0, 1, 0, 0},
        {"fec0::1", COskIP::TUNNEL_NONE, COskIP::ADDR_CLASS_SITE_LOCAL, 0, 0, 0, 1, 0},
        {"2001:db8::1", COskIP::TUNNEL_NONE, COskIP::ADDR_CLASS_OTHER, 0, 0, 0, 0, 0},
        {"fe80::5efe:c000:204", COskIP::TUNNEL_ISATAP, COskIP::ADDR_CLASS_LINK_LOCAL, 0, 0, 1, 0,
         0},
        {"2001:db8::5eff:c000:204", COskIP::TUNNEL_ISATAP, COskIP::ADDR_CLASS_OTHER, 0, 0, 0, 0, 0},
        {"2002:c000:204::1", COskIP::TUNNEL_6TO4, COskIP::ADDR_CLASS_OTHER, 0, 0, 0, 0, 0},
        {"2001:0:4136:e378:8000:63bf:3fff:fdd2", COskIP::TUNNEL_TEREDO, COskIP::ADDR_CLASS_OTHER, 0,
         0, 0, 0, 0},
        {"::ffff:192.0.2.1", COskIP::TUNNEL_V4_IN_V6, COskIP::ADDR_CLASS_OTHER, 0, 0, 0, 0, 1},
        {"::1", COskIP::TUNNEL_NONE, COskIP::ADDR_CLASS_OTHER, 1, 0, 0, 0, 0},
        {"ff02::1", COskIP::TUNNEL_NONE, COskIP::ADDR_CLASS_OTHER, 0, 1, 0, 0, 0},
        // ISATAP is tested before 6to4.
        {"2002::5efe:c000:204", COskIP::TUNNEL_ISATAP, COskIP::ADDR_CLASS_OTHER, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const COskIP ip(c.text);
        ASSERT_EQ(ip.Type(), COskIP::IP_TYPE_V6) << c.text;
        EXPECT_EQ(ip.GetIPv6TunnelType(), c.tunnel) << c.text;
        EXPECT_EQ(ip.GetIPv6AddrClass(), c.cls) << c.text;
        EXPECT_EQ(ip.IsIPv6LoopBackAddr(), c.loopback) << c.text;
        EXPECT_EQ(ip.IsIPv6MulticastAddr(), c.multicast) << c.text;
        EXPECT_EQ(ip.IsIPv6LinkLocalAddr(), c.link_local) << c.text;
        EXPECT_EQ(ip.IsIPv6SiteLocalAddr(), c.site_local) << c.text;
        EXPECT_EQ(ip.IPv6AddrIPv4Maped(), c.mapped) << c.text;
    }
}

TEST(COskIPClass, IPv6TestsAreFalseForOtherKinds) {
    // 254.128.0.1 has the bytes of fe80::/10, 255.x those of ff00::/8.
    for (const char* text : {"254.128.0.1", "254.192.0.1", "255.1.2.3", "x"}) {
        const COskIP ip(text);
        EXPECT_EQ(ip.IsIPv6LinkLocalAddr(), 0) << text;
        EXPECT_EQ(ip.IsIPv6SiteLocalAddr(), 0) << text;
        EXPECT_EQ(ip.IsIPv6MulticastAddr(), 0) << text;
        EXPECT_EQ(ip.IsIPv6LoopBackAddr(), 0) << text;
        EXPECT_EQ(ip.IPv6AddrIPv4Maped(), 0) << text;
        EXPECT_EQ(ip.GetIPv6TunnelType(), COskIP::TUNNEL_NONE);
        EXPECT_EQ(ip.GetIPv6AddrClass(), COskIP::ADDR_CLASS_NONE);
    }
}

TEST(COskIPCompare, FollowsTheKindTable) {
    const COskIP invalid("x");
    const COskIP v4("10.0.0.1");
    const COskIP v4_high("10.0.0.2");
    const COskIP v6("::1");
    struct Case {
        const char* name;
        const COskIP& a;
        const COskIP& b;
        bool gt, lt, eq, ne, ge, le;
    };
    const Case cases[] = {
        {"invalid-invalid", invalid, invalid, false, false, true, false, false, false},
        {"invalid-v4", invalid, v4, false, false, false, false, false, false},
        {"v4-invalid", v4, invalid, true, false, false, false, false, false},
        {"v6-invalid", v6, invalid, true, false, false, false, false, false},
        {"v4-v6", v4, v6, false, true, false, false, false, false},
        {"v6-v4", v6, v4, true, false, false, false, false, false},
        {"v4-v4", v4, v4, false, false, true, false, true, true},
        {"v4-v4high", v4, v4_high, false, true, false, true, false, true},
        {"v4high-v4", v4_high, v4, true, false, false, true, true, false},
        {"v6-v6", v6, v6, false, false, true, false, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a > c.b, c.gt) << c.name;
        EXPECT_EQ(c.a < c.b, c.lt) << c.name;
        EXPECT_EQ(c.a == c.b, c.eq) << c.name;
        EXPECT_EQ(c.a != c.b, c.ne) << c.name;
        EXPECT_EQ(c.a >= c.b, c.ge) << c.name;
        EXPECT_EQ(c.a <= c.b, c.le) << c.name;
    }
    // Bytes compare unsigned, from the first on.
    EXPECT_LT(COskIP("127.255.255.255"), COskIP("128.0.0.0"));
    EXPECT_GT(COskIP("8000::"), COskIP("7fff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"));
}

TEST(COskIPValue, CopiesEverything) {
    const COskIP a("2002:c000:204::1");
    COskIP b(a);
    COskIP c;
    c = a;
    COskIP& self = c;
    c = self;
    for (const COskIP* ip : {&b, &c}) {
        EXPECT_EQ(*ip, a);
        EXPECT_EQ(ip->GetIPv6TunnelType(), COskIP::TUNNEL_6TO4);
        EXPECT_EQ(ip->GetIPv6AddrClass(), COskIP::ADDR_CLASS_OTHER);
    }
    EXPECT_FALSE(COskIP().IsValid());
}

}  // namespace
