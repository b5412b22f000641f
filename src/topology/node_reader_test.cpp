// The node reader and the node lists against the node seed, on the backend
// the test run names.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "engine_fixture/engine_fixture.h"
#include "log/log_capture.h"
#include "osk_commdb_engine.h"
#include "osk_commdb_internal.h"
#include "rwdb/fault.h"
#include "test_schema/test_schema.h"
#include "topology/topo_test_access.h"

namespace {

using commdb::test::TestDatabase;
using Ids = std::set<int>;
using Mode = COskCommDBEngine::_ETopoQueryMode;

// Every node-class row of the seed (1001..1999).
const Ids kAllNodes = {20, 101, 102, 103, 104, 105, 106, 107, 110, 111, 112, 113, 201, 203};
// Only direct children count: node 102 sits under container 20, which is itself in submap 2, so 20
// is listed here and 102 is not.
const Ids kInSubmap2 = {20, 101, 103, 104, 105};
const Ids kInSubmap12 = {106, 107, 110, 111, 112, 113};

// A set hides order and repeats, so the tests compare it together with the reader's returned
// count. With 14 returned and 14 different ids in the set, no row can have come twice.
Ids IdsOf(const std::list<NodeStruct>& nodes) {
    Ids ids;
    for (const NodeStruct& node : nodes) {
        ids.insert(node.iObjID);
    }
    return ids;
}

// Works for both output maps of GetViewNodeByObjID, whose values are nodes in one and submaps in
// the other.
template <class Record>
Ids KeysOf(const std::map<int, Record>& records) {
    Ids ids;
    for (const auto& entry : records) {
        ids.insert(entry.first);
    }
    return ids;
}

// Tests read the result with at(), which throws for an id the reader did not return, so a missing
// row cannot pass as a record full of defaults.
std::map<int, NodeStruct> ById(const std::list<NodeStruct>& nodes) {
    std::map<int, NodeStruct> by_id;
    for (const NodeStruct& node : nodes) {
        by_id[node.iObjID] = node;
    }
    return by_id;
}

// Every field, so that records from different readers compare whole.
std::string Dump(const NodeStruct& n) {
    std::ostringstream out;
    out << n.iObjID << '|' << n.iTopoClassID << '|' << n.strParentSubmapID << '|' << n.strNodeID
        << '|' << n.ulDevID << '|' << n.strSymbolType << '|' << n.strNodeType << '|' << n.strLabel
        << '|' << n.strDevIPAddr << '|' << n.usAppProcID << '|' << n.usHwDevFlag << '|'
        << n.usFixFlag << '|' << n.usLevel << '|' << n.nPosX << '|' << n.nPosY << '|'
        << n.strComment << '|' << n.iViewID << '|' << n.strAlias << "|roles";
    // Roles are written in list order, so {1, 3} gives "roles:1:3" and differs from {3, 1}.
    for (int role : n.lstRoleType) {
        out << ':' << role;
    }
    // An extra entry in this map changes the dump. A record that carries "Origin" therefore has to
    // lose it before it can equal one from GetBaseNode.
    for (const auto& [key, value] : n.mapExtInfo) {
        out << '|' << key << '=' << value;
    }
    return out.str();
}

// The dumps from GetBaseNode serve as the reference that the other readers' records are held
// against, id by id.
std::map<int, std::string> Dumps(const std::list<NodeStruct>& nodes) {
    std::map<int, std::string> dumps;
    for (const NodeStruct& node : nodes) {
        dumps[node.iObjID] = Dump(node);
    }
    return dumps;
}

// Each test gets a seeded database and an engine whose pool holds a single connection. That makes
// temp tables left behind visible to a later look, and lets a test exhaust the pool by holding one
// lease.
class TopoNodes : public commdb::test::EngineTest {
  protected:
    // The schema goes in first because the seed rows need its tables.
    void Prepare(TestDatabase& database) override {
        commdb::test::LoadSchema(database);
        commdb::test::LoadSeedFile(database, "seed_topology_nodes.sql");
    }
    void SetUp() override {
        EngineTest::SetUp();
        // A skip in the base SetUp returns only from that function. Without this check the engine
        // would be started even though the test is not going to run.
        if (IsSkipped()) {
            return;
        }
        StartOnPool("TopoNodes", 1, facade_, engine_);
    }

    // True when the temp table exists on the pooled connection.
    bool TableExists(const std::string& table) {
        // Temp tables belong to one session, so the question has to go through the engine under
        // test. Another connection to the same database would not see them.
        return commdb::test::TempTableExists(*engine_, table);
    }

    // True when an armed statement fault is still waiting: nothing ran since.
    bool NoStatementRan() { return commdb::test::StatementFaultStillArmed(*engine_); }

    // Uses EXPECT because gtest's fatal ASSERT needs a function returning void. The list comes
    // back even when the count is wrong, and the caller's own checks then run on it.
    std::list<NodeStruct> AllNodes() {
        std::list<NodeStruct> nodes;
        EXPECT_EQ(facade_->GetBaseNode(COskCommDBEngine::TOPO_QUERY_ALL, "", nodes),
                  static_cast<int>(kAllNodes.size()));
        return nodes;
    }

