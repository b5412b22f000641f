// Bulk ASN.1 resource records and the caller-SQL iid reader, against
// seed_res_groups.sql on the backend the run names.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <list>
#include <sstream>
#include <string>
#include <vector>

#include "asn1/commdb.h"
#include "log/log_capture.h"
#include "res_test_fixture.h"
#include "rwdb/fault.h"

namespace {

using SNACC::AsnBuf;
using SNACC::AsnLen;
using Records = std::list<AsnResourceTabEx>;
using Lines = std::vector<std::string>;

// Takes the length from the octets, so a zero byte inside a value would show up in a comparison
// and not cut it short.
std::string Text(const SNACC::AsnOcts& octets) {
    return std::string(octets.c_str(), octets.Len());
}

int Int(const SNACC::AsnInt& value) {
    return static_cast<int>(static_cast<AsnIntType>(value));
}

// One record as text: its columns, attribute 30, the stored attributes and
// the location groups (each part sorted, as rows come in no set order), and
// its maintainers; with a check of the attribute order inside the record.
std::string Dump(const AsnResourceTabEx& r) {
    // A record with an unexpected shape returns early with a text naming the problem, so a failing
    // comparison shows the reason directly.
    std::ostringstream out;
    out << Text(r.dn) << '|' << Int(r.maintype) << '|' << Int(r.subtype) << '|' << Int(r.inumber);
    if (r.resAttrList == nullptr || r.maintainList == nullptr) {
        return out.str() + "|no lists";
    }
    std::vector<const SNACC::AsnResAttrTab*> attrs;
    for (const auto& a : *r.resAttrList) {
        attrs.push_back(&a);
    }
    const auto line = [](const SNACC::AsnResAttrTab& a) {
        return std::to_string(Int(a.attrid)) + "=" + Text(a.value) + "/" +
               std::to_string(Int(a.attrgid));
    };
    // The cursor moves through the attributes in list order: one entry for attribute 30, the
    // stored ones up to the first 60, then groups of four. With two stored attributes and two
    // locations it goes 1, 3, 7, 11 and ends at the size.
    std::size_t at = 0;
    if (attrs.empty() || Int(attrs[0]->attrid) != 30) {
        return out.str() + "|attribute 30 is not first";
    }
    out << "|" << line(*attrs[at++]);
    Lines stored;
    for (; at < attrs.size() && Int(attrs[at]->attrid) != 60; ++at) {
        stored.push_back(line(*attrs[at]));
    }
    Lines groups;
    // Only complete groups are consumed. One to three leftover entries end the loop early and are
    // caught by the size check after it.
    for (; at + 4 <= attrs.size(); at += 4) {
        std::string group;
        for (int k = 0; k < 4; ++k) {
            if (Int(attrs[at + static_cast<std::size_t>(k)]->attrid) != 60 + k) {
                return out.str() + "|location group out of order";
            }
            group += line(*attrs[at + static_cast<std::size_t>(k)]) + ";";
        }
        groups.push_back(group);
    }
    if (at != attrs.size()) {
        return out.str() + "|stray attributes after the locations";
    }
    Lines maintainers;
    for (const auto& m : *r.maintainList) {
        maintainers.push_back(std::to_string(Int(m.id)) + ":" + Text(m.name) + ":" + Text(m.dept) +
                              ":" + Text(m.phoneno) + ":" + Text(m.email));
    }
    // Each part writes its bar even when it is empty, so a record without locations and
    // maintainers ends in "||" and the parts cannot be confused.
    for (Lines* part : {&stored, &groups, &maintainers}) {
        std::sort(part->begin(), part->end());
        out << "|";
        for (const std::string& item : *part) {
            out << '[' << item << ']';
        }
    }
    return out.str();
}

Lines Dumps(const Records& records) {
    Lines lines;
    for (const AsnResourceTabEx& r : records) {
        lines.push_back(Dump(r));
    }
    return lines;
}

// This device has two location rows. The group with the empty province sorts first because '/'
// comes before 'N', whichever order the rows arrived in.
const std::string k501 =
    "NE=501|1|10|0|30=dev-501/0|[1=10.0.5.1/1][31=/3][50=1,2/5]"
    "|[60=Land/0;61=/0;62=Hill/0;63=2 Top Rd/0;][60=Land/0;61=North/0;62=Harbour/0;63=1 Quay "
    "St/0;]|[1:alice:ops:100:alice@example.org][2:bob:net:200:bob@example.org]";
// Expected records for iids 501 to 506 in that order. After the full record come a non-device with
// the value "-1", a list that is not all ids, a list with blanks around its ids, a dn that yields
// no location, and an empty list; the test thus covers each way a maintainer list is accepted or
// passed over.
const Lines kAll = {
    k501,
    "NE=501,shelf=1|2|3|4|30=/0|[50=-1/5]||",
    "NE=503|1|10|0|30=dev-503/0|[50=1,x/5]||",
    "NE=504|1|10|0|30=dev-504/0|[50= 1 , 5 /5]||[1:alice:ops:100:alice@example.org][5:eve:sec:"
    "500:eve@example.org]",
    "bad-dn|1|10|0|30=bad/0|||",
    "NE=506|1|10|0|30=dev-506/0|[50=/5]||",
};

class BulkRecordsTest : public commdb::test::ResTest {
  protected:
    // Fills tbl_Tmp_IID as a caller does and reads the records on the same
    // connection, the pool's only one: a second lease would fail.
    int Read(const std::vector<int>& iids, Records& out) {
        RWDBConnection* conn = nullptr;
        GuardConn lease(conn, engine->GetDBConnMgr());
        EXPECT_NE(conn, nullptr);
        // The work table is permanent, so rows left by an earlier call would otherwise join into
        // this one.
        EXPECT_TRUE(conn->executeSql("delete from zemdb..tbl_Tmp_IID").status().isValid());
        for (const int iid : iids) {
            EXPECT_TRUE(conn->executeSql("insert into zemdb..tbl_Tmp_IID values (" +
                                         std::to_string(iid) + ")")
                            .status()
                            .isValid());
        }
        // The lease is still held here and ends only when this function returns, so the rows are
        // read on the connection that wrote them.
        return ResGroupsTestAccess::BulkReadResInfoFromTblTmpIID(*engine, conn, out);
    }
    // A count is a single integer column, so the iid reader can fetch it. It takes its own lease,
    // so call it only after the test's lease has ended. The result -1 means no row came back, as
    // opposed to an empty table.
    int WorkTableRows() {
        std::list<int> count;
        EXPECT_EQ(ResGroupsTestAccess::GetResIIDsBySql(
                      *engine, "select count(*) from zemdb..tbl_Tmp_IID", count),
                  0);
        return count.empty() ? -1 : count.front();
    }
};

// The iids go in descending, so the ascending result cannot merely be insertion order.
TEST_F(BulkRecordsTest, OneRecordPerIidInAscendingOrder) {
    Records out(1);
    EXPECT_EQ(Read({506, 505, 504, 503, 502, 501}, out), 0);
    // Six new records plus the one entry the list was built with.
    ASSERT_EQ(out.size(), 7u);
    out.pop_front();  // what the caller held stays, in front
    EXPECT_EQ(Dumps(out), kAll);
}

// Iid 507000 has no resource row and yields nothing. The doubled 501 gives one record with its
// three stored attributes and two maintainers repeated, but still two location groups, since the
// location select does not join the work table.
TEST_F(BulkRecordsTest, AnIidTwiceListsItsRowsTwice) {
    Records out;
    EXPECT_EQ(Read({501, 501, 507000}, out), 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(Dump(out.front()),
              "NE=501|1|10|0|30=dev-501/0|[1=10.0.5.1/1][1=10.0.5.1/1][31=/3][31=/3][50=1,2/5][50="
              "1,2/5]|[60=Land/0;61=/0;62=Hill/0;63=2 Top Rd/0;][60=Land/0;61=North/0;62=Harbour/"
              "0;63=1 Quay St/0;]|[1:alice:ops:100:alice@example.org][1:alice:ops:100:alice@"
              "example.org][2:bob:net:200:bob@example.org][2:bob:net:200:bob@example.org]");
}

// No iids is a success that adds nothing, not an error.
TEST_F(BulkRecordsTest, EmptyWorkTable) {
    Records out(1);
    EXPECT_EQ(Read({}, out), 0);
    EXPECT_EQ(out.size(), 1u);
}

// Encodes and decodes each record, then compares the consumed length with the written one and the
// two dumps with each other. The three iids cover a full record, one without locations and one
// without location rows but with maintainers.
TEST_F(BulkRecordsTest, RecordsSurviveBerEncoding) {
    Records out;
    ASSERT_EQ(Read({501, 502, 504}, out), 0);
    for (const AsnResourceTabEx& record : out) {
        AsnBuf buffer;
        const AsnLen encoded = record.BEnc(buffer);
        AsnResourceTabEx decoded;
        AsnLen decoded_length = 0;
        decoded.BDec(buffer, decoded_length);
        EXPECT_EQ(decoded_length, encoded);
        EXPECT_EQ(Dump(decoded), Dump(record));
    }
}

// Every failure: -2, the caller's list as it was, and tbl_Tmp_IID untouched.
TEST_F(BulkRecordsTest, FailuresLeaveTheOutputAndTheWorkTable) {
    // arm is run right before the call under test, and logged is a text that must then appear in
    // the captured log.
    struct Case {
        const char* what;
        std::function<void()> arm;
        const char* logged;
    };
    // Statements from the arming on: resources, attributes, locations, the
    // attribute-50 rows, then one maintainer statement per list.
    const Case cases[] = {
        {"resources", [] { rwdb::fault::FailStatement(1); },
         "BulkReadResInfoFromTblTmpIID() failure!"},
        {"attributes", [] { rwdb::fault::FailStatement(2); },
         "BulkReadResInfoFromTblTmpIID() failure!"},
        {"locations", [] { rwdb::fault::FailStatement(3); },
         "BulkReadResInfoFromTblTmpIID() failure!"},
        {"maintainer lists", [] { rwdb::fault::FailStatement(4); },
         "BulkReadResInfoFromTblTmpIID1 failed!"},
        {"maintainers", [] { rwdb::fault::FailStatement(5); },
         "read Maintaininfo failed in BulkReadResInfoFromTblTmpIID!"},
        {"a fetch", [] { rwdb::fault::FailFetch(3); },
         "Read failed in BulkReadResInfoFromTblTmpIID!"},
        {"an exception", [] { rwdb::fault::ThrowOnStatement(2); },
         "Exception in BulkReadResInfoFromTblTmpIID!"},
        {"out of memory", [] { rwdb::fault::ThrowOnStatement(4, true); },
         "Exception in BulkReadResInfoFromTblTmpIID!"},
    };
    for (const Case& c : cases) {
        // A fresh list with one entry per case, so the size check shows that nothing was appended
        // and nothing removed.
        Records out(1);
        commdb_log::LogCapture log;
        RWDBConnection* conn = nullptr;
        {
            // The inner scope ends the lease before WorkTableRows asks the pool for its only
            // connection.
            GuardConn lease(conn, engine->GetDBConnMgr());
            ASSERT_NE(conn, nullptr);
            ASSERT_TRUE(conn->executeSql("delete from zemdb..tbl_Tmp_IID").status().isValid());
            ASSERT_TRUE(
                conn->executeSql("insert into zemdb..tbl_Tmp_IID values (501)").status().isValid());
            // Armed after the delete and insert, so that statement 1 is the resource select.
            // Arming earlier would shift every number in the table above.
            c.arm();
            EXPECT_EQ(ResGroupsTestAccess::BulkReadResInfoFromTblTmpIID(*engine, conn, out), -2)
                << c.what;
            // Cleared before the row count runs, so that a fault still pending cannot hit that
            // statement.
            rwdb::fault::Reset();
        }
        EXPECT_EQ(out.size(), 1u) << c.what;
        EXPECT_EQ(WorkTableRows(), 1) << c.what;
        EXPECT_TRUE(log.Contains(c.logged)) << c.what;
    }
}

TEST_F(BulkRecordsTest, NoConnectionNoEngine) {
    Records out;
    EXPECT_EQ(ResGroupsTestAccess::BulkReadResInfoFromTblTmpIID(*engine, nullptr, out), -11);
    std::list<int> iids = {1};
    EXPECT_EQ(ResGroupsTestAccess::GetAllResourceByLstIID(*engine, iids, out), -1);
    EXPECT_TRUE(out.empty());
}

// Starts with 7 in the list to show that results are appended, and sorts before comparing because
// the select sets no order.
TEST_F(BulkRecordsTest, GetResIIDsBySql) {
    std::list<int> iids = {7};
    EXPECT_EQ(ResGroupsTestAccess::GetResIIDsBySql(
                  *engine, "select iid from zemdb..tbl_Resource where devid = 600", iids),
              0);
    iids.sort();
    EXPECT_EQ(iids, (std::list<int>{7, 600, 601, 602}));

    commdb_log::LogCapture log;
    // Both this failing statement and the refused delete leave the four ids alone, which the count
    // of seven below relies on: 4 held plus 3 read again.
    EXPECT_EQ(ResGroupsTestAccess::GetResIIDsBySql(*engine, "select iid from nowhere", iids), -2);
    EXPECT_TRUE(log.Contains("ExcSql() failure!"));
    // The caller's text may only read.
    EXPECT_EQ(
        ResGroupsTestAccess::GetResIIDsBySql(*engine, "delete from zemdb..tbl_Resource", iids), -2);
    EXPECT_EQ(ResGroupsTestAccess::GetResIIDsBySql(
                  *engine, "select iid from zemdb..tbl_Resource where devid = 600", iids),
              0);
    EXPECT_EQ(iids.size(), 7u);  // the three rows again, nothing deleted
    // Back to four known entries, so that the last check can tell whether the exception changed
    // the list.
    iids = {7, 600, 601, 602};
    rwdb::fault::ThrowOnStatement(1);
    EXPECT_EQ(ResGroupsTestAccess::GetResIIDsBySql(*engine, "select 1", iids), -2);
    EXPECT_TRUE(log.Contains("Exception in ExecSql!"));
    EXPECT_EQ(iids.size(), 4u);
}

}  // namespace
