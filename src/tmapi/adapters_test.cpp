// Identifier forms and text conversions; DN conditions run on the backend the
// test run names, so wildcards and quotes are proved to match literally there.
#include <gtest/gtest.h>

#include "asn1/commdb.h"
#include "engine_fixture/engine_fixture.h"
#include "engine_test_access.h"
#include "log/log_capture.h"
#include "osk_commdb_engine.h"
#include "osk_commdb_internal.h"
#include "resid/product_resource_id_convert.h"
#include "settings/norv_setting.h"
#include "zem/zem_api.h"

namespace {

// Exercises the identifier, DN and text conversions on an initialised engine, then the failure
// paths on one that has just been reset. The fixture obtains the facade and the internal engine
// under one name and initialises it; the tests then call mostly the facade and compare return
// codes, outputs and log lines. SQL conditions are run against a real table, so what counts is the
// rows they select. Converter availability and the ZEMAPI init flag outlive a single test, so a
// test that switches one off turns it on again before it ends.
class Adapters : public commdb::test::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // A skip in the base SetUp only leaves that function, so without this test the engine
        // would be initialised for a test that is not going to run.
        if (IsSkipped()) {
            return;
        }
        facade_ = COskCommDBEngine::Instance("Adapters");
        engine_ = COskCommDBInternal::Instance("Adapters", 3);
        // The guarded members fail until initialisation succeeds; a fatal failure here keeps the
        // test body from running.
        ASSERT_TRUE(COskCommDBInternal::InitCommDB("Adapters", 3));
    }

    COskCommDBEngine* facade_ = nullptr;
    COskCommDBInternal* engine_ = nullptr;
};

TEST_F(Adapters, SubmapAndObjectIds) {
    struct Case {
        std::string submap;
        int obj;
        bool logs;
    };
    // "12S" and "XS9" contain an 'S' in the wrong place: the first character is dropped, "2S"
    // reads as 2 and "S9" as 0, and neither is logged. "123" has no 'S', so it is logged and gives
    // 0.
    const std::vector<Case> cases = {
        {"S123", 123, false}, {"S", 0, false},   {"", 0, true},    {"12S", 2, false},
        {"S-5", -5, false},   {"Sx1", 0, false}, {"123", 0, true}, {"XS9", 0, false},
    };
    for (const Case& c : cases) {
        commdb_log::LogCapture capture;
        EXPECT_EQ(facade_->AdpSubmapID2ObjID(c.submap), c.obj) << c.submap;
        EXPECT_EQ(capture.Contains("AdpSubmapID2ObjID(" + c.submap + ") find S Failed!"), c.logs)
            << c.submap;
    }
    EXPECT_EQ(facade_->AdpObjID2SubmapID(-5), "S-5");
    EXPECT_EQ(facade_->AdpObjID2SubmapID(2147483647), "S2147483647");
    EXPECT_EQ(facade_->INT2STR(-1), "-1");
    // The lowest int is written as a subtraction because 2147483648 does not fit an int literal.
    EXPECT_EQ(facade_->INT2STR(-2147483647 - 1), "-2147483648");
}

TEST_F(Adapters, ConverterAdaptersPassResultsOn) {
    std::string fdn;
    // The largest unsigned id shows that the value is not turned into a signed one on the way,
    // which would print as -1.
    EXPECT_EQ(facade_->AdpDevID2FDN(4294967295u, fdn), 0);
    EXPECT_EQ(fdn, "NM1/NE=4294967295");
    unsigned int devid = 0;
    EXPECT_EQ(facade_->AdpFDN2DevID(fdn, devid), 0);
    EXPECT_EQ(devid, 4294967295u);
    std::string node;
    // Only the leading "NM1/" goes; the part after the comma stays in the node id.
    EXPECT_EQ(facade_->AdpFDN2NodeID("NM1/NE=7,shelf=1", node), 0);
    EXPECT_EQ(node, "NE=7,shelf=1");
    EXPECT_EQ(facade_->AdpNodeID2FDN(node, fdn), 0);
    EXPECT_EQ(fdn, "NM1/NE=7,shelf=1");
    // A DN below the device still resolves to the device's own id.
    EXPECT_EQ(facade_->AdpResDN2DevID("NE=7,shelf=1", devid), 0);
    EXPECT_EQ(devid, 7u);
    std::string dn;
    EXPECT_EQ(facade_->AdpDevID2ResDN(12u, dn), 0);
    EXPECT_EQ(dn, "NE=12");
    EXPECT_NE(facade_->AdpFDN2DevID("garbage", devid), 0);
    // Still the 7 from the call above: a rejected FDN leaves the output alone.
    EXPECT_EQ(devid, 7u);
    EXPECT_EQ(facade_->GetNEDNSeparator(), ",");
    EXPECT_EQ(facade_->GetLocalNM(), "NM1");
}

