// The temporary-table fillers: what each leaves behind after success and after
// each kind of failure, on the backend the test run names.
#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <map>
#include <set>
#include <string>

#include "engine_fixture/engine_fixture.h"
#include "engine_test_access.h"
#include "log/log_capture.h"
#include "osk_commdb_internal.h"
#include "rwdb/fault.h"

namespace {

// The step of a fill that a case makes fail. Each value is turned into a rwdb::fault setting just
// before the fill and lifted right after it, and the table is then looked at on the same
// connection. kCreate leaves no table, while the later faults leave either an empty table or none,
// depending on the filler.
enum class Fault { kNone, kCreate, kSingleInsert, kBulkInsert, kException };

// One row of the case table. The two drop flags must agree with the filler's FillPlan:
// drop_on_insert_failure, and drop_on_bulk_failure_or_exception, which also covers a thrown step.
struct Filler {
    const char* name;
    // Fills the table with n generated values.
    std::function<int(COskCommDBInternal&, const RWDBConnection*, const RWCString&, int n)> fill;
    // Used to aim a fault at the INSERT by position: with 2 it is the third statement of the fill,
    // and with an index it is the fourth. A statement added to the fill shifts this number.
    int statements_before_insert;  // drop, create (and index)
    bool drops_on_single_failure;
    bool drops_on_bulk_failure;
    const char* first_column;    // what the first row's first column must read
    const char* exception_text;  // logged when a step throws
};

// Each value holds a quote, because a one-value list is written into SQL text and needs escaping
// while longer lists are bound as they are. Both ways must store the same text. The values are
// distinct, so the map filler also gets n entries.
std::list<std::string> Texts(int n) {
    std::list<std::string> values;
    for (int i = 0; i < n; ++i) {
        values.push_back("dn'" + std::to_string(i));
    }
    return values;
}

const std::vector<Filler>& Fillers() {
    static const std::vector<Filler> fillers = {
        {"ints",
         [](COskCommDBInternal& e, const RWDBConnection* c, const RWCString& t, int n) {
             std::list<int> values;
             for (int i = 0; i < n; ++i) {
                 // Row 0 is negative, so the sign has to survive both the %d of the single INSERT
                 // and the bound column. For n = 3 the list is -1, 1, 2.
                 values.push_back(i == 0 ? -1 : i);
             }
             return e.BulkInsertIntToTbl(c, t, "iid", values);
         },
         2, false, false, "-1", "BulkInsertToTbl() error!"},
        {"strings",
         [](COskCommDBInternal& e, const RWDBConnection* c, const RWCString& t, int n) {
             return e.BulkInsertToTbl(c, t, Texts(n));
         },
         2, false, true, "dn'0", "BulkInsertToTbl(): ResIdentifier error!"},
        {"map",
         [](COskCommDBInternal& e, const RWDBConnection* c, const RWCString& t, int n) {
             std::map<std::string, std::string> values;
             for (const auto& text : Texts(n)) {
                 // The map hands its rows over in key order, and "dn'0" sorts before every other
                 // key even at n = 1000, so it is still the first row inserted.
                 values[text] = "res" + text;
             }
             return CommDBInternalTestAccess::FillMap(e, c, t, values);
         },
         2, false, true, "dn'0", "BulkInsertToTbl(): ResIdentifier error!"},
        {"identifiers",
         [](COskCommDBInternal& e, const RWDBConnection* c, const RWCString& t, int n) {
             std::list<_ResIdentifier> values;
             for (int i = 0; i < n; ++i) {
                 // The varying number goes into the first member, which is not the main type. The
                 // table's first column is maintype, so row 0 reads 1 and not 100.
                 values.push_back({i + 100, 1, 2});
             }
             return CommDBInternalTestAccess::FillIdentifiers(e, c, t, values);
         },
         2, true, true, "1", "BulkInsertToTbl(): ResIdentifier error!"},
        {"column strings",
         [](COskCommDBInternal& e, const RWDBConnection* c, const RWCString& t, int n) {
             return e.BulkInsertToTbl(c, "nodeid", t, Texts(n));
         },
         3, false, true, "dn'0", "BulkInsertToTbl(): NodeID error!"},
    };
    return fillers;
}

class TempTables : public commdb::test::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // A skip in the base SetUp only returns from that function. Without this check the engine
        // would be started for a test that is not going to run.
        if (IsSkipped()) {
            return;
        }
        ASSERT_TRUE(COskCommDBInternal::InitCommDB("TempTables", 3));
        engine_ = COskCommDBInternal::Instance("TempTables", 3);
        // Fills conn_ and holds the connection for the whole test. Temporary tables belong to one
        // connection, so fills and checks have to share it.
        lease_ = std::make_unique<GuardConn>(conn_, engine_->GetDBConnMgr());
        ASSERT_NE(conn_, nullptr);
    }
    void TearDown() override {
        // The lease came from the engine's connection manager, so it goes back before the base
        // class tears down. After a skipped SetUp it is null and the reset does nothing.
        lease_.reset();
        EngineTest::TearDown();
    }

    // Rows in the table, or -1 when it does not exist on this connection.
    int Rows(const RWCString& table, const RWDBConnection& conn) {
        RWDBResult result = conn.executeSql("select count(*) from " + table.std());
        RWDBReader reader = result.table().reader();
        // A count query gives one row even for an empty table, so no row or a bad status means
        // that the table could not be read. That keeps -1 (no table) apart from 0 (empty table).
        if (!result.status().isValid() || !reader()) {
            return -1;
        }
        int count = 0;
        reader >> count;
        return count;
    }
    std::string FirstValue(const RWCString& table) {
        // Every filler's first column is read as text, integers included, so one expected string
        // per filler is enough. There is no order by: the row is the first one the backend
        // returns.
        RWDBReader reader = conn_->executeSql("select * from " + table.std()).table().reader();
        std::string value;
        if (reader()) {
            reader >> value;
        }
        return value;
    }

    COskCommDBInternal* engine_ = nullptr;
    RWDBConnection* conn_ = nullptr;
    std::unique_ptr<GuardConn> lease_;
};

