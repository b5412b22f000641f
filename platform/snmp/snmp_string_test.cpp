/*
 * Checks the encoder and decoder against each other over every byte value, then the decoder's
 * refusals, its buffer bound and the empty text. Buffers are prefilled where a test must tell a
 * written byte from an untouched one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "snmp/snmp_string.h"

namespace {

// The pointer is good only while text lives; the temporary in Bytes("abcd") lasts to the end of
// the full call expression.
const unsigned char* Bytes(const std::string& text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

TEST(SnmpString, EveryByteRoundTrips) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    const std::string encoded = encodeString(Bytes(all), all.size());
    ASSERT_EQ(encoded.size(), 512u);
    EXPECT_EQ(encoded.find_first_not_of("ABCDEFGHIJKLMNOP"), std::string::npos);
    // 256 decoded bytes plus the zero: the smallest buffer the decoder accepts here.
    char out[257];
    ASSERT_EQ(decodeString(Bytes(encoded), encoded.size(), out, sizeof out), 256);
    // Built with an explicit length because the first byte is zero and would end a C string at
    // once.
    EXPECT_EQ(std::string(out, 256), all);
    EXPECT_EQ(out[256], '\0');
}

TEST(SnmpString, RefusedTextsLeaveAnEmptyText) {
    struct Case {
        const char* what;
        std::string in;
    };
    const Case cases[] = {
        {"odd length", "ABC"},
        {"letter past P", "AQ"},
        {"quote", "A'"},
        {"lower case", "ab"},
        {"zero byte", std::string("A\0", 2)},
    };
    for (const Case& c : cases) {
        char out[16];
        std::memset(out, 'x', sizeof out);
        EXPECT_EQ(decodeString(Bytes(c.in), c.in.size(), out, sizeof out), -1) << c.what;
        EXPECT_EQ(out[0], '\0') << c.what;
    }
}

TEST(SnmpString, NeverWritesPastTheBuffer) {
    // Four decoded bytes need five with the zero.
    const std::string four = encodeString(Bytes("abcd"), 4);
    char out[8];
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(decodeString(Bytes(four), four.size(), out, 4), -1);
    EXPECT_EQ(out[0], '\0');
    // The bytes after out[0] keep their fill, so the refusal came before any decoding.
    EXPECT_EQ(std::string(out + 1, 7), "xxxxxxx");
    EXPECT_EQ(decodeString(Bytes(four), four.size(), out, 5), 4);
    EXPECT_STREQ(out, "abcd");
    // With size 0 there is no room even for the zero, so the decoder returns before it touches
    // out.
    EXPECT_EQ(decodeString(Bytes(four), four.size(), out, 0), -1);
}

TEST(SnmpString, EmptyTextDecodesEmpty) {
    char out[4] = "xyz";
    EXPECT_EQ(decodeString(Bytes(""), 0, out, sizeof out), 0);
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(encodeString(Bytes(""), 0), "");
}

}  // namespace