TEST_F(Adapters, LinkEndsAndDeviceTypes) {
    std::string out;
    // For type 1 the FDN is not looked at; the result comes from the object id.
    EXPECT_EQ(facade_->AdpLinkLRDN2LRObj(1, "ignored", 42, out), 0);
    EXPECT_EQ(out, "S42");
    EXPECT_EQ(facade_->AdpLinkLRDN2LRObj(0, "NM1/NE=3", 0, out), 0);
    EXPECT_EQ(out, "NE=3");
    // A rejected FDN is reported instead of passing for a node id.
    EXPECT_NE(facade_->AdpLinkLRDN2LRObj(0, "bad fdn", 0, out), 0);
    // The input comes back in out, so a caller has to go by the return code.
    EXPECT_EQ(out, "bad fdn");

    unsigned int combined = 0;
    // The combined value is checked only by splitting it again, which leaves its layout open.
    EXPECT_EQ(facade_->AdpCombineDevType(3, 2, combined), 0);
    unsigned short type = 0;
    int version = 0;
    EXPECT_EQ(facade_->AdpSplitDevType(combined, type, version), 0);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(version, 2);
    commdb_log::LogCapture capture;
    EXPECT_EQ(facade_->AdpCombineDevType(3, -1, combined), -1);
    EXPECT_TRUE(capture.Contains("AdpCombineDevType(DevTypeID=3 VersionID=-1) Failed("));
    ZEMAPI::SetInitSuccessForTest(false);
    EXPECT_EQ(facade_->AdpCombineDevType(3, 2, combined), -1);
    EXPECT_EQ(facade_->AdpSplitDevType(combined, type, version), -1);
    // The checks above are EXPECTs, so this line is reached even when one of them fails and later
    // tests find ZEMAPI usable.
    ZEMAPI::SetInitSuccessForTest(true);
}

TEST_F(Adapters, DnShapes) {
    EXPECT_TRUE(facade_->IsDevResDN("NE=1"));
    EXPECT_FALSE(facade_->IsDevResDN("NE=1,slot=2"));
    EXPECT_EQ(facade_->GetDevResDN("NE=1"), "NE=1");
    EXPECT_EQ(facade_->GetDevResDN("NE=1,slot=2,port=3"), "NE=1");
    struct Case {
        const char* parent;
        const char* child;
        bool is_parent;
    };
    // "NE=1," counts as a child with nothing after the separator: its 5 characters are just the
    // parent's 4 plus 1. "NE=9,NE=1,slot=2" holds the parent in the middle only, so it does not
    // count.
    const std::vector<Case> cases = {
        {"NE=1", "NE=1", true},         {"NE=1", "NE=1,slot=2", true},
        {"NE=1", "NE=12", false},       {"NE=1", "NE=9,NE=1,slot=2", false},
        {"NE=1,slot=2", "NE=1", false}, {"NE=1", "NE=1,", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CommDBInternalTestAccess::IsParentDN(*engine_, c.parent, c.child), c.is_parent)
            << c.parent << " / " << c.child;
    }
}

