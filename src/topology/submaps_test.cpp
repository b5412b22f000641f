// The submap readers, the bulk submap paths, the submap lists and the
// submap-backed adapters against the submap seed, on the backend the run names.
#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "log/log_capture.h"
#include "osk_commdb_internal.h"
#include "rwdb/fault.h"
#include "submap_fixture.h"

namespace {

using Ids = std::list<std::string>;
using SubmapMap = std::map<std::string, SubmapStruct>;
using IdSet = std::set<std::string>;

// Placed first in an id list, this entry turns the bulk lookup from ancestors to descendants. In
// another position it counts as an unknown id and is skipped: {S4, marker} still gives the
// ancestors of S4.
const char kMarker[] = "BySubmapIDRecursive";

// Every field but Path.
std::string Describe(const SubmapStruct& s) {
    std::string text = s.strParentSubmapID + "|" + s.strSubmapID + "|" + s.strSubmapFDN + "|" +
                       s.strLabel + "|" + s.strSymbolType + "|" + s.strBackground + "|" +
                       s.strComment + "|" + std::to_string(s.nPosX) + "|" +
                       std::to_string(s.nPosY) + "|" + std::to_string(s.iViewID) + "|" +
                       std::to_string(s.usSubmapType) + "|" + std::to_string(s.usLayoutType) + "|" +
                       std::to_string(s.usFixFlag) + "|" + std::to_string(s.usLevel) + "|" +
                       std::to_string(s.usAppProcID);
    for (const auto& [key, value] : s.mapExtInfo) {
        text += "|" + key + "=" + value;
    }
    return text;
}

// Keeps each path as a list, so the order of its ids is compared too: ancestors run from the top
// submap down to the direct holder.
std::map<std::string, Ids> Paths(const SubmapMap& map) {
    std::map<std::string, Ids> paths;
    for (const auto& [id, entry] : map) {
        paths[id] = entry.Path;
    }
    return paths;
}

// The keys as a set, which ignores order and repeated rows.
IdSet ListKeys(const std::list<SubmapStruct>& list) {
    IdSet keys;
    for (const SubmapStruct& s : list) {
        keys.insert(s.strSubmapID);
    }
    return keys;
}

// Every submap of the seed (class 1..999), and every submap and container the
// Category = 1 loader reads.
const IdSet kAllSubmaps = {"S1", "S2", "S3", "S4", "S5", "S20", "S21", "S22", "S100", "S50", "S51"};
// The two sets differ both ways. S22 is a submap that this loader skips, while containers S30 and
// S31 are loaded but are no submaps, which gives 11 ids above and 12 here.
const IdSet kLoaded = {"S1",  "S2",  "S3",  "S4",   "S5",  "S20",
                       "S21", "S30", "S31", "S100", "S50", "S51"};

// Adds nothing to the seed fixture; it gives these tests their own suite, apart from SubmapLists,
// which changes the configuration.
class Submaps : public commdb::test::SubmapSeedTest {};

TEST_F(Submaps, BaseSubmapByMode) {
    using Mode = COskCommDBEngine::_ETopoQueryMode;
    struct Case {
        // Kept as a plain number and cast at the call, so that the table can also pass values such
        // as 0 and 99, which are answered without a filter.
        int mode;
        std::string key;
        IdSet expected;
    };
    // A key is read differently by mode. Mode 50 takes a whole condition, mode 51 a tail added
    // behind the existing one, hence its leading " and" or " order by". An id that cannot be
    // parsed gives no rows in modes 2, 3 and 8, whereas the modes near the end of the table ignore
    // the key and return the full set of 11.
    const std::vector<Case> cases = {
        {1, "", kAllSubmaps},
        {2, "S1", {"S1", "S2", "S5"}},  // a top submap holds itself
        {2, "1", {}},                   // no S: ParentID 0
        {2, "S30", {}},                 // what a container holds is no submap here
        {3, "S4", {"S4"}},
        {10, "S4", {"S4"}},
        {3, "S30", {}},  // a container is outside the class band
        {3, "S", {}},
        {3, "S-1", {}},
        {3, "S99999999999", {}},
        {3, "x", {}},
        {8, "2", {"S20", "S21", "S22", "S100", "S50"}},
        {8, "x", {}},
        {14, "NM1/SN=O'Brien", {"S4"}},
        {14, "NM1/SN=shared", {"S50", "S51"}},
        {16, "NM1/SN=1", {"S1", "S2", "S5"}},
        {16, "NM1/SN=O'Brien", {}},
        {50, "TM_SQL_SN_ONLY_HIDETYPE", {"S5", "S100", "S22"}},
        {50, "TM_SQL_SN_EXCLUDE_HIDETYPE", {"S1", "S2", "S3", "S4", "S20", "S21", "S50", "S51"}},
        {50, "ViewID = 3", {"S51"}},
        {50, "ProductFDN = 'NM1/SN=O''Brien'", {"S4"}},  // the caller's SQL, unescaped
        {51, " and ObjID in (1, 20)", {"S1", "S20"}},
        {51, " order by ObjID", kAllSubmaps},
        {4, "S1", kAllSubmaps},
        {6, "S1", kAllSubmaps},
        {15, "1", kAllSubmaps},
        {17, "S30", kAllSubmaps},
        {0, "", kAllSubmaps},
        {99, "", kAllSubmaps},
    };
    for (const Case& c : cases) {
        // The stale entry has to disappear in each case, including those that find nothing.
        SubmapMap out = {{"stale", {}}};
        const int rc = db->GetBaseSubmap(static_cast<Mode>(c.mode), c.key, out);
        EXPECT_EQ(rc, static_cast<int>(c.expected.size())) << c.mode << " " << c.key;
        EXPECT_EQ(Keys(out), c.expected) << c.mode << " " << c.key;
    }
}

TEST_F(Submaps, BaseSubmapRecords) {
    SubmapMap out;
    ASSERT_EQ(db->GetBaseSubmap(COskCommDBEngine::TOPO_QUERY_ALL, "", out), 11);
    // The texts follow the field order of Describe. For S1 the tail 10|20|1|1|0|1|0|9 is position
    // 10 and 20, view 1, type 1, layout 0, class 1, level 0 and process 9. In S3 the type 65537
    // keeps its low 16 bits, 65537 - 65536 = 1. PDN is the FDN of the holder, which for a top
    // submap is its own.
    const std::map<std::string, std::string> expected = {
        {"S1",
         "S1|S1|NM1/SN=1|Root|root.png|world.png|top|10|20|1|1|0|1|0|9|"
         "PContainerID=|PDN=NM1/SN=1"},
        // A process that is no number gives 51; NULL texts read as "".
        {"S2", "S1|S2|NM1/SN=2|North|area.png|||30|40|1|1|0|2|0|51|PContainerID=|PDN=NM1/SN=1"},
        // TypeID 65537 cut to 16 bits; NULL ExInfo gives 51.
        {"S3", "S2|S3|NM1/SN=3|City||city.png||-5|7|1|1|0|3|0|51|PContainerID=|PDN=NM1/SN=2"},
        // The process is the second word, wherever "ProcID " stands.
        {"S4",
         "S3|S4|NM1/SN=O'Brien|Quoted|q.png||quote|0|0|1|1|0|4|0|1|PContainerID=|"
         "PDN=NM1/SN=3"},
        {"S5", "S1|S5|NM1/SN=5|Hidden||||0|0|1|7|0|5|0|1|PContainerID=|PDN=NM1/SN=1"},
    };
    for (const auto& [id, text] : expected) {
        EXPECT_EQ(Describe(out.at(id)), text);
        EXPECT_TRUE(out.at(id).Path.empty());
    }

    // The loader reads containers too, with their class and the holding container.
    ASSERT_EQ(db->GetBaseSubmapAndContainer(out), 12);
    EXPECT_EQ(Keys(out), kLoaded);  // not S22 (Category NULL) nor the device node
    // The class 1999 in the fix flag field lies outside the band 1 to 999 and marks a container.
    // PContainerID is filled when the holder is itself a container: S31 sits in S30, while S30
    // sits in submap S21 and so has an empty value.
    EXPECT_EQ(Describe(out.at("S31")),
              "S30|S31|NM1/NE=31|Shelf||||0|0|2|0|0|1999|0|51|PContainerID=S30|PDN=NM1/NE=30");
    EXPECT_EQ(out.at("S30").mapExtInfo.at("PContainerID"), "");
}

TEST_F(Submaps, BaseSubmapFailures) {
    commdb_log::LogCapture capture;
    // A condition that is no SQL fails cleanly; a second statement is never run.
    for (const char* tail : {"S'x", "1=1; delete from topodb..TSNode"}) {
        SubmapMap out = {{"stale", {}}};
        EXPECT_EQ(db->GetBaseSubmap(COskCommDBEngine::TOPO_QUERY_BY_CONDITION, tail, out),
                  DBRC_FAILURE)
            << tail;
        EXPECT_TRUE(out.empty());
    }
    EXPECT_TRUE(capture.Contains("GetBaseSubmap Failed!SQL:select ParentID, ObjID"));
    SubmapMap out;
    // Twelve rows are still there, so the delete behind the semicolon did not run. The load also
    // fills the map again for the failures that follow.
    EXPECT_EQ(db->GetBaseSubmapAndContainer(out), 12);

    // The failure comes on the third fetch, after reading has started. The map must still end up
    // empty, so that a caller cannot mistake a cut-off load for a small topology.
    rwdb::fault::FailFetch(3);
    EXPECT_EQ(db->GetBaseSubmapAndContainer(out), DBRC_FAILURE);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(capture.Contains("GetBaseSubmapAndContainer: rwBulkReader.is not valid."));
    // A thrown error follows another path than a failed statement but ends in the same code. The
    // message carries the number of the query mode, 8 for the view query.
    rwdb::fault::ThrowOnStatement(1);
    EXPECT_EQ(db->GetBaseSubmap(COskCommDBEngine::TOPO_QUERY_BY_VIEW_ID, "1", out), DBRC_FAILURE);
    EXPECT_TRUE(capture.Contains("GetBaseSubMap:iIDType(8) exception."));
    rwdb::fault::ThrowOnStatement(1);
    EXPECT_EQ(db->GetBaseSubmapAndContainer(out), DBRC_FAILURE);
    EXPECT_TRUE(capture.Contains("GetBaseSubmapAndContainer exception."));
}

TEST_F(Submaps, BulkPathsInEveryMode) {
    struct Case {
        Ids ids;
        std::map<std::string, Ids> paths;
    };
    // Four forms of the id list. Empty gives the ancestors of each loaded entry, and plain ids
    // give the ancestors of just those. The marker with ids gives everything below them, and the
    // marker alone gives the direct children of each entry. For S4 the climb goes S3, S2, S1 and
    // is stored top first as S1, S2, S3. Ids that are not loaded are skipped and not counted.
    const std::vector<Case> cases = {
        {{},
         {{"S1", {}},
          {"S2", {"S1"}},
          {"S3", {"S1", "S2"}},
          {"S4", {"S1", "S2", "S3"}},
          {"S5", {"S1"}},
          {"S20", {}},
          {"S21", {"S20"}},
          {"S100", {"S20"}},
          {"S30", {"S20", "S21"}},
          {"S31", {"S20", "S21", "S30"}},
          {"S50", {}},
          {"S51", {}}}},
        {{"S4", "S9"}, {{"S4", {"S1", "S2", "S3"}}}},
        {{"S31"}, {{"S31", {"S20", "S21", "S30"}}}},  // a container is answered like a submap
        {{"S22"}, {}},                                // not loaded: skipped
        {{"S4", kMarker}, {{"S4", {"S1", "S2", "S3"}}}},
        {{kMarker, "S1"}, {{"S1", {"S2", "S3", "S4", "S5"}}}},
        {{kMarker, "S20"}, {{"S20", {"S100", "S21", "S30", "S31"}}}},  // key order: S100 first
        {{kMarker, "S21", "S20"},
         {{"S20", {"S100", "S21", "S30", "S31"}}, {"S21", {"S30", "S31"}}}},
        {{kMarker},
         {{"S1", {"S2", "S5"}},
          {"S2", {"S3"}},
          {"S3", {"S4"}},
          {"S4", {}},
          {"S5", {}},
          {"S20", {"S100", "S21"}},
          {"S21", {"S30"}},
          {"S100", {}},
          {"S30", {"S31"}},
          {"S31", {}},
          {"S50", {}},
          {"S51", {}}}},
    };
    for (const Case& c : cases) {
        SubmapMap result = {{"stale", {}}};
        SubmapMap snapshot = {{"stale", {}}};
        // The snapshot receives the complete load whatever ids were asked for, and its paths stay
        // empty because paths are built in the result alone. That lets a caller look up related
        // entries without a second read.
        const int rc = db->GetBulkSubmapAndContainerInfo(c.ids, result, snapshot);
        EXPECT_EQ(rc, static_cast<int>(c.paths.size()));
        EXPECT_EQ(Paths(result), c.paths);
        EXPECT_EQ(Keys(snapshot), kLoaded);
        for (const auto& entry : snapshot) {
            EXPECT_TRUE(entry.second.Path.empty()) << entry.first;
        }
        // The form without a snapshot must give the same count and paths as the one with it.
        SubmapMap alone;
        EXPECT_EQ(db->GetBulkSubmapAndContainerInfo(c.ids, alone), rc);
        EXPECT_EQ(Paths(alone), c.paths);
    }
    // The records are the loader's.
    SubmapMap result;
    SubmapMap loaded;
    ASSERT_EQ(db->GetBaseSubmapAndContainer(loaded), 12);
    ASSERT_EQ(db->GetBulkSubmapAndContainerInfo({"S31"}, result), 1);
    EXPECT_EQ(Describe(result.at("S31")), Describe(loaded.at("S31")));

    // Submaps only: containers are left out.
    SubmapMap submaps = {{"stale", {}}};
    // Ten is the twelve loaded entries less containers S30 and S31. Filtering happens on the
    // answer, so asking for S31 and S4 gives 1.
    EXPECT_EQ(db->GetBulkSubmapInfo({}, submaps), 10);
    EXPECT_EQ(submaps.count("S30") + submaps.count("S31"), 0u);
    EXPECT_EQ(submaps.at("S4").Path, (Ids{"S1", "S2", "S3"}));
    EXPECT_EQ(db->GetBulkSubmapInfo({"S31", "S4"}, submaps), 1);
    EXPECT_EQ(Keys(submaps), IdSet{"S4"});
}

TEST_F(Submaps, BulkPathsWhenAHolderIsMissing) {
    // Row 60 names holder 61, which does not exist, so the climb from S60 can reach no top submap.
    db_->Exec(
        "insert into topodb..TSNode (ObjID, ParentID, ProductFDN, ViewID, TopoClassID, TypeID, "
        "Category) values (60, 61, 'NM1/SN=60', 1, 9, 0, 1)");
    commdb_log::LogCapture capture;
    // An empty list climbs from each entry and so meets S60, while {S60} asks for it directly.
    // Both fail, but with different messages, which are checked below. The snapshot holds 13
    // entries, the twelve of the seed and the new one.
    for (const Ids& ids : {Ids{}, Ids{"S60"}}) {
        SubmapMap result = {{"stale", {}}};
        SubmapMap snapshot;
        EXPECT_EQ(db->GetBulkSubmapAndContainerInfo(ids, result, snapshot), DBRC_FAILURE);
        EXPECT_TRUE(result.empty());
        EXPECT_EQ(snapshot.size(), 13u);  // the load survives the failed walk
    }
    EXPECT_TRUE(capture.Contains("AppendParentPath:strParentSubmapID(S61) not exist."));
    EXPECT_TRUE(capture.Contains(
        "GetBulkSubmapAndContainerInfo:AppendParentSubmapPath All in SubmapID(S60) fail(-1)."));
    EXPECT_TRUE(capture.Contains(
        "GetBulkSubmapAndContainerInfo:AppendParentSubmapPath SubmapID(S60) fail(-1)."));
    SubmapMap result;
    EXPECT_EQ(db->GetBulkSubmapAndContainerInfo({}, result), DBRC_FAILURE);
    EXPECT_TRUE(
        capture.Contains("GetBulkSubmapAndContainerInfo:GetBulkSubmapAndContainerInfo fail(-1)."));
    EXPECT_EQ(db->GetBulkSubmapInfo({}, result), DBRC_FAILURE);
    EXPECT_TRUE(capture.Contains("GetBulkSubmapInfo:GetBulkSubmapAndContainerInfo fail(-1)."));
    // Entries that do not climb through the missing holder are still answered.
    EXPECT_EQ(db->GetBulkSubmapAndContainerInfo({"S4"}, result), 1);

    // The loader fails: nothing loaded, nothing kept.
    SubmapMap snapshot = {{"stale", {}}};
    // Here the load itself fails, so unlike after a failed walk the snapshot is emptied as well. A
    // caller can tell the two cases apart by it.
    rwdb::fault::FailStatement(1);
    EXPECT_EQ(db->GetBulkSubmapAndContainerInfo({}, result, snapshot), DBRC_FAILURE);
    EXPECT_TRUE(snapshot.empty());
    EXPECT_TRUE(
        capture.Contains("GetBulkSubmapAndContainerInfo:GetBaseSubmapAndContainer fail(-1)."));

    // An empty table is not an error: the load succeeds with no rows, the ids are skipped as
    // unknown, and the count is 0 in both directions.
    db_->Exec("delete from topodb..TSNode");
    EXPECT_EQ(db->GetBulkSubmapAndContainerInfo({"S4"}, result, snapshot), 0);
    EXPECT_EQ(db->GetBulkSubmapAndContainerInfo({kMarker, "S1"}, result, snapshot), 0);
}

TEST_F(Submaps, BulkPathsOverAHolderLoop) {
    // S70 -> S71 -> S72 -> S70: no top is ever reached, and the walk down comes back.
    db_->Exec(
        "insert into topodb..TSNode (ObjID, ParentID, ProductFDN, ViewID, TopoClassID, TypeID, "
        "Category) values (70, 72, 'NM1/SN=70', 1, 9, 0, 1), (71, 70, 'NM1/SN=71', 1, 9, 0, 1), "
        "(72, 71, 'NM1/SN=72', 1, 9, 0, 1)");
    commdb_log::LogCapture capture;
    SubmapMap result;
    // The climb is ended by a limit on the number of levels, reported once it has run down to -1.
    // The walk down is ended differently, by coming back to an entry it started from: S70, S71,
    // S72, then S70 again.
    EXPECT_EQ(db->GetBulkSubmapAndContainerInfo({"S71"}, result), DBRC_FAILURE);
    EXPECT_TRUE(capture.Contains("AppendParentPath:iMaxLevel(-1) error(-1)."));
    EXPECT_EQ(db->GetBulkSubmapAndContainerInfo({kMarker, "S70"}, result), DBRC_FAILURE);
    EXPECT_TRUE(capture.Contains("AppendSonPath:SubmapID(S70) holder loop at(S70)."));
    // The ring does not disturb a walk down that does not enter it, so S1 is still answered.
    EXPECT_EQ(db->GetBulkSubmapAndContainerInfo({kMarker, "S1"}, result), 1);
}

class SubmapLists : public commdb::test::SubmapSeedTest {
  protected:
    // One pooled connection: what a call leaves on it, the next lease finds.
    void Configure() override {
        // A temporary table whose name starts with # belongs to the connection that created it.
        // With more than one connection in the pool, the check could be given a different one and
        // miss a table left behind.
        config_->Json()["norv"]["commdb"]["pool"]["size"] = 1;
        config_->Apply();
    }
    // True when a temporary table of that name exists on the pooled connection.
    bool TableLeft(const std::string& table) {
        return commdb::test::TempTableExists(*COskCommDBInternal::Instance("Submaps", 3), table);
    }
};

TEST_F(SubmapLists, ByIdAndByFdnInEveryForm) {
    struct Case {
        int type;
        Ids ids;
        IdSet expected;
    };
    // Type 0 takes submap ids and type 1 takes FDNs. An empty list reads every submap, but a list
    // of nothing except unusable ids must give no rows: if such ids were dropped and the empty
    // remainder passed on, the query would return the whole topology. One FDN can belong to
    // several submaps, so the count may exceed the number of FDNs asked for.
    const std::vector<Case> cases = {
        {0, {}, kAllSubmaps},
        {0, {"S3"}, {"S3"}},
        {0, {"S3", "S4", "S9", "x", "S3"}, {"S3", "S4"}},
        {0, {"S30"}, {}},
        {0, {"S", "S-1", "S99999999999", "x"}, {}},
        {1, {"NM1/SN=O'Brien"}, {"S4"}},
        {1, {"NM1/SN=O'Brien", "NM1/SN=shared", "nope"}, {"S4", "S50", "S51"}},
        {1, {"NM1/SN=shared"}, {"S50", "S51"}},
    };
    SubmapMap base;
    ASSERT_EQ(db->GetBaseSubmap(COskCommDBEngine::TOPO_QUERY_ALL, "", base), 11);
    for (const Case& c : cases) {
        std::list<SubmapStruct> out(2);
        const int rc = db->GetSubmapsByID(c.type, c.ids, out);
        EXPECT_EQ(ListKeys(out), c.expected) << c.type << " " << c.ids.size();
        EXPECT_EQ(rc, static_cast<int>(out.size()));
        for (const SubmapStruct& s : out) {
            // The same fields as the base reader, except the class it does not read.
            SubmapStruct like = base.at(s.strSubmapID);
            like.usFixFlag = 0;
            EXPECT_EQ(Describe(s), Describe(like));
        }
        // Both table names are checked whichever type was used, so a table left by an earlier case
        // would be noticed too.
        EXPECT_FALSE(TableLeft("#ADPSubmapIDInt"));
        EXPECT_FALSE(TableLeft("#ADPSubmapIDChar"));
    }
    std::list<SubmapStruct> out;
    EXPECT_EQ(db->GetSubmapsBySubmapID({"S1", "S2"}, out), 2);
    EXPECT_EQ(ListKeys(out), (IdSet{"S1", "S2"}));

    commdb_log::LogCapture capture;
    out.resize(1);
    // An unknown query type is refused before the list is cleared, so its one entry stays.
    EXPECT_EQ(db->GetSubmapsByID(2, {"S1"}, out), DBRC_FAILURE);
    EXPECT_EQ(out.size(), 1u);
    EXPECT_TRUE(capture.Contains("COskCommDBInternal::GetSubmapsByID iQueryType is invalid(2)."));
}

TEST_F(SubmapLists, TemporaryTablesGoneOnEveryPath) {
    struct Case {
        const char* what;
        int type;
        // Run right before the call under test, so that statement numbers count from that call and
        // not from earlier queries.
        std::function<void()> arm;
        int rc;
        const char* log;
    };
    // Statements of one call: drop, create (and, for FDNs, the index), then the select.
    const std::vector<Case> cases = {
        {"fill fails", 0, [] { rwdb::fault::FailBulkInsert(true); }, DBRC_DB_ERROR,
         "GetSubmapsBySubmapID:BulkInsertIntToTbl failure(-2)."},
        {"fill fails, FDNs", 1, [] { rwdb::fault::FailBulkInsert(true); }, DBRC_DB_ERROR,
         "GetSubmapsBySubmapID:BulkInsertIntToTbl failure(-2)."},
        {"select fails", 0, [] { rwdb::fault::FailStatement(3); }, DBRC_DB_ERROR,
         " COskCommDBInternal::GetSubmapsBySubmapID Failed! ExecuteSql:select ParentID"},
        {"select fails, FDNs", 1, [] { rwdb::fault::FailStatement(4); }, DBRC_DB_ERROR,
         " COskCommDBInternal::GetSubmapsBySubmapID Failed! ExecuteSql:select ParentID"},
        {"fetch fails", 0, [] { rwdb::fault::FailFetch(1); }, DBRC_DB_ERROR,
         "GetSubmapsBySubmapID: BulkReader error!"},
        {"select throws", 0, [] { rwdb::fault::ThrowOnStatement(3); }, DBRC_FAILURE,
         "GetSubmapsByID() error! "},
        {"select throws, FDNs", 1, [] { rwdb::fault::ThrowOnStatement(4); }, DBRC_FAILURE,
         "GetSubmapsByID() error! "},
    };
    for (const Case& c : cases) {
        commdb_log::LogCapture capture;
        const Ids ids = c.type == 0 ? Ids{"S1", "S2"} : Ids{"NM1/SN=1", "NM1/SN=2"};
        std::list<SubmapStruct> out;
        c.arm();
        EXPECT_EQ(db->GetSubmapsByID(c.type, ids, out), c.rc) << c.what;
        // The fault is disarmed before TableLeft, which queries the database itself and must not
        // run into it.
        rwdb::fault::Reset();
        EXPECT_TRUE(out.empty()) << c.what;
        EXPECT_TRUE(capture.Contains(c.log)) << c.what;
        EXPECT_FALSE(TableLeft(c.type == 0 ? "#ADPSubmapIDInt" : "#ADPSubmapIDChar")) << c.what;
        // With a pool of one, this call works on the connection the failure was raised on, so a
        // two-row answer shows that the connection is still usable and the table can be created
        // again.
        EXPECT_EQ(db->GetSubmapsByID(c.type, ids, out), 2) << c.what;  // the next call works
    }
}

TEST_F(SubmapLists, NotSubnets) {
    // NULL among the subnet dns hides nothing.
    std::list<SubmapStruct> out(1);
    // Eight of the eleven submaps remain: S2, S50 and S51 are left out as subnets.
    EXPECT_EQ(db->GetTopoSubmap("", out, nullptr), 8);
    EXPECT_EQ(ListKeys(out), (IdSet{"S1", "S3", "S4", "S5", "S20", "S21", "S22", "S100"}));
    SubmapMap base;
    ASSERT_EQ(db->GetBaseSubmap(COskCommDBEngine::TOPO_QUERY_ALL, "", base), 11);
    for (const SubmapStruct& s : out) {
        SubmapStruct like = base.at(s.strSubmapID);
        like.usFixFlag = 0;
        // This reader fills neither the class nor the process number, so both are zeroed in the
        // expected record. S1, for instance, has class 1 and process 9 in the base reader.
        like.usAppProcID = 0;
        EXPECT_EQ(Describe(s), Describe(like));
    }
    // The text is added to the query's condition, so it starts with " and" and uses the alias a.
    // View 2 holds S20, S21, S22, S100 and S50, and S50 drops out as a subnet, which leaves four.
    EXPECT_EQ(db->GetTopoSubmap(" and a.ViewID = 2", out, nullptr), 4);

    commdb_log::LogCapture capture;
    // A condition naming an unknown column is a database error, and the four rows of the previous
    // call must not remain in the list.
    EXPECT_EQ(db->GetTopoSubmap(" and nosuchcolumn = 1", out, nullptr), DBRC_DB_ERROR);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(capture.Contains(" COskCommDBInternal::GetTopoSubmap Failed! ExecuteSql:"));
    rwdb::fault::FailFetch(2);
    EXPECT_EQ(db->GetTopoSubmap("", out, nullptr), DBRC_DB_ERROR);
    EXPECT_TRUE(capture.Contains("GetTopoSubmap: BulkReader error!"));
    rwdb::fault::ThrowOnStatement(1);
    EXPECT_EQ(db->GetTopoSubmap("", out, nullptr), DBRC_FAILURE);
    EXPECT_TRUE(capture.Contains("GetTopoSubmap() error! "));
}

TEST_F(SubmapLists, Adapters) {
    std::string fdn = "stale";
    int view = 0;
    EXPECT_EQ(db->AdpSubmapID2FDN("S4", fdn, view), 0);
    EXPECT_EQ(fdn, "NM1/SN=O'Brien");
    EXPECT_EQ(view, 1);
    commdb_log::LogCapture capture;
    // On a miss both outputs are reset, the FDN to an empty string and the view to -1, so values
    // from the preceding successful call do not linger.
    EXPECT_EQ(db->AdpSubmapID2FDN("S9", fdn, view), DBRC_NOT_FOUND);
    EXPECT_EQ(fdn, "");
    EXPECT_EQ(view, -1);
    EXPECT_TRUE(capture.Contains("AdpSubmapID2FDN(S9) Failed!"));

    std::string id = "stale";
    EXPECT_EQ(db->AdpFDN2SubmapID("NM1/SN=O'Brien", 1, id), 0);
    EXPECT_EQ(id, "S4");
    // Two submaps share this FDN and the view decides between them: view 3 selects S51.
    EXPECT_EQ(db->AdpFDN2SubmapID("NM1/SN=shared", 3, id), 0);
    EXPECT_EQ(id, "S51");
    // In no asked-for view: still one of the submaps, but not found.
    EXPECT_EQ(db->AdpFDN2SubmapID("NM1/SN=shared", 4, id), DBRC_NOT_FOUND);
    EXPECT_TRUE(id == "S50" || id == "S51") << id;
    EXPECT_EQ(db->AdpFDN2SubmapID("nope", 1, id), DBRC_NOT_FOUND);
    EXPECT_EQ(id, "");
    EXPECT_TRUE(capture.Contains("AdpFDN2SubmapID(nope:1) Failed!"));

    std::string out;
    EXPECT_EQ(db->AdpLinkLRObj2LRDN(1, "S4", out), 0);
    EXPECT_EQ(out, "NM1/SN=O'Brien");
    EXPECT_EQ(db->AdpLinkLRObj2LRDN(5, "S2", out), 0);  // any type but 0 is a submap
    EXPECT_EQ(out, "NM1/SN=2");
    // Type 0 is a node and is converted by putting the NM1/ prefix in front, leaving the part
    // after the comma as it is.
    EXPECT_EQ(db->AdpLinkLRObj2LRDN(0, "NE=7,shelf=1", out), 0);
    EXPECT_EQ(out, "NM1/NE=7,shelf=1");
    // For an unknown submap the output is the id that was passed in, not an empty string. Here -18
    // is DBRC_NOT_FOUND, while a failing query gives -1, so the two can be told apart, which
    // AdpSubmapID2FDN does not allow.
    EXPECT_EQ(db->AdpLinkLRObj2LRDN(1, "S9", out), DBRC_NOT_FOUND);
    EXPECT_EQ(out, "S9");
    EXPECT_TRUE(capture.Contains("AdpLinkLRObj2LRDN:OskGetBaseSubmap(S9) empty fail(-18)."));
    rwdb::fault::FailStatement(1);
    EXPECT_EQ(db->AdpLinkLRObj2LRDN(1, "S4", out), DBRC_FAILURE);
    EXPECT_TRUE(capture.Contains("AdpLinkLRObj2LRDN:OskGetBaseSubmap(S4) fail(-1)."));
    // A failed submap query is reported as not found.
    rwdb::fault::FailStatement(1);
    EXPECT_EQ(db->AdpSubmapID2FDN("S4", fdn, view), DBRC_NOT_FOUND);
}

TEST_F(Submaps, GuardBeforeInitialisation) {
    StartUninitialised();
    commdb_log::LogCapture capture;
    // The outputs hold a recognisable entry before the guard is met. Its survival shows that the
    // readers return before clearing anything, in contrast to a failed load, which empties the
    // map.
    SubmapMap out = {{"keep", {}}};
    SubmapMap snapshot = {{"keep", {}}};
    std::list<SubmapStruct> list(1);
    EXPECT_EQ(db->GetBaseSubmap(COskCommDBEngine::TOPO_QUERY_ALL, "", out), DBRC_FAILURE);
    EXPECT_EQ(db->GetBaseSubmapAndContainer(out), DBRC_FAILURE);
    EXPECT_EQ(db->GetBulkSubmapAndContainerInfo({}, out, snapshot), DBRC_FAILURE);
    EXPECT_EQ(db->GetBulkSubmapAndContainerInfo({}, out), DBRC_FAILURE);
    EXPECT_EQ(Keys(out), IdSet{"keep"});
    EXPECT_EQ(Keys(snapshot), IdSet{"keep"});
    // The list readers keep to the same order: the connection is checked first, and the prefilled
    // entry stays.
    EXPECT_EQ(db->GetSubmapsByID(0, {"S1"}, list), DBRC_FAILURE);
    EXPECT_EQ(db->GetTopoSubmap("", list, nullptr), DBRC_FAILURE);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_TRUE(capture.Contains("ERROR:InitCommonDB failed! m_poDBConnMgr is NULL!"));
}

}  // namespace
