#include <gtest/gtest.h>

#include <string>

#include "asn1/commdb.h"

namespace {

using SNACC::AsnBuf;
using SNACC::AsnDistinguishedResource;
using SNACC::AsnLen;

// Encodes record and decodes it into a fresh one.
AsnDistinguishedResource RoundTrip(const AsnDistinguishedResource& record) {
    AsnBuf buffer;
    const AsnLen encoded = record.BEnc(buffer);
    EXPECT_GT(encoded, 0u);
    AsnDistinguishedResource decoded;
    AsnLen decoded_length = 0;
    decoded.BDec(buffer, decoded_length);
    EXPECT_EQ(decoded_length, encoded);
    return decoded;
}

TEST(AsnDistinguishedResourceTest, NodeIdSurvivesEncoding) {
    AsnDistinguishedResource record;
    const std::string node_id = "NE=4294967295,shelf=1";
    record.nodeID = new SNACC::AsnOcts(node_id.data(), node_id.size());
    record.resourceID = new SNACC::AsnInt(-7);

    const AsnDistinguishedResource decoded = RoundTrip(record);
    ASSERT_NE(decoded.nodeID, nullptr);
    EXPECT_EQ(std::string(decoded.nodeID->data()), node_id);
    ASSERT_NE(decoded.resourceID, nullptr);
    EXPECT_EQ(static_cast<AsnIntType>(*decoded.resourceID), -7);
}

TEST(AsnDistinguishedResourceTest, AbsentMembersStayAbsent) {
    const AsnDistinguishedResource decoded = RoundTrip(AsnDistinguishedResource());
    EXPECT_EQ(decoded.nodeID, nullptr);
    EXPECT_EQ(decoded.resourceID, nullptr);
}

}  // namespace