TEST_F(TempTables, EveryFillerAfterSuccessAndEachFailure) {
    // All cases share one name, so each fill also has to get past whatever the previous case left
    // under it.
    const RWCString table = "#tbl_Fill";
    for (const Filler& filler : Fillers()) {
        for (const int n : {0, 1, 2, 1000}) {
            for (const Fault fault : {Fault::kNone, Fault::kCreate, Fault::kSingleInsert,
                                      Fault::kBulkInsert, Fault::kException}) {
                // The statement faults aimed at the INSERT need n = 1, as an empty list inserts
                // nothing and a longer one goes through the bulk inserter. Bulk faults need n of
                // at least 2 for the same reason. Each filler thus runs 12 cases: 4 without a
                // fault, 4 for create, 1 single, 1 exception and 2 bulk.
                const bool single = fault == Fault::kSingleInsert || fault == Fault::kException;
                if ((single && n != 1) || (fault == Fault::kBulkInsert && n < 2)) {
                    continue;
                }
                SCOPED_TRACE(std::string(filler.name) + " n=" + std::to_string(n) +
                             " fault=" + std::to_string(static_cast<int>(fault)));
                // Statement positions are counted from here, so the checks of the previous case do
                // not shift them.
                rwdb::fault::Reset();
                const int insert_statement = filler.statements_before_insert + 1;
                switch (fault) {
                    case Fault::kCreate:
                        // Statement 1 is the drop of a leftover table and statement 2 is the
                        // create, for every filler.
                        rwdb::fault::FailStatement(2);
                        break;
                    case Fault::kSingleInsert:
                        rwdb::fault::FailStatement(insert_statement);
                        break;
                    case Fault::kBulkInsert:
                        rwdb::fault::FailBulkInsert(true);
                        break;
                    case Fault::kException:
                        rwdb::fault::ThrowOnStatement(insert_statement);
                        break;
                    case Fault::kNone:
                        break;
                }
                // A new capture for each case, so that a text logged by an earlier case cannot
                // satisfy the check below.
                commdb_log::LogCapture capture;
                const int result = filler.fill(*engine_, conn_, table, n);
                // Lifted before the checks, which run statements of their own on this connection.
                rwdb::fault::Reset();

                int expected_rows = n;
                if (fault == Fault::kNone) {
                    EXPECT_EQ(result, 0);
                } else {
                    // A step that reports failure gives DBRC_DB_ERROR, while one that throws ends
                    // in the filler's catch block and gives DBRC_FAILURE.
                    EXPECT_EQ(result, fault == Fault::kException ? DBRC_FAILURE : DBRC_DB_ERROR);
                    const bool dropped =
                        fault == Fault::kCreate ||
                        (fault == Fault::kSingleInsert && filler.drops_on_single_failure) ||
                        (fault == Fault::kBulkInsert && filler.drops_on_bulk_failure) ||
                        (fault == Fault::kException && filler.drops_on_bulk_failure);
                    // A failed create counts as dropped because the table never came to exist.
                    // Otherwise a table that is kept holds 0 rows, since its only insert failed.
                    // The integer filler, for example, keeps its table after a failed bulk insert.
                    expected_rows = dropped ? -1 : 0;
                }
                if (fault == Fault::kException) {
                    EXPECT_TRUE(capture.Contains(filler.exception_text));
                }
                EXPECT_EQ(Rows(table, *conn_), expected_rows);
                if (fault == Fault::kNone && n > 0) {
                    EXPECT_EQ(FirstValue(table), filler.first_column);  // quotes went in doubled
                }
            }
        }
    }
}