    // Both pointers stay null until StartOnPool has filled them. The tests call the public
    // interface through facade_ and use engine_ for internal members, the connection manager and
    // the temp table look-up.
    COskCommDBEngine* facade_ = nullptr;
    COskCommDBInternal* engine_ = nullptr;
};

// The mode is a plain int because the table also holds values such as -5 and 52, which are cast to
// the enum at the call.
struct ModeCase {
    int mode;
    std::string key;
    int rc;  // the number of nodes when not negative
    Ids ids;
};

// Seventeen columns in the order a caller's statement has to deliver them. Ids 1 and 12 are
// submaps, so this mode returns whatever rows the statement selects, while the id list mode drops
// id 1 from "101,1,x,".
const char kSelect51[] =
    "select ObjID, ParentID, ProductFDN, ViewID, TopoClassID, IconFile, Label, IPAddr, PosX, "
    "PosY, Memo, Category, ExInfo, TypeID, Alias, ParentFDN, ParentTopoClassID from "
    "topodb..V_TSNode where ObjID in (1, 12, 101)";

// The result is the number of nodes or a negative code. Several modes ignore the key and read all
// 14 nodes, and so do mode numbers such as 0, 52 and -5. A key that matches nothing gives 0, while
// one that cannot be turned into a node id or a runnable statement gives an error code.
TEST_F(TopoNodes, EveryModeSelectsItsRows) {
    // Keys are compared as exact text: "NE=7,port=%" finds nothing although "NE=7,port=%_" is the
    // real id of node 111. A device id also finds nodes below the device, so "7" gives 110, 111
    // and 112. "4294967295" and "-1" are the same 32 bits and both give node 106.
    const ModeCase cases[] = {
        {1, "", 14, kAllNodes},
        {3, "S2", 14, kAllNodes},
        {6, "x", 14, kAllNodes},
        {14, "NM1/NE=1", 14, kAllNodes},
        {0, "", 14, kAllNodes},
        {52, "", 14, kAllNodes},
        {-5, "", 14, kAllNodes},
        {2, "S2", 5, kInSubmap2},
        {2, "S12", 6, kInSubmap12},
        {2, "2", 0, {}},
        {4, "NE=1", 1, {101}},
        {4, "NE=7,port='x'", 1, {110}},
        {4, "NE=7,port=%_", 1, {111}},
        {4, "NE=7,port=%", 0, {}},
        {4, "NE=99", 0, {}},
        {4, "no node id", DBRC_BAD_ARGUMENT, {}},
        {8, "2", 2, {201, 203}},
        {8, "x", 0, {}},
        {10, "101,103", 2, {101, 103}},
        {10, "101,1,x,", 1, {101}},
        {10, "", 0, {}},
        {15, "1", 2, {101, 102}},
        {15, "7", 3, {110, 111, 112}},
        {15, "4294967295", 1, {106}},
        {15, "-1", 1, {106}},
        {15, "x'", 0, {}},
        {16, "NM1/SUB=2", 5, kInSubmap2},
        {16, "NM1/SUB='12'", 6, kInSubmap12},
        {16, "NM1/SUB=%", 0, {}},
        {17, "S20", 1, {20}},
        {17, "S1", 0, {}},
        {50, " and Label = 'core-rtr-01'", 1, {101}},
        {50, " and Label like 'agg%'", 3, {103, 104, 105}},
        {51, kSelect51, 3, {1, 12, 101}},
        {51, "select 1; select 2", DBRC_DB_ERROR, {}},
        // A statement without rows to read is no empty answer.
        {51, "", DBRC_DB_ERROR, {}},
        {51, "/* no rows */", DBRC_DB_ERROR, {}},
        {51, "delete from topodb..TSNode where ObjID = -1", DBRC_DB_ERROR, {}},
        // A NUL byte fails the read: cut there, each key would find other rows.
        {16, std::string("NM1/SUB=2\0x", 11), DBRC_DB_ERROR, {}},
        {50, std::string(" and Label = 'core-rtr-01'\0 and 1 = 0", 38), DBRC_DB_ERROR, {}},
    };
    for (const ModeCase& c : cases) {
        std::list<NodeStruct> nodes(1);  // a stale entry the reader must clear
        EXPECT_EQ(facade_->GetBaseNode(static_cast<Mode>(c.mode), c.key, nodes), c.rc)
            << c.mode << " " << c.key;
        // In the error cases the expected set is empty, which shows that the stale entry is gone
        // on failure as well.
        EXPECT_EQ(IdsOf(nodes), c.ids) << c.mode << " " << c.key;
    }
}

// Text a caller hands in may only read: each backend refuses a write itself
// (the member gives its failure code and the backend's reason is logged), and
// nothing is written.
TEST_F(TopoNodes, CallerSqlOnlyReads) {
    // The backends refuse in different ways. PostgreSQL runs the text in a read-only transaction
    // and reports that itself, while on SQLite the logged reason contains "may only read".
    const bool postgres = db_->backend() == "postgresql";
    std::list<LinkStruct> links;
    // The counts taken before the write attempts are the reference for the end of the test, where
    // the same reads must give the same numbers.
    const int link_count = facade_->GetBaseLink(COskCommDBEngine::TOPO_QUERY_ALL, "", links);
    const std::string groups_sql = "select gid, gid, 'g' from zemdb..tbl_ResGroupAndRes";
    std::map<int, _SResGroup> groups;
    const int group_rows = facade_->AppendResGroupBySql(groups_sql, groups);
    // A negative value is an error code. Without these two checks, a read that failed the same way
    // before and after would compare equal and prove nothing.
    ASSERT_GE(link_count, 0);
    ASSERT_GE(group_rows, 0);
    // The delete hides inside a statement that begins with "with" and ends in a select, so its
    // first word does not give it away. It returns seventeen columns like kSelect51, so the number
    // of columns is no reason for it to fail. SQLite has no such form, hence the false flag in its
    // table row.
    const std::string cte_nodes =
        "with d as (delete from topodb..TSNode returning ObjID, ParentID, ProductFDN, ViewID, "
        "TopoClassID, IconFile, Label, IPAddr, PosX, PosY, Memo, Category, ExInfo, TypeID, "
        "Alias, ProductFDN, ParentID) select * from d";
    struct Write {
        // False for statements in PostgreSQL's own syntax or with its own functions. The loop
        // skips them on the other backend.
        bool on_sqlite;
        std::function<int()> call;
        int rc;
        // The default covers the usual refusal, and a row gives its own text only where PostgreSQL
        // words it differently. The field is not looked at on SQLite.
        const char* postgres_says = "read-only transaction";
    };
    std::list<NodeStruct> nodes;
    std::map<std::string, SubmapStruct> submaps;
    // The returned lambda runs later, after this one's parameters are gone, so mode and key are
    // captured by copy. The output list is captured by reference and shared by all the node cases.
    const auto node = [&](int mode, std::string key) {
        return [&, mode, key] { return facade_->GetBaseNode(static_cast<Mode>(mode), key, nodes); };
    };
    // As above, the statement text is copied into the returned lambda because the parameter ends
    // with this call.
    const auto group = [&](std::string sql) {
        return [&, sql] { return facade_->AppendResGroupBySql(sql, groups); };
    };
    // The last entry is a condition, not a statement: it tries to switch the running transaction
    // back to read-write from inside the select. PostgreSQL refuses that once the transaction is
    // under way, and the submap reader answers with DBRC_FAILURE where the other cases give
    // DBRC_DB_ERROR.
    const Write writes[] = {
        {true, node(51, "drop table topodb..TSLink"), DBRC_DB_ERROR},
        {true, node(51, "delete from topodb..TSNode"), DBRC_DB_ERROR},
        {true, node(51, "create table #made(a int)"), DBRC_DB_ERROR},
        {false, node(51, cte_nodes), DBRC_DB_ERROR},
        {true, group("delete from zemdb..tbl_ResGroupAndRes"), DBRC_DB_ERROR},
        {true, group("drop table zemdb..tbl_ResGroupAndRes"), DBRC_DB_ERROR},
        {false,
         group("with d as (delete from zemdb..tbl_ResGroupAndRes returning gid, gid, 'x') "
               "select * from d"),
         DBRC_DB_ERROR},
        {false,
         [&] {
             return facade_->GetBaseSubmap(
                 COskCommDBEngine::TOPO_QUERY_BY_CONDITION,
                 "set_config('transaction_read_only', 'off', true) = 'off'", submaps);
         },
         DBRC_FAILURE, "read-write mode must be set before any query"},
    };
    for (const Write& w : writes) {
        if (!w.on_sqlite && !postgres) {
            continue;
        }
        // A fresh capture for each write, so that the message of an earlier refusal cannot satisfy
        // the check for a later one.
        commdb_log::LogCapture log;
        EXPECT_EQ(w.call(), w.rc);
        EXPECT_TRUE(log.Contains(postgres ? w.postgres_says : "may only read"));
    }
    // The contents are read back only after all the attempts, so one write that slipped through
    // anywhere in the table shows up here as a missing row or a failed read.
    EXPECT_EQ(IdsOf(AllNodes()), kAllNodes);
    EXPECT_EQ(facade_->GetBaseLink(COskCommDBEngine::TOPO_QUERY_ALL, "", links), link_count);
    // The map still holds the groups of the first read. Clearing it lets the second read start
    // from the same state, so the two results can be compared.
    groups.clear();
    EXPECT_EQ(facade_->AppendResGroupBySql(groups_sql, groups), group_rows);
    // Reading is what caller text is for, in every member that takes it.
    EXPECT_EQ(facade_->GetBaseNode(static_cast<Mode>(51), kSelect51, nodes), 3);
    EXPECT_GE(facade_->GetBaseSubmap(COskCommDBEngine::TOPO_QUERY_BY_CONDITION, "1 = 1", submaps),
              1);
    // For links the caller hands in only the tail of a statement, starting at "where". A condition
    // that is true for each row must give the full count again.
    EXPECT_EQ(facade_->GetBaseLink(COskCommDBEngine::TOPO_QUERY_BY_SQL, " where 1 = 1", links),
              link_count);
}

// What a caller's text changes on its session is gone at the next lease: the
// pool's one connection serves every call here.
TEST_F(TopoNodes, CallerSessionChangesEndWithTheLease) {
    if (db_->backend() != "postgresql") {
        GTEST_SKIP() << "SQLite refuses every statement that could change the session";
    }
    // Two values, because a list of this length goes through the temp table. GetNodesByFDN returns
    // 0 for success and not a row count, so the ids are checked separately.
    const std::list<std::string> two_fdns = {"NM1/NE=1", "NM1/NE=7,port='x'"};
    std::list<NodeStruct> nodes;
    std::map<std::string, SubmapStruct> submaps;
    // The next call fills a temp table: it fails while the session is read-only.
    EXPECT_GT(facade_->GetBaseNode(
                  COskCommDBEngine::TOPO_QUERY_BY_CONDITION,
                  " and set_config('default_transaction_read_only', 'on', false) = 'on'", nodes),
              0);
    // The third argument false in the call above makes the setting last for the session, not just
    // the transaction. This call gets the same pooled connection and succeeds only if the setting
    // was undone in between.
    EXPECT_EQ(facade_->GetNodesByFDN(two_fdns, nodes), 0);
    EXPECT_EQ(IdsOf(nodes), (Ids{101, 110}));
    // The same change once more through the submap reader, since each member that takes caller
    // text has to leave the session as it found it.
    EXPECT_GT(facade_->GetBaseSubmap(
                  COskCommDBEngine::TOPO_QUERY_BY_CONDITION,
                  "set_config('default_transaction_read_only', 'on', false) = 'on'", submaps),
              0);
    EXPECT_EQ(facade_->GetNodesByFDN(two_fdns, nodes), 0);
    EXPECT_EQ(IdsOf(nodes), (Ids{101, 110}));

    // A session lock outlives any transaction: the reset that goes with the
    // rollback of the caller's transaction ends it, before the connection is
    // back in the pool.
    RWDBDatabase other_database = db_->Open();
    // Both connections lie outside the engine's pool. An advisory lock can be taken again by the
    // session that already holds it, so a look from the holder's own session would always succeed;
    // the look needs a second session.
    RWDBConnection other = other_database.connection();
    RWDBConnection holder = other_database.connection();
    // The "try" form answers at once where the plain one would wait. It gives 1 when the lock was
    // free, 0 when another session holds it, and the helper gives -1 when no row came back.
    const auto other_gets_lock = [&] {
        RWDBReader reader =
            other.executeSql("select pg_try_advisory_lock(4242)::int").table().reader();
        int got = -1;
        if (reader()) {
            reader >> got;
        }
        // The look must not keep the lock it may just have gained. Otherwise the pooled connection
        // would wait for it forever at its own pg_advisory_lock call below.
        other.executeSql("select pg_advisory_unlock_all()");
        return got;
    };
    // First a lock that is certainly held, to show that the helper can answer 0. Without that the
    // two later answers of 1 would say little. ASSERT is used because the next line means nothing
    // if the lock was not taken.
    ASSERT_TRUE(holder.executeSql("select pg_advisory_lock(4242)").status().isValid());
    EXPECT_EQ(other_gets_lock(), 0);  // the look sees a lock that is held
    // Has to come before the next call: pg_advisory_lock waits without limit, so a lock still held
    // here would hang the test.
    holder.executeSql("select pg_advisory_unlock_all()");
    // The lock function returns void, and "is not null" turns that into a condition that holds. It
    // may run once for each row looked at, and session locks stack, so the connection can hold
    // several levels that all have to go.
    EXPECT_GT(facade_->GetBaseNode(COskCommDBEngine::TOPO_QUERY_BY_CONDITION,
                                   " and pg_advisory_lock(4242) is not null", nodes),
              0);
    EXPECT_EQ(other_gets_lock(), 1);  // while the connection waits in the pool
    // Another call leases and returns the same connection, after which the lock must still be
    // free.
    EXPECT_EQ(IdsOf(AllNodes()), kAllNodes);
    EXPECT_EQ(other_gets_lock(), 1);
}

// Checks how a raw row becomes a record: the parent id 2 becomes "S2", and the FDN "NM1/NE=1"
// gives both the node id "NE=1" and the device id 1.
TEST_F(TopoNodes, RowRulesFillEveryField) {
    const std::map<int, NodeStruct> nodes = ById(AllNodes());

    const NodeStruct& main = nodes.at(101);
    EXPECT_EQ(main.iTopoClassID, 1001);
    EXPECT_EQ(main.strParentSubmapID, "S2");
    EXPECT_EQ(main.strNodeID, "NE=1");
    EXPECT_EQ(main.ulDevID, 1u);
    EXPECT_EQ(main.strSymbolType, "router.ico");
    EXPECT_EQ(main.strNodeType, "abc");
    EXPECT_EQ(main.strLabel, "core-rtr-01");
    EXPECT_EQ(main.strDevIPAddr, "192.0.2.1");
    EXPECT_EQ(main.usAppProcID, 7);
    EXPECT_EQ(main.usHwDevFlag, 2011);
    EXPECT_EQ(main.usFixFlag, 0);
    // The level takes three values in this test: 254 for this node, 0 for node 102 whose ExInfo is
    // NULL, and 255 for the container 20.
    EXPECT_EQ(main.usLevel, 254);
    EXPECT_EQ(main.nPosX, 10);
    EXPECT_EQ(main.nPosY, 20);
    EXPECT_EQ(main.strComment, "main router");
    EXPECT_EQ(main.iViewID, 1);
    // A list comparison, so the order of the roles counts as well as their values.
    EXPECT_EQ(main.lstRoleType, (std::list<int>{1, 3}));
    EXPECT_EQ(main.strAlias, "core");
    // The holder is a submap: no container; no Origin from this reader.
    EXPECT_EQ(main.mapExtInfo,
              (std::map<std::string, std::string>{{"PContainerID", ""}, {"PDN", "NM1/SUB=2"}}));

    // NULL texts and ExInfo: defaults, the node type from the combined type.
    const NodeStruct& shelf = nodes.at(102);
    // The node id keeps the part after the comma, while the device id is only the number after
    // "NE=". Node 102 therefore shares device 1 with node 101.
    EXPECT_EQ(shelf.strNodeID, "NE=1,shelf=1");
    EXPECT_EQ(shelf.ulDevID, 1u);
    // The combined type 13172738 is 201 * 65536 + 2, and its high and low words appear as 201 and
    // 2 in the text.
    EXPECT_EQ(shelf.strNodeType, "0:201:2:OSSNode");
    EXPECT_EQ(shelf.usAppProcID, 51);
    EXPECT_EQ(shelf.lstRoleType, std::list<int>{0});
    EXPECT_EQ(shelf.usLevel, 0);
    EXPECT_EQ(shelf.strSymbolType, "");
    EXPECT_EQ(shelf.strDevIPAddr, "");
    EXPECT_EQ(shelf.strComment, "");
    EXPECT_EQ(shelf.strAlias, "");
    // The holder here is node 20, a container and not a submap, so its id is given in the "S"
    // form. PDN is the holder's FDN in either case.
    EXPECT_EQ(shelf.mapExtInfo.at("PContainerID"), "S20");
    EXPECT_EQ(shelf.mapExtInfo.at("PDN"), "NM1/NE=9");

    // With a combined type of 0, both words come out as 0 in the text.
    EXPECT_EQ(nodes.at(103).strNodeType, "0:0:0:OSSNode");
    EXPECT_EQ(nodes.at(103).usAppProcID, 51);
    // An empty list is a different result from the single role 0 that node 102 gets for its NULL
    // ExInfo.
    EXPECT_TRUE(nodes.at(104).lstRoleType.empty());
    EXPECT_EQ(nodes.at(104).usAppProcID, 5);  // 65541, low 16 bits
    EXPECT_EQ(nodes.at(105).lstRoleType, (std::list<int>{0, 1, 2}));
    // The largest 32-bit value must survive unchanged, so the device id may not pass through a
    // signed type that would cut or clamp it.
    EXPECT_EQ(nodes.at(106).ulDevID, 4294967295u);
    // A holder that does not exist: no parent FDN, no container.
    EXPECT_EQ(nodes.at(203).mapExtInfo,
              (std::map<std::string, std::string>{{"PContainerID", ""}, {"PDN", ""}}));
    // A container is level 255 even when its ExInfo says MainNode.
    EXPECT_EQ(nodes.at(20).usLevel, 255);
    EXPECT_EQ(nodes.at(20).strNodeType, "rack");
    EXPECT_EQ(nodes.at(20).mapExtInfo.at("PContainerID"), "");
}

// Node id and device id come from one split of the FDN: an FDN the converter
// rejects leaves both at their defaults, whichever part of it is wrong.
TEST_F(TopoNodes, FdnThatDoesNotConvertLeavesBothIds) {
    // The first row is the one that converts and shows that the others fail because of their FDN
    // alone. The ids lie above 900, so one condition on ObjID picks out exactly these rows.
    const struct {
        int obj_id;
        const char* fdn;  // nullptr: NULL
        const char* node_id;
        unsigned int dev_id;
    } cases[] = {
        {901, "NM1/NE=5,port=1", "NE=5,port=1", 5},
        {902, "NM2/NE=5", "", 0},           // another management node
        {903, "NM1/NE=05", "", 0},          // a leading zero
        {904, "NM1/NE=5,", "", 0},          // a separator with nothing after it
        {905, "NM1/NE=4294967296", "", 0},  // past 32 bits
        {906, "NM1/", "", 0},
        {907, "NM1NE=5", "", 0},
        {908, nullptr, "", 0},
    };
    // All rows go into one insert. The first becomes "(901, 2, 'NM1/NE=5,port=1', 1, 1001, 0, 0)",
    // and row 908 has NULL without quotes, so that the column is really null and not the text
    // "NULL".
    std::string rows;
    for (const auto& c : cases) {
        rows += (rows.empty() ? "" : ", ") + std::string("(") + std::to_string(c.obj_id) + ", 2, " +
                (c.fdn ? "'" + std::string(c.fdn) + "'" : "NULL") + ", 1, 1001, 0, 0)";
    }
    // Written straight through the test database, not through the engine, so the rejected FDNs
    // reach the table exactly as spelled above.
    db_->Exec(
        "insert into topodb..TSNode (ObjID, ParentID, ProductFDN, ViewID, TopoClassID, TypeID, "
        "Category) values " +
        rows);
    std::list<NodeStruct> nodes;
    // A row with a bad FDN is still returned and counted, hence 8. The check is fatal because the
    // at() calls below need all eight ids.
    ASSERT_EQ(
        facade_->GetBaseNode(COskCommDBEngine::TOPO_QUERY_BY_CONDITION, " and ObjID > 900", nodes),
        8);
    const std::map<int, NodeStruct> by_id = ById(nodes);
    for (const auto& c : cases) {
        // Both ids are checked for each row, since a reader that split the FDN twice could fill
        // one of them and leave the other at its default.
        const NodeStruct& node = by_id.at(c.obj_id);
        EXPECT_EQ(node.strNodeID, c.node_id) << c.obj_id;
        EXPECT_EQ(node.ulDevID, c.dev_id) << c.obj_id;
    }
}

// The node id is checked before the database is asked. The armed fault serves as a detector: the
// first statement would use it up, so finding it still armed proves that none was sent.
TEST_F(TopoNodes, NodeIdThatNamesNoFdnRunsNothing) {
    commdb_log::LogCapture log;
    std::list<NodeStruct> nodes(2);
    rwdb::fault::FailStatement(1);
    EXPECT_EQ(facade_->GetBaseNode(COskCommDBEngine::TOPO_QUERY_BY_NODE_ID, "o'dd", nodes),
              DBRC_BAD_ARGUMENT);
    EXPECT_TRUE(nodes.empty());
    EXPECT_TRUE(NoStatementRan());
    // The log shows "o''dd" for the key "o'dd": the quote is already doubled when the conversion
    // is tried.
    EXPECT_TRUE(log.Contains("GetBaseNode:AdpNodeID2FDN(o''dd) failure!"));
}

// Once a connection is leased, a failure empties the list, whatever step it hits. An error
// reported by the database gives DBRC_DB_ERROR and an exception gives DBRC_FAILURE.
TEST_F(TopoNodes, FailuresEmptyTheListWithTheirCodes) {
    struct {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*arm)();
        int rc;
        const char* log;
    } cases[] = {
        {"statement", [] { rwdb::fault::FailStatement(1); }, DBRC_DB_ERROR,
         "GetBaseNode():ExecuteSql failure("},
        {"fetch", [] { rwdb::fault::FailFetch(3); }, DBRC_DB_ERROR, "injected fault"},
        {"exception", [] { rwdb::fault::ThrowOnStatement(1); }, DBRC_FAILURE,
         "GetBaseNode() exception!"},
    };
    for (const auto& c : cases) {
        commdb_log::LogCapture log;
        std::list<NodeStruct> nodes(2);
        // Armed directly before the call, so that no other statement of the test can use up the
        // fault.
        c.arm();
        EXPECT_EQ(facade_->GetBaseNode(COskCommDBEngine::TOPO_QUERY_ALL, "", nodes), c.rc)
            << c.name;
        EXPECT_TRUE(nodes.empty()) << c.name;
        EXPECT_TRUE(log.Contains(c.log)) << c.name;
        // Clears whatever is left of the fault, so that it cannot strike the next case or the read
        // after the loop.
        rwdb::fault::Reset();
    }
    // The pool is sound again afterwards.
    AllNodes();
}