TEST_F(Adapters, DnConditionsMatchLiterally) {
    db_->Exec("create table zemdb..tbl_Dn (dn varchar(255))");
    // Several rows are decoys. "NE=1Q_[x,s=1" would match if % acted as a wildcard, and
    // "NE=1%a[x,s=1" if _ did. "NE=1'ab,slot=1" shares a prefix but not the separator after it,
    // and "ne=1'a,slot=1" differs only in case.
    const std::vector<std::string> dns = {
        "NE=1'a",       "NE=1'a,slot=1", "NE=1'ab,slot=1", "NE=1%_[x",
        "NE=1%_[x,s=1", "NE=1Q_[x,s=1",  "NE=1%a[x,s=1",   "ne=1'a,slot=1",
    };
    for (const auto& dn : dns) {
        std::string quoted;
        for (char c : dn) {
            // Quotes are doubled by hand, so the rows do not depend on the escaping that is being
            // tested.
            quoted += c == '\'' ? std::string("''") : std::string(1, c);
        }
        db_->Exec("insert into zemdb..tbl_Dn values ('" + quoted + "')");
    }
    RWDBDatabase database = db_->Open();
    RWDBConnection conn = database.connection();
    // Rows come back sorted by dn, so each expected list must be in that order too.
    auto matches = [&](const std::string& condition) {
        RWDBResult result =
            conn.executeSql("select dn from zemdb..tbl_Dn where " + condition + " order by dn");
        // An ASSERT cannot be used in a lambda that returns a value; a rejected statement is
        // recorded here along with its condition.
        EXPECT_TRUE(result.status().isValid()) << condition << ": " << result.status().message();
        std::vector<std::string> rows;
        RWDBReader reader = result.table().reader();
        while (reader()) {
            std::string dn;
            reader >> dn;
            rows.push_back(dn);
        }
        return rows;
    };
    struct Case {
        std::string dn;
        int mode;
        std::vector<std::string> expected;
    };
    // Modes 7 and 2 both stand for "neither 0 nor 1" and leave out the row of the DN itself.
    const std::vector<Case> cases = {
        {"NE=1'a", 0, {"NE=1'a", "NE=1'a,slot=1"}}, {"NE=1'a", 1, {"NE=1'a"}},
        {"NE=1'a", 7, {"NE=1'a,slot=1"}},           {"NE=1%_[x", 0, {"NE=1%_[x", "NE=1%_[x,s=1"}},
        {"NE=1%_[x", 2, {"NE=1%_[x,s=1"}},
    };
    for (const Case& c : cases) {
        std::string condition;
        facade_->ConvertResDNtoSqlStr(c.dn, condition, c.mode, "dn");
        EXPECT_EQ(matches(condition), c.expected)
            << c.dn << " mode " << c.mode << ": " << condition;
    }
    std::string condition;
    facade_->ConvertResDNtoSqlStr("NE=1'a", condition, 1, "dn");
    EXPECT_EQ(condition, " dn = 'NE=1''a' ");
}

TEST_F(Adapters, NodeIdRecords) {
    SNACC::AsnDistinguishedResource record;
    // The starting text shows that a record without a node id clears the output instead of leaving
    // it.
    std::string node = "keep";
    commdb_log::LogCapture capture;
    facade_->GetNodeID(record, node);
    EXPECT_EQ(node, "");
    EXPECT_TRUE(capture.Contains("GetNodeID error! resDN not exist."));
    // The record has no octet string yet, so this call takes the path that allocates one.
    facade_->GetAsnNodeIDRes(&record, "NE=5,slot=1");
    EXPECT_TRUE(capture.Contains("GetAsnNodeIDRes notice! resid not set."));
    facade_->GetNodeID(record, node);
    EXPECT_EQ(node, "NE=5,slot=1");
    facade_->GetAsnNodeIDRes(nullptr, "x");  // nothing happens
}

TEST_F(Adapters, ListTextConversions) {
    std::string text;
    facade_->CvtList2String({1, -2, 30}, text, ",");
    EXPECT_EQ(text, "1,-2,30");
    facade_->CvtList2String({}, text, ",");
    EXPECT_EQ(text, "");
    facade_->CvtList2String({4, 5}, text, "::");
    EXPECT_EQ(text, "4::5");

    struct Case {
        std::string text;
        std::string sep;
        std::list<int> expected;
    };
    // Empty pieces are dropped, so "4,,5," gives two numbers. An empty separator gives an empty
    // list even for "12", and "9x" is read up to its first non-digit.
    const std::vector<Case> cases = {
        {"4,,5,", ",", {4, 5}},    {",4", ",", {4}}, {"1::2::3", "::", {1, 2, 3}}, {"", ",", {}},
        {" 7 , -8", ",", {7, -8}}, {"12", "", {}},   {"9x,3", ",", {9, 3}},
    };
    for (const Case& c : cases) {
        // The 99 must be gone afterwards: the list is replaced, not appended to.
        std::list<int> out = {99};
        facade_->CvtString2List(c.text, out, c.sep);
        EXPECT_EQ(out, c.expected) << c.text;
    }
    std::list<std::string> pieces = {"old"};
    facade_->CvtString2List("a,,b", pieces, ",");
    EXPECT_EQ(pieces, (std::list<std::string>{"a", "b"}));

    std::string ids;
    EXPECT_EQ(CommDBInternalTestAccess::CvtIntToString(*engine_, {4294967295u, 7u}, ids, ','), 0);
    // Ids are written as signed numbers, so 4294967295 appears as -1.
    EXPECT_EQ(ids, "-1,7");
    const std::list<std::string> names = {"a", "b", "c"};
    COskCommDBInternal::CvtStrListToString(names.begin(), names.end(), text, ',');
    EXPECT_EQ(text, "a,b,c");
    // An empty range has to clear the "a,b,c" left by the call before.
    COskCommDBInternal::CvtStrListToString(names.end(), names.end(), text, ',');
    EXPECT_EQ(text, "");
}

