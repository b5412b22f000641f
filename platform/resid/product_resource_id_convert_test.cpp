/*
 * Checks the identifier conversions against tables of well-formed and malformed text, then as
 * round trips, under changed settings and with the converter made unavailable. Each test that
 * depends on the local name installs a scoped configuration first, because the FDN conversions
 * read the name from the settings. Outputs start with sentinels, so one table covers both the
 * result of a success and the untouched output of a failure.
 */
#include "resid/product_resource_id_convert.h"

#include <gtest/gtest.h>

#include <string>

#include "settings/scoped_config.h"

namespace {

using NORVsac::kConvertMalformed;
using NORVsac::kConvertOk;
using NORVsac::ProductResourceIDConvert;

// Neither sentinel is an expected result of a valid case, so finding it afterwards means that
// nothing was written.
constexpr unsigned int kSentinelID = 424242;
constexpr const char* kSentinelText = "untouched";

ProductResourceIDConvert& Converter() {
    // Dereferences without a check, so it may be called only while the converter is available.
    return *ProductResourceIDConvert::instance();
}

class ConverterTest : public ::testing::Test {
  protected:
    // As a fixture member it is in place before the test body and until after it, which makes
    // "NM1" the expected name.
    commdb_test::ScopedConfig config_{nlohmann::json::object()};  // no local NM set
};

// Resource DNs: their device id, and the FDN under the default local NM.
TEST_F(ConverterTest, ResourceDNForms) {
    struct Case {
        const char* dn;
        bool valid;
        unsigned int dev_id;
    };
    // The limits sit in pairs: 4294967295 is the largest id and 4294967296 the first refused. The
    // twenty-digit number overflows even 64 bits and so takes a different failure path. "NE=7,"
    // and "NE=,x" each lack one side of the separator.
    const Case cases[] = {
        {"NE=0", true, 0},
        {"NE=7", true, 7},
        {"NE=4294967295", true, 4294967295u},
        {"NE=7,shelf=1", true, 7},
        {"NE=12,shelf=1,slot=3", true, 12},
        {"NE=4294967296", false, 0},
        {"NE=99999999999999999999", false, 0},
        {"NE=", false, 0},
        {"NE=,x", false, 0},
        {"NE=7,", false, 0},
        {"NE=-1", false, 0},
        {"NE=+1", false, 0},
        {"NE=07", false, 0},
        {"NE=7x", false, 0},
        {"NE= 7", false, 0},
        {"ne=7", false, 0},
        {" NE=7", false, 0},
        {"NM1/NE=7", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        unsigned int dev_id = kSentinelID;
        std::string fdn = kSentinelText;
        EXPECT_EQ(Converter().AdpResDN2DevID(c.dn, dev_id),
                  c.valid ? kConvertOk : kConvertMalformed)
            << c.dn;
        EXPECT_EQ(Converter().AdpResDN2FDN(c.dn, fdn), c.valid ? kConvertOk : kConvertMalformed)
            << c.dn;
        EXPECT_EQ(dev_id, c.valid ? c.dev_id : kSentinelID) << c.dn;
        // A valid DN goes into the FDN unchanged, any rest after the id included.
        EXPECT_EQ(fdn, c.valid ? std::string("NM1/") + c.dn : kSentinelText) << c.dn;
    }
}

TEST_F(ConverterTest, FDNForms) {
    struct Case {
        const char* fdn;
        bool valid;
        const char* dn;
        unsigned int dev_id;
    };
    // The refusals come from different steps: "NM1NE=5" has no '/' after the name, while
    // "NM1//NE=5" passes the split and leaves "/NE=5", which lacks the device prefix.
    const Case cases[] = {
        {"NM1/NE=5", true, "NE=5", 5},
        {"NM1/NE=4294967295,port=2", true, "NE=4294967295,port=2", 4294967295u},
        {"NM2/NE=5", false, nullptr, 0},
        {"NM1/", false, nullptr, 0},
        {"NM1NE=5", false, nullptr, 0},
        {"NM1/NE=x", false, nullptr, 0},
        {"NM1//NE=5", false, nullptr, 0},
        {"NE=5", false, nullptr, 0},
        {"", false, nullptr, 0},
    };
    for (const Case& c : cases) {
        unsigned int dev_id = kSentinelID;
        std::string dn = kSentinelText;
        const int rc = c.valid ? kConvertOk : kConvertMalformed;
        EXPECT_EQ(Converter().AdpFDN2DevID(c.fdn, dev_id), rc) << c.fdn;
        EXPECT_EQ(Converter().AdpFDN2ResDN(c.fdn, dn), rc) << c.fdn;
        EXPECT_EQ(dev_id, c.valid ? c.dev_id : kSentinelID) << c.fdn;
        EXPECT_EQ(dn, c.valid ? c.dn : kSentinelText) << c.fdn;
    }
}

TEST_F(ConverterTest, DeviceIdsRoundTrip) {
    // 2147483648 is one past the largest signed 32-bit value, so a signed conversion on the way
    // would show as a minus sign.
    for (const unsigned int id : {0u, 1u, 2147483648u, 4294967295u}) {
        std::string dn;
        std::string fdn;
        ASSERT_EQ(Converter().AdpDevID2ResDN(id, dn), kConvertOk);
        ASSERT_EQ(Converter().AdpDevID2FDN(id, fdn), kConvertOk);
        EXPECT_EQ(dn, "NE=" + std::to_string(id));
        EXPECT_EQ(fdn, "NM1/" + dn);
        unsigned int back = kSentinelID;
        ASSERT_EQ(Converter().AdpFDN2DevID(fdn, back), kConvertOk);
        EXPECT_EQ(back, id);
    }
    EXPECT_EQ(Converter().GetNEDNSeparator(), ",");
    EXPECT_EQ(Converter().GetLocalNM(), "NM1");
}

TEST(ConverterLocalNMTest, LocalNameFromSettings) {
    // The name itself holds a '/', so cutting the FDN at its first slash would fail here; the
    // split has to go by the length of the name.
    commdb_test::ScopedConfig config(
        nlohmann::json{{"norv", {{"commdb", {{"localnm", "OMC/East"}}}}}});
    EXPECT_EQ(Converter().GetLocalNM(), "OMC/East");
    std::string fdn;
    ASSERT_EQ(Converter().AdpDevID2FDN(3, fdn), kConvertOk);
    EXPECT_EQ(fdn, "OMC/East/NE=3");
    std::string dn;
    EXPECT_EQ(Converter().AdpFDN2ResDN("OMC/East/NE=3,a=b", dn), kConvertOk);
    EXPECT_EQ(dn, "NE=3,a=b");
    unsigned int id = kSentinelID;
    // Once another name is configured, the default one is foreign and its FDNs are refused.
    EXPECT_EQ(Converter().AdpFDN2DevID("NM1/NE=3", id), kConvertMalformed);
    EXPECT_EQ(id, kSentinelID);
}

// The converter keeps the name between lookups: a reload must still reach it.
TEST(ConverterLocalNMTest, ReloadReachesAKeptName) {
    // Both names have the same length, and each configuration ends with its pass. A name kept from
    // the first pass would therefore fail the second, in the lookup as well as in the FDN.
    for (const char* name : {"OMC/East", "OMC/West"}) {
        commdb_test::ScopedConfig config(
            nlohmann::json{{"norv", {{"commdb", {{"localnm", name}}}}}});
        EXPECT_EQ(Converter().GetLocalNM(), name);
        std::string fdn;
        ASSERT_EQ(Converter().AdpDevID2FDN(3, fdn), kConvertOk);
        EXPECT_EQ(fdn, std::string(name) + "/NE=3");
    }
    // The last configuration is gone by now, so the kept name has to give way to the default as
    // well.
    EXPECT_EQ(Converter().GetLocalNM(), "NM1");
}

TEST(ConverterAvailabilityTest, InstanceMissingWhileUnavailable) {
    ProductResourceIDConvert* converter = ProductResourceIDConvert::instance();
    ASSERT_NE(converter, nullptr);
    ProductResourceIDConvert::SetAvailableForTest(false);
    // EXPECT rather than ASSERT, so that a failure still reaches the line that restores
    // availability. The flag is process-wide, and later tests in the same process would otherwise
    // dereference a null converter.
    EXPECT_EQ(ProductResourceIDConvert::instance(), nullptr);
    ProductResourceIDConvert::SetAvailableForTest(true);
    // The same object has to come back, not a new one.
    EXPECT_EQ(ProductResourceIDConvert::instance(), converter);
}

}  // namespace