// This form works on a connection the caller already leased. The temp table exists only in that
// session, so finding node 102 proves that the reader used the connection it was given.
TEST_F(TopoNodes, ConnectionFormReadsTheCallersTables) {
    RWDBConnection* conn = nullptr;
    {
        // The inner scope ends the lease. GuardConn sets conn through a reference, and a null
        // value would mean that the pool had nothing to give.
        GuardConn lease(conn, engine_->GetDBConnMgr());
        ASSERT_NE(conn, nullptr);
        ASSERT_TRUE(conn->executeSql("create table #mine(ObjID int)").status().isValid());
        ASSERT_TRUE(conn->executeSql("insert into #mine values(102)").status().isValid());
        std::list<NodeStruct> nodes;
        EXPECT_EQ(TopoNodesTestAccess::GetBaseNode(
                      *engine_, COskCommDBEngine::TOPO_QUERY_BY_CONDITION,
                      " and ObjID in (select ObjID from #mine)", nodes, conn),
                  1);
        EXPECT_EQ(IdsOf(nodes), Ids{102});
        // The temp table would otherwise live as long as the session, which goes back to the pool
        // at the end of this scope.
        conn->executeSql("drop table #mine");
    }
    commdb_log::LogCapture log;
    // The two entries must survive: a missing connection is noticed before the output is cleared,
    // unlike a failure of the query itself.
    std::list<NodeStruct> untouched(2);
    EXPECT_EQ(TopoNodesTestAccess::GetBaseNode(*engine_, COskCommDBEngine::TOPO_QUERY_ALL, "",
                                               untouched, nullptr),
              DBRC_FAILURE);
    EXPECT_EQ(untouched.size(), 2u);
    EXPECT_TRUE(log.Contains("There are no db-connections in COskCommDBInternal::GetBaseNode!"));
    EXPECT_EQ(TopoNodesTestAccess::GetVirtualNode(*engine_, untouched, conn), DBRC_FAILURE);
    EXPECT_EQ(untouched.size(), 2u);
}