// A NUL byte in a table name, a column name or a value fails the fill: cut,
// the name would be another table and the value another key.
TEST_F(TempTables, NulInANameOrAValueFailsTheFill) {
    const RWCString cut = "#tbl_Nul";
    // The length is given because a plain literal would end at the NUL: 8 characters of name, the
    // NUL and the x make 10.
    const RWCString named(std::string("#tbl_Nul\0x", 10));
    for (const Filler& filler : Fillers()) {
        for (const int n : {0, 1, 2}) {
            SCOPED_TRACE(std::string(filler.name) + " n=" + std::to_string(n));
            // With n = 0 there is nothing to insert, so the failure has to come from the create
            // itself.
            EXPECT_EQ(filler.fill(*engine_, conn_, named, n), DBRC_DB_ERROR);
            EXPECT_EQ(Rows(cut, *conn_), -1);
        }
    }
    const RWCString column(std::string("iid\0x", 5));
    EXPECT_EQ(engine_->BulkInsertIntToTbl(conn_, cut, column, {1}), DBRC_DB_ERROR);
    // This overload takes the column before the table, the reverse of BulkInsertIntToTbl above.
    // Both are RWCString, so the compiler does not notice a swap.
    EXPECT_EQ(engine_->BulkInsertToTbl(conn_, column, cut, Texts(1)), DBRC_DB_ERROR);
    for (const int n : {1, 2}) {
        SCOPED_TRACE("value, n=" + std::to_string(n));
        // One value takes the INSERT text and two take the bulk insert. With n = 2 the second
        // value is a plain "dn", which must not be stored either.
        std::list<std::string> values(static_cast<std::size_t>(n), "dn");
        values.front() += std::string("\0x", 2);
        EXPECT_EQ(engine_->BulkInsertToTbl(conn_, cut, values), DBRC_DB_ERROR);
        EXPECT_LE(Rows(cut, *conn_), 0);  // empty or dropped, never holding "dn"
        EXPECT_EQ(engine_->BulkInsertToTbl(conn_, "nodeid", cut, values), DBRC_DB_ERROR);
        EXPECT_LE(Rows(cut, *conn_), 0);
    }
}

