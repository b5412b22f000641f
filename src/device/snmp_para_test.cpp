// SNMP parameters per device, default SNMP profiles and IP interface tables
// against the test schema, on the backend the test run names.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "asn1/commdb.h"
#include "log/log_capture.h"
#include "rwdb/fault.h"
#include "snmp_test_fixture.h"

namespace {

using commdb::test::kContextID;
using commdb::test::kContextName;
using commdb::test::kEngineID;
using commdb::test::kEngineID5;
using commdb::test::kMarker;
using commdb::test::Secret;
using commdb::test::SnmpTest;

// Runs the engine's SNMP and interface readers against the fixture's rows and checks return codes,
// records, log lines and leftover temporary tables. The helpers sort results or flatten them to
// strings, so the checks don't depend on the order in which the server returns rows. Output
// containers are mostly seeded with dummy entries, which shows whether a call replaced, emptied or
// left them. A log capture has to exist before the call it observes, and injected faults are armed
// just before a call. Tests that drop a table do so after their other checks on it.
std::vector<unsigned int> Ids(const std::list<stDevSNMPPara>& records) {
    std::vector<unsigned int> ids;
    for (const stDevSNMPPara& r : records) {
        ids.push_back(r.ulDevID);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Gives the first record with the id, as a pointer into records that lasts as long as that list
// does, or null if there is none. The tests dereference the result directly, so they use it for
// ids they have already counted on. Device 2 has two records, and this would find just one of
// them.
const stDevSNMPPara* Find(const std::list<stDevSNMPPara>& records, unsigned int id) {
    for (const stDevSNMPPara& r : records) {
        if (r.ulDevID == id) {
            return &r;
        }
    }
    return nullptr;
}

// Takes the length from Len() because a context name can hold a zero byte; building the string
// from c_str() alone would stop there and compare a shorter value.
std::string Text(const SNACC::AsnOcts& octets) {
    return std::string(octets.c_str(), octets.Len());
}

// No captured line holds a clear secret or any stored value of one.
void ExpectNoSecretIn(const commdb_log::LogCapture& capture) {
    for (const std::string& line : capture.Lines()) {
        EXPECT_EQ(line.find("M4rk"), std::string::npos) << line;
        EXPECT_EQ(line.find("clear text, not a box"), std::string::npos) << line;
        EXPECT_EQ(line.find("c2VjcmV0"), std::string::npos) << line;
    }
}

TEST_F(SnmpTest, DeviceRecordsByVersion) {
    commdb_log::LogCapture capture;
    // The three dummy records must be gone afterwards: the call returns 8 and the id list below
    // has exactly 8 entries, so records added to the old ones would show up as 11.
    std::list<stDevSNMPPara> out(3);
    ASSERT_EQ(db->GetDevSNMPPara({}, out), 8);
    // Not the shelf of device 1, not the device of another management node.
    EXPECT_EQ(Ids(out), (std::vector<unsigned int>{1, 2, 2, 5, 7, 20, 21, 4294967295u}));
    EXPECT_TRUE(capture.Contains("GetDevSNMPPara: the row of NM9/NE=8 names no device, skipped."));

    const stDevSNMPPara& v3 = *Find(out, 1);
    EXPECT_EQ(v3.iVersion, 3);
    EXPECT_EQ(v3.strCol3, Secret("c3"));
    EXPECT_EQ(v3.strCol4, Secret("c4"));
    EXPECT_EQ(v3.strCol17, Secret("c17"));
    EXPECT_EQ(v3.strCol19, Secret("c19"));
    EXPECT_EQ(v3.iCol5, 5);
    EXPECT_EQ(v3.iCol6, -6);
    EXPECT_EQ(v3.iCol7, 7);
    EXPECT_EQ(v3.usCol8, 70008 - 65536);  // cut to 16 bits
    EXPECT_EQ(v3.usCol9, 9);
    EXPECT_EQ(v3.usCol12, 65535);
    EXPECT_EQ(v3.strCol13, "md5");
    EXPECT_EQ(v3.strContextName, kContextName);
    EXPECT_EQ(v3.strContextID, kContextID);
    EXPECT_EQ(v3.strEngineID, kEngineID);
    EXPECT_EQ(v3.usCol16, 16);
    EXPECT_EQ(v3.usCol18, 18);
    EXPECT_EQ(v3.strCol20, "left trimmed  ");

    // SNMPv2c: the table's SNMPv3-only values are not read.
    for (const stDevSNMPPara& r : out) {
        // Device 2 has two records, so Find won't do here; version 1 with a filled column 3 picks
        // the one to look at.
        if (r.ulDevID == 2 && r.iVersion == 1 && !r.strCol3.empty()) {
            EXPECT_EQ(r.strCol3, Secret("v2-c3"));
            EXPECT_EQ(r.strCol4, Secret("v2-c4"));
            // A concatenation equals "" just when each part is empty, so one comparison covers
            // five fields. The same form is used for empty fields further down.
            EXPECT_EQ(r.strContextName + r.strContextID + r.strEngineID + r.strCol17 + r.strCol19,
                      "");
            EXPECT_EQ(r.usCol16, 16);
        }
    }
    const stDevSNMPPara& v1 = *Find(out, 4294967295u);
    EXPECT_EQ(v1.strCol3, Secret("v1-c3"));
    EXPECT_EQ(v1.strCol4 + v1.strCol13 + v1.strCol20, "");  // NULL texts

    // SNMPv3 without a context name: one line, an empty name, the rest decoded.
    const stDevSNMPPara& no_name = *Find(out, 5);
    EXPECT_EQ(no_name.strContextName, "");
    EXPECT_EQ(no_name.strContextID, kContextID);
    EXPECT_EQ(no_name.strEngineID, kEngineID5);
    EXPECT_TRUE(capture.Contains("GetDevSNMPPara() strContextName lenth is error! "));
    // This reader hands out a record whose version is 7, unchanged; GetAllSNMPDevID leaves that
    // device out, as AllSnmpDeviceIds checks.
    EXPECT_EQ(Find(out, 7)->iVersion, 7);
    ExpectNoSecretIn(capture);
}

TEST_F(SnmpTest, MalformedStoredValuesLeaveEmptyFields) {
    commdb_log::LogCapture capture;
    std::list<stDevSNMPPara> out;
    // Both devices come back although their stored values are broken, so the count is 2. ASSERT is
    // used because the lines below dereference what Find returns.
    ASSERT_EQ(db->GetDevSNMPPara({20, 21}, out), 2);
    const stDevSNMPPara& bad = *Find(out, 20);
    EXPECT_EQ(bad.strCol3 + bad.strCol4 + bad.strCol17 + bad.strCol19, "");
    EXPECT_EQ(bad.strContextName + bad.strContextID + bad.strEngineID, "");
    EXPECT_EQ(bad.strCol13, "bad");  // the row is still returned
    // Each refused id is logged on its own, by field and row, so a single row can produce several
    // lines.
    for (const char* field : {"strContextName", "strContextID", "strEngineID"}) {
        EXPECT_TRUE(capture.Contains(std::string("GetDevSNMPPara: the stored ") + field +
                                     " of NM1/NE=20 is refused."))
            << field;
    }
    // Truncated, tampered, sealed with another key; column 19 is sound.
    const stDevSNMPPara& boxes = *Find(out, 21);
    EXPECT_EQ(boxes.strCol3 + boxes.strCol4 + boxes.strCol17, "");
    EXPECT_EQ(boxes.strCol19, Secret("c19"));
    // Four broken columns on device 20 and three on device 21 make seven expected lines.
    for (const char* where :
         {"3 of NM1/NE=20", "4 of NM1/NE=20", "17 of NM1/NE=20", "19 of NM1/NE=20",
          "3 of NM1/NE=21", "4 of NM1/NE=21", "17 of NM1/NE=21"}) {
        EXPECT_TRUE(capture.Contains(std::string("GetDevSNMPPara: the stored secret in column ") +
                                     where + " is unreadable."))
            << where;
    }
    // Column 19 of device 21 decrypts, so it must not be reported; the three broken columns next
    // to it don't spoil it.
    EXPECT_FALSE(capture.Contains("19 of NM1/NE=21"));
    ExpectNoSecretIn(capture);
}

TEST_F(SnmpTest, OversizedStoredValues) {
    if (db_->backend() != "sqlite") {
        GTEST_SKIP() << "PostgreSQL refuses texts longer than their varchar(255) columns";
    }
    // 383 bytes of engine id: their hex text and its zero need 767 bytes.
    std::string too_long;
    ZEMUtility::EncodeString(std::string(383, 'e'), too_long);
    std::string fits;
    // 382 bytes need 382 * 2 + 1 = 765 bytes as hex text with its zero and are still accepted, so
    // the two values lie on either side of the limit.
    ZEMUtility::EncodeString(std::string(382, 'f'), fits);
    db_->Exec(
        "insert into zemdb..tbl_devsnmppara (dn, iVersion, Col3, szContextName, "
        "szEngineID) values ('NM1/NE=22', 3, '" +
        std::string(100000, 'Q') + "', '" + fits + "', '" + too_long + "')");
    // Started after the insert, so no captured line can come from the statement that carries the
    // long run of Q; the QQQQ check below then speaks for the reader alone.
    commdb_log::LogCapture capture;
    std::list<stDevSNMPPara> out;
    ASSERT_EQ(db->GetDevSNMPPara({22}, out), 1);
    EXPECT_EQ(out.front().strCol3, "");
    EXPECT_EQ(out.front().strContextName, std::string(382, 'f'));
    EXPECT_EQ(out.front().strEngineID, "");
    EXPECT_TRUE(
        capture.Contains("GetDevSNMPPara: the stored strEngineID of NM1/NE=22 is refused."));
    EXPECT_TRUE(capture.Contains("column 3 of NM1/NE=22 is unreadable."));
    EXPECT_FALSE(capture.Contains("QQQQ"));
}

TEST_F(SnmpTest, IdListsAndTheirTable) {
    struct Case {
        std::list<unsigned int> ids;
        std::vector<unsigned int> expected;
    };
    // An unknown id such as 99 adds nothing and is no error, the repeated id in {1, 1} doesn't
    // double the record, and an empty list means each device. The first case has several ids on
    // purpose of order: it is the one that meets the leftover table made below.
    const Case cases[] = {
        {{1, 2, 99}, {1, 2, 2}},
        {{1}, {1}},
        {{4294967295u}, {4294967295u}},
        {{99}, {}},
        {{1, 1}, {1}},
        {{}, {1, 2, 2, 5, 7, 20, 21, 4294967295u}},
    };
    // A table an earlier call left on the connection is no obstacle, and is gone after.
    // (Made in the backend's own form: a lease drops the "#" tables the kit saw made.)
    COskCommDBInternal* engine =
        COskCommDBInternal::Instance(COskCommDBInternal::GetModuleName(), 3);
    RWDBConnection* conn = engine->GetDBConnMgr()->Lease();
    ASSERT_TRUE(conn->executeSql("create temp table \"#GDevSNMPPara\"(dn varchar(255))")
                    .status()
                    .isValid());
    engine->GetDBConnMgr()->Release(conn);
    // Confirms that the leftover table really is there, since otherwise the first case would prove
    // nothing about it.
    ASSERT_TRUE(TempTableExists("#GDevSNMPPara"));
    for (const Case& c : cases) {
        std::list<stDevSNMPPara> out(2);
        EXPECT_EQ(db->GetDevSNMPPara(c.ids, out), static_cast<int>(c.expected.size()));
        EXPECT_EQ(Ids(out), c.expected);
        EXPECT_FALSE(TempTableExists("#GDevSNMPPara"));
    }
}

// Every failure of both id-list readers: a negative code, nothing in out, no
// table left behind, no secret in the log.
TEST_F(SnmpTest, FailuresClearOutAndDropTheTable) {
    enum Reader { kParameters, kInterfaces };
    struct Case {
        Reader reader;
        const char* what;
        // Kept as a function so that the fault is armed right before the call under test, not
        // while the case table is being built.
        std::function<void()> arm;
        std::list<unsigned int> ids;
        int result;
        const char* logged;
    };
    // With two ids, two statements for the temporary table come before the select, so a fault
    // aimed at the select counts to 3; with one id the select is statement 1. Failures reported by
    // a status end in DBRC_DB_ERROR, thrown ones in DBRC_FAILURE. A fetch failure logs the same
    // text for both readers.
    const Case cases[] = {
        {kParameters,
         "fill",
         [] { rwdb::fault::FailBulkInsert(true); },
         {1, 2},
         DBRC_DB_ERROR,
         "GetDevSNMPPara:BulkInsertIntToTbl failure(-2)."},
        {kParameters,
         "fetch in mid-stream",
         [] { rwdb::fault::FailFetch(2); },
         {1, 2},
         DBRC_DB_ERROR,
         "GetDevIPIfInfo: BulkReader error!"},
        {kParameters,
         "fetch, one id",
         [] { rwdb::fault::FailFetch(1); },
         {1},
         DBRC_DB_ERROR,
         "GetDevIPIfInfo: BulkReader error!"},
        {kParameters,
         "exception in the select",
         [] { rwdb::fault::ThrowOnStatement(3); },
         {1, 2},
         DBRC_FAILURE,
         "GetDevSNMPPara() exception! "},
        {kParameters,
         "exception, one id",
         [] { rwdb::fault::ThrowOnStatement(1); },
         {1},
         DBRC_FAILURE,
         "GetDevSNMPPara() exception! "},
        {kParameters,
         "statement",
         [] { rwdb::fault::FailStatement(3); },
         {1, 2},
         DBRC_DB_ERROR,
         "GetDevSNMPPara():ExecuteSql failure("},
        {kInterfaces,
         "fill",
         [] { rwdb::fault::FailBulkInsert(true); },
         {1, 2},
         DBRC_DB_ERROR,
         "GetDevIPIfInfo:BulkInsertIntToTbl failure(-2)."},
        {kInterfaces,
         "fetch in mid-stream",
         [] { rwdb::fault::FailFetch(2); },
         {1, 2},
         DBRC_DB_ERROR,
         "GetDevIPIfInfo: BulkReader error!"},
        {kInterfaces,
         "exception",
         [] { rwdb::fault::ThrowOnStatement(3); },
         {1, 2},
         DBRC_FAILURE,
         "GetDevIPIfInfo() exception! "},
        {kInterfaces,
         "statement",
         [] { rwdb::fault::FailStatement(1); },
         {1},
         DBRC_DB_ERROR,
         "GetDevIPIfInfo():ExecuteSql failure("},
    };
    for (const Case& c : cases) {
        commdb_log::LogCapture capture;
        std::list<stDevSNMPPara> records(1);
        // Device 9 is in no case's id list. It is there so that an empty map afterwards shows the
        // call cleared it, like the dummy entry in records.
        std::map<unsigned int, std::list<IPIfTab>> interfaces = {{9, {}}};
        c.arm();
        const int rc = c.reader == kParameters ? db->GetDevSNMPPara(c.ids, records)
                                               : db->GetDevIPIfInfo(c.ids, interfaces);
        // Disarmed before the checks, so that a fault still pending can't strike a later statement
        // or the next case.
        rwdb::fault::Reset();
        EXPECT_EQ(rc, c.result) << c.what;
        EXPECT_TRUE(c.reader == kParameters ? records.empty() : interfaces.empty()) << c.what;
        EXPECT_TRUE(capture.Contains(c.logged)) << c.what;
        EXPECT_FALSE(TempTableExists(c.reader == kParameters ? "#GDevSNMPPara" : "#GDevIPIfInfo"))
            << c.what;
        ExpectNoSecretIn(capture);
    }
    // Has to come last, because the cases above need the table. Without it the statement itself
    // fails, here with an empty id list and so without injected faults, and the dummy record must
    // still be removed.
    db_->Exec("drop table zemdb..tbl_devsnmppara");
    std::list<stDevSNMPPara> out(1);
    EXPECT_EQ(db->GetDevSNMPPara({}, out), DBRC_DB_ERROR);
    EXPECT_TRUE(out.empty());
}

TEST_F(SnmpTest, AllSnmpDeviceIds) {
    // The 42 must be replaced: it is missing from the expected ids, and the count of 8 would
    // otherwise be 9.
    std::list<unsigned int> out = {42};
    // Version 7 is left out; devices 1 (its shelf's row names it too) and 2
    // come twice; the foreign row is skipped.
    EXPECT_EQ(db->GetAllSNMPDevID(out), 8);
    std::vector<unsigned int> ids(out.begin(), out.end());
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<unsigned int>{1, 1, 2, 2, 5, 20, 21, 4294967295u}));
    db_->Exec("drop table zemdb..tbl_devsnmppara");
    commdb_log::LogCapture capture;
    // A missing table gives DBRC_FAILURE here, whereas GetDevSNMPPara reports DBRC_DB_ERROR for
    // the same condition.
    EXPECT_EQ(db->GetAllSNMPDevID(out), DBRC_FAILURE);
    EXPECT_TRUE(capture.Contains("GetAllSNMPDevID() failure!"));
}

TEST_F(SnmpTest, EngineIdRoundTrip) {
    std::list<stDevSNMPPara> records;
    ASSERT_GT(db->GetDevSNMPPara({}, records), 0);
    int v3_with_id = 0;
    for (const stDevSNMPPara& r : records) {
        if (r.iVersion != 3 || r.strEngineID.empty()) {
            continue;
        }
        ++v3_with_id;
        // The lookup appends to what dns holds and returns the resulting size: one match on top of
        // "kept" gives 2, and one match in an empty vector gives 1 below.
        std::vector<std::string> dns = {"kept"};
        EXPECT_EQ(COskCommDBInternal::Instance(COskCommDBInternal::GetModuleName(), 3)
                      ->GetDNbyEngineID(r.strEngineID, dns),
                  2);
        EXPECT_EQ(dns, (std::vector<std::string>{"kept", "NM1/NE=" + std::to_string(r.ulDevID)}));
    }
    // Guards the loop above, which skips records without a version 3 engine id and would pass
    // without a single lookup if it skipped them all.
    EXPECT_EQ(v3_with_id, 2);  // devices 1 and 5
    COskCommDBInternal* engine =
        COskCommDBInternal::Instance(COskCommDBInternal::GetModuleName(), 3);
    // Found by the stored text alone, whatever the row's version.
    std::vector<std::string> dns;
    EXPECT_EQ(engine->GetDNbyEngineID(commdb::test::kEngineID2, dns), 1);
    EXPECT_EQ(dns, (std::vector<std::string>{"NM1/NE=2"}));
    dns.clear();
    // The first 7 bytes of a stored id must not match, since the lookup compares the whole id and
    // not a prefix.
    EXPECT_EQ(engine->GetDNbyEngineID(std::string(kEngineID.data(), 7), dns), 0);
    EXPECT_EQ(engine->GetDNbyEngineID("a'b", dns), 0);  // the stored quote is no encoding
    // The quotes have to stay part of the compared value. Read as SQL, the condition '1'='1' would
    // hold for each row and the result would be more than 0.
    EXPECT_EQ(engine->GetDNbyEngineID("x' or '1'='1", dns), 0);
    EXPECT_TRUE(dns.empty());
}

TEST_F(SnmpTest, SslParametersAreNotRead) {
    std::list<stDevSSLPara> out(2);
    EXPECT_EQ(db->GetDevSSLPara({1}, out), DBRC_FAILURE);
    // Unlike the SNMP readers, which clear their output when a query fails, this call leaves the
    // two dummy records in place.
    EXPECT_EQ(out.size(), 2u);
}

// Joins name and version, as in "lab-v3/3", because the name alone doesn't tell two versions of
// one profile apart. The version is an ASN.1 integer and needs the cast before to_string. Each
// profile must have its snmpPara set.
std::vector<std::string> Names(const std::list<AsnDefaultSnmpPara>& profiles) {
    std::vector<std::string> names;
    for (const AsnDefaultSnmpPara& p : profiles) {
        names.push_back(Text(p.profileName) + "/" +
                        std::to_string(static_cast<AsnIntType>(p.snmpPara->version)));
    }
    return names;
}

TEST_F(SnmpTest, DefaultProfilesByUserAndKey) {
    using Names_ = std::vector<std::string>;
    struct Case {
        const char* what;
        std::list<_DftSnmpParaKey> keys;
        int user;
        Names_ expected;  // in order: the statement orders by name
    };
    // Three profiles are shared: Zeta, lab-v3 version 1 and public-v2. User 5 adds beta and lab-v3
    // version 3, which makes 5; user 7 adds alpha, which makes 4; user 0 sees 3 + 2 + 1 = 6. The
    // key cases run as user 0, so that the keys alone decide what is left.
    const Case cases[] = {
        {"user 0: every profile",
         {},
         0,
         {"Zeta/3", "alpha/2", "beta/1", "lab-v3/1", "lab-v3/3", "public-v2/1"}},
        {"user 5: shared ones and its own",
         {},
         5,
         {"Zeta/3", "beta/1", "lab-v3/1", "lab-v3/3", "public-v2/1"}},
        {"user 7", {}, 7, {"Zeta/3", "alpha/2", "lab-v3/1", "public-v2/1"}},
        {"any version", {{"lab-v3", -1}}, 0, {"lab-v3/1", "lab-v3/3"}},
        {"one version", {{"lab-v3", 3}}, 0, {"lab-v3/3"}},
        {"two keys, one name", {{"lab-v3", 3}, {"lab-v3", 1}}, 0, {"lab-v3/1", "lab-v3/3"}},
        {"names are exact", {{"LAB-V3", -1}, {"lab", -1}}, 0, {}},
        {"version mismatch", {{"public-v2", 3}}, 0, {}},
    };
    for (const Case& c : cases) {
        std::list<AsnDefaultSnmpPara> out(1);
        // Sort ties (lab-v3 twice) by version: the server may give either first.
        EXPECT_EQ(db->GetDftSNMPPara(c.keys, c.user, out), static_cast<int>(c.expected.size()))
            << c.what;
        Names_ names = Names(out);
        // Sorts by byte value, which puts Zeta before alpha since capitals come first in ASCII,
        // whatever collation the server orders by. The expected lists are written in that order.
        std::stable_sort(names.begin(), names.end());
        EXPECT_EQ(names, c.expected) << c.what;
    }
}

TEST_F(SnmpTest, DefaultProfileMembers) {
    commdb_log::LogCapture capture;
    std::list<AsnDefaultSnmpPara> out;
    // User 5 and these keys give 5 records: two versions of lab-v3 and one each of public-v2, Zeta
    // and beta.
    ASSERT_EQ(
        db->GetDftSNMPPara({{"lab-v3", -1}, {"public-v2", -1}, {"Zeta", 3}, {"beta", 1}}, 5, out),
        5);
    // The pointers lead into the records of out, so out must not be changed while they are in use.
    // The version is part of the key because lab-v3 occurs twice and one record would otherwise
    // replace the other.
    std::map<std::string, const SNACC::AsnSnmpPara*> by_name;
    for (const AsnDefaultSnmpPara& p : out) {
        by_name[Text(p.profileName) + "/" +
                std::to_string(static_cast<AsnIntType>(p.snmpPara->version))] = p.snmpPara;
    }
    const SNACC::AsnSnmpPara& v3 = *by_name.at("lab-v3/3");
    EXPECT_EQ(Text(v3.col3), Secret("l3"));
    EXPECT_EQ(Text(v3.col4), Secret("l4"));
    EXPECT_EQ(Text(v3.col17), Secret("l17"));
    EXPECT_EQ(Text(v3.col19), Secret("l19"));
    EXPECT_EQ(Text(v3.contextName), kContextName);  // with its zero byte
    EXPECT_EQ(Text(v3.contextID), kContextID);
    EXPECT_EQ(Text(v3.col13), "sha");
    EXPECT_EQ(static_cast<AsnIntType>(v3.col10), 6);
    EXPECT_EQ(static_cast<AsnIntType>(v3.col18), 5);  // iUserID, copied like the rest
    // Version 1: hex text straight into bytes, set as text (cut at the zero byte).
    const SNACC::AsnSnmpPara& v1 = *by_name.at("lab-v3/1");
    EXPECT_EQ(Text(v1.contextName), "lab");
    EXPECT_EQ(Text(v1.contextID), "A");
    EXPECT_EQ(static_cast<AsnIntType>(v1.col5), 161);
    EXPECT_EQ(Text(v1.col3) + Text(v1.col17), "");
    const SNACC::AsnSnmpPara& public_v2 = *by_name.at("public-v2/1");
    EXPECT_EQ(Text(public_v2.col3), Secret("p3"));
    // Each record owns its set: the one working set was copied deeply.
    EXPECT_NE(&v3, &public_v2);
    // Zeta is a version 3 profile without a context name: the empty value is logged, and the
    // context id after it is still decoded.
    EXPECT_EQ(Text(by_name.at("Zeta/3")->contextName), "");
    EXPECT_EQ(Text(by_name.at("Zeta/3")->contextID), kContextID);
    EXPECT_TRUE(capture.Contains("GetDevSNMPPara() strContextName lenth is error! "));
    // beta is version 1, so its name goes straight through the hex conversion. A refused value
    // leaves the member empty and the profile in the list.
    EXPECT_EQ(Text(by_name.at("beta/1")->contextName), "");
    EXPECT_TRUE(
        capture.Contains("GetDftSNMPPara: the stored context name of profile beta is "
                         "refused."));
    ExpectNoSecretIn(capture);

    // The records survive their list being copied and the copy being wiped.
    std::list<AsnDefaultSnmpPara> copy = out;
    for (AsnDefaultSnmpPara& p : copy) {
        COskCommDBInternal::Instance(COskCommDBInternal::GetModuleName(), 3)
            ->ResetAsnOcts(p.snmpPara->col3);
    }
    // Both references lead into out, not into copy. If copying a record shared its snmpPara
    // instead of duplicating it, the reset above would have emptied these secrets as well.
    EXPECT_EQ(Text(v3.col3), Secret("l3"));
    EXPECT_EQ(Text(public_v2.col3), Secret("p3"));
}

TEST_F(SnmpTest, DefaultProfileFailures) {
    std::list<AsnDefaultSnmpPara> out(1);
    commdb_log::LogCapture capture;
    // Failing the second fetch lets the first one through, so out may already hold a copied record
    // when the error comes; the empty list shows that it is taken back.
    rwdb::fault::FailFetch(2);
    EXPECT_EQ(db->GetDftSNMPPara({}, 0, out), DBRC_FAILURE);
    EXPECT_TRUE(out.empty());
    rwdb::fault::ThrowOnStatement(1);
    // The call before emptied the list, so it is seeded again; otherwise the next emptiness check
    // would hold even if nothing was cleared.
    out.resize(1);
    EXPECT_EQ(db->GetDftSNMPPara({}, 0, out), DBRC_FAILURE);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(capture.Contains("GetDftSNMPPara() error!"));
    rwdb::fault::Reset();
    db_->Exec("drop table zemdb..tbl_dftsnmppara");
    // User 5 brings in the where clause. The logged statement is compared as text, so the two
    // spaces after "from" in GetDftSNMPPara matter here.
    EXPECT_EQ(db->GetDftSNMPPara({}, 5, out), DBRC_FAILURE);
    EXPECT_TRUE(
        capture.Contains("GetDftSNMPPara:Query DB fail! SQL=select * from  "
                         "zemdb..tbl_dftsnmppara where iUserID =0 or iUserID = 5 order by "
                         "szProfileName"));
    ExpectNoSecretIn(capture);
}

// Without a usable key every record still comes back, with empty secrets, and
// each unreadable secret is logged by its row, never by its value.
TEST_F(SnmpTest, KeyFileRefused) {
    struct Case {
        const char* what;
        std::function<std::string()> key_file;
    };
    // The cases are a file that doesn't exist, one with mode 0604 that other users can read, one
    // that is a byte short of 32, and one whose key isn't the one the stored secrets were sealed
    // with. The files are written inside the loop, when each function is called.
    const Case cases[] = {
        {"missing", [&] { return dir_.File("absent.key"); }},
        {"world-readable",
         [&] { return commdb_test::WriteKeyFile(dir_.File("world.key"), 32, 0604); }},
        {"31 bytes", [&] { return commdb_test::WriteKeyFile(dir_.File("short.key"), 31); }},
        {"another key", [&] { return commdb_test::WriteKeyFile(dir_.File("new.key")); }},
    };
    for (const Case& c : cases) {
        config_->Json()["norv"]["zem"]["secret"]["keyFile"] = c.key_file();
        config_->Apply();
        commdb_log::LogCapture capture;
        std::list<stDevSNMPPara> out;
        // Three records: one for device 1 and two for device 2.
        EXPECT_EQ(db->GetDevSNMPPara({1, 2}, out), 3) << c.what;
        for (const stDevSNMPPara& r : out) {
            EXPECT_EQ(r.strCol3 + r.strCol4 + r.strCol17 + r.strCol19, "") << c.what;
        }
        // Engine ids are encoded, not encrypted, so they decode without a usable key.
        EXPECT_EQ(Find(out, 1)->strEngineID, kEngineID) << c.what;
        EXPECT_TRUE(capture.Contains("column 17 of NM1/NE=1 is unreadable.")) << c.what;
        std::list<AsnDefaultSnmpPara> profiles;
        EXPECT_EQ(db->GetDftSNMPPara({{"lab-v3", 3}}, 0, profiles), 1) << c.what;
        EXPECT_EQ(Text(profiles.front().snmpPara->col19), "") << c.what;
        EXPECT_TRUE(capture.Contains("column 19 of profile lab-v3 is unreadable.")) << c.what;
        ExpectNoSecretIn(capture);
    }
}

// Turns each row into one space-separated string and sorts the strings per device. An empty text
// still leaves its separator, which is why some expected rows end in several spaces. On the way it
// checks that each row sits under its own device id.
std::map<unsigned int, std::vector<std::string>> Interfaces(
    const std::map<unsigned int, std::list<IPIfTab>>& out) {
    std::map<unsigned int, std::vector<std::string>> rows;
    for (const auto& [id, list] : out) {
        for (const IPIfTab& r : list) {
            EXPECT_EQ(r.ulDevID, id);
            // ReadInterfaceRows doesn't assign this member, so it must still be empty.
            EXPECT_EQ(r.strReserved, "");
            rows[id].push_back(std::to_string(r.usCol2) + " " + std::to_string(r.iCol3) + " " +
                               r.strCol4 + " " + std::to_string(r.usCol5) + " " +
                               std::to_string(r.usCol6) + " " + r.strCol7 + " " + r.strCol8 + " " +
                               r.strCol9);
        }
        std::sort(rows[id].begin(), rows[id].end());
    }
    return rows;
}

TEST_F(SnmpTest, InterfaceTables) {
    using Rows = std::map<unsigned int, std::vector<std::string>>;
    // The third device has just numbers: after "5 -3" comes an empty column 4, then "0 0", then
    // three empty texts that leave three trailing spaces.
    const Rows all = {
        {1, {"2 11 eth1 65535 3 192.0.2.9  ", "4465 10 eth0 1 2 192.0.2.1 255.255.255.0 up"}},
        {2, {"1 20 ge-0/0/1 1 1 198.51.100.2 255.255.255.252 down"}},
        {4294967295u, {"5 -3  0 0   "}},
    };
    struct Case {
        std::list<unsigned int> ids;
        std::vector<unsigned int> devices;
    };
    const Case cases[] = {
        {{}, {1, 2, 4294967295u}}, {{1}, {1}}, {{4294967295u}, {4294967295u}}, {{3}, {}},
        {{1, 3, 2}, {1, 2}},
    };
    for (const Case& c : cases) {
        std::map<unsigned int, std::list<IPIfTab>> out = {{9, {}}};
        // The result is the number of devices found, not of rows or ids: {1} returns 1 although
        // device 1 has two rows, and {1, 3, 2} returns 2 because device 3 has none.
        EXPECT_EQ(db->GetDevIPIfInfo(c.ids, out), static_cast<int>(c.devices.size()));
        Rows expected;
        for (const unsigned int id : c.devices) {
            expected[id] = all.at(id);
        }
        EXPECT_EQ(Interfaces(out), expected);
        EXPECT_FALSE(TempTableExists("#GDevIPIfInfo"));
    }
}

TEST_F(SnmpTest, NotInitialisedGuard) {
    // The configuration is applied before the engine is reset and fetched again, so that the new
    // instance starts with a database name that doesn't exist.
    config_->Server()["dbInfo"] = "nosuchdb";
    config_->Apply();
    commdb::test::ResetEngine();
    db = COskCommDBEngine::Instance("SnmpTest");
    std::list<stDevSNMPPara> records(1);
    std::list<unsigned int> ids = {7};
    std::list<AsnDefaultSnmpPara> profiles(1);
    std::map<unsigned int, std::list<IPIfTab>> interfaces = {{9, {}}};
    std::vector<std::string> dns = {"kept"};
    EXPECT_EQ(db->GetDevSNMPPara({1}, records), DBRC_FAILURE);
    EXPECT_EQ(db->GetAllSNMPDevID(ids), DBRC_FAILURE);
    EXPECT_EQ(db->GetDftSNMPPara({}, 0, profiles), DBRC_FAILURE);
    EXPECT_EQ(db->GetDevIPIfInfo({1}, interfaces), DBRC_FAILURE);
    EXPECT_EQ(COskCommDBInternal::Instance(COskCommDBInternal::GetModuleName(), 3)
                  ->GetDNbyEngineID(kEngineID, dns),
              DBRC_FAILURE);
    // The five containers were seeded with one entry each, so a total of 5 shows that these calls
    // returned before clearing or adding anything.
    EXPECT_EQ(records.size() + ids.size() + profiles.size() + interfaces.size() + dns.size(), 5u);
}

}  // namespace