// Holding the pool's only connection makes each call below fail at its lease. The list keeps its
// entries, because nothing was started that could have filled it.
TEST_F(TopoNodes, NoFreeConnectionLeavesTheListAlone) {
    RWDBConnection* held = nullptr;
    GuardConn lease(held, engine_->GetDBConnMgr());
    ASSERT_NE(held, nullptr);
    commdb_log::LogCapture log;
    std::list<NodeStruct> nodes(2);
    EXPECT_EQ(facade_->GetBaseNode(COskCommDBEngine::TOPO_QUERY_ALL, "", nodes), DBRC_FAILURE);
    EXPECT_EQ(nodes.size(), 2u);
    EXPECT_TRUE(log.Contains("There are no db-connections in COskCommDBInternal::GetBaseNode!"));
    std::map<int, NodeStruct> by_id;
    std::map<int, SubmapStruct> submaps;
    EXPECT_EQ(facade_->GetViewNodeByObjID({1, 2}, by_id, submaps), DBRC_FAILURE);
    EXPECT_EQ(facade_->GetQueryNodes(_TMQueryData(), nodes), DBRC_FAILURE);
    // Even an empty list of FDNs needs a connection, since it means all nodes and not nothing to
    // do.
    EXPECT_EQ(facade_->GetNodesByFDN({}, nodes), DBRC_FAILURE);
}