// Text of letters that does not compress, as a long stored value may be.
std::string Scrambled(std::size_t length, unsigned seed) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        // Unsigned arithmetic wraps, so the sequence is well defined. The letter comes from the
        // upper bits, as the low bits of such a generator repeat quickly. Seed 1 becomes
        // 1103527590, whose upper half is 16838, and 16838 % 26 = 16 gives 'q'.
        seed = seed * 1103515245u + 12345u;
        text += static_cast<char>('a' + (seed >> 16) % 26);
    }
    return text;
}

// Every text table takes values of any length, alone or in a list, and gives
// them back whole: one long value must not fail the fill.
TEST_F(TempTables, TextColumnsTakeAnyLength) {
    const RWCString table = "#tbl_Long";
    // The first list takes the single INSERT with one value of 256 characters. The second takes
    // the bulk insert, and its 3000-character value is over kIndexedTextMax, so the column
    // overload creates no index for it.
    const std::list<std::list<std::string>> lists = {
        {std::string(256, 'n')},
        {"short", std::string(300, 'x') + "'", Scrambled(3000, 1)},
    };
    for (const std::list<std::string>& values : lists) {
        std::map<std::string, std::string> map;
        for (const std::string& value : values) {
            map[value] = Scrambled(value.size(), 2);
        }
        // The column overload is given "dn" so that one select reads all three tables. The map
        // fill has to stay last: the resdn query after the loop reads the table it leaves.
        const std::function<int()> fills[] = {
            [&] { return engine_->BulkInsertToTbl(conn_, table, values); },
            [&] { return engine_->BulkInsertToTbl(conn_, "dn", table, values); },
            [&] { return CommDBInternalTestAccess::FillMap(*engine_, conn_, table, map); },
        };
        for (const auto& fill : fills) {
            SCOPED_TRACE(values.size());
            ASSERT_EQ(fill(), 0);
            std::set<std::string> got;
            RWDBReader reader = conn_->executeSql("select dn from " + table.std()).table().reader();
            while (reader()) {
                std::string value;
                reader >> value;
                got.insert(value);
            }
            // Compared as sets, because the select has no order by.
            EXPECT_EQ(got, std::set<std::string>(values.begin(), values.end()));
        }
        if (values.size() > 1) {
            RWDBReader reader = conn_
                                    ->executeSql("select resdn from " + table.std() +
                                                 " where dn = '" + Scrambled(3000, 1) + "'")
                                    .table()
                                    .reader();
            std::string resdn;
            ASSERT_TRUE(reader());
            reader >> resdn;
            EXPECT_EQ(resdn, Scrambled(3000, 2));
        }
    }
}

TEST_F(TempTables, GuardAndConnectionChecks) {
    // DBRC_BAD_ARGUMENT also shows that the engine was ready: the guarded fillers test that first
    // and would return DBRC_FAILURE. The map filler is not guarded and goes straight to the
    // connection check.
    EXPECT_EQ(engine_->BulkInsertIntToTbl(nullptr, "#t", "c", {1}), DBRC_BAD_ARGUMENT);
    EXPECT_EQ(engine_->BulkInsertToTbl(nullptr, "#t", std::list<std::string>{"a"}),
              DBRC_BAD_ARGUMENT);
    EXPECT_EQ(CommDBInternalTestAccess::FillMap(*engine_, nullptr, "#t", {}), DBRC_BAD_ARGUMENT);
}

TEST_F(TempTables, LeftoverTableIsReplacedAndOnlyThisConnectionSeesIt) {
    ASSERT_EQ(engine_->BulkInsertToTbl(conn_, "#tbl_Left", Texts(3)), 0);
    ASSERT_EQ(engine_->BulkInsertToTbl(conn_, "#tbl_Left", Texts(2)), 0);
    EXPECT_EQ(Rows("#tbl_Left", *conn_), 2);

    RWDBConnection* other = nullptr;
    // The first lease is still held, so this one has to get a different connection.
    GuardConn second(other, engine_->GetDBConnMgr());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(Rows("#tbl_Left", *other), -1);
    ASSERT_EQ(engine_->BulkInsertToTbl(other, "#tbl_Left", Texts(5)), 0);
    EXPECT_EQ(Rows("#tbl_Left", *other), 5);
    EXPECT_EQ(Rows("#tbl_Left", *conn_), 2);

    CommDBInternalTestAccess::DropTempTable(*engine_, *conn_, "#tbl_Left");
    EXPECT_EQ(Rows("#tbl_Left", *conn_), -1);
    CommDBInternalTestAccess::DropTempTable(*engine_, *conn_, "#tbl_Left");  // silent when absent
}