TEST_F(Adapters, HexMembersAndOctets) {
    std::string bytes;
    EXPECT_EQ(facade_->ConvertHexStringToString("41ff", bytes), 0);
    EXPECT_EQ(bytes, std::string("A\xff"));
    std::string hex;
    // The hex text is checked only by converting it back, so the case of its letters is left open.
    EXPECT_EQ(facade_->ConvertStringToHexString(bytes, hex), 0);
    EXPECT_EQ(facade_->ConvertHexStringToString(hex, bytes), 0);
    EXPECT_EQ(bytes, std::string("A\xff"));
    EXPECT_EQ(facade_->HexCharToIntValue('b'), 11);
    EXPECT_TRUE(facade_->IsPrintable("abc"));

    SNACC::AsnOcts secret("s3cret", 6);
    engine_->ResetAsnOcts(secret);
    EXPECT_EQ(secret.Len(), 6u);
    // The contents become six spaces while the length stays 6.
    EXPECT_EQ(std::string(secret.c_str(), secret.Len()), "      ");
    SNACC::AsnOcts empty;
    engine_->ResetAsnOcts(empty);
    EXPECT_EQ(empty.Len(), 0u);
}

TEST(AdaptersUninitialised, GuardedMembersFailWithoutTouchingTheConverter) {
    commdb::test::ResetEngine();
    // With a configuration path that does not exist, the engine has nothing to initialise from.
    // The variable has to be set before Reload, which reads the settings again.
    setenv("COMMDB_CONFIG", "/nonexistent/commdb.json", 1);
    NORVSetting::Setting::Reload();
    COskCommDBEngine* facade = COskCommDBEngine::Instance("Uninit");
    commdb_log::LogCapture capture;
    std::string fdn = "untouched";
    EXPECT_EQ(facade->AdpDevID2FDN(1, fdn), DBRC_FAILURE);
    // The guard returns before the converter is called, so the output keeps its text.
    EXPECT_EQ(fdn, "untouched");
    EXPECT_EQ(facade->AdpSubmapID2ObjID("S1"), DBRC_FAILURE);
    // These helpers signal the missing initialisation by -1 or false.
    EXPECT_EQ(facade->HexCharToIntValue('a'), -1);
    EXPECT_FALSE(facade->IsPrintable("a"));
    std::string out;
    EXPECT_EQ(facade->ConvertHexStringToString("41", out), -1);
    EXPECT_TRUE(capture.Contains("ERROR:InitCommonDB failed! m_poDBConnMgr is NULL!"));
    EXPECT_EQ(facade->INT2STR(5), "5");  // no guard
    commdb::test::ResetEngine();
}

TEST(AdaptersUninitialised, NoConverterMeansNoSeparatorNotACrash) {
    commdb::test::ResetEngine();
    // Switched off after the reset and before the facade is obtained, so the new engine does not
    // start with a converter.
    NORVsac::ProductResourceIDConvert::SetAvailableForTest(false);
    COskCommDBEngine* facade = COskCommDBEngine::Instance("NoConverter");
    EXPECT_EQ(facade->GetNEDNSeparator(), "");
    EXPECT_EQ(facade->GetLocalNM(), "");
    // With no separator known, a nested DN also counts as a device DN, and GetDevResDN returns it
    // uncut.
    EXPECT_TRUE(facade->IsDevResDN("NE=1,slot=2"));
    EXPECT_EQ(facade->GetDevResDN("NE=1,slot=2"), "NE=1,slot=2");
    std::string out;
    EXPECT_EQ(facade->AdpLinkLRDN2LRObj(0, "NM1/NE=1", 0, out), DBRC_FAILURE);
    NORVsac::ProductResourceIDConvert::SetAvailableForTest(true);
    commdb::test::ResetEngine();
}

}  // namespace