// With a database name that cannot be opened the engine has no connection manager. Each member
// must notice that first, return DBRC_FAILURE and leave its output as it was.
TEST_F(TopoNodes, NotInitialisedGuardTouchesNothing) {
    config_->Server()["dbInfo"] = "nosuchdb";
    config_->Apply();
    // The engine already running was built from the old settings. It has to be dropped before
    // Instance can build one from the new ones, and the test then uses that new pointer in place
    // of facade_.
    commdb::test::ResetEngine();
    COskCommDBEngine* facade = COskCommDBEngine::Instance("TopoNodes");
    commdb_log::LogCapture log;
    // Each output gets exactly one entry, so that a member which clears its output before the
    // guard gives itself away.
    std::list<NodeStruct> nodes(1);
    std::map<int, NodeStruct> by_id{{1, NodeStruct()}};
    std::map<int, SubmapStruct> submaps{{1, SubmapStruct()}};
    std::list<std::string> texts(1);
    std::list<SimNodeStruct> sims(1);
    std::list<unsigned int> devs(1);
    EXPECT_EQ(facade->GetBaseNode(COskCommDBEngine::TOPO_QUERY_ALL, "", nodes), DBRC_FAILURE);
    EXPECT_EQ(facade->GetNodesByFDN({"a", "b"}, nodes), DBRC_FAILURE);
    EXPECT_EQ(facade->GetViewNodeByObjID({1}, by_id, submaps), DBRC_FAILURE);
    EXPECT_EQ(facade->GetQueryNodes(_TMQueryData(), nodes), DBRC_FAILURE);
    EXPECT_EQ(facade->GetNodesBySubmapID("S2", nodes), DBRC_FAILURE);
    EXPECT_EQ(facade->GetNodeIDsBySubmapID("S2", texts), DBRC_FAILURE);
    EXPECT_EQ(facade->GetSimNodesBySubmapID("S2", sims), DBRC_FAILURE);
    EXPECT_EQ(facade->GetDevsInSubmap("S2", devs), DBRC_FAILURE);
    EXPECT_EQ(facade->GetNodeLabelByDevID(1, texts), DBRC_FAILURE);
    EXPECT_EQ(facade->GetNodesByDevID(1, nodes), DBRC_FAILURE);
    EXPECT_EQ(facade->IsContainer("NE=1"), DBRC_FAILURE);
    // Six containers with one entry each. One that was cleared would bring the sum below 6.
    EXPECT_EQ(
        nodes.size() + by_id.size() + submaps.size() + texts.size() + sims.size() + devs.size(),
        6u);
    EXPECT_TRUE(log.Contains("ERROR:InitCommonDB failed! m_poDBConnMgr is NULL!"));
}

// Roles come out last first: "1:3:2" gives {2, 3, 1}. In "1::-1:2" the empty item counts as role 0
// and -1 is dropped, which leaves {2, 0, 1}. The texts "NULL", "" and "-1" give no role at all.
TEST_F(TopoNodes, ConvertNodeRoleTypeKeepsTextOrderReversed) {
    const struct {
        const char* text;
        std::list<int> roles;
    } cases[] = {{"1:3:2", {2, 3, 1}}, {"1::-1:2", {2, 0, 1}}, {"NULL", {}}, {"", {}}, {"-1", {}}};
    for (const auto& c : cases) {
        // The 9 is a stale entry. It must be gone in each case, including those that add nothing.
        std::list<int> roles{9};
        engine_->ConvertNodeRoleType(c.text, roles);
        EXPECT_EQ(roles, c.roles) << c.text;
    }
}

// ---- lists of values ----

TEST_F(TopoNodes, NodesByFdnGiveTheBaseRecordsWithOrigin) {
    std::map<int, std::string> base = Dumps(AllNodes());
    // An empty list of FDNs selects all nodes. "NM1/SUB=1" is a submap's FDN and finds no node,
    // and the one ending in "%" finds nothing because it is not used as a pattern. In the last
    // case, four values therefore give two nodes.
    const struct {
        std::list<std::string> fdns;
        Ids ids;
    } cases[] = {
        {{}, kAllNodes},
        {{"NM1/NE=1"}, {101}},
        {{"NM1/NE=7,port='x'"}, {110}},
        {{"NM1/SUB=1"}, {}},
        {{"NM1/NE=1", "NM1/NE=7,port='x'", "NM1/SUB=1", "NM1/NE=7,port=%"}, {101, 110}},
    };
    for (const auto& c : cases) {
        std::list<NodeStruct> nodes(1);
        EXPECT_EQ(facade_->GetNodesByFDN(c.fdns, nodes), 0);
        EXPECT_EQ(IdsOf(nodes), c.ids);
        // Taken by non-const reference because the loop removes an entry from each record.
        for (NodeStruct& node : nodes) {
            // This reader adds "Origin", which GetBaseNode does not. The value is 3 for node 101
            // and 0 for the others.
            EXPECT_EQ(node.mapExtInfo["Origin"], node.iObjID == 101 ? "3" : "0");
            // With the one known difference taken out, the whole record must equal the one from
            // GetBaseNode.
            node.mapExtInfo.erase("Origin");
            EXPECT_EQ(Dump(node), base[node.iObjID]);
        }
        // The look comes after success too: the table has to be dropped on the normal path, or it
        // would stay on the pooled connection.
        EXPECT_FALSE(TableExists("#ADPNodeID"));
    }
}