// The leftover check looks at the pooled session as the last lease left it; a
// plain lease would restore the session, drop the table and see nothing.
TEST_F(TempTables, LeftoverCheckSeesATableLeftOnThePooledConnection) {
    ASSERT_EQ(engine_->BulkInsertIntToTbl(conn_, "#tbl_Left", "id", {1, 2}), 0);
    RWDBConnection* const left_on = conn_;
    lease_.reset();  // given back without the drop
    EXPECT_TRUE(commdb::test::TempTableExists(*engine_, "#tbl_Left"));
    EXPECT_TRUE(commdb::test::TempTableExists(*engine_, "#tbl_Left"));  // looking keeps it
    {
        RWDBConnection* conn = nullptr;
        GuardConn lease(conn, engine_->GetDBConnMgr());
        // Must be the same connection, or the last check would not show that taking a lease is
        // what removed the table.
        ASSERT_EQ(conn, left_on);
    }
    EXPECT_FALSE(commdb::test::TempTableExists(*engine_, "#tbl_Left"));
}

TEST_F(TempTables, IndexClashIsOnlyLogged) {
    ASSERT_EQ(conn_->executeSql("create table #tbl_Other(nodeid int)").status().errorCode(), 0);
    // The index name is built from the column alone, so a second table filled with a nodeid column
    // asks for this same name.
    ASSERT_EQ(conn_->executeSql("create index tbl_nodeid_index on #tbl_Other(nodeid)")
                  .status()
                  .errorCode(),
              0);
    commdb_log::LogCapture capture;
    EXPECT_EQ(engine_->BulkInsertToTbl(conn_, "nodeid", "#tbl_Nodes", Texts(3)), 0);
    EXPECT_EQ(Rows("#tbl_Nodes", *conn_), 3);
    EXPECT_TRUE(capture.Contains("BulkInsertToTbl:ExecuteSql error. create index failed!"));
}

TEST_F(TempTables, TableJoinsInAQuery) {
    db_->Exec("create table zemdb..tbl_Resource (devid int, label varchar(255), maintype int)");
    for (int id = 1; id <= 5; ++id) {
        db_->Exec("insert into zemdb..tbl_Resource values (" + std::to_string(id) + ", 'd', 1)");
    }
    // Resources 1 to 5 exist and 9 does not, so the join keeps 2 and 4.
    ASSERT_EQ(engine_->BulkInsertIntToTbl(conn_, "#tbl_Ids", "devid", {2, 4, 9}), 0);
    std::list<int> out;
    EXPECT_EQ(CommDBInternalTestAccess::AppendIntBySql(
                  *engine_, conn_,
                  "select devid from zemdb..tbl_Resource where devid in (select devid from "
                  "#tbl_Ids) order by devid",
                  out),
              2);
    EXPECT_EQ(out, (std::list<int>{2, 4}));
    // An empty list still replaces the table with an empty one, so the join stays valid and finds
    // nothing instead of failing on a missing table.
    ASSERT_EQ(engine_->BulkInsertIntToTbl(conn_, "#tbl_Ids", "devid", {}), 0);
    out.clear();
    EXPECT_EQ(
        CommDBInternalTestAccess::AppendIntBySql(
            *engine_, conn_,
            "select a.devid from zemdb..tbl_Resource a, #tbl_Ids b where a.devid = b.devid", out),
        0);
}

}  // namespace
