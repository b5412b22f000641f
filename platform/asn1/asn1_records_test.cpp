/*
 * Encodes ASN.1 records into a buffer, decodes them into fresh objects and compares the fields.
 * Encoder and decoder are checked against each other, not against fixed bytes. Optional members
 * are pointers, null when absent, so presence is asserted before a value is read through one.
 */
#include <gtest/gtest.h>

#include <string>

#include "asn1/commdb.h"

namespace {

using SNACC::AsnBuf;
using SNACC::AsnDistinguishedResource;
using SNACC::AsnLen;

// Encodes record and decodes it into a fresh one.
template <class Record>
Record RoundTrip(const Record& record) {
    AsnBuf buffer;
    const AsnLen encoded = record.BEnc(buffer);
    EXPECT_GT(encoded, 0u);
    Record decoded;
    AsnLen decoded_length = 0;
    decoded.BDec(buffer, decoded_length);
    // The decoder must consume exactly the length the encoder reported.
    EXPECT_EQ(decoded_length, encoded);
    return decoded;
}

TEST(AsnDistinguishedResourceTest, NodeIdSurvivesEncoding) {
    AsnDistinguishedResource record;
    // The number is 2^32 - 1, above the signed 32-bit range, but travels as text and must come
    // back character for character.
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
    // RoundTrip expects a length above zero, so a record with no member set must still produce
    // bytes.
    const AsnDistinguishedResource decoded = RoundTrip(AsnDistinguishedResource());
    EXPECT_EQ(decoded.nodeID, nullptr);
    EXPECT_EQ(decoded.resourceID, nullptr);
}

TEST(AsnEmsIfZoneInfoTest, ZoneWithRulesSurvivesEncoding) {
    SNACC::AsnEmsIfZoneInfo zone;
    // -330 does not fit one signed byte, so this covers a negative value of two content bytes.
    zone.gmtOffset = -330;
    zone.dstOffset = new SNACC::AsnInt(60);
    zone.dstStartRule = new SNACC::AsnEmsIfDSTRule;
    zone.dstStartRule->month = 3;
    // With rule type 1, week -1 and day 7 mean the last Sunday of March.
    zone.dstStartRule->week = -1;
    zone.dstStartRule->dayOfWeek = 7;
    zone.dstStartRule->ruleType = 1;
    zone.zoneName = new SNACC::AsnOcts("Zone");

    const SNACC::AsnEmsIfZoneInfo decoded = RoundTrip(zone);
    EXPECT_EQ(static_cast<AsnIntType>(decoded.gmtOffset), -330);
    ASSERT_NE(decoded.dstOffset, nullptr);
    EXPECT_EQ(static_cast<AsnIntType>(*decoded.dstOffset), 60);
    ASSERT_NE(decoded.dstStartRule, nullptr);
    EXPECT_EQ(static_cast<AsnIntType>(decoded.dstStartRule->week), -1);
    EXPECT_EQ(static_cast<AsnIntType>(decoded.dstStartRule->ruleType), 1);
    // The end rule was never set and must not appear because a start rule is present.
    EXPECT_EQ(decoded.dstEndRule, nullptr);
    ASSERT_NE(decoded.zoneName, nullptr);
    EXPECT_EQ(decoded.zoneName->data(), "Zone");
}

}  // namespace