TEST_F(TopoNodes, ViewNodesSplitSubmapsFromTheRest) {
    std::map<int, std::string> base = Dumps(AllNodes());
    // Ids 108, 109 and 202 appear here but not in kAllNodes, because this reader puts each object
    // that is not a submap among the nodes, whatever its class. An id given twice, like 202,
    // yields one entry, and 5000, which does not exist, is passed over without an error.
    const struct {
        std::list<int> ids;
        Ids nodes;
        Ids submaps;
    } cases[] = {
        {{},
         {20, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 201, 202, 203},
         {1, 2, 12, 200}},
        {{102}, {102}, {}},
        {{1, 102, 202, 202, 5000}, {102, 202}, {1}},
    };
    for (const auto& c : cases) {
        // Key 7 is in none of the expected sets, so an entry that was not cleared makes the key
        // comparison fail.
        std::map<int, NodeStruct> nodes{{7, NodeStruct()}};
        std::map<int, SubmapStruct> submaps{{7, SubmapStruct()}};
        EXPECT_EQ(facade_->GetViewNodeByObjID(c.ids, nodes, submaps), 0);
        EXPECT_EQ(KeysOf(nodes), c.nodes);
        EXPECT_EQ(KeysOf(submaps), c.submaps);
        // Node 102 is in the result of each case, so one fixed id is enough to compare the full
        // record with GetBaseNode's.
        EXPECT_EQ(Dump(nodes[102]), base[102]);
        EXPECT_FALSE(TableExists("#ADPObjID"));
    }

    std::map<int, NodeStruct> nodes;
    std::map<int, SubmapStruct> submaps;
    // Fatal on failure, because the at() calls below would throw on empty maps.
    ASSERT_EQ(facade_->GetViewNodeByObjID({}, nodes, submaps), 0);
    const SubmapStruct& top = submaps.at(1);
    EXPECT_EQ(top.strParentSubmapID, "S1");
    EXPECT_EQ(top.strSubmapID, "S1");
    EXPECT_EQ(top.strSubmapFDN, "NM1/SUB=1");
    EXPECT_EQ(top.strLabel, "root");
    EXPECT_EQ(top.strSymbolType, "root.ico");
    EXPECT_EQ(top.strBackground, "world.png");
    EXPECT_EQ(top.strComment, "top");
    EXPECT_EQ(top.usSubmapType, 3);
    EXPECT_EQ(top.usFixFlag, 0);
    EXPECT_EQ(top.usAppProcID, 12);
    EXPECT_TRUE(top.Path.empty());
    // The top submap holds itself: its own FDN is its parent's.
    EXPECT_EQ(top.mapExtInfo,
              (std::map<std::string, std::string>{{"PContainerID", ""}, {"PDN", "NM1/SUB=1"}}));
    // The type is cut to 16 bits: 70001 - 65536 = 4465.
    EXPECT_EQ(submaps.at(2).usSubmapType, 70001 & 0xFFFF);
    EXPECT_EQ(submaps.at(2).nPosX, 5);
    EXPECT_EQ(submaps.at(12).usAppProcID, 1);    // the second word, wherever ProcID stands
    EXPECT_EQ(submaps.at(200).usAppProcID, 51);  // "ProcID x"
    EXPECT_EQ(submaps.at(200).iViewID, 2);
}

// The key of the map is a column and the list holds its accepted values. A row must match one
// value in each column that has any, and an empty list puts no condition on its column.
struct QueryCase {
    const char* name;
    std::map<std::string, std::list<std::string>> conditions;
    int rc;
    Ids ids;
};

TEST_F(TopoNodes, QueryNodesMatchEveryColumn) {
    std::map<int, std::string> base = Dumps(AllNodes());
    // In "parents" the "x" is no number and is dropped, leaving 5 + 6 = 11 nodes. In "two columns"
    // the label "lab-port" belongs to node 201, whose parent is 200 and not 2 or 12, so only 101
    // and 111 remain. In "two spellings" only "wild" is in both lists, which gives node 111.
    const QueryCase cases[] = {
        {"none", {}, 14, kAllNodes},
        {"empty lists", {{"ParentID", {}}, {"Label", {}}}, 14, kAllNodes},
        {"one parent", {{"ParentID", {"2"}}}, 5, kInSubmap2},
        {"parent not a number", {{"ParentID", {"x"}}}, 0, {}},
        {"parents",
         {{"ParentID", {"2", "x", "12"}}},
         11,
         {20, 101, 103, 104, 105, 106, 107, 110, 111, 112, 113}},
        {"one label with a quote", {{"Label", {"q'uote"}}}, 1, {110}},
        {"labels", {{"Label", {"q'uote", "wild", "w%"}}}, 2, {110, 111}},
        {"other case is quoted", {{"parentid", {"2"}}}, 5, kInSubmap2},
        {"objids", {{"ObjID", {"101", "103", "1"}}}, 2, {101, 103}},
        {"views", {{"ViewID", {"2", "3"}}}, 2, {201, 203}},
        {"categories", {{"Category", {"1", "5"}}}, 1, {20}},
        {"two columns",
         {{"ParentID", {"2", "12"}}, {"Label", {"core-rtr-01", "wild", "lab-port"}}},
         2,
         {101, 111}},
        {"one and many", {{"ViewID", {"1"}}, {"ObjID", {"201", "102", "20"}}}, 2, {20, 102}},
        // Several values of any int column, in any case, compare as ints.
        {"type ids", {{"TypeID", {"6619137", "13172738"}}}, 2, {101, 102}},
        {"classes", {{"TopoClassID", {"1500", "1999"}}}, 2, {20, 102}},
        {"x positions", {{"PosX", {"10", "1"}}}, 2, {20, 101}},
        {"y positions", {{"PosY", {"20", "2"}}}, 2, {20, 101}},
        {"origins", {{"Origin", {"3", "7"}}}, 1, {101}},
        {"parent classes", {{"ParentTopoClassID", {"1500", "1"}}}, 2, {102, 201}},
        {"parents in other case", {{"parentid", {"20", "200"}}}, 2, {102, 201}},
        {"objids in other case", {{"objid", {"101", "113"}}}, 2, {101, 113}},
        {"labels in other case", {{"LABEL", {"wild", "lab-port"}}}, 2, {111, 201}},
        // Memo is unbounded text: a long value is one more that matches nothing.
        {"memos", {{"Memo", {"main router", std::string(300, 'm')}}}, 1, {101}},
        {"labels, one long", {{"Label", {"wild", std::string(300, 'w')}}}, 1, {111}},
        // Two spellings are two conditions, each with its own list.
        {"two spellings",
         {{"Label", {"core-rtr-01", "wild"}}, {"label", {"wild", "pe-rtr-07"}}},
         1,
         {111}},
    };
    for (const QueryCase& c : cases) {
        _TMQueryData query;
        query.mapColumnValue = c.conditions;
        std::list<NodeStruct> nodes(1);
        EXPECT_EQ(facade_->GetQueryNodes(query, nodes), c.rc) << c.name;
        EXPECT_EQ(IdsOf(nodes), c.ids) << c.name;
        for (const NodeStruct& node : nodes) {
            // Whatever path the conditions took, the record must be the same as from GetBaseNode,
            // without an added "Origin".
            EXPECT_EQ(Dump(node), base[node.iObjID]) << c.name;
        }
        // The temp table is named after the column as the caller spelled it, for example
        // "#tmpV_TSNodeparentid". The look therefore uses the spelling from the case, which also
        // keeps "Label" and "label" apart.
        for (const auto& entry : c.conditions) {
            EXPECT_FALSE(TableExists("#tmpV_TSNode" + entry.first)) << c.name;
        }
    }
}

TEST_F(TopoNodes, QueryNodesRefuseColumnsThatAreNoIdentifier) {
    // Identifiers that are no column of the view, some of them expressions of
    // their own on PostgreSQL.
    for (const char* column : {"Par entID", "Label'", "1abc", "", "ObjID;", "a-b", "current_user",
                               "session_user", "user", "TRUE", "NoSuchColumn", "V_TSNode"}) {
        // The column name becomes part of the statement and of a table name, so it has to be a
        // known column before anything is sent to the database.
        _TMQueryData query;
        query.mapColumnValue[column] = {"1", "2"};
        // One good column does not save the query. The map is sorted, so "1abc" comes before
        // "ParentID" and "a-b" after it; in both orders the refusal must come before the first
        // temp table is filled.
        query.mapColumnValue["ParentID"] = {"1", "2"};
        std::list<NodeStruct> nodes(1);
        // Armed anew for each column; the fault must still be waiting after the call, which shows
        // that not even the good column was worked on.
        rwdb::fault::FailStatement(1);
        EXPECT_EQ(facade_->GetQueryNodes(query, nodes), DBRC_BAD_ARGUMENT) << column;
        EXPECT_TRUE(nodes.empty());
        EXPECT_TRUE(NoStatementRan()) << column;
    }
}

