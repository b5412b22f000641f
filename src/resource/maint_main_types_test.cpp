// Maintainers, main types, the DN by number and type, and the maintainer
// filter, against seed_res_groups.sql on the backend the run names.
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <set>
#include <string>
#include <vector>

#include "asn1/commdb.h"
#include "log/log_capture.h"
#include "res_test_fixture.h"
#include "rwdb/fault.h"

namespace {

using Maintainers = std::list<AsnDevMaintenanceInfo>;

// Copies by pointer and length, so the result holds exactly Len() bytes and doesn't depend on a
// terminating zero.
std::string Text(const SNACC::AsnOcts& octets) {
    return std::string(octets.c_str(), octets.Len());
}

// Turns each record into one "id:name:dept:phone:email" string. A multiset ignores the order in
// which rows arrive, yet a record appended twice still shows up as a difference.
std::multiset<std::string> Dump(const Maintainers& list) {
    std::multiset<std::string> out;
    for (const AsnDevMaintenanceInfo& m : list) {
        out.insert(std::to_string(static_cast<AsnIntType>(m.id)) + ":" + Text(m.name) + ":" +
                   Text(m.dept) + ":" + Text(m.phoneno) + ":" + Text(m.email));
    }
    return out;
}

// The ids run 1, 2, 3, 5 with a gap at 4, and record 3 has empty dept, phone and email, which Dump
// renders as "3:o'neil:::". Tests that ask for ids 1 to 5000 therefore expect just these four.
const std::multiset<std::string> kEveryone = {"1:alice:ops:100:alice@example.org",
                                              "2:bob:net:200:bob@example.org",
                                              "3:o'neil:::", "5:eve:sec:500:eve@example.org"};

// Builds "1,2,...,5000", with a comma before every id but the first, to exercise an id list far
// longer than the set of matching rows.
std::string ManyIds() {
    std::string ids;
    for (int id = 1; id <= 5000; ++id) {
        ids += (id == 1 ? "" : ",") + std::to_string(id);
    }
    return ids;
}

class MaintainersTest : public commdb::test::ResTest {};

TEST_F(MaintainersTest, GetMaintainerNamesAppends) {
    std::string names;
    // The result is the number of names added. Their order isn't fixed, so the next check accepts
    // both.
    EXPECT_EQ(db->GetMaintainerNames({1, 2}, names), 2);
    EXPECT_TRUE(names == "alice,bob" || names == "bob,alice") << names;
    const std::string before = names;
    EXPECT_EQ(db->GetMaintainerNames({3}, names), 1);
    EXPECT_EQ(names, before + "o'neil");  // the first name of a call follows directly

    std::list<int> many;
    for (int id = 1; id <= 5000; ++id) {
        many.push_back(id);
    }
    names.clear();
    // The count is of names found, not of ids asked for: 5000 ids match four rows.
    EXPECT_EQ(db->GetMaintainerNames(many, names), 4);

    commdb_log::LogCapture log;
    EXPECT_EQ(db->GetMaintainerNames({}, names), -2);
    EXPECT_TRUE(log.Contains("Get Maintainer failed in GetMaintainerNames! SQL=select name from"));
    rwdb::fault::ThrowOnStatement(1);
    EXPECT_EQ(db->GetMaintainerNames({1}, names), -2);
    EXPECT_TRUE(log.Contains("Execute GetMaintainerNames fail!"));
}

TEST_F(MaintainersTest, LoadDevMaintInfoReplacesOnlyOnSuccess) {
    // Two default records are in the list beforehand. If the load appended instead of replacing,
    // the dump would hold six entries rather than four.
    Maintainers out(2);
    EXPECT_EQ(db->LoadDevMaintInfo(out), 0);
    EXPECT_EQ(Dump(out), kEveryone);
    // The unary plus turns each captureless lambda into a plain function pointer. Without it the
    // three lambdas would have three different types and the braced list could not be deduced. The
    // arms cover a failing statement, a failing fetch and a thrown exception; after each one the
    // list must still hold the earlier full load, with no partial result.
    for (const auto& arm :
         {+[] { rwdb::fault::FailStatement(1); }, +[] { rwdb::fault::FailFetch(2); },
          +[] { rwdb::fault::ThrowOnStatement(1); }}) {
        arm();
        EXPECT_EQ(db->LoadDevMaintInfo(out), -1);
        rwdb::fault::Reset();
        EXPECT_EQ(Dump(out), kEveryone);
    }
}

TEST_F(MaintainersTest, AppendMaintenanceInfoTakesIdListsOnly) {
    struct Case {
        std::string ids;
        int result;
        std::multiset<std::string> appended;
    };
    // "-1" is a well-formed id that matches no row, so it succeeds and appends nothing. An empty
    // text, an empty field as in "1,,2", or anything other than numbers and commas with blanks
    // around them gives -2.
    const Case cases[] = {
        {"1,2", 0, {"1:alice:ops:100:alice@example.org", "2:bob:net:200:bob@example.org"}},
        {" 1 , 2 ", 0, {"1:alice:ops:100:alice@example.org", "2:bob:net:200:bob@example.org"}},
        {"3", 0, {"3:o'neil:::"}},
        {"-1", 0, {}},
        {ManyIds(), 0, kEveryone},
        {"1,x", -2, {}},
        {"", -2, {}},
        {"1;2", -2, {}},
        {"1,,2", -2, {}},
        {"1) or (1=1", -2, {}},
    };
    for (const Case& c : cases) {
        // One default record sits at the front as a marker. An append must leave it there, so
        // popping it afterwards leaves only what the call added; a call that cleared the list
        // would trip the ASSERT or lose a record from the dump.
        Maintainers out(1);
        commdb_log::LogCapture log;
        EXPECT_EQ(db->AppendMaintenanceInfo(c.ids, out), c.result) << c.ids.substr(0, 20);
        ASSERT_FALSE(out.empty());
        out.pop_front();
        EXPECT_EQ(Dump(out), c.appended) << c.ids.substr(0, 20);
        // The failure text must be logged exactly when the result is negative, so a successful
        // call that logs it fails here too.
        EXPECT_EQ(log.Contains("AppendMaintenanceInfo failed("), c.result < 0);
    }
    Maintainers out;
    rwdb::fault::FailStatement(1);
    EXPECT_EQ(db->AppendMaintenanceInfo("1", out), -2);
    rwdb::fault::ThrowOnStatement(1);
    EXPECT_EQ(db->AppendMaintenanceInfo("1", out), -2);
    EXPECT_TRUE(out.empty());
}

TEST_F(MaintainersTest, GetResIDbyResNumberAndResType) {
    std::string dn = "keep";
    // Three outcomes are told apart: a match returns 1 and sets dn, no match returns 0 and empties
    // dn, and a database failure returns -1 and leaves dn as it was.
    EXPECT_EQ(db->GetResIDbyResNumberAndResType(4, 2, 3, dn), 1);
    EXPECT_EQ(dn, "NE=501,shelf=1");
    EXPECT_EQ(db->GetResIDbyResNumberAndResType(99, 9, 9, dn), 0);
    EXPECT_EQ(dn, "");
    dn = "keep";
    rwdb::fault::FailStatement(1);
    EXPECT_EQ(db->GetResIDbyResNumberAndResType(4, 2, 3, dn), -1);
    rwdb::fault::ThrowOnStatement(1);
    EXPECT_EQ(db->GetResIDbyResNumberAndResType(4, 2, 3, dn), -1);
    EXPECT_EQ(dn, "keep");
}

TEST_F(MaintainersTest, IsLogicResType) {
    struct Case {
        int type;
        int result;
        bool flag;
    };
    for (const Case& c : {Case{1, 1, false}, Case{2, 1, true}, Case{3, 1, true}}) {
        // Starts as the opposite of the expected value, so a call that returns 1 without writing
        // the flag is caught.
        bool flag = !c.flag;
        EXPECT_EQ(db->IsLogicResType(c.type, flag), c.result) << c.type;
        EXPECT_EQ(flag, c.flag) << c.type;
    }
    // An unknown type must leave the flag alone. Both start values are needed: with false alone,
    // "unchanged" and "set to false" would look the same.
    for (const bool start : {false, true}) {
        bool flag = start;
        EXPECT_EQ(db->IsLogicResType(99, flag), 0);
        EXPECT_EQ(flag, start);
    }
    bool flag = false;
    rwdb::fault::FailStatement(1);
    EXPECT_EQ(db->IsLogicResType(2, flag), -2);
    rwdb::fault::ThrowOnStatement(1);
    EXPECT_EQ(db->IsLogicResType(2, flag), -2);
    EXPECT_FALSE(flag);
}

TEST_F(MaintainersTest, LoadResMainTypeAppendsRowsByPosition) {
    std::list<_ResMainType> out(1);
    EXPECT_EQ(db->LoadResMainType(out), 3);
    // One record is there before the call, so three appended rows make four.
    ASSERT_EQ(out.size(), 4u);
    out.pop_front();
    std::set<std::string> rows;
    for (const _ResMainType& t : out) {
        rows.insert(std::to_string(t.iColumn1) + "|" + t.strColumn2 + "|" +
                    std::to_string(t.iColumn3) + "|" + std::to_string(t.iColumn4));
    }
    EXPECT_EQ(rows, (std::set<std::string>{"1|device|0|7", "2|board|2|8", "3||1|9"}));
    commdb_log::LogCapture log;
    rwdb::fault::FailStatement(1);
    EXPECT_EQ(db->LoadResMainType(out), -1);
    EXPECT_TRUE(log.Contains("LoadResMainType() failure!"));
    rwdb::fault::ThrowOnStatement(1);
    EXPECT_EQ(db->LoadResMainType(out), -1);
    EXPECT_TRUE(log.Contains("LoadResMainType() error! "));
    rwdb::fault::ThrowOnStatement(1, true);
    EXPECT_EQ(db->LoadResMainType(out), -1);  // out of memory too
    // Three rows remain after the pop above, which shows that none of the failed calls appended
    // anything.
    EXPECT_EQ(out.size(), 3u);
}

TEST_F(MaintainersTest, ProcessMaintainInfoKeepsWholeIdMatches) {
    const std::list<int> all = {501, 502, 503, 504, 506, 508, 509};
    struct Case {
        std::string sql;
        std::list<int> iids;
        std::list<int> kept;
    };
    const std::string by_id = "select id from zemdb..tbl_maintenanceinfo where id = ";
    // Each case gives the maintainer query, the iids offered and the iids expected to remain. An
    // empty query filters nothing, so all seven stay.
    const Case cases[] = {
        {by_id + "2", all, {501}}, {by_id + "1", all, {501, 503, 509}},
        {by_id + "5", all, {}},  // " 1 , 5 " holds no ",5,"
        {by_id + "99", all, {}},   {"", all, all},
        {by_id + "1", {}, {}},
    };
    for (const Case& c : cases) {
        // Works on a copy because the call narrows the list in place; sorting afterwards makes the
        // comparison independent of the order it leaves.
        std::list<int> iids = c.iids;
        EXPECT_EQ(ResGroupsTestAccess::ProcessMaintainInfo(*engine, c.sql, iids), 0) << c.sql;
        iids.sort();
        EXPECT_EQ(iids, c.kept) << c.sql;
    }
    commdb_log::LogCapture log;
    std::list<int> iids = all;
    EXPECT_EQ(ResGroupsTestAccess::ProcessMaintainInfo(*engine, "select id from nowhere", iids),
              -2);
    EXPECT_TRUE(log.Contains("ProcessMaintainInfo failed ProcessMaintainInfo!"));
    // The caller's text may only read; what follows is the library's own.
    EXPECT_EQ(ResGroupsTestAccess::ProcessMaintainInfo(
                  *engine, "delete from zemdb..tbl_maintenanceinfo", iids),
              -2);
    EXPECT_EQ(iids, all);
    // Lets the caller's query through and fails the statement after it, which has its own log
    // text. The list must survive this as well.
    rwdb::fault::FailStatement(2);
    EXPECT_EQ(ResGroupsTestAccess::ProcessMaintainInfo(*engine, by_id + "1", iids), -2);
    EXPECT_TRUE(log.Contains("ProcessMaintainInfo failed!"));
    rwdb::fault::ThrowOnStatement(1);
    EXPECT_EQ(ResGroupsTestAccess::ProcessMaintainInfo(*engine, by_id + "1", iids), -2);
    EXPECT_EQ(iids, all);
}

}  // namespace