// The check is by exact spelling, so "parentid" is not in it, and neither are TypeID and
// TopoClassID. QueryNodesMatchEveryColumn shows that several values of those columns are compared
// as ints all the same, so this function alone does not decide that.
TEST_F(TopoNodes, IntColumnsAreExactlyFour) {
    for (const char* table : {"V_TSNode", "TSNode"}) {
        for (const char* column : {"ParentID", "ObjID", "ViewID", "Category"}) {
            EXPECT_TRUE(TopoNodesTestAccess::IsIntCol(*engine_, table, column));
        }
        for (const char* column : {"parentid", "TypeID", "TopoClassID", "Label"}) {
            EXPECT_FALSE(TopoNodesTestAccess::IsIntCol(*engine_, table, column));
        }
    }
    // The table name has to match in case as well, and a known column does not help with another
    // table.
    EXPECT_FALSE(TopoNodesTestAccess::IsIntCol(*engine_, "v_tsnode", "ObjID"));
    EXPECT_FALSE(TopoNodesTestAccess::IsIntCol(*engine_, "TSLink", "ObjID"));
}

// Each list reader with many values, a fault on one step: its code, an empty
// output, and no table left on the pooled connection.
struct ListFault {
    const char* name;
    void (*arm)();
    int rc;
    const char* log;
};

// Stands in for the return code when output was left behind, so that a single comparison checks
// the code and the emptied output. It must differ from each code in the tables below.
constexpr int kNotEmptied = 12345;

TEST_F(TopoNodes, ListReadersDropTheirTablesOnEveryFailure) {
    // call() gives the reader's result, or kNotEmptied when it left output.
    const auto ExpectFaults = [&](const auto& faults, std::initializer_list<const char*> tables,
                                  const std::function<int()>& call) {
        // The fault tables are arrays of different lengths, which is why the lambda takes them as
        // auto.
        for (const ListFault& f : faults) {
            commdb_log::LogCapture log;
            f.arm();
            EXPECT_EQ(call(), f.rc) << f.name;
            // The fault is cleared before the tables are looked for, so that a leftover one cannot
            // disturb the look itself.
            rwdb::fault::Reset();
            EXPECT_TRUE(log.Contains(f.log)) << f.name;
            for (const char* table : tables) {
                EXPECT_FALSE(TableExists(table)) << f.name << " " << table;
            }
        }
    };
    const std::list<std::string> fdns = {"NM1/NE=1", "NM1/NE=2"};
    // Fault numbers count statements from the moment of arming, so they depend on the exact steps
    // of the reader. A statement added to or taken from the fill shifts them, and the log text
    // then shows that another step failed.
    const ListFault fdn_faults[] = {
        {"bulk insert", [] { rwdb::fault::FailBulkInsert(true); }, DBRC_DB_ERROR,
         "GetNodesByNodeID:BulkInsertToTbl failure(-2)."},
        // drop, create, index, then the select
        {"select", [] { rwdb::fault::FailStatement(4); }, DBRC_DB_ERROR,
         " COskCommDBInternal::GetNodesByNodeID Failed! ExecuteSql:"},
        {"fetch", [] { rwdb::fault::FailFetch(1); }, DBRC_DB_ERROR,
         "GetNodesByFDN: BulkReader error!"},
        {"exception", [] { rwdb::fault::ThrowOnStatement(4); }, DBRC_FAILURE,
         "GetNodesByFDN() error! "},
    };
    std::list<NodeStruct> nodes;
    ExpectFaults(fdn_faults, {"#ADPNodeID"}, [&] {
        // Puts an entry in before each call, so that an empty list afterwards is the reader's work
        // and not left from the previous case.
        nodes.resize(1);
        const int rc = facade_->GetNodesByFDN(fdns, nodes);
        return nodes.empty() ? rc : kNotEmptied;
    });

    // This filler builds no index, so the select is statement 3 here where it was 4 for the FDNs.
    const ListFault objid_faults[] = {
        // The int filler leaves its table after a failed bulk insert.
        {"bulk insert", [] { rwdb::fault::FailBulkInsert(true); }, DBRC_DB_ERROR,
         "GetNodesByNodeID:BulkInsertIntToTbl failure(-2)."},
        // drop, create, then the select
        {"select", [] { rwdb::fault::FailStatement(3); }, DBRC_DB_ERROR,
         " COskCommDBInternal::GetNodesByNodeID Failed! ExecuteSql:"},
        {"exception", [] { rwdb::fault::ThrowOnStatement(3); }, DBRC_FAILURE,
         "GetViewNodeByObjID() error! "},
    };
    ExpectFaults(objid_faults, {"#ADPObjID"}, [&] {
        std::map<int, NodeStruct> by_id{{1, NodeStruct()}};
        std::map<int, SubmapStruct> submaps{{1, SubmapStruct()}};
        // Id 1 is a submap and 101 a node, so without the fault both maps would receive an entry.
        // Both also start with a stale one.
        const int rc = facade_->GetViewNodeByObjID({1, 101}, by_id, submaps);
        return by_id.empty() && submaps.empty() ? rc : kNotEmptied;
    });

    // Label fills first (key order): drop, create, index; then ParentID's drop
    // and create, which fails.
    _TMQueryData query;
    // Statement 5 fails when the Label table is already complete, so the reader has to drop a
    // table from an earlier column and not just the one it was working on. Statement 6 is the
    // select, when both tables exist.
    const ListFault query_faults[] = {
        {"second fill", [] { rwdb::fault::FailStatement(5); }, DBRC_DB_ERROR,
         "GetQueryNodes:BulkInsertIntToTbl failure(-2)."},
        {"text fill", [] { rwdb::fault::FailBulkInsert(true); }, DBRC_DB_ERROR,
         "GetQueryNodes:BulkInsertToTbl failure(-2)."},
        {"select", [] { rwdb::fault::FailStatement(6); }, DBRC_DB_ERROR,
         " COskCommDBInternal::GetQueryNodes Failed! ExecuteSql:"},
        {"fetch", [] { rwdb::fault::FailFetch(1); }, DBRC_DB_ERROR,
         "GetQueryNodes: BulkReader error!"},
        {"exception", [] { rwdb::fault::ThrowOnStatement(6); }, DBRC_FAILURE,
         "GetQueryNodes() error! "},
    };
    // Two values in each column send both through temp tables. The lambda below holds the query by
    // reference and sees these values at each call.
    query.mapColumnValue["Label"] = {"core-rtr-01", "pe-rtr-07"};
    query.mapColumnValue["ParentID"] = {"2", "12"};
    ExpectFaults(query_faults, {"#tmpV_TSNodeLabel", "#tmpV_TSNodeParentID"}, [&] {
        nodes.resize(1);
        const int rc = facade_->GetQueryNodes(query, nodes);
        return nodes.empty() ? rc : kNotEmptied;
    });
    // And the same connection serves the next call.
    EXPECT_EQ(facade_->GetQueryNodes(query, nodes), 2);
    // Each label names one node: "core-rtr-01" is 101 in submap 2 and "pe-rtr-07" is 112 in submap
    // 12.
    EXPECT_EQ(IdsOf(nodes), (Ids{101, 112}));
}

// ---- convenience queries ----

TEST_F(TopoNodes, SubmapQueriesKeepOneFieldEach) {
    // These members build on the query by submap and return its row count, also when the output
    // list is shorter than that.
    std::list<NodeStruct> nodes;
    EXPECT_EQ(facade_->GetNodesBySubmapID("S2", nodes), 5);
    EXPECT_EQ(IdsOf(nodes), kInSubmap2);

    std::list<std::string> node_ids{"stale"};
    EXPECT_EQ(facade_->GetNodeIDsBySubmapID("S2", node_ids), 5);
    // A multiset ignores the order, which the query does not promise, but would still show an id
    // that came twice.
    EXPECT_EQ(std::multiset<std::string>(node_ids.begin(), node_ids.end()),
              (std::multiset<std::string>{"NE=1", "NE=2", "NE=2,port=1", "NE=2,port=2", "NE=9"}));

    std::list<SimNodeStruct> sims;
    EXPECT_EQ(facade_->GetSimNodesBySubmapID("S12", sims), 6);
    std::set<std::string> sim_ids;
    for (const SimNodeStruct& sim : sims) {
        EXPECT_EQ(sim.strParentSubmapID, "S12");
        sim_ids.insert(sim.strNodeID);
    }
    EXPECT_EQ(sim_ids, (std::set<std::string>{"NE=3", "NE=4294967295", "NE=7", "NE=70",
                                              "NE=7,port='x'", "NE=7,port=%_"}));

    // One device with three nodes: counted in the result, listed once.
    std::list<unsigned int> devs{77};
    EXPECT_EQ(facade_->GetDevsInSubmap("S2", devs), 5);
    // Five nodes reduce to three devices because "NE=2", "NE=2,port=1" and "NE=2,port=2" all
    // belong to device 2. The list is in ascending order.
    EXPECT_EQ(devs, (std::list<unsigned int>{1, 2, 9}));
    EXPECT_EQ(facade_->GetDevsInSubmap("S12", devs), 6);
    // Nodes 110, 111 and 112 share device 7, so six nodes give four devices. The order is that of
    // unsigned numbers, which puts 4294967295 last and not first as -1.
    EXPECT_EQ(devs, (std::list<unsigned int>{3, 7, 70, 4294967295u}));

    // A submap that does not exist, the id of a node that holds nothing, and a key without its "S"
    // all give 0 with an empty list. None of them is an error.
    for (const char* empty : {"S999", "S102", "2"}) {
        EXPECT_EQ(facade_->GetNodesBySubmapID(empty, nodes), 0) << empty;
        EXPECT_TRUE(nodes.empty());
        EXPECT_EQ(facade_->GetNodeIDsBySubmapID(empty, node_ids), 0) << empty;
        EXPECT_TRUE(node_ids.empty());
        EXPECT_EQ(facade_->GetSimNodesBySubmapID(empty, sims), 0) << empty;
        EXPECT_TRUE(sims.empty());
        EXPECT_EQ(facade_->GetDevsInSubmap(empty, devs), 0) << empty;
        EXPECT_TRUE(devs.empty());
    }
}

TEST_F(TopoNodes, DeviceQueriesFindSubResourceNodes) {
    std::list<std::string> labels;
    // Device 70 also exists, but its node is not among the three, so the number is compared as a
    // whole and not as the start of the text.
    EXPECT_EQ(facade_->GetNodeLabelByDevID(7, labels), 3);
    EXPECT_EQ(std::set<std::string>(labels.begin(), labels.end()),
              (std::set<std::string>{"q'uote", "wild", "pe-rtr-07"}));
    // The device id is passed on as the signed key "-1", as the log text in the next test shows,
    // and still has to find the node with the largest id.
    EXPECT_EQ(facade_->GetNodeLabelByDevID(4294967295u, labels), 1);
    EXPECT_EQ(labels, std::list<std::string>{"access-sw-max"});
    // No node has device 4, although "NE=4294967295" begins with the same digit.
    EXPECT_EQ(facade_->GetNodeLabelByDevID(4, labels), 0);
    EXPECT_TRUE(labels.empty());

    std::list<NodeStruct> nodes(1);
    // Finds the device's own node "NE=1" and the node below it, "NE=1,shelf=1".
    EXPECT_EQ(facade_->GetNodesByDevID(1, nodes), 2);
    EXPECT_EQ(IdsOf(nodes), (Ids{101, 102}));

    // Three answers: 1 for a container, 0 for another node, and -1 when no node is found, either
    // because the id is unknown or because it is no node id.
    const struct {
        const char* node_id;
        int rc;
    } containers[] = {{"NE=9", 1}, {"NE=1", 0}, {"NE=1,shelf=1", 0}, {"NE=99", -1}, {"x", -1}};
    for (const auto& c : containers) {
        EXPECT_EQ(facade_->IsContainer(c.node_id), c.rc) << c.node_id;
    }
}

// GetNodesBySubmapID hands on the code of the base query, while the others turn any failure into
// DBRC_FAILURE and keep the original -2 only in the log text, if they log one.
TEST_F(TopoNodes, ConvenienceQueriesTurnFailuresIntoTheirCodes) {
    struct Case {
        const char* name;
        // The facade is passed in as an argument, so the lambdas need to capture only the outputs
        // they fill.
        std::function<int(COskCommDBEngine&)> call;
        int rc;
        const char* log;  // nullptr: none of its own
    };
    // One stale entry in each list, which the final check expects to be gone.
    std::list<NodeStruct> nodes(1);
    std::list<std::string> texts(1);
    std::list<SimNodeStruct> sims(1);
    std::list<unsigned int> devs(1);
    const Case cases[] = {
        {"GetNodesBySubmapID",
         [&](COskCommDBEngine& f) { return f.GetNodesBySubmapID("S2", nodes); }, DBRC_DB_ERROR,
         nullptr},
        {"GetNodeIDsBySubmapID",
         [&](COskCommDBEngine& f) { return f.GetNodeIDsBySubmapID("S2", texts); }, DBRC_FAILURE,
         "GetNodeIDsBySubmapID:GetBaseNode(S2) error(-2)! "},
        {"GetSimNodesBySubmapID",
         [&](COskCommDBEngine& f) { return f.GetSimNodesBySubmapID("S2", sims); }, DBRC_FAILURE,
         "GetSimNodesBySubmapID:GetBaseNode(S2) error(-2)! "},
        {"GetDevsInSubmap", [&](COskCommDBEngine& f) { return f.GetDevsInSubmap("S2", devs); },
         DBRC_FAILURE, "GetDevsInSubmap:GetBaseNode(S2) error(-2)! "},
        {"GetNodeLabelByDevID",
         [&](COskCommDBEngine& f) { return f.GetNodeLabelByDevID(4294967295u, texts); },
         DBRC_FAILURE, "GetNodeLabelByDevID:GetBaseNode(-1) error(-2)! "},
        {"GetNodesByDevID", [&](COskCommDBEngine& f) { return f.GetNodesByDevID(1, nodes); },
         DBRC_FAILURE, "GetNodesByDevID:GetBaseNode() failure!"},
        {"IsContainer", [&](COskCommDBEngine& f) { return f.IsContainer("NE=9"); }, DBRC_FAILURE,
         nullptr},
    };
    for (const Case& c : cases) {
        commdb_log::LogCapture log;
        // The first statement belongs to the base query that each of these members runs, so one
        // fault setting fits all of them.
        rwdb::fault::FailStatement(1);
        EXPECT_EQ(c.call(*facade_), c.rc) << c.name;
        rwdb::fault::Reset();
        if (c.log != nullptr) {
            EXPECT_TRUE(log.Contains(c.log)) << c.name;
        }
    }
    // Checked once after all the cases: a failed call must leave no old entries that a caller
    // could take for results.
    EXPECT_TRUE(nodes.empty() && texts.empty() && sims.empty() && devs.empty());
}

}  // namespace
